// The lives and health variables perform the Other events "no more lives"
// and "no more health" on every instance when they run out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runner/global_variables.h"
#include "runner/startup.h"
#include "runtime/builtin_variables.h"
#include "world/instance_events.h"
#include "world/instance_lists.h"
#include "world/object_def.h"
#include "world_fixture.h"

namespace {

using namespace brennik::datafile;
using brennik::test::Self;
using brennik::test::Tag;
using brennik::test::Trace;
using brennik::test::Value;

void Tracer(KVObjectBase* self, KVObjectBase*)
{
    const CurrentEvent& e = Event_Current();
    Trace().push_back(std::to_string(e.type) + "/" + std::to_string(e.number) + " " + Tag(Self(self)));
}

class LivesEventTest : public brennik::test::WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        Runner_InstallGlobalVariables();
        Variable_BuiltIn_Init();
        Run_InitState();
    }
    void TearDown() override
    {
        Variable_BuiltIn_SetModuleRoutine(BUILTIN_VARIABLES_GLOBAL, nullptr);
        Room_SetCurrent(nullptr);
        WorldTest::TearDown();
    }

    static void Set(const char* name, double value)
    {
        Value v = Value::Real(value);
        Variable_BuiltIn_Set(nullptr, Variable_BuiltIn_Find(name), ARRAY_INDEX_NONE, v.get());
    }
};

TEST_F(LivesEventTest, RunningOutOfLivesOrHealthPerformsItsEventOnce)
{
    m_writer.AddObject({.name = "A",
                        .events = {{EVENT_OTHER, 6, AddEvent("bsl_Object_A_Other_6", &Tracer)},
                                   {EVENT_OTHER, 9, AddEvent("bsl_Object_A_Other_9", &Tracer)}}});
    m_writer.AddRoom({.name = "r0", .instances = {{.object = 0, .id = 100001}, {.object = 0, .id = 100002}}});
    m_writer.header.roomOrder = {0};
    m_writer.header.lastInstanceId = 100010;
    ASSERT_TRUE(LoadWorld()) << m_loadError;
    EnterRoom(0);
    Trace().clear();

    Set("lives", 1);
    Set("lives", 0);
    EXPECT_EQ(Trace(), (std::vector<std::string>{"7/6 A#100001", "7/6 A#100002"}));
    Set("lives", -1);
    EXPECT_EQ(Trace().size(), 2u);

    Trace().clear();
    Set("health", 0.5);
    Set("health", 0);
    EXPECT_EQ(Trace(), (std::vector<std::string>{"7/9 A#100001", "7/9 A#100002"}));
    Set("health", -3);
    EXPECT_EQ(Trace().size(), 2u);
}

}  // namespace
