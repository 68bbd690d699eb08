// Text: the draw state (font, alignments, the built-in default font),
// splitting a text into lines at line breaks and at a width, placing the
// lines by the alignment, and handing each to the font's line drawing inside
// the SDF shader set-up and an optional drop-shadow pass. Main thread only.
#pragma once

#include <cstdint>

#include "assets/text_lines.h"

class CFontBK;
class KVObjectBase;
struct FontEffects;

void GR_Text_SetFont(int32_t index);
int32_t GR_Text_GetFont();
// 1 and 2 are kept; any other value stores 0.
void GR_Text_SetHAlign(int32_t value);
void GR_Text_SetVAlign(int32_t value);
int32_t GR_Text_GetHAlign();
int32_t GR_Text_GetVAlign();
// The font the next operation uses: the draw font, else the default font.
CFontBK* GR_Text_SelectFont();
// Game end: default font, alignments 0, default draw colour, alpha 1.
void GR_Text_ResetState();
// Shutdown: the default font goes too.
void GR_Text_Free();

// Splits UTF-8 text into lines (code points, 0 at each line end); a negative
// width means no wrapping. Lines that cannot fit at all are reported.
void GR_Text_SplitLines(const char* text, int32_t maxWidth, TextLineList* list);

void GR_Text_Draw(float x, float y, const char* text, int32_t separation, int32_t maxWidth);
void GR_Text_DrawColour(float x, float y, const char* text, int32_t separation, int32_t maxWidth, uint32_t c1,
                        uint32_t c2, uint32_t c3, uint32_t c4, float alpha);
void GR_Text_DrawTransformed(float x, float y, const char* text, int32_t separation, int32_t maxWidth, float xScale,
                             float yScale, float angle);
void GR_Text_DrawTransformedColour(float x, float y, const char* text, int32_t separation, int32_t maxWidth,
                                   float xScale, float yScale, float angle, uint32_t c1, uint32_t c2, uint32_t c3,
                                   uint32_t c4, float alpha);
int32_t GR_Text_StringWidth(const char* text, int32_t maxWidth, float spacing);
int32_t GR_Text_StringHeight(const char* text, int32_t separation, int32_t maxWidth);

// --- SDF shaders ---

// After a data file's chunks: finds the three SDF shaders and their uniforms.
void Font_InitSDFShaders();
bool Font_NeedsShadowPass(const CFontBK* font, const FontEffects* effects);
void Font_BeginSDFShader(CFontBK* font, bool shadowPass, const FontEffects* effects);
void Font_EndSDFShader();
// The kind of the SDF shader in use: -1 none, 0 plain, 1 effects, 2 blur.
int32_t Font_ActiveSDFKind();
// Reads the effect keys a struct has into the parameters, each kept to its
// range; absent keys leave their field as it is.
void Font_SetEffects(FontEffects* effects, KVObjectBase* object);
// Writes the parameters into a struct under the same keys (the British
// spellings), colours as reals and switches as bools.
void Font_GetEffects(const FontEffects& effects, KVObjectBase* object);
