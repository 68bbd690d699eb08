// MurmurHash3, x86 32-bit form: the hash the engine's name maps key their
// texts with.
#pragma once

#include <cstddef>
#include <cstdint>

uint32_t MurmurHash3_32(const void* bytes, size_t length, uint32_t seed);
