#include "runtime/instance_collision.h"
#include "runtime/runner_hooks.h"

#include <algorithm>
#include <cmath>

#include "runtime/error.h"
#include "runtime/game_options.h"
#include "runtime/instance.h"

namespace {
constexpr double kDegToRad = 3.14159265358979323846 / 180.0;
// The ellipse and line tests reject a hair early outside the legacy mode.
constexpr float kShapeMargin = -0.00001f;

bool Excluded(const CInstance* instance) { return (instance->m_instFlags & INSTANCE_FLAGS_EXCLUDED) != 0; }

float Margin() { return GameOption_LegacyCollision() ? 1.0f : 0.0f; }

// The precise tests go to the assets that keep the masks; a sprite view
// exists only once they have installed them.

// A collision sprite that can collide: it exists and has frames.
const SpriteView* UsableSprite(const CInstance* instance)
{
    const SpriteView* sprite = instance->CollisionSprite();
    return sprite != nullptr && sprite->m_frameCount > 0 ? sprite : nullptr;
}

// The mask rectangle relative to the origin, scaled.
void MaskRect(const CInstance* instance, const SpriteView* sprite, bool legacy, double* l, double* t, double* r,
              double* b)
{
    BoundingBox bounds;
    if (sprite->ScaledBounds(instance->m_imageXScale, instance->m_imageYScale, &bounds)) {
        *l = bounds.left;
        *t = bounds.top;
        *r = bounds.right + (legacy ? 1.0 : 0.0);
        *b = bounds.bottom + (legacy ? 1.0 : 0.0);
        return;
    }
    const double xs = instance->m_imageXScale, ys = instance->m_imageYScale;
    *l = (sprite->m_bboxLeft - sprite->m_xOrigin) * xs;
    *r = (sprite->m_bboxRight - sprite->m_xOrigin + 1) * xs;
    *t = (sprite->m_bboxTop - sprite->m_yOrigin) * ys;
    *b = (sprite->m_bboxBottom - sprite->m_yOrigin + 1) * ys;
}

// Rotation of a point relative to the origin by the image angle (counter-
// clockwise on screen, where y grows downwards).
void Rotate(double px, double py, double angle, double* outX, double* outY)
{
    const double a = angle * kDegToRad;
    const double c = std::cos(a), s = std::sin(a);
    *outX = px * c + py * s;
    *outY = -px * s + py * c;
}

int32_t FrameOf(CInstance* instance, const SpriteView* sprite)
{
    const double index = std::floor(instance->GetCollisionImageIndex(true));
    if (!std::isfinite(index) || sprite->m_frameCount <= 0) return 0;
    double frame = std::fmod(index, static_cast<double>(sprite->m_frameCount));
    if (frame < 0) frame += sprite->m_frameCount;
    return static_cast<int32_t>(frame);
}

SpriteMaskPose PoseOf(CInstance* instance, const SpriteView* sprite)
{
    return {sprite,
            FrameOf(instance, sprite),
            instance->m_x,
            instance->m_y,
            instance->m_imageXScale,
            instance->m_imageYScale,
            instance->m_imageAngle};
}

// The box as the precise tests search it.
BoundingBox Intersection(const BoundingBox& a, const BoundingBox& b)
{
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}

// Projections of the box's corners on an axis.
void Project(const OrientedBox& box, double ax, double ay, double* lo, double* hi)
{
    *lo = INFINITY;
    *hi = -INFINITY;
    for (int i = 0; i < 4; ++i) {
        const double p = box.x[i] * ax + box.y[i] * ay;
        *lo = std::min(*lo, p);
        *hi = std::max(*hi, p);
    }
}

// The two edge directions of a box, which are also its edge normals.
void Axes(const OrientedBox& box, double axes[2][2])
{
    axes[0][0] = box.x[1] - box.x[0];
    axes[0][1] = box.y[1] - box.y[0];
    axes[1][0] = box.x[3] - box.x[0];
    axes[1][1] = box.y[3] - box.y[0];
}
}  // namespace

// --- Oriented boxes ---

OrientedBox OrientedBox::FromRect(float left, float top, float right, float bottom)
{
    return {{left, right, right, left}, {top, top, bottom, bottom}};
}

bool OrientedBox::IntersectsBox(const OrientedBox& other) const
{
    const OrientedBox* boxes[2] = {this, &other};
    for (const OrientedBox* owner : boxes) {
        double axes[2][2];
        Axes(*owner, axes);
        for (const auto& axis : axes) {
            double lo1, hi1, lo2, hi2;
            Project(*this, axis[0], axis[1], &lo1, &hi1);
            Project(other, axis[0], axis[1], &lo2, &hi2);
            if (hi1 < lo2 || hi2 < lo1) return false;
        }
    }
    return true;
}

bool OrientedBox::IntersectsEllipse(float x1, float y1, float x2, float y2) const
{
    const double rx = std::fabs(x2 - x1) * 0.5, ry = std::fabs(y2 - y1) * 0.5;
    if (rx <= 0.0 || ry <= 0.0) return false;
    const double cx = (static_cast<double>(x1) + x2) * 0.5, cy = (static_cast<double>(y1) + y2) * 0.5;
    // Squeeze the y axis so that the ellipse becomes a circle of radius rx.
    const double squeeze = rx / ry;
    OrientedBox scaled = *this;
    for (float& y : scaled.y) y = static_cast<float>(y * squeeze);
    const double ccx = cx, ccy = cy * squeeze;
    double axes[2][2];
    Axes(scaled, axes);
    for (const auto& axis : axes) {
        const double length = std::hypot(axis[0], axis[1]);
        if (length == 0.0) continue;
        const double ax = axis[0] / length, ay = axis[1] / length;
        double lo, hi;
        Project(scaled, ax, ay, &lo, &hi);
        const double centre = ccx * ax + ccy * ay;
        if (centre + rx < lo || centre - rx > hi) return false;
    }
    return true;
}

bool OrientedBox::IntersectsLine(float x1, float y1, float x2, float y2) const
{
    double axes[2][2];
    Axes(*this, axes);
    for (const auto& axis : axes) {
        double lo, hi;
        Project(*this, axis[0], axis[1], &lo, &hi);
        const double p1 = x1 * axis[0] + y1 * axis[1];
        const double p2 = x2 * axis[0] + y2 * axis[1];
        if (std::max(p1, p2) < lo || std::min(p1, p2) > hi) return false;
    }
    return true;
}

bool OrientedBox::ContainsPoint(float px, float py) const
{
    double axes[2][2];
    Axes(*this, axes);
    for (const auto& axis : axes) {
        double lo, hi;
        Project(*this, axis[0], axis[1], &lo, &hi);
        const double p = px * axis[0] + py * axis[1];
        if (p < lo || p > hi) return false;
    }
    return true;
}

// --- The instance's box ---

float CInstance::GetCollisionImageIndex(bool fold)
{
    const SpriteView* mask = m_maskIndex >= 0 ? Runtime_Sprite(m_maskIndex) : nullptr;
    if (mask != nullptr && mask->IsSkeletal()) return 0.0f;
    if (fold) {
        m_imageIndex += m_pendingImageAdvance;
        m_pendingImageAdvance = 0.0f;
    }
    return m_imageIndex;
}

OrientedBox CInstance::GetOrientedBox() const
{
    const SpriteView* sprite = CollisionSprite();
    if (sprite == nullptr) return OrientedBox::FromRect(m_x, m_y, m_x, m_y);
    double l, t, r, b;
    MaskRect(this, sprite, false, &l, &t, &r, &b);
    const double cornersX[4] = {l, r, r, l};
    const double cornersY[4] = {t, t, b, b};
    OrientedBox box;
    for (int i = 0; i < 4; ++i) {
        double rx, ry;
        Rotate(cornersX[i], cornersY[i], m_imageAngle, &rx, &ry);
        box.x[i] = static_cast<float>(m_x + rx);
        box.y[i] = static_cast<float>(m_y + ry);
    }
    return box;
}

void Compute_BoundingBox(CInstance* instance, bool updateTree)
{
    const BoundingBox old = instance->m_bbox;
    const bool legacy = GameOption_LegacyCollision();
    SkeletonPose* maskSkeleton = instance->GetMaskSkeleton();
    const SpriteView* sprite = instance->CollisionSprite();
    const bool skeletal = maskSkeleton != nullptr || (instance->m_maskIndex < 0 && sprite != nullptr && sprite->IsSkeletal());

    if (skeletal) {
        SkeletonPose* skeleton = maskSkeleton != nullptr ? maskSkeleton : instance->GetSkeleton();
        BoundingBox box;
        if (skeleton == nullptr ||
            !skeleton->GetBounds(instance->GetCollisionImageIndex(true), instance->m_x, instance->m_y,
                                 instance->m_imageXScale, instance->m_imageYScale, instance->m_imageAngle, &box)) {
            instance->RemoveFromCollisionTree();
            instance->m_instFlags &= ~(INSTANCE_FLAG_PRECISE | INSTANCE_FLAG_BBOX_DIRTY);
            return;
        }
        instance->m_bbox = box;
        instance->m_instFlags |= INSTANCE_FLAG_PRECISE;
    } else if (sprite != nullptr) {
        const double x = instance->m_x, y = instance->m_y;
        BoundingBox bounds;
        double l, t, r, b;
        if (instance->m_imageAngle != 0.0f) {
            MaskRect(instance, sprite, legacy, &l, &t, &r, &b);
            const double cornersX[4] = {l, r, r, l};
            const double cornersY[4] = {t, t, b, b};
            double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
            for (int i = 0; i < 4; ++i) {
                double rx, ry;
                Rotate(cornersX[i], cornersY[i], instance->m_imageAngle, &rx, &ry);
                minX = std::min(minX, rx);
                maxX = std::max(maxX, rx);
                minY = std::min(minY, ry);
                maxY = std::max(maxY, ry);
            }
            l = x + minX;
            t = y + minY;
            r = x + maxX;
            b = y + maxY;
            if (legacy) {
                l = std::round(l);
                t = std::round(t);
                r = std::round(r) - 1.0;
                b = std::round(b) - 1.0;
            }
        } else if (sprite->ScaledBounds(instance->m_imageXScale, instance->m_imageYScale, &bounds)) {
            l = x + bounds.left;
            t = y + bounds.top;
            r = x + bounds.right;
            b = y + bounds.bottom;
        } else {
            const double xs = instance->m_imageXScale, ys = instance->m_imageYScale;
            l = x + (sprite->m_bboxLeft - sprite->m_xOrigin) * xs;
            r = l + xs * (sprite->m_bboxRight - sprite->m_bboxLeft + 1);
            t = y + (sprite->m_bboxTop - sprite->m_yOrigin) * ys;
            b = t + ys * (sprite->m_bboxBottom - sprite->m_bboxTop + 1);
            if (legacy) {
                l = std::round(l);
                r = std::round(r);
                t = std::round(t);
                b = std::round(b);
            }
            if (l > r) std::swap(l, r);
            if (t > b) std::swap(t, b);
            if (legacy) {
                r -= 1.0;
                b -= 1.0;
            }
        }
        instance->m_bbox = {static_cast<float>(l), static_cast<float>(t), static_cast<float>(r),
                            static_cast<float>(b)};
        if (sprite->m_collisionKind == SPRITE_COLLISION_PRECISE) instance->m_instFlags |= INSTANCE_FLAG_PRECISE;
        else instance->m_instFlags &= ~INSTANCE_FLAG_PRECISE;
    } else {
        instance->RemoveFromCollisionTree();
        instance->m_instFlags &= ~(INSTANCE_FLAG_PRECISE | INSTANCE_FLAG_BBOX_DIRTY);
        return;
    }

    instance->m_instFlags &= ~INSTANCE_FLAG_BBOX_DIRTY;
    const BoundingBox& box = instance->m_bbox;
    if (!std::isfinite(box.left) || !std::isfinite(box.top) || !std::isfinite(box.right) ||
        !std::isfinite(box.bottom)) {
        if (instance->m_pObject != nullptr)
            Error_Raise("Attempting to set Instance id %d with Object Index %d (%s) with invalid bound top %f bottom %f "
                        "left %f right %f\n",
                        instance->m_id, instance->m_objectIndex, Runtime_WorldHooks().objectName(instance->m_pObject), box.top,
                        box.bottom, box.left, box.right);
        else
            Error_Raise("Attempting to set Instance id %d with Object Index %d with invalid bound top %f bottom %f "
                        "left %f right %f\n",
                        instance->m_id, instance->m_objectIndex, box.top, box.bottom, box.left, box.right);
        return;
    }
    if (updateTree) instance->UpdateCollisionTree(old);
}

void CInstance::RefreshBoundingBox()
{
    GetMaskSkeleton();
    if (!(m_instFlags & INSTANCE_FLAG_BBOX_DIRTY)) {
        if (!UsesSkeletonCollision()) return;
        SkeletonPose* skeleton = GetCollisionSkeleton();
        if (skeleton == nullptr ||
            !skeleton->PoseChanged(GetCollisionImageIndex(false), m_imageXScale, m_imageYScale, m_imageAngle,
                                   CollisionSprite()))
            return;
    }
    Compute_BoundingBox(this, true);
}

// --- Instance against instance ---

bool Collision_Instance(CInstance* a, CInstance* b, bool refresh)
{
    if (a == nullptr || b == nullptr || a == b || Excluded(a) || Excluded(b)) return false;
    if (a->UsesSkeletonCollision()) return a->CollideSkeleton(b, true);
    if (b->UsesSkeletonCollision()) return b->CollideSkeleton(a, true);
    if (refresh) {
        if (b->m_instFlags & INSTANCE_FLAG_BBOX_DIRTY) Compute_BoundingBox(b, true);
        if (a->m_instFlags & INSTANCE_FLAG_BBOX_DIRTY) Compute_BoundingBox(a, true);
    }
    const float m = Margin();
    const BoundingBox& ba = a->m_bbox;
    const BoundingBox& bb = b->m_bbox;
    if (bb.left >= ba.right + m || ba.left >= bb.right + m || bb.top >= ba.bottom + m || ba.top >= bb.bottom + m)
        return false;
    const SpriteView* sa = UsableSprite(a);
    const SpriteView* sb = UsableSprite(b);
    if (sa == nullptr || sb == nullptr) return false;
    const bool preciseA = sa->m_collisionKind == SPRITE_COLLISION_PRECISE;
    const bool preciseB = sb->m_collisionKind == SPRITE_COLLISION_PRECISE;
    const bool rotated = a->m_imageAngle != 0.0f || b->m_imageAngle != 0.0f;
    if (sa->m_collisionKind == SPRITE_COLLISION_ROTATED_RECT || sb->m_collisionKind == SPRITE_COLLISION_ROTATED_RECT ||
        ((preciseA || preciseB) && rotated)) {
        if (!a->GetOrientedBox().IntersectsBox(b->GetOrientedBox())) return false;
    }
    const bool legacy = GameOption_LegacyCollision();
    if (preciseA || preciseB)
        return Runtime_AssetHooks().collideInstance(PoseOf(a, sa), PoseOf(b, sb), Intersection(ba, bb), legacy);
    if (legacy) return true;
    // The overlap must contain a pixel centre.
    const double L = std::floor(std::max(ba.left, bb.left) + 0.49999);
    const double R = std::floor(std::min(ba.right, bb.right) + 0.5);
    const double T = std::floor(std::max(ba.top, bb.top) + 0.49999);
    const double B = std::floor(std::min(ba.bottom, bb.bottom) + 0.5);
    return L != R && T != B;
}

bool CInstance::CollideSkeleton(CInstance* other, bool precise)
{
    if (other == nullptr || other == this || Excluded(this) || Excluded(other)) return false;
    RefreshBoundingBox();
    other->RefreshBoundingBox();
    const float m = Margin();
    const BoundingBox& a = m_bbox;
    const BoundingBox& b = other->m_bbox;
    if (b.left >= a.right + m || a.left >= b.right + m || b.top >= a.bottom + m || a.top >= b.bottom + m) return false;
    SkeletonPose* mine = UsesSkeletonCollision() ? GetCollisionSkeleton() : nullptr;
    SkeletonPose* theirs = other->UsesSkeletonCollision() ? other->GetCollisionSkeleton() : nullptr;
    if (mine == nullptr && theirs == nullptr) return Collision_Instance(this, other, false);
    if (mine == nullptr || theirs == nullptr) {
        // Skeleton against a sprite mask: the sprite must be able to collide.
        if (UsableSprite(mine == nullptr ? this : other) == nullptr) return false;
    }
    if (!precise) return true;
    if (mine != nullptr && theirs != nullptr) return mine->CollideSkeleton(*theirs);
    if (mine != nullptr) return mine->CollideBox(b);
    return theirs->CollideBox(a);
}

// --- Instance against shapes ---

bool CInstance::CollidePoint(float x, float y, bool precise)
{
    RefreshBoundingBox();
    const bool legacy = GameOption_LegacyCollision();
    const float extra = legacy ? 1.0f : 0.0f;
    if (x < m_bbox.left || x >= m_bbox.right + extra || y < m_bbox.top || y >= m_bbox.bottom + extra) return false;
    if (Excluded(this)) return false;
    const SpriteView* sprite = UsableSprite(this);
    if (sprite == nullptr) return false;
    if (sprite->m_collisionKind == SPRITE_COLLISION_ROTATED_RECT && !GetOrientedBox().ContainsPoint(x, y)) return false;
    if (!precise) return true;
    if (UsesSkeletonCollision()) {
        SkeletonPose* skeleton = GetCollisionSkeleton();
        return skeleton != nullptr && skeleton->CollidePoint(x, y);
    }
    if (sprite->m_collisionKind == SPRITE_COLLISION_PRECISE)
        return Runtime_AssetHooks().collidePoint(PoseOf(this, sprite), x, y, legacy);
    return true;
}

bool CInstance::CollideRect(float x1, float y1, float x2, float y2, bool precise)
{
    RefreshBoundingBox();
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    const bool legacy = GameOption_LegacyCollision();
    const float m = Margin();
    if (x1 >= m_bbox.right + m || m_bbox.left >= x2 + m || y1 >= m_bbox.bottom + m || m_bbox.top >= y2 + m)
        return false;
    if (Excluded(this)) return false;
    const SpriteView* sprite = UsableSprite(this);
    if (sprite == nullptr) return false;
    if (sprite->m_collisionKind == SPRITE_COLLISION_ROTATED_RECT &&
        !GetOrientedBox().IntersectsBox(OrientedBox::FromRect(x1, y1, x2, y2)))
        return false;
    if (precise && (m_instFlags & INSTANCE_FLAG_PRECISE)) {
        if (UsesSkeletonCollision()) {
            SkeletonPose* skeleton = GetCollisionSkeleton();
            return skeleton != nullptr && skeleton->CollideBox({x1, y1, x2, y2});
        }
        return Runtime_AssetHooks().collideRect(PoseOf(this, sprite), Intersection(m_bbox, {x1, y1, x2, y2}), legacy);
    }
    if (legacy) return true;
    const double L = std::floor(std::max(x1, m_bbox.left) + 0.5);
    const double R = std::floor(std::min(x2, m_bbox.right) + 0.5);
    const double T = std::floor(std::max(y1, m_bbox.top) + 0.5);
    const double B = std::floor(std::min(y2, m_bbox.bottom) + 0.5);
    return L != R && T != B;
}

bool CInstance::CollideEllipse(float x1, float y1, float x2, float y2, bool precise)
{
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    // An ellipse without rounded width or height is tested as its rectangle.
    if (std::round(x2 - x1) == 0.0f || std::round(y2 - y1) == 0.0f) return CollideRect(x1, y1, x2, y2, precise);
    RefreshBoundingBox();
    const bool legacy = GameOption_LegacyCollision();
    const float m = legacy ? 1.0f : kShapeMargin;
    if (x1 >= m_bbox.right + m || m_bbox.left >= x2 + m || y1 >= m_bbox.bottom + m || m_bbox.top >= y2 + m)
        return false;
    if (Excluded(this)) return false;
    const SpriteView* sprite = UsableSprite(this);
    if (sprite == nullptr) return false;
    const double cx = (static_cast<double>(x1) + x2) * 0.5, cy = (static_cast<double>(y1) + y2) * 0.5;
    const double rx = (static_cast<double>(x2) - x1) * 0.5, ry = (static_cast<double>(y2) - y1) * 0.5;
    const bool centreInX = cx >= m_bbox.left && cx <= m_bbox.right;
    const bool centreInY = cy >= m_bbox.top && cy <= m_bbox.bottom;
    if (!centreInX && !centreInY) {
        // The box lies off a corner of the ellipse: one of its corners must
        // be inside.
        const double xs[2] = {m_bbox.left, m_bbox.right};
        const double ys[2] = {m_bbox.top, m_bbox.bottom};
        bool inside = false;
        for (double px : xs)
            for (double py : ys) {
                const double nx = (px - cx) / rx, ny = (py - cy) / ry;
                inside = inside || nx * nx + ny * ny <= 1.0;
            }
        if (!inside) return false;
    }
    if (sprite->m_collisionKind == SPRITE_COLLISION_ROTATED_RECT && !GetOrientedBox().IntersectsEllipse(x1, y1, x2, y2))
        return false;
    if (precise && (m_instFlags & INSTANCE_FLAG_PRECISE)) {
        if (UsesSkeletonCollision()) {
            SkeletonPose* skeleton = GetCollisionSkeleton();
            return skeleton != nullptr && skeleton->CollideEllipse(x1, y1, x2, y2);
        }
        return Runtime_AssetHooks().collideEllipse(PoseOf(this, sprite), {x1, y1, x2, y2},
                                                   Intersection(m_bbox, {x1, y1, x2, y2}), legacy);
    }
    return true;
}

bool CInstance::CollideLine(float x1, float y1, float x2, float y2, bool precise)
{
    RefreshBoundingBox();
    const bool legacy = GameOption_LegacyCollision();
    const float m = legacy ? 1.0f : kShapeMargin;
    if (std::min(x1, x2) >= m_bbox.right + m || m_bbox.left >= std::max(x1, x2) + m ||
        std::min(y1, y2) >= m_bbox.bottom + m || m_bbox.top >= std::max(y1, y2) + m)
        return false;
    if (Excluded(this)) return false;
    const SpriteView* sprite = UsableSprite(this);
    if (sprite == nullptr) return false;
    // Clip the segment to the box's x range.
    if (x1 > x2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    const float extra = legacy ? 1.0f : 0.0f;
    const float left = m_bbox.left, right = m_bbox.right + extra;
    if (x1 < left && x2 != x1) {
        y1 += (y2 - y1) * (left - x1) / (x2 - x1);
        x1 = left;
    }
    if (x2 > right && x2 != x1) {
        y2 = y1 + (y2 - y1) * (right - x1) / (x2 - x1);
        x2 = right;
    }
    const float bottom = m_bbox.bottom + extra;
    if ((y1 < m_bbox.top && y2 < m_bbox.top) || (y1 >= bottom && y2 >= bottom)) return false;
    if (sprite->m_collisionKind == SPRITE_COLLISION_ROTATED_RECT && !GetOrientedBox().IntersectsLine(x1, y1, x2, y2))
        return false;
    if (precise && (m_instFlags & INSTANCE_FLAG_PRECISE)) {
        if (UsesSkeletonCollision()) {
            SkeletonPose* skeleton = GetCollisionSkeleton();
            return skeleton != nullptr && skeleton->CollideLine(x1, y1, x2, y2);
        }
        return Runtime_AssetHooks().collideLine(PoseOf(this, sprite), x1, y1, x2, y2, m_bbox, legacy);
    }
    return true;
}
