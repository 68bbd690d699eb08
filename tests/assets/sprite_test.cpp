// The sprite table as the runtime sees it through its hooks, and the precise
// mask test undoing the pose (position, scales, angle) before it samples.
#include "assets/sprite.h"

#include <gtest/gtest.h>

#include "runtime/runner_hooks.h"

namespace {

class SpriteTest : public ::testing::Test {
protected:
    void TearDown() override { Sprite_FreeAll(); }
};

TEST_F(SpriteTest, AFiledSpriteIsTheViewTheRuntimeFinds)
{
    auto* sprite = new CSprite();
    const int32_t index = Sprite_Add(sprite);
    EXPECT_EQ(Runtime_Sprite(index), sprite);
    EXPECT_EQ(Runtime_Sprite(index + 1), nullptr);
    EXPECT_EQ(Runtime_Sprite(-1), nullptr);
    Sprite_FreeAll();
    EXPECT_EQ(Runtime_Sprite(index), nullptr) << "an emptied table names no sprite";
}

TEST_F(SpriteTest, PreciseTestsSampleTheMaskThroughThePose)
{
    // A 2x2 mask, solid only at pixel (1, 0), with the origin at its top left.
    auto* sprite = new CSprite();
    sprite->m_width = sprite->m_height = 2;
    sprite->m_bboxRight = sprite->m_bboxBottom = 1;
    sprite->m_collisionKind = SPRITE_COLLISION_PRECISE;
    sprite->m_masks = {{0, 1, 0, 0}};
    Sprite_Add(sprite);
    const AssetHooks& hooks = Runtime_AssetHooks();
    ASSERT_NE(hooks.collidePoint, nullptr);

    const struct {
        float x, y, xscale, yscale, angle;
        bool solid;
    } cases[] = {
        {11.5f, 10.5f, 1, 1, 0, true},
        {10.5f, 10.5f, 1, 1, 0, false},
        {12.5f, 10.5f, 2, 1, 0, true},    // scaled, the pixel covers x 12..14
        {11.5f, 10.5f, 2, 1, 0, false},
        {8.5f, 10.5f, -1, 1, 0, true},    // mirrored to the left of the origin
        {10.5f, 8.5f, 1, 1, 90, true},    // turned counter-clockwise: above it
        {11.5f, 10.5f, 1, 1, 90, false},
    };
    for (const auto& c : cases) {
        const SpriteMaskPose pose{sprite, 0, 10.0f, 10.0f, c.xscale, c.yscale, c.angle};
        EXPECT_EQ(hooks.collidePoint(pose, c.x, c.y, false), c.solid)
            << "(" << c.x << ", " << c.y << ") scale " << c.xscale << " angle " << c.angle;
    }
}

}  // namespace
