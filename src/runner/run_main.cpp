#include "runner/run_main.h"

#include <thread>

#include "runner/game_speed.h"
#include "runner/graphics_device.h"
#include "runner/main_window.h"
#include "runner/runner_state.h"
#include "runner/startup.h"
#include "runner/timing.h"
#include "runtime/console.h"
#include "runtime/object_event_lists.h"
#include "runtime/runner_hooks.h"

namespace {
int64_t s_frameStart = 0;
int64_t s_lastFrameEnd = 0;
}  // namespace

void Run_Start()
{
    RunnerState& state = Runner_State();
    if (!state.running) state.running = true;
    Run_Variables().debuggerPause = false;
    // The objects are complete now: each event phase gets its object list.
    Object_BuildEventLists();
    s_frameStart = Timing_GetMicroseconds();
    Window_ProcessMessages();
    g_pMainConsole->Output("**********************************.\n");
    g_pMainConsole->Output("Entering main loop.\n");
    g_pMainConsole->Output("**********************************.\n");
    s_lastFrameEnd = Timing_GetMicroseconds();
}

void Run_Frame()
{
    RunnerState& state = Runner_State();
    s_frameStart = Timing_GetMicroseconds();
    GameSpeed_Advance();
    GR_D3D_StartFrame();
    GR_D3D_EndFrame(true);
    ++Run_Variables().drawnFrames;
    int32_t request = Run_GetRoomState();
    if (request == -100 || request == ROOM_STATE_END_AT_ONCE) {
        state.running = false;
        Run_SetRoomState(ROOM_STATE_NONE);
    }
    // The wait: the rest of one frame at the set speed.
    if (GameSpeed_IsFixedStep() && GameSpeed_GetSpeed() > 0.0) {
        int64_t budget = static_cast<int64_t>(1000000.0 / GameSpeed_GetSpeed()) - (Timing_GetMicroseconds() - s_frameStart);
        if (budget > 1000000) budget = 1000000;
        if (budget > 0) std::this_thread::sleep_for(std::chrono::microseconds(budget));
    }
    s_lastFrameEnd = Timing_GetMicroseconds();
}

void Run_EndGame() { Runner_State().running = false; }
