#include "runner/kavo_functions.h"

#include <cctype>
#include <cmath>
#include <string>

#include "data/containers/ds_map_index.h"
#include "data/files/file_sandbox.h"
#include "platform/system/clock.h"
#include "platform/system/system_info.h"
#include "runner/command_line.h"
#include "runner/data_file.h"
#include "runner/display_gui.h"
#include "runner/hash_cloud_builtins.h"
#include "runner/input/input_builtins.h"
#include "runner/input/input_state.h"
#include "runner/pause_event.h"
#include "runner/platform_support.h"
#include "runner/shared_runner_block.h"
#include "runner/video_builtins.h"
#include "runner/window/main_window.h"
#include "runner/window/view_mapping.h"
#include "runtime/array.h"
#include "runtime/builtin_args.h"
#include "runtime/builtin_variables.h"
#include "runtime/error.h"
#include "runtime/function_registry.h"

namespace {

constexpr int32_t kRawMouseDevices = 10;
constexpr size_t kUrlLimit = 1024;

int32_t WindowWidth() { return SharedRunnerBlock_Get().clientWidth; }
int32_t WindowHeight() { return SharedRunnerBlock_Get().clientHeight; }

bool InWallpaperMode() { return Runner_Options().wallpaper; }

}  // namespace

// --- Application surface and release mode ---

BUILTIN(F_ApplicationSurfaceEnable) { AppSurface_SetEnabled(KVGR(args, 0) > 0.5); }

BUILTIN(F_ApplicationSurfaceIsEnabled) { RValue_SetReal(result, AppSurface_Settings().enabled ? 1 : 0); }

BUILTIN(F_ApplicationSurfaceDrawEnable) { AppSurface_Settings().drawEnabled = KVGR(args, 0) > 0.5; }

BUILTIN(F_ApplicationSurfaceIsDrawEnabled) { RValue_SetReal(result, AppSurface_Settings().drawEnabled ? 1 : 0); }

// The window rectangle the application surface is drawn into. Letterboxing
// belongs to the surface drawing, which is not built: the surface fills the
// window.
BUILTIN(F_ApplicationGetPosition)
{
    RValue_SetNewArray(result);
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    Window_GetAppSurfaceRect(&x1, &y1, &x2, &y2);
    const double corners[4] = {static_cast<double>(x1), static_cast<double>(y1), static_cast<double>(x2),
                               static_cast<double>(y2)};
    for (int32_t i = 3; i >= 0; --i) RValue_SetReal(Array_PrepareWrite(result, i), corners[i]);
}

BUILTIN(F_BslReleaseMode)
{
    if (InWallpaperMode()) return;
    Function_SetArgumentChecks(KVGR(args, 0) < 0.5);
}

BUILTIN(F_CodeIsCompiled) { RValue_SetReal(result, 1); }

BUILTIN(F_ExtensionStubfuncString) { RValue_SetString(result, ""); }

// --- GUI and display ---

BUILTIN(F_DisplayGetGuiWidth) { RValue_SetReal(result, Display_GetGuiWidth(WindowWidth())); }

BUILTIN(F_DisplayGetGuiHeight) { RValue_SetReal(result, Display_GetGuiHeight(WindowHeight())); }

BUILTIN(F_DisplaySetGuiSize)
{
    Display_SetGuiSize(KVGI32(args, 0), KVGI32(args, 1));
    RValue_SetReal(result, 0);
}

BUILTIN(F_DisplaySetGuiMaximise)
{
    double values[4] = {};
    const int32_t count = argc < 4 ? argc : 4;
    for (int32_t i = 0; i < count; ++i) values[i] = KVGR(args, i);
    Display_SetGuiMaximise(count, values);
}

BUILTIN(F_DisplayGetDpiX) { RValue_SetReal(result, Platform_GetDpiX()); }

BUILTIN(F_DisplayGetDpiY) { RValue_SetReal(result, Platform_GetDpiY()); }

BUILTIN(F_WindowHasFocus) { RValue_SetReal(result, Window_IsForeground() ? 1 : 0); }

BUILTIN(F_OsIsPaused) { RValue_SetReal(result, PauseEvent_IsActive() ? 1 : 0); }

// --- Device and operating system ---

BUILTIN(F_DeviceMouseRawX) { RValue_SetReal(result, Input_GetRawMouseX(KVGI32(args, 0))); }

BUILTIN(F_DeviceMouseRawY) { RValue_SetReal(result, Input_GetRawMouseY(KVGI32(args, 0))); }

BUILTIN(F_DeviceMouseXToGui)
{
    const int32_t device = KVGI32(args, 0);
    if (device < 0 || device >= kRawMouseDevices) return;
    const float* m = GR_ScreenToRoomMatrix();
    const float x = static_cast<float>(Input_GetRawMouseX(device));
    const float y = static_cast<float>(Input_GetRawMouseY(device));
    RValue_SetReal(result, std::floor(x * m[0] + y * m[4] + m[12]));
}

BUILTIN(F_DeviceMouseYToGui)
{
    const int32_t device = KVGI32(args, 0);
    if (device < 0 || device >= kRawMouseDevices) return;
    const float* m = GR_ScreenToRoomMatrix();
    const float x = static_cast<float>(Input_GetRawMouseX(device));
    const float y = static_cast<float>(Input_GetRawMouseY(device));
    RValue_SetReal(result, std::floor(x * m[1] + y * m[5] + m[13]));
}

// Nothing on this platform tilts or opens a keypad.
BUILTIN(F_ReturnZero) { RValue_SetReal(result, 0); }

BUILTIN(F_GetTimer) { RValue_SetReal(result, static_cast<double>(Timing_GetMicroseconds())); }

BUILTIN(F_OsGetConfig)
{
    const std::string& config = Game_Header().configName;
    RValue_SetString(result, config.empty() ? "Default" : config.c_str());
}

BUILTIN(F_OsGetLanguage) { RValue_SetString(result, Platform_GetLanguage().c_str()); }

BUILTIN(F_OsGetRegion) { RValue_SetString(result, Platform_GetRegion().c_str()); }

// The adapter entries read as an unknown adapter until the graphics device
// describes its own.
BUILTIN(F_OsGetInfo)
{
    const int32_t map = Platform_GetAdapterInfoMap();
    const std::string udid = Platform_GetMachineGuid();
    if (udid != "NOT YET SUPPORTED") DsMap_AddString(map, "udid", udid.substr(0, 2047).c_str());
    DsMap_AddReal(map, "is64bit", 1);
    RValue_SetRefValue(result, REFTYPE_DS_MAP, map);
}

BUILTIN(F_OsIsNetworkConnected)
{
    const int32_t attempt = argc >= 1 ? KVGI32(args, 0) : 1;
    if (attempt < 0 || attempt > 3) {
        Error_Raise("os_is_network_connected called with unsupported attempt_connection parameter (%d)\n", attempt);
        return;
    }
    RValue_SetBool(result, Network_IsConnected());
}

BUILTIN(F_OsPowersaveEnable) { KVGB(args, 0); }

BUILTIN(F_OsSetOrientationLock)
{
    KVGB(args, 0);
    KVGB(args, 1);
    RValue_SetReal(result, 0);
}

BUILTIN(F_UrlGetDomain) { RValue_SetString(result, "localhost"); }

BUILTIN(F_ShopLeaveRating)
{
    for (int i = 0; i < 4; ++i) KVGS(args, i);
}

// --- Opening addresses ---

namespace {

void OpenUrlValue(RValue* result, const RValue* url)
{
    RValue_SetReal(result, 0);
    if (RValue_Kind(url) != VALUE_STRING) {
        Error_Raise("Illegal argument type");
        return;
    }
    const std::string text = RValue_TextOrEmpty(url);
    const size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 1) {
        // A bare name (or a drive path) is a file of the save area or the
        // bundle, opened as a file address.
        std::string path;
        if (!File_ExistsInSaveArea(text.c_str()) || !File_MapToSaveArea(text.c_str(), &path)) {
            path.clear();
            if (File_ExistsInBundle(text.c_str())) File_MapToBundle(text.c_str(), &path);
        }
        if (path.empty()) {
            Error_Raise("Protocol missing from URL. Should start with http, https, mailto etc or reference a saved "
                        "or included file.");
            return;
        }
        const std::string address = ("file:/" + path).substr(0, kUrlLimit - 1);
        RValue_SetReal(result, OpenURL(address.c_str()));
        return;
    }
    auto startsWithNoCase = [&](const char* prefix, size_t n) {
        if (text.size() < n) return false;
        for (size_t i = 0; i < n; ++i)
            if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
        return true;
    };
    if (!startsWithNoCase("file:/", 6) && !startsWithNoCase("javascript:", 11)) {
        RValue_SetReal(result, OpenURL(text.c_str()));
        return;
    }
    Error_Raise("Requested URI protocol is not supported.");
}

void UrlOpenNamed(RValue* result, int argc, RValue* args, const char* name)
{
    if (InWallpaperMode()) {
        Error_Raise("Error :: %s invalid in a Live Wallpaper\n", name);
        return;
    }
    if (argc < 1) {
        Error_Raise("Illegal argument count");
        return;
    }
    OpenUrlValue(result, &args[0]);
}

}  // namespace

BUILTIN(F_UrlOpen)
{
    if (InWallpaperMode()) {
        Error_Raise("Error :: %s invalid in a Live Wallpaper\n", "url_open");
        return;
    }
    RValue_SetReal(result, 0);
    if (argc != 1) {
        Error_Raise("Illegal argument count");
        return;
    }
    OpenUrlValue(result, &args[0]);
}

BUILTIN(F_UrlOpenExt) { UrlOpenNamed(result, argc, args, "url_open_ext"); }

BUILTIN(F_UrlOpenFull) { UrlOpenNamed(result, argc, args, "url_open_full"); }

void KavoFunctions_Register()
{
    Function_Add("application_surface_enable", F_ApplicationSurfaceEnable, 1, true);
    Function_Add("application_surface_is_enabled", F_ApplicationSurfaceIsEnabled, 0, true);
    Function_Add("application_surface_draw_enable", F_ApplicationSurfaceDrawEnable, 1, true);
    Function_Add("application_surface_is_draw_enabled", F_ApplicationSurfaceIsDrawEnabled, 0, true);
    Function_Add("application_get_position", F_ApplicationGetPosition, 0, true);
    Function_Add("bsl_release_mode", F_BslReleaseMode, 1, true);
    Function_Add("code_is_compiled", F_CodeIsCompiled, 0, true);
    Function_Add("extension_stubfunc_string", F_ExtensionStubfuncString, 0, true);
    Function_Add("display_get_gui_width", F_DisplayGetGuiWidth, 0, true);
    Function_Add("display_get_gui_height", F_DisplayGetGuiHeight, 0, true);
    Function_Add("display_set_gui_size", F_DisplaySetGuiSize, 2, true);
    Function_Add("display_set_gui_maximise", F_DisplaySetGuiMaximise, 2, true);
    Function_Add("display_set_gui_maximize", F_DisplaySetGuiMaximise, 2, true);
    Function_Add("display_get_dpi_x", F_DisplayGetDpiX, 0, true);
    Function_Add("display_get_dpi_y", F_DisplayGetDpiY, 0, true);
    Function_Add("window_has_focus", F_WindowHasFocus, 0, true);
    Function_Add("os_is_paused", F_OsIsPaused, 0, true);
    Function_Add("device_mouse_check_button", F_DeviceMouseCheckButton, 2, true);
    Function_Add("device_mouse_check_button_pressed", F_DeviceMouseCheckButtonPressed, 2, true);
    Function_Add("device_mouse_check_button_released", F_DeviceMouseCheckButtonReleased, 2, true);
    Function_Add("device_mouse_x", F_DeviceMouseX, 1, true);
    Function_Add("device_mouse_y", F_DeviceMouseY, 1, true);
    Function_Add("device_mouse_raw_x", F_DeviceMouseRawX, 1, true);
    Function_Add("device_mouse_raw_y", F_DeviceMouseRawY, 1, true);
    Function_Add("device_mouse_x_to_gui", F_DeviceMouseXToGui, 1, true);
    Function_Add("device_mouse_y_to_gui", F_DeviceMouseYToGui, 1, true);
    Function_Add("device_get_tilt_x", F_ReturnZero, 0, true);
    Function_Add("device_get_tilt_y", F_ReturnZero, 0, true);
    Function_Add("device_get_tilt_z", F_ReturnZero, 0, true);
    Function_Add("device_is_keypad_open", F_ReturnZero, 0, true);
    Function_Add("Kavo_IsKeypadOpen", F_ReturnZero, 0, true);
    Function_Add("get_timer", F_GetTimer, 0, true);
    Function_Add("os_get_config", F_OsGetConfig, 0, true);
    Function_Add("os_get_language", F_OsGetLanguage, 0, true);
    Function_Add("os_get_region", F_OsGetRegion, 0, true);
    Function_Add("os_get_info", F_OsGetInfo, 0, true);
    Function_Add("os_is_network_connected", F_OsIsNetworkConnected, 0, true);
    Function_Add("os_request_permission", F_ReturnZero, 1, true);
    Function_Add("os_check_permission", F_ReturnZero, 1, true);
    Function_Add("os_powersave_enable", F_OsPowersaveEnable, 1, true);
    Function_Add("os_lock_orientation", F_ReturnZero, 1, true);
    Function_Add("os_set_orientation_lock", F_OsSetOrientationLock, 2, true);
    Function_Add("url_get_domain", F_UrlGetDomain, 1, true);
    Function_Add("shop_leave_rating", F_ShopLeaveRating, 4, true);
    Function_Add("virtual_key_add", F_VirtualKeyAdd, 5, true);
    Function_Add("virtual_key_delete", F_VirtualKeyDelete, 1, true);
    Function_Add("virtual_key_show", F_VirtualKeyShow, 1, true);
    Function_Add("virtual_key_hide", F_VirtualKeyHide, 1, true);
    Function_Add("url_open", F_UrlOpen, 1, true);
    Function_Add("url_open_ext", F_UrlOpenExt, 2, true);
    Function_Add("url_open_full", F_UrlOpenFull, 3, true);
    Function_Add("debug_input_record", F_DebugInputRecord, 1, true);
    Function_Add("debug_input_save", F_DebugInputSave, 1, true);
    Function_Add("debug_input_playback", F_DebugInputPlayback, 1, true);
    Function_Add("md5_string_utf8", F_Md5StringUtf8, 1, true);
    Function_Add("md5_string_unicode", F_Md5StringUnicode, 1, true);
    Function_Add("md5_file", F_Md5File, 1, true);
    Function_Add("sha1_string_utf8", F_Sha1StringUtf8, 1, true);
    Function_Add("sha1_string_unicode", F_Sha1StringUnicode, 1, true);
    Function_Add("sha1_file", F_Sha1File, 1, true);
    Function_Add("base64_encode", F_Base64Encode, 1, true);
    Function_Add("base64_decode", F_Base64Decode, 1, true);
    Function_Add("cloud_file_save", F_CloudFileSave, 2, true);
    Function_Add("cloud_string_save", F_CloudStringSave, 2, true);
    Function_Add("cloud_synchronise", F_CloudSynchronise, 0, true);
    Video_RegisterBuiltins();
}

namespace {

bool GetZero(CInstance*, int32_t, RValue* out)
{
    RValue_SetReal(out, 0);
    return true;
}
bool GetMinusOne(CInstance*, int32_t, RValue* out)
{
    RValue_SetReal(out, -1);
    return true;
}
bool GetOsVersion(CInstance*, int32_t, RValue* out)
{
    RValue_SetReal(out, Platform_GetOSVersion());
    return true;
}
bool GetBrowserWidth(CInstance*, int32_t, RValue* out)
{
    RValue_SetReal(out, WindowWidth());
    return true;
}
bool GetBrowserHeight(CInstance*, int32_t, RValue* out)
{
    RValue_SetReal(out, WindowHeight());
    return true;
}

}  // namespace

void KavoFunctions_RegisterVariables()
{
    Variable_BuiltIn_Add("os_type", &GetZero, nullptr, 0);
    Variable_BuiltIn_Add("os_device", &GetMinusOne, nullptr, 0);
    Variable_BuiltIn_Add("os_version", &GetOsVersion, nullptr, 0);
    Variable_BuiltIn_Add("os_browser", &GetMinusOne, nullptr, 0);
    Variable_BuiltIn_Add("browser_width", &GetBrowserWidth, nullptr, 0);
    Variable_BuiltIn_Add("browser_height", &GetBrowserHeight, nullptr, 0);
}
