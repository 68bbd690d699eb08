// The data file's sound chunks: "SOND" (the sounds), "AUDO" (the encoded
// data of the file's own audio group) and "AGRP" (the audio groups), read
// with every count, offset and length checked against the chunk and handed
// to the audio front end.
#pragma once

#include "runner/name_binding.h"

bool Audio_LoadSoundChunk(const ChunkSpan& chunk);
bool Audio_LoadAudoChunk(const ChunkSpan& chunk);
bool Audio_LoadGroupChunk(const ChunkSpan& chunk);
