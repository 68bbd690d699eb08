#include "runtime/value_text.h"

#include <algorithm>
#include <cstdarg>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "runtime/array.h"
#include "runtime/asset_names.h"
#include "runtime/console.h"
#include "runtime/error.h"
#include "runtime/memory_manager.h"
#include "runtime/object_base.h"

int32_t g_TextNestingCount = 0;
int32_t g_TextDepthCount = 0;

namespace {

constexpr const char* kCodeMainFile = "Files/Code/Code_Main";
constexpr int kAppendTextLine = 1445;
constexpr const char* kMemoryManagerFile = "Platform/MemoryManager";
constexpr int kVisitedLine = 98;
constexpr int32_t kScratchBytes = 256;

// --- The caller's growable text ---

struct TextCursor {
    char** position;
    char** start;
    int32_t* capacity;
};

// Makes room for n characters and the NUL; false when the block could not grow.
bool MakeRoom(const TextCursor& cursor, size_t n)
{
    char* start = *cursor.start;
    int64_t used = start ? *cursor.position - start : 0;
    int64_t capacity = start ? *cursor.capacity : 0;
    int64_t needed = used + static_cast<int64_t>(n) + 1;
    if (capacity >= needed) return true;
    int64_t grown = capacity * 2;
    if (grown < needed + 1) grown = needed + 1;
    if (grown > std::numeric_limits<int32_t>::max()) {
        // The capacity is a 32-bit count: a text that cannot fit it is refused
        // like any other allocation that cannot be served.
        if (needed > std::numeric_limits<int32_t>::max()) {
            MemoryManager_RaiseAllocationFailed(static_cast<uint64_t>(needed));
            return false;
        }
        grown = std::numeric_limits<int32_t>::max();
    }
    auto* block = static_cast<char*>(
        MemoryManager_Realloc(start, static_cast<size_t>(grown), kCodeMainFile, kAppendTextLine, false));
    if (block == nullptr) return false;
    *cursor.start = block;
    *cursor.position = block + used;
    *cursor.capacity = static_cast<int32_t>(grown);
    return true;
}

void Append(const TextCursor& cursor, const char* text, size_t n)
{
    if (!MakeRoom(cursor, n)) return;
    std::memcpy(*cursor.position, text, n);
    *cursor.position += n;
    **cursor.position = '\0';
}

void Append(const TextCursor& cursor, const char* text) { Append(cursor, text, std::strlen(text)); }

void AppendF(const TextCursor& cursor, const char* format, ...) __attribute__((format(printf, 2, 3)));
void AppendF(const TextCursor& cursor, const char* format, ...)
{
    // Large enough for "%.2f" of the largest double (309 digits) and for
    // "ref <type> <index>".
    char buffer[400];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0) return;
    Append(cursor, buffer, std::min(static_cast<size_t>(n), sizeof buffer - 1));
}

// --- Scoped counters, so that a raised error never leaves them changed ---

struct CountRaise {
    explicit CountRaise(int32_t& count) : m_count(count) { ++m_count; }
    ~CountRaise() { --m_count; }
    CountRaise(const CountRaise&) = delete;
    CountRaise& operator=(const CountRaise&) = delete;
    int32_t& m_count;
};

struct VisitedEntry {
    explicit VisitedEntry(const void* pointer) : m_pointer(pointer), m_position(TextVisited_Insert(pointer)) {}
    ~VisitedEntry()
    {
        if (m_position >= 0) TextVisited_Remove(m_position, m_pointer);
    }
    VisitedEntry(const VisitedEntry&) = delete;
    VisitedEntry& operator=(const VisitedEntry&) = delete;
    bool Entered() const { return m_position >= 0; }
    const void* m_pointer;
    int32_t m_position;
};

// --- Text by kind ---

void AppendReal(const TextCursor& cursor, double d)
{
    if (std::isnan(d)) {
        Append(cursor, "NaN");
    } else if (std::isinf(d)) {
        Append(cursor, d < 0 ? "-inf" : "inf");
    } else if (d >= -9223372036854775808.0 && d < 9223372036854775808.0 &&
               static_cast<double>(static_cast<int64_t>(d)) == d) {
        // Whole numbers print without decimals; -0.0 prints as 0.
        AppendF(cursor, "%lld", static_cast<long long>(d));
    } else {
        AppendF(cursor, "%.2f", d);
    }
}

void AppendString(const TextCursor& cursor, const RValue* value)
{
    const char* text = value->str ? value->str->text : nullptr;
    if (text == nullptr) return;
    if (g_TextNestingCount > 0) {
        Append(cursor, "\"");
        Append(cursor, text);
        Append(cursor, "\"");
    } else {
        Append(cursor, text);
    }
}

void AppendRef(const TextCursor& cursor, const RValue* value)
{
    int32_t typeCode = Ref_TypeCode(value);
    int32_t index = Ref_Index(value);
    const char* typeName = Ref_TypeName(typeCode);
    if (((static_cast<uint32_t>(typeCode) >> 24) & 0xFF) == 0x01 && index >= 0) {
        const char* name = Asset_GetName(index, typeCode & 0x00FFFFFF);
        if (name != nullptr && std::strcmp(name, "<undefined>") != 0) {
            Append(cursor, "ref ");
            Append(cursor, typeName);
            Append(cursor, " ");
            Append(cursor, name);
            return;
        }
    }
    AppendF(cursor, "ref %s %d", typeName, index);
}

void AppendArray(const TextCursor& cursor, RValueArray* array)
{
    CountRaise nesting(g_TextNestingCount);
    if (array == nullptr || TextVisited_Contains(array)) {
        Append(cursor, "\"Warning: recursive array found\"");
        return;
    }
    VisitedEntry visit(array);
    if (!visit.Entered()) {
        // Without a visited entry a self-containing array would never stop.
        Append(cursor, "\"Warning: recursive array found\"");
        return;
    }
    Append(cursor, "[ ");
    // Storage and length are read afresh for every element: writing an
    // element may run script code (a struct's toString) that changes the array.
    for (int32_t i = 0; array->items != nullptr && i < array->length; ++i) {
        if (i > 0) Append(cursor, ",");
        ScopedValue element;
        RValue_CopyRef(&element.value, &array->items[i]);
        RValue_AppendText(cursor.position, cursor.start, cursor.capacity, &element.value);
    }
    Append(cursor, " ]");
}

void AppendObject(const TextCursor& cursor, KVObjectBase* object)
{
    if (object == nullptr) {
        Append(cursor, "null");
        return;
    }
    CountRaise nesting(g_TextNestingCount);
    if (TextVisited_Contains(object)) {
        Append(cursor, "\"Warning: recursive struct found\"");
        return;
    }
    VisitedEntry visit(object);
    if (!visit.Entered()) {
        Append(cursor, "\"Warning: recursive struct found\"");
        return;
    }
    ScopedValue result;
    bool called;
    {
        // The method writes its own text: strings it builds from nested values
        // are not quoted, and its result is appended as it stands.
        struct NestingReset {
            int32_t saved = g_TextNestingCount;
            NestingReset() { g_TextNestingCount = 0; }
            ~NestingReset() { g_TextNestingCount = saved; }
        } reset;
        called = Object_CallToString(object, &result.value);
    }
    if (called && RValue_Kind(&result.value) == VALUE_STRING && result.value.str && result.value.str->text)
        Append(cursor, result.value.str->text);
}

// --- Visited set: pointers in ascending address order ---

const void** s_visited = nullptr;
int32_t s_visitedCount = 0;
int32_t s_visitedCapacity = 0;

uintptr_t Address(const void* pointer) { return reinterpret_cast<uintptr_t>(pointer); }

// The first position whose pointer is greater than (upper) or not less than
// (lower) the given one.
int32_t FindBound(const void* pointer, bool upper)
{
    int32_t low = 0;
    int32_t high = s_visitedCount;
    while (low < high) {
        int32_t mid = low + (high - low) / 2;
        bool before = upper ? Address(s_visited[mid]) <= Address(pointer) : Address(s_visited[mid]) < Address(pointer);
        if (before) low = mid + 1;
        else high = mid;
    }
    return low;
}

// --- Builder growth shared by the memory-manager and system-heap forms ---

// The new capacity for n more bytes, or -1 when the builder already has room;
// -2 when the size cannot be expressed.
int64_t BuilderGrowth(const TextBuilder& builder, int32_t n)
{
    if (n < 0) n = 0;
    if (builder.text != nullptr && builder.capacity - builder.length - 1 >= n) return -1;
    int64_t capacity = builder.text != nullptr ? builder.capacity : 0;
    int64_t length = builder.length;
    int64_t grown = (capacity != 0 ? capacity : n) * 3 / 2;
    int64_t wanted = (static_cast<int64_t>(n) + length) * 3 / 2;
    if (wanted > grown) grown = wanted;
    // Always room for the n bytes and a NUL after them.
    if (grown < length + n + 1) grown = length + n + 1;
    if (grown > std::numeric_limits<int32_t>::max()) {
        if (length + n + 1 > std::numeric_limits<int32_t>::max()) return -2;
        grown = std::numeric_limits<int32_t>::max();
    }
    return grown;
}

template <typename AllocFn, typename FreeFn>
char* BuilderReserve(TextBuilder* builder, int32_t n, AllocFn alloc, FreeFn release)
{
    int64_t grown = BuilderGrowth(*builder, n);
    if (grown == -2) {
        MemoryManager_RaiseAllocationFailed(static_cast<uint64_t>(builder->length) + static_cast<uint64_t>(n) + 1);
        return nullptr;
    }
    if (grown >= 0) {
        auto* block = static_cast<char*>(alloc(static_cast<size_t>(grown)));
        if (block == nullptr) return nullptr;
        if (builder->text != nullptr) {
            std::memcpy(block, builder->text, static_cast<size_t>(builder->capacity));
            release(builder->text);
        } else {
            block[builder->length] = '\0';
        }
        builder->text = block;
        builder->capacity = static_cast<int32_t>(grown);
    }
    return builder->text + builder->length;
}

}  // namespace

// --- Appending ---

void RValue_AppendText(char** position, char** start, int32_t* capacity, const RValue* value)
{
    if (value == nullptr) return;
    CountRaise depth(g_TextDepthCount);
    TextCursor cursor{position, start, capacity};
    switch (RValue_Kind(value)) {
    case VALUE_REAL:
        AppendReal(cursor, value->real);
        break;
    case VALUE_STRING:
        AppendString(cursor, value);
        break;
    case VALUE_ARRAY:
        AppendArray(cursor, value->arr);
        break;
    case VALUE_PTR:
        if (value->ptr == nullptr) Append(cursor, "null");
        else AppendF(cursor, "%p", value->ptr);
        break;
    case VALUE_UNDEFINED:
        Append(cursor, "undefined");
        break;
    case VALUE_OBJECT:
        AppendObject(cursor, value->obj);
        break;
    case VALUE_INT32:
        AppendF(cursor, "%d", value->i32);
        break;
    case VALUE_INT64:
        AppendF(cursor, "%lld", static_cast<long long>(value->i64));
        break;
    case VALUE_BOOL:
        Append(cursor, value->real != 0.0 ? "1" : "0");
        break;
    case VALUE_REF:
        AppendRef(cursor, value);
        break;
    case VALUE_UNSET:
        Error_Raise("STRING argument is unset");
        break;
    default:
        // Vectors, accessors, null and iterators have no text.
        break;
    }
}

void Text_AppendCString(char** position, char** start, int32_t* capacity, const char* text)
{
    if (text == nullptr) return;
    Append(TextCursor{position, start, capacity}, text);
}

std::string RValue_ToDisplayText(const RValue* value)
{
    struct Block {
        char* start = nullptr;
        ~Block() { MemFree(start); }
    } block;
    char* position = nullptr;
    int32_t capacity = 0;
    RValue_AppendText(&position, &block.start, &capacity, value);
    return block.start ? std::string(block.start, static_cast<size_t>(position - block.start)) : std::string();
}

// --- TextBuilder ---

char* TextBuilder::Reserve(int32_t n)
{
    return BuilderReserve(this, n, Code_Alloc, MemFree);
}

void TextBuilder::AppendValue(const RValue* value)
{
    struct Scratch {
        char* start = static_cast<char*>(Code_Alloc(kScratchBytes));
        ~Scratch() { MemFree(start); }
    } scratch;
    if (scratch.start == nullptr) return;
    scratch.start[0] = '\0';
    char* position = scratch.start;
    int32_t capacity = kScratchBytes;
    RValue_AppendText(&position, &scratch.start, &capacity, value);
    auto textLength = static_cast<int32_t>(position - scratch.start);
    char* destination = Reserve(textLength + 1);
    if (destination == nullptr) return;
    std::memcpy(destination, scratch.start, static_cast<size_t>(textLength) + 1);
    length += textLength;
}

void TextBuilder::Free()
{
    if (text != nullptr) MemFree(text);
    text = nullptr;
    capacity = 0;
    length = 0;
}

char* SysText_Reserve(TextBuilder* builder, int32_t n)
{
    return BuilderReserve(builder, n, std::malloc, std::free);
}

void SysText_Free(TextBuilder* builder)
{
    std::free(builder->text);
    builder->text = nullptr;
    builder->capacity = 0;
    builder->length = 0;
}

// --- Visited set ---

int32_t TextVisited_Insert(const void* pointer)
{
    if (s_visitedCount == s_visitedCapacity) {
        int64_t grown = s_visitedCapacity < 10 ? 10 : static_cast<int64_t>(s_visitedCapacity) * 3 / 2;
        if (grown > std::numeric_limits<int32_t>::max()) return -1;
        void* block = MemoryManager_Realloc(s_visited, static_cast<size_t>(grown) * sizeof(void*), kMemoryManagerFile,
                                            kVisitedLine, true);
        if (block == nullptr) return -1;
        s_visited = static_cast<const void**>(block);
        s_visitedCapacity = static_cast<int32_t>(grown);
    }
    int32_t position = FindBound(pointer, true);
    std::memmove(&s_visited[position + 1], &s_visited[position],
                 static_cast<size_t>(s_visitedCount - position) * sizeof(void*));
    s_visited[position] = pointer;
    ++s_visitedCount;
    return position;
}

bool TextVisited_Contains(const void* pointer)
{
    int32_t position = FindBound(pointer, false);
    return position < s_visitedCount && s_visited[position] == pointer;
}

void TextVisited_Remove(int32_t /*position*/, const void* pointer)
{
    // The position is only a hint: entries inserted since may have moved it.
    int32_t position = FindBound(pointer, false);
    if (position >= s_visitedCount || s_visited[position] != pointer) {
        g_pDebugConsole->Output("This should not happen\n");
        return;
    }
    std::memmove(&s_visited[position], &s_visited[position + 1],
                 static_cast<size_t>(s_visitedCount - position - 1) * sizeof(void*));
    --s_visitedCount;
}

int32_t TextVisited_Count() { return s_visitedCount; }
