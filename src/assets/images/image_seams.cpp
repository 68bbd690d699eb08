#include "assets/images/image_seams.h"

#include <cstdint>

#include "assets/images/image_common.h"
#include "assets/images/image_decoders.h"
#include "graphics/graphics_seams.h"
#include "runtime/memory_manager.h"

namespace {

void ReleaseBlock(uint8_t* pixels) { MemoryManager_Free(pixels); }

bool ReadHeader(const uint8_t* blob, uint32_t size, ImageHeaderInfo* out)
{
    const ImageDecoders& d = Images_Decoders();
    if (d.kindOf(blob, size) == IMAGE_KIND_DDS) {
        int32_t format = out->format;
        if (!d.ddsInfo(blob, size, &out->width, &out->height, &out->mipCount, &format)) return false;
        out->format = format;
        return true;
    }
    out->format = 6;
    out->mipCount = 0;
    return d.headerSize(blob, size, &out->width, &out->height);
}

bool Decode(const uint8_t* blob, uint32_t size, bool mayDownscale, DecodedImage* out)
{
    const ImageDecoders& d = Images_Decoders();
    *out = DecodedImage{};
    if (d.kindOf(blob, size) == IMAGE_KIND_DDS) {
        int32_t mipCount = 0;
        int32_t format = 0;
        if (!d.ddsInfo(blob, size, &out->width, &out->height, &mipCount, &format)) return false;
        size_t length = 0;
        void* data = d.ddsCopyData(blob, size, &length);
        if (data == nullptr) return false;
        out->pixels = static_cast<uint8_t*>(data);
        out->size = length;
        out->release = &ReleaseBlock;
        return true;
    }
    int32_t width = -1;
    int32_t height = -1;
    uint32_t* pixels = d.decodeRGBA(blob, size, mayDownscale ? Texture_GetGlobalScale() : 1, &width, &height);
    if (pixels == nullptr || width <= 0 || height <= 0) {
        if (pixels) MemoryManager_Free(pixels);
        return false;
    }
    out->pixels = reinterpret_cast<uint8_t*>(pixels);
    out->size = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    out->width = width;
    out->height = height;
    out->release = &ReleaseBlock;
    return true;
}

}  // namespace

void Images_InstallGraphicsSeams()
{
    Graphics_Seams().readImageHeader = &ReadHeader;
    Graphics_Seams().decodeImage = &Decode;
}
