#include "runner/window/window_procedure.h"

#include "platform/window/platform_window.h"
#include "runner/input/gamepad.h"
#include "runner/input/legacy_joystick.h"
#include "runner/input/input_state.h"
#include "runner/shared_runner_block.h"
#include "runner/window/main_window.h"
#include "runtime/console.h"
#include "runtime/runner_hooks.h"

namespace {

WindowProcState s_state;
WindowModifierQuery s_modifierQuery = nullptr;
WindowPauseHandler s_pauseHandler = nullptr;

uint32_t Modifiers() { return s_modifierQuery ? s_modifierQuery() : PlatformWindow_ModifierState(); }

int32_t LowSigned(int64_t value) { return static_cast<int16_t>(value & 0xFFFF); }
int32_t HighSigned(int64_t value) { return static_cast<int16_t>((value >> 16) & 0xFFFF); }

void DebugLog(const char* format, int value)
{
    if (s_state.activationLogging) g_pErrorConsole->Output(format, value);
}

void DebugLog(const char* text)
{
    if (s_state.activationLogging) g_pErrorConsole->Output("%s", text);
}

// What the system's own handling does with a message, as far as it
// matters here. The window system moves, sizes and paints the frame by
// itself before a message reaches the queue; what remains is closing the
// window from the keyboard (Alt+F4) or from the window menu.
int64_t Default(uint32_t message, uint64_t wParam, int64_t)
{
    ++s_state.defaultCount;
    if ((message == WINDOW_MSG_SYSKEYDOWN && wParam == 0x73) ||
        (message == WINDOW_MSG_SYSCOMMAND && (wParam & 0xFFF0) == kWindowCommandClose))
        PlatformWindow_PostMessage({WINDOW_MSG_CLOSE, 0, 0});
    return 0;
}

void KeyMessage(bool down, uint64_t wParam, int64_t lParam)
{
    int32_t key = static_cast<int32_t>(wParam & 0xFFFF);
    bool repeat = ((lParam >> 30) & 1) != 0;
    bool extended = ((lParam >> 24) & 1) != 0;
    auto report = [&](int32_t code) {
        if (down) Window_KeyDown(code, repeat);
        else Window_KeyUp(code);
    };
    switch (key) {
    case 0x12:
        report(0x12);
        report(extended ? 0xA5 : 0xA4);
        break;
    case 0x11:
        report(0x11);
        report(extended ? 0xA3 : 0xA2);
        break;
    case 0xE5:
    case 0xF2:
        if (!down) report(key);
        break;
    default: report(key); break;
    }
}

int32_t ButtonOf(uint32_t message, uint64_t wParam)
{
    switch (message) {
    case WINDOW_MSG_LBUTTONDOWN:
    case WINDOW_MSG_LBUTTONUP:
    case WINDOW_MSG_NC_LBUTTONUP: return 1;
    case WINDOW_MSG_RBUTTONDOWN:
    case WINDOW_MSG_RBUTTONUP:
    case WINDOW_MSG_NC_RBUTTONUP: return 2;
    case WINDOW_MSG_MBUTTONDOWN:
    case WINDOW_MSG_MBUTTONUP:
    case WINDOW_MSG_NC_MBUTTONUP: return 3;
    default: return ((wParam >> 16) & 0xFFFF) == 1 ? 4 : 5;
    }
}

PointerSlot* FindPointer(int32_t id)
{
    for (PointerSlot& slot : s_state.pointers)
        if (slot.id == id && slot.state != 0) return &slot;
    return nullptr;
}

// Touch pointers in the first ten slots also drive mouse devices 0..9.
void PointerToDevice(int index, int32_t x, int32_t y, bool touching)
{
    if (index < 0 || index >= kInputTouchSlots) return;
    IOTouchSlot& slot = IO_TouchSlots()[index];
    slot.x = x;
    slot.y = y;
    if (touching) slot.buttonWord |= 1;
    else slot.buttonWord &= ~1u;
    IOFrameState& frame = IO_FrameState();
    frame.deviceX[index] = x;
    frame.deviceY[index] = y;
}

}  // namespace

WindowProcState& Window_ProcState() { return s_state; }

void Window_ResetProcState() { s_state = WindowProcState{}; }

void Window_SetModifierQuery(WindowModifierQuery query) { s_modifierQuery = query; }
void Window_SetPauseHandler(WindowPauseHandler handler) { s_pauseHandler = handler; }

void Window_KeyDown(int32_t virtualKey, bool repeat)
{
    IO_OnKeyDown(virtualKey, static_cast<int32_t>(Modifiers() & 7), repeat);
}

void Window_KeyUp(int32_t virtualKey) { IO_OnKeyUp(virtualKey, static_cast<int32_t>(Modifiers() & 7)); }

int64_t Window_HandleThreadMessage(uint32_t message, uint64_t wParam, int64_t lParam)
{
    switch (message) {
    case WINDOW_MSG_ACTIVATE:
        if ((wParam & 0xFFFF) == 0 && lParam == 0) {
            DebugLog("WM_ACTIVATE called with wParam %d raising pause event\n", static_cast<int>(wParam));
            if (s_pauseHandler) s_pauseHandler();
        } else {
            DebugLog("WM_ACTIVATE called with wParam %d being ignored\n", static_cast<int>(wParam));
        }
        break;
    case WINDOW_MSG_CLOSE:
        g_pMainConsole->Output("###game_end###254\n");
        Runner_RequestQuit();
        break;
    case WINDOW_MSG_ACTIVATEAPP:
        IO_ClearKeyboard();
        IO_ClearMouseDevice(0);
        break;
    case WINDOW_MSG_CHAR: IO_OnChar(static_cast<uint32_t>(wParam)); break;
    case WINDOW_MSG_MOUSEMOVE:
        IO_SetWindowMouse(LowSigned(lParam), HighSigned(lParam));
        break;
    case WINDOW_MSG_MOUSEWHEEL: {
        int32_t delta = static_cast<int16_t>((wParam >> 16) & 0xFFFF);
        IO_SetWindowWheel(0.0f, static_cast<float>(delta / 120.0));
        uint32_t live = Modifiers();
        int32_t mask = static_cast<int32_t>(live & 3);
        if (live & 4) mask |= 4;
        if (wParam & 0x1) mask |= 8;
        if (wParam & 0x2) mask |= 16;
        if (wParam & 0x10) mask |= 32;
        if (delta > 0) IO_OnWheelUp(mask, LowSigned(lParam), HighSigned(lParam));
        else if (delta < 0) IO_OnWheelDown(mask, LowSigned(lParam), HighSigned(lParam));
        break;
    }
    case WINDOW_MSG_DEVICECHANGE:
        Joystick_UpdatePresence();
        XInput_Enumerate();
        break;
    case WINDOW_MSG_INPUT_KEYDOWN:
        IO_OnKeyDown(static_cast<int32_t>(wParam), static_cast<int32_t>(lParam >> 1), (lParam & 1) != 0);
        break;
    case WINDOW_MSG_INPUT_KEYUP: IO_OnKeyUp(static_cast<int32_t>(wParam), static_cast<int32_t>(lParam >> 1)); break;
    case WINDOW_MSG_INPUT_MOUSEDOWN:
        IO_OnMouseDown(static_cast<int32_t>(wParam), LowSigned(lParam), HighSigned(lParam));
        break;
    case WINDOW_MSG_INPUT_MOUSEUP:
        IO_OnMouseUp(static_cast<int32_t>(wParam), LowSigned(lParam), HighSigned(lParam));
        break;
    case WINDOW_MSG_INPUT_SIZE:
        if (!s_state.swapChainExists) break;
        if (SharedRunnerBlock_Get().fullscreen) {
            if (s_state.activationLogging)
                g_pErrorConsole->Output(
                    "GM_Size missed setting canvas width height to %d by %d wParam %d User request %d\n",
                    s_state.clientWidth, s_state.clientHeight, static_cast<int>(wParam),
                    s_state.sizeChangeRequested ? 1 : 0);
            break;
        }
        if (s_state.resizable && !s_state.sizeChangeRequested) {
            if (s_state.clientWidth > 0 && s_state.clientHeight > 0) {
                s_state.pendingCanvasWidth = s_state.clientWidth;
                s_state.pendingCanvasHeight = s_state.clientHeight;
                if (s_state.activationLogging)
                    g_pErrorConsole->Output("GM_Size setting canvas width height to %d by %d\n", s_state.clientWidth,
                                            s_state.clientHeight);
            } else {
                s_state.pendingCanvasWidth = s_state.pendingCanvasHeight = -1;
            }
            s_state.displayResetCountdown = 1;
        }
        break;
    default: break;
    }
    return 0;
}

int64_t Window_Proc(PlatformWindow* window, uint32_t message, uint64_t wParam, int64_t lParam)
{
    switch (message) {
    case WINDOW_MSG_DESTROY:
        Runner_RequestQuit();
        return Default(message, wParam, lParam);
    case WINDOW_MSG_SIZE:
        s_state.clientWidth = LowSigned(lParam) & 0xFFFF;
        s_state.clientHeight = HighSigned(lParam) & 0xFFFF;
        Window_HandleThreadMessage(WINDOW_MSG_INPUT_SIZE, wParam, lParam);
        return Default(message, wParam, lParam);
    case WINDOW_MSG_ACTIVATE:
        Window_HandleThreadMessage(message, wParam, lParam);
        // A window in full screen gives the display back while another
        // application is in front.
        if (window != nullptr && !Window_IsBorderlessFullscreen() && Window_IsFullscreen()) {
            if ((wParam & 0xFFFF) != 0) PlatformWindow_Restore(window);
            else PlatformWindow_Minimise(window);
        }
        return Default(message, wParam, lParam);
    case WINDOW_MSG_SETFOCUS:
        DebugLog("WM_SETFOCUS setting focus to true\n");
        SharedRunnerBlock_Get().hasFocus = true;
        return Default(message, wParam, lParam);
    case WINDOW_MSG_KILLFOCUS:
        DebugLog("WM_KILLFOCUS setting focus to false\n");
        SharedRunnerBlock_Get().hasFocus = false;
        for (PointerSlot& slot : s_state.pointers) {
            if (slot.state & 2) {
                slot.id = -1;
                slot.state = 0;
            }
        }
        return Default(message, wParam, lParam);
    case WINDOW_MSG_CLOSE: Window_HandleThreadMessage(message, wParam, lParam); return 0;
    case WINDOW_MSG_ERASEBKGND: return 1;
    case WINDOW_MSG_ACTIVATEAPP: {
        bool& focus = SharedRunnerBlock_Get().hasFocus;
        DebugLog(focus ? "WM_ACTIVATEAPP when we do already have focus, setting it to %d\n"
                               : "WM_ACTIVATEAPP when we don't have focus, setting it to %d\n",
                 wParam != 0 ? 1 : 0);
        Window_HandleThreadMessage(message, wParam, lParam);
        focus = wParam != 0;
        // Controllers are read only while the game window is the active one.
        XInput_SetWindowActive(focus);
        return Default(message, wParam, lParam);
    }
    case WINDOW_MSG_SETCURSOR:
        if ((lParam & 0xFFFF) == 1) {
            Window_ShowClientCursor(s_state.cursorVisible);
            return 1;
        }
        return Default(message, wParam, lParam);
    case WINDOW_MSG_NCACTIVATE: {
        SharedRunnerBlock& block = SharedRunnerBlock_Get();
        if (!block.hasFocus && wParam == 1) {
            DebugLog("WM_NCACTIVATE when we don't have focus, forcing focus\n");
            block.hasFocus = true;
            PlatformWindow_Focus(window);
        } else {
            DebugLog("WM_NCACTIVATE when we do already have focus\n");
        }
        if (block.fullscreen && !block.borderlessAllowed && !block.exclusiveActive) {
            DebugLog("Trying to reset display as we're not in fullscreen but should be\n");
            if (PlatformWindow_IsMinimised(window)) {
                DebugLog("Restoring minimized window before retrying fullscreen\n");
                PlatformWindow_Restore(window);
            }
            s_state.displayResetCountdown = 1;
        }
        return Default(message, wParam, lParam);
    }
    case WINDOW_MSG_KEYDOWN:
    case WINDOW_MSG_SYSKEYDOWN:
        if (message == WINDOW_MSG_SYSKEYDOWN && wParam == 0x73) return Default(message, wParam, lParam);
        KeyMessage(true, wParam, lParam);
        return 0;
    case WINDOW_MSG_KEYUP:
    case WINDOW_MSG_SYSKEYUP: KeyMessage(false, wParam, lParam); return 0;
    case WINDOW_MSG_CHAR: Window_HandleThreadMessage(message, wParam, lParam); return 0;
    case WINDOW_MSG_SYSCOMMAND:
        if ((wParam & 0xFFF0) == kWindowCommandKeyMenu && lParam == 13) {
            if (s_state.fullscreenSwitchAllowed) Window_SetFullscreen(!Window_IsFullscreen());
            return 0;
        }
        return Default(message, wParam, lParam);
    case WINDOW_MSG_MENUCHAR: return 0x10000;
    case WINDOW_MSG_MOUSEMOVE:
    case WINDOW_MSG_DEVICECHANGE:
        Window_HandleThreadMessage(message, wParam, lParam);
        return Default(message, wParam, lParam);
    case WINDOW_MSG_LBUTTONDOWN:
    case WINDOW_MSG_RBUTTONDOWN:
    case WINDOW_MSG_MBUTTONDOWN:
    case WINDOW_MSG_XBUTTONDOWN: {
        int32_t button = ButtonOf(message, wParam);
        if (++s_state.captureCount == 1) PlatformWindow_CaptureMouse(window, true);
        IO_OnMouseDown(button, LowSigned(lParam), HighSigned(lParam));
        return Default(message, wParam, lParam);
    }
    case WINDOW_MSG_LBUTTONUP:
    case WINDOW_MSG_RBUTTONUP:
    case WINDOW_MSG_MBUTTONUP:
    case WINDOW_MSG_XBUTTONUP:
    case WINDOW_MSG_NC_LBUTTONUP:
    case WINDOW_MSG_NC_RBUTTONUP:
    case WINDOW_MSG_NC_MBUTTONUP:
    case WINDOW_MSG_NC_XBUTTONUP: {
        int32_t button = ButtonOf(message, wParam);
        if (s_state.captureCount > 0 && --s_state.captureCount == 0) PlatformWindow_CaptureMouse(window, false);
        IO_OnMouseUp(button, LowSigned(lParam), HighSigned(lParam));
        return Default(message, wParam, lParam);
    }
    case WINDOW_MSG_MOUSEWHEEL:
        if (((wParam >> 16) & 0xFFFF) == 0) return 1;
        Window_HandleThreadMessage(message, wParam, lParam);
        return 0;
    case WINDOW_MSG_SIZING: s_state.beingSized = true; return 0;
    case WINDOW_MSG_CAPTURECHANGED:
        if (lParam != kWindowCaptureThisWindow) s_state.captureCount = 0;
        return Default(message, wParam, lParam);
    case WINDOW_MSG_EXITSIZEMOVE: s_state.beingSized = false; return 0;
    case WINDOW_MSG_POINTERUPDATE: {
        PointerSlot* slot = FindPointer(static_cast<int32_t>(wParam & 0xFFFF));
        if (slot == nullptr) return Default(message, wParam, lParam);
        slot->x = LowSigned(lParam);
        slot->y = HighSigned(lParam);
        PointerToDevice(static_cast<int>(slot - s_state.pointers), slot->x, slot->y, true);
        slot->state = kPointerMoved;
        return 0;
    }
    case WINDOW_MSG_POINTERDOWN:
        for (PointerSlot& slot : s_state.pointers) {
            if (slot.state >= 0) {
                slot.x = LowSigned(lParam);
                slot.y = HighSigned(lParam);
                slot.id = static_cast<int32_t>(wParam & 0xFFFF);
                slot.state = kPointerWentDown;
                PointerToDevice(static_cast<int>(&slot - s_state.pointers), slot.x, slot.y, true);
                return 0;
            }
        }
        return Default(message, wParam, lParam);
    case WINDOW_MSG_POINTERUP: {
        PointerSlot* slot = FindPointer(static_cast<int32_t>(wParam & 0xFFFF));
        if (slot == nullptr) return Default(message, wParam, lParam);
        slot->x = LowSigned(lParam);
        slot->y = HighSigned(lParam);
        PointerToDevice(static_cast<int>(slot - s_state.pointers), slot->x, slot->y, false);
        slot->id = -1;
        slot->state = 0;
        return 0;
    }
    case WINDOW_MSG_IME_NOTIFY:
        if (wParam == 5) Window_SetFullscreen(false);
        return Default(message, wParam, lParam);
    case WINDOW_MSG_DPICHANGED:
        if (s_state.activationLogging)
            g_pErrorConsole->Output("WM_DPICHANGED  %d %d\n", static_cast<int>(wParam & 0xFFFF),
                                    static_cast<int>((wParam >> 16) & 0xFFFF));
        return Default(message, wParam, lParam);
    default: return Default(message, wParam, lParam);
    }
}

void Window_DispatchQueuedMessages(PlatformWindow* window)
{
    PlatformWindowMessage message;
    while (PlatformWindow_PopMessage(&message)) Window_Proc(window, message.message, message.wParam, message.lParam);
}
