#include "runtime/builtin_args.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "runtime/array.h"
#include "runtime/error.h"
#include "runtime/function_registry.h"
#include "runtime/gc.h"
#include "runtime/instance.h"
#include "runtime/memory_manager.h"
#include "runtime/object_base.h"
#include "runtime/primitive_conversions.h"
#include "runtime/script_ref.h"
#include "runtime/script_lookup.h"
#include "runtime/value_text.h"

namespace {

constexpr const char* kCodeMainFile = "Files/Code/Code_Main";
constexpr int kTextFormLine = 804;

// --- Number conversions of the readers ---

// Real to 64-bit integer as the processor truncates: NaN and values outside
// the range give the most negative integer (Real_ToInt64 gives 0 for NaN and
// saturates the infinities, which the readers must not).
int64_t Truncate64(double d)
{
    if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(d);
}

int32_t Low32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

const char* StringText(const RValue* v) { return v->str && v->str->text ? v->str->text : nullptr; }

// Number text for the numeric readers: a text that starts with a digit (or,
// for KVGF, "-" and a digit).
bool IsNumberText(const RValue* v, bool allowMinus)
{
    const char* text = StringText(v);
    if (text == nullptr) return false;
    if (IsDigit(text[0])) return true;
    return allowMinus && text[0] == '-' && IsDigit(text[1]);
}

// The script's string-to-number rule, for number text.
void NumberTextToValue(RValue* text, bool keepInt64, RValue* out)
{
    RValue_InitUndefined(out);
    RValue_StringToNumber(out, text, keepInt64);
}

const char* Name() { return Builtin_CurrentName(); }

// The text form of a value in the nursery, so that it lives until the frame
// ends.
const char* TextFormInNursery(const RValue* value)
{
    int32_t capacity = 16;
    auto* start =
        static_cast<char*>(MemoryManager_Alloc(static_cast<size_t>(capacity), kCodeMainFile, kTextFormLine, true));
    if (start == nullptr) return "";
    char* position = start;
    RValue_AppendText(&position, &start, &capacity, value);
    auto* copy = static_cast<char*>(Nursery_Alloc(static_cast<size_t>(capacity)));
    const char* result = "";
    if (copy) {
        std::memcpy(copy, start, static_cast<size_t>(position - start));
        copy[position - start] = '\0';
        result = copy;
    }
    MemoryManager_Free(start);
    return result;
}

bool IsInstance(const RValue* v)
{
    return RValue_Kind(v) == VALUE_OBJECT && v->obj != nullptr && v->obj->Kind() == OBJECT_KIND_INSTANCE;
}

}  // namespace

const char* Builtin_CurrentName(const BuiltinFunctionRow* row)
{
    return row && row->name ? row->name : "Unknown Function";
}

const char* Builtin_CurrentName() { return Builtin_CurrentName(Function_CurrentBuiltin()); }

// --- Numeric and text readers ---

bool KVGB(RValue* args, int n)
{
    const RValue* v = &args[n];
    switch (RValue_Kind(v)) {
    case VALUE_REAL: return v->real > 0.5;
    case VALUE_BOOL: return v->real != 0.0;
    case VALUE_PTR:
    case VALUE_OBJECT: return v->ptr != nullptr;
    case VALUE_UNDEFINED: return false;
    case VALUE_INT32:
    case VALUE_REF: return RValue_Low32(v) > 0;
    case VALUE_INT64: return v->i64 > 0;
    default: break;
    }
    Error_Raise("%s argument %d incorrect type (%s) expecting a Boolean (KVGB)", Name(), n + 1, RValue_KindName(v));
    return false;
}

float KVGF(RValue* args, int n)
{
    RValue* v = &args[n];
    switch (RValue_Kind(v)) {
    case VALUE_REAL:
    case VALUE_BOOL: return static_cast<float>(v->real);
    case VALUE_INT32:
    case VALUE_REF: return static_cast<float>(RValue_Low32(v));
    case VALUE_INT64: return static_cast<float>(v->i64);
    case VALUE_STRING:
        if (IsNumberText(v, true)) {
            RValue number;
            NumberTextToValue(v, false, &number);
            return KVGF(&number, 0);
        }
        break;
    case VALUE_OBJECT:
        if (IsInstance(v)) return static_cast<float>(Object_InstanceId(v->obj));
        break;
    default: break;
    }
    Error_Raise("%s argument %d incorrect type (%s) expecting a Number (KVGF)", Name(), n + 1, RValue_KindName(v));
    return 0.0f;
}

double KVGR(RValue* args, int n)
{
    RValue* v = &args[n];
    switch (RValue_Kind(v)) {
    case VALUE_REAL:
    case VALUE_BOOL: return v->real;
    case VALUE_INT32:
    case VALUE_REF: return static_cast<double>(RValue_Low32(v));
    case VALUE_INT64: return static_cast<double>(v->i64);
    case VALUE_STRING:
        if (IsNumberText(v, false)) {
            RValue number;
            NumberTextToValue(v, false, &number);
            return KVGR(&number, 0);
        }
        break;
    default: break;
    }
    Error_Raise("%s argument %d incorrect type (%s) expecting a Number (KVGR)", Name(), n + 1, RValue_KindName(v));
    return 0.0;
}

int32_t KVGI32(RValue* args, int n)
{
    RValue* v = &args[n];
    switch (RValue_Kind(v)) {
    case VALUE_REAL:
    case VALUE_BOOL: return Low32(Truncate64(v->real));
    case VALUE_INT32:
    case VALUE_REF:
    case VALUE_INT64: return RValue_Low32(v);
    case VALUE_STRING:
        if (IsNumberText(v, false)) {
            RValue number;
            NumberTextToValue(v, false, &number);
            return KVGI32(&number, 0);
        }
        break;
    case VALUE_OBJECT:
        if (IsInstance(v)) return Object_InstanceId(v->obj);
        break;
    default: break;
    }
    Error_Raise("%s argument %d incorrect type (%s) expecting a Number (KVGI32)", Name(), n + 1, RValue_KindName(v));
    return 0;
}

int64_t KVGI64(RValue* args, int n)
{
    RValue* v = &args[n];
    switch (RValue_Kind(v)) {
    case VALUE_REAL:
    case VALUE_BOOL: return Truncate64(v->real);
    case VALUE_INT32:
    case VALUE_REF: return RValue_Low32(v);
    case VALUE_INT64: return v->i64;
    case VALUE_STRING:
        if (IsNumberText(v, false)) {
            RValue number;
            NumberTextToValue(v, true, &number);
            return KVGI64(&number, 0);
        }
        break;
    case VALUE_OBJECT:
        if (IsInstance(v)) return Object_InstanceId(v->obj);
        break;
    default: break;
    }
    Error_Raise("%s argument %d incorrect type (%s) expecting a Number", Name(), n + 1, RValue_KindName(v));
    return 0;
}

uint32_t KVGU32(RValue* args, int n)
{
    RValue* v = &args[n];
    switch (RValue_Kind(v)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        if (v->real < 0.0) return static_cast<uint32_t>(Real_ToInt32(v->real));
        return static_cast<uint32_t>(Low32(Truncate64(v->real)));
    case VALUE_INT32:
    case VALUE_REF:
    case VALUE_INT64: return static_cast<uint32_t>(RValue_Low32(v));
    case VALUE_STRING:
        if (IsNumberText(v, false)) {
            RValue number;
            NumberTextToValue(v, false, &number);
            return KVGU32(&number, 0);
        }
        break;
    case VALUE_OBJECT:
        if (IsInstance(v)) return static_cast<uint32_t>(Object_InstanceId(v->obj));
        break;
    default: break;
    }
    Error_Raise("%s argument %d incorrect type (%s) expecting a Number (KVGU32)", Name(), n + 1, RValue_KindName(v));
    return 0;
}

const char* KVGS(RValue* args, int n)
{
    const RValue* v = &args[n];
    switch (RValue_Kind(v)) {
    case VALUE_STRING: {
        const char* text = StringText(v);
        return text ? text : "";
    }
    case VALUE_REAL:
    case VALUE_BOOL:
    case VALUE_ARRAY:
    case VALUE_PTR:
    case VALUE_UNDEFINED:
    case VALUE_OBJECT:
    case VALUE_INT32:
    case VALUE_REF:
    case VALUE_INT64: return TextFormInNursery(v);
    default: break;
    }
    Error_Raise("%s argument %d incorrect type (%s) expecting a String (KVGS)", Name(), n + 1, RValue_KindName(v));
    return "";
}

// --- Other readers ---

RValueArray* Arg_GetArray(RValue* args, int n, bool forWriting)
{
    const RValue* v = &args[n];
    if (RValue_Kind(v) != VALUE_ARRAY) {
        Error_Raise("%s :: argument %d is not an array", Name(), n);
        return nullptr;
    }
    if (forWriting && v->arr && (v->arr->flags & ARRAY_FLAG_IMMUTABLE)) {
        Error_Raise("%s :: argument %d cannot be an immutable array", Name(), n);
        return nullptr;
    }
    // A built-in that writes may move elements in place (sort, insert,
    // delete, shift, reverse).
    if (forWriting && v->arr) GC_ChildrenMoved(v->arr->holder);
    return v->arr;
}

RValue* Arg_GetCallable(RValue* args, int n, CInstance* self, CInstance* other)
{
    RValue* v = &args[n];
    if (Method_IsCallable(v)) {
        if (RValue_Kind(v) == VALUE_OBJECT) return v;
        // A function index becomes a method through the "method" built-in.
        int32_t methodIndex = -1;
        if (Function_Find("method", &methodIndex) && methodIndex >= 0 && methodIndex < Function_Count()) {
            auto* cell = static_cast<RValue*>(Nursery_Alloc(sizeof(RValue)));
            if (cell) {
                RValue_InitUndefined(cell);
                int32_t index;
                {
                    ErrorSuppressGuard quiet;
                    index = RValue_ToInt32(v);
                }
                RValue context;
                RValue function;
                RValue_InitUndefined(&context);
                RValue_InitReal(&function, static_cast<double>(index));
                RValue* methodArgs[2] = {&context, &function};
                Function_CallBuiltin(self, other, cell, 2, methodIndex, methodArgs);
                return cell;
            }
        }
    }
    Error_Raise("%s :: argument %d is neither a method or a function", Name(), n);
    return nullptr;
}

KVObjectBase* Arg_GetStruct(RValue* args, int n)
{
    const RValue* v = &args[n];
    if (RValue_Kind(v) == VALUE_OBJECT && v->obj != nullptr) {
        if (v->obj->Kind() != OBJECT_KIND_INSTANCE) return v->obj;
        Error_Raise("%s argument %d cannot be an instance", Name(), n + 1);
        return nullptr;
    }
    Error_Raise("%s argument %d incorrect type (%s) needs to be a struct", Name(), n + 1, RValue_KindName(v));
    return nullptr;
}

void* Arg_GetPointer(RValue* args, int n)
{
    const RValue* v = &args[n];
    if (RValue_Kind(v) == VALUE_PTR) return v->ptr;
    Error_Raise("%s argument %d incorrect type (%s) expecting a Pointer", Name(), n + 1, RValue_KindName(v));
    return nullptr;
}

int64_t Arg_GetPtrOrInt(RValue* args, int n)
{
    const RValue* v = &args[n];
    switch (RValue_Kind(v)) {
    case VALUE_REAL: return Truncate64(v->real);
    case VALUE_PTR:
    case VALUE_INT64: return v->i64;
    case VALUE_INT32:
    case VALUE_REF: return RValue_Low32(v);
    default: break;
    }
    Error_Raise("%s argument %d incorrect type (%s) expecting a Number or Pointer", Name(), n + 1, RValue_KindName(v));
    return -1;
}

int64_t Arg_GetPtrValue(const RValue* v)
{
    switch (RValue_Kind(v)) {
    case VALUE_REAL:
    case VALUE_BOOL: return Truncate64(v->real);
    case VALUE_STRING: {
        const char* text = StringText(v);
        return text ? static_cast<int64_t>(std::strtoull(text, nullptr, 16)) : 0;
    }
    case VALUE_ARRAY:
    case VALUE_PTR:
    case VALUE_OBJECT:
    case VALUE_INT64: return v->i64;
    case VALUE_INT32:
    case VALUE_REF: return RValue_Low32(v);
    case VALUE_UNDEFINED: Error_Raise("PTR argument is undefined"); return 0;
    case VALUE_UNSET: Error_Raise("PTR argument is unset"); return 0;
    default: Error_Raise("PTR argument incorrect type %d", static_cast<int>(RValue_Kind(v))); return 0;
    }
}

int32_t Arg_GetRef(RValue* args, int n, int32_t typeCode, bool lenient)
{
    RValue* v = &args[n];
    switch (RValue_Kind(v)) {
    case VALUE_REF:
        if (Ref_TypeCode(v) == typeCode) return Ref_Index(v);
        if (!lenient)
            Error_Raise("%s argument %d incorrect type (%s) expecting a %s", Name(), n + 1,
                        Ref_TypeName(Ref_TypeCode(v)), Ref_TypeName(typeCode));
        return -1;
    case VALUE_UNDEFINED:
    case VALUE_OBJECT:
        if (!lenient)
            Error_Raise("%s argument %d incorrect type (%s) expecting a %s", Name(), n + 1, RValue_KindName(v),
                        Ref_TypeName(typeCode));
        return -1;
    default: return KVGI32(args, n);
    }
}

int32_t Arg_GetRefIndex(RValue* args, int n, int32_t typeCode, int32_t limit, void* const* table, bool acceptInvalid,
                        bool lenient)
{
    int32_t index = Arg_GetRef(args, n, typeCode, lenient);
    if (acceptInvalid) return index;
    bool valid = index >= 0 && index < limit && (table == nullptr || table[index] != nullptr);
    if (!valid)
        Error_Raise("%s argument %d invalid reference to (%s) - requested %d max is %d", Name(), n + 1,
                    Ref_TypeName(typeCode), index, limit);
    return index;
}

int32_t Arg_GetRefValidated(RValue* args, int n, int32_t typeCode, RefValidator validator, bool skipCheck,
                            bool lenient)
{
    int32_t index = Arg_GetRef(args, n, typeCode, lenient);
    if (skipCheck || validator == nullptr) return index;
    if (!validator(index))
        Error_Raise("%s argument %d invalid reference to (%s) - requested %d", Name(), n + 1, Ref_TypeName(typeCode),
                    index);
    return index;
}

bool Builtin_RequireInstance(CInstance* self)
{
    if (self != nullptr && self->Kind() == OBJECT_KIND_INSTANCE) return true;
    Error_Raise("%s() must be called in an instance context", Name());
    return false;
}
