#include "runtime/asset_names.h"

namespace {
AssetNameResolver s_resolver = nullptr;
}  // namespace

void Asset_SetNameResolver(AssetNameResolver resolver) { s_resolver = resolver; }

const char* Asset_GetName(int32_t index, int32_t assetKind)
{
    if (index < 0 || s_resolver == nullptr) return nullptr;
    return s_resolver(index, assetKind);
}
