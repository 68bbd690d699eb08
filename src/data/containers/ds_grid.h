// The ds_grid container: width x height cells, row after row (cell (x, y) is
// element x + y * width). Operations work on one cell, on a rectangle
// ("region", corners in either order, clipped to the grid), on a disk (the
// cells whose centre lies within a radius of a point) and on a rectangle of
// another grid. A new or resized grid holds the real 0 in every cell.
#pragma once

#include <cstdint>

#include "data/containers/ds_value.h"

// How a value is applied to a cell.
enum DsGridOp : int32_t {
    DS_GRID_OP_SET = 1,
    // Strings join, numbers add, anything else is set.
    DS_GRID_OP_ADD = 2,
    // Numbers multiply; a string on either side leaves the cell alone.
    DS_GRID_OP_MULTIPLY = 3,
};

class CDS_Grid {
public:
    CDS_Grid(int32_t width, int32_t height);
    ~CDS_Grid();
    CDS_Grid(const CDS_Grid&) = delete;
    CDS_Grid& operator=(const CDS_Grid&) = delete;

    // Every cell released; sizes of 0 or less leave no cells, else every
    // cell is the real 0.
    void SetSize(int32_t width, int32_t height);
    // Keeps the cells inside both the old and the new size.
    void Resize(int32_t width, int32_t height);
    // Stores the value into every cell.
    void Clear(const RValue* value);
    void CopyFrom(const CDS_Grid* source);
    // Releases every cell and frees them; sizes 0; proxy detached.
    void Destroy();

    bool Inside(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < m_width && y < m_height; }
    RValue* Cell(int32_t x, int32_t y) const { return &m_cells[x + y * m_width]; }

    // Stores the value into a cell inside the grid.
    void SetCell(int32_t x, int32_t y, const RValue* value) { ApplyOp(DS_GRID_OP_SET, Cell(x, y), value); }
    // One cell; outside the grid writes "Grid %d, index out of bounds writing
    // [%d,%d] - size is [%d,%d]\n" on the main console and changes nothing.
    void CellOp(int32_t gridIndex, int32_t op, int32_t x, int32_t y, const RValue* value);
    void RegionOp(int32_t op, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* value);
    void DiskOp(int32_t op, double cx, double cy, double radius, const RValue* value);
    // Applies the source's cells of the rectangle to this grid, the first
    // clipped source cell landing on (destX, destY). Source and destination
    // may be the same grid.
    void GridRegionOp(int32_t op, const CDS_Grid* source, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                      int32_t destX, int32_t destY);

    // Statistics. The extremes leave `result` as it is when no cell is
    // covered; while the engine's argument checks are on they warn about a
    // mix of strings and other values. Region sums read cells as numeric arguments (a cell that is not
    // a number raises); disk sums count only plain reals.
    void GetMax(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;
    void GetMin(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;
    void GetSum(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;
    void GetMean(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;
    void GetDiskMax(RValue* result, double cx, double cy, double radius) const;
    void GetDiskMin(RValue* result, double cx, double cy, double radius) const;
    void GetDiskSum(RValue* result, double cx, double cy, double radius) const;
    void GetDiskMean(RValue* result, double cx, double cy, double radius) const;

    // Searches: 1 or 0, or the x or y of the first equal cell (-1 when none).
    void ValueExists(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* value) const;
    void ValueX(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* value) const;
    void ValueY(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* value) const;
    void DiskValueExists(RValue* result, double cx, double cy, double radius, const RValue* value) const;
    void DiskValueX(RValue* result, double cx, double cy, double radius, const RValue* value) const;
    void DiskValueY(RValue* result, double cx, double cy, double radius, const RValue* value) const;

    // Reorders whole rows by the values of one column (direction 1 or -1).
    void SortColumn(int32_t column, int32_t direction);
    void Shuffle();

    void QueueValuesForMark() const;

    RValue* m_cells = nullptr;
    int32_t m_width = 0;
    int32_t m_height = 0;
    DS_GCProxy* m_proxy = nullptr;

private:
    void ApplyOp(int32_t op, RValue* cell, const RValue* value);
    void ReleaseCells();
};
