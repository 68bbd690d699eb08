// draw_path as the draw batch records it: a strip of length / 4 points from
// the given start or at the path's own place, one more when closed, and the
// refusal of a missing path.
#include "world/path_draw_builtins.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "graphics/draw_state.h"
#include "graphics/graphics_seams.h"
#include "graphics/vertex_builder.h"
#include "runtime/error.h"
#include "support/runtime_fixture.h"
#include "world/path_asset.h"
#include "support/vertex_request_recorder.h"

namespace brennik::test {
namespace {

using Recorder = brennik::test::RequestRecorder;

class PathDrawTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DrawState_Reset();
        VertexBuilder_ResetState();
        VertexBuilder_SetRecorder(&recorder);
        seams = Graphics_Seams();
        Graphics_Seams().deviceExists = [] { return true; };
        PathAsset_ResetTable();
    }
    void TearDown() override
    {
        Error_SetSuppressed(false);
        Error_ClearPending();
        PathAsset_FreeAll();
        PathAsset_ResetTable();
        VertexBuilder_SetRecorder(nullptr);
        VertexBuilder_ResetState();
        Graphics_Seams() = seams;
        DrawState_Reset();
    }
    static Value Call(std::vector<Value> args)
    {
        std::vector<RValue> raw;
        for (Value& a : args) raw.push_back(*a.get());
        Value result;
        F_DrawPath(result.get(), nullptr, nullptr, static_cast<int>(raw.size()), raw.data());
        return result;
    }
    // The points of the one strip drawn since the last look.
    std::vector<VertexPosColour> Strip()
    {
        VertexBuilder_ReturnVerts(0);
        std::vector<VertexPosColour> out;
        for (const VertexRequest& r : recorder.requests) {
            if (r.type != PR_LINESTRIP) continue;
            out.resize(static_cast<size_t>(r.count));
            std::memcpy(out.data(), r.vertices.data(), out.size() * sizeof(VertexPosColour));
        }
        recorder.requests.clear();
        return out;
    }

    Recorder recorder;
    GraphicsSeams seams;
};

TEST_F(PathDrawTest, AStripOfAQuarterOfTheLength)
{
    const int32_t index = PathAsset_AddNew();
    CPath* path = PathAsset_Get(index);
    path->LoadFrom(PATH_KIND_STRAIGHT, false, 4, {{10, 20, 100}, {50, 20, 100}});
    GR_Draw_SetColour(0x0000FF);

    Call({Value::Ref(REFTYPE_PATH, index), Value::Real(100), Value::Real(50), Value::Bool(false)});
    std::vector<VertexPosColour> strip = Strip();
    ASSERT_EQ(strip.size(), 10u) << "length 40";
    EXPECT_FLOAT_EQ(strip[0].x, 100) << "starts at the given point";
    EXPECT_FLOAT_EQ(strip[0].y, 50);
    EXPECT_FLOAT_EQ(strip[9].x, 136) << "the last point is at 9 / 10 of the length";
    EXPECT_EQ(strip[0].colour, 0xFF0000FFu);

    Call({Value::Ref(REFTYPE_PATH, index), Value::Real(100), Value::Real(50), Value::Bool(true)});
    strip = Strip();
    ASSERT_EQ(strip.size(), 10u);
    EXPECT_FLOAT_EQ(strip[0].x, 10) << "absolute: the path's own place";

    path->LoadFrom(PATH_KIND_STRAIGHT, true, 4, {{10, 20, 100}, {50, 20, 100}});
    Call({Value::Ref(REFTYPE_PATH, index), Value::Real(0), Value::Real(0), Value::Bool(true)});
    EXPECT_EQ(Strip().size(), 21u) << "closed: length 80 and one more point";

    EXPECT_EQ(RaisedMessage([&] {
                  Call({Value::Ref(REFTYPE_PATH, index + 1), Value::Real(0), Value::Real(0), Value::Bool(false)});
              }),
              "Trying to drawn non-existing path.");
    EXPECT_TRUE(Strip().empty());
}

}  // namespace
}  // namespace brennik::test
