#include "runtime/script_calls.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "runtime/compiled_code.h"
#include "runtime/error.h"
#include "runtime/function_registry.h"
#include "runtime/gc.h"
#include "runtime/gc_object_container.h"
#include "runtime/instance.h"
#include "runtime/memory_manager.h"
#include "runtime/object_base.h"
#include "runtime/object_runtime.h"
#include "runtime/runner_hooks.h"
#include "runtime/script_lookup.h"
#include "runtime/script_table.h"
#include "runtime/variable_map.h"

namespace {

constexpr const char* kWithFile = "Files/Code/Code_With";
constexpr int kWithLine = 80;
constexpr const char* kNotAMethod = "argument is not a method, unable to call";

int32_t s_pendingNew = 0;
bool s_boundOtherIsCallerSelf = true;
IntObjectMap s_staticCache = {};
// The engine's one with-collection list, reused by every with-statement.
std::vector<KVObjectBase*> s_withCollection;
std::vector<KVObjectBase*> s_scratch;

// A script's method carries the script's static struct (named after the
// script when made here) and its constructor flag.
void AttachScript(CScriptRef* method, CScript* record)
{
    if (record->m_staticStruct == nullptr) {
        record->m_staticStruct = StaticStruct_Create();
        if (record->m_name) Struct_SetClassName(record->m_staticStruct, record->m_name);
    }
    if (record->IsConstructor()) method->m_flags |= METHOD_FLAG_CONSTRUCTOR;
    method->m_staticStruct = record->m_staticStruct;
    GC_WriteBarrier(method, method->m_staticStruct);
}

std::vector<RValue*> Pointers(int32_t count, RValue* values)
{
    std::vector<RValue*> pointers(static_cast<size_t>(count > 0 ? count : 0));
    for (int32_t i = 0; i < count; ++i) pointers[static_cast<size_t>(i)] = &values[i];
    return pointers;
}

// Plain copies of pointed-to arguments: the callee does not own them.
std::vector<RValue> Contiguous(int32_t count, RValue** args)
{
    std::vector<RValue> values(static_cast<size_t>(count > 0 ? count : 0));
    for (int32_t i = 0; i < count; ++i) std::memcpy(&values[static_cast<size_t>(i)], args[i], sizeof(RValue));
    return values;
}

// --- With-blocks ---

void FillBlock(WithBlock* block, KVObjectBase** self, KVObjectBase** other, const std::vector<KVObjectBase*>& found)
{
    auto n = static_cast<int32_t>(found.size());
    block->instances = static_cast<KVObjectBase**>(
        MemoryManager_Alloc(sizeof(KVObjectBase*) * static_cast<size_t>(n), kWithFile, kWithLine, true));
    if (block->instances == nullptr) return;
    // [empty, e1, ..., e(n-1)]; en is current first, the rest are visited
    // walking back to the empty entry.
    for (int32_t i = 1; i < n; ++i) block->instances[i] = found[static_cast<size_t>(i - 1)];
    block->cursor = n;
    *self = found[static_cast<size_t>(n - 1)];
    *other = block->savedSelf;
}

// A with-statement over one object: the array holds only the empty entry.
void Single(WithBlock* block, KVObjectBase** self, KVObjectBase** other, KVObjectBase* newSelf)
{
    block->instances = static_cast<KVObjectBase**>(
        MemoryManager_Alloc(sizeof(KVObjectBase*), kWithFile, kWithLine, true));
    block->cursor = 1;
    *self = newSelf;
    *other = block->savedSelf;
}

void AddMovingToEnd(std::vector<KVObjectBase*>* list, KVObjectBase* instance)
{
    auto found = std::find(list->begin(), list->end(), instance);
    if (found != list->end()) list->erase(found);
    list->push_back(instance);
}

}  // namespace

// --- Static structs ---

KVObjectBase* StaticStruct_Create()
{
    KVObjectBase* prototype = Prototype_SharedStruct();
    KVObjectBase* object = Struct_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
    object->ResetFlags(OBJECT_FLAG_EXTENSIBLE);
    object->m_className = "[[Method]]";
    object->m_prototype = prototype;
    GC_WriteBarrier(object, prototype);
    GCObjectContainer_Add(object);
    return object;
}

void Struct_SetClassName(KVObjectBase* object, const char* name)
{
    if (object == nullptr || (object->m_flags & OBJECT_FLAG_CLASS_NAMED) != 0) return;
    object->m_className = name;
    object->m_flags |= OBJECT_FLAG_CLASS_NAMED;
}

KVObjectBase* Script_GetStatic(int32_t index)
{
    if (index < FUNCTION_INDEX_SCRIPT_BASE) return nullptr;
    int32_t number = index - FUNCTION_INDEX_SCRIPT_BASE;
    if (s_staticCache.entries == nullptr) s_staticCache.Init(8);
    if (KVObjectBase* cached = s_staticCache.Find(number)) return cached;
    CScript* record = Script_GetRecord(number);
    // Bytecode code objects would carry static structs of their own; this
    // build runs none.
    if (record == nullptr) return nullptr;
    if (record->m_staticStruct == nullptr) record->m_staticStruct = StaticStruct_Create();
    s_staticCache.Insert(number, record->m_staticStruct);
    return record->m_staticStruct;
}

void Script_ClearStaticCache()
{
    if (s_staticCache.entries != nullptr) s_staticCache.Release();
}

// --- Constructors ---

void Constructor_Enter(KVObjectBase* self, KVObjectBase* staticStruct)
{
    if (--s_pendingNew < 0) {
        // Outside "new" the counter stays at 0, whatever the report does.
        s_pendingNew = 0;
        Error_Raise("calling a constructor directly - constructors should only be called using new\n");
    }
    if (self == nullptr) return;
    self->m_prototype = staticStruct;
    if (staticStruct) GC_WriteBarrier(self, staticStruct);
}

int32_t Constructor_PendingNew() { return s_pendingNew; }
void Constructor_SetPendingNew(int32_t count) { s_pendingNew = count; }

void Struct_Construct(RValue* result, KVObjectBase* self, KVObjectBase* other, const RValue* constructor,
                      int32_t argc, RValue** args)
{
    // The "new" operator's own form: the constructor first, then the
    // arguments, as plain copies it does not own.
    if (argc < 0) argc = 0;
    std::vector<RValue> values(static_cast<size_t>(argc) + 1);
    std::memcpy(&values[0], constructor, sizeof(RValue));
    for (int32_t i = 0; i < argc; ++i) std::memcpy(&values[static_cast<size_t>(i) + 1], args[i], sizeof(RValue));
    Struct_NewBSLObject(result, self, other, argc + 1, values.data());
}

// --- Structs, Locals and methods ---

void Struct_New(RValue* value)
{
    KVObjectBase* object =
        Struct_Alloc(static_cast<uint32_t>(std::max(Code_VariableIdCapacity(), 0)), VALUE_UNSET, OBJECT_KIND_STRUCT);
    RValue_SetObject(value, object);
}

KVObjectBase* Locals_Create(int32_t count)
{
    if (count <= 0) return nullptr;
    KVObjectBase* locals = Struct_Alloc(static_cast<uint32_t>(count), VALUE_UNSET, OBJECT_KIND_STRUCT);
    locals->m_className = "Locals";
    locals->m_prototype = nullptr;
    return locals;
}

CScriptRef* Method_OfValue(const RValue* value)
{
    if (RValue_Kind(value) != VALUE_OBJECT || value->obj == nullptr || value->obj->Kind() != OBJECT_KIND_METHOD)
        return nullptr;
    return static_cast<CScriptRef*>(value->obj);
}

KVObjectBase* Method_BoundSelf(const CScriptRef* method)
{
    if (RValue_Kind(&method->m_boundSelf) == VALUE_OBJECT && method->m_boundSelf.obj != nullptr)
        return method->m_boundSelf.obj;
    return nullptr;
}

void Method_NewEmpty(RValue* value)
{
    auto* method = new CScriptRef(static_cast<uint32_t>(std::max(Code_VariableIdCapacity(), 0)), VALUE_UNSET);
    RValue_SetObject(value, method);
}

void Method_Create(RValue* value, CompiledScriptFunction function, KVObjectBase* boundSelf)
{
    Method_NewEmpty(value);
    auto* method = static_cast<CScriptRef*>(value->obj);
    if (boundSelf != nullptr) {
        RValue_InitObject(&method->m_boundSelf, boundSelf);
        GC_WriteBarrier(method, boundSelf);
    }
    method->m_compiledFunction = function;
    if (CScript* record = Script_FindByFunction(function)) AttachScript(method, record);
}

bool Function_IndexIsValid(int32_t index)
{
    if (index >= 0 && index < Function_Count()) return true;
    if (index > FUNCTION_INDEX_EXTENSION_BASE)
        return Extension_GetFunctionName(index - FUNCTION_INDEX_EXTENSION_BASE) != nullptr;
    if (index >= FUNCTION_INDEX_SCRIPT_BASE) return Script_GetRecord(index - FUNCTION_INDEX_SCRIPT_BASE) != nullptr;
    return false;
}

bool Method_SetFromFunctionIndex(RValue* value, int32_t index)
{
    if (!Function_IndexIsValid(index)) return false;
    if (index >= 0 && index < Function_Count()) {
        Method_NewEmpty(value);
        auto* method = static_cast<CScriptRef*>(value->obj);
        Function_GetDetails(index, nullptr, &method->m_builtinFunction, &method->m_builtinArgumentCount);
        return true;
    }
    if (index > FUNCTION_INDEX_EXTENSION_BASE) {
        Method_NewEmpty(value);
        static_cast<CScriptRef*>(value->obj)->m_extensionIndex = index - FUNCTION_INDEX_EXTENSION_BASE;
        return true;
    }
    CScript* record = Script_GetRecord(index - FUNCTION_INDEX_SCRIPT_BASE);
    if (record->m_compiledRow != nullptr && !record->m_compiledRow->function.IsNull()) {
        Method_Create(value, record->m_compiledRow->function.AsScript(), nullptr);
        return true;
    }
    // A script without a compiled function runs as bytecode.
    Method_NewEmpty(value);
    auto* method = static_cast<CScriptRef*>(value->obj);
    method->m_bytecodeFunction = record;
    AttachScript(method, record);
    return true;
}

bool Method_SetFromFunctionName(RValue* value, const char* name)
{
    int32_t index = -1;
    if (name == nullptr || !Function_Find(name, &index)) return false;
    return Method_SetFromFunctionIndex(value, index);
}

// --- Calls ---

void Method_SetBoundOtherIsCallerSelf(bool callerSelf) { s_boundOtherIsCallerSelf = callerSelf; }
bool Method_BoundOtherIsCallerSelf() { return s_boundOtherIsCallerSelf; }

void Method_CallValue(KVObjectBase* self, KVObjectBase* other, RValue* result, int32_t argc, const RValue* callee,
                      RValue** args)
{
    if (argc < 0) argc = 0;
    ScopedValue byIndex;
    bool throughIndex = false;
    switch (RValue_Kind(callee)) {
    case VALUE_REF:
        if (Ref_TypeCode(callee) != REFTYPE_SCRIPT) {
            Error_Raise("%s", kNotAMethod);
            return;
        }
        [[fallthrough]];
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL: {
        int32_t index = RValue_ToInt32(callee);
        if (!Method_SetFromFunctionIndex(&byIndex.value, index)) {
            Error_Raise("attempting to call invalid function with script index %d", index);
            Error_Raise("%s", kNotAMethod);
            return;
        }
        callee = &byIndex.value;
        throughIndex = true;
        break;
    }
    case VALUE_OBJECT:
        break;
    default:
        Error_Raise("%s", kNotAMethod);
        return;
    }
    CScriptRef* method = Method_OfValue(callee);
    if (method == nullptr) {
        Error_Raise("%s", kNotAMethod);
        return;
    }
    RValue_Release(result);
    RValue_InitUndefined(result);
    if (KVObjectBase* bound = Method_BoundSelf(method)) {
        if (!throughIndex && s_boundOtherIsCallerSelf) other = self;
        self = bound;
    }
    if (method->m_compiledFunction != nullptr) {
        method->m_compiledFunction(self, other, result, argc, args);
        return;
    }
    std::vector<RValue> values = Contiguous(argc, args);
    if (method->m_extensionIndex < 0) Method_Invoke(self, other, result, method, argc, values.data());
    else Extension_CallFunction(self, other, method->m_extensionIndex, argc, values.data(), result);
}

int32_t Method_Invoke(KVObjectBase* self, KVObjectBase* other, RValue* result, CScriptRef* method, int32_t count,
                      RValue* values)
{
    if (method == nullptr) return 0;
    if (count < 0) count = 0;
    if (method->m_bytecodeFunction != nullptr) {
        auto* record = static_cast<CScript*>(method->m_bytecodeFunction);
        Error_Raise("unable to call %s: bytecode functions need the bytecode engine, which this build does not have",
                    record->m_name ? record->m_name : "<unnamed>");
        return 0;
    }
    // Self is not pushed on the root stack for the call: what the called code
    // makes lives in its locals, its stack and its result, none of which is
    // stored into self, and its stores into objects push their own container.
    // With self on top, each struct or array it made was recorded as held by
    // self (the global struct, an old instance) and stayed in the young
    // generation's remembered set, alive until a full collection.
    if (method->m_builtinFunction != nullptr) {
        // Self is any object here; built-ins that need an instance check its kind.
        Function_CallPadded(method->m_builtinFunction, method->m_builtinArgumentCount,
                            reinterpret_cast<CInstance*>(self), reinterpret_cast<CInstance*>(other), result, count,
                            values);
    } else if (method->m_compiledFunction != nullptr) {
        std::vector<RValue*> pointers = Pointers(count, values);
        method->m_compiledFunction(self, other, result, count, pointers.data());
    } else if (method->m_extensionIndex >= 0) {
        Extension_CallFunction(self, other, method->m_extensionIndex, count, values, result);
    }
    return Exception_IsUnwinding() ? 2 : 0;
}

bool Extension_CallFunction(KVObjectBase* /*self*/, KVObjectBase* /*other*/, int32_t index, int32_t /*count*/,
                            RValue* /*values*/, RValue* /*result*/)
{
    Error_Raise("unable to call extension function %d: no extension package is loaded", index);
    return false;
}

void String_FormatDirect(KVObjectBase* self, KVObjectBase* other, RValue* result, int32_t argc, RValue** args)
{
    if (argc < 0) argc = 0;
    std::vector<RValue> values = Contiguous(argc, args);
    RValue_Release(result);
    RValue_InitUndefined(result);
    int32_t index = -1;
    if (!Function_Find("@@string@@", &index) || index < 0 || index >= Function_Count()) {
        Error_Raise("unknown built-in function %s", "@@string@@");
        return;
    }
    BuiltinFunction function = nullptr;
    int32_t argumentCount = -1;
    Function_GetDetails(index, nullptr, &function, &argumentCount);
    Function_CallPadded(function, argumentCount, reinterpret_cast<CInstance*>(self),
                        reinterpret_cast<CInstance*>(other), result, argc, values.data());
}

// --- With-blocks ---

int32_t With_Begin(WithBlock* block, KVObjectBase** self, KVObjectBase** other, const RValue* target)
{
    block->savedSelf = *self;
    block->savedOther = *other;
    block->instances = nullptr;
    block->cursor = 0;
    int32_t n;
    switch (RValue_Kind(target)) {
    case VALUE_UNDEFINED:
        return -1;
    case VALUE_OBJECT:
        if (target->obj == nullptr) return -1;
        Single(block, self, other, target->obj);
        return 1;
    case VALUE_REAL:
    case VALUE_STRING:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL:
    case VALUE_REF:
        n = RValue_ToInt32(target);
        if (n == -9) n = -4;
        break;
    default:
        Error_Raise("invalid with reference");
        return 0;
    }
    switch (n) {
    case -1:
    case -6:
        Single(block, self, other, *self);
        return 1;
    case -2:
        Single(block, self, other, block->savedOther);
        return 1;
    case -3: {
        WithInstanceSource* source = WithInstances_Source();
        s_scratch.clear();
        if (source == nullptr || !source->ActiveInstances(&s_scratch)) return -1;
        s_withCollection.clear();
        for (KVObjectBase* instance : s_scratch)
            if (WithInstances_IsLive(instance)) s_withCollection.push_back(instance);
        if (s_withCollection.empty()) return 0;
        FillBlock(block, self, other, s_withCollection);
        return static_cast<int32_t>(s_withCollection.size());
    }
    case -4:
    case -5:
    case -7:
        return -1;
    default:
        break;
    }
    if (n < 0) return 0;  // -8 and below -9
    if (n < FUNCTION_INDEX_SCRIPT_BASE) return With_CollectObjectInstances(block, self, other, n);
    KVObjectBase* instance = WithInstances_FindLive(n);
    if (instance == nullptr) return 0;
    Single(block, self, other, instance);
    return 1;
}

bool With_Next(WithBlock* block, KVObjectBase** self)
{
    if (block->instances == nullptr || block->cursor <= 1) return false;
    --block->cursor;
    *self = block->instances[block->cursor];
    return true;
}

void With_End(WithBlock* block, KVObjectBase** self, KVObjectBase** other)
{
    With_Free(block);
    *self = block->savedSelf;
    *other = block->savedOther;
}

void With_Free(WithBlock* block)
{
    MemoryManager_Free(block->instances);
    block->instances = nullptr;
}

int32_t With_CollectObjectInstances(WithBlock* block, KVObjectBase** self, KVObjectBase** other,
                                    int32_t objectIndex)
{
    s_withCollection.clear();
    WithInstanceSource* source = WithInstances_Source();
    if (source == nullptr || !source->ObjectExists(objectIndex)) return 0;
    s_scratch.clear();
    source->ObjectInstances(objectIndex, &s_scratch);
    for (KVObjectBase* instance : s_scratch)
        if (WithInstances_IsLive(instance)) AddMovingToEnd(&s_withCollection, instance);
    s_scratch.clear();
    source->PendingObjectChanges(&s_scratch);
    source->PendingActivations(&s_scratch);
    for (KVObjectBase* instance : s_scratch)
        if (WithInstances_IsLive(instance) && source->IsInstanceOf(instance, objectIndex))
            AddMovingToEnd(&s_withCollection, instance);
    if (s_withCollection.empty()) return 0;
    FillBlock(block, self, other, s_withCollection);
    return static_cast<int32_t>(s_withCollection.size());
}
