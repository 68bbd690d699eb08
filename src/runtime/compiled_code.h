// The record through which the game's compiled code meets the engine: the
// tables of name slots that its functions read built-in indexes and variable
// ids from, the compiled-script table (one row per compiled function), and
// the address of its current-frame pointer. The game library registers its
// descriptor at start-up; the data-file loader fetches it before the file is
// read and resolves the name slots in three passes around the chunk loaders.
#pragma once

#include <cstdint>

#include "runtime/script_ref.h"

struct StackTraceFrame;

// A name the compiled code refers to, placed in static data. Compiled code
// reads only the index: a built-in function's row, a variable id or a script
// index. The name is read only while resolving.
struct NameSlot {
    const char* name;
    int32_t index;
};

// An object event or room creation code: self and other only.
using CompiledEventFunction = void (*)(KVObjectBase* self, KVObjectBase* other);

// The native function of a compiled-script row, in either signature. The
// row's name tells which: script functions ("bsl_Script_...",
// "bsl_GlobalScript_...") take arguments, events and room code do not.
class CompiledFunction {
public:
    using Generic = void (*)();

    CompiledFunction() = default;
    CompiledFunction(CompiledScriptFunction function) : m_function(reinterpret_cast<Generic>(function)) {}
    CompiledFunction(CompiledEventFunction function) : m_function(reinterpret_cast<Generic>(function)) {}

    CompiledScriptFunction AsScript() const { return reinterpret_cast<CompiledScriptFunction>(m_function); }
    CompiledEventFunction AsEvent() const { return reinterpret_cast<CompiledEventFunction>(m_function); }
    bool IsNull() const { return m_function == nullptr; }
    bool operator==(const CompiledFunction& other) const { return m_function == other.m_function; }

private:
    Generic m_function = nullptr;
};

struct CompiledScriptRow {
    const char* name;      // the function's full name
    CompiledFunction function;
    NameSlot* selfSlot;    // how the function names itself as a value, or null
};

struct CompiledCodeDescriptor {
    const void* embeddedGameData;  // unused while null: the data file is read from disk
    uint32_t embeddedGameDataSize;
    int32_t preRegisterCount;      // variable slots to register before loading
    int32_t variableIdCapacity;
    int32_t compiledScriptCount;
    NameSlot* const* variableSlots;  // null-terminated; every index -1 at start
    NameSlot* const* functionSlots;  // null-terminated; every index 0 at start
    const CompiledScriptRow* scripts;  // compiledScriptCount rows
    StackTraceFrame** currentFrameAnchor;
};

// The game library hands its descriptor over (null takes it back). The
// descriptor and everything it points at must outlive the game.
void Code_RegisterCompiled(const CompiledCodeDescriptor* descriptor);
// Fills every field of the descriptor from the registered one (all zero when
// none is registered). Returns false.
bool Code_DescribeCompiled(CompiledCodeDescriptor* out);

// The loader's fetch, before the data file is read: takes the descriptor,
// keeps its compiled-script count, makes the engine read the call stack
// through its current-frame anchor. True when compiled code is linked.
bool Code_FetchCompiled();
// Forgets the fetched descriptor (the end of the game).
void Code_ForgetCompiled();
// Whether fetched compiled code exists; its rows.
bool Code_HasCompiled();
int32_t Code_CompiledScriptCount();
// The row, or null outside the table.
const CompiledScriptRow* Code_CompiledScriptRow(int32_t row);
// The variable id capacity, the size hint of new structs and method objects.
int32_t Code_VariableIdCapacity();
int32_t Code_PreRegisterCount();

// Pass 1, before the chunk loaders, and only while the global struct does
// not exist: the name tables are reset and the first variable slots receive
// their ids in slot order.
void Code_ResolvePreRegistered();
// Passes 2 and 3, after every chunk has loaded: every variable slot, every
// function slot and the self slots of the compiled-script rows; logs the
// time they took on the main console.
void Code_ResolveAfterLoad();
