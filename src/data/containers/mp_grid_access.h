// What ds_grid_to_mp_grid needs of the motion-grid module, which owns motion
// grids and installs its access when it starts. Until it has, no motion grid
// exists and every conversion is refused as an invalid destination.
#pragma once

#include <cstdint>

struct RValue;
class CInstance;

struct MpGridAccess {
    // Whether the index names a live motion grid.
    bool (*exists)(int32_t index);
    int32_t (*width)(int32_t index);
    int32_t (*height)(int32_t index);
    // Marks a cell blocked (-1) or free (0).
    void (*setCell)(int32_t index, int32_t x, int32_t y, int32_t value);
};

// Installs (or, with null, removes) the motion-grid module's access.
void MpGrid_SetAccess(const MpGridAccess* access);

// Fills the motion grid from the data grid, row by row: a cell is blocked
// when the data cell as a real is not 0 (NaN counts as not 0) or, with a
// callable, when callable(value, x, y) answers true. Raises
// "ds_grid_to_mp_grid :: Invalid source or destination grid" when either
// index names nothing and "ds_grid_to_mp_grid :: Error, grid sizes do not
// match" when the sizes differ.
void DsGrid_ToMpGrid(int32_t mpGridIndex, int32_t dsGridIndex, const RValue* callable, CInstance* self,
                     CInstance* other);
