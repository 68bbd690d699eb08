// Holes in the file sandbox: lists of folders and single files that the
// engine (temporary and cache folders, file dialogs, native extensions) opens
// for reading (the bundle grants) or writing (the save-area grants).
//
// Entries are only ever added, at the head, from the main thread; any thread
// may walk a list without a lock.
#pragma once

#include <atomic>

enum FileGrantKind : int {
    FILE_GRANT_FILE = 0,
    FILE_GRANT_FOLDER = 1,
};

struct FileGrant {
    FileGrant* next;
    char* path;  // own copy, "/"-separated and cleaned when absolute
    int kind;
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
// Empties a list (a new start-up cycle).
void FileGrant_Clear(FileGrantList* list);
