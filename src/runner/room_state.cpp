#include "runner/room_state.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "audio/audio_front.h"
#include "graphics/render_state_manager.h"
#include "runner/data_file.h"
#include "runner/game_state.h"
#include "runner/input/gamepad.h"
#include "runner/input/virtual_keys.h"
#include "runner/run_main.h"
#include "runner/runner_state.h"
#include "runner/startup.h"
#include "runner/step_phases.h"
#include "runner/window/main_window.h"
#include "runtime/code_object.h"
#include "runtime/console.h"
#include "runtime/error.h"
#include "runtime/gc.h"
#include "runtime/gc_object_container.h"
#include "runtime/instance.h"
#include "runtime/memory_manager.h"
#include "runtime/object_base.h"
#include "runtime/runner_hooks.h"
#include "runtime/rvalue.h"
#include "world/cameras.h"
#include "world/collision_tree.h"
#include "world/instance_events.h"
#include "world/instance_lists.h"
#include "world/layers/layer_builtins.h"
#include "world/layers/layers.h"
#include "world/object_def.h"
#include "world/object_event_lists.h"
#include "world/pending_changes.h"
#include "world/world_seams.h"

namespace {

constexpr uint32_t kCarriedIntoRoom = 0x100;
constexpr uint32_t kGoneOrDying = INSTANCE_FLAG_DESTROYED | INSTANCE_FLAG_BEING_DESTROYED;

std::vector<CRoom*> s_rooms;
int32_t s_currentIndex = -1;
std::vector<CInstance*> s_carried;
// The name of the layer each carried instance was on, for the next room to
// put it on a layer of that name.
std::vector<std::pair<CInstance*, std::string>> s_carriedLayers;

std::string CarriedLayerName(const CInstance* instance)
{
    for (const auto& [carried, name] : s_carriedLayers)
        if (carried == instance) return name;
    return {};
}
bool s_roomStarted = false;
// Carried instances that only the carry put into the root container.
std::vector<CInstance*> s_rootedByCarry;

// The room holds the instance again: the carry's hold on it ends.
void Arrived(CInstance* instance)
{
    auto it = std::find(s_rootedByCarry.begin(), s_rootedByCarry.end(), instance);
    if (it == s_rootedByCarry.end()) return;
    s_rootedByCarry.erase(it);
    GCObjectContainer_Remove(instance);
}

bool RoomChangePending() { return Run_GetRoomState() != ROOM_STATE_NONE; }

// Every instance of the current room, unless a room change is pending: the
// events of a room being left do not run.
void PerformAll(int32_t type, int32_t number)
{
    if (RoomChangePending()) return;
    Instance_PerformEventAll(type, number);
}

void SettleRoom(bool includeCurrentFrame)
{
    UpdateActiveLists();
    if (CRoom* room = Room_Current()) room->RemoveDestroyedInstances(includeCurrentFrame);
}

std::vector<CInstance*> ActiveInstances(const CRoom* room)
{
    std::vector<CInstance*> list;
    for (CInstance* i = room->m_pFirstActive; i != nullptr; i = i->m_pNext) list.push_back(i);
    return list;
}

void EnsureInObjectLists(CInstance* instance)
{
    CObjectDef* object = instance->m_pObject;
    if (object == nullptr) return;
    if (!object->m_ownInstances.contains(instance)) object->AddInstance(instance);
}

// Drops a carried instance that the game no longer keeps.
void DeleteCarried(CInstance* instance)
{
    std::erase(s_rootedByCarry, instance);
    GCObjectContainer_Remove(instance);
    if (InstanceIdMap_Find(instance->m_id) == instance) InstanceIdMap_Remove(instance->m_id);
    delete instance;
}

void RunCode(KVObjectBase* self, CCode* code)
{
    RValue result;
    RValue_InitUndefined(&result);
    try {
        Code_ExecuteReportErrors(self, self, code, &result, 0);
    } catch (...) {
        RValue_Release(&result);
        throw;
    }
    RValue_Release(&result);
}

// Pre Create, Create and the placement codes of the placed instances of a
// room entered for the first time.
void CreatePlacedInstances(CRoom* room)
{
    std::vector<int32_t> order = room->m_creationOrder;
    // Without a creation order of its own a room makes its placed instances
    // in the order it lists them.
    if (order.empty())
        for (const RoomPlacedInstance& record : room->m_placedInstances) order.push_back(record.id);
    for (int32_t id : order) {
        CInstance* instance = InstanceIdMap_Find(id);
        if (instance == nullptr) continue;
        if (instance->m_instFlags & kCarriedIntoRoom) {
            instance->m_instFlags &= ~kCarriedIntoRoom;
            continue;
        }
        if (instance->m_instFlags & kGoneOrDying) continue;
        // Once a room change is asked for, only what stays (persistent
        // instances or rooms) is still made.
        auto stays = [&] {
            return !RoomChangePending() || room->m_persistent ||
                   (instance->m_instFlags & (INSTANCE_FLAG_PERSISTENT | INSTANCE_FLAG_UI_SPACE)) != 0;
        };
        if (stays()) Instance_PerformEvent(instance, instance, EVENT_PRECREATE, 0);
        if (instance->m_pPreCreateCode != nullptr && stays()) RunCode(instance, instance->m_pPreCreateCode);
        instance->m_instFlags |= INSTANCE_FLAG_PLACED;
        if (stays()) Instance_PerformEvent(instance, instance, EVENT_CREATE, 0);
        if (instance->m_pCreationCode != nullptr && stays()) RunCode(instance, instance->m_pCreationCode);
    }
    room->m_creationOrder.clear();
}

// A persistent room being left keeps its instances, but they leave the
// object lists and the id table until the room is entered again.
void ParkPersistentRoom(CRoom* room)
{
    constexpr uint32_t kStays = INSTANCE_FLAG_DESTROYED | INSTANCE_FLAG_DEACTIVATED | INSTANCE_FLAG_PERSISTENT |
                                INSTANCE_FLAG_BEING_DESTROYED | INSTANCE_FLAG_UI_SPACE;
    for (CInstance* instance : ActiveInstances(room)) {
        if (instance->m_instFlags & kStays) continue;
        if (instance->m_pObject != nullptr) instance->m_pObject->RemoveInstance(instance);
        if (InstanceIdMap_Find(instance->m_id) == instance) InstanceIdMap_Remove(instance->m_id);
        instance->m_instFlags &= ~INSTANCE_FLAG_IN_COLLISION_TREE;
    }
}

void ReviveParkedRoom(CRoom* room)
{
    for (CInstance* instance : ActiveInstances(room)) {
        EnsureInObjectLists(instance);
        Instance_AddToIdTable(instance);
        instance->m_instFlags &= ~INSTANCE_FLAG_IN_COLLISION_TREE;
        instance->MarkCollisionDirty();
    }
    for (CInstance* i = room->m_pFirstDeactivated; i != nullptr; i = i->m_pNext)
        i->m_instFlags &= ~INSTANCE_FLAG_IN_COLLISION_TREE;
}

// A carried instance goes to the front of the active list, ahead of the
// room's own.
void DeleteAllRooms()
{
    for (CRoom*& room : s_rooms) {
        delete room;
        room = nullptr;
    }
    s_rooms.clear();
    Room_SetCurrent(nullptr);
    s_currentIndex = -1;
}

}  // namespace

// --- Room array and order ---

CRoom* Run_GetRoom(int32_t index)
{
    if (index < 0 || index >= static_cast<int32_t>(s_rooms.size())) return nullptr;
    return s_rooms[index];
}

int32_t Run_RoomArrayLength() { return static_cast<int32_t>(s_rooms.size()); }

void Run_SetRoomArrayLength(int32_t length)
{
    // Freeing the stored rooms frees these too.
    World_Seams().freeRunningRooms = &DeleteAllRooms;
    if (length < 0) length = 0;
    for (size_t k = static_cast<size_t>(length); k < s_rooms.size(); ++k) {
        if (s_rooms[k] == Room_Current()) Room_SetCurrent(nullptr);
        delete s_rooms[k];
    }
    s_rooms.resize(static_cast<size_t>(length), nullptr);
}

void Run_ReplaceRoom(int32_t index, CRoom* room)
{
    if (index < 0) return;
    if (index >= Run_RoomArrayLength()) Run_SetRoomArrayLength(index + 1);
    if (s_rooms[index] != room) {
        if (s_rooms[index] == Room_Current()) Room_SetCurrent(nullptr);
        delete s_rooms[index];
    }
    s_rooms[index] = room;
}

int32_t Room_CurrentIndex() { return s_currentIndex; }
void Room_SetCurrentIndex(int32_t index) { s_currentIndex = index; }

bool Room_Exists(int32_t index) { return index >= 0 && Room_Get(index) != nullptr; }

namespace {

// The room order of the data file, or every room in index order when the
// file gives none.
std::vector<int32_t> RoomOrder()
{
    const std::vector<int32_t>& order = Game_Header().roomOrder;
    if (!order.empty()) return order;
    std::vector<int32_t> all;
    for (int32_t k = 0; k < Room_Count(); ++k)
        if (Room_Get(k) != nullptr) all.push_back(k);
    return all;
}

}  // namespace

int32_t Room_First()
{
    const std::vector<int32_t> order = RoomOrder();
    return order.empty() ? -1 : order.front();
}

int32_t Room_Last()
{
    const std::vector<int32_t> order = RoomOrder();
    return order.empty() ? -1 : order.back();
}

int32_t Room_Next(int32_t index)
{
    const std::vector<int32_t> order = RoomOrder();
    auto it = std::find(order.begin(), order.end(), index);
    if (it == order.end() || it + 1 == order.end()) return -1;
    return *(it + 1);
}

int32_t Room_Previous(int32_t index)
{
    const std::vector<int32_t> order = RoomOrder();
    auto it = std::find(order.begin(), order.end(), index);
    if (it == order.end() || it == order.begin()) return -1;
    return *(it - 1);
}

bool Run_RoomStarted() { return s_roomStarted; }

// --- The machine ---

bool Run_ProcessRoomState()
{
    const int32_t state = Run_GetRoomState();
    switch (state) {
    case ROOM_STATE_END:
    case ROOM_STATE_END_AT_ONCE:
        Runner_State().running = false;
        return true;
    case ROOM_STATE_LOAD:
        Run_SetRoomState(ROOM_STATE_NONE);
        IO_Clear();
        Game_Load(Game_GetPendingLoadName());
        return false;
    case ROOM_STATE_NONE:
        return false;
    case ROOM_STATE_RESTART:
        Run_EndGame();
        Gamepad_PostDiscovered();
        Run_GameStart(true);
        return false;
    default:
        if (state >= 0) Run_RoomSwitch(state);
        else Run_SetRoomState(ROOM_STATE_NONE);
        return false;
    }
}

void Run_Start()
{
    RunnerState& state = Runner_State();
    if (!state.running) {
        state.running = true;
        Run_GameStart(false);
    }
    Run_Variables().debuggerPause = false;
    Run_ResetFrameClock();
    Window_ProcessMessages();
    g_pMainConsole->Output("**********************************.\n");
    g_pMainConsole->Output("Entering main loop.\n");
    g_pMainConsole->Output("**********************************.\n");
}

bool Run_GameStart(bool restart)
{
    World_Seams().roomChangePending = &RoomChangePending;
    g_pMainConsole->Output("Done g_EffectsManager.Init()\n");
    RenderStateManager::PopStates(false);
    RenderStateManager::PushStates();
    g_pMainConsole->Output("Done RenderStateManager\n");
    Object_BuildEventLists();
    g_pMainConsole->Output("Done ObjectLists\n");
    g_pMainConsole->Output("Done Extension_Initialize\n");

    Run_SetRoomArrayLength(Room_Count());

    if (!s_carried.empty()) {
        g_pMainConsole->Output("Doing Persistent Instances\n");
        // A first start keeps nothing from before; a restart drops the
        // persistent instances and keeps those in UI space.
        std::vector<CInstance*> kept;
        for (CInstance* instance : s_carried) {
            if (!restart || (instance->m_instFlags & INSTANCE_FLAG_PERSISTENT)) DeleteCarried(instance);
            else kept.push_back(instance);
        }
        s_carried = kept;
        g_pMainConsole->Output("Done Persistent Instances\n");
    }

    int32_t state = Run_GetRoomState();
    if (state == ROOM_STATE_END || state == ROOM_STATE_END_AT_ONCE) {
        g_pErrorConsole->Output("Game ended before loading first room\n");
        Runner_State().running = false;
        return false;
    }
    if (state == ROOM_STATE_RESTART || state == ROOM_STATE_NONE) state = Room_First();
    g_pMainConsole->Output("About to startroom\n");
    Run_RoomStart(state, true);
    if (Run_GetRoomState() >= 0) Run_RoomSwitch(Run_GetRoomState());
    MemoryManager_ReportStats(nullptr, nullptr, false);
    return true;
}

void Run_RoomStart(int32_t index, bool gameStart)
{
    Run_SetRoomState(ROOM_STATE_NONE);
    if (gameStart) IO_Clear();
    if (index < 0) return;  // a game without rooms
    if (!Room_Exists(index)) {
        // Only a room that exists has a running copy: the array is never
        // sized by an index that names none.
        Run_SetRoomState(ROOM_STATE_END_AT_ONCE);
        Error_Raise("Unexisting room number: %d", index);
        return;
    }

    if (index >= Run_RoomArrayLength()) Run_SetRoomArrayLength(index + 1);
    s_currentIndex = index;
    CRoom* room = s_rooms[index];
    const bool revisited = room != nullptr;
    if (revisited) {
        Room_SetCurrent(room);
        ReviveParkedRoom(room);
    } else {
        room = new CRoom();
        s_rooms[index] = room;
        Room_SetCurrent(room);
        room->CopyFrom(Room_Get(index), false, true);
    }
    GC_SetGameRunning(true);
    Camera_Manager().StartRoom();
    // GUI layers come back from the room before, with their elements.
    Layer_RestoreParkedLayers(room);

    CollisionTree_Rebuild(true);
    Run_PlaceCarriedInstances();
    // Stored placements find their instances before any event runs.
    Layer_CreateRoomRuntime(room);

    if (!revisited) CreatePlacedInstances(room);
    SettleRoom(false);
    s_carried.clear();

    if (gameStart) {
        PerformAll(EVENT_OTHER, EVENT_OTHER_GAME_START);
        SettleRoom(false);
    }
    // The room's creation code runs even when its instances asked for
    // another room: only the events of a room being left are held back.
    if (!revisited && room->m_pCreationCode != nullptr) {
        KVObjectBase* self = Struct_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
        RunCode(self, room->m_pCreationCode);
    }
    PerformAll(EVENT_OTHER, EVENT_OTHER_ROOM_START);
    SettleRoom(false);
    s_roomStarted = true;
}

void Run_RoomEnd(bool gameEnd)
{
    CRoom* room = Room_Current();
    if (room == nullptr) return;
    SettleRoom(true);
    const int32_t kept = Run_GetRoomState();
    Run_SetRoomState(ROOM_STATE_NONE);

    Instance_PerformEventAll(EVENT_OTHER, EVENT_OTHER_ROOM_END);
    SettleRoom(false);
    if (gameEnd) {
        Instance_PerformEventAll(EVENT_OTHER, EVENT_OTHER_GAME_END);
        room->RunPersistentCleanUp();
        SettleRoom(false);
    }

    Run_SetRoomState(kept);
    VirtualKeys_Release();
    room->ApplyActivationChanges();
    PendingChanges_Get().activationChanged.clear();
    Run_CollectCarriedInstances(true);

    // A persistent room keeps its views' cameras for its next visit.
    CCameraManager& cameras = Camera_Manager();
    for (const RoomView& view : room->m_views)
        if (CCamera* camera = cameras.GetCamera(view.cameraID)) camera->keep = room->m_persistent;
    cameras.EndRoom();

    // GUI layers go on to the next room; world layers lose their run-time
    // parts (a persistent room rebinds them when entered again).
    Layer_ParkNonWorldLayers(room);
    Layer_ReleaseRoomRuntime(room);
    if (room->m_persistent) {
        ParkPersistentRoom(room);
    } else {
        room->Clear();
        if (s_currentIndex >= 0 && s_currentIndex < Run_RoomArrayLength() && s_rooms[s_currentIndex] == room)
            s_rooms[s_currentIndex] = nullptr;
        delete room;  // also clears the current room
    }
    Room_SetCurrent(nullptr);
    PendingChanges_Get().activationChanged.clear();
    CollisionTree_Reset();
}

void Run_RoomSwitch(int32_t index)
{
    Run_RoomEnd(false);
    Run_RoomStart(index, false);
}

void Run_EndGame()
{
    try {
        Run_RoomEnd(true);
        DeleteAllRooms();
        Layer_ResetAll();
        Layer_ResetBuiltinState();
        GC_SetGameRunning(false);
        s_roomStarted = false;
        // Nothing of the ended game goes on sounding into the next one.
        if (Audio_IsRunning()) Audio_SoundStopAll(true);
        RenderStateManager::Init();
        CollisionTree_Reset();
        GC_Collect(4);
    } catch (const KVBSLException& exception) {
        Runner_UnhandledException(exception);
    }
}

// --- Carried instances ---

void Run_CarryInstance(CInstance* instance)
{
    if (instance->m_instFlags & INSTANCE_FLAG_ON_LAYER) {
        if (const CLayer* layer = Layer_FindById(Room_Current(), instance->m_layer); layer != nullptr && !layer->name.empty())
            s_carriedLayers.emplace_back(instance, layer->name);
    }
    // Between rooms only this list holds the instance: the root container
    // keeps it alive. One the container held already stays as it was.
    GCObjectContainer* root = GCObjectContainer_Root();
    if (root != nullptr && !root->m_objects.Contains(instance)) {
        GCObjectContainer_Add(instance);
        s_rootedByCarry.push_back(instance);
    }
    s_carried.push_back(instance);
}

int32_t Run_CarriedCount() { return static_cast<int32_t>(s_carried.size()); }

void Run_CollectCarriedInstances(bool includePersistent)
{
    s_carried.clear();
    s_carriedLayers.clear();
    CRoom* room = Room_Current();
    if (room == nullptr) return;
    for (CInstance* instance : ActiveInstances(room)) {
        const uint32_t flags = instance->m_instFlags;
        if ((flags & INSTANCE_FLAG_UI_SPACE) ||
            (includePersistent && (flags & INSTANCE_FLAG_PERSISTENT) && !(flags & INSTANCE_FLAGS_GONE)))
            Run_CarryInstance(instance);
    }
    for (CInstance* i = room->m_pFirstDeactivated; i != nullptr; i = i->m_pNext)
        if (i->m_instFlags & INSTANCE_FLAG_UI_SPACE) Run_CarryInstance(i);
    // Carried instances leave the room whatever becomes of it, so that
    // clearing it cannot delete them.
    for (CInstance* instance : s_carried) room->RemoveInstance(instance);
    SettleRoom(true);
}

void Run_PlaceCarriedInstances()
{
    CRoom* room = Room_Current();
    if (room == nullptr) return;
    const std::vector<CInstance*> carried = s_carried;
    for (CInstance* instance : carried) {
        CInstance* existing = nullptr;
        for (CInstance* i = room->m_pFirstActive; i != nullptr; i = i->m_pNext)
            if (i != instance && i->m_id == instance->m_id) existing = i;
        if (existing != nullptr) {
            // The room kept its own copy: it takes the carried state.
            existing->CopyFrom(instance, false);
            existing->m_instFlags &= ~(INSTANCE_FLAG_ON_LAYER | INSTANCE_FLAG_UI_SPACE | INSTANCE_FLAG_UI_DISPLAY_SPACE |
                                       INSTANCE_FLAG_IN_COLLISION_TREE);
            existing->m_instFlags |= kCarriedIntoRoom;
            EnsureInObjectLists(existing);
            Arrived(instance);
            DeleteCarried(instance);
            Instance_AddToIdTable(existing);
            continue;
        }
        if (!(instance->m_instFlags & INSTANCE_FLAG_DEACTIVATED)) EnsureInObjectLists(instance);
        instance->m_instFlags |= INSTANCE_FLAG_BBOX_DIRTY;
        instance->MarkCollisionDirty();
        Arrived(instance);
        if (instance->m_instFlags & INSTANCE_FLAG_UI_SPACE) {
            // A UI-space instance keeps its layer and its activation.
            room->AddInstanceAtFront(instance, (instance->m_instFlags & INSTANCE_FLAG_DEACTIVATED) != 0);
        } else {
            room->AddInstanceAtFront(instance, false);
            instance->m_instFlags &= ~(INSTANCE_FLAG_ON_LAYER | INSTANCE_FLAG_UI_SPACE | INSTANCE_FLAG_UI_DISPLAY_SPACE);
            instance->m_layer = -1;
            // It keeps its layer by name; a room without that layer makes
            // one at the instance's depth.
            if (const std::string name = CarriedLayerName(instance); !name.empty()) {
                CLayer* layer = Layer_FindByName(room, name.c_str());
                if (layer == nullptr)
                    layer = Layer_Create(room, Real_ToIntClamped<int32_t>(std::trunc(instance->m_depth)), name.c_str(),
                                         LAYER_KIND_WORLD);
                Layer_AddInstance(room, layer, instance, 0);
            }
        }
        Instance_AddToIdTable(instance);
        instance->m_instFlags &= ~INSTANCE_FLAG_IN_COLLISION_TREE;
        instance->m_instFlags |= kCarriedIntoRoom;
    }
    s_carried.clear();
    s_carriedLayers.clear();
}

void Run_FreeCarriedInstances()
{
    for (CInstance* instance : s_carried) DeleteCarried(instance);
    s_carried.clear();
    s_carriedLayers.clear();
}

Subsystem Rooms_Subsystem()
{
    return {.name = "rooms", .free = [] {
                Run_SetRoomArrayLength(0);
                Run_FreeCarriedInstances();
            }};
}
