#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/files/command_line_parameters.h"
#include "runner/command_line.h"
#include "runner/runner_state.h"
#include "runner/runner_test_support.h"
#include "runner/timing.h"
#include "runtime/error.h"
#include "runtime/gc.h"
#include "runtime/runner_hooks.h"

namespace {

using brennik::test::ConsoleCapture;

class CommandLineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Runner_Options() = RunnerOptions();
        Runner_State() = RunnerState();
    }
    void TearDown() override
    {
        Runner_Options() = RunnerOptions();
        Runner_State() = RunnerState();
        Error_SetShowDialogs(true);
        Runner_SetHeadless(false);
        GC_SetHeadless(false);
        GC_SetEnabled(true);
        Timing_SetSleepMargin(10);
    }
    std::vector<std::string> Parse(const char* line)
    {
        Runner_ParseCommandLine(line);
        return Runner_Tokens();
    }
};

TEST_F(CommandLineTest, TheTokenizerSplitsOnControlBytesAndSpacesAndDropsQuotes)
{
    struct Case {
        const char* line;
        std::vector<std::string> tokens;
    };
    const Case cases[] = {
        {"prog -game data.win", {"prog", "-game", "data.win"}},
        {"  prog\t\r\n-x  ", {"prog", "-x"}},
        {"a\"b c\"d", {"ab cd"}},
        {"prog -game \"/my games/caf\xC3\xA9 d\xC3\xA9j\xC3\xA0.win\"", {"prog", "-game", "/my games/caf\xC3\xA9 d\xC3\xA9j\xC3\xA0.win"}},
        {"\"\"", {""}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(Parse(c.line), c.tokens) << c.line;
}

TEST_F(CommandLineTest, EveryParsePrintsTheBannerAndKeepsItsTokensForTheGame)
{
    ConsoleCapture console;
    Parse("brennik -noaudio -game data.win -headless");
    EXPECT_TRUE(console.Contains(" *     Brennik v2024.1400.4.998    *\n"));
    EXPECT_EQ(Runner_Tokens().size(), 5u) << "the program path counts";
    EXPECT_EQ(Parameter_Count(), 5) << "the game's parameter list follows the parse";
    std::string parameter;
    EXPECT_TRUE(Parameter_Get(3, &parameter));
    EXPECT_EQ(parameter, "data.win");
    EXPECT_FALSE(Parameter_Get(5, &parameter));
    EXPECT_FALSE(Parameter_Get(-1, &parameter));
}

TEST_F(CommandLineTest, OptionsMatchWholeAndCaseSensitively)
{
    Parse("prog -NOAUDIO -noaudioX -headles");
    EXPECT_TRUE(Runner_Options().audio);
    EXPECT_FALSE(Runner_IsHeadless());
    Parse("prog -noaudio -headless -noerrors");
    EXPECT_FALSE(Runner_Options().audio);
    EXPECT_TRUE(Runner_IsHeadless());
    EXPECT_FALSE(Error_ShowDialogsOn());
    EXPECT_TRUE(Runner_State().minidump) << "headless runs write minidumps";
    EXPECT_FALSE(GC_IsEnabled()) << "and collect only when forced";
    Parse("prog");
    EXPECT_TRUE(Runner_Options().audio) << "audio is one of the defaults every parse resets";
    EXPECT_TRUE(Runner_IsHeadless()) << "the headless flag is never cleared";
}

TEST_F(CommandLineTest, TheLastGameWinsAndDebugNeedsNoGameYet)
{
    Parse("prog -game a.win -game b.win");
    EXPECT_EQ(Runner_GetGameFilePath(), "b.win");
    EXPECT_FALSE(Runner_Options().debugMode);

    Runner_SetGameFilePath("");
    Parse("prog -debug -game a.win");
    EXPECT_TRUE(Runner_Options().debugMode);
    EXPECT_EQ(Runner_Options().debugFlags, 0x40000002u);

    Runner_SetGameFilePath("");
    Parse("prog -game a.win -debug");
    EXPECT_FALSE(Runner_Options().debugMode) << "a known data file turns -debug off";
}

TEST_F(CommandLineTest, NumbersAndMonitorChoices)
{
    Parse("prog -sleepmargin");
    EXPECT_EQ(Timing_GetSleepMargin(), 0) << "a missing number reads 0";
    EXPECT_TRUE(Runner_Options().sleepMarginGiven);
    Parse("prog -sleepmargin -7ms");
    EXPECT_EQ(Timing_GetSleepMargin(), -7);

    struct Case {
        const char* line;
        RunnerMonitorMode mode;
        int32_t number;
    };
    const Case cases[] = {
        {"prog -monitor 2", MONITOR_NUMBER, 2},
        {"prog -monitor main", MONITOR_MAIN, 2},
        {"prog -monitor span", MONITOR_SPAN, 2},
        {"prog -monitor x", MONITOR_NUMBER, 0},
    };
    for (const Case& c : cases) {
        Parse(c.line);
        EXPECT_EQ(Runner_Options().monitorMode, c.mode) << c.line;
        EXPECT_EQ(Runner_Options().monitorNumber, c.number) << c.line;
    }
    // An argument is taken whatever it looks like.
    Parse("prog -exit -headless");
    EXPECT_EQ(Runner_Options().exitFile, "-headless");
}

TEST_F(CommandLineTest, LeadingIntegers)
{
    const std::pair<const char*, int32_t> cases[] = {{"12abc", 12}, {"-5", -5}, {"+3", 3},  {"abc", 0},
                                                     {"", 0},        {"-", 0},   {"99999999999", INT32_MAX}};
    for (auto [text, value] : cases) EXPECT_EQ(Runner_ParseLeadingInt(text), value) << text;
}

TEST_F(CommandLineTest, JoinedArgumentsTokenizeBackToArgv)
{
    const char* argv[] = {"/opt/brennik", "-game", "/tmp/my game/data.win", "", "-x"};
    std::string line = Runner_JoinArguments(5, argv);
    EXPECT_EQ(Parse(line.c_str()), (std::vector<std::string>{"/opt/brennik", "-game", "/tmp/my game/data.win", "", "-x"}));

    // Names with quotes survive the round trip as well (the relaunch joins
    // the -exit file name that a game or a person chose).
    const std::vector<std::string> names = {"a.win\" -output \"log.txt", "x\"", "\"", "\"\"", "\"lead", "tab\tin\"side\"",
                                            "back\\slash\\\"", "plain"};
    for (const std::string& name : names) {
        const char* pair[] = {"-game", name.c_str()};
        std::string joined = Runner_JoinArguments(2, pair);
        EXPECT_EQ(Parse(joined.c_str()), (std::vector<std::string>{"-game", name})) << joined;
        EXPECT_EQ(Runner_GetGameFilePath(), name) << joined;
    }
}

// The process's arguments arrive split by the system: each is one token,
// whatever quotes or spaces it holds, so no argument turns into options.
TEST_F(CommandLineTest, EachArgumentIsOneTokenWhateverQuotesItHolds)
{
    struct Case {
        std::vector<std::string> argv;
        std::string game;
        bool headless;
    };
    const Case cases[] = {
        {{"prog", "-game", "a.win\" -output \"log.txt"}, "a.win\" -output \"log.txt", false},
        {{"prog", "-game", "x\"", "-headless"}, "x\"", true},
        {{"prog", "-game", "\"quoted name.win\""}, "\"quoted name.win\"", false},
        {{"prog", "-game", "two\nlines -headless"}, "two\nlines -headless", false},
        {{"prog", "-game", ""}, "", false},
        {{"prog", "-game"}, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argv.back());
        Runner_SetHeadless(false);
        Runner_SetGameFilePath("unchanged");
        Runner_ParseArguments(c.argv);
        EXPECT_EQ(Runner_Tokens(), c.argv);
        EXPECT_EQ(Parameter_Count(), static_cast<int32_t>(c.argv.size()));
        EXPECT_EQ(Runner_GetGameFilePath(), c.game);
        EXPECT_EQ(Runner_IsHeadless(), c.headless);
    }
}

}  // namespace
