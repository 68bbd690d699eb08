// The script rows that tune and report the vector-sprite cache.
#pragma once

#include "runtime/builtin_signature.h"

BUILTIN(F_VectorSpriteCacheLimit);
BUILTIN(F_VectorSpriteCachePruneFraction);
BUILTIN(F_VectorSpriteCachePruneAge);
BUILTIN(F_VectorSpriteCacheGetLimit);
BUILTIN(F_VectorSpriteCacheGetPruneFraction);
BUILTIN(F_VectorSpriteCacheGetPruneAge);
BUILTIN(F_VectorSpriteCacheGetUsed);
BUILTIN(F_VectorSpriteCacheGetMaxUsed);
BUILTIN(F_VectorSpriteCacheGetOldestEntryAge);

// The graphics module's vector-sprite-cache block.
void VectorSpriteCache_AddRows();
