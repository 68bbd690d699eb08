// The collision trees: one R-tree per collision space (room, UI layers, UI
// layers with display coordinates) over the bounding boxes of the instances
// in it, and the two instance lists that keep them in step: the tree-refresh
// list (through the instance's first list node) and the collision-event list
// of the instances the next collision step checks (through the second).
// The instance record reaches the instance-side operations through the
// runtime's world hooks.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/bounding_box.h"

class CInstance;

constexpr int32_t COLLISION_SPACE_COUNT = 3;
constexpr int32_t RTREE_MAX_BRANCHES = 6;
constexpr int32_t RTREE_MIN_BRANCHES = 2;
constexpr int32_t COLLISION_TREE_NODES_PER_PAGE = 1024;

struct RTreeRect {
    float minX, minY, maxX, maxY;
};

// A quadratic-split R-tree whose leaf entries carry an instance. Nodes come
// from pages with a free list, so inserting and removing during play
// allocates nothing per node; pages go only with the tree.
class RTree {
public:
    struct Node;
    struct Branch {
        RTreeRect rect;
        Node* child;          // inner nodes
        CInstance* instance;  // leaves
    };
    struct Node {
        int32_t count;
        int32_t level;  // 0 = leaf; -1 while not yet taken
        Branch branches[RTREE_MAX_BRANCHES];
        Node* nextFree;
    };

    // Called for each entry whose box overlaps the search box; false stops.
    using Visitor = bool (*)(CInstance* instance, void* context);

    explicit RTree(int32_t nodesPerPage = COLLISION_TREE_NODES_PER_PAGE);
    ~RTree();
    RTree(const RTree&) = delete;
    RTree& operator=(const RTree&) = delete;

    void Insert(const RTreeRect& rect, CInstance* instance);
    // The rectangle {first x, first y, second x, second y} as given, corners
    // not ordered.
    static void InsertCorners(RTree* tree, const float first[2], const float second[2], CInstance* instance);
    // Takes out the entry of the instance, looking only into subtrees whose
    // cover overlaps the rectangle (leaves match by instance alone); true
    // when it was found and removed.
    bool Remove(const RTreeRect& rect, CInstance* instance);
    // Visits every entry overlapping the rectangle (touching edges count)
    // with the busy flag set; the number of overlapping entries met.
    int32_t Search(const RTreeRect& rect, Visitor visitor, void* context);
    static RTreeRect NodeCover(const Node* node);

    const Node* Root() const { return m_root; }
    bool Busy() const { return m_busy; }
    void SetBusy(bool busy) { m_busy = busy; }
    int32_t PageCount() const { return static_cast<int32_t>(m_pages.size()); }

    // Whole-tree walks for upkeep checks and tests.
    bool Contains(const CInstance* instance) const;
    // The entry's box; false when the instance has none.
    bool EntryOf(const CInstance* instance, BoundingBox* out) const;
    int32_t Count() const;

    // The branch of a node that takes a new rectangle: least growth, then
    // least area, then lowest index.
    int32_t PickBranch(const RTreeRect& rect, const Node* node) const;
    // The recursive walk of Search, below a node.
    int32_t SearchNode(const Node* node, const RTreeRect& rect, Visitor visitor, void* context, bool* stop);

private:
    Node* AllocNode();
    void FreeNode(Node* node);
    bool InsertRect(const Branch& branch, Node* node, Node** newNode, int32_t level);
    bool InsertAt(const Branch& branch, int32_t level);
    bool AddBranch(const Branch& branch, Node* node, Node** newNode);
    void SplitNode(Node* node, const Branch& branch, Node** newNode);
    bool RemoveRect(const RTreeRect& rect, CInstance* instance, Node* node, std::vector<Node*>* reinsert);

    int32_t m_nodesPerPage;
    std::vector<Node*> m_pages;
    int32_t m_handedOut = 0;
    Node* m_freeList = nullptr;
    Node* m_root = nullptr;
    bool m_busy = false;
};

bool RTree_Overlaps(const RTreeRect& a, const RTreeRect& b);

// The tree of a collision space (0, 1 or 2; space 0 for anything else),
// made on first use.
RTree* CollisionTree_Get(int32_t space);
// The space an instance's flags put it in; for null, the instance whose
// event is running, else 0.
int32_t Instance_GetCollisionSpace(const CInstance* instance);
// True for space 3 (any space) or the instance's own space.
bool Instance_InCollisionSpace(const CInstance* instance, int32_t space);
int32_t CollisionTree_SpaceOf(const CInstance* instance);
// The all-objects flag: every instance whose object may enter a tree is kept
// there, not only those that collide.
bool CollisionTree_KeepAll();
void CollisionTree_SetKeepAll(bool keep);
// The instance flags that keep an instance out of a rebuild (destroyed,
// deactivated, in a tree, destroy pending; managed ones too while a
// rollback game runs).
uint32_t CollisionTree_ExclusionMask();
// Managed instances leave (or rejoin) the trees: the mask changes and the
// trees are rebuilt.
void CollisionTree_ExcludeManaged();
void CollisionTree_IncludeManaged();

// Instance-side upkeep (the world hooks).
void CollisionTree_MarkDirty(CInstance* instance);
void CollisionTree_RemoveInstance(CInstance* instance);
void CollisionTree_UpdateInstance(CInstance* instance, const BoundingBox& previous);
// Compute_BoundingBox with a tree update, then the collision-event list:
// every new or re-placed instance goes through this.
void CInstance_InitCollision(CInstance* instance);
void CInstance_AddToCollisionEventList(CInstance* instance);

// Refreshes the boxes of the instances on the tree-refresh list and empties it.
void CollisionTree_FlushPending();
// Drops and remakes the three trees and empties both lists.
void CollisionTree_Reset();
// The tree-refresh list and the collision-event list, front first.
std::vector<CInstance*> CollisionTree_DirtyList();
std::vector<CInstance*> CollisionTree_EventList();

// Deletes the three trees; the instances forget they were filed.
void CollisionTree_FreeAll();
// Remakes the trees and files every active instance of the current room
// again; with clearParticipation the objects' 0x20 flags are cleared first.
void CollisionTree_Rebuild(bool clearParticipation);
// How many times the trees were rebuilt since start.
int32_t CollisionTree_RebuildCount();

// The collision stage of the step: overlapping instances whose objects have
// Collision events for each other get them, solid ones pushed back first.
void HandleCollision();
// The step stamp of the next collision step.
uint32_t Collision_StepStamp();
