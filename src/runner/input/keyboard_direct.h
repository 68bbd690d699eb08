// The keyboard as the system sees it, apart from the input state the frame
// keeps: direct key reads, keys that scripts press and release as if typed,
// Num Lock, and the status of the on-screen keyboard.
#pragma once

#include <cstdint>

// Whether the key is down now; key 1 asks whether any key from 8 to 254 is.
bool Keyboard_CheckDirect(int32_t key);
// Sends a key-down (or key-up) for a key in 1..254 as the system would
// deliver it, and remembers (or forgets) that it is held; others are ignored.
void Keyboard_PressSynthetic(int32_t key);
void Keyboard_ReleaseSyntheticKey(int32_t key);
// At shutdown: sends a key-up for every key that keyboard_key_press left
// down, so no synthesised key stays down after the game ends, and gives the
// input method back (see Keyboard_SetImePosition).
void Keyboard_ReleaseSynthetic();
// Whether keyboard_key_press holds the key down.
bool Keyboard_IsSyntheticDown(int32_t key);
// Num Lock; a held Num Lock key reads as off.
bool Keyboard_NumLockOn();
void Keyboard_SetNumLock(bool on);
// The on-screen keyboard's status as scripts read it. Text input stays on
// either way (keyboard_string is made from it); the first hide marks the
// input method as taken over by the game, after which its composition
// window may be placed.
void Keyboard_SetVirtualShown(bool shown);
bool Keyboard_VirtualShown();
// Places the composition window at (x, y) in window pixels; nothing before
// the first hide.
void Keyboard_SetImePosition(int32_t x, int32_t y);
