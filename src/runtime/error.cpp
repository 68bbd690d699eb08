#include "runtime/error.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/system/headless.h"
#include "runtime/array.h"
#include "runtime/console.h"
#include "runtime/gc.h"
#include "runtime/gc_object_container.h"
#include "runtime/memory_manager.h"
#include "runtime/object_base.h"
#include "runtime/object_runtime.h"
#include "runtime/property_model.h"
#include "runtime/runner_hooks.h"
#include "runtime/stack_trace.h"
#include "runtime/struct_object.h"
#include "runtime/value_text.h"

namespace {

constexpr size_t kRaiseBytes = 1024;
constexpr size_t kHeaderBytes = 32768;
constexpr const char* kErrorFile = "Files/Code/Code_Error";
constexpr int kStackTextLine = 120;
// A line of 92 '#'.
constexpr const char* kHashLine =
    "############################################################################################\n";

bool s_suppressed = false;
bool s_pendingWhileSuppressed = false;
char s_lastText[kRaiseBytes] = "";

bool s_errorOccurred = false;
bool s_aborting = false;
RValue s_lastFatalText = {{0.0}, 0, VALUE_UNDEFINED};
ErrorContext s_context;

bool s_showDialogs = true;
bool s_abortOnAllErrors = false;
bool s_errorOnWarning = false;

RValue s_unhandledHandler = {{0.0}, 0, VALUE_UNDEFINED};
UnhandledHandlerInvoker s_handlerInvoker = nullptr;

// A memory-manager copy of a formatted text, for the stack texts.
char* StackText(const char* format, ...) __attribute__((format(printf, 1, 2)));
char* StackText(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list measure;
    va_copy(measure, args);
    int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length < 0) length = 0;
    auto size = static_cast<size_t>(length) + 1;
    auto* text = static_cast<char*>(MemoryManager_Alloc(size, kErrorFile, kStackTextLine, false));
    if (text) std::vsnprintf(text, size, format, args);
    va_end(args);
    return text;
}

// The texts of the call stack, innermost first, as memory-manager blocks.
char** CollectStackTexts(int32_t* count)
{
    *count = StackTrace_Depth();
    if (*count == 0) return nullptr;
    auto* texts = static_cast<char**>(
        MemoryManager_Alloc(sizeof(char*) * static_cast<size_t>(*count), kErrorFile, kStackTextLine, true));
    if (texts == nullptr) {
        *count = 0;
        return nullptr;
    }
    int32_t i = 0;
    for (const StackTraceFrame* frame = StackTrace_Current(); frame; frame = frame->previous, ++i) {
        const char* name = frame->name ? frame->name : "";
        texts[i] = frame->line >= 0 ? StackText("%s (line %d)", name, frame->line) : StackText("%s", name);
    }
    return texts;
}

void FreeStackTexts(char** texts, int32_t count)
{
    if (texts == nullptr) return;
    for (int32_t i = 0; i < count; ++i) MemoryManager_Free(texts[i]);
    MemoryManager_Free(texts);
}

// The number at the end of a name ("bsl_Object_obj_a_Step_0_3" gives 3), or
// -1 when it does not end in a digit.
int32_t TrailingNumber(const char* name)
{
    size_t end = std::strlen(name);
    size_t start = end;
    while (start > 0 && name[start - 1] >= '0' && name[start - 1] <= '9') --start;
    if (start == end) return -1;
    int64_t number = 0;
    for (size_t i = start; i < end && number < 0x7FFFFFFF; ++i) number = number * 10 + (name[i] - '0');
    return number > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(number);
}

// The header of the report for the current error context.
void WriteHeader(char* header, size_t size, const char* text, int32_t actionNumber)
{
    const ErrorContext& c = s_context;
    switch (c.kind) {
    case ERROR_CONTEXT_ROOM_CREATION:
        std::snprintf(header, size, "%sFATAL ERROR in Room Creation Code for room %s\n\n\n%s\n", "",
                      Room_GetName(c.roomIndex), text);
        break;
    case ERROR_CONTEXT_SHADER: {
        const char* prefix = c.fragmentShader ? "FATAL ERROR in Fragment Shader compilation\n\nShaderName: "
                                              : "FATAL ERROR in Vertex Shader compilation\n\nShaderName: ";
        std::snprintf(header, size, "%s%s\n\n\n%s\n", prefix, c.shaderName ? c.shaderName : "", text);
        break;
    }
    case ERROR_CONTEXT_TIMELINE:
        std::snprintf(header, size, "%sERROR in action number %d\nat time step%d of time line %s:\n%s", "",
                      actionNumber, c.number, TimeLine_GetName(c.objectIndex), text);
        break;
    default:
        std::snprintf(header, size, "%sERROR in action number %d\nof %s for object %s:\n%s", "", actionNumber,
                      Event_GetName(c.kind, c.number), Object_GetName(c.objectIndex), text);
        break;
    }
}

void FormatLine(std::string* out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void FormatLine(std::string* out, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list measure;
    va_copy(measure, args);
    int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length > 0) {
        size_t at = out->size();
        out->resize(at + static_cast<size_t>(length) + 1);
        std::vsnprintf(out->data() + at, static_cast<size_t>(length) + 1, format, args);
        out->resize(at + static_cast<size_t>(length));
    }
    va_end(args);
}

constexpr const char* kExceptionClass = "KVBSLException";

// The exception struct of a value, or null for any other value.
KVObjectBase* ExceptionStruct(const RValue* value)
{
    if (RValue_Kind(value) != VALUE_OBJECT || value->obj == nullptr) return nullptr;
    const char* className = value->obj->m_className;
    return className && std::strcmp(className, kExceptionClass) == 0 ? value->obj : nullptr;
}

// A member of an exception struct; null for another value or a missing member.
const RValue* ExceptionMember(const RValue* value, const char* name)
{
    KVObjectBase* exception = ExceptionStruct(value);
    return exception ? Struct_FindMember(exception, name) : nullptr;
}

const char* ExceptionText(const RValue* value, const char* name)
{
    const RValue* member = ExceptionMember(value, name);
    return member ? RValue_TextOrNull(member) : nullptr;
}

}  // namespace

// --- KVBSLException ---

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
    if (const char* message = ExceptionText(&m_value, "message")) return message;
    const char* text = RValue_TextOrNull(&m_value);
    return text ? std::string(text) : std::string();
}

// --- Raising ---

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
    char text[kRaiseBytes];
    std::memcpy(text, s_lastText, sizeof text);
    Error_HandleRuntime(text, true, false);
}

void Error_HandleRuntime(const char* text, bool abort, bool noThrow)
{
    if (text == nullptr) text = "";

    // 1. The action number and the line.
    int32_t actionNumber = s_context.actionCounter + 1;
    int32_t line = 0;
    RunningBytecode bytecode;
    bool bytecodeRunning = VMExec_DescribeRunning(&bytecode) && bytecode.codeName != nullptr;
    if (bytecodeRunning && bytecode.hasDebugInfo) {
        line = bytecode.line;
        if (std::strncmp(bytecode.codeName, "bsl_Object", 10) == 0) {
            int32_t number = TrailingNumber(bytecode.codeName);
            if (number >= 0) actionNumber = number;
        }
    }

    // 2. The call stack.
    int32_t stackCount = 0;
    char** stackTexts = CollectStackTexts(&stackCount);
    const StackTraceFrame* innermost = StackTrace_Current();

    // 3 and 4. The header and the long message.
    char header[kHeaderBytes];
    WriteHeader(header, sizeof header, text, actionNumber);
    std::string longMessage = header;
    longMessage += "\n";
    if (bytecodeRunning) {
        if (bytecode.hasDebugInfo)
            FormatLine(&longMessage, " at %s (line %d) - %s\n", bytecode.codeName, bytecode.line,
                       bytecode.sourceLine ? bytecode.sourceLine : "");
        else
            FormatLine(&longMessage, "at %s\n", bytecode.codeName);
    }

    // 5. Thrown on the main thread of a running game.
    if (!noThrow && Runtime_HasStarted() && Runner_IsMainThread()) {
        const char* script = innermost && innermost->name ? innermost->name
                             : bytecodeRunning            ? bytecode.codeName
                                                          : "unknown";
        RValue value;
        RValue_InitUndefined(&value);
        Exception_Create(&value, text, longMessage.c_str(), script, line, stackTexts, stackCount);
        KVBSLException exception(value);
        RValue_Release(&value);
        throw exception;
    }

    // 6. Otherwise a fatal report.
    FreeStackTexts(stackTexts, stackCount);
    Error_ShowFatal(longMessage.c_str(), abort);
}

void Error_ShowFatal(const char* text, bool abort)
{
    if (s_aborting) return;
    if (text == nullptr) text = "";
    if (s_abortOnAllErrors) abort = true;
    if (s_showDialogs) {
        if (abort) Error_ShowDialog(text, false);
        else abort = Error_ShowDialog(text, true);
    }
    IO_Clear();
    {
        MemoryManagerLockGuard lock;
        RValue_SetString(&s_lastFatalText, text);
    }
    if (!s_suppressed) g_pMainConsole->Output("ERROR!!! :: %s\n", text);
    s_errorOccurred = true;
    if (abort) {
        s_aborting = true;
        Run_SetRoomState(ROOM_STATE_END_AT_ONCE);
        Runner_RequestQuit();
    }
}

std::string Error_DialogText(const char* text)
{
    std::string out = "\r\n";
    out.append(43, '_');
    out += "\r\n";
    std::string line;
    for (const char* p = text ? text : ""; *p; ++p) {
        char c = *p;
        if (c == '\t') {
            line.append(7, ' ');
        } else if (c == '\r' || c == '\n') {
            out += line;
            out += "\r\n";
            line.clear();
            if (p[1] == '\r' || p[1] == '\n') ++p;
        } else {
            line += c;
        }
    }
    out += line;
    return out;
}

bool Error_ShowDialog(const char* text, bool allowIgnore)
{
    // The headless form has nobody to ask (nor a debugger to hand the report
    // to): the game goes on unless it was ending anyway.
    if (Platform_HeadlessSelected()) return false;
    std::string dialogText = Error_DialogText(text);
    if (Debug_IsConnected()) {
        Debug_HandOffError(dialogText.c_str());
        return false;
    }
    return ErrorDialog_Show(dialogText.c_str(), allowIgnore) == 1;
}

void Error_Warn(const char* format, ...)
{
    char text[kRaiseBytes];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (s_errorOnWarning) {
        Error_Raise("%s", text);
        return;
    }
    const StackTraceFrame* frame = StackTrace_Current();
    const char* name = frame ? (frame->name ? frame->name : "") : "<unknown>";
    int32_t line = frame ? frame->line + 1 : 0;
    g_pMainConsole->Output("Warning! - %s(%d) : %s\n", name, line, text);
}

void ExtIfc_PrintDebug(const char* format, ...)
{
    char text[kRaiseBytes];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    g_pErrorConsole->Output("%s", text);
}

void Exception_Create(RValue* out, const char* message, const char* longMessage, const char* script, double line,
                      char** stackTexts, int32_t stackCount)
{
    KVObjectBase* exception = Struct_CreatePlain(out);
    exception->m_className = kExceptionClass;

    // A prototype of its own for every exception.
    KVObjectBase* prototype = Struct_Alloc(0, VALUE_UNSET, OBJECT_KIND_NATIVE_PROTOTYPE);
    prototype->ResetFlags(OBJECT_FLAG_EXTENSIBLE);
    prototype->m_className = "[[KVBSLException]]";
    prototype->m_prototype = nullptr;
    prototype->m_getHook = KVObjectBase_GetOwnProperty;
    exception->m_prototype = prototype;
    GC_WriteBarrier(exception, prototype);
    // Printed, an exception shows its members.
    Struct_SetObject(prototype, "toString", Function_CreateDefaultToString(), PROPERTY_CONFIGURABLE | PROPERTY_WRITABLE);

    Struct_SetString(exception, "message", message ? message : "", 0);
    Struct_SetString(exception, "longMessage", longMessage ? longMessage : "", 0);
    Struct_SetString(exception, "script", script ? script : "", 0);
    Struct_SetReal(exception, "line", line, 0);

    // Filled from the last entry to the first, so the array is sized once.
    RValue stack;
    RValue_InitUndefined(&stack);
    RValue_SetNewArray(&stack);
    for (int32_t i = stackCount - 1; i >= 0; --i) {
        RValue* element = Array_PrepareWrite(&stack, i);
        if (element) RValue_SetString(element, stackTexts[i] ? stackTexts[i] : "");
    }
    Struct_SetValue(exception, "stacktrace", &stack, 0);
    RValue_Release(&stack);
    FreeStackTexts(stackTexts, stackCount);
}

// --- The uncaught exception ---

void Runner_WriteUnhandledReport(TErrStreamConsole* console, const RValue* value)
{
    if (ExceptionStruct(value)) {
        const char* longMessage = ExceptionText(value, "longMessage");
        console->Output("%s", kHashLine);
        console->Output("%s", longMessage ? longMessage : "");
        console->Output("%s", kHashLine);
        const RValue* stack = ExceptionMember(value, "stacktrace");
        if (stack && RValue_Kind(stack) == VALUE_ARRAY && stack->arr) {
            for (int32_t i = 0; i < stack->arr->length; ++i) {
                const char* entry = RValue_TextOrNull(&stack->arr->items[i]);
                console->Output("%s\n", entry ? entry : "");
            }
        }
        return;
    }
    std::string text = RValue_ToDisplayText(value);
    console->Output("%s\n", text.c_str());
}

void Runner_UnhandledException(const KVBSLException& exception)
{
    int exitCode = 1;
    bool handled = false;
    if (s_handlerInvoker && RValue_Kind(&s_unhandledHandler) != VALUE_UNDEFINED) {
        RValue result;
        RValue_InitReal(&result, 1.0);
        try {
            handled = s_handlerInvoker(&s_unhandledHandler, &exception.Value(), &result);
        } catch (const KVBSLException&) {
            // A handler that fails itself: the original report is shown below.
            handled = false;
        }
        if (handled) {
            Error_SetSuppressed(true);
            exitCode = RValue_ToInt32(&result);
        }
        RValue_Release(&result);
    }
    if (!handled) {
        TErrStreamConsole report;
        Runner_WriteUnhandledReport(&report, &exception.Value());
        Error_ShowFatal(report.GetText(), true);
        exitCode = 1;
    }
    try {
        Runner_FreeSubsystems();
    } catch (...) {
    }
    Runner_ExitProcess(exitCode);
}

// --- Error context ---

const ErrorContext& Error_GetContext() { return s_context; }
void Error_SetContext(const ErrorContext& context) { s_context = context; }

// --- Error state ---

void Error_SetSuppressed(bool suppressed) { s_suppressed = suppressed; }
bool Error_IsSuppressed() { return s_suppressed; }
bool Error_PendingWhileSuppressed() { return s_pendingWhileSuppressed; }
void Error_ClearPending() { s_pendingWhileSuppressed = false; }
void Error_SetPendingWhileSuppressed(bool pending) { s_pendingWhileSuppressed = pending; }
const char* Error_LastText() { return s_lastText; }

bool Error_Occurred() { return s_errorOccurred; }
const char* Error_LastFatalText() { return RValue_TextOrEmpty(&s_lastFatalText); }
bool Error_IsAborting() { return s_aborting; }

void Error_ResetState()
{
    s_errorOccurred = false;
    s_aborting = false;
    {
        MemoryManagerLockGuard lock;
        RValue_SetUndefined(&s_lastFatalText);
    }
    s_context = ErrorContext{};
}

// --- Options ---

void Error_SetShowDialogs(bool on) { s_showDialogs = on; }
bool Error_ShowDialogsOn() { return s_showDialogs; }
void Error_SetAbortOnAllErrors(bool on) { s_abortOnAllErrors = on; }
bool Error_AbortOnAllErrors() { return s_abortOnAllErrors; }
void Error_SetErrorOnWarning(bool on) { s_errorOnWarning = on; }
bool Error_ErrorOnWarning() { return s_errorOnWarning; }

// --- Unhandled-exception handler ---

void Error_SetUnhandledHandler(const RValue* handler)
{
    // The handler is only referenced from here: the root container keeps an
    // object handler alive.
    if (RValue_Kind(&s_unhandledHandler) == VALUE_OBJECT && s_unhandledHandler.obj)
        GCObjectContainer_Remove(s_unhandledHandler.obj);
    if (handler) RValue_Assign(&s_unhandledHandler, handler);
    else RValue_SetUndefined(&s_unhandledHandler);
    if (RValue_Kind(&s_unhandledHandler) == VALUE_OBJECT && s_unhandledHandler.obj)
        GCObjectContainer_Add(s_unhandledHandler.obj);
}

const RValue* Error_GetUnhandledHandler() { return &s_unhandledHandler; }

void Error_SetUnhandledHandlerInvoker(UnhandledHandlerInvoker invoker) { s_handlerInvoker = invoker; }
