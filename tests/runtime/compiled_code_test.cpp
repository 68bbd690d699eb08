#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "script_fixture.h"

namespace {

using brennik::test::CompiledGameTest;
using brennik::test::ScriptImage;

void Nothing(RValue*, CInstance*, CInstance*, int, RValue*) {}

int s_scriptCalls = 0;
int32_t s_lastArgc = -1;
RValue** s_lastArgs = nullptr;
RValue* SendUdp(KVObjectBase*, KVObjectBase*, RValue* result, int32_t argc, RValue** args)
{
    ++s_scriptCalls;
    s_lastArgc = argc;
    s_lastArgs = args;
    RValue_SetReal(result, 42.0);
    return result;
}
RValue* Helper(KVObjectBase*, KVObjectBase*, RValue* result, int32_t, RValue**) { return result; }
RValue* Anonymous(KVObjectBase*, KVObjectBase*, RValue* result, int32_t, RValue**) { return result; }

int s_eventCalls = 0;
KVObjectBase* s_eventSelf = nullptr;
void PlayerStep(KVObjectBase* self, KVObjectBase*) 
{
    ++s_eventCalls;
    s_eventSelf = self;
}

// A compiled game in miniature: three pre-registered names ("alpha", "hp"
// and the built-in "x"), two names behind them, four function slots and four
// compiled-script rows whose order differs from the script table's.
class CompiledCodeTest : public CompiledGameTest {
protected:
    void SetUp() override
    {
        CompiledGameTest::SetUp();
        s_scriptCalls = s_eventCalls = 0;
        s_eventSelf = nullptr;
        Variable_BuiltIn_Add("x", nullptr, nullptr, 0);
        Variable_BuiltIn_Add("y", nullptr, nullptr, 0);
        Variable_BuiltIn_Add("room_speed", nullptr, nullptr, 0);
        Function_Add("ds_map_create", Nothing, 0, true);
        Function_Add("instance_exists", Nothing, 1, true);
    }

    NameSlot alpha{"alpha", -1}, hp{"hp", -1}, x{"x", -1}, y{"y", -1}, zeta{"zeta", -1}, hpAgain{"hp", -1};
    NameSlot* variableSlots[7] = {&alpha, &hp, &x, &y, &zeta, &hpAgain, nullptr};

    NameSlot mapCreate{"ds_map_create", 0}, exists{"instance_exists", 0}, missing{"no_such_function", 0},
        script{"bsl_Script_helper", 0};
    NameSlot* functionSlots[5] = {&mapCreate, &exists, &missing, &script, nullptr};

    NameSlot sendUdpSelf{"bsl_Script_send_udp", 100000}, helperSelf{"bsl_Script_helper", 100001},
        anonSelf{"bsl_Script_anon_40_87_40_bsl_Object_obj_warrior_hit_Step_0", 100003};
    CompiledScriptRow rows[4] = {
        {"bsl_Script_send_udp", CompiledFunction(&SendUdp), &sendUdpSelf},
        {"bsl_Script_helper", CompiledFunction(&Helper), &helperSelf},
        {"bsl_Object_obj_player_Step_0", CompiledFunction(&PlayerStep), nullptr},
        {"bsl_Script_anon@87@bsl_Object_obj_warrior_hit_Step_0", CompiledFunction(&Anonymous), &anonSelf},
    };
    StackTraceFrame* frameAnchor = nullptr;
    CompiledCodeDescriptor descriptor{nullptr, 16505412, 3, 3, 4, variableSlots, functionSlots, rows, &frameAnchor};

    // The script table names helper first and send_udp second.
    ScriptImage scripts{{{"bsl_Script_helper", 1}, {"bsl_Script_send_udp", 0}}};
};

TEST_F(CompiledCodeTest, TheDescriptorIsHandedOverWholeAndFillingItAnswersFalse)
{
    CompiledCodeDescriptor out{};
    EXPECT_FALSE(Code_DescribeCompiled(&out));
    EXPECT_EQ(out.scripts, nullptr) << "nothing registered yet";

    Code_RegisterCompiled(&descriptor);
    EXPECT_FALSE(Code_DescribeCompiled(&out));
    EXPECT_EQ(out.embeddedGameData, nullptr);
    EXPECT_EQ(out.embeddedGameDataSize, 16505412u);
    EXPECT_EQ(out.preRegisterCount, 3);
    EXPECT_EQ(out.variableIdCapacity, 3);
    EXPECT_EQ(out.compiledScriptCount, 4);
    EXPECT_EQ(out.variableSlots, variableSlots);
    EXPECT_EQ(out.functionSlots, functionSlots);
    EXPECT_EQ(out.scripts, rows);
    EXPECT_EQ(out.currentFrameAnchor, &frameAnchor);
}

TEST_F(CompiledCodeTest, SlotsResolveToVariableIdsBuiltInRowsAndScriptIndexes)
{
    Load(&descriptor, scripts);

    // Game names in slot order from 100000; a built-in variable's name gets
    // its built-in index, also behind the pre-registered slots.
    EXPECT_EQ(alpha.index, 100000);
    EXPECT_EQ(hp.index, 100001);
    EXPECT_EQ(x.index, Variable_BuiltIn_Find("x"));
    EXPECT_EQ(y.index, Variable_BuiltIn_Find("y"));
    EXPECT_EQ(hpAgain.index, 100001) << "a name seen before keeps its id";
    // A new name behind the pre-registered ones takes an id no run-time
    // name has, and the run-time look-ups agree with it.
    EXPECT_GT(zeta.index, 100001);
    EXPECT_EQ(Variable_FindSlot("zeta"), zeta.index);
    EXPECT_STREQ(Variable_GetName(zeta.index), "zeta");
    EXPECT_STREQ(Variable_GetName(100000), "alpha");
    EXPECT_EQ(Variable_FindOrAddSlot("brand_new"), zeta.index + 1) << "run-time names continue after it";

    EXPECT_EQ(mapCreate.index, 0);
    EXPECT_EQ(exists.index, 1);
    EXPECT_EQ(missing.index, -1);
    EXPECT_EQ(script.index, 100000) << "helper is entry 0 of the script table";

    // Self slots follow the script table; a row the table does not know
    // keeps the compiler's own value.
    EXPECT_EQ(sendUdpSelf.index, 100001);
    EXPECT_EQ(helperSelf.index, 100000);
    EXPECT_EQ(anonSelf.index, 100003);
}

TEST_F(CompiledCodeTest, TheLookupIsTimedOnTheMainConsole)
{
    Load(&descriptor, scripts);
    std::regex line("KVC lookup took [0-9]+ \\([0-9]+\\) \\([0-9]+\\) \\([0-9]+\\) ms with 4 userfuncs 4 patched "
                    "funcs 6 vars\n");
    EXPECT_TRUE(std::regex_search(s_console, line)) << s_console;
}

TEST_F(CompiledCodeTest, ThePrePassRunsOnlyBeforeTheGlobalStructExists)
{
    Code_RegisterCompiled(&descriptor);
    Code_FetchCompiled();
    const int32_t known = Variable_FindOrAddSlot("kept_from_the_first_cycle");
    Code_ResolvePreRegistered();  // the collector fixture's global struct exists
    EXPECT_EQ(alpha.index, -1);
    EXPECT_EQ(Variable_FindRunTimeSlot("kept_from_the_first_cycle"), known);
}

TEST_F(CompiledCodeTest, APreRegisterCountBeyondTheSlotTableStopsAtItsEnd)
{
    descriptor.preRegisterCount = 50;
    Load(&descriptor, scripts);
    EXPECT_EQ(Variable_CompiledListCount(), 6);
    EXPECT_EQ(zeta.index, 100002);
    EXPECT_EQ(hpAgain.index, 100001) << "a name met earlier in the pass answers with its id";
}

TEST_F(CompiledCodeTest, TheCallStackIsReadThroughTheCompiledCodesAnchor)
{
    Load(&descriptor, scripts);
    StackTraceFrame frame;
    StackTrace_Push(&frame, "bsl_Script_send_udp", 3);
    EXPECT_EQ(frameAnchor, &frame);
    EXPECT_EQ(StackTrace_Current(), &frame);
    StackTrace_Pop(&frame);
    EXPECT_EQ(frameAnchor, nullptr);
}

// --- Code objects ---

TEST_F(CompiledCodeTest, CodeObjectsAreHandlesOnCompiledRows)
{
    Load(&descriptor, scripts);
    const int32_t listed = Code_ListCount();
    const int32_t sendUdp = Code_Add(0, 0);
    const int32_t step = Code_Add(2, 0);
    const int32_t constructor = Code_Add(static_cast<int32_t>(0x80000001u), 0);
    const int32_t none = Code_Add(-1, 0);

    CCode* code = Code_Get(sendUdp);
    ASSERT_NE(code, nullptr);
    EXPECT_STREQ(code->m_name, "bsl_Script_send_udp");
    EXPECT_TRUE(code->IsScriptFunction());
    EXPECT_EQ(code->m_kind, 1);
    EXPECT_STREQ(code->m_sourceText, "");
    EXPECT_FALSE(Code_Get(step)->IsScriptFunction());
    EXPECT_EQ(Code_Get(constructor)->m_index, 1);
    EXPECT_EQ(Code_Get(constructor)->m_flags, 0x80000000u);
    EXPECT_EQ(Code_Get(none), nullptr);
    EXPECT_EQ(Code_ListCount(), listed + 3);
    EXPECT_EQ(Code_ListHead(), Code_Get(constructor));
    EXPECT_EQ(Code_Get(-1), nullptr);
    EXPECT_EQ(Code_Get(Code_Count()), nullptr);
    // A code index past the compiled table gives a code object with no name
    // that runs nothing.
    CCode* stray = Code_Get(Code_Add(99, 0));
    EXPECT_EQ(stray->m_name, nullptr);
    EXPECT_TRUE(Code_Execute(nullptr, nullptr, stray, nullptr, 0));
}

TEST_F(CompiledCodeTest, RunningACodeObjectCallsItsFunctionWithTheRightSignature)
{
    Load(&descriptor, scripts);
    KVObjectBase* self = GC_GlobalObject();
    RValue result;
    RValue_InitUndefined(&result);
    EXPECT_TRUE(Code_Execute(self, self, Code_Get(Code_Add(0, 0)), &result, 3));
    EXPECT_EQ(s_scriptCalls, 1);
    EXPECT_EQ(s_lastArgc, 0) << "a script run as code gets no arguments";
    EXPECT_EQ(s_lastArgs, nullptr);
    EXPECT_EQ(result.real, 42.0);

    EXPECT_TRUE(Code_ExecuteReportErrors(self, nullptr, Code_Get(Code_Add(2, 0)), nullptr, 0));
    EXPECT_EQ(s_eventCalls, 1);
    EXPECT_EQ(s_eventSelf, self);

    Code_SetOldExec(true);
    EXPECT_TRUE(Code_ExecuteOrError(self, nullptr, Code_Get(Code_Add(2, 0)), nullptr, 0));
    Code_SetOldExec(false);
    EXPECT_EQ(s_eventCalls, 1) << "-oldexec runs nothing";
}

}  // namespace
