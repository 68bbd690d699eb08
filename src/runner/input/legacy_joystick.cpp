#include "runner/input/legacy_joystick.h"

#include "platform/gamepad/platform_gamepad.h"
#include "runner/command_line.h"
#include "runner/run_main.h"
#include "world/object_def.h"
#include "world/object_event_lists.h"

namespace {

constexpr int32_t kLow = 20000;
constexpr int32_t kHigh = 44000;
constexpr int32_t kBase[2] = {16, 31};

bool PlatformReader(int32_t joystick, LegacyJoystickState* state)
{
    return PlatformJoysticks_ReadLegacy(joystick, &state->x, &state->y, &state->buttons);
}

LegacyJoystickReader s_reader = &PlatformReader;
bool s_decided = false;
bool s_anyEvents = false;
bool s_probed = false;
uint32_t s_presence = 0;

bool AnyJoystickEvents()
{
    size_t count = 0;
    for (int32_t base : kBase)
        for (int32_t n = base; n <= base + 12; ++n)
            if (n != base + 4) count += Object_EventList(EVENT_MOUSE, n).size();
    return count > 0;
}

void Probe()
{
    s_presence = 0;
    for (int32_t j = 0; j < 2; ++j) {
        LegacyJoystickState state;
        if (s_reader(j, &state)) s_presence |= 1u << j;
    }
}

}  // namespace

void Joystick_SetReader(LegacyJoystickReader reader) { s_reader = reader ? reader : &PlatformReader; }

uint32_t Joystick_Presence() { return s_presence; }

void Joystick_UpdatePresence()
{
    if (s_decided && s_anyEvents) Probe();
}

void Run_JoystickEvents()
{
    if (Runner_Options().noDirectInput) return;
    if (!s_decided) {
        s_decided = true;
        s_anyEvents = AnyJoystickEvents();
    }
    if (!s_anyEvents) return;
    if (!s_probed) {
        s_probed = true;
        Probe();
    }
    for (int32_t j = 0; j < 2; ++j) {
        if (!(s_presence & (1u << j))) continue;
        LegacyJoystickState state;
        if (!s_reader(j, &state)) continue;
        const int32_t base = kBase[j];
        if (state.x < kLow) Run_MouseEventAll(base + 0);
        if (state.x > kHigh) Run_MouseEventAll(base + 1);
        if (state.y < kLow) Run_MouseEventAll(base + 2);
        if (state.y > kHigh) Run_MouseEventAll(base + 3);
        for (int32_t k = 0; k < 8; ++k)
            if (state.buttons & (1u << k)) Run_MouseEventAll(base + 5 + k);
    }
}

void Joystick_Reset()
{
    s_decided = s_anyEvents = s_probed = false;
    s_presence = 0;
    PlatformJoysticks_CloseLegacy();
}
