#include "world/collision_tree.h"

#include <algorithm>

#include "runtime/instance.h"
#include "world/instance_lists.h"
#include "world/object_def.h"

namespace {
RTree s_trees[COLLISION_SPACE_COUNT];
// The instances whose entry must be refreshed, linked through their first
// list node, most recently marked first: marking moves an instance to the
// front at no cost however long the list is.
InstanceListNode s_dirty = {&s_dirty, &s_dirty, nullptr, nullptr};
bool s_keepAll = false;

// Empties the dirty list; the instances it held, in its order.
std::vector<CInstance*> TakeDirty()
{
    std::vector<CInstance*> taken;
    while (s_dirty.next != &s_dirty) {
        InstanceListNode* node = s_dirty.next;
        taken.push_back(node->instance);
        InstanceList_Unlink(node);
    }
    return taken;
}
}  // namespace

void RTree::Insert(CInstance* instance, const float minimum[2], const float maximum[2])
{
    Remove(instance);
    m_entries.push_back({instance, {minimum[0], minimum[1]}, {maximum[0], maximum[1]}});
}

bool RTree::Remove(CInstance* instance)
{
    auto it = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& e) { return e.instance == instance; });
    if (it == m_entries.end()) return false;
    m_entries.erase(it);
    return true;
}

void RTree::Search(const float minimum[2], const float maximum[2], Visitor visitor, void* context) const
{
    // The visitor may change the tree; walk a copy.
    const std::vector<Entry> entries = m_entries;
    for (const Entry& e : entries) {
        if (e.minimum[0] > maximum[0] || e.maximum[0] < minimum[0] || e.minimum[1] > maximum[1] ||
            e.maximum[1] < minimum[1])
            continue;
        if (!visitor(e.instance, context)) return;
    }
}

bool RTree::Contains(const CInstance* instance) const
{
    return std::any_of(m_entries.begin(), m_entries.end(), [&](const Entry& e) { return e.instance == instance; });
}

bool RTree::EntryOf(const CInstance* instance, BoundingBox* out) const
{
    for (const Entry& e : m_entries) {
        if (e.instance != instance) continue;
        *out = {e.minimum[0], e.minimum[1], e.maximum[0], e.maximum[1]};
        return true;
    }
    return false;
}

RTree* CollisionTree_Get(int32_t space)
{
    if (space < 0 || space >= COLLISION_SPACE_COUNT) space = 0;
    return &s_trees[space];
}

int32_t CollisionTree_SpaceOf(const CInstance* instance) { return Instance_CollisionSpace(instance); }

bool CollisionTree_KeepAll() { return s_keepAll; }
void CollisionTree_SetKeepAll(bool keep) { s_keepAll = keep; }

void CollisionTree_FlushPending()
{
    for (CInstance* instance : TakeDirty()) instance->RefreshBoundingBox();
}

void CollisionTree_Reset()
{
    for (RTree& tree : s_trees) tree.Clear();
    for (CInstance* instance : TakeDirty()) instance->m_instFlags &= ~INSTANCE_FLAG_IN_COLLISION_TREE;
}

std::vector<CInstance*> CollisionTree_DirtyList()
{
    std::vector<CInstance*> list;
    for (const InstanceListNode* node = s_dirty.next; node != &s_dirty; node = node->next)
        list.push_back(node->instance);
    return list;
}

void CollisionTree_MarkDirty(CInstance* instance)
{
    const bool collides = (instance->m_pObject != nullptr && instance->m_pObject->TakesPartInCollisions()) ||
                          (instance->m_instFlags & INSTANCE_FLAG_SOLID) != 0;
    if (!collides) return;
    InstanceList_PushFront(&s_dirty, &instance->m_listNodes[0]);
}

void CollisionTree_RemoveInstance(CInstance* instance)
{
    if (instance->m_instFlags & INSTANCE_FLAG_IN_COLLISION_TREE) {
        for (RTree& tree : s_trees) tree.Remove(instance);
        instance->m_instFlags &= ~INSTANCE_FLAG_IN_COLLISION_TREE;
    }
    InstanceList_Unlink(&instance->m_listNodes[0]);
}

void CollisionTree_UpdateInstance(CInstance* instance)
{
    // Every space is searched for the old entry, since the instance may have
    // changed space since it was filed.
    if (instance->m_instFlags & INSTANCE_FLAG_IN_COLLISION_TREE)
        for (RTree& tree : s_trees) tree.Remove(instance);
    const BoundingBox& box = instance->m_bbox;
    const float minimum[2] = {box.left, box.top};
    const float maximum[2] = {box.right, box.bottom};
    CollisionTree_Get(CollisionTree_SpaceOf(instance))->Insert(instance, minimum, maximum);
    instance->m_instFlags |= INSTANCE_FLAG_IN_COLLISION_TREE;
}

namespace {
int32_t s_rebuildCount = 0;
}  // namespace

void CollisionTree_FreeAll()
{
    CRoom* room = Room_Current();
    if (room != nullptr) {
        for (CInstance* i = room->m_pFirstActive; i != nullptr; i = i->m_pNext) i->m_instFlags &= ~INSTANCE_FLAG_IN_COLLISION_TREE;
        for (CInstance* i = room->m_pFirstDeactivated; i != nullptr; i = i->m_pNext)
            i->m_instFlags &= ~INSTANCE_FLAG_IN_COLLISION_TREE;
    }
    for (RTree& tree : s_trees) tree.Clear();
    TakeDirty();
}

void CollisionTree_Rebuild(bool clearParticipation)
{
    ++s_rebuildCount;
    CRoom* room = Room_Current();
    if (room == nullptr) return;
    if (clearParticipation)
        for (CInstance* i = room->m_pFirstActive; i != nullptr; i = i->m_pNext)
            if (i->m_pObject != nullptr) i->m_pObject->m_flags &= ~OBJECT_DEF_FILLED;
    for (CInstance* i = room->m_pFirstActive; i != nullptr; i = i->m_pNext)
        if ((i->m_instFlags & INSTANCE_FLAG_DESTROYED) == 0) i->MarkCollisionDirty();
}

int32_t CollisionTree_RebuildCount() { return s_rebuildCount; }
