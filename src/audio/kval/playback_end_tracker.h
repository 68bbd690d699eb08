#pragma once
// Turns voice starts, stop requests and the mixer's reports of finished
// sources into exactly one record per started voice, in the order the
// sources finished.
#include <cstdint>
#include <deque>
#include <map>
#include <vector>

#include "audio/kval/hooks.h"

struct PlaybackEndRecord {
    uint32_t voiceId;
    uint32_t soundId;
    bool stopped;
};

class PlaybackEndTracker {
public:
    void Add(int sourceIndex, uint32_t voiceId, uint32_t soundId);
    void MarkStopped(int sourceIndex);
    // From the mixing thread; empties the list.
    void ReportEnded(std::vector<int32_t>& names);
    void Drain();
    void Flush();
    bool TakeOutput(PlaybackEndRecord* record);

private:
    size_t PendingCount(int32_t name) const;

    std::map<int32_t, std::deque<PlaybackEndRecord>> m_started;
    std::deque<int32_t> m_pending;
    std::deque<PlaybackEndRecord> m_output;
    AudioMutex m_lock;
};

PlaybackEndTracker* KVAL_CreateTracker();
PlaybackEndTracker* KVAL_GetTracker();
void KVAL_DestroyTracker();
void PlaybackEndTracker_ReportEnded(std::vector<int32_t>& names);
