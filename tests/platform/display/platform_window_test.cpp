#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/window/key_codes.h"
#include "platform/window/platform_window.h"

namespace {

// SDL's numbers for what the tests inject (the test program does not see
// SDL's headers).
enum SdlWindowEvent : int32_t {
    kMoved = 4,
    kSizeChanged = 6,
    kMinimized = 7,
    kRestored = 9,
    kEnter = 10,
    kFocusGained = 12,
    kFocusLost = 13,
    kClose = 14,
    kDisplayChanged = 18,
};
constexpr uint16_t kLeftAlt = 0x0100, kLeftControl = 0x0040;
constexpr int32_t kScancodeA = 4, kScancodeReturn = 40, kScancodeF10 = 67;
constexpr int32_t kLeftButton = 1;
constexpr int64_t kMouseAsTouch = -1;

// A hidden window (offscreen driver, or a bare record where SDL has no video
// at all) and SDL's event queue, with both queues empty.
class PlatformWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(PlatformWindow_StartEventQueue());
        PlatformWindowDesc desc;
        desc.width = 320;
        desc.height = 200;
        desc.headless = true;
        m_window = PlatformWindow_Create(desc, nullptr);
        ASSERT_NE(m_window, nullptr);
        PlatformWindow_PumpEvents();
        PlatformWindow_ClearMessages();
    }
    void TearDown() override
    {
        PlatformWindow_ClearMessages();
        PlatformWindow_Destroy(m_window);
        PlatformWindow_StopEventQueue();
    }
    std::vector<PlatformWindowMessage> Drain()
    {
        PlatformWindow_PumpEvents();
        std::vector<PlatformWindowMessage> messages;
        PlatformWindowMessage m;
        while (PlatformWindow_PopMessage(&m)) messages.push_back(m);
        return messages;
    }
    static std::vector<uint32_t> Ids(const std::vector<PlatformWindowMessage>& messages)
    {
        std::vector<uint32_t> ids;
        for (const PlatformWindowMessage& m : messages) ids.push_back(m.message);
        return ids;
    }
    PlatformWindow* m_window = nullptr;
};

TEST_F(PlatformWindowTest, FocusChangesArriveInTheSystemsOrder)
{
    ASSERT_TRUE(PlatformWindow_InjectWindowEvent(m_window, kFocusGained, 0, 0));
    std::vector<PlatformWindowMessage> gained = Drain();
    EXPECT_EQ(Ids(gained), (std::vector<uint32_t>{WINDOW_MSG_ACTIVATEAPP, WINDOW_MSG_NCACTIVATE, WINDOW_MSG_ACTIVATE,
                                                  WINDOW_MSG_SETFOCUS}));
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(gained[i].wParam, 1u) << i;

    ASSERT_TRUE(PlatformWindow_InjectWindowEvent(m_window, kFocusLost, 0, 0));
    std::vector<PlatformWindowMessage> lost = Drain();
    EXPECT_EQ(Ids(lost), (std::vector<uint32_t>{WINDOW_MSG_NCACTIVATE, WINDOW_MSG_ACTIVATE, WINDOW_MSG_ACTIVATEAPP,
                                                WINDOW_MSG_KILLFOCUS, WINDOW_MSG_CAPTURECHANGED}));
    for (const PlatformWindowMessage& m : lost) {
        EXPECT_EQ(m.wParam, 0u) << m.message;
        EXPECT_EQ(m.lParam, 0) << m.message;
    }
}

TEST_F(PlatformWindowTest, WindowEventsBecomeTheirMessages)
{
    struct Case {
        int32_t event, data1, data2;
        uint32_t message;
        uint64_t wParam;
        int64_t lParam;
    };
    const Case cases[] = {
        {kSizeChanged, 640, 360, WINDOW_MSG_SIZE, 0, 640 | (360 << 16)},
        {kMinimized, 0, 0, WINDOW_MSG_SIZE, 1, 0},
        {kMoved, 12, -3, WINDOW_MSG_MOVE, 0, 12 | (int64_t{0xFFFD} << 16)},
        // The pointer entering the client area asks for the client cursor.
        {kEnter, 0, 0, WINDOW_MSG_SETCURSOR, 0, 1 | (WINDOW_MSG_MOUSEMOVE << 16)},
        {kClose, 0, 0, WINDOW_MSG_CLOSE, 0, 0},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(PlatformWindow_InjectWindowEvent(m_window, c.event, c.data1, c.data2));
        std::vector<PlatformWindowMessage> messages = Drain();
        ASSERT_EQ(messages.size(), 1u) << c.event;
        EXPECT_EQ(messages[0].message, c.message) << c.event;
        EXPECT_EQ(messages[0].wParam, c.wParam) << c.event;
        EXPECT_EQ(messages[0].lParam, c.lParam) << c.event;
    }
    // The record follows what the system reported.
    EXPECT_EQ(m_window->x, 12);
    EXPECT_EQ(m_window->y, -3);

    // Coming back from minimised restates the client size.
    ASSERT_TRUE(PlatformWindow_InjectWindowEvent(m_window, kRestored, 0, 0));
    std::vector<PlatformWindowMessage> restored = Drain();
    ASSERT_EQ(restored.size(), 1u);
    EXPECT_EQ(restored[0].message, WINDOW_MSG_SIZE);
    int32_t w = 0, h = 0;
    PlatformWindow_GetClientSize(m_window, &w, &h);
    EXPECT_EQ(restored[0].lParam, (w & 0xFFFF) | ((h & 0xFFFF) << 16));

    ASSERT_TRUE(PlatformWindow_InjectWindowEvent(m_window, kDisplayChanged, 0, 0));
    ASSERT_TRUE(PlatformWindow_InjectDisplayEvent(0));
    EXPECT_EQ(Ids(Drain()), (std::vector<uint32_t>{WINDOW_MSG_DPICHANGED, WINDOW_MSG_DISPLAYCHANGE}));
}

TEST_F(PlatformWindowTest, SystemKeysAndTheKeyMenu)
{
    ASSERT_TRUE(PlatformWindow_InjectKeyWithMods(kScancodeReturn, true, false, kLeftAlt));
    ASSERT_TRUE(PlatformWindow_InjectKeyWithMods(kScancodeReturn, false, false, kLeftAlt));
    ASSERT_TRUE(PlatformWindow_InjectKeyWithMods(kScancodeA, true, false, kLeftAlt | kLeftControl));
    ASSERT_TRUE(PlatformWindow_InjectKey(kScancodeF10, true, false));
    // Text typed while Alt is held is the key menu's, not the game's.
    ASSERT_TRUE(PlatformWindow_InjectKeyWithMods(kScancodeA, true, false, kLeftAlt));
    ASSERT_TRUE(PlatformWindow_InjectText("a"));
    ASSERT_TRUE(PlatformWindow_InjectKeyWithMods(kScancodeA, false, false, 0));
    ASSERT_TRUE(PlatformWindow_InjectText("b"));
    std::vector<PlatformWindowMessage> messages = Drain();
    // Alt+Enter: a system key and the key menu's Enter, never a character.
    EXPECT_EQ(Ids(messages), (std::vector<uint32_t>{WINDOW_MSG_SYSKEYDOWN, WINDOW_MSG_SYSCOMMAND, WINDOW_MSG_SYSKEYUP,
                                                    WINDOW_MSG_KEYDOWN, WINDOW_MSG_SYSKEYDOWN, WINDOW_MSG_SYSKEYDOWN,
                                                    WINDOW_MSG_KEYUP, WINDOW_MSG_CHAR}));
    ASSERT_EQ(messages.size(), 8u);
    EXPECT_EQ(messages[7].wParam, static_cast<uint64_t>('b'));
    EXPECT_EQ(messages[1].wParam, 0xF100u);
    EXPECT_EQ(messages[1].lParam, 13);
    // Alt with Control is AltGr typing, not a system key.
    EXPECT_EQ(messages[3].wParam, static_cast<uint64_t>('A'));
    EXPECT_EQ(messages[4].wParam, 0x79u);
}

TEST_F(PlatformWindowTest, WheelAndTouchMouseEvents)
{
    ASSERT_TRUE(PlatformWindow_InjectWheelPrecise(0.0f, 0.5f));
    ASSERT_TRUE(PlatformWindow_InjectWheelPrecise(-1.0f, 0.0f));
    ASSERT_TRUE(PlatformWindow_InjectWheelPrecise(0.25f, -2.0f));
    // SDL's mouse copy of a touch is dropped: the touch comes as a pointer.
    ASSERT_TRUE(PlatformWindow_InjectTouchMouseButton(kLeftButton, true, 4, 4));
    std::vector<PlatformWindowMessage> messages = Drain();
    EXPECT_EQ(Ids(messages), (std::vector<uint32_t>{WINDOW_MSG_MOUSEWHEEL, WINDOW_MSG_MOUSEHWHEEL,
                                                    WINDOW_MSG_MOUSEWHEEL, WINDOW_MSG_MOUSEHWHEEL}));
    ASSERT_EQ(messages.size(), 4u);
    auto delta = [](const PlatformWindowMessage& m) { return static_cast<int16_t>(m.wParam >> 16); };
    EXPECT_EQ(delta(messages[0]), 60);
    EXPECT_EQ(delta(messages[1]), -120);
    EXPECT_EQ(delta(messages[2]), -240);
    EXPECT_EQ(delta(messages[3]), 30);
}

TEST_F(PlatformWindowTest, FingersGetPointerIdsAndClientPoints)
{
    int32_t width = 0, height = 0;
    PlatformWindow_GetClientSize(m_window, &width, &height);
    ASSERT_EQ(width, 320);
    ASSERT_EQ(height, 200);
    // Finger ids are per touch device: the same finger id on two devices is
    // two pointers.
    ASSERT_TRUE(PlatformWindow_InjectFinger(1, 0, 0, 0.5f, 0.5f));
    ASSERT_TRUE(PlatformWindow_InjectFinger(2, 0, 0, 1.0f, 0.0f));
    ASSERT_TRUE(PlatformWindow_InjectFinger(1, 0, 1, 0.25f, 0.75f));
    ASSERT_TRUE(PlatformWindow_InjectFinger(1, 0, 2, 0.25f, 0.75f));
    ASSERT_TRUE(PlatformWindow_InjectFinger(1, 0, 1, 0.3f, 0.3f));  // lifted already
    ASSERT_TRUE(PlatformWindow_InjectFinger(kMouseAsTouch, 0, 0, 0.5f, 0.5f));
    std::vector<PlatformWindowMessage> messages = Drain();
    ASSERT_EQ(Ids(messages), (std::vector<uint32_t>{WINDOW_MSG_POINTERDOWN, WINDOW_MSG_POINTERDOWN,
                                                    WINDOW_MSG_POINTERUPDATE, WINDOW_MSG_POINTERUP}));
    EXPECT_NE(messages[0].wParam, messages[1].wParam);
    EXPECT_EQ(messages[2].wParam, messages[0].wParam);
    EXPECT_EQ(messages[3].wParam, messages[0].wParam);
    EXPECT_EQ(messages[0].lParam, 160 | (100 << 16));
    EXPECT_EQ(messages[1].lParam, 320);
    EXPECT_EQ(messages[2].lParam, 80 | (150 << 16));
    // A lifted finger's id is free again, but a new finger gets a new one.
    ASSERT_TRUE(PlatformWindow_InjectFinger(1, 0, 0, 0.0f, 0.0f));
    std::vector<PlatformWindowMessage> again = Drain();
    ASSERT_EQ(again.size(), 1u);
    EXPECT_NE(again[0].wParam, messages[1].wParam);
}

TEST_F(PlatformWindowTest, GeometryCursorsAndIcon)
{
    PlatformWindow_SetClientSize(m_window, 480, 270);
    PlatformWindow_SetClientSize(m_window, 0, 100);  // no size: ignored
    int32_t w = 0, h = 0;
    PlatformWindow_GetClientSize(m_window, &w, &h);
    EXPECT_EQ(w, 480);
    EXPECT_EQ(h, 270);
    PlatformWindow_SetPosition(m_window, 25, 35);
    int32_t x = 0, y = 0;
    ASSERT_TRUE(PlatformWindow_GetPosition(m_window, &x, &y));
    EXPECT_EQ(x, 25);
    EXPECT_EQ(y, 35);
    EXPECT_FALSE(PlatformWindow_GetPosition(nullptr, &x, &y));

    // Every shape loads, whether or not the driver draws cursors.
    for (int shape = CURSOR_SHAPE_NONE; shape <= CURSOR_SHAPE_SIZE_ALL; ++shape) {
        PlatformCursor cursor = PlatformWindow_LoadCursor(static_cast<PlatformCursorShape>(shape));
        EXPECT_EQ(cursor.shape, shape);
        if (shape == CURSOR_SHAPE_NONE) {
            EXPECT_EQ(cursor.sdl, nullptr);
        }
        PlatformWindow_SetCursor(cursor);
        PlatformWindow_FreeCursor(&cursor);
        EXPECT_EQ(cursor.sdl, nullptr);
    }

    std::vector<uint32_t> pixels(16 * 16, 0xFF336699u);
    EXPECT_TRUE(PlatformWindow_SetIcon(m_window, pixels.data(), 16, 16));
    EXPECT_FALSE(PlatformWindow_SetIcon(m_window, nullptr, 16, 16));
    EXPECT_FALSE(PlatformWindow_SetIcon(m_window, pixels.data(), 0, 16));

    // Before a framed window is on screen the frame is the usual one.
    PlatformFrameMetrics frame = PlatformWindow_FrameMetrics(nullptr);
    EXPECT_GT(frame.caption, 0);
    EXPECT_GT(frame.border, 0);
}

TEST(PlatformDisplays, ListedOnlyWhileVideoRuns)
{
    int32_t primary = -1;
    EXPECT_TRUE(PlatformWindow_Displays(&primary).empty());
    EXPECT_EQ(primary, 0);
    std::string error;
    if (!PlatformWindow_StartVideo(true, &error)) GTEST_SKIP() << "no video driver at all: " << error;
    std::vector<PlatformRect> displays = PlatformWindow_Displays(&primary);
    ASSERT_FALSE(displays.empty());
    ASSERT_GE(primary, 0);
    ASSERT_LT(static_cast<size_t>(primary), displays.size());
    for (const PlatformRect& r : displays) {
        EXPECT_GT(r.right, r.left);
        EXPECT_GT(r.bottom, r.top);
    }
    PlatformWindow_StopVideo();
}

}  // namespace
