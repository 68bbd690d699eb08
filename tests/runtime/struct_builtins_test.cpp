#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "collector_fixture.h"
#include "runtime/array.h"
#include "runtime/builtin_variables.h"
#include "runtime/console.h"
#include "runtime/error.h"
#include "runtime/function_registry.h"
#include "runtime/gc_builtins.h"
#include "runtime/gc_object_container.h"
#include "runtime/instance.h"
#include "runtime/runner_hooks.h"
#include "runtime/script_calls.h"
#include "runtime/script_ref.h"
#include "runtime/variable_builtins.h"
#include "runtime/variable_clone.h"
#include "runtime/variable_names.h"

using brennik::test::RaisedMessage;
using brennik::test::Value;

namespace {

double s_x = 0;
bool GetX(CInstance*, int32_t, RValue* out)
{
    RValue_SetReal(out, s_x);
    return true;
}
bool SetX(CInstance*, int32_t, RValue* value)
{
    s_x = RValue_ToReal(value);
    return true;
}

std::vector<CInstance*> s_objectInstances;

// A method value whose native function runs the current callback body.
std::function<void(int argc, RValue* args)> s_callback;
void CallbackThunk(RValue*, CInstance*, CInstance*, int argc, RValue* args)
{
    if (s_callback) s_callback(argc, args);
}
Value CallbackMethod(std::function<void(int argc, RValue* args)> body)
{
    s_callback = std::move(body);
    Value method;
    Method_NewEmpty(method.get());
    static_cast<CScriptRef*>(method->obj)->m_builtinFunction = CallbackThunk;
    return method;
}
void EveryOf(int32_t, bool, std::vector<CInstance*>* out) { *out = s_objectInstances; }

int32_t LengthOf(const Value& array) { return array.kind() == VALUE_ARRAY && array->arr ? array->arr->length : -1; }

class StructBuiltinsTest : public brennik::test::CollectorTest {
protected:
    void SetUp() override
    {
        CollectorTest::SetUp();
        Variable_ResetNameTables(0, 64);
        // The shared struct prototype names its members by id: one made under
        // another test's name table would answer for this test's names.
        Prototype_ForgetShared();
        Variable_BuiltIn_Init();
        Variable_BuiltIn_Add("x", GetX, SetX, 0);
        Variable_BuiltIn_MarkGlobalBoundary();
        s_x = 0;
        s_objectInstances.clear();
        // The world installs its seams once per process: the test's own
        // look-up stands in for it and hands the world's back afterwards.
        m_worldEveryOf = Runtime_WorldHooks().everyOf;
        Runtime_WorldHooks().everyOf = &EveryOf;
    }

    void TearDown() override
    {
        Runtime_WorldHooks().everyOf = m_worldEveryOf;
        for (CInstance* instance : m_instances) delete instance;
        s_objectInstances.clear();
        BuiltinVariables_Free();
        Variable_FreeNameTables();
        CollectorTest::TearDown();
    }

    // Calls a built-in the way the dispatcher does, padded to its count.
    static Value Call(BuiltinFunction function, int32_t count, std::vector<Value> args, CInstance* self = nullptr)
    {
        std::vector<RValue> raw;
        for (Value& value : args) raw.push_back(*value.get());
        Value result;
        Function_CallPadded(function, count, self, self, result.get(), static_cast<int32_t>(raw.size()), raw.data());
        return result;
    }

    static Value Clone(const Value& value, int32_t depth)
    {
        return Call(F_VariableClone, -1, {value, Value::Real(depth)});
    }

    static Value StructValue(KVObjectBase* object) { return Value::Object(object); }

    // A struct with the given real members.
    static KVObjectBase* StructOf(std::initializer_list<std::pair<const char*, double>> members)
    {
        KVObjectBase* object = NewStruct();
        Struct_InitObjectPrototype(object);
        for (const auto& [name, value] : members) Struct_SetReal(object, name, value, 7);
        return object;
    }

    static RValue* Member(KVObjectBase* object, const char* name) { return Struct_FindMember(object, name); }

    CInstance* MakeInstance()
    {
        auto* instance = new CInstance(0, 0, 100000 + static_cast<int32_t>(m_instances.size()), -1, false);
        m_instances.push_back(instance);
        return instance;
    }

    std::vector<CInstance*> m_instances;
    decltype(WorldHooks::everyOf) m_worldEveryOf = nullptr;
};

TEST_F(StructBuiltinsTest, ReadsOfAbsentThingsGiveUndefinedAndCounts)
{
    KVObjectBase* object = StructOf({{"hp", 12}, {"mp", 3}});
    Value target = StructValue(object);

    EXPECT_EQ(Call(F_StructGet, 2, {target, Value::String("missing")}).kind(), VALUE_UNDEFINED);
    EXPECT_EQ(Call(F_StructGet, 2, {target, Value::String("hp")})->real, 12.0);
    EXPECT_EQ(Call(F_StructNamesCount, 1, {target})->real, 2.0);
    // A number naming no instance is an absent target, not an error.
    EXPECT_EQ(Call(F_StructNamesCount, 1, {Value::Real(100123)})->real, -1.0);
    EXPECT_EQ(Call(F_StructGet, 2, {Value::Real(100123), Value::String("hp")}).kind(), VALUE_UNDEFINED);
    EXPECT_EQ(LengthOf(Call(F_StructGetNames, 1, {Value::Real(100123)})), 0);

    Value hash = Call(F_VariableGetHash, 1, {Value::String("hp")});
    Value byHash = Call(F_StructGetFromHash, 2, {target, hash});
    EXPECT_EQ(byHash->real, 12.0);
    EXPECT_TRUE(Call(F_StructExistsFromHash, 2, {target, hash})->real != 0);
    EXPECT_EQ(Call(F_VariableGetHash, 1, {Value::String("@@Dispose@@")})->real, -1.0);
    // An unknown name gets a new id; asking again gives the same one.
    Value fresh = Call(F_VariableGetHash, 1, {Value::String("never_seen")});
    EXPECT_GE(fresh->real, VARIABLE_NAMED_BASE);
    EXPECT_EQ(Call(F_VariableGetHash, 1, {Value::String("never_seen")})->real, fresh->real);
}

TEST_F(StructBuiltinsTest, NamesListLiveMembersInSlotOrderAndRemoveTakesOne)
{
    KVObjectBase* object = StructOf({{"a", 1}, {"b", 2}, {"c", 3}});
    RValue_InitUnset(Struct_GetOrAddMember(object, "declared_only"));
    Value target = StructValue(object);
    Value names = Call(F_StructGetNames, 1, {target});
    ASSERT_EQ(LengthOf(names), 3);
    std::vector<std::string> listed;
    for (int32_t i = 0; i < 3; ++i) listed.push_back(names->arr->items[i].str->text);
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{"a", "b", "c"}));

    Call(F_StructRemove, 2, {target, Value::String("b")});
    EXPECT_EQ(Call(F_StructNamesCount, 1, {target})->real, 2.0);
    Value hashOfC = Call(F_VariableGetHash, 1, {Value::String("c")});
    Call(F_StructRemoveFromHash, 2, {target, hashOfC});
    EXPECT_EQ(Call(F_StructNamesCount, 1, {target})->real, 1.0);
    EXPECT_EQ(Call(F_StructGet, 2, {target, Value::String("a")})->real, 1.0);
    // A prototype's member is never removed through the struct.
    KVObjectBase* child = StructOf({});
    child->m_prototype = object;
    Call(F_StructRemove, 2, {StructValue(child), Value::String("a")});
    EXPECT_EQ(Call(F_StructGet, 2, {StructValue(child), Value::String("a")})->real, 1.0);
}

TEST_F(StructBuiltinsTest, ExistsAsksEveryActiveInstanceOfAnObject)
{
    CInstance* first = MakeInstance();
    CInstance* gone = MakeInstance();
    CInstance* second = MakeInstance();
    gone->m_instFlags |= INSTANCE_FLAG_DEACTIVATED;
    Struct_SetReal(gone, "key", 1, 7);
    s_objectInstances = {first, gone, second};
    Value objectIndex = Value::Real(3);

    EXPECT_FALSE(Call(F_StructExists, 2, {objectIndex, Value::String("key")})->real != 0);
    Struct_SetReal(second, "key", 2, 7);
    EXPECT_TRUE(Call(F_StructExists, 2, {objectIndex, Value::String("key")})->real != 0);
    // A read goes to the first instance only, which lacks it.
    EXPECT_EQ(Call(F_StructGet, 2, {Value::Object(first), Value::String("key")}).kind(), VALUE_UNDEFINED);
    // A built-in instance variable exists on an instance through its getter.
    EXPECT_TRUE(Call(F_StructExists, 2, {Value::Object(first), Value::String("x")})->real != 0);
    EXPECT_FALSE(Call(F_StructExists, 2, {Value::Real(-4), Value::String("key")})->real != 0);
}

TEST_F(StructBuiltinsTest, GlobalReflectionIgnoresInstanceVariables)
{
    s_x = 7;
    EXPECT_EQ(Call(F_VariableGlobalGet, 1, {Value::String("x")}).kind(), VALUE_UNDEFINED);
    Call(F_VariableGlobalSet, 2, {Value::String("x"), Value::Real(1)});
    EXPECT_EQ(s_x, 7.0);
    EXPECT_FALSE(Call(F_VariableGlobalExists, 1, {Value::String("x")})->real != 0);

    EXPECT_FALSE(Call(F_VariableGlobalExists, 1, {Value::String("level")})->real != 0);
    Call(F_VariableGlobalSet, 2, {Value::String("level"), Value::Real(4)});
    EXPECT_TRUE(Call(F_VariableGlobalExists, 1, {Value::String("level")})->real != 0);
    EXPECT_EQ(Call(F_VariableGlobalGet, 1, {Value::String("level")})->real, 4.0);
}

TEST_F(StructBuiltinsTest, PreAndPostWritesAnswerTheNewAndTheOldValue)
{
    KVObjectBase* object = StructOf({{"n", 2}});
    Value target = StructValue(object);
    EXPECT_EQ(Call(F_VariableStructSetPost, 3, {target, Value::String("n"), Value::Real(5)})->real, 2.0);
    EXPECT_EQ(Member(object, "n")->real, 5.0);
    EXPECT_EQ(Call(F_VariableStructSetPre, 3, {target, Value::String("n"), Value::Real(6)})->real, 6.0);
    EXPECT_EQ(Member(object, "n")->real, 6.0);
    EXPECT_EQ(Call(F_VariableStructSetPost, 3, {target, Value::String("new"), Value::Real(1)}).kind(),
              VALUE_UNDEFINED);
    EXPECT_EQ(Member(object, "new")->real, 1.0);
}

TEST_F(StructBuiltinsTest, ErrorsHaveTheirTextsAndChangeWhatTheySay)
{
    KVObjectBase* object = StructOf({});
    Value target = StructValue(object);
    struct Case {
        const char* what;
        std::function<void()> body;
        const char* message;
    };
    int calls = 0;
    Value counter = CallbackMethod([&](int, RValue*) { ++calls; });
    KVObjectBase* a = StructOf({});
    KVObjectBase* b = StructOf({});
    b->m_prototype = a;
    KVObjectBase* aPrototype = a->m_prototype;
    const std::vector<Case> cases = {
        {"foreach on a number", [&] { Call(F_StructForeach, 2, {Value::Real(3), counter}); },
         "struct_foreach :: argument 0 should be of type struct"},
        {"static loop", [&] { Call(F_StaticSet, 2, {Value::Object(a), Value::Object(b)}); },
         "static_set :: infinite loop detected, unable to set"},
        {"static onto itself", [&] { Call(F_StaticSet, 2, {Value::Object(a), Value::Object(a)}); },
         "static_set :: infinite loop detected, unable to set"},
        {"internal name", [&] { Call(F_StructSet, 3, {target, Value::String("@@x"), Value::Real(1)}); },
         "illegal to use internal names (names that start with @@)"},
        {"empty name", [&] { Call(F_StructSet, 3, {target, Value::String(""), Value::Real(1)}); },
         "variable_struct_set: illegal to use empty names"},
        {"empty name, pre", [&] { Call(F_VariableStructSetPre, 3, {target, Value::String(""), Value::Real(1)}); },
         "illegal to use empty names"},
        {"unset clone", [&] { Call(F_VariableClone, -1, {Value::Unset()}); }, "variable_clone :: argument is unset"},
    };
    for (const Case& c : cases) EXPECT_EQ(RaisedMessage(c.body), c.message) << c.what;
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(a->m_prototype, aPrototype);

    // When the error returns, the internal-name write still happens.
    {
        ErrorSuppressGuard suppress;
        Call(F_StructSet, 3, {target, Value::String("@@x"), Value::Real(9)});
    }
    EXPECT_EQ(Member(object, "@@x")->real, 9.0);
    s_callback = nullptr;
}

TEST_F(StructBuiltinsTest, ForeachPassesEveryNameAndValueAndStaticsFollowPrototypes)
{
    KVObjectBase* object = StructOf({{"a", 1}, {"b", 2}});
    std::vector<std::string> seen;
    Value visit = CallbackMethod([&](int argc, RValue* args) {
        ASSERT_EQ(argc, 2);
        seen.push_back(std::string(args[0].str->text) + "=" + std::to_string(static_cast<int>(args[1].real)));
    });
    Call(F_StructForeach, 2, {StructValue(object), visit});
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::string>{"a=1", "b=2"}));

    KVObjectBase* parent = StructOf({{"shared", 5}});
    Call(F_StaticSet, 2, {StructValue(object), StructValue(parent)});
    EXPECT_EQ(Call(F_StaticGet, 1, {StructValue(object)})->obj, parent);
    EXPECT_EQ(Call(F_StructGet, 2, {StructValue(object), Value::String("shared")})->real, 5.0);
    EXPECT_TRUE(Call(F_StructExists, 2, {StructValue(object), Value::String("shared")})->real != 0);
    s_callback = nullptr;
}

TEST_F(StructBuiltinsTest, ClonesKeepTheShapeOfSharingAndCycles)
{
    // A struct holding itself, and two members sharing one array.
    KVObjectBase* source = StructOf({{"n", 1}});
    Struct_SetObject(source, "me", source, 7);
    Value shared = brennik::test::ArrayOf({Value::Real(1), Value::Real(2)});
    Struct_SetValue(source, "left", shared.get(), 7);
    Struct_SetValue(source, "right", shared.get(), 7);

    Value clone = Clone(StructValue(source), 128);
    ASSERT_EQ(clone.kind(), VALUE_OBJECT);
    KVObjectBase* copy = clone->obj;
    EXPECT_NE(copy, source);
    EXPECT_EQ(Member(copy, "me")->obj, copy);
    EXPECT_EQ(Member(copy, "n")->real, 1.0);
    RValueArray* left = Member(copy, "left")->arr;
    EXPECT_EQ(left, Member(copy, "right")->arr);
    EXPECT_NE(left, shared->arr);
    ASSERT_EQ(left->length, 2);
    EXPECT_EQ(left->items[1].real, 2.0);
    EXPECT_EQ(copy->m_prototype, source->m_prototype);
}

TEST_F(StructBuiltinsTest, DepthZeroCopiesOnlyTheTopArray)
{
    Value inner = brennik::test::ArrayOf({Value::Real(7)});
    Value outer = brennik::test::ArrayOf({inner, Value::Real(3)});
    Value top = Clone(outer, 0);
    ASSERT_EQ(top.kind(), VALUE_ARRAY);
    EXPECT_NE(top->arr, outer->arr);
    // Depth 0 clones the top array's elements at depth -1: shared.
    EXPECT_EQ(top->arr->items[0].arr, inner->arr);
    EXPECT_EQ(top->arr->items[1].real, 3.0);

    Value deep = Clone(outer, 1);
    EXPECT_NE(deep->arr->items[0].arr, inner->arr);
    EXPECT_EQ(deep->arr->items[0].arr->items[0].real, 7.0);
}

TEST_F(StructBuiltinsTest, MethodsBoundToTheClonedStructFollowTheClone)
{
    KVObjectBase* source = StructOf({});
    KVObjectBase* elsewhere = StructOf({});
    auto* own = new CScriptRef(0, VALUE_UNSET);
    RValue_InitObject(&own->m_boundSelf, source);
    Struct_SetObject(source, "own", own, 7);
    auto* foreign = new CScriptRef(0, VALUE_UNSET);
    RValue_InitObject(&foreign->m_boundSelf, elsewhere);
    Struct_SetObject(source, "foreign", foreign, 7);

    Value clone = Clone(StructValue(source), 128);
    KVObjectBase* copy = clone->obj;
    auto* ownCopy = static_cast<CScriptRef*>(Member(copy, "own")->obj);
    auto* foreignCopy = static_cast<CScriptRef*>(Member(copy, "foreign")->obj);
    EXPECT_NE(ownCopy, own);
    EXPECT_EQ(ownCopy->m_boundSelf.obj, copy);
    EXPECT_EQ(foreignCopy->m_boundSelf.obj, elsewhere);
    // The source's own methods keep their binding.
    EXPECT_EQ(own->m_boundSelf.obj, source);
}

TEST_F(StructBuiltinsTest, InstancesAreSharedNotCloned)
{
    CInstance* instance = MakeInstance();
    Value copy = Clone(Value::Object(instance), 128);
    EXPECT_EQ(copy->obj, instance);
}

TEST_F(StructBuiltinsTest, InstanceCopyClonesArraysAndRebindsMethods)
{
    CInstance* source = MakeInstance();
    Value items = brennik::test::ArrayOf({Value::Real(1), Value::Real(2)});
    Struct_SetValue(source, "items", items.get(), 7);
    auto* method = new CScriptRef(0, VALUE_UNSET);
    RValue_InitObject(&method->m_boundSelf, source);
    Struct_SetObject(source, "act", method, 7);

    CInstance* copy = MakeInstance();
    copy->CopyVariables(source, false);
    RValue* copied = Member(copy, "items");
    ASSERT_EQ(RValue_Kind(copied), VALUE_ARRAY);
    EXPECT_NE(copied->arr, items->arr);
    EXPECT_EQ(copied->arr->items[1].real, 2.0);
    EXPECT_EQ(static_cast<CScriptRef*>(Member(copy, "act")->obj)->m_boundSelf.obj, copy);
    EXPECT_EQ(method->m_boundSelf.obj, source);
}

TEST_F(StructBuiltinsTest, DeepChainsAndHugeDepthsNeitherRecurseNorReserve)
{
    // 100,000 structs, each holding the next.
    constexpr int kLength = 100000;
    KVObjectBase* head = StructOf({{"i", 0}});
    GCObjectContainer_Add(head);
    KVObjectBase* tail = head;
    for (int i = 1; i < kLength; ++i) {
        KVObjectBase* next = StructOf({{"i", i}});
        Struct_SetObject(tail, "next", next, 7);
        tail = next;
    }
    Value clone = Clone(StructValue(head), INT_MAX);
    int length = 0;
    KVObjectBase* walk = clone->obj;
    KVObjectBase* original = head;
    while (walk != nullptr) {
        ASSERT_NE(walk, original);
        ASSERT_EQ(Member(walk, "i")->real, length);
        ++length;
        RValue* next = Member(walk, "next");
        walk = next != nullptr ? next->obj : nullptr;
        RValue* originalNext = Member(original, "next");
        original = originalNext != nullptr ? originalNext->obj : nullptr;
    }
    EXPECT_EQ(length, kLength);
    GCObjectContainer_Remove(head);

    // A nested array chain, cloned with the default depth: the part below
    // depth 128 is shared.
    Value nested = brennik::test::ArrayOf({Value::Real(0)});
    for (int i = 0; i < 1000; ++i) nested = brennik::test::ArrayOf({nested});
    Value shallow = Call(F_VariableClone, -1, {nested});
    RValue* level = shallow.get();
    RValue* sourceLevel = nested.get();
    for (int i = 0; i <= 129; ++i) {
        level = &level->arr->items[0];
        sourceLevel = &sourceLevel->arr->items[0];
    }
    EXPECT_EQ(level->arr, sourceLevel->arr);
}

}  // namespace
