// Maps addressed by their table index, for the subsystems that build maps on
// any thread (asynchronous events, HTTP replies, networking, extensions).
// Every routine takes "DsMutex" itself.
#pragma once

#include <cstdint>

struct RValue;

// A new 256-bucket map from `count` triples (const char* key, double real,
// const char* text or null): each key is a string, each value the text when
// given, else the real. A key met again keeps its first value. Returns the
// map's index.
int32_t DsMap_CreateWithValues(int32_t count, ...);

// Add a string key with a value to the map of the index, as ds_map_add does
// (nothing changes when the key exists). False when the key text is null or
// the index names no map; true otherwise, also when the key was present.
bool DsMap_AddRealByIndex(int32_t index, const char* key, double value);
bool DsMap_AddBoolByIndex(int32_t index, const char* key, uint8_t value);

// The same, answering whether the entry was added.
bool DsMap_AddReal(int32_t index, const char* key, double value);
bool DsMap_AddString(int32_t index, const char* key, const char* text);
bool DsMap_AddInt64(int32_t index, const char* key, int64_t value);
bool DsMap_AddValueByIndex(int32_t index, const char* key, const RValue* value);

// ds_map_add on a map given by index: a bad index raises "Data structure with
// index %d, does not exist" and gives false; otherwise whether it was added.
bool DsMap_AddByIndex(int32_t index, const RValue* key, const RValue* value);
bool DsMap_AddValueByName(int32_t index, const char* key, const RValue* value);

// Destroys the map of the index; an index that names no map writes
// "DestroyDsMap Attempting to destroy map that has already been destroyed
// %d\n" on the debug console unless quiet.
void DestroyDsMap(int32_t index, bool quiet);
