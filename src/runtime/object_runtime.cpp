#include "runtime/object_runtime.h"

#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/array.h"
#include "runtime/builtin_args.h"
#include "runtime/error.h"
#include "runtime/function_registry.h"
#include "runtime/gc.h"
#include "runtime/gc_object_container.h"
#include "runtime/instance.h"
#include "runtime/memory_manager.h"
#include "runtime/object_base.h"
#include "runtime/primitive_conversions.h"
#include "runtime/property_model.h"
#include "runtime/runner_hooks.h"
#include "runtime/runtime_settings.h"
#include "runtime/script_calls.h"
#include "runtime/script_ref.h"
#include "runtime/script_table.h"
#include "runtime/struct_object.h"
#include "runtime/variable_access.h"
#include "runtime/variable_names.h"

namespace {

constexpr size_t kScriptPrefixLength = 11;
constexpr int32_t kMaxChain = 1024;

RValue s_exception = {{0.0}, 0, VALUE_UNDEFINED};
bool s_pending = false;
bool s_unwinding = false;
const BytecodeExceptionHooks* s_hooks = nullptr;

// Sets the pending-new counter to 1 around a constructor call and restores
// it on every exit.
class PendingNewScope {
public:
    PendingNewScope() : m_saved(Constructor_PendingNew()) { Constructor_SetPendingNew(1); }
    ~PendingNewScope() { Constructor_SetPendingNew(m_saved); }
    PendingNewScope(const PendingNewScope&) = delete;
    PendingNewScope& operator=(const PendingNewScope&) = delete;

private:
    int32_t m_saved;
};

// Counted copies of values, released on every exit.
class CopiedValues {
public:
    CopiedValues(int32_t count, const RValue* values) : m_values(static_cast<size_t>(count > 0 ? count : 0))
    {
        for (size_t i = 0; i < m_values.size(); ++i) {
            RValue_InitUndefined(&m_values[i]);
            RValue_Copy(&m_values[i], &values[i]);
        }
    }
    ~CopiedValues()
    {
        for (RValue& value : m_values) {
            RValue_Release(&value);
            RValue_InitUndefined(&value);
        }
    }
    CopiedValues(const CopiedValues&) = delete;
    CopiedValues& operator=(const CopiedValues&) = delete;
    RValue* data() { return m_values.empty() ? nullptr : m_values.data(); }

private:
    std::vector<RValue> m_values;
};

// --- Natives of the shared prototypes ---

void StructToString(RValue* result, CInstance* self, CInstance* /*other*/, int /*argc*/, RValue* /*args*/)
{
    Struct_DefaultToString(result, reinterpret_cast<KVObjectBase*>(self));
}

// The text of an "Error": its name, then ": " and its message when it has one.
void ErrorToString(RValue* result, CInstance* self, CInstance* /*other*/, int /*argc*/, RValue* /*args*/)
{
    auto* error = reinterpret_cast<KVObjectBase*>(self);
    const RValue* name = Struct_FindMember(error, "name");
    const RValue* message = Struct_FindMember(error, "message");
    std::string text = name ? RValue_TextOrEmpty(name) : "Error";
    const char* messageText = message ? RValue_TextOrEmpty(message) : "";
    if (*messageText != '\0') text += std::string(": ") + messageText;
    RValue_SetStringN(result, text.data(), static_cast<uint32_t>(text.size()));
}

// The construct hook of constructor "Function" objects.
void ConstructPlain(RValue* result, CInstance* /*self*/, CInstance* /*other*/, int /*argc*/, RValue* /*args*/)
{
    Struct_CreatePlain(result);
}

// The prototype of "Error" objects: one per error, so that nothing engine-held
// can outlive a collection of the shared prototypes.
KVObjectBase* NewErrorPrototype()
{
    KVObjectBase* prototype = Struct_Alloc(0, VALUE_UNSET, OBJECT_KIND_NATIVE_PROTOTYPE);
    prototype->ResetFlags(OBJECT_FLAG_EXTENSIBLE);
    prototype->m_className = "[[Error]]";
    Object_SetDefaultHooks(prototype);
    GCRootScope root(prototype);
    KVObjectBase* toString = Function_CreateObject(ErrorToString, 0, false);
    Struct_SetObject(prototype, "toString", toString, PROPERTY_CONFIGURABLE | PROPERTY_WRITABLE);
    return prototype;
}

// The constructor a script index names: the global member of the script's
// name, made a method of the script when the global struct has none yet.
bool ConstructorFromScriptIndex(int32_t index, KVObjectBase* self, KVObjectBase* other, RValue* out)
{
    CScript* record = index >= FUNCTION_INDEX_SCRIPT_BASE ? Script_GetRecord(index - FUNCTION_INDEX_SCRIPT_BASE)
                                                          : nullptr;
    if (record == nullptr || record->m_name == nullptr) return false;
    const char* name = record->m_name;
    name += std::strlen(name) >= kScriptPrefixLength ? kScriptPrefixLength : std::strlen(name);
    KVObjectBase* global = GC_GlobalObject();
    const RValue* member = global != nullptr ? Struct_FindMember(global, name) : nullptr;
    if (member != nullptr && RValue_Kind(member) != VALUE_UNSET) {
        RValue_Assign(out, member);
        return true;
    }
    if (!Method_FromIndexUnbound(out, index, self, other)) return false;
    if (global != nullptr) Struct_SetValue(global, name, out, 0);
    return true;
}

void WriteArray(RValue* result, KVObjectBase* self, int32_t count, const RValue* const* values, bool lastFirst,
                bool raiseCount)
{
    RValue_Release(result);
    result->flags = 0;
    result->kind = VALUE_ARRAY;
    result->arr = Array_Create();
    if (raiseCount) ++result->arr->count;
    GC_WriteBarrier(GC_PeekRoot(), result->arr->holder);
    struct OwnerScope {
        int64_t saved = g_CurrentOwnerToken;
        OwnerScope() { g_CurrentOwnerToken = 0; }
        ~OwnerScope() { g_CurrentOwnerToken = saved; }
    } owner;
    GCRootScope root(self);
    for (int32_t n = 0; n < count; ++n) {
        int32_t i = lastFirst ? count - 1 - n : n;
        Array_SetAt(result, values[i], self, i);
    }
}

void KeepException(bool keep)
{
    if (RValue_Kind(&s_exception) != VALUE_OBJECT || s_exception.obj == nullptr) return;
    if (keep) GCObjectContainer_Add(s_exception.obj);
    else GCObjectContainer_Remove(s_exception.obj);
}

void SetException(const RValue* value)
{
    KeepException(false);
    RValue_Assign(&s_exception, value);
    // While it is pending nothing else may reference it: the root container
    // keeps it alive.
    KeepException(true);
}

}  // namespace

// --- Shared prototypes and "Function" objects ---

KVObjectBase* Prototype_CreateFunction()
{
    Variable_FindOrAddSlot("toString");
    Variable_FindOrAddSlot("length");
    KVObjectBase* prototype = Prototype_SharedStruct();
    if (KVObjectBase* global = GC_GlobalObject()) GC_WriteBarrier(global, prototype);
    return prototype;
}

void Prototype_InitStruct(KVObjectBase* prototype)
{
    if (prototype == nullptr) return;
    prototype->ResetFlags(OBJECT_FLAG_EXTENSIBLE);
    prototype->m_prototype = nullptr;
    prototype->m_className = "struct";
    Object_SetDefaultHooks(prototype);
    Struct_SetObject(prototype, "toString", Function_CreateDefaultToString(),
                     PROPERTY_CONFIGURABLE | PROPERTY_WRITABLE);
}

KVObjectBase* Function_CreateDefaultToString() { return Function_CreateObject(StructToString, 0, false); }

KVObjectBase* Function_CreateObject(BuiltinFunction function, int32_t length, bool isConstructor)
{
    auto* method = new CScriptRef(0, VALUE_UNSET);
    method->ResetFlags(OBJECT_FLAG_EXTENSIBLE | (isConstructor ? METHOD_FLAG_CONSTRUCTOR : 0));
    method->m_className = "Function";
    Object_SetDefaultHooks(method);
    method->m_builtinFunction = function;
    method->m_instanceOfHook = Function_InstanceOf;
    if (isConstructor) method->m_constructHook = ConstructPlain;
    RValue count;
    RValue_InitUndefined(&count);
    RValue_SetInt32(&count, length);
    Struct_SetValue(method, "length", &count, 0);
    return method;
}

int32_t Function_InstanceOf(KVObjectBase* function, const RValue* value)
{
    if (function == nullptr || RValue_Kind(value) != VALUE_OBJECT || value->obj == nullptr) return 0;
    const RValue* prototype = function->FindVariable(0);
    if (prototype == nullptr || RValue_Kind(prototype) != VALUE_OBJECT) return 2;
    int32_t hops = 0;
    for (KVObjectBase* p = value->obj->m_prototype; p != nullptr && hops < kMaxChain; p = p->m_prototype, ++hops)
        if (p == prototype->obj) return 1;
    return 0;
}

// --- Calls ---

bool Method_FromIndexUnbound(RValue* out, int32_t index, KVObjectBase* self, KVObjectBase* other)
{
    int32_t methodRow = -1;
    if (!Function_Find("method", &methodRow) || methodRow < 0 || methodRow >= Function_Count())
        return Method_SetFromFunctionIndex(out, index);
    // An object value without object as the context: an unbound method.
    RValue context;
    RValue_InitObject(&context, nullptr);
    RValue function;
    RValue_InitReal(&function, static_cast<double>(index));
    RValue* args[2] = {&context, &function};
    Function_CallBuiltin(reinterpret_cast<CInstance*>(self), reinterpret_cast<CInstance*>(other), out, 2, methodRow,
                         args);
    return true;
}

int32_t Method_CallSelfOther(KVObjectBase* self, KVObjectBase* other, RValue* result, const RValue* method,
                             int32_t count, RValue* values)
{
    CScriptRef* ref = Method_OfValue(method);
    if (ref == nullptr) return 1;
    if (KVObjectBase* bound = Method_BoundSelf(ref)) return Method_Invoke(bound, self, result, ref, count, values);
    return Method_Invoke(self, other, result, ref, count, values);
}

// --- Structs, arrays and types ---

void Struct_NewBSLObject(RValue* result, KVObjectBase* self, KVObjectBase* other, int32_t count, RValue* values)
{
    KVObjectBase* object = Struct_CreatePlain(result);
    if (count <= 0 || values == nullptr) return;

    ScopedValue constructor;
    const RValue* first = &values[0];
    uint32_t kind = RValue_Kind(first);
    if (kind == VALUE_OBJECT) {
        RValue_Assign(&constructor.value, first);
    } else if (kind == VALUE_UNSET) {
        Error_ThrowReference("Trying to find a constructor which does not exist");
        return;
    } else if (Kind_IsNumeric(kind)) {
        RValue copy = *first;
        int32_t index = KVGI32(&copy, 0);
        if (!ConstructorFromScriptIndex(index, self, other, &constructor.value))
            RValue_Assign(&constructor.value, first);
    }
    CScriptRef* method = Method_OfValue(&constructor.value);
    if (method == nullptr) {
        Error_Raise("Trying to construct something that isn't a function");
        return;
    }
    if ((method->m_flags & METHOD_FLAG_CONSTRUCTOR) == 0) Error_Raise("target function for 'new' must be a constructor");

    object->m_prototype = method->m_staticStruct;
    if (method->m_staticStruct != nullptr) GC_WriteBarrier(object, method->m_staticStruct);
    GCRootScope root(object);
    KVObjectBase* callOther = Method_BoundSelf(method);
    if (callOther == nullptr) {
        callOther = self;
        GC_WriteBarrier(method, object);
    }
    if (method->m_bytecodeFunction != nullptr) {
        const char* name = static_cast<CScript*>(method->m_bytecodeFunction)->m_name;
        object->m_className = name;
        if (object->m_prototype != nullptr) object->m_prototype->m_className = name;
    }
    PendingNewScope pending;
    ScopedValue callResult;
    int32_t argc = count - 1;
    RValue* args = values + 1;
    if (method->m_compiledFunction != nullptr) {
        std::vector<RValue*> pointers(static_cast<size_t>(argc));
        for (int32_t i = 0; i < argc; ++i) pointers[static_cast<size_t>(i)] = &args[i];
        method->m_compiledFunction(object, callOther, &callResult.value, argc, pointers.data());
        return;
    }
    CopiedValues copies(argc, args);
    Method_Invoke(object, callOther, &callResult.value, method, argc, copies.data());
}

void Function_Construct(RValue* result, KVObjectBase* /*self*/, KVObjectBase* other, int32_t count, RValue* values)
{
    if (count > 0 && values != nullptr && RValue_Kind(&values[0]) == VALUE_OBJECT) {
        CScriptRef* function = Method_OfValue(&values[0]);
        if (function == nullptr) {
            Error_Raise("Trying to construct something that isn't a function");
            return;
        }
        if (function->m_constructHook == nullptr) {
            Error_Raise("Trying to construct something that does not have a constructor");
            return;
        }
        GCRootScope root(function);
        function->m_constructHook(result, reinterpret_cast<CInstance*>(function), reinterpret_cast<CInstance*>(other),
                                  count - 1, values + 1);
        return;
    }
    if (count > 0 && values != nullptr && RValue_Kind(&values[0]) == VALUE_UNSET) {
        Error_ThrowReference("Trying to find a constructor which does not exist");
        return;
    }
    Error_Raise("Trying to construct something which isn't an object");
}

void Struct_NewFromPairs(RValue* result, int32_t count, const RValue* values)
{
    KVObjectBase* object = Struct_CreatePlain(result);
    GCRootScope root(object);
    for (int32_t i = 0; i + 1 < count; i += 2) {
        const char* name = RValue_TextOrNull(&values[i]);
        if (name == nullptr) continue;
        RValue* cell = object->GetOrAddVariable(Variable_FindOrAddSlot(name));
        RValue_Assign(cell, &values[i + 1]);
        cell->flags = PROPERTY_ENUMERABLE | PROPERTY_CONFIGURABLE | PROPERTY_WRITABLE;
    }
}

void Array_NewFromValues(RValue* result, KVObjectBase* self, int32_t count, const RValue* values)
{
    std::vector<const RValue*> pointers(static_cast<size_t>(count > 0 ? count : 0));
    for (size_t i = 0; i < pointers.size(); ++i) pointers[i] = &values[i];
    WriteArray(result, self, static_cast<int32_t>(pointers.size()), pointers.data(), true, true);
}

RValue* Array_CreateFromValues(RValue* out, KVObjectBase* self, int32_t count, ...)
{
    std::vector<const RValue*> pointers(static_cast<size_t>(count > 0 ? count : 0));
    va_list args;
    va_start(args, count);
    for (size_t i = 0; i < pointers.size(); ++i) pointers[i] = va_arg(args, const RValue*);
    va_end(args);
    WriteArray(out, self, static_cast<int32_t>(pointers.size()), pointers.data(), false, false);
    return out;
}

const char* RValue_TypeOfName(const RValue* value)
{
    switch (RValue_Kind(value)) {
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_REF:
        return "number";
    case VALUE_STRING:
        return "string";
    case VALUE_UNDEFINED:
    case VALUE_UNSET:
        return "undefined";
    case VALUE_OBJECT:
        return Object_IsMethod(value->obj) ? "function" : "object";
    case VALUE_NULL:
        return "object";
    case VALUE_BOOL:
        return "boolean";
    default:
        return "[[unknown]]";
    }
}

void RValue_InstanceOf(RValue* result, const RValue* left, const RValue* right)
{
    if (RValue_Kind(left) == VALUE_UNSET) {
        Error_ThrowReference("lhs of instanceof does not exist");
        return;
    }
    if (RValue_Kind(right) == VALUE_UNSET) {
        Error_ThrowReference("rhs of instanceof does not exist");
        return;
    }
    RValue_SetBool(result, 0);
    if (RValue_Kind(right) != VALUE_OBJECT) {
        Error_Raise("Trying to look for instances of something which isn't an object");
        return;
    }
    if (right->obj == nullptr) return;
    if (!Object_IsMethod(right->obj)) {
        Error_Raise("Trying to find instances of something which isn't a function (2)");
        return;
    }
    auto* function = static_cast<CScriptRef*>(right->obj);
    if (function->m_instanceOfHook == nullptr) {
        Error_Raise("Trying to find instances of something which isn't a function (1)");
        return;
    }
    int32_t found = function->m_instanceOfHook(function, left);
    if (found == 2) Error_Raise("Left-hand side of instanceof is not an object");
    else if (found == 1) RValue_SetBool(result, 1);
}

// --- Copies ---

void ObjectRuntime_CopyRef(RValue* destination, const RValue* source)
{
    destination->i64 = source->i64;
    if (RValue_IsCounted(source)) RValue_CountReference(source, RValue_BarrierRoot());
}

void RValue_CopyInit(RValue* destination, const RValue* source)
{
    std::memset(destination, 0, sizeof(RValue));
    destination->kind = source->kind;
    destination->flags = source->flags;
    ObjectRuntime_CopyRef(destination, source);
}

// --- Instances named by values ---

KVObjectBase* Instance_FindFirstById(int32_t id, KVObjectBase* self, KVObjectBase* other)
{
    if (id == INSTANCE_ID_SELF || id == INSTANCE_ID_OTHER) {
        KVObjectBase* object = id == INSTANCE_ID_SELF ? self : other;
        if (object == nullptr || object->Kind() != OBJECT_KIND_INSTANCE) return object;
        const uint32_t flags = static_cast<CInstance*>(object)->m_instFlags;
        return (flags & INSTANCE_FLAGS_GONE) == 0 ? object : nullptr;
    }
    if (id == INSTANCE_ID_GLOBAL) return GC_GlobalObject();
    const WorldHooks& world = Runtime_WorldHooks();
    return world.firstNamed != nullptr ? world.firstNamed(id, nullptr, nullptr) : nullptr;
}

KVObjectBase* Instance_FromValue(const RValue* value)
{
    switch (RValue_Kind(value)) {
    case VALUE_OBJECT:
        return value->obj;
    case VALUE_REF: {
        int32_t typeCode = Ref_TypeCode(value);
        if (typeCode != REFTYPE_OBJECT && typeCode != REFTYPE_INSTANCE) return nullptr;
        break;
    }
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL:
        break;
    default:
        return nullptr;
    }
    return Instance_FindFirstOrReport(static_cast<int32_t>(RValue_ToInt64(value)));
}

// --- Exceptions ---

const RValue* Exception_Current() { return &s_exception; }
bool Exception_IsPending() { return s_pending; }
void Exception_SetPending(bool pending) { s_pending = pending; }
bool Exception_IsUnwinding() { return s_unwinding; }
void Exception_SetUnwinding(bool unwinding) { s_unwinding = unwinding; }

void Exception_SetBytecodeHooks(const BytecodeExceptionHooks* hooks) { s_hooks = hooks; }
const BytecodeExceptionHooks* Exception_BytecodeHooks() { return s_hooks; }

void Exception_Reset()
{
    KeepException(false);
    RValue_SetUndefined(&s_exception);
    s_pending = false;
    s_unwinding = false;
}

void Exception_ThrowValue(const RValue* value)
{
    SetException(value);
    Variable_ClearNoInstanceFlag();
    Array_ClearPendingIndexError();
    s_pending = true;
    Exception_Unwind();
}

void Exception_Unwind()
{
    if (s_hooks != nullptr && s_hooks->unwindToHandler != nullptr && s_hooks->unwindToHandler()) return;
    s_unwinding = false;
    // No handler takes it: the throw ends here, natively.
    s_pending = false;
    if (RValue_Kind(&s_exception) == VALUE_OBJECT && s_exception.obj != nullptr &&
        Object_HasClassName(s_exception.obj, "KVBSLException")) {
        RValue copy;
        RValue_CopyInit(&copy, &s_exception);
        KVBSLException exception(copy);
        RValue_Release(&copy);
        throw exception;
    }
    ScopedValue text;
    RValue_ToStringValue(&text.value, &s_exception);
    const RValue* callstack = nullptr;
    if (RValue_Kind(&s_exception) == VALUE_OBJECT && s_exception.obj != nullptr)
        callstack = Struct_FindMember(s_exception.obj, "callstack");
    if (callstack != nullptr && RValue_Kind(callstack) != VALUE_UNSET) {
        ScopedValue callstackText;
        RValue_ToStringValue(&callstackText.value, callstack);
        Error_Raise("Unable to find a handler for exception %s\n%s\n", RValue_TextOrEmpty(&text.value),
                    RValue_TextOrEmpty(&callstackText.value));
        return;
    }
    Error_Raise("Unable to find a handler for exception %s\n", RValue_TextOrEmpty(&text.value));
}

void Error_ThrowReference(const char* message)
{
    ScopedValue error;
    KVObjectBase* object = Struct_CreatePlain(&error.value);
    {
        GCRootScope root(object);
        object->ResetFlags(OBJECT_FLAG_EXTENSIBLE);
        object->m_className = "Error";
        // The engine leaves "Error" objects without a prototype; one that
        // names the error makes an uncaught one readable.
        object->m_prototype = NewErrorPrototype();
        GC_WriteBarrier(object, object->m_prototype);
        Struct_SetString(object, "message", message != nullptr ? message : "", 0);
        Struct_SetString(object, "name", "ReferenceError", 0);
        Struct_SetString(object, "callstack", "", 0);
        KVObjectBase* constructorHolder = Struct_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
        constructorHolder->m_prototype = Prototype_SharedStruct();
        GC_WriteBarrier(constructorHolder, constructorHolder->m_prototype);
        Struct_SetObjectById(object, 0, constructorHolder, PROPERTY_CONFIGURABLE | PROPERTY_WRITABLE);
        Struct_SetObject(constructorHolder, "constructor", object, PROPERTY_CONFIGURABLE | PROPERTY_WRITABLE);
    }
    SetException(&error.value);
    s_pending = true;
    Exception_Unwind();
}
