#include "runner/run_main.h"

#include "world/collision_tree.h"

#include <iterator>

#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <vector>

#include "audio/audio_front.h"
#include "data/buffers/buffer_table.h"
#include "graphics/graphics_device.h"
#include "graphics/graphics_seams.h"
#include "graphics/render_state_manager.h"
#include "net/sockets/network_process.h"
#include "runner/deferred_delete.h"
#include "runner/game_flow.h"
#include "runner/game_flow_builtins.h"
#include "runner/game_speed.h"
#include "runner/game_state.h"
#include "runner/input/input_phases.h"
#include "runner/input/legacy_joystick.h"
#include "runner/input/input_state.h"
#include "runner/job_manager.h"
#include "runner/pause_event.h"
#include "runner/room_draw.h"
#include "runner/runner_state.h"
#include "runner/shared_runner_block.h"
#include "runner/startup.h"
#include "runner/step_phases.h"
#include "runner/timing.h"
#include "runner/view_update.h"
#include "runner/window/window_procedure.h"
#include "runtime/builtin_variables.h"
#include "runtime/console.h"
#include "runtime/error.h"
#include "runtime/gc.h"
#include "runtime/instance.h"
#include "runtime/memory_manager.h"
#include "runtime/runner_hooks.h"
#include "runtime/rvalue.h"
#include "world/instance_events.h"
#include "world/instance_lists.h"
#include "world/layers/layers.h"
#include "world/object_def.h"
#include "world/object_event_lists.h"
#include "world/pending_changes.h"

namespace {

struct FrameClock {
    int64_t previousReading = 0;
    int64_t frameStart = 0;
    int64_t secondStart = 0;
    int32_t framesThisSecond = 0;
    int32_t fps = 0;
    int64_t frameCounter = 0;
    int64_t gameFrames = 0;
    int64_t lastFrameEnd = -1;
    int64_t deltaTime = 0;
    int64_t frameWorkTime = -1;
    int32_t targetFps = 60;
    bool fixedStep = false;
    int32_t swapInterval = 0;
    int64_t lastWait = 0;
};

FrameClock s_clock;
FrameSettings s_settings;
GameFrameHook s_gameFrameHook = nullptr;
uint8_t s_gameFrameContext = 0;

constexpr int64_t kMaxBudget = 1000000;

bool RoomChangePending() { return Run_GetRoomState() != ROOM_STATE_NONE; }

// After a stage: the clean-up, then whether the step has to stop.
bool EndStage()
{
    UpdateActiveLists();
    return RoomChangePending();
}

// The frame rate to hand back to the caller: the game speed.
int32_t GameSpeedAsInt() { return Real_ToIntClamped<int32_t>(GameSpeed_GetSpeed()); }

void CountFrame(int64_t now)
{
    s_clock.frameStart = now;
    s_clock.secondStart = std::min(s_clock.secondStart, now);
    // fps turns over when the clock passes a whole second, not a second
    // after the previous turn.
    if (now / 1000000 > s_clock.secondStart / 1000000) {
        s_clock.fps = s_clock.framesThisSecond;
        s_clock.framesThisSecond = 0;
        s_clock.secondStart = now;
    }
    ++s_clock.framesThisSecond;
    ++s_clock.frameCounter;
}

std::vector<CInstance*> ActiveInstances(const CRoom* room)
{
    std::vector<CInstance*> active;
    for (CInstance* i = room->m_pFirstActive; i != nullptr; i = i->m_pNext) active.push_back(i);
    return active;
}

void MoveInstances(CRoom* room)
{
    // Instances made by the handlers of this loop move from the next step on.
    const std::vector<CInstance*> active = ActiveInstances(room);
    const int64_t stepBefore = Run_GetStepCounter();
    Run_SetStepCounter(stepBefore + 1);
    for (CInstance* instance : active) {
        if (instance->m_instFlags & INSTANCE_FLAGS_GONE) continue;
        instance->ApplyFrictionAndGravity();
        if (instance->AdvancePath() && instance->m_creationStep <= stepBefore)
            Instance_PerformEvent(instance, instance, EVENT_OTHER, EVENT_OTHER_END_OF_PATH);
        instance->SetPosition(instance->m_x + instance->m_hspeed, instance->m_y + instance->m_vspeed);
    }
}

}  // namespace

FrameSettings& Run_FrameSettings() { return s_settings; }

void Run_SetTimingMethod(int32_t method)
{
    s_settings.timingMethod = method;
    GameSpeed_SetTimingMethod(method);
}

int64_t Run_FrameBudget(int64_t spent, int32_t targetFps, bool fixedStep)
{
    if (!fixedStep || targetFps <= 0) return 0;
    // Single precision, as the frame has always been paced.
    const float left = std::max(0.0f, 1000000.0f / static_cast<float>(targetFps) - static_cast<float>(spent));
    const float truncated = std::trunc(left);
    return static_cast<int64_t>(std::trunc(std::min(truncated, static_cast<float>(kMaxBudget))));
}

int64_t Run_ApplyDisplayPacing(int64_t budget, int32_t targetFps, bool fixedStep)
{
    if (s_settings.syncOverride) return budget;
    if (s_settings.timingMethod != 1 && s_settings.timingMethod != 3) return budget;
    s_clock.swapInterval = s_settings.verticalSync ? 1 : 0;
    if (!s_settings.verticalSync || !fixedStep || targetFps <= 0) return budget;
    // Nearest integer, an exact half rounding down.
    const double ratio = s_settings.refreshRate / static_cast<double>(targetFps);
    const int32_t n = Real_ToIntClamped<int32_t>(std::ceil(ratio - 0.5));
    if (n < 5) {
        s_clock.swapInterval = std::max(s_clock.swapInterval, n);
        return 0;
    }
    return budget;
}

void Run_ResetFrameClock()
{
    const int64_t now = Timing_GetMicroseconds();
    s_clock = FrameClock();
    s_clock.previousReading = now;
    s_clock.frameStart = now;
    s_clock.secondStart = now;
    s_clock.lastFrameEnd = now;
}

int32_t Run_Frame()
{
    try {
        RunnerState& state = Runner_State();
        Nursery_Reset();

        int64_t now = Timing_GetMicroseconds();
        s_clock.previousReading = now;
        s_clock.frameStart = std::min(s_clock.frameStart, now);

        GameSpeed_Advance();
        if (GameSpeed_IsFixedStep()) {
            s_clock.targetFps = Real_ToIntClamped<int32_t>(GameSpeed_GetFPS());
            s_clock.fixedStep = true;
        } else {
            s_clock.targetFps = 60;
            s_clock.fixedStep = false;
        }

        int64_t budget = Run_FrameBudget(now - s_clock.frameStart, s_clock.targetFps, s_clock.fixedStep);
        s_clock.lastWait = 0;
        if (s_settings.frameWaitEnabled && s_settings.timingMethod != 2) {
            budget = Run_ApplyDisplayPacing(budget, s_clock.targetFps, s_clock.fixedStep);
            if (JobManager* jobs = JobManager_Get()) budget = jobs->RunWhileWaiting(budget);
            if (budget > 0) budget = Run_DrainDeferredDeletes(budget);
            s_clock.lastWait = budget;
            Timing_Delay(budget, true);
        }
        if (!state.running) return 60;

        // The next frame's budget counts from here.
        now = Timing_GetMicroseconds();
        CountFrame(now);

        int32_t result = GameSpeedAsInt();
        {
            Buffer_CreateLocks();
            MutexGuard frameLock(g_pBufferMutex);
            Audio_Tick();
            if (Run_Variables().debuggerPause) return result;

            GC_SetFrameTiming(s_clock.frameStart, s_clock.frameWorkTime);
            // A display reset counts down over frames, the window taking the
            // pending size meanwhile; at 1 the display is reset.
            WindowProcState& proc = Window_ProcState();
            if (proc.displayResetCountdown > 1) {
                --proc.displayResetCountdown;
                Display_ResetStep();
            } else if (proc.displayResetCountdown == 1) {
                GR_ResetDisplay();
                proc.displayResetCountdown = 0;
            }
            PresentationState& presentation = Presentation_State();
            presentation.gameSpeed = s_clock.targetFps;
            presentation.allowFrameSleep = s_settings.frameWaitEnabled;
            GR_D3D_StartFrame();
            Run_GameFrame();
            // VirtualKeys_DebugDraw's vertices wait for the draw batch to submit them.
            GR_D3D_EndFrame(Run_GetRoomState() < 0 && Run_Variables().drawingEnabled);
            if (GR_D3D_DeviceExists()) s_settings.refreshRate = presentation.refreshRate;
            s_clock.frameWorkTime = Timing_GetMicroseconds() - s_clock.frameStart;

            if (Run_ProcessRoomState()) return 60;
        }

        now = Timing_GetMicroseconds();
        int64_t interval;
        const int64_t measured = s_settings.timingMethod == 3 ? Display_MeasuredInterval() : -1;
        if (measured > 0)
            interval = measured;
        else if (s_clock.lastFrameEnd < 0)
            interval = 1000000 / (s_clock.targetFps > 0 ? s_clock.targetFps : 60);
        else
            interval = now - s_clock.lastFrameEnd;
        s_clock.deltaTime = interval;
        s_clock.lastFrameEnd = now;
        return result;
    } catch (const KVBSLException& exception) {
        Runner_UnhandledException(exception);
    }
}

void Run_GameFrame()
{
    if (s_gameFrameHook != nullptr) {
        s_gameFrameHook(&s_gameFrameContext);
        return;
    }
    RenderStateManager::ApplyAllStates();
    Game_ProcessPendingLoad();
    IO_Update();
    PauseEvent_Update();
    ++s_clock.gameFrames;
    // A game that runs only while focused neither steps nor draws behind
    // another window.
    if (s_settings.runOnlyWhileFocused && !SharedRunnerBlock_Get().hasFocus) return;

    Run_Update();
    if (RoomChangePending()) return;

    if (CRoom* room = Room_Current()) room->RemoveDestroyedInstances(false);
    // The room is drawn (its views placed on the way); without a device, or
    // with drawing switched off, only the views are placed.
    if (Run_Variables().drawingEnabled && Graphics_DeviceExists()) DrawRoom();
    else View_UpdateAll();
    UpdateActiveLists();
    ++Run_Variables().drawnFrames;

    if (!RoomChangePending()) GC_Collect(-1);
}

void Run_Update()
{
    CRoom* room = Room_Current();
    if (room == nullptr) return;

    bool timelineRunning = false;
    // Animation End handlers may make or destroy instances: the walk is over
    // the instances active when the step began.
    for (CInstance* i : ActiveInstances(room)) {
        if (i->m_instFlags & INSTANCE_FLAGS_GONE) continue;
        i->m_xPrevious = i->m_x;
        i->m_yPrevious = i->m_y;
        if (i->m_pPath != nullptr) i->m_pPath->pathPositionPrevious = i->m_pPath->pathPosition;
        i->AnimateStep();
        if (i->m_instFlags & INSTANCE_FLAG_TIMELINE_RUNNING) timelineRunning = true;
    }

    room->StepLayers();
    Run_StepEvents(EVENT_STEP_BEGIN);
    if (EndStage()) return;
    Network_Process();
    if (EndStage()) return;
    if (timelineRunning) {
        Run_TimelineStep();
        if (EndStage()) return;
    }
    TimeSource_UpdateAll();
    if (EndStage()) return;
    Run_AlarmEvents();
    if (EndStage()) return;
    Run_KeyboardEvents();
    if (EndStage()) return;
    Run_JoystickEvents();
    if (EndStage()) return;
    HandleMouse();
    if (EndStage()) return;
    Run_StepEvents(EVENT_STEP_NORMAL);
    if (EndStage()) return;
    if (Room_Current() != nullptr) MoveInstances(Room_Current());
    if (EndStage()) return;
    Run_BoundaryEvents();
    if (EndStage()) return;
    Run_ProcessAsyncQueue();
    if (EndStage()) return;
    HandleCollision();
    if (EndStage()) return;
    Run_StepEvents(EVENT_STEP_END);
    EndStage();
}

namespace {

bool GetFps(CInstance*, int32_t, RValue* out)
{
    RValue_SetReal(out, Run_GetFPS());
    return true;
}

bool GetRoom(CInstance*, int32_t, RValue* out)
{
    RValue_SetRefValue(out, REFTYPE_ROOM, Room_CurrentIndex());
    return true;
}

bool SetRoom(CInstance*, int32_t, RValue* value)
{
    Room_RequestGoto(RValue_ToInt32(value));
    return true;
}

bool GetTransitionKind(CInstance*, int32_t, RValue* out)
{
    RValue_SetReal(out, Run_Variables().transitionKind);
    return true;
}

// Room transitions are not drawn: the kind asked for is dropped with a note.
bool SetTransitionKind(CInstance*, int32_t, RValue* value)
{
    Run_Variables().transitionKind = static_cast<int32_t>(std::lround(RValue_ToReal(value)));
    g_pDebugConsole->Output(
        "BUG: Room transitions don't function well - setting to 0 - look at Variable_BuiltIn SV_TransitionKind() .\n");
    Run_Variables().transitionKind = 0;
    return true;
}

}  // namespace

namespace {
constexpr BuiltinVariableAccessors kVariables[] = {
    {"room", &GetRoom, &SetRoom},
    {"transition_kind", &GetTransitionKind, &SetTransitionKind},
    {"fps", &GetFps, nullptr},
};
}  // namespace

void Run_RegisterVariables()
{
    for (const BuiltinVariableAccessors& row : kVariables) Variable_BuiltIn_Add(row.name, row.getter, row.setter, 0);
}

const BuiltinVariableAccessors* Run_FindVariable(const char* name)
{
    return BuiltinVariableAccessors_Find(kVariables, static_cast<int32_t>(std::size(kVariables)), name);
}

namespace {

void PerformOnAll(int32_t type, int32_t number)
{
    Event_PerformListed(type, number, Event_TakeStamp(), [](CInstance*) { return true; });
}

bool ContainsMouse(CInstance* instance)
{
    float x = 0.0f, y = 0.0f;
    Input_MousePointFor(instance, &x, &y);
    return instance->CollidePoint(x, y, true);
}

}  // namespace

void Run_KeyboardEventKey(int32_t key) { PerformOnAll(EVENT_KEYBOARD, key); }
void Run_KeyPressEventKey(int32_t key) { PerformOnAll(EVENT_KEYPRESS, key); }
void Run_KeyReleaseEventKey(int32_t key) { PerformOnAll(EVENT_KEYRELEASE, key); }
void Run_MouseGlobalEvent(int32_t number) { PerformOnAll(EVENT_MOUSE, number); }
void Run_MouseEventAll(int32_t number) { PerformOnAll(EVENT_MOUSE, number); }

void Run_MouseInstanceEvent(int32_t number)
{
    Event_PerformListed(EVENT_MOUSE, number, Event_TakeStamp(), &ContainsMouse);
}

void Run_PerformInputEvent(int32_t type, int32_t number, bool pointTest)
{
    switch (type) {
    case EVENT_KEYBOARD: Run_KeyboardEventKey(number); return;
    case EVENT_KEYPRESS: Run_KeyPressEventKey(number); return;
    case EVENT_KEYRELEASE: Run_KeyReleaseEventKey(number); return;
    case EVENT_MOUSE:
        if (pointTest)
            Run_MouseInstanceEvent(number);
        else
            Run_MouseGlobalEvent(number);
        return;
    default: PerformOnAll(type, number); return;
    }
}

void Run_MouseEnterLeave()
{
    constexpr int32_t kEnter = 10;
    constexpr int32_t kLeave = 11;
    // Test every instance that has either event once (one made since the
    // last phase included): the state keeps this result and whether it
    // differs from the last one.
    const int64_t testStamp = Event_TakeStamp();
    std::unordered_set<const CInstance*> tested;
    for (int32_t number : {kEnter, kLeave}) {
        for (int32_t index : Object_EventList(EVENT_MOUSE, number)) {
            CObjectDef* object = Object_FindByIndex(index);
            if (object == nullptr) continue;
            for (CInstance* instance : object->m_ownInstances) {
                if (!Event_Passes(instance, testStamp) || !tested.insert(instance).second) continue;
                const uint16_t now = ContainsMouse(instance) ? 1 : 2;
                instance->m_mouseOverState = static_cast<uint16_t>((((instance->m_mouseOverState & 3) ^ now) << 2) | now);
            }
        }
    }
    // Bits 2 and 0: it changed and is inside now; bits 3 and 1: it changed
    // and is outside now.
    Event_PerformListed(EVENT_MOUSE, kEnter, Event_TakeStamp(),
                        [](CInstance* instance) { return (instance->m_mouseOverState & 0x5) == 0x5; });
    Event_PerformListed(EVENT_MOUSE, kLeave, Event_TakeStamp(),
                        [](CInstance* instance) { return (instance->m_mouseOverState & 0xA) == 0xA; });
}

void UpdateActiveLists()
{
    PendingChangeLists& pending = PendingChanges_Get();
    CRoom* room = Room_Current();
    if (room != nullptr) room->ApplyActivationChanges();
    pending.activationChanged.clear();
    std::vector<CInstance*> changed;
    changed.swap(pending.objectChanged);
    for (CInstance* instance : changed) instance->ApplyObjectChange();
    // Instances waiting for a layer are placed, those whose depth changed
    // follow it, and elements marked for removal go.
    if (room != nullptr) {
        Layer_ProcessStageChanges(room, &pending.waitingForLayer, &pending.depthChanged);
    } else {
        pending.waitingForLayer.clear();
        pending.depthChanged.clear();
    }
    // The end-of-stage clean-up: destroyed instances leave the room once
    // the lists are settled.
    Run_EndStage();
    Audio_SubTick();
}

int32_t Run_GetFPS() { return s_clock.fps; }
int64_t Run_GetDeltaTime() { return s_clock.deltaTime; }
int64_t Run_GetFrameCounter() { return s_clock.frameCounter; }
int64_t Run_GetGameFrameCounter() { return s_clock.gameFrames; }
void Run_SetGameFrameCounter(int64_t count) { s_clock.gameFrames = count; }
int64_t Run_GetLastFrameWait() { return s_clock.lastWait; }
int32_t Run_GetSwapInterval() { return s_clock.swapInterval; }
int64_t Run_GetFrameWorkTime() { return s_clock.frameWorkTime; }
void Run_SetGameFrameHook(GameFrameHook hook) { s_gameFrameHook = hook; }
uint8_t* Run_GetGameFrameContext() { return &s_gameFrameContext; }
