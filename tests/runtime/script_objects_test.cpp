#include <gtest/gtest.h>

#include <vector>

#include "collector_fixture.h"
#include "runtime/array.h"
#include "runtime/gc_builtins.h"
#include "runtime/instance.h"
#include "runtime/script_ref.h"
#include "runtime/variable_names.h"

using brennik::test::RaisedMessage;
using brennik::test::Value;

namespace {

class ScriptObjectsTest : public brennik::test::CollectorTest {
protected:
    static inline KVObjectBase* s_self = nullptr;
    static inline KVObjectBase* s_other = nullptr;
    static inline int s_argc = -1;

    static void RecordCall(RValue* result, CInstance* self, CInstance* other, int argc, RValue*)
    {
        s_self = reinterpret_cast<KVObjectBase*>(self);
        s_other = reinterpret_cast<KVObjectBase*>(other);
        s_argc = argc;
        RValue_SetReal(result, 1);
    }

    static RValue* RecordCompiled(KVObjectBase* self, KVObjectBase* other, RValue* result, int32_t argc,
                                  RValue** args)
    {
        s_self = self;
        s_other = other;
        s_argc = argc;
        RValue_SetReal(result, argc > 0 ? args[argc - 1]->real : -1);
        return result;
    }

    static Value MethodValue(CScriptRef* method)
    {
        Value value;
        RValue_SetObject(value.get(), method);
        return value;
    }
};

TEST_F(ScriptObjectsTest, MethodRunsOnItsBoundSelfElseOnTheCaller)
{
    KVObjectBase* caller = NewStruct();
    KVObjectBase* bound = NewStruct();
    auto* method = new CScriptRef(0, VALUE_UNSET);
    EXPECT_EQ(method->Kind(), OBJECT_KIND_METHOD);
    EXPECT_EQ(method->m_prototype, Prototype_SharedMethod());
    method->m_builtinFunction = RecordCall;
    Value value = MethodValue(method);
    EXPECT_STREQ(RValue_KindName(value.get()), "method");

    Value result;
    EXPECT_EQ(Method_CallAsSelf(caller, result.get(), value.get(), 0, nullptr), 0);
    EXPECT_EQ(s_self, caller);
    EXPECT_EQ(s_other, caller);
    EXPECT_EQ(result->real, 1.0);

    RValue_InitObject(&method->m_boundSelf, bound);
    Method_CallAsSelf(caller, result.get(), value.get(), 0, nullptr);
    EXPECT_EQ(s_self, bound);
    EXPECT_EQ(s_other, caller);

    auto* compiled = new CScriptRef(0, VALUE_UNSET);
    compiled->m_compiledFunction = RecordCompiled;
    Value compiledValue = MethodValue(compiled);
    Value args[2] = {Value::Real(3), Value::Real(9)};
    RValue flat[2] = {*args[0].get(), *args[1].get()};
    Method_CallAsSelf(caller, result.get(), compiledValue.get(), 2, flat);
    EXPECT_EQ(s_argc, 2);
    EXPECT_EQ(result->real, 9.0);

    Value notAMethod = Value::Real(4);
    EXPECT_EQ(Method_CallAsSelf(caller, result.get(), notAMethod.get(), 0, nullptr), 1);
}

TEST_F(ScriptObjectsTest, MethodKeepsItsBoundSelfAndStaticStructAlive)
{
    auto* method = new CScriptRef(0, VALUE_UNSET);
    Keep(method);
    KVObjectBase* bound = NewStruct();
    KVObjectBase* statics = NewStruct();
    RValue_InitObject(&method->m_boundSelf, bound);
    method->m_staticStruct = statics;
    CWeakRef* boundWatch = Watch(bound);
    CWeakRef* staticWatch = Watch(statics);
    GC_Collect(3);
    EXPECT_FALSE(Collected(boundWatch));
    EXPECT_FALSE(Collected(staticWatch));
    Release(method);
    GC_Collect(3);
    EXPECT_TRUE(Collected(boundWatch));
    EXPECT_TRUE(Collected(staticWatch));
}

TEST_F(ScriptObjectsTest, CallableValues)
{
    auto* method = new CScriptRef(0, VALUE_UNSET);
    Value methodValue = MethodValue(method);
    KVObjectBase* plain = NewStruct();
    Value plainValue;
    RValue_SetObject(plainValue.get(), plain);
    struct Case {
        const char* name;
        const RValue* value;
        bool callable;
    };
    Value minusOne = Value::Real(-1);
    Value extensionBase = Value::Real(500000);
    Value missingScript = Value::Real(100000 + 99999);
    Value text = Value::String("0");
    Value spriteRef = Value::Ref(REFTYPE_SPRITE, 0);
    Value undefined;
    const Case cases[] = {
        {"method", methodValue.get(), true},     {"struct", plainValue.get(), false},
        {"-1", minusOne.get(), false},           {"500000", extensionBase.get(), false},
        {"no script", missingScript.get(), false}, {"string", text.get(), false},
        {"sprite ref", spriteRef.get(), false},  {"undefined", undefined.get(), false},
    };
    for (const Case& c : cases) EXPECT_EQ(Method_IsCallable(c.value), c.callable) << c.name;
}

TEST_F(ScriptObjectsTest, WeakRefCreateChecksItsArgument)
{
    Value result;
    EXPECT_EQ(RaisedMessage([&] { F_WeakRefCreate(result.get(), nullptr, nullptr, 0, nullptr); }),
              "incorrect number of arguments to weak_ref_create");
    Value number = Value::Real(5);
    EXPECT_EQ(RaisedMessage([&] { F_WeakRefCreate(result.get(), nullptr, nullptr, 1, number.get()); }),
              "invalid argument passed to weak_ref_create");
    EXPECT_EQ(result.kind(), VALUE_UNDEFINED);

    CInstance self(100007);
    Value selfId = Value::Real(-1);
    F_WeakRefCreate(result.get(), &self, nullptr, 1, selfId.get());
    ASSERT_EQ(result.kind(), VALUE_OBJECT);
    auto* weak = dynamic_cast<CWeakRef*>(result->obj);
    ASSERT_NE(weak, nullptr);
    EXPECT_EQ(weak->m_target, &self);
    EXPECT_STREQ(weak->m_className, "WeakRef");
    ASSERT_EQ(self.m_weakRefCount, 1u);
    EXPECT_EQ(self.m_weakRefs[0], weak);
}

TEST_F(ScriptObjectsTest, IndexingTheRefPropertyIsAnError)
{
    KVObjectBase* target = NewStruct();
    Value argument;
    RValue_SetObject(argument.get(), target);
    Value weak;
    F_WeakRefCreate(weak.get(), nullptr, nullptr, 1, argument.get());
    RValue* refCell = weak->obj->FindVariable(Variable_FindSlot("ref"));
    ASSERT_NE(refCell, nullptr);
    Value out;
    EXPECT_EQ(RaisedMessage([&] { Array_WriteSlot(out.get(), refCell, weak->obj, 0, false, false); }),
              "trying to index a property which is not an array");
    EXPECT_TRUE(Array_WriteSlot(out.get(), refCell, weak->obj, ARRAY_NO_INDEX, false, false));
    ASSERT_EQ(out.kind(), VALUE_OBJECT);
    EXPECT_EQ(out->obj, target);
}

TEST_F(ScriptObjectsTest, RootContainerShrinksWhenAQuarterFull)
{
    GCObjectContainer* root = GCObjectContainer_Root();
    ASSERT_NE(root, nullptr);
    const uint32_t resident = root->m_objects.count;
    std::vector<KVObjectBase*> objects;
    while (root->m_objects.capacity < 64 || root->m_objects.count < 20) {
        objects.push_back(NewStruct());
        Keep(objects.back());
    }
    ASSERT_EQ(root->m_objects.capacity, 64u);
    while (root->m_objects.count > 16) {
        Release(objects.back());
        objects.pop_back();
    }
    EXPECT_EQ(root->m_objects.capacity, 64u) << "16 x 4 is not below 64";
    Release(objects.back());
    objects.pop_back();
    EXPECT_EQ(root->m_objects.capacity, 32u);
    for (KVObjectBase* object : objects) EXPECT_TRUE(root->m_objects.Contains(object));
    EXPECT_GE(root->m_objects.count, resident);
}

TEST_F(ScriptObjectsTest, StructRemoveTakesOutOneMember)
{
    KVObjectBase* object = NewStruct();
    Value text = Value::String("kept by the member");
    for (const char* name : {"alpha", "beta", "gamma", "delta"}) Struct_SetValue(object, name, text.get(), 0);
    ASSERT_EQ(text->str->count, 5);
    Value target;
    RValue_SetObject(target.get(), object);
    Value args[2] = {target, Value::String("beta")};
    RValue flat[2] = {*args[0].get(), *args[1].get()};
    Value result;
    F_StructRemove(result.get(), nullptr, nullptr, 2, flat);

    EXPECT_FALSE(Struct_HasMember(object, "beta"));
    EXPECT_EQ(object->m_variableMap->count, 3u);
    EXPECT_EQ(text->str->count, 4);
    for (const char* name : {"alpha", "gamma", "delta"}) EXPECT_TRUE(Struct_HasMember(object, name)) << name;

    // Absent members, non-struct targets and missing arguments change nothing.
    Value absent = Value::String("never-a-member");
    flat[1] = *absent.get();
    F_StructRemove(result.get(), nullptr, nullptr, 2, flat);
    Value number = Value::Real(12);
    flat[0] = *number.get();
    F_StructRemove(result.get(), nullptr, nullptr, 2, flat);
    F_StructRemove(result.get(), nullptr, nullptr, 1, flat);
    EXPECT_EQ(object->m_variableMap->count, 3u);
}

}  // namespace
