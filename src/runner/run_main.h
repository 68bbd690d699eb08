// The least of the run module the start-up needs: starting to run, one frame
// and the end of the game. Rooms, events and the frame's step order arrive
// with the frame loop and the room-state machine.
#pragma once

// Sets the running flag, pumps the window and announces the main loop.
void Run_Start();
// One frame: advances the game speed clock, clears and presents, waits out
// the frame budget, and acts on an end request.
void Run_Frame();
// The end of the game after the frame loop.
void Run_EndGame();
