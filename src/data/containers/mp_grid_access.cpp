#include "data/containers/mp_grid_access.h"

#include "data/containers/ds_grid.h"
#include "data/containers/ds_tables.h"
#include "runtime/error.h"
#include "runtime/instance.h"
#include "runtime/script_ref.h"

namespace {
const MpGridAccess* s_access = nullptr;

bool IsBlocked(const RValue* cell, int32_t x, int32_t y, const RValue* callable, CInstance* self)
{
    if (callable == nullptr) {
        double d = RValue_ToReal(cell);
        return d != 0.0;  // true for NaN as well
    }
    RValue args[3];
    RValue_InitUndefined(&args[0]);
    RValue_Copy(&args[0], cell);
    RValue_InitReal(&args[1], x);
    RValue_InitReal(&args[2], y);
    RValue result;
    RValue_InitUndefined(&result);
    bool blocked = false;
    try {
        Method_CallAsSelf(self, &result, callable, 3, args);
        blocked = RValue_ToBool(&result);
    } catch (...) {
        RValue_Release(&args[0]);
        RValue_Release(&result);
        throw;
    }
    RValue_Release(&args[0]);
    RValue_Release(&result);
    return blocked;
}
}  // namespace

void MpGrid_SetAccess(const MpGridAccess* access) { s_access = access; }

void DsGrid_ToMpGrid(int32_t mpGridIndex, int32_t dsGridIndex, const RValue* callable, CInstance* self, CInstance*)
{
    CDS_Grid* grid = DsGrid_Find(dsGridIndex);
    if (grid == nullptr || s_access == nullptr || !s_access->exists(mpGridIndex)) {
        Error_Raise("ds_grid_to_mp_grid :: Invalid source or destination grid");
        return;
    }
    if (grid->m_width != s_access->width(mpGridIndex) || grid->m_height != s_access->height(mpGridIndex)) {
        Error_Raise("ds_grid_to_mp_grid :: Error, grid sizes do not match");
        return;
    }
    for (int32_t y = 0; y < grid->m_height; ++y) {
        for (int32_t x = 0; x < grid->m_width; ++x) {
            // The callable may change the grid; look the cell up afresh each time.
            grid = DsGrid_Find(dsGridIndex);
            if (grid == nullptr || !grid->Inside(x, y)) return;
            bool blocked = IsBlocked(grid->Cell(x, y), x, y, callable, self);
            s_access->setCell(mpGridIndex, x, y, blocked ? -1 : 0);
        }
    }
}
