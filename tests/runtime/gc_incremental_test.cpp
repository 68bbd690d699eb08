// The collector's work after marking, spread over steps: the sweep that
// frees the dead, the compaction that promotes the survivors, and what the
// game may do between those steps.
#include <gtest/gtest.h>

#include <vector>

#include "collector_fixture.h"
#include "runtime/object_base.h"
#include "runtime/weak_ref.h"

namespace {

class GcIncrementalTest : public brennik::test::CollectorTest {
protected:
    // A kept struct holding `count` structs, each kept alive only by it.
    static KVObjectBase* KeptTree(int count)
    {
        KVObjectBase* root = NewStruct();
        Keep(root);
        for (int i = 0; i < count; ++i) Struct_SetObjectById(root, 300000 + i, NewStruct(), 0);
        return root;
    }

    static bool Registered(const KVObjectBase* object)
    {
        return object->m_slot >= 0 && ObjectTable_Global().At(object->m_slot) == object;
    }

    static int32_t Touched()
    {
        GCStats stats;
        GC_GetStats(&stats);
        return stats.objectsTouched;
    }

    // Automatic steps until marking is over.
    static void StepsUntilSweeping()
    {
        for (int steps = 0; GC_IncrementalState() != GC_STATE_SWEEPING && steps < 100000; ++steps) GC_Collect(-1);
    }
};

// The sweep stops at the budget and goes on in the next steps; what the
// game makes between them (kept or not) survives it, and every object that
// was dead when marking ended is freed, the weak reference to one reading it
// as gone from the moment marking ends.
TEST_F(GcIncrementalTest, SweepResumedOverStepsFreesExactlyTheDeadAndNothingMadeMeanwhile)
{
    KVObjectBase* kept = KeptTree(3000);
    KVObjectBase* deadOne = NewStruct();
    CWeakRef* deadWatch = Watch(deadOne);
    CWeakRef* keptWatch = Watch(kept);
    const int32_t survivors = ObjectTable_Global().LiveCount() - 1;
    for (int i = 0; i < 20000; ++i) NewStruct();

    s_tick = 7;
    StepsUntilSweeping();
    ASSERT_EQ(GC_IncrementalState(), GC_STATE_SWEEPING);
    EXPECT_EQ(deadWatch->Target(), nullptr) << "found dead: reads as gone before its slot is reached";
    EXPECT_EQ(keptWatch->Target(), kept);

    std::vector<KVObjectBase*> madeKept;
    std::vector<KVObjectBase*> madeLoose;
    int sweepSteps = 0;
    while (GC_IncrementalState() == GC_STATE_SWEEPING && sweepSteps < 100000) {
        for (int i = 0; i < 50; ++i) {
            KVObjectBase* made = NewStruct();
            Struct_SetObjectById(kept, 400000 + static_cast<int32_t>(madeKept.size()), made, 0);
            madeKept.push_back(made);
            madeLoose.push_back(NewStruct());
        }
        GC_Collect(-1);
        ++sweepSteps;
    }
    EXPECT_EQ(GC_IncrementalState(), GC_STATE_IDLE);
    EXPECT_GT(sweepSteps, 3) << "the sweep spans several steps";
    EXPECT_TRUE(Collected(deadWatch));
    EXPECT_FALSE(Collected(keptWatch));
    for (KVObjectBase* made : madeKept) ASSERT_TRUE(Registered(made));
    for (KVObjectBase* made : madeLoose) ASSERT_TRUE(Registered(made));
    const auto made = static_cast<int32_t>(madeKept.size() + madeLoose.size());
    EXPECT_EQ(ObjectTable_Global().LiveCount(), survivors + made);

    // The loose ones go at the next collection.
    s_tick = 0;
    GC_Collect(0);
    EXPECT_EQ(ObjectTable_Global().LiveCount(), survivors + static_cast<int32_t>(madeKept.size()));
    for (KVObjectBase* object : madeKept) ASSERT_TRUE(Registered(object));
}

// A collection of generation 2 promotes the young survivors, a step at a
// time; young collections after it leave them alone. Objects made during the
// collection are not promoted, and one that a promoted object took in stays
// alive through the young collections.
TEST_F(GcIncrementalTest, PromotedSurvivorsAreLeftAloneByYoungCollections)
{
    KVObjectBase* kept = KeptTree(5000);
    for (int i = 0; i < 5000; ++i) NewStruct();  // holes for the compaction to fill
    GC_SetAllocationGeneration(1);
    KVObjectBase* older = NewStruct();
    GC_SetAllocationGeneration(0);
    GC_TouchGeneration(older);  // the next automatic collection reaches generation 2

    s_tick = 7;
    GC_Collect(-1);
    ASSERT_EQ(GC_IncrementalState(), GC_STATE_MARKING);
    ASSERT_EQ(GC_CollectingGeneration(), 2);
    KVObjectBase* late = NewStruct();
    Struct_SetObject(kept, "late", late, 0);
    KVObjectBase* loose = NewStruct();
    CWeakRef* lateWatch = Watch(late);
    CWeakRef* looseWatch = Watch(loose);
    int steps = 1;
    while (GC_IncrementalState() != GC_STATE_IDLE && steps < 100000) {
        GC_Collect(-1);
        ++steps;
    }
    EXPECT_GT(steps, 3);
    EXPECT_EQ(kept->m_generation, 1);
    for (int i = 0; i < 5000; ++i) ASSERT_EQ(kept->FindVariable(300000 + i)->obj->m_generation, 1) << i;
    EXPECT_EQ(late->m_generation, 0) << "made during the collection";
    EXPECT_EQ(loose->m_generation, 0);

    s_tick = 0;
    GC_Collect(0);
    EXPECT_LT(Touched(), 100) << "a young collection marks only the young and the remembered";
    EXPECT_TRUE(Collected(looseWatch));
    EXPECT_FALSE(Collected(lateWatch)) << "held by a promoted object";
    GC_Collect(0);
    EXPECT_FALSE(Collected(lateWatch));
    EXPECT_EQ(Struct_FindMember(kept, "late")->obj, late);
}

// A requested collection while a sweep is part done finishes that sweep
// first: nothing is freed twice or left behind.
TEST_F(GcIncrementalTest, RequestedCollectionDuringASweepFinishesIt)
{
    KeptTree(1000);
    const int32_t keptLive = ObjectTable_Global().LiveCount();
    for (int i = 0; i < 20000; ++i) NewStruct();
    s_tick = 7;
    StepsUntilSweeping();
    GC_Collect(-1);
    ASSERT_EQ(GC_IncrementalState(), GC_STATE_SWEEPING);

    GC_RequestCollection();
    GC_Collect(-1);
    EXPECT_EQ(GC_IncrementalState(), GC_STATE_IDLE);
    EXPECT_EQ(ObjectTable_Global().LiveCount(), keptLive);
}

}  // namespace
