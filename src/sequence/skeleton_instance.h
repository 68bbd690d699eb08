// The skeletal-animation state of an instance whose sprite or mask is a
// skeletal sprite, in the least form the object model needs: frame counts,
// a track frame, a bounding box for a pose and box-level collision tests.
// The skeletal-animation subsystem replaces the bodies; the names stay. The
// instance record holds it as the runtime's SkeletonPose (runner_hooks.h).
#pragma once

#include <cstdint>

#include "runtime/bounding_box.h"
#include "runtime/runner_hooks.h"

// What a skeletal sprite carries: the frame count of its current animation
// and the box its pose covers, relative to the instance position at scale 1
// and angle 0. A changed version asks instances to rebuild their skeletons.
struct CSkeletonData {
    // Making skeleton data installs the runtime's hooks (for a host without
    // the start-up), so the instances of its sprites get poses.
    CSkeletonData();

    int32_t frameCount = 1;
    bool hasBounds = true;
    BoundingBox bounds;
    int32_t version = 0;
};

class CSkeletonInstance final : public SkeletonPose {
public:
    explicit CSkeletonInstance(const CSkeletonData* data);
    CSkeletonInstance(const CSkeletonInstance& other) = default;
    CSkeletonInstance& operator=(const CSkeletonInstance&) = delete;
    ~CSkeletonInstance() override = default;

    SkeletonPose* Clone() const override { return new CSkeletonInstance(*this); }
    const CSkeletonData* Data() const { return m_pData; }
    int32_t DataVersion() const { return m_dataVersion; }
    bool MadeFrom(const CSkeletonData* data) const override;
    int32_t GetFrameCount() const override;
    float GetTrackFrame() const override { return m_trackFrame; }
    void SetTrackFrame(float frame) override { m_trackFrame = frame; }

    bool GetBounds(float imageIndex, float x, float y, float xscale, float yscale, float angle,
                   BoundingBox* out) override;
    bool PoseChanged(float imageIndex, float xscale, float yscale, float angle,
                     const SpriteView* sprite) const override;

    // The other pose is a skeleton instance too (the only kind there is).
    bool CollideSkeleton(const SkeletonPose& other) const override;
    bool CollideBox(const BoundingBox& box) const override;
    bool CollidePoint(float x, float y) const override;
    bool CollideEllipse(float x1, float y1, float x2, float y2) const override;
    bool CollideLine(float x1, float y1, float x2, float y2) const override;

private:
    const CSkeletonData* m_pData;
    int32_t m_dataVersion;
    float m_trackFrame = 0.0f;
    bool m_hasPose = false;
    float m_poseImage = 0.0f, m_poseXScale = 1.0f, m_poseYScale = 1.0f, m_poseAngle = 0.0f;
    BoundingBox m_box;
};
