// Bounds-checked reading of the loaded data file. Every offset and count the
// loaders take from the file passes through here before it is used, so a
// truncated or corrupt file ends in a load error naming the chunk and the
// field, never in a read outside the block.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "data/data_file/data_file_layout.h"

// Thrown by the checked reads; the pass that runs the loader turns it into
// "Error on load\nBad %s in chunk %s\n" and ends the process with code 1.
struct DataFileLoadError {
    std::string chunk;
    std::string field;
};

class DataFileView {
public:
    DataFileView() = default;
    DataFileView(const uint8_t* data, uint32_t size) : m_data(data), m_size(size) {}

    const uint8_t* Data() const { return m_data; }
    uint32_t Size() const { return m_size; }
    bool Contains(uint64_t offset, uint64_t length) const
    {
        return m_data != nullptr && offset <= m_size && length <= m_size - offset;
    }

    // The checked reads name the chunk being read (set by the caller) and the
    // field in the error.
    void SetChunk(const char* chunk) { m_chunk = chunk; }
    const char* Chunk() const { return m_chunk; }

    [[noreturn]] void Fail(const char* field) const { throw DataFileLoadError{m_chunk, field}; }

    void Require(uint64_t offset, uint64_t length, const char* field) const
    {
        if (!Contains(offset, length)) Fail(field);
    }
    uint32_t U32(uint64_t offset, const char* field) const
    {
        Require(offset, 4, field);
        uint32_t v;
        std::memcpy(&v, m_data + offset, 4);
        return v;
    }
    int32_t I32(uint64_t offset, const char* field) const { return static_cast<int32_t>(U32(offset, field)); }
    uint16_t U16(uint64_t offset, const char* field) const
    {
        Require(offset, 2, field);
        uint16_t v;
        std::memcpy(&v, m_data + offset, 2);
        return v;
    }
    uint64_t U64(uint64_t offset, const char* field) const
    {
        Require(offset, 8, field);
        uint64_t v;
        std::memcpy(&v, m_data + offset, 8);
        return v;
    }
    float F32(uint64_t offset, const char* field) const
    {
        uint32_t bits = U32(offset, field);
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
    uint8_t U8(uint64_t offset, const char* field) const
    {
        Require(offset, 1, field);
        return m_data[offset];
    }
    // The zero-terminated text at a string offset; null for offset 0. The
    // text must end inside the file.
    const char* String(uint32_t offset, const char* field) const
    {
        if (offset == 0) return nullptr;
        Require(offset, 1, field);
        if (std::memchr(m_data + offset, 0, m_size - offset) == nullptr) Fail(field);
        return reinterpret_cast<const char*>(m_data + offset);
    }
    // A count of fixed-size records that must fit in [offset, end).
    uint32_t Count(uint64_t offset, uint64_t recordSize, uint64_t end, const char* field) const
    {
        uint32_t count = U32(offset, field);
        if (end > m_size || offset + 4 > end || static_cast<uint64_t>(count) * recordSize > end - offset - 4)
            Fail(field);
        return count;
    }

private:
    const uint8_t* m_data = nullptr;
    uint32_t m_size = 0;
    const char* m_chunk = "FORM";
};

// Writes a 32-bit word in place (the binding passes patch the loaded block).
inline void DataFile_PatchU32(uint8_t* data, uint64_t offset, uint32_t value) { std::memcpy(data + offset, &value, 4); }
