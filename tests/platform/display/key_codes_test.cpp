#include <gtest/gtest.h>

#include "platform/window/key_codes.h"
#include "platform/window/platform_window.h"

namespace {

TEST(KeyCodes, EveryVirtualKeyRoundTripsThroughItsScancode)
{
    int mapped = 0;
    for (int32_t vk = 1; vk < 256; ++vk) {
        int32_t scancode = KeyCodes_ToScancode(vk);
        if (scancode == 0) continue;
        ++mapped;
        if (vk >= 0x10 && vk <= 0x12) continue;  // generic codes answer for their left keys
        EXPECT_EQ(KeyCodes_FromScancode(scancode), vk) << vk;
    }
    EXPECT_GT(mapped, 100);
    EXPECT_EQ(KeyCodes_FromScancode(-1), 0);
    EXPECT_EQ(KeyCodes_FromScancode(100000), 0);
    EXPECT_EQ(KeyCodes_ToScancode(256), 0);
}

TEST(KeyCodes, MessagesCarryGenericModifiersAndTheExtendedBit)
{
    struct Case {
        int32_t virtualKey;  // the side-specific key pressed
        int32_t messageKey;
        bool extended;
    };
    const Case cases[] = {
        {0xA0, 0x10, false}, {0xA1, 0x10, false}, {0xA2, 0x11, false}, {0xA3, 0x11, true},
        {0xA4, 0x12, false}, {0xA5, 0x12, true},  {'A', 'A', false},   {0x25, 0x25, true},
        {0x70, 0x70, false}, {0x6F, 0x6F, true},  {'0', '0', false},   {0x60, 0x60, false},
    };
    for (const Case& c : cases) {
        int32_t scancode = KeyCodes_ToScancode(c.virtualKey);
        ASSERT_NE(scancode, 0) << c.virtualKey;
        EXPECT_EQ(KeyCodes_MessageKey(scancode), c.messageKey) << c.virtualKey;
        EXPECT_EQ(KeyCodes_IsExtended(scancode), c.extended) << c.virtualKey;
    }
}

TEST(WindowMessages, InjectedEventsBecomeMessagesInOrder)
{
    ASSERT_TRUE(PlatformWindow_StartEventQueue());
    PlatformWindow_PumpEvents();
    PlatformWindow_ClearMessages();
    ASSERT_TRUE(PlatformWindow_InjectKey(KeyCodes_ToScancode(0xA5), true, false));
    ASSERT_TRUE(PlatformWindow_InjectKey(KeyCodes_ToScancode('Q'), true, true));
    ASSERT_TRUE(PlatformWindow_InjectKey(KeyCodes_ToScancode(0x0D), true, false));
    ASSERT_TRUE(PlatformWindow_InjectText("\xE2\x82\xAC!"));
    ASSERT_TRUE(PlatformWindow_InjectMouseButton(4, true, -2, 7));
    ASSERT_TRUE(PlatformWindow_InjectWheel(-1));
    PlatformWindow_PumpEvents();
    struct Expected {
        uint32_t message;
        uint64_t wParam;
        int64_t lParam;
    };
    const Expected expected[] = {
        {WINDOW_MSG_SYSKEYDOWN, 0x12, (1 << 24) | 1},
        {WINDOW_MSG_KEYDOWN, 'Q', (1 << 30) | 1},
        {WINDOW_MSG_KEYDOWN, 0x0D, 1},
        {WINDOW_MSG_CHAR, 13, 1},
        {WINDOW_MSG_CHAR, 0x20AC, 1},
        {WINDOW_MSG_CHAR, '!', 1},
        {WINDOW_MSG_XBUTTONDOWN, uint64_t{1} << 16, 0xFFFE | (7 << 16)},
    };
    PlatformWindowMessage m;
    for (const Expected& e : expected) {
        ASSERT_TRUE(PlatformWindow_PopMessage(&m));
        EXPECT_EQ(m.message, e.message);
        EXPECT_EQ(m.wParam, e.wParam) << std::hex << m.message;
        EXPECT_EQ(m.lParam, e.lParam) << std::hex << m.message;
    }
    ASSERT_TRUE(PlatformWindow_PopMessage(&m));
    EXPECT_EQ(m.message, WINDOW_MSG_MOUSEWHEEL);
    EXPECT_EQ(static_cast<int16_t>(m.wParam >> 16), -120);
    EXPECT_FALSE(PlatformWindow_PopMessage(&m));
    PlatformWindow_StopEventQueue();
    EXPECT_FALSE(PlatformWindow_InjectKey(4, true, false));
}

}  // namespace
