// What kind of thing a path names, and opening only regular files.
//
// A name the engine takes from outside (the data file, the input record
// and playback files) may name a FIFO or a device, whose open can wait
// forever for a peer or whose reads never end. Such names are refused before
// anything waits on them.
#pragma once

#include <cstdio>

enum class PlatformFileKind {
    Missing,    // nothing there (or it cannot be looked at)
    Regular,
    Directory,
    Other,      // FIFO, device, socket
};

// Follows symbolic links, as an open does.
PlatformFileKind PlatformFile_Kind(const char* path);

// fopen for regular files only: the same modes ("r", "w", "a", each with an
// optional "+" and "b"), but a path that names anything else is refused
// without waiting (null, with *notRegular set when given). A FIFO is never
// waited on for its other end.
FILE* PlatformFile_OpenRegular(const char* path, const char* mode, bool* notRegular = nullptr);
