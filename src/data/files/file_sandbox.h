// The file sandbox: every file name a script hands to the engine is turned
// into a real path inside one of two roots, the bundle (read-only, the folder
// of the game data file) or the save area (the game's per-user folder), and
// names that lead elsewhere are refused. On top of the two mappings sit the
// whole-file helpers the rest of the engine uses.
//
// Names may use "/" and "\" alike. Relative names are placed in the root;
// absolute names inside the game's folder (the current or working directory)
// are redirected to the same relative place in the save area; a name that
// climbs out of its root with ".." or reaches it through a symbolic link that
// leads outside is refused unless a grant (file_grants.h) opens it. The
// sandbox-off option lifts all of this except that relative names still land
// in the save area.
//
// The mappings keep no state of their own and may run on any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// Buffer size the built-ins use for a mapped path.
constexpr size_t FILE_PATH_BUFFER = 1024;

// 0 and the save-area path in out; -1 and "" in out when refused (a missing
// or empty name silently, any other refusal with "Error! not allowing file
// operation with filename '%s'.\n" on the debug console). A path that does not
// fit the capacity is refused as well.
int File_SaveAreaPath(char* out, size_t capacity, const char* name);
// 0 and the bundle path in out, which is "" when the name leads outside the
// bundle and no grant opens it (an absolute name a grant opens is used as
// given, even inside the current directory); -1 and "" for a missing name. A name that
// does not exist as written is looked up again with case ignored, segment by
// segment below the bundle folder: games name their files as if the file
// system ignored case, and Linux does not.
int File_BundlePath(char* out, size_t capacity, const char* name);
// The same mappings without a capacity; false when refused (out is then "").
bool File_MapToSaveArea(const char* name, std::string* out);
bool File_MapToBundle(const char* name, std::string* out);

// True when the path names an existing regular file (a folder never counts).
bool File_ExistsUtf8(const char* path);
bool File_ExistsInBundle(const char* name);
bool File_ExistsInSaveArea(const char* name);
// The real path of a file by name: the save-area path when the file exists
// there, else the bundle path when it exists there; false (and "") when it
// exists in neither.
bool File_FindExisting(const char* name, std::string* path);

// A new memory-manager block holding the whole file and a trailing 0, its
// length in outLength (may be null); null, with outLength untouched, when the
// file cannot be opened or read, is not a regular file, or is too large for a
// 32-bit length. The caller frees the block with MemoryManager_Free.
char* File_LoadWhole(const char* path, int32_t* outLength);
char* File_LoadFromBundle(const char* name, int32_t* outLength);
char* File_LoadFromSaveArea(const char* name, int32_t* outLength);
// The file of File_FindExisting, loaded as File_LoadWhole does.
char* File_LoadExisting(const char* name, int32_t* outLength);

// Writes the bytes as the whole file at a real path: into a temporary file
// beside it, flushed to disk, then renamed over the target, so that the
// target is always either the old file or the complete new one.
bool File_WriteWhole(const char* path, const void* bytes, size_t length);
// Maps the name into the save area, creates the missing folders and writes
// the whole file; false when refused or when writing fails.
bool File_WriteToSaveArea(const char* name, const void* bytes, size_t length);
// Maps the name into the save area and deletes the file there.
bool File_DeleteInSaveArea(const char* name);

// Called on the worker with the block (or null), its length and the user
// value; it owns the block.
using FileLoadCallback = void (*)(char* block, int32_t length, void* user);
// Maps the name into the bundle and reads it on a worker; true when the job
// was queued. Name and callback are required.
bool File_LoadFromBundleAsync(const char* name, FileLoadCallback callback, void* user);
// How background file jobs are run: start-up installs the job manager's
// submitter here (any worker, no task token); without one each job runs on a
// thread of its own. True when queued.
using FileJobSubmitter = bool (*)(void (*job)(void* data), void* data);
void File_SetJobSubmitter(FileJobSubmitter submitter);

// fopen for a UTF-8 path.
FILE* File_OpenUtf8(const char* path, const char* mode);
// Creates the folders in front of the last "/" or "\" of the path.
void Path_CreateDirectoryForFile(const char* path);
