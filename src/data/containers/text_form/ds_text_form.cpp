#include "data/containers/text_form/ds_text_form.h"

#include <cstring>
#include <vector>

#include "data/containers/ds_grid.h"
#include "data/containers/ds_list.h"
#include "data/containers/ds_map.h"
#include "data/containers/ds_priority.h"
#include "data/containers/ds_queue.h"
#include "data/containers/ds_stack.h"
#include "data/containers/text_form/byte_stream.h"
#include "runtime/memory_manager.h"

namespace {

constexpr const char* kTextFormFile = "data/containers/text_form/ds_text_form";

// Values read from a stream before they go into their container, so that a
// stream found corrupt half-way leaves the container as it was.
class ValueBatch {
public:
    ValueBatch() = default;
    ~ValueBatch()
    {
        for (RValue& value : m_values) RValue_Release(&value);
    }
    ValueBatch(const ValueBatch&) = delete;
    ValueBatch& operator=(const ValueBatch&) = delete;

    // Reads count values; false when the stream is corrupt.
    bool Read(CStream* stream, int64_t count, DsValueForm form)
    {
        if (!stream->CountFits(count, 4)) return false;
        for (int64_t i = 0; i < count; ++i) {
            RValue value;
            RValue_InitUndefined(&value);
            bool ok = stream->ReadValue(&value, form);
            m_values.push_back(value);
            if (!ok) return false;
        }
        return true;
    }
    const RValue* At(size_t index) const { return &m_values[index]; }
    size_t Size() const { return m_values.size(); }

private:
    std::vector<RValue> m_values;
};

// Parses the text and reads the version; the value form for that version
// when it is one of the kind's three (base + 1 .. base + 3), else false.
bool OpenStream(CStream* stream, const char* text, int32_t base, bool legacy, DsValueForm* form)
{
    if (text == nullptr) return false;
    stream->FromHexString(text);
    int32_t version = stream->ReadInteger();
    if (version < base + 1 || version > base + 3) return false;
    *form = legacy ? DS_VALUE_FORM_LEGACY : static_cast<DsValueForm>(version - base);
    return true;
}

char* Finish(CStream* stream) { return stream->ToHexString(); }

int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;  // the old map form knows uppercase digits only
}

bool IsFieldEnd(char c) { return c == '\0' || c == ':' || c == ','; }

// A real of the old map form: up to 16 hex digits filling the double's bytes
// from the most significant one down.
double ReadHexDouble(const char** cursor)
{
    uint64_t bits = 0;
    int digits = 0;
    const char* p = *cursor;
    for (; !IsFieldEnd(*p); ++p) {
        if (digits < 16) bits |= static_cast<uint64_t>(HexValue(*p)) << (60 - 4 * digits);
        ++digits;
    }
    *cursor = p;
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// One key or value of the old map form.
void ReadLegacyField(const char** cursor, bool isString, RValue* out)
{
    if (isString) {
        char* text = DsText_ReadHexString(cursor);
        RValue_SetString(out, text != nullptr ? text : "");
        MemoryManager_Free(text);
    } else {
        RValue_SetReal(out, ReadHexDouble(cursor));
    }
}

void ReadLegacyMap(CDS_Map* map, const char* text)
{
    RValue key;
    RValue value;
    RValue_InitUndefined(&key);
    RValue_InitUndefined(&value);
    const char* p = text;
    while (*p != '\0') {
        int type = *p++ - '0';
        if (*p != '\0') ++p;  // ":"
        ReadLegacyField(&p, (type & 1) != 0, &key);
        if (*p != '\0') ++p;  // ":"
        ReadLegacyField(&p, (type & 2) != 0, &value);
        // A repeated key keeps its first value: a map holds each key once.
        map->Add(&key, &value);
        if (*p == ',') ++p;
    }
    RValue_Release(&key);
    RValue_Release(&value);
}

}  // namespace

// --- Writing ---

char* DsText_WriteStack(const CDS_Stack* stack)
{
    CStream stream(0);
    stream.WriteInteger(DS_STREAM_VERSION_STACK);
    stream.WriteInteger(stack->m_count);
    for (int32_t i = 0; i < stack->m_count; ++i) stream.WriteValue(&stack->m_items[i]);
    return Finish(&stream);
}

char* DsText_WriteQueue(const CDS_Queue* queue)
{
    CStream stream(0);
    stream.WriteInteger(DS_STREAM_VERSION_QUEUE);
    stream.WriteInteger(queue->m_tail);
    stream.WriteInteger(queue->m_head);
    stream.WriteInteger(queue->m_capacity);
    for (int32_t i = 0; i < queue->m_capacity; ++i) stream.WriteValue(&queue->m_items[i]);
    return Finish(&stream);
}

char* DsText_WriteList(const CDS_List* list)
{
    CStream stream(0);
    stream.WriteInteger(DS_STREAM_VERSION_LIST);
    stream.WriteInteger(list->m_count);
    for (int32_t i = 0; i < list->m_count; ++i) stream.WriteValue(&list->m_items[i]);
    return Finish(&stream);
}

char* DsText_WriteMap(const CDS_Map* map)
{
    CStream stream(0);
    stream.WriteInteger(DS_STREAM_VERSION_MAP);
    stream.WriteInteger(map->Size());
    map->ForEach([&](const DsMapEntry& entry) {
        stream.WriteValue(&entry.key);
        stream.WriteValue(&entry.value);
    });
    return Finish(&stream);
}

char* DsText_WritePriority(const CDS_Priority* priority)
{
    CStream stream(0);
    stream.WriteInteger(DS_STREAM_VERSION_PRIORITY);
    stream.WriteInteger(priority->m_count);
    for (int32_t i = 0; i < priority->m_count; ++i) stream.WriteValue(&priority->m_priorities[i]);
    for (int32_t i = 0; i < priority->m_count; ++i) stream.WriteValue(&priority->m_values[i]);
    return Finish(&stream);
}

char* DsText_WriteGrid(const CDS_Grid* grid)
{
    CStream stream(0);
    stream.WriteInteger(DS_STREAM_VERSION_GRID);
    stream.WriteInteger(grid->m_width);
    stream.WriteInteger(grid->m_height);
    if (grid->m_cells != nullptr)
        for (int32_t x = 0; x < grid->m_width; ++x)
            for (int32_t y = 0; y < grid->m_height; ++y) stream.WriteValue(grid->Cell(x, y));
    return Finish(&stream);
}

// --- Reading ---

bool DsText_ReadStack(CDS_Stack* stack, const char* text, bool legacy)
{
    CStream stream(0);
    DsValueForm form;
    if (!OpenStream(&stream, text, 100, legacy, &form)) return false;
    ValueBatch values;
    if (!values.Read(&stream, stream.ReadInteger(), form)) return false;
    stack->Clear();
    for (size_t i = 0; i < values.Size(); ++i) stack->Push(values.At(i));
    return true;
}

bool DsText_ReadQueue(CDS_Queue* queue, const char* text, bool legacy)
{
    CStream stream(0);
    DsValueForm form;
    if (!OpenStream(&stream, text, 200, legacy, &form)) return false;
    int32_t tail = stream.ReadInteger();
    int32_t head = stream.ReadInteger();
    int32_t slots = stream.ReadInteger();
    if (head < 0 || tail < head || slots < tail) return false;
    ValueBatch values;
    if (!values.Read(&stream, slots, form)) return false;
    queue->Clear();
    // The slots before the head were dequeued: they hold nothing, as after a
    // dequeue, and only the slots from the head to the tail are live.
    RValue zero;
    RValue_InitReal(&zero, 0.0);
    for (int32_t i = 0; i < tail; ++i) queue->Enqueue(i < head ? &zero : values.At(static_cast<size_t>(i)));
    queue->m_head = head;
    return true;
}

bool DsText_ReadList(CDS_List* list, const char* text, bool legacy)
{
    CStream stream(0);
    DsValueForm form;
    if (!OpenStream(&stream, text, 300, legacy, &form)) return false;
    ValueBatch values;
    if (!values.Read(&stream, stream.ReadInteger(), form)) return false;
    list->Clear();
    for (size_t i = 0; i < values.Size(); ++i) list->Add(values.At(i));
    return true;
}

bool DsText_ReadMap(CDS_Map* map, const char* text)
{
    map->Clear();
    if (text == nullptr || text[0] == '\0' || text[1] == '\0') return false;
    if (text[1] == ':') {
        ReadLegacyMap(map, text);
        return true;
    }
    CStream stream(0);
    DsValueForm form;
    if (!OpenStream(&stream, text, 400, false, &form)) return false;
    int32_t count = stream.ReadInteger();
    ValueBatch entries;
    if (count < 0 || !entries.Read(&stream, int64_t{count} * 2, form)) return false;
    for (size_t i = 0; i + 1 < entries.Size(); i += 2) map->Add(entries.At(i), entries.At(i + 1));
    return true;
}

bool DsText_ReadPriority(CDS_Priority* priority, const char* text, bool legacy)
{
    CStream stream(0);
    DsValueForm form;
    if (!OpenStream(&stream, text, 500, legacy, &form)) return false;
    int32_t count = stream.ReadInteger();
    ValueBatch priorities;
    ValueBatch values;
    if (!priorities.Read(&stream, count, form) || !values.Read(&stream, count, form)) return false;
    priority->Clear();
    for (size_t i = 0; i < values.Size(); ++i) priority->Add(values.At(i), priorities.At(i));
    return true;
}

bool DsText_ReadGrid(CDS_Grid* grid, const char* text, bool legacy)
{
    CStream stream(0);
    DsValueForm form;
    if (!OpenStream(&stream, text, 600, legacy, &form)) return false;
    int32_t width = stream.ReadInteger();
    int32_t height = stream.ReadInteger();
    if (width < 0 || height < 0) return false;
    ValueBatch cells;
    if (!cells.Read(&stream, int64_t{width} * height, form)) return false;
    grid->SetSize(width, height);
    if (grid->m_width != width || grid->m_height != height) return false;
    size_t next = 0;
    for (int32_t x = 0; x < width; ++x)
        for (int32_t y = 0; y < height; ++y) grid->SetCell(x, y, cells.At(next++));
    return true;
}

char* DsText_ReadHexString(const char** cursor)
{
    const char* start = *cursor;
    const char* end = start;
    while (!IsFieldEnd(*end)) ++end;
    size_t bytes = static_cast<size_t>(end - start) / 2;
    auto* text = static_cast<char*>(MemoryManager_Alloc(bytes + 1, kTextFormFile, __LINE__, false));
    if (text != nullptr) {
        for (size_t i = 0; i < bytes; ++i)
            text[i] = static_cast<char>(HexValue(start[2 * i]) << 4 | HexValue(start[2 * i + 1]));
        text[bytes] = '\0';
    }
    *cursor = end;
    return text;
}
