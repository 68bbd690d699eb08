// The graphics module's built-in registration: the drawing-state, colour,
// shape and primitive rows, then the surface rows.
#pragma once

void Function_Graphics_Init();
