#include "runtime/instance_lists.h"

#include <algorithm>
#include <unordered_map>

#include "runtime/instance.h"
#include "runtime/object_def.h"
#include "runtime/pending_changes.h"

namespace {
CRoom* s_currentRoom = nullptr;
std::unordered_map<int32_t, CInstance*> s_ids;

bool Visible(const CInstance* instance)
{
    return (instance->m_instFlags & (INSTANCE_FLAG_DESTROYED | INSTANCE_FLAG_DEACTIVATED |
                                     INSTANCE_FLAG_BEING_DESTROYED)) == 0;
}
}  // namespace

void CRoom::Link(CInstance* instance, CInstance** first, CInstance** last)
{
    instance->m_pNext = nullptr;
    instance->m_pPrevious = *last;
    if (*last != nullptr) (*last)->m_pNext = instance;
    else *first = instance;
    *last = instance;
}

void CRoom::Unlink(CInstance* instance, CInstance** first, CInstance** last)
{
    if (instance->m_pPrevious != nullptr) instance->m_pPrevious->m_pNext = instance->m_pNext;
    else *first = instance->m_pNext;
    if (instance->m_pNext != nullptr) instance->m_pNext->m_pPrevious = instance->m_pPrevious;
    else *last = instance->m_pPrevious;
    instance->m_pNext = nullptr;
    instance->m_pPrevious = nullptr;
}

void CRoom::AddInstance(CInstance* instance)
{
    Link(instance, &m_pFirstActive, &m_pLastActive);
    ++m_activeCount;
    instance->m_instFlags |= INSTANCE_FLAG_PLACED;
}

void CRoom::RemoveInstance(CInstance* instance)
{
    if (instance->m_instFlags & INSTANCE_FLAG_ON_DEACTIVATED_LIST) {
        Unlink(instance, &m_pFirstDeactivated, &m_pLastDeactivated);
        instance->m_instFlags &= ~INSTANCE_FLAG_ON_DEACTIVATED_LIST;
    } else if (instance->m_instFlags & INSTANCE_FLAG_PLACED) {
        Unlink(instance, &m_pFirstActive, &m_pLastActive);
        --m_activeCount;
    }
    instance->m_instFlags &= ~INSTANCE_FLAG_PLACED;
}

void CRoom::ApplyActivationChanges()
{
    PendingChangeLists& pending = PendingChanges_Get();
    for (CInstance* instance : pending.activationChanged) {
        const bool deactivated = (instance->m_instFlags & INSTANCE_FLAG_DEACTIVATED) != 0;
        const bool onDeactivatedList = (instance->m_instFlags & INSTANCE_FLAG_ON_DEACTIVATED_LIST) != 0;
        if (deactivated && !onDeactivatedList) {
            Unlink(instance, &m_pFirstActive, &m_pLastActive);
            --m_activeCount;
            Link(instance, &m_pFirstDeactivated, &m_pLastDeactivated);
            instance->m_instFlags |= INSTANCE_FLAG_ON_DEACTIVATED_LIST;
            if (instance->m_pObject != nullptr) instance->m_pObject->RemoveInstance(instance);
        } else if (!deactivated && onDeactivatedList) {
            Unlink(instance, &m_pFirstDeactivated, &m_pLastDeactivated);
            Link(instance, &m_pFirstActive, &m_pLastActive);
            ++m_activeCount;
            instance->m_instFlags &= ~INSTANCE_FLAG_ON_DEACTIVATED_LIST;
            if (instance->m_pObject != nullptr) instance->m_pObject->AddInstance(instance);
        }
    }
    pending.activationChanged.clear();
}

CRoom* Room_Current() { return s_currentRoom; }
void Room_SetCurrent(CRoom* room) { s_currentRoom = room; }

void Instance_AddToIdTable(CInstance* instance)
{
    if (instance != nullptr) s_ids[instance->m_id] = instance;
}

CInstance* InstanceIdMap_Find(int32_t id)
{
    if (id < 0) return nullptr;
    auto it = s_ids.find(id);
    return it != s_ids.end() ? it->second : nullptr;
}

void InstanceIdMap_Remove(int32_t id) { s_ids.erase(id); }

int32_t InstanceIdMap_Count() { return static_cast<int32_t>(s_ids.size()); }

std::vector<CInstance*> InstanceIdMap_TakeAll()
{
    std::vector<CInstance*> all;
    all.reserve(s_ids.size());
    for (auto& [id, instance] : s_ids) all.push_back(instance);
    s_ids.clear();
    return all;
}

CInstanceIterator::CInstanceIterator(int32_t id, CInstance* self, CInstance* other)
{
    if (id == INSTANCE_ID_SELF) {
        if (self != nullptr) m_candidates.push_back(self);
    } else if (id == INSTANCE_ID_OTHER) {
        if (other != nullptr) m_candidates.push_back(other);
    } else if (id == INSTANCE_ID_ALL) {
        if (s_currentRoom != nullptr)
            for (CInstance* i = s_currentRoom->m_pFirstActive; i != nullptr; i = i->m_pNext)
                if (i->m_instFlags & INSTANCE_FLAG_PLACED) m_candidates.push_back(i);
    } else if (id >= INSTANCE_ID_FIRST) {
        if (CInstance* instance = InstanceIdMap_Find(id)) m_candidates.push_back(instance);
    } else if (id >= 0) {
        if (CObjectDef* object = Object_FindByIndex(id)) m_candidates = object->m_instances;
        for (CInstance* instance : PendingChanges_Get().objectChanged) {
            const CObjectDef* now = instance->m_pObject;
            const bool matches = now != nullptr && (now->m_index == id || now->HasAncestor(id));
            if (matches && std::find(m_candidates.begin(), m_candidates.end(), instance) == m_candidates.end())
                m_candidates.push_back(instance);
        }
    }
}

CInstance* CInstanceIterator::Get()
{
    while (m_position < m_candidates.size()) {
        CInstance* instance = m_candidates[m_position];
        if (Visible(instance)) return instance;
        ++m_position;
    }
    return nullptr;
}

void CInstanceIterator::Next()
{
    if (m_position < m_candidates.size()) ++m_position;
}
