#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/array.h"
#include "runtime/object_base.h"
#include "runtime/script_ref.h"
#include "runtime/struct_object.h"
#include "script_fixture.h"
#include "support/runtime_fixture.h"
#include "typed_buffer_fixture.h"

namespace {

using brennik::test::RaisedMessage;
using brennik::test::TypedTestBuffer;

using VariableGlobalTest = brennik::test::CompiledGameTest;

TEST_F(VariableGlobalTest, TheGlobalFlagTableReadsZeroOutsideItself)
{
    Variable_Global_Init();
    EXPECT_EQ(GlobalFlags_Count(), 10000);
    GlobalFlags_Set(100003, 1);
    struct Case {
        int32_t id;
        uint8_t flag;
    } cases[] = {{99999, 0}, {100000, 0}, {100003, 1}, {109999, 0}, {110000, 0}, {-5, 0}};
    for (const Case& c : cases) EXPECT_EQ(GlobalFlags_GetByte(c.id), c.flag) << c.id;
    EXPECT_TRUE(GlobalFlags_Get(100003));
    GlobalFlags_Resize(0);
    EXPECT_EQ(GlobalFlags_Count(), 0);
    EXPECT_FALSE(GlobalFlags_Get(100003));
}

void Builtin(RValue* result, CInstance*, CInstance*, int, RValue*) { RValue_SetReal(result, 5.0); }

TEST_F(VariableGlobalTest, GlobalsAreReadWholeByElementOrByReference)
{
    KVObjectBase* global = GC_GlobalObject();
    const int32_t score = Variable_FindOrAddSlot("score");
    const int32_t list = Variable_FindOrAddSlot("list");
    RValue out;
    RValue_InitUndefined(&out);

    Struct_SetReal(global, "score", 12.0, 0);
    EXPECT_TRUE(Global_GetIndexed(score, ARRAY_NO_INDEX, &out, false, false));
    EXPECT_EQ(RValue_Kind(&out), VALUE_REAL);
    EXPECT_EQ(out.real, 12.0);

    // Reference mode turns the variable into an array and hands out the
    // element's cell.
    EXPECT_TRUE(Global_GetIndexed(list, 2, &out, true, true));
    RValue* cell = global->FindVariable(list);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(RValue_Kind(cell), VALUE_ARRAY);
    EXPECT_EQ(cell->arr->length, 3);
    EXPECT_EQ(Array_AccessContext().container, nullptr) << "the container is cleared afterwards";

    // An unset global named like a function reads as a method of it.
    Function_Add("make_five", Builtin, 0, true);
    const int32_t function = Variable_FindOrAddSlot("make_five");
    RValue_SetUndefined(&out);
    EXPECT_TRUE(Global_GetIndexed(function, ARRAY_NO_INDEX, &out, false, false));
    ASSERT_EQ(RValue_Kind(&out), VALUE_OBJECT);
    ASSERT_EQ(out.obj->Kind(), OBJECT_KIND_METHOD);
    EXPECT_EQ(static_cast<CScriptRef*>(out.obj)->m_builtinFunction, &Builtin);
    RValue_Release(&out);
}


// --- The saved global state ---

class SavedGlobalsTest : public VariableGlobalTest {
protected:
    void SetUp() override
    {
        VariableGlobalTest::SetUp();
        Variable_SetGlobalCount(3);
        global = GC_GlobalObject();
    }
    void TearDown() override
    {
        Variable_SetGlobalCount(0);
        VariableGlobalTest::TearDown();
    }

    const RValue* Member(const char* name) { return Struct_FindMember(global, name); }

    KVObjectBase* global = nullptr;
};

TEST_F(SavedGlobalsTest, AStateRoundTripsValuesAndFlags)
{
    Struct_SetReal(global, "gold", 250.0, 0);
    Struct_SetString(global, "hero", "Aria", 0);
    GlobalFlags_Set(100002, 1);
    TypedTestBuffer buffer;
    ASSERT_TRUE(Variable_WriteGlobals(&buffer));

    Struct_SetReal(global, "gold", 1.0, 0);
    Struct_SetString(global, "hero", "nobody", 0);
    GlobalFlags_Set(100002, 0);
    buffer.position = 0;
    ASSERT_TRUE(Variable_ReadGlobals(&buffer, false));
    EXPECT_EQ(Member("gold")->real, 250.0);
    EXPECT_STREQ(RValue_TextOrEmpty(Member("hero")), "Aria");
    EXPECT_TRUE(GlobalFlags_Get(100002));
    EXPECT_EQ(GlobalFlags_Count(), 10000);
    EXPECT_EQ(buffer.position, buffer.bytes.size());
}

TEST_F(SavedGlobalsTest, AStateOfAnotherGameIsRefusedBeforeAnythingChanges)
{
    Struct_SetReal(global, "gold", 250.0, 0);
    TypedTestBuffer buffer;
    ASSERT_TRUE(Variable_WriteGlobals(&buffer));
    Struct_SetReal(global, "gold", 1.0, 0);
    GlobalFlags_Set(100001, 1);
    Variable_SetGlobalCount(4);
    buffer.position = 0;
    EXPECT_EQ(RaisedMessage([&] { Variable_ReadGlobals(&buffer, true); }), "Save game format has changed");
    EXPECT_EQ(Member("gold")->real, 1.0);
    EXPECT_TRUE(GlobalFlags_Get(100001));
}

TEST_F(SavedGlobalsTest, ObjectsComeBackOnlyWhenEverythingIsLoaded)
{
    brennik::test::Value holder;
    KVObjectBase* saved = Struct_CreatePlain(holder.get());
    Struct_SetObject(global, "party", saved, 0);
    TypedTestBuffer buffer;
    ASSERT_TRUE(Variable_WriteGlobals(&buffer));

    brennik::test::Value other;
    KVObjectBase* current = Struct_CreatePlain(other.get());
    Struct_SetObject(global, "party", current, 0);
    buffer.position = 0;
    ASSERT_TRUE(Variable_ReadGlobals(&buffer, false));
    EXPECT_EQ(Member("party")->obj, current) << "an object is written as its kind alone and skipped";

    buffer.position = 0;
    ASSERT_TRUE(Variable_ReadGlobals(&buffer, true));
    EXPECT_EQ(RValue_Kind(Member("party")), VALUE_OBJECT);
    EXPECT_EQ(Member("party")->obj, nullptr) << "loading everything takes the kind with no payload";
}

TEST_F(SavedGlobalsTest, NewGlobalsGetFullPropertyFlagsAndMissingOnesKeepTheirValue)
{
    Struct_SetReal(global, "gold", 250.0, 0);
    Struct_SetReal(global, "fresh", 9.0, 0);
    TypedTestBuffer buffer;
    ASSERT_TRUE(Variable_WriteGlobals(&buffer));

    // Make "fresh" unset again and give "gold" flags of its own; "kept" is
    // not in the saved state at all (the counts then differ: reported, and
    // the load goes on).
    global->FindVariable(Variable_FindSlot("fresh"))->kind = VALUE_UNSET;
    Struct_SetReal(global, "gold", 1.0, PROPERTY_WRITABLE);
    Struct_SetReal(global, "kept", 5.0, 0);
    buffer.position = 0;
    Error_SetSuppressed(true);
    EXPECT_TRUE(Variable_ReadGlobals(&buffer, false));
    Error_SetSuppressed(false);
    EXPECT_STREQ(Error_LastText(), "Save game format has changed");
    EXPECT_EQ(Member("fresh")->real, 9.0);
    EXPECT_EQ(Member("fresh")->flags, PROPERTY_ENUMERABLE | PROPERTY_CONFIGURABLE | PROPERTY_WRITABLE);
    EXPECT_EQ(Member("gold")->real, 250.0);
    EXPECT_EQ(Member("gold")->flags, PROPERTY_WRITABLE);
    EXPECT_EQ(Member("kept")->real, 5.0);
}

TEST_F(SavedGlobalsTest, ACutStateIsRefusedWithAReason)
{
    Struct_SetReal(global, "gold", 250.0, 0);
    TypedTestBuffer buffer;
    ASSERT_TRUE(Variable_WriteGlobals(&buffer));
    const size_t whole = buffer.bytes.size();
    for (size_t cut : {size_t{0}, size_t{6}, whole / 2, whole - 2}) {
        TypedTestBuffer shorter;
        shorter.bytes.assign(buffer.bytes.begin(), buffer.bytes.begin() + static_cast<std::ptrdiff_t>(cut));
        GlobalFlags_Set(100005, 1);
        s_console.clear();
        EXPECT_FALSE(Variable_ReadGlobals(&shorter, false)) << cut;
        EXPECT_NE(s_console.find("Saved global state refused"), std::string::npos) << cut;
        if (cut < 8 + 4 * 10000) {
            EXPECT_TRUE(GlobalFlags_Get(100005)) << "the flag table stays as it was";
        }
    }
}

}  // namespace
