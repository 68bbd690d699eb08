#include "runtime/stack_trace.h"

namespace {
// Main thread only, like all script code.
StackTraceFrame* s_own = nullptr;
StackTraceFrame** s_anchor = &s_own;
}  // namespace

StackTraceFrame* StackTrace_Push(StackTraceFrame* frame, const char* name, int32_t line)
{
    frame->previous = *s_anchor;
    frame->name = name;
    frame->line = line;
    *s_anchor = frame;
    return frame;
}

void StackTrace_Pop(StackTraceFrame* frame) { *s_anchor = frame->previous; }

StackTraceFrame* StackTrace_Current() { return *s_anchor; }

StackTraceFrame** StackTrace_CurrentAnchor() { return s_anchor; }

void StackTrace_SetAnchor(StackTraceFrame** anchor) { s_anchor = anchor ? anchor : &s_own; }

int32_t StackTrace_Depth()
{
    int32_t depth = 0;
    for (const StackTraceFrame* frame = *s_anchor; frame; frame = frame->previous) ++depth;
    return depth;
}
