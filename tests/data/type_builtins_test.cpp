#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "builtin_call_support.h"
#include "data/containers/ds_tables.h"
#include "data/json/json_refs.h"
#include "data/maths/function_math.h"
#include "data/types/type_builtins.h"
#include "data/types/type_functions.h"
#include "runtime/asset_names.h"
#include "runtime/collector_fixture.h"
#include "runtime/function_registry.h"
#include "runtime/instance.h"
#include "runtime/object_base.h"
#include "runtime/script_calls.h"
#include "runtime/struct_object.h"
#include "runtime/weak_ref.h"
#include "world/instance_lists.h"
#include "world/object_def.h"

using brennik::test::CallBuiltin;
using brennik::test::ExpectRegisteredRows;
using brennik::test::RaisedByBuiltin;
using brennik::test::Reals;
using brennik::test::Value;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

class TypeBuiltinsTest : public brennik::test::CollectorTest {
protected:
    void TearDown() override
    {
        Asset_SetNameResolver(nullptr);
        Asset_SetIndexResolver(nullptr);
        CollectorTest::TearDown();
    }

    static Value ObjectValue(KVObjectBase* object)
    {
        Value v;
        RValue_SetObject(v.get(), object);
        return v;
    }
    static Value PlainStruct()
    {
        Value v;
        Struct_CreatePlain(v.get());
        return v;
    }
    static Value EmptyMethod()
    {
        Value v;
        Method_NewEmpty(v.get());
        return v;
    }
};

Value S(const char* text) { return Value::String(text); }
Value R(double d) { return Value::Real(d); }

bool CallBool(BuiltinFunction function, Value arg)
{
    Value result = CallBuiltin(function, {arg});
    EXPECT_EQ(result.kind(), VALUE_BOOL);
    return result->real != 0;
}

std::string CallText(BuiltinFunction function, std::vector<Value> args)
{
    Value result = CallBuiltin(function, std::move(args));
    if (result.kind() == VALUE_UNDEFINED) return "<undefined>";
    EXPECT_EQ(result.kind(), VALUE_STRING);
    return RValue_TextOrEmpty(result.get());
}

// --- Kind tests ---

TEST_F(TypeBuiltinsTest, KindTestsCompareTheKindWordAsEachOneDoes)
{
    Value flagged = Value::Real(1);
    flagged->kind |= 0x01000000;  // an upper flag bit on a real
    Value flaggedRef = Value::Ref(REFTYPE_SPRITE, 1);
    flaggedRef->kind |= 0x01000000;
    Value pointer;
    pointer->ptr = nullptr;
    pointer->kind = VALUE_PTR;

    struct Case {
        const char* what;
        BuiltinFunction function;
        Value value;
        bool expected;
    };
    const Case cases[] = {
        {"is_real of an int32", F_IsReal, Value::Int32(1), false},
        {"is_real of a flagged real", F_IsReal, flagged, false},
        {"is_numeric of a flagged real", F_IsNumeric, flagged, true},
        {"is_numeric of a reference", F_IsNumeric, Value::Ref(REFTYPE_SPRITE, 1), true},
        {"is_numeric of a numeric string", F_IsNumeric, S("5"), false},
        {"is_numeric of a bool", F_IsNumeric, Value::Bool(true), true},
        {"is_numeric of int64", F_IsNumeric, Value::Int64(5), true},
        {"is_handle of a flagged reference", F_IsHandle, flaggedRef, true},
        {"is_handle of a number", F_IsHandle, R(1), false},
        {"is_bool", F_IsBool, Value::Bool(false), true},
        {"is_string", F_IsString, S(""), true},
        {"is_array", F_IsArray, Reals({}), true},
        {"is_undefined", F_IsUndefined, Value::Undefined(), true},
        {"is_int32", F_IsInt32, Value::Int32(3), true},
        {"is_int64", F_IsInt64, Value::Int64(3), true},
        {"is_int64 of a real", F_IsInt64, R(3), false},
        {"is_ptr", F_IsPtr, pointer, true},
        {"is_struct of a struct", F_IsStruct, PlainStruct(), true},
        {"is_struct of a method", F_IsStruct, EmptyMethod(), true},
        {"is_struct of a number", F_IsStruct, R(1), false},
        {"is_method of a method", F_IsMethod, EmptyMethod(), true},
        {"is_method of a struct", F_IsMethod, PlainStruct(), false},
        {"is_callable of a method", F_IsCallable, EmptyMethod(), true},
        {"is_callable of a string", F_IsCallable, S("f"), false},
    };
    for (const Case& c : cases) EXPECT_EQ(CallBool(c.function, c.value), c.expected) << c.what;

    // Instances are no structs here.
    auto* instance = new CInstance(100001);
    EXPECT_FALSE(CallBool(F_IsStruct, ObjectValue(instance)));
    EXPECT_EQ(CallText(F_TypeOf, {ObjectValue(instance)}), "struct");
}

TEST_F(TypeBuiltinsTest, IsNanAndIsInfinityNeverRaise)
{
    struct Case {
        const char* what;
        Value value;
        bool nan;
        bool infinity;
    };
    Value textless;
    RValue_SetStringN(textless.get(), nullptr, 0);
    Value pointer;
    pointer->ptr = nullptr;
    pointer->kind = VALUE_PTR;
    const Case cases[] = {
        {"'abc'", S("abc"), true, false},
        {"'12'", S("12"), false, false},
        {"a string without text", textless, true, false},
        {"undefined", Value::Undefined(), true, false},
        {"NaN", R(kNaN), true, false},
        {"a pointer", pointer, false, false},
        {"an array", Reals({1}), true, false},
        {"a struct", PlainStruct(), true, false},
        {"'5'", S("5"), false, false},
        {"minus infinity", R(-kInf), false, true},
        {"an int64", Value::Int64(7), false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CallBool(F_IsNaN, c.value), c.nan) << c.what;
        EXPECT_EQ(CallBool(F_IsInfinity, c.value), c.infinity) << c.what;
    }
    // The probe leaves the error state as it found it.
    EXPECT_FALSE(Error_IsSuppressed());
    EXPECT_FALSE(Error_PendingWhileSuppressed());
    {
        ErrorSuppressGuard quiet;
        CallBool(F_IsInfinity, S("abc"));
        EXPECT_TRUE(Error_IsSuppressed());
        EXPECT_FALSE(Error_PendingWhileSuppressed());
        // An error already pending stays pending, whether the probe's own
        // conversion fails or not.
        Error_SetPendingWhileSuppressed(true);
        CallBool(F_IsInfinity, S("12"));
        EXPECT_TRUE(Error_PendingWhileSuppressed());
        CallBool(F_IsInfinity, S("abc"));
        EXPECT_TRUE(Error_PendingWhileSuppressed());
        Error_ClearPending();
    }
}

// --- Type names ---

TEST_F(TypeBuiltinsTest, TypeofNamesTheKind)
{
    struct Case {
        Value value;
        const char* name;
    };
    const Case cases[] = {
        {R(1), "number"},          {S("x"), "string"},          {Reals({}), "array"},
        {Value::Undefined(), "undefined"}, {Value::Int32(1), "int32"}, {Value::Int64(1), "int64"},
        {Value::Bool(true), "bool"}, {Value::Ref(REFTYPE_DS_MAP, 0), "ref"}, {PlainStruct(), "struct"},
        {EmptyMethod(), "method"},
    };
    for (const Case& c : cases) EXPECT_EQ(CallText(F_TypeOf, {c.value}), c.name);
    EXPECT_EQ(RaisedByBuiltin(F_TypeOf, {Value::Unset()}), "typeof : argument is unset");
}

TEST_F(TypeBuiltinsTest, InstanceofNamesTheClass)
{
    // A struct made by a constructor has the constructor's static struct as
    // its prototype, named after the script.
    KVObjectBase* prototype = StaticStruct_Create();
    Struct_SetClassName(prototype, "bsl_Script_scr_point");
    Value made = PlainStruct();
    made->obj->m_prototype = prototype;

    KVObjectBase* literalPrototype = StaticStruct_Create();
    Struct_SetClassName(literalPrototype, "___struct___12");
    Value literal = PlainStruct();
    literal->obj->m_prototype = literalPrototype;

    Value orphan = PlainStruct();
    orphan->obj->m_prototype = nullptr;
    orphan->obj->m_className = nullptr;

    auto* weak = new CWeakRef();
    struct Case {
        const char* what;
        Value value;
        const char* name;
    };
    const Case cases[] = {
        {"constructed", made, "scr_point"},
        {"anonymous literal", literal, "struct"},
        {"plain struct", PlainStruct(), "struct"},
        {"no class name", orphan, "<unknown>"},
        {"instance", ObjectValue(new CInstance(100002)), "instance"},
        {"method", EmptyMethod(), "function"},
        {"weak reference", ObjectValue(weak), "weakref"},
        {"number", R(3), "<undefined>"},
    };
    for (const Case& c : cases) EXPECT_EQ(CallText(F_InstanceOf, {c.value}), c.name) << c.what;

    GC_GlobalObject()->m_prototype = nullptr;
    const char* savedName = GC_GlobalObject()->m_className;
    GC_GlobalObject()->m_className = nullptr;
    EXPECT_EQ(CallText(F_InstanceOf, {ObjectValue(GC_GlobalObject())}), "global");
    GC_GlobalObject()->m_className = savedName;

    EXPECT_EQ(RaisedByBuiltin(F_InstanceOf, {R(1), R(2)}), "too many arguments to instanceof");
    EXPECT_EQ(RaisedByBuiltin(F_InstanceOf, {}), "too many arguments to instanceof");
}

TEST_F(TypeBuiltinsTest, IsInstanceofWalksThePrototypeChainByName)
{
    Function_Clear();
    Function_Add("is_real", F_IsReal, 1, true);
    Function_Add("bsl_Script_scr_shape", F_IsReal, 1, true);
    // A struct whose prototype chain is scr_square -> bsl_Script_scr_shape.
    KVObjectBase* shape = StaticStruct_Create();
    Struct_SetClassName(shape, "bsl_Script_scr_shape");
    KVObjectBase* square = StaticStruct_Create();
    Struct_SetClassName(square, "scr_square");
    square->m_prototype = shape;
    Value made = PlainStruct();
    made->obj->m_prototype = square;
    made->obj->m_className = "is_real";  // the struct's own name never counts

    Value result = CallBuiltin(F_IsInstanceOf, {made, R(1)});
    EXPECT_EQ(result.kind(), VALUE_BOOL);
    EXPECT_EQ(result->real, 1.0) << "built-in row 1 names the ancestor";
    EXPECT_EQ(CallBuiltin(F_IsInstanceOf, {made, R(0)})->real, 0.0) << "own class name";
    EXPECT_EQ(CallBuiltin(F_IsInstanceOf, {made, R(-1)})->real, 0.0);
    EXPECT_EQ(CallBuiltin(F_IsInstanceOf, {made, R(0x01000005)})->real, 0.0);
    EXPECT_EQ(CallBuiltin(F_IsInstanceOf, {R(5), R(1)})->real, 0.0);
    Function_Clear();
}

// --- Conversions ---

TEST_F(TypeBuiltinsTest, ConversionsGiveTheirKinds)
{
    Value real = CallBuiltin(F_Real, {S("2.5")});
    EXPECT_EQ(real.kind(), VALUE_REAL);
    EXPECT_EQ(real->real, 2.5);
    Value boolean = CallBuiltin(F_Bool, {R(0.7)});
    EXPECT_EQ(boolean.kind(), VALUE_BOOL);
    EXPECT_EQ(boolean->real, 1.0);
    Value big = CallBuiltin(F_Int64, {R(3.9)});
    EXPECT_EQ(big.kind(), VALUE_INT64);
    EXPECT_EQ(big->i64, 3);

    Value pointer = CallBuiltin(F_Ptr, {S("ff")});
    EXPECT_EQ(pointer.kind(), VALUE_PTR);
    EXPECT_EQ(pointer->i64, 255);
    EXPECT_EQ(RaisedByBuiltin(F_Ptr, {Value::Undefined()}), "PTR argument is undefined");
    EXPECT_EQ(RaisedByBuiltin(F_Ptr, {Value::Unset()}), "PTR argument is unset");
}

TEST_F(TypeBuiltinsTest, StringFormatsOnlyWithMoreThanOneArgument)
{
    EXPECT_EQ(CallText(F_String, {R(12)}), RValue_ToDisplayText(R(12).get()));
    EXPECT_EQ(CallText(F_String, {S("a{0}b{1}"), R(1)}), "a1b{1}");
    EXPECT_EQ(CallText(F_String, {S("{{x}}"), R(0)}), "{x}");
    EXPECT_EQ(CallText(F_String, {S("{{x}}")}), "{{x}}");
    EXPECT_EQ(CallText(F_String, {S("{{0}"), S("A")}), "{0}");
    EXPECT_EQ(CallText(F_StringTemplate, {S("{{0}"), S("A")}), "{A");
    EXPECT_EQ(CallText(F_StringTemplate, {S("{1}{0}{1}"), S("a"), S("b")}), "bab");
    EXPECT_EQ(CallText(F_StringTemplate, {}), "");
    // A non-string first argument is printed; the rest are ignored.
    EXPECT_EQ(CallText(F_String, {R(5), S("x")}), "5");
    // A lone string is the same record.
    Value lone = S("same");
    EXPECT_EQ(CallBuiltin(F_String, {lone})->str, lone->str);
}

TEST_F(TypeBuiltinsTest, PlaceholdersMatchWholeIndexesInOrder)
{
    std::vector<std::string_view> two = {"A", "B"};
    EXPECT_EQ(String_FormatPlaceholders("{0}{1}{2}{01}{}{", two, true), "AB{2}{01}{}{");
    EXPECT_EQ(String_FormatPlaceholders("}}{{", two, true), "}{");
    EXPECT_EQ(String_FormatPlaceholders("}}{{", {}, true), "}}{{");
    EXPECT_EQ(String_FormatPlaceholders("é{1}", two, false), "éB");
    // A lead byte that claims the brace as part of its character hides it.
    EXPECT_EQ(String_FormatPlaceholders("\xE0{0}", two, false), "\xE0{0}");

    std::vector<std::string> texts(10002);
    std::vector<std::string_view> many;
    for (size_t i = 0; i < texts.size(); ++i) {
        texts[i] = "<" + std::to_string(i) + ">";
        many.emplace_back(texts[i]);
    }
    EXPECT_EQ(String_FormatPlaceholders("{9999}{1000}", many, false), "<9999><1000>");
    // From 10000 on a placeholder's text is cut to four digits.
    EXPECT_EQ(String_FormatPlaceholders("{10001}", many, false), "<10000>1}");
}

// --- Typed references ---

TEST_F(TypeBuiltinsTest, HandleParseReadsReferencesBack)
{
    Asset_SetNameResolver([](int32_t index, int32_t kind) -> const char* {
        if (kind == 1 && index == 3) return "spr_hero";
        if (kind == 0 && index == 7) return "obj_player";
        return nullptr;
    });
    Asset_SetIndexResolver([](const char* name, int32_t* kind) -> int32_t {
        if (std::strcmp(name, "spr_hero") == 0) {
            *kind = 1;
            return 3;
        }
        if (std::strcmp(name, "obj_player") == 0) {
            *kind = 0;
            return 7;
        }
        return -1;
    });
    int32_t list = DsList_Create();
    const int32_t lastId = Instance_GetLastId();
    Instance_SetLastId(100007);

    struct Case {
        const char* text;
        int32_t typeCode;  // 0: undefined
        int32_t index;
    };
    const Case cases[] = {
        {"ref sprite 3", REFTYPE_SPRITE, 3},
        {"ref sprite 4", REFTYPE_SPRITE, -1},
        {"ref sprite spr_hero", REFTYPE_SPRITE, 3},
        // The name may be any asset's: its index is used with the given type.
        {"ref sprite obj_player", REFTYPE_SPRITE, -1},
        {"ref object obj_player", REFTYPE_OBJECT, 7},
        {"ref instance 5", REFTYPE_INSTANCE, -4},
        {"ref instance 100007", REFTYPE_INSTANCE, 100007},
        // Only ids handed out so far (up to 100007 here) are taken.
        {"ref instance 100008", REFTYPE_INSTANCE, -4},
        {"ref instance -4", REFTYPE_INSTANCE, -4},
        {"ref sprite 3 trailing", REFTYPE_SPRITE, 3},
        {"ref layer 12", REFTYPE_LAYER, 12},
        {"ref buffer 0", REFTYPE_BUFFER, -1},
        {"ref buffer -3", REFTYPE_BUFFER, -3},
        {"ref sprite", 0, 0},
        {"sprite 3", 0, 0},
        {"ref nothing 3", 0, 0},
        {"", 0, 0},
    };
    for (const Case& c : cases) {
        Value result = CallBuiltin(F_HandleParse, {S(c.text)});
        if (c.typeCode == 0) {
            EXPECT_EQ(result.kind(), VALUE_UNDEFINED) << c.text;
            continue;
        }
        ASSERT_EQ(result.kind(), VALUE_REF) << c.text;
        EXPECT_EQ(Ref_TypeCode(result.get()), c.typeCode) << c.text;
        EXPECT_EQ(Ref_Index(result.get()), c.index) << c.text;
    }
    Value parsedList = CallBuiltin(F_HandleParse, {S(("ref ds_list " + std::to_string(list)).c_str())});
    EXPECT_EQ(Ref_Index(parsedList.get()), list);
    DsList_Destroy(list);
    Value destroyed = CallBuiltin(F_HandleParse, {S(("ref ds_list " + std::to_string(list)).c_str())});
    EXPECT_EQ(Ref_Index(destroyed.get()), -1);
    EXPECT_FALSE(Ref_IsValid(REFTYPE_DS_MAP, list));
    EXPECT_TRUE(Ref_IsValid(REFTYPE_FLEXPANEL, 99));
    Instance_SetLastId(lastId);
}

// --- Registration ---

TEST_F(TypeBuiltinsTest, RegistrationOpensWithTheTestsAndTheMethodRows)
{
    Function_Clear();
    Function_Type_RegisterTests();
    ExpectRegisteredRows({
        {"is_bool", 1},     {"is_real", 1},          {"is_numeric", 1},      {"is_string", 1},
        {"is_array", 1},    {"is_undefined", 1},     {"is_int32", 1},        {"is_int64", 1},
        {"is_ptr", 1},      {"is_struct", 1},        {"is_callable", 1},     {"is_handle", 1},
        {"method", 2},      {"method_get_index", 1}, {"method_get_self", 1}, {"method_call", -1},
        {"is_method", 1},   {"is_nan", 1},           {"is_infinity", 1},     {"typeof", 1},
        {"instanceof", 1},  {"is_instanceof", 2},
    });

    Function_Clear();
    Function_Type_RegisterConversions();
    ExpectRegisteredRows({{"real", 1},
                          {"bool", 1},
                          {"string", -1},
                          {"@@string@@", -1},
                          {"int64", 1},
                          {"ptr", 1},
                          {"handle_parse", 1}});
    Function_Clear();
}

}  // namespace

namespace {

TEST_F(TypeBuiltinsTest, TheMathsModuleRegistersEveryFamilyInItsPlace)
{
    Function_Clear();
    Function_Math_Init();
    EXPECT_EQ(Function_Count(), 180);
    const char* inOrder[] = {"is_bool", "is_handle", "method", "method_call", "is_method", "is_instanceof",
                             "array_length", "@@array_set_owner@@", "random", "lerp", "real", "handle_parse",
                             "string_format", "string_foreach", "point_distance", "angle_difference",
                             "weak_ref_create", "weak_ref_alive", "weak_ref_any_alive"};
    int32_t previous = -1;
    for (const char* name : inOrder) {
        int32_t index = -1;
        ASSERT_TRUE(Function_Find(name, &index)) << name;
        EXPECT_GT(index, previous) << name;
        previous = index;
    }
    int32_t first = -1;
    int32_t last = -1;
    Function_Find("is_bool", &first);
    Function_Find("weak_ref_any_alive", &last);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 179);
    Function_Clear();
}

}  // namespace
