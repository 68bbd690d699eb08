#include "assets/images/jpeg_decoder.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

#include "assets/images/image_common.h"
#include "runtime/console.h"
#include "runtime/error.h"
#include "runtime/runner_hooks.h"

// libjpeg reports a fatal error through error_exit, which must not return:
// it jumps back to the decode's setjmp. The functions that set the jump
// point hold only plain data, so the jump skips no destructor.

namespace {

// libjpeg's own working memory for one decode (coefficient arrays of
// progressive images are sized by the header): beyond it the decode fails.
constexpr long kMaxWorkingMemory = 512L * 1024 * 1024;

struct ErrorManager {
    jpeg_error_mgr base;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void OnFatalError(j_common_ptr info)
{
    auto* errors = reinterpret_cast<ErrorManager*>(info->err);
    (*info->err->format_message)(info, errors->message);
    std::longjmp(errors->jump, 1);
}

void OnMessage(j_common_ptr /*info*/, int /*level*/) {}

// The whole block is the source: there is never more to fetch, so a refill
// means the data ended before the image did.
void InitSource(j_decompress_ptr /*info*/) {}
boolean FillInput(j_decompress_ptr info)
{
    ERREXIT(info, JERR_INPUT_EOF);
    return FALSE;
}
void SkipInput(j_decompress_ptr info, long count)
{
    if (count <= 0) return;
    jpeg_source_mgr* source = info->src;
    if (static_cast<size_t>(count) > source->bytes_in_buffer) ERREXIT(info, JERR_INPUT_EOF);
    source->next_input_byte += count;
    source->bytes_in_buffer -= static_cast<size_t>(count);
}
void TermSource(j_decompress_ptr /*info*/) {}

struct JpegDecode {
    jpeg_decompress_struct info;
    ErrorManager errors;
    jpeg_source_mgr source;
    uint32_t* pixels;
    JSAMPLE* row;
    int32_t width;
    int32_t height;
};

void SetUp(JpegDecode* decode, const void* data, size_t size)
{
    decode->info.err = jpeg_std_error(&decode->errors.base);
    decode->errors.base.error_exit = OnFatalError;
    decode->errors.base.emit_message = OnMessage;
    decode->errors.message[0] = '\0';
    decode->source.init_source = InitSource;
    decode->source.fill_input_buffer = FillInput;
    decode->source.skip_input_data = SkipInput;
    decode->source.resync_to_restart = jpeg_resync_to_restart;
    decode->source.term_source = TermSource;
    decode->source.next_input_byte = static_cast<const JOCTET*>(data);
    decode->source.bytes_in_buffer = data != nullptr ? size : 0;
}

// Header and output size; false on a fatal error or a header without image.
bool ReadHeaderGuarded(JpegDecode* decode)
{
    if (setjmp(decode->errors.jump)) return false;
    jpeg_create_decompress(&decode->info);
    decode->info.src = &decode->source;
    decode->info.mem->max_memory_to_use = kMaxWorkingMemory;
    int result;
    do {
        result = jpeg_read_header(&decode->info, TRUE);
    } while (result == JPEG_HEADER_TABLES_ONLY);
    if (result != JPEG_HEADER_OK) return false;
    jpeg_calc_output_dimensions(&decode->info);
    decode->width = static_cast<int32_t>(decode->info.output_width);
    decode->height = static_cast<int32_t>(decode->info.output_height);
    return true;
}

bool DecodeGuarded(JpegDecode* decode)
{
    if (setjmp(decode->errors.jump)) return false;
    if (!Image_SizeAllowed(decode->info.output_width, decode->info.output_height))
        ERREXIT1(&decode->info, JERR_IMAGE_TOO_BIG, static_cast<unsigned int>(IMAGE_MAX_SIDE));
    jpeg_start_decompress(&decode->info);
    const int64_t width = decode->info.output_width, height = decode->info.output_height;
    const int components = decode->info.output_components;
    decode->pixels = Image_AllocPixels(width, height, true);
    decode->row = static_cast<JSAMPLE*>(Image_AllocBytes(size_t(width) * size_t(components), false));
    if (decode->pixels == nullptr || decode->row == nullptr) ERREXIT1(&decode->info, JERR_OUT_OF_MEMORY, 0);
    while (decode->info.output_scanline < decode->info.output_height) {
        const int64_t y = decode->info.output_scanline;
        JSAMPROW rows[1] = {decode->row};
        if (jpeg_read_scanlines(&decode->info, rows, 1) != 1) return false;
        auto* out = reinterpret_cast<uint8_t*>(decode->pixels + y * width);
        const JSAMPLE* in = decode->row;
        for (int64_t x = 0; x < width; ++x, out += 4) {
            switch (components) {
            case 1: out[0] = out[1] = out[2] = in[x]; out[3] = 255; break;
            case 3: out[0] = in[3 * x]; out[1] = in[3 * x + 1]; out[2] = in[3 * x + 2]; out[3] = 255; break;
            case 4: std::memcpy(out, in + 4 * x, 4); break;
            default: break;
            }
        }
    }
    jpeg_finish_decompress(&decode->info);
    return true;
}

}  // namespace

uint32_t* JPEG_DecodeQuiet(const void* data, size_t size, int32_t* outWidth, int32_t* outHeight, char* message,
                           size_t capacity)
{
    *outWidth = *outHeight = -1;
    if (message != nullptr && capacity > 0) message[0] = '\0';
    JpegDecode decode{};
    SetUp(&decode, data, size);
    const bool ok = ReadHeaderGuarded(&decode) && DecodeGuarded(&decode);
    jpeg_destroy_decompress(&decode.info);
    Image_FreePixels(decode.row);
    if (!ok) {
        Image_FreePixels(decode.pixels);
        if (message != nullptr && capacity > 0) std::snprintf(message, capacity, "%s", decode.errors.message);
        return nullptr;
    }
    *outWidth = decode.width;
    *outHeight = decode.height;
    return decode.pixels;
}

uint32_t* ReadJPEG(const void* data, size_t size, int32_t* outWidth, int32_t* outHeight)
{
    char message[JMSG_LENGTH_MAX];
    uint32_t* pixels = JPEG_DecodeQuiet(data, size, outWidth, outHeight, message, sizeof message);
    if (pixels == nullptr && message[0] != '\0') {
        // A script error may be raised only where a script can catch it.
        if (Runner_IsMainThread()) Error_Raise("%s", message);
        else g_pDebugConsole->Output("%s\n", message);
    }
    return pixels;
}

bool JPEG_GetSize(const void* data, size_t size, int32_t* outWidth, int32_t* outHeight)
{
    JpegDecode decode{};
    SetUp(&decode, data, size);
    const bool ok = ReadHeaderGuarded(&decode);
    jpeg_destroy_decompress(&decode.info);
    *outWidth = ok ? decode.width : -1;
    *outHeight = ok ? decode.height : -1;
    return ok;
}
