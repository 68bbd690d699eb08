// Script values in the typed byte buffers: the layout the saved game state
// and the instance save form use. Every field is one typed buffer value, so
// the buffer's alignment and byte order apply; the kind word comes first,
// then the payload:
//
//   kind word          unsigned 32-bit on write, read back as signed 32-bit
//   real, bool         64-bit real
//   string             NUL-terminated text (a value without text writes "")
//   array              signed 32-bit count, then each element as a value
//   pointer/int64/ref  unsigned 64-bit payload
//   int32              signed 32-bit
//   anything else      nothing after the kind word
//
// The runtime sits below the byte buffers, so it writes through the typed
// buffer interface below, which the buffers implement.
#pragma once

#include <cstdint>

#include "runtime/rvalue.h"

// Data type numbers of the typed buffer interface.
constexpr int32_t BUFFER_DATA_U32 = 5;
constexpr int32_t BUFFER_DATA_S32 = 6;
constexpr int32_t BUFFER_DATA_F32 = 8;
constexpr int32_t BUFFER_DATA_F64 = 9;
constexpr int32_t BUFFER_DATA_STRING = 11;
constexpr int32_t BUFFER_DATA_U64 = 12;

// A buffer that writes and reads one typed value at a time at its position.
// The value passes as a script value: a real for the numeric types, an int64
// for the 64-bit integer, a string for the text type. Both return 0 on
// success and a negative code on failure; a failed read leaves a value that
// is not the data (the buffer's own end-of-data result).
class ITypedBuffer {
public:
    virtual ~ITypedBuffer() = default;
    virtual int32_t Write(int32_t dataType, RValue* value) = 0;
    virtual int32_t Read(int32_t dataType, RValue* out) = 0;
};

// Arrays nested deeper than this are neither written nor read: a deeper or
// self-containing array is written as undefined, and a deeper one in a
// stream makes the read fail.
constexpr int32_t VALUE_STREAM_MAX_NESTING = 512;

// Writes the value in the layout above; false when the buffer refused a
// write (the fields before it stay written).
bool RValue_WriteToBuffer(const RValue* value, ITypedBuffer* buffer);
// Reads a value into the cell, whose old content is released first. The
// stream is trusted to describe itself: a wrong count reads the following
// values as elements. False when a read failed (the buffer ran out) or the
// nesting passed the limit; the cell then holds what was read up to there,
// an array only the elements read in full.
bool RValue_ReadFromBuffer(RValue* cell, ITypedBuffer* buffer);
// Reads one signed 32-bit value as an integer.
int32_t IBuffer_ReadInt32(ITypedBuffer* buffer);
