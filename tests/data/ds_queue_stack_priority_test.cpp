#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/containers/ds_priority.h"
#include "data/containers/ds_queue.h"
#include "data/containers/ds_stack.h"
#include "data/containers/ds_tables.h"
#include "ds_test_support.h"

using namespace dstest;

namespace {

class DsQueueTest : public DsTest {
protected:
    void SetUp() override
    {
        DsTest::SetUp();
        ref = Call("ds_queue_create");
        queue = DsQueue_Find(IndexOf(ref));
    }
    Value ref;
    CDS_Queue* queue = nullptr;
};

TEST_F(DsQueueTest, ValuesComeOutInTheOrderTheyWentIn)
{
    Call("ds_queue_enqueue", {ref, R(1), R(2), R(3)});
    EXPECT_EQ(Real(Call("ds_queue_head", {ref})), 1);
    EXPECT_EQ(Real(Call("ds_queue_tail", {ref})), 3);
    EXPECT_EQ(Real(Call("ds_queue_dequeue", {ref})), 1);
    EXPECT_EQ(Real(Call("ds_queue_dequeue", {ref})), 2);
    EXPECT_EQ(Real(Call("ds_queue_dequeue", {ref})), 3);
    EXPECT_TRUE(IsUndefined(Call("ds_queue_dequeue", {ref})));
    EXPECT_TRUE(IsUndefined(Call("ds_queue_head", {ref})));
    EXPECT_EQ(Real(Call("ds_queue_empty", {ref})), 1);
}

TEST_F(DsQueueTest, DrainingMoreThanHalfMovesTheRestToTheFront)
{
    for (int i = 1; i <= 40; ++i) Call("ds_queue_enqueue", {ref, R(i)});
    for (int i = 1; i <= 20; ++i) EXPECT_EQ(Real(Call("ds_queue_dequeue", {ref})), i);
    EXPECT_EQ(queue->m_head, 20);
    EXPECT_EQ(Real(Call("ds_queue_dequeue", {ref})), 21);
    EXPECT_EQ(queue->m_head, 0);
    EXPECT_EQ(queue->m_tail, 19);
    for (int i = 19; i < 40; ++i) EXPECT_EQ(queue->m_items[i].real, 0.0);
    EXPECT_EQ(Real(Call("ds_queue_size", {ref})), 19);
    for (int i = 22; i <= 25; ++i) Call("ds_queue_dequeue", {ref});
    EXPECT_EQ(Real(Call("ds_queue_size", {ref})), 15);
    EXPECT_EQ(Real(Call("ds_queue_head", {ref})), 26);
    EXPECT_EQ(Real(Call("ds_queue_tail", {ref})), 40);
    for (int i = 26; i <= 40; ++i) EXPECT_EQ(Real(Call("ds_queue_dequeue", {ref})), i);
}

TEST_F(DsQueueTest, ClearKeepsTheSlotsAndTheQueueGrowsAgainFromSixteen)
{
    Value text = S("kept");
    for (int i = 0; i < 20; ++i) Call("ds_queue_enqueue", {ref, text});
    EXPECT_EQ(text->str->count, 21);
    Call("ds_queue_clear", {ref});
    EXPECT_EQ(text->str->count, 1);
    EXPECT_EQ(queue->m_capacity, 0);
    EXPECT_EQ(queue->m_items[5].kind, static_cast<uint32_t>(VALUE_UNDEFINED));
    Call("ds_queue_enqueue", {ref, R(1)});
    EXPECT_EQ(queue->m_capacity, 16);
    EXPECT_EQ(Real(Call("ds_queue_dequeue", {ref})), 1);
}

TEST_F(DsQueueTest, CopyTakesHeadTailAndValues)
{
    Call("ds_queue_enqueue", {ref, R(1), R(2), R(3)});
    Call("ds_queue_dequeue", {ref});
    Value copy = Call("ds_queue_create");
    Call("ds_queue_enqueue", {copy, S("old")});
    Call("ds_queue_copy", {copy, ref});
    EXPECT_EQ(Real(Call("ds_queue_size", {copy})), 2);
    EXPECT_EQ(Real(Call("ds_queue_dequeue", {copy})), 2);
    EXPECT_EQ(Real(Call("ds_queue_dequeue", {copy})), 3);
    EXPECT_EQ(Real(Call("ds_queue_size", {ref})), 2);
}

class DsStackTest : public DsTest {
protected:
    void SetUp() override
    {
        DsTest::SetUp();
        ref = Call("ds_stack_create");
    }
    Value ref;
};

TEST_F(DsStackTest, TheLastValuePushedComesOutFirst)
{
    Call("ds_stack_push", {ref, R(1), R(2), R(3)});
    EXPECT_EQ(Real(Call("ds_stack_top", {ref})), 3);
    EXPECT_EQ(Real(Call("ds_stack_size", {ref})), 3);
    EXPECT_EQ(Real(Call("ds_stack_pop", {ref})), 3);
    EXPECT_EQ(Real(Call("ds_stack_pop", {ref})), 2);
    EXPECT_EQ(Real(Call("ds_stack_pop", {ref})), 1);
    EXPECT_TRUE(IsUndefined(Call("ds_stack_pop", {ref})));
    EXPECT_TRUE(IsUndefined(Call("ds_stack_top", {ref})));
}

TEST_F(DsStackTest, PoppedValuesBelongToTheCallerAlone)
{
    Value first = S("first");
    Value second = S("second");
    Call("ds_stack_push", {ref, first});
    EXPECT_EQ(first->str->count, 2);
    {
        Value popped = Call("ds_stack_pop", {ref});
        EXPECT_EQ(Text(popped), "first");
        EXPECT_EQ(first->str->count, 2);
        Call("ds_stack_push", {ref, second});
    }
    EXPECT_EQ(first->str->count, 1);
    EXPECT_EQ(second->str->count, 2);
    Value copy = Call("ds_stack_create");
    Call("ds_stack_copy", {copy, ref});
    EXPECT_EQ(second->str->count, 3);
    Call("ds_stack_destroy", {copy});
    Call("ds_stack_clear", {ref});
    EXPECT_EQ(second->str->count, 1);
}

class DsPriorityTest : public DsTest {
protected:
    void SetUp() override
    {
        DsTest::SetUp();
        ref = Call("ds_priority_create");
    }
    Value ref;
};

TEST_F(DsPriorityTest, TiesGoToTheLowestSlotWhichRemovalsReorder)
{
    Call("ds_priority_add", {ref, S("A"), R(1)});
    Call("ds_priority_add", {ref, S("B"), R(1)});
    Call("ds_priority_add", {ref, S("C"), R(1)});
    EXPECT_EQ(Text(Call("ds_priority_delete_min", {ref})), "A");
    EXPECT_EQ(Text(Call("ds_priority_delete_min", {ref})), "C");
    EXPECT_EQ(Text(Call("ds_priority_delete_min", {ref})), "B");
    EXPECT_EQ(Real(Call("ds_priority_size", {ref})), 0);
}

TEST_F(DsPriorityTest, ExtremesFindAndChange)
{
    Call("ds_priority_add", {ref, S("a"), R(5)});
    Call("ds_priority_add", {ref, S("b"), R(1)});
    Call("ds_priority_add", {ref, S("c"), R(5)});
    EXPECT_EQ(Text(Call("ds_priority_find_max", {ref})), "a");
    EXPECT_EQ(Text(Call("ds_priority_find_min", {ref})), "b");
    EXPECT_EQ(Text(Call("ds_priority_delete_min", {ref})), "b");
    EXPECT_EQ(Text(Call("ds_priority_find_max", {ref})), "a");

    Call("ds_priority_change_priority", {ref, S("c"), R(9)});
    Call("ds_priority_change_priority", {ref, S("absent"), R(99)});
    EXPECT_EQ(Real(Call("ds_priority_find_priority", {ref, S("c")})), 9);
    EXPECT_TRUE(IsUndefined(Call("ds_priority_find_priority", {ref, S("absent")})));
    EXPECT_EQ(Text(Call("ds_priority_delete_max", {ref})), "c");
    Call("ds_priority_delete_value", {ref, S("a")});
    EXPECT_EQ(Real(Call("ds_priority_empty", {ref})), 1);
}

TEST_F(DsPriorityTest, AnEmptyQueueDeletesZeroAndFindsNothing)
{
    Value deleted = Call("ds_priority_delete_max", {ref});
    EXPECT_EQ(deleted.kind(), VALUE_REAL);
    EXPECT_EQ(Real(deleted), 0);
    EXPECT_EQ(Real(Call("ds_priority_delete_min", {ref})), 0);
    EXPECT_TRUE(IsUndefined(Call("ds_priority_find_max", {ref})));
    EXPECT_TRUE(IsUndefined(Call("ds_priority_find_min", {ref})));
}

TEST_F(DsPriorityTest, CopyTakesPairsAndGrowsPastSixteen)
{
    for (int i = 0; i < 20; ++i) Call("ds_priority_add", {ref, R(i), R(100 - i)});
    Value copy = Call("ds_priority_create");
    Call("ds_priority_copy", {copy, ref});
    EXPECT_EQ(Real(Call("ds_priority_size", {copy})), 20);
    EXPECT_EQ(Real(Call("ds_priority_find_max", {copy})), 0);
    EXPECT_EQ(Real(Call("ds_priority_find_min", {copy})), 19);
}

}  // namespace
