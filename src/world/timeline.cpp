#include "world/timeline.h"

#include <memory>

#include "runtime/rvalue.h"
#include "runtime/code_object.h"
#include "runtime/error.h"
#include "runtime/instance.h"
#include "world/world_seams.h"

namespace {
std::vector<std::unique_ptr<CTimeLine>> s_timelines;
}  // namespace

int32_t CTimeLine::FindMomentAtOrAfter(double time) const
{
    for (size_t i = 0; i < m_moments.size(); ++i)
        if (m_moments[i].time >= time) return static_cast<int32_t>(i);
    return -1;
}

int32_t CTimeLine::FindMomentAtOrBefore(double time) const
{
    for (size_t i = m_moments.size(); i-- > 0;)
        if (m_moments[i].time <= time) return static_cast<int32_t>(i);
    return -1;
}

int32_t TimeLine_Add(CTimeLine* timeline)
{
    s_timelines.emplace_back(timeline);
    return static_cast<int32_t>(s_timelines.size()) - 1;
}

CTimeLine* TimeLine_Get(int32_t index)
{
    if (index < 0 || index >= static_cast<int32_t>(s_timelines.size())) return nullptr;
    return s_timelines[static_cast<size_t>(index)].get();
}

void TimeLine_FreeAll() { s_timelines.clear(); }

void Timeline_PerformMoment(CInstance* instance, int32_t timelineIndex, int32_t momentIndex)
{
    bool (*roomChangePending)() = World_Seams().roomChangePending;
    if (roomChangePending != nullptr && roomChangePending()) return;
    CTimeLine* timeline = TimeLine_Get(timelineIndex);
    if (timeline == nullptr || momentIndex < 0 || momentIndex >= static_cast<int32_t>(timeline->m_moments.size()))
        return;
    const TimeLineMoment& moment = timeline->m_moments[static_cast<size_t>(momentIndex)];
    if (moment.code == nullptr) return;
    ErrorContext context;
    context.kind = ERROR_CONTEXT_TIMELINE;
    context.number = Real_ToIntClamped<int32_t>(moment.time);
    context.objectIndex = timelineIndex;
    ErrorContextScope scope(context);
    try {
        Code_Execute(instance, instance, moment.code, nullptr, 0);
    } catch (const KVBSLException& exception) {
        Runner_UnhandledException(exception);
    }
}
