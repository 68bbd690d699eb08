// The font object: a glyph table sorted by character (binary-searched), the
// kerning pairs of each glyph, the measures text layout uses, and for fonts
// loaded from font files a glyph cache that renders glyphs through FreeType
// into the font's own texture page on demand. One class serves fonts of the
// data file (glyphs on a texture page), fonts built from the frames of a
// sprite, and font files. Main thread only.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

struct TexturePageEntry;
struct D3DTexture;

// A glyph: the same 16-bit layout in the data file and in memory, followed
// in place by its kerning pairs {previous character, amount}, sorted by the
// previous character.
struct Glyph {
    uint16_t character;
    int16_t x, y;  // on the page; for file fonts the cache cell, -1 -1 while uncached
    int16_t w;     // width; for sprite fonts the frame number
    int16_t h;
    int16_t shift;   // advance
    int16_t offset;  // horizontal bearing
    int16_t yOffset;
    int16_t kerningCount;

    const int16_t* Pairs() const { return reinterpret_cast<const int16_t*>(this + 1); }
    // The amount of the pair for that previous character; false when none.
    bool FindKerning(int32_t previous, int16_t* amount) const;
};
static_assert(sizeof(Glyph) == 18, "a glyph record is nine 16-bit fields");

// One cell of a glyph cache.
struct GlyphSlot {
    Glyph* glyph = nullptr;
    uint32_t x = 0, y = 0;  // top-left of the glyph area, margin excluded
    uint32_t lastUseFrame = 0;
};

// Signed-distance-field effect parameters of a font.
struct FontEffects {
    bool enabled = false;
    float thickness = 0;
    uint32_t coreColour = 0xFFFFFFFF;
    float coreAlpha = 1.0f;
    bool glowEnabled = false;
    float glowStart = 0;
    float glowEnd = 32.0f;
    uint32_t glowColour = 0xFFFFFFFF;
    float glowAlpha = 1.0f;
    bool outlineEnabled = false;
    float outlineDistance = 1.0f;
    uint32_t outlineColour = 0xFFFFFFFF;
    float outlineAlpha = 1.0f;
    bool dropShadowEnabled = false;
    float dropShadowSoftness = 0;
    float dropShadowOffsetX = 0, dropShadowOffsetY = 0;
    uint32_t dropShadowColour = 0xFF000000;
    float dropShadowAlpha = 1.0f;
};

struct FontFace;  // the FreeType face of a file font

// The cells of a file font's cache texture, most recently assigned first.
struct GlyphCache {
    std::list<GlyphSlot> slots;
    D3DTexture* texture = nullptr;
    int32_t textureIndex = -1;
    int32_t cellWidth = -1, cellHeight = -1;
    int32_t textureWidth = 0, textureHeight = 0;
    int32_t marginX = 2, marginY = 2;
    bool sdf = false;
    int32_t sdfSpread = 8;
};

class CFontBK {
public:
    CFontBK();
    ~CFontBK();
    CFontBK(const CFontBK&) = delete;
    CFontBK& operator=(const CFontBK&) = delete;

    // A font built from the frames of a sprite, one character per frame.
    static std::unique_ptr<CFontBK> FromSprite(int32_t sprite, const char* characters, bool proportional,
                                               int32_t separation);
    // A font loaded from a font file (looked up in the save area, the bundle,
    // then the system fonts). Invalid fonts are returned too; the caller
    // checks m_valid.
    static std::unique_ptr<CFontBK> FromFile(const char* fileName, float size, bool bold, bool italic, int32_t first,
                                             int32_t last, int32_t antialias);

    // The same from the bytes of a font file (copied).
    static std::unique_ptr<CFontBK> FromMemory(const uint8_t* data, size_t size, float pointSize, int32_t first,
                                               int32_t last, int32_t antialias);

    // Frees the glyphs, the file and its face, and the texture page; back to
    // the start sizes.
    void Clear();
    void FreeTexture();

    bool IsFreeTypeFont() const { return m_face != nullptr; }
    // The glyph of the character; a missing one falls back to U+25AF. With
    // render, a file font's glyph is placed into its cache.
    Glyph* GetGlyph(uint32_t character, bool render);
    int32_t GetAdvance(uint32_t character);
    int32_t GetKernedAdvance(int32_t previous, uint32_t character);
    int32_t TextWidth(const uint32_t* text, float spacing);
    float MeasureRun(const uint32_t* text, int32_t n, float spacing);
    int32_t TextHeight() const { return static_cast<int32_t>(static_cast<float>(m_lineHeight) * m_yScale); }
    // The texture the glyph quads use: the page entry's, else the cache's.
    int32_t TextureIndex() const;
    // What scripts are handed as the font's texture: the page entry's handle
    // when the entry is one the texture table knows, else the texture index.
    intptr_t GetTexturePage() const;
    const FontEffects& GetEffects() const { return m_effects; }

    // SDF mode and spread (file fonts only; others are left as they are).
    void SetSDF(bool on);
    void SetSDFSpread(int32_t spread);

    // Drawing one line (0-terminated UTF-32) at a pen position.
    void Draw(float x, float y, const uint32_t* line, uint32_t colour, float alpha);
    void DrawColour(float x, float y, const uint32_t* line, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                    float alpha);
    void DrawTransformed(float x, float y, const uint32_t* line, float sx, float sy, float angle, uint32_t colour,
                         float alpha);
    void DrawTransformedColour(float x, float y, const uint32_t* line, float sx, float sy, float angle, uint32_t c1,
                               uint32_t c2, uint32_t c3, uint32_t c4, float alpha);
    void DrawItemLine(float x, float y, const uint32_t* line, uint32_t colour, float alpha, float spacing,
                      float justifyGap, bool lineBox);

    // --- Glyph cache (file fonts) ---
    GlyphSlot* CacheAddGlyph(Glyph* glyph, uint32_t frame, bool antialiased);
    void CacheReset();

    std::string m_name;
    bool m_hasName = false;
    TexturePageEntry* m_pageEntry = nullptr;
    std::unique_ptr<TexturePageEntry> m_ownedEntry;  // the page entry a font made itself
    std::vector<Glyph*> m_glyphs;
    std::vector<std::unique_ptr<uint16_t[]>> m_ownedGlyphs;  // glyph records the font owns
    std::vector<uint8_t> m_fileData;
    FontFace* m_face = nullptr;
    GlyphCache m_cache;
    std::vector<GlyphSlot*> m_slots;  // parallel to m_glyphs, file fonts only
    float m_size = 12.0f;
    int32_t m_ascenderOffset = 0;
    int32_t m_ascender = 0;
    int32_t m_sdfSpread = 8;
    FontEffects m_effects;
    int32_t m_charset = 0;
    int32_t m_antialias = 0;
    int32_t m_first = 32;
    int32_t m_last = 128;
    int32_t m_sprite = -1;
    int32_t m_pageWidth = 0, m_pageHeight = 0;
    int32_t m_lineHeight = 0;
    int32_t m_textureIndex = -1;
    float m_xScale = 1.0f, m_yScale = 1.0f;
    bool m_bold = false, m_italic = false;
    bool m_valid = true;
    bool m_sdfEnabled = false;

private:
    int32_t FindGlyphIndex(uint32_t character) const;
    bool BuildFromFile(const char* fileName, float size, bool bold, bool italic, int32_t first, int32_t last);
    bool BuildFromData(const char* name, float size, bool bold, bool italic, int32_t first, int32_t last);
    void DrawSprite(float x, float y, const uint32_t* line, uint32_t colour, float alpha);
};

// The number of 32-bit units before the terminating 0.
int32_t Text_UTF32Length(const uint32_t* text);
// Whether the code point is white space for line breaking.
bool Text_IsSpace(uint32_t c);

// --- Module state ---

// The frame counter the glyph cache stamps cells with (the runner installs
// the engine's; tests inject their own). Without one the frame is 0.
void Font_SetFrameCounter(uint32_t (*counter)());
uint32_t Font_FrameCounter();
// The glyph-cache size new file fonts start from (font_texture_page_size).
void Font_SetTexturePageSize(int32_t size);
int32_t Font_GetTexturePageSize();
// The cache side a font starts from: the configured size kept within
// 1 .. the largest texture, halved while the cells would be more than four
// per glyph.
int32_t Font_CacheTextureSize(int64_t configured, int64_t cellWidth, int64_t cellHeight, int64_t glyphs);
// The switch that later font files render antialiased with.
void Font_SetAddAntialias(bool on);
bool Font_GetAddAntialias();
// FreeType's current SDF spread (the last value read from or set on it).
int32_t Font_CurrentSpread();
// Sets FreeType's SDF spread to the font's (logged when FreeType refuses).
void Font_SetFreeTypeSpread(const CFontBK* font);

// Starts FreeType (once) and reads its spread.
void Font_StartFreeType();
// Ends FreeType (after every file font is gone).
void Font_StopFreeType();
