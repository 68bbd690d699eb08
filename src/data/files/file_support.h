// Small path, folder and environment services that the file built-ins and
// other engine modules share.
#pragma once

#include <string>

// The text before the last "\" or "/" (with the separator itself when
// keepSeparator is set); "" when there is no separator or nothing would be
// left. Separators are searched code point by code point from the end.
std::string Path_GetDirectory(const char* path, bool keepSeparator);

// The drive part of a path ("C:" of "C:/x"); "" when it names none, which
// is every Linux path.
std::string Path_GetDrive(const char* path);
// The part from the last full stop on (".png" of "a.b.png"); "" when the
// name has no full stop. A full stop in a folder name does not count.
std::string Path_GetExtension(const char* path);
// The part after the last "\" or "/"; the whole path when there is none.
std::string Path_GetFileName(const char* path);

// The value of an environment variable; false (and out empty) when the name
// is missing or the variable is not set.
bool Env_GetVariable(const char* name, std::string* out);

// Renames a file; 0 on success. An existing target (file or folder) makes the
// rename fail: the target is never replaced.
int File_RenameUTF8(const char* oldPath, const char* newPath);

// Creates one folder (its parent must exist); true on success.
bool Directory_CreateUTF8(const char* path);

// Deletes the folder with every file and folder below it, then the folder
// itself. Symbolic links are removed, never followed; folders without write
// permission are made writable first. Gives up at the first entry that
// cannot be removed; true when the folder is gone.
bool Directory_RemoveTree(const char* path);

// Always false. The graphics subsystem's vertex-buffer updates from byte
// buffers ask it whether to run the step that follows the copy, and skip that
// step on false.
bool Support_QueryFalse();
