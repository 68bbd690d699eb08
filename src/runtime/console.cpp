#include "runtime/console.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "runtime/memory_manager.h"
#include "runtime/runner_hooks.h"

namespace {

constexpr const char* kConsoleFile = "Platform/Console";
constexpr int kErrStreamLine = 60;
constexpr size_t kOutputBytes = 4096;
constexpr size_t kErrStreamFormatBytes = 16384;

TConsole s_mainConsole(false);
TConsole s_errorConsole(true);
DummyConsole s_debugConsole;

// The output file paths are set at start-up but may be read from any thread
// that prints.
std::mutex s_pathMutex;
std::string s_outputPath;
std::string s_debugOutputPath;
std::atomic<bool> s_outputDebugString{false};
std::atomic<ConsoleOutputHook> s_outputHook{nullptr};

std::string OutputPath(bool debug)
{
    std::lock_guard<std::mutex> lock(s_pathMutex);
    return debug ? s_debugOutputPath : s_outputPath;
}

void AppendToFile(const std::string& path, const char* text)
{
    // Opened and closed for each text, so that the file is complete whenever
    // the process dies.
    FILE* file = std::fopen(path.c_str(), "a+");
    if (!file) return;
    std::fprintf(file, "%s", text);
    std::fclose(file);
}

// Every "\r\n" and "\n\r" pair becomes one "\n"; a lone "\r" stays.
void WriteToStandardOutput(const char* text)
{
    char buffer[kOutputBytes];
    size_t n = 0;
    for (const char* p = text; *p; ++p) {
        char c = *p;
        if ((c == '\r' && p[1] == '\n') || (c == '\n' && p[1] == '\r')) {
            c = '\n';
            ++p;
        }
        buffer[n++] = c;
        if (n == sizeof buffer) {
            std::fwrite(buffer, 1, n, stdout);
            n = 0;
        }
    }
    std::fwrite(buffer, 1, n, stdout);
    std::fflush(stdout);
}

// The shared formatting buffer of the stream consoles.
char s_errStreamBuffer[kErrStreamFormatBytes];

}  // namespace

tagIConsole* g_pMainConsole = &s_mainConsole;
tagIConsole* g_pErrorConsole = &s_errorConsole;
DummyConsole* g_pDebugConsole = &s_debugConsole;

// --- TConsole ---

void TConsole::Write(const char* text)
{
    if (Debug_IsConnected()) Debug_QueueConsoleText(text);
    if (ConsoleOutputHook hook = s_outputHook.load()) hook(text);
    if (s_outputDebugString.load()) Platform_OutputDebugString(text);
    std::string path = OutputPath(m_debug);
    if (!path.empty()) AppendToFile(path, text);
    WriteToStandardOutput(text);
}

void TConsole::OutputV(const char* format, va_list args)
{
    if (format == nullptr) return;
    char buffer[kOutputBytes];
    std::vsnprintf(buffer, sizeof buffer, format, args);
    Write(buffer);
}

void TConsole::Output(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    OutputV(format, args);
    va_end(args);
}

// --- TErrStreamConsole ---

TErrStreamConsole::TErrStreamConsole()
    : m_text(static_cast<char*>(MemoryManager_Alloc(kInitialCapacity, kConsoleFile, kErrStreamLine, true))),
      m_capacity(m_text ? kInitialCapacity : 0)
{
}

TErrStreamConsole::~TErrStreamConsole() { MemoryManager_Free(m_text); }

int32_t TErrStreamConsole::OutputV(const char* format, va_list args)
{
    uint32_t length = m_text ? static_cast<uint32_t>(std::strlen(m_text)) : 0;
    if (format == nullptr) return static_cast<int32_t>(length);
    int written = std::vsnprintf(s_errStreamBuffer, sizeof s_errStreamBuffer, format, args);
    if (written < 0) return static_cast<int32_t>(length);
    uint32_t added = static_cast<uint32_t>(std::strlen(s_errStreamBuffer));
    if (length + added + 2 >= m_capacity) {
        uint32_t capacity = m_capacity + added + 1024;
        auto* grown = static_cast<char*>(MemoryManager_Realloc(m_text, capacity, kConsoleFile, kErrStreamLine, false));
        if (grown == nullptr) return static_cast<int32_t>(length);
        if (m_text == nullptr) grown[0] = '\0';
        m_text = grown;
        m_capacity = capacity;
    }
    std::memcpy(m_text + length, s_errStreamBuffer, added + 1);
    return static_cast<int32_t>(length);
}

void TErrStreamConsole::Output(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    OutputV(format, args);
    va_end(args);
}

// --- DummyConsole ---

void DummyConsole::Output(const char* format, ...)
{
    if (!m_enabled) return;
    va_list args;
    va_start(args, format);
    s_errorConsole.OutputV(format, args);
    va_end(args);
}

// --- Settings ---

void Console_SetOutputFile(const char* path)
{
    std::lock_guard<std::mutex> lock(s_pathMutex);
    s_outputPath = path ? path : "";
}

void Console_SetDebugOutputFile(const char* path)
{
    bool on = path != nullptr && path[0] != '\0';
    {
        std::lock_guard<std::mutex> lock(s_pathMutex);
        s_debugOutputPath = on ? path : "";
    }
    s_debugConsole.SetEnabled(on);
}

void Console_SetOutputDebugString(bool on) { s_outputDebugString.store(on); }
bool Console_OutputDebugStringOn() { return s_outputDebugString.load(); }

void DebugOverlay_SetOutputHook(ConsoleOutputHook hook) { s_outputHook.store(hook); }
