#include "runtime/variable_names.h"

#include <cstring>
#include <vector>

#include "runtime/builtin_variables.h"
#include "runtime/memory_manager.h"
#include "runtime/murmur_hash.h"

namespace {

constexpr const char* kVariableFile = "Files/Code/Code_Variable";
constexpr int kNameLine = 60;
constexpr int kMapLine = 70;
constexpr const char* kUnknownVariable = "<unknown variable>";
// A map whose probes grow this long doubles once it is 40% full.
constexpr uint32_t kLongProbe = 16;

char* CopyName(const char* name)
{
    size_t n = std::strlen(name) + 1;
    auto* copy = static_cast<char*>(MemoryManager_Alloc(n, kVariableFile, kNameLine, false));
    if (copy) std::memcpy(copy, name, n);
    return copy;
}

void FreeNames(std::vector<char*>* names)
{
    for (char* name : *names) MemoryManager_Free(name);
    names->clear();
}

struct CompiledListEntry {
    char* name;
    int32_t id;
};

struct NameTables {
    VariableNameMap* map = nullptr;
    std::vector<char*> runTime;           // by id - 100000; null for an id never named
    std::vector<char*> compiled;          // by id - 100000
    std::vector<CompiledListEntry> list;  // the pre-registered names, in slot order
    bool newFormat = true;
};

// Lives to the end of the process: names are handed out as plain pointers
// that callers may still hold while static objects are destroyed.
NameTables& Tables()
{
    static auto* tables = new NameTables();
    return *tables;
}

VariableNameMap& Map()
{
    NameTables& t = Tables();
    if (t.map == nullptr) t.map = new VariableNameMap();
    return *t.map;
}

// Stores a copy of the name in a by-id table at a position, growing it.
void SetAt(std::vector<char*>* table, size_t position, const char* name)
{
    if (table->size() <= position) table->resize(position + 1, nullptr);
    if ((*table)[position] == nullptr) (*table)[position] = CopyName(name);
}

int32_t AddRunTimeName(const char* name)
{
    NameTables& t = Tables();
    auto id = static_cast<int32_t>(VARIABLE_NAMED_BASE + t.runTime.size());
    t.runTime.push_back(CopyName(name));
    Map().Add(name, id);
    return id;
}

}  // namespace

// --- VariableNameMap ---

VariableNameMap::VariableNameMap()
{
    m_capacity = kInitialCapacity;
    m_mask = m_capacity - 1;
    m_threshold = static_cast<uint32_t>(m_capacity * 0.6);
    m_threshold2 = static_cast<uint32_t>(m_capacity * 0.4);
    m_entries = static_cast<Entry*>(
        MemoryManager_Alloc(sizeof(Entry) * m_capacity, kVariableFile, kMapLine, true));
}

VariableNameMap::~VariableNameMap()
{
    if (m_entries) {
        for (uint32_t i = 0; i < m_capacity; ++i)
            if (m_entries[i].hash != 0) MemoryManager_Free(m_entries[i].name);
        MemoryManager_Free(m_entries);
    }
}

uint32_t VariableNameMap::HashOf(const char* name)
{
    uint32_t hash = MurmurHash3_32(name, std::strlen(name), 0) & 0x7FFFFFFF;
    // 0 marks an empty entry; the one name in two billion that hashes to it
    // is keyed as 1 rather than lost.
    return hash == 0 ? 1 : hash;
}

void VariableNameMap::Grow()
{
    Entry* old = m_entries;
    uint32_t oldCapacity = m_capacity;
    auto* entries = static_cast<Entry*>(
        MemoryManager_Alloc(sizeof(Entry) * oldCapacity * 2, kVariableFile, kMapLine, true));
    if (entries == nullptr) return;
    m_entries = entries;
    m_capacity = oldCapacity * 2;
    m_mask = m_capacity - 1;
    m_threshold = static_cast<uint32_t>(m_capacity * 0.6);
    m_threshold2 = static_cast<uint32_t>(m_capacity * 0.4);
    m_count = 0;
    m_longestProbe = 0;
    for (uint32_t i = 0; i < oldCapacity; ++i)
        if (old[i].hash > 0) Insert(old[i]);
    MemoryManager_Free(old);
}

void VariableNameMap::Insert(Entry incoming)
{
    uint32_t slot = incoming.hash & m_mask;
    uint32_t probe = 0;
    for (;;) {
        Entry& resident = m_entries[slot];
        if (resident.hash == 0) {
            resident = incoming;
            ++m_count;
            if (probe > m_longestProbe) m_longestProbe = probe;
            return;
        }
        if (resident.hash == incoming.hash && std::strcmp(resident.name, incoming.name) == 0) {
            if (m_replace) m_replace(this, &resident);
            resident.id = incoming.id;
            MemoryManager_Free(incoming.name);
            return;
        }
        uint32_t residentDistance = Distance(resident.hash, slot);
        if (residentDistance < probe) {
            Entry displaced = resident;
            resident = incoming;
            incoming = displaced;
            if (probe > m_longestProbe) m_longestProbe = probe;
            probe = residentDistance;
        }
        slot = (slot + 1) & m_mask;
        ++probe;
    }
}

void VariableNameMap::Add(const char* name, int32_t id)
{
    if (name == nullptr || m_entries == nullptr) return;
    if (m_count > m_threshold || (m_longestProbe > kLongProbe && m_count > m_threshold2)) Grow();
    char* copy = CopyName(name);
    if (copy == nullptr) return;
    Insert(Entry{id, copy, HashOf(name)});
}

int32_t VariableNameMap::Find(const char* name) const
{
    if (name == nullptr || m_entries == nullptr) return -1;
    uint32_t hash = HashOf(name);
    uint32_t slot = hash & m_mask;
    for (uint32_t probe = 0; probe <= m_capacity; ++probe) {
        const Entry& resident = m_entries[slot];
        if (resident.hash == 0 || Distance(resident.hash, slot) < probe) return -1;
        if (resident.hash == hash && std::strcmp(resident.name, name) == 0) return resident.id;
        slot = (slot + 1) & m_mask;
    }
    return -1;
}

bool VariableNameMap::Remove(const char* name)
{
    if (name == nullptr || m_entries == nullptr) return false;
    uint32_t hash = HashOf(name);
    uint32_t slot = hash & m_mask;
    for (uint32_t probe = 0; probe <= m_capacity; ++probe) {
        Entry& resident = m_entries[slot];
        if (resident.hash == 0 || Distance(resident.hash, slot) < probe) return false;
        if (resident.hash == hash && std::strcmp(resident.name, name) == 0) {
            if (m_replace) m_replace(this, &resident);
            MemoryManager_Free(resident.name);
            // Shift the following run back while its entries are away from home.
            uint32_t hole = slot;
            for (;;) {
                uint32_t next = (hole + 1) & m_mask;
                Entry& follower = m_entries[next];
                if (follower.hash == 0 || Distance(follower.hash, next) == 0) break;
                m_entries[hole] = follower;
                hole = next;
            }
            m_entries[hole] = Entry{0, nullptr, 0};
            --m_count;
            return true;
        }
        slot = (slot + 1) & m_mask;
    }
    return false;
}

// --- Load ---

void Variable_ResetNameTables(int32_t compiledCount, int32_t runTimeCapacity)
{
    Variable_FreeNameTables();
    NameTables& t = Tables();
    if (compiledCount > 0) t.list.reserve(static_cast<size_t>(compiledCount));
    if (runTimeCapacity > 0) t.runTime.reserve(static_cast<size_t>(runTimeCapacity));
    t.map = new VariableNameMap();
}

void Variable_FreeNameTables()
{
    NameTables& t = Tables();
    delete t.map;
    t.map = nullptr;
    FreeNames(&t.runTime);
    FreeNames(&t.compiled);
    for (CompiledListEntry& entry : t.list) MemoryManager_Free(entry.name);
    t.list.clear();
}

int32_t Variable_FindOrAdd(const char* name)
{
    if (name == nullptr) return -1;
    // Only a name met earlier in the same pass can be in the list. It answers
    // with the id that name received, not with its list position, which
    // would read as a built-in variable's index.
    for (const CompiledListEntry& entry : Tables().list)
        if (entry.name && std::strcmp(entry.name, name) == 0) return entry.id;
    int32_t id = Map().Find(name);
    if (id >= 0) return id;
    id = Variable_BuiltIn_Find(name);
    if (id >= 0) return id;
    return AddRunTimeName(name);
}

int32_t Variable_PreRegister(const char* name)
{
    if (name == nullptr) return -1;
    int32_t id = Variable_FindOrAdd(name);
    Tables().list.push_back(CompiledListEntry{CopyName(name), id});
    return id;
}

int32_t Variable_FindOrAddCompiledName(const char* name)
{
    if (name == nullptr) return -1;
    int32_t id = Variable_BuiltIn_Find(name);
    if (id >= 0) return id;
    NameTables& t = Tables();
    for (size_t i = 0; i < t.compiled.size(); ++i)
        if (t.compiled[i] && std::strcmp(t.compiled[i], name) == 0)
            return static_cast<int32_t>(VARIABLE_NAMED_BASE + i);
    // A new name takes the first position neither table has handed out.
    size_t position = t.compiled.size() > t.runTime.size() ? t.compiled.size() : t.runTime.size();
    id = static_cast<int32_t>(VARIABLE_NAMED_BASE + position);
    Variable_BindCompiledName(name, id);
    return id;
}

void Variable_BindCompiledName(const char* name, int32_t id)
{
    if (name == nullptr || id < VARIABLE_NAMED_BASE) return;
    auto position = static_cast<size_t>(id - VARIABLE_NAMED_BASE);
    NameTables& t = Tables();
    SetAt(&t.compiled, position, name);
    SetAt(&t.runTime, position, name);
    Map().Add(name, id);
}

void Variable_SetNewFormat(bool newFormat) { Tables().newFormat = newFormat; }
bool Variable_IsNewFormat() { return Tables().newFormat; }

// --- Run time ---

int32_t Variable_FindOrAddSlot(const char* name)
{
    if (name == nullptr) return -1;
    int32_t id = Map().Find(name);
    if (id >= 0) return id;
    id = Variable_BuiltIn_Find(name);
    if (id >= 0) return id;
    return AddRunTimeName(name);
}

int32_t Variable_FindRunTimeSlot(const char* name) { return name ? Map().Find(name) : -1; }

int32_t Variable_FindSlot(const char* name)
{
    int32_t id = Variable_FindRunTimeSlot(name);
    return id >= 0 ? id : (name ? Variable_BuiltIn_Find(name) : -1);
}

const char* Variable_GetName(int32_t id)
{
    if (id < VARIABLE_NAMED_BASE) return Variable_BuiltIn_GetName(id);
    NameTables& t = Tables();
    const std::vector<char*>& table = t.newFormat ? t.runTime : t.compiled;
    auto position = static_cast<size_t>(id - VARIABLE_NAMED_BASE);
    if (position >= table.size() || table[position] == nullptr) return kUnknownVariable;
    return table[position];
}

// --- Inspection ---

int32_t Variable_RunTimeCount() { return static_cast<int32_t>(Tables().runTime.size()); }
int32_t Variable_CompiledNameCount() { return static_cast<int32_t>(Tables().compiled.size()); }
int32_t Variable_CompiledListCount() { return static_cast<int32_t>(Tables().list.size()); }
const VariableNameMap* Variable_NameMap() { return &Map(); }
