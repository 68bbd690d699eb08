// Script-facing input built-ins and the keyboard_* variables: argument
// reading and results only; the state lives in input_state and
// keyboard_direct.
#pragma once

#include <cstdint>

#include "runtime/builtin_variables.h"

class CInstance;
struct RValue;

// The direct keyboard built-ins and the mouse button checks are registered
// with the interaction family (interaction_builtins.h). The per-device mouse
// built-ins, the virtual keys and the debug input recorder are defined here
// and registered in the order of the engine's miscellaneous built-ins
// (runner/kavo_functions.h).
// Adds keyboard_key, keyboard_lastkey, keyboard_lastchar and keyboard_string
// to the global built-in variables.
void IO_RegisterVariables();
// The accessors of one of those rows, for the global registration's order.
const BuiltinVariableAccessors* IO_FindVariable(const char* name);

void F_KeyboardCheckDirect(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_KeyboardKeyPress(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_KeyboardKeyRelease(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_KeyboardGetNumlock(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_KeyboardSetNumlock(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MouseCheckButton(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MouseCheckButtonPressed(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MouseCheckButtonReleased(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DeviceMouseCheckButton(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DeviceMouseCheckButtonPressed(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DeviceMouseCheckButtonReleased(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DeviceMouseX(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DeviceMouseY(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_VirtualKeyAdd(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_VirtualKeyDelete(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_VirtualKeyShow(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_VirtualKeyHide(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DebugInputRecord(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DebugInputSave(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DebugInputPlayback(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_KeyboardVirtualShow(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_KeyboardVirtualHide(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_KeyboardVirtualStatus(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_KeyboardVirtualHeight(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
