#include "world/path_draw_builtins.h"

#include "runtime/builtin_args.h"
#include "runtime/error.h"
#include "world/path_asset.h"

BUILTIN(F_DrawPath)
{
    const CPath* path = PathAsset_Get(Arg_GetRef(args, 0, REFTYPE_PATH, false));
    if (path == nullptr) {
        Error_Raise("Trying to drawn non-existing path.");
        return;
    }
    // Absolute: at the path's own coordinates (x and y are not read).
    const bool absolute = KVGB(args, 3);
    if (absolute) path->Draw(0, 0, true);
    else path->Draw(KVGF(args, 1), KVGF(args, 2), false);
}
