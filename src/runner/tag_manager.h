// Asset tags: a set of tag names and, per asset, the list of its tags. The
// data file's "TAGS" chunk fills both; scripts add and remove tags at run
// time through the asset and tag built-ins, which call the operations here.
//
// Tag names are interned: each distinct name has one canonical text (the
// chunk's string, or a copy made when a script adds a new name), and tags
// are compared by that pointer. An asset is keyed by
// (type << 24) | (index & 0xFFFFFF).
#pragma once

#include <cstdint>
#include <vector>

#include "runner/name_binding.h"

constexpr int32_t TAGS_VERSION = 1;
constexpr int32_t TAGS_ASSET_SCRIPT = 5;

// Builds both maps from the chunk. An unknown version prints
// "unknown TAGS_VERSION:%d expected:%d\n" and answers false; a count or
// offset outside the file ends the load with the data file's named error.
bool Tags_LoadChunk(const ChunkSpan& chunk);
// Forgets every tag and list (the end of a game, the next load).
void Tags_Free();

// Replaces each known name by its canonical text, packing the known ones at
// the front, and answers how many there are; with `add` an unknown non-empty
// name is copied and added first. Null names are dropped.
int32_t Tags_Intern(const char** names, int32_t count, bool add);

// Appends each tag not yet on the asset's list; true when any was appended.
bool Tags_AddToAsset(int32_t index, int32_t type, const char* const* names, int32_t count);
// Removes each known tag found on the list by moving the last tag into its
// place; true when any was removed.
bool Tags_RemoveFromAsset(int32_t index, int32_t type, const char* const* names, int32_t count);
bool Tags_ClearAsset(int32_t index, int32_t type);
// The asset's tags (canonical texts), or null when it has no list.
const std::vector<const char*>* Tags_GetForAsset(int32_t index, int32_t type);
// Whether the asset has all (all = true) or any of the names.
bool Tags_AssetHas(int32_t index, int32_t type, const char* const* names, int32_t count, bool all);
// The names of the assets that carry any of the names, in the map's order;
// assets without a name are left out.
std::vector<const char*> Tags_GetAssets(const char* const* names, int32_t count);
// The indexes of those assets, only of the type unless it is -1. A script's
// index is the one its name has as an asset.
std::vector<int32_t> Tags_GetAssetIds(const char* const* names, int32_t type, int32_t count);
