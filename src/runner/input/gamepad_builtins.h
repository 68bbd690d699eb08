// The gamepad_* built-ins: argument reading and results only; the devices
// live in gamepad.h and the mapping database in gamepad_mapping.h.
#pragma once

// Registers the family in its order.
void Function_Gamepad_Init();
