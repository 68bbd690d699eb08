#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "collector_fixture.h"
#include "runtime/array.h"
#include "runtime/builtin_args.h"
#include "runtime/builtin_variables.h"
#include "runtime/gc_builtins.h"
#include "runtime/gc_object_container.h"
#include "runtime/object_runtime.h"
#include "runtime/struct_object.h"
#include "runtime/script_api.h"
#include "runtime/script_ref.h"
#include "runtime/variable_names.h"

using brennik::test::Value;

namespace {

class GcTest : public brennik::test::CollectorTest {
protected:
    static void GcCollect()
    {
        Value result;
        F_GCCollect(result.get(), nullptr, nullptr, 0, nullptr);
    }

    // A kept struct holding `count` structs, each kept alive only by it.
    static KVObjectBase* KeptTree(int count)
    {
        KVObjectBase* root = NewStruct();
        Keep(root);
        for (int i = 0; i < count; ++i) Struct_SetObjectById(root, 200000 + i, NewStruct(), 0);
        return root;
    }

    static KVObjectBase* MethodOf(BuiltinFunction function)
    {
        auto* method = new CScriptRef(0, VALUE_UNSET);
        method->m_builtinFunction = function;
        return method;
    }

    static inline int s_disposeCalls = 0;
    static inline KVObjectBase* s_disposedSelf = nullptr;
    static inline bool s_resurrect = false;

    static void CountDispose(RValue*, CInstance* self, CInstance*, int, RValue*)
    {
        ++s_disposeCalls;
        s_disposedSelf = reinterpret_cast<KVObjectBase*>(self);
        if (s_resurrect) Struct_SetObject(GC_GlobalObject(), "resurrected", s_disposedSelf, 0);
    }

    void SetUp() override
    {
        CollectorTest::SetUp();
        s_disposeCalls = 0;
        s_disposedSelf = nullptr;
        s_resurrect = false;
    }
};

TEST_F(GcTest, UnreachableStructIsFreedAfterGcCollectAndOneStep)
{
    KVObjectBase* dropped = NewStruct();
    Struct_SetString(dropped, "name", "gone", 0);
    KVObjectBase* held = NewStruct();
    Struct_SetObject(GC_GlobalObject(), "held", held, 0);
    CWeakRef* droppedWatch = Watch(dropped);
    CWeakRef* heldWatch = Watch(held);

    GcCollect();
    EXPECT_FALSE(Collected(droppedWatch)) << "gc_collect only asks";
    GC_Collect(-1);

    EXPECT_TRUE(Collected(droppedWatch));
    EXPECT_FALSE(Collected(heldWatch));
    EXPECT_EQ(GC_IncrementalState(), GC_STATE_IDLE);
    EXPECT_EQ(GC_CollectingGeneration(), GC_HIGHEST_AUTOMATIC_GENERATION);
}

TEST_F(GcTest, WeakReferencesReadUndefinedOnceTheirTargetIsCollected)
{
    KVObjectBase* target = NewStruct();
    Keep(target);
    CWeakRef* first = Watch(target);
    CWeakRef* second = Watch(target);
    const int32_t ref = Variable_FindSlot("ref");

    GC_Collect(3);
    RValue* read = first->LookupVariable(ref);
    ASSERT_EQ(RValue_Kind(read), VALUE_OBJECT);
    EXPECT_EQ(read->obj, target);
    EXPECT_EQ(target->m_weakRefCount, 2u);

    Release(target);
    GC_Collect(3);
    EXPECT_EQ(RValue_Kind(first->LookupVariable(ref)), VALUE_UNDEFINED);
    EXPECT_EQ(RValue_Kind(second->LookupVariable(ref)), VALUE_UNDEFINED);
}

TEST_F(GcTest, ClearingOneWeakReferenceTakesOnlyItOffItsTarget)
{
    KVObjectBase* target = NewStruct();
    Keep(target);
    CWeakRef* first = Watch(target);
    CWeakRef* second = Watch(target);
    CWeakRef* third = Watch(target);
    // What the sweep does to a weak reference that dies before its target.
    second->ClearWeakRefs();
    ASSERT_EQ(target->m_weakRefCount, 2u);
    EXPECT_EQ(second->m_target, nullptr);
    EXPECT_EQ(first->m_target, target);
    EXPECT_EQ(third->m_target, target);

    KVObjectBase* other = NewStruct();
    Keep(other);
    first->SetTarget(other);
    EXPECT_EQ(target->m_weakRefCount, 1u);
    EXPECT_EQ(target->m_weakRefs[0], third);
}

TEST_F(GcTest, ObjectCreatedDuringACollectionSurvivesIt)
{
    KeptTree(2000);
    s_tick = 10;  // every clock read moves time on, so marking runs out of budget
    GC_Collect(-1);
    ASSERT_EQ(GC_IncrementalState(), GC_STATE_MARKING);

    KVObjectBase* late = NewStruct();
    CWeakRef* watch = Watch(late);
    StepsToFinish();
    EXPECT_FALSE(Collected(watch)) << "created in the collection that found it dead";

    StepsToFinish();
    EXPECT_TRUE(Collected(watch));
}

TEST_F(GcTest, ObjectStoredIntoAnOldContainerDuringMarkingSurvives)
{
    KeptTree(2000);
    KVObjectBase* loose = NewStruct();  // unreachable when the collection starts
    CWeakRef* watch = Watch(loose);
    s_tick = 10;
    GC_Collect(-1);
    ASSERT_EQ(GC_IncrementalState(), GC_STATE_MARKING);

    Keep(loose);  // the root container is old and never marked by this collection
    StepsToFinish();
    EXPECT_FALSE(Collected(watch));
}

TEST_F(GcTest, MarkingStaysWithinTheStepBudget)
{
    KeptTree(5000);
    s_tick = 7;
    GC_SetStepBudget(100);
    int steps = 0;
    do {
        GC_Collect(-1);
        ++steps;
        // The clock is looked at every few hundred units of work; one tick
        // past the deadline at most.
        EXPECT_LE(GC_LastStepTime(), 100 + 3 * s_tick) << "step " << steps;
    } while (GC_IncrementalState() != GC_STATE_IDLE);
    EXPECT_GT(steps, 2);

    // A requested collection ignores the budget and ends in one step.
    GcCollect();
    GC_Collect(-1);
    EXPECT_EQ(GC_IncrementalState(), GC_STATE_IDLE);
}

TEST_F(GcTest, NegativeBudgetUsesTheTimeLeftInTheFrame)
{
    KeptTree(5000);
    s_tick = 20;
    GC_SetGameSpeedSource([] { return 10.0; });  // 100,000 us frames
    GC_SetFrameTiming(s_now, -1);
    GC_SetStepBudget(-100);
    GC_Collect(-1);
    GC_SetGameSpeedSource(nullptr);
    // Far more than 100 us were left in the frame: the step used them and
    // finished the whole collection.
    EXPECT_EQ(GC_IncrementalState(), GC_STATE_IDLE);
    EXPECT_GT(GC_LastStepTime(), 100);
}

TEST_F(GcTest, DisposeRunsExactlyOnceWhileTheGameRuns)
{
    GC_SetGameRunning(true);
    KVObjectBase* dying = NewStruct();
    Struct_SetObject(dying, "@@Dispose@@", MethodOf(CountDispose), 0);
    CWeakRef* watch = Watch(dying);

    GC_Collect(0);
    EXPECT_EQ(s_disposeCalls, 1);
    EXPECT_EQ(s_disposedSelf, dying);
    EXPECT_FALSE(Collected(watch)) << "nothing is freed in the collection that ran it";

    GC_Collect(0);
    EXPECT_EQ(s_disposeCalls, 1);
    EXPECT_TRUE(Collected(watch));
}

TEST_F(GcTest, DisposeDoesNotRunOutsideTheGame)
{
    KVObjectBase* dying = NewStruct();
    Struct_SetObject(dying, "@@Dispose@@", MethodOf(CountDispose), 0);
    CWeakRef* watch = Watch(dying);
    GC_Collect(0);
    EXPECT_EQ(s_disposeCalls, 0);
    EXPECT_TRUE(Collected(watch));
}

TEST_F(GcTest, ObjectRevivedByItsDisposeMethodLivesAndIsDisposedAgainLater)
{
    GC_SetGameRunning(true);
    s_resurrect = true;
    KVObjectBase* dying = NewStruct();
    Struct_SetObject(dying, "@@Dispose@@", MethodOf(CountDispose), 0);
    CWeakRef* watch = Watch(dying);

    GC_Collect(0);
    GC_Collect(0);
    EXPECT_FALSE(Collected(watch));
    EXPECT_EQ(dying->m_flags & OBJECT_FLAG_DISPOSED, 0) << "cleared when marked again";

    s_resurrect = false;
    Struct_SetValue(GC_GlobalObject(), "resurrected", Value::Undefined().get(), 0);
    GC_Collect(1);
    EXPECT_EQ(s_disposeCalls, 2);
    GC_Collect(1);
    EXPECT_TRUE(Collected(watch));
}

TEST_F(GcTest, DisabledCollectorOnlyRunsRequestedCollections)
{
    KVObjectBase* dropped = NewStruct();
    CWeakRef* watch = Watch(dropped);
    Value enable = Value::Bool(false);
    Value result;
    F_GCEnable(result.get(), nullptr, nullptr, 1, enable.get());
    F_GCIsEnabled(result.get(), nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(result->real, 0.0);

    GC_Collect(-1);
    EXPECT_FALSE(Collected(watch));
    GcCollect();
    GC_Collect(-1);
    EXPECT_TRUE(Collected(watch));
    EXPECT_FALSE(GC_IsEnabled());
}

TEST_F(GcTest, YoungObjectHeldByAnOldOneLivesUntilAnOlderCollectionSeesItDropped)
{
    GC_SetAllocationGeneration(3);
    KVObjectBase* old = NewStruct();
    GC_SetAllocationGeneration(0);
    Keep(old);
    KVObjectBase* young = NewStruct();
    Struct_SetObject(old, "child", young, 0);
    CWeakRef* watch = Watch(young);

    GC_Collect(0);
    EXPECT_FALSE(Collected(watch));
    Struct_SetValue(old, "child", Value::Undefined().get(), 0);
    GC_Collect(0);
    EXPECT_FALSE(Collected(watch)) << "still in its generation's remembered set";
    GC_Collect(1);
    EXPECT_TRUE(Collected(watch));
}

TEST_F(GcTest, SmallQuickCollectionPlansGenerationZeroNext)
{
    KeptTree(100);
    GC_Collect(2);
    EXPECT_EQ(GC_PlannedGeneration(), 0) << "at most 200 marked in at most 500 us";
}

struct PlanCase {
    const char* what;
    int32_t n;
    int32_t marked, freed, baselineMarked, baselineFreed;
    float ratio;
    int64_t time, youngerTime;
    int32_t next;
    float ratioAfter;
};

TEST_F(GcTest, EscalationRulesPlanTheNextGenerationFromTheStatistics)
{
    const PlanCase cases[] = {
        {"few marked quickly: young whatever the ratio", 1, 200, 0, 100, 0, 4096.0f, 500, 10, 0, 4096.0f},
        {"survivors more than doubled since the baseline", 0, 3000, 0, 1000, 0, 0.5f, 1000, -1, 1, 0.5f},
        {"starting ratio: the first collections escalate", 0, 1000000, 1000, 1000000, 1000, 4096.0f, 100000, -1, 1,
         4096.0f * 1.1f},
        {"freeing as at the baseline stays young", 0, 1000, 500, 1000, 500, 0.5f, 1000, -1, 0, 0.5f * 1.1f},
        {"freeing under half the baseline's share escalates", 1, 1000, 100, 1000, 500, 0.5f, 1000, 1000, 2,
         0.5f * 1.1f},
        {"a zero ratio escalates", 2, 1000, 0, 1000, 0, 0.0f, 1000, 1000, 3, 0.0f},
        {"a negative ratio leaves it to the time rule", 1, 1000, 0, 1000, 0, -1.0f, 3000, 1000, 2, -1.0f},
        {"more than twice the younger generation's time escalates", 2, 1000, 500, 1000, 500, 0.5f, 3000, 1000, 3,
         0.5f * 1.1f},
        {"twice the younger generation's time does not", 2, 1000, 500, 1000, 500, 0.5f, 2000, 1000, 0, 0.5f * 1.1f},
        {"generation 3 ignores the ratio and the time rule", 3, 1000, 0, 1000, 0, 4096.0f, 9000, 1000, 0, 4096.0f},
        {"growth of generation 3 plans 3, never 4", 3, 5000, 0, 1000, 0, 4096.0f, 9000, 1000, 3, 4096.0f},
    };
    for (const PlanCase& c : cases) {
        SCOPED_TRACE(c.what);
        GCGeneration* g = GC_Generation(c.n);
        g->m_marked = c.marked;
        g->m_freed = c.freed;
        g->m_baselineMarked = c.baselineMarked;
        g->m_baselineFreed = c.baselineFreed;
        g->m_survivalRatio = c.ratio;
        g->m_time = c.time;
        if (c.n > 0) GC_Generation(c.n - 1)->m_time = c.youngerTime;
        EXPECT_EQ(GC_NextPlannedGeneration(c.n), c.next);
        EXPECT_FLOAT_EQ(g->m_survivalRatio, c.ratioAfter);
        if (c.next == 3 && c.n == 3) {
            EXPECT_EQ(g->m_baselineMarked, c.marked) << "generation 3's new baseline";
        }
    }
}

TEST_F(GcTest, SurvivalRatioIsRetakenOnceAnOlderCollectionRanInBetween)
{
    for (int32_t i = 0; i < GC_GENERATION_COUNT; ++i) GC_Generation(i)->m_lastCollectionFrame = -1;
    KeptTree(300);
    GC_Collect(0);
    EXPECT_FLOAT_EQ(GC_Generation(0)->m_survivalRatio, 4096.0f * 1.1f) << "the first collection only sets a baseline";
    GC_Collect(0);
    EXPECT_FLOAT_EQ(GC_Generation(0)->m_survivalRatio, 4096.0f * 1.1f * 1.1f) << "no older collection in between";

    GC_Collect(1);
    for (int i = 0; i < 150; ++i) NewStruct();
    GC_Collect(0);
    const GCGeneration* young = GC_Generation(0);
    ASSERT_EQ(young->m_freed, 150);
    ASSERT_GT(young->m_marked, 300);
    EXPECT_FLOAT_EQ(young->m_survivalRatio,
                    static_cast<float>(young->m_freed) / static_cast<float>(young->m_marked) * 1.1f);
}

TEST_F(GcTest, DroppingAnArrayReferenceRaisesTheNextAutomaticGeneration)
{
    KVObjectBase* holder = NewStruct();
    Keep(holder);
    Value array;
    RValue_SetReal(Array_PrepareWrite(array.get(), 0), 1.0);
    Struct_SetValue(holder, "items", array.get(), 0);
    ASSERT_EQ(array->arr->holder->m_generation, 0);

    RValue_SetUndefined(array.get());  // a plain release says nothing to the collector
    Struct_SetValue(holder, "items", Value::Undefined().get(), 0);
    GC_Collect(-1);
    EXPECT_GE(GC_CollectingGeneration(), 1);
}

TEST_F(GcTest, GenerationTwoCollectionPromotesAndCompactsTheYoung)
{
    KVObjectBase* root = NewStruct();
    Keep(root);
    std::vector<KVObjectBase*> kept;
    for (int i = 0; i < 300; ++i) {
        KVObjectBase* child = NewStruct();
        if (i % 2 == 0) {
            Struct_SetObjectById(root, 200000 + i, child, 0);
            kept.push_back(child);
        }
    }
    GC_Collect(2);

    std::set<int32_t> slots;
    for (KVObjectBase* child : kept) {
        EXPECT_EQ(child->m_generation, 1);
        slots.insert(child->m_slot);
    }
    const ObjectTable& table = ObjectTable_Global();
    for (int32_t slot = *slots.begin(); slot <= *slots.rbegin(); ++slot)
        EXPECT_NE(table.At(slot), nullptr) << "hole at slot " << slot;
}

TEST_F(GcTest, UnreachableArrayReleasesItsElements)
{
    Value text = Value::String("element");
    int32_t baseline = text->str->count;
    {
        Value array;
        for (int i = 0; i < 4; ++i) RValue_Assign(Array_PrepareWrite(array.get(), i), text.get());
        // A dead struct that still holds the dead array.
        KVObjectBase* owner = NewStruct();
        Struct_SetValue(owner, "items", array.get(), 0);
        EXPECT_EQ(text->str->count, baseline + 4);
    }
    GC_Collect(3);
    EXPECT_EQ(text->str->count, baseline);
}

TEST_F(GcTest, StatsDescribeTheLastCollection)
{
    Value stats;
    F_GCGetStats(stats.get(), nullptr, nullptr, 0, nullptr);
    ASSERT_EQ(stats.kind(), VALUE_OBJECT);
    KVObjectBase* before = stats->obj;
    RValue* perGeneration = Struct_FindMember(before, "num_objects_in_generation");
    ASSERT_NE(perGeneration, nullptr);
    ASSERT_EQ(RValue_Kind(perGeneration), VALUE_ARRAY);
    EXPECT_EQ(perGeneration->arr->length, GC_GENERATION_COUNT);
    EXPECT_EQ(Struct_FindMember(before, "num_generations")->real, 5.0);
    EXPECT_EQ(Struct_FindMember(before, "objects_touched")->real, 0.0);
    EXPECT_STREQ(before->m_className, "Object");

    KeptTree(10);
    NewStruct();
    GC_Collect(0);
    F_GCGetStats(stats.get(), nullptr, nullptr, 0, nullptr);
    KVObjectBase* after = stats->obj;
    EXPECT_GE(Struct_FindMember(after, "objects_touched")->real, 11.0);
    EXPECT_GE(Struct_FindMember(after, "objects_collected")->real, 1.0);
    EXPECT_EQ(Struct_FindMember(after, "generation_collected")->real, 0.0);
    EXPECT_NE(Struct_FindMember(after, "collection_time"), nullptr);

    Value budget = Value::Int64(-250);
    Value result;
    F_GCTargetFrameTime(result.get(), nullptr, nullptr, 1, budget.get());
    F_GCGetTargetFrameTime(result.get(), nullptr, nullptr, 0, nullptr);
    ASSERT_EQ(result.kind(), VALUE_INT64);
    EXPECT_EQ(result->i64, -250);
}

TEST_F(GcTest, StructRemoveFindsAMemberNamedLikeABuiltInVariableUnderEitherId)
{
    // The name was a named variable before a built-in variable took it, so
    // a member may sit under either id.
    const char* name = "gc_test_shared_name";
    const int32_t named = Variable_FindOrAddSlot(name);
    Variable_BuiltIn_Init();
    Variable_BuiltIn_Add(name, nullptr, nullptr, 0);
    const int32_t builtin = Variable_BuiltIn_Find(name);
    ASSERT_GE(builtin, 0);
    ASSERT_GE(named, VARIABLE_NAMED_BASE);

    for (int32_t id : {builtin, named}) {
        KVObjectBase* object = NewStruct();
        Keep(object);
        Struct_SetRealById(object, id, 1, 0);
        Struct_SetReal(object, "other", 2, 0);
        RValue args[2];
        RValue_InitObject(&args[0], object);
        RValue_InitString(&args[1], name);
        Value result;
        F_StructRemove(result.get(), nullptr, nullptr, 2, args);
        RValue_Release(&args[1]);
        EXPECT_EQ(object->FindVariable(id), nullptr) << id;
        EXPECT_EQ(object->m_variableMap->count, 1u) << id;
    }
    BuiltinVariables_Free();
}

TEST_F(GcTest, EngineRootsKeepTheirInstancesAlive)
{
    KVObjectBase* dummy = NewStruct();
    CWeakRef* watch = Watch(dummy);
    GC_SetEngineRoot(1, dummy);
    GC_Collect(0);
    EXPECT_FALSE(Collected(watch));
    GC_SetEngineRoot(1, nullptr);
    GC_Collect(0);
    EXPECT_TRUE(Collected(watch));
}

TEST_F(GcTest, ObjectDeletedByItsOwnerLeavesNoTraceInTheCollector)
{
    KVObjectBase* old = NewStruct();
    Keep(old);
    GC_Collect(2);  // old is generation 1 now
    auto* owned = new KVObjectBase(0, VALUE_UNSET);
    owned->Register();
    Struct_SetObject(old, "owned", owned, 0);
    ASSERT_NE(owned->m_flags & OBJECT_FLAG_REMEMBERED, 0);
    int32_t live = ObjectTable_Global().LiveCount();
    Struct_SetValue(old, "owned", Value::Undefined().get(), 0);
    delete owned;
    EXPECT_EQ(ObjectTable_Global().LiveCount(), live - 1);
    GC_Collect(0);  // would touch the deleted object through the remembered set
    GC_Collect(3);
}

}  // namespace

// Game code keeps its values in script values (locals, never collector
// roots): what it drops must go at the next automatic collections, and what
// it stores into a kept array or a global must stay.
class GcScriptValueTest : public brennik::test::CollectorTest {};

TEST_F(GcScriptValueTest, StructsDroppedByGameCodeAreFreedByAutomaticCollections)
{
    bsl::Value kept = bsl::Value::NewArray();
    Keep(kept.Raw()->arr->holder);
    GC_Collect(2);  // the kept array is old now
    const int32_t live = ObjectTable_Global().LiveCount();

    for (int i = 0; i < 100000; ++i) {
        bsl::Value made = bsl::Value::NewStruct();
        if (i % 1000 == 0) kept.Push(made);
        if (i == 500) Struct_SetObject(GC_GlobalObject(), "held", made.Obj(), 0);
    }
    EXPECT_LT(GC_Generation(0)->m_remembered->count, 1000u) << "only real old-to-young stores are remembered";

    for (int collection = 0; collection < 4; ++collection) StepsToFinish();
    EXPECT_EQ(ObjectTable_Global().LiveCount(), live + 100 + 1);
    EXPECT_EQ(kept.Length(), 100);
    for (int i = 0; i < kept.Length(); ++i) ASSERT_TRUE(kept[i].IsStruct()) << i;
    Release(kept.Raw()->arr->holder);
}

// A kept array of many structs is marked across steps, each within the
// budget; a reorder in place while its scan is part done misses nothing.
TEST_F(GcScriptValueTest, LargeArrayIsMarkedAcrossBoundedStepsAndSurvivesAReorder)
{
    constexpr int kCount = 50000;
    bsl::Value kept = bsl::Value::NewArray();
    for (int i = 0; i < kCount; ++i) kept.Push(bsl::Value::NewStruct());
    Keep(kept.Raw()->arr->holder);
    const int32_t live = ObjectTable_Global().LiveCount();

    s_tick = 7;
    GC_SetStepBudget(100);
    int steps = 0;
    bool reordered = false;
    do {
        GC_Collect(-1);
        ++steps;
        EXPECT_LE(GC_LastStepTime(), 100 + 3 * s_tick) << "step " << steps;
        if (!reordered && GC_IncrementalState() == GC_STATE_MARKING) {
            // A built-in moves the last elements to the front, as a sort or
            // an insert does.
            RValueArray* array = kept.Raw()->arr;
            for (int i = 0; i < 100; ++i) std::swap(array->items[i], array->items[kCount - 1 - i]);
            Arg_GetArray(kept.Raw(), 0, true);
            reordered = true;
        }
    } while (GC_IncrementalState() != GC_STATE_IDLE && steps < 100000);
    EXPECT_TRUE(reordered);
    EXPECT_GT(steps, 3);
    EXPECT_EQ(ObjectTable_Global().LiveCount(), live);
    for (int i = 0; i < kCount; ++i) ASSERT_TRUE(kept[i].IsStruct()) << i;
    Release(kept.Raw()->arr->holder);
}

// The data file's variable chunk rebuilds the name tables after the global
// object exists, so the id the global filed its object container under can
// come to name a game variable. A write to that variable must not drop the
// container and what it keeps (it was then freed while still in use).
// The shared struct prototype made after start-up is young, and kept by the
// root container it is remembered; its members are filled in after that
// store. Once dropped and collected it must leave no remembered set naming
// it: the promoting collections that follow move those sets up and read
// every entry.
TEST_F(GcTest, ASharedPrototypeMadeLateLeavesNoRememberedEntryOnceCollected)
{
    Prototype_ForgetShared();
    KVObjectBase* prototype = Prototype_SharedStruct();
    ASSERT_EQ(prototype->m_generation, 0);
    GC_Collect(0);
    ASSERT_TRUE(GC_Generation(0)->m_remembered->Contains(prototype)) << "kept by the old root container";

    Release(prototype);
    Prototype_ForgetShared();
    CWeakRef* watch = Watch(prototype);
    GC_Collect(2);
    ASSERT_TRUE(Collected(watch));
    for (int32_t g = 0; g < GC_GENERATION_COUNT; ++g)
        EXPECT_FALSE(GC_Generation(g)->m_remembered->Contains(prototype)) << "generation " << g;

    // A stale entry would now name freed memory, which these read.
    Struct_FreeRecycledObjects();
    GC_Collect(3);
    GC_Collect(3);
}

TEST_F(GcTest, TheObjectContainerOutlivesAGameVariableTakingItsName)
{
    KVObjectBase* kept = NewStruct();
    GCObjectContainer_Add(kept);
    CWeakRef* keptWatch = Watch(kept);
    KVObjectBase* container = GCObjectContainer_Root();
    ASSERT_NE(container, nullptr);
    CWeakRef* containerWatch = Watch(container);

    Struct_SetString(GC_GlobalObject(), "@@ObjectContainer@@", "a game variable", 0);
    GC_Collect(GC_OLDEST_GENERATION);
    GC_Collect(GC_OLDEST_GENERATION);

    EXPECT_FALSE(Collected(containerWatch));
    EXPECT_FALSE(Collected(keptWatch));
    EXPECT_EQ(GCObjectContainer_Root(), container);
}

namespace {

// A built-in that answers a new struct, as struct-making built-ins do.
void NewStructBuiltin(RValue* result, CInstance*, CInstance*, int, RValue*) { Struct_CreatePlain(result); }

// Game code run as a method: each call makes structs in its locals and takes
// others as a built-in's results on its stack, drops them all but one, which
// it pushes to the array it was given.
RValue* MakeAndDropStructs(KVObjectBase* self, KVObjectBase* other, RValue* result, int32_t argc, RValue** args)
{
    bsl::Script s("make_and_drop_structs", self, other, result, argc, args);
    bsl::Value maker = s.Arg(1);
    for (int i = 0; i < 1000; ++i) {
        bsl::Value made = i % 2 == 0 ? bsl::Value::NewStruct() : s.CallValue(maker);
        bsl::Value pair = bsl::Value::NewArray({made, made});
        if (i == 0) s.Arg(0).Push(made);
    }
    return s.Return();
}

}  // namespace

// Game code runs with self an old object (the global struct, an instance):
// its locals and the results it is handed are not stored into self, so they
// must neither be remembered as old-to-young stores nor outlive the next
// automatic collections.
TEST_F(GcScriptValueTest, StructsMadeByAMethodRunningOnAnOldSelfAreFreedByAutomaticCollections)
{
    bsl::Value kept = bsl::Value::NewArray();
    Keep(kept.Raw()->arr->holder);
    auto* builtin = new CScriptRef(0, VALUE_UNSET);
    builtin->m_builtinFunction = &NewStructBuiltin;
    bsl::Value maker = bsl::Value::Object(builtin);
    Keep(builtin);
    bsl::Value method;
    Method_Create(method.Raw(), &MakeAndDropStructs, nullptr);
    Keep(method.Obj());
    GC_Collect(2);  // what the test keeps is old now
    const int32_t live = ObjectTable_Global().LiveCount();

    // A frame: the game code runs, then the automatic collection in progress
    // (or a new one) runs to its end. What one frame drops must not pile up.
    int32_t mostLive = 0;
    for (int frame = 0; frame < 100; ++frame) {
        RValue args[2];
        RValue_InitUndefined(&args[0]);
        RValue_InitUndefined(&args[1]);
        RValue_Assign(&args[0], kept.Raw());
        RValue_Assign(&args[1], maker.Raw());
        bsl::Value ignored;
        Method_CallSelfOther(GC_GlobalObject(), GC_GlobalObject(), ignored.Raw(), method.Raw(), 2, args);
        RValue_Release(&args[0]);
        RValue_Release(&args[1]);
        // Only real old-to-young stores are remembered: the structs pushed to
        // the kept array.
        EXPECT_LE(GC_Generation(0)->m_remembered->count, static_cast<uint32_t>(frame) + 1) << "frame " << frame;
        StepsToFinish();
        mostLive = std::max(mostLive, ObjectTable_Global().LiveCount() - live);
    }
    EXPECT_LE(mostLive, 100 + 2 * 2000) << "dropped structs and arrays piled up across frames";

    for (int collection = 0; collection < 4; ++collection) StepsToFinish();
    EXPECT_EQ(ObjectTable_Global().LiveCount(), live + 100);
    ASSERT_EQ(kept.Length(), 100);
    for (int i = 0; i < kept.Length(); ++i) ASSERT_TRUE(kept[i].IsStruct()) << i;
    Release(method.Obj());
    Release(builtin);
    Release(kept.Raw()->arr->holder);
}
