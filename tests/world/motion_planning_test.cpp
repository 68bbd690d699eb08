// Motion grids (search, instance blocking, conversions, drawing) and the
// straight-line and potential-field planners on a small room.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "data/containers/ds_grid.h"
#include "data/containers/ds_tables.h"
#include "data/containers/mp_grid_access.h"
#include "graphics/vertex_builder.h"
#include "runtime/function_registry.h"
#include "runtime/game_options.h"
#include "runtime/instance.h"
#include "world/instance_lists.h"
#include "world/motion_grid.h"
#include "world/motion_planning.h"
#include "world/path_asset.h"
#include "world_fixture.h"
#include "support/vertex_request_recorder.h"

namespace {

using namespace brennik::datafile;
using brennik::test::CallByName;
using brennik::test::RaisedByName;
using brennik::test::RaisedMessage;
using brennik::test::Value;
using brennik::test::WorldTest;

class MotionGridTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        MpGrid_FreeAll();
        Ds_FreeAll();
        GameOption_SetLegacyCollision(false);
    }
    // The cells of grid g as text rows ('#' blocked, '.' free, '?' other).
    static std::string Cells(int32_t g)
    {
        const CGrid* grid = MpGrid_Get(g);
        std::string out;
        for (int32_t cy = 0; cy < grid->VCells(); ++cy) {
            for (int32_t cx = 0; cx < grid->HCells(); ++cx) {
                const int32_t v = grid->GetCell(cx, cy);
                out += v == -1 ? '#' : v == 0 ? '.' : '?';
            }
            out += '\n';
        }
        return out;
    }
    // Blocks the '#' cells of the rows.
    static int32_t Make(const std::vector<std::string>& rows, int32_t cell = 10)
    {
        const int32_t g = MpGrid_Create(0, 0, static_cast<int32_t>(rows[0].size()), static_cast<int32_t>(rows.size()),
                                        cell, cell);
        for (size_t y = 0; y < rows.size(); ++y)
            for (size_t x = 0; x < rows[y].size(); ++x)
                if (rows[y][x] == '#') MpGrid_AddCell(g, static_cast<int32_t>(x), static_cast<int32_t>(y));
        return g;
    }
};

TEST_F(MotionGridTest, StartAndGoalInOneFreeCellGiveATwoPointPath)
{
    const int32_t g = MpGrid_Create(0, 0, 10, 10, 16, 16);
    CPath path;
    ASSERT_TRUE(MpGrid_Path(g, &path, 5, 5, 12, 9, true));
    ASSERT_EQ(path.GetPointCount(), 2);
    EXPECT_EQ(path.GetPoint(0).x, 5.0f);
    EXPECT_EQ(path.GetPoint(0).y, 5.0f);
    EXPECT_EQ(path.GetPoint(1).x, 12.0f);
    EXPECT_EQ(path.GetPoint(1).y, 9.0f);
    EXPECT_FALSE(path.GetClosed());
    EXPECT_EQ(path.GetKind(), PATH_KIND_STRAIGHT);
}

TEST_F(MotionGridTest, PathsRunOverCellCentresWithFewestStepsAndNeverCutABlockedCorner)
{
    // A detour round the corner costs one step more than the diagonal past it.
    const int32_t g = Make({".#.", "...", "..."});
    CPath path;
    ASSERT_TRUE(MpGrid_Path(g, &path, 2, 3, 27, 14, true));
    ASSERT_EQ(path.GetPointCount(), 4) << "start, two cell centres, goal";
    EXPECT_EQ(path.GetPoint(0).x, 2.0f);
    EXPECT_EQ(path.GetPoint(3).x, 27.0f);
    EXPECT_EQ(std::fmod(path.GetPoint(1).x, 10.0f), 5.0f);
    EXPECT_EQ(std::fmod(path.GetPoint(1).y, 10.0f), 5.0f);

    // Every diagonal step of many searches over a cluttered grid has both
    // orthogonal neighbours free.
    const std::vector<std::string> rows = {"..#.....#.", ".#..#.#...", "...#...#.#", "#.#..#....", "....#..##.",
                                           ".##...#...", "...#.#..#.", ".#.....#..", "...##.#...", "#.....#..."};
    const int32_t maze = Make(rows);
    int32_t found = 0;
    for (int32_t from = 0; from < 100; from += 7) {
        for (int32_t to = 3; to < 100; to += 11) {
            CPath p;
            if (!MpGrid_Path(maze, &p, (from % 10) * 10 + 5, (from / 10) * 10 + 5, (to % 10) * 10 + 5,
                             (to / 10) * 10 + 5, true))
                continue;
            ++found;
            for (int32_t i = 1; i < p.GetPointCount(); ++i) {
                const int32_t ax = static_cast<int32_t>(p.GetPoint(i - 1).x) / 10, ay = static_cast<int32_t>(p.GetPoint(i - 1).y) / 10;
                const int32_t bx = static_cast<int32_t>(p.GetPoint(i).x) / 10, by = static_cast<int32_t>(p.GetPoint(i).y) / 10;
                ASSERT_LE(std::abs(bx - ax), 1);
                ASSERT_LE(std::abs(by - ay), 1);
                ASSERT_NE(rows[by][bx], '#');
                if (ax != bx && ay != by) {
                    EXPECT_EQ(rows[ay][bx], '.') << "corner cut at " << ax << "," << ay << " -> " << bx << "," << by;
                    EXPECT_EQ(rows[by][ax], '.') << "corner cut at " << ax << "," << ay << " -> " << bx << "," << by;
                }
            }
        }
    }
    EXPECT_GT(found, 40);
}

TEST_F(MotionGridTest, SearchesLeaveOnlyFreeAndBlockedCellsAndAFailureKeepsThePath)
{
    const int32_t g = Make({"..#..", "..#..", "###.."});
    const std::string before = Cells(g);
    CPath path;
    path.AddPoint(1, 2, 3);
    struct Case {
        int32_t xs, ys, xg, yg;
        bool found;
    };
    const Case cases[] = {
        {5, 5, 15, 15, true},    // reachable
        {5, 5, 45, 5, false},    // walled off
        {5, 5, 25, 5, false},    // goal cell blocked
        {5, 5, 55, 5, false},    // goal outside
        {-15, 5, 5, 5, false},   // start a whole cell to the left
        {35, 5, 45, 25, true},
    };
    for (const Case& c : cases) {
        CPath kept;
        kept.AddPoint(1, 2, 3);
        EXPECT_EQ(MpGrid_Path(g, &kept, c.xs, c.ys, c.xg, c.yg, true), c.found) << c.xs << "," << c.ys << " -> " << c.xg << "," << c.yg;
        if (!c.found) {
            EXPECT_EQ(kept.GetPointCount(), 1);
            EXPECT_EQ(kept.GetPoint(0).y, 2.0f);
        }
        EXPECT_EQ(Cells(g), before);
    }
    // A point less than a cell to the left or above maps to cell 0.
    EXPECT_TRUE(MpGrid_Path(g, &path, -9, -9, 5, 5, false));
}

TEST_F(MotionGridTest, InstanceBoxesBlockCellsWithTheEdgePulledInUnlessInCompatibilityMode)
{
    CInstance box(100001);
    box.m_bbox = {0.0f, 0.0f, 20.0f, 10.0f};
    box.m_instFlags &= ~INSTANCE_FLAG_BBOX_DIRTY;
    const int32_t g = MpGrid_Create(0, 0, 4, 2, 10, 10);
    MpGrid_AddInstance(g, &box, false);
    EXPECT_EQ(Cells(g), "##..\n....\n") << "a right edge on a boundary does not reach the next cell";
    GameOption_SetLegacyCollision(true);
    MpGrid_ClearAll(g);
    MpGrid_AddInstance(g, &box, false);
    EXPECT_EQ(Cells(g), "###.\n###.\n");
    MpGrid_AddInstance(g, nullptr, false);
    MpGrid_AddInstance(-1, &box, false);
}

TEST_F(MotionGridTest, RectanglesCellsAndTheTable)
{
    const int32_t g = MpGrid_Create(10, 10, 4, 3, 10, 10);
    EXPECT_EQ(g, 0);
    MpGrid_AddRectangle(g, 45, 5, 25, 21);  // corners in either order, clamped to the grid
    EXPECT_EQ(Cells(g), ".###\n.###\n....\n");
    MpGrid_ClearRectangle(g, 30, 20, 30, 20);
    EXPECT_EQ(Cells(g), ".###\n.#.#\n....\n");
    MpGrid_AddCell(g, 4, 0);
    MpGrid_ClearCell(g, -1, 0);
    EXPECT_EQ(MpGrid_GetCell(g, 4, 0), -1) << "outside the grid";
    EXPECT_EQ(MpGrid_GetCell(g, 0, 0), 0);
    const int32_t h = MpGrid_Create(0, 0, 1, 1, 1, 1);
    EXPECT_EQ(h, 1);
    MpGrid_Destroy(g);
    EXPECT_EQ(MpGrid_Get(g), nullptr);
    EXPECT_EQ(MpGrid_GetCell(g, 0, 0), -1);
    int32_t last = 0, slots = 0;
    EXPECT_EQ(MpGrid_GetStats(&last, &slots), 1);
    EXPECT_EQ(last, 1);
    EXPECT_EQ(slots, 2);
    EXPECT_EQ(MpGrid_Create(0, 0, 2, 2, 8, 8), 0) << "a destroyed slot is reused";
}

TEST_F(MotionGridTest, GridsOfNoCellSizeOrNegativeOrOverlargeCountsAreRefused)
{
    struct Case {
        int32_t hcells, vcells, w, h;
    };
    const Case refused[] = {{4, 4, 0, 8}, {4, 4, 8, 0}, {4, 4, -8, 8}, {-1, 4, 8, 8}, {4, -1, 8, 8},
                            {65536, 65536, 1, 1}};
    for (const Case& c : refused) EXPECT_EQ(MpGrid_Create(0, 0, c.hcells, c.vcells, c.w, c.h), -1) << c.hcells << "x" << c.vcells;
    CPath path;
    MpGrid_AddCell(-1, 0, 0);
    MpGrid_AddRectangle(-1, 0, 0, 10, 10);
    EXPECT_FALSE(MpGrid_Path(-1, &path, 0, 0, 1, 1, true));
    EXPECT_EQ(MpGrid_GetStats(nullptr, nullptr), 0);
    // An empty grid is a grid; nothing lies inside it.
    const int32_t empty = MpGrid_Create(0, 0, 0, 0, 8, 8);
    EXPECT_EQ(empty, 0);
    EXPECT_FALSE(MpGrid_Path(empty, &path, 0, 0, 0, 0, false));
    // Far-away coordinates do not overflow the cell arithmetic.
    const int32_t g = MpGrid_Create(INT32_MIN, INT32_MIN, 4, 4, INT32_MAX, INT32_MAX);
    MpGrid_AddRectangle(g, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
    EXPECT_EQ(MpGrid_GetCell(g, 1, 1), -1);
    EXPECT_FALSE(MpGrid_Path(g, &path, INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN, true));
}

TEST_F(MotionGridTest, ConversionsWithDataGridsCheckSizes)
{
    const int32_t g = Make({"#..", "..#"});
    const int32_t ds = DsGrid_Create(3, 2);
    MpGrid_ToDsGrid(g, ds);
    const CDS_Grid* cells = DsGrid_Find(ds);
    EXPECT_EQ(RValue_ToReal(cells->Cell(0, 0)), -1.0);
    EXPECT_EQ(RValue_ToReal(cells->Cell(1, 0)), 0.0);
    EXPECT_EQ(RValue_ToReal(cells->Cell(2, 1)), -1.0);

    // Back the other way, into a fresh grid: any non-zero blocks.
    const int32_t copy = MpGrid_Create(0, 0, 3, 2, 4, 4);
    DsGrid_ToMpGrid(copy, ds, nullptr, nullptr, nullptr);
    EXPECT_EQ(Cells(copy), "#..\n..#\n");

    const int32_t wrong = DsGrid_Create(2, 3);
    EXPECT_EQ(RaisedMessage([&] { MpGrid_ToDsGrid(g, wrong); }),
              "Error, grid sizes do not match (mp_grid_to_ds_grid) ");
    EXPECT_EQ(RaisedMessage([&] { DsGrid_ToMpGrid(g, wrong, nullptr, nullptr, nullptr); }),
              "ds_grid_to_mp_grid :: Error, grid sizes do not match");
    EXPECT_EQ(RaisedMessage([&] { MpGrid_ToDsGrid(7, ds); }), "Invalid source or destination grid");
    EXPECT_EQ(RaisedMessage([&] { MpGrid_ToDsGrid(g, 99); }), "Invalid source or destination grid");
}

using RectRecorder = brennik::test::RequestRecorder;

TEST_F(MotionGridTest, DrawingFillsEachCellRedWhenBlockedAndGreenWhenFree)
{
    const int32_t g = MpGrid_Create(100, 50, 2, 1, 10, 20);
    MpGrid_AddCell(g, 1, 0);
    RectRecorder recorder;
    VertexBuilder_ResetState();
    VertexBuilder_SetRecorder(&recorder);
    MpGrid_Draw(g);
    VertexBuilder_SetRecorder(nullptr);
    VertexBuilder_ResetState();
    ASSERT_EQ(recorder.requests.size(), 2u);
    const uint32_t colours[2] = {0x8000, 0xFF};
    const float left[2] = {100.0f, 110.0f};
    for (size_t i = 0; i < 2; ++i) {
        const VertexRequest& r = recorder.requests[i];
        ASSERT_EQ(r.type, PR_TRIANGLELIST);
        ASSERT_EQ(r.count, 6);
        std::vector<VertexTexColourPos> v(6);
        std::memcpy(v.data(), r.vertices.data(), sizeof(VertexTexColourPos) * 6);
        float minX = 1e9f, minY = 1e9f, maxY = -1e9f;
        for (const VertexTexColourPos& p : v) {
            EXPECT_EQ(p.colour & 0xFFFFFF, colours[i]);
            minX = std::min(minX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
        EXPECT_EQ(minX, left[i]);
        EXPECT_EQ(minY, 50.0f);
        // The far edge carries the primitives' pixel offset.
        EXPECT_GE(maxY, 70.0f);
        EXPECT_LT(maxY, 71.5f);
    }
}

TEST(PathGeometryDrawTest, ALineStripOfQuarterLengthVerticesOrNoneForAShortPath)
{
    struct Case {
        float length;
        int32_t vertices;
    };
    for (const Case& c : {Case{2.0f, 0}, Case{6.0f, 2}}) {
        CPath path;
        path.SetClosed(false);
        path.AddPoint(0, 0, 100);
        path.AddPoint(c.length, 0, 100);
        RectRecorder recorder;
        VertexBuilder_ResetState();
        VertexBuilder_SetRecorder(&recorder);
        path.Draw(10, 20, false);
        VertexBuilder_SetRecorder(nullptr);
        VertexBuilder_ResetState();
        if (c.vertices == 0) {
            EXPECT_TRUE(recorder.requests.empty());
            continue;
        }
        ASSERT_EQ(recorder.requests.size(), 1u);
        const VertexRequest& r = recorder.requests[0];
        EXPECT_EQ(r.type, PR_LINESTRIP);
        EXPECT_EQ(r.format, VERTEX_FORMAT_POS_COLOUR);
        ASSERT_EQ(r.count, 2);
        std::vector<VertexPosColour> v(2);
        std::memcpy(v.data(), r.vertices.data(), sizeof(VertexPosColour) * 2);
        EXPECT_EQ(v[0].x, 10.0f) << "t = 0 at the given start";
        EXPECT_EQ(v[1].x, 13.0f) << "t = 0.5";
        EXPECT_EQ(v[1].y, 20.0f);
    }
}

TEST(PathGeometryDrawTest, AStripPastOneBatchGoesOutInJoinedPieces)
{
    CPath path;
    path.SetClosed(false);
    path.AddPoint(0, 0, 100);
    path.AddPoint(4.0f * 40000.0f, 0, 100);
    RectRecorder recorder;
    VertexBuilder_ResetState();
    VertexBuilder_SetRecorder(&recorder);
    path.Draw(0, 0, true);
    VertexBuilder_SetRecorder(nullptr);
    VertexBuilder_ResetState();
    ASSERT_GE(recorder.requests.size(), 2u);
    int64_t total = 0;
    for (size_t i = 0; i < recorder.requests.size(); ++i) {
        EXPECT_LE(recorder.requests[i].count, VertexBuilder_GetMaxVerts());
        total += recorder.requests[i].count;
        if (i == 0) continue;
        VertexPosColour lastOfPrevious, first;
        const VertexRequest& p = recorder.requests[i - 1];
        std::memcpy(&lastOfPrevious, p.vertices.data() + (p.count - 1) * sizeof(VertexPosColour), sizeof lastOfPrevious);
        std::memcpy(&first, recorder.requests[i].vertices.data(), sizeof first);
        EXPECT_EQ(first.x, lastOfPrevious.x) << "pieces share their end vertex";
    }
    EXPECT_EQ(total, 40000 + static_cast<int64_t>(recorder.requests.size()) - 1);
}

// --- The planners on a room ---

class MotionPlanningTest : public WorldTest {
protected:
    void TearDown() override
    {
        MpPotential_ResetSettings();
        PathAsset_FreeAll();
        MpGrid_FreeAll();
        WorldTest::TearDown();
    }
    // Object 0 moves; 1 is solid, 2 is not. Every instance has a 16 x 16 box.
    void Build(std::vector<PlacedInstanceEntry> others)
    {
        m_writer.AddObject({.name = "mover"});
        m_writer.AddObject({.name = "wall", .solid = true});
        m_writer.AddObject({.name = "ghost"});
        RoomEntry room{.name = "r"};
        room.instances = {PlacedInstanceEntry{.x = 0, .y = 0, .object = 0, .id = 100001}};
        int32_t id = 100002;
        for (PlacedInstanceEntry& e : others) {
            e.id = id++;
            room.instances.push_back(e);
        }
        m_writer.AddRoom(room);
        m_writer.header.lastInstanceId = id;
        ASSERT_TRUE(LoadWorld()) << m_loadError;
        EnterRoom(0);
        for (CInstance* i = Room_Current()->m_pFirstActive; i != nullptr; i = i->m_pNext) GiveBoxMasks({i});
        mover = InstanceIdMap_Find(100001);
    }
    CInstance* mover = nullptr;
};

TEST_F(MotionPlanningTest, DirectionsAndSettings)
{
    Build({});
    struct Case {
        float x2, y2, direction;
    };
    for (const Case& c : {Case{0, 5, 270}, Case{5, -5, 45}, Case{0, -5, 90}, Case{0, 0, 0}, Case{-5, 0, 180}, Case{5, 5, 315}})
        EXPECT_NEAR(Point_Direction(0, 0, c.x2, c.y2), c.direction, 1e-4) << c.x2 << "," << c.y2;
    CallByName("mp_potential_settings", {Value::Real(0), Value::Real(0), Value::Real(0), Value::Bool(false)});
    const MpPotentialSettings& s = MpPotential_Settings();
    EXPECT_EQ(s.maxRotation, 1.0f);
    EXPECT_EQ(s.rotationStep, 1.0f);
    EXPECT_EQ(s.ahead, 1.0f);
    EXPECT_FALSE(s.onSpot);
}

TEST_F(MotionPlanningTest, ALinearStepWithinReachIsTrueAndMovesOnlyWhenTheGoalIsFree)
{
    Build({PlacedInstanceEntry{.x = 17, .y = 0, .object = 1}, PlacedInstanceEntry{.x = 0, .y = 30, .object = 2}});
    struct Case {
        float gx, gy;
        int32_t object;
        bool checkAll;
        bool moves;
    };
    const Case cases[] = {
        {-3, 0, -3, false, true},   // free
        {3, 0, -3, false, false},   // the solid wall overlaps
        {0, 20, -3, false, true},   // a non-solid instance does not count against solid ones
        {0, 20, -3, true, false},   // ... but against all
        {0, 20, 2, true, false},    // ... and against its own object
        {0, 20, 1, true, true},     // the wall is not there
    };
    for (const Case& c : cases) {
        mover->SetPosition(0, 0);
        EXPECT_TRUE(MpLinearStep(mover, c.gx, c.gy, 5 + std::fabs(c.gx) + std::fabs(c.gy), c.object, c.checkAll));
        EXPECT_EQ(mover->m_x == c.gx && mover->m_y == c.gy, c.moves) << c.gx << "," << c.gy << " object " << c.object;
    }
    // A step short of the goal is false, moved or not.
    mover->SetPosition(0, 0);
    EXPECT_FALSE(MpLinearStep(mover, 0, -100, 5, -3, false));
    EXPECT_EQ(mover->m_y, -5.0f);
    EXPECT_EQ(mover->m_direction, 90.0f);
}

TEST_F(MotionPlanningTest, ALinearPathStopsAtAWallAndPutsTheInstanceBack)
{
    Build({PlacedInstanceEntry{.x = 40, .y = 0, .object = 1}});
    mover->SetDirection(123);
    CPath path;
    path.AddPoint(7, 7, 7);
    EXPECT_FALSE(MpLinearPath(mover, &path, 100, 0, 10, -3, false));
    ASSERT_EQ(path.GetPointCount(), 3) << "start and the places before the wall";
    EXPECT_EQ(path.GetPoint(2).x, 20.0f);
    EXPECT_EQ(path.GetPoint(2).speed, 100.0f);
    EXPECT_EQ(mover->m_x, 0.0f);
    EXPECT_EQ(mover->m_direction, 123.0f);

    EXPECT_TRUE(MpLinearPath(mover, &path, 0, -25, 10, -3, false));
    ASSERT_EQ(path.GetPointCount(), 4);
    EXPECT_EQ(path.GetPoint(3).y, -25.0f);
    EXPECT_FALSE(MpLinearPath(mover, &path, 0, -25, 0, -3, false)) << "a step of 0";
    EXPECT_EQ(path.GetPointCount(), 4) << "untouched";
}

TEST_F(MotionPlanningTest, APotentialPathFailsOnceLongerThanTheStraightDistanceTimesFactor)
{
    Build({PlacedInstanceEntry{.x = 48, .y = 0, .object = 1}});
    CPath path;
    EXPECT_FALSE(MpPotentialPath(mover, &path, 100, 0, 8, 1, -3, false));
    EXPECT_GT(path.GetLength(), 100.0f);
    float shorter = 0;
    for (int32_t i = 1; i + 1 < path.GetPointCount(); ++i)
        shorter += std::hypot(path.GetPoint(i).x - path.GetPoint(i - 1).x, path.GetPoint(i).y - path.GetPoint(i - 1).y);
    EXPECT_LE(shorter, 100.0f) << "the round before was within the limit";
    EXPECT_EQ(mover->m_x, 0.0f);

    // Round the wall with room to spare.
    EXPECT_TRUE(MpPotentialPath(mover, &path, 100, 0, 8, 2, -3, false));
    EXPECT_EQ(path.GetPoint(path.GetPointCount() - 1).x, 100.0f);
    EXPECT_EQ(mover->m_x, 0.0f);
    EXPECT_FALSE(MpPotentialPath(mover, &path, 100, 0, 8, 0.5f, -3, false)) << "a factor below 1";

    // One step at a time gets there too, turning away from the wall.
    bool reached = false;
    for (int i = 0; i < 200 && !reached; ++i) reached = MpPotentialStep(mover, 100, 0, 8, -3, false);
    EXPECT_TRUE(reached);
    EXPECT_EQ(mover->m_x, 100.0f);
}

TEST_F(MotionPlanningTest, PathFormsNeedAnExistingPath)
{
    Build({});
    const Value grid = CallByName("mp_grid_create", {Value::Real(0), Value::Real(0), Value::Real(4), Value::Real(4),
                                                     Value::Real(8), Value::Real(8)});
    EXPECT_EQ(grid->real, 0.0);
    EXPECT_EQ(RaisedByName("mp_grid_path", {grid, Value::Real(5), Value::Real(1), Value::Real(1), Value::Real(20), Value::Real(20), Value::Bool(true)}),
              "Trying to assign to a non-existing path.");
    const int32_t p = PathAsset_AddNew();
    const Value found = CallByName("mp_grid_path", {grid, Value::Ref(REFTYPE_PATH, p), Value::Real(1), Value::Real(1),
                                                    Value::Real(20), Value::Real(20), Value::Bool(true)});
    EXPECT_EQ(found.kind(), VALUE_REAL) << "true as a real";
    EXPECT_EQ(found->real, 1.0);
    EXPECT_EQ(PathAsset_Get(p)->GetPoint(PathAsset_Get(p)->GetPointCount() - 1).x, 20.0f);
    EXPECT_EQ(CallByName("mp_grid_get_cell", {grid, Value::Real(9), Value::Real(0)})->real, -1.0);
    EXPECT_EQ(CallByName("mp_grid_create", {Value::Real(0), Value::Real(0), Value::Real(4), Value::Real(4), Value::Real(0), Value::Real(8)})->real, -1.0);
}

TEST_F(MotionPlanningTest, TheRowsSitTogetherInOrderWithTheirCounts)
{
    const std::pair<const char*, int32_t> rows[] = {
        {"path_start", 4}, {"path_end", 0}, {"mp_linear_step", 4}, {"mp_linear_path", 5},
        {"mp_linear_step_object", 4}, {"mp_linear_path_object", 5}, {"mp_potential_settings", 4},
        {"mp_potential_step", 4}, {"mp_potential_path", 6}, {"mp_potential_step_object", 4},
        {"mp_potential_path_object", 6}, {"mp_grid_create", 6}, {"mp_grid_destroy", 1}, {"mp_grid_clear_all", 1},
        {"mp_grid_clear_cell", 3}, {"mp_grid_clear_rectangle", 5}, {"mp_grid_add_cell", 3}, {"mp_grid_get_cell", 3},
        {"mp_grid_add_rectangle", 5}, {"mp_grid_add_instances", 3}, {"mp_grid_path", 7}, {"mp_grid_draw", 1},
        {"mp_grid_to_ds_grid", 1}};
    Build({});
    int32_t first = -1;
    ASSERT_TRUE(Function_Find("path_start", &first));
    for (size_t i = 0; i < std::size(rows); ++i) {
        const char* name = nullptr;
        BuiltinFunction function = nullptr;
        int32_t count = -2;
        Function_GetDetails(first + static_cast<int32_t>(i), &name, &function, &count);
        ASSERT_NE(name, nullptr);
        EXPECT_STREQ(name, rows[i].first);
        EXPECT_EQ(count, rows[i].second) << rows[i].first;
    }
}

TEST_F(MotionPlanningTest, GridsBlockTheCellsOfAnObjectsInstances)
{
    Build({PlacedInstanceEntry{.x = 32, .y = 0, .object = 1}, PlacedInstanceEntry{.x = 0, .y = 32, .object = 1},
           PlacedInstanceEntry{.x = 32, .y = 32, .object = 2}});
    const int32_t g = MpGrid_Create(0, 0, 4, 4, 16, 16);
    CallByName("mp_grid_add_instances", {Value::Real(g), Value::Real(1), Value::Bool(false)});
    std::string cells;
    for (int32_t cy = 0; cy < 4; ++cy)
        for (int32_t cx = 0; cx < 4; ++cx) cells += MpGrid_GetCell(g, cx, cy) == -1 ? '#' : '.';
    EXPECT_EQ(cells, "..#." "...." "#..." "....");
}

}  // namespace
