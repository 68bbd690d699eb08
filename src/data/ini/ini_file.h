// INI text files: sections of key/value pairs, read leniently and written in
// one fixed form:
//
//   [section]\r\n
//   key="value"\r\n
//
// Reading: blanks (tab, LF, CR, space) and comments ("#" or ";" to the end of
// the line) are skipped between tokens; a UTF-8 byte-order mark is ignored;
// anything in front of the first "[" is passed over; a section name runs to
// the next "]"; a key runs to the next "=" (so a line without one becomes part
// of the next key), trailing blanks, "#" and ";" cut; a value is either quoted
// (" or ') up to its closing quote or the line end, or runs up to the line end
// or a comment with trailing spaces and tabs cut. A key whose "=" is followed
// only by a line end or a comment is dropped. The first of repeated keys and
// of repeated sections wins (keys under a repeated header are dropped).
// Malformed text is never an error. A value holding a double quote cannot be
// written so that it reads back whole: it reads back cut at the quote.
//
// A file is found through the file sandbox: read from the save area when it
// exists there, else from the bundle; written to the save area, whole through
// a temporary file, so an interrupted write never leaves half a file. Changes
// stay in memory until the text is taken (ToText) while dirty.
#pragma once

#include <cstdint>
#include <map>
#include <string>

class IniFile {
public:
    struct Key {
        std::string value;
        int32_t order = 0;  // creation number within the section
    };
    struct Section {
        std::string name;
        int32_t id = 0;        // creation number within the file
        int32_t keyCount = 0;  // also the order number of the next key
        std::map<std::string, Key> keys;  // byte-wise order
    };

    // An INI without a path or text (open it from text with OpenFromText).
    IniFile() = default;
    // An INI over the named file; with loadNow the file is read and parsed at
    // once (bundleOnly: from the bundle alone). The name is kept as given and
    // mapped by the sandbox each time the file is read or written.
    IniFile(const char* path, bool loadNow, bool bundleOnly);
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    // Parses the text (null counts as empty); the INI keeps no path.
    void OpenFromText(const char* text);

    const Section* FindSection(const char* name) const;
    // The value text of the key, or null.
    const char* FindKey(const char* section, const char* key) const;
    // Stores the value (null: the empty text), creating section and key as
    // needed; false when the section or key name is missing. Section
    // "SYSTEM_COMMAND" stores nothing: its key "INI_FILE_FLUSH" with the value
    // "NOW" writes the file at once.
    bool SetValue(const char* section, const char* key, const char* value);
    bool DeleteKey(const char* section, const char* key);
    bool DeleteSection(const char* section);
    // The file's text, sections and keys in creation order (or, with
    // creationOrder false, in name order). When dirty and backed by a file,
    // the file is written first and the INI becomes clean; a failed write is
    // not reported.
    std::string ToText(bool creationOrder = true);

    // Calls f(const Section&) for every section in name order.
    template <typename F>
    void ForEachSection(F&& f) const
    {
        for (const auto& entry : m_sections) f(entry.second);
    }

    const std::string& Path() const { return m_path; }
    bool HasPath() const { return m_hasPath; }
    bool Dirty() const { return m_dirty; }
    int32_t SectionCount() const { return static_cast<int32_t>(m_sections.size()); }

private:
    // Loads the text from the sandbox; false when the file exists nowhere.
    bool Load(bool bundleOnly);
    void Parse();
    // Blanks and comments from the cursor; true when a line was counted.
    bool Skip();
    void ReadSectionHeader();
    // 0: no pair (the cursor is at the end or on "["); 1: a pair in key and
    // value; 2: a pair that is dropped.
    int ReadPair(std::string* key, std::string* value);
    Section* AddSection(const std::string& name);

    std::string m_path;
    bool m_hasPath = false;
    std::map<std::string, Section> m_sections;
    int32_t m_nextSectionId = 0;
    bool m_dirty = false;

    // Parse state; the text is dropped when parsing ends.
    std::string m_text;
    bool m_loaded = false;
    size_t m_cursor = 0;
    int32_t m_lines = 0;
    Section* m_current = nullptr;
};
