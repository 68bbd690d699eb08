#include "graphics/surfaces/surface_builtins.h"

#include <memory>

#include "data/types/padded_args.h"
#include "graphics/render_state_ids.h"
#include "graphics/render_state_manager.h"
#include "graphics/surfaces/surface_pixels.h"
#include "graphics/surfaces/surfaces.h"
#include "graphics/textures/d3d_texture.h"
#include "graphics/textures/texture_copy.h"
#include "runtime/builtin_args.h"
#include "runtime/error.h"
#include "runtime/function_registry.h"

namespace {

int32_t SurfaceArg(RValue* args, int n) { return Arg_GetRef(args, n, REFTYPE_SURFACE, false); }

void SetSurfaceRef(RValue* result, int32_t id) { RValue_SetRefValue(result, REFTYPE_SURFACE, id); }

// A surface the copy and read-back built-ins can use: it exists and has a
// device texture (one without is treated as missing).
D3DTexture* UsableSurface(int32_t id)
{
    D3DTexture* texture = GR_Surface_Exists(id) ? GR_Surface_GetD3D(id) : nullptr;
    if (texture == nullptr) Error_Raise("Trying to use non-existing surface.");
    return texture;
}

void CopyPart(int32_t destination, int32_t x, int32_t y, int32_t source, int32_t xs, int32_t ys, int32_t ws,
              int32_t hs, bool whole)
{
    if (UsableSurface(destination) == nullptr) return;
    D3DTexture* from = UsableSurface(source);
    if (from == nullptr) return;
    if (whole) {
        xs = 0;
        ys = 0;
        ws = GR_Surface_GetWidth(source);
        hs = GR_Surface_GetHeight(source);
    }
    if (!GR_Surface_SetTarget(0, destination, -1)) return;
    RenderStateManager::PushStates();
    RenderStateManager::SetRenderState(RS_BLENDENABLE, 0);
    RenderStateManager::SetRenderState(RS_ZTESTENABLE, 0);
    Graphics_CopySurfacePart(GR_Surface_GetWidth(destination), GR_Surface_GetHeight(destination), x, y, from, xs,
                             ys, ws, hs);
    RenderStateManager::PopStates(true);
    GR_Surface_ResetTarget();
}

void GetPixelExt(RValue* result, RValue* args)
{
    RValue_SetReal(result, 0.0);
    const int32_t id = SurfaceArg(args, 0);
    const int32_t x = KVGI32(args, 1);
    const int32_t y = KVGI32(args, 2);
    D3DTexture* texture = UsableSurface(id);
    if (texture == nullptr) return;
    std::unique_ptr<uint8_t[]> pixel = Graphics_ReadTextureRegion(texture, x, y, 1, 1);
    if (pixel == nullptr) return;
    if (Pixel_ToValue(result, pixel.get(), texture->format) < 0)
        Error_Raise("F_SurfaceGetPixelExt trying to get pixel from surface with unsupported format %s",
                    GR_Surface_FormatName(texture->format));
}

}  // namespace

BUILTIN(F_SurfaceCreate)
{
    PaddedArgs<3> padded(argc, args);
    const int32_t width = KVGI32(padded.get(), 0);
    const int32_t height = KVGI32(padded.get(), 1);
    if (width <= 0 || height <= 0) {
        Error_Raise("Can't create a surface with either a width or height with a value less than or equal to zero");
        return;
    }
    int32_t format = kSurfaceDefaultFormat;
    if (argc > 2) {
        format = KVGI32(padded.get(), 2);
        if (!GR_Surface_IsValidFormat(format)) {
            Error_Raise("Surface can't be created with format %d\n", format);
            return;
        }
        if (!GR_D3D_IsFormatSupported(format)) {
            Error_Raise("Platform doesn't support surface created with format %d\n", format);
            return;
        }
    }
    SetSurfaceRef(result, GR_Surface_Create(width, height, -1, format));
}

BUILTIN(F_SurfaceCreateExt)
{
    RValue_SetReal(result, -1.0);
    Error_Raise("surface_create_ext() not supported");
}

BUILTIN(F_SurfaceFree)
{
    PaddedArgs<1> padded(argc, args);
    if (RValue_Kind(padded.get()) == VALUE_UNDEFINED) return;
    const int32_t id = SurfaceArg(padded.get(), 0);
    if (id < 0) return;
    if (GR_Surface_IsOnStack(id)) {
        Error_Raise("Surface in use via surface_set_target(). It can not be freed until it has been removed from the "
                    "surface stack.");
        return;
    }
    GR_Surface_Free(id, false);
}

BUILTIN(F_SurfaceExists)
{
    PaddedArgs<1> padded(argc, args);
    const int32_t id = Arg_GetRef(padded.get(), 0, REFTYPE_SURFACE, true);
    RValue_SetReal(result, GR_Surface_Exists(id) ? 1.0 : 0.0);
}

BUILTIN(F_SurfaceFormatIsSupported)
{
    PaddedArgs<1> padded(argc, args);
    const int32_t format = KVGI32(padded.get(), 0);
    RValue_SetReal(result, GR_Surface_IsValidFormat(format) && GR_D3D_IsFormatSupported(format) ? 1.0 : 0.0);
}

BUILTIN(F_SurfaceGetFormat)
{
    PaddedArgs<1> padded(argc, args);
    RValue_SetReal(result, GR_Surface_GetFormat(SurfaceArg(padded.get(), 0)));
}

BUILTIN(F_SurfaceGetWidth)
{
    PaddedArgs<1> padded(argc, args);
    RValue_SetReal(result, GR_Surface_GetWidth(SurfaceArg(padded.get(), 0)));
}

BUILTIN(F_SurfaceGetHeight)
{
    PaddedArgs<1> padded(argc, args);
    RValue_SetReal(result, GR_Surface_GetHeight(SurfaceArg(padded.get(), 0)));
}

BUILTIN(F_SurfaceGetTexture)
{
    PaddedArgs<1> padded(argc, args);
    RValue_SetInt64(result, GR_Surface_GetTexture(SurfaceArg(padded.get(), 0)));
}

BUILTIN(F_SurfaceGetTextureDepth)
{
    PaddedArgs<1> padded(argc, args);
    RValue_SetInt64(result, GR_Surface_GetDepthTexture(SurfaceArg(padded.get(), 0)));
}

BUILTIN(F_SurfaceHasDepth)
{
    PaddedArgs<1> padded(argc, args);
    const int32_t id = SurfaceArg(padded.get(), 0);
    RValue_SetBool(result, 0);
    if (!GR_Surface_Exists(id)) {
        Error_Raise("surface_has_depth() - surface does not exist!");
        return;
    }
    RValue_SetBool(result, GR_Surface_HasDepth(id) ? 1 : 0);
}

BUILTIN(F_SurfaceDepthDisable)
{
    PaddedArgs<1> padded(argc, args);
    GR_Surface_SetDepthEnabled(!KVGB(padded.get(), 0));
}

BUILTIN(F_SurfaceGetDepthDisable) { RValue_SetReal(result, GR_Surface_GetDepthEnabled() ? 0.0 : 1.0); }

BUILTIN(F_SurfaceResize)
{
    PaddedArgs<3> padded(argc, args);
    const int32_t id = SurfaceArg(padded.get(), 0);
    const int32_t width = KVGI32(padded.get(), 1);
    const int32_t height = KVGI32(padded.get(), 2);
    if (width < 1 || height < 1 || width > kSurfaceMaxSide || height > kSurfaceMaxSide) {
        Error_Raise("Invalid surface dimensions");
        return;
    }
    if (id == GR_Surface_GetApplicationSurface() && GR_Surface_Exists(id)) {
        GR_Surface_RequestApplicationResize(width, height);
        RValue_SetReal(result, 1.0);
        return;
    }
    if (!GR_Surface_Exists(id)) {
        Error_Raise("Surface does not exist");
        return;
    }
    if (GR_Surface_Resize(id, width, height)) RValue_SetReal(result, 1.0);
}

BUILTIN(F_SurfaceSetTarget)
{
    PaddedArgs<2> padded(argc, args);
    const int32_t id = SurfaceArg(padded.get(), 0);
    const int32_t depth = argc > 1 ? SurfaceArg(padded.get(), 1) : id;
    RValue_SetReal(result, GR_Surface_SetTarget(0, id, depth) ? 1.0 : 0.0);
}

BUILTIN(F_SurfaceSetTargetExt)
{
    PaddedArgs<2> padded(argc, args);
    const int32_t stage = KVGI32(padded.get(), 0);
    const int32_t id = SurfaceArg(padded.get(), 1);
    RValue_SetReal(result, GR_Surface_SetTarget(stage, id, -1) ? 1.0 : 0.0);
}

BUILTIN(F_SurfaceResetTarget) { RValue_SetReal(result, GR_Surface_ResetTarget() ? 1.0 : 0.0); }
BUILTIN(F_SurfaceGetTarget) { RValue_SetReal(result, GR_Surface_GetTarget()); }
BUILTIN(F_SurfaceGetTargetDepth) { RValue_SetReal(result, GR_Surface_GetTargetDepth()); }

BUILTIN(F_SurfaceGetTargetExt)
{
    PaddedArgs<1> padded(argc, args);
    RValue_SetReal(result, GR_Surface_GetTargetExt(KVGI32(padded.get(), 0)));
}

BUILTIN(F_SurfaceCopy)
{
    PaddedArgs<4> padded(argc, args);
    RValue* a = padded.get();
    CopyPart(SurfaceArg(a, 0), KVGI32(a, 1), KVGI32(a, 2), SurfaceArg(a, 3), 0, 0, 0, 0, true);
}

BUILTIN(F_SurfaceCopyPart)
{
    PaddedArgs<8> padded(argc, args);
    RValue* a = padded.get();
    CopyPart(SurfaceArg(a, 0), KVGI32(a, 1), KVGI32(a, 2), SurfaceArg(a, 3), KVGI32(a, 4), KVGI32(a, 5),
             KVGI32(a, 6), KVGI32(a, 7), false);
}

BUILTIN(F_SurfaceGetPixelExt)
{
    PaddedArgs<3> padded(argc, args);
    GetPixelExt(result, padded.get());
}

BUILTIN(F_SurfaceGetPixel)
{
    PaddedArgs<3> padded(argc, args);
    GetPixelExt(result, padded.get());
    Pixel_DropAlpha(result);
}

void Surface_AddRows()
{
    Function_Add("surface_create", F_SurfaceCreate, -1, true);
    Function_Add("surface_create_ext", F_SurfaceCreateExt, 3, true);
    Function_Add("surface_format_is_supported", F_SurfaceFormatIsSupported, 1, true);
    Function_Add("surface_get_format", F_SurfaceGetFormat, 1, true);
    Function_Add("surface_resize", F_SurfaceResize, 3, true);
    Function_Add("surface_free", F_SurfaceFree, 1, true);
    Function_Add("surface_exists", F_SurfaceExists, 1, true);
    Function_Add("surface_get_width", F_SurfaceGetWidth, 1, true);
    Function_Add("surface_get_height", F_SurfaceGetHeight, 1, true);
    Function_Add("surface_get_texture", F_SurfaceGetTexture, 1, true);
    Function_Add("surface_get_texture_depth", F_SurfaceGetTextureDepth, 1, true);
    Function_Add("surface_get_target", F_SurfaceGetTarget, 0, true);
    Function_Add("surface_get_target_depth", F_SurfaceGetTargetDepth, 0, true);
    Function_Add("surface_set_target", F_SurfaceSetTarget, -1, true);
    Function_Add("surface_get_target_ext", F_SurfaceGetTargetExt, 1, true);
    Function_Add("surface_set_target_ext", F_SurfaceSetTargetExt, 2, true);
    Function_Add("surface_reset_target", F_SurfaceResetTarget, 0, true);
    Function_Add("surface_depth_disable", F_SurfaceDepthDisable, 1, true);
    Function_Add("surface_get_depth_disable", F_SurfaceGetDepthDisable, 0, true);
    Function_Add("surface_has_depth", F_SurfaceHasDepth, 1, true);
}

void Surface_AddPixelRows()
{
    Function_Add("surface_getpixel", F_SurfaceGetPixel, 3, true);
    Function_Add("surface_getpixel_ext", F_SurfaceGetPixelExt, 3, true);
    Function_Add("surface_copy", F_SurfaceCopy, 4, true);
    Function_Add("surface_copy_part", F_SurfaceCopyPart, 8, true);
}

void Function_Surface_Init()
{
    Surface_AddRows();
    Surface_AddPixelRows();
}
