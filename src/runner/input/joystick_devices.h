// Controllers that the four controller slots do not serve: each one found
// is bound to one of the pooled gamepad records in slots 4 and on, read
// every frame through its mapping when the database has one (28 standard
// buttons and 4 standard axes, then the raw inputs the mapping leaves
// unused) or raw with its hats otherwise. A device change enumerates again:
// vanished controllers give their records back, new ones take the record
// given back last. Main thread only.
#pragma once

#include <cstdint>

class CGamepad;
class IJoystickDevices;

// The backend the routines below read; null restores the SDL one (made on
// first use). The caller keeps ownership of what it installs.
void DInput_SetBackend(IJoystickDevices* backend);
// The pooled records, in slot order; all free, the first take gives the
// first record.
void DInput_CreatePool(CGamepad* const* records, int32_t count);
// Enumerates the controllers and binds them, newest first, to the free
// records; returns how many were found (-1 without a backend).
int32_t DInput_Init();
// Once per frame: reads every bound controller into its record.
void DInput_PollAll();
// On a device change: new controllers take free records, vanished ones
// give theirs back.
void DInput_Rescan();
// Lets go of every controller and forgets the pool.
void DInput_Shutdown();

