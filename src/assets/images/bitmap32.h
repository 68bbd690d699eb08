// CBitmap32: a plain 32-bit image in main memory, rows from the top, pixels
// 0xAARRGGBB (in memory blue, green, red, alpha). Sprites built at run time
// keep one per frame; fonts keep glyph images in them. It also implements
// the two image treatments of adding sprites: removing a background colour
// and softening the edges that removal leaves.
#pragma once

#include <cstdint>

class TBitmap;

class CBitmap32 {
public:
    // A width or height of 0 or less becomes 1; every pixel the engine colour
    // 0x00BBGGRR, opaque.
    CBitmap32(int32_t width, int32_t height, uint32_t colour);
    // From a TBitmap: with keepAsLoaded only format 7, its rows copied with
    // their alpha; without, formats 6 and 7 with the colour bytes copied and
    // alpha made opaque. Other formats give an empty, not valid bitmap.
    // removeBackground keys out the bottom-left pixel's colour; smooth then
    // softens the edges.
    CBitmap32(const TBitmap* bitmap, bool removeBackground, bool smooth, bool keepAsLoaded = false);
    CBitmap32(const CBitmap32& other);
    // A sub-rectangle; empty and not valid when the source is not valid or
    // the rectangle reaches outside it.
    CBitmap32(const CBitmap32& source, int32_t x, int32_t y, int32_t width, int32_t height);
    virtual ~CBitmap32();
    CBitmap32& operator=(const CBitmap32&) = delete;

    // Stands for compressed texture data (ASTC, DDS) that it does not decode
    // and does not own: not valid, byte size the data length. The owner
    // takes the data back (DetachData) before deleting the bitmap.
    static CBitmap32* WrapCompressed(void* data, int32_t length, int32_t width, int32_t height);
    void* DetachData();

    bool IsValid() const { return m_valid; }
    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    int32_t GetByteSize() const { return m_byteSize; }
    uint32_t* GetPixels() const { return m_pixels; }
    uint32_t GetPixel(int32_t x, int32_t y) const { return m_pixels[int64_t(y) * m_width + x]; }

    // Left, top, right, bottom of the opaque pixels; all 0 when there are
    // none or the bitmap is not valid.
    void GetOpaqueBounds(float* out) const;
    // A new TBitmap of format 7 with these pixels; null when not valid.
    TBitmap* ToTBitmap() const;
    // Alpha becomes the smaller of itself and the other's grey level.
    void SetAlphaFrom(const CBitmap32* other);
    // Nearest-neighbour resampling to a new size.
    void Resize(int32_t width, int32_t height);

    void RemoveBackground();
    void Smooth();

private:
    CBitmap32() = default;
    bool Allocate(int32_t width, int32_t height);
    void Clear();

    bool m_valid = false;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_byteSize = 0;
    uint32_t* m_pixels = nullptr;
    bool m_wrapsData = false;
};
