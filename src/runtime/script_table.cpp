#include "runtime/script_table.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>

#include "runtime/code_object.h"
#include "runtime/compiled_code.h"
#include "runtime/console.h"
#include "runtime/error.h"
#include "runtime/function_registry.h"
#include "runtime/gc.h"
#include "runtime/instance.h"
#include "runtime/memory_manager.h"
#include "runtime/runner_hooks.h"
#include "runtime/script_calls.h"
#include "runtime/stack_trace.h"

namespace {

constexpr const char* kScriptMainFile = "Files/Script/Script_Main";
constexpr const char* kScriptClassFile = "Files/Script/Script_Class";
constexpr int kSourceLine = 60;
constexpr const char* kMissing = "Missing Func";
constexpr const char* kUndefined = "<undefined>";
constexpr const char* kScriptPrefix = "bsl_Script_";
constexpr size_t kScriptPrefixLength = 11;

struct ScriptTable {
    std::vector<CScript*> records;        // null for an empty entry
    std::vector<std::string> names;       // one per entry
    std::unordered_map<std::string, int32_t> nameMap;
    std::unordered_map<CompiledScriptFunction, CScript*> functionCache;
    std::unordered_map<int32_t, CScript*> codeCache;
    std::vector<int32_t> globalInitIndexes;
    std::vector<CCode*> globalInitCode;
    RValue pendingError = {{0.0}, 0, VALUE_UNDEFINED};
    bool dataHasCode = false;
};

ScriptTable& Table()
{
    static ScriptTable table;
    return table;
}

uint32_t ReadU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// A NUL-terminated text at a file offset, or null when it does not lie
// wholly inside the file.
const char* TextAt(const uint8_t* file, size_t fileSize, uint32_t offset)
{
    if (offset >= fileSize) return nullptr;
    const void* end = std::memchr(file + offset, 0, fileSize - offset);
    return end ? reinterpret_cast<const char*>(file + offset) : nullptr;
}

// The entry number of an index given with or without the 100000 offset.
int32_t EntryOf(int32_t index)
{
    return index >= FUNCTION_INDEX_SCRIPT_BASE ? index - FUNCTION_INDEX_SCRIPT_BASE : index;
}

void ClearCaches()
{
    ScriptTable& t = Table();
    t.functionCache.clear();
    t.codeCache.clear();
    Script_ClearStaticCache();
}

// Pops a call-stack frame on every exit, also by exception.
class FrameScope {
public:
    FrameScope(const char* name, int32_t line) { StackTrace_Push(&m_frame, name, line); }
    ~FrameScope() { StackTrace_Pop(&m_frame); }
    FrameScope(const FrameScope&) = delete;
    FrameScope& operator=(const FrameScope&) = delete;

private:
    StackTraceFrame m_frame;
};

}  // namespace

// --- CScript ---

CScript::~CScript()
{
    delete m_code;
    MemoryManager_Free(m_sourceText);
}

bool CScript::Load(const uint8_t* record, const uint8_t* file, size_t fileSize)
{
    uint32_t nameOffset = ReadU32(record);
    uint32_t second = ReadU32(record + 4);
    m_name = nameOffset == 0 ? nullptr : TextAt(file, fileSize, nameOffset);
    delete m_code;
    m_code = nullptr;
    m_compiledRow = nullptr;
    m_staticStruct = nullptr;
    MemoryManager_Free(m_sourceText);
    m_sourceText = nullptr;
    m_codeIndex = 0;
    if (nameOffset != 0 && m_name == nullptr) return false;
    if (Code_HasCompiled() || Table().dataHasCode) {
        m_codeIndex = static_cast<int32_t>(second);
        return true;
    }
    const char* source = TextAt(file, fileSize, second);
    if (source == nullptr) return false;
    size_t n = std::strlen(source) + 1;
    m_sourceText = static_cast<char*>(MemoryManager_Alloc(n, kScriptClassFile, kSourceLine, false));
    if (m_sourceText) std::memcpy(m_sourceText, source, n);
    return true;
}

bool CScript::Prepare()
{
    if (Code_HasCompiled()) {
        m_compiledRow = Code_CompiledScriptRow(static_cast<int32_t>(static_cast<uint32_t>(m_codeIndex) & 0x7FFFFFFF));
        return m_compiledRow != nullptr;
    }
    if (Table().dataHasCode) {
        delete m_code;
        m_code = new CCode(m_codeIndex, 0);
        return true;
    }
    return false;
}

// --- Loading ---

void Script_Init()
{
    ScriptTable& t = Table();
    if (!t.records.empty() || !t.names.empty())
        g_pMainConsole->Output("Script_Init called with Script_Main_number %d\n", static_cast<int32_t>(t.records.size()));
    // A table left from an earlier pass goes whole: nothing else refers to
    // its records once the array is gone.
    for (CScript* record : t.records) delete record;
    t.names.clear();
    t.records.clear();
    t.nameMap.clear();
    ClearCaches();
}

bool Script_Load(const uint8_t* payload, size_t payloadSize, const uint8_t* file, size_t fileSize)
{
    ScriptTable& t = Table();
    if (payload == nullptr || payloadSize < 4) {
        g_pErrorConsole->Output("SCPT chunk too short (%zu bytes)\n", payloadSize);
        return false;
    }
    uint32_t count = ReadU32(payload);
    if (count > (payloadSize - 4) / 4) {
        g_pErrorConsole->Output("SCPT chunk claims %u scripts but holds %zu bytes\n", count, payloadSize);
        return false;
    }
    bool whole = true;
    t.records.assign(count, nullptr);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t offset = ReadU32(payload + 4 + 4 * i);
        CScript* record = nullptr;
        if (offset != 0) {
            if (offset > fileSize || fileSize - offset < 8) {
                g_pErrorConsole->Output("SCPT entry %u lies outside the data file\n", i);
                whole = false;
            } else {
                record = new CScript();
                if (!record->Load(file + offset, file, fileSize)) {
                    g_pErrorConsole->Output("SCPT entry %u names text outside the data file\n", i);
                    delete record;
                    record = nullptr;
                    whole = false;
                }
            }
        }
        if (t.names.size() != i) Error_Raise("Script_Main_names mismatch");
        if (record != nullptr) {
            t.records[i] = record;
            t.names.emplace_back(record->m_name ? record->m_name : "");
            if (record->m_name) t.nameMap[record->m_name] = static_cast<int32_t>(i);
        } else {
            t.names.emplace_back(kMissing);
        }
    }
    return whole;
}

void Script_SetDataHasCode(bool hasCode) { Table().dataHasCode = hasCode; }

void Script_SetGlobalInitCode(const std::vector<int32_t>& codeIndexes) { Table().globalInitIndexes = codeIndexes; }

bool Script_Prepare()
{
    ScriptTable& t = Table();
    Prototype_SharedMethod();
    for (CScript* record : t.records) {
        if (record == nullptr || record->Prepare()) continue;
        Error_Raise("COMPILATION ERROR in Script: %s\n%s", record->m_name ? record->m_name : "",
                    Script_PendingErrorText());
        return false;
    }
    for (CCode* code : t.globalInitCode) delete code;
    t.globalInitCode.clear();
    KVObjectBase* global = GC_GlobalObject();
    for (int32_t index : t.globalInitIndexes) {
        auto* code = new CCode(index, 0);
        t.globalInitCode.push_back(code);
        RValue result;
        RValue_InitUndefined(&result);
        try {
            Code_ExecuteReportErrors(global, global, code, &result, 0);
        } catch (...) {
            RValue_Release(&result);
            throw;
        }
        RValue_Release(&result);
        if (Run_GetRoomState() == -100) break;
    }
    return true;
}

void Script_Free()
{
    ScriptTable& t = Table();
    g_pMainConsole->Output("Script_Free called with %d and global %d\n", static_cast<int32_t>(t.records.size()),
                           static_cast<int32_t>(t.globalInitCode.size()));
    for (CScript* record : t.records) delete record;
    t.records.clear();
    t.names.clear();
    for (CCode* code : t.globalInitCode) delete code;
    t.globalInitCode.clear();
    t.nameMap.clear();
    ClearCaches();
}

// --- Look-ups ---

int32_t Script_Count() { return static_cast<int32_t>(Table().records.size()); }

CScript* Script_GetRecord(int32_t n)
{
    ScriptTable& t = Table();
    if (n < 0 || static_cast<size_t>(n) >= t.records.size()) return nullptr;
    return t.records[static_cast<size_t>(n)];
}

bool Script_Exists(int32_t index) { return Script_GetRecord(EntryOf(index)) != nullptr; }

int32_t Script_FindIndex(const char* name)
{
    if (name == nullptr) return -1;
    ScriptTable& t = Table();
    auto found = t.nameMap.find(name);
    return found == t.nameMap.end() ? -1 : found->second;
}

int32_t Script_FindByName(const char* name)
{
    if (name == nullptr) return -1;
    // The name map holds the last entry of each name.
    const std::string prefixed = std::string(kScriptPrefix) + name;
    int32_t found = std::max(Script_FindIndex(prefixed.c_str()), Script_FindIndex(name));
    return found < 0 ? -1 : FUNCTION_INDEX_SCRIPT_BASE + found;
}

const char* Script_GetName(int32_t index)
{
    CScript* record = Script_GetRecord(EntryOf(index));
    if (record == nullptr || record->m_name == nullptr) return kUndefined;
    const char* name = record->m_name;
    return std::strncmp(name, kScriptPrefix, kScriptPrefixLength) == 0 ? name + kScriptPrefixLength : name;
}

CScript* Script_FindByFunction(CompiledScriptFunction function)
{
    if (function == nullptr) return nullptr;
    ScriptTable& t = Table();
    auto cached = t.functionCache.find(function);
    if (cached != t.functionCache.end()) return cached->second;
    CScript* found = nullptr;
    for (CScript* record : t.records) {
        if (record && record->m_compiledRow && record->m_compiledRow->function.AsScript() == function) {
            found = record;
            break;
        }
    }
    t.functionCache.emplace(function, found);
    return found;
}

CScript* Script_RecordForIndexCached(int32_t codeIndex)
{
    ScriptTable& t = Table();
    auto cached = t.codeCache.find(codeIndex);
    if (cached != t.codeCache.end()) return cached->second;
    CScript* found = nullptr;
    for (CScript* record : t.records) {
        if (record && record->m_code && record->m_code->m_index == codeIndex) {
            found = record;
            break;
        }
    }
    t.codeCache.emplace(codeIndex, found);
    return found;
}

void Script_ListIndexes(std::vector<int32_t>* list)
{
    if (list == nullptr) return;
    for (int32_t n = 0; n < Script_Count(); ++n) list->push_back(FUNCTION_INDEX_SCRIPT_BASE + n);
}

const char* Script_EntryName(int32_t n)
{
    ScriptTable& t = Table();
    if (n < 0 || static_cast<size_t>(n) >= t.names.size()) return kUndefined;
    return t.names[static_cast<size_t>(n)].c_str();
}

// --- Running by index ---

bool Script_Execute(int32_t index, KVObjectBase* self, KVObjectBase* other, int32_t count, RValue* result,
                    RValue* values)
{
    if (count < 0 || values == nullptr) count = 0;
    CurrentArgumentsScope arguments(values, count);
    std::vector<RValue*> pointers(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) pointers[static_cast<size_t>(i)] = &values[i];
    if (index >= FUNCTION_INDEX_SCRIPT_BASE) {
        CScript* record = Script_GetRecord(index - FUNCTION_INDEX_SCRIPT_BASE);
        if (record == nullptr) return false;
        if (record->m_code != nullptr) {
            // A bytecode body needs the bytecode engine; a code object holding
            // a native function or no bytecode runs nothing here.
            return true;
        }
        if (record->m_compiledRow == nullptr || record->m_compiledRow->function.IsNull()) return false;
        record->m_compiledRow->function.AsScript()(self, other, result, count, pointers.data());
        return true;
    }
    if (index >= 0 && index < Function_Count()) {
        const char* name = nullptr;
        BuiltinFunction function = nullptr;
        Function_GetDetails(index, &name, &function, nullptr);
        FrameScope frame(name, -1);
        // Built-ins receive self as an instance; those that need one check
        // the object's kind.
        Function_CallBuiltin(reinterpret_cast<CInstance*>(self), reinterpret_cast<CInstance*>(other), result, count,
                             index, pointers.data());
        return true;
    }
    return false;
}

const char* Script_PendingErrorText() { return RValue_TextOrEmpty(&Table().pendingError); }

void Script_SetPendingErrorText(const char* text)
{
    MemoryManagerLockGuard lock;
    if (text) RValue_SetString(&Table().pendingError, text);
    else RValue_SetUndefined(&Table().pendingError);
}
