#pragma once
// Two fixed blocks of decoded samples travelling between the decoding task
// that fills them and the source that plays them, and the pool that recycles
// queues once both sides have let go.
#include <cstdint>
#include <deque>
#include <vector>

#include "audio/kval/al_context.h"
#include "audio/kval/hooks.h"

struct AudioAsset;
class BufferQueuePool;

class BufferQueue {
public:
    enum Flags : int32_t { AtEnd = 1, DecoderDone = 2, SourceReleased = 4 };
    static constexpr uint64_t kBlockBytes = 16384;

    explicit BufferQueue(BufferQueuePool* pool);
    ~BufferQueue();
    BufferQueue(const BufferQueue&) = delete;
    BufferQueue& operator=(const BufferQueue&) = delete;

    QueueBuffer* PopFree();
    void PushFilled(QueueBuffer* buffer);
    void ReturnFree(QueueBuffer* buffer);
    void ClearAtEnd();
    QueueBuffer* PopFilled();
    void ReturnPlayed(int32_t bufferName);
    void ReturnAllFilled();
    int32_t GetFlags();
    void SetFlags(int32_t bits);
    void NameBuffers(const AudioAsset& sound);
    void Reset();

    int FreeCount();
    int FilledCount();

private:
    BufferQueuePool* m_pool;
    uint8_t* m_memory;
    std::deque<QueueBuffer*> m_free;
    std::deque<QueueBuffer*> m_filled;
    QueueBuffer m_buffers[2];
    AudioMutex m_lock;
    int32_t m_flags = 0;
};

class BufferQueuePool {
public:
    BufferQueuePool();
    ~BufferQueuePool();
    BufferQueuePool(const BufferQueuePool&) = delete;
    BufferQueuePool& operator=(const BufferQueuePool&) = delete;

    BufferQueue* Take();
    void Resize(int count);
    void Return(BufferQueue* queue);
    int AvailableCount();
    int TotalCount();

private:
    std::deque<BufferQueue*> m_available;
    std::vector<BufferQueue*> m_all;
    AudioMutex m_lock;
};
