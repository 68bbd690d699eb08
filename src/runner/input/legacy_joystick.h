// The legacy joystick interface behind the joystick phase of the step: the
// first two joysticks as stick positions (0..65535) and eight buttons,
// turned into Mouse events 16..28 (joystick 0) and 31..43 (joystick 1).
// Main thread only.
#pragma once

#include <cstdint>

struct LegacyJoystickState {
    int32_t x = 32768;
    int32_t y = 32768;
    uint32_t buttons = 0;
};

// Where the phase reads a joystick; false when it is not there. Null
// restores the platform's reader.
using LegacyJoystickReader = bool (*)(int32_t joystick, LegacyJoystickState* state);
void Joystick_SetReader(LegacyJoystickReader reader);

// Presence: bit 0 for joystick 0, bit 1 for joystick 1.
uint32_t Joystick_Presence();
// On a device change, once the phase has found joystick events: asks both
// joysticks again.
void Joystick_UpdatePresence();
// The phase: with "-nodirectinput" or when no object has a joystick event
// (decided on the first call) nothing; presence is probed on the first run;
// each present joystick fires its direction and button events through
// Run_MouseEventAll.
void Run_JoystickEvents();
// A new game cycle decides and probes again; also lets go of the platform's
// joysticks.
void Joystick_Reset();
