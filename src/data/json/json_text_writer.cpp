#include "data/json/json_text_writer.h"

#include <json-c/json.h>

#include <charconv>
#include <cmath>
#include <cstring>

namespace {

bool Spaced(int flags) { return (flags & JSON_C_TO_STRING_SPACED) != 0 && (flags & JSON_C_TO_STRING_PRETTY) == 0; }
bool Pretty(int flags) { return (flags & JSON_C_TO_STRING_PRETTY) != 0; }

}  // namespace

void JsonTextWriter::Integer(int64_t value)
{
    char text[24];
    std::to_chars_result end = std::to_chars(text, text + sizeof text, value);
    m_text.append(text, static_cast<size_t>(end.ptr - text));
}

void JsonTextWriter::Double(double value)
{
    if (std::isnan(value)) {
        m_text.append("NaN");
        return;
    }
    if (std::isinf(value)) {
        m_text.append(value > 0 ? "Infinity" : "-Infinity");
        return;
    }
    // The same digits as printf's "%.17g" in the C locale.
    char text[40];
    std::to_chars_result end = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 17);
    size_t length = static_cast<size_t>(end.ptr - text);
    m_text.append(text, length);
    // A whole number keeps a decimal point, so it reads back as a double.
    if (std::memchr(text, '.', length) == nullptr && std::memchr(text, 'e', length) == nullptr)
        m_text.append(".0", 2);
}

void JsonTextWriter::String(const char* text, size_t length)
{
    m_text.push_back('"');
    Escaped(text, length);
    m_text.push_back('"');
}

void JsonTextWriter::Escaped(const char* text, size_t length)
{
    static const char kHex[] = "0123456789abcdef";
    const bool escapeSlash = (m_flags & JSON_C_TO_STRING_NOSLASHESCAPE) == 0;
    size_t start = 0;
    for (size_t i = 0; i < length; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        const char* escape = nullptr;
        switch (c) {
        case '\b': escape = "\\b"; break;
        case '\n': escape = "\\n"; break;
        case '\r': escape = "\\r"; break;
        case '\t': escape = "\\t"; break;
        case '\f': escape = "\\f"; break;
        case '"': escape = "\\\""; break;
        case '\\': escape = "\\\\"; break;
        case '/':
            if (escapeSlash) escape = "\\/";
            break;
        default: break;
        }
        if (escape == nullptr && c >= 0x20) continue;
        if (i > start) m_text.append(text + start, i - start);
        if (escape != nullptr) {
            m_text.append(escape, 2);
        } else {
            char unicode[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
            m_text.append(unicode, sizeof unicode);
        }
        start = i + 1;
    }
    if (length > start) m_text.append(text + start, length - start);
}

void JsonTextWriter::Indent(int32_t level)
{
    if (!Pretty(m_flags)) return;
    if (m_flags & JSON_C_TO_STRING_PRETTY_TAB) m_text.append(static_cast<size_t>(level), '\t');
    else m_text.append(static_cast<size_t>(level) * 2, ' ');
}

void JsonTextWriter::Open(char bracket)
{
    m_text.push_back(bracket);
    if (Pretty(m_flags)) m_text.push_back('\n');
    ++m_level;
}

void JsonTextWriter::Item(bool first)
{
    if (!first) {
        m_text.push_back(',');
        if (Pretty(m_flags)) m_text.push_back('\n');
    }
    if (Spaced(m_flags)) m_text.push_back(' ');
    Indent(m_level);
}

void JsonTextWriter::Key(const char* name)
{
    m_text.push_back('"');
    Escaped(name, std::strlen(name));
    if (m_flags & JSON_C_TO_STRING_SPACED) m_text.append("\": ", 3);
    else m_text.append("\":", 2);
}

void JsonTextWriter::Close(char bracket, bool empty)
{
    --m_level;
    if (Pretty(m_flags)) {
        if (!empty) m_text.push_back('\n');
        Indent(m_level);
    }
    if (Spaced(m_flags)) m_text.push_back(' ');
    m_text.push_back(bracket);
}
