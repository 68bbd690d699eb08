// The skeletal-animation state of an instance whose sprite or mask is a
// skeletal sprite, in the least form the object model needs: frame counts,
// a track frame, a bounding box for a pose and box-level collision tests.
// The skeletal-animation subsystem replaces the bodies; the names stay.
#pragma once

#include <cstdint>

#include "runtime/bounding_box.h"

struct SpriteView;

// What a skeletal sprite carries: the frame count of its current animation
// and the box its pose covers, relative to the instance position at scale 1
// and angle 0. A changed version asks instances to rebuild their skeletons.
struct CSkeletonData {
    int32_t frameCount = 1;
    bool hasBounds = true;
    BoundingBox bounds;
    int32_t version = 0;
};

class CSkeletonInstance {
public:
    explicit CSkeletonInstance(const CSkeletonData* data);
    CSkeletonInstance(const CSkeletonInstance& other) = default;
    CSkeletonInstance& operator=(const CSkeletonInstance&) = delete;
    ~CSkeletonInstance() = default;

    const CSkeletonData* Data() const { return m_pData; }
    int32_t DataVersion() const { return m_dataVersion; }
    // The frame count of the current animation (0 without data).
    int32_t GetFrameCount() const;
    float GetTrackFrame() const { return m_trackFrame; }
    void SetTrackFrame(float frame) { m_trackFrame = frame; }

    // The room box of the pose; false when the skeleton has no box.
    bool GetBounds(float imageIndex, float x, float y, float xscale, float yscale, float angle, BoundingBox* out);
    // Whether the pose differs from the one the last GetBounds computed.
    bool PoseChanged(float imageIndex, float xscale, float yscale, float angle, const SpriteView* sprite) const;

    // Collision tests against the last computed box.
    bool CollideSkeleton(const CSkeletonInstance& other) const;
    bool CollideBox(const BoundingBox& box) const;
    bool CollidePoint(float x, float y) const;
    bool CollideEllipse(float x1, float y1, float x2, float y2) const;
    bool CollideLine(float x1, float y1, float x2, float y2) const;

private:
    const CSkeletonData* m_pData;
    int32_t m_dataVersion;
    float m_trackFrame = 0.0f;
    bool m_hasPose = false;
    float m_poseImage = 0.0f, m_poseXScale = 1.0f, m_poseYScale = 1.0f, m_poseAngle = 0.0f;
    BoundingBox m_box;
};
