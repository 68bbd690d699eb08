#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "data/containers/builtins/ds_grid_builtins.h"
#include "data/containers/ds_grid.h"
#include "data/containers/ds_tables.h"
#include "data/containers/mp_grid_access.h"
#include "data/maths/random.h"
#include "ds_test_support.h"

using namespace dstest;

namespace {

class DsGridTest : public DsTest {
protected:
    Value Make(int w, int h)
    {
        Value ref = Call("ds_grid_create", {R(w), R(h)});
        return ref;
    }
    static CDS_Grid* G(const Value& ref) { return DsGrid_Find(IndexOf(ref)); }

    // The cells that are not the real 0, as (x, y) pairs.
    static std::set<std::pair<int, int>> Touched(const Value& ref)
    {
        std::set<std::pair<int, int>> cells;
        CDS_Grid* grid = G(ref);
        for (int y = 0; y < grid->m_height; ++y)
            for (int x = 0; x < grid->m_width; ++x)
                if (!(grid->Cell(x, y)->kind == VALUE_REAL && grid->Cell(x, y)->real == 0.0)) cells.insert({x, y});
        return cells;
    }

    static std::vector<double> Row(const Value& ref, int y)
    {
        std::vector<double> row;
        for (int x = 0; x < G(ref)->m_width; ++x) row.push_back(RValue_ToReal(G(ref)->Cell(x, y)));
        return row;
    }

    static void Fill(const Value& ref, std::vector<std::vector<double>> rows)
    {
        for (size_t y = 0; y < rows.size(); ++y)
            for (size_t x = 0; x < rows[y].size(); ++x)
                Call("ds_grid_set", {ref, R(static_cast<double>(x)), R(static_cast<double>(y)), R(rows[y][x])});
    }
};

using Cells = std::set<std::pair<int, int>>;

TEST_F(DsGridTest, ANewGridReadsZeroAndOutsideReadsWarnAndGiveUndefined)
{
    Value grid = Make(3, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            Value cell = Call("ds_grid_get", {grid, R(x), R(y)});
            EXPECT_EQ(cell.kind(), VALUE_REAL);
            EXPECT_EQ(Real(cell), 0);
        }
    EXPECT_EQ(TakeConsole(), "");
    EXPECT_TRUE(IsUndefined(Call("ds_grid_get", {grid, R(3), R(0)})));
    std::string index = std::to_string(IndexOf(grid));
    EXPECT_EQ(TakeConsole(),
              "Warning! - <unknown>(0) : Grid " + index + ", index out of bounds reading [3,0] - size is [3,2]\n\n");

    Call("ds_grid_set", {grid, R(0), R(-1), R(5)});
    EXPECT_EQ(TakeConsole(),
              "Warning! - <unknown>(0) : Grid " + index + ", index out of bounds writing [0,-1] - size is [3,2]\n\n");
    // The cell operations report on the console, not as a warning.
    Call("ds_grid_add", {grid, R(5), R(0), R(1)});
    EXPECT_EQ(TakeConsole(), "Grid " + index + ", index out of bounds writing [5,0] - size is [3,2]\n");
    EXPECT_TRUE(Touched(grid).empty());

    // With the argument checks off the unchecked forms are bound; they say nothing.
    Function_SetArgumentChecks(false);
    EXPECT_TRUE(IsUndefined(Call("ds_grid_get", {grid, R(3), R(0)})));
    Call("ds_grid_set", {grid, R(9), R(9), R(1)});
    Call("ds_grid_set", {grid, R(1), R(1), R(1)});
    EXPECT_EQ(TakeConsole(), "");
    EXPECT_EQ(Touched(grid), (Cells{{1, 1}}));
    Function_SetArgumentChecks(true);
}

TEST_F(DsGridTest, DisksCoverTheCellsWithinTheRadius)
{
    struct Case {
        double cx, cy, r;
        Cells cells;
    } cases[] = {
        {2, 2, 1, {{2, 1}, {1, 2}, {2, 2}, {3, 2}, {2, 3}}},
        {1.5, 1.5, 0, {}},
        {1, 1, 0, {{1, 1}}},
        {0, 0, 1.5, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},
        {std::numeric_limits<double>::quiet_NaN(), 1, 2, {}},
    };
    for (const Case& c : cases) {
        Value grid = Make(5, 5);
        Call("ds_grid_set_disk", {grid, R(c.cx), R(c.cy), R(c.r), R(7)});
        EXPECT_EQ(Touched(grid), c.cells) << c.cx << "," << c.cy << " r" << c.r;
        Call("ds_grid_destroy", {grid});
    }
}

TEST_F(DsGridTest, RegionsTakeCornersInEitherOrderAndClip)
{
    struct Case {
        int x1, y1, x2, y2;
        Cells cells;
    } cases[] = {
        {3, 3, 1, 1, {{1, 1}, {2, 1}, {3, 1}, {1, 2}, {2, 2}, {3, 2}, {1, 3}, {2, 3}, {3, 3}}},
        {-5, 0, 1, 0, {{0, 0}, {1, 0}}},
        {5, 5, -3, 2, {{0, 2}, {1, 2}, {2, 2}, {3, 2}, {0, 3}, {1, 3}, {2, 3}, {3, 3}}},
        {4, 0, 9, 9, {}},
    };
    for (const Case& c : cases) {
        Value grid = Make(4, 4);
        Call("ds_grid_set_region", {grid, R(c.x1), R(c.y1), R(c.x2), R(c.y2), R(1)});
        EXPECT_EQ(Touched(grid), c.cells) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
        Call("ds_grid_destroy", {grid});
    }
}

TEST_F(DsGridTest, AddJoinsStringsAndAddsNumbersMultiplyLeavesStrings)
{
    struct Case {
        const char* function;
        Value cell;
        Value value;
        Value expected;
    } cases[] = {
        {"ds_grid_add", R(3), R(2), R(5)},
        {"ds_grid_add", S("a"), S("b"), S("ab")},
        {"ds_grid_add", R(3), S("b"), S("b")},
        {"ds_grid_add", Value::Int32(2), Value::Bool(true), R(3)},
        {"ds_grid_multiply", S("a"), R(2), S("a")},
        {"ds_grid_multiply", R(3), R(2), R(6)},
        {"ds_grid_multiply", R(3), S("2"), R(3)},
    };
    for (Case& c : cases) {
        Value grid = Make(1, 1);
        Call("ds_grid_set", {grid, R(0), R(0), c.cell});
        Call(c.function, {grid, R(0), R(0), c.value});
        Value cell = Call("ds_grid_get", {grid, R(0), R(0)});
        EXPECT_EQ(cell.kind(), c.expected.kind()) << c.function;
        if (c.expected.kind() == VALUE_STRING) EXPECT_EQ(Text(cell), Text(c.expected));
        else EXPECT_EQ(Real(cell), Real(c.expected)) << c.function;
        Call("ds_grid_destroy", {grid});
    }

    Value grid = Make(2, 2);
    Call("ds_grid_set_region", {grid, R(0), R(0), R(1), R(1), R(2)});
    Call("ds_grid_add_region", {grid, R(0), R(0), R(1), R(0), R(3)});
    Call("ds_grid_multiply_disk", {grid, R(0), R(1), R(0), R(10)});
    EXPECT_EQ(Row(grid, 0), (std::vector<double>{5, 5}));
    EXPECT_EQ(Row(grid, 1), (std::vector<double>{20, 2}));
}

TEST_F(DsGridTest, RegionCopiesWithinOneGridReadEveryCellBeforeWritingIt)
{
    struct Case {
        int x1, y1, x2, y2, dx, dy;
        std::vector<double> row;
    } cases[] = {
        {0, 0, 2, 0, 1, 0, {1, 1, 2, 3}},
        {1, 0, 3, 0, 0, 0, {2, 3, 4, 4}},
        {0, 0, 3, 0, 2, 0, {1, 2, 1, 2}},
        {2, 0, 3, 0, -1, 0, {4, 2, 3, 4}},
        {0, 0, 3, 0, 0, 0, {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        Value grid = Make(4, 1);
        Fill(grid, {{1, 2, 3, 4}});
        Call("ds_grid_set_grid_region", {grid, grid, R(c.x1), R(c.y1), R(c.x2), R(c.y2), R(c.dx), R(c.dy)});
        EXPECT_EQ(Row(grid, 0), c.row) << c.x1 << "-" << c.x2 << " to " << c.dx;
        Call("ds_grid_destroy", {grid});
    }

    // Down and to the right, overlapping in both directions.
    Value grid = Make(3, 3);
    Fill(grid, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    Call("ds_grid_set_grid_region", {grid, grid, R(0), R(0), R(1), R(1), R(1), R(1)});
    EXPECT_EQ(Row(grid, 0), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(Row(grid, 1), (std::vector<double>{4, 1, 2}));
    EXPECT_EQ(Row(grid, 2), (std::vector<double>{7, 4, 5}));

    // From another grid, adding.
    Value other = Make(2, 2);
    Fill(other, {{10, 20}, {30, 40}});
    Call("ds_grid_add_grid_region", {grid, other, R(0), R(0), R(1), R(1), R(2), R(0)});
    EXPECT_EQ(Row(grid, 0), (std::vector<double>{1, 2, 13}));
    EXPECT_EQ(Row(grid, 1), (std::vector<double>{4, 1, 32}));
}

TEST_F(DsGridTest, SumsAndMeansOfRegionsAndDisks)
{
    Value grid = Make(3, 3);
    Fill(grid, {{1, 2, 0}, {3, 4, 0}});
    EXPECT_EQ(Real(Call("ds_grid_get_mean", {grid, R(0), R(0), R(1), R(1)})), 2.5);
    EXPECT_EQ(Real(Call("ds_grid_get_sum", {grid, R(1), R(1), R(0), R(0)})), 10);
    EXPECT_EQ(Real(Call("ds_grid_get_mean", {grid, R(5), R(5), R(6), R(6)})), 0);

    // The disk forms count plain reals only; the region forms read every cell as a number.
    Value strip = Make(3, 1);
    Call("ds_grid_set", {strip, R(0), R(0), R(2)});
    Call("ds_grid_set", {strip, R(1), R(0), S("x")});
    Call("ds_grid_set", {strip, R(2), R(0), R(4)});
    EXPECT_EQ(Real(Call("ds_grid_get_disk_mean", {strip, R(1), R(0), R(1)})), 3);
    EXPECT_EQ(Real(Call("ds_grid_get_disk_sum", {strip, R(1), R(0), R(1)})), 6);
    EXPECT_EQ(Raised("ds_grid_get_mean", {strip, R(0), R(0), R(2), R(0)}),
              "ds_grid_get_mean argument 1 incorrect type (string) expecting a Number (KVGR)");
}

TEST_F(DsGridTest, ExtremesKeepTheFirstOfEqualsAndWarnAboutMixedKinds)
{
    Value grid = Make(3, 1);
    Fill(grid, {{3, 7, 7.000000001}});
    Value max = Call("ds_grid_get_max", {grid, R(0), R(0), R(2), R(0)});
    EXPECT_EQ(Real(max), 7);
    EXPECT_EQ(Real(Call("ds_grid_get_min", {grid, R(0), R(0), R(2), R(0)})), 3);
    EXPECT_EQ(Real(Call("ds_grid_get_disk_max", {grid, R(1), R(0), R(5)})), 7);
    EXPECT_TRUE(IsUndefined(Call("ds_grid_get_max", {grid, R(5), R(5), R(6), R(6)})));
    EXPECT_EQ(TakeConsole(), "");

    Call("ds_grid_set", {grid, R(1), R(0), S("x")});
    Call("ds_grid_get_max", {grid, R(0), R(0), R(2), R(0)});
    EXPECT_EQ(TakeConsole(), "Warning:: ds_grid_get_max called on grid with mix of strings and numerical values\n");
    Call("ds_grid_get_disk_min", {grid, R(1), R(0), R(5)});
    EXPECT_EQ(TakeConsole(),
              "Warning:: ds_grid_get_disk_min called on grid with mix of strings and numerical values\n");
    Function_SetArgumentChecks(false);
    Call("ds_grid_get_min", {grid, R(0), R(0), R(2), R(0)});
    EXPECT_EQ(TakeConsole(), "");
    Function_SetArgumentChecks(true);
}

TEST_F(DsGridTest, SearchesFindTheFirstCellColumnByColumn)
{
    Value grid = Make(3, 2);
    Call("ds_grid_set", {grid, R(2), R(0), S("v")});
    Call("ds_grid_set", {grid, R(0), R(1), S("v")});
    EXPECT_EQ(Real(Call("ds_grid_value_x", {grid, R(0), R(0), R(2), R(1), S("v")})), 0);
    EXPECT_EQ(Real(Call("ds_grid_value_y", {grid, R(0), R(0), R(2), R(1), S("v")})), 1);
    EXPECT_EQ(Real(Call("ds_grid_value_exists", {grid, R(0), R(0), R(2), R(1), S("v")})), 1);
    EXPECT_EQ(Real(Call("ds_grid_value_x", {grid, R(0), R(0), R(2), R(1), S("w")})), -1);
    EXPECT_EQ(Real(Call("ds_grid_value_exists", {grid, R(0), R(0), R(2), R(1), S("w")})), 0);
    EXPECT_EQ(Real(Call("ds_grid_value_disk_x", {grid, R(2), R(0), R(0.5), S("v")})), 2);
    EXPECT_EQ(Real(Call("ds_grid_value_disk_y", {grid, R(2), R(0), R(0.5), S("w")})), -1);
}

TEST_F(DsGridTest, ResizeKeepsTheOverlapAndReleasesTheRest)
{
    Value grid = Make(3, 3);
    Value text = S("column two");
    for (int y = 0; y < 3; ++y) {
        Call("ds_grid_set", {grid, R(0), R(y), R(y)});
        Call("ds_grid_set", {grid, R(1), R(y), R(10 + y)});
        Call("ds_grid_set", {grid, R(2), R(y), text});
    }
    EXPECT_EQ(text->str->count, 4);
    Call("ds_grid_resize", {grid, R(2), R(4)});
    EXPECT_EQ(text->str->count, 1);
    EXPECT_EQ(Real(Call("ds_grid_width", {grid})), 2);
    EXPECT_EQ(Real(Call("ds_grid_height", {grid})), 4);
    EXPECT_EQ(Row(grid, 2), (std::vector<double>{2, 12}));
    EXPECT_EQ(Row(grid, 3), (std::vector<double>{0, 0}));

    Value small = Make(2, 2);
    Fill(small, {{1, 2}, {3, 4}});
    Call("ds_grid_resize", {small, R(3), R(1)});
    EXPECT_EQ(Row(small, 0), (std::vector<double>{1, 2, 0}));
}

TEST_F(DsGridTest, SortMovesWholeRowsByOneColumn)
{
    Value grid = Make(2, 3);
    Value text = S("b");
    Fill(grid, {{1, 10}, {3, 30}, {2, 20}});
    Call("ds_grid_set", {grid, R(1), R(2), text});
    Call("ds_grid_sort", {grid, R(0), Value::Bool(false)});
    EXPECT_EQ(Real(Call("ds_grid_get", {grid, R(0), R(0)})), 3);
    EXPECT_EQ(Real(Call("ds_grid_get", {grid, R(0), R(1)})), 2);
    EXPECT_EQ(Text(Call("ds_grid_get", {grid, R(1), R(1)})), "b");
    EXPECT_EQ(Row(grid, 2), (std::vector<double>{1, 10}));
    EXPECT_EQ(text->str->count, 2);

    Call("ds_grid_sort", {grid, R(2), Value::Bool(true)});
    EXPECT_EQ(Real(Call("ds_grid_get", {grid, R(0), R(0)})), 3);
}

TEST_F(DsGridTest, ShuffleKeepsEveryValue)
{
    Value grid = Make(4, 3);
    std::vector<double> before;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            Call("ds_grid_set", {grid, R(x), R(y), R(x + 4 * y)});
            before.push_back(x + 4 * y);
        }
    Random_SetSeed(7);
    Call("ds_grid_shuffle", {grid});
    std::vector<double> after;
    for (int y = 0; y < 3; ++y)
        for (double v : Row(grid, y)) after.push_back(v);
    EXPECT_NE(after, before);
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, before);
}

TEST_F(DsGridTest, CreateClearCopyAndBadSizes)
{
    EXPECT_EQ(Raised("ds_grid_create", {R(-1), R(2)}), "ds_grid_create :: invalid ds_grid size (-1, 2)");
    Value empty = Make(0, 3);
    EXPECT_EQ(Real(Call("ds_grid_width", {empty})), 0);
    Call("ds_grid_set_region", {empty, R(0), R(0), R(5), R(5), R(1)});
    Call("ds_grid_set_disk", {empty, R(0), R(0), R(5), R(1)});

    Value grid = Make(2, 2);
    Call("ds_grid_clear", {grid, S("all")});
    Value copy = Make(5, 5);
    Call("ds_grid_copy", {copy, grid});
    EXPECT_EQ(Real(Call("ds_grid_width", {copy})), 2);
    EXPECT_EQ(Text(Call("ds_grid_get", {copy, R(1), R(1)})), "all");
    EXPECT_EQ(Text(Call("ds_grid_set_post", {copy, R(0), R(0), R(4)})), "all");
    EXPECT_EQ(Real(Call("ds_grid_set_pre", {copy, R(1), R(0), R(5)})), 5);
    EXPECT_EQ(Row(copy, 0), (std::vector<double>{4, 5}));
    EXPECT_EQ(Text(Call("ds_grid_get", {grid, R(0), R(0)})), "all");
}

// A motion-grid module with one 3 x 4 grid, for the conversion.
struct FakeMotionGrids {
    static inline std::vector<int32_t> cells;
    static bool Exists(int32_t index) { return index == 0; }
    static int32_t Width(int32_t) { return 3; }
    static int32_t Height(int32_t) { return 4; }
    static void SetCell(int32_t, int32_t x, int32_t y, int32_t value) { cells[x + y * 3] = value; }
};

TEST_F(DsGridTest, ToMotionGridBlocksTheNonZeroCells)
{
    Value data = Make(3, 4);
    Call("ds_grid_set", {data, R(1), R(0), R(2)});
    Call("ds_grid_set", {data, R(2), R(3), R(std::numeric_limits<double>::quiet_NaN())});
    EXPECT_EQ(Raised("ds_grid_to_mp_grid", {data, R(0)}), "ds_grid_to_mp_grid :: Invalid source or destination grid");

    MpGridAccess access{FakeMotionGrids::Exists, FakeMotionGrids::Width, FakeMotionGrids::Height,
                        FakeMotionGrids::SetCell};
    MpGrid_SetAccess(&access);
    FakeMotionGrids::cells.assign(12, 5);
    Call("ds_grid_to_mp_grid", {data, R(0)});
    std::vector<int32_t> expected(12, 0);
    expected[1] = -1;
    expected[2 + 3 * 3] = -1;
    EXPECT_EQ(FakeMotionGrids::cells, expected);

    Value wide = Make(4, 4);
    EXPECT_EQ(Raised("ds_grid_to_mp_grid", {wide, R(0)}), "ds_grid_to_mp_grid :: Error, grid sizes do not match");
    EXPECT_EQ(Raised("ds_grid_to_mp_grid", {data, R(1)}), "ds_grid_to_mp_grid :: Invalid source or destination grid");
    MpGrid_SetAccess(nullptr);
}

}  // namespace
