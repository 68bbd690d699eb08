#include "data/methods/method_values.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "runtime/compiled_code.h"
#include "runtime/function_registry.h"
#include "runtime/gc.h"
#include "runtime/gc_object_container.h"
#include "runtime/instance.h"
#include "runtime/object_base.h"
#include "runtime/runner_hooks.h"
#include "runtime/script_calls.h"
#include "runtime/script_lookup.h"
#include "runtime/script_ref.h"
#include "runtime/script_table.h"
#include "runtime/variable_names.h"

namespace {

constexpr uint32_t kOccupied = 0x80000000u;
constexpr int32_t kInitialCapacity = 8;
constexpr int32_t kLongProbe = 16;
constexpr const char* kScriptPrefix = "bsl_Script_";
constexpr size_t kScriptPrefixLength = 11;

CScriptRef* AsMethod(KVObjectBase* object)
{
    return object != nullptr && object->Kind() == OBJECT_KIND_METHOD ? dynamic_cast<CScriptRef*>(object) : nullptr;
}

void Bind(CScriptRef* method, KVObjectBase* context)
{
    if (context == nullptr) return;
    RValue_InitObject(&method->m_boundSelf, context);
    method->m_boundSelf.flags = 0;
    GC_WriteBarrier(method, context);
}

// The static struct of a script, made and named on first use.
KVObjectBase* StaticStructOf(CScript* record)
{
    if (record->m_staticStruct == nullptr) {
        record->m_staticStruct = StaticStruct_Create();
        if (record->m_name) Struct_SetClassName(record->m_staticStruct, record->m_name);
    }
    return record->m_staticStruct;
}

// A new method of the script, bound to the context when there is one.
void MakeScriptMethod(RValue* out, CScript* record, KVObjectBase* context)
{
    if (record->m_compiledRow != nullptr && !record->m_compiledRow->function.IsNull()) {
        Method_Create(out, record->m_compiledRow->function.AsScript(), context);
        return;
    }
    Method_NewEmpty(out);
    auto* method = static_cast<CScriptRef*>(out->obj);
    method->m_bytecodeFunction = record;
    if (record->IsConstructor()) method->m_flags |= METHOD_FLAG_CONSTRUCTOR;
    method->m_staticStruct = StaticStructOf(record);
    GC_WriteBarrier(method, method->m_staticStruct);
    Bind(method, context);
}

// Whether a cached method still is what its index names: alive in the root
// container and, for a built-in, wrapping the row's function.
bool CachedIsCurrent(int32_t f, KVObjectBase* object)
{
    GCObjectContainer* root = GCObjectContainer_Root();
    if (root == nullptr || !root->m_objects.Contains(object)) return false;
    CScriptRef* method = AsMethod(object);
    if (method == nullptr) return false;
    if (f >= 0 && f < Function_Count()) {
        BuiltinFunction function = nullptr;
        Function_GetDetails(f, nullptr, &function, nullptr);
        return method->m_builtinFunction == function;
    }
    return true;
}

void CacheUnbound(int32_t f, RValue* method)
{
    Method_UnboundCache().Insert(f, method->obj);
    GCObjectContainer_Add(method->obj);
}

// toString of every method: "function", then a space and the name.
RValue* MethodToString(KVObjectBase* self, KVObjectBase* /*other*/, RValue* result, int32_t /*argc*/,
                       RValue** /*args*/)
{
    const char* name = Method_FunctionName(AsMethod(self));
    std::string text = "function";
    if (name != nullptr && *name != '\0') {
        text += ' ';
        text += name;
    }
    RValue_SetStringN(result, text.data(), static_cast<uint32_t>(text.size()));
    return result;
}

}  // namespace

// --- MethodCache ---

MethodCache::~MethodCache() { std::free(m_entries); }

uint32_t MethodCache::HashOf(int32_t key)
{
    return (1u - static_cast<uint32_t>(key) * 0x61C8864Fu) & 0x7FFFFFFFu;
}

KVObjectBase* MethodCache::Find(int32_t key) const
{
    if (m_capacity == 0) return nullptr;
    const uint32_t mask = static_cast<uint32_t>(m_capacity - 1);
    const uint32_t hash = HashOf(key);
    uint32_t slot = hash & mask;
    for (int32_t distance = 0; distance < m_capacity; ++distance, slot = (slot + 1) & mask) {
        const Entry& entry = m_entries[slot];
        if (entry.hash == 0) return nullptr;
        if (entry.key == key && (entry.hash & ~kOccupied) == hash) return entry.method;
        // Robin-hood order: an entry nearer its home than we are to ours ends
        // the run in which the key could lie.
        uint32_t own = (slot - ((entry.hash & ~kOccupied) & mask)) & mask;
        if (own < static_cast<uint32_t>(distance)) return nullptr;
    }
    return nullptr;
}

void MethodCache::Insert(int32_t key, KVObjectBase* method)
{
    if (m_capacity == 0) {
        m_entries = static_cast<Entry*>(std::calloc(kInitialCapacity, sizeof(Entry)));
        if (m_entries == nullptr) return;
        m_capacity = kInitialCapacity;
    }
    if (m_count > static_cast<int32_t>(m_capacity * 0.6) ||
        (m_longestProbe > kLongProbe && m_count > static_cast<int32_t>(m_capacity * 0.4)))
        Grow();
    Place({method, key, HashOf(key) | kOccupied});
}

void MethodCache::Place(Entry entry)
{
    const uint32_t mask = static_cast<uint32_t>(m_capacity - 1);
    uint32_t slot = (entry.hash & ~kOccupied) & mask;
    int32_t distance = 0;
    for (int32_t steps = 0; steps <= m_capacity; ++steps, ++distance, slot = (slot + 1) & mask) {
        Entry& here = m_entries[slot];
        if (here.hash == 0) {
            here = entry;
            ++m_count;
            if (distance > m_longestProbe) m_longestProbe = distance;
            return;
        }
        if (here.hash == entry.hash && here.key == entry.key) {
            here.method = entry.method;
            return;
        }
        auto own = static_cast<int32_t>((slot - ((here.hash & ~kOccupied) & mask)) & mask);
        if (own < distance) {
            std::swap(here, entry);
            if (distance > m_longestProbe) m_longestProbe = distance;
            distance = own;
        }
    }
}

void MethodCache::Grow()
{
    Entry* old = m_entries;
    int32_t oldCapacity = m_capacity;
    auto* grown = static_cast<Entry*>(std::calloc(static_cast<size_t>(oldCapacity) * 2, sizeof(Entry)));
    if (grown == nullptr) return;
    m_entries = grown;
    m_capacity = oldCapacity * 2;
    m_count = 0;
    m_longestProbe = 0;
    for (int32_t i = 0; i < oldCapacity; ++i)
        if (old[i].hash != 0) Place(old[i]);
    std::free(old);
}

void MethodCache::Clear()
{
    std::free(m_entries);
    m_entries = nullptr;
    m_capacity = 0;
    m_count = 0;
    m_longestProbe = 0;
}

MethodCache& Method_UnboundCache()
{
    static MethodCache cache;
    return cache;
}

void Method_ClearUnboundCache() { Method_UnboundCache().Clear(); }

// --- Making methods ---

bool Method_FromFunctionIndex(RValue* out, int32_t f, KVObjectBase* context)
{
    RValue_SetUndefined(out);
    if (context == nullptr) {
        KVObjectBase* cached = Method_UnboundCache().Find(f);
        if (cached != nullptr && CachedIsCurrent(f, cached)) {
            RValue_SetObject(out, cached);
            return true;
        }
    }
    if (f == -1) return false;
    if (f >= 0 && f < Function_Count()) {
        if (!Method_SetFromFunctionIndex(out, f)) return false;
        if (context != nullptr) Bind(static_cast<CScriptRef*>(out->obj), context);
        else CacheUnbound(f, out);
        return true;
    }
    if (f & 0x01000000) return false;
    CScript* record = f >= FUNCTION_INDEX_SCRIPT_BASE ? Script_GetRecord(f - FUNCTION_INDEX_SCRIPT_BASE)
                                                      : Script_RecordForIndexCached(f);
    if (record != nullptr) {
        MakeScriptMethod(out, record, context);
        if (context == nullptr) CacheUnbound(f, out);
        return true;
    }
    if (f > FUNCTION_INDEX_EXTENSION_BASE && Extension_GetFunctionName(f - FUNCTION_INDEX_EXTENSION_BASE) != nullptr &&
        Method_SetFromFunctionIndex(out, f)) {
        if (context != nullptr) Bind(static_cast<CScriptRef*>(out->obj), context);
        else CacheUnbound(f, out);
        return true;
    }
    return false;
}

void Method_Rebind(RValue* out, const RValue* method, KVObjectBase* context)
{
    auto* source = AsMethod(method->obj);
    if (source == nullptr) {
        RValue_SetUndefined(out);
        return;
    }
    if (CScript* record = Method_ScriptRecord(source)) {
        MakeScriptMethod(out, record, context);
        return;
    }
    if (source->m_builtinFunction != nullptr || source->m_extensionIndex >= 0 ||
        source->m_compiledFunction == nullptr) {
        RValue_Assign(out, method);
        return;
    }
    // A compiled function outside the script table (an inline function)
    // still binds: a copy of the method on the new self.
    Method_NewEmpty(out);
    auto* copy = static_cast<CScriptRef*>(out->obj);
    copy->m_compiledFunction = source->m_compiledFunction;
    copy->m_flags |= source->m_flags & METHOD_FLAG_CONSTRUCTOR;
    copy->m_staticStruct = source->m_staticStruct;
    if (copy->m_staticStruct) GC_WriteBarrier(copy, copy->m_staticStruct);
    Bind(copy, context);
}

KVObjectBase* Method_ContextForId(int32_t id, CInstance* self, CInstance* other)
{
    // Self and other may be structs, and the global struct is no instance:
    // the iterator only knows instances.
    if (id == INSTANCE_ID_GLOBAL) return GC_GlobalObject();
    if (id == INSTANCE_ID_SELF) return self;
    if (id == INSTANCE_ID_OTHER) return other;
    const WorldHooks& world = Runtime_WorldHooks();
    return world.firstNamed != nullptr ? world.firstNamed(id, self, other) : nullptr;
}

// --- Taking methods apart ---

CScript* Method_ScriptRecord(const CScriptRef* method)
{
    if (method == nullptr) return nullptr;
    if (method->m_bytecodeFunction != nullptr) return static_cast<CScript*>(method->m_bytecodeFunction);
    if (method->m_compiledFunction != nullptr) return Script_FindByFunction(method->m_compiledFunction);
    return nullptr;
}

int32_t Method_GetFunctionIndex(const KVObjectBase* object)
{
    const CScriptRef* method = AsMethod(const_cast<KVObjectBase*>(object));
    if (method == nullptr) return -1;
    if (method->m_bytecodeFunction != nullptr || method->m_compiledFunction != nullptr) {
        for (int32_t n = Script_Count() - 1; n >= 0; --n) {
            CScript* record = Script_GetRecord(n);
            if (record == nullptr) continue;
            bool same = method->m_bytecodeFunction != nullptr
                            ? record == method->m_bytecodeFunction
                            : record->m_compiledRow != nullptr &&
                                  record->m_compiledRow->function.AsScript() == method->m_compiledFunction;
            if (same) return FUNCTION_INDEX_SCRIPT_BASE + n;
        }
        return -1;
    }
    if (method->m_builtinFunction != nullptr) {
        for (int32_t row = Function_Count() - 1; row >= 0; --row) {
            BuiltinFunction function = nullptr;
            Function_GetDetails(row, nullptr, &function, nullptr);
            if (function == method->m_builtinFunction) return row;
        }
    }
    return -1;
}

const char* Method_FunctionName(const CScriptRef* method)
{
    if (method == nullptr) return nullptr;
    if (CScript* record = Method_ScriptRecord(method)) {
        const char* name = record->m_name;
        if (name != nullptr && std::strncmp(name, kScriptPrefix, kScriptPrefixLength) == 0)
            name += kScriptPrefixLength;
        return name;
    }
    if (method->m_extensionIndex >= 0) return Extension_GetFunctionName(method->m_extensionIndex);
    int32_t row = Method_GetFunctionIndex(method);
    if (row < 0 || row >= Function_Count()) return nullptr;
    const char* name = nullptr;
    Function_GetDetails(row, &name, nullptr, nullptr);
    return name;
}

void Method_PreparePrototype()
{
    KVObjectBase* prototype = Prototype_SharedMethod();
    if (prototype == nullptr || Struct_FindMember(prototype, "toString") != nullptr) return;
    RValue toString;
    RValue_InitUndefined(&toString);
    Method_Create(&toString, MethodToString, nullptr);
    Struct_SetValue(prototype, "toString", &toString, 0);
    RValue_Release(&toString);
}
