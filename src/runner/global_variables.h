// The built-in global variables: the running script's arguments, constants,
// the room and its views, score and captions, input, time and date, event
// and error state, engine objects, then the operating-system, rollback and
// wallpaper rows. They ignore the self they are called with (mouse_x and
// mouse_y excepted, which read the UI space for UI-space instances).
//
// Main thread only.
#pragma once

#include <cstdint>

// Adds every global row, in its fixed order, behind the instance rows.
void Variable_BuiltIn_RegisterGlobals();
// Hands the routine to the built-in variable table (start-up install).
void Runner_InstallGlobalVariables();

// The error state the error_occurred and error_last variables show.
void GlobalVariables_SetError(bool occurred, const char* text);
