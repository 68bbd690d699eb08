// The frame: pacing to the game speed (the budget and the wait), the game
// frame with its phases, the step with its fixed order of event stages, and
// the clean-up between stages. The room-state machine that runs after each
// frame is room_state.h.
#pragma once

#include <cstdint>

#include "runner/room_state.h"
#include "runtime/builtin_variables.h"

// What the frame wait depends on besides the game speed clock.
struct FrameSettings {
    // display_set_timing_method: 0..3; 2 never waits.
    int32_t timingMethod = 1;
    // False while something else paces the frames (the wallpaper timer).
    bool frameWaitEnabled = true;
    double refreshRate = 60.0;
    // The device has no swap interval to hand the pacing to, so the timed
    // wait paces every frame unless vertical sync is asked for.
    bool verticalSync = false;
    bool syncOverride = false;
    // The game option (option word bit 15) that stops the step and the
    // drawing while the main window is not the active one.
    bool runOnlyWhileFocused = false;
};
FrameSettings& Run_FrameSettings();
// Sets the timing method and the game speed clock's fixed-step flag with it.
void Run_SetTimingMethod(int32_t method);

// The wait a frame has left at `targetFps` after `spent` microseconds of
// work: 0 without a fixed step, at most one second.
int64_t Run_FrameBudget(int64_t spent, int32_t targetFps, bool fixedStep);
// The display's part of the wait for timing methods 1 and 3: with vertical
// sync, a game speed that needs fewer than 5 refreshes per frame is paced by
// presenting every n-th refresh and the timed wait drops to 0. Writes the
// swap interval; returns the budget left for the timed wait.
int64_t Run_ApplyDisplayPacing(int64_t budget, int32_t targetFps, bool fixedStep);

// One frame; the frames per second to pace by (60 once the game has ended).
int32_t Run_Frame();
void Run_GameFrame();
// The step: the event stages in their fixed order; it stops after the stage
// in which a room change was asked for.
void Run_Update();
// Adds the frame loop's and the room flow's built-in variables: fps
// (read-only), room (writing it asks for that room) and transition_kind.
// (delta_time is an instance row that reads Run_GetDeltaTime.)
void Run_RegisterVariables();
// The accessors of one of those rows, for the global registration's order.
const BuiltinVariableAccessors* Run_FindVariable(const char* name);
// Keyboard (5), Key Press (9) and Key Release (10) event `key` on every
// eligible instance of every object that has it, in the event list's order.
void Run_KeyboardEventKey(int32_t key);
void Run_KeyPressEventKey(int32_t key);
void Run_KeyReleaseEventKey(int32_t key);
// Mouse event `number` on every eligible instance, wherever the pointer is;
// the joystick phase fires through the twin.
void Run_MouseGlobalEvent(int32_t number);
void Run_MouseEventAll(int32_t number);
// Mouse event `number` on the eligible instances whose mask holds the mouse
// point of their collision space (Input_MousePointFor).
void Run_MouseInstanceEvent(int32_t number);
// The performer the keyboard and mouse phases reach those through once the
// start-up has installed it: `pointTest` picks the instance form.
void Run_PerformInputEvent(int32_t type, int32_t number, bool pointTest);
// Mouse enter and leave: every instance with either event has its mask
// tested against the mouse point once; Mouse Enter then runs on those that
// came over it since the last test, Mouse Leave on those that left it.
void Run_MouseEnterLeave();
// Between stages: activation and object changes, destroyed instances, the
// instances waiting for a layer.
void UpdateActiveLists();

// Takes the clock readings the frame loop counts from (the start of running).
void Run_ResetFrameClock();
// Frames completed in the last whole second of the clock.
int32_t Run_GetFPS();
// Microseconds between the ends of the last two frames.
int64_t Run_GetDeltaTime();
// Frames run since the start.
int64_t Run_GetFrameCounter();
// Game frames run (the count a saved game keeps).
int64_t Run_GetGameFrameCounter();
void Run_SetGameFrameCounter(int64_t count);
// The timed wait of the last frame in microseconds (0: none ran).
int64_t Run_GetLastFrameWait();
// Presents per frame handed to the display.
int32_t Run_GetSwapInterval();
// From the frame start to the end of the last present; -1 before the first.
int64_t Run_GetFrameWorkTime();

// A function that replaces the game frame (the rollback layer), with the
// address of the context byte kept for it.
using GameFrameHook = void (*)(uint8_t* context);
void Run_SetGameFrameHook(GameFrameHook hook);
uint8_t* Run_GetGameFrameContext();
