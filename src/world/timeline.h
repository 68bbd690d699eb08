// Timelines: named assets of moments, each a step number with an action
// (the compiled code of a data-file event, or a script added at run time),
// the table of them, the TMLN chunk loader, and running one moment on an
// instance.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runner/name_binding.h"

class CInstance;
class CCode;

// One moment's action: the code of an event from the data file, or a script
// index (run-time moments); neither when the event had no code.
struct TimeLineMoment {
    int32_t step;
    CCode* code = nullptr;
    int32_t script = -1;
};

class CTimeLine {
public:
    int32_t GetMomentCount() const { return static_cast<int32_t>(m_moments.size()); }
    // The step of moment i; 0 out of range.
    int32_t GetMomentTime(int32_t i) const;
    // Index of the moment at exactly this step, or -1.
    int32_t FindMoment(int32_t step) const;
    // 0 without moments; the moment count past the last step; else the first
    // index whose step is >= time.
    int32_t FindMomentAtOrAfter(double time) const;
    // -1 without moments or before the first step; else the last index whose
    // step is <= time.
    int32_t FindMomentAtOrBefore(double time) const;
    // A script moment at the step, in step order; nothing when the step has
    // a moment already.
    void AddMomentScript(int32_t step, int32_t script);
    // The action of the moment at exactly this step becomes the script.
    void SetMomentScript(int32_t step, int32_t script);
    void ClearMoment(int32_t step);
    void ClearMoments() { m_moments.clear(); }

    // In ascending step order.
    std::vector<TimeLineMoment> m_moments;
};

// Files a timeline under a new index (the table owns it): the loader's and
// the tests' form, with the name given (may be null).
int32_t TimeLine_Add(CTimeLine* timeline, const char* name = nullptr);
// timeline_add: an empty timeline named "__newtimeline<index>".
int32_t TimeLine_AddNew();
// False for an invalid index or empty slot; freed slots are not reused.
bool TimeLine_Delete(int32_t index);
CTimeLine* TimeLine_Get(int32_t index);
bool TimeLine_Exists(int32_t index);
// The name, or null for an empty slot (TimeLine_GetName gives "<undefined>").
const char* TimeLine_NameOf(int32_t index);
int32_t TimeLine_FindByName(const char* name);
int32_t TimeLine_Count();
int32_t TimeLine_CountLive();
void TimeLine_CollectIds(std::vector<int32_t>* out);
// The preparation step of the game start; always succeeds.
bool TimeLine_Prepare();
// Deletes every timeline and name.
void TimeLine_FreeAll();
// The TMLN chunk. An offset, name, moment list or event record outside the
// file is a load error.
bool TimeLine_Load(const ChunkSpan& chunk);

// Runs a moment's action on the instance (nothing while a room change is
// pending).
void Timeline_PerformMoment(CInstance* instance, int32_t timelineIndex, int32_t momentIndex);
