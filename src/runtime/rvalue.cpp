#include "runtime/rvalue.h"

#include <cstring>

#include "runtime/array.h"
#include "runtime/crc32.h"
#include "runtime/error.h"
#include "runtime/gc.h"
#include "runtime/memory_manager.h"
#include "runtime/object_base.h"
#include "runtime/runtime_settings.h"

namespace {
constexpr const char* kStringTextFile = "Files/Code/VM_Exec";
constexpr int kStringTextLine = 14243;

RValueString* NewStringRecord()
{
    auto* record = static_cast<RValueString*>(
        MemoryManager_Alloc(sizeof(RValueString), kStringTextFile, kStringTextLine, true));
    record->count = 1;
    return record;
}

char* CopyText(const char* text, size_t length)
{
    auto* copy = static_cast<char*>(MemoryManager_Alloc(length + 1, kStringTextFile, kStringTextLine, false));
    std::memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

RValueString* NewOwnedString(const char* text, size_t length)
{
    RValueString* record = NewStringRecord();
    if (text) {
        record->text = CopyText(text, length);
        record->length = static_cast<uint32_t>(length) & ~RValueString::LITERAL_BIT;
    }
    return record;
}

void SetStringPayload(RValue* v, RValueString* record)
{
    v->str = record;
    v->flags = 0;
    v->kind = VALUE_STRING;
}

// The object a value is being stored into: the top of the root stack, or
// none when the value goes to a local or onto the script stack, which are not
// collector roots and need no barrier.
KVObjectBase* BarrierContainer() { return GC_PeekRoot(); }

const struct {
    int32_t code;
    const char* name;
} kRefTypes[] = {
    {REFTYPE_INSTANCE, "instance"},
    {REFTYPE_DS_LIST, "ds_list"},
    {REFTYPE_DS_MAP, "ds_map"},
    {REFTYPE_DS_GRID, "ds_grid"},
    {REFTYPE_DS_QUEUE, "ds_queue"},
    {REFTYPE_DS_STACK, "ds_stack"},
    {REFTYPE_DS_PRIORITY, "ds_priority"},
    {REFTYPE_OBJECT, "object"},
    {REFTYPE_SPRITE, "sprite"},
    {REFTYPE_SOUND, "sound"},
    {REFTYPE_ROOM, "room"},
    {REFTYPE_PATH, "path"},
    {REFTYPE_SCRIPT, "script"},
    {REFTYPE_FONT, "font"},
    {REFTYPE_TIMELINE, "timeline"},
    {REFTYPE_SHADER, "shader"},
    {REFTYPE_SEQUENCE, "sequence"},
    {REFTYPE_ANIMCURVE, "animcurve"},
    {REFTYPE_PARTICLE_SYSTEM_RESOURCE, "particle_system_resource"},
    {REFTYPE_DBGREF, "dbgref"},
    {REFTYPE_PARTICLE_SYSTEM_INSTANCE, "particle_system_instance"},
    {REFTYPE_PARTICLE_EMITTER, "particle_emitter"},
    {REFTYPE_PARTICLE_TYPE, "particle_type"},
    {REFTYPE_BUFFER, "buffer"},
    {REFTYPE_VERTEX_BUFFER, "vertex_buffer"},
    {REFTYPE_VERTEX_FORMAT, "vertex_format"},
    {REFTYPE_SURFACE, "surface"},
    {REFTYPE_TIME_SOURCE, "time_source"},
    {REFTYPE_LAYER, "layer"},
    {REFTYPE_FLEXPANEL, "flexpanel"},
    {REFTYPE_TILEMAP, "tilemap"},
    {REFTYPE_TILESET, "tileset"},
};
}  // namespace

const char RValue_EmptyText[] = "";

// --- String records ---

void RValueString::Release() { Delete(true); }

void RValueString::Delete(bool freeRecord)
{
    // The last holder frees: every earlier holder's writes happen before it.
    if (count.fetch_sub(1, std::memory_order_acq_rel) - 1 > 0) return;
    if (!IsLiteral() && text) MemoryManager_Free(const_cast<char*>(text));
    text = nullptr;
    length = 0;
    if (freeRecord) MemoryManager_Free(this);
}

RValueString* RValueString_Adopt(char* text, uint32_t length)
{
    auto* record = static_cast<RValueString*>(
        MemoryManager_Alloc(sizeof(RValueString), kStringTextFile, kStringTextLine, true));
    if (!record) {
        MemoryManager_Free(text);
        return nullptr;
    }
    record->text = text;
    record->count = 1;
    record->length = length & ~RValueString::LITERAL_BIT;
    return record;
}

char* String_Duplicate(const char* text)
{
    if (!text) return nullptr;
    return CopyText(text, std::strlen(text));
}

// --- Initialise ---

void RValue_InitString(RValue* v, const char* text)
{
    v->str = NewOwnedString(text, text ? std::strlen(text) : 0);
    v->kind = VALUE_STRING;
}

void RValue_InitLiteral(RValue* v, const char* text)
{
    RValueString* record = NewStringRecord();
    record->text = text;
    record->length = text ? (static_cast<uint32_t>(std::strlen(text)) | RValueString::LITERAL_BIT) : 0;
    v->str = record;
    v->kind = VALUE_STRING;
}

// --- Set ---

void RValue_SetReal(RValue* v, double d)
{
    RValue_Release(v);
    v->real = d;
    v->kind = VALUE_REAL;
}

void RValue_SetInt(RValue* v, int32_t i) { RValue_SetReal(v, static_cast<double>(i)); }

void RValue_SetFloat(RValue* v, float f) { RValue_SetReal(v, static_cast<double>(f)); }

void RValue_SetBool(RValue* v, int b)
{
    RValue_Release(v);
    v->real = (b & 0xFF) ? 1.0 : 0.0;
    v->kind = VALUE_BOOL;
}

void RValue_SetInt64(RValue* v, int64_t i)
{
    RValue_Release(v);
    v->i64 = i;
    v->kind = VALUE_INT64;
}

void RValue_SetInt32(RValue* v, int32_t i)
{
    RValue_Release(v);
    v->i64 = 0;
    v->i32 = i;
    v->kind = VALUE_INT32;
}

void RValue_SetUndefined(RValue* v)
{
    RValue_Release(v);
    RValue_InitUndefined(v);
}

void RValue_SetObject(RValue* v, KVObjectBase* obj)
{
    RValue_Release(v);
    v->obj = obj;
    v->kind = VALUE_OBJECT;
    GC_WriteBarrier(BarrierContainer(), obj);
}

void RValue_SetString(RValue* v, const char* text)
{
    RValue_SetStringN(v, text, text ? static_cast<uint32_t>(std::strlen(text)) : 0);
}

void RValue_SetStringN(RValue* v, const char* text, uint32_t length)
{
    RValueString* record = NewOwnedString(text, length);
    RValue_Release(v);
    SetStringPayload(v, record);
}

void RValue_SetStringRecordCopy(RValue* v, const RValueString* source)
{
    RValueString* record = NewStringRecord();
    if (source) {
        if (source->IsLiteral() || !source->text) {
            // A literal's text outlives every record, so the copy may share it.
            record->text = source->text;
            record->length = source->length;
        } else {
            // Sharing an owned text would free it twice; the copy owns its own.
            record->text = CopyText(source->text, source->Length());
            record->length = source->Length();
        }
    }
    RValue_Release(v);
    SetStringPayload(v, record);
}

void RValue_SetRef(RValue* v, uint32_t constant)
{
    uint32_t group = constant >> 24;
    uint32_t index = constant & 0x00FFFFFF;
    int32_t typeCode;
    if (group == 14) typeCode = REFTYPE_INSTANCE;
    else if (group == 15) typeCode = REFTYPE_PARTICLE_SYSTEM_INSTANCE;
    else typeCode = REFTYPE_ASSET_BASE + static_cast<int32_t>(group);
    v->i64 = static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(typeCode)) << 32) | index);
    v->kind = VALUE_REF;
}

void RValue_SetRefValue(RValue* v, int32_t typeCode, int32_t index)
{
    RValue_Release(v);
    v->i64 = static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(typeCode)) << 32) |
                                  static_cast<uint32_t>(index));
    v->flags = 0;
    v->kind = VALUE_REF;
}

// --- Copy and assign ---

KVObjectBase* RValue_BarrierRoot() { return GC_PeekRoot(); }

void RValue_CountReference(const RValue* src, KVObjectBase* container)
{
    switch (RValue_Kind(src)) {
    case VALUE_STRING:
        if (src->str) src->str->AddReference();
        break;
    case VALUE_ARRAY:
        if (src->arr) {
            if (g_ArrayCopyOnWrite) {
                ++src->arr->count;
                if (src->arr->owner == 0) src->arr->owner = g_CurrentOwnerToken;
            }
            GC_WriteBarrier(container, src->arr->holder);
        }
        break;
    case VALUE_OBJECT:
        GC_WriteBarrier(container, src->obj);
        break;
    default:
        break;
    }
}

void RValue_CollectorNotice(const RValue* oldValue, const RValue* src)
{
    if (RValue_Kind(src) != VALUE_UNDEFINED) return;
    uint32_t oldKind = RValue_Kind(oldValue);
    if (oldKind >= 32 || !((KIND_COLLECTOR_NOTICE_MASK >> oldKind) & 1)) return;
    if (oldKind == VALUE_ARRAY) {
        if (oldValue->arr) GC_TouchGeneration(oldValue->arr->holder);
    } else if (oldValue->obj) {
        GC_TouchGeneration(oldValue->obj);
    }
}

void RValue_AddRef(RValue* dst, const RValue* src)
{
    if (!RValue_IsCounted(src)) return;
    dst->ptr = src->ptr;
    RValue_CountReference(src, GC_PeekRoot());
}

void RValue_AssignGeneral(RValue* dst, const RValue* src)
{
    if (dst == src) return;
    // src is another cell, so its own count keeps its payload alive while dst
    // releases; the bitwise copy aside guards against src living inside dst's
    // old payload being moved.
    RValue aside = *src;
    RValue_Release(dst);
    RValue_Copy(dst, &aside);
}

// --- Release ---

void RValue_FreePayload(RValue* v)
{
    switch (RValue_Kind(v)) {
    case VALUE_STRING:
        if (v->str) v->str->Release();
        v->str = nullptr;
        break;
    case VALUE_ARRAY:
        if (v->arr && g_ArrayCopyOnWrite) {
            --v->arr->count;
            if (v->arr->owner == 0) v->arr->owner = g_CurrentOwnerToken;
        }
        break;
    case VALUE_PTR:
        if ((v->flags & VALUE_FLAG_OWNS_POINTER) && v->ptr) {
            delete static_cast<RValueOwnedObject*>(v->ptr);
            v->ptr = nullptr;
        }
        break;
    default:
        break;
    }
}

// --- Accessors ---

const char* RValue_TextOrEmpty(const RValue* v)
{
    if (RValue_Kind(v) == VALUE_STRING && v->str) return v->str->text;
    return RValue_EmptyText;
}

const char* RValue_TextOrNull(const RValue* v)
{
    if (RValue_Kind(v) == VALUE_STRING && v->str) return v->str->text;
    return nullptr;
}

const char* RValue_KindNameOf(uint32_t kind)
{
    switch (kind & KIND_MASK) {
    case VALUE_REAL: return "number";
    case VALUE_STRING: return "string";
    case VALUE_ARRAY: return "array";
    case VALUE_PTR: return "ptr";
    case VALUE_VEC3: return "vec3";
    case VALUE_UNDEFINED: return "undefined";
    case VALUE_OBJECT: return "struct";
    case VALUE_INT32: return "int32";
    case VALUE_VEC4: return "vec4";
    case VALUE_VEC44: return "vec44";
    case VALUE_INT64: return "int64";
    case VALUE_ACCESSOR: return "accessor";
    case VALUE_NULL: return "null";
    case VALUE_BOOL: return "bool";
    case VALUE_ITERATOR: return "iterator";
    case VALUE_REF: return "ref";
    default: return "unknown";
    }
}

const char* RValue_KindName(const RValue* v)
{
    if (RValue_Kind(v) == VALUE_OBJECT && v->obj && v->obj->Kind() == OBJECT_KIND_METHOD) return "method";
    return RValue_KindNameOf(v->kind);
}

uint64_t RValue_Hash(const RValue* v)
{
    switch (RValue_Kind(v)) {
    case VALUE_STRING:
        return (v->str && v->str->text) ? CRC32_String(v->str->text) : 0;
    case VALUE_UNDEFINED:
        return 1;
    case VALUE_INT32:
        return static_cast<uint64_t>(static_cast<int64_t>(v->i32));
    case VALUE_UNSET:
        Error_Raise("HASH argument is unset");
        return static_cast<uint64_t>(v->i64);
    default:
        return static_cast<uint64_t>(v->i64);
    }
}

uint32_t RValue_Hash32(const RValue* v)
{
    switch (RValue_Kind(v)) {
    case VALUE_REAL: {
        double d = v->real;
        // Truncation to 32 bits; out-of-range reals wrap like the platform's conversion.
        if (d != d) return 0x80000000u;
        if (d >= -2147483648.0 && d < 2147483648.0) return static_cast<uint32_t>(static_cast<int32_t>(d));
        return 0x80000000u;
    }
    case VALUE_STRING:
        return (v->str && v->str->text) ? CRC32_String(v->str->text) : 0;
    case VALUE_ARRAY:
        return v->arr ? static_cast<uint32_t>(reinterpret_cast<uintptr_t>(v->arr->items)) : 0;
    case VALUE_UNDEFINED:
        return 1;
    case VALUE_UNSET:
        Error_Raise("HASH argument is unset");
        return static_cast<uint32_t>(v->i64);
    default:
        return static_cast<uint32_t>(v->i64);
    }
}

// --- Typed references ---

const char* Ref_TypeName(int32_t typeCode)
{
    for (const auto& row : kRefTypes)
        if (row.code == typeCode) return row.name;
    return "unknown";
}

int32_t Ref_TypeCodeFromName(const char* name)
{
    if (!name) return -1;
    for (const auto& row : kRefTypes)
        if (std::strcmp(row.name, name) == 0) return row.code;
    return -1;
}
