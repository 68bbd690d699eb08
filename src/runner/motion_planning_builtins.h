// The motion-planning and path-following built-ins: path_start and path_end,
// the straight-line and potential-field planners and the motion grids.
// Argument reading and registration only; the planners live in the world.
#pragma once

// Registers, in this order: path_start, path_end, mp_linear_step,
// mp_linear_path, mp_linear_step_object, mp_linear_path_object,
// mp_potential_settings, mp_potential_step, mp_potential_path,
// mp_potential_step_object, mp_potential_path_object, mp_grid_create,
// mp_grid_destroy, mp_grid_clear_all, mp_grid_clear_cell,
// mp_grid_clear_rectangle, mp_grid_add_cell, mp_grid_get_cell,
// mp_grid_add_rectangle, mp_grid_add_instances, mp_grid_path, mp_grid_draw
// and mp_grid_to_ds_grid. They sit together inside the game family's table.
void Function_MotionPlanning_AddRows();
