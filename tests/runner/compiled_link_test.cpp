// The data file and the compiled code come from one list of scripts: the
// loaded file's script records find the compiled rows built from the same
// list, and the global initialisation code runs the right functions.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "datafile_writer.h"
#include "runner/data_file.h"
#include "runner/runner_test_support.h"
#include "runtime/compiled_code.h"
#include "runtime/script_table.h"
#include "runtime/stack_trace.h"

namespace {

using brennik::datafile::DataFile_DefaultGame;
using brennik::datafile::DataFileWriter;
using brennik::test::RunnerTest;

int s_initRuns = 0;
StackTraceFrame* s_currentFrame = nullptr;

RValue* GlobalInit(KVObjectBase*, KVObjectBase*, RValue* result, int32_t, RValue**)
{
    ++s_initRuns;
    return result;
}
RValue* SendUdp(KVObjectBase*, KVObjectBase*, RValue* result, int32_t, RValue**) { return result; }
void ControllerCreate(KVObjectBase*, KVObjectBase*) {}

class CompiledLinkTest : public RunnerTest {
protected:
    void TearDown() override
    {
        Script_Free();
        Code_RegisterCompiled(nullptr);
        Code_ForgetCompiled();
        RunnerTest::TearDown();
    }
};

TEST_F(CompiledLinkTest, ScriptRecordsFindTheRowsBuiltFromTheSameList)
{
    DataFileWriter writer = DataFile_DefaultGame();
    const std::map<std::string, CompiledFunction> functions = {
        {"bsl_GlobalScript_init", CompiledFunction(&GlobalInit)},
        {"bsl_Script_send_udp", CompiledFunction(&SendUdp)},
        {"bsl_Object_obj_controller_Create_0", CompiledFunction(&ControllerCreate)},
    };
    std::vector<std::string> names = writer.CompiledRowNames();
    std::vector<CompiledScriptRow> rows;
    for (const std::string& name : names) rows.push_back(CompiledScriptRow{name.c_str(), functions.at(name), nullptr});
    static NameSlot* const kNoSlots[] = {nullptr};
    CompiledCodeDescriptor descriptor{nullptr, 0, 0, 0, static_cast<int32_t>(rows.size()), kNoSlots, kNoSlots,
                                      rows.data(), &s_currentFrame};
    Code_RegisterCompiled(&descriptor);
    ASSERT_TRUE(Code_FetchCompiled());

    s_initRuns = 0;
    LoadResult result = Load(writer);
    ASSERT_EQ(result.outcome, LoadOutcome::Ok) << result.fatalText;
    ASSERT_TRUE(Script_Prepare());
    EXPECT_EQ(s_initRuns, 1) << "GLOB named the init entry's code index";

    int32_t sendUdp = Script_FindByName("send_udp");
    ASSERT_GE(sendUdp, 100000);
    const CScript* record = Script_GetRecord(sendUdp - 100000);
    ASSERT_NE(record, nullptr);
    ASSERT_NE(record->m_compiledRow, nullptr);
    EXPECT_STREQ(record->m_compiledRow->name, "bsl_Script_send_udp");
    EXPECT_EQ(record->m_compiledRow->function, CompiledFunction(&SendUdp));
    EXPECT_EQ(Script_FindByName("obj_controller_Create_0"), -1) << "an object event is code, not a script asset";
}

}  // namespace
