// Native libraries loaded at run time (the game's extensions).
#pragma once

struct PlatformLibrary;

// Loads the library at the path, resolving all its symbols now and keeping
// them to itself; null when it cannot be loaded.
PlatformLibrary* PlatformLibrary_Open(const char* path);
// The address of the exported symbol; null when the library has none.
void* PlatformLibrary_Find(PlatformLibrary* library, const char* name);
// Unloads the library; nothing for null.
void PlatformLibrary_Close(PlatformLibrary* library);
