#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/array.h"
#include "runtime/murmur_hash.h"
#include "runtime/object_base.h"
#include "runtime/script_ref.h"
#include "script_fixture.h"
#include "support/runtime_fixture.h"

namespace {

using brennik::test::CompiledGameTest;
using brennik::test::RaisedMessage;
using brennik::test::ReportOf;
using brennik::test::ScriptImage;

class ScriptTableTest : public CompiledGameTest {
protected:
    void SetUp() override
    {
        CompiledGameTest::SetUp();
        Script_SetDataHasCode(true);
    }
    void TearDown() override
    {
        Script_SetDataHasCode(false);
        CompiledGameTest::TearDown();
    }
};

// --- The "SCPT" chunk and the look-ups by name and number ---

TEST_F(ScriptTableTest, EntriesAreFoundByNameAndNumberAndEmptyOnesByNeither)
{
    ScriptImage image({{"send_udp", 0}, {nullptr, 0}, {"bsl_Script_send_udp", 1}, {"bsl_Script_helper", 2}});
    Script_Init();
    ASSERT_TRUE(image.Load());
    ASSERT_EQ(Script_Count(), 4);

    EXPECT_EQ(Script_GetRecord(1), nullptr);
    EXPECT_STREQ(Script_EntryName(1), "Missing Func");
    EXPECT_FALSE(Script_Exists(1));
    EXPECT_FALSE(Script_Exists(100001));
    EXPECT_TRUE(Script_Exists(100002));
    EXPECT_TRUE(Script_Exists(2));
    EXPECT_FALSE(Script_Exists(4));
    ASSERT_NE(Script_GetRecord(3), nullptr);
    EXPECT_EQ(Script_GetRecord(3)->m_codeIndex, 2);

    struct Case {
        const char* name;
        int32_t index;
    } byName[] = {
        {"send_udp", 100002},  // both entries match; the later one wins
        {"helper", 100003},
        {"bsl_Script_helper", 100003},
        {"Missing Func", -1},
        {"nothing", -1},
    };
    for (const Case& c : byName) EXPECT_EQ(Script_FindByName(c.name), c.index) << c.name;

    EXPECT_EQ(Script_FindIndex("bsl_Script_helper"), 3);
    EXPECT_EQ(Script_FindIndex("helper"), -1) << "exact names only";
    EXPECT_EQ(Script_FindIndex("Missing Func"), -1);
    int32_t index = -1;
    EXPECT_TRUE(Function_Find("bsl_Script_send_udp", &index));
    EXPECT_EQ(index, 100002) << "the function index space sees the script table";

    struct NameCase {
        int32_t index;
        const char* name;
    } names[] = {{3, "helper"}, {100003, "helper"}, {0, "send_udp"}, {1, "<undefined>"}, {4, "<undefined>"},
                 {-2, "<undefined>"}};
    for (const NameCase& c : names) EXPECT_STREQ(Script_GetName(c.index), c.name) << c.index;

    std::vector<int32_t> indexes;
    Script_ListIndexes(&indexes);
    EXPECT_EQ(indexes, (std::vector<int32_t>{100000, 100001, 100002, 100003}));
}

TEST_F(ScriptTableTest, AMalformedChunkIsRefusedWithAReasonAndNoCrash)
{
    ScriptImage image({{"bsl_Script_a", 0}, {"bsl_Script_b", 1}});
    std::vector<uint8_t>& bytes = image.Bytes();
    const size_t payload = image.PayloadOffset();

    // A count larger than the offsets the chunk holds.
    std::vector<uint8_t> claimed = bytes;
    claimed[payload] = 200;
    Script_Init();
    EXPECT_FALSE(Script_Load(claimed.data() + payload, image.PayloadSize(), claimed.data(), claimed.size()));
    EXPECT_EQ(Script_Count(), 0);

    // A record outside the file, and a name outside the file: those entries
    // stay empty, the others load.
    std::vector<uint8_t> broken = bytes;
    broken[payload + 4] = 0xF0;
    broken[payload + 5] = 0xFF;
    const uint32_t secondRecord = static_cast<uint32_t>(broken[payload + 8]) | (broken[payload + 9] << 8);
    broken[secondRecord] = 0xF0;
    broken[secondRecord + 1] = 0xFF;
    s_console.clear();
    Script_Init();
    EXPECT_FALSE(Script_Load(broken.data() + payload, image.PayloadSize(), broken.data(), broken.size()));
    EXPECT_EQ(Script_Count(), 2);
    EXPECT_EQ(Script_GetRecord(0), nullptr);
    EXPECT_EQ(Script_GetRecord(1), nullptr);
    EXPECT_NE(s_console.find("SCPT entry 0 lies outside the data file"), std::string::npos) << s_console;
    EXPECT_NE(s_console.find("SCPT entry 1 names text outside the data file"), std::string::npos) << s_console;

    EXPECT_FALSE(Script_Load(nullptr, 0, nullptr, 0));
}

TEST_F(ScriptTableTest, ALoadWithoutCodeKeepsTheSourceText)
{
    Script_SetDataHasCode(false);
    // The second word is the offset of the source text: point it at the
    // record's own name.
    ScriptImage image({{"bsl_Script_src", 0}});
    std::vector<uint8_t>& bytes = image.Bytes();
    const size_t record = bytes[image.PayloadOffset() + 4];
    for (int i = 0; i < 4; ++i) bytes[record + 4 + static_cast<size_t>(i)] = bytes[record + static_cast<size_t>(i)];
    Script_Init();
    ASSERT_TRUE(image.Load());
    ASSERT_NE(Script_GetRecord(0), nullptr);
    EXPECT_STREQ(Script_GetRecord(0)->m_sourceText, "bsl_Script_src");
    EXPECT_FALSE(Script_GetRecord(0)->Prepare()) << "neither compiled code nor bytecode to run";
}

// --- Variable names ---

TEST(MurmurHashTest, MatchesTheReferenceHash)
{
    struct Case {
        const char* text;
        uint32_t seed;
        uint32_t hash;
    } cases[] = {
        {"", 0, 0x00000000u},
        {"", 1, 0x514E28B7u},
        {"hello", 0, 0x248BFA47u},
        {"The quick brown fox jumps over the lazy dog", 0, 0x2E4FF723u},
        {"abc", 0, 0xB3DD93FAu},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MurmurHash3_32(c.text, std::strlen(c.text), c.seed), c.hash) << '"' << c.text << '"';
}

TEST(VariableNameMapTest, AddReplacesFindsAndGrowsAtItsThreshold)
{
    VariableNameMap map;
    EXPECT_EQ(map.Capacity(), 8u);
    const char* names[] = {"alpha", "beta", "gamma", "delta", "epsilon"};
    for (int32_t i = 0; i < 5; ++i) map.Add(names[i], 100000 + i);
    EXPECT_EQ(map.Count(), 5u);
    EXPECT_EQ(map.Capacity(), 8u) << "5 names fit under the threshold of 4 checked before each insertion";

    map.Add("beta", 7);
    EXPECT_EQ(map.Count(), 5u) << "a known name is replaced, not added";
    EXPECT_EQ(map.Capacity(), 16u) << "the insertion after the threshold is passed doubles the map";
    EXPECT_EQ(map.Find("beta"), 7);

    for (int32_t i = 0; i < 200; ++i) map.Add(("v" + std::to_string(i)).c_str(), i);
    for (int32_t i = 0; i < 200; ++i) EXPECT_EQ(map.Find(("v" + std::to_string(i)).c_str()), i);
    EXPECT_EQ(map.Find("alpha"), 100000);
    EXPECT_EQ(map.Find("v200"), -1);
    EXPECT_EQ(map.Find(nullptr), -1);
    EXPECT_GT(VariableNameMap::HashOf("anything"), 0u);
    EXPECT_LT(VariableNameMap::HashOf("anything"), 0x80000000u);
}

TEST_F(ScriptTableTest, RunTimeNamesGetTheNextIdAndBuiltInsKeepTheirIndex)
{
    Variable_BuiltIn_Add("image_index", nullptr, nullptr, 0);
    Variable_ResetNameTables(0, 0);
    const int32_t first = Variable_FindOrAddSlot("speed_bonus");
    EXPECT_EQ(first, 100000);
    EXPECT_EQ(Variable_FindOrAddSlot("armour"), 100001);
    EXPECT_EQ(Variable_FindOrAddSlot("speed_bonus"), first) << "asking again adds nothing";
    EXPECT_EQ(Variable_RunTimeCount(), 2);
    EXPECT_STREQ(Variable_GetName(first), "speed_bonus");
    EXPECT_EQ(Variable_FindOrAddSlot("image_index"), Variable_BuiltIn_Find("image_index"));
    EXPECT_STREQ(Variable_GetName(Variable_BuiltIn_Find("image_index")), "image_index");
    EXPECT_EQ(Variable_FindSlot("nothing_yet"), -1);
    EXPECT_EQ(Variable_FindRunTimeSlot("image_index"), -1) << "built-ins are not in the name map";
    EXPECT_STREQ(Variable_GetName(100002), "<unknown variable>");
    EXPECT_STREQ(Variable_GetName(200000), "<unknown variable>");

    // Files of the older format name ids through the compiled name table.
    Variable_SetNewFormat(false);
    EXPECT_STREQ(Variable_GetName(first), "<unknown variable>");
    const int32_t compiled = Variable_FindOrAddCompiledName("legacy");
    EXPECT_STREQ(Variable_GetName(compiled), "legacy");
    EXPECT_EQ(Variable_FindOrAddCompiledName("legacy"), compiled);
    Variable_SetNewFormat(true);
    EXPECT_EQ(compiled, 100002) << "never an id a run-time name holds";
}

// --- Running by index ---

std::vector<std::string> s_seenArguments;
void Inspect(RValue*, CInstance*, CInstance*, int, RValue*)
{
    ScriptArguments current = Code_CurrentArguments();
    s_seenArguments.clear();
    for (int32_t i = 0; i < current.count; ++i) s_seenArguments.push_back(RValue_TextOrEmpty(&current.values[i]));
}
void Fail(RValue*, CInstance*, CInstance*, int, RValue*) { Error_Raise("boom"); }

int32_t s_scriptArgc = -1;
std::string s_scriptArgument;
RValue* Echo(KVObjectBase*, KVObjectBase*, RValue* result, int32_t argc, RValue** args)
{
    s_scriptArgc = argc;
    s_scriptArgument = argc > 0 ? RValue_TextOrEmpty(args[0]) : "";
    RValue_Assign(result, args[0]);
    return result;
}

int s_initRuns = 0;
KVObjectBase* s_initSelf = nullptr;
RValue* GlobalInit(KVObjectBase* self, KVObjectBase* other, RValue* result, int32_t, RValue**)
{
    ++s_initRuns;
    s_initSelf = self == other ? self : nullptr;
    Run_SetRoomState(-100);
    return result;
}

class ScriptExecuteTest : public CompiledGameTest {
protected:
    void SetUp() override
    {
        CompiledGameTest::SetUp();
        s_initRuns = 0;
        Function_Add("array_length", Fail, 1, true);
        Function_Add("inspect", Inspect, -1, true);
    }

    NameSlot echoSelf{"bsl_Script_echo", 100000};
    CompiledScriptRow rows[3] = {{"bsl_Script_echo", CompiledFunction(&Echo), &echoSelf},
                                 {"bsl_GlobalScript_init", CompiledFunction(&GlobalInit), nullptr},
                                 {"bsl_GlobalScript_more", CompiledFunction(&GlobalInit), nullptr}};
    NameSlot* none[1] = {nullptr};
    CompiledCodeDescriptor descriptor{nullptr, 0, 0, 0, 3, none, none, rows, nullptr};
};

TEST_F(ScriptExecuteTest, ABuiltInRunByIndexIsTheInnermostFrameWithoutALine)
{
    Load(&descriptor, ScriptImage({{"bsl_Script_echo", 0}}));
    StackTraceFrame caller;
    StackTrace_Push(&caller, "bsl_Script_caller", 5);
    RValue result;
    RValue_InitUndefined(&result);
    try {
        Script_Execute(0, nullptr, nullptr, 0, &result, nullptr);
        ADD_FAILURE() << "the built-in's error did not arrive";
    } catch (const KVBSLException& exception) {
        EXPECT_EQ(ReportOf(exception).stacktrace,
                  (std::vector<std::string>{"array_length", "bsl_Script_caller (line 5)"}));
        EXPECT_EQ(ReportOf(exception).script, "array_length");
    }
    EXPECT_EQ(StackTrace_Current(), &caller) << "the built-in's frame is gone after the throw";
    StackTrace_Pop(&caller);
}

TEST_F(ScriptExecuteTest, TheArgumentsAreCurrentForTheCallOnly)
{
    Load(&descriptor, ScriptImage({{"bsl_Script_echo", 0}}));
    RValue values[2];
    RValue_InitString(&values[0], "first");
    RValue_InitString(&values[1], "second");
    RValue result;
    RValue_InitUndefined(&result);

    EXPECT_TRUE(Script_Execute(1, nullptr, nullptr, 2, &result, values));
    EXPECT_EQ(s_seenArguments, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(Code_CurrentArguments().count, 0);

    EXPECT_TRUE(Script_Execute(100000, nullptr, nullptr, 2, &result, values));
    EXPECT_EQ(s_scriptArgc, 2);
    EXPECT_EQ(s_scriptArgument, "first");
    EXPECT_STREQ(RValue_TextOrEmpty(&result), "first");

    for (int32_t index : {-1, 2, 99999, 100001, 500001})
        EXPECT_FALSE(Script_Execute(index, nullptr, nullptr, 0, &result, nullptr)) << index;
    RValue_Release(&result);
    RValue_Release(&values[0]);
    RValue_Release(&values[1]);
}

TEST_F(ScriptExecuteTest, RecordsFindTheirFunctionAndAMissingRowFailsThePreparation)
{
    Load(&descriptor, ScriptImage({{"bsl_Script_echo", 0}}));
    ASSERT_NE(Script_GetRecord(0), nullptr);
    EXPECT_EQ(Script_FindByFunction(&Echo), Script_GetRecord(0));
    EXPECT_EQ(Script_FindByFunction(&GlobalInit), nullptr) << "no script record runs it";
    EXPECT_EQ(Script_RecordForIndexCached(0), nullptr) << "compiled records have no code objects";

    Script_Init();
    ScriptImage broken({{"bsl_Script_echo", 0}, {"bsl_Script_broken", 7}});
    ASSERT_TRUE(broken.Load());
    EXPECT_EQ(RaisedMessage([] { Script_Prepare(); }), "COMPILATION ERROR in Script: bsl_Script_broken\n");
    Error_SetSuppressed(true);
    EXPECT_FALSE(Script_Prepare());
    Error_SetSuppressed(false);
}

TEST_F(ScriptExecuteTest, GlobalInitialisationRunsOnTheGlobalStructUntilTheGameEnds)
{
    Script_SetGlobalInitCode({1, 2});
    Load(&descriptor, ScriptImage({{"bsl_Script_echo", 0}}));
    EXPECT_EQ(s_initRuns, 1) << "the first one ended the game";
    EXPECT_EQ(s_initSelf, GC_GlobalObject());
}

}  // namespace
