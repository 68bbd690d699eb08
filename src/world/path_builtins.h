// The path built-ins of the resource module (path_exists ... path_shift):
// argument reading and registration over the path table.
#pragma once

// Registers the path rows in the resource module's order: path_exists,
// path_get_name, path_get_length, path_get_kind, path_get_closed,
// path_get_precision, path_get_number, path_get_point_x, path_get_point_y,
// path_get_point_speed, path_get_x, path_get_y, path_get_speed,
// path_set_kind, path_set_closed, path_set_precision, path_add,
// path_duplicate, path_assign, path_append, path_delete, path_add_point,
// path_insert_point, path_change_point, path_delete_point,
// path_clear_points, path_reverse, path_mirror, path_flip, path_rotate,
// path_rescale, path_shift.
void Path_RegisterResourceBuiltins();
