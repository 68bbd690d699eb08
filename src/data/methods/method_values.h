// Method values as the method built-ins make and take them apart: binding a
// function index or a method to a struct or instance, the cache that gives
// method(undefined, f) the same object every time, the function index behind
// a method, and the "toString" of the shared method prototype.
#pragma once

#include <cstdint>

#include "runtime/rvalue.h"

class CInstance;
class CScript;
class CScriptRef;
class KVObjectBase;

// --- The cache of unbound methods ---

// An open-addressing table from function index to the unbound method made
// for it (robin-hood insertion, 16-byte entries, 8 slots to start, doubling).
// The methods in it are kept alive by the collector's root container.
class MethodCache {
public:
    MethodCache() = default;
    ~MethodCache();
    MethodCache(const MethodCache&) = delete;
    MethodCache& operator=(const MethodCache&) = delete;

    KVObjectBase* Find(int32_t key) const;
    // Adds or replaces the method of the key.
    void Insert(int32_t key, KVObjectBase* method);
    // Forgets every entry (the methods are not touched).
    void Clear();
    int32_t Count() const { return m_count; }
    int32_t Capacity() const { return m_capacity; }

private:
    struct Entry {
        KVObjectBase* method;
        int32_t key;
        uint32_t hash;  // 0 = empty
    };
    static uint32_t HashOf(int32_t key);
    void Grow();
    void Place(Entry entry);

    Entry* m_entries = nullptr;
    int32_t m_capacity = 0;
    int32_t m_count = 0;
    int32_t m_longestProbe = 0;
};

// The process-wide cache behind method(undefined, f).
MethodCache& Method_UnboundCache();
// Empties the cache: when the collector's roots or the function table are
// rebuilt (a new game cycle), its methods are no longer what the indexes name.
void Method_ClearUnboundCache();

// --- Making methods ---

// Makes `out` the method of function index f, bound to `context` (null for
// an unbound one, which is cached under f and reused). False, leaving out
// undefined, when f names nothing (-1, bit 24 set, no such script or
// extension function).
bool Method_FromFunctionIndex(RValue* out, int32_t f, KVObjectBase* context);
// Makes `out` the method that method(context, m) gives for a method object:
// a new method of m's script bound to the context, or m itself for a
// built-in's or an extension's method.
void Method_Rebind(RValue* out, const RValue* method, KVObjectBase* context);
// The object an instance-id context names for method(): -1 self, -2 other,
// -3 the first active instance, -5 the global struct, an object index its
// first instance, an instance id that instance; null when none.
KVObjectBase* Method_ContextForId(int32_t id, CInstance* self, CInstance* other);

// --- Taking methods apart ---

// The script record a method runs: its own record (bytecode) or the record
// of its compiled function; null for built-ins, extensions and others.
CScript* Method_ScriptRecord(const CScriptRef* method);
// The function index of a method: 100000 + the script's number, or the
// built-in's row, searching from the last entry down; -1 when none matches.
int32_t Method_GetFunctionIndex(const KVObjectBase* method);
// The function's name (a script's without its "bsl_Script_" prefix), or null.
const char* Method_FunctionName(const CScriptRef* method);
// Gives the shared method prototype its "toString" member, once.
void Method_PreparePrototype();
