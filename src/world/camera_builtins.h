// The script built-ins of cameras (camera_*) and of the running room's
// views (view_get_* and view_set_*, through the view_* built-in variables).
#pragma once

// Registers the camera rows, then the view rows.
void Function_Camera_Init();
