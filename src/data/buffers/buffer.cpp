#include "data/buffers/buffer.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "data/buffers/buffer_codecs.h"
#include "data/buffers/buffer_graphics.h"
#include "data/files/file_roots.h"
#include "data/files/file_sandbox.h"
#include "runtime/builtin_args.h"
#include "runtime/crc32.h"
#include "runtime/memory_manager.h"

namespace {

constexpr const char* kBufferFile = "Files/Buffer/IBuffer";
constexpr int32_t kMaxAlignment = 1024;

std::atomic<uint32_t> s_decompressLimit{1u << 30};

bool ValidDataType(int32_t type) { return type >= buffer_u8 && type <= buffer_text; }
bool IsTextType(int32_t type) { return type == buffer_string || type == buffer_text; }

int64_t Modulo(int64_t value, int64_t divisor)
{
    int64_t r = value % divisor;
    return r < 0 ? r + divisor : r;
}

uint32_t ClampPosition(int64_t position)
{
    if (position < 0) return 0;
    if (position > static_cast<int64_t>(UINT32_MAX)) return UINT32_MAX;
    return static_cast<uint32_t>(position);
}

// A script value turned into the bytes of a data type.
struct EncodedValue {
    uint8_t bytes[8];
    const uint8_t* data;  // bytes, or the text
    int64_t width;
};

void StoreLE(uint8_t* out, uint64_t value, int width)
{
    for (int i = 0; i < width; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint64_t LoadLE(const uint8_t* in, int width)
{
    uint64_t value = 0;
    for (int i = 0; i < width; ++i) value |= static_cast<uint64_t>(in[i]) << (8 * i);
    return value;
}

// False when the value yields no text for a text type. intReadings: the
// 16- and 32-bit unsigned types take the int32 reading (Fill).
bool EncodeValue(int32_t type, RValue* value, bool intReadings, EncodedValue* out)
{
    out->data = out->bytes;
    out->width = Buffer_GetDataTypeSize(type);
    uint64_t bits = 0;
    switch (type) {
    case buffer_u8:
    case buffer_s8:
    case buffer_s16:
    case buffer_s32: bits = static_cast<uint32_t>(KVGI32(value, 0)); break;
    case buffer_u16:
    case buffer_u32: bits = intReadings ? static_cast<uint32_t>(KVGI32(value, 0)) : KVGU32(value, 0); break;
    case buffer_f16: bits = Half_FromFloat(KVGR(value, 0)); break;
    case buffer_f32: bits = std::bit_cast<uint32_t>(KVGF(value, 0)); break;
    case buffer_f64: bits = std::bit_cast<uint64_t>(KVGR(value, 0)); break;
    case buffer_bool: bits = KVGB(value, 0) ? 1 : 0; break;
    case buffer_u64: bits = static_cast<uint64_t>(KVGI64(value, 0)); break;
    case buffer_string:
    case buffer_text: {
        const char* text = KVGS(value, 0);
        if (text == nullptr) return false;
        out->data = reinterpret_cast<const uint8_t*>(text);
        // The NUL of a buffer_string is the text's own terminator.
        out->width = static_cast<int64_t>(std::strlen(text)) + (type == buffer_string ? 1 : 0);
        return true;
    }
    default: return false;
    }
    StoreLE(out->bytes, bits, static_cast<int>(out->width));
    return true;
}

// Decodes the bytes of a fixed-width data type into a script value.
void DecodeValue(int32_t type, const uint8_t* bytes, RValue* out)
{
    switch (type) {
    case buffer_u8: RValue_SetInt32(out, bytes[0]); break;
    case buffer_s8: RValue_SetInt32(out, static_cast<int8_t>(bytes[0])); break;
    case buffer_u16: RValue_SetInt32(out, static_cast<uint16_t>(LoadLE(bytes, 2))); break;
    case buffer_s16: RValue_SetInt32(out, static_cast<int16_t>(LoadLE(bytes, 2))); break;
    case buffer_u32: RValue_SetInt64(out, static_cast<int64_t>(LoadLE(bytes, 4))); break;
    case buffer_s32: RValue_SetInt32(out, static_cast<int32_t>(LoadLE(bytes, 4))); break;
    case buffer_f16: RValue_SetReal(out, Half_ToFloat(static_cast<uint16_t>(LoadLE(bytes, 2)))); break;
    case buffer_f32: RValue_SetReal(out, std::bit_cast<float>(static_cast<uint32_t>(LoadLE(bytes, 4)))); break;
    case buffer_f64: RValue_SetReal(out, std::bit_cast<double>(LoadLE(bytes, 8))); break;
    case buffer_bool: RValue_SetInt32(out, bytes[0]); break;
    case buffer_u64: RValue_SetInt64(out, static_cast<int64_t>(LoadLE(bytes, 8))); break;
    default: RValue_SetReal(out, 0.0); break;
    }
}

// The text from data[offset] up to the first NUL or the end of the data.
uint32_t TextLength(const uint8_t* data, uint32_t size, uint32_t offset)
{
    if (offset >= size) return 0;
    const void* nul = std::memchr(data + offset, 0, size - offset);
    return nul ? static_cast<uint32_t>(static_cast<const uint8_t*>(nul) - (data + offset)) : size - offset;
}

// A new block of size + alignment bytes (zero-filled) and the aligned data
// pointer inside it.
uint8_t* AllocAligned(int64_t size, int32_t alignment, uint8_t** data, size_t* blockSize)
{
    *blockSize = static_cast<size_t>(size) + static_cast<size_t>(alignment);
    auto* block = static_cast<uint8_t*>(MemoryManager_Alloc(*blockSize, kBufferFile, __LINE__, true));
    if (block == nullptr) return nullptr;
    auto address = reinterpret_cast<uintptr_t>(block);
    uintptr_t aligned = (address + static_cast<uintptr_t>(alignment) - 1) & ~(static_cast<uintptr_t>(alignment) - 1);
    *data = block + (aligned - address);
    return block;
}

// The destination side of a copy: a buffer (which may grow and whose used
// size follows) or a plain block.
struct CopyDestination {
    IBuffer* buffer;
    uint8_t* data;
    int64_t size;
};

int32_t CopyWrapped(CopyDestination dst, const uint8_t* src, int64_t srcLength, int64_t srcOffset, int64_t count,
                    int64_t dstOffset, bool mayGrow, bool dstWraps, bool srcWraps)
{
    if ((dst.buffer == nullptr && dst.data == nullptr) || src == nullptr || srcLength <= 0 || srcOffset >= srcLength)
        return -1;
    int64_t n = count < 0 ? srcLength : count;
    int64_t so = srcOffset;
    if (srcWraps) {
        so = Modulo(so, srcLength);
    } else {
        so = std::clamp<int64_t>(so, 0, srcLength - 1);
        n = std::min(n, srcLength - so);
    }
    int64_t d = dstOffset;
    if (mayGrow && dst.buffer != nullptr && dst.buffer->Type() == buffer_grow) {
        if (d < 0) d = 0;
        if (d + n > dst.size) {
            if (d + n > static_cast<int64_t>(BUFFER_MAX_SIZE)) return -1;
            dst.buffer->Resize(static_cast<int32_t>(d + n));
            if (static_cast<int64_t>(dst.buffer->Size()) < d + n) return -1;
            dst.data = dst.buffer->Data();
            dst.size = dst.buffer->Size();
        }
    } else {
        if (dst.size <= 0) return -1;
        if (dstWraps) {
            d = Modulo(d, dst.size);
        } else {
            if (d < 0) d = 0;
            if (d >= dst.size) return -1;
            n = std::min(n, dst.size - d);
        }
    }
    while (n > 0) {
        int64_t piece = n;
        if (dstWraps) piece = std::min(piece, dst.size - d);
        if (srcWraps) piece = std::min(piece, srcLength - so);
        std::memmove(dst.data + d, src + so, static_cast<size_t>(piece));
        d += piece;
        so += piece;
        n -= piece;
        if (dst.buffer) dst.buffer->RaiseUsedSize(d);
        if (dstWraps && d == dst.size) d = 0;
        if (srcWraps && so == srcLength) so = 0;
    }
    return static_cast<int32_t>(d);
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction

int32_t Buffer_RoundAlignment(int32_t requested)
{
    if (requested <= 1) return 1;
    if (requested >= kMaxAlignment) return kMaxAlignment;
    return static_cast<int32_t>(std::bit_ceil(static_cast<uint32_t>(requested)));
}

IBuffer::IBuffer(int32_t size, int32_t type, int32_t alignment)
{
    RValue_InitUndefined(&m_scratch);
    m_type = type;
    m_alignment = Buffer_RoundAlignment(alignment);
    if (size < 0) size = 0;
    m_pBlock = AllocAligned(size, m_alignment, &m_pData, &m_blockSize);
    if (m_pBlock == nullptr) {
        m_pData = nullptr;
        m_blockSize = 0;
        return;
    }
    m_size = static_cast<uint32_t>(size);
}

IBuffer::IBuffer(int32_t size, int32_t type, int32_t alignment, void* memory, bool owns)
{
    RValue_InitUndefined(&m_scratch);
    m_type = type;
    m_alignment = Buffer_RoundAlignment(alignment);
    m_pBlock = static_cast<uint8_t*>(memory);
    m_pData = m_pBlock;
    m_size = (memory != nullptr && size > 0) ? static_cast<uint32_t>(size) : 0;
    m_blockSize = m_size;
    m_ownsData = owns;
}

IBuffer::~IBuffer()
{
    if (m_ownsData && m_pBlock != nullptr) {
        // A live wallpaper shares its process with the desktop: nothing it
        // held may linger in freed memory.
        if (LiveWallpaper_Active()) std::memset(m_pBlock, 0, m_blockSize);
        MemoryManager_Free(m_pBlock);
    }
    m_pBlock = nullptr;
    m_pData = nullptr;
    m_size = 0;
    m_blockSize = 0;
    m_usedSize = 0;
    RValue_Release(&m_scratch);
}

Buffer_Standard::~Buffer_Standard() = default;
Buffer_Fast::~Buffer_Fast() = default;

void IBuffer::InitEmpty()
{
    if (m_ownsData && m_pBlock != nullptr) MemoryManager_Free(m_pBlock);
    m_pBlock = nullptr;
    m_pData = nullptr;
    m_blockSize = 0;
    m_size = 0;
    m_alignment = 1;
    m_type = buffer_grow;
    m_position = 0;
    m_usedSize = 0;
    m_wrapPhase = 0;
    m_ownsData = true;
}

void IBuffer::RaiseUsedSize(int64_t end)
{
    int64_t used = std::min<int64_t>(std::max<int64_t>(m_usedSize, end), m_size);
    m_usedSize = static_cast<int32_t>(used);
}

// ---------------------------------------------------------------------------
// Cursor helpers

int64_t IBuffer::AlignPosition()
{
    const int64_t a = m_alignment;
    const int64_t phase = m_wrapPhase;
    int64_t aligned = ((static_cast<int64_t>(m_position) + phase + a - 1) & ~(a - 1)) - phase;
    m_position = ClampPosition(aligned);
    return m_position;
}

int64_t IBuffer::WrapInside(int64_t position)
{
    if (m_size == 0) return position;
    const int64_t size = m_size;
    const int64_t a = m_alignment;
    int64_t laps = position >= 0 ? position / size : -((-position + size - 1) / size);
    position -= laps * size;
    // Each lap forward moves the phase on by the size; each lap back, by the
    // size less.
    m_wrapPhase = static_cast<int32_t>(Modulo(m_wrapPhase + Modulo(laps, a) * (size % a), a));
    return position;
}

bool IBuffer::GrowToFit(int64_t needed)
{
    if (needed <= static_cast<int64_t>(m_size)) return true;
    if (needed > static_cast<int64_t>(BUFFER_MAX_SIZE)) return false;
    int64_t grown = m_size == 0 ? 4 : static_cast<int64_t>(m_size) * 2;
    while (grown < needed) grown *= 2;
    grown = std::min<int64_t>(grown, BUFFER_MAX_SIZE);
    Resize(static_cast<int32_t>(grown));
    return static_cast<int64_t>(m_size) >= needed;
}

void IBuffer::UsedRange(int32_t offset, int32_t size, int64_t* start, int64_t* count) const
{
    *start = 0;
    *count = 0;
    if (m_usedSize <= 0) return;
    const int64_t used = m_usedSize;
    int64_t o = std::clamp<int64_t>(offset, 0, used - 1);
    int64_t n = size < 0 ? used : size;
    *start = o;
    *count = std::min(n, used - o);
}

bool IBuffer::DigestRange(int32_t offset, int32_t size, int64_t* start, int64_t* count) const
{
    if (m_size == 0 || m_pData == nullptr) return false;
    const int64_t total = m_size;
    int64_t n = size < 0 ? total : size;
    if (IsWrap()) {
        *start = Modulo(offset, total);
        *count = std::min(n, total);
    } else {
        *start = std::clamp<int64_t>(offset, 0, total - 1);
        *count = std::min(n, total - *start);
    }
    return true;
}

// ---------------------------------------------------------------------------
// Single values

int32_t IBuffer::Write(int32_t dataType, RValue* value)
{
    int64_t pos = AlignPosition();
    if (pos >= static_cast<int64_t>(m_size)) {
        if (IsWrap()) {
            if (m_size == 0) return BUFFER_FULL;
            pos = WrapInside(pos);
            m_position = static_cast<uint32_t>(pos);
        } else if (m_type != buffer_grow) {
            return BUFFER_FULL;
        }
    }
    if (!ValidDataType(dataType)) return BUFFER_ERROR;

    EncodedValue encoded;
    if (!EncodeValue(dataType, value, false, &encoded)) return BUFFER_ERROR;
    const int64_t width = encoded.width;
    if (pos + width > static_cast<int64_t>(m_size)) {
        if (m_type == buffer_grow) {
            if (!GrowToFit(pos + width)) return BUFFER_ERROR;
        } else if (!IsWrap()) {
            return BUFFER_FULL;
        }
    }
    if (IsWrap()) {
        for (int64_t i = 0; i < width; ++i) {
            m_pData[pos++] = encoded.data[i];
            if (pos == static_cast<int64_t>(m_size)) {
                m_usedSize = static_cast<int32_t>(m_size);
                pos = WrapInside(pos);
            }
        }
    } else {
        std::memcpy(m_pData + pos, encoded.data, static_cast<size_t>(width));
        pos += width;
    }
    m_position = static_cast<uint32_t>(pos);
    RaiseUsedSize(pos);
    return BUFFER_OK;
}

int32_t IBuffer::Read(int32_t dataType, RValue* out)
{
    RValue_SetReal(out, 0.0);
    int64_t pos = AlignPosition();
    if (pos >= static_cast<int64_t>(m_size)) {
        if (IsWrap() && m_size > 0) {
            pos = WrapInside(pos);
            m_position = static_cast<uint32_t>(pos);
        } else {
            RValue_SetReal(out, BUFFER_READ_PAST_END);
            return BUFFER_ERROR;
        }
    }
    if (IsTextType(dataType)) {
        uint32_t length = TextLength(m_pData, m_size, static_cast<uint32_t>(pos));
        RValue_SetStringN(out, reinterpret_cast<const char*>(m_pData + pos), length);
        m_position = ClampPosition(pos + length + 1);
        return BUFFER_OK;
    }
    if (!ValidDataType(dataType)) return BUFFER_ERROR;
    const int width = Buffer_GetDataTypeSize(dataType);
    uint8_t bytes[8];
    if (IsWrap()) {
        for (int i = 0; i < width; ++i) {
            bytes[i] = m_pData[pos++];
            if (pos == static_cast<int64_t>(m_size)) pos = WrapInside(pos);
        }
    } else {
        if (pos + width > static_cast<int64_t>(m_size)) {
            RValue_SetReal(out, BUFFER_READ_PAST_END);
            return BUFFER_ERROR;
        }
        std::memcpy(bytes, m_pData + pos, static_cast<size_t>(width));
        pos += width;
    }
    m_position = static_cast<uint32_t>(pos);
    DecodeValue(dataType, bytes, out);
    return BUFFER_OK;
}

void IBuffer::Peek(int32_t offset, int32_t dataType, RValue* out)
{
    if (offset < 0 || m_size == 0) return;
    int64_t o = offset;
    const int64_t size = m_size;
    const int width = Buffer_GetDataTypeSize(dataType);
    if (IsWrap()) o %= size;
    else if (o + width > size) return;
    if (IsTextType(dataType)) {
        uint32_t length = TextLength(m_pData, m_size, static_cast<uint32_t>(o));
        RValue_SetStringN(out, reinterpret_cast<const char*>(m_pData + o), length);
        return;
    }
    if (!ValidDataType(dataType)) {
        RValue_SetReal(out, 0.0);
        return;
    }
    uint8_t bytes[8];
    for (int i = 0; i < width; ++i) bytes[i] = m_pData[(o + i) % size];
    DecodeValue(dataType, bytes, out);
}

void IBuffer::Poke(int32_t offset, int32_t dataType, RValue* value)
{
    if (offset < 0 || !ValidDataType(dataType) || m_size == 0) return;
    int64_t o = offset;
    const int64_t size = m_size;
    EncodedValue encoded;
    if (!EncodeValue(dataType, value, false, &encoded)) return;
    if (IsWrap()) o %= size;
    else if (o + encoded.width > size) return;
    RaiseUsedSize(o + encoded.width);
    for (int64_t i = 0; i < encoded.width; ++i) m_pData[(o + i) % size] = encoded.data[i];
}

int32_t IBuffer::Seek(int32_t base, int32_t offset)
{
    switch (base) {
    case buffer_seek_start:
        m_wrapPhase = 0;
        m_position = static_cast<uint32_t>(std::max(offset, 0));
        break;
    case buffer_seek_relative: {
        int64_t target = static_cast<int64_t>(m_position) + offset;
        if (IsWrap()) {
            target = m_size == 0 ? 0 : WrapInside(target);
        } else if (target < 0) {
            target = 0;
        }
        m_position = ClampPosition(target);
        break;
    }
    case buffer_seek_end:
        m_wrapPhase = 0;
        m_position = m_size - std::min<uint32_t>(m_size, static_cast<uint32_t>(std::max(offset, 0)));
        break;
    default: break;
    }
    return static_cast<int32_t>(std::min<uint32_t>(m_position, INT32_MAX));
}

// ---------------------------------------------------------------------------
// buffer_fast

int32_t Buffer_Fast::Write(int32_t dataType, RValue* value)
{
    if (dataType != buffer_u8) return BUFFER_TYPE_REFUSED;
    if (m_position >= m_size) return BUFFER_FULL;
    if (static_cast<int64_t>(m_position) >= m_usedSize) m_usedSize = static_cast<int32_t>(m_position + 1);
    m_pData[m_position++] = static_cast<uint8_t>(KVGI32(value, 0));
    return BUFFER_OK;
}

int32_t Buffer_Fast::Read(int32_t dataType, RValue* out)
{
    RValue_SetReal(out, 0.0);
    if (dataType != buffer_u8) return BUFFER_TYPE_REFUSED;
    if (m_position >= m_size) return BUFFER_FULL;
    RValue_SetReal(out, m_pData[m_position++]);
    return BUFFER_OK;
}

void Buffer_Fast::Peek(int32_t offset, int32_t dataType, RValue* out)
{
    RValue_SetReal(out, 0.0);
    if (dataType == buffer_u8 && offset >= 0 && static_cast<uint32_t>(offset) < m_size)
        RValue_SetReal(out, m_pData[offset]);
}

void Buffer_Fast::Poke(int32_t offset, int32_t dataType, RValue* value)
{
    if (dataType != buffer_u8 || offset < 0 || static_cast<uint32_t>(offset) >= m_size) return;
    if (offset >= m_usedSize) m_usedSize = offset + 1;
    m_pData[offset] = static_cast<uint8_t>(KVGI32(value, 0));
}

// ---------------------------------------------------------------------------
// Blocks of bytes

int32_t IBuffer::WriteBytes(int32_t dataType, const void* bytes, int32_t count)
{
    if (dataType != buffer_u8) return BUFFER_TYPE_REFUSED;
    if (count < 0 || (bytes == nullptr && count > 0)) return BUFFER_ERROR;
    const int64_t pos = m_position;
    if (pos + count > static_cast<int64_t>(m_size)) {
        if (m_type != buffer_grow) return BUFFER_FULL;
        int64_t grown = std::max<int64_t>(2 * static_cast<int64_t>(m_size), pos + count);
        if (pos + count > static_cast<int64_t>(BUFFER_MAX_SIZE)) return BUFFER_ERROR;
        Resize(static_cast<int32_t>(std::min<int64_t>(grown, BUFFER_MAX_SIZE)));
        if (pos + count > static_cast<int64_t>(m_size)) return BUFFER_ERROR;
    }
    if (count > 0) std::memmove(m_pData + pos, bytes, static_cast<size_t>(count));
    m_position = static_cast<uint32_t>(pos + count);
    RaiseUsedSize(m_position);
    return BUFFER_OK;
}

int32_t IBuffer::WriteRaw(const void* source, int32_t elementSize, int32_t count)
{
    int64_t n = static_cast<int64_t>(elementSize) * count;
    if (source == nullptr || count <= 0 || n <= 0) {
        RaiseUsedSize(m_position);
        return 0;
    }
    const auto* src = static_cast<const uint8_t*>(source);
    int64_t pos = m_position;
    if (m_type == buffer_grow && pos + n > static_cast<int64_t>(m_size)) {
        if (pos + n > static_cast<int64_t>(BUFFER_MAX_SIZE)) return 0;
        Resize(static_cast<int32_t>(pos + n));
        if (pos + n > static_cast<int64_t>(m_size)) return 0;
    }
    if (m_size == 0) return 0;
    const int64_t size = m_size;
    if (IsWrap()) {
        pos %= size;
        int64_t done = 0;
        while (done < n) {
            int64_t piece = std::min(n - done, size - pos);
            std::memmove(m_pData + pos, src + done, static_cast<size_t>(piece));
            RaiseUsedSize(pos + piece);
            done += piece;
            pos = (pos + piece) % size;
        }
        m_position = static_cast<uint32_t>(pos);
        return static_cast<int32_t>(n);
    }
    if (pos >= size) return 0;
    n = std::min(n, size - pos);
    std::memmove(m_pData + pos, src, static_cast<size_t>(n));
    m_position = static_cast<uint32_t>(pos + n);
    RaiseUsedSize(m_position);
    return static_cast<int32_t>(n);
}

int32_t IBuffer::ReadRaw(void* destination, int32_t elementSize, int32_t count)
{
    int64_t n = static_cast<int64_t>(elementSize) * count;
    if (destination == nullptr || count <= 0 || n <= 0 || m_size == 0) return 0;
    auto* dst = static_cast<uint8_t*>(destination);
    const int64_t size = m_size;
    int64_t pos = m_position;
    if (IsWrap()) {
        pos %= size;
        int64_t done = 0;
        while (done < n) {
            int64_t piece = std::min(n - done, size - pos);
            std::memcpy(dst + done, m_pData + pos, static_cast<size_t>(piece));
            done += piece;
            pos = (pos + piece) % size;
        }
        m_position = static_cast<uint32_t>(pos);
        return static_cast<int32_t>(n);
    }
    if (pos >= size) return 0;
    n = std::min(n, size - pos);
    std::memcpy(dst, m_pData + pos, static_cast<size_t>(n));
    m_position = static_cast<uint32_t>(pos + n);
    return static_cast<int32_t>(n);
}

int32_t IBuffer::WriteString(const char* text)
{
    RValue_SetString(&m_scratch, text ? text : "");
    int32_t result = Write(buffer_string, &m_scratch);
    RValue_SetUndefined(&m_scratch);
    return result;
}

char* IBuffer::ReadString()
{
    Read(buffer_string, &m_scratch);
    char* copy = RValue_Kind(&m_scratch) == VALUE_STRING ? String_Duplicate(RValue_TextOrEmpty(&m_scratch)) : nullptr;
    RValue_SetUndefined(&m_scratch);
    return copy;
}

void IBuffer::Resize(int32_t newSize)
{
    if (newSize < 0) return;
    uint8_t* data = nullptr;
    size_t blockSize = 0;
    uint8_t* block = AllocAligned(newSize, m_alignment, &data, &blockSize);
    if (block == nullptr) return;
    if (m_pData != nullptr) std::memcpy(data, m_pData, std::min<size_t>(static_cast<size_t>(newSize), m_size));
    if (m_ownsData && m_pBlock != nullptr) MemoryManager_Free(m_pBlock);
    m_pBlock = block;
    m_blockSize = blockSize;
    m_pData = data;
    m_size = static_cast<uint32_t>(newSize);
    m_ownsData = true;
    if (m_position >= m_size) {
        m_position = 0;
        m_wrapPhase = 0;
    }
    m_usedSize = static_cast<int32_t>(
        std::min<int64_t>(std::max<int64_t>(m_usedSize, m_position), static_cast<int64_t>(newSize)));
}

void IBuffer::CopyTo(int32_t sourceOffset, int32_t size, IBuffer* destination, int32_t destinationOffset,
                     bool onlyIfUsed)
{
    if (destination == nullptr) return;
    if (onlyIfUsed && (size == 0 || m_usedSize <= sourceOffset)) return;
    bool mayGrow = destination->Type() == buffer_grow || destination->Size() == 0;
    Buffer_CopyMemory(destination, m_pData, static_cast<int32_t>(m_size), sourceOffset, size, destinationOffset,
                      mayGrow, destination->Type() == buffer_wrap, IsWrap());
}

void IBuffer::Fill(int32_t offset, int32_t size, int32_t dataType, RValue* value, int32_t stride, bool zeroGaps)
{
    if (m_size == 0 || !ValidDataType(dataType)) return;
    EncodedValue encoded;
    if (!EncodeValue(dataType, value, true, &encoded) || encoded.width <= 0) return;
    const int64_t total = m_size;
    int64_t remaining = size < 0 ? total : size;
    int64_t pos = offset;
    if (IsWrap()) {
        pos = Modulo(pos, total);
    } else {
        if (pos < 0 || pos >= total) return;
        remaining = std::min(remaining, total - pos);
    }
    const int64_t a = m_alignment;
    const int64_t width = stride > 0 ? std::min<int64_t>(encoded.width, stride) : encoded.width;

    // Lays n bytes (the element, or a gap) at the cursor, continuing at 0 in a
    // wrap buffer; the used size follows.
    auto lay = [&](const uint8_t* bytes, int64_t n, bool write) {
        while (n > 0) {
            int64_t piece = std::min(n, total - pos);
            if (write) {
                if (bytes) std::memcpy(m_pData + pos, bytes, static_cast<size_t>(piece));
                else std::memset(m_pData + pos, 0, static_cast<size_t>(piece));
            }
            RaiseUsedSize(pos + piece);
            if (bytes) bytes += piece;
            n -= piece;
            pos += piece;
            remaining -= piece;
            if (pos == total) pos = 0;
        }
    };
    if (stride <= 0 && pos % a != 0) lay(nullptr, std::min(remaining, a - pos % a), zeroGaps);
    while (remaining >= width) {
        lay(encoded.data, width, true);
        int64_t gap = stride > 0 ? stride - width : (a - pos % a) % a;
        lay(nullptr, std::min(remaining, gap), zeroGaps);
    }
}

// ---------------------------------------------------------------------------
// Files

bool IBuffer::Save(const char* fileName, int32_t offset, int32_t size)
{
    int64_t start = 0;
    int64_t count = 0;
    UsedRange(offset, size, &start, &count);
    return File_WriteToSaveArea(fileName, count > 0 ? m_pData + start : nullptr, static_cast<size_t>(count));
}

bool IBuffer::Load(const char* fileName, int32_t sourceOffset, int32_t size, int32_t destinationOffset)
{
    if (fileName == nullptr) return false;
    if (std::strncmp(fileName, "http://", 7) == 0 || std::strncmp(fileName, "https://", 8) == 0) return false;
    int32_t length = 0;
    char* file = nullptr;
    if (File_ExistsInSaveArea(fileName)) file = File_LoadFromSaveArea(fileName, &length);
    else if (File_ExistsInBundle(fileName)) file = File_LoadFromBundle(fileName, &length);
    else return false;
    if (file == nullptr) return false;

    // A grow buffer grows to exactly what the copy needs; a wrap buffer
    // copies across its end; the position does not move.
    const int32_t source = std::max<int32_t>(sourceOffset, 0);
    if (length > 0 && source < length)
        Buffer_CopyMemory(this, file, length, source, size, std::max<int32_t>(destinationOffset, 0),
                          m_type == buffer_grow, IsWrap(), false);
    MemoryManager_Free(file);
    return true;
}

// ---------------------------------------------------------------------------
// Text forms and digests

void IBuffer::Base64Encode(RValue* out, int32_t offset, int32_t size)
{
    int64_t start = 0;
    int64_t count = 0;
    UsedRange(offset, size, &start, &count);
    std::string text = Base64_Encode(count > 0 ? m_pData + start : nullptr, static_cast<size_t>(count));
    RValue_SetStringN(out, text.data(), static_cast<uint32_t>(text.size()));
}

bool IBuffer::Base64Decode(const char* text, int32_t destinationOffset, int32_t size)
{
    if (text == nullptr || *text == '\0') return false;
    std::string bytes = Base64_Decode(text, std::strlen(text));
    if (bytes.empty() || bytes.size() > BUFFER_MAX_SIZE) return false;
    Buffer_CopyMemory(this, bytes.data(), static_cast<int32_t>(bytes.size()), 0, size, destinationOffset,
                      m_type == buffer_grow || m_size == 0, IsWrap(), false);
    return true;
}

bool IBuffer::GetDigestParts(int32_t offset, int32_t size, DigestParts* parts) const
{
    int64_t start = 0;
    int64_t count = 0;
    if (!DigestRange(offset, size, &start, &count)) return false;
    int64_t first = std::min<int64_t>(count, static_cast<int64_t>(m_size) - start);
    *parts = DigestParts{m_pData + start, static_cast<size_t>(first), m_pData, static_cast<size_t>(count - first)};
    return true;
}

void IBuffer::MD5(RValue* out, int32_t offset, int32_t size)
{
    DigestParts parts{};
    if (!GetDigestParts(offset, size, &parts)) return;
    std::string hex = Digest_MD5Hex(parts.first, parts.firstSize, parts.wrapped, parts.wrappedSize);
    RValue_SetStringN(out, hex.data(), static_cast<uint32_t>(hex.size()));
}

void IBuffer::SHA1(RValue* out, int32_t offset, int32_t size)
{
    DigestParts parts{};
    if (!GetDigestParts(offset, size, &parts)) return;
    std::string hex = Digest_SHA1Hex(parts.first, parts.firstSize, parts.wrapped, parts.wrappedSize);
    RValue_SetStringN(out, hex.data(), static_cast<uint32_t>(hex.size()));
}

void IBuffer::CRC32(RValue* out, int32_t offset, int32_t size)
{
    DigestParts parts{};
    if (!GetDigestParts(offset, size, &parts)) return;
    uint32_t crc = CRC32_Bytes(parts.first, parts.firstSize);
    if (parts.wrappedSize > 0) crc = CRC32_Bytes(parts.wrapped, parts.wrappedSize, crc);
    RValue_SetReal(out, static_cast<double>(crc));
}

// ---------------------------------------------------------------------------
// Compression

uint8_t* IBuffer::Compress(int32_t offset, int32_t size, int32_t* outSize)
{
    *outSize = 0;
    int64_t start = 0;
    int64_t count = 0;
    UsedRange(offset, size, &start, &count);
    if (count <= 0) return nullptr;
    size_t length = 0;
    uint8_t* block = Zlib_Compress(m_pData + start, static_cast<size_t>(count), &length);
    if (block == nullptr) return nullptr;
    if (length > BUFFER_MAX_SIZE) {
        MemoryManager_Free(block);
        return nullptr;
    }
    *outSize = static_cast<int32_t>(length);
    return block;
}

uint8_t* IBuffer::Decompress(int32_t* outSize)
{
    *outSize = 0;
    if (m_pData == nullptr || m_usedSize <= 0) return nullptr;
    size_t length = 0;
    size_t limit = std::min<uint32_t>(s_decompressLimit.load(), BUFFER_MAX_SIZE);
    uint8_t* block = Zlib_Inflate(m_pData, static_cast<size_t>(m_usedSize), limit, &length);
    if (block == nullptr) return nullptr;
    *outSize = static_cast<int32_t>(length);
    return block;
}

void Buffer_SetDecompressLimit(uint32_t bytes) { s_decompressLimit.store(bytes); }
uint32_t Buffer_GetDecompressLimit() { return s_decompressLimit.load(); }

// ---------------------------------------------------------------------------
// Surfaces

bool IBuffer::WriteSurfaceRows(int32_t surface, bool depth)
{
    const BufferGraphicsInterface* graphics = BufferGraphics_Get();
    int32_t rowBytes = 0;
    int32_t rows = 0;
    if (graphics == nullptr || !graphics->surfaceExists(surface) ||
        !graphics->surfaceLayout(surface, depth, &rowBytes, &rows))
        return false;
    uint8_t* pixels = graphics->readSurface(surface, depth);
    if (pixels == nullptr) return false;
    // A row that does not fit a buffer that cannot grow is skipped; the next
    // rows are tried the same way.
    for (int32_t row = 0; row < rows; ++row)
        WriteBytes(buffer_u8, pixels + static_cast<size_t>(row) * static_cast<size_t>(rowBytes), rowBytes);
    MemoryManager_Free(pixels);
    return true;
}

void IBuffer::GetSurface(int32_t surface) { WriteSurfaceRows(surface, false); }

bool IBuffer::GetSurfaceDepth(int32_t surface) { return WriteSurfaceRows(surface, true); }

namespace {

// Uploads the bytes from the offset into the surface when the whole
// rectangle lies inside the data.
bool UploadSurface(const uint8_t* data, uint32_t size, int32_t surface, int32_t offset, bool depth)
{
    const BufferGraphicsInterface* graphics = BufferGraphics_Get();
    int32_t rowBytes = 0;
    int32_t rows = 0;
    if (graphics == nullptr || data == nullptr || offset < 0 || !graphics->surfaceExists(surface) ||
        !graphics->surfaceLayout(surface, depth, &rowBytes, &rows))
        return false;
    int64_t needed = static_cast<int64_t>(rows) * rowBytes;
    if (static_cast<int64_t>(offset) + needed > static_cast<int64_t>(size)) return false;
    return graphics->writeSurface(surface, depth, data + offset);
}

}  // namespace

void IBuffer::SetSurface(int32_t surface, int32_t offset) { UploadSurface(m_pData, m_size, surface, offset, false); }

bool IBuffer::SetSurfaceDepth(int32_t surface, int32_t offset)
{
    return UploadSurface(m_pData, m_size, surface, offset, true);
}

// ---------------------------------------------------------------------------
// Free helpers

int32_t Buffer_GetDataTypeSize(int32_t dataType)
{
    switch (dataType) {
    case buffer_u8:
    case buffer_s8:
    case buffer_bool: return 1;
    case buffer_u16:
    case buffer_s16:
    case buffer_f16: return 2;
    case buffer_u32:
    case buffer_s32:
    case buffer_f32: return 4;
    case buffer_f64:
    case buffer_u64: return 8;
    default: return 0;
    }
}

int32_t Buffer_CopyMemory(IBuffer* destination, const void* source, int32_t sourceLength, int32_t sourceOffset,
                          int32_t count, int32_t destinationOffset, bool mayGrow, bool destinationWraps,
                          bool sourceWraps)
{
    if (destination == nullptr) return -1;
    CopyDestination dst{destination, destination->Data(), destination->Size()};
    return CopyWrapped(dst, static_cast<const uint8_t*>(source), sourceLength, sourceOffset, count,
                       destinationOffset, mayGrow, destinationWraps, sourceWraps);
}

int32_t Memory_CopyWrapped(void* destination, int32_t destinationLength, const void* source, int32_t sourceLength,
                           int32_t sourceOffset, int32_t count, int32_t destinationOffset, bool destinationWraps,
                           bool sourceWraps)
{
    if (destination == nullptr) return -1;
    CopyDestination dst{nullptr, static_cast<uint8_t*>(destination), destinationLength};
    return CopyWrapped(dst, static_cast<const uint8_t*>(source), sourceLength, sourceOffset, count,
                       destinationOffset, false, destinationWraps, sourceWraps);
}

int32_t SurfaceFormat_GetPixelSize(int32_t format)
{
    switch (format) {
    case 15: return 16;  // surface_rgba32float
    case 14: return 8;   // surface_rgba16float
    case 6:              // surface_rgba8unorm
    case 8:
    case 10: return 4;   // surface_r32float
    case 9:              // surface_r16float
    case 11:             // surface_rgba4unorm
    case 13: return 2;   // surface_rg8unorm
    default: return 1;
    }
}

uint16_t Half_FromFloat(double value)
{
    const auto bits = std::bit_cast<uint32_t>(static_cast<float>(value));
    const auto sign = static_cast<uint16_t>((bits >> 16) & 0x8000);
    const uint32_t biased = (bits >> 23) & 0xFF;
    uint32_t mantissa = bits & 0x7FFFFF;
    if (biased == 0xFF && mantissa != 0) return static_cast<uint16_t>(sign | 0x7E00);
    const int32_t exponent = static_cast<int32_t>(biased) - 112;
    // Round the 13 dropped bits to nearest, ties away from zero.
    if (mantissa & 0x1000) mantissa += 0x2000;
    if (exponent >= 31) return static_cast<uint16_t>(sign | 0x7C00);
    if (exponent >= 1) {
        if (mantissa & 0x800000) {
            // The rounding carried into the exponent; past 65504 that is infinity.
            return static_cast<uint16_t>(sign | std::min<uint32_t>(static_cast<uint32_t>(exponent + 1) << 10, 0x7C00));
        }
        return static_cast<uint16_t>(sign | (static_cast<uint32_t>(exponent) << 10) | (mantissa >> 13));
    }
    const int32_t shift = 1 - exponent;
    if (shift >= 32) return sign;
    return static_cast<uint16_t>(sign | (((mantissa | 0x800000) >> shift) >> 13));
}

float Half_ToFloat(uint16_t half)
{
    const uint32_t sign = static_cast<uint32_t>(half & 0x8000) << 16;
    uint32_t exponent = (half >> 10) & 0x1F;
    uint32_t mantissa = half & 0x3FF;
    uint32_t bits;
    if (exponent == 0x1F) {
        bits = sign | 0x7F800000 | (mantissa << 13);
    } else if (exponent != 0) {
        bits = sign | ((exponent + 112) << 23) | (mantissa << 13);
    } else if (mantissa == 0) {
        bits = sign;
    } else {
        // A subnormal half is a normal float: shift the mantissa up to its
        // leading one.
        int32_t e = 113;
        while ((mantissa & 0x400) == 0) {
            mantissa <<= 1;
            --e;
        }
        bits = sign | (static_cast<uint32_t>(e) << 23) | ((mantissa & 0x3FF) << 13);
    }
    return std::bit_cast<float>(bits);
}
