// The shapes' geometry as the batch records it (no device), and the colour,
// state and clear built-ins' own rules.
#include "graphics/primitives.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "graphics/draw_builtins.h"
#include "graphics/draw_state.h"
#include "graphics/vertex_builder.h"
#include "draw_bindings_double.h"
#include "graphics_test_support.h"
#include "support/vertex_request_recorder.h"

namespace brennik::test {
namespace {

using Recorder = brennik::test::RequestRecorder;

class PrimitivesTest : public GraphicsStateTest {
protected:
    void SetUp() override
    {
        GraphicsStateTest::SetUp();
        VertexBuilder_ResetState();
        DrawBindingsDouble::InstallRecording();
        Primitives_Reset();
        DrawState_Reset();
        VertexBuilder_SetRecorder(&recorder);
    }
    void TearDown() override
    {
        VertexBuilder_Flush();
        VertexBuilder_ResetState();
        DrawBindingsDouble::Reset();
        Primitives_Reset();
        DrawState_Reset();
        GraphicsStateTest::TearDown();
    }
    // The requests made so far, once reported.
    const std::vector<VertexRequest>& Requests()
    {
        VertexBuilder_Flush();
        return recorder.requests;
    }
    static std::vector<VertexTexColourPos> Tex(const VertexRequest& r)
    {
        std::vector<VertexTexColourPos> v(r.count);
        std::memcpy(v.data(), r.vertices.data(), v.size() * sizeof(VertexTexColourPos));
        return v;
    }
    static std::vector<VertexPosColour> Pos(const VertexRequest& r)
    {
        std::vector<VertexPosColour> v(r.count);
        std::memcpy(v.data(), r.vertices.data(), v.size() * sizeof(VertexPosColour));
        return v;
    }
    Recorder recorder;
};

Value Call(void (*f)(RValue*, CInstance*, CInstance*, int, RValue*), std::vector<Value> args = {})
{
    std::vector<RValue> raw;
    for (Value& a : args) raw.push_back(*a.get());
    Value result;
    f(result.get(), nullptr, nullptr, static_cast<int>(raw.size()), raw.data());
    return result;
}

TEST_F(PrimitivesTest, RectanglesSpanThePixelOffsetsAndSwappedCornersDrawTheSame)
{
    struct Case {
        float offset;
        float x1, y1, x2, y2;
        float left, right;
    } cases[] = {{1.0f, 0, 0, 10, 10, 0, 11.01f}, {0.0f, 0, 0, 10, 10, 0, 10}, {0.0f, 10, 10, 0, 0, 0, 10}};
    for (const Case& c : cases) {
        recorder.requests.clear();
        GR_Draw_SetPixelOffsets(c.offset, c.offset);
        GR_Draw_Rectangle(c.x1, c.y1, c.x2, c.y2, false);
        ASSERT_EQ(Requests().size(), 1u);
        const VertexRequest& r = recorder.requests[0];
        EXPECT_EQ(r.type, PR_TRIANGLELIST);
        ASSERT_EQ(r.count, 6);
        const auto v = Tex(r);
        EXPECT_FLOAT_EQ(v[0].x, c.left);
        EXPECT_FLOAT_EQ(v[0].y, c.left);
        EXPECT_FLOAT_EQ(v[2].x, c.right) << c.offset << " " << c.x1;
        EXPECT_FLOAT_EQ(v[2].y, c.right);
        EXPECT_EQ(v[0].colour, 0xFF000000u) << "opaque black";
    }
    recorder.requests.clear();
    GR_Draw_Rectangle(0, 0, 10, 10, true);
    ASSERT_EQ(Requests().size(), 2u) << "the outline is a strip, then its corner points";
    EXPECT_EQ(recorder.requests[0].type, PR_LINESTRIP);
    EXPECT_EQ(recorder.requests[0].count, 5);
    EXPECT_EQ(recorder.requests[1].type, PR_POINTLIST);
    EXPECT_EQ(recorder.requests[1].count, 4);
}

TEST_F(PrimitivesTest, CirclePrecisionIsAMultipleOfFourBetweenFourAndSixtyFour)
{
    const int32_t cases[][2] = {{3, 4}, {2, 4}, {30, 28}, {100, 64}, {24, 24}};
    for (const auto& c : cases) {
        Call(F_DrawSetCirclePrecision, {Value::Real(c[0])});
        EXPECT_EQ(Call(F_DrawGetCirclePrecision)->real, c[1]) << c[0];
    }
    GR_Draw_SetCirclePrecision(8);
    GR_Draw_SetPixelOffsets(0, 0);
    GR_Draw_Circle(10, 10, 5, false);
    GR_Draw_Circle(10, 10, 5, true);
    ASSERT_EQ(Requests().size(), 2u);
    EXPECT_EQ(recorder.requests[0].count, 24) << "n triangles";
    const auto rim = Pos(recorder.requests[1]);
    ASSERT_EQ(rim.size(), 9u) << "n + 1 rim points";
    EXPECT_FLOAT_EQ(rim[0].x, 15);
    EXPECT_NEAR(rim[2].y, 15, 1e-5);
}

TEST_F(PrimitivesTest, ARoundRectangleWiderCornerThanItselfUsesItsWidth)
{
    GR_Draw_SetPixelOffsets(0, 0);
    GR_Draw_SetCirclePrecision(8);
    GR_Draw_RoundRectColour(0, 0, 10, 40, 100, 4, 0xFFFFFFFF, 0xFFFFFFFF, true);
    ASSERT_EQ(Requests().size(), 1u);
    const auto rim = Tex(recorder.requests[0]);
    ASSERT_EQ(rim.size(), 13u) << "n + 5 points";
    float minX = 1e9f, maxX = -1e9f;
    for (const auto& p : rim) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
    }
    EXPECT_NEAR(minX, 0, 1e-4) << "the ends are half-ellipses as wide as the shape";
    EXPECT_NEAR(maxX, 10, 1e-4);
    EXPECT_FLOAT_EQ(rim.front().x, rim.back().x);
}

TEST_F(PrimitivesTest, AHealthBarFillsItsShareInTheMergedColour)
{
    GR_Draw_SetPixelOffsets(0, 0);
    Call(F_DrawHealthbar, {Value::Real(0), Value::Real(0), Value::Real(100), Value::Real(10), Value::Real(75),
                           Value::Real(0), Value::Real(0x0000FF), Value::Real(0x00FF00), Value::Real(0),
                           Value::Bool(false), Value::Bool(false)});
    ASSERT_EQ(Requests().size(), 1u);
    const auto v = Tex(recorder.requests[0]);
    EXPECT_FLOAT_EQ(v[0].x, 0);
    EXPECT_NEAR(v[2].x, 75, 1e-3);
    // Middle = merge(red, green, 0.5) = 0x008080; halfway on to green.
    EXPECT_EQ(v[0].colour & 0xFFFFFFu, 0x00C040u);
}

TEST_F(PrimitivesTest, TheBuilderDropsVerticesPastItsRoomAndArrowsOfNoLengthDrawNothing)
{
    GR_Draw_PrimitiveBegin(PR_POINTLIST, -1, nullptr);
    for (int i = 0; i < 1002; ++i) GR_Draw_Vertex(static_cast<float>(i), 0);
    EXPECT_EQ(GR_Draw_PrimitiveVertexCount(), 1001);
    GR_Draw_PrimitiveEnd();
    GR_Draw_Arrow(5, 5, 5, 5, 10);
    ASSERT_EQ(Requests().size(), 1u);
    EXPECT_EQ(recorder.requests[0].count, 1001);
    EXPECT_FLOAT_EQ(Tex(recorder.requests[0]).back().x, 1000);

    recorder.requests.clear();
    GR_Draw_PrimitiveBegin(PR_TRIANGLELIST, -1, nullptr);
    GR_Draw_Vertex(0, 0);
    GR_Draw_Vertex(1, 0);
    GR_Draw_PrimitiveEnd();
    GR_Draw_PrimitiveBegin(99, -1, nullptr);
    GR_Draw_Vertex(0, 0);
    GR_Draw_PrimitiveEnd();
    EXPECT_TRUE(Requests().empty()) << "too few vertices, or no such type";
}

TEST_F(PrimitivesTest, CornerIdsMarkTheFourCornersOfAWhiteQuad)
{
    Call(F_ShaderEnableCornerId, {Value::Bool(true)});
    const uint32_t* c = GR_Draw_MakeQuadColours(0xFFFFFF, 1.0);
    EXPECT_EQ(c[0], 0xFFFEFFFEu);
    EXPECT_EQ(c[1], 0xFFFEFFFFu);
    EXPECT_EQ(c[2], 0xFFFFFFFEu);
    EXPECT_EQ(c[3], 0xFFFFFFFFu);
    GR_Draw_SetCornerIdFlag(false);
}

TEST_F(PrimitivesTest, ColourAndStateBuiltinsKeepTheirRules)
{
    Call(F_DrawSetAlpha, {Value::Real(0.5)});
    EXPECT_DOUBLE_EQ(Call(F_DrawGetAlpha)->real, 127.0 / 255.0);
    Call(F_DrawSetAlpha, {Value::Real(0)});
    Call(F_DrawSetColour, {Value::Real(0x123456)});
    EXPECT_EQ(GR_Draw_GetColour(), 0x00123456u) << "alpha stays 0";
    EXPECT_EQ(Call(F_DrawGetColour)->real, 0x123456);

    struct Case {
        void (*f)(RValue*, CInstance*, CInstance*, int, RValue*);
        std::vector<double> args;
        double expected;
    } cases[] = {
        {F_MakeColourRGB, {256, 0, 0}, 256},
        {F_ColourGetHue, {255}, 0},
        {F_ColourGetHue, {65280}, 85},
        {F_ColourGetHue, {0xFF0000}, 170},
        {F_ColourGetSaturation, {0x808080}, 0},
        {F_MakeColourHSV, {0, 0, 255}, 16777215},
        {F_MakeColourHSV, {255, 255, 255}, 255},
        {F_MergeColour, {0, 255, 0.5}, 128},
    };
    for (const Case& c : cases) {
        std::vector<Value> args;
        for (double a : c.args) args.push_back(Value::Real(a));
        EXPECT_NEAR(Call(c.f, args)->real, c.expected, 1e-4) << c.args[0];
    }
}

TEST_F(PrimitivesTest, ClearExtNeedsColourAndAlphaTogether)
{
    EXPECT_EQ(RaisedMessage([] { Call(F_DrawClearExt, {Value::Real(255)}); }),
              "draw_clear_ext() - argument alpha must be specified if argument col is not undefined");
    EXPECT_EQ(RaisedMessage([] { Call(F_DrawClearExt, {Value::Undefined(), Value::Real(1)}); }),
              "draw_clear_ext() - argument col must be specified if argument alpha is not undefined");
    EXPECT_EQ(RaisedMessage([] { Call(F_DrawClearDepth); }),
              "draw_clear_depth() - should be passed a single parameter");
}

TEST_F(PrimitivesTest, RoundRectExtTakesAnyPositiveOutlineAsAnOutline)
{
    GR_Draw_SetCirclePrecision(8);
    Call(F_DrawRoundRectExt, {Value::Real(0), Value::Real(0), Value::Real(20), Value::Real(20), Value::Real(4),
                              Value::Real(4), Value::Real(0.5)});
    Call(F_DrawRoundRectExt, {Value::Real(0), Value::Real(0), Value::Real(20), Value::Real(20), Value::Real(4),
                              Value::Real(4), Value::Real(0)});
    ASSERT_EQ(Requests().size(), 2u);
    EXPECT_EQ(recorder.requests[0].type, PR_LINESTRIP);
    EXPECT_EQ(recorder.requests[1].type, PR_TRIANGLELIST);
    EXPECT_EQ(recorder.requests[1].count, 3 * 12);
}

}  // namespace
}  // namespace brennik::test
