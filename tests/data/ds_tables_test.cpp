#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "data/containers/ds_list.h"
#include "data/containers/ds_map.h"
#include "data/containers/ds_map_index.h"
#include "data/containers/ds_tables.h"
#include "ds_test_support.h"
#include "runtime/console.h"
#include "runtime/error.h"

using namespace dstest;

namespace {

class DsTablesTest : public DsTest {};

TEST_F(DsTablesTest, IndexesAreHandedOutLowestFirstAndReusedAfterADestroy)
{
    Value first = Call("ds_list_create");
    Value second = Call("ds_list_create");
    ASSERT_EQ(first.kind(), VALUE_REF);
    EXPECT_EQ(Ref_TypeCode(first.get()), REFTYPE_DS_LIST);
    EXPECT_EQ(IndexOf(first), 0);
    EXPECT_EQ(IndexOf(second), 1);

    int32_t usedBefore = 0;
    DsList_GetTable(&usedBefore);
    Call("ds_list_destroy", {first});
    int32_t usedAfter = 0;
    DsList_GetTable(&usedAfter);
    EXPECT_EQ(usedAfter, usedBefore);
    EXPECT_EQ(IndexOf(Call("ds_list_create")), 0);
    EXPECT_EQ(IndexOf(Call("ds_list_create")), 2);
}

TEST_F(DsTablesTest, TablesGrowSixteenSlotsAtATimeWithoutGaps)
{
    for (int i = 0; i < 17; ++i) EXPECT_EQ(IndexOf(Call("ds_grid_create", {R(1), R(1)})), i);
    int32_t last = -2;
    int32_t slots = 0;
    EXPECT_EQ(DsGrid_GetStats(&last, &slots), 17);
    EXPECT_EQ(last, 16);
    EXPECT_GE(slots, 17);
}

TEST_F(DsTablesTest, ContainerArgumentsOfTheWrongKindOrIndexRaise)
{
    Value list = Call("ds_list_create");
    Value map = Call("ds_map_create");
    Value queue = Call("ds_queue_create");
    Call("ds_queue_destroy", {queue});
    // The "max" of the messages is the table's used length, which earlier tests may have raised.
    int32_t lists = 0;
    int32_t queues = 0;
    int32_t grids = 0;
    DsList_GetTable(&lists);
    DsQueue_GetTable(&queues);
    DsGrid_GetTable(&grids);
    auto max = [](int32_t used) { return " max is " + std::to_string(used); };
    struct Case {
        const char* name;
        std::vector<Value> args;
        std::string message;
    } cases[] = {
        {"ds_map_add", {list, S("a"), R(1)}, "ds_map_add argument 1 incorrect type (ds_list) expecting a ds_map"},
        {"ds_map_size", {list}, "ds_map_size argument 1 incorrect type (ds_list) expecting a ds_map"},
        {"ds_list_size",
         {Value::Undefined()},
         "ds_list_size argument 1 incorrect type (undefined) expecting a ds_list"},
        {"ds_map_add", {R(7), S("a"), R(1)}, "Data structure with index 7, does not exist"},
        {"ds_map_add_list", {map, S("k"), R(lists + 5)},
         "ds_map_add_list argument 3 invalid reference to (ds_list) - requested " + std::to_string(lists + 5) +
             max(lists)},
        {"ds_queue_destroy",
         {queue},
         "ds_queue_destroy argument 1 invalid reference to (ds_queue) - requested 0" + max(queues)},
        {"ds_grid_width",
         {R(-1)},
         "ds_grid_width argument 1 invalid reference to (ds_grid) - requested -1" + max(grids)},
    };
    for (Case& c : cases) EXPECT_EQ(Raised(c.name, c.args), c.message) << c.name;
}

TEST_F(DsTablesTest, DestroyingAMapTwiceWarnsAndAListTwiceSaysNothing)
{
    Value map = Call("ds_map_create");
    Value list = Call("ds_list_create");
    Call("ds_map_destroy", {map});
    Call("ds_list_destroy", {list});
    EXPECT_EQ(TakeConsole(), "");

    Call("ds_map_destroy", {map});
    EXPECT_EQ(TakeConsole(), "Warning! - <unknown>(0) : ds_map_destroy::Attempting to destroy a dsmap that is already "
                             "null at index 0\n\n");
    Call("ds_list_destroy", {list});
    EXPECT_EQ(TakeConsole(), "");
}

TEST_F(DsTablesTest, DsExistsChecksKindAndSlotAndNeverRaises)
{
    Value map = Call("ds_map_create");
    Call("ds_list_create");
    Call("ds_list_create");
    struct Case {
        Value container;
        Value kind;
        bool exists;
    } cases[] = {
        {map, R(1), true},
        {map, R(2), false},
        {Value::Undefined(), R(1), false},
        {map, R(7), false},
        {R(1), R(2), true},
        {R(5), R(2), false},
        {S("zero"), R(1), false},
        {map, S("one"), false},
    };
    for (Case& c : cases) {
        Value result;
        EXPECT_EQ(RaisedMessage([&] { result = Call("ds_exists", {c.container, c.kind}); }), "");
        EXPECT_EQ(result.kind(), VALUE_BOOL);
        EXPECT_EQ(RValue_ToBool(result.get()), c.exists);
    }
    Call("ds_map_destroy", {map});
    EXPECT_FALSE(RValue_ToBool(Call("ds_exists", {map, R(1)}).get()));
}

TEST_F(DsTablesTest, RegistrationAddsEveryRowInTheFamilyOrder)
{
    Function_Clear();
    Function_DS_Init();
    ASSERT_EQ(Function_Count(), 137);
    struct Row {
        int32_t position;
        const char* name;
        int32_t arguments;
    } rows[] = {
        {0, "ds_set_precision", 1},     {1, "ds_exists", 2},
        {2, "ds_stack_create", 0},      {12, "ds_stack_read", 2},
        {13, "ds_queue_create", 0},     {19, "ds_queue_enqueue", -1},
        {25, "ds_list_create", 0},      {31, "ds_list_add", -1},
        {47, "ds_list_set_pre", 3},     {48, "ds_map_create", 0},
        {65, "ds_map_keys_to_array", -1}, {75, "ds_map_read", 2},
        {76, "ds_map_secure_save", 2},  {79, "ds_map_secure_save_buffer", 2},
        {80, "ds_priority_create", 0},  {95, "ds_priority_read", 2},
        {96, "ds_grid_create", 2},      {114, "ds_grid_set_grid_region", 8},
        {135, "ds_grid_sort", 3},       {136, "ds_grid_to_mp_grid", -1},
    };
    for (const Row& row : rows) {
        const char* name = nullptr;
        BuiltinFunction function = nullptr;
        int32_t arguments = -2;
        Function_GetDetails(row.position, &name, &function, &arguments);
        ASSERT_NE(name, nullptr) << row.position;
        EXPECT_STREQ(name, row.name) << row.position;
        EXPECT_EQ(arguments, row.arguments) << row.name;
        EXPECT_NE(function, nullptr) << row.name;
    }
}

TEST_F(DsTablesTest, DestroyingAParentDestroysItsMarkedChildrenOnce)
{
    Value parent = Call("ds_map_create");
    Value childList = Call("ds_list_create");
    Value childMap = Call("ds_map_create");
    Value grandchild = Call("ds_list_create");
    Call("ds_list_add", {grandchild, S("deep")});
    Call("ds_map_add_list", {parent, S("list"), childList});
    Call("ds_map_add_map", {parent, S("map"), childMap});
    Call("ds_map_add_list", {childMap, S("inner"), grandchild});
    // The same child named twice is destroyed once.
    Call("ds_map_add_list", {parent, S("again"), childList});

    EXPECT_TRUE(RValue_ToBool(Call("ds_map_is_list", {parent, S("list")}).get()));
    Value found = Call("ds_map_find_value", {parent, S("list")});
    EXPECT_EQ(found.kind(), VALUE_REF);
    EXPECT_EQ(found->kind, static_cast<uint32_t>(VALUE_REF));

    Call("ds_map_destroy", {parent});
    EXPECT_FALSE(Ds_Exists(DS_KIND_MAP, IndexOf(parent)));
    EXPECT_FALSE(Ds_Exists(DS_KIND_LIST, IndexOf(childList)));
    EXPECT_FALSE(Ds_Exists(DS_KIND_MAP, IndexOf(childMap)));
    EXPECT_FALSE(Ds_Exists(DS_KIND_LIST, IndexOf(grandchild)));
    EXPECT_EQ(TakeConsole(), "");
}

TEST_F(DsTablesTest, SelfReferencesAndCyclesAreDestroyedOnce)
{
    Value a = Call("ds_map_create");
    Value b = Call("ds_map_create");
    Value list = Call("ds_list_create");
    Call("ds_map_add_map", {a, S("b"), b});
    Call("ds_map_add_map", {b, S("a"), a});
    Call("ds_map_add_map", {a, S("self"), a});
    Call("ds_map_add_list", {b, S("list"), list});
    Call("ds_list_add", {list, a, list});
    Call("ds_list_mark_as_map", {list, R(0)});
    Call("ds_list_mark_as_list", {list, R(1)});

    Call("ds_map_destroy", {a});
    EXPECT_FALSE(Ds_Exists(DS_KIND_MAP, IndexOf(a)));
    EXPECT_FALSE(Ds_Exists(DS_KIND_MAP, IndexOf(b)));
    EXPECT_FALSE(Ds_Exists(DS_KIND_LIST, IndexOf(list)));

    // A map that marks itself can be cleared, and lives on.
    Value c = Call("ds_map_create");
    Call("ds_map_add_map", {c, S("self"), c});
    Call("ds_map_clear", {c});
    EXPECT_TRUE(Ds_Exists(DS_KIND_MAP, IndexOf(c)));
    EXPECT_EQ(Real(Call("ds_map_size", {c})), 0);
}

TEST_F(DsTablesTest, DeeplyNestedStructuresAreDestroyedWithoutDeepRecursion)
{
    constexpr int kDepth = 100000;
    int32_t top = DsList_Create();
    int32_t parent = top;
    for (int i = 0; i < kDepth; ++i) {
        bool map = i % 2 == 0;
        int32_t child = map ? DsMap_Create(1) : DsList_Create();
        Value marked = R(child);
        marked->kind |= map ? DS_MARK_MAP : DS_MARK_LIST;
        if (i % 2 == 0) DsList_Find(parent)->Add(marked.get());
        else DsMap_GetFromIndex(parent)->Add(R(0).get(), marked.get());
        parent = child;
    }
    EXPECT_EQ(DsList_GetStats(nullptr, nullptr) + DsMap_GetStats(nullptr, nullptr), kDepth + 1);
    DsList_Destroy(top);
    EXPECT_EQ(DsList_GetStats(nullptr, nullptr) + DsMap_GetStats(nullptr, nullptr), 0);
}

TEST_F(DsTablesTest, RemovingOrOverwritingAMarkedValueLeavesItsStructureAlive)
{
    Value map = Call("ds_map_create");
    Value list = Call("ds_list_create");
    Value kept = Call("ds_list_create");
    Value child = Call("ds_map_create");
    Call("ds_map_add_list", {map, S("l"), kept});
    Call("ds_map_delete", {map, S("l")});
    Call("ds_list_add", {list, child});
    Call("ds_list_mark_as_map", {list, R(0)});
    Call("ds_list_replace", {list, R(0), R(42)});
    EXPECT_FALSE(RValue_ToBool(Call("ds_list_is_map", {list, R(0)}).get()));

    Call("ds_map_destroy", {map});
    Call("ds_list_destroy", {list});
    EXPECT_TRUE(Ds_Exists(DS_KIND_LIST, IndexOf(kept)));
    EXPECT_TRUE(Ds_Exists(DS_KIND_MAP, IndexOf(child)));
}

TEST_F(DsTablesTest, AnItemMarkedBothWaysStandsForAMap)
{
    Value map = Call("ds_map_create");
    Value otherList = Call("ds_list_create");
    Value list = Call("ds_list_create");
    ASSERT_EQ(IndexOf(map), IndexOf(otherList));
    Call("ds_list_add", {list, R(IndexOf(map))});
    Call("ds_list_mark_as_map", {list, R(0)});
    Call("ds_list_mark_as_list", {list, R(0)});
    EXPECT_TRUE(RValue_ToBool(Call("ds_list_is_map", {list, R(0)}).get()));
    EXPECT_TRUE(RValue_ToBool(Call("ds_list_is_list", {list, R(0)}).get()));

    Call("ds_list_clear", {list});
    EXPECT_FALSE(Ds_Exists(DS_KIND_MAP, IndexOf(map)));
    EXPECT_TRUE(Ds_Exists(DS_KIND_LIST, IndexOf(otherList)));
}

TEST_F(DsTablesTest, FreeAllEmptiesEveryTableAndKeepsTheLengths)
{
    Call("ds_map_create");
    Call("ds_list_create");
    Call("ds_grid_create", {R(2), R(2)});
    Call("ds_queue_create");
    Call("ds_stack_create");
    Call("ds_priority_create");
    Ds_FreeAll();
    int32_t last = 0;
    int32_t slots = 0;
    EXPECT_EQ(DsMap_GetStats(&last, &slots), 0);
    EXPECT_EQ(last, -1);
    EXPECT_GE(slots, 1);
    EXPECT_EQ(DsList_GetStats(nullptr, nullptr), 0);
    EXPECT_EQ(DsGrid_GetStats(nullptr, nullptr), 0);
    EXPECT_EQ(DsQueue_GetStats(nullptr, nullptr), 0);
    EXPECT_EQ(DsStack_GetStats(nullptr, nullptr), 0);
    EXPECT_EQ(DsPriority_GetStats(nullptr, nullptr), 0);
}

TEST_F(DsTablesTest, MapsBuiltByIndexKeepTheFirstValueOfAKey)
{
    const char* none = nullptr;
    int32_t index = DsMap_CreateWithValues(3, "status", 200.0, none, "id", 0.0, "abc", "status", 404.0, none);
    CDS_Map* map = DsMap_GetFromIndex(index);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->Size(), 2);
    EXPECT_EQ(Real(Call("ds_map_find_value", {MapRef(index), S("status")})), 200);
    EXPECT_EQ(Text(Call("ds_map_find_value", {MapRef(index), S("id")})), "abc");

    EXPECT_TRUE(DsMap_AddRealByIndex(index, "status", 1.0));
    EXPECT_FALSE(DsMap_AddReal(index, "status", 1.0));
    EXPECT_EQ(Real(Call("ds_map_find_value", {MapRef(index), S("status")})), 200);
    EXPECT_TRUE(DsMap_AddString(index, "name", "x"));
    EXPECT_FALSE(DsMap_AddRealByIndex(index + 1, "k", 1.0));
    EXPECT_FALSE(DsMap_AddRealByIndex(-1, "k", 1.0));
    EXPECT_FALSE(DsMap_AddRealByIndex(index, nullptr, 1.0));
    EXPECT_EQ(RaisedMessage([&] { DsMap_AddValueByName(index + 3, "k", Value::Real(1).get()); }),
              "Data structure with index " + std::to_string(index + 3) + ", does not exist");

    DestroyDsMap(index, false);
    EXPECT_EQ(DsMap_GetFromIndex(index), nullptr);
}

TEST_F(DsTablesTest, DestroyingAnUnknownMapByIndexReportsOnTheDebugConsole)
{
    static std::string s_seen;
    s_seen.clear();
    DebugOverlay_SetOutputHook([](const char* text) { s_seen += text; });
    bool wasEnabled = g_pDebugConsole->IsEnabled();
    g_pDebugConsole->SetEnabled(true);
    DestroyDsMap(3, true);
    EXPECT_EQ(s_seen, "");
    DestroyDsMap(3, false);
    g_pDebugConsole->SetEnabled(wasEnabled);
    DebugOverlay_SetOutputHook(nullptr);
    EXPECT_EQ(s_seen, "DestroyDsMap Attempting to destroy map that has already been destroyed 3\n");
}

TEST_F(DsTablesTest, MapsBuiltOnOtherThreadsGetDistinctIndexes)
{
    constexpr int kThreads = 4;
    constexpr int kMapsEach = 100;
    std::vector<std::vector<int32_t>> made(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &made] {
            for (int i = 0; i < kMapsEach; ++i) {
                const char* none = nullptr;
                int32_t index = DsMap_CreateWithValues(1, "thread", static_cast<double>(t), none);
                DsMap_AddRealByIndex(index, "i", i);
                made[t].push_back(index);
            }
        });
    }
    for (int i = 0; i < kMapsEach; ++i) Call("ds_list_create");
    for (std::thread& thread : threads) thread.join();

    std::set<int32_t> distinct;
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kMapsEach; ++i) {
            int32_t index = made[t][i];
            distinct.insert(index);
            EXPECT_EQ(Real(Call("ds_map_find_value", {MapRef(index), S("thread")})), t);
            EXPECT_EQ(Real(Call("ds_map_find_value", {MapRef(index), S("i")})), i);
        }
    }
    EXPECT_EQ(distinct.size(), static_cast<size_t>(kThreads * kMapsEach));
}

}  // namespace
