#include "world/path_builtins.h"

#include "runtime/builtin_args.h"
#include "runtime/builtin_signature.h"
#include "runtime/error.h"
#include "runtime/function_registry.h"
#include "runtime/rvalue.h"
#include "world/path_asset.h"

namespace {

// A path argument range-checked against the path slots.
int32_t PathIndex(RValue* args, int n)
{
    return Arg_GetRefIndex(args, n, REFTYPE_PATH, PathAsset_Count(), nullptr, false, false);
}
// The path of a checked argument, or null for an empty slot.
CPath* PathOf(RValue* args, int n) { return PathAsset_Get(PathIndex(args, n)); }

BUILTIN(F_PathExists) { RValue_SetReal(result, PathAsset_Exists(Arg_GetRef(args, 0, REFTYPE_PATH, true)) ? 1 : 0); }

BUILTIN(F_PathGetName)
{
    const char* name = PathAsset_NameOf(Arg_GetRef(args, 0, REFTYPE_PATH, false));
    RValue_SetString(result, name != nullptr ? name : "<undefined>");
}

// The getters give -1 for a missing path.
template <typename Get>
void SetFromPath(RValue* result, RValue* args, Get get)
{
    const CPath* path = PathOf(args, 0);
    RValue_SetReal(result, path != nullptr ? static_cast<double>(get(path)) : -1.0);
}

BUILTIN(F_PathGetLength) { SetFromPath(result, args, [](const CPath* p) { return p->GetLength(); }); }
BUILTIN(F_PathGetKind) { SetFromPath(result, args, [](const CPath* p) { return p->GetKind(); }); }
BUILTIN(F_PathGetClosed)
{
    const CPath* path = PathOf(args, 0);
    RValue_SetReal(result, path != nullptr && path->GetClosed() ? 1 : 0);
}
BUILTIN(F_PathGetPrecision) { SetFromPath(result, args, [](const CPath* p) { return p->GetPrecision(); }); }
BUILTIN(F_PathGetNumber) { SetFromPath(result, args, [](const CPath* p) { return p->GetPointCount(); }); }
BUILTIN(F_PathGetPointX)
{
    const int32_t n = KVGI32(args, 1);
    SetFromPath(result, args, [n](const CPath* p) { return p->GetPoint(n).x; });
}
BUILTIN(F_PathGetPointY)
{
    const int32_t n = KVGI32(args, 1);
    SetFromPath(result, args, [n](const CPath* p) { return p->GetPoint(n).y; });
}
BUILTIN(F_PathGetPointSpeed)
{
    const int32_t n = KVGI32(args, 1);
    SetFromPath(result, args, [n](const CPath* p) { return p->GetPoint(n).speed; });
}
BUILTIN(F_PathGetX)
{
    const float t = KVGF(args, 1);
    SetFromPath(result, args, [t](const CPath* p) { return p->GetX(t); });
}
BUILTIN(F_PathGetY)
{
    const float t = KVGF(args, 1);
    SetFromPath(result, args, [t](const CPath* p) { return p->GetY(t); });
}
BUILTIN(F_PathGetSpeed)
{
    const float t = KVGF(args, 1);
    SetFromPath(result, args, [t](const CPath* p) { return p->GetSpeed(t); });
}

BUILTIN(F_PathSetKind)
{
    if (CPath* path = PathOf(args, 0)) path->SetKind(KVGI32(args, 1));
}
BUILTIN(F_PathSetClosed)
{
    if (CPath* path = PathOf(args, 0)) path->SetClosed(KVGB(args, 1));
}
BUILTIN(F_PathSetPrecision)
{
    if (CPath* path = PathOf(args, 0)) path->SetPrecision(KVGI32(args, 1));
}

BUILTIN(F_PathAdd) { RValue_SetRefValue(result, REFTYPE_PATH, PathAsset_AddNew()); }

BUILTIN(F_PathDuplicate)
{
    const int32_t index = PathIndex(args, 0);
    if (!PathAsset_Exists(index)) {
        Error_Raise("Trying to duplicate non-existing path.");
        return;
    }
    RValue_SetReal(result, PathAsset_Duplicate(index));
}

BUILTIN(F_PathAssign)
{
    const int32_t target = PathIndex(args, 0);
    const int32_t source = PathIndex(args, 1);
    if (!PathAsset_Assign(target, source)) Error_Raise("Error assigning a path.");
}

BUILTIN(F_PathAppend)
{
    CPath* path = PathOf(args, 0);
    const CPath* appended = PathOf(args, 1);
    if (path == nullptr) {
        Error_Raise("Appending to non-existing path.");
        return;
    }
    // A missing second path appends nothing.
    if (appended != nullptr) path->Append(appended);
}

BUILTIN(F_PathDelete)
{
    const int32_t index = PathIndex(args, 0);
    if (!PathAsset_Exists(index)) {
        Error_Raise("Trying to delete non-existing path.");
        RValue_SetReal(result, 0);
        return;
    }
    RValue_SetReal(result, PathAsset_Delete(index) ? 1 : 0);
}

BUILTIN(F_PathAddPoint)
{
    if (CPath* path = PathOf(args, 0)) path->AddPoint(KVGF(args, 1), KVGF(args, 2), KVGF(args, 3));
}
BUILTIN(F_PathInsertPoint)
{
    if (CPath* path = PathOf(args, 0)) path->InsertPoint(KVGI32(args, 1), KVGF(args, 2), KVGF(args, 3), KVGF(args, 4));
}
BUILTIN(F_PathChangePoint)
{
    if (CPath* path = PathOf(args, 0)) path->ChangePoint(KVGI32(args, 1), KVGF(args, 2), KVGF(args, 3), KVGF(args, 4));
}
BUILTIN(F_PathDeletePoint)
{
    if (CPath* path = PathOf(args, 0)) path->DeletePoint(KVGI32(args, 1));
}
BUILTIN(F_PathClearPoints)
{
    if (CPath* path = PathOf(args, 0)) path->Clear();
}
BUILTIN(F_PathReverse)
{
    if (CPath* path = PathOf(args, 0)) path->Reverse();
}
BUILTIN(F_PathMirror)
{
    if (CPath* path = PathOf(args, 0)) path->Mirror();
}
BUILTIN(F_PathFlip)
{
    if (CPath* path = PathOf(args, 0)) path->Flip();
}
BUILTIN(F_PathRotate)
{
    if (CPath* path = PathOf(args, 0)) path->Rotate(KVGF(args, 1));
}
BUILTIN(F_PathRescale)
{
    if (CPath* path = PathOf(args, 0)) path->Rescale(KVGF(args, 1), KVGF(args, 2));
}
BUILTIN(F_PathShift)
{
    if (CPath* path = PathOf(args, 0)) path->Shift(KVGF(args, 1), KVGF(args, 2));
}

}  // namespace

void Path_RegisterResourceBuiltins()
{
    Function_Add("path_exists", F_PathExists, 1, true);
    Function_Add("path_get_name", F_PathGetName, 1, true);
    Function_Add("path_get_length", F_PathGetLength, 1, true);
    Function_Add("path_get_kind", F_PathGetKind, 1, true);
    Function_Add("path_get_closed", F_PathGetClosed, 1, true);
    Function_Add("path_get_precision", F_PathGetPrecision, 1, true);
    Function_Add("path_get_number", F_PathGetNumber, 1, true);
    Function_Add("path_get_point_x", F_PathGetPointX, 2, true);
    Function_Add("path_get_point_y", F_PathGetPointY, 2, true);
    Function_Add("path_get_point_speed", F_PathGetPointSpeed, 2, true);
    Function_Add("path_get_x", F_PathGetX, 2, true);
    Function_Add("path_get_y", F_PathGetY, 2, true);
    Function_Add("path_get_speed", F_PathGetSpeed, 2, true);
    Function_Add("path_set_kind", F_PathSetKind, 2, true);
    Function_Add("path_set_closed", F_PathSetClosed, 2, true);
    Function_Add("path_set_precision", F_PathSetPrecision, 2, true);
    Function_Add("path_add", F_PathAdd, 0, true);
    Function_Add("path_duplicate", F_PathDuplicate, 1, true);
    Function_Add("path_assign", F_PathAssign, 2, true);
    Function_Add("path_append", F_PathAppend, 2, true);
    Function_Add("path_delete", F_PathDelete, 1, true);
    Function_Add("path_add_point", F_PathAddPoint, 4, true);
    Function_Add("path_insert_point", F_PathInsertPoint, 5, true);
    Function_Add("path_change_point", F_PathChangePoint, 5, true);
    Function_Add("path_delete_point", F_PathDeletePoint, 2, true);
    Function_Add("path_clear_points", F_PathClearPoints, 1, true);
    Function_Add("path_reverse", F_PathReverse, 1, true);
    Function_Add("path_mirror", F_PathMirror, 1, true);
    Function_Add("path_flip", F_PathFlip, 1, true);
    Function_Add("path_rotate", F_PathRotate, 2, true);
    Function_Add("path_rescale", F_PathRescale, 3, true);
    Function_Add("path_shift", F_PathShift, 3, true);
}
