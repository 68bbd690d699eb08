#include "assets/sprite_draw_builtins.h"

#include "assets/sprite.h"
#include "graphics/draw_state.h"
#include "graphics/graphics_seams.h"
#include "runtime/builtin_args.h"
#include "runtime/error.h"
#include "runtime/function_registry.h"
#include "runtime/instance.h"
#include "runtime/object_base.h"

namespace {

CInstance* s_drawingInstance = nullptr;

bool IsInstance(const CInstance* self) { return self != nullptr && self->m_kind == OBJECT_KIND_INSTANCE; }

float DrawAlpha() { return static_cast<float>(GR_Draw_GetAlpha()); }
uint32_t Colour(RValue* args, int n) { return static_cast<uint32_t>(KVGI64(args, n)); }

// The sprite argument: a reference that must lie inside the sprite table.
int32_t SpriteArg(RValue* args) { return Arg_GetRefIndex(args, 0, REFTYPE_SPRITE, Sprite_Count(), nullptr, false, false); }

// A negative subimage from an instance is its image index.
float Subimage(CInstance* self, RValue* args)
{
    const float subimage = KVGF(args, 1);
    return subimage < 0 && IsInstance(self) ? self->GetImageIndex() : subimage;
}

const CSprite* Drawable(int32_t index)
{
    const CSprite* sprite = Sprite_Lookup(index);
    if (sprite == nullptr) Error_Raise("Unable to render sprite %d\n", index);
    return sprite;
}

bool IsVector(const CSprite& sprite) { return sprite.m_type == SPRITE_TYPE_VECTOR || sprite.m_type == SPRITE_TYPE_VECTOR2; }

// False (raised) for the kinds the row cannot draw: vector kinds are named
// before the skeleton kind.
bool Refuses(const CSprite& sprite, const char* name, bool refuseVector)
{
    if (refuseVector && IsVector(sprite)) {
        Error_Raise("%s: not supported for vector sprites", name);
        return true;
    }
    if (sprite.IsSkeletal()) {
        Error_Raise("%s: not supported for skeleton based sprites", name);
        return true;
    }
    return false;
}

// Tiles cover the current room; nothing outside one.
void Tiled(const CSprite& sprite, float subimage, float x, float y, float xscale, float yscale, uint32_t colour,
           float alpha)
{
    int32_t width = 0, height = 0;
    if (Graphics_Seams().roomSize == nullptr || !Graphics_Seams().roomSize(&width, &height)) return;
    sprite.DrawTiled(subimage, x, y, xscale, yscale, true, true, 0, 0, static_cast<float>(width),
                     static_cast<float>(height), colour, alpha);
}

}  // namespace

CInstance* Sprite_GetDrawingInstance() { return s_drawingInstance; }

DrawingInstanceScope::DrawingInstanceScope(CInstance* instance) : m_previous(s_drawingInstance)
{
    s_drawingInstance = instance;
}
DrawingInstanceScope::~DrawingInstanceScope() { s_drawingInstance = m_previous; }

void GR_Draw_Self(CInstance* self)
{
    if (!IsInstance(self)) {
        Error_Raise("draw_self() can only be called from an instance\n");
        return;
    }
    const CSprite* sprite = Sprite_Lookup(self->m_spriteIndex);
    if (sprite == nullptr) return;
    const float frame = self->GetImageIndex() + self->m_pendingImageAdvance;
    self->m_pendingImageAdvance = 0;
    DrawingInstanceScope drawing(self);
    sprite->DrawGeneral(frame, self->m_x, self->m_y, self->m_imageXScale, self->m_imageYScale, self->m_imageAngle,
                        self->m_imageBlend, self->m_imageAlpha);
}

void GR_Draw_Sprite(CInstance* self, int32_t index, float subimage, float x, float y)
{
    if (subimage < 0) {
        if (!IsInstance(self)) {
            Error_Raise("draw_sprite() can only be called with a negative index from an instance\n");
            return;
        }
        subimage = self->GetImageIndex();
    }
    if (const CSprite* sprite = Drawable(index)) sprite->DrawSimple(subimage, x, y);
}

void GR_Draw_SpriteExt(CInstance* self, int32_t index, float subimage, float x, float y, float xscale, float yscale,
                       float angle, uint32_t colour, float alpha)
{
    if (subimage < 0) {
        if (!IsInstance(self)) {
            Error_Raise("draw_sprite_ext() can only be called with a negative index from an instance\n");
            return;
        }
        subimage = self->GetImageIndex();
    }
    const CSprite* sprite = Drawable(index);
    if (sprite == nullptr) return;
    DrawingInstanceScope drawing(IsInstance(self) && self->m_spriteIndex == index ? self : nullptr);
    sprite->DrawGeneral(subimage, x, y, xscale, yscale, angle, colour & 0xFFFFFF, alpha);
}

#define F(n) KVGF(args, n)
#define C(n) Colour(args, n)

BUILTIN(F_DrawSelf) { GR_Draw_Self(self); }

BUILTIN(F_DrawSprite)
{
    const int32_t index = SpriteArg(args);
    const float subimage = Subimage(self, args);
    if (const CSprite* sprite = Drawable(index)) sprite->DrawSimple(subimage, F(2), F(3));
}

BUILTIN(F_DrawSpriteExt)
{
    const int32_t index = SpriteArg(args);
    const float subimage = Subimage(self, args);
    const CSprite* sprite = Drawable(index);
    if (sprite == nullptr) return;
    DrawingInstanceScope drawing(IsInstance(self) && self->m_spriteIndex == index ? self : nullptr);
    sprite->DrawGeneral(subimage, F(2), F(3), F(4), F(5), F(6), C(7), F(8));
}

BUILTIN(F_DrawSpriteStretched)
{
    const int32_t index = SpriteArg(args);
    const float subimage = Subimage(self, args);
    const CSprite* sprite = Drawable(index);
    if (sprite == nullptr || Refuses(*sprite, "draw_sprite_stretched", false)) return;
    sprite->DrawStretched(subimage, F(2), F(3), F(4), F(5), 0xFFFFFF, DrawAlpha());
}

BUILTIN(F_DrawSpriteStretchedExt)
{
    const int32_t index = SpriteArg(args);
    const float subimage = Subimage(self, args);
    const CSprite* sprite = Drawable(index);
    if (sprite == nullptr || Refuses(*sprite, "draw_sprite_stretched_ext", false)) return;
    sprite->DrawStretched(subimage, F(2), F(3), F(4), F(5), C(6), F(7));
}

BUILTIN(F_DrawSpritePart)
{
    const int32_t index = SpriteArg(args);
    const float subimage = Subimage(self, args);
    const CSprite* sprite = Sprite_Lookup(index);
    if (sprite == nullptr || Refuses(*sprite, "draw_sprite_part", true)) return;
    sprite->DrawPart(subimage, F(2), F(3), F(4), F(5), F(6), F(7), 1, 1, 0xFFFFFF, DrawAlpha());
}

BUILTIN(F_DrawSpritePartExt)
{
    const int32_t index = SpriteArg(args);
    const float subimage = Subimage(self, args);
    const CSprite* sprite = Sprite_Lookup(index);
    if (sprite == nullptr || Refuses(*sprite, "draw_sprite_part_ext", true)) return;
    sprite->DrawPart(subimage, F(2), F(3), F(4), F(5), F(6), F(7), F(8), F(9), C(10), F(11));
}

BUILTIN(F_DrawSpriteGeneral)
{
    const int32_t index = SpriteArg(args);
    const float subimage = Subimage(self, args);
    const CSprite* sprite = Sprite_Lookup(index);
    if (sprite == nullptr || Refuses(*sprite, "draw_sprite_general", true)) return;
    sprite->DrawGeneralPart(subimage, F(2), F(3), F(4), F(5), F(6), F(7), F(8), F(9), F(10), C(11), C(12), C(13),
                            C(14), F(15));
}

BUILTIN(F_DrawSpritePos)
{
    const int32_t index = SpriteArg(args);
    const float subimage = Subimage(self, args);
    const CSprite* sprite = Sprite_Lookup(index);
    if (sprite == nullptr) {
        Error_Raise("Trying to draw non-existing sprite.");
        return;
    }
    if (Refuses(*sprite, "draw_sprite_pos", true)) return;
    sprite->DrawPos(subimage, F(2), F(3), F(4), F(5), F(6), F(7), F(8), F(9), 0xFFFFFFFF, F(10));
}

BUILTIN(F_DrawSpriteTiled)
{
    const int32_t index = SpriteArg(args);
    const float subimage = Subimage(self, args);
    const CSprite* sprite = Drawable(index);
    if (sprite == nullptr || Refuses(*sprite, "draw_sprite_tiled", false)) return;
    Tiled(*sprite, subimage, F(2), F(3), 1, 1, 0xFFFFFF, DrawAlpha());
}

BUILTIN(F_DrawSpriteTiledExt)
{
    const int32_t index = SpriteArg(args);
    const float subimage = Subimage(self, args);
    const CSprite* sprite = Drawable(index);
    if (sprite == nullptr || Refuses(*sprite, "draw_sprite_tiled_ext", false)) return;
    Tiled(*sprite, subimage, F(2), F(3), F(4), F(5), C(6), F(7));
}

#undef F
#undef C

void SpriteDraw_AddRows()
{
    Function_Add("draw_self", F_DrawSelf, 0, true);
    Function_Add("draw_sprite", F_DrawSprite, 4, true);
    Function_Add("draw_sprite_ext", F_DrawSpriteExt, 9, true);
    Function_Add("draw_sprite_pos", F_DrawSpritePos, 11, true);
    Function_Add("draw_sprite_stretched", F_DrawSpriteStretched, 6, true);
    Function_Add("draw_sprite_stretched_ext", F_DrawSpriteStretchedExt, 8, true);
    Function_Add("draw_sprite_part", F_DrawSpritePart, 8, true);
    Function_Add("draw_sprite_part_ext", F_DrawSpritePartExt, 12, true);
    Function_Add("draw_sprite_general", F_DrawSpriteGeneral, 16, true);
    Function_Add("draw_sprite_tiled", F_DrawSpriteTiled, 4, true);
    Function_Add("draw_sprite_tiled_ext", F_DrawSpriteTiledExt, 8, true);
}
