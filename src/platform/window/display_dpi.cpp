#include "platform/window/display_dpi.h"

#include <SDL.h>

bool PlatformDisplay_GetDpi(float* horizontal, float* vertical)
{
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
    float h = 0.0f;
    float v = 0.0f;
    if (SDL_GetDisplayDPI(0, nullptr, &h, &v) != 0 || h <= 0.0f || v <= 0.0f) return false;
    *horizontal = h;
    *vertical = v;
    return true;
}
