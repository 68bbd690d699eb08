#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <vector>

#include "runtime/variable_map.h"
#include "support/runtime_fixture.h"

namespace {

class VariableMapTest : public brennik::test::RuntimeTest {
protected:
    void TearDown() override
    {
        for (RValue* cell : m_cells) VariableCell_Free(cell, nullptr);
        RuntimeTest::TearDown();
    }

    RValue* Cell()
    {
        RValue* cell = VariableCell_Alloc();
        RValue_InitUndefined(cell);
        m_cells.push_back(cell);
        return cell;
    }

    std::vector<RValue*> m_cells;
};

// Every id that should be in the map is found with its own cell, and no other.
void ExpectContents(const VariableMap* map, const std::map<int32_t, RValue*>& expected, const std::set<int32_t>& absent)
{
    EXPECT_EQ(map->count, expected.size());
    for (const auto& [id, cell] : expected) EXPECT_EQ(map->Find(id), cell) << "id " << id;
    for (int32_t id : absent) EXPECT_EQ(map->Find(id), nullptr) << "removed id " << id;
}

TEST_F(VariableMapTest, GrowsOnlyPastItsThreshold)
{
    VariableMap* map = VariableMap::Create();
    for (int32_t id = 0; id < 5; ++id) map->Insert(100000 + id, Cell());
    EXPECT_EQ(map->capacity, 8u) << "five entries fit before the first growth";
    map->Insert(100005, Cell());
    EXPECT_EQ(map->capacity, 16u);
    EXPECT_EQ(map->threshold, 9u);
    EXPECT_EQ(map->count, 6u);
    // Inserting an id again replaces its cell without counting it twice.
    RValue* replacement = Cell();
    map->Insert(100002, replacement);
    EXPECT_EQ(map->count, 6u);
    EXPECT_EQ(map->Find(100002), replacement);
    VariableMap::Destroy(map);
}

TEST_F(VariableMapTest, RemovingFromTheMiddleOfAProbeRunKeepsTheOthersFindable)
{
    // Ids 0, 8 and 16 share home slot 1 of an 8-slot map; id 1 is pushed
    // along behind them.
    const std::vector<int32_t> ids = {0, 8, 16, 1};
    for (int32_t removed : ids) {
        VariableMap* map = VariableMap::Create();
        std::map<int32_t, RValue*> expected;
        for (int32_t id : ids) {
            expected[id] = Cell();
            map->Insert(id, expected[id]);
        }
        EXPECT_EQ(map->Remove(removed), expected[removed]);
        expected.erase(removed);
        ExpectContents(map, expected, {removed});
        EXPECT_EQ(map->Remove(removed), nullptr);
        VariableMap::Destroy(map);
    }
}

TEST_F(VariableMapTest, RandomInsertsAndRemovalsAgreeWithAReferenceMap)
{
    std::mt19937 random(12345);
    VariableMap* map = VariableMap::Create();
    std::map<int32_t, RValue*> expected;
    std::set<int32_t> removed;
    for (int round = 0; round < 4000; ++round) {
        auto id = static_cast<int32_t>(random() % 600);
        if (random() % 3 == 0 && !expected.empty()) {
            auto it = expected.begin();
            std::advance(it, random() % expected.size());
            EXPECT_EQ(map->Remove(it->first), it->second);
            removed.insert(it->first);
            expected.erase(it);
        } else {
            RValue* cell = Cell();
            map->Insert(id, cell);
            expected[id] = cell;
            removed.erase(id);
        }
    }
    ExpectContents(map, expected, removed);
    VariableMap::Destroy(map);
}

TEST_F(VariableMapTest, ObjectMapTracksReplacementsRemovalsAndGrowth)
{
    static std::vector<const void*> s_replaced;
    s_replaced.clear();
    ObjectMap map{};
    map.Init(8);
    map.replace = [](ObjectMap*, ObjectMapEntry* entry) { s_replaced.push_back(entry->key); };
    std::vector<int> keys(200);
    for (int& key : keys) map.Insert(&key, &key);
    EXPECT_EQ(map.count, 200u);
    EXPECT_GE(map.capacity, 256u);
    map.Insert(&keys[3], &keys[4]);
    EXPECT_EQ(map.Find(&keys[3]), &keys[4]);
    for (size_t i = 0; i < keys.size(); i += 2) EXPECT_TRUE(map.Remove(&keys[i]));
    EXPECT_FALSE(map.Remove(&keys[0]));
    for (size_t i = 0; i < keys.size(); ++i)
        EXPECT_EQ(map.Contains(&keys[i]), i % 2 == 1) << i;
    EXPECT_EQ(s_replaced.size(), 1u + 100u);
    map.Resize(ObjectMap_ShrunkCapacity(map.count, 8));
    for (size_t i = 1; i < keys.size(); i += 2) EXPECT_TRUE(map.Contains(&keys[i])) << i;
    map.Release();
}

TEST_F(VariableMapTest, ShrunkCapacityIsTheNextPowerOfTwoOfFiveThirds)
{
    struct Case {
        uint32_t count;
        uint32_t minimum;
        uint32_t capacity;
    };
    const Case cases[] = {
        {15, 8, 32},    // 15 x 1.6666666 is 25.0 in single precision
        {39, 8, 128},   // 65.0
        {16, 8, 32},    // 26
        {1, 8, 8},      // never below the minimum
        {3, 16, 16},    // remembered sets keep 16
        {0, 16, 16},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ObjectMap_ShrunkCapacity(c.count, c.minimum), c.capacity) << c.count;
}

TEST_F(VariableMapTest, IntKeysWhoseHashIsZeroAreStillKept)
{
    // The key whose golden hash is exactly 0: n x 1640531535 == 1 (mod 2^32).
    uint32_t inverse = 1640531535u;
    for (int i = 0; i < 5; ++i) inverse *= 2u - 1640531535u * inverse;
    auto zeroKey = static_cast<int32_t>(inverse);
    ASSERT_EQ(Hash_IntGolden(zeroKey), 0u);

    IntObjectMap map{};
    map.Init(8);
    std::vector<KVObjectBase*> objects(40);
    for (size_t i = 0; i < objects.size(); ++i) {
        objects[i] = reinterpret_cast<KVObjectBase*>(static_cast<uintptr_t>(0x1000 + 16 * i));
        map.Insert(static_cast<int32_t>(i), objects[i]);
    }
    auto* special = reinterpret_cast<KVObjectBase*>(static_cast<uintptr_t>(0x9000));
    map.Insert(zeroKey, special);
    EXPECT_EQ(map.Find(zeroKey), special);
    for (size_t i = 0; i < objects.size(); ++i) EXPECT_EQ(map.Find(static_cast<int32_t>(i)), objects[i]);
    EXPECT_EQ(map.Find(12345), nullptr);
    map.Release();
}

TEST_F(VariableMapTest, CellsComeBackLastInFirstOutAndThreadListsSpliceInFront)
{
    RValue* first = VariableCell_Alloc();
    RValue* second = VariableCell_Alloc();
    EXPECT_NE(first, second);
    int32_t freeCount = VariableCells_FreeListCount();
    VariableCell_Free(first, nullptr);
    EXPECT_EQ(VariableCell_Alloc(), first);

    ThreadCellList list;
    VariableCell_Free(first, &list);
    VariableCell_Free(second, &list);
    EXPECT_EQ(list.count, 2);
    EXPECT_EQ(list.tail, first);
    EXPECT_EQ(VariableCells_FreeListCount(), freeCount);
    VariableCells_Splice(&list);
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(VariableCells_FreeListCount(), freeCount + 2);
    EXPECT_EQ(VariableCell_Alloc(), second);
    EXPECT_EQ(VariableCell_Alloc(), first);
    EXPECT_GT(VariableCells_Bytes(), 0);
}

}  // namespace
