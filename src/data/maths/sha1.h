// The engine's one SHA-1 (FIPS 180-1) as an incremental context. Buffer and
// string digests, file digests, secure files and the WebSocket handshake all
// hash through it. The context keeps two flags as the usual interface does:
// "computed" once finished, and "corrupted" when bytes are added after the
// finish or the 2^64-bit length overflows; a corrupted context never yields a
// digest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct Sha1Context {
    uint32_t hash[5];
    uint32_t lengthLow;   // message length in bits, low half
    uint32_t lengthHigh;  // and high half
    int32_t blockIndex;   // bytes held in block, 0..64
    uint8_t block[64];
    uint8_t computed;
    uint8_t corrupted;
};

void Sha1_Begin(Sha1Context* context);
// Adding nothing does nothing; adding to a finished or corrupted context
// marks it corrupted.
void Sha1_Add(Sha1Context* context, const void* bytes, size_t count);
// Pads and processes the last block: 1 on success (also when already
// finished), 0 when corrupted.
int Sha1_Finish(Sha1Context* context);
// The 20 digest bytes, each hash word big-endian. Only meaningful after a
// successful finish.
void Sha1_Digest(const Sha1Context& context, uint8_t out[20]);
// The five hash words as 40 lowercase hex digits; "" for a context that is
// not finished or is corrupted.
std::string Sha1_Hex(const Sha1Context& context);
