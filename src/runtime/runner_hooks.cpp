#include "runtime/runner_hooks.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "platform/system/headless.h"
#include "runtime/asset_names.h"
#include "runtime/console.h"

namespace {

constexpr uint32_t kMainThreadMarker = 0x1337C0DE;
thread_local uint32_t t_mainThreadMarker = 0;

// The thread that runs static initialisation is the process's first thread.
struct MarkInitialThread {
    MarkInitialThread() { Runner_MarkMainThread(); }
} s_markInitialThread;

std::atomic<bool> s_runtimeStarted{true};
std::atomic<bool> s_headless{false};
int32_t s_roomState = ROOM_STATE_NONE;
std::atomic<bool> s_quitRequested{false};
QuitRoutine s_quitRoutine = nullptr;
ErrorDialogResponder s_dialogResponder = nullptr;

constexpr const char* kUndefinedName = "<undefined>";

const char* NameOrUndefined(int32_t index, int32_t assetKind)
{
    const char* name = Asset_GetName(index, assetKind);
    return name ? name : kUndefinedName;
}

const char* MouseEventName(int32_t n)
{
    static const char* const kButtons[] = {"Left Button",     "Right Button",   "Middle Button",  "No Button",
                                           "Left Pressed",    "Right Pressed",  "Middle Pressed", "Left Released",
                                           "Right Released",  "Middle Released", "Mouse Enter",   "Mouse Leave"};
    static const char* const kDirections[] = {"Left", "Right", "Up", "Down"};
    static const char* const kGlobal[] = {"Glob Left Button",    "Glob Right Button",   "Glob Middle Button",
                                          "Glob Left Pressed",   "Glob Right Pressed",  "Glob Middle Pressed",
                                          "Glob Left Released",  "Glob Right Released", "Glob Middle Released"};
    static char buffer[64];
    if (n >= 0 && n <= 11) return kButtons[n];
    for (int pad = 0; pad < 2; ++pad) {
        int32_t base = pad == 0 ? 16 : 31;
        if (n >= base && n < base + 4) {
            std::snprintf(buffer, sizeof buffer, "Joystick %d %s", pad + 1, kDirections[n - base]);
            return buffer;
        }
        if (n >= base + 5 && n <= base + 12) {
            std::snprintf(buffer, sizeof buffer, "Joystick %d Button %d", pad + 1, n - base - 4);
            return buffer;
        }
    }
    if (n >= 50 && n <= 58) return kGlobal[n - 50];
    if (n == 60) return "Mouse Wheel Up";
    if (n == 61) return "Mouse Wheel Down";
    return "<unknown>";
}

const char* OtherEventName(int32_t n)
{
    static const char* const kFirst[] = {"Outside Room", "Intersect Boundary", "Game Start",   "Game End",
                                         "Room Start",   "Room End",           "No More Lives", "Animation End",
                                         "End Of Path",  "No More Health"};
    static char buffer[64];
    if (n >= 0 && n <= 9) return kFirst[n];
    if (n >= 10 && n <= 25) {
        std::snprintf(buffer, sizeof buffer, "User Defined %d", n - 10);
        return buffer;
    }
    if (n == 30) return "Close Button";
    if (n >= 40 && n <= 47) {
        std::snprintf(buffer, sizeof buffer, "Outside View %d", n - 40);
        return buffer;
    }
    if (n >= 50 && n <= 57) {
        std::snprintf(buffer, sizeof buffer, "Boundary View %d", n - 50);
        return buffer;
    }
    if (n == 58) return "Animation Update";
    return "<unknown>";
}

const char* AsyncEventName(int32_t n)
{
    switch (n) {
    case 60: return "Image Loaded";
    case 61: return "Sound Loaded";
    case 62: return "HTTP";
    case 63: return "Dialog";
    case 67: return "Cloud";
    case 68: return "Networking";
    case 69: return "Steam";
    case 70: return "Social";
    case 71: return "Push";
    case 72: return "Save-Load";
    case 73: return "Audio Recording";
    case 74: return "Audio Playback";
    case 75: return "System Event";
    case 80: return "Audio Playback Ended";
    default: return "<unknown>";
    }
}

}  // namespace

void Runner_MarkMainThread() { t_mainThreadMarker = kMainThreadMarker; }
bool Runner_IsMainThread() { return t_mainThreadMarker == kMainThreadMarker; }

bool Runtime_HasStarted() { return s_runtimeStarted.load(); }
void Runtime_SetStarted(bool started) { s_runtimeStarted.store(started); }

bool Runner_IsHeadless() { return s_headless.load(); }
void Runner_SetHeadless(bool headless)
{
    s_headless.store(headless);
    // The one choice of the platform's headless form.
    Platform_SelectHeadless(headless);
}

void Run_SetRoomState(int32_t state) { s_roomState = state; }
int32_t Run_GetRoomState() { return s_roomState; }

void Runner_SetQuitRoutine(QuitRoutine routine) { s_quitRoutine = routine; }
void Runner_RequestQuit()
{
    // The routine shuts down what only the main thread may touch; a request
    // from elsewhere is only recorded, and the main loop ends the game.
    if (s_quitRoutine && Runner_IsMainThread()) s_quitRoutine();
    s_quitRequested.store(true);
}
bool Runner_QuitRequested() { return s_quitRequested.load(); }
void Runner_ClearQuitRequest() { s_quitRequested.store(false); }

namespace {
void (*s_freeSubsystems)() = nullptr;
}  // namespace

void Runner_FreeSubsystems()
{
    if (s_freeSubsystems) s_freeSubsystems();
}

void Runner_SetFreeSubsystemsRoutine(void (*routine)()) { s_freeSubsystems = routine; }

void Runner_ExitProcess(int code)
{
    std::fflush(stdout);
    std::exit(code);
}

namespace {
void (*s_ioClear)() = nullptr;
}  // namespace

void IO_Clear()
{
    if (s_ioClear) s_ioClear();
}

void Runner_SetIOClearRoutine(void (*routine)()) { s_ioClear = routine; }

int ErrorDialog_Show(const char* text, bool allowIgnore)
{
    if (s_dialogResponder) return s_dialogResponder(text, allowIgnore);
    g_pErrorConsole->Output("%s\n", text ? text : "");
    return allowIgnore ? 0 : 1;
}

void ErrorDialog_SetResponder(ErrorDialogResponder responder) { s_dialogResponder = responder; }

namespace {
std::atomic<MessageBoxPresenter> s_messageBoxPresenter{nullptr};
}  // namespace

void ShowMessageBox(const char* text)
{
    if (MessageBoxPresenter presenter = s_messageBoxPresenter.load()) {
        presenter(text ? text : "");
        return;
    }
    g_pErrorConsole->Output("%s\n", text ? text : "");
}

void MessageBox_SetPresenter(MessageBoxPresenter presenter) { s_messageBoxPresenter.store(presenter); }

void Platform_OutputDebugString(const char* text)
{
    std::fputs(text, stderr);
    std::fflush(stderr);
}

bool Debug_IsConnected() { return false; }
void Debug_QueueConsoleText(const char* /*text*/) {}
bool Debug_HandOffError(const char* /*text*/) { return false; }

bool VMExec_DescribeRunning(RunningBytecode* out)
{
    *out = RunningBytecode{nullptr, false, 0, nullptr};
    return false;
}

const char* Key_GetName(int32_t code)
{
    static char buffer[64];
    switch (code) {
    case 0: return "<no key>";
    case 1: return "<any key>";
    case 8: return "<Backspace>";
    case 9: return "<Tab>";
    case 13: return "<Enter>";
    case 16: return "<Shift>";
    case 17: return "<Ctrl>";
    case 18: return "<Alt>";
    case 27: return "<Escape>";
    case 32: return "<Space>";
    case 33: return "<Page Up>";
    case 34: return "<Page Down>";
    case 35: return "<End>";
    case 36: return "<Home>";
    case 37: return "<Left>";
    case 38: return "<Up>";
    case 39: return "<Right>";
    case 40: return "<Down>";
    case 45: return "<Insert>";
    case 46: return "<Delete>";
    case 106: return "Keypad *";
    case 107: return "Keypad +";
    case 109: return "Keypad -";
    case 110: return "Keypad .";
    case 111: return "Keypad /";
    default: break;
    }
    if ((code >= 48 && code <= 57) || (code >= 65 && code <= 90)) {
        std::snprintf(buffer, sizeof buffer, "%c-key", static_cast<char>(code));
        return buffer;
    }
    if (code >= 96 && code <= 105) {
        std::snprintf(buffer, sizeof buffer, "Keypad-%d", code - 96);
        return buffer;
    }
    if (code >= 112 && code <= 123) {
        std::snprintf(buffer, sizeof buffer, "F%d", code - 111);
        return buffer;
    }
    return "<unknown>";
}

namespace {
char s_eventName[512];

const char* KeyEventName(const char* prefix, int32_t key)
{
    std::snprintf(s_eventName, sizeof s_eventName, "%s%s%s", prefix, Key_GetName(key), " Key");
    return s_eventName;
}
}  // namespace

const char* Event_GetName(int32_t type, int32_t number)
{
    char* buffer = s_eventName;
    constexpr size_t kSize = sizeof s_eventName;
    switch (type) {
    case 0: return "Create Event";
    case 1: return "Destroy Event";
    case 2: std::snprintf(buffer, kSize, "Alarm Event for alarm %d", number); return buffer;
    case 3: std::snprintf(buffer, kSize, " Step Event%d", number); return buffer;
    case 4: std::snprintf(buffer, kSize, " Step Event%s", Object_GetName(number)); return buffer;
    case 5: return KeyEventName("Keyboard Event for ", number);
    case 6: std::snprintf(buffer, kSize, "%s%s", "Mouse Event for ", MouseEventName(number)); return buffer;
    case 7:
        if (number >= 60) std::snprintf(buffer, kSize, "Async Event: %s", AsyncEventName(number));
        else std::snprintf(buffer, kSize, "%s%s", "Other Event: ", OtherEventName(number));
        return buffer;
    case 8: return "Draw Event";
    case 9: return KeyEventName("Key Press Event for ", number);
    case 10: return KeyEventName("Key Release Event for ", number);
    case 14: return "PreCreate Event";
    default: return "<Unknown Event>";
    }
}

const char* Object_GetName(int32_t objectIndex)
{
    // The loaded object table knows its names before any asset resolver.
    const WorldHooks& world = Runtime_WorldHooks();
    if (const CObjectDef* object = world.findObject != nullptr ? world.findObject(objectIndex) : nullptr) {
        const char* name = world.objectName(object);
        if (name[0] != '\0') return name;
    }
    return NameOrUndefined(objectIndex, 0);
}
const char* Room_GetName(int32_t roomIndex) { return NameOrUndefined(roomIndex, 3); }
const char* TimeLine_GetName(int32_t timelineIndex) { return NameOrUndefined(timelineIndex, 7); }

// --- The world above ---

WorldHooks& Runtime_WorldHooks()
{
    static WorldHooks hooks;
    return hooks;
}

AssetHooks& Runtime_AssetHooks()
{
    static AssetHooks hooks;
    return hooks;
}

SequenceHooks& Runtime_SequenceHooks()
{
    static SequenceHooks hooks;
    return hooks;
}

PhysicsHooks& Runtime_PhysicsHooks()
{
    static PhysicsHooks hooks;
    return hooks;
}

namespace {
WithInstanceSource* s_source = nullptr;
}  // namespace

void WithInstances_Install(WithInstanceSource* source) { s_source = source; }

WithInstanceSource* WithInstances_Source() { return s_source; }

bool WithInstances_IsLive(const KVObjectBase* instance)
{
    if (instance == nullptr || s_source == nullptr) return false;
    uint32_t flags = s_source->Flags(instance);
    return (flags & WithInstanceSource::kPlaced) != 0 && (flags & WithInstanceSource::kGone) == 0;
}

KVObjectBase* WithInstances_FindLive(int32_t id)
{
    if (s_source == nullptr) return nullptr;
    KVObjectBase* instance = s_source->FindById(id);
    return WithInstances_IsLive(instance) ? instance : nullptr;
}
