#include "assets/subsystems.h"

#include "assets/asset_seams.h"
#include "assets/background_table.h"
#include "assets/fonts/font_table.h"
#include "assets/images/image_seams.h"
#include "assets/sprite.h"
#include "assets/texture_pages.h"
#include "assets/vector_sprite_cache.h"
#include "assets/video/video_player.h"

SubsystemTable Assets_Subsystems()
{
    return {
        {.name = "image decoders", .install = &Images_InstallGraphicsSeams},
        TexturePages_Subsystem(),
        BackgroundTable_Subsystem(),
        // The sprites of the game just run go with it; the runtime sees
        // them through the hooks installed here.
        {.name = "sprites", .install = &Assets_InstallRuntimeSeams, .free = &Sprite_Shutdown},
        {.name = "video player", .free = &Video_Free},
        // Its entries are renderings of sprites: gone before the sprites.
        {.name = "vector sprite cache", .reset = &VectorSpriteCache_Reset, .free = &VectorSpriteCache_ReleaseAll},
        // Freed before the sprites and pages their fonts draw from.
        Fonts_Subsystem(),
    };
}
