// The drawing-state, colour, clear, shape, primitive-builder, pixel
// read-back and drawing-switch built-ins: argument reading with their
// error texts over the primitives and the draw state. Also the direct-call
// colour entries compiled scripts use and the switches other modules read.
#pragma once

#include <cstdint>

#include "runtime/builtin_signature.h"

// The room-to-window mapping of draw_getpixel (the view being drawn);
// without it the room position is taken as the window position.
struct DrawGetPixelHooks {
    void (*roomToWindow)(float x, float y, int32_t* windowX, int32_t* windowY) = nullptr;
};
DrawGetPixelHooks& Draw_GetPixelHooks();

// The switches (start values again at a game's end).
bool Draw_EventEnabled();
void Draw_SetEventEnabled(bool on);
bool Draw_SkeletonBlendModes();
bool Draw_SkeletonBlendOverride();
// The anti-aliasing level of vector sprites, 0 when switched off.
float Draw_SvgAALevel();
float Draw_SwfAALevel();
void DrawSwitches_Reset();

uint32_t GR_ColourGetRed(uint32_t colour);
uint32_t GR_ColourGetGreen(uint32_t colour);
uint32_t GR_ColourGetBlue(uint32_t colour);
int64_t GR_MakeColourRGB(int32_t red, int32_t green, int32_t blue);

BUILTIN(F_DrawSetColour);
BUILTIN(F_DrawGetColour);
BUILTIN(F_DrawSetAlpha);
BUILTIN(F_DrawGetAlpha);
BUILTIN(F_DrawSetCirclePrecision);
BUILTIN(F_DrawGetCirclePrecision);
BUILTIN(F_MakeColourRGB);
BUILTIN(F_MakeColourHSV);
BUILTIN(F_MergeColour);
BUILTIN(F_ColourGetRed);
BUILTIN(F_ColourGetGreen);
BUILTIN(F_ColourGetBlue);
BUILTIN(F_ColourGetHue);
BUILTIN(F_ColourGetSaturation);
BUILTIN(F_ColourGetValue);
BUILTIN(F_DrawClear);
BUILTIN(F_DrawClearAlpha);
BUILTIN(F_DrawClearDepth);
BUILTIN(F_DrawClearStencil);
BUILTIN(F_DrawClearExt);
BUILTIN(F_DrawPoint);
BUILTIN(F_DrawPointColour);
BUILTIN(F_DrawLine);
BUILTIN(F_DrawLineColour);
BUILTIN(F_DrawLineWidth);
BUILTIN(F_DrawLineWidthColour);
BUILTIN(F_DrawRectangle);
BUILTIN(F_DrawRectangleColour);
BUILTIN(F_DrawRoundRect);
BUILTIN(F_DrawRoundRectColour);
BUILTIN(F_DrawRoundRectExt);
BUILTIN(F_DrawRoundRectColourExt);
BUILTIN(F_DrawTriangle);
BUILTIN(F_DrawTriangleColour);
BUILTIN(F_DrawCircle);
BUILTIN(F_DrawCircleColour);
BUILTIN(F_DrawEllipse);
BUILTIN(F_DrawEllipseColour);
BUILTIN(F_DrawArrow);
BUILTIN(F_DrawButton);
BUILTIN(F_DrawHealthbar);
BUILTIN(F_DrawPrimitiveBegin);
BUILTIN(F_DrawVertex);
BUILTIN(F_DrawVertexColour);
BUILTIN(F_DrawVertexTexture);
BUILTIN(F_DrawVertexTextureColour);
BUILTIN(F_DrawPrimitiveEnd);
BUILTIN(F_DrawGetPixel);
BUILTIN(F_DrawGetPixelExt);
BUILTIN(F_DrawEnableDrawEvent);
BUILTIN(F_DrawEnableSvgAA);
BUILTIN(F_DrawSetSvgAALevel);
BUILTIN(F_DrawGetSvgAALevel);
BUILTIN(F_DrawEnableSwfAA);
BUILTIN(F_DrawSetSwfAALevel);
BUILTIN(F_DrawGetSwfAALevel);
BUILTIN(F_DrawEnableSkeletonBlendModes);
BUILTIN(F_DrawGetEnableSkeletonBlendModes);
BUILTIN(F_DrawEnableSkeletonBlendOverride);
BUILTIN(F_DrawGetEnableSkeletonBlendOverride);
BUILTIN(F_ShaderEnableCornerId);

// The graphics module's blocks these rows belong to, each in the module's
// order. Rows built on higher layers are passed in (null: left out).
void Draw_AddDrawEventRow();
void Draw_AddPixelRows();
void Draw_AddColourRows();
void Draw_AddClearRows();
void Draw_AddShapeRows(BuiltinFunction drawPath);
void Draw_AddPrimitiveRows(BuiltinFunction beginTexture);
void Draw_AddCornerIdRow();
void Draw_AddSkeletonBlendRows();
void Draw_AddVectorAARows();
// Every block above (tests).
void Function_Draw_Init();
