#include "graphics/state_objects.h"

#include <cfloat>
#include <string>

#include "graphics/graphics_seams.h"
#include "graphics/lights.h"
#include "graphics/matrices.h"
#include "graphics/render_state_block.h"
#include "graphics/state_manager.h"
#include "graphics/vertex_builder.h"
#include "platform/gfx/gfx_pipeline.h"
#include "runtime/console.h"

namespace {

struct ConstantBuffer {
    uint32_t group;
    int32_t slot;
    size_t bytes;
};
// Uploaded in this order when raised.
constexpr ConstantBuffer kConstantBuffers[] = {
    {STATE_GROUP_MATRICES, CONSTANTS_MATRICES, 48 * sizeof(float)},
    {STATE_GROUP_VERTEX_MATERIAL, CONSTANTS_VERTEX_MATERIAL, sizeof(VertexMaterialConstants)},
    {STATE_GROUP_LIGHTS, CONSTANTS_LIGHTS, LIGHT_CONSTANT_FLOATS * sizeof(float)},
    {STATE_GROUP_PIXEL_MATERIAL, CONSTANTS_PIXEL_MATERIAL, sizeof(PixelMaterialConstants)},
};
constexpr int32_t kConstantBufferCount = 4;

void FillConstants(uint32_t group, float* scratch, const void** data)
{
    static PixelMaterialConstants pixel;
    static VertexMaterialConstants vertex;
    switch (group) {
    case STATE_GROUP_MATRICES:
        GR_Matrix_BuildConstants(scratch);
        *data = scratch;
        break;
    case STATE_GROUP_LIGHTS:
        LightTable_BuildConstants(scratch);
        *data = scratch;
        break;
    case STATE_GROUP_VERTEX_MATERIAL:
        vertex = RenderState_VertexMaterial();
        *data = &vertex;
        break;
    default:
        pixel = RenderState_PixelMaterial();
        *data = &pixel;
        break;
    }
}

class GLStateSink final : public IRenderStateSink {
public:
    void ApplyStateGroups(uint32_t groups, const RenderStateBlock& block) override
    {
        ApplyConstants(groups);
        if (groups & STATE_GROUP_BLEND) ApplyBlend(block);
        if (groups & STATE_GROUP_DEPTH_STENCIL) ApplyDepthStencil(block);
        if (groups & STATE_GROUP_RASTERIZER) ApplyRasterizer(block);
        if (groups & STATE_GROUP_SAMPLERS) {
            const int32_t n = CreateSamplers(groups, block);
            if (n > 0) {
                GfxSampler_BindRange(0, n, samplers);
                lastBindCount = n;
            }
        }
    }

    void ReleaseAll()
    {
        for (uint32_t& buffer : buffers) {
            GfxBuffer_Destroy(buffer);
            buffer = 0;
        }
        for (uint32_t& sampler : samplers) {
            GfxSampler_Destroy(sampler);
            sampler = 0;
        }
        lastBindCount = 0;
    }

    GfxBufferId buffers[kConstantBufferCount] = {};
    GfxSamplerId samplers[TEXTURE_STAGE_COUNT] = {};
    int32_t lastBindCount = 0;

private:
    void ApplyConstants(uint32_t groups)
    {
        float scratch[LIGHT_CONSTANT_FLOATS];
        for (int32_t i = 0; i < kConstantBufferCount; ++i) {
            const ConstantBuffer& cb = kConstantBuffers[i];
            if ((groups & cb.group) == 0) continue;
            if (buffers[i] == 0) {
                buffers[i] = GfxConstantBuffer_Create(cb.bytes);
                if (buffers[i] == 0) {
                    g_pDebugConsole->Output("GR_D3D_Device->CreateBuffer failed\n");
                    continue;
                }
            }
            const void* data = nullptr;
            FillConstants(cb.group, scratch, &data);
            GfxConstantBuffer_Update(buffers[i], data, cb.bytes);
            GfxConstantBuffer_Bind(cb.slot, buffers[i]);
        }
    }

    static void ApplyBlend(const RenderStateBlock& block) { GfxPipeline_SetBlend(StateObjects_BlendDesc(block)); }
    static void ApplyDepthStencil(const RenderStateBlock& block)
    {
        GfxPipeline_SetDepthStencil(StateObjects_DepthStencilDesc(block));
    }
    static void ApplyRasterizer(const RenderStateBlock& block)
    {
        GfxPipeline_SetRasterizer(StateObjects_RasterizerDesc(block));
    }
    // Rebuilds the raised stages; returns the highest rebuilt stage + 1.
    int32_t CreateSamplers(uint32_t groups, const RenderStateBlock& block)
    {
        int32_t count = 0;
        for (int32_t stage = 0; stage < TEXTURE_STAGE_COUNT; ++stage) {
            if ((groups & (STATE_GROUP_SAMPLER0 << stage)) == 0) continue;
            GfxSampler_Destroy(samplers[stage]);
            samplers[stage] = GfxSampler_Create(StateObjects_SamplerDesc(block, stage));
            if (samplers[stage] == 0) g_pDebugConsole->Output("GR_D3D_CheckHResult: sampler state for stage %d failed\n", stage);
            count = stage + 1;
        }
        return count;
    }
};

GLStateSink* s_sink = nullptr;

}  // namespace

bool StateObjects_Create()
{
    std::string error;
    if (!GfxPipeline_Init(&error)) {
        g_pDebugConsole->Output("Graphics pipeline could not be set up: %s\n", error.c_str());
        return false;
    }
    if (s_sink == nullptr) s_sink = new GLStateSink();
    StateManager_SetSink(s_sink);
    StateManager_MarkAllDirty();
    Graphics_Seams().flushBatch = &VertexBuilder_Flush;
    return true;
}

void StateObjects_Destroy()
{
    if (s_sink == nullptr) return;
    s_sink->ReleaseAll();
    if (StateManager_Sink() == s_sink) StateManager_SetSink(nullptr);
    delete s_sink;
    s_sink = nullptr;
}

void StateObjects_ReleaseAll()
{
    if (s_sink) s_sink->ReleaseAll();
}

uint32_t StateObjects_Sampler(int32_t stage)
{
    if (s_sink == nullptr || stage < 0 || stage >= TEXTURE_STAGE_COUNT) return 0;
    return s_sink->samplers[stage];
}

int32_t StateObjects_LastSamplerBindCount() { return s_sink ? s_sink->lastBindCount : 0; }

GfxBlendDesc StateObjects_BlendDesc(const RenderStateBlock& block)
{
    const uint32_t* r = block.render;
    GfxBlendDesc d;
    d.enable = r[RS_BLENDENABLE] != 0;
    d.source = StateManager_BlendFactor(static_cast<int32_t>(r[RS_SRCBLEND]));
    d.destination = StateManager_BlendFactor(static_cast<int32_t>(r[RS_DESTBLEND]));
    d.operation = StateManager_BlendOp(static_cast<int32_t>(r[RS_BLENDOP]));
    d.sourceAlpha = StateManager_BlendFactorAlpha(static_cast<int32_t>(r[RS_SRCBLENDALPHA]));
    d.destinationAlpha = StateManager_BlendFactorAlpha(static_cast<int32_t>(r[RS_DESTBLENDALPHA]));
    d.operationAlpha = StateManager_BlendOp(static_cast<int32_t>(r[RS_BLENDOPALPHA]));
    d.writeMask = r[RS_COLORWRITEENABLE] & 0xF;
    return d;
}

GfxDepthStencilDesc StateObjects_DepthStencilDesc(const RenderStateBlock& block)
{
    const uint32_t* r = block.render;
    GfxDepthStencilDesc d;
    d.depthEnable = r[RS_ZTESTENABLE] != 0;
    d.depthWrite = r[RS_ZWRITEENABLE] != 0;
    d.depthFunction = StateManager_ComparisonFunc(static_cast<int32_t>(r[RS_ZFUNC]));
    d.stencilEnable = r[RS_STENCILENABLE] != 0;
    d.stencilReadMask = static_cast<uint8_t>(r[RS_STENCILREADMASK] & 0xFF);
    d.stencilWriteMask = static_cast<uint8_t>(r[RS_STENCILWRITEMASK] & 0xFF);
    d.face.failOp = StateManager_StencilOp(static_cast<int32_t>(r[RS_STENCILFAIL]));
    d.face.depthFailOp = StateManager_StencilOp(static_cast<int32_t>(r[RS_STENCILZFAIL]));
    d.face.passOp = StateManager_StencilOp(static_cast<int32_t>(r[RS_STENCILPASS]));
    d.face.function = StateManager_ComparisonFunc(static_cast<int32_t>(r[RS_STENCILFUNC]));
    d.stencilReference = static_cast<int32_t>(r[RS_STENCILREF]);
    return d;
}

GfxRasterizerDesc StateObjects_RasterizerDesc(const RenderStateBlock& block)
{
    const uint32_t fill = block.render[RS_FILLMODE];
    const uint32_t cull = block.render[RS_CULLMODE];
    GfxRasterizerDesc d;
    d.wireframe = fill == 1 || fill == 2;
    d.cull = cull == 1 ? GFX_CULL_FRONT : (cull == 2 ? GFX_CULL_BACK : GFX_CULL_NONE);
    return d;
}

GfxSamplerDesc StateObjects_SamplerDesc(const RenderStateBlock& block, int32_t stage)
{
    GfxSamplerDesc d;
    if (stage < 0 || stage >= TEXTURE_STAGE_COUNT) return d;
    const uint32_t* s = block.sampler[stage];
    // Anisotropic whatever the other two say; otherwise only exactly 1 is linear.
    if (s[SS_MIPFILTER] == 2) {
        d.anisotropic = true;
    } else {
        d.magLinear = s[SS_MAGFILTER] == 1;
        d.minLinear = s[SS_MINFILTER] == 1;
        d.mipLinear = s[SS_MIPFILTER] == 1;
    }
    d.clampU = s[SS_ADDRESSU] != 0;
    d.clampV = s[SS_ADDRESSV] != 0;
    d.mipBias = RenderState_BitsFloat(s[SS_MIPBIAS]);
    d.maxAnisotropy = static_cast<float>(s[SS_MAXANISO]);
    d.minLod = RenderState_BitsFloat(s[SS_MINMIP]);
    d.maxLod = RenderState_BitsFloat(s[SS_MAXMIP]);
    return d;
}
