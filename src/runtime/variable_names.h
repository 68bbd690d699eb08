// The names of script variables. Every named variable (instance, global or
// struct member alike) has one id, 100000 + n, shared by every object;
// built-in variables keep their own indexes below that (the built-in variable
// table).
//
// Three tables hold the names:
// - the run-time table: the name of every named variable by id - 100000, fed
//   by load-time registration and by every run-time look-up that meets a new
//   name; the variable-name map (name -> id) covers it;
// - the compiled-name list: the names the compiled code pre-registers at
//   load, in slot order;
// - the compiled name table: names by id - 100000 as the compiled code's
//   name slots resolved them.
// The data file's format chooses which of the two by-id tables names an id.
//
// Main thread only: the tables are written while loading and when a script
// first uses a name, and read during play without locks.
#pragma once

#include <cstdint>

constexpr int32_t VARIABLE_NAMED_BASE = 100000;

// name -> id, open addressing with Robin Hood insertion. Entries own a copy
// of their name; the key is MurmurHash3 (seed 0) of the name's bytes with
// bit 31 cleared, 0 marking an empty entry.
class VariableNameMap {
public:
    struct Entry {
        int32_t id;
        char* name;
        uint32_t hash;  // 0 = empty
    };
    // Runs on the old entry when Add replaces it.
    using ReplaceCallback = void (*)(VariableNameMap* map, Entry* entry);

    static constexpr uint32_t kInitialCapacity = 8;

    VariableNameMap();
    ~VariableNameMap();
    VariableNameMap(const VariableNameMap&) = delete;
    VariableNameMap& operator=(const VariableNameMap&) = delete;

    // Inserts a copy of the name, or gives an existing name the new id.
    void Add(const char* name, int32_t id);
    // The id of the name, -1 when absent.
    int32_t Find(const char* name) const;
    // Takes the name out (the release hook runs on it first); false when
    // absent. The entries after it shift back, so look-ups stay short.
    bool Remove(const char* name);

    static uint32_t HashOf(const char* name);

    uint32_t Capacity() const { return m_capacity; }
    uint32_t Count() const { return m_count; }
    uint32_t LongestProbe() const { return m_longestProbe; }
    void SetReplaceCallback(ReplaceCallback callback) { m_replace = callback; }

private:
    void Grow();
    void Insert(Entry incoming);
    uint32_t Distance(uint32_t hash, uint32_t slot) const { return m_mask & (m_capacity + slot - (hash & m_mask)); }

    uint32_t m_capacity = 0;
    uint32_t m_count = 0;
    uint32_t m_mask = 0;
    uint32_t m_threshold = 0;
    Entry* m_entries = nullptr;
    ReplaceCallback m_replace = nullptr;
    uint32_t m_longestProbe = 0;
    uint32_t m_threshold2 = 0;
};

// --- Load ---

// Frees every table and makes them again, empty, for the given number of
// compiled names and run-time names; the map starts anew at capacity 8.
void Variable_ResetNameTables(int32_t compiledCount, int32_t runTimeCapacity);
// Frees every table (the end of the game).
void Variable_FreeNameTables();
// The id a load-time name receives: an earlier name of the same pass, else a
// known name, else a built-in variable, else the next run-time id.
int32_t Variable_FindOrAdd(const char* name);
// Variable_FindOrAdd, then the name joins the compiled-name list (the
// pre-registration of the compiled code's first variable slots).
int32_t Variable_PreRegister(const char* name);
// The id of a name in the compiled name table: a built-in variable's index,
// else the name's entry, else a new entry (which the run-time table and the
// map learn too, so the two never hand the same id to different names).
int32_t Variable_FindOrAddCompiledName(const char* name);
// Records the name of an id the compiled code already holds (100000 + n):
// both by-id tables learn it once, the run-time count covers it and the map
// maps the name to it.
void Variable_BindCompiledName(const char* name, int32_t id);
// Data files from the newer build name ids through the run-time table (the
// default); older ones through the compiled name table.
void Variable_SetNewFormat(bool newFormat);
bool Variable_IsNewFormat();

// --- Run time ---

// The id of a name: a known name, else a built-in variable, else a new named
// variable.
int32_t Variable_FindOrAddSlot(const char* name);
// The id of a known name, else the built-in variable of that name, else -1;
// adds nothing.
int32_t Variable_FindSlot(const char* name);
// The id of a name in the variable-name map, or -1 (no built-in variables).
int32_t Variable_FindRunTimeSlot(const char* name);
// The name of an id: a built-in variable's name below 100000, else the name
// the format's table holds, else "<unknown variable>".
const char* Variable_GetName(int32_t id);

// --- Inspection ---

int32_t Variable_RunTimeCount();
int32_t Variable_CompiledNameCount();
int32_t Variable_CompiledListCount();
const VariableNameMap* Variable_NameMap();
