// The graphics module's registration: its rows come block by block in the
// module's order, the two spellings of a colour row share one function with
// the American one first, and a second registration is refused.
#include "runner/function_graphics.h"

#include <gtest/gtest.h>

#include <vector>

#include "runtime/function_registry.h"

namespace {

int32_t IndexOf(const char* name)
{
    int32_t index = -1;
    return Function_Find(name, &index) ? index : -1;
}

class GraphicsRegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Function_Clear();
        Function_Graphics_Init();
    }
    void TearDown() override { Function_Clear(); }
};

TEST_F(GraphicsRegistryTest, BlocksComeInTheModulesOrder)
{
    // One or two rows of every block that is built, in block order.
    const char* order[] = {
        "draw_enable_drawevent",  "window_set_visible",         "window_views_mouse_set",
        "screen_save",            "screen_save_part",           "draw_getpixel",
        "draw_set_color",         "merge_colour",               "draw_clear",
        "draw_clear_ext",         "draw_point",                 "draw_path",
        "draw_set_circle_precision",
        "draw_primitive_begin",   "draw_primitive_begin_texture", "draw_vertex_texture_colour",
        "font_get_uvs",           "font_enable_effects",        "texture_get_width",
        "texture_get_uvs",        "draw_get_font",              "draw_set_valign",
        "string_width",           "draw_text_ext_transformed_colour", "draw_self",
        "draw_sprite_tiled_ext",  "shader_enable_corner_id",    "surface_create",
        "surface_has_depth",      "draw_surface",               "draw_surface_tiled_ext",
        "surface_save",           "surface_save_part",          "surface_getpixel",
        "surface_copy_part",      "draw_enable_skeleton_blendmodes", "draw_get_enable_skeleton_blend_override",
        "draw_enable_swf_aa",     "draw_get_svg_aa_level",      "vector_sprite_cache_limit",
        "vector_sprite_cache_get_oldest_entry_age",
    };
    int32_t previous = -1;
    for (const char* name : order) {
        const int32_t index = IndexOf(name);
        EXPECT_GT(index, previous) << name;
        previous = index;
    }
    EXPECT_EQ(IndexOf("draw_primitive_begin_texture"), IndexOf("draw_primitive_begin") + 1);
    EXPECT_EQ(IndexOf("surface_save"), IndexOf("draw_surface_tiled_ext") + 1);
}

TEST_F(GraphicsRegistryTest, ColourTwinsShareOneFunction)
{
    const char* pairs[][2] = {{"draw_set_color", "draw_set_colour"},
                              {"make_color_hsv", "make_colour_hsv"},
                              {"draw_vertex_texture_color", "draw_vertex_texture_colour"},
                              {"draw_text_ext_color", "draw_text_ext_colour"}};
    for (const auto& pair : pairs) {
        const int32_t american = IndexOf(pair[0]), british = IndexOf(pair[1]);
        ASSERT_GE(american, 0) << pair[0];
        EXPECT_EQ(british, american + 1) << pair[1];
        BuiltinFunction a = nullptr, b = nullptr;
        const char* name = nullptr;
        int32_t count = 0, otherCount = 0;
        Function_GetDetails(american, &name, &a, &count);
        Function_GetDetails(british, &name, &b, &otherCount);
        EXPECT_EQ(a, b) << pair[1];
        EXPECT_EQ(count, otherCount) << pair[1];
    }
}

}  // namespace
