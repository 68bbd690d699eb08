// The GL state each group of the device block becomes (no context needed:
// the descriptions are plain values).
#include "graphics/state_objects.h"

#include <gtest/gtest.h>

#include "graphics/render_state_block.h"
#include "graphics/render_state_ids.h"

namespace {

RenderStateBlock Block(std::initializer_list<std::pair<int32_t, uint32_t>> states)
{
    RenderStateBlock block{};
    for (auto [id, value] : states) block.render[id] = value;
    return block;
}

TEST(StateObjectsTest, BlendFactorsOperationsAndMask)
{
    struct Case {
        uint32_t src, dst, srcAlpha, dstAlpha, op, opAlpha;
        int32_t wantSrc, wantDst, wantSrcAlpha, wantDstAlpha, wantOp, wantOpAlpha;
    };
    const Case cases[] = {
        // 12 is no factor: ZERO. A colour factor in an alpha slot: its alpha twin.
        {12, 2, 3, 4, 0, 0, 1, 2, 5, 6, 1, 1},
        {5, 6, 9, 10, 1, 2, 5, 6, 7, 8, 3, 2},
        {14, 15, 11, 0, 3, 4, 14, 15, 11, 1, 4, 5},
    };
    for (const Case& c : cases) {
        const RenderStateBlock block = Block({{RS_SRCBLEND, c.src}, {RS_DESTBLEND, c.dst}, {RS_SRCBLENDALPHA, c.srcAlpha},
                                              {RS_DESTBLENDALPHA, c.dstAlpha}, {RS_BLENDOP, c.op},
                                              {RS_BLENDOPALPHA, c.opAlpha}, {RS_BLENDENABLE, 1},
                                              {RS_COLORWRITEENABLE, 0x1F}});
        const GfxBlendDesc d = StateObjects_BlendDesc(block);
        EXPECT_TRUE(d.enable);
        EXPECT_EQ(d.source, c.wantSrc);
        EXPECT_EQ(d.destination, c.wantDst);
        EXPECT_EQ(d.sourceAlpha, c.wantSrcAlpha);
        EXPECT_EQ(d.destinationAlpha, c.wantDstAlpha);
        EXPECT_EQ(d.operation, c.wantOp);
        EXPECT_EQ(d.operationAlpha, c.wantOpAlpha);
        EXPECT_EQ(d.writeMask, 0xFu);
    }
}

TEST(StateObjectsTest, DepthStencilAndRasterizer)
{
    const RenderStateBlock block = Block({{RS_ZTESTENABLE, 1}, {RS_ZWRITEENABLE, 0}, {RS_ZFUNC, 9},
                                          {RS_STENCILENABLE, 1}, {RS_STENCILREADMASK, 0x1F0}, {RS_STENCILWRITEMASK, 0xFFFFFF0F},
                                          {RS_STENCILFAIL, 0}, {RS_STENCILZFAIL, 8}, {RS_STENCILPASS, 3},
                                          {RS_STENCILFUNC, 3}, {RS_STENCILREF, 7}, {RS_FILLMODE, 2}, {RS_CULLMODE, 1}});
    const GfxDepthStencilDesc d = StateObjects_DepthStencilDesc(block);
    EXPECT_TRUE(d.depthEnable);
    EXPECT_FALSE(d.depthWrite);
    EXPECT_EQ(d.depthFunction, 8);  // no comparison: always
    EXPECT_TRUE(d.stencilEnable);
    EXPECT_EQ(d.stencilReadMask, 0xF0);
    EXPECT_EQ(d.stencilWriteMask, 0x0F);
    EXPECT_EQ(d.face.failOp, 1);  // no operation: keep
    EXPECT_EQ(d.face.depthFailOp, 8);
    EXPECT_EQ(d.face.passOp, 3);
    EXPECT_EQ(d.face.function, 3);
    EXPECT_EQ(d.stencilReference, 7);

    const struct {
        uint32_t fill, cull;
        bool wireframe;
        GfxCull want;
    } raster[] = {{1, 1, true, GFX_CULL_FRONT}, {2, 2, true, GFX_CULL_BACK}, {3, 0, false, GFX_CULL_NONE},
                  {0, 3, false, GFX_CULL_NONE}};
    for (const auto& c : raster) {
        const GfxRasterizerDesc r = StateObjects_RasterizerDesc(Block({{RS_FILLMODE, c.fill}, {RS_CULLMODE, c.cull}}));
        EXPECT_EQ(r.wireframe, c.wireframe) << c.fill;
        EXPECT_EQ(r.cull, c.want) << c.cull;
    }
}

TEST(StateObjectsTest, SamplerFiltersAddressingAndLevels)
{
    struct Case {
        uint32_t mag, min, mip, u, v;
        bool magLinear, minLinear, mipLinear, anisotropic, clampU, clampV;
    };
    const Case cases[] = {
        {1, 1, 1, 1, 1, true, true, true, false, true, true},
        // Only exactly 1 is linear.
        {2, 0, 0, 0, 5, false, false, false, false, false, true},
        // Mip filter 2: anisotropic whatever the others say.
        {0, 0, 2, 0, 0, false, false, false, true, false, false},
    };
    for (const Case& c : cases) {
        RenderStateBlock block{};
        uint32_t* s = block.sampler[3];
        s[SS_MAGFILTER] = c.mag;
        s[SS_MINFILTER] = c.min;
        s[SS_MIPFILTER] = c.mip;
        s[SS_ADDRESSU] = c.u;
        s[SS_ADDRESSV] = c.v;
        s[SS_MINMIP] = RenderState_FloatBits(1.0f);
        s[SS_MAXMIP] = RenderState_FloatBits(4.0f);
        s[SS_MIPBIAS] = RenderState_FloatBits(-0.5f);
        s[SS_MAXANISO] = 8;
        const GfxSamplerDesc d = StateObjects_SamplerDesc(block, 3);
        EXPECT_EQ(d.magLinear, c.magLinear);
        EXPECT_EQ(d.minLinear, c.minLinear);
        EXPECT_EQ(d.mipLinear, c.mipLinear);
        EXPECT_EQ(d.anisotropic, c.anisotropic);
        EXPECT_EQ(d.clampU, c.clampU);
        EXPECT_EQ(d.clampV, c.clampV);
        EXPECT_EQ(d.minLod, 1.0f);
        EXPECT_EQ(d.maxLod, 4.0f);
        EXPECT_EQ(d.mipBias, -0.5f);
        EXPECT_EQ(d.maxAnisotropy, 8.0f);
    }
}

}  // namespace
