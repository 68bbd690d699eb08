#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/gfx/gfx_device.h"
#include "platform/window/platform_window.h"

namespace {

TEST(HeadlessDisplay, AHiddenWindowAndASurfacelessDeviceRender)
{
    PlatformWindowDesc desc;
    desc.width = 64;
    desc.height = 32;
    desc.headless = true;
    std::string error;
    PlatformWindow* window = PlatformWindow_Create(desc, &error);
    ASSERT_NE(window, nullptr) << "a headless window never fails";
    EXPECT_TRUE(window->headless);

    GfxDevice* device = GfxDevice_Create(window, GfxDeviceDesc{}, &error);
    ASSERT_NE(device, nullptr) << error;
    const GfxAdapterInfo& info = GfxDevice_GetAdapterInfo(device);
    EXPECT_FALSE(info.renderer.empty());
    EXPECT_EQ(info.api, "EGL surfaceless");
    EXPECT_EQ(info.version.substr(0, 1) >= "3", true) << info.version;

    uint8_t pixel[4] = {};
    ASSERT_TRUE(GfxDevice_ClearAndReadPixel(device, 1.0f, 0.5f, 0.0f, 1.0f, pixel));
    EXPECT_EQ(pixel[0], 255);
    EXPECT_NEAR(pixel[1], 128, 1);
    EXPECT_EQ(pixel[2], 0);
    EXPECT_EQ(pixel[3], 255);

    GfxDevice_Destroy(device);
    PlatformWindow_Destroy(window);
}

TEST(HeadlessDisplay, ADeviceThatCannotBeMadeFailsWithAReason)
{
    GfxDeviceDesc desc;
    desc.majorVersion = 9;  // no driver offers this
    desc.minorVersion = 9;
    std::string error;
    GfxDevice* device = GfxDevice_Create(nullptr, desc, &error);
    EXPECT_EQ(device, nullptr);
    EXPECT_FALSE(error.empty());
}

}  // namespace

namespace {

TEST(DesktopDisplay, AWindowedRequestWithoutADisplayFailsWithAReason)
{
    if (std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr)
        GTEST_SKIP() << "a display is present";
    PlatformWindowDesc desc;
    std::string error;
    PlatformWindow* window = PlatformWindow_Create(desc, &error);
    EXPECT_EQ(window, nullptr);
    EXPECT_FALSE(error.empty());
    PlatformWindow_Destroy(window);
}

}  // namespace
