// Saved games: the run state, the global variables and the rooms written into
// a buffer, and the load that a later game frame applies.
#pragma once

#include <cstdint>

// The first value of a saved game.
constexpr int32_t GAME_STATE_MAGIC = 854;

// Appends the saved game to the buffer; false when the index names no buffer
// or a write failed.
bool Game_SaveBuffer(int32_t bufferIndex);
// Queues a buffer for loading at the next game frame; true when queued.
bool Game_LoadBuffer(int32_t bufferIndex);
// Saves into a file / reads a file and queues it for loading.
bool Game_Save(const char* fileName);
bool Game_Load(const char* fileName);
// Whether a load is queued.
bool Game_LoadPending();
// The file a room state of -300 loads.
void Game_SetPendingLoadName(const char* fileName);
const char* Game_GetPendingLoadName();
// Applies the queued load (the start of a game frame); true when every
// section was read, false when none was queued or a section failed.
bool Game_ProcessPendingLoad();
// Forgets a queued load (the end of the run).
void Game_ClearPendingLoad();
