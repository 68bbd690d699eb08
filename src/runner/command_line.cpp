#include "runner/command_line.h"

#include <climits>
#include <cstring>

#include "data/files/command_line_parameters.h"
#include "runner/runner_state.h"
#include "runner/timing.h"
#include "runtime/console.h"
#include "runtime/error.h"
#include "runtime/gc.h"
#include "runtime/runner_hooks.h"

namespace {

constexpr uint32_t kAudioDebugFlags = 0x40000010;

std::vector<std::string> s_tokens;

bool IsSeparator(unsigned char c) { return c >= 0x01 && c <= 0x20; }

// Walks the tokens of a parse: an option's argument is the next token, or
// "" when there is none.
struct Cursor {
    const std::vector<std::string>& tokens;
    size_t next = 0;
    bool NextArgument(std::string* out)
    {
        if (next >= tokens.size()) {
            out->clear();
            return false;
        }
        *out = tokens[next++];
        return true;
    }
};

void ApplyOption(const std::string& token, Cursor* cursor)
{
    RunnerOptions& o = Runner_Options();
    RunnerState& state = Runner_State();
    std::string argument;
    const char* t = token.c_str();
    if (std::strcmp(t, "-debug") == 0) {
        // Only a run that has no data file yet may ask for the debug mode.
        if (Runner_GetGameFilePath().empty()) {
            o.debugMode = true;
            o.debugFlags = RUNNER_DEBUG_FLAG_WORD;
            o.debugOverlayFlags = RUNNER_DEBUG_FLAG_WORD;
        }
    } else if (std::strcmp(t, "-trace") == 0) {
        o.trace = true;
    } else if (std::strcmp(t, "-vmtrace") == 0) {
    } else if (std::strcmp(t, "-ext") == 0) {
        o.externalCallTrace = true;
    } else if (std::strcmp(t, "-noerrors") == 0) {
        Error_SetShowDialogs(false);
    } else if (std::strcmp(t, "-oldexec") == 0) {
        o.codeObjectsRun = false;
    } else if (std::strcmp(t, "-noaudio") == 0) {
        o.audio = false;
    } else if (std::strcmp(t, "-inawindow") == 0) {
        o.inAWindow = true;
    } else if (std::strcmp(t, "-minidump") == 0) {
        state.minidump = true;
        state.fullMinidump = false;
    } else if (std::strcmp(t, "-fullminidump") == 0) {
        state.minidump = true;
        state.fullMinidump = true;
    } else if (std::strcmp(t, "-outputdebugstring") == 0) {
        Console_SetOutputDebugString(true);
    } else if (std::strcmp(t, "-minidumpdir") == 0) {
        cursor->NextArgument(&argument);
        state.minidumpDirectory = argument;
    } else if (std::strcmp(t, "-game") == 0) {
        cursor->NextArgument(&argument);
        Runner_SetGameFilePath(argument);
    } else if (std::strcmp(t, "-exit") == 0) {
        cursor->NextArgument(&argument);
        o.exitFile = argument;
    } else if (std::strcmp(t, "-dir") == 0) {
        cursor->NextArgument(&argument);
        o.dir = argument;
    } else if (std::strcmp(t, "-kvdebugpath") == 0) {
        cursor->NextArgument(&argument);
        o.kvdebugPath = argument;
    } else if (std::strcmp(t, "-record") == 0) {
        cursor->NextArgument(&argument);
        o.recording = true;
        o.recordFile = argument;
    } else if (std::strcmp(t, "-steam") == 0) {
        o.steam = true;
    } else if (std::strcmp(t, "-software") == 0 || std::strcmp(t, "-intel") == 0) {
    } else if (std::strcmp(t, "-audiodebug") == 0) {
        o.debugFlags |= kAudioDebugFlags;
    } else if (std::strcmp(t, "-networkdebug") == 0) {
        o.networkDebug = true;
    } else if (std::strcmp(t, "-vanillaGFX") == 0) {
    } else if (std::strcmp(t, "-playback") == 0) {
        cursor->NextArgument(&argument);
        o.playback = true;
        o.playbackFile = argument;
    } else if (std::strcmp(t, "-output") == 0) {
        cursor->NextArgument(&argument);
        Console_SetOutputFile(argument.c_str());
    } else if (std::strcmp(t, "-debugoutput") == 0) {
        cursor->NextArgument(&argument);
        Console_SetDebugOutputFile(argument.c_str());
    } else if (std::strcmp(t, "-headless") == 0) {
        Runner_SetHeadless(true);
        GC_SetHeadless(true);
        // Only forced collections run in a headless run.
        GC_SetEnabled(false);
        state.minidump = true;
        state.fullMinidump = false;
    } else if (std::strcmp(t, "-profiledump") == 0) {
        cursor->NextArgument(&argument);
        o.profileDumpFile = argument;
        cursor->NextArgument(&argument);
        o.profileDumpCount = Runner_ParseLeadingInt(argument.c_str());
    } else if (std::strcmp(t, "-sleepmargin") == 0) {
        cursor->NextArgument(&argument);
        Timing_SetSleepMargin(Runner_ParseLeadingInt(argument.c_str()));
        o.sleepMarginGiven = true;
    } else if (std::strcmp(t, "-multivb") == 0) {
        o.firstVertexBufferFlag = false;
        o.vertexBufferOptionGiven = true;
    } else if (std::strcmp(t, "-novb") == 0) {
        o.secondVertexBufferFlag = true;
        o.vertexBufferOptionGiven = true;
    } else if (std::strcmp(t, "-compresstextures") == 0) {
    } else if (std::strcmp(t, "-manualvsync") == 0) {
        o.manualVSync = true;
        o.manualVSyncGiven = true;
    } else if (std::strcmp(t, "-nodirectinput") == 0) {
        o.noDirectInput = true;
    } else if (std::strcmp(t, "-runTest") == 0) {
    } else if (std::strcmp(t, "-wallpaper") == 0) {
        o.wallpaper = true;
    } else if (std::strcmp(t, "-monitor") == 0) {
        cursor->NextArgument(&argument);
        if (argument == "span") {
            o.monitorMode = MONITOR_SPAN;
        } else if (argument == "main") {
            o.monitorMode = MONITOR_MAIN;
        } else {
            o.monitorMode = MONITOR_NUMBER;
            o.monitorNumber = Runner_ParseLeadingInt(argument.c_str());
        }
    } else if (std::strcmp(t, "-normalprocesspriority") == 0) {
        state.highPriority = false;
    }
}

// Prints the banner and resets the defaults every parse starts from.
void StartParse()
{
    g_pMainConsole->Output("\n***************************************\n *     Brennik v%d.%d.%d.%d    *\n"
                           "***************************************\n",
                           2024, 1400, 4, 998);
    RunnerOptions& o = Runner_Options();
    o.codeObjectsRun = true;
    o.debugFlags = 0;
    o.debugMode = false;
    o.externalCallTrace = false;
    o.recording = false;
    o.playback = false;
    o.audio = true;
    o.inAWindow = false;
}

}  // namespace

RunnerOptions& Runner_Options()
{
    static RunnerOptions options;
    return options;
}

int32_t Runner_ParseLeadingInt(const char* text)
{
    if (text == nullptr) return 0;
    const char* p = text;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    int64_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        if (value > static_cast<int64_t>(INT32_MAX) + 1) value = static_cast<int64_t>(INT32_MAX) + 1;
    }
    if (negative) value = -value;
    if (value > INT32_MAX) value = INT32_MAX;
    return static_cast<int32_t>(value);
}

size_t Runner_Tokenize(size_t position, const char* text)
{
    if (text == nullptr) return position;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    while (bytes[position] != 0 && IsSeparator(bytes[position])) ++position;
    if (bytes[position] == 0) return position;
    // Tokens grow as needed: a long quoted path is never cut.
    std::string token;
    bool quoted = false;
    for (; bytes[position] != 0; ++position) {
        unsigned char c = bytes[position];
        if (c == '"') {
            // Inside quotes a doubled quote stands for one quote of the name.
            if (quoted && bytes[position + 1] == '"') {
                token.push_back('"');
                ++position;
                continue;
            }
            quoted = !quoted;
            continue;
        }
        if (!quoted && IsSeparator(c)) break;
        token.push_back(static_cast<char>(c));
    }
    s_tokens.push_back(std::move(token));
    return position;
}

void Runner_ParseCommandLine(const char* commandLine)
{
    if (commandLine == nullptr) {
        StartParse();
        return;
    }
    s_tokens.clear();
    size_t position = 0;
    for (;;) {
        size_t before = s_tokens.size();
        position = Runner_Tokenize(position, commandLine);
        if (s_tokens.size() == before) break;
    }
    std::vector<std::string> tokens;
    tokens.swap(s_tokens);
    Runner_ParseArguments(tokens);
}

void Runner_ParseArguments(const std::vector<std::string>& arguments)
{
    StartParse();
    // A copy: the game reads this parse's tokens after the caller's list has gone.
    s_tokens = arguments;
    Cursor cursor{s_tokens};
    std::string token;
    while (cursor.NextArgument(&token)) ApplyOption(token, &cursor);
    // parameter_count and parameter_string read this parse's tokens.
    Parameter_SetList(s_tokens);
}

const std::vector<std::string>& Runner_Tokens() { return s_tokens; }

std::string Runner_JoinArguments(int argc, const char* const* argv)
{
    std::string line;
    for (int i = 0; i < argc; ++i) {
        const char* arg = argv[i] ? argv[i] : "";
        if (i > 0) line += ' ';
        bool needsQuotes = *arg == '\0';
        for (const char* p = arg; *p; ++p)
            if (*p == '"' || IsSeparator(static_cast<unsigned char>(*p))) needsQuotes = true;
        if (!needsQuotes) {
            line += arg;
            continue;
        }
        line += '"';
        for (const char* p = arg; *p; ++p) {
            if (*p == '"') line += '"';
            line += *p;
        }
        line += '"';
    }
    return line;
}
