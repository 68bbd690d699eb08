// The ten best scores with a player name each, kept between runs in
// "hiscore.dat" in the save area. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int32_t kScoreEntries = 10;

// Every entry "<nobody>" with 0.
void Score_Clear();
// Reads the file over the table; a file that is missing, not a score file
// or longer than claimed leaves the table as it is.
void Score_Load();
// Entry n (1..10): the name ("" for one stored without a name, and outside
// 1..10) and the value (0 outside).
std::string Score_GetName(int32_t n);
int32_t Score_GetValue(int32_t n);
// Inserts after every entry with an equal or greater value; nothing when
// all ten are at least as good.
void Score_Add(const std::string& name, int32_t value);
// Writes the file when the table changed since it was read or written.
void Score_Save();
// The place (1..10) of the last insert; 0 before any.
int32_t Score_LastInsert();

// The file's bytes for the table, and the table from them (false when they
// are not a score file).
std::vector<uint8_t> Score_Encode();
bool Score_Decode(const std::vector<uint8_t>& bytes);
