#include <gtest/gtest.h>

#include <vector>

#include "platform/system/clock.h"

namespace {

// A clock that the test moves: every reading advances it by `step`
// microseconds, and the system wait advances it by the time waited.
struct FakeTime {
    static inline int64_t now = 0;
    static inline int64_t step = 0;
    static inline int64_t readings = 0;
    static inline std::vector<int64_t> waits;
    static inline std::vector<int64_t> script;  // readings to hand out first, in order
    static inline int64_t late = 0;              // how much later than asked a wait ends

    static int64_t Read()
    {
        ++readings;
        if (!script.empty()) {
            int64_t value = script.front();
            script.erase(script.begin());
            return value;
        }
        int64_t value = now;
        now += step;
        return value;
    }
    static void Wait(int64_t microseconds)
    {
        waits.push_back(microseconds);
        now += microseconds + late;
    }
};

int32_t s_margin = 10;
int32_t Margin() { return s_margin; }

class ClockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FakeTime::now = 1000000;
        FakeTime::step = 0;
        FakeTime::readings = 0;
        FakeTime::waits.clear();
        FakeTime::script.clear();
        FakeTime::late = 0;
        s_margin = 10;
        Timing_SetClockSource(&FakeTime::Read);
        Timing_SetWaitFunction(&FakeTime::Wait);
        Timing_SetSleepMarginSource(&Margin);
        Timing_Start();
    }
    void TearDown() override
    {
        Timing_SetClockSource(nullptr);
        Timing_SetWaitFunction(nullptr);
        Timing_SetSleepMarginSource(nullptr);
        Timing_Start();
    }
};

TEST_F(ClockTest, CountsMicrosecondsFromStart)
{
    EXPECT_EQ(Timing_GetMicroseconds(), 0);
    EXPECT_EQ(Timing_GetStartValue(), 1000000);
    FakeTime::now += 1234;
    EXPECT_EQ(Timing_GetMicroseconds(), 1234);
    Timing_Start();
    EXPECT_EQ(Timing_GetMicroseconds(), 0);
}

TEST_F(ClockTest, PlainSleepWaitsTheWholeTimeCappedAtThreeSeconds)
{
    struct Case {
        int64_t asked;
        std::vector<int64_t> waits;
    };
    for (const Case& c : {Case{5000, {5000}}, Case{5000000, {3000000}}, Case{0, {}}, Case{-10, {}}}) {
        FakeTime::waits.clear();
        int64_t before = FakeTime::readings;
        Timing_Sleep(c.asked, false);
        EXPECT_EQ(FakeTime::waits, c.waits) << c.asked;
        EXPECT_EQ(FakeTime::readings, before) << "a plain sleep never reads the clock";
    }
}

TEST_F(ClockTest, PreciseSleepWaitsAllButTheMarginAndSpinsTheRest)
{
    struct Case {
        int32_t margin;
        int64_t asked;
        std::vector<int64_t> waits;
    };
    const Case cases[] = {
        {10, 12000, {2000}},      // 2 ms on the system, about 10 ms spinning
        {10, 9999, {}},           // all spinning
        {0, 16667, {16000}},      // whole milliseconds waited, 667 us spun
        {10, 5000000, {2990000}}, // capped at 3 s first
    };
    FakeTime::step = 100;
    for (const Case& c : cases) {
        s_margin = c.margin;
        // A fresh wait has no lateness measured yet: the margin rule holds.
        Timing_SetWaitFunction(&FakeTime::Wait);
        FakeTime::waits.clear();
        int64_t start = Timing_GetMicroseconds();
        Timing_Sleep(c.asked, true);
        int64_t elapsed = Timing_GetMicroseconds() - start;
        EXPECT_EQ(FakeTime::waits, c.waits) << c.asked;
        int64_t expected = c.asked > 3000000 ? 3000000 : c.asked;
        // The call lasts the asked time, give or take the fake clock's steps.
        EXPECT_GE(elapsed, expected) << c.asked;
        EXPECT_LE(elapsed, expected + 4 * FakeTime::step) << c.asked;
    }
}

TEST_F(ClockTest, SpinReserveAndLatenessEstimate)
{
    struct Reserve {
        int64_t margin, lateness, reserve;
    };
    for (const Reserve& c : {Reserve{1000, -1, 1000}, Reserve{1000, 0, 30}, Reserve{1000, 120, 150},
                             Reserve{1000, 980, 1000}, Reserve{10000, 4000, 4030}, Reserve{0, 300, 0},
                             Reserve{0, -1, 0}})
        EXPECT_EQ(Timing_SpinReserve(c.margin, c.lateness), c.reserve) << c.margin << " " << c.lateness;

    struct Step {
        int64_t estimate, lateness, next;
    };
    for (const Step& c : {Step{-1, 90, 90}, Step{-1, -3, 0}, Step{90, 91, 106}, Step{90, 9000, 106},
                          Step{90, 90, 86}, Step{90, 0, 86}, Step{2, -5, 0}})
        EXPECT_EQ(Timing_NextLatenessEstimate(c.estimate, c.lateness), c.next) << c.estimate << " " << c.lateness;
}

TEST_F(ClockTest, PreciseSleepLearnsHowLateTheWaitWakesAndSpinsOnlyThat)
{
    // A 60 fps frame with the 1 ms margin of a held timer resolution. Every
    // clock reading moves 10 us, so a wait seems 10 us later than it is.
    s_margin = 1;
    FakeTime::step = 10;
    constexpr int64_t kFrame = 16667;
    struct Frame {
        int64_t late;  // of the fake wait
        int64_t wait;  // asked of it
    };
    const Frame frames[] = {
        {80, 15000},                // nothing learned: all but the margin, whole milliseconds
        {80, kFrame - (90 + 30)},   // learned 90: wait to 120 us before the deadline
        {5000, kFrame - (86 + 30)}, // a very slow wake: the frame ends late, no spin
        {80, kFrame - (102 + 30)},  // it moved the estimate one step up only
        {80, kFrame - (98 + 30)},   // and wakes in time move it back a quarter step each
    };
    for (const Frame& f : frames) {
        FakeTime::late = f.late;
        FakeTime::waits.clear();
        int64_t start = Timing_GetMicroseconds();
        Timing_Sleep(kFrame, true);
        int64_t elapsed = Timing_GetMicroseconds() - start;
        EXPECT_EQ(FakeTime::waits, (std::vector<int64_t>{f.wait})) << f.late;
        int64_t woke = f.wait + f.late + 2 * FakeTime::step;
        EXPECT_GE(elapsed, kFrame) << f.late;
        EXPECT_LE(elapsed, (woke > kFrame ? woke : kFrame) + 3 * FakeTime::step) << f.late;
    }

    // A margin of 0 leaves nothing to spin once the lateness is known.
    s_margin = 0;
    FakeTime::late = 0;
    FakeTime::waits.clear();
    Timing_Sleep(kFrame, true);
    EXPECT_EQ(FakeTime::waits, (std::vector<int64_t>{kFrame}));

    // Sleeps shorter than the reserve only spin.
    s_margin = 1;
    FakeTime::waits.clear();
    Timing_Sleep(40, true);
    EXPECT_TRUE(FakeTime::waits.empty());
}

TEST_F(ClockTest, ClockThatStepsBackEndsTheSpin)
{
    s_margin = 10;
    int64_t origin = FakeTime::now;
    // Start reading, then one reading inside the spin, then one before the
    // start: the spin must end there although the time is not up.
    FakeTime::script = {origin + 10, origin + 20, origin - 50};
    Timing_Sleep(9000, true);
    EXPECT_TRUE(FakeTime::script.empty());
    EXPECT_TRUE(FakeTime::waits.empty());
}

TEST_F(ClockTest, DelayIsASleep)
{
    Timing_Delay(700, false);
    EXPECT_EQ(FakeTime::waits, (std::vector<int64_t>{700}));
}

}  // namespace
