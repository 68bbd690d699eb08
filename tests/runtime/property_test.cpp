#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "runtime/gc.h"
#include "runtime/object_base.h"
#include "runtime/primitive_conversions.h"
#include "runtime/property_model.h"
#include "runtime/script_calls.h"
#include "runtime/script_ref.h"
#include "runtime/struct_object.h"
#include "runtime/value_text.h"
#include "runtime/variable_names.h"
#include "script_fixture.h"
#include "support/runtime_fixture.h"

namespace brennik::test {
namespace {

constexpr uint32_t kEnumerable = PROPERTY_ENUMERABLE;
constexpr uint32_t kConfigurable = PROPERTY_CONFIGURABLE;
constexpr uint32_t kWritable = PROPERTY_WRITABLE;

class PropertyTest : public CompiledGameTest {
protected:
    // A plain struct kept alive for the test.
    static KVObjectBase* NewPlain()
    {
        Value holder;
        KVObjectBase* object = Struct_CreatePlain(holder.get());
        Keep(object);
        return object;
    }

    // A method value running a built-in.
    static Value BuiltinMethod(BuiltinFunction function)
    {
        Value method;
        Method_NewEmpty(method.get());
        static_cast<CScriptRef*>(method->obj)->m_builtinFunction = function;
        return method;
    }

    static Value WithFlags(Value value, uint32_t flags)
    {
        value->flags = flags;
        return value;
    }

    static std::string Text(const RValue* value) { return RValue_ToDisplayText(value); }
};

// --- Number text ---

TEST_F(PropertyTest, TextBecomesANumberByTheScriptsRule)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* text;
        bool keepInt64;
        uint32_t kind;
        double number;  // the real, or the int64 as a real
    } cases[] = {
        {" 0x1F ", false, VALUE_REAL, 31.0},
        {"0X1f", false, VALUE_REAL, 31.0},
        {"0x", false, VALUE_REAL, nan},
        {"0x1G", false, VALUE_REAL, nan},
        {"0x100000000", false, VALUE_INT64, 4294967296.0},
        {"0x10", true, VALUE_INT64, 16.0},
        {"12abc", false, VALUE_REAL, nan},
        {"abc", false, VALUE_REAL, nan},
        {"-Infinity", false, VALUE_REAL, -HUGE_VAL},
        {"+Infinity", false, VALUE_REAL, HUGE_VAL},
        {"Infinity ", false, VALUE_REAL, HUGE_VAL},
        {"", false, VALUE_REAL, 0.0},
        {"   \t\n", false, VALUE_REAL, 0.0},
        {"\xC2\xA0 42 \xE2\x80\xA8", false, VALUE_REAL, 42.0},  // no-break space, line separator
        {"\xE3\x80\x80" "7", false, VALUE_REAL, 7.0},           // ideographic space
        {"+5", false, VALUE_REAL, 5.0},
        {".5e1", false, VALUE_REAL, 5.0},
        {"-0x10", false, VALUE_REAL, nan},  // hexadecimal has no sign
        {"1 2", false, VALUE_REAL, nan},
    };
    for (const Case& c : cases) {
        Value text = Value::String(c.text);
        Value out;
        EXPECT_EQ(RValue_StringToNumber(out.get(), text.get(), c.keepInt64), CONVERT_OK);
        ASSERT_EQ(out.kind(), c.kind) << '"' << c.text << '"';
        double got = c.kind == VALUE_INT64 ? static_cast<double>(out->i64) : out->real;
        if (std::isnan(c.number)) EXPECT_TRUE(std::isnan(got)) << '"' << c.text << '"';
        else EXPECT_EQ(got, c.number) << '"' << c.text << '"';
    }
}

RValue* ValueOfSeven(KVObjectBase*, KVObjectBase*, RValue* result, int32_t, RValue**)
{
    RValue_SetReal(result, 7.0);
    return result;
}

TEST_F(PropertyTest, OtherValuesBecomeNumbersByKind)
{
    Value int32 = Value::Int32(-5);
    Value int64 = Value::Int64(1LL << 40);
    Value null;
    null->kind = VALUE_NULL;
    Value undefined;
    Value boolean = Value::Bool(true);
    KVObjectBase* withValueOf = NewPlain();
    Value method;
    Method_Create(method.get(), &ValueOfSeven, nullptr);
    Struct_SetValue(withValueOf, "valueOf", method.get(), 0);
    Value object;
    RValue_SetObject(object.get(), withValueOf);
    KVObjectBase* plain = NewPlain();
    Value plainValue;
    RValue_SetObject(plainValue.get(), plain);
    struct Case {
        const RValue* value;
        double number;
    } cases[] = {{int32.get(), -5.0}, {int64.get(), 1099511627776.0}, {null.get(), 0.0},
                 {undefined.get(), 0.0}, {boolean.get(), 1.0}, {object.get(), 7.0}};
    for (const Case& c : cases) {
        Value out;
        EXPECT_EQ(RValue_StringToNumber(out.get(), c.value, false), CONVERT_OK);
        EXPECT_EQ(out.kind(), VALUE_REAL);
        EXPECT_EQ(out->real, c.number);
    }
    // A struct without valueOf has no number.
    Value out;
    RValue_StringToNumber(out.get(), plainValue.get(), false);
    EXPECT_TRUE(std::isnan(out->real));
}

// --- Strings ---

TEST_F(PropertyTest, ValuesBecomeTheirStringValue)
{
    Value aBool = Value::Bool(true);
    aBool->real = 2.0;
    Value nullValue;
    nullValue->kind = VALUE_NULL;
    Value array;
    RValue_SetNewArray(array.get());
    struct Case {
        Value value;
        const char* text;
    } cases[] = {
        {Value::Int32(5), "5"},
        {Value::Real(0.1), "0.1"},
        {Value::Real(-0.0), "0"},
        {Value::Real(1.0 / 3.0), "0.3333333333333333"},
        {Value::Real(1e21), "1e+21"},
        {Value::Real(std::nan("")), "NaN"},
        {Value::Real(-HUGE_VAL), "-Infinity"},
        {Value::Int64((1LL << 60) + 1), "1152921504606846977"},
        {aBool, "true"},
        {Value::Bool(false), "false"},
        {Value::Undefined(), "undefined"},
        {nullValue, "null"},
        {array, "[[unknown]]"},
    };
    for (Case& c : cases) {
        Value out = Value::Real(99);
        EXPECT_EQ(RValue_ToStringValue(out.get(), c.value.get()), CONVERT_OK);
        ASSERT_EQ(out.kind(), VALUE_STRING);
        EXPECT_STREQ(out->str->text, c.text);
    }
}

TEST_F(PropertyTest, AStringIsSharedAndAStructGivesItsText)
{
    Value text = Value::String("shared");
    int32_t count = text->str->count;
    {
        Value out;
        RValue_ToStringValue(out.get(), text.get());
        EXPECT_EQ(out->str, text->str);
        EXPECT_EQ(text->str->count, count + 1);
    }
    EXPECT_EQ(text->str->count, count);

    KVObjectBase* object = NewPlain();
    Struct_SetReal(object, "hp", 3, 7);
    Value value;
    RValue_SetObject(value.get(), object);
    Value out;
    RValue_ToStringValue(out.get(), value.get());
    EXPECT_STREQ(out->str->text, "{ hp : 3 }");
}

// --- The default text of a struct ---

TEST_F(PropertyTest, TheDefaultTextListsTheSetMembers)
{
    KVObjectBase* object = NewPlain();
    Struct_SetReal(object, "a", 1, 7);
    Value undefined;
    Struct_SetValue(object, "b", undefined.get(), 7);
    Value value;
    RValue_SetObject(value.get(), object);
    std::string text = Text(value.get());
    // The members come in the map's order.
    EXPECT_TRUE(text == "{ a : 1, b : undefined }" || text == "{ b : undefined, a : 1 }") << text;

    KVObjectBase* empty = NewPlain();
    Value emptyValue;
    RValue_SetObject(emptyValue.get(), empty);
    EXPECT_EQ(Text(emptyValue.get()), "{  }");
}

TEST_F(PropertyTest, ASelfContainingStructPrintsTheRecursionWarning)
{
    KVObjectBase* object = NewPlain();
    Struct_SetObject(object, "self", object, 7);
    Value value;
    RValue_SetObject(value.get(), object);
    EXPECT_EQ(Text(value.get()), "{ self : \"Warning: recursive struct found\" }");
}

RValue* FortyTwo(KVObjectBase*, KVObjectBase*, RValue* result, int32_t, RValue**)
{
    RValue_SetReal(result, 42.0);
    return result;
}

TEST_F(PropertyTest, HiddenMembersAreLeftOutAndPrototypeAccessorsReadOnTheStruct)
{
    KVObjectBase* prototype = NewPlain();
    Struct_SetObject(prototype, "hp", Property_Create(nullptr, &FortyTwo, nullptr), 0);
    Struct_SetReal(prototype, "inherited", 1, 7);  // plain inherited members are not listed
    KVObjectBase* object = NewPlain();
    object->m_prototype = prototype;
    Struct_SetReal(object, "@@hidden", 1, 7);
    Struct_SetRealById(object, 99999, 1, 7);  // the statics marker
    Value list;
    RValue* element = Array_PrepareWrite(list.get(), 0);
    RValue_SetString(element, "x");
    Struct_SetValue(object, "list", list.get(), 7);
    Struct_SetString(object, "name", "bob", 7);
    Value value;
    RValue_SetObject(value.get(), object);
    std::string text = Text(value.get());
    // Strings of the struct itself are not quoted; those inside arrays are.
    EXPECT_TRUE(text == "{ list : [ \"x\" ], name : bob, hp : 42 }" ||
                text == "{ name : bob, list : [ \"x\" ], hp : 42 }")
        << text;
}

// --- Hooks ---

TEST_F(PropertyTest, DeletingNeedsAConfigurableMember)
{
    KVObjectBase* object = NewPlain();
    Struct_SetReal(object, "fixed", 1, kWritable);
    Struct_SetReal(object, "loose", 2, kConfigurable | kWritable);
    Value out;
    KVObjectBase_DeleteProperty(object, out.get(), "fixed", false);
    EXPECT_EQ(out.kind(), VALUE_BOOL);
    EXPECT_EQ(out->real, 0.0);
    EXPECT_EQ(RaisedMessage([&] { KVObjectBase_DeleteProperty(object, out.get(), "fixed", true); }),
              "Trying to delete a non-configurable variable in a strict mode script.");
    EXPECT_EQ(RValue_ToReal(Struct_FindMember(object, "fixed")), 1.0);

    KVObjectBase_DeleteProperty(object, out.get(), "loose", true);
    EXPECT_EQ(out->real, 1.0);
    EXPECT_EQ(RValue_Kind(Struct_FindMember(object, "loose")), VALUE_UNSET);
    KVObjectBase_DeleteProperty(object, out.get(), "never_defined_anywhere", true);
    EXPECT_EQ(out->real, 1.0);
}

TEST_F(PropertyTest, APutOnAFrozenMemberIsRefusedUnlessItChangesNothing)
{
    KVObjectBase* object = NewPlain();
    Struct_SetReal(object, "frozen", 1, 0);
    Value other = WithFlags(Value::Real(2), 0);
    EXPECT_EQ(KVObjectBase_PutProperty(object, "frozen", other.get(), false), PUT_REFUSED);
    EXPECT_EQ(KVObjectBase_PutProperty(object, "frozen", other.get(), true), PUT_REFUSED_THROW);
    Value same = WithFlags(Value::Real(1), 0);
    EXPECT_EQ(KVObjectBase_PutProperty(object, "frozen", same.get(), false), PUT_DONE);
    Value configurable = WithFlags(Value::Real(1), kConfigurable);
    EXPECT_EQ(KVObjectBase_PutProperty(object, "frozen", configurable.get(), false), PUT_REFUSED);
    EXPECT_EQ(RValue_ToReal(Struct_FindMember(object, "frozen")), 1.0);

    // A writable member takes a new value and the new flags.
    Struct_SetReal(object, "open", 1, kConfigurable | kWritable);
    Value next = WithFlags(Value::Real(5), kEnumerable | kWritable);
    EXPECT_EQ(KVObjectBase_PutProperty(object, "open", next.get(), false), PUT_DONE);
    EXPECT_EQ(Struct_FindMember(object, "open")->real, 5.0);
    EXPECT_EQ(Struct_FindMember(object, "open")->flags, kEnumerable | kWritable);

    // A new member needs an extensible object.
    object->m_flags &= ~OBJECT_FLAG_EXTENSIBLE;
    EXPECT_EQ(KVObjectBase_PutProperty(object, "brand_new_member", next.get(), false), PUT_REFUSED);
    EXPECT_FALSE(Object_PutProperty(object, "brand_new_member", next.get(), false));
    EXPECT_EQ(RaisedMessage([&] { Object_PutProperty(object, "brand_new_member", next.get(), true); }), "NoMessage");
}

TEST_F(PropertyTest, PutsAndReadsGoThroughThePrototypeChain)
{
    KVObjectBase* base = NewPlain();
    Struct_SetReal(base, "speed", 3, kConfigurable);  // inherited, not writable
    Struct_SetReal(base, "size", 4, kEnumerable | kConfigurable | kWritable);
    KVObjectBase* object = NewPlain();
    object->m_prototype = base;
    Value out;
    Object_GetValue(object, out.get(), "speed");
    EXPECT_EQ(out->real, 3.0);
    EXPECT_TRUE(Object_HasProperty(object, "size"));
    EXPECT_FALSE(Object_HasProperty(object, "nothing_like_it"));
    EXPECT_FALSE(Object_CanPut(object, "speed"));
    EXPECT_TRUE(Object_CanPut(object, "size"));

    Value five = Value::Real(5);
    EXPECT_TRUE(Object_PutProperty(object, "size", five.get(), false));
    EXPECT_EQ(Struct_FindMember(object, "size")->real, 5.0) << "an own member shadows the inherited one";
    EXPECT_EQ(Struct_FindMember(object, "size")->flags, kEnumerable | kConfigurable | kWritable);
    EXPECT_EQ(Struct_FindMember(base, "size")->real, 4.0);
}

int32_t s_setterCalls = 0;
double s_lastSet = 0.0;
void GetNine(RValue* result, CInstance*, CInstance*, int, RValue*) { RValue_SetReal(result, 9.0); }
void Remember(RValue*, CInstance*, CInstance*, int argc, RValue* args)
{
    ++s_setterCalls;
    if (argc == 1) s_lastSet = RValue_ToReal(&args[0]);
}

TEST_F(PropertyTest, AccessorPairsRunTheirGetterAndSetter)
{
    s_setterCalls = 0;
    Value getter = BuiltinMethod(GetNine);
    Value setter = BuiltinMethod(Remember);
    Value undefined;
    KVObjectBase* object = NewPlain();
    Value pair;
    AccessorPair_Create(pair.get(), getter.get(), setter.get());
    Struct_SetValue(object, "level", pair.get(), kConfigurable | kWritable);
    Value writeOnly;
    AccessorPair_Create(writeOnly.get(), undefined.get(), setter.get());
    Struct_SetValue(object, "secret", writeOnly.get(), kConfigurable | kWritable);

    Value out;
    Object_GetValue(object, out.get(), "level");
    EXPECT_EQ(out->real, 9.0);
    Object_GetValue(object, out.get(), "secret");
    EXPECT_EQ(out.kind(), VALUE_UNDEFINED) << "no getter";

    Value three = Value::Real(3);
    EXPECT_TRUE(Object_CanPut(object, "secret"));
    EXPECT_TRUE(Object_PutProperty(object, "secret", three.get(), true));
    EXPECT_EQ(s_setterCalls, 1);
    EXPECT_EQ(s_lastSet, 3.0);
    EXPECT_TRUE(Property_IsAccessorMember(Struct_FindMember(object, "secret"))) << "the pair stays";
}

TEST_F(PropertyTest, TheArgumentsObjectCoversTheDeclaredLength)
{
    Value method;
    Method_NewEmpty(method.get());
    Struct_SetReal(method->obj, "length", 3, 0);
    Value values[2] = {Value::String("first"), Value::Real(2)};
    RValue args[2] = {*values[0].get(), *values[1].get()};
    Value arguments;
    Arguments_Create(arguments.get(), method->obj, 2, args, false);
    KVObjectBase* object = arguments->obj;
    EXPECT_STREQ(object->m_className, "Arguments");

    Value out;
    Object_GetOwnProperty(object, out.get(), "length");
    EXPECT_EQ(out->real, 2.0);
    EXPECT_EQ(out->flags, kConfigurable | kWritable);
    Object_GetOwnProperty(object, out.get(), "0");
    EXPECT_STREQ(RValue_TextOrEmpty(out.get()), "first");
    EXPECT_EQ(out->flags, kEnumerable | kConfigurable | kWritable);
    Object_GetOwnProperty(object, out.get(), "1");
    EXPECT_EQ(out->real, 2.0);
    Object_GetOwnProperty(object, out.get(), "2");
    EXPECT_EQ(out.kind(), VALUE_UNDEFINED) << "declared but not passed";
    Object_GetOwnProperty(object, out.get(), "3");
    EXPECT_EQ(out.kind(), VALUE_UNSET);
    Object_GetOwnProperty(object, out.get(), "callee");
    EXPECT_EQ(out->obj, method->obj);

    Value changed = Value::Real(8);
    EXPECT_TRUE(Object_PutProperty(object, "1", changed.get(), false));
    Object_GetOwnProperty(object, out.get(), "1");
    EXPECT_EQ(out->real, 8.0);
    KVObjectBase_DeleteProperty(object, out.get(), "0", false);
    EXPECT_EQ(out->real, 1.0);
    Object_GetOwnProperty(object, out.get(), "0");
    EXPECT_EQ(out.kind(), VALUE_UNDEFINED);

    Value withoutCallee;
    Arguments_Create(withoutCallee.get(), method->obj, 0, nullptr, true);
    Object_GetOwnProperty(withoutCallee->obj, out.get(), "callee");
    EXPECT_EQ(out.kind(), VALUE_UNSET);
}

TEST_F(PropertyTest, MembersForKeysReadArrayObjectsByIndexAndStructsByName)
{
    KVObjectBase* object = NewPlain();
    Struct_SetReal(object, "hp", 5, 7);
    Value value;
    RValue_SetObject(value.get(), object);
    Value key = Value::String("hp");
    Value out;
    EXPECT_TRUE(Object_GetMemberForKey(value.get(), key.get(), out.get()));
    EXPECT_EQ(out->real, 5.0);
    Value missing = Value::String("mp_not_here");
    EXPECT_FALSE(Object_GetMemberForKey(value.get(), missing.get(), out.get()));
    Value number = Value::Real(1);
    EXPECT_FALSE(Object_GetMemberForKey(number.get(), key.get(), out.get()));

    Value arguments;
    Value element = Value::Real(6);
    Arguments_Create(arguments.get(), nullptr, 1, element.get(), true);
    arguments->obj->m_className = "Array";
    Value index = Value::Real(0.7);
    EXPECT_TRUE(Object_GetMemberForKey(arguments.get(), index.get(), out.get()));
    EXPECT_EQ(out->real, 6.0);
    Value beyond = Value::Real(4);
    EXPECT_TRUE(Object_GetMemberForKey(arguments.get(), beyond.get(), out.get()));
    EXPECT_EQ(out.kind(), VALUE_UNDEFINED);
}

// --- "Property" accessors of native classes ---

KVObjectBase* s_getterSelf = nullptr;
int64_t s_getterIndex = 0;
RValue* IndexGetter(KVObjectBase* self, KVObjectBase*, RValue* result, int32_t argc, RValue** args)
{
    s_getterSelf = self;
    s_getterIndex = argc > 0 ? args[0]->i64 : -99;
    RValue_SetReal(result, 11.0);
    return result;
}
double s_setterValue = 0.0;
RValue* ValueSetter(KVObjectBase*, KVObjectBase*, RValue*, int32_t, RValue** args)
{
    s_setterValue = RValue_ToReal(args[0]);
    return nullptr;
}

TEST_F(PropertyTest, PropertyCellsRunTheirGetterAndSetterOnTheOwner)
{
    KVObjectBase* self = NewPlain();
    KVObjectBase* accessor = Property_Create(nullptr, &IndexGetter, &ValueSetter);
    EXPECT_STREQ(accessor->m_className, "Property");
    EXPECT_EQ(accessor->m_getHook, &KVObjectBase_GetOwnProperty);
    Value cell;
    RValue_SetObject(cell.get(), accessor);
    Value out;
    Property_ReadCell(out.get(), cell.get(), self, 4);
    EXPECT_EQ(out->real, 11.0);
    EXPECT_EQ(s_getterSelf, self);
    EXPECT_EQ(s_getterIndex, 4);
    Value seven = Value::Real(7);
    Property_WriteCell(cell.get(), seven.get(), self, PROPERTY_NO_INDEX);
    EXPECT_EQ(s_setterValue, 7.0);
    EXPECT_EQ(cell->obj, accessor) << "the accessor stays in the cell";

    EXPECT_EQ(RaisedMessage([&] { Property_ReadCell(out.get(), cell.get(), nullptr, 0); }),
              "Dynamically bound property called with NULL self");
    Value readOnly;
    RValue_SetObject(readOnly.get(), Property_Create(nullptr, &IndexGetter, nullptr));
    EXPECT_EQ(RaisedMessage([&] { Property_WriteCell(readOnly.get(), seven.get(), self, 0); }),
              "Unable to set property");
    Value writeOnly;
    RValue_SetObject(writeOnly.get(), Property_Create(nullptr, nullptr, &ValueSetter));
    EXPECT_EQ(RaisedMessage([&] { Property_ReadCell(out.get(), writeOnly.get(), self, 0); }),
              "Unable to get property");

    // Read on a native prototype itself, the accessor has no object to serve.
    KVObjectBase* prototype = NewPlain();
    prototype->m_kind = OBJECT_KIND_NATIVE_PROTOTYPE;
    Value before = Value::Real(-1);
    s_getterSelf = nullptr;
    Property_ReadCell(before.get(), cell.get(), prototype, 0);
    EXPECT_EQ(before->real, -1.0);
    EXPECT_EQ(s_getterSelf, nullptr);
}

// --- Tests of values and characters ---

TEST_F(PropertyTest, CallabilityAndBooleanText)
{
    Value method;
    Method_NewEmpty(method.get());
    EXPECT_TRUE(JS_IsCallable(method.get()));
    Value number = Value::Real(3);
    EXPECT_FALSE(JS_IsCallable(number.get()));
    EXPECT_FALSE(JS_IsCallable(Value::Unset().get()));
    Value array;
    RValue_SetNewArray(array.get());
    EXPECT_EQ(RaisedMessage([&] { JS_IsCallable(array.get()); }), "unhandled type for JS_IsCallable 2");
    EXPECT_EQ(RaisedMessage([&] {
                  Value out;
                  F_JS_ToPrimitive(out.get(), array.get(), HINT_STRING);
              }),
              "unhandled type for F_JS_ToPrimitive (2)");

    struct Case {
        const char* text;
        bool parsed;
        bool value;
    } cases[] = {{"0.6", true, true}, {"0.5", true, false}, {"TRUE", true, true}, {"False", true, false},
                 {"yes", false, false}};
    for (const Case& c : cases) {
        bool out = !c.value;
        EXPECT_EQ(String_ParseBool(c.text, &out), c.parsed) << c.text;
        if (c.parsed) {
            EXPECT_EQ(out, c.value) << c.text;
        }
    }
}

TEST_F(PropertyTest, CharacterClassesOfNumberText)
{
    for (uint32_t c : {32u, 9u, 13u, 160u, 0x2028u, 0xADu, 0x1680u, 0x3000u, 0x903u, 0xE000u})
        EXPECT_TRUE(Char_IsSpace(c)) << c;
    for (uint32_t c : {0u, 8u, 14u, 65u, 133u, 159u, 0x41u, 0x4E00u, 0x110000u}) EXPECT_FALSE(Char_IsSpace(c)) << c;
    EXPECT_TRUE(Char_IsDigitOfBase('f', 16));
    EXPECT_TRUE(Char_IsDigitOfBase('F', 16));
    EXPECT_FALSE(Char_IsDigitOfBase('g', 16));
    EXPECT_TRUE(Char_IsDigitOfBase('z', 36));
    EXPECT_FALSE(Char_IsDigitOfBase('2', 2));
    EXPECT_TRUE(Real_IsNaNOrInfinite(HUGE_VAL));
    EXPECT_TRUE(Real_IsNaNOrInfinite(std::nan("")));
    EXPECT_FALSE(Real_IsNaNOrInfinite(1e308));
}

}  // namespace
}  // namespace brennik::test
