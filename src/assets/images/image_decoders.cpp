#include "assets/images/image_decoders.h"

#include "assets/images/dds_header.h"
#include "assets/images/gif_decoder.h"
#include "assets/images/image_common.h"
#include "assets/images/jpeg_decoder.h"
#include "assets/images/page_image.h"
#include "assets/images/png_codec.h"
#include "runtime/console.h"

namespace {

constexpr uint32_t kMagicPng = 0x474E5089;
constexpr uint32_t kMagicGif = 0x38464947;
constexpr uint32_t kMagicDds = 0x20534444;
constexpr uint32_t kMagicRaw = 0x20574152;

bool HeaderSize(const void* data, size_t size, int32_t* width, int32_t* height)
{
    *width = *height = -1;
    switch (Image_KindOf(data, size)) {
    case IMAGE_KIND_PNG: return PNG_GetSize(data, size, width, height);
    case IMAGE_KIND_JPEG: return JPEG_GetSize(data, size, width, height);
    case IMAGE_KIND_GIF: return GIF_GetSize(data, size, width, height);
    case IMAGE_KIND_PAGE: return QOI_GetSize(data, size, width, height);
    default: return false;
    }
}

void DecodedSize(ImageKind kind, int64_t width, int64_t height, int32_t scale, int64_t* outWidth, int64_t* outHeight)
{
    if (kind == IMAGE_KIND_PNG) {
        Image_HalvedSize(width, height, scale, outWidth, outHeight);
        return;
    }
    *outWidth = width;
    *outHeight = height;
}

uint32_t* DecodeRGBA(const void* data, size_t size, int32_t scale, int32_t* width, int32_t* height)
{
    *width = *height = -1;
    switch (Image_KindOf(data, size)) {
    case IMAGE_KIND_PNG: return PNG_DecodeToBlock(data, size, scale, width, height);
    case IMAGE_KIND_JPEG: {
        char message[256];
        uint32_t* pixels = JPEG_DecodeQuiet(data, size, width, height, message, sizeof message);
        if (pixels == nullptr && message[0] != '\0') g_pDebugConsole->Output("%s\n", message);
        return pixels;
    }
    case IMAGE_KIND_GIF: return ReadGIF(data, size, width, height, false);
    case IMAGE_KIND_PAGE: return ReadQOI(data, size, width, height);
    default: return nullptr;
    }
}

bool DdsInfo(const void* data, size_t size, int32_t* width, int32_t* height, int32_t* mipCount, int32_t* format)
{
    return DDS_GetInfo(data, size, width, height, mipCount, format, nullptr, nullptr);
}

const ImageDecoders kDecoders = {Image_KindOf, HeaderSize, DecodedSize, DecodeRGBA, DdsInfo, DDS_CopyData};

}  // namespace

ImageKind Image_KindOf(const void* data, size_t size)
{
    if (data == nullptr || size < 3) return IMAGE_KIND_UNKNOWN;
    const auto* b = static_cast<const uint8_t*>(data);
    if (b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return IMAGE_KIND_JPEG;
    if (size < 4) return IMAGE_KIND_UNKNOWN;
    const uint32_t magic = b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
    switch (magic) {
    case kMagicPng: return IMAGE_KIND_PNG;
    case kMagicGif: return IMAGE_KIND_GIF;
    case kMagicDds: return IMAGE_KIND_DDS;
    case kMagicRaw: return IMAGE_KIND_RAW;
    case PAGE_IMAGE_MAGIC_PLAIN:
    case PAGE_IMAGE_MAGIC_PACKED: return IMAGE_KIND_PAGE;
    default: return IMAGE_KIND_UNKNOWN;
    }
}

const ImageDecoders& Images_Decoders() { return kDecoders; }
