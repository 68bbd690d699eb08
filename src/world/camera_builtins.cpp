#include "world/camera_builtins.h"

#include <string_view>

#include "data/arrays/array_functions.h"
#include "runtime/array.h"
#include "runtime/builtin_args.h"
#include "runtime/builtin_signature.h"
#include "runtime/builtin_variables.h"
#include "runtime/error.h"
#include "runtime/function_registry.h"
#include "world/cameras.h"

namespace {

// Result -1, then the count: false (after raising) when it is not `count`.
bool Begin(RValue* result, int argc, int count, const char* name)
{
    RValue_SetReal(result, -1);
    if (argc == count) return true;
    Error_Raise("%s() - wrong number of arguments", name);
    return false;
}

CCamera* CameraArg(RValue* args) { return Camera_Manager().GetCamera(KVGI32(args, 0)); }

void ReturnMatrix(RValue* result, const float* m)
{
    RValueArray* array = Array_NewValue(result, 16);
    for (int32_t i = 0; i < 16; ++i) RValue_SetReal(Array_ElementAt(array, i), m[i]);
}

// camera_set_view_mat and camera_set_proj_mat share every step but the
// matrix they set.
void SetMatrix(RValue* result, int argc, RValue* args, const char* name, bool view)
{
    if (!Begin(result, argc, 2, name)) return;
    CCamera* camera = CameraArg(args);
    if (camera == nullptr) return;
    if (RValue_Kind(&args[1]) != VALUE_ARRAY || args[1].arr == nullptr) {
        Error_Raise("%s() - array invalid (has it been created properly?)", name);
        return;
    }
    RValueArray* array = args[1].arr;
    if (Array_Length(array) != 16) {
        Error_Raise("%s() - must be 16 entries in array", name);
        return;
    }
    float m[16];
    for (int32_t i = 0; i < 16; ++i) m[i] = KVGF(array->items, i);
    if (camera->dirty) camera->RebuildView();
    if (view) camera->SetViewMat(m);
    else camera->SetProjMat(m);
}

// The getters of one float field.
template <float CameraRecord::*Field>
void GetField(RValue* result, int argc, RValue* args, const char* name)
{
    if (!Begin(result, argc, 1, name)) return;
    if (CCamera* camera = CameraArg(args)) RValue_SetReal(result, camera->*Field);
}

// The setters of two float fields; `dirty` when the view matrix must follow.
template <float CameraRecord::*A, float CameraRecord::*B, bool Dirty>
void SetPair(RValue* result, int argc, RValue* args, const char* name)
{
    if (!Begin(result, argc, 3, name)) return;
    CCamera* camera = CameraArg(args);
    if (camera == nullptr) return;
    camera->*A = KVGF(args, 1);
    camera->*B = KVGF(args, 2);
    if (Dirty) camera->dirty = true;
}

void GetScript(RValue* result, int argc, RValue* args, const char* name, RValue CameraRecord::*script)
{
    if (!Begin(result, argc, 1, name)) return;
    if (CCamera* camera = CameraArg(args)) RValue_Assign(result, &(camera->*script));
}

using ScriptSetter = bool (CCamera::*)(const RValue*);
void SetScript(RValue* result, int argc, RValue* args, const char* name, ScriptSetter setter)
{
    if (!Begin(result, argc, 2, name)) return;
    if (CCamera* camera = CameraArg(args)) (camera->*setter)(&args[1]);
}

}  // namespace

#define FLOAT_GETTER(fn, field, name) \
    BUILTIN(fn) { GetField<&CameraRecord::field>(result, argc, args, name); }

BUILTIN(F_CameraCreate)
{
    RValue_SetReal(result, -1);
    if (argc != 0) {
        Error_Raise("camera_create() - doesn't take any arguments");
        return;
    }
    RValue_SetReal(result, Camera_Manager().Create()->id);
}

BUILTIN(F_CameraCreateView)
{
    RValue_SetReal(result, -1);
    if (argc < 4) {
        Error_Raise("camera_create_view() - must have at least 4 arguments");
        return;
    }
    CCamera* camera = Camera_Manager().Create();
    camera->viewX = KVGF(args, 0);
    camera->viewY = KVGF(args, 1);
    camera->viewWidth = KVGF(args, 2);
    camera->viewHeight = KVGF(args, 3);
    camera->angle = argc > 4 ? KVGF(args, 4) : 0.0f;
    camera->target = argc > 5 ? KVGI32(args, 5) : -1;
    camera->speedX = argc > 6 ? KVGF(args, 6) : -1.0f;
    camera->speedY = argc > 7 ? KVGF(args, 7) : -1.0f;
    camera->borderX = argc > 8 ? KVGF(args, 8) : 0.0f;
    camera->borderY = argc > 9 ? KVGF(args, 9) : 0.0f;
    camera->RebuildView();
    RValue_SetReal(result, camera->id);
}

BUILTIN(F_CameraDestroy)
{
    if (Begin(result, argc, 1, "camera_destroy")) Camera_Manager().Destroy(KVGI32(args, 0));
}

BUILTIN(F_CameraApply)
{
    if (!Begin(result, argc, 1, "camera_apply")) return;
    if (CCamera* camera = CameraArg(args)) {
        camera->Apply();
        Camera_Manager().SetActiveCamera(camera);
    }
}

BUILTIN(F_CameraCopyTransforms)
{
    if (!Begin(result, argc, 2, "camera_copy_transforms")) return;
    CCamera* destination = Camera_Manager().GetCamera(KVGI32(args, 0));
    CCamera* source = Camera_Manager().GetCamera(KVGI32(args, 1));
    if (destination == nullptr) {
        Error_Raise("camera_copy_transforms() - camera to copy to doesn't exist");
        return;
    }
    if (source == nullptr) {
        Error_Raise("camera_copy_transforms() - camera to copy from doesn't exist");
        return;
    }
    if (source == destination) {
        Error_Raise("camera_copy_transforms() - source and destination cameras are the same");
        return;
    }
    destination->viewX = source->viewX;
    destination->viewY = source->viewY;
    destination->viewWidth = source->viewWidth;
    destination->viewHeight = source->viewHeight;
    destination->speedX = source->speedX;
    destination->speedY = source->speedY;
    destination->borderX = source->borderX;
    destination->borderY = source->borderY;
    destination->angle = source->angle;
    destination->SetViewMat(source->viewMat);
    destination->SetProjMat(source->projMat);
}

BUILTIN(F_CameraGetActive)
{
    if (!Begin(result, argc, 0, "camera_get_active")) return;
    if (CCamera* camera = Camera_Manager().GetActiveCamera()) RValue_SetReal(result, camera->id);
}

BUILTIN(F_CameraGetDefault)
{
    if (!Begin(result, argc, 0, "camera_get_default")) return;
    if (Camera_Manager().GetCamera(Camera_GetDefaultId()) != nullptr) RValue_SetReal(result, Camera_GetDefaultId());
}

BUILTIN(F_CameraSetDefault)
{
    const int32_t id = KVGI32(args, 0);
    if (Camera_Manager().GetCamera(id) != nullptr) Camera_SetDefaultId(id);
}

BUILTIN(F_CameraSetViewMat) { SetMatrix(result, argc, args, "camera_set_view_mat", true); }
BUILTIN(F_CameraSetProjMat) { SetMatrix(result, argc, args, "camera_set_proj_mat", false); }

BUILTIN(F_CameraSetUpdateScript)
{
    SetScript(result, argc, args, "camera_set_update_script", &CCamera::SetUpdateScript);
}
BUILTIN(F_CameraSetBeginScript)
{
    SetScript(result, argc, args, "camera_set_begin_script", &CCamera::SetBeginScript);
}
BUILTIN(F_CameraSetEndScript) { SetScript(result, argc, args, "camera_set_end_script", &CCamera::SetEndScript); }

BUILTIN(F_CameraSetViewPos)
{
    SetPair<&CameraRecord::viewX, &CameraRecord::viewY, true>(result, argc, args, "camera_set_view_pos");
}
BUILTIN(F_CameraSetViewSize)
{
    SetPair<&CameraRecord::viewWidth, &CameraRecord::viewHeight, true>(result, argc, args, "camera_set_view_size");
}
BUILTIN(F_CameraSetViewSpeed)
{
    SetPair<&CameraRecord::speedX, &CameraRecord::speedY, false>(result, argc, args, "camera_set_view_speed");
}
BUILTIN(F_CameraSetViewBorder)
{
    SetPair<&CameraRecord::borderX, &CameraRecord::borderY, false>(result, argc, args, "camera_set_view_border");
}

BUILTIN(F_CameraSetViewAngle)
{
    if (!Begin(result, argc, 2, "camera_set_view_angle")) return;
    if (CCamera* camera = CameraArg(args)) {
        camera->angle = KVGF(args, 1);
        camera->dirty = true;
    }
}

BUILTIN(F_CameraSetViewTarget)
{
    if (!Begin(result, argc, 2, "camera_set_view_target")) return;
    if (CCamera* camera = CameraArg(args)) camera->target = KVGI32(args, 1);
}

BUILTIN(F_CameraGetViewMat)
{
    if (!Begin(result, argc, 1, "camera_get_view_mat")) return;
    CCamera* camera = CameraArg(args);
    if (camera == nullptr) return;
    if (camera->dirty) camera->RebuildView();
    ReturnMatrix(result, camera->viewMat);
}

BUILTIN(F_CameraGetProjMat)
{
    if (!Begin(result, argc, 1, "camera_get_proj_mat")) return;
    CCamera* camera = CameraArg(args);
    if (camera == nullptr) return;
    if (camera->dirty) camera->RebuildView();
    float m[16];
    camera->GetDeviceProjMat(m);
    ReturnMatrix(result, m);
}

BUILTIN(F_CameraGetUpdateScript)
{
    GetScript(result, argc, args, "camera_get_update_script", &CameraRecord::updateScript);
}
BUILTIN(F_CameraGetBeginScript)
{
    GetScript(result, argc, args, "camera_get_begin_script", &CameraRecord::beginScript);
}
BUILTIN(F_CameraGetEndScript) { GetScript(result, argc, args, "camera_get_end_script", &CameraRecord::endScript); }

FLOAT_GETTER(F_CameraGetViewX, viewX, "camera_get_view_x")
FLOAT_GETTER(F_CameraGetViewY, viewY, "camera_get_view_y")
FLOAT_GETTER(F_CameraGetViewWidth, viewWidth, "camera_get_view_width")
FLOAT_GETTER(F_CameraGetViewHeight, viewHeight, "camera_get_view_height")
FLOAT_GETTER(F_CameraGetViewSpeedX, speedX, "camera_get_view_speed_x")
FLOAT_GETTER(F_CameraGetViewSpeedY, speedY, "camera_get_view_speed_y")
FLOAT_GETTER(F_CameraGetViewBorderX, borderX, "camera_get_view_border_x")
FLOAT_GETTER(F_CameraGetViewBorderY, borderY, "camera_get_view_border_y")
FLOAT_GETTER(F_CameraGetViewAngle, angle, "camera_get_view_angle")

BUILTIN(F_CameraGetViewTarget)
{
    if (!Begin(result, argc, 1, "camera_get_view_target")) return;
    CCamera* camera = CameraArg(args);
    if (camera == nullptr) return;
    if (camera->target < 0) RValue_SetReal(result, camera->target);
    else RValue_SetRefValue(result, REFTYPE_INSTANCE, camera->target);
}

// --- Views: the view_* built-in variables, indexed by the view ---

namespace {

void GetView(RValue* result, CInstance* self, RValue* args, const char* variable)
{
    Variable_BuiltIn_Get(self, Variable_BuiltIn_Find(variable), KVGI32(args, 0), result);
}

void SetView(CInstance* self, RValue* args, const char* variable)
{
    RValue value;
    RValue_InitReal(&value, KVGR(args, 1));
    if (std::string_view(variable) == "view_surface_id") RValue_Copy(&value, &args[1]);
    Variable_BuiltIn_Set(self, Variable_BuiltIn_Find(variable), KVGI32(args, 0), &value);
    RValue_Release(&value);
}

}  // namespace

#define VIEW_ROWS(get, set, variable)                                 \
    BUILTIN(get) { GetView(result, self, args, variable); }          \
    BUILTIN(set) { SetView(self, args, variable); }

VIEW_ROWS(F_ViewGetCamera, F_ViewSetCamera, "view_camera")
VIEW_ROWS(F_ViewGetVisible, F_ViewSetVisible, "view_visible")
VIEW_ROWS(F_ViewGetXport, F_ViewSetXport, "view_xport")
VIEW_ROWS(F_ViewGetYport, F_ViewSetYport, "view_yport")
VIEW_ROWS(F_ViewGetWport, F_ViewSetWport, "view_wport")
VIEW_ROWS(F_ViewGetHport, F_ViewSetHport, "view_hport")
VIEW_ROWS(F_ViewGetSurfaceId, F_ViewSetSurfaceId, "view_surface_id")

void Function_Camera_Init()
{
    Function_Add("camera_create", F_CameraCreate, 0, true);
    Function_Add("camera_create_view", F_CameraCreateView, 4, true);
    Function_Add("camera_destroy", F_CameraDestroy, 1, true);
    Function_Add("camera_apply", F_CameraApply, 1, true);
    Function_Add("camera_copy_transforms", F_CameraCopyTransforms, 2, true);
    Function_Add("camera_get_active", F_CameraGetActive, 0, true);
    Function_Add("camera_get_default", F_CameraGetDefault, 0, true);
    Function_Add("camera_set_default", F_CameraSetDefault, 1, true);
    Function_Add("camera_set_view_mat", F_CameraSetViewMat, 2, true);
    Function_Add("camera_set_proj_mat", F_CameraSetProjMat, 2, true);
    Function_Add("camera_set_update_script", F_CameraSetUpdateScript, 2, true);
    Function_Add("camera_set_begin_script", F_CameraSetBeginScript, 2, true);
    Function_Add("camera_set_end_script", F_CameraSetEndScript, 2, true);
    Function_Add("camera_set_view_pos", F_CameraSetViewPos, 3, true);
    Function_Add("camera_set_view_size", F_CameraSetViewSize, 3, true);
    Function_Add("camera_set_view_speed", F_CameraSetViewSpeed, 3, true);
    Function_Add("camera_set_view_border", F_CameraSetViewBorder, 3, true);
    Function_Add("camera_set_view_angle", F_CameraSetViewAngle, 2, true);
    Function_Add("camera_set_view_target", F_CameraSetViewTarget, 2, true);
    Function_Add("camera_get_view_mat", F_CameraGetViewMat, 1, true);
    Function_Add("camera_get_proj_mat", F_CameraGetProjMat, 1, true);
    Function_Add("camera_get_update_script", F_CameraGetUpdateScript, 1, true);
    Function_Add("camera_get_begin_script", F_CameraGetBeginScript, 1, true);
    Function_Add("camera_get_end_script", F_CameraGetEndScript, 1, true);
    Function_Add("camera_get_view_x", F_CameraGetViewX, 1, true);
    Function_Add("camera_get_view_y", F_CameraGetViewY, 1, true);
    Function_Add("camera_get_view_width", F_CameraGetViewWidth, 1, true);
    Function_Add("camera_get_view_height", F_CameraGetViewHeight, 1, true);
    Function_Add("camera_get_view_speed_x", F_CameraGetViewSpeedX, 1, true);
    Function_Add("camera_get_view_speed_y", F_CameraGetViewSpeedY, 1, true);
    Function_Add("camera_get_view_border_x", F_CameraGetViewBorderX, 1, true);
    Function_Add("camera_get_view_border_y", F_CameraGetViewBorderY, 1, true);
    Function_Add("camera_get_view_angle", F_CameraGetViewAngle, 1, true);
    Function_Add("camera_get_view_target", F_CameraGetViewTarget, 1, true);

    Function_Add("view_get_camera", F_ViewGetCamera, 1, true);
    Function_Add("view_get_visible", F_ViewGetVisible, 1, true);
    Function_Add("view_get_xport", F_ViewGetXport, 1, true);
    Function_Add("view_get_yport", F_ViewGetYport, 1, true);
    Function_Add("view_get_wport", F_ViewGetWport, 1, true);
    Function_Add("view_get_hport", F_ViewGetHport, 1, true);
    Function_Add("view_get_surface_id", F_ViewGetSurfaceId, 1, true);
    Function_Add("view_set_camera", F_ViewSetCamera, 2, true);
    Function_Add("view_set_visible", F_ViewSetVisible, 2, true);
    Function_Add("view_set_xport", F_ViewSetXport, 2, true);
    Function_Add("view_set_yport", F_ViewSetYport, 2, true);
    Function_Add("view_set_wport", F_ViewSetWport, 2, true);
    Function_Add("view_set_hport", F_ViewSetHport, 2, true);
    Function_Add("view_set_surface_id", F_ViewSetSurfaceId, 2, true);
}
