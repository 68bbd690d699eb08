#include "runner/platform_support.h"

#include "data/containers/ds_map_index.h"
#include "data/containers/ds_tables.h"
#include "graphics/display_device.h"
#include "platform/files/platform_files.h"
#include "platform/system/url_opener.h"
#include "platform/window/display_dpi.h"
#include "runtime/console.h"
#include "runtime/rvalue.h"

namespace {
constexpr float kDefaultDpi = 96.0f;
}  // namespace

std::string OpenURL_CleanAddress(const char* address)
{
    std::string text = address != nullptr ? address : "";
    for (char& c : text)
        if (c == '\\') c = '/';
    size_t i = 0;
    while (i + 1 < text.size()) {
        if (text[i] == '/' && text[i + 1] == '/') {
            if (i > 0 && text[i - 1] == ':') {
                // The pair after a scheme's colon stays; look on past it.
                ++i;
                continue;
            }
            text.erase(i, 1);
            continue;
        }
        ++i;
    }
    return text;
}

double OpenURL(const char* address)
{
    const std::string cleaned = OpenURL_CleanAddress(address);
    if (!Platform_OpenAddress(cleaned.c_str())) {
        g_pErrorConsole->Output("OpenURL: ShellExecute failed\n");
        return 1.0;
    }
    return 0.0;
}

float Platform_GetDpiX()
{
    float x = kDefaultDpi;
    float y = kDefaultDpi;
    PlatformDisplay_GetDpi(&x, &y);
    return x;
}

float Platform_GetDpiY()
{
    float x = kDefaultDpi;
    float y = kDefaultDpi;
    PlatformDisplay_GetDpi(&x, &y);
    return y;
}

int Platform_GetDeviceKind() { return -1; }
int Platform_GetOSType() { return 0; }

std::string Platform_GetCurrentDirectory() { return PlatformFiles_CurrentFolder(); }

namespace {
void AddPointer(int32_t map, const char* key, void* pointer)
{
    RValue value;
    value.ptr = pointer;
    value.flags = 0;
    value.kind = VALUE_PTR;
    DsMap_AddValueByName(map, key, &value);
}
}  // namespace

int32_t Platform_GetAdapterInfoMap()
{
    DsMutexGuard lock;
    const int32_t map = DsMap_CreateWithValues(0);
    const DisplayDevice& device = Display_Device();
    const DisplayBackend& backend = Display_Backend();
    std::string description;
    if (device.device != nullptr && backend.adapter != nullptr) description = backend.adapter(device.device).renderer;
    DsMap_AddString(map, "video_adapter_description", description.c_str());
    for (const char* key : {"video_adapter_vendorid", "video_adapter_deviceid", "video_adapter_subsysid",
                            "video_adapter_revision", "video_adapter_dedicatedvideomemory",
                            "video_adapter_dedicatedsystemmemory", "video_adapter_sharedsystemmemory"})
        DsMap_AddReal(map, key, 0);
    AddPointer(map, "video_d3d11_device", device.device);
    AddPointer(map, "video_d3d11_context", nullptr);
    AddPointer(map, "video_d3d11_swapchain", nullptr);
    return map;
}
