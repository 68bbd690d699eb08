#include "data/containers/builtins/ds_grid_builtins.h"

#include "data/containers/builtins/ds_builtin_args.h"
#include "data/containers/ds_grid.h"
#include "data/containers/ds_tables.h"
#include "data/containers/mp_grid_access.h"
#include "data/containers/text_form/ds_text_form_builtins.h"
#include "runtime/builtin_args.h"
#include "runtime/error.h"
#include "runtime/function_registry.h"

namespace {
// The grid of argument 0 with its index (for messages); null after an error.
CDS_Grid* GridArg(RValue* args, int32_t* index)
{
    *index = DsArg_GridIndex(args, 0);
    return *index < 0 ? nullptr : DsGrid_Find(*index);
}

// The grid of argument 0 and the cell (x, y) of arguments 1 and 2; false,
// with the reading or writing warning, when the cell lies outside the grid.
bool CheckedCell(RValue* args, CDS_Grid** grid, int32_t* x, int32_t* y, bool writing)
{
    int32_t index = -1;
    *grid = GridArg(args, &index);
    if (*grid == nullptr) return false;
    *x = KVGI32(args, 1);
    *y = KVGI32(args, 2);
    if ((*grid)->Inside(*x, *y)) return true;
    Error_Warn(writing ? "Grid %d, index out of bounds writing [%d,%d] - size is [%d,%d]\n"
                       : "Grid %d, index out of bounds reading [%d,%d] - size is [%d,%d]\n",
               index, *x, *y, (*grid)->m_width, (*grid)->m_height);
    return false;
}

// The rectangle x1, y1, x2, y2 of four arguments from `first`, read in order.
struct Region {
    int32_t x1, y1, x2, y2;
};
Region RegionArgs(RValue* args, int first)
{
    Region r{};
    r.x1 = KVGI32(args, first);
    r.y1 = KVGI32(args, first + 1);
    r.x2 = KVGI32(args, first + 2);
    r.y2 = KVGI32(args, first + 3);
    return r;
}

// The disk centre x, centre y, radius of three arguments from `first`.
struct Disk {
    double cx, cy, radius;
};
Disk DiskArgs(RValue* args, int first)
{
    Disk d{};
    d.cx = KVGR(args, first);
    d.cy = KVGR(args, first + 1);
    d.radius = KVGR(args, first + 2);
    return d;
}

void CellOp(RValue* args, int32_t op)
{
    int32_t index = -1;
    CDS_Grid* grid = GridArg(args, &index);
    if (grid == nullptr) return;
    int32_t x = KVGI32(args, 1);
    int32_t y = KVGI32(args, 2);
    grid->CellOp(index, op, x, y, &args[3]);
}

void RegionOp(RValue* args, int32_t op)
{
    int32_t index = -1;
    CDS_Grid* grid = GridArg(args, &index);
    if (grid == nullptr) return;
    Region r = RegionArgs(args, 1);
    grid->RegionOp(op, r.x1, r.y1, r.x2, r.y2, &args[5]);
}

void DiskOp(RValue* args, int32_t op)
{
    int32_t index = -1;
    CDS_Grid* grid = GridArg(args, &index);
    if (grid == nullptr) return;
    Disk d = DiskArgs(args, 1);
    grid->DiskOp(op, d.cx, d.cy, d.radius, &args[4]);
}

void GridRegionOp(RValue* args, int32_t op)
{
    int32_t index = -1;
    CDS_Grid* grid = GridArg(args, &index);
    if (grid == nullptr) return;
    CDS_Grid* source = DsArg_Grid(args, 1);
    if (source == nullptr) return;
    Region r = RegionArgs(args, 2);
    int32_t destX = KVGI32(args, 6);
    int32_t destY = KVGI32(args, 7);
    grid->GridRegionOp(op, source, r.x1, r.y1, r.x2, r.y2, destX, destY);
}

using RegionQuery = void (CDS_Grid::*)(RValue*, int32_t, int32_t, int32_t, int32_t) const;
using DiskQuery = void (CDS_Grid::*)(RValue*, double, double, double) const;
using RegionSearch = void (CDS_Grid::*)(RValue*, int32_t, int32_t, int32_t, int32_t, const RValue*) const;
using DiskSearch = void (CDS_Grid::*)(RValue*, double, double, double, const RValue*) const;

void QueryRegion(RValue* result, RValue* args, RegionQuery query)
{
    CDS_Grid* grid = DsArg_Grid(args, 0);
    if (grid == nullptr) return;
    Region r = RegionArgs(args, 1);
    (grid->*query)(result, r.x1, r.y1, r.x2, r.y2);
}

void QueryDisk(RValue* result, RValue* args, DiskQuery query)
{
    CDS_Grid* grid = DsArg_Grid(args, 0);
    if (grid == nullptr) return;
    Disk d = DiskArgs(args, 1);
    (grid->*query)(result, d.cx, d.cy, d.radius);
}

void SearchRegion(RValue* result, RValue* args, RegionSearch search)
{
    CDS_Grid* grid = DsArg_Grid(args, 0);
    if (grid == nullptr) return;
    Region r = RegionArgs(args, 1);
    (grid->*search)(result, r.x1, r.y1, r.x2, r.y2, &args[5]);
}

void SearchDisk(RValue* result, RValue* args, DiskSearch search)
{
    CDS_Grid* grid = DsArg_Grid(args, 0);
    if (grid == nullptr) return;
    Disk d = DiskArgs(args, 1);
    (grid->*search)(result, d.cx, d.cy, d.radius, &args[4]);
}
}  // namespace

BUILTIN(F_DsGridCreate)
{
    int32_t width = KVGI32(args, 0);
    int32_t height = KVGI32(args, 1);
    DsResult_Ref(result, REFTYPE_DS_GRID, DsGrid_Create(width, height));
}

BUILTIN(F_DsGridDestroy)
{
    int32_t index = DsArg_GridIndex(args, 0);
    if (index >= 0) DsGrid_Destroy(index);
}

BUILTIN(F_DsGridCopy)
{
    CDS_Grid* destination = DsArg_Grid(args, 0);
    if (destination == nullptr) return;
    if (CDS_Grid* source = DsArg_Grid(args, 1)) destination->CopyFrom(source);
}

BUILTIN(F_DsGridResize)
{
    CDS_Grid* grid = DsArg_Grid(args, 0);
    if (grid == nullptr) return;
    int32_t width = KVGI32(args, 1);
    int32_t height = KVGI32(args, 2);
    grid->Resize(width, height);
}

BUILTIN(F_DsGridWidth)
{
    if (CDS_Grid* grid = DsArg_Grid(args, 0)) RValue_SetReal(result, grid->m_width);
}

BUILTIN(F_DsGridHeight)
{
    if (CDS_Grid* grid = DsArg_Grid(args, 0)) RValue_SetReal(result, grid->m_height);
}

BUILTIN(F_DsGridClear)
{
    if (CDS_Grid* grid = DsArg_Grid(args, 0)) grid->Clear(&args[1]);
}

BUILTIN(F_DsGridSet)
{
    CDS_Grid* grid = nullptr;
    int32_t x = 0;
    int32_t y = 0;
    if (CheckedCell(args, &grid, &x, &y, true)) grid->SetCell(x, y, &args[3]);
}

BUILTIN(F_DsGridSetPre)
{
    CDS_Grid* grid = nullptr;
    int32_t x = 0;
    int32_t y = 0;
    if (!CheckedCell(args, &grid, &x, &y, true)) return;
    grid->SetCell(x, y, &args[3]);
    DsResult_Plain(result, &args[3]);
}

BUILTIN(F_DsGridSetPost)
{
    CDS_Grid* grid = nullptr;
    int32_t x = 0;
    int32_t y = 0;
    if (!CheckedCell(args, &grid, &x, &y, true)) return;
    DsResult_Plain(result, grid->Cell(x, y));
    grid->SetCell(x, y, &args[3]);
}

BUILTIN(F_DsGridAdd) { CellOp(args, DS_GRID_OP_ADD); }
BUILTIN(F_DsGridMultiply) { CellOp(args, DS_GRID_OP_MULTIPLY); }
BUILTIN(F_DsGridSetRegion) { RegionOp(args, DS_GRID_OP_SET); }
BUILTIN(F_DsGridAddRegion) { RegionOp(args, DS_GRID_OP_ADD); }
BUILTIN(F_DsGridMultiplyRegion)
{
    RegionOp(args, DS_GRID_OP_MULTIPLY);
}
BUILTIN(F_DsGridSetDisk) { DiskOp(args, DS_GRID_OP_SET); }
BUILTIN(F_DsGridAddDisk) { DiskOp(args, DS_GRID_OP_ADD); }
BUILTIN(F_DsGridMultiplyDisk) { DiskOp(args, DS_GRID_OP_MULTIPLY); }
BUILTIN(F_DsGridSetGridRegion) { GridRegionOp(args, DS_GRID_OP_SET); }
BUILTIN(F_DsGridAddGridRegion) { GridRegionOp(args, DS_GRID_OP_ADD); }
BUILTIN(F_DsGridMultiplyGridRegion)
{
    GridRegionOp(args, DS_GRID_OP_MULTIPLY);
}

BUILTIN(F_DsGridGet)
{
    CDS_Grid* grid = nullptr;
    int32_t x = 0;
    int32_t y = 0;
    if (CheckedCell(args, &grid, &x, &y, false)) DsResult_Plain(result, grid->Cell(x, y));
}

BUILTIN(F_DsGridGetSum)
{
    QueryRegion(result, args, &CDS_Grid::GetSum);
}
BUILTIN(F_DsGridGetMax)
{
    QueryRegion(result, args, &CDS_Grid::GetMax);
}
BUILTIN(F_DsGridGetMin)
{
    QueryRegion(result, args, &CDS_Grid::GetMin);
}
BUILTIN(F_DsGridGetMean)
{
    QueryRegion(result, args, &CDS_Grid::GetMean);
}
BUILTIN(F_DsGridGetDiskSum)
{
    QueryDisk(result, args, &CDS_Grid::GetDiskSum);
}
BUILTIN(F_DsGridGetDiskMax)
{
    QueryDisk(result, args, &CDS_Grid::GetDiskMax);
}
BUILTIN(F_DsGridGetDiskMin)
{
    QueryDisk(result, args, &CDS_Grid::GetDiskMin);
}
BUILTIN(F_DsGridGetDiskMean)
{
    QueryDisk(result, args, &CDS_Grid::GetDiskMean);
}
BUILTIN(F_DsGridValueExists)
{
    SearchRegion(result, args, &CDS_Grid::ValueExists);
}
BUILTIN(F_DsGridValueX)
{
    SearchRegion(result, args, &CDS_Grid::ValueX);
}
BUILTIN(F_DsGridValueY)
{
    SearchRegion(result, args, &CDS_Grid::ValueY);
}
BUILTIN(F_DsGridValueDiskExists)
{
    SearchDisk(result, args, &CDS_Grid::DiskValueExists);
}
BUILTIN(F_DsGridValueDiskX)
{
    SearchDisk(result, args, &CDS_Grid::DiskValueX);
}
BUILTIN(F_DsGridValueDiskY)
{
    SearchDisk(result, args, &CDS_Grid::DiskValueY);
}

BUILTIN(F_DsGridShuffle)
{
    if (CDS_Grid* grid = DsArg_Grid(args, 0)) grid->Shuffle();
}

BUILTIN(F_DsGridSort)
{
    CDS_Grid* grid = DsArg_Grid(args, 0);
    if (grid == nullptr) return;
    int32_t column = KVGI32(args, 1);
    bool ascending = KVGB(args, 2);
    grid->SortColumn(column, ascending ? 1 : -1);
}

BUILTIN(F_DsGridToMpGrid)
{
    if (argc < 2) return;
    int32_t dsGrid = KVGI32(args, 0);
    int32_t mpGrid = KVGI32(args, 1);
    const RValue* callable = nullptr;
    if (argc >= 3) {
        callable = Arg_GetCallable(args, 2, self, other);
        if (callable == nullptr) return;
    }
    DsGrid_ToMpGrid(mpGrid, dsGrid, callable, self, other);
}

void DsGrid_SetUnchecked(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    CDS_Grid* grid = DsArg_Grid(args, 0);
    if (grid == nullptr) return;
    int32_t x = KVGI32(args, 1);
    int32_t y = KVGI32(args, 2);
    if (grid->Inside(x, y)) grid->SetCell(x, y, &args[3]);
}

void DsGrid_GetUnchecked(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    CDS_Grid* grid = DsArg_Grid(args, 0);
    if (grid == nullptr) return;
    int32_t x = KVGI32(args, 1);
    int32_t y = KVGI32(args, 2);
    if (grid->Inside(x, y)) DsResult_Plain(result, grid->Cell(x, y));
}

void DsGrid_RegisterBuiltins()
{
    Function_Add("ds_grid_create", F_DsGridCreate, 2, true);
    Function_Add("ds_grid_destroy", F_DsGridDestroy, 1, true);
    Function_Add("ds_grid_copy", F_DsGridCopy, 2, true);
    Function_Add("ds_grid_resize", F_DsGridResize, 3, true);
    Function_Add("ds_grid_width", F_DsGridWidth, 1, true);
    Function_Add("ds_grid_height", F_DsGridHeight, 1, true);
    Function_Add("ds_grid_clear", F_DsGridClear, 2, true);
    Function_Add("ds_grid_set", F_DsGridSet, 4, true);
    Function_Add("ds_grid_set_pre", F_DsGridSetPre, 4, true);
    Function_Add("ds_grid_set_post", F_DsGridSetPost, 4, true);
    Function_Add("ds_grid_add", F_DsGridAdd, 4, true);
    Function_Add("ds_grid_multiply", F_DsGridMultiply, 4, true);
    Function_Add("ds_grid_set_region", F_DsGridSetRegion, 6, true);
    Function_Add("ds_grid_add_region", F_DsGridAddRegion, 6, true);
    Function_Add("ds_grid_multiply_region", F_DsGridMultiplyRegion, 6, true);
    Function_Add("ds_grid_set_disk", F_DsGridSetDisk, 5, true);
    Function_Add("ds_grid_add_disk", F_DsGridAddDisk, 5, true);
    Function_Add("ds_grid_multiply_disk", F_DsGridMultiplyDisk, 5, true);
    Function_Add("ds_grid_set_grid_region", F_DsGridSetGridRegion, 8, true);
    Function_Add("ds_grid_add_grid_region", F_DsGridAddGridRegion, 8, true);
    Function_Add("ds_grid_multiply_grid_region", F_DsGridMultiplyGridRegion, 8, true);
    Function_Add("ds_grid_get", F_DsGridGet, 3, true);
    Function_Add("ds_grid_get_sum", F_DsGridGetSum, 5, true);
    Function_Add("ds_grid_get_max", F_DsGridGetMax, 5, true);
    Function_Add("ds_grid_get_min", F_DsGridGetMin, 5, true);
    Function_Add("ds_grid_get_mean", F_DsGridGetMean, 5, true);
    Function_Add("ds_grid_get_disk_sum", F_DsGridGetDiskSum, 4, true);
    Function_Add("ds_grid_get_disk_max", F_DsGridGetDiskMax, 4, true);
    Function_Add("ds_grid_get_disk_min", F_DsGridGetDiskMin, 4, true);
    Function_Add("ds_grid_get_disk_mean", F_DsGridGetDiskMean, 4, true);
    Function_Add("ds_grid_value_exists", F_DsGridValueExists, 6, true);
    Function_Add("ds_grid_value_x", F_DsGridValueX, 6, true);
    Function_Add("ds_grid_value_y", F_DsGridValueY, 6, true);
    Function_Add("ds_grid_value_disk_exists", F_DsGridValueDiskExists, 5, true);
    Function_Add("ds_grid_value_disk_x", F_DsGridValueDiskX, 5, true);
    Function_Add("ds_grid_value_disk_y", F_DsGridValueDiskY, 5, true);
    Function_Add("ds_grid_shuffle", F_DsGridShuffle, 1, true);
    Function_Add("ds_grid_write", F_DsGridWriteText, 1, true);
    Function_Add("ds_grid_read", F_DsGridReadText, 2, true);
    Function_Add("ds_grid_sort", F_DsGridSort, 3, true);
    Function_SetCheckVariants("ds_grid_set", F_DsGridSet, DsGrid_SetUnchecked);
    Function_SetCheckVariants("ds_grid_get", F_DsGridGet, DsGrid_GetUnchecked);
}

void DsGrid_RegisterToMpGrid() { Function_Add("ds_grid_to_mp_grid", F_DsGridToMpGrid, -1, true); }
