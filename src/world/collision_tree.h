// The collision trees: one per collision space (room, UI layers, UI layers
// with display coordinates), each holding the bounding boxes of the instances
// in it, and the list of instances whose entry must be refreshed. This is the
// least working form (a flat list searched in full) until the R-tree comes;
// the names stay. The instance record reaches the instance-side operations
// (CollisionTree_MarkDirty, _RemoveInstance, _UpdateInstance) through the
// runtime's world hooks.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/bounding_box.h"

class CInstance;

constexpr int32_t COLLISION_SPACE_COUNT = 3;

class RTree {
public:
    // Called for each entry whose box overlaps the search box; false stops.
    using Visitor = bool (*)(CInstance* instance, void* context);

    void Insert(CInstance* instance, const float minimum[2], const float maximum[2]);
    // Takes the instance's entry out; false when it had none.
    bool Remove(CInstance* instance);
    void Search(const float minimum[2], const float maximum[2], Visitor visitor, void* context) const;
    bool Contains(const CInstance* instance) const;
    // The entry's box; false when the instance has none.
    bool EntryOf(const CInstance* instance, BoundingBox* out) const;
    int32_t Count() const { return static_cast<int32_t>(m_entries.size()); }
    void Clear() { m_entries.clear(); }

private:
    struct Entry {
        CInstance* instance;
        float minimum[2];
        float maximum[2];
    };
    std::vector<Entry> m_entries;
};

// The tree of a collision space (0, 1 or 2); space 0 for anything else.
RTree* CollisionTree_Get(int32_t space);
// The space an instance's flags put it in.
int32_t CollisionTree_SpaceOf(const CInstance* instance);
// The engine switch that keeps every instance in the collision tree.
bool CollisionTree_KeepAll();
void CollisionTree_SetKeepAll(bool keep);
// Queues the instance's entry for a refresh when it collides (solid, or its
// object takes part in collisions), most recently marked first.
void CollisionTree_MarkDirty(CInstance* instance);
// Takes the instance's entry out of every tree and off the dirty list.
void CollisionTree_RemoveInstance(CInstance* instance);
// Files the instance's current box in the tree of its space.
void CollisionTree_UpdateInstance(CInstance* instance);
// Refreshes the boxes of the instances on the dirty list and empties it.
void CollisionTree_FlushPending();
// Empties the three trees and the dirty list.
void CollisionTree_Reset();
// The instances whose entry must be refreshed, most recently marked first.
std::vector<CInstance*> CollisionTree_DirtyList();

// Deletes every tree's entries (the instances forget they were filed), as a
// large batch of removals does before the instances go.
void CollisionTree_FreeAll();
// Files every active instance of the current room again; with
// clearParticipation the objects' participation flags are cleared first.
void CollisionTree_Rebuild(bool clearParticipation);
// How many times the trees were rebuilt since start (a batch removal
// rebuilds them once).
int32_t CollisionTree_RebuildCount();
