#include "runner/global_variables.h"

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>

#include "data/files/cache_directory.h"
#include "data/files/file_builtins.h"
#include "data/files/file_roots.h"
#include "platform/system/clock.h"
#include "data/dates/current_date.h"
#include "runner/data_file.h"
#include "runner/game_speed.h"
#include "runner/input/input_builtins.h"
#include "runner/input/input_state.h"
#include "runner/kavo_functions.h"
#include "runner/room_state.h"
#include "runner/run_main.h"
#include "runner/runner_state.h"
#include "runner/startup.h"
#include "runtime/array.h"
#include "runtime/builtin_variables.h"
#include "runtime/code_object.h"
#include "runtime/console.h"
#include "runtime/error.h"
#include "runtime/instance.h"
#include "world/instance_events.h"
#include "world/instance_lists.h"

namespace {

constexpr int32_t kMaxArguments = 16;
constexpr int32_t kEventOther = 7;
constexpr int32_t kOtherNoMoreLives = 6;
constexpr int32_t kOtherNoMoreHealth = 9;
constexpr const char* kNotProvided = "illegal access of argument, argument is not provided to script";

// What this module keeps itself: the error state, the font page size.
struct GlobalState {
    bool errorOccurred = false;
    std::string errorLast;
    int64_t fontTexturePageSize = 0;
};
GlobalState& State()
{
    static GlobalState state;
    return state;
}

int32_t Rounded(const RValue* value) { return static_cast<int32_t>(std::lround(RValue_ToReal(value))); }

// --- Arguments ---

RValue* ArgumentSlot(int32_t index)
{
    ScriptArguments arguments = Code_CurrentArguments();
    if (arguments.values == nullptr || index < 0 || index >= arguments.count) return nullptr;
    return &arguments.values[index];
}

bool ReadArgument(int32_t n, int32_t arrayIndex, RValue* out)
{
    RValue_Release(out);
    RValue_InitUndefined(out);
    RValue* slot = ArgumentSlot(n);
    if (slot == nullptr) return true;
    if (arrayIndex == ARRAY_INDEX_NONE) {
        RValue_Assign(out, slot);
        return true;
    }
    if (RValue_Kind(slot) != VALUE_ARRAY || slot->arr == nullptr) {
        Error_Raise("trying to index a variable which is not an array");
        return true;
    }
    if (arrayIndex >= 0 && arrayIndex < slot->arr->length) RValue_Assign(out, &slot->arr->items[arrayIndex]);
    return true;
}

// Writes argument n (an element of it with a subscript). The array belongs
// to the caller and is only as long as the call's argument count: a write
// beyond it is refused rather than made past the end.
bool WriteArgument(int32_t n, int32_t arrayIndex, RValue* value)
{
    RValue* slot = ArgumentSlot(n);
    if (slot == nullptr) {
        Error_Raise("%s", kNotProvided);
        return false;
    }
    Variable_AssignIndexed(slot, value, nullptr, arrayIndex == ARRAY_INDEX_NONE ? ARRAY_NO_INDEX : arrayIndex);
    return true;
}

template <int N>
bool GetArgumentN(CInstance*, int32_t arrayIndex, RValue* out)
{
    return ReadArgument(N, arrayIndex, out);
}
template <int N>
bool SetArgumentN(CInstance*, int32_t arrayIndex, RValue* value)
{
    return WriteArgument(N, arrayIndex, value);
}

bool GetArgument(CInstance*, int32_t arrayIndex, RValue* out)
{
    RValue* slot = ArgumentSlot(arrayIndex);
    if (slot == nullptr) {
        Error_Raise("%s", kNotProvided);
        return false;
    }
    RValue_Release(out);
    RValue_InitUndefined(out);
    RValue_Assign(out, slot);
    return true;
}

bool SetArgument(CInstance*, int32_t arrayIndex, RValue* value)
{
    // No subscript (or one of 16 and up) writes argument 0.
    const int32_t index = static_cast<uint32_t>(arrayIndex) < kMaxArguments ? arrayIndex : 0;
    RValue* slot = ArgumentSlot(index);
    if (slot == nullptr) {
        Error_Raise("%s", kNotProvided);
        return false;
    }
    RValue_Assign(slot, value);
    return true;
}

bool GetArgumentCount(CInstance*, int32_t, RValue* out)
{
    RValue_SetReal(out, Code_CurrentArguments().count);
    return true;
}

bool GetZero(CInstance*, int32_t, RValue* out)
{
    RValue_SetReal(out, 0);
    return true;
}
bool GetMinusOne(CInstance*, int32_t, RValue* out)
{
    RValue_SetReal(out, -1);
    return true;
}
bool GetUndefined(CInstance*, int32_t, RValue* out)
{
    RValue_SetUndefined(out);
    return true;
}
bool GetEmptyText(CInstance*, int32_t, RValue* out)
{
    RValue_SetString(out, "");
    return true;
}
bool SetNothing(CInstance*, int32_t, RValue*) { return true; }

// --- Constants ---

bool GetDebugMode(CInstance*, int32_t, RValue* out)
{
    RValue_SetReal(out, (Game_Header().quiet & 1) == 0 ? 1.0 : 0.0);
    return true;
}
void SetPointer(RValue* out, intptr_t pointer)
{
    RValue_Release(out);
    out->ptr = reinterpret_cast<void*>(pointer);
    out->flags = 0;
    out->kind = VALUE_PTR;
}
bool GetPointerInvalid(CInstance*, int32_t, RValue* out)
{
    SetPointer(out, -1);
    return true;
}
bool GetPointerNull(CInstance*, int32_t, RValue* out)
{
    SetPointer(out, 0);
    return true;
}
bool GetNaN(CInstance*, int32_t, RValue* out)
{
    RValue_SetReal(out, std::numeric_limits<double>::quiet_NaN());
    return true;
}
bool GetInfinity(CInstance*, int32_t, RValue* out)
{
    RValue_SetReal(out, std::numeric_limits<double>::infinity());
    return true;
}

// --- Room ---

bool GetRoomFirst(CInstance*, int32_t, RValue* out)
{
    RValue_SetRefValue(out, REFTYPE_ROOM, Room_First());
    return true;
}
bool GetRoomLast(CInstance*, int32_t, RValue* out)
{
    RValue_SetRefValue(out, REFTYPE_ROOM, Room_Last());
    return true;
}

bool GetScore(CInstance*, int32_t, RValue* out)
{
    RValue_SetReal(out, Run_Variables().score);
    return true;
}
bool SetScore(CInstance*, int32_t, RValue* value)
{
    Run_Variables().score = Rounded(value);
    return true;
}
bool GetLives(CInstance*, int32_t, RValue* out)
{
    RValue_SetReal(out, Run_Variables().lives);
    return true;
}
bool SetLives(CInstance*, int32_t, RValue* value)
{
    RunVariables& v = Run_Variables();
    const int32_t before = v.lives;
    v.lives = Rounded(value);
    if (before > 0 && v.lives < 1) Instance_PerformEventAll(kEventOther, kOtherNoMoreLives);
    return true;
}
bool GetHealth(CInstance*, int32_t, RValue* out)
{
    RValue_SetReal(out, Run_Variables().health);
    return true;
}
bool SetHealth(CInstance*, int32_t, RValue* value)
{
    RunVariables& v = Run_Variables();
    const double before = v.health;
    v.health = RValue_ToReal(value);
    if (before > 0 && v.health <= 0) Instance_PerformEventAll(kEventOther, kOtherNoMoreHealth);
    return true;
}

// --- Identity and directories ---

bool GetGameId(CInstance*, int32_t, RValue* out)
{
    RValue_SetReal(out, Game_Header().gameId);
    return true;
}
bool GetDisplayName(CInstance*, int32_t, RValue* out)
{
    RValue_SetString(out, Game_Header().caption.c_str());
    return true;
}
bool GetProjectName(CInstance*, int32_t, RValue* out)
{
    RValue_SetString(out, Game_Header().gameName.c_str());
    return true;
}
// A directory as scripts see it: with a trailing separator.
void SetDirectory(RValue* out, std::string path)
{
    if (path.empty() || (path.back() != '\\' && path.back() != '/')) path += '\\';
    RValue_SetString(out, path.c_str());
}
bool GetSaveId(CInstance*, int32_t, RValue* out)
{
    SetDirectory(out, Runner_GetSaveDirectory());
    return true;
}
bool GetWorkingDirectory(CInstance*, int32_t, RValue* out)
{
    std::error_code error;
    SetDirectory(out, std::filesystem::current_path(error).string());
    return true;
}
// Made on first read; undefined when it cannot be made.
bool GetCacheDirectory(CInstance*, int32_t, RValue* out)
{
    const std::string path = Runner_CreateCacheDirectory();
    if (path.empty()) RValue_SetUndefined(out);
    else RValue_SetString(out, path.c_str());
    return true;
}
bool GetProgramDirectory(CInstance*, int32_t, RValue* out)
{
    SetDirectory(out, std::filesystem::path(Runner_GetGameFilePath()).parent_path().string());
    return true;
}

// --- Instances of the room ---

bool GetInstanceCount(CInstance*, int32_t, RValue* out)
{
    CRoom* room = Room_Current();
    RValue_SetReal(out, room != nullptr ? room->m_activeCount : -1);
    return true;
}
bool GetInstanceId(CInstance*, int32_t arrayIndex, RValue* out)
{
    int32_t id = INSTANCE_ID_NOONE;
    CRoom* room = Room_Current();
    if (room != nullptr && arrayIndex >= 0 && arrayIndex < room->m_activeCount) {
        CInstance* instance = room->m_pFirstActive;
        for (int32_t i = 0; i < arrayIndex && instance != nullptr; ++i) instance = instance->m_pNext;
        if (instance != nullptr) id = instance->m_id;
    }
    RValue_SetRefValue(out, REFTYPE_INSTANCE, id);
    return true;
}

bool GetRoomWidth(CInstance*, int32_t, RValue* out)
{
    CRoom* room = Room_Current();
    RValue_SetReal(out, room != nullptr ? room->m_width : -1);
    return true;
}
bool SetRoomWidth(CInstance*, int32_t, RValue* value)
{
    if (CRoom* room = Room_Current()) room->m_width = Rounded(value);
    return true;
}
bool GetRoomHeight(CInstance*, int32_t, RValue* out)
{
    CRoom* room = Room_Current();
    RValue_SetReal(out, room != nullptr ? room->m_height : -1);
    return true;
}
bool SetRoomHeight(CInstance*, int32_t, RValue* value)
{
    if (CRoom* room = Room_Current()) room->m_height = Rounded(value);
    return true;
}
bool GetRoomCaption(CInstance*, int32_t, RValue* out)
{
    CRoom* room = Room_Current();
    RValue_SetString(out, room != nullptr ? room->m_caption.c_str() : "");
    return true;
}
bool SetRoomCaption(CInstance*, int32_t, RValue* value)
{
    CRoom* room = Room_Current();
    if (room == nullptr) return true;
    room->m_caption = RValue_Kind(value) == VALUE_STRING ? RValue_TextOrEmpty(value) : "";
    return true;
}
bool GetRoomPersistent(CInstance*, int32_t, RValue* out)
{
    CRoom* room = Room_Current();
    RValue_SetReal(out, room != nullptr ? (room->m_persistent ? 1 : 0) : -1);
    return true;
}
bool SetRoomPersistent(CInstance*, int32_t, RValue* value)
{
    if (CRoom* room = Room_Current()) room->m_persistent = Rounded(value) > 0.5;
    return true;
}
bool GetRoomSpeed(CInstance*, int32_t, RValue* out)
{
    RValue_SetReal(out, GameSpeed_GetFPS());
    return true;
}
bool SetRoomSpeed(CInstance*, int32_t, RValue* value)
{
    if (Rounded(value) <= 0) {
        Error_Raise("Trying to set the room speed to a value <= 0.");
        return false;
    }
    GameSpeed_SetFPS(RValue_ToReal(value));
    return true;
}

// --- Views ---

RoomView* ViewOf(int32_t arrayIndex)
{
    CRoom* room = Room_Current();
    if (room == nullptr) return nullptr;
    const int32_t view = arrayIndex >= 0 && arrayIndex < ROOM_VIEW_COUNT ? arrayIndex : 0;
    return &room->m_views[view];
}

bool GetViewEnabled(CInstance*, int32_t, RValue* out)
{
    CRoom* room = Room_Current();
    RValue_SetReal(out, room != nullptr ? (room->m_enableViews ? 1 : 0) : -1);
    return true;
}
bool SetViewEnabled(CInstance*, int32_t, RValue* value)
{
    if (CRoom* room = Room_Current()) room->m_enableViews = Rounded(value) > 0.5;
    return true;
}
bool GetViewCurrent(CInstance*, int32_t, RValue* out)
{
    RValue_SetReal(out, Room_Current() != nullptr ? Run_Variables().viewCurrent : -1);
    return true;
}

// The view rows that are plain fields: a getter and setter per field.
template <typename T, T RoomView::*Field>
bool GetViewField(CInstance*, int32_t arrayIndex, RValue* out)
{
    RoomView* view = ViewOf(arrayIndex);
    RValue_SetReal(out, view != nullptr ? static_cast<double>(view->*Field) : -1.0);
    return true;
}
template <typename T, T RoomView::*Field>
bool SetViewField(CInstance*, int32_t arrayIndex, RValue* value)
{
    RoomView* view = ViewOf(arrayIndex);
    if (view == nullptr) return true;
    if constexpr (std::is_same_v<T, float>) view->*Field = static_cast<float>(RValue_ToReal(value));
    else if constexpr (std::is_same_v<T, bool>) view->*Field = Rounded(value) > 0.5;
    else view->*Field = Rounded(value);
    return true;
}
bool GetViewSurface(CInstance*, int32_t arrayIndex, RValue* out)
{
    RoomView* view = ViewOf(arrayIndex);
    RValue_SetRefValue(out, REFTYPE_SURFACE, view != nullptr ? view->surfaceId : -1);
    return true;
}
bool SetViewSurface(CInstance*, int32_t arrayIndex, RValue* value)
{
    RoomView* view = ViewOf(arrayIndex);
    if (view == nullptr) return true;
    view->surfaceId = RValue_Kind(value) == VALUE_REF ? Ref_Index(value) : RValue_ToInt32(value);
    return true;
}
bool GetViewCamera(CInstance*, int32_t arrayIndex, RValue* out)
{
    RoomView* view = ViewOf(arrayIndex);
    RValue_SetReal(out, view != nullptr ? view->cameraID : 0);
    return true;
}

// --- Input ---

bool GetMouseX(CInstance* self, int32_t, RValue* out)
{
    if (self != nullptr && (self->m_instFlags & INSTANCE_FLAG_UI_DISPLAY_SPACE) != 0)
        RValue_SetReal(out, IO_WindowState().mouseX);
    else RValue_SetReal(out, Mouse_GetRoomX(0));
    return true;
}
bool GetMouseY(CInstance* self, int32_t, RValue* out)
{
    if (self != nullptr && (self->m_instFlags & INSTANCE_FLAG_UI_DISPLAY_SPACE) != 0)
        RValue_SetReal(out, IO_WindowState().mouseY);
    else RValue_SetReal(out, Mouse_GetRoomY(0));
    return true;
}
bool GetMouseButton(CInstance*, int32_t, RValue* out)
{
    RValue_SetReal(out, IO_GetMouseButton(0));
    return true;
}
bool SetMouseButton(CInstance*, int32_t, RValue* value)
{
    IO_SetMouseButton(0, Rounded(value));
    return true;
}
bool GetMouseLastButton(CInstance*, int32_t, RValue* out)
{
    RValue_SetReal(out, IO_GetLastButton(0));
    return true;
}
bool SetMouseLastButton(CInstance*, int32_t, RValue* value)
{
    IO_SetLastButton(0, Rounded(value));
    return true;
}

// --- Score display ---

bool GetCursorSprite(CInstance*, int32_t, RValue* out)
{
    RValue_SetReal(out, Run_Variables().cursorSprite);
    return true;
}
bool SetCursorSprite(CInstance*, int32_t, RValue* value)
{
    Run_Variables().cursorSprite = Rounded(value);
    return true;
}
template <bool RunVariables::*Flag>
bool GetShowFlag(CInstance*, int32_t, RValue* out)
{
    RValue_SetReal(out, Run_Variables().*Flag ? 1 : 0);
    return true;
}
template <bool RunVariables::*Flag>
bool SetShowFlag(CInstance*, int32_t, RValue* value)
{
    Run_Variables().*Flag = Rounded(value) > 0.5;
    if constexpr (Flag == &RunVariables::showScore) Run_Variables().showScoreSetByGame = true;
    return true;
}
template <std::string RunVariables::*Caption>
bool GetCaption(CInstance*, int32_t, RValue* out)
{
    RValue_SetString(out, (Run_Variables().*Caption).c_str());
    return true;
}
template <std::string RunVariables::*Caption>
bool SetCaption(CInstance*, int32_t, RValue* value)
{
    Run_Variables().*Caption = RValue_Kind(value) == VALUE_STRING ? RValue_TextOrEmpty(value) : "";
    return true;
}

// --- Time ---

// Frames per second of the last frame's work; 0 before a frame ran.
bool GetFpsReal(CInstance*, int32_t, RValue* out)
{
    const int64_t work = Run_GetFrameWorkTime();
    RValue_SetReal(out, work > 0 ? 1000000.0 / static_cast<double>(work) : 0.0);
    return true;
}
bool GetCurrentTime(CInstance*, int32_t, RValue* out)
{
    RValue_SetReal(out, static_cast<double>(Timing_GetMicroseconds() / 1000));
    return true;
}
template <int Field>
bool GetDateField(CInstance*, int32_t, RValue* out)
{
    std::tm now{};
    Date_GetCurrentTm(&now);
    const int values[] = {now.tm_year + 1900, now.tm_mon + 1, now.tm_mday, now.tm_wday,
                          now.tm_hour,        now.tm_min,     now.tm_sec};
    RValue_SetReal(out, values[Field]);
    return true;
}

// --- Events, errors, engine objects ---

bool GetEventType(CInstance*, int32_t, RValue* out)
{
    RValue_SetReal(out, Event_Current().type);
    return true;
}
bool GetEventNumber(CInstance*, int32_t, RValue* out)
{
    RValue_SetReal(out, Event_Current().number);
    return true;
}
bool GetEventObject(CInstance*, int32_t, RValue* out)
{
    RValue_SetRefValue(out, REFTYPE_OBJECT, Event_Current().objectIndex);
    return true;
}
bool GetErrorOccurred(CInstance*, int32_t, RValue* out)
{
    RValue_SetReal(out, State().errorOccurred ? 1 : 0);
    return true;
}
bool SetErrorOccurred(CInstance*, int32_t, RValue* value)
{
    State().errorOccurred = RValue_ToReal(value) >= 0.5;
    return true;
}
bool GetErrorLast(CInstance*, int32_t, RValue* out)
{
    RValue_SetString(out, State().errorLast.c_str());
    return true;
}
bool SetErrorLast(CInstance*, int32_t, RValue* value)
{
    State().errorLast = RValue_Kind(value) == VALUE_STRING ? RValue_TextOrEmpty(value) : "";
    return true;
}
// No application surface exists until the surfaces are built; the row reads
// the "no surface" id.
bool GetApplicationSurface(CInstance*, int32_t, RValue* out)
{
    RValue_SetRefValue(out, REFTYPE_SURFACE, -1);
    return true;
}
bool GetFontPageSize(CInstance*, int32_t, RValue* out)
{
    RValue_SetInt64(out, State().fontTexturePageSize);
    return true;
}
bool SetFontPageSize(CInstance*, int32_t, RValue* value)
{
    State().fontTexturePageSize = RValue_ToInt32(value);
    return true;
}

void Add(const char* name, BuiltinVariableGetter getter, BuiltinVariableSetter setter = nullptr)
{
    Variable_BuiltIn_Add(name, getter, setter, 0);
}

// A row another module keeps the accessors of.
void AddOwned(const BuiltinVariableAccessors* row)
{
    if (row != nullptr) Variable_BuiltIn_Add(row->name, row->getter, row->setter, 0);
}

template <int... N>
void AddArguments(std::integer_sequence<int, N...>)
{
    static const char* const names[] = {"argument0",  "argument1",  "argument2",  "argument3",
                                        "argument4",  "argument5",  "argument6",  "argument7",
                                        "argument8",  "argument9",  "argument10", "argument11",
                                        "argument12", "argument13", "argument14", "argument15"};
    (Add(names[N], &GetArgumentN<N>, &SetArgumentN<N>), ...);
}

// Rollback sessions and live wallpapers are not built: their rows read as a
// game outside either does.
void RegisterRollbackVariables()
{
    Add("rollback_current_frame", &GetZero);
    Add("rollback_confirmed_frame", &GetZero);
    Add("rollback_event_id", &GetMinusOne);
    Add("rollback_event_param", &GetUndefined);
    Add("rollback_game_running", &GetZero);
    Add("rollback_api_server", &GetEmptyText);
}
void RegisterWallpaperVariables()
{
    Add("wallpaper_config", &GetUndefined);
    Add("wallpaper_subscription_data", &GetUndefined);
}

}  // namespace

void GlobalVariables_SetError(bool occurred, const char* text)
{
    State().errorOccurred = occurred;
    State().errorLast = text != nullptr ? text : "";
}

void Variable_BuiltIn_RegisterGlobals()
{
    State() = GlobalState();
    Variable_BuiltIn_MarkGlobalBoundary();
    Add("argument_relative", &GetZero);
    Add("argument", &GetArgument, &SetArgument);
    AddArguments(std::make_integer_sequence<int, kMaxArguments>());
    Add("argument_count", &GetArgumentCount);
    Add("debug_mode", &GetDebugMode);
    Add("pointer_invalid", &GetPointerInvalid);
    Add("pointer_null", &GetPointerNull);
    Add("undefined", &GetUndefined);
    Add("NaN", &GetNaN);
    Add("infinity", &GetInfinity);
    AddOwned(Run_FindVariable("room"));
    Add("room_first", &GetRoomFirst);
    Add("room_last", &GetRoomLast);
    AddOwned(Run_FindVariable("transition_kind"));
    Add("transition_steps", &GetZero, &SetNothing);
    Add("score", &GetScore, &SetScore);
    Add("lives", &GetLives, &SetLives);
    Add("health", &GetHealth, &SetHealth);
    Add("game_id", &GetGameId);
    Add("game_display_name", &GetDisplayName);
    Add("game_project_name", &GetProjectName);
    Add("game_save_id", &GetSaveId);
    Add("working_directory", &GetWorkingDirectory);
    AddOwned(File_FindVariable("temp_directory"));
    Add("cache_directory", &GetCacheDirectory);
    Add("program_directory", &GetProgramDirectory);
    Add("instance_count", &GetInstanceCount);
    Add("instance_id", &GetInstanceId);
    Add("room_width", &GetRoomWidth, &SetRoomWidth);
    Add("room_height", &GetRoomHeight, &SetRoomHeight);
    Add("room_caption", &GetRoomCaption, &SetRoomCaption);
    Add("room_speed", &GetRoomSpeed, &SetRoomSpeed);
    Add("room_persistent", &GetRoomPersistent, &SetRoomPersistent);
    Add("view_enabled", &GetViewEnabled, &SetViewEnabled);
    Add("view_current", &GetViewCurrent);
    Add("view_visible", &GetViewField<bool, &RoomView::visible>, &SetViewField<bool, &RoomView::visible>);
    Add("view_xview", &GetViewField<float, &RoomView::xview>, &SetViewField<float, &RoomView::xview>);
    Add("view_yview", &GetViewField<float, &RoomView::yview>, &SetViewField<float, &RoomView::yview>);
    Add("view_wview", &GetViewField<float, &RoomView::wview>, &SetViewField<float, &RoomView::wview>);
    Add("view_hview", &GetViewField<float, &RoomView::hview>, &SetViewField<float, &RoomView::hview>);
    Add("view_xport", &GetViewField<int32_t, &RoomView::xport>, &SetViewField<int32_t, &RoomView::xport>);
    Add("view_yport", &GetViewField<int32_t, &RoomView::yport>, &SetViewField<int32_t, &RoomView::yport>);
    Add("view_wport", &GetViewField<int32_t, &RoomView::wport>, &SetViewField<int32_t, &RoomView::wport>);
    Add("view_hport", &GetViewField<int32_t, &RoomView::hport>, &SetViewField<int32_t, &RoomView::hport>);
    Add("view_angle", &GetViewField<float, &RoomView::angle>, &SetViewField<float, &RoomView::angle>);
    Add("view_hborder", &GetViewField<int32_t, &RoomView::hborder>, &SetViewField<int32_t, &RoomView::hborder>);
    Add("view_vborder", &GetViewField<int32_t, &RoomView::vborder>, &SetViewField<int32_t, &RoomView::vborder>);
    Add("view_hspeed", &GetViewField<int32_t, &RoomView::hspeed>, &SetViewField<int32_t, &RoomView::hspeed>);
    Add("view_vspeed", &GetViewField<int32_t, &RoomView::vspeed>, &SetViewField<int32_t, &RoomView::vspeed>);
    Add("view_object", &GetViewField<int32_t, &RoomView::object>, &SetViewField<int32_t, &RoomView::object>);
    Add("view_surface_id", &GetViewSurface, &SetViewSurface);
    Add("view_camera", &GetViewCamera, &SetViewField<int32_t, &RoomView::cameraID>);
    Add("mouse_x", &GetMouseX);
    Add("mouse_y", &GetMouseY);
    Add("mouse_button", &GetMouseButton, &SetMouseButton);
    Add("mouse_lastbutton", &GetMouseLastButton, &SetMouseLastButton);
    for (const char* name : {"keyboard_key", "keyboard_lastkey", "keyboard_lastchar", "keyboard_string"})
        AddOwned(IO_FindVariable(name));
    Add("cursor_sprite", &GetCursorSprite, &SetCursorSprite);
    Add("show_score", &GetShowFlag<&RunVariables::showScore>, &SetShowFlag<&RunVariables::showScore>);
    Add("show_lives", &GetShowFlag<&RunVariables::showLives>, &SetShowFlag<&RunVariables::showLives>);
    Add("show_health", &GetShowFlag<&RunVariables::showHealth>, &SetShowFlag<&RunVariables::showHealth>);
    Add("caption_score", &GetCaption<&RunVariables::captionScore>, &SetCaption<&RunVariables::captionScore>);
    Add("caption_lives", &GetCaption<&RunVariables::captionLives>, &SetCaption<&RunVariables::captionLives>);
    Add("caption_health", &GetCaption<&RunVariables::captionHealth>, &SetCaption<&RunVariables::captionHealth>);
    AddOwned(Run_FindVariable("fps"));
    Add("fps_real", &GetFpsReal);
    Add("current_time", &GetCurrentTime);
    Add("current_year", &GetDateField<0>);
    Add("current_month", &GetDateField<1>);
    Add("current_day", &GetDateField<2>);
    Add("current_weekday", &GetDateField<3>);
    Add("current_hour", &GetDateField<4>);
    Add("current_minute", &GetDateField<5>);
    Add("current_second", &GetDateField<6>);
    Add("event_type", &GetEventType);
    Add("event_number", &GetEventNumber);
    Add("event_object", &GetEventObject);
    Add("event_action", &GetZero);
    Add("error_occurred", &GetErrorOccurred, &SetErrorOccurred);
    Add("error_last", &GetErrorLast, &SetErrorLast);
    Add("application_surface", &GetApplicationSurface);
    Add("font_texture_page_size", &GetFontPageSize, &SetFontPageSize);
    // The audio buses are not built: the main bus reads undefined.
    Add("audio_bus_main", &GetUndefined);
    KavoFunctions_RegisterVariables();
    RegisterRollbackVariables();
    RegisterWallpaperVariables();
}

void Runner_InstallGlobalVariables()
{
    Variable_BuiltIn_SetModuleRoutine(BUILTIN_VARIABLES_GLOBAL, &Variable_BuiltIn_RegisterGlobals);
}
