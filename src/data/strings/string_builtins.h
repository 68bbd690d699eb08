// The script string built-ins: measuring, searching, cutting, joining,
// splitting, trimming, converting and formatting UTF-8 text, with the
// character built-ins chr, ansi_char and ord. They read their arguments and
// call the text operations of data/strings/string_functions.h.
#pragma once

#include "runtime/builtin_signature.h"

// Registers the string built-ins in their fixed order (string_format first,
// string_foreach last); they follow the conversions in the maths module.
void Function_String_Register();

void F_StringFormatNumber(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Chr(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_AnsiChar(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Ord(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringLength(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringPos(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringPosExt(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringLastPos(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringLastPosExt(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringCopy(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringCharAt(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringOrdAt(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringByteLength(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringByteAt(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringSetByteAt(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringDelete(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringInsert(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringLower(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringUpper(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringRepeat(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringLetters(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringDigits(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringLettersDigits(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringReplace(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringReplaceAll(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringCount(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringHashToNewline(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringExt(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringTrimStart(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringTrimEnd(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringTrim(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringStartsWith(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringEndsWith(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringSplit(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringSplitExt(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringJoin(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringJoinExt(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringConcat(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringConcatExt(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringForeach(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
