// The game data file: finding and reading it, the option file and the
// debug-information file beside it, the container check and the two passes
// over its chunks, and the preparation of the game afterwards.
//
// Container: "FORM", a u32 length of everything after it (the file size must
// be that + 8), then chunks {4-letter tag, u32 payload length, payload}.
// Offsets stored inside chunks count from the first byte of the file; 0
// means none. The data block stays loaded for the whole game: loaders keep
// pointers into it, and the binding passes patch it in place.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runner/data_file_view.h"

// What the header chunk says about the game.
struct GameHeader {
    bool read = false;  // the second pass read it
    uint32_t position = 0;  // offset of the header payload in the file
    uint8_t quiet = 0;
    uint8_t version = 0;
    std::string configName = "Default";
    std::string gameName;
    std::string caption = "Made with Brennik";
    uint32_t lastInstanceId = 0;
    uint32_t secondIdCounter = 0;
    uint32_t gameId = 0;
    uint8_t gameIdTail[16] = {};
    int32_t windowWidth = 1024;
    int32_t windowHeight = 768;
    uint32_t infoFlags = 0;
    // A word and a block kept with the header that nothing reads.
    uint32_t unusedWord = 0;
    uint8_t unusedBlock[16] = {};
    uint64_t optionFlags = 0;  // bit 57 asks for collision pairs
    int64_t gamepadOptions = -1;
    std::vector<int32_t> roomOrder;
    double gameSpeed = 0.0;  // 0: no set speed
    bool newLayouts = false;  // version >= 15
};

// Info flags of the header.
constexpr uint32_t HEADER_FLAG_FULLSCREEN = 0x1;
constexpr uint32_t HEADER_FLAG_NO_EXTERNAL_CALLS = 0x1000;
constexpr uint32_t HEADER_FLAG_ROAMING_SAVES = 0x2000;

// Loader state.
struct LoadedGame {
    uint8_t* data = nullptr;  // memory-manager block; a 0 byte follows the file
    uint32_t size = 0;
    std::string workingDirectory;
    std::string optionFilePath;
    bool carriesCode = false;  // the file has a "CODE" chunk
    // "STRG": entry count and the position of its first entry.
    uint32_t stringCount = 0;
    uint32_t stringTable = 0;
    // "GLOB" and "BKEN" code-index lists, "FEAT" names.
    std::vector<int32_t> globalInitCode;
    std::vector<int32_t> gameEndCode;
    std::vector<std::string> featureNames;
    // "TPAG": offset of the chunk payload (0: none met).
    uint32_t texturePageTable = 0;
    int32_t loadingMarker = 0;  // 4 while the second pass runs
};

GameHeader& Game_Header();
LoadedGame& Game_Loaded();

// The debug-information file's tables.
struct DebugInfoTables {
    uint8_t* data = nullptr;
    uint32_t size = 0;
    std::vector<uint32_t> entryOfCode;   // "DBGI" first list
    std::vector<uint32_t> entryOffsets;  // "DBGI" second list
    uint32_t scriptRecords = 0;          // "SCPT" position (payload + 4)
    uint32_t instanceCount = 0;          // "INST"
    uint32_t instanceRecords = 0;
};
DebugInfoTables& Game_DebugInfo();
// The debug entry (offset in the debug-information file) of a code index, or
// 0 when it has none.
uint32_t DebugInfo_FindCode(int32_t codeIndex);

// Finds and reads the data file, the option file and the debug-information
// file. Ends the process with code 1 when there is no data file.
void RunnerLoadGame();
// Checks the container and runs the first pass (header, built-in
// registration, strings, code marker, variable names, extensions).
void LoadGame_FirstPass(uint8_t* data, uint32_t size);
// The second pass's header reader.
bool LoadGame_ReadHeader(const DataFileView& view, uint32_t payload, uint32_t length);
// The second pass: every chunk to its loader. False when a tag was unknown
// or a loader refused its chunk.
bool LoadGame_ProcessChunks(uint8_t* data, uint32_t size);
// "LoadGameData()" and the second pass over the loaded data.
bool LoadGameData();
// Forgets the data block and the debug-information file.
void LoadGame_Release();

// The outcome of a pass run without ending the process (tests and the fuzz
// target; the start-up routines above end the process on Fatal).
enum class LoadOutcome { Ok, Refused, Fatal };
struct LoadResult {
    LoadOutcome outcome = LoadOutcome::Ok;
    std::string fatalText;  // the load error for Fatal
};
LoadResult DataFile_RunFirstPass(uint8_t* data, uint32_t size);
LoadResult DataFile_RunSecondPass(uint8_t* data, uint32_t size);

// The option file readers: the platform section, then the DEFAULT keys.
void Runner_ApplyIniOptions(const char* optionFilePath);
