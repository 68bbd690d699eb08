#include "runner/window/window_builtins.h"

#include <string>
#include <vector>

#include "graphics/display_device.h"
#include "platform/window/platform_window.h"
#include "runner/input/input_state.h"
#include "runner/window/main_window.h"
#include "runner/window/view_mapping.h"
#include "runtime/array.h"
#include "runtime/builtin_args.h"
#include "runtime/builtin_signature.h"
#include "runtime/function_registry.h"
#include "runtime/rvalue.h"

namespace {

void SetPointer(RValue* out, void* pointer)
{
    RValue_Release(out);
    out->ptr = pointer;
    out->flags = 0;
    out->kind = VALUE_PTR;
}

void SetBool(RValue* out, bool value) { RValue_SetReal(out, value ? 1 : 0); }

// --- Window ---

BUILTIN(F_WindowSetVisible) {}
BUILTIN(F_WindowGetVisible) { RValue_SetReal(result, 1); }
BUILTIN(F_WindowSetFullscreen) { Window_SetFullscreen(KVGB(args, 0)); }
BUILTIN(F_WindowGetFullscreen) { SetBool(result, Window_IsFullscreen()); }
BUILTIN(F_WindowSetNothing) {}
BUILTIN(F_WindowGetZero) { RValue_SetReal(result, 0); }
BUILTIN(F_WindowSetShowBorder) { Window_SetStyle(KVGB(args, 0)); }
BUILTIN(F_WindowGetShowBorder) { SetBool(result, Window_GetShowBorder()); }
BUILTIN(F_WindowSetCaption)
{
    const char* caption = KVGS(args, 0);
    Window_SetCaption(caption != nullptr ? caption : "", true);
}
BUILTIN(F_WindowGetCaption) { RValue_SetString(result, Window_GetCaption()); }
BUILTIN(F_WindowSetCursor) { Window_SetCursor(KVGI32(args, 0)); }
BUILTIN(F_WindowGetCursor) { RValue_SetReal(result, Window_GetCursor()); }
BUILTIN(F_WindowSetColour) { Window_SetColour(static_cast<uint32_t>(KVGI32(args, 0))); }
BUILTIN(F_WindowGetColour) { RValue_SetReal(result, Window_GetColour()); }
BUILTIN(F_WindowEnableBorderlessFullscreen) { Window_SetBorderlessAllowed(KVGB(args, 0)); }
BUILTIN(F_WindowGetBorderlessFullscreen) { SetBool(result, Window_GetBorderlessAllowed()); }
BUILTIN(F_WindowSetMinWidth) { Window_SetMinWidth(KVGI32(args, 0)); }
BUILTIN(F_WindowSetMaxWidth) { Window_SetMaxWidth(KVGI32(args, 0)); }
BUILTIN(F_WindowSetMinHeight) { Window_SetMinHeight(KVGI32(args, 0)); }
BUILTIN(F_WindowSetMaxHeight) { Window_SetMaxHeight(KVGI32(args, 0)); }
BUILTIN(F_WindowSetPosition) { Window_SetPosition(KVGI32(args, 0), KVGI32(args, 1)); }
BUILTIN(F_WindowSetSize) { Window_SetClientSize(KVGI32(args, 0), KVGI32(args, 1)); }
BUILTIN(F_WindowSetRectangle)
{
    Window_SetRectangle(KVGI32(args, 0), KVGI32(args, 1), KVGI32(args, 2), KVGI32(args, 3));
}
BUILTIN(F_WindowCentre) { Window_Centre(); }
BUILTIN(F_WindowGetX) { RValue_SetReal(result, Window_GetClientScreenX()); }
BUILTIN(F_WindowGetY) { RValue_SetReal(result, Window_GetClientScreenY()); }
BUILTIN(F_WindowGetWidth) { RValue_SetReal(result, Window_GetClientWidth()); }
BUILTIN(F_WindowGetHeight) { RValue_SetReal(result, Window_GetClientHeight()); }
BUILTIN(F_WindowGetVisibleRects)
{
    const std::vector<double> numbers =
        Window_GetVisibleRects(Window_Monitors(), KVGR(args, 0), KVGR(args, 1), KVGR(args, 2), KVGR(args, 3));
    RValue_SetNewArray(result);
    for (int32_t i = static_cast<int32_t>(numbers.size()) - 1; i >= 0; --i)
        RValue_SetReal(Array_PrepareWrite(result, i), numbers[static_cast<size_t>(i)]);
}
BUILTIN(F_WindowMinimise) { Window_Minimise(); }
BUILTIN(F_WindowRestore) { Window_Restore(); }
BUILTIN(F_WindowMouseGetX) { RValue_SetReal(result, Window_GetMouseX()); }
BUILTIN(F_WindowMouseGetY) { RValue_SetReal(result, Window_GetMouseY()); }
BUILTIN(F_WindowMouseSet) { Window_SetCursorPos(KVGI32(args, 0), KVGI32(args, 1)); }
BUILTIN(F_WindowMouseSetLocked) { Window_SetMouseLocked(KVGB(args, 0)); }
BUILTIN(F_WindowMouseGetLocked) { SetBool(result, Window_GetMouseLocked()); }
BUILTIN(F_WindowMouseGetDeltaX) { RValue_SetReal(result, Window_GetMouseDeltaX()); }
BUILTIN(F_WindowMouseGetDeltaY) { RValue_SetReal(result, Window_GetMouseDeltaY()); }
BUILTIN(F_WindowViewMouseGetX) { RValue_SetReal(result, Mouse_GetViewX(KVGI32(args, 0))); }
BUILTIN(F_WindowViewMouseGetY) { RValue_SetReal(result, Mouse_GetViewY(KVGI32(args, 0))); }
BUILTIN(F_WindowViewsMouseGetX) { RValue_SetReal(result, Mouse_GetRoomX(0)); }
BUILTIN(F_WindowViewsMouseGetY) { RValue_SetReal(result, Mouse_GetRoomY(0)); }

}  // namespace

// --- Clipboard and handles ---

BUILTIN(F_ClipboardHasText) { SetBool(result, PlatformClipboard_HasText()); }
BUILTIN(F_ClipboardGetText) { RValue_SetString(result, PlatformClipboard_GetText().c_str()); }
BUILTIN(F_ClipboardSetText)
{
    // The reader gives any value's text form.
    const char* text = KVGS(args, 0);
    PlatformClipboard_SetText(text != nullptr ? text : "");
}
BUILTIN(F_WindowHandle)
{
    PlatformWindow* window = Window_Main();
    SetPointer(result, window != nullptr ? static_cast<void*>(window->sdl) : nullptr);
}
BUILTIN(F_WindowDevice) { SetPointer(result, Display_Device().device); }

void Function_Window_Init()
{
    Function_Add("window_set_visible", F_WindowSetVisible, 1, true);
    Function_Add("window_get_visible", F_WindowGetVisible, 0, true);
    Function_Add("window_set_fullscreen", F_WindowSetFullscreen, 1, true);
    Function_Add("window_get_fullscreen", F_WindowGetFullscreen, 0, true);
    Function_Add("window_set_showicons", F_WindowSetNothing, 1, true);
    Function_Add("window_get_showicons", F_WindowGetZero, 0, true);
    Function_Add("window_set_stayontop", F_WindowSetNothing, 1, true);
    Function_Add("window_get_stayontop", F_WindowGetZero, 0, true);
    Function_Add("window_set_sizeable", F_WindowSetNothing, 1, true);
    Function_Add("window_get_sizeable", F_WindowGetZero, 0, true);
    Function_Add("window_set_showborder", F_WindowSetShowBorder, 1, true);
    Function_Add("window_get_showborder", F_WindowGetShowBorder, 0, true);
    Function_Add("window_set_caption", F_WindowSetCaption, 1, true);
    Function_Add("window_get_caption", F_WindowGetCaption, 0, true);
    Function_Add("window_set_cursor", F_WindowSetCursor, 1, true);
    Function_Add("window_get_cursor", F_WindowGetCursor, 0, true);
    Function_Add("window_set_color", F_WindowSetColour, 1, true);
    Function_Add("window_set_colour", F_WindowSetColour, 1, true);
    Function_Add("window_get_color", F_WindowGetColour, 0, true);
    Function_Add("window_get_colour", F_WindowGetColour, 0, true);
    Function_Add("window_enable_borderless_fullscreen", F_WindowEnableBorderlessFullscreen, 1, true);
    Function_Add("window_get_borderless_fullscreen", F_WindowGetBorderlessFullscreen, 0, true);
    Function_Add("window_set_min_width", F_WindowSetMinWidth, 1, true);
    Function_Add("window_set_max_width", F_WindowSetMaxWidth, 1, true);
    Function_Add("window_set_min_height", F_WindowSetMinHeight, 1, true);
    Function_Add("window_set_max_height", F_WindowSetMaxHeight, 1, true);
    Function_Add("window_set_position", F_WindowSetPosition, 2, true);
    Function_Add("window_set_size", F_WindowSetSize, 2, true);
    Function_Add("window_set_rectangle", F_WindowSetRectangle, 4, true);
    Function_Add("window_center", F_WindowCentre, 0, true);
    Function_Add("window_default", F_WindowSetNothing, 0, true);
    Function_Add("window_get_x", F_WindowGetX, 0, true);
    Function_Add("window_get_y", F_WindowGetY, 0, true);
    Function_Add("window_get_width", F_WindowGetWidth, 0, true);
    Function_Add("window_get_height", F_WindowGetHeight, 0, true);
    Function_Add("window_get_visible_rects", F_WindowGetVisibleRects, 4, true);
    Function_Add("window_minimise", F_WindowMinimise, 0, true);
    Function_Add("window_minimize", F_WindowMinimise, 0, true);
    Function_Add("window_restore", F_WindowRestore, 0, true);
    Function_Add("window_mouse_get_x", F_WindowMouseGetX, 0, true);
    Function_Add("window_mouse_get_y", F_WindowMouseGetY, 0, true);
    Function_Add("window_mouse_set", F_WindowMouseSet, 2, true);
    Function_Add("window_mouse_set_locked", F_WindowMouseSetLocked, 1, true);
    Function_Add("window_mouse_get_locked", F_WindowMouseGetLocked, 0, true);
    Function_Add("window_mouse_get_delta_x", F_WindowMouseGetDeltaX, 0, true);
    Function_Add("window_mouse_get_delta_y", F_WindowMouseGetDeltaY, 0, true);
    Function_Add("window_view_mouse_get_x", F_WindowViewMouseGetX, 1, true);
    Function_Add("window_view_mouse_get_y", F_WindowViewMouseGetY, 1, true);
    Function_Add("window_view_mouse_set", F_WindowSetNothing, 3, true);
    Function_Add("window_views_mouse_get_x", F_WindowViewsMouseGetX, 0, true);
    Function_Add("window_views_mouse_get_y", F_WindowViewsMouseGetY, 0, true);
    Function_Add("window_views_mouse_set", F_WindowSetNothing, 2, true);
}
