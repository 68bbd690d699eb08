#include "runner/option_file.h"

#include <fstream>
#include <sstream>

#include "runner/command_line.h"

namespace {

std::string Trim(const std::string& s)
{
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

}  // namespace

void OptionFile::Parse(const std::string& text)
{
    m_sections.clear();
    m_order.clear();
    std::istringstream in(text);
    std::string line;
    std::string section;
    while (std::getline(in, line)) {
        std::string t = Trim(line);
        if (t.empty() || t[0] == ';' || t[0] == '#') continue;
        if (t[0] == '[') {
            size_t close = t.find(']');
            section = Trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
            if (!m_order.count(section)) m_order[section] = static_cast<int>(m_order.size());
            continue;
        }
        size_t eq = t.find('=');
        if (eq == std::string::npos) continue;
        if (!m_order.count(section)) m_order[section] = static_cast<int>(m_order.size());
        m_sections[section][Trim(t.substr(0, eq))] = Trim(t.substr(eq + 1));
    }
}

bool OptionFile::Load(const char* path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    std::ostringstream text;
    text << file.rdbuf();
    Parse(text.str());
    return true;
}

const std::string* OptionFile::Find(const std::string& section, const std::string& key) const
{
    auto s = m_sections.find(section);
    if (s == m_sections.end()) return nullptr;
    auto k = s->second.find(key);
    return k == s->second.end() ? nullptr : &k->second;
}

const std::string* OptionFile::FindAnySection(const std::string& key) const
{
    const std::string* found = nullptr;
    int best = 0;
    for (const auto& [name, keys] : m_sections) {
        auto k = keys.find(key);
        if (k == keys.end()) continue;
        int order = m_order.at(name);
        if (found == nullptr || order < best) {
            found = &k->second;
            best = order;
        }
    }
    return found;
}

bool OptionFile_ReadBool(const std::string& value)
{
    if (value == "True") return true;
    if (value == "False") return false;
    return Runner_ParseLeadingInt(value.c_str()) != 0;
}
