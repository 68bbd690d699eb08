#include "world/room_asset_builtins.h"

#include "runtime/builtin_args.h"
#include "runtime/builtin_signature.h"
#include "runtime/error.h"
#include "runtime/function_registry.h"
#include "runtime/rvalue.h"
#include "world/instance_lists.h"

namespace {

// A room argument range-checked against the room slots.
int32_t RoomIndex(RValue* args, int n)
{
    return Arg_GetRefIndex(args, n, REFTYPE_ROOM, Room_Count(), nullptr, false, false);
}

BUILTIN(F_RoomAdd) { RValue_SetRefValue(result, REFTYPE_ROOM, Room_AddBlank()); }

// An empty source slot gives the room reference -1.
BUILTIN(F_RoomDuplicate) { RValue_SetRefValue(result, REFTYPE_ROOM, Room_Duplicate(RoomIndex(args, 0))); }

BUILTIN(F_RoomAssign)
{
    const int32_t target = RoomIndex(args, 0);
    const int32_t source = RoomIndex(args, 1);
    if (!Room_Assign(target, source)) Error_Raise("Error assigning a room.");
}

}  // namespace

void Room_RegisterAssetBuiltins()
{
    Function_Add("room_add", F_RoomAdd, 0, true);
    Function_Add("room_duplicate", F_RoomDuplicate, 1, true);
    Function_Add("room_assign", F_RoomAssign, 2, true);
}
