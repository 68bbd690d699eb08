// The timeline record: the timeline assets with their moments, and running
// one moment on an instance.
#pragma once

#include <cstdint>
#include <vector>

class CInstance;

// A timeline: its moments in increasing time, each with the code it runs.
// The timeline assets and their built-ins come later; this is the least the
// timeline phase needs, under the names that part will keep.
class CCode;
struct TimeLineMoment {
    double time;
    CCode* code;
};
class CTimeLine {
public:
    std::vector<TimeLineMoment> m_moments;
    // The first moment at or after `time` / the last at or before it; -1 none.
    int32_t FindMomentAtOrAfter(double time) const;
    int32_t FindMomentAtOrBefore(double time) const;
};
// Files a timeline (the table owns it); returns its index.
int32_t TimeLine_Add(CTimeLine* timeline);
CTimeLine* TimeLine_Get(int32_t index);
void TimeLine_FreeAll();
// Runs a moment's code on the instance (nothing while a room change is
// pending).
void Timeline_PerformMoment(CInstance* instance, int32_t timelineIndex, int32_t momentIndex);
