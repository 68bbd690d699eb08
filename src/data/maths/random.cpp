#include "data/maths/random.h"

#include "platform/system/clock.h"

namespace {

constexpr uint32_t kLcgMultiplier = 214013u;
constexpr uint32_t kLcgIncrement = 2531011u;
constexpr uint32_t kTemperingMask = 0xDA442D24u;

enum class SeedRule { Shifted, Masked };

constexpr RandomState FillState(uint32_t seed, SeedRule rule)
{
    RandomState state{};
    uint32_t x = seed;
    for (int32_t i = 0; i < RANDOM_STATE_WORDS; ++i) {
        x = x * kLcgMultiplier + kLcgIncrement;
        x = rule == SeedRule::Shifted ? x >> 16 : x & 0x7FFFFFFFu;
        state.words[i] = x;
    }
    state.index = 0;
    state.seed = seed;
    return state;
}

// Filled at compile time, so draws made before any seeding (static
// initialisers included) already see the seed-0 sequence.
RandomState s_state = FillState(0, SeedRule::Shifted);

RandomClockSource s_clockSource = nullptr;

// The microseconds since start-up plus the engine clock's reading taken then.
int64_t SystemClockNow() { return Timing_GetMicroseconds() + Timing_GetStartValue(); }

}  // namespace

bool Random_SeedReadOnly = false;

uint32_t Random_SetSeed(uint32_t seed)
{
    s_state = FillState(seed, SeedRule::Shifted);
    return seed;
}

uint32_t Random_SetSeedMasked(uint32_t seed)
{
    s_state = FillState(seed, SeedRule::Masked);
    return seed;
}

uint32_t Random_GetSeed() { return s_state.seed; }

uint32_t Random_Next()
{
    uint32_t* s = s_state.words;
    uint32_t i = s_state.index & 15u;
    uint32_t a = s[i];
    uint32_t c = s[(i + 13) & 15u];
    uint32_t b = a ^ c ^ (a << 16) ^ (c << 15);
    c = s[(i + 9) & 15u];
    c ^= c >> 11;
    a = b ^ c;
    s[i] = a;
    uint32_t d = a ^ ((a << 5) & kTemperingMask);
    i = (i + 15) & 15u;
    a = s[i];
    s[i] = a ^ b ^ d ^ (a << 2) ^ (b << 18) ^ (c << 28);
    s_state.index = i;
    return s[i];
}

uint32_t Random_IntBelow(int32_t n)
{
    uint32_t value = Random_Next();
    if (n == 0) return value;
    uint32_t magnitude = n < 0 ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n);
    return value % magnitude;
}

double Random_Real(double x) { return static_cast<double>(Random_Next()) * (1.0 / 4294967296.0) * x; }

int64_t Random_Int64Below(int64_t n)
{
    uint64_t low = Random_Next();
    uint64_t high = Random_Next() & 0x7FFFFFFFu;
    uint64_t value = (high << 32) | low;
    if (n == 0) return static_cast<int64_t>(value);
    uint64_t magnitude = n < 0 ? 0u - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
    uint64_t r = value % magnitude;
    // r < 2^63, so both signs are representable.
    return n < 0 ? -static_cast<int64_t>(r) : static_cast<int64_t>(r);
}

void Random_SaveState(RandomState* snapshot)
{
    if (snapshot) *snapshot = s_state;
}

void Random_RestoreState(const RandomState* snapshot)
{
    if (snapshot == nullptr) return;
    s_state = *snapshot;
    s_state.index &= 15u;
}

uint32_t Random_SeedFromTime(int64_t t)
{
    uint64_t u = static_cast<uint64_t>(t);
    uint32_t seed = static_cast<uint32_t>((static_cast<uint64_t>(t >> 32)) + u);
    seed ^= static_cast<uint32_t>((u >> 16) & 0xFFFFu);
    seed ^= static_cast<uint32_t>(u << 16);
    return seed;
}

int64_t Random_ClockNow() { return s_clockSource ? s_clockSource() : SystemClockNow(); }

void Random_SetClockSource(RandomClockSource source) { s_clockSource = source; }
