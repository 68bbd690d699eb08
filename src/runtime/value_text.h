// The text form of a value, in one place: error messages, string arguments
// that receive a non-string, and every text built from values go through
// RValue_AppendText.
//
// The growable text of RValue_AppendText is three variables owned by the
// caller: the write position, the start of the block and its capacity in
// bytes. The block is a memory-manager block (or null with capacity 0) and is
// reallocated as the text grows; the text is kept NUL-terminated at the write
// position, and the position advances past the text, not past the NUL.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/rvalue.h"

void RValue_AppendText(char** position, char** start, int32_t* capacity, const RValue* value);
// Appends a NUL-terminated text under the same growth rule; null appends nothing.
void Text_AppendCString(char** position, char** start, int32_t* capacity, const char* text);

// A growable text owned by its user; an empty builder has no block. Usable as
// a plain struct: `TextBuilder b{};` ... `b.Free();`.
struct TextBuilder {
    char* text = nullptr;
    int32_t capacity = 0;
    int32_t length = 0;

    // Makes room for n more bytes and returns the write position (text +
    // length); null only when memory ran out.
    char* Reserve(int32_t n);
    // Appends the text of a value.
    void AppendValue(const RValue* value);
    // Frees the block and clears the builder.
    void Free();
    // The text so far ("" for an empty builder).
    const char* Text() const { return text ? text : ""; }
};

// Reserve for a builder whose block comes from the system heap (malloc)
// instead of the memory manager; such a builder is freed with SysText_Free.
char* SysText_Reserve(TextBuilder* builder, int32_t n);
void SysText_Free(TextBuilder* builder);

// The set of arrays and objects whose text is being written at the moment,
// kept to stop self-containing values from recursing forever. The JSON
// conversion of values shares it. Insert returns the position of the entry
// (-1 when memory ran out); Remove of a pointer that is not there is reported
// on the debug console and changes nothing.
int32_t TextVisited_Insert(const void* pointer);
bool TextVisited_Contains(const void* pointer);
void TextVisited_Remove(int32_t position, const void* pointer);
int32_t TextVisited_Count();

// Arrays and objects being written right now; strings are quoted while it is
// above zero.
extern int32_t g_TextNestingCount;
// Raised on entry to RValue_AppendText and lowered on exit; also raised by
// writers that call RValue_AppendText for nested values of their own.
extern int32_t g_TextDepthCount;

// The text of a value as a std::string, for engine code and tests.
std::string RValue_ToDisplayText(const RValue* value);
