#include "runtime/stack_trace.h"

namespace {
// Main thread only, like all script code.
StackTraceFrame* s_current = nullptr;
}  // namespace

StackTraceFrame* StackTrace_Push(StackTraceFrame* frame, const char* name, int32_t line)
{
    frame->previous = s_current;
    frame->name = name;
    frame->line = line;
    s_current = frame;
    return frame;
}

void StackTrace_Pop(StackTraceFrame* frame) { s_current = frame->previous; }

StackTraceFrame* StackTrace_Current() { return s_current; }

StackTraceFrame** StackTrace_CurrentAnchor() { return &s_current; }

int32_t StackTrace_Depth()
{
    int32_t depth = 0;
    for (const StackTraceFrame* frame = s_current; frame; frame = frame->previous) ++depth;
    return depth;
}
