// The buffer table: scripts and engine subsystems name buffers by a small
// integer index into it. Slots are handed out lowest free first; the table
// starts empty, takes 32 slots on the first allocation and doubles whenever
// it is full. Indices are never compacted.
//
// Locks: "Buffer_Alloc" guards the table (index allocation, filing, lookup and
// deletion), so engine threads (network receive, audio capture) may create
// and delete buffers while the main thread runs. "g_pBufferMutex" guards
// buffer contents: the main loop holds it around each frame and any other
// thread that touches a buffer's bytes takes it. Lock order: g_pBufferMutex
// before Buffer_Alloc.
#pragma once

#include <cstdint>

#include "data/buffers/buffer.h"
#include "platform/system/mutex.h"

extern Mutex* g_pBufferMutex;

// Creates both locks once; every entry point below makes sure they exist.
void Buffer_CreateLocks();

// The lowest empty slot, reserved for the caller to file a buffer in.
int32_t Buffer_AllocIndex();
// A new buffer object of the type (Buffer_Fast for buffer_fast), not filed;
// null for an unknown type.
IBuffer* Buffer_New(int32_t size, int32_t type, int32_t alignment);
// A new buffer filed under a new index; the index. An unknown type raises
// "Unknown buffer type, should be one of buffer_fixed, buffer_grow,
// buffer_wrap, buffer_fast, buffer_vbuffer" and uses up no index (-1).
int32_t Buffer_Create(int32_t size, int32_t type, int32_t alignment);
// A new buffer over existing bytes, filed under a new index, its used size
// the given size. A buffer_fast gets a block of its own with the bytes copied
// in (the position ends at the size; a block it was to own is freed); other
// types are built over the bytes as they are, owning them when told to.
int32_t Buffer_CreateFromData(void* bytes, int32_t size, bool owns, int32_t type, int32_t alignment);
// Files a buffer object made by the caller under a new index; the index.
int32_t Buffer_File(IBuffer* buffer);
// The buffer of the index, or null for an index outside the table or an
// empty or reserved slot.
IBuffer* Buffer_GetFromIndex(int32_t index);
// Destroys the buffer of the slot (if any) whatever its users, and empties it.
void Buffer_Delete(int32_t index);
// Destroys the buffer of the slot unless it has pending users; false (and
// their count in outUsers) when it has.
bool Buffer_DeleteUnlessInUse(int32_t index, int32_t* outUsers);
// Destroys every buffer and empties every slot (shutdown).
void Buffer_DeleteAll();
// Destroys every buffer and gives the table's memory back: the next
// allocation starts again from an empty table (a new start-up cycle).
void Buffer_FreeTable();
// The number of filled slots; the highest filled index (-1 when none) and the
// capacity go to the out arguments (either may be null).
int32_t Buffer_Count(int32_t* outLastIndex, int32_t* outCapacity);
int32_t Buffer_Capacity();

// Write of a single value into the buffer of the index; an index outside the
// table or an empty slot raises "Illegal Buffer Index %d" and gives -1.
int32_t Buffer_WriteByIndex(int32_t index, int32_t dataType, RValue* value);
// WriteBytes (buffer_u8) into the buffer of the index; "Illegal Buffer Index
// %d" and -1 as above.
int32_t Buffer_WriteBytesByIndex(int32_t index, const void* bytes, int32_t count);
