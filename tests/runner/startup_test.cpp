#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>

#include "runner/command_line.h"
#include "runner/runner_state.h"
#include "runner/runner_test_support.h"
#include "runner/startup.h"
#include "runner/subsystems.h"

namespace {

using brennik::test::ConsoleCapture;

TEST(Startup, TheThreadCheckOnlyPrintsOffTheMainThread)
{
    ConsoleCapture console;
    Runner_AssertMainThread("on main");
    EXPECT_EQ(console.Text(), "");
    std::thread worker([] { Runner_AssertMainThread("from a worker"); });
    worker.join();
    EXPECT_EQ(console.Text(), "THREAD SAFETY ERROR, this code can only be executed on the main thread:\nfrom a worker\n");
}

TEST(Startup, ARelaunchRunsTheExitFileOnceWithARebuiltCommandLine)
{
    Runner_State() = RunnerState();
    Runner_Options().exitFile = "next game.win";
    Runner_PrepareRelaunch();
    EXPECT_TRUE(Runner_State().restart);
    EXPECT_EQ(Runner_State().commandLine, "-game \"next game.win\"");
    EXPECT_TRUE(Runner_Options().exitFile.empty());
    Runner_State().restart = false;
    Runner_PrepareRelaunch();
    EXPECT_FALSE(Runner_State().restart) << "without -exit the process ends after the cycle";
    Runner_State() = RunnerState();
}

TEST(Startup, TheRunVariablesStartAsTheGameExpects)
{
    Run_Variables().lives = 3;
    Run_Variables().captionHealth = "x";
    Run_InitState();
    const RunVariables& v = Run_Variables();
    EXPECT_EQ(v.lives, -1);
    EXPECT_EQ(v.cursorSprite, -1);
    EXPECT_DOUBLE_EQ(v.health, 100.0);
    EXPECT_EQ(v.captionHealth, "Health: ");
    EXPECT_TRUE(v.showScore);
    EXPECT_FALSE(v.showLives);
    EXPECT_TRUE(v.drawingEnabled);
    EXPECT_FALSE(Runner_State().running);
}

// The engine's table frees in reverse order, so a row that stands on
// another must come after it. These pairs broke (or would break) a shut-down
// when swapped.
TEST(Startup, TheEngineTablePutsEachSubsystemAfterWhatItStandsOn)
{
    const SubsystemTable& table = Engine_Subsystems();
    std::set<std::string> names;
    for (const Subsystem& s : table) EXPECT_TRUE(names.insert(s.name).second) << "named once: " << s.name;
    auto at = [&](const char* name) {
        for (size_t i = 0; i < table.size(); ++i)
            if (std::string(table[i].name) == name) return static_cast<int>(i);
        ADD_FAILURE() << "no row " << name;
        return -1;
    };
    const struct {
        const char* lower;
        const char* upper;
    } pairs[] = {
        {"collector", "built-in functions"},     // the collector goes last
        {"built-in variables", "files"},         // rows cleared before the folders above fill them
        {"ds containers", "async events"},       // pending events hold maps
        {"main window", "graphics device"},      // the device draws into the window
        {"texture pages", "backgrounds"},
        {"data file", "input"},                  // loaded data outlives what the runner holds
        {"input", "game state"},                 // input variables register first
    };
    for (const auto& p : pairs) EXPECT_LT(at(p.lower), at(p.upper)) << p.lower << " before " << p.upper;
}

}  // namespace
