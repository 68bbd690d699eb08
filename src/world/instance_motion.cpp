#include "world/instance_motion.h"

#include <algorithm>
#include <cmath>

#include "data/maths/random.h"
#include "runtime/instance.h"
#include "runtime/instance_collision.h"
#include "runtime/runtime_settings.h"
#include "world/collision_builtins.h"
#include "world/collision_queries.h"
#include "world/instance_lists.h"

namespace {

constexpr float kDiagonal = 0.70710677f;

void AddOnce(std::vector<int64_t>* hits, int64_t hit)
{
    if (std::find(hits->begin(), hits->end(), hit) == hits->end()) hits->push_back(hit);
}

}  // namespace

void Instance_MoveAndCollide(CInstance* self, float dx, float dy, RValue* target, const MoveAndCollideSettings& s,
                             std::vector<int64_t>* hits)
{
    const int64_t start = Instance_PlaceMeetingValue(self, self->m_x, self->m_y, target);
    if (start >= 0) {
        hits->push_back(start);
        return;
    }
    const double epsilon = Runtime_GetEpsilon();
    if (std::fabs(dx) < epsilon && std::fabs(dy) < epsilon) return;
    const float x0 = self->m_x, y0 = self->m_y;
    auto clamp = [&](float* x, float* y) {
        if (s.maxXMove >= 0.0f) *x = std::clamp(*x, x0 - s.maxXMove, x0 + s.maxXMove);
        if (s.maxYMove >= 0.0f) *y = std::clamp(*y, y0 - s.maxYMove, y0 + s.maxYMove);
    };
    bool slideDirection = false;
    float sx = 0.0f, sy = 0.0f;
    if (s.xoff != 0.0f || s.yoff != 0.0f) {
        const float length = std::sqrt(s.xoff * s.xoff + s.yoff * s.yoff);
        if (length > 0.0f && std::isfinite(length)) {
            slideDirection = true;
            sx = s.xoff / length;
            sy = s.yoff / length;
        }
    }
    float left = std::sqrt(dx * dx + dy * dy);
    if (!std::isfinite(left) || left <= 0.0f) return;
    const float ux = dx / left, uy = dy / left;
    const float stepLength = left / static_cast<float>(std::max(s.iterations, 1));
    int32_t kMax = s.iterations + 1;
    for (int32_t iteration = 0; iteration < s.iterations; ++iteration) {
        float b;
        if (stepLength <= left) b = stepLength;
        else if (left <= 0.0f) return;
        else b = left;
        float cx = self->m_x + b * ux, cy = self->m_y + b * uy;
        clamp(&cx, &cy);
        const int64_t hit = Instance_PlaceMeetingValue(self, cx, cy, target);
        if (hit < 0) {
            self->SetPosition(cx, cy);
            left -= b;
        } else {
            AddOnce(hits, hit);
            if (kMax < 2) return;
            bool slid = false;
            for (int32_t k = 1; k < kMax && !slid; ++k) {
                const auto fk = static_cast<float>(k);
                float candidates[2][2];
                int32_t count = 0;
                if (!slideDirection) {
                    candidates[0][0] = self->m_x + (ux + fk * uy) * kDiagonal * b;
                    candidates[0][1] = self->m_y + (uy - fk * ux) * kDiagonal * b;
                    candidates[1][0] = self->m_x + (ux - fk * uy) * kDiagonal * b;
                    candidates[1][1] = self->m_y + (uy + fk * ux) * kDiagonal * b;
                    count = 2;
                } else {
                    candidates[0][0] = self->m_x + (ux + fk * sx) * kDiagonal * b;
                    candidates[0][1] = self->m_y + (uy + fk * sy) * kDiagonal * b;
                    count = 1;
                }
                for (int32_t c = 0; c < count; ++c) {
                    float px = candidates[c][0], py = candidates[c][1];
                    clamp(&px, &py);
                    const int64_t blocked = Instance_PlaceMeetingValue(self, px, py, target);
                    if (blocked < 0) {
                        self->SetPosition(px, py);
                        left -= fk * b;
                        slid = true;
                        break;
                    }
                    AddOnce(hits, blocked);
                }
            }
            if (!slid) return;
        }
        kMax -= 1;
    }
}

void Instance_MoveRandom(CInstance* self, int32_t hsnap, int32_t vsnap)
{
    CRoom* room = Room_Current();
    if (room == nullptr) return;
    double xLow = 0, xHigh = room->m_width, yLow = 0, yHigh = room->m_height;
    if (self->CollisionSprite() != nullptr) {
        self->RefreshBoundingBox();
        const BoundingBox& b = self->m_bbox;
        xLow = std::nearbyint(self->m_x - b.left);
        xHigh = std::nearbyint(room->m_width + self->m_x - b.right);
        yLow = std::nearbyint(self->m_y - b.top);
        yHigh = std::nearbyint(room->m_height + self->m_y - b.bottom);
    }
    const double xSpan = xHigh - xLow, ySpan = yHigh - yLow;
    // No span on an axis: no place to draw from, the instance stays.
    if (!(xSpan >= 1.0) || !(ySpan >= 1.0) || xSpan > 2147483647.0 || ySpan > 2147483647.0) return;
    for (int32_t attempt = 0; attempt < 100; ++attempt) {
        double x = xLow + Random_IntBelow(static_cast<int32_t>(xSpan));
        double y = yLow + Random_IntBelow(static_cast<int32_t>(ySpan));
        if (hsnap > 0) x = hsnap * std::floor(x / hsnap);
        if (vsnap > 0) y = vsnap * std::floor(y / vsnap);
        if (Instance_PlaceFree(self, static_cast<float>(x), static_cast<float>(y))) {
            self->SetPosition(static_cast<float>(x), static_cast<float>(y));
            return;
        }
    }
}

void Instance_MoveWrap(CInstance* self, bool horizontal, bool vertical, float margin)
{
    CRoom* room = Room_Current();
    if (room == nullptr) return;
    float x = self->m_x, y = self->m_y;
    const auto width = static_cast<float>(room->m_width), height = static_cast<float>(room->m_height);
    if (horizontal) {
        if (x < -margin) x = width + x + 2 * margin;
        if (x > width + margin) x = x - width - 2 * margin;
    }
    if (vertical) {
        if (y < -margin) y = height + y + 2 * margin;
        if (y > height + margin) y = y - height - 2 * margin;
    }
    self->SetPosition(x, y);
}
