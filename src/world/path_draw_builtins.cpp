#include "world/path_draw_builtins.h"

#include <vector>

#include "graphics/primitives.h"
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
    const std::vector<PathPoint> points =
        absolute ? path->DrawPoints(0, 0, true) : path->DrawPoints(KVGF(args, 1), KVGF(args, 2), false);
    std::vector<float> xy;
    xy.reserve(points.size() * 2);
    for (const PathPoint& p : points) {
        xy.push_back(p.x);
        xy.push_back(p.y);
    }
    GR_Draw_LineStrip(xy.data(), static_cast<int32_t>(points.size()));
}
