#include "runner/highscore_table.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>

#include "data/files/file_roots.h"

namespace {

constexpr const char* kDefaultName = "<nobody>";
constexpr const char* kFileName = "hiscore.dat";
constexpr uint32_t kMaxNameLength = 256;

struct Entry {
    std::optional<std::string> name;
    int32_t value = 0;
};

Entry s_table[kScoreEntries];
bool s_changed = false;
int32_t s_lastInsert = 0;

void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

bool GetU32(const std::vector<uint8_t>& in, size_t* pos, uint32_t* v)
{
    if (*pos + 4 > in.size()) return false;
    *v = 0;
    for (int i = 0; i < 4; ++i) *v |= static_cast<uint32_t>(in[*pos + i]) << (8 * i);
    *pos += 4;
    return true;
}

std::string FilePath() { return Runner_GetSaveDirectory() + kFileName; }

}  // namespace

void Score_Clear()
{
    for (Entry& e : s_table) e = Entry{std::string(kDefaultName), 0};
}

std::string Score_GetName(int32_t n)
{
    if (n < 1 || n > kScoreEntries) return std::string();
    return s_table[n - 1].name.value_or(std::string());
}

int32_t Score_GetValue(int32_t n) { return n >= 1 && n <= kScoreEntries ? s_table[n - 1].value : 0; }

void Score_Add(const std::string& name, int32_t value)
{
    int32_t place = 0;
    while (place < kScoreEntries && s_table[place].value >= value) ++place;
    if (place == kScoreEntries) return;
    for (int32_t i = kScoreEntries - 1; i > place; --i) s_table[i] = s_table[i - 1];
    s_table[place] = Entry{name, value};
    s_changed = true;
    s_lastInsert = place + 1;
}

int32_t Score_LastInsert() { return s_lastInsert; }

std::vector<uint8_t> Score_Encode()
{
    std::vector<uint8_t> out = {'H', 'I', 'S', 'C', 0, 0, 0, 0};
    for (const Entry& e : s_table) {
        if (!e.name) {
            PutU32(out, 0);
            PutU32(out, 0);
            continue;
        }
        PutU32(out, static_cast<uint32_t>(e.name->size()));
        out.insert(out.end(), e.name->begin(), e.name->end());
        while (out.size() % 4 != 0) out.push_back(0xF0);
        PutU32(out, static_cast<uint32_t>(e.value));
    }
    const auto length = static_cast<uint32_t>(out.size());
    for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<uint8_t>(length >> (8 * i));
    return out;
}

bool Score_Decode(const std::vector<uint8_t>& bytes)
{
    if (bytes.size() < 8 || std::memcmp(bytes.data(), "HISC", 4) != 0) return false;
    size_t pos = 4;
    uint32_t length = 0;
    GetU32(bytes, &pos, &length);
    if (length > bytes.size()) return false;
    for (Entry& e : s_table) {
        uint32_t nameLength = 0;
        if (!GetU32(bytes, &pos, &nameLength) || nameLength > kMaxNameLength) break;
        e.name.reset();
        if (nameLength > 0) {
            const size_t padded = (nameLength + 3) / 4 * 4;
            if (pos + padded > bytes.size()) break;
            e.name = std::string(reinterpret_cast<const char*>(bytes.data() + pos), nameLength);
            pos += padded;
        }
        uint32_t value = 0;
        if (!GetU32(bytes, &pos, &value)) break;
        e.value = static_cast<int32_t>(value);
    }
    return true;
}

void Score_Load()
{
    std::ifstream in(FilePath(), std::ios::binary);
    if (!in) return;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (Score_Decode(bytes)) s_changed = false;
}

// Written whole to a temporary file and renamed, so a crash never leaves
// half a table.
void Score_Save()
{
    if (!s_changed) return;
    const std::filesystem::path path = FilePath();
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    const std::filesystem::path temporary = path.string() + ".tmp";
    const std::vector<uint8_t> bytes = Score_Encode();
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) return;
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) return;
    }
    std::filesystem::rename(temporary, path, error);
    if (!error) s_changed = false;
}
