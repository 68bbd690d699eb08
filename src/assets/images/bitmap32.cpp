#include "assets/images/bitmap32.h"

#include <cstring>

#include "assets/images/bitmap.h"
#include "assets/images/image_common.h"

namespace {

constexpr uint32_t kColourMask = 0x00FFFFFF;

bool Opaque(uint32_t pixel) { return pixel > kColourMask; }

}  // namespace

bool CBitmap32::Allocate(int32_t width, int32_t height)
{
    m_pixels = Image_AllocPixels(width, height, true);
    if (m_pixels == nullptr) return false;
    m_width = width;
    m_height = height;
    m_byteSize = width * height * 4;
    m_valid = true;
    return true;
}

void CBitmap32::Clear()
{
    if (!m_wrapsData) Image_FreePixels(m_pixels);
    m_pixels = nullptr;
    m_valid = false;
    m_width = m_height = m_byteSize = 0;
}

CBitmap32::CBitmap32(int32_t width, int32_t height, uint32_t colour)
{
    if (width <= 0) width = 1;
    if (height <= 0) height = 1;
    if (!Allocate(width, height)) return;
    const uint32_t pixel = 0xFF000000 | (colour & 0xFF) << 16 | (colour & 0xFF00) | (colour >> 16 & 0xFF);
    for (int64_t i = 0, n = int64_t(width) * height; i < n; ++i) m_pixels[i] = pixel;
}

CBitmap32::CBitmap32(const TBitmap* bitmap, bool removeBackground, bool smooth, bool keepAsLoaded)
{
    if (bitmap == nullptr || bitmap->FirstPixel() == nullptr) return;
    const int32_t format = bitmap->GetFormat();
    const int32_t bytesPerPixel = format == BITMAP_FORMAT_32 ? 4 : format == BITMAP_FORMAT_24 ? 3 : 0;
    if (bytesPerPixel == 0 || (keepAsLoaded && bytesPerPixel != 4)) return;
    const int32_t width = bitmap->GetWidth(), height = bitmap->GetHeight(), stride = bitmap->GetStride();
    // Rows must lie inside the bitmap's block.
    const int64_t available = int64_t{bitmap->GetBlockSize()} - (bitmap->FirstPixel() - bitmap->GetBlock());
    if (height > 0 && int64_t{stride} * (height - 1) + int64_t{width} * bytesPerPixel > available) return;
    if (!Allocate(width, height)) return;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = bitmap->FirstPixel() + int64_t{y} * stride;
        uint32_t* out = m_pixels + int64_t{y} * width;
        if (keepAsLoaded) {
            std::memcpy(out, row, size_t(width) * 4);
            continue;
        }
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t* p = row + int64_t{x} * bytesPerPixel;
            out[x] = 0xFF000000 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
        }
    }
    if (removeBackground) {
        RemoveBackground();
        if (smooth) Smooth();
    }
}

CBitmap32::CBitmap32(const CBitmap32& other)
{
    if (!other.m_valid) {
        m_width = other.m_width;
        m_height = other.m_height;
        return;
    }
    if (Allocate(other.m_width, other.m_height))
        std::memcpy(m_pixels, other.m_pixels, size_t(m_width) * size_t(m_height) * 4);
}

CBitmap32::CBitmap32(const CBitmap32& source, int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (!source.m_valid || x < 0 || y < 0 || width <= 0 || height <= 0 || int64_t{x} + width > source.m_width ||
        int64_t{y} + height > source.m_height)
        return;
    if (!Allocate(width, height)) return;
    for (int32_t row = 0; row < height; ++row)
        std::memcpy(m_pixels + int64_t{row} * width, source.m_pixels + int64_t{y + row} * source.m_width + x,
                    size_t(width) * 4);
}

CBitmap32::~CBitmap32() { Clear(); }

CBitmap32* CBitmap32::WrapCompressed(void* data, int32_t length, int32_t width, int32_t height)
{
    auto* bitmap = new CBitmap32();
    bitmap->m_wrapsData = true;
    bitmap->m_pixels = static_cast<uint32_t*>(data);
    bitmap->m_byteSize = length;
    bitmap->m_width = width;
    bitmap->m_height = height;
    return bitmap;
}

void* CBitmap32::DetachData()
{
    void* data = m_pixels;
    m_pixels = nullptr;
    return data;
}

void CBitmap32::GetOpaqueBounds(float* out) const
{
    out[0] = out[1] = out[2] = out[3] = 0.0f;
    if (!m_valid || m_width <= 0 || m_height <= 0) return;
    int32_t left = m_width - 1, top = m_height - 1, right = 0, bottom = 0;
    bool any = false;
    for (int32_t y = 0; y < m_height; ++y) {
        for (int32_t x = 0; x < m_width; ++x) {
            if (!Opaque(GetPixel(x, y))) continue;
            any = true;
            if (x < left) left = x;
            if (x > right) right = x;
            if (y < top) top = y;
            if (y > bottom) bottom = y;
        }
    }
    if (!any) return;
    out[0] = float(left);
    out[1] = float(top);
    out[2] = float(right);
    out[3] = float(bottom);
}

TBitmap* CBitmap32::ToTBitmap() const
{
    if (!m_valid) return nullptr;
    auto* bitmap = new TBitmap();
    bitmap->SetFormat(BITMAP_FORMAT_32);
    bitmap->SetWidth(m_width);
    bitmap->SetHeight(m_height);
    uint8_t* first = bitmap->Lock(0, nullptr, nullptr);
    if (first == nullptr) {
        delete bitmap;
        return nullptr;
    }
    std::memcpy(first, m_pixels, size_t(m_width) * size_t(m_height) * 4);
    return bitmap;
}

void CBitmap32::SetAlphaFrom(const CBitmap32* other)
{
    if (!m_valid || other == nullptr || !other->m_valid) return;
    const int32_t width = m_width < other->m_width ? m_width : other->m_width;
    const int32_t height = m_height < other->m_height ? m_height : other->m_height;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t o = other->GetPixel(x, y);
            const uint32_t grey = ((o >> 16 & 0xFF) + (o >> 8 & 0xFF) + (o & 0xFF)) / 3;
            uint32_t& p = m_pixels[int64_t{y} * m_width + x];
            const uint32_t alpha = p >> 24;
            p = (p & kColourMask) | (grey < alpha ? grey : alpha) << 24;
        }
    }
}

void CBitmap32::Resize(int32_t width, int32_t height)
{
    if (!m_valid || (width == m_width && height == m_height)) return;
    uint32_t* resized = Image_AllocPixels(width, height, false);
    if (resized == nullptr) return;
    for (int32_t y = 0; y < height; ++y) {
        const int64_t sy = int64_t{y} * m_height / height;
        for (int32_t x = 0; x < width; ++x) {
            const int64_t sx = int64_t{x} * m_width / width;
            resized[int64_t{y} * width + x] = m_pixels[sy * m_width + sx];
        }
    }
    Image_FreePixels(m_pixels);
    m_pixels = resized;
    m_width = width;
    m_height = height;
    m_byteSize = width * height * 4;
}

void CBitmap32::RemoveBackground()
{
    if (!m_valid || m_width <= 0 || m_height <= 0) return;
    const int64_t count = int64_t{m_width} * m_height;
    const uint32_t key = GetPixel(0, m_height - 1) & kColourMask;
    for (int64_t i = 0; i < count; ++i)
        if ((m_pixels[i] & kColourMask) == key) m_pixels[i] &= kColourMask;
    // Transparent pixels take an opaque neighbour's colour, so that filtering
    // at the edge does not blend towards the key colour.
    for (int32_t y = 0; y < m_height; ++y) {
        for (int32_t x = 0; x < m_width; ++x) {
            uint32_t& p = m_pixels[int64_t{y} * m_width + x];
            if (Opaque(p)) continue;
            const uint32_t* from = nullptr;
            if (x > 0 && Opaque(GetPixel(x - 1, y))) from = &m_pixels[int64_t{y} * m_width + x - 1];
            else if (x + 1 < m_width && Opaque(GetPixel(x + 1, y))) from = &m_pixels[int64_t{y} * m_width + x + 1];
            else if (y > 0 && Opaque(GetPixel(x, y - 1))) from = &m_pixels[int64_t{y - 1} * m_width + x];
            else if (y + 1 < m_height && Opaque(GetPixel(x, y + 1))) from = &m_pixels[int64_t{y + 1} * m_width + x];
            if (from != nullptr) p = *from & kColourMask;
        }
    }
}

void CBitmap32::Smooth()
{
    if (!m_valid) return;
    for (int32_t y = 0; y < m_height; ++y) {
        for (int32_t x = 0; x < m_width; ++x) {
            if ((GetPixel(x, y) >> 24) != 0) continue;
            for (int32_t ny = y - 1; ny <= y + 1; ++ny) {
                for (int32_t nx = x - 1; nx <= x + 1; ++nx) {
                    if (nx < 0 || ny < 0 || nx >= m_width || ny >= m_height) continue;
                    uint32_t& q = m_pixels[int64_t{ny} * m_width + nx];
                    if ((q >> 24) > 0x1F) q -= 0x20000000;
                }
            }
        }
    }
}
