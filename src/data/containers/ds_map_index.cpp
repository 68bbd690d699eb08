#include "data/containers/ds_map_index.h"

#include <cstdarg>

#include "data/containers/ds_map.h"
#include "data/containers/ds_tables.h"
#include "runtime/console.h"
#include "runtime/error.h"

namespace {
// Adds (string key, value) to the map of the index under "DsMutex"; -1 when
// the index names no map, else whether the entry was added.
int32_t AddToIndex(int32_t index, const char* key, const RValue* value)
{
    if (key == nullptr) return -1;
    DsMutexGuard lock;
    CDS_Map* map = DsMap_GetFromIndex(index);
    if (map == nullptr) return -1;
    RValue k;
    RValue_InitString(&k, key);
    bool added = map->Add(&k, value);
    RValue_Release(&k);
    return added ? 1 : 0;
}

bool AddReal(int32_t index, const char* key, double value, bool answerAdded)
{
    RValue v;
    RValue_InitReal(&v, value);
    int32_t outcome = AddToIndex(index, key, &v);
    return answerAdded ? outcome == 1 : outcome >= 0;
}
}  // namespace

int32_t DsMap_CreateWithValues(int32_t count, ...)
{
    auto* map = new CDS_Map();
    va_list args;
    va_start(args, count);
    for (int32_t i = 0; i < count; ++i) {
        const char* key = va_arg(args, const char*);
        double real = va_arg(args, double);
        const char* text = va_arg(args, const char*);
        map->AddRealOrString(key, real, text);
    }
    va_end(args);
    int32_t index = DsMap_AllocIndex(map);
    if (index < 0) delete map;
    return index;
}

bool DsMap_AddRealByIndex(int32_t index, const char* key, double value) { return AddReal(index, key, value, false); }

bool DsMap_AddBoolByIndex(int32_t index, const char* key, uint8_t value)
{
    RValue v;
    v.real = value;
    v.flags = 0;
    v.kind = VALUE_BOOL;
    return AddToIndex(index, key, &v) >= 0;
}

bool DsMap_AddReal(int32_t index, const char* key, double value) { return AddReal(index, key, value, true); }

bool DsMap_AddString(int32_t index, const char* key, const char* text)
{
    RValue v;
    RValue_InitString(&v, text);
    bool added = AddToIndex(index, key, &v) == 1;
    RValue_Release(&v);
    return added;
}

bool DsMap_AddInt64(int32_t index, const char* key, int64_t value)
{
    RValue v;
    RValue_InitUndefined(&v);
    RValue_SetInt64(&v, value);
    return AddToIndex(index, key, &v) == 1;
}

bool DsMap_AddValueByIndex(int32_t index, const char* key, const RValue* value)
{
    return AddToIndex(index, key, value) == 1;
}

bool DsMap_AddByIndex(int32_t index, const RValue* key, const RValue* value)
{
    DsMutexGuard lock;
    CDS_Map* map = DsMap_GetFromIndex(index);
    if (map == nullptr) {
        Error_Raise("Data structure with index %d, does not exist", index);
        return false;
    }
    return map->Add(key, value);
}

bool DsMap_AddValueByName(int32_t index, const char* key, const RValue* value)
{
    if (key == nullptr) return false;
    ScopedValue k;
    RValue_SetString(&k.value, key);
    return DsMap_AddByIndex(index, &k.value, value);
}

void DestroyDsMap(int32_t index, bool quiet)
{
    if (DsMap_Destroy(index)) return;
    if (!quiet)
        g_pDebugConsole->Output("DestroyDsMap Attempting to destroy map that has already been destroyed %d\n", index);
}
