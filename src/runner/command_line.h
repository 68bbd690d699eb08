// The command line: the version banner, the tokenizer and the option table.
//
// Options are compared whole and case-sensitively; a token that names no
// option is ignored but stays in the token table, which the game reads
// through parameter_count and parameter_string. An option with an argument
// takes the next token, whatever it looks like.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The debug flags "-debug" (and the option file's Debug key) turn on.
constexpr uint32_t RUNNER_DEBUG_FLAG_WORD = 0x40000002;

// -monitor choices of the window.
enum RunnerMonitorMode : int32_t {
    MONITOR_MAIN = 0,
    MONITOR_NUMBER = 1,
    MONITOR_SPAN = 2,
};

// The option state. It lives for the whole process: the parser resets only
// the short list of defaults it names, so an option given once stays in
// force after a relaunch whose command line carries only -game.
struct RunnerOptions {
    // Reset by every parse.
    bool codeObjectsRun = true;  // cleared by -oldexec
    uint32_t debugFlags = 0;
    uint32_t debugOverlayFlags = 0;
    bool debugMode = false;
    bool externalCallTrace = false;
    bool recording = false;
    bool playback = false;
    bool audio = true;
    bool inAWindow = false;
    // Kept across parses.
    bool trace = false;
    std::string exitFile;  // data file to run after this game (-exit)
    std::string dir;
    std::string kvdebugPath;
    std::string recordFile;
    std::string playbackFile;
    bool steam = false;
    bool networkDebug = false;
    std::string profileDumpFile;
    int32_t profileDumpCount = 0;
    bool sleepMarginGiven = false;
    bool vertexBufferOptionGiven = false;  // -multivb or -novb
    bool firstVertexBufferFlag = true;
    bool secondVertexBufferFlag = false;
    bool manualVSync = false;
    bool manualVSyncGiven = false;
    bool noDirectInput = false;
    bool wallpaper = false;
    RunnerMonitorMode monitorMode = MONITOR_MAIN;
    int32_t monitorNumber = 0;
    // The same settings from the option file.
    bool orientLandscape = true;
    bool orientLandscapeFlipped = true;
    bool orientPortrait = true;
    bool orientPortraitFlipped = true;
};

RunnerOptions& Runner_Options();

// Prints the banner, resets the parser's defaults and applies the options of
// the command line (null: banner and defaults only). Only a line the engine
// builds itself comes this way (the "-exit" relaunch); the process's own
// arguments arrive already split and go to Runner_ParseArguments.
void Runner_ParseCommandLine(const char* commandLine);
// The same for a list of tokens taken as they are: each is one token,
// whatever quotes or spaces it holds, so no argument can split into options.
void Runner_ParseArguments(const std::vector<std::string>& arguments);
// Reads the token that starts at or after `position`, appends it to the token
// table and returns the position of the byte that ended it. Separators are
// bytes 0x01..0x20; a double quote toggles quoting and is dropped, except
// that two quotes inside quotes stand for one quote of the token.
size_t Runner_Tokenize(size_t position, const char* text);

// The token table of the last parse (the game reads it as its parameter
// list, data/files/command_line_parameters.h).
const std::vector<std::string>& Runner_Tokens();

// A number as the option table reads one: optional sign, leading decimal
// digits, 0 when there are none; anything after them ignored.
int32_t Runner_ParseLeadingInt(const char* text);

// Joins arguments into one command line that the tokenizer splits back into
// exactly these arguments: each one that is empty or holds a separator or a
// quote is quoted, with its quotes doubled.
std::string Runner_JoinArguments(int argc, const char* const* argv);
