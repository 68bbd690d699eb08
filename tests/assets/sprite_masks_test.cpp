// Reading collision masks at local points (truncation against rounding down,
// nine-slice zones) and the mask-free cell tests of the tilemap queries.
#include <gtest/gtest.h>

#include "assets/sprite.h"

namespace {

TEST(SpriteMaskTest, PointsTruncateTowardZeroUnlessRoundedDown)
{
    CSprite sprite;
    sprite.m_width = sprite.m_height = 16;
    sprite.m_bboxRight = sprite.m_bboxBottom = 15;
    sprite.m_collisionKind = SPRITE_COLLISION_PRECISE;
    sprite.m_masks.push_back(std::vector<uint8_t>(16 * 16, 1));
    EXPECT_TRUE(sprite.PointInMask(-0.5f, 3, 0, 1, 1, false)) << "-0.5 reads column 0";
    EXPECT_FALSE(sprite.PointInMask(-0.5f, 3, 0, 1, 1, true)) << "rounded down to column -1";
    EXPECT_FALSE(sprite.PointInMask(16, 3, 0, 1, 1, false));
    sprite.m_masks[0][3 * 16 + 5] = 0;
    EXPECT_FALSE(sprite.PointInMask(5.9f, 3.2f, 0, 1, 1, false));
}

TEST(SpriteMaskTest, NineSliceCentresHideOrRepeatOnceAsTheirModeSays)
{
    CSprite sprite;
    sprite.m_width = sprite.m_height = 30;
    sprite.m_bboxRight = sprite.m_bboxBottom = 29;
    sprite.m_collisionKind = SPRITE_COLLISION_PRECISE;
    auto* slices = new CNineSliceData();
    slices->left = slices->top = slices->right = slices->bottom = 10;
    slices->enabled = true;
    slices->tileModes[4] = 4;
    sprite.SetNineSlice(slices);
    EXPECT_FALSE(sprite.PointInMask(15, 15, 0, 1, 1, false)) << "a hidden centre";
    EXPECT_TRUE(sprite.PointInMask(5, 5, 0, 1, 1, false)) << "a corner";
    EXPECT_TRUE(sprite.PointInMask(15, 5, 0, 1, 1, false)) << "the top edge, stretched";
    // Repeat once at x scale 3: the drawn centre is three frames' centres
    // wide; only the first repeat is there.
    slices->tileModes[4] = 3;
    EXPECT_TRUE(sprite.PointInMask(5, 5, 0, 3, 3, false));
    EXPECT_FALSE(sprite.PointInMask(8, 5, 0, 3, 3, false));
    // No middle at all (margins fill the frame): nothing divides by zero and
    // the middle collides with nothing.
    slices->left = slices->right = 15;
    for (int32_t mode : {0, 1}) {
        slices->tileModes[4] = mode;
        EXPECT_FALSE(sprite.PointInMask(15, 15, 0, 2, 1, false)) << "mode " << mode;
    }
    EXPECT_TRUE(sprite.PointInMask(5, 15, 0, 2, 1, false)) << "the left column still collides";
}

TEST(SpriteMaskTest, CellLinesStepWholeColumnsFromTheTruncatedStart)
{
    const TileQuad cell{{10.5f, 26.5f, 26.5f, 10.5f}, {0, 0, 16, 16}};
    EXPECT_FALSE(Tilemap_CellHitLine(cell, 0, 5, 10.9f, 5)) << "the step at column 10 misses the cell";
    EXPECT_TRUE(Tilemap_CellHitLine(cell, 0, 5, 11, 5));
    EXPECT_TRUE(Tilemap_CellHitLine(cell, 12, 3, 12, 3)) << "a point";
    EXPECT_FALSE(Tilemap_CellHitLine(cell, 26.5f, 3, 26.5f, 3)) << "a point on the right edge is outside";
    EXPECT_TRUE(Tilemap_CellHitLine(cell, 20, -10, 21, 30)) << "steep: rows";
    EXPECT_TRUE(Tilemap_CellHitEllipse(cell, 0, 0, 12, 12));
    EXPECT_FALSE(Tilemap_CellHitEllipse(cell, 12, 12, 0, 0)) << "a reversed rectangle finds nothing";
    EXPECT_FALSE(Tilemap_CellHitEllipse(cell, -20, -20, 9, 9));
}

}  // namespace
