// The key numbers scripts see are the original platform's virtual-key codes
// (0..255). This is the one table between them and SDL's scancodes; the
// window messages, the live key queries and the tests all go through it.
#pragma once

#include <cstdint>

// The virtual-key code of an SDL scancode, or 0 for a key without one.
int32_t KeyCodes_FromScancode(int32_t scancode);
// The code a key message carries: as above, except that both Shift keys
// report 0x10, both Control keys 0x11 and both Alt keys 0x12, the sides told
// apart by the extended bit and the live key state.
int32_t KeyCodes_MessageKey(int32_t scancode);
// Whether the key sits on the extended block (right Alt, right Control,
// the navigation cluster, keypad Enter and divide): bit 24 of a key message.
bool KeyCodes_IsExtended(int32_t scancode);
// A scancode that produces the virtual-key code, or 0 when none does. The
// generic Shift, Control and Alt codes (0x10..0x12) give their left key.
int32_t KeyCodes_ToScancode(int32_t virtualKey);
