#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "data/containers/ds_list.h"
#include "data/containers/ds_tables.h"
#include "data/maths/random.h"
#include "ds_test_support.h"

using namespace dstest;

namespace {

class DsListTest : public DsTest {
protected:
    void SetUp() override
    {
        DsTest::SetUp();
        ref = Call("ds_list_create");
        list = DsList_Find(IndexOf(ref));
    }

    std::vector<double> Items() const
    {
        std::vector<double> items;
        for (int32_t i = 0; i < list->GetSize(); ++i) items.push_back(RValue_ToReal(list->GetItem(i)));
        return items;
    }

    Value ref;
    CDS_List* list = nullptr;
};

TEST_F(DsListTest, GrowsBySixteenUpTo128ThenByAnEighth)
{
    struct Step {
        int adds;
        int32_t capacity;
    } steps[] = {{1, 16}, {16, 16}, {17, 32}, {128, 128}, {129, 144}, {145, 162}, {163, 182}};
    int added = 0;
    for (const Step& step : steps) {
        while (added < step.adds) {
            Value v = R(added++);
            list->Add(v.get());
        }
        EXPECT_EQ(list->Capacity(), step.capacity) << step.adds;
    }
    EXPECT_EQ(RValue_ToReal(list->GetItem(162)), 162);
}

TEST_F(DsListTest, SetBeyondTheEndFillsWithZerosAndNegativePositionsWarnOrRaise)
{
    Call("ds_list_set", {ref, R(5), S("five")});
    ASSERT_EQ(list->GetSize(), 6);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(list->GetItem(i)->kind, static_cast<uint32_t>(VALUE_REAL));
        EXPECT_EQ(list->GetItem(i)->real, 0.0);
    }
    EXPECT_EQ(Text(Call("ds_list_find_value", {ref, R(5)})), "five");

    Call("ds_list_set", {ref, R(-1), R(1)});
    EXPECT_EQ(TakeConsole(), "Warning! - <unknown>(0) : LIST " + std::to_string(IndexOf(ref)) +
                                 " index is negative (-1)\n\n");
    EXPECT_EQ(Raised("ds_list_set_pre", {ref, R(-1), R(1)}), "DS_LIST index is negative (-1)\n");
    EXPECT_EQ(Raised("ds_list_set_post", {ref, R(-2), R(1)}), "DS_LIST index is negative (-2)\n");
    EXPECT_EQ(list->GetSize(), 6);

    EXPECT_EQ(Text(Call("ds_list_set_post", {ref, R(5), S("new")})), "five");
    EXPECT_EQ(Real(Call("ds_list_set_post", {ref, R(9), R(1)})), 0);
    EXPECT_EQ(Real(Call("ds_list_set_pre", {ref, R(2), R(7)})), 7);
}

TEST_F(DsListTest, InsertAtTheCountAppendsAndBeyondDoesNothing)
{
    Call("ds_list_add", {ref, R(1), R(2), R(3)});
    EXPECT_EQ(Items(), (std::vector<double>{1, 2, 3}));
    Call("ds_list_insert", {ref, R(3), R(4)});
    Call("ds_list_insert", {ref, R(5), R(99)});
    Call("ds_list_insert", {ref, R(-1), R(99)});
    Call("ds_list_insert", {ref, R(0), R(0)});
    EXPECT_EQ(Items(), (std::vector<double>{0, 1, 2, 3, 4}));
    Call("ds_list_delete", {ref, R(2)});
    Call("ds_list_delete", {ref, R(4)});
    EXPECT_EQ(Items(), (std::vector<double>{0, 1, 3, 4}));
    EXPECT_EQ(RValue_ToReal(list->m_items + 4), 0);
}

TEST_F(DsListTest, ReplaceOutsideTheListRaises)
{
    Call("ds_list_add", {ref, R(1)});
    EXPECT_EQ(Raised("ds_list_replace", {ref, R(1), R(5)}),
              "ds_list_replace :: Trying to access an out-of-bounds index [| 1]");
    EXPECT_EQ(Raised("ds_list_replace", {ref, R(-1), R(5)}),
              "ds_list_replace :: Trying to access an out-of-bounds index [| -1]");
    Call("ds_list_replace", {ref, R(0), R(5)});
    EXPECT_EQ(Items(), (std::vector<double>{5}));
}

TEST_F(DsListTest, FindIndexComparesWithThePrecision)
{
    Call("ds_list_add", {ref, S("a"), R(1.000000001), R(1.00001)});
    EXPECT_EQ(Real(Call("ds_list_find_index", {ref, R(1)})), 1);
    EXPECT_EQ(Real(Call("ds_list_find_index", {ref, R(1.00002)})), -1);
    EXPECT_EQ(Real(Call("ds_list_find_index", {ref, S("a")})), 0);
    Ds_SetPrecision(0.5);
    EXPECT_EQ(Real(Call("ds_list_find_index", {ref, R(1.4)})), 1);
}

TEST_F(DsListTest, OutsideTheListReadsAsUndefinedOrMinusOne)
{
    Call("ds_list_add", {ref, R(1)});
    EXPECT_TRUE(IsUndefined(Call("ds_list_find_value", {ref, R(1)})));
    EXPECT_TRUE(IsUndefined(Call("ds_list_is_map", {ref, R(1)})));
    EXPECT_EQ(Real(Call("ds_list_mark_as_list", {ref, R(1)})), -1);
    EXPECT_EQ(Real(Call("ds_list_mark_as_list", {ref, R(0)})), 1);
    EXPECT_EQ(Call("ds_list_find_value", {ref, R(0)})->kind, static_cast<uint32_t>(VALUE_REAL));
}

TEST_F(DsListTest, SortsBothWaysWithValuesThatDoNotCompare)
{
    Call("ds_list_add", {ref, R(3), R(1), R(2)});
    Call("ds_list_sort", {ref, Value::Bool(false)});
    EXPECT_EQ(Items(), (std::vector<double>{3, 2, 1}));
    Call("ds_list_sort", {ref, Value::Bool(true)});
    EXPECT_EQ(Items(), (std::vector<double>{1, 2, 3}));

    Call("ds_list_add", {ref, Value::Undefined(), S("x"), R(0)});
    EXPECT_EQ(Raised("ds_list_sort", {ref, Value::Bool(true)}), "");
    EXPECT_EQ(list->GetSize(), 6);
}

TEST_F(DsListTest, ShuffleIsARepeatablePermutation)
{
    for (int i = 0; i < 20; ++i) Call("ds_list_add", {ref, R(i)});
    Random_SetSeed(42);
    Call("ds_list_shuffle", {ref});
    std::vector<double> first = Items();
    Random_SetSeed(42);
    Call("ds_list_sort", {ref, Value::Bool(true)});
    Call("ds_list_shuffle", {ref});
    EXPECT_EQ(Items(), first);
    std::vector<double> sorted = first;
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < 20; ++i) EXPECT_EQ(sorted[i], i);
    EXPECT_NE(first, sorted);
}

TEST_F(DsListTest, AddingAnItemOfTheListItselfSurvivesGrowth)
{
    for (int i = 0; i < 16; ++i) Call("ds_list_add", {ref, S(("item" + std::to_string(i)).c_str())});
    ASSERT_EQ(list->Capacity(), 16);
    list->Add(list->GetItem(0));
    list->Insert(0, list->GetItem(16));
    list->Set(3, list->GetItem(3));
    EXPECT_EQ(RValue_TextOrEmpty(list->GetItem(17)), std::string("item0"));
    EXPECT_EQ(RValue_TextOrEmpty(list->GetItem(0)), std::string("item0"));
    EXPECT_EQ(RValue_TextOrEmpty(list->GetItem(3)), std::string("item2"));
    EXPECT_EQ(list->GetItem(1)->str->count, 3);
}

TEST_F(DsListTest, CopyTakesEveryItemAndReleasesTheOldOnes)
{
    Value source = Call("ds_list_create");
    Value text = S("shared");
    Call("ds_list_add", {source, text, R(2)});
    Value old = S("old");
    Call("ds_list_add", {ref, old});
    Call("ds_list_copy", {ref, source});
    EXPECT_EQ(old->str->count, 1);
    EXPECT_EQ(text->str->count, 3);
    EXPECT_EQ(Text(Call("ds_list_find_value", {ref, R(0)})), "shared");
    EXPECT_EQ(Real(Call("ds_list_size", {ref})), 2);
    Call("ds_list_clear", {ref});
    EXPECT_EQ(text->str->count, 2);
    EXPECT_EQ(Real(Call("ds_list_empty", {ref})), 1);
}

}  // namespace
