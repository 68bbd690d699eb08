#include "world/timeline.h"

#include <memory>

#include "data/data_file/data_file_layout.h"
#include "runtime/code_object.h"
#include "runtime/error.h"
#include "runtime/instance.h"
#include "runtime/rvalue.h"
#include "runtime/script_table.h"
#include "world/world_loaders.h"
#include "world/world_seams.h"

namespace {

struct TimeLineSlot {
    std::unique_ptr<CTimeLine> timeline;
    std::string name;
};
std::vector<TimeLineSlot> s_timelines;

constexpr int32_t kScriptBase = 100000;

}  // namespace

// --- Moments ---

int32_t CTimeLine::GetMomentTime(int32_t i) const
{
    if (i < 0 || i >= GetMomentCount()) return 0;
    return m_moments[static_cast<size_t>(i)].step;
}

int32_t CTimeLine::FindMoment(int32_t step) const
{
    for (size_t i = 0; i < m_moments.size(); ++i)
        if (m_moments[i].step == step) return static_cast<int32_t>(i);
    return -1;
}

int32_t CTimeLine::FindMomentAtOrAfter(double time) const
{
    for (size_t i = 0; i < m_moments.size(); ++i)
        if (m_moments[i].step >= time) return static_cast<int32_t>(i);
    return GetMomentCount();
}

int32_t CTimeLine::FindMomentAtOrBefore(double time) const
{
    for (size_t i = m_moments.size(); i-- > 0;)
        if (m_moments[i].step <= time) return static_cast<int32_t>(i);
    return -1;
}

void CTimeLine::AddMomentScript(int32_t step, int32_t script)
{
    size_t at = 0;
    if (!m_moments.empty() && step >= m_moments.front().step) {
        size_t i = m_moments.size();
        while (i-- > 0 && m_moments[i].step > step) {
        }
        if (m_moments[i].step == step) return;
        at = i + 1;
    }
    m_moments.insert(m_moments.begin() + static_cast<std::ptrdiff_t>(at), TimeLineMoment{step, nullptr, script});
}

void CTimeLine::SetMomentScript(int32_t step, int32_t script)
{
    const int32_t i = FindMoment(step);
    if (i < 0) return;
    m_moments[static_cast<size_t>(i)] = {step, nullptr, script};
}

void CTimeLine::ClearMoment(int32_t step)
{
    const int32_t i = FindMoment(step);
    if (i >= 0) m_moments.erase(m_moments.begin() + i);
}

// --- The table ---

int32_t TimeLine_Add(CTimeLine* timeline, const char* name)
{
    s_timelines.push_back({std::unique_ptr<CTimeLine>(timeline), name != nullptr ? name : ""});
    return static_cast<int32_t>(s_timelines.size()) - 1;
}

int32_t TimeLine_AddNew()
{
    const auto index = static_cast<int32_t>(s_timelines.size());
    return TimeLine_Add(new CTimeLine(), ("__newtimeline" + std::to_string(index)).c_str());
}

bool TimeLine_Delete(int32_t index)
{
    if (!TimeLine_Exists(index)) return false;
    s_timelines[static_cast<size_t>(index)] = {};
    return true;
}

CTimeLine* TimeLine_Get(int32_t index)
{
    if (index < 0 || index >= static_cast<int32_t>(s_timelines.size())) return nullptr;
    return s_timelines[static_cast<size_t>(index)].timeline.get();
}

bool TimeLine_Exists(int32_t index) { return TimeLine_Get(index) != nullptr; }

const char* TimeLine_NameOf(int32_t index)
{
    return TimeLine_Exists(index) ? s_timelines[static_cast<size_t>(index)].name.c_str() : nullptr;
}

int32_t TimeLine_FindByName(const char* name)
{
    if (name == nullptr) return -1;
    for (size_t i = 0; i < s_timelines.size(); ++i)
        if (s_timelines[i].timeline != nullptr && s_timelines[i].name == name) return static_cast<int32_t>(i);
    return -1;
}

int32_t TimeLine_Count() { return static_cast<int32_t>(s_timelines.size()); }

int32_t TimeLine_CountLive()
{
    int32_t live = 0;
    for (const TimeLineSlot& slot : s_timelines)
        if (slot.timeline != nullptr) ++live;
    return live;
}

void TimeLine_CollectIds(std::vector<int32_t>* out)
{
    for (size_t i = 0; i < s_timelines.size(); ++i)
        if (s_timelines[i].timeline != nullptr) out->push_back(static_cast<int32_t>(i));
}

bool TimeLine_Prepare()
{
    // The moments hold compiled code already: nothing to build, but each
    // moment is visited under its own error context, as a failure would be.
    for (size_t i = 0; i < s_timelines.size(); ++i) {
        const CTimeLine* timeline = s_timelines[i].timeline.get();
        if (timeline == nullptr) continue;
        ErrorContext context;
        context.kind = ERROR_CONTEXT_TIMELINE;
        context.objectIndex = static_cast<int32_t>(i);
        for (const TimeLineMoment& moment : timeline->m_moments) {
            context.number = moment.step;
            ErrorContextScope scope(context);
        }
    }
    return true;
}

void TimeLine_FreeAll() { std::vector<TimeLineSlot>().swap(s_timelines); }

bool TimeLine_Load(const ChunkSpan& c)
{
    namespace L = DataLayout;
    const DataFileView& v = c.view;
    const uint64_t end = static_cast<uint64_t>(c.payload) + c.length;
    const uint32_t count = v.Count(c.payload, 4, end, "timeline count");
    TimeLine_FreeAll();
    s_timelines.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t entry = v.U32(c.payload + L::List::EntryAt(i), "timeline entry");
        if (entry == 0) continue;
        const char* name = v.String(v.U32(entry + L::TimeLine::kName, "timeline name"), "timeline name");
        const int32_t moments = v.I32(entry + L::TimeLine::kMomentCount, "timeline moment count");
        if (moments < 0 || !v.Contains(static_cast<uint64_t>(entry) + L::TimeLine::kMoments,
                                       static_cast<uint64_t>(moments) * L::TimeLine::kMomentSize))
            v.Fail("timeline moments");
        auto timeline = std::make_unique<CTimeLine>();
        timeline->m_moments.reserve(static_cast<size_t>(moments));
        for (int32_t k = 0; k < moments; ++k) {
            const uint64_t at = static_cast<uint64_t>(entry) + L::TimeLine::kMoments +
                                static_cast<uint64_t>(k) * L::TimeLine::kMomentSize;
            const int32_t step = v.I32(at, "timeline moment step");
            const uint32_t event = v.U32(at + 4, "timeline moment event");
            // The moment's event record is an object event's: one reader.
            CCode* code = event != 0 ? World_EventCode(c, event) : nullptr;
            timeline->m_moments.push_back({step, code, -1});
        }
        s_timelines[i] = {std::move(timeline), name != nullptr ? name : ""};
    }
    return true;
}

void Timeline_PerformMoment(CInstance* instance, int32_t timelineIndex, int32_t momentIndex)
{
    bool (*roomChangePending)() = World_Seams().roomChangePending;
    if (roomChangePending != nullptr && roomChangePending()) return;
    CTimeLine* timeline = TimeLine_Get(timelineIndex);
    if (timeline == nullptr || momentIndex < 0 || momentIndex >= timeline->GetMomentCount()) return;
    const TimeLineMoment moment = timeline->m_moments[static_cast<size_t>(momentIndex)];
    if (moment.code == nullptr && moment.script < 0) return;
    ErrorContext context;
    context.kind = ERROR_CONTEXT_TIMELINE;
    context.number = moment.step;
    context.objectIndex = timelineIndex;
    ErrorContextScope scope(context);
    try {
        if (moment.code != nullptr) {
            Code_Execute(instance, instance, moment.code, nullptr, 0);
        } else {
            const int32_t script = moment.script < kScriptBase ? moment.script + kScriptBase : moment.script;
            ScopedValue result;
            Script_Execute(script, instance, instance, 0, &result.value, nullptr);
        }
    } catch (const KVBSLException& exception) {
        Runner_UnhandledException(exception);
    }
}
