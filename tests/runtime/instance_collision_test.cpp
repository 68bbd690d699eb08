#include "runtime/instance_collision.h"

#include <gtest/gtest.h>

#include <limits>

#include "instance_fixture.h"
#include "runtime/error.h"
#include "runtime/instance.h"
#include "sequence/skeleton_instance.h"

namespace brennik::test {
namespace {

class InstanceCollisionTest : public InstanceWorldTest {
protected:
    void SetUp() override
    {
        InstanceWorldTest::SetUp();
        // The boxes' instances are of an object, and every instance is kept
        // in the tree, so each refresh files its box.
        Object_Add(0, "obj_box");
        CollisionTree_SetKeepAll(true);
    }

    // An instance of a 16 x 16 box mask with its origin in the middle.
    CInstance* Box(float x, float y, int32_t kind = SPRITE_COLLISION_BOX)
    {
        CInstance* i = Make(x, y);
        i->SetSprite(AddSprite(16, 16, 8, 8, kind));
        return i;
    }

    static void ExpectBox(const CInstance* i, float l, float t, float r, float b, const char* what)
    {
        EXPECT_FLOAT_EQ(i->m_bbox.left, l) << what;
        EXPECT_FLOAT_EQ(i->m_bbox.top, t) << what;
        EXPECT_FLOAT_EQ(i->m_bbox.right, r) << what;
        EXPECT_FLOAT_EQ(i->m_bbox.bottom, b) << what;
    }
};

TEST_F(InstanceCollisionTest, BoxFromMaskOriginScaleAndAngle)
{
    struct Case {
        const char* what;
        bool legacy;
        float xscale, yscale, angle;
        float l, t, r, b;
    };
    const Case cases[] = {
        {"plain", false, 1, 1, 0, 92, 92, 108, 108},
        {"legacy: right and bottom inclusive", true, 1, 1, 0, 92, 92, 107, 107},
        {"scaled", false, 2, 0.5f, 0, 84, 96, 116, 104},
        {"mirrored: swapped", false, -1, 1, 0, 92, 92, 108, 108},
        {"quarter turn", false, 1, 1, 90, 92, 92, 108, 108},
        {"eighth turn", false, 1, 1, 45, 88.686292f, 88.686292f, 111.313708f, 111.313708f},
    };
    for (const Case& c : cases) {
        GameOption_SetLegacyCollision(c.legacy);
        CInstance* i = Box(100, 100);
        i->SetImageXScale(c.xscale);
        i->SetImageYScale(c.yscale);
        i->SetImageAngle(c.angle);
        Compute_BoundingBox(i, false);
        ExpectBox(i, c.l, c.t, c.r, c.b, c.what);
        EXPECT_FALSE(i->m_instFlags & INSTANCE_FLAG_BBOX_DIRTY) << c.what;
    }
}

TEST_F(InstanceCollisionTest, PrecomputedBoundsReplaceTheMaskBox)
{
    CInstance* i = Box(100, 100);
    CSprite* sprite = Sprite_Lookup(i->m_spriteIndex);
    sprite->m_hasPrecomputedBounds = true;
    sprite->m_precomputedBounds = {-2, -3, 4, 5};
    i->SetImageXScale(2.0f);
    Compute_BoundingBox(i, false);
    ExpectBox(i, 96, 97, 108, 105, "bounds for the scales, moved to the position");
}

TEST_F(InstanceCollisionTest, RefreshFilesTheBoxInTheCollisionTree)
{
    CInstance* i = Box(100, 100);
    i->RefreshBoundingBox();
    BoundingBox entry;
    ASSERT_TRUE(CollisionTree_Get(0)->EntryOf(i, &entry));
    EXPECT_EQ(entry.left, 92.0f);
    i->SetPosition(200, 100);
    i->RefreshBoundingBox();
    ASSERT_TRUE(CollisionTree_Get(0)->EntryOf(i, &entry));
    EXPECT_EQ(entry.left, 192.0f);
    EXPECT_EQ(CollisionTree_Get(0)->Count(), 1);
}

TEST_F(InstanceCollisionTest, InvalidBoxRaisesAndKeepsTheTreeEntry)
{
    Object_Add(9, "obj_broken");
    CInstance* i = Make(100, 100, 9);
    i->SetSprite(AddSprite(16, 16, 8, 8));
    i->RefreshBoundingBox();
    i->SetPosition(std::numeric_limits<float>::infinity(), 100);
    const std::string message = RaisedMessage([&] { i->RefreshBoundingBox(); });
    EXPECT_EQ(message.rfind("Attempting to set Instance id 100000 with Object Index 9 (obj_broken) with invalid bound "
                            "top 92.000000 bottom 108.000000 left inf right inf",
                            0),
              0u)
        << message;
    BoundingBox entry;
    ASSERT_TRUE(CollisionTree_Get(0)->EntryOf(i, &entry));
    EXPECT_EQ(entry.left, 92.0f);
}

TEST_F(InstanceCollisionTest, TouchingBoxesCollideOnlyInLegacyMode)
{
    for (bool legacy : {false, true}) {
        GameOption_SetLegacyCollision(legacy);
        CInstance* a = Box(100, 100);
        CInstance* b = Box(legacy ? 115 : 116, 100);  // b.left equals a.right
        EXPECT_EQ(Collision_Instance(a, b, true), legacy) << "legacy " << legacy;
        CInstance* c = Box(115, 100);
        EXPECT_TRUE(Collision_Instance(a, c, true)) << "one pixel of overlap, legacy " << legacy;
    }
}

TEST_F(InstanceCollisionTest, NeverWithItselfNorWithTheDestroyed)
{
    CInstance* a = Box(100, 100);
    CInstance* b = Box(104, 100);
    EXPECT_FALSE(Collision_Instance(a, a, true));
    EXPECT_TRUE(Collision_Instance(a, b, true));
    for (uint32_t flag : {INSTANCE_FLAG_DESTROYED, INSTANCE_FLAG_BEING_DESTROYED}) {
        b->m_instFlags |= flag;
        EXPECT_FALSE(Collision_Instance(a, b, true)) << flag;
        EXPECT_FALSE(b->CollidePoint(104, 100, false)) << flag;
        b->m_instFlags &= ~flag;
    }
}

TEST_F(InstanceCollisionTest, WithoutAUsableSpriteNothingCollides)
{
    CInstance* a = Box(100, 100);
    CInstance* b = Box(104, 100);
    b->RefreshBoundingBox();
    b->SetMaskIndex(77);  // names no sprite
    EXPECT_FALSE(Collision_Instance(a, b, false));
    b->SetMaskIndex(-1);
    Sprite_Lookup(b->m_spriteIndex)->m_frameCount = 0;
    EXPECT_FALSE(Collision_Instance(a, b, true));
}

TEST_F(InstanceCollisionTest, PointOnTheFarEdgesIsOutsideUnlessLegacy)
{
    struct Case {
        bool legacy;
        float x, y;
        bool inside;
    };
    const Case cases[] = {
        {false, 92, 92, true},    {false, 107.9f, 100, true}, {false, 108, 100, false},
        {false, 100, 108, false}, {true, 107, 107, true},     {true, 107.5f, 100, true},
        {true, 108, 100, false},
    };
    for (const Case& c : cases) {
        GameOption_SetLegacyCollision(c.legacy);
        CInstance* i = Box(100, 100);
        EXPECT_EQ(i->CollidePoint(c.x, c.y, true), c.inside) << c.x << "," << c.y << " legacy " << c.legacy;
    }
}

TEST_F(InstanceCollisionTest, RectangleNeedsAPixelCentreOutsideLegacyMode)
{
    CInstance* i = Box(100, 100);
    EXPECT_TRUE(i->CollideRect(0, 0, 95, 95, false));
    EXPECT_FALSE(i->CollideRect(0, 0, 92.3f, 200, false)) << "a sliver that covers no pixel centre";
    EXPECT_FALSE(i->CollideRect(108, 0, 200, 200, false));
    GameOption_SetLegacyCollision(true);
    i->SetPosition(101, 100);
    i->SetPosition(100, 100);
    EXPECT_TRUE(i->CollideRect(0, 0, 92.3f, 200, false));
}

TEST_F(InstanceCollisionTest, EllipseAndLine)
{
    CInstance* i = Box(100, 100);
    EXPECT_TRUE(i->CollideEllipse(80, 80, 100, 100, false));
    EXPECT_FALSE(i->CollideEllipse(70, 70, 94, 94, false)) << "the box lies off the ellipse's corner";
    EXPECT_TRUE(i->CollideEllipse(99.3f, 0, 99.7f, 200, false)) << "zero rounded width: tested as a rectangle";
    EXPECT_FALSE(i->CollideEllipse(91.9f, 0, 92.1f, 200, false)) << "as a rectangle it covers no pixel centre";

    EXPECT_TRUE(i->CollideLine(0, 0, 200, 200, false));
    EXPECT_FALSE(i->CollideLine(0, 80, 200, 85, false)) << "passes above the box";
    EXPECT_FALSE(i->CollideLine(0, 0, 90, 200, false));
    EXPECT_TRUE(i->CollideLine(100, 0, 100, 200, false)) << "vertical through the box";
}

TEST_F(InstanceCollisionTest, RotatedRectangleUsesTheOrientedBox)
{
    CInstance* i = Box(100, 100, SPRITE_COLLISION_ROTATED_RECT);
    i->SetImageAngle(45.0f);
    EXPECT_TRUE(i->CollidePoint(100, 100, false));
    EXPECT_FALSE(i->CollidePoint(90, 90, false)) << "inside the box, outside the turned square";
    CInstance* near = Box(85, 85);  // boxes overlap, the turned square does not
    EXPECT_FALSE(Collision_Instance(i, near, true));
    near->SetPosition(95, 95);
    EXPECT_TRUE(Collision_Instance(i, near, true));

    const OrientedBox box = i->GetOrientedBox();
    EXPECT_TRUE(box.IntersectsLine(80, 100, 120, 100));
    EXPECT_FALSE(box.IntersectsLine(80, 80, 88, 88));
    EXPECT_TRUE(box.IntersectsEllipse(102, 102, 112, 112));
    EXPECT_FALSE(box.IntersectsEllipse(86, 86, 90, 90));
}

TEST_F(InstanceCollisionTest, PreciseMasksDecideWhereTheyAreSolid)
{
    // A 16 x 16 mask solid only in its left half.
    const int32_t half = AddSprite(16, 16, 8, 8, SPRITE_COLLISION_PRECISE);
    CSprite* sprite = Sprite_Lookup(half);
    std::vector<uint8_t> mask(16 * 16, 0);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x) mask[y * 16 + x] = 1;
    sprite->m_masks.push_back(mask);

    CInstance* a = Make(100, 100);
    a->SetSprite(half);
    EXPECT_TRUE(a->CollidePoint(95, 100, true));
    EXPECT_FALSE(a->CollidePoint(104, 100, true)) << "an empty pixel of the mask";
    EXPECT_TRUE(a->CollidePoint(104, 100, false)) << "without precise the box decides";
    EXPECT_TRUE(a->m_instFlags & INSTANCE_FLAG_PRECISE);

    CInstance* right = Box(114, 100);  // overlaps only a's empty half
    EXPECT_FALSE(Collision_Instance(a, right, true));
    CInstance* left = Box(86, 100);
    EXPECT_TRUE(Collision_Instance(a, left, true));
    EXPECT_FALSE(a->CollideRect(101, 90, 107, 110, true));
    EXPECT_TRUE(a->CollideRect(101, 90, 107, 110, false));
    EXPECT_FALSE(a->CollideLine(104, 0, 104, 200, true));
    EXPECT_TRUE(a->CollideLine(94, 0, 94, 200, true));

    a->SetImageXScale(-1.0f);  // mirrored: the solid half is now on the right
    EXPECT_TRUE(a->CollidePoint(104, 100, true));
    EXPECT_TRUE(Collision_Instance(a, right, true));
}

TEST_F(InstanceCollisionTest, SkeletonCollisionUsesTheSkeletonsBox)
{
    CSkeletonData data;
    data.bounds = {-5, -10, 5, 0};
    const int32_t skeletal = AddSprite(8, 8, 0, 0, SPRITE_COLLISION_SKELETON);
    Sprite_Lookup(skeletal)->m_type = SPRITE_TYPE_SKELETAL;
    Sprite_Lookup(skeletal)->m_pSkeletonData = &data;
    CInstance* s = Make(50, 50);
    s->SetSprite(skeletal);
    s->RefreshBoundingBox();
    ExpectBox(s, 45, 40, 55, 50, "the skeleton's box at the position");
    EXPECT_TRUE(s->m_instFlags & INSTANCE_FLAG_PRECISE);
    EXPECT_TRUE(s->CollidePoint(50, 45, true));
    CInstance* other = Box(60, 45);
    EXPECT_TRUE(Collision_Instance(other, s, true));
    other->SetPosition(70, 45);
    EXPECT_FALSE(Collision_Instance(other, s, true));

    data.hasBounds = false;
    s->SetPosition(51, 50);
    s->RefreshBoundingBox();
    EXPECT_FALSE(s->m_instFlags & INSTANCE_FLAG_PRECISE) << "a skeleton without a box leaves the tree";
    EXPECT_FALSE(CollisionTree_Get(0)->Contains(s));
}

}  // namespace
}  // namespace brennik::test
