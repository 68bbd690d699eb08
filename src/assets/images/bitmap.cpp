#include "assets/images/bitmap.h"

#include <cstring>

#include "assets/images/image_common.h"

namespace {

void PutU32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void PutU16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
uint32_t GetU32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t GetU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

int32_t BitsFor(int32_t format)
{
    switch (format) {
    case BITMAP_FORMAT_1: return 1;
    case BITMAP_FORMAT_4: return 4;
    case BITMAP_FORMAT_8: return 8;
    case BITMAP_FORMAT_15: return 15;
    case BITMAP_FORMAT_16: return 16;
    case BITMAP_FORMAT_24: return 24;
    default: return 32;
    }
}

int32_t FormatFor(int32_t bits)
{
    switch (bits) {
    case 1: return BITMAP_FORMAT_1;
    case 4: return BITMAP_FORMAT_4;
    case 8: return BITMAP_FORMAT_8;
    case 15: return BITMAP_FORMAT_15;
    case 16: return BITMAP_FORMAT_16;
    case 24: return BITMAP_FORMAT_24;
    default: return BITMAP_FORMAT_32;
    }
}

void WriteHeader(uint8_t* block, int32_t width, int32_t height, int32_t bits)
{
    PutU32(block + 8, BITMAP_HEADER_SIZE);
    PutU32(block + 12, 40);
    PutU32(block + 16, static_cast<uint32_t>(width));
    PutU32(block + 20, static_cast<uint32_t>(height));
    PutU16(block + 24, 1);
    PutU16(block + 26, static_cast<uint16_t>(bits));
    PutU32(block + 28, 0);
}

// The first pixel of a block by its header, or null when the header's offset
// lies outside the block.
uint8_t* FirstPixelOf(uint8_t* block, uint32_t size)
{
    if (block == nullptr || size < BITMAP_HEADER_SIZE) return nullptr;
    const uint32_t offset = GetU32(block + 8);
    return offset <= size ? block + offset : nullptr;
}

}  // namespace

int32_t TBitmap::StrideFor(int32_t format, int32_t width)
{
    switch (format) {
    case BITMAP_FORMAT_1: return width / 8;
    case BITMAP_FORMAT_4: return width / 2;
    case BITMAP_FORMAT_8: return width;
    case BITMAP_FORMAT_15:
    case BITMAP_FORMAT_16: return width * 2;
    case BITMAP_FORMAT_24: return width * 3;
    default: return width * 4;
    }
}

TBitmap::~TBitmap() { FreePixels(); }

void TBitmap::Recompute()
{
    ++m_changeCounter;
    m_stride = StrideFor(m_format, m_width);
}

void TBitmap::SetWidth(int32_t width)
{
    m_width = width;
    Recompute();
}

void TBitmap::SetHeight(int32_t height)
{
    m_height = height;
    Recompute();
}

void TBitmap::SetFormat(int32_t format)
{
    m_format = format;
    Recompute();
}

uint8_t* TBitmap::Lock(int32_t row, uint8_t** outRow, int32_t* outStride)
{
    if (m_block == nullptr) {
        const int64_t bytes = int64_t{BITMAP_HEADER_SIZE} + int64_t{m_stride} * m_height;
        if (m_stride < 0 || m_height < 0 || bytes > 0xFFFFFFFFLL) return nullptr;
        m_block = static_cast<uint8_t*>(Image_AllocBytes(static_cast<size_t>(bytes), true));
        if (m_block == nullptr) return nullptr;
        m_blockSize = static_cast<uint32_t>(bytes);
        WriteHeader(m_block, m_width, m_height, BitsFor(m_format));
        m_firstPixel = m_block + BITMAP_HEADER_SIZE;
    }
    if (outStride != nullptr) *outStride = m_stride;
    if (outRow != nullptr)
        *outRow = m_firstPixel != nullptr ? m_firstPixel + int64_t{row} * m_stride : nullptr;
    return m_firstPixel;
}

void TBitmap::Assign(const IBitmap* otherBitmap)
{
    FreePixels();
    const auto* other = dynamic_cast<const TBitmap*>(otherBitmap);
    if (other == nullptr) return;
    m_width = other->m_width;
    m_height = other->m_height;
    if (other->m_block != nullptr && other->m_blockSize >= BITMAP_HEADER_SIZE) {
        m_block = static_cast<uint8_t*>(Image_AllocBytes(other->m_blockSize, false));
        if (m_block != nullptr) {
            std::memcpy(m_block, other->m_block, other->m_blockSize);
            m_blockSize = other->m_blockSize;
            m_width = static_cast<int32_t>(GetU32(m_block + 16));
            m_height = static_cast<int32_t>(GetU32(m_block + 20));
            m_format = FormatFor(GetU16(m_block + 26));
            m_firstPixel = FirstPixelOf(m_block, m_blockSize);
        }
    }
    m_stride = StrideFor(m_format, m_width);
    ++m_changeCounter;
}

void TBitmap::FreePixels()
{
    Image_FreePixels(m_block);
    m_block = m_firstPixel = nullptr;
    m_blockSize = 0;
    ++m_changeCounter;
}

int32_t TBitmap::AttachPixels(uint8_t* block, uint32_t size)
{
    FreePixels();
    m_block = block;
    m_blockSize = block != nullptr ? size : 0;
    m_firstPixel = FirstPixelOf(m_block, m_blockSize);
    m_width = m_height = 0;
    if (m_firstPixel != nullptr) {
        const int64_t width = static_cast<int32_t>(GetU32(block + 16));
        const int64_t height = static_cast<int32_t>(GetU32(block + 20));
        // A header that claims more rows than the block holds gives no
        // image rather than reads beyond it.
        const int64_t available = static_cast<int64_t>(m_blockSize) - (m_firstPixel - m_block);
        if (width >= 0 && height >= 0 && width * height * 4 <= available) {
            m_width = static_cast<int32_t>(width);
            m_height = static_cast<int32_t>(height);
        }
    }
    m_format = BITMAP_FORMAT_32;
    m_stride = m_width * 4;
    ++m_changeCounter;
    return m_stride;
}

TBitmap* TBitmap_Create() { return new TBitmap(); }

BitmapLoader::BitmapLoader(const void* pixels, int32_t width, int32_t height)
{
    if (!Image_SizeAllowed(width, height) || pixels == nullptr) return;
    const size_t bytes = BITMAP_HEADER_SIZE + size_t(width) * size_t(height) * 4;
    m_block = static_cast<uint8_t*>(Image_AllocBytes(bytes, true));
    if (m_block == nullptr) return;
    m_blockSize = static_cast<uint32_t>(bytes);
    WriteHeader(m_block, width, height, 32);
    std::memcpy(m_block + BITMAP_HEADER_SIZE, pixels, bytes - BITMAP_HEADER_SIZE);
    m_frameCount = 1;
}

BitmapLoader::~BitmapLoader() { Image_FreePixels(m_block); }

TBitmap* BitmapLoader::CreateBitmap(int32_t frame) const
{
    if (frame < 0 || frame >= m_frameCount || m_block == nullptr) return nullptr;
    auto* copy = static_cast<uint8_t*>(Image_AllocBytes(m_blockSize, false));
    if (copy == nullptr) return nullptr;
    std::memcpy(copy, m_block, m_blockSize);
    auto* bitmap = new TBitmap();
    bitmap->AttachPixels(copy, m_blockSize);
    return bitmap;
}

BitmapLoader* BitmapLoader_Create(const void* pixels, int32_t width, int32_t height)
{
    auto* loader = new BitmapLoader(pixels, width, height);
    if (loader->GetFrameCount() == 0) {
        delete loader;
        return nullptr;
    }
    return loader;
}
