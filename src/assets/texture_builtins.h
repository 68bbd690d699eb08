// The texture rows scripts use to look at pages and their entries (sizes,
// texture coordinates, preloading, priority), the global scale applied when
// pages are decoded, the textured primitive's begin, and the texture and
// coordinates of a tileset. Every texture argument goes through the texture
// table's handle resolver: only a page index or an entry the table knows is
// ever read; anything else takes the row's no-texture result.
#pragma once

#include "runtime/builtin_signature.h"

struct TexturePageEntry;
struct RValue;

// The eight texture coordinates of an entry ([x/W, y/H, (x+w)/W, (y+h)/H,
// target x, target y, target w / bounding w, target h / bounding h]); the
// whole-page set [0, 0, 1, 1, 0, 0, 1, 1] without an entry or a record.
void Texture_SetEntryUVs(RValue* result, const TexturePageEntry* entry);

BUILTIN(F_TextureGetWidth);
BUILTIN(F_TextureGetHeight);
BUILTIN(F_TexturePreload);
BUILTIN(F_TextureSetPriority);
BUILTIN(F_TextureGlobalScale);
BUILTIN(F_TextureGetUvs);
BUILTIN(F_DrawPrimitiveBeginTexture);
// Registered by the layer module among its tileset rows.
BUILTIN(F_TilesetGetTexture);
BUILTIN(F_TilesetGetUvs);

// The graphics module's texture block (texture_get_width … texture_get_uvs).
void Texture_AddRows();
