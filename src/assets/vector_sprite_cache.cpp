#include "assets/vector_sprite_cache.h"

#include <algorithm>
#include <cmath>
#include <list>

namespace {

struct Entry {
    void* owner;
    int32_t bytes;
    int64_t lastUse;
    VectorCacheRelease release;
};

struct Cache {
    VectorSpriteCacheSettings settings;
    std::list<Entry> entries;  // most recently used first
    int64_t used = 0;
    int64_t maxUsed = 0;
    int64_t (*frame)() = nullptr;
};

Cache& State()
{
    static Cache cache;
    return cache;
}

int64_t Now() { return State().frame != nullptr ? State().frame() : 0; }

std::list<Entry>::iterator Find(void* owner)
{
    auto& entries = State().entries;
    return std::find_if(entries.begin(), entries.end(), [owner](const Entry& e) { return e.owner == owner; });
}

// Takes the entry out of the count, then lets its owner drop the rendering.
void Release(std::list<Entry>::iterator it)
{
    Cache& cache = State();
    const Entry entry = *it;
    cache.used -= entry.bytes;
    cache.entries.erase(it);
    if (entry.release != nullptr) entry.release(entry.owner);
}

int32_t Clamp32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

}  // namespace

VectorSpriteCacheSettings& VectorSpriteCache_Settings() { return State().settings; }

void VectorSpriteCache_Add(void* owner, int32_t bytes, VectorCacheRelease release)
{
    Cache& cache = State();
    auto it = Find(owner);
    if (it != cache.entries.end()) {
        cache.used -= it->bytes;
        cache.entries.erase(it);
    }
    bytes = std::max(bytes, 0);
    cache.entries.push_front({owner, bytes, Now(), release});
    cache.used += bytes;
    cache.maxUsed = std::max(cache.maxUsed, cache.used);
}

void VectorSpriteCache_Touch(void* owner)
{
    Cache& cache = State();
    auto it = Find(owner);
    if (it == cache.entries.end()) return;
    it->lastUse = Now();
    cache.entries.splice(cache.entries.begin(), cache.entries, it);
}

void VectorSpriteCache_Remove(void* owner)
{
    Cache& cache = State();
    auto it = Find(owner);
    if (it == cache.entries.end()) return;
    cache.used -= it->bytes;
    cache.entries.erase(it);
}

int64_t VectorSpriteCache_Prune(int64_t bytes)
{
    Cache& cache = State();
    int64_t freed = 0;
    while (freed < bytes && !cache.entries.empty()) {
        auto oldest = std::prev(cache.entries.end());
        freed += oldest->bytes;
        Release(oldest);
    }
    return freed;
}

void VectorSpriteCache_ReleaseAll()
{
    Cache& cache = State();
    while (!cache.entries.empty()) Release(cache.entries.begin());
}

void VectorSpriteCache_SetLimit(int32_t limit)
{
    Cache& cache = State();
    const int32_t old = cache.settings.limit;
    if (limit == old) return;
    cache.maxUsed = 0;
    if (limit < old) {
        limit = std::max(limit, 0);
        if (limit < cache.used && VectorSpriteCache_Prune(static_cast<int64_t>(old) - limit) == 0)
            VectorSpriteCache_ReleaseAll();
    }
    cache.settings.limit = limit;
}

void VectorSpriteCache_SetPruneFraction(float fraction)
{
    // Not a number counts as the upper end.
    State().settings.pruneFraction = std::isnan(fraction) ? 1.0f : std::clamp(fraction, 0.0f, 1.0f);
}

int32_t VectorSpriteCache_Used() { return Clamp32(State().used); }
int32_t VectorSpriteCache_MaxUsed() { return Clamp32(State().maxUsed); }
int32_t VectorSpriteCache_Count() { return static_cast<int32_t>(State().entries.size()); }

int64_t VectorSpriteCache_OldestEntryAge()
{
    const Cache& cache = State();
    if (cache.entries.empty()) return -1;
    return Now() - cache.entries.back().lastUse;
}

void VectorSpriteCache_SetFrameCounter(int64_t (*counter)()) { State().frame = counter; }

void VectorSpriteCache_Reset()
{
    VectorSpriteCache_ReleaseAll();
    Cache& cache = State();
    cache.settings = VectorSpriteCacheSettings();
    cache.used = 0;
    cache.maxUsed = 0;
}
