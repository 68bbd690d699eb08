// The layer built-ins: the room they act on (the current room, or a target
// room's kept state or stored definition), the forced drawing depth, layer
// look-ups and changes, and their registration.
#pragma once

#include <cstdint>

class CRoom;

// The kept run-time state of a room index (null when none), which the
// runner holds.
using KeptRoomLookup = CRoom* (*)(int32_t index);
void Layer_SetKeptRoomLookup(KeptRoomLookup lookup);

CRoom* Layer_GetTargetRoom();
int32_t Layer_TargetRoomIndex();
bool Layer_DrawDepthForced();
float Layer_ForcedDepth();
// Target room none, forcing off (a new game).
void Layer_ResetBuiltinState();

// Registers the layer built-ins.
void Function_Layer_Init();
