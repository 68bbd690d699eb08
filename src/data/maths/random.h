// The engine's one pseudo-random generator: WELL512 (variant "a") over 16
// state words, seeded by a linear congruential fill. Everything random in the
// engine draws from it (random, irandom, choose, array shuffles, particles),
// and input playback and rollback sessions save and restore its whole state,
// so its exact sequence is part of the engine's behaviour.
//
// At start the state is the fill of seed 0 (shifted rule) and the stored seed
// reads 0: a game that never seeds gets the same sequence on every run.
// Main thread only; nothing here locks.
#pragma once

#include <cstdint>

constexpr int32_t RANDOM_STATE_WORDS = 16;

// The whole generator, in the order save and restore copy it.
struct RandomState {
    uint32_t words[RANDOM_STATE_WORDS];
    uint32_t index;
    uint32_t seed;
};

// Set by the rollback session layer while it owns the generator; the seeding
// built-ins refuse (with an error) while it is set.
extern bool Random_SeedReadOnly;

// Seeds with the shifted rule (each word is an LCG step >> 16, 0..65535).
// Returns the seed.
uint32_t Random_SetSeed(uint32_t seed);
// Seeds with the masked rule (each word is an LCG step & 0x7FFFFFFF).
// Returns the seed.
uint32_t Random_SetSeedMasked(uint32_t seed);
// The same rule under the name the script built-ins use.
inline uint32_t Random_SetSeed31(uint32_t seed) { return Random_SetSeedMasked(seed); }
// The last seed given to a seeding operation.
uint32_t Random_GetSeed();

// The next unsigned 32-bit output.
uint32_t Random_Next();
// Random_Next() modulo |n|, in [0, |n|). n = 0 gives the raw output.
uint32_t Random_IntBelow(int32_t n);
// Random_Next() x 2^-32 x x: a real in [0, x).
double Random_Real(double x);
// Two draws form a 63-bit value (the first the low 32 bits, the second the
// next 31 bits), taken modulo |n| with the sign of n. n = 0 gives the 63-bit
// value itself.
int64_t Random_Int64Below(int64_t n);

void Random_SaveState(RandomState* snapshot);
void Random_RestoreState(const RandomState* snapshot);

// The seed randomize derives from a 64-bit time value t (microseconds since
// start plus the raw counter taken at start-up).
uint32_t Random_SeedFromTime(int64_t t);
// That time value now. Tests may install their own source; null restores
// the system clock.
int64_t Random_ClockNow();
using RandomClockSource = int64_t (*)();
void Random_SetClockSource(RandomClockSource source);
