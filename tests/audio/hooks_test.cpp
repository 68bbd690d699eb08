#include <gtest/gtest.h>

#include <string>

#include "audio/kval/buffer_queue.h"
#include "audio/kval/core.h"
#include "audio/kval/hooks.h"
#include "audio/kval/library_state.h"
#include "kval_fixture.h"

namespace {

int g_creates = 0;
void* CountingCreate()
{
    ++g_creates;
    return new int(0);
}
void CountingDestroy(void* handle) { delete static_cast<int*>(handle); }
void NoLock(void*) {}

TEST(KvalHooks, IncompleteTableIsRefusedAndThePreviousOneStays)
{
    KVAL_MutexHooks counting{CountingCreate, CountingDestroy, NoLock, NoLock};
    ASSERT_EQ(KVAL_SetMutexHooks(&counting), 0);
    KVAL_MutexHooks missing{CountingCreate, CountingDestroy, NoLock, nullptr};
    EXPECT_EQ(KVAL_SetMutexHooks(&missing), 3);
    EXPECT_STREQ(Audio_GetLastError(), "Required mutex function was not supplied\n");
    g_creates = 0;
    { AudioMutex mutex; }
    EXPECT_EQ(g_creates, 1);  // the complete table is still in force
    EXPECT_EQ(KVAL_SetMutexHooks(nullptr), 0);
    EXPECT_EQ(KVAL_SetMutexHooks(nullptr), 0);

    struct Case {
        int (*install)();
        const char* text;
    } cases[] = {
        {[] { KVAL_AllocatorHooks t{nullptr, nullptr, nullptr}; return KVAL_SetAllocatorHooks(&t); },
         "Required allocator function was not supplied\n"},
        {[] { KVAL_FileHooks t = KVAL_DefaultFileHooks(); t.tell = nullptr; return KVAL_SetFileHooks(&t); },
         "Required filesystem function was not supplied\n"},
        {[] { KVAL_LogHook t{nullptr}; return KVAL_SetLogHook(&t); }, "Required logging function was not supplied\n"},
        {[] { KVAL_ThreadHooks t{nullptr, nullptr, nullptr, nullptr}; return KVAL_SetThreadHooks(&t); },
         "Required thread function was not supplied\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.install(), 3) << c.text;
        EXPECT_STREQ(Audio_GetLastError(), c.text);
    }
}

TEST(KvalHooks, LongLogLinesAreCutTo1023Characters)
{
    static std::string seen;
    KVAL_LogHook hook{[](int, const char* text) { seen = text; }};
    KVAL_SetLogHook(&hook);
    std::string longText(2000, 'a');
    KVAL_Log(4, "%s", longText.c_str());
    KVAL_SetLogHook(nullptr);
    EXPECT_EQ(seen.size(), 1023u);
}

TEST(KvalHooks, PendingErrorIsTheMostRecentAndClearsOnRead)
{
    kvalGetError();
    KVAL_RecordError(KVAL_INVALID_NAME);
    KVAL_RecordError(KVAL_INVALID_VALUE);
    EXPECT_EQ(kvalGetError(), KVAL_INVALID_VALUE);
    EXPECT_EQ(kvalGetError(), 0);
    EXPECT_STREQ(kvalGetErrorString(0xA005), "Out of memory");
    EXPECT_STREQ(kvalGetErrorString(7), "Unknown error");
}

TEST(KvalHooks, DefaultFileOpenCallsExactlyOneContinuation)
{
    struct Seen {
        int opened = 0, failed = 0;
    } seen;
    AudioState_GetOrCreate();
    auto opened = [](AudioFile* file, void* c) {
        ++static_cast<Seen*>(c)->opened;
        KVAL_FileClose(file);
    };
    auto failed = [](void* c) { ++static_cast<Seen*>(c)->failed; };
    KVAL_FileOpen("/nonexistent/kval/file.wav", &seen, opened, failed);
    EXPECT_EQ(seen.opened, 0);
    EXPECT_EQ(seen.failed, 1);
    KVAL_FileOpen("/proc/self/status", &seen, opened, failed);
    EXPECT_EQ(seen.opened, 1);
    EXPECT_EQ(seen.failed, 1);
    AudioState_Destroy();
}

// The frame-paced wait sleeps through the sleep hook; here sleeping moves the
// manual clock, so the test waits on nothing real.
TEST(KvalHooks, FramePacedWaitCountsFramesPastTheLastBlock)
{
    ManualClock::now = 5000000000;
    KVAL_SetClock(ManualClock::Read);
    KVAL_ThreadHooks threads = KVAL_Threads();
    KVAL_ThreadHooks fake = threads;
    static int sleeps;
    sleeps = 0;
    fake.sleep = [](int ms) {
        ++sleeps;
        ManualClock::now += ms * 1000000LL;
    };
    KVAL_SetThreadHooks(&fake);
    KVAL_MixClockReset();
    KVAL_MixClockSet(480, 48000);  // the block ends 10 ms from now
    ManualClock::now += 30000000;  // 20 ms past its end: 960 frames
    EXPECT_EQ(KVAL_MixClockWait(0, 48000), 960);
    EXPECT_EQ(KVAL_MixClockWait(480, 48000), 480);
    EXPECT_EQ(sleeps, 0);
    KVAL_MixClockSet(0, 48000);
    EXPECT_EQ(KVAL_MixClockWait(96, 48000), 0);  // waits 2 ms in 1 ms sleeps
    EXPECT_EQ(sleeps, 2);
    KVAL_SetThreadHooks(nullptr);
    KVAL_SetClock(nullptr);
}

class KvalPools : public KvalTest {};

TEST_F(KvalPools, BufferFillsCheckSizeAndFormat)
{
    int32_t name = 0;
    kvalGenBuffers(1, &name);
    static uint8_t bytes[1001];
    kvalBufferData(name, KVAL_FORMAT_STEREO16, bytes, 1001, 48000);
    EXPECT_EQ(kvalGetError(), KVAL_INVALID_VALUE);
    kvalBufferData(name, KVAL_FORMAT_QUAD8, bytes, 1000, 48000);
    EXPECT_EQ(kvalGetError(), KVAL_INVALID_ENUM);
    kvalBufferData(0, KVAL_FORMAT_MONO8, bytes, 10, 48000);
    EXPECT_EQ(kvalGetError(), KVAL_INVALID_VALUE);
    EXPECT_FALSE(kvalIsBuffer(0));
    EXPECT_TRUE(kvalIsBuffer(name));
    kvalBufferData(name, KVAL_FORMAT_MONO16, bytes, 1000, 48000);
    ALbuffer* buffer = Buffer_Find(m_context, name);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->frameCount, 500u);
    EXPECT_EQ(buffer->loopEnd, 500u);
    Buffer_SetLoopEndSeconds(buffer, 0.0);
    EXPECT_EQ(buffer->loopEnd, 500u);
    Buffer_SetLoopStartSeconds(buffer, 5.0);
    EXPECT_EQ(buffer->loopStart, 499u);
}

TEST_F(KvalPools, QueuePoolGrowsOnDemandAndFollowsTheVoiceCount)
{
    AudioState_GetOrCreate();
    BufferQueuePool* pool = AudioState_GetBufferQueuePool();
    EXPECT_EQ(pool->AvailableCount(), 64);
    for (int i = 0; i < 64; ++i) AudioState_TakeBufferQueue();
    EXPECT_EQ(pool->TotalCount(), 64);
    AudioState_TakeBufferQueue();
    EXPECT_EQ(pool->TotalCount(), 65);
    const int counts[][2] = {{128, 64}, {16, 16}, {40, 32}, {256, 128}};
    for (auto [voices, queues] : counts) {
        AudioState_SetVoiceCount(voices);
        EXPECT_EQ(pool->TotalCount(), queues) << voices;
        EXPECT_EQ(pool->AvailableCount(), queues) << voices;
        EXPECT_EQ(AudioState_GetVoiceCount(), voices);
    }
}

TEST_F(KvalPools, QueueReturnsToThePoolOnlyWhenBothSidesLetGo)
{
    AudioState_GetOrCreate();
    BufferQueuePool* pool = AudioState_GetBufferQueuePool();
    BufferQueue* queue = AudioState_TakeBufferQueue();
    QueueBuffer* block = queue->PopFree();
    block->fill = 100;
    queue->SetFlags(BufferQueue::DecoderDone);
    EXPECT_EQ(pool->AvailableCount(), 63);
    queue->PushFilled(block);  // after DecoderDone: back to the free list, emptied
    EXPECT_EQ(queue->FilledCount(), 0);
    EXPECT_EQ(block->fill, 0u);
    queue->ReturnPlayed(-5);
    EXPECT_EQ(queue->FreeCount(), 2);
    queue->SetFlags(BufferQueue::SourceReleased);
    EXPECT_EQ(pool->AvailableCount(), 64);
    EXPECT_EQ(queue->GetFlags(), 0);
}

}  // namespace
