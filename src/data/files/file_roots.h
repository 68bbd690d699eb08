// The two roots of the file sandbox and the switches around them: the bundle
// (the read-only folder that holds the game data file), the save area (the
// per-user writable folder of the game), the working directory and the
// sandbox-off option.
//
// The runner owns these values (the data file it loads, the game name from
// the header, the save-area override a relaunch clears) and feeds them
// through the setters below; they live here, beside the sandbox that maps
// every path through them, so that the file code needs nothing above it.
//
// On Linux the save area is "$XDG_DATA_HOME/<game name>/", where an unset or
// relative XDG_DATA_HOME means "$HOME/.local/share", and the game name is
// taken as one safe folder name (FileRoots_GameFolderName). Both roots can be
// overridden (tests, a command-line option). Roots are cleaned absolute paths
// ending in "/". Every reader gets a copy, so the roots may change (a restart
// into another game) while another thread maps a path.
#pragma once

#include <string>

// The game's project name from the data file's header (may be empty).
void FileRoots_SetGameName(const char* name);
// The folder name that stands for the game below the data home and the
// system's temporary folder: the game name with its separators replaced, or
// "Brennik" when it is empty or only dots (Path_SafeFolderName), so that a
// name from a data file can never make a root of the data home itself, of
// its parent or of another game's folder.
std::string FileRoots_GameFolderName();
// The path of the game data file; its folder is the bundle.
void FileRoots_SetDataFilePath(const char* path);
// A folder that replaces the computed root; null or "" removes the override.
void FileRoots_OverrideSaveDirectory(const char* folder);
void FileRoots_OverrideBundleDirectory(const char* folder);
// Forgets every setting, override and computed root (a new start-up cycle).
void FileRoots_Reset();

// The folder of the game data file (the current directory while no data file
// is known), ending in "/".
std::string Runner_GetBundleDirectory();
// The save area, ending in "/". The first computation writes
// "SavePrePend = %s\n" to the debug console.
std::string Runner_GetSaveDirectory();
// Takes the folder of the game data file's path as the working directory,
// once; later calls keep the first value.
void Runner_SetWorkingDirectory(const char* dataFilePath);
// The working directory without a trailing separator; "" while unset.
std::string Runner_GetWorkingDirectory();

// The sandbox-off option (bit 28 of the game's option word). The option
// reader passes the bit; it never takes effect for a live wallpaper.
void File_SetSandboxOff(bool off);
bool File_SandboxOff();

// Whether the program runs as a live wallpaper (the runner sets it at start).
void LiveWallpaper_SetActive(bool active);
bool LiveWallpaper_Active();
