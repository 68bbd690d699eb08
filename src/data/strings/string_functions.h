// The text operations behind the script string built-ins. Texts are UTF-8
// byte strings that are not validated: the lead byte alone decides how long a
// character is (below 0x80 one byte, 11110xxx four, otherwise bit 0x20 set
// three, else two), a character never reaches past the end of the text, and
// every walk over characters stops at the end.
//
// Positions given to and returned by these functions are character positions
// counted from 1, as scripts see them; byte positions are said to be so.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// --- Characters ---

// Bytes of the character that starts at byte `offset` (0 at the end).
int32_t String_CharBytes(std::string_view text, size_t offset);
// The number of characters: the bytes that are not continuation bytes.
int32_t String_CharCount(std::string_view text);
// Byte offset of the character with 0-based index `index`; the text's size
// when the text has fewer characters.
size_t String_CharOffset(std::string_view text, int64_t index);
// The code point of the character at byte `offset` (0 at the end).
uint32_t String_DecodeAt(std::string_view text, size_t offset);
// The 1 to 4 bytes of a code point (bits above 21 are dropped).
std::string String_FromCodePoint(uint32_t codePoint);
bool String_IsWhitespace(uint32_t codePoint);

// --- Reading characters and bytes ---

// The character at pos (pos <= 1 the first); empty past the end.
std::string_view String_CharAt(std::string_view text, int32_t pos);
// Code point at pos (pos <= 1 the first); 0 just past the end, -1 beyond.
int64_t String_OrdAt(std::string_view text, int32_t pos);
// Byte pos (1-based; pos <= 1 the first, past the end the last); 0 for "".
int32_t String_ByteAt(std::string_view text, int32_t pos);
// Replaces byte pos (1-based) with the low 8 bits of value; false, with the
// text unchanged, when pos lies outside 1..size.
bool String_SetByteAt(std::string* text, int32_t pos, int32_t value);

// --- Cutting and joining ---

// Up to count characters from pos (pos <= 1 the first).
std::string_view String_Copy(std::string_view text, int32_t pos, int32_t count);
// Removes count characters at pos: pos counts from 1, 0 and below from the
// end (-1 the last character); a negative count removes the characters
// ending at pos. False, leaving out unset, when pos lies outside the text.
bool String_Delete(std::string_view text, int32_t pos, int32_t count, std::string* out);
// text with insert placed before character pos (pos <= 1 at the start, past
// the end appended).
std::string String_Insert(std::string_view insert, std::string_view text, int32_t pos);
std::string String_Repeat(std::string_view text, int32_t count);

// --- Searching (matches are tried at character starts only) ---

// Position of the first match; 0 when none; 1 for an empty needle.
int32_t String_Pos(std::string_view needle, std::string_view text);
// The first match at or after start (0 counts as 1; negative gives 0).
int32_t String_PosExt(std::string_view needle, std::string_view text, int32_t start);
// Position of the last match; an empty needle gives the last character's.
int32_t String_LastPos(std::string_view needle, std::string_view text);
// The last match that begins at or before start (start <= 0 gives 0).
int32_t String_LastPosExt(std::string_view needle, std::string_view text, int32_t start);
// The character positions at which needle begins (overlaps count); an empty
// needle counts every character.
int32_t String_Count(std::string_view needle, std::string_view text);
bool String_StartsWith(std::string_view text, std::string_view prefix);
bool String_EndsWith(std::string_view text, std::string_view suffix);
// Replaces the first (or every) match; replaced text is never searched again.
std::string String_Replace(std::string_view text, std::string_view needle, std::string_view replacement,
                           bool all);

// --- Converting ---

std::string String_Lower(std::string_view text);
std::string String_Upper(std::string_view text);
enum class StringClass { Letters, Digits, LettersDigits };
// Keeps the characters whose first byte is an ASCII letter, digit or either.
std::string String_Filter(std::string_view text, StringClass keep);
// '#' becomes CR LF; a backslash before '#' is dropped and the '#' kept.
std::string String_HashToNewline(std::string_view text);
// The number right-aligned in total + decimals (+ 1 for the point) columns
// with the given decimals; negative counts count as 0.
std::string String_FormatNumber(double value, int32_t total, int32_t decimals);

// --- Splitting and trimming ---

// Splits at the delimiters, tried in order at each character start (the
// first that matches wins; empty ones never match), making at most maxSplits
// splits. Empty parts are dropped with removeEmpty.
std::vector<std::string> String_Split(std::string_view text, const std::vector<std::string_view>& delimiters,
                                      bool removeEmpty, int32_t maxSplits);
// Trims white space (see String_IsWhitespace) at the start and/or end.
std::string_view String_Trim(std::string_view text, bool start, bool end);
// Trims the given texts, again and again, at the start and/or end (start
// first); the first of them that matches is taken each time.
std::string_view String_TrimTexts(std::string_view text, const std::vector<std::string_view>& trims, bool start,
                                  bool end);
