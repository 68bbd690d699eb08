// The option file "options.ini" beside the data file: sections of
// "key=value" lines. Only the keys the start-up applies are read here; the
// INI built-ins of the game have their own reader.
#pragma once

#include <map>
#include <string>

class OptionFile {
public:
    // Parses INI text: "[section]" lines, "key=value" lines (spaces around
    // both trimmed), ";" and "#" comment lines. Section and key names match
    // exactly. A later duplicate key wins.
    void Parse(const std::string& text);
    bool Load(const char* path);
    // The value of a key, or null.
    const std::string* Find(const std::string& section, const std::string& key) const;
    // The key in any section (the first section, in file order, holding it).
    const std::string* FindAnySection(const std::string& key) const;

private:
    std::map<std::string, std::map<std::string, std::string>> m_sections;
    std::map<std::string, int> m_order;
};

// A boolean value: "True" true, "False" false, otherwise whether the leading
// integer (optional sign and digits, 0 when none) is not 0.
bool OptionFile_ReadBool(const std::string& value);
