#include "assets/images/page_image.h"

#include <bzlib.h>

#include <cstring>

#include "assets/images/image_common.h"

namespace {

uint32_t ReadU32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t ReadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// The most pixels one byte of stream can stand for: a long run of 8224 in
// two bytes. A stated size beyond what the stream could produce is refused
// before anything is allocated.
constexpr uint64_t kMaxPixelsPerStreamByte = 8224 / 2;
// The longest stream for a pixel is a five-byte literal.
constexpr uint64_t kMaxStreamBytesPerPixel = 5;

int32_t Signed(uint32_t value, int bits)
{
    const uint32_t sign = 1u << (bits - 1);
    value &= (1u << bits) - 1;
    return static_cast<int32_t>(value ^ sign) - static_cast<int32_t>(sign);
}

struct Pixel {
    uint8_t c[4];
    uint32_t Word() const { return c[0] | c[1] << 8 | c[2] << 16 | static_cast<uint32_t>(c[3]) << 24; }
    int Hash() const { return (c[0] ^ c[1] ^ c[2] ^ c[3]) & 63; }
};

// Decodes the operation stream into exactly `count` pixels; false when the
// stream ends before them or a run would pass the last one.
bool DecodeStream(const uint8_t* in, size_t length, uint32_t* out, uint64_t count)
{
    Pixel p{{0, 0, 0, 255}};
    Pixel table[64];
    std::memset(table, 0, sizeof table);
    size_t pos = 0;
    uint64_t emitted = 0;
    while (emitted < count) {
        if (pos >= length) return false;
        const uint8_t op = in[pos++];
        if ((op & 0xC0) == 0x00) {
            p = table[op & 63];
            out[emitted++] = p.Word();
            continue;
        }
        if ((op & 0xC0) == 0x40) {
            uint64_t run;
            if ((op & 0x20) == 0) {
                run = (op & 31) + 1;
            } else {
                if (pos >= length) return false;
                run = ((static_cast<uint64_t>(op & 31) << 8) | in[pos++]) + 33;
            }
            if (run > count - emitted) return false;
            const uint32_t word = p.Word();
            for (uint64_t i = 0; i < run; ++i) out[emitted++] = word;
            continue;
        }
        if ((op & 0xC0) == 0x80) {
            p.c[0] = static_cast<uint8_t>(p.c[0] + Signed(op >> 4, 2));
            p.c[1] = static_cast<uint8_t>(p.c[1] + Signed(op >> 2, 2));
            p.c[2] = static_cast<uint8_t>(p.c[2] + Signed(op, 2));
        } else if ((op & 0xE0) == 0xC0) {
            if (pos >= length) return false;
            const uint8_t b = in[pos++];
            p.c[0] = static_cast<uint8_t>(p.c[0] + Signed(op, 5));
            p.c[1] = static_cast<uint8_t>(p.c[1] + Signed(b >> 4, 4));
            p.c[2] = static_cast<uint8_t>(p.c[2] + Signed(b, 4));
        } else if ((op & 0xF0) == 0xE0) {
            if (length - pos < 2) return false;
            const uint32_t field = static_cast<uint32_t>(op & 0x0F) << 16 | in[pos] << 8 | in[pos + 1];
            pos += 2;
            for (int k = 0; k < 4; ++k) p.c[k] = static_cast<uint8_t>(p.c[k] + Signed(field >> (15 - 5 * k), 5));
        } else {
            for (int k = 0; k < 4; ++k) {
                if ((op & (0x08 >> k)) == 0) continue;
                if (pos >= length) return false;
                p.c[k] = in[pos++];
            }
        }
        out[emitted++] = p.Word();
        table[p.Hash()] = p;
    }
    return true;
}

// Checks a plain header's magic and size against the data it fronts; the
// pixel count it states, or 0 when it is malformed.
uint64_t PlainPixelCount(const uint8_t* file, size_t size)
{
    if (size < PAGE_IMAGE_HEADER_SIZE || ReadU32(file) != PAGE_IMAGE_MAGIC_PLAIN) return 0;
    const uint64_t pixels = uint64_t{ReadU16(file + 4)} * ReadU16(file + 6);
    if (pixels > (size - PAGE_IMAGE_HEADER_SIZE) * kMaxPixelsPerStreamByte) return 0;
    return pixels;
}

}  // namespace

bool QOI_GetSize(const void* data, size_t size, int32_t* outWidth, int32_t* outHeight)
{
    *outWidth = *outHeight = -1;
    if (data == nullptr || size < 8) return false;
    const auto* bytes = static_cast<const uint8_t*>(data);
    *outWidth = ReadU16(bytes + 4);
    *outHeight = ReadU16(bytes + 6);
    return true;
}

uint32_t* ReadQOI(const void* data, size_t size, int32_t* outWidth, int32_t* outHeight)
{
    *outWidth = *outHeight = -1;
    if (data == nullptr || size < PAGE_IMAGE_HEADER_SIZE) return nullptr;
    const auto* bytes = static_cast<const uint8_t*>(data);
    const uint32_t magic = ReadU32(bytes);
    if (magic != PAGE_IMAGE_MAGIC_PLAIN && magic != PAGE_IMAGE_MAGIC_PACKED) return nullptr;
    const int32_t width = ReadU16(bytes + 4), height = ReadU16(bytes + 6);
    const uint64_t capacity = uint64_t(width) * uint64_t(height);

    const uint8_t* file = bytes;
    size_t fileSize = size;
    void* unpacked = nullptr;
    if (magic == PAGE_IMAGE_MAGIC_PACKED) {
        // The unpacked file holds a header and at most five bytes a pixel.
        const uint32_t stated = ReadU32(bytes + 8);
        if (stated < PAGE_IMAGE_HEADER_SIZE || stated > PAGE_IMAGE_HEADER_SIZE + kMaxStreamBytesPerPixel * capacity)
            return nullptr;
        if (capacity > (stated - PAGE_IMAGE_HEADER_SIZE) * kMaxPixelsPerStreamByte) return nullptr;
    } else if (PlainPixelCount(bytes, size) == 0) {
        return nullptr;
    }

    uint32_t* out = Image_AllocPixels(width, height, false);
    if (out == nullptr) return nullptr;

    if (magic == PAGE_IMAGE_MAGIC_PACKED) {
        unsigned int unpackedSize = ReadU32(bytes + 8);
        unpacked = Image_AllocBytes(unpackedSize, false);
        const size_t packedSize = size - PAGE_IMAGE_HEADER_SIZE;
        if (unpacked == nullptr || packedSize > 0xFFFFFFFFu ||
            BZ2_bzBuffToBuffDecompress(static_cast<char*>(unpacked), &unpackedSize,
                                       const_cast<char*>(reinterpret_cast<const char*>(bytes + PAGE_IMAGE_HEADER_SIZE)),
                                       static_cast<unsigned int>(packedSize), 1, 0) != BZ_OK) {
            Image_FreePixels(unpacked);
            Image_FreePixels(out);
            return nullptr;
        }
        file = static_cast<const uint8_t*>(unpacked);
        fileSize = unpackedSize;
    }

    // The output was sized by the outer header: an inner image that would
    // not fit it is malformed.
    const uint64_t count = PlainPixelCount(file, fileSize);
    bool ok = count != 0 && count <= capacity;
    if (ok) ok = DecodeStream(file + PAGE_IMAGE_HEADER_SIZE, fileSize - PAGE_IMAGE_HEADER_SIZE, out, count);
    if (ok) {
        *outWidth = ReadU16(file + 4);
        *outHeight = ReadU16(file + 6);
    }
    Image_FreePixels(unpacked);
    if (!ok) {
        Image_FreePixels(out);
        return nullptr;
    }
    return out;
}
