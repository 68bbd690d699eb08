#include "world/object_def.h"
#include "world/world_seams.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string>

#include "platform/system/clock.h"
#include "runtime/console.h"

namespace {
// Ordered by index, so walks over the table are in index order.
std::map<int32_t, std::unique_ptr<CObjectDef>> s_objects;
int32_t s_objectCount = 0;
int32_t s_internalIndex = 0;
bool s_managedExist = false;
constexpr char kInternalPrefix[] = "__KVInternalObject__";

// Whether the parent chain from `object` reaches `index`; bounded, so a
// cycle elsewhere in the chain ends the walk.
bool ChainReaches(const CObjectDef* object, int32_t index)
{
    for (size_t depth = 0; object != nullptr && depth <= s_objects.size(); ++depth) {
        if (object->m_parentIndex == index) return true;
        object = Object_FindByIndex(object->m_parentIndex);
    }
    return false;
}

// Adds the handler under the key of every descendant of `object` (depth
// first); a descendant whose key is already filed stops the descent below it.
void WidenToDescendants(CObjectDef* target, const CObjectDef* object, CEvent* event)
{
    for (auto& [index, child] : object->m_children) {
        if (target->GetEvent(EVENT_COLLISION, index) != nullptr) continue;
        target->FileEvent(Event_Key(EVENT_COLLISION, index), event);
        WidenToDescendants(target, child, event);
    }
}
}  // namespace

// --- Instance lists ---

void InstanceList::push_back(CInstance* instance)
{
    // An instance is listed once; a second add moves it to the end, as an
    // erase and an append would.
    remove(instance);
    m_positions[instance] = m_items.size();
    m_items.push_back(instance);
}

void InstanceList::remove(CInstance* instance)
{
    auto it = m_positions.find(instance);
    if (it == m_positions.end()) return;
    m_items[it->second] = nullptr;
    m_positions.erase(it);
    ++m_holes;
    if (m_holes == m_items.size()) clear();
}

void InstanceList::clear()
{
    m_items.clear();
    m_positions.clear();
    m_holes = 0;
}

bool InstanceList::contains(const CInstance* instance) const { return m_positions.count(instance) != 0; }

const std::vector<CInstance*>& InstanceList::Items() const
{
    if (m_holes == 0) return m_items;
    size_t kept = 0;
    for (CInstance* instance : m_items) {
        if (instance == nullptr) continue;
        m_positions[instance] = kept;
        m_items[kept++] = instance;
    }
    m_items.resize(kept);
    m_holes = 0;
    return m_items;
}

CObjectDef::CObjectDef(int32_t index, const char* name) : m_index(index), m_name(name != nullptr ? name : "") {}

CObjectDef::~CObjectDef()
{
    for (CEvent* event : m_ownedEvents) delete event;
}

void CObjectDef::Clear()
{
    m_spriteIndex = -1;
    m_depth = 0.0f;
    m_pParent = nullptr;
    m_flags = OBJECT_DEF_VISIBLE | OBJECT_DEF_RESET_MARK;
    m_parentIndex = -1;
    m_maskIndex = -1;
    m_name.clear();
    m_instances.clear();
    m_ownInstances.clear();
    m_events.clear();
    m_eventOrder.clear();
    for (CEvent* event : m_ownedEvents) delete event;
    m_ownedEvents.clear();
}

void CObjectDef::FileEvent(uint64_t key, CEvent* event)
{
    if (m_events.emplace(key, event).second) m_eventOrder.push_back(key);
}

CEvent* CObjectDef::AddOwnEvent(int32_t type, int32_t number, CCode* code)
{
    const uint64_t key = Event_Key(type, number);
    auto it = m_events.find(key);
    if (it != m_events.end()) return it->second;
    auto* event = new CEvent(m_index, code);
    m_ownedEvents.push_back(event);
    FileEvent(key, event);
    return event;
}

CEvent* CObjectDef::GetEvent(int32_t type, int32_t number) const
{
    auto it = m_events.find(Event_Key(type, number));
    return it != m_events.end() ? it->second : nullptr;
}

void CObjectDef::AddInstance(CInstance* instance)
{
    m_ownInstances.push_back(instance);
    for (CObjectDef* object = this; object != nullptr; object = object->m_pParent)
        object->m_instances.push_back(instance);
}

void CObjectDef::RemoveInstance(CInstance* instance)
{
    m_ownInstances.remove(instance);
    for (CObjectDef* object = this; object != nullptr; object = object->m_pParent) object->m_instances.remove(instance);
}

bool CObjectDef::HasAncestor(int32_t index) const
{
    // By parent index, so an object whose parent is not linked yet still
    // answers; the depth bound stops a cycle in damaged data.
    const CObjectDef* object = this;
    for (size_t depth = 0; depth <= s_objects.size(); ++depth) {
        const int32_t parent = object->m_pParent != nullptr ? object->m_pParent->m_index : object->m_parentIndex;
        if (parent < 0) return false;
        if (parent == index) return true;
        object = Object_FindByIndex(parent);
        if (object == nullptr) return false;
    }
    return false;
}

void CObjectDef::MarkCollisionParticipant()
{
    if (m_flags & (OBJECT_DEF_COLLIDES | OBJECT_DEF_FILLED)) return;
    m_flags |= OBJECT_DEF_FILLED;
    for (auto& [index, child] : m_children) child->MarkCollisionParticipant();
}

void CObjectDef::InheritEvents()
{
    // The nearest ancestor wins; the object's own handlers are never replaced.
    // The bound stops a parent cycle in damaged data.
    int32_t parentIndex = m_parentIndex;
    for (size_t depth = 0; parentIndex >= 0 && depth < s_objects.size(); ++depth) {
        CObjectDef* ancestor = Object_FindByIndex(parentIndex);
        if (ancestor == nullptr || ancestor == this) break;
        for (uint64_t key : ancestor->m_eventOrder) FileEvent(key, ancestor->m_events[key]);
        parentIndex = ancestor->m_parentIndex;
    }
}

void CObjectDef::ResolveCollisionEvents()
{
    if (m_flags & OBJECT_DEF_COLLISIONS_RESOLVED) return;
    // Marked first, so a parent cycle in damaged data cannot recurse forever.
    m_flags |= OBJECT_DEF_COLLISIONS_RESOLVED;
    if (m_pParent != nullptr) m_pParent->ResolveCollisionEvents();

    std::vector<std::pair<CEvent*, CObjectDef*>> pairs;
    for (uint64_t key : m_eventOrder) {
        if (Event_KeyType(key) != EVENT_COLLISION) continue;
        CObjectDef* other = Object_FindByIndex(Event_KeyNumber(key));
        if (other != nullptr && !other->m_children.empty()) pairs.emplace_back(m_events[key], other);
    }
    for (auto& [event, other] : pairs) WidenToDescendants(this, other, event);
    if (m_pParent == nullptr) return;
    for (uint64_t key : m_pParent->m_eventOrder)
        if (Event_KeyType(key) == EVENT_COLLISION && Object_Exists(Event_KeyNumber(key)))
            FileEvent(key, m_pParent->m_events[key]);
}

CObjectDef* Object_Add(int32_t index, const char* name)
{
    World_InstallRuntimeSeams();
    auto& slot = s_objects[index];
    slot = std::make_unique<CObjectDef>(index, name);
    if (index >= s_objectCount) s_objectCount = index + 1;
    return slot.get();
}

CObjectDef* Object_FindByIndex(int32_t index)
{
    auto it = s_objects.find(index);
    return it != s_objects.end() ? it->second.get() : nullptr;
}

bool Object_Exists(int32_t index) { return Object_FindByIndex(index) != nullptr; }

void Object_FreeAll()
{
    s_objects.clear();
    s_objectCount = 0;
    s_internalIndex = 0;
    s_managedExist = false;
}

int32_t Object_Count() { return s_objectCount; }
void Object_SetCount(int32_t count) { s_objectCount = count; }

void Object_LinkParents()
{
    for (auto& [index, object] : s_objects) {
        object->m_pParent = nullptr;
        const int32_t parent = object->m_parentIndex;
        if (static_cast<uint32_t>(parent) >= 100000u || parent == index) continue;
        CObjectDef* parentObject = Object_FindByIndex(parent);
        if (parentObject == nullptr) continue;
        // Every walk up the parents (instance lists, inheritance) must end.
        if (ChainReaches(parentObject, index)) {
            object->m_parentIndex = -1;
            continue;
        }
        object->m_pParent = parentObject;
        parentObject->m_children[index] = object.get();
    }
    const int64_t t0 = Timing_GetMicroseconds();
    for (auto& [index, object] : s_objects) object->InheritEvents();
    for (auto& [index, object] : s_objects) object->ResolveCollisionEvents();
    const int64_t t1 = Timing_GetMicroseconds();
    g_pDebugConsole->Output("Collision Event time(microsecs)=%ld\n", static_cast<long>(t1 - t0));
}

CObjectDef* Object_AddInternal(int32_t count)
{
    const std::string name = kInternalPrefix + std::to_string(count);
    CObjectDef* object = Object_Add(count, name.c_str());
    s_internalIndex = count;
    s_objectCount = count + 1;
    return object;
}

int32_t Object_InternalIndex() { return s_internalIndex; }

int32_t Object_FindIndexByName(const char* name)
{
    if (name == nullptr) return -1;
    for (auto& [index, object] : s_objects)
        if (object->m_name == name) return index;
    return -1;
}

void Object_ListIndices(std::vector<int32_t>* out)
{
    for (auto& [index, object] : s_objects)
        if (!object->m_name.empty() && object->m_name.compare(0, 20, kInternalPrefix) != 0) out->push_back(index);
}

bool Object_ManagedObjectsExist() { return s_managedExist; }
void Object_SetManagedObjectsExist(bool exist) { s_managedExist = exist; }
