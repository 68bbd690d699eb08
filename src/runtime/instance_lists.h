// Where instances are kept while a room runs: the room's active and
// deactivated lists (linked through each instance's next and previous
// links), the id map from instance id to instance, and the iterator over the
// instances an id names. This is the least working form until the world
// subsystem brings rooms; the names stay.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CInstance;
class CPhysicsWorld;

class CRoom {
public:
    // Appends the instance to the active list and marks it placed (flag 0x4).
    void AddInstance(CInstance* instance);
    // Unlinks the instance from whichever list holds it.
    void RemoveInstance(CInstance* instance);
    // Moves the instances whose activation changed during the stage between
    // the active and the deactivated list (flag 0x80000 records the latter).
    void ApplyActivationChanges();

    CInstance* m_pFirstActive = nullptr;
    CInstance* m_pLastActive = nullptr;
    int32_t m_activeCount = 0;
    CInstance* m_pFirstDeactivated = nullptr;
    CInstance* m_pLastDeactivated = nullptr;
    // The room's physics world, or none.
    CPhysicsWorld* m_pPhysicsWorld = nullptr;

private:
    void Link(CInstance* instance, CInstance** first, CInstance** last);
    void Unlink(CInstance* instance, CInstance** first, CInstance** last);
};

// The running room, or null.
CRoom* Room_Current();
void Room_SetCurrent(CRoom* room);

// --- Instance ids ---

// Files the instance under its id (replacing an entry of the same id).
void Instance_AddToIdTable(CInstance* instance);
// The instance of an id, or null; a negative id is never found.
CInstance* InstanceIdMap_Find(int32_t id);
void InstanceIdMap_Remove(int32_t id);
int32_t InstanceIdMap_Count();
// Every filed instance; the map is left empty (the caller owns them).
std::vector<CInstance*> InstanceIdMap_TakeAll();

// --- Iteration ---

// Special ids.
constexpr int32_t INSTANCE_ID_SELF = -1;
constexpr int32_t INSTANCE_ID_OTHER = -2;
constexpr int32_t INSTANCE_ID_ALL = -3;
constexpr int32_t INSTANCE_ID_NOONE = -4;
constexpr int32_t INSTANCE_ID_GLOBAL = -5;
constexpr int32_t INSTANCE_ID_FIRST = 100000;

// The instances an id names: self, other, every active instance of the
// current room, the instances of an object and its descendants (then those
// whose change to it is pending), or the instance with that id. Only
// instances that are neither destroyed, being destroyed nor deactivated are
// visited.
class CInstanceIterator {
public:
    CInstanceIterator(int32_t id, CInstance* self, CInstance* other);
    // The current instance, or null when none is left.
    CInstance* Get();
    void Next();

private:
    std::vector<CInstance*> m_candidates;
    size_t m_position = 0;
};
