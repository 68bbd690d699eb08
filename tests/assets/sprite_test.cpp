// The sprite table as the runtime sees it through its hooks, and the precise
// mask test undoing the pose (position, scales, angle) before it samples.
#include "assets/sprite.h"

#include <gtest/gtest.h>

#include "assets/images/bitmap32.h"
#include "assets/texture_pages.h"
#include "runtime/runner_hooks.h"
#include "runtime/variable_names.h"

#include <string>
#include <unordered_map>

namespace {

class SpriteTest : public ::testing::Test {
protected:
    void TearDown() override { Sprite_FreeAll(); }
};

TEST_F(SpriteTest, AFiledSpriteIsTheViewTheRuntimeFinds)
{
    auto* sprite = new CSprite();
    const int32_t index = Sprite_Append(sprite);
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
    Sprite_Append(sprite);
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

TEST_F(SpriteTest, ANewSpriteStartsEmpty)
{
    const CSprite sprite;
    EXPECT_EQ(sprite.m_playbackSpeed, 30.0f);
    EXPECT_EQ(sprite.m_playbackSpeedType, SPRITE_SPEED_PER_SECOND);
    EXPECT_EQ(sprite.m_width, 1);
    EXPECT_EQ(sprite.m_height, 1);
    EXPECT_TRUE(sprite.m_transparent);
    EXPECT_TRUE(sprite.m_preload);
    EXPECT_TRUE(sprite.m_oneMaskPerFrame);
    EXPECT_EQ(sprite.m_collisionKind, SPRITE_COLLISION_PRECISE);
}

TEST_F(SpriteTest, DeletedSlotsAreNeverReused)
{
    const int32_t a = Sprite_AddEmpty("spr_a");
    const int32_t b = Sprite_AddEmpty(nullptr);
    EXPECT_STREQ(Sprite_GetName(b), ("__newsprite" + std::to_string(b)).c_str());
    EXPECT_EQ(Sprite_Find("spr_a"), a);
    ASSERT_TRUE(Sprite_Delete(a));
    EXPECT_FALSE(Sprite_Delete(a));
    EXPECT_EQ(Sprite_Lookup(a), nullptr);
    EXPECT_STREQ(Sprite_GetName(a), "<undefined>");
    EXPECT_EQ(Sprite_Find("spr_a"), -1);
    EXPECT_EQ(Sprite_CountLive(), 1);
    EXPECT_EQ(Sprite_AddEmpty("spr_c"), 2) << "the next sprite takes the slot count";
    std::vector<int32_t> live;
    Sprite_ListIndexes(live);
    EXPECT_EQ(live, (std::vector<int32_t>{1, 2}));
}

TEST_F(SpriteTest, NamesWithCollidingHashesFindTheirOwnSprites)
{
    // Brute-force two names whose 31-bit keys are equal.
    std::unordered_map<uint32_t, std::string> seen;
    std::string first, second;
    for (uint32_t i = 0; first.empty(); ++i) {
        std::string name = "spr_" + std::to_string(i);
        auto [it, added] = seen.emplace(VariableNameMap::HashOf(name.c_str()), name);
        if (!added) {
            first = it->second;
            second = name;
        }
    }
    const int32_t a = Sprite_AddEmpty(first.c_str());
    const int32_t b = Sprite_AddEmpty(second.c_str());
    EXPECT_EQ(Sprite_Find(first.c_str()), a);
    EXPECT_EQ(Sprite_Find(second.c_str()), b);
    Sprite_Delete(a);
    EXPECT_EQ(Sprite_Find(first.c_str()), -1);
    EXPECT_EQ(Sprite_Find(second.c_str()), b) << "removal shifts the colliding name back";
}

TEST_F(SpriteTest, FramePagesWrapAndRecordsCoverTheBitmap)
{
    CSprite sprite;
    TexturePageEntry entries[4] = {};
    for (auto& entry : entries) sprite.m_frames.push_back(&entry);
    EXPECT_EQ(sprite.GetFrameTexturePage(-1), TexturePageEntry_Handle(&entries[3]));
    EXPECT_EQ(sprite.GetFrameTexturePage(5), TexturePageEntry_Handle(&entries[1]));
    sprite.m_type = SPRITE_TYPE_VECTOR;
    EXPECT_EQ(sprite.GetFrameTexturePage(0), -1);

    // A shared frame list is only dropped when cleared.
    sprite.Clear();
    EXPECT_TRUE(sprite.m_frames.empty());

    CSprite built;
    built.m_bitmaps.push_back(std::make_unique<CBitmap32>(10, 20, 0u));
    built.BuildFrameRecords();
    ASSERT_EQ(built.m_frames.size(), 1u);
    const TexturePageEntry* record = built.m_frames[0];
    EXPECT_EQ(record->sourceX, 0);
    EXPECT_EQ(record->sourceWidth, 10);
    EXPECT_EQ(record->sourceHeight, 20);
    EXPECT_EQ(record->targetWidth, 10);
    EXPECT_EQ(record->boundingHeight, 20);
    EXPECT_TRUE(TexturePageEntry_IsKnown(record)) << "records enter the registry of live entries";
    built.Clear();
    EXPECT_FALSE(TexturePageEntry_IsKnown(record));
}

TEST_F(SpriteTest, AttachingTheSameNineSliceTwiceKeepsIt)
{
    CSprite sprite;
    auto* nine = new CNineSliceData();
    sprite.SetNineSlice(nine);
    sprite.SetNineSlice(nine);
    EXPECT_EQ(sprite.NineSlice(), nine);
    sprite.SetNineSlice(nullptr);
    EXPECT_EQ(sprite.NineSlice(), nullptr);
}

TEST_F(SpriteTest, PreciseOverlapIsExactFarFromTheOrigin)
{
    auto* sprite = new CSprite();
    sprite->m_width = sprite->m_height = 16;
    sprite->m_bboxRight = sprite->m_bboxBottom = 15;
    sprite->m_frameCount = 1;
    sprite->m_masks = {std::vector<uint8_t>(256, 1)};
    Sprite_Append(sprite);
    const AssetHooks& hooks = Runtime_AssetHooks();
    ASSERT_NE(hooks.collideInstance, nullptr);
    const struct {
        float a, b;
        bool hit;
    } cases[] = {{0, 15.4f, true}, {0, 15.6f, false}, {-40000.0f, -39984.6f, true}, {-40000.0f, -39984.4f, false}};
    for (const auto& c : cases) {
        const SpriteMaskPose first{sprite, 0, c.a, 0, 1, 1, 0};
        const SpriteMaskPose second{sprite, 0, c.b, 0, 1, 1, 0};
        const BoundingBox overlap{c.b, 0, c.a + 16, 16};
        EXPECT_EQ(hooks.collideInstance(first, second, overlap, false), c.hit) << c.a << " / " << c.b;
    }
}

}  // namespace

