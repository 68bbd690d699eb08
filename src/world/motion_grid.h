// Motion-planning grids: a rectangle of the room cut into equal cells, each
// free (0) or blocked (-1), and a breadth-first search for a shortest path in
// cells that is written into a path asset. Grids live in a table by index
// from creation until destroyed or the game ends; room changes keep them.
#pragma once

#include <cstdint>
#include <vector>

class CInstance;
class CPath;

class CGrid {
public:
    // Sizes must be checked by the caller (MpGrid_Create does).
    CGrid(int32_t left, int32_t top, int32_t hcells, int32_t vcells, int32_t cellWidth, int32_t cellHeight);
    virtual ~CGrid() = default;

    void ClearAll();
    // Cell (cx, cy); out of range: -1 for reads, nothing for writes.
    int32_t GetCell(int32_t cx, int32_t cy) const;
    void SetCell(int32_t cx, int32_t cy, int32_t value);
    // Sets every cell the rectangle touches (corners in either order).
    void SetRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t value);
    // Blocks the cells under the instance's box, or, for an exact test, only
    // those its mask meets.
    void AddInstance(CInstance* instance, bool precise);
    // The fewest-steps path from start to goal through free cells, from the
    // exact start over cell centres to the exact goal. False (path as it
    // was) when a point is outside, its cell blocked or the goal unreachable.
    bool FindPath(CPath* path, int32_t xstart, int32_t ystart, int32_t xgoal, int32_t ygoal, bool allowDiagonals);
    // A filled rectangle per cell: red when blocked, green when free.
    void Draw() const;

    int32_t Left() const { return m_left; }
    int32_t Top() const { return m_top; }
    int32_t CellWidth() const { return m_cellWidth; }
    int32_t CellHeight() const { return m_cellHeight; }
    int32_t HCells() const { return m_hcells; }
    int32_t VCells() const { return m_vcells; }
    int64_t CellCount() const { return static_cast<int64_t>(m_cells.size()); }

private:
    // Columns are contiguous: (cx, cy) lies at cy + cx * vertical count.
    int64_t Index(int32_t cx, int32_t cy) const { return cy + static_cast<int64_t>(cx) * m_vcells; }
    bool Inside(int64_t cx, int64_t cy) const { return cx >= 0 && cy >= 0 && cx < m_hcells && cy < m_vcells; }
    // The cell a room point falls in (division truncating toward zero).
    int64_t CellX(double x) const;
    int64_t CellY(double y) const;
    void ClearMarks();
    bool BuildPath(CPath* path, int64_t start, int64_t goal, int32_t xstart, int32_t ystart, int32_t xgoal,
                   int32_t ygoal, bool allowDiagonals) const;

    int32_t m_left, m_top;
    int32_t m_cellWidth, m_cellHeight;
    int32_t m_hcells, m_vcells;
    std::vector<int32_t> m_cells;
};

// The most cells a grid may have: the search queue holds cell indexes as
// 32-bit integers.
constexpr int64_t MP_GRID_MAX_CELLS = INT32_MAX;

// A new all-free grid in the first empty slot (else a new slot at the end);
// its index. -1 when a cell size is 0 or less, a count is negative, the cell
// count passes MP_GRID_MAX_CELLS or the cells cannot be allocated.
int32_t MpGrid_Create(int32_t left, int32_t top, int32_t hcells, int32_t vcells, int32_t cellWidth,
                      int32_t cellHeight);
// The grid of an index, or null (out of range or destroyed).
CGrid* MpGrid_Get(int32_t index);
// The operations below ignore an invalid grid (or give -1 / false).
void MpGrid_Destroy(int32_t index);
void MpGrid_ClearAll(int32_t index);
void MpGrid_AddCell(int32_t index, int32_t cx, int32_t cy);
void MpGrid_ClearCell(int32_t index, int32_t cx, int32_t cy);
int32_t MpGrid_GetCell(int32_t index, int32_t cx, int32_t cy);
void MpGrid_AddRectangle(int32_t index, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void MpGrid_ClearRectangle(int32_t index, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void MpGrid_AddInstance(int32_t index, CInstance* instance, bool precise);
bool MpGrid_Path(int32_t index, CPath* path, int32_t xstart, int32_t ystart, int32_t xgoal, int32_t ygoal,
                 bool allowDiagonals);
void MpGrid_Draw(int32_t index);
// Stores each cell (0 or -1) as a real into the data grid at (x, y). Raises
// "Invalid source or destination grid" or "Error, grid sizes do not match
// (mp_grid_to_ds_grid) " (trailing blank included).
void MpGrid_ToDsGrid(int32_t index, int32_t dsGridIndex);
// The number of live grids; the last index holding one (-1 when none) and
// the slot count.
int32_t MpGrid_GetStats(int32_t* maxIndex, int32_t* slotCount);
// Deletes every grid, the table and the search queue (game end).
void MpGrid_FreeAll();
// Installs the grids' side of the data grids' conversion (idempotent).
void MpGrid_InstallAccess();
