// A runtime with a live collector: a global object with its root container,
// a clock the test moves by hand, no collector thread unless a test starts
// one. Whatever a test leaves behind is collected in TearDown.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "runtime/gc.h"
#include "runtime/gc_object_container.h"
#include "runtime/gc_thread.h"
#include "runtime/object_base.h"
#include "runtime/weak_ref.h"
#include "support/runtime_fixture.h"

namespace brennik::test {

class CollectorTest : public RuntimeTest {
protected:
    void SetUp() override
    {
        RuntimeTest::SetUp();
        s_now = 1000000;
        s_tick = 0;
        GC_SetClock(&Clock);
        GC_SetFrameTiming(s_now, -1);
        // Objects other tests left unreferenced are swept before this one starts.
        ResetCollector();
        GC_InitGlobalObject(false);
    }

    void TearDown() override
    {
        GC_StopThread();
        ResetCollector();
        Struct_FreeRecycledObjects();
        GC_SetClock(nullptr);
        RuntimeTest::TearDown();
    }

    // The fake clock: each read returns the current time, then moves it on
    // by the tick.
    static int64_t Clock()
    {
        int64_t now = s_now;
        s_now += s_tick;
        return now;
    }

    static KVObjectBase* NewStruct() { return Struct_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT); }
    // Engine-held: stays alive until Release.
    static void Keep(KVObjectBase* object) { GCObjectContainer_Add(object); }
    static void Release(KVObjectBase* object) { GCObjectContainer_Remove(object); }

    // A kept weak reference to the object, to see whether it was collected.
    static CWeakRef* Watch(KVObjectBase* object)
    {
        auto* weak = new CWeakRef();
        weak->SetTarget(object);
        Keep(weak);
        return weak;
    }
    static bool Collected(const CWeakRef* watch) { return watch->m_target == nullptr; }

    // Automatic steps until the collection in progress (or a new one) ends.
    static int StepsToFinish()
    {
        int steps = 0;
        do {
            GC_Collect(-1);
            ++steps;
        } while (GC_IncrementalState() != GC_STATE_IDLE && steps < 100000);
        return steps;
    }

    static inline int64_t s_now = 0;
    static inline int64_t s_tick = 0;

private:
    static void ResetCollector()
    {
        GC_Shutdown();
        GC_SetEnabled(true);
        GC_SetThreadSetting(true);
        GC_SetStepBudget(100);
        GC_SetGameRunning(false);
        GC_SetHeadless(false);
        GC_SetAllocationGeneration(0);
        for (int32_t i = 0; i < GC_ENGINE_ROOT_COUNT; ++i) GC_SetEngineRoot(i, nullptr);
        GC_Collect(GC_OLDEST_GENERATION);
        GC_Reset();
    }
};

}  // namespace brennik::test
