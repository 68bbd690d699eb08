// Runtime errors of the script runtime. Every engine failure that a script can
// cause is raised with Error_Raise. On the main thread of a running game the
// error becomes a framed report (the event it happened in, the script call
// stack) and is thrown as a KVBSLException whose value is an exception
// struct; the engine's catch sites hand it to Runner_UnhandledException. Off
// the main thread, before the runtime has started, or when the caller asks
// for no throw, the report goes to Error_ShowFatal instead. While errors are
// suppressed, a raise only records that an error happened and returns, and the
// raising routine returns its neutral value.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/rvalue.h"

class TErrStreamConsole;

class KVBSLException {
public:
    explicit KVBSLException(const RValue& value);
    KVBSLException(const KVBSLException& other);
    KVBSLException& operator=(const KVBSLException& other);
    ~KVBSLException();

    const RValue& Value() const { return m_value; }
    // The error text: the "message" member of an exception struct, else the
    // value's text.
    std::string Message() const;

private:
    RValue m_value;
};

// --- Raising ---

void Error_Raise(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Builds the report of a raised text; throws it, or shows it as a fatal error
// (see above). abort: whether a fatal report ends the game.
void Error_HandleRuntime(const char* text, bool abort, bool noThrow);
// Shows a fatal error: the dialog (unless headless or dialogs are off), the
// "ERROR!!! :: " line on the main console, the error state and, with abort,
// the end of the game. Does nothing once a fatal error is ending the game.
void Error_ShowFatal(const char* text, bool abort);
// Shows the error dialog; true when the user chose to end the game.
bool Error_ShowDialog(const char* text, bool allowIgnore);
// The text the dialog shows: a rule of underscores, then the text with tabs
// widened and every line ending made "\r\n".
std::string Error_DialogText(const char* text);
// Prints a warning with the current script and line, or raises it as an error
// when the error-on-warning option is set.
void Error_Warn(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The print operation offered to extensions: to the error console, cut to
// 1023 characters.
void ExtIfc_PrintDebug(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Builds the exception struct into `out`. Takes ownership of the stack texts
// (each a memory-manager block, as is the array) and frees them.
void Exception_Create(RValue* out, const char* message, const char* longMessage, const char* script, double line,
                      char** stackTexts, int32_t stackCount);

// The engine's catch handler of script exceptions. Runs the game's
// unhandled-exception handler when one is set and callable; otherwise shows the
// report as a fatal error. Then frees the subsystems and ends the process.
[[noreturn]] void Runner_UnhandledException(const KVBSLException& exception);
// The report of an uncaught exception value: for an exception struct, its
// long message and stack trace framed by lines of '#'; else the value's text.
void Runner_WriteUnhandledReport(TErrStreamConsole* console, const RValue* value);

// --- Error context ---

// What was running when an error happened, set by the code that runs events,
// timeline moments, room creation code and shader compilation.
constexpr int32_t ERROR_CONTEXT_ROOM_CREATION = -2;
constexpr int32_t ERROR_CONTEXT_SHADER = -1;
constexpr int32_t ERROR_CONTEXT_TIMELINE = 100000;

struct ErrorContext {
    int32_t kind = 0;          // one of the above, otherwise an event type
    int32_t number = 0;        // event number or timeline step
    int32_t objectIndex = -1;  // object or timeline index
    int32_t roomIndex = -1;
    int32_t actionCounter = 0;
    const char* shaderName = nullptr;
    bool fragmentShader = false;
};

const ErrorContext& Error_GetContext();
void Error_SetContext(const ErrorContext& context);

// Sets the context for a scope and restores the previous one on exit, also
// when an exception leaves the scope.
class ErrorContextScope {
public:
    explicit ErrorContextScope(const ErrorContext& context) : m_previous(Error_GetContext())
    {
        Error_SetContext(context);
    }
    ~ErrorContextScope() { Error_SetContext(m_previous); }
    ErrorContextScope(const ErrorContextScope&) = delete;
    ErrorContextScope& operator=(const ErrorContextScope&) = delete;

private:
    ErrorContext m_previous;
};

// --- Error state (main thread) ---

// While set, Error_Raise records the error and returns instead of throwing.
void Error_SetSuppressed(bool suppressed);
bool Error_IsSuppressed();
// Whether an error was raised while suppressed; reading clears nothing.
bool Error_PendingWhileSuppressed();
void Error_ClearPending();
// Puts the flag back as a caller found it (a conversion that swallows its
// own error must not lose one that was already pending).
void Error_SetPendingWhileSuppressed(bool pending);
// The text of the last raised error (also when suppressed).
const char* Error_LastText();

// Set by every fatal report.
bool Error_Occurred();
// The text of the last fatal report ("" before the first).
const char* Error_LastFatalText();
// Set once a fatal report is ending the game; later fatal reports do nothing.
bool Error_IsAborting();
// Clears the error-occurred and aborting flags, the last fatal text and the
// error context (a new cycle of the game).
void Error_ResetState();

// --- Options ---

// Show-error-dialogs: on by default; "-noerrors" clears it.
void Error_SetShowDialogs(bool on);
bool Error_ShowDialogsOn();
// Every fatal report ends the game (data-file option).
void Error_SetAbortOnAllErrors(bool on);
bool Error_AbortOnAllErrors();
// Warnings are raised as errors (debug command "ErrorOnWarning").
void Error_SetErrorOnWarning(bool on);
bool Error_ErrorOnWarning();

// --- The game's unhandled-exception handler ---

// The handler value set by the game (undefined: none). The value is copied.
void Error_SetUnhandledHandler(const RValue* handler);
const RValue* Error_GetUnhandledHandler();
// Calls a handler value with the exception value as its one argument;
// returns false, without calling, when the handler is not callable. Installed
// by the method runtime; without it no handler is callable.
using UnhandledHandlerInvoker = bool (*)(const RValue* handler, const RValue* exception, RValue* result);
void Error_SetUnhandledHandlerInvoker(UnhandledHandlerInvoker invoker);

// Suppresses errors for the lifetime of the guard, restoring the previous state.
class ErrorSuppressGuard {
public:
    ErrorSuppressGuard() : m_previous(Error_IsSuppressed()) { Error_SetSuppressed(true); }
    ~ErrorSuppressGuard() { Error_SetSuppressed(m_previous); }
    ErrorSuppressGuard(const ErrorSuppressGuard&) = delete;
    ErrorSuppressGuard& operator=(const ErrorSuppressGuard&) = delete;

private:
    bool m_previous;
};
