// Names of assets by index and asset kind (0 object, 1 sprite, 2 sound, 3 room,
// 4 path, 5 script, 6 font, 7 timeline, 8 shader, 9 sequence, 10 animcurve,
// 11 particle system resource, 12 tilemap, 13 tileset).
//
// The runtime needs asset names before the asset subsystem exists (the text of
// a reference value, for one), so the look-up goes through a resolver that the
// asset subsystem installs at start-up. Without one, no asset has a name.
#pragma once

#include <cstdint>

using AssetNameResolver = const char* (*)(int32_t index, int32_t assetKind);

// Installs the resolver; null removes it.
void Asset_SetNameResolver(AssetNameResolver resolver);

// The asset's name, or null when the index is negative, names no asset, or no
// resolver is installed.
const char* Asset_GetName(int32_t index, int32_t assetKind);
