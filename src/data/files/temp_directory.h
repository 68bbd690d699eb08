// The runner's temporary folder: one fresh folder per start-up cycle below
// the system's temporary folder, named "<game>.<n>" (n counting up from the
// start time in seconds), open to the game's file operations through both
// grant lists and removed with everything in it at shutdown.
//
// On Linux the system's folder is $TMPDIR when that is an absolute path,
// else /tmp. The folder is made with mode 0700 and never taken over: a name
// that exists already (another runner's folder, or a folder or link that
// someone else put there) is passed by for the next number, so another user
// can neither pre-create it nor point it elsewhere. Should a long run of
// numbers be taken, the folder gets a random suffix instead.
//
// Create, delete and the accessor are meant for the main thread; the
// removal also runs at process exit, for the paths that end the process
// without the shutdown of the cycle.
#pragma once

#include <cstdint>
#include <string>

// Creates the folder at start-up (a folder still kept from an earlier cycle
// is removed first). The name is FileRoots_GameFolderName (Brennik when the
// game's name is not known yet). Failures write one of
//   "Unable to create temporary directory - buffer too short for GetTempPath() path\n"
//   "Unable to create temporary directory %s (%u)\n"
// to the debug console and leave the runner without a temporary folder.
void Runner_CreateTempDirectory();
// Removes the folder and everything in it and revokes its grants; nothing
// when there is none.
void Runner_DeleteTempDirectory();
// The folder, ending in "/"; "" when there is none.
std::string Runner_GetTempDirectory();

// The making of the folder alone: base/name.n, with n counting up from
// firstNumber past names that exist, made with mode 0700; true and the path
// (without a trailing "/") in out, or false with the messages above. No
// grant, nothing kept.
bool TempDirectory_Make(const std::string& base, const std::string& name, int64_t firstNumber, std::string* out);
