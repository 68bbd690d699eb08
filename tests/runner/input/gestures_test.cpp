// The touch-gesture recogniser over scripted pointer devices and a fake
// clock at 96 dots per inch: which Gesture events reach which instances, in
// which step, with which event map.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "data/containers/ds_map.h"
#include "data/containers/ds_tables.h"
#include "runner/input/gestures.h"
#include "runner/input/input_phases.h"
#include "runner/input/input_state.h"
#include "runner/instance_variable_sources.h"
#include "runner/shared_runner_block.h"
#include "runtime/builtin_variables.h"
#include "runtime/function_registry.h"
#include "runtime/instance.h"
#include "runtime/rvalue.h"
#include "world/instance_events.h"
#include "world/instance_lists.h"
#include "world/object_def.h"
#include "world/world_fixture.h"

namespace {

using brennik::test::Self;
using brennik::test::Tag;
using brennik::test::WorldTest;

struct Seen {
    std::string who;
    int32_t number;
    std::map<std::string, double> map;
};

std::vector<Seen>& SeenEvents()
{
    static std::vector<Seen> seen;
    return seen;
}

int64_t s_now = 0;
int64_t FakeClock() { return s_now; }
void Dpi96(float* x, float* y) { *x = *y = 96.0f; }

// The map index event_data gives, read through the table as a script reads it.
int32_t EventData(CInstance* self)
{
    brennik::test::Value out;
    EXPECT_TRUE(Variable_BuiltIn_Get(self, Variable_BuiltIn_Find("event_data"), ARRAY_INDEX_NONE, out.get()));
    EXPECT_EQ(Ref_TypeCode(out.get()), REFTYPE_DS_MAP);
    return Ref_Index(out.get());
}

// Every Gesture event handler: what ran, on whom, and the event map as
// event_data names it while the event runs.
void Record(KVObjectBase* self, KVObjectBase*)
{
    Seen seen{Tag(Self(self)), Event_Current().number, {}};
    const int32_t index = EventData(Self(self));
    EXPECT_NE(index, -1);
    if (CDS_Map* map = DsMap_GetFromIndex(index)) {
        map->ForEach([&](const DsMapEntry& entry) {
            seen.map[RValue_TextOrEmpty(&entry.key)] = RValue_ToReal(&entry.value);
        });
    }
    SeenEvents().push_back(std::move(seen));
}

// A pointer device's state in one step.
struct Touch {
    int32_t device;
    bool held;
    int32_t x;
    int32_t y;
};

constexpr int32_t kTapTarget = 100001;   // "G" at (100, 100): the one-touch events
constexpr int32_t kGlobal = 100002;      // "W" far away: global tap and drag end
constexpr int32_t kFlickTarget = 100003; // "F" at (300, 100): flick only
constexpr int32_t kTwoTarget = 100004;   // "P" at (392, 292): pinch and rotate

class GestureTest : public WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        // The instance rows as the start-up registers them, event_data among them.
        Runner_InstallInstanceVariables();
        Variable_BuiltIn_Init();
        const int32_t row = AddEvent("bsl_Object_gesture_record", &Record);
        std::vector<brennik::datafile::ObjectEvent> oneTouch, twoTouch;
        for (int32_t kind = GESTURE_TAP; kind <= GESTURE_FLICK; ++kind) oneTouch.push_back({EVENT_GESTURE, kind, row});
        for (int32_t kind = GESTURE_PINCH_START; kind <= GESTURE_ROTATE_END; ++kind)
            twoTouch.push_back({EVENT_GESTURE, kind, row});
        m_writer.AddObject({.name = "G", .events = oneTouch});
        m_writer.AddObject({.name = "W",
                            .events = {{EVENT_GESTURE, 64 + GESTURE_TAP, row}, {EVENT_GESTURE, 64 + GESTURE_DRAG_END, row}}});
        m_writer.AddObject({.name = "F", .events = {{EVENT_GESTURE, GESTURE_FLICK, row}}});
        m_writer.AddObject({.name = "P", .events = twoTouch});
        m_writer.AddRoom({.name = "r0",
                          .instances = {{.x = 100, .y = 100, .object = 0, .id = kTapTarget},
                                        {.x = 600, .y = 450, .object = 1, .id = kGlobal},
                                        {.x = 300, .y = 100, .object = 2, .id = kFlickTarget},
                                        {.x = 392, .y = 292, .object = 3, .id = kTwoTarget}}});
        m_writer.header.lastInstanceId = 100010;
        ASSERT_TRUE(LoadWorld()) << m_loadError;
        EnterRoom(0);
        GiveBoxMasks({InstanceIdMap_Find(kTapTarget), InstanceIdMap_Find(kGlobal), InstanceIdMap_Find(kFlickTarget),
                      InstanceIdMap_Find(kTwoTarget)});
        // The client area is the room: window points are room points.
        SharedRunnerBlock& block = SharedRunnerBlock_Get();
        m_savedClient = {block.clientWidth, block.clientHeight};
        block.clientWidth = 640;
        block.clientHeight = 480;
        IO_FrameState() = IOFrameState();
        // The object count is kept from whatever game ran the mouse phase last.
        Gesture_FreeAll();
        Gesture_SetClock(&FakeClock);
        Gesture_SetDpiSource(&Dpi96);
        s_now = 0;
    }

    void TearDown() override
    {
        Gesture_FreeAll();
        Gesture_ResetSettings();
        Gesture_SetClock(nullptr);
        Gesture_SetDpiSource(nullptr);
        IO_FrameState() = IOFrameState();
        SharedRunnerBlock_Get().clientWidth = m_savedClient.first;
        SharedRunnerBlock_Get().clientHeight = m_savedClient.second;
        SeenEvents().clear();
        WorldTest::TearDown();
        Runner_RemoveInstanceVariables();
    }

    // One step at `time`: the devices' state, then the recogniser. Returns
    // the events of that step as "who number".
    std::vector<std::string> Step(int64_t time, std::initializer_list<Touch> touches)
    {
        for (const Touch& touch : touches) {
            IO_FrameState().mouseHeld[touch.device * kInputMouseButtons] = touch.held ? 1 : 0;
            IO_FrameState().deviceX[touch.device] = touch.x;
            IO_FrameState().deviceY[touch.device] = touch.y;
        }
        s_now = time;
        const size_t before = SeenEvents().size();
        Gesture_ProcessFrame();
        EXPECT_EQ(EventData(InstanceIdMap_Find(kTapTarget)), -1) << "event_data names a map only while an event runs";
        std::vector<std::string> step;
        for (size_t i = before; i < SeenEvents().size(); ++i)
            step.push_back(SeenEvents()[i].who + " " + std::to_string(SeenEvents()[i].number));
        return step;
    }

    const Seen& Last() const { return SeenEvents().back(); }

    std::pair<int32_t, int32_t> m_savedClient;
};

using Events = std::vector<std::string>;
const std::string kG = "G#100001 ";
const std::string kW = "W#100002 ";
const std::string kF = "F#100003 ";
const std::string kP = "P#100004 ";

std::string N(const std::string& who, int32_t number) { return who + std::to_string(number); }

TEST(GestureEventNumber, KindsMapToInstanceAndGlobalNumbers)
{
    EXPECT_EQ(Gesture_EventNumber(GESTURE_TAP, false), 0);
    EXPECT_EQ(Gesture_EventNumber(GESTURE_ROTATE_END, false), 12);
    EXPECT_EQ(Gesture_EventNumber(GESTURE_FLICK, true), 69);
    EXPECT_EQ(Gesture_EventNumber(13, false), -1);
    EXPECT_EQ(Gesture_EventNumber(-1, true), -1);
}

TEST(TouchHistoryRing, KeepsTheLatest63SamplesWithVelocities)
{
    Gesture_SetDpiSource(&Dpi96);
    TouchHistory history;
    EXPECT_EQ(history.Latest(), nullptr);
    history.Add(0, 0, 0);
    history.Add(500000, 96, 48);  // an inch across and half down in half a second
    EXPECT_FLOAT_EQ(history.Latest()->vx, 2.0f);
    EXPECT_FLOAT_EQ(history.Latest()->vy, 1.0f);
    history.Add(500000, 10, 10);
    EXPECT_EQ(history.Latest()->vx, 0.0f) << "no velocity between samples of one time";
    for (int32_t i = 3; i < 100; ++i) history.Add(1000000 + i, i, 0);
    EXPECT_EQ(history.Count(), 63);
    EXPECT_EQ(history.Latest()->x, 99);
    int32_t slot = history.LatestSlot(), walked = 1;
    while ((slot = history.PreviousSlot(slot)) >= 0) ++walked;
    EXPECT_EQ(walked, 63);
    EXPECT_EQ(history.samples[history.tail].x, 37) << "the oldest kept sample";
    Gesture_SetDpiSource(nullptr);
}

// A game whose objects have no Gesture event.
class NoGestureGameTest : public WorldTest {};

TEST_F(NoGestureGameTest, NothingIsCreated)
{
    m_writer.AddObject({.name = "A"});
    m_writer.AddRoom({.name = "r0", .instances = {{.object = 0, .id = 100001}}});
    m_writer.header.lastInstanceId = 100010;
    ASSERT_TRUE(LoadWorld()) << m_loadError;
    EnterRoom(0);
    IO_FrameState() = IOFrameState();
    Gesture_FreeAll();
    IO_FrameState().mouseHeld[0] = IO_FrameState().mouseHeld[kInputMouseButtons] = 1;
    Gesture_ProcessFrame();
    Gesture_ProcessFrame();
    EXPECT_EQ(Gesture_HistoryCount(), 0);
    EXPECT_TRUE(Gesture_ActiveTypes().empty());
    IO_FrameState() = IOFrameState();
    Gesture_FreeAll();
}

TEST_F(GestureTest, TapCountsUpAndASecondClickAddsADoubleTap)
{
    EXPECT_EQ(Step(0, {{0, true, 105, 105}}), Events{});
    EXPECT_EQ(Gesture_ActiveTypes(), (std::vector<int32_t>{0})) << "an unknown gesture";
    EXPECT_EQ(Step(20000, {{0, false, 105, 105}}), (Events{N(kG, 0), N(kW, 64)})) << "tap in the step of the release";
    EXPECT_EQ(SeenEvents()[0].map.at("tapcount"), 1.0);
    EXPECT_EQ(SeenEvents()[0].map.at("rawposX"), 105.0);
    // A second press within 0.1 s and 0.1 inch (9.6 pixels).
    EXPECT_EQ(Step(40000, {{0, true, 110, 108}}), Events{});
    EXPECT_EQ(Gesture_ActiveTypes(), (std::vector<int32_t>{1, 2})) << "the tap before its double tap";
    EXPECT_EQ(Step(60000, {{0, false, 110, 108}}), (Events{N(kG, 0), N(kW, 64), N(kG, 1)}));
    EXPECT_EQ(SeenEvents()[2].map.at("tapcount"), 2.0);
    EXPECT_EQ(Last().map.count("tapcount"), 0u) << "double tap has no tap count";
    EXPECT_EQ(Last().map.at("rawposX"), 110.0);
    // The tap waits out another double-tap time, then ends without event.
    EXPECT_EQ(Step(160000, {}), Events{});
    EXPECT_EQ(Step(160001, {}), Events{});
    EXPECT_TRUE(Gesture_ActiveTypes().empty());
}

TEST_F(GestureTest, PressesTooLateOrTooFarStartAnewWithTapCountOne)
{
    struct Case {
        const char* what;
        int64_t secondPress;
        int32_t second;  // x and y of the second press
    };
    const Case cases[] = {
        {"too late", 20000 + 100001, 105},
        {"too far", 40000, 112},  // 7 pixels across and down: more than 0.1 inch
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Gesture_FreeAll();
        SeenEvents().clear();
        Step(0, {{0, true, 105, 105}});
        Step(20000, {{0, false, 105, 105}});
        EXPECT_EQ(Step(c.secondPress, {{0, true, c.second, c.second}}), Events{});
        EXPECT_EQ(Step(c.secondPress + 20000, {{0, false, c.second, c.second}}), (Events{N(kG, 0), N(kW, 64)}));
        EXPECT_EQ(SeenEvents()[SeenEvents().size() - 2].map.at("tapcount"), 1.0) << "a new first tap";
        Step(c.secondPress + 400000, {});
    }
}

TEST_F(GestureTest, WithoutTapCountingATapWaitsForTheDoubleTapTime)
{
    Gesture_Settings().tapCount = false;
    Step(0, {{0, true, 105, 105}});
    EXPECT_EQ(Step(20000, {{0, false, 105, 105}}), Events{});
    EXPECT_EQ(Step(120000, {}), Events{}) << "exactly the double-tap time is not yet past";
    EXPECT_EQ(Step(120001, {}), (Events{N(kG, 0), N(kW, 64)}));
    EXPECT_EQ(SeenEvents()[0].map.at("tapcount"), 1.0);

    // A double click: double tap only, no tap, now or later.
    SeenEvents().clear();
    Step(200000, {{0, true, 105, 105}});
    Step(220000, {{0, false, 105, 105}});
    EXPECT_EQ(Step(240000, {{0, true, 106, 105}}), Events{});
    EXPECT_EQ(Step(260000, {{0, false, 106, 105}}), (Events{N(kG, 1)}));
    EXPECT_EQ(Step(600000, {}), Events{});
    EXPECT_TRUE(Gesture_ActiveTypes().empty());
}

TEST_F(GestureTest, WithoutTapCountingASecondPressHeldOnRaisesTheHeldBackTapAndDrags)
{
    Gesture_Settings().tapCount = false;
    Step(0, {{0, true, 105, 105}});
    Step(20000, {{0, false, 105, 105}});
    Step(40000, {{0, true, 106, 105}});
    EXPECT_EQ(Gesture_ActiveTypes(), (std::vector<int32_t>{2})) << "the double tap alone";
    EXPECT_EQ(Step(200000, {{0, true, 106, 105}}), Events{}) << "still within the drag time";
    EXPECT_EQ(Step(220000, {{0, true, 106, 105}}), (Events{N(kG, 0), N(kW, 64), N(kG, 2)}));
    EXPECT_EQ(SeenEvents()[0].map.at("tapcount"), 1.0);
    EXPECT_EQ(SeenEvents()[0].map.at("rawposX"), 106.0) << "where the second press began";
    EXPECT_EQ(Gesture_ActiveTypes(), (std::vector<int32_t>{3}));
}

TEST_F(GestureTest, HoldingStillLongerThanTheDragTimeStartsADragWhereItWasPressed)
{
    Step(0, {{0, true, 104, 106}});
    for (int64_t t = 20000; t <= 160000; t += 20000)
        EXPECT_EQ(Step(t, {{0, true, 104, 106}}), Events{}) << "still within the drag time at " << t;
    EXPECT_EQ(Step(180000, {{0, true, 104, 106}}), (Events{N(kG, 2)}));
    const std::map<std::string, double>& map = Last().map;
    std::set<std::string> keys;
    for (const auto& [key, value] : map) keys.insert(key);
    const std::set<std::string> expected = {
        "gesture",      "touch",        "posX",         "posY",          "rawposX",      "rawposY",      "guiposX",
        "guiposY",      "diffX",        "diffY",        "rawdiffX",      "rawdiffY",     "guidiffX",     "guidiffY",
        "rawstartposX", "rawstartposY", "guistartposX", "guistartposY",  "viewstartposX", "viewstartposY"};
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(map.at("touch"), 0.0);
    EXPECT_EQ(map.at("posX"), 104.0);
    EXPECT_EQ(map.at("rawposY"), 106.0);
    EXPECT_EQ(map.at("guiposX"), 104.0);
    EXPECT_EQ(map.at("rawdiffX"), 0.0);
    EXPECT_EQ(map.at("viewstartposY"), 106.0);
    EXPECT_EQ(Gesture_ActiveTypes(), (std::vector<int32_t>{3}));

    // Moving drags; standing still raises nothing.
    EXPECT_EQ(Step(200000, {{0, true, 110, 106}}), (Events{N(kG, 3)}));
    EXPECT_EQ(Last().map.at("rawdiffX"), 6.0);
    EXPECT_EQ(Last().map.at("diffX"), 6.0);
    EXPECT_EQ(Last().map.at("rawstartposX"), 104.0);
    EXPECT_EQ(Step(220000, {{0, true, 110, 106}}), Events{});
}

TEST_F(GestureTest, AReleaseFasterThanTheFlickSpeedFlicksToItsOwnInstances)
{
    struct Case {
        const char* what;
        int32_t lastMove;  // pixels in the last 20 ms step before the release
        double isFlick;
        Events atRelease;
    };
    // 2 inches per second at 96 dots per inch is 192 pixels per second:
    // 3 pixels in 20 ms is 150, 5 is 250.
    const Case cases[] = {
        {"slow", 3, 0.0, {N(kG, 4), N(kW, 68)}},
        // The drag's own list stays as it was for drag end (F is not on
        // it); flick adds the flick instances under the release point.
        {"fast", 5, 1.0, {N(kG, 4), N(kW, 68), N(kG, 5), N(kF, 5)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Gesture_FreeAll();
        SeenEvents().clear();
        Step(0, {{0, true, 100, 100}});
        // 20 pixels: more than the drag distance, so a drag at once.
        EXPECT_EQ(Step(20000, {{0, true, 120, 100}}), (Events{N(kG, 2)}));
        EXPECT_EQ(Step(40000, {{0, true, 300 - c.lastMove, 104}}), (Events{N(kG, 3)}));
        EXPECT_EQ(Step(60000, {{0, true, 300, 104}}), (Events{N(kG, 3)}));
        EXPECT_EQ(Step(80000, {{0, false, 300, 104}}), c.atRelease);
        const Seen& end = SeenEvents()[SeenEvents().size() - c.atRelease.size()];
        EXPECT_EQ(end.number, GESTURE_DRAG_END);
        EXPECT_EQ(end.map.at("isflick"), c.isFlick);
        EXPECT_EQ(Step(100000, {}), Events{});
        EXPECT_TRUE(Gesture_ActiveTypes().empty());
    }
}

TEST_F(GestureTest, APinchEndsInTheStepTheLiftIsSeen)
{
    Step(0, {{1, true, 350, 300}, {2, true, 450, 300}});
    EXPECT_EQ(Gesture_HistoryCount(), 2);
    // Both fingers move apart: each becomes a drag, and the pair a pinch.
    Step(20000, {{1, true, 330, 300}, {2, true, 470, 300}});
    EXPECT_EQ(Gesture_ActiveTypes(), (std::vector<int32_t>{3, 3, 4}));
    EXPECT_EQ(Step(40000, {{1, true, 330, 300}, {2, true, 470, 300}}), (Events{N(kP, 6)}));
    std::set<std::string> keys;
    for (const auto& [key, value] : Last().map) keys.insert(key);
    const std::set<std::string> expected = {
        "gesture",  "touch1",   "touch2",    "posX1",     "posY1",        "rawposX1",     "rawposY1",    "guiposX1",
        "guiposY1", "posX2",    "posY2",     "rawposX2",  "rawposY2",     "guiposX2",     "guiposY2",    "midpointX",
        "midpointY", "rawmidpointX", "rawmidpointY", "guimidpointX", "guimidpointY", "relativescale", "absolutescale"};
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(Last().map.at("touch1"), 1.0);
    EXPECT_EQ(Last().map.at("touch2"), 2.0);
    EXPECT_EQ(Last().map.at("midpointX"), 400.0);
    EXPECT_EQ(Last().map.at("absolutescale"), 1.0);

    EXPECT_EQ(Step(60000, {{1, true, 310, 300}, {2, true, 490, 300}}), (Events{N(kP, 8)})) << "pinch out";
    EXPECT_NEAR(Last().map.at("relativescale"), 180.0 / 140.0, 1e-5);
    EXPECT_NEAR(Last().map.at("absolutescale"), 180.0 / 140.0, 1e-5);
    EXPECT_EQ(Step(80000, {{1, true, 320, 300}, {2, true, 480, 300}}), (Events{N(kP, 7)})) << "pinch in";
    EXPECT_NEAR(Last().map.at("relativescale"), 160.0 / 180.0, 1e-5);
    EXPECT_EQ(Step(100000, {{1, true, 320, 300}, {2, true, 480, 300}}), Events{}) << "no movement, no event";

    // The lifted finger's drag ends too (W has the global drag end).
    EXPECT_EQ(Step(120000, {{2, false, 480, 300}}), (Events{N(kW, 68), N(kP, 9)}));
    EXPECT_EQ(Gesture_HistoryCount(), 2) << "the released history is kept for this step";
    Step(140000, {{1, true, 320, 300}});
    EXPECT_EQ(Gesture_HistoryCount(), 1);
}

TEST_F(GestureTest, TwoFingersTurningRaiseRotateEventsUntilOneLifts)
{
    // Two fingers 200 pixels apart turning 3 degrees a step about (400, 300).
    auto at = [](int32_t k, int32_t sign) {
        const double a = 3.0 * k * 3.14159265358979 / 180.0;
        return std::pair<int32_t, int32_t>{static_cast<int32_t>(std::lround(400 + sign * 100 * std::cos(a))),
                                           static_cast<int32_t>(std::lround(300 + sign * 100 * std::sin(a)))};
    };
    std::vector<Seen> rotating;
    int32_t started = -1;
    for (int32_t k = 0; k <= 14; ++k) {
        const auto [ax, ay] = at(k, -1);
        const auto [bx, by] = at(k, 1);
        const Events events = Step(20000 * k, {{1, true, ax, ay}, {2, true, bx, by}});
        for (const std::string& e : events) {
            if (e == N(kP, 10)) started = k;
            EXPECT_TRUE(e == N(kP, 10) || e == N(kP, 11)) << e << " at step " << k;
        }
        if (!events.empty() && events.back() == N(kP, 11)) rotating.push_back(Last());
    }
    // The turn must last the rotate time (0.16 s, 8 steps) before it counts;
    // the gesture starting then is first updated in the step after.
    EXPECT_EQ(started, 9);
    ASSERT_EQ(rotating.size(), 5u);
    // Angles run from the window's y axis, which points down: this turn
    // (clockwise on the screen) is negative.
    for (const Seen& seen : rotating) EXPECT_NEAR(seen.map.at("relativeangle"), -3.0, 1.0);
    const double total = rotating.back().map.at("absoluteangle");
    EXPECT_NEAR(total, -15.0, 1.0);
    EXPECT_EQ(rotating.back().map.at("pivotX"), 400.0);
    EXPECT_EQ(rotating.back().map.count("relativescale"), 0u);

    // Rotate end, then the lifted finger's drag end (a flick over nothing).
    EXPECT_EQ(Step(20000 * 15, {{1, false, 0, 0}}), (Events{N(kP, 12), N(kW, 68)}));
    const Seen& end = SeenEvents()[SeenEvents().size() - 2];
    EXPECT_NEAR(end.map.at("absoluteangle"), total, 1e-4);
    EXPECT_EQ(end.map.at("relativeangle"), 0.0);
}

TEST_F(GestureTest, AGuiDisplaySpaceInstanceIsTestedAtTheStoredMousePosition)
{
    struct Case {
        const char* what;
        int32_t storedMouse;  // x and y device 0 had when the last mouse phase began
        int32_t tapAt;
        Events events;
    };
    const Case cases[] = {
        {"mouse over, tap elsewhere", 108, 400, {N(kG, 0), N(kW, 64)}},
        {"mouse elsewhere, tap over", 400, 108, {N(kW, 64)}},
    };
    InstanceIdMap_Find(kTapTarget)->m_instFlags |= INSTANCE_FLAG_UI_DISPLAY_SPACE;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Gesture_FreeAll();
        IO_FrameState().mouseX = IO_FrameState().mouseY = c.storedMouse;
        Input_StoreMousePositions();
        Step(0, {{1, true, c.tapAt, c.tapAt}});
        EXPECT_EQ(Step(20000, {{1, false, c.tapAt, c.tapAt}}), c.events);
    }
    InstanceIdMap_Find(kTapTarget)->m_instFlags &= ~INSTANCE_FLAG_UI_DISPLAY_SPACE;
}

TEST_F(GestureTest, FreeingDeletesThePendingMapsAndCountsObjectsAfresh)
{
    Step(0, {{0, true, 105, 105}});
    Step(20000, {{0, false, 105, 105}});
    int32_t last = -1, slots = 0;
    const int32_t liveMaps = DsMap_GetStats(&last, &slots);
    EXPECT_GE(liveMaps, 1) << "one map for the tap, read by its instance and global receivers";
    Gesture_FreeAll();
    EXPECT_EQ(DsMap_GetStats(&last, &slots), liveMaps - 1);
    EXPECT_EQ(Gesture_HistoryCount(), 0);
    EXPECT_TRUE(Gesture_ActiveTypes().empty());
}

TEST_F(GestureTest, TheMousePhaseRunsTheRecogniserUnlessTheOverlayHasTheMouse)
{
    IO_FrameState().mouseHeld[0] = 1;
    Input_SetOverlayCapture(false, true);
    HandleMouse();
    EXPECT_EQ(Gesture_HistoryCount(), 0);
    Input_SetOverlayCapture(false, false);
    HandleMouse();
    EXPECT_EQ(Gesture_HistoryCount(), 1);
}

TEST_F(GestureTest, SettersStoreWhatTheGettersReturn)
{
    using brennik::test::Value;
    auto call = [](const char* name, double argument) { brennik::test::CallByName(name, {Value::Real(argument)}); };
    auto get = [](const char* name) { return RValue_ToReal(brennik::test::CallByName(name).get()); };
    struct Case {
        const char* setter;
        const char* getter;
        double defaultValue;
        double value;
    };
    const Case cases[] = {
        {"gesture_drag_time", "gesture_get_drag_time", 0.16, 0.25},
        {"gesture_drag_distance", "gesture_get_drag_distance", 0.1f, 0.5},
        {"gesture_flick_speed", "gesture_get_flick_speed", 2.0, 3.5},
        {"gesture_double_tap_time", "gesture_get_double_tap_time", 0.1, 0.3},
        {"gesture_double_tap_distance", "gesture_get_double_tap_distance", 0.1f, 0.25},
        {"gesture_pinch_distance", "gesture_get_pinch_distance", 0.1f, 0.75},
        {"gesture_pinch_angle_towards", "gesture_get_pinch_angle_towards", 45.0, 30.0},
        {"gesture_pinch_angle_away", "gesture_get_pinch_angle_away", 45.0, 60.0},
        {"gesture_rotate_time", "gesture_get_rotate_time", 0.16, 1.5},
        {"gesture_rotate_angle", "gesture_get_rotate_angle", 5.0, -10.0},
        {"gesture_tap_count", "gesture_get_tap_count", 1.0, 0.0},
    };
    // The setters in the table's order, then the getters in the same order.
    std::vector<int32_t> rows;
    for (const Case& c : cases) {
        int32_t index = -1;
        EXPECT_TRUE(Function_Find(c.setter, &index));
        rows.push_back(index);
    }
    for (const Case& c : cases) {
        int32_t index = -1;
        EXPECT_TRUE(Function_Find(c.getter, &index));
        rows.push_back(index);
    }
    for (size_t i = 1; i < rows.size(); ++i) EXPECT_EQ(rows[i], rows[0] + static_cast<int32_t>(i));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setter);
        EXPECT_DOUBLE_EQ(get(c.getter), c.defaultValue);
        call(c.setter, c.value);
        EXPECT_DOUBLE_EQ(get(c.getter), c.value);
    }
    // Times are kept in whole microseconds.
    call("gesture_drag_time", 0.0000019);
    EXPECT_EQ(Gesture_Settings().dragTime, 1);
}

}  // namespace
