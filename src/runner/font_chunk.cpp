#include "runner/font_chunk.h"

#include <cmath>
#include <memory>
#include <vector>

#include "assets/fonts/font.h"
#include "assets/fonts/font_table.h"
#include "assets/texture_pages.h"
#include "data/data_file/data_file_layout.h"
#include "runner/data_file.h"

namespace {

namespace F = DataLayout::Font;
namespace List = DataLayout::List;

// A glyph record with its kerning pairs, inside the chunk.
Glyph* GlyphAt(const ChunkSpan& c, uint32_t offset)
{
    const uint64_t end = static_cast<uint64_t>(c.payload) + c.length;
    if (offset < c.payload || offset % F::kGlyphAlignment != 0 || static_cast<uint64_t>(offset) + F::kGlyphSize > end)
        c.view.Fail("font glyph offset");
    const auto pairs = static_cast<int16_t>(c.view.U16(offset + F::kKerningCount, "font glyph kerning"));
    if (pairs < 0 || static_cast<uint64_t>(offset) + F::kGlyphSize + F::kPairSize * static_cast<uint64_t>(pairs) > end)
        c.view.Fail("font glyph kerning");
    return reinterpret_cast<Glyph*>(c.data + offset);
}

std::unique_ptr<CFontBK> LoadEntry(const ChunkSpan& c, uint32_t e, bool current)
{
    const uint64_t end = static_cast<uint64_t>(c.payload) + c.length;
    auto font = std::make_unique<CFontBK>();
    font->Clear();
    const uint32_t entryOffset = c.view.U32(e + F::kPageEntry, "font page entry");
    if (entryOffset != 0) {
        c.view.Require(entryOffset, DataLayout::TexturePage::kSize, "font page entry");
        if (entryOffset % DataLayout::TexturePage::kAlignment != 0) c.view.Fail("font page entry");
        font->m_pageEntry = reinterpret_cast<TexturePageEntry*>(c.data + entryOffset);
        font->m_pageWidth = font->m_pageEntry->sourceWidth;
        font->m_pageHeight = font->m_pageEntry->sourceHeight;
    }
    if (current) {
        font->m_size = std::fabs(c.view.F32(e + F::kSize, "font size"));
        font->m_ascenderOffset = c.view.I32(e + F::kAscenderOffset, "font ascender offset");
        font->m_ascender = c.view.I32(e + F::kAscender, "font ascender");
        font->m_sdfSpread = c.view.I32(e + F::kSdfSpread, "font sdf spread");
        font->m_sdfEnabled = font->m_sdfSpread > 0;
        font->m_lineHeight = c.view.I32(e + F::kLineHeight, "font line height");
    } else {
        font->m_size = static_cast<float>(c.view.I32(e + F::kSize, "font size"));
        font->m_sdfSpread = 0;
        font->m_lineHeight = 0;
    }
    font->m_bold = c.view.U32(e + F::kBold, "font bold") != 0;
    font->m_italic = c.view.U32(e + F::kItalic, "font italic") != 0;
    const uint32_t range = c.view.U32(e + F::kRange, "font range");
    font->m_first = static_cast<int32_t>(range & 0xFFFF);
    font->m_charset = static_cast<int32_t>((range >> 16) & 0xFF);
    const uint32_t aa = range >> 24;
    font->m_antialias = aa != 0 ? static_cast<int32_t>(aa) - 1 : 0;
    font->m_last = static_cast<int32_t>(c.view.U32(e + F::kLast, "font last character"));
    font->m_xScale = c.view.F32(e + F::kXScale, "font scale");
    font->m_yScale = c.view.F32(e + F::kYScale, "font scale");
    if (const char* typeface = c.view.String(c.view.U32(e + F::kTypeface, "font typeface"), "font typeface")) {
        font->m_name = typeface;
        font->m_hasName = true;
    }
    const uint32_t countAt = e + (current ? F::kGlyphCount : F::kOldGlyphCount);
    const uint32_t count = c.view.Count(countAt, 4, end, "font glyph count");
    int32_t tallest = 0;
    font->m_glyphs.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        Glyph* g = GlyphAt(c, c.view.U32(countAt + 4 + 4 * static_cast<uint64_t>(i), "font glyph offset"));
        if (g->h > tallest) tallest = g->h;
        font->m_glyphs.push_back(g);
    }
    if (font->m_lineHeight == 0) font->m_lineHeight = tallest;
    return font;
}

}  // namespace

bool FONT_Load(const ChunkSpan& c)
{
    const uint64_t end = static_cast<uint64_t>(c.payload) + c.length;
    const uint32_t n = c.view.Count(c.payload, 4, end, "font count");
    const bool current = Game_Header().version >= F::kCurrentFormat;
    std::vector<std::unique_ptr<CFontBK>> fonts;
    std::vector<const char*> names;
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t e = c.view.U32(c.payload + List::EntryAt(i), "font entry");
        if (e == 0) {
            fonts.emplace_back();
            names.push_back(nullptr);
            continue;
        }
        if (e < c.payload || e >= end) c.view.Fail("font entry");
        names.push_back(c.view.String(c.view.U32(e + F::kName, "font name"), "font name"));
        fonts.push_back(LoadEntry(c, e, current));
    }
    Font_SetChunkFonts(std::move(fonts), names);
    return true;
}
