#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "collector_fixture.h"
#include "runtime/property.h"
#include "runtime/script_ref.h"
#include "runtime/value_text.h"
#include "runtime/variable_map.h"
#include "runtime/variable_names.h"

using brennik::test::RaisedMessage;
using brennik::test::Value;

namespace {

class ObjectBaseTest : public brennik::test::CollectorTest {};

TEST_F(ObjectBaseTest, TableGrowsByHalfWhenFullAndHandsOutTheNewSlots)
{
    ObjectTable table;
    table.Init();
    std::vector<std::unique_ptr<KVObjectBase>> objects;
    for (int i = 0; i < 129; ++i) objects.push_back(std::make_unique<KVObjectBase>(OBJECT_KIND_STRUCT));
    for (int i = 0; i < 128; ++i) ASSERT_EQ(table.Add(objects[i].get()), i);
    EXPECT_EQ(table.Capacity(), 128);

    EXPECT_EQ(table.Add(objects[128].get()), 128);
    EXPECT_EQ(table.Capacity(), 193);
    EXPECT_EQ(table.LiveCount(), 129);

    // A freed slot is the next one handed out; the occupancy bits follow.
    table.Remove(40);
    EXPECT_EQ(table.At(40), nullptr);
    EXPECT_EQ(table.Occupancy()[1] & (1u << 8), 0u);
    auto extra = std::make_unique<KVObjectBase>(OBJECT_KIND_STRUCT);
    EXPECT_EQ(table.Add(extra.get()), 40);
    EXPECT_NE(table.Occupancy()[1] & (1u << 8), 0u);
    table.Release();
}

TEST_F(ObjectBaseTest, StaleFreeRangeHintsAreSkipped)
{
    ObjectTable table;
    table.Init();
    std::vector<std::unique_ptr<KVObjectBase>> objects;
    for (int i = 0; i < 4; ++i) objects.push_back(std::make_unique<KVObjectBase>(OBJECT_KIND_STRUCT));
    table.Add(objects[0].get());
    table.Add(objects[1].get());
    // Slot 2 becomes the only hint, and is taken behind the hint's back.
    table.ResetFreeRanges(1, 1);
    EXPECT_EQ(table.Add(objects[2].get()), 2) << "occupied hint skipped, then the scan";
    EXPECT_EQ(table.Add(objects[3].get()), 3);
    table.Release();
}

TEST_F(ObjectBaseTest, SixthMemberGrowsTheMapFromEightToSixteen)
{
    KVObjectBase* object = NewStruct();
    const char* names[] = {"m1", "m2", "m3", "m4", "m5", "m6"};
    for (int i = 0; i < 5; ++i) Struct_SetReal(object, names[i], i, 0);
    EXPECT_EQ(object->m_variableMap->capacity, 8u);
    RValue* fifth = Struct_FindMember(object, "m5");
    Struct_SetReal(object, names[5], 5, 0);
    EXPECT_EQ(object->m_variableMap->capacity, 16u);
    EXPECT_EQ(Struct_FindMember(object, "m5"), fifth) << "cells stay where they are";
    for (int i = 0; i < 6; ++i) EXPECT_EQ(Struct_FindMember(object, names[i])->real, i);
}

TEST_F(ObjectBaseTest, LookupCreatesMissingMembersInTheObjectNotThePrototype)
{
    KVObjectBase* prototype = NewStruct();
    KVObjectBase* object = NewStruct();
    object->m_prototype = prototype;
    Struct_SetReal(prototype, "inherited", 7, 0);
    const int32_t inherited = Variable_FindSlot("inherited");
    const int32_t missing = Variable_FindOrAddSlot("missing");

    RValue* found = object->LookupVariable(inherited);
    EXPECT_EQ(found, prototype->FindVariable(inherited));
    EXPECT_EQ(object->FindVariable(inherited), nullptr);

    RValue* created = object->LookupVariable(missing);
    EXPECT_EQ(RValue_Kind(created), VALUE_UNSET);
    EXPECT_EQ(object->LookupVariable(missing), created);
    EXPECT_EQ(prototype->FindVariable(missing), nullptr);
    EXPECT_FALSE(Struct_HasMember(object, "missing"));
}

RValue* ReadOwnerTag(KVObjectBase* self, KVObjectBase*, RValue* result, int32_t, RValue**)
{
    RValue_SetReal(result, Struct_FindMember(self, "tag")->real * 10);
    return result;
}

TEST_F(ObjectBaseTest, MemberHoldingAnAccessorIsReadThroughItsGetter)
{
    KVObjectBase* object = NewStruct();
    Struct_SetReal(object, "tag", 4, 0);
    KVObjectBase* accessor = Property_Create(nullptr, ReadOwnerTag, nullptr);
    RValue* member = Struct_SetObject(object, "computed", accessor, 0);

    RValue* read = object->LookupVariable(Variable_FindSlot("computed"));
    EXPECT_NE(read, member) << "a fresh cell, not the member itself";
    ASSERT_EQ(RValue_Kind(read), VALUE_REAL);
    EXPECT_EQ(read->real, 40.0);

    EXPECT_EQ(RaisedMessage([&] { Property_WriteCell(member, Value::Real(1).get(), object, PROPERTY_NO_INDEX); }),
              "Unable to set property");
    KVObjectBase* blind = Property_Create(nullptr, nullptr, nullptr);
    Value holder;
    RValue_SetObject(holder.get(), blind);
    Value out;
    EXPECT_EQ(RaisedMessage([&] { Property_ReadCell(out.get(), holder.get(), object, PROPERTY_NO_INDEX); }),
              "Unable to get property");
}

TEST_F(ObjectBaseTest, SettersStoreTheirKindAndFlags)
{
    KVObjectBase* object = NewStruct();
    struct Case {
        const char* name;
        RValue* (*set)(KVObjectBase*);
        uint32_t kind;
        double real;
    };
    const Case cases[] = {
        {"int", [](KVObjectBase* o) { return Struct_SetInt(o, "int", -3, 7); }, VALUE_REAL, -3.0},
        {"real", [](KVObjectBase* o) { return Struct_SetReal(o, "real", 2.5, 7); }, VALUE_REAL, 2.5},
        {"bool 256", [](KVObjectBase* o) { return Struct_SetBool(o, "bool", 256, 7); }, VALUE_BOOL, 0.0},
        {"bool 1", [](KVObjectBase* o) { return Struct_SetBool(o, "bool", 1, 7); }, VALUE_BOOL, 1.0},
    };
    for (const Case& c : cases) {
        RValue* cell = c.set(object);
        ASSERT_NE(cell, nullptr) << c.name;
        EXPECT_EQ(RValue_Kind(cell), c.kind) << c.name;
        EXPECT_EQ(cell->real, c.real) << c.name;
        EXPECT_EQ(cell->flags, 7u) << c.name;
    }
    EXPECT_EQ(RValue_Kind(Struct_SetInt64(object, "i64", 1LL << 40, 0)), VALUE_INT64);
    EXPECT_EQ(RValue_Kind(Struct_SetRef(object, "ref", 5, 0)), VALUE_REF);
    EXPECT_EQ(RValue_Kind(Struct_SetPtr(object, "ptr", object, 0)), VALUE_PTR);
    EXPECT_STREQ(RValue_TextOrEmpty(Struct_SetString(object, "text", "abc", 0)), "abc");

    // A string member overwritten by a number gives its count back.
    Value shared = Value::String("shared");
    Struct_SetValue(object, "text", shared.get(), 6);
    EXPECT_EQ(shared->str->count, 2);
    EXPECT_EQ(Struct_FindMember(object, "text")->flags, 6u);
    Struct_SetReal(object, "text", 1, 0);
    EXPECT_EQ(shared->str->count, 1);

    object->m_flags &= ~OBJECT_FLAG_EXTENSIBLE;
    EXPECT_EQ(Struct_SetReal(object, "late", 1, 0), nullptr);
    EXPECT_EQ(Struct_FindMember(object, "late"), nullptr);
}

TEST_F(ObjectBaseTest, SettingAValueToItselfKeepsIt)
{
    KVObjectBase* object = NewStruct();
    RValue* cell = Struct_SetString(object, "self", "kept", 0);
    Struct_SetValue(object, "self", cell, 3);
    EXPECT_STREQ(RValue_TextOrEmpty(cell), "kept");
    EXPECT_EQ(cell->str->count, 1);
    EXPECT_EQ(cell->flags, 3u);
}

TEST_F(ObjectBaseTest, FreedStructsAreRecycledWithTheirSmallMap)
{
    KVObjectBase* object = NewStruct();
    Value text = Value::String("member");
    Struct_SetValue(object, "a", text.get(), 0);
    VariableMap* map = object->m_variableMap;
    int32_t recycled = Struct_RecycledCount(OBJECT_KIND_STRUCT);
    object->FreeNow(true);
    EXPECT_EQ(text->str->count, 1);
    EXPECT_EQ(object->m_slot, -1);
    EXPECT_EQ(Struct_RecycledCount(OBJECT_KIND_STRUCT), recycled + 1);
    EXPECT_EQ(object->m_variableMap, map);
    EXPECT_EQ(map->count, 0u);

    KVObjectBase* again = Struct_Alloc(3, VALUE_UNDEFINED, OBJECT_KIND_ACCESSOR);
    EXPECT_NE(again, object) << "accessors have a list of their own";
    KVObjectBase* reused = Struct_Alloc(2, VALUE_UNDEFINED, OBJECT_KIND_STRUCT);
    EXPECT_EQ(reused, object);
    EXPECT_GE(reused->m_slot, 0);
    EXPECT_EQ(reused->m_indexedCapacity, 2u);
    EXPECT_EQ(reused->m_flags, OBJECT_FLAG_EXTENSIBLE);
    EXPECT_EQ(RValue_Kind(reused->LookupVariable(Variable_FindSlot("a"))), VALUE_UNDEFINED);
}

void WriteTag(RValue* result, CInstance*, CInstance*, int, RValue*) { RValue_SetString(result, "<tagged>"); }

TEST_F(ObjectBaseTest, StructTextComesFromItsToStringMethod)
{
    KVObjectBase* object = NewStruct();
    auto* method = new CScriptRef(0, VALUE_UNSET);
    method->m_builtinFunction = WriteTag;
    Struct_SetObject(object, "toString", method, 6);
    Value value;
    RValue_SetObject(value.get(), object);
    EXPECT_EQ(RValue_ToDisplayText(value.get()), "<tagged>");
}

TEST_F(ObjectBaseTest, NativePrototypeIsBuiltOnceAndShared)
{
    static const KVObjectBase::NativeProperty rows[] = {{"computed", ReadOwnerTag, nullptr}};
    KVObjectBase* prototype = nullptr;
    KVObjectBase* first = NewStruct();
    KVObjectBase* second = NewStruct();
    first->BindNativePrototype(&prototype, "Native", "NativePrototype", rows, 1);
    second->BindNativePrototype(&prototype, "Native", "NativePrototype", rows, 1);
    ASSERT_NE(prototype, nullptr);
    EXPECT_EQ(first->m_prototype, prototype);
    EXPECT_EQ(second->m_prototype, prototype);
    EXPECT_EQ(prototype->Kind(), OBJECT_KIND_NATIVE_PROTOTYPE);
    EXPECT_STREQ(prototype->m_className, "NativePrototype");
    EXPECT_STREQ(first->m_className, "Native");

    Struct_SetReal(second, "tag", 2, 0);
    RValue* read = second->LookupVariable(Variable_FindSlot("computed"));
    EXPECT_EQ(read->real, 20.0);
}

}  // namespace
