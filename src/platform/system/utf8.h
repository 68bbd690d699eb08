// Reading UTF-8 that comes from outside (the windowing system's text input,
// a script's text): one code point at a time, checking each sequence, so
// that a broken one never runs past the end of the text.
#pragma once

#include <cstdint>

// Decodes the code point at p and moves p past it. A byte that starts no
// sequence (a continuation byte, 0xF8 and above), or a sequence cut short by
// a byte that does not continue it (the terminating NUL among them), gives
// U+FFFD for that one byte.
inline uint32_t Utf8_DecodeNext(const unsigned char*& p)
{
    unsigned char c = *p++;
    if (c < 0x80) return c;
    int extra = c >= 0xF8 ? -1 : c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
    if (extra < 0) return 0xFFFD;
    uint32_t value = c & (0x3F >> extra);
    for (int i = 0; i < extra; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0xFFFD;
        value = (value << 6) | (p[i] & 0x3F);
    }
    p += extra;
    return value;
}
