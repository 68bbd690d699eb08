#include "world/pending_changes.h"

#include <algorithm>

#include "runtime/instance.h"

namespace {
PendingChangeLists s_pending;
int64_t s_stepCounter = 0;
}  // namespace

PendingChangeLists& PendingChanges_Get() { return s_pending; }

std::vector<CInstance*> PendingChanges_ActivationsById()
{
    std::vector<CInstance*> pending(s_pending.activationChanged.begin(), s_pending.activationChanged.end());
    std::sort(pending.begin(), pending.end(), [](const CInstance* a, const CInstance* b) { return a->m_id < b->m_id; });
    return pending;
}

void PendingChanges_Clear() { s_pending = PendingChangeLists{}; }

void Run_RemovePendingInstance(CInstance* instance)
{
    if (!s_pending.activationChanged.empty()) s_pending.activationChanged.erase(instance);
    std::erase(s_pending.waitingForLayer, instance);
    std::erase(s_pending.objectChanged, instance);
    std::erase(s_pending.depthChanged, instance);
}

int64_t Run_GetStepCounter() { return s_stepCounter; }
void Run_SetStepCounter(int64_t step) { s_stepCounter = step; }
