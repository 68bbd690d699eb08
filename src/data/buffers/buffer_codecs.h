// Byte codecs used by the buffers and their built-ins: base64, the MD5 and
// SHA-1 digests as lowercase hex text, and zlib streams.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Standard alphabet with "=" padding to a multiple of four characters.
std::string Base64_Encode(const void* bytes, size_t count);
// Decodes up to the first "=" or character outside the alphabet, so both
// padded and unpadded text is accepted; the bytes decoded (maybe none).
std::string Base64_Decode(const char* text, size_t length);

// A digest over up to two pieces of bytes (a range that wraps past the end of
// a buffer), as lowercase hex: 32 digits for MD5, 40 for SHA-1. "" when the
// digest cannot be computed.
std::string Digest_MD5Hex(const void* first, size_t firstCount, const void* second = nullptr, size_t secondCount = 0);
std::string Digest_SHA1Hex(const void* first, size_t firstCount, const void* second = nullptr, size_t secondCount = 0);

// MD5 fed piece by piece (file digests read in chunks). SHA-1's incremental
// form is the engine's SHA-1 context (data/maths/sha1.h).
class Md5Digest {
public:
    Md5Digest();
    ~Md5Digest();
    Md5Digest(const Md5Digest&) = delete;
    Md5Digest& operator=(const Md5Digest&) = delete;
    void Add(const void* bytes, size_t count);
    // 32 lowercase hex digits; "" when the digest could not be computed or
    // was already finished.
    std::string FinishHex();

private:
    void* m_context;
    bool m_failed = false;
};

// One-shot zlib stream (2-byte header, deflate data at the default level,
// Adler-32 trailer) in a new memory-manager block; null on a zlib error.
uint8_t* Zlib_Compress(const void* bytes, size_t count, size_t* outCount);
// Inflates a zlib stream into a new memory-manager block. Failures print
// "inflateInit failed with error:%d\n" or "inflate failed with error:%d %s\n"
// on the main console and give null, as does output that would pass limit
// bytes.
uint8_t* Zlib_Inflate(const void* bytes, size_t count, size_t limit, size_t* outCount);
