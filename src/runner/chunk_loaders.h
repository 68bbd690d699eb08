// The second pass's table of chunk loaders: one routine per tag. Chunks of
// subsystems that do not load their assets yet are accepted and skipped (the
// pass has already logged them); each later loader replaces its row here.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "runner/name_binding.h"

// Forgets what the previous load kept (game-end list, feature names, texture
// page position, the option switches) before a new pass.
void ChunkLoaders_Reset();
// Runs the loader of the tag. False when the tag is unknown or the loader
// refused the chunk; a corrupt field throws DataFileLoadError.
bool ChunkLoaders_Dispatch(uint32_t tag, const ChunkSpan& chunk);

// "EXTN" in the first pass: native extension packages do not exist on this
// platform, so the table is read only far enough to know it is well formed.
void Extension_LoadChunk(const DataFileView& view, uint32_t payload, uint32_t length);

// The option chunk ("OPTN"): false for a new-layout chunk whose version is
// not 2 (the file then does not load).
bool Option_Load(const ChunkSpan& chunk);
// Puts every switch the option chunk sets back to what a game without the
// chunk runs with (the load of each file and the end of each game run it).
void Option_ResetSwitches();
// The window colour and option flags the chunk set.
uint64_t Option_Flags();
// The option constants other than the engine's own "@@" settings, in file
// order, as {name, value}.
const std::vector<std::pair<std::string, std::string>>& Option_Constants();
struct GameVersion {
    int32_t major = 0, minor = 0, build = 0, revision = 0;
};
GameVersion Option_GameVersion();
// The draw colour the chunk set (the draw state returns to it); -1 none.
int64_t Option_DrawColour();
uint32_t Option_WindowColour();
