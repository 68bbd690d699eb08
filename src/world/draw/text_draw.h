// Text elements: a block of text placed on a layer with its own font,
// colour, origin, transform and frame. A wrapped text larger than its frame
// is clipped to the frame with the stencil buffer.
//
// Main thread only, while a frame is being drawn.
#pragma once

#include <cstdint>

#include "graphics/view_culling.h"

struct CLayer;
struct CLayerTextElement;
struct FontEffects;

void Layer_DrawTextElement(const CullRect& visible, const CLayer* layer, const CLayerTextElement* element);
// Lays the text out in a frame of the given size, draws it at (0, 0) of the
// current world transform, and clips it to (0, 0)-(w + 1, h + 1) when
// wrapping is on and the laid-out block is more than 2 pixels larger.
void Text_DrawInFrame(const char* text, int32_t font, uint32_t colour, float alpha, float frameWidth,
                      float frameHeight, int32_t alignment, bool wrap, int32_t wrapMode, float charSpacing,
                      float lineSpacing, float paragraphSpacing, const FontEffects* effects);
// Whether the last Text_DrawInFrame clipped (tests).
bool Text_LastDrawClipped();
// Installs the element drawer in the layer drawing.
void TextDraw_Install();
