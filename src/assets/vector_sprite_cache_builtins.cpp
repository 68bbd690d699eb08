#include "assets/vector_sprite_cache_builtins.h"

#include "assets/vector_sprite_cache.h"
#include "runtime/builtin_args.h"
#include "runtime/function_registry.h"
#include "runtime/rvalue.h"

BUILTIN(F_VectorSpriteCacheLimit) { VectorSpriteCache_SetLimit(KVGI32(args, 0)); }
BUILTIN(F_VectorSpriteCachePruneFraction) { VectorSpriteCache_SetPruneFraction(KVGF(args, 0)); }
BUILTIN(F_VectorSpriteCachePruneAge) { VectorSpriteCache_Settings().pruneAge = KVGI32(args, 0); }
BUILTIN(F_VectorSpriteCacheGetLimit) { RValue_SetInt32(result, VectorSpriteCache_Settings().limit); }
BUILTIN(F_VectorSpriteCacheGetPruneFraction) { RValue_SetReal(result, VectorSpriteCache_Settings().pruneFraction); }
BUILTIN(F_VectorSpriteCacheGetPruneAge) { RValue_SetInt32(result, VectorSpriteCache_Settings().pruneAge); }
BUILTIN(F_VectorSpriteCacheGetUsed) { RValue_SetInt32(result, VectorSpriteCache_Used()); }
BUILTIN(F_VectorSpriteCacheGetMaxUsed) { RValue_SetInt32(result, VectorSpriteCache_MaxUsed()); }
BUILTIN(F_VectorSpriteCacheGetOldestEntryAge) { RValue_SetInt64(result, VectorSpriteCache_OldestEntryAge()); }

void VectorSpriteCache_AddRows()
{
    Function_Add("vector_sprite_cache_limit", F_VectorSpriteCacheLimit, 1, true);
    Function_Add("vector_sprite_cache_prune_fraction", F_VectorSpriteCachePruneFraction, 1, true);
    Function_Add("vector_sprite_cache_prune_age", F_VectorSpriteCachePruneAge, 1, true);
    Function_Add("vector_sprite_cache_get_limit", F_VectorSpriteCacheGetLimit, 0, true);
    Function_Add("vector_sprite_cache_get_prune_fraction", F_VectorSpriteCacheGetPruneFraction, 0, true);
    Function_Add("vector_sprite_cache_get_prune_age", F_VectorSpriteCacheGetPruneAge, 0, true);
    Function_Add("vector_sprite_cache_get_used", F_VectorSpriteCacheGetUsed, 0, true);
    Function_Add("vector_sprite_cache_get_max_used", F_VectorSpriteCacheGetMaxUsed, 0, true);
    Function_Add("vector_sprite_cache_get_oldest_entry_age", F_VectorSpriteCacheGetOldestEntryAge, 0, true);
}
