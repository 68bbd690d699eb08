#include "assets/surface_draw_builtins.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "assets/images/bitmap.h"
#include "assets/images/png_codec.h"
#include "assets/texture_draw.h"
#include "data/types/padded_args.h"
#include "graphics/draw_state.h"
#include "graphics/graphics_seams.h"
#include "graphics/surfaces/surface_pixels.h"
#include "graphics/surfaces/surfaces.h"
#include "graphics/textures/d3d_texture.h"
#include "runtime/builtin_args.h"
#include "runtime/error.h"
#include "runtime/function_registry.h"
#include "runtime/value_text.h"

namespace {

constexpr float kDegToRad = 0.017453292f;

int32_t SurfaceArg(RValue* args, int n) { return Arg_GetRef(args, n, REFTYPE_SURFACE, false); }
uint32_t Colour(RValue* args, int n) { return static_cast<uint32_t>(KVGI64(args, n)); }
float DrawAlpha() { return static_cast<float>(GR_Draw_GetAlpha()); }

void DrawTiled(int32_t id, float x, float y, float xscale, float yscale, uint32_t colour, float alpha)
{
    const SurfaceRecord* record = GR_Surface_Get(id);
    int32_t roomWidth = 0, roomHeight = 0;
    if (record == nullptr || Graphics_Seams().roomSize == nullptr || !Graphics_Seams().roomSize(&roomWidth, &roomHeight))
        return;  // tiles cover the room: nothing outside one
    GR_Texture_DrawTiled(record->texture, 0, 0, x, y, xscale, yscale, true, true, 0, 0,
                         static_cast<float>(roomWidth), static_cast<float>(roomHeight), colour, alpha);
}

// The PNG of a rectangle of an rgba8unorm surface, into a file or a buffer.
void Save(RValue* args, int32_t x, int32_t y, int32_t w, int32_t h, bool whole, const char* name)
{
    const int32_t id = SurfaceArg(args, 0);
    D3DTexture* texture = GR_Surface_Exists(id) ? GR_Surface_GetD3D(id) : nullptr;
    if (texture == nullptr) {
        Error_Raise("Trying to use non-existing surface.");
        return;
    }
    if (texture->format != kSurfaceDefaultFormat) {
        Error_Raise("%s: surface format is %s but must be %s", name, GR_Surface_FormatName(texture->format),
                    GR_Surface_FormatName(kSurfaceDefaultFormat));
        return;
    }
    if (whole) {
        x = 0;
        y = 0;
        w = GR_Surface_GetWidth(id);
        h = GR_Surface_GetHeight(id);
    }
    std::unique_ptr<uint8_t[]> pixels = GR_Surface_ReadPart(id, x, y, w, h);
    if (pixels == nullptr) return;
    if (RValue_Kind(&args[1]) == VALUE_STRING) {
        write_png_file(KVGS(args, 1), pixels.get(), w, h, -1);
        return;
    }
    const int32_t buffer = Arg_GetRef(args, 1, REFTYPE_BUFFER, false);
    if (buffer >= 0) write_png_file(nullptr, pixels.get(), w, h, buffer);
}

// A rectangle of the window-sized target as a PNG file, every pixel opaque.
void SaveScreen(const char* file, int32_t x, int32_t y, int32_t width, int32_t height, const char* name)
{
    if (width <= 0 || height <= 0) return;
    int32_t format = 0;
    std::unique_ptr<uint8_t[]> pixels = Graphics_ReadPixels(x, y, width, height, &format);
    if (pixels == nullptr) return;
    if (format != kSurfaceDefaultFormat) {
        Error_Raise("%s trying to save screen from surface with unsupported format %s", name,
                    GR_Surface_FormatName(format));
        return;
    }
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    for (size_t i = 0; i < count; ++i) pixels[4 * i + 3] = 255;
    write_png_file(file, pixels.get(), width, height, -1);
}

}  // namespace

ScreenSaveHooks& ScreenSave_Hooks()
{
    static ScreenSaveHooks hooks;
    return hooks;
}

std::unique_ptr<TBitmap> GR_Surface_Screenshot_Part(int32_t id, int32_t x, int32_t y, int32_t width, int32_t height)
{
    std::unique_ptr<uint8_t[]> pixels = GR_Surface_ReadPart(id, x, y, width, height);
    if (pixels == nullptr) return nullptr;
    std::unique_ptr<TBitmap> bitmap(TBitmap_Create());
    bitmap->SetFormat(BITMAP_FORMAT_32);
    bitmap->SetWidth(width);
    bitmap->SetHeight(height);
    int32_t stride = 0;
    uint8_t* first = bitmap->Lock(0, nullptr, &stride);
    if (first == nullptr) return nullptr;
    const size_t rowBytes = static_cast<size_t>(width) * 4u;
    for (int32_t row = 0; row < height; ++row)
        std::memcpy(first + static_cast<size_t>(row) * static_cast<size_t>(stride),
                    pixels.get() + static_cast<size_t>(row) * rowBytes, rowBytes);
    bitmap->Unlock();
    return bitmap;
}

bool GR_Surface_Draw(int32_t id, float x, float y)
{
    const SurfaceRecord* record = GR_Surface_Get(id);
    return record != nullptr && GR_Texture_DrawAt(record->texture, x, y);
}

bool GR_Surface_DrawExt(int32_t id, float x, float y, float xscale, float yscale, float angle, uint32_t colour,
                        float alpha)
{
    const SurfaceRecord* record = GR_Surface_Get(id);
    return record != nullptr &&
           GR_Texture_DrawGeneral(record->texture, 0, 0, x, y, xscale, yscale, angle * kDegToRad, colour, alpha);
}

bool GR_Surface_DrawStretched(int32_t id, float x, float y, float width, float height, uint32_t colour, float alpha)
{
    const SurfaceRecord* record = GR_Surface_Get(id);
    if (record == nullptr || width <= 0 || height <= 0 || record->width <= 0 || record->height <= 0) return false;
    return GR_Texture_DrawGeneral(record->texture, 0, 0, x, y, width / static_cast<float>(record->width),
                                  height / static_cast<float>(record->height), 0, colour, alpha);
}

bool GR_Surface_DrawPart(int32_t id, float left, float top, float width, float height, float x, float y,
                         float xscale, float yscale, uint32_t colour, float alpha)
{
    const SurfaceRecord* record = GR_Surface_Get(id);
    if (record == nullptr) {
        Error_Raise("Trying to use non-existing surface.");
        return false;
    }
    return GR_Texture_DrawPart(record->texture, left, top, width, height, x, y, xscale, yscale, 0, colour, alpha);
}

bool GR_Surface_DrawGeneral(int32_t id, float left, float top, float width, float height, float x, float y,
                            float xscale, float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3,
                            uint32_t c4, float alpha)
{
    const SurfaceRecord* record = GR_Surface_Get(id);
    return record != nullptr && GR_Texture_DrawGeneralColours(record->texture, left, top, width, height, x, y, xscale,
                                                              yscale, angle * kDegToRad, c1, c2, c3, c4, alpha);
}

#define F(n) KVGF(a, n)
#define C(n) Colour(a, n)

BUILTIN(F_DrawSurface)
{
    PaddedArgs<3> padded(argc, args);
    RValue* a = padded.get();
    GR_Surface_Draw(SurfaceArg(a, 0), F(1), F(2));
}

BUILTIN(F_DrawSurfaceExt)
{
    PaddedArgs<8> padded(argc, args);
    RValue* a = padded.get();
    GR_Surface_DrawExt(SurfaceArg(a, 0), F(1), F(2), F(3), F(4), F(5), C(6), F(7));
}

BUILTIN(F_DrawSurfaceStretched)
{
    PaddedArgs<5> padded(argc, args);
    RValue* a = padded.get();
    GR_Surface_DrawStretched(SurfaceArg(a, 0), F(1), F(2), F(3), F(4), 0xFFFFFF, DrawAlpha());
}

BUILTIN(F_DrawSurfaceStretchedExt)
{
    PaddedArgs<7> padded(argc, args);
    RValue* a = padded.get();
    GR_Surface_DrawStretched(SurfaceArg(a, 0), F(1), F(2), F(3), F(4), C(5), F(6));
}

BUILTIN(F_DrawSurfacePart)
{
    PaddedArgs<7> padded(argc, args);
    RValue* a = padded.get();
    GR_Surface_DrawPart(SurfaceArg(a, 0), F(1), F(2), F(3), F(4), F(5), F(6), 1, 1, 0xFFFFFF, DrawAlpha());
}

BUILTIN(F_DrawSurfacePartExt)
{
    PaddedArgs<11> padded(argc, args);
    RValue* a = padded.get();
    GR_Surface_DrawPart(SurfaceArg(a, 0), F(1), F(2), F(3), F(4), F(5), F(6), F(7), F(8), C(9), F(10));
}

BUILTIN(F_DrawSurfaceGeneral)
{
    PaddedArgs<15> padded(argc, args);
    RValue* a = padded.get();
    GR_Surface_DrawGeneral(SurfaceArg(a, 0), F(1), F(2), F(3), F(4), F(5), F(6), F(7), F(8), F(9), C(10), C(11),
                           C(12), C(13), F(14));
}

BUILTIN(F_DrawSurfaceTiled)
{
    PaddedArgs<3> padded(argc, args);
    RValue* a = padded.get();
    DrawTiled(SurfaceArg(a, 0), F(1), F(2), 1, 1, 0xFFFFFF, DrawAlpha());
}

BUILTIN(F_DrawSurfaceTiledExt)
{
    PaddedArgs<7> padded(argc, args);
    RValue* a = padded.get();
    DrawTiled(SurfaceArg(a, 0), F(1), F(2), F(3), F(4), C(5), F(6));
}

#undef F
#undef C

BUILTIN(F_SurfaceSave)
{
    PaddedArgs<2> padded(argc, args);
    Save(padded.get(), 0, 0, 0, 0, true, "F_SurfaceSave");
}

BUILTIN(F_SurfaceSavePart)
{
    PaddedArgs<6> padded(argc, args);
    RValue* a = padded.get();
    Save(a, KVGI32(a, 2), KVGI32(a, 3), KVGI32(a, 4), KVGI32(a, 5), false, "F_SurfaceSavePart");
}

BUILTIN(F_ScreenSave)
{
    const ScreenSaveHooks& hooks = ScreenSave_Hooks();
    if (hooks.appSurfaceRect == nullptr) return;
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    hooks.appSurfaceRect(&x1, &y1, &x2, &y2);
    const std::string file = RValue_ToDisplayText(&args[0]);
    SaveScreen(file.c_str(), x1, y1, x2 - x1, y2 - y1, "screen_save()");
}

BUILTIN(F_ScreenSavePart)
{
    const ScreenSaveHooks& hooks = ScreenSave_Hooks();
    if (hooks.clientSize == nullptr) return;
    int32_t clientWidth = 0, clientHeight = 0;
    hooks.clientSize(&clientWidth, &clientHeight);
    const std::string file = RValue_ToDisplayText(&args[0]);
    // In 64 bits: the script's numbers may be anything.
    int64_t x = KVGI32(args, 1), y = KVGI32(args, 2), w = KVGI32(args, 3), h = KVGI32(args, 4);
    if (x < 0) {
        w += x;
        x = 0;
    }
    if (y < 0) {
        h += y;
        y = 0;
    }
    w = std::min<int64_t>(w, clientWidth - x);
    h = std::min<int64_t>(h, clientHeight - y);
    if (w <= 0 || h <= 0) return;
    SaveScreen(file.c_str(), static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(w),
               static_cast<int32_t>(h), "screen_save_part()");
}

void ScreenSave_AddRows()
{
    Function_Add("screen_save", F_ScreenSave, 1, true);
    Function_Add("screen_save_part", F_ScreenSavePart, 5, true);
}

void SurfaceDraw_AddRows()
{
    Function_Add("draw_surface", F_DrawSurface, 3, true);
    Function_Add("draw_surface_ext", F_DrawSurfaceExt, 8, true);
    Function_Add("draw_surface_stretched", F_DrawSurfaceStretched, 5, true);
    Function_Add("draw_surface_stretched_ext", F_DrawSurfaceStretchedExt, 7, true);
    Function_Add("draw_surface_part", F_DrawSurfacePart, 7, true);
    Function_Add("draw_surface_part_ext", F_DrawSurfacePartExt, 11, true);
    Function_Add("draw_surface_general", F_DrawSurfaceGeneral, 15, true);
    Function_Add("draw_surface_tiled", F_DrawSurfaceTiled, 3, true);
    Function_Add("draw_surface_tiled_ext", F_DrawSurfaceTiledExt, 7, true);
}

void SurfaceSave_AddRows()
{
    Function_Add("surface_save", F_SurfaceSave, 2, true);
    Function_Add("surface_save_part", F_SurfaceSavePart, 6, true);
}

void Function_SurfaceDraw_Init()
{
    ScreenSave_AddRows();
    SurfaceDraw_AddRows();
    SurfaceSave_AddRows();
}
