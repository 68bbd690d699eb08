// Reading the sprites of the data file ("SPRT") into the sprite table.
#pragma once

#include "runner/name_binding.h"

// Fills the sprite table from the chunk. Game-data sprites point into the
// loaded file (frames, masks); every offset and count is checked, and a bad
// one ends the load naming the field.
bool SPRT_Load(const ChunkSpan& c);
