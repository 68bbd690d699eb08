#include <gtest/gtest.h>

#include "collector_fixture.h"
#include "runtime/array.h"

using brennik::test::Value;

namespace {

// Automatic steps with a budget so large that each one finishes its marking
// and hands its sweep to the collector thread.
class GcThreadTest : public brennik::test::CollectorTest {
protected:
    void SetUp() override
    {
        CollectorTest::SetUp();
        GC_StartThread();
        ASSERT_TRUE(GC_ThreadRunning());
        GC_SetStepBudget(1000000000);
    }

    static void ArrayOf(Value* array, const Value& text, int count)
    {
        for (int i = 0; i < count; ++i) RValue_Assign(Array_PrepareWrite(array->get(), i), text.get());
    }
};

TEST_F(GcThreadTest, ChurnOfStructsHoldingStringsAndArraysIsReleasedCleanly)
{
    Value text = Value::String("churn");
    const int32_t baseline = text->str->count;
    KVObjectBase* ring = NewStruct();
    Keep(ring);
    for (int frame = 0; frame < 150; ++frame) {
        for (int i = 0; i < 40; ++i) {
            KVObjectBase* object = NewStruct();
            Struct_SetValue(object, "name", text.get(), 0);
            Struct_SetString(object, "own", "own text", 0);
            Value items;
            ArrayOf(&items, text, 3);
            Value nested;
            ArrayOf(&nested, text, 2);
            RValue_Assign(Array_PrepareWrite(items.get(), 3), nested.get());
            Struct_SetValue(object, "items", items.get(), 0);
            // Some live on for a few frames in the ring, the rest die at once.
            if (i % 8 == 0) Struct_SetObjectById(ring, 300000 + (frame * 5 + i / 8) % 48, object, 0);
        }
        GC_Collect(-1);
    }
    Release(ring);
    GC_Collect(GC_OLDEST_GENERATION);
    GC_DrainThread();
    EXPECT_EQ(text->str->count, baseline);
    EXPECT_FALSE(GC_ArrayHoldersWaiting());
}

// The same churn with the default budget: sweeps stop and resume across
// steps while the thread works the previous batch; dead structs and the
// arrays they hold still release everything, in the right order.
TEST_F(GcThreadTest, ChurnSweptAcrossBudgetedStepsIsReleasedCleanly)
{
    GC_SetStepBudget(100);
    s_tick = 3;
    Value text = Value::String("churn");
    const int32_t baseline = text->str->count;
    KVObjectBase* ring = NewStruct();
    Keep(ring);
    int sweepingSteps = 0;
    // A frame's garbage (a struct and an array each) is more than one step
    // can sweep, whenever the thread lets the sweep start.
    for (int frame = 0; frame < 20; ++frame) {
        for (int i = 0; i < 3000; ++i) {
            KVObjectBase* object = NewStruct();
            Struct_SetValue(object, "name", text.get(), 0);
            Value items;
            ArrayOf(&items, text, 2);
            Struct_SetValue(object, "items", items.get(), 0);
            if (i % 50 == 0) Struct_SetObjectById(ring, 300000 + (frame * 60 + i / 50) % 64, object, 0);
        }
        GC_Collect(-1);
        if (GC_IncrementalState() == GC_STATE_SWEEPING) ++sweepingSteps;
    }
    EXPECT_GT(sweepingSteps, 0) << "some sweeps spanned steps";
    s_tick = 0;
    Release(ring);
    GC_Collect(GC_OLDEST_GENERATION);
    GC_DrainThread();
    EXPECT_EQ(text->str->count, baseline);
    EXPECT_FALSE(GC_ArrayHoldersWaiting());
}

TEST_F(GcThreadTest, RecycledStructsReturnOnlyWithTheFlush)
{
    NewStruct();
    const int32_t before = Struct_RecycledCount(OBJECT_KIND_STRUCT);
    StepsToFinish();
    GC_WaitForThread();
    EXPECT_EQ(Struct_RecycledCount(OBJECT_KIND_STRUCT), before);
    GC_FlushDeferredReleases();
    EXPECT_EQ(Struct_RecycledCount(OBJECT_KIND_STRUCT), before + 1);
}

TEST_F(GcThreadTest, ArrayHolderIsDeletedOnlyInTheBatchAfterItsSweep)
{
    Value text = Value::String("element");
    const int32_t baseline = text->str->count;
    {
        Value array;
        ArrayOf(&array, text, 2);
        // Made at the top level, the holder is remembered by the global
        // object; dropping it asks for a collection that looks past that.
        array = Value::Undefined();
    }
    StepsToFinish();
    GC_WaitForThread();
    EXPECT_TRUE(GC_ArrayHoldersWaiting());
    EXPECT_EQ(text->str->count, baseline + 2) << "the thread never releases strings";
    GC_FlushDeferredReleases();
    EXPECT_EQ(text->str->count, baseline);
    EXPECT_TRUE(GC_ArrayHoldersWaiting());

    // Nothing else dies, yet a batch runs for the waiting holder.
    StepsToFinish();
    GC_WaitForThread();
    EXPECT_FALSE(GC_ArrayHoldersWaiting());

    // With nothing to free and nothing waiting, no batch starts.
    StepsToFinish();
    EXPECT_EQ(GC_ThreadBatchTime(), 0);
}

TEST_F(GcThreadTest, WithTheThreadSettingOffTheSweepFreesAtOnce)
{
    GC_SetThreadSetting(false);
    Value text = Value::String("element");
    const int32_t baseline = text->str->count;
    {
        Value array;
        ArrayOf(&array, text, 2);
        array = Value::Undefined();
    }
    StepsToFinish();
    EXPECT_EQ(text->str->count, baseline);
    EXPECT_FALSE(GC_ArrayHoldersWaiting());
}

}  // namespace
