#include "assets/fonts/text_draw.h"

#include <cmath>
#include <memory>
#include <string>

#include "assets/fonts/builtin_font.h"
#include "assets/fonts/font.h"
#include "assets/fonts/font_table.h"
#include "data/containers/utf8_text.h"
#include "graphics/draw_state.h"
#include "runtime/console.h"
#include "runtime/memory_manager.h"
#include "runtime/stack_trace.h"

namespace {

struct TextState {
    int32_t font = -1;
    int32_t hAlign = 0;
    int32_t vAlign = 0;
    std::unique_ptr<CFontBK> defaultFont;
    CFontBK* current = nullptr;
};

TextState& State()
{
    static TextState state;
    return state;
}

CFontBK* DefaultFont()
{
    TextState& s = State();
    if (!s.defaultFont) s.defaultFont = Font_CreateBuiltin();
    return s.defaultFont.get();
}

// The script call stack as one line, innermost first.
std::string CallStackText()
{
    std::string text;
    for (const StackTraceFrame* f = StackTrace_Current(); f != nullptr; f = f->previous) {
        if (!text.empty()) text += ", ";
        text += f->name != nullptr ? f->name : "?";
        if (f->line >= 0) text += " (line " + std::to_string(f->line) + ")";
    }
    return text;
}

bool IsBreak(uint32_t c) { return c == 13 || c == 10; }

void AppendLine(TextLineList* list, TextLineNode**& tail, const uint32_t* codes)
{
    auto* node = static_cast<TextLineNode*>(MemoryManager_Alloc(sizeof(TextLineNode), __FILE__, __LINE__, true));
    node->codes = codes;
    *tail = node;
    tail = &node->next;
    ++list->count;
}

// Runs the drawing once, or twice with a drop shadow first, each pass inside
// the SDF shader set-up when the font draws from distance fields.
template <typename DrawPass>
void RunPasses(CFontBK* font, const FontEffects* effects, DrawPass draw)
{
    const FontEffects& fx = effects != nullptr ? *effects : font->m_effects;
    for (int pass = Font_NeedsShadowPass(font, effects) ? 0 : 1; pass < 2; ++pass) {
        const bool shadow = pass == 0;
        if (font->m_sdfEnabled) Font_BeginSDFShader(font, shadow, effects);
        draw(shadow, shadow ? fx.dropShadowOffsetX : 0.0f, shadow ? fx.dropShadowOffsetY : 0.0f);
        if (font->m_sdfEnabled) Font_EndSDFShader();
    }
}

int32_t HOffset(CFontBK* font, const uint32_t* line)
{
    const int32_t align = State().hAlign;
    if (align == 0) return 0;
    const int32_t w = font->TextWidth(line, 0);
    return align == 1 ? -(w / 2) : -w;
}

}  // namespace

void GR_Text_SetFont(int32_t index)
{
    if (Font_Exists(index)) {
        State().font = index;
        return;
    }
    DefaultFont();
    State().font = -1;
}

int32_t GR_Text_GetFont() { return State().font; }
void GR_Text_SetHAlign(int32_t value) { State().hAlign = value == 1 || value == 2 ? value : 0; }
void GR_Text_SetVAlign(int32_t value) { State().vAlign = value == 1 || value == 2 ? value : 0; }
int32_t GR_Text_GetHAlign() { return State().hAlign; }
int32_t GR_Text_GetVAlign() { return State().vAlign; }

CFontBK* GR_Text_SelectFont()
{
    TextState& s = State();
    CFontBK* font = Font_Lookup(s.font);
    s.current = font != nullptr ? font : DefaultFont();
    return s.current;
}

void GR_Text_ResetState()
{
    TextState& s = State();
    s.font = -1;
    s.hAlign = s.vAlign = 0;
    GR_Draw_SetColour(0x000000);  // the graphics module's start colour
    GR_Draw_SetAlpha(1.0);
}

void GR_Text_Free()
{
    TextState& s = State();
    s.defaultFont.reset();
    s.current = nullptr;
    GR_Text_ResetState();
}

void GR_Text_SplitLines(const char* text, int32_t maxWidth, TextLineList* list)
{
    TextLines_Free(list);
    const int32_t n = text != nullptr ? UTF8_Length(text) : 0;
    if (n <= 0) return;
    auto* buffer = static_cast<uint32_t*>(
        MemoryManager_Alloc(sizeof(uint32_t) * (static_cast<size_t>(n) + 1), __FILE__, __LINE__, false));
    const char* cursor = text;
    for (int32_t i = 0; i < n; ++i) buffer[i] = UTF8_GetChar(&cursor);
    buffer[n] = 0;
    list->codes = buffer;
    TextLineNode** tail = &list->first;

    const bool wrap = maxWidth >= 0;
    const int64_t width = wrap ? maxWidth : 10000000;
    CFontBK* font = GR_Text_SelectFont();
    int32_t start = 0, pos = 0;
    // Where the last line ended on a line break, and which one.
    int32_t breakAt = -1;
    uint32_t breakChar = 0;
    while (start < n) {
        int64_t w = 0;
        if (!wrap) {
            while (pos < n && !IsBreak(buffer[pos])) ++pos;
        } else {
            int32_t previous = -1;
            while (pos < n && buffer[pos] == ' ' && w < width) {
                w += font->GetKernedAdvance(previous, ' ');
                previous = ' ';
                ++pos;
            }
            previous = -1;
            while (pos < n && w < width && !IsBreak(buffer[pos])) {
                w += font->GetKernedAdvance(previous, buffer[pos]);
                previous = static_cast<int32_t>(buffer[pos]);
                ++pos;
            }
        }
        // CR LF and LF CR are one line break.
        if (pos < n && pos == breakAt + 1 && IsBreak(buffer[pos]) && IsBreak(breakChar) && buffer[pos] != breakChar) {
            breakAt = -1;
            breakChar = 0;
            start = ++pos;
            continue;
        }
        if (wrap && w > width) --pos;
        if (wrap && !IsBreak(buffer[pos])) {
            if (pos == start) {
                g_pErrorConsole->Output("string \"%s\" with width %d - unable to fit\ncallstack - %s\n", text,
                                        maxWidth, CallStackText().c_str());
                break;
            }
            if (pos != n && !Text_IsSpace(buffer[pos])) {
                int32_t k = pos - 1;
                while (k > start && !Text_IsSpace(buffer[k])) --k;
                if (k > start) {
                    pos = k;
                } else {
                    // A word wider than the width stays whole.
                    while (pos < n && !Text_IsSpace(buffer[pos])) ++pos;
                }
            }
            for (int32_t k = pos - 1; k > start && Text_IsSpace(buffer[k]); --k) buffer[k] = 0;
        }
        breakChar = pos < n ? buffer[pos] : 0;
        breakAt = pos;
        buffer[pos] = 0;
        AppendLine(list, tail, buffer + start);
        start = pos + 1;
        pos = start;
    }
}

void GR_Text_Draw(float x, float y, const char* text, int32_t separation, int32_t maxWidth)
{
    CFontBK* font = GR_Text_SelectFont();
    TextLineList lines{};
    GR_Text_SplitLines(text, maxWidth, &lines);
    if (lines.count > 0) {
        const int32_t n = lines.count;
        const int32_t h = font->TextHeight();
        const int32_t s = separation < 0 ? h : separation;
        if (State().vAlign == 1) y -= static_cast<float>(h / 2 + (s * (n - 1)) / 2);
        else if (State().vAlign == 2) y -= static_cast<float>(h + s * (n - 1));
        const uint32_t colour = GR_Draw_GetColour() & 0xFFFFFF;
        const auto alpha = static_cast<float>(GR_Draw_GetAlpha());
        RunPasses(font, nullptr, [&](bool, float dx, float dy) {
            int32_t i = 0;
            for (const TextLineNode* line = lines.first; line != nullptr; line = line->next, ++i) {
                if (line->codes[0] == 0) continue;
                font->Draw(x + dx + static_cast<float>(HOffset(font, line->codes)),
                           y + dy + static_cast<float>(i * s), line->codes, colour, alpha);
            }
        });
    }
    TextLines_Free(&lines);
}

void GR_Text_DrawColour(float x, float y, const char* text, int32_t separation, int32_t maxWidth, uint32_t c1,
                        uint32_t c2, uint32_t c3, uint32_t c4, float alpha)
{
    CFontBK* font = GR_Text_SelectFont();
    TextLineList lines{};
    GR_Text_SplitLines(text, maxWidth, &lines);
    if (lines.count > 0) {
        const int32_t n = lines.count;
        const int32_t s = separation < 0 ? font->TextHeight() : separation;
        if (State().vAlign == 1) y -= static_cast<float>((s * n) / 2);
        else if (State().vAlign == 2) y -= static_cast<float>(s * n);
        RunPasses(font, nullptr, [&](bool, float dx, float dy) {
            int32_t i = 0;
            for (const TextLineNode* line = lines.first; line != nullptr; line = line->next, ++i) {
                if (line->codes[0] == 0) continue;
                font->DrawColour(x + dx + static_cast<float>(HOffset(font, line->codes)),
                                 y + dy + static_cast<float>(i * s), line->codes, c1, c2, c3, c4, alpha);
            }
        });
    }
    TextLines_Free(&lines);
}

namespace {

template <typename DrawLine>
void DrawTransformedLines(float x, float y, const char* text, int32_t separation, int32_t maxWidth, float xs,
                          float ys, float angle, DrawLine drawLine)
{
    CFontBK* font = GR_Text_SelectFont();
    TextLineList lines{};
    GR_Text_SplitLines(text, maxWidth, &lines);
    if (lines.count > 0) {
        const auto n = static_cast<float>(lines.count);
        const float theta = angle * 3.1415927f / 180.0f;
        const float cs = std::cos(theta), sn = std::sin(theta);
        const auto s = static_cast<float>(separation < 0 ? font->TextHeight() : separation);
        const float dx = sn * ys * s, dy = cs * ys * s;
        if (State().vAlign == 1) {
            x -= n * dx * 0.5f;
            y -= n * dy * 0.5f;
        } else if (State().vAlign == 2) {
            x -= n * dx;
            y -= n * dy;
        }
        const float sx = xs * font->m_xScale, sy = ys * font->m_yScale;
        RunPasses(font, nullptr, [&](bool shadow, float ox, float oy) {
            float lx = x, ly = y;
            if (shadow) {
                lx += ox * sx * cs + oy * sy * sn;
                ly += -ox * sx * sn + oy * sy * cs;
            }
            for (const TextLineNode* line = lines.first; line != nullptr; line = line->next) {
                float a = 0;
                if (State().hAlign != 0) {
                    const auto w = static_cast<float>(font->TextWidth(line->codes, 0)) * xs;
                    a = State().hAlign == 1 ? -(w * 0.5f) : -w;
                }
                if (line->codes[0] != 0) drawLine(font, lx + a * cs, ly - a * sn, line->codes, sx, sy);
                lx += dx;
                ly += dy;
            }
        });
    }
    TextLines_Free(&lines);
}

}  // namespace

void GR_Text_DrawTransformed(float x, float y, const char* text, int32_t separation, int32_t maxWidth, float xScale,
                             float yScale, float angle)
{
    const uint32_t colour = GR_Draw_GetColour() & 0xFFFFFF;
    const auto alpha = static_cast<float>(GR_Draw_GetAlpha());
    DrawTransformedLines(x, y, text, separation, maxWidth, xScale, yScale, angle,
                         [&](CFontBK* font, float lx, float ly, const uint32_t* line, float sx, float sy) {
                             font->DrawTransformed(lx, ly, line, sx, sy, angle, colour, alpha);
                         });
}

void GR_Text_DrawTransformedColour(float x, float y, const char* text, int32_t separation, int32_t maxWidth,
                                   float xScale, float yScale, float angle, uint32_t c1, uint32_t c2, uint32_t c3,
                                   uint32_t c4, float alpha)
{
    DrawTransformedLines(x, y, text, separation, maxWidth, xScale, yScale, angle,
                         [&](CFontBK* font, float lx, float ly, const uint32_t* line, float sx, float sy) {
                             font->DrawTransformedColour(lx, ly, line, sx, sy, angle, c1, c2, c3, c4, alpha);
                         });
}

int32_t GR_Text_StringWidth(const char* text, int32_t maxWidth, float spacing)
{
    CFontBK* font = GR_Text_SelectFont();
    TextLineList lines{};
    GR_Text_SplitLines(text, maxWidth, &lines);
    int32_t widest = 0;
    bool any = false;
    for (const TextLineNode* line = lines.first; line != nullptr; line = line->next) {
        const int32_t w = font->TextWidth(line->codes, spacing);
        if (!any || w > widest) widest = w;
        any = true;
    }
    TextLines_Free(&lines);
    return widest;
}

int32_t GR_Text_StringHeight(const char* text, int32_t separation, int32_t maxWidth)
{
    CFontBK* font = GR_Text_SelectFont();
    TextLineList lines{};
    GR_Text_SplitLines(text, maxWidth, &lines);
    const int32_t n = lines.count;
    TextLines_Free(&lines);
    if (n == 0) return 0;
    const int32_t h = font->TextHeight();
    const int32_t s = separation < 0 ? h : separation;
    return h + s * (n - 1);
}
