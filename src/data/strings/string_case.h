// Simple (one code point to one code point) Unicode case mapping of the Basic
// Multilingual Plane. The engine carries its own table so that script string
// case conversion gives the same text on every machine, whatever locale the
// process runs under.
#pragma once

#include <cstdint>

// The lower-case form of an upper-case or title-case code point; any other
// code point, and every code point above U+FFFF, is returned unchanged.
uint32_t StringCase_ToLower(uint32_t codePoint);
// The upper-case form of a lower-case or title-case code point, likewise.
uint32_t StringCase_ToUpper(uint32_t codePoint);
