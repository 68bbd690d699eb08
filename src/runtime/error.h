// Runtime errors of the script runtime. Every engine failure that a script can
// cause is raised with Error_Raise: the message is formatted into 1024 bytes
// and thrown as a KVBSLException, unless errors are suppressed, in which case
// the raise only records that an error happened and returns.
#pragma once

#include <string>

#include "runtime/rvalue.h"

class KVBSLException {
public:
    explicit KVBSLException(const RValue& value);
    KVBSLException(const KVBSLException& other);
    KVBSLException& operator=(const KVBSLException& other);
    ~KVBSLException();

    const RValue& Value() const { return m_value; }
    // The error text: the value's text, or its "message" member for an
    // exception struct.
    std::string Message() const;

private:
    RValue m_value;
};

void Error_Raise(const char* format, ...) __attribute__((format(printf, 1, 2)));

// While set, Error_Raise records the error and returns instead of throwing.
void Error_SetSuppressed(bool suppressed);
bool Error_IsSuppressed();
// Whether an error was raised while suppressed; reading clears nothing.
bool Error_PendingWhileSuppressed();
void Error_ClearPending();
// The text of the last raised error (also when suppressed).
const char* Error_LastText();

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
