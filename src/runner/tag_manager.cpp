#include "runner/tag_manager.h"

#include <cstring>
#include <memory>
#include <string>

#include "runner/asset_lookup.h"
#include "runtime/console.h"
#include "runtime/script_table.h"
#include "runtime/variable_map.h"

namespace {

// An open-addressing map with Robin Hood probing over a power-of-two table.
// It starts with 8 slots and doubles past 0.6 full, or past 0.4 once a key
// landed more than 16 slots from its home. Slot order is the order the asset
// queries walk, so the same tags give the same answer order every run.
template <typename Key, typename Value, uint32_t (*HashOf)(Key), bool (*Equal)(Key, Key)>
class RobinHoodMap {
public:
    struct Slot {
        Value value{};
        Key key{};
        uint32_t hash = 0;  // 0 = empty
    };

    RobinHoodMap() { Resize(8); }

    Value* Find(Key key)
    {
        const uint32_t hash = Hash(key);
        uint32_t at = hash & m_mask;
        for (uint32_t distance = 0;; ++distance) {
            Slot& s = m_slots[at];
            if (s.hash == 0 || Distance(s.hash, at) < distance) return nullptr;
            if (s.hash == hash && Equal(s.key, key)) return &s.value;
            at = (at + 1) & m_mask;
        }
    }

    // The key must not be present.
    void Insert(Key key, Value value)
    {
        if (m_count + 1 > static_cast<uint32_t>(m_slots.size() * (m_farPlacement ? 0.4 : 0.6)))
            Resize(static_cast<uint32_t>(m_slots.size()) * 2);
        Place(Slot{std::move(value), key, Hash(key)});
        ++m_count;
    }

    std::vector<Slot>& Slots() { return m_slots; }

private:
    static uint32_t Hash(Key key)
    {
        const uint32_t h = HashOf(key) & 0x7FFFFFFF;
        return h == 0 ? 1 : h;
    }
    uint32_t Distance(uint32_t hash, uint32_t at) const { return (at - (hash & m_mask)) & m_mask; }

    void Place(Slot entry)
    {
        uint32_t at = entry.hash & m_mask;
        for (uint32_t distance = 0;; ++distance) {
            Slot& s = m_slots[at];
            if (s.hash == 0) {
                s = std::move(entry);
                if (distance > 16) m_farPlacement = true;
                return;
            }
            const uint32_t theirs = Distance(s.hash, at);
            if (theirs < distance) {
                std::swap(s, entry);
                if (distance > 16) m_farPlacement = true;
                distance = theirs;
            }
            at = (at + 1) & m_mask;
        }
    }

    void Resize(uint32_t capacity)
    {
        std::vector<Slot> old = std::move(m_slots);
        m_slots = std::vector<Slot>(capacity);
        m_mask = capacity - 1;
        m_farPlacement = false;
        for (Slot& s : old)
            if (s.hash != 0) Place(std::move(s));
    }

    std::vector<Slot> m_slots;
    uint32_t m_mask = 0;
    uint32_t m_count = 0;
    bool m_farPlacement = false;
};

// FNV-1a over the text.
uint32_t HashText(const char* text)
{
    uint32_t h = 2166136261u;
    for (const char* p = text; *p != '\0'; ++p) h = (h ^ static_cast<unsigned char>(*p)) * 16777619u;
    return h;
}
bool EqualText(const char* a, const char* b) { return std::strcmp(a, b) == 0; }
uint32_t HashAsset(int32_t id) { return Hash_IntGolden(id); }

using TagSet = RobinHoodMap<const char*, const char*, &HashText, &EqualText>;
using AssetMap = RobinHoodMap<int32_t, std::vector<const char*>, &HashAsset, &HashKey_EqualInt>;

struct TagState {
    TagSet tags;
    AssetMap assets;
    // The names scripts added; the canonical texts point into these.
    std::vector<std::unique_ptr<char[]>> copies;
};

std::unique_ptr<TagState> s_state;

TagState& State()
{
    if (!s_state) s_state = std::make_unique<TagState>();
    return *s_state;
}

int32_t AssetId(int32_t index, int32_t type) { return static_cast<int32_t>((static_cast<uint32_t>(type) << 24) | (static_cast<uint32_t>(index) & 0xFFFFFF)); }

std::vector<const char*> Interned(const char* const* names, int32_t count, bool add)
{
    std::vector<const char*> known(names, names + (count > 0 ? count : 0));
    known.resize(static_cast<size_t>(Tags_Intern(known.data(), static_cast<int32_t>(known.size()), add)));
    return known;
}

bool Contains(const std::vector<const char*>& list, const char* tag)
{
    for (const char* t : list)
        if (t == tag) return true;
    return false;
}

}  // namespace

void Tags_Free() { s_state.reset(); }

bool Tags_LoadChunk(const ChunkSpan& c)
{
    Tags_Free();
    TagState& state = State();
    const DataFileView& v = c.view;
    const uint64_t end = c.payload + static_cast<uint64_t>(c.length);
    const int32_t version = v.I32(c.payload, "version");
    if (version != TAGS_VERSION) {
        g_pMainConsole->Output("unknown TAGS_VERSION:%d expected:%d\n", version, TAGS_VERSION);
        return false;
    }
    const uint32_t tagCount = v.Count(c.payload + 4, 4, end, "tag count");
    for (uint32_t i = 0; i < tagCount; ++i) {
        const char* name = v.String(v.U32(c.payload + 8 + 4ull * i, "tag name"), "tag name");
        if (name != nullptr && state.tags.Find(name) == nullptr) state.tags.Insert(name, name);
    }
    const uint64_t assetsAt = c.payload + 8 + 4ull * tagCount;
    const uint32_t assetCount = v.Count(assetsAt, 4, end, "asset count");
    for (uint32_t i = 0; i < assetCount; ++i) {
        const uint32_t record = v.U32(assetsAt + 4 + 4ull * i, "asset record");
        const int32_t id = v.I32(record, "asset record");
        const uint32_t count = v.Count(record + 4, 4, v.Size(), "asset tag count");
        std::vector<const char*> list;
        list.reserve(count);
        for (uint32_t k = 0; k < count; ++k) {
            const char* name = v.String(v.U32(record + 8 + 4ull * k, "asset tag"), "asset tag");
            if (name == nullptr) continue;
            // A name missing from the tag list is still a tag of the asset.
            const char** canonical = state.tags.Find(name);
            if (canonical == nullptr) state.tags.Insert(name, name);
            list.push_back(canonical != nullptr ? *canonical : name);
        }
        if (std::vector<const char*>* existing = state.assets.Find(id)) *existing = std::move(list);
        else state.assets.Insert(id, std::move(list));
    }
    return true;
}

int32_t Tags_Intern(const char** names, int32_t count, bool add)
{
    TagState& state = State();
    int32_t known = 0;
    for (int32_t i = 0; i < count; ++i) {
        const char* name = names[i];
        if (name == nullptr) continue;
        const char** canonical = state.tags.Find(name);
        if (canonical == nullptr && add && *name != '\0') {
            const size_t length = std::strlen(name);
            auto copy = std::make_unique<char[]>(length + 1);
            std::memcpy(copy.get(), name, length + 1);
            state.tags.Insert(copy.get(), copy.get());
            state.copies.push_back(std::move(copy));
            canonical = state.tags.Find(name);
        }
        if (canonical != nullptr) names[known++] = *canonical;
    }
    return known;
}

bool Tags_AddToAsset(int32_t index, int32_t type, const char* const* names, int32_t count)
{
    if (index < 0) return false;
    const std::vector<const char*> tags = Interned(names, count, true);
    TagState& state = State();
    const int32_t id = AssetId(index, type);
    std::vector<const char*>* list = state.assets.Find(id);
    if (list == nullptr) {
        state.assets.Insert(id, {});
        list = state.assets.Find(id);
    }
    bool added = false;
    for (const char* tag : tags) {
        if (Contains(*list, tag)) continue;
        list->push_back(tag);
        added = true;
    }
    return added;
}

bool Tags_RemoveFromAsset(int32_t index, int32_t type, const char* const* names, int32_t count)
{
    if (index < 0) return false;
    std::vector<const char*>* list = State().assets.Find(AssetId(index, type));
    if (list == nullptr) return false;
    bool removed = false;
    for (const char* tag : Interned(names, count, false)) {
        for (size_t i = 0; i < list->size(); ++i) {
            if ((*list)[i] != tag) continue;
            (*list)[i] = list->back();
            list->pop_back();
            removed = true;
            break;
        }
    }
    return removed;
}

bool Tags_ClearAsset(int32_t index, int32_t type)
{
    if (index < 0) return false;
    std::vector<const char*>* list = State().assets.Find(AssetId(index, type));
    if (list == nullptr) return false;
    list->clear();
    return true;
}

const std::vector<const char*>* Tags_GetForAsset(int32_t index, int32_t type)
{
    if (index < 0) return nullptr;
    return State().assets.Find(AssetId(index, type));
}

bool Tags_AssetHas(int32_t index, int32_t type, const char* const* names, int32_t count, bool all)
{
    const std::vector<const char*>* list = Tags_GetForAsset(index, type);
    if (list == nullptr) return false;
    const std::vector<const char*> known = Interned(names, count, false);
    if (all && static_cast<int32_t>(known.size()) < count) return false;
    if (known.empty()) return all;
    for (const char* tag : known) {
        const bool present = Contains(*list, tag);
        if (all && !present) return false;
        if (!all && present) return true;
    }
    return all;
}

namespace {

// Walks the assets that carry any of the names, in slot order.
template <typename Visit>
void ForEachTaggedAsset(const char* const* names, int32_t count, int32_t type, Visit visit)
{
    const std::vector<const char*> known = Interned(names, count, false);
    if (known.empty()) return;
    for (auto& slot : State().assets.Slots()) {
        if (slot.hash == 0) continue;
        if (type != -1 && (static_cast<uint32_t>(slot.key) >> 24) != static_cast<uint32_t>(type)) continue;
        bool match = false;
        for (const char* tag : slot.value)
            if (Contains(known, tag)) match = true;
        if (match) visit(slot.key);
    }
}

}  // namespace

std::vector<const char*> Tags_GetAssets(const char* const* names, int32_t count)
{
    std::vector<const char*> out;
    ForEachTaggedAsset(names, count, -1, [&](int32_t id) {
        const char* name = AssetLookup_GetName(id & 0xFFFFFF, static_cast<int32_t>(static_cast<uint32_t>(id) >> 24));
        if (name != nullptr) out.push_back(name);
    });
    return out;
}

std::vector<int32_t> Tags_GetAssetIds(const char* const* names, int32_t type, int32_t count)
{
    std::vector<int32_t> out;
    ForEachTaggedAsset(names, count, type, [&](int32_t id) {
        int32_t index = id & 0xFFFFFF;
        if (type == TAGS_ASSET_SCRIPT) {
            int32_t kind = 0;
            index = AssetLookup_GetIndexByName(Script_GetName(index), &kind);
        }
        out.push_back(index);
    });
    return out;
}
