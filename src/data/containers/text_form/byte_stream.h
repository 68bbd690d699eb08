// The growable little-endian byte stream behind the text form of the ds_*
// containers: numbers, texts and script values are written at a cursor and
// read back from it, and the whole stream travels as uppercase hexadecimal
// text. The sprite loader uses the same stream for raw reads, seeks and zlib
// inflation.
//
// Reads never fail loudly: a number that finds too few bytes left reads as 0
// and leaves the cursor where it is, so a cut text reads as trailing zeros.
// What a corrupt stream could otherwise make of that (endless nesting, counts
// of billions of phantom values) is stopped by the limits of ReadValue, which
// then reports the stream as corrupt.
#pragma once

#include <cstdint>

#include "runtime/rvalue.h"

// How the values of a stream are encoded: by the generation digit of the
// stream's version, or the legacy form a reader may ask for.
enum DsValueForm : int32_t {
    DS_VALUE_FORM_GEN1 = 1,
    DS_VALUE_FORM_GEN2 = 2,
    DS_VALUE_FORM_CURRENT = 3,
    DS_VALUE_FORM_LEGACY = 4,
};

class CStream {
public:
    // Arrays nested deeper than this are not written or read.
    static constexpr int32_t kMaxNesting = 512;
    // The number of values that may be read once the bytes have run out.
    static constexpr int64_t kMaxValuesPastEnd = 1 << 20;

    // A zero-filled stream of n bytes (no buffer when n is 0).
    explicit CStream(int64_t capacity = 0);
    ~CStream();
    CStream(const CStream&) = delete;
    CStream& operator=(const CStream&) = delete;

    // Frees the buffer unless it is borrowed; capacity 0.
    void Free();
    // Uses someone else's bytes without owning them.
    void Borrow(uint8_t* bytes, int64_t length);

    // Takes the leading run of hexadecimal pairs (either case) as the bytes;
    // the rest of the text, a lone last character included, is ignored. An
    // empty text leaves the stream untouched.
    void FromHexString(const char* text);
    // Every byte before the cursor as two uppercase hex digits, in a new
    // memory-manager block the caller frees; null when nothing was written.
    char* ToHexString() const;

    void WriteInteger(int32_t value);
    void WriteInt64(int64_t value);
    void WriteDouble(double value);
    // A 32-bit length (0 for none) and the text without its NUL.
    void WriteString(const char* text);
    // The bytes written (0 when the buffer could not grow).
    int32_t WriteBytes(const void* bytes, int32_t length);
    // A value of the ds text form: its 32-bit kind (marks dropped), then its
    // payload. Kinds without a text form are written as the kind alone, with
    // "Attempting to WriteValue for unsupported type %d\n" on the debug
    // console; an array that contains itself is written as undefined.
    void WriteValue(const RValue* value);

    int32_t ReadInteger();
    int64_t ReadInt64();
    double ReadDouble();
    // A length-prefixed text in a new memory-manager block the caller frees;
    // null for length 0 or when the length cannot be read. The text holds
    // what remains of the stream when it is cut short.
    char* ReadString();
    int32_t ReadBytes(void* destination, int32_t length);
    // Reads one value in the given form into the slot, releasing its old
    // content first. Kinds without a text form read as undefined with
    // "Attempting to ReadValue for unsupported type %d\n" on the debug console.
    // False, with the slot undefined, once the stream has shown itself corrupt
    // (nesting past kMaxNesting, a negative count, or more values than the
    // bytes and kMaxValuesPastEnd together allow); every later read of values
    // then fails too.
    bool ReadValue(RValue* destination, DsValueForm form);
    // Whether a count read from the stream can be honoured: not negative and
    // within what the bytes left (at least minBytes per item) and the allowance
    // for values past the end can hold. False marks the stream corrupt.
    bool CountFits(int64_t count, int32_t minBytesPerItem);
    bool Corrupt() const { return m_corrupt; }

    // Drops the bytes past the cursor: the capacity becomes the cursor.
    void Trim();

    // origin 0: from the start, 1: from the cursor, 2: from the capacity.
    int64_t Seek(int64_t offset, int32_t origin);
    int32_t GetSize() const { return static_cast<int32_t>(m_capacity); }
    int64_t Cursor() const { return m_cursor; }
    int64_t Remaining() const { return m_cursor >= 0 && m_cursor < m_capacity ? m_capacity - m_cursor : 0; }
    const uint8_t* Data() const { return m_buffer; }

    // Inflates the zlib stream from the cursor to the end into `output`,
    // appending at its cursor; false on a zlib error, on a stream that ends
    // early, or when the output would pass the decompression limit.
    bool Inflate(CStream* output);

private:
    bool MakeRoom(int64_t bytes);
    bool ReadRaw(void* destination, int32_t bytes);
    void WriteValueAt(const RValue* value, int32_t depth);
    bool ReadValueAt(RValue* destination, DsValueForm form, int32_t depth);
    bool ReadArrayItems(RValue* destination, int32_t count, DsValueForm form, int32_t depth);
    bool ReadRows(RValue* destination, int32_t rows, DsValueForm form, int32_t depth);
    bool Fail();

    bool m_borrowed = false;
    int64_t m_capacity = 0;
    int64_t m_cursor = 0;
    uint8_t* m_buffer = nullptr;
    // Values read after the bytes ran out, against kMaxValuesPastEnd.
    int64_t m_valuesPastEnd = 0;
    bool m_corrupt = false;
    // Arrays being written, to stop a self-containing array.
    const void* m_writing[kMaxNesting] = {};
};

// Reads a 32-bit compressed size at the source's cursor and inflates that
// many bytes (the whole source when the size is 0) into a new stream whose
// cursor is 0; null on an inflate error.
CStream* ZDecompressStream(CStream* source);
