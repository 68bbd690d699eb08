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
