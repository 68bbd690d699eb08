// The collision queries over a loaded room: target dispatch, list forms and
// their ordering, the tree and brute-force walks, the placement tests and
// the motion built on them; and the geometric built-ins.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "assets/sprite.h"
#include "data/containers/ds_list.h"
#include "data/containers/ds_tables.h"
#include "data/maths/maths.h"
#include "runtime/array.h"
#include "runtime/error.h"
#include "runtime/instance.h"
#include "runtime/instance_collision.h"
#include "runtime/runtime_settings.h"
#include "world/collision_builtins.h"
#include "world/collision_queries.h"
#include "assets/background_table.h"
#include "world/collision_tree.h"
#include "world/layers/layers.h"
#include "world/tilemap_collision.h"
#include "world/instance_lists.h"
#include "world/instance_operations.h"
#include "world/motion_builtins.h"
#include "world/object_def.h"
#include "world_fixture.h"

namespace {

using namespace brennik::datafile;
using brennik::test::WorldTest;

RValue Real(double v)
{
    RValue r;
    RValue_InitReal(&r, v);
    return r;
}

RValue Ref(int32_t type, int32_t index)
{
    RValue r = Real(0);
    RValue_SetRefValue(&r, type, index);
    return r;
}

// Calls a built-in; the result is released by the caller when it holds an array.
RValue Call(BuiltinFunction f, CInstance* self, std::vector<RValue> args)
{
    RValue result;
    RValue_InitUndefined(&result);
    f(&result, self, nullptr, static_cast<int>(args.size()), args.data());
    return result;
}

double Number(BuiltinFunction f, CInstance* self, std::vector<RValue> args)
{
    RValue r = Call(f, self, std::move(args));
    EXPECT_TRUE(RValue_Kind(&r) == VALUE_REAL || RValue_Kind(&r) == VALUE_BOOL);
    return r.real;
}

// The id a hit result names (noone: -4).
int32_t HitId(const RValue& r)
{
    EXPECT_EQ(RValue_Kind(&r), VALUE_REF);
    return Ref_Index(&r);
}

TEST(CollisionGeometryTest, GeometricBuiltinsAnswerAsSpecifiedOnEdgesAndCorners)
{
    struct Case {
        const char* what;
        BuiltinFunction f;
        std::vector<double> args;
        double expected;
    };
    const Case cases[] = {
        {"point in a rectangle given reversed is not normalised", F_PointInRectangle, {5, 5, 10, 10, 0, 0}, 0},
        {"point on a rectangle's edge", F_PointInRectangle, {10, 0, 0, 0, 10, 10}, 1},
        {"rectangle inside", F_RectangleInRectangle, {1, 1, 5, 5, 0, 0, 10, 10}, 1},
        {"rectangle inside, corners swapped", F_RectangleInRectangle, {5, 5, 1, 1, 10, 10, 0, 0}, 1},
        {"rectangles sharing an edge", F_RectangleInRectangle, {0, 0, 10, 10, 10, 0, 20, 10}, 2},
        {"crossing rectangles, no corner in the other", F_RectangleInRectangle, {-5, 2, 15, 4, 2, -5, 4, 15}, 2},
        {"apart", F_RectangleInRectangle, {0, 0, 10, 10, 11, 0, 20, 10}, 0},
        {"triangle vertex p1", F_PointInTriangle, {0, 0, 0, 0, 10, 0, 0, 10}, 1},
        {"triangle edge p2-p3", F_PointInTriangle, {5, 5, 0, 0, 10, 0, 0, 10}, 0},
        {"degenerate triangle", F_PointInTriangle, {1, 1, 0, 0, 1, 1, 2, 2}, 0},
        {"point on a circle", F_PointInCircle, {3, 4, 0, 0, 5}, 1},
        {"rectangle in a circle", F_RectangleInCircle, {-1, -1, 1, 1, 0, 0, 5}, 1},
        {"rectangle across a circle", F_RectangleInCircle, {0, 0, 10, 10, 0, 0, 5}, 2},
        {"rectangle off a circle", F_RectangleInCircle, {10, 10, 20, 20, 0, 0, 5}, 0},
        {"rectangle in a triangle", F_RectangleInTriangle, {1, 1, 2, 2, 0, 0, 10, 0, 0, 10}, 1},
        {"triangle inside a rectangle", F_RectangleInTriangle, {-10, -10, 20, 20, 0, 0, 10, 0, 0, 10}, 2},
        {"rectangle beyond the hypotenuse", F_RectangleInTriangle, {8, 8, 12, 12, 0, 0, 10, 0, 0, 10}, 0},
    };
    for (const Case& c : cases) {
        std::vector<RValue> args;
        for (double v : c.args) args.push_back(Real(v));
        EXPECT_EQ(Number(c.f, nullptr, args), c.expected) << c.what;
    }
    EXPECT_EQ(Math_PointDirection(0, 0, 0, 5), 270.0f);
    EXPECT_EQ(Math_PointDirection(0, 0, 5, -5), 45.0f);
}

TEST(CollisionGeometryTest, SegmentMeetsBoxesWidenedToTheRightAndBottom)
{
    const RTreeRect box{10, 10, 20, 20};
    EXPECT_TRUE(CollisionTree_SegmentMeetsBox(20, 0, 20, 30, box)) << "vertical segment on the right edge";
    EXPECT_TRUE(CollisionTree_SegmentMeetsBox(20.5f, 0, 20.5f, 30, box)) << "within the widened unit";
    EXPECT_FALSE(CollisionTree_SegmentMeetsBox(21, 0, 21, 30, box));
    EXPECT_TRUE(CollisionTree_SegmentMeetsBox(0, 0, 30, 30, box)) << "diagonal through";
    EXPECT_FALSE(CollisionTree_SegmentMeetsBox(0, 0, 30, 5, box)) << "passes above";
    EXPECT_FALSE(CollisionTree_SegmentMeetsBox(0, 12, 9, 12, box)) << "ends short";
}

class CollisionQueryTest : public WorldTest {
protected:
    void TearDown() override
    {
        CollisionTree_FreeAll();
        for (int32_t list : m_lists) DsList_Destroy(list);
        for (int32_t tileset : m_tilesets) Background_Remove(tileset);
        WorldTest::TearDown();
    }

    // Objects: 0 Wall (solid), 1 Thing, 2 Mover, 3 Ghost (child of Thing).
    // Placed: walls at (100, 0) and (100, 16); things at (40, 40), (60, 40),
    // (200, 200); the mover at (0, 0); a ghost at (300, 300).
    void Build()
    {
        m_writer.AddObject({.name = "Wall", .solid = true});
        m_writer.AddObject({.name = "Thing"});
        m_writer.AddObject({.name = "Mover"});
        m_writer.AddObject({.name = "Ghost", .parent = 1});
        RoomEntry room{.name = "r", .width = 400, .height = 400};
        room.instances = {PlacedInstanceEntry{.x = 100, .y = 0, .object = 0, .id = 100001},
                          PlacedInstanceEntry{.x = 100, .y = 16, .object = 0, .id = 100002},
                          PlacedInstanceEntry{.x = 40, .y = 40, .object = 1, .id = 100003},
                          PlacedInstanceEntry{.x = 60, .y = 40, .object = 1, .id = 100004},
                          PlacedInstanceEntry{.x = 200, .y = 200, .object = 1, .id = 100005},
                          PlacedInstanceEntry{.x = 0, .y = 0, .object = 2, .id = 100006},
                          PlacedInstanceEntry{.x = 300, .y = 300, .object = 3, .id = 100007}};
        m_writer.AddRoom(room);
        m_writer.header.lastInstanceId = 100007;
        ASSERT_TRUE(LoadWorld()) << m_loadError;
        EnterRoom(0);
        std::vector<CInstance*> all;
        for (CInstance* i = Room_Current()->m_pFirstActive; i != nullptr; i = i->m_pNext) all.push_back(i);
        auto* sprite = new CSprite();
        sprite->m_width = sprite->m_height = 16;
        sprite->m_bboxRight = sprite->m_bboxBottom = 15;
        sprite->m_collisionKind = SPRITE_COLLISION_BOX;
        sprite->m_frameCount = 1;
        const int32_t index = Sprite_Append(sprite);
        for (CInstance* i : all) {
            i->SetSprite(index);
            i->m_instFlags |= INSTANCE_FLAG_BBOX_DIRTY;
            CInstance_InitCollision(i);
        }
        mover = InstanceIdMap_Find(100006);
    }

    CInstance* Id(int32_t id) { return InstanceIdMap_Find(id); }

    int32_t NewList()
    {
        const int32_t list = DsList_Create();
        m_lists.push_back(list);
        return list;
    }

    std::vector<int32_t> ListIds(int32_t index)
    {
        std::vector<int32_t> ids;
        CDS_List* list = DsList_Find(index);
        for (int32_t i = 0; i < list->GetSize(); ++i) ids.push_back(Ref_Index(list->GetItem(i)));
        return ids;
    }

    // A tilemap of 4 x 1 cells of 16 x 16 at (0, 200), over a 64 x 16
    // precise sheet whose tile 1 is solid in its left half only and tile 2
    // whole; tile 3 draws nothing in frame 0. Cells: 1, 2, 3, 1 mirrored.
    int32_t AddTilemap(int32_t tileWidth = 16)
    {
        auto* sheet = new CSprite();
        sheet->m_width = 64;
        sheet->m_height = 16;
        sheet->m_bboxRight = 63;
        sheet->m_bboxBottom = 15;
        sheet->m_collisionKind = SPRITE_COLLISION_PRECISE;
        sheet->m_frameCount = 1;
        std::vector<uint8_t> mask(64 * 16, 0);
        for (int y = 0; y < 16; ++y) {
            for (int x = 16; x < 24; ++x) mask[y * 64 + x] = 1;
            for (int x = 32; x < 48; ++x) mask[y * 64 + x] = 1;
        }
        sheet->m_masks.push_back(mask);
        auto* tileset = new CBackground();
        tileset->m_tileWidth = tileWidth;
        tileset->m_tileHeight = 16;
        tileset->m_frameCount = 1;
        tileset->m_tileCount = 4;
        tileset->m_spriteIndex = Sprite_Append(sheet);
        tileset->m_pFrames = kFrames;
        const int32_t tilesetIndex = Background_Add("tiles", tileset);
        m_tilesets.push_back(tilesetIndex);
        CLayer* layer = Layer_Create(Room_Current(), 100, "tiles", LAYER_KIND_WORLD);
        auto* map = static_cast<CLayerTilemapElement*>(Layer_AllocElement(LAYER_ELEMENT_TILEMAP));
        map->tileset = tilesetIndex;
        map->x = 0;
        map->y = 200;
        map->width = 4;
        map->height = 1;
        map->cells = {1, 2, 3, 1 | TILE_MIRROR};
        return Layer_AddElement(Room_Current(), layer, map, false);
    }

    static inline const uint32_t kFrames[4] = {0, 1, 2, 0};
    CInstance* mover = nullptr;
    std::vector<int32_t> m_lists;
    std::vector<int32_t> m_tilesets;
};

TEST_F(CollisionQueryTest, TilemapPointsFollowTheCellsTheFrameTableAndTheTransformedMasks)
{
    Build();
    const int32_t map = AddTilemap();
    struct Case {
        float x, y;
        bool hit;
        const char* what;
    };
    const Case cases[] = {
        {0, 205, true, "left edge of the map, solid half of tile 1"},
        {12, 205, false, "clear half of tile 1"},
        {20, 205, true, "tile 2"},
        {40, 205, false, "tile 3: its frame-table entry is 0"},
        {60, 205, true, "mirrored tile 1 reads its mask from the right"},
        {50, 205, false, "mirrored tile 1, its clear half"},
        {64, 205, false, "right edge of the map is outside"},
        {-0.5f, 205, false, "left of the map"},
    };
    for (const Case& c : cases) EXPECT_EQ(Tilemap_PointPlace(c.x, c.y, map, nullptr), c.hit) << c.what;

    EXPECT_TRUE(Tilemap_CollisionRect(10, 201, 14, 210, map, nullptr, false)) << "any counting cell";
    EXPECT_FALSE(Tilemap_CollisionRect(10, 201, 14, 210, map, nullptr, true)) << "only clear pixels under it";
    EXPECT_TRUE(Tilemap_CollisionRect(14, 210, 10, 201, map, nullptr, true) ==
                Tilemap_CollisionRect(10, 201, 14, 210, map, nullptr, true));
    EXPECT_TRUE(Tilemap_CollisionLine(60, 205, 0, 205, map, nullptr, true));
    EXPECT_FALSE(Tilemap_CollisionLine(9, 205, 15, 205, map, nullptr, true));
    EXPECT_TRUE(Tilemap_CollisionEllipse(17, 201, 30, 214, map, nullptr, true));
    EXPECT_FALSE(Tilemap_CollisionEllipse(36, 201, 46, 214, map, nullptr, false)) << "tile 3 counts for nothing";

    // An array target whose first element is the tilemap: the element comes back.
    RValue array;
    RValue_InitUndefined(&array);
    RValue_SetNewArray(&array);
    RValue tile = Ref(REFTYPE_TILEMAP, map), all = Real(-3);
    Array_Push(&array, &tile);
    Array_Push(&array, &all);
    RValue hit = Call(F_CollisionPoint, mover, {Real(20), Real(205), array, Real(1), Real(0)});
    EXPECT_EQ(Ref_TypeCode(&hit), REFTYPE_TILEMAP);
    EXPECT_EQ(Ref_Index(&hit), map);
    RValue_Release(&array);
}

TEST_F(CollisionQueryTest, TilemapPlacementPutsTheInstanceBackAndNeedsHalfAPixel)
{
    Build();
    const int32_t map = AddTilemap();
    const BoundingBox before = mover->m_bbox;
    EXPECT_FALSE(Tilemap_InstancePlace(mover, -15.6f, 190, map, nullptr, false)) << "0.4 pixels over cell 0";
    EXPECT_TRUE(Tilemap_InstancePlace(mover, -15.4f, 190, map, nullptr, false)) << "0.6 pixels over";
    EXPECT_EQ(mover->m_x, 0.0f);
    EXPECT_EQ(mover->m_y, 0.0f);
    EXPECT_EQ(mover->m_bbox.left, before.left);
    EXPECT_EQ(mover->m_bbox.bottom, before.bottom);
    // Cell 2 draws nothing; cell 3 (mirrored tile 1) is solid from x = 56.
    EXPECT_FALSE(Tilemap_InstancePlace(mover, 40, 190, map, nullptr, true)) << "over clear pixels only";
    EXPECT_TRUE(Tilemap_InstancePlace(mover, 42, 190, map, nullptr, true)) << "reaches the mirrored solid half";
    EXPECT_TRUE(Number(F_PlaceMeeting, mover, {Real(42), Real(190), Ref(REFTYPE_TILEMAP, map)}));
    EXPECT_FALSE(Number(F_PlaceMeeting, mover, {Real(40), Real(190), Ref(REFTYPE_TILEMAP, map)}));
}

TEST_F(CollisionQueryTest, ATilesetWithoutTileWidthCollidesWithNothing)
{
    Build();
    const int32_t map = AddTilemap(0);
    EXPECT_FALSE(Tilemap_PointPlace(20, 205, map, nullptr));
    EXPECT_FALSE(Tilemap_CollisionRect(0, 0, 400, 400, map, nullptr, false));
    EXPECT_FALSE(Tilemap_CollisionLine(0, 205, 400, 205, map, nullptr, true));
    EXPECT_FALSE(Tilemap_CollisionEllipse(0, 0, 400, 400, map, nullptr, false));
    EXPECT_FALSE(Tilemap_InstancePlace(mover, 20, 200, map, nullptr, true));
}

TEST_F(CollisionQueryTest, ListFormsOrderByDistanceFromTheShapesCentreOrFirstPoint)
{
    Build();
    const int32_t rect = NewList();
    // Centre (70, 48): the thing at 60 is nearer than the one at 40.
    EXPECT_EQ(Number(F_CollisionRectangleList, mover,
                     {Real(30), Real(30), Real(110), Real(66), Real(1), Real(0), Real(0), Real(rect), Real(1)}),
              2);
    EXPECT_EQ(ListIds(rect), (std::vector<int32_t>{100004, 100003}));

    const int32_t line = NewList();
    // From x = 500 back to x = 0 along y = 45: the walls are not on it, the
    // things are, nearest the first point first.
    EXPECT_EQ(Number(F_CollisionLineList, mover,
                     {Real(500), Real(45), Real(0), Real(45), Real(-3), Real(0), Real(0), Real(line), Real(1)}),
              2);
    EXPECT_EQ(ListIds(line), (std::vector<int32_t>{100004, 100003}));
    RValue reversed = Call(F_CollisionLine, mover, {Real(0), Real(45), Real(500), Real(45), Real(1), Real(0), Real(0)});
    RValue forward = Call(F_CollisionLine, mover, {Real(500), Real(45), Real(0), Real(45), Real(1), Real(0), Real(0)});
    EXPECT_EQ(HitId(reversed), HitId(forward));
    EXPECT_TRUE(HitId(forward) == 100003 || HitId(forward) == 100004) << HitId(forward);

    // instance_position_list registers four arguments: without the ordered
    // flag the hits keep their order.
    const int32_t at = NewList();
    EXPECT_EQ(Number(F_InstancePositionList, mover, {Real(105), Real(20), Real(-3), Real(at)}), 1);
    EXPECT_EQ(ListIds(at), (std::vector<int32_t>{100002}));

    // A list that does not exist: the look-up's error, no result.
    Error_SetSuppressed(true);
    RValue none = Call(F_CollisionRectangleList, mover,
                       {Real(0), Real(0), Real(1), Real(1), Real(-3), Real(0), Real(0), Real(9999), Real(0)});
    Error_SetSuppressed(false);
    EXPECT_EQ(RValue_Kind(&none), VALUE_UNDEFINED);
    Error_ClearPending();
}

TEST_F(CollisionQueryTest, TreeAndBruteForceWalksFindTheSameInstances)
{
    Build();
    // Object 1 (and its descendant) through the tree, and the same set by
    // walking the ids one by one.
    CollisionHitList byTree;
    Instance_CollisionRectangle(mover, 0, 0, 400, 400, 0, 1, false, false, &byTree);
    std::vector<int32_t> tree;
    for (const CollisionHit& hit : byTree) tree.push_back(hit.instance->m_id);
    std::sort(tree.begin(), tree.end());
    EXPECT_EQ(tree, (std::vector<int32_t>{100003, 100004, 100005, 100007}));
    std::vector<int32_t> brute;
    for (int32_t id = 100001; id <= 100007; ++id) {
        CollisionHitList one;
        Instance_CollisionRectangle(mover, 0, 0, 400, 400, 0, id, false, false, &one);
        if (!one.empty() && Collision_MatchesId(one[0].instance, 1)) brute.push_back(id);
    }
    EXPECT_EQ(brute, tree);
    CObjectDef* thing = nullptr;
    EXPECT_EQ(CollisionTree_Prepare(100003, &thing), COLLISION_WALK_BRUTE);
    EXPECT_EQ(CollisionTree_Prepare(42, &thing), COLLISION_WALK_NONE);
    EXPECT_EQ(CollisionTree_Prepare(1, &thing), COLLISION_WALK_TREE);
    EXPECT_TRUE(Object_FindByIndex(3)->m_flags & OBJECT_DEF_FILLED) << "descendants are filled with their parent";

    // A tree two levels high: the one mover is walked directly, and found
    // as through the tree.
    for (int i = 0; i < 60; ++i) {
        CInstance* extra = Room_Current()->CreateInstance(static_cast<float>(i * 20), 380, 1);
        extra->SetSprite(mover->m_spriteIndex);
        CInstance_InitCollision(extra);
    }
    ASSERT_EQ(CollisionTree_Prepare(INSTANCE_ID_ALL, nullptr), COLLISION_WALK_TREE);
    ASSERT_GE(CollisionTree_Get(0)->Root()->level, 2);
    EXPECT_EQ(CollisionTree_Prepare(2, nullptr), COLLISION_WALK_BRUTE);
    const int32_t list = NewList();
    EXPECT_EQ(Number(F_CollisionRectangleList, Id(100003),
                     {Real(0), Real(0), Real(20), Real(20), Real(2), Real(0), Real(1), Real(list), Real(0)}),
              1);
    EXPECT_EQ(ListIds(list), (std::vector<int32_t>{100006}));
    CollisionHitList row;
    Instance_CollisionRectangle(mover, 0, 370, 400, 400, 0, 1, false, false, &row);
    EXPECT_EQ(row.size(), 20u) << "the extra things up to x = 400, through the tree";
}

TEST_F(CollisionQueryTest, PlacementNeverMeetsSelfAndSeesMovesOfTheSameStep)
{
    Build();
    CInstance* thing = Id(100003);
    RValue own = Call(F_InstancePlace, thing, {Real(thing->m_x), Real(thing->m_y), Real(-3)});
    EXPECT_EQ(HitId(own), INSTANCE_ID_NOONE) << "the caller never meets itself";
    EXPECT_FALSE(Number(F_PlaceMeeting, thing, {Real(40), Real(40), Real(-1)})) << "-1 is self's own id";
    EXPECT_TRUE(Number(F_PlaceMeeting, thing, {Real(50), Real(40), Real(1)}));

    // Moved earlier in the step: found at its new place, not at its old one.
    Id(100005)->SetPosition(0, 100);
    EXPECT_TRUE(Number(F_PlaceMeeting, mover, {Real(0), Real(90), Real(1)}));
    EXPECT_FALSE(Number(F_PlaceMeeting, mover, {Real(200), Real(200), Real(1)}));
    EXPECT_EQ(mover->m_x, 0.0f);
    EXPECT_EQ(mover->m_bbox.left, 0.0f) << "the mover's box is back";

    // A copy made this step.
    CInstance* copy = Instance_CopyOf(Id(100005), false);
    ASSERT_NE(copy, nullptr);
    copy->SetPosition(0, 300);
    EXPECT_TRUE(Number(F_PlaceMeeting, mover, {Real(0), Real(295), Real(copy->m_id)}));
}

TEST_F(CollisionQueryTest, PlaceFreeIgnoresInstancesThatAreNotSolid)
{
    Build();
    EXPECT_TRUE(Number(F_PlaceFree, mover, {Real(45), Real(40)}));
    EXPECT_FALSE(Number(F_PlaceEmpty, mover, {Real(45), Real(40)}));
    EXPECT_FALSE(Number(F_PlaceFree, mover, {Real(95), Real(8)}));
    EXPECT_TRUE(Number(F_PlaceEmpty, mover, {Real(45), Real(40), Real(0)})) << "only walls, with a target";
    EXPECT_TRUE(Number(F_PositionEmpty, mover, {Real(150), Real(150)}));
    EXPECT_TRUE(Number(F_PositionMeeting, mover, {Real(100), Real(0), Real(0)}));
    EXPECT_EQ(Number(F_DistanceToObject, mover, {Real(42)}), 1000000.0) << "no instance of the target";
    EXPECT_EQ(Number(F_DistanceToObject, mover, {Real(0)}), 84.0) << "the gap from 16 to 100";
    EXPECT_EQ(Number(F_DistanceToPoint, mover, {Real(19), Real(20)}), 5.0);
}

TEST_F(CollisionQueryTest, AReferenceOfAnotherKindIsReportedThenUsedAsAnId)
{
    Build();
    Error_SetSuppressed(true);
    Error_ClearPending();
    RValue r = Call(F_CollisionRectangle, mover,
                    {Real(0), Real(0), Real(400), Real(400), Ref(REFTYPE_BUFFER, 1), Real(0), Real(0)});
    Error_SetSuppressed(false);
    EXPECT_TRUE(Error_PendingWhileSuppressed());
    EXPECT_EQ(std::string(Error_LastText()),
              "collision_rectangle being called with handle that isn't a tilemap, instance or object 134217729\n");
    Error_ClearPending();
    ASSERT_GE(HitId(r), INSTANCE_ID_FIRST);
    EXPECT_TRUE(Collision_MatchesId(Id(HitId(r)), 1)) << "buffer 1 read as object 1";

    RValue array;
    RValue_InitUndefined(&array);
    RValue_SetNewArray(&array);
    RValue a = Real(42), b = Ref(REFTYPE_OBJECT, 0);
    Array_Push(&array, &a);
    Array_Push(&array, &b);
    RValue hit = Call(F_CollisionPoint, mover, {Real(105), Real(20), array, Real(0), Real(0)});
    EXPECT_EQ(HitId(hit), 100002) << "the second element hits";
    RValue_Release(&array);
}

TEST_F(CollisionQueryTest, MotionContactOutsideBounceSnapAndWrap)
{
    Build();
    // Contact: from x = 0 to the wall at 100 (16 wide mover: stops at 84).
    Instance_MoveContact(mover, 0, 0, false);
    EXPECT_EQ(mover->m_x, 84.0f);
    mover->SetPosition(0, 0);
    Instance_MoveContact(mover, 180, 0, false);
    EXPECT_EQ(mover->m_x, -1000.0f) << "max distance 0: at most 1000 pixels";
    mover->SetPosition(200, 100);
    Instance_MoveOutside(mover, 0, 50, true);
    EXPECT_EQ(mover->m_x, 200.0f) << "already free";
    mover->SetPosition(90, 0);
    Instance_MoveOutside(mover, 180, 50, false);
    EXPECT_EQ(mover->m_x, 84.0f);

    mover->SetPosition(82, 0);
    mover->SetHSpeed(3);
    mover->SetVSpeed(0);
    mover->m_xPrevious = 82;
    Call(F_MoveBounceSolid, mover, {Real(0)});
    EXPECT_EQ(mover->m_hspeed, -3.0f);

    mover->SetPosition(24, 5);
    Call(F_MoveSnap, mover, {Real(16), Real(0)});
    EXPECT_EQ(mover->m_x, 32.0f);
    EXPECT_EQ(mover->m_y, 5.0f);
    mover->SetPosition(-1, 5);
    Call(F_MoveWrap, mover, {Real(1), Real(0), Real(0)});
    EXPECT_EQ(mover->m_x, 399.0f);
}

TEST_F(CollisionQueryTest, AdvancedBounceRoundsTheDirectionToTensFirst)
{
    Build();
    // Nothing around: no hit, the direction stays as it was (not rounded).
    mover->SetPosition(200, 100);
    mover->SetSpeed(0);
    mover->SetDirection(44);
    mover->SetSpeed(2);
    Instance_MoveBounce(mover, true, true);
    EXPECT_NEAR(mover->m_direction, 44.0f, 1e-4);
    // Boxed in by walls both sides: every angle blocked, a1 = 40 - 350 and
    // a2 = 40 + 350 give 40 + 40 + 180 - 40 = 220.
    mover->SetPosition(100, 8);
    mover->m_xPrevious = 100;
    mover->m_yPrevious = 8;
    Instance_MoveBounce(mover, true, false);
    EXPECT_NEAR(mover->m_direction, 220.0f, 1e-3);
}

TEST_F(CollisionQueryTest, MoveAndCollideStopsSlidesAndReportsEachHitOnce)
{
    Build();
    auto run = [&](std::vector<RValue> args) {
        RValue r = Call(F_MoveAndCollide, mover, std::move(args));
        std::vector<int32_t> ids;
        EXPECT_EQ(RValue_Kind(&r), VALUE_ARRAY);
        if (r.arr != nullptr)
            for (int32_t i = 0; i < r.arr->length; ++i) ids.push_back(Ref_Index(&r.arr->items[i]));
        RValue_Release(&r);
        return ids;
    };
    mover->SetPosition(95, 0);
    EXPECT_EQ(run({Real(10), Real(0), Real(0)}), (std::vector<int32_t>{100001})) << "already overlapping";
    EXPECT_EQ(mover->m_x, 95.0f);
    EXPECT_TRUE(run({Real(10), Real(0), Real(INSTANCE_ID_NOONE)}).empty());
    mover->SetPosition(0, 100);
    EXPECT_TRUE(run({Real(0.000001), Real(0), Real(0)}).empty());
    EXPECT_EQ(mover->m_x, 0.0f);
    EXPECT_TRUE(run({Real(40), Real(0), Real(0), Real(0)}).empty());
    EXPECT_EQ(mover->m_x, 0.0f) << "no iterations: only the start test";

    // Right into the wall column (y 0..32) from (80, 30) with no slide
    // direction: the blocked step tries up-right (the wall again) then
    // down-right, free below the walls.
    mover->SetPosition(80, 30);
    const std::vector<int32_t> hits = run({Real(40), Real(0), Real(0), Real(4)});
    EXPECT_EQ(hits, (std::vector<int32_t>{100002})) << "met several times, listed once";
    EXPECT_GT(mover->m_y, 30.0f) << "slid down along the wall";
    EXPECT_GT(mover->m_x, 80.0f);

    mover->SetPosition(80, 30);
    run({Real(40), Real(0), Real(0), Real(4), Real(0), Real(0), Real(0), Real(-1)});
    EXPECT_EQ(mover->m_x, 80.0f) << "max_x_move 0";
}

}  // namespace

namespace {

TEST_F(CollisionQueryTest, PlaceSnappedAndMoveRandomKeepToTheGridAndTheRoom)
{
    Build();
    mover->SetPosition(32, 48.0005f);
    EXPECT_TRUE(Number(F_PlaceSnapped, mover, {Real(16), Real(16)}));
    EXPECT_TRUE(Number(F_PlaceSnapped, mover, {Real(0), Real(0)}));
    mover->SetPosition(32, 48.002f);
    EXPECT_FALSE(Number(F_PlaceSnapped, mover, {Real(16), Real(16)}));
    EXPECT_TRUE(Number(F_PlaceSnapped, mover, {Real(16), Real(0)})) << "a snap of 0 is not checked";

    for (int round = 0; round < 20; ++round) {
        Call(F_MoveRandom, mover, {Real(16), Real(8)});
        EXPECT_EQ(std::fmod(mover->m_x, 16.0f), 0.0f);
        EXPECT_EQ(std::fmod(mover->m_y, 8.0f), 0.0f);
        EXPECT_GE(mover->m_x, 0.0f);
        EXPECT_LE(mover->m_x + 16, 400.0f) << "the whole box stays in the room";
        EXPECT_TRUE(Instance_PlaceFree(mover, mover->m_x, mover->m_y));
    }
    // A box as wide as the room leaves no span: the instance stays.
    mover->SetImageXScale(25);
    mover->SetPosition(3, 3);
    Call(F_MoveRandom, mover, {Real(0), Real(0)});
    EXPECT_EQ(mover->m_x, 3.0f);
    EXPECT_EQ(mover->m_y, 3.0f);
}

}  // namespace

namespace {

TEST_F(CollisionQueryTest, FlippedAndRotatedTilesCollideByTheirTransformedMasks)
{
    Build();
    const int32_t map = AddTilemap();
    auto* tilemap = static_cast<CLayerTilemapElement*>(Layer_FindElement(Room_Current(), map));
    ASSERT_NE(tilemap, nullptr);
    // Tile 1's mask is solid in its left half. Rotated, that half is the
    // cell's top half; flipped, it stays on the left.
    tilemap->cells[0] = 1 | TILE_ROTATE;
    EXPECT_TRUE(Tilemap_PointPlace(8, 204, map, nullptr));
    EXPECT_FALSE(Tilemap_PointPlace(8, 212, map, nullptr));
    EXPECT_TRUE(Tilemap_CollisionRect(2, 201, 14, 205, map, nullptr, true));
    EXPECT_FALSE(Tilemap_CollisionRect(2, 210, 14, 215, map, nullptr, true));
    tilemap->cells[0] = 1 | TILE_FLIP;
    EXPECT_TRUE(Tilemap_PointPlace(4, 212, map, nullptr));
    EXPECT_FALSE(Tilemap_PointPlace(12, 204, map, nullptr));

    CBackground* tileset = Background_Lookup(tilemap->tileset);
    TileQuad quad;
    ASSERT_TRUE(Tile_GetSourceQuad(1, TILE_ROTATE, tileset, 64, &quad));
    EXPECT_EQ(std::vector<float>(quad.x, quad.x + 4), (std::vector<float>{16, 16, 32, 32}));
    EXPECT_EQ(std::vector<float>(quad.y, quad.y + 4), (std::vector<float>{16, 0, 0, 16}));
    EXPECT_FALSE(Tile_GetSourceQuad(1, 0, tileset, 8, &quad)) << "a sheet narrower than one tile";
}

}  // namespace
