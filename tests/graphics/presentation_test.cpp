// The display's rules on a stand-in device: a fake backend (device, present
// result, display, clock and sleep) and a fake window module, so pacing,
// resets and device loss run without GL and without waiting.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "graphics/graphics_device.h"
#include "graphics_test_support.h"

namespace {

using brennik::test::GraphicsStateTest;

struct Fake {
    int devicesMade = 0;
    int devicesDestroyed = 0;
    bool refuseDevice = false;
    uint32_t nextPresentResult = 0;
    int presents = 0;
    std::vector<int32_t> intervals;
    int64_t now = 1000000;
    std::vector<int64_t> sleeps;
    bool hasDisplay = true;
    GfxDisplayInfo display{1, 0, 0, 1920, 1080, 60};
    int resizes = 0;
    int32_t resizedWidth = 0;
    int32_t resizedHeight = 0;
    bool tearing = true;
    // Window module.
    DisplayWindowState window;
    bool vsync = false;
    int32_t timingMethod = 1;
    int32_t syncInterval = 0;
    int shown = 0;
    int placed = 0;
    int32_t windowX = 100;
    int32_t windowY = 50;
    // Hooks.
    int stateObjectsMade = 0;
    int targetsMade = 0;
    int shadersMade = 0;
    int texturesReleased = 0;
};
Fake* f = nullptr;
char s_devices[8];
GfxAdapterInfo s_adapter;

DisplayBackend FakeBackend()
{
    DisplayBackend b;
    b.create = [](PlatformWindow*, std::string* error) -> GfxDevice* {
        if (f->refuseDevice) {
            *error = "refused";
            return nullptr;
        }
        return reinterpret_cast<GfxDevice*>(&s_devices[f->devicesMade++ % 8]);
    };
    b.destroy = [](GfxDevice*) { ++f->devicesDestroyed; };
    b.adapter = [](const GfxDevice*) -> const GfxAdapterInfo& { return s_adapter; };
    b.generation = [](const GfxDevice*) { return static_cast<uint32_t>(f->devicesMade); };
    b.resize = [](GfxDevice*, int32_t w, int32_t h) {
        ++f->resizes;
        f->resizedWidth = w;
        f->resizedHeight = h;
        return true;
    };
    b.setSwapInterval = [](GfxDevice*, int32_t interval) {
        if (interval < 0 && !f->tearing) return false;
        f->intervals.push_back(interval);
        return true;
    };
    b.tearingSupported = [](const GfxDevice*) { return f->tearing; };
    b.present = [](GfxDevice*) {
        ++f->presents;
        uint32_t r = f->nextPresentResult;
        f->nextPresentResult = 0;
        return r;
    };
    b.displayUnderWindow = [](const GfxDevice*, GfxDisplayInfo* out) {
        if (f->hasDisplay) *out = f->display;
        return f->hasDisplay;
    };
    b.clearBackBuffer = [](GfxDevice*, uint32_t, float, float, float, float, float, int32_t) {};
    b.clock = [] { return f->now; };
    b.sleep = [](int64_t us, bool) {
        f->sleeps.push_back(us);
        f->now += us;
    };
    return b;
}

DisplayHost FakeHost()
{
    DisplayHost h;
    h.read = [](DisplayWindowState* out) { *out = f->window; };
    h.write = [](const DisplayWindowState& s) { f->window = s; };
    h.vsync = [] { return f->vsync; };
    h.setVSync = [](bool on) { f->vsync = on; };
    h.timingMethod = [] { return f->timingMethod; };
    h.syncInterval = [] { return f->syncInterval; };
    h.showWindow = [] { ++f->shown; };
    h.clientRect = [](int32_t* x, int32_t* y, int32_t* w, int32_t* hh) {
        *x = f->windowX;
        *y = f->windowY;
        *w = f->window.clientWidth;
        *hh = f->window.clientHeight;
        return true;
    };
    h.placeWindow = [](int32_t x, int32_t y, int32_t w, int32_t hh, bool) {
        ++f->placed;
        f->windowX = x;
        f->windowY = y;
        f->window.clientWidth = w;
        f->window.clientHeight = hh;
    };
    return h;
}

class Presentation : public GraphicsStateTest {
protected:
    void SetUp() override
    {
        GraphicsStateTest::SetUp();
        f = &fake;
        s_adapter = GfxAdapterInfo{};
        s_adapter.software = true;
        s_adapter.maxTextureSize = 16384;
        s_adapter.multisampleSupport = 0x6;
        Display_ResetForTests();
        Presentation_ResetState();
        FrameSetup_ResetState();
        Display_Backend() = FakeBackend();
        Display_Host() = FakeHost();
        DisplayDeviceHooks& hooks = Display_Hooks();
        hooks.createStateObjects = [] { ++f->stateObjectsMade; };
        hooks.createWindowTargets = [] { ++f->targetsMade; };
        hooks.createBuiltinShaders = [] { ++f->shadersMade; };
        hooks.releaseAllTextures = [] { ++f->texturesReleased; };
    }
    void TearDown() override
    {
        Display_ResetForTests();
        Display_Backend() = Display_PlatformBackend();
        Display_Host() = DisplayHost{};
        Display_Hooks() = DisplayDeviceHooks{};
        Presentation_ResetState();
        FrameSetup_ResetState();
        f = nullptr;
        GraphicsStateTest::TearDown();
    }
    void Start(uint32_t flags = 0)
    {
        ASSERT_TRUE(GR_D3D_InitDisplay(nullptr, 640, 480, flags));
        fake.presents = 0;
        fake.intervals.clear();
        fake.sleeps.clear();
        ClearConsole();
    }
    // One paced present after `work` microseconds of drawing.
    void Frame(int64_t work)
    {
        fake.now += work;
        GR_D3D_PresentSwapChain();
    }

    Fake fake;
};

TEST_F(Presentation, WithoutADeviceTheDisplayDoesNotStart)
{
    fake.refuseDevice = true;
    EXPECT_FALSE(GR_D3D_InitDisplay(nullptr, 640, 480, 0));
    EXPECT_EQ(GR_Device(), nullptr);
    EXPECT_FALSE(GR_D3D_StartFrame());
    EXPECT_FALSE(GR_D3D_EndFrame(true));
}

TEST_F(Presentation, StartUpTakesVSyncFromTheScreenFlagsAndRecordsTheDevice)
{
    Start(kScreenFlagVSync);
    EXPECT_TRUE(fake.vsync);
    EXPECT_EQ(Display_Device().maxTextureSize, 16384);
    EXPECT_EQ(Display_Device().multisampleSupport, 0x6u);
    EXPECT_EQ(Display_Device().actualDisplayWidth, 1920);
    EXPECT_EQ(fake.stateObjectsMade, 1);
    GR_D3D_SetMultisampleLevel(4);
    EXPECT_EQ(Display_Device().multisampleLevel, 4);
    GR_D3D_SetMultisampleLevel(8);
    EXPECT_EQ(Display_Device().multisampleLevel, 0);
}

TEST_F(Presentation, TheFirstFrameIsLateAndPresentsWithoutWaiting)
{
    Start();
    Frame(1000);
    EXPECT_TRUE(fake.sleeps.empty());
    EXPECT_EQ(fake.presents, 1);
    EXPECT_EQ(Presentation_State().presentWait, 0);
}

TEST_F(Presentation, SpeedSixtyOnA5994HzDisplayPacesAtTheDisplayRateWithBoundedDrift)
{
    Start();
    PresentationState& p = Presentation_State();
    p.composeRate = p.refreshRate = 59.94f;
    p.gameSpeed = 60;
    Frame(1000);
    const int64_t first = p.lastFrameTime;
    const int frames = 600;
    for (int n = 0; n < frames; ++n) {
        Frame(n % 7 == 0 ? 9000 : 4000);
        EXPECT_LE(std::llabs(p.drift), static_cast<int64_t>(1000000.0 / 59.94)) << n;
    }
    const double period = static_cast<double>(p.lastFrameTime - first) / frames;
    EXPECT_NEAR(period, 1000000.0 / 59.94, 2.0);
}

TEST_F(Presentation, ADriftNeverCarriesMoreThanOneRefreshPeriod)
{
    Start();
    Frame(1000);
    Frame(200000);  // a very late frame
    EXPECT_GE(Presentation_State().drift, -16666);
    // It catches up by one frame at most, then paces again.
    Frame(1000);
    EXPECT_TRUE(fake.sleeps.empty());
    Frame(1000);
    ASSERT_EQ(fake.sleeps.size(), 1u);
    EXPECT_GT(fake.sleeps.back(), 0);
    EXPECT_LE(fake.sleeps.back(), 16666);
}

TEST_F(Presentation, AVSyncFrameThatIsLateSwapsAtOnceAndSaysSoOnce)
{
    Start(kScreenFlagVSync);
    fake.syncInterval = 0;
    Frame(1000);
    EXPECT_EQ(Presentation_State().lastInterval, 0);
    EXPECT_EQ(Console(), "Sync overridden g_SyncInterval 0 overflow 1 g_AllowSoftVSync 1 g_Sync 1\n");
    Frame(50000);
    EXPECT_EQ(Presentation_State().lastInterval, 0);
    EXPECT_EQ(Console(), "Sync overridden g_SyncInterval 0 overflow 1 g_AllowSoftVSync 1 g_Sync 1\n");
    fake.syncInterval = 1;
    Frame(50000);
    EXPECT_EQ(Presentation_State().lastInterval, 1) << "a sync interval keeps vertical sync on late frames";
}

TEST_F(Presentation, TearingOnlyWithoutVSyncAndOutsideExclusiveFullScreen)
{
    struct Case {
        bool vsync;
        bool exclusive;
        bool supported;
        bool tears;
    };
    const Case cases[] = {
        {false, false, true, true},
        {true, false, true, false},
        {false, true, true, false},
        {false, false, false, false},
    };
    for (const Case& c : cases) {
        fake.tearing = c.supported;
        Start();
        fake.vsync = c.vsync;
        fake.window.exclusiveActive = c.exclusive;
        fake.timingMethod = 0;
        Frame(1000);
        EXPECT_EQ((Presentation_State().lastFlags & 0x200) != 0, c.tears)
            << c.vsync << c.exclusive << c.supported;
        ASSERT_FALSE(fake.intervals.empty());
        EXPECT_EQ(fake.intervals.back() < 0, c.tears);
        Display_ResetForTests();
    }
}

TEST_F(Presentation, ALostDeviceIsMadeAgainWithEverythingOnIt)
{
    Start();
    for (uint32_t lost : {kDxgiDeviceRemoved, kDxgiDeviceReset}) {
        const int made = fake.devicesMade;
        const int objects = fake.stateObjectsMade;
        const int targets = fake.targetsMade;
        const int shaders = fake.shadersMade;
        const uint32_t generation = Display_Device().generation;
        StateManager_Apply(true);
        fake.nextPresentResult = lost;
        Frame(1000);
        EXPECT_EQ(fake.devicesMade, made + 1) << std::hex << lost;
        EXPECT_EQ(fake.devicesDestroyed, made) << std::hex << lost;
        EXPECT_GT(Display_Device().generation, generation);
        EXPECT_EQ(fake.stateObjectsMade, objects + 1);
        EXPECT_EQ(fake.targetsMade, targets + 1);
        EXPECT_EQ(fake.shadersMade, shaders + 1);
        EXPECT_GT(fake.texturesReleased, 0);
        EXPECT_NE(StateManager_DirtyBits(), 0u) << "every state group is built again";
        EXPECT_TRUE(Display_Device().deviceReady);
    }
    const int made = fake.devicesMade;
    ClearConsole();
    fake.nextPresentResult = kDxgiWasStillDrawing;
    Frame(1000);
    EXPECT_EQ(fake.devicesMade, made);
    EXPECT_EQ(Console(), "");
}

TEST_F(Presentation, ADeviceLostForGoodLeavesNoDeviceAndFramesDoNothing)
{
    Start();
    fake.refuseDevice = true;
    HandleDeviceLost(kDxgiDeviceRemoved);
    EXPECT_EQ(GR_Device(), nullptr);
    EXPECT_FALSE(GR_D3D_StartFrame());
    EXPECT_FALSE(GR_D3D_EndFrame(true));
}

TEST_F(Presentation, TheWindowStaysHiddenUntilTheFirstPresent)
{
    Start();
    fake.window.windowNotShown = true;
    EXPECT_EQ(fake.shown, 0);
    Flip();
    EXPECT_EQ(fake.shown, 1);
    EXPECT_FALSE(fake.window.windowNotShown);
    EXPECT_EQ(fake.window.handOverCounter, 1);
    Flip();
    EXPECT_EQ(fake.shown, 1);
}

TEST_F(Presentation, AMoveToAnotherDisplayAsksForADisplayResetAndNoFrameIsPresentedMeanwhile)
{
    Start();
    Flip();
    fake.display = GfxDisplayInfo{2, 1920, 0, 1280, 1024, 0};
    Flip();
    EXPECT_EQ(fake.window.displayResetCountdown, 1);
    EXPECT_EQ(Display_Device().actualDisplayWidth, 1280);
    EXPECT_FLOAT_EQ(Presentation_State().refreshRate, 60.0f) << "0 Hz keeps the rate";
    const int presents = fake.presents;
    Flip();
    EXPECT_EQ(fake.presents, presents);
    EXPECT_TRUE(GR_D3D_SwapChainNeedsRecreate(Display_Device().screenFlags));
}

TEST_F(Presentation, VBlankPacingFallsBackToSleepingWithOneLine)
{
    Start();
    fake.timingMethod = 3;
    Frame(1000);
    Frame(1000);
    EXPECT_EQ(Console(),
              "Vsync timing not supported in this output configuration - reverting to sleep-based timing\n");
    EXPECT_TRUE(Presentation_State().vsyncTimingFailed);
    EXPECT_EQ(GR_D3D_UpdateFrameStatistics(), -1);
    EXPECT_EQ(Display_MeasuredInterval(), -1);
}

TEST_F(Presentation, AResetWithoutAPendingSizeKeepsTheWindowsPlaceAndSize)
{
    Start();
    const int resizes = fake.resizes;
    GraphicsResetM();
    EXPECT_EQ(fake.placed, 0);
    EXPECT_EQ(fake.windowX, 100);
    EXPECT_EQ(fake.window.clientWidth, 640);
    EXPECT_EQ(Display_Device().backBufferWidth, 640);
    EXPECT_EQ(fake.resizes, resizes + 1);
    EXPECT_EQ(fake.resizedWidth, 640);
}

TEST_F(Presentation, AResetAppliesAndClearsThePendingSize)
{
    Start();
    fake.window.pendingWidth = 800;
    fake.window.pendingHeight = 600;
    fake.window.sizeChangeRequested = true;
    fake.window.clientWidth = 1024;  // the client area is larger than the canvas asked for
    fake.window.clientHeight = 768;
    // Counting down: the window takes the pending size, the size stays pending.
    Display_ResetStep();
    EXPECT_EQ(fake.window.clientWidth, 800);
    EXPECT_EQ(fake.window.pendingWidth, 800);
    EXPECT_TRUE(GR_D3D_Reset());
    EXPECT_EQ(Display_Device().backBufferWidth, 800);
    EXPECT_EQ(Display_Device().backBufferHeight, 600);
    EXPECT_EQ(fake.resizedWidth, 800);
    EXPECT_EQ(fake.resizedHeight, 600);
    EXPECT_EQ(fake.window.pendingWidth, -1);
    EXPECT_EQ(fake.window.pendingHeight, -1);
    EXPECT_FALSE(fake.window.sizeChangeRequested);
    int32_t w = 0;
    int32_t h = 0;
    GR_GetDisplaySize(&w, &h);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
}

TEST_F(Presentation, TheBackBufferIsRemadeOnlyForTheSettingsThatNeedIt)
{
    Start();
    EXPECT_FALSE(GR_D3D_SwapChainNeedsRecreate(0));
    fake.vsync = true;
    EXPECT_TRUE(GR_D3D_SwapChainNeedsRecreate(0));
    EXPECT_EQ(Console(), "VSync setting changed (was: 0, want: 1) - need to recreate swap chain\n");
    fake.vsync = false;
    ClearConsole();
    EXPECT_TRUE(GR_D3D_SwapChainNeedsRecreate(0x10));
    EXPECT_EQ(Console(), "Screen flags changed (was: 0x00000000, want: 0x00000010) - need to recreate swap chain\n");
    ClearConsole();
    fake.window.fullscreen = true;
    EXPECT_TRUE(GR_D3D_SwapChainNeedsRecreate(0));
    EXPECT_EQ(Console(), "Fullscreen state changed (was: 0, want: 1) - need to recreate swap chain\n");
    fake.window.fullscreen = false;
    ClearConsole();
    GR_D3D_CreateSwapChain(nullptr, 320, 0, 0);
    EXPECT_EQ(Console(), "Not recreating swapchain as requested dimensions (320) by (0) are invalid\n");
}

TEST_F(Presentation, TheErrorReportNamesTheCallAndShowsARemovedDeviceOnlyOnce)
{
    Start();
    GR_D3D_CheckHResult(0, "never", "a/b.cpp", 1);
    GR_D3D_CheckHResult(kDxgiDeviceRemoved, "Present", "src/graphics/x.cpp", 12);
    EXPECT_EQ(Console(),
              "Win32 function failed: HRESULT: 0x887a0005 - The GPU device instance has been suspended.\n\n"
              "Call: Present at line 12 in file /x.cpp\nDevice lost - reason: 0x887a0005\n");
    ClearConsole();
    GR_D3D_CheckHResult(kHrFail, "later", "y.cpp", 3);
    EXPECT_EQ(Console(), "") << "nothing until a new device";
}

}  // namespace
