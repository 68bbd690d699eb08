// Straight-line and potential-field motion planning: a step moves an
// instance towards a goal by at most one step length while avoiding
// obstacles; a path variant simulates the steps from the instance's place,
// records every position into a path and puts the instance back.
//
// Obstacles: the object -3 (all) means every instance when checkAll is set
// and solid instances otherwise; any other object or instance id means
// instances of that one.
#pragma once

#include <cstdint>

class CInstance;
class CPath;

struct MpPotentialSettings {
    float maxRotation = 30.0f;  // degrees a step may turn; also the turn on the spot
    float rotationStep = 10.0f;  // degrees between directions tried on each side
    float ahead = 3.0f;  // look-ahead factor of a step
    bool onSpot = true;  // turn on the spot when no direction is free
};

// Stores max(1, value) for the three numbers and the flag as given.
void MpPotential_SetSettings(float maxRotation, float rotationStep, float ahead, bool onSpot);
const MpPotentialSettings& MpPotential_Settings();
// Back to the defaults (game start).
void MpPotential_ResetSettings();

// Direction of (x1, y1) -> (x2, y2) in degrees, y growing downwards.
float Point_Direction(float x1, float y1, float x2, float y2);

// True when the goal was within one step (or reached); the move happens only
// when the target point is free.
bool MpLinearStep(CInstance* self, float goalX, float goalY, float step, int32_t object, bool checkAll);
// True when the goal was reached; the path holds the positions passed.
bool MpLinearPath(CInstance* self, CPath* path, float goalX, float goalY, float step, int32_t object, bool checkAll);
// True when the instance moved one step in the direction.
bool MpPotential_TryDirection(float direction, CInstance* self, float step, int32_t object, bool checkAll);
bool MpPotentialStep(CInstance* self, float goalX, float goalY, float step, int32_t object, bool checkAll);
// True when a path to the goal was found no longer than the straight
// distance times factor.
bool MpPotentialPath(CInstance* self, CPath* path, float goalX, float goalY, float step, float factor, int32_t object,
                     bool checkAll);

// The most positions a simulated path may record; a step far too small for
// its distance would otherwise run for hours.
constexpr int32_t MP_PATH_MAX_POINTS = 1 << 20;

// The obstacle rule for a point.
bool MotionPlanning_PointFree(CInstance* self, float x, float y, int32_t object, bool checkAll);
