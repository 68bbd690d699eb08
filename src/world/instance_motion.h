// The motion operations given in full on top of the placement tests:
// sliding along a vector while resolving collisions, jumping to a random
// free place in the room, and wrapping around the room's edges.
#pragma once

#include <cstdint>
#include <vector>

class CInstance;
struct RValue;

// Optional settings of move_and_collide: iteration count (4), slide
// direction (none when both are 0) and the largest move from the start on
// each axis (negative: none).
struct MoveAndCollideSettings {
    int32_t iterations = 4;
    float xoff = 0.0f, yoff = 0.0f;
    float maxXMove = -1.0f, maxYMove = -1.0f;
};

// Moves self by (dx, dy) in steps against the target value (an id, object,
// tilemap or array of them), sliding when blocked; each hit met once,
// in the order met, as reference values.
void Instance_MoveAndCollide(CInstance* self, float dx, float dy, RValue* target, const MoveAndCollideSettings& settings,
                             std::vector<int64_t>* hits);
// Up to 100 random places in the room, snapped, until one is free of solid
// instances; the whole box stays in the room. An axis with no room to move
// leaves the instance where it is.
void Instance_MoveRandom(CInstance* self, int32_t hsnap, int32_t vsnap);
void Instance_MoveWrap(CInstance* self, bool horizontal, bool vertical, float margin);
