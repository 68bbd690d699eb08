// Code objects: every piece of script code the engine runs (a script asset,
// an object event, room creation code, a timeline moment) is one CCode. The
// engine is built in compiled mode: a code object is a handle on a native
// function of the compiled-script table, found by the code index the data
// file gives. Bytecode bodies (VMBuffer) are carried as a field for the
// bytecode engine, which is not part of this build; a code object without
// native function or bytecode runs nothing.
#pragma once

#include <cstdint>

#include "runtime/rvalue.h"

class KVObjectBase;
class VMBuffer;
struct CompiledScriptRow;

// Bit 31 of a code index and of the flags: the code is a constructor.
constexpr uint32_t CODE_FLAG_CONSTRUCTOR = 0x80000000u;

class CCode {
public:
    // A code object for a code index (bit 31 marks a constructor) of the
    // given kind; listed in the global list unless the index is -1.
    CCode(int32_t index, int32_t kind);
    virtual ~CCode();
    CCode(const CCode&) = delete;
    CCode& operator=(const CCode&) = delete;

    // A script function is called with arguments, an event with self and
    // other only.
    bool IsScriptFunction() const { return m_scriptFlagOrEntry != 0; }

    CCode* m_next = nullptr;
    int32_t m_kind = 0;
    const char* m_sourceText = "";
    VMBuffer* m_buffer = nullptr;
    VMBuffer* m_lineTable = nullptr;
    const char* m_displayText = "";
    const char* m_name = nullptr;
    int32_t m_index = 0;
    const CompiledScriptRow* m_compiledRow = nullptr;
    bool m_unlinked = false;
    int32_t m_scriptFlagOrEntry = 0;
    int32_t m_localCount = 0;
    int32_t m_argumentCount = 0;
    uint32_t m_flags = 0;
    KVObjectBase* m_staticStruct = nullptr;
};

// --- The global code table ---

// Appends a code object for the code index (a null entry for -1) and
// returns its position.
int32_t Code_Add(int32_t index, int32_t kind);
// The code object at a position, null outside the table.
CCode* Code_Get(int32_t position);
int32_t Code_Count();
// Deletes every code object of the table and empties it.
void Code_FreeAll();
// The global list of code objects (newest first) and its length.
CCode* Code_ListHead();
int32_t Code_ListCount();

// --- Running ---

// Runs a code object: a script function as fn(self, other, result, 0, no
// arguments), an event as fn(self, other). Always true.
bool Code_Execute(KVObjectBase* self, KVObjectBase* other, CCode* code, RValue* result, int32_t argc);
// The two forms that room start, events, timelines and the script runner
// call; both run Code_Execute.
bool Code_ExecuteReportErrors(KVObjectBase* self, KVObjectBase* other, CCode* code, RValue* result, int32_t argc);
bool Code_ExecuteOrError(KVObjectBase* self, KVObjectBase* other, CCode* code, RValue* result, int32_t argc);
// "-oldexec": code objects run nothing.
void Code_SetOldExec(bool on);

// --- The current arguments ---

// The argument values of the running script, read by the argument built-ins
// (argument0, argument_count, ...). Script_Execute sets them for its call.
struct ScriptArguments {
    RValue* values;
    int32_t count;
};
ScriptArguments Code_CurrentArguments();
void Code_SetCurrentArguments(RValue* values, int32_t count);

// Sets the current arguments for a scope and restores the previous ones on
// every exit.
class CurrentArgumentsScope {
public:
    CurrentArgumentsScope(RValue* values, int32_t count) : m_saved(Code_CurrentArguments())
    {
        Code_SetCurrentArguments(values, count);
    }
    ~CurrentArgumentsScope() { Code_SetCurrentArguments(m_saved.values, m_saved.count); }
    CurrentArgumentsScope(const CurrentArgumentsScope&) = delete;
    CurrentArgumentsScope& operator=(const CurrentArgumentsScope&) = delete;

private:
    ScriptArguments m_saved;
};
