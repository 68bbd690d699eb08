// Global script variables: members of the one global object. This module
// holds the global-variable flag table (one byte per named variable id, 1
// where the bytecode variable instructions resolve the id as a global), the
// bytecode engine's access to a global variable with an optional array
// index, and the global section of a saved game.
#pragma once

#include <cstdint>

#include "runtime/rvalue.h"
#include "runtime/script_lookup.h"

class ITypedBuffer;

constexpr int32_t GLOBAL_FLAGS_INITIAL_COUNT = 10000;

// (Re)creates the flag table as 10000 zero bytes.
void Variable_Global_Init();
// Frees the flag table (with the built-in variable table at shutdown).
void Variable_Global_Free();
// The table's byte for an id (100000 + i); 0 for ids below 100000 or beyond
// the table. GlobalFlags_Get answers whether that byte is set.
uint8_t GlobalFlags_GetByte(int32_t variableId);
// Marks (1) or unmarks (0) an id; ids beyond the table grow it.
void GlobalFlags_Set(int32_t variableId, uint8_t flag);
// Resizes the table to n bytes, new ones zero (0 frees it).
void GlobalFlags_Resize(int32_t count);
int32_t GlobalFlags_Count();

// The global variable `id` (or one element of it) into `out`. In reference
// mode a variable that is not an array becomes one, and `out` receives a
// pointer value to the element cell (with grow, past the end extends the
// array). A variable that is unset and is named like a function reads as a
// method of that function. False when the global object has no variables at
// all, or the element is missing.
bool Global_GetIndexed(int32_t id, int32_t index, RValue* out, bool referenceMode, bool grow);

// --- Saved global state ---
//
// Signed 32-bit values, in order: the game's global count, the flag count N,
// N flags, the number M of the global object's variables, then M records of
// the variable id and its value (value stream layout).

// The number of global variable names the data file pre-registers; a saved
// state from a game with another count is refused.
void Variable_SetGlobalCount(int32_t count);
int32_t Variable_GetGlobalCount();
// Writes the saved global state; false when the buffer refused a write.
bool Variable_WriteGlobals(ITypedBuffer* buffer);
// Reads it back. Objects and accessors are restored only when everything is
// to be loaded. False, with "Save game format has changed" raised, for a
// state of another game, and false when the state is cut short or corrupt
// (nothing of the flag table changes then).
bool Variable_ReadGlobals(ITypedBuffer* buffer, bool loadEverything);
