// Runtime control from scripts: the game speed, debug messages, the debug
// overlay's switches and debug_event's commands.
#pragma once

#include <cstdint>

#include "runtime/builtin_signature.h"

// The overlay's window bits: bit 30 shows the overlay, bit 1 is the FPS
// window and bit 2 the log window.
struct DebugOverlayState {
    uint32_t openBits = 0;
    uint32_t collapsedBits = 0;
    float scale = 1.0f;
    float alpha = 1.0f;
    bool gamepadNavigation = true;
    int32_t gamepadIndex = -1;
};
DebugOverlayState& DebugOverlay_State();

// The switches debug_event sets for the readers that honour them.
struct DebugSwitches {
    bool vmTrace = false;
    bool ignoreBadReferences = false;
    bool breakOnError = false;
    bool presentRestart = false;
    bool presentDoNotWait = false;
};
DebugSwitches& Debug_Switches();
// Puts the overlay state and the switches back to their start values.
void RuntimeControl_Reset();

// Prints a value's text on the main console, a long text in pieces of
// 1,023 characters, and hands it to a connected debugger.
void Debug_PrintValue(const RValue* value);
// Queues a text of the kind for the connected debugger; without one it
// queues nothing.
void Debug_AddMessage(int32_t kind, const char* text);

// The process's private memory in bytes, or -1 when it cannot be read.
using UsedMemoryReader = int64_t (*)();
// Tests replace the reader; null restores the system's.
void Debug_SetUsedMemoryReader(UsedMemoryReader reader);

void F_GameSetSpeed(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_GameGetSpeed(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ShowDebugMessage(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ShowDebugMessageExt(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ShowDebugOverlay(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IsDebugOverlayOpen(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ShowDebugLog(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DebugEvent(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DebugGetCallstack(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_WindowPostMessage(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
