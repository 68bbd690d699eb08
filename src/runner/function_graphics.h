// The graphics module's built-in registration: one routine adding the
// module's rows block by block in the module's fixed order. It lives here,
// above every library that holds a block's rows (drawing state and surfaces
// in graphics; textures, sprites, fonts and surface files in assets; the
// window in the runner).
#pragma once

void Function_Graphics_Init();
