#include "data/containers/utf8_text.h"

#include <cstring>
#include <cwctype>

#include "data/strings/string_functions.h"

namespace {
inline uint32_t Byte(const char* p, int i) { return static_cast<unsigned char>(p[i]); }
inline bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Byte count of the character a lead byte starts.
int LeadLength(uint32_t lead)
{
    if (lead < 0x80) return 1;
    if ((lead & 0xF8) == 0xF0) return 4;
    if (lead & 0x20) return 3;
    return 2;
}

uint32_t Decode(const char* p, int* length)
{
    uint32_t b = Byte(p, 0);
    *length = LeadLength(b);
    switch (*length) {
    case 1: return b;
    case 4: return ((b & 0x07) << 18) | ((Byte(p, 1) & 0x3F) << 12) | ((Byte(p, 2) & 0x3F) << 6) | (Byte(p, 3) & 0x3F);
    case 3: return ((b & 0x0F) << 12) | ((Byte(p, 1) & 0x3F) << 6) | (Byte(p, 2) & 0x3F);
    default: return ((b & 0x1F) << 6) | (Byte(p, 1) & 0x3F);
    }
}

uint32_t LowerCase16(uint32_t c) { return static_cast<uint16_t>(std::towlower(static_cast<wint_t>(c & 0xFFFF))); }
}  // namespace

uint32_t UTF8_GetChar(const char** cursor)
{
    int length = 0;
    uint32_t c = Decode(*cursor, &length);
    *cursor += length;
    return c;
}

uint32_t UTF8_PeekChar(const char* text)
{
    int length = 0;
    return Decode(text, &length);
}

int32_t UTF8_EncodeChar(char* buffer, uint32_t c)
{
    auto* out = reinterpret_cast<unsigned char*>(buffer);
    if (c < 0x80) {
        out[0] = static_cast<unsigned char>(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = static_cast<unsigned char>(0xC0 | (c >> 6));
        out[1] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = static_cast<unsigned char>(0xE0 | (c >> 12));
        out[1] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
        out[2] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        return 3;
    }
    c &= 0x1FFFFF;
    out[0] = static_cast<unsigned char>(0xF0 | (c >> 18));
    out[1] = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
    out[2] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
    out[3] = static_cast<unsigned char>(0x80 | (c & 0x3F));
    return 4;
}

void UTF8_PutChar(char** cursor, uint32_t codePoint) { *cursor += UTF8_EncodeChar(*cursor, codePoint); }

int32_t UTF8_Length(const char* text)
{
    // A byte at a time: a word-wise scan would read past the end of short
    // texts, which the memory checkers rightly report.
    int32_t count = 0;
    for (const char* p = text; *p; ++p)
        if (!IsContinuation(static_cast<unsigned char>(*p))) ++count;
    return count;
}

int32_t UTF8_CompareNoCase(const char* a, const char* b)
{
    for (;;) {
        uint32_t ca = UTF8_GetChar(&a);
        uint32_t cb = UTF8_GetChar(&b);
        if (ca == 0 || LowerCase16(ca) != LowerCase16(cb))
            return static_cast<int32_t>(ca) - static_cast<int32_t>(cb);
    }
}

int32_t UTF8_CompareN(const char* a, const char* b, int32_t n)
{
    for (int32_t i = 1;; ++i) {
        uint32_t ca = UTF8_GetChar(&a);
        uint32_t cb = UTF8_GetChar(&b);
        if (ca != cb || ca == 0 || i >= n) return static_cast<int32_t>(ca) - static_cast<int32_t>(cb);
    }
}

const char* UTF8_FindLastOf(const char* text, char c1, char c2)
{
    const char* p = text + std::strlen(text);
    for (;;) {
        uint32_t c = UTF8_PeekChar(p);
        if (c == static_cast<unsigned char>(c1) || c == static_cast<unsigned char>(c2)) return p;
        if (p == text) return nullptr;
        // Step back to the first byte of the previous character.
        --p;
        while (p > text && IsContinuation(static_cast<unsigned char>(*p))) --p;
    }
}

bool UTF8_IsWhitespace(const char* text) { return String_IsWhitespace(UTF8_PeekChar(text)); }
