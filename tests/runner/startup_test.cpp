#include <gtest/gtest.h>

#include <thread>

#include "runner/command_line.h"
#include "runner/runner_state.h"
#include "runner/runner_test_support.h"
#include "runner/startup.h"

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

}  // namespace
