// With compiled code linked, a code index is a row of the compiled-script
// table. A data file written for another build of the game would run the
// wrong functions, so the loader checks that the file and the table agree:
// CODE entry i must carry row i's name, and no code index the file uses may
// lie past the table. Either fault is a load error naming the index.
#pragma once

#include "runner/name_binding.h"

// The "CODE" chunk's entry names against the table's rows (nothing to check
// without compiled code).
void CompiledLink_CheckCodeNames(const ChunkSpan& chunk);
// Every code index the loaded chunks used (events, room and placement code,
// scripts, the global and game-end code lists), after the chunk pass.
void CompiledLink_CheckCodeIndexes(DataFileView view);
