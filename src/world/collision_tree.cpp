#include "world/collision_tree.h"

#include <algorithm>
#include <memory>

#include "runtime/instance.h"
#include "runtime/instance_collision.h"
#include "runtime/rollback_checks.h"
#include "runtime/runner_hooks.h"
#include "world/instance_events.h"
#include "world/instance_lists.h"
#include "world/object_def.h"
#include "world/object_event_lists.h"
#include "runtime/game_options.h"

namespace {

float Area(const RTreeRect& r) { return (r.maxX - r.minX) * (r.maxY - r.minY); }

RTreeRect Union(const RTreeRect& a, const RTreeRect& b)
{
    return {std::min(a.minX, b.minX), std::min(a.minY, b.minY), std::max(a.maxX, b.maxX), std::max(a.maxY, b.maxY)};
}

RTreeRect Normalised(const BoundingBox& box)
{
    return {std::min(box.left, box.right), std::min(box.top, box.bottom), std::max(box.left, box.right),
            std::max(box.top, box.bottom)};
}

}  // namespace

bool RTree_Overlaps(const RTreeRect& a, const RTreeRect& b)
{
    return !(a.minX > b.maxX || b.minX > a.maxX || a.minY > b.maxY || b.minY > a.maxY);
}

// --- The tree ---

RTree::RTree(int32_t nodesPerPage) : m_nodesPerPage(std::max(nodesPerPage, 1))
{
    m_pages.push_back(new Node[m_nodesPerPage]);
    m_root = AllocNode();
    m_root->level = 0;
}

RTree::~RTree()
{
    for (Node* page : m_pages) delete[] page;
}

RTree::Node* RTree::AllocNode()
{
    Node* node;
    if (m_freeList != nullptr) {
        node = m_freeList;
        m_freeList = node->nextFree;
    } else {
        if (m_handedOut >= m_nodesPerPage) {
            m_handedOut = 0;
            m_pages.push_back(new Node[m_nodesPerPage]);
        }
        node = &m_pages.back()[m_handedOut++];
    }
    node->count = 0;
    node->level = -1;
    node->nextFree = nullptr;
    return node;
}

void RTree::FreeNode(Node* node)
{
    node->nextFree = m_freeList;
    m_freeList = node;
}

RTreeRect RTree::NodeCover(const Node* node)
{
    RTreeRect cover = node->branches[0].rect;
    for (int32_t i = 1; i < node->count; ++i) cover = Union(cover, node->branches[i].rect);
    return cover;
}

int32_t RTree::PickBranch(const RTreeRect& rect, const Node* node) const
{
    int32_t best = 0;
    float bestGrowth = 0.0f, bestArea = 0.0f;
    for (int32_t i = 0; i < node->count; ++i) {
        const RTreeRect& current = node->branches[i].rect;
        const float area = Area(current);
        const float growth = Area(Union(rect, current)) - area;
        if (i == 0 || growth < bestGrowth || (growth == bestGrowth && area < bestArea)) {
            best = i;
            bestGrowth = growth;
            bestArea = area;
        }
    }
    return best;
}

bool RTree::AddBranch(const Branch& branch, Node* node, Node** newNode)
{
    if (node->count < RTREE_MAX_BRANCHES) {
        node->branches[node->count++] = branch;
        return false;
    }
    SplitNode(node, branch, newNode);
    return true;
}

void RTree::SplitNode(Node* node, const Branch& branch, Node** newNode)
{
    constexpr int32_t kTotal = RTREE_MAX_BRANCHES + 1;
    Branch buffer[kTotal];
    for (int32_t i = 0; i < RTREE_MAX_BRANCHES; ++i) buffer[i] = node->branches[i];
    buffer[RTREE_MAX_BRANCHES] = branch;
    RTreeRect all = buffer[0].rect;
    for (int32_t i = 1; i < kTotal; ++i) all = Union(all, buffer[i].rect);
    const float allArea = Area(all);
    node->count = 0;

    int32_t group[kTotal];
    std::fill(group, group + kTotal, -1);
    int32_t counts[2] = {0, 0};
    RTreeRect covers[2] = {};
    float areas[2] = {0.0f, 0.0f};
    auto assign = [&](int32_t entry, int32_t g) {
        group[entry] = g;
        covers[g] = counts[g] == 0 ? buffer[entry].rect : Union(covers[g], buffer[entry].rect);
        areas[g] = Area(covers[g]);
        ++counts[g];
    };

    // Seeds: the pair that would waste the most area together.
    float entryArea[kTotal];
    for (int32_t i = 0; i < kTotal; ++i) entryArea[i] = Area(buffer[i].rect);
    float worst = -allArea - 1.0f;
    int32_t seed0 = 0, seed1 = 1;
    bool first = true;
    for (int32_t i = 0; i < kTotal - 1; ++i)
        for (int32_t j = i + 1; j < kTotal; ++j) {
            const float waste = Area(Union(buffer[i].rect, buffer[j].rect)) - entryArea[i] - entryArea[j];
            if (first || waste > worst) {
                worst = waste;
                seed0 = i;
                seed1 = j;
                first = false;
            }
        }
    assign(seed0, 0);
    assign(seed1, 1);

    constexpr int32_t kLimit = kTotal - RTREE_MIN_BRANCHES;
    while (counts[0] + counts[1] < kTotal && counts[0] < kLimit && counts[1] < kLimit) {
        float biggest = -1.0f;
        int32_t chosen = -1, chosenGroup = 0;
        for (int32_t i = 0; i < kTotal; ++i) {
            if (group[i] != -1) continue;
            const float growth0 = Area(Union(covers[0], buffer[i].rect)) - areas[0];
            const float growth1 = Area(Union(covers[1], buffer[i].rect)) - areas[1];
            float diff = growth1 - growth0;
            int32_t preferred = 0;
            if (diff < 0.0f) {
                preferred = 1;
                diff = -diff;
            }
            if (diff > biggest || (diff == biggest && chosen >= 0 && counts[preferred] < counts[chosenGroup])) {
                biggest = diff;
                chosen = i;
                chosenGroup = preferred;
            }
        }
        if (chosen < 0) break;
        assign(chosen, chosenGroup);
    }
    if (counts[0] + counts[1] < kTotal) {
        const int32_t rest = counts[0] >= kLimit ? 1 : 0;
        for (int32_t i = 0; i < kTotal; ++i)
            if (group[i] == -1) assign(i, rest);
    }

    Node* other = AllocNode();
    other->level = node->level;
    for (int32_t i = 0; i < kTotal; ++i) {
        Node* target = group[i] == 0 ? node : other;
        target->branches[target->count++] = buffer[i];
    }
    *newNode = other;
}

bool RTree::InsertRect(const Branch& branch, Node* node, Node** newNode, int32_t level)
{
    if (node->level > level) {
        const int32_t index = PickBranch(branch.rect, node);
        Node* otherNode = nullptr;
        if (!InsertRect(branch, node->branches[index].child, &otherNode, level)) {
            node->branches[index].rect = Union(branch.rect, node->branches[index].rect);
            return false;
        }
        node->branches[index].rect = NodeCover(node->branches[index].child);
        const Branch added = {NodeCover(otherNode), otherNode, nullptr};
        return AddBranch(added, node, newNode);
    }
    return AddBranch(branch, node, newNode);
}

bool RTree::InsertAt(const Branch& branch, int32_t level)
{
    Node* newNode = nullptr;
    if (!InsertRect(branch, m_root, &newNode, level)) return false;
    Node* root = AllocNode();
    root->level = m_root->level + 1;
    root->branches[0] = {NodeCover(m_root), m_root, nullptr};
    root->branches[1] = {NodeCover(newNode), newNode, nullptr};
    root->count = 2;
    m_root = root;
    return true;
}

void RTree::Insert(const RTreeRect& rect, CInstance* instance) { InsertAt({rect, nullptr, instance}, 0); }

void RTree::InsertCorners(RTree* tree, const float first[2], const float second[2], CInstance* instance)
{
    tree->Insert({first[0], first[1], second[0], second[1]}, instance);
}

bool RTree::RemoveRect(const RTreeRect& rect, CInstance* instance, Node* node, std::vector<Node*>* reinsert)
{
    if (node->level == 0) {
        for (int32_t i = 0; i < node->count; ++i) {
            if (node->branches[i].instance != instance) continue;
            node->branches[i] = node->branches[--node->count];
            return true;
        }
        return false;
    }
    for (int32_t i = 0; i < node->count; ++i) {
        if (!RTree_Overlaps(rect, node->branches[i].rect)) continue;
        Node* child = node->branches[i].child;
        if (!RemoveRect(rect, instance, child, reinsert)) continue;
        if (child->count >= RTREE_MIN_BRANCHES) {
            node->branches[i].rect = NodeCover(child);
        } else {
            reinsert->push_back(child);
            node->branches[i] = node->branches[--node->count];
        }
        return true;
    }
    return false;
}

bool RTree::Remove(const RTreeRect& rect, CInstance* instance)
{
    std::vector<Node*> reinsert;
    if (!RemoveRect(rect, instance, m_root, &reinsert)) return false;
    for (auto it = reinsert.rbegin(); it != reinsert.rend(); ++it) {
        Node* node = *it;
        for (int32_t i = 0; i < node->count; ++i) InsertAt(node->branches[i], node->level);
        FreeNode(node);
    }
    if (m_root->count == 1 && m_root->level > 0) {
        Node* only = m_root->branches[0].child;
        FreeNode(m_root);
        m_root = only;
    }
    return true;
}

int32_t RTree::SearchNode(const Node* node, const RTreeRect& rect, Visitor visitor, void* context, bool* stop)
{
    int32_t met = 0;
    for (int32_t i = 0; i < node->count && !*stop; ++i) {
        const Branch& branch = node->branches[i];
        if (!RTree_Overlaps(rect, branch.rect)) continue;
        if (node->level > 0) {
            met += SearchNode(branch.child, rect, visitor, context, stop);
        } else {
            ++met;
            if (visitor != nullptr && !visitor(branch.instance, context)) *stop = true;
        }
    }
    return met;
}

int32_t RTree::Search(const RTreeRect& rect, Visitor visitor, void* context)
{
    const bool wasBusy = m_busy;
    m_busy = true;
    bool stop = false;
    const int32_t met = SearchNode(m_root, rect, visitor, context, &stop);
    m_busy = wasBusy;
    return met;
}

namespace {

template <typename F>
void ForEachEntry(const RTree::Node* node, F&& f)
{
    for (int32_t i = 0; i < node->count; ++i) {
        if (node->level > 0) ForEachEntry(node->branches[i].child, f);
        else f(node->branches[i]);
    }
}

}  // namespace

bool RTree::Contains(const CInstance* instance) const
{
    bool found = false;
    ForEachEntry(m_root, [&](const Branch& b) { found = found || b.instance == instance; });
    return found;
}

bool RTree::EntryOf(const CInstance* instance, BoundingBox* out) const
{
    bool found = false;
    ForEachEntry(m_root, [&](const Branch& b) {
        if (found || b.instance != instance) return;
        *out = {b.rect.minX, b.rect.minY, b.rect.maxX, b.rect.maxY};
        found = true;
    });
    return found;
}

int32_t RTree::Count() const
{
    int32_t count = 0;
    ForEachEntry(m_root, [&](const Branch&) { ++count; });
    return count;
}

// --- The three trees and their upkeep ---

namespace {

std::unique_ptr<RTree> s_trees[COLLISION_SPACE_COUNT];
// The tree-refresh list (first list node) and the collision-event list
// (second); marking puts an instance at the front at no cost.
InstanceListNode s_dirty = {&s_dirty, &s_dirty, nullptr, nullptr};
InstanceListNode s_events = {&s_events, &s_events, nullptr, nullptr};
bool s_keepAll = false;
constexpr uint32_t kDefaultExclusion =
    INSTANCE_FLAG_DESTROYED | INSTANCE_FLAG_DEACTIVATED | INSTANCE_FLAG_IN_COLLISION_TREE | INSTANCE_FLAG_BEING_DESTROYED;
uint32_t s_exclusion = kDefaultExclusion;
int32_t s_rebuildCount = 0;
uint32_t s_stepStamp = 1;
constexpr uint32_t kGoneFlags = INSTANCE_FLAG_DESTROYED | INSTANCE_FLAG_DEACTIVATED | INSTANCE_FLAG_BEING_DESTROYED;

std::vector<CInstance*> ListOf(const InstanceListNode& head)
{
    std::vector<CInstance*> list;
    for (const InstanceListNode* node = head.next; node != &head; node = node->next) list.push_back(node->instance);
    return list;
}

void EmptyList(InstanceListNode* head)
{
    while (head->next != head) InstanceList_Unlink(head->next);
}

void RemakeTrees()
{
    for (auto& tree : s_trees) tree = std::make_unique<RTree>(COLLISION_TREE_NODES_PER_PAGE);
}

bool RemoveEntry(RTree* tree, const RTreeRect& rect, CInstance* instance)
{
    if (tree->Remove(rect, instance)) return true;
    if (tree->Root()->count == 0) return false;
    return tree->Remove(RTree::NodeCover(tree->Root()), instance);
}

}  // namespace

RTree* CollisionTree_Get(int32_t space)
{
    if (space < 0 || space >= COLLISION_SPACE_COUNT) space = 0;
    if (!s_trees[space]) s_trees[space] = std::make_unique<RTree>(COLLISION_TREE_NODES_PER_PAGE);
    return s_trees[space].get();
}

int32_t CollisionTree_SpaceOf(const CInstance* instance) { return Instance_CollisionSpace(instance); }

int32_t Instance_GetCollisionSpace(const CInstance* instance)
{
    if (instance == nullptr || instance->m_kind != OBJECT_KIND_INSTANCE) return 0;
    return Instance_CollisionSpace(instance);
}

bool Instance_InCollisionSpace(const CInstance* instance, int32_t space)
{
    return space == 3 || Instance_GetCollisionSpace(instance) == space;
}

bool CollisionTree_KeepAll() { return s_keepAll; }
void CollisionTree_SetKeepAll(bool keep) { s_keepAll = keep; }

uint32_t CollisionTree_ExclusionMask() { return s_exclusion; }

void CollisionTree_ExcludeManaged()
{
    s_exclusion |= INSTANCE_FLAG_MANAGED;
    CollisionTree_Rebuild(false);
}

void CollisionTree_IncludeManaged()
{
    s_exclusion &= ~INSTANCE_FLAG_MANAGED;
    CollisionTree_Rebuild(false);
}

void CInstance_AddToCollisionEventList(CInstance* instance)
{
    if (instance->m_pObject == nullptr || (instance->m_pObject->m_flags & OBJECT_DEF_COLLIDES) == 0) return;
    InstanceList_PushFront(&s_events, &instance->m_listNodes[1]);
}

void CInstance_InitCollision(CInstance* instance)
{
    Compute_BoundingBox(instance, true);
    CInstance_AddToCollisionEventList(instance);
}

void CollisionTree_MarkDirty(CInstance* instance)
{
    if (instance->m_pObject == nullptr) return;
    if (!instance->m_pObject->TakesPartInCollisions() && (instance->m_instFlags & INSTANCE_FLAG_SOLID) == 0) return;
    InstanceList_PushFront(&s_dirty, &instance->m_listNodes[0]);
    CInstance_AddToCollisionEventList(instance);
}

void CollisionTree_RemoveInstance(CInstance* instance)
{
    if (instance->m_instFlags & INSTANCE_FLAG_IN_COLLISION_TREE) {
        RemoveEntry(CollisionTree_Get(CollisionTree_SpaceOf(instance)), Normalised(instance->m_bbox), instance);
        instance->m_instFlags &= ~INSTANCE_FLAG_IN_COLLISION_TREE;
    }
    InstanceList_Unlink(&instance->m_listNodes[0]);
    InstanceList_Unlink(&instance->m_listNodes[1]);
}

void CollisionTree_UpdateInstance(CInstance* instance, const BoundingBox& previous)
{
    const uint32_t flags = instance->m_instFlags;
    if ((flags & INSTANCE_FLAG_IN_COLLISION_TREE) == 0 && (flags & kGoneFlags) != 0) return;
    CObjectDef* object = instance->m_pObject;
    if (object == nullptr) return;
    RTree* tree = CollisionTree_Get(CollisionTree_SpaceOf(instance));
    if (tree->Busy()) return;
    if ((object->m_flags & OBJECT_DEF_RESET_MARK) == 0) return;
    if (!s_keepAll && !object->TakesPartInCollisions() && (flags & INSTANCE_FLAG_SOLID) == 0) return;
    if ((flags & INSTANCE_FLAG_MANAGED) != 0 && Rollback_ManagedChecks().active) return;
    if (flags & INSTANCE_FLAG_IN_COLLISION_TREE) {
        // The entry may sit in another space's tree when the instance moved
        // between spaces since it was filed.
        if (!RemoveEntry(tree, Normalised(previous), instance))
            for (auto& other : s_trees)
                if (other && other.get() != tree && !other->Busy() && RemoveEntry(other.get(), Normalised(previous), instance))
                    break;
    }
    tree->Insert(Normalised(instance->m_bbox), instance);
    instance->m_instFlags |= INSTANCE_FLAG_IN_COLLISION_TREE;
}

void CollisionTree_FlushPending()
{
    while (s_dirty.next != &s_dirty) {
        InstanceListNode* node = s_dirty.next;
        CInstance* instance = node->instance;
        InstanceList_Unlink(node);
        if ((instance->m_instFlags & kGoneFlags) == 0) Compute_BoundingBox(instance, true);
    }
}

void CollisionTree_Reset()
{
    // Emptied trees hold no object filled by a query of all instances.
    s_keepAll = false;
    RemakeTrees();
    EmptyList(&s_dirty);
    EmptyList(&s_events);
}

std::vector<CInstance*> CollisionTree_DirtyList() { return ListOf(s_dirty); }
std::vector<CInstance*> CollisionTree_EventList() { return ListOf(s_events); }

void CollisionTree_FreeAll()
{
    CRoom* room = Room_Current();
    if (room != nullptr) {
        for (CInstance* i = room->m_pFirstActive; i != nullptr; i = i->m_pNext)
            i->m_instFlags &= ~INSTANCE_FLAG_IN_COLLISION_TREE;
        for (CInstance* i = room->m_pFirstDeactivated; i != nullptr; i = i->m_pNext)
            i->m_instFlags &= ~INSTANCE_FLAG_IN_COLLISION_TREE;
    }
    for (auto& tree : s_trees) tree.reset();
    s_keepAll = false;
    EmptyList(&s_dirty);
    EmptyList(&s_events);
}

void CollisionTree_Rebuild(bool clearParticipation)
{
    ++s_rebuildCount;
    RemakeTrees();
    CRoom* room = Room_Current();
    if (room == nullptr) return;
    if (clearParticipation) s_keepAll = false;
    if (clearParticipation)
        for (int32_t index = 0; index < Object_Count(); ++index)
            if (CObjectDef* object = Object_FindByIndex(index)) object->m_flags &= ~OBJECT_DEF_FILLED;
    for (CInstance* i = room->m_pFirstActive; i != nullptr; i = i->m_pNext) {
        i->m_instFlags &= ~INSTANCE_FLAG_IN_COLLISION_TREE;
        i->m_instFlags |= INSTANCE_FLAG_BBOX_DIRTY;
        if ((i->m_pObject != nullptr && i->m_pObject->TakesPartInCollisions()) || (i->m_instFlags & INSTANCE_FLAG_SOLID)) {
            InstanceList_PushFront(&s_dirty, &i->m_listNodes[0]);
            CInstance_AddToCollisionEventList(i);
        }
        if ((i->m_instFlags & s_exclusion) == 0 && i->m_pObject != nullptr &&
            (i->m_pObject->m_flags & OBJECT_DEF_RESET_MARK) != 0)
            Compute_BoundingBox(i, true);
    }
    for (CInstance* i = room->m_pFirstDeactivated; i != nullptr; i = i->m_pNext)
        i->m_instFlags &= ~INSTANCE_FLAG_IN_COLLISION_TREE;
}

int32_t CollisionTree_RebuildCount() { return s_rebuildCount; }

// --- The collision step ---

namespace {

struct Pair {
    CInstance* first;
    CInstance* second;
};
std::vector<Pair> s_pairs;

struct CollectContext {
    CInstance* self;
};

bool HasCollisionEventFor(const CInstance* a, const CInstance* b)
{
    return a->m_pObject != nullptr && a->m_pObject->GetEvent(EVENT_COLLISION, b->m_objectIndex) != nullptr;
}

void MoveBack(CInstance* instance)
{
    instance->SetPosition(instance->m_xPrevious, instance->m_yPrevious);
    if (instance->m_pPath != nullptr) instance->m_pPath->pathPosition = instance->m_pPath->pathPositionPrevious;
}

void ResolveAndPerform(CInstance* e, CInstance* f, bool refreshOnRetest)
{
    const bool solid = ((e->m_instFlags | f->m_instFlags) & INSTANCE_FLAG_SOLID) != 0;
    if (solid) {
        MoveBack(e);
        MoveBack(f);
    }
    Instance_PerformEvent(e, f, EVENT_COLLISION, f->m_objectIndex);
    Instance_PerformEvent(f, e, EVENT_COLLISION, e->m_objectIndex);
    if (GameOption_LegacyCollision() && solid) {
        e->AdvancePath();
        f->AdvancePath();
        e->SetPosition(e->m_x + e->m_hspeed, e->m_y + e->m_vspeed);
        f->SetPosition(f->m_x + f->m_hspeed, f->m_y + f->m_vspeed);
        if (Collision_Instance(e, f, refreshOnRetest)) {
            MoveBack(e);
            MoveBack(f);
        }
    }
}

}  // namespace

bool Collision_CollectPair(CInstance* found, void* context)
{
    CInstance* self = static_cast<CollectContext*>(context)->self;
    if (found == self || found->m_collisionStamp == s_stepStamp) return true;
    if (!HasCollisionEventFor(self, found) && !HasCollisionEventFor(found, self)) return true;
    s_pairs.push_back({self, found});
    return true;
}

void Collision_DispatchPair(CInstance* e, CInstance* f)
{
    if (!Collision_Instance(e, f, false)) return;
    if (((e->m_instFlags | f->m_instFlags) & INSTANCE_FLAG_DEACTIVATED) != 0) return;
    CInstance_AddToCollisionEventList(f);
    ResolveAndPerform(e, f, false);
}

uint32_t Collision_StepStamp() { return s_stepStamp; }

void HandleCollision()
{
    s_pairs.clear();
    CollisionTree_FlushPending();

    InstanceListNode keep = {&keep, &keep, nullptr, nullptr};
    std::vector<CInstance*> kept;
    InstanceListNode* node = s_events.next;
    while (node != &s_events) {
        CInstance* self = node->instance;
        InstanceListNode* next = node->next;
        if (self->m_instFlags & kGoneFlags) {
            InstanceList_Unlink(node);
            node = next;
            continue;
        }
        RTree* tree = CollisionTree_Get(CollisionTree_SpaceOf(self));
        tree->SetBusy(true);
        CollectContext context = {self};
        bool stop = false;
        tree->SearchNode(tree->Root(), Normalised(self->m_bbox), &Collision_CollectPair, &context, &stop);
        tree->SetBusy(false);
        InstanceList_Unlink(node);
        if (self->m_instFlags & INSTANCE_FLAG_PRECISE) {
            // An animated precise mask may change under a still instance: it
            // is checked again next step.
            const SpriteView* sprite = self->CollisionSprite();
            if (sprite != nullptr && sprite->m_frameCount > 1) kept.push_back(self);
        }
        self->m_collisionStamp = s_stepStamp;
        node = next;
    }
    ++s_stepStamp;
    EmptyList(&s_events);
    for (CInstance* instance : kept) InstanceList_PushFront(&s_events, &instance->m_listNodes[1]);

    // Events may make or destroy instances; the pairs hold what was found.
    const std::vector<Pair> pairs = s_pairs;
    for (const Pair& pair : pairs) Collision_DispatchPair(pair.first, pair.second);

    if (Rollback_ManagedChecks().active) {
        for (uint64_t key : CollisionPairs_Keys()) {
            CObjectDef* a = Object_FindByIndex(static_cast<int32_t>(static_cast<uint32_t>(key)));
            CObjectDef* b = Object_FindByIndex(static_cast<int32_t>(key >> 32));
            if (a == nullptr || b == nullptr || ((a->m_flags | b->m_flags) & OBJECT_DEF_MANAGED) == 0) continue;
            const std::vector<CInstance*> first = a->m_ownInstances, second = b->m_ownInstances;
            for (CInstance* e : first) {
                if (e->m_instFlags & kGoneFlags) continue;
                for (CInstance* f : second) {
                    if (f->m_instFlags & kGoneFlags) continue;
                    if (Collision_Instance(e, f, true)) ResolveAndPerform(e, f, true);
                }
            }
        }
    }
}
