// The SDL joystick layer on a virtual joystick: no device and no display.
#include <gtest/gtest.h>

#include <vector>

#include "platform/gamepad/platform_gamepad.h"

namespace {

TEST(PlatformJoysticks, AVirtualJoystickIsListedAndReadRaw)
{
    IJoystickDevices* devices = PlatformJoysticks_CreateSDL();
    ASSERT_TRUE(devices->IsLoaded());
    const int32_t index = PlatformJoysticks_AttachVirtual(3, 5, 1);
    ASSERT_GE(index, 0);
    std::vector<JoystickDeviceInfo> list = devices->Enumerate();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].axisCount, 3);
    EXPECT_EQ(list[0].buttonCount, 5);
    EXPECT_EQ(list[0].hatCount, 1);

    PlatformJoysticks_SetVirtualAxis(index, 0, 32767);
    PlatformJoysticks_SetVirtualAxis(index, 1, -32768);
    PlatformJoysticks_SetVirtualButton(index, 4, true);
    PlatformJoysticks_SetVirtualHat(index, 0, 1 | 2);  // up and right
    JoystickReading reading;
    ASSERT_TRUE(devices->Read(list[0].id, &reading));
    ASSERT_EQ(reading.axes.size(), 3u);
    EXPECT_FLOAT_EQ(reading.axes[0], 1.0f);
    EXPECT_FLOAT_EQ(reading.axes[1], -1.0f) << "kept within -1..1";
    EXPECT_EQ(reading.buttons, (std::vector<float>{0, 0, 0, 0, 1}));
    EXPECT_EQ(reading.hats, std::vector<int32_t>{3});

    int32_t x = 0, y = 0;
    uint32_t buttons = 0;
    ASSERT_TRUE(PlatformJoysticks_ReadLegacy(0, &x, &y, &buttons));
    EXPECT_EQ(x, 65535);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(buttons, 1u << 4);
    EXPECT_FALSE(PlatformJoysticks_ReadLegacy(1, &x, &y, &buttons)) << "no second joystick";
    PlatformJoysticks_CloseLegacy();

    PlatformJoysticks_DetachVirtual(index);
    EXPECT_FALSE(devices->Read(list[0].id, &reading));
    EXPECT_TRUE(devices->Enumerate().empty());
    PlatformJoysticks_Destroy(devices);
}

}  // namespace
