#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/builtin_variables.h"
#include "runtime/console.h"
#include "runtime/error.h"
#include "runtime/gc.h"
#include "runtime/instance.h"
#include "support/runtime_fixture.h"

using brennik::test::RaisedMessage;
using brennik::test::Value;

namespace {

std::string s_consoleText;
void CaptureConsole(const char* text) { s_consoleText += text; }

// A small instance record for the getters and setters: x is writable,
// bbox_left is not.
struct Fields {
    double x = 0;
    double bboxLeft = 16;
};
Fields s_fields;
double s_score = 0;

bool GetX(CInstance*, int32_t, RValue* out)
{
    RValue_SetReal(out, s_fields.x);
    return true;
}
bool SetX(CInstance*, int32_t, RValue* value)
{
    s_fields.x = RValue_ToReal(value);
    return true;
}
bool GetBboxLeft(CInstance*, int32_t, RValue* out)
{
    RValue_SetReal(out, s_fields.bboxLeft);
    return true;
}
bool GetAlarm(CInstance*, int32_t arrayIndex, RValue* out)
{
    RValue_SetReal(out, arrayIndex == ARRAY_INDEX_NONE ? -1.0 : arrayIndex * 10.0);
    return true;
}
bool GetNothing(CInstance*, int32_t, RValue*) { return true; }
bool GetScore(CInstance*, int32_t, RValue* out)
{
    RValue_SetReal(out, s_score);
    return true;
}
bool SetScore(CInstance*, int32_t, RValue* value)
{
    s_score = RValue_ToReal(value);
    return true;
}

// Registers the table the way start-up does: instance variables, then the
// global ones behind the boundary.
void RegisterTable()
{
    Variable_BuiltIn_Add("x", GetX, SetX, 0);
    Variable_BuiltIn_Add("bbox_left", GetBboxLeft, nullptr, 0);
    Variable_BuiltIn_Add("alarm", GetAlarm, nullptr, 0);
    Variable_BuiltIn_Add("silent", GetNothing, nullptr, 0);
    Variable_BuiltIn_MarkGlobalBoundary();
    Variable_BuiltIn_Add("score", GetScore, SetScore, 0);
}

class BuiltinVariablesTest : public brennik::test::RuntimeTest {
protected:
    void SetUp() override
    {
        RuntimeTest::SetUp();
        Variable_BuiltIn_Init();
        s_fields = Fields{};
        s_score = 0;
        s_consoleText.clear();
        g_VariableTargetNotFound = false;
    }

    void TearDown() override
    {
        BuiltinVariables_Free();
        DebugOverlay_SetOutputHook(nullptr);
        g_VariableTargetNotFound = false;
        RuntimeTest::TearDown();
    }
};

TEST_F(BuiltinVariablesTest, RowsAreFoundByNameAndReadAndWrittenById)
{
    RegisterTable();
    ASSERT_EQ(Variable_BuiltIn_Count(), 5);
    int32_t x = Variable_BuiltIn_Find("x");
    int32_t alarm = Variable_BuiltIn_Find("alarm");
    EXPECT_EQ(x, 0);
    EXPECT_EQ(alarm, 2);
    EXPECT_EQ(Variable_BuiltIn_Find("score"), 4);
    EXPECT_EQ(Variable_BuiltIn_Find("y"), -1);
    EXPECT_STREQ(Variable_BuiltIn_GetName(alarm), "alarm");

    Value value = Value::Real(12.5);
    EXPECT_TRUE(Variable_BuiltIn_Set(nullptr, x, ARRAY_INDEX_NONE, value.get()));
    Value read;
    EXPECT_TRUE(Variable_BuiltIn_Get(nullptr, x, ARRAY_INDEX_NONE, read.get()));
    EXPECT_EQ(read->real, 12.5);
    EXPECT_TRUE(Variable_BuiltIn_Get(nullptr, alarm, 3, read.get()));
    EXPECT_EQ(read->real, 30.0);
    EXPECT_TRUE(Variable_BuiltIn_Get(nullptr, alarm, ARRAY_INDEX_NONE, read.get()));
    EXPECT_EQ(read->real, -1.0);
}

TEST_F(BuiltinVariablesTest, UnknownIdsAndReadOnlyRowsFail)
{
    RegisterTable();
    int32_t count = Variable_BuiltIn_Count();
    for (int32_t id : {-1, count, 10000})
        EXPECT_STREQ(Variable_BuiltIn_GetName(id), "<unknown built-in variable>") << id;

    Value out = Value::Real(5);
    EXPECT_FALSE(Variable_BuiltIn_Get(nullptr, count, ARRAY_INDEX_NONE, out.get()));
    EXPECT_EQ(out.kind(), VALUE_UNSET);
    // A getter that writes nothing leaves the output unset.
    out = Value::Real(5);
    EXPECT_TRUE(Variable_BuiltIn_Get(nullptr, Variable_BuiltIn_Find("silent"), ARRAY_INDEX_NONE, out.get()));
    EXPECT_EQ(out.kind(), VALUE_UNSET);

    Value value = Value::Real(1);
    EXPECT_FALSE(Variable_BuiltIn_Set(nullptr, Variable_BuiltIn_Find("bbox_left"), ARRAY_INDEX_NONE, value.get()));
    EXPECT_FALSE(Variable_BuiltIn_Set(nullptr, -1, ARRAY_INDEX_NONE, value.get()));
    EXPECT_FALSE(Variable_BuiltIn_Set(nullptr, count, ARRAY_INDEX_NONE, value.get()));
    EXPECT_EQ(s_fields.bboxLeft, 16);
}

TEST_F(BuiltinVariablesTest, WritingAReadOnlyInstanceVariableRaisesAndChangesNothing)
{
    RegisterTable();
    CInstance instance(100001);
    Value value = Value::Real(99);
    int32_t bbox = Variable_BuiltIn_Find("bbox_left");
    EXPECT_TRUE(Variable_BuiltIn_IsInstanceVariable(bbox));
    EXPECT_EQ(RaisedMessage([&] { Variable_BuiltIn_SetOnInstance(&instance, bbox, ARRAY_INDEX_NONE, value.get()); }),
              "unable to set built in variable bbox_left\n");
    EXPECT_EQ(s_fields.bboxLeft, 16);
    {
        ErrorSuppressGuard quiet;
        EXPECT_FALSE(Variable_BuiltIn_SetOnInstance(&instance, bbox, ARRAY_INDEX_NONE, value.get()));
    }
    EXPECT_TRUE(Variable_BuiltIn_SetOnInstance(&instance, Variable_BuiltIn_Find("x"), ARRAY_INDEX_NONE, value.get()));
    EXPECT_EQ(s_fields.x, 99);
    // Global built-ins are not instance variables.
    int32_t score = Variable_BuiltIn_Find("score");
    EXPECT_FALSE(Variable_BuiltIn_IsInstanceVariable(score));
    EXPECT_FALSE(Variable_BuiltIn_SetOnInstance(&instance, score, ARRAY_INDEX_NONE, value.get()));
    EXPECT_EQ(s_score, 0);
    EXPECT_EQ(Variable_BuiltIn_GlobalBoundary(), 4);
}

TEST_F(BuiltinVariablesTest, ManyNamesStayFindableAndARepeatedNameTakesTheNewRow)
{
    std::vector<std::string> names;
    for (int i = 0; i < 300; ++i) names.push_back("var_" + std::to_string(i * 7919));
    for (const std::string& name : names) Variable_BuiltIn_Add(name.c_str(), GetNothing, nullptr, 0);
    for (int i = 0; i < 300; ++i) EXPECT_EQ(Variable_BuiltIn_Find(names[i].c_str()), i) << names[i];
    EXPECT_EQ(Variable_BuiltIn_Find("var_1"), -1);

    Variable_BuiltIn_Add(names[5].c_str(), GetX, SetX, 0);
    EXPECT_EQ(Variable_BuiltIn_Find(names[5].c_str()), 300);
    EXPECT_EQ(Variable_BuiltIn_Count(), 301);
}

TEST_F(BuiltinVariablesTest, TheFiveHundredAndFirstRowIsRefused)
{
    DebugOverlay_SetOutputHook(CaptureConsole);
    std::vector<std::string> names;
    for (int i = 0; i <= BUILTIN_VARIABLE_CAPACITY; ++i) names.push_back("v" + std::to_string(i));
    for (const std::string& name : names) Variable_BuiltIn_Add(name.c_str(), GetNothing, nullptr, 0);
    EXPECT_EQ(Variable_BuiltIn_Count(), BUILTIN_VARIABLE_CAPACITY);
    EXPECT_EQ(s_consoleText, "INTERNAL ERROR: Adding too many variables\n");
    EXPECT_EQ(Variable_BuiltIn_Find(names.back().c_str()), -1);
    EXPECT_EQ(Variable_BuiltIn_Find(names[499].c_str()), 499);
}

TEST_F(BuiltinVariablesTest, ANewCycleStartsFromAnEmptyTable)
{
    RegisterTable();
    Variable_BuiltIn_Init();
    EXPECT_EQ(Variable_BuiltIn_Count(), 0);
    EXPECT_EQ(Variable_BuiltIn_Find("x"), -1);
    Variable_BuiltIn_Add("y", GetX, nullptr, 0);
    EXPECT_EQ(Variable_BuiltIn_Find("y"), 0);
    EXPECT_STREQ(Variable_BuiltIn_GetName(0), "y");
}

// --- Target names ---

TEST_F(BuiltinVariablesTest, ClassNamesAreShownWithoutTheScriptPrefix)
{
    struct Case {
        const char* className;
        const char* shown;
    } cases[] = {
        {"bsl_Script____struct___12", "struct"},
        {"___struct___3", "struct"},
        {"bsl_Script_Inventory", "Inventory"},
        {"Vector2", "Vector2"},
        {"bsl_Script_", ""},
    };
    for (const Case& c : cases) EXPECT_STREQ(Variable_ClassDisplayName(c.className), c.shown) << c.className;
}

TEST_F(BuiltinVariablesTest, TheTargetOfAFailedAccessIsNamedByItsKind)
{
    RegisterTable();
    KVObjectBase plain(OBJECT_KIND_STRUCT);
    plain.m_className = "bsl_Script____struct___7";
    KVObjectBase named(OBJECT_KIND_STRUCT);
    named.m_className = "bsl_Script_Inventory";
    KVObjectBase method(OBJECT_KIND_METHOD);
    KVObjectBase pair(OBJECT_KIND_PROPERTY_PAIR);

    EXPECT_STREQ(Variable_TargetName(&plain, nullptr, -1, 100000), "struct");
    EXPECT_STREQ(Variable_TargetName(nullptr, &named, -2, 100000), "Inventory");
    EXPECT_STREQ(Variable_TargetName(&method, nullptr, -1, 100000), "function");
    EXPECT_STREQ(Variable_TargetName(&pair, nullptr, -1, 100000), "accessor");
    // -6 names self for an instance variable.
    EXPECT_STREQ(Variable_TargetName(&named, nullptr, -6, Variable_BuiltIn_Find("x")), "Inventory");
    EXPECT_FALSE(g_VariableTargetNotFound);

    EXPECT_STREQ(Variable_TargetName(nullptr, nullptr, -1, 100000), "<unknown_object>");
    EXPECT_TRUE(g_VariableTargetNotFound);
    g_VariableTargetNotFound = false;
    KVObjectBase nameless(OBJECT_KIND_STRUCT);
    EXPECT_STREQ(Variable_TargetName(&nameless, nullptr, -1, 100000), "<unknown_object>");
    EXPECT_TRUE(g_VariableTargetNotFound);
}

}  // namespace
