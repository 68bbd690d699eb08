// Reading the fonts of the data file ("FONT") into the font table. Glyph
// records are used in place inside the loaded file; every offset and count
// is checked, and a bad one ends the load naming the field.
#pragma once

#include "runner/name_binding.h"

bool FONT_Load(const ChunkSpan& c);
