#include "runner/game_flow_builtins.h"

#include <cmath>
#include <string>

#include "assets/sprite.h"
#include "data/files/file_roots.h"
#include "platform/system/clock.h"
#include "runner/game_flow.h"
#include "runner/game_state.h"
#include "runner/motion_planning_builtins.h"
#include "runner/room_state.h"
#include "runner/runner_state.h"
#include "runner/startup.h"
#include "runner/timing.h"
#include "runtime/builtin_args.h"
#include "runtime/console.h"
#include "runtime/error.h"
#include "runtime/function_registry.h"
#include "runtime/runner_hooks.h"
#include "runtime/rvalue.h"
#include "world/collision_builtins.h"
#include "world/instance_builtins.h"
#include "world/motion_builtins.h"

namespace {

GameChangeLauncher s_launcher = nullptr;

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

BUILTIN(F_RoomNext)
{
    const int32_t room = RoomArgument(args, 0);
    const bool none = !Room_Exists(room) || room == Room_Last();
    RValue_SetRefValue(result, REFTYPE_ROOM, none ? -1 : Room_Next(room));
}

BUILTIN(F_RoomPrevious)
{
    const int32_t room = RoomArgument(args, 0);
    const bool none = !Room_Exists(room) || room == Room_First();
    RValue_SetRefValue(result, REFTYPE_ROOM, none ? -1 : Room_Previous(room));
}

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

// The buffer forms give no result.
BUILTIN(F_GameSaveBuffer) { Game_SaveBuffer(KVGI32(args, 0)); }
BUILTIN(F_GameLoadBuffer) { Game_LoadBuffer(KVGI32(args, 0)); }

BUILTIN(F_GameChange)
{
    if (LiveWallpaper_Active()) {
        Error_Raise("Error :: %s invalid in a Live Wallpaper\n", "game_change");
        return;
    }
    Runner_ChangeGame(KVGS(args, 0), KVGS(args, 1));
}

// Not precise: the engine clock's wait, capped at 3 seconds, none for 0 or less.
BUILTIN(F_Sleep)
{
    const double ms = KVGR(args, 0);
    if (!(ms > 0.0)) return;
    const double us = std::min(ms * 1000.0, 3.0e6);
    Timing_Sleep(static_cast<int64_t>(us), false);
}

BUILTIN(F_SchedulerResolutionSet) { Timing_SetSchedulerResolution(KVGI32(args, 0)); }
BUILTIN(F_SchedulerResolutionGet) { RValue_InitReal(result, Timing_GetSchedulerResolution()); }

BUILTIN(F_SphereIsVisible)
{
    RValue_InitBool(result, Sprite_SphereInView(KVGF(args, 0), KVGF(args, 1), KVGF(args, 2), KVGF(args, 3), false));
}

}  // namespace

void Runner_SetGameChangeLauncher(GameChangeLauncher launcher) { s_launcher = launcher; }

void Runner_ChangeGame(const char* workingDirectory, const char* parameters)
{
    const int32_t code = s_launcher != nullptr ? s_launcher(workingDirectory, parameters) : -1;
    if (code != 0) g_pMainConsole->Output("CreateProcess() failed with error code: 0x%x\n", static_cast<unsigned>(code));
}

void Function_Game_Init()
{
    Function_Add("move_random", F_MoveRandom, 2, true);
    Function_Add("place_free", F_PlaceFree, 2, true);
    Function_Add("place_empty", F_PlaceEmpty, 2, true);
    Function_Add("place_meeting", F_PlaceMeeting, 3, true);
    Function_Add("place_snapped", F_PlaceSnapped, 2, true);
    Function_Add("move_snap", F_MoveSnap, 2, true);
    Function_Add("move_towards_point", F_MoveTowardsPoint, 3, true);
    Function_Add("move_contact_solid", F_MoveContactSolid, 2, true);
    Function_Add("move_contact_all", F_MoveContactAll, 2, true);
    Function_Add("move_outside_solid", F_MoveOutsideSolid, 2, true);
    Function_Add("move_outside_all", F_MoveOutsideAll, 2, true);
    Function_Add("move_and_collide", F_MoveAndCollide, 5, true);
    Function_Add("move_bounce_solid", F_MoveBounceSolid, 1, true);
    Function_Add("move_bounce_all", F_MoveBounceAll, 1, true);
    Function_Add("move_wrap", F_MoveWrap, 3, true);
    Function_Add("motion_set", F_MotionSet, 2, true);
    Function_Add("motion_add", F_MotionAdd, 2, true);
    Function_Add("distance_to_point", F_DistanceToPoint, 2, true);
    Function_Add("distance_to_object", F_DistanceToObject, 1, true);
    Function_Add("sphere_is_visible", F_SphereIsVisible, 4, true);
    // path_start … mp_grid_to_ds_grid: the 23 path and planning rows.
    Function_MotionPlanning_AddRows();
    Function_Add("collision_point", F_CollisionPoint, 5, true);
    Function_Add("collision_point_list", F_CollisionPointList, 7, true);
    Function_Add("collision_rectangle", F_CollisionRectangle, 7, true);
    Function_Add("collision_rectangle_list", F_CollisionRectangleList, 9, true);
    Function_Add("collision_circle", F_CollisionCircle, 6, true);
    Function_Add("collision_circle_list", F_CollisionCircleList, 8, true);
    Function_Add("collision_ellipse", F_CollisionEllipse, 7, true);
    Function_Add("collision_ellipse_list", F_CollisionEllipseList, 9, true);
    Function_Add("collision_line", F_CollisionLine, 7, true);
    Function_Add("collision_line_list", F_CollisionLineList, 9, true);
    Function_Add("instance_find", F_InstanceFind, 2, true);
    Function_Add("instance_exists", F_InstanceExists, 1, true);
    Function_Add("instance_number", F_InstanceNumber, 1, true);
    Function_Add("instance_position", F_InstancePosition, 3, true);
    Function_Add("instance_position_list", F_InstancePositionList, 4, true);
    Function_Add("instance_nearest", F_InstanceNearest, 3, true);
    Function_Add("instance_furthest", F_InstanceFurthest, 3, true);
    Function_Add("instance_place", F_InstancePlace, 3, true);
    Function_Add("instance_place_list", F_InstancePlaceList, 5, true);
    Function_Add("instance_create_depth", F_InstanceCreateDepth, -1, true);
    Function_Add("instance_create_layer", F_InstanceCreateLayer, -1, true);
    Function_Add("instance_copy", F_InstanceCopy, 1, true);
    Function_Add("instance_change", F_InstanceChange, 2, true);
    Function_Add("instance_destroy", F_InstanceDestroy, -1, true);
    Function_Add("position_empty", F_PositionEmpty, 2, true);
    Function_Add("position_meeting", F_PositionMeeting, 3, true);
    Function_Add("position_destroy", F_PositionDestroy, 2, true);
    Function_Add("position_change", F_PositionChange, 4, true);
    Function_Add("instance_id_get", F_InstanceIdGet, 1, true);
    Function_Add("instance_deactivate_all", F_InstanceDeactivateAll, 1, true);
    Function_Add("instance_deactivate_object", F_InstanceDeactivateObject, 1, true);
    Function_Add("instance_deactivate_region", F_InstanceDeactivateRegion, 6, true);
    Function_Add("instance_activate_all", F_InstanceActivateAll, 0, true);
    Function_Add("instance_activate_object", F_InstanceActivateObject, 1, true);
    Function_Add("instance_activate_region", F_InstanceActivateRegion, 5, true);
    Function_Add("room_goto", F_RoomGoto, 1, true);
    Function_Add("room_goto_previous", F_RoomGotoPrevious, 0, true);
    Function_Add("room_goto_next", F_RoomGotoNext, 0, true);
    Function_Add("room_previous", F_RoomPrevious, 1, true);
    Function_Add("room_next", F_RoomNext, 1, true);
    Function_Add("room_restart", F_RoomRestart, 0, true);
    Function_Add("game_end", F_GameEnd, -1, true);
    Function_Add("game_restart", F_GameRestart, 0, true);
    Function_Add("game_load", F_GameLoad, 1, true);
    Function_Add("game_save", F_GameSave, 1, true);
    Function_Add("game_save_buffer", F_GameSaveBuffer, 1, true);
    Function_Add("game_load_buffer", F_GameLoadBuffer, 1, true);
    Function_Add("game_change", F_GameChange, 2, true);
    Function_Add("sleep", F_Sleep, 1, true);
    Function_Add("scheduler_resolution_set", F_SchedulerResolutionSet, 1, true);
    Function_Add("scheduler_resolution_get", F_SchedulerResolutionGet, 0, true);
    Function_Add("point_in_rectangle", F_PointInRectangle, 6, true);
    Function_Add("point_in_triangle", F_PointInTriangle, 8, true);
    Function_Add("point_in_circle", F_PointInCircle, 5, true);
    Function_Add("rectangle_in_rectangle", F_RectangleInRectangle, 8, true);
    Function_Add("rectangle_in_triangle", F_RectangleInTriangle, 10, true);
    Function_Add("rectangle_in_circle", F_RectangleInCircle, 7, true);
}
