#include "assets/images/image_common.h"

#include "runtime/memory_manager.h"

uint32_t* Image_AllocPixels(int64_t width, int64_t height, bool zero)
{
    if (!Image_SizeAllowed(width, height)) return nullptr;
    const auto bytes = static_cast<size_t>(width * height * 4);
    return static_cast<uint32_t*>(MemoryManager_RawAlloc(bytes, __FILE__, __LINE__, zero));
}

void* Image_AllocBytes(size_t bytes, bool zero)
{
    if (bytes == 0) return nullptr;
    return MemoryManager_RawAlloc(bytes, __FILE__, __LINE__, zero);
}

void Image_FreePixels(void* pixels)
{
    if (pixels != nullptr) MemoryManager_Free(pixels);
}

void Image_HalvedSize(int64_t width, int64_t height, int32_t scale, int64_t* outWidth, int64_t* outHeight)
{
    while (scale >= 2 && width >= 2 && height >= 2) {
        width /= 2;
        height /= 2;
        scale /= 2;
    }
    *outWidth = width;
    *outHeight = height;
}

void Image_HalveRGBA(int32_t newWidth, int32_t newHeight, uint32_t* destination, int32_t width, int32_t height,
                     const uint32_t* source)
{
    if (newWidth <= 0 || newHeight <= 0) return;
    const uint64_t stepX = (static_cast<uint64_t>(static_cast<uint32_t>(width)) << 16) / static_cast<uint32_t>(newWidth);
    const uint64_t stepY = (static_cast<uint64_t>(static_cast<uint16_t>(height)) << 16) / static_cast<uint32_t>(newHeight);
    for (int32_t i = 0; i < newHeight; ++i) {
        const auto y = static_cast<int64_t>((static_cast<uint64_t>(i) * stepY) >> 16);
        for (int32_t j = 0; j < newWidth; ++j) {
            const auto x = static_cast<int64_t>((static_cast<uint64_t>(j) * stepX) >> 16);
            // The 2 x 2 block, clamped at the last row and column so that an
            // odd-sized source never reads past its end.
            const int64_t x1 = x + 1 < width ? x + 1 : x;
            const int64_t y1 = y + 1 < height ? y + 1 : y;
            const uint32_t a = source[y * width + x], b = source[y * width + x1];
            const uint32_t c = source[y1 * width + x], d = source[y1 * width + x1];
            uint32_t out = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                const uint32_t sum = ((a >> shift) & 0xFF) + ((b >> shift) & 0xFF) + ((c >> shift) & 0xFF) +
                                     ((d >> shift) & 0xFF);
                out |= ((sum >> 2) & 0xFF) << shift;
            }
            destination[static_cast<int64_t>(i) * newWidth + j] = out;
        }
    }
}

void Image_HalveForScale(uint32_t* pixels, int32_t* width, int32_t* height, int32_t scale)
{
    while (scale >= 2 && *width >= 2 && *height >= 2) {
        const int32_t w = *width / 2, h = *height / 2;
        Image_HalveRGBA(w, h, pixels, *width, *height, pixels);
        *width = w;
        *height = h;
        scale /= 2;
    }
}
