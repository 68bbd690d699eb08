// The ds_grid built-ins. Grids belong to the main thread; nothing here locks.
// Coordinates and sizes are read as int32, disk centres and radii as reals.
#pragma once

#include "runtime/builtin_signature.h"

// Registers the ds_grid rows in their fixed order (ds_grid_to_mp_grid is
// registered separately, last of the family).
void DsGrid_RegisterBuiltins();
void DsGrid_RegisterToMpGrid();

void F_DsGridCreate(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridDestroy(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridCopy(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridResize(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridWidth(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridHeight(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridClear(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridSet(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridSetPre(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridSetPost(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridAdd(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridMultiply(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridSetRegion(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridAddRegion(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridMultiplyRegion(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridSetDisk(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridAddDisk(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridMultiplyDisk(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridSetGridRegion(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridAddGridRegion(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridMultiplyGridRegion(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridGet(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridGetSum(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridGetMax(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridGetMin(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridGetMean(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridGetDiskSum(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridGetDiskMax(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridGetDiskMin(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridGetDiskMean(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridValueExists(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridValueX(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridValueY(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridValueDiskExists(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridValueDiskX(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridValueDiskY(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridShuffle(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridSort(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridToMpGrid(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);

// The release-mode forms of ds_grid_set and ds_grid_get, bound while the
// engine's argument checks are off (Function_SetArgumentChecks): no
// coordinate check and no message; a cell outside the grid is not written,
// and reads as undefined.
void DsGrid_SetUnchecked(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void DsGrid_GetUnchecked(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
