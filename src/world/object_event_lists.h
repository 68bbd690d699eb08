// Per (event type, event number) the indexes of the objects whose event table
// holds that event, in ascending order, so that each event phase walks only
// the objects that have its handler; and the set of object pairs that meet in
// collision events, for the physics layer. Built once per game start.
#pragma once

#include <cstdint>
#include <vector>

constexpr int32_t EVENT_LIST_TYPES = 15;
constexpr int32_t EVENT_LIST_NUMBERS = 256;

// The object indexes listed for (type, number); empty outside the table.
const std::vector<int32_t>& Object_EventList(int32_t type, int32_t number);

// Builds every list, then the collision pairs.
void Object_BuildEventLists();
// Builds the lists of one type for numbers 0..bound.
void Object_BuildEventList(int32_t type, int32_t bound);
// Marks the colliding objects and, when the game needs them (managed or
// physics objects, or the option bit asking for them), fills the pairs.
void CreateColPairs();
void Object_FreeEventLists();

// The header's option bit that asks for collision pairs (bit 57).
void Object_SetCollisionPairsRequested(bool requested);
// Whether the unordered pair of object indexes meets in a collision event.
bool CollisionPairs_Contains(int32_t a, int32_t b);
int32_t CollisionPairs_Count();
// The pair keys, in the set's own order.
std::vector<uint64_t> CollisionPairs_Keys();
constexpr uint64_t CollisionPairs_Key(int32_t a, int32_t b)
{
    const int32_t high = a > b ? a : b;
    const int32_t low = a > b ? b : a;
    return (static_cast<uint64_t>(static_cast<uint32_t>(high)) << 32) | static_cast<uint32_t>(low);
}
