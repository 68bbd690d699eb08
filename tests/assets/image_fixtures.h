// Small images made in the tests with the libraries themselves (libpng,
// libjpeg, giflib, bzip2) and a minimal encoder of the engine's texture-page
// format, so no binary fixture is kept in the tree.
#pragma once

#include <bzlib.h>
#include <gif_lib.h>
#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace imagetest {

using Bytes = std::vector<uint8_t>;

inline void AppendPng(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// A PNG of the colour type and depth over the given row bytes; a palette
// (RGB triples) and transparency entries when given.
inline Bytes MakePng(int width, int height, int colourType, int bitDepth, const Bytes& pixels,
                     const std::vector<png_color>& palette = {}, const Bytes& alphas = {})
{
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, AppendPng, nullptr);
    png_set_IHDR(png, info, width, height, bitDepth, colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    if (!alphas.empty()) png_set_tRNS(png, info, alphas.data(), static_cast<int>(alphas.size()), nullptr);
    png_write_info(png, info);
    const size_t rowBytes = pixels.size() / height;
    for (int y = 0; y < height; ++y) png_write_row(png, pixels.data() + y * rowBytes);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

inline Bytes MakeRgbaPng(int width, int height, uint8_t fill = 0x40)
{
    Bytes pixels(size_t(width) * height * 4);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(fill + i);
    return MakePng(width, height, PNG_COLOR_TYPE_RGB_ALPHA, 8, pixels);
}

// A JPEG of one component (gray) or three (RGB), every sample the value.
inline Bytes MakeJpeg(int width, int height, int components, uint8_t value)
{
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long length = 0;
    jpeg_mem_dest(&info, &buffer, &length);
    info.image_width = width;
    info.image_height = height;
    info.input_components = components;
    info.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(size_t(width) * components, value);
    while (info.next_scanline < info.image_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    Bytes out(buffer, buffer + length);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return out;
}

inline int AppendGif(GifFileType* gif, const GifByteType* data, int length)
{
    auto* out = static_cast<Bytes*>(gif->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}

struct GifSpec {
    int screenWidth = 1, screenHeight = 1;
    int left = 0, top = 0, width = 0, height = 0;  // the image; 0 means the screen's
    Bytes raster;
    int colours = 8;         // entries of the (global) colour map: i -> (10 i, 20 i, 30 i)
    int transparent = -1;    // graphic-control block when >= 0
    bool localMap = false;   // the map on the image instead of the screen
};

inline Bytes MakeGif(const GifSpec& spec)
{
    Bytes out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, AppendGif, &error);
    std::vector<GifColorType> entries(spec.colours);
    for (int i = 0; i < spec.colours; ++i)
        entries[i] = {static_cast<GifByteType>(10 * i), static_cast<GifByteType>(20 * i),
                      static_cast<GifByteType>(30 * i)};
    ColorMapObject* map = GifMakeMapObject(spec.colours, entries.data());
    const int width = spec.width ? spec.width : spec.screenWidth;
    const int height = spec.height ? spec.height : spec.screenHeight;
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, spec.screenWidth, spec.screenHeight, 8, 0, spec.localMap ? nullptr : map);
    if (spec.transparent >= 0) {
        GifByteType block[4] = {1, 0, 0, static_cast<GifByteType>(spec.transparent)};
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, block);
    }
    EGifPutImageDesc(gif, spec.left, spec.top, width, height, false, spec.localMap ? map : nullptr);
    Bytes raster = spec.raster;
    for (int y = 0; y < height; ++y) EGifPutLine(gif, raster.data() + size_t(y) * width, width);
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return out;
}

// A DDS header (128 bytes, 148 with "DX10") followed by `dataBytes` zeros.
inline Bytes MakeDds(uint32_t width, uint32_t height, uint32_t mips, const char* code, uint32_t dxgi,
                     size_t dataBytes)
{
    const bool dx10 = std::strcmp(code, "DX10") == 0;
    Bytes out((dx10 ? 148 : 128) + dataBytes, 0);
    auto put = [&](int word, uint32_t v) { std::memcpy(out.data() + 4 * word, &v, 4); };
    std::memcpy(out.data(), "DDS ", 4);
    put(1, 124);
    put(3, height);
    put(4, width);
    put(7, mips);
    put(8, 0x1111);
    put(9, 0x2222);
    put(19, 32);
    put(20, 4);
    uint32_t four;
    std::memcpy(&four, code, 4);
    put(21, four);
    if (dx10) put(32, dxgi);
    return out;
}

// The engine's texture-page format: a header and an operation stream.
inline Bytes PageImage(uint16_t width, uint16_t height, const Bytes& stream, const char* magic = "fioq",
                       uint32_t word8 = 0)
{
    Bytes out(12);
    std::memcpy(out.data(), magic, 4);
    std::memcpy(out.data() + 4, &width, 2);
    std::memcpy(out.data() + 6, &height, 2);
    std::memcpy(out.data() + 8, &word8, 4);
    // Copied rather than inserted: GCC 12 misreads the insert's bounds.
    out.resize(12 + stream.size());
    if (!stream.empty()) std::memcpy(out.data() + 12, stream.data(), stream.size());
    return out;
}

// Encodes pixels (c0 | c1 << 8 | c2 << 16 | c3 << 24) with runs and full
// literals only: enough to make real pages of any content.
inline Bytes EncodePage(uint16_t width, uint16_t height, const std::vector<uint32_t>& pixels)
{
    Bytes stream;
    uint32_t previous = 0xFF000000;
    size_t i = 0;
    while (i < pixels.size()) {
        if (pixels[i] == previous) {
            size_t run = 0;
            while (i + run < pixels.size() && pixels[i + run] == previous && run < 8224) ++run;
            if (run <= 32) {
                stream.push_back(static_cast<uint8_t>(0x40 | (run - 1)));
            } else {
                const size_t n = run - 33;
                stream.push_back(static_cast<uint8_t>(0x60 | (n >> 8)));
                stream.push_back(static_cast<uint8_t>(n & 0xFF));
            }
            i += run;
            continue;
        }
        const uint32_t p = pixels[i++];
        stream.push_back(0xFF);
        for (int k = 0; k < 4; ++k) stream.push_back(static_cast<uint8_t>(p >> (8 * k)));
        previous = p;
    }
    return PageImage(width, height, stream, "fioq", static_cast<uint32_t>(stream.size()));
}

// The same file packed as "2zoq"; the stated size may be overridden.
inline Bytes PackPage(const Bytes& plain, int64_t statedSize = -1)
{
    unsigned int length = static_cast<unsigned int>(plain.size() * 2 + 600);
    Bytes packed(length);
    BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(packed.data()), &length,
                             const_cast<char*>(reinterpret_cast<const char*>(plain.data())),
                             static_cast<unsigned int>(plain.size()), 9, 0, 0);
    packed.resize(length);
    Bytes out(12 + packed.size());
    std::memcpy(out.data(), plain.data(), plain.size() < 12 ? plain.size() : 12);
    if (!packed.empty()) std::memcpy(out.data() + 12, packed.data(), packed.size());
    std::memcpy(out.data(), "2zoq", 4);
    const uint32_t stated = statedSize >= 0 ? static_cast<uint32_t>(statedSize) : static_cast<uint32_t>(plain.size());
    std::memcpy(out.data() + 8, &stated, 4);
    return out;
}

inline uint32_t Rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    return r | g << 8 | b << 16 | static_cast<uint32_t>(a) << 24;
}

}  // namespace imagetest
