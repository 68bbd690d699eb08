// Byte buffers: a block of raw bytes with a read/write cursor, the engine's
// general carrier of bytes (network packets, rollback states, audio, HTTP
// bodies, file saves and loads, zip archives, the debugger link).
//
// Five buffer types decide what happens at the end of the data: a fixed
// buffer refuses, a grow buffer grows, a wrap buffer continues at offset 0.
// Thirteen data types say how a script value becomes bytes. Single-value
// writes and reads move the cursor to the buffer's alignment first; a wrap
// buffer keeps values aligned in its endless logical stream through its wrap
// phase. All multi-byte values are little-endian.
//
// A buffer has no lock of its own: script-side use runs on the main thread
// under the buffer lock (buffer_table.h), and engine threads take that lock
// or hand their bytes over first.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "runtime/value_stream.h"

#include "runtime/rvalue.h"

enum BufferType : int32_t {
    buffer_fixed = 0,
    buffer_grow = 1,
    buffer_wrap = 2,
    buffer_fast = 3,
    buffer_vbuffer = 4,
};

enum BufferDataType : int32_t {
    buffer_u8 = 1,
    buffer_s8 = 2,
    buffer_u16 = 3,
    buffer_s16 = 4,
    buffer_u32 = 5,
    buffer_s32 = 6,
    buffer_f16 = 7,
    buffer_f32 = 8,
    buffer_f64 = 9,
    buffer_bool = 10,
    buffer_string = 11,
    buffer_u64 = 12,
    buffer_text = 13,
};

enum BufferSeekBase : int32_t {
    buffer_seek_start = 0,
    buffer_seek_relative = 1,
    buffer_seek_end = 2,
};

// Result codes of the single-value and block operations.
constexpr int32_t BUFFER_OK = 0;
constexpr int32_t BUFFER_ERROR = -1;        // bad data type or argument, or a read past the end
constexpr int32_t BUFFER_FULL = -2;         // no room, or a buffer_fast position outside the data
constexpr int32_t BUFFER_TYPE_REFUSED = -4; // only buffer_u8 is allowed here
// The value a read past the end leaves.
constexpr double BUFFER_READ_PAST_END = -3.0;
// The largest size a buffer may have.
constexpr uint32_t BUFFER_MAX_SIZE = 0x7FFFFFFF;

// Every buffer is a typed byte sink and source, so the runtime's value stream
// writes straight into it.
class IBuffer : public ITypedBuffer {
public:
    // A new block of size bytes, aligned as asked (see Buffer_RoundAlignment).
    IBuffer(int32_t size, int32_t type, int32_t alignment);
    // Over existing memory, used as it is (no realignment); owns says whether
    // the buffer frees it.
    IBuffer(int32_t size, int32_t type, int32_t alignment, void* memory, bool owns);
    IBuffer(const IBuffer&) = delete;
    IBuffer& operator=(const IBuffer&) = delete;
    virtual ~IBuffer();

    // Makes this an empty buffer_grow buffer: size 0, alignment 1, no block.
    void InitEmpty();

    int32_t Write(int32_t dataType, RValue* value) override;
    virtual int32_t WriteBytes(int32_t dataType, const void* bytes, int32_t count);
    int32_t Read(int32_t dataType, RValue* out) override;
    virtual int32_t Seek(int32_t base, int32_t offset);
    virtual void Peek(int32_t offset, int32_t dataType, RValue* out);
    virtual void Poke(int32_t offset, int32_t dataType, RValue* value);
    virtual bool Save(const char* fileName, int32_t offset, int32_t size);
    virtual bool Load(const char* fileName, int32_t sourceOffset, int32_t size, int32_t destinationOffset);
    virtual void Base64Encode(RValue* out, int32_t offset, int32_t size);
    virtual bool Base64Decode(const char* text, int32_t destinationOffset, int32_t size);
    virtual void MD5(RValue* out, int32_t offset, int32_t size);
    virtual void SHA1(RValue* out, int32_t offset, int32_t size);
    virtual void CRC32(RValue* out, int32_t offset, int32_t size);
    virtual void Resize(int32_t newSize);
    virtual void CopyTo(int32_t sourceOffset, int32_t size, IBuffer* destination, int32_t destinationOffset,
                        bool onlyIfUsed);
    virtual void Fill(int32_t offset, int32_t size, int32_t dataType, RValue* value, int32_t stride, bool zeroGaps);
    virtual void GetSurface(int32_t surface);
    virtual bool GetSurfaceDepth(int32_t surface);
    virtual void SetSurface(int32_t surface, int32_t offset);
    virtual bool SetSurfaceDepth(int32_t surface, int32_t offset);
    // A new memory-manager block with the zlib stream of the range, its
    // length in outSize; null for an empty range or a zlib error.
    virtual uint8_t* Compress(int32_t offset, int32_t size, int32_t* outSize);
    // A new memory-manager block with the inflated used part, its length in
    // outSize; null (after a console line) when inflating fails or the output
    // would pass the decompression limit.
    virtual uint8_t* Decompress(int32_t* outSize);

    // Element size × count bytes at the position, without alignment; the
    // number of bytes moved.
    int32_t WriteRaw(const void* source, int32_t elementSize, int32_t count);
    int32_t ReadRaw(void* destination, int32_t elementSize, int32_t count);
    // A buffer_string write of the text (an empty text for none).
    int32_t WriteString(const char* text);
    // A buffer_string read; a String_Duplicate copy the caller frees, or null.
    char* ReadString();

    uint8_t* Data() const { return m_pData; }
    uint32_t Size() const { return m_size; }
    int32_t Alignment() const { return m_alignment; }
    int32_t Type() const { return m_type; }
    uint32_t Position() const { return m_position; }
    void SetPosition(uint32_t position) { m_position = position; }
    int32_t UsedSize() const { return m_usedSize; }
    // The used size only ever rises, and never above the size.
    void RaiseUsedSize(int64_t end);
    int32_t WrapPhase() const { return m_wrapPhase; }
    bool OwnsData() const { return m_ownsData; }

    // Pending asynchronous users; a buffer in use cannot be deleted.
    int32_t RefCount() const { return m_refCount.load(std::memory_order_acquire); }
    void AddRef() { m_refCount.fetch_add(1, std::memory_order_acq_rel); }
    void ReleaseRef() { m_refCount.fetch_sub(1, std::memory_order_acq_rel); }

protected:
    // Moves the position to the next aligned offset of the logical stream and
    // returns it.
    int64_t AlignPosition();
    // Brings a position at or past the end of a wrap buffer back inside,
    // advancing the phase once per lap.
    int64_t WrapInside(int64_t position);
    // Grows a grow buffer so that `needed` bytes fit, doubling from the size
    // (4 from 0); false when that passes the largest size.
    bool GrowToFit(int64_t needed);
    // The range [offset, offset + size) of the used part, as Save, Compress and
    // Base64Encode take it.
    void UsedRange(int32_t offset, int32_t size, int64_t* start, int64_t* count) const;
    // The range of the digests: over the size, wrapping for wrap buffers;
    // false when there is nothing to digest.
    bool DigestRange(int32_t offset, int32_t size, int64_t* start, int64_t* count) const;
    // The digest range as the run to the end of the block and the part that
    // wrapped round to its start; false when the range is empty or invalid.
    struct DigestParts {
        const uint8_t* first;
        size_t firstSize;
        const uint8_t* wrapped;
        size_t wrappedSize;
    };
    bool GetDigestParts(int32_t offset, int32_t size, DigestParts* parts) const;
    // Writes the rows of the surface's colour (or depth) data at the
    // position; false when there is no such surface or data.
    bool WriteSurfaceRows(int32_t surface, bool depth);
    bool IsWrap() const { return m_type == buffer_wrap; }

    uint8_t* m_pBlock = nullptr;  // raw allocation
    size_t m_blockSize = 0;       // size + alignment
    uint8_t* m_pData = nullptr;   // first data byte, aligned inside the block
    uint32_t m_size = 0;
    int32_t m_alignment = 1;
    int32_t m_type = buffer_fixed;
    uint32_t m_position = 0;
    int32_t m_usedSize = 0;
    int32_t m_wrapPhase = 0;
    RValue m_scratch;
    bool m_ownsData = true;
    std::atomic<int32_t> m_refCount{0};
};

// Types 0, 1, 2 and 4.
class Buffer_Standard : public IBuffer {
public:
    using IBuffer::IBuffer;
    ~Buffer_Standard() override;
};

// Type 3: its single values are bytes only, with no alignment, growth or
// wrap; a position outside the data answers BUFFER_FULL.
class Buffer_Fast : public IBuffer {
public:
    using IBuffer::IBuffer;
    ~Buffer_Fast() override;
    int32_t Write(int32_t dataType, RValue* value) override;
    int32_t Read(int32_t dataType, RValue* out) override;
    void Peek(int32_t offset, int32_t dataType, RValue* out) override;
    void Poke(int32_t offset, int32_t dataType, RValue* value) override;
};

// Width of a data type in bytes; 0 for the text types and unknown numbers.
int32_t Buffer_GetDataTypeSize(int32_t dataType);
// The alignment a buffer gets for a requested one: the next power of two,
// from 1 up to 1024.
int32_t Buffer_RoundAlignment(int32_t requested);

// Copies count bytes (count < 0: the whole source) from source + offset into
// the buffer at destinationOffset, by the buffer copy rules (growth of a grow
// destination when allowed, wrap on either side). The destination position
// after the copy, or -1.
int32_t Buffer_CopyMemory(IBuffer* destination, const void* source, int32_t sourceLength, int32_t sourceOffset,
                          int32_t count, int32_t destinationOffset, bool mayGrow, bool destinationWraps,
                          bool sourceWraps);
// The same between two plain blocks (no growth, no used size).
int32_t Memory_CopyWrapped(void* destination, int32_t destinationLength, const void* source, int32_t sourceLength,
                           int32_t sourceOffset, int32_t count, int32_t destinationOffset, bool destinationWraps,
                           bool sourceWraps);

// Bytes per pixel of a surface format code.
int32_t SurfaceFormat_GetPixelSize(int32_t format);
// IEEE 754 binary16 conversions. Half_FromFloat rounds to a 32-bit float
// first, then to nearest with ties away from zero.
uint16_t Half_FromFloat(double value);
float Half_ToFloat(uint16_t bits);

// The most bytes Decompress produces before it gives up (1 GiB at start), so
// that a small hostile stream cannot exhaust memory.
void Buffer_SetDecompressLimit(uint32_t bytes);
uint32_t Buffer_GetDecompressLimit();
