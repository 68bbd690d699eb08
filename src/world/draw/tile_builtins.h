// draw_tile and draw_tilemap: tiles drawn on demand (typically from a Draw
// event) through the room drawing's tile and tilemap drawers.
#pragma once

#include "runtime/builtin_signature.h"

BUILTIN(F_DrawTile);
BUILTIN(F_DrawTilemap);
