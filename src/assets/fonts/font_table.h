// The table of every font scripts can name, by font index: filled from the
// data file's fonts when a game loads, grown at run time by fonts from font
// files and from sprites. Slots are never removed; deleting a font empties
// its slot. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "runtime/lifecycle.h"

class CFontBK;

CFontBK* Font_Lookup(int32_t index);
bool Font_Exists(int32_t index);
int32_t Font_Count();
int32_t Font_ChunkCount();
int32_t Font_CountLoaded();
// The first slot (lowest index) holding a font of exactly that name; -1 none.
int32_t Font_Find(const char* name);
// The slot's name when it holds a font, else "<undefined>".
const char* Font_GetName(int32_t index);
void Font_GetIds(std::vector<int32_t>& out);

// Starts FreeType (once) and empties the table: the start of a data-file load.
void Font_InitFreeType();
// The data file's fonts: one slot per entry (null for an empty entry), with
// its name; the table takes them over and remembers them for Font_Restore.
void Font_SetChunkFonts(std::vector<std::unique_ptr<CFontBK>> fonts, const std::vector<const char*>& names);
// Frees every font, the table and FreeType.
void Font_FreeAll();

int32_t Font_AddFromFile(const char* fileName, float size, bool bold, bool italic, int32_t first, int32_t last);
int32_t Font_AddSprite(int32_t sprite, int32_t first, bool proportional, int32_t separation);
int32_t Font_AddSpriteExt(int32_t sprite, const char* characters, bool proportional, int32_t separation);
bool Font_ReplaceSprite(int32_t index, int32_t sprite, int32_t first, bool proportional, int32_t separation);
bool Font_ReplaceSpriteExt(int32_t index, int32_t sprite, const char* characters, bool proportional,
                           int32_t separation);
bool Font_Delete(int32_t index);
// Puts the data file's font back into its slot. Replacing a data-file font
// hands its chunk entry to the new font and deleting one clears it, so a
// restore never brings back a destroyed object.
void Font_Restore(int32_t index);

// The row of the engine's lifecycle table.
Subsystem Fonts_Subsystem();
