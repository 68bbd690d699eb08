#include "graphics/function_gpu.h"

#include "graphics/gpu_builtins.h"
#include "graphics/light_builtins.h"
#include "graphics/matrices.h"
#include "graphics/matrix_builtins.h"
#include "runtime/function_registry.h"

void Function_GPU_Init()
{
    // The script matrix stack starts with the identity at its bottom.
    MatrixStack_Clear();

    Function_Add("matrix_get", F_MatrixGet, -1, true);
    Function_Add("matrix_set", F_MatrixSet, 2, true);
    Function_Add("matrix_build_identity", F_MatrixBuildIdentity, 0, true);
    Function_Add("matrix_build", F_MatrixBuild, -1, true);
    Function_Add("matrix_build_lookat", F_MatrixBuildLookAt, -1, true);
    Function_Add("matrix_build_projection_ortho", F_MatrixBuildProjectionOrtho, -1, true);
    Function_Add("matrix_build_projection_perspective", F_MatrixBuildProjectionPerspective, -1, true);
    Function_Add("matrix_build_projection_perspective_fov", F_MatrixBuildProjectionPerspectiveFov, -1, true);
    Function_Add("matrix_multiply", F_MatrixMultiply, -1, true);
    Function_Add("matrix_transform_vertex", F_MatrixTransformVertex, 4, true);
    Function_Add("matrix_inverse", F_MatrixInverse, -1, true);
    GpuBuiltins_AddFlushRows();
    Function_Add("matrix_stack_push", F_MatrixStackPush, 0, true);
    Function_Add("matrix_stack_pop", F_MatrixStackPop, 0, true);
    Function_Add("matrix_stack_set", F_MatrixStackSet, 1, true);
    Function_Add("matrix_stack_clear", F_MatrixStackClear, 0, true);
    Function_Add("matrix_stack_top", F_MatrixStackTop, 0, true);
    Function_Add("matrix_stack_is_empty", F_MatrixStackIsEmpty, 0, true);
    GpuBuiltins_AddStateRows();
    Function_Add("draw_light_define_ambient", F_DrawLightDefineAmbient, 1, true);
    Function_Add("draw_light_define_direction", F_DrawLightDefineDirection, 5, true);
    Function_Add("draw_light_define_point", F_DrawLightDefinePoint, 6, true);
    Function_Add("draw_light_enable", F_DrawLightEnable, 2, true);
    Function_Add("draw_set_lighting", F_DrawSetLighting, 1, true);
    Function_Add("draw_light_get_ambient", F_DrawLightGetAmbient, 0, true);
    Function_Add("draw_light_get", F_DrawLightGet, 1, true);
    Function_Add("draw_get_lighting", F_DrawGetLighting, 0, true);
}
