#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "builtin_call_support.h"
#include "data/arrays/array_higher_order_builtins.h"
#include "data/methods/method_builtins.h"
#include "data/methods/method_values.h"
#include "data/methods/weak_ref_builtins.h"
#include "data/types/type_builtins.h"
#include "runtime/gc_builtins.h"
#include "runtime/instance.h"
#include "runtime/script_fixture.h"
#include "runtime/struct_object.h"
#include "runtime/variable_names.h"
#include "runtime/weak_ref.h"
#include "world/instance_lists.h"

using brennik::test::ArrayOf;
using brennik::test::CallBuiltin;
using brennik::test::Callbacks;
using brennik::test::ExpectRegisteredRows;
using brennik::test::RaisedByBuiltin;
using brennik::test::RaisedMessage;
using brennik::test::Reals;
using brennik::test::ScriptImage;
using brennik::test::Value;

namespace {

Value R(double d) { return Value::Real(d); }

// What the last script call saw.
KVObjectBase* s_self = nullptr;
KVObjectBase* s_other = nullptr;
std::vector<double> s_arguments;

RValue* Record(KVObjectBase* self, KVObjectBase* other, RValue* result, int32_t argc, RValue** args)
{
    s_self = self;
    s_other = other;
    s_arguments.clear();
    for (int32_t i = 0; i < argc; ++i) s_arguments.push_back(RValue_ToReal(args[i]));
    RValue_SetReal(result, argc);
    return result;
}

RValue* Point(KVObjectBase*, KVObjectBase*, RValue* result, int32_t, RValue**)
{
    RValue_SetUndefined(result);
    return result;
}

void Seven(RValue* result, CInstance*, CInstance*, int, RValue*) { RValue_SetReal(result, 7); }

// A game with three scripts: scr_a (entry 0), scr_point (a constructor,
// entry 1) and an empty entry 2; and the built-ins "seven" (row 0), the
// type tests, the method rows and the weak-reference rows.
class MethodBuiltinsTest : public brennik::test::CompiledGameTest {
protected:
    void SetUp() override
    {
        CompiledGameTest::SetUp();
        Method_ClearUnboundCache();
        Function_Add("seven", Seven, 0, true);
        Function_Type_RegisterTests();
        Function_Add("weak_ref_create", F_WeakRefCreate, 1, true);
        Function_WeakRef_Register();
        Load(&descriptor, scripts);
        a = Keep(Struct_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT));
        b = Keep(Struct_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT));
        s_self = s_other = nullptr;
        s_arguments.clear();
    }

    void TearDown() override
    {
        Method_ClearUnboundCache();
        Callbacks::Reset();
        InstanceIdMap_FreeAll();
        CompiledGameTest::TearDown();
    }

    static KVObjectBase* Keep(KVObjectBase* object)
    {
        GCObjectContainer_Add(object);
        return object;
    }

    static Value Method(Value context, Value function) { return CallBuiltin(F_MethodBind, {context, function}); }

    CompiledScriptRow rows[2] = {{"bsl_Script_scr_a", CompiledFunction(&Record), nullptr},
                                 {"bsl_Script_scr_point", CompiledFunction(&Point), nullptr}};
    NameSlot* none[1] = {nullptr};
    CompiledCodeDescriptor descriptor{nullptr, 0, 0, 0, 2, none, none, rows, nullptr};
    ScriptImage scripts{{{"bsl_Script_scr_a", 0}, {"bsl_Script_scr_point", 0x80000000u | 1}, {nullptr, 0}}};
    KVObjectBase* a = nullptr;
    KVObjectBase* b = nullptr;
};

// --- method() ---

TEST_F(MethodBuiltinsTest, UnboundMethodsOfAnIndexAreMadeOnce)
{
    for (double f : {0.0, 100000.0}) {
        Value first = Method(Value::Undefined(), R(f));
        Value second = Method(Value::Undefined(), R(f));
        ASSERT_EQ(first.kind(), VALUE_OBJECT) << f;
        EXPECT_EQ(first->obj, second->obj) << f;
        EXPECT_EQ(Method_UnboundCache().Find(static_cast<int32_t>(f)), first->obj);
    }
    // Bound ones are new every time.
    Value boundOnce = Method(Value::Object(a), R(100000));
    Value boundTwice = Method(Value::Object(a), R(100000));
    EXPECT_NE(boundOnce->obj, boundTwice->obj);
    // A script's method value makes a new method each time, unbound too.
    Value unbound = Method(Value::Undefined(), R(100000));
    EXPECT_NE(Method(Value::Undefined(), unbound)->obj, Method(Value::Undefined(), unbound)->obj);
}

TEST_F(MethodBuiltinsTest, CachedMethodsSurviveCollections)
{
    Value first = Method(Value::Undefined(), R(100000));
    KVObjectBase* made = first->obj;
    first = Value();
    GC_Collect(GC_OLDEST_GENERATION);
    EXPECT_EQ(Method(Value::Undefined(), R(100000))->obj, made);
}

TEST_F(MethodBuiltinsTest, BoundMethodsRunOnTheirObject)
{
    Value bound = Method(Value::Object(a), R(100000));
    Value result;
    Method_CallValue(b, nullptr, result.get(), 0, bound.get(), nullptr);
    EXPECT_EQ(s_self, a);
    EXPECT_EQ(s_other, b);

    // Rebinding a script's method keeps its function, on the new self.
    Value rebound = Method(Value::Object(b), bound);
    EXPECT_NE(rebound->obj, bound->obj);
    Method_CallValue(a, nullptr, result.get(), 0, rebound.get(), nullptr);
    EXPECT_EQ(s_self, b);

    // A built-in's method is given back as it is, whatever the context.
    Value builtin = Method(Value::Undefined(), R(0));
    EXPECT_EQ(Method(Value::Object(a), builtin)->obj, builtin->obj);

    EXPECT_EQ(RaisedMessage([&] { Method(R(100123), R(100000)); }), "Unable to find instance for id 100123");
}

TEST_F(MethodBuiltinsTest, InstanceIdsAndSpecialIdsAsTheContext)
{
    auto* instance = new CInstance(0, 0, 100005, -1, false);
    Instance_AddToIdTable(instance);
    Value onInstance = Method(R(100005), R(100000));
    Value self = CallBuiltin(F_MethodGetSelf, {onInstance});
    ASSERT_EQ(self.kind(), VALUE_REF);
    EXPECT_EQ(Ref_TypeCode(self.get()), REFTYPE_INSTANCE);
    EXPECT_EQ(Ref_Index(self.get()), 100005);

    Value none = Method(R(-16), R(100000));
    ASSERT_EQ(none.kind(), VALUE_OBJECT);
    EXPECT_EQ(CallBuiltin(F_MethodGetSelf, {none}).kind(), VALUE_UNDEFINED);
    EXPECT_EQ(RaisedMessage([&] { Method(R(100099), R(100000)); }), "Unable to find instance for id 100099");

    Value global = Method(R(-5), R(100000));
    EXPECT_EQ(CallBuiltin(F_MethodGetSelf, {global})->obj, GC_GlobalObject());

    Value onSelf = CallBuiltin(F_MethodBind, {R(-1), R(100000)}, reinterpret_cast<CInstance*>(a));
    EXPECT_EQ(CallBuiltin(F_MethodGetSelf, {onSelf})->obj, a);
}

TEST_F(MethodBuiltinsTest, IndexesThatNameNothingGiveUndefined)
{
    for (double f : {-1.0, -7.0, static_cast<double>(0x01000000), 99999.0, 100002.0, 100009.0, 500001.0}) {
        Value result = Method(Value::Undefined(), R(f));
        EXPECT_EQ(result.kind(), VALUE_UNDEFINED) << f;
    }
    EXPECT_EQ(Method(Value::Undefined(), Value::Object(a)).kind(), VALUE_UNDEFINED);
}

TEST_F(MethodBuiltinsTest, AFunctionIndexIsCallableWhereAMethodIs)
{
    // The array built-ins take a function index through "method".
    Value all = CallBuiltin(F_ArrayAll, {Reals({1, 2}), R(100000)});
    EXPECT_EQ(all->real, 1.0);
    EXPECT_EQ(s_arguments, (std::vector<double>{2, 1}));
}

// --- Taking methods apart ---

TEST_F(MethodBuiltinsTest, GetIndexAndGetSelf)
{
    Value script = Method(Value::Object(a), R(100001));
    Value index = CallBuiltin(F_MethodGetIndex, {script});
    ASSERT_EQ(index.kind(), VALUE_REF);
    EXPECT_EQ(Ref_TypeCode(index.get()), REFTYPE_SCRIPT);
    EXPECT_EQ(Ref_Index(index.get()), 100001);
    EXPECT_EQ(CallBuiltin(F_MethodGetSelf, {script})->obj, a);

    int32_t row = -1;
    ASSERT_TRUE(Function_Find("is_real", &row));
    Value builtin = Method(Value::Undefined(), R(row));
    EXPECT_EQ(Ref_Index(CallBuiltin(F_MethodGetIndex, {builtin}).get()), row);
    EXPECT_EQ(CallBuiltin(F_MethodGetSelf, {builtin}).kind(), VALUE_UNDEFINED);

    Value made;
    Method_NewEmpty(made.get());
    EXPECT_EQ(Ref_Index(CallBuiltin(F_MethodGetIndex, {made}).get()), -1);
    EXPECT_EQ(CallBuiltin(F_MethodGetIndex, {R(100000)}).kind(), VALUE_UNDEFINED);
    EXPECT_EQ(Method_GetFunctionIndex(script->obj), 100001);
}

TEST_F(MethodBuiltinsTest, MethodsPrintAsFunctionAndTheirName)
{
    Value script = Method(Value::Undefined(), R(100000));
    Value text;
    ASSERT_TRUE(Object_CallToString(script->obj, text.get()));
    EXPECT_STREQ(RValue_TextOrEmpty(text.get()), "function scr_a");
    Value builtin = Method(Value::Undefined(), R(0));
    ASSERT_TRUE(Object_CallToString(builtin->obj, text.get()));
    EXPECT_STREQ(RValue_TextOrEmpty(text.get()), "function seven");
}

// --- method_call ---

TEST_F(MethodBuiltinsTest, MethodCallTakesItsArgumentsFromAnArrayRange)
{
    Value m = Method(Value::Undefined(), R(100000));
    struct Case {
        std::vector<Value> extra;
        std::vector<double> expected;
    };
    std::vector<Case> cases;
    cases.push_back({{Reals({1, 2, 3}), R(1)}, {2, 3}});
    cases.push_back({{Reals({1, 2, 3}), R(-1), R(-2)}, {3, 2}});
    cases.push_back({{Reals({1, 2, 3}), R(5), R(-1)}, {3}});
    cases.push_back({{Reals({1, 2, 3}), R(-9), R(2)}, {1, 2}});
    cases.push_back({{Reals({1, 2, 3}), R(1), R(9)}, {2, 3}});
    cases.push_back({{Reals({}), R(0), R(-1)}, {}});
    cases.push_back({{}, {}});
    for (Case& c : cases) {
        std::vector<Value> args = {m};
        for (Value& v : c.extra) args.push_back(v);
        Value result = CallBuiltin(F_MethodCall, args, reinterpret_cast<CInstance*>(a),
                                   reinterpret_cast<CInstance*>(b));
        EXPECT_EQ(s_arguments, c.expected);
        EXPECT_EQ(result->real, static_cast<double>(c.expected.size()));
        EXPECT_EQ(s_self, a);
        EXPECT_EQ(s_other, b);
    }
    EXPECT_EQ(RaisedByBuiltin(F_MethodCall, {}), "method_call : wrong number of arguments");
    EXPECT_EQ(RaisedByBuiltin(F_MethodCall, {m, R(1)}), "method_call : argument 1 must be an array");
}

// --- The cache ---

TEST_F(MethodBuiltinsTest, TheCacheFindsEveryKeyItHolds)
{
    MethodCache cache;
    std::vector<KVObjectBase*> objects;
    for (int32_t i = 0; i < 300; ++i)
        objects.push_back(reinterpret_cast<KVObjectBase*>(static_cast<uintptr_t>(16 * (i + 1))));
    for (int32_t i = 0; i < 300; ++i) cache.Insert(i * 37 - 1000, objects[static_cast<size_t>(i)]);
    EXPECT_EQ(cache.Count(), 300);
    EXPECT_GE(cache.Capacity(), 512);
    for (int32_t i = 0; i < 300; ++i) EXPECT_EQ(cache.Find(i * 37 - 1000), objects[static_cast<size_t>(i)]) << i;
    EXPECT_EQ(cache.Find(5), nullptr);
    cache.Insert(-1000, objects[5]);
    EXPECT_EQ(cache.Count(), 300);
    EXPECT_EQ(cache.Find(-1000), objects[5]);
}

// --- Weak references ---

TEST_F(MethodBuiltinsTest, AWeakReferenceDiesWithItsTarget)
{
    Value weak;
    {
        Value target;
        Struct_CreatePlain(target.get());
        weak = CallBuiltin(F_WeakRefCreate, {target});
        Keep(weak->obj);
        EXPECT_EQ(CallBuiltin(F_WeakRefAlive, {weak})->real, 1.0);
    }
    GC_RequestCollection();
    GC_Collect(-1);
    Value alive = CallBuiltin(F_WeakRefAlive, {weak});
    EXPECT_EQ(alive.kind(), VALUE_BOOL);
    EXPECT_EQ(alive->real, 0.0);
    // Its "ref" property reads undefined from now on.
    RValue* ref = weak->obj->LookupVariable(Variable_FindSlot("ref"));
    ASSERT_NE(ref, nullptr);
    EXPECT_EQ(RValue_Kind(ref), VALUE_UNDEFINED);

    EXPECT_EQ(CallBuiltin(F_WeakRefAlive, {R(5)}).kind(), VALUE_UNDEFINED);
    EXPECT_EQ(RaisedByBuiltin(F_WeakRefAlive, {}), "incorrect number of arguments to weak_ref_alive");
}

TEST_F(MethodBuiltinsTest, AnyAliveLooksAtAWindowOfWeakReferences)
{
    Value live = CallBuiltin(F_WeakRefCreate, {Value::Object(a)});
    auto* deadRef = new CWeakRef();
    Value dead = Value::Object(deadRef);

    struct Case {
        std::vector<Value> args;
        int expected;  // 1 true, 0 false, -1 undefined
    };
    std::vector<Case> cases;
    cases.push_back({{ArrayOf({dead, live})}, 1});
    cases.push_back({{ArrayOf({live, dead}), R(1)}, 0});
    cases.push_back({{ArrayOf({dead, live}), R(0), R(1)}, 0});
    cases.push_back({{ArrayOf({dead, live}), R(-1), R(2)}, 0});
    cases.push_back({{ArrayOf({live, R(3)})}, -1});
    cases.push_back({{ArrayOf({})}, -1});
    cases.push_back({{ArrayOf({live}), R(3)}, -1});
    for (Case& c : cases) {
        Value result = CallBuiltin(F_WeakRefAnyAlive, c.args);
        if (c.expected < 0) {
            EXPECT_EQ(result.kind(), VALUE_UNDEFINED);
            continue;
        }
        ASSERT_EQ(result.kind(), VALUE_BOOL);
        EXPECT_EQ(result->real, static_cast<double>(c.expected));
    }
    EXPECT_EQ(RaisedByBuiltin(F_WeakRefAnyAlive, {}), "incorrect number of arguments to weak_ref_any_alive");
    EXPECT_EQ(RaisedByBuiltin(F_WeakRefAnyAlive, {R(1)}), "first argument to weak_ref_any_alive is not an array");
}

// --- Registration ---

TEST_F(MethodBuiltinsTest, RegistrationAddsTheMethodAndWeakReferenceRows)
{
    Function_Clear();
    Function_Method_Register();
    Function_WeakRef_Register();
    ExpectRegisteredRows({{"method", 2},
                          {"method_get_index", 1},
                          {"method_get_self", 1},
                          {"method_call", -1},
                          {"weak_ref_alive", 1},
                          {"weak_ref_any_alive", 1}});
}

}  // namespace
