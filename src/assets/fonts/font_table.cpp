#include "assets/fonts/font_table.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "assets/fonts/font.h"
#include "assets/fonts/text_draw.h"
#include "assets/sprite.h"
#include "data/containers/utf8_text.h"

namespace {

struct FontTable {
    std::vector<CFontBK*> fonts;   // owned; null for an empty slot
    std::vector<std::string> names;
    std::vector<CFontBK*> chunkFonts;  // the data file's object of each chunk slot (not owned apart from fonts)
};

FontTable& Table()
{
    static FontTable table;
    return table;
}

void DeleteSlot(int32_t index)
{
    FontTable& t = Table();
    auto i = static_cast<size_t>(index);
    CFontBK* font = t.fonts[i];
    if (font == nullptr) return;
    // A chunk font that goes is no longer the chunk's.
    for (CFontBK*& chunk : t.chunkFonts)
        if (chunk == font) chunk = nullptr;
    font->FreeTexture();
    delete font;
    t.fonts[i] = nullptr;
}

int32_t Append(std::unique_ptr<CFontBK> font)
{
    FontTable& t = Table();
    if (!font || !font->m_valid) return -1;
    const auto index = static_cast<int32_t>(t.fonts.size());
    if (t.fonts.size() == t.fonts.capacity()) {
        t.fonts.reserve(t.fonts.size() + 5);
        t.names.reserve(t.fonts.size() + 5);
    }
    char name[256];
    std::snprintf(name, sizeof name, "__newfont%d", index);
    t.fonts.push_back(font.release());
    t.names.emplace_back(name);
    return index;
}

// The characters first, first + 1, ... one per frame of the sprite.
std::string SpriteCharacters(int32_t sprite, int32_t first)
{
    std::string text;
    const CSprite* s = Sprite_Lookup(sprite);
    const int32_t frames = s != nullptr ? s->m_frameCount : 0;
    for (int32_t i = 0; i < frames; ++i) {
        char buffer[4];
        const int32_t n = UTF8_EncodeChar(buffer, static_cast<uint32_t>(first + i));
        text.append(buffer, static_cast<size_t>(n));
    }
    return text;
}

}  // namespace

CFontBK* Font_Lookup(int32_t index)
{
    const FontTable& t = Table();
    if (index < 0 || static_cast<size_t>(index) >= t.fonts.size()) return nullptr;
    return t.fonts[static_cast<size_t>(index)];
}

bool Font_Exists(int32_t index) { return Font_Lookup(index) != nullptr; }
int32_t Font_Count() { return static_cast<int32_t>(Table().fonts.size()); }
int32_t Font_ChunkCount() { return static_cast<int32_t>(Table().chunkFonts.size()); }

int32_t Font_CountLoaded()
{
    int32_t n = 0;
    for (const CFontBK* font : Table().fonts) n += font != nullptr;
    return n;
}

int32_t Font_Find(const char* name)
{
    if (name == nullptr) return -1;
    const FontTable& t = Table();
    for (size_t i = 0; i < t.fonts.size(); ++i)
        if (t.fonts[i] != nullptr && t.names[i] == name) return static_cast<int32_t>(i);
    return -1;
}

const char* Font_GetName(int32_t index)
{
    if (!Font_Exists(index)) return "<undefined>";
    return Table().names[static_cast<size_t>(index)].c_str();
}

void Font_GetIds(std::vector<int32_t>& out)
{
    const FontTable& t = Table();
    for (size_t i = 0; i < t.fonts.size(); ++i)
        if (t.fonts[i] != nullptr) out.push_back(static_cast<int32_t>(i));
}

void Font_InitFreeType()
{
    Font_StartFreeType();
    FontTable& t = Table();
    for (size_t i = 0; i < t.fonts.size(); ++i) DeleteSlot(static_cast<int32_t>(i));
    t.fonts.clear();
    t.names.clear();
    t.chunkFonts.clear();
}

void Font_SetChunkFonts(std::vector<std::unique_ptr<CFontBK>> fonts, const std::vector<const char*>& names)
{
    FontTable& t = Table();
    for (size_t i = 0; i < t.fonts.size(); ++i) DeleteSlot(static_cast<int32_t>(i));
    t.fonts.clear();
    t.names.clear();
    t.chunkFonts.clear();
    for (size_t i = 0; i < fonts.size(); ++i) {
        CFontBK* font = fonts[i].release();
        t.fonts.push_back(font);
        t.chunkFonts.push_back(font);
        t.names.emplace_back(font != nullptr && i < names.size() && names[i] != nullptr ? names[i] : "");
    }
}

void Font_FreeAll()
{
    FontTable& t = Table();
    for (size_t i = 0; i < t.fonts.size(); ++i) DeleteSlot(static_cast<int32_t>(i));
    t.fonts = {};
    t.names = {};
    t.chunkFonts = {};
    Font_StopFreeType();
}

int32_t Font_AddFromFile(const char* fileName, float size, bool bold, bool italic, int32_t first, int32_t last)
{
    return Append(CFontBK::FromFile(fileName, size, bold, italic, first, last, Font_GetAddAntialias() ? 3 : 0));
}

int32_t Font_AddSprite(int32_t sprite, int32_t first, bool proportional, int32_t separation)
{
    return Font_AddSpriteExt(sprite, SpriteCharacters(sprite, first).c_str(), proportional, separation);
}

int32_t Font_AddSpriteExt(int32_t sprite, const char* characters, bool proportional, int32_t separation)
{
    return Append(CFontBK::FromSprite(sprite, characters, proportional, separation));
}

bool Font_ReplaceSprite(int32_t index, int32_t sprite, int32_t first, bool proportional, int32_t separation)
{
    return Font_ReplaceSpriteExt(index, sprite, SpriteCharacters(sprite, first).c_str(), proportional, separation);
}

bool Font_ReplaceSpriteExt(int32_t index, int32_t sprite, const char* characters, bool proportional,
                           int32_t separation)
{
    FontTable& t = Table();
    if (index < 0 || index >= Font_Count()) return false;
    std::unique_ptr<CFontBK> font = CFontBK::FromSprite(sprite, characters, proportional, separation);
    if (!font->m_valid) return false;
    const auto i = static_cast<size_t>(index);
    CFontBK* old = t.fonts[i];
    const bool wasChunk = i < t.chunkFonts.size() && old != nullptr && t.chunkFonts[i] == old;
    DeleteSlot(index);
    t.fonts[i] = font.release();
    // The new font takes over the chunk entry of the one it replaced.
    if (wasChunk) t.chunkFonts[i] = t.fonts[i];
    return true;
}

bool Font_Delete(int32_t index)
{
    if (!Font_Exists(index)) return false;
    DeleteSlot(index);
    Table().names[static_cast<size_t>(index)].clear();
    return true;
}

void Font_Restore(int32_t index)
{
    FontTable& t = Table();
    if (index < 0 || static_cast<size_t>(index) >= t.chunkFonts.size()) return;
    const auto i = static_cast<size_t>(index);
    CFontBK* chunk = t.chunkFonts[i];
    if (t.fonts[i] == chunk) return;
    DeleteSlot(index);
    t.fonts[i] = chunk;
}

Subsystem Fonts_Subsystem()
{
    return {.name = "fonts and FreeType", .free = [] {
                GR_Text_Free();
                Font_FreeAll();
            }};
}
