// The path and motion-planning rows of the game family (path_start,
// path_end, the linear and potential-field planners and the motion grids),
// registered in one block at their place in the family's table.
#pragma once

// Registers the rows, in the family's order.
void Function_MotionPlanning_AddRows();
