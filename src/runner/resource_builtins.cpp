#include "runner/resource_builtins.h"

#include <vector>

#include "assets/background_table.h"
#include "assets/fonts/font_builtins.h"
#include "assets/fonts/font_table.h"
#include "assets/sprite.h"
#include "audio/audio_front.h"
#include "graphics/shaders/shader_assets.h"
#include "runner/asset_lookup.h"
#include "runner/room_state.h"
#include "runtime/array.h"
#include "runtime/builtin_args.h"
#include "runtime/error.h"
#include "runtime/function_registry.h"
#include "runtime/runner_hooks.h"
#include "runtime/rvalue.h"
#include "runtime/object_base.h"
#include "runtime/object_runtime.h"
#include "runtime/script_calls.h"
#include "runtime/script_lookup.h"
#include "runtime/script_table.h"
#include "world/instance_lists.h"
#include "world/object_def.h"
#include "world/path_asset.h"
#include "world/path_builtins.h"
#include "world/timeline.h"
#include "world/timeline_builtins.h"

namespace {

constexpr int32_t kScriptKind = 5;

// A sprite argument that must name a sprite: a wrong kind and a missing
// sprite are both errors (when errors are suppressed the index comes back
// and the caller answers for a missing sprite).
int32_t CheckedSprite(RValue* args)
{
    const int32_t index = Arg_GetRef(args, 0, REFTYPE_SPRITE, false);
    if (!Sprite_Exists(index))
        Error_Raise("%s argument %d invalid reference to (%s) - requested %d max is %d", Builtin_CurrentName(), 1,
                    Ref_TypeName(REFTYPE_SPRITE), index, Sprite_Count());
    return index;
}

// The getters whose missing sprite reads -1: `checked` also reports it.
template <typename Field>
void SpriteFigure(RValue* result, RValue* args, bool checked, Field field)
{
    RValue_SetReal(result, -1.0);
    const int32_t index = checked ? CheckedSprite(args) : Arg_GetRef(args, 0, REFTYPE_SPRITE, false);
    if (const CSprite* sprite = Sprite_Lookup(index)) RValue_SetReal(result, static_cast<double>(field(*sprite)));
}

BUILTIN(F_SpriteExists)
{
    RValue_SetReal(result, Sprite_Exists(Arg_GetRef(args, 0, REFTYPE_SPRITE, true)) ? 1.0 : 0.0);
}

BUILTIN(F_SpriteGetName) { RValue_SetString(result, Sprite_GetName(Arg_GetRef(args, 0, REFTYPE_SPRITE, false))); }

BUILTIN(F_SpriteGetNumber) { SpriteFigure(result, args, false, [](const CSprite& s) { return s.m_frameCount; }); }
BUILTIN(F_SpriteGetWidth) { SpriteFigure(result, args, false, [](const CSprite& s) { return s.m_width; }); }
BUILTIN(F_SpriteGetHeight) { SpriteFigure(result, args, true, [](const CSprite& s) { return s.m_height; }); }
BUILTIN(F_SpriteGetXOffset) { SpriteFigure(result, args, true, [](const CSprite& s) { return s.m_xOrigin; }); }
BUILTIN(F_SpriteGetYOffset) { SpriteFigure(result, args, true, [](const CSprite& s) { return s.m_yOrigin; }); }
BUILTIN(F_SpriteGetBboxMode) { SpriteFigure(result, args, true, [](const CSprite& s) { return s.m_bboxMode; }); }
BUILTIN(F_SpriteGetBboxLeft) { SpriteFigure(result, args, true, [](const CSprite& s) { return s.m_bboxLeft; }); }
BUILTIN(F_SpriteGetBboxRight) { SpriteFigure(result, args, true, [](const CSprite& s) { return s.m_bboxRight; }); }
BUILTIN(F_SpriteGetBboxTop) { SpriteFigure(result, args, true, [](const CSprite& s) { return s.m_bboxTop; }); }
BUILTIN(F_SpriteGetBboxBottom) { SpriteFigure(result, args, true, [](const CSprite& s) { return s.m_bboxBottom; }); }

BUILTIN(F_ScriptExists)
{
    // Quiet: other kinds and references of other types name no script.
    const int32_t index = Arg_GetRef(args, 0, REFTYPE_SCRIPT, true);
    RValue_SetReal(result, index >= 0 && Script_Exists(index) ? 1.0 : 0.0);
}

BUILTIN(F_ScriptGetName)
{
    RValue_SetUndefined(result);
    // A method value carries no name of its own here yet.
    if (RValue_Kind(&args[0]) == VALUE_OBJECT) return;
    const int32_t index = Arg_GetRef(args, 0, REFTYPE_SCRIPT, false);
    if (index < 0) {
        RValue_SetString(result, "<undefined>");
    } else if (index >= FUNCTION_INDEX_SCRIPT_BASE) {
        const char* name = Script_GetName(index);
        RValue_SetString(result, name != nullptr ? name : "<undefined>");
    } else if (index < Function_Count()) {
        const char* name = nullptr;
        Function_GetDetails(index, &name, nullptr, nullptr);
        RValue_SetString(result, name != nullptr ? name : "<unknown>");
    } else {
        RValue_SetString(result, "<unknown>");
    }
}

// script_execute(_ext) may call a constructor: the pending-new counter is
// 1 for the call and back to its value however the call ends.
struct PendingNewScope {
    int32_t saved = Constructor_PendingNew();
    PendingNewScope() { Constructor_SetPendingNew(1); }
    ~PendingNewScope() { Constructor_SetPendingNew(saved); }
    PendingNewScope(const PendingNewScope&) = delete;
    PendingNewScope& operator=(const PendingNewScope&) = delete;
};

bool IsMethod(const RValue* value)
{
    return RValue_Kind(value) == VALUE_OBJECT && value->obj != nullptr && value->obj->m_kind == OBJECT_KIND_METHOD;
}

// Runs a script or built-in index with the values; a script result replaces
// the caller's result.
void ExecuteIndex(int32_t index, CInstance* self, CInstance* other, RValue* result, int32_t count, RValue* values)
{
    if (index >= 0 && index < FUNCTION_INDEX_SCRIPT_BASE && index < Function_Count()) {
        Script_Execute(index, self, other, count, result, values);
        return;
    }
    if (index < FUNCTION_INDEX_SCRIPT_BASE || !Script_Exists(index)) {
        Error_Raise("Trying to execute non-existing script.");
        return;
    }
    ScopedValue temporary;
    Script_Execute(index, self, other, count, &temporary.value, values);
    RValue_Release(result);
    *result = temporary.value;
    RValue_InitUndefined(&temporary.value);
}

BUILTIN(F_ScriptExecute)
{
    PendingNewScope pendingNew;
    const int32_t count = argc > 1 ? argc - 1 : 0;
    RValue* values = argc > 1 ? args + 1 : nullptr;
    if (IsMethod(&args[0])) {
        Method_CallSelfOther(self, other, result, &args[0], count, values);
        return;
    }
    ExecuteIndex(Arg_GetRef(args, 0, REFTYPE_SCRIPT, false), self, other, result, count, values);
}

// The copies script_execute_ext hands over, each holding its own reference,
// released however the call ends.
struct ArgumentCopies {
    std::vector<RValue> values;
    ~ArgumentCopies()
    {
        for (RValue& value : values) RValue_Release(&value);
    }
};

BUILTIN(F_ScriptExecuteExt)
{
    RValueArray* array = argc >= 2 && RValue_Kind(&args[1]) == VALUE_ARRAY ? args[1].arr : nullptr;
    int32_t length = array != nullptr ? Array_Length(array) : 0;
    int32_t start = 0;
    if (argc >= 3) {
        const int32_t offset = KVGI32(args, 2);
        if (offset < 0 || offset > length) {
            Error_Raise("array base offset %d is out of range 0..%d", offset, length);
            return;
        }
        length -= offset;
        start = offset;
    }
    if (argc >= 4) {
        const int32_t count = KVGI32(args, 3);
        if (count < length) length = count < 0 ? 0 : count;
    }
    if (argc >= 2 && RValue_Kind(&args[1]) != VALUE_ARRAY) {
        Error_Raise("script_execute_ext : argument 2 is not an array");
        return;
    }
    PendingNewScope pendingNew;
    ArgumentCopies copies;
    copies.values.resize(static_cast<size_t>(length));
    for (int32_t i = 0; i < length; ++i) {
        RValue_InitUndefined(&copies.values[static_cast<size_t>(i)]);
        RValue_Copy(&copies.values[static_cast<size_t>(i)], Array_ElementAt(array, start + i));
    }
    RValue* values = length > 0 ? copies.values.data() : nullptr;
    if (IsMethod(&args[0])) {
        Method_CallSelfOther(self, other, result, &args[0], length, values);
        return;
    }
    ExecuteIndex(Arg_GetRef(args, 0, REFTYPE_SCRIPT, false), self, other, result, length, values);
}

BUILTIN(F_ObjectExists) { RValue_SetBool(result, Object_Exists(Arg_GetRef(args, 0, REFTYPE_OBJECT, true))); }

BUILTIN(F_ObjectGetName) { RValue_SetString(result, Object_GetName(Arg_GetRef(args, 0, REFTYPE_OBJECT, false))); }

// A checked object argument: a number outside the object table raises the
// reader's invalid-reference error.
CObjectDef* CheckedObject(RValue* args, int n)
{
    return Object_FindByIndex(Arg_GetRefIndex(args, n, REFTYPE_OBJECT, Object_Count(), nullptr, false, false));
}

BUILTIN(F_ObjectGetSprite)
{
    const CObjectDef* object = CheckedObject(args, 0);
    RValue_SetRefValue(result, REFTYPE_SPRITE, object != nullptr ? object->m_spriteIndex : -1);
}

BUILTIN(F_ObjectGetMask)
{
    const CObjectDef* object = CheckedObject(args, 0);
    RValue_SetRefValue(result, REFTYPE_SPRITE, object != nullptr ? object->m_maskIndex : -1);
}

BUILTIN(F_ObjectGetParent)
{
    const CObjectDef* object = CheckedObject(args, 0);
    RValue_SetRefValue(result, REFTYPE_OBJECT, object != nullptr ? object->m_parentIndex : -1);
}

template <uint32_t Flag>
void GetObjectFlag(RValue* result, RValue* args)
{
    const CObjectDef* object = CheckedObject(args, 0);
    RValue_SetReal(result, object != nullptr && (object->m_flags & Flag) != 0 ? 1.0 : 0.0);
}

template <uint32_t Flag>
void SetObjectFlag(RValue* args)
{
    CObjectDef* object = CheckedObject(args, 0);
    if (object == nullptr) return;
    if (KVGB(args, 1)) object->m_flags |= Flag;
    else object->m_flags &= ~Flag;
}

BUILTIN(F_ObjectGetSolid) { GetObjectFlag<OBJECT_DEF_SOLID>(result, args); }
BUILTIN(F_ObjectGetVisible) { GetObjectFlag<OBJECT_DEF_VISIBLE>(result, args); }
BUILTIN(F_ObjectGetPersistent) { GetObjectFlag<OBJECT_DEF_PERSISTENT>(result, args); }

BUILTIN(F_ObjectGetPhysics)
{
    const CObjectDef* object = CheckedObject(args, 0);
    RValue_SetReal(result, object != nullptr && object->m_usesPhysics ? 1.0 : 0.0);
}

// Follows the parent chain from the object's parent; an object is not its
// own ancestor. The walk stops after as many steps as there are objects, so
// a parent loop cannot hold it.
BUILTIN(F_ObjectIsAncestor)
{
    RValue_SetReal(result, 0.0);
    const CObjectDef* object = CheckedObject(args, 0);
    const int32_t ancestor = Arg_GetRefIndex(args, 1, REFTYPE_OBJECT, Object_Count(), nullptr, false, false);
    if (object == nullptr) return;
    int32_t parent = object->m_parentIndex;
    for (int32_t steps = 0; steps <= Object_Count(); ++steps) {
        if (parent < 0) return;
        if (parent == ancestor) {
            RValue_SetReal(result, 1.0);
            return;
        }
        const CObjectDef* definition = Object_FindByIndex(parent);
        if (definition == nullptr) return;
        parent = definition->m_parentIndex;
    }
}

BUILTIN(F_ObjectSetSprite)
{
    if (CObjectDef* object = CheckedObject(args, 0)) object->m_spriteIndex = KVGI32(args, 1);
}

BUILTIN(F_ObjectSetMask)
{
    if (CObjectDef* object = CheckedObject(args, 0)) object->m_maskIndex = KVGI32(args, 1);
}

BUILTIN(F_ObjectSetSolid) { SetObjectFlag<OBJECT_DEF_SOLID>(args); }
BUILTIN(F_ObjectSetVisible) { SetObjectFlag<OBJECT_DEF_VISIBLE>(args); }
BUILTIN(F_ObjectSetPersistent) { SetObjectFlag<OBJECT_DEF_PERSISTENT>(args); }

BUILTIN(F_RoomExists) { RValue_SetReal(result, Room_Exists(Arg_GetRef(args, 0, REFTYPE_ROOM, true)) ? 1.0 : 0.0); }

BUILTIN(F_RoomGetName) { RValue_SetString(result, Room_GetName(Arg_GetRef(args, 0, REFTYPE_ROOM, false))); }

// A checked room argument: an index outside the room table raises the
// reader's invalid-reference error; the stored room, or null.
CRoom* CheckedRoom(RValue* args, int n)
{
    return Room_Get(Arg_GetRefIndex(args, n, REFTYPE_ROOM, Room_Count(), nullptr, false, false));
}

// A view of a checked room; null for view numbers outside 0..7.
RoomView* RoomViewArg(RValue* args)
{
    CRoom* room = CheckedRoom(args, 0);
    const int32_t view = KVGI32(args, 1);
    if (room == nullptr || view < 0 || view >= ROOM_VIEW_COUNT) return nullptr;
    return &room->m_views[view];
}

BUILTIN(F_RoomSetWidth)
{
    if (CRoom* room = CheckedRoom(args, 0)) room->m_width = KVGI32(args, 1);
}

BUILTIN(F_RoomSetHeight)
{
    if (CRoom* room = CheckedRoom(args, 0)) room->m_height = KVGI32(args, 1);
}

BUILTIN(F_RoomSetPersistent)
{
    if (CRoom* room = CheckedRoom(args, 0)) room->m_persistent = KVGB(args, 1);
}

// Rooms keep no background colour of their own any more: the row stays
// for old game code and does nothing.
BUILTIN(F_RoomSetBackgroundColour) { RValue_SetReal(result, 0.0); }

BUILTIN(F_RoomSetViewport)
{
    RoomView* view = RoomViewArg(args);
    if (view == nullptr) return;
    view->visible = KVGB(args, 2);
    view->xport = KVGI32(args, 3);
    view->yport = KVGI32(args, 4);
    view->wport = KVGI32(args, 5);
    view->hport = KVGI32(args, 6);
}

BUILTIN(F_RoomGetViewport)
{
    const RoomView* view = RoomViewArg(args);
    const double figures[5] = {view != nullptr && view->visible ? 1.0 : 0.0,
                               view != nullptr ? static_cast<double>(view->xport) : 0.0,
                               view != nullptr ? static_cast<double>(view->yport) : 0.0,
                               view != nullptr ? static_cast<double>(view->wport) : 0.0,
                               view != nullptr ? static_cast<double>(view->hport) : 0.0};
    RValue_SetNewArray(result);
    for (int32_t i = 4; i >= 0; --i) RValue_SetReal(Array_PrepareWrite(result, i), figures[i]);
}

BUILTIN(F_RoomSetViewEnabled)
{
    if (CRoom* room = CheckedRoom(args, 0)) room->m_enableViews = KVGB(args, 1);
}

BUILTIN(F_RoomAdd) { RValue_SetRefValue(result, REFTYPE_ROOM, Room_AddBlank()); }

BUILTIN(F_RoomDuplicate)
{
    const int32_t source = Arg_GetRefIndex(args, 0, REFTYPE_ROOM, Room_Count(), nullptr, false, false);
    RValue_SetRefValue(result, REFTYPE_ROOM, Room_Get(source) != nullptr ? Room_Duplicate(source) : -1);
}

BUILTIN(F_RoomAssign)
{
    const int32_t target = Arg_GetRefIndex(args, 0, REFTYPE_ROOM, Room_Count(), nullptr, false, false);
    const int32_t source = Arg_GetRefIndex(args, 1, REFTYPE_ROOM, Room_Count(), nullptr, false, false);
    if (!Room_Assign(target, source)) Error_Raise("Error assigning a room.");
}

BUILTIN(F_RoomInstanceAdd)
{
    CRoom* room = CheckedRoom(args, 0);
    const int32_t id = room != nullptr ? room->AddPlacedInstance(KVGF(args, 1), KVGF(args, 2), KVGI32(args, 3)) : -1;
    RValue_SetRefValue(result, REFTYPE_INSTANCE, id);
}

BUILTIN(F_RoomGetCamera)
{
    const RoomView* view = RoomViewArg(args);
    RValue_SetReal(result, view != nullptr ? view->cameraID : -1);
}

BUILTIN(F_RoomSetCamera)
{
    if (RoomView* view = RoomViewArg(args)) view->cameraID = KVGI32(args, 2);
}

bool IsAssetRef(const RValue* value)
{
    return RValue_Kind(value) == VALUE_REF && (Ref_TypeCode(value) & REFTYPE_ASSET_BASE) != 0;
}

BUILTIN(F_AssetGetIndex)
{
    RValue_SetReal(result, -1.0);
    if (RValue_Kind(&args[0]) == VALUE_REF) {
        if (IsAssetRef(&args[0])) RValue_SetReal(result, Ref_Index(&args[0]));
        return;
    }
    int32_t kind = -1;
    const int32_t index = AssetLookup_GetIndexByName(KVGS(args, 0), &kind);
    if (index >= 0) RValue_SetRefValue(result, REFTYPE_ASSET_BASE + kind, index);
}

BUILTIN(F_AssetGetType)
{
    RValue_SetReal(result, -1.0);
    if (RValue_Kind(&args[0]) == VALUE_REF) {
        if (IsAssetRef(&args[0])) RValue_SetReal(result, Ref_TypeCode(&args[0]) & 0xFF);
        return;
    }
    int32_t kind = -1;
    if (AssetLookup_GetIndexByName(KVGS(args, 0), &kind) >= 0) RValue_SetReal(result, kind);
}

// The indexes of one asset type, in the order asset_get_ids gives them.
std::vector<int32_t> AssetIds(int32_t type)
{
    std::vector<int32_t> ids;
    auto filled = [&ids](int32_t count, bool (*exists)(int32_t)) {
        for (int32_t i = 0; i < count; ++i)
            if (exists(i)) ids.push_back(i);
    };
    switch (type) {
    case 0:
        // Objects in index order (the table's own order); the engine's
        // internal objects are no assets.
        for (int32_t i = 0; i < Object_Count(); ++i)
            if (const CObjectDef* object = Object_FindByIndex(i);
                object != nullptr && object->m_name.compare(0, 20, "__KVInternalObject__") != 0)
                ids.push_back(i);
        break;
    case 1: Sprite_ListIndexes(ids); break;
    case 2: ids = Audio_SoundList(); break;
    case 3: Room_CollectIds(&ids); break;
    case 4: filled(PathAsset_Count(), &PathAsset_Exists); break;
    case 5:
        for (int32_t i = 0; i < Script_Count(); ++i) ids.push_back(FUNCTION_INDEX_SCRIPT_BASE + i);
        break;
    case 6: filled(Font_Count(), &Font_Exists); break;
    case 7: filled(TimeLine_Count(), &TimeLine_Exists); break;
    case 8: filled(Shader_Count(), &Shader_Exists); break;
    case 13: filled(Background_Count(), &Background_Exists); break;
    default: break;  // sequences, curves and particle systems have no tables yet; 12 has no list
    }
    return ids;
}

BUILTIN(F_AssetGetIds)
{
    const int32_t type = KVGI32(args, 0);
    const std::vector<int32_t> ids = AssetIds(type);
    RValue_SetNewArray(result);
    for (int32_t i = static_cast<int32_t>(ids.size()) - 1; i >= 0; --i)
        RValue_SetRefValue(Array_PrepareWrite(result, i), REFTYPE_ASSET_BASE + type, ids[static_cast<size_t>(i)]);
}

struct ResourceRow {
    const char* name;
    BuiltinFunction function;
    int32_t argumentCount;
};

void AddRows(const ResourceRow* rows, size_t count)
{
    for (size_t i = 0; i < count; ++i) Function_Add(rows[i].name, rows[i].function, rows[i].argumentCount, true);
}

// The sprite getters open the module; the rest of the sprite rows (masks,
// offsets, cache sizes, editing) and the texture rows take their places
// between them and the font rows as their bodies land.
const ResourceRow kSpriteRows[] = {
    {"sprite_exists", F_SpriteExists, 1},
    {"sprite_get_name", F_SpriteGetName, 1},
    {"sprite_get_number", F_SpriteGetNumber, 1},
    {"sprite_get_width", F_SpriteGetWidth, 1},
    {"sprite_get_height", F_SpriteGetHeight, 1},
    {"sprite_get_xoffset", F_SpriteGetXOffset, 1},
    {"sprite_get_yoffset", F_SpriteGetYOffset, 1},
    {"sprite_get_bbox_mode", F_SpriteGetBboxMode, 1},
    {"sprite_get_bbox_left", F_SpriteGetBboxLeft, 1},
    {"sprite_get_bbox_right", F_SpriteGetBboxRight, 1},
    {"sprite_get_bbox_top", F_SpriteGetBboxTop, 1},
    {"sprite_get_bbox_bottom", F_SpriteGetBboxBottom, 1},
};

// After the font rows: scripts, objects, rooms and the asset queries (the
// path, timeline, room-editing, curve, sequence, effect and tag rows join at
// their places).
const ResourceRow kScriptRows[] = {
    {"script_exists", F_ScriptExists, 1},
    {"script_get_name", F_ScriptGetName, 1},
    {"script_execute", F_ScriptExecute, -1},
    {"script_execute_ext", F_ScriptExecuteExt, -1},
};
const ResourceRow kObjectRows[] = {
    {"object_exists", F_ObjectExists, 1},
    {"object_get_name", F_ObjectGetName, 1},
    {"object_get_sprite", F_ObjectGetSprite, 1},
    {"object_get_solid", F_ObjectGetSolid, 1},
    {"object_get_visible", F_ObjectGetVisible, 1},
    {"object_get_persistent", F_ObjectGetPersistent, 1},
    {"object_get_mask", F_ObjectGetMask, 1},
    {"object_get_parent", F_ObjectGetParent, 1},
    {"object_get_physics", F_ObjectGetPhysics, 1},
    {"object_is_ancestor", F_ObjectIsAncestor, 2},
    {"object_set_sprite", F_ObjectSetSprite, 2},
    {"object_set_solid", F_ObjectSetSolid, 2},
    {"object_set_visible", F_ObjectSetVisible, 2},
    {"object_set_persistent", F_ObjectSetPersistent, 2},
    {"object_set_mask", F_ObjectSetMask, 2},
};
const ResourceRow kRoomRows[] = {
    {"room_exists", F_RoomExists, 1},
    {"room_get_name", F_RoomGetName, 1},
    {"room_set_width", F_RoomSetWidth, 2},
    {"room_set_height", F_RoomSetHeight, 2},
    {"room_set_persistent", F_RoomSetPersistent, 2},
    {"room_set_background_color", F_RoomSetBackgroundColour, 3},
    {"room_set_background_colour", F_RoomSetBackgroundColour, 3},
    {"room_set_viewport", F_RoomSetViewport, 7},
    {"room_get_viewport", F_RoomGetViewport, 2},
    {"room_set_view_enabled", F_RoomSetViewEnabled, 2},
    {"room_add", F_RoomAdd, 0},
    {"room_duplicate", F_RoomDuplicate, 1},
    {"room_assign", F_RoomAssign, 2},
    {"room_instance_add", F_RoomInstanceAdd, 4},
    {"room_get_camera", F_RoomGetCamera, 2},
    {"room_set_camera", F_RoomSetCamera, 3},
};
const ResourceRow kAssetRows[] = {
    {"asset_get_index", F_AssetGetIndex, 1},
    {"asset_get_type", F_AssetGetType, 1},
    {"asset_get_ids", F_AssetGetIds, 1},
};

}  // namespace

void Function_Resource_Init()
{
    AddRows(kSpriteRows, std::size(kSpriteRows));
    // font_set_cache_size, font_exists ... font_delete.
    Font_RegisterResourceBuiltins();
    AddRows(kScriptRows, std::size(kScriptRows));
    // path_exists ... path_shift, then timeline_exists ... timeline_max_moment.
    Path_RegisterResourceBuiltins();
    TimeLine_RegisterResourceBuiltins();
    AddRows(kObjectRows, std::size(kObjectRows));
    AddRows(kRoomRows, std::size(kRoomRows));
    AddRows(kAssetRows, std::size(kAssetRows));
}
