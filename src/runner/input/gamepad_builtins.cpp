#include "runner/input/gamepad_builtins.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include "data/files/file_roots.h"
#include "runner/input/gamepad.h"
#include "runner/input/gamepad_mapping.h"
#include "runtime/builtin_args.h"
#include "runtime/builtin_signature.h"
#include "runtime/console.h"
#include "runtime/error.h"
#include "runtime/function_registry.h"
#include "runtime/rvalue.h"

namespace {

CGamepad* Pad(RValue* args) { return Gamepad_Get(KVGI32(args, 0)); }

bool InRange(RValue* args)
{
    const int32_t index = KVGI32(args, 0);
    return index >= 0 && index < Gamepad_GetCount();
}

void SetReal(RValue* result, double value) { RValue_SetReal(result, value); }

// A mapping file: the save area's copy when there is one, else the bundle's.
bool ReadMappingFile(const std::string& name, std::string* text)
{
    for (const std::string& folder : {Runner_GetSaveDirectory(), Runner_GetBundleDirectory()}) {
        std::ifstream in(name.empty() || name[0] != '/' ? folder + name : name, std::ios::binary);
        if (!in) continue;
        text->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return true;
    }
    return false;
}

}  // namespace

BUILTIN(F_GamepadIsSupported) { SetReal(result, XInput_IsLoaded() ? 1.0 : 0.0); }

BUILTIN(F_GamepadGetDeviceCount) { SetReal(result, Gamepad_GetCount()); }

BUILTIN(F_GamepadIsConnected)
{
    CGamepad* pad = Pad(args);
    SetReal(result, pad && pad->connected ? 1.0 : 0.0);
}

BUILTIN(F_GamepadGetDescription)
{
    CGamepad* pad = Pad(args);
    RValue_SetString(result, pad ? pad->description.c_str() : "");
}

BUILTIN(F_GamepadGetButtonThreshold)
{
    CGamepad* pad = Pad(args);
    SetReal(result, pad ? pad->buttonThreshold : 0.0);
}

BUILTIN(F_GamepadSetButtonThreshold)
{
    CGamepad* pad = Pad(args);
    const float value = KVGF(args, 1);
    SetReal(result, 0.0);
    if (pad == nullptr) return;
    if (!(value >= 0.0f && value <= 1.0f)) {
        Error_Raise("Button threshold is outside the accepted range");
        return;
    }
    pad->buttonThreshold = value;
}

BUILTIN(F_GamepadGetAxisDeadzone)
{
    CGamepad* pad = Pad(args);
    SetReal(result, pad ? pad->axisDeadZone : 0.0);
}

BUILTIN(F_GamepadSetAxisDeadzone)
{
    CGamepad* pad = Pad(args);
    const float value = KVGF(args, 1);
    SetReal(result, 0.0);
    if (pad == nullptr) return;
    if (!(value >= 0.0f && value <= 1.0f)) {
        Error_Raise("Axis dead zone is outside the accepted range");
        return;
    }
    pad->axisDeadZone = value;
}

BUILTIN(F_GamepadButtonCount)
{
    CGamepad* pad = Pad(args);
    SetReal(result, pad ? pad->ButtonCount() : 0);
}

BUILTIN(F_GamepadButtonCheck)
{
    CGamepad* pad = Pad(args);
    const int32_t code = Gamepad_MapButtonConstant(KVGI32(args, 0), KVGI32(args, 1));
    SetReal(result, pad && pad->ButtonDown(code) ? 1.0 : 0.0);
}

BUILTIN(F_GamepadButtonCheckPressed)
{
    CGamepad* pad = Pad(args);
    const int32_t code = Gamepad_MapButtonConstant(KVGI32(args, 0), KVGI32(args, 1));
    SetReal(result, pad && pad->ButtonPressed(code) ? 1.0 : 0.0);
}

BUILTIN(F_GamepadButtonCheckReleased)
{
    CGamepad* pad = Pad(args);
    const int32_t code = Gamepad_MapButtonConstant(KVGI32(args, 0), KVGI32(args, 1));
    SetReal(result, pad && pad->ButtonReleased(code) ? 1.0 : 0.0);
}

BUILTIN(F_GamepadButtonValue)
{
    CGamepad* pad = Pad(args);
    const int32_t code = Gamepad_MapButtonConstant(KVGI32(args, 0), KVGI32(args, 1));
    SetReal(result, pad ? pad->ButtonValue(code) : 0.0);
}

BUILTIN(F_GamepadAxisCount)
{
    CGamepad* pad = Pad(args);
    SetReal(result, pad ? pad->AxisCount() : 0);
}

BUILTIN(F_GamepadAxisValue)
{
    CGamepad* pad = Pad(args);
    const int32_t code = Gamepad_MapAxisConstant(KVGI32(args, 0), KVGI32(args, 1));
    SetReal(result, pad ? pad->AxisValue(code) : 0.0);
}

BUILTIN(F_GamepadHatValue)
{
    CGamepad* pad = Pad(args);
    SetReal(result, pad ? pad->HatValue(KVGI32(args, 1)) : 0);
}

BUILTIN(F_GamepadHatCount)
{
    CGamepad* pad = Pad(args);
    SetReal(result, pad ? pad->HatCount() : 0);
}

BUILTIN(F_GamepadRemoveMapping)
{
    if (CGamepad* pad = Pad(args)) pad->SetMapping(nullptr);
}

// The test mapping stays the device's own; the database never sees it.
BUILTIN(F_GamepadTestMapping)
{
    CGamepad* pad = Pad(args);
    const char* text = KVGS(args, 1);
    if (pad) pad->SetMapping(GamepadMapping_ParseLine(text));
}

BUILTIN(F_GamepadGetMapping)
{
    if (!InRange(args)) {
        RValue_SetString(result, "device index out of range");
        return;
    }
    CGamepad* pad = Pad(args);
    const std::string line = pad ? pad->GetMappingString() : std::string();
    RValue_SetString(result, line.empty() ? "no mapping" : line.c_str());
}

BUILTIN(F_GamepadGetGuid)
{
    if (!InRange(args)) {
        RValue_SetString(result, "device index out of range");
        return;
    }
    CGamepad* pad = Pad(args);
    RValue_SetString(result, pad && !pad->Guid().empty() ? pad->Guid().c_str() : "none");
}

BUILTIN(F_GamepadSetVibration)
{
    CGamepad* pad = Pad(args);
    const float left = KVGF(args, 1);
    const float right = KVGF(args, 2);
    if (pad == nullptr) return;
    pad->vibrationLeft = std::clamp(left, 0.0f, 1.0f);
    pad->vibrationRight = std::clamp(right, 0.0f, 1.0f);
}

BUILTIN(F_GamepadEnumerate) {}

BUILTIN(F_GamepadAddHardwareMappingFromString)
{
    const char* text = KVGS(args, 0);
    if (CGamepadMapping* mapping = GamepadMapping_ParseLine(text))
        GamepadMapping_Add(mapping);
    else
        g_pMainConsole->Output("Unable to parse mapping string - %s\n", text);
}

BUILTIN(F_GamepadAddHardwareMappingFromFile)
{
    const std::string name = KVGS(args, 0);
    std::string text;
    if (!ReadMappingFile(name, &text)) {
        g_pMainConsole->Output("gamepad_add_hardware_mapping_from_file: cannot read %s\n", name.c_str());
        SetReal(result, 0.0);
        return;
    }
    SetReal(result, GamepadMapping_AddText(text.data(), text.size()));
}

BUILTIN(F_GamepadGetHardwareMappings)
{
    std::string all;
    for (const CGamepadMapping* m = GamepadMapping_First(); m != nullptr; m = m->next) all += m->ToString() + "\n";
    RValue_SetString(result, all.c_str());
}

// Controllers here have no light to colour: the arguments are read and
// nothing else happens.
BUILTIN(F_GamepadSetColor)
{
    (void)KVGI32(args, 0);
    (void)KVGI32(args, 1);
}

// No back end attaches options, so every name is unknown.
BUILTIN(F_GamepadSetOption)
{
    const int32_t index = KVGI32(args, 0);
    const char* name = RValue_Kind(&args[1]) == VALUE_STRING ? RValue_TextOrEmpty(&args[1]) : "";
    g_pMainConsole->Output("Failed to set option '%s' for gamepad %d.\n", name, index);
    RValue_SetBool(result, 0);
}

BUILTIN(F_GamepadGetOption)
{
    const int32_t index = KVGI32(args, 0);
    const char* name = RValue_Kind(&args[1]) == VALUE_STRING ? RValue_TextOrEmpty(&args[1]) : "";
    g_pMainConsole->Output("Could not get option '%s' for gamepad %d.\n", name, index);
    RValue_SetUndefined(result);
}

void Function_Gamepad_Init()
{
    Function_Add("gamepad_is_supported", &F_GamepadIsSupported, 0, true);
    Function_Add("gamepad_get_device_count", &F_GamepadGetDeviceCount, 0, true);
    Function_Add("gamepad_is_connected", &F_GamepadIsConnected, 1, true);
    Function_Add("gamepad_get_description", &F_GamepadGetDescription, 1, true);
    Function_Add("gamepad_get_button_threshold", &F_GamepadGetButtonThreshold, 1, true);
    Function_Add("gamepad_set_button_threshold", &F_GamepadSetButtonThreshold, 2, true);
    Function_Add("gamepad_get_axis_deadzone", &F_GamepadGetAxisDeadzone, 1, true);
    Function_Add("gamepad_set_axis_deadzone", &F_GamepadSetAxisDeadzone, 2, true);
    Function_Add("gamepad_button_count", &F_GamepadButtonCount, 1, true);
    Function_Add("gamepad_button_check", &F_GamepadButtonCheck, 2, true);
    Function_Add("gamepad_button_check_pressed", &F_GamepadButtonCheckPressed, 2, true);
    Function_Add("gamepad_button_check_released", &F_GamepadButtonCheckReleased, 2, true);
    Function_Add("gamepad_button_value", &F_GamepadButtonValue, 2, true);
    Function_Add("gamepad_axis_count", &F_GamepadAxisCount, 1, true);
    Function_Add("gamepad_axis_value", &F_GamepadAxisValue, 2, true);
    Function_Add("gamepad_hat_value", &F_GamepadHatValue, 2, true);
    Function_Add("gamepad_hat_count", &F_GamepadHatCount, 1, true);
    Function_Add("gamepad_remove_mapping", &F_GamepadRemoveMapping, 1, true);
    Function_Add("gamepad_test_mapping", &F_GamepadTestMapping, 2, true);
    Function_Add("gamepad_get_mapping", &F_GamepadGetMapping, 1, true);
    Function_Add("gamepad_get_guid", &F_GamepadGetGuid, 1, true);
    Function_Add("gamepad_set_vibration", &F_GamepadSetVibration, 3, true);
    Function_Add("gamepad_enumerate", &F_GamepadEnumerate, 0, true);
    Function_Add("gamepad_add_hardware_mapping_from_string", &F_GamepadAddHardwareMappingFromString, 1, true);
    Function_Add("gamepad_add_hardware_mapping_from_file", &F_GamepadAddHardwareMappingFromFile, 1, true);
    Function_Add("gamepad_get_hardware_mappings", &F_GamepadGetHardwareMappings, 0, true);
    Function_Add("gamepad_set_color", &F_GamepadSetColor, 2, true);
    Function_Add("gamepad_set_colour", &F_GamepadSetColor, 2, true);
    Function_Add("gamepad_set_option", &F_GamepadSetOption, 3, true);
    Function_Add("gamepad_get_option", &F_GamepadGetOption, 2, true);
}
