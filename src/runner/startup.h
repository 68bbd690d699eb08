// What each cycle of the restart loop runs around the frame loop: the engine
// start-up before the window, the start of the game with its logged steps,
// the release of every subsystem afterwards and the command line that
// "-exit" hands to the next cycle.
#pragma once

#include <string>

// The runner variables that the start of the game sets.
struct RunVariables {
    std::string captionScore;  // none: empty
    std::string captionLives;
    std::string captionHealth = "Health: ";
    bool debuggerPause = false;
    int32_t transitionKind = 0;
    int32_t score = 0;
    int32_t gameId = 0;
    int32_t viewCurrent = 0;
    bool showScore = true;
    bool showScoreSetByGame = false;
    int32_t lives = -1;
    int32_t cursorSprite = -1;
    double health = 100.0;
    bool showLives = false;
    bool showHealth = false;
    bool drawingEnabled = true;
    int64_t drawnFrames = 0;
};
RunVariables& Run_Variables();
void Run_InitState();

// Hands every library's built-in registration routine to the registry, in
// the modules' fixed order (the registry calls them in the header pass).
void Runner_RegisterModules();

// The engine's start-up before the window. A script exception on the way
// ends the process (Runner_UnhandledException), so it returns true.
bool Runner_InitSubsystems();
// Runs the start-up steps; the game runs afterwards only when the running
// flag became true.
void Runner_StartGame();
// The graphics start: device, tileset and sprite textures.
bool InitGraphics();
// Audio, game values, scripts, timelines, objects, rooms, sequences; shows a
// message box and returns false when a step fails.
bool PrepareGame();
// The game's speed and the run variables a new game starts with.
void Game_Prepare();
// Whether the last Runner_StartGame failed to start the game (graphics, data,
// preparation or a fatal error on the way).
bool Runner_StartFailed();
// Runner_FreeSubsystems (runtime/runner_hooks.h) frees every subsystem; this
// module installs the routine behind it.
void Runner_PrepareRelaunch();

// Prints the thread-safety error off the main thread; the caller goes on.
void Runner_AssertMainThread(const char* message);
