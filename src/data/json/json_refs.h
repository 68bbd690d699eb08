// The look-ups the JSON reader needs to turn a "@ref " escape back into a
// reference: an asset's index by name, and whether a referenced thing
// exists. Both are the least working forms until the asset tables and the
// engine-object tables answer them: assets are found through a resolver the
// asset subsystem installs (none: no asset is found), ds containers through
// their tables, instances by id range, everything else counts as existing.
#pragma once

#include <cstdint>

// Finds an asset by name over all asset kinds; returns its index (or a
// negative number) and the kind through assetKind.
using AssetIndexResolver = int32_t (*)(const char* name, int32_t* assetKind);
void Asset_SetIndexResolver(AssetIndexResolver resolver);
int32_t Asset_GetIndexByName(const char* name, int32_t* assetKind);

// Whether the thing a reference (type code, index) names exists: assets by
// their name look-up, ds containers by the existence test of their kind,
// instances when the id is -4 or 100000 and up; true for every other class.
bool Ref_Exists(int32_t typeCode, int32_t index);
