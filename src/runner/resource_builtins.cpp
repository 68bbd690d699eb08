#include "runner/resource_builtins.h"

#include "assets/fonts/font_builtins.h"
#include "assets/sprite.h"
#include "runner/asset_lookup.h"
#include "runner/room_state.h"
#include "runtime/builtin_args.h"
#include "runtime/error.h"
#include "runtime/function_registry.h"
#include "runtime/runner_hooks.h"
#include "runtime/rvalue.h"
#include "runtime/script_lookup.h"
#include "runtime/script_table.h"
#include "world/object_def.h"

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

BUILTIN(F_ObjectExists) { RValue_SetBool(result, Object_Exists(Arg_GetRef(args, 0, REFTYPE_OBJECT, true))); }

BUILTIN(F_ObjectGetName) { RValue_SetString(result, Object_GetName(Arg_GetRef(args, 0, REFTYPE_OBJECT, false))); }

BUILTIN(F_RoomExists) { RValue_SetReal(result, Room_Exists(Arg_GetRef(args, 0, REFTYPE_ROOM, true)) ? 1.0 : 0.0); }

BUILTIN(F_RoomGetName) { RValue_SetString(result, Room_GetName(Arg_GetRef(args, 0, REFTYPE_ROOM, false))); }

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
};
const ResourceRow kObjectRows[] = {
    {"object_exists", F_ObjectExists, 1},
    {"object_get_name", F_ObjectGetName, 1},
};
const ResourceRow kRoomRows[] = {
    {"room_exists", F_RoomExists, 1},
    {"room_get_name", F_RoomGetName, 1},
};
const ResourceRow kAssetRows[] = {
    {"asset_get_index", F_AssetGetIndex, 1},
    {"asset_get_type", F_AssetGetType, 1},
};

}  // namespace

void Function_Resource_Init()
{
    AddRows(kSpriteRows, std::size(kSpriteRows));
    // font_set_cache_size, font_exists ... font_delete.
    Font_RegisterResourceBuiltins();
    AddRows(kScriptRows, std::size(kScriptRows));
    AddRows(kObjectRows, std::size(kObjectRows));
    AddRows(kRoomRows, std::size(kRoomRows));
    AddRows(kAssetRows, std::size(kAssetRows));
}
