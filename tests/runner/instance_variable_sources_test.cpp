#include "runner/instance_variable_sources.h"

#include <gtest/gtest.h>

#include <vector>

#include "data/containers/ds_tables.h"
#include "net/async/async_events.h"
#include "runner/run_main.h"
#include "runner_test_support.h"
#include "runtime/builtin_variables.h"
#include "runtime/instance.h"
#include "runtime/instance_variables.h"

namespace brennik::test {
namespace {

class InstanceVariableSourcesTest : public RunnerTest {
protected:
    void SetUp() override
    {
        RunnerTest::SetUp();
        // The start-up order: the instance rows, then the runner's globals.
        Runner_InstallInstanceVariables();
        Variable_BuiltIn_Init();
        Run_RegisterVariables();
    }

    void TearDown() override
    {
        Async_FreeAll();
        Ds_FreeAll();
        Runner_RemoveInstanceVariables();
        BuiltinVariables_Free();
        RunnerTest::TearDown();
    }

    // The map index async_load gives, read through the table as a script
    // reads it.
    static int32_t AsyncLoad(CInstance* self)
    {
        Value out;
        EXPECT_TRUE(Variable_BuiltIn_Get(self, Variable_BuiltIn_Find("async_load"), ARRAY_INDEX_NONE, out.get()));
        EXPECT_EQ(out.kind(), VALUE_REF);
        EXPECT_EQ(Ref_TypeCode(out.get()), REFTYPE_DS_MAP);
        return Ref_Index(out.get());
    }
};

TEST_F(InstanceVariableSourcesTest, InstanceRowsComeFirstAndTheRunnersGlobalsFollowTheBoundary)
{
    EXPECT_EQ(Variable_BuiltIn_Find("x"), 0);
    EXPECT_EQ(Variable_BuiltIn_Find("drawn_by_sequence"), INSTANCE_VARIABLE_COUNT - 1);
    EXPECT_EQ(Variable_BuiltIn_GlobalBoundary(), INSTANCE_VARIABLE_COUNT);
    const int32_t fps = Variable_BuiltIn_Find("fps");
    EXPECT_GE(fps, INSTANCE_VARIABLE_COUNT);
    EXPECT_FALSE(Variable_BuiltIn_IsInstanceVariable(fps));
    // delta_time is an instance row, and reads the frame loop's figure.
    const int32_t delta = Variable_BuiltIn_Find("delta_time");
    EXPECT_LT(delta, INSTANCE_VARIABLE_COUNT);
    CInstance self(100001);
    Value out;
    ASSERT_TRUE(Variable_BuiltIn_Get(&self, delta, ARRAY_INDEX_NONE, out.get()));
    EXPECT_EQ(RValue_ToReal(out.get()), static_cast<double>(Run_GetDeltaTime()));

    Runner_RemoveInstanceVariables();
    Variable_BuiltIn_Init();
    EXPECT_EQ(Variable_BuiltIn_Count(), 0) << "removed, the next start-up cycle registers none";
}

TEST_F(InstanceVariableSourcesTest, AsyncLoadIsTheRunningEventsMapAndMinusOneOutsideAnEvent)
{
    CInstance listener(100001);
    EXPECT_EQ(AsyncLoad(&listener), -1);

    const int32_t first = DsMap_Create(0);
    const int32_t second = DsMap_Create(0);
    ExtIfc_PostAsyncEvent(first, -1, ASYNC_EVENT_NETWORKING);
    ExtIfc_PostAsyncEvent(second, -1, ASYNC_EVENT_HTTP);
    struct Seen {
        CInstance* self;
        std::vector<int32_t> maps;
    } seen{&listener, {}};
    Async_ProcessQueue([](int32_t, int32_t, void* user) {
        auto* s = static_cast<Seen*>(user);
        s->maps.push_back(AsyncLoad(s->self));
    }, &seen);

    EXPECT_EQ(seen.maps, (std::vector<int32_t>{first, second}));
    EXPECT_EQ(AsyncLoad(&listener), -1) << "after the events";
}

}  // namespace
}  // namespace brennik::test
