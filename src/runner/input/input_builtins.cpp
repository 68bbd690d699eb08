#include "runner/input/input_builtins.h"

#include <iterator>

#include <string>

#include "data/strings/string_functions.h"
#include "runner/input/input_recorder.h"
#include "runner/input/input_state.h"
#include "runner/input/keyboard_direct.h"
#include "runner/input/virtual_keys.h"
#include "runtime/builtin_args.h"
#include "runtime/builtin_variables.h"
#include "runtime/error.h"
#include "runtime/function_registry.h"
#include "runtime/rvalue.h"

namespace {

bool GetKeyboardKey(CInstance*, int32_t, RValue* out)
{
    RValue_SetReal(out, IO_GetKey());
    return true;
}

bool SetKeyboardKey(CInstance*, int32_t, RValue* value)
{
    IO_SetKey(RValue_ToInt32(value));
    return true;
}

bool GetKeyboardLastKey(CInstance*, int32_t, RValue* out)
{
    RValue_SetReal(out, IO_GetLastKey());
    return true;
}

bool SetKeyboardLastKey(CInstance*, int32_t, RValue* value)
{
    IO_SetLastKey(RValue_ToInt32(value));
    return true;
}

bool GetKeyboardLastChar(CInstance*, int32_t, RValue* out)
{
    std::string text;
    int32_t c = IO_GetLastChar();
    if (c > 0 && c <= 0x10FFFF) text += String_FromCodePoint(static_cast<uint32_t>(c));
    RValue_SetString(out, text.c_str());
    return true;
}

bool SetKeyboardLastChar(CInstance*, int32_t, RValue* value)
{
    if (RValue_Kind(value) == VALUE_STRING) {
        const auto* p = reinterpret_cast<const unsigned char*>(RValue_TextOrEmpty(value));
        IO_SetLastChar(*p);
    } else {
        IO_SetLastChar(RValue_ToInt32(value));
    }
    return true;
}

bool GetKeyboardString(CInstance*, int32_t, RValue* out)
{
    RValue_SetString(out, IO_GetKeyboardString());
    return true;
}

bool SetKeyboardString(CInstance*, int32_t, RValue* value)
{
    IO_SetKeyboardString(RValue_TextOrEmpty(value));
    return true;
}

// The record a script handle names; raises for a handle outside the table.
VirtualKey* VirtualKeyFromHandle(RValue* args)
{
    const int32_t index = KVGI32(args, 0) - 1;
    VirtualKey* key = VirtualKeys_Get(index);
    if (key == nullptr) Error_Raise("Illegal virtual key handle");
    return key;
}

}  // namespace

BUILTIN(F_KeyboardCheckDirect)
{
    RValue_SetReal(result, Keyboard_CheckDirect(KVGI32(args, 0)) ? 1.0 : 0.0);
}

BUILTIN(F_KeyboardKeyPress) { Keyboard_PressSynthetic(KVGI32(args, 0)); }

BUILTIN(F_KeyboardKeyRelease) { Keyboard_ReleaseSyntheticKey(KVGI32(args, 0)); }

BUILTIN(F_KeyboardGetNumlock)
{
    RValue_SetReal(result, Keyboard_NumLockOn() ? 1.0 : 0.0);
}

BUILTIN(F_KeyboardSetNumlock)
{
    Keyboard_SetNumLock(KVGB(args, 0));
}

BUILTIN(F_MouseCheckButton)
{
    RValue_SetReal(result, Mouse_CheckButton(0, KVGI32(args, 0)) ? 1.0 : 0.0);
}

BUILTIN(F_MouseCheckButtonPressed)
{
    RValue_SetReal(result, Mouse_CheckButtonPressed(0, KVGI32(args, 0)) ? 1.0 : 0.0);
}

BUILTIN(F_MouseCheckButtonReleased)
{
    RValue_SetReal(result, Mouse_CheckButtonReleased(0, KVGI32(args, 0)) ? 1.0 : 0.0);
}

BUILTIN(F_DeviceMouseCheckButton)
{
    RValue_SetReal(result, Mouse_CheckButton(KVGI32(args, 0), KVGI32(args, 1)) ? 1.0 : 0.0);
}

BUILTIN(F_DeviceMouseCheckButtonPressed)
{
    RValue_SetReal(result, Mouse_CheckButtonPressed(KVGI32(args, 0), KVGI32(args, 1)) ? 1.0 : 0.0);
}

BUILTIN(F_DeviceMouseCheckButtonReleased)
{
    RValue_SetReal(result, Mouse_CheckButtonReleased(KVGI32(args, 0), KVGI32(args, 1)) ? 1.0 : 0.0);
}

BUILTIN(F_DeviceMouseX)
{
    RValue_SetReal(result, Mouse_GetRoomX(KVGI32(args, 0)));
}

BUILTIN(F_DeviceMouseY)
{
    RValue_SetReal(result, Mouse_GetRoomY(KVGI32(args, 0)));
}

BUILTIN(F_VirtualKeyAdd)
{
    const int32_t x = KVGI32(args, 0);
    const int32_t y = KVGI32(args, 1);
    const int32_t width = KVGI32(args, 2);
    const int32_t height = KVGI32(args, 3);
    const int32_t key = KVGI32(args, 4);
    RValue_SetReal(result, VirtualKeys_Add(x, y, width, height, key));
}

BUILTIN(F_VirtualKeyDelete)
{
    if (VirtualKey* key = VirtualKeyFromHandle(args)) VirtualKeys_FreeRow(key->slot);
}

BUILTIN(F_VirtualKeyShow)
{
    if (VirtualKey* key = VirtualKeyFromHandle(args)) key->flags |= kVirtualKeyVisible;
}

BUILTIN(F_VirtualKeyHide)
{
    if (VirtualKey* key = VirtualKeyFromHandle(args)) key->flags &= ~kVirtualKeyVisible;
}

BUILTIN(F_DebugInputRecord)
{
    InputRecorder_StartRecording(KVGI32(args, 0));
}

BUILTIN(F_DebugInputSave) { InputRecorder_Save(KVGS(args, 0)); }

BUILTIN(F_DebugInputPlayback)
{
    InputRecorder_Load(KVGS(args, 0));
    InputRecorder_StartPlayback();
}

BUILTIN(F_KeyboardVirtualShow) { Keyboard_SetVirtualShown(true); }
BUILTIN(F_KeyboardVirtualHide) { Keyboard_SetVirtualShown(false); }

BUILTIN(F_KeyboardVirtualStatus)
{
    RValue_SetBool(result, Keyboard_VirtualShown() ? 1 : 0);
}

BUILTIN(F_KeyboardVirtualHeight) { RValue_SetReal(result, 0.0); }

namespace {
constexpr BuiltinVariableAccessors kVariables[] = {
    {"keyboard_key", &GetKeyboardKey, &SetKeyboardKey},
    {"keyboard_lastkey", &GetKeyboardLastKey, &SetKeyboardLastKey},
    {"keyboard_lastchar", &GetKeyboardLastChar, &SetKeyboardLastChar},
    {"keyboard_string", &GetKeyboardString, &SetKeyboardString},
};
}  // namespace

void IO_RegisterVariables()
{
    for (const BuiltinVariableAccessors& row : kVariables) Variable_BuiltIn_Add(row.name, row.getter, row.setter, 0);
}

const BuiltinVariableAccessors* IO_FindVariable(const char* name)
{
    return BuiltinVariableAccessors_Find(kVariables, static_cast<int32_t>(std::size(kVariables)), name);
}
