// The file system as the engine's file code sees it: entries and their kind,
// folders and their listing, whole-file writes that never replace an
// existing name, renames that never replace a target, and the well-known
// folders of the user (data home, temporary folder). Paths are UTF-8 texts
// with "/" separators; the mapping of script names onto them (the sandbox)
// lives above, in the data library.
//
// Failures are answered with the system's error number (0 for success), so
// that callers can print it in their messages; the predicates below tell the
// few kinds the callers act on apart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

enum class PlatformEntryKind : uint8_t { File, Folder, Link, Other };

struct PlatformEntryInfo {
    PlatformEntryKind kind = PlatformEntryKind::Other;
    bool ownerCanWrite = false;
    bool ownerCanEnter = false;  // a folder its owner may enter (execute bit)
    int64_t size = 0;
};

// The error kinds callers tell apart.
bool PlatformFiles_IsNotFound(int error);
bool PlatformFiles_IsAlreadyThere(int error);
bool PlatformFiles_IsNotAFolder(int error);
// The error number of "a path segment is not a folder".
int PlatformFiles_NotAFolderError();
// The longest path the system takes, terminating zero included.
size_t PlatformFiles_MaxPathLength();

// The entry at the path; a symbolic link is followed when followLinks is set
// and reported as a link otherwise.
int PlatformFiles_Query(const char* path, bool followLinks, PlatformEntryInfo* out);
// The entry of an open file.
int PlatformFiles_QueryOpen(FILE* file, PlatformEntryInfo* out);

// The names in the folder in the order the system lists them, "." and ".."
// left out. On an error while listing, the names read so far stay in out.
int PlatformFiles_ListFolder(const char* path, std::vector<std::string>* out);
// Whether the name matches the pattern ("*" and "?" wildcards), case ignored.
bool PlatformFiles_MatchName(const char* pattern, const char* name);

// Makes one folder (its parent must exist): open to everyone's umask, or
// open only to the user when privateToUser is set. An existing entry of the
// name fails with an "already there" error; nothing is followed or reused.
int PlatformFiles_MakeFolder(const char* path, bool privateToUser);
// Makes a folder private to the user whose name is the template with its
// trailing "XXXXXX" replaced by a random suffix; the template becomes the
// path made.
int PlatformFiles_MakeUniqueFolder(std::string* pathTemplate);
int PlatformFiles_RemoveFile(const char* path);
// Removes the folder with everything below it. Symbolic links are removed,
// never followed; folders without write permission for their owner are made
// writable first. Gives up at the first entry that cannot be removed; a path
// that does not exist counts as removed.
int PlatformFiles_RemoveTree(const char* path);
// Renames a file or folder. An existing target (file or folder) makes the
// rename fail: the target is never replaced.
int PlatformFiles_RenameNoReplace(const char* oldPath, const char* newPath);
// Renames over an existing file of the target name (the last step of a whole
// write).
int PlatformFiles_RenameReplacing(const char* oldPath, const char* newPath);
// Creates the file, which must not exist yet, writes the bytes, flushes them
// to disk and closes it. A failure after the file was created removes it
// again; an existing name fails with an "already there" error.
int PlatformFiles_WriteNew(const char* path, const void* bytes, size_t length);

// The process's current folder, asked afresh; "" when it cannot be had.
std::string PlatformFiles_CurrentFolder();
// The path with every symbolic link followed, the path must exist; "" when
// it cannot be resolved.
std::string PlatformFiles_RealPath(const char* path);
// The user's data home: $XDG_DATA_HOME when it is an absolute path, else
// $HOME/.local/share ($HOME being the current folder when it is unset).
std::string PlatformFiles_UserDataFolder();
// The user's cache home: $XDG_CACHE_HOME when it is an absolute path, else
// $HOME/.cache ($HOME being the current folder when it is unset).
std::string PlatformFiles_UserCacheFolder();
// The system's temporary folder: $TMPDIR when it is an absolute path, else
// /tmp; not cleaned or resolved.
std::string PlatformFiles_TempFolder();
