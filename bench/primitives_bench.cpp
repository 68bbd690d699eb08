// Shapes through the primitives (the engine's CPU side: the batch is emptied
// after each frame, no device) and the read-back of a 1024 x 1024 surface on
// the headless GL device. Goal: the primitives allocate nothing per call;
// the "engine_heap_growth" counter gives the engine heap's growth over the
// timed frames (0 when nothing was kept).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "graphics/display_device.h"
#include "graphics/draw_bindings.h"
#include "graphics/draw_state.h"
#include "graphics/frame_setup.h"
#include "graphics/graphics_device.h"
#include "graphics/graphics_seams.h"
#include "graphics/presentation.h"
#include "graphics/primitives.h"
#include "graphics/render_state_manager.h"
#include "graphics/subsystems.h"
#include "graphics/surfaces/surfaces.h"
#include "graphics/vertex_builder.h"
#include "platform/window/platform_window.h"
#include "runtime/memory_manager.h"
#include "assets/texture_pages.h"

namespace {

int64_t EngineHeapUsed()
{
    int64_t used = 0, freeBytes = 0, peak = 0;
    MemoryManager_GetStats(&used, &freeBytes, &peak);
    return used;
}

void BM_FilledRectangles10000(benchmark::State& state)
{
    VertexBuilder_ResetState();
    DrawState_Reset();
    Primitives_Reset();
    const int64_t before = EngineHeapUsed();
    for (auto _ : state) {
        for (int i = 0; i < 10000; ++i) {
            const float x = static_cast<float>((i * 13) % 600), y = static_cast<float>((i * 7) % 440);
            GR_Draw_Rectangle(x, y, x + 24, y + 16, false);
        }
        VertexBuilder_ResetState();
    }
    state.counters["engine_heap_growth"] = static_cast<double>(EngineHeapUsed() - before);
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_FilledRectangles10000)->Unit(benchmark::kMicrosecond);

void BM_Circles1000(benchmark::State& state)
{
    VertexBuilder_ResetState();
    DrawState_Reset();
    Primitives_Reset();
    const int64_t before = EngineHeapUsed();
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            const float x = static_cast<float>((i * 13) % 600), y = static_cast<float>((i * 7) % 440);
            GR_Draw_Circle(x, y, 12, (i & 1) != 0);
        }
        VertexBuilder_ResetState();
    }
    state.counters["engine_heap_growth"] = static_cast<double>(EngineHeapUsed() - before);
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_Circles1000)->Unit(benchmark::kMicrosecond);

void BM_SurfaceReadBack1024(benchmark::State& state)
{
    Display_ResetForTests();
    Presentation_ResetState();
    FrameSetup_ResetState();
    Display_Host() = DisplayHost{};
    Display_Backend() = Display_PlatformBackend();
    for (const Subsystem& row : Graphics_Subsystems())
        if (row.install) row.install();
    TexturePages_InstallSeams();
    PlatformWindowDesc desc;
    desc.width = 64;
    desc.height = 64;
    desc.headless = true;
    std::string reason;
    PlatformWindow* window = PlatformWindow_Create(desc, &reason);
    if (window == nullptr || !GR_D3D_Init(window, 64, 64, 0)) {
        state.SkipWithError(("no GL context: " + reason).c_str());
        PlatformWindow_Destroy(window);
        return;
    }
    Surfaces_ResetState();
    const int32_t surface = GR_Surface_Create(1024, 1024, -1, 6);
    if (surface >= 0 && GR_D3D_StartFrame() && GR_Surface_SetTarget(0, surface, -1)) {
        GR_Draw_ClearAlpha(0x336699, 1.0f);
        GR_Surface_ResetTarget();
        for (auto _ : state) {
            std::unique_ptr<uint8_t[]> pixels = GR_Surface_ReadPart(surface, 0, 0, 1024, 1024);
            benchmark::DoNotOptimize(pixels.get());
        }
        state.SetBytesProcessed(state.iterations() * 1024 * 1024 * 4);
    } else {
        state.SkipWithError("the surface could not be made");
    }
    GR_Surface_FreeAll();
    GR_Texture_FreeAll();
    GR_D3D_Finalise();
    Display_ResetForTests();
    RenderStateManager::Init();
    Display_Hooks() = DisplayDeviceHooks{};
    FrameSetup_Hooks() = FrameSetupHooks{};
    Presentation_SetBlit(nullptr);
    Draw_ResetBindings();
    Graphics_Seams() = GraphicsSeams{};
    PlatformWindow_Destroy(window);
}
BENCHMARK(BM_SurfaceReadBack1024)->Unit(benchmark::kMillisecond);

}  // namespace
