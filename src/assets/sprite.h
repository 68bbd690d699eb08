// The sprite record: frame count, origin, mask bounding box, collision kind,
// playback speed and optional per-pixel masks, in a table by sprite index;
// and the precise (per-pixel) mask tests that the instance collision tests
// hand over to. This is the least working form until the asset loader brings
// the loaded sprites; the names stay.
//
// The runtime reads a sprite through its view (SpriteView in
// runtime/runner_hooks.h), which the record extends; filing a sprite
// installs the hooks that hand the views and the mask tests to the runtime.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/bounding_box.h"
#include "runtime/runner_hooks.h"

constexpr int32_t SPRITE_SPEED_PER_SECOND = 0;
constexpr int32_t SPRITE_SPEED_PER_FRAME = 1;

class CSprite : public SpriteView {
public:
    // Whether the mask of the frame is solid at pixel (px, py) of the image.
    // A sprite whose collision kind is not precise, or that has no masks, is
    // solid over its whole mask bounding box.
    bool MaskSolidAt(int32_t frame, int32_t px, int32_t py) const;

    // Animation speed: frames per game frame (SPRITE_SPEED_PER_FRAME) or
    // frames per second (SPRITE_SPEED_PER_SECOND), times image_speed.
    float m_playbackSpeed = 1.0f;
    int32_t m_playbackSpeedType = SPRITE_SPEED_PER_FRAME;
    // Per-pixel masks, width x height bytes each (non-zero = solid): one per
    // frame, or a single one that every frame shares.
    std::vector<std::vector<uint8_t>> m_masks;
};

// Files a sprite (the table owns it from then on); its index.
int32_t Sprite_Add(CSprite* sprite);
// The sprite of an index, or null when the index is out of range or empty.
CSprite* Sprite_Lookup(int32_t index);
bool Sprite_Exists(int32_t index);
// The sprite's precomputed bounds for the scales, relative to the origin;
// false for a sprite without them.
bool Sprite_GetBounds(const CSprite* sprite, float xscale, float yscale, BoundingBox* out);
// Deletes every sprite and empties the table.
void Sprite_FreeAll();

// --- Precise mask tests ---

// The integer variant (legacy collision mode) samples whole pixel
// coordinates over boxes whose right and bottom are inclusive; the other
// samples pixel centres over boxes whose right and bottom are exclusive.
// `region` is the part of the room to search: the overlap of the boxes.
bool Sprite_CollideInstance(const SpriteMaskPose& a, const SpriteMaskPose& b, const BoundingBox& region,
                            bool integer);
bool Sprite_CollidePoint(const SpriteMaskPose& pose, float x, float y, bool integer);
bool Sprite_CollideRect(const SpriteMaskPose& pose, const BoundingBox& region, bool integer);
// The ellipse inscribed in `ellipse`, searched within `region`.
bool Sprite_CollideEllipse(const SpriteMaskPose& pose, const BoundingBox& ellipse, const BoundingBox& region,
                           bool integer);
bool Sprite_CollideLine(const SpriteMaskPose& pose, float x1, float y1, float x2, float y2,
                        const BoundingBox& region, bool integer);
