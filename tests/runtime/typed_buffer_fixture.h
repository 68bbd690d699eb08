// A little-endian byte buffer with the typed write and read of the byte
// buffers (alignment 1, growing), for tests of the runtime's save forms.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/rvalue.h"
#include "runtime/value_stream.h"

namespace brennik::test {

class TypedTestBuffer : public ITypedBuffer {
public:
    int32_t Write(int32_t dataType, RValue* value) override
    {
        switch (dataType) {
        case BUFFER_DATA_U32: Put(static_cast<uint32_t>(RValue_ToInt64(value)), 4); return 0;
        case BUFFER_DATA_S32: Put(static_cast<uint32_t>(RValue_ToInt32(value)), 4); return 0;
        case BUFFER_DATA_F32: {
            float f = static_cast<float>(RValue_ToReal(value));
            uint32_t bits;
            std::memcpy(&bits, &f, 4);
            Put(bits, 4);
            return 0;
        }
        case BUFFER_DATA_F64: {
            double d = RValue_ToReal(value);
            uint64_t bits;
            std::memcpy(&bits, &d, 8);
            Put(bits, 8);
            return 0;
        }
        case BUFFER_DATA_U64: Put(static_cast<uint64_t>(RValue_ToInt64(value)), 8); return 0;
        case BUFFER_DATA_STRING: {
            const char* text = RValue_TextOrEmpty(value);
            bytes.insert(bytes.end(), text, text + std::strlen(text) + 1);
            return 0;
        }
        default: return -1;
        }
    }

    int32_t Read(int32_t dataType, RValue* out) override
    {
        RValue_SetReal(out, 0.0);
        if (dataType == BUFFER_DATA_STRING) {
            size_t end = position;
            while (end < bytes.size() && bytes[end] != 0) ++end;
            if (end >= bytes.size()) return PastEnd(out);
            RValue_SetStringN(out, reinterpret_cast<const char*>(bytes.data() + position),
                              static_cast<uint32_t>(end - position));
            position = end + 1;
            return 0;
        }
        const int width = dataType == BUFFER_DATA_F64 || dataType == BUFFER_DATA_U64 ? 8 : 4;
        if (position + width > bytes.size()) return PastEnd(out);
        uint64_t bits = 0;
        for (int i = 0; i < width; ++i) bits |= static_cast<uint64_t>(bytes[position + i]) << (8 * i);
        position += width;
        switch (dataType) {
        case BUFFER_DATA_U32: RValue_SetReal(out, static_cast<uint32_t>(bits)); return 0;
        case BUFFER_DATA_S32: RValue_SetReal(out, static_cast<int32_t>(static_cast<uint32_t>(bits))); return 0;
        case BUFFER_DATA_F32: {
            float f;
            uint32_t low = static_cast<uint32_t>(bits);
            std::memcpy(&f, &low, 4);
            RValue_SetReal(out, f);
            return 0;
        }
        case BUFFER_DATA_F64: {
            double d;
            std::memcpy(&d, &bits, 8);
            RValue_SetReal(out, d);
            return 0;
        }
        case BUFFER_DATA_U64: RValue_SetInt64(out, static_cast<int64_t>(bits)); return 0;
        default: return -1;
        }
    }

    // The written bytes as lowercase hex pairs separated by spaces.
    std::string Hex() const
    {
        static const char* digits = "0123456789abcdef";
        std::string text;
        for (uint8_t b : bytes) {
            if (!text.empty()) text += ' ';
            text += digits[b >> 4];
            text += digits[b & 15];
        }
        return text;
    }

    std::vector<uint8_t> bytes;
    size_t position = 0;

private:
    void Put(uint64_t bits, int width)
    {
        for (int i = 0; i < width; ++i) bytes.push_back(static_cast<uint8_t>(bits >> (8 * i)));
    }
    int32_t PastEnd(RValue* out)
    {
        RValue_SetReal(out, -3.0);
        return -1;
    }
};

}  // namespace brennik::test
