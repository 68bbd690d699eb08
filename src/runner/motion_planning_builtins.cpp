#include "runner/motion_planning_builtins.h"

#include "runtime/builtin_args.h"
#include "runtime/error.h"
#include "runtime/function_registry.h"
#include "runtime/instance.h"
#include "runtime/object_base.h"
#include "world/path_asset.h"

// Only path_start and path_end are registered here so far; the planners and
// the motion grids join this block when they are built.
namespace {

bool IsInstance(const CInstance* self) { return self != nullptr && self->m_kind == OBJECT_KIND_INSTANCE; }

BUILTIN(F_PathStart)
{
    if (!IsInstance(self)) {
        Error_Raise("path_start :: function cannot be called from outside the scope of an instance");
        return;
    }
    const int32_t path = Arg_GetRefIndex(args, 0, REFTYPE_PATH, PathAsset_Count(), nullptr, false, false);
    const float speed = KVGF(args, 1);
    const int32_t endAction = KVGI32(args, 2);
    const bool absolute = KVGB(args, 3);
    self->StartPath(path, speed, 1.0f, 0.0f, !absolute, endAction);
}

BUILTIN(F_PathEnd)
{
    if (!IsInstance(self)) {
        Error_Raise("path_end :: function cannot be called from outside the scope of an instance");
        return;
    }
    self->StartPath(-1, 0.0f, 1.0f, 0.0f, false, PATH_ACTION_STOP);
}

}  // namespace

void Function_MotionPlanning_AddRows()
{
    Function_Add("path_start", F_PathStart, 4, true);
    Function_Add("path_end", F_PathEnd, 0, true);
}
