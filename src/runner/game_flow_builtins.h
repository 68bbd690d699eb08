// The game-flow built-ins (room changes, restart, end, save and load):
// argument reading and registration; the engine side is in game_flow.
#pragma once

// Registers room_goto, room_goto_next, room_goto_previous, room_restart,
// game_end, game_restart, game_save, game_load, game_save_buffer and
// game_load_buffer.
void Function_Game_Init();
