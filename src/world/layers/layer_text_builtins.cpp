// The layer_text_ built-ins: text elements made, found, changed and read by
// scripts.
#include "assets/fonts/font_table.h"
#include "runtime/builtin_args.h"
#include "runtime/builtin_signature.h"
#include "runtime/error.h"
#include "runtime/function_registry.h"
#include "world/layers/layer_builtin_common.h"

namespace {

using namespace LayerBuiltin;
using Text = CLayerTextElement;

Text* Find(RValue* args) { return FindKind<Text>(TargetRoom(), KVGI32(args, 0), LAYER_ELEMENT_TEXT); }

template <class F>
void Set(RValue* result, int argc, RValue* args, const char* name, F f, double preset = -1, bool checkCount = true)
{
    RValue_SetReal(result, preset);
    if (checkCount && !CountNamed(argc, 2, name)) return;
    if (Text* e = Find(args)) f(e);
}

template <class F>
void Get(RValue* result, int argc, RValue* args, const char* name, F f, double preset = -1, bool checkCount = true)
{
    RValue_SetReal(result, preset);
    if (checkCount && !CountNamed(argc, 1, name)) return;
    if (Text* e = Find(args)) RValue_SetReal(result, f(e));
}

int32_t FontArg(RValue* args, int n) { return Arg_GetRefIndex(args, n, REFTYPE_FONT, Font_Count(), nullptr, false, false); }

BUILTIN(F_LayerTextCreate)
{
    RValue_SetReal(result, -1);
    if (!Count(argc, 5, "layer_textitem_create() - wrong number of arguments")) return;
    CRoom* room = TargetRoom();
    CLayer* layer = room != nullptr ? LayerArg(room, args, 0) : nullptr;
    if (layer == nullptr) {
        Error_Raise("layer_textitem_create() - could not find specified layer in current room\n");
        return;
    }
    const int32_t font = FontArg(args, 3);
    const float x = KVGF(args, 1), y = KVGF(args, 2);
    const char* text = KVGS(args, 4);
    auto* e = static_cast<Text*>(Layer_AllocElement(LAYER_ELEMENT_TEXT));
    e->font = font;
    e->x = x;
    e->y = y;
    e->text = text != nullptr ? text : "";
    RValue_SetReal(result, AddElement(room, layer, e));
}

BUILTIN(F_LayerTextDestroy)
{
    RValue_SetReal(result, -1);
    if (!CountNamed(argc, 1, "layer_text_destroy")) return;
    const int32_t id = KVGI32(args, 0);
    DestroyElement(TargetRoom(), id);
}

BUILTIN(F_LayerTextExists)
{
    RValue_SetReal(result, 0);
    if (!CountNamed(argc, 2, "layer_text_exists")) return;
    CLayer* layer = LayerArg(TargetRoom(), args, 0);
    if (layer != nullptr && LayerHoldsKind(layer, KVGI32(args, 1), LAYER_ELEMENT_TEXT)) RValue_SetReal(result, 1);
}

BUILTIN(F_LayerTextGetId)
{
    RValue_SetReal(result, -1);
    if (!CountNamed(argc, 2, "layer_text_get_id")) return;
    CLayer* layer = LayerArg(TargetRoom(), args, 0);
    if (layer != nullptr) RValue_SetReal(result, FindNamedOfKind(layer, KVGS(args, 1), LAYER_ELEMENT_TEXT));
}

#define TEXT_SETTER(fn, name, field, reader)                                                                     \
    BUILTIN(fn) { Set(result, argc, args, name, [&](Text* e) { e->field = reader(args, 1); }); }
#define TEXT_GETTER(fn, name, expr)                                                                               \
    BUILTIN(fn) { Get(result, argc, args, name, [](Text* e) { return double(expr); }); }

TEXT_SETTER(F_LayerTextAngle, "layer_text_angle", angle, KVGF)
TEXT_SETTER(F_LayerTextAlpha, "layer_text_alpha", alpha, KVGF)
TEXT_SETTER(F_LayerTextXOrigin, "layer_text_xorigin", xorigin, KVGF)
TEXT_SETTER(F_LayerTextYOrigin, "layer_text_yorigin", yorigin, KVGF)
TEXT_SETTER(F_LayerTextOrigin, "layer_text_origin", origin, KVGI32)
TEXT_SETTER(F_LayerTextCharSpacing, "layer_text_charspacing", charSpacing, KVGF)
TEXT_SETTER(F_LayerTextLineSpacing, "layer_text_linespacing", lineSpacing, KVGF)
TEXT_SETTER(F_LayerTextParagraphSpacing, "layer_text_paragraphspacing", paragraphSpacing, KVGF)
TEXT_SETTER(F_LayerTextFrameW, "layer_text_framew", frameWidth, KVGF)
TEXT_SETTER(F_LayerTextFrameH, "layer_text_frameh", frameHeight, KVGF)
TEXT_SETTER(F_LayerTextWrap, "layer_text_wrap", wrap, KVGB)
TEXT_SETTER(F_LayerTextWrapMode, "layer_text_wrapmode", wrapMode, KVGI32)
BUILTIN(F_LayerTextBlend)
{
    Set(result, argc, args, "layer_text_blend", [&](Text* e) { e->blend = static_cast<uint32_t>(KVGI32(args, 1)); });
}
BUILTIN(F_LayerTextFont)
{
    Set(result, argc, args, "layer_text_font", [&](Text* e) { e->font = FontArg(args, 1); }, 0);
}
BUILTIN(F_LayerTextText)
{
    Set(result, argc, args, "layer_text_text", [&](Text* e) {
        const char* text = KVGS(args, 1);
        e->text = text != nullptr ? text : "";
    }, 0);
}
BUILTIN(F_LayerTextHAlign)
{
    Set(result, argc, args, "layer_text_halign", [&](Text* e) {
        e->alignment = (e->alignment & ~0xFF) | (KVGI32(args, 1) & 0xFF);
    }, 0);
}
BUILTIN(F_LayerTextVAlign)
{
    Set(result, argc, args, "layer_text_valign", [&](Text* e) {
        e->alignment = (e->alignment & 0xFF) | ((KVGI32(args, 1) & 0xFF) << 8);
    }, 0);
}
// Position and scale take no count check. An element presented by a UI item
// changes its item instead; there are no UI layers yet.
BUILTIN(F_LayerTextX) { Set(result, argc, args, nullptr, [&](Text* e) { e->x = KVGF(args, 1); }, 0, false); }
BUILTIN(F_LayerTextY) { Set(result, argc, args, nullptr, [&](Text* e) { e->y = KVGF(args, 1); }, 0, false); }
BUILTIN(F_LayerTextXScale) { Set(result, argc, args, nullptr, [&](Text* e) { e->xscale = KVGF(args, 1); }, 0, false); }
BUILTIN(F_LayerTextYScale) { Set(result, argc, args, nullptr, [&](Text* e) { e->yscale = KVGF(args, 1); }, 0, false); }

BUILTIN(F_LayerTextGetX) { Get(result, argc, args, nullptr, [](Text* e) { return double(e->x); }, 0, false); }
BUILTIN(F_LayerTextGetY) { Get(result, argc, args, nullptr, [](Text* e) { return double(e->y); }, 0, false); }
TEXT_GETTER(F_LayerTextGetXScale, "layer_text_get_xscale", e->xscale)
TEXT_GETTER(F_LayerTextGetYScale, "layer_text_get_yscale", e->yscale)
TEXT_GETTER(F_LayerTextGetAngle, "layer_text_get_angle", e->angle)
TEXT_GETTER(F_LayerTextGetBlend, "layer_text_get_blend", e->blend)
TEXT_GETTER(F_LayerTextGetAlpha, "layer_text_get_alpha", e->alpha)
TEXT_GETTER(F_LayerTextGetXOrigin, "layer_text_get_xorigin", e->xorigin)
TEXT_GETTER(F_LayerTextGetYOrigin, "layer_text_get_yorigin", e->yorigin)
TEXT_GETTER(F_LayerTextGetOrigin, "layer_text_get_origin", e->origin)
TEXT_GETTER(F_LayerTextGetCharSpacing, "layer_text_get_charspacing", e->charSpacing)
TEXT_GETTER(F_LayerTextGetLineSpacing, "layer_text_get_linespacing", e->lineSpacing)
TEXT_GETTER(F_LayerTextGetParagraphSpacing, "layer_text_get_paragraphspacing", e->paragraphSpacing)
TEXT_GETTER(F_LayerTextGetFrameW, "layer_text_get_framew", e->frameWidth)
TEXT_GETTER(F_LayerTextGetFrameH, "layer_text_get_frameh", e->frameHeight)
TEXT_GETTER(F_LayerTextGetWrap, "layer_text_get_wrap", e->wrap ? 1 : 0)
TEXT_GETTER(F_LayerTextGetWrapMode, "layer_text_get_wrapmode", e->wrapMode)

BUILTIN(F_LayerTextGetFont)
{
    RValue_SetReal(result, 0);
    if (!CountNamed(argc, 1, "layer_text_get_font")) return;
    if (Text* e = Find(args)) RValue_SetRefValue(result, REFTYPE_FONT, e->font);
}
BUILTIN(F_LayerTextGetText)
{
    RValue_SetReal(result, 0);
    if (!CountNamed(argc, 1, "layer_text_get_text")) return;
    if (Text* e = Find(args)) RValue_SetString(result, e->text.c_str());
}
BUILTIN(F_LayerTextGetHAlign)
{
    RValue_SetReal(result, 0);
    if (!CountNamed(argc, 1, "layer_text_get_halign")) return;
    if (Text* e = Find(args)) RValue_SetInt32(result, e->alignment & 0xFF);
}
BUILTIN(F_LayerTextGetVAlign)
{
    RValue_SetReal(result, 0);
    if (!CountNamed(argc, 1, "layer_text_get_valign")) return;
    if (Text* e = Find(args)) RValue_SetInt32(result, (e->alignment >> 8) & 0xFF);
}

}  // namespace

void LayerText_Register()
{
    Function_Add("layer_text_get_id", F_LayerTextGetId, 2, true);
    Function_Add("layer_text_exists", F_LayerTextExists, 2, true);
    Function_Add("layer_text_create", F_LayerTextCreate, 5, true);
    Function_Add("layer_text_destroy", F_LayerTextDestroy, 1, true);
    Function_Add("layer_text_x", F_LayerTextX, 2, true);
    Function_Add("layer_text_y", F_LayerTextY, 2, true);
    Function_Add("layer_text_angle", F_LayerTextAngle, 2, true);
    Function_Add("layer_text_xscale", F_LayerTextXScale, 2, true);
    Function_Add("layer_text_yscale", F_LayerTextYScale, 2, true);
    Function_Add("layer_text_blend", F_LayerTextBlend, 2, true);
    Function_Add("layer_text_alpha", F_LayerTextAlpha, 2, true);
    Function_Add("layer_text_font", F_LayerTextFont, 2, true);
    Function_Add("layer_text_xorigin", F_LayerTextXOrigin, 2, true);
    Function_Add("layer_text_yorigin", F_LayerTextYOrigin, 2, true);
    Function_Add("layer_text_origin", F_LayerTextOrigin, 2, true);
    Function_Add("layer_text_text", F_LayerTextText, 2, true);
    Function_Add("layer_text_halign", F_LayerTextHAlign, 2, true);
    Function_Add("layer_text_valign", F_LayerTextVAlign, 2, true);
    Function_Add("layer_text_charspacing", F_LayerTextCharSpacing, 2, true);
    Function_Add("layer_text_linespacing", F_LayerTextLineSpacing, 2, true);
    Function_Add("layer_text_paragraphspacing", F_LayerTextParagraphSpacing, 2, true);
    Function_Add("layer_text_framew", F_LayerTextFrameW, 2, true);
    Function_Add("layer_text_frameh", F_LayerTextFrameH, 2, true);
    Function_Add("layer_text_wrap", F_LayerTextWrap, 2, true);
    Function_Add("layer_text_wrapmode", F_LayerTextWrapMode, 2, true);
    Function_Add("layer_text_get_x", F_LayerTextGetX, 1, true);
    Function_Add("layer_text_get_y", F_LayerTextGetY, 1, true);
    Function_Add("layer_text_get_xscale", F_LayerTextGetXScale, 1, true);
    Function_Add("layer_text_get_yscale", F_LayerTextGetYScale, 1, true);
    Function_Add("layer_text_get_angle", F_LayerTextGetAngle, 1, true);
    Function_Add("layer_text_get_blend", F_LayerTextGetBlend, 1, true);
    Function_Add("layer_text_get_alpha", F_LayerTextGetAlpha, 1, true);
    Function_Add("layer_text_get_font", F_LayerTextGetFont, 1, true);
    Function_Add("layer_text_get_xorigin", F_LayerTextGetXOrigin, 1, true);
    Function_Add("layer_text_get_yorigin", F_LayerTextGetYOrigin, 1, true);
    Function_Add("layer_text_get_origin", F_LayerTextGetOrigin, 1, true);
    Function_Add("layer_text_get_text", F_LayerTextGetText, 1, true);
    Function_Add("layer_text_get_halign", F_LayerTextGetHAlign, 1, true);
    Function_Add("layer_text_get_valign", F_LayerTextGetVAlign, 1, true);
    Function_Add("layer_text_get_charspacing", F_LayerTextGetCharSpacing, 1, true);
    Function_Add("layer_text_get_linespacing", F_LayerTextGetLineSpacing, 1, true);
    Function_Add("layer_text_get_paragraphspacing", F_LayerTextGetParagraphSpacing, 1, true);
    Function_Add("layer_text_get_framew", F_LayerTextGetFrameW, 1, true);
    Function_Add("layer_text_get_frameh", F_LayerTextGetFrameH, 1, true);
    Function_Add("layer_text_get_wrap", F_LayerTextGetWrap, 1, true);
    Function_Add("layer_text_get_wrapmode", F_LayerTextGetWrapMode, 1, true);
}
