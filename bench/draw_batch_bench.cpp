// The engine's own CPU time for a frame of 5,000 textured quads drawn
// through VertexBuilder_AllocVerts on the headless GL device (the goal is
// under 1.7 ms a frame). The GPU's work (llvmpipe's threads) is waited for
// outside the timed part of each frame.
#include <benchmark/benchmark.h>

#include <string>

#include "graphics/draw_bindings.h"
#include "graphics/graphics_seams.h"
#include "graphics/render_state_block.h"
#include "graphics/render_state_manager.h"
#include "graphics/state_objects.h"
#include "graphics/vertex_builder.h"
#include "graphics/view_culling.h"
#include "platform/gfx/gfx_device.h"
#include "platform/gfx/gfx_pipeline.h"

namespace {

constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 480;
constexpr int kQuads = 5000;

GfxTargetId s_target = 0;
GfxTextureId s_texture = 0;

// One frame: the quads, the final flush, the frame's end.
void DrawFrame(D3DTexture* texture)
{
    for (int q = 0; q < kQuads; ++q) {
        auto* v = static_cast<VertexTexColourPos*>(
            VertexBuilder_AllocVerts(PR_TRIANGLELIST, texture, VERTEX_FORMAT_TEX_COLOUR_POS, 6));
        const float x = static_cast<float>((q * 13) % (kWidth - 16));
        const float y = static_cast<float>((q * 7) % (kHeight - 16));
        const uint32_t colour = 0xFFFFFFFFu;
        v[0] = {0, 0, colour, x, y, 0};
        v[1] = {1, 0, colour, x + 16, y, 0};
        v[2] = {0, 1, colour, x, y + 16, 0};
        v[3] = v[1];
        v[4] = {1, 1, colour, x + 16, y + 16, 0};
        v[5] = v[2];
    }
    VertexBuilder_Flush();
    VertexBuilder_EndFrame();
}

void BM_DrawBatch5000TexturedQuads(benchmark::State& state)
{
    GfxDeviceDesc desc;
    desc.forceSurfaceless = true;
    std::string reason;
    GfxDevice* device = GfxDevice_Create(nullptr, desc, &reason);
    if (device == nullptr) {
        state.SkipWithError(("no GL context: " + reason).c_str());
        return;
    }
    Graphics_Seams().deviceExists = [] { return true; };
    StateObjects_Create();
    VertexBuilder_CreateBuiltinShaders();
    s_target = GfxTest_CreateTarget(kWidth, kHeight);
    uint8_t pixels[16 * 16 * 4];
    for (int i = 0; i < 16 * 16 * 4; ++i) pixels[i] = static_cast<uint8_t>(i * 7);
    s_texture = GfxTest_CreateTexture(16, 16, pixels);
    Draw_Bindings().currentTargets = [](RenderTargetBinding* out) {
        *out = RenderTargetBinding{};
        out->framebuffer = s_target;
        out->width = kWidth;
        out->height = kHeight;
        return true;
    };
    Draw_Bindings().setTexture = [](int32_t stage, D3DTexture* texture) {
        RenderStateManager::SetTexture(stage, texture);
        RenderState_SetStageBound(stage, true);
        GfxTest_BindTexture(stage, s_texture);
    };
    GfxPipeline_SetViewport(0, 0, kWidth, kHeight);
    GfxPipeline_SetScissor(0, 0, kWidth, kHeight);
    RenderStateManager::Init();
    RenderState_SetDefaults();
    RenderStateManager::SetRenderState(RS_BLENDENABLE, 1);
    RenderStateManager::ApplyAllStates();
    GR_SetView2D(0, 0, kWidth, kHeight, 0);
    // Any non-null texture: the stand-in binding maps every one to s_texture.
    static char page = 0;
    auto* texture = reinterpret_cast<D3DTexture*>(&page);

    VertexBuilder_ResetBatchCount();
    uint8_t pixel[4];
    for (auto _ : state) {
        DrawFrame(texture);
        state.PauseTiming();
        GfxTest_ReadPixels(s_target, 0, 0, 1, 1, pixel);  // waits for the GPU
        state.ResumeTiming();
    }
    state.counters["batches_per_frame"] =
        benchmark::Counter(static_cast<double>(VertexBuilder_BatchCount()) / static_cast<double>(state.iterations()));
    state.counters["ring_buffers"] = VertexBuilder_RingSize();

    VertexBuilder_FreeAll();
    StateObjects_Destroy();
    GfxTest_DestroyTexture(s_texture);
    GfxTest_DestroyTarget(s_target);
    Draw_ResetBindings();
    Graphics_Seams() = GraphicsSeams{};
    GfxDevice_Destroy(device);
}
BENCHMARK(BM_DrawBatch5000TexturedQuads)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// The same frames with no device behind the batch: the batching itself
// (requests, store, submissions, state checks) without the driver's work.
void BM_DrawBatch5000TexturedQuadsNoDevice(benchmark::State& state)
{
    VertexBuilder_FreeAll();
    Draw_Bindings().setTexture = [](int32_t stage, D3DTexture* texture) { RenderStateManager::SetTexture(stage, texture); };
    static char page = 0;
    auto* texture = reinterpret_cast<D3DTexture*>(&page);
    for (auto _ : state) DrawFrame(texture);
    Draw_ResetBindings();
}
BENCHMARK(BM_DrawBatch5000TexturedQuadsNoDevice)->Unit(benchmark::kMillisecond);
