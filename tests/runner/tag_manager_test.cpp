// Asset tags and the language table: the chunks as the data file carries
// them, damaged ones ending the load with their field named, and the tag
// operations the asset built-ins call.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "runner/language_manager.h"
#include "runner/runner_test_support.h"
#include "runner/startup.h"
#include "runner/tag_manager.h"
#include "runtime/function_registry.h"

namespace {

using brennik::datafile::ChunkPlace;
using brennik::datafile::DataFileWriter;
using brennik::test::ConsoleCapture;
using brennik::test::RunnerTest;
using brennik::test::SmallGame;
using brennik::test::WriteU32;

// A chunk payload that names strings: the words, then the texts, whose
// offsets are only known once the file is built. A word of kText + i is the
// offset of text i.
constexpr uint32_t kText = 0xC0DE0000u;
struct Payload {
    std::vector<uint32_t> words;
    std::vector<std::string> texts;
};

void AddPayloadChunk(DataFileWriter& w, const std::string& tag, const Payload& p)
{
    size_t size = p.words.size() * 4;
    for (const std::string& t : p.texts) size += t.size() + 1;
    w.AddRawChunk(tag, std::vector<uint8_t>(size, 0));
    w.Damage(tag, [p](std::vector<uint8_t>& f, const ChunkPlace& place) {
        std::vector<uint32_t> at;
        uint32_t cursor = place.payload + static_cast<uint32_t>(p.words.size() * 4);
        for (const std::string& t : p.texts) {
            at.push_back(cursor);
            std::memcpy(f.data() + cursor, t.c_str(), t.size() + 1);
            cursor += static_cast<uint32_t>(t.size() + 1);
        }
        for (size_t i = 0; i < p.words.size(); ++i) {
            uint32_t w = p.words[i];
            if ((w & 0xFFFF0000u) == kText) w = at[w & 0xFFFF];
            // Asset records are placed inside the words: 0xA55E0000 + word index.
            if ((w & 0xFFFF0000u) == 0xA55E0000u) w = place.payload + 4 * (w & 0xFFFF);
            WriteU32(f, place.payload + static_cast<uint32_t>(4 * i), w);
        }
    });
}

// Version 1, tags "red" and "blue", object 3 tagged red and blue, room 1
// tagged blue.
Payload TagChunk()
{
    return {{1, 2, kText + 0, kText + 1, 2, 0xA55E0000u + 7, 0xA55E0000u + 11,
             (0u << 24) | 3, 2, kText + 0, kText + 1,
             (3u << 24) | 1, 1, kText + 1},
            {"red", "blue"}};
}

class TagManagerTest : public RunnerTest {
protected:
    void TearDown() override
    {
        Tags_Free();
        Language_Free();
        RunnerTest::TearDown();
    }
};

std::vector<std::string> Texts(const std::vector<const char*>* list)
{
    std::vector<std::string> out;
    if (list != nullptr)
        for (const char* t : *list) out.emplace_back(t);
    return out;
}

std::vector<std::string> Names(const char** names)
{
    std::vector<const char*> found = Tags_GetAssets(names, 1);
    return Texts(&found);
}

}  // namespace

TEST_F(TagManagerTest, TheChunkTagsAssetsAndScriptsChangeThem)
{
    DataFileWriter w = SmallGame();
    AddPayloadChunk(w, "TAGS", TagChunk());
    ASSERT_EQ(Load(w).outcome, LoadOutcome::Ok);

    EXPECT_EQ(Texts(Tags_GetForAsset(3, 0)), (std::vector<std::string>{"red", "blue"}));
    EXPECT_EQ(Texts(Tags_GetForAsset(1, 3)), (std::vector<std::string>{"blue"}));
    const char* blue[] = {"blue"};
    std::vector<int32_t> rooms = Tags_GetAssetIds(blue, 3, 1);
    EXPECT_EQ(rooms, (std::vector<int32_t>{1}));
    EXPECT_EQ(Tags_GetAssetIds(blue, -1, 1).size(), 2u);
    // Room 1 of the small game has a name; object 3 does not exist.
    EXPECT_EQ(Names(blue), (std::vector<std::string>{"rm_second"}));

    // Adding a, b, a adds two and answers true; again it answers false.
    const char* aba[] = {"a", "b", "a"};
    EXPECT_TRUE(Tags_AddToAsset(0, 3, aba, 3));
    EXPECT_EQ(Texts(Tags_GetForAsset(0, 3)), (std::vector<std::string>{"a", "b"}));
    EXPECT_FALSE(Tags_AddToAsset(0, 3, aba, 3));
    EXPECT_FALSE(Tags_AddToAsset(-1, 3, aba, 3));
    // A tag added at run time is found by the queries.
    const char* a[] = {"a"};
    EXPECT_EQ(Names(a), (std::vector<std::string>{"rm_first"}));

    // Removing the first of three moves the last into its place.
    const char* xyz[] = {"x", "y", "z"};
    ASSERT_TRUE(Tags_AddToAsset(0, 0, xyz, 3));
    const char* x[] = {"x"};
    EXPECT_TRUE(Tags_RemoveFromAsset(0, 0, x, 1));
    EXPECT_EQ(Texts(Tags_GetForAsset(0, 0)), (std::vector<std::string>{"z", "y"}));
    EXPECT_FALSE(Tags_RemoveFromAsset(0, 0, x, 1));
    EXPECT_FALSE(Tags_RemoveFromAsset(5, 0, x, 1)) << "no list";

    EXPECT_TRUE(Tags_ClearAsset(0, 0));
    EXPECT_EQ(Texts(Tags_GetForAsset(0, 0)), std::vector<std::string>{});
    EXPECT_FALSE(Tags_ClearAsset(9, 0));
}

TEST_F(TagManagerTest, AssetHasAnswersForAllOrAny)
{
    const char* redBlue[] = {"red", "blue"};
    ASSERT_TRUE(Tags_AddToAsset(2, 0, redBlue, 2));
    struct Case {
        std::vector<const char*> names;
        bool all;
        bool expected;
    };
    const Case cases[] = {
        {{"red", "blue"}, true, true},   {{"red", "green"}, true, false},
        {{"unknown"}, true, false},       {{"unknown"}, false, false},
        {{"unknown", "red"}, false, true}, {{}, true, true},
        {{}, false, false},
    };
    // "green" is known but not on the asset.
    const char* green[] = {"green"};
    Tags_AddToAsset(7, 0, green, 1);
    for (const Case& c : cases)
        EXPECT_EQ(Tags_AssetHas(2, 0, c.names.data(), static_cast<int32_t>(c.names.size()), c.all), c.expected)
            << c.names.size() << " names, all " << c.all;
    EXPECT_FALSE(Tags_AssetHas(40, 0, redBlue, 2, false)) << "no list";
}

TEST_F(TagManagerTest, ManyAssetsGrowTheMapAndStayFound)
{
    const char* t[] = {"t"};
    for (int32_t i = 0; i < 500; ++i) ASSERT_TRUE(Tags_AddToAsset(i, 1, t, 1));
    EXPECT_EQ(Tags_GetAssetIds(t, 1, 1).size(), 500u);
    for (int32_t i = 0; i < 500; ++i) ASSERT_NE(Tags_GetForAsset(i, 1), nullptr) << i;
    EXPECT_EQ(Tags_GetForAsset(500, 1), nullptr);
}

TEST_F(TagManagerTest, BadChunksFailTheLoad)
{
    {
        ConsoleCapture console;
        DataFileWriter w = SmallGame();
        Payload p = TagChunk();
        p.words[0] = 2;
        AddPayloadChunk(w, "TAGS", p);
        EXPECT_NE(Load(w).outcome, LoadOutcome::Ok);
        EXPECT_TRUE(console.Contains("unknown TAGS_VERSION:2 expected:1\n"));
    }
    struct Case {
        const char* tag;
        size_t word;
        uint32_t value;
        const char* expected;
    };
    const Case cases[] = {
        {"TAGS", 1, 0x40000000u, "Error on load\nBad tag count in chunk TAGS\n"},
        {"TAGS", 4, 0x40000000u, "Error on load\nBad asset count in chunk TAGS\n"},
        {"TAGS", 5, 0xFFFFFFF0u, "Error on load\nBad asset record in chunk TAGS\n"},
        {"TAGS", 8, 0x40000000u, "Error on load\nBad asset tag count in chunk TAGS\n"},
        {"TAGS", 2, 0xFFFFFF00u, "Error on load\nBad tag name in chunk TAGS\n"},
        {"LANG", 1, 0x10000000u, "Error on load\nBad language count in chunk LANG\n"},
        {"LANG", 2, 0x40000000u, "Error on load\nBad entry count in chunk LANG\n"},
        {"LANG", 3, 0xFFFFFF00u, "Error on load\nBad entry name in chunk LANG\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tag) + " word " + std::to_string(c.word));
        DataFileWriter w = SmallGame();
        Payload p = std::string(c.tag) == "TAGS" ? TagChunk()
                                                  : Payload{{0, 1, 1, kText + 0, kText + 1, 0, kText + 2},
                                                            {"greeting", "English", "hello"}};
        p.words[c.word] = c.value;
        AddPayloadChunk(w, c.tag, p);
        LoadResult result = Load(w);
        EXPECT_EQ(result.outcome, LoadOutcome::Fatal);
        EXPECT_EQ(result.fatalText, c.expected);
        Function_Clear();
        Runner_RegisterModules();
    }
}

TEST_F(TagManagerTest, LanguagesLoadWithTheirTexts)
{
    DataFileWriter w = SmallGame();
    AddPayloadChunk(w, "LANG",
                    {{0, 2, 2, kText + 0, kText + 1, kText + 2, kText + 3, kText + 4, 0, kText + 5, 0, kText + 6,
                      kText + 7},
                     {"hello", "bye", "English", "GB", "Hello!", "German", "Hallo!", "Tschuess!"}});
    ASSERT_EQ(Load(w).outcome, LoadOutcome::Ok);
    const LanguageTable& t = Language_Table();
    ASSERT_EQ(t.languageCount, 2);
    ASSERT_EQ(t.entryCount, 2);
    EXPECT_EQ(t.current, 0);
    EXPECT_STREQ(t.entryNames[1], "bye");
    EXPECT_STREQ(t.languages[0].region, "GB");
    EXPECT_STREQ(t.languages[0].entries[0], "Hello!");
    EXPECT_EQ(t.languages[0].entries[1], nullptr);
    EXPECT_EQ(t.languages[1].region, nullptr);
    EXPECT_STREQ(t.languages[1].entries[1], "Tschuess!");

    // Two languages and no entries: no table, no current language.
    DataFileWriter empty = SmallGame();
    AddPayloadChunk(empty, "LANG", {{0, 2, 0}, {}});
    ASSERT_EQ(Load(empty).outcome, LoadOutcome::Ok);
    EXPECT_EQ(Language_Table().current, -1);
    EXPECT_EQ(Language_Table().languageCount, 0);
}
