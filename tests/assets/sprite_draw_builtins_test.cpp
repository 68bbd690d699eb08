// The sprite-drawing rows as scripts call them: the subimage an instance
// gives, the direct-call entries' refusals, draw_self's pending frame
// advance, the kinds each row refuses, and tiling only inside a room.
#include "assets/sprite_draw_builtins.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "assets/sprite.h"
#include "assets/texture_pages.h"
#include "graphics/draw_state.h"
#include "graphics/graphics_seams.h"
#include "graphics/vertex_builder.h"
#include "graphics/view_culling.h"
#include "runtime/error.h"
#include "runtime/function_registry.h"
#include "runtime/instance.h"
#include "support/runtime_fixture.h"
#include "support/vertex_request_recorder.h"

namespace brennik::test {
namespace {

using Recorder = brennik::test::RequestRecorder;

class SpriteDrawBuiltinsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GR_Texture_FreeAll();
        DrawState_Reset();
        VertexBuilder_ResetState();
        VertexBuilder_SetRecorder(&recorder);
        m_seams = Graphics_Seams();
        Graphics_Seams().deviceExists = [] { return true; };
        Graphics_Seams().roomSize = nullptr;
        GR_SetView2D(0, 0, 320, 240, 0);
        std::vector<uint8_t> pixels(64 * 64 * 4, 0x80);
        page = GR_Texture_Create(64, 64, pixels.data(), static_cast<uint32_t>(pixels.size()), 6, 0);
        Function_Clear();
        SpriteDraw_AddRows();
        // Frame n of the 4-frame sprite starts at page x = n.
        auto* sprite = new CSprite();
        sprite->m_width = sprite->m_height = 16;
        sprite->m_frameCount = 4;
        for (int16_t n = 0; n < 4; ++n) {
            storage.push_back(std::make_unique<TexturePageEntry>(
                TexturePageEntry{n, 0, 16, 16, 0, 0, 16, 16, 16, 16, static_cast<int16_t>(page)}));
            TexturePageEntry_Register(storage.back().get());
            sprite->m_frames.push_back(storage.back().get());
        }
        sprite->ComputeMaxRadius();
        spr = Sprite_Append(sprite, "spr_test");
        self = std::make_unique<CInstance>(100, 100, 100001, -1, false);
        self->m_spriteIndex = spr;
    }
    void TearDown() override
    {
        self.reset();
        Function_Clear();
        Error_SetSuppressed(false);
        Error_ClearPending();
        VertexBuilder_SetRecorder(nullptr);
        VertexBuilder_ResetState();
        Sprite_FreeAll();
        for (auto& e : storage) TexturePageEntry_Forget(e.get());
        GR_Texture_FreeAll();
        GR_ResetView();
        Graphics_Seams() = m_seams;
        DrawState_Reset();
    }

    // Calls a row with a self (null: not an instance).
    static Value Call(BuiltinFunction f, CInstance* caller, std::vector<Value> args)
    {
        std::vector<RValue> raw;
        for (Value& a : args) raw.push_back(*a.get());
        Value result;
        f(result.get(), caller, caller, static_cast<int>(raw.size()), raw.data());
        return result;
    }
    static std::string Raised(BuiltinFunction f, CInstance* caller, std::vector<Value> args)
    {
        return RaisedMessage([&] { Call(f, caller, std::move(args)); });
    }

    // The frames of the quads drawn since the last look, from their first u.
    std::vector<int32_t> DrawnFrames()
    {
        VertexBuilder_ReturnVerts(0);
        std::vector<int32_t> frames;
        for (const VertexRequest& r : recorder.requests)
            for (int32_t q = 0; q + 5 < r.count; q += 6) {
                VertexTexColourPos v;
                std::memcpy(&v, r.vertices.data() + static_cast<size_t>(q) * sizeof v, sizeof v);
                frames.push_back(static_cast<int32_t>(std::lround(v.u * 64.0f)));
            }
        recorder.requests.clear();
        return frames;
    }

    Value Spr() const { return Value::Ref(REFTYPE_SPRITE, spr); }

    Recorder recorder;
    GraphicsSeams m_seams;
    int32_t page = -1;
    int32_t spr = -1;
    std::vector<std::unique_ptr<TexturePageEntry>> storage;
    std::unique_ptr<CInstance> self;
};

TEST_F(SpriteDrawBuiltinsTest, ANegativeSubimageIsTheInstancesImageIndex)
{
    self->m_imageIndex = 2;
    Call(F_DrawSprite, self.get(), {Spr(), Value::Real(-1), Value::Real(10), Value::Real(10)});
    EXPECT_EQ(DrawnFrames(), std::vector<int32_t>{2});
    Call(F_DrawSprite, nullptr, {Spr(), Value::Real(-1), Value::Real(10), Value::Real(10)});
    EXPECT_EQ(DrawnFrames(), std::vector<int32_t>{3}) << "from a struct the -1 reaches the sprite: its last frame";

    EXPECT_EQ(RaisedMessage([&] { GR_Draw_Sprite(nullptr, spr, -1, 10, 10); }),
              "draw_sprite() can only be called with a negative index from an instance\n");
    EXPECT_EQ(RaisedMessage([&] { GR_Draw_SpriteExt(nullptr, spr, -1, 10, 10, 1, 1, 0, 0xFFFFFF, 1); }),
              "draw_sprite_ext() can only be called with a negative index from an instance\n");
    EXPECT_TRUE(DrawnFrames().empty());
    GR_Draw_Sprite(self.get(), spr, -1, 10, 10);
    EXPECT_EQ(DrawnFrames(), std::vector<int32_t>{2});
    EXPECT_EQ(RaisedMessage([&] { GR_Draw_Sprite(self.get(), 77, 0, 10, 10); }), "Unable to render sprite 77\n");
}

TEST_F(SpriteDrawBuiltinsTest, DrawSelfConsumesThePendingAdvanceOnce)
{
    EXPECT_EQ(Raised(F_DrawSelf, nullptr, {}), "draw_self() can only be called from an instance\n");
    self->m_imageIndex = 1;
    self->m_pendingImageAdvance = 1;
    Call(F_DrawSelf, self.get(), {});
    EXPECT_EQ(DrawnFrames(), std::vector<int32_t>{2});
    Call(F_DrawSelf, self.get(), {});
    EXPECT_EQ(DrawnFrames(), std::vector<int32_t>{1}) << "the second draw has no advance left";
    EXPECT_EQ(Sprite_GetDrawingInstance(), nullptr) << "put back after the draw";
}

TEST_F(SpriteDrawBuiltinsTest, RowsRefuseTheKindsTheyCannotDraw)
{
    CSprite* sprite = Sprite_Lookup(spr);
    const std::vector<Value> part = {Spr(), Value::Real(0), Value::Real(0), Value::Real(0), Value::Real(4),
                                     Value::Real(4), Value::Real(0), Value::Real(0)};
    const std::vector<Value> stretched = {Spr(), Value::Real(0), Value::Real(0), Value::Real(0), Value::Real(8),
                                          Value::Real(8)};
    const struct {
        int32_t type;
        BuiltinFunction row;
        std::vector<Value> args;
        const char* message;
    } cases[] = {
        {SPRITE_TYPE_VECTOR, F_DrawSpritePart, part, "draw_sprite_part: not supported for vector sprites"},
        {SPRITE_TYPE_VECTOR2, F_DrawSpritePart, part, "draw_sprite_part: not supported for vector sprites"},
        {SPRITE_TYPE_SKELETAL, F_DrawSpritePart, part, "draw_sprite_part: not supported for skeleton based sprites"},
        {SPRITE_TYPE_VECTOR, F_DrawSpriteStretched, stretched, ""},
        {SPRITE_TYPE_SKELETAL, F_DrawSpriteStretched, stretched,
         "draw_sprite_stretched: not supported for skeleton based sprites"},
    };
    for (const auto& c : cases) {
        sprite->m_type = c.type;
        EXPECT_EQ(Raised(c.row, nullptr, c.args), c.message) << c.type;
        const bool refused = std::string(c.message) != "";
        const bool drawn = !DrawnFrames().empty();
        if (refused) {
            EXPECT_FALSE(drawn) << c.type;
        }
    }
    sprite->m_type = SPRITE_TYPE_BITMAP;
    EXPECT_EQ(Raised(F_DrawSpritePos, nullptr,
                     {Spr(), Value::Real(0), Value::Real(0), Value::Real(0), Value::Real(0),
                      Value::Real(0), Value::Real(0), Value::Real(0), Value::Real(0), Value::Real(0),
                      Value::Real(1)}),
              "");
    Sprite_Delete(spr);
    EXPECT_EQ(Raised(F_DrawSpritePos, nullptr,
                     {Spr(), Value::Real(0), Value::Real(0), Value::Real(0), Value::Real(0), Value::Real(0),
                      Value::Real(0), Value::Real(0), Value::Real(0), Value::Real(0), Value::Real(1)}),
              "Trying to draw non-existing sprite.");
}

TEST_F(SpriteDrawBuiltinsTest, TilingNeedsARoom)
{
    const std::vector<Value> args = {Spr(), Value::Real(0), Value::Real(0), Value::Real(0)};
    Call(F_DrawSpriteTiled, nullptr, args);
    EXPECT_TRUE(DrawnFrames().empty()) << "no room";
    Graphics_Seams().roomSize = [](int32_t* w, int32_t* h) {
        *w = 32;
        *h = 16;
        return true;
    };
    Call(F_DrawSpriteTiled, nullptr, args);
    EXPECT_FALSE(DrawnFrames().empty()) << "inside a room";
}

}  // namespace
}  // namespace brennik::test
