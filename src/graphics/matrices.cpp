#include "graphics/matrices.h"

#include <cmath>
#include <cstring>

#include "graphics/graphics_seams.h"
#include "graphics/render_state_ids.h"
#include "graphics/state_manager.h"

namespace {

constexpr float kDegToRad = 0.017453292f;
constexpr size_t kMatrixBytes = 16 * sizeof(float);

struct MatrixState {
    float matrices[MATRIX_KIND_COUNT][16];
    bool changed;
    bool orthographic;
    float zNear;
    float zFar;
};

MatrixState MakeStart()
{
    MatrixState s{};
    for (auto& m : s.matrices) Matrix_Identity(m);
    return s;
}

MatrixState s_state = MakeStart();

float s_stack[MATRIX_STACK_LEVELS][16] = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
int32_t s_stackTop = 0;

void UpdateProducts(bool worldView)
{
    float(&m)[MATRIX_KIND_COUNT][16] = s_state.matrices;
    if (worldView) Matrix_Multiply(m[MATRIX_WORLD_VIEW], m[MATRIX_WORLD], m[MATRIX_VIEW]);
    Matrix_Multiply(m[MATRIX_WORLD_VIEW_PROJECTION], m[MATRIX_WORLD_VIEW], m[MATRIX_PROJECTION]);
}

void AfterMatrixChange()
{
    if (Graphics_Seams().userShaderMatrices) Graphics_Seams().userShaderMatrices(&s_state.matrices[0][0]);
    StateManager_MarkDirty(STATE_GROUP_MATRICES);
}

Vec3f Sub(Vec3f a, Vec3f b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float Dot(Vec3f a, Vec3f b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3f Cross(Vec3f a, Vec3f b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
Vec3f Normalise(Vec3f v)
{
    const float length = std::sqrt(Dot(v, v));
    return {v.x / length, v.y / length, v.z / length};
}

}  // namespace

// --- The current matrices ---

bool GR_Matrix_Get(int32_t kind, float* out)
{
    if (kind < 0 || kind >= MATRIX_KIND_COUNT) return false;
    std::memcpy(out, s_state.matrices[kind], kMatrixBytes);
    return true;
}

const float* GR_Matrix_GetPtr(int32_t kind)
{
    return kind >= 0 && kind < MATRIX_KIND_COUNT ? s_state.matrices[kind] : nullptr;
}

void GR_Matrix_Set(int32_t kind, const float* m)
{
    if (kind < MATRIX_VIEW || kind > MATRIX_WORLD || m == nullptr || !Graphics_DeviceExists()) return;
    Graphics_FlushBatch();
    std::memmove(s_state.matrices[kind], m, kMatrixBytes);
    UpdateProducts(true);
    AfterMatrixChange();
    if (kind == MATRIX_VIEW || kind == MATRIX_PROJECTION) s_state.changed = true;
}

void GR_Matrix_SetAll(const float* world, const float* view, const float* projection)
{
    if (!Graphics_DeviceExists()) return;
    Graphics_FlushBatch();
    if (world) std::memmove(s_state.matrices[MATRIX_WORLD], world, kMatrixBytes);
    if (view) std::memmove(s_state.matrices[MATRIX_VIEW], view, kMatrixBytes);
    if (projection) std::memmove(s_state.matrices[MATRIX_PROJECTION], projection, kMatrixBytes);
    if (view || projection) s_state.changed = true;
    UpdateProducts(view != nullptr || world != nullptr);
    AfterMatrixChange();
}

bool GR_Matrix_Changed() { return s_state.changed; }
void GR_Matrix_ClearChanged() { s_state.changed = false; }

void GR_Matrix_SetProjectionInfo(bool orthographic, float zNear, float zFar)
{
    s_state.orthographic = orthographic;
    s_state.zNear = zNear;
    s_state.zFar = zFar;
}

void GR_Matrix_GetProjectionInfo(bool* orthographic, float* zNear, float* zFar)
{
    if (orthographic) *orthographic = s_state.orthographic;
    if (zNear) *zNear = s_state.zNear;
    if (zFar) *zFar = s_state.zFar;
}

void GR_Matrix_BuildConstants(float* out)
{
    const float(&m)[MATRIX_KIND_COUNT][16] = s_state.matrices;
    std::memcpy(out, m[MATRIX_WORLD], kMatrixBytes);
    std::memcpy(out + 16, m[MATRIX_WORLD_VIEW], kMatrixBytes);
    Matrix_Multiply(out + 32, m[MATRIX_WORLD_VIEW], m[MATRIX_PROJECTION]);
}

void GR_Matrix_Reset() { s_state = MakeStart(); }

// --- Helpers ---

void Matrix_Identity(float* out)
{
    for (int i = 0; i < 16; ++i) out[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

void Matrix_Multiply(float* out, const float* a, const float* b)
{
    float r[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r[i * 4 + j] = a[i * 4] * b[j] + a[i * 4 + 1] * b[4 + j] + a[i * 4 + 2] * b[8 + j] +
                           a[i * 4 + 3] * b[12 + j];
    std::memcpy(out, r, sizeof(r));
}

void Matrix_TransformPoint(const float* m, const float in[4], float out[4])
{
    float r[4];
    for (int j = 0; j < 4; ++j) r[j] = in[0] * m[j] + in[1] * m[4 + j] + in[2] * m[8 + j] + in[3] * m[12 + j];
    std::memcpy(out, r, sizeof(r));
}

void Matrix_BuildLookAt(float* out, Vec3f eye, Vec3f target, Vec3f up)
{
    const Vec3f z = Normalise(Sub(target, eye));
    const Vec3f u = Normalise(up);
    const Vec3f x = Normalise(Cross(u, z));
    const Vec3f y = Normalise(Cross(z, x));
    const float r[16] = {x.x, y.x, z.x, 0, x.y, y.y, z.y, 0, x.z, y.z, z.z, 0,
                         -Dot(x, eye), -Dot(y, eye), -Dot(z, eye), 1};
    std::memcpy(out, r, sizeof(r));
}

void Matrix_BuildOrtho(float* out, float width, float height, float zNear, float zFar)
{
    Matrix_Identity(out);
    if (width == 0.0f || height == 0.0f || zNear == zFar) return;
    out[0] = 2.0f / width;
    out[5] = 2.0f / height;
    out[10] = 1.0f / (zFar - zNear);
    out[14] = zNear / (zNear - zFar);
}

namespace {
// The depth part shared by the two perspective forms.
void PerspectiveDepth(float* out, float zNear, float zFar)
{
    out[10] = zFar / (zFar - zNear);
    out[11] = 1.0f;
    out[14] = -zNear * zFar / (zFar - zNear);
    out[15] = 0.0f;
}
}  // namespace

void Matrix_BuildPerspective(float* out, float width, float height, float zNear, float zFar)
{
    Matrix_Identity(out);
    if (width == 0.0f || height == 0.0f || zNear == zFar) return;
    std::memset(out, 0, kMatrixBytes);
    out[0] = 2.0f * zNear / width;
    out[5] = 2.0f * zNear / height;
    PerspectiveDepth(out, zNear, zFar);
}

void Matrix_BuildPerspectiveFov(float* out, float fov, float aspect, float zNear, float zFar)
{
    Matrix_Identity(out);
    if (fov == 0.0f || aspect == 0.0f || zNear == zFar) return;
    std::memset(out, 0, kMatrixBytes);
    const float s = 1.0f / std::tan(fov / 2.0f);
    out[0] = s / aspect;
    out[5] = s;
    PerspectiveDepth(out, zNear, zFar);
}

void Matrix_BuildRotationZ(float* out, float degrees)
{
    const float a = degrees * kDegToRad;
    Matrix_Identity(out);
    out[0] = std::cos(a);
    out[1] = -std::sin(a);
    out[4] = std::sin(a);
    out[5] = std::cos(a);
}

void Matrix_Build(float* out, const float position[3], const float rotation[3], const float scale[3])
{
    // Angles in degrees with the sign reversed.
    const float a = -rotation[0] * kDegToRad;
    const float b = -rotation[1] * kDegToRad;
    const float c = -rotation[2] * kDegToRad;
    const float sx = std::sin(a), cx = std::cos(a);
    const float sy = std::sin(b), cy = std::cos(b);
    const float sz = std::sin(c), cz = std::cos(c);
    const float kx = scale[0], ky = scale[1], kz = scale[2];
    const float r[16] = {
        (cz * cy - sz * sx * sy) * kx, (sz * cy + sx * cz * sy) * ky, -sy * cx * kz, 0,
        -sz * cx * kx, cz * cx * ky, sx * kz, 0,
        (sz * sx * cy + cz * sy) * kx, (sz * sy - sx * cz * cy) * ky, cy * cx * kz, 0,
        position[0], position[1], position[2], 1,
    };
    std::memcpy(out, r, sizeof(r));
}

bool Matrix_Inverse(float* m)
{
    double inv[16];
    const double a[16] = {m[0], m[1], m[2],  m[3],  m[4],  m[5],  m[6],  m[7],
                          m[8], m[9], m[10], m[11], m[12], m[13], m[14], m[15]};
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
             a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
             a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
             a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
              a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
             a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
             a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
             a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
              a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
             a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
             a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
              a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
              a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
             a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
             a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
              a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
              a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
    // Row 0 against its cofactors.
    const double determinant = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    if (determinant == 0.0) return false;
    for (int i = 0; i < 16; ++i) m[i] = static_cast<float>(inv[i] / determinant);
    return true;
}

// --- The script matrix stack ---

void MatrixStack_Clear()
{
    s_stackTop = 0;
    Matrix_Identity(s_stack[0]);
}

bool MatrixStack_Push(const float* m)
{
    if (s_stackTop >= MATRIX_STACK_LEVELS - 1) return false;
    ++s_stackTop;
    if (m) Matrix_Multiply(s_stack[s_stackTop], m, s_stack[s_stackTop - 1]);
    else std::memcpy(s_stack[s_stackTop], s_stack[s_stackTop - 1], kMatrixBytes);
    return true;
}

void MatrixStack_Pop()
{
    if (--s_stackTop >= 0) return;
    s_stackTop = 0;
    Matrix_Identity(s_stack[0]);
}

void MatrixStack_Set(const float* m) { std::memmove(s_stack[s_stackTop], m, kMatrixBytes); }
const float* MatrixStack_Top() { return s_stack[s_stackTop]; }
int32_t MatrixStack_TopIndex() { return s_stackTop; }
