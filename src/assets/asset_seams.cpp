#include "assets/asset_seams.h"

#include "assets/sprite.h"
#include "runtime/runner_hooks.h"

void Assets_InstallRuntimeSeams()
{
    AssetHooks& hooks = Runtime_AssetHooks();
    hooks.sprite = [](int32_t index) -> const SpriteView* { return Sprite_Lookup(index); };
    hooks.collideInstance = &Sprite_CollideInstance;
    hooks.collidePoint = &Sprite_CollidePoint;
    hooks.collideRect = &Sprite_CollideRect;
    hooks.collideEllipse = &Sprite_CollideEllipse;
    hooks.collideLine = &Sprite_CollideLine;
}
