// The engine's answers to "what is asset n of this kind called" and "which
// asset has this name", over the asset tables that exist: objects, rooms,
// compiled scripts and built-in functions. Reference texts, error reports,
// handle_parse and the JSON reader ask through the runtime's resolvers,
// which the start-up points here.
#pragma once

#include <cstdint>

// The name of asset `index` of `assetKind` (0 object, 3 room, 5 script: a
// compiled script at 100000 + n, a built-in below the built-in count); null
// for a negative index, a missing asset or a kind without a table.
const char* AssetLookup_GetName(int32_t index, int32_t assetKind);
// The index of the asset with exactly this name, the kinds asked in the
// engine's fixed order (object, then script and built-in, then room); -1
// with `assetKind` untouched when none has it.
int32_t AssetLookup_GetIndexByName(const char* name, int32_t* assetKind);
// Installs both as the runtime's resolvers.
void AssetLookup_Install();
