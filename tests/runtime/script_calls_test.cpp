#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/array.h"
#include "runtime/object_base.h"
#include "runtime/object_runtime_builtins.h"
#include "runtime/script_call_builtins.h"
#include "runtime/script_ref.h"
#include "runtime/struct_object.h"
#include "script_fixture.h"
#include "support/runtime_fixture.h"

namespace {

using brennik::test::CompiledGameTest;
using brennik::test::FakeInstances;
using brennik::test::RaisedMessage;
using brennik::test::ScriptImage;
using brennik::test::Value;

// A frame that pops on every exit, as compiled functions keep theirs.
struct Frame {
    explicit Frame(const char* name) { StackTrace_Push(&frame, name, 0); }
    ~Frame() { StackTrace_Pop(&frame); }
    StackTraceFrame frame;
};

NameSlot s_vec2Self{"bsl_Script_Vec2", 100000};
NameSlot s_outerSelf{"bsl_Script_outer", 100002};
int32_t s_pendingAtEntry = -1;

RValue* Vec2(KVObjectBase* self, KVObjectBase*, RValue* result, int32_t argc, RValue** args)
{
    Frame frame("bsl_Script_Vec2");
    RValue_SetUndefined(result);
    KVObjectBase* statics = Script_GetStatic(s_vec2Self.index);
    s_pendingAtEntry = Constructor_PendingNew();
    Constructor_Enter(self, statics);
    if (argc > 0) Struct_SetValue(self, "x", args[0], 7);
    RValue_SetReal(result, 99.0);  // a constructor's own result is dropped
    return result;
}

RValue* Outer(KVObjectBase* self, KVObjectBase* other, RValue* result, int32_t, RValue**)
{
    Frame frame("bsl_Script_outer");
    RValue_SetUndefined(result);
    Constructor_Enter(self, Script_GetStatic(s_outerSelf.index));
    // A constructor that news another inside itself.
    Value vec2;
    Method_Create(vec2.get(), &Vec2, nullptr);
    Value inner;
    Struct_Construct(inner.get(), self, other, vec2.get(), 0, nullptr);
    Struct_SetValue(self, "inner", inner.get(), 7);
    return result;
}

KVObjectBase* s_whoSelf = nullptr;
KVObjectBase* s_whoOther = nullptr;
int32_t s_whoArgc = -1;
RValue* WhoAmI(KVObjectBase* self, KVObjectBase* other, RValue* result, int32_t argc, RValue**)
{
    s_whoSelf = self;
    s_whoOther = other;
    s_whoArgc = argc;
    RValue_SetReal(result, 7.0);
    return result;
}

void Twelve(RValue* result, CInstance*, CInstance*, int, RValue*) { RValue_SetReal(result, 12.0); }

class ScriptCallsTest : public CompiledGameTest {
protected:
    void SetUp() override
    {
        CompiledGameTest::SetUp();
        Function_Add("twelve", Twelve, 0, true);
        ScriptCalls_RegisterBuiltins();
        ObjectRuntime_RegisterOperators();
        s_whoSelf = s_whoOther = nullptr;
        s_whoArgc = -1;
        s_vec2Self.index = 100000;
        s_outerSelf.index = 100002;
        Load(&descriptor, scripts);
        a = MakeStruct();
        b = MakeStruct();
    }

    static KVObjectBase* MakeStruct()
    {
        Value holder;
        KVObjectBase* object = Struct_CreatePlain(holder.get());
        GCObjectContainer_Add(object);
        return object;
    }

    CompiledScriptRow rows[3] = {{"bsl_Script_Vec2", CompiledFunction(&Vec2), &s_vec2Self},
                                 {"bsl_Script_whoami", CompiledFunction(&WhoAmI), nullptr},
                                 {"bsl_Script_outer", CompiledFunction(&Outer), &s_outerSelf}};
    NameSlot* none[1] = {nullptr};
    CompiledCodeDescriptor descriptor{nullptr, 0, 0, 0, 3, none, none, rows, nullptr};
    // Entry 2 is empty; entry 3 is whoami.
    ScriptImage scripts{{{"bsl_Script_Vec2", 0x80000000u | 0},
                         {"bsl_Script_outer", 0x80000000u | 2},
                         {nullptr, 0},
                         {"bsl_Script_whoami", 1}}};
    KVObjectBase* a = nullptr;
    KVObjectBase* b = nullptr;
};

// --- Constructors and static structs ---

TEST_F(ScriptCallsTest, ACallOfAConstructorWithoutNewIsReported)
{
    Value self;
    Struct_CreatePlain(self.get());
    RValue result;
    RValue_InitUndefined(&result);
    RValue* args[1] = {nullptr};
    EXPECT_EQ(RaisedMessage([&] { Vec2(self->obj, nullptr, &result, 0, args); }),
              "calling a constructor directly - constructors should only be called using new\n");
    EXPECT_EQ(Constructor_PendingNew(), 0);
    EXPECT_EQ(StackTrace_Current(), nullptr);

    // When the report returns, the constructor still runs on self.
    Error_SetSuppressed(true);
    Vec2(self->obj, nullptr, &result, 0, args);
    Error_SetSuppressed(false);
    EXPECT_EQ(self->obj->m_prototype, Script_GetStatic(100000));
    EXPECT_EQ(Constructor_PendingNew(), 0);
}

TEST_F(ScriptCallsTest, NewMakesAStructUnderTheStaticStructAndKeepsTheCounterBalanced)
{
    Value constructor;
    Method_Create(constructor.get(), &Vec2, nullptr);
    auto* method = static_cast<CScriptRef*>(constructor->obj);
    EXPECT_NE(method->m_flags & METHOD_FLAG_CONSTRUCTOR, 0);
    ASSERT_NE(method->m_staticStruct, nullptr);
    EXPECT_STREQ(method->m_staticStruct->m_className, "bsl_Script_Vec2");
    EXPECT_EQ(method->m_staticStruct, Script_GetStatic(100000));

    Value x = Value::Real(3.0);
    RValue* args[1] = {x.get()};
    Value made;
    Struct_Construct(made.get(), a, b, constructor.get(), 1, args);
    ASSERT_EQ(made.kind(), VALUE_OBJECT);
    EXPECT_EQ(made->obj->m_prototype, method->m_staticStruct);
    EXPECT_EQ(RValue_ToReal(Struct_FindMember(made->obj, "x")), 3.0);
    EXPECT_EQ(s_pendingAtEntry, 1) << "new raises the counter around the call";
    EXPECT_EQ(Constructor_PendingNew(), 0);

    // A constructor that news another inside itself.
    Value outer;
    Method_Create(outer.get(), &Outer, nullptr);
    Value nested;
    Struct_Construct(nested.get(), a, b, outer.get(), 0, nullptr);
    EXPECT_EQ(Constructor_PendingNew(), 0);
    const RValue* inner = Struct_FindMember(nested->obj, "inner");
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->obj->m_prototype, method->m_staticStruct);

    // By script index, as "new" of a script asset's constructor does.
    Value byIndex = Value::Real(100000);
    Value fromIndex;
    Struct_Construct(fromIndex.get(), a, b, byIndex.get(), 0, nullptr);
    EXPECT_EQ(fromIndex->obj->m_prototype, method->m_staticStruct);
}

TEST_F(ScriptCallsTest, NewOfSomethingThatIsNoConstructorIsReported)
{
    Value plain;
    Method_Create(plain.get(), &WhoAmI, nullptr);
    Value made;
    EXPECT_EQ(RaisedMessage([&] { Struct_Construct(made.get(), a, b, plain.get(), 0, nullptr); }),
              "target function for 'new' must be a constructor");
    Value text = Value::String("Vec2");
    EXPECT_EQ(RaisedMessage([&] { Struct_Construct(made.get(), a, b, text.get(), 0, nullptr); }),
              "Trying to construct something that isn't a function");
    EXPECT_EQ(Constructor_PendingNew(), 0);
}

TEST_F(ScriptCallsTest, StaticStructsAreMadeOnceAndOutliveCollections)
{
    EXPECT_EQ(Script_GetStatic(5), nullptr) << "not a script index";
    EXPECT_EQ(Script_GetStatic(100002), nullptr) << "entry 2 is empty";
    EXPECT_EQ(Script_GetStatic(100009), nullptr) << "no such entry";
    KVObjectBase* statics = Script_GetStatic(100003);
    ASSERT_NE(statics, nullptr);
    EXPECT_EQ(Script_GetStatic(100003), statics);
    EXPECT_STREQ(statics->m_className, "[[Method]]");
    EXPECT_TRUE(statics->IsExtensible());
    EXPECT_EQ(statics->m_prototype, Prototype_SharedStruct());
    CWeakRef* watch = Watch(statics);
    GC_Collect(GC_OLDEST_GENERATION);
    EXPECT_FALSE(Collected(watch));

    Struct_SetClassName(statics, "bsl_Script_whoami");
    Struct_SetClassName(statics, "renamed");
    Struct_SetClassName(nullptr, "ignored");
    EXPECT_STREQ(statics->m_className, "bsl_Script_whoami") << "a class name is given once";
}

TEST_F(ScriptCallsTest, LocalsAndEmptyStructsAndMethods)
{
    EXPECT_EQ(Locals_Create(0), nullptr);
    EXPECT_EQ(Locals_Create(-3), nullptr);
    KVObjectBase* locals = Locals_Create(4);
    ASSERT_NE(locals, nullptr);
    EXPECT_STREQ(locals->m_className, "Locals");
    EXPECT_EQ(locals->m_prototype, nullptr);
    EXPECT_EQ(locals->m_defaultMemberKind, static_cast<uint32_t>(VALUE_UNSET));

    Value empty;
    Struct_New(empty.get());
    EXPECT_EQ(empty->obj->Kind(), OBJECT_KIND_STRUCT);
    Method_NewEmpty(empty.get());
    auto* method = static_cast<CScriptRef*>(empty->obj);
    EXPECT_EQ(method->m_compiledFunction, nullptr);
    EXPECT_EQ(method->m_builtinFunction, nullptr);
    EXPECT_EQ(method->m_extensionIndex, -1);
}

TEST_F(ScriptCallsTest, TheRootGuardNeverPopsBelowAnEmptyStack)
{
    GC_PushRoot(a);
    GC_PopRootGuard();
    GC_PopRootGuard();
    EXPECT_EQ(GC_PeekRoot(), nullptr);
    GC_PushRoot(b);
    EXPECT_EQ(GC_PeekRoot(), b);
    GC_PopRootGuard();
}

// --- Calls through a value ---

TEST_F(ScriptCallsTest, AFunctionIndexIsCalledAsAnUnboundMethod)
{
    Value result = Value::String("old");
    Value index = Value::Real(100003);
    Method_CallValue(a, b, result.get(), 0, index.get(), nullptr);
    EXPECT_EQ(s_whoSelf, a);
    EXPECT_EQ(s_whoOther, b);
    EXPECT_EQ(s_whoArgc, 0);
    EXPECT_EQ(result->real, 7.0);

    Value reference = Value::Ref(REFTYPE_SCRIPT, 100003);
    s_whoSelf = nullptr;
    Method_CallValue(a, b, result.get(), 0, reference.get(), nullptr);
    EXPECT_EQ(s_whoSelf, a);

    Value builtin = Value::Int32(0);
    Method_CallValue(a, b, result.get(), 0, builtin.get(), nullptr);
    EXPECT_EQ(result->real, 12.0);
}

TEST_F(ScriptCallsTest, ABoundMethodRunsOnItsObjectWithTheCallersSelfAsOther)
{
    Value bound;
    Method_Create(bound.get(), &WhoAmI, b);
    Value result;
    Method_CallValue(a, nullptr, result.get(), 0, bound.get(), nullptr);
    EXPECT_EQ(s_whoSelf, b);
    EXPECT_EQ(s_whoOther, a);

    Method_SetBoundOtherIsCallerSelf(false);
    KVObjectBase* callerOther = MakeStruct();
    Method_CallValue(a, callerOther, result.get(), 0, bound.get(), nullptr);
    EXPECT_EQ(s_whoSelf, b);
    EXPECT_EQ(s_whoOther, callerOther);
}

TEST_F(ScriptCallsTest, WhatIsNoMethodIsReported)
{
    Value result;
    struct Case {
        const char* what;
        Value callee;
        const char* message;
    } cases[] = {
        {"missing script", Value::Real(100002), "attempting to call invalid function with script index 100002"},
        {"index past the built-ins", Value::Real(5000), "attempting to call invalid function with script index 5000"},
        {"string", Value::String("whoami"), "argument is not a method, unable to call"},
        {"sprite reference", Value::Ref(REFTYPE_SPRITE, 1), "argument is not a method, unable to call"},
        {"undefined", Value::Undefined(), "argument is not a method, unable to call"},
    };
    for (Case& c : cases)
        EXPECT_EQ(RaisedMessage([&] { Method_CallValue(a, b, result.get(), 0, c.callee.get(), nullptr); }),
                  c.message)
            << c.what;

    Value plain;
    Struct_CreatePlain(plain.get());
    EXPECT_EQ(RaisedMessage([&] { Method_CallValue(a, b, result.get(), 0, plain.get(), nullptr); }),
              "argument is not a method, unable to call");

    // An invalid index reports twice; the second report is the last text.
    Error_SetSuppressed(true);
    Method_CallValue(a, b, result.get(), 0, cases[0].callee.get(), nullptr);
    Error_SetSuppressed(false);
    EXPECT_STREQ(Error_LastText(), "argument is not a method, unable to call");
    EXPECT_EQ(s_whoSelf, nullptr) << "nothing was called";
}

TEST_F(ScriptCallsTest, BytecodeAndExtensionMethodsSayWhyTheyCannotRun)
{
    Value method;
    Method_NewEmpty(method.get());
    static_cast<CScriptRef*>(method->obj)->m_bytecodeFunction = Script_GetRecord(3);
    Value result;
    EXPECT_EQ(RaisedMessage([&] { Method_CallValue(a, b, result.get(), 0, method.get(), nullptr); }),
              "unable to call bsl_Script_whoami: bytecode functions need the bytecode engine, which this build "
              "does not have");

    Method_NewEmpty(method.get());
    static_cast<CScriptRef*>(method->obj)->m_extensionIndex = 4;
    EXPECT_EQ(RaisedMessage([&] { Method_CallValue(a, b, result.get(), 0, method.get(), nullptr); }),
              "unable to call extension function 4: no extension package is loaded");
}

std::vector<std::string> s_templateArguments;
uint32_t s_resultKindAtCall = 0;
void RecordTemplate(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    s_resultKindAtCall = RValue_Kind(result);
    s_templateArguments.clear();
    for (int i = 0; i < argc; ++i) s_templateArguments.push_back(RValue_ToDisplayText(&args[i]));
    RValue_SetString(result, "formatted");
}

TEST_F(ScriptCallsTest, AStringTemplateHandsItsArgumentsToTheStringBuiltIn)
{
    Value format = Value::String("{0} has {1} hp");
    Value name = Value::String("knight");
    Value hp = Value::Real(30);
    RValue* args[3] = {format.get(), name.get(), hp.get()};
    Value result = Value::String("old");
    EXPECT_EQ(RaisedMessage([&] { String_FormatDirect(a, b, result.get(), 3, args); }),
              "unknown built-in function @@string@@");

    Function_Add("@@string@@", RecordTemplate, -1, true);
    String_FormatDirect(a, b, result.get(), 3, args);
    EXPECT_EQ(s_templateArguments, (std::vector<std::string>{"{0} has {1} hp", "knight", "30"}));
    EXPECT_EQ(s_resultKindAtCall, static_cast<uint32_t>(VALUE_UNDEFINED)) << "the result starts afresh";
    EXPECT_STREQ(RValue_TextOrEmpty(result.get()), "formatted");
    EXPECT_STREQ(RValue_TextOrEmpty(name.get()), "knight") << "the arguments stay the caller's";
}

// --- With-blocks ---

class WithBlockTest : public ScriptCallsTest {
protected:
    void SetUp() override
    {
        ScriptCallsTest::SetUp();
        WithInstances_Install(&room);
        room.objects = {{1, -1}, {2, 1}, {3, -1}};
        first = room.Add(100001, 1);
        second = room.Add(100002, 2);
        third = room.Add(100003, 3);
        gone = room.Add(100004, 1, WithInstanceSource::kPlaced | WithInstanceSource::kDestroyed);
    }

    // The selves a with-statement over the target visits, and what Begin
    // returned.
    std::vector<KVObjectBase*> Visit(const Value& target, int32_t* begun = nullptr)
    {
        KVObjectBase* self = a;
        KVObjectBase* other = b;
        WithBlock block;
        std::vector<KVObjectBase*> visited;
        int32_t count = With_Begin(&block, &self, &other, target.get());
        if (begun) *begun = count;
        if (count > 0) {
            do {
                visited.push_back(self);
                EXPECT_EQ(other, a) << "other is the self before the statement";
            } while (With_Next(&block, &self));
        }
        With_End(&block, &self, &other);
        EXPECT_EQ(self, a);
        EXPECT_EQ(other, b);
        EXPECT_EQ(block.instances, nullptr);
        return visited;
    }

    FakeInstances room;
    KVObjectBase* first = nullptr;
    KVObjectBase* second = nullptr;
    KVObjectBase* third = nullptr;
    KVObjectBase* gone = nullptr;
};

TEST_F(WithBlockTest, EachTargetVisitsItsInstances)
{
    using List = std::vector<KVObjectBase*>;
    struct Case {
        const char* what;
        Value target;
        int32_t begun;
        List visited;
    } cases[] = {
        {"all, in reverse list order", Value::Real(-3), 3, {third, second, first}},
        {"self", Value::Real(-1), 1, {a}},
        {"self (-6)", Value::Real(-6), 1, {a}},
        {"other", Value::Real(-2), 1, {b}},
        {"noone", Value::Real(-4), -1, {}},
        {"-9 counts as noone", Value::Real(-9), -1, {}},
        {"global", Value::Real(-5), -1, {}},
        {"-7", Value::Real(-7), -1, {}},
        {"-8", Value::Real(-8), 0, {}},
        {"-10", Value::Int32(-10), 0, {}},
        {"undefined", Value::Undefined(), -1, {}},
        {"an object and its descendants", Value::Real(1), 2, {second, first}},
        {"an object without descendants", Value::Int64(3), 1, {third}},
        {"an object index with no definition", Value::Real(50), 0, {}},
        {"an instance id", Value::Real(100002), 1, {second}},
        {"an instance reference", Value::Ref(REFTYPE_INSTANCE, 100003), 1, {third}},
        {"a destroyed instance", Value::Real(100004), 0, {}},
        {"an id that names nothing", Value::Real(123456), 0, {}},
        {"a numeric string", Value::String("100001"), 1, {first}},
        {"a struct", Value::Object(b), 1, {b}},
    };
    for (Case& c : cases) {
        int32_t begun = 99;
        EXPECT_EQ(Visit(c.target, &begun), c.visited) << c.what;
        EXPECT_EQ(begun, c.begun) << c.what;
    }
}

TEST_F(WithBlockTest, WithoutARoomAllIsNothingToDo)
{
    room.hasRoom = false;
    int32_t begun = 0;
    EXPECT_TRUE(Visit(Value::Real(-3), &begun).empty());
    EXPECT_EQ(begun, -1);
    room.hasRoom = true;
    room.instances.clear();
    EXPECT_TRUE(Visit(Value::Real(-3), &begun).empty());
    EXPECT_EQ(begun, 0);
}

TEST_F(WithBlockTest, PendingChangesJoinAnObjectsInstancesOnce)
{
    // `third` now belongs to a child of object 1; `second` and `third` are
    // also on the pending lists, and an instance met again moves to the end
    // of the collection instead of appearing twice.
    room.Find(third)->objectIndex = 2;
    room.pendingObject = {second};
    room.pendingActivation = {third};
    KVObjectBase* self = a;
    KVObjectBase* other = b;
    WithBlock block;
    // The object's list gives first, second, third; the pending lists move
    // second, then third, to the end: first, second, third again.
    EXPECT_EQ(With_CollectObjectInstances(&block, &self, &other, 1), 3);
    std::vector<KVObjectBase*> visited{self};
    while (With_Next(&block, &self)) visited.push_back(self);
    EXPECT_EQ(visited, (std::vector<KVObjectBase*>{third, second, first}));
    With_End(&block, &self, &other);
}

TEST_F(WithBlockTest, AnInvalidTargetIsReportedAndVisitsNothing)
{
    Value array;
    RValue_SetNewArray(array.get());
    KVObjectBase* self = a;
    KVObjectBase* other = b;
    WithBlock block;
    EXPECT_EQ(RaisedMessage([&] { With_Begin(&block, &self, &other, array.get()); }), "invalid with reference");
    Error_SetSuppressed(true);
    EXPECT_EQ(With_Begin(&block, &self, &other, array.get()), 0);
    Error_SetSuppressed(false);
    EXPECT_EQ(block.instances, nullptr);
    EXPECT_FALSE(With_Next(&block, &self));
}

// --- The game's unhandled-exception handler ---

TEST_F(ScriptCallsTest, TheHandlerBuiltInReturnsThePreviousHandler)
{
    int32_t row = -1;
    ASSERT_TRUE(Function_Find("exception_unhandled_handler", &row));
    Value first = Value::Real(100003);
    RValue* args[1] = {first.get()};
    Value previous = Value::Real(5);
    Function_CallBuiltin(nullptr, nullptr, previous.get(), 1, row, args);
    EXPECT_EQ(previous.kind(), VALUE_UNDEFINED) << "no handler before";
    const RValue* handler = Error_GetUnhandledHandler();
    ASSERT_EQ(RValue_Kind(handler), VALUE_OBJECT);
    EXPECT_EQ(handler->obj->Kind(), OBJECT_KIND_METHOD);

    Value cleared;
    RValue* none[1] = {cleared.get()};
    Function_CallBuiltin(nullptr, nullptr, previous.get(), 1, row, none);
    EXPECT_EQ(previous.kind(), VALUE_OBJECT) << "the handler set before";
    EXPECT_EQ(RValue_Kind(Error_GetUnhandledHandler()), VALUE_UNDEFINED);

    Value invalid = Value::Real(100002);
    RValue* bad[1] = {invalid.get()};
    EXPECT_EQ(RaisedMessage([&] { Function_CallBuiltin(nullptr, nullptr, previous.get(), 1, row, bad); }),
              "attempting to call invalid function with script index 100002");
    Value text = Value::String("handler");
    RValue* uncallable[1] = {text.get()};
    EXPECT_EQ(RaisedMessage([&] { Function_CallBuiltin(nullptr, nullptr, previous.get(), 1, row, uncallable); }),
              "argument needs to be callable");
}

using brennik::test::ReadFile;

std::filesystem::path TempPath(const char* stem)
{
    return std::filesystem::temp_directory_path() /
           (std::string("brennik_script_calls_") + stem + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt");
}

RValue* ExitWithThree(KVObjectBase*, KVObjectBase*, RValue* result, int32_t argc, RValue** args)
{
    KVBSLException seen(*args[0]);
    if (argc == 1 && seen.Message() == "lost value") RValue_SetReal(result, 3.0);
    return result;
}
RValue* ReturnNothing(KVObjectBase*, KVObjectBase*, RValue* result, int32_t, RValue**) { return result; }

using ScriptCallsDeathTest = ScriptCallsTest;

TEST_F(ScriptCallsDeathTest, AnUncaughtExceptionPrintsTheFramedReportAndExitsWith1)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::filesystem::path output = TempPath("uncaught");
    std::filesystem::remove(output);
    EXPECT_EXIT(
        {
            Console_SetOutputFile(output.c_str());
            Runner_SetHeadless(true);
            Frame frame("bsl_Script_whoami");
            frame.frame.line = 4;
            try {
                Error_Raise("lost %s", "value");
            } catch (const KVBSLException& exception) {
                Runner_UnhandledException(exception);
            }
        },
        ::testing::ExitedWithCode(1), "");
    const std::string hashes(92, '#');
    EXPECT_EQ(ReadFile(output), "ERROR!!! :: " + hashes + "\nERROR in action number 1\nof Create Event for object " +
                                    "<undefined>:\nlost value\n" + hashes + "\nbsl_Script_whoami (line 4)\n\n");
    std::filesystem::remove(output);
}

TEST_F(ScriptCallsDeathTest, TheGamesHandlerRunsAndItsResultIsTheExitCode)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        CompiledScriptFunction handler;
        int exitCode;
    } cases[] = {{&ExitWithThree, 3}, {&ReturnNothing, 1}};
    for (const Case& c : cases) {
        EXPECT_EXIT(
            {
                int32_t row = -1;
                Function_Find("exception_unhandled_handler", &row);
                Value handler;
                Method_Create(handler.get(), c.handler, nullptr);
                RValue* args[1] = {handler.get()};
                Value previous;
                Function_CallBuiltin(nullptr, nullptr, previous.get(), 1, row, args);
                try {
                    Error_Raise("lost value");
                } catch (const KVBSLException& exception) {
                    Runner_UnhandledException(exception);
                }
            },
            ::testing::ExitedWithCode(c.exitCode), "");
    }
}

}  // namespace
