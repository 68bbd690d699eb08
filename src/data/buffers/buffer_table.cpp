#include "data/buffers/buffer_table.h"

#include <mutex>
#include <vector>

#include "runtime/error.h"
#include "runtime/memory_manager.h"

Mutex* g_pBufferMutex = nullptr;

namespace {

constexpr int32_t kFirstCapacity = 32;

Mutex* s_allocMutex = nullptr;
std::once_flag s_locksOnce;

std::vector<IBuffer*> s_table;
// No slot below this one is empty: the search for the lowest empty slot
// starts here and finds what a search from 0 would, without walking past
// every live buffer (a burst of received packets makes one buffer each).
size_t s_firstFree = 0;

// Marks a slot handed out but not yet filled.
alignas(IBuffer) char s_reservedTag;
IBuffer* Reserved() { return reinterpret_cast<IBuffer*>(&s_reservedTag); }

bool IsFilled(const IBuffer* slot) { return slot != nullptr && slot != Reserved(); }
bool KnownType(int32_t type) { return type >= buffer_fixed && type <= buffer_vbuffer; }

// "Buffer_Alloc", made on first use.
Mutex* AllocMutex()
{
    Buffer_CreateLocks();
    return s_allocMutex;
}

int32_t ReserveSlotLocked()
{
    for (size_t i = s_firstFree; i < s_table.size(); ++i) {
        if (s_table[i] == nullptr) {
            s_table[i] = Reserved();
            s_firstFree = i + 1;
            return static_cast<int32_t>(i);
        }
    }
    size_t old = s_table.size();
    s_table.resize(old == 0 ? kFirstCapacity : old * 2, nullptr);
    s_table[old] = Reserved();
    s_firstFree = old + 1;
    return static_cast<int32_t>(old);
}

// Empties a slot; the caller holds "Buffer_Alloc".
void EmptySlotLocked(size_t index)
{
    s_table[index] = nullptr;
    if (index < s_firstFree) s_firstFree = index;
}

void FillSlot(int32_t index, IBuffer* buffer)
{
    MutexGuard lock(AllocMutex());
    if (buffer == nullptr) EmptySlotLocked(static_cast<size_t>(index));
    else s_table[static_cast<size_t>(index)] = buffer;
}

// Files a freshly made object under a reserved index; when making it raised,
// the slot is given back before the error goes on.
template <typename Make>
int32_t FileNew(Make make)
{
    int32_t index = Buffer_AllocIndex();
    IBuffer* buffer = nullptr;
    try {
        buffer = make();
    } catch (...) {
        FillSlot(index, nullptr);
        throw;
    }
    FillSlot(index, buffer);
    if (buffer == nullptr) return -1;
    return index;
}

void RaiseUnknownType()
{
    Error_Raise("Unknown buffer type, should be one of buffer_fixed, buffer_grow, buffer_wrap, buffer_fast, "
                "buffer_vbuffer");
}

}  // namespace

void Buffer_CreateLocks()
{
    std::call_once(s_locksOnce, [] {
        g_pBufferMutex = Mutex_Create(new Mutex{}, "g_pBufferMutex");
        s_allocMutex = Mutex_Create(new Mutex{}, "Buffer_Alloc");
    });
}

int32_t Buffer_AllocIndex()
{
    MutexGuard lock(AllocMutex());
    return ReserveSlotLocked();
}

IBuffer* Buffer_New(int32_t size, int32_t type, int32_t alignment)
{
    if (!KnownType(type)) return nullptr;
    if (type == buffer_fast) return new Buffer_Fast(size, type, alignment);
    return new Buffer_Standard(size, type, alignment);
}

int32_t Buffer_Create(int32_t size, int32_t type, int32_t alignment)
{
    if (!KnownType(type)) {
        RaiseUnknownType();
        return -1;
    }
    return FileNew([&] { return Buffer_New(size, type, alignment); });
}

int32_t Buffer_CreateFromData(void* bytes, int32_t size, bool owns, int32_t type, int32_t alignment)
{
    if (!KnownType(type)) {
        RaiseUnknownType();
        return -1;
    }
    if (size < 0) size = 0;
    return FileNew([&]() -> IBuffer* {
        if (type == buffer_fast) {
            auto* buffer = new Buffer_Fast(size, type, alignment);
            buffer->WriteBytes(buffer_u8, bytes, size);
            if (owns) MemoryManager_Free(bytes);
            return buffer;
        }
        auto* buffer = new Buffer_Standard(size, type, alignment, bytes, owns);
        buffer->RaiseUsedSize(size);
        return buffer;
    });
}

int32_t Buffer_File(IBuffer* buffer)
{
    if (buffer == nullptr) return -1;
    int32_t index = Buffer_AllocIndex();
    FillSlot(index, buffer);
    return index;
}

IBuffer* Buffer_GetFromIndex(int32_t index)
{
    MutexGuard lock(AllocMutex());
    if (index < 0 || static_cast<size_t>(index) >= s_table.size()) return nullptr;
    IBuffer* slot = s_table[static_cast<size_t>(index)];
    return IsFilled(slot) ? slot : nullptr;
}

void Buffer_Delete(int32_t index)
{
    MutexGuard lock(AllocMutex());
    if (index < 0 || static_cast<size_t>(index) >= s_table.size()) return;
    IBuffer* slot = s_table[static_cast<size_t>(index)];
    if (!IsFilled(slot)) return;
    delete slot;
    EmptySlotLocked(static_cast<size_t>(index));
}

bool Buffer_DeleteUnlessInUse(int32_t index, int32_t* outUsers)
{
    MutexGuard lock(AllocMutex());
    if (outUsers) *outUsers = 0;
    if (index < 0 || static_cast<size_t>(index) >= s_table.size()) return true;
    IBuffer* slot = s_table[static_cast<size_t>(index)];
    if (!IsFilled(slot)) return true;
    int32_t users = slot->RefCount();
    if (users > 0) {
        if (outUsers) *outUsers = users;
        return false;
    }
    delete slot;
    EmptySlotLocked(static_cast<size_t>(index));
    return true;
}

void Buffer_DeleteAll()
{
    MutexGuard lock(AllocMutex());
    for (IBuffer*& slot : s_table) {
        if (IsFilled(slot)) delete slot;
        if (slot != Reserved()) slot = nullptr;
    }
    s_firstFree = 0;
}

void Buffer_FreeTable()
{
    MutexGuard lock(AllocMutex());
    for (IBuffer* slot : s_table)
        if (IsFilled(slot)) delete slot;
    std::vector<IBuffer*>().swap(s_table);
    s_firstFree = 0;
}

int32_t Buffer_Count(int32_t* outLastIndex, int32_t* outCapacity)
{
    MutexGuard lock(AllocMutex());
    int32_t count = 0;
    int32_t last = -1;
    for (size_t i = 0; i < s_table.size(); ++i) {
        if (IsFilled(s_table[i])) {
            ++count;
            last = static_cast<int32_t>(i);
        }
    }
    if (outLastIndex) *outLastIndex = last;
    if (outCapacity) *outCapacity = static_cast<int32_t>(s_table.size());
    return count;
}

int32_t Buffer_Capacity()
{
    MutexGuard lock(AllocMutex());
    return static_cast<int32_t>(s_table.size());
}

int32_t Buffer_WriteByIndex(int32_t index, int32_t dataType, RValue* value)
{
    IBuffer* buffer = Buffer_GetFromIndex(index);
    if (buffer == nullptr) {
        Error_Raise("Illegal Buffer Index %d", index);
        return -1;
    }
    return buffer->Write(dataType, value);
}

int32_t Buffer_WriteBytesByIndex(int32_t index, const void* bytes, int32_t count)
{
    IBuffer* buffer = Buffer_GetFromIndex(index);
    if (buffer == nullptr) {
        Error_Raise("Illegal Buffer Index %d", index);
        return -1;
    }
    return buffer->WriteBytes(buffer_u8, bytes, count);
}
