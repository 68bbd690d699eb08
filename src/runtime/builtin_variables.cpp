#include "runtime/builtin_variables.h"

#include <cstring>

#include "runtime/error.h"
#include "runtime/gc.h"
#include "runtime/instance.h"
#include "runtime/memory_manager.h"
#include "runtime/object_base.h"
#include "runtime/object_runtime.h"
#include "runtime/runner_hooks.h"
#include "runtime/script_lookup.h"
#include "runtime/variable_names.h"

bool g_VariableTargetNotFound = false;

namespace {

constexpr const char* kVariableFile = "Files/Code/Code_Variable";
constexpr int kNameLine = 220;

BuiltinVariableRow s_rows[BUILTIN_VARIABLE_CAPACITY];
int32_t s_count = 0;
int32_t s_boundary = -1;

char* CopyName(const char* name)
{
    size_t n = std::strlen(name) + 1;
    auto* copy = static_cast<char*>(MemoryManager_Alloc(n, kVariableFile, kNameLine, false));
    if (copy) std::memcpy(copy, name, n);
    return copy;
}

// Name -> row position; made anew by each start-up cycle.
VariableNameMap* s_names = nullptr;

void DestroyNames()
{
    delete s_names;
    s_names = nullptr;
}

void ClearRows()
{
    for (BuiltinVariableRow& row : s_rows) {
        MemoryManager_Free(row.name);
        row = BuiltinVariableRow{nullptr, nullptr, nullptr, false};
    }
    s_count = 0;
    s_boundary = -1;
}

// The registration routines of the built-in variables, in order: the
// instance variables first, then the global ones (which mark the boundary
// before their first row). Start-up installs them.
using RegistrationRoutine = void (*)();
RegistrationRoutine s_registrations[BUILTIN_VARIABLES_MODULE_COUNT] = {
    nullptr,  // Variable_BuiltIn_RegisterInstance
    nullptr,  // Variable_BuiltIn_RegisterGlobals
};

bool StartsWith(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

// The first object a target names, seen from self and other.
KVObjectBase* FirstTarget(KVObjectBase* self, KVObjectBase* other, int32_t target)
{
    switch (target) {
    case -1: return self;
    case -2: return other;
    case -5: return GC_GlobalObject();
    default:
        // All instances (-3), object indexes and instance ids.
        return Instance_FindFirstById(target, self, other);
    }
}

// The name of an instance's object.
const char* InstanceObjectName(const CInstance* instance)
{
    if (instance->m_pObject != nullptr) return Runtime_WorldHooks().objectName(instance->m_pObject);
    return Object_GetName(instance->m_objectIndex);
}

}  // namespace

void Variable_BuiltIn_SetModuleRoutine(BuiltinVariableModule module, void (*routine)())
{
    if (module < 0 || module >= BUILTIN_VARIABLES_MODULE_COUNT) return;
    s_registrations[module] = routine;
}

void Variable_BuiltIn_Init()
{
    DestroyNames();
    s_names = new VariableNameMap();
    ClearRows();
    if (RegistrationRoutine instance = s_registrations[BUILTIN_VARIABLES_INSTANCE]) {
        instance();
        // Whatever registers after the instance variables is global.
        Variable_BuiltIn_MarkGlobalBoundary();
    }
    if (RegistrationRoutine globals = s_registrations[BUILTIN_VARIABLES_GLOBAL]) globals();
}

void BuiltinVariables_Free()
{
    ClearRows();
    DestroyNames();
}

void Variable_BuiltIn_Add(const char* name, BuiltinVariableGetter getter, BuiltinVariableSetter setter,
                          int32_t /*flag*/)
{
    if (s_count >= BUILTIN_VARIABLE_CAPACITY) {
        ShowMessageBox("INTERNAL ERROR: Adding too many variables");
        return;
    }
    BuiltinVariableRow& row = s_rows[s_count];
    MemoryManager_Free(row.name);
    row.name = CopyName(name ? name : "");
    row.getter = getter;
    row.setter = setter;
    row.settable = setter != nullptr;
    if (name) {
        if (s_names == nullptr) s_names = new VariableNameMap();
        s_names->Add(name, s_count);
    }
    ++s_count;
}

const BuiltinVariableAccessors* BuiltinVariableAccessors_Find(const BuiltinVariableAccessors* table, int32_t count,
                                                              const char* name)
{
    for (int32_t i = 0; i < count; ++i)
        if (std::strcmp(table[i].name, name) == 0) return &table[i];
    return nullptr;
}

int32_t Variable_BuiltIn_Find(const char* name) { return s_names ? s_names->Find(name) : -1; }

const char* Variable_BuiltIn_GetName(int32_t id)
{
    if (id < 0 || id >= s_count || s_rows[id].name == nullptr) return "<unknown built-in variable>";
    return s_rows[id].name;
}

bool Variable_BuiltIn_Get(CInstance* self, int32_t id, int32_t arrayIndex, RValue* out)
{
    RValue_InitUnset(out);
    if (id < 0 || id >= s_count || s_rows[id].getter == nullptr) return false;
    return s_rows[id].getter(self, arrayIndex, out);
}

bool Variable_BuiltIn_Set(CInstance* self, int32_t id, int32_t arrayIndex, RValue* value)
{
    if (id < 0 || id >= s_count || s_rows[id].setter == nullptr) return false;
    return s_rows[id].setter(self, arrayIndex, value);
}

int32_t Variable_BuiltIn_Count() { return s_count; }

const BuiltinVariableRow* Variable_BuiltIn_Row(int32_t id)
{
    return id >= 0 && id < s_count ? &s_rows[id] : nullptr;
}

void Variable_BuiltIn_MarkGlobalBoundary() { s_boundary = s_count; }

int32_t Variable_BuiltIn_GlobalBoundary() { return s_boundary < 0 ? s_count : s_boundary; }

bool Variable_BuiltIn_IsInstanceVariable(int32_t id) { return id >= 0 && id < Variable_BuiltIn_GlobalBoundary(); }

bool Variable_BuiltIn_SetOnInstance(CInstance* self, int32_t id, int32_t arrayIndex, RValue* value)
{
    if (!Variable_BuiltIn_IsInstanceVariable(id)) return false;
    const BuiltinVariableRow& row = s_rows[id];
    if (!row.settable) {
        Error_Raise("unable to set built in variable %s\n", Variable_BuiltIn_GetName(id));
        return false;
    }
    return row.setter(self, arrayIndex, value);
}

const char* Variable_ClassDisplayName(const char* className)
{
    if (className == nullptr) return nullptr;
    if (StartsWith(className, "bsl_Script_")) className += 11;
    if (StartsWith(className, "___struct___")) return "struct";
    return className;
}

const char* Variable_TargetName(KVObjectBase* self, KVObjectBase* other, int32_t target, int32_t variableId)
{
    if (target == -6 || target == -8) {
        bool global = (variableId >= 100000 && GlobalFlags_Get(variableId)) ||
                      (variableId >= Variable_BuiltIn_GlobalBoundary() && variableId < BUILTIN_VARIABLE_ID_LIMIT);
        target = global ? -5 : -1;
    }
    const char* name = nullptr;
    if (KVObjectBase* object = FirstTarget(self, other, target)) {
        switch (object->Kind()) {
        case OBJECT_KIND_INSTANCE: name = InstanceObjectName(static_cast<CInstance*>(object)); break;
        case OBJECT_KIND_PROPERTY_PAIR: name = "accessor"; break;
        case OBJECT_KIND_METHOD: name = "function"; break;
        default: name = Variable_ClassDisplayName(object->m_className); break;
        }
    }
    if (name == nullptr) {
        g_VariableTargetNotFound = true;
        return "<unknown_object>";
    }
    return name;
}
