#include <gtest/gtest.h>

#include "runner/game_speed.h"
#include "runner/timing.h"
#include "runtime/runtime_settings.h"

namespace {

int64_t s_now = 0;
int64_t FakeClock() { return s_now; }

class GameSpeedTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        s_now = 5000000;
        Timing_SetClockSource(&FakeClock);
        Timing_Init();
        GameSpeed_SetFixedStep(true);
        GameSpeed_SetFPS(0.0);
    }
    void TearDown() override
    {
        GameSpeed_SetFixedStep(true);
        GameSpeed_SetFPS(0.0);
        Timing_SetClockSource(nullptr);
    }
};

TEST_F(GameSpeedTest, AFixedStepAdvancesByWholeFramesWhateverTheClockDoes)
{
    GameSpeed_SetFPS(60.0);
    s_now += 123456;  // real time passes unevenly
    GameSpeed_Advance();
    EXPECT_EQ(GameSpeed_GetLastDelta(), 16666);
    s_now += 1;
    GameSpeed_Advance();
    EXPECT_EQ(GameSpeed_GetGameTime(), 2 * 16666);
    EXPECT_DOUBLE_EQ(GameSpeed_GetFPS(), 60.0);
}

TEST_F(GameSpeedTest, WithoutTheFixedStepTheClockFollowsRealTime)
{
    GameSpeed_SetFPS(60.0);
    GameSpeed_SetTimingMethod(2);
    EXPECT_FALSE(g_GameSpeedFixedStep) << "the collector reads the same flag";
    s_now += 20000;
    GameSpeed_Advance();
    EXPECT_EQ(GameSpeed_GetLastDelta(), 20000);
    EXPECT_EQ(GameSpeed_GetGameTime(), 20000);
    EXPECT_DOUBLE_EQ(GameSpeed_GetFPS(), 50.0);
}

TEST_F(GameSpeedTest, SettingTheSpeedRestartsGameTimeAndClearsTheHold)
{
    GameSpeed_SetFPS(30.0);
    GameSpeed_Advance();
    GameSpeed_SetHold(true);
    GameSpeed_Advance();
    EXPECT_EQ(GameSpeed_GetGameTime(), 33333) << "a held clock measures frames but adds no time";
    EXPECT_EQ(GameSpeed_GetLastDelta(), 33333);
    GameSpeed_SetFPS(60.0);
    GameSpeedClockState state = GameSpeed_Snapshot();
    EXPECT_EQ(state.gameTime, 0);
    EXPECT_EQ(state.lastDelta, 0);
    EXPECT_FALSE(state.hold);
    EXPECT_EQ(state.lastStamp, s_now - 5000000) << "the stamp restarts at the clock's reading";
}

TEST_F(GameSpeedTest, NoSetSpeedLeavesTheStampAtZeroAndResetReturnsThePreviousStamp)
{
    GameSpeed_SetFPS(0.0);
    EXPECT_EQ(GameSpeed_Snapshot().lastStamp, 0);
    s_now += 700;
    GameSpeed_SetFPS(25.0);
    EXPECT_EQ(GameSpeed_ResetClock(), 700);
}

TEST_F(GameSpeedTest, TheMeasuredRateFallsBackInOrder)
{
    struct Case {
        double speed;
        bool fixedStep;
        int64_t frameLength;  // real time of one advance, 0 = no advance
        double expected;
    };
    const Case cases[] = {
        {0.0, true, 0, 30.0},             // nothing set: 30
        {0.0, false, 16667, 59.99880002},  // a frame length without a rate
        {60.0, false, 25000, 40.0},       // a rate without the flag falls through to the length
        {60.0, true, 25000, 60.0},
    };
    for (const Case& c : cases) {
        GameSpeed_SetFixedStep(c.fixedStep);
        GameSpeed_SetFPS(c.speed);
        if (c.frameLength > 0) {
            GameSpeed_Advance();  // without a speed the stamp starts at 0: the first advance syncs
            s_now += c.frameLength;
            GameSpeed_Advance();
        }
        EXPECT_NEAR(GameSpeed_GetFPS(), c.expected, 1e-6) << c.speed << " " << c.fixedStep << " " << c.frameLength;
    }
}

TEST_F(GameSpeedTest, TimingMethodsChooseTheFixedStep)
{
    const std::pair<int32_t, bool> cases[] = {{2, false}, {0, true}, {2, false}, {1, true}, {2, false}, {3, true},
                                              {7, true} /* unknown: unchanged */};
    for (auto [method, fixed] : cases) {
        GameSpeed_SetTimingMethod(method);
        EXPECT_EQ(GameSpeed_IsFixedStep(), fixed) << method;
    }
}

TEST(SchedulerResolution, HoldingAPeriodCapsTheSleepMarginUntilReleased)
{
    Timing_SetSleepMargin(10);
    Timing_SetSchedulerResolution(1);
    EXPECT_EQ(Timing_GetSchedulerResolution(), 1);
    EXPECT_EQ(Timing_GetSleepMargin(), 1);
    Timing_SetSchedulerResolution(0);  // only releases
    EXPECT_EQ(Timing_GetSchedulerResolution(), -1);
    EXPECT_EQ(Timing_GetSleepMargin(), 10);
    Timing_SetSchedulerResolution(5000000);
    EXPECT_EQ(Timing_GetSchedulerResolution(), static_cast<int32_t>(Timing_GetCapabilities().maximumPeriod));
    EXPECT_EQ(Timing_GetSleepMargin(), 10) << "a period above the margin leaves it";
    Timing_SetSchedulerResolution(-3);
    EXPECT_EQ(Timing_GetSchedulerResolution(), -1);
}

}  // namespace
