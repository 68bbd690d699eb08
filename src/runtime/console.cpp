#include "runtime/console.h"

#include <cstdio>
#include <cstring>

namespace {
TConsole s_mainConsole(false);
TConsole s_errorConsole(true);
DummyConsole s_debugConsole;

// A text ending in CR LF goes out with a single LF.
void WriteText(FILE* stream, const char* text)
{
    size_t n = std::strlen(text);
    if (n >= 2 && text[n - 2] == '\r' && text[n - 1] == '\n') {
        std::fwrite(text, 1, n - 2, stream);
        std::fputc('\n', stream);
    } else {
        std::fwrite(text, 1, n, stream);
    }
    std::fflush(stream);
}
}  // namespace

tagIConsole* g_pMainConsole = &s_mainConsole;
tagIConsole* g_pErrorConsole = &s_errorConsole;
DummyConsole* g_pDebugConsole = &s_debugConsole;

void TConsole::OutputV(const char* format, va_list args)
{
    char buffer[4096];
    std::vsnprintf(buffer, sizeof buffer, format, args);
    WriteText(m_debug ? stderr : stdout, buffer);
}

void TConsole::Output(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    OutputV(format, args);
    va_end(args);
}

void DummyConsole::Output(const char* format, ...)
{
    if (!m_enabled) return;
    va_list args;
    va_start(args, format);
    static_cast<TConsole*>(g_pMainConsole)->OutputV(format, args);
    va_end(args);
}
