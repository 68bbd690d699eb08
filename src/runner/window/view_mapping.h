// Where the views of the last frame were drawn (their ports and cameras),
// and window (client-area) points turned into room points through them.
// The view update of the draw phase fills the port slots each frame; the
// mouse variables and built-ins read them.
//
// Main thread only.
#pragma once

#include <cstdint>

struct RoomView;

constexpr int32_t kViewPortSlots = 32;

struct ViewPortSlot {
    bool inUse = false;
    float xview = 0, yview = 0, wview = 0, hview = 0;
    float xport = 0, yport = 0, wport = 0, hport = 0;
    float angle = 0;
    int32_t surface = -1;
    int32_t camera = -1;
};

// Index above 31: nothing. Stores the slot and marks it in use.
void ViewPort_Set(int32_t index, float xport, float yport, float wport, float hport, float xview, float yview,
                  float wview, float hview, float angle, int32_t surface, int32_t camera);
void ViewPort_Clear(int32_t index);
// Every slot unused, the application surface in use.
void ViewPort_ResetAll();
const ViewPortSlot* ViewPort_Get(int32_t index);
int32_t ViewPort_InUseCount();
// The port scale factors of the view update (application-surface size over
// the bounding box of the visible ports); 1 after a room draw or load.
void ViewPort_SetScale(float scaleX, float scaleY);
void ViewPort_GetScale(float* scaleX, float* scaleY);
// Whether the frame was drawn through the application surface (letterboxing
// applies only then).
void ViewPort_SetAppSurfaceInUse(bool inUse);

// The application surface's rectangle inside the back buffer.
void Window_GetAppSurfaceRect(int32_t* x1, int32_t* y1, int32_t* x2, int32_t* y2);
// A window point in slot coordinates, through the slot's camera when asked;
// false (outputs untouched) for a slot not in use or without a port.
bool ViewPort_WindowToRoom(int32_t slot, float wx, float wy, float* x, float* y, bool applyCamera);
// Through the topmost visible view under the point (the last one tried when
// none contains it), else by the ratio of room to client size.
void View_WindowToRoom(float wx, float wy, float* x, float* y, bool applyCamera);
// The index of the view under the point; -1 without a room or view there.
int32_t View_FindAtWindowPoint(float wx, float wy);
RoomView* View_GetAtWindowPoint(float wx, float wy, float* x, float* y, bool applyCamera);
// window_view_mouse_get_x/_y: mouse device 0 through a view's slot; 0 for
// a view outside 0..31 or a slot not set up.
float Mouse_GetViewX(int32_t view);
float Mouse_GetViewY(int32_t view);
// A room point in a slot's port pixels, through the slot's camera when the
// slot is in use and its view has a size; the rounded point otherwise.
void ViewPort_RoomToPort(int32_t slot, float rx, float ry, int32_t* x, int32_t* y);
