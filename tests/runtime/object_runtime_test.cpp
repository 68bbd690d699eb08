#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/array.h"
#include "runtime/function_registry.h"
#include "runtime/object_base.h"
#include "runtime/object_runtime.h"
#include "runtime/object_runtime_builtins.h"
#include "runtime/primitive_conversions.h"
#include "runtime/property_model.h"
#include "runtime/script_call_builtins.h"
#include "runtime/script_ref.h"
#include "runtime/struct_object.h"
#include "script_fixture.h"
#include "support/runtime_fixture.h"

namespace brennik::test {
namespace {

NameSlot s_pointSelf{"bsl_Script_Point", 100000};
int32_t s_pendingInside = -1;
KVObjectBase* s_constructorOther = nullptr;

RValue* Point(KVObjectBase* self, KVObjectBase* other, RValue* result, int32_t argc, RValue** args)
{
    s_pendingInside = Constructor_PendingNew();
    s_constructorOther = other;
    Constructor_Enter(self, Script_GetStatic(s_pointSelf.index));
    if (argc > 0) Struct_SetValue(self, "x", args[0], 7);
    RValue_SetReal(result, 99.0);  // dropped by new
    return result;
}

RValue* Plain(KVObjectBase*, KVObjectBase*, RValue* result, int32_t, RValue**)
{
    RValue_SetReal(result, 1.0);
    return result;
}

class ObjectRuntimeTest : public CompiledGameTest {
protected:
    void SetUp() override
    {
        CompiledGameTest::SetUp();
        ScriptCalls_RegisterBuiltins();
        ObjectRuntime_RegisterOperators();
        s_pendingInside = -1;
        s_constructorOther = nullptr;
        Load(&descriptor, scripts);
        self = Struct_CreatePlain(selfHolder.get());
        Keep(self);
    }

    void TearDown() override
    {
        Exception_Reset();
        Exception_SetBytecodeHooks(nullptr);
        CompiledGameTest::TearDown();
    }

    // Calls an operator by name with the values as its arguments.
    Value Call(const char* name, std::vector<Value> args = {})
    {
        int32_t row = -1;
        EXPECT_TRUE(Function_Find(name, &row)) << name;
        std::vector<RValue*> pointers;
        for (Value& arg : args) pointers.push_back(arg.get());
        Value result;
        Function_CallBuiltin(reinterpret_cast<CInstance*>(self), nullptr, result.get(),
                             static_cast<int32_t>(pointers.size()), row, pointers.data());
        return result;
    }

    static Value Object(KVObjectBase* object)
    {
        Value value;
        RValue_SetObject(value.get(), object);
        return value;
    }

    // The "message" of the current exception.
    static std::string ThrownMessage()
    {
        const RValue* current = Exception_Current();
        if (RValue_Kind(current) != VALUE_OBJECT || current->obj == nullptr) return "";
        const RValue* message = Struct_FindMember(current->obj, "message");
        return message ? RValue_TextOrEmpty(message) : "";
    }

    CompiledScriptRow rows[2] = {{"bsl_Script_Point", CompiledFunction(&Point), &s_pointSelf},
                                 {"bsl_Script_plain", CompiledFunction(&Plain), nullptr}};
    NameSlot* none[1] = {nullptr};
    CompiledCodeDescriptor descriptor{nullptr, 0, 0, 0, 2, none, none, rows, nullptr};
    ScriptImage scripts{{{"bsl_Script_Point", 0x80000000u | 0}, {"bsl_Script_plain", 1}}};
    Value selfHolder;
    KVObjectBase* self = nullptr;
};

// --- Registration ---

TEST_F(ObjectRuntimeTest, TheOperatorsAreRegisteredOnceInTheirOrder)
{
    const char* names[] = {"@@NewBSLObject@@", "@@NewBSLArray@@", "@@This@@", "@@Global@@", "@@try_hook@@",
                           "@@try_unhook@@", "@@throw@@", "@@finish_catch@@", "@@finish_finally@@", "$PRINT",
                           "$FAIL", "$ERROR", "ERROR", "testFailed", "@@typeof@@", "@@new@@", "@@delete@@",
                           "exception_unhandled_handler", "@@instanceof@@", "@@Null@@", "@@NullObject@@",
                           "@@Other@@", "@@GetInstance@@", "@@GlobalScope@@", "@@NewObject@@", "@@NewProperty@@",
                           "@@CopyStatic@@", "@@SetStatic@@"};
    ASSERT_EQ(Function_Count(), 28) << "the script-call layer registers no row of its own";
    for (int32_t row = 0; row < 28; ++row) {
        const char* name = nullptr;
        Function_GetDetails(row, &name, nullptr, nullptr);
        EXPECT_STREQ(name, names[row]);
    }
}

// --- Structs and new ---

TEST_F(ObjectRuntimeTest, AStructLiteralIsAPlainStructUnderTheSharedPrototype)
{
    Value made = Call("@@NewBSLObject@@");
    ASSERT_EQ(made.kind(), VALUE_OBJECT);
    KVObjectBase* object = made->obj;
    EXPECT_STREQ(object->m_className, "struct");
    EXPECT_EQ(object->m_prototype, Prototype_SharedStruct());
    KVObjectBase* prototype = Prototype_SharedStruct();
    EXPECT_EQ(prototype->Kind(), OBJECT_KIND_NATIVE_PROTOTYPE);
    EXPECT_EQ(prototype->m_prototype, nullptr);
    const RValue* toString = Struct_FindMember(prototype, "toString");
    ASSERT_NE(toString, nullptr);
    EXPECT_EQ(toString->flags, PROPERTY_CONFIGURABLE | PROPERTY_WRITABLE);
    ASSERT_TRUE(JS_IsCallable(toString));
    auto* function = static_cast<CScriptRef*>(toString->obj);
    EXPECT_STREQ(function->m_className, "Function");
    EXPECT_EQ(function->m_instanceOfHook, &Function_InstanceOf);
    const RValue* length = Struct_FindMember(function, "length");
    ASSERT_NE(length, nullptr);
    EXPECT_EQ(RValue_Kind(length), VALUE_INT32);
    EXPECT_EQ(length->i32, 0);
    EXPECT_EQ(RValue_ToDisplayText(made.get()), "{  }");
}

TEST_F(ObjectRuntimeTest, NewRunsTheConstructorOnAStructUnderItsStaticStruct)
{
    Value constructor;
    Method_Create(constructor.get(), &Point, nullptr);
    Value made = Call("@@NewBSLObject@@", {constructor, Value::Real(4)});
    ASSERT_EQ(made.kind(), VALUE_OBJECT);
    EXPECT_EQ(made->obj->m_prototype, Script_GetStatic(100000));
    EXPECT_EQ(RValue_ToReal(Struct_FindMember(made->obj, "x")), 4.0);
    EXPECT_EQ(s_pendingInside, 1);
    EXPECT_EQ(Constructor_PendingNew(), 0);
    EXPECT_EQ(s_constructorOther, self) << "an unbound constructor gets the caller's self as other";

    // A bound constructor gets its bound self as other.
    KVObjectBase* owner = NewStruct();
    Keep(owner);
    Value bound;
    Method_Create(bound.get(), &Point, owner);
    Call("@@NewBSLObject@@", {bound});
    EXPECT_EQ(s_constructorOther, owner);
}

TEST_F(ObjectRuntimeTest, NewByScriptIndexMakesTheGlobalMemberFirst)
{
    KVObjectBase* global = GC_GlobalObject();
    EXPECT_EQ(Struct_FindMember(global, "Point"), nullptr);
    Value made = Call("@@NewBSLObject@@", {Value::Real(100000), Value::Real(2)});
    const RValue* member = Struct_FindMember(global, "Point");
    ASSERT_NE(member, nullptr);
    EXPECT_TRUE(JS_IsCallable(member));
    EXPECT_EQ(member->flags, 0u);
    EXPECT_EQ(made->obj->m_prototype, Script_GetStatic(100000));
    EXPECT_EQ(RValue_ToReal(Struct_FindMember(made->obj, "x")), 2.0);
    // The member made the first time is used from then on.
    KVObjectBase* method = member->obj;
    Call("@@NewBSLObject@@", {Value::Real(100000)});
    EXPECT_EQ(Struct_FindMember(global, "Point")->obj, method);
}

TEST_F(ObjectRuntimeTest, NewOfWhatIsNoConstructorIsReported)
{
    Value plain;
    Method_Create(plain.get(), &Plain, nullptr);
    EXPECT_EQ(RaisedMessage([&] { Call("@@NewBSLObject@@", {plain}); }),
              "target function for 'new' must be a constructor");
    EXPECT_EQ(RaisedMessage([&] { Call("@@NewBSLObject@@", {Value::String("Point")}); }),
              "Trying to construct something that isn't a function");
    EXPECT_EQ(RaisedMessage([&] { Call("@@NewBSLObject@@", {Value::Unset()}); }),
              "Unable to find a handler for exception ReferenceError: Trying to find a constructor which does not "
              "exist\n\n");
    EXPECT_EQ(ThrownMessage(), "Trying to find a constructor which does not exist");
    EXPECT_EQ(Constructor_PendingNew(), 0);
}

void MakeTagged(RValue* result, CInstance*, CInstance*, int argc, RValue*)
{
    Struct_CreatePlain(result);
    Struct_SetReal(result->obj, "argc", argc, 7);
}

TEST_F(ObjectRuntimeTest, TheNewOperatorUsesTheConstructHook)
{
    KVObjectBase* constructor = Function_CreateObject(MakeTagged, 1, true);
    Keep(constructor);
    Value made = Call("@@new@@", {Object(constructor)});
    ASSERT_EQ(made.kind(), VALUE_OBJECT);
    EXPECT_STREQ(made->obj->m_className, "struct") << "the hook of a constructor Function makes a plain struct";

    KVObjectBase* function = Function_CreateObject(MakeTagged, 1, false);
    Keep(function);
    EXPECT_EQ(RaisedMessage([&] { Call("@@new@@", {Object(function)}); }),
              "Trying to construct something that does not have a constructor");
    EXPECT_EQ(RaisedMessage([&] { Call("@@new@@", {Object(self)}); }),
              "Trying to construct something that isn't a function");
    EXPECT_EQ(RaisedMessage([&] { Call("@@new@@", {Value::Real(3)}); }),
              "Trying to construct something which isn't an object");
}

TEST_F(ObjectRuntimeTest, NameValuePairsAndAccessorPairsBecomeObjects)
{
    Value made = Call("@@NewObject@@", {Value::String("hp"), Value::Real(10), Value::String("name"),
                                        Value::String("orc"), Value::String("dangling")});
    const RValue* hp = Struct_FindMember(made->obj, "hp");
    ASSERT_NE(hp, nullptr);
    EXPECT_EQ(hp->real, 10.0);
    EXPECT_EQ(hp->flags, PROPERTY_ENUMERABLE | PROPERTY_CONFIGURABLE | PROPERTY_WRITABLE);
    EXPECT_STREQ(RValue_TextOrEmpty(Struct_FindMember(made->obj, "name")), "orc");
    EXPECT_EQ(Struct_FindMember(made->obj, "dangling"), nullptr);

    Value getter;
    Method_Create(getter.get(), &Plain, nullptr);
    Value pair = Call("@@NewProperty@@", {Value::Undefined(), getter});
    ASSERT_TRUE(Property_IsAccessorMember(pair.get()));
    Value out;
    Accessor_Get(self, out.get(), pair.get());
    EXPECT_EQ(out->real, 1.0) << "a compiled getter runs";
}

// --- Arrays and types ---

TEST_F(ObjectRuntimeTest, ArrayLiteralsHoldTheirValuesInOrder)
{
    Value a = Value::Real(1);
    Value b = Value::String("two");
    Value c = Value::Real(3);
    Value fromOperator = Call("@@NewBSLArray@@", {a, b, c});
    Value fromCode;
    Array_CreateFromValues(fromCode.get(), self, 3, a.get(), b.get(), c.get());
    for (Value* array : {&fromOperator, &fromCode}) {
        ASSERT_EQ(array->kind(), VALUE_ARRAY);
        ASSERT_EQ((*array)->arr->length, 3);
        EXPECT_EQ(RValue_ToDisplayText(array->get()), "[ 1,\"two\",3 ]");
    }
    Value empty = Call("@@NewBSLArray@@");
    EXPECT_EQ(empty->arr->length, 0);
}

TEST_F(ObjectRuntimeTest, TypeofNamesEachKind)
{
    Value method;
    Method_NewEmpty(method.get());
    Value array;
    RValue_SetNewArray(array.get());
    Value null = Call("@@Null@@");
    EXPECT_EQ(null.kind(), VALUE_NULL);
    struct Case {
        Value value;
        const char* name;
    } cases[] = {{Value::Real(1), "number"},    {Value::Int64(5), "number"},   {Value::Ref(REFTYPE_SPRITE, 1), "number"},
                 {Value::String("s"), "string"}, {Value::Undefined(), "undefined"}, {Value::Unset(), "undefined"},
                 {method, "function"},           {Object(self), "object"},     {null, "object"},
                 {Value::Bool(true), "boolean"}, {array, "[[unknown]]"}};
    for (Case& c : cases) EXPECT_STREQ(RValue_TextOrEmpty(Call("@@typeof@@", {c.value}).get()), c.name);
}

TEST_F(ObjectRuntimeTest, InstanceofWalksThePrototypeChainOfTheLeftOperand)
{
    KVObjectBase* function = Function_CreateObject(MakeTagged, 0, true);
    Keep(function);
    KVObjectBase* prototype = NewStruct();
    Keep(prototype);
    Struct_SetObjectById(function, 0, prototype, 6);
    KVObjectBase* base = NewStruct();
    Keep(base);
    base->m_prototype = prototype;
    KVObjectBase* derived = NewStruct();
    Keep(derived);
    derived->m_prototype = base;

    // Right operand first, as the compiler passes them.
    EXPECT_EQ(Call("@@instanceof@@", {Object(function), Object(derived)})->real, 1.0);
    EXPECT_EQ(Call("@@instanceof@@", {Object(function), Object(self)})->real, 0.0);
    EXPECT_EQ(Call("@@instanceof@@", {Object(function), Value::Real(3)})->real, 0.0);

    EXPECT_EQ(RaisedMessage([&] { Call("@@instanceof@@", {Object(function), Value::Unset()}); }),
              "Unable to find a handler for exception ReferenceError: lhs of instanceof does not exist\n\n");
    EXPECT_EQ(ThrownMessage(), "lhs of instanceof does not exist");
    const RValue* error = Exception_Current();
    EXPECT_STREQ(error->obj->m_className, "Error");
    EXPECT_STREQ(RValue_TextOrEmpty(Struct_FindMember(error->obj, "name")), "ReferenceError");
    EXPECT_STREQ(RValue_TextOrEmpty(Struct_FindMember(error->obj, "callstack")), "");
    const RValue* holder = error->obj->FindVariable(0);
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(Struct_FindMember(holder->obj, "constructor")->obj, error->obj);

    EXPECT_EQ(RaisedMessage([&] { Call("@@instanceof@@", {Value::Unset(), Object(self)}); }),
              "Unable to find a handler for exception ReferenceError: rhs of instanceof does not exist\n\n");
    EXPECT_EQ(RaisedMessage([&] { Call("@@instanceof@@", {Value::Real(1), Object(self)}); }),
              "Trying to look for instances of something which isn't an object");
    EXPECT_EQ(RaisedMessage([&] { Call("@@instanceof@@", {Object(self), Object(self)}); }),
              "Trying to find instances of something which isn't a function (2)");
    Value method;
    Method_Create(method.get(), &Plain, nullptr);
    EXPECT_EQ(RaisedMessage([&] { Call("@@instanceof@@", {method, Object(self)}); }),
              "Trying to find instances of something which isn't a function (1)");
    KVObjectBase* bare = Function_CreateObject(MakeTagged, 0, false);
    Keep(bare);
    EXPECT_EQ(RaisedMessage([&] { Call("@@instanceof@@", {Object(bare), Object(self)}); }),
              "Left-hand side of instanceof is not an object");
}

// --- Calls ---

KVObjectBase* s_calledSelf = nullptr;
KVObjectBase* s_calledOther = nullptr;
RValue* Who(KVObjectBase* self, KVObjectBase* other, RValue* result, int32_t, RValue**)
{
    s_calledSelf = self;
    s_calledOther = other;
    return result;
}

TEST_F(ObjectRuntimeTest, BoundMethodsRunOnTheirSelfWithTheCallerAsOther)
{
    KVObjectBase* caller = NewStruct();
    KVObjectBase* callerOther = NewStruct();
    KVObjectBase* owner = NewStruct();
    Keep(owner);
    Value unbound;
    Method_Create(unbound.get(), &Who, nullptr);
    Value bound;
    Method_Create(bound.get(), &Who, owner);
    Value result;
    EXPECT_EQ(Method_CallSelfOther(caller, callerOther, result.get(), unbound.get(), 0, nullptr), 0);
    EXPECT_EQ(s_calledSelf, caller);
    EXPECT_EQ(s_calledOther, callerOther);
    Method_CallSelfOther(caller, callerOther, result.get(), bound.get(), 0, nullptr);
    EXPECT_EQ(s_calledSelf, owner);
    EXPECT_EQ(s_calledOther, caller);
    Method_CallAsSelf(caller, result.get(), bound.get(), 0, nullptr);
    EXPECT_EQ(s_calledSelf, owner);
    EXPECT_EQ(s_calledOther, caller);
    Value number = Value::Real(1);
    EXPECT_EQ(Method_CallSelfOther(caller, callerOther, result.get(), number.get(), 0, nullptr), 1);
}

// --- Exceptions ---

TEST_F(ObjectRuntimeTest, AThrowNoHandlerTakesEndsNatively)
{
    EXPECT_EQ(RaisedMessage([&] { Call("@@throw@@", {Value::String("boom")}); }),
              "Unable to find a handler for exception boom\n");
    EXPECT_FALSE(Exception_IsPending()) << "the throw ended natively";
    EXPECT_STREQ(RValue_TextOrEmpty(Exception_Current()), "boom");

    // An exception struct goes on as the native exception it was.
    Value exception;
    Exception_Create(exception.get(), "lost", "long text", "script", 3, nullptr, 0);
    std::string message;
    try {
        Call("@@throw@@", {exception});
    } catch (const KVBSLException& thrown) {
        message = thrown.Message();
        EXPECT_EQ(thrown.Value().obj, exception->obj);
    }
    EXPECT_EQ(message, "lost");
    // Its text lists its members.
    std::string text = RValue_ToDisplayText(exception.get());
    EXPECT_NE(text.find("message : lost"), std::string::npos) << text;
}

bool s_handlerTaken = false;
int32_t s_unwinds = 0;
bool UnwindToHandler()
{
    ++s_unwinds;
    return s_handlerTaken;
}
bool s_caught = false;
void FinishCatch() { s_caught = true; }

TEST_F(ObjectRuntimeTest, BytecodeHandlersTakeThrownValuesUntilTheCatchFinishes)
{
    s_unwinds = 0;
    s_caught = false;
    s_handlerTaken = true;
    BytecodeExceptionHooks hooks{};
    hooks.unwindToHandler = &UnwindToHandler;
    hooks.finishCatch = &FinishCatch;
    EXPECT_EQ(RaisedMessage([&] { Call("@@try_hook@@", {Value::Real(1), Value::Real(-1)}); }),
              "@@try_hook@@ needs a running bytecode function");
    Exception_SetBytecodeHooks(&hooks);

    Call("@@throw@@", {Value::Real(5)});
    EXPECT_EQ(s_unwinds, 1);
    EXPECT_TRUE(Exception_IsPending());
    // A finally block with the exception still pending unwinds again and
    // hands the exception on.
    Value rethrown = Call("@@finish_finally@@");
    EXPECT_EQ(s_unwinds, 2);
    EXPECT_EQ(rethrown->real, 5.0);
    Call("@@finish_catch@@");
    EXPECT_FALSE(Exception_IsPending());
    EXPECT_TRUE(s_caught);
    Value quiet = Call("@@finish_finally@@");
    EXPECT_EQ(quiet.kind(), VALUE_UNDEFINED) << "nothing pending, nothing handed on";

    // No handler takes it: the frames stay and the throw ends natively.
    s_handlerTaken = false;
    EXPECT_EQ(RaisedMessage([&] { Call("@@throw@@", {Value::String("late")}); }),
              "Unable to find a handler for exception late\n");
    EXPECT_FALSE(Exception_IsUnwinding());
}

TEST_F(ObjectRuntimeTest, TheUnhandledHandlerIsSetHereAndReturnsThePreviousOne)
{
    Value handler;
    Method_Create(handler.get(), &Plain, nullptr);
    Value first = Call("exception_unhandled_handler", {handler});
    EXPECT_EQ(first.kind(), VALUE_UNDEFINED);
    Value second = Call("exception_unhandled_handler", {Value::Real(100001)});
    EXPECT_EQ(second->obj, handler->obj);
    const RValue* current = Error_GetUnhandledHandler();
    ASSERT_TRUE(JS_IsCallable(current));
    EXPECT_EQ(static_cast<CScriptRef*>(current->obj)->m_compiledFunction, &Plain);
    GC_Collect(GC_OLDEST_GENERATION);
    EXPECT_EQ(static_cast<CScriptRef*>(Error_GetUnhandledHandler()->obj)->m_compiledFunction, &Plain)
        << "the handler outlives a collection";
}

TEST_F(ObjectRuntimeTest, TheSmallOperatorsGiveTheirValues)
{
    EXPECT_EQ(Call("@@This@@")->obj, self);
    EXPECT_EQ(Call("@@Global@@")->obj, GC_GlobalObject());
    EXPECT_EQ(Call("@@GlobalScope@@")->obj, GC_GlobalObject());
    Value nullObject = Call("@@NullObject@@");
    EXPECT_EQ(nullObject.kind(), VALUE_OBJECT);
    EXPECT_EQ(nullObject->obj, nullptr);
    EXPECT_EQ(Call("@@GetInstance@@", {Value::Real(-1)})->obj, self);
    EXPECT_EQ(Call("@@GetInstance@@", {Value::Real(-5)})->obj, GC_GlobalObject());
    EXPECT_EQ(Call("@@GetInstance@@", {Value::Real(100123)})->obj, nullptr);
    EXPECT_EQ(Call("@@delete@@", {Value::String("gone")}).kind(), VALUE_UNDEFINED);
    EXPECT_EQ(RaisedMessage([&] { Call("$FAIL", {Value::String("100% wrong %s")}); }), "100% wrong %s");
    EXPECT_EQ(RaisedMessage([&] { Call("testFailed", {Value::Real(2)}); }), "2");
}

}  // namespace
}  // namespace brennik::test
