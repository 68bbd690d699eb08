// The image decoders as the device textures use them, in one plain table of
// functions: the graphics library sits below this one and cannot name these
// functions, so start-up hands it the table (Images_Decoders).
//
// Images are told apart by their first four bytes (little-endian): PNG
// 0x474E5089, "fioq" 0x716F6966, "2zoq" 0x716F7A32, GIF 0x38464947, "DDS "
// 0x20534444, "RAW " 0x20574152, JPEG by its first three bytes FF D8 FF.
#pragma once

#include <cstddef>
#include <cstdint>

enum ImageKind : int32_t {
    IMAGE_KIND_UNKNOWN = 0,
    IMAGE_KIND_RAW = 1,
    IMAGE_KIND_PNG = 2,
    IMAGE_KIND_JPEG = 3,
    IMAGE_KIND_GIF = 4,
    IMAGE_KIND_PAGE = 5,  // "fioq" or "2zoq"
    IMAGE_KIND_DDS = 6,
};

ImageKind Image_KindOf(const void* data, size_t size);

struct ImageDecoders {
    // The kind by the first bytes.
    ImageKind (*kindOf)(const void* data, size_t size);
    // The size stated by a PNG, JPEG, GIF or "fioq"/"2zoq" header, without
    // decoding; false (and -1, -1) when the header cannot be read or the
    // kind has no such header.
    bool (*headerSize)(const void* data, size_t size, int32_t* width, int32_t* height);
    // The size the decode will give for a header size: PNG pages are halved
    // for the scale (1: not at all; computed in 64 bits), others unchanged.
    // Lets the caller refuse an oversized page without decoding it.
    void (*decodedSize)(ImageKind kind, int64_t width, int64_t height, int32_t scale, int64_t* outWidth,
                        int64_t* outHeight);
    // Decodes a PNG, JPEG, GIF or "fioq"/"2zoq" image to 8-bit RGBA, rows
    // from the top; a new block the caller frees with MemoryManager_Free, or
    // null (and -1, -1) when the data is malformed. Scale as above (PNG
    // only). Never raises a script error; failures are reported on the debug
    // console as each decoder does.
    uint32_t* (*decodeRGBA)(const void* data, size_t size, int32_t scale, int32_t* width, int32_t* height);
    // The DDS header: size, mip count and surface format (5 BC3, 16 BC7, 17
    // raw; *format is left as it was for other "DX10" formats); false for an
    // unreadable header or data shorter than its levels.
    bool (*ddsInfo)(const void* data, size_t size, int32_t* width, int32_t* height, int32_t* mipCount,
                    int32_t* format);
    // The DDS block data after the header, as a new block (MemoryManager_Free)
    // and its length; null when there is none.
    void* (*ddsCopyData)(const void* data, size_t size, size_t* length);
};

// The table of this library's decoders.
const ImageDecoders& Images_Decoders();
