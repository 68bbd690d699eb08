#include "assets/fonts/font_builtins.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <string>

#include "assets/fonts/font.h"
#include "assets/fonts/font_table.h"
#include "assets/fonts/text_draw.h"
#include "assets/sprite.h"
#include "assets/texture_pages.h"
#include "data/arrays/array_functions.h"
#include "data/containers/utf8_text.h"
#include "runtime/console.h"
#include "runtime/gc.h"
#include "runtime/object_base.h"
#include "runtime/struct_object.h"
#include "runtime/builtin_args.h"
#include "runtime/builtin_signature.h"
#include "runtime/error.h"
#include "runtime/function_registry.h"
#include "runtime/rvalue.h"
#include "runtime/value_text.h"

namespace {

// A font argument that must lie inside the table (an empty slot is fine).
int32_t FontInRange(RValue* args, int n)
{
    return Arg_GetRefIndex(args, n, REFTYPE_FONT, Font_Count(), nullptr, false, false);
}
// A font argument read without a range check.
int32_t FontAny(RValue* args, int n) { return Arg_GetRef(args, n, REFTYPE_FONT, false); }
int32_t SpriteArg(RValue* args, int n) { return Arg_GetRef(args, n, REFTYPE_SPRITE, false); }

void SetFontRef(RValue* result, int32_t index) { RValue_SetRefValue(result, REFTYPE_FONT, index); }

// Any value as text, as the text built-ins read their string.
std::string TextArg(RValue* args, int n) { return RValue_ToDisplayText(&args[n]); }

int32_t ClampToInt(double v)
{
    if (std::isnan(v)) return 0;
    return static_cast<int32_t>(std::clamp(v, -2147483648.0, 2147483647.0));
}

CFontBK* FontOf(RValue* args, int n) { return Font_Lookup(FontInRange(args, n)); }

// --- Resource module ---

BUILTIN(F_FontAdd)
{
    const char* name = KVGS(args, 0);
    SetFontRef(result, Font_AddFromFile(name != nullptr ? name : "", KVGF(args, 1), KVGB(args, 2), KVGB(args, 3),
                                        KVGI32(args, 4), KVGI32(args, 5)));
}
BUILTIN(F_FontAddEnableAA) { Font_SetAddAntialias(KVGB(args, 0)); }
BUILTIN(F_FontAddGetEnableAA) { RValue_SetReal(result, Font_GetAddAntialias() ? 1 : 0); }
BUILTIN(F_FontAddSprite)
{
    const int32_t sprite = SpriteArg(args, 0);
    if (!Sprite_Exists(sprite)) {
        Error_Raise("Trying to create font from non-existing sprite.");
        return;
    }
    SetFontRef(result, Font_AddSprite(sprite, KVGI32(args, 1), KVGB(args, 2), KVGI32(args, 3)));
}
BUILTIN(F_FontAddSpriteExt)
{
    const int32_t sprite = SpriteArg(args, 0);
    if (!Sprite_Exists(sprite)) {
        Error_Raise("Trying to create font from non-existing sprite.");
        return;
    }
    const std::string characters = TextArg(args, 1);
    SetFontRef(result, Font_AddSpriteExt(sprite, characters.c_str(), KVGB(args, 2), KVGI32(args, 3)));
}

// The checks both replace forms share: false (raised) when they refuse.
bool CheckReplace(RValue* result, int32_t font, int32_t sprite)
{
    if (!Font_Exists(font)) {
        Error_Raise("Trying to replace non-existing font.");
        return false;
    }
    if (!Sprite_Exists(sprite)) {
        Error_Raise("Trying to replace font from non-existing sprite.");
        RValue_SetReal(result, 0);
        return false;
    }
    return true;
}

BUILTIN(F_FontReplaceSprite)
{
    const int32_t font = FontInRange(args, 0);
    if (!Font_Exists(font)) {
        CheckReplace(result, font, -1);
        return;
    }
    const int32_t sprite = SpriteArg(args, 1);
    if (!CheckReplace(result, font, sprite)) return;
    RValue_SetReal(result, Font_ReplaceSprite(font, sprite, KVGI32(args, 2), KVGB(args, 3), KVGI32(args, 4)) ? 1 : 0);
}
BUILTIN(F_FontReplaceSpriteExt)
{
    const int32_t font = FontInRange(args, 0);
    if (!Font_Exists(font)) {
        CheckReplace(result, font, -1);
        return;
    }
    const int32_t sprite = SpriteArg(args, 1);
    if (!CheckReplace(result, font, sprite)) return;
    const std::string characters = TextArg(args, 2);
    RValue_SetReal(result,
                   Font_ReplaceSpriteExt(font, sprite, characters.c_str(), KVGB(args, 3), KVGI32(args, 4)) ? 1 : 0);
}
BUILTIN(F_FontDelete)
{
    const int32_t font = FontInRange(args, 0);
    if (Font_Exists(font)) {
        Font_Delete(font);
        RValue_SetReal(result, 1);
        return;
    }
    Error_Raise("Trying to delete non-existing font.");
    RValue_SetReal(result, 0);
}
BUILTIN(F_FontExists) { RValue_SetReal(result, Font_Exists(Arg_GetRef(args, 0, REFTYPE_FONT, true)) ? 1 : 0); }
BUILTIN(F_FontGetName) { RValue_SetString(result, Font_GetName(FontAny(args, 0))); }
BUILTIN(F_FontGetFontName)
{
    const CFontBK* font = FontOf(args, 0);
    RValue_SetString(result, font != nullptr ? font->m_name.c_str() : "");
}
BUILTIN(F_FontGetSize)
{
    const CFontBK* font = FontOf(args, 0);
    RValue_SetReal(result, font != nullptr ? font->m_size : 0);
}
BUILTIN(F_FontGetBold)
{
    const CFontBK* font = FontOf(args, 0);
    RValue_SetReal(result, font != nullptr && font->m_bold ? 1 : 0);
}
BUILTIN(F_FontGetItalic)
{
    const CFontBK* font = FontOf(args, 0);
    RValue_SetReal(result, font != nullptr && font->m_italic ? 1 : 0);
}
BUILTIN(F_FontGetFirst)
{
    const CFontBK* font = FontOf(args, 0);
    RValue_SetReal(result, font != nullptr ? font->m_first : -1);
}
BUILTIN(F_FontGetLast)
{
    const CFontBK* font = FontOf(args, 0);
    RValue_SetReal(result, font != nullptr ? font->m_last : -1);
}
BUILTIN(F_FontSetCacheSize) { RValue_SetReal(result, 0); }

// --- Graphics module: text ---

BUILTIN(F_DrawText)
{
    const std::string text = TextArg(args, 2);
    GR_Text_Draw(KVGF(args, 0), KVGF(args, 1), text.c_str(), -1, -1);
}
BUILTIN(F_DrawTextExt)
{
    const std::string text = TextArg(args, 2);
    GR_Text_Draw(KVGF(args, 0), KVGF(args, 1), text.c_str(), KVGI32(args, 3), KVGI32(args, 4));
}
BUILTIN(F_DrawTextColour)
{
    const std::string text = TextArg(args, 2);
    GR_Text_DrawColour(KVGF(args, 0), KVGF(args, 1), text.c_str(), -1, -1, KVGU32(args, 3), KVGU32(args, 4),
                       KVGU32(args, 5), KVGU32(args, 6), KVGF(args, 7));
}
BUILTIN(F_DrawTextExtColour)
{
    const std::string text = TextArg(args, 2);
    GR_Text_DrawColour(KVGF(args, 0), KVGF(args, 1), text.c_str(), KVGI32(args, 3), KVGI32(args, 4), KVGU32(args, 5),
                       KVGU32(args, 6), KVGU32(args, 7), KVGU32(args, 8), KVGF(args, 9));
}
BUILTIN(F_DrawTextTransformed)
{
    const std::string text = TextArg(args, 2);
    GR_Text_DrawTransformed(KVGF(args, 0), KVGF(args, 1), text.c_str(), -1, -1, KVGF(args, 3), KVGF(args, 4),
                            KVGF(args, 5));
}
BUILTIN(F_DrawTextExtTransformed)
{
    const std::string text = TextArg(args, 2);
    GR_Text_DrawTransformed(KVGF(args, 0), KVGF(args, 1), text.c_str(), KVGI32(args, 3), KVGI32(args, 4),
                            KVGF(args, 5), KVGF(args, 6), KVGF(args, 7));
}
BUILTIN(F_DrawTextTransformedColour)
{
    const std::string text = TextArg(args, 2);
    GR_Text_DrawTransformedColour(KVGF(args, 0), KVGF(args, 1), text.c_str(), -1, -1, KVGF(args, 3), KVGF(args, 4),
                                  KVGF(args, 5), KVGU32(args, 6), KVGU32(args, 7), KVGU32(args, 8), KVGU32(args, 9),
                                  KVGF(args, 10));
}
BUILTIN(F_DrawTextExtTransformedColour)
{
    const std::string text = TextArg(args, 2);
    GR_Text_DrawTransformedColour(KVGF(args, 0), KVGF(args, 1), text.c_str(), KVGI32(args, 3), KVGI32(args, 4),
                                  KVGF(args, 5), KVGF(args, 6), KVGF(args, 7), KVGU32(args, 8), KVGU32(args, 9),
                                  KVGU32(args, 10), KVGU32(args, 11), KVGF(args, 12));
}
BUILTIN(F_StringWidth)
{
    const std::string text = TextArg(args, 0);
    RValue_SetReal(result, GR_Text_StringWidth(text.c_str(), -1, 0));
}
BUILTIN(F_StringHeight)
{
    const std::string text = TextArg(args, 0);
    RValue_SetReal(result, GR_Text_StringHeight(text.c_str(), -1, -1));
}
BUILTIN(F_StringWidthExt)
{
    // The separation is read (and checked) like the width; the width of a
    // text does not depend on it.
    const std::string text = TextArg(args, 0);
    [[maybe_unused]] const int32_t separation = ClampToInt(KVGR(args, 1));
    RValue_SetReal(result, GR_Text_StringWidth(text.c_str(), ClampToInt(KVGR(args, 2)), 0));
}
BUILTIN(F_StringHeightExt)
{
    const std::string text = TextArg(args, 0);
    RValue_SetReal(result, GR_Text_StringHeight(text.c_str(), ClampToInt(KVGR(args, 1)), ClampToInt(KVGR(args, 2))));
}

// --- Graphics module: fonts ---

// The font of a checked reference, raising the text when the slot is empty.
CFontBK* ExistingFont(RValue* args, int n, const char* missing)
{
    const int32_t index = FontInRange(args, n);
    CFontBK* font = Font_Exists(index) ? Font_Lookup(index) : nullptr;
    if (font == nullptr) Error_Raise("%s", missing);
    return font;
}

void SetPointer(RValue* result, intptr_t value)
{
    RValue_Release(result);
    result->ptr = reinterpret_cast<void*>(value);
    result->flags = 0;
    result->kind = VALUE_PTR;
}

void SetReals(RValue* result, std::initializer_list<double> values)
{
    RValueArray* array = Array_NewValue(result, static_cast<int32_t>(values.size()));
    int32_t i = 0;
    for (double v : values) RValue_SetReal(Array_ElementAt(array, i++), v);
}

// A glyph's struct of font_get_info.
void GlyphInfo(KVObjectBase* glyphs, const CFontBK& font, const Glyph& glyph, int32_t position)
{
    char name[16];
    const int32_t length = UTF8_EncodeChar(name, glyph.character);
    name[length > 0 ? length : 0] = '\0';
    if (name[0] == '\0') std::snprintf(name, sizeof name, "NP%d", position);

    ScopedValue holder;
    KVObjectBase* info = Struct_CreatePlain(&holder.value);
    GCRootScope root(info);
    if (font.m_sprite >= 0) {
        // A sprite font's record keeps its frame in the width field.
        Struct_SetInt(info, "char", glyph.w, 0);
    } else {
        const TexturePageEntry* entry = font.m_pageEntry;
        Struct_SetInt(info, "char", glyph.character, 0);
        Struct_SetReal(info, "x", glyph.x + (entry != nullptr ? entry->sourceX : 0), 0);
        Struct_SetReal(info, "y", glyph.y + (entry != nullptr ? entry->sourceY : 0), 0);
        Struct_SetInt(info, "w", glyph.w, 0);
        Struct_SetInt(info, "h", glyph.h, 0);
        Struct_SetInt(info, "shift", glyph.shift, 0);
        Struct_SetInt(info, "offset", glyph.offset, 0);
        Struct_SetInt(info, "yoffset", glyph.yOffset, 0);
        if (glyph.kerningCount > 0) {
            ScopedValue kerning;
            RValueArray* array = Array_NewValue(&kerning.value, 2 * glyph.kerningCount);
            for (int32_t i = 0; i < 2 * glyph.kerningCount; ++i)
                RValue_SetReal(Array_ElementAt(array, i), glyph.Pairs()[i]);
            Struct_SetValue(info, "kerning", &kerning.value, 0);
        }
    }
    Struct_SetValue(glyphs, name, &holder.value, 0);
}

BUILTIN(F_FontGetInfo)
{
    const CFontBK* font = Font_Lookup(FontInRange(args, 0));
    if (font == nullptr) return;
    KVObjectBase* info = Struct_CreatePlain(result);
    GCRootScope root(info);
    Struct_SetInt(info, "ascenderOffset", font->m_ascenderOffset, 0);
    Struct_SetInt(info, "ascender", font->m_ascender, 0);
    Struct_SetReal(info, "size", font->m_size, 0);
    {
        ScopedValue sprite;
        RValue_SetRefValue(&sprite.value, REFTYPE_SPRITE, font->m_sprite);
        Struct_SetValue(info, "spriteIndex", &sprite.value, 0);
    }
    Struct_SetInt(info, "texture", font->m_pageEntry != nullptr ? font->m_pageEntry->texture : font->m_textureIndex, 0);
    Struct_SetString(info, "name", font->m_name.c_str(), 0);
    Struct_SetBool(info, "bold", font->m_bold ? 1 : 0, 0);
    Struct_SetBool(info, "italic", font->m_italic ? 1 : 0, 0);
    Struct_SetBool(info, "freetype", font->IsFreeTypeFont() ? 1 : 0, 0);
    Struct_SetInt(info, "sdfSpread", font->m_sdfSpread, 0);
    Struct_SetBool(info, "sdfEnabled", font->m_sdfEnabled ? 1 : 0, 0);
    Struct_SetBool(info, "effectsEnabled", font->GetEffects().enabled ? 1 : 0, 0);
    {
        ScopedValue params;
        Font_GetEffects(font->GetEffects(), Struct_CreatePlain(&params.value));
        Struct_SetValue(info, "effectParams", &params.value, 0);
    }
    ScopedValue glyphs;
    KVObjectBase* table = Struct_CreatePlain(&glyphs.value);
    {
        GCRootScope tableRoot(table);
        for (size_t i = 0; i < font->m_glyphs.size(); ++i)
            GlyphInfo(table, *font, *font->m_glyphs[i], static_cast<int32_t>(i));
    }
    Struct_SetValue(info, "glyphs", &glyphs.value, 0);
}

BUILTIN(F_FontGetUvs)
{
    const CFontBK* font = ExistingFont(args, 0, "trying to get texture from non-existing font");
    if (font == nullptr) return;
    const TexturePageEntry* entry = font->m_pageEntry;
    const TextureRecord* record =
        entry != nullptr ? GR_Texture_Get(entry->texture, true, false, false, true) : nullptr;
    if (record == nullptr || record->deviceWidth <= 0 || record->deviceHeight <= 0) {
        SetReals(result, {0, 0, 1, 1});
        return;
    }
    const float w = record->deviceWidth, h = record->deviceHeight;
    SetReals(result, {entry->sourceX / w, entry->sourceY / h, (entry->sourceX + entry->sourceWidth) / w,
                      (entry->sourceY + entry->sourceHeight) / h});
}

BUILTIN(F_FontGetTexture)
{
    const CFontBK* font = ExistingFont(args, 0, "trying to get texture from non-existing font");
    if (font != nullptr) SetPointer(result, font->GetTexturePage());
}

BUILTIN(F_FontCacheGlyph)
{
    CFontBK* font = ExistingFont(args, 0, "trying to get texture from non-existing font");
    if (font == nullptr) return;
    const Glyph* glyph = font->GetGlyph(static_cast<uint32_t>(KVGI32(args, 1)), true);
    if (glyph == nullptr) return;
    const TexturePageEntry* entry = font->m_pageEntry;
    KVObjectBase* position = Struct_CreatePlain(result);
    GCRootScope root(position);
    Struct_SetReal(position, "x", glyph->x + (entry != nullptr ? entry->sourceX : 0), 0);
    Struct_SetReal(position, "y", glyph->y + (entry != nullptr ? entry->sourceY : 0), 0);
}

BUILTIN(F_FontEnableSdf)
{
    CFontBK* font = ExistingFont(args, 0, "font_enable_sdf() - font not found");
    if (font == nullptr) return;
    if (!font->IsFreeTypeFont()) {
        Error_Raise("font_enable_sdf() - SDF rendering mode can only be dynamically enabled\\disabled for freetype "
                    "fonts added using font_add()");
        return;
    }
    font->SetSDF(KVGB(args, 1));
}
BUILTIN(F_FontGetSdfEnabled)
{
    const CFontBK* font = ExistingFont(args, 0, "font_get_sdf_enabled() - font not found");
    if (font != nullptr) RValue_SetReal(result, font->m_sdfEnabled ? 1 : 0);
}
BUILTIN(F_FontSdfSpread)
{
    CFontBK* font = ExistingFont(args, 0, "font_sdf_spread() - font not found");
    if (font == nullptr) return;
    if (!font->IsFreeTypeFont()) {
        Error_Raise("font_sdf_spread() - SDF spread value can only be changed for freetype fonts added using "
                    "font_add()");
        return;
    }
    constexpr int32_t kLowest = 2, kHighest = 32;
    const int32_t spread = KVGI32(args, 1);
    if (spread < kLowest || spread > kHighest) {
        g_pDebugConsole->Output("font_sdf_spread() - specified spread value %d out of range (must be between %d and "
                                "%d)\n",
                                spread, kLowest, kHighest);
        return;
    }
    font->SetSDFSpread(spread);
}
BUILTIN(F_FontGetSdfSpread)
{
    const CFontBK* font = ExistingFont(args, 0, "font_get_sdf_spread() - font not found");
    if (font != nullptr) RValue_SetReal(result, font->m_sdfSpread);
}
BUILTIN(F_FontEnableEffects)
{
    const int32_t index = KVGI32(args, 0);
    CFontBK* font = Font_Exists(index) ? Font_Lookup(index) : nullptr;
    if (font == nullptr) {
        Error_Raise("font_enable_effects() - font not found");
        return;
    }
    font->m_effects.enabled = KVGB(args, 1);
    if (argc > 2 && RValue_Kind(&args[2]) == VALUE_OBJECT) Font_SetEffects(&font->m_effects, Arg_GetStruct(args, 2));
}

// --- Graphics module: text state ---

BUILTIN(F_DrawSetFont) { GR_Text_SetFont(FontAny(args, 0)); }
// The index as 32 unsigned bits: no font shows as 0xFFFFFFFF.
BUILTIN(F_DrawGetFont) { SetFontRef(result, GR_Text_GetFont()); }
BUILTIN(F_DrawSetHAlign) { GR_Text_SetHAlign(KVGI32(args, 0)); }
BUILTIN(F_DrawGetHAlign) { RValue_SetReal(result, GR_Text_GetHAlign()); }
BUILTIN(F_DrawSetVAlign) { GR_Text_SetVAlign(KVGI32(args, 0)); }
BUILTIN(F_DrawGetVAlign) { RValue_SetReal(result, GR_Text_GetVAlign()); }

}  // namespace

void Font_RegisterResourceBuiltins()
{
    Function_Add("font_set_cache_size", F_FontSetCacheSize, 2, true);
    Function_Add("font_exists", F_FontExists, 1, true);
    Function_Add("font_get_name", F_FontGetName, 1, true);
    Function_Add("font_get_fontname", F_FontGetFontName, 1, true);
    Function_Add("font_get_size", F_FontGetSize, 1, true);
    Function_Add("font_get_bold", F_FontGetBold, 1, true);
    Function_Add("font_get_italic", F_FontGetItalic, 1, true);
    Function_Add("font_get_first", F_FontGetFirst, 1, true);
    Function_Add("font_get_last", F_FontGetLast, 1, true);
    Function_Add("font_add_enable_aa", F_FontAddEnableAA, 1, true);
    Function_Add("font_add_get_enable_aa", F_FontAddGetEnableAA, 0, true);
    Function_Add("font_add", F_FontAdd, 6, true);
    Function_Add("font_add_sprite", F_FontAddSprite, 4, true);
    Function_Add("font_add_sprite_ext", F_FontAddSpriteExt, 4, true);
    Function_Add("font_replace_sprite", F_FontReplaceSprite, 5, true);
    Function_Add("font_replace_sprite_ext", F_FontReplaceSpriteExt, 5, true);
    Function_Add("font_delete", F_FontDelete, 1, true);
}

void Font_AddInfoRows()
{
    Function_Add("font_get_uvs", F_FontGetUvs, 1, true);
    Function_Add("font_get_info", F_FontGetInfo, 1, true);
    Function_Add("font_cache_glyph", F_FontCacheGlyph, 2, true);
    Function_Add("font_get_texture", F_FontGetTexture, 1, true);
    Function_Add("font_enable_sdf", F_FontEnableSdf, 2, true);
    Function_Add("font_get_sdf_enabled", F_FontGetSdfEnabled, 1, true);
    Function_Add("font_sdf_spread", F_FontSdfSpread, 2, true);
    Function_Add("font_get_sdf_spread", F_FontGetSdfSpread, 1, true);
    Function_Add("font_enable_effects", F_FontEnableEffects, -1, true);
}

void Text_AddStateRows()
{
    Function_Add("draw_get_font", F_DrawGetFont, 0, true);
    Function_Add("draw_set_font", F_DrawSetFont, 1, true);
    Function_Add("draw_get_halign", F_DrawGetHAlign, 0, true);
    Function_Add("draw_set_halign", F_DrawSetHAlign, 1, true);
    Function_Add("draw_get_valign", F_DrawGetVAlign, 0, true);
    Function_Add("draw_set_valign", F_DrawSetVAlign, 1, true);
}

void Text_AddDrawRows()
{
    Function_Add("string_width", F_StringWidth, 1, true);
    Function_Add("string_height", F_StringHeight, 1, true);
    Function_Add("string_width_ext", F_StringWidthExt, 3, true);
    Function_Add("string_height_ext", F_StringHeightExt, 3, true);
    Function_Add("draw_text", F_DrawText, 3, true);
    Function_Add("draw_text_ext", F_DrawTextExt, 5, true);
    Function_Add("draw_text_transformed", F_DrawTextTransformed, 6, true);
    Function_Add("draw_text_ext_transformed", F_DrawTextExtTransformed, 8, true);
    Function_Add("draw_text_color", F_DrawTextColour, 8, true);
    Function_Add("draw_text_colour", F_DrawTextColour, 8, true);
    Function_Add("draw_text_transformed_color", F_DrawTextTransformedColour, 11, true);
    Function_Add("draw_text_transformed_colour", F_DrawTextTransformedColour, 11, true);
    Function_Add("draw_text_ext_color", F_DrawTextExtColour, 10, true);
    Function_Add("draw_text_ext_colour", F_DrawTextExtColour, 10, true);
    Function_Add("draw_text_ext_transformed_color", F_DrawTextExtTransformedColour, 13, true);
    Function_Add("draw_text_ext_transformed_colour", F_DrawTextExtTransformedColour, 13, true);
}

void Font_RegisterGraphicsBuiltins()
{
    Font_AddInfoRows();
    Text_AddStateRows();
    Text_AddDrawRows();
}
