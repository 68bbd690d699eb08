#include "runtime/error.h"

#include <cstdarg>
#include <cstdio>

namespace {
bool s_suppressed = false;
bool s_pendingWhileSuppressed = false;
char s_lastText[1024] = "";
}  // namespace

KVBSLException::KVBSLException(const RValue& value)
{
    RValue_InitUndefined(&m_value);
    RValue_Copy(&m_value, &value);
}

KVBSLException::KVBSLException(const KVBSLException& other)
{
    RValue_InitUndefined(&m_value);
    RValue_Copy(&m_value, &other.m_value);
}

KVBSLException& KVBSLException::operator=(const KVBSLException& other)
{
    RValue_Assign(&m_value, &other.m_value);
    return *this;
}

KVBSLException::~KVBSLException() { RValue_Release(&m_value); }

std::string KVBSLException::Message() const
{
    const char* text = RValue_TextOrNull(&m_value);
    return text ? std::string(text) : std::string();
}

void Error_Raise(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vsnprintf(s_lastText, sizeof s_lastText, format, args);
    va_end(args);
    if (s_suppressed) {
        s_pendingWhileSuppressed = true;
        return;
    }
    RValue message;
    RValue_InitString(&message, s_lastText);
    KVBSLException exception(message);
    RValue_Release(&message);
    throw exception;
}

void Error_SetSuppressed(bool suppressed) { s_suppressed = suppressed; }
bool Error_IsSuppressed() { return s_suppressed; }
bool Error_PendingWhileSuppressed() { return s_pendingWhileSuppressed; }
void Error_ClearPending() { s_pendingWhileSuppressed = false; }
const char* Error_LastText() { return s_lastText; }
