#include "runner/game_flow_builtins.h"

#include "runner/game_flow.h"
#include "runner/game_state.h"
#include "runner/motion_planning_builtins.h"
#include "runner/room_state.h"
#include "runner/runner_state.h"
#include "runner/startup.h"
#include "runtime/builtin_args.h"
#include "runtime/console.h"
#include "runtime/error.h"
#include "runtime/function_registry.h"
#include "runtime/runner_hooks.h"
#include "runtime/rvalue.h"

namespace {

// A room argument: a room reference by its index, else a number.
int32_t RoomArgument(RValue* args, int n)
{
    if (RValue_Kind(&args[n]) == VALUE_REF) return Ref_Index(&args[n]);
    return KVGI32(args, n);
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
    if (Run_IsEnding()) return;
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
    Function_MotionPlanning_AddRows();
}
