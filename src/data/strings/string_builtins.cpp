#include "data/strings/string_builtins.h"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "data/arrays/array_functions.h"
#include "data/methods/callable_call.h"
#include "data/strings/string_functions.h"
#include "data/types/padded_args.h"
#include "data/types/type_functions.h"
#include "runtime/array.h"
#include "runtime/builtin_args.h"
#include "runtime/error.h"
#include "runtime/function_registry.h"

namespace {

constexpr int32_t kNoSplitLimit = 2147483647;

std::string_view Text(RValue* args, int n) { return KVGS(args, n); }

// An empty result is still a string with a text ("").
void SetText(RValue* result, std::string_view text)
{
    RValue_SetStringN(result, text.empty() ? "" : text.data(), static_cast<uint32_t>(text.size()));
}

// The text of an array element, as KVGS reads an argument.
std::string_view ElementText(RValue* element) { return KVGS(element, 0); }

void SetParts(RValue* result, const std::vector<std::string>& parts)
{
    RValueArray* array = Array_NewValue(result, static_cast<int32_t>(parts.size()));
    for (auto i = static_cast<int32_t>(parts.size()) - 1; i >= 0; --i) {
        const std::string& part = parts[static_cast<size_t>(i)];
        Array_StoreString(array, i, part.data(), static_cast<uint32_t>(part.size()));
    }
}

// The range over an array that the _ext built-ins take as their optional
// arguments at `first` and `first + 1`, read as whole numbers.
ArrayRange RangeFromArgs(int32_t n, int argc, RValue* args, int first)
{
    int32_t start = argc > first ? KVGI32(args, first) : 0;
    int32_t count = argc > first + 1 ? KVGI32(args, first + 1) : n;
    return Array_SelectRange(n, start, count);
}

// Appends the texts of the selected elements, with the delimiter between them.
std::string JoinElements(RValueArray* array, const ArrayRange& range, std::string_view delimiter)
{
    std::string out;
    for (int32_t i = 0; i < range.count; ++i) {
        int32_t index = range.start + i * range.step;
        if (array == nullptr || index >= array->length) break;
        if (i > 0) out.append(delimiter);
        out.append(ElementText(&array->items[index]));
    }
    return out;
}

// The texts of an array's elements that are strings, in order; false (after
// raising the built-in's error) at the first element that is not a string.
bool StringElements(RValueArray* array, const char* error, std::vector<std::string_view>* out)
{
    int32_t length = array ? array->length : 0;
    for (int32_t i = 0; i < length; ++i) {
        RValue* element = &array->items[i];
        if (RValue_Kind(element) != VALUE_STRING) {
            Error_Raise("%s", error);
            return false;
        }
        out->push_back(RValue_TextOrEmpty(element));
    }
    return true;
}

struct TrimRule {
    bool start;
    bool end;
    const char* countError;
    const char* elementError;
};

void Trim(RValue* result, int argc, RValue* args, const TrimRule& rule)
{
    RValue_SetUndefined(result);
    if (argc != 1 && argc != 2) {
        Error_Raise("%s", rule.countError);
        return;
    }
    std::string_view text = Text(args, 0);
    if (argc == 1) {
        SetText(result, String_Trim(text, rule.start, rule.end));
        return;
    }
    RValueArray* array = Arg_GetArray(args, 1, false);
    if (RValue_Kind(&args[1]) != VALUE_ARRAY) return;
    std::vector<std::string_view> trims;
    if (!StringElements(array, rule.elementError, &trims)) return;
    SetText(result, String_TrimTexts(text, trims, rule.start, rule.end));
}

void Split(RValue* result, int argc, RValue* args, const std::vector<std::string_view>& delimiters)
{
    PaddedArgs<4> a(argc, args);
    bool removeEmpty = argc > 2 && KVGB(a.get(), 2);
    int32_t maxSplits = argc > 3 ? KVGI32(a.get(), 3) : kNoSplitLimit;
    bool anyDelimiter = false;
    for (std::string_view d : delimiters) anyDelimiter = anyDelimiter || !d.empty();
    if ((argc > 3 && maxSplits <= 0) || (!anyDelimiter && RValue_Kind(&a[1]) != VALUE_ARRAY)) {
        // Nothing to split at: the text itself, as it was passed.
        RValueArray* array = Array_NewValue(result, 1);
        Array_StoreElement(array, 0, &a[0]);
        return;
    }
    SetParts(result, String_Split(Text(a.get(), 0), delimiters, removeEmpty, maxSplits));
}

}  // namespace

// --- Measuring and reading ---

BUILTIN(F_StringLength)
{
    RValue_SetReal(result, String_CharCount(Text(args, 0)));
}

BUILTIN(F_StringByteLength)
{
    RValue_SetReal(result, static_cast<double>(Text(args, 0).size()));
}

BUILTIN(F_StringCharAt)
{
    std::string_view text = Text(args, 0);
    SetText(result, String_CharAt(text, KVGI32(args, 1)));
}

BUILTIN(F_StringOrdAt)
{
    std::string_view text = Text(args, 0);
    RValue_SetReal(result, static_cast<double>(String_OrdAt(text, KVGI32(args, 1))));
}

BUILTIN(F_StringByteAt)
{
    std::string_view text = Text(args, 0);
    RValue_SetReal(result, String_ByteAt(text, KVGI32(args, 1)));
}

BUILTIN(F_StringSetByteAt)
{
    std::string text(Text(args, 0));
    int32_t pos = KVGI32(args, 1);
    int32_t value = KVGI32(args, 2);
    bool inside = String_SetByteAt(&text, pos, value);
    // The copy is the result whether or not the byte was in the text.
    SetText(result, text);
    if (!inside) Error_Raise("string_set_byte_at : index beyond end of string");
}

BUILTIN(F_Chr)
{
    int32_t codePoint = KVGI32(args, 0);
    SetText(result, codePoint == 0 ? std::string() : String_FromCodePoint(static_cast<uint32_t>(codePoint)));
}

BUILTIN(F_AnsiChar)
{
    char byte = static_cast<char>(KVGI32(args, 0) & 0xFF);
    SetText(result, byte == 0 ? std::string_view() : std::string_view(&byte, 1));
}

BUILTIN(F_Ord)
{
    RValue_SetReal(result, String_DecodeAt(Text(args, 0), 0));
}

// --- Cutting and joining ---

BUILTIN(F_StringCopy)
{
    std::string_view text = Text(args, 0);
    int32_t pos = KVGI32(args, 1);
    int32_t count = KVGI32(args, 2);
    SetText(result, String_Copy(text, pos, count));
}

BUILTIN(F_StringDelete)
{
    std::string_view text = Text(args, 0);
    int32_t pos = KVGI32(args, 1);
    int32_t count = KVGI32(args, 2);
    std::string out;
    if (String_Delete(text, pos, count, &out)) {
        SetText(result, out);
        return;
    }
    Error_Warn("string_delete :: index is not within the string bounds.\n");
    SetText(result, text);
}

BUILTIN(F_StringInsert)
{
    std::string_view insert = Text(args, 0);
    std::string_view text = Text(args, 1);
    SetText(result, String_Insert(insert, text, KVGI32(args, 2)));
}

BUILTIN(F_StringRepeat)
{
    std::string_view text = Text(args, 0);
    SetText(result, String_Repeat(text, KVGI32(args, 1)));
}

BUILTIN(F_StringConcat)
{
    if (argc < 1) {
        Error_Raise("string_concat :: needs at least 1 argument to operate on");
        return;
    }
    if (argc == 1 && RValue_Kind(&args[0]) == VALUE_STRING) {
        RValue_Assign(result, &args[0]);
        return;
    }
    std::string out;
    for (int i = 0; i < argc; ++i) out.append(Text(args, i));
    SetText(result, out);
}

BUILTIN(F_StringConcatExt)
{
    if (argc < 1 || RValue_Kind(&args[0]) != VALUE_ARRAY) {
        Error_Raise("string_concat_ext :: argument 0 is not an array");
        return;
    }
    RValueArray* array = args[0].arr;
    ArrayRange range = RangeFromArgs(array ? array->length : 0, argc, args, 1);
    if (!range.inBounds) {
        Error_Warn("string_concat_ext :: index is not within the array bounds.\n");
        return;
    }
    SetText(result, JoinElements(array, range, {}));
}

BUILTIN(F_StringJoin)
{
    if (argc < 2) {
        SetText(result, {});
        return;
    }
    std::string delimiter(Text(args, 0));
    std::string out;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) out.append(delimiter);
        out.append(Text(args, i));
    }
    SetText(result, out);
}

BUILTIN(F_StringJoinExt)
{
    if (argc < 2) {
        SetText(result, {});
        return;
    }
    if (RValue_Kind(&args[1]) != VALUE_ARRAY) {
        Error_Raise("string_join_ext :: argument 1 is not an array");
        return;
    }
    std::string delimiter(Text(args, 0));
    RValueArray* array = args[1].arr;
    ArrayRange range = RangeFromArgs(array ? array->length : 0, argc, args, 2);
    if (!range.inBounds) {
        Error_Warn("string_join_ext :: index is not within the array bounds.\n");
        return;
    }
    SetText(result, JoinElements(array, range, delimiter));
}

// --- Searching ---

BUILTIN(F_StringPos)
{
    std::string_view needle = Text(args, 0);
    RValue_SetReal(result, String_Pos(needle, Text(args, 1)));
}

BUILTIN(F_StringPosExt)
{
    std::string_view needle = Text(args, 0);
    std::string_view text = Text(args, 1);
    RValue_SetReal(result, String_PosExt(needle, text, KVGI32(args, 2)));
}

BUILTIN(F_StringLastPos)
{
    std::string_view needle = Text(args, 0);
    RValue_SetReal(result, String_LastPos(needle, Text(args, 1)));
}

BUILTIN(F_StringLastPosExt)
{
    std::string_view needle = Text(args, 0);
    std::string_view text = Text(args, 1);
    RValue_SetReal(result, String_LastPosExt(needle, text, KVGI32(args, 2)));
}

BUILTIN(F_StringCount)
{
    std::string_view needle = Text(args, 0);
    RValue_SetReal(result, String_Count(needle, Text(args, 1)));
}

BUILTIN(F_StringStartsWith)
{
    std::string_view text = Text(args, 0);
    RValue_SetBool(result, String_StartsWith(text, Text(args, 1)));
}

BUILTIN(F_StringEndsWith)
{
    std::string_view text = Text(args, 0);
    RValue_SetBool(result, String_EndsWith(text, Text(args, 1)));
}

BUILTIN(F_StringReplace)
{
    std::string_view text = Text(args, 0);
    std::string_view needle = Text(args, 1);
    std::string_view replacement = Text(args, 2);
    SetText(result, String_Replace(text, needle, replacement, false));
}

BUILTIN(F_StringReplaceAll)
{
    std::string_view text = Text(args, 0);
    std::string_view needle = Text(args, 1);
    std::string_view replacement = Text(args, 2);
    SetText(result, String_Replace(text, needle, replacement, true));
}

// --- Converting ---

BUILTIN(F_StringLower)
{
    SetText(result, String_Lower(Text(args, 0)));
}

BUILTIN(F_StringUpper)
{
    SetText(result, String_Upper(Text(args, 0)));
}

BUILTIN(F_StringLetters)
{
    SetText(result, String_Filter(Text(args, 0), StringClass::Letters));
}

BUILTIN(F_StringDigits)
{
    SetText(result, String_Filter(Text(args, 0), StringClass::Digits));
}

BUILTIN(F_StringLettersDigits)
{
    SetText(result, String_Filter(Text(args, 0), StringClass::LettersDigits));
}

BUILTIN(F_StringHashToNewline)
{
    SetText(result, String_HashToNewline(Text(args, 0)));
}

BUILTIN(F_StringFormatNumber)
{
    if (args[0].kind == VALUE_STRING) {
        SetText(result, RValue_TextOrEmpty(&args[0]));
        return;
    }
    double value = KVGR(args, 0);
    int32_t total = KVGI32(args, 1);
    int32_t decimals = KVGI32(args, 2);
    SetText(result, String_FormatNumber(value, total, decimals));
}

BUILTIN(F_StringExt)
{
    if (RValue_Kind(&args[0]) != VALUE_STRING) {
        Error_Raise("string_ext :: argument 0 is not a string");
        return;
    }
    if (RValue_Kind(&args[1]) != VALUE_ARRAY) {
        Error_Raise("string_ext :: argument 1 is not an array");
        return;
    }
    RValueArray* array = args[1].arr;
    std::vector<std::string_view> texts;
    for (int32_t i = 0; array != nullptr && i < array->length; ++i) texts.push_back(ElementText(&array->items[i]));
    SetText(result, String_FormatPlaceholders(RValue_TextOrEmpty(&args[0]), texts, true));
}

// --- Splitting and trimming ---

BUILTIN(F_StringSplit)
{
    PaddedArgs<2> a(argc, args);
    std::string_view delimiter = Text(a.get(), 1);
    Split(result, argc, args, {delimiter});
}

BUILTIN(F_StringSplitExt)
{
    PaddedArgs<2> a(argc, args);
    if (RValue_Kind(&a[1]) != VALUE_ARRAY) {
        Array_NewValue(result, 0);
        Error_Raise("string_split_ext :: argument 1 is not an array");
        return;
    }
    RValueArray* array = a[1].arr;
    std::vector<std::string_view> delimiters;
    for (int32_t i = 0; array != nullptr && i < array->length; ++i)
        delimiters.push_back(ElementText(&array->items[i]));
    Split(result, argc, args, delimiters);
}

BUILTIN(F_StringTrim)
{
    Trim(result, argc, args,
         {true, true, "string_trim :: function expects either 1 or 2 arguments",
          "string_trim :: argument1 should be an array of strings"});
}

BUILTIN(F_StringTrimStart)
{
    Trim(result, argc, args,
         {true, false, "string_trim_start:: function expects either 1 or 2 arguments",
          "string_trim_start :: argument1 should be an array of strings"});
}

BUILTIN(F_StringTrimEnd)
{
    Trim(result, argc, args,
         {false, true, "string_trim_end :: function expects either 1 or 2 arguments",
          "string_trim_end :: argument1 should be an array of strings"});
}

// --- Callbacks ---

BUILTIN(F_StringForeach)
{
    RValue_SetUndefined(result);
    PaddedArgs<2> a(argc, args);
    std::string text(Text(a.get(), 0));
    const RValue* callback = Arg_GetCallable(a.get(), 1, self, other);
    if (callback == nullptr) return;
    // Character positions count from 1 here; 0 stays 0 and negatives count
    // from the end.
    int64_t start = 0;
    if (argc > 2) {
        int32_t pos = KVGI32(args, 2);
        start = pos > 0 ? pos - 1 : pos;
    }
    int32_t n = String_CharCount(text);
    int32_t count = argc > 3 ? KVGI32(args, 3) : n;
    ArrayRange range = Array_SelectRange(n, static_cast<double>(start), count);
    // An empty text has no position at all, not even 0.
    if (!range.inBounds || n == 0) {
        Error_Warn("string_foreach :: index is not within the string bounds.\n");
        return;
    }
    // Byte offsets of every character, so the walk can go either way.
    std::vector<size_t> offsets;
    offsets.reserve(text.size());
    for (size_t offset = 0; offset < text.size(); offset += static_cast<size_t>(String_CharBytes(text, offset)))
        offsets.push_back(offset);
    RValue callbackCopy;
    RValue_InitUndefined(&callbackCopy);
    RValue_Copy(&callbackCopy, callback);
    RValue call[2];
    RValue returned;
    RValue_InitUndefined(&call[0]);
    RValue_InitUndefined(&returned);
    try {
        for (int32_t i = 0; i < range.count; ++i) {
            int32_t index = range.start + i * range.step;
            size_t offset = offsets[static_cast<size_t>(index)];
            SetText(&call[0],
                    std::string_view(text).substr(offset, static_cast<size_t>(String_CharBytes(text, offset))));
            RValue_InitReal(&call[1], index + 1);
            Callable_Call(self, other, &returned, &callbackCopy, 2, call);
            RValue_Release(&returned);
            RValue_InitUndefined(&returned);
        }
    } catch (...) {
        RValue_Release(&call[0]);
        RValue_Release(&returned);
        RValue_Release(&callbackCopy);
        throw;
    }
    RValue_Release(&call[0]);
    RValue_Release(&returned);
    RValue_Release(&callbackCopy);
}

#undef STRING_BUILTIN

void Function_String_Register()
{
    Function_Add("string_format", F_StringFormatNumber, 3, true);
    Function_Add("chr", F_Chr, 1, true);
    Function_Add("ansi_char", F_AnsiChar, 1, true);
    Function_Add("ord", F_Ord, 1, true);
    Function_Add("string_length", F_StringLength, 1, true);
    Function_Add("string_pos", F_StringPos, 2, true);
    Function_Add("string_pos_ext", F_StringPosExt, 3, true);
    Function_Add("string_last_pos", F_StringLastPos, 2, true);
    Function_Add("string_last_pos_ext", F_StringLastPosExt, 3, true);
    Function_Add("string_copy", F_StringCopy, 3, true);
    Function_Add("string_char_at", F_StringCharAt, 2, true);
    Function_Add("string_ord_at", F_StringOrdAt, 2, true);
    Function_Add("string_byte_length", F_StringByteLength, 1, true);
    Function_Add("string_byte_at", F_StringByteAt, 2, true);
    Function_Add("string_set_byte_at", F_StringSetByteAt, 3, true);
    Function_Add("string_delete", F_StringDelete, 3, true);
    Function_Add("string_insert", F_StringInsert, 3, true);
    Function_Add("string_lower", F_StringLower, 1, true);
    Function_Add("string_upper", F_StringUpper, 1, true);
    Function_Add("string_repeat", F_StringRepeat, 2, true);
    Function_Add("string_letters", F_StringLetters, 1, true);
    Function_Add("string_digits", F_StringDigits, 1, true);
    Function_Add("string_lettersdigits", F_StringLettersDigits, 1, true);
    Function_Add("string_replace", F_StringReplace, 3, true);
    Function_Add("string_replace_all", F_StringReplaceAll, 3, true);
    Function_Add("string_count", F_StringCount, 2, true);
    Function_Add("string_hash_to_newline", F_StringHashToNewline, 1, true);
    Function_Add("string_ext", F_StringExt, 2, true);
    Function_Add("string_trim_start", F_StringTrimStart, 1, true);
    Function_Add("string_trim_end", F_StringTrimEnd, 1, true);
    Function_Add("string_trim", F_StringTrim, 1, true);
    Function_Add("string_starts_with", F_StringStartsWith, 2, true);
    Function_Add("string_ends_with", F_StringEndsWith, 2, true);
    Function_Add("string_split", F_StringSplit, -1, true);
    Function_Add("string_split_ext", F_StringSplitExt, -1, true);
    Function_Add("string_join", F_StringJoin, -1, true);
    Function_Add("string_join_ext", F_StringJoinExt, -1, true);
    Function_Add("string_concat", F_StringConcat, -1, true);
    Function_Add("string_concat_ext", F_StringConcatExt, -1, true);
    Function_Add("string_foreach", F_StringForeach, -1, true);
}
