#include "assets/fonts/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <algorithm>
#include <cmath>
#include <cstring>

#include "assets/sprite.h"
#include "assets/texture_pages.h"
#include "data/containers/utf8_text.h"
#include "data/files/file_sandbox.h"
#include "data/files/font_files.h"
#include "graphics/textures/d3d_texture.h"
#include "graphics/textures/texture_formats.h"
#include "graphics/vertex_builder.h"
#include "runtime/console.h"
#include "runtime/error.h"
#include "runtime/memory_manager.h"

struct FontFace {
    FT_Face face = nullptr;
};

namespace {

constexpr uint32_t kFallbackCharacter = 0x25AF;

FT_Library s_library = nullptr;
bool s_freeTypeTried = false;
int32_t s_currentSpread = 8;
uint32_t (*s_frameCounter)() = nullptr;
int32_t s_texturePageSize = 1024;
bool s_addAntialias = true;

int32_t Round26_6(FT_Pos value) { return static_cast<int32_t>((value + 63) >> 6); }

// A glyph record with room for its kerning pairs, owned by the font.
Glyph* NewGlyph(std::vector<std::unique_ptr<uint16_t[]>>& owner, int32_t pairs)
{
    const size_t units = sizeof(Glyph) / 2 + 2 * static_cast<size_t>(pairs);
    owner.push_back(std::make_unique<uint16_t[]>(units));
    std::memset(owner.back().get(), 0, units * 2);
    return reinterpret_cast<Glyph*>(owner.back().get());
}

void SortGlyphs(std::vector<Glyph*>& glyphs)
{
    std::stable_sort(glyphs.begin(), glyphs.end(),
                     [](const Glyph* a, const Glyph* b) { return a->character < b->character; });
}

uint16_t ReadU16BE(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

// The horizontal pairs of the TrueType 'kern' table whose right glyph is the
// given one and whose left glyph is in the range: {left character, amount}.
void ReadKerning(FT_Face face, const std::vector<uint8_t>& kern,
                 const std::vector<std::pair<uint32_t, FT_UInt>>& inRange, FT_UInt right,
                 std::vector<int16_t>& pairs)
{
    const size_t size = kern.size();
    if (size < 4) return;
    const uint8_t* table = kern.data();
    const uint32_t subtables = ReadU16BE(table + 2);
    size_t at = 4;
    const FT_Fixed xScale = face->size->metrics.x_scale;
    for (uint32_t s = 0; s < subtables && at + 14 <= size; ++s) {
        const size_t length = ReadU16BE(table + at + 2);
        const uint16_t coverage = ReadU16BE(table + at + 4);
        size_t end = length < 14 ? at + 14 : at + length;
        if (end > size) end = size;
        if ((coverage >> 8) == 0 && (coverage & 3) == 1) {
            size_t count = ReadU16BE(table + at + 6);
            const size_t first = at + 14;
            const size_t present = end > first ? (end - first) / 6 : 0;
            if (count > present) count = present;
            for (size_t k = 0; k < count; ++k) {
                const uint8_t* pair = table + first + 6 * k;
                if (ReadU16BE(pair + 2) != right) continue;
                const FT_UInt left = ReadU16BE(pair);
                const auto value = static_cast<int16_t>(ReadU16BE(pair + 4));
                for (const auto& [character, index] : inRange) {
                    if (index != left) continue;
                    const int64_t m = (static_cast<int64_t>(value) * xScale + 0x8000) >> 16;
                    pairs.push_back(static_cast<int16_t>(character));
                    pairs.push_back(static_cast<int16_t>((m + 32) >> 6));
                    break;
                }
            }
        }
        at = end;
    }
}

}  // namespace

// --- Module state ---

void Font_SetFrameCounter(uint32_t (*counter)()) { s_frameCounter = counter; }
uint32_t Font_FrameCounter() { return s_frameCounter ? s_frameCounter() : 0; }
void Font_SetTexturePageSize(int32_t size) { s_texturePageSize = size; }
int32_t Font_GetTexturePageSize() { return s_texturePageSize; }
void Font_SetAddAntialias(bool on) { s_addAntialias = on; }
bool Font_GetAddAntialias() { return s_addAntialias; }
int32_t Font_CurrentSpread() { return s_currentSpread; }

int32_t Font_CacheTextureSize(int64_t configured, int64_t cellWidth, int64_t cellHeight, int64_t glyphs)
{
    // The configured value is any int32 a script stored: computed in 64 bits
    // and kept to a texture the device can make.
    const int64_t largest = std::max<int64_t>(1, GetMaxTextureSize());
    int64_t s = std::clamp<int64_t>(configured, 1, largest);
    const int64_t cell = std::max<int64_t>(1, cellWidth * cellHeight);
    while (s > 1 && (s * s) / cell > 4 * (1 + glyphs)) s /= 2;
    return static_cast<int32_t>(s);
}

void Font_SetFreeTypeSpread(const CFontBK* font)
{
    if (s_library == nullptr) return;
    FT_UInt spread = static_cast<FT_UInt>(font->m_sdfSpread);
    if (FT_Property_Set(s_library, "bsdf", "spread", &spread) != 0) {
        g_pDebugConsole->Output("Could not set spread value of %d for SDF rendering of font %s\n", font->m_sdfSpread,
                                font->m_hasName ? font->m_name.c_str() : "unknown");
        return;
    }
    s_currentSpread = font->m_sdfSpread;
}

void Font_StartFreeType()
{
    if (s_library != nullptr || s_freeTypeTried) return;
    s_freeTypeTried = true;
    const FT_Error error = FT_Init_FreeType(&s_library);
    if (error != 0) {
        s_library = nullptr;
        g_pDebugConsole->Output("Error while initialising FreeType %d\n", error);
        return;
    }
    FT_UInt spread = 0;
    const FT_Error got = FT_Property_Get(s_library, "bsdf", "spread", &spread);
    if (got != 0) g_pDebugConsole->Output("Couldn't get SDF spread value from FreeType %d\n", got);
    else s_currentSpread = static_cast<int32_t>(spread);
}

void Font_StopFreeType()
{
    if (s_library != nullptr) FT_Done_FreeType(s_library);
    s_library = nullptr;
    s_freeTypeTried = false;
}

// --- Text helpers ---

int32_t Text_UTF32Length(const uint32_t* text)
{
    int32_t n = 0;
    if (text != nullptr)
        while (text[n] != 0) ++n;
    return n;
}

bool Text_IsSpace(uint32_t c)
{
    if (c == 0 || (c >= 9 && c <= 13) || c == 0x20 || c == 0x85 || c == 0x1680 || c == 0x180E) return true;
    if ((c >= 0x2000 && c <= 0x2006) || (c >= 0x2008 && c <= 0x200D)) return true;
    return c == 0x2028 || c == 0x2029 || c == 0x205F || c == 0x3000;
}

bool Glyph::FindKerning(int32_t previous, int16_t* amount) const
{
    int32_t low = 0, high = kerningCount - 1;
    const int16_t* pairs = Pairs();
    while (low <= high) {
        const int32_t middle = low + (high - low) / 2;
        const int32_t key = pairs[2 * middle];
        if (key == previous) {
            *amount = pairs[2 * middle + 1];
            return true;
        }
        if (key < previous) low = middle + 1;
        else high = middle - 1;
    }
    return false;
}

// --- The object ---

CFontBK::CFontBK() : m_sdfSpread(s_currentSpread) {}

CFontBK::~CFontBK()
{
    Clear();
    m_cache.slots.clear();
}

void CFontBK::Clear()
{
    m_name.clear();
    m_hasName = false;
    m_fileData.clear();
    m_fileData.shrink_to_fit();
    if (m_face != nullptr) {
        if (m_face->face != nullptr) FT_Done_Face(m_face->face);
        delete m_face;
        m_face = nullptr;
    }
    m_glyphs.clear();
    m_ownedGlyphs.clear();
    m_slots.clear();
    for (GlyphSlot& slot : m_cache.slots) slot.glyph = nullptr;
    m_cache.slots.clear();
    FreeTexture();
    if (m_ownedEntry) {
        TexturePageEntry_Forget(m_ownedEntry.get());
        m_ownedEntry.reset();
        m_pageEntry = nullptr;
    }
    m_cache.texture = nullptr;
    m_size = 12.0f;
    m_ascenderOffset = 0;
    m_xScale = m_yScale = 1.0f;
    m_lineHeight = 0;
    m_effects.outlineColour = 0xFFFFFFFF;
}

void CFontBK::FreeTexture()
{
    if (m_textureIndex >= 0) GR_Texture_Free(m_textureIndex);
    m_textureIndex = -1;
    m_cache.textureIndex = -1;
    m_cache.texture = nullptr;
}

int32_t CFontBK::TextureIndex() const
{
    if (m_pageEntry != nullptr) return m_pageEntry->texture;
    return m_textureIndex;
}

intptr_t CFontBK::GetTexturePage() const
{
    if (m_pageEntry != nullptr && TexturePageEntry_IsKnown(m_pageEntry)) return TexturePageEntry_Handle(m_pageEntry);
    return TextureIndex();
}

int32_t CFontBK::FindGlyphIndex(uint32_t character) const
{
    int32_t low = 0, high = static_cast<int32_t>(m_glyphs.size()) - 1;
    while (low <= high) {
        const int32_t middle = low + (high - low) / 2;
        const uint32_t key = m_glyphs[static_cast<size_t>(middle)]->character;
        if (key == character) return middle;
        if (key < character) low = middle + 1;
        else high = middle - 1;
    }
    return -1;
}

Glyph* CFontBK::GetGlyph(uint32_t character, bool render)
{
    const int32_t index = FindGlyphIndex(character);
    if (index < 0) return character != kFallbackCharacter ? GetGlyph(kFallbackCharacter, render) : nullptr;
    Glyph* glyph = m_glyphs[static_cast<size_t>(index)];
    if (render && !m_slots.empty() && glyph->w > 0 && glyph->h > 0) {
        const uint32_t frame = Font_FrameCounter();
        GlyphSlot*& slot = m_slots[static_cast<size_t>(index)];
        if (glyph->x == -1 && glyph->y == -1) slot = CacheAddGlyph(glyph, frame, m_antialias != 0);
        if (slot != nullptr) slot->lastUseFrame = frame;
    }
    return glyph;
}

int32_t CFontBK::GetAdvance(uint32_t character)
{
    const Glyph* glyph = GetGlyph(character, false);
    return glyph != nullptr ? glyph->shift : 0;
}

int32_t CFontBK::GetKernedAdvance(int32_t previous, uint32_t character)
{
    const Glyph* glyph = GetGlyph(character, false);
    if (glyph == nullptr) return 0;
    int16_t amount = 0;
    if (glyph->FindKerning(previous, &amount)) return glyph->shift + static_cast<int32_t>(static_cast<float>(amount));
    return glyph->shift;
}

int32_t CFontBK::TextWidth(const uint32_t* text, float spacing)
{
    if (text == nullptr || text[0] == 0) return 0;
    int32_t total = 0;
    int32_t previous = -1;
    for (const uint32_t* p = text; *p != 0; ++p) {
        const uint32_t c = *p;
        const Glyph* glyph = GetGlyph(c, false);
        int32_t advance = 0;
        if (glyph != nullptr) {
            int16_t amount = 0;
            advance = glyph->shift + (glyph->FindKerning(previous, &amount) ? static_cast<int32_t>(amount) : 0);
        }
        const auto w = static_cast<int32_t>(static_cast<float>(advance) * m_xScale + static_cast<float>(total));
        previous = static_cast<int32_t>(c);
        if (p[1] == 0) return w;
        total = static_cast<int32_t>(static_cast<float>(w) + spacing);
    }
    return total;
}

float CFontBK::MeasureRun(const uint32_t* text, int32_t n, float spacing)
{
    float total = 0;
    int32_t previous = -1;
    for (int32_t i = 0; i < n && text[i] != 0; ++i) {
        const uint32_t c = text[i];
        const Glyph* glyph = GetGlyph(c, false);
        int32_t advance = 0;
        if (glyph != nullptr) {
            int16_t amount = 0;
            advance = glyph->shift + (glyph->FindKerning(previous, &amount) ? static_cast<int32_t>(amount) : 0);
        }
        total += static_cast<float>(advance) * m_xScale;
        if (text[i + 1] != 0) total += spacing;
        previous = static_cast<int32_t>(c);
    }
    return total;
}

// --- Sprite fonts ---

std::unique_ptr<CFontBK> CFontBK::FromSprite(int32_t spriteIndex, const char* characters, bool proportional,
                                             int32_t separation)
{
    auto font = std::make_unique<CFontBK>();
    CSprite* sprite = Sprite_Lookup(spriteIndex);
    if (sprite == nullptr || sprite->m_frames.empty() || sprite->m_frames[0] == nullptr) {
        font->m_valid = false;
        return font;
    }
    if (const char* name = Sprite_GetName(spriteIndex); name != nullptr && sprite->m_name != nullptr) {
        font->m_name = name;
        font->m_hasName = true;
    }
    font->m_sprite = spriteIndex;

    std::vector<uint32_t> list;
    bool hasSpace = false;
    for (const char* p = characters != nullptr ? characters : ""; *p != 0;) {
        const uint32_t c = UTF8_GetChar(&p);
        if (c == ' ') hasSpace = true;
        list.push_back(c);
    }
    const int32_t frames = sprite->m_frameCount;
    int32_t n = std::min<int32_t>(frames, static_cast<int32_t>(list.size()));
    if (n < 0) n = 0;
    list.resize(static_cast<size_t>(n));
    const bool addSpace = !hasSpace;
    if (addSpace) {
        list.push_back(' ');
        ++n;
    }
    font->m_lineHeight = n > 0 ? sprite->m_height : 0;
    int32_t widest = -999;
    Glyph* space = nullptr;
    for (int32_t j = 0; j < n; ++j) {
        Glyph* g = NewGlyph(font->m_ownedGlyphs, 0);
        g->character = static_cast<uint16_t>(list[static_cast<size_t>(j)]);
        g->w = static_cast<int16_t>(j);
        g->h = static_cast<int16_t>(sprite->m_height);
        float left = 0, right = static_cast<float>(sprite->m_width);
        if (j < frames && proportional && static_cast<size_t>(j) < sprite->m_frames.size()) {
            const TexturePageEntry* e = sprite->m_frames[static_cast<size_t>(j)];
            if (sprite->m_type != SPRITE_TYPE_VECTOR && sprite->m_type != SPRITE_TYPE_VECTOR2 && e != nullptr) {
                left = e->targetX;
                right = static_cast<float>(e->targetX + e->targetWidth);
            }
        }
        g->shift = static_cast<int16_t>(right - left + static_cast<float>(separation));
        g->offset = static_cast<int16_t>(-left);
        if (addSpace && j == n - 1) space = g;
        else if (g->character != ' ') widest = std::max<int32_t>(widest, g->shift);
        font->m_glyphs.push_back(g);
    }
    if (space != nullptr) space->shift = static_cast<int16_t>(widest);
    SortGlyphs(font->m_glyphs);
    if (!font->m_glyphs.empty()) {
        font->m_first = font->m_glyphs.front()->character;
        font->m_last = font->m_first + n;
    }
    return font;
}

// --- File fonts ---

std::unique_ptr<CFontBK> CFontBK::FromFile(const char* fileName, float size, bool bold, bool italic, int32_t first,
                                           int32_t last, int32_t antialias)
{
    auto font = std::make_unique<CFontBK>();
    font->m_antialias = antialias;
    font->m_valid = font->BuildFromFile(fileName, size, bold, italic, std::max(first, 0), std::min(last, 255));
    return font;
}

bool CFontBK::BuildFromFile(const char* fileName, float size, bool bold, bool italic, int32_t first, int32_t last)
{
    const char* name = fileName != nullptr ? fileName : "";
    char* data = nullptr;
    int32_t length = 0;
    if (File_ExistsInSaveArea(name)) data = File_LoadFromSaveArea(name, &length);
    else if (File_ExistsInBundle(name)) data = File_LoadFromBundle(name, &length);
    else if (FontFile_Exists(name)) data = FontFile_Load(name, &length);
    if (data == nullptr) {
        g_pDebugConsole->Output("FreeType :: unable to find font file %s\n", name);
        return false;
    }
    m_fileData.assign(reinterpret_cast<uint8_t*>(data), reinterpret_cast<uint8_t*>(data) + length);
    MemoryManager_Free(data);
    m_name = name;
    m_hasName = true;
    return BuildFromData(name, size, bold, italic, first, last);
}

std::unique_ptr<CFontBK> CFontBK::FromMemory(const uint8_t* data, size_t size, float pointSize, int32_t first,
                                             int32_t last, int32_t antialias)
{
    auto font = std::make_unique<CFontBK>();
    font->m_antialias = antialias;
    font->m_fileData.assign(data, data + size);
    font->m_valid = font->BuildFromData("memory", pointSize, false, false, std::max(first, 0), std::min(last, 255));
    return font;
}

bool CFontBK::BuildFromData(const char* name, float size, bool bold, bool italic, int32_t first, int32_t last)
{
    m_size = size;
    m_bold = bold;
    m_italic = italic;
    m_first = first;
    m_last = last;

    Font_StartFreeType();
    if (s_library == nullptr) return false;
    m_face = new FontFace;
    FT_Error error = FT_New_Memory_Face(s_library, m_fileData.data(), static_cast<FT_Long>(m_fileData.size()), 0,
                                        &m_face->face);
    if (error != 0) {
        m_face->face = nullptr;
        g_pDebugConsole->Output("FreeType :: error = %08x(%d) :: Unable to open font file %s\n", error, error, name);
        return false;
    }
    FT_Face face = m_face->face;
    error = FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(size * 64.0f), 96, 96);
    if (error != 0) {
        g_pDebugConsole->Output("FreeType :: error = %08x(%d) :: Unable to set font pixel size\n", error, error);
        return false;
    }
    error = FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    if (error != 0) {
        g_pDebugConsole->Output("FreeType :: error = %08x(%d) :: Unable to select unicode font character map\n",
                                error, error);
        return false;
    }

    // Every mapped character below 0x10000, and those of them in the range.
    std::vector<std::pair<uint32_t, FT_UInt>> mapped;
    std::vector<std::pair<uint32_t, FT_UInt>> inRange;
    int32_t walked = 0;
    FT_UInt glyphIndex = 0;
    for (FT_ULong c = FT_Get_First_Char(face, &glyphIndex); glyphIndex != 0; c = FT_Get_Next_Char(face, c, &glyphIndex)) {
        ++walked;
        if (c >= 0x10000) continue;
        mapped.emplace_back(static_cast<uint32_t>(c), glyphIndex);
        if (static_cast<int64_t>(c) >= first && static_cast<int64_t>(c) <= last)
            inRange.emplace_back(static_cast<uint32_t>(c), glyphIndex);
    }
    m_last = mapped.empty() ? 0 : static_cast<int32_t>(mapped.back().first);
    for (const auto& m : mapped) m_last = std::max<int32_t>(m_last, static_cast<int32_t>(m.first));

    // Glyph 0: a space that draws nothing.
    Glyph* space = NewGlyph(m_ownedGlyphs, 0);
    space->character = 32;
    if (FT_Load_Char(face, 32, FT_LOAD_DEFAULT) == 0) space->shift = static_cast<int16_t>(Round26_6(face->glyph->advance.x));
    m_glyphs.push_back(space);

    std::vector<uint8_t> kern;
    if (FT_HAS_KERNING(face)) {
        FT_ULong kernLength = 0;
        if (FT_Load_Sfnt_Table(face, TTAG_kern, 0, nullptr, &kernLength) == 0 && kernLength > 0) {
            kern.resize(kernLength);
            if (FT_Load_Sfnt_Table(face, TTAG_kern, 0, kern.data(), &kernLength) != 0) kern.clear();
        }
    }
    const FT_Size_Metrics& metrics = face->size->metrics;
    std::vector<int16_t> pairs;
    pairs.reserve(256);
    for (const auto& [c, index] : mapped) {
        if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0) continue;
        const FT_Glyph_Metrics& gm = face->glyph->metrics;
        pairs.clear();
        if (!kern.empty() && static_cast<int64_t>(c) >= first && static_cast<int64_t>(c) <= last)
            ReadKerning(face, kern, inRange, index, pairs);
        Glyph* g = NewGlyph(m_ownedGlyphs, static_cast<int32_t>(pairs.size() / 2));
        g->character = static_cast<uint16_t>(c);
        g->w = static_cast<int16_t>(Round26_6(gm.width));
        g->h = static_cast<int16_t>(Round26_6(metrics.ascender + gm.height - gm.horiBearingY));
        g->shift = static_cast<int16_t>(Round26_6(gm.horiAdvance));
        g->offset = static_cast<int16_t>(Round26_6(gm.horiBearingX));
        g->x = g->y = -1;
        g->kerningCount = static_cast<int16_t>(pairs.size() / 2);
        // Pairs are searched by previous character.
        std::vector<std::pair<int16_t, int16_t>> sorted;
        for (size_t k = 0; k + 1 < pairs.size(); k += 2) sorted.emplace_back(pairs[k], pairs[k + 1]);
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        auto* out = const_cast<int16_t*>(g->Pairs());
        for (size_t k = 0; k < sorted.size(); ++k) {
            out[2 * k] = sorted[k].first;
            out[2 * k + 1] = sorted[k].second;
        }
        m_glyphs.push_back(g);
    }
    SortGlyphs(m_glyphs);
    m_lineHeight = Round26_6(metrics.height);

    const int64_t cw = Round26_6(metrics.max_advance) + 4;
    const int64_t ch = Round26_6(metrics.height) + 4;
    const int32_t side = Font_CacheTextureSize(s_texturePageSize, cw, ch, walked);
    m_cache.sdfSpread = m_sdfSpread;
    m_cache.sdf = m_sdfEnabled;
    const int32_t page = GR_Texture_CreateTarget(side, side, false, kSurfaceFormatRGBA8);
    const TextureRecord* record = GR_Texture_GetRecord(page);
    if (record == nullptr || record->texture == nullptr || record->texture->pixels == nullptr) {
        if (page >= 0) GR_Texture_Free(page);
        Error_Raise("Couldn't initialise glyph cache due to missing texture");
        return false;
    }
    m_textureIndex = page;
    m_cache.textureIndex = page;
    m_cache.texture = record->texture;
    m_cache.textureWidth = record->texture->width;
    m_cache.textureHeight = record->texture->height;
    m_cache.cellWidth = m_cache.cellHeight = -1;
    auto* pixels = reinterpret_cast<uint32_t*>(record->texture->pixels);
    std::fill(pixels, pixels + static_cast<size_t>(m_cache.textureWidth) * static_cast<size_t>(m_cache.textureHeight),
              0x00FFFFFFu);
    m_slots.assign(m_glyphs.size(), nullptr);
    return true;
}

// --- Glyph cache ---

void CFontBK::CacheReset()
{
    VertexBuilder_Flush();
    for (GlyphSlot& slot : m_cache.slots) {
        if (slot.glyph != nullptr) slot.glyph->x = slot.glyph->y = -1;
        slot.glyph = nullptr;
    }
    m_cache.slots.clear();
    std::fill(m_slots.begin(), m_slots.end(), nullptr);
    if (m_cache.cellWidth <= 0 || m_cache.cellHeight <= 0) return;
    const int32_t stepX = m_cache.cellWidth + 2 * m_cache.marginX;
    const int32_t stepY = m_cache.cellHeight + 2 * m_cache.marginY;
    const int32_t count = std::max(1, (m_cache.textureHeight / stepY) * (m_cache.textureWidth / stepX));
    int32_t x = m_cache.marginX, y = m_cache.marginY;
    for (int32_t i = 0; i < count; ++i) {
        GlyphSlot slot;
        slot.x = static_cast<uint32_t>(x);
        slot.y = static_cast<uint32_t>(y);
        m_cache.slots.push_back(slot);
        x += stepX;
        if (x > m_cache.textureWidth - m_cache.marginX - m_cache.cellWidth) {
            x = m_cache.marginX;
            y += stepY;
        }
    }
}

GlyphSlot* CFontBK::CacheAddGlyph(Glyph* glyph, uint32_t frame, bool antialiased)
{
    GlyphCache& cache = m_cache;
    FT_Face face = m_face != nullptr ? m_face->face : nullptr;
    if (face == nullptr || cache.texture == nullptr) return nullptr;
    bool rendered = false;
    const FT_UInt index = FT_Get_Char_Index(face, glyph->character);
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) == 0) {
        rendered = FT_Render_Glyph(face->glyph, antialiased ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) == 0;
        if (rendered && cache.sdf && cache.sdfSpread != s_currentSpread) Font_SetFreeTypeSpread(this);
        if (rendered && cache.sdf) rendered = FT_Render_Glyph(face->glyph, FT_RENDER_MODE_SDF) == 0;
    }
    const FT_GlyphSlot ft = face->glyph;
    const FT_Pos ascender = face->size->metrics.ascender;
    const int32_t bitmapWidth = rendered ? static_cast<int32_t>(ft->bitmap.width) : 0;
    const int32_t bitmapRows = rendered ? static_cast<int32_t>(ft->bitmap.rows) : 0;
    const int32_t bearingTop = rendered ? static_cast<int32_t>(ft->bitmap_top) * 64 : 0;
    const int32_t above = rendered ? std::max<int32_t>(0, Round26_6(ascender - bearingTop)) : 0;
    const int32_t needWidth = bitmapWidth;
    const int32_t needHeight = above + bitmapRows;
    if (needWidth > cache.cellWidth || needHeight > cache.cellHeight) {
        cache.cellWidth = std::max(cache.cellWidth, needWidth);
        cache.cellHeight = std::max(cache.cellHeight, needHeight);
        CacheReset();
    }
    if (cache.slots.empty()) return nullptr;

    // The cell assigned longest ago goes to the front for this glyph.
    cache.slots.splice(cache.slots.begin(), cache.slots, std::prev(cache.slots.end()));
    GlyphSlot* slot = &cache.slots.front();
    if (slot->glyph != nullptr) {
        // Already drawn this frame: its quads must reach the device before
        // the cell changes under them.
        if (slot->lastUseFrame == frame) VertexBuilder_Flush();
        slot->glyph->x = slot->glyph->y = -1;
        const int32_t old = FindGlyphIndex(slot->glyph->character);
        if (old >= 0 && m_slots[static_cast<size_t>(old)] == slot) m_slots[static_cast<size_t>(old)] = nullptr;
    }
    slot->glyph = glyph;
    glyph->x = static_cast<int16_t>(slot->x);
    glyph->y = static_cast<int16_t>(slot->y);

    const int32_t left = static_cast<int32_t>(slot->x) - cache.marginX;
    const int32_t top = static_cast<int32_t>(slot->y) - cache.marginY;
    const int32_t width = cache.cellWidth + 2 * cache.marginX;
    const int32_t height = cache.cellHeight + 2 * cache.marginY;
    if (left < 0 || top < 0 || left + width > cache.textureWidth || top + height > cache.textureHeight) {
        g_pDebugConsole->Output(
            "ERROR: Font cache too small for font glyph - cache size is %dx%d, glyph bounds are %d,%d to %d,%d\n",
            cache.textureWidth, cache.textureHeight, left, top, left + width, top + height);
        glyph->x = glyph->y = -1;
        return slot;
    }
    auto* pixels = reinterpret_cast<uint32_t*>(cache.texture->pixels);
    const auto stride = static_cast<size_t>(cache.textureWidth);
    for (int32_t row = 0; row < height; ++row)
        std::fill_n(pixels + static_cast<size_t>(top + row) * stride + static_cast<size_t>(left),
                    static_cast<size_t>(width), 0x00FFFFFFu);
    if (rendered) {
        glyph->w = static_cast<int16_t>(bitmapWidth);
        glyph->shift = static_cast<int16_t>(Round26_6(ft->advance.x));
        glyph->offset = static_cast<int16_t>(ft->bitmap_left);
        int32_t t = Round26_6(ascender - bearingTop);
        if (t < 0) {
            glyph->yOffset = static_cast<int16_t>(t);
            t = 0;
        }
        glyph->h = static_cast<int16_t>(t + bitmapRows);
        const int32_t rows = std::min(bitmapRows, cache.cellHeight - t);
        const FT_Bitmap& bitmap = ft->bitmap;
        for (int32_t r = 0; r < rows; ++r) {
            const uint8_t* src = bitmap.buffer + static_cast<ptrdiff_t>(r) * bitmap.pitch;
            uint32_t* dst = pixels + static_cast<size_t>(static_cast<int32_t>(slot->y) + t + r) * stride + slot->x;
            for (int32_t col = 0; col < bitmapWidth; ++col) {
                uint32_t alpha;
                switch (bitmap.pixel_mode) {
                case FT_PIXEL_MODE_MONO: alpha = (src[col >> 3] & (0x80 >> (col & 7))) ? 255 : 0; break;
                case FT_PIXEL_MODE_GRAY2: alpha = ((src[col >> 2] >> (6 - 2 * (col & 3))) & 3) * 63; break;
                case FT_PIXEL_MODE_GRAY4: alpha = ((src[col >> 1] >> (4 - 4 * (col & 1))) & 15) * 7; break;
                case FT_PIXEL_MODE_GRAY:
                case FT_PIXEL_MODE_LCD:
                case FT_PIXEL_MODE_LCD_V: alpha = src[col]; break;
                default: alpha = 0xFFFFFFFFu; break;
                }
                if (alpha == 0xFFFFFFFFu) break;
                dst[col] = 0x00FFFFFFu | (alpha << 24);
            }
        }
    }
    UpdateD3DTextureRegion(cache.texture, left, top, width, height);
    return slot;
}

// --- SDF mode ---

void CFontBK::SetSDF(bool on)
{
    if (!IsFreeTypeFont()) return;
    m_sdfEnabled = on;
    if (m_cache.sdf != on) {
        m_cache.sdf = on;
        CacheReset();
    }
}

void CFontBK::SetSDFSpread(int32_t spread)
{
    if (!IsFreeTypeFont()) return;
    m_sdfSpread = spread;
    if (m_cache.sdfSpread != spread) {
        m_cache.sdfSpread = spread;
        if (m_cache.sdf) CacheReset();
    }
}
