#include "runner/input/input_phases.h"

#include "runner/display_gui.h"
#include "runner/input/gestures.h"
#include "runner/input/input_state.h"
#include "runner/window/main_window.h"
#include "runner/window/view_mapping.h"
#include "runtime/instance.h"
#include "world/cameras.h"
#include "world/instance_lists.h"
#include "world/object_def.h"

namespace {

InputEventPerformer s_performer = nullptr;
InputEnterLeavePerformer s_enterLeave = nullptr;
bool s_overlayKeyboard = false;
bool s_overlayMouse = false;
bool s_windowVisible = true;

struct StoredMouse {
    float roomX = 0.0f;
    float roomY = 0.0f;
    int32_t windowX = 0;
    int32_t windowY = 0;
};
StoredMouse s_stored;

void Perform(int32_t type, int32_t number, bool pointTest)
{
    if (s_performer) s_performer(type, number, pointTest);
}

}  // namespace

void Input_SetEventPerformer(InputEventPerformer performer) { s_performer = performer; }
void Input_SetEnterLeavePerformer(InputEnterLeavePerformer performer) { s_enterLeave = performer; }

void Input_SetOverlayCapture(bool keyboard, bool mouse)
{
    s_overlayKeyboard = keyboard;
    s_overlayMouse = mouse;
}

void Input_SetWindowVisible(bool visible) { s_windowVisible = visible; }

void Run_KeyboardEvents()
{
    if (s_overlayKeyboard) return;
    const IOFrameState& frame = IO_FrameState();
    bool held = frame.anyKeyHeld || frame.anyKeyPressed;
    bool pressed = frame.anyKeyPressed != 0;
    bool released = frame.anyKeyReleased != 0;
    for (int32_t k = 8; k <= 255; ++k) {
        bool down = frame.keyHeld[k] || frame.keyPressed[k];
        if (down) {
            Perform(EVENT_KEYBOARD, k, false);
            held = true;
            if (frame.keyPressed[k]) {
                Perform(EVENT_KEYPRESS, k, false);
                pressed = true;
            }
        }
        if (frame.keyReleased[k]) {
            Perform(EVENT_KEYRELEASE, k, false);
            released = true;
        }
    }
    Perform(EVENT_KEYBOARD, held ? 1 : 0, false);
    Perform(EVENT_KEYPRESS, pressed ? 1 : 0, false);
    Perform(EVENT_KEYRELEASE, released ? 1 : 0, false);
}

void HandleMouse()
{
    if (!s_windowVisible || s_overlayMouse) return;
    // Gestures hit-test GUI-space instances at the position the previous
    // phase stored, so they run before this phase stores its own.
    Gesture_ProcessFrame();
    Input_StoreMousePositions();
    for (int32_t b = 1; b <= 3; ++b) {
        if (IO_Mouse_ButtonPressed(b, 0)) {
            Perform(EVENT_MOUSE, 3 + b, true);
            Perform(EVENT_MOUSE, 52 + b, false);
        }
    }
    bool any = false;
    for (int32_t b = 1; b <= 3; ++b) {
        if (IO_Mouse_ButtonDown(b, 0) || IO_Mouse_ButtonPressed(b, 0)) {
            any = true;
            Perform(EVENT_MOUSE, b - 1, true);
            Perform(EVENT_MOUSE, 49 + b, false);
        }
    }
    if (!any) Perform(EVENT_MOUSE, 3, true);
    for (int32_t b = 1; b <= 3; ++b) {
        if (IO_Mouse_ButtonReleased(b, 0)) {
            Perform(EVENT_MOUSE, 6 + b, true);
            Perform(EVENT_MOUSE, 55 + b, false);
        }
    }
    if (s_enterLeave) s_enterLeave();
    if (IO_WheelUp(0)) Perform(EVENT_MOUSE, 60, false);
    if (IO_WheelDown(0)) Perform(EVENT_MOUSE, 61, false);
}

void Input_StoreMousePositions()
{
    s_stored.roomX = Mouse_GetRoomX(0);
    s_stored.roomY = Mouse_GetRoomY(0);
    s_stored.windowX = Window_GetMouseX();
    s_stored.windowY = Window_GetMouseY();
}

float Input_StoredMouseRoomX() { return s_stored.roomX; }
float Input_StoredMouseRoomY() { return s_stored.roomY; }
int32_t Input_StoredMouseWindowX() { return s_stored.windowX; }
int32_t Input_StoredMouseWindowY() { return s_stored.windowY; }

void Input_MousePointFor(const CInstance* instance, float* x, float* y)
{
    switch (Instance_CollisionSpace(instance)) {
    case 2:
        Gui_FromWindow(static_cast<float>(s_stored.windowX), static_cast<float>(s_stored.windowY), x, y);
        return;
    case 1:
        Mouse_ViewSpacePoint(s_stored.roomX, s_stored.roomY, x, y);
        return;
    default:
        *x = s_stored.roomX;
        *y = s_stored.roomY;
        return;
    }
}

void Mouse_ViewSpacePoint(float x, float y, float* outX, float* outY)
{
    const auto wx = static_cast<float>(Window_GetMouseX());
    const auto wy = static_cast<float>(Window_GetMouseY());
    CRoom* room = Room_Current();
    if (room != nullptr && room->m_enableViews) {
        float vx = 0.0f, vy = 0.0f;
        if (RoomView* view = View_GetAtWindowPoint(wx, wy, &vx, &vy, false)) {
            if (CCamera* camera = Camera_Manager().GetCamera(view->cameraID)) {
                *outX = x - camera->viewX;
                *outY = y - camera->viewY;
                return;
            }
        }
    }
    View_WindowToRoom(wx, wy, outX, outY, false);
}
