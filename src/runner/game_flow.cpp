#include "runner/game_flow.h"

#include "runner/data_file.h"
#include "runner/room_state.h"
#include "runner/runner_state.h"
#include "runner/startup.h"
#include "runtime/code_object.h"
#include "runtime/console.h"
#include "runtime/error.h"
#include "runtime/gc.h"
#include "runtime/runner_hooks.h"
#include "runtime/rvalue.h"
#include "runtime/script_api.h"

namespace {

bool s_ending = false;
bool s_gameEndRan = false;
bool s_debuggerRestart = false;

bool GameEnding()
{
    const int32_t state = Run_GetRoomState();
    return state == ROOM_STATE_END || state == ROOM_STATE_END_AT_ONCE;
}

void RunGameEndCode()
{
    KVObjectBase* global = GC_GlobalObject();
    for (int32_t index : Game_Loaded().gameEndCode) {
        CCode code(index, 0);
        RValue result;
        RValue_InitUndefined(&result);
        try {
            Code_ExecuteReportErrors(global, global, &code, &result, 0);
        } catch (...) {
            RValue_Release(&result);
            throw;
        }
        RValue_Release(&result);
    }
}

}  // namespace

void Room_RequestGoto(int32_t room)
{
    if (GameEnding()) {
        g_pErrorConsole->Output("Unable to change room when exiting the game\n");
        return;
    }
    Run_Variables().transitionKind = 0;
    if (Room_Exists(room)) {
        Run_SetRoomState(room);
        return;
    }
    Run_SetRoomState(ROOM_STATE_END_AT_ONCE);
    Error_Raise("Unexisting room number: %d", room);
}

void Room_GotoNext()
{
    const int32_t current = Room_CurrentIndex();
    if (current == Room_Last() || Room_Next(current) < 0) {
        Error_Raise("Moving to next room after the last room.");
        Run_SetRoomState(ROOM_STATE_END_AT_ONCE);
        return;
    }
    Room_RequestGoto(Room_Next(current));
}

void Room_GotoPrevious()
{
    const int32_t current = Room_CurrentIndex();
    if (current == Room_First() || Room_Previous(current) < 0) {
        Error_Raise("Moving to previous room before the first room.");
        Run_SetRoomState(ROOM_STATE_END_AT_ONCE);
        return;
    }
    Room_RequestGoto(Room_Previous(current));
}

void Run_RequestRestart() { Run_SetRoomState(ROOM_STATE_RESTART); }

void Run_RequestEnd()
{
    if (s_debuggerRestart) return;
    s_ending = true;
    if (!s_gameEndRan) {
        // The list runs once per run of the game, even when an entry ends it
        // with an error.
        s_gameEndRan = true;
        try {
            RunGameEndCode();
        } catch (...) {
            s_ending = false;
            Run_SetRoomState(ROOM_STATE_END);
            throw;
        }
    }
    s_ending = false;
    Run_SetRoomState(ROOM_STATE_END);
}

void Run_SetDebuggerRestart(bool restarting) { s_debuggerRestart = restarting; }
void Run_ResetGameEnd()
{
    s_gameEndRan = false;
    s_ending = false;
}

bool Run_IsEnding() { return s_ending; }
