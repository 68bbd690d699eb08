#include "runner/compiled_link_check.h"

#include <cstring>
#include <string>

#include "data/data_file/data_file_layout.h"
#include "runner/data_file.h"
#include "runtime/code_object.h"
#include "runtime/compiled_code.h"
#include "runtime/script_table.h"

namespace {

[[noreturn]] void FailIndex(const DataFileView& view, int64_t index)
{
    const std::string field = "code index " + std::to_string(index);
    view.Fail(field.c_str());
}

void CheckIndex(const DataFileView& view, int64_t index)
{
    if (index >= Code_CompiledScriptCount()) FailIndex(view, index);
}

}  // namespace

void CompiledLink_CheckCodeNames(const ChunkSpan& c)
{
    if (!Code_HasCompiled()) return;
    const DataFileView& v = c.view;
    const uint32_t count = v.Count(c.payload, 4, c.payload + static_cast<uint64_t>(c.length), "code count");
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t entry = v.U32(c.payload + DataLayout::List::EntryAt(i), "code entry");
        const char* name = v.String(v.U32(entry + DataLayout::Code::kName, "code name"), "code name");
        const CompiledScriptRow* row = Code_CompiledScriptRow(static_cast<int32_t>(i));
        if (row == nullptr || name == nullptr || std::strcmp(row->name, name) != 0) FailIndex(v, i);
    }
}

void CompiledLink_CheckCodeIndexes(DataFileView view)
{
    if (!Code_HasCompiled()) return;
    view.SetChunk("CODE");
    for (const CCode* code = Code_ListHead(); code != nullptr; code = code->m_next) CheckIndex(view, code->m_index);
    for (int32_t n = 0; n < Script_Count(); ++n) {
        const CScript* script = Script_GetRecord(n);
        if (script == nullptr) continue;
        const auto index = static_cast<int32_t>(static_cast<uint32_t>(script->m_codeIndex) & 0x7FFFFFFFu);
        if (script->m_codeIndex != -1) CheckIndex(view, index);
    }
    for (int32_t index : Game_Loaded().globalInitCode) CheckIndex(view, index);
    for (int32_t index : Game_Loaded().gameEndCode) CheckIndex(view, index);
}
