// Turning a drawn frame into a presented one: Flip (blit, pace, present,
// display watch), the two pacing routines that hold the frame rate to the
// game speed, the reaction to a present's result, and the display reset
// that applies a new window size or mode and rebuilds the back buffer.
//
// GL offers no vertical-blank waits or frame statistics: vertical-blank
// pacing (method 3) falls back to sleep-based pacing at its first use, the
// frame statistics answer -1, and method 2 with vertical sync presents with
// swap interval 1. Main thread only.
#pragma once

#include <cstdint>

struct PresentationState {
    int32_t gameSpeed = 60;      // set each frame by the frame loop
    bool allowFrameSleep = true;  // set each frame by the frame loop
    float composeRate = 60.0f;
    float refreshRate = 60.0f;
    int64_t lastFrameTime = -1;
    int64_t previousFrameTime = -1;
    int64_t drift = 0;
    double fraction = 0.0;
    int32_t pacedFrames = 0;
    int64_t presentWait = 0;
    int32_t presentCount = 0;
    int32_t lastMonitor = 0;  // 0 none remembered
    bool flippedThisFrame = true;
    bool presentRestart = true;
    bool presentDoNotWait = true;
    bool vsyncTimingFailed = false;
    int64_t vblankWaits[60] = {};
    int32_t vblankWrite = 0;
    int32_t vblankRead = 0;
    int32_t badWaits = 0;
    int32_t lastPresentCount = -1;
    int64_t lastSyncTime = -1;
    int64_t vblankInterval = 0;
    int64_t lastVblankTime = -1;
    int32_t syncOverrides = 0;  // frames whose vsync interval a late frame turned into 0
    // What the last present asked for (interval, then the present flags:
    // 4 restart, 8 do-not-wait, 0x200 tearing).
    int32_t lastInterval = 0;
    uint32_t lastFlags = 0;
};
PresentationState& Presentation_State();
void Presentation_ResetState();
// Forgets the frame-statistics baselines (a new back buffer).
void Presentation_ResetFrameStatistics();

bool Flip();
void GR_D3D_BlitBackBuffer();
void GR_D3D_PresentSwapChain();
bool FramePacing_Sleep();
bool FramePacing_VBlank();
void GR_D3D_WaitForVBlanks(int32_t count);
// The measured vertical-blank interval in microseconds, or -1 (always here:
// no frame statistics). Display_MeasuredInterval is the frame loop's name.
int64_t GR_D3D_UpdateFrameStatistics();
inline int64_t Display_MeasuredInterval() { return GR_D3D_UpdateFrameStatistics(); }
void HandleDeviceLost(uint32_t hr);
void GraphicsResetM();
bool GR_D3D_Reset();
// Resizes the window to the pending size without a display reset (the
// frame loop's step while the reset countdown is above 1).
void GR_ApplyPendingWindowSize();
inline void Display_ResetStep() { GR_ApplyPendingWindowSize(); }

// The blit of the window-sized colour target onto the back buffer is drawn
// by the batch and texture code; they install it here.
using BackBufferBlit = void (*)();
void Presentation_SetBlit(BackBufferBlit blit);
