#include "assets/fonts/font_builtins.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "assets/fonts/font.h"
#include "assets/fonts/font_table.h"
#include "assets/fonts/text_draw.h"
#include "assets/sprite.h"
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

BUILTIN(F_FontEnableSdf)
{
    if (CFontBK* font = FontOf(args, 0)) font->SetSDF(KVGB(args, 1));
}
BUILTIN(F_FontGetSdfEnabled)
{
    const CFontBK* font = FontOf(args, 0);
    RValue_SetReal(result, font != nullptr && font->m_sdfEnabled ? 1 : 0);
}
BUILTIN(F_FontSdfSpread)
{
    CFontBK* font = FontOf(args, 0);
    const int32_t spread = KVGI32(args, 1);
    if (font != nullptr && spread >= 2 && spread <= 32) font->SetSDFSpread(spread);
}
BUILTIN(F_FontGetSdfSpread)
{
    const CFontBK* font = FontOf(args, 0);
    RValue_SetReal(result, font != nullptr ? font->m_sdfSpread : 0);
}
BUILTIN(F_FontEnableEffects)
{
    CFontBK* font = FontOf(args, 0);
    if (font == nullptr) return;
    font->m_effects.enabled = KVGB(args, 1);
    if (argc > 2 && RValue_Kind(&args[2]) == VALUE_OBJECT) Font_SetEffects(&font->m_effects, Arg_GetStruct(args, 2));
}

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

void Font_RegisterGraphicsBuiltins()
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
    Function_Add("font_enable_sdf", F_FontEnableSdf, 2, true);
    Function_Add("font_get_sdf_enabled", F_FontGetSdfEnabled, 1, true);
    Function_Add("font_sdf_spread", F_FontSdfSpread, 2, true);
    Function_Add("font_get_sdf_spread", F_FontGetSdfSpread, 1, true);
    Function_Add("font_enable_effects", F_FontEnableEffects, -1, true);
}
