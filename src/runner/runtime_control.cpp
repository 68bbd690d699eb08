#include "runner/runtime_control.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "assets/fonts/font_table.h"
#include "assets/sprite.h"
#include "data/buffers/buffer_table.h"
#include "data/containers/ds_tables.h"
#include "data/types/type_functions.h"
#include "graphics/display_device.h"
#include "graphics/surfaces/surfaces.h"
#include "graphics/vertex/vertex_buffer.h"
#include "platform/system/system_info.h"
#include "runner/game_speed.h"
#include "runner/window/window_procedure.h"
#include "runtime/array.h"
#include "runtime/builtin_args.h"
#include "runtime/console.h"
#include "runtime/error.h"
#include "runtime/gc.h"
#include "runtime/instance.h"
#include "runtime/memory_manager.h"
#include "runtime/object_base.h"
#include "runtime/runner_hooks.h"
#include "runtime/stack_trace.h"
#include "runtime/value_text.h"
#include "world/instance_lists.h"
#include "world/path_asset.h"
#include "world/timeline.h"

namespace {

constexpr uint32_t OVERLAY_VISIBLE = 1u << 30;
constexpr uint32_t OVERLAY_FPS_WINDOW = 0x40000002u;
constexpr uint32_t OVERLAY_LOG_WINDOW = 0x40000004u;
constexpr int32_t DEBUG_MESSAGE_TEXT = 1;
constexpr size_t CONSOLE_PIECE = 1023;

UsedMemoryReader s_usedMemoryReader = nullptr;

int64_t ReadUsedMemory() { return s_usedMemoryReader != nullptr ? s_usedMemoryReader() : Platform_GetPrivateBytes(); }

// Present and not undefined.
bool Given(int argc, RValue* args, int n)
{
    if (n >= argc) return false;
    const uint32_t kind = RValue_Kind(&args[n]);
    return kind != VALUE_UNDEFINED && kind != VALUE_UNSET;
}

KVObjectBase* NewResultStruct(RValue* result)
{
    KVObjectBase* object = Struct_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
    Struct_InitObjectPrototype(object);
    RValue_SetObject(result, object);
    return object;
}

void PrintFormatted(std::string_view format, std::vector<std::string_view> texts)
{
    const std::string out = String_FormatPlaceholders(format, texts, false);
    RValue text;
    RValue_InitUndefined(&text);
    RValue_SetStringN(&text, out.data(), static_cast<uint32_t>(out.size()));
    Debug_PrintValue(&text);
    RValue_Release(&text);
}

// --- debug_event ---

struct DebugEventContext {
    KVObjectBase* result;
    bool quiet;
};

void AddMemoryMember(void* context, const char* name, int64_t value)
{
    if (value != 0) Struct_SetInt64(static_cast<KVObjectBase*>(context), name, value, 0);
}

void DumpMemory(DebugEventContext& c) { MemoryManager_ReportStats(&AddMemoryMember, c.result, c.quiet); }

void SetTearing(bool allow)
{
    DisplayDevice& device = Display_Device();
    if (device.allowTearing == allow) return;
    device.allowTearing = allow;
    device.forceRecreate = true;
}

// One family of the resource counts: three members and a line.
void CountFamily(DebugEventContext& c, const char* prefix, const char* line, int32_t count, int32_t maxIndex,
                 int32_t allocated)
{
    const std::string name(prefix);
    Struct_SetReal(c.result, (name + "Count").c_str(), count, 0);
    Struct_SetReal(c.result, (name + "MaxIndex").c_str(), maxIndex, 0);
    Struct_SetReal(c.result, (name + "ArrayAllocatedSize").c_str(), allocated, 0);
    if (!c.quiet) g_pMainConsole->Output(line, count, maxIndex, allocated);
}

template <int32_t (*Stats)(int32_t*, int32_t*)>
void CountTable(DebugEventContext& c, const char* prefix, const char* line)
{
    int32_t last = 0;
    int32_t slots = 0;
    const int32_t count = Stats(&last, &slots);
    CountFamily(c, prefix, line, count, last, slots);
}

// The families whose tables the engine does not keep yet (motion-planning
// grids, audio emitters, particles, time sources) count 0.
void ResourceCounts(DebugEventContext& c)
{
    if (!c.quiet) g_pMainConsole->Output("Resource Counts\n");
    CountTable<&DsList_GetStats>(c, "list", "DS Lists: %d (Max Index %d Allocated Size %d)\n");
    CountTable<&DsMap_GetStats>(c, "map", "DS Maps: %d (Max Index %d Allocated Size %d)\n");
    CountTable<&DsQueue_GetStats>(c, "queue", "DS Queues: %d (Max Index %d Allocated Size %d)\n");
    CountTable<&DsGrid_GetStats>(c, "grid", "DS Grids: %d (Max Index %d Allocated Size %d)\n");
    CountTable<&DsPriority_GetStats>(c, "priority", "DS Priority: %d (Max Index %d Allocated Size %d)\n");
    CountTable<&DsStack_GetStats>(c, "stack", "DS Stacks: %d (Max Index %d Allocated Size %d)\n");
    CountFamily(c, "mpGrid", "MPGrids : %d (Max Index %d Allocated Size %d)\n", 0, 0, 0);
    CountTable<&Buffer_Count>(c, "buffer", "Buffers : %d (Max Index %d Allocated Size %d)\n");
    CountTable<&VertexBuffer_CountLive>(c, "vertexBuffer", "VertexBuffers : %d (Max Index %d Allocated Size %d)\n");
    const int32_t surfaces = GR_Surface_Count();
    Struct_SetReal(c.result, "surfaceCount", surfaces, 0);
    CountFamily(c, "audioEmitter", "Audio Emitters : %d (Max Index %d Allocated Size %d)\n", 0, 0, 0);
    CountFamily(c, "partSystem", "Particle Systems : %d (Max Index %d Allocated Size %d)\n", 0, 0, 0);
    Struct_SetReal(c.result, "partEmitterCount", 0, 0);
    CountFamily(c, "partType", "Particle Types : %d (Max Index %d Allocated Size %d)\n", 0, 0, 0);
    Struct_SetReal(c.result, "timeSourceCount", 0, 0);
    const int32_t sprites = Sprite_Count();
    const int32_t fonts = Font_Count();
    const int32_t paths = PathAsset_Count();
    const int32_t rooms = Room_Count();
    const int32_t timelines = TimeLine_Count();
    Struct_SetReal(c.result, "spriteCount", sprites, 0);
    Struct_SetReal(c.result, "fontCount", fonts, 0);
    Struct_SetReal(c.result, "pathCount", paths, 0);
    Struct_SetReal(c.result, "roomCount", rooms, 0);
    Struct_SetReal(c.result, "timelineCount", timelines, 0);
    if (!c.quiet) {
        g_pMainConsole->Output("Surfaces: %d\n", surfaces);
        g_pMainConsole->Output("Particle Emitters: %d\n", 0);
        g_pMainConsole->Output("Time Sources: %d\n", 0);
        g_pMainConsole->Output("Sprites: %d\n", sprites);
        g_pMainConsole->Output("Paths: %d\n", paths);
        g_pMainConsole->Output("Fonts: %d\n", fonts);
        g_pMainConsole->Output("Rooms: %d\n", rooms);
        g_pMainConsole->Output("Timelines: %d\n", timelines);
    }
    if (CRoom* room = Room_Current()) {
        Struct_SetReal(c.result, "instanceCount", room->m_activeCount, 0);
        if (!c.quiet) g_pMainConsole->Output("Instances: %d\n", room->m_activeCount);
    }
}

void DumpInstances(DebugEventContext&)
{
    CRoom* room = Room_Current();
    if (room == nullptr) return;
    int32_t n = 0;
    for (CInstance* instance = room->m_pFirstActive; instance != nullptr; instance = instance->m_pNext, ++n) {
        const char* name = Object_GetName(instance->m_objectIndex);
        if (name != nullptr && std::strcmp(name, "<undefined>") != 0)
            g_pMainConsole->Output("Instance %d of type %s\n", n, name);
        else g_pMainConsole->Output("Instance %d of unknown type \n", n);
    }
}

struct DebugWord {
    const char* word;
    size_t length;
    void (*act)(DebugEventContext& c);
};

// Matched in order on the word's first `length` characters.
const DebugWord kDebugWords[] = {
    {"DumpMemory", 6, &DumpMemory},
    // Recognised, and does nothing more: a script cannot crash the engine.
    {"CrashNow", 8, [](DebugEventContext&) {}},
    {"gg_callback", 11, [](DebugEventContext&) {}},
    {"glDebug", 7, [](DebugEventContext&) {}},
    {"VMTraceOn", 9, [](DebugEventContext&) { Debug_Switches().vmTrace = true; }},
    {"VMTraceOff", 10, [](DebugEventContext&) { Debug_Switches().vmTrace = false; }},
    {"VMBadRefsIgnore", 15, [](DebugEventContext&) { Debug_Switches().ignoreBadReferences = true; }},
    {"VMBadRefsCrash", 14, [](DebugEventContext&) { Debug_Switches().ignoreBadReferences = false; }},
    {"MultithreadGCOn", 15, [](DebugEventContext&) { GC_SetThreadSetting(true); }},
    {"MultithreadGCOff", 15, [](DebugEventContext&) { GC_SetThreadSetting(false); }},
    {"OutputDebugOn", 13, [](DebugEventContext&) { Console_SetOutputDebugString(true); }},
    {"OutputDebugOff", 14, [](DebugEventContext&) { Console_SetOutputDebugString(false); }},
    // Without a debugger there is nothing to break into; the switch is kept.
    {"BreakOnError", 12, [](DebugEventContext&) { Debug_Switches().breakOnError = true; }},
    {"ErrorOnWarning", 12, [](DebugEventContext&) { Error_SetErrorOnWarning(true); }},
    {"DebugActivation", 15, [](DebugEventContext&) { Window_ProcState().activationLogging = true; }},
    {"ResourceCounts", 14, &ResourceCounts},
    {"DumpInstances", 10, &DumpInstances},
    {"GetUsedMem", 10, [](DebugEventContext& c) { Struct_SetInt64(c.result, "usedMem", ReadUsedMemory(), 0); }},
    {"WinAllowTearingOn", 17, [](DebugEventContext&) { SetTearing(true); }},
    {"WinAllowTearingOff", 18, [](DebugEventContext&) { SetTearing(false); }},
    // The present flags have no counterpart in the GL presentation; kept.
    {"WinPresentRestartOn", 19, [](DebugEventContext&) { Debug_Switches().presentRestart = true; }},
    {"WinPresentRestartOff", 20, [](DebugEventContext&) { Debug_Switches().presentRestart = false; }},
    {"WinPresentDoNotWaitOn", 21, [](DebugEventContext&) { Debug_Switches().presentDoNotWait = true; }},
    {"WinPresentDoNotWaitOff", 21, [](DebugEventContext&) { Debug_Switches().presentDoNotWait = false; }},
};

}  // namespace

DebugOverlayState& DebugOverlay_State()
{
    static DebugOverlayState state;
    return state;
}

DebugSwitches& Debug_Switches()
{
    static DebugSwitches switches;
    return switches;
}

void RuntimeControl_Reset()
{
    DebugOverlay_State() = DebugOverlayState();
    Debug_Switches() = DebugSwitches();
}

void Debug_SetUsedMemoryReader(UsedMemoryReader reader) { s_usedMemoryReader = reader; }

void Debug_AddMessage(int32_t kind, const char* text)
{
    (void)kind;
    if (text != nullptr && Debug_IsConnected()) Debug_QueueConsoleText(text);
}

void Debug_PrintValue(const RValue* value)
{
    std::string text;
    if (RValue_Kind(value) == VALUE_STRING) {
        text = RValue_TextOrEmpty(value);
    } else {
        TextBuilder builder{};
        builder.Reserve(256);
        builder.AppendValue(value);
        text.assign(builder.Text(), static_cast<size_t>(builder.length));
        builder.Free();
    }
    if (text.size() > 1024) {
        const size_t pieces = (text.size() - 1) / CONSOLE_PIECE;
        for (size_t i = 0; i < pieces; ++i)
            g_pMainConsole->Output("%.*s", static_cast<int>(CONSOLE_PIECE), text.c_str() + i * CONSOLE_PIECE);
        g_pMainConsole->Output("%s\n", text.c_str() + pieces * CONSOLE_PIECE);
    } else {
        g_pMainConsole->Output("%s\n", text.c_str());
    }
    Debug_AddMessage(DEBUG_MESSAGE_TEXT, text.c_str());
}

BUILTIN(F_GameSetSpeed)
{
    RValue_SetUndefined(result);
    const double value = KVGR(args, 0);
    if (value < 0.0) {
        Error_Raise("game_set_speed() - game time can't run backwards");
        return;
    }
    const int32_t type = KVGI32(args, 1);
    if (value == 0.0) GameSpeed_SetFPS(0.0);
    else if (type == 0) GameSpeed_SetFPS(value);
    else if (type == 1) GameSpeed_SetFPS(1000000.0 / value);
}

BUILTIN(F_GameGetSpeed)
{
    const double fps = GameSpeed_GetFPS();
    RValue_SetReal(result, KVGI32(args, 0) == 0 ? fps : 1000000.0 / fps);
}

BUILTIN(F_ShowDebugMessage)
{
    RValue_SetUndefined(result);
    if (argc < 1) return;
    if (argc >= 2 && RValue_Kind(&args[0]) == VALUE_STRING) {
        std::vector<std::string_view> texts;
        texts.reserve(static_cast<size_t>(argc - 1));
        for (int i = 1; i < argc; ++i) texts.emplace_back(KVGS(args, i));
        PrintFormatted(RValue_TextOrEmpty(&args[0]), std::move(texts));
        return;
    }
    Debug_PrintValue(&args[0]);
}

BUILTIN(F_ShowDebugMessageExt)
{
    RValue_SetUndefined(result);
    if (RValue_Kind(&args[0]) != VALUE_STRING) {
        Error_Raise("show_debug_message_ext :: argument 0 is not a string");
        return;
    }
    if (RValue_Kind(&args[1]) != VALUE_ARRAY) {
        Error_Raise("show_debug_message_ext :: argument 1 is not an array");
        return;
    }
    RValueArray* array = args[1].arr;
    std::vector<std::string> owned;
    const int32_t length = array != nullptr ? Array_Length(array) : 0;
    owned.reserve(static_cast<size_t>(length));
    for (int32_t i = 0; i < length; ++i) owned.push_back(RValue_ToDisplayText(Array_ElementAt(array, i)));
    std::vector<std::string_view> texts(owned.begin(), owned.end());
    PrintFormatted(RValue_TextOrEmpty(&args[0]), std::move(texts));
}

BUILTIN(F_ShowDebugOverlay)
{
    RValue_SetUndefined(result);
    DebugOverlayState& overlay = DebugOverlay_State();
    if (argc >= 1 && KVGB(args, 0)) {
        overlay.openBits |= OVERLAY_FPS_WINDOW;
        overlay.collapsedBits |= OVERLAY_FPS_WINDOW;
    } else {
        overlay.openBits &= ~OVERLAY_VISIBLE;
    }
    if (Given(argc, args, 1)) {
        if (KVGB(args, 1)) overlay.collapsedBits |= OVERLAY_FPS_WINDOW;
        else overlay.collapsedBits &= ~(1u << 2);
    }
    if (Given(argc, args, 2)) overlay.scale = std::clamp(KVGF(args, 2), 0.5f, 4.0f);
    if (Given(argc, args, 3)) overlay.alpha = std::clamp(KVGF(args, 3), 0.0f, 1.0f);
    overlay.gamepadNavigation = Given(argc, args, 4) ? KVGB(args, 4) : true;
    overlay.gamepadIndex = Given(argc, args, 5) ? KVGI32(args, 5) : -1;
}

BUILTIN(F_IsDebugOverlayOpen) { RValue_SetBool(result, (DebugOverlay_State().openBits & OVERLAY_VISIBLE) != 0); }

BUILTIN(F_ShowDebugLog)
{
    RValue_SetUndefined(result);
    DebugOverlayState& overlay = DebugOverlay_State();
    if (KVGB(args, 0)) overlay.openBits |= OVERLAY_LOG_WINDOW;
    else overlay.openBits &= ~OVERLAY_LOG_WINDOW;
}

BUILTIN(F_DebugEvent)
{
    KVObjectBase* object = NewResultStruct(result);
    if (argc < 1) return;
    const std::string command = KVGS(args, 0);
    DebugEventContext context{object, argc == 2 && KVGB(args, 1)};
    GC_PushRoot(object);
    for (const DebugWord& word : kDebugWords) {
        if (command.compare(0, word.length, word.word, word.length) == 0) {
            word.act(context);
            break;
        }
    }
    GC_PopRoot();
    Debug_AddMessage(DEBUG_MESSAGE_TEXT, command.c_str());
}

BUILTIN(F_DebugGetCallstack)
{
    int32_t max = argc >= 1 ? KVGI32(args, 0) : 100;
    if (max < 0) max = 0;  // an array cannot have fewer than no frames
    const int32_t frames = std::min(max, StackTrace_Depth());
    RValue_SetUndefined(result);
    // The last entry keeps a new slot's value, the real 0.
    RValue_SetReal(Array_PrepareWrite(result, frames), 0.0);
    StackTraceFrame* frame = StackTrace_Current();
    for (int32_t i = 0; i < frames && frame != nullptr; ++i, frame = frame->previous) {
        const char* name = frame->name != nullptr ? frame->name : "";
        std::string text = name;
        if (frame->line >= 0) text += ":" + std::to_string(frame->line + 1);
        RValue_SetStringN(Array_PrepareWrite(result, i), text.data(), static_cast<uint32_t>(text.size()));
    }
}

BUILTIN(F_WindowPostMessage) { RValue_SetUndefined(result); }
