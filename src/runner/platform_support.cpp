#include "runner/platform_support.h"

#include "platform/files/platform_files.h"
#include "platform/system/url_opener.h"
#include "platform/window/display_dpi.h"
#include "runtime/console.h"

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
