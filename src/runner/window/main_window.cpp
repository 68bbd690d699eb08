#include "runner/window/main_window.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "graphics/display_device.h"
#include "platform/window/platform_window.h"
#include "runner/command_line.h"
#include "runner/data_file.h"
#include "runner/input/input_state.h"
#include "runner/run_main.h"
#include "runner/runner_state.h"
#include "runner/shared_runner_block.h"
#include "runner/window/window_procedure.h"
#include "runtime/console.h"
#include "runtime/runner_hooks.h"

namespace {

PlatformWindow* s_window = nullptr;
std::string s_caption = "Made with Brennik";
std::vector<PlatformRect> s_monitors;
int32_t s_primaryMonitor = 0;

PlatformCursor s_cursors[kWindowCursorCount];
bool s_cursorsLoaded = false;
int32_t s_cursorIndex = 0;
int32_t s_cursorKind = 0;
uint32_t s_colour = 0xFF000000u;
int32_t s_baseWidth = 640;
int32_t s_baseHeight = 480;
// Set while a display reset is pending: the reset moves the window.
bool s_centreAfterReset = false;
int32_t s_deferredX = -1;
int32_t s_deferredY = -1;

constexpr PlatformCursorShape kCursorShapes[kWindowCursorCount] = {
    CURSOR_SHAPE_ARROW,     CURSOR_SHAPE_NONE,         CURSOR_SHAPE_CROSS,     CURSOR_SHAPE_IBEAM,
    CURSOR_SHAPE_SIZE_NESW, CURSOR_SHAPE_SIZE_NS,      CURSOR_SHAPE_SIZE_NWSE, CURSOR_SHAPE_SIZE_WE,
    CURSOR_SHAPE_UP_ARROW,  CURSOR_SHAPE_WAIT,         CURSOR_SHAPE_HAND,      CURSOR_SHAPE_NO,
    CURSOR_SHAPE_APP_STARTING, CURSOR_SHAPE_HELP,      CURSOR_SHAPE_SIZE_ALL,  CURSOR_SHAPE_NONE,
};

void LoadCursors()
{
    if (s_cursorsLoaded) return;
    for (int i = 0; i < kWindowCursorCount; ++i) s_cursors[i] = PlatformWindow_LoadCursor(kCursorShapes[i]);
    s_cursorsLoaded = true;
}

void FreeCursors()
{
    if (!s_cursorsLoaded) return;
    for (PlatformCursor& cursor : s_cursors) PlatformWindow_FreeCursor(&cursor);
    s_cursorsLoaded = false;
}

void ShowCursorIndex(int32_t index)
{
    if (!s_cursorsLoaded || index < 0 || index >= kWindowCursorCount) return;
    PlatformWindow_SetCursor(s_cursors[index]);
}

// The program's icon: the letter B, light on a dark tile. The executable
// carries it; there is no resource section to load it from.
constexpr int kIconSize = 32;
void MakeIcon(uint32_t* pixels)
{
    static const char* const kGlyph[7] = {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."};
    constexpr int kScale = 4, kLeft = 6, kTop = 2;
    for (int y = 0; y < kIconSize; ++y) {
        for (int x = 0; x < kIconSize; ++x) {
            // Rounded corners: the four corner pixels stay clear.
            bool corner = (x == 0 || x == kIconSize - 1) && (y == 0 || y == kIconSize - 1);
            uint32_t colour = corner ? 0x00000000u : 0xFF1E2A38u;
            int gx = (x - kLeft) / kScale, gy = (y - kTop) / kScale;
            if (x >= kLeft && y >= kTop && gx < 5 && gy < 7 && kGlyph[gy][gx] == '#') colour = 0xFFF2E6C9u;
            pixels[y * kIconSize + x] = colour;
        }
    }
}

// The style of the window outside full screen, by header flags.
uint32_t WindowedStyleOf(uint32_t flags)
{
    return (flags & kWindowFlagResizable) != 0 ? kWindowStyleWindowedResizable : kWindowStyleWindowed;
}

void DescribeStyle(uint32_t style, PlatformWindowDesc* desc)
{
    desc->fullscreen = style == kWindowStyleFullscreen;
    desc->borderless = style == kWindowStyleBorderless;
    // The sizing border (0x40000) makes a framed window resizable.
    desc->resizable = !desc->fullscreen && !desc->borderless && (style & 0x40000) != 0;
}

PlatformWindowFrame FrameOf(uint32_t style)
{
    if (style == kWindowStyleFullscreen) return WINDOW_FRAME_FULLSCREEN;
    if (style == kWindowStyleBorderless) return WINDOW_FRAME_BORDERLESS;
    return WINDOW_FRAME_WINDOWED;
}

}  // namespace

WindowSize Window_FitToScreen(int32_t width, int32_t height, int32_t screenWidth, int32_t screenHeight,
                              int32_t frameHeight, bool keepAspect)
{
    WindowSize size{width > 0 ? width : 1, height > 0 ? height : 1};
    if (screenWidth > 0 && size.width > screenWidth) {
        if (keepAspect)
            size.height = static_cast<int32_t>(static_cast<float>(screenWidth) / static_cast<float>(size.width) *
                                               static_cast<float>(size.height));
        size.width = screenWidth;
    }
    int32_t available = screenHeight - frameHeight;
    if (screenHeight > 0 && available > 0 && size.height > available) {
        if (keepAspect)
            size.width = static_cast<int32_t>(static_cast<float>(available) / static_cast<float>(size.height) *
                                              static_cast<float>(size.width));
        size.height = available;
    }
    if (size.width < 1) size.width = 1;
    if (size.height < 1) size.height = 1;
    return size;
}

namespace {

// The display's view of the window state: the shared runner block, the
// procedure's pending canvas size and reset countdown, and this module's own.
bool s_windowNotShown = false;
bool s_resizeWindow = false;
int32_t s_rememberedWidth = -1;
int32_t s_rememberedHeight = -1;

void ReadDisplayWindow(DisplayWindowState* out)
{
    const SharedRunnerBlock& block = SharedRunnerBlock_Get();
    const WindowProcState& proc = Window_ProcState();
    out->clientWidth = block.clientWidth;
    out->clientHeight = block.clientHeight;
    out->fullscreen = block.fullscreen;
    out->exclusiveActive = block.exclusiveActive;
    out->borderless = block.borderlessAllowed;
    out->focus = block.hasFocus;
    out->minimised = s_window != nullptr && PlatformWindow_IsMinimised(s_window);
    out->handedOver = !SharedRunnerBlock_IsNew();
    out->liveWallpaper = false;
    out->windowNotShown = s_windowNotShown;
    out->resizeWindow = s_resizeWindow;
    out->pendingWidth = proc.pendingCanvasWidth;
    out->pendingHeight = proc.pendingCanvasHeight;
    out->savedWidth = block.savedWindowedWidth;
    out->savedHeight = block.savedWindowedHeight;
    out->rememberedWidth = s_rememberedWidth;
    out->rememberedHeight = s_rememberedHeight;
    out->positionOverride = false;
    out->sizeChangeRequested = proc.sizeChangeRequested;
    out->displayResetCountdown = proc.displayResetCountdown;
    out->handOverCounter = block.handOverCounter;
}

void WriteDisplayWindow(const DisplayWindowState& state)
{
    SharedRunnerBlock& block = SharedRunnerBlock_Get();
    WindowProcState& proc = Window_ProcState();
    block.clientWidth = state.clientWidth;
    block.clientHeight = state.clientHeight;
    block.fullscreen = state.fullscreen;
    block.exclusiveActive = state.exclusiveActive;
    block.savedWindowedWidth = state.savedWidth;
    block.savedWindowedHeight = state.savedHeight;
    block.handOverCounter = state.handOverCounter;
    s_windowNotShown = state.windowNotShown;
    s_resizeWindow = state.resizeWindow;
    s_rememberedWidth = state.rememberedWidth;
    s_rememberedHeight = state.rememberedHeight;
    proc.pendingCanvasWidth = state.pendingWidth;
    proc.pendingCanvasHeight = state.pendingHeight;
    proc.sizeChangeRequested = state.sizeChangeRequested;
    proc.displayResetCountdown = state.displayResetCountdown;
}

void ShowMainWindow()
{
    if (s_window == nullptr) return;
    PlatformWindow_Show(s_window);
    Window_ProcessMessages();
}

bool ClientRect(int32_t* x, int32_t* y, int32_t* width, int32_t* height)
{
    if (s_window == nullptr || !PlatformWindow_GetPosition(s_window, x, y)) return false;
    PlatformWindow_GetClientSize(s_window, width, height);
    return true;
}

void PlaceWindow(int32_t x, int32_t y, int32_t width, int32_t height, bool /*fullscreenStyle*/)
{
    if (s_window == nullptr) return;
    PlatformWindow_SetPosition(s_window, x, y);
    PlatformWindow_SetClientSize(s_window, width, height);
    SharedRunnerBlock& block = SharedRunnerBlock_Get();
    block.windowX = x;
    block.windowY = y;
    WindowProcState& proc = Window_ProcState();
    proc.clientWidth = width;
    proc.clientHeight = height;
}

}  // namespace

void Window_InstallDisplayHost()
{
    DisplayHost& host = Display_Host();
    host.read = &ReadDisplayWindow;
    host.write = &WriteDisplayWindow;
    host.vsync = [] { return Run_FrameSettings().verticalSync; };
    host.setVSync = [](bool on) { Run_FrameSettings().verticalSync = on; };
    host.timingMethod = [] { return Run_FrameSettings().timingMethod; };
    host.syncInterval = &Run_GetSwapInterval;
    host.showWindow = &ShowMainWindow;
    host.clientRect = &ClientRect;
    host.placeWindow = &PlaceWindow;
    host.keepOnScreen = &Window_KeepOnMonitor;
}

bool Window_NotShownYet() { return s_windowNotShown; }

void Window_Create(int32_t width, int32_t height)
{
    Window_InstallDisplayHost();
    const GameHeader& header = Game_Header();
    const uint32_t flags = header.infoFlags;
    SharedRunnerBlock& block = SharedRunnerBlock_Get();
    // Live-wallpaper mode attaches the window behind the desktop icons of
    // one particular desktop shell; without one the game runs in a window.
    if (Runner_Options().wallpaper)
        g_pDebugConsole->Output("Live wallpaper mode is not available here; running in a normal window\n");

    // Opening the window system is this platform's class registration.
    g_pDebugConsole->Output("RegisterClassEx\n");
    std::string error;
    // The window layer is in the form start-up chose; a headless one needs
    // no video and lists no displays.
    bool video = false;
    if (!PlatformWindow_StartVideo(&error, &video)) g_pMainConsole->Output("RegisterClassEx failed\n");
    s_monitors = PlatformWindow_Displays(&s_primaryMonitor);
    if (s_primaryMonitor < 0 || static_cast<size_t>(s_primaryMonitor) >= s_monitors.size()) s_primaryMonitor = 0;

    PlatformWindowDesc desc;
    desc.hidden = true;  // shown once captioned, iconed and given its cursor
    if (SharedRunnerBlock_IsNew()) {
        block.windowedStyle = WindowedStyleOf(flags);
        block.borderlessStyle = kWindowStyleBorderless;
        block.currentStyle = (flags & kWindowFlagBorderless) != 0 ? kWindowStyleBorderless : block.windowedStyle;
        g_pDebugConsole->Output("AdjustWindowRectEx\n");
        PlatformFrameMetrics frame = PlatformWindow_FrameMetrics(nullptr);
        if ((flags & kWindowFlagBorderless) != 0) frame = PlatformFrameMetrics{0, 0};
        WindowSize size{width > 0 ? width : 1, height > 0 ? height : 1};
        PlatformRect screen{0, 0, 0, 0};
        if (!s_monitors.empty()) {
            screen = s_monitors[static_cast<size_t>(s_primaryMonitor)];
            size = Window_FitToScreen(width, height, screen.right - screen.left, screen.bottom - screen.top,
                                      frame.caption + 2 * frame.border, (flags & kWindowFlagKeepAspect) != 0);
        }
        block.clientWidth = block.windowWidth = size.width;
        block.clientHeight = block.windowHeight = size.height;
        block.createStyle = block.currentStyle;
        block.fullscreen = false;
        if ((flags & HEADER_FLAG_FULLSCREEN) != 0) {
            block.savedWindowedWidth = size.width;
            block.savedWindowedHeight = size.height;
            block.createStyle = kWindowStyleFullscreen;
            block.fullscreen = true;
        }
        // Centred on the primary display, frame included.
        if (!s_monitors.empty()) {
            int32_t outerWidth = size.width + 2 * frame.border;
            int32_t outerHeight = size.height + frame.caption + 2 * frame.border;
            desc.x = screen.left + (screen.right - screen.left - outerWidth) / 2 + frame.border;
            desc.y = screen.top + (screen.bottom - screen.top - outerHeight) / 2 + frame.caption + frame.border;
        }
        block.windowX = desc.x == kPlatformWindowCentred ? 0 : desc.x;
        block.windowY = desc.y == kPlatformWindowCentred ? 0 : desc.y;
    } else {
        // A relaunch takes the window over where the last process left it.
        desc.x = block.windowX;
        desc.y = block.windowY;
        if (block.fullscreen && block.savedWindowedWidth <= 0) {
            block.savedWindowedWidth = block.clientWidth;
            block.savedWindowedHeight = block.clientHeight;
        }
    }
    desc.width = block.clientWidth;
    desc.height = block.clientHeight;
    s_baseWidth = desc.width;
    s_baseHeight = desc.height;
    s_centreAfterReset = false;
    s_deferredX = s_deferredY = -1;
    DescribeStyle(block.createStyle, &desc);
    desc.caption = "";

    g_pDebugConsole->Output("CreateWindowEx\n");
    s_window = PlatformWindow_Create(desc, &error);
    if (video) PlatformWindow_StopVideo();  // the window holds video for itself
    if (s_window == nullptr) {
        g_pMainConsole->Output("Failed to create mainwindow\n");
        g_pDebugConsole->Output("%s\n", error.c_str());
        return;
    }
    block.window = s_window;
    block.exclusiveActive = desc.fullscreen && PlatformWindow_IsFullscreen(s_window);
    if (s_window->sdl == nullptr)
        g_pDebugConsole->Output("Headless window without a video driver: %s\n", error.c_str());
    else
        g_pDebugConsole->Output("Window: %d by %d on the %s video driver\n", desc.width, desc.height,
                                s_window->videoDriver.c_str());

    Window_SetCaption(header.caption.c_str(), true);
    static uint32_t icon[kIconSize * kIconSize];
    MakeIcon(icon);
    if (!PlatformWindow_SetIcon(s_window, icon, kIconSize, kIconSize)) g_pMainConsole->Output("Unable to load icon\n");
    Window_ApplySizeLimits();

    WindowProcState& proc = Window_ProcState();
    proc.resizable = (flags & kWindowFlagResizable) != 0;
    proc.clientWidth = desc.width;
    proc.clientHeight = desc.height;

    LoadCursors();
    if ((flags & kWindowFlagShowCursor) != 0 && proc.cursorVisible) {
        s_cursorIndex = 0;
        s_cursorKind = 0;
    } else {
        s_cursorIndex = 1;
        s_cursorKind = -1;
    }
    ShowCursorIndex(s_cursorIndex);
    // The window appears with the first present, never blank.
    s_windowNotShown = true;
}

void Window_Destroy()
{
    FreeCursors();
    SharedRunnerBlock& block = SharedRunnerBlock_Get();
    if (block.window == s_window) block.window = nullptr;
    PlatformWindow_Destroy(s_window);
    s_window = nullptr;
}

PlatformWindow* Window_Main() { return s_window; }

const std::vector<PlatformRect>& Window_Monitors() { return s_monitors; }

int32_t Window_PrimaryMonitor() { return s_primaryMonitor; }

void Window_SetCaption(const char* caption, bool /*force*/)
{
    s_caption = caption ? caption : "";
    PlatformWindow_SetCaption(s_window, s_caption.c_str());
}

const char* Window_GetCaption() { return s_caption.c_str(); }

// ------------------------------------------------------------ geometry

bool Window_IsFullscreen() { return SharedRunnerBlock_Get().fullscreen; }

bool Window_IsBorderlessFullscreen() { return SharedRunnerBlock_Get().borderlessAllowed; }

void Window_SetFullscreen(bool on)
{
    SharedRunnerBlock& block = SharedRunnerBlock_Get();
    if (block.fullscreen == on) return;
    if (on) {
        int32_t w = 0, h = 0;
        PlatformWindow_GetClientSize(s_window, &w, &h);
        if (s_window == nullptr) {
            w = block.clientWidth;
            h = block.clientHeight;
        }
        block.savedWindowedWidth = w;
        block.savedWindowedHeight = h;
    }
    block.fullscreen = on;
    // Full screen here is always a window over its display (the video mode
    // is never switched), so the window is restyled at once either way; the
    // display reset then fits the canvas to it.
    if (on) {
        PlatformWindow_SetFrame(s_window, WINDOW_FRAME_FULLSCREEN, false);
    } else {
        PlatformWindow_SetFrame(s_window, FrameOf(block.currentStyle),
                                block.currentStyle == kWindowStyleWindowedResizable);
        if (block.savedWindowedWidth > 0 && block.savedWindowedHeight > 0)
            PlatformWindow_SetClientSize(s_window, block.savedWindowedWidth, block.savedWindowedHeight);
    }
    block.exclusiveActive = on && !block.borderlessAllowed && s_window != nullptr;
    Window_ProcState().displayResetCountdown = 1;
}

void Window_SetStyle(bool windowed)
{
    SharedRunnerBlock& block = SharedRunnerBlock_Get();
    uint32_t style = windowed ? block.windowedStyle : block.borderlessStyle;
    if (style == block.currentStyle) return;
    block.currentStyle = style;
    if (block.fullscreen) return;  // taken up when full screen ends
    int32_t w = 0, h = 0;
    PlatformWindow_GetClientSize(s_window, &w, &h);
    PlatformWindow_SetFrame(s_window, FrameOf(style), style == kWindowStyleWindowedResizable);
    PlatformWindow_SetClientSize(s_window, w, h);
    Window_ProcState().displayResetCountdown = 1;
}

void Window_SetPosition(int32_t x, int32_t y)
{
    SharedRunnerBlock& block = SharedRunnerBlock_Get();
    if (block.fullscreen || s_window == nullptr) return;
    if (Window_ProcState().displayResetCountdown > 0) {
        s_deferredX = x;
        s_deferredY = y;
        return;
    }
    PlatformWindow_SetPosition(s_window, x, y);
    block.windowX = x;
    block.windowY = y;
}

void Window_SetClientSize(int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0) return;
    if (width == Window_GetClientWidth() && height == Window_GetClientHeight()) return;
    WindowProcState& proc = Window_ProcState();
    proc.sizeChangeRequested = true;
    proc.pendingCanvasWidth = width;
    proc.pendingCanvasHeight = height;
    if (Window_IsFullscreen()) return;
    proc.displayResetCountdown = 1;
    // The reset step's part that concerns the window: its client area takes
    // the size now, the canvas follows at the reset.
    PlatformWindow_SetClientSize(s_window, width, height);
    proc.clientWidth = width;
    proc.clientHeight = height;
    SharedRunnerBlock& block = SharedRunnerBlock_Get();
    block.clientWidth = width;
    block.clientHeight = height;
}

int32_t Window_GetClientWidth()
{
    if (s_window == nullptr) return Window_ProcState().clientWidth;
    int32_t w = 0;
    PlatformWindow_GetClientSize(s_window, &w, nullptr);
    return w;
}

int32_t Window_GetClientHeight()
{
    if (s_window == nullptr) return Window_ProcState().clientHeight;
    int32_t h = 0;
    PlatformWindow_GetClientSize(s_window, nullptr, &h);
    return h;
}

int32_t Window_GetClientScreenX()
{
    int32_t x = 0;
    PlatformWindow_GetPosition(s_window, &x, nullptr);
    return x;
}

int32_t Window_GetClientScreenY()
{
    int32_t y = 0;
    PlatformWindow_GetPosition(s_window, nullptr, &y);
    return y;
}

void Window_ApplySizeLimits()
{
    const SharedRunnerBlock& block = SharedRunnerBlock_Get();
    PlatformWindow_SetSizeLimits(s_window, block.minWidth, block.minHeight, block.maxWidth, block.maxHeight);
}

bool Window_PendingCanvasSize(int32_t* width, int32_t* height)
{
    const WindowProcState& proc = Window_ProcState();
    if (width) *width = proc.pendingCanvasWidth;
    if (height) *height = proc.pendingCanvasHeight;
    return proc.pendingCanvasWidth >= 0 && proc.pendingCanvasHeight >= 0;
}

bool Window_SizeChangeRequested() { return Window_ProcState().sizeChangeRequested; }

void Window_SetCursorPos(int32_t x, int32_t y)
{
    if (!SharedRunnerBlock_Get().hasFocus) return;
    PlatformWindow_WarpMouse(s_window, x, y);
}

// ---------------------------------------------------------------- cursor

int32_t Window_CursorIndex(int32_t kind)
{
    switch (kind) {
    case 0:
    case -2: return 0;
    case -1:
    case -5: return 1;
    case -3: return 2;
    case -4: return 3;
    case -6: return 4;
    case -7: return 5;
    case -8: return 6;
    case -9: return 7;
    case -10: return 8;
    case -11: return 9;
    case -12:
    case -21: return 10;
    case -19: return 12;
    case -22: return 14;
    default: return kind <= -13 && kind >= -18 ? 11 : -1;
    }
}

void Window_SetCursor(int32_t kind)
{
    s_cursorKind = kind;
    int32_t index = Mouse_IsLocked() ? 1 : Window_CursorIndex(kind);
    if (index < 0) return;
    if (!Window_ProcState().cursorVisible) return;
    s_cursorIndex = index;
    ShowCursorIndex(index);
}

int32_t Window_GetCursor() { return s_cursorKind; }

int32_t Window_CurrentCursorIndex() { return s_cursorIndex; }

void Window_ShowClientCursor(bool visible) { ShowCursorIndex(visible ? s_cursorIndex : 1); }

bool Window_CursorVisible() { return Window_ProcState().cursorVisible; }

void Window_SetCursorVisible(bool visible)
{
    bool& setting = Window_ProcState().cursorVisible;
    if (setting == visible) return;
    setting = visible;
    // The pointer may be over the window already and stay there.
    if (s_window != nullptr) Window_ShowClientCursor(visible);
}

bool Window_FullscreenSwitchAllowed() { return Window_ProcState().fullscreenSwitchAllowed; }

void Window_SetFullscreenSwitchAllowed(bool allowed) { Window_ProcState().fullscreenSwitchAllowed = allowed; }

// -------------------------------------------------------------- messages

void Window_ProcessMessages()
{
    if (!Runner_IsMainThread()) return;
    bool quit = PlatformWindow_PumpEvents();
    Window_DispatchQueuedMessages(s_window);
    if (Runner_QuitRequested()) {
        Runner_ClearQuitRequest();
        quit = true;
    }
    if (quit) {
        RunnerState& state = Runner_State();
        state.running = false;
        state.quitReceived = true;
    }
}

Subsystem MainWindow_Subsystem() { return {.name = "main window", .free = &Window_Destroy}; }

// ------------------------------------------------ further window state

void Window_SetRectangle(int32_t x, int32_t y, int32_t width, int32_t height)
{
    Window_SetPosition(x, y);
    Window_SetClientSize(width, height);
}

namespace {

int32_t MonitorOfWindow()
{
    const SharedRunnerBlock& block = SharedRunnerBlock_Get();
    int32_t found = Monitor_FindBest(Window_GetClientScreenX(), Window_GetClientScreenY(), block.clientWidth,
                                     block.clientHeight, s_monitors, true);
    return found >= 0 ? found : s_primaryMonitor;
}

}  // namespace

namespace {

void MoveClient(int32_t x, int32_t y)
{
    PlatformWindow_SetPosition(s_window, x, y);
    SharedRunnerBlock& block = SharedRunnerBlock_Get();
    block.windowX = x;
    block.windowY = y;
}

void CentreNow()
{
    const SharedRunnerBlock& block = SharedRunnerBlock_Get();
    if (s_monitors.empty()) return;
    const PlatformRect& m = s_monitors[static_cast<size_t>(MonitorOfWindow())];
    MoveClient(m.left + (m.right - m.left - block.clientWidth) / 2,
               m.top + (m.bottom - m.top - block.clientHeight) / 2);
}

}  // namespace

void Window_Centre()
{
    if (SharedRunnerBlock_Get().fullscreen || s_window == nullptr) return;
    if (Window_ProcState().displayResetCountdown > 0) s_centreAfterReset = true;
    CentreNow();
}

void Window_SetBorderlessAllowed(bool allowed) { SharedRunnerBlock_Get().borderlessAllowed = allowed; }

bool Window_GetBorderlessAllowed() { return SharedRunnerBlock_Get().borderlessAllowed; }

bool Window_GetShowBorder()
{
    const SharedRunnerBlock& block = SharedRunnerBlock_Get();
    return block.currentStyle == block.windowedStyle;
}

void Window_Minimise() { PlatformWindow_Minimise(s_window); }

void Window_Restore() { PlatformWindow_Restore(s_window); }

void Window_SetMinWidth(int32_t value)
{
    SharedRunnerBlock_Get().minWidth = value;
    Window_ApplySizeLimits();
}

void Window_SetMaxWidth(int32_t value)
{
    SharedRunnerBlock_Get().maxWidth = value;
    Window_ApplySizeLimits();
}

void Window_SetMinHeight(int32_t value)
{
    SharedRunnerBlock_Get().minHeight = value;
    Window_ApplySizeLimits();
}

void Window_SetMaxHeight(int32_t value)
{
    SharedRunnerBlock_Get().maxHeight = value;
    Window_ApplySizeLimits();
}

void Window_SetColour(uint32_t colour) { s_colour = colour | 0xFF000000u; }

uint32_t Window_GetColour() { return s_colour & 0xFFFFFFu; }

void Window_SetMouseLocked(bool locked)
{
    if (Mouse_IsLocked() == locked) return;
    Mouse_SetLocked(locked);
    // The stored constant is shown again once the lock is released.
    const int32_t index = locked ? 1 : Window_CursorIndex(s_cursorKind);
    if (index < 0 || !Window_ProcState().cursorVisible) return;
    s_cursorIndex = index;
    ShowCursorIndex(index);
}

bool Window_GetMouseLocked() { return Mouse_IsLocked(); }

int32_t Window_GetMouseDeltaX() { return IO_FrameState().mouseDeltaX; }

int32_t Window_GetMouseDeltaY() { return IO_FrameState().mouseDeltaY; }

int32_t Window_GetMouseX() { return IO_FrameState().mouseX; }

int32_t Window_GetMouseY() { return IO_FrameState().mouseY; }

int32_t Window_GetBaseWidth() { return s_baseWidth; }

int32_t Window_GetBaseHeight() { return s_baseHeight; }

void Window_SetBaseSize(int32_t width, int32_t height)
{
    s_baseWidth = width;
    s_baseHeight = height;
}

std::vector<double> Window_GetVisibleRects(const std::vector<PlatformRect>& monitors, double x1, double y1,
                                           double x2, double y2)
{
    std::vector<double> out;
    out.reserve(monitors.size() * 8);
    for (const PlatformRect& m : monitors) {
        const double l = std::max(x1, double(m.left)), t = std::max(y1, double(m.top));
        const double r = std::min(x2, double(m.right)), b = std::min(y2, double(m.bottom));
        if (l < r && t < b) out.insert(out.end(), {l, t, r, b});
        else out.insert(out.end(), {0.0, 0.0, 0.0, 0.0});
        out.insert(out.end(), {double(m.left), double(m.top), double(m.right), double(m.bottom)});
    }
    return out;
}

int32_t Monitor_FindBest(int32_t x, int32_t y, int32_t width, int32_t height,
                         const std::vector<PlatformRect>& monitors, bool allowNearest)
{
    const int64_t x2 = int64_t(x) + width, y2 = int64_t(y) + height;
    int32_t best = -1, nearest = -1;
    int64_t bestArea = 0, nearestDistance = 0;
    for (size_t i = 0; i < monitors.size(); ++i) {
        const PlatformRect& m = monitors[i];
        const int64_t ow = std::min<int64_t>(x2, m.right) - std::max<int64_t>(x, m.left);
        const int64_t oh = std::min<int64_t>(y2, m.bottom) - std::max<int64_t>(y, m.top);
        if (ow > 0 && oh > 0) {
            if (ow * oh > bestArea) {
                bestArea = ow * oh;
                best = static_cast<int32_t>(i);
            }
            continue;
        }
        // Between the nearest points of the two rectangles.
        const int64_t dx = std::max<int64_t>({int64_t(m.left) - x2, int64_t(x) - m.right, 0});
        const int64_t dy = std::max<int64_t>({int64_t(m.top) - y2, int64_t(y) - m.bottom, 0});
        const int64_t distance = dx * dx + dy * dy;
        if (nearest < 0 || distance < nearestDistance) {
            nearest = static_cast<int32_t>(i);
            nearestDistance = distance;
        }
    }
    if (best >= 0) return best;
    return allowNearest ? nearest : -1;
}

bool Monitor_KeepOn(const std::vector<PlatformRect>& monitors, int32_t width, int32_t height, int32_t* x,
                    int32_t* y)
{
    if (monitors.empty()) return false;
    if (Monitor_FindBest(*x, *y, width, height, monitors, false) >= 0) return false;
    const int32_t index = Monitor_FindBest(*x, *y, width, height, monitors, true);
    if (index < 0) return false;
    const PlatformRect& m = monitors[static_cast<size_t>(index)];
    if (*x + width < m.left) *x = m.left;
    else if (*x > m.right) *x = m.right - width;
    if (*y + height < m.top) *y = m.top;
    else if (*y > m.bottom) *y = m.bottom - height;
    return true;
}

void Window_KeepOnMonitor()
{
    if (s_window == nullptr) return;
    SharedRunnerBlock& block = SharedRunnerBlock_Get();
    const int32_t deferredX = s_deferredX, deferredY = s_deferredY;
    const bool centre = s_centreAfterReset;
    s_deferredX = s_deferredY = -1;
    s_centreAfterReset = false;
    if (block.fullscreen) return;
    if (deferredX != -1 || deferredY != -1) MoveClient(deferredX, deferredY);
    if (centre) CentreNow();
    int32_t x = Window_GetClientScreenX(), y = Window_GetClientScreenY();
    if (Monitor_KeepOn(s_monitors, block.clientWidth, block.clientHeight, &x, &y)) MoveClient(x, y);
}

bool Window_IsForeground()
{
    // A headless window is never given the focus by a window system; it
    // keeps the focus the block records (the window procedure's view).
    if (s_window == nullptr || s_window->headless) return SharedRunnerBlock_Get().hasFocus;
    return PlatformWindow_HasFocus(s_window);
}
