#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/builtin_args.h"
#include "runtime/console.h"
#include "runtime/error.h"
#include "runtime/function_registry.h"
#include "runtime/script_calls.h"
#include "runtime/script_ref.h"
#include "support/runtime_fixture.h"

using brennik::test::RaisedMessage;
using brennik::test::Value;

namespace {

std::string s_consoleText;
void CaptureConsole(const char* text) { s_consoleText += text; }

// Every test starts from an empty table and leaves one behind.
class FunctionRegistryTest : public brennik::test::RuntimeTest {
protected:
    void SetUp() override
    {
        RuntimeTest::SetUp();
        Function_Clear();
        Function_SetArgumentChecks(true);
        s_consoleText.clear();
        DebugOverlay_SetOutputHook(CaptureConsole);
    }

    void TearDown() override
    {
        DebugOverlay_SetOutputHook(nullptr);
        for (const char* name : {"vertex_colour", "vertex_color", "ds_grid_get"})
            Function_SetCheckVariants(name, nullptr, nullptr);
        Function_SetArgumentChecks(true);
        Function_Clear();
        RuntimeTest::TearDown();
    }

    static int32_t Find(const char* name)
    {
        int32_t index = 12345;
        Function_Find(name, &index);
        return index;
    }
};

void Nothing(RValue*, CInstance*, CInstance*, int, RValue*) {}
void ReturnOne(RValue* result, CInstance*, CInstance*, int, RValue*) { RValue_SetReal(result, 1.0); }
void ReturnTwo(RValue* result, CInstance*, CInstance*, int, RValue*) { RValue_SetReal(result, 2.0); }

TEST_F(FunctionRegistryTest, RowsAreFoundByNameAndDescribedByPosition)
{
    Function_Add("alpha", ReturnOne, 2, true);
    Function_Add("beta", ReturnTwo, -1, false);
    EXPECT_EQ(Function_Count(), 2);
    EXPECT_EQ(Find("alpha"), 0);
    EXPECT_EQ(Find("beta"), 1);

    const char* name = nullptr;
    BuiltinFunction function = nullptr;
    int32_t count = 99;
    Function_GetDetails(1, &name, &function, &count);
    EXPECT_STREQ(name, "beta");
    EXPECT_EQ(function, &ReturnTwo);
    EXPECT_EQ(count, -1);
}

TEST_F(FunctionRegistryTest, MissingEmptyAndUnknownNamesResolveToNothing)
{
    Function_Add("alpha", ReturnOne, 0, false);
    int32_t index = 5;
    EXPECT_FALSE(Function_Find(nullptr, &index));
    EXPECT_EQ(index, -1);
    index = 5;
    EXPECT_FALSE(Function_Find("", &index));
    EXPECT_EQ(index, -1);
    EXPECT_FALSE(Function_Find("Alpha", &index));
    EXPECT_EQ(index, -1);
}

TEST_F(FunctionRegistryTest, DetailsOutsideTheTableLeaveTheOutputsAlone)
{
    Function_Add("alpha", ReturnOne, 3, false);
    for (int32_t index : {-1, 1}) {
        const char* name = "kept";
        BuiltinFunction function = Nothing;
        int32_t count = 42;
        Function_GetDetails(index, &name, &function, &count);
        EXPECT_STREQ(name, "kept") << index;
        EXPECT_EQ(function, &Nothing) << index;
        EXPECT_EQ(count, 42) << index;
    }
}

TEST_F(FunctionRegistryTest, ATwiceRegisteredNameIsReportedOnceAndTheNewerRowWins)
{
    Function_Add("alpha", ReturnOne, 0, false);
    Function_Add("twice", ReturnOne, 0, false);
    Function_Add("twice", ReturnTwo, 0, false);
    Function_Add("after", Nothing, 0, false);

    EXPECT_EQ(s_consoleText, "Function_Add being called twice for the same function name twice\n");
    EXPECT_EQ(Function_Count(), 4);
    EXPECT_EQ(Find("twice"), 2);
    EXPECT_EQ(Find("after"), 3);
    Value result;
    Function_CallBuiltin(nullptr, nullptr, result.get(), 0, Find("twice"), nullptr);
    EXPECT_EQ(result->real, 2.0);
}

TEST_F(FunctionRegistryTest, ATableClearedForANewCycleTakesTheSameNamesWithoutReports)
{
    Function_Add("alpha", ReturnOne, 0, false);
    Function_Clear();
    EXPECT_EQ(Function_Count(), 0);
    EXPECT_EQ(Find("alpha"), -1);
    Function_Add("alpha", ReturnTwo, 0, false);
    EXPECT_TRUE(s_consoleText.empty());
    EXPECT_EQ(Find("alpha"), 0);
}

TEST_F(FunctionRegistryTest, TheTableGrowsWithoutMovingAnyRow)
{
    std::vector<std::string> names;
    for (int i = 0; i < 1234; ++i) names.push_back("fn_" + std::to_string(i));
    for (const std::string& name : names) Function_Add(name.c_str(), Nothing, 0, false);
    ASSERT_EQ(Function_Count(), 1234);
    for (int i = 0; i < 1234; i += 97) {
        EXPECT_EQ(Find(names[i].c_str()), i);
        const char* name = nullptr;
        Function_GetDetails(i, &name, nullptr, nullptr);
        EXPECT_EQ(name, names[i].c_str());
    }
}

TEST_F(FunctionRegistryTest, ReplaceRebindsAKnownNameOnly)
{
    Function_Add("alpha", ReturnOne, 0, false);
    Function_Replace("alpha", ReturnTwo);
    Function_Replace("unknown", ReturnOne);
    BuiltinFunction function = nullptr;
    Function_GetDetails(0, nullptr, &function, nullptr);
    EXPECT_EQ(function, &ReturnTwo);
    EXPECT_EQ(Function_Count(), 1);
}

// --- Calls ---

struct CallRecord {
    std::string runningName;
    int argc = 0;
    std::vector<double> args;
};
CallRecord s_call;

void Record(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    s_call.runningName = Builtin_CurrentName();
    s_call.argc = argc;
    s_call.args.clear();
    for (int i = 0; i < argc; ++i) {
        s_call.args.push_back(args[i].real);
        // The built-in works on copies: the caller's values stay as they were.
        RValue_SetReal(&args[i], -1.0);
    }
    s_call.args.push_back(RValue_Kind(result));  // the result's kind on entry
}

void CallsRecordInside(RValue* result, CInstance* self, CInstance* other, int, RValue*)
{
    int32_t inner = -1;
    Function_Find("record", &inner);
    Value argument = Value::Real(5.0);
    RValue* args[] = {argument.get()};
    Function_CallBuiltin(self, other, result, 1, inner, args);
    s_call.runningName += "/" + std::string(Builtin_CurrentName());
}

void Raises(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    Error_Raise("%s failed on %g", Builtin_CurrentName(), args[0].real);
}

TEST_F(FunctionRegistryTest, ACallCopiesTheArgumentsAndStartsFromAnUndefinedResult)
{
    Function_Add("record", Record, -1, false);
    Value first = Value::Real(1.5);
    Value second = Value::Real(2.5);
    RValue* args[] = {first.get(), second.get()};
    Value result = Value::String("old result");
    Function_CallBuiltin(nullptr, nullptr, result.get(), 2, Find("record"), args);

    EXPECT_EQ(s_call.runningName, "record");
    EXPECT_EQ(s_call.argc, 2);
    EXPECT_EQ(s_call.args, (std::vector<double>{1.5, 2.5, VALUE_UNDEFINED}));
    EXPECT_EQ(first->real, 1.5);
    EXPECT_EQ(second->real, 2.5);
    EXPECT_EQ(result.kind(), VALUE_UNDEFINED);

    // No arguments: nothing is copied, the result is still reset.
    Value again = Value::Real(9.0);
    Function_CallBuiltin(nullptr, nullptr, again.get(), 0, Find("record"), nullptr);
    EXPECT_EQ(s_call.argc, 0);
    EXPECT_EQ(s_call.args, (std::vector<double>{VALUE_UNDEFINED}));
    EXPECT_EQ(again.kind(), VALUE_UNDEFINED);
}

std::vector<uint32_t> s_kinds;
void ReadsThree(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    s_kinds.clear();
    for (int i = 0; i < 3; ++i) s_kinds.push_back(RValue_Kind(&args[i]));
}

// A method value can call a built-in of a fixed count with fewer arguments:
// it still reads its whole count, the missing ones as undefined.
TEST_F(FunctionRegistryTest, AFixedCountBuiltinCalledWithFewerArgumentsReadsUndefinedForTheRest)
{
    Function_Add("reads_three", ReadsThree, 3, false);
    Value first = Value::Real(1.0);
    RValue* args[] = {first.get()};
    Value result;
    Function_CallBuiltin(nullptr, nullptr, result.get(), 1, Find("reads_three"), args);
    EXPECT_EQ(s_kinds, (std::vector<uint32_t>{VALUE_REAL, VALUE_UNDEFINED, VALUE_UNDEFINED}));
    Function_CallBuiltin(nullptr, nullptr, result.get(), 0, Find("reads_three"), nullptr);
    EXPECT_EQ(s_kinds, (std::vector<uint32_t>{VALUE_UNDEFINED, VALUE_UNDEFINED, VALUE_UNDEFINED}));

    // The same through a method value of the row, which calls the function
    // without the row.
    Value method;
    ASSERT_TRUE(Method_SetFromFunctionIndex(method.get(), Find("reads_three")));
    Value second = Value::Real(2.0);
    Method_Invoke(nullptr, nullptr, result.get(), static_cast<CScriptRef*>(method->obj), 1, second.get());
    EXPECT_EQ(s_kinds, (std::vector<uint32_t>{VALUE_REAL, VALUE_UNDEFINED, VALUE_UNDEFINED}));
}

TEST_F(FunctionRegistryTest, TheRunningBuiltinIsRestoredAfterNestedCallsAndErrors)
{
    Function_Add("record", Record, -1, false);
    Function_Add("outer", CallsRecordInside, 0, false);
    Function_Add("raises", Raises, 1, false);
    EXPECT_STREQ(Builtin_CurrentName(), "Unknown Function");

    Value result;
    Function_CallBuiltin(nullptr, nullptr, result.get(), 0, Find("outer"), nullptr);
    EXPECT_EQ(s_call.runningName, "record/outer");
    EXPECT_EQ(Function_CurrentBuiltin(), nullptr);

    Value argument = Value::Real(3.0);
    RValue* args[] = {argument.get()};
    EXPECT_EQ(RaisedMessage([&] { Function_CallBuiltin(nullptr, nullptr, result.get(), 1, Find("raises"), args); }),
              "raises failed on 3");
    EXPECT_EQ(Function_CurrentBuiltin(), nullptr);
}

TEST_F(FunctionRegistryTest, AnUnresolvedIndexIsARuntimeErrorNotACrash)
{
    Function_Add("alpha", ReturnOne, 0, false);
    Value result = Value::String("old");
    EXPECT_EQ(RaisedMessage([&] { Function_CallBuiltin(nullptr, nullptr, result.get(), 0, -1, nullptr); }),
              "unknown built-in function (index -1)");
    EXPECT_EQ(RaisedMessage([&] { Function_CallBuiltin(nullptr, nullptr, result.get(), 0, 1, nullptr); }),
              "unknown built-in function (index 1)");
    EXPECT_EQ(RaisedMessage([&] {
                  Function_CallBuiltinNamed(nullptr, nullptr, result.get(), 0, -1, nullptr, "draw_sprite");
              }),
              "unknown built-in function draw_sprite");
    EXPECT_EQ(result.kind(), VALUE_UNDEFINED);

    ErrorSuppressGuard quiet;
    Function_CallBuiltin(nullptr, nullptr, result.get(), 0, 100003, nullptr);
    EXPECT_TRUE(Error_PendingWhileSuppressed());
    EXPECT_EQ(result.kind(), VALUE_UNDEFINED);

    Function_CallBuiltinNamed(nullptr, nullptr, result.get(), 0, Find("alpha"), nullptr, "alpha");
    EXPECT_EQ(result->real, 1.0);
}

// --- Checked and unchecked forms ---

void ColourChecked(RValue*, CInstance*, CInstance*, int, RValue*) {}
void ColourUnchecked(RValue*, CInstance*, CInstance*, int, RValue*) {}
void GridChecked(RValue*, CInstance*, CInstance*, int, RValue*) {}
void GridUnchecked(RValue*, CInstance*, CInstance*, int, RValue*) {}

BuiltinFunction Bound(const char* name)
{
    int32_t index = -1;
    Function_Find(name, &index);
    BuiltinFunction function = nullptr;
    Function_GetDetails(index, nullptr, &function, nullptr);
    return function;
}

TEST_F(FunctionRegistryTest, ArgumentChecksSwitchBetweenTheCheckedAndUncheckedForms)
{
    Function_Add("vertex_colour", ColourChecked, 2, false);
    Function_Add("vertex_color", ColourChecked, 2, false);
    Function_Add("ds_grid_get", GridChecked, 3, false);
    Function_Add("draw_text", Nothing, 3, false);
    for (const char* name : {"vertex_colour", "vertex_color"})
        Function_SetCheckVariants(name, ColourChecked, ColourUnchecked);
    Function_SetCheckVariants("ds_grid_get", GridChecked, GridUnchecked);
    Function_SetCheckVariants("draw_text", ReturnOne, ReturnTwo);  // not a switched name: ignored

    Function_SetArgumentChecks(false);
    EXPECT_FALSE(Function_ArgumentChecksEnabled());
    EXPECT_EQ(Bound("vertex_colour"), &ColourUnchecked);
    EXPECT_EQ(Bound("vertex_color"), &ColourUnchecked);
    EXPECT_EQ(Bound("ds_grid_get"), &GridUnchecked);
    EXPECT_EQ(Bound("draw_text"), &Nothing);

    Function_SetArgumentChecks(true);
    EXPECT_TRUE(Function_ArgumentChecksEnabled());
    EXPECT_EQ(Bound("vertex_colour"), &ColourChecked);
    EXPECT_EQ(Bound("vertex_color"), &ColourChecked);
    EXPECT_EQ(Bound("ds_grid_get"), &GridChecked);
}

// --- Module registration ---

TEST_F(FunctionRegistryTest, RegistrationNamesEachModuleOnTheDebugConsoleInOrder)
{
    InitBSLFunctions();
    // The debug console prints nothing until it is switched on.
    EXPECT_TRUE(s_consoleText.empty());

    g_pDebugConsole->SetEnabled(true);
    ::testing::internal::CaptureStdout();
    InitBSLFunctions();
    ::testing::internal::GetCapturedStdout();
    g_pDebugConsole->SetEnabled(false);
    EXPECT_EQ(s_consoleText,
              "Game..Math..Graphic..File..Resource..Interaction..3D..Particle..Misc..Time..DS..Sound..Physics.."
              "Gamepad..Buffers..Networking..Shaders..Kavo..Multiplayer..Fini\n");
}

std::string s_routineOrder;
void RegisterMiscFirst() { s_routineOrder += "misc1,"; }
void RegisterMiscSecond() { s_routineOrder += "misc2,"; }
void RegisterGame() { s_routineOrder += "game,"; }

TEST_F(FunctionRegistryTest, ModuleRoutinesRunInTheFixedModuleOrder)
{
    s_routineOrder.clear();
    EXPECT_TRUE(Function_AddModuleRoutine(BUILTIN_MODULE_MISC, &RegisterMiscFirst));
    EXPECT_TRUE(Function_AddModuleRoutine(BUILTIN_MODULE_MISC, &RegisterMiscSecond));
    EXPECT_TRUE(Function_AddModuleRoutine(BUILTIN_MODULE_GAME, &RegisterGame));
    EXPECT_TRUE(Function_AddModuleRoutine(BUILTIN_MODULE_GAME, &RegisterGame)) << "a repeat keeps one";
    EXPECT_FALSE(Function_AddModuleRoutine(BUILTIN_MODULE_COUNT, &RegisterGame));
    EXPECT_FALSE(Function_AddModuleRoutine(BUILTIN_MODULE_GAME, nullptr));
    InitBSLFunctions();
    EXPECT_EQ(s_routineOrder, "game,misc1,misc2,");
}

// The routines stay registered for the rest of the program: they write to a
// record of their own, so other tests that register are not disturbed.
std::string s_numberedOrder;
template <int N>
void RegisterNumbered()
{
    s_numberedOrder += std::to_string(N) + ",";
}

TEST_F(FunctionRegistryTest, AModuleTakesAnyNumberOfRoutines)
{
    s_numberedOrder.clear();
    const BuiltinRegistrationRoutine routines[] = {&RegisterNumbered<1>, &RegisterNumbered<2>, &RegisterNumbered<3>,
                                                   &RegisterNumbered<4>, &RegisterNumbered<5>, &RegisterNumbered<6>};
    for (BuiltinRegistrationRoutine routine : routines)
        EXPECT_TRUE(Function_AddModuleRoutine(BUILTIN_MODULE_SHADERS, routine));
    EXPECT_TRUE(Function_AddModuleRoutine(BUILTIN_MODULE_SHADERS, &RegisterNumbered<5>)) << "a repeat keeps one";
    InitBSLFunctions();
    EXPECT_EQ(s_numberedOrder, "1,2,3,4,5,6,");
}

}  // namespace
