// The current 2D view, the cull rectangle outside which drawing code may skip
// objects, and the view frustum's planes for sprite culling.
#pragma once

struct View2D {
    float x, y, width, height, angle;  // angle in degrees
};
struct CullRect {
    float left, top, right, bottom;
};
struct Frustum {
    float planes[6][4];  // left, right, top, bottom, near, far; each (a, b, c, d)
};

// Records the view and its cull rectangle, then sets view and projection
// (world unchanged): a look-at from 16000 in front of the view's centre with
// the up vector turned by the angle, and an orthographic projection of
// (width, -height, 1, 32000), so that y grows downwards.
void GR_SetView2D(float x, float y, float width, float height, float angle);
View2D GR_GetView2D();
// The same view and projection without recording the view or its cull
// rectangle (a drawing that must not change what culling sees).
void GR_SetView2DNoCull(float x, float y, float width, float height, float angle);
// Unrotated: the view grown by 0.999 on every side. Rotated: the axis-aligned
// box of the rotated view around the same centre.
void GR_SetCullRect(float x, float y, float width, float height, float angle);
CullRect GR_GetCullRect();
// Derives the 2D view (and its cull rectangle) back from camera matrices; a
// perspective projection gives the whole room (1 x 1 without a room). The
// inverses are computed when not given (null).
void GR_SetCullFromMatrices(const float* view, const float* projection, const float* inverseView,
                            const float* inverseViewProjection);
// The frustum planes of view x projection, recomputed only after the view or
// the projection changed.
const Frustum& GR_UpdateCullFrustum();
// The start values (view all -1, cull rectangle and frustum zero).
void GR_ResetView();
