#include "assets/images/gif_decoder.h"

#include <gif_lib.h>

#include <cstring>

#include "assets/images/image_common.h"
#include "runtime/console.h"

namespace {

struct MemoryInput {
    const uint8_t* data;
    size_t size;
    size_t position;
};

// giflib asks for exact counts; fewer bytes than asked is the end.
int ReadFromMemory(GifFileType* gif, GifByteType* out, int length)
{
    auto* input = static_cast<MemoryInput*>(gif->UserData);
    if (length < 0 || static_cast<size_t>(length) > input->size - input->position) return 0;
    std::memcpy(out, input->data + input->position, static_cast<size_t>(length));
    input->position += static_cast<size_t>(length);
    return length;
}

struct FirstImage {
    int32_t left, top, width, height;
    bool interlaced;
    uint8_t* raster;  // width x height colour indexes
    GifColorType localColours[256];  // a copy: giflib replaces its own at the next image
    int localCount;
    int transparent;  // -1 none
};

bool SkipExtension(GifFileType* gif, GifByteType* block)
{
    while (block != nullptr)
        if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return false;
    return true;
}

// The graphic-control block of 4 bytes with bit 0 set names the
// transparent index.
bool ReadExtension(GifFileType* gif, int* transparent)
{
    int function = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif, &function, &block) == GIF_ERROR) return false;
    if (function == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] == 4 && (block[1] & 1) != 0)
        *transparent = block[4];
    return SkipExtension(gif, block);
}

bool ReadRaster(GifFileType* gif, FirstImage* image)
{
    const int64_t width = image->width, height = image->height;
    image->raster = static_cast<uint8_t*>(Image_AllocBytes(size_t(width * height), true));
    if (image->raster == nullptr) return false;
    if (!image->interlaced) {
        for (int64_t y = 0; y < height; ++y)
            if (DGifGetLine(gif, image->raster + y * width, static_cast<int>(width)) == GIF_ERROR) return false;
        return true;
    }
    static const int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
        for (int64_t y = kStart[pass]; y < height; y += kStep[pass])
            if (DGifGetLine(gif, image->raster + y * width, static_cast<int>(width)) == GIF_ERROR) return false;
    return true;
}

// Reads the whole file, keeping the first image's raster; false when any
// part of the file is broken.
bool ReadFile(GifFileType* gif, FirstImage* image)
{
    bool haveImage = false;
    int transparent = -1;
    for (;;) {
        GifRecordType type;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR) return false;
        switch (type) {
        case IMAGE_DESC_RECORD_TYPE: {
            if (DGifGetImageDesc(gif) == GIF_ERROR) return false;
            const GifImageDesc& desc = gif->Image;
            if (!Image_SizeAllowed(desc.Width, desc.Height)) return false;
            if (haveImage) {
                // Later frames are not shown: their codes are passed over.
                int codeSize = 0;
                GifByteType* block = nullptr;
                if (DGifGetCode(gif, &codeSize, &block) == GIF_ERROR) return false;
                while (block != nullptr)
                    if (DGifGetCodeNext(gif, &block) == GIF_ERROR) return false;
                break;
            }
            haveImage = true;
            image->left = desc.Left;
            image->top = desc.Top;
            image->width = desc.Width;
            image->height = desc.Height;
            image->interlaced = desc.Interlace;
            if (desc.ColorMap != nullptr && desc.ColorMap->Colors != nullptr) {
                image->localCount = desc.ColorMap->ColorCount < 256 ? desc.ColorMap->ColorCount : 256;
                if (image->localCount < 0) image->localCount = 0;
                std::memcpy(image->localColours, desc.ColorMap->Colors,
                            sizeof(GifColorType) * static_cast<size_t>(image->localCount));
            }
            image->transparent = transparent;
            if (!ReadRaster(gif, image)) return false;
            break;
        }
        case EXTENSION_RECORD_TYPE: {
            // Only the blocks in front of the first image count.
            int later = -1;
            if (!ReadExtension(gif, haveImage ? &later : &transparent)) return false;
            break;
        }
        case TERMINATE_RECORD_TYPE:
            return haveImage;
        default:
            return false;
        }
    }
}

void Bleed(uint32_t* pixels, int32_t width, int32_t height)
{
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            auto* p = reinterpret_cast<uint8_t*>(pixels + int64_t(y) * width + x);
            if (p[3] != 0) continue;
            uint32_t r = 0, g = 0, b = 0, n = 0;
            for (int32_t dy = -1; dy <= 1; ++dy) {
                for (int32_t dx = -1; dx <= 1; ++dx) {
                    const int32_t nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
                    const auto* q = reinterpret_cast<const uint8_t*>(pixels + int64_t(ny) * width + nx);
                    if (q[3] == 0) continue;
                    r += q[0];
                    g += q[1];
                    b += q[2];
                    ++n;
                }
            }
            if (n == 0) continue;
            p[0] = static_cast<uint8_t>(r / n);
            p[1] = static_cast<uint8_t>(g / n);
            p[2] = static_cast<uint8_t>(b / n);
        }
    }
}

uint32_t* Compose(GifFileType* gif, const FirstImage& image, int32_t width, int32_t height)
{
    uint32_t* pixels = Image_AllocPixels(width, height, true);
    if (pixels == nullptr) return nullptr;
    const GifColorType* colours = image.localColours;
    int count = image.localCount;
    if (gif->SColorMap != nullptr && gif->SColorMap->Colors != nullptr) {
        colours = gif->SColorMap->Colors;
        count = gif->SColorMap->ColorCount;
    }
    if (count <= 0) return pixels;
    // The first image is placed at its position on the screen; the screen
    // outside it stays transparent, and indexes past the colour map are black.
    for (int32_t y = 0; y < image.height; ++y) {
        const int64_t sy = int64_t(image.top) + y;
        if (sy >= height) break;
        for (int32_t x = 0; x < image.width; ++x) {
            const int64_t sx = int64_t(image.left) + x;
            if (sx >= width) break;
            const int index = image.raster[int64_t(y) * image.width + x];
            auto* out = reinterpret_cast<uint8_t*>(pixels + sy * width + sx);
            if (index < count) {
                out[0] = colours[index].Red;
                out[1] = colours[index].Green;
                out[2] = colours[index].Blue;
            }
            out[3] = index == image.transparent ? 0 : 255;
        }
    }
    return pixels;
}

}  // namespace

uint32_t* ReadGIF(const void* data, size_t size, int32_t* outWidth, int32_t* outHeight, bool bleed)
{
    *outWidth = *outHeight = -1;
    MemoryInput input{static_cast<const uint8_t*>(data), data != nullptr ? size : 0, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&input, ReadFromMemory, &error);
    FirstImage image{};
    uint32_t* pixels = nullptr;
    if (gif != nullptr && Image_SizeAllowed(gif->SWidth, gif->SHeight) && ReadFile(gif, &image)) {
        pixels = Compose(gif, image, gif->SWidth, gif->SHeight);
        if (pixels != nullptr) {
            *outWidth = gif->SWidth;
            *outHeight = gif->SHeight;
            if (bleed) Bleed(pixels, *outWidth, *outHeight);
        }
    }
    Image_FreePixels(image.raster);
    if (gif != nullptr) DGifCloseFile(gif, &error);
    if (pixels == nullptr) g_pDebugConsole->Output("ReadGIF :: a GIF error occured\n");
    return pixels;
}

bool GIF_GetSize(const void* data, size_t size, int32_t* outWidth, int32_t* outHeight)
{
    MemoryInput input{static_cast<const uint8_t*>(data), data != nullptr ? size : 0, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&input, ReadFromMemory, &error);
    const bool ok = gif != nullptr;
    *outWidth = ok ? gif->SWidth : -1;
    *outHeight = ok ? gif->SHeight : -1;
    if (gif != nullptr) DGifCloseFile(gif, &error);
    return ok;
}
