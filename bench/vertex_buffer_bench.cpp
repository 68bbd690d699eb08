// Script vertex buffers: 100,000 position-colour vertices written through
// the checked writers and through the release-mode ones (the goal: release
// mode is cheaper per element), and a 100,000-vertex buffer drawn frozen
// against the same drawn unfrozen (the goal: a frozen draw does no work per
// vertex on the CPU). The GPU's work is waited for outside the timed part.
#include <benchmark/benchmark.h>

#include <string>

#include "graphics/draw_bindings.h"
#include "graphics/graphics_seams.h"
#include "graphics/render_state_block.h"
#include "graphics/render_state_manager.h"
#include "graphics/state_objects.h"
#include "graphics/vertex/vertex_buffer.h"
#include "graphics/vertex/vertex_buffer_builtins.h"
#include "graphics/vertex/vertex_format.h"
#include "graphics/vertex/vertex_format_builtins.h"
#include "graphics/vertex_builder.h"
#include "graphics/view_culling.h"
#include "platform/gfx/gfx_device.h"
#include "platform/gfx/gfx_pipeline.h"
#include "runtime/function_registry.h"

namespace {

constexpr int kVertices = 100000;

BuiltinFunction Builtin(const char* name)
{
    int32_t index = -1;
    Function_Find(name, &index);
    const char* found = nullptr;
    BuiltinFunction function = nullptr;
    int32_t count = 0;
    Function_GetDetails(index, &found, &function, &count);
    return function;
}

// A position-colour format and an empty buffer, the built-ins registered
// with checks on or off.
struct VertexSetup {
    explicit VertexSetup(bool checked)
    {
        Function_Clear();
        Function_VertexFormat_Init();
        Function_VertexBuffer_Init();
        Function_SetArgumentChecks(checked);
        VertexFormat_Begin();
        VertexFormat_Add(VERTEX_TYPE_FLOAT2, VERTEX_USAGE_POSITION);
        VertexFormat_Add(VERTEX_TYPE_COLOUR, VERTEX_USAGE_COLOUR);
        format = VertexFormat_End();
        buffer = VertexBuffer_Create(32768);
    }
    ~VertexSetup()
    {
        VertexBuffer_FreeAll();
        VertexFormat_ResetAll();
        Function_SetArgumentChecks(true);
        Function_Clear();
    }
    // Fills the buffer through the registered writers.
    void Fill()
    {
        static const BuiltinFunction position = Builtin("vertex_position");
        static const BuiltinFunction colour = Builtin("vertex_colour");
        VertexBuffer_Begin(VertexBuffer_Get(buffer), *VertexFormat_Find(static_cast<uint32_t>(format)));
        RValue result;
        RValue_InitUndefined(&result);
        RValue args[3];
        RValue_InitUndefined(&args[0]);
        RValue_SetRefValue(&args[0], REFTYPE_VERTEX_BUFFER, buffer);
        for (int i = 0; i < kVertices; ++i) {
            RValue_SetReal(&args[1], i % 640);
            RValue_SetReal(&args[2], i % 480);
            position(&result, nullptr, nullptr, 3, args);
            RValue_SetReal(&args[1], 0xFFFFFF);
            RValue_SetReal(&args[2], 1.0);
            colour(&result, nullptr, nullptr, 3, args);
        }
        VertexBuffer_End(VertexBuffer_Get(buffer));
    }
    int32_t format = -1;
    int32_t buffer = -1;
};

void BM_VertexWrite100k(benchmark::State& state)
{
    VertexSetup setup(state.range(0) != 0);
    for (auto _ : state) setup.Fill();
    state.SetItemsProcessed(state.iterations() * kVertices);
    state.SetLabel(state.range(0) ? "checked" : "unchecked");
}
BENCHMARK(BM_VertexWrite100k)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

GfxTargetId s_target = 0;

void BM_VertexSubmit100k(benchmark::State& state)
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
    s_target = GfxTest_CreateTarget(640, 480);
    Draw_Bindings().currentTargets = [](RenderTargetBinding* out) {
        *out = RenderTargetBinding{};
        out->framebuffer = s_target;
        out->width = 640;
        out->height = 480;
        return true;
    };
    GfxPipeline_SetViewport(0, 0, 640, 480);
    GfxPipeline_SetScissor(0, 0, 640, 480);
    RenderStateManager::Init();
    RenderState_SetDefaults();
    RenderStateManager::ApplyAllStates();
    GR_SetView2D(0, 0, 640, 480, 0);
    {
        VertexSetup setup(true);
        setup.Fill();
        const bool frozen = state.range(0) != 0;
        if (frozen) VertexBuffer_Freeze(VertexBuffer_Get(setup.buffer));
        uint8_t pixel[4];
        for (auto _ : state) {
            VertexBuffer_SubmitRange(setup.buffer, PR_TRIANGLELIST, nullptr, 0, -1);
            VertexBuilder_Flush();
            state.PauseTiming();
            GfxTest_ReadPixels(s_target, 0, 0, 1, 1, pixel);  // waits for the GPU
            VertexBuilder_EndFrame();
            state.ResumeTiming();
        }
        state.SetLabel(frozen ? "frozen" : "unfrozen");
    }
    VertexBuilder_FreeAll();
    StateObjects_Destroy();
    GfxTest_DestroyTarget(s_target);
    Draw_ResetBindings();
    Graphics_Seams() = GraphicsSeams{};
    GfxDevice_Destroy(device);
}
BENCHMARK(BM_VertexSubmit100k)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
