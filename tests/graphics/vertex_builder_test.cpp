// The batching rules of the draw batch, seen through its recording hook:
// which requests share a submission, how fans, strips and full stores are
// submitted, and what reaches the texture stage. No GL context here.
#include "graphics/vertex_builder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "draw_bindings_double.h"
#include "graphics_test_support.h"

namespace brennik::test {
namespace {

class Recorder : public IVertexRecorder {
public:
    void OnRequest(const VertexRequest& request) override { requests.push_back(request); }
    void OnSubmit(const VertexSubmission& submission) override { submissions.push_back(submission); }
    std::vector<VertexRequest> requests;
    std::vector<VertexSubmission> submissions;
};

class VertexBuilderTest : public GraphicsStateTest {
protected:
    void SetUp() override
    {
        GraphicsStateTest::SetUp();
        VertexBuilder_ResetState();
        DrawBindingsDouble::InstallRecording();
        // A store that has seen a few draws (a fresh one is too small for two quads).
        std::memset(VertexBuilder_AllocVerts(PR_TRIANGLELIST, nullptr, VERTEX_FORMAT_TEX_COLOUR_POS, 64), 0, 64 * 24);
        VertexBuilder_Flush();
        VertexBuilder_SetRecorder(&recorder);
        Settle();
        DrawBindingsDouble::ClearBinds();
    }
    void TearDown() override
    {
        VertexBuilder_Flush();
        VertexBuilder_ResetState();
        DrawBindingsDouble::Reset();
        GraphicsStateTest::TearDown();
    }

    // A format-24 quad as two triangles, each vertex's x the quad's tag.
    static void Quad(D3DTexture* texture, float tag)
    {
        auto* v = static_cast<VertexTexColourPos*>(
            VertexBuilder_AllocVerts(PR_TRIANGLELIST, texture, VERTEX_FORMAT_TEX_COLOUR_POS, 6));
        for (int i = 0; i < 6; ++i) v[i] = {0.0f, 0.0f, 0xFFFFFFFFu, tag, static_cast<float>(i), 0.0f};
    }

    // n format-16 vertices whose x is their index.
    static void Vertices(int32_t type, int32_t n)
    {
        auto* v = static_cast<VertexPosColour*>(VertexBuilder_AllocVerts(type, nullptr, VERTEX_FORMAT_POS_COLOUR, n));
        for (int i = 0; i < n; ++i) v[i] = {static_cast<float>(i), 0.0f, 0.0f, 0xFF0000FFu};
    }

    static std::vector<float> Xs(const VertexSubmission& s)
    {
        std::vector<float> xs;
        for (int32_t i = 0; i < s.count; ++i) {
            VertexPosColour v;
            std::memcpy(&v, s.vertices.data() + static_cast<size_t>(i) * sizeof(v), sizeof(v));
            xs.push_back(v.x);
        }
        return xs;
    }

    std::vector<int32_t> SubmittedCounts() const
    {
        std::vector<int32_t> counts;
        for (const auto& s : recorder.submissions) counts.push_back(s.count);
        return counts;
    }

    Recorder recorder;
};

TEST_F(VertexBuilderTest, TwoQuadsShareABatchUnlessSomethingBetweenEndsIt)
{
    D3DTexture* a = DrawBindingsDouble::FakeTexture(0);
    D3DTexture* b = DrawBindingsDouble::FakeTexture(1);
    struct Case {
        const char* name;
        std::function<void()> between;
        D3DTexture* second;
        std::vector<int32_t> counts;
    };
    const Case cases[] = {
        {"nothing", [] {}, a, {12}},
        {"another texture", [] {}, b, {6, 6}},
        {"a render-state change", [] { RenderStateManager::SetRenderState(RS_ALPHATESTENABLE, 1); }, a, {6, 6}},
        {"a sampler-state change", [] { RenderStateManager::SetSamplerState(0, SS_ADDRESSU, 0); }, a, {6, 6}},
        {"a state set and set back", [] {
             RenderStateManager::SetRenderState(RS_BLENDENABLE, 0);
             RenderStateManager::SetRenderState(RS_BLENDENABLE, 1);
         }, a, {12}},
        {"a flush", [] { VertexBuilder_Flush(); }, a, {6, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Settle();
        recorder.submissions.clear();
        Quad(a, 1.0f);
        c.between();
        Quad(c.second, 2.0f);
        VertexBuilder_Flush();
        EXPECT_EQ(SubmittedCounts(), c.counts);
        ASSERT_FALSE(recorder.submissions.empty());
        EXPECT_EQ(recorder.submissions[0].type, PR_TRIANGLELIST);
        EXPECT_EQ(recorder.submissions[0].format, VERTEX_FORMAT_TEX_COLOUR_POS);
        EXPECT_EQ(recorder.submissions[0].texture, a);
        EXPECT_EQ(recorder.submissions.back().texture, c.second);
    }
}

TEST_F(VertexBuilderTest, BlendEnableOffAndOnBeforeABatchHandsNothingOver)
{
    Quad(nullptr, 1.0f);
    RenderStateManager::SetRenderState(RS_BLENDENABLE, 0);
    RenderStateManager::SetRenderState(RS_BLENDENABLE, 1);
    Quad(nullptr, 2.0f);
    VertexBuilder_Flush();
    StateManager_Apply(true);
    EXPECT_EQ(SubmittedCounts(), std::vector<int32_t>{12});
    EXPECT_TRUE(sink.calls.empty());

    // Only off: the batch ends and the blend group is handed over once drawn.
    Quad(nullptr, 3.0f);
    RenderStateManager::SetRenderState(RS_BLENDENABLE, 0);
    Quad(nullptr, 4.0f);
    VertexBuilder_Flush();
    StateManager_Apply(true);
    ASSERT_EQ(sink.calls.size(), 1u);
    EXPECT_EQ(sink.calls[0].groups & STATE_GROUP_BLEND, static_cast<uint32_t>(STATE_GROUP_BLEND));
    EXPECT_EQ(sink.calls[0].block.render[RS_BLENDENABLE], 0u);
}

TEST_F(VertexBuilderTest, AFanIsDrawnAsTrianglesSharingItsFirstVertex)
{
    struct Case {
        int32_t n;
        std::vector<float> drawn;
    };
    const Case cases[] = {
        {5, {0, 1, 2, 0, 2, 3, 0, 3, 4}},
        {3, {0, 1, 2}},
        {2, {}},
        {1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        recorder.submissions.clear();
        Vertices(PR_TRIANGLEFAN, c.n);
        VertexBuilder_Flush();
        if (c.drawn.empty()) {
            EXPECT_TRUE(recorder.submissions.empty());
            continue;
        }
        ASSERT_EQ(recorder.submissions.size(), 1u);
        EXPECT_EQ(recorder.submissions[0].type, PR_TRIANGLELIST);
        EXPECT_EQ(Xs(recorder.submissions[0]), c.drawn);
    }
}

TEST_F(VertexBuilderTest, StripsAndFansNeverShareABatchListsAndPointsDo)
{
    const struct {
        int32_t type;
        std::vector<int32_t> counts;
    } cases[] = {
        {PR_LINESTRIP, {4, 4}},
        {PR_TRIANGLESTRIP, {4, 4}},
        {PR_TRIANGLEFAN, {6, 6}},
        {PR_LINELIST, {8}},
        {PR_POINTLIST, {8}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        recorder.submissions.clear();
        Vertices(c.type, 4);
        Vertices(c.type, 4);
        VertexBuilder_Flush();
        EXPECT_EQ(SubmittedCounts(), c.counts);
    }
}

TEST_F(VertexBuilderTest, AFullStoreIsSubmittedAndGrowsToHoldTheWholeRun)
{
    // A fresh store holds two quads only after the first has overflowed it.
    VertexBuilder_ResetState();
    VertexBuilder_SetRecorder(&recorder);
    Quad(nullptr, 1.0f);
    Quad(nullptr, 2.0f);
    Quad(nullptr, 3.0f);
    VertexBuilder_Flush();
    EXPECT_EQ(SubmittedCounts(), (std::vector<int32_t>{6, 12}));
    recorder.submissions.clear();

    // 6000 vertices of 24 bytes fit a store of 256 KiB (10922 vertices); a
    // second 6000 does not: the first goes alone and the store grows to
    // 512 KiB (21845), so the next three share one batch. A run that would
    // pass 16384 vertices does not grow it further.
    for (int i = 0; i < 5; ++i) {
        auto* v = VertexBuilder_AllocVerts(PR_TRIANGLELIST, nullptr, VERTEX_FORMAT_TEX_COLOUR_POS, 6000);
        std::memset(v, 0, 6000 * 24);
    }
    VertexBuilder_Flush();
    EXPECT_EQ(SubmittedCounts(), (std::vector<int32_t>{6000, 18000, 6000}));
}

TEST_F(VertexBuilderTest, RequestsAreRecordedWithTheVerticesTheirCallersWrote)
{
    D3DTexture* t = DrawBindingsDouble::FakeTexture(3);
    Quad(t, 7.0f);
    Vertices(PR_LINELIST, 3);
    VertexBuilder_ReturnVerts(1);
    VertexBuilder_Flush();
    ASSERT_EQ(recorder.requests.size(), 2u);
    const VertexRequest& quad = recorder.requests[0];
    EXPECT_EQ(quad.type, PR_TRIANGLELIST);
    EXPECT_EQ(quad.texture, t);
    EXPECT_EQ(quad.format, VERTEX_FORMAT_TEX_COLOUR_POS);
    ASSERT_EQ(quad.vertices.size(), 6u * 24u);
    VertexTexColourPos v;
    std::memcpy(&v, quad.vertices.data() + 5 * 24, sizeof(v));
    EXPECT_EQ(v.x, 7.0f);
    EXPECT_EQ(v.y, 5.0f);
    // The returned vertex is neither recorded nor drawn.
    EXPECT_EQ(recorder.requests[1].count, 2);
    EXPECT_EQ(SubmittedCounts(), (std::vector<int32_t>{6, 2}));
    // Each submission bound its texture to stage 0 first.
    const auto& binds = DrawBindingsDouble::Binds();
    ASSERT_EQ(binds.size(), 2u);
    EXPECT_EQ(binds[0], std::make_pair(0, t));
    EXPECT_EQ(binds[1], std::make_pair(0, static_cast<D3DTexture*>(nullptr)));
}

TEST_F(VertexBuilderTest, CountersAndTheEndOfAFrame)
{
    VertexBuilder_ResetBatchCount();
    const int64_t frame = VertexBuilder_FrameCounter();
    Quad(nullptr, 1.0f);
    Quad(DrawBindingsDouble::FakeTexture(1), 2.0f);
    VertexBuilder_Flush();
    EXPECT_EQ(VertexBuilder_BatchCount(), 2);
    // The frame's end forgets the batch; the next request starts anew.
    Quad(nullptr, 3.0f);
    VertexBuilder_EndFrame();
    EXPECT_EQ(VertexBuilder_FrameCounter(), frame + 1);
    VertexBuilder_Flush();
    EXPECT_EQ(VertexBuilder_BatchCount(), 2);
}

TEST_F(VertexBuilderTest, AnUnknownUserFormatIsReportedAndTakesOneByteAVertex)
{
    auto* v = static_cast<uint8_t*>(VertexBuilder_AllocVerts(PR_POINTLIST, nullptr, 0x1000005u, 3));
    v[0] = 1;
    v[1] = 2;
    v[2] = 3;
    VertexBuilder_Flush();
    EXPECT_NE(Console().find("Invalid vertex format: 0x1000005\n"), std::string::npos);
    ASSERT_EQ(recorder.submissions.size(), 1u);
    EXPECT_EQ(recorder.submissions[0].vertices, (std::vector<uint8_t>{1, 2, 3}));
}

TEST_F(VertexBuilderTest, QueriesForDirectVertexBufferDraws)
{
    EXPECT_EQ(VertexBuilder_GetMaxVerts(), 16384);
    EXPECT_EQ(VertexBuilder_GetMaxBytes(), 589824);
    EXPECT_TRUE(VertexBuilder_FormatHasPositionColour(6));
    EXPECT_TRUE(VertexBuilder_FormatHasPositionColour(30));
    EXPECT_FALSE(VertexBuilder_FormatHasPositionColour(18));
    EXPECT_FALSE(VertexBuilder_TypeDrawableFromBuffer(PR_TRIANGLEFAN));
    EXPECT_TRUE(VertexBuilder_TypeDrawableFromBuffer(PR_TRIANGLESTRIP));
    EXPECT_TRUE(VertexBuilder_GPUBufferValid());
}

}  // namespace
}  // namespace brennik::test
