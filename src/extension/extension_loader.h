// Loading a native library that the game ships and calling one of its
// exports. The full extension interface belongs to the extension module; this
// is the part start-up needs before the graphics device exists.
#pragma once

// Tries the files of the list (separated by "," or ";", found in the bundle) in turn
// and calls the export `function` of the first that loads, with the text as
// its one argument; false, after "Failed to initialized extension, tried
// files: %s.\n" on the main console, when none loads or has the export.
bool Extension_LoadAndCall(const char* files, const char* function, const char* argument);
