#include "graphics/view_culling.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "graphics/graphics_seams.h"
#include "graphics/matrices.h"

namespace {

constexpr float kDegToRad = 0.017453292f;
constexpr float kTwoPi = 6.2831855f;
constexpr double kPi = 3.14159265358979323846;

View2D s_view2D = {-1.0f, -1.0f, -1.0f, -1.0f, -1.0f};
CullRect s_cullRect = {};
Frustum s_frustum = {};

float Length3(const float a[4], const float b[4])
{
    const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace

void GR_SetView2D(float x, float y, float width, float height, float angle)
{
    s_view2D = {x, y, width, height, angle};
    GR_SetCullRect(x, y, width, height, angle);
    GR_SetView2DNoCull(x, y, width, height, angle);
}

void GR_SetView2DNoCull(float x, float y, float width, float height, float angle)
{
    const float theta = -angle * kDegToRad;
    const Vec3f eye = {x + width * 0.5f, y + height * 0.5f, -16000.0f};
    const Vec3f target = {eye.x, eye.y, 0.0f};
    const Vec3f up = {std::sin(theta), std::cos(theta), 0.0f};
    float view[16];
    float projection[16];
    Matrix_BuildLookAt(view, eye, target, up);
    Matrix_BuildOrtho(projection, width, -height, 1.0f, 32000.0f);
    GR_Matrix_SetProjectionInfo(true, 1.0f, 32000.0f);
    GR_Matrix_SetAll(nullptr, view, projection);
}

View2D GR_GetView2D() { return s_view2D; }

void GR_SetCullRect(float x, float y, float width, float height, float angle)
{
    if (std::fabs(angle) < 0.001f) {
        s_cullRect = {x - 0.999f, y - 0.999f, x + width + 0.999f, y + height + 0.999f};
        return;
    }
    const double radians = static_cast<double>(angle) * kPi / 180.0;
    const float s = static_cast<float>(std::fabs(std::sin(radians)));
    const float c = static_cast<float>(std::fabs(std::cos(radians)));
    const float w = c * width + s * height;
    const float h = s * width + c * height;
    s_cullRect = {x + (width - w) * 0.5f, y + (height - h) * 0.5f, x + (width + w) * 0.5f, y + (height + h) * 0.5f};
}

CullRect GR_GetCullRect() { return s_cullRect; }

void GR_SetCullFromMatrices(const float* view, const float* projection, const float* inverseView,
                            const float* inverseViewProjection)
{
    if (projection[11] != 0.0f) {
        int32_t roomWidth = 1;
        int32_t roomHeight = 1;
        const auto roomSize = Graphics_Seams().roomSize;
        if (roomSize == nullptr || !roomSize(&roomWidth, &roomHeight)) roomWidth = roomHeight = 1;
        s_view2D = {0.0f, 0.0f, static_cast<float>(roomWidth), static_cast<float>(roomHeight), 0.0f};
        GR_SetCullRect(s_view2D.x, s_view2D.y, s_view2D.width, s_view2D.height, 0.0f);
        return;
    }
    float invView[16];
    float invViewProjection[16];
    if (inverseView) std::memcpy(invView, inverseView, sizeof(invView));
    else {
        // A singular view stays as it is.
        std::memcpy(invView, view, sizeof(invView));
        Matrix_Inverse(invView);
    }
    if (inverseViewProjection) std::memcpy(invViewProjection, inverseViewProjection, sizeof(invViewProjection));
    else {
        Matrix_Multiply(invViewProjection, view, projection);
        Matrix_Inverse(invViewProjection);
    }
    const float clip[4][4] = {{-1, 0, 0, 1}, {1, 0, 0, 1}, {0, -1, 0, 1}, {0, 1, 0, 1}};
    float p[4][4];
    for (int i = 0; i < 4; ++i) Matrix_TransformPoint(invViewProjection, clip[i], p[i]);
    const float width = Length3(p[1], p[0]);
    const float height = Length3(p[3], p[2]);
    const float dx = p[3][0] - p[2][0];
    const float dy = p[3][1] - p[2][1];
    const float n = std::clamp(dy / height, -1.0f, 1.0f);
    float a = std::acos(n);
    if (dx / height < 0.0f) a = kTwoPi - a;
    const float angle = a / kTwoPi * 360.0f;
    const float x = invView[12] - width * 0.5f;
    const float y = invView[13] - height * 0.5f;
    s_view2D = {x, y, width, height, angle};
    GR_SetCullRect(x, y, width, height, angle);
}

const Frustum& GR_UpdateCullFrustum()
{
    if (!GR_Matrix_Changed()) return s_frustum;
    float m[16];
    Matrix_Multiply(m, GR_Matrix_GetPtr(MATRIX_VIEW), GR_Matrix_GetPtr(MATRIX_PROJECTION));
    auto column = [&m](int j, float out[4]) {
        for (int k = 0; k < 4; ++k) out[k] = m[k * 4 + j];
    };
    float c0[4], c1[4], c2[4], c3[4];
    column(0, c0);
    column(1, c1);
    column(2, c2);
    column(3, c3);
    for (int k = 0; k < 4; ++k) {
        s_frustum.planes[0][k] = c3[k] + c0[k];
        s_frustum.planes[1][k] = c3[k] - c0[k];
        s_frustum.planes[2][k] = c3[k] - c1[k];
        s_frustum.planes[3][k] = c3[k] + c1[k];
        s_frustum.planes[4][k] = c2[k];
        s_frustum.planes[5][k] = c3[k] - c2[k];
    }
    for (auto& plane : s_frustum.planes) {
        const float length = std::sqrt(plane[0] * plane[0] + plane[1] * plane[1] + plane[2] * plane[2]);
        if (length != 0.0f)
            for (float& v : plane) v /= length;
    }
    GR_Matrix_ClearChanged();
    return s_frustum;
}

void GR_ResetView()
{
    s_view2D = {-1.0f, -1.0f, -1.0f, -1.0f, -1.0f};
    s_cullRect = {};
    s_frustum = {};
}
