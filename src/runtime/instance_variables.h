// The built-in instance variables: x, speed, image_index, alarm, the path,
// timeline and physics values and the rest, as rows of the built-in variable
// table. A getter reads a field of the self instance (floats widened to
// reals, asset and layer indexes as typed references); a setter converts its
// input and goes through the instance's own setters, so the derived state
// (speed components, direction, bounding box, collision tree, simple-draw
// flag) stays consistent.
//
// A few rows of the instance range ignore self: async_load, event_data and
// iap_data read the map of the asynchronous event running, the event-data
// map and the purchase map; delta_time the length of the last frame;
// display_aa the display's anti-aliasing capability bits; webgl_enabled is
// always 1. What they read belongs to the libraries above the runtime, which
// hand in their sources at start-up.
//
// Main thread only.
#pragma once

#include <cstdint>

// Where the rows that ignore self read from; a missing source reads as none
// (map -1, time 0, no anti-aliasing).
struct InstanceVariableSources {
    int32_t (*asyncMap)() = nullptr;      // async_load: -1 outside an event
    int32_t (*eventDataMap)() = nullptr;  // event_data
    int32_t (*purchaseMap)() = nullptr;   // iap_data
    int64_t (*deltaTime)() = nullptr;     // delta_time, in microseconds
    int32_t (*displayAA)() = nullptr;     // display_aa
};
void InstanceVariables_SetSources(const InstanceVariableSources& sources);

// The number of rows Variable_BuiltIn_RegisterInstance adds.
constexpr int32_t INSTANCE_VARIABLE_COUNT = 93;

// Adds the instance variables to the built-in variable table in their fixed
// order, which fixes their ids: x is 0, drawn_by_sequence is 92.
void Variable_BuiltIn_RegisterInstance();
