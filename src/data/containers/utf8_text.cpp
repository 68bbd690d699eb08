#include "data/containers/utf8_text.h"

#include <cstring>
#include <cwctype>
#include <string>
#include <string_view>

#include "data/strings/string_functions.h"

namespace {
inline bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// The code point at p and its byte count, decoded as the string functions
// decode; a character cut short by the terminating NUL ends before it, so
// nothing past the NUL is ever read. The NUL itself is one byte, code point 0.
uint32_t Decode(const char* p, int* length)
{
    if (*p == '\0') {
        *length = 1;
        return 0;
    }
    std::string_view text(p, strnlen(p, 4));
    *length = String_CharBytes(text, 0);
    return String_DecodeAt(text, 0);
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
    std::string bytes = String_FromCodePoint(c);
    std::memcpy(buffer, bytes.data(), bytes.size());
    return static_cast<int32_t>(bytes.size());
}

void UTF8_PutChar(char** cursor, uint32_t codePoint) { *cursor += UTF8_EncodeChar(*cursor, codePoint); }

int32_t UTF8_Length(const char* text) { return String_CharCount(text); }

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
