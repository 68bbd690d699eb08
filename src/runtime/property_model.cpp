#include "runtime/property_model.h"

#include <cstdlib>
#include <cstring>

#include "runtime/array.h"
#include "runtime/builtin_args.h"
#include "runtime/error.h"
#include "runtime/gc.h"
#include "runtime/memory_manager.h"
#include "runtime/primitive_conversions.h"
#include "runtime/script_calls.h"
#include "runtime/script_ref.h"
#include "runtime/struct_object.h"
#include "runtime/value_text.h"
#include "runtime/variable_map.h"
#include "runtime/variable_names.h"

namespace {

// The hidden member that records that a function's statics are set up.
constexpr int32_t kStaticsMarkerId = 99999;
// Prototype chains are short; a longer one is a loop.
constexpr int32_t kMaxChain = 1024;
constexpr uint32_t kAllFlags = PROPERTY_ENUMERABLE | PROPERTY_CONFIGURABLE | PROPERTY_WRITABLE;

bool HasElementClass(const KVObjectBase* object)
{
    return Object_HasClassName(object, "Array") || Object_HasClassName(object, "Arguments");
}

// A name made only of decimal digits.
bool IsDigits(const char* name)
{
    if (name == nullptr || *name == '\0') return false;
    for (const char* p = name; *p; ++p)
        if (*p < '0' || *p > '9') return false;
    return true;
}

// The index a digit name gives, -1 when it does not fit an int32.
int32_t DigitIndex(const char* name)
{
    if (std::strlen(name) > 10) return -1;
    long long n = std::atoll(name);
    return n <= 0x7FFFFFFF ? static_cast<int32_t>(n) : -1;
}

KVObjectBase* ElementHolder(KVObjectBase* object)
{
    const RValue* cell = object->FindVariable(ARGUMENTS_MEMBER_ELEMENTS);
    if (cell == nullptr || RValue_Kind(cell) != VALUE_OBJECT) return nullptr;
    return cell->obj;
}

bool IsSet(const RValue* value) { return RValue_Kind(value) != VALUE_UNSET; }
bool Exists(const RValue* value) { return IsSet(value) && RValue_Kind(value) != VALUE_UNDEFINED; }

template <typename Hook>
Hook Nearest(const KVObjectBase* object, Hook KVObjectBase::*field, Hook fallback)
{
    int32_t hops = 0;
    for (const KVObjectBase* p = object; p != nullptr && hops < kMaxChain; p = p->m_prototype, ++hops)
        if (p->*field != nullptr) return p->*field;
    // Objects made without hooks (instances, Locals, engine structs) answer
    // through the defaults.
    return fallback;
}

// The method an accessor pair holds in one of its members, or null.
CScriptRef* PairMethod(const RValue* pair, int32_t member)
{
    if (!Property_IsAccessorMember(pair)) return nullptr;
    const RValue* cell = pair->obj->FindVariable(member);
    if (cell == nullptr) return nullptr;
    uint32_t kind = RValue_Kind(cell);
    if ((kind != VALUE_ACCESSOR && kind != VALUE_OBJECT) || !Object_IsMethod(cell->obj)) return nullptr;
    return static_cast<CScriptRef*>(cell->obj);
}

bool HasFunction(const CScriptRef* method)
{
    return method->m_bytecodeFunction != nullptr || method->m_builtinFunction != nullptr ||
           method->m_compiledFunction != nullptr || method->m_extensionIndex >= 0;
}

// Runs an accessor function on self: whatever form the method has, else the
// native accessor its "[[Call_Cpp_Builtin]]" member names.
void RunAccessor(CScriptRef* method, KVObjectBase* self, RValue* out, RValue* argument)
{
    if (HasFunction(method)) {
        Method_Invoke(self, self, out, method, argument != nullptr ? 1 : 0, argument);
        return;
    }
    const RValue* native = Struct_FindMember(method, CALL_CPP_BUILTIN_MEMBER);
    if (native == nullptr || RValue_Kind(native) != VALUE_PTR || native->ptr == nullptr) return;
    auto function = reinterpret_cast<CppBuiltinAccessor>(native->ptr);
    GCRootScope root(self);
    function(self, 0, argument != nullptr ? argument : out);
}

// The declared argument count of a method: its "length" member, own or
// inherited.
int32_t DeclaredCount(KVObjectBase* method)
{
    if (method == nullptr) return 0;
    ScopedValue length;
    Object_GetOwnProperty(method, &length.value, "length");
    if (!IsSet(&length.value) && method->m_prototype != nullptr)
        Object_GetProperty(method->m_prototype, &length.value, "length");
    switch (RValue_Kind(&length.value)) {
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL:
    case VALUE_REF: {
        double d = RValue_ToReal(&length.value);
        return d > 0 && d < 0x7FFFFFFF ? static_cast<int32_t>(d) : 0;
    }
    default:
        return 0;
    }
}

// Writes element `index` of an element holder with the value (counted) and
// flags 7.
void WriteElement(KVObjectBase* holder, int32_t index, const RValue* value)
{
    GCRootScope root(holder);
    RValue* cell = holder->GetOrAddVariable(index);
    RValue_Assign(cell, value);
    cell->flags = kAllFlags;
}

// Stores an element by digit name into the object's element holder.
int32_t PutElement(KVObjectBase* object, const char* name, RValue* value)
{
    KVObjectBase* holder = ElementHolder(object);
    int32_t index = DigitIndex(name);
    if (holder == nullptr || index < 0) return PUT_REFUSED;
    WriteElement(holder, index, value);
    if (static_cast<uint32_t>(index) >= holder->m_indexedCount) {
        holder->m_indexedCount = static_cast<uint32_t>(index) + 1;
        if (holder->m_indexedCapacity < holder->m_indexedCount) holder->m_indexedCapacity = holder->m_indexedCount;
    }
    return PUT_DONE;
}

// The put of the nearest hook, unless that is the element put asking.
int32_t PutThroughNearest(KVObjectBase* object, const char* name, RValue* value, bool throwFlag, ObjectPutHook self)
{
    ObjectPutHook hook = Object_NearestPutHook(object);
    if (hook == self) hook = KVObjectBase_PutProperty;
    return hook(object, name, value, throwFlag);
}

// --- Text ---

struct Text {
    char* start = nullptr;
    char* position = nullptr;
    int32_t capacity = 0;
    ~Text() { MemoryManager_Free(start); }
    void Add(const char* text) { Text_AppendCString(&position, &start, &capacity, text); }
    void AddValue(const RValue* value)
    {
        // A nested writer of values: the depth count covers what it writes.
        ++g_TextDepthCount;
        struct Lower {
            ~Lower() { --g_TextDepthCount; }
        } lower;
        RValue_AppendText(&position, &start, &capacity, value);
    }
};

bool HiddenName(const char* name) { return name != nullptr && name[0] == '@' && name[1] == '@'; }

void AddMember(Text* text, bool* first, const char* name, const RValue* value)
{
    if (!*first) text->Add(", ");
    *first = false;
    text->Add(name);
    text->Add(" : ");
    if (RValue_Kind(value) == VALUE_UNDEFINED) {
        text->Add("undefined");
    } else if (RValue_Kind(value) == VALUE_OBJECT && value->obj != nullptr && TextVisited_Contains(value->obj)) {
        text->Add("\"Warning: recursive struct found\"");
    } else {
        text->AddValue(value);
    }
}

}  // namespace

bool Object_HasClassName(const KVObjectBase* object, const char* name)
{
    return object->m_className != nullptr && std::strcmp(object->m_className, name) == 0;
}

// --- Hooks ---

void Object_SetDefaultHooks(KVObjectBase* object)
{
    if (object == nullptr) return;
    object->m_getHook = KVObjectBase_GetOwnProperty;
    object->m_putHook = KVObjectBase_PutProperty;
    object->m_deleteHook = KVObjectBase_DeleteProperty;
}

ObjectGetHook Object_NearestGetHook(const KVObjectBase* object)
{
    return Nearest<ObjectGetHook>(object, &KVObjectBase::m_getHook, KVObjectBase_GetOwnProperty);
}

ObjectPutHook Object_NearestPutHook(const KVObjectBase* object)
{
    return Nearest<ObjectPutHook>(object, &KVObjectBase::m_putHook, KVObjectBase_PutProperty);
}

ObjectDeleteHook Object_NearestDeleteHook(const KVObjectBase* object)
{
    return Nearest<ObjectDeleteHook>(object, &KVObjectBase::m_deleteHook, KVObjectBase_DeleteProperty);
}

void KVObjectBase_GetOwnProperty(KVObjectBase* object, RValue* out, const char* name)
{
    const RValue* cell = nullptr;
    if (object != nullptr && name != nullptr) cell = object->FindVariable(Variable_FindOrAddSlot(name));
    if (cell != nullptr) {
        RValue_Assign(out, cell);
        return;
    }
    RValue_Release(out);
    RValue_InitUnset(out);
}

int32_t KVObjectBase_PutProperty(KVObjectBase* object, const char* name, RValue* value, bool throwFlag)
{
    if (object == nullptr || name == nullptr || value == nullptr) return throwFlag ? PUT_REFUSED_THROW : PUT_REFUSED;
    GCRootScope root(object);
    const int32_t refused = throwFlag ? PUT_REFUSED_THROW : PUT_REFUSED;
    ScopedValue current;
    Object_NearestGetHook(object)(object, &current.value, name);
    const RValue* cur = &current.value;

    if (!Exists(cur)) {
        if (!object->IsExtensible()) return refused;
        RValue* cell = object->GetOrAddVariable(Variable_FindOrAddSlot(name));
        RValue_Assign(cell, value);
        return PUT_DONE;
    }

    if (!IsSet(value)) return PUT_DONE;
    if (Property_SameValue(cur, value) && cur->flags == value->flags) return PUT_DONE;
    const bool configurable = (cur->flags & PROPERTY_CONFIGURABLE) != 0;
    if (!configurable) {
        if ((value->flags & PROPERTY_CONFIGURABLE) != 0) return refused;
        if ((value->flags & PROPERTY_ENUMERABLE) != 0 && (cur->flags & PROPERTY_ENUMERABLE) == 0) return refused;
    }
    uint32_t flags = value->flags;
    const bool wasAccessor = Property_IsAccessorMember(cur);
    const bool isAccessor = Property_IsAccessorMember(value);
    if (wasAccessor != isAccessor) {
        if (!configurable) return refused;
        const uint32_t kept = PROPERTY_ENUMERABLE | PROPERTY_CONFIGURABLE;
        flags = (flags & ~kept) | (flags & cur->flags & kept);
    } else if (wasAccessor) {
        Error_Raise("these are both accessors i guess??");
    } else if (!configurable && (cur->flags & PROPERTY_WRITABLE) == 0) {
        if ((value->flags & PROPERTY_WRITABLE) != 0 || !Property_SameValue(cur, value)) return refused;
    }

    int32_t id = Variable_FindSlot(name);
    if (id < 0) {
        Struct_SetValue(object, name, value, flags);
        return PUT_DONE;
    }
    RValue* cell = object->GetOrAddVariable(id);
    RValue_Assign(cell, value);
    cell->flags = flags;
    return PUT_DONE;
}

void KVObjectBase_DeleteProperty(KVObjectBase* object, RValue* out, const char* name, bool strict)
{
    RValue_SetBool(out, 0);
    if (object == nullptr || name == nullptr) return;
    if (IsDigits(name) && HasElementClass(object)) {
        KVObjectBase* holder = ElementHolder(object);
        int32_t index = DigitIndex(name);
        if (holder == nullptr || index < 0 || static_cast<uint32_t>(index) >= holder->m_indexedCount) return;
        RValue* cell = holder->GetOrAddVariable(index);
        RValue_SetUndefined(cell);
        RValue_SetBool(out, 1);
        return;
    }
    int32_t id = Variable_FindSlot(name);
    RValue* cell = id >= 0 ? object->FindVariable(id) : nullptr;
    if (cell == nullptr || !IsSet(cell)) {
        RValue_SetBool(out, 1);
        return;
    }
    if ((cell->flags & PROPERTY_CONFIGURABLE) != 0) {
        RValue_Release(cell);
        RValue_InitUnset(cell);
        RValue_SetBool(out, 1);
        return;
    }
    if (strict) Error_Raise("Trying to delete a non-configurable variable in a strict mode script.");
}

// --- Reads and writes ---

void Object_GetOwnProperty(KVObjectBase* object, RValue* out, const char* name)
{
    if (object == nullptr) {
        RValue_Release(out);
        RValue_InitUnset(out);
        return;
    }
    Object_NearestGetHook(object)(object, out, name);
}

void Object_GetProperty(KVObjectBase* object, RValue* out, const char* name)
{
    int32_t hops = 0;
    for (KVObjectBase* holder = object; holder != nullptr && hops < kMaxChain; holder = holder->m_prototype, ++hops) {
        Object_NearestGetHook(holder)(holder, out, name);
        if (IsSet(out)) return;
    }
    RValue_Release(out);
    RValue_InitUnset(out);
}

bool Object_HasProperty(KVObjectBase* object, const char* name)
{
    if (object == nullptr) return false;
    ScopedValue found;
    Object_GetOwnProperty(object, &found.value, name);
    if (!IsSet(&found.value) && object->m_prototype != nullptr)
        Object_GetProperty(object->m_prototype, &found.value, name);
    return IsSet(&found.value);
}

void Object_GetValue(KVObjectBase* object, RValue* out, const char* name)
{
    Object_GetProperty(object, out, name);
    if (!Property_IsAccessorMember(out)) return;
    ScopedValue pair;
    RValue_Assign(&pair.value, out);
    RValue_SetUndefined(out);
    Accessor_Get(object, out, &pair.value);
}

bool Object_CanPut(KVObjectBase* object, const char* name)
{
    if (object == nullptr) return false;
    ScopedValue own;
    Object_GetOwnProperty(object, &own.value, name);
    if (!IsSet(&own.value) && object->m_prototype != nullptr) {
        ScopedValue inherited;
        Object_GetProperty(object->m_prototype, &inherited.value, name);
        if (Exists(&inherited.value) && !Property_IsAccessorMember(&inherited.value))
            return (inherited.value.flags & PROPERTY_WRITABLE) != 0;
    }
    if (!Exists(&own.value)) return object->IsExtensible();
    if (Property_IsAccessorMember(&own.value)) return PairMethod(&own.value, ACCESSOR_PAIR_SETTER) != nullptr;
    return (own.value.flags & PROPERTY_WRITABLE) != 0;
}

bool Object_PutProperty(KVObjectBase* object, const char* name, const RValue* value, bool throwFlag)
{
    if (object == nullptr || name == nullptr || value == nullptr) return false;
    if (!Object_CanPut(object, name)) {
        if (throwFlag) Error_Raise("NoMessage");
        return false;
    }
    ScopedValue own;
    Object_GetOwnProperty(object, &own.value, name);
    RValue written = *value;
    if (!IsSet(&own.value) || Property_IsAccessorMember(&own.value)) {
        ScopedValue found;
        Object_GetProperty(object, &found.value, name);
        if (Property_IsAccessorMember(&found.value)) {
            Accessor_Set(object, value, &found.value);
            return true;
        }
        written.flags = kAllFlags;
        return Object_NearestPutHook(object)(object, name, &written, throwFlag) == PUT_DONE;
    }
    written.flags = own.value.flags;
    int32_t result;
    if (Object_HasClassName(object, "Array")) result = Array_PutProperty(object, name, &written, throwFlag);
    else if (Object_HasClassName(object, "Arguments"))
        result = Arguments_PutProperty(object, name, &written, throwFlag);
    else result = Object_NearestPutHook(object)(object, name, &written, throwFlag);
    return result == PUT_DONE;
}

bool Object_GetMemberForKey(const RValue* objectValue, const RValue* key, RValue* out)
{
    if (objectValue == nullptr || RValue_Kind(objectValue) != VALUE_OBJECT || objectValue->obj == nullptr) return false;
    KVObjectBase* object = objectValue->obj;
    if (Object_HasClassName(object, "Array")) {
        RValue_SetUndefined(out);
        if (RValue_Kind(key) == VALUE_UNDEFINED) return true;
        RValue keyCopy = *key;
        int32_t index = KVGI32(&keyCopy, 0);
        KVObjectBase* holder = ElementHolder(object);
        if (holder != nullptr && index >= 0 && static_cast<uint32_t>(index) < holder->m_indexedCount) {
            const RValue* element = holder->FindVariable(index);
            if (element != nullptr) RValue_Assign(out, element);
        }
        return true;
    }
    ScopedValue name;
    if (RValue_Kind(key) == VALUE_STRING) RValue_Assign(&name.value, key);
    else if (RValue_ToStringValue(&name.value, key) != CONVERT_OK) return false;
    const RValue* cell = Struct_FindMember(object, RValue_TextOrEmpty(&name.value));
    if (cell == nullptr) return false;
    RValue_Assign(out, cell);
    return true;
}

bool Property_SameValue(const RValue* a, const RValue* b)
{
    uint32_t kind = RValue_Kind(a);
    if (kind != RValue_Kind(b)) return false;
    switch (kind) {
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_REF:
    case VALUE_BOOL:
        return a->real == b->real;
    case VALUE_STRING:
        return std::strcmp(RValue_TextOrEmpty(a), RValue_TextOrEmpty(b)) == 0;
    case VALUE_UNDEFINED:
    case VALUE_NULL:
        return true;
    case VALUE_OBJECT:
    case VALUE_ARRAY:
    case VALUE_ACCESSOR:
        return a->ptr == b->ptr;
    default:
        return false;
    }
}

// --- Accessor pairs ---

bool Property_IsAccessorMember(const RValue* value)
{
    return value != nullptr && RValue_Kind(value) == VALUE_OBJECT && value->obj != nullptr &&
           value->obj->Kind() == OBJECT_KIND_PROPERTY_PAIR;
}

KVObjectBase* AccessorPair_Create(RValue* out, const RValue* getter, const RValue* setter)
{
    KVObjectBase* pair = Struct_Alloc(2, VALUE_UNSET, OBJECT_KIND_PROPERTY_PAIR);
    Object_SetDefaultHooks(pair);
    RValue_SetObject(out, pair);
    const RValue* sides[2] = {getter, setter};
    for (int32_t member = 0; member < 2; ++member) {
        const RValue* side = sides[member];
        if (side == nullptr || RValue_Kind(side) != VALUE_OBJECT || !Object_IsMethod(side->obj)) continue;
        RValue* cell = pair->GetOrAddVariable(member);
        RValue_Release(cell);
        cell->obj = side->obj;
        cell->flags = 0;
        cell->kind = VALUE_ACCESSOR;
        GC_WriteBarrier(pair, side->obj);
    }
    return pair;
}

void Accessor_Get(KVObjectBase* self, RValue* out, const RValue* pair)
{
    if (!Property_IsAccessorMember(pair)) return;
    CScriptRef* getter = PairMethod(pair, ACCESSOR_PAIR_GETTER);
    if (getter == nullptr) {
        RValue_SetUndefined(out);
        return;
    }
    RunAccessor(getter, self, out, nullptr);
}

void Accessor_Set(KVObjectBase* self, const RValue* value, const RValue* pair)
{
    CScriptRef* setter = PairMethod(pair, ACCESSOR_PAIR_SETTER);
    if (setter == nullptr) return;
    ScopedValue argument;
    RValue_Assign(&argument.value, value);
    ScopedValue scratch;
    RunAccessor(setter, self, &scratch.value, &argument.value);
}

// --- Element classes ---

void Arguments_Create(RValue* out, KVObjectBase* method, int32_t count, const RValue* values, bool withoutCallee)
{
    if (count < 0 || values == nullptr) count = 0;
    KVObjectBase* arguments = Struct_CreatePlain(out);
    GCRootScope root(arguments);
    arguments->ResetFlags(OBJECT_FLAG_EXTENSIBLE);
    arguments->m_getHook = Arguments_GetProperty;
    arguments->m_className = "Arguments";
    Struct_SetReal(arguments, "length", static_cast<double>(count), PROPERTY_CONFIGURABLE | PROPERTY_WRITABLE);

    int32_t declared = DeclaredCount(method);
    auto size = static_cast<uint32_t>(declared > count ? declared : count);
    KVObjectBase* holder = Struct_Alloc(size, VALUE_UNDEFINED, OBJECT_KIND_STRUCT);
    Struct_SetObjectById(arguments, ARGUMENTS_MEMBER_ELEMENTS, holder, 0);
    for (int32_t i = count - 1; i >= 0; --i) WriteElement(holder, i, &values[i]);

    if (!withoutCallee && method != nullptr) {
        RValue callee;
        RValue_InitObject(&callee, method);
        callee.flags = PROPERTY_CONFIGURABLE | PROPERTY_WRITABLE;
        Object_NearestPutHook(arguments)(arguments, "callee", &callee, false);
    }
}

void Arguments_GetProperty(KVObjectBase* object, RValue* out, const char* name)
{
    if (object != nullptr && IsDigits(name)) {
        KVObjectBase* holder = ElementHolder(object);
        int32_t index = DigitIndex(name);
        if (holder != nullptr && index >= 0 && static_cast<uint32_t>(index) < holder->m_indexedCount) {
            const RValue* element = holder->FindVariable(index);
            if (element != nullptr) RValue_Assign(out, element);
            else RValue_SetUndefined(out);
            return;
        }
    }
    KVObjectBase_GetOwnProperty(object, out, name);
}

int32_t Arguments_PutProperty(KVObjectBase* object, const char* name, RValue* value, bool throwFlag)
{
    if (object != nullptr && IsDigits(name)) return PutElement(object, name, value);
    return PutThroughNearest(object, name, value, throwFlag, Arguments_PutProperty);
}

int32_t Array_PutProperty(KVObjectBase* object, const char* name, RValue* value, bool throwFlag)
{
    // An element write stores into the element holder, as for "Arguments".
    if (object != nullptr && IsDigits(name)) return PutElement(object, name, value);
    return PutThroughNearest(object, name, value, throwFlag, Array_PutProperty);
}

// --- Text ---

void Struct_DefaultToString(RValue* result, KVObjectBase* object)
{
    if (object == nullptr) {
        RValue_SetString(result, "null");
        return;
    }
    Text text;
    text.Add("{ ");
    bool first = true;
    // The maps are read afresh at every step: a member's text may run script
    // code that adds members.
    for (uint32_t i = 0; object->m_variableMap != nullptr && i < object->m_variableMap->capacity; ++i) {
        const VariableMapEntry entry = object->m_variableMap->entries[i];
        if (entry.hash == 0 || entry.cell == nullptr || !IsSet(entry.cell) || entry.id == kStaticsMarkerId) continue;
        const char* name = Variable_GetName(entry.id);
        if (HiddenName(name)) continue;
        ScopedValue value;
        if (RValue_Kind(entry.cell) == VALUE_UNDEFINED) RValue_SetUndefined(&value.value);
        else Array_WriteSlot(&value.value, entry.cell, object, ARRAY_NO_INDEX, false, false);
        AddMember(&text, &first, name, &value.value);
    }
    int32_t hops = 0;
    for (KVObjectBase* p = object->m_prototype; p != nullptr && hops < kMaxChain; p = p->m_prototype, ++hops) {
        for (uint32_t i = 0; p->m_variableMap != nullptr && i < p->m_variableMap->capacity; ++i) {
            const VariableMapEntry entry = p->m_variableMap->entries[i];
            if (entry.hash == 0 || entry.cell == nullptr || !Property_IsAccessor(entry.cell)) continue;
            const char* name = Variable_GetName(entry.id);
            if (HiddenName(name)) continue;
            ScopedValue value;
            Property_ReadCell(&value.value, entry.cell, object, PROPERTY_NO_INDEX);
            AddMember(&text, &first, name, &value.value);
        }
    }
    text.Add(" }");
    RValue_SetStringN(result, text.start ? text.start : "", static_cast<uint32_t>(text.position - text.start));
}
