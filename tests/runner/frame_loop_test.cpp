// The frame's pacing on an injected clock: the budget, the display's share
// of the wait, the timing methods, the fps count turning over on whole
// seconds of the clock, and the deferred deletes worked off in the wait.
// Then the game frame's own steps: the pause event, the focus rule and the
// sprite animation of the step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runner/deferred_delete.h"
#include "runner/game_speed.h"
#include "runner/pause_event.h"
#include "runner/run_main.h"
#include "runner/runner_state.h"
#include "runner/shared_runner_block.h"
#include "runner/startup.h"
#include "runner/timing.h"
#include "runner_test_support.h"
#include "runtime/builtin_variables.h"
#include "runtime/gc.h"
#include "runtime/instance.h"
#include "runtime/runner_hooks.h"
#include "assets/sprite.h"
#include "world/instance_lists.h"
#include "world/object_def.h"
#include "world/world_fixture.h"

namespace {

using brennik::test::ConsoleCapture;
using brennik::test::RunnerTest;
using brennik::test::Trace;
using brennik::test::WorldTest;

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
    // A fresh wait has learned no lateness, so it waits all but the margin.
    Timing_SetWaitFunction(&FakeWait);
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
    // It is read-only.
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

// The collector budgets its step against the frame start the loop hands
// it, so both must read the one engine clock.
TEST_F(FrameLoopTest, TheCollectorReadsTheFrameLoopsClock)
{
    At(7000000);
    EXPECT_EQ(GC_Now(), Timing_GetMicroseconds());
    At(7000500);
    EXPECT_EQ(GC_Now(), 7000500 - Timing_GetStartValue());
}

// An object whose deletion takes `cost` microseconds of the clock.
int s_deleted = 0;
class Costly : public CDeferredDelete {
public:
    explicit Costly(int64_t cost) : m_cost(cost) {}
    ~Costly() override
    {
        s_now += m_cost;
        ++s_deleted;
    }

private:
    int64_t m_cost;
};

TEST_F(FrameLoopTest, DeferredDeletesUseTheTimeLeftInTheWaitAndStopEveryEighthWhenItRunsOut)
{
    s_deleted = 0;
    for (int i = 0; i < 20; ++i) Run_QueueDeferredDelete(0, new Costly(100));
    for (int i = 0; i < 5; ++i) Run_QueueDeferredDelete(3, new Costly(100));
    Run_QueueDeferredDelete(99, new Costly(100));  // past the last list: the last list
    EXPECT_EQ(Run_DeferredDeleteCount(-1), 26);
    EXPECT_EQ(Run_DeferredDeleteCount(DEFERRED_DELETE_LIST_COUNT - 1), 1);

    // The clock is looked at after the 8th and the 16th deletion: 1,600 us
    // used is past the budget, so the drain stops with 4 left in list 0.
    At(0);
    EXPECT_EQ(Run_DrainDeferredDeletes(1000), 0);
    EXPECT_EQ(s_deleted, 16);
    EXPECT_EQ(Run_DeferredDeleteCount(0), 4);
    EXPECT_EQ(Run_DeferredDeleteCount(3), 5) << "later lists wait";

    // Enough time: everything goes, in list order, and the rest is handed back.
    At(0);
    EXPECT_EQ(Run_DrainDeferredDeletes(100000), 100000 - 1000);
    EXPECT_EQ(s_deleted, 26);
    EXPECT_EQ(Run_DeferredDeleteCount(-1), 0);

    // A frame drains in its wait and waits only for what is left.
    Run_SetTimingMethod(0);
    for (int i = 0; i < 8; ++i) Run_QueueDeferredDelete(1, new Costly(1000));
    EXPECT_EQ(WaitAfterWork(10000, 4000), 12666 - 8000);
    EXPECT_EQ(Run_DeferredDeleteCount(-1), 0);
    EXPECT_GE(s_now, 10000 + 4000 + 12666);

    // Method 2 has no wait and deletes nothing; the end of the cycle does.
    Run_SetTimingMethod(2);
    Run_QueueDeferredDelete(2, new Costly(0));
    WaitAfterWork(50000, 4000);
    EXPECT_EQ(Run_DeferredDeleteCount(-1), 1);
    Run_DeleteAllDeferred();
    EXPECT_EQ(Run_DeferredDeleteCount(-1), 0);
    EXPECT_EQ(s_deleted, 35);
}

TEST_F(FrameLoopTest, APauseEventIsActiveForOneGameFrameAndAnUnfocusedGameCanStandStill)
{
    PauseEvent_Reset();
    ConsoleCapture console;
    PauseEvent_Raise();
    EXPECT_FALSE(PauseEvent_IsActive()) << "only from the next game frame";
    Run_GameFrame();
    EXPECT_TRUE(PauseEvent_IsActive());
    EXPECT_TRUE(console.Contains("Pause event has been registered for this frame\n"));
    Run_GameFrame();
    EXPECT_FALSE(PauseEvent_IsActive());
    EXPECT_TRUE(console.Contains("Pause event has been unregistered\n"));

    // Without focus the game goes on unless it runs only while focused.
    const int64_t drawn = Run_Variables().drawnFrames;
    SharedRunnerBlock_Get().hasFocus = false;
    Run_GameFrame();
    EXPECT_EQ(Run_Variables().drawnFrames, drawn + 1);
    Run_FrameSettings().runOnlyWhileFocused = true;
    Run_GameFrame();
    EXPECT_EQ(Run_Variables().drawnFrames, drawn + 1) << "no step and no draw";
    SharedRunnerBlock_Get().hasFocus = true;
    Run_GameFrame();
    EXPECT_EQ(Run_Variables().drawnFrames, drawn + 2);
}

void AnimationEnd(KVObjectBase* self, KVObjectBase*)
{
    Trace().push_back("end " + std::to_string(static_cast<CInstance*>(self)->m_imageIndex));
}

// The step's sprite animation over a room of three instances of an object
// with an Animation End event.
class AnimationStepTest : public WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        const int32_t end = AddEvent("bsl_Object_anim_Other_7", &AnimationEnd);
        m_writer.AddObject({.name = "anim", .events = {{EVENT_OTHER, 7, end}}});
        brennik::datafile::RoomEntry room;
        room.instances = {{.object = 0, .id = 100001}, {.object = 0, .id = 100002}, {.object = 0, .id = 100003}};
        m_writer.AddRoom(room);
        ASSERT_TRUE(LoadWorld()) << m_loadError;
        EnterRoom(0);
        Run_SetRoomState(ROOM_STATE_NONE);
    }
    void TearDown() override
    {
        Sprite_FreeAll();
        GC_SetGameSpeedSource(nullptr);
        WorldTest::TearDown();
    }
    static int32_t Sprite(int32_t frames, float speed, int32_t speedType)
    {
        auto* sprite = new CSprite();
        sprite->m_frameCount = frames;
        sprite->m_playbackSpeed = speed;
        sprite->m_playbackSpeedType = speedType;
        return Sprite_Append(sprite);
    }
    CInstance* Instance(int32_t id) { return InstanceIdMap_Find(id); }
};

TEST_F(AnimationStepTest, TheImageIndexMovesAtTheSpritesSpeedAndWrapsWithAnimationEnd)
{
    // The game speed reaches the animation as the start-up installs it.
    GameSpeed_SetFPS(60.0);
    GC_SetGameSpeedSource(&GameSpeed_GetFPS);
    ASSERT_EQ(GameSpeed_GetFPS(), 60.0);
    CInstance* perFrame = Instance(100001);
    CInstance* perSecond = Instance(100002);
    CInstance* noSprite = Instance(100003);
    perFrame->SetSprite(Sprite(4, 0.5f, SPRITE_SPEED_PER_FRAME));
    perFrame->m_imageSpeed = 3.0f;  // 1.5 frames per step
    perSecond->SetSprite(Sprite(3, 30.0f, SPRITE_SPEED_PER_SECOND));
    perSecond->m_imageSpeed = -1.0f;  // 30 frames a second backwards at 60 fps: -0.5 per step
    noSprite->m_imageSpeed = 2.0f;

    std::vector<float> perFrameSeen, perSecondSeen;
    for (int step = 0; step < 3; ++step) {
        Run_Update();
        perFrameSeen.push_back(perFrame->m_imageIndex);
        perSecondSeen.push_back(perSecond->m_imageIndex);
    }
    EXPECT_EQ(perFrameSeen, (std::vector<float>{1.5f, 3.0f, 0.5f}));
    EXPECT_EQ(perSecondSeen, (std::vector<float>{2.5f, 2.0f, 1.5f}));
    EXPECT_EQ(noSprite->m_imageIndex, 6.0f) << "without a sprite there is nothing to wrap";
    // Animation End ran once for each wrap, after the index wrapped.
    EXPECT_EQ(Trace(), (std::vector<std::string>{"end " + std::to_string(2.5f), "end " + std::to_string(0.5f)}));
    // The frames taken off stay owed to the collision mask's reading.
    EXPECT_EQ(perFrame->m_pendingImageAdvance, 4.0f);
    EXPECT_EQ(perSecond->m_pendingImageAdvance, -3.0f);

    // The previous position is taken before the motion of the step.
    perFrame->SetPosition(10.0f, 20.0f);
    perFrame->m_hspeed = 2.0f;
    Run_Update();
    EXPECT_EQ(perFrame->m_xPrevious, 10.0f);
    EXPECT_EQ(perFrame->m_x, 12.0f);

    // A sprite without frames has no end: the index moves on and nothing
    // fires, step after step.
    Trace().clear();
    perFrame->m_imageSpeed = perSecond->m_imageSpeed = 0.0f;
    noSprite->SetSprite(Sprite(0, 1.0f, SPRITE_SPEED_PER_FRAME));
    noSprite->m_imageIndex = 0.0f;
    noSprite->m_imageSpeed = 1.0f;
    for (int step = 0; step < 3; ++step) Run_Update();
    EXPECT_EQ(noSprite->m_imageIndex, 3.0f);
    EXPECT_TRUE(Trace().empty());
}

}  // namespace
