#include "data/json/json_refs.h"

namespace {
AssetIndexResolver s_indexResolver = nullptr;
}  // namespace

void Asset_SetIndexResolver(AssetIndexResolver resolver) { s_indexResolver = resolver; }

int32_t Asset_GetIndexByName(const char* name, int32_t* assetKind)
{
    if (assetKind) *assetKind = -1;
    if (name == nullptr || s_indexResolver == nullptr) return -1;
    int32_t kind = -1;
    int32_t index = s_indexResolver(name, &kind);
    if (assetKind) *assetKind = kind;
    return index;
}
