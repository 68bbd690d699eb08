#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "runtime/array.h"
#include "runtime/asset_names.h"
#include "runtime/console.h"
#include "runtime/error.h"
#include "runtime/object_base.h"
#include "runtime/runner_hooks.h"
#include "runtime/stack_trace.h"
#include "support/runtime_fixture.h"

using brennik::test::RaisedMessage;
using brennik::test::Value;

namespace {

std::string s_consoleText;
void CaptureConsole(const char* text) { s_consoleText += text; }

struct DialogCall {
    std::string text;
    bool allowIgnore;
};
std::vector<DialogCall> s_dialogCalls;
int s_dialogAnswer = 0;
int AnswerDialog(const char* text, bool allowIgnore)
{
    s_dialogCalls.push_back({text, allowIgnore});
    return s_dialogAnswer;
}

const char* AssetName(int32_t index, int32_t kind)
{
    if (kind == 0 && index == 4) return "obj_player";
    if (kind == 3 && index == 2) return "rm_town";
    if (kind == 7 && index == 1) return "tl_intro";
    return nullptr;
}

// Puts every piece of process-wide error state back, so that the tests run
// in any order and together in one process.
class ErrorTest : public brennik::test::RuntimeTest {
protected:
    void SetUp() override
    {
        RuntimeTest::SetUp();
        Restore();
        DebugOverlay_SetOutputHook(CaptureConsole);
        ErrorDialog_SetResponder(AnswerDialog);
        Asset_SetNameResolver(AssetName);
    }

    void TearDown() override
    {
        Restore();
        RuntimeTest::TearDown();
    }

    static void Restore()
    {
        Error_ResetState();
        Error_SetShowDialogs(true);
        Error_SetAbortOnAllErrors(false);
        Error_SetErrorOnWarning(false);
        Error_SetUnhandledHandler(nullptr);
        Error_SetUnhandledHandlerInvoker(nullptr);
        Run_SetRoomState(ROOM_STATE_NONE);
        Runner_ClearQuitRequest();
        Runner_SetHeadless(false);
        Runtime_SetStarted(true);
        DebugOverlay_SetOutputHook(nullptr);
        ErrorDialog_SetResponder(nullptr);
        Asset_SetNameResolver(nullptr);
        s_consoleText.clear();
        s_dialogCalls.clear();
        s_dialogAnswer = 0;
    }

    static ErrorContext StepOf(int32_t objectIndex)
    {
        ErrorContext context;
        context.kind = 3;
        context.number = 0;
        context.objectIndex = objectIndex;
        return context;
    }
};

// The long message of a raised text in the current context, through the
// fatal path (which shows exactly the text the exception carries).
std::string LongMessageOf(const char* text)
{
    Error_HandleRuntime(text, false, true);
    return Error_LastFatalText();
}

// ---------------------------------------------------------------------------
// Raising

TEST_F(ErrorTest, ARaiseOnTheMainThreadThrowsTheRaisedText)
{
    ErrorContextScope context(StepOf(4));
    EXPECT_EQ(RaisedMessage([] { Error_Raise("value %d of %s", 7, "x"); }), "value 7 of x");
    // A thrown error is not a fatal report.
    EXPECT_FALSE(Error_Occurred());
    EXPECT_EQ(Run_GetRoomState(), ROOM_STATE_NONE);
    EXPECT_TRUE(s_consoleText.empty());
}

const RValue* Member(const RValue* value, const char* name)
{
    return Struct_FindMember(value->obj, name);
}

std::string TextMember(const RValue* value, const char* name)
{
    const RValue* member = Member(value, name);
    return member ? RValue_TextOrEmpty(member) : "<missing>";
}

std::vector<std::string> StackMember(const RValue* value)
{
    std::vector<std::string> entries;
    const RValue* stack = Member(value, "stacktrace");
    if (stack == nullptr || RValue_Kind(stack) != VALUE_ARRAY || stack->arr == nullptr) return {"<no array>"};
    for (int32_t i = 0; i < stack->arr->length; ++i) entries.push_back(RValue_TextOrEmpty(&stack->arr->items[i]));
    return entries;
}

// The value a raise throws, caught.
Value Thrown(const char* text)
{
    Value value;
    try {
        Error_Raise("%s", text);
    } catch (const KVBSLException& exception) {
        RValue_Assign(value.get(), &exception.Value());
    }
    return value;
}

TEST_F(ErrorTest, TheThrownValueIsAnExceptionStructWithTheFramedReportAndTheCallStack)
{
    ErrorContextScope context(StepOf(4));
    StackTraceFrame outer, inner, builtin;
    StackTrace_Push(&outer, "bsl_Script_outer", 12);
    StackTrace_Push(&inner, "bsl_Script_inner", 3);
    StackTrace_Push(&builtin, "array_length", -1);
    Value thrown = Thrown("boom");
    StackTrace_Pop(&builtin);
    StackTrace_Pop(&inner);
    StackTrace_Pop(&outer);

    ASSERT_EQ(thrown.kind(), VALUE_OBJECT);
    KVObjectBase* exception = thrown->obj;
    EXPECT_STREQ(exception->m_className, "KVBSLException");
    ASSERT_NE(exception->m_prototype, nullptr);
    EXPECT_STREQ(exception->m_prototype->m_className, "[[KVBSLException]]");
    EXPECT_EQ(exception->m_prototype->Kind(), OBJECT_KIND_NATIVE_PROTOTYPE);
    EXPECT_EQ(exception->m_prototype->m_prototype, nullptr);

    EXPECT_EQ(TextMember(thrown.get(), "message"), "boom");
    EXPECT_EQ(TextMember(thrown.get(), "longMessage"),
              "ERROR in action number 1\nof  Step Event0 for object obj_player:\nboom\n");
    EXPECT_EQ(TextMember(thrown.get(), "script"), "array_length");
    const RValue* line = Member(thrown.get(), "line");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(RValue_Kind(line), VALUE_REAL);
    EXPECT_EQ(line->real, 0.0);
    EXPECT_EQ(StackMember(thrown.get()),
              (std::vector<std::string>{"array_length", "bsl_Script_inner (line 3)", "bsl_Script_outer (line 12)"}));
    EXPECT_EQ(Member(thrown.get(), "message")->flags, 0u);
}

TEST_F(ErrorTest, OutsideCompiledCodeTheScriptIsUnknownAndTheStackEmpty)
{
    Value thrown = Thrown("lonely");
    ASSERT_EQ(thrown.kind(), VALUE_OBJECT);
    EXPECT_EQ(TextMember(thrown.get(), "script"), "unknown");
    EXPECT_EQ(StackMember(thrown.get()), std::vector<std::string>{});
    // Each exception has a prototype of its own.
    Value other = Thrown("second");
    EXPECT_NE(thrown->obj->m_prototype, other->obj->m_prototype);
}

TEST_F(ErrorTest, ARaisedTextIsCutTo1023Characters)
{
    std::string longText(3000, 'a');
    std::string raised = RaisedMessage([&] { Error_Raise("%s", longText.c_str()); });
    EXPECT_EQ(raised, std::string(1023, 'a'));
}

TEST_F(ErrorTest, ASuppressedRaiseOnlyRecordsThatAnErrorHappened)
{
    {
        ErrorSuppressGuard quiet;
        Error_Raise("quiet %s", "one");
        EXPECT_TRUE(Error_PendingWhileSuppressed());
    }
    EXPECT_FALSE(Error_Occurred());
    EXPECT_STREQ(Error_LastFatalText(), "");
    EXPECT_TRUE(s_consoleText.empty());
    EXPECT_TRUE(s_dialogCalls.empty());
}

TEST_F(ErrorTest, OffTheMainThreadARaiseBecomesAFatalReportThatEndsTheGame)
{
    ErrorContextScope context(StepOf(4));
    bool threw = false;
    std::thread worker([&] {
        try {
            Error_Raise("from a worker");
        } catch (const KVBSLException&) {
            threw = true;
        }
    });
    worker.join();
    EXPECT_FALSE(threw);
    EXPECT_TRUE(Error_Occurred());
    EXPECT_TRUE(Error_IsAborting());
    EXPECT_EQ(Run_GetRoomState(), ROOM_STATE_END_AT_ONCE);
    EXPECT_TRUE(Runner_QuitRequested());
    const char* expected = "ERROR in action number 1\nof  Step Event0 for object obj_player:\nfrom a worker\n";
    EXPECT_STREQ(Error_LastFatalText(), expected);
    EXPECT_EQ(s_consoleText.substr(s_consoleText.find("ERROR!!! :: ")), std::string("ERROR!!! :: ") + expected + "\n");
    // A raise always ends the game: the dialog offers no choice.
    ASSERT_EQ(s_dialogCalls.size(), 1u);
    EXPECT_FALSE(s_dialogCalls[0].allowIgnore);
}

TEST_F(ErrorTest, BeforeTheRuntimeHasStartedARaiseIsAFatalReport)
{
    Runtime_SetStarted(false);
    EXPECT_EQ(RaisedMessage([] { Error_Raise("too early"); }), "");
    EXPECT_TRUE(Error_Occurred());
    EXPECT_EQ(Run_GetRoomState(), ROOM_STATE_END_AT_ONCE);
}

// ---------------------------------------------------------------------------
// The report

TEST_F(ErrorTest, TheReportHeaderFollowsTheErrorContext)
{
    struct Case {
        const char* what;
        ErrorContext context;
        const char* expected;
    };
    ErrorContext room;
    room.kind = ERROR_CONTEXT_ROOM_CREATION;
    room.roomIndex = 2;
    ErrorContext vertex;
    vertex.kind = ERROR_CONTEXT_SHADER;
    vertex.shaderName = "sh_glow";
    ErrorContext fragment = vertex;
    fragment.fragmentShader = true;
    ErrorContext timeline;
    timeline.kind = ERROR_CONTEXT_TIMELINE;
    timeline.number = 30;
    timeline.objectIndex = 1;
    timeline.actionCounter = 2;
    ErrorContext alarm;
    alarm.kind = 2;
    alarm.number = 5;
    alarm.objectIndex = 4;
    ErrorContext unknownObject = StepOf(99);
    const Case cases[] = {
        {"room creation", room, "FATAL ERROR in Room Creation Code for room rm_town\n\n\ntext\n\n"},
        {"vertex shader", vertex, "FATAL ERROR in Vertex Shader compilation\n\nShaderName: sh_glow\n\n\ntext\n\n"},
        {"fragment shader", fragment,
         "FATAL ERROR in Fragment Shader compilation\n\nShaderName: sh_glow\n\n\ntext\n\n"},
        {"timeline", timeline, "ERROR in action number 3\nat time step30 of time line tl_intro:\ntext\n"},
        {"alarm event", alarm, "ERROR in action number 1\nof Alarm Event for alarm 5 for object obj_player:\ntext\n"},
        {"unknown object", unknownObject, "ERROR in action number 1\nof  Step Event0 for object <undefined>:\ntext\n"},
    };
    for (const Case& c : cases) {
        Error_ResetState();
        ErrorContextScope scope(c.context);
        EXPECT_EQ(LongMessageOf("text"), c.expected) << c.what;
    }
}

TEST_F(ErrorTest, EventsAreNamedForTheReport)
{
    struct Case {
        int32_t type;
        int32_t number;
        const char* name;
    } cases[] = {
        {5, 13, "Keyboard Event for <Enter> Key"},
        {9, 65, "Key Press Event for A-key Key"},
        {10, 112, "Key Release Event for F1 Key"},
        {6, 23, "Mouse Event for Joystick 1 Button 3"},
        {6, 34, "Mouse Event for Joystick 2 Down"},
        {7, 45, "Other Event: Outside View 5"},
        {7, 12, "Other Event: User Defined 2"},
        {7, 59, "Other Event: <unknown>"},
        {7, 63, "Async Event: Dialog"},
        {4, 4, " Step Eventobj_player"},
        {14, 0, "PreCreate Event"},
        {12, 0, "<Unknown Event>"},
    };
    for (const Case& c : cases) EXPECT_STREQ(Event_GetName(c.type, c.number), c.name) << c.type << "," << c.number;
}

TEST_F(ErrorTest, TheErrorContextScopeRestoresTheOuterContextWhenAnErrorLeavesIt)
{
    ErrorContextScope outer(StepOf(4));
    ErrorContext inner;
    inner.kind = 0;
    inner.objectIndex = 99;
    EXPECT_FALSE(RaisedMessage([&] {
                     ErrorContextScope scope(inner);
                     Error_Raise("inside");
                 }).empty());
    EXPECT_EQ(Error_GetContext().kind, 3);
    EXPECT_EQ(Error_GetContext().objectIndex, 4);
}

// ---------------------------------------------------------------------------
// Fatal reports

TEST_F(ErrorTest, TheDialogDecidesWhetherANonAbortingReportEndsTheGame)
{
    s_dialogAnswer = 0;
    Error_ShowFatal("first", false);
    ASSERT_EQ(s_dialogCalls.size(), 1u);
    EXPECT_TRUE(s_dialogCalls[0].allowIgnore);
    EXPECT_EQ(Run_GetRoomState(), ROOM_STATE_NONE);
    EXPECT_FALSE(Error_IsAborting());
    EXPECT_TRUE(Error_Occurred());
    EXPECT_STREQ(Error_LastFatalText(), "first");

    s_dialogAnswer = 1;
    Error_ShowFatal("second", false);
    EXPECT_EQ(Run_GetRoomState(), ROOM_STATE_END_AT_ONCE);
    EXPECT_TRUE(Error_IsAborting());
    EXPECT_TRUE(Runner_QuitRequested());
    EXPECT_STREQ(Error_LastFatalText(), "second");
}

TEST_F(ErrorTest, OnceTheGameIsEndingLaterFatalReportsDoNothing)
{
    Error_ShowFatal("ending", true);
    s_consoleText.clear();
    Error_ShowFatal("later", true);
    EXPECT_STREQ(Error_LastFatalText(), "ending");
    EXPECT_TRUE(s_consoleText.empty());
    EXPECT_EQ(s_dialogCalls.size(), 1u);
}

TEST_F(ErrorTest, HeadlessOrWithoutDialogsNoDialogIsShownButTheLineIsPrinted)
{
    for (int setting = 0; setting < 2; ++setting) {
        Error_ResetState();
        s_consoleText.clear();
        Runner_SetHeadless(setting == 0);
        Error_SetShowDialogs(setting == 0);
        Error_ShowFatal("no dialog", false);
        EXPECT_TRUE(s_dialogCalls.empty()) << setting;
        EXPECT_EQ(s_consoleText, "ERROR!!! :: no dialog\n") << setting;
        EXPECT_EQ(Run_GetRoomState(), ROOM_STATE_NONE) << setting;
    }
}

TEST_F(ErrorTest, AbortOnAllErrorsEndsTheGameWithoutAChoice)
{
    Error_SetAbortOnAllErrors(true);
    Error_ShowFatal("forced", false);
    ASSERT_EQ(s_dialogCalls.size(), 1u);
    EXPECT_FALSE(s_dialogCalls[0].allowIgnore);
    EXPECT_EQ(Run_GetRoomState(), ROOM_STATE_END_AT_ONCE);
}

TEST_F(ErrorTest, AFatalReportWhileSuppressedKeepsTheStateButPrintsNothing)
{
    ErrorSuppressGuard quiet;
    Runner_SetHeadless(true);
    Error_ShowFatal("silent", false);
    EXPECT_TRUE(Error_Occurred());
    EXPECT_STREQ(Error_LastFatalText(), "silent");
    EXPECT_TRUE(s_consoleText.empty());
}

TEST_F(ErrorTest, TheDialogTextWidensTabsAndEndsEachLineOnce)
{
    const std::string rule = "\r\n" + std::string(43, '_') + "\r\n";
    struct Case {
        const char* text;
        const char* body;
    } cases[] = {
        {"a\tb", "a       b"},
        {"one\r\ntwo", "one\r\ntwo"},
        {"one\n\rtwo", "one\r\ntwo"},
        {"one\n\ntwo", "one\r\ntwo"},
        {"one\r\rtwo", "one\r\ntwo"},
        {"one\n\n\ntwo", "one\r\n\r\ntwo"},
        {"end\n", "end\r\n"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Error_DialogText(c.text), rule + c.body) << c.text;
}

TEST_F(ErrorTest, TheDialogReceivesTheFramedTextAndOkEndsTheGame)
{
    s_dialogAnswer = 1;
    EXPECT_TRUE(Error_ShowDialog("x\ty", true));
    ASSERT_EQ(s_dialogCalls.size(), 1u);
    EXPECT_EQ(s_dialogCalls[0].text, Error_DialogText("x\ty"));
    s_dialogAnswer = 0;
    EXPECT_FALSE(Error_ShowDialog("x", true));
}

// ---------------------------------------------------------------------------
// Warnings and extension prints

TEST_F(ErrorTest, AWarningNamesTheRunningScriptAndTheNextLine)
{
    Error_Warn("no frame %d", 1);
    StackTraceFrame outer, inner;
    StackTrace_Push(&outer, "bsl_Script_outer", 12);
    StackTrace_Push(&inner, "bsl_Script_inner", 3);
    Error_Warn("careful %s", "now");
    StackTrace_Pop(&inner);
    StackTrace_Pop(&outer);
    EXPECT_EQ(s_consoleText,
              "Warning! - <unknown>(0) : no frame 1\n"
              "Warning! - bsl_Script_inner(4) : careful now\n");
    EXPECT_EQ(StackTrace_Current(), nullptr);
}

TEST_F(ErrorTest, WithErrorOnWarningAWarningIsRaisedAsText)
{
    Error_SetErrorOnWarning(true);
    // The formatted warning is raised as it stands: a percent sign in it is
    // not read as a format again.
    EXPECT_EQ(RaisedMessage([] { Error_Warn("%s", "100% %d done"); }), "100% %d done");
    EXPECT_TRUE(s_consoleText.empty());
}

TEST_F(ErrorTest, ExtensionPrintsGoToTheErrorConsoleCutTo1023Characters)
{
    std::string longText(2000, 'e');
    ExtIfc_PrintDebug("%s", longText.c_str());
    EXPECT_EQ(s_consoleText, std::string(1023, 'e'));
}

// ---------------------------------------------------------------------------
// The uncaught exception

TEST_F(ErrorTest, TheReportOfAnUncaughtExceptionFramesTheLongMessageAndListsTheStack)
{
    const std::string hashes(92, '#');
    ErrorContextScope context(StepOf(4));
    StackTraceFrame frame;
    StackTrace_Push(&frame, "bsl_Script_main", 7);
    Value thrown = Thrown("broken");
    StackTrace_Pop(&frame);

    TErrStreamConsole report;
    Runner_WriteUnhandledReport(&report, thrown.get());
    EXPECT_EQ(std::string(report.GetText()),
              hashes + "\nERROR in action number 1\nof  Step Event0 for object obj_player:\nbroken\n" + hashes +
                  "\nbsl_Script_main (line 7)\n");

    // Any other value: its text on a line.
    TErrStreamConsole plain;
    Value text = Value::String("plain failure");
    Runner_WriteUnhandledReport(&plain, text.get());
    EXPECT_STREQ(plain.GetText(), "plain failure\n");
}

TEST_F(ErrorTest, TheExceptionMessageIsTheRaisedTextEvenForAStruct)
{
    KVBSLException exception(*Thrown("the message").get());
    EXPECT_EQ(exception.Message(), "the message");
}

using brennik::test::ReadFile;

// A death test's child runs the test again from the start, so the path must
// come out the same in both processes.
std::filesystem::path TempPath(const char* stem)
{
    return std::filesystem::temp_directory_path() /
           (std::string("brennik_error_test_") + stem + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt");
}

using ErrorDeathTest = ErrorTest;

TEST_F(ErrorDeathTest, AnUncaughtExceptionIsReportedAndEndsTheProcessWithCode1)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::filesystem::path output = TempPath("uncaught");
    std::filesystem::remove(output);
    EXPECT_EXIT(
        {
            Console_SetOutputFile(output.c_str());
            Runner_SetHeadless(true);
            try {
                Error_Raise("lost %s", "value");
            } catch (const KVBSLException& exception) {
                Runner_UnhandledException(exception);
            }
        },
        ::testing::ExitedWithCode(1), "");
    const std::string hashes(92, '#');
    EXPECT_EQ(ReadFile(output), "ERROR!!! :: " + hashes + "\nERROR in action number 1\nof Create Event for object " +
                                    "<undefined>:\nlost value\n" + hashes + "\n\n");
    std::filesystem::remove(output);
}

bool InvokeHandler(const RValue* handler, const RValue* exception, RValue* result)
{
    if (RValue_Kind(handler) != VALUE_REAL) return false;
    // The handler sees the exception; its result becomes the exit code.
    KVBSLException caught(*exception);
    if (caught.Message() == "handled" && handler->real != 0.0)
        RValue_SetReal(result, handler->real);
    return true;
}

TEST_F(ErrorDeathTest, TheGamesHandlerDecidesTheExitCode)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        double handler;
        int exitCode;
    } cases[] = {{7.0, 7}, {0.0, 1}};  // a handler that leaves the result gives 1
    for (const Case& c : cases) {
        EXPECT_EXIT(
            {
                Value handler = Value::Real(c.handler);
                Error_SetUnhandledHandler(handler.get());
                Error_SetUnhandledHandlerInvoker(InvokeHandler);
                try {
                    Error_Raise("handled");
                } catch (const KVBSLException& exception) {
                    Runner_UnhandledException(exception);
                }
            },
            ::testing::ExitedWithCode(c.exitCode), "");
    }
}

}  // namespace
