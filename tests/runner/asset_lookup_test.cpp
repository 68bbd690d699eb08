// Asset names both ways over the loaded tables, as reference texts, error
// reports and the JSON reader see them.
#include <gtest/gtest.h>

#include <string>

#include "assets/sprite.h"
#include "data/json/json_refs.h"
#include "data/types/type_functions.h"
#include "graphics/shaders/shader_assets.h"
#include "runner/asset_lookup.h"
#include "runtime/asset_names.h"
#include "runtime/function_registry.h"
#include "runtime/runner_hooks.h"
#include "runtime/rvalue.h"
#include "runtime/value_text.h"
#include "world/world_fixture.h"

namespace {

using namespace brennik::datafile;
using brennik::test::WorldTest;

void Nothing(RValue*, CInstance*, CInstance*, int, RValue*) {}

class AssetLookupTest : public WorldTest {
protected:
    void TearDown() override
    {
        Asset_SetNameResolver(nullptr);
        Asset_SetIndexResolver(nullptr);
        Sprite_FreeAll();
        WorldTest::TearDown();
    }
};

TEST_F(AssetLookupTest, NamesAndIndexesOfObjectsRoomsAndBuiltins)
{
    m_writer.AddObject({.name = "obj_player"});
    m_writer.AddObject({.name = "obj_enemy"});
    m_writer.AddRoom({.name = "rm_start"});
    m_writer.AddRoom({.name = "obj_shadow"});
    m_writer.AddSprite({.name = "spr_hero"});
    m_writer.header.roomOrder = {0, 1};
    ASSERT_TRUE(LoadWorld()) << m_loadError;
    Function_Add("@@internal@@", &Nothing, 0, true);
    Function_Add("draw_thing", &Nothing, 1, true);
    AssetLookup_Install();

    struct NameCase {
        int32_t index;
        int32_t kind;
        const char* name;  // null: none
    };
    const NameCase names[] = {
        {1, 0, "obj_enemy"}, {0, 3, "rm_start"}, {0, 1, "spr_hero"}, {50, 0, nullptr}, {-1, 0, nullptr},
        {1, 1, nullptr},  // past the sprite table
        {100000, 5, nullptr},  // no compiled script loaded
    };
    for (const NameCase& c : names) {
        const char* name = Asset_GetName(c.index, c.kind);
        if (c.name == nullptr) EXPECT_EQ(name, nullptr) << c.index << "/" << c.kind;
        else EXPECT_STREQ(name, c.name) << c.index << "/" << c.kind;
    }
    int32_t draw = -1;
    ASSERT_TRUE(Function_Find("draw_thing", &draw));
    EXPECT_STREQ(Asset_GetName(draw, 5), "draw_thing");
    EXPECT_STREQ(Room_GetName(0), "rm_start") << "error reports name rooms";

    struct IndexCase {
        const char* name;
        int32_t index;
        int32_t kind;
    };
    const IndexCase indexes[] = {
        {"obj_enemy", 1, 0},
        {"rm_start", 0, 3},
        {"spr_hero", 0, 1},
        {"draw_thing", draw, 5},
        {"@@internal@@", -1, -1},  // operators are no assets
        {"OBJ_ENEMY", -1, -1},     // exact and case-sensitive
        {"", -1, -1},
    };
    for (const IndexCase& c : indexes) {
        int32_t kind = -1;
        EXPECT_EQ(Asset_GetIndexByName(c.name, &kind), c.index) << c.name;
        EXPECT_EQ(kind, c.kind) << c.name;
    }
    // A loaded sprite's reference prints its name, and the text reads back.
    RValue ref;
    RValue_SetRefValue(&ref, REFTYPE_SPRITE, 0);
    const std::string text = RValue_ToDisplayText(&ref);
    EXPECT_EQ(text, "ref sprite spr_hero");
    int32_t typeCode = 0, index = -1;
    ASSERT_TRUE(Handle_Parse(text.c_str(), &typeCode, &index));
    EXPECT_EQ(typeCode, REFTYPE_SPRITE);
    EXPECT_EQ(index, 0);

    // A room named like an object: objects are asked first.
    int32_t kind = -1;
    EXPECT_EQ(Asset_GetIndexByName("obj_shadow", &kind), 1);
    EXPECT_EQ(kind, 3);
}

TEST_F(AssetLookupTest, ShadersComeAfterRooms)
{
    m_writer.AddRoom({.name = "sh_both"});
    m_writer.header.roomOrder = {0};
    ASSERT_TRUE(LoadWorld()) << m_loadError;
    AssetLookup_Install();
    auto shader = [](const char* name, int32_t index) {
        auto* asset = new ShaderAsset;
        asset->name = name;
        asset->index = index;
        return asset;
    };
    Shader_ReplaceAssets({shader("sh_glow", 0), nullptr, shader("sh_both", 2)});
    EXPECT_STREQ(Asset_GetName(0, 8), "sh_glow");
    EXPECT_EQ(Asset_GetName(1, 8), nullptr) << "an empty slot has no name";
    EXPECT_EQ(Asset_GetName(3, 8), nullptr);
    int32_t kind = -1;
    EXPECT_EQ(Asset_GetIndexByName("sh_glow", &kind), 0);
    EXPECT_EQ(kind, 8);
    EXPECT_EQ(Asset_GetIndexByName("sh_both", &kind), 0);
    EXPECT_EQ(kind, 3) << "rooms are asked before shaders";
    Shader_FreeAssets();
}

}  // namespace
