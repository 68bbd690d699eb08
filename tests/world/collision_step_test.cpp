// The collision trees (split, edge overlap, removal with a stale box) and the
// collision stage of the step over a loaded room: one pair per step, events
// every step while still in contact, solid push-back, deactivated and
// separated pairs, and copies made over another instance.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "runner/step_phases.h"
#include "runtime/instance.h"
#include "world/collision_tree.h"
#include "world/instance_lists.h"
#include "world/instance_operations.h"
#include "world/object_def.h"
#include "world_fixture.h"

namespace {

using namespace brennik::datafile;
using brennik::test::Self;
using brennik::test::Tag;
using brennik::test::Trace;
using brennik::test::WorldTest;

CInstance* Fake(intptr_t n) { return reinterpret_cast<CInstance*>(n * 64); }

// The trace in sorted order (which instance of a pair runs first depends on
// which was checked first).
std::vector<std::string> Sorted(std::vector<std::string> lines)
{
    std::sort(lines.begin(), lines.end());
    return lines;
}

TEST(RTreeTest, SevenInsertsSplitTheLeafRootIntoTwoFilledChildren)
{
    RTree tree;
    for (int i = 0; i < 7; ++i) {
        const auto f = static_cast<float>(i * 10);
        tree.Insert({f, 0, f + 5, 5}, Fake(i + 1));
    }
    const RTree::Node* root = tree.Root();
    EXPECT_EQ(root->level, 1);
    ASSERT_EQ(root->count, 2);
    int32_t total = 0;
    for (int b = 0; b < 2; ++b) {
        EXPECT_GE(root->branches[b].child->count, RTREE_MIN_BRANCHES);
        EXPECT_EQ(root->branches[b].child->level, 0);
        total += root->branches[b].child->count;
    }
    EXPECT_EQ(total, 7);
    EXPECT_EQ(tree.Count(), 7);
}

TEST(RTreeTest, TouchingEdgesOverlapAndStaleRemovalsFallBackToTheRootCover)
{
    RTree tree;
    for (int i = 0; i < 20; ++i) {
        const auto f = static_cast<float>(i * 10);
        tree.Insert({f, f, f + 4, f + 4}, Fake(i + 1));
    }
    int32_t met = tree.Search({4, 4, 4, 4}, nullptr, nullptr);
    EXPECT_EQ(met, 1) << "a point on an entry's corner meets it";
    std::vector<CInstance*> found;
    tree.Search(
        {0, 0, 1000, 1000},
        [](CInstance* i, void* context) {
            static_cast<std::vector<CInstance*>*>(context)->push_back(i);
            return static_cast<std::vector<CInstance*>*>(context)->size() < 3;
        },
        &found);
    EXPECT_EQ(found.size(), 3u) << "a false return stops the search";

    EXPECT_FALSE(tree.Remove({500, 500, 501, 501}, Fake(20))) << "the stale box leads nowhere";
    EXPECT_TRUE(tree.Remove(RTree::NodeCover(tree.Root()), Fake(20)));
    EXPECT_FALSE(tree.Contains(Fake(20)));
    EXPECT_EQ(tree.Count(), 19);
    for (int i = 1; i < 20; ++i) EXPECT_TRUE(tree.Remove({0, 0, 1000, 1000}, Fake(i))) << i;
    EXPECT_EQ(tree.Count(), 0);
    EXPECT_EQ(tree.Root()->level, 0) << "a root left with one child gives way to it";
}

TEST(RTreeTest, PickBranchBreaksGrowthTiesByAreaThenIndex)
{
    RTree tree;
    RTree::Node node{};
    node.level = 1;
    node.count = 3;
    node.branches[0].rect = {0, 0, 20, 20};  // area 400
    node.branches[1].rect = {0, 0, 10, 10};  // area 100
    node.branches[2].rect = {0, 0, 10, 10};  // area 100, a later index
    EXPECT_EQ(tree.PickBranch({1, 1, 2, 2}, &node), 1) << "no growth anywhere: the smaller area, then the lower index";
    EXPECT_EQ(tree.PickBranch({15, 15, 16, 16}, &node), 0) << "the only branch that need not grow";
}

TEST(RTreeTest, NodesComeFromPagesAndAreReused)
{
    RTree tree(4);
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 40; ++i) tree.Insert({float(i), 0, float(i) + 1, 1}, Fake(i + 1));
        for (int i = 0; i < 40; ++i) ASSERT_TRUE(tree.Remove({0, 0, 100, 1}, Fake(i + 1)));
    }
    const int32_t pages = tree.PageCount();
    for (int i = 0; i < 40; ++i) tree.Insert({float(i), 0, float(i) + 1, 1}, Fake(i + 1));
    EXPECT_EQ(tree.PageCount(), pages) << "released nodes are taken again before new pages";
}

class CollisionStepTest : public WorldTest {
protected:
    static void Hit(KVObjectBase* self, KVObjectBase* other)
    {
        CInstance* s = Self(self);
        char at[64];
        std::snprintf(at, sizeof at, " at %g,%g", s->m_x, s->m_y);
        Trace().push_back(Tag(s) + " hits " + Tag(Self(other)) + at);
    }

    // A has a Collision event with B, B one with A; the room places A and B
    // (overlapping 16 x 16 boxes) and a second B far away.
    void Build(bool solidB)
    {
        const int32_t aHitsB = AddEvent("bsl_Object_A_Collision_1", &Hit);
        const int32_t bHitsA = AddEvent("bsl_Object_B_Collision_0", &Hit);
        m_writer.AddObject({.name = "A", .events = {{EVENT_COLLISION, 1, aHitsB}}});
        m_writer.AddObject({.name = "B", .solid = solidB, .events = {{EVENT_COLLISION, 0, bHitsA}}});
        RoomEntry room{.name = "r"};
        room.instances = {PlacedInstanceEntry{.x = 0, .y = 0, .object = 0, .id = 100001},
                          PlacedInstanceEntry{.x = 8, .y = 0, .object = 1, .id = 100002},
                          PlacedInstanceEntry{.x = 300, .y = 0, .object = 1, .id = 100003}};
        m_writer.AddRoom(room);
        m_writer.header.lastInstanceId = 100003;
        ASSERT_TRUE(LoadWorld()) << m_loadError;
        EnterRoom(0);
        a = InstanceIdMap_Find(100001);
        b = InstanceIdMap_Find(100002);
        far = InstanceIdMap_Find(100003);
        GiveBoxMasks({a, b, far});
        for (CInstance* i : {a, b, far}) i->MarkCollisionDirty();
        Trace().clear();
    }

    void Step()
    {
        for (CInstance* i = Room_Current()->m_pFirstActive; i != nullptr; i = i->m_pNext) {
            i->m_xPrevious = i->m_x;
            i->m_yPrevious = i->m_y;
        }
        HandleCollision();
        Run_EndStage();
    }

    CInstance* a = nullptr;
    CInstance* b = nullptr;
    CInstance* far = nullptr;
};

TEST_F(CollisionStepTest, OverlappingInstancesGetOnePairEveryStepWhileInContact)
{
    Build(false);
    const std::vector<std::string> once = {"A#100001 hits B#100002 at 0,0", "B#100002 hits A#100001 at 8,0"};
    for (int step = 0; step < 3; ++step) {
        Step();
        EXPECT_EQ(Sorted(Trace()), once) << "step " << step;
        Trace().clear();
    }
    b->SetPosition(100, 0);
    Step();
    EXPECT_TRUE(Trace().empty()) << "moved apart: no event";
}

TEST_F(CollisionStepTest, SolidInstancesAreBackAtTheirPreviousPlaceWhenTheEventsRun)
{
    Build(true);
    Step();
    Trace().clear();
    // B moves onto A this step: from (40, 0) to (12, 0).
    b->SetPosition(40, 0);
    Step();
    Trace().clear();
    b->m_xPrevious = 40;
    b->SetPosition(12, 0);
    HandleCollision();
    Run_EndStage();
    EXPECT_EQ(Sorted(Trace()),
              (std::vector<std::string>{"A#100001 hits B#100002 at 0,0", "B#100002 hits A#100001 at 40,0"}));
    EXPECT_EQ(b->m_x, 40.0f);
}

TEST_F(CollisionStepTest, DeactivatedAndSeparatedPairsAreNotDispatched)
{
    Build(false);
    b->Deactivate();
    Room_Current()->ApplyActivationChanges();
    Step();
    EXPECT_TRUE(Trace().empty());
    EXPECT_EQ(a->m_instFlags & INSTANCE_FLAG_DEACTIVATED, 0u);
}

TEST_F(CollisionStepTest, ACopyMadeOverAnotherInstanceCollidesOnTheNextStep)
{
    Build(false);
    b->SetPosition(200, 0);
    Step();
    Trace().clear();
    far->SetPosition(500, 0);
    CInstance* copy = Instance_CopyOf(b, false);
    ASSERT_NE(copy, nullptr);
    copy->SetPosition(4, 0);
    Step();
    EXPECT_EQ(Trace(), (std::vector<std::string>{"B#" + std::to_string(copy->m_id) + " hits A#100001 at 4,0",
                                                  "A#100001 hits B#" + std::to_string(copy->m_id) + " at 0,0"}));
}

TEST_F(CollisionStepTest, RoomEndEmptiesBothLists)
{
    Build(false);
    EXPECT_FALSE(CollisionTree_EventList().empty());
    CollisionTree_Reset();
    EXPECT_TRUE(CollisionTree_EventList().empty());
    EXPECT_TRUE(CollisionTree_DirtyList().empty());
}

}  // namespace
