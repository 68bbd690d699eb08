// Font files in the system's font folders: the last place the font loader
// looks, after the save area and the bundle. The name is a file name, never
// a path: one holding a separator or ".." is not found, so a name from a data
// file or a script cannot reach other folders.
#pragma once

#include <cstdint>

// Whether a font folder holds the name, or the name with ".ttf" appended, as
// a regular file (a folder never counts).
bool FontFile_Exists(const char* name);
// The file found as FontFile_Exists finds it, read whole into a new
// memory-manager block (with a trailing 0); null when there is none.
char* FontFile_Load(const char* name, int32_t* outLength);
