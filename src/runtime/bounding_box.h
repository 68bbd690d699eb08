// An axis-aligned box in room coordinates, as instances, sprites and the
// collision tree share it.
#pragma once

struct BoundingBox {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
};
