// An asset's index by its name, over all asset kinds, as the JSON reader and
// handle_parse need it. The asset tables answer through a resolver that the
// start-up installs; without one no asset is found. (Whether a referenced
// thing exists is Ref_IsValid's question.)
#pragma once

#include <cstdint>

// Finds an asset by name over all asset kinds; returns its index (or a
// negative number) and the kind through assetKind.
using AssetIndexResolver = int32_t (*)(const char* name, int32_t* assetKind);
void Asset_SetIndexResolver(AssetIndexResolver resolver);
int32_t Asset_GetIndexByName(const char* name, int32_t* assetKind);
