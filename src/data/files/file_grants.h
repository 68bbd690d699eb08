// Holes in the file sandbox: lists of folders and single files that the
// engine (temporary and cache folders, file dialogs, native extensions) opens
// for reading (the bundle grants) or writing (the save-area grants).
//
// Entries are only ever added, at the head, from the main thread; any thread
// may walk a list without a lock. A revoked entry stays in the list (a walker
// may be standing on it) and matches nothing.
#pragma once

#include <atomic>

enum FileGrantKind : int {
    FILE_GRANT_FILE = 0,
    FILE_GRANT_FOLDER = 1,
    FILE_GRANT_REVOKED = -1,
};

struct FileGrant {
    FileGrant* next;
    char* path;  // own copy, "/"-separated and cleaned when absolute
    std::atomic<int> kind;
};

struct FileGrantList {
    std::atomic<FileGrant*> head{nullptr};
};

extern FileGrantList g_BundleGrants;
extern FileGrantList g_SaveAreaGrants;

void FileGrant_Add(FileGrantList* list, const char* path, int kind);
// True when a folder entry covers the path: the entry's code points equal the
// path's first ones, case-sensitively, ending at a segment boundary.
bool FileGrant_CoversByPrefix(const FileGrantList* list, const char* path);
// True when a folder entry covers the path or a file entry equals it with case
// ignored (Save.DAT matches save.dat).
bool FileGrant_Allows(const FileGrantList* list, const char* path);
// Revokes the entries of the list whose path is this one (a folder that goes
// away with its grant, such as the temporary folder at shutdown).
void FileGrant_Revoke(FileGrantList* list, const char* path);
// Empties a list (a new start-up cycle).
void FileGrant_Clear(FileGrantList* list);
