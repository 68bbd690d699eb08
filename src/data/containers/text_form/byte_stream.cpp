#include "data/containers/text_form/byte_stream.h"

#include <algorithm>
#include <cstring>
#include <zlib.h>

#include "data/buffers/buffer.h"
#include "runtime/array.h"
#include "runtime/console.h"
#include "runtime/gc.h"
#include "runtime/memory_manager.h"

namespace {

constexpr const char* kStreamFile = "data/containers/text_form/byte_stream";
constexpr int32_t kInflateChunk = 16384;

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Pushes an array's holder as the write-barrier container while its items
// are stored, and pops it however the scope ends.
class HolderRoot {
public:
    explicit HolderRoot(RValueArray* array) { GC_PushRoot(array->holder); }
    ~HolderRoot() { GC_PopRoot(); }
    HolderRoot(const HolderRoot&) = delete;
    HolderRoot& operator=(const HolderRoot&) = delete;
};

void* ZAlloc(void*, uInt items, uInt size)
{
    return MemoryManager_Alloc(static_cast<size_t>(items) * size, kStreamFile, __LINE__, false);
}

void ZFree(void*, void* block) { MemoryManager_Free(block); }

}  // namespace

CStream::CStream(int64_t capacity)
{
    if (capacity <= 0) return;
    m_buffer = static_cast<uint8_t*>(MemoryManager_Alloc(static_cast<size_t>(capacity), kStreamFile, __LINE__, true));
    if (m_buffer != nullptr) m_capacity = capacity;
}

CStream::~CStream() { Free(); }

void CStream::Free()
{
    if (!m_borrowed && m_buffer != nullptr) MemoryManager_Free(m_buffer);
    m_buffer = nullptr;
    m_capacity = 0;
    m_borrowed = false;
}

void CStream::Borrow(uint8_t* bytes, int64_t length)
{
    Free();
    m_buffer = bytes;
    m_capacity = bytes != nullptr && length > 0 ? length : 0;
    m_borrowed = true;
    m_cursor = 0;
}

// --- Hexadecimal text ---

void CStream::FromHexString(const char* text)
{
    if (text == nullptr || *text == '\0') return;
    int64_t pairs = 0;
    while (HexDigit(text[2 * pairs]) >= 0 && HexDigit(text[2 * pairs + 1]) >= 0) ++pairs;
    Free();
    m_cursor = 0;
    m_valuesPastEnd = 0;
    m_corrupt = false;
    if (pairs == 0) return;
    m_buffer = static_cast<uint8_t*>(MemoryManager_Alloc(static_cast<size_t>(pairs), kStreamFile, __LINE__, false));
    if (m_buffer == nullptr) return;
    m_capacity = pairs;
    for (int64_t i = 0; i < pairs; ++i)
        m_buffer[i] = static_cast<uint8_t>(HexDigit(text[2 * i]) << 4 | HexDigit(text[2 * i + 1]));
}

char* CStream::ToHexString() const
{
    if (m_cursor <= 0 || m_buffer == nullptr) return nullptr;
    static const char kDigits[] = "0123456789ABCDEF";
    int64_t bytes = std::min(m_cursor, m_capacity);
    auto* text = static_cast<char*>(MemoryManager_Alloc(static_cast<size_t>(2 * bytes + 1), kStreamFile, __LINE__,
                                                        false));
    if (text == nullptr) return nullptr;
    for (int64_t i = 0; i < bytes; ++i) {
        text[2 * i] = kDigits[m_buffer[i] >> 4];
        text[2 * i + 1] = kDigits[m_buffer[i] & 0xF];
    }
    text[2 * bytes] = '\0';
    return text;
}

// --- Writing ---

bool CStream::MakeRoom(int64_t bytes)
{
    if (m_cursor < 0) return false;
    if (m_capacity - m_cursor >= bytes) return true;
    if (m_borrowed) return false;
    int64_t wanted = std::max(m_cursor + bytes, 2 * m_capacity);
    void* grown = MemoryManager_Realloc(m_buffer, static_cast<size_t>(wanted), kStreamFile, __LINE__, false);
    if (grown == nullptr) return false;
    m_buffer = static_cast<uint8_t*>(grown);
    // Zeroed, so that bytes skipped by a seek past the end read as 0.
    std::memset(m_buffer + m_capacity, 0, static_cast<size_t>(wanted - m_capacity));
    m_capacity = wanted;
    return m_capacity - m_cursor >= bytes;
}

void CStream::WriteInteger(int32_t value)
{
    if (!MakeRoom(4)) return;
    std::memcpy(m_buffer + m_cursor, &value, 4);
    m_cursor += 4;
}

void CStream::WriteInt64(int64_t value)
{
    if (!MakeRoom(8)) return;
    std::memcpy(m_buffer + m_cursor, &value, 8);
    m_cursor += 8;
}

void CStream::WriteDouble(double value)
{
    if (!MakeRoom(8)) return;
    std::memcpy(m_buffer + m_cursor, &value, 8);
    m_cursor += 8;
}

void CStream::WriteString(const char* text)
{
    size_t length = text != nullptr ? std::strlen(text) : 0;
    if (length > INT32_MAX) length = INT32_MAX;
    WriteInteger(static_cast<int32_t>(length));
    WriteBytes(text, static_cast<int32_t>(length));
}

int32_t CStream::WriteBytes(const void* bytes, int32_t length)
{
    if (bytes == nullptr || length <= 0) return 0;
    if (!MakeRoom(length)) return 0;
    std::memcpy(m_buffer + m_cursor, bytes, static_cast<size_t>(length));
    m_cursor += length;
    return length;
}

void CStream::WriteValue(const RValue* value) { WriteValueAt(value, 0); }

void CStream::WriteValueAt(const RValue* value, int32_t depth)
{
    uint32_t kind = RValue_Kind(value);
    switch (kind) {
    case VALUE_REAL:
    case VALUE_BOOL:
        WriteInteger(static_cast<int32_t>(kind));
        WriteDouble(value->real);
        return;
    case VALUE_STRING:
        WriteInteger(static_cast<int32_t>(kind));
        WriteString(RValue_TextOrNull(value));
        return;
    case VALUE_ARRAY: {
        const RValueArray* array = value->arr;
        bool refused = depth >= kMaxNesting;
        for (int32_t i = 0; i < depth && !refused && array != nullptr; ++i) refused = m_writing[i] == array;
        if (refused) {
            // The text form has no way to refer back to an enclosing array.
            g_pDebugConsole->Output("Attempting to WriteValue for an array nested in itself or too deep\n");
            WriteInteger(VALUE_UNDEFINED);
            return;
        }
        WriteInteger(static_cast<int32_t>(kind));
        int32_t length = array != nullptr ? array->length : 0;
        WriteInteger(length);
        m_writing[depth] = array;
        for (int32_t i = 0; i < length; ++i) WriteValueAt(&array->items[i], depth + 1);
        m_writing[depth] = nullptr;
        return;
    }
    case VALUE_PTR:
    case VALUE_INT64:
    case VALUE_REF:
        WriteInteger(static_cast<int32_t>(kind));
        WriteInt64(value->i64);
        return;
    case VALUE_INT32:
        WriteInteger(static_cast<int32_t>(kind));
        WriteInteger(value->i32);
        return;
    case VALUE_UNDEFINED:
        WriteInteger(static_cast<int32_t>(kind));
        return;
    default:
        WriteInteger(static_cast<int32_t>(kind));
        g_pDebugConsole->Output("Attempting to WriteValue for unsupported type %d\n",
                                static_cast<int32_t>(value->kind));
        return;
    }
}

void CStream::Trim()
{
    if (m_borrowed || m_cursor >= m_capacity || m_cursor < 0) return;
    if (m_cursor == 0) {
        Free();
        return;
    }
    void* shrunk = MemoryManager_Realloc(m_buffer, static_cast<size_t>(m_cursor), kStreamFile, __LINE__, false);
    if (shrunk == nullptr) return;
    m_buffer = static_cast<uint8_t*>(shrunk);
    m_capacity = m_cursor;
}

// --- Reading ---

bool CStream::ReadRaw(void* destination, int32_t bytes)
{
    if (m_buffer == nullptr || m_cursor < 0 || m_capacity - m_cursor < bytes) return false;
    std::memcpy(destination, m_buffer + m_cursor, static_cast<size_t>(bytes));
    m_cursor += bytes;
    return true;
}

int32_t CStream::ReadInteger()
{
    int32_t value = 0;
    return ReadRaw(&value, 4) ? value : 0;
}

int64_t CStream::ReadInt64()
{
    int64_t value = 0;
    return ReadRaw(&value, 8) ? value : 0;
}

double CStream::ReadDouble()
{
    double value = 0.0;
    return ReadRaw(&value, 8) ? value : 0.0;
}

char* CStream::ReadString()
{
    int32_t length = ReadInteger();
    if (length <= 0) return nullptr;
    // Only what remains can be copied, so only that much is allocated; the
    // text is the same as the zero-filled block of the full length would be.
    int64_t copied = std::min<int64_t>(length, Remaining());
    auto* text = static_cast<char*>(MemoryManager_Alloc(static_cast<size_t>(copied) + 1, kStreamFile, __LINE__, true));
    if (text == nullptr) return nullptr;
    if (copied > 0) std::memcpy(text, m_buffer + m_cursor, static_cast<size_t>(copied));
    m_cursor += copied;
    return text;
}

int32_t CStream::ReadBytes(void* destination, int32_t length)
{
    if (destination == nullptr || length <= 0) return 0;
    auto count = static_cast<int32_t>(std::min<int64_t>(length, Remaining()));
    if (count > 0) std::memcpy(destination, m_buffer + m_cursor, static_cast<size_t>(count));
    m_cursor += count;
    return count;
}

bool CStream::Fail()
{
    m_corrupt = true;
    return false;
}

bool CStream::CountFits(int64_t count, int32_t minBytesPerItem)
{
    if (m_corrupt || count < 0) return Fail();
    int64_t present = Remaining() / std::max(minBytesPerItem, 1);
    if (count > present + (kMaxValuesPastEnd - m_valuesPastEnd)) return Fail();
    return true;
}

bool CStream::ReadValue(RValue* destination, DsValueForm form) { return ReadValueAt(destination, form, 0); }

bool CStream::ReadArrayItems(RValue* destination, int32_t count, DsValueForm form, int32_t depth)
{
    RValue_SetNewArray(destination);
    if (!CountFits(count, 4)) return false;
    RValueArray* array = destination->arr;
    HolderRoot root(array);
    RValue item;
    RValue_InitUndefined(&item);
    bool ok = true;
    for (int32_t i = 0; i < count && ok; ++i) {
        ok = ReadValueAt(&item, form, depth + 1);
        // The array grows as items arrive, so a count that the bytes cannot
        // back never allocates more than what was read.
        RValue* cell = Array_PrepareWrite(destination, i);
        if (cell != nullptr) RValue_Assign(cell, &item);
    }
    RValue_Release(&item);
    return ok;
}

bool CStream::ReadRows(RValue* destination, int32_t rows, DsValueForm form, int32_t depth)
{
    RValue_SetNewArray(destination);
    if (!CountFits(rows, 4)) return false;
    RValueArray* array = destination->arr;
    HolderRoot root(array);
    RValue row;
    RValue_InitUndefined(&row);
    bool ok = true;
    for (int32_t i = 0; i < rows && ok; ++i) {
        if (depth + 1 >= kMaxNesting) {
            ok = Fail();
            break;
        }
        ok = ReadArrayItems(&row, ReadInteger(), form, depth + 1);
        RValue* cell = Array_PrepareWrite(destination, i);
        if (cell != nullptr) RValue_Assign(cell, &row);
    }
    RValue_Release(&row);
    return ok;
}

bool CStream::ReadValueAt(RValue* destination, DsValueForm form, int32_t depth)
{
    RValue_SetUndefined(destination);
    if (m_corrupt || depth >= kMaxNesting) return Fail();
    if (Remaining() == 0 && ++m_valuesPastEnd > kMaxValuesPastEnd) return Fail();

    auto kind = static_cast<uint32_t>(ReadInteger());
    if (form == DS_VALUE_FORM_LEGACY) {
        ReadDouble();
        char* text = ReadString();
        RValue_SetString(destination, text != nullptr ? text : "");
        MemoryManager_Free(text);
        return true;
    }

    if (form == DS_VALUE_FORM_GEN1) {
        switch (kind) {
        case VALUE_REAL:
            RValue_SetReal(destination, ReadDouble());
            return true;
        case VALUE_STRING: {
            char* text = ReadString();
            RValue_SetString(destination, text != nullptr ? text : "");
            MemoryManager_Free(text);
            return true;
        }
        case VALUE_ARRAY:
            return ReadRows(destination, ReadInteger(), form, depth);
        case VALUE_PTR:
        case VALUE_UNDEFINED:
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_BOOL:
        case VALUE_REF:
            // These kinds carried no payload in the oldest streams.
            destination->i64 = 0;
            destination->flags = 0;
            destination->kind = kind;
            return true;
        default:
            return true;
        }
    }

    switch (kind) {
    case VALUE_REAL:
    case VALUE_BOOL:
        destination->real = ReadDouble();
        destination->flags = 0;
        destination->kind = kind;
        return true;
    case VALUE_STRING: {
        char* text = ReadString();
        RValue_SetString(destination, text != nullptr ? text : "");
        MemoryManager_Free(text);
        return true;
    }
    case VALUE_ARRAY: {
        int32_t count = ReadInteger();
        if (form == DS_VALUE_FORM_GEN2) {
            if (count == 1) return ReadArrayItems(destination, ReadInteger(), form, depth);
            return ReadRows(destination, count, form, depth);
        }
        return ReadArrayItems(destination, count, form, depth);
    }
    case VALUE_PTR:
    case VALUE_INT64:
    case VALUE_REF:
        destination->i64 = ReadInt64();
        destination->flags = 0;
        destination->kind = kind;
        return true;
    case VALUE_INT32:
        destination->i64 = 0;
        destination->i32 = ReadInteger();
        destination->flags = 0;
        destination->kind = kind;
        return true;
    case VALUE_UNDEFINED:
        return true;
    default:
        g_pDebugConsole->Output("Attempting to ReadValue for unsupported type %d\n", static_cast<int32_t>(kind));
        return true;
    }
}

int64_t CStream::Seek(int64_t offset, int32_t origin)
{
    switch (origin) {
    case 0: m_cursor = offset; break;
    case 1: m_cursor += offset; break;
    case 2: m_cursor = m_capacity + offset; break;
    default: break;
    }
    return m_cursor;
}

// --- zlib ---

bool CStream::Inflate(CStream* output)
{
    if (output == nullptr) return false;
    z_stream z{};
    z.zalloc = ZAlloc;
    z.zfree = ZFree;
    if (inflateInit(&z) != Z_OK) return false;
    const uint64_t limit = Buffer_GetDecompressLimit();
    uint8_t* chunk = static_cast<uint8_t*>(MemoryManager_Alloc(kInflateChunk, kStreamFile, __LINE__, false));
    if (chunk == nullptr) {
        inflateEnd(&z);
        return false;
    }
    int result = Z_OK;
    uint64_t produced = 0;
    while (result != Z_STREAM_END) {
        int64_t left = Remaining();
        if (left == 0) {
            result = Z_DATA_ERROR;  // the input ended before the zlib stream did
            break;
        }
        z.next_in = m_buffer + m_cursor;
        z.avail_in = static_cast<uInt>(std::min<int64_t>(left, kInflateChunk));
        uInt fed = z.avail_in;
        do {
            z.next_out = chunk;
            z.avail_out = kInflateChunk;
            result = inflate(&z, Z_NO_FLUSH);
            if (result == Z_NEED_DICT) result = Z_DATA_ERROR;
            if (result == Z_MEM_ERROR || result == Z_DATA_ERROR) break;
            auto have = static_cast<int32_t>(kInflateChunk - z.avail_out);
            produced += static_cast<uint64_t>(have);
            if (produced > limit) {
                result = Z_MEM_ERROR;
                break;
            }
            if (have > 0 && output->WriteBytes(chunk, have) != have) {
                result = Z_MEM_ERROR;
                break;
            }
        } while (z.avail_out == 0 && result != Z_STREAM_END);
        m_cursor += fed - z.avail_in;
        if (result == Z_MEM_ERROR || result == Z_DATA_ERROR) break;
        if (result == Z_BUF_ERROR && z.avail_in == fed) {
            // No progress on this input: the stream cannot go on.
            result = Z_DATA_ERROR;
            break;
        }
    }
    MemoryManager_Free(chunk);
    inflateEnd(&z);
    return result == Z_STREAM_END;
}

CStream* ZDecompressStream(CStream* source)
{
    if (source == nullptr) return nullptr;
    int32_t size = source->ReadInteger();
    CStream view;
    if (size != 0) {
        int64_t available = std::clamp<int64_t>(size, 0, source->Remaining());
        view.Borrow(const_cast<uint8_t*>(source->Data()) + source->Cursor(), available);
        source->Seek(available, 1);
    } else {
        source->Seek(0, 0);
        view.Borrow(const_cast<uint8_t*>(source->Data()), source->GetSize());
        source->Seek(0, 2);
    }
    g_pDebugConsole->Output("ZDecompressStream %d\n", size);
    auto* output = new CStream(0);
    if (!view.Inflate(output)) {
        delete output;
        return nullptr;
    }
    g_pDebugConsole->Output("Done ZDecompressStream\n");
    // The stream ends where the data does, not where its growth left it.
    output->Trim();
    output->Seek(0, 0);
    return output;
}
