// The gpu_* built-ins on the render-state manager's record: encodings of
// blend modes, operations and write masks, argument checks, stage ranges,
// state maps and the scissor. No GL context here.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/containers/ds_map.h"
#include "data/containers/ds_map_index.h"
#include "data/containers/ds_tables.h"
#include "graphics/draw_state.h"
#include "graphics/frame_setup.h"
#include "graphics/function_gpu.h"
#include "graphics_test_support.h"
#include "runtime/array.h"
#include "runtime/function_registry.h"
#include "runtime/object_base.h"
#include "runtime/struct_object.h"

namespace brennik::test {
namespace {

using RS = RenderStateManager;

Value R(double d) { return Value::Real(d); }

std::vector<double> NumbersOf(const Value& v)
{
    std::vector<double> out;
    if (v.kind() != VALUE_ARRAY) return out;
    for (int32_t i = 0; i < Array_Length(v->arr); ++i) out.push_back(RValue_ToReal(Array_ElementAt(v->arr, i)));
    return out;
}

class GpuBuiltinsTest : public GraphicsStateTest {
protected:
    void SetUp() override
    {
        GraphicsStateTest::SetUp();
        Function_Clear();
        Function_GPU_Init();
        DrawState_Reset();
    }
    void TearDown() override
    {
        Function_Clear();
        DrawState_Reset();
        GraphicsStateTest::TearDown();
    }
    static double Real(const char* name, std::vector<Value> args = {}) { return CallByName(name, args)->real; }
};

TEST_F(GpuBuiltinsTest, AllRowsAreRegisteredInOrder)
{
    EXPECT_EQ(Function_Count(), 127);
    const char* name = nullptr;
    BuiltinFunction function = nullptr;
    int32_t count = 0;
    Function_GetDetails(11, &name, &function, &count);
    EXPECT_STREQ(name, "draw_texture_flush");
    Function_GetDetails(18, &name, &function, &count);
    EXPECT_STREQ(name, "matrix_stack_is_empty");
    Function_GetDetails(19, &name, &function, &count);
    EXPECT_STREQ(name, "gpu_set_sprite_cull");
    Function_GetDetails(118, &name, &function, &count);
    EXPECT_STREQ(name, "gpu_get_scissor");
    Function_GetDetails(119, &name, &function, &count);
    EXPECT_STREQ(name, "draw_light_define_ambient");
}

TEST_F(GpuBuiltinsTest, BlendModesAndEquationsReadBackThroughTheirEncodings)
{
    struct Case {
        int mode;
        double readBack;
    };
    for (const Case& c : {Case{1, 1}, Case{5, 1}, Case{4, -1}, Case{2, 2}, Case{3, 3}, Case{7, 0}}) {
        CallByName("gpu_set_blendmode", {R(c.mode)});
        EXPECT_EQ(Real("gpu_get_blendmode"), c.readBack) << c.mode;
    }
    EXPECT_EQ(RS::GetRenderState(RS_SRCBLEND), 5u);
    EXPECT_EQ(RS::GetRenderState(RS_DESTBLEND), 6u) << "mode 7 acts as mode 0";

    CallByName("gpu_set_blendequation", {R(3)});
    EXPECT_EQ(RS::GetRenderState(RS_BLENDOP), 1u);
    EXPECT_EQ(RS::GetRenderState(RS_BLENDOPALPHA), 1u);
    EXPECT_EQ(Real("gpu_get_blendequation"), 3.0);
    CallByName("gpu_set_blendequation", {R(6)});
    EXPECT_EQ(Real("gpu_get_blendequation"), 1.0);
    CallByName("gpu_set_blendequation_sepalpha", {R(2), R(4)});
    EXPECT_EQ(NumbersOf(CallByName("gpu_get_blendequation_sepalpha")), (std::vector<double>{2, 4}));
    EXPECT_EQ(RS::GetRenderState(RS_SEPALPHAENABLE), 1u);

    CallByName("gpu_set_blendmode_ext", {ArrayOf({R(2), R(9), R(1)})});
    EXPECT_EQ(NumbersOf(CallByName("gpu_get_blendmode_ext_sepalpha")), (std::vector<double>{2, 9, 2, 9}));
    EXPECT_EQ(RaisedByName("gpu_set_blendmode_ext", {ArrayOf({R(2)})}),
              "gpu_set_blendmode_ext() - invalid array (must be 2 values)");
    EXPECT_EQ(RaisedByName("gpu_set_blendmode_ext_sepalpha", {R(1), R(2)}),
              "gpu_set_blendmode_ext_sepalpha() - should be passed four parameters");
}

TEST_F(GpuBuiltinsTest, WriteMaskAndFogKeepTheirPacking)
{
    CallByName("gpu_set_colourwriteenable", {Value::Bool(true), Value::Bool(false), Value::Bool(true), Value::Bool(false)});
    EXPECT_EQ(RS::GetRenderState(RS_COLORWRITEENABLE), 5u);
    EXPECT_EQ(NumbersOf(CallByName("gpu_get_colourwriteenable")), (std::vector<double>{1, 0, 1, 0}));
    EXPECT_EQ(RaisedByName("gpu_get_colorwriteenable", {R(1)}),
              "gpu_get_colorwriteenable_r() - shouldn't take any arguments");

    CallByName("gpu_set_fog", {R(1), R(0x112233), R(10), R(20)});
    EXPECT_EQ(RS::GetRenderState(RS_FOGCOLOR), 0xFF112233u);
    CallByName("gpu_set_fog", {ArrayOf({R(0), R(0x445566), R(1), R(2)})});
    EXPECT_EQ(NumbersOf(CallByName("gpu_get_fog")),
              (std::vector<double>{0, static_cast<double>(0xFF112233u), 10, 20}))
        << "fog off changes only the switch";
}

TEST_F(GpuBuiltinsTest, SettersCheckTheirArguments)
{
    struct Case {
        const char* name;
        std::vector<Value> args;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"gpu_set_stencil_func", {R(0)}, "Invalid argument cmp_func - should be one of the cmpfunc_* constants"},
        {"gpu_set_stencil_pass", {R(9)}, "Invalid argument stencil_op - should be one of the stencilop_* constants"},
        {"gpu_set_stencil_fail", {}, "gpu_set_stencil_fail() - should be passed a single parameter"},
        {"gpu_get_zfunc", {R(1)}, "gpu_get_zfunc() - shouldn't take any arguments"},
        {"gpu_get_tex_mip_bias_ext", {}, "gpu_get_texmipbias_ext() - incorrect number of parameters, should take stage index"},
        {"gpu_set_tex_filter_ext", {R(1)}, "gpu_set_texfilter_ext() - incorrect number of parameters, should be (stage,linear)"},
        {"gpu_set_state", {R(12345)}, "gpu_set_state() - ds_map index is invalid"},
    };
    const uint32_t stencilFunc = RS::GetRenderState(RS_STENCILFUNC);
    for (const Case& c : cases) EXPECT_EQ(RaisedByName(c.name, c.args), c.message) << c.name;
    EXPECT_EQ(RS::GetRenderState(RS_STENCILFUNC), stencilFunc);
    CallByName("gpu_set_stencil_func", {R(3)});
    EXPECT_EQ(Real("gpu_get_stencil_func"), 3.0);
    EXPECT_EQ(Real("gpu_set_zfunc", {R(4)}), -1.0) << "setters give -1";
}

TEST_F(GpuBuiltinsTest, StageBuiltinsWriteEveryStageOrOneInRange)
{
    ClearConsole();
    CallByName("gpu_set_tex_max_aniso", {R(4)});
    CallByName("gpu_set_tex_max_aniso", {R(0)});
    EXPECT_NE(Console().find("gpu_set_tex_max_aniso() - value must be between 1 and 16"), std::string::npos);
    for (int32_t stage = 0; stage < TEXTURE_STAGE_COUNT; ++stage) EXPECT_EQ(RS::GetSamplerState(stage, SS_MAXANISO), 4u);
    CallByName("gpu_set_tex_max_aniso_ext", {R(9), R(4)});
    CallByName("gpu_set_tex_max_aniso_ext", {R(2), R(8)});
    EXPECT_EQ(Real("gpu_get_tex_max_aniso_ext", {R(2)}), 8.0);
    EXPECT_EQ(Real("gpu_get_tex_max_aniso_ext", {R(1)}), 4.0);
    EXPECT_EQ(Real("gpu_get_tex_max_aniso_ext", {R(9)}), -1.0);
    EXPECT_EQ(Real("gpu_get_texrepeat_ext", {R(8)}), 0.0);

    CallByName("gpu_set_texrepeat", {Value::Bool(false)});
    EXPECT_EQ(RS::GetSamplerState(5, SS_ADDRESSV), 1u);
    EXPECT_EQ(Real("gpu_get_tex_repeat"), 0.0);
    CallByName("gpu_set_tex_repeat_ext", {R(0), Value::Bool(true)});
    EXPECT_EQ(Real("gpu_get_texrepeat"), 1.0);
    CallByName("gpu_set_tex_min_mip", {R(0.25)});
    EXPECT_EQ(Real("gpu_get_tex_min_mip_ext", {R(7)}), 0.25);
}

TEST_F(GpuBuiltinsTest, StateMapsCarryEveryKeyedStateBothWays)
{
    RS::SetRenderState(RS_STENCILREADMASK, 0xFFFFFFFFu);
    const int32_t map = static_cast<int32_t>(Real("gpu_get_state"));
    RS::SetRenderState(RS_STENCILREADMASK, 7);
    {
        DsMutexGuard lock;
        CDS_Map* m = DsMap_GetFromIndex(map);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->Size(), 106);
        for (int stage = 0; stage < 8; ++stage) {
            const Value key = Value::String(("mipmip" + std::to_string(stage)).c_str());
            EXPECT_TRUE(m->Exists(key.get())) << stage;
        }
    }
    const uint32_t aniso0 = RS::GetSamplerState(0, SS_MAXANISO);
    const int32_t in = DsMap_Create(0);
    DsMap_AddReal(in, "maxaniso2", 8);
    DsMap_AddReal(in, "fogstart", 0.5);
    DsMap_AddReal(in, "unknownkey", 3);
    CallByName("gpu_set_state", {R(in)});
    EXPECT_EQ(RS::GetSamplerState(2, SS_MAXANISO), 8u);
    EXPECT_EQ(RS::GetSamplerState(0, SS_MAXANISO), aniso0);
    EXPECT_EQ(RS::GetSamplerState(3, SS_MAXANISO), aniso0);
    EXPECT_EQ(RenderState_BitsFloat(RS::GetRenderState(RS_FOGSTART)), 0.5f);
    const int32_t bare = DsMap_Create(0);
    DsMap_AddReal(bare, "maxaniso", 6);
    CallByName("gpu_set_state", {R(bare)});
    EXPECT_EQ(RS::GetSamplerState(0, SS_MAXANISO), 6u) << "no digits means stage 0";

    CallByName("gpu_set_state", {R(map)});
    EXPECT_EQ(RS::GetSamplerState(0, SS_MAXANISO), aniso0) << "the saved map restores";
    EXPECT_EQ(RS::GetSamplerState(2, SS_MAXANISO), aniso0);
    EXPECT_EQ(RS::GetRenderState(RS_STENCILREADMASK), 0xFFFFFFFFu) << "an all-ones mask comes back whole";
    EXPECT_EQ(CallByName("gpu_push_state").kind(), VALUE_UNDEFINED);
    EXPECT_EQ(CallByName("gpu_pop_state").kind(), VALUE_UNDEFINED);
}

TEST_F(GpuBuiltinsTest, ScissorDepthAndSpriteCull)
{
    CallByName("gpu_set_scissor", {R(1), R(2), R(3), R(4)});
    const ViewportRect before = FrameSetup_State().scissor;
    EXPECT_EQ(before.width, 3);
    Value lacking;
    KVObjectBase* s = Struct_CreatePlain(lacking.get());
    Struct_SetReal(s, "x", 9, 0);
    Struct_SetReal(s, "y", 9, 0);
    Struct_SetReal(s, "w", 9, 0);
    CallByName("gpu_set_scissor", {lacking});
    EXPECT_EQ(FrameSetup_State().scissor.x, 1) << "a struct without h changes nothing";
    CallByName("gpu_set_scissor", {R(5)});
    EXPECT_EQ(FrameSetup_State().scissor.x, 1) << "fewer than four numbers change nothing";
    Struct_SetReal(s, "h", 9, 0);
    CallByName("gpu_set_scissor", {lacking});
    Value got = CallByName("gpu_get_scissor");
    ASSERT_EQ(got.kind(), VALUE_OBJECT);
    EXPECT_EQ(RValue_ToReal(Struct_FindMember(got->obj, "h")), 9.0);

    CallByName("gpu_set_depth", {R(20000)});
    EXPECT_EQ(Real("gpu_get_depth"), 20000.0) << "not clamped";
    EXPECT_EQ(Real("gpu_get_sprite_cull"), 1.0);
    CallByName("gpu_set_sprite_cull", {Value::Bool(false)});
    EXPECT_EQ(Real("gpu_get_sprite_cull"), 0.0);
}

}  // namespace
}  // namespace brennik::test
