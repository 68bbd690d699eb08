#include "graphics/function_graphics.h"

#include "graphics/draw_builtins.h"
#include "graphics/surfaces/surface_builtins.h"

void Function_Graphics_Init()
{
    Function_Draw_Init();
    Function_Surface_Init();
}
