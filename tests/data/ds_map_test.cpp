#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "data/containers/ds_map.h"
#include "data/containers/ds_tables.h"
#include "ds_test_support.h"
#include "runtime/array.h"

using namespace dstest;

namespace {

class DsMapTest : public DsTest {
protected:
    void SetUp() override
    {
        DsTest::SetUp();
        map = Call("ds_map_create");
    }
    Value map;
};

// Bit by bit, independently of the engine's table-driven CRC: the bucket a
// real key lands in among 256.
uint32_t BucketOfReal(double d)
{
    unsigned char bytes[8];
    std::memcpy(bytes, &d, 8);
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        for (int k = 0; k < 8; ++k) crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return crc & 255;
}

std::vector<double> IterateForward(const Value& map)
{
    std::vector<double> keys;
    Value key = DsTest::Call("ds_map_find_first", {map});
    while (!IsUndefined(key) && keys.size() < 1000) {
        keys.push_back(Real(key));
        key = DsTest::Call("ds_map_find_next", {map, key});
    }
    return keys;
}

TEST_F(DsMapTest, NumbersOfEveryKindAreOneKeyAndTheirTextIsAnother)
{
    EXPECT_EQ(Real(Call("ds_map_add", {map, R(5), S("real")})), 1);
    EXPECT_EQ(Real(Call("ds_map_add", {map, Value::Int32(5), S("int32")})), 0);
    EXPECT_EQ(Real(Call("ds_map_add", {map, Value::Int64(5), S("int64")})), 0);
    EXPECT_EQ(Real(Call("ds_map_add", {map, S("5"), S("text")})), 1);
    EXPECT_EQ(Real(Call("ds_map_size", {map})), 2);

    EXPECT_EQ(Text(Call("ds_map_find_value", {map, Value::Int32(5)})), "real");
    EXPECT_EQ(Text(Call("ds_map_find_value", {map, Value::Int64(5)})), "real");
    EXPECT_EQ(Text(Call("ds_map_find_value", {map, S("5")})), "text");
    EXPECT_TRUE(IsUndefined(Call("ds_map_find_value", {map, R(6)})));

    // A bool is its number.
    Call("ds_map_add", {map, R(1), S("one")});
    EXPECT_EQ(Text(Call("ds_map_find_value", {map, Value::Bool(true)})), "one");
}

TEST_F(DsMapTest, NearbyRealsWithOtherBitsAreOtherKeysWhateverThePrecision)
{
    EXPECT_EQ(Ds_SetPrecision(-0.5), 0.5);
    Call("ds_map_add", {map, R(1), S("one")});
    Call("ds_map_add", {map, R(1.4), S("one point four")});
    Call("ds_map_add", {map, R(0.1 + 0.2), S("sum")});
    Call("ds_map_add", {map, R(0.3), S("third")});
    EXPECT_EQ(Real(Call("ds_map_size", {map})), 4);
    EXPECT_EQ(Text(Call("ds_map_find_value", {map, R(1.4)})), "one point four");
}

TEST_F(DsMapTest, IterationFollowsTheBucketsNotTheInsertionOrder)
{
    std::vector<double> inserted;
    for (int i = 0; i < 60; ++i) inserted.push_back(i * 37 % 300);
    inserted.push_back(257);
    inserted.push_back(1);
    std::vector<double> unique;
    for (double key : inserted) {
        if (std::find(unique.begin(), unique.end(), key) == unique.end()) unique.push_back(key);
        Call("ds_map_add", {map, R(key), R(key)});
    }

    std::vector<double> expected = unique;
    std::stable_sort(expected.begin(), expected.end(),
                     [](double a, double b) { return BucketOfReal(a) < BucketOfReal(b); });
    std::vector<double> forward = IterateForward(map);
    EXPECT_EQ(forward, expected);
    EXPECT_NE(forward, unique);

    EXPECT_EQ(Real(Call("ds_map_find_last", {map})), expected.back());
    std::vector<double> backward;
    Value key = Call("ds_map_find_last", {map});
    while (!IsUndefined(key) && backward.size() < 1000) {
        backward.push_back(Real(key));
        key = Call("ds_map_find_previous", {map, key});
    }
    std::reverse(backward.begin(), backward.end());
    EXPECT_EQ(backward, expected);
}

TEST_F(DsMapTest, DeletingTheCurrentKeyEndsTheIteration)
{
    for (int i = 0; i < 10; ++i) Call("ds_map_add", {map, R(i), R(i)});
    Value first = Call("ds_map_find_first", {map});
    Value second = Call("ds_map_find_next", {map, first});
    ASSERT_FALSE(IsUndefined(second));
    Call("ds_map_delete", {map, second});
    EXPECT_TRUE(IsUndefined(Call("ds_map_find_next", {map, second})));
    EXPECT_EQ(IterateForward(map).size(), 9u);
    EXPECT_TRUE(IsUndefined(Call("ds_map_find_previous", {map, first})));
}

TEST_F(DsMapTest, AnEmptyMapHasNoFirstOrLastKey)
{
    EXPECT_TRUE(IsUndefined(Call("ds_map_find_first", {map})));
    EXPECT_TRUE(IsUndefined(Call("ds_map_find_last", {map})));
    EXPECT_EQ(Real(Call("ds_map_empty", {map})), 1);
    EXPECT_EQ(Real(Call("ds_map_size", {map})), 0);
}

TEST_F(DsMapTest, AddSetReplaceAndTheirResults)
{
    EXPECT_EQ(Real(Call("ds_map_add", {map, S("a"), R(1)})), 1);
    EXPECT_EQ(Real(Call("ds_map_add", {map, S("a"), R(2)})), 0);
    EXPECT_EQ(Real(Call("ds_map_find_value", {map, S("a")})), 1);

    EXPECT_EQ(Real(Call("ds_map_replace", {map, S("b"), R(3)})), 0);
    EXPECT_EQ(Real(Call("ds_map_replace", {map, S("b"), R(4)})), 1);
    EXPECT_EQ(Real(Call("ds_map_find_value", {map, S("b")})), 4);

    EXPECT_EQ(Real(Call("ds_map_set_post", {map, S("a"), R(10)})), 1);
    EXPECT_EQ(Real(Call("ds_map_set_post", {map, S("c"), R(20)})), 20);
    EXPECT_EQ(Real(Call("ds_map_set_pre", {map, S("a"), R(11)})), 11);
    Call("ds_map_set", {map, S("d"), S("text")});
    EXPECT_EQ(Text(Call("ds_map_find_value", {map, S("d")})), "text");
    EXPECT_EQ(Real(Call("ds_map_exists", {map, S("d")})), 1);
    EXPECT_EQ(Real(Call("ds_map_size", {map})), 4);
}

TEST_F(DsMapTest, SetRefusesKeysThatCannotBeHashedByValue)
{
    auto keyOfKind = [](uint32_t kind) {
        Value key;
        key->i64 = 0;
        key->flags = 0;
        key->kind = kind;
        return key;
    };
    const uint32_t illegal[] = {VALUE_VEC3, VALUE_VEC4, VALUE_VEC44, VALUE_ACCESSOR, VALUE_NULL, VALUE_ITERATOR,
                                VALUE_UNSET};
    for (uint32_t kind : illegal) {
        EXPECT_EQ(Raised("ds_map_set", {map, keyOfKind(kind), R(1)}), "Illegal key type for ds_map") << kind;
    }
    EXPECT_EQ(Real(Call("ds_map_size", {map})), 0);
    // Add does not check: a vec3 hashes by identity.
    EXPECT_EQ(Real(Call("ds_map_add", {map, keyOfKind(VALUE_VEC3), R(1)})), 1);

    // Two undefined keys are one key.
    Call("ds_map_set", {map, Value::Undefined(), R(1)});
    Call("ds_map_set", {map, Value::Undefined(), R(2)});
    EXPECT_EQ(Real(Call("ds_map_size", {map})), 2);
    EXPECT_EQ(Real(Call("ds_map_find_value", {map, Value::Undefined()})), 2);
}

TEST_F(DsMapTest, KeysAndValuesGoToAnArrayInIterationOrder)
{
    Call("ds_map_add", {map, S("k1"), R(1)});
    Call("ds_map_add", {map, S("k2"), R(2)});
    std::vector<std::string> order;
    for (Value key = Call("ds_map_find_first", {map}); !IsUndefined(key); key = Call("ds_map_find_next", {map, key}))
        order.push_back(Text(key));

    Value array;
    RValue_SetNewArray(array.get());
    Array_Push(array.get(), R(10).get());
    Array_Push(array.get(), R(20).get());
    Value keys = Call("ds_map_keys_to_array", {map, array});
    ASSERT_EQ(keys.kind(), VALUE_ARRAY);
    ASSERT_EQ(keys->arr, array->arr);
    ASSERT_EQ(keys->arr->length, 4);
    EXPECT_EQ(RValue_ToReal(&keys->arr->items[0]), 10);
    EXPECT_EQ(RValue_ToReal(&keys->arr->items[1]), 20);
    EXPECT_EQ(RValue_TextOrEmpty(&keys->arr->items[2]), order[0]);
    EXPECT_EQ(RValue_TextOrEmpty(&keys->arr->items[3]), order[1]);

    Value values = Call("ds_map_values_to_array", {map});
    ASSERT_EQ(values.kind(), VALUE_ARRAY);
    ASSERT_EQ(values->arr->length, 2);
    EXPECT_EQ(RValue_ToReal(&values->arr->items[0]), order[0] == "k1" ? 1 : 2);

    EXPECT_EQ(Raised("ds_map_keys_to_array", {map, S("no")}), "expected array got string\n");
}

TEST_F(DsMapTest, ReplacingWithNestedStructuresChecksTheIndex)
{
    Value list = Call("ds_list_create");
    EXPECT_EQ(Raised("ds_map_replace_map", {map, S("k"), map}), "Unable to use same map for replace");
    EXPECT_EQ(Raised("ds_map_replace_map", {map, S("k"), R(9)}), "Invalid map index for value");
    EXPECT_EQ(Raised("ds_map_replace_list", {map, S("k"), R(9)}), "Invalid list index for value");
    EXPECT_EQ(Real(Call("ds_map_replace_list", {map, S("k"), list})), 0);
    EXPECT_TRUE(RValue_ToBool(Call("ds_map_is_list", {map, S("k")}).get()));
    EXPECT_FALSE(RValue_ToBool(Call("ds_map_is_map", {map, S("k")}).get()));
    EXPECT_TRUE(IsUndefined(Call("ds_map_is_list", {map, S("absent")})));

    // An ordinary replace drops the mark without destroying the list.
    EXPECT_EQ(Real(Call("ds_map_replace", {map, S("k"), R(1)})), 1);
    EXPECT_FALSE(RValue_ToBool(Call("ds_map_is_list", {map, S("k")}).get()));
    Call("ds_map_clear", {map});
    EXPECT_TRUE(Ds_Exists(DS_KIND_LIST, IndexOf(list)));
}

TEST_F(DsMapTest, CopiesAreShallowAndShareNestedStructures)
{
    Value list = Call("ds_list_create");
    Call("ds_list_add", {list, S("item")});
    Call("ds_map_add_list", {map, S("list"), list});
    Call("ds_map_add", {map, S("name"), S("value")});
    Value copy = Call("ds_map_create", {R(4)});
    Call("ds_map_add", {copy, S("old"), R(1)});
    Call("ds_map_copy", {copy, map});

    EXPECT_EQ(Real(Call("ds_map_size", {copy})), 2);
    EXPECT_TRUE(IsUndefined(Call("ds_map_find_value", {copy, S("old")})));
    EXPECT_TRUE(RValue_ToBool(Call("ds_map_is_list", {copy, S("list")}).get()));
    EXPECT_EQ(Text(Call("ds_map_find_value", {copy, S("name")})), "value");

    Call("ds_map_destroy", {copy});
    EXPECT_FALSE(Ds_Exists(DS_KIND_LIST, IndexOf(list)));
    // The original still marks the index; its slot is empty, so nothing happens.
    Call("ds_map_destroy", {map});
    EXPECT_FALSE(Ds_Exists(DS_KIND_MAP, IndexOf(map)));
}

TEST_F(DsMapTest, StoredStringsLiveAsLongAsTheirEntries)
{
    Value key = S("key");
    Value text = S("payload");
    Call("ds_map_add", {map, key, text});
    EXPECT_EQ(text->str->count, 2);
    Call("ds_map_set", {map, key, S("other")});
    EXPECT_EQ(text->str->count, 1);
    Call("ds_map_set", {map, key, text});
    Call("ds_map_delete", {map, key});
    EXPECT_EQ(text->str->count, 1);
    EXPECT_EQ(key->str->count, 1);
}

// The taking insert moves the caller's cells into the entry (no counted
// copies), leaves them to the caller when the key is there, and gives values
// the collector must hear of the counted copies of Add.
TEST_F(DsMapTest, AddTakingMovesTheCellsInOrLeavesThemWithTheCaller)
{
    CDS_Map* target = DsMap_GetFromIndex(IndexOf(map));
    ASSERT_NE(target, nullptr);
    Value key = S("name");
    Value text = S("payload");
    RValueString* keyRecord = key->str;
    RValueString* textRecord = text->str;
    ASSERT_TRUE(target->AddTaking(key.get(), text.get()));
    EXPECT_EQ(key.kind(), VALUE_UNDEFINED);
    EXPECT_EQ(text.kind(), VALUE_UNDEFINED);
    Value probe = S("name");
    DsMapEntry* entry = target->Find(probe.get());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->key.str, keyRecord);
    EXPECT_EQ(entry->value.str, textRecord);
    EXPECT_EQ(textRecord->count, 1);

    Value again = S("name");
    Value other = R(5);
    EXPECT_FALSE(target->AddTaking(again.get(), other.get()));
    EXPECT_EQ(again.kind(), VALUE_STRING);
    EXPECT_EQ(Real(other), 5);
    EXPECT_EQ(Text(Call("ds_map_find_value", {map, S("name")})), "payload");

    Value arrayKey = S("list");
    Value array;
    Array_Push(array.get(), R(1).get());
    RValueArray* elements = array->arr;
    ASSERT_TRUE(target->AddTaking(arrayKey.get(), array.get(), true));
    EXPECT_EQ(array.kind(), VALUE_UNDEFINED);
    EXPECT_NE(target->m_proxy, nullptr) << "the collector hears of the array through the map's proxy";
    EXPECT_EQ(target->Find(S("list").get())->value.arr, elements);
    EXPECT_EQ(Real(Call("ds_map_size", {map})), 2);
}

TEST_F(DsMapTest, FindNextOfAnAbsentOrLastKeyIsUndefined)
{
    Call("ds_map_add", {map, S("only"), R(1)});
    EXPECT_TRUE(IsUndefined(Call("ds_map_find_next", {map, S("only")})));
    EXPECT_TRUE(IsUndefined(Call("ds_map_find_next", {map, S("absent")})));
    EXPECT_TRUE(IsUndefined(Call("ds_map_find_previous", {map, S("absent")})));
}

}  // namespace
