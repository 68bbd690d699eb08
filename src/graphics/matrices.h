// The engine's three drawing matrices (view, projection, world) and the two
// products the shaders use, the 4 x 4 helpers that build them, and the
// script matrix stack. Matrices are 16 floats in row-major order (element =
// row x 4 + column); points are row vectors, (x, y, z, 1) x M, so the
// translation sits in elements 12, 13, 14.
#pragma once

#include <cstdint>

enum MatrixKind : int32_t {
    MATRIX_VIEW = 0,
    MATRIX_PROJECTION = 1,
    MATRIX_WORLD = 2,
    MATRIX_WORLD_VIEW = 3,             // derived
    MATRIX_WORLD_VIEW_PROJECTION = 4,  // derived
};
constexpr int32_t MATRIX_KIND_COUNT = 5;

struct Vec3f {
    float x, y, z;
};

// --- The current matrices ---

// Copies matrix kind 0..4 to out; false (out untouched) for any other kind.
bool GR_Matrix_Get(int32_t kind, float* out);
// The stored matrix itself; the five are contiguous in kind order (80 floats).
const float* GR_Matrix_GetPtr(int32_t kind);
// Nothing without a device or for a kind outside 0..2. Otherwise submits the
// batch, stores the matrix, recomputes the products, hands all five to the
// user shader, raises the matrix group of the state word, and for the view
// or the projection sets the matrices-changed flag.
void GR_Matrix_Set(int32_t kind, const float* m);
// The same for any of the three (null: unchanged).
void GR_Matrix_SetAll(const float* world, const float* view, const float* projection);
// The flag the culling code reads; clearing it is the reader's business.
bool GR_Matrix_Changed();
void GR_Matrix_ClearChanged();
// What the 2D view recorded about its projection.
void GR_Matrix_SetProjectionInfo(bool orthographic, float zNear, float zFar);
void GR_Matrix_GetProjectionInfo(bool* orthographic, float* zNear, float* zFar);
// The matrix constants of the built-in shaders: world, world x view and
// world x view x projection (48 floats, rows in storage order).
void GR_Matrix_BuildConstants(float* out);
// All five to the identity, the projection information cleared.
void GR_Matrix_Reset();

// --- Helpers (out may be one of the inputs) ---

void Matrix_Identity(float* out);
void Matrix_Multiply(float* out, const float* a, const float* b);
// The point (x, y, z, w) x M.
void Matrix_TransformPoint(const float* m, const float in[4], float out[4]);
// Left-handed look-at; degenerate vectors are not checked.
void Matrix_BuildLookAt(float* out, Vec3f eye, Vec3f target, Vec3f up);
// Each gives the identity when width or height is 0 or near equals far.
void Matrix_BuildOrtho(float* out, float width, float height, float zNear, float zFar);
void Matrix_BuildPerspective(float* out, float width, float height, float zNear, float zFar);
// fov in radians; the identity when fov or aspect is 0 or near equals far.
void Matrix_BuildPerspectiveFov(float* out, float fov, float aspect, float zNear, float zFar);
void Matrix_BuildRotationZ(float* out, float degrees);
// Translation, rotation about x, y and z (degrees) and scale, as matrix_build
// composes them.
void Matrix_Build(float* out, const float position[3], const float rotation[3], const float scale[3]);
// Inverts in place; false and the matrix unchanged when the determinant is
// exactly zero.
bool Matrix_Inverse(float* m);

// --- The script matrix stack: level 0 and up to 50 pushed levels ---

constexpr int32_t MATRIX_STACK_LEVELS = 51;

// Top index 0 and level 0 the identity.
void MatrixStack_Clear();
// Pushes a copy of the top (m null) or m x the top; false when already full.
bool MatrixStack_Push(const float* m);
// One level down; at the bottom level 0 becomes the identity.
void MatrixStack_Pop();
// Replaces the top level.
void MatrixStack_Set(const float* m);
const float* MatrixStack_Top();
int32_t MatrixStack_TopIndex();
