// The runner's cache folder: "<user cache home>/<game>/" ($XDG_CACHE_HOME,
// else ~/.cache), made once on first use and kept between runs. It lives in
// the user's own cache home rather than the shared temporary folder, where
// another user could make the fixed name first. It is made private to the
// user (mode 0700); a name that exists as anything but a folder (a symbolic
// link included) is refused, never followed. Once made it is open to the
// game's file operations through both grant lists.
//
// Main thread only.
#pragma once

#include <string>

// The folder, ending in "/", made on the first call; later calls answer the
// same path without touching the disk. "" when it cannot be made, after one
// of these on the error console:
//   "Unable to create cache directory - buffer too short for GetTempPath() path\n"
//   "Unable to create cache directory %s (%u)\n"
std::string Runner_CreateCacheDirectory();
// Forgets the folder (not its content), so that the next call makes it again.
void Runner_ForgetCacheDirectory();
