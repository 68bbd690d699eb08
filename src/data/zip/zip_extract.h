// Extraction of zip archives into a folder of the save area (zip_unzip).
// Every written file stays inside the destination folder: an entry whose
// name climbs out with a ".." component (with "/" or "\" as separator), is
// absolute, or is a symbolic link is skipped and reported, never written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The largest entry extracted; a larger stated size is skipped, so a hostile
// archive cannot make the engine ask for gigabytes.
constexpr uint64_t ZIP_ENTRY_SIZE_LIMIT = uint64_t{256} << 20;

// Whether the joined path (destination, a separator, the entry name) stays
// inside the destination: it continues the destination (letter case
// ignored) with a separator, the rest is not empty, its name does not start
// with a separator, and no component between "/" or "\" is "..".
bool Zip_IsEntryPathSafe(const char* destination, const char* joinedPath);

// Extracts the archive at a real path into the destination (a real path in
// the save area) and answers the number of entries the archive has, 0 when
// it cannot be opened. With a name table, slot i (of `slotWidth` bytes, at
// most `slots` of them) receives entry i's joined path.
int32_t Zip_Unzip(const char* archivePath, const char* destination, int32_t slots = 0, int32_t slotWidth = 0,
                  char* nameTable = nullptr);
// The same over an archive held in memory; `archiveName` names it in the
// messages.
int32_t Zip_UnzipFromMemory(const void* bytes, size_t length, const char* archiveName, const char* destination);

// Receives each accepted entry that has bytes: its joined path, its name as
// stored, and its bytes (null when they could not be read).
using ZipEntrySink = void (*)(const char* joinedPath, const char* entryName, std::vector<uint8_t>* bytes, void* user);
// Walks an archive held in memory as the extraction does, handing the
// entries to the sink instead of writing them; the number of entries, -1
// (after "Unable to open %s for decompression") when it is not an archive.
int32_t Zip_ForEachEntryInMemory(const void* bytes, size_t length, const char* archiveName, const char* destination,
                                 ZipEntrySink sink, void* user);
