#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "data/containers/utf8_text.h"

namespace {

TEST(Utf8TextTest, LengthCountsCodePoints)
{
    EXPECT_EQ(UTF8_Length(""), 0);
    EXPECT_EQ(UTF8_Length("\xC3\xA9" "a"), 2);
    EXPECT_EQ(UTF8_Length("\xF0\x9F\x98\x80 and \xE2\x82\xAC"), 7);
    // Long enough to cross every alignment.
    std::string text;
    for (int i = 0; i < 37; ++i) text += "\xC3\xA9x";
    EXPECT_EQ(UTF8_Length(text.c_str() + 1), 73);
}

TEST(Utf8TextTest, DecodingAdvancesPastEachCharacter)
{
    const char* text = "\xF0\x9F\x98\x80" "\xE2\x82\xAC" "\xC3\xA9" "a";
    const char* cursor = text;
    EXPECT_EQ(UTF8_GetChar(&cursor), 0x1F600u);
    EXPECT_EQ(cursor - text, 4);
    EXPECT_EQ(UTF8_PeekChar(cursor), 0x20ACu);
    EXPECT_EQ(UTF8_GetChar(&cursor), 0x20ACu);
    EXPECT_EQ(UTF8_GetChar(&cursor), 0xE9u);
    EXPECT_EQ(UTF8_GetChar(&cursor), static_cast<uint32_t>('a'));
    EXPECT_EQ(UTF8_GetChar(&cursor), 0u);
}

TEST(Utf8TextTest, ACharacterCutShortByTheEndNeverReadsPastIt)
{
    // Each text is a heap copy of exactly its bytes and NUL, so a read past
    // the NUL is a memory fault the sanitizer build reports.
    for (const char* bytes : {"\xF0", "a\xE2\x82", "\xC3"}) {
        std::string text(bytes);
        std::unique_ptr<char[]> copy(new char[text.size() + 1]);
        std::memcpy(copy.get(), text.c_str(), text.size() + 1);
        const char* end = copy.get() + text.size();
        const char* cursor = copy.get();
        while (*cursor != '\0') UTF8_GetChar(&cursor);
        EXPECT_EQ(cursor, end) << text.size();
        EXPECT_EQ(UTF8_CompareNoCase(copy.get(), copy.get()), 0);
        EXPECT_EQ(UTF8_CompareN(copy.get(), copy.get(), 10), 0);
    }
    const char* cut = "\xE2\x82";
    EXPECT_EQ(UTF8_PeekChar(cut), 0x2080u);
}

TEST(Utf8TextTest, EncodingUsesTheShortestForm)
{
    struct Case {
        uint32_t codePoint;
        int32_t bytes;
    } cases[] = {{0x41, 1}, {0x7F, 1}, {0x80, 2}, {0x7FF, 2}, {0x800, 3}, {0xFFFF, 3}, {0x10000, 4}, {0x10FFFF, 4}};
    for (const Case& c : cases) {
        char buffer[5] = {};
        EXPECT_EQ(UTF8_EncodeChar(buffer, c.codePoint), c.bytes) << std::hex << c.codePoint;
        const char* cursor = buffer;
        EXPECT_EQ(UTF8_GetChar(&cursor), c.codePoint);
        char out[5] = {};
        char* write = out;
        UTF8_PutChar(&write, c.codePoint);
        EXPECT_EQ(write - out, c.bytes);
        EXPECT_EQ(std::string(out), std::string(buffer));
    }
}

TEST(Utf8TextTest, Comparisons)
{
    EXPECT_EQ(UTF8_CompareNoCase("ABC", "abc"), 0);
    EXPECT_EQ(UTF8_CompareNoCase("abc", "abd"), -1);
    EXPECT_EQ(UTF8_CompareNoCase("ab", "abc"), -'c');
    EXPECT_EQ(UTF8_CompareN("abcd", "abcx", 3), 0);
    EXPECT_EQ(UTF8_CompareN("abcd", "abcx", 4), 'd' - 'x');
    EXPECT_EQ(UTF8_CompareN("xbc", "abc", 0), 'x' - 'a');
    EXPECT_EQ(UTF8_CompareN("ab", "ab", 10), 0);
}

TEST(Utf8TextTest, FindLastOfStepsBackOverWholeCharacters)
{
    const char* path = "dir\\sub/file";
    EXPECT_EQ(UTF8_FindLastOf(path, '\\', '/'), path + 7);
    const char* wide = "dir/\xC4\x80o";
    EXPECT_EQ(UTF8_FindLastOf(wide, '\\', '/'), wide + 3);
    EXPECT_EQ(UTF8_FindLastOf("file", '\\', '/'), nullptr);
    const char* first = "/x";
    EXPECT_EQ(UTF8_FindLastOf(first, '\\', '/'), first);
}

TEST(Utf8TextTest, WhitespaceTable)
{
    struct Case {
        const char* text;
        bool space;
    } cases[] = {
        {" ", true},  {"\t", true},  {"\r", true},  {"\xE3\x80\x80", true}, {"\xEF\xBB\xBF", true},
        {"\xE2\x80\x8D", true}, {"\xC2\x85", true}, {"\xE1\xA0\x8F", false}, {"a", false}, {"\xE2\x80\x8E", false},
    };
    for (const Case& c : cases) EXPECT_EQ(UTF8_IsWhitespace(c.text), c.space) << c.text;
}

}  // namespace
