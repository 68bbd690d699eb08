#include "data/buffers/buffer_codecs.h"

#include <algorithm>
#include <openssl/evp.h>
#include <zlib.h>

#include "data/maths/sha1.h"
#include "runtime/console.h"
#include "runtime/memory_manager.h"

namespace {

constexpr const char* kCodecFile = "Files/Buffer/IBuffer";
constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Base64Value(unsigned char c)
{
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

std::string HexOf(const unsigned char* digest, unsigned int length)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 15];
    }
    return hex;
}

}  // namespace

std::string Base64_Encode(const void* bytes, size_t count)
{
    const auto* p = static_cast<const unsigned char*>(bytes);
    std::string out;
    out.reserve((count + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= count; i += 3) {
        uint32_t v = (uint32_t(p[i]) << 16) | (uint32_t(p[i + 1]) << 8) | p[i + 2];
        out += kBase64Alphabet[(v >> 18) & 63];
        out += kBase64Alphabet[(v >> 12) & 63];
        out += kBase64Alphabet[(v >> 6) & 63];
        out += kBase64Alphabet[v & 63];
    }
    if (i < count) {
        uint32_t v = uint32_t(p[i]) << 16;
        if (i + 1 < count) v |= uint32_t(p[i + 1]) << 8;
        out += kBase64Alphabet[(v >> 18) & 63];
        out += kBase64Alphabet[(v >> 12) & 63];
        out += i + 1 < count ? kBase64Alphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::string Base64_Decode(const char* text, size_t length)
{
    std::string out;
    if (text == nullptr) return out;
    out.reserve(length / 4 * 3 + 3);
    uint32_t bits = 0;
    int held = 0;
    for (size_t i = 0; i < length; ++i) {
        int v = Base64Value(static_cast<unsigned char>(text[i]));
        if (v < 0) break;
        bits = (bits << 6) | static_cast<uint32_t>(v);
        held += 6;
        if (held >= 8) {
            held -= 8;
            out += static_cast<char>((bits >> held) & 0xFF);
        }
    }
    return out;
}

std::string Digest_MD5Hex(const void* first, size_t firstCount, const void* second, size_t secondCount)
{
    Md5Digest digest;
    digest.Add(first, firstCount);
    digest.Add(second, secondCount);
    return digest.FinishHex();
}

std::string Digest_SHA1Hex(const void* first, size_t firstCount, const void* second, size_t secondCount)
{
    Sha1Context context;
    Sha1_Begin(&context);
    Sha1_Add(&context, first, firstCount);
    Sha1_Add(&context, second, secondCount);
    Sha1_Finish(&context);
    return Sha1_Hex(context);
}

Md5Digest::Md5Digest() : m_context(EVP_MD_CTX_new())
{
    auto* context = static_cast<EVP_MD_CTX*>(m_context);
    m_failed = context == nullptr || EVP_DigestInit_ex(context, EVP_md5(), nullptr) != 1;
}

Md5Digest::~Md5Digest() { EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(m_context)); }

void Md5Digest::Add(const void* bytes, size_t count)
{
    if (m_failed || count == 0) return;
    if (EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(m_context), bytes, count) != 1) m_failed = true;
}

std::string Md5Digest::FinishHex()
{
    if (m_failed) return std::string();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // A finished context cannot be fed or finished again.
    m_failed = true;
    if (EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(m_context), digest, &length) != 1) return std::string();
    return HexOf(digest, length);
}

uint8_t* Zlib_Compress(const void* bytes, size_t count, size_t* outCount)
{
    *outCount = 0;
    if (count == 0 || count > UINT32_MAX) return nullptr;
    // The classic estimate, raised to zlib's own bound so that small inputs
    // always fit.
    uLong capacity = std::max<uLong>(count / 100 + count + 12, compressBound(static_cast<uLong>(count)));
    auto* block = static_cast<uint8_t*>(MemoryManager_Alloc(capacity, kCodecFile, __LINE__, false));
    if (block == nullptr) return nullptr;
    uLongf length = capacity;
    if (compress(block, &length, static_cast<const Bytef*>(bytes), static_cast<uLong>(count)) != Z_OK) {
        MemoryManager_Free(block);
        return nullptr;
    }
    auto* shrunk = static_cast<uint8_t*>(MemoryManager_Realloc(block, length, kCodecFile, __LINE__, false));
    *outCount = length;
    return shrunk ? shrunk : block;
}

uint8_t* Zlib_Inflate(const void* bytes, size_t count, size_t limit, size_t* outCount)
{
    *outCount = 0;
    z_stream stream{};
    stream.next_in = const_cast<Bytef*>(static_cast<const Bytef*>(bytes));
    stream.avail_in = static_cast<uInt>(std::min<size_t>(count, UINT32_MAX));
    int result = inflateInit(&stream);
    if (result != Z_OK) {
        g_pMainConsole->Output("inflateInit failed with error:%d\n", result);
        return nullptr;
    }
    // Ends the stream and frees the output on every way out, a raised
    // allocation failure included, unless the output is handed over.
    struct Scope {
        z_stream* stream;
        uint8_t* block = nullptr;
        ~Scope()
        {
            inflateEnd(stream);
            MemoryManager_Free(block);
        }
    } scope{&stream};

    // The output doubles as it fills (at least by the first step), so that a
    // large output costs a logarithmic number of copies; one byte past the
    // limit tells an output of exactly the limit from a larger one.
    const size_t step = std::max<size_t>(8192, 2 * count);
    const size_t ceiling = limit + 1;
    size_t capacity = std::min(step, ceiling);
    scope.block = static_cast<uint8_t*>(MemoryManager_Alloc(capacity, kCodecFile, __LINE__, false));
    if (scope.block == nullptr) return nullptr;
    size_t total = 0;
    for (;;) {
        stream.next_out = scope.block + total;
        stream.avail_out = static_cast<uInt>(std::min<size_t>(capacity - total, UINT32_MAX));
        uInt offered = stream.avail_out;
        result = inflate(&stream, Z_NO_FLUSH);
        total += offered - stream.avail_out;
        if (total > limit) {
            g_pMainConsole->Output("inflate failed with error:%d %s\n", Z_MEM_ERROR,
                                   "output larger than the decompression limit");
            return nullptr;
        }
        if (result == Z_STREAM_END) break;
        if (result != Z_OK) {
            g_pMainConsole->Output("inflate failed with error:%d %s\n", result, stream.msg ? stream.msg : "");
            return nullptr;
        }
        if (total == capacity) {
            size_t grown = std::min(std::max(capacity * 2, capacity + step), ceiling);
            auto* larger = static_cast<uint8_t*>(MemoryManager_Realloc(scope.block, grown, kCodecFile, __LINE__, false));
            if (larger == nullptr) return nullptr;
            scope.block = larger;
            capacity = grown;
        }
    }
    if (total > 0 && total < capacity) {
        if (auto* shrunk = static_cast<uint8_t*>(MemoryManager_Realloc(scope.block, total, kCodecFile, __LINE__, false)))
            scope.block = shrunk;
    }
    *outCount = total;
    uint8_t* block = scope.block;
    scope.block = nullptr;
    return block;
}
