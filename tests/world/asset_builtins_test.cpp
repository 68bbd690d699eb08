// The resource module's path, timeline and room-adding built-ins, called as
// scripts call them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "runtime/rvalue.h"
#include "world/instance_lists.h"
#include "world/path_asset.h"
#include "world/timeline.h"
#include "world_fixture.h"

namespace {

using namespace brennik::datafile;
using brennik::test::CallByName;
using brennik::test::RaisedByName;
using brennik::test::Value;
using brennik::test::WorldTest;

Value R(double d) { return Value::Real(d); }

class AssetBuiltinsTest : public WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        m_writer.AddObject({.name = "o"});
        m_writer.AddRoom(RoomEntry{.name = "first"});
        m_writer.AddRoomGap();
        ASSERT_TRUE(LoadWorld()) << m_loadError;
    }
    void TearDown() override
    {
        PathAsset_FreeAll();
        TimeLine_FreeAll();
        WorldTest::TearDown();
    }
    static double Real(const char* name, std::vector<Value> args) { return CallByName(name, std::move(args))->real; }
};

TEST_F(AssetBuiltinsTest, PathsAreMadeEditedAndReadThroughTheirBuiltins)
{
    const Value p = CallByName("path_add");
    ASSERT_EQ(p.kind(), VALUE_REF);
    EXPECT_EQ(Ref_TypeCode(p.get()), REFTYPE_PATH);
    CallByName("path_set_closed", {p, Value::Bool(false)});
    for (double x : {0.0, 30.0, 30.0}) CallByName("path_add_point", {p, R(x), R(x == 30.0 ? 0 : 5), R(50)});
    CallByName("path_change_point", {p, R(2), R(30), R(40), R(50)});
    EXPECT_EQ(Real("path_get_number", {p}), 3);
    EXPECT_NEAR(Real("path_get_length", {p}), std::hypot(30.0, 5.0) + 40, 1e-3);
    EXPECT_EQ(Real("path_get_point_x", {p, R(99)}), 0) << "the default point outside";
    EXPECT_EQ(Real("path_get_point_speed", {p, R(99)}), 1);
    EXPECT_EQ(Real("path_get_closed", {p}), 0);
    EXPECT_STREQ(RValue_TextOrEmpty(CallByName("path_get_name", {p}).get()), "__newpath0");

    const Value copy = CallByName("path_duplicate", {p});
    EXPECT_EQ(copy.kind(), VALUE_REAL) << "a plain number, unlike path_add";
    EXPECT_EQ(copy->real, 1);
    EXPECT_EQ(RaisedByName("path_assign", {p, p}), "ERROR: Can not assign a path to itself!");
    EXPECT_EQ(Real("path_delete", {p}), 1);
    EXPECT_EQ(Real("path_exists", {p}), 0);
    EXPECT_EQ(Real("path_get_length", {p}), -1);
    EXPECT_EQ(Real("path_get_closed", {p}), 0);
    EXPECT_EQ(RaisedByName("path_delete", {p}), "Trying to delete non-existing path.");
    EXPECT_EQ(RaisedByName("path_duplicate", {p}), "Trying to duplicate non-existing path.");
    EXPECT_EQ(RaisedByName("path_append", {p, copy}), "Appending to non-existing path.");
    EXPECT_EQ(RaisedByName("path_add_point", {p, R(1), R(1), R(1)}), "") << "a deleted path is ignored";
    EXPECT_NE(RaisedByName("path_get_kind", {R(7)}), "") << "past the slots: the reader's range error";
    CallByName("path_assign", {p, copy});
    EXPECT_EQ(Real("path_get_number", {p}), 3) << "an empty target slot gets a new path";
}

TEST_F(AssetBuiltinsTest, TimelineMomentsAddedTwiceAtOneStepKeepTheSecondScript)
{
    const Value t = CallByName("timeline_add");
    EXPECT_EQ(Ref_TypeCode(t.get()), REFTYPE_TIMELINE);
    EXPECT_EQ(Real("timeline_max_moment", {t}), 0);
    CallByName("timeline_moment_add_script", {t, R(10), R(3)});
    CallByName("timeline_moment_add_script", {t, R(10), R(4)});
    CallByName("timeline_moment_add_script", {t, R(5), R(4)});
    EXPECT_EQ(Real("timeline_size", {t}), 2);
    EXPECT_EQ(Real("timeline_max_moment", {t}), 10);
    const CTimeLine* timeline = TimeLine_Get(Ref_Index(t.get()));
    EXPECT_EQ(timeline->m_moments[1].script, 4);
    CallByName("timeline_moment_clear", {t, R(10)});
    EXPECT_EQ(Real("timeline_max_moment", {t}), 5);
    CallByName("timeline_clear", {t});
    EXPECT_EQ(Real("timeline_size", {t}), 0);
    EXPECT_EQ(Real("timeline_delete", {t}), 1);
    EXPECT_EQ(Real("timeline_max_moment", {t}), -1);
    EXPECT_EQ(Real("timeline_size", {t}), -1);
    EXPECT_EQ(Real("timeline_exists", {t}), 0);
    EXPECT_EQ(RaisedByName("timeline_delete", {t}), "Trying to delete non-existing timeline.");
    EXPECT_STREQ(RValue_TextOrEmpty(CallByName("timeline_get_name", {R(50)}).get()), "<undefined>");
}

TEST_F(AssetBuiltinsTest, RoomsAddedDuplicatedAndAssigned)
{
    const Value added = CallByName("room_add");
    ASSERT_EQ(Ref_TypeCode(added.get()), REFTYPE_ROOM);
    EXPECT_EQ(Ref_Index(added.get()), 2);
    EXPECT_EQ(Room_Get(2)->m_name, "__newroom2");
    const Value gap = CallByName("room_duplicate", {R(1)});
    EXPECT_EQ(Ref_TypeCode(gap.get()), REFTYPE_ROOM);
    EXPECT_EQ(Ref_Index(gap.get()), -1) << "an empty slot";
    const Value copy = CallByName("room_duplicate", {R(0)});
    EXPECT_EQ(Ref_Index(copy.get()), 3);
    EXPECT_EQ(RaisedByName("room_assign", {R(1), R(0)}), "Error assigning a room.");
    EXPECT_EQ(RaisedByName("room_assign", {R(2), R(0)}), "");
    EXPECT_EQ(Room_Get(2)->m_name, "__newroom2") << "the target keeps its name";
    EXPECT_NE(RaisedByName("room_duplicate", {R(9)}), "") << "past the slots: the reader's range error";
}

}  // namespace
