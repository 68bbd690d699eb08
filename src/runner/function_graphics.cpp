#include "runner/function_graphics.h"

#include "assets/fonts/font_builtins.h"
#include "assets/sprite_draw_builtins.h"
#include "assets/surface_draw_builtins.h"
#include "assets/texture_builtins.h"
#include "assets/vector_sprite_cache_builtins.h"
#include "graphics/draw_builtins.h"
#include "graphics/surfaces/surface_builtins.h"
#include "runner/window/window_builtins.h"
#include "world/path_draw_builtins.h"

void Function_Graphics_Init()
{
    // Display (only the draw-event switch so far), then the window.
    Draw_AddDrawEventRow();
    Function_Window_Init();
    ScreenSave_AddRows();
    Draw_AddPixelRows();
    Draw_AddColourRows();
    Draw_AddClearRows();
    Draw_AddShapeRows(&F_DrawPath);
    Draw_AddPrimitiveRows(&F_DrawPrimitiveBeginTexture);
    // Sprite and font information: the font rows (the sprite rows come later).
    Font_AddInfoRows();
    Texture_AddRows();
    // Texture groups are not built yet.
    Text_AddStateRows();
    Text_AddDrawRows();
    SpriteDraw_AddRows();
    Draw_AddCornerIdRow();
    Surface_AddRows();
    SurfaceDraw_AddRows();
    SurfaceSave_AddRows();
    Surface_AddPixelRows();
    // Skeleton animation: the blend switches (the animation rows come later).
    Draw_AddSkeletonBlendRows();
    Draw_AddVectorAARows();
    VectorSpriteCache_AddRows();
    // Debug views and the debug-overlay input rows are not built yet.
}
