// The highscore table: insertion order, the file form and its reading back,
// and damaged files leaving the table alone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "data/files/file_roots.h"
#include "runner/highscore_table.h"
#include "runner/input/interaction_builtins.h"
#include "runner/runner_test_support.h"
#include "runtime/rvalue.h"

namespace {

namespace fs = std::filesystem;
using brennik::test::CallByName;
using brennik::test::Value;

class HighscoreTest : public brennik::test::RunnerTest {
protected:
    void SetUp() override
    {
        RunnerTest::SetUp();
        char pattern[] = "/tmp/brennik-scores-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_root = pattern;
        FileRoots_Reset();
        FileRoots_OverrideSaveDirectory(m_root.c_str());
        Score_Clear();
    }
    void TearDown() override
    {
        Score_Clear();
        FileRoots_Reset();
        fs::remove_all(m_root);
        RunnerTest::TearDown();
    }
    static std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        for (int n = 1; n <= kScoreEntries; ++n) names.push_back(Score_GetName(n) + "=" + std::to_string(Score_GetValue(n)));
        return names;
    }
    fs::path m_root;
};

TEST_F(HighscoreTest, EntriesGoAfterEveryEqualOrBetterOne)
{
    EXPECT_EQ(Score_GetName(1), "<nobody>");
    Score_Add("a", 50);
    Score_Add("b", 70);
    Score_Add("c", 50);
    EXPECT_EQ(Score_LastInsert(), 3) << "after the equal one";
    for (int i = 0; i < 7; ++i) Score_Add("x", 10);
    EXPECT_EQ(Score_GetName(10), "x");
    Score_Add("low", 0);  // all ten are at least as good
    EXPECT_EQ(Score_LastInsert(), 10);
    EXPECT_EQ(Names()[0], "b=70");
    EXPECT_EQ(Names()[2], "c=50");
    EXPECT_EQ(Score_GetName(0), "");
    EXPECT_EQ(Score_GetValue(11), 0);
}

TEST_F(HighscoreTest, TheFileRoundTripsAndDamageLeavesTheTable)
{
    Score_Add("seven", 7);
    Score_Add("", 3);
    const std::vector<uint8_t> bytes = Score_Encode();
    ASSERT_GE(bytes.size(), 8u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "HISC");
    EXPECT_EQ(bytes[4] | bytes[5] << 8, static_cast<int>(bytes.size()));
    // "seven" is padded to 8 bytes with 0xF0.
    EXPECT_EQ(bytes[8], 5);
    EXPECT_EQ(bytes[17], 0xF0);
    Score_Save();
    ASSERT_TRUE(fs::exists(m_root / "hiscore.dat"));
    Score_Clear();
    Score_Load();
    EXPECT_EQ(Score_GetName(1), "seven");
    EXPECT_EQ(Score_GetValue(2), 3);
    EXPECT_EQ(Score_GetName(2), "") << "a name of length 0 reads as none";

    std::vector<uint8_t> shortened = bytes;
    shortened.resize(20);
    Score_Clear();
    EXPECT_FALSE(Score_Decode(shortened)) << "the stored length is more than the bytes";
    EXPECT_FALSE(Score_Decode({'N', 'O', 'P', 'E', 8, 0, 0, 0}));
    EXPECT_EQ(Score_GetName(1), "<nobody>");
}

TEST_F(HighscoreTest, BuiltInsLoadOnFirstUse)
{
    Score_Add("saved", 99);
    Score_Save();
    Score_Clear();
    Function_Interaction_Init();
    Value place = CallByName("highscore_name", {Value::Real(1)});
    EXPECT_STREQ(RValue_TextOrEmpty(place.get()), "saved");
    CallByName("highscore_add", {Value::String("next"), Value::Real(50)});
    Value value = CallByName("highscore_value", {Value::Real(2)});
    EXPECT_EQ(RValue_ToReal(value.get()), 50.0);
    CallByName("highscore_clear");
    Value cleared = CallByName("highscore_name", {Value::Real(1)});
    EXPECT_STREQ(RValue_TextOrEmpty(cleared.get()), "<nobody>");
}

}  // namespace
