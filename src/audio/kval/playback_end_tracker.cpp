#include "audio/kval/playback_end_tracker.h"

#include <algorithm>
#include <mutex>

#include "audio/kval/core.h"

namespace {
PlaybackEndTracker* g_tracker = nullptr;
}

size_t PlaybackEndTracker::PendingCount(int32_t name) const
{
    return static_cast<size_t>(std::count(m_pending.begin(), m_pending.end(), name));
}

void PlaybackEndTracker::Add(int sourceIndex, uint32_t voiceId, uint32_t soundId)
{
    if (!Audio_SourceNamesExist()) return;
    int32_t name = Audio_SourceName(sourceIndex);
    std::lock_guard lock(m_lock);
    m_started[name].push_back({voiceId, soundId, false});
}

void PlaybackEndTracker::MarkStopped(int sourceIndex)
{
    if (!Audio_SourceNamesExist()) return;
    int32_t name = Audio_SourceName(sourceIndex);
    std::lock_guard lock(m_lock);
    auto it = m_started.find(name);
    // Every stop of a started source reaches the mixer's report of ended
    // sources, so the stop only marks the oldest record not yet reported; a
    // play started on the same source before that report keeps its own record.
    size_t reported = it == m_started.end() ? 0 : PendingCount(name);
    if (it == m_started.end() || reported >= it->second.size()) return;
    it->second[reported].stopped = true;
}

void PlaybackEndTracker::ReportEnded(std::vector<int32_t>& names)
{
    {
        std::lock_guard lock(m_lock);
        for (int32_t name : names) {
            auto it = m_started.find(name);
            if (it != m_started.end() && PendingCount(name) < it->second.size()) m_pending.push_back(name);
        }
    }
    names.clear();
}

void PlaybackEndTracker::Drain()
{
    std::lock_guard lock(m_lock);
    for (int32_t name : m_pending) {
        auto& list = m_started[name];
        if (list.empty()) continue;
        m_output.push_back(list.front());
        list.pop_front();
    }
    m_pending.clear();
}

void PlaybackEndTracker::Flush()
{
    std::lock_guard lock(m_lock);
    for (auto& [name, list] : m_started) {
        for (PlaybackEndRecord record : list) {
            record.stopped = true;
            m_output.push_back(record);
        }
    }
    m_started.clear();
    m_pending.clear();
}

bool PlaybackEndTracker::TakeOutput(PlaybackEndRecord* record)
{
    if (m_output.empty()) return false;
    *record = m_output.front();
    m_output.pop_front();
    return true;
}

PlaybackEndTracker* KVAL_CreateTracker()
{
    if (!g_tracker) g_tracker = new PlaybackEndTracker();
    return g_tracker;
}
PlaybackEndTracker* KVAL_GetTracker() { return g_tracker; }
void KVAL_DestroyTracker()
{
    delete g_tracker;
    g_tracker = nullptr;
}

void PlaybackEndTracker_ReportEnded(std::vector<int32_t>& names)
{
    if (g_tracker) g_tracker->ReportEnded(names);
    else names.clear();
}
