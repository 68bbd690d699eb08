// The interaction family of built-ins: keyboard and mouse queries of the
// frame's input state, key maps, clearing input, the message and error
// boxes and the on-screen keyboard switches. Argument reading and results
// only; the state lives in input_state and keyboard_direct.
#pragma once

#include <cstdint>

class CInstance;
struct RValue;

// The core of keyboard_check, which game code also calls directly: 0 asks
// that no key 0..255 is held, 1 that any is, 2..255 that key; anything else
// is false.
bool Keyboard_Check(int32_t key);
bool Keyboard_CheckPressed(int32_t key);
bool Keyboard_CheckReleased(int32_t key);

// Whether a click pair counts as a double click (device_mouse_dbclick_enable;
// on at start).
bool Mouse_DoubleClickEnabled();
void Mouse_SetDoubleClickEnabled(bool enabled);

// Registers the family in its order.
void Function_Interaction_Init();

void F_KeyboardCheck(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_KeyboardCheckPressed(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_KeyboardCheckReleased(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_KeyboardSetMap(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_KeyboardGetMap(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_KeyboardUnsetMap(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_KeyboardClear(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MouseWheelUp(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MouseWheelDown(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MouseClear(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IoClear(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DeviceMouseDbclickEnable(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BrowserInputCapture(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ShowMessage(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ShowError(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ShowInfo(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_LoadInfo(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_KeyboardVirtualSetPosition(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
