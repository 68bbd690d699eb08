#include "runner/motion_planning_builtins.h"

#include "runtime/builtin_args.h"
#include "runtime/builtin_signature.h"
#include "runtime/error.h"
#include "runtime/function_registry.h"
#include "runtime/instance.h"
#include "runtime/object_base.h"
#include "runtime/rvalue.h"
#include "world/instance_lists.h"
#include "world/motion_grid.h"
#include "world/motion_planning.h"
#include "world/path_asset.h"

namespace {

constexpr int32_t kAll = -3;

bool IsInstance(const CInstance* self) { return self != nullptr && self->m_kind == OBJECT_KIND_INSTANCE; }

// The id an argument names: an instance by its id, a reference by its
// index, anything else read as an integer.
int32_t IdOf(RValue* args, int n)
{
    RValue* v = &args[n];
    if (RValue_Kind(v) == VALUE_OBJECT && v->obj != nullptr && v->obj->m_kind == OBJECT_KIND_INSTANCE)
        return static_cast<CInstance*>(v->obj)->m_id;
    if (RValue_Kind(v) == VALUE_REF) return Ref_Index(v);
    return KVGI32(args, n);
}

// The planners' answers are reals 1 or 0.
void SetTruth(RValue* result, bool truth) { RValue_SetReal(result, truth ? 1 : 0); }

// The planners move the calling instance.
bool RequireSelf(CInstance* self)
{
    if (IsInstance(self)) return true;
    Error_Raise("current self is not an instance");
    return false;
}

// The path a path form writes into; null (after the error) when none.
CPath* PathArgument(RValue* args, int n)
{
    CPath* path = PathAsset_Get(Arg_GetRef(args, n, REFTYPE_PATH, true));
    if (path == nullptr) Error_Raise("Trying to assign to a non-existing path.");
    return path;
}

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
    self->StartPath(-1, 0.0f, 1.0f, 0.0f, false, 0);
}

BUILTIN(F_MpLinearStep)
{
    if (!RequireSelf(self)) return;
    SetTruth(result, MpLinearStep(self, KVGF(args, 0), KVGF(args, 1), KVGF(args, 2), kAll, KVGB(args, 3)));
}

BUILTIN(F_MpLinearStepObject)
{
    if (!RequireSelf(self)) return;
    SetTruth(result, MpLinearStep(self, KVGF(args, 0), KVGF(args, 1), KVGF(args, 2), IdOf(args, 3), true));
}

BUILTIN(F_MpLinearPath)
{
    CPath* path = PathArgument(args, 0);
    if (path == nullptr || !RequireSelf(self)) return;
    SetTruth(result, MpLinearPath(self, path, KVGF(args, 1), KVGF(args, 2), KVGF(args, 3), kAll, KVGB(args, 4)));
}

BUILTIN(F_MpLinearPathObject)
{
    CPath* path = PathArgument(args, 0);
    if (path == nullptr || !RequireSelf(self)) return;
    SetTruth(result, MpLinearPath(self, path, KVGF(args, 1), KVGF(args, 2), KVGF(args, 3), IdOf(args, 4), true));
}

BUILTIN(F_MpPotentialSettings)
{
    MpPotential_SetSettings(KVGF(args, 0), KVGF(args, 1), KVGF(args, 2), KVGB(args, 3));
}

BUILTIN(F_MpPotentialStep)
{
    if (!RequireSelf(self)) return;
    SetTruth(result, MpPotentialStep(self, KVGF(args, 0), KVGF(args, 1), KVGF(args, 2), kAll, KVGB(args, 3)));
}

BUILTIN(F_MpPotentialStepObject)
{
    if (!RequireSelf(self)) return;
    SetTruth(result, MpPotentialStep(self, KVGF(args, 0), KVGF(args, 1), KVGF(args, 2), IdOf(args, 3), true));
}

BUILTIN(F_MpPotentialPath)
{
    CPath* path = PathArgument(args, 0);
    if (path == nullptr || !RequireSelf(self)) return;
    SetTruth(result, MpPotentialPath(self, path, KVGF(args, 1), KVGF(args, 2), KVGF(args, 3), KVGF(args, 4),
                                     kAll, KVGB(args, 5)));
}

BUILTIN(F_MpPotentialPathObject)
{
    CPath* path = PathArgument(args, 0);
    if (path == nullptr || !RequireSelf(self)) return;
    SetTruth(result, MpPotentialPath(self, path, KVGF(args, 1), KVGF(args, 2), KVGF(args, 3), KVGF(args, 4),
                                     IdOf(args, 5), true));
}

BUILTIN(F_MpGridCreate)
{
    RValue_SetReal(result, MpGrid_Create(KVGI32(args, 0), KVGI32(args, 1), KVGI32(args, 2), KVGI32(args, 3),
                                         KVGI32(args, 4), KVGI32(args, 5)));
}

BUILTIN(F_MpGridDestroy) { MpGrid_Destroy(KVGI32(args, 0)); }
BUILTIN(F_MpGridClearAll) { MpGrid_ClearAll(KVGI32(args, 0)); }
BUILTIN(F_MpGridClearCell) { MpGrid_ClearCell(KVGI32(args, 0), KVGI32(args, 1), KVGI32(args, 2)); }
BUILTIN(F_MpGridAddCell) { MpGrid_AddCell(KVGI32(args, 0), KVGI32(args, 1), KVGI32(args, 2)); }

BUILTIN(F_MpGridClearRectangle)
{
    MpGrid_ClearRectangle(KVGI32(args, 0), KVGI32(args, 1), KVGI32(args, 2), KVGI32(args, 3), KVGI32(args, 4));
}

BUILTIN(F_MpGridGetCell)
{
    RValue_SetReal(result, MpGrid_GetCell(KVGI32(args, 0), KVGI32(args, 1), KVGI32(args, 2)));
}

BUILTIN(F_MpGridAddRectangle)
{
    MpGrid_AddRectangle(KVGI32(args, 0), KVGI32(args, 1), KVGI32(args, 2), KVGI32(args, 3), KVGI32(args, 4));
}

BUILTIN(F_MpGridAddInstances)
{
    const int32_t grid = KVGI32(args, 0);
    const int32_t target = IdOf(args, 1);
    const bool precise = KVGB(args, 2);
    if (MpGrid_Get(grid) == nullptr) return;
    for (CInstanceIterator it(target, self, other); CInstance* instance = it.Get(); it.Next())
        MpGrid_AddInstance(grid, instance, precise);
}

BUILTIN(F_MpGridPath)
{
    const int32_t grid = KVGI32(args, 0);
    CPath* path = PathArgument(args, 1);
    if (path == nullptr) return;
    SetTruth(result, MpGrid_Path(grid, path, KVGI32(args, 2), KVGI32(args, 3), KVGI32(args, 4),
                                 KVGI32(args, 5), KVGB(args, 6)));
}

BUILTIN(F_MpGridDraw) { MpGrid_Draw(KVGI32(args, 0)); }
// Registered with one argument, called with two: a missing destination names
// no grid.
BUILTIN(F_MpGridToDsGrid) { MpGrid_ToDsGrid(KVGI32(args, 0), argc > 1 ? KVGI32(args, 1) : -1); }

}  // namespace

void Function_MotionPlanning_AddRows()
{
    Function_Add("path_start", F_PathStart, 4, true);
    Function_Add("path_end", F_PathEnd, 0, true);
    Function_Add("mp_linear_step", F_MpLinearStep, 4, true);
    Function_Add("mp_linear_path", F_MpLinearPath, 5, true);
    Function_Add("mp_linear_step_object", F_MpLinearStepObject, 4, true);
    Function_Add("mp_linear_path_object", F_MpLinearPathObject, 5, true);
    Function_Add("mp_potential_settings", F_MpPotentialSettings, 4, true);
    Function_Add("mp_potential_step", F_MpPotentialStep, 4, true);
    Function_Add("mp_potential_path", F_MpPotentialPath, 6, true);
    Function_Add("mp_potential_step_object", F_MpPotentialStepObject, 4, true);
    Function_Add("mp_potential_path_object", F_MpPotentialPathObject, 6, true);
    Function_Add("mp_grid_create", F_MpGridCreate, 6, true);
    Function_Add("mp_grid_destroy", F_MpGridDestroy, 1, true);
    Function_Add("mp_grid_clear_all", F_MpGridClearAll, 1, true);
    Function_Add("mp_grid_clear_cell", F_MpGridClearCell, 3, true);
    Function_Add("mp_grid_clear_rectangle", F_MpGridClearRectangle, 5, true);
    Function_Add("mp_grid_add_cell", F_MpGridAddCell, 3, true);
    Function_Add("mp_grid_get_cell", F_MpGridGetCell, 3, true);
    Function_Add("mp_grid_add_rectangle", F_MpGridAddRectangle, 5, true);
    Function_Add("mp_grid_add_instances", F_MpGridAddInstances, 3, true);
    Function_Add("mp_grid_path", F_MpGridPath, 7, true);
    Function_Add("mp_grid_draw", F_MpGridDraw, 1, true);
    Function_Add("mp_grid_to_ds_grid", F_MpGridToDsGrid, 1, true);
}
