#include "runner/input/interaction_builtins.h"

#include "runner/highscore_table.h"
#include "runner/input/input_builtins.h"
#include "runner/input/input_state.h"
#include "runner/input/keyboard_direct.h"
#include "runner/window/main_window.h"
#include "runtime/builtin_args.h"
#include "runtime/builtin_signature.h"
#include "runtime/console.h"
#include "runtime/error.h"
#include "runtime/function_registry.h"
#include "runtime/runner_hooks.h"
#include "runtime/rvalue.h"
#include "runtime/value_text.h"

#include <string>

namespace {

bool s_doubleClickEnabled = true;
// The highscore file is read once, on the first highscore built-in that
// needs the table.
bool s_scoresLoaded = false;

void EnsureScoresLoaded()
{
    if (s_scoresLoaded) return;
    s_scoresLoaded = true;
    Score_Load();
}

using KeyTest = bool (*)(int32_t key);

// 0 asks that no key has the state, 1 that some key has it; other codes ask
// for themselves, and codes outside the table answer false.
bool CheckKeys(int32_t key, KeyTest test)
{
    if (key == 0 || key == 1) {
        bool any = false;
        for (int32_t k = 0; k < kInputKeyCount && !any; ++k) any = test(k);
        return key == 1 ? any : !any;
    }
    return test(key);
}

void SetBoolResult(RValue* result, bool value) { RValue_SetReal(result, value ? 1.0 : 0.0); }

}  // namespace

bool Keyboard_Check(int32_t key) { return CheckKeys(key, &IO_KeyIsDown); }
bool Keyboard_CheckPressed(int32_t key) { return CheckKeys(key, &IO_KeyWasPressed); }
bool Keyboard_CheckReleased(int32_t key) { return CheckKeys(key, &IO_KeyWasReleased); }

bool Mouse_DoubleClickEnabled() { return s_doubleClickEnabled; }
void Mouse_SetDoubleClickEnabled(bool enabled) { s_doubleClickEnabled = enabled; }

BUILTIN(F_KeyboardCheck) { SetBoolResult(result, Keyboard_Check(KVGI32(args, 0))); }
BUILTIN(F_KeyboardCheckPressed) { SetBoolResult(result, Keyboard_CheckPressed(KVGI32(args, 0))); }
BUILTIN(F_KeyboardCheckReleased) { SetBoolResult(result, Keyboard_CheckReleased(KVGI32(args, 0))); }

BUILTIN(F_KeyboardSetMap) { IO_SetKeyMap(KVGI32(args, 0), KVGI32(args, 1)); }

BUILTIN(F_KeyboardGetMap) { RValue_SetReal(result, IO_MapKey(KVGI32(args, 0))); }

BUILTIN(F_KeyboardUnsetMap)
{
    for (int32_t key = 0; key < kInputKeyCount; ++key) IO_SetKeyMap(key, key);
}

// The clears first take in what the window has queued, so a key or click
// already on its way is cleared with the rest.
BUILTIN(F_KeyboardClear)
{
    const int32_t key = KVGI32(args, 0);
    Window_ProcessMessages();
    IO_ClearKey(key);
}

BUILTIN(F_MouseWheelUp) { SetBoolResult(result, IO_WheelUp(0)); }
BUILTIN(F_MouseWheelDown) { SetBoolResult(result, IO_WheelDown(0)); }

BUILTIN(F_MouseClear)
{
    const int32_t button = KVGI32(args, 0);
    Window_ProcessMessages();
    if (button == -1) {
        for (int32_t b = 1; b <= kInputMouseButtons; ++b) IO_ClearMouseButton(b, 0);
    } else {
        IO_ClearMouseButton(button, 0);
    }
}

BUILTIN(F_IoClear)
{
    Window_ProcessMessages();
    IO_Clear();
}

BUILTIN(F_DeviceMouseDbclickEnable) { Mouse_SetDoubleClickEnabled(KVGB(args, 0)); }

BUILTIN(F_BrowserInputCapture) {}

BUILTIN(F_ShowMessage)
{
    TextBuilder text{};
    text.AppendValue(&args[0]);
    ShowMessageBox(text.Text());
    text.Free();
    IO_Clear();
}

// The text is the error's whole message, never a format: "%d" in it stays as
// written. The abort flag is read for its argument check only.
BUILTIN(F_ShowError)
{
    TextBuilder text{};
    text.AppendValue(&args[0]);
    (void)KVGB(args, 1);
    std::string message = text.Text();
    text.Free();
    Error_Raise("%s", message.c_str());
}

BUILTIN(F_ShowInfo)
{
    g_pMainConsole->Output("show_info(str) not supported\n");
    IO_Clear();
}

BUILTIN(F_LoadInfo)
{
    g_pMainConsole->Output("load_info(str) not supported\n");
    RValue_SetReal(result, 0.0);
}

BUILTIN(F_HighscoreClear)
{
    s_scoresLoaded = true;
    Score_Clear();
}

BUILTIN(F_HighscoreAdd)
{
    EnsureScoresLoaded();
    TextBuilder name{};
    name.AppendValue(&args[0]);
    const std::string text = name.Text();
    name.Free();
    Score_Add(text, KVGI32(args, 1));
}

BUILTIN(F_HighscoreValue)
{
    EnsureScoresLoaded();
    RValue_SetReal(result, Score_GetValue(KVGI32(args, 0)));
}

BUILTIN(F_HighscoreName)
{
    EnsureScoresLoaded();
    RValue_SetString(result, Score_GetName(KVGI32(args, 0)).c_str());
}

BUILTIN(F_KeyboardVirtualSetPosition) { Keyboard_SetImePosition(KVGI32(args, 0), KVGI32(args, 1)); }

void Function_Interaction_Init()
{
    Function_Add("keyboard_check", &F_KeyboardCheck, 1, true);
    Function_Add("keyboard_check_pressed", &F_KeyboardCheckPressed, 1, true);
    Function_Add("keyboard_check_released", &F_KeyboardCheckReleased, 1, true);
    Function_Add("keyboard_check_direct", &F_KeyboardCheckDirect, 1, true);
    Function_Add("keyboard_key_press", &F_KeyboardKeyPress, 1, true);
    Function_Add("keyboard_key_release", &F_KeyboardKeyRelease, 1, true);
    Function_Add("keyboard_get_numlock", &F_KeyboardGetNumlock, 0, true);
    Function_Add("keyboard_set_numlock", &F_KeyboardSetNumlock, 1, true);
    Function_Add("keyboard_set_map", &F_KeyboardSetMap, 2, true);
    Function_Add("keyboard_get_map", &F_KeyboardGetMap, 1, true);
    Function_Add("keyboard_unset_map", &F_KeyboardUnsetMap, 0, true);
    Function_Add("keyboard_clear", &F_KeyboardClear, 1, true);
    Function_Add("mouse_check_button", &F_MouseCheckButton, 1, true);
    Function_Add("mouse_check_button_pressed", &F_MouseCheckButtonPressed, 1, true);
    Function_Add("mouse_check_button_released", &F_MouseCheckButtonReleased, 1, true);
    Function_Add("mouse_wheel_up", &F_MouseWheelUp, 0, true);
    Function_Add("mouse_wheel_down", &F_MouseWheelDown, 0, true);
    Function_Add("mouse_clear", &F_MouseClear, 1, true);
    Function_Add("io_clear", &F_IoClear, 0, true);
    Function_Add("device_mouse_dbclick_enable", &F_DeviceMouseDbclickEnable, 1, true);
    Function_Add("browser_input_capture", &F_BrowserInputCapture, 1, true);
    Function_Add("show_message", &F_ShowMessage, 1, true);
    Function_Add("show_error", &F_ShowError, 2, true);
    Function_Add("show_info", &F_ShowInfo, 0, true);
    Function_Add("load_info", &F_LoadInfo, 1, true);
    Function_Add("highscore_clear", &F_HighscoreClear, 0, true);
    Function_Add("highscore_add", &F_HighscoreAdd, 2, true);
    Function_Add("highscore_value", &F_HighscoreValue, 1, true);
    Function_Add("highscore_name", &F_HighscoreName, 1, true);
    Function_Add("keyboard_virtual_show", &F_KeyboardVirtualShow, 4, true);
    Function_Add("keyboard_virtual_hide", &F_KeyboardVirtualHide, 0, true);
    Function_Add("keyboard_virtual_status", &F_KeyboardVirtualStatus, 0, true);
    Function_Add("keyboard_virtual_height", &F_KeyboardVirtualHeight, 0, true);
    Function_Add("keyboard_virtual_set_position", &F_KeyboardVirtualSetPosition, 2, true);
}
