// The engine's consoles: the main console, the error console and the debug
// console. Every start-up step, warning and failure is written to one of them.
//
// A console text goes, in this order, to a connected debugger, to the debug
// overlay's output hook, to the platform debug output (when switched on), to
// the console's output file ("-output" for the main console, "-debugoutput"
// for the error and debug consoles) and to standard output, where each
// "\r\n" or "\n\r" pair becomes one "\n".
#pragma once

#include <cstdarg>
#include <cstdint>

class tagIConsole {
public:
    virtual ~tagIConsole() = default;
    virtual bool IsReady() { return true; }
    virtual void Output(const char* format, ...) __attribute__((format(printf, 2, 3))) = 0;
};

// A console that prints. The debug flag chooses the output file: clear for
// the main console, set for the error console.
class TConsole : public tagIConsole {
public:
    explicit TConsole(bool debug) : m_debug(debug) {}
    void Output(const char* format, ...) override __attribute__((format(printf, 2, 3)));
    // Formats into 4096 bytes (longer text is cut); a null format prints nothing.
    void OutputV(const char* format, va_list args);
    // Writes a finished text.
    void Write(const char* text);
    bool IsDebug() const { return m_debug; }

private:
    bool m_debug;
};

// Collects its output in one growing memory-manager text, for building a
// report piece by piece. Main thread only: the formatting buffer is shared.
class TErrStreamConsole : public tagIConsole {
public:
    static constexpr uint32_t kInitialCapacity = 102400;

    TErrStreamConsole();
    ~TErrStreamConsole() override;
    TErrStreamConsole(const TErrStreamConsole&) = delete;
    TErrStreamConsole& operator=(const TErrStreamConsole&) = delete;

    void Output(const char* format, ...) override __attribute__((format(printf, 2, 3)));
    // Appends the formatted text (cut to 16383 characters); returns the
    // position in the collected text at which it was appended.
    int32_t OutputV(const char* format, va_list args);
    const char* GetText() const { return m_text ? m_text : ""; }
    uint32_t Capacity() const { return m_capacity; }

private:
    char* m_text;
    uint32_t m_capacity;
};

// The debug console: prints nothing until it is enabled ("-debugoutput"),
// then behaves like the error console.
class DummyConsole : public tagIConsole {
public:
    void Output(const char* format, ...) override __attribute__((format(printf, 2, 3)));
    void SetEnabled(bool enabled) { m_enabled = enabled; }
    bool IsEnabled() const { return m_enabled; }

private:
    bool m_enabled = false;
};

extern tagIConsole* g_pMainConsole;
extern tagIConsole* g_pErrorConsole;
extern DummyConsole* g_pDebugConsole;

// "-output": every main-console text is also appended to this file. Null or
// empty stops it.
void Console_SetOutputFile(const char* path);
// "-debugoutput": error-console and debug-console texts are also appended to
// this file, and the debug console starts printing. Null or empty stops both.
void Console_SetDebugOutputFile(const char* path);
// "-outputdebugstring" and the debug command "OutputDebugOn"/"OutputDebugOff".
void Console_SetOutputDebugString(bool on);
bool Console_OutputDebugStringOn();

// The debug overlay's hook that receives every console text; null removes it.
using ConsoleOutputHook = void (*)(const char* text);
void DebugOverlay_SetOutputHook(ConsoleOutputHook hook);
