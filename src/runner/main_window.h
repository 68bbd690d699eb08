// The main window as the start-up sees it: created at "Create Window" with
// the header's size, pumped by Window_ProcessMessages, destroyed when the
// subsystems are freed. The window itself lives in platform/window.
#pragma once

#include <cstdint>

struct PlatformWindow;

// Creates the main window; on failure logs "Failed to create mainwindow\n"
// and leaves none (a headless run always gets one).
void Window_Create(int32_t width, int32_t height);
void Window_Destroy();
PlatformWindow* Window_Main();
// Keeps the caption and gives it to the window.
void Window_SetCaption(const char* caption, bool force);
const char* Window_GetCaption();

// Drains the window system's queue on the main thread (nothing elsewhere),
// running each message through the window procedure.
// A quit request clears the running flag and sets the quit-received flag.
void Window_ProcessMessages();
