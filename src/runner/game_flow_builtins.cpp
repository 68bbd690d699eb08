#include "runner/game_flow_builtins.h"

#include "runner/data_file.h"
#include "runner/game_state.h"
#include "runner/room_state.h"
#include "runner/runner_state.h"
#include "runner/startup.h"
#include "runtime/builtin_args.h"
#include "runtime/code_object.h"
#include "runtime/console.h"
#include "runtime/error.h"
#include "runtime/function_registry.h"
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

// A room argument: a room reference by its index, else a number.
int32_t RoomArgument(RValue* args, int n)
{
    if (RValue_Kind(&args[n]) == VALUE_REF) return Ref_Index(&args[n]);
    return KVGI32(args, n);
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

BUILTIN(F_RoomGoto) { Room_RequestGoto(RoomArgument(args, 0)); }
BUILTIN(F_RoomGotoNext) { Room_GotoNext(); }
BUILTIN(F_RoomGotoPrevious) { Room_GotoPrevious(); }
BUILTIN(F_RoomRestart) { Room_RequestGoto(Room_CurrentIndex()); }
BUILTIN(F_GameRestart) { Run_RequestRestart(); }

BUILTIN(F_GameEnd)
{
    RunnerState& state = Runner_State();
    if (argc > 0) state.exitCode = KVGI32(args, 0);
    if (s_ending) return;
    Run_RequestEnd();
    g_pMainConsole->Output("###game_end###%d\n", state.exitCode);
}

BUILTIN(F_GameSave)
{
    RValue_InitBool(result, Game_Save(KVGS(args, 0)));
}

// The load itself happens after the frame (room state -300).
BUILTIN(F_GameLoad)
{
    Game_SetPendingLoadName(KVGS(args, 0));
    Run_SetRoomState(ROOM_STATE_LOAD);
}

BUILTIN(F_GameSaveBuffer)
{
    RValue_InitBool(result, Game_SaveBuffer(KVGI32(args, 0)));
}

BUILTIN(F_GameLoadBuffer)
{
    RValue_InitBool(result, Game_LoadBuffer(KVGI32(args, 0)));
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

void Function_Game_Init()
{
    Function_Add("room_goto", F_RoomGoto, 1, true);
    Function_Add("room_goto_next", F_RoomGotoNext, 0, true);
    Function_Add("room_goto_previous", F_RoomGotoPrevious, 0, true);
    Function_Add("room_restart", F_RoomRestart, 0, true);
    Function_Add("game_end", F_GameEnd, -1, true);
    Function_Add("game_restart", F_GameRestart, 0, true);
    Function_Add("game_save", F_GameSave, 1, true);
    Function_Add("game_load", F_GameLoad, 1, true);
    Function_Add("game_save_buffer", F_GameSaveBuffer, 1, true);
    Function_Add("game_load_buffer", F_GameLoadBuffer, 1, true);
}
