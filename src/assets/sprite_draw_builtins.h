// The sprite-drawing rows scripts call (draw_sprite … draw_sprite_tiled_ext
// and draw_self), their refusals of sprite kinds, and the direct-call
// entries compiled scripts use for the most frequent of them. They resolve
// the sprite and the subimage, then hand over to CSprite's drawing.
#pragma once

#include <cstdint>

#include "runtime/builtin_signature.h"

// The instance whose own skeleton a skeleton sprite is drawn with while an
// instance's own sprite is drawn or posed; null otherwise.
CInstance* Sprite_GetDrawingInstance();
// Sets it for a scope and puts the previous value back after.
class DrawingInstanceScope {
public:
    explicit DrawingInstanceScope(CInstance* instance);
    ~DrawingInstanceScope();
    DrawingInstanceScope(const DrawingInstanceScope&) = delete;
    DrawingInstanceScope& operator=(const DrawingInstanceScope&) = delete;

private:
    CInstance* m_previous;
};

// Direct-call entries (self is the calling instance or struct).
void GR_Draw_Self(CInstance* self);
void GR_Draw_Sprite(CInstance* self, int32_t sprite, float subimage, float x, float y);
void GR_Draw_SpriteExt(CInstance* self, int32_t sprite, float subimage, float x, float y, float xscale,
                       float yscale, float angle, uint32_t colour, float alpha);

BUILTIN(F_DrawSelf);
BUILTIN(F_DrawSprite);
BUILTIN(F_DrawSpriteExt);
BUILTIN(F_DrawSpritePos);
BUILTIN(F_DrawSpriteStretched);
BUILTIN(F_DrawSpriteStretchedExt);
BUILTIN(F_DrawSpritePart);
BUILTIN(F_DrawSpritePartExt);
BUILTIN(F_DrawSpriteGeneral);
BUILTIN(F_DrawSpriteTiled);
BUILTIN(F_DrawSpriteTiledExt);

// The graphics module's sprite-drawing block.
void SpriteDraw_AddRows();
