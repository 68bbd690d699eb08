// The language table of the data file's "LANG" chunk: entry names and, per
// language, a name, a region and one text per entry. Every text points into
// the loaded data file; nothing is copied.
#pragma once

#include <cstdint>

#include "runner/name_binding.h"

struct LanguageRecord {
    const char* name;
    const char* region;
    const char** entries;  // one per entry name, null for none
};

struct LanguageTable {
    int32_t languageCount = 0;
    int32_t entryCount = 0;
    const char** entryNames = nullptr;
    LanguageRecord* languages = nullptr;
    int32_t current = -1;  // -1 when the chunk held no languages or no entries
};

// Builds the table; a count or offset outside the chunk ends the load with
// the data file's named error.
bool Language_LoadChunk(const ChunkSpan& chunk);
const LanguageTable& Language_Table();
// Forgets the table (the end of a game, the next load).
void Language_Free();
