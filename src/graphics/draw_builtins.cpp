#include "graphics/draw_builtins.h"

#include <algorithm>
#include <memory>
#include <string>

#include "data/types/padded_args.h"
#include "graphics/colour_helpers.h"
#include "graphics/draw_state.h"
#include "graphics/primitives.h"
#include "graphics/surfaces/surface_pixels.h"
#include "runtime/builtin_args.h"
#include "runtime/error.h"
#include "runtime/function_registry.h"

namespace {

struct DrawSwitches {
    bool drawEvent = true;
    bool svgAA = false;
    float svgAALevel = 1.0f;
    bool swfAA = false;
    float swfAALevel = 1.0f;
    bool skeletonBlendModes = false;
    bool skeletonBlendOverride = true;
};
DrawSwitches s_switches;

DrawGetPixelHooks s_pixelHooks;

// A colour as its 32 bits, whether given as a signed or an unsigned number.
uint32_t Colour(RValue* args, int n) { return static_cast<uint32_t>(KVGI64(args, n)); }

bool Given(const RValue* args, int argc, int n) { return n < argc && RValue_Kind(&args[n]) != VALUE_UNDEFINED; }

void GetPixelExt(RValue* result, RValue* args)
{
    RValue_SetReal(result, 0.0);
    const float x = KVGF(args, 0);
    const float y = KVGF(args, 1);
    int32_t wx = static_cast<int32_t>(x + (x < 0 ? -0.5f : 0.5f));
    int32_t wy = static_cast<int32_t>(y + (y < 0 ? -0.5f : 0.5f));
    if (s_pixelHooks.roomToWindow != nullptr) s_pixelHooks.roomToWindow(x, y, &wx, &wy);
    int32_t format = 0;
    std::unique_ptr<uint8_t[]> pixel = Graphics_ReadPixels(wx, wy, 1, 1, &format);
    if (pixel == nullptr) return;
    Pixel_ToValue(result, pixel.get(), format);
}

}  // namespace

DrawGetPixelHooks& Draw_GetPixelHooks() { return s_pixelHooks; }

bool Draw_EventEnabled() { return s_switches.drawEvent; }
void Draw_SetEventEnabled(bool on) { s_switches.drawEvent = on; }
bool Draw_SkeletonBlendModes() { return s_switches.skeletonBlendModes; }
bool Draw_SkeletonBlendOverride() { return s_switches.skeletonBlendOverride; }
float Draw_SvgAALevel() { return s_switches.svgAA ? s_switches.svgAALevel : 0.0f; }
float Draw_SwfAALevel() { return s_switches.swfAA ? s_switches.swfAALevel : 0.0f; }
void DrawSwitches_Reset() { s_switches = DrawSwitches{}; }

// --- Colour and state ---

BUILTIN(F_DrawSetColour)
{
    PaddedArgs<1> padded(argc, args);
    GR_Draw_SetColour(Colour(padded.get(), 0));
}

BUILTIN(F_DrawGetColour) { RValue_SetReal(result, static_cast<double>(GR_Draw_GetColour() & 0xFFFFFFu)); }

BUILTIN(F_DrawSetAlpha)
{
    PaddedArgs<1> padded(argc, args);
    GR_Draw_SetAlpha(KVGF(padded.get(), 0));
}

BUILTIN(F_DrawGetAlpha) { RValue_SetReal(result, GR_Draw_GetAlphaByte() / 255.0); }

BUILTIN(F_DrawSetCirclePrecision)
{
    PaddedArgs<1> padded(argc, args);
    GR_Draw_SetCirclePrecision(KVGI32(padded.get(), 0));
}

BUILTIN(F_DrawGetCirclePrecision) { RValue_SetReal(result, GR_Draw_GetCirclePrecision()); }

BUILTIN(F_MakeColourRGB)
{
    PaddedArgs<3> padded(argc, args);
    const int64_t r = KVGI32(padded.get(), 0);
    const int64_t g = KVGI32(padded.get(), 1);
    const int64_t b = KVGI32(padded.get(), 2);
    RValue_SetReal(result, static_cast<double>(r + g * 256 + b * 65536));
}

BUILTIN(F_MakeColourHSV)
{
    PaddedArgs<3> padded(argc, args);
    const HsvColour hsv = HsvColour_Set(KVGF(padded.get(), 0), KVGF(padded.get(), 1), KVGF(padded.get(), 2));
    RValue_SetReal(result, static_cast<double>(Colour_HsvToRgb(hsv)));
}

BUILTIN(F_MergeColour)
{
    PaddedArgs<3> padded(argc, args);
    const uint32_t merged = Colour_Lerp(Colour(padded.get(), 0), Colour(padded.get(), 1), KVGF(padded.get(), 2));
    RValue_SetReal(result, static_cast<double>(merged & 0xFFFFFFu));
}

BUILTIN(F_ColourGetRed)
{
    PaddedArgs<1> padded(argc, args);
    RValue_SetReal(result, Colour(padded.get(), 0) & 0xFFu);
}

BUILTIN(F_ColourGetGreen)
{
    PaddedArgs<1> padded(argc, args);
    RValue_SetReal(result, (Colour(padded.get(), 0) >> 8) & 0xFFu);
}

BUILTIN(F_ColourGetBlue)
{
    PaddedArgs<1> padded(argc, args);
    RValue_SetReal(result, (Colour(padded.get(), 0) >> 16) & 0xFFu);
}

BUILTIN(F_ColourGetHue)
{
    PaddedArgs<1> padded(argc, args);
    RValue_SetReal(result, Colour_RgbToHsv(Colour(padded.get(), 0)).hue);
}

BUILTIN(F_ColourGetSaturation)
{
    PaddedArgs<1> padded(argc, args);
    RValue_SetReal(result, Colour_RgbToHsv(Colour(padded.get(), 0)).saturation);
}

BUILTIN(F_ColourGetValue)
{
    PaddedArgs<1> padded(argc, args);
    RValue_SetReal(result, Colour_RgbToHsv(Colour(padded.get(), 0)).value);
}

uint32_t GR_ColourGetRed(uint32_t colour) { return colour & 0xFFu; }
uint32_t GR_ColourGetGreen(uint32_t colour) { return (colour >> 8) & 0xFFu; }
uint32_t GR_ColourGetBlue(uint32_t colour) { return (colour >> 16) & 0xFFu; }
int64_t GR_MakeColourRGB(int32_t red, int32_t green, int32_t blue)
{
    return static_cast<int64_t>(red) + static_cast<int64_t>(green) * 256 + static_cast<int64_t>(blue) * 65536;
}

// --- Clears ---

BUILTIN(F_DrawClear)
{
    PaddedArgs<1> padded(argc, args);
    GR_Draw_Clear(Colour(padded.get(), 0) | 0xFF000000u);
}

BUILTIN(F_DrawClearAlpha)
{
    PaddedArgs<2> padded(argc, args);
    GR_Draw_ClearAlpha(Colour(padded.get(), 0), KVGF(padded.get(), 1));
}

BUILTIN(F_DrawClearDepth)
{
    if (argc != 1) {
        Error_Raise("draw_clear_depth() - should be passed a single parameter");
        return;
    }
    GR_Draw_ClearDepth(KVGF(args, 0));
}

BUILTIN(F_DrawClearStencil)
{
    if (argc != 1) {
        Error_Raise("draw_clear_stencil() - should be passed a single parameter");
        return;
    }
    GR_Draw_ClearStencil(KVGI32(args, 0));
}

BUILTIN(F_DrawClearExt)
{
    PaddedArgs<4> padded(argc, args);
    RValue* a = padded.get();
    const bool colourGiven = Given(a, argc, 0);
    const bool alphaGiven = Given(a, argc, 1);
    if (colourGiven && !alphaGiven) {
        Error_Raise("draw_clear_ext() - argument alpha must be specified if argument col is not undefined");
        return;
    }
    if (alphaGiven && !colourGiven) {
        Error_Raise("draw_clear_ext() - argument col must be specified if argument alpha is not undefined");
        return;
    }
    const bool depthGiven = Given(a, argc, 2);
    const bool stencilGiven = Given(a, argc, 3);
    uint32_t colour = 0;
    if (colourGiven)
        colour = (Colour(a, 0) & 0xFFFFFFu) | static_cast<uint32_t>(Colour_AlphaToByte(KVGF(a, 1))) << 24;
    const float depth = depthGiven ? KVGF(a, 2) : 1.0f;
    const int32_t stencil = stencilGiven ? KVGI32(a, 3) : 0;
    GR_Draw_ClearExt(colourGiven, colour, depthGiven, depth, stencilGiven, stencil);
}

// --- Shapes ---

#define F(n) KVGF(a, n)
#define I(n) Colour(a, n)
#define B(n) KVGB(a, n)

BUILTIN(F_DrawPoint)
{
    PaddedArgs<2> padded(argc, args);
    RValue* a = padded.get();
    GR_Draw_Point(F(0), F(1));
}

BUILTIN(F_DrawPointColour)
{
    PaddedArgs<3> padded(argc, args);
    RValue* a = padded.get();
    GR_Draw_PointColour(F(0), F(1), I(2));
}

BUILTIN(F_DrawLine)
{
    PaddedArgs<4> padded(argc, args);
    RValue* a = padded.get();
    GR_Draw_Line(F(0), F(1), F(2), F(3));
}

BUILTIN(F_DrawLineColour)
{
    PaddedArgs<6> padded(argc, args);
    RValue* a = padded.get();
    GR_Draw_LineColour(F(0), F(1), F(2), F(3), I(4), I(5));
}

BUILTIN(F_DrawLineWidth)
{
    PaddedArgs<5> padded(argc, args);
    RValue* a = padded.get();
    GR_Draw_LineWidth(F(0), F(1), F(2), F(3), F(4));
}

BUILTIN(F_DrawLineWidthColour)
{
    PaddedArgs<7> padded(argc, args);
    RValue* a = padded.get();
    GR_Draw_LineWidthColour(F(0), F(1), F(2), F(3), F(4), I(5), I(6));
}

BUILTIN(F_DrawRectangle)
{
    PaddedArgs<5> padded(argc, args);
    RValue* a = padded.get();
    GR_Draw_Rectangle(F(0), F(1), F(2), F(3), B(4));
}

BUILTIN(F_DrawRectangleColour)
{
    PaddedArgs<9> padded(argc, args);
    RValue* a = padded.get();
    GR_Draw_RectangleColour(F(0), F(1), F(2), F(3), I(4), I(5), I(6), I(7), B(8));
}

BUILTIN(F_DrawRoundRect)
{
    PaddedArgs<5> padded(argc, args);
    RValue* a = padded.get();
    GR_Draw_RoundRect(F(0), F(1), F(2), F(3), 10, 10, B(4));
}

BUILTIN(F_DrawRoundRectColour)
{
    PaddedArgs<7> padded(argc, args);
    RValue* a = padded.get();
    GR_Draw_RoundRectColourAlpha(F(0), F(1), F(2), F(3), 10, 10, I(4), I(5), B(6));
}

BUILTIN(F_DrawRoundRectExt)
{
    PaddedArgs<7> padded(argc, args);
    RValue* a = padded.get();
    GR_Draw_RoundRect(F(0), F(1), F(2), F(3), F(4), F(5), F(6) > 0.0f);
}

BUILTIN(F_DrawRoundRectColourExt)
{
    PaddedArgs<9> padded(argc, args);
    RValue* a = padded.get();
    GR_Draw_RoundRectColourAlpha(F(0), F(1), F(2), F(3), F(4), F(5), I(6), I(7), B(8));
}

BUILTIN(F_DrawTriangle)
{
    PaddedArgs<7> padded(argc, args);
    RValue* a = padded.get();
    GR_Draw_Triangle(F(0), F(1), F(2), F(3), F(4), F(5), F(6) > 0.0f);
}

BUILTIN(F_DrawTriangleColour)
{
    PaddedArgs<10> padded(argc, args);
    RValue* a = padded.get();
    GR_Draw_TriangleColour(F(0), F(1), F(2), F(3), F(4), F(5), I(6), I(7), I(8), B(9));
}

BUILTIN(F_DrawCircle)
{
    PaddedArgs<4> padded(argc, args);
    RValue* a = padded.get();
    GR_Draw_Circle(F(0), F(1), F(2), B(3));
}

BUILTIN(F_DrawCircleColour)
{
    PaddedArgs<6> padded(argc, args);
    RValue* a = padded.get();
    GR_Draw_CircleColour(F(0), F(1), F(2), I(3), I(4), B(5));
}

BUILTIN(F_DrawEllipse)
{
    PaddedArgs<5> padded(argc, args);
    RValue* a = padded.get();
    GR_Draw_Ellipse(F(0), F(1), F(2), F(3), B(4));
}

BUILTIN(F_DrawEllipseColour)
{
    PaddedArgs<7> padded(argc, args);
    RValue* a = padded.get();
    GR_Draw_EllipseColourAlpha(F(0), F(1), F(2), F(3), I(4), I(5), B(6));
}

BUILTIN(F_DrawArrow)
{
    PaddedArgs<5> padded(argc, args);
    RValue* a = padded.get();
    GR_Draw_Arrow(F(0), F(1), F(2), F(3), F(4));
}

BUILTIN(F_DrawButton)
{
    PaddedArgs<5> padded(argc, args);
    RValue* a = padded.get();
    GR_Draw_Button(F(0), F(1), F(2), F(3), B(4));
}

BUILTIN(F_DrawHealthbar)
{
    PaddedArgs<11> padded(argc, args);
    RValue* a = padded.get();
    const uint32_t cMin = I(6);
    const uint32_t cMax = I(7);
    GR_Draw_Healthbar(F(0), F(1), F(2), F(3), F(4), I(5), cMin, Colour_Lerp(cMin, cMax, 0.5f) & 0xFFFFFFu, cMax,
                      KVGI32(a, 8), B(9), B(10));
}

// --- The primitive a script builds ---

BUILTIN(F_DrawPrimitiveBegin)
{
    PaddedArgs<1> padded(argc, args);
    GR_Draw_PrimitiveBegin(KVGI32(padded.get(), 0), -1, nullptr);
}

BUILTIN(F_DrawVertex)
{
    PaddedArgs<2> padded(argc, args);
    RValue* a = padded.get();
    GR_Draw_Vertex(F(0), F(1));
}

BUILTIN(F_DrawVertexColour)
{
    PaddedArgs<4> padded(argc, args);
    RValue* a = padded.get();
    GR_Draw_VertexColour(F(0), F(1), I(2), F(3));
}

BUILTIN(F_DrawVertexTexture)
{
    PaddedArgs<4> padded(argc, args);
    RValue* a = padded.get();
    GR_Draw_VertexTexture(F(0), F(1), F(2), F(3));
}

BUILTIN(F_DrawVertexTextureColour)
{
    PaddedArgs<6> padded(argc, args);
    RValue* a = padded.get();
    GR_Draw_VertexTextureColour(F(0), F(1), F(2), F(3), I(4), F(5));
}

BUILTIN(F_DrawPrimitiveEnd) { GR_Draw_PrimitiveEnd(); }

#undef F
#undef I
#undef B

// --- Pixel read-back ---

BUILTIN(F_DrawGetPixelExt)
{
    PaddedArgs<2> padded(argc, args);
    GetPixelExt(result, padded.get());
}

BUILTIN(F_DrawGetPixel)
{
    PaddedArgs<2> padded(argc, args);
    GetPixelExt(result, padded.get());
    Pixel_DropAlpha(result);
}

// --- Switches ---

BUILTIN(F_DrawEnableDrawEvent)
{
    PaddedArgs<1> padded(argc, args);
    s_switches.drawEvent = KVGB(padded.get(), 0);
}

BUILTIN(F_DrawEnableSvgAA)
{
    PaddedArgs<1> padded(argc, args);
    s_switches.svgAA = KVGB(padded.get(), 0);
}

BUILTIN(F_DrawSetSvgAALevel)
{
    PaddedArgs<1> padded(argc, args);
    s_switches.svgAALevel = std::clamp(KVGF(padded.get(), 0), 0.0f, 1.0f);
}

BUILTIN(F_DrawGetSvgAALevel) { RValue_SetReal(result, s_switches.svgAALevel); }

BUILTIN(F_DrawEnableSwfAA)
{
    PaddedArgs<1> padded(argc, args);
    s_switches.swfAA = KVGB(padded.get(), 0);
}

BUILTIN(F_DrawSetSwfAALevel)
{
    PaddedArgs<1> padded(argc, args);
    s_switches.swfAALevel = std::clamp(KVGF(padded.get(), 0), 0.0f, 1.0f);
}

BUILTIN(F_DrawGetSwfAALevel) { RValue_SetReal(result, s_switches.swfAALevel); }

BUILTIN(F_DrawEnableSkeletonBlendModes)
{
    PaddedArgs<1> padded(argc, args);
    s_switches.skeletonBlendModes = KVGB(padded.get(), 0);
}

BUILTIN(F_DrawGetEnableSkeletonBlendModes) { RValue_SetBool(result, s_switches.skeletonBlendModes ? 1 : 0); }

BUILTIN(F_DrawEnableSkeletonBlendOverride)
{
    PaddedArgs<1> padded(argc, args);
    s_switches.skeletonBlendOverride = KVGB(padded.get(), 0);
}

BUILTIN(F_DrawGetEnableSkeletonBlendOverride) { RValue_SetBool(result, s_switches.skeletonBlendOverride ? 1 : 0); }

BUILTIN(F_ShaderEnableCornerId)
{
    PaddedArgs<1> padded(argc, args);
    GR_Draw_SetCornerIdFlag(KVGB(padded.get(), 0));
}

namespace {

// Rows whose name holds "colour" are added with "color" just before. The
// registry keeps the name pointers it is given, so both spellings are
// literals.
void AddBoth(const char* name, const char* american, BuiltinFunction function, int32_t count)
{
    Function_Add(american, function, count, true);
    Function_Add(name, function, count, true);
}

}  // namespace

void Draw_AddDrawEventRow() { Function_Add("draw_enable_drawevent", F_DrawEnableDrawEvent, 1, true); }

void Draw_AddPixelRows()
{
    Function_Add("draw_getpixel", F_DrawGetPixel, 2, true);
    Function_Add("draw_getpixel_ext", F_DrawGetPixelExt, 2, true);
}

void Draw_AddColourRows()
{
    AddBoth("draw_set_colour", "draw_set_color", F_DrawSetColour, 1);
    Function_Add("draw_set_alpha", F_DrawSetAlpha, 1, true);
    AddBoth("draw_get_colour", "draw_get_color", F_DrawGetColour, 0);
    Function_Add("draw_get_alpha", F_DrawGetAlpha, 0, true);
    AddBoth("make_colour_rgb", "make_color_rgb", F_MakeColourRGB, 3);
    AddBoth("make_colour_hsv", "make_color_hsv", F_MakeColourHSV, 3);
    AddBoth("colour_get_red", "color_get_red", F_ColourGetRed, 1);
    AddBoth("colour_get_green", "color_get_green", F_ColourGetGreen, 1);
    AddBoth("colour_get_blue", "color_get_blue", F_ColourGetBlue, 1);
    AddBoth("colour_get_hue", "color_get_hue", F_ColourGetHue, 1);
    AddBoth("colour_get_saturation", "color_get_saturation", F_ColourGetSaturation, 1);
    AddBoth("colour_get_value", "color_get_value", F_ColourGetValue, 1);
    AddBoth("merge_colour", "merge_color", F_MergeColour, 3);
}

void Draw_AddClearRows()
{
    Function_Add("draw_clear", F_DrawClear, 1, true);
    Function_Add("draw_clear_alpha", F_DrawClearAlpha, 2, true);
    Function_Add("draw_clear_depth", F_DrawClearDepth, 1, true);
    Function_Add("draw_clear_stencil", F_DrawClearStencil, 1, true);
    Function_Add("draw_clear_ext", F_DrawClearExt, -1, true);
}

void Draw_AddShapeRows(BuiltinFunction drawPath)
{
    Function_Add("draw_point", F_DrawPoint, 2, true);
    Function_Add("draw_line", F_DrawLine, 4, true);
    Function_Add("draw_line_width", F_DrawLineWidth, 5, true);
    Function_Add("draw_rectangle", F_DrawRectangle, 5, true);
    Function_Add("draw_roundrect", F_DrawRoundRect, 5, true);
    Function_Add("draw_roundrect_ext", F_DrawRoundRectExt, 5, true);
    Function_Add("draw_triangle", F_DrawTriangle, 7, true);
    Function_Add("draw_circle", F_DrawCircle, 4, true);
    Function_Add("draw_ellipse", F_DrawEllipse, 5, true);
    Function_Add("draw_arrow", F_DrawArrow, 5, true);
    Function_Add("draw_button", F_DrawButton, 5, true);
    Function_Add("draw_healthbar", F_DrawHealthbar, 11, true);
    if (drawPath != nullptr) Function_Add("draw_path", drawPath, 4, true);
    AddBoth("draw_point_colour", "draw_point_color", F_DrawPointColour, 3);
    AddBoth("draw_line_colour", "draw_line_color", F_DrawLineColour, 6);
    AddBoth("draw_line_width_colour", "draw_line_width_color", F_DrawLineWidthColour, 7);
    AddBoth("draw_rectangle_colour", "draw_rectangle_color", F_DrawRectangleColour, 9);
    AddBoth("draw_roundrect_colour", "draw_roundrect_color", F_DrawRoundRectColour, 7);
    AddBoth("draw_roundrect_colour_ext", "draw_roundrect_color_ext", F_DrawRoundRectColourExt, 7);
    AddBoth("draw_triangle_colour", "draw_triangle_color", F_DrawTriangleColour, 10);
    AddBoth("draw_circle_colour", "draw_circle_color", F_DrawCircleColour, 6);
    AddBoth("draw_ellipse_colour", "draw_ellipse_color", F_DrawEllipseColour, 7);
    Function_Add("draw_get_circle_precision", F_DrawGetCirclePrecision, 0, true);
    Function_Add("draw_set_circle_precision", F_DrawSetCirclePrecision, 1, true);
}

void Draw_AddPrimitiveRows(BuiltinFunction beginTexture)
{
    Function_Add("draw_primitive_begin", F_DrawPrimitiveBegin, 1, true);
    if (beginTexture != nullptr) Function_Add("draw_primitive_begin_texture", beginTexture, 2, true);
    Function_Add("draw_primitive_end", F_DrawPrimitiveEnd, 0, true);
    Function_Add("draw_vertex", F_DrawVertex, 2, true);
    AddBoth("draw_vertex_colour", "draw_vertex_color", F_DrawVertexColour, 4);
    Function_Add("draw_vertex_texture", F_DrawVertexTexture, 4, true);
    AddBoth("draw_vertex_texture_colour", "draw_vertex_texture_color", F_DrawVertexTextureColour, 6);
}

void Draw_AddCornerIdRow() { Function_Add("shader_enable_corner_id", F_ShaderEnableCornerId, 1, true); }

void Draw_AddSkeletonBlendRows()
{
    Function_Add("draw_enable_skeleton_blendmodes", F_DrawEnableSkeletonBlendModes, 1, true);
    Function_Add("draw_get_enable_skeleton_blendmodes", F_DrawGetEnableSkeletonBlendModes, 0, true);
    Function_Add("draw_enable_skeleton_blend_override", F_DrawEnableSkeletonBlendOverride, 1, true);
    Function_Add("draw_get_enable_skeleton_blend_override", F_DrawGetEnableSkeletonBlendOverride, 0, true);
}

void Draw_AddVectorAARows()
{
    Function_Add("draw_enable_swf_aa", F_DrawEnableSwfAA, 1, true);
    Function_Add("draw_set_swf_aa_level", F_DrawSetSwfAALevel, 1, true);
    Function_Add("draw_get_swf_aa_level", F_DrawGetSwfAALevel, 0, true);
    Function_Add("draw_enable_svg_aa", F_DrawEnableSvgAA, 1, true);
    Function_Add("draw_set_svg_aa_level", F_DrawSetSvgAALevel, 1, true);
    Function_Add("draw_get_svg_aa_level", F_DrawGetSvgAALevel, 0, true);
}

void Function_Draw_Init()
{
    Draw_AddDrawEventRow();
    Draw_AddPixelRows();
    Draw_AddColourRows();
    Draw_AddClearRows();
    Draw_AddShapeRows(nullptr);
    Draw_AddPrimitiveRows(nullptr);
    Draw_AddCornerIdRow();
    Draw_AddSkeletonBlendRows();
    Draw_AddVectorAARows();
}
