#include "graphics/textures/d3d_texture.h"

#include <cstring>
#include <memory>

#include "graphics/graphics_seams.h"
#include "graphics/render_state_ids.h"
#include "graphics/render_state_manager.h"
#include "graphics/texture_release.h"
#include "graphics/textures/render_targets.h"
#include "graphics/textures/texture_copy.h"
#include "graphics/textures/texture_formats.h"
#include "runtime/console.h"
#include "runtime/error.h"
#include "runtime/runner_hooks.h"

namespace {

D3DTexture* s_list = nullptr;
D3DTexture* s_white = nullptr;
D3DTexture* s_backBufferTarget = nullptr;
int32_t s_maxTextureSize = 2048;
uint32_t s_generation = 1;
int32_t s_multisampleCount = 0;

constexpr uint32_t kObjectsNeedResolve = 1;
constexpr uint32_t kObjectsMultisampled = 2;

bool HasFlag(const D3DTexture* t, uint32_t flag) { return (t->flags & flag) != 0; }

// Pixels found for a set-up, with whoever must release them.
struct SourcePixels {
    const uint8_t* data = nullptr;
    size_t size = 0;
    int32_t width = 0;
    int32_t height = 0;
    DecodedImage decoded;

    ~SourcePixels()
    {
        if (decoded.release && decoded.pixels) decoded.release(decoded.pixels);
    }
};

void FindPixels(D3DTexture* t, const uint8_t* given, int32_t width, int32_t height, SourcePixels* out)
{
    if (t->blob == nullptr) {
        if (t->pixels) {
            out->data = t->pixels;
            out->size = SurfaceFormat_StoreBytes(t->format, t->width, t->height);
            out->width = t->width;
            out->height = t->height;
        }
        return;
    }
    if (given) {
        out->data = given;
        out->size = SurfaceFormat_StoreBytes(t->format, width, height);
        out->width = width;
        out->height = height;
        return;
    }
    switch (Image_Kind(t->blob, t->blobSize)) {
    case ImageKind::Raw: {
        RawImageHeader header{};
        if (!RawImage_Read(t->blob, t->blobSize, &header)) return;
        out->data = t->blob + kRawHeaderBytes;
        out->size = t->blobSize - kRawHeaderBytes;
        out->width = header.width;
        out->height = header.height;
        return;
    }
    case ImageKind::Unknown: return;
    default: {
        auto decode = Graphics_Seams().decodeImage;
        if (decode == nullptr || !decode(t->blob, t->blobSize, !HasFlag(t, TEX_NO_DOWNSCALE), &out->decoded)) return;
        out->data = out->decoded.pixels;
        out->size = out->decoded.size;
        out->width = out->decoded.width;
        out->height = out->decoded.height;
        return;
    }
    }
}

void NotifyGroup(const D3DTexture* t)
{
    if (Graphics_Seams().notifyTextureGroup && t->textureIndex >= 0)
        Graphics_Seams().notifyTextureGroup(t->textureIndex);
}

bool NeedsRebuild(const D3DTexture* t, int32_t mipMode)
{
    if (!D3DTexture_HasCurrentObjects(t)) return true;
    const bool made = HasFlag(t, TEX_MIPS_MADE);
    switch (mipMode) {
    case 0: return made;
    case 1: return !made && HasFlag(t, TEX_MIPS_POSSIBLE);
    case 2:
        return (HasFlag(t, TEX_MIPS_WANTED) && !made) ||
               (made && !HasFlag(t, TEX_MIPS_WANTED) && !HasFlag(t, TEX_OWN_MIPS));
    default: return false;
    }
}

void Unlink(D3DTexture* t)
{
    for (D3DTexture** p = &s_list; *p != nullptr; p = &(*p)->next) {
        if (*p == t) {
            *p = t->next;
            return;
        }
    }
}

// Uploads level 0 and the further levels: those the image carries, or a
// software box-filtered chain of an rgba8unorm image.
void UploadLevels(D3DTexture* t, D3DTextureObjects* o, const SourcePixels& src)
{
    const int32_t w0 = src.width;
    const int32_t h0 = src.height;
    const size_t bytes0 = SurfaceFormat_StoreBytes(t->format, w0, h0);
    if (!GfxTexture_Upload(o->texture, t->format, 0, 0, 0, w0, h0, src.data, src.size))
        g_pDebugConsole->Output("SetupD3DTexture: level 0 of a %d x %d texture could not be uploaded\n", w0, h0);
    if (o->levels <= 1) return;
    if (HasFlag(t, TEX_OWN_MIPS)) {
        size_t offset = bytes0;
        int32_t w = w0;
        int32_t h = h0;
        for (int32_t level = 1; level < o->levels; ++level) {
            w = (w + 1) / 2;
            h = (h + 1) / 2;
            const size_t bytes = SurfaceFormat_StoreBytes(t->format, w, h);
            if (offset + bytes > src.size) break;
            GfxTexture_Upload(o->texture, t->format, level, 0, 0, w, h, src.data + offset, bytes);
            offset += bytes;
        }
        return;
    }
    std::unique_ptr<uint8_t[]> previous;
    const uint8_t* source = src.data;
    int32_t w = w0;
    int32_t h = h0;
    for (int32_t level = 1; level < o->levels && (w > 1 || h > 1); ++level) {
        const int32_t nw = w > 1 ? w / 2 : 1;
        const int32_t nh = h > 1 ? h / 2 : 1;
        auto next = std::make_unique<uint8_t[]>(static_cast<size_t>(nw) * static_cast<size_t>(nh) * 4);
        MipChain_NextLevel(source, w, h, next.get(), &w, &h);
        GfxTexture_Upload(o->texture, t->format, level, 0, 0, w, h, next.get(), static_cast<size_t>(w) * h * 4);
        previous = std::move(next);
        source = previous.get();
    }
    t->flags |= TEX_MIPS_MADE;
}

}  // namespace

// --- Device ---

void D3DTextures_OnDeviceCreated(uint32_t generation, int32_t multisampleCount)
{
    s_generation = generation;
    s_multisampleCount = multisampleCount;
    s_maxTextureSize = GfxTexture_MaxSize();
    RenderTargets_Invalidate();
    // The render-state manager rebinds a popped level's textures through this.
    Graphics_Seams().setTexture = &Graphics_SetTexture;
}

uint32_t D3DTextures_DeviceGeneration() { return s_generation; }
int32_t D3DTextures_MultisampleCount() { return s_multisampleCount; }

void SetMaxTextureSize(int32_t featureLevel)
{
    switch (featureLevel) {
    case 0xB000:
    case 0xB100: s_maxTextureSize = 16384; break;
    case 0xA000:
    case 0xA100: s_maxTextureSize = 8192; break;
    case 0x9300: s_maxTextureSize = 4096; break;
    default: s_maxTextureSize = 2048; break;
    }
}

void D3DTextures_SetMaxTextureSizeValue(int32_t size) { s_maxTextureSize = size > 0 ? size : 2048; }
int32_t GetMaxTextureSize() { return s_maxTextureSize; }

int32_t D3DTextures_StageZeroMipMode()
{
    return static_cast<int32_t>(RenderStateManager::GetSamplerState(0, SS_MIPENABLE));
}

// --- Creation ---

D3DTexture* InitD3DTexture(D3DTexture* t, int32_t width, int32_t height, uint32_t creationFlags)
{
    std::memset(t, 0, sizeof *t);
    t->width = width;
    t->height = height;
    t->creationFlags = creationFlags;
    t->sampleCount = 1;
    t->textureIndex = -1;
    t->next = s_list;
    s_list = t;
    return t;
}

D3DTexture* CreateD3DTexture(int32_t width, int32_t height, int32_t mipCount, uint32_t creationFlags, int32_t format)
{
    auto* t = InitD3DTexture(new D3DTexture, width, height, creationFlags);
    t->format = format;
    if (width == 0 || height == 0) return t;
    if ((creationFlags & (TEXCREATE_RENDER_TARGET | TEXCREATE_DEPTH)) == 0) {
        if (t->width > s_maxTextureSize) t->width = s_maxTextureSize;
        if (t->height > s_maxTextureSize) t->height = s_maxTextureSize;
        t->mipCount = mipCount;
    }
    if (creationFlags & TEXCREATE_RENDER_TARGET) {
        // A colour target: no CPU store.
    } else if (creationFlags & TEXCREATE_DEPTH) {
        t->flags |= TEX_DEPTH;
    } else {
        const size_t bytes = SurfaceFormat_StoreBytes(format, t->width, t->height);
        t->pixels = bytes ? new uint8_t[bytes] : nullptr;
    }
    if (creationFlags & TEXCREATE_MIPS) t->flags |= TEX_MIPS_WANTED;
    if (creationFlags & TEXCREATE_KEEP) t->flags |= TEX_KEEP;
    return t;
}

D3DTexture* CreateD3DTextureFromPixels(const void* pixels, size_t byteCount, int32_t width, int32_t height,
                                       D3DTextureInfo* info, int32_t format, uint32_t creationFlags)
{
    D3DTexture* t = CreateD3DTexture(width, height, 0, creationFlags, format);
    if (creationFlags & TEXCREATE_RAW_COPY) {
        // The bytes go in as they are, but never more than the store holds.
        const size_t store = t->pixels ? SurfaceFormat_StoreBytes(format, t->width, t->height) : 0;
        const size_t n = byteCount < store ? byteCount : store;
        if (n > 0 && pixels) std::memcpy(t->pixels, pixels, n);
    } else {
        Graphics::CopySurface(t, width, height, pixels, byteCount, format);
    }
    if (info) {
        info->width = t->width;
        info->height = t->height;
        info->mipCount = t->mipCount;
        info->bitsPerPixel = SurfaceFormat_GetPixelSize(format) * 8;
        info->format = format;
    }
    return t;
}

D3DTexture* CreateD3DTextureFromImage(const uint8_t* blob, uint32_t size, D3DTextureInfo* info, bool scalable)
{
    const ImageKind kind = Image_Kind(blob, size);
    if (kind == ImageKind::Unknown) return nullptr;
    D3DTexture* t = CreateD3DTexture(0, 0, 0, 0, 0);
    t->blob = blob;
    t->blobSize = size;
    int32_t bits = 32;
    if (kind == ImageKind::Raw) {
        RawImageHeader header{};
        if (RawImage_Read(blob, size, &header)) {
            t->width = header.width;
            t->height = header.height;
            t->format = header.format;
            bits = header.bitsPerPixel;
        } else {
            // A header that promises more pixels than the blob holds is as
            // unreadable as a broken one.
            g_pDebugConsole->Output("an error occured");
            t->width = t->height = 1;
        }
    } else {
        ImageHeaderInfo header{};
        auto readHeader = Graphics_Seams().readImageHeader;
        if (readHeader && readHeader(blob, size, &header) && header.width > 0 && header.height > 0) {
            t->width = header.width;
            t->height = header.height;
            t->format = kind == ImageKind::Dds ? header.format : 6;
            if (kind == ImageKind::Dds && header.mipCount > 1) {
                t->flags |= TEX_OWN_MIPS;
                t->mipCount = header.mipCount;
            }
        } else {
            g_pDebugConsole->Output("an error occured");
            t->width = t->height = 1;
        }
        if (!scalable && kind != ImageKind::Dds) t->flags |= TEX_NO_DOWNSCALE;
        bits = t->format == 6 ? 32 : 16;
    }
    if (info) {
        info->width = t->width;
        info->height = t->height;
        info->mipCount = t->mipCount;
        info->format = t->format;
        info->bitsPerPixel = bits;
    }
    return t;
}

// --- Set-up ---

bool D3DTexture_HasCurrentObjects(const D3DTexture* t)
{
    return t && t->objects && t->objects->generation == s_generation;
}

bool SetupD3DTexture(D3DTexture* t, int32_t mipMode, const uint8_t* given, int32_t givenWidth, int32_t givenHeight)
{
    if (t == nullptr) return false;
    t->flags &= ~TEX_MIPS_MADE;
    SourcePixels src;
    FindPixels(t, given, givenWidth, givenHeight, &src);
    const bool fromImage = t->blob != nullptr;
    if (fromImage && src.data == nullptr) return false;  // nothing to build from: binds white
    const int32_t width = src.data ? src.width : t->width;
    const int32_t height = src.data ? src.height : t->height;
    if (width > kSetupMaxDimension || height > kSetupMaxDimension) {
        char text[256];
        std::snprintf(text, sizeof text,
                      "Attempting to create a texture of size %d x %d in SetupD3DTexture, this is bigger than the "
                      "maximum allowable dimension (%d)\n",
                      t->width, t->height, kSetupMaxDimension);
        ShowMessageBox(text);
        return false;
    }
    const int32_t dxgi = Graphics_FormatToDXGI(t->format);
    if (dxgi == 0 || width <= 0 || height <= 0) return false;
    const bool depth = HasFlag(t, TEX_DEPTH);
    const bool renderTarget = src.data == nullptr && !depth;
    if (t->format == 6 && src.data != nullptr) t->flags |= TEX_MIPS_POSSIBLE;

    int32_t levels = 1;
    if ((HasFlag(t, TEX_MIPS_POSSIBLE) && mipMode == 1) || (mipMode == 2 && HasFlag(t, TEX_MIPS_WANTED))) {
        levels = MipChain_FullLevels(width, height);
        if (t->mipCount > 0 && levels > t->mipCount + 1) levels = t->mipCount + 1;
        // The software chain averages 8-bit channels of rgba8unorm only.
        if (t->format != 6 || src.data == nullptr) levels = 1;
    }
    if (HasFlag(t, TEX_OWN_MIPS)) levels = t->mipCount > 1 ? t->mipCount : 1;

    if (!GfxTexture_FormatAvailable(t->format)) {
        g_pDebugConsole->Output("SetupD3DTexture: the device has no textures of format %d; drawn as white\n",
                                t->format);
        return false;
    }
    auto* o = new D3DTextureObjects{};
    o->width = width;
    o->height = height;
    o->levels = levels;
    o->dxgiFormat = dxgi;
    o->sampleCount = 1;
    o->renderTarget = renderTarget;
    o->texture = GfxTexture_Create(depth ? 8 : t->format, width, height, levels);
    if (o->texture == 0) {
        g_pDebugConsole->Output("GR_D3D_Device->CreateTexture2D failed for a %d x %d texture of format %d\n", width,
                                height, t->format);
        delete o;
        return false;
    }
    if ((renderTarget || depth) && s_multisampleCount > 0) {
        const int32_t format = depth ? 8 : t->format;
        int32_t samples = GfxTexture_MaxSamples(format);
        if (samples > s_multisampleCount) samples = s_multisampleCount;
        if (samples > 1) {
            o->multisampled = GfxRenderbuffer_Create(format, width, height, samples);
            if (o->multisampled != 0) {
                o->sampleCount = samples;
                o->state |= kObjectsMultisampled;
                t->sampleCount = samples;
            }
        }
    }
    if (src.data) UploadLevels(t, o, src);
    o->generation = s_generation;
    t->objects = o;
    if (!HasFlag(t, TEX_UNPACKED)) {
        t->flags |= TEX_UNPACKED;
        NotifyGroup(t);
    }
    return true;
}

void PrepareD3DTexture(D3DTexture* t, bool resolve, int32_t mipMode, const uint8_t* pixels, int32_t width,
                       int32_t height)
{
    if (t == nullptr || !Graphics_DeviceExists()) return;
    if (NeedsRebuild(t, mipMode)) {
        ReleaseD3DObjects(t);
        SetupD3DTexture(t, mipMode, pixels, width, height);
    }
    D3DTextureObjects* o = t->objects;
    if (resolve && o && (o->state & kObjectsNeedResolve)) {
        GfxRenderbuffer_Resolve(o->multisampled, o->texture, o->width, o->height, HasFlag(t, TEX_DEPTH));
        o->state &= ~kObjectsNeedResolve;
    }
}

void TouchD3DTexture(D3DTexture* t) { PrepareD3DTexture(t, true, D3DTextures_StageZeroMipMode()); }

void UpdateD3DTexture(D3DTexture* t, const uint8_t* pixels, int32_t width, int32_t height)
{
    PrepareD3DTexture(t, true, D3DTextures_StageZeroMipMode(), pixels, width, height);
}

bool UpdateD3DTextureRegion(D3DTexture* t, int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (t == nullptr || t->pixels == nullptr) return false;
    int32_t x0 = x < 0 ? 0 : x;
    int32_t y0 = y < 0 ? 0 : y;
    int64_t x1 = static_cast<int64_t>(x) + width;
    int64_t y1 = static_cast<int64_t>(y) + height;
    if (x1 > t->width) x1 = t->width;
    if (y1 > t->height) y1 = t->height;
    if (x1 <= x0 || y1 <= y0 || !D3DTexture_HasCurrentObjects(t) || SurfaceFormat_IsCompressed(t->format)) return true;
    const auto w = static_cast<int32_t>(x1 - x0);
    const auto h = static_cast<int32_t>(y1 - y0);
    const size_t p = static_cast<size_t>(SurfaceFormat_GetPixelSize(t->format));
    const size_t rowBytes = static_cast<size_t>(w) * p;
    auto block = std::make_unique<uint8_t[]>(rowBytes * static_cast<size_t>(h));
    for (int32_t row = 0; row < h; ++row)
        std::memcpy(block.get() + static_cast<size_t>(row) * rowBytes,
                    t->pixels + (static_cast<size_t>(y0 + row) * static_cast<size_t>(t->width) + x0) * p, rowBytes);
    GfxTexture_Upload(t->objects->texture, t->format, 0, x0, y0, w, h, block.get(), rowBytes * h);
    return true;
}

// --- Release ---

void ReleaseD3DObjects(D3DTexture* t)
{
    if (t == nullptr || t->objects == nullptr) return;
    if (HasFlag(t, TEX_UNPACKED)) {
        t->flags &= ~TEX_UNPACKED;
        NotifyGroup(t);
    }
    D3DTextureObjects* o = t->objects;
    // Names of an older device died with its context; deleting them now
    // would delete whatever the new context gave the same names.
    if (o->generation == s_generation && Graphics_DeviceExists()) {
        if (o->renderTarget || (t->flags & TEX_DEPTH)) RenderTargets_Invalidate();
        GfxTexture_Destroy(o->texture);
        GfxRenderbuffer_Destroy(o->multisampled);
    }
    delete o;
    t->objects = nullptr;
    t->sampleCount = 1;
}

void ReleaseD3DTexture(D3DTexture* t)
{
    if (t == nullptr) return;
    Graphics_FlushBatch();
    RenderTargets_Forget(t, RenderTargets_Level());
    // A stage that keeps it would skip the rebind that sets it up again.
    for (int32_t stage = 0; stage < TEXTURE_STAGE_COUNT; ++stage)
        if (TextureStages_Get(stage) == t) D3D_SetTextureStage(stage, nullptr, true);
    ReleaseD3DObjects(t);
}

void FreeD3DTexture(D3DTexture* t)
{
    if (t == nullptr) return;
    Graphics_FlushBatch();
    GR_Texture_NotifyRelease(t);
    if (t != s_backBufferTarget && RenderTargets_IsColourTarget(t))
        Error_Raise("Cannot free this surface - call surface_reset_target before calling surface_free\n");
    RenderTargets_Forget(t, kRenderTargetLevels - 1);
    for (int32_t stage = 0; stage < TEXTURE_STAGE_COUNT; ++stage)
        if (TextureStages_Get(stage) == t) D3D_SetTextureStage(stage, nullptr, true);
    ReleaseD3DObjects(t);
    if (t->ownsBlob) delete[] t->blob;
    delete[] t->pixels;
    Unlink(t);
    if (t == s_white) s_white = nullptr;
    if (t == s_backBufferTarget) s_backBufferTarget = nullptr;
    delete t;
}

// --- List ---

D3DTexture* D3DTextures_First() { return s_list; }

int32_t D3DTextures_Count()
{
    int32_t n = 0;
    for (D3DTexture* t = s_list; t; t = t->next) ++n;
    return n;
}

// --- White texture and window-sized target ---

D3DTexture* CreateWhiteTexture()
{
    D3DTexture* t = CreateD3DTexture(16, 16, 0, 0, 6);
    if (t->pixels) std::memset(t->pixels, 0xFF, SurfaceFormat_StoreBytes(6, t->width, t->height));
    s_white = t;
    return t;
}

D3DTexture* WhiteTexture() { return s_white; }

D3DTexture* CreateBackBufferTarget()
{
    int32_t width = 1;
    int32_t height = 1;
    RenderTargets_BackBufferSize(&width, &height);
    D3DTexture* t = CreateD3DTexture(width < 1 ? 1 : width, height < 1 ? 1 : height, 0,
                                     TEXCREATE_RENDER_TARGET | TEXCREATE_DEPTH | TEXCREATE_KEEP, 6);
    s_backBufferTarget = t;
    PrepareD3DTexture(t, false, -1);
    return t;
}

D3DTexture* BackBufferTarget() { return s_backBufferTarget; }

void RecreateBackBufferTarget()
{
    if (s_backBufferTarget) FreeD3DTexture(s_backBufferTarget);
    CreateBackBufferTarget();
}

void RecreateBackBufferTargets()
{
    if (s_white) FreeD3DTexture(s_white);
    CreateWhiteTexture();
    RecreateBackBufferTarget();
}

void FreeBackBufferTargets()
{
    if (s_white) FreeD3DTexture(s_white);
    if (s_backBufferTarget) FreeD3DTexture(s_backBufferTarget);
}
