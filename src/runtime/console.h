// The engine's consoles: the main console, the error console and the debug
// console. Every start-up step, warning and failure is written to one of them.
#pragma once

#include <cstdarg>

class tagIConsole {
public:
    virtual ~tagIConsole() = default;
    virtual bool IsReady() { return true; }
    virtual void Output(const char* format, ...) __attribute__((format(printf, 2, 3))) = 0;
};

// Writes each text to standard output (debug flag 0) or standard error (1).
class TConsole : public tagIConsole {
public:
    explicit TConsole(bool debug) : m_debug(debug) {}
    void Output(const char* format, ...) override __attribute__((format(printf, 2, 3)));
    void OutputV(const char* format, va_list args);

private:
    bool m_debug;
};

// Prints nothing until it is told to behave like a TConsole.
class DummyConsole : public tagIConsole {
public:
    void Output(const char* format, ...) override __attribute__((format(printf, 2, 3)));
    void SetEnabled(bool enabled) { m_enabled = enabled; }

private:
    bool m_enabled = false;
};

extern tagIConsole* g_pMainConsole;
extern tagIConsole* g_pErrorConsole;
extern DummyConsole* g_pDebugConsole;
