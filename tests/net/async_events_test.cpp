#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "data/containers/ds_map_index.h"
#include "net/async/async_events.h"
#include "net_test_support.h"

using brennik::test::EventLog;
using brennik::test::FiredEvent;
using brennik::test::MapReal;

namespace {

class AsyncEventsTest : public brennik::test::NetTest {
protected:
    // A map {"n": n}.
    static int32_t NumberedMap(int32_t n) { return DsMap_CreateWithValues(1, "n", static_cast<double>(n), nullptr); }

    static std::vector<double> Numbers(const std::vector<FiredEvent>& events)
    {
        std::vector<double> numbers;
        for (const FiredEvent& event : events) numbers.push_back(event.size);
        return numbers;
    }

    // Posts a map whose "size" key carries n, so the recorder shows it.
    static void PostNumbered(int32_t n, int32_t buffer = -1)
    {
        int32_t map = DsMap_CreateWithValues(1, "size", static_cast<double>(n), nullptr);
        ExtIfc_PostAsyncEvent(map, buffer, ASYNC_EVENT_NETWORKING);
    }
};

TEST_F(AsyncEventsTest, PostedEventsFireOnceInPostingOrderWithTheirMapAsAsyncLoad)
{
    EXPECT_EQ(Async_GetCurrentMap(), -1);
    PostNumbered(1);
    PostNumbered(2);
    PostNumbered(3);

    std::vector<FiredEvent> fired = m_log.Step();
    ASSERT_EQ(fired.size(), 3u);
    EXPECT_EQ(Numbers(fired), (std::vector<double>{1, 2, 3}));
    for (const FiredEvent& event : fired) {
        EXPECT_EQ(event.eventNumber, ASYNC_EVENT_NETWORKING);
        EXPECT_EQ(event.asyncLoad, event.map);
        // The map is gone once its event has run.
        EXPECT_EQ(DsMap_GetFromIndex(event.map), nullptr);
    }
    EXPECT_EQ(Async_GetCurrentMap(), -1);
    EXPECT_TRUE(m_log.Step().empty());
    EXPECT_EQ(Async_GetRequestList(), nullptr);
}

TEST_F(AsyncEventsTest, AttachedBufferLivesOnlyDuringItsEvent)
{
    int32_t buffer = Buffer_Create(4, buffer_fixed, 1);
    int32_t map = DsMap_Create(0);
    RValue reference;
    RValue_InitUndefined(&reference);
    RValue_SetRefValue(&reference, REFTYPE_BUFFER, buffer);
    DsMap_AddValueByIndex(map, "buffer", &reference);
    ExtIfc_PostAsyncEvent(map, buffer, ASYNC_EVENT_NETWORKING);

    EXPECT_NE(Buffer_GetFromIndex(buffer), nullptr);
    std::vector<FiredEvent> fired = m_log.Step();
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_TRUE(fired[0].bufferLive);
    EXPECT_EQ(Buffer_GetFromIndex(buffer), nullptr);
}

TEST_F(AsyncEventsTest, MapAndBufferGoEvenWhenTheEventThrows)
{
    int32_t buffer = Buffer_Create(4, buffer_fixed, 1);
    int32_t map = NumberedMap(1);
    ExtIfc_PostAsyncEvent(map, buffer, ASYNC_EVENT_NETWORKING);
    PostNumbered(2);

    auto throwing = [](int32_t, int32_t, void*) { throw std::runtime_error("script error"); };
    EXPECT_THROW(Async_ProcessQueue(throwing, nullptr), std::runtime_error);
    EXPECT_EQ(DsMap_GetFromIndex(map), nullptr);
    EXPECT_EQ(Buffer_GetFromIndex(buffer), nullptr);
    EXPECT_EQ(Async_GetCurrentMap(), -1);
    // The event behind the one that failed still fires, a step later.
    EXPECT_EQ(Numbers(m_log.Step()), (std::vector<double>{2}));
}

TEST_F(AsyncEventsTest, EventNumberBelowSixtyFiresNothingButTheMapIsDestroyed)
{
    int32_t map = NumberedMap(7);
    ExtIfc_CreateAsyncEvent(map, 59);
    EXPECT_TRUE(m_log.Step().empty());
    EXPECT_EQ(DsMap_GetFromIndex(map), nullptr);
    EXPECT_EQ(Async_GetRequestList(), nullptr);
}

TEST_F(AsyncEventsTest, EventsPostedDuringTheStepWaitForTheNextStep)
{
    // A handler that posts again on every event (up to ten, so that a step
    // that chased the new events would still end): each step fires exactly
    // the events that were queued when it began.
    int posted = 2;
    m_log.onEvent = [&](const FiredEvent&) {
        if (posted < 10) PostNumbered(++posted);
    };
    PostNumbered(1);
    PostNumbered(2);
    EXPECT_EQ(Numbers(m_log.Step()), (std::vector<double>{1, 2}));
    EXPECT_EQ(Numbers(m_log.Step()), (std::vector<double>{3, 4}));
    EXPECT_EQ(Numbers(m_log.Step()), (std::vector<double>{5, 6}));
}

// Requests still in progress sit in the list among posted events: events
// removed from the front, the middle and the end leave the list whole, and
// what is posted afterwards still fires, in order, behind what was there.
TEST_F(AsyncEventsTest, TheListStaysInOrderAsEventsLeaveFromAnyPlace)
{
    auto request = [](int32_t size) {
        auto* context = new HTTP_REQ_CONTEXT(nullptr, 0, [](HTTP_REQ_CONTEXT*, void* user, int32_t* outMap) {
            *outMap = DsMap_CreateWithValues(1, "size", static_cast<double>(reinterpret_cast<intptr_t>(user)), nullptr);
            return ASYNC_EVENT_HTTP;
        }, nullptr, reinterpret_cast<void*>(static_cast<intptr_t>(size)), false);
        return context;
    };
    HTTP_REQ_CONTEXT* first = request(100);
    PostNumbered(1);
    PostNumbered(2);
    PostNumbered(3);
    EXPECT_EQ(Numbers(m_log.Step()), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(Async_GetRequestList(), first);
    PostNumbered(4);  // behind the request, after the last event left the end
    HTTP_REQ_CONTEXT* second = request(200);  // in front of everything
    EXPECT_EQ(Numbers(m_log.Step()), (std::vector<double>{4}));
    first->m_state.store(ASYNC_STATE_COMPLETE);  // now the last context
    PostNumbered(5);
    EXPECT_EQ(Numbers(m_log.Step()), (std::vector<double>{100, 5}));
    EXPECT_EQ(Async_GetRequestList(), second);
    EXPECT_EQ(second->m_pNext, nullptr);
    second->m_state.store(ASYNC_STATE_COMPLETE);
    PostNumbered(6);
    EXPECT_EQ(Numbers(m_log.Step()), (std::vector<double>{200, 6}));
    EXPECT_EQ(Async_GetRequestList(), nullptr);

    PostNumbered(7);
    Async_FreeAll();
    PostNumbered(8);
    EXPECT_EQ(Numbers(m_log.Step()), (std::vector<double>{8})) << "nothing of the freed list is left";
}

// A download that is receiving raises one progress event per step, with the
// bytes received so far, then one final event.
int32_t FinalEvent(HTTP_REQ_CONTEXT* context, void*, int32_t* outMap)
{
    *outMap = DsMap_CreateWithValues(2, "id", static_cast<double>(context->m_id), nullptr, "size", 99.0, nullptr);
    return ASYNC_EVENT_HTTP;
}

TEST_F(AsyncEventsTest, ReceivingRequestRaisesOneProgressEventPerStep)
{
    int32_t expectedId = Async_PeekRequestId();
    auto* context = new HTTP_REQ_CONTEXT("http://example.test/file", 16, FinalEvent, nullptr, nullptr, false);
    EXPECT_EQ(context->m_id, expectedId);
    EXPECT_EQ(context->m_pData[15], 0xFF);
    EXPECT_NE(DsMap_GetFromIndex(context->m_headerMap), nullptr);
    int32_t headerMap = context->m_headerMap;
    context->m_state.store(ASYNC_STATE_RECEIVING);
    context->m_contentLength.store(100);

    std::vector<std::string> urls;
    std::vector<double> statuses, sizes, lengths, ids;
    m_log.onEvent = [&](const FiredEvent& event) {
        CDS_Map* map = DsMap_GetFromIndex(event.map);
        urls.push_back(brennik::test::MapText(map, "url"));
        statuses.push_back(MapReal(map, "status"));
        sizes.push_back(MapReal(map, "sizeDownloaded"));
        lengths.push_back(MapReal(map, "contentLength"));
        ids.push_back(event.id);
    };
    for (int32_t received : {10, 40}) {
        context->m_received.store(received);
        EXPECT_EQ(m_log.Step().size(), 1u);
    }
    EXPECT_EQ(urls, (std::vector<std::string>{"http://example.test/file", "http://example.test/file"}));
    EXPECT_EQ(statuses, (std::vector<double>{1, 1}));
    EXPECT_EQ(sizes, (std::vector<double>{10, 40}));
    EXPECT_EQ(lengths, (std::vector<double>{100, 100}));
    EXPECT_EQ(ids, (std::vector<double>(2, expectedId)));

    m_log.onEvent = nullptr;
    context->m_state.store(ASYNC_STATE_COMPLETE);
    std::vector<FiredEvent> fired = m_log.Step();
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0].eventNumber, ASYNC_EVENT_HTTP);
    EXPECT_EQ(fired[0].id, expectedId);
    EXPECT_EQ(Async_GetRequestList(), nullptr);
    EXPECT_EQ(DsMap_GetFromIndex(headerMap), nullptr);
}

TEST_F(AsyncEventsTest, EventsPostedFromTwoThreadsFireInPostingOrderWithDistinctIds)
{
    constexpr int kPerThread = 300;
    // Each thread notes the id its post took, reading it under the lock that
    // the step needs before it can fire (and delete) the context.
    std::vector<int32_t> ids[2];
    std::atomic<int> running{2};
    auto poster = [&](int thread) {
        for (int seq = 0; seq < kPerThread; ++seq) {
            int32_t map = DsMap_CreateWithValues(2, "thread", static_cast<double>(thread), nullptr, "seq",
                                                 static_cast<double>(seq), nullptr);
            HttpMutexGuard lock;
            ids[thread].push_back(ExtIfc_CreateAsyncEvent(map, ASYNC_EVENT_NETWORKING)->m_id);
        }
        running.fetch_sub(1);
    };

    std::vector<std::pair<int, int>> order;  // (thread, seq) in firing order
    m_log.onEvent = [&](const FiredEvent& event) {
        CDS_Map* map = DsMap_GetFromIndex(event.map);
        order.emplace_back(static_cast<int>(MapReal(map, "thread")), static_cast<int>(MapReal(map, "seq")));
    };
    std::thread first(poster, 0);
    std::thread second(poster, 1);
    // Steps run while the threads post; the loop ends once both are done and
    // everything fired.
    for (int step = 0; step < 1000000 && (running.load() > 0 || order.size() < 2u * kPerThread); ++step) m_log.Step();
    first.join();
    second.join();
    m_log.Step();

    ASSERT_EQ(order.size(), 2u * kPerThread);
    std::set<int32_t> distinct;
    int32_t previousId = -1;
    int nextSeq[2] = {0, 0};
    for (const auto& [thread, seq] : order) {
        EXPECT_EQ(seq, nextSeq[thread]++) << "thread " << thread;
        int32_t id = ids[thread][static_cast<size_t>(seq)];
        EXPECT_GT(id, previousId);
        previousId = id;
        distinct.insert(id);
    }
    EXPECT_EQ(distinct.size(), 2u * kPerThread);
}

TEST_F(AsyncEventsTest, QueuedCallbacksRunFirstUnderTheLock)
{
    static std::vector<std::string> s_trace;
    s_trace.clear();
    Async_SetQueuedCallbackRunner([] { s_trace.push_back("callbacks"); });
    m_log.onEvent = [&](const FiredEvent&) { s_trace.push_back("event"); };
    PostNumbered(1);
    m_log.Step();
    Async_SetQueuedCallbackRunner(nullptr);
    EXPECT_EQ(s_trace, (std::vector<std::string>{"callbacks", "event"}));
}

}  // namespace
