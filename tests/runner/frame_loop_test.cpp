// The frame's pacing on an injected clock: the budget, the display's share
// of the wait, the timing methods, and the fps count turning over on whole
// seconds of the clock.
#include <gtest/gtest.h>

#include "runner/game_speed.h"
#include "runner/run_main.h"
#include "runner/runner_state.h"
#include "runner/timing.h"
#include "runner_test_support.h"
#include "runtime/builtin_variables.h"
#include "runtime/runner_hooks.h"

namespace {

using brennik::test::RunnerTest;

// The clock stands still while the frame reads it (tests set exact
// instants); only a long spin moves it on, so a spinning wait always ends.
// The system wait wakes on the next whole millisecond, as a coarse timer does.
int64_t s_now = 0;
int64_t s_readsSinceMove = 0;
int64_t s_waited = 0;
int64_t FakeClock()
{
    if (++s_readsSinceMove > 100) ++s_now;
    return s_now;
}
void FakeWait(int64_t microseconds)
{
    s_waited += microseconds;
    s_now += (microseconds / 1000 + 1) * 1000;
    s_readsSinceMove = 0;
}
void At(int64_t t)
{
    s_now = t;
    s_readsSinceMove = 0;
}

class FrameLoopTest : public RunnerTest {
protected:
    void SetUp() override
    {
        RunnerTest::SetUp();
        At(0);
        s_waited = 0;
        Timing_SetClockSource(&FakeClock);
        Timing_SetWaitFunction(&FakeWait);
        Timing_SetSleepMarginSource(&Timing_GetSleepMargin);
        Timing_Start();
        Run_FrameSettings() = FrameSettings();
        GameSpeed_SetFPS(60.0);
        Runner_State().running = true;
        Run_SetRoomState(ROOM_STATE_NONE);
    }
    void TearDown() override
    {
        Runner_State().running = false;
        Run_FrameSettings() = FrameSettings();
        Run_SetTimingMethod(1);
        Timing_SetClockSource(nullptr);
        Timing_SetWaitFunction(nullptr);
        Timing_SetSleepMarginSource(nullptr);
        Timing_Start();
        RunnerTest::TearDown();
    }

    // Starts counting at `at` and runs one frame `work` microseconds later.
    int64_t WaitAfterWork(int64_t at, int64_t work)
    {
        At(at);
        Run_ResetFrameClock();
        At(at + work);
        Run_Frame();
        return Run_GetLastFrameWait();
    }
};

TEST_F(FrameLoopTest, TheBudgetIsTheRestOfOneFrameAtMostASecond)
{
    struct Case {
        int64_t spent;
        int32_t fps;
        bool fixedStep;
        int64_t budget;
    };
    const Case cases[] = {
        {4000, 60, true, 12666}, {20000, 60, true, 0}, {16666, 60, true, 0},  {0, 30, true, 33333},
        {4000, 60, false, 0},    {0, 0, true, 0},      {0, 1, true, 1000000}, {-500, 1, true, 1000000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Run_FrameBudget(c.spent, c.fps, c.fixedStep), c.budget)
            << "spent " << c.spent << " at " << c.fps << " fps, fixed " << c.fixedStep;
}

TEST_F(FrameLoopTest, VerticalSyncLetsTheDisplayPaceFewerThanFiveRefreshesPerFrame)
{
    struct Case {
        int32_t method;
        bool vsync;
        bool override_;
        int32_t fps;
        int64_t budget;
        int32_t swap;
    };
    const Case cases[] = {
        {1, true, false, 30, 0, 2},         // two refreshes per frame
        {1, true, false, 60, 0, 1},         //
        {3, true, false, 40, 0, 1},         // 1.5 rounds down
        {1, true, false, 10, 5000, 1},      // six refreshes: the timed wait runs
        {1, false, false, 30, 5000, 0},     // no vertical sync: the timer paces
        {0, true, false, 30, 5000, 0},      // method 0 never hands over
        {1, true, true, 30, 5000, 0},       // the sync override leaves it alone
    };
    for (const Case& c : cases) {
        Run_FrameSettings() = FrameSettings{.timingMethod = c.method, .verticalSync = c.vsync, .syncOverride = c.override_};
        Run_ResetFrameClock();
        EXPECT_EQ(Run_ApplyDisplayPacing(5000, c.fps, true), c.budget) << "method " << c.method << " fps " << c.fps;
        EXPECT_EQ(Run_GetSwapInterval(), c.swap) << "method " << c.method << " fps " << c.fps;
    }
}

TEST_F(FrameLoopTest, AFrameWaitsOutItsBudgetThroughTheClockAndMethodTwoNeverWaits)
{
    Run_SetTimingMethod(0);
    EXPECT_EQ(WaitAfterWork(1000, 4000), 12666);
    EXPECT_GE(s_now, 1000 + 4000 + 12666) << "the wait ran on the injected clock";
    EXPECT_EQ(s_waited, 2000) << "the sleep stops the 10 ms margin short, the rest is spun";
    Timing_SetSchedulerResolution(1);
    s_waited = 0;
    EXPECT_EQ(WaitAfterWork(50000, 4000), 12666);
    EXPECT_EQ(s_waited, 11000) << "a held timer period shrinks the margin to 1 ms";
    Timing_SetSchedulerResolution(0);

    EXPECT_EQ(WaitAfterWork(100000, 20000), 0);

    // The next frame's budget counts from the end of this frame's wait.
    At(200000);
    Run_ResetFrameClock();
    Run_Frame();
    At(s_now + 6000);
    Run_Frame();
    // The rest of the first frame after its wait (a few ticks of the clock)
    // counts as this frame's work.
    EXPECT_NEAR(static_cast<double>(Run_GetLastFrameWait()), 10666.0, 5.0);

    Run_SetTimingMethod(2);
    s_waited = 0;
    EXPECT_EQ(WaitAfterWork(300000, 4000), 0);
    EXPECT_EQ(s_waited, 0);

    // Vertical sync on with method 1 at 60 fps: the display paces.
    Run_SetTimingMethod(1);
    Run_FrameSettings().verticalSync = true;
    EXPECT_EQ(WaitAfterWork(400000, 4000), 0);
    EXPECT_EQ(Run_GetSwapInterval(), 1);
}

TEST_F(FrameLoopTest, FpsTurnsOverWhenTheClockPassesAWholeSecond)
{
    Run_SetTimingMethod(2);
    At(900000);
    Run_ResetFrameClock();
    for (int64_t t = 950000; t <= 1000000; t += 50000) {
        At(t);
        Run_Frame();
    }
    EXPECT_EQ(Run_GetFPS(), 1) << "one frame in the part of the first second the clock saw";
    for (int64_t t = 1050000; t < 2000000; t += 50000) {
        At(t);
        Run_Frame();
    }
    EXPECT_EQ(Run_GetFPS(), 1) << "no turn over inside a second";
    At(2000000);
    Run_Frame();
    EXPECT_EQ(Run_GetFPS(), 20);
    EXPECT_EQ(Run_GetFrameCounter(), 22);
    EXPECT_GE(Run_GetDeltaTime(), 50000);

    // Scripts read the same figures.
    Run_RegisterVariables();
    brennik::test::Value out;
    ASSERT_TRUE(Variable_BuiltIn_Get(nullptr, Variable_BuiltIn_Find("fps"), ARRAY_INDEX_NONE, out.get()));
    EXPECT_EQ(RValue_ToReal(out.get()), 20.0);
    ASSERT_TRUE(Variable_BuiltIn_Get(nullptr, Variable_BuiltIn_Find("delta_time"), ARRAY_INDEX_NONE, out.get()));
    EXPECT_EQ(RValue_ToReal(out.get()), static_cast<double>(Run_GetDeltaTime()));
    // Both are read-only.
    EXPECT_FALSE(Variable_BuiltIn_Set(nullptr, Variable_BuiltIn_Find("fps"), ARRAY_INDEX_NONE, out.get()));
}

TEST_F(FrameLoopTest, AnEndedGameStopsAfterTheWaitAndReportsSixty)
{
    Run_SetTimingMethod(0);
    GameSpeed_SetFPS(30.0);
    At(0);
    Run_ResetFrameClock();
    Runner_State().running = false;
    EXPECT_EQ(Run_Frame(), 60);
    EXPECT_EQ(Run_GetFrameCounter(), 0);
    Runner_State().running = true;
    EXPECT_EQ(Run_Frame(), 30);
    EXPECT_EQ(Run_GetFrameCounter(), 1);
}

}  // namespace
