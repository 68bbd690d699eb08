#include "runner/asset_lookup.h"

#include <cstring>

#include "assets/fonts/font_table.h"
#include "assets/sprite.h"
#include "audio/audio_front.h"
#include "data/json/json_refs.h"
#include "graphics/shaders/shader_assets.h"
#include "runtime/asset_names.h"
#include "runtime/function_registry.h"
#include "runtime/script_table.h"
#include "world/instance_lists.h"
#include "assets/background_table.h"
#include "world/object_def.h"
#include "world/path_asset.h"
#include "world/timeline.h"

namespace {

constexpr int32_t kObject = 0;
constexpr int32_t kSprite = 1;
constexpr int32_t kSound = 2;
constexpr int32_t kRoom = 3;
constexpr int32_t kPath = 4;
constexpr int32_t kScript = 5;
constexpr int32_t kFont = 6;
constexpr int32_t kTimeLine = 7;
constexpr int32_t kTileSet = 13;
constexpr int32_t kShader = 8;
constexpr int32_t kScriptBase = 100000;

const char* NonEmpty(const std::string& name) { return name.empty() ? nullptr : name.c_str(); }

const char* BuiltinName(int32_t index)
{
    if (index < 0 || index >= Function_Count()) return nullptr;
    const char* name = nullptr;
    Function_GetDetails(index, &name, nullptr, nullptr);
    return name;
}

int32_t FindObject(const char* name)
{
    for (int32_t i = 0; i < Object_Count(); ++i)
        if (const CObjectDef* object = Object_FindByIndex(i); object != nullptr && object->m_name == name) return i;
    return -1;
}

int32_t FindBuiltin(const char* name)
{
    // Internal operators are not assets.
    if (std::strncmp(name, "@@", 2) == 0) return -1;
    // The function table's own name index instead of a scan of every row:
    // scripts were asked before this, so a hit below the built-in count is
    // the built-in of that exact name.
    int32_t index = -1;
    if (!Function_Find(name, &index) || index < 0 || index >= Function_Count()) return -1;
    const char* row = BuiltinName(index);
    return row != nullptr && std::strcmp(row, name) == 0 ? index : -1;
}

int32_t FindRoom(const char* name)
{
    for (int32_t i = 0; i < Room_Count(); ++i)
        if (const CRoom* room = Room_Get(i); room != nullptr && room->m_name == name) return i;
    return -1;
}

// Sounds by name; an empty entry of the sound list names nothing.
int32_t FindSound(const char* name)
{
    int32_t index = Audio_Find(name);
    return index >= 0 && Audio_AssetName(index) != nullptr ? index : -1;
}

}  // namespace

const char* AssetLookup_GetName(int32_t index, int32_t assetKind)
{
    if (index < 0) return nullptr;
    switch (assetKind) {
    case kObject: {
        const CObjectDef* object = Object_FindByIndex(index);
        return object != nullptr ? NonEmpty(object->m_name) : nullptr;
    }
    case kSprite: return Sprite_Exists(index) ? Sprite_GetName(index) : nullptr;
    case kSound: return Audio_AssetName(index);
    case kRoom: {
        const CRoom* room = Room_Get(index);
        return room != nullptr ? NonEmpty(room->m_name) : nullptr;
    }
    case kScript:
        if (index >= kScriptBase)
            return Script_GetRecord(index - kScriptBase) != nullptr ? Script_GetName(index) : nullptr;
        return BuiltinName(index);
    case kFont: return Font_Exists(index) ? Font_GetName(index) : nullptr;
    case kShader: return Shader_Exists(index) ? Shader_GetName(index) : nullptr;
    case kPath: return PathAsset_NameOf(index);
    case kTimeLine: return TimeLine_NameOf(index);
    case kTileSet: return Background_Exists(index) ? Background_GetName(index) : nullptr;
    default: return nullptr;
    }
}

int32_t AssetLookup_GetIndexByName(const char* name, int32_t* assetKind)
{
    if (name == nullptr) return -1;
    struct Table {
        int32_t kind;
        int32_t (*find)(const char*);
    };
    static constexpr Table kOrder[] = {
        {kObject, &FindObject},          {kSprite, &Sprite_Find},     {kSound, &FindSound},
        {kTileSet, &Background_Find},    {kPath, &PathAsset_FindByName}, {kFont, &Font_Find},
        {kTimeLine, &TimeLine_FindByName}, {kScript, &Script_FindByName}, {kScript, &FindBuiltin},
        {kRoom, &FindRoom},              {kShader, &Shader_FindByName}};
    for (const Table& table : kOrder) {
        const int32_t index = table.find(name);
        if (index < 0) continue;
        if (assetKind != nullptr) *assetKind = table.kind;
        return index;
    }
    return -1;
}

void AssetLookup_Install()
{
    Asset_SetNameResolver(&AssetLookup_GetName);
    Asset_SetIndexResolver(&AssetLookup_GetIndexByName);
}
