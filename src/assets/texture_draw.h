// Textured quads: a whole page (or a rectangle of it) by texture index, or a
// texture-page entry with its crop offsets, so that a cropped image lands
// where the uncropped image would have been. Each writes its vertices into
// the draw batch (24-byte vertices: u, v, colour, x, y, z at the current
// draw depth) and never binds or draws itself.
//
// Colours are 0xBBGGRR (-1 white), alpha 0..1, angles in radians. Every
// function answers false when the texture is unknown or not usable. The
// whole-page functions draw only resident pages; the entry functions draw
// with whatever the page's record holds, the fallback page included.
#pragma once

#include <cstdint>

struct D3DTexture;
struct TexturePageEntry;

// The whole page, width x height, its origin placed at (x, y).
bool GR_Texture_DrawGeneral(int32_t index, float xOrigin, float yOrigin, float x, float y, float xScale,
                            float yScale, float angle, uint32_t colour, float alpha);
// The entry's target rectangle, the origin measured in the uncropped image.
bool GR_TPE_DrawGeneral(TexturePageEntry* entry, float xOrigin, float yOrigin, float x, float y, float xScale,
                        float yScale, float angle, uint32_t colour, float alpha);
// A rectangle of the page, its top-left at (x, y).
bool GR_Texture_DrawPart(int32_t index, float left, float top, float width, float height, float x, float y,
                         float xScale, float yScale, float angle, uint32_t colour, float alpha);
// A rectangle of the entry's uncropped image, cut to what the entry holds;
// true (and nothing drawn) when that leaves nothing.
bool GR_TPE_DrawPart(TexturePageEntry* entry, float left, float top, float width, float height, float x, float y,
                     float xScale, float yScale, float angle, uint32_t colour, float alpha);
// As the part functions, with four corner colours (top-left, top-right,
// bottom-right, bottom-left) and the corner ids when those are on.
bool GR_Texture_DrawGeneralColours(int32_t index, float left, float top, float width, float height, float x,
                                   float y, float xScale, float yScale, float angle, uint32_t c0, uint32_t c1,
                                   uint32_t c2, uint32_t c3, float alpha);
bool GR_TPE_DrawGeneralColours(TexturePageEntry* entry, float left, float top, float width, float height, float x,
                               float y, float xScale, float yScale, float angle, uint32_t c0, uint32_t c1,
                               uint32_t c2, uint32_t c3, float alpha);
// The entry's source rectangle on four free corners.
bool GR_TPE_DrawPos(TexturePageEntry* entry, float x0, float y0, float x1, float y1, float x2, float y2, float x3,
                    float y3, uint32_t colour, float alpha);
// Unscaled, white, at the draw alpha.
bool GR_Texture_DrawAt(int32_t index, float x, float y);
bool GR_TPE_DrawAt(TexturePageEntry* entry, float x, float y);
// The page repeated over a region (tiled across and/or down), as triangle
// fans; false when a scaled side is below one pixel.
bool GR_Texture_DrawTiled(int32_t index, float xOrigin, float yOrigin, float x, float y, float xScale,
                          float yScale, bool tileAcross, bool tileDown, float regionLeft, float regionTop,
                          float regionWidth, float regionHeight, uint32_t colour, float alpha);
// The entry repeated over the current view rectangle; x and y place the
// grid, the origin is not applied. Written in chunks of whole quads that
// never exceed the batch's largest request.
bool GR_TPE_DrawTiled(TexturePageEntry* entry, float xOrigin, float yOrigin, float x, float y, float xScale,
                      float yScale, bool tileAcross, bool tileDown, float regionLeft, float regionTop,
                      float regionWidth, float regionHeight, uint32_t colour, float alpha);
// The six vertices of an arbitrary quad: corners top-left, top-right,
// bottom-right, bottom-left as (x, y) pairs.
void GR_Texture_EmitQuad(D3DTexture* texture, const float corners[8], float u0, float v0, float u1, float v1,
                         uint32_t c0, uint32_t c1, uint32_t c2, uint32_t c3);
