// The program's global operator new and delete: every C++ allocation goes
// through the memory manager, zero-filled. All forms are replaced together, so
// no block can reach a deallocation function of another allocator.
//
// Linked into the executable only; a library must never carry this by chance.

#include <cstddef>
#include <cstring>
#include <new>

#include "runtime/memory_manager.h"

namespace {

constexpr const char* kSourceFile = "Platform/MemoryManager";
constexpr int kNewLine = 1246;
constexpr int kNewExtraLine = 1272;
constexpr int kNewArrayLine = 1252;

// A zero-byte request still yields a unique block, as C++ requires.
void* Allocate(std::size_t size, int line)
{
    void* block = MemoryManager_Alloc(size == 0 ? 1 : size, kSourceFile, line, true);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

void* AllocateNoThrow(std::size_t size, int line) noexcept
{
    try {
        return MemoryManager_Alloc(size == 0 ? 1 : size, kSourceFile, line, true);
    } catch (...) {
        return nullptr;
    }
}

void* AllocateAligned(std::size_t size, std::align_val_t alignment, int line)
{
    if (size == 0) size = 1;
    void* block = MemoryManager_AllocAligned(size, static_cast<std::size_t>(alignment), kSourceFile, line);
    if (block == nullptr) throw std::bad_alloc();
    std::memset(block, 0, size);
    return block;
}

void* AllocateAlignedNoThrow(std::size_t size, std::align_val_t alignment, int line) noexcept
{
    try {
        return AllocateAligned(size, alignment, line);
    } catch (...) {
        return nullptr;
    }
}

void Release(void* block) noexcept { MemoryManager_Free(block, 0); }

}  // namespace

void* operator new(std::size_t size) { return Allocate(size, kNewLine); }
void* operator new[](std::size_t size) { return Allocate(size, kNewArrayLine); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return AllocateNoThrow(size, kNewExtraLine); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return AllocateNoThrow(size, kNewArrayLine);
}

void* operator new(std::size_t size, std::align_val_t alignment) { return AllocateAligned(size, alignment, kNewLine); }
void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return AllocateAligned(size, alignment, kNewArrayLine);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return AllocateAlignedNoThrow(size, alignment, kNewExtraLine);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return AllocateAlignedNoThrow(size, alignment, kNewArrayLine);
}

void operator delete(void* block) noexcept { Release(block); }
void operator delete[](void* block) noexcept { Release(block); }
void operator delete(void* block, std::size_t) noexcept { Release(block); }
void operator delete[](void* block, std::size_t) noexcept { Release(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { Release(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { Release(block); }

void operator delete(void* block, std::align_val_t) noexcept { Release(block); }
void operator delete[](void* block, std::align_val_t) noexcept { Release(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { Release(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { Release(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept { Release(block); }
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept { Release(block); }
