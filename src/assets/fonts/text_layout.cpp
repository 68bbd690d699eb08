#include "assets/fonts/text_layout.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "assets/fonts/font.h"
#include "assets/fonts/text_draw.h"
#include "data/containers/utf8_text.h"
#include "graphics/draw_state.h"
#include "runtime/memory_manager.h"

namespace {

bool IsBreak(uint32_t c) { return c == 13 || c == 10; }

struct Builder {
    TextItemLineList* list;
    std::vector<std::pair<int32_t, TextItemLine>> lines;  // start index, fields

    void Add(int32_t start, float width, int32_t words, float y)
    {
        TextItemLine line{};
        line.width = width;
        line.wordCount = words;
        line.y = y;
        lines.emplace_back(start, line);
    }
};

}  // namespace

void TextItemLines_Free(TextItemLineList* list)
{
    if (list == nullptr) return;
    for (TextItemLine* line = list->first; line != nullptr;) {
        TextItemLine* next = line->next;
        MemoryManager_Free(line);
        line = next;
    }
    list->first = nullptr;
    list->count = 0;
    MemoryManager_Free(list->buffer);
    list->buffer = nullptr;
}

void GR_Text_LayoutLines(const char* text, TextItemLineList* list, int32_t frameWidth, int32_t frameHeight,
                         int32_t alignment, bool framed, int32_t wrapMode, float letterSpacing, float lineSpacing,
                         float paragraphSpacing, float* outWidth, float* outHeight)
{
    TextItemLines_Free(list);
    CFontBK* font = GR_Text_SelectFont();
    const int32_t n = text != nullptr ? UTF8_Length(text) : 0;
    const size_t capacity = (framed && wrapMode == 1 ? 2 * static_cast<size_t>(n) : static_cast<size_t>(n)) + 1;
    auto* buf = static_cast<uint32_t*>(MemoryManager_Alloc(capacity * sizeof(uint32_t), __FILE__, __LINE__, true));
    list->buffer = buf;
    const char* cursor = text;
    for (int32_t i = 0; i < n; ++i) buf[i] = UTF8_GetChar(&cursor);
    buf[n] = 0;
    int32_t used = n + 1;  // units in use, the final 0 included

    // Paragraph starts; every break becomes 0 (a CR LF or LF CR pair both).
    std::vector<int32_t> paragraphs;
    int32_t start = 0;
    for (int32_t i = 0; i < n; ++i) {
        if (!IsBreak(buf[i])) continue;
        const uint32_t c = buf[i];
        buf[i] = 0;
        if (i + 1 < n && IsBreak(buf[i + 1]) && buf[i + 1] != c) buf[++i] = 0;
        paragraphs.push_back(start);
        start = i + 1;
    }
    if (start < n) paragraphs.push_back(start);

    const auto u = static_cast<float>(font->m_lineHeight);
    const float sw = static_cast<float>(font->GetAdvance(' ')) * font->m_xScale;
    const float gap = sw + letterSpacing;
    const auto fw = static_cast<float>(frameWidth);
    float total = 0, widest = 0;
    Builder lines{list, {}};
    auto add = [&](int32_t at, float width, int32_t words) {
        lines.Add(at, width, words, total);
        widest = std::max(widest, width);
        total += u + lineSpacing;
    };
    // Inserts a 0 at the position, moving the rest of the buffer up.
    auto insertZero = [&](int32_t at) {
        std::memmove(buf + at + 1, buf + at, static_cast<size_t>(used - at) * sizeof(uint32_t));
        buf[at] = 0;
        ++used;
        for (int32_t& p : paragraphs)
            if (p >= at) ++p;
    };

    if (!framed) {
        for (size_t p = 0; p < paragraphs.size(); ++p) {
            const int32_t s = paragraphs[p];
            add(s, static_cast<float>(font->TextWidth(buf + s, letterSpacing)), 0);
        }
        if (!lines.lines.empty()) lines.lines.back().second.lastOfParagraph = true;
        if (!paragraphs.empty()) total += paragraphSpacing;
    } else {
        for (size_t p = 0; p < paragraphs.size(); ++p) {
            int32_t i = paragraphs[p];
            while (buf[i] == ' ') ++i;
            if (buf[i] == 0) {
                total += u + lineSpacing + paragraphSpacing;
                continue;
            }
            const size_t firstLine = lines.lines.size();
            int32_t lineStart = i, lastWordEnd = i;
            float G = 0;
            int32_t c = 0;
            while (buf[i] != 0) {
                const int32_t ws = i;
                while (buf[i] != 0 && buf[i] != ' ') ++i;
                const float L = font->MeasureRun(buf + ws, i - ws, letterSpacing);
                const bool fits = c == 0 ? !(fw < L + G) : !(fw < L + G + sw);
                if (fits) {
                    G += L + (c > 0 ? gap : 0);
                    ++c;
                } else if (wrapMode == 1 && L > fw) {
                    if (c > 0) {
                        buf[lastWordEnd] = 0;
                        add(lineStart, G, c);
                    }
                    // Cut the word into pieces of at most the frame width.
                    int32_t pieceStart = ws;
                    float w = 0;
                    int32_t previous = -1;
                    for (int32_t k = ws; k < i; ++k) {
                        const float advance =
                            static_cast<float>(font->GetKernedAdvance(previous, buf[k])) * font->m_xScale +
                            static_cast<float>(static_cast<int32_t>(letterSpacing));
                        if (k > pieceStart && w + advance > fw) {
                            insertZero(k);
                            add(pieceStart, w, 1);
                            ++i;
                            pieceStart = k + 1;
                            k = pieceStart;
                            w = 0;
                            previous = -1;
                            const float first =
                                static_cast<float>(font->GetKernedAdvance(-1, buf[k])) * font->m_xScale +
                                static_cast<float>(static_cast<int32_t>(letterSpacing));
                            w = first;
                            previous = static_cast<int32_t>(buf[k]);
                            continue;
                        }
                        w += advance;
                        previous = static_cast<int32_t>(buf[k]);
                    }
                    lineStart = pieceStart;
                    c = 1;
                    G = w;
                } else if (c > 0) {
                    buf[lastWordEnd] = 0;
                    add(lineStart, G, c);
                    lineStart = ws;
                    c = 1;
                    G = L;
                } else {
                    // Alone and too wide: a line of its own.
                    const bool end = buf[i] == 0;
                    buf[i] = 0;
                    add(ws, L, 1);
                    c = 0;
                    G = 0;
                    if (end) break;
                    ++i;
                    while (buf[i] == ' ') ++i;
                    lineStart = i;
                    lastWordEnd = i;
                    continue;
                }
                lastWordEnd = i;
                if (buf[i] == ' ') {
                    // A run of spaces counts, and is drawn, as one.
                    int32_t run = 1;
                    while (buf[i + run] == ' ') ++run;
                    if (run > 1) {
                        int32_t end = i + run;
                        while (buf[end] != 0) ++end;
                        std::memmove(buf + i + 1, buf + i + run, static_cast<size_t>(end - (i + run) + 1) * sizeof(uint32_t));
                    }
                    ++i;
                }
            }
            if (c > 0) {
                int32_t words = 0;
                for (int32_t k = lineStart; buf[k] != 0; ++k)
                    if (buf[k] != ' ' && (k == lineStart || buf[k - 1] == ' ')) ++words;
                add(lineStart, font->MeasureRun(buf + lineStart, 0x7FFFFFFF, letterSpacing), words);
            }
            if (lines.lines.size() > firstLine) lines.lines.back().second.lastOfParagraph = true;
            total += paragraphSpacing;
        }
    }
    const float height = total - lineSpacing - paragraphSpacing;

    const int32_t vertical = alignment >> 8;
    float d = 0;
    if (framed && vertical == 1) d = (static_cast<float>(frameHeight) - height) * 0.5f;
    else if (framed && vertical == 2) d = static_cast<float>(frameHeight) - height;
    const int32_t horizontal = alignment & 0xFF;
    TextItemLine** tail = &list->first;
    for (auto& [at, fields] : lines.lines) {
        fields.y += d;
        const float space = (framed ? fw : widest) - fields.width;
        if (horizontal == 2) fields.xOffset = space;
        else if (horizontal == 1) fields.xOffset = space * 0.5f;
        else if (horizontal == 3 && !fields.lastOfParagraph && fields.wordCount > 1)
            fields.justifyGap = space / static_cast<float>(fields.wordCount - 1);
        auto* line = static_cast<TextItemLine*>(MemoryManager_Alloc(sizeof(TextItemLine), __FILE__, __LINE__, true));
        *line = fields;
        line->text = buf + at;
        *tail = line;
        tail = &line->next;
        ++list->count;
    }
    if (outWidth != nullptr) *outWidth = widest;
    if (outHeight != nullptr) *outHeight = height;
}

void GR_Text_MeasureWithFont(const char* text, int32_t font, float letterSpacing, float lineSpacing,
                             float paragraphSpacing, float* outWidth, float* outHeight)
{
    const int32_t remembered = GR_Text_GetFont();
    GR_Text_SetFont(font);
    TextItemLineList list{};
    GR_Text_LayoutLines(text, &list, 0x7FFFFFFF, 0x7FFFFFFF, 0, false, 0, letterSpacing, lineSpacing,
                        paragraphSpacing, outWidth, outHeight);
    GR_Text_SetFont(remembered);
    TextItemLines_Free(&list);
}

void GR_Text_LayoutWithFont(const char* text, int32_t font, int32_t frameWidth, bool framed, int32_t wrapMode,
                            float letterSpacing, float lineSpacing, float paragraphSpacing, float* outWidth,
                            float* outHeight)
{
    const int32_t remembered = GR_Text_GetFont();
    GR_Text_SetFont(font);
    TextItemLineList list{};
    GR_Text_LayoutLines(text, &list, frameWidth, 0x7FFFFFFF, 0, framed, wrapMode, letterSpacing, lineSpacing,
                        paragraphSpacing, outWidth, outHeight);
    GR_Text_SetFont(remembered);
    TextItemLines_Free(&list);
}

void GR_Text_DrawItemLines(float x, float y, const TextItemLineList* list, float letterSpacing,
                           const FontEffects* effects, bool lineBox)
{
    CFontBK* font = GR_Text_SelectFont();
    const FontEffects& fx = effects != nullptr ? *effects : font->m_effects;
    const uint32_t colour = GR_Draw_GetColour() & 0xFFFFFF;
    const auto alpha = static_cast<float>(GR_Draw_GetAlpha());
    for (int pass = Font_NeedsShadowPass(font, effects) ? 0 : 1; pass < 2; ++pass) {
        const bool shadow = pass == 0;
        const float ox = shadow ? fx.dropShadowOffsetX : 0, oy = shadow ? fx.dropShadowOffsetY : 0;
        if (font->m_sdfEnabled) Font_BeginSDFShader(font, shadow, effects);
        for (const TextItemLine* line = list->first; line != nullptr; line = line->next)
            if (line->text != nullptr && line->text[0] != 0)
                font->DrawItemLine(x + ox + line->xOffset, y + oy + line->y, line->text, colour, alpha, letterSpacing,
                                   line->justifyGap, lineBox);
        if (font->m_sdfEnabled) Font_EndSDFShader();
    }
}
