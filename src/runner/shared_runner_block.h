// The window state that a relaunched game takes over from the process that
// started it: sizes, position, styles, size limits and the full-screen
// flags. Every part of the engine reaches it through SharedRunnerBlock_Get.
//
// The block lives in this process's own memory; handing it to a new process
// (an inherited memory section named in the environment) belongs to the
// game-change path and is not built yet, so every start is a fresh one.
// Main thread only.
#pragma once

#include <cstdint>

struct PlatformWindow;

struct SharedRunnerBlock {
    int32_t clientWidth = 640;
    int32_t clientHeight = 480;
    int32_t windowWidth = 640;
    int32_t windowHeight = 480;
    int32_t windowX = 0;
    int32_t windowY = 0;
    // Client size to restore when leaving full screen; -1 none.
    int32_t savedWindowedWidth = -1;
    int32_t savedWindowedHeight = -1;
    uint32_t createStyle = 0;
    uint32_t currentStyle = 0;
    uint32_t borderlessStyle = 0;
    uint32_t windowedStyle = 0;
    // Client-size limits while the user sizes the window; 0 or -1 for none.
    int32_t minWidth = -1;
    int32_t maxWidth = -1;
    int32_t minHeight = -1;
    int32_t maxHeight = -1;
    bool hasFocus = true;
    bool fullscreen = false;
    // Full screen is actually in force on the display.
    bool exclusiveActive = false;
    // Full screen is a borderless window over the display, restyled by the
    // window code itself rather than by a display reset.
    bool borderlessAllowed = false;
    PlatformWindow* window = nullptr;
    int32_t handOverCounter = 0;
};

SharedRunnerBlock& SharedRunnerBlock_Get();
// True for a first launch: the window is fitted to the screen rather than
// taken over from the block.
bool SharedRunnerBlock_IsNew();
void SharedRunnerBlock_SetNew(bool isNew);
// Back to the default record and a fresh start (tests).
void SharedRunnerBlock_Reset();
