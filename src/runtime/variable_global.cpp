#include "runtime/variable_global.h"

#include <cstddef>
#include <vector>

#include "runtime/array.h"
#include "runtime/console.h"
#include "runtime/error.h"
#include "runtime/gc.h"
#include "runtime/object_base.h"
#include "runtime/script_calls.h"
#include "runtime/variable_map.h"
#include "runtime/value_stream.h"
#include "runtime/variable_names.h"

namespace {
std::vector<uint8_t> s_flags;
int32_t s_globalCount = 0;

bool WriteInt(ITypedBuffer* buffer, int32_t n)
{
    RValue value;
    RValue_InitReal(&value, static_cast<double>(n));
    return buffer->Write(BUFFER_DATA_S32, &value) == 0;
}

bool ReadInt(ITypedBuffer* buffer, int32_t* out)
{
    RValue value;
    RValue_InitUndefined(&value);
    bool ok = buffer->Read(BUFFER_DATA_S32, &value) == 0;
    *out = ok ? RValue_ToInt32(&value) : 0;
    RValue_Release(&value);
    return ok;
}

// A corrupt or cut state: the reason goes to the error console and the load
// stops; the game goes on.
bool RefuseCorrupt(const char* reason)
{
    g_pErrorConsole->Output("Saved global state refused: %s\n", reason);
    return false;
}

bool HoldsVariables(const KVObjectBase* object)
{
    return object != nullptr && object->m_variableMap != nullptr && object->m_variableMap->count > 0;
}
}  // namespace

void Variable_Global_Init() { s_flags.assign(GLOBAL_FLAGS_INITIAL_COUNT, 0); }

void Variable_Global_Free()
{
    s_flags.clear();
    s_flags.shrink_to_fit();
}

uint8_t GlobalFlags_GetByte(int32_t variableId)
{
    if (variableId < VARIABLE_NAMED_BASE) return 0;
    auto position = static_cast<size_t>(variableId - VARIABLE_NAMED_BASE);
    return position < s_flags.size() ? s_flags[position] : 0;
}

bool GlobalFlags_Get(int32_t variableId) { return GlobalFlags_GetByte(variableId) != 0; }

void GlobalFlags_Set(int32_t variableId, uint8_t flag)
{
    if (variableId < VARIABLE_NAMED_BASE) return;
    auto position = static_cast<size_t>(variableId - VARIABLE_NAMED_BASE);
    if (position >= s_flags.size()) s_flags.resize(position + 1, 0);
    s_flags[position] = flag;
}

void GlobalFlags_Resize(int32_t count)
{
    if (count <= 0) Variable_Global_Free();
    else s_flags.resize(static_cast<size_t>(count), 0);
}

int32_t GlobalFlags_Count() { return static_cast<int32_t>(s_flags.size()); }

bool Global_GetIndexed(int32_t id, int32_t index, RValue* out, bool referenceMode, bool grow)
{
    KVObjectBase* global = GC_GlobalObject();
    if (!HoldsVariables(global)) return false;
    RValue* cell = Object_GetOrAddVariable(global, id);
    if (referenceMode && (RValue_Kind(cell) != VALUE_ARRAY || cell->arr == nullptr)) {
        GCRootScope root(global);  // the new array's container
        RValue_SetNewArray(cell);
    }
    ArrayAccessContext& context = Array_AccessContext();
    context.container = global;
    bool found = Array_WriteSlot(out, cell, global, index, referenceMode, grow);
    context.container = nullptr;
    if (RValue_Kind(out) == VALUE_UNSET && Method_SetFromFunctionName(out, Variable_GetName(id))) return true;
    return found;
}

// --- Saved global state ---

void Variable_SetGlobalCount(int32_t count) { s_globalCount = count; }
int32_t Variable_GetGlobalCount() { return s_globalCount; }

bool Variable_WriteGlobals(ITypedBuffer* buffer)
{
    if (buffer == nullptr) return false;
    KVObjectBase* global = GC_GlobalObject();
    VariableMap* map = global ? global->m_variableMap : nullptr;
    auto variableCount = static_cast<int32_t>(map ? map->count : 0);
    if (!WriteInt(buffer, s_globalCount) || !WriteInt(buffer, GlobalFlags_Count())) return false;
    for (uint8_t flag : s_flags)
        if (!WriteInt(buffer, flag)) return false;
    if (!WriteInt(buffer, variableCount)) return false;
    if (map == nullptr) return true;
    for (uint32_t i = 0; i < map->capacity; ++i) {
        const VariableMapEntry& entry = map->entries[i];
        if (entry.hash == 0) continue;
        RValue value;
        RValue_InitUndefined(&value);
        Array_WriteSlot(&value, entry.cell, global, ARRAY_NO_INDEX, false, false);
        // An unset variable named like a function holds a method of it from
        // now on, and is saved as one.
        if (RValue_Kind(&value) == VALUE_UNSET && Method_SetFromFunctionName(&value, Variable_GetName(entry.id)))
            RValue_Assign(entry.cell, &value);
        bool ok = WriteInt(buffer, entry.id) && RValue_WriteToBuffer(&value, buffer);
        RValue_Release(&value);
        if (!ok) return false;
    }
    return true;
}

bool Variable_ReadGlobals(ITypedBuffer* buffer, bool loadEverything)
{
    if (buffer == nullptr) return false;
    int32_t globalCount = 0;
    if (!ReadInt(buffer, &globalCount)) return RefuseCorrupt("it is empty");
    if (globalCount != s_globalCount) {
        Error_Raise("Save game format has changed");
        return false;
    }
    int32_t flagCount = 0;
    if (!ReadInt(buffer, &flagCount) || flagCount < 0) return RefuseCorrupt("bad flag count");
    // Read whole before the table changes, so a cut state leaves it alone.
    std::vector<uint8_t> flags;
    for (int32_t i = 0; i < flagCount; ++i) {
        int32_t flag = 0;
        if (!ReadInt(buffer, &flag)) return RefuseCorrupt("the flags are cut short");
        flags.push_back(flag > 0 ? 1 : 0);
    }
    s_flags.swap(flags);

    KVObjectBase* global = GC_GlobalObject();
    int32_t variableCount = 0;
    if (!ReadInt(buffer, &variableCount) || variableCount < 0) return RefuseCorrupt("bad variable count");
    const VariableMap* map = global ? global->m_variableMap : nullptr;
    if (variableCount != static_cast<int32_t>(map ? map->count : 0)) Error_Raise("Save game format has changed");
    for (int32_t i = 0; i < variableCount; ++i) {
        int32_t id = 0;
        RValue value;
        RValue_InitUndefined(&value);
        if (!ReadInt(buffer, &id) || !RValue_ReadFromBuffer(&value, buffer)) {
            RValue_Release(&value);
            return RefuseCorrupt("a variable is cut short");
        }
        uint32_t kind = RValue_Kind(&value);
        if (global != nullptr && (loadEverything || (kind != VALUE_OBJECT && kind != VALUE_ACCESSOR))) {
            GCRootScope root(global);
            if (HoldsVariables(global)) {
                RValue* cell = Object_GetOrAddVariable(global, id);
                bool wasUnset = RValue_Kind(cell) == VALUE_UNSET;
                uint32_t cellFlags = cell->flags;
                Variable_AssignIndexed(cell, &value, global, ARRAY_NO_INDEX);
                cell->flags = wasUnset ? (PROPERTY_ENUMERABLE | PROPERTY_CONFIGURABLE | PROPERTY_WRITABLE) : cellFlags;
            }
        }
        RValue_Release(&value);
    }
    return true;
}
