// brennik-mkcorpus: writes the seed files of the data-file fuzz target.
//
//   brennik-mkcorpus DIR
//
// A few small games that reach the object, room, event, view, sprite, shader
// and font loaders, and
// the files of faults found before (kept as regression cases).
#include <cstdio>
#include <string>

#include "datafile_writer.h"

namespace {

using namespace brennik::datafile;

// Two objects (one the other's parent) with events that run code, and three
// rooms: views and placed instances, a creation order, a physics world.
DataFileWriter World()
{
    DataFileWriter w = DataFile_DefaultGame();
    const int32_t create = w.AddScript({"bsl_Object_obj_a_Create_0", "", false, false});
    const int32_t step = w.AddScript({"bsl_Object_obj_b_Step_0", "", false, false});
    w.AddFunctionUse(create, "instance_create_depth");
    w.AddVariableUse(step, "x");
    const int32_t a = w.AddObject({.name = "obj_a", .depth = 10, .events = {{0, 0, create}, {2, 0, -1}}});
    w.AddObject({.name = "obj_b", .solid = true, .parent = a, .events = {{3, 0, step}, {4, a, -1}}});
    w.AddObjectGap();
    RoomEntry views{.name = "rm_views", .width = 1024, .height = 768, .flags = 0x0003};
    views.views = {RoomViewEntry{.enabled = true, .x = 16, .w = 320, .h = 240, .object = a}, RoomViewEntry{}};
    views.instances = {PlacedInstanceEntry{.x = 32, .y = 48, .object = a, .id = 100001},
                       PlacedInstanceEntry{.x = 64, .object = 1, .id = 100002, .xscale = -2.0f, .angle = 90.0f}};
    w.AddRoom(views);
    w.AddRoom({.name = "rm_order", .entryVersion = 4, .instances = {{.object = 1, .id = 100003}},
               .creationOrder = {100003}});
    w.AddRoom({.name = "rm_physics", .physicsWorld = true, .gravityX = -3.5f, .gravityY = 9.8f});
    // Tilesets, paths and timelines, each with an empty slot.
    const int32_t page = w.AddTexturePageEntry(TexturePageEntryFields{.boundingWidth = 32, .boundingHeight = 16});
    w.AddTileSet({.name = "ts_ground", .pageEntry = page, .columns = 2, .frameCount = 2, .tileCount = 2,
                  .frames = {1, 2, 3, 4}});
    w.AddTileSetGap();
    w.AddTileSet({.name = "ts_old", .tilesetVersion = 1});
    w.AddPath({.name = "pth_loop", .closed = true, .points = {{0, 0, 100}, {64, 0, 50}, {64, 64, 100}}});
    w.AddPathGap();
    w.AddPath({.name = "pth_curve", .kind = 1, .precision = 6, .points = {{0, 0, 100}, {300, 20, 100}, {40, 200, 100}}});
    w.AddTimeLine({.name = "tl_intro", .moments = {{0, create}, {30, step}, {60, -1}}});
    w.AddTimeLineGap();
    // Every layer type, effect settings and a tile stream.
    LayerEntry assets{.name = "Assets", .id = 2, .type = 3, .depth = 100, .effectType = "_filter_tint",
                      .properties = {{1, "colour", "#FF0000FF"}, {0, "n", "0x10"}, {2, "tex", "spr"}}};
    assets.tiles = {{"", {1, 2, 0, 0, 0, 16, 16, 0, 0, 0x3F800000, 0x3F800000, 0xFFFFFFFF}, ""}};
    assets.sprites = {{"spr", {0, 10, 20, 0x3F800000, 0x3F800000, 0xFFFFFFFF, 0x3F800000, 0, 0, 0}, ""}};
    assets.sequences = {{"seq", {0, 0, 0, 0x3F800000, 0x3F800000, 0xFFFFFFFF, 0x3F800000, 0, 0, 0}, ""}};
    assets.particles = {{"ps", {5, 0xFFFFFFFF, 0, 0, 0x3F800000, 0x3F800000, 0xFFFFFFFF, 0}, ""}};
    assets.texts = {{"txt", std::vector<uint32_t>(19, 0), "hello"}};
    LayerEntry tiles{.name = "Tiles", .id = 3, .type = 4, .depth = 200, .tileset = 0, .tilemapWidth = 4, .tilemapHeight = 2};
    tiles.tileStream = EncodeTileStream({1, 2, 3, 3, 3, 3, 3, 3});
    w.AddRoom({.name = "rm_layers",
               .entryVersion = 3,
               .instances = {{.object = 1, .id = 100004}},
               .layers = {{.name = "Instances", .id = 1, .type = 2, .instances = {100004}},
                          assets,
                          tiles,
                          {.name = "Back", .id = 4, .type = 1, .depth = 300, .background = {1, 0, 0, 1, 1, 0, 0xFFFFFFFF}},
                          {.name = "Fx", .id = 5, .type = 6, .effectType = "_filter_blur"}}});
    w.header.roomOrder = {1, 0, 2, 3, 4};
    w.header.lastInstanceId = 100004;
    return w;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    bool ok = true;
    auto write = [&](const DataFileWriter& writer, const char* name) {
        std::string error;
        if (!writer.WriteFile(dir + "/" + name, &error)) {
            std::fprintf(stderr, "%s: %s\n", name, error.c_str());
            ok = false;
        }
    };
    write(World(), "world.win");

    DataFileWriter older = World();
    older.header.version = 13;
    write(older, "world_v13.win");

    // A room gravity no int32 holds (was converted unchecked).
    DataFileWriter gravity = World();
    gravity.AddRoom({.name = "rm_heavy", .physicsWorld = true, .gravityX = 2.3e20f, .gravityY = 4e31f});
    write(gravity, "gravity_out_of_range.win");

    // A first room far past the last (sized the running-room array).
    DataFileWriter order = World();
    order.header.roomOrder = {0x7FFFFFFF, 0};
    write(order, "room_order_out_of_range.win");

    // Sprites of every layout, with masks, a nine-slice block and a skeleton.
    DataFileWriter sprites = World();
    sprites.AddTexturePageEntry(TexturePageEntryFields{0, 0, 8, 8, 0, 0, 8, 8, 8, 8, 0});
    sprites.AddSprite({.name = "spr_legacy", .width = 8, .height = 8, .boxRight = 7, .boxBottom = 7, .legacy = true,
                       .frames = {0}, .masks = {std::vector<uint8_t>(8, 0xFF)}});
    sprites.AddSpriteGap();
    sprites.AddSprite({.name = "spr_sliced", .width = 8, .height = 8, .boxRight = 7, .boxBottom = 7,
                       .frames = {0, -1}, .masks = {std::vector<uint8_t>(8, 0x81), std::vector<uint8_t>(8, 0x18)},
                       .hasNineSlice = true, .nineSlice = {2, 2, 2, 2, 1, 0, 1, 2, 3, 4}});
    sprites.AddSprite({.name = "spr_skeleton", .type = 2, .frames = {0}});
    write(sprites, "sprites.win");
    // Shaders of every kind: a GLSL pair with attributes and the extension
    // block, compiler error text, empty stages, blobs without GLSL, a gap.
    DataFileWriter shaders = World();
    ShaderEntryFields glsl;
    glsl.name = "sh_tint";
    glsl.vertexGlsl = "#version 330 core\nin vec3 POSITION;\nvoid main() { gl_Position = vec4(POSITION, 1.0); }\n";
    glsl.fragmentGlsl = "#version 330 core\nuniform vec4 u_tint;\nout vec4 o;\nvoid main() { o = u_tint; }\n";
    glsl.attributes = {"in_Position", "in_Colour"};
    glsl.extension = true;
    shaders.AddShader(glsl);
    ShaderEntryFields text;
    text.name = "sh_text";
    text.vertex = ShaderEntryFields::STAGE_TEXT;
    text.pixel = ShaderEntryFields::STAGE_NONE;
    text.vertexText = "error: bad";
    shaders.AddShader(text);
    shaders.AddShaderGap();
    ShaderEntryFields empty;
    empty.name = "sh_empty";
    empty.vertex = empty.pixel = ShaderEntryFields::STAGE_NONE;
    shaders.AddShader(empty);
    ShaderEntryFields blobs;
    blobs.name = "sh_blobs";
    shaders.AddShader(blobs);
    write(shaders, "shaders.win");
    // Fonts of both entry layouts: a page entry, kerning pairs, a gap.
    for (uint8_t version : {17, 16}) {
        DataFileWriter fonts = World();
        fonts.header.version = version;
        fonts.AddTexturePageEntry(TexturePageEntryFields{0, 0, 32, 16, 0, 0, 32, 16, 32, 16, 0});
        FontEntryFields font{.name = "fnt_main", .typeface = "Face", .size = -11.0f, .antialias = 3, .last = 66,
                             .pageEntry = 0, .sdfSpread = 4};
        font.glyphs = {FontGlyphFields{65, 0, 0, 8, 12, 9, 0, 0, {}},
                       FontGlyphFields{66, 10, 0, 7, 15, 8, 1, 0, {{65, -2}, {70, 3}}}};
        fonts.AddFont(font);
        fonts.AddFontGap();
        write(fonts, version >= 17 ? "fonts.win" : "fonts_v16.win");
    }
    return ok ? 0 : 1;
}
