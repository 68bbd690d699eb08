// The application-surface switches and the GUI size settings that the draw
// phase reads, and the mapping of window points into GUI space through the
// stored screen-to-room matrix. The display built-ins read and write them.
//
// Main thread only.
#pragma once

#include <cstdint>

// The id of "no application surface".
constexpr int32_t APPLICATION_SURFACE_NONE = static_cast<int32_t>(0xfeeedead);

struct ApplicationSurfaceSettings {
    bool enabled = true;
    bool drawEnabled = true;
    int32_t surfaceId = APPLICATION_SURFACE_NONE;
    int32_t width = 0;
    int32_t height = 0;
    // The size the draw phase puts back after the surface was switched off.
    int32_t savedWidth = 0;
    int32_t savedHeight = 0;
};
ApplicationSurfaceSettings& AppSurface_Settings();

struct GuiSettings {
    int32_t width = -1;  // -1: follow the application surface or the window
    int32_t height = -1;
    float xScale = 1.0f;
    float yScale = 1.0f;
    float xOffset = -1.0f;
    float yOffset = -1.0f;
    bool maximise = false;
};
GuiSettings& Gui_Settings();
// Back to the start values (both settings).
void DisplayGui_Reset();

// application_surface_enable: the current size is saved while the surface
// is on, then the flag changes.
void AppSurface_SetEnabled(bool enabled);

// The GUI width: the set width, else the window's client width (maximised,
// or no application surface) or the surface's width; divided by the x scale
// (0 counting as 1) and cut to an integer. The height likewise.
int32_t Display_GetGuiWidth(int32_t windowWidth);
int32_t Display_GetGuiHeight(int32_t windowHeight);
// display_set_gui_size: a fixed size, not maximised, scales 1.
void Display_SetGuiSize(int32_t width, int32_t height);
// display_set_gui_maximise with up to four values (x scale, y scale, x
// offset, y offset): maximised, size following the window; exactly two
// values of -1 keep the default scales.
void Display_SetGuiMaximise(int32_t count, const double* values);

// A window point through the stored screen-to-room matrix.
void Gui_FromWindow(float x, float y, float* outX, float* outY);
// The raw window position of a mouse device (0..9); 0 for any other.
int32_t Input_GetRawMouseX(int32_t device);
int32_t Input_GetRawMouseY(int32_t device);
