#include "runner/resource_builtins.h"

#include "assets/fonts/font_builtins.h"
#include "world/path_builtins.h"
#include "world/room_asset_builtins.h"
#include "world/timeline_builtins.h"

void Function_Resource_Init()
{
    // font_set_cache_size, font_exists ... font_delete.
    Font_RegisterResourceBuiltins();
    // path_exists ... path_shift, then timeline_exists ... timeline_max_moment.
    Path_RegisterResourceBuiltins();
    TimeLine_RegisterResourceBuiltins();
    // room_add, room_duplicate, room_assign.
    Room_RegisterAssetBuiltins();
}
