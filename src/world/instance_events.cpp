#include "world/instance_events.h"

#include "runtime/code_object.h"
#include "runtime/error.h"
#include "runtime/instance.h"
#include "runtime/runner_hooks.h"
#include "world/instance_lists.h"
#include "world/object_def.h"
#include "world/pending_changes.h"

namespace {
CurrentEvent s_current;

// Nested event dispatch deeper than this is taken for a runaway loop.
constexpr int32_t kMaxEventDepth = 32;
constexpr const char* kRecursionMessage =
    "PerformEvent recursion depth failure - check for infinite loops, check objects for parenting";
// Create, Destroy, Alarm, Other and Pre Create.
constexpr uint32_t kEventsWhileLeavingRoom = 0x4087;
int32_t s_depth = 0;

// Counts one level of nested dispatch for as long as it lasts.
class EventDepthScope {
public:
    EventDepthScope() { ++s_depth; }
    ~EventDepthScope() { --s_depth; }
    EventDepthScope(const EventDepthScope&) = delete;
    EventDepthScope& operator=(const EventDepthScope&) = delete;
};

// Restores the running event on every exit, a thrown script error included.
class CurrentEventScope {
public:
    explicit CurrentEventScope(const CurrentEvent& event) : m_saved(s_current) { s_current = event; }
    ~CurrentEventScope() { s_current = m_saved; }
    CurrentEventScope(const CurrentEventScope&) = delete;
    CurrentEventScope& operator=(const CurrentEventScope&) = delete;

private:
    CurrentEvent m_saved;
};
}  // namespace

bool PerformEvent(CInstance* self, CInstance* other, CObjectDef* object, int32_t type, int32_t number, bool force)
{
    if (self == nullptr) return true;
    CRoom* room = Room_Current();
    if (room == nullptr) return false;
    if (type == EVENT_CLEANUP) {
        // Clean Up belongs to instances the room has placed, and not to a
        // script that has just failed.
        if ((Error_IsSuppressed() && Error_PendingWhileSuppressed()) ||
            (self->m_instFlags & INSTANCE_FLAG_PLACED) == 0)
            return false;
    } else if ((self->m_instFlags & INSTANCE_FLAG_UI_SPACE) == 0 && !force && Run_GetRoomState() != ROOM_STATE_NONE) {
        // The room is being left: what goes with it runs nothing more, and
        // what stays only gets its creation, destruction, alarm and other
        // events.
        if ((self->m_instFlags & INSTANCE_FLAG_PERSISTENT) == 0 && !room->m_persistent) return false;
        if (type < 0 || type > 14 || ((kEventsWhileLeavingRoom >> type) & 1u) == 0) return false;
    }
    if (object == nullptr) return true;
    CEvent* event = object->GetEvent(type, number);
    if (event == nullptr) return true;
    EventDepthScope depth;
    if (s_depth > kMaxEventDepth) {
        // The runaway chain is cut here; the events already running go on.
        Error_HandleRuntime(kRecursionMessage, false, true);
        return true;
    }
    if (event->m_pCode == nullptr) return true;
    CurrentEventScope scope(CurrentEvent{type, number, event->m_owner});
    ErrorContext context;
    context.kind = type;
    context.number = number;
    context.objectIndex = self->m_pObject != nullptr ? self->m_pObject->m_index : object->m_index;
    ErrorContextScope errorScope(context);
    // A script error that no try block in the handler caught ends here, not
    // in whoever runs the phase: the game's handler (or the fatal report)
    // takes it.
    try {
        Code_Execute(self, other, event->m_pCode, nullptr, 0);
    } catch (const KVBSLException& exception) {
        Runner_UnhandledException(exception);
    }
    return true;
}

bool Instance_PerformEvent(CInstance* self, CInstance* other, int32_t type, int32_t number)
{
    if (self == nullptr) return true;
    return PerformEvent(self, other, self->m_pObject, type, number);
}

void Instance_PerformEventAll(int32_t type, int32_t number)
{
    CRoom* room = Room_Current();
    if (room == nullptr || Run_GetRoomState() != ROOM_STATE_NONE) return;
    const int64_t stamp = Event_TakeStamp();
    for (CInstance* instance = room->m_pFirstActive; instance != nullptr;) {
        CInstance* next = instance->m_pNext;
        if (Event_Passes(instance, stamp)) Instance_PerformEvent(instance, instance, type, number);
        instance = next;
    }
}

const CurrentEvent& Event_Current() { return s_current; }

CurrentEvent Event_Exchange(const CurrentEvent& event)
{
    const CurrentEvent previous = s_current;
    s_current = event;
    return previous;
}
int32_t Event_Depth() { return s_depth; }

void Event_Inherited(CInstance* self, CInstance* other)
{
    const CObjectDef* running = Object_FindByIndex(s_current.objectIndex);
    if (running == nullptr) {
        Error_Raise("Attempt to dispatch event on non-instance object");
        return;
    }
    CObjectDef* parent = Object_FindByIndex(running->m_parentIndex);
    if (parent == nullptr || running->m_parentIndex < 0) return;
    PerformEvent(self, other, parent, s_current.type, s_current.number);
}

bool Event_Perform(CInstance* self, CInstance* other, int32_t type, int32_t number)
{
    return Instance_PerformEvent(self, other, type, number);
}

int64_t Event_TakeStamp()
{
    const int64_t stamp = Run_GetStepCounter();
    Run_SetStepCounter(stamp + 1);
    return stamp;
}

bool Event_Passes(const CInstance* instance, int64_t stamp)
{
    return (instance->m_instFlags & INSTANCE_FLAGS_GONE) == 0 && instance->m_creationStep <= stamp;
}
