// The room built-ins of the resource module that add rooms at run time:
// room_add, room_duplicate and room_assign.
#pragma once

// Registers room_add, room_duplicate and room_assign, in that order.
void Room_RegisterAssetBuiltins();
