// Sprites drawn into the draw batch (the engine's CPU side only: no device,
// the batch is emptied after each frame) and a precise test of two
// overlapping 64 x 64 masks. Goal: 5,000 sprites through DrawGeneral under
// 1.7 ms of CPU a frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "assets/sprite.h"
#include "assets/texture_pages.h"
#include "graphics/draw_state.h"
#include "graphics/vertex_builder.h"
#include "runtime/runner_hooks.h"

namespace {

void BM_SpriteDrawGeneral(benchmark::State& state)
{
    GR_Texture_FreeAll();
    VertexBuilder_ResetState();
    std::vector<uint8_t> pixels(64 * 64 * 4, 0xFF);
    const int32_t page = GR_Texture_Create(64, 64, pixels.data(), static_cast<uint32_t>(pixels.size()), 6, 0);
    TexturePageEntry entry{0, 0, 16, 16, 0, 0, 16, 16, 16, 16, static_cast<int16_t>(page)};
    TexturePageEntry_Register(&entry);
    auto* sprite = new CSprite();
    sprite->m_width = sprite->m_height = 16;
    sprite->m_frameCount = 1;
    sprite->m_frames.push_back(&entry);
    sprite->ComputeMaxRadius();
    Sprite_Append(sprite, "spr_bench");
    Draw_SetSpriteCullOff(true);
    const int32_t count = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        for (int32_t i = 0; i < count; ++i)
            sprite->DrawGeneral(0, static_cast<float>((i * 13) % 624), static_cast<float>((i * 7) % 464), 1, 1,
                                static_cast<float>(i % 360), 0xFFFFFF, 1);
        VertexBuilder_ResetState();
    }
    state.SetItemsProcessed(state.iterations() * count);
    Draw_SetSpriteCullOff(false);
    Sprite_FreeAll();
    TexturePageEntry_Forget(&entry);
    GR_Texture_FreeAll();
}
BENCHMARK(BM_SpriteDrawGeneral)->Arg(5000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_SpritePreciseOverlap64(benchmark::State& state)
{
    auto* sprite = new CSprite();
    sprite->m_width = sprite->m_height = 64;
    sprite->m_bboxRight = sprite->m_bboxBottom = 63;
    sprite->m_frameCount = 1;
    // Solid only on the diagonal, so the search runs long before a hit.
    std::vector<uint8_t> mask(64 * 64, 0);
    for (int i = 0; i < 64; ++i) mask[static_cast<size_t>(i) * 64 + static_cast<size_t>(63 - i)] = 1;
    sprite->m_masks = {mask};
    Sprite_Append(sprite, "spr_mask");
    const AssetHooks& hooks = Runtime_AssetHooks();
    const SpriteMaskPose a{sprite, 0, 0, 0, 1, 1, 0};
    const SpriteMaskPose b{sprite, 0, 32, 0, 1, 1, 0};
    const BoundingBox overlap{32, 0, 64, 64};
    for (auto _ : state) benchmark::DoNotOptimize(hooks.collideInstance(a, b, overlap, false));
    Sprite_FreeAll();
}
BENCHMARK(BM_SpritePreciseOverlap64)->Unit(benchmark::kMicrosecond);

}  // namespace
