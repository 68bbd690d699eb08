// Text items: a text laid out inside an optional frame with letter, line and
// paragraph spacing, horizontal alignment (justification included),
// vertical alignment and two ways of wrapping, into positioned lines; and the
// drawing of those lines with the SDF shadow pass. The layer code places the
// item and clips it to its frame.
#pragma once

#include <cstdint>

struct FontEffects;

struct TextItemLine {
    TextItemLine* next;
    const uint32_t* text;  // inside the list's buffer, 0-terminated
    float xOffset;
    float y;
    float justifyGap;  // added after every space when drawn
    float width;
    bool lastOfParagraph;
    int32_t wordCount;
};

struct TextItemLineList {
    TextItemLine* first;
    int32_t count;
    uint32_t* buffer;
};

void TextItemLines_Free(TextItemLineList* list);

// Alignment: low byte 0 left, 1 centre, 2 right, 3 justify; bits 8 and up
// 0 top, 1 middle, 2 bottom. A frame side of 0x7FFFFFFF has no limit. Wrap
// mode 1 breaks a word wider than the frame; any other keeps it whole.
void GR_Text_LayoutLines(const char* text, TextItemLineList* list, int32_t frameWidth, int32_t frameHeight,
                         int32_t alignment, bool framed, int32_t wrapMode, float letterSpacing, float lineSpacing,
                         float paragraphSpacing, float* outWidth, float* outHeight);
void GR_Text_MeasureWithFont(const char* text, int32_t font, float letterSpacing, float lineSpacing,
                             float paragraphSpacing, float* outWidth, float* outHeight);
void GR_Text_LayoutWithFont(const char* text, int32_t font, int32_t frameWidth, bool framed, int32_t wrapMode,
                            float letterSpacing, float lineSpacing, float paragraphSpacing, float* outWidth,
                            float* outHeight);
void GR_Text_DrawItemLines(float x, float y, const TextItemLineList* list, float letterSpacing,
                           const FontEffects* effects, bool lineBox);
// The name the layer code draws text items by.
inline void GR_Text_DrawLines(float x, float y, const TextItemLineList* list, float letterSpacing,
                              const FontEffects* effects, bool lineBox)
{
    GR_Text_DrawItemLines(x, y, list, letterSpacing, effects, lineBox);
}
