// TBitmap: the engine's plain CPU image, a size, a pixel format and one owned
// block holding a 52-byte header and then the pixel rows. BitmapLoader hands
// out TBitmap copies of one decoded image, frame by frame.
//
// Header of a block: at 8 the 32-bit offset of the first pixel (52), at 12
// the description size (40), at 16 and 20 width and height, at 24 the plane
// count (1), at 26 the bits per pixel, at 28 the compression (0).
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint32_t BITMAP_HEADER_SIZE = 52;

// Pixel formats: bits per pixel 1, 4, 8, 15, 16, 24 and 32.
enum BitmapFormat : int32_t {
    BITMAP_FORMAT_1 = 1,
    BITMAP_FORMAT_4 = 2,
    BITMAP_FORMAT_8 = 3,
    BITMAP_FORMAT_15 = 4,
    BITMAP_FORMAT_16 = 5,
    BITMAP_FORMAT_24 = 6,
    BITMAP_FORMAT_32 = 7,
};

class IBitmap {
public:
    virtual ~IBitmap() = default;
    virtual void SetWidth(int32_t width) = 0;
    virtual int32_t GetWidth() const = 0;
    virtual void SetHeight(int32_t height) = 0;
    virtual int32_t GetHeight() const = 0;
    virtual void SetFormat(int32_t format) = 0;
    virtual int32_t GetFormat() const = 0;
    // The first pixel (allocating the block when there is none); the row's
    // address and the stride go to the out arguments (either may be null).
    // Null when the size gives no block.
    virtual uint8_t* Lock(int32_t row, uint8_t** outRow, int32_t* outStride) = 0;
    virtual void Unlock() = 0;
    virtual void Assign(const IBitmap* other) = 0;
    virtual void FreePixels() = 0;
    // The palette (there never is one).
    virtual void* GetPixels() = 0;
    // Adopts a memory-manager block with a header; the stride.
    virtual int32_t AttachPixels(uint8_t* block, uint32_t size) = 0;
};

class TBitmap : public IBitmap {
public:
    TBitmap() = default;
    ~TBitmap() override;
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    void SetWidth(int32_t width) override;
    int32_t GetWidth() const override { return m_width; }
    void SetHeight(int32_t height) override;
    int32_t GetHeight() const override { return m_height; }
    void SetFormat(int32_t format) override;
    int32_t GetFormat() const override { return m_format; }
    uint8_t* Lock(int32_t row, uint8_t** outRow, int32_t* outStride) override;
    void Unlock() override {}
    void Assign(const IBitmap* other) override;
    void FreePixels() override;
    void* GetPixels() override { return m_palette; }
    int32_t AttachPixels(uint8_t* block, uint32_t size) override;

    int32_t GetStride() const { return m_stride; }
    int32_t GetChangeCounter() const { return m_changeCounter; }
    const uint8_t* GetBlock() const { return m_block; }
    uint32_t GetBlockSize() const { return m_blockSize; }
    // The first pixel without allocating; null when empty.
    const uint8_t* FirstPixel() const { return m_firstPixel; }

    // Row stride in bytes of a format at a width.
    static int32_t StrideFor(int32_t format, int32_t width);

private:
    void Recompute();

    uint8_t* m_block = nullptr;
    void* m_palette = nullptr;
    uint8_t* m_firstPixel = nullptr;
    uint32_t m_blockSize = 0;
    int32_t m_format = BITMAP_FORMAT_32;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_stride = 0;
    int32_t m_changeCounter = -1;
};

TBitmap* TBitmap_Create();

class IBitmapLoader {
public:
    virtual ~IBitmapLoader() = default;
    virtual bool IsAnimated() const = 0;
    virtual int32_t GetFrameCount() const = 0;
    virtual TBitmap* CreateBitmap(int32_t frame) const = 0;
};

class BitmapLoader : public IBitmapLoader {
public:
    // From 32-bit pixels: a block with the header and a copy of them.
    BitmapLoader(const void* pixels, int32_t width, int32_t height);
    ~BitmapLoader() override;
    BitmapLoader(const BitmapLoader&) = delete;
    BitmapLoader& operator=(const BitmapLoader&) = delete;

    bool IsAnimated() const override { return false; }
    int32_t GetFrameCount() const override { return m_frameCount; }
    // A new TBitmap over a copy of the image for every frame below the
    // frame count; null otherwise.
    TBitmap* CreateBitmap(int32_t frame) const override;

private:
    uint8_t* m_block = nullptr;
    uint32_t m_blockSize = 0;
    int32_t m_frameCount = 0;
};

// Null when the size cannot be held.
BitmapLoader* BitmapLoader_Create(const void* pixels, int32_t width, int32_t height);
