#include "audio/kval/buffer_queue.h"

#include <mutex>

#include "audio/kval/core.h"

BufferQueue::BufferQueue(BufferQueuePool* pool)
    : m_pool(pool), m_memory(static_cast<uint8_t*>(KVAL_Alloc(2 * kBlockBytes)))
{
    int32_t names[2] = {0, 0};
    kvalGenBuffers(2, names);
    KVAL_CHECK("Generating buffers", "BufferQueue");
    m_buffers[0] = QueueBuffer(m_memory, kBlockBytes, names[0]);
    m_buffers[1] = QueueBuffer(m_memory + kBlockBytes, kBlockBytes, names[1]);
    m_free.push_back(&m_buffers[0]);
    m_free.push_back(&m_buffers[1]);
}

BufferQueue::~BufferQueue()
{
    int32_t names[2] = {m_buffers[0].bufferName, m_buffers[1].bufferName};
    kvalDeleteBuffers(2, names);
    KVAL_CHECK("Deleting buffers", "~BufferQueue");
    KVAL_Free(m_memory);
}

QueueBuffer* BufferQueue::PopFree()
{
    std::lock_guard lock(m_lock);
    if ((m_flags & (DecoderDone | SourceReleased)) || m_free.empty()) return nullptr;
    QueueBuffer* buffer = m_free.front();
    m_free.pop_front();
    return buffer;
}

void BufferQueue::PushFilled(QueueBuffer* buffer)
{
    std::lock_guard lock(m_lock);
    if (m_flags & (DecoderDone | SourceReleased)) {
        buffer->Reset();
        m_free.push_back(buffer);
    } else {
        m_filled.push_back(buffer);
    }
}

void BufferQueue::ReturnFree(QueueBuffer* buffer)
{
    buffer->Reset();
    std::lock_guard lock(m_lock);
    m_free.push_back(buffer);
}

void BufferQueue::ClearAtEnd()
{
    std::lock_guard lock(m_lock);
    m_flags &= ~AtEnd;
}

QueueBuffer* BufferQueue::PopFilled()
{
    std::lock_guard lock(m_lock);
    if (m_filled.empty()) return nullptr;
    QueueBuffer* buffer = m_filled.front();
    m_filled.pop_front();
    return buffer;
}

void BufferQueue::ReturnPlayed(int32_t bufferName)
{
    std::lock_guard lock(m_lock);
    for (QueueBuffer& buffer : m_buffers) {
        if (buffer.bufferName == bufferName) {
            buffer.Reset();
            m_free.push_back(&buffer);
            return;
        }
    }
}

void BufferQueue::ReturnAllFilled()
{
    std::lock_guard lock(m_lock);
    while (!m_filled.empty()) {
        QueueBuffer* buffer = m_filled.front();
        m_filled.pop_front();
        buffer->Reset();
        m_free.push_back(buffer);
    }
}

int32_t BufferQueue::GetFlags()
{
    std::lock_guard lock(m_lock);
    return m_flags;
}

void BufferQueue::SetFlags(int32_t bits)
{
    std::lock_guard lock(m_lock);
    m_flags |= bits;
    if ((m_flags & DecoderDone) && (m_flags & SourceReleased)) {
        Reset();
        m_pool->Return(this);
    }
}

void BufferQueue::NameBuffers(const AudioAsset& sound)
{
    kvalBufferLabel(m_buffers[0].bufferName, sound.name.c_str());
    kvalBufferLabel(m_buffers[1].bufferName, sound.name.c_str());
}

void BufferQueue::Reset()
{
    std::lock_guard lock(m_lock);
    m_free.clear();
    m_filled.clear();
    for (QueueBuffer& buffer : m_buffers) {
        buffer.Reset();
        m_free.push_back(&buffer);
    }
    m_flags = 0;
}

int BufferQueue::FreeCount()
{
    std::lock_guard lock(m_lock);
    return static_cast<int>(m_free.size());
}

int BufferQueue::FilledCount()
{
    std::lock_guard lock(m_lock);
    return static_cast<int>(m_filled.size());
}

BufferQueuePool::BufferQueuePool()
{
    for (int i = 0; i < 64; ++i) {
        auto* queue = new BufferQueue(this);
        m_all.push_back(queue);
        m_available.push_back(queue);
    }
}

BufferQueuePool::~BufferQueuePool()
{
    for (BufferQueue* queue : m_all) delete queue;
}

BufferQueue* BufferQueuePool::Take()
{
    {
        std::lock_guard lock(m_lock);
        if (!m_available.empty()) {
            BufferQueue* queue = m_available.front();
            m_available.pop_front();
            return queue;
        }
    }
    auto* queue = new BufferQueue(this);
    std::lock_guard lock(m_lock);
    m_all.push_back(queue);
    return queue;
}

void BufferQueuePool::Resize(int count)
{
    std::lock_guard lock(m_lock);
    m_available.clear();
    while (static_cast<int>(m_all.size()) < count) m_all.push_back(new BufferQueue(this));
    while (static_cast<int>(m_all.size()) > count && !m_all.empty()) {
        delete m_all.back();
        m_all.pop_back();
    }
    for (BufferQueue* queue : m_all) m_available.push_back(queue);
}

void BufferQueuePool::Return(BufferQueue* queue)
{
    std::lock_guard lock(m_lock);
    m_available.push_back(queue);
}

int BufferQueuePool::AvailableCount()
{
    std::lock_guard lock(m_lock);
    return static_cast<int>(m_available.size());
}

int BufferQueuePool::TotalCount()
{
    std::lock_guard lock(m_lock);
    return static_cast<int>(m_all.size());
}
