#include <gtest/gtest.h>

#include <functional>
#include <string>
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

}  // namespace
