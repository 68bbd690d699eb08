#include "runtime/instance_variables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "instance_fixture.h"
#include "runtime/builtin_variables.h"
#include "runtime/error.h"
#include "physics/physics_object.h"
#include "runtime/script_api.h"
#include "script_fixture.h"

namespace brennik::test {
namespace {

// The rows in their registration order; the position is the id.
const char* const kOrder[] = {
    "x", "y", "xprevious", "yprevious", "xstart", "ystart", "hspeed", "vspeed", "direction", "speed", "friction",
    "gravity", "gravity_direction", "in_collision_tree", "object_index", "id", "alarm", "solid", "visible", "managed",
    "collision_space", "persistent", "depth", "bbox_left", "bbox_right", "bbox_top", "bbox_bottom", "sprite_index",
    "image_index", "image_single", "image_number", "sprite_width", "sprite_height", "sprite_xoffset",
    "sprite_yoffset", "image_xscale", "image_yscale", "image_angle", "image_alpha", "image_blend", "image_speed",
    "mask_index", "path_index", "path_position", "path_positionprevious", "path_speed", "path_scale",
    "path_orientation", "path_endaction", "timeline_index", "timeline_position", "timeline_speed",
    "timeline_running", "timeline_loop", "async_load", "event_data", "iap_data", "phy_rotation", "phy_position_x",
    "phy_position_y", "phy_angular_velocity", "phy_linear_velocity_x", "phy_linear_velocity_y", "phy_speed_x",
    "phy_speed_y", "phy_angular_damping", "phy_linear_damping", "phy_bullet", "phy_fixed_rotation", "phy_active",
    "phy_mass", "phy_inertia", "phy_com_x", "phy_com_y", "phy_speed", "phy_dynamic", "phy_kinematic",
    "phy_sleeping", "phy_position_xprevious", "phy_position_yprevious", "phy_collision_points", "phy_collision_x",
    "phy_collision_y", "phy_col_normal_x", "phy_col_normal_y", "display_aa", "delta_time", "webgl_enabled", "layer",
    "on_ui_layer", "in_sequence", "sequence_instance", "drawn_by_sequence",
};

const char* const kReadOnly[] = {
    "in_collision_tree", "object_index", "id", "managed", "collision_space", "bbox_left", "bbox_right", "bbox_top",
    "bbox_bottom", "image_number", "sprite_width", "sprite_height", "sprite_xoffset", "sprite_yoffset", "path_index",
    "async_load", "event_data", "iap_data", "phy_mass", "phy_inertia", "phy_com_x", "phy_com_y", "phy_speed",
    "phy_dynamic", "phy_kinematic", "phy_sleeping", "phy_position_xprevious", "phy_position_yprevious",
    "phy_collision_points", "phy_collision_x", "phy_collision_y", "phy_col_normal_x", "phy_col_normal_y",
    "display_aa", "delta_time", "webgl_enabled", "on_ui_layer", "in_sequence", "sequence_instance",
};

int32_t s_asyncMap = -1;
int32_t AsyncMap() { return s_asyncMap; }
int64_t DeltaTime() { return 16667; }

class InstanceVariablesTest : public InstanceWorldTest {
protected:
    void SetUp() override
    {
        InstanceWorldTest::SetUp();
        s_asyncMap = -1;
        Variable_BuiltIn_SetModuleRoutine(BUILTIN_VARIABLES_INSTANCE, &Variable_BuiltIn_RegisterInstance);
        InstanceVariables_SetSources(InstanceVariableSources{});
        Variable_BuiltIn_Init();
    }

    void TearDown() override
    {
        BuiltinVariables_Free();
        Variable_BuiltIn_SetModuleRoutine(BUILTIN_VARIABLES_INSTANCE, nullptr);
        InstanceVariables_SetSources(InstanceVariableSources{});
        InstanceWorldTest::TearDown();
    }

    static int32_t Id(const char* name)
    {
        const int32_t id = Variable_BuiltIn_Find(name);
        EXPECT_GE(id, 0) << name;
        return id;
    }

    static Value Get(CInstance* self, const char* name, int32_t index = ARRAY_INDEX_NONE)
    {
        Value out;
        EXPECT_TRUE(Variable_BuiltIn_Get(self, Id(name), index, out.get())) << name;
        return out;
    }

    static double Real(CInstance* self, const char* name, int32_t index = ARRAY_INDEX_NONE)
    {
        Value out = Get(self, name, index);
        EXPECT_EQ(out.kind(), VALUE_REAL) << name;
        return out->real;
    }

    // A write the way a script assigns to a variable of an instance.
    static bool Set(CInstance* self, const char* name, Value value, int32_t index = ARRAY_INDEX_NONE)
    {
        return Variable_BuiltIn_SetOnInstance(self, Id(name), index, value.get());
    }
    static bool Set(CInstance* self, const char* name, double value, int32_t index = ARRAY_INDEX_NONE)
    {
        return Set(self, name, Value::Real(value), index);
    }

    static void ExpectRef(const Value& value, int32_t typeCode, int32_t index, const char* what)
    {
        ASSERT_EQ(value.kind(), VALUE_REF) << what;
        EXPECT_EQ(Ref_TypeCode(value.get()), typeCode) << what;
        EXPECT_EQ(Ref_Index(value.get()), index) << what;
    }
};

TEST_F(InstanceVariablesTest, RowsTakeTheirFixedIdsAndTheReadOnlyOnesRefuseWrites)
{
    ASSERT_EQ(std::size(kOrder), static_cast<size_t>(INSTANCE_VARIABLE_COUNT));
    ASSERT_EQ(Variable_BuiltIn_Count(), INSTANCE_VARIABLE_COUNT);
    EXPECT_EQ(Variable_BuiltIn_GlobalBoundary(), INSTANCE_VARIABLE_COUNT) << "what follows is global";
    CInstance* instance = Make(10, 20);
    const BoundingBox box = instance->m_bbox;
    for (int32_t id = 0; id < INSTANCE_VARIABLE_COUNT; ++id) {
        const char* name = kOrder[id];
        EXPECT_EQ(Variable_BuiltIn_Find(name), id) << name;
        EXPECT_TRUE(Variable_BuiltIn_IsInstanceVariable(id)) << name;
        const bool readOnly = std::find_if(std::begin(kReadOnly), std::end(kReadOnly), [&](const char* r) {
                                  return std::string(r) == name;
                              }) != std::end(kReadOnly);
        EXPECT_EQ(Variable_BuiltIn_Row(id)->settable, !readOnly) << name;
        if (!readOnly) continue;
        Value one = Value::Real(1);
        EXPECT_EQ(RaisedMessage([&] { Set(instance, name, one); }),
                  std::string("unable to set built in variable ") + name + "\n");
        EXPECT_FALSE(Variable_BuiltIn_Set(instance, id, ARRAY_INDEX_NONE, one.get())) << name;
    }
    EXPECT_EQ(instance->m_bbox.left, box.left) << "a refused write leaves the box alone";
}

// Get after set through the table equals the field, with the conversion the
// row makes.
TEST_F(InstanceVariablesTest, WritesReachTheFieldsAndReadsGiveThemBack)
{
    struct Case {
        const char* name;
        Value input;
        double (*field)(CInstance*);
        double expected;
    };
    const Case cases[] = {
        {"x", Value::Real(12.5), [](CInstance* i) -> double { return i->m_x; }, 12.5},
        {"y", Value::String("-7"), [](CInstance* i) -> double { return i->m_y; }, -7},
        {"xprevious", Value::Int32(3), [](CInstance* i) -> double { return i->m_xPrevious; }, 3},
        {"yprevious", Value::Real(4), [](CInstance* i) -> double { return i->m_yPrevious; }, 4},
        {"xstart", Value::Real(5), [](CInstance* i) -> double { return i->m_xStart; }, 5},
        {"ystart", Value::Real(6), [](CInstance* i) -> double { return i->m_yStart; }, 6},
        {"friction", Value::Real(0.25), [](CInstance* i) -> double { return i->m_friction; }, 0.25},
        {"gravity", Value::Real(0.5), [](CInstance* i) -> double { return i->m_gravity; }, 0.5},
        {"gravity_direction", Value::Real(90), [](CInstance* i) -> double { return i->m_gravityDirection; }, 90},
        {"depth", Value::Real(-100), [](CInstance* i) -> double { return i->m_depth; }, -100},
        // Narrowed to the float field.
        {"image_xscale", Value::Real(0.1), [](CInstance* i) -> double { return i->m_imageXScale; },
         static_cast<float>(0.1)},
        {"image_yscale", Value::Real(-2), [](CInstance* i) -> double { return i->m_imageYScale; }, -2},
        {"image_angle", Value::Real(45), [](CInstance* i) -> double { return i->m_imageAngle; }, 45},
        {"image_alpha", Value::Real(0.5), [](CInstance* i) -> double { return i->m_imageAlpha; }, 0.5},
        {"image_blend", Value::Real(255), [](CInstance* i) -> double { return i->m_imageBlend; }, 255},
        {"image_speed", Value::Real(0.5), [](CInstance* i) -> double { return i->m_imageSpeed; }, 0.5},
        {"image_index", Value::Real(2.5), [](CInstance* i) -> double { return i->m_imageIndex; }, 2.5},
        {"path_position", Value::Real(1.5), [](CInstance* i) -> double { return i->m_pPath->pathPosition; }, 1},
        {"path_positionprevious", Value::Real(-1),
         [](CInstance* i) -> double { return i->m_pPath->pathPositionPrevious; }, 0},
        {"path_speed", Value::Real(4), [](CInstance* i) -> double { return i->m_pPath->pathSpeed; }, 4},
        {"path_scale", Value::Real(2), [](CInstance* i) -> double { return i->m_pPath->pathScale; }, 2},
        {"path_orientation", Value::Real(30), [](CInstance* i) -> double { return i->m_pPath->pathOrientation; },
         30},
        // Rounded, ties to even.
        {"path_endaction", Value::Real(2.5), [](CInstance* i) -> double { return i->m_pPath->pathEndAction; }, 2},
        {"timeline_position", Value::Real(12), [](CInstance* i) -> double { return i->m_pPath->timelinePosition; },
         12},
        {"timeline_speed", Value::Real(0.5), [](CInstance* i) -> double { return i->m_pPath->timelineSpeed; }, 0.5},
        {"visible", Value::Real(0.6), [](CInstance* i) -> double { return (i->m_instFlags & 0x10) != 0; }, 1},
        {"persistent", Value::Bool(true), [](CInstance* i) -> double { return (i->m_instFlags & 0x40) != 0; }, 1},
        {"solid", Value::Real(1), [](CInstance* i) -> double { return (i->m_instFlags & 0x20) != 0; }, 1},
        // Above 0.5 after rounding: 0.6 rounds to 1, 0.5 to 0.
        {"timeline_running", Value::Real(0.6), [](CInstance* i) -> double { return (i->m_instFlags & 0x800) != 0; },
         1},
        {"timeline_loop", Value::Real(1.4), [](CInstance* i) -> double { return (i->m_instFlags & 0x1000) != 0; }, 1},
        {"drawn_by_sequence", Value::Real(0.2),
         [](CInstance* i) -> double { return (i->m_instFlags & 0x1000000) != 0; }, 0},
    };
    for (const Case& c : cases) {
        CInstance* instance = Make(0, 0);
        ASSERT_TRUE(Set(instance, c.name, c.input)) << c.name;
        EXPECT_EQ(c.field(instance), c.expected) << c.name;
        EXPECT_EQ(Real(instance, c.name), c.expected) << c.name;
    }

    // Flags clear again: a rounded 0 for the plain ones, a rounded input of
    // 0.5 or less for the timeline ones.
    CInstance* flags = Make(0, 0);
    for (const char* name : {"visible", "persistent", "timeline_running", "timeline_loop"})
        ASSERT_TRUE(Set(flags, name, 1));
    ASSERT_TRUE(Set(flags, "visible", 0.4));
    ASSERT_TRUE(Set(flags, "persistent", -0.5));
    ASSERT_TRUE(Set(flags, "timeline_running", 0.5));
    ASSERT_TRUE(Set(flags, "timeline_loop", -3));
    EXPECT_EQ(flags->m_instFlags & (INSTANCE_FLAG_VISIBLE | INSTANCE_FLAG_PERSISTENT | INSTANCE_FLAG_TIMELINE_RUNNING |
                                    INSTANCE_FLAG_TIMELINE_LOOPS),
              0u);

    // A reference or a number names the asset; the index reads back as a
    // reference.
    CInstance* instance = Make(0, 0);
    const int32_t sprite = AddSprite(8, 8, 0, 0);
    ASSERT_TRUE(Set(instance, "sprite_index", Value::Ref(REFTYPE_SPRITE, sprite)));
    EXPECT_EQ(instance->m_spriteIndex, sprite);
    ExpectRef(Get(instance, "sprite_index"), REFTYPE_SPRITE, sprite, "sprite_index");
    ASSERT_TRUE(Set(instance, "mask_index", Value::Real(sprite)));
    EXPECT_EQ(instance->m_maskIndex, sprite);
    ExpectRef(Get(instance, "mask_index"), REFTYPE_SPRITE, sprite, "mask_index");
    ASSERT_TRUE(Set(instance, "timeline_index", Value::Ref(REFTYPE_TIMELINE, 3)));
    ExpectRef(Get(instance, "timeline_index"), REFTYPE_TIMELINE, 3, "timeline_index");
    EXPECT_NE(RaisedMessage([&] { Set(instance, "sprite_index", Value::Ref(REFTYPE_PATH, 1)); }), "")
        << "a reference of another kind is refused";
    EXPECT_EQ(instance->m_spriteIndex, sprite);
}

TEST_F(InstanceVariablesTest, MotionWritesKeepSpeedDirectionAndComponentsTogether)
{
    CInstance* i = Make(0, 0);
    ASSERT_TRUE(Set(i, "speed", 5));
    EXPECT_EQ(Real(i, "hspeed"), 5);
    EXPECT_EQ(Real(i, "vspeed"), 0);
    ASSERT_TRUE(Set(i, "direction", 90));
    EXPECT_EQ(Real(i, "hspeed"), 0);
    EXPECT_EQ(Real(i, "vspeed"), -5) << "up is negative y";
    ASSERT_TRUE(Set(i, "direction", -90));
    EXPECT_EQ(Real(i, "direction"), 270) << "kept in 0..360";
    ASSERT_TRUE(Set(i, "direction", 725));
    EXPECT_EQ(Real(i, "direction"), 5);

    ASSERT_TRUE(Set(i, "hspeed", 3));
    ASSERT_TRUE(Set(i, "vspeed", -4));
    EXPECT_EQ(Real(i, "speed"), 5);
    EXPECT_NEAR(Real(i, "direction"), 53.1301, 1e-3);

    // A move marks the box for recomputation, which the bbox rows pick up.
    const int32_t sprite = AddSprite(16, 16, 0, 0);
    ASSERT_TRUE(Set(i, "sprite_index", sprite));
    ASSERT_TRUE(Set(i, "x", 100));
    EXPECT_TRUE(i->m_instFlags & INSTANCE_FLAG_BBOX_DIRTY);
    EXPECT_EQ(Real(i, "bbox_left"), 100);
    EXPECT_FALSE(i->m_instFlags & INSTANCE_FLAG_BBOX_DIRTY);
    EXPECT_EQ(Real(i, "bbox_top"), 0);
    EXPECT_GT(Real(i, "bbox_right"), 100);
    EXPECT_GT(Real(i, "bbox_bottom"), 0);
    EXPECT_EQ(Real(i, "y"), 0) << "x alone moved";
}

TEST_F(InstanceVariablesTest, AlarmsAreAnArrayWhoseStraySubscriptsAddressAlarmZero)
{
    CInstance* i = Make(0, 0);
    ASSERT_TRUE(Set(i, "alarm", 2.7, 3));
    EXPECT_EQ(i->GetAlarm(3), 2) << "truncated toward zero";
    EXPECT_EQ(Real(i, "alarm", 3), 2);
    ASSERT_TRUE(Set(i, "alarm", -1.5, 3));
    EXPECT_EQ(Real(i, "alarm", 3), -1);
    ASSERT_TRUE(Set(i, "alarm", 9, 11));
    EXPECT_EQ(i->GetAlarm(11), 9);

    ASSERT_TRUE(Set(i, "alarm", 40));
    EXPECT_EQ(i->GetAlarm(0), 40) << "no subscript";
    ASSERT_TRUE(Set(i, "alarm", 41, 12));
    EXPECT_EQ(i->GetAlarm(0), 41) << "past the last alarm";
    ASSERT_TRUE(Set(i, "alarm", 42, -1));
    EXPECT_EQ(i->GetAlarm(0), 42);
    EXPECT_EQ(Real(i, "alarm", 99), 42);
    ASSERT_TRUE(Set(i, "alarm", 1e12, 1));
    EXPECT_EQ(i->GetAlarm(1), INT32_MAX) << "a huge count saturates";
}

TEST_F(InstanceVariablesTest, ImageRowsFollowTheSpriteAndImageSingleControlsTheAnimation)
{
    CInstance* i = Make(0, 0);
    EXPECT_EQ(Real(i, "image_number"), 0);
    i->SetImageXScale(3.0f);
    EXPECT_EQ(Real(i, "sprite_width"), 0) << "no sprite, whatever the scale";
    EXPECT_EQ(Real(i, "sprite_xoffset"), 0);

    const int32_t sprite = AddSprite(10, 6, 4, 2, SPRITE_COLLISION_BOX, 4);
    ASSERT_TRUE(Set(i, "sprite_index", sprite));
    i->SetImageYScale(-0.5f);
    EXPECT_EQ(Real(i, "image_number"), 4);
    EXPECT_EQ(Real(i, "sprite_width"), 30);
    EXPECT_EQ(Real(i, "sprite_height"), -3);
    EXPECT_EQ(Real(i, "sprite_xoffset"), 12);
    EXPECT_EQ(Real(i, "sprite_yoffset"), -1);

    // image_index stores what it is given (the animation step wraps it) and
    // drops the frames the last wrap left pending.
    i->m_pendingImageAdvance = 4.0f;
    ASSERT_TRUE(Set(i, "image_index", 6.5));
    EXPECT_EQ(Real(i, "image_index"), 6.5);
    EXPECT_EQ(i->m_pendingImageAdvance, 0.0f);

    ASSERT_TRUE(Set(i, "image_speed", 0.5));
    EXPECT_EQ(Real(i, "image_single"), -1) << "animating";
    ASSERT_TRUE(Set(i, "image_single", 2));
    EXPECT_EQ(i->m_imageIndex, 2.0f);
    EXPECT_EQ(i->m_imageSpeed, 0.0f);
    EXPECT_EQ(Real(i, "image_single"), 2);
    ASSERT_TRUE(Set(i, "image_single", -1));
    EXPECT_EQ(i->m_imageSpeed, 1.0f);
    EXPECT_EQ(i->m_imageIndex, 2.0f) << "a negative frame only restarts the animation";
    i->m_imageSpeed = std::nanf("");
    EXPECT_EQ(Real(i, "image_single"), -1);

    // The simple-draw flag follows alpha and blend.
    i->SetImageXScale(1.0f);
    i->SetImageYScale(1.0f);
    ASSERT_TRUE(Set(i, "image_blend", 0xFFFFFF));
    EXPECT_TRUE(i->m_instFlags & INSTANCE_FLAG_SIMPLE_DRAW);
    ASSERT_TRUE(Set(i, "image_alpha", 0.5));
    EXPECT_FALSE(i->m_instFlags & INSTANCE_FLAG_SIMPLE_DRAW);
    ASSERT_TRUE(Set(i, "image_alpha", 1));
    EXPECT_TRUE(i->m_instFlags & INSTANCE_FLAG_SIMPLE_DRAW);

    EXPECT_EQ(RaisedMessage([&] { Set(i, "image_angle", std::nan("")); }), "Attempting to set image angle to NaN");
    EXPECT_EQ(i->m_imageAngle, 0.0f);
}

TEST_F(InstanceVariablesTest, PathAndTimelineRowsReadDefaultsUntilAWriteMakesTheRecord)
{
    CInstance* i = Make(0, 0);
    ExpectRef(Get(i, "path_index"), REFTYPE_PATH, -1, "path_index");
    ExpectRef(Get(i, "timeline_index"), REFTYPE_TIMELINE, -1, "timeline_index");
    EXPECT_EQ(Real(i, "path_position"), 0);
    EXPECT_EQ(Real(i, "path_positionprevious"), 0);
    EXPECT_EQ(Real(i, "path_speed"), 0);
    EXPECT_EQ(Real(i, "path_orientation"), 0);
    EXPECT_EQ(Real(i, "path_endaction"), 0);
    EXPECT_EQ(Real(i, "path_scale"), 1);
    EXPECT_EQ(Real(i, "timeline_position"), -1);
    EXPECT_EQ(Real(i, "timeline_speed"), -1);
    EXPECT_EQ(i->m_pPath, nullptr) << "reading makes no record";

    ASSERT_TRUE(Set(i, "path_speed", 2));
    ASSERT_NE(i->m_pPath, nullptr);
    EXPECT_EQ(Real(i, "path_scale"), 0) << "the record's own default";
    EXPECT_EQ(Real(i, "timeline_speed"), 1);
    EXPECT_EQ(Real(i, "timeline_position"), 0);
    i->m_pPath->pathIndex = 4;
    ExpectRef(Get(i, "path_index"), REFTYPE_PATH, 4, "path_index");
}

TEST_F(InstanceVariablesTest, DepthChangesAreListedOnceAndRefusedOnUILayers)
{
    CInstance* a = Make(0, 0);
    CInstance* b = Make(0, 0);
    std::vector<CInstance*>& changed = PendingChanges_Get().depthChanged;
    ASSERT_TRUE(Set(a, "depth", 0));
    EXPECT_TRUE(changed.empty()) << "the depth it already had";
    ASSERT_TRUE(Set(a, "depth", 10));
    ASSERT_TRUE(Set(b, "depth", 5));
    ASSERT_TRUE(Set(a, "depth", 20));
    EXPECT_EQ(changed, (std::vector<CInstance*>{a, b}));
    EXPECT_EQ(a->m_depth, 20.0f);

    Delete(a);
    EXPECT_EQ(changed, (std::vector<CInstance*>{b})) << "a freed instance leaves the list";

    b->m_instFlags |= INSTANCE_FLAG_UI_SPACE;
    EXPECT_EQ(RaisedMessage([&] { Set(b, "depth", 10); }), "Can't set depth on instance on ui layers");
    EXPECT_EQ(b->m_depth, 5.0f);
}

TEST_F(InstanceVariablesTest, SolidDecidesWhetherTheInstanceStaysInTheCollisionTree)
{
    Object_Add(0, "obj_plain");  // instances of no object never enter a tree
    CInstance* i = Make(0, 0);
    i->SetSprite(AddSprite(8, 8, 0, 0));
    ASSERT_TRUE(Set(i, "solid", 1));
    EXPECT_EQ(i->m_instFlags & (INSTANCE_FLAG_SOLID | INSTANCE_FLAG_BBOX_DIRTY),
              INSTANCE_FLAG_SOLID | INSTANCE_FLAG_BBOX_DIRTY);
    const std::vector<CInstance*>& dirty = CollisionTree_DirtyList();
    EXPECT_NE(std::find(dirty.begin(), dirty.end(), i), dirty.end()) << "queued for its tree entry";
    CollisionTree_FlushPending();
    ASSERT_TRUE(i->m_instFlags & INSTANCE_FLAG_IN_COLLISION_TREE);
    EXPECT_EQ(Real(i, "in_collision_tree"), 1);

    CollisionTree_SetKeepAll(true);
    ASSERT_TRUE(Set(i, "solid", 0));
    EXPECT_EQ(Real(i, "solid"), 0);
    EXPECT_TRUE(i->m_instFlags & INSTANCE_FLAG_IN_COLLISION_TREE) << "every instance is kept";

    CollisionTree_SetKeepAll(false);
    ASSERT_TRUE(Set(i, "solid", 0));
    EXPECT_FALSE(i->m_instFlags & INSTANCE_FLAG_IN_COLLISION_TREE);
}

TEST_F(InstanceVariablesTest, IdentityFlagsAndTheRowsThatIgnoreSelf)
{
    Object_Add(3, "obj_probe");
    CInstance* i = Make(0, 0, 3);
    ExpectRef(Get(i, "object_index"), REFTYPE_OBJECT, 3, "object_index");
    ExpectRef(Get(i, "id"), REFTYPE_INSTANCE, i->m_id, "id");

    EXPECT_EQ(Real(i, "collision_space"), 0);
    i->m_instFlags |= INSTANCE_FLAG_UI_SPACE;
    EXPECT_EQ(Real(i, "collision_space"), 1);
    i->m_instFlags |= INSTANCE_FLAG_UI_DISPLAY_SPACE;
    EXPECT_EQ(Real(i, "collision_space"), 2);
    EXPECT_EQ(Real(i, "managed"), 0);
    i->m_instFlags |= INSTANCE_FLAG_MANAGED | INSTANCE_FLAG_SEQUENCE_DRIVEN;
    EXPECT_EQ(Real(i, "managed"), 1);
    EXPECT_EQ(Real(i, "in_sequence"), 1);
    EXPECT_EQ(Real(i, "drawn_by_sequence"), 1) << "set from construction";
    EXPECT_EQ(Get(i, "sequence_instance").kind(), VALUE_UNDEFINED);

    // async_load is the running event's map, -1 outside one; the others read
    // their none values until their sources exist.
    ExpectRef(Get(i, "async_load"), REFTYPE_DS_MAP, -1, "async_load outside an event");
    ExpectRef(Get(nullptr, "event_data"), REFTYPE_DS_MAP, -1, "event_data");
    ExpectRef(Get(nullptr, "iap_data"), REFTYPE_DS_MAP, -1, "iap_data");
    EXPECT_EQ(Real(nullptr, "delta_time"), 0);
    InstanceVariableSources sources;
    sources.asyncMap = &AsyncMap;
    sources.deltaTime = &DeltaTime;
    InstanceVariables_SetSources(sources);
    s_asyncMap = 7;
    ExpectRef(Get(nullptr, "async_load"), REFTYPE_DS_MAP, 7, "async_load in an event, whatever self");
    EXPECT_EQ(Real(i, "delta_time"), 16667);
    EXPECT_EQ(Real(i, "webgl_enabled"), 1);
    EXPECT_EQ(Real(i, "display_aa"), 0);
}

TEST_F(InstanceVariablesTest, LayerRowsWorkFromTheInstanceRecordAlone)
{
    CInstance* i = Make(0, 0);
    ExpectRef(Get(i, "layer"), REFTYPE_LAYER, -1, "on no layer");
    EXPECT_EQ(Real(i, "on_ui_layer"), 0);
    i->m_layer = 5;
    i->m_instFlags |= INSTANCE_FLAG_ON_LAYER | INSTANCE_FLAG_UI_SPACE;
    ExpectRef(Get(i, "layer"), REFTYPE_LAYER, 5, "placed on layer 5");
    EXPECT_EQ(Real(i, "on_ui_layer"), 1);

    // With no layer of that id in the room the instance comes off its layer,
    // keeping the id it was given.
    ASSERT_TRUE(Set(i, "layer", Value::Ref(REFTYPE_LAYER, 9)));
    EXPECT_EQ(i->m_layer, 9);
    EXPECT_EQ(i->m_instFlags & (INSTANCE_FLAG_ON_LAYER | INSTANCE_FLAG_UI_SPACE), 0u);
    ExpectRef(Get(i, "layer"), REFTYPE_LAYER, -1, "off every layer");
    EXPECT_EQ(Real(i, "collision_space"), 0);
}

TEST_F(InstanceVariablesTest, PhysicsRowsWithoutABodyReadUndefinedAndReportWrites)
{
    Object_Add(2, "obj_crate");
    CInstance* i = Make(0, 0, 2);
    for (const char* name : {"phy_speed", "phy_rotation", "phy_mass", "phy_position_x", "phy_collision_points",
                             "phy_angular_damping", "phy_collision_x"})
        EXPECT_EQ(Get(i, name).kind(), VALUE_UNDEFINED) << name;
    EXPECT_EQ(RaisedMessage([&] { Get(i, "phy_collision_x", -1); }), "Invalid index passed to phy_collision_x -1");
    EXPECT_EQ(RaisedMessage([&] { Get(i, "phy_col_normal_y", -3); }), "Invalid index passed to phy_col_normal_y -3");

    const std::string noPhysics =
        "Can not set the physics property for object \"obj_crate\", as physics have not been enabled for this object.";
    EXPECT_EQ(RaisedMessage([&] { Set(i, "phy_rotation", 45); }), noPhysics);
    EXPECT_EQ(RaisedMessage([&] { Set(i, "phy_linear_damping", 0.5); }), noPhysics);
    {
        ErrorSuppressGuard quiet;
        EXPECT_FALSE(Set(i, "phy_active", 1));
    }

    // Without a room the motion rows do nothing; a room without a world
    // refuses them.
    EXPECT_EQ(RaisedMessage([&] { EXPECT_TRUE(Set(i, "phy_position_x", 10)); }), "");
    CRoom room;
    Room_SetCurrent(&room);
    EXPECT_EQ(RaisedMessage([&] { Set(i, "phy_speed_x", 1); }),
              "Can not set any physics properties as physics has not been in this room.");
    CPhysicsWorld world;
    room.m_pPhysicsWorld = &world;
    EXPECT_EQ(RaisedMessage([&] { Set(i, "phy_speed_x", 1); }), noPhysics);

    // A body keeps the damping it is given.
    i->m_pPhysicsObject = world.CreateBody(i, CPhysicsFixture{}, 0, 0);
    ASSERT_TRUE(Set(i, "phy_linear_damping", 0.25));
    ASSERT_TRUE(Set(i, "phy_angular_damping", 0.75));
    EXPECT_EQ(Real(i, "phy_linear_damping"), 0.25);
    EXPECT_EQ(Real(i, "phy_angular_damping"), 0.75);
    EXPECT_TRUE(Set(i, "phy_position_x", 10));
    Value contact;
    EXPECT_TRUE(Variable_BuiltIn_Get(i, Id("phy_collision_x"), 0, contact.get()));
    EXPECT_EQ(contact.kind(), VALUE_UNSET) << "no such contact";
    Delete(i);
    room.m_pPhysicsWorld = nullptr;
    Room_SetCurrent(nullptr);
}

TEST_F(InstanceVariablesTest, RowsAskedWithoutAnInstanceFailQuietly)
{
    KVObjectBase* notAnInstance = Instance_SharedPrototype();
    for (int32_t id = 0; id < INSTANCE_VARIABLE_COUNT; ++id) {
        const std::string name = kOrder[id];
        Value out;
        const bool ignoresSelf = name == "async_load" || name == "event_data" || name == "iap_data" ||
                                 name == "display_aa" || name == "delta_time" || name == "webgl_enabled";
        EXPECT_EQ(Variable_BuiltIn_Get(nullptr, id, ARRAY_INDEX_NONE, out.get()), ignoresSelf) << name;
        EXPECT_EQ(Variable_BuiltIn_Get(reinterpret_cast<CInstance*>(notAnInstance), id, ARRAY_INDEX_NONE, out.get()),
                  ignoresSelf)
            << name;
        Value one = Value::Real(1);
        EXPECT_FALSE(Variable_BuiltIn_Set(nullptr, id, ARRAY_INDEX_NONE, one.get())) << name;
    }
}

// --- Through the script interface ---

}  // namespace
}  // namespace brennik::test

// obj_mover, Step event:
//
//   x += 5;
//   alarm[3] = alarm[3] + 10;
//   seen_x = x;
//   global.x = "a member";
void bsl_Object_obj_mover_Step_0(KVObjectBase* self, KVObjectBase* other);

namespace {
bsl::EventFunction moverStep("bsl_Object_obj_mover_Step_0", bsl_Object_obj_mover_Step_0);
bsl::Var x("x");
bsl::Var alarms("alarm");
bsl::Var seen_x("seen_x");
bsl::Var bbox_left("bbox_left");
}  // namespace

void bsl_Object_obj_mover_Step_0(KVObjectBase* self, KVObjectBase* other)
{
    bsl::Event e("bsl_Object_obj_mover_Step_0", self, other);
    e.Line(1);
    e.Var(x) += 5;
    e.Line(2);
    e.Var(alarms).Set(3, e.Var(alarms)[3] + 10);
    e.Line(3);
    e.Var(seen_x) = e.Var(x);
    e.Line(4);
    bsl::Global(x) = "a member";
}

namespace brennik::test {
namespace {

class InstanceVariablesScriptTest : public CompiledGameTest {
protected:
    void SetUp() override
    {
        CompiledGameTest::SetUp();
        Variable_BuiltIn_SetModuleRoutine(BUILTIN_VARIABLES_INSTANCE, &Variable_BuiltIn_RegisterInstance);
        Variable_BuiltIn_Init();
        Load(bsl::RegisterGame(), ScriptImage({}));
    }

    void TearDown() override
    {
        m_instances.clear();
        Variable_BuiltIn_SetModuleRoutine(BUILTIN_VARIABLES_INSTANCE, nullptr);
        CompiledGameTest::TearDown();
    }

    CInstance* Make(float px, float py)
    {
        m_instances.push_back(std::make_unique<CInstance>(px, py, 100001, -1, false));
        return m_instances.back().get();
    }

    std::vector<std::unique_ptr<CInstance>> m_instances;
};

TEST_F(InstanceVariablesScriptTest, ScriptsReadAndWriteTheInstanceFields)
{
    EXPECT_EQ(x.Id(), Variable_BuiltIn_Find("x")) << "the name slot resolves to the built-in";
    CInstance* mover = Make(10, 20);
    mover->SetAlarm(3, 1);

    bsl_Object_obj_mover_Step_0(mover, mover);

    EXPECT_EQ(mover->m_x, 15.0f);
    EXPECT_EQ(mover->m_y, 20.0f);
    EXPECT_TRUE(mover->m_instFlags & INSTANCE_FLAG_BBOX_DIRTY);
    EXPECT_EQ(mover->GetAlarm(3), 11);
    EXPECT_EQ(mover->GetAlarm(0), -1);
    EXPECT_EQ(bsl::Value::Object(mover).Member("seen_x").Get(), bsl::Value(15));
    EXPECT_EQ(mover->FindVariable(x.Id()), nullptr) << "x is no member of the instance";
    // On the global struct x is an ordinary member.
    EXPECT_EQ(bsl::Global(x).Get(), bsl::Value("a member"));
}

TEST_F(InstanceVariablesScriptTest, AScriptWritingAReadOnlyVariableGetsTheRuntimeError)
{
    CInstance* instance = Make(0, 0);
    bsl::Context context("test_caller", instance, instance);
    EXPECT_EQ(RaisedMessage([&] { context.Var(bbox_left) = 3; }), "unable to set built in variable bbox_left\n");
    EXPECT_EQ(instance->FindVariable(bbox_left.Id()), nullptr);
}

}  // namespace
}  // namespace brennik::test
