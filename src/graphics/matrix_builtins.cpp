#include "graphics/matrix_builtins.h"

#include "data/arrays/array_functions.h"
#include "data/types/padded_args.h"
#include "graphics/matrices.h"
#include "graphics/view_culling.h"
#include "runtime/array.h"
#include "runtime/builtin_args.h"
#include "runtime/error.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// The array record of an argument that is an array, else null.
RValueArray* ArrayArg(const RValue* v) { return RValue_Kind(v) == VALUE_ARRAY ? v->arr : nullptr; }
int32_t LengthOf(const RValueArray* array) { return array ? Array_Length(array) : 0; }

// The first `count` elements as floats (non-numbers converted as a real is).
void ReadFloats(RValueArray* array, float* out, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) out[i] = static_cast<float>(RValue_ToReal(Array_ElementAt(array, i)));
}

// A matrix argument: an array of exactly 16 elements.
bool ReadMatrix(const RValue* v, float* out)
{
    RValueArray* array = ArrayArg(v);
    if (LengthOf(array) != 16) return false;
    ReadFloats(array, out, 16);
    return true;
}

// An optional result argument must be a writable array of `length` elements.
bool ResultArrayFits(const RValue* v, int32_t length)
{
    RValueArray* array = ArrayArg(v);
    return LengthOf(array) == length && (array->flags & ARRAY_FLAG_IMMUTABLE) == 0;
}

// The values into the result argument in place (and the result is that
// array), or into a new array.
void StoreResult(RValue* result, RValue* resultArg, const float* values, int32_t count)
{
    if (resultArg) {
        RValueArray* array = resultArg->arr;
        for (int32_t i = 0; i < count; ++i) RValue_SetReal(Array_ElementAt(array, i), values[i]);
        RValue_Copy(result, resultArg);
        return;
    }
    RValueArray* array = Array_NewValue(result, count);
    for (int32_t i = 0; i < count; ++i) RValue_SetReal(Array_ElementAt(array, i), values[i]);
}

// The optional result argument at position n: null when absent; false (after
// raising) when present but unfit.
bool ResultArg(RValue* args, int argc, int n, const char* name, RValue** out)
{
    *out = nullptr;
    if (argc <= n) return true;
    if (!ResultArrayFits(&args[n], 16)) {
        Error_Raise("%s::Illegal result matrix, expecting an array with 16 elements", name);
        return false;
    }
    *out = &args[n];
    return true;
}

// The four builders of projections share their argument shape.
bool ProjectionArgs(int argc, RValue* args, const char* name, float values[4])
{
    if (argc != 4 && argc != 5) {
        Error_Raise("%s::Illegal argument count expected 4 or 5 got %d", name, argc);
        return false;
    }
    for (int i = 0; i < 4; ++i) values[i] = KVGF(args, i);
    return true;
}

}  // namespace

BUILTIN(F_MatrixGet)
{
    if (argc != 1 && argc != 2) {
        Error_Raise("matrix_get::Illegal argument count expected 1 or 2 got %d", argc);
        return;
    }
    const int32_t kind = KVGI32(args, 0);
    if (kind < MATRIX_VIEW || kind > MATRIX_WORLD) {
        Error_Raise("Illegal matrix type");
        return;
    }
    RValue* resultArg;
    if (!ResultArg(args, argc, 1, "matrix_get", &resultArg)) return;
    float m[16];
    GR_Matrix_Get(kind, m);
    StoreResult(result, resultArg, m, 16);
}

BUILTIN(F_MatrixSet)
{
    PaddedArgs<2> padded(argc, args);
    const int32_t kind = KVGI32(padded.get(), 0);
    if (kind < MATRIX_VIEW || kind > MATRIX_WORLD) {
        Error_Raise("Illegal matrix type");
        return;
    }
    RValueArray* array = ArrayArg(&padded[1]);
    if (array == nullptr) {
        Error_Raise("Illegal argument type, expecting matrix");
        return;
    }
    float m[16];
    if (!ReadMatrix(&padded[1], m)) {
        Error_Raise("Illegal matrix");
        return;
    }
    if (kind == MATRIX_WORLD) {
        GR_Matrix_Set(MATRIX_WORLD, m);
    } else if (kind == MATRIX_PROJECTION) {
        GR_Matrix_Set(MATRIX_PROJECTION, m);
        GR_SetCullFromMatrices(GR_Matrix_GetPtr(MATRIX_VIEW), m, nullptr, nullptr);
    } else {
        // The 2D projections are built with a negative height; the culling
        // view is derived with that flip.
        float flip[16];
        Matrix_Identity(flip);
        flip[5] = -1.0f;
        float flipped[16];
        Matrix_Multiply(flipped, GR_Matrix_GetPtr(MATRIX_PROJECTION), flip);
        GR_Matrix_Set(MATRIX_VIEW, m);
        GR_SetCullFromMatrices(m, flipped, nullptr, nullptr);
    }
}

BUILTIN(F_MatrixBuildIdentity)
{
    float m[16];
    Matrix_Identity(m);
    StoreResult(result, nullptr, m, 16);
}

BUILTIN(F_MatrixBuild)
{
    if (argc != 9 && argc != 10) {
        Error_Raise("matrix_build::Illegal argument count expected 9 or 10 got %d", argc);
        return;
    }
    float v[9];
    for (int i = 0; i < 9; ++i) v[i] = KVGF(args, i);
    RValue* resultArg;
    if (!ResultArg(args, argc, 9, "matrix_build", &resultArg)) return;
    float m[16];
    Matrix_Build(m, v, v + 3, v + 6);
    StoreResult(result, resultArg, m, 16);
}

BUILTIN(F_MatrixBuildLookAt)
{
    if (argc != 9 && argc != 10) {
        Error_Raise("matrix_build_lookat::Illegal argument count expected 9 or 10 got %d", argc);
        return;
    }
    float v[9];
    for (int i = 0; i < 9; ++i) v[i] = KVGF(args, i);
    RValue* resultArg;
    if (!ResultArg(args, argc, 9, "matrix_build_lookat", &resultArg)) return;
    float m[16];
    Matrix_BuildLookAt(m, {v[0], v[1], v[2]}, {v[3], v[4], v[5]}, {v[6], v[7], v[8]});
    StoreResult(result, resultArg, m, 16);
}

BUILTIN(F_MatrixBuildProjectionOrtho)
{
    const char* name = "matrix_build_projection_ortho";
    float v[4];
    RValue* resultArg;
    if (!ProjectionArgs(argc, args, name, v) || !ResultArg(args, argc, 4, name, &resultArg)) return;
    float m[16];
    Matrix_BuildOrtho(m, v[0], v[1], v[2], v[3]);
    StoreResult(result, resultArg, m, 16);
}

BUILTIN(F_MatrixBuildProjectionPerspective)
{
    const char* name = "matrix_build_projection_perspective";
    float v[4];
    RValue* resultArg;
    if (!ProjectionArgs(argc, args, name, v)) return;
    if (v[0] == 0.0f || v[1] == 0.0f) {
        Error_Raise("matrix_build_projection_perspective() - can't have width or height of zero");
        return;
    }
    if (!ResultArg(args, argc, 4, name, &resultArg)) return;
    float m[16];
    Matrix_BuildPerspective(m, v[0], v[1], v[2], v[3]);
    StoreResult(result, resultArg, m, 16);
}

BUILTIN(F_MatrixBuildProjectionPerspectiveFov)
{
    const char* name = "matrix_build_projection_perspective_fov";
    float v[4];
    RValue* resultArg;
    if (!ProjectionArgs(argc, args, name, v)) return;
    if (v[0] == 0.0f || v[1] == 0.0f) {
        Error_Raise("matrix_build_projection_perspective_fov() - can't have fov or aspect of zero");
        return;
    }
    if (!ResultArg(args, argc, 4, name, &resultArg)) return;
    float m[16];
    Matrix_BuildPerspectiveFov(m, static_cast<float>(v[0] * kPi / 180.0), v[1], v[2], v[3]);
    StoreResult(result, resultArg, m, 16);
}

BUILTIN(F_MatrixMultiply)
{
    if (argc != 2 && argc != 3) {
        Error_Raise("Illegal argument count expected 2 or 3 got %d", argc);
        return;
    }
    float a[16];
    float b[16];
    for (int n = 0; n < 2; ++n) {
        if (ArrayArg(&args[n]) == nullptr) {
            Error_Raise("Illegal argument type expected array");
            return;
        }
        if (!ReadMatrix(&args[n], n == 0 ? a : b)) {
            Error_Raise("Illegal matrix expected array with 16 elements");
            return;
        }
    }
    RValue* resultArg;
    if (!ResultArg(args, argc, 2, "matrix_multiply", &resultArg)) return;
    float m[16];
    Matrix_Multiply(m, a, b);
    StoreResult(result, resultArg, m, 16);
}

BUILTIN(F_MatrixTransformVertex)
{
    if (argc < 4 || argc > 6) return;
    RValueArray* array = ArrayArg(&args[0]);
    // The transform needs all 16 elements; a shorter array is no matrix.
    if (LengthOf(array) < 16) {
        Error_Raise("Illegal argument type");
        return;
    }
    float m[16];
    ReadFloats(array, m, 16);
    float point[4] = {KVGF(args, 1), KVGF(args, 2), KVGF(args, 3), 1.0f};
    if (argc == 4) {
        Matrix_TransformPoint(m, point, point);
        StoreResult(result, nullptr, point, 3);
        return;
    }
    if (RValue_Kind(&args[4]) != VALUE_UNDEFINED) point[3] = KVGF(args, 4);
    RValue* resultArg = nullptr;
    if (argc == 6 && ArrayArg(&args[5]) != nullptr) {
        if (!ResultArrayFits(&args[5], 4)) {
            Error_Raise("matrix_transform_vertex::Illegal result matrix, expecting an array with 4 elements");
            return;
        }
        resultArg = &args[5];
    }
    Matrix_TransformPoint(m, point, point);
    StoreResult(result, resultArg, point, 4);
}

BUILTIN(F_MatrixInverse)
{
    if (argc != 1 && argc != 2) {
        Error_Raise("matrix_inverse: Illegal argument count expected 1 got %d", argc);
        return;
    }
    if (ArrayArg(&args[0]) == nullptr) {
        Error_Raise("matrix_inverse: Illegal argument type expected array");
        return;
    }
    float m[16];
    if (!ReadMatrix(&args[0], m)) {
        Error_Raise("matrix_inverse: Illegal matrix expected array with 16 elements");
        return;
    }
    RValue* resultArg;
    if (!ResultArg(args, argc, 1, "matrix_inverse", &resultArg)) return;
    // A singular matrix has no inverse: undefined, the result array untouched.
    if (!Matrix_Inverse(m)) return;
    StoreResult(result, resultArg, m, 16);
}

BUILTIN(F_MatrixStackPush)
{
    if (MatrixStack_TopIndex() >= MATRIX_STACK_LEVELS - 1) {
        Error_Raise("matrix_stack_push() - stack is full");
        return;
    }
    if (argc < 1) {
        MatrixStack_Push(nullptr);
        return;
    }
    // The argument is checked before the stack grows, so a refused push
    // leaves the stack as it was.
    if (ArrayArg(&args[0]) == nullptr) {
        Error_Raise("matrix_stack_push() - argument must be matrix");
        return;
    }
    float m[16];
    if (!ReadMatrix(&args[0], m)) {
        Error_Raise("matrix_stack_push() - matrix not valid");
        return;
    }
    MatrixStack_Push(m);
}

BUILTIN(F_MatrixStackPop) { MatrixStack_Pop(); }

BUILTIN(F_MatrixStackSet)
{
    if (argc != 1 || ArrayArg(&args[0]) == nullptr) {
        Error_Raise("matrix_stack_set() - expects matrix");
        return;
    }
    float m[16];
    if (!ReadMatrix(&args[0], m)) {
        Error_Raise("matrix_stack_set() - Illegal matrix");
        return;
    }
    MatrixStack_Set(m);
}

BUILTIN(F_MatrixStackClear) { MatrixStack_Clear(); }

BUILTIN(F_MatrixStackTop) { StoreResult(result, nullptr, MatrixStack_Top(), 16); }

BUILTIN(F_MatrixStackIsEmpty) { RValue_SetReal(result, MatrixStack_TopIndex() == 0 ? 1.0 : 0.0); }
