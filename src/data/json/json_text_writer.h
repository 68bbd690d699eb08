// JSON text written straight from values, in exactly the layout json-c's
// printer gives a tree of the same values: the same escapes (slashes too,
// other control characters as \u00xx), doubles as "%.17g" with ".0" added to
// a whole number, and the same white space for the plain, spaced and pretty
// forms. Writing text this way needs no tree of nodes for every value.
//
// Containers nest through Open/Close; every member or element starts with
// Item (the comma, line break and indent), an object's members then write
// their Key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class JsonTextWriter {
public:
    // `flags` are json-c's JSON_C_TO_STRING_* flags.
    explicit JsonTextWriter(int flags, int32_t level = 0) : m_flags(flags), m_level(level) {}

    std::string& Text() { return m_text; }
    int Flags() const { return m_flags; }
    int32_t Level() const { return m_level; }

    void Null() { m_text.append("null", 4); }
    void Bool(bool value) { value ? m_text.append("true", 4) : m_text.append("false", 5); }
    void Integer(int64_t value);
    // Finite doubles; NaN and the infinities print as json-c prints them.
    void Double(double value);
    void String(const char* text, size_t length);

    // '{' or '['.
    void Open(char bracket);
    // Before each member or element; `first` tells whether it is the first.
    void Item(bool first);
    // An object member's name (up to its first NUL) and the colon.
    void Key(const char* name);
    // '}' or ']'; `empty` when no Item was written.
    void Close(char bracket, bool empty);
    // Text written by another writer of the same flags at this level.
    void Append(const std::string& text) { m_text.append(text); }

private:
    void Escaped(const char* text, size_t length);
    void Indent(int32_t level);

    std::string m_text;
    int m_flags;
    int32_t m_level;
};
