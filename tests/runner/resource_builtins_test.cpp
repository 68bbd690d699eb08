// The resource module's rows over the loaded sprites, objects, rooms and
// the function table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/sprite.h"
#include "data/json/json_refs.h"
#include "runner/asset_lookup.h"
#include "runner/resource_builtins.h"
#include "runtime/array.h"
#include "runtime/asset_names.h"
#include "runtime/error.h"
#include "runtime/function_registry.h"
#include "runtime/rvalue.h"
#include "runtime/value_text.h"
#include "world/instance_lists.h"
#include "world/object_def.h"
#include "world/world_fixture.h"

namespace {

using brennik::test::CallByName;
using brennik::test::Value;

std::string Raised(const char* name, std::vector<Value> args)
{
    ErrorSuppressGuard suppress;
    Error_ClearPending();
    CallByName(name, std::move(args));
    return Error_PendingWhileSuppressed() ? Error_LastText() : "";
}

std::string Text(const Value& v) { return RValue_TextOrEmpty(v.get()); }

// A built-in that answers with its argument count and keeps the texts of
// its arguments.
std::vector<std::string> s_received;
void Record(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    s_received.clear();
    for (int i = 0; i < argc; ++i) s_received.push_back(RValue_ToDisplayText(&args[i]));
    RValue_SetReal(result, argc);
}

class ResourceBuiltinsTest : public brennik::test::WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        m_writer.AddObject({.name = "thing"});
        m_writer.AddObject({.name = "obj_player"});
        m_writer.AddObject({.name = "obj_hero", .sprite = 1, .parent = 1});
        m_writer.AddRoom({.name = "rm_start"});
        m_writer.AddSprite({.name = "thing", .width = 24, .height = 16, .boxLeft = 2, .boxRight = 20,
                            .boxBottom = 15, .boxTop = 1, .originX = 12, .originY = 8});
        m_writer.AddSprite({.name = "spr_shadow", .width = 8, .height = 8});
        m_writer.header.roomOrder = {0};
        ASSERT_TRUE(LoadWorld()) << m_loadError;
        Function_Clear();
        Function_Resource_Init();
        AssetLookup_Install();
    }
    void TearDown() override
    {
        Asset_SetNameResolver(nullptr);
        Asset_SetIndexResolver(nullptr);
        Function_Clear();
        Sprite_FreeAll();
        WorldTest::TearDown();
    }
};

TEST_F(ResourceBuiltinsTest, RowsFollowTheModulesOrderWithTheirCounts)
{
    struct Row {
        const char* name;
        int32_t count;
    };
    const Row expected[] = {
        {"sprite_exists", 1}, {"sprite_get_name", 1}, {"sprite_get_number", 1}, {"sprite_get_width", 1},
        {"sprite_get_height", 1}, {"sprite_get_xoffset", 1}, {"sprite_get_yoffset", 1},
        {"sprite_get_bbox_mode", 1}, {"sprite_get_bbox_left", 1}, {"sprite_get_bbox_right", 1},
        {"sprite_get_bbox_top", 1}, {"sprite_get_bbox_bottom", 1}, {"font_set_cache_size", 2}, {"font_exists", 1},
        {"font_get_name", 1}, {"font_get_fontname", 1}, {"font_get_size", 1}, {"font_get_bold", 1},
        {"font_get_italic", 1}, {"font_get_first", 1}, {"font_get_last", 1}, {"font_add_enable_aa", 1},
        {"font_add_get_enable_aa", 0}, {"font_add", 6}, {"font_add_sprite", 4}, {"font_add_sprite_ext", 4},
        {"font_replace_sprite", 5}, {"font_replace_sprite_ext", 5}, {"font_delete", 1}, {"script_exists", 1},
        {"script_get_name", 1}, {"script_execute", -1}, {"script_execute_ext", -1},
        {"path_exists", 1}, {"path_get_name", 1}, {"path_get_length", 1}, {"path_get_kind", 1},
        {"path_get_closed", 1}, {"path_get_precision", 1}, {"path_get_number", 1}, {"path_get_point_x", 2},
        {"path_get_point_y", 2}, {"path_get_point_speed", 2}, {"path_get_x", 2}, {"path_get_y", 2},
        {"path_get_speed", 2}, {"path_set_kind", 2}, {"path_set_closed", 2}, {"path_set_precision", 2},
        {"path_add", 0}, {"path_duplicate", 1}, {"path_assign", 2}, {"path_append", 2}, {"path_delete", 1},
        {"path_add_point", 4}, {"path_insert_point", 5}, {"path_change_point", 5}, {"path_delete_point", 2},
        {"path_clear_points", 1}, {"path_reverse", 1}, {"path_mirror", 1}, {"path_flip", 1}, {"path_rotate", 2},
        {"path_rescale", 3}, {"path_shift", 3}, {"timeline_exists", 1}, {"timeline_get_name", 1},
        {"timeline_add", 0}, {"timeline_delete", 1}, {"timeline_moment_clear", 2}, {"timeline_clear", 1},
        {"timeline_moment_add_script", 3}, {"timeline_size", 1}, {"timeline_max_moment", 1},
        {"object_exists", 1}, {"object_get_name", 1}, {"object_get_sprite", 1},
        {"object_get_solid", 1}, {"object_get_visible", 1}, {"object_get_persistent", 1}, {"object_get_mask", 1},
        {"object_get_parent", 1}, {"object_get_physics", 1}, {"object_is_ancestor", 2}, {"object_set_sprite", 2},
        {"object_set_solid", 2}, {"object_set_visible", 2}, {"object_set_persistent", 2}, {"object_set_mask", 2},
        {"room_exists", 1},
        {"room_get_name", 1}, {"room_set_width", 2}, {"room_set_height", 2}, {"room_set_persistent", 2},
        {"room_set_background_color", 3}, {"room_set_background_colour", 3}, {"room_set_viewport", 7},
        {"room_get_viewport", 2}, {"room_set_view_enabled", 2}, {"room_add", 0}, {"room_duplicate", 1},
        {"room_assign", 2}, {"room_instance_add", 4}, {"room_get_camera", 2}, {"room_set_camera", 3}, {"asset_get_index", 1}, {"asset_get_type", 1}, {"asset_get_ids", 1},
    };
    ASSERT_EQ(Function_Count(), static_cast<int32_t>(std::size(expected)));
    for (int32_t i = 0; i < Function_Count(); ++i) {
        const char* name = nullptr;
        int32_t count = -2;
        Function_GetDetails(i, &name, nullptr, &count);
        EXPECT_STREQ(name, expected[i].name) << "row " << i;
        EXPECT_EQ(count, expected[i].count) << expected[i].name;
    }
}

TEST_F(ResourceBuiltinsTest, SpriteGettersAndTheirErrors)
{
    EXPECT_EQ(CallByName("sprite_exists", {Value::Real(0)})->real, 1.0);
    for (const Value& missing : {Value::Real(-1), Value::Undefined(), Value::Real(1e9), Value::Ref(REFTYPE_ROOM, 0)})
        EXPECT_EQ(Raised("sprite_exists", {missing}), "") << "quiet";
    EXPECT_EQ(CallByName("sprite_exists", {Value::Undefined()})->real, 0.0);
    EXPECT_EQ(Text(CallByName("sprite_get_name", {Value::Ref(REFTYPE_SPRITE, 1)})), "spr_shadow");
    EXPECT_EQ(Text(CallByName("sprite_get_name", {Value::Real(7)})), "<undefined>");

    struct Case {
        const char* name;
        double value;
    };
    const Case cases[] = {
        {"sprite_get_width", 24},    {"sprite_get_height", 16},    {"sprite_get_xoffset", 12},
        {"sprite_get_yoffset", 8},   {"sprite_get_bbox_left", 2},  {"sprite_get_bbox_right", 20},
        {"sprite_get_bbox_top", 1},  {"sprite_get_bbox_bottom", 15},
    };
    for (const Case& c : cases) EXPECT_EQ(CallByName(c.name, {Value::Real(0)})->real, c.value) << c.name;

    EXPECT_EQ(Raised("sprite_get_width", {Value::Real(9)}), "") << "no range error";
    EXPECT_EQ(CallByName("sprite_get_width", {Value::Real(9)})->real, -1.0);
    EXPECT_EQ(Raised("sprite_get_height", {Value::Real(9)}),
              "sprite_get_height argument 1 invalid reference to (sprite) - requested 9 max is 2");
    EXPECT_EQ(Raised("sprite_get_name", {Value::Undefined()}),
              "sprite_get_name argument 1 incorrect type (undefined) expecting a sprite");
}

TEST_F(ResourceBuiltinsTest, ScriptObjectAndRoomNames)
{
    int32_t index = -1;
    ASSERT_TRUE(Function_Find("script_exists", &index));
    EXPECT_EQ(CallByName("script_exists", {Value::Real(index)})->real, 0.0) << "built-ins are not scripts here";
    EXPECT_EQ(CallByName("script_exists", {Value::Real(100000)})->real, 0.0);
    EXPECT_EQ(Text(CallByName("script_get_name", {Value::Real(index)})), "script_exists");
    EXPECT_EQ(Text(CallByName("script_get_name", {Value::Real(-5)})), "<undefined>");
    EXPECT_EQ(Text(CallByName("script_get_name", {Value::Real(99999)})), "<unknown>");
    EXPECT_EQ(Text(CallByName("script_get_name", {Value::Real(100000)})), "<undefined>");

    Value exists = CallByName("object_exists", {Value::Real(1)});
    EXPECT_EQ(exists.kind(), static_cast<uint32_t>(VALUE_BOOL));
    EXPECT_EQ(exists->real, 1.0);
    EXPECT_EQ(CallByName("object_exists", {Value::Undefined()})->real, 0.0);
    EXPECT_EQ(Text(CallByName("object_get_name", {Value::Ref(REFTYPE_OBJECT, 1)})), "obj_player");
    EXPECT_EQ(Text(CallByName("object_get_name", {Value::Real(5)})), "<undefined>");
    EXPECT_EQ(CallByName("room_exists", {Value::Real(0)})->real, 1.0);
    EXPECT_EQ(CallByName("room_exists", {Value::Real(3)})->real, 0.0);
    EXPECT_EQ(Text(CallByName("room_get_name", {Value::Real(0)})), "rm_start");
    EXPECT_EQ(Text(CallByName("room_get_name", {Value::Real(3)})), "<undefined>");
}

TEST_F(ResourceBuiltinsTest, ScriptExecutePassesItsArgumentsOnOrASlice)
{
    Function_Add("test_record", &Record, -1, true);
    int32_t record = -1;
    ASSERT_TRUE(Function_Find("test_record", &record));
    EXPECT_EQ(CallByName("script_execute", {Value::Real(record), Value::Real(1), Value::String("b")})->real, 2.0);
    EXPECT_EQ(s_received, (std::vector<std::string>{"1", "b"}));
    int32_t roomName = -1;
    ASSERT_TRUE(Function_Find("room_get_name", &roomName));
    EXPECT_EQ(Text(CallByName("script_execute", {Value::Ref(REFTYPE_SCRIPT, roomName), Value::Real(0)})),
              "rm_start");

    Value five = brennik::test::ArrayOf(
        {Value::String("a"), Value::String("b"), Value::String("c"), Value::String("d"), Value::String("e")});
    EXPECT_EQ(CallByName("script_execute_ext", {Value::Real(record), five, Value::Real(2), Value::Real(1)})->real,
              1.0);
    EXPECT_EQ(s_received, (std::vector<std::string>{"c"})) << "the third element only";
    EXPECT_EQ(CallByName("script_execute_ext", {Value::Real(record), five, Value::Real(3)})->real, 2.0);
    EXPECT_EQ(CallByName("script_execute_ext", {Value::Real(record), five, Value::Real(0), Value::Real(-4)})->real,
              0.0);
    EXPECT_EQ(CallByName("script_execute_ext", {Value::Real(record)})->real, 0.0);

    EXPECT_EQ(Raised("script_execute_ext", {Value::Real(record), five, Value::Real(6)}),
              "array base offset 6 is out of range 0..5");
    EXPECT_EQ(Raised("script_execute_ext", {Value::Real(record), Value::Real(3)}),
              "script_execute_ext : argument 2 is not an array");
    EXPECT_EQ(Raised("script_execute", {Value::Real(100000 + 77)}), "Trying to execute non-existing script.");
    EXPECT_EQ(Raised("script_execute", {Value::Real(99999)}), "Trying to execute non-existing script.");
}

TEST_F(ResourceBuiltinsTest, ObjectDefinitionsReadAndChange)
{
    Value none = CallByName("object_get_sprite", {Value::Real(0)});
    ASSERT_EQ(none.kind(), static_cast<uint32_t>(VALUE_REF));
    EXPECT_EQ(Ref_TypeCode(none.get()), REFTYPE_SPRITE);
    EXPECT_EQ(Ref_Index(none.get()), -1) << "no sprite is a sprite reference to -1";
    EXPECT_EQ(Ref_Index(CallByName("object_get_sprite", {Value::Real(2)}).get()), 1);
    Value parent = CallByName("object_get_parent", {Value::Real(2)});
    EXPECT_EQ(Ref_TypeCode(parent.get()), REFTYPE_OBJECT);
    EXPECT_EQ(Ref_Index(parent.get()), 1);
    EXPECT_EQ(Ref_Index(CallByName("object_get_parent", {Value::Real(0)}).get()), -1);

    EXPECT_EQ(CallByName("object_is_ancestor", {Value::Real(2), Value::Real(1)})->real, 1.0);
    EXPECT_EQ(CallByName("object_is_ancestor", {Value::Real(2), Value::Real(2)})->real, 0.0) << "not its own";
    EXPECT_EQ(CallByName("object_is_ancestor", {Value::Real(1), Value::Real(2)})->real, 0.0);

    EXPECT_EQ(CallByName("object_get_visible", {Value::Real(0)})->real, 1.0);
    CallByName("object_set_solid", {Value::Real(0), Value::Bool(true)});
    CallByName("object_set_visible", {Value::Real(0), Value::Bool(false)});
    CallByName("object_set_mask", {Value::Real(0), Value::Real(1)});
    EXPECT_EQ(CallByName("object_get_solid", {Value::Real(0)})->real, 1.0);
    EXPECT_EQ(CallByName("object_get_visible", {Value::Real(0)})->real, 0.0);
    EXPECT_EQ(CallByName("object_get_persistent", {Value::Real(0)})->real, 0.0);
    EXPECT_EQ(Ref_Index(CallByName("object_get_mask", {Value::Real(0)}).get()), 1);
    EXPECT_EQ(Raised("object_get_solid", {Value::Real(9)}),
              "object_get_solid argument 1 invalid reference to (object) - requested 9 max is " +
                  std::to_string(Object_Count()));
}

TEST_F(ResourceBuiltinsTest, RoomsChangeTheirStoredData)
{
    CallByName("room_set_width", {Value::Real(0), Value::Real(800)});
    CallByName("room_set_persistent", {Value::Real(0), Value::Bool(true)});
    CallByName("room_set_view_enabled", {Value::Real(0), Value::Bool(true)});
    CallByName("room_set_viewport",
               {Value::Real(0), Value::Real(2), Value::Bool(true), Value::Real(1), Value::Real(2), Value::Real(3),
                Value::Real(4)});
    CallByName("room_set_camera", {Value::Real(0), Value::Real(2), Value::Real(5)});
    const CRoom* room = Room_Get(0);
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(room->m_width, 800);
    EXPECT_TRUE(room->m_persistent);
    EXPECT_TRUE(room->m_enableViews);
    Value port = CallByName("room_get_viewport", {Value::Real(0), Value::Real(2)});
    ASSERT_EQ(Array_Length(port->arr), 5);
    for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(Array_ElementAt(port->arr, i)->real, i == 0 ? 1.0 : i) << i;
    EXPECT_EQ(CallByName("room_get_camera", {Value::Real(0), Value::Real(2)})->real, 5.0);

    Value outside = CallByName("room_get_viewport", {Value::Real(0), Value::Real(8)});
    ASSERT_EQ(Array_Length(outside->arr), 5);
    for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(Array_ElementAt(outside->arr, i)->real, 0.0);
    EXPECT_EQ(CallByName("room_get_camera", {Value::Real(0), Value::Real(-1)})->real, -1.0);

    Value added = CallByName("room_add");
    EXPECT_EQ(Ref_TypeCode(added.get()), REFTYPE_ROOM);
    const int32_t blank = Ref_Index(added.get());
    EXPECT_EQ(Text(CallByName("room_get_name", {Value::Real(blank)})), "__newroom" + std::to_string(blank));
    Value copy = CallByName("room_duplicate", {Value::Real(0)});
    ASSERT_NE(Room_Get(Ref_Index(copy.get())), nullptr);
    EXPECT_EQ(Room_Get(Ref_Index(copy.get()))->m_width, 800);
    Value instance = CallByName("room_instance_add", {Value::Real(blank), Value::Real(10.7), Value::Real(4), Value::Real(1)});
    EXPECT_EQ(Ref_TypeCode(instance.get()), REFTYPE_INSTANCE);
    ASSERT_EQ(Room_Get(blank)->m_placedInstances.size(), 1u);
    EXPECT_EQ(Room_Get(blank)->m_placedInstances[0].x, 10);
    EXPECT_EQ(Raised("room_set_width", {Value::Real(99), Value::Real(1)}),
              "room_set_width argument 1 invalid reference to (room) - requested 99 max is " +
                  std::to_string(Room_Count()));
}

TEST_F(ResourceBuiltinsTest, AssetIndexAndTypeByNameOrReference)
{
    Value thing = CallByName("asset_get_index", {Value::String("thing")});
    ASSERT_EQ(thing.kind(), static_cast<uint32_t>(VALUE_REF));
    EXPECT_EQ(Ref_TypeCode(thing.get()), REFTYPE_OBJECT) << "an object wins over a sprite of its name";
    Value shadow = CallByName("asset_get_index", {Value::String("spr_shadow")});
    EXPECT_EQ(Ref_TypeCode(shadow.get()), REFTYPE_SPRITE);
    EXPECT_EQ(Ref_Index(shadow.get()), 1);
    int32_t row = -1;
    ASSERT_TRUE(Function_Find("room_get_name", &row));
    Value builtin = CallByName("asset_get_index", {Value::String("room_get_name")});
    EXPECT_EQ(Ref_TypeCode(builtin.get()), REFTYPE_SCRIPT);
    EXPECT_EQ(Ref_Index(builtin.get()), row);
    EXPECT_EQ(CallByName("asset_get_index", {Value::String("nothing")})->real, -1.0);
    EXPECT_EQ(CallByName("asset_get_index", {Value::Ref(REFTYPE_SPRITE, 1)})->real, 1.0);
    EXPECT_EQ(CallByName("asset_get_index", {Value::Ref(REFTYPE_DS_LIST, 1)})->real, -1.0);

    EXPECT_EQ(CallByName("asset_get_type", {Value::String("spr_shadow")})->real, 1.0);
    EXPECT_EQ(CallByName("asset_get_type", {Value::String("rm_start")})->real, 3.0);
    EXPECT_EQ(CallByName("asset_get_type", {Value::Ref(REFTYPE_SPRITE, 0)})->real, 1.0);
    EXPECT_EQ(CallByName("asset_get_type", {Value::Ref(REFTYPE_DS_LIST, 0)})->real, -1.0);
    EXPECT_EQ(CallByName("asset_get_type", {Value::String("nothing")})->real, -1.0);

    Value sprites = CallByName("asset_get_ids", {Value::Real(1)});
    ASSERT_EQ(sprites.kind(), static_cast<uint32_t>(VALUE_ARRAY));
    ASSERT_EQ(Array_Length(sprites->arr), 2);
    EXPECT_EQ(Ref_TypeCode(Array_ElementAt(sprites->arr, 1)), REFTYPE_SPRITE);
    EXPECT_EQ(Ref_Index(Array_ElementAt(sprites->arr, 1)), 1);
    for (double type : {12.0, 11.0, 99.0}) {
        Value none = CallByName("asset_get_ids", {Value::Real(type)});
        ASSERT_EQ(none.kind(), static_cast<uint32_t>(VALUE_ARRAY)) << "always an array";
        EXPECT_EQ(Array_Length(none->arr), 0);
    }
    Value objects = CallByName("asset_get_ids", {Value::Real(0)});
    ASSERT_GE(Array_Length(objects->arr), 3);
    EXPECT_EQ(Ref_Index(Array_ElementAt(objects->arr, 2)), 2);
}

}  // namespace
