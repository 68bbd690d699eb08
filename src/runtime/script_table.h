// The script table: one record per script of the data file's "SCPT" chunk,
// with its name, its code index and, once prepared, the compiled function it
// runs and its static struct. Scripts are named as values by 100000 + their
// entry number.
//
// Main thread only: the table is written while loading and read during play.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "runtime/rvalue.h"
#include "runtime/script_lookup.h"
#include "runtime/script_ref.h"

class CCode;
class KVObjectBase;
struct CompiledScriptRow;

class CScript {
public:
    CScript() = default;
    virtual ~CScript();
    CScript(const CScript&) = delete;
    CScript& operator=(const CScript&) = delete;

    // Fills the record from its "SCPT" record (two little-endian words: the
    // name's file offset, the code index); false when the record or the name
    // lies outside the file.
    bool Load(const uint8_t* record, const uint8_t* file, size_t fileSize);
    // Links the record to its compiled row (compiled code linked) or makes its
    // code object (the data file has code); false when neither works.
    bool Prepare();
    CCode* GetCode() const { return m_code; }
    bool IsConstructor() const { return (static_cast<uint32_t>(m_codeIndex) & 0x80000000u) != 0; }

    CCode* m_code = nullptr;
    const CompiledScriptRow* m_compiledRow = nullptr;
    KVObjectBase* m_staticStruct = nullptr;
    int32_t m_codeIndex = 0;
    // For a data file without code and without compiled scripts: the
    // script's source text (owned).
    char* m_sourceText = nullptr;
    const char* m_name = nullptr;
};

// --- Loading ---

// Empties the table at the start of the data-file pass.
void Script_Init();
// Reads the "SCPT" chunk: the payload lies inside the loaded file, whose
// offsets the records use. A record or name outside the file leaves the
// entry empty and is reported on the error console; false then.
bool Script_Load(const uint8_t* payload, size_t payloadSize, const uint8_t* file, size_t fileSize);
// Whether the data file carries bytecode ("CODE" chunk).
void Script_SetDataHasCode(bool hasCode);
// The code indexes of the "GLOB" chunk: the global initialisation code that
// Script_Prepare runs.
void Script_SetGlobalInitCode(const std::vector<int32_t>& codeIndexes);
// Prepares every record, then runs the global initialisation code with the
// global struct as self and other. False (after the report) when a record
// cannot be prepared.
bool Script_Prepare();
// Deletes every record and the global initialisation code objects.
void Script_Free();

// --- Look-ups ---

int32_t Script_Count();
// The record of entry n; null out of range or for an empty entry.
CScript* Script_GetRecord(int32_t n);
// 100000 + n of the last entry named "bsl_Script_<name>" or "<name>"; -1
// when none.
int32_t Script_FindByName(const char* name);
// The entry's name without a leading "bsl_Script_", with or without the
// 100000 offset; "<undefined>" out of range or for an empty entry.
const char* Script_GetName(int32_t index);
// The record whose compiled row holds the function, or null.
CScript* Script_FindByFunction(CompiledScriptFunction function);
// The record whose code object has the code index, or null.
CScript* Script_RecordForIndexCached(int32_t codeIndex);
// Appends 100000 + n for every entry.
void Script_ListIndexes(std::vector<int32_t>* list);
// The names list: one text per entry, "Missing Func" for an empty one.
const char* Script_EntryName(int32_t n);

// --- Running by index ---

// Runs script 100000 + n (a compiled function with pointers to the values)
// or built-in row n (with a call-stack frame of its name and no line). The
// current arguments are the given values during the call. False for an
// index that names nothing.
bool Script_Execute(int32_t index, KVObjectBase* self, KVObjectBase* other, int32_t count, RValue* result,
                    RValue* values);

// The last bytecode error text.
const char* Script_PendingErrorText();
void Script_SetPendingErrorText(const char* text);
