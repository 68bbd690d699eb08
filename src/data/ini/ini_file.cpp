#include "data/ini/ini_file.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "data/files/file_sandbox.h"
#include "runtime/memory_manager.h"

namespace {

constexpr const char* kSystemSection = "SYSTEM_COMMAND";
constexpr const char* kFlushKey = "INI_FILE_FLUSH";
constexpr const char* kFlushValue = "NOW";

bool IsBlank(char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }
bool IsCommentStart(char c) { return c == '#' || c == ';'; }
bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

}  // namespace

IniFile::IniFile(const char* path, bool loadNow, bool bundleOnly)
{
    if (path != nullptr) {
        m_path = path;
        m_hasPath = true;
    }
    if (loadNow && Load(bundleOnly)) Parse();
}

void IniFile::OpenFromText(const char* text)
{
    m_text = text != nullptr ? text : "";
    m_loaded = true;
    Parse();
}

bool IniFile::Load(bool bundleOnly)
{
    if (!m_hasPath) return false;
    int32_t length = 0;
    const char* name = m_path.c_str();
    char* block = bundleOnly ? File_LoadFromBundle(name, &length) : File_LoadExisting(name, &length);
    if (block == nullptr) return false;
    m_text.assign(block, static_cast<size_t>(length));
    MemoryManager_Free(block);
    m_loaded = true;
    return true;
}

// --- Parsing ---

bool IniFile::Skip()
{
    const int32_t before = m_lines;
    const size_t end = m_text.size();
    while (m_cursor < end) {
        char c = m_text[m_cursor];
        if (IsCommentStart(c)) {
            while (m_cursor < end && !IsLineEnd(m_text[m_cursor])) ++m_cursor;
            ++m_lines;
        } else if (IsBlank(c)) {
            if (c == '\n') ++m_lines;
            ++m_cursor;
        } else {
            break;
        }
    }
    return m_lines != before;
}

IniFile::Section* IniFile::AddSection(const std::string& name)
{
    auto [it, inserted] = m_sections.try_emplace(name);
    if (!inserted) return nullptr;
    it->second.name = name;
    it->second.id = m_nextSectionId++;
    return &it->second;
}

void IniFile::ReadSectionHeader()
{
    // The cursor is on "[".
    size_t close = m_text.find(']', m_cursor + 1);
    if (close == std::string::npos) {
        m_current = nullptr;
        m_cursor = m_text.size();
        return;
    }
    std::string name = m_text.substr(m_cursor + 1, close - m_cursor - 1);
    m_cursor = close + 1;
    // A repeated header keeps the first section; what follows it is dropped.
    m_current = AddSection(name);
}

int IniFile::ReadPair(std::string* key, std::string* value)
{
    Skip();
    const size_t end = m_text.size();
    if (m_cursor >= end || m_text[m_cursor] == '[') return 0;

    size_t equals = m_text.find('=', m_cursor);
    if (equals == std::string::npos) {
        m_cursor = end;
        return 0;
    }
    size_t keyEnd = equals;
    while (keyEnd > m_cursor && (IsBlank(m_text[keyEnd - 1]) || IsCommentStart(m_text[keyEnd - 1]))) --keyEnd;
    key->assign(m_text, m_cursor, keyEnd - m_cursor);
    m_cursor = equals + 1;

    // A value missing from the key's line (only a line end or a comment
    // follows the "=") drops the pair.
    if (Skip()) return 2;

    value->clear();
    if (m_cursor >= end) return 1;
    char quote = m_text[m_cursor];
    if (quote == '"' || quote == '\'') {
        size_t start = ++m_cursor;
        while (m_cursor < end && m_text[m_cursor] != quote && !IsLineEnd(m_text[m_cursor])) ++m_cursor;
        value->assign(m_text, start, m_cursor - start);
        if (m_cursor < end && m_text[m_cursor] == quote)
            while (m_cursor < end && !IsLineEnd(m_text[m_cursor])) ++m_cursor;
        return 1;
    }
    size_t start = m_cursor;
    while (m_cursor < end && !IsLineEnd(m_text[m_cursor]) && !IsCommentStart(m_text[m_cursor])) ++m_cursor;
    size_t valueEnd = m_cursor;
    while (valueEnd > start && (m_text[valueEnd - 1] == ' ' || m_text[valueEnd - 1] == '\t')) --valueEnd;
    value->assign(m_text, start, valueEnd - start);
    return 1;
}

void IniFile::Parse()
{
    if (!m_loaded && !Load(false)) return;
    m_cursor = 0;
    m_lines = 0;
    m_current = nullptr;
    if (m_text.size() > 2 && static_cast<unsigned char>(m_text[0]) == 0xEF &&
        static_cast<unsigned char>(m_text[1]) == 0xBB && static_cast<unsigned char>(m_text[2]) == 0xBF)
        m_cursor = 3;

    // Keys in front of the first section belong nowhere.
    Skip();
    size_t first = m_text.find('[', m_cursor);
    m_cursor = first == std::string::npos ? m_text.size() : first;
    if (m_cursor < m_text.size()) ReadSectionHeader();

    std::string key;
    std::string value;
    while (m_cursor < m_text.size()) {
        int found = ReadPair(&key, &value);
        if (found == 0) {
            if (m_cursor < m_text.size() && m_text[m_cursor] == '[') ReadSectionHeader();
            else break;
            continue;
        }
        if (found == 1 && m_current != nullptr) {
            auto [it, inserted] = m_current->keys.try_emplace(key);
            if (inserted) {
                it->second.value = value;
                it->second.order = m_current->keyCount++;
            }
        }
    }

    m_text.clear();
    m_text.shrink_to_fit();
    m_current = nullptr;
}

// --- Queries and changes ---

const IniFile::Section* IniFile::FindSection(const char* name) const
{
    if (name == nullptr) return nullptr;
    auto it = m_sections.find(name);
    return it == m_sections.end() ? nullptr : &it->second;
}

const char* IniFile::FindKey(const char* section, const char* key) const
{
    const Section* found = FindSection(section);
    if (found == nullptr || key == nullptr) return nullptr;
    auto it = found->keys.find(key);
    return it == found->keys.end() ? nullptr : it->second.value.c_str();
}

bool IniFile::SetValue(const char* section, const char* key, const char* value)
{
    m_dirty = true;
    if (section != nullptr && std::strcmp(section, kSystemSection) == 0) {
        if (key != nullptr && value != nullptr && std::strcmp(key, kFlushKey) == 0 &&
            std::strcmp(value, kFlushValue) == 0)
            ToText(true);
        return true;
    }
    if (section == nullptr || key == nullptr) return false;
    auto found = m_sections.find(section);
    Section* target = found != m_sections.end() ? &found->second : AddSection(section);
    auto [it, inserted] = target->keys.try_emplace(key);
    if (inserted) it->second.order = target->keyCount++;
    it->second.value = value != nullptr ? value : "";
    return true;
}

bool IniFile::DeleteKey(const char* section, const char* key)
{
    if (section == nullptr || key == nullptr) return false;
    auto found = m_sections.find(section);
    if (found == m_sections.end()) return false;
    if (found->second.keys.erase(key) == 0) return false;
    m_dirty = true;
    return true;
}

bool IniFile::DeleteSection(const char* section)
{
    if (section == nullptr || m_sections.erase(section) == 0) return false;
    m_dirty = true;
    return true;
}

std::string IniFile::ToText(bool creationOrder)
{
    std::vector<const Section*> sections;
    sections.reserve(m_sections.size());
    for (const auto& entry : m_sections) sections.push_back(&entry.second);
    if (creationOrder)
        std::sort(sections.begin(), sections.end(), [](const Section* a, const Section* b) { return a->id < b->id; });

    std::string text;
    std::vector<const std::pair<const std::string, Key>*> keys;
    for (const Section* section : sections) {
        text += '[';
        text += section->name;
        text += "]\r\n";
        keys.clear();
        for (const auto& entry : section->keys) keys.push_back(&entry);
        if (creationOrder)
            std::sort(keys.begin(), keys.end(), [](auto* a, auto* b) { return a->second.order < b->second.order; });
        for (const auto* entry : keys) {
            text += entry->first;
            text += "=\"";
            text += entry->second.value;
            text += "\"\r\n";
        }
    }

    if (m_dirty && m_hasPath) {
        File_WriteToSaveArea(m_path.c_str(), text.data(), text.size());
        m_dirty = false;
    }
    return text;
}
