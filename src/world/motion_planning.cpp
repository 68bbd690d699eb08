#include "world/motion_planning.h"

#include "world/collision_queries.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "runtime/instance.h"
#include "runtime/instance_collision.h"
#include "world/instance_lists.h"
#include "world/path_asset.h"

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kPathSpeed = 100.0f;
constexpr int32_t kAll = -3;

MpPotentialSettings s_settings;

// Moving to a point turns the instance towards it first.
void MoveTo(CInstance* self, float x, float y)
{
    self->SetDirection(Point_Direction(self->m_x, self->m_y, x, y));
    self->SetPosition(x, y);
}

float Distance(float x1, float y1, float x2, float y2)
{
    const float dx = x2 - x1, dy = y2 - y1;
    return std::sqrt(dx * dx + dy * dy);
}

// A copy of an angle brought into [0, 360) without a loop per turn.
float Wrap360(float a)
{
    float w = std::fmod(a, 360.0f);
    if (w < 0.0f) w += 360.0f;
    if (w >= 360.0f) w -= 360.0f;
    return w;
}

// The positions a simulated path passes, written into the path at the end
// as one straight open polyline; its length is kept as it grows.
class PathRecorder {
public:
    PathRecorder(float x, float y) { Add(x, y); }
    void Add(float x, float y)
    {
        if (!m_points.empty()) m_length += Distance(m_points.back().x, m_points.back().y, x, y);
        m_points.push_back({x, y, kPathSpeed});
    }
    float Length() const { return m_length; }
    bool Full() const { return m_points.size() >= static_cast<size_t>(MP_PATH_MAX_POINTS); }
    void WriteTo(CPath* path) { path->LoadFrom(PATH_KIND_STRAIGHT, false, path->GetPrecision(), std::move(m_points)); }

private:
    std::vector<PathPoint> m_points;
    float m_length = 0.0f;
};

// The directions of a potential step, from the goal's outwards; true when
// one moved the instance. With none free the instance may turn on the spot.
bool TryDirections(CInstance* self, float goalX, float goalY, float step, int32_t object, bool checkAll)
{
    const float d = Point_Direction(self->m_x, self->m_y, goalX, goalY);
    const float increment = std::max(1.0f, s_settings.rotationStep);
    for (float k = 0.0f; k < 180.0f; k += increment) {
        if (MpPotential_TryDirection(d - k, self, step, object, checkAll)) return true;
        if (MpPotential_TryDirection(d + k, self, step, object, checkAll)) return true;
    }
    if (s_settings.onSpot) self->SetDirection(self->m_direction + s_settings.maxRotation);
    return false;
}

}  // namespace

void MpPotential_SetSettings(float maxRotation, float rotationStep, float ahead, bool onSpot)
{
    // NaN counts as below 1.
    s_settings.maxRotation = maxRotation >= 1.0f ? maxRotation : 1.0f;
    s_settings.rotationStep = rotationStep >= 1.0f ? rotationStep : 1.0f;
    s_settings.ahead = ahead >= 1.0f ? ahead : 1.0f;
    s_settings.onSpot = onSpot;
}

const MpPotentialSettings& MpPotential_Settings() { return s_settings; }
void MpPotential_ResetSettings() { s_settings = MpPotentialSettings{}; }

float Point_Direction(float x1, float y1, float x2, float y2)
{
    if (x2 == x1) {
        if (y2 > y1) return 270.0f;
        if (y2 < y1) return 90.0f;
        return 0.0f;
    }
    const float f = std::atan2(y2 - y1, x2 - x1) * 180.0f / kPi;
    return f <= 0.0f ? -f : 360.0f - f;
}

bool MotionPlanning_PointFree(CInstance* self, float x, float y, int32_t object, bool checkAll)
{
    if (object == kAll) return checkAll ? Instance_PlaceEmpty(self, x, y, kAll) : Instance_PlaceFree(self, x, y);
    return !Instance_PlaceMeeting(self, object, x, y);
}

bool MpLinearStep(CInstance* self, float goalX, float goalY, float step, int32_t object, bool checkAll)
{
    if (self == nullptr) return false;
    if (self->m_x == goalX && self->m_y == goalY) return true;
    const float dist = Distance(self->m_x, self->m_y, goalX, goalY);
    float tx = goalX, ty = goalY;
    const bool within = dist <= step;
    if (!within) {
        tx = self->m_x + (goalX - self->m_x) * step / dist;
        ty = self->m_y + (goalY - self->m_y) * step / dist;
    }
    if (MotionPlanning_PointFree(self, tx, ty, object, checkAll)) MoveTo(self, tx, ty);
    return within;
}

bool MpLinearPath(CInstance* self, CPath* path, float goalX, float goalY, float step, int32_t object, bool checkAll)
{
    if (self == nullptr || path == nullptr || !(step > 0.0f)) return false;
    const float startX = self->m_x, startY = self->m_y, startDirection = self->m_direction;
    PathRecorder recorder(startX, startY);
    bool reached = false;
    while (!recorder.Full()) {
        if (self->m_x == goalX && self->m_y == goalY) {
            recorder.Add(goalX, goalY);
            reached = true;
            break;
        }
        const float beforeX = self->m_x, beforeY = self->m_y;
        if (MpLinearStep(self, goalX, goalY, step, object, checkAll)) {
            recorder.Add(goalX, goalY);
            reached = true;
            break;
        }
        if (self->m_x == beforeX && self->m_y == beforeY) break;
        recorder.Add(self->m_x, self->m_y);
    }
    recorder.WriteTo(path);
    self->SetPosition(startX, startY);
    self->SetDirection(startDirection);
    return reached;
}

bool MpPotential_TryDirection(float direction, CInstance* self, float step, int32_t object, bool checkAll)
{
    const float a = Wrap360(direction);
    float difference = std::fabs(a - Wrap360(self->m_direction));
    if (difference > 180.0f) difference = 360.0f - difference;
    if (difference > s_settings.maxRotation) return false;

    const float theta = direction * kPi / 180.0f;
    const float c = std::cos(theta), s = std::sin(theta);
    const float aheadX = self->m_x + c * step * s_settings.ahead, aheadY = self->m_y - s * step * s_settings.ahead;
    if (!MotionPlanning_PointFree(self, aheadX, aheadY, object, checkAll)) return false;
    const float stepX = self->m_x + c * step, stepY = self->m_y - s * step;
    if (!MotionPlanning_PointFree(self, stepX, stepY, object, checkAll)) return false;
    self->SetDirection(direction);
    self->SetPosition(stepX, stepY);
    return true;
}

bool MpPotentialStep(CInstance* self, float goalX, float goalY, float step, int32_t object, bool checkAll)
{
    if (self == nullptr) return false;
    if (self->m_x == goalX && self->m_y == goalY) return true;
    if (Distance(self->m_x, self->m_y, goalX, goalY) <= step) {
        if (MotionPlanning_PointFree(self, goalX, goalY, object, checkAll)) MoveTo(self, goalX, goalY);
        return true;
    }
    TryDirections(self, goalX, goalY, step, object, checkAll);
    return false;
}

bool MpPotentialPath(CInstance* self, CPath* path, float goalX, float goalY, float step, float factor, int32_t object,
                     bool checkAll)
{
    if (self == nullptr || path == nullptr || !(factor >= 1.0f) || !(step > 0.0f)) return false;
    const float limit = Distance(self->m_x, self->m_y, goalX, goalY) * factor;
    const float startX = self->m_x, startY = self->m_y, startDirection = self->m_direction;
    PathRecorder recorder(startX, startY);
    bool found = false;
    float previousLength = recorder.Length();
    int32_t unchanged = 0;
    while (!recorder.Full()) {
        if (self->m_x == goalX && self->m_y == goalY) {
            recorder.Add(goalX, goalY);
            found = true;
            break;
        }
        if (Distance(self->m_x, self->m_y, goalX, goalY) <= step) {
            if (MotionPlanning_PointFree(self, goalX, goalY, object, checkAll)) MoveTo(self, goalX, goalY);
            recorder.Add(goalX, goalY);
            found = true;
            break;
        }
        TryDirections(self, goalX, goalY, step, object, checkAll);
        recorder.Add(self->m_x, self->m_y);
        const float length = recorder.Length();
        if (length > limit) break;
        if (length != previousLength) {
            unchanged = 0;
            previousLength = length;
        } else if (++unchanged > 100) {
            break;
        }
    }
    recorder.WriteTo(path);
    self->SetPosition(startX, startY);
    self->SetDirection(startDirection);
    return found;
}
