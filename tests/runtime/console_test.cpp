#include <gtest/gtest.h>

#include <cstdarg>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "runtime/console.h"
#include "support/runtime_fixture.h"

namespace {

std::string s_hookText;
void CaptureConsole(const char* text) { s_hookText += text; }

using brennik::test::ReadFile;

// Output files of their own per test, and every console setting back as it
// was afterwards.
class ConsoleTest : public brennik::test::RuntimeTest {
protected:
    void SetUp() override
    {
        RuntimeTest::SetUp();
        std::string stem = std::string("console_") + std::to_string(::getpid()) + "_" +
                           ::testing::UnitTest::GetInstance()->current_test_info()->name();
        m_output = std::filesystem::temp_directory_path() / (stem + "_output.txt");
        m_debugOutput = std::filesystem::temp_directory_path() / (stem + "_debug.txt");
        std::filesystem::remove(m_output);
        std::filesystem::remove(m_debugOutput);
        s_hookText.clear();
    }

    void TearDown() override
    {
        Console_SetOutputFile(nullptr);
        Console_SetDebugOutputFile(nullptr);
        Console_SetOutputDebugString(false);
        DebugOverlay_SetOutputHook(nullptr);
        std::filesystem::remove(m_output);
        std::filesystem::remove(m_debugOutput);
        RuntimeTest::TearDown();
    }

    // What the body writes to standard output.
    template <typename F>
    static std::string StandardOutputOf(F&& body)
    {
        ::testing::internal::CaptureStdout();
        body();
        return ::testing::internal::GetCapturedStdout();
    }

    std::filesystem::path m_output;
    std::filesystem::path m_debugOutput;
};

TEST_F(ConsoleTest, LineEndPairsBecomeOneLineFeedOnStandardOutputOnly)
{
    Console_SetOutputFile(m_output.c_str());
    std::string printed = StandardOutputOf([] { g_pMainConsole->Output("a\r\nb\n\rc\rd\r\n"); });
    EXPECT_EQ(printed, "a\nb\nc\rd\n");
    EXPECT_EQ(ReadFile(m_output), "a\r\nb\n\rc\rd\r\n");
}

TEST_F(ConsoleTest, EachConsoleAppendsToItsOwnFile)
{
    Console_SetOutputFile(m_output.c_str());
    Console_SetDebugOutputFile(m_debugOutput.c_str());
    StandardOutputOf([] {
        g_pMainConsole->Output("main %d\n", 1);
        g_pErrorConsole->Output("error %d\n", 2);
        g_pDebugConsole->Output("debug %d\n", 3);
        g_pMainConsole->Output("main %d\n", 4);
    });
    EXPECT_EQ(ReadFile(m_output), "main 1\nmain 4\n");
    EXPECT_EQ(ReadFile(m_debugOutput), "error 2\ndebug 3\n");
}

TEST_F(ConsoleTest, TheDebugConsoleIsSilentUntilDebugOutputIsGiven)
{
    EXPECT_EQ(StandardOutputOf([] { g_pDebugConsole->Output("hidden\n"); }), "");
    Console_SetDebugOutputFile(m_debugOutput.c_str());
    EXPECT_TRUE(g_pDebugConsole->IsEnabled());
    EXPECT_EQ(StandardOutputOf([] { g_pDebugConsole->Output("shown\n"); }), "shown\n");
    Console_SetDebugOutputFile(nullptr);
    EXPECT_EQ(StandardOutputOf([] { g_pDebugConsole->Output("hidden again\n"); }), "");
    EXPECT_EQ(ReadFile(m_debugOutput), "shown\n");
}

TEST_F(ConsoleTest, TheOverlayHookSeesEveryTextAndANullFormatPrintsNothing)
{
    DebugOverlay_SetOutputHook(CaptureConsole);
    std::string printed = StandardOutputOf([] {
        g_pMainConsole->Output("one ");
        g_pErrorConsole->Output("two ");
        static_cast<TConsole*>(g_pMainConsole)->Write("three");
        const char* none = nullptr;
        g_pMainConsole->Output(none);
    });
    EXPECT_EQ(s_hookText, "one two three");
    EXPECT_EQ(printed, "one two three");
}

TEST_F(ConsoleTest, AConsoleTextIsCutTo4095Characters)
{
    DebugOverlay_SetOutputHook(CaptureConsole);
    std::string longText(6000, 'x');
    StandardOutputOf([&] { g_pMainConsole->Output("%s", longText.c_str()); });
    EXPECT_EQ(s_hookText, std::string(4095, 'x'));
}

TEST_F(ConsoleTest, AStreamConsoleCollectsItsTextAndGrowsWhenFull)
{
    TErrStreamConsole console;
    EXPECT_EQ(console.Capacity(), TErrStreamConsole::kInitialCapacity);
    EXPECT_STREQ(console.GetText(), "");
    console.Output("%s=%d;", "a", 1);
    console.Output("b");
    EXPECT_STREQ(console.GetText(), "a=1;b");

    // Fill to just below the point where the next text no longer fits.
    std::string chunk(10000, 'c');
    std::string expected = "a=1;b";
    while (expected.size() + chunk.size() + 2 < console.Capacity()) {
        console.Output("%s", chunk.c_str());
        expected += chunk;
    }
    EXPECT_EQ(console.Capacity(), TErrStreamConsole::kInitialCapacity);
    console.Output("%s", chunk.c_str());
    expected += chunk;
    EXPECT_EQ(console.Capacity(), TErrStreamConsole::kInitialCapacity + chunk.size() + 1024);
    EXPECT_EQ(std::string(console.GetText()), expected);
}

int32_t Append(TErrStreamConsole* console, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int32_t at = console->OutputV(format, args);
    va_end(args);
    return at;
}

TEST_F(ConsoleTest, AStreamConsoleTellsWhereEachTextLandedAndCutsLongTexts)
{
    TErrStreamConsole console;
    EXPECT_EQ(Append(&console, "%s", "12345"), 0);
    std::string longText(20000, 'z');
    EXPECT_EQ(Append(&console, "%s", longText.c_str()), 5);
    // A text is cut to the shared 16384-byte formatting buffer.
    EXPECT_EQ(Append(&console, "!"), 5 + 16383);
    EXPECT_EQ(std::string(console.GetText()), "12345" + std::string(16383, 'z') + "!");
}

}  // namespace
