#include "data/json/json_refs.h"

#include "data/containers/ds_tables.h"
#include "data/containers/ds_value.h"
#include "runtime/asset_names.h"
#include "runtime/rvalue.h"

namespace {

AssetIndexResolver s_indexResolver = nullptr;

constexpr int32_t kInstanceIdBase = 100000;
constexpr int32_t kInstanceAll = -4;

int32_t DsKindOf(int32_t typeCode)
{
    switch (typeCode) {
    case REFTYPE_DS_MAP: return DS_KIND_MAP;
    case REFTYPE_DS_LIST: return DS_KIND_LIST;
    case REFTYPE_DS_STACK: return DS_KIND_STACK;
    case REFTYPE_DS_QUEUE: return DS_KIND_QUEUE;
    case REFTYPE_DS_GRID: return DS_KIND_GRID;
    case REFTYPE_DS_PRIORITY: return DS_KIND_PRIORITY;
    default: return 0;
    }
}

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

bool Ref_Exists(int32_t typeCode, int32_t index)
{
    uint32_t typeClass = static_cast<uint32_t>(typeCode) & 0xFF000000u;
    if (typeClass == static_cast<uint32_t>(REFTYPE_ASSET_BASE))
        return Asset_GetName(index, typeCode - REFTYPE_ASSET_BASE) != nullptr;
    if (int32_t kind = DsKindOf(typeCode)) return Ds_Exists(kind, index);
    if (typeCode == REFTYPE_INSTANCE) return index == kInstanceAll || index >= kInstanceIdBase;
    return true;
}
