#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "builtin_call_support.h"
#include "data/strings/string_builtins.h"
#include "data/strings/string_case.h"
#include "data/strings/string_functions.h"
#include "runtime/collector_fixture.h"
#include "runtime/function_registry.h"

using brennik::test::ArrayOf;
using brennik::test::CallBuiltin;
using brennik::test::Callbacks;
using brennik::test::ElementTexts;
using brennik::test::ExpectRegisteredRows;
using brennik::test::RaisedByBuiltin;
using brennik::test::Strings;
using brennik::test::Value;
using brennik::test::WarningOf;

namespace {

class StringBuiltinsTest : public brennik::test::CollectorTest {
protected:
    void TearDown() override
    {
        Callbacks::Reset();
        CollectorTest::TearDown();
    }
};

Value S(const char* text) { return Value::String(text); }
Value R(double d) { return Value::Real(d); }

std::string Text(const Value& v) { return RValue_ToDisplayText(v.get()); }

std::string CallText(BuiltinFunction function, std::vector<Value> args)
{
    Value result = CallBuiltin(function, std::move(args));
    EXPECT_EQ(result.kind(), VALUE_STRING);
    return RValue_TextOrEmpty(result.get());
}

double CallReal(BuiltinFunction function, std::vector<Value> args)
{
    Value result = CallBuiltin(function, std::move(args));
    EXPECT_EQ(result.kind(), VALUE_REAL);
    return result->real;
}

// --- Characters, not bytes ---

TEST_F(StringBuiltinsTest, LengthsCountCharactersAndBytes)
{
    EXPECT_EQ(CallReal(F_StringLength, {S("héllo")}), 5);
    EXPECT_EQ(CallReal(F_StringByteLength, {S("héllo")}), 6);
    EXPECT_EQ(CallReal(F_StringLength, {S("")}), 0);
    // A number is measured by its text.
    EXPECT_EQ(CallReal(F_StringLength, {R(12)}), 2);
    // Continuation bytes with no lead byte never count, and a lead byte
    // cut off by the end of the text still counts once.
    EXPECT_EQ(String_CharCount("\x80\x80"), 0);
    EXPECT_EQ(String_CharCount("a\xE2\x82"), 2);
}

TEST_F(StringBuiltinsTest, ReadingCharactersAndBytesByPosition)
{
    struct Case {
        BuiltinFunction function;
        const char* text;
        double pos;
        double expected;
    };
    const Case cases[] = {
        {F_StringOrdAt, "abc", 4, 0},    {F_StringOrdAt, "abc", 5, -1},  {F_StringOrdAt, "héllo", 2, 0xE9},
        {F_StringOrdAt, "abc", -3, 'a'}, {F_StringOrdAt, "", 1, 0},      {F_StringByteAt, "héllo", 2, 0xC3},
        {F_StringByteAt, "abc", 0, 'a'}, {F_StringByteAt, "abc", 9, 'c'}, {F_StringByteAt, "", 1, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(CallReal(c.function, {S(c.text), R(c.pos)}), c.expected) << c.text << c.pos;

    EXPECT_EQ(CallText(F_StringCharAt, {S("héllo"), R(2)}), "é");
    EXPECT_EQ(CallText(F_StringCharAt, {S("abc"), R(0)}), "a");
    EXPECT_EQ(CallText(F_StringCharAt, {S("abc"), R(4)}), "");
    EXPECT_EQ(CallText(F_StringCharAt, {S("abc"), R(5)}), "");
    EXPECT_EQ(CallReal(F_Ord, {S("€uro")}), 8364);
    EXPECT_EQ(CallReal(F_Ord, {S("")}), 0);
}

TEST_F(StringBuiltinsTest, SetByteAtReplacesOneByteOrRaisesAndStillGivesTheCopy)
{
    EXPECT_EQ(CallText(F_StringSetByteAt, {S("abc"), R(2), R('X' + 256)}), "aXc");
    // A zero byte ends the text there.
    EXPECT_EQ(CallText(F_StringSetByteAt, {S("abc"), R(2), R(0)}), "a");

    // The copy is the result even when the error is raised.
    Value text = S("abc");
    Value pos = R(4);
    Value byte = R(65);
    RValue raw[3] = {*text.get(), *pos.get(), *byte.get()};
    Value result;
    std::string raised =
        brennik::test::RaisedMessage([&] { F_StringSetByteAt(result.get(), nullptr, nullptr, 3, raw); });
    EXPECT_EQ(raised, "string_set_byte_at : index beyond end of string");
    EXPECT_EQ(Text(result), "abc");
}

TEST_F(StringBuiltinsTest, ChrEncodesUtf8AndAnsiCharOneByte)
{
    EXPECT_EQ(CallText(F_Chr, {R(8364)}), "\xE2\x82\xAC");
    EXPECT_EQ(CallText(F_Chr, {R(0x1F600)}), "\xF0\x9F\x98\x80");
    EXPECT_EQ(CallText(F_Chr, {R(65)}), "A");
    EXPECT_EQ(CallText(F_Chr, {R(0)}), "");
    EXPECT_EQ(CallText(F_AnsiChar, {R(8364)}), "\xAC");
    EXPECT_EQ(CallText(F_AnsiChar, {R(256)}), "");
}

// --- Cutting ---

TEST_F(StringBuiltinsTest, CopyInsertAndRepeat)
{
    EXPECT_EQ(CallText(F_StringCopy, {S("héllo"), R(2), R(3)}), "éll");
    EXPECT_EQ(CallText(F_StringCopy, {S("héllo"), R(0), R(2)}), "hé");
    EXPECT_EQ(CallText(F_StringCopy, {S("héllo"), R(9), R(2)}), "");
    EXPECT_EQ(CallText(F_StringCopy, {S("héllo"), R(2), R(0)}), "");
    EXPECT_EQ(CallText(F_StringCopy, {S("héllo"), R(4), R(99)}), "lo");

    EXPECT_EQ(CallText(F_StringInsert, {S("X"), S("abc"), R(0)}), "Xabc");
    EXPECT_EQ(CallText(F_StringInsert, {S("X"), S("abc"), R(9)}), "abcX");
    EXPECT_EQ(CallText(F_StringInsert, {S("X"), S("héllo"), R(3)}), "héXllo");

    EXPECT_EQ(CallText(F_StringRepeat, {S("ab"), R(3)}), "ababab");
    EXPECT_EQ(CallText(F_StringRepeat, {S("ab"), R(-1)}), "");
}

TEST_F(StringBuiltinsTest, DeleteCountsPositionsFromEitherEnd)
{
    struct Case {
        double pos;
        double count;
        const char* expected;
    };
    const Case cases[] = {
        {3, 2, "abef"}, {-1, 2, "abcde"}, {-1, -2, "abcd"}, {0, 1, "bcdef"},
        {1, 99, ""},    {6, -99, ""},     {-6, 1, "bcdef"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CallText(F_StringDelete, {S("abcdef"), R(c.pos), R(c.count)}), c.expected) << c.pos << "," << c.count;
    EXPECT_EQ(CallText(F_StringDelete, {S("héllo"), R(2), R(1)}), "hllo");
}

TEST_F(StringBuiltinsTest, DeleteOutsideTheTextWarnsAndKeepsIt)
{
    for (double pos : {7.0, -7.0}) {
        EXPECT_EQ(WarningOf([&] { CallBuiltin(F_StringDelete, {S("abcdef"), R(pos), R(1)}); }),
                  "string_delete :: index is not within the string bounds.\n");
        // Printed, not raised: the text comes back unchanged.
        EXPECT_EQ(CallText(F_StringDelete, {S("abcdef"), R(pos), R(1)}), "abcdef");
    }
    EXPECT_EQ(WarningOf([&] { CallBuiltin(F_StringDelete, {S(""), R(0), R(1)}); }),
              "string_delete :: index is not within the string bounds.\n");
}

// --- Searching ---

TEST_F(StringBuiltinsTest, PositionsOfMatches)
{
    struct Case {
        BuiltinFunction function;
        const char* needle;
        const char* text;
        double start;  // -100: no start argument
        double expected;
    };
    const Case cases[] = {
        {F_StringPos, "", "abc", -100, 1},           {F_StringPos, "c", "abc", -100, 3},
        {F_StringPos, "abcd", "abc", -100, 0},       {F_StringPos, "l", "héllo", -100, 3},
        {F_StringPos, "x", "abc", -100, 0},          {F_StringPosExt, "b", "abcb", 3, 4},
        {F_StringPosExt, "b", "abcb", 0, 2},         {F_StringPosExt, "b", "abcb", -1, 0},
        {F_StringPosExt, "b", "abcb", 2, 2},         {F_StringPosExt, "b", "abcb", 9, 0},
        {F_StringLastPos, "b", "abcb", -100, 4},     {F_StringLastPos, "", "abc", -100, 3},
        {F_StringLastPos, "", "", -100, 0},          {F_StringLastPos, "z", "abc", -100, 0},
        {F_StringLastPosExt, "b", "abcb", 3, 2},     {F_StringLastPosExt, "b", "abcb", 20, 4},
        {F_StringLastPosExt, "b", "abcb", 0, 0},     {F_StringLastPosExt, "b", "abcb", -2, 0},
        {F_StringLastPosExt, "l", "héllo", 4, 4},    {F_StringCount, "aa", "aaaa", -100, 3},
        {F_StringCount, "", "héllo", -100, 5},       {F_StringCount, "x", "abc", -100, 0},
    };
    for (const Case& c : cases) {
        std::vector<Value> args = {S(c.needle), S(c.text)};
        if (c.start != -100) args.push_back(R(c.start));
        EXPECT_EQ(CallReal(c.function, std::move(args)), c.expected) << c.needle << " in " << c.text << " " << c.start;
    }
}

TEST_F(StringBuiltinsTest, MatchesAreTriedOnlyAtCharacterStarts)
{
    // "\xA9" is the last byte of "é" (C3 A9): it never starts a match.
    EXPECT_EQ(CallReal(F_StringPos, {S("\xA9"), S("é\xA9")}), 2);
    EXPECT_EQ(CallReal(F_StringCount, {S("\xA9"), S("éé")}), 0);
    EXPECT_EQ(CallText(F_StringReplaceAll, {S("éé"), S("\xA9"), S("x")}), "éé");
}

TEST_F(StringBuiltinsTest, StartsAndEndsWithGiveBools)
{
    struct Case {
        BuiltinFunction function;
        const char* text;
        const char* part;
        bool expected;
    };
    const Case cases[] = {
        {F_StringStartsWith, "hello", "he", true}, {F_StringStartsWith, "hello", "", true},
        {F_StringStartsWith, "he", "hello", false}, {F_StringEndsWith, "hello", "llo", true},
        {F_StringEndsWith, "hello", "", true},      {F_StringEndsWith, "lo", "hello", false},
    };
    for (const Case& c : cases) {
        Value result = CallBuiltin(c.function, {S(c.text), S(c.part)});
        EXPECT_EQ(result.kind(), VALUE_BOOL);
        EXPECT_EQ(result->real != 0, c.expected) << c.text << " / " << c.part;
    }
}

TEST_F(StringBuiltinsTest, ReplaceNeverRescansWhatItInserted)
{
    EXPECT_EQ(CallText(F_StringReplaceAll, {S("aaa"), S("a"), S("aa")}), "aaaaaa");
    EXPECT_EQ(CallText(F_StringReplace, {S("aaa"), S("a"), S("b")}), "baa");
    EXPECT_EQ(CallText(F_StringReplaceAll, {S("abab"), S("ab"), S("")}), "");
    EXPECT_EQ(CallText(F_StringReplaceAll, {S("abc"), S(""), S("x")}), "abc");
    EXPECT_EQ(CallText(F_StringReplaceAll, {S("héhé"), S("é"), S("e")}), "hehe");
    // Longer than the first 256-byte work buffer.
    std::string many(300, 'a');
    EXPECT_EQ(CallText(F_StringReplaceAll, {S(many.c_str()), S("a"), S("bb")}), std::string(600, 'b'));
}

// --- Converting ---

TEST_F(StringBuiltinsTest, CaseMappingIsUnicodeAndIndependentOfTheLocale)
{
    EXPECT_EQ(CallText(F_StringLower, {S("ÀB")}), "àb");
    EXPECT_EQ(CallText(F_StringUpper, {S("àbçσ")}), "ÀBÇΣ");
    EXPECT_EQ(CallText(F_StringLower, {S("ΑΒΓ Привет")}), "αβγ привет");
    // U+0130 lowers to a plain i: the encoding shrinks from two bytes to one.
    EXPECT_EQ(CallText(F_StringLower, {S("\xC4\xB0")}), "i");
    // U+023A lowers to U+2C65: from two bytes to three.
    EXPECT_EQ(CallText(F_StringLower, {S("\xC8\xBA")}), "\xE2\xB1\xA5");
    // Beyond the Basic Multilingual Plane characters are copied, and bytes
    // that are no valid character stay as they were: a stray continuation
    // byte starts a two-byte character, which swallows the "z".
    EXPECT_EQ(CallText(F_StringUpper, {S("\xF0\x90\x90\xA8")}), "\xF0\x90\x90\xA8");
    EXPECT_EQ(CallText(F_StringUpper, {S("a\x80zb")}), "A\x80zB");

    // Pairs, title case and characters without a mapping.
    EXPECT_EQ(StringCase_ToLower(0x0100), 0x0101u);
    EXPECT_EQ(StringCase_ToLower(0x0101), 0x0101u);
    EXPECT_EQ(StringCase_ToUpper(0x01C5), 0x01C4u);
    EXPECT_EQ(StringCase_ToLower(0x01C5), 0x01C6u);
    EXPECT_EQ(StringCase_ToUpper(0x00DF), 0x00DFu);
    EXPECT_EQ(StringCase_ToUpper(0x1F80), 0x1F88u);
    EXPECT_EQ(StringCase_ToLower('1'), static_cast<uint32_t>('1'));
}

TEST_F(StringBuiltinsTest, ClassFiltersKeepAsciiLettersAndDigitsOnly)
{
    EXPECT_EQ(CallText(F_StringLetters, {S("a1é_B2")}), "aB");
    EXPECT_EQ(CallText(F_StringDigits, {S("a1é_B2")}), "12");
    EXPECT_EQ(CallText(F_StringLettersDigits, {S("a1é_B2")}), "a1B2");
}

TEST_F(StringBuiltinsTest, HashToNewline)
{
    EXPECT_EQ(CallText(F_StringHashToNewline, {S("a#b\\#c")}), "a\r\nb#c");
    EXPECT_EQ(CallText(F_StringHashToNewline, {S("\\\\#")}), "\\#");
    EXPECT_EQ(CallText(F_StringHashToNewline, {S("##")}), "\r\n\r\n");
}

TEST_F(StringBuiltinsTest, FormatPadsOnTheLeft)
{
    EXPECT_EQ(CallText(F_StringFormatNumber, {R(3.14159), R(2), R(2)}), " 3.14");
    EXPECT_EQ(CallText(F_StringFormatNumber, {R(12.5), R(4), R(3)}), "  12.500");
    EXPECT_EQ(CallText(F_StringFormatNumber, {R(12.5), R(4), R(0)}), "  12");
    EXPECT_EQ(CallText(F_StringFormatNumber, {R(-1), R(-5), R(-5)}), "-1");
    // A string is given back as it is.
    EXPECT_EQ(CallText(F_StringFormatNumber, {S("x"), R(8), R(2)}), "x");
    EXPECT_EQ(RaisedByBuiltin(F_StringFormatNumber, {Value::Undefined(), R(1), R(1)}),
              "Unknown Function argument 1 incorrect type (undefined) expecting a Number (KVGR)");
}

// --- Joining ---

TEST_F(StringBuiltinsTest, ConcatAndJoin)
{
    EXPECT_EQ(CallText(F_StringConcat, {S("a"), R(1), Value::Undefined()}), "a1undefined");
    // A lone string comes back as the same record.
    Value lone = S("same");
    Value result = CallBuiltin(F_StringConcat, {lone});
    EXPECT_EQ(result->str, lone->str);
    EXPECT_EQ(RaisedByBuiltin(F_StringConcat, {}), "string_concat :: needs at least 1 argument to operate on");

    EXPECT_EQ(CallText(F_StringJoin, {S(", "), R(1), S("b")}), "1, b");
    EXPECT_EQ(CallText(F_StringJoin, {S(", ")}), "");
    EXPECT_EQ(CallText(F_StringJoin, {S(", "), S("x")}), "x");
}

TEST_F(StringBuiltinsTest, ConcatAndJoinOverArrayRanges)
{
    Value letters = Strings({"a", "b", "c", "d"});
    EXPECT_EQ(CallText(F_StringConcatExt, {letters}), "abcd");
    EXPECT_EQ(CallText(F_StringConcatExt, {letters, R(1), R(2)}), "bc");
    EXPECT_EQ(CallText(F_StringConcatExt, {letters, R(-1), R(-2)}), "dc");
    EXPECT_EQ(CallText(F_StringConcatExt, {letters, R(2), R(-9)}), "cba");
    EXPECT_EQ(CallText(F_StringJoinExt, {S("-"), letters, R(1)}), "b-c-d");
    EXPECT_EQ(CallText(F_StringJoinExt, {S("-"), Strings({})}), "");
    EXPECT_EQ(CallText(F_StringJoinExt, {S("-")}), "");

    EXPECT_EQ(WarningOf([&] { CallBuiltin(F_StringConcatExt, {letters, R(4)}); }),
              "string_concat_ext :: index is not within the array bounds.\n");
    EXPECT_EQ(WarningOf([&] { CallBuiltin(F_StringJoinExt, {S(","), letters, R(-5)}); }),
              "string_join_ext :: index is not within the array bounds.\n");
    EXPECT_EQ(RaisedByBuiltin(F_StringConcatExt, {S("a")}), "string_concat_ext :: argument 0 is not an array");
    EXPECT_EQ(RaisedByBuiltin(F_StringJoinExt, {S(","), S("a")}), "string_join_ext :: argument 1 is not an array");
}

TEST_F(StringBuiltinsTest, StringExtFillsPlaceholdersFromAnArray)
{
    EXPECT_EQ(CallText(F_StringExt, {S("{0}+{1}={2} {{ok}}"), ArrayOf({R(1), R(2), S("three")})}),
              "1+2=three {ok}");
    EXPECT_EQ(RaisedByBuiltin(F_StringExt, {R(1), ArrayOf({})}), "string_ext :: argument 0 is not a string");
    EXPECT_EQ(RaisedByBuiltin(F_StringExt, {S("x"), R(1)}), "string_ext :: argument 1 is not an array");
}

// --- Splitting ---

TEST_F(StringBuiltinsTest, SplitAtOneDelimiter)
{
    struct Case {
        const char* text;
        const char* delimiter;
        int extra;  // 0: no flags, 1: remove_empty only, 2: both
        bool removeEmpty;
        double maxSplits;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"a,,b", ",", 0, false, 0, {"a", "", "b"}},
        {"a,,b", ",", 1, true, 0, {"a", "b"}},
        {"a,,b", ",", 2, true, 1, {"a", ",b"}},
        {"a,b,c", ",", 2, false, 1, {"a", "b,c"}},
        {"", ",", 0, false, 0, {""}},
        {"", ",", 1, true, 0, {}},
        {"a::b::", "::", 0, false, 0, {"a", "b", ""}},
        {"héllo", "l", 0, false, 0, {"hé", "", "o"}},
        {"a,b", ",", 2, false, 0, {"a,b"}},
        {"a,b", "", 0, false, 0, {"a,b"}},
    };
    for (const Case& c : cases) {
        std::vector<Value> args = {S(c.text), S(c.delimiter)};
        if (c.extra >= 1) args.push_back(Value::Bool(c.removeEmpty));
        if (c.extra >= 2) args.push_back(R(c.maxSplits));
        EXPECT_EQ(ElementTexts(CallBuiltin(F_StringSplit, std::move(args))), c.expected) << c.text << " " << c.extra;
    }
    // Nothing to split at: the first argument as it was passed.
    Value kept = CallBuiltin(F_StringSplit, {R(12), S("")});
    ASSERT_EQ(brennik::test::LengthOf(kept), 1);
    EXPECT_EQ(RValue_Kind(&kept->arr->items[0]), VALUE_REAL);
}

TEST_F(StringBuiltinsTest, SplitAtSeveralDelimitersTakesTheFirstThatMatches)
{
    EXPECT_EQ(ElementTexts(CallBuiltin(F_StringSplitExt, {S("a-b_c"), Strings({"-", "_"})})),
              (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(ElementTexts(CallBuiltin(F_StringSplitExt, {S("abc"), Strings({"ab", "a"}), Value::Bool(true)})),
              (std::vector<std::string>{"c"}));
    EXPECT_EQ(ElementTexts(CallBuiltin(F_StringSplitExt, {S("abc"), Strings({"ab", "a"})})),
              (std::vector<std::string>{"", "c"}));
    EXPECT_EQ(ElementTexts(CallBuiltin(F_StringSplitExt, {S("a b"), Strings({"", " "})})),
              (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(ElementTexts(CallBuiltin(F_StringSplitExt, {S("a b"), Strings({})})), (std::vector<std::string>{"a b"}));

    Value result;
    std::string raised = brennik::test::RaisedMessage([&] {
        result = CallBuiltin(F_StringSplitExt, {S("a"), S(",")});
    });
    EXPECT_EQ(raised, "string_split_ext :: argument 1 is not an array");
}

// --- Trimming ---

TEST_F(StringBuiltinsTest, TrimRemovesUnicodeWhitespace)
{
    EXPECT_EQ(CallText(F_StringTrim, {S(" \tx \xE3\x80\x80")}), "x");
    EXPECT_EQ(CallText(F_StringTrim, {S("\xC2\xA0\xE2\x80\x8B a b\xEF\xBB\xBF\n")}), "a b");
    EXPECT_EQ(CallText(F_StringTrimStart, {S("  x  ")}), "x  ");
    EXPECT_EQ(CallText(F_StringTrimEnd, {S("  x  ")}), "  x");
    EXPECT_EQ(CallText(F_StringTrim, {S(" \xE3\x80\x80 ")}), "");
    // U+200E (left-to-right mark) is no white space.
    EXPECT_EQ(CallText(F_StringTrim, {S("\xE2\x80\x8Ex")}), "\xE2\x80\x8Ex");
}

TEST_F(StringBuiltinsTest, TrimWithGivenTextsRepeatsUntilNoneMatches)
{
    EXPECT_EQ(CallText(F_StringTrimStart, {S("--x--"), Strings({"-"})}), "x--");
    EXPECT_EQ(CallText(F_StringTrimEnd, {S("--x--"), Strings({"-"})}), "--x");
    EXPECT_EQ(CallText(F_StringTrim, {S("ab-x-ba"), Strings({"", "ab", "ba", "-"})}), "x");
    EXPECT_EQ(CallText(F_StringTrim, {S("aaa"), Strings({"a"})}), "");

    EXPECT_EQ(RaisedByBuiltin(F_StringTrim, {S("x"), ArrayOf({R(1)})}),
              "string_trim :: argument1 should be an array of strings");
    EXPECT_EQ(RaisedByBuiltin(F_StringTrimStart, {S("x"), ArrayOf({R(1)})}),
              "string_trim_start :: argument1 should be an array of strings");
    EXPECT_EQ(RaisedByBuiltin(F_StringTrimEnd, {}), "string_trim_end :: function expects either 1 or 2 arguments");
    EXPECT_EQ(RaisedByBuiltin(F_StringTrimStart, {S("a"), Strings({}), S("b")}),
              "string_trim_start:: function expects either 1 or 2 arguments");
}

// --- Callbacks ---

TEST_F(StringBuiltinsTest, ForeachVisitsCharactersInEitherDirection)
{
    std::vector<std::pair<std::string, double>> calls;
    Value callback = Callbacks::Make(0, [&](RValue*, CInstance*, CInstance*, int argc, RValue* args) {
        ASSERT_EQ(argc, 2);
        calls.emplace_back(RValue_TextOrEmpty(&args[0]), args[1].real);
    });

    CallBuiltin(F_StringForeach, {S("héllo"), callback});
    EXPECT_EQ(calls, (std::vector<std::pair<std::string, double>>{{"h", 1}, {"é", 2}, {"l", 3}, {"l", 4}, {"o", 5}}));

    calls.clear();
    CallBuiltin(F_StringForeach, {S("abc"), callback, R(-1), R(-2)});
    EXPECT_EQ(calls, (std::vector<std::pair<std::string, double>>{{"c", 3}, {"b", 2}}));

    calls.clear();
    CallBuiltin(F_StringForeach, {S("abc"), callback, R(2), R(1)});
    EXPECT_EQ(calls, (std::vector<std::pair<std::string, double>>{{"b", 2}}));

    calls.clear();
    for (double pos : {4.0, -4.0}) {
        EXPECT_EQ(WarningOf([&] { CallBuiltin(F_StringForeach, {S("abc"), callback, R(pos)}); }),
                  "string_foreach :: index is not within the string bounds.\n");
    }
    EXPECT_EQ(WarningOf([&] { CallBuiltin(F_StringForeach, {S(""), callback}); }),
              "string_foreach :: index is not within the string bounds.\n");
    EXPECT_TRUE(calls.empty());
}

TEST_F(StringBuiltinsTest, ForeachPassesOnTheCallbacksError)
{
    Value callback = Callbacks::Make(0, [](RValue*, CInstance*, CInstance*, int, RValue*) { Error_Raise("boom"); });
    EXPECT_EQ(RaisedByBuiltin(F_StringForeach, {S("ab"), callback}), "boom");
}

// --- Registration ---

TEST_F(StringBuiltinsTest, RegistrationAddsTheStringRowsInOrder)
{
    Function_Clear();
    Function_String_Register();
    ExpectRegisteredRows({
        {"string_format", 3},        {"chr", 1},                 {"ansi_char", 1},           {"ord", 1},
        {"string_length", 1},        {"string_pos", 2},          {"string_pos_ext", 3},      {"string_last_pos", 2},
        {"string_last_pos_ext", 3},  {"string_copy", 3},         {"string_char_at", 2},      {"string_ord_at", 2},
        {"string_byte_length", 1},   {"string_byte_at", 2},      {"string_set_byte_at", 3},  {"string_delete", 3},
        {"string_insert", 3},        {"string_lower", 1},        {"string_upper", 1},        {"string_repeat", 2},
        {"string_letters", 1},       {"string_digits", 1},       {"string_lettersdigits", 1}, {"string_replace", 3},
        {"string_replace_all", 3},   {"string_count", 2},        {"string_hash_to_newline", 1}, {"string_ext", 2},
        {"string_trim_start", 1},    {"string_trim_end", 1},     {"string_trim", 1},         {"string_starts_with", 2},
        {"string_ends_with", 2},     {"string_split", -1},       {"string_split_ext", -1},   {"string_join", -1},
        {"string_join_ext", -1},     {"string_concat", -1},      {"string_concat_ext", -1},  {"string_foreach", -1},
    });
    int32_t index = -1;
    ASSERT_TRUE(Function_Find("string_format", &index));
    Function_Clear();
}

}  // namespace
