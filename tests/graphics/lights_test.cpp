#include <gtest/gtest.h>

#include <cstring>

#include "graphics/function_gpu.h"
#include "graphics_test_support.h"
#include "runtime/array.h"
#include "runtime/function_registry.h"

namespace brennik::test {
namespace {

Value R(double d) { return Value::Real(d); }

std::vector<double> NumbersOf(const Value& v)
{
    std::vector<double> out;
    if (v.kind() != VALUE_ARRAY) return out;
    for (int32_t i = 0; i < Array_Length(v->arr); ++i) out.push_back(RValue_ToReal(Array_ElementAt(v->arr, i)));
    return out;
}

// The constants entry of a slot: directional array 0, point array 1.
std::vector<float> Entry(int kind, int slot)
{
    float constants[LIGHT_CONSTANT_FLOATS];
    LightTable_BuildConstants(constants);
    const float* entry = constants + 4 + kind * LIGHT_COUNT * 8 + slot * 8;
    return std::vector<float>(entry, entry + 8);
}

const std::vector<float> kNeutral = {0, 1, 0, 1, 0, 0, 0, 0};

class LightsTest : public GraphicsStateTest {
protected:
    void SetUp() override
    {
        GraphicsStateTest::SetUp();
        Function_Clear();
        Function_GPU_Init();
        StateManager_Apply(true);
    }
    void TearDown() override
    {
        Function_Clear();
        GraphicsStateTest::TearDown();
    }
};

TEST_F(LightsTest, ADefinedDirectionReadsBackAsAUnitVectorWithOpaqueColour)
{
    CallByName("draw_light_define_direction", {R(0), R(0), R(0), R(2), R(0x0080FF)});
    const std::vector<double> got = NumbersOf(CallByName("draw_light_get", {R(0)}));
    const std::vector<double> expected = {0, 0, 0, 0, 1, 1, static_cast<double>(0xFF0080FFu)};
    EXPECT_EQ(got, expected);
    // The table receives the unit direction as given, not reversed.
    const LightTable& t = Light_Table();
    EXPECT_FLOAT_EQ(t.position[0][2], 1.0f);
    EXPECT_EQ(t.kind[0], 0);
    EXPECT_EQ(StateManager_DirtyBits(), 0x4000u);

    CallByName("draw_light_define_point", {R(5), R(1), R(2), R(3), R(200), R(0xFFFFFFFF)});
    CallByName("draw_light_enable", {R(5), R(1)});
    EXPECT_EQ(NumbersOf(CallByName("draw_light_get", {R(5)})),
              (std::vector<double>{1, 1, 1, 2, 3, 200, static_cast<double>(0xFFFFFFFFu)}));
    EXPECT_EQ(Entry(1, 5), (std::vector<float>{1, 2, 3, 200, 1, 1, 1, 1}));
    EXPECT_EQ(Entry(0, 5), kNeutral);
}

TEST_F(LightsTest, LightIndexesAndArgumentCountsAreChecked)
{
    struct Case {
        const char* name;
        std::vector<Value> args;
        const char* message;
    };
    const char* range = "Light index out of range - must be between 0 and 7 (inclusive)";
    const Case cases[] = {
        {"draw_light_get", {R(8)}, "draw_light_get() - light index out of range"},
        {"draw_light_get", {R(-1)}, "draw_light_get() - light index out of range"},
        {"draw_light_get", {R(0), R(1)}, "draw_light_get() - wrong number of arguments - should take light index"},
        {"draw_light_get", {}, "draw_light_get() - wrong number of arguments - should take light index"},
        {"draw_light_define_direction", {R(8), R(0), R(0), R(1), R(0)}, range},
        {"draw_light_define_point", {R(-1), R(0), R(0), R(0), R(1), R(0)}, range},
        {"draw_light_enable", {R(8), R(1)}, range},
    };
    for (const Case& c : cases) EXPECT_EQ(RaisedByName(c.name, c.args), c.message) << c.name;
    // Refused calls leave the table and its mark alone.
    EXPECT_EQ(StateManager_DirtyBits(), 0u);
}

TEST_F(LightsTest, AmbientAndTheLightingSwitch)
{
    EXPECT_EQ(CallByName("draw_light_get_ambient").get()->real, 4278190080.0);
    CallByName("draw_light_define_ambient", {R(0x336699)});
    EXPECT_EQ(CallByName("draw_light_get_ambient").get()->real, static_cast<double>(0x336699));
    float constants[LIGHT_CONSTANT_FLOATS];
    LightTable_BuildConstants(constants);
    EXPECT_FLOAT_EQ(constants[0], 0x99 / 255.0f);
    EXPECT_FLOAT_EQ(constants[2], 0x33 / 255.0f);
    EXPECT_FLOAT_EQ(constants[3], 1.0f);

    EXPECT_EQ(CallByName("draw_get_lighting").get()->real, 0.0);
    CallByName("draw_set_lighting", {Value::Bool(true)});
    EXPECT_EQ(CallByName("draw_get_lighting").get()->real, 1.0);
    EXPECT_EQ(RenderStateManager::GetRenderState(RS_LIGHTINGENABLE), 1u);
    CallByName("draw_set_lighting", {Value::Bool(false)});
    EXPECT_EQ(RenderStateManager::GetRenderState(RS_LIGHTINGENABLE), 0u);
}

TEST_F(LightsTest, TheLightTableIgnoresBadSlotsAndKeepsWhatASlotHad)
{
    const LightTable start = Light_Table();
    Light_SetPoint(8, 1, 2, 3, 4, 0xFFFFFF);
    Light_SetPoint(-1, 1, 2, 3, 4, 0xFFFFFF);
    Light_SetDirectional(8, 1, 2, 3, 0xFFFFFF);
    EXPECT_EQ(0, std::memcmp(&start, &Light_Table(), sizeof(start)));
    EXPECT_EQ(StateManager_DirtyBits(), 0u);

    // Slot 0 enabled before any definition: its start colour, red without alpha.
    Light_SetEnabled(0, true);
    EXPECT_EQ(Entry(0, 0), (std::vector<float>{0, 0, 0, 0, 1, 0, 0, 0}));

    // A point light turned directional keeps its range.
    Light_SetPoint(3, 10, 20, 30, 200, 0x0000FF);
    Light_SetDirectional(3, 0, 1, 0, 0xFF8000);
    Light_SetEnabled(3, true);
    EXPECT_EQ(Entry(0, 3), (std::vector<float>{0, 1, 0, 200, 0, 128 / 255.0f, 1, 1}));
    EXPECT_EQ(Entry(1, 3), kNeutral);

    // Disabling keeps the light; enabling brings it back.
    Light_SetEnabled(3, false);
    EXPECT_EQ(Entry(0, 3), kNeutral);
    Light_SetEnabled(3, true);
    EXPECT_EQ(Entry(0, 3)[3], 200.0f);

    Light_SetAmbient(0xFF0000FF);
    EXPECT_EQ(std::vector<float>(Light_Table().ambient, Light_Table().ambient + 4),
              (std::vector<float>{1, 0, 0, 1}));
    Light_SetAmbient(0);
    EXPECT_EQ(std::vector<float>(Light_Table().ambient, Light_Table().ambient + 4),
              (std::vector<float>{0, 0, 0, 1}));
    EXPECT_EQ(StateManager_DirtyBits(), 0x4000u);
}

}  // namespace
}  // namespace brennik::test
