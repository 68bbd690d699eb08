#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "data/containers/ds_gc_proxy.h"
#include "data/containers/ds_grid.h"
#include "data/containers/ds_list.h"
#include "data/containers/ds_map.h"
#include "data/containers/ds_priority.h"
#include "data/containers/ds_queue.h"
#include "data/containers/ds_stack.h"
#include "data/containers/ds_tables.h"
#include "runtime/collector_fixture.h"

using brennik::test::Value;

namespace {

class DsProxyTest : public brennik::test::CollectorTest {
protected:
    void SetUp() override
    {
        CollectorTest::SetUp();
        Ds_FreeAll();
    }
    void TearDown() override
    {
        Ds_FreeAll();
        CollectorTest::TearDown();
    }

    static Value StructValue(KVObjectBase* object)
    {
        Value v;
        RValue_SetObject(v.get(), object);
        return v;
    }
};

// Each case stores a struct into a new container of its kind and gives back
// the routine that destroys the container.
struct Case {
    const char* kind;
    std::function<std::function<void()>(const Value&)> store;
};

TEST_F(DsProxyTest, ContainersKeepTheStructsTheyHoldAliveUntilTheyAreDestroyed)
{
    Value zero = Value::Real(0);
    Case cases[] = {
        {"list",
         [](const Value& s) {
             int32_t i = DsList_Create();
             DsList_Find(i)->Add(s.get());
             return std::function<void()>([i] { DsList_Destroy(i); });
         }},
        {"map value",
         [&](const Value& s) {
             int32_t i = DsMap_Create(0);
             DsMap_GetFromIndex(i)->Add(zero.get(), s.get());
             return std::function<void()>([i] { DsMap_Destroy(i); });
         }},
        {"map key",
         [&](const Value& s) {
             int32_t i = DsMap_Create(0);
             DsMap_GetFromIndex(i)->Set(s.get(), zero.get());
             return std::function<void()>([i] { DsMap_Destroy(i); });
         }},
        {"grid",
         [](const Value& s) {
             int32_t i = DsGrid_Create(2, 2);
             DsGrid_Find(i)->SetCell(1, 1, s.get());
             return std::function<void()>([i] { DsGrid_Destroy(i); });
         }},
        {"queue",
         [](const Value& s) {
             int32_t i = DsQueue_Create();
             DsQueue_Find(i)->Enqueue(s.get());
             return std::function<void()>([i] { DsQueue_Destroy(i); });
         }},
        {"stack",
         [](const Value& s) {
             int32_t i = DsStack_Create();
             DsStack_Find(i)->Push(s.get());
             return std::function<void()>([i] { DsStack_Destroy(i); });
         }},
        {"priority",
         [&](const Value& s) {
             int32_t i = DsPriority_Create();
             DsPriority_Find(i)->Add(zero.get(), s.get());
             return std::function<void()>([i] { DsPriority_Destroy(i); });
         }},
    };
    for (Case& c : cases) {
        CWeakRef* watch = nullptr;
        std::function<void()> destroy;
        {
            KVObjectBase* object = NewStruct();
            watch = Watch(object);
            destroy = c.store(StructValue(object));
        }
        GC_Collect(GC_HIGHEST_AUTOMATIC_GENERATION);
        EXPECT_FALSE(Collected(watch)) << c.kind;
        destroy();
        GC_Collect(GC_HIGHEST_AUTOMATIC_GENERATION);
        EXPECT_TRUE(Collected(watch)) << c.kind;
    }
}

TEST_F(DsProxyTest, AClearedContainerLetsGoAndTakesAFreshProxyForNewStructs)
{
    int32_t index = DsList_Create();
    CDS_List* list = DsList_Find(index);
    Value plain = Value::String("no proxy for text");
    list->Add(plain.get());
    EXPECT_EQ(list->m_proxy, nullptr);

    KVObjectBase* first = NewStruct();
    CWeakRef* firstWatch = Watch(first);
    list->Add(StructValue(first).get());
    DS_GCProxy* proxy = list->m_proxy;
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(proxy->m_containerKind, DS_KIND_LIST);
    EXPECT_EQ(proxy->Kind(), OBJECT_KIND_CONTAINER);

    list->Clear();
    EXPECT_EQ(list->m_proxy, nullptr);
    EXPECT_FALSE(proxy->IsAttached());
    GC_Collect(GC_HIGHEST_AUTOMATIC_GENERATION);
    EXPECT_TRUE(Collected(firstWatch));

    KVObjectBase* second = NewStruct();
    CWeakRef* secondWatch = Watch(second);
    list->Add(StructValue(second).get());
    ASSERT_NE(list->m_proxy, nullptr);
    GC_Collect(GC_HIGHEST_AUTOMATIC_GENERATION);
    EXPECT_FALSE(Collected(secondWatch));
}

// A map or a list of 50,000 structs is marked a chunk at a time across
// steps; values inserted, deleted, moved and reordered while its walk is part
// done are all found, so every struct still in it lives.
TEST_F(DsProxyTest, LargeContainerIsMarkedAcrossStepsWhileItChanges)
{
    constexpr int kCount = 50000;
    struct Mutable {
        const char* kind;
        std::function<void(KVObjectBase*)> add;
        std::function<void(int step)> change;  // inserts, deletes and moves values
        std::function<std::vector<const KVObjectBase*>()> held;
    };
    int32_t listIndex = DsList_Create();
    CDS_List* list = DsList_Find(listIndex);
    int32_t mapIndex = DsMap_Create(0);
    CDS_Map* map = DsMap_GetFromIndex(mapIndex);
    int nextKey = 0;
    Mutable cases[] = {
        {"list", [&](KVObjectBase* object) { list->Add(StructValue(object).get()); },
         [&](int step) {
             // The last value moves to the front, a new one goes in the
             // middle, and the order changes.
             Value last = StructValue(list->GetItem(list->GetSize() - 1)->obj);
             list->Delete(list->GetSize() - 1);
             list->Insert(0, last.get());
             list->Insert(list->GetSize() / 2, StructValue(NewStruct()).get());
             list->Delete(1 + step);
             if (step % 3 == 0) list->Shuffle();
         },
         [&] {
             std::vector<const KVObjectBase*> held;
             for (int32_t i = 0; i < list->GetSize(); ++i) held.push_back(list->GetItem(i)->obj);
             return held;
         }},
        {"map", [&](KVObjectBase* object) { map->Add(Value::Real(nextKey++).get(), StructValue(object).get()); },
         [&](int step) {
             // A value moves to a new key, a new value is added, one goes.
             Value key = Value::Real(step);
             if (DsMapEntry* entry = map->Find(key.get())) {
                 Value moved = StructValue(entry->value.obj);
                 map->Delete(key.get());
                 map->Add(Value::Real(nextKey++).get(), moved.get());
             }
             map->Add(Value::Real(nextKey++).get(), StructValue(NewStruct()).get());
             Value gone = Value::Real(kCount - 1 - step);
             map->Delete(gone.get());
         },
         [&] {
             std::vector<const KVObjectBase*> held;
             map->ForEach([&](const DsMapEntry& entry) { held.push_back(entry.value.obj); });
             return held;
         }},
    };
    for (Mutable& c : cases) {
        for (int i = 0; i < kCount; ++i) c.add(NewStruct());
        s_tick = 7;
        int steps = 0;
        do {
            GC_Collect(-1);
            if (GC_IncrementalState() == GC_STATE_MARKING) c.change(steps);
            ++steps;
        } while (GC_IncrementalState() != GC_STATE_IDLE && steps < 100000);
        s_tick = 0;
        EXPECT_GT(steps, 5) << c.kind;

        std::unordered_set<const KVObjectBase*> live;
        const ObjectTable& table = ObjectTable_Global();
        for (int32_t slot = 0; slot < table.Capacity(); ++slot)
            if (table.At(slot) != nullptr) live.insert(table.At(slot));
        const std::vector<const KVObjectBase*> held = c.held();
        for (size_t i = 0; i < held.size(); ++i) ASSERT_TRUE(live.count(held[i])) << c.kind << " value " << i;
    }
    DsList_Destroy(listIndex);
    DsMap_Destroy(mapIndex);
}

}  // namespace
