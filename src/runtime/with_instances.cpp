#include "runtime/with_instances.h"

namespace {
WithInstanceSource* s_source = nullptr;
}  // namespace

void WithInstances_Install(WithInstanceSource* source) { s_source = source; }

WithInstanceSource* WithInstances_Source() { return s_source; }

bool WithInstances_IsLive(const KVObjectBase* instance)
{
    if (instance == nullptr || s_source == nullptr) return false;
    uint32_t flags = s_source->Flags(instance);
    return (flags & WithInstanceSource::kPlaced) != 0 && (flags & WithInstanceSource::kGone) == 0;
}

KVObjectBase* WithInstances_FindLive(int32_t id)
{
    if (s_source == nullptr) return nullptr;
    KVObjectBase* instance = s_source->FindById(id);
    return WithInstances_IsLive(instance) ? instance : nullptr;
}
