// The script call stack. Every compiled function pushes a frame that lives in
// its own native stack frame, updates the frame's line before each statement
// and pops it on every exit, normal or by exception. Error reports, the
// exception's stack trace and warnings read the chain from the current frame
// outward (innermost first).
#pragma once

#include <cstdint>

struct StackTraceFrame {
    StackTraceFrame* previous;  // the frame that was current before this one
    const char* name;           // the compiled function's full name (a constant text)
    int32_t line;               // the statement being executed; -1 for a built-in frame
};

// Fills the frame, links it in front of the current frame and makes it
// current; returns the frame.
StackTraceFrame* StackTrace_Push(StackTraceFrame* frame, const char* name, int32_t line);
// Makes the frame's previous frame current.
void StackTrace_Pop(StackTraceFrame* frame);

// The innermost frame, or null outside compiled code.
StackTraceFrame* StackTrace_Current();
// The address of the current-frame pointer, as the compiled code hands it to
// the engine.
StackTraceFrame** StackTrace_CurrentAnchor();
// Makes the engine read and write the chain through the compiled code's
// current-frame pointer (the anchor its descriptor hands over); null goes back
// to the engine's own pointer. A frame chain in progress stays where it was.
void StackTrace_SetAnchor(StackTraceFrame** anchor);
// The number of frames on the chain.
int32_t StackTrace_Depth();
