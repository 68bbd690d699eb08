#include "runner/display_gui.h"

#include "runner/input/input_state.h"

namespace {
constexpr int32_t kRawMouseDevices = 10;
constexpr float kOffsetUnset = 2147483648.0f;
}  // namespace

ApplicationSurfaceSettings& AppSurface_Settings()
{
    static ApplicationSurfaceSettings settings;
    return settings;
}

GuiSettings& Gui_Settings()
{
    static GuiSettings settings;
    return settings;
}

void DisplayGui_Reset()
{
    AppSurface_Settings() = ApplicationSurfaceSettings();
    Gui_Settings() = GuiSettings();
}

void AppSurface_SetEnabled(bool enabled)
{
    ApplicationSurfaceSettings& surface = AppSurface_Settings();
    if (surface.enabled) {
        surface.savedWidth = surface.width;
        surface.savedHeight = surface.height;
    }
    surface.enabled = enabled;
}

namespace {

int32_t GuiExtent(int32_t set, int32_t window, int32_t surfaceExtent, float scale)
{
    const GuiSettings& gui = Gui_Settings();
    const ApplicationSurfaceSettings& surface = AppSurface_Settings();
    float extent = static_cast<float>(set);
    if (extent < 0) {
        const bool noSurface = surface.surfaceId == APPLICATION_SURFACE_NONE;
        extent = static_cast<float>(gui.maximise || noSurface ? window : surfaceExtent);
    }
    if (scale == 0.0f) scale = 1.0f;
    return static_cast<int32_t>(extent / scale);
}

}  // namespace

int32_t Display_GetGuiWidth(int32_t windowWidth)
{
    const GuiSettings& gui = Gui_Settings();
    return GuiExtent(gui.width, windowWidth, AppSurface_Settings().width, gui.xScale);
}

int32_t Display_GetGuiHeight(int32_t windowHeight)
{
    const GuiSettings& gui = Gui_Settings();
    return GuiExtent(gui.height, windowHeight, AppSurface_Settings().height, gui.yScale);
}

void Display_SetGuiSize(int32_t width, int32_t height)
{
    GuiSettings& gui = Gui_Settings();
    gui.width = width;
    gui.height = height;
    gui.maximise = false;
    gui.xOffset = gui.yOffset = kOffsetUnset;
    gui.xScale = gui.yScale = 1.0f;
}

void Display_SetGuiMaximise(int32_t count, const double* values)
{
    GuiSettings& gui = Gui_Settings();
    gui.maximise = true;
    gui.xOffset = gui.yOffset = kOffsetUnset;
    gui.xScale = gui.yScale = 1.0f;
    gui.width = gui.height = -1;
    if (count == 2 && values[0] == -1.0 && values[1] == -1.0) return;
    if (count > 0) gui.xScale = static_cast<float>(values[0]);
    if (count > 1) gui.yScale = static_cast<float>(values[1]);
    if (count > 2) gui.xOffset = static_cast<float>(values[2]);
    if (count > 3) gui.yOffset = static_cast<float>(values[3]);
}

void Gui_FromWindow(float x, float y, float* outX, float* outY)
{
    const float* m = GR_ScreenToRoomMatrix();
    *outX = x * m[0] + y * m[4] + m[12];
    *outY = x * m[1] + y * m[5] + m[13];
}

int32_t Input_GetRawMouseX(int32_t device)
{
    return device >= 0 && device < kRawMouseDevices ? IO_TouchSlots()[device].x : 0;
}

int32_t Input_GetRawMouseY(int32_t device)
{
    return device >= 0 && device < kRawMouseDevices ? IO_TouchSlots()[device].y : 0;
}
