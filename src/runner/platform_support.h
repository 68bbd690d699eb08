// The platform services behind the engine's smaller built-ins: opening an
// address with the user's browser, the display's DPI, the device kind and
// operating-system type the game code was written against.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

// The address clean-up before it is opened: every "\" becomes "/", and a
// doubled "/" collapses to one unless it follows a colon ("file:///x" gives
// "file://x", "C:\a\\b" gives "C:/a/b").
std::string OpenURL_CleanAddress(const char* address);
// Opens the cleaned address with the user's preferred application: 0.0 when
// the opener started, else 1.0 after "OpenURL: ShellExecute failed\n" on the
// error console.
double OpenURL(const char* address);

// The screen's logical pixels per inch; 96 when the display does not say.
float Platform_GetDpiX();
float Platform_GetDpiY();
// Always -1 (no device kind) and 0 (the operating-system type the game code
// tests against).
int Platform_GetDeviceKind();
int Platform_GetOSType();
// The process's current folder.
std::string Platform_GetCurrentDirectory();

// A new ds_map describing the graphics adapter, as os_get_info hands it
// out: "video_adapter_description" (the renderer's text), the vendor,
// device, subsystem and revision ids and the three memory sizes (0: the
// GL device does not report them), and the pointer values
// "video_d3d11_device" (the device), "video_d3d11_context" and
// "video_d3d11_swapchain" (none: the GL device has no separate objects).
// Filled under "DsMutex"; returns the map's index.
int32_t Platform_GetAdapterInfoMap();
