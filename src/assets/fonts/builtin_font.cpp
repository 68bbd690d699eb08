#include "assets/fonts/builtin_font.h"

#include <algorithm>

#include "assets/fonts/font.h"
#include "assets/texture_pages.h"

std::unique_ptr<CFontBK> Font_CreateBuiltin()
{
    auto font = std::make_unique<CFontBK>();
    const int32_t page = GR_Texture_AddImage(kBuiltinFontPng, kBuiltinFontPngSize);
    font->m_textureIndex = page;
    font->m_ownedEntry = std::make_unique<TexturePageEntry>();
    TexturePageEntry* entry = font->m_ownedEntry.get();
    *entry = TexturePageEntry{0, 0, 256, 128, 0, 0, 256, 128, 256, 128, static_cast<int16_t>(page)};
    TexturePageEntry_Register(entry);
    font->m_pageEntry = entry;
    font->m_pageWidth = 256;
    font->m_pageHeight = 128;
    font->m_name = "Roboto Mono";
    font->m_hasName = true;
    font->m_size = 11;
    font->m_bold = true;
    font->m_italic = false;
    font->m_first = 32;
    font->m_charset = 1;
    font->m_antialias = 2;  // the record's byte 3, less one
    font->m_last = 127;
    int32_t tallest = 0;
    for (const BuiltinGlyph& b : kBuiltinFontGlyphs) {
        font->m_ownedGlyphs.push_back(std::make_unique<uint16_t[]>(sizeof(Glyph) / 2));
        auto* g = reinterpret_cast<Glyph*>(font->m_ownedGlyphs.back().get());
        *g = Glyph{static_cast<uint16_t>(b.character), b.x, b.y, b.w, b.h, b.shift, b.offset, 0, 0};
        tallest = std::max<int32_t>(tallest, b.h);
        font->m_glyphs.push_back(g);
    }
    font->m_lineHeight = tallest;
    return font;
}
