#include "assets/images/png_codec.h"

#include <png.h>

#include <cstring>

#include "assets/images/image_common.h"
#include "data/buffers/buffer_table.h"
#include "data/files/file_handles.h"
#include "data/files/file_sandbox.h"
#include "runtime/console.h"
#include "runtime/memory_manager.h"

// libpng reports errors by longjmp. Every function here that sets the jump
// point keeps its state in plain structs (no object with a destructor lives
// across it), so a jump skips nothing that needed running.

struct PngReader {
    bool failed;
    const uint8_t* input;
    size_t size;
    size_t position;
    int32_t width;
    int32_t height;
    size_t sourceRowBytes;  // a row as stored, before the transformations
    png_structp png;
    png_infop info;
    png_infop endInfo;
    uint32_t* pixels;
    png_bytep* rows;
};

namespace {

constexpr size_t kSignatureBytes = 8;
// Deflate never expands a byte of compressed data to more than 1032 bytes;
// an image whose rows could not come out of the data is refused before its
// pixel block is allocated.
constexpr uint64_t kDeflateMaxRatio = 1032;

void OnPngError(png_structp png, png_const_charp /*message*/) { png_longjmp(png, 1); }
void OnPngWarning(png_structp /*png*/, png_const_charp /*message*/) {}

void ReadFromMemory(png_structp png, png_bytep out, png_size_t length)
{
    auto* reader = static_cast<PngReader*>(png_get_io_ptr(png));
    if (length > reader->size - reader->position) png_error(png, "read past the end of the data");
    std::memcpy(out, reader->input + reader->position, length);
    reader->position += length;
}

void FreeStructures(PngReader* reader)
{
    if (reader->png != nullptr) png_destroy_read_struct(&reader->png, &reader->info, &reader->endInfo);
    reader->png = nullptr;
    reader->info = reader->endInfo = nullptr;
    Image_FreePixels(reader->rows);
    reader->rows = nullptr;
}

bool Fail(PngReader* reader)
{
    reader->failed = true;
    FreeStructures(reader);
    g_pDebugConsole->Output("ReadPNG :: a PNG error occured\n");
    return false;
}

// Steps up to the updated info; false after a libpng error (the structures
// are then still held, for Fail to free).
bool ReadHeaderGuarded(PngReader* reader)
{
    if (setjmp(png_jmpbuf(reader->png))) return false;
    png_set_read_fn(reader->png, reader, ReadFromMemory);
    png_set_sig_bytes(reader->png, static_cast<int>(kSignatureBytes));
    png_set_user_limits(reader->png, static_cast<png_uint_32>(IMAGE_MAX_SIDE), static_cast<png_uint_32>(IMAGE_MAX_SIDE));
    png_read_info(reader->png, reader->info);

    reader->sourceRowBytes = png_get_rowbytes(reader->png, reader->info);
    const int colourType = png_get_color_type(reader->png, reader->info);
    const int bitDepth = png_get_bit_depth(reader->png, reader->info);
    const bool hasTransparency = png_get_valid(reader->png, reader->info, PNG_INFO_tRNS) != 0;
    if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(reader->png);
    if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(reader->png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(reader->png);
    if (hasTransparency) {
        png_set_tRNS_to_alpha(reader->png);
    } else if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_RGB ||
               colourType == PNG_COLOR_TYPE_PALETTE) {
        png_set_filler(reader->png, 0xFF, PNG_FILLER_AFTER);
    }
    if (bitDepth == 16) png_set_strip_16(reader->png);
    png_set_interlace_handling(reader->png);
    png_read_update_info(reader->png, reader->info);
    reader->width = static_cast<int32_t>(png_get_image_width(reader->png, reader->info));
    reader->height = static_cast<int32_t>(png_get_image_height(reader->png, reader->info));
    return png_get_rowbytes(reader->png, reader->info) == static_cast<size_t>(reader->width) * 4;
}

bool ReadRowsGuarded(PngReader* reader)
{
    if (setjmp(png_jmpbuf(reader->png))) return false;
    png_read_image(reader->png, reader->rows);
    return true;
}

bool ReadHeader(PngReader* reader)
{
    if (reader->size < kSignatureBytes || png_sig_cmp(reader->input, 0, kSignatureBytes) != 0) {
        g_pDebugConsole->Output("Not a PNG\n");
        return Fail(reader);
    }
    FreeStructures(reader);
    reader->position = kSignatureBytes;
    reader->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, reader, OnPngError, OnPngWarning);
    if (reader->png == nullptr) return Fail(reader);
    reader->info = png_create_info_struct(reader->png);
    reader->endInfo = png_create_info_struct(reader->png);
    if (reader->info == nullptr || reader->endInfo == nullptr) return Fail(reader);
    if (!ReadHeaderGuarded(reader)) return Fail(reader);
    return true;
}

PngReader s_shared{};

}  // namespace

PngReader* PngReader_Create(const void* data, size_t size)
{
    auto* reader = static_cast<PngReader*>(MemoryManager_Alloc(sizeof(PngReader), __FILE__, __LINE__, true));
    reader->input = static_cast<const uint8_t*>(data);
    reader->size = data != nullptr ? size : 0;
    reader->width = reader->height = -1;
    return reader;
}

void PngReader_Destroy(PngReader* reader)
{
    if (reader == nullptr) return;
    FreeStructures(reader);
    Image_FreePixels(reader->pixels);
    MemoryManager_Free(reader);
}

bool ReadPNGInfo(PngReader* reader) { return ReadHeader(reader); }

bool ReadPNG(PngReader* reader)
{
    if (!ReadHeader(reader)) return false;
    const int64_t width = reader->width, height = reader->height;
    const uint64_t remaining = reader->size - reader->position;
    if (!Image_SizeAllowed(width, height) ||
        uint64_t(reader->sourceRowBytes) * uint64_t(height) > (remaining + 1) * kDeflateMaxRatio)
        return Fail(reader);
    if (reader->pixels == nullptr) {
        reader->pixels = Image_AllocPixels(width, height, false);
        if (reader->pixels == nullptr) return Fail(reader);
    }
    reader->rows = static_cast<png_bytep*>(Image_AllocBytes(sizeof(png_bytep) * static_cast<size_t>(height), false));
    if (reader->rows == nullptr) return Fail(reader);
    for (int64_t i = 0; i < height; ++i) reader->rows[i] = reinterpret_cast<png_bytep>(reader->pixels + i * width);
    if (!ReadRowsGuarded(reader)) return Fail(reader);
    FreeStructures(reader);
    return true;
}

int32_t PngReader_Width(const PngReader* reader) { return reader->width; }
int32_t PngReader_Height(const PngReader* reader) { return reader->height; }

uint32_t* PngReader_TakePixels(PngReader* reader)
{
    uint32_t* pixels = reader->pixels;
    reader->pixels = nullptr;
    return pixels;
}

uint32_t* PNG_Decode(const void* data, size_t size, int32_t* outWidth, int32_t* outHeight, bool downscale)
{
    if (s_shared.pixels != nullptr) {
        *outWidth = s_shared.width;
        *outHeight = s_shared.height;
        return s_shared.pixels;
    }
    s_shared = PngReader{};
    s_shared.input = static_cast<const uint8_t*>(data);
    s_shared.size = data != nullptr ? size : 0;
    if (!ReadPNG(&s_shared)) {
        Image_FreePixels(s_shared.pixels);
        s_shared.pixels = nullptr;
        *outWidth = *outHeight = -1;
        return nullptr;
    }
    if (downscale) Image_HalveForScale(s_shared.pixels, &s_shared.width, &s_shared.height, Texture_GetGlobalScale());
    *outWidth = s_shared.width;
    *outHeight = s_shared.height;
    return s_shared.pixels;
}

void PNG_Free()
{
    FreeStructures(&s_shared);
    Image_FreePixels(s_shared.pixels);
    s_shared = PngReader{};
}

uint32_t* PNG_DecodeToBlock(const void* data, size_t size, int32_t scale, int32_t* outWidth, int32_t* outHeight)
{
    *outWidth = *outHeight = -1;
    PngReader* reader = PngReader_Create(data, size);
    uint32_t* pixels = nullptr;
    if (ReadPNG(reader)) {
        int32_t width = reader->width, height = reader->height;
        pixels = PngReader_TakePixels(reader);
        Image_HalveForScale(pixels, &width, &height, scale);
        *outWidth = width;
        *outHeight = height;
    }
    PngReader_Destroy(reader);
    return pixels;
}

bool PNG_GetSize(const void* data, size_t size, int32_t* outWidth, int32_t* outHeight)
{
    PngReader* reader = PngReader_Create(data, size);
    const bool ok = ReadPNGInfo(reader);
    *outWidth = ok ? reader->width : -1;
    *outHeight = ok ? reader->height : -1;
    PngReader_Destroy(reader);
    return ok;
}

// --- Writing ---

namespace {

struct PngSink {
    uint8_t* data;
    size_t length;
    size_t capacity;
};

struct PngWriter {
    png_structp png;
    png_infop info;
    png_bytep* rows;
    PngSink sink;
    const char* stage;  // the message of the stage that is running
};

void WriteToSink(png_structp png, png_bytep bytes, png_size_t length)
{
    auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
    if (length > sink->capacity - sink->length) {
        size_t capacity = sink->capacity < 256 ? 256 : sink->capacity;
        while (capacity - sink->length < length) {
            if (capacity > SIZE_MAX / 2) png_error(png, "too large");
            capacity *= 2;
        }
        auto* grown = static_cast<uint8_t*>(Image_AllocBytes(capacity, false));
        if (grown == nullptr) png_error(png, "out of memory");
        if (sink->length != 0) std::memcpy(grown, sink->data, sink->length);
        Image_FreePixels(sink->data);
        sink->data = grown;
        sink->capacity = capacity;
    }
    std::memcpy(sink->data + sink->length, bytes, length);
    sink->length += length;
}

void FlushNothing(png_structp /*png*/) {}

// Runs the stages after the structures exist; false after a libpng error,
// with writer->stage naming the stage that failed.
bool WriteGuarded(PngWriter* writer, const void* pixels, int32_t width, int32_t height)
{
    if (setjmp(png_jmpbuf(writer->png))) return false;
    writer->stage = "[write_png_file] Error during init_io\n";
    png_set_write_fn(writer->png, &writer->sink, WriteToSink, FlushNothing);

    writer->stage = "[write_png_file] Error during writing header\n";
    png_set_IHDR(writer->png, writer->info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(writer->png, writer->info);

    writer->stage = "[write_png_file] Error during writing bytes";
    for (int32_t i = 0; i < height; ++i)
        writer->rows[i] = const_cast<png_bytep>(static_cast<const png_byte*>(pixels) + size_t(i) * size_t(width) * 4);
    png_write_image(writer->png, writer->rows);

    writer->stage = "[write_png_file] Error during end of write";
    png_write_end(writer->png, nullptr);
    return true;
}

}  // namespace

uint8_t* PNG_EncodeRGBA(const void* pixels, int32_t width, int32_t height, size_t* outLength)
{
    *outLength = 0;
    PngWriter writer{};
    writer.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
    if (writer.png == nullptr) {
        g_pDebugConsole->Output("[write_png_file] png_create_write_struct failed\n");
        return nullptr;
    }
    writer.info = png_create_info_struct(writer.png);
    if (writer.info == nullptr) {
        g_pDebugConsole->Output("[write_png_file] png_create_info_struct failed\n");
        png_destroy_write_struct(&writer.png, nullptr);
        return nullptr;
    }
    bool ok = pixels != nullptr && width > 0 && height > 0;
    if (ok) {
        writer.rows = static_cast<png_bytep*>(Image_AllocBytes(sizeof(png_bytep) * size_t(height), false));
        ok = writer.rows != nullptr;
    }
    if (!ok) {
        g_pDebugConsole->Output("[write_png_file] Error during writing header\n");
    } else if (!WriteGuarded(&writer, pixels, width, height)) {
        g_pDebugConsole->Output("%s", writer.stage);
        ok = false;
    }
    Image_FreePixels(writer.rows);
    png_destroy_write_struct(&writer.png, &writer.info);
    if (!ok) {
        Image_FreePixels(writer.sink.data);
        return nullptr;
    }
    *outLength = writer.sink.length;
    return writer.sink.data;
}

int32_t write_png_file(const char* fileName, const void* pixels, int32_t width, int32_t height, int32_t bufferIndex)
{
    LoadSaveFile* file = nullptr;
    if (fileName != nullptr) {
        char path[2048];
        if (File_SaveAreaPath(path, sizeof path, fileName) != 0) return 0;
        Path_CreateDirectoryForFile(path);
        file = LoadSaveFile_Open(path, "wb");
        if (file == nullptr) return 0;
    }
    size_t length = 0;
    uint8_t* encoded = PNG_EncodeRGBA(pixels, width, height, &length);
    int32_t result = encoded != nullptr ? 1 : 0;
    if (file != nullptr) {
        if (encoded != nullptr &&
            (length > INT32_MAX || LoadSaveFile_Write(file, encoded, 1, static_cast<int32_t>(length)) !=
                                       static_cast<int32_t>(length)))
            result = 0;
        Image_FreePixels(encoded);
        if (!LoadSaveFile_Close(file)) result = 0;
        return result;
    }
    if (encoded == nullptr) return 0;
    // The buffer table raises a script error for an index that names no
    // buffer: the encoded block is freed whichever way the call leaves.
    struct Holder {
        uint8_t* block;
        ~Holder() { Image_FreePixels(block); }
    } holder{encoded};
    if (length > INT32_MAX) return 0;
    if (Buffer_WriteBytesByIndex(bufferIndex, holder.block, static_cast<int32_t>(length)) < 0) return 0;
    return 1;
}
