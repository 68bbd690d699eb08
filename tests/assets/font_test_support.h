// Fonts for the font and text tests: glyph tables made by hand on a small
// page (every advance and box known), and the table, text state and draw
// batch put back after each test.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "assets/fonts/font.h"
#include "assets/fonts/font_table.h"
#include "assets/fonts/text_draw.h"
#include "assets/sprite.h"
#include "assets/texture_pages.h"
#include "graphics/draw_state.h"
#include "graphics/graphics_seams.h"
#include "graphics/matrices.h"
#include "graphics/vertex_builder.h"
#include "graphics/view_culling.h"
#include "runtime/console.h"
#include "runtime/error.h"

namespace brennik::test {

struct HandGlyph {
    uint32_t character;
    int16_t w = 8, h = 12, shift = 10, offset = 0, yOffset = 0;
    std::vector<std::pair<int16_t, int16_t>> kerning{};
};

class FontRecorder : public IVertexRecorder {
public:
    void OnRequest(const VertexRequest& request) override { requests.push_back(request); }
    void OnSubmit(const VertexSubmission&) override { ++submissions; events.push_back('S'); }
    std::vector<VertexRequest> requests;
    int submissions = 0;
    std::string events;
};

inline std::string& FontConsole()
{
    static std::string text;
    return text;
}

class FontTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GR_Texture_FreeAll();
        DrawState_Reset();
        VertexBuilder_ResetState();
        VertexBuilder_SetRecorder(&recorder);
        m_seams = Graphics_Seams();
        Graphics_Seams().deviceExists = [] { return true; };
        GR_SetView2D(0, 0, 320, 240, 0);
        FontConsole().clear();
        g_pDebugConsole->SetEnabled(true);
        DebugOverlay_SetOutputHook([](const char* text) { FontConsole() += text; });
        Font_InitFreeType();
        GR_Text_ResetState();
        std::vector<uint8_t> pixels(256 * 64 * 4, 0x80);
        page = GR_Texture_Create(256, 64, pixels.data(), static_cast<uint32_t>(pixels.size()), 6, 0);
    }
    void TearDown() override
    {
        DebugOverlay_SetOutputHook(nullptr);
        g_pDebugConsole->SetEnabled(false);
        Error_SetSuppressed(false);
        Error_ClearPending();
        VertexBuilder_SetRecorder(nullptr);
        VertexBuilder_ResetState();
        GR_Text_Free();
        Font_FreeAll();
        Font_SetTexturePageSize(1024);
        Font_SetAddAntialias(true);
        Font_SetFrameCounter(nullptr);
        Sprite_FreeAll();
        for (auto& e : entries) TexturePageEntry_Forget(e.get());
        GR_Texture_FreeAll();
        GR_ResetView();
        Graphics_Seams() = m_seams;
        DrawState_Reset();
    }

    // A font of the glyphs on the test page (glyph k at page x 10 k), with
    // line height 20.
    std::unique_ptr<CFontBK> HandFont(const std::vector<HandGlyph>& glyphs, bool withPage = true)
    {
        auto font = std::make_unique<CFontBK>();
        if (withPage) {
            entries.push_back(std::make_unique<TexturePageEntry>(
                TexturePageEntry{16, 4, 200, 40, 0, 0, 200, 40, 200, 40, static_cast<int16_t>(page)}));
            TexturePageEntry_Register(entries.back().get());
            font->m_pageEntry = entries.back().get();
        }
        int16_t k = 0;
        for (const HandGlyph& h : glyphs) {
            const size_t units = sizeof(Glyph) / 2 + 2 * h.kerning.size();
            font->m_ownedGlyphs.push_back(std::make_unique<uint16_t[]>(units));
            auto* g = reinterpret_cast<Glyph*>(font->m_ownedGlyphs.back().get());
            *g = Glyph{static_cast<uint16_t>(h.character), static_cast<int16_t>(10 * k), 0, h.w, h.h, h.shift,
                       h.offset, h.yOffset, static_cast<int16_t>(h.kerning.size())};
            auto* pairs = const_cast<int16_t*>(g->Pairs());
            for (size_t p = 0; p < h.kerning.size(); ++p) {
                pairs[2 * p] = h.kerning[p].first;
                pairs[2 * p + 1] = h.kerning[p].second;
            }
            font->m_glyphs.push_back(g);
            ++k;
        }
        std::sort(font->m_glyphs.begin(), font->m_glyphs.end(),
                  [](const Glyph* a, const Glyph* b) { return a->character < b->character; });
        font->m_lineHeight = 20;
        return font;
    }

    static std::vector<HandGlyph> Letters(const std::string& letters)
    {
        std::vector<HandGlyph> glyphs;
        for (char c : letters) glyphs.push_back(HandGlyph{static_cast<uint32_t>(static_cast<unsigned char>(c))});
        return glyphs;
    }

    // Puts the font into slot 0 of the table and makes it the draw font.
    CFontBK* UseFont(std::unique_ptr<CFontBK> font)
    {
        CFontBK* raw = font.get();
        std::vector<std::unique_ptr<CFontBK>> fonts;
        fonts.push_back(std::move(font));
        Font_SetChunkFonts(std::move(fonts), {"fnt_test"});
        GR_Text_SetFont(0);
        return raw;
    }

    std::vector<VertexRequest> Drawn()
    {
        VertexBuilder_ReturnVerts(0);
        std::vector<VertexRequest> out;
        out.swap(recorder.requests);
        return out;
    }
    static VertexTexColourPos Vertex(const VertexRequest& r, int32_t i)
    {
        VertexTexColourPos v;
        std::memcpy(&v, r.vertices.data() + static_cast<size_t>(i) * sizeof v, sizeof v);
        return v;
    }
    // Every drawn quad's top-left and bottom-right corners.
    struct Box {
        float left, top, right, bottom;
    };
    std::vector<Box> Boxes()
    {
        std::vector<Box> boxes;
        for (const VertexRequest& r : Drawn())
            for (int32_t q = 0; q + 5 < r.count; q += 6) {
                const VertexTexColourPos a = Vertex(r, q), b = Vertex(r, q + 2);
                boxes.push_back({a.x, a.y, b.x, b.y});
            }
        return boxes;
    }

    static std::vector<uint32_t> U32(const std::u32string& text)
    {
        std::vector<uint32_t> out(text.begin(), text.end());
        out.push_back(0);
        return out;
    }

    FontRecorder recorder;
    GraphicsSeams m_seams;
    int32_t page = -1;
    std::vector<std::unique_ptr<TexturePageEntry>> entries;
};

}  // namespace brennik::test
