// The cache of rendered vector-sprite frames: each entry is a frame's
// rendering, counted by its bytes and stamped with the frame it was last
// used in. The cache keeps its use within a limit by pruning the entries
// used longest ago; an owner releases its own entry when asked. Scripts tune
// the limit, the share pruned at a time and the age at which an entry goes.
// Main thread only.
#pragma once

#include <cstdint>

struct VectorSpriteCacheSettings {
    int32_t limit = 33554432;  // bytes
    float pruneFraction = 0.01f;
    int32_t pruneAge = 1800;  // frames
};

// The owner's hook that lets its rendering go (the owner then removes it).
using VectorCacheRelease = void (*)(void* owner);

VectorSpriteCacheSettings& VectorSpriteCache_Settings();
// Adds or refreshes the owner's entry of so many bytes, used in this frame.
void VectorSpriteCache_Add(void* owner, int32_t bytes, VectorCacheRelease release);
void VectorSpriteCache_Touch(void* owner);
void VectorSpriteCache_Remove(void* owner);
// Frees entries used longest ago until at least the bytes are freed (or the
// cache is empty); the bytes freed.
int64_t VectorSpriteCache_Prune(int64_t bytes);
// Releases every entry through its owner.
void VectorSpriteCache_ReleaseAll();
// A new limit: a change forgets the highest use; a lower one prunes first.
void VectorSpriteCache_SetLimit(int32_t limit);
void VectorSpriteCache_SetPruneFraction(float fraction);
int32_t VectorSpriteCache_Used();
int32_t VectorSpriteCache_MaxUsed();
int32_t VectorSpriteCache_Count();
// The current frame minus the last use of the oldest entry; -1 when empty.
int64_t VectorSpriteCache_OldestEntryAge();
// The frame counter entries are stamped with (the runner installs the
// engine's); without one the frame is 0.
void VectorSpriteCache_SetFrameCounter(int64_t (*counter)());
// Settings back to their start values and every entry released.
void VectorSpriteCache_Reset();
