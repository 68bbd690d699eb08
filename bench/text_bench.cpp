// Text into the draw batch (the engine's CPU side only: no device, the batch
// is emptied after each frame): a 1 KB paragraph in a font-file font whose
// glyphs are already cached, and the glyph cache churning when more distinct
// glyphs are drawn than it has cells. Goal: with a warm cache a glyph costs
// no more CPU than a sprite quad of BM_SpriteDrawGeneral.
#include <benchmark/benchmark.h>

#include <string>

#include "assets/fonts/font.h"
#include "assets/fonts/font_table.h"
#include "assets/fonts/text_draw.h"
#include "assets/texture_pages.h"
#include "graphics/vertex_builder.h"

namespace {

uint32_t s_frame = 0;
uint32_t Frame() { return s_frame; }

int32_t AddBenchFont()
{
    Font_SetFrameCounter(&Frame);
    Font_InitFreeType();
    const int32_t font = Font_AddFromFile("DejaVuSans.ttf", 12, false, false, 32, 127);
    GR_Text_SetFont(font);
    return font;
}

void Finish()
{
    GR_Text_Free();
    Font_FreeAll();
    Font_SetFrameCounter(nullptr);
    GR_Texture_FreeAll();
    VertexBuilder_ResetState();
}

void BM_DrawTextParagraphWarm(benchmark::State& state)
{
    VertexBuilder_ResetState();
    if (AddBenchFont() < 0) {
        state.SkipWithError("DejaVuSans.ttf not found");
        return;
    }
    std::string paragraph;
    while (paragraph.size() < 1024) paragraph += "The quick brown fox jumps over the lazy dog. ";
    paragraph.resize(1024);
    GR_Text_Draw(0, 0, paragraph.c_str(), -1, 600);  // warms the cache
    VertexBuilder_ResetState();
    for (auto _ : state) {
        ++s_frame;
        GR_Text_Draw(0, 0, paragraph.c_str(), -1, 600);
        VertexBuilder_ResetState();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(paragraph.size()));
    Finish();
}
BENCHMARK(BM_DrawTextParagraphWarm)->Unit(benchmark::kMicrosecond);

void BM_GlyphCacheChurn(benchmark::State& state)
{
    VertexBuilder_ResetState();
    Font_SetTexturePageSize(64);  // a few cells only
    const int32_t index = AddBenchFont();
    Font_SetTexturePageSize(1024);
    CFontBK* font = Font_Lookup(index);
    if (font == nullptr) {
        state.SkipWithError("DejaVuSans.ttf not found");
        return;
    }
    uint32_t line[64];
    for (uint32_t i = 0; i < 63; ++i) line[i] = 0x41 + i % 58;
    line[63] = 0;
    for (auto _ : state) {
        ++s_frame;
        font->Draw(0, 0, line, 0xFFFFFF, 1);
        VertexBuilder_ResetState();
    }
    state.SetItemsProcessed(state.iterations() * 63);
    Finish();
}
BENCHMARK(BM_GlyphCacheChurn)->Unit(benchmark::kMicrosecond);

}  // namespace
