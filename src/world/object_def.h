// Object definitions: what every instance of an object starts from (sprite,
// mask, depth, flags, physics), the parent chain, the children, the table of
// event handlers (inherited ones included once the table is linked) and the
// instance lists, in a table by object index.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "physics/physics_object.h"

class CCode;
class CInstance;

// An object's list of instances in the order they joined it. The order is
// what `with` and the instance look-ups walk, so it is kept: a removal leaves
// a hole (found through a position index, in constant time), and the holes
// are closed in one pass the next time the list is read. A room that ends
// thus empties its lists in linear time.
class InstanceList {
public:
    using value_type = CInstance*;
    using const_iterator = std::vector<CInstance*>::const_iterator;
    using iterator = const_iterator;

    void push_back(CInstance* instance);
    // Takes the instance out; nothing happens when it is not listed.
    void remove(CInstance* instance);
    void clear();
    bool contains(const CInstance* instance) const;
    size_t size() const { return m_items.size() - m_holes; }
    bool empty() const { return size() == 0; }
    const_iterator begin() const { return Items().begin(); }
    const_iterator end() const { return Items().end(); }
    operator const std::vector<CInstance*>&() const { return Items(); }
    friend bool operator==(const InstanceList& list, const std::vector<CInstance*>& items)
    {
        return list.Items() == items;
    }

private:
    const std::vector<CInstance*>& Items() const;

    mutable std::vector<CInstance*> m_items;
    mutable std::unordered_map<const CInstance*, size_t> m_positions;
    mutable size_t m_holes = 0;
};

// Object flags.
constexpr uint32_t OBJECT_DEF_SOLID = 0x1;
constexpr uint32_t OBJECT_DEF_VISIBLE = 0x2;
constexpr uint32_t OBJECT_DEF_PERSISTENT = 0x4;
// Has collision events or is the target of another object's (0x08); takes
// part in collisions through itself or an ancestor (0x20).
constexpr uint32_t OBJECT_DEF_COLLIDES = 0x08;
constexpr uint32_t OBJECT_DEF_RESET_MARK = 0x10;
constexpr uint32_t OBJECT_DEF_FILLED = 0x20;
constexpr uint32_t OBJECT_DEF_COLLISIONS_RESOLVED = 0x40;
constexpr uint32_t OBJECT_DEF_MANAGED = 0x80;

// Event types.
constexpr int32_t EVENT_CREATE = 0;
constexpr int32_t EVENT_DESTROY = 1;
constexpr int32_t EVENT_ALARM = 2;
constexpr int32_t EVENT_STEP = 3;
constexpr int32_t EVENT_COLLISION = 4;
constexpr int32_t EVENT_KEYBOARD = 5;
constexpr int32_t EVENT_MOUSE = 6;
constexpr int32_t EVENT_OTHER = 7;
constexpr int32_t EVENT_DRAW = 8;
constexpr int32_t EVENT_KEYPRESS = 9;
constexpr int32_t EVENT_KEYRELEASE = 10;
constexpr int32_t EVENT_CLEANUP = 12;
constexpr int32_t EVENT_GESTURE = 13;
constexpr int32_t EVENT_PRECREATE = 14;
// Other event numbers (views add their index 0..7, user events theirs 0..15).
constexpr int32_t EVENT_OTHER_OUTSIDE_ROOM = 0;
constexpr int32_t EVENT_OTHER_INTERSECT_BOUNDARY = 1;
constexpr int32_t EVENT_OTHER_GAME_START = 2;
constexpr int32_t EVENT_OTHER_GAME_END = 3;
constexpr int32_t EVENT_OTHER_ROOM_START = 4;
constexpr int32_t EVENT_OTHER_ROOM_END = 5;
constexpr int32_t EVENT_OTHER_ANIMATION_END = 7;
constexpr int32_t EVENT_OTHER_END_OF_PATH = 8;
constexpr int32_t EVENT_OTHER_USER0 = 10;
constexpr int32_t EVENT_OTHER_OUTSIDE_VIEW = 40;
constexpr int32_t EVENT_OTHER_BOUNDARY_VIEW = 50;
// Step event numbers.
constexpr int32_t EVENT_STEP_NORMAL = 0;
constexpr int32_t EVENT_STEP_BEGIN = 1;
constexpr int32_t EVENT_STEP_END = 2;

constexpr uint64_t Event_Key(int32_t type, int32_t number)
{
    return (static_cast<uint64_t>(static_cast<uint32_t>(type)) << 32) | static_cast<uint32_t>(number);
}
constexpr int32_t Event_KeyType(uint64_t key) { return static_cast<int32_t>(key >> 32); }
constexpr int32_t Event_KeyNumber(uint64_t key) { return static_cast<int32_t>(static_cast<uint32_t>(key)); }

// One handler: the code to run (may be null) and the object that owns it.
// Inherited and widened table entries share the owner's event.
class CEvent {
public:
    CEvent(int32_t owner, CCode* code) : m_pCode(code), m_owner(owner) {}
    CCode* m_pCode;
    int32_t m_owner;
};

class CObjectDef {
public:
    CObjectDef(int32_t index, const char* name);
    ~CObjectDef();
    CObjectDef(const CObjectDef&) = delete;
    CObjectDef& operator=(const CObjectDef&) = delete;

    // Back to the constructed state (no name, no events, empty lists).
    void Clear();
    void SetName(const char* name) { m_name = name != nullptr ? name : ""; }

    // Files a handler the object owns under (type, number); the object
    // deletes it. A key already filed keeps its handler.
    CEvent* AddOwnEvent(int32_t type, int32_t number, CCode* code);
    CEvent* GetEvent(int32_t type, int32_t number) const;
    bool HasEvent(int32_t type, int32_t number) const { return GetEvent(type, number) != nullptr; }

    // Appends the instance to the object's own list and to the all-instances
    // lists of the object and every ancestor.
    void AddInstance(CInstance* instance);
    // Takes the instance out of all of those lists.
    void RemoveInstance(CInstance* instance);
    // Whether an ancestor of the object has the index (by parent index).
    bool HasAncestor(int32_t index) const;
    bool TakesPartInCollisions() const { return (m_flags & (OBJECT_DEF_COLLIDES | OBJECT_DEF_FILLED)) != 0; }
    int32_t InstanceCount() const { return static_cast<int32_t>(m_instances.size()); }
    void MarkFilled() { m_flags |= OBJECT_DEF_FILLED; }
    // Sets 0x20 on the object and its descendants unless already marked.
    void MarkCollisionParticipant();

    void InheritEvents();
    void ResolveCollisionEvents();

    int32_t m_index;
    std::string m_name;
    int32_t m_spriteIndex = -1;
    int32_t m_maskIndex = -1;
    float m_depth = 0.0f;
    int32_t m_parentIndex = -1;
    uint32_t m_flags = OBJECT_DEF_VISIBLE | OBJECT_DEF_RESET_MARK;
    CObjectDef* m_pParent = nullptr;
    // Direct children by object index.
    std::unordered_map<int32_t, CObjectDef*> m_children;
    // Handlers by event key, inherited and widened ones included; the first
    // key order is the order the keys were filed.
    std::unordered_map<uint64_t, CEvent*> m_events;
    std::vector<uint64_t> m_eventOrder;
    bool m_usesPhysics = false;
    // The physics shape (kind, points in pixels) and body settings.
    CPhysicsFixture m_physics;
    // Instances of this object and of its descendants, in the order they were
    // added.
    InstanceList m_instances;
    // Instances of this object alone, in creation order.
    InstanceList m_ownInstances;

    // Files another object's handler under the key unless the key is filed.
    void FileEvent(uint64_t key, CEvent* event);

private:
    std::vector<CEvent*> m_ownedEvents;
};

// Adds (or replaces) the definition of an index; the table owns it.
CObjectDef* Object_Add(int32_t index, const char* name);
// The definition of an index, or null.
CObjectDef* Object_FindByIndex(int32_t index);
bool Object_Exists(int32_t index);
// Deletes every definition; the count and the internal index go back to 0.
void Object_FreeAll();

// The number of object indexes (loaded entries plus the internal object).
int32_t Object_Count();
void Object_SetCount(int32_t count);
// Links parents, copies inherited events into children and widens collision
// events to the descendants of their other object. A parent that would close
// a cycle (damaged data) is dropped: that object becomes a root.
void Object_LinkParents();
// Adds the object that instances rebuilt from saved data start as: index
// `count`, named "__KVInternalObject__<count>"; the object count becomes
// count + 1.
CObjectDef* Object_AddInternal(int32_t count);
int32_t Object_InternalIndex();
int32_t Object_FindIndexByName(const char* name);
// The indexes of the named objects but the internal one, in index order.
void Object_ListIndices(std::vector<int32_t>* out);
// Set by a loaded entry with the managed switch.
bool Object_ManagedObjectsExist();
void Object_SetManagedObjectsExist(bool exist);
