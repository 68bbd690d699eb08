// The room-state machine: after every frame the run module acts on the room
// state the game asked for (end, restart, load a saved game, go to a room);
// the start of the game, entering and leaving rooms with their events, the
// persistent instances carried from room to room, and the end of the game.
#pragma once

#include <cstdint>

#include "runtime/lifecycle.h"

class CInstance;
class CRoom;

constexpr int32_t ROOM_STATE_END = -100;
constexpr int32_t ROOM_STATE_RESTART = -200;
constexpr int32_t ROOM_STATE_LOAD = -300;

// Acts on the room state after a frame; true when the game has ended.
bool Run_ProcessRoomState();
// Sets the running flag and starts the game when not yet running, then takes
// the clock readings the frame loop starts from.
void Run_Start();
// The game's start or restart: event lists, carried instances, the first
// room. False when the game ended before its first room.
bool Run_GameStart(bool restart);
void Run_RoomStart(int32_t index, bool gameStart);
void Run_RoomEnd(bool gameEnd);
void Run_RoomSwitch(int32_t index);
// Leaves the last room with Game End, deletes every running room.
void Run_EndGame();

// The running copies of the rooms, by room index (null: never entered, or
// left and not persistent).
CRoom* Run_GetRoom(int32_t index);
int32_t Run_RoomArrayLength();
// Deletes every running room past `length` and sizes the array to it.
void Run_SetRoomArrayLength(int32_t length);
// Deletes the running copy at `index` (a loaded game replaces it) and puts
// `room` there instead.
void Run_ReplaceRoom(int32_t index, CRoom* room);
// The index of the room being run, -1 before the first.
int32_t Room_CurrentIndex();
void Room_SetCurrentIndex(int32_t index);
// The first and last room of the room order, and the neighbours of a room in
// it; -1 when there is none.
int32_t Room_First();
int32_t Room_Last();
int32_t Room_Next(int32_t index);
int32_t Room_Previous(int32_t index);
bool Room_Exists(int32_t index);

// --- Carried instances ---

void Run_CarryInstance(CInstance* instance);
// Takes the instances that go on to the next room out of the current room:
// those in UI space, and with includePersistent the live persistent ones.
void Run_CollectCarriedInstances(bool includePersistent);
// Puts the carried instances into the current room (flag 0x100: their
// placement in the new room is skipped once) and empties the list.
void Run_PlaceCarriedInstances();
// Deletes the carried instances (the end of the run) and empties the list.
void Run_FreeCarriedInstances();
int32_t Run_CarriedCount();

// Whether a room has been started since the game started.
bool Run_RoomStarted();

// Its row of the engine's lifecycle table: the rooms and the persistent
// instances a run left behind (a headless run never ends its game).
Subsystem Rooms_Subsystem();
