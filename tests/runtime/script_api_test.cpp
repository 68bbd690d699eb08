#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "runtime/builtin_args.h"
#include "runtime/gc.h"
#include "runtime/script_call_builtins.h"
#include "runtime/script_api.h"
#include "runtime/struct_object.h"
#include "runtime/variable_names.h"
#include "script_fixture.h"
#include "scripts/sample_scripts.h"
#include "support/runtime_fixture.h"

namespace {

using brennik::test::CompiledGameTest;
using brennik::test::FakeInstances;
using brennik::test::RaisedMessage;
using brennik::test::ReportOf;
using brennik::test::ScriptImage;

void StringUpper(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    std::string text = KVGS(args, 0);
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    RValue_SetString(result, text.c_str());
}

void Clamp(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    double value = KVGR(args, 0);
    RValue_SetReal(result, std::clamp(value, KVGR(args, 1), KVGR(args, 2)));
}

// The sample game of tests/runtime/scripts, loaded the way the data-file
// loader loads a game: its descriptor, a script table naming its script
// assets, and its global initialisation code.
class ScriptApiTest : public CompiledGameTest {
protected:
    void SetUp() override
    {
        CompiledGameTest::SetUp();
        Function_Add("string_upper", StringUpper, 1, true);
        Function_Add("clamp", Clamp, 3, true);
        Function_Add("@@string@@", brennik::test::StringTemplate, -1, true);
        ScriptCalls_RegisterBuiltins();
        const CompiledCodeDescriptor* game = bsl::RegisterGame();
        const uint32_t constructor = 0x80000000u;
        ScriptImage scripts({
            {"bsl_Script_describe_player", Row("bsl_Script_describe_player")},
            {"bsl_Script_Vec2", constructor | Row("bsl_Script_Vec2")},
            {"bsl_Script_counter_report", Row("bsl_Script_counter_report")},
            {"bsl_Script_take_damage", Row("bsl_Script_take_damage")},
        });
        Script_SetGlobalInitCode({static_cast<int32_t>(Row("bsl_GlobalScript_describe_player"))});
        Load(game, scripts);
    }

    static uint32_t Row(const char* name)
    {
        int32_t row = bsl::RowOf(name);
        EXPECT_GE(row, 0) << name;
        return static_cast<uint32_t>(row);
    }

    // A variable of an object by name, as the tests look at it.
    static bsl::Value Read(KVObjectBase* object, const char* name)
    {
        return bsl::Value::Object(object).Member(name).Get();
    }
};

// What a test plays: one compiled function's context, outside any script.
struct Caller {
    explicit Caller(KVObjectBase* self) : context("test_caller", self, self) {}
    bsl::Context context;
};

TEST_F(ScriptApiTest, AScriptAssetTakesArgumentsAndReturnsAResult)
{
    KVObjectBase* global = GC_GlobalObject();
    Caller caller(global);
    // The asset's top-level code made the global method and the counter.
    bsl::Value describe = Read(global, "describe_player");
    ASSERT_TRUE(describe.IsMethod());
    EXPECT_EQ(Read(global, "descriptions"), bsl::Value(0));

    EXPECT_STREQ(caller.context.CallValue(describe, "knight", 12).Text(), "KNIGHT (level 12)");
    EXPECT_STREQ(caller.context.CallValue(describe, "mage").Text(), "MAGE (level 1)");
    EXPECT_EQ(Read(global, "descriptions"), bsl::Value(2));

    // The engine finds it by name and runs it by index too.
    const int32_t index = Script_FindByName("describe_player");
    EXPECT_EQ(index, 100000 + 0);
    RValue values[2];
    RValue_InitString(&values[0], "rogue");
    RValue_InitReal(&values[1], 3);
    bsl::Value result;
    EXPECT_TRUE(Script_Execute(index, global, global, 2, result.Raw(), values));
    EXPECT_STREQ(result.Text(), "ROGUE (level 3)");
    RValue_Release(&values[0]);
    ASSERT_NE(StackTrace_Current(), nullptr);
    EXPECT_STREQ(StackTrace_Current()->name, "test_caller");
}

TEST_F(ScriptApiTest, AConstructorBuildsStructsUnderItsStaticStruct)
{
    KVObjectBase* global = GC_GlobalObject();
    Caller caller(global);
    bsl::Value constructor = Vec2.Method();
    bsl::Value first = caller.context.New(constructor, 3, 4);
    bsl::Value second = caller.context.New(constructor, 1, 1);

    ASSERT_TRUE(first.IsStruct());
    EXPECT_EQ(Read(first.Obj(), "x"), bsl::Value(3));
    EXPECT_EQ(caller.context.CallValue(Read(first.Obj(), "length_sq")), bsl::Value(25));
    EXPECT_EQ(caller.context.CallValue(Read(second.Obj(), "length_sq")), bsl::Value(2));

    // The static struct is shared: "made" counts both, and each struct sees
    // it through its prototype.
    KVObjectBase* statics = first.Obj()->m_prototype;
    ASSERT_NE(statics, nullptr);
    EXPECT_EQ(statics, second.Obj()->m_prototype);
    EXPECT_STREQ(statics->m_className, "bsl_Script_Vec2");
    EXPECT_STREQ(first.Obj()->m_className, "bsl_Script_Vec2");
    EXPECT_EQ(Read(statics, "made"), bsl::Value(2));
    EXPECT_EQ(Read(first.Obj(), "made"), bsl::Value(2));
    EXPECT_EQ(Constructor_PendingNew(), 0);

    // Called without new, the constructor reports.
    EXPECT_EQ(RaisedMessage([&] { caller.context.CallValue(constructor, 0, 0); }),
              "calling a constructor directly - constructors should only be called using new\n");
}

TEST_F(ScriptApiTest, AnObjectEventVisitsInstancesWithAWithBlockAndCallsAMethodValue)
{
    FakeInstances room;
    room.objects = {{obj_counter, -1}, {obj_coin, -1}};
    WithInstances_Install(&room);
    KVObjectBase* counter = room.Add(100001, obj_counter);
    for (int32_t i = 0; i < 3; ++i) {
        KVObjectBase* coin = room.Add(100002 + i, obj_coin);
        bsl::Value::Object(coin).Member("value") = bsl::Value(10 * (i + 1));
    }

    CCode* step = Code_Get(Code_Add(static_cast<int32_t>(Row("bsl_Object_obj_counter_Step_0")), 0));
    ASSERT_NE(step, nullptr);
    EXPECT_FALSE(step->IsScriptFunction());
    EXPECT_TRUE(Code_Execute(counter, counter, step, nullptr, 0));

    EXPECT_EQ(Read(counter, "total"), bsl::Value(60));
    EXPECT_EQ(Read(counter, "reported"), bsl::Value(60)) << "the method ran bound to the counter";
    EXPECT_EQ(Read(GC_GlobalObject(), "last_report"), bsl::Value(60));
    EXPECT_EQ(StackTrace_Current(), nullptr);
}

TEST_F(ScriptApiTest, AWrongArgumentInAScriptCalledFromAnEventIsAFramedException)
{
    // The event performer's part: the error context of obj_player's Step.
    ErrorContext context;
    context.kind = 3;
    context.number = 0;
    context.objectIndex = obj_player;
    ErrorContextScope scope(context);
    bsl::Value player = bsl::Value::NewStruct();
    player.Member("hp") = bsl::Value(100);

    try {
        bsl_Object_obj_player_Step_0(player.Obj(), player.Obj());
        FAIL() << "no exception";
    } catch (const KVBSLException& exception) {
        brennik::test::ThrownReport report = ReportOf(exception);
        const std::string message = "clamp argument 1 incorrect type (string) expecting a Number (KVGR)";
        EXPECT_EQ(report.message, message);
        EXPECT_EQ(report.longMessage,
                  "ERROR in action number 1\nof  Step Event0 for object obj_player:\n" + message + "\n");
        EXPECT_EQ(report.script, "bsl_Script_take_damage");
        EXPECT_EQ(report.stacktrace, (std::vector<std::string>{"bsl_Script_take_damage (line 2)",
                                                               "bsl_Object_obj_player_Step_0 (line 1)"}));
    }
    EXPECT_EQ(StackTrace_Current(), nullptr) << "every frame popped as the exception left";
    EXPECT_EQ(GC_PeekRoot(), nullptr);
    EXPECT_EQ(Read(player.Obj(), "hp"), bsl::Value(100));
}

TEST_F(ScriptApiTest, ScopesUnwindWhenAnExceptionLeavesThem)
{
    FakeInstances room;
    room.objects = {{obj_coin, -1}};
    WithInstances_Install(&room);
    room.Add(100001, obj_coin);
    room.Add(100002, obj_coin);
    KVObjectBase* self = GC_GlobalObject();
    bsl::Value other = bsl::Value::NewStruct();

    bsl::Context outer("bsl_Script_outer", self, other.Obj());
    try {
        bsl::Context inner("bsl_Script_inner", self, other.Obj());
        bsl::With with(inner, obj_coin);
        ASSERT_TRUE(with.Next());
        EXPECT_NE(inner.Self(), self);
        bsl::StoringInto target(inner.Self());
        Error_Raise("stop");
    } catch (const KVBSLException&) {
    }
    ASSERT_NE(StackTrace_Current(), nullptr);
    EXPECT_STREQ(StackTrace_Current()->name, "bsl_Script_outer");
    EXPECT_EQ(GC_PeekRoot(), nullptr);
    EXPECT_EQ(outer.Self(), self);
}

// A new struct is in the youngest generation: held in a local it needs no
// remembered-set entry; made straight into a member of an older struct (that
// struct naming where stores go) it gets one, or a collection of the young
// generation would free it.
TEST_F(ScriptApiTest, NewStructsAreRememberedOnlyWhenAnOlderObjectTakesThemIn)
{
    bsl::Value local = bsl::Value::NewStruct();
    EXPECT_EQ(local.Obj()->m_flags & OBJECT_FLAG_REMEMBERED, 0u);

    KVObjectBase* old = NewStruct();
    Keep(old);
    GC_Collect(2);
    ASSERT_GT(old->m_generation, 0);
    RValue* member = nullptr;
    {
        bsl::StoringInto target(old);
        member = old->GetOrAddVariable(Variable_FindOrAddSlot("child"));
        Struct_CreatePlain(member);
    }
    KVObjectBase* child = member->obj;
    EXPECT_NE(child->m_flags & OBJECT_FLAG_REMEMBERED, 0u);
    CWeakRef* watch = Watch(child);
    GC_Collect(0);
    EXPECT_FALSE(Collected(watch));
    GCObjectContainer_Remove(old);
}

TEST_F(ScriptApiTest, ValuesUseTheRuntimesOperators)
{
    using bsl::Value;
    EXPECT_EQ(Value(3) + Value(4), Value(7));
    EXPECT_EQ(Value("fire") + Value("ball"), Value("fireball"));
    EXPECT_EQ(Value(7) % Value(4), Value(3));
    EXPECT_TRUE(Value(2) < Value(3));
    EXPECT_TRUE(Value(0.1) + Value(0.2) == Value(0.3)) << "comparisons use the runtime's epsilon";
    EXPECT_EQ(RaisedMessage([] { (void)(Value("a") - Value(1)); }), "unable to convert string \"a\" to number");

    Value counter = 1;
    ++counter;
    counter *= 5;
    EXPECT_EQ(counter.Int(), 10);
    EXPECT_EQ(Value::Bool(true).Kind(), static_cast<uint32_t>(VALUE_BOOL));
    EXPECT_EQ(Value::Int64(1) + Value(1), Value(2));
    EXPECT_EQ(Value(2.5).Str(), "2.50");

    Value list = Value::NewArray({1, "two", 3});
    EXPECT_EQ(list.Length(), 3);
    EXPECT_EQ(list[1], Value("two"));
    list.Set(4, 5);
    EXPECT_EQ(list.Length(), 5);
    list.Push(6);
    EXPECT_EQ(list[5], Value(6));
    EXPECT_EQ(RaisedMessage([&] { (void)list[9]; }), "index out of bounds request 9 maximum size is 6");

    Value point = Value::NewStruct();
    point.Member("x") = 4;
    point.Member("x") += 1;
    EXPECT_EQ(point.Member("x").Get(), Value(5));
    point.Member("items").Set(2, "c");
    EXPECT_EQ(point.Member("items")[2], Value("c"));
}

}  // namespace
