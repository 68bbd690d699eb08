#include <gtest/gtest.h>

#include "graphics/texture_release.h"
#include "graphics_test_support.h"

namespace brennik::test {
namespace {

// Distinct addresses that stand for device textures; never dereferenced.
D3DTexture* FakeTexture(int n)
{
    static char storage[8];
    return reinterpret_cast<D3DTexture*>(&storage[n]);
}

using RenderStateTest = GraphicsStateTest;

// --- The device state block ---

TEST_F(RenderStateTest, EachRenderStateRaisesItsGroupsAndIgnoredIdsRaiseNothing)
{
    struct Case {
        int32_t id;
        uint32_t groups;
    };
    const Case cases[] = {
        {RS_SRCBLEND, 0x2},         {RS_COLORWRITEENABLE, 0x2}, {RS_BLENDOPALPHA, 0x2},
        {RS_ZTESTENABLE, 0x4},      {RS_STENCILWRITEMASK, 0x4}, {RS_ZFUNC, 0x4},
        {RS_FILLMODE, 0x8},         {RS_CULLMODE, 0x8},         {RS_ALPHATESTREF, 0x1000},
        {RS_FOGCOLOR, 0x1000},      {RS_FOGENABLE, 0x3000},     {RS_FOGEND, 0x2000},
        {RS_LIGHTINGENABLE, 0x2000}, {0, 0},                    {3, 0},
        {RS_ALPHATESTFUNC, 0},      {14, 0},                    {16, 0},
        {19, 0},                    {20, 0},                    {22, 0},
        {23, 0},                    {RS_SEPALPHAENABLE, 0},     {38, 0},
        {-1, 0},
    };
    for (const Case& c : cases) {
        StateManager_Apply(true);
        const RenderStateBlock before = RenderState_Block();
        RenderState_SetRenderState(c.id, 7);
        EXPECT_EQ(StateManager_DirtyBits(), c.groups) << "id " << c.id;
        if (c.groups == 0) {
            EXPECT_EQ(0, memcmp(&before, &RenderState_Block(), sizeof(before))) << "id " << c.id;
        }
    }
}

TEST_F(RenderStateTest, SwitchesStoreOneForAnyNonZeroValueOthersStoreTheValue)
{
    for (int32_t id : {1, 4, 5, 12, 13, 21, 25}) {
        RenderState_SetRenderState(id, 0x80000000u);
        EXPECT_EQ(RenderState_Block().render[id], 1u) << "id " << id;
        RenderState_SetRenderState(id, 0);
        EXPECT_EQ(RenderState_Block().render[id], 0u) << "id " << id;
    }
    RenderState_SetRenderState(RS_STENCILREF, 0x80000000u);
    EXPECT_EQ(RenderState_Block().render[RS_STENCILREF], 0x80000000u);
}

TEST_F(RenderStateTest, ASamplerStateRaisesItsStageOnlyWhileATextureIsBound)
{
    RenderState_SetSamplerState(3, SS_ADDRESSU, 0);
    EXPECT_EQ(RenderState_Block().sampler[3][SS_ADDRESSU], 0u);
    EXPECT_EQ(StateManager_DirtyBits(), 0u);

    // Binding a texture to the empty stage builds its sampler from what was recorded.
    RenderState_SetStageBound(3, true);
    EXPECT_EQ(StateManager_DirtyBits(), 0x10u << 3);
    StateManager_Apply(true);
    RenderState_SetStageBound(3, true);
    EXPECT_EQ(StateManager_DirtyBits(), 0u);

    RenderState_SetSamplerState(3, SS_MAXANISO, 4);
    EXPECT_EQ(StateManager_DirtyBits(), 0x80u);

    // Out of range, and the mip-map use that stays with the texture side.
    StateManager_Apply(true);
    const RenderStateBlock before = RenderState_Block();
    RenderState_SetSamplerState(3, SS_MIPENABLE, 1);
    RenderState_SetSamplerState(8, 0, 1);
    RenderState_SetSamplerState(-1, 0, 1);
    EXPECT_EQ(StateManager_DirtyBits(), 0u);
    EXPECT_EQ(0, memcmp(&before, &RenderState_Block(), sizeof(before)));
}

TEST_F(RenderStateTest, DefaultsAndRestoreRaiseEveryBlockGroupAndRestoreKeepsOneCopy)
{
    RenderState_SetRenderState(RS_CULLMODE, 2);
    RenderState_SetRenderState(RS_SRCBLEND, 9);
    RenderState_SetDefaults();
    EXPECT_EQ(StateManager_DirtyBits(), 0x3FFEu | 0x8u);
    const RenderStateBlock& b = RenderState_Block();
    EXPECT_EQ(b.render[RS_SRCBLEND], 2u);
    EXPECT_EQ(b.render[RS_DESTBLEND], 1u);
    EXPECT_EQ(b.render[RS_SRCBLENDALPHA], 2u);
    EXPECT_EQ(b.render[RS_DESTBLENDALPHA], 1u);
    EXPECT_EQ(b.render[RS_BLENDENABLE], 0u);
    EXPECT_EQ(b.render[RS_ZTESTENABLE], 1u);
    EXPECT_EQ(b.render[RS_CULLMODE], 0u);
    EXPECT_EQ(b.render[RS_LIGHTINGENABLE], 1u);
    EXPECT_EQ(b.render[RS_FILLMODE], 3u);
    EXPECT_EQ(b.render[RS_COLORWRITEENABLE], 0u);

    RenderState_Save();
    RenderState_SetRenderState(RS_CULLMODE, 1);
    RenderState_SetRenderState(RS_ZFUNC, 8);
    RenderState_Save();  // the second save replaces the first
    RenderState_SetRenderState(RS_CULLMODE, 2);
    StateManager_Apply(true);
    RenderState_Restore();
    EXPECT_EQ(StateManager_DirtyBits(), 0x3FFEu);
    EXPECT_EQ(RenderState_Block().render[RS_CULLMODE], 1u);
    EXPECT_EQ(RenderState_Block().render[RS_ZFUNC], 8u);
}

TEST_F(RenderStateTest, MaterialConstantsComeFromTheBlock)
{
    RenderState_SetRenderState(RS_FOGENABLE, 5);
    RenderState_SetRenderState(RS_FOGCOLOR, 0x00FF8000);
    RenderState_SetRenderState(RS_ALPHATESTENABLE, 1);
    RenderState_SetRenderState(RS_ALPHATESTREF, 51);
    RenderState_SetRenderState(RS_FOGSTART, RenderState_FloatBits(10.0f));
    RenderState_SetRenderState(RS_FOGEND, RenderState_FloatBits(14.0f));
    const PixelMaterialConstants p = RenderState_PixelMaterial();
    EXPECT_EQ(p.fogEnable, 1u);
    EXPECT_FLOAT_EQ(p.fogColour[0], 0.0f);
    EXPECT_FLOAT_EQ(p.fogColour[1], 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(p.fogColour[2], 1.0f);
    EXPECT_EQ(p.alphaTestEnable, 1u);
    EXPECT_FLOAT_EQ(p.alphaRef, 0.2f);
    const VertexMaterialConstants v = RenderState_VertexMaterial();
    EXPECT_EQ(v.lightingEnable, 1u);  // the block's default
    EXPECT_FLOAT_EQ(v.fogStart, 10.0f);
    EXPECT_FLOAT_EQ(v.rcpFogRange, 0.25f);
    // An empty or inverted range would divide by nothing.
    RenderState_SetRenderState(RS_FOGEND, RenderState_FloatBits(10.0f));
    EXPECT_FLOAT_EQ(RenderState_VertexMaterial().rcpFogRange, 1.0f);
}

// --- The state word and the sink ---

TEST_F(RenderStateTest, AUserShaderDrawLeavesTheConstantGroupsPendingForTheNextBuiltInDraw)
{
    StateManager_MarkDirty(0x1 | 0x2 | 0x4000);
    StateManager_Apply(false);
    ASSERT_EQ(sink.calls.size(), 1u);
    EXPECT_EQ(sink.calls[0].groups, 0x2u);
    EXPECT_EQ(StateManager_DirtyBits(), 0x4001u);
    StateManager_Apply(true);
    ASSERT_EQ(sink.calls.size(), 2u);
    EXPECT_EQ(sink.calls[1].groups, 0x4001u);
    EXPECT_EQ(StateManager_DirtyBits(), 0u);
    StateManager_Apply(true);
    EXPECT_EQ(sink.calls.size(), 2u);
}

TEST_F(RenderStateTest, TranslationsToDeviceValues)
{
    // Undefined factors act as ZERO; alpha slots take alpha factors.
    EXPECT_EQ(StateManager_BlendFactor(12), 1);
    EXPECT_EQ(StateManager_BlendFactor(0), 1);
    EXPECT_EQ(StateManager_BlendFactor(3), 3);
    EXPECT_EQ(StateManager_BlendFactor(15), 15);
    const int32_t alpha[][2] = {{1, 1}, {2, 2}, {3, 5}, {4, 6}, {5, 5}, {6, 6}, {7, 7}, {8, 8},
                                {9, 7}, {10, 8}, {11, 11}, {12, 1}, {13, 1}, {14, 14}, {15, 15}, {16, 1}};
    for (const auto& c : alpha) EXPECT_EQ(StateManager_BlendFactorAlpha(c[0]), c[1]) << c[0];
    EXPECT_EQ(StateManager_ComparisonFunc(0), 8);
    EXPECT_EQ(StateManager_ComparisonFunc(7), 7);
    EXPECT_EQ(StateManager_ComparisonFunc(9), 8);
    EXPECT_EQ(StateManager_StencilOp(1), 1);
    EXPECT_EQ(StateManager_StencilOp(8), 8);
    EXPECT_EQ(StateManager_StencilOp(9), 1);
    const int32_t ops[][2] = {{0, 1}, {1, 3}, {2, 2}, {3, 4}, {4, 5}, {5, 1}};
    for (const auto& c : ops) EXPECT_EQ(StateManager_BlendOp(c[0]), c[1]) << c[0];
}

// --- The render-state manager ---

TEST_F(RenderStateTest, InitSetsTheDefaultsAndApplyAllHandsEverythingOver)
{
    RenderStateManager::Init();
    EXPECT_EQ(RenderStateManager::GetRenderState(RS_FILLMODE), 3u);
    EXPECT_EQ(RenderStateManager::GetRenderState(RS_ZWRITEENABLE), 1u);
    EXPECT_EQ(RenderStateManager::GetRenderState(RS_SRCBLEND), 5u);
    EXPECT_EQ(RenderStateManager::GetRenderState(RS_STENCILFUNC), 8u);
    EXPECT_EQ(RenderStateManager::GetRenderState(RS_STENCILREADMASK), 0xFFFFFFFFu);
    EXPECT_EQ(RenderStateManager::GetRenderState(RS_FOGEND), RenderState_FloatBits(1.0f));
    EXPECT_EQ(RenderStateManager::GetSamplerState(7, SS_MAXMIP), RenderState_FloatBits(16.0f));
    EXPECT_EQ(RenderStateManager::GetSamplerState(7, SS_MIPENABLE), 2u);
    EXPECT_EQ(RenderStateManager::GetRenderState(38), 0u);
    EXPECT_TRUE(RenderStateManager::AnyDirty());

    RenderState_SetStageBound(0, true);
    RenderStateManager::ApplyAllStates();
    EXPECT_FALSE(RenderStateManager::AnyDirty());
    StateManager_Apply(true);
    ASSERT_EQ(sink.calls.size(), 1u);
    // Every block group, and of the samplers only the stage with a texture.
    EXPECT_EQ(sink.calls[0].groups, 0x2u | 0x4u | 0x8u | 0x10u | 0x1000u | 0x2000u);
    const RenderStateBlock& b = sink.calls[0].block;
    EXPECT_EQ(b.render[RS_BLENDENABLE], 1u);
    EXPECT_EQ(b.render[RS_ZTESTENABLE], 0u);
    EXPECT_EQ(b.render[RS_COLORWRITEENABLE], 15u);
    EXPECT_EQ(b.sampler[5][SS_MAXANISO], 16u);
}

TEST_F(RenderStateTest, InitKeepsTheCurrentBlendOperationsAsApplied)
{
    RenderStateManager::SetRenderState(RS_BLENDOP, 3);
    RenderStateManager::Init();
    EXPECT_EQ(RenderStateManager::GetRenderState(RS_BLENDOP), 3u);
    RenderStateManager::ApplyDirtyStates();
    // Setting it to the value taken as applied marks nothing.
    Settle();
    RenderStateManager::SetRenderState(RS_BLENDOP, 2);
    RenderStateManager::SetRenderState(RS_BLENDOP, 3);
    EXPECT_FALSE(RenderStateManager::AnyDirty());
}

TEST_F(RenderStateTest, BlendEnableOffAndOnBeforeABatchHandsNothingOver)
{
    Settle();
    RenderStateManager::SetRenderState(RS_BLENDENABLE, 0);
    EXPECT_TRUE(RenderStateManager::AnyDirty());
    RenderStateManager::SetRenderState(RS_BLENDENABLE, 1);
    EXPECT_FALSE(RenderStateManager::AnyDirty());
    RenderStateManager::ApplyDirtyStates();
    StateManager_Apply(true);
    EXPECT_TRUE(sink.calls.empty());

    // A real change goes over as its group alone.
    RenderStateManager::SetRenderState(RS_CULLMODE, 1);
    RenderStateManager::ApplyDirtyStates();
    StateManager_Apply(true);
    ASSERT_EQ(sink.calls.size(), 1u);
    EXPECT_EQ(sink.calls[0].groups, 0x8u);
    EXPECT_EQ(sink.calls[0].block.render[RS_CULLMODE], 1u);
}

TEST_F(RenderStateTest, ASamplerStateSetBackClearsExactlyItsOwnBit)
{
    Settle();
    RenderState_SetStageBound(3, true);
    RenderState_SetStageBound(4, true);
    StateManager_Apply(true);
    sink.calls.clear();
    RenderStateManager::SetSamplerState(3, SS_MIPENABLE, 0);  // bit 39
    RenderStateManager::SetSamplerState(4, SS_MAGFILTER, 0);  // bit 40
    RenderStateManager::SetSamplerState(3, SS_MIPENABLE, 2);
    EXPECT_TRUE(RenderStateManager::AnyDirty());
    RenderStateManager::ApplyDirtyStates();
    EXPECT_EQ(RenderStateManager::GetDeviceSamplerState(4, SS_MAGFILTER), 0u);
    StateManager_Apply(true);
    ASSERT_EQ(sink.calls.size(), 1u);
    EXPECT_EQ(sink.calls[0].groups, 0x10u << 4);
    EXPECT_EQ(sink.calls[0].block.sampler[4][SS_MAGFILTER], 0u);
}

TEST_F(RenderStateTest, TheStackHolds31LevelsAndReportsOverflowAndUnderflow)
{
    // Level n saves cull mode n.
    for (uint32_t n = 1; n <= 31; ++n) {
        RenderStateManager::SetRenderState(RS_STENCILREF, n);
        RenderStateManager::PushStates();
    }
    EXPECT_EQ(RenderStateManager::StackDepth(), 31);
    EXPECT_EQ(Console(), "");
    EXPECT_EQ(RenderStateManager::PeekPrevState(RS_STENCILREF), 31u);
    RenderStateManager::SetRenderState(RS_STENCILREF, 32);
    RenderStateManager::PushStates();
    EXPECT_EQ(Console(), "GPU state stack has run out of space\n");
    EXPECT_EQ(RenderStateManager::StackDepth(), 31);

    RenderStateManager::SetRenderState(RS_STENCILREF, 99);
    RenderStateManager::PopStates(false);
    EXPECT_EQ(RenderStateManager::GetRenderState(RS_STENCILREF), 31u);
    for (int n = 0; n < 30; ++n) RenderStateManager::PopStates(false);
    EXPECT_EQ(RenderStateManager::GetRenderState(RS_STENCILREF), 1u);
    EXPECT_EQ(RenderStateManager::StackDepth(), 0);

    ClearConsole();
    RenderStateManager::SetRenderState(RS_STENCILREF, 7);
    RenderStateManager::PopStates(false);
    EXPECT_EQ(Console(), "Attempting to drop below bottom of GPU state stack\n");
    EXPECT_EQ(RenderStateManager::GetRenderState(RS_STENCILREF), 1u);  // level 0 again
    ClearConsole();
    EXPECT_EQ(RenderStateManager::PeekPrevState(RS_STENCILREF), 0u);
    EXPECT_EQ(Console(), "RenderStateManager::PeekPrevState() - state stack is empty so nothing to read\n");
}

TEST_F(RenderStateTest, PopRestoresByTheDirtyRuleAndRebindsOnlyWhenAsked)
{
    static std::vector<std::pair<int32_t, D3DTexture*>> bound;
    static int flushes;
    bound.clear();
    flushes = 0;
    Graphics_Seams().flushBatch = [] { ++flushes; };
    Graphics_Seams().setTexture = [](int32_t stage, D3DTexture* t) { bound.emplace_back(stage, t); };

    Settle();
    RenderStateManager::SetTexture(1, FakeTexture(1));
    RenderStateManager::PushStates();
    RenderStateManager::SetTexture(1, FakeTexture(2));
    RenderStateManager::SetRenderState(RS_ZFUNC, 2);
    RenderStateManager::PushStates();
    RenderStateManager::SetRenderState(RS_ZFUNC, 3);

    RenderStateManager::PopStates(false);
    EXPECT_EQ(RenderStateManager::GetTexture(1), FakeTexture(2));
    EXPECT_EQ(flushes, 0);
    EXPECT_TRUE(bound.empty());
    EXPECT_EQ(RenderStateManager::GetRenderState(RS_ZFUNC), 2u);

    RenderStateManager::PopStates(true);
    EXPECT_EQ(flushes, 1);
    ASSERT_EQ(bound.size(), 8u);
    EXPECT_EQ(bound[1], std::make_pair(1, FakeTexture(1)));
    EXPECT_EQ(bound[0].second, nullptr);
    // Back at the applied zfunc: nothing to hand over for it.
    EXPECT_EQ(RenderStateManager::GetRenderState(RS_ZFUNC), 4u);
    EXPECT_FALSE(RenderStateManager::AnyDirty());
}

TEST_F(RenderStateTest, AFreedTextureLeavesNoStageAndNoSavedLevel)
{
    RenderStateManager::SetTexture(0, FakeTexture(3));
    RenderStateManager::SetTexture(2, FakeTexture(4));
    RenderStateManager::PushStates();
    RenderStateManager::SetTexture(5, FakeTexture(3));
    for (int n = 0; n < 32; ++n) RenderStateManager::PushStates();  // the overflow copy too

    static const D3DTexture* heard = nullptr;
    heard = nullptr;
    TextureReleaseListener listener = [](const D3DTexture* t) { heard = t; };
    ASSERT_TRUE(GR_Texture_AddReleaseListener(listener));
    GR_Texture_NotifyRelease(FakeTexture(3));
    GR_Texture_RemoveReleaseListener(listener);
    EXPECT_EQ(heard, FakeTexture(3));

    EXPECT_EQ(RenderStateManager::GetTexture(0), nullptr);
    EXPECT_EQ(RenderStateManager::GetTexture(5), nullptr);
    EXPECT_EQ(RenderStateManager::GetTexture(2), FakeTexture(4));
    for (int n = 0; n < 32; ++n) {
        RenderStateManager::PopStates(true);
        for (int32_t stage = 0; stage < TEXTURE_STAGE_COUNT; ++stage)
            EXPECT_NE(RenderStateManager::GetTexture(stage), FakeTexture(3)) << "pop " << n << " stage " << stage;
    }
    EXPECT_EQ(RenderStateManager::GetTexture(2), FakeTexture(4));
}

TEST_F(RenderStateTest, BlendModesSetColourAndAlphaFactors)
{
    struct Case {
        int32_t kind;
        uint32_t source, destination;
    };
    const Case cases[] = {{0, 5, 6}, {1, 5, 2}, {2, 5, 4}, {3, 1, 4}, {7, 5, 6}, {-1, 5, 6}};
    for (const Case& c : cases) {
        RenderStateManager::SetRenderState(RS_BLENDOP, 4);
        GR_SetBlendMode(c.kind);
        EXPECT_EQ(RenderStateManager::GetRenderState(RS_SRCBLEND), c.source) << c.kind;
        EXPECT_EQ(RenderStateManager::GetRenderState(RS_DESTBLEND), c.destination) << c.kind;
        EXPECT_EQ(RenderStateManager::GetRenderState(RS_SRCBLENDALPHA), c.source) << c.kind;
        EXPECT_EQ(RenderStateManager::GetRenderState(RS_DESTBLENDALPHA), c.destination) << c.kind;
        EXPECT_EQ(RenderStateManager::GetRenderState(RS_BLENDOP), 4u);
    }
}

TEST_F(RenderStateTest, FilteringLightingAndTheDebuggerStateDump)
{
    GR_SetTextureFiltering(false);
    for (int32_t stage = 0; stage < TEXTURE_STAGE_COUNT; ++stage) {
        EXPECT_EQ(RenderStateManager::GetSamplerState(stage, SS_MAGFILTER), 0u);
        EXPECT_EQ(RenderStateManager::GetSamplerState(stage, SS_MINFILTER), 0u);
    }
    EXPECT_FALSE(GR_GetTextureFiltering());
    GR_SetTextureFiltering(true);
    EXPECT_TRUE(GR_GetTextureFiltering());

    GR_SetLightingEnable(0x102);
    EXPECT_EQ(RenderStateManager::GetRenderState(RS_LIGHTINGENABLE), 2u);

    uint8_t bytes[37 * 4];
    EXPECT_EQ(RenderStateManager::WriteRenderStates(bytes), 37);
    EXPECT_EQ(bytes[0], 0u);  // ztestenable
    EXPECT_EQ(bytes[4], 3u);  // fillmode
    EXPECT_EQ(bytes[(RS_STENCILREADMASK - 1) * 4 + 3], 0xFFu);
    EXPECT_EQ(bytes[(RS_LIGHTINGENABLE - 1) * 4], 2u);
}

}  // namespace
}  // namespace brennik::test
