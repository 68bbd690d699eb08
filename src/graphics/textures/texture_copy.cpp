#include "graphics/textures/texture_copy.h"

#include <cstring>

#include "graphics/graphics_seams.h"
#include "graphics/textures/d3d_texture.h"
#include "graphics/textures/texture_formats.h"
#include "runtime/console.h"

namespace {
size_t At(int32_t x, int32_t y, int32_t pitchPixels, size_t p)
{
    return (static_cast<size_t>(y) * static_cast<size_t>(pitchPixels) + static_cast<size_t>(x)) * p;
}
}  // namespace

bool Graphics::CopySurface(D3DTexture* t, int32_t width, int32_t height, const void* data, size_t length,
                           int32_t format)
{
    if (t == nullptr) return false;
    if (t->width <= 0 || t->height <= 0 || width <= 0 || height <= 0) return true;
    if (format != t->format) {
        g_pDebugConsole->Output("Graphics::CopySurface - source buffer does not match format of destination texture\n");
        return false;
    }
    const auto p = static_cast<size_t>(SurfaceFormat_GetPixelSize(format));
    const int32_t n = t->height < height ? t->height : height;
    const int32_t w = t->width < width ? t->width : width;
    if (data == nullptr || length < p * static_cast<size_t>(n) * static_cast<size_t>(width)) {
        g_pDebugConsole->Output(
            "Graphics::CopySurface - source buffer does not have enough data for specified width/height\n");
        return false;
    }
    const auto* src = static_cast<const uint8_t*>(data);
    if (t->pixels == nullptr) return true;
    if (SurfaceFormat_IsCompressed(format)) {
        // Blocks are not rows of pixels: the data goes in as it is.
        const size_t store = SurfaceFormat_StoreBytes(format, t->width, t->height);
        std::memcpy(t->pixels, src, length < store ? length : store);
    } else {
        uint8_t* dst = t->pixels;
        for (int32_t y = 0; y < n; ++y) std::memcpy(dst + At(0, y, t->width, p), src + At(0, y, width, p), w * p);
        // A one-pixel border of the data's edge keeps bilinear filtering at
        // that edge from sampling stale texels.
        if (w < t->width)
            for (int32_t y = 0; y < n; ++y) std::memcpy(dst + At(w, y, t->width, p), dst + At(w - 1, y, t->width, p), p);
        if (n < t->height) std::memcpy(dst + At(0, n, t->width, p), dst + At(0, n - 1, t->width, p), w * p);
        if (w < t->width && n < t->height)
            std::memcpy(dst + At(w, n, t->width, p), dst + At(w - 1, n - 1, t->width, p), p);
    }
    if (D3DTexture_HasCurrentObjects(t) && Graphics_DeviceExists())
        GfxTexture_Upload(t->objects->texture, t->format, 0, 0, 0, t->width, t->height, t->pixels,
                          SurfaceFormat_StoreBytes(t->format, t->width, t->height));
    return true;
}

std::unique_ptr<uint8_t[]> Graphics_ReadTextureRegion(D3DTexture* t, int32_t x, int32_t y, int32_t width,
                                                      int32_t height)
{
    Graphics_FlushBatch();
    if (t == nullptr || width <= 0 || height <= 0) return nullptr;
    const auto p = static_cast<uint64_t>(SurfaceFormat_GetPixelSize(t->format));
    const uint64_t blockBytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * p;
    if (blockBytes > kReadTextureMaxBytes) return nullptr;
    const int64_t x0 = x > 0 ? x : 0;
    const int64_t y0 = y > 0 ? y : 0;
    const int64_t copiedW = static_cast<int64_t>(x) + width > t->width ? t->width - x0 : width + (x < 0 ? x : 0);
    const int64_t copiedH = static_cast<int64_t>(y) + height > t->height ? t->height - y0 : height + (y < 0 ? y : 0);
    if (copiedW <= 0 || copiedH <= 0) return nullptr;
    PrepareD3DTexture(t, true, D3DTextures_StageZeroMipMode());
    if (!D3DTexture_HasCurrentObjects(t)) return nullptr;
    const size_t rowBytes = static_cast<size_t>(copiedW) * p;
    auto copied = std::make_unique<uint8_t[]>(rowBytes * static_cast<size_t>(copiedH));
    if (!GfxTexture_Read(t->objects->texture, t->format, static_cast<int32_t>(x0), static_cast<int32_t>(y0),
                         static_cast<int32_t>(copiedW), static_cast<int32_t>(copiedH), copied.get(),
                         rowBytes * static_cast<size_t>(copiedH)))
        return nullptr;
    auto block = std::make_unique<uint8_t[]>(static_cast<size_t>(blockBytes));  // zeroed
    const int64_t left = x < 0 ? -static_cast<int64_t>(x) : 0;
    const int64_t top = y < 0 ? -static_cast<int64_t>(y) : 0;
    for (int64_t row = 0; row < copiedH; ++row)
        std::memcpy(block.get() + static_cast<size_t>(((top + row) * width + left) * static_cast<int64_t>(p)),
                    copied.get() + static_cast<size_t>(row) * rowBytes, rowBytes);
    return block;
}

std::unique_ptr<uint8_t[]> Graphics_ReadTextureRect(D3DTexture* t, int32_t x, int32_t y, int32_t width,
                                                    int32_t height)
{
    return Graphics_ReadTextureRegion(t, x, y, width, height);
}

bool GR_D3D_IsFormatSupported(int32_t format)
{
    if (Graphics_DeviceExists()) {
        bool answered = false;
        const bool supported = GfxTexture_QueryFormatSupport(format, &answered);
        if (answered) return supported && Graphics_FormatToDXGI(format) != 0;
    }
    switch (format) {
    case 6:
    case 9:
    case 10:
    case 12:
    case 13:
    case 14:
    case 15: return true;
    default: return false;
    }
}

bool Surface_IsFormatSupported(int32_t format) { return GR_D3D_IsFormatSupported(format); }
