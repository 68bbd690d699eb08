// The texture rows over the texture table's handle resolver: what a page
// index, a known entry and any other value give; the global scale's check;
// the textured primitive's begin; a tileset's texture and coordinates; and
// the vector-sprite cache's settings, limit and ages.
#include "assets/texture_builtins.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "assets/background_table.h"
#include "assets/texture_pages.h"
#include "assets/vector_sprite_cache.h"
#include "assets/vector_sprite_cache_builtins.h"
#include "graphics/draw_builtins.h"
#include "graphics/draw_state.h"
#include "graphics/graphics_seams.h"
#include "graphics/primitives.h"
#include "graphics/vertex_builder.h"
#include "runtime/array.h"
#include "runtime/error.h"
#include "runtime/function_registry.h"
#include "support/runtime_fixture.h"
#include "support/vertex_request_recorder.h"

namespace brennik::test {
namespace {

using Recorder = brennik::test::RequestRecorder;

class TextureBuiltinsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GR_Texture_FreeAll();
        DrawState_Reset();
        Primitives_Reset();
        VertexBuilder_ResetState();
        VertexBuilder_SetRecorder(&recorder);
        m_seams = Graphics_Seams();
        Graphics_Seams().deviceExists = [] { return true; };
        std::vector<uint8_t> pixels(256 * 64 * 4, 0x80);
        page = GR_Texture_Create(256, 64, pixels.data(), static_cast<uint32_t>(pixels.size()), 6, 0);
        entry = TexturePageEntry{16, 4, 200, 40, 3, 5, 200, 40, 400, 80, static_cast<int16_t>(page)};
        TexturePageEntry_Register(&entry);
        Function_Clear();
        Texture_AddRows();
        VectorSpriteCache_AddRows();
        Function_Add("draw_primitive_begin_texture", F_DrawPrimitiveBeginTexture, 2, true);
        Function_Add("tileset_get_texture", F_TilesetGetTexture, 1, true);
        Function_Add("tileset_get_uvs", F_TilesetGetUvs, 1, true);
    }
    void TearDown() override
    {
        Function_Clear();
        Error_SetSuppressed(false);
        Error_ClearPending();
        Background_Clear();
        VectorSpriteCache_Reset();
        VectorSpriteCache_SetFrameCounter(nullptr);
        VertexBuilder_SetRecorder(nullptr);
        VertexBuilder_ResetState();
        TexturePageEntry_Forget(&entry);
        GR_Texture_FreeAll();
        Graphics_Seams() = m_seams;
        Primitives_Reset();
        DrawState_Reset();
    }

    static std::vector<double> Reals(const Value& v)
    {
        std::vector<double> out;
        if (RValue_Kind(v.get()) != VALUE_ARRAY) return out;
        RValueArray* array = v.get()->arr;
        for (int32_t i = 0; i < Array_Length(array); ++i) out.push_back(Array_ElementAt(array, i)->real);
        return out;
    }
    Value Entry() { return Value::Raw(VALUE_PTR, static_cast<int64_t>(TexturePageEntry_Handle(&entry))); }

    Recorder recorder;
    GraphicsSeams m_seams;
    int32_t page = -1;
    TexturePageEntry entry{};
};

const std::vector<double> kWholePage = {0, 0, 1, 1, 0, 0, 1, 1};

TEST_F(TextureBuiltinsTest, OnlyKnownTexturesAreRead)
{
    EXPECT_EQ(Reals(CallByName("texture_get_uvs", {Entry()})),
              (std::vector<double>{16 / 256.0, 4 / 64.0, 216 / 256.0, 44 / 64.0, 3, 5, 0.5, 0.5}));
    EXPECT_EQ(Reals(CallByName("texture_get_uvs", {Value::Real(page)})), kWholePage) << "a plain index";

    TexturePageEntry stranger = entry;  // same fields, never registered
    const Value unknown = Value::Raw(VALUE_PTR, static_cast<int64_t>(TexturePageEntry_Handle(&stranger)));
    const Value made = Value::Real(123456789.0);
    for (const Value* v : {&unknown, &made}) {
        EXPECT_EQ(Reals(CallByName("texture_get_uvs", {*v})), kWholePage);
        EXPECT_DOUBLE_EQ(CallByName("texture_get_width", {*v})->real, 1);
        EXPECT_DOUBLE_EQ(CallByName("texture_get_height", {*v})->real, 1);
        EXPECT_EQ(RaisedByName("texture_preload", {*v}), "");
        EXPECT_EQ(RaisedByName("texture_set_priority", {*v, Value::Real(1)}), "");
    }
    EXPECT_DOUBLE_EQ(CallByName("texture_get_width", {Value::Real(page)})->real, 1) << "the page is used whole";
}

TEST_F(TextureBuiltinsTest, TheGlobalScaleIsAPositivePowerOfTwo)
{
    const char* refused = "texture global scale needs to be a positive power of 2 integer (i.e. 1, 2, 4, 8....)";
    const struct {
        int32_t scale;
        bool stored;
    } cases[] = {{3, false}, {0, false}, {-4, false}, {1, true}, {2, true}, {4, true}, {8, true}, {6, false}};
    for (const auto& c : cases) {
        const int32_t before = Texture_GetGlobalScale();
        EXPECT_EQ(RaisedByName("texture_global_scale", {Value::Real(c.scale)}), c.stored ? "" : refused) << c.scale;
        EXPECT_EQ(Texture_GetGlobalScale(), c.stored ? c.scale : before) << c.scale;
    }
}

TEST_F(TextureBuiltinsTest, ATexturedPrimitiveTakesAKnownEntryOrNothing)
{
    EXPECT_EQ(RaisedByName("draw_primitive_begin_texture", {Value::Real(PR_TRIANGLELIST), Value::Real(9999)}),
              "Illegal texture supplied.");
    TexturePageEntry stranger = entry;
    EXPECT_EQ(RaisedByName("draw_primitive_begin_texture",
                           {Value::Real(PR_TRIANGLELIST),
                            Value::Raw(VALUE_PTR, static_cast<int64_t>(TexturePageEntry_Handle(&stranger)))}),
              "Illegal texture supplied.");
    EXPECT_EQ(RaisedByName("draw_primitive_begin_texture", {Value::Real(PR_TRIANGLELIST), Value::Real(-1)}), "");

    CallByName("draw_primitive_begin_texture", {Value::Real(PR_TRIANGLELIST), Entry()});
    GR_Draw_VertexTexture(0, 0, 0, 0);
    GR_Draw_VertexTexture(10, 0, 1, 0);
    GR_Draw_VertexTexture(10, 10, 1, 1);
    GR_Draw_PrimitiveEnd();
    VertexBuilder_ReturnVerts(0);
    ASSERT_EQ(recorder.requests.size(), 1u);
    VertexTexColourPos v[3];
    std::memcpy(v, recorder.requests[0].vertices.data(), sizeof v);
    EXPECT_FLOAT_EQ(v[0].u, 16 / 256.0f) << "0 is the entry's left edge on the page";
    EXPECT_FLOAT_EQ(v[0].v, 4 / 64.0f);
    EXPECT_FLOAT_EQ(v[2].u, 216 / 256.0f);
    EXPECT_FLOAT_EQ(v[2].v, 44 / 64.0f);
}

TEST_F(TextureBuiltinsTest, TilesetsGiveTheirEntry)
{
    auto* tileset = new CBackground();
    tileset->m_pEntry = &entry;
    const int32_t index = Background_Add("ts_test", tileset);
    Value texture = CallByName("tileset_get_texture", {Value::Real(index)});
    ASSERT_EQ(RValue_Kind(texture.get()), VALUE_PTR);
    EXPECT_EQ(texture.get()->ptr, static_cast<void*>(&entry));
    EXPECT_EQ(Reals(CallByName("tileset_get_uvs", {Value::Real(index)}))[2], 216 / 256.0);
    EXPECT_EQ(RaisedByName("tileset_get_texture", {Value::Real(index + 1)}),
              "Trying to get texture from non-existing tileset.");
    EXPECT_EQ(RaisedByName("tileset_get_uvs", {Value::Real(-1)}), "Trying to get texture from non-existing tileset.");
}

int64_t s_frame = 0;
int32_t s_released = 0;
void CountRelease(void*) { ++s_released; }

TEST_F(TextureBuiltinsTest, TheVectorCacheKeepsItsLimitAndAges)
{
    s_frame = 100;
    s_released = 0;
    VectorSpriteCache_SetFrameCounter([] { return s_frame; });
    CallByName("vector_sprite_cache_prune_fraction", {Value::Real(2)});
    EXPECT_DOUBLE_EQ(CallByName("vector_sprite_cache_get_prune_fraction")->real, 1);
    CallByName("vector_sprite_cache_prune_fraction", {Value::Real(-1)});
    EXPECT_DOUBLE_EQ(CallByName("vector_sprite_cache_get_prune_fraction")->real, 0);
    EXPECT_EQ(CallByName("vector_sprite_cache_get_oldest_entry_age")->i64, -1) << "empty";

    int a = 0, b = 0, c = 0;
    VectorSpriteCache_Add(&a, 1000, &CountRelease);
    s_frame = 110;
    VectorSpriteCache_Add(&b, 1000, &CountRelease);
    VectorSpriteCache_Add(&c, 1000, &CountRelease);
    s_frame = 130;
    EXPECT_EQ(CallByName("vector_sprite_cache_get_oldest_entry_age")->i64, 30);
    EXPECT_EQ(CallByName("vector_sprite_cache_get_used")->i32, 3000);
    EXPECT_EQ(CallByName("vector_sprite_cache_get_max_used")->i32, 3000);

    CallByName("vector_sprite_cache_limit", {Value::Real(33554432)});
    EXPECT_EQ(CallByName("vector_sprite_cache_get_max_used")->i32, 3000) << "an equal limit changes nothing";
    // Lowering below the use frees the difference, oldest first.
    CallByName("vector_sprite_cache_limit", {Value::Real(33554432 - 1500)});
    EXPECT_EQ(s_released, 0) << "still above the use";
    CallByName("vector_sprite_cache_limit", {Value::Real(2500)});
    EXPECT_EQ(s_released, 3) << "the old limit minus the new is more than all three";
    EXPECT_EQ(CallByName("vector_sprite_cache_get_used")->i32, 0);
    EXPECT_EQ(CallByName("vector_sprite_cache_get_max_used")->i32, 0) << "a new limit forgets the highest use";
    CallByName("vector_sprite_cache_limit", {Value::Real(-5)});
    EXPECT_EQ(CallByName("vector_sprite_cache_get_limit")->i32, 0);

    CallByName("vector_sprite_cache_limit", {Value::Real(10000)});
    VectorSpriteCache_Add(&a, 1000, &CountRelease);
    VectorSpriteCache_Add(&b, 1000, &CountRelease);
    s_released = 0;
    EXPECT_EQ(VectorSpriteCache_Prune(1), 1000);
    EXPECT_EQ(s_released, 1);
    EXPECT_EQ(VectorSpriteCache_Count(), 1);
}

}  // namespace
}  // namespace brennik::test
