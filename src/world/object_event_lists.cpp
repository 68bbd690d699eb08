#include "world/object_event_lists.h"

#include <unordered_set>

#include "platform/system/clock.h"
#include "runtime/console.h"
#include "world/object_def.h"

namespace {
std::vector<int32_t> s_lists[EVENT_LIST_TYPES][EVENT_LIST_NUMBERS];
std::unordered_set<uint64_t> s_pairs;
bool s_pairsRequested = false;
const std::vector<int32_t> kEmpty;

void ClearType(int32_t type)
{
    for (auto& list : s_lists[type]) list.clear();
}

// Alarms are listed without code too, so that they count down and fire.
bool Listed(const CEvent* event, int32_t type)
{
    return event != nullptr && (type == EVENT_ALARM || event->m_pCode != nullptr);
}
}  // namespace

const std::vector<int32_t>& Object_EventList(int32_t type, int32_t number)
{
    if (type < 0 || type >= EVENT_LIST_TYPES || number < 0 || number >= EVENT_LIST_NUMBERS) return kEmpty;
    return s_lists[type][number];
}

void Object_BuildEventList(int32_t type, int32_t bound)
{
    if (type < 0 || type >= EVENT_LIST_TYPES) return;
    ClearType(type);
    const int32_t count = Object_Count();
    // Objects in index order, each over the events it has (each key once),
    // so every list comes out in ascending index order.
    for (int32_t index = 0; index < count; ++index) {
        const CObjectDef* object = Object_FindByIndex(index);
        if (object == nullptr) continue;
        for (uint64_t key : object->m_eventOrder) {
            const int32_t number = Event_KeyNumber(key);
            if (Event_KeyType(key) != type || number < 0 || number > bound || number >= EVENT_LIST_NUMBERS) continue;
            if (Listed(object->m_events.at(key), type)) s_lists[type][number].push_back(index);
        }
    }
}

void Object_BuildEventLists()
{
    Object_BuildEventList(EVENT_CREATE, 0);
    Object_BuildEventList(EVENT_DESTROY, 0);
    Object_BuildEventList(EVENT_ALARM, 12);
    Object_BuildEventList(EVENT_STEP, 16);
    for (int32_t type : {EVENT_KEYBOARD, EVENT_MOUSE, EVENT_OTHER}) Object_BuildEventList(type, 128);
    Object_BuildEventList(EVENT_DRAW, 77);
    for (int32_t type : {EVENT_KEYPRESS, EVENT_KEYRELEASE, EVENT_GESTURE}) Object_BuildEventList(type, 128);
    ClearType(EVENT_COLLISION);
    Object_BuildEventList(EVENT_PRECREATE, 0);
    CreateColPairs();
}

void CreateColPairs()
{
    const int64_t t0 = Timing_GetMicroseconds();
    const int32_t count = Object_Count();
    bool needPairs = Object_ManagedObjectsExist();
    for (int32_t index = 0; !needPairs && index < count; ++index)
        if (const CObjectDef* object = Object_FindByIndex(index)) needPairs = object->m_usesPhysics;

    int32_t collisionObjects = 0;
    const bool makePairs = needPairs || s_pairsRequested;
    for (int32_t index = 0; index < count; ++index) {
        CObjectDef* object = Object_FindByIndex(index);
        if (object == nullptr) continue;
        bool counted = false;
        for (uint64_t key : object->m_eventOrder) {
            if (Event_KeyType(key) != EVENT_COLLISION) continue;
            object->m_flags |= OBJECT_DEF_COLLIDES;
            if (!counted && makePairs) ++collisionObjects;
            counted = true;
            CObjectDef* other = Object_FindByIndex(Event_KeyNumber(key));
            if (other == nullptr) continue;
            other->m_flags |= OBJECT_DEF_COLLIDES;
            if (makePairs) s_pairs.insert(CollisionPairs_Key(index, other->m_index));
        }
    }
    const int64_t t1 = Timing_GetMicroseconds();
    g_pDebugConsole->Output(
        "CreateColPairs took %lfs %lld usecs for %d object types obj_col_numb=%d physobjcount=%d resizes %d final "
        "size %d\n",
        static_cast<double>((t1 - t0) / 1000) / 1000.0, static_cast<long long>(t1 - t0), count, 0, collisionObjects, 0,
        static_cast<int>(s_pairs.size()));
}

void Object_FreeEventLists()
{
    for (auto& type : s_lists)
        for (auto& list : type) std::vector<int32_t>().swap(list);
    s_pairs.clear();
}

void Object_SetCollisionPairsRequested(bool requested) { s_pairsRequested = requested; }
bool CollisionPairs_Contains(int32_t a, int32_t b) { return s_pairs.count(CollisionPairs_Key(a, b)) != 0; }
int32_t CollisionPairs_Count() { return static_cast<int32_t>(s_pairs.size()); }
std::vector<uint64_t> CollisionPairs_Keys() { return {s_pairs.begin(), s_pairs.end()}; }
