// Room changes, restarting and ending the game: each only writes the room
// state that the room-state machine carries out after the frame.
#pragma once

#include <cstdint>

// Asks for the room; an unknown room ends the game at once (-400) and raises
// "Unexisting room number: N". Refused with a line on the error console
// while the game is ending.
void Room_RequestGoto(int32_t room);
void Room_GotoNext();
void Room_GotoPrevious();
void Run_RequestRestart();
// Runs the game-end code list once, then asks for the end (-100).
void Run_RequestEnd();
// While set (the debugger is restarting the game) the end is not asked for.
void Run_SetDebuggerRestart(bool restarting);
// Lets the game-end code list run again (a new run of the game).
void Run_ResetGameEnd();

// True while the end is being asked for (the game-end code list is running).
bool Run_IsEnding();
