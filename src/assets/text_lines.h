// Lists of text lines that the text drawing routines build when they break a
// text into lines.
#pragma once

#include <cstdint>

struct TextLineNode {
    TextLineNode* next;  // first field: the chain
    const char* start;   // the line's first byte inside the list's text
    int32_t length;      // in bytes
    float width;         // in pixels
    const uint32_t* codes;  // the line's code points inside the list's code buffer, 0-terminated
};

struct TextLineList {
    TextLineNode* first;
    int32_t count;
    char* text;  // the text the lines point into
    uint32_t* codes;  // the decoded text the lines' code points point into
};

// Frees every node along the chain, the text and the codes (memory-manager
// blocks) and clears the list.
void TextLines_Free(TextLineList* list);
