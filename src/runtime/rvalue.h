// The script value: a 16-byte tagged cell that every compiled script, built-in
// and engine table passes around, with the counted string record behind it and
// the small routines that initialise, copy, assign and release cells.
#pragma once

#include <atomic>
#include <cstdint>
#include <limits>
#include <type_traits>

struct RValueString;
struct RValueArray;
class KVObjectBase;

enum RValueKind : uint32_t {
    VALUE_REAL = 0,
    VALUE_STRING = 1,
    VALUE_ARRAY = 2,
    VALUE_PTR = 3,
    VALUE_VEC3 = 4,
    VALUE_UNDEFINED = 5,
    VALUE_OBJECT = 6,
    VALUE_INT32 = 7,
    VALUE_VEC4 = 8,
    VALUE_VEC44 = 9,
    VALUE_INT64 = 10,
    VALUE_ACCESSOR = 11,
    VALUE_NULL = 12,
    VALUE_BOOL = 13,
    VALUE_ITERATOR = 14,
    VALUE_REF = 15,
    VALUE_UNSET = 0x00FFFFFF,
};

// Only the low 24 bits of the kind field name the kind.
constexpr uint32_t KIND_MASK = 0x00FFFFFF;
// Kinds whose payload is counted or collected: string, array, object.
constexpr uint32_t KIND_RELEASE_MASK = 0x46;
// Kinds whose overwrite by undefined is reported to the collector.
constexpr uint32_t KIND_COLLECTOR_NOTICE_MASK = 0x844;
// Flag bit on a pointer value: the value owns the engine object it points at.
constexpr uint32_t VALUE_FLAG_OWNS_POINTER = 0x8;

struct RValue {
    union {
        double real;
        int32_t i32;
        int64_t i64;
        void* ptr;
        RValueString* str;
        RValueArray* arr;
        KVObjectBase* obj;
    };
    uint32_t flags;
    uint32_t kind;
};
static_assert(sizeof(RValue) == 16, "RValue is a 16-byte cell");

// A counted string record. Bit 31 of the length marks a literal whose text the
// record does not own. The count changes atomically: records cross threads
// (values handed to the collector thread, async events), and a lock for every
// copy of a string would cost more than the copy. `capacity` is the size of
// the text block when it was made with room to append (0: exactly length + 1).
struct RValueString {
    const char* text;
    std::atomic<int32_t> count;
    uint32_t length;
    uint32_t capacity;

    static constexpr uint32_t LITERAL_BIT = 0x80000000u;
    uint32_t Length() const { return length & ~LITERAL_BIT; }
    bool IsLiteral() const { return (length & LITERAL_BIT) != 0; }
    void AddReference() { count.fetch_add(1, std::memory_order_relaxed); }

    // One count off; at zero the text (unless a literal) is freed and, with
    // freeRecord, the record itself.
    void Release();
    void Delete(bool freeRecord);
};

// Base of the engine objects that a pointer value may own (flag
// VALUE_FLAG_OWNS_POINTER): releasing such a value deletes the object.
class RValueOwnedObject {
public:
    virtual ~RValueOwnedObject() = default;
};

// A new record (count 1) that takes over a memory-manager text block of the
// given length; null (and the text freed) when no record could be allocated.
RValueString* RValueString_Adopt(char* text, uint32_t length);

inline uint32_t RValue_Kind(const RValue* v) { return v->kind & KIND_MASK; }
inline bool RValue_IsCounted(const RValue* v) { return ((KIND_RELEASE_MASK >> (v->kind & 31)) & 1) != 0; }
// The low 32 bits of the payload as a signed integer (int32 and ref values).
inline int32_t RValue_Low32(const RValue* v)
{
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v->i64)));
}

// --- Initialise a cell without releasing its old content ---
inline void RValue_InitUnset(RValue* v)
{
    v->i64 = 0;
    v->kind = VALUE_UNSET;
}
inline void RValue_InitUndefined(RValue* v)
{
    v->i64 = 0;
    v->flags = 0;
    v->kind = VALUE_UNDEFINED;
}
inline void RValue_InitReal(RValue* v, double d)
{
    v->real = d;
    v->flags = 0;
    v->kind = VALUE_REAL;
}
inline void RValue_InitInt(RValue* v, int32_t i) { RValue_InitReal(v, static_cast<double>(i)); }
inline void RValue_InitBool(RValue* v, int b)
{
    v->real = (b & 0xFF) ? 1.0 : 0.0;
    v->flags = 0;
    v->kind = VALUE_BOOL;
}
inline void RValue_InitObject(RValue* v, KVObjectBase* obj)
{
    v->obj = obj;
    v->flags = 0;
    v->kind = VALUE_OBJECT;
}
void RValue_InitString(RValue* v, const char* text);
void RValue_InitLiteral(RValue* v, const char* text);

// --- Set a cell, releasing its old content first ---
void RValue_SetReal(RValue* v, double d);
void RValue_SetInt(RValue* v, int32_t i);
void RValue_SetFloat(RValue* v, float f);
void RValue_SetBool(RValue* v, int b);
void RValue_SetInt64(RValue* v, int64_t i);
void RValue_SetInt32(RValue* v, int32_t i);  // kind int32, for engine code
void RValue_SetUndefined(RValue* v);
void RValue_SetObject(RValue* v, KVObjectBase* obj);
void RValue_SetString(RValue* v, const char* text);
void RValue_SetStringN(RValue* v, const char* text, uint32_t length);
void RValue_SetStringRecordCopy(RValue* v, const RValueString* record);
// Kind 15 from a 32-bit compiled reference constant; does not release.
void RValue_SetRef(RValue* v, uint32_t constant);
// Kind 15 from a type code and index; releases.
void RValue_SetRefValue(RValue* v, int32_t typeCode, int32_t index);

// --- Copy and assign ---
// Four verbs, one meaning each:
//   CopyRef  dst is fresh storage: kind, flags and payload of src, with a
//            counted reference (string count, array count and owner stamp,
//            write barrier for an array's holder or an object, against the
//            object on top of the collector's root stack).
//   Copy     as CopyRef into a cell whose old content the caller has already
//            released; storing undefined over an array or object tells the
//            collector about the old referent.
//   Assign   dst holds a value: released, then takes a Copy of src. Safe
//            when src is dst or lives inside dst's old payload.
//   AddRef   only the payload of a counted src, with its reference; kind and
//            flags of dst are left to the caller.

// Takes the reference a copy of a counted value shares with it, recording
// the store with the write barrier against `container` (the object the value
// is stored into, or null for none).
void RValue_CountReference(const RValue* src, KVObjectBase* container);
// The object on top of the collector's root stack: the container a copy
// records its store against.
KVObjectBase* RValue_BarrierRoot();
void RValue_CollectorNotice(const RValue* oldValue, const RValue* src);

inline bool RValue_IsCountedKind(uint32_t kind) { return ((KIND_RELEASE_MASK >> (kind & 31)) & 1) != 0; }

inline void RValue_CopyRef(RValue* dst, const RValue* src)
{
    dst->flags = src->flags;
    dst->kind = src->kind;
    dst->i64 = src->i64;
    if (RValue_IsCounted(src)) RValue_CountReference(src, RValue_BarrierRoot());
}

inline void RValue_Copy(RValue* dst, const RValue* src)
{
    if (RValue_Kind(src) == VALUE_UNDEFINED) RValue_CollectorNotice(dst, src);
    RValue_CopyRef(dst, src);
}

void RValue_AddRef(RValue* dst, const RValue* src);
void RValue_AssignGeneral(RValue* dst, const RValue* src);

inline void RValue_Assign(RValue* dst, const RValue* src)
{
    // Neither side counted and nothing for the collector to hear: a plain copy.
    const uint32_t sk = RValue_Kind(src);
    if (!RValue_IsCounted(dst) && !RValue_IsCountedKind(sk) && sk != VALUE_UNDEFINED) {
        dst->flags = src->flags;
        dst->kind = src->kind;
        dst->i64 = src->i64;
        return;
    }
    RValue_AssignGeneral(dst, src);
}

// --- Release ---
void RValue_FreePayload(RValue* v);
inline void RValue_Release(RValue* v)
{
    if (RValue_IsCounted(v)) RValue_FreePayload(v);
}

// A value cell released when the scope ends (also when an error leaves it).
struct ScopedValue {
    RValue value;
    ScopedValue() { RValue_InitUndefined(&value); }
    ~ScopedValue() { RValue_Release(&value); }
    ScopedValue(const ScopedValue&) = delete;
    ScopedValue& operator=(const ScopedValue&) = delete;
};

// --- Conversions (value_convert.cpp) ---
// Reals (and bools) convert inline; every other kind, with its errors, in
// the general routine.
bool RValue_ToBoolGeneral(const RValue* v);
double RValue_ToRealGeneral(const RValue* v);
inline bool RValue_ToBool(const RValue* v)
{
    const uint32_t kind = RValue_Kind(v);
    if (kind == VALUE_REAL || kind == VALUE_BOOL) return v->real > 0.5;
    return RValue_ToBoolGeneral(v);
}
inline double RValue_ToReal(const RValue* v)
{
    return RValue_Kind(v) == VALUE_REAL ? v->real : RValue_ToRealGeneral(v);
}
int32_t RValue_ToInt32(const RValue* v);
int64_t RValue_ToInt64(const RValue* v);
// Truncation of a real toward zero. int32: NaN and reals outside the range
// give the smallest int32. int64: NaN gives 0, the infinities saturate, other
// reals outside the range give the smallest int64.
int32_t Real_ToInt32(double d);
int64_t Real_ToInt64(double d);
// Truncation toward zero of a real that a data file or a script hands to a
// field of integer type Int: NaN gives 0, reals below or above the type's
// range its smallest or largest value. Converting such a real directly is
// undefined behaviour.
template <typename Int>
constexpr Int Real_ToIntClamped(double d)
{
    static_assert(std::is_integral_v<Int>, "an integer type");
    using Limits = std::numeric_limits<Int>;
    // Both ends are powers of two (or 0), so exact as doubles: the range of
    // reals that truncate into Int is (low - 1, high).
    constexpr double low = static_cast<double>(Limits::min());
    constexpr double high = static_cast<double>(Limits::max() / 2 + 1) * 2.0;
    if (d != d) return 0;
    if (d <= low) return Limits::min();
    if (d >= high) return Limits::max();
    return static_cast<Int>(d);
}

// Number text parsers: each returns success and writes what it read, also on
// failure.
bool String_ParseNumber(const char* text, double* out);
bool String_ParseInt32(const char* text, int32_t* out);
bool String_ParseInt64(const char* text, int64_t* out);

// --- Other accessors ---
extern const char RValue_EmptyText[];
const char* RValue_TextOrEmpty(const RValue* v);
const char* RValue_TextOrNull(const RValue* v);
inline void* RValue_RawPayload(const RValue* v) { return v->ptr; }
const char* RValue_KindName(const RValue* v);
const char* RValue_KindNameOf(uint32_t kind);
uint64_t RValue_Hash(const RValue* v);
uint32_t RValue_Hash32(const RValue* v);
char* String_Duplicate(const char* text);

// --- Typed references (kind 15) ---
constexpr int32_t REFTYPE_INSTANCE = 0x4000001;
constexpr int32_t REFTYPE_DS_LIST = 0x2000001;
constexpr int32_t REFTYPE_DS_MAP = 0x2000002;
constexpr int32_t REFTYPE_DS_GRID = 0x2000004;
constexpr int32_t REFTYPE_DS_QUEUE = 0x2000008;
constexpr int32_t REFTYPE_DS_STACK = 0x2000010;
constexpr int32_t REFTYPE_DS_PRIORITY = 0x2000020;
constexpr int32_t REFTYPE_ASSET_BASE = 0x1000000;  // + the asset kind number
constexpr int32_t REFTYPE_OBJECT = 0x1000000;
constexpr int32_t REFTYPE_SPRITE = 0x1000001;
constexpr int32_t REFTYPE_SOUND = 0x1000002;
constexpr int32_t REFTYPE_ROOM = 0x1000003;
constexpr int32_t REFTYPE_PATH = 0x1000004;
constexpr int32_t REFTYPE_SCRIPT = 0x1000005;
constexpr int32_t REFTYPE_FONT = 0x1000006;
constexpr int32_t REFTYPE_TIMELINE = 0x1000007;
constexpr int32_t REFTYPE_SHADER = 0x1000008;
constexpr int32_t REFTYPE_SEQUENCE = 0x1000009;
constexpr int32_t REFTYPE_ANIMCURVE = 0x100000a;
constexpr int32_t REFTYPE_PARTICLE_SYSTEM_RESOURCE = 0x100000b;
constexpr int32_t REFTYPE_TILEMAP = 0x100000c;
constexpr int32_t REFTYPE_TILESET = 0x100000d;
constexpr int32_t REFTYPE_DBGREF = 0x4000002;
constexpr int32_t REFTYPE_PARTICLE_SYSTEM_INSTANCE = 0x4000004;
constexpr int32_t REFTYPE_PARTICLE_EMITTER = 0x4000008;
constexpr int32_t REFTYPE_PARTICLE_TYPE = 0x4000010;
constexpr int32_t REFTYPE_BUFFER = 0x8000001;
constexpr int32_t REFTYPE_VERTEX_BUFFER = 0x8000002;
constexpr int32_t REFTYPE_VERTEX_FORMAT = 0x8000003;
constexpr int32_t REFTYPE_SURFACE = 0x8000004;
constexpr int32_t REFTYPE_TIME_SOURCE = 0x8000005;
constexpr int32_t REFTYPE_LAYER = 0x8000006;
constexpr int32_t REFTYPE_FLEXPANEL = 0x8000007;

inline int32_t Ref_TypeCode(const RValue* v) { return static_cast<int32_t>(static_cast<uint64_t>(v->i64) >> 32); }
inline int32_t Ref_Index(const RValue* v) { return static_cast<int32_t>(v->i64 & 0xFFFFFFFF); }
const char* Ref_TypeName(int32_t typeCode);
int32_t Ref_TypeCodeFromName(const char* name);
