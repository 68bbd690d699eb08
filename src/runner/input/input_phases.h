// The keyboard and mouse phases of the step: they turn the frame's input
// state into Keyboard (5), Key Press (9), Key Release (10) and Mouse (6)
// events. Which instances receive an event is the event dispatch's business;
// the phases hand each event to the installed performer.
#pragma once

#include <cstdint>

// Performs event (type, number) on every eligible instance of every object
// that has it; with `pointTest` only on those containing the mouse point.
using InputEventPerformer = void (*)(int32_t type, int32_t number, bool pointTest);
void Input_SetEventPerformer(InputEventPerformer performer);
// Mouse enter and leave need the per-instance mouse-over state; the
// dispatch side installs it. Without one the phase skips them.
using InputEnterLeavePerformer = void (*)();
void Input_SetEnterLeavePerformer(InputEnterLeavePerformer performer);
// Whether the debug overlay takes the keyboard or mouse this frame.
void Input_SetOverlayCapture(bool keyboard, bool mouse);
// The window's visible flag (window_get_visible); the mouse phase runs only
// while it is set.
void Input_SetWindowVisible(bool visible);

void Run_KeyboardEvents();
void HandleMouse();

class CInstance;

// The mouse phase keeps device 0's position (room and window) as it stood
// when the phase began; every point test of the phase reads these.
void Input_StoreMousePositions();
float Input_StoredMouseRoomX();
float Input_StoredMouseRoomY();
int32_t Input_StoredMouseWindowX();
int32_t Input_StoredMouseWindowY();
// The point an instance's mouse tests use, by its collision space: room
// instances the stored room position, GUI-display ones the stored window
// position through the GUI transform, view-relative ones the room position
// relative to the view under the pointer (Mouse_ViewSpacePoint).
void Input_MousePointFor(const CInstance* instance, float* x, float* y);
// A room point relative to the camera of the view under device 0's window
// position; without views (or a camera there), the window position through
// the views without their cameras.
void Mouse_ViewSpacePoint(float x, float y, float* outX, float* outY);
