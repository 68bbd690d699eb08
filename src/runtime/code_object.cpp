#include "runtime/code_object.h"

#include <cstring>
#include <vector>

#include "runtime/compiled_code.h"
#include "runtime/error.h"

namespace {

std::vector<CCode*> s_table;
CCode* s_listHead = nullptr;
int32_t s_listCount = 0;
bool s_oldExec = false;
ScriptArguments s_arguments = {nullptr, 0};

bool IsScriptName(const char* name)
{
    return name != nullptr &&
           (std::strncmp(name, "bsl_Script", 10) == 0 || std::strncmp(name, "bsl_GlobalScript", 16) == 0);
}

void Unlink(CCode* code)
{
    for (CCode** link = &s_listHead; *link != nullptr; link = &(*link)->m_next) {
        if (*link == code) {
            *link = code->m_next;
            --s_listCount;
            return;
        }
    }
}

}  // namespace

CCode::CCode(int32_t index, int32_t kind)
{
    m_index = static_cast<int32_t>(static_cast<uint32_t>(index) & ~CODE_FLAG_CONSTRUCTOR);
    m_flags = static_cast<uint32_t>(index) & CODE_FLAG_CONSTRUCTOR;
    m_kind = kind + 1;
    // Compiled mode: the code index is the row of the compiled-script table.
    m_compiledRow = Code_CompiledScriptRow(m_index);
    if (m_compiledRow != nullptr) {
        m_name = m_compiledRow->name;
        m_scriptFlagOrEntry = IsScriptName(m_name) ? 1 : 0;
    }
    m_sourceText = "";
    m_displayText = m_sourceText;
    // Every code object with a code index is listed; a constructor's index
    // only looks negative while its top bit is set.
    if (index != -1) {
        m_next = s_listHead;
        s_listHead = this;
        ++s_listCount;
    }
}

CCode::~CCode()
{
    if (!m_unlinked) Unlink(this);
    // The bytecode buffer belongs to the bytecode engine, which is not part
    // of this build; no code object here ever holds one.
}

int32_t Code_Add(int32_t index, int32_t kind)
{
    if (s_table.empty() && Code_CompiledScriptCount() > 0)
        s_table.reserve(static_cast<size_t>(Code_CompiledScriptCount()));
    s_table.push_back(index != -1 ? new CCode(index, kind) : nullptr);
    return static_cast<int32_t>(s_table.size() - 1);
}

CCode* Code_Get(int32_t position)
{
    if (position < 0 || static_cast<size_t>(position) >= s_table.size()) return nullptr;
    return s_table[static_cast<size_t>(position)];
}

int32_t Code_Count() { return static_cast<int32_t>(s_table.size()); }

void Code_FreeAll()
{
    for (CCode* code : s_table) delete code;
    s_table.clear();
}

CCode* Code_ListHead() { return s_listHead; }
int32_t Code_ListCount() { return s_listCount; }

bool Code_Execute(KVObjectBase* self, KVObjectBase* other, CCode* code, RValue* result, int32_t /*argc*/)
{
    if (s_oldExec || code == nullptr) return true;
    Error_ClearPending();
    const CompiledScriptRow* row = code->m_compiledRow;
    if (row != nullptr && !row->function.IsNull()) {
        if (code->IsScriptFunction()) {
            RValue scratch;
            RValue_InitUndefined(&scratch);
            RValue* out = result ? result : &scratch;
            try {
                row->function.AsScript()(self, other, out, 0, nullptr);
            } catch (...) {
                RValue_Release(&scratch);
                throw;
            }
            RValue_Release(&scratch);
        } else {
            row->function.AsEvent()(self, other);
        }
    }
    // Bytecode bodies run in the bytecode engine; without one there is
    // nothing to run.
    return true;
}

bool Code_ExecuteReportErrors(KVObjectBase* self, KVObjectBase* other, CCode* code, RValue* result, int32_t argc)
{
    return Code_Execute(self, other, code, result, argc);
}

bool Code_ExecuteOrError(KVObjectBase* self, KVObjectBase* other, CCode* code, RValue* result, int32_t argc)
{
    return Code_Execute(self, other, code, result, argc);
}

void Code_SetOldExec(bool on) { s_oldExec = on; }

ScriptArguments Code_CurrentArguments() { return s_arguments; }

void Code_SetCurrentArguments(RValue* values, int32_t count)
{
    s_arguments.values = values;
    s_arguments.count = count < 0 ? 0 : count;
}
