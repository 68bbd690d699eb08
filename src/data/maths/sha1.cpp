#include "data/maths/sha1.h"

#include <cstdio>

namespace {

uint32_t Rotl(uint32_t value, int bits) { return (value << bits) | (value >> (32 - bits)); }

void ProcessBlock(Sha1Context* c)
{
    static constexpr uint32_t kRound[4] = {0x5A827999u, 0x6ED9EBA1u, 0x8F1BBCDCu, 0xCA62C1D6u};
    uint32_t w[80];
    for (int t = 0; t < 16; ++t) {
        w[t] = (uint32_t(c->block[t * 4]) << 24) | (uint32_t(c->block[t * 4 + 1]) << 16) |
               (uint32_t(c->block[t * 4 + 2]) << 8) | uint32_t(c->block[t * 4 + 3]);
    }
    for (int t = 16; t < 80; ++t) w[t] = Rotl(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
    uint32_t a = c->hash[0], b = c->hash[1], cc = c->hash[2], d = c->hash[3], e = c->hash[4];
    for (int t = 0; t < 80; ++t) {
        uint32_t f;
        if (t < 20) f = (b & cc) | (~b & d);
        else if (t < 40) f = b ^ cc ^ d;
        else if (t < 60) f = (b & cc) | (b & d) | (cc & d);
        else f = b ^ cc ^ d;
        const uint32_t temp = Rotl(a, 5) + f + e + w[t] + kRound[t / 20];
        e = d;
        d = cc;
        cc = Rotl(b, 30);
        b = a;
        a = temp;
    }
    c->hash[0] += a;
    c->hash[1] += b;
    c->hash[2] += cc;
    c->hash[3] += d;
    c->hash[4] += e;
    c->blockIndex = 0;
}

}  // namespace

void Sha1_Begin(Sha1Context* context)
{
    *context = Sha1Context{};
    context->hash[0] = 0x67452301u;
    context->hash[1] = 0xEFCDAB89u;
    context->hash[2] = 0x98BADCFEu;
    context->hash[3] = 0x10325476u;
    context->hash[4] = 0xC3D2E1F0u;
}

void Sha1_Add(Sha1Context* context, const void* bytes, size_t count)
{
    if (count == 0) return;
    if (context->computed || context->corrupted) {
        context->corrupted = 1;
        return;
    }
    const auto* p = static_cast<const uint8_t*>(bytes);
    for (size_t i = 0; i < count; ++i) {
        context->block[context->blockIndex++] = p[i];
        context->lengthLow += 8;
        if (context->lengthLow == 0 && ++context->lengthHigh == 0) {
            context->corrupted = 1;
            return;
        }
        if (context->blockIndex == 64) ProcessBlock(context);
    }
}

int Sha1_Finish(Sha1Context* context)
{
    if (context->corrupted) return 0;
    if (context->computed) return 1;
    int32_t index = context->blockIndex;
    context->block[index++] = 0x80;
    if (index > 56) {
        while (index < 64) context->block[index++] = 0;
        ProcessBlock(context);
        index = 0;
    }
    while (index < 56) context->block[index++] = 0;
    for (int i = 0; i < 4; ++i) {
        context->block[56 + i] = static_cast<uint8_t>(context->lengthHigh >> (24 - 8 * i));
        context->block[60 + i] = static_cast<uint8_t>(context->lengthLow >> (24 - 8 * i));
    }
    ProcessBlock(context);
    context->computed = 1;
    return 1;
}

void Sha1_Digest(const Sha1Context& context, uint8_t out[20])
{
    for (int i = 0; i < 20; ++i) out[i] = static_cast<uint8_t>(context.hash[i / 4] >> (24 - 8 * (i % 4)));
}

std::string Sha1_Hex(const Sha1Context& context)
{
    if (!context.computed || context.corrupted) return std::string();
    char text[41];
    for (int i = 0; i < 5; ++i) std::snprintf(text + 8 * i, 9, "%08x", context.hash[i]);
    return std::string(text, 40);
}
