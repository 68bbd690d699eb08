// Layer elements for scripts: the element families (sprites, backgrounds,
// single tiles, texts, particle systems, sequences), tilemaps and their
// cells, the tile data word, tile sets, and the order of the layer table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runner/global_variables.h"
#include "runner/startup.h"
#include "runtime/array.h"
#include "runtime/builtin_variables.h"
#include "runtime/error.h"
#include "runtime/function_registry.h"
#include "runtime/instance_variables.h"
#include "runtime/object_base.h"
#include "world/instance_lists.h"
#include "world/layers/layer_builtins.h"
#include "world/layers/layer_sequences.h"
#include "world/layers/layers.h"
#include "world/layers/tile_data.h"
#include "world_fixture.h"

namespace {

using namespace brennik::datafile;
using brennik::test::CallByName;
using brennik::test::RaisedByName;
using brennik::test::Value;

double Num(const Value& v) { return RValue_ToReal(v.get()); }
int32_t RefIndex(const Value& v) { return static_cast<int32_t>(v->i64 & 0xFFFFFFFF); }
Value R(double d) { return Value::Real(d); }
Value S(const char* text) { return Value::String(text); }

std::vector<double> Reals(const Value& v)
{
    std::vector<double> out;
    if (v.kind() != VALUE_ARRAY) return out;
    for (int32_t k = 0; k < Array_Length(v->arr); ++k) out.push_back(RValue_ToReal(Array_ElementAt(v->arr, k)));
    return out;
}

// Warnings raise while this lives, so a test reads their text.
struct WarningsRaise {
    WarningsRaise() { Error_SetErrorOnWarning(true); }
    ~WarningsRaise() { Error_SetErrorOnWarning(false); }
};

class LayerElementsTest : public brennik::test::WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        Runner_InstallGlobalVariables();
        Variable_BuiltIn_SetModuleRoutine(BUILTIN_VARIABLES_INSTANCE, &Variable_BuiltIn_RegisterInstance);
        Variable_BuiltIn_Init();
        Run_InitState();
        m_writer.AddObject({.name = "A", .depth = 0});
        m_writer.header.roomOrder = {0};
        m_writer.header.lastInstanceId = 100010;
    }
    void TearDown() override
    {
        Error_SetErrorOnWarning(false);
        Variable_BuiltIn_SetModuleRoutine(BUILTIN_VARIABLES_GLOBAL, nullptr);
        Variable_BuiltIn_SetModuleRoutine(BUILTIN_VARIABLES_INSTANCE, nullptr);
        WorldTest::TearDown();
    }

    void AddRoom(std::vector<LayerEntry> layers)
    {
        m_writer.AddRoom({.name = "r" + std::to_string(m_rooms++), .entryVersion = 2, .layers = std::move(layers)});
    }
    // Two rooms with a world layer "Main" each; the first runs.
    CRoom* TwoRooms()
    {
        AddRoom({{.name = "Main", .id = 1, .type = 2, .depth = 0}});
        AddRoom({{.name = "Main", .id = 2, .type = 2, .depth = 0}});
        EXPECT_TRUE(LoadWorld()) << m_loadError;
        return EnterRoom(0);
    }

    int32_t m_rooms = 0;
};

// --- Registration ---

const char* const kTableRows[] = {
    "layer_get_id 1", "layer_get_id_at_depth 1", "layer_get_depth 1", "layer_create 2", "layer_destroy 1",
    "layer_destroy_instances 1", "layer_add_instance 2", "layer_has_instance 2", "layer_set_visible 2",
    "layer_get_visible 1", "layer_exists 1", "layer_x 2", "layer_y 2", "layer_get_x 1", "layer_get_y 1",
    "layer_hspeed 2", "layer_vspeed 2", "layer_get_hspeed 1", "layer_get_vspeed 1", "layer_get_flexpanel_node 1",
    "layer_script_begin 2", "layer_script_end 2", "layer_shader 2", "layer_get_script_begin 1",
    "layer_get_script_end 1", "layer_get_shader 1", "layer_set_target_room 1", "layer_get_target_room 0",
    "layer_reset_target_room 0", "layer_get_all 0", "layer_get_all_elements 1", "layer_get_name 1",
    "layer_depth 2", "layer_get_element_layer 1", "layer_get_element_type 1", "layer_element_move 2",
    "layer_force_draw_depth 2", "layer_is_draw_depth_forced 0", "layer_get_forced_depth 0", "layer_get_type 1",
    "layer_background_get_id 1", "layer_background_exists 2", "layer_background_create 2",
    "layer_background_destroy 1", "layer_background_visible 2", "layer_background_htiled 2",
    "layer_background_vtiled 2", "layer_background_xscale 2", "layer_background_yscale 2",
    "layer_background_stretch 2", "layer_background_blend 2", "layer_background_alpha 2",
    "layer_background_index 2", "layer_background_speed 2", "layer_background_sprite 2",
    "layer_background_change 2", "layer_background_get_visible 1", "layer_background_get_sprite 1",
    "layer_background_get_htiled 1", "layer_background_get_vtiled 1", "layer_background_get_xscale 1",
    "layer_background_get_yscale 1", "layer_background_get_stretch 1", "layer_background_get_blend 1",
    "layer_background_get_alpha 1", "layer_background_get_index 1", "layer_background_get_speed 1",
    "layer_sprite_get_id 2", "layer_sprite_exists 2", "layer_sprite_create 4", "layer_sprite_destroy 1",
    "layer_sprite_change 2", "layer_sprite_index 2", "layer_sprite_speed 2", "layer_sprite_xscale 2",
    "layer_sprite_yscale 2", "layer_sprite_angle 2", "layer_sprite_blend 2", "layer_sprite_alpha 2",
    "layer_sprite_x 2", "layer_sprite_y 2", "layer_sprite_get_sprite 1", "layer_sprite_get_index 1",
    "layer_sprite_get_speed 1", "layer_sprite_get_xscale 1", "layer_sprite_get_yscale 1",
    "layer_sprite_get_angle 1", "layer_sprite_get_blend 1", "layer_sprite_get_alpha 1", "layer_sprite_get_x 1",
    "layer_sprite_get_y 1", "instance_activate_layer 1", "instance_deactivate_layer 1", "layer_tilemap_get_id 1",
    "layer_tilemap_exists 2", "layer_tilemap_get_colmask 1", "layer_tilemap_set_colmask 2",
    "layer_tilemap_create 6", "layer_tilemap_destroy 1", "tilemap_tileset 2", "tilemap_x 2", "tilemap_y 2",
    "tilemap_set 4", "tilemap_set_at_pixel 4", "tileset_get_texture 1", "tileset_get_uvs 1",
    "tileset_get_name 1", "tileset_get_info 1", "tilemap_get_tileset 1", "tilemap_get_tile_width 1",
    "tilemap_get_tile_height 1", "tilemap_get_width 1", "tilemap_get_height 1", "tilemap_set_width 1",
    "tilemap_set_height 1", "tilemap_get_x 1", "tilemap_get_y 1", "tilemap_get 3", "tilemap_get_at_pixel 3",
    "tilemap_get_cell_x_at_pixel 3", "tilemap_get_cell_y_at_pixel 3", "tilemap_clear 2", "draw_tilemap 3",
    "draw_tile 5", "tilemap_set_global_mask 1", "tilemap_get_global_mask 0", "tilemap_set_mask 2",
    "tilemap_get_mask 1", "tilemap_get_frame 1", "tile_set_empty 1", "tile_set_index 2", "tile_set_flip 2",
    "tile_set_mirror 2", "tile_set_rotate 2", "tile_get_empty 1", "tile_get_index 1", "tile_get_flip 1",
    "tile_get_mirror 1", "tile_get_rotate 1", "layer_tile_exists 2", "layer_tile_create 8",
    "layer_tile_destroy 1", "layer_tile_change 2", "layer_tile_xscale 2", "layer_tile_yscale 2",
    "layer_tile_blend 2", "layer_tile_alpha 2", "layer_tile_x 2", "layer_tile_y 2", "layer_tile_region 5",
    "layer_tile_visible 2", "layer_tile_get_sprite 1", "layer_tile_get_xscale 1", "layer_tile_get_yscale 1",
    "layer_tile_get_blend 1", "layer_tile_get_alpha 1", "layer_tile_get_x 1", "layer_tile_get_y 1",
    "layer_tile_get_region 1", "layer_tile_get_visible 1", "layer_instance_get_instance 1",
    "layer_sequence_create 4", "layer_sequence_destroy 1", "layer_sequence_exists 2", "layer_sequence_x 2",
    "layer_sequence_y 2", "layer_sequence_angle 2", "layer_sequence_xscale 2", "layer_sequence_yscale 2",
    "layer_sequence_headpos 2", "layer_sequence_headdir 2", "layer_sequence_pause 1", "layer_sequence_play 1",
    "layer_sequence_speedscale 2", "layer_sequence_get_x 1", "layer_sequence_get_y 1",
    "layer_sequence_get_angle 1", "layer_sequence_get_xscale 1", "layer_sequence_get_yscale 1",
    "layer_sequence_get_headpos 1", "layer_sequence_get_headdir 1", "layer_sequence_get_sequence 1",
    "layer_sequence_get_instance 1", "layer_sequence_is_paused 1", "layer_sequence_is_finished 1",
    "layer_sequence_get_speedscale 1", "layer_sequence_get_length 1", "sequence_instance_exists 1",
    "layer_particle_xscale 2", "layer_particle_yscale 2", "layer_particle_angle 2", "layer_particle_blend 2",
    "layer_particle_alpha 2", "layer_particle_x 2", "layer_particle_y 2", "layer_particle_get_id 2",
    "layer_particle_get_instance 1", "layer_particle_get_system 1", "layer_particle_get_xscale 1",
    "layer_particle_get_yscale 1", "layer_particle_get_angle 1", "layer_particle_get_blend 1",
    "layer_particle_get_alpha 1", "layer_particle_get_x 1", "layer_particle_get_y 1", "layer_text_get_id 2",
    "layer_text_exists 2", "layer_text_create 5", "layer_text_destroy 1", "layer_text_x 2", "layer_text_y 2",
    "layer_text_angle 2", "layer_text_xscale 2", "layer_text_yscale 2", "layer_text_blend 2",
    "layer_text_alpha 2", "layer_text_font 2", "layer_text_xorigin 2", "layer_text_yorigin 2",
    "layer_text_origin 2", "layer_text_text 2", "layer_text_halign 2", "layer_text_valign 2",
    "layer_text_charspacing 2", "layer_text_linespacing 2", "layer_text_paragraphspacing 2",
    "layer_text_framew 2", "layer_text_frameh 2", "layer_text_wrap 2", "layer_text_wrapmode 2",
    "layer_text_get_x 1", "layer_text_get_y 1", "layer_text_get_xscale 1", "layer_text_get_yscale 1",
    "layer_text_get_angle 1", "layer_text_get_blend 1", "layer_text_get_alpha 1", "layer_text_get_font 1",
    "layer_text_get_xorigin 1", "layer_text_get_yorigin 1", "layer_text_get_origin 1", "layer_text_get_text 1",
    "layer_text_get_halign 1", "layer_text_get_valign 1", "layer_text_get_charspacing 1",
    "layer_text_get_linespacing 1", "layer_text_get_paragraphspacing 1", "layer_text_get_framew 1",
    "layer_text_get_frameh 1", "layer_text_get_wrap 1", "layer_text_get_wrapmode 1",
};

TEST_F(LayerElementsTest, TheLayerTableHoldsItsRowsInOrder)
{
    AddRoom({});
    ASSERT_TRUE(LoadWorld()) << m_loadError;
    int32_t index = -1;
    ASSERT_TRUE(Function_Find("layer_get_id", &index));
    for (const char* row : kTableRows) {
        const std::string text = row;
        const std::string name = text.substr(0, text.find(' '));
        const int32_t count = std::stoi(text.substr(text.find(' ') + 1));
        int32_t found = -1;
        // The two immediate drawing rows come with the room drawing.
        if ((name == "draw_tilemap" || name == "draw_tile") && !Function_Find(name.c_str(), &found)) continue;
        const char* tableName = nullptr;
        BuiltinFunction function = nullptr;
        int32_t tableCount = -1;
        Function_GetDetails(index++, &tableName, &function, &tableCount);
        ASSERT_NE(tableName, nullptr);
        ASSERT_EQ(std::string(tableName), name);
        EXPECT_EQ(tableCount, count) << name;
    }
    int32_t sprite = -1, change = -1;
    ASSERT_TRUE(Function_Find("layer_background_sprite", &sprite));
    ASSERT_TRUE(Function_Find("layer_background_change", &change));
    BuiltinFunction a = nullptr, b = nullptr;
    const char* n = nullptr;
    int32_t c = 0;
    Function_GetDetails(sprite, &n, &a, &c);
    Function_GetDetails(change, &n, &b, &c);
    EXPECT_EQ(a, b) << "one function under two names";
}

// --- The shared element forms, shown with sprites ---

TEST_F(LayerElementsTest, SpriteElementsFollowTheFamilyForms)
{
    CRoom* room = TwoRooms();
    const double e = Num(CallByName("layer_sprite_create", {S("Main"), R(10), R(20), R(3)}));
    ASSERT_GE(e, 0);
    EXPECT_EQ(Num(CallByName("layer_sprite_get_blend", {R(e)})), 4294967295.0);
    CallByName("layer_sprite_blend", {R(e), R(-1)});
    EXPECT_EQ(Num(CallByName("layer_sprite_get_blend", {R(e)})), 4294967295.0);
    EXPECT_EQ(Num(CallByName("layer_sprite_get_x", {R(e)})), 10.0);
    EXPECT_EQ(Num(CallByName("layer_sprite_get_sprite", {R(e)})), 3.0);
    EXPECT_TRUE(Layer_FindElement(room, static_cast<int32_t>(e))->runtimeMade);

    // Names: the first element of the name decides.
    CLayer* main = Layer_FindByName(room, "Main");
    auto* text = static_cast<CLayerTextElement*>(Layer_AllocElement(LAYER_ELEMENT_TEXT));
    text->name = "shared";
    Layer_AddElement(room, main, text, true);
    Layer_FindElement(room, static_cast<int32_t>(e))->name = "spr";
    EXPECT_EQ(Num(CallByName("layer_sprite_get_id", {S("Main"), S("SPR")})), e);
    Layer_FindElement(room, static_cast<int32_t>(e))->name = "shared";
    EXPECT_EQ(Num(CallByName("layer_sprite_get_id", {S("Main"), S("SHARED")})), -1.0)
        << "a text element of that name comes first";

    // Destroy in the running room: gone for the family at once, listed until the stage ends.
    CallByName("layer_sprite_destroy", {R(e)});
    EXPECT_EQ(Num(CallByName("layer_sprite_exists", {S("Main"), R(e)})), 0.0);
    EXPECT_EQ(Num(CallByName("layer_sprite_get_x", {R(e)})), -1.0);
    EXPECT_EQ(Reals(CallByName("layer_get_all_elements", {S("Main")})).size(), 2u);
    Layer_RemovePendingElements(room);
    EXPECT_EQ(Reals(CallByName("layer_get_all_elements", {S("Main")})).size(), 1u);

    // A stored room as target: no run-time set-up, removal at once.
    CallByName("layer_set_target_room", {R(1)});
    const double stored = Num(CallByName("layer_sprite_create", {S("Main"), R(0), R(0), R(0)}));
    CLayerElement* made = Layer_FindElement(Room_Get(1), static_cast<int32_t>(stored));
    ASSERT_NE(made, nullptr);
    EXPECT_FALSE(made->runtimeMade);
    CallByName("layer_sprite_destroy", {R(stored)});
    EXPECT_EQ(Layer_FindElement(Room_Get(1), static_cast<int32_t>(stored)), nullptr);
    CallByName("layer_reset_target_room");

    EXPECT_EQ(RaisedByName("layer_sprite_create", {S("Nope"), R(0), R(0), R(0)}),
              "layer_sprite_create() - could not find specified layer in current room\n");
    EXPECT_EQ(RaisedByName("layer_sprite_alpha", {R(e)}), "layer_sprite_alpha() - wrong number of arguments");
    EXPECT_EQ(Num(CallByName("layer_sprite_exists", {S("Nope"), R(e)})), 0.0);
}

// --- Backgrounds, tiles and texts ---

TEST_F(LayerElementsTest, BackgroundTileAndTextMembers)
{
    m_writer.AddSprite({.name = "four", .frames = {-1, -1, -1, -1}});
    m_writer.AddFont({.name = "font", .typeface = ""});
    CRoom* room = TwoRooms();
    (void)room;
    EXPECT_EQ(Num(CallByName("layer_background_get_visible", {R(9999)})), 1.0);
    EXPECT_EQ(Num(CallByName("layer_background_get_alpha", {R(9999)})), 0.0);

    const double first = Num(CallByName("layer_background_create", {S("Main"), R(0)}));
    const double second = Num(CallByName("layer_background_create", {S("Main"), R(0)}));
    EXPECT_NE(first, second);
    EXPECT_EQ(Num(CallByName("layer_background_get_id", {S("Main")})), first) << "the last of the list is the first made";
    EXPECT_EQ(Num(CallByName("layer_background_get_blend", {R(first)})), 4294967295.0);
    struct IndexCase {
        double given, stored;
    };
    for (IndexCase c : {IndexCase{7.5, 3.5}, {-1, 3}, {2, 2}}) {
        CallByName("layer_background_index", {R(first), R(c.given)});
        EXPECT_EQ(Num(CallByName("layer_background_get_index", {R(first)})), c.stored) << c.given;
    }
    CallByName("layer_background_sprite", {R(first), R(77)});
    CallByName("layer_background_index", {R(first), R(9.25)});
    EXPECT_EQ(Num(CallByName("layer_background_get_index", {R(first)})), 9.25) << "no sprite: stored as given";
    EXPECT_NE(RaisedByName("layer_background_change", {R(first), Value::Ref(REFTYPE_SOUND, 1)}), "");

    // Single tiles.
    const double tile = Num(CallByName("layer_tile_create", {S("Main"), R(1), R(2), R(0), R(16), R(32), R(8), R(8)}));
    EXPECT_EQ(Reals(CallByName("layer_tile_get_region", {R(tile)})), (std::vector<double>{16, 32, 8, 8}));
    const double sprite = Num(CallByName("layer_sprite_create", {S("Main"), R(0), R(0), R(0)}));
    EXPECT_EQ(Num(CallByName("layer_tile_exists", {R(sprite)})), 1.0) << "one argument: any element";
    EXPECT_EQ(Num(CallByName("layer_tile_exists", {S("Main"), R(sprite)})), 0.0);
    EXPECT_EQ(Num(CallByName("layer_tile_exists", {S("Main"), R(tile)})), 1.0);
    EXPECT_EQ(RaisedByName("layer_tile_exists", {R(1), R(2), R(3)}), "layer_tile_exists() - takes one or two parameters");
    EXPECT_EQ(RaisedByName("layer_tile_alpha", {R(tile)}), "\"layer_tile_alpha\"() - wrong number of arguments");
    EXPECT_EQ(RaisedByName("layer_tile_region", {R(tile)}), "layer_tile_region() - wrong number of arguments");
    CallByName("layer_tile_visible", {R(tile), R(0)});
    EXPECT_EQ(Num(CallByName("layer_tile_get_visible", {R(tile)})), 0.0);
    CallByName("layer_tile_visible", {R(tile), R(0.25)});
    EXPECT_EQ(Num(CallByName("layer_tile_get_visible", {R(tile)})), 1.0);
    {
        WarningsRaise raise;
        EXPECT_EQ(RaisedByName("layer_tile_create", {S("Nope"), R(0), R(0), R(0), R(0), R(0), R(1), R(1)}),
                  "layer_tile_create() - could not find specified layer in current room\n");
    }

    // Texts.
    const double t = Num(CallByName("layer_text_create", {S("Main"), R(0), R(0), R(0), S("hello")}));
    ASSERT_GE(t, 0);
    CallByName("layer_text_halign", {R(t), R(1)});
    CallByName("layer_text_valign", {R(t), R(2)});
    EXPECT_EQ(static_cast<CLayerTextElement*>(Layer_FindElement(room, static_cast<int32_t>(t)))->alignment, 0x201);
    Value h = CallByName("layer_text_get_halign", {R(t)});
    Value v = CallByName("layer_text_get_valign", {R(t)});
    EXPECT_EQ(h.kind(), VALUE_INT32);
    EXPECT_EQ(h->i32, 1);
    EXPECT_EQ(v->i32, 2);
    CallByName("layer_text_halign", {R(t), R(258)});
    EXPECT_EQ(static_cast<CLayerTextElement*>(Layer_FindElement(room, static_cast<int32_t>(t)))->alignment, 0x202);
    EXPECT_EQ(Num(CallByName("layer_text_get_framew", {R(t)})), -1.0);
    EXPECT_EQ(Num(CallByName("layer_text_get_blend", {R(t)})), 16777215.0);
    CallByName("layer_text_text", {R(t), S("again")});
    Value text = CallByName("layer_text_get_text", {R(t)});
    EXPECT_STREQ(RValue_TextOrNull(text.get()), "again");
    EXPECT_EQ(RaisedByName("layer_text_create", {S("Main")}), "layer_textitem_create() - wrong number of arguments");
    EXPECT_EQ(RaisedByName("layer_text_create", {S("Nope"), R(0), R(0), R(0), S("x")}),
              "layer_textitem_create() - could not find specified layer in current room\n");
}

// --- Tilemaps ---

class TilemapTest : public LayerElementsTest {
protected:
    // A tile set of `tiles` tiles of 16 x 16 and a 5 x 3 tilemap of it on
    // "Main" at (100, 50).
    double MakeMap(int32_t tiles)
    {
        m_writer.AddTileSet({.name = "ts", .tileCount = tiles});
        m_writer.AddTileSet({.name = "empty", .tileCount = 0});
        TwoRooms();
        return RefIndex(CallByName("layer_tilemap_create", {S("Main"), R(100), R(50), R(0), R(5), R(3)}));
    }
};

TEST_F(TilemapTest, WritesAreCheckedAgainstTheTileSet)
{
    const double tm = MakeMap(4);
    WarningsRaise raise;
    EXPECT_EQ(RaisedByName("tilemap_set", {R(tm), R(4), R(0), R(0)}), "tilemap_set() - tile index outside tile set size\n");
    EXPECT_EQ(Num(CallByName("tilemap_set", {R(tm), R(3), R(0), R(0)})), 1.0);
    EXPECT_EQ(Num(CallByName("tilemap_set", {R(tm), R(3), R(5), R(0)})), 0.0) << "outside the map: silent";
    EXPECT_EQ(RaisedByName("tilemap_set", {R(tm), R(0x80000 | 9), R(1), R(0)}),
              "tilemap_set() - tile index outside tile set size\n")
        << "bits above the index field do not count; index 9 is beyond 4";
    CallByName("tilemap_set_mask", {R(tm), R(0xFFF80000u + 1)});
    EXPECT_EQ(Num(CallByName("tilemap_set", {R(tm), R(6), R(1), R(0)})), 1.0) << "the index is masked to 0";
    CallByName("tilemap_tileset", {R(tm), R(1)});
    EXPECT_EQ(RaisedByName("tilemap_set", {R(tm), R(0), R(2), R(0)}), "tilemap_set() - tile index outside tile set size\n")
        << "a tile set of no tiles refuses every word";
    EXPECT_EQ(RaisedByName("tilemap_set", {R(tm), R(0)}), "tilemap_set() - wrong number of arguments\n");
}

TEST_F(TilemapTest, CellsReadBackUnsignedAndByPixel)
{
    const double tm = MakeMap(4);
    CallByName("tilemap_set_global_mask", {R(0x7FFFF)});
    CallByName("tilemap_clear", {R(tm), R(static_cast<double>(0x80000000u | TileData::kMirror | TileData::kFlip | 2))});
    EXPECT_EQ(Num(CallByName("tilemap_get", {R(tm), R(4), R(2)})), static_cast<double>(0xB0000002u))
        << "a word with bit 31 set reads above 2^31; the global mask leaves cells as written";
    EXPECT_EQ(Num(CallByName("tilemap_get_global_mask")), static_cast<double>(0x7FFFF));
    CallByName("tilemap_set_global_mask", {R(TileData::kDefaultMask)});
    EXPECT_EQ(Num(CallByName("tilemap_get", {R(tm), R(5), R(0)})), -1.0);

    CallByName("tilemap_set", {R(tm), R(1), R(4), R(0)});
    struct PixelCase {
        float x, y;
        double cell, column, row;
    };
    const PixelCase cases[] = {
        {100 + 5 * 16, 50, -1, -1, -1},               // exactly on the right edge
        {100 + 4 * 16, 50, 1, 4, 0},                  // one tile width less: the last column
        {100, 49, -1, -1, -1},                        // above the map, x inside
        {99.5f, 60, -1, -1, -1},                      // left of the map
        {100 + 15.99f, 50 + 16, 0xB0000002u, 0, 1},   // inside a cell
    };
    for (const PixelCase& c : cases) {
        EXPECT_EQ(Num(CallByName("tilemap_get_at_pixel", {R(tm), R(c.x), R(c.y)})), c.cell) << c.x << "," << c.y;
        EXPECT_EQ(Num(CallByName("tilemap_get_cell_x_at_pixel", {R(tm), R(c.x), R(c.y)})), c.column);
        EXPECT_EQ(Num(CallByName("tilemap_get_cell_y_at_pixel", {R(tm), R(c.x), R(c.y)})), c.row);
    }
    CallByName("layer_x", {S("Main"), R(10)});
    EXPECT_EQ(Num(CallByName("tilemap_get_cell_x_at_pixel", {R(tm), R(110), R(50)})), 0.0) << "the layer offset moves the map";
}

TEST_F(TilemapTest, ResizeKeepsTheTopLeftAndSizesAreBounded)
{
    const double tm = MakeMap(8);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 5; ++x) CallByName("tilemap_set", {R(tm), R(y == 0 ? 0 : x + 1), R(x), R(y)});
    CallByName("tilemap_set_width", {R(tm), R(0)});
    EXPECT_EQ(Num(CallByName("tilemap_get_width", {R(tm)})), 1.0);
    EXPECT_EQ(Num(CallByName("tilemap_get_height", {R(tm)})), 3.0);
    EXPECT_EQ(Num(CallByName("tilemap_get", {R(tm), R(0), R(2)})), 1.0) << "the first column stays";
    EXPECT_EQ(RaisedByName("tilemap_set_width", {R(tm)}), "tilemap_set_width() - wrong number of arguments");

    // Negative sizes make a map without cells; too large ones are refused.
    const double empty = RefIndex(CallByName("layer_tilemap_create", {S("Main"), R(0), R(0), R(0), R(-5), R(3)}));
    EXPECT_EQ(Num(CallByName("tilemap_get_width", {R(empty)})), 0.0);
    EXPECT_EQ(RaisedByName("tilemap_get", {R(empty), R(0), R(0)}), "tilemap_get() - tilemap element corrupted");
    {
        WarningsRaise raise;
        EXPECT_EQ(RaisedByName("tilemap_set", {R(empty), R(1), R(0), R(0)}),
                  "tilemap_set() - tilemap is 0 by 0, not setting anything\n");
    }
    EXPECT_EQ(RaisedByName("layer_tilemap_create", {S("Main"), R(0), R(0), R(0), R(65536), R(65537)}),
              "layer_tilemap_create() - tilemap of 65536 by 65537 cells is too large\n");
    EXPECT_EQ(RaisedByName("layer_tilemap_create", {S("Main"), R(0), R(0), R(0), R(-65536), R(-65536)}), "");
    {
        WarningsRaise raise;
        EXPECT_EQ(RaisedByName("tilemap_set_height", {R(tm), R(1 << 30)}),
                  "tilemap_set_height() - tilemap of 1 by 1073741824 cells is too large\n");
    }
    EXPECT_EQ(Num(CallByName("tilemap_get_height", {R(tm)})), 3.0);
}

TEST_F(TilemapTest, CollisionMaskFallsBackToTheTileSetsSprite)
{
    m_writer.AddSprite({.name = "mask", .width = 16, .height = 16, .frames = {-1}});
    m_writer.AddSprite({.name = "other", .width = 16, .height = 16, .frames = {-1}});
    m_writer.AddSprite({.name = "wide", .width = 32, .height = 16, .frames = {-1}});
    m_writer.AddTileSet({.name = "ts", .tileCount = 4, .sprite = 0});
    TwoRooms();
    const double tm = RefIndex(CallByName("layer_tilemap_create", {S("Main"), R(0), R(0), R(0), R(2), R(2)}));
    EXPECT_EQ(RefIndex(CallByName("layer_tilemap_get_colmask", {R(tm)})), 0) << "the tile set's own mask sprite";
    EXPECT_EQ(Num(CallByName("layer_tilemap_set_colmask", {R(tm), R(1)})), 0.0);
    EXPECT_EQ(RefIndex(CallByName("layer_tilemap_get_colmask", {R(tm)})), 1);
    EXPECT_EQ(RaisedByName("layer_tilemap_set_colmask", {R(tm), R(2)}),
              "layer_tilemap_set_colmask size mismatch, expecting 16 by 16 and received 32 by 16\n");
    EXPECT_NE(RaisedByName("layer_tilemap_set_colmask", {R(tm), R(7)}), "") << "a sprite outside the table";
    EXPECT_EQ(RefIndex(CallByName("layer_tilemap_get_colmask", {R(tm)})), 1);
}

TEST_F(TilemapTest, RemovedTilemapsAreMissingAtOnce)
{
    const double tm = MakeMap(4);
    CallByName("layer_tilemap_destroy", {R(tm)});
    WarningsRaise raise;
    EXPECT_EQ(RaisedByName("tilemap_get", {R(tm), R(0), R(0)}), "tilemap_get() - couldn't find specified tilemap\n");
    EXPECT_EQ(Num(CallByName("layer_tilemap_exists", {S("Main"), R(tm)})), 0.0);
}

TEST_F(LayerElementsTest, LayerTilemapGetIdPrefersTheDataTilemap)
{
    m_writer.AddTileSet({.name = "ts", .tileCount = 4});
    LayerEntry tiles{.name = "Tiles", .id = 1, .type = 4, .tileset = 0, .tilemapWidth = 2, .tilemapHeight = 1};
    tiles.tileStream = EncodeTileStream({1, 2});
    AddRoom({tiles});
    ASSERT_TRUE(LoadWorld()) << m_loadError;
    CRoom* room = EnterRoom(0);
    const int32_t data = Layer_FindByName(room, "Tiles")->first->id;
    CallByName("layer_tilemap_create", {S("Tiles"), R(0), R(0), R(0), R(1), R(1)});
    CallByName("layer_tilemap_create", {S("Tiles"), R(0), R(0), R(0), R(1), R(1)});
    EXPECT_EQ(RefIndex(CallByName("layer_tilemap_get_id", {S("Tiles")})), data);
    EXPECT_EQ(Num(CallByName("tilemap_get", {R(data), R(1), R(0)})), 2.0);
}

// --- The tile data word ---

TEST_F(LayerElementsTest, TileWordsComposeAndDecode)
{
    AddRoom({});
    ASSERT_TRUE(LoadWorld()) << m_loadError;
    struct Case {
        const char* name;
        std::vector<double> args;
        double result;
    };
    const double top = static_cast<int32_t>(0x80000005u);  // bit 31 set, as a script holds it
    const Case cases[] = {
        {"tile_set_index", {0x30000005, 7}, 0x30000007},
        {"tile_set_index", {0, 0x80000}, 0x80000},
        {"tile_get_index", {0x80000}, 0},
        {"tile_get_empty", {0x80000}, 1},
        {"tile_set_empty", {0x30000005}, 0x30000000},
        {"tile_set_mirror", {0, 0.75}, 0x10000000},
        {"tile_set_flip", {0, 0.75}, 0x20000000},
        {"tile_set_rotate", {0, 0.75}, 0x40000000},
        {"tile_set_rotate", {0x40000000, 0.5}, 0},
        {"tile_set_index", {top, 6}, static_cast<int32_t>(0x80000006u)},
        {"tile_get_index", {top}, 5},
        {"tile_get_index", {static_cast<double>(0x80000005u)}, 5},
        {"tile_get_mirror", {0x10000000}, 1},
        {"tile_get_flip", {0x10000000}, 0},
        {"tile_get_rotate", {0x40000000}, 1},
    };
    for (const Case& c : cases) {
        std::vector<Value> args;
        for (double a : c.args) args.push_back(R(a));
        EXPECT_EQ(Num(CallByName(c.name, args)), c.result) << c.name << " " << c.args[0];
    }
    EXPECT_EQ(RaisedByName("tile_get_index"), "tilemap_tile_get_index() - wrong number of arguments");
    EXPECT_EQ(RaisedByName("tile_set_index", {R(1)}), "tile_set_index() - wrong number of arguments");
}

// --- Tile sets ---

TEST_F(LayerElementsTest, TilesetInfoListsOnlyAnimatedTiles)
{
    m_writer.AddTileSet({.name = "ts", .frameCount = 3, .tileCount = 5,
                         .frames = {0, 0, 0, 1, 2, 0, 0, 7, 7, 3, 3, 0, 3, 4, 5}});
    AddRoom({});
    ASSERT_TRUE(LoadWorld()) << m_loadError;
    Value info = CallByName("tileset_get_info", {R(0)});
    ASSERT_EQ(info.kind(), VALUE_OBJECT);
    EXPECT_EQ(RValue_ToReal(Struct_FindMember(info->obj, "tile_count")), 5.0);
    RValue* frames = Struct_FindMember(info->obj, "frames");
    ASSERT_NE(frames, nullptr);
    ASSERT_EQ(RValue_Kind(frames), VALUE_OBJECT);
    EXPECT_NE(Struct_FindMember(frames->obj, "1"), nullptr) << "tile 1 shows 1 then 2";
    EXPECT_EQ(Struct_FindMember(frames->obj, "2"), nullptr) << "a first frame of 0 is never listed";
    EXPECT_EQ(Struct_FindMember(frames->obj, "3"), nullptr) << "3, 3 shows only itself";
    RValue* four = Struct_FindMember(frames->obj, "4");
    ASSERT_NE(four, nullptr);
    Value copy = Value::Undefined();
    RValue_Assign(copy.get(), four);
    EXPECT_EQ(Reals(copy), (std::vector<double>{3, 4, 5}));

    EXPECT_EQ(CallByName("tileset_get_info", {R(9)}).kind(), VALUE_UNDEFINED);
    EXPECT_STREQ(RValue_TextOrNull(CallByName("tileset_get_name", {R(9)}).get()), "<undefined>");
    EXPECT_STREQ(RValue_TextOrNull(CallByName("tileset_get_name", {R(0)}).get()), "ts");
    EXPECT_EQ(RaisedByName("tileset_get_texture", {R(9)}), "Trying to get texture from non-existing tileset.");
}

// --- Sequences, particle systems and offsets ---

TEST_F(LayerElementsTest, SequenceElementsDriveTheirRunningInstance)
{
    CRoom* room = TwoRooms();
    const int32_t seq = SequenceAsset_Add("seq", 60.0f);
    CallByName("layer_set_target_room", {R(1)});
    const double waiting = Num(CallByName("layer_sequence_create", {S("Main"), R(0), R(0), R(seq)}));
    EXPECT_EQ(Num(CallByName("layer_sequence_get_headpos", {R(waiting)})), -1.0) << "no instance in a room not running";
    CallByName("layer_reset_target_room");
    EXPECT_EQ(Num(CallByName("sequence_instance_exists", {R(seq)})), 0.0);

    const double e = Num(CallByName("layer_sequence_create", {S("Main"), R(5), R(6), S("seq")}));
    EXPECT_EQ(Num(CallByName("sequence_instance_exists", {R(seq)})), 1.0);
    struct HeadCase {
        double given, stored;
    };
    for (HeadCase c : {HeadCase{-3, 0}, {75, 60}, {12.5, 12.5}}) {
        CallByName("layer_sequence_headpos", {R(e), R(c.given)});
        EXPECT_EQ(Num(CallByName("layer_sequence_get_headpos", {R(e)})), c.stored) << c.given;
    }
    auto* element = static_cast<CLayerSequenceElement*>(Layer_FindElement(room, static_cast<int32_t>(e)));
    EXPECT_TRUE(element->changedFlags & (uint64_t{1} << 48));

    CSequenceInstance* running = SequenceInstance_Get(element->instanceId);
    ASSERT_NE(running, nullptr);
    CallByName("layer_sequence_headdir", {R(e), R(-0.25)});
    CallByName("layer_sequence_headdir", {R(e), R(0)});
    EXPECT_EQ(Num(CallByName("layer_sequence_get_headdir", {R(e)})), -1.0);
    running->finished = true;
    CallByName("layer_sequence_pause", {R(e)});
    EXPECT_EQ(Num(CallByName("layer_sequence_is_paused", {R(e)})), 1.0);
    CallByName("layer_sequence_play", {R(e)});
    EXPECT_EQ(Num(CallByName("layer_sequence_get_headpos", {R(e)})), 59.0);
    EXPECT_EQ(Num(CallByName("layer_sequence_is_paused", {R(e)})), 0.0);
    EXPECT_EQ(Num(CallByName("layer_sequence_is_finished", {R(e)})), 0.0);
    EXPECT_EQ(Num(CallByName("layer_sequence_get_length", {R(e)})), 60.0);
    EXPECT_EQ(Num(CallByName("layer_sequence_get_headdir", {R(9999)})), 1.0);

    const double sprite = Num(CallByName("layer_sprite_create", {S("Main"), R(1), R(1), R(0)}));
    {
        WarningsRaise raise;
        EXPECT_EQ(RaisedByName("layer_sequence_x", {R(sprite), R(40)}), "layer_sequence_x() - invalid sequence element specified");
    }
    EXPECT_EQ(Num(CallByName("layer_sprite_get_x", {R(sprite)})), 1.0) << "the sprite is left alone";
    EXPECT_EQ(Num(CallByName("layer_sequence_exists", {S("Main"), Value::Undefined()})), 0.0);
    EXPECT_EQ(Num(CallByName("layer_sequence_exists", {S("Main"), R(e)})), 1.0);
    EXPECT_EQ(RaisedByName("layer_sequence_create", {S("Main"), R(0), R(0), S("none")}),
              "layer_sequence_create() - couldn't find specified sequence\n");

    CallByName("layer_sequence_destroy", {R(e)});
    EXPECT_EQ(Num(CallByName("layer_sequence_exists", {S("Main"), R(e)})), 0.0);
    const int32_t before = SequenceInstance_Count();
    Layer_RemovePendingElements(room);
    EXPECT_EQ(SequenceInstance_Count(), before - 1) << "the removal releases the running instance";

    // Particle systems: unknown ids read their not-found values.
    EXPECT_EQ(Num(CallByName("layer_particle_get_xscale", {R(9999)})), 1.0);
    EXPECT_EQ(Num(CallByName("layer_particle_get_x", {R(9999)})), 0.0);
    EXPECT_EQ(RefIndex(CallByName("layer_particle_get_system", {R(9999)})), -1);
}

TEST_F(LayerElementsTest, LayerVSpeedMovesTheLayerEachStep)
{
    CRoom* room = TwoRooms();
    CallByName("layer_vspeed", {S("Main"), R(2)});
    const float y = Layer_FindByName(room, "Main")->y;
    room->StepLayers();
    room->StepLayers();
    EXPECT_EQ(Layer_FindByName(room, "Main")->y, y + 4.0f);
}

}  // namespace
