#include "runtime/object_def.h"

#include <algorithm>
#include <memory>
#include <unordered_map>

namespace {
std::unordered_map<int32_t, std::unique_ptr<CObjectDef>> s_objects;
}  // namespace

CObjectDef::CObjectDef(int32_t index, const char* name) : m_index(index), m_name(name != nullptr ? name : "") {}

void CObjectDef::AddInstance(CInstance* instance)
{
    m_ownInstances.push_back(instance);
    for (CObjectDef* object = this; object != nullptr; object = object->m_pParent)
        object->m_instances.insert(object->m_instances.begin(), instance);
}

void CObjectDef::RemoveInstance(CInstance* instance)
{
    std::erase(m_ownInstances, instance);
    for (CObjectDef* object = this; object != nullptr; object = object->m_pParent) std::erase(object->m_instances, instance);
}

bool CObjectDef::HasAncestor(int32_t index) const
{
    for (const CObjectDef* object = m_pParent; object != nullptr; object = object->m_pParent)
        if (object->m_index == index) return true;
    return false;
}

CObjectDef* Object_Add(int32_t index, const char* name)
{
    auto& slot = s_objects[index];
    slot = std::make_unique<CObjectDef>(index, name);
    return slot.get();
}

CObjectDef* Object_FindByIndex(int32_t index)
{
    auto it = s_objects.find(index);
    return it != s_objects.end() ? it->second.get() : nullptr;
}

bool Object_Exists(int32_t index) { return Object_FindByIndex(index) != nullptr; }

void Object_FreeAll() { s_objects.clear(); }
