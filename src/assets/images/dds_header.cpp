#include "assets/images/dds_header.h"

#include <cstring>

#include "assets/images/image_common.h"

namespace {

constexpr size_t kHeaderBytes = 128;
constexpr size_t kDx10HeaderBytes = 148;
constexpr uint32_t kCodeDxt5 = 0x35545844;  // "DXT5"
constexpr uint32_t kCodeDx10 = 0x30315844;  // "DX10"
constexpr uint32_t kCodeRaw = 0xFFFFFFFF;
constexpr uint32_t kDxgiBc7 = 98;

uint32_t Word(const uint8_t* data, int index)
{
    const uint8_t* p = data + 4 * index;
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// The bytes a block-compressed chain of levels takes (16 per 4 x 4 block).
uint64_t BlockChainBytes(uint64_t width, uint64_t height, uint32_t levels)
{
    uint64_t total = 0;
    for (uint32_t i = 0; i < levels; ++i) {
        total += ((width + 3) / 4) * ((height + 3) / 4) * 16;
        if (width == 1 && height == 1) break;
        width = width > 1 ? (width + 1) / 2 : 1;
        height = height > 1 ? (height + 1) / 2 : 1;
    }
    return total;
}

}  // namespace

bool DDS_GetInfo(const void* data, size_t size, int32_t* outWidth, int32_t* outHeight, int32_t* outMipCount,
                 int32_t* outFormat, int32_t* outExtra1, int32_t* outExtra2)
{
    if (data == nullptr || size < kHeaderBytes) return false;
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (Word(bytes, 1) != 124 || Word(bytes, 19) != 32 || Word(bytes, 20) != 4) return false;
    const uint32_t height = Word(bytes, 3), width = Word(bytes, 4), mips = Word(bytes, 7);
    if (width == 0 || height == 0 || width > IMAGE_MAX_SIDE || height > IMAGE_MAX_SIDE || mips > 32) return false;
    const uint32_t code = Word(bytes, 21);
    int32_t format = *outFormat;
    size_t headerBytes = kHeaderBytes;
    if (code == kCodeDxt5) {
        format = DDS_FORMAT_BC3;
    } else if (code == kCodeRaw) {
        format = DDS_FORMAT_RAW;
        if (outExtra1 != nullptr) *outExtra1 = static_cast<int32_t>(Word(bytes, 8));
        if (outExtra2 != nullptr) *outExtra2 = static_cast<int32_t>(Word(bytes, 9));
    } else if (code == kCodeDx10) {
        if (size < kDx10HeaderBytes) return false;
        headerBytes = kDx10HeaderBytes;
        if (Word(bytes, 32) == kDxgiBc7) format = DDS_FORMAT_BC7;
    } else {
        return false;
    }
    // The levels a block-compressed image promises must be in the data.
    if ((format == DDS_FORMAT_BC3 || format == DDS_FORMAT_BC7) &&
        BlockChainBytes(width, height, mips > 0 ? mips : 1) > size - headerBytes)
        return false;
    *outWidth = static_cast<int32_t>(width);
    *outHeight = static_cast<int32_t>(height);
    *outMipCount = static_cast<int32_t>(mips);
    *outFormat = format;
    return true;
}

void* DDS_CopyData(const void* data, size_t size, size_t* outLength)
{
    *outLength = 0;
    if (data == nullptr || size < kHeaderBytes) return nullptr;
    const auto* bytes = static_cast<const uint8_t*>(data);
    const size_t headerBytes = Word(bytes, 21) == kCodeDx10 ? kDx10HeaderBytes : kHeaderBytes;
    if (size <= headerBytes) return nullptr;
    void* block = Image_AllocBytes(size - headerBytes, false);
    if (block == nullptr) return nullptr;
    std::memcpy(block, bytes + headerBytes, size - headerBytes);
    *outLength = size - headerBytes;
    return block;
}
