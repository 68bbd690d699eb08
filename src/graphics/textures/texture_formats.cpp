#include "graphics/textures/texture_formats.h"

#include "data/buffers/buffer.h"

namespace {
uint32_t ReadU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}
}  // namespace

int32_t Graphics_FormatToDXGI(int32_t format)
{
    switch (format) {
    case 1:
    case 2: return 71;
    case 3:
    case 4: return 74;
    case 5: return 77;
    case 6: return 28;
    case 8: return 44;
    case 9: return 54;
    case 10: return 41;
    case 11: return 115;
    case 12: return 61;
    case 13: return 49;
    case 14: return 10;
    case 15: return 2;
    case 16: return 98;
    default: return 0;
    }
}

bool SurfaceFormat_IsCompressed(int32_t format) { return (format >= 1 && format <= 5) || format == 16; }

size_t SurfaceFormat_StoreBytes(int32_t format, int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0) return 0;
    if (SurfaceFormat_IsCompressed(format))
        return static_cast<size_t>((width + 3) / 4) * 16 * static_cast<size_t>(height / 4);
    return static_cast<size_t>(width) * static_cast<size_t>(height) *
           static_cast<size_t>(SurfaceFormat_GetPixelSize(format));
}

ImageKind Image_Kind(const uint8_t* blob, uint32_t size)
{
    if (blob == nullptr || size < 4) return ImageKind::Unknown;
    if (blob[0] == 0xFF && blob[1] == 0xD8 && blob[2] == 0xFF) return ImageKind::Jpeg;
    switch (ReadU32(blob)) {
    case kImageMagicRaw: return ImageKind::Raw;
    case kImageMagicPng: return ImageKind::Png;
    case kImageMagicFioq:
    case kImageMagic2zoq: return ImageKind::Fioq;
    case kImageMagicGif: return ImageKind::Gif;
    case kImageMagicDds: return ImageKind::Dds;
    default: return ImageKind::Unknown;
    }
}

bool RawImage_Read(const uint8_t* blob, uint32_t size, RawImageHeader* out)
{
    if (Image_Kind(blob, size) != ImageKind::Raw || size < kRawHeaderBytes) return false;
    const auto width = static_cast<int32_t>(ReadU32(blob + 4));
    const auto height = static_cast<int32_t>(ReadU32(blob + 8));
    const bool sixteenBit = ReadU32(blob + 12) == 1;
    if (width <= 0 || height <= 0) return false;
    // The header's promise is checked against what the blob holds, so a
    // short image is refused here instead of being read past its end.
    const uint64_t pixelBytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * (sixteenBit ? 2 : 4);
    if (pixelBytes > size - kRawHeaderBytes) return false;
    out->width = width;
    out->height = height;
    out->format = sixteenBit ? 11 : 6;
    out->bitsPerPixel = sixteenBit ? 16 : 32;
    return true;
}

void MipChain_NextLevel(const uint8_t* source, int32_t width, int32_t height, uint8_t* out, int32_t* newWidth,
                        int32_t* newHeight)
{
    const int32_t w = width > 1 ? width / 2 : 1;
    const int32_t h = height > 1 ? height / 2 : 1;
    if (width == 1 || height == 1) {
        const int32_t n = w * h;
        for (int32_t i = 0; i < n; ++i) {
            const uint8_t* a = source + static_cast<size_t>(2 * i) * 4;
            for (int32_t c = 0; c < 4; ++c)
                out[static_cast<size_t>(i) * 4 + static_cast<size_t>(c)] =
                    static_cast<uint8_t>((a[c] + a[4 + c]) >> 1);
        }
    } else {
        const size_t pitch = static_cast<size_t>(width) * 4;
        for (int32_t y = 0; y < h; ++y) {
            for (int32_t x = 0; x < w; ++x) {
                const uint8_t* a = source + static_cast<size_t>(2 * y) * pitch + static_cast<size_t>(2 * x) * 4;
                const uint8_t* b = a + pitch;
                uint8_t* d = out + (static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4;
                for (int32_t c = 0; c < 4; ++c)
                    d[c] = static_cast<uint8_t>((a[c] + a[4 + c] + b[c] + b[4 + c]) >> 2);
            }
        }
    }
    *newWidth = w;
    *newHeight = h;
}

int32_t MipChain_FullLevels(int32_t width, int32_t height)
{
    int32_t side = width > height ? width : height;
    int32_t levels = 1;
    while (side > 1) {
        side /= 2;
        ++levels;
    }
    return levels;
}
