#include "data/strings/string_functions.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "data/strings/string_case.h"

namespace {

inline uint32_t ByteAt(std::string_view text, size_t offset) { return static_cast<unsigned char>(text[offset]); }

int32_t LeadBytes(uint32_t lead)
{
    if (lead < 0x80) return 1;
    if ((lead & 0xF8) == 0xF0) return 4;
    if (lead & 0x20) return 3;
    return 2;
}

// Character starts are walked with these two; `index` counts characters.
struct Cursor {
    size_t offset = 0;
    int32_t index = 0;
};

inline void Step(std::string_view text, Cursor* cursor)
{
    cursor->offset += static_cast<size_t>(String_CharBytes(text, cursor->offset));
    ++cursor->index;
}

inline bool MatchesAt(std::string_view text, size_t offset, std::string_view needle)
{
    return offset + needle.size() <= text.size() &&
           std::memcmp(text.data() + offset, needle.data(), needle.size()) == 0;
}

// Positions before the first character count as the first.
inline int64_t ZeroBased(int32_t pos) { return pos <= 1 ? 0 : static_cast<int64_t>(pos) - 1; }

// A case mapping applied character by character: a character whose code
// point does not change keeps its own bytes (malformed ones included).
template <typename Map>
std::string MapCase(std::string_view text, Map map)
{
    std::string out;
    out.reserve(text.size());
    for (size_t offset = 0; offset < text.size();) {
        int32_t bytes = String_CharBytes(text, offset);
        uint32_t codePoint = String_DecodeAt(text, offset);
        uint32_t mapped = codePoint <= 0xFFFF && bytes == LeadBytes(ByteAt(text, offset)) ? map(codePoint) : codePoint;
        if (mapped == codePoint) out.append(text.substr(offset, static_cast<size_t>(bytes)));
        else out += String_FromCodePoint(mapped);
        offset += static_cast<size_t>(bytes);
    }
    return out;
}

}  // namespace

// --- Characters ---

int32_t String_CharBytes(std::string_view text, size_t offset)
{
    if (offset >= text.size()) return 0;
    auto bytes = static_cast<size_t>(LeadBytes(ByteAt(text, offset)));
    return static_cast<int32_t>(std::min(bytes, text.size() - offset));
}

int32_t String_CharCount(std::string_view text)
{
    int32_t count = 0;
    for (char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    return count;
}

size_t String_CharOffset(std::string_view text, int64_t index)
{
    Cursor cursor;
    while (cursor.index < index && cursor.offset < text.size()) Step(text, &cursor);
    return cursor.offset;
}

uint32_t String_DecodeAt(std::string_view text, size_t offset)
{
    int32_t bytes = String_CharBytes(text, offset);
    if (bytes == 0) return 0;
    uint32_t lead = ByteAt(text, offset);
    // A character cut short by the end of the text decodes from what is there.
    auto next = [&](int32_t i) { return i < bytes ? ByteAt(text, offset + static_cast<size_t>(i)) & 0x3F : 0u; };
    switch (LeadBytes(lead)) {
    case 1: return lead;
    case 4: return ((lead & 0x07) << 18) | (next(1) << 12) | (next(2) << 6) | next(3);
    case 3: return ((lead & 0x0F) << 12) | (next(1) << 6) | next(2);
    default: return ((lead & 0x1F) << 6) | next(1);
    }
}

std::string String_FromCodePoint(uint32_t c)
{
    char out[4];
    int n;
    if (c < 0x80) {
        out[0] = static_cast<char>(c);
        n = 1;
    } else if (c < 0x800) {
        out[0] = static_cast<char>(0xC0 | (c >> 6));
        out[1] = static_cast<char>(0x80 | (c & 0x3F));
        n = 2;
    } else if (c < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (c >> 12));
        out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (c & 0x3F));
        n = 3;
    } else {
        c &= 0x1FFFFF;
        out[0] = static_cast<char>(0xF0 | (c >> 18));
        out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out[3] = static_cast<char>(0x80 | (c & 0x3F));
        n = 4;
    }
    return std::string(out, static_cast<size_t>(n));
}

bool String_IsWhitespace(uint32_t c)
{
    if ((c >= 0x09 && c <= 0x0D) || c == 0x20) return true;
    if (c < 0x85) return false;
    switch (c) {
    case 0x0085:
    case 0x00A0:
    case 0x1680:
    case 0x180E:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x2060:
    case 0x3000:
    case 0xFEFF: return true;
    default: return c >= 0x2000 && c <= 0x200D;
    }
}

// --- Reading characters and bytes ---

std::string_view String_CharAt(std::string_view text, int32_t pos)
{
    size_t offset = String_CharOffset(text, ZeroBased(pos));
    return text.substr(offset, static_cast<size_t>(String_CharBytes(text, offset)));
}

int64_t String_OrdAt(std::string_view text, int32_t pos)
{
    int64_t index = ZeroBased(pos);
    Cursor cursor;
    while (cursor.index < index && cursor.offset < text.size()) Step(text, &cursor);
    if (cursor.offset < text.size()) return String_DecodeAt(text, cursor.offset);
    // At the end: one past the last character reads the terminator.
    return cursor.index == index ? 0 : -1;
}

int32_t String_ByteAt(std::string_view text, int32_t pos)
{
    if (text.empty()) return 0;
    int64_t index = std::min<int64_t>(ZeroBased(pos), static_cast<int64_t>(text.size()) - 1);
    return static_cast<int32_t>(ByteAt(text, static_cast<size_t>(index)));
}

bool String_SetByteAt(std::string* text, int32_t pos, int32_t value)
{
    if (pos < 1 || static_cast<size_t>(pos) > text->size()) return false;
    (*text)[static_cast<size_t>(pos) - 1] = static_cast<char>(value & 0xFF);
    // A zero byte ends the text.
    text->resize(std::strlen(text->c_str()));
    return true;
}

// --- Cutting and joining ---

std::string_view String_Copy(std::string_view text, int32_t pos, int32_t count)
{
    if (count <= 0) return {};
    size_t from = String_CharOffset(text, ZeroBased(pos));
    size_t to = from + String_CharOffset(text.substr(from), count);
    return text.substr(from, to - from);
}

bool String_Delete(std::string_view text, int32_t pos, int32_t count, std::string* out)
{
    int32_t n = String_CharCount(text);
    int64_t start = pos > 0 ? static_cast<int64_t>(pos) - 1 : pos;
    if (start < -static_cast<int64_t>(n) || start >= n) return false;
    start = start >= 0 ? std::min<int64_t>(start, n - 1) : std::max<int64_t>(start + n, 0);
    int64_t first;
    int64_t removed;
    if (count >= 0) {
        first = start;
        removed = std::min<int64_t>(count, n - start);
    } else {
        removed = std::min<int64_t>(-static_cast<int64_t>(count), start + 1);
        first = start - removed + 1;
    }
    size_t from = String_CharOffset(text, first);
    size_t to = from + String_CharOffset(text.substr(from), removed);
    out->reserve(text.size());
    out->assign(text.substr(0, from));
    out->append(text.substr(to));
    return true;
}

std::string String_Insert(std::string_view insert, std::string_view text, int32_t pos)
{
    size_t at = String_CharOffset(text, ZeroBased(pos));
    std::string out;
    out.reserve(text.size() + insert.size());
    out.append(text.substr(0, at));
    out.append(insert);
    out.append(text.substr(at));
    return out;
}

std::string String_Repeat(std::string_view text, int32_t count)
{
    std::string out;
    if (count <= 0 || text.empty()) return out;
    out.reserve(text.size() * static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) out.append(text);
    return out;
}

// --- Searching ---

int32_t String_Pos(std::string_view needle, std::string_view text) { return String_PosExt(needle, text, 1); }

int32_t String_PosExt(std::string_view needle, std::string_view text, int32_t start)
{
    if (start < 0) return 0;
    Cursor cursor;
    int64_t first = ZeroBased(start);
    while (cursor.index < first && cursor.offset < text.size()) Step(text, &cursor);
    if (needle.empty()) return cursor.index + 1;
    for (; cursor.offset + needle.size() <= text.size(); Step(text, &cursor))
        if (MatchesAt(text, cursor.offset, needle)) return cursor.index + 1;
    return 0;
}

int32_t String_LastPos(std::string_view needle, std::string_view text)
{
    if (needle.empty()) return String_CharCount(text);
    int32_t found = 0;
    for (Cursor cursor; cursor.offset + needle.size() <= text.size(); Step(text, &cursor))
        if (MatchesAt(text, cursor.offset, needle)) found = cursor.index + 1;
    return found;
}

int32_t String_LastPosExt(std::string_view needle, std::string_view text, int32_t start)
{
    if (start <= 0) return 0;
    // The search begins at start, or just after the last character when
    // start lies beyond it, and goes back to the first character.
    int64_t last = static_cast<int64_t>(start) - 1;
    int32_t found = 0;
    Cursor cursor;
    for (; cursor.index <= last; Step(text, &cursor)) {
        if (MatchesAt(text, cursor.offset, needle)) found = cursor.index + 1;
        if (cursor.offset >= text.size()) break;
    }
    return found;
}

int32_t String_Count(std::string_view needle, std::string_view text)
{
    if (needle.empty()) return String_CharCount(text);
    int32_t count = 0;
    for (Cursor cursor; cursor.offset + needle.size() <= text.size(); Step(text, &cursor))
        if (MatchesAt(text, cursor.offset, needle)) ++count;
    return count;
}

bool String_StartsWith(std::string_view text, std::string_view prefix) { return text.starts_with(prefix); }

bool String_EndsWith(std::string_view text, std::string_view suffix) { return text.ends_with(suffix); }

std::string String_Replace(std::string_view text, std::string_view needle, std::string_view replacement, bool all)
{
    if (needle.empty()) return std::string(text);
    std::string out;
    out.reserve(256);
    size_t copied = 0;
    size_t offset = 0;
    while (offset + needle.size() <= text.size()) {
        if (!MatchesAt(text, offset, needle)) {
            offset += static_cast<size_t>(String_CharBytes(text, offset));
            continue;
        }
        out.append(text.substr(copied, offset - copied));
        out.append(replacement);
        offset += needle.size();
        copied = offset;
        if (!all) break;
    }
    out.append(text.substr(copied));
    return out;
}

// --- Converting ---

std::string String_Lower(std::string_view text) { return MapCase(text, StringCase_ToLower); }

std::string String_Upper(std::string_view text) { return MapCase(text, StringCase_ToUpper); }

std::string String_Filter(std::string_view text, StringClass keep)
{
    std::string out;
    out.reserve(text.size());
    for (size_t offset = 0; offset < text.size();) {
        auto bytes = static_cast<size_t>(String_CharBytes(text, offset));
        uint32_t c = ByteAt(text, offset);
        bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        bool digit = c >= '0' && c <= '9';
        bool pass = keep == StringClass::Letters ? letter : keep == StringClass::Digits ? digit : (letter || digit);
        if (pass) out.append(text.substr(offset, bytes));
        offset += bytes;
    }
    return out;
}

std::string String_HashToNewline(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    bool afterBackslash = false;
    for (size_t offset = 0; offset < text.size();) {
        auto bytes = static_cast<size_t>(String_CharBytes(text, offset));
        char c = text[offset];
        if (c == '#') {
            if (afterBackslash) out.back() = '#';
            else out.append("\r\n");
            afterBackslash = false;
        } else {
            out.append(text.substr(offset, bytes));
            afterBackslash = c == '\\';
        }
        offset += bytes;
    }
    return out;
}

std::string String_FormatNumber(double value, int32_t total, int32_t decimals)
{
    // Absurd widths are bounded so that a script cannot ask for gigabytes.
    constexpr int32_t kMaxColumns = 1024;
    total = std::clamp(total, 0, kMaxColumns);
    decimals = std::clamp(decimals, 0, kMaxColumns);
    int width = total + decimals + (decimals > 0 ? 1 : 0);
    int length = std::snprintf(nullptr, 0, "%*.*f", width, decimals, value);
    if (length <= 0) return std::string();
    std::string out(static_cast<size_t>(length) + 1, '\0');
    std::snprintf(out.data(), out.size(), "%*.*f", width, decimals, value);
    out.resize(static_cast<size_t>(length));
    return out;
}

// --- Splitting and trimming ---

std::vector<std::string> String_Split(std::string_view text, const std::vector<std::string_view>& delimiters,
                                      bool removeEmpty, int32_t maxSplits)
{
    std::vector<std::string> parts;
    size_t shortest = 0;
    for (std::string_view d : delimiters)
        if (!d.empty() && (shortest == 0 || d.size() < shortest)) shortest = d.size();
    auto addPart = [&](size_t from, size_t to) {
        if (to > from || !removeEmpty) parts.emplace_back(text.substr(from, to - from));
    };
    size_t partStart = 0;
    int32_t splits = 0;
    size_t offset = 0;
    while (shortest != 0 && splits < maxSplits && offset + shortest <= text.size()) {
        size_t matched = 0;
        for (std::string_view d : delimiters) {
            if (!d.empty() && MatchesAt(text, offset, d)) {
                matched = d.size();
                break;
            }
        }
        if (matched == 0) {
            offset += static_cast<size_t>(String_CharBytes(text, offset));
            continue;
        }
        addPart(partStart, offset);
        offset += matched;
        partStart = offset;
        ++splits;
    }
    addPart(partStart, text.size());
    return parts;
}

std::string_view String_Trim(std::string_view text, bool start, bool end)
{
    size_t from = 0;
    if (start) {
        while (from < text.size() && String_IsWhitespace(String_DecodeAt(text, from)))
            from += static_cast<size_t>(String_CharBytes(text, from));
    }
    size_t to = text.size();
    if (end) {
        // Just after the last character that is not white space.
        to = from;
        for (size_t offset = from; offset < text.size();) {
            auto bytes = static_cast<size_t>(String_CharBytes(text, offset));
            if (!String_IsWhitespace(String_DecodeAt(text, offset))) to = offset + bytes;
            offset += bytes;
        }
    }
    return text.substr(from, to - from);
}

std::string_view String_TrimTexts(std::string_view text, const std::vector<std::string_view>& trims, bool start,
                                  bool end)
{
    auto matchAtStart = [&]() -> size_t {
        for (std::string_view t : trims)
            if (!t.empty() && text.starts_with(t)) return t.size();
        return 0;
    };
    auto matchAtEnd = [&]() -> size_t {
        for (std::string_view t : trims)
            if (!t.empty() && text.ends_with(t)) return t.size();
        return 0;
    };
    if (start)
        while (size_t n = matchAtStart()) text.remove_prefix(n);
    if (end)
        while (size_t n = matchAtEnd()) text.remove_suffix(n);
    return text;
}
