// Code points of UTF-8 text. Engine text is UTF-8 in NUL-terminated byte
// strings; these helpers read, write, count, compare and search it code point
// by code point. None of them validates its input: the lead byte decides how
// many bytes follow and they are read as they are, except that a character
// cut short by the terminating NUL ends before it.
#pragma once

#include <cstdint>

// Decodes the code point at the cursor and moves the cursor past it.
uint32_t UTF8_GetChar(const char** cursor);
// Decodes the code point at the text without moving.
uint32_t UTF8_PeekChar(const char* text);
// Writes the 1 to 4 bytes of the code point at the cursor and moves past them.
void UTF8_PutChar(char** cursor, uint32_t codePoint);
// Writes the bytes into the buffer (room for 4) and answers how many.
int32_t UTF8_EncodeChar(char* buffer, uint32_t codePoint);
// The number of code points before the NUL (bytes that are not continuation bytes).
int32_t UTF8_Length(const char* text);
// Compares code point by code point after lower-casing each pair; answers
// the difference of the raw code points where they first differ (0 when both
// end together).
int32_t UTF8_CompareNoCase(const char* a, const char* b);
// Case-sensitive comparison of at most n code points (at least one).
int32_t UTF8_CompareN(const char* a, const char* b, int32_t n);
// The last position of either single-byte character, searching whole
// characters back from the end; null when neither occurs.
const char* UTF8_FindLastOf(const char* text, char c1, char c2);
// Whether the code point at the text is white space.
bool UTF8_IsWhitespace(const char* text);
