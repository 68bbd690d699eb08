// The game family's built-ins: room changes, end, restart, save, load and
// game change, sleep and the timer resolution here, and the family's one
// registration table, which also enters the instance, collision, motion and
// path rows of the world built-in files in the family's order.
#pragma once

#include <cstdint>

// Registers the family's 100 rows in their fixed order.
void Function_Game_Init();

// Starts this executable again with the launch parameters in the working
// directory (joined with the current one) and hands the game over; 0 when
// started, else a system error code.
using GameChangeLauncher = int32_t (*)(const char* workingDirectory, const char* parameters);
// Installs the launcher game_change uses (null: none, every change fails).
void Runner_SetGameChangeLauncher(GameChangeLauncher launcher);
// game_change's engine side: the launcher, or the failure line and the game
// goes on.
void Runner_ChangeGame(const char* workingDirectory, const char* parameters);
