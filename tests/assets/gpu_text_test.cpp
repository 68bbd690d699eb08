// Text drawn by the real device (headless Mesa) into the frame target and
// read back: a font-file font's glyphs land inside the boxes laid out for
// them and nowhere else.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "assets/fonts/font.h"
#include "assets/fonts/font_table.h"
#include "assets/fonts/text_draw.h"
#include "assets/texture_pages.h"
#include "graphics/draw_state.h"
#include "graphics/graphics_device.h"
#include "graphics/textures/d3d_texture.h"
#include "graphics/textures/texture_copy.h"
#include "graphics/vertex_builder.h"
#include "support/gpu_fixture.h"

namespace {

class GpuText : public GpuFixture {
protected:
    void SetUp() override
    {
        GpuFixture::SetUp();
        TexturePages_InstallSeams();
        Font_InitFreeType();
    }
    void TearDown() override
    {
        GR_Text_Free();
        Font_FreeAll();
        GpuFixture::TearDown();
        GR_Texture_FreeAll();
        DrawState_Reset();
    }
};

TEST_F(GpuText, GlyphsCoverOnlyTheirBoxes)
{
    GPU_START_OR_SKIP(96, 48);
    const int32_t index = Font_AddFromFile("DejaVuSans.ttf", 16, false, false, 32, 127);
    ASSERT_GE(index, 0);
    CFontBK* font = Font_Lookup(index);
    GR_Text_SetFont(index);
    GR_Draw_SetColour(0xFFFFFF);
    GR_Draw_SetAlpha(1.0);
    ASSERT_TRUE(GR_D3D_StartFrame());
    GR_D3D_Clear(0xFF000000u, 1.0f, 0, 7);
    GR_Text_Draw(10, 10, "Hi", -1, -1);
    VertexBuilder_Flush();

    struct Box {
        int32_t left, top, right, bottom;
    };
    const Glyph* h = font->GetGlyph('H', false);
    const Glyph* i = font->GetGlyph('i', false);
    const int32_t iPen = 10 + font->GetKernedAdvance(-1, 'H') + (font->GetKernedAdvance('H', 'i') - i->shift);
    const Box boxes[] = {{10 + h->offset - 1, 10 + h->yOffset - 1, 10 + h->offset + h->w + 1, 10 + h->yOffset + h->h + 1},
                         {iPen + i->offset - 1, 10 + i->yOffset - 1, iPen + i->offset + i->w + 1,
                          10 + i->yOffset + i->h + 1}};
    std::unique_ptr<uint8_t[]> block = Graphics_ReadTextureRegion(BackBufferTarget(), 0, 0, 96, 48);
    ASSERT_NE(block, nullptr);
    int32_t covered = 0;
    for (int32_t y = 0; y < 48; ++y)
        for (int32_t x = 0; x < 96; ++x) {
            const uint8_t red = block[(static_cast<size_t>(y) * 96 + static_cast<size_t>(x)) * 4];
            if (red == 0) continue;
            ++covered;
            bool inside = false;
            for (const Box& b : boxes) inside |= x >= b.left && x < b.right && y >= b.top && y < b.bottom;
            EXPECT_TRUE(inside) << x << "," << y;
        }
    EXPECT_GT(covered, 20);
    GR_D3D_EndFrame(true);
}

}  // namespace
