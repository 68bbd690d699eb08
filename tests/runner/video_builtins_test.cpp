// The video built-ins against a fake player (states, frame size, frames) and
// a recording stand-in for the surfaces: no decoder and no GPU.
#include "runner/video_builtins.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../data/sandbox_test_support.h"
#include "assets/video/video_player.h"
#include "data/buffers/buffer.h"
#include "data/buffers/buffer_table.h"
#include "runner/kavo_functions.h"
#include "runtime/array.h"
#include "runtime/rvalue.h"

namespace {

using sandboxtest::R;
using sandboxtest::S;
using brennik::test::Value;

struct FakeVideo {
    std::vector<std::string> opened;
    int32_t width = 640, height = 360;
    int32_t read = VIDEO_READ_NEW_FRAME;
    int32_t reads = 0;
    double seek = -1, volume = 1;
    bool loop = false;
};
FakeVideo g_video;

class FakePlayer : public VideoPlayer {
public:
    int32_t FrameWidth() const override { return g_video.width; }
    int32_t FrameHeight() const override { return g_video.height; }
    int32_t ReadSample(uint8_t* pixels, int32_t width, int32_t height) override
    {
        ++g_video.reads;
        if (g_video.read == VIDEO_READ_NEW_FRAME) pixels[static_cast<size_t>(width) * height * 4 - 1] = 0xAB;
        return g_video.read;
    }
    void SetLoop(bool loop) override { g_video.loop = loop; }
    bool IsLooping() const override { return g_video.loop; }
    void SeekTo(double ms) override { g_video.seek = ms; }
    void SetVolume(double v) override { g_video.volume = v; }
    double Volume() const override { return g_video.volume; }
    double DurationMs() const override { return 5000; }
    double PositionMs() const override { return 1250; }
};

std::unique_ptr<VideoPlayer> OpenFake(const char* path)
{
    g_video.opened.emplace_back(path);
    auto p = std::make_unique<FakePlayer>();
    p->state = VIDEO_STATE_PLAYING;
    return p;
}

// Surfaces by id: their size, and whether they still exist.
struct Surfaces {
    std::vector<std::pair<int32_t, int32_t>> sizes;
    std::vector<bool> live;
};
Surfaces g_surfaces;

const VideoSurfaceInterface kSurfaces = {
    [](int32_t id) { return id >= 0 && id < static_cast<int32_t>(g_surfaces.live.size()) && g_surfaces.live[id]; },
    [](int32_t w, int32_t h) {
        g_surfaces.sizes.emplace_back(w, h);
        g_surfaces.live.push_back(true);
        return static_cast<int32_t>(g_surfaces.sizes.size()) - 1;
    },
    [](int32_t id) { g_surfaces.live[id] = false; },
};

class VideoBuiltinsTest : public sandboxtest::SandboxTest {
protected:
    void SetUp() override
    {
        SandboxTest::SetUp();
        KavoFunctions_Register();
        g_video = FakeVideo();
        g_surfaces = Surfaces();
        Video_SetBackend(&OpenFake);
        Video_SetSurfaceInterface(&kSurfaces);
    }
    void TearDown() override
    {
        Video_Free();
        Video_SetBackend(nullptr);
        Video_SetSurfaceInterface(nullptr);
        Buffer_DeleteAll();
        SandboxTest::TearDown();
    }

    // video_draw's three values: status, surface index, second surface index.
    static std::vector<double> Draw()
    {
        Value v = Call("video_draw");
        std::vector<double> out;
        for (int32_t i = 0; i < 3; ++i) {
            const RValue* e = Array_GetElementOrNull(v.get(), i);
            out.push_back(i == 0 ? RValue_ToReal(e) : Ref_Index(e));
        }
        return out;
    }
};

}  // namespace

TEST_F(VideoBuiltinsTest, DrawMakesTheFrameSurfaceAndFollowsTheSize)
{
    Call("video_open", {S("intro.mp4")});
    ASSERT_NE(Video_Player(), nullptr);
    EXPECT_EQ(Draw(), (std::vector<double>{0, 1, -1}));
    // The first draw makes a 1 x 1 surface, then the frame's size.
    ASSERT_EQ(g_surfaces.sizes.size(), 2u);
    EXPECT_EQ(g_surfaces.sizes[1], (std::pair<int32_t, int32_t>{640, 360}));
    EXPECT_FALSE(g_surfaces.live[0]);
    VideoFrameState& f = Video_FrameState();
    IBuffer* b = Buffer_GetFromIndex(static_cast<int32_t>(f.buffer));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Size(), 640 * 360 * 4);
    EXPECT_EQ(b->Data()[640 * 360 * 4 - 1], 0xAB);

    // Same size: no new surface.
    EXPECT_EQ(Draw(), (std::vector<double>{0, 1, -1}));
    EXPECT_EQ(g_surfaces.sizes.size(), 2u);

    g_video.width = 1280;
    g_video.height = 720;
    EXPECT_EQ(Draw(), (std::vector<double>{0, 2, -1}));
    EXPECT_FALSE(g_surfaces.live[1]);
    EXPECT_EQ(Buffer_GetFromIndex(static_cast<int32_t>(f.buffer))->Size(), 3686400);

    // Not due: the surface without a copy; nothing read: no frame.
    g_video.read = VIDEO_READ_NOT_DUE;
    EXPECT_EQ(Draw(), (std::vector<double>{0, 2, -1}));
    g_video.read = VIDEO_READ_NOTHING;
    EXPECT_EQ(Draw(), (std::vector<double>{-1, -1, -1}));

    // Paused: the last frame stays, nothing is read.
    g_video.read = VIDEO_READ_NEW_FRAME;
    Call("video_pause");
    const int32_t reads = g_video.reads;
    EXPECT_EQ(Draw(), (std::vector<double>{0, 2, -1}));
    EXPECT_EQ(g_video.reads, reads);

    // Finished: the surface and buffer go.
    Video_Player()->state = VIDEO_STATE_FINISHED;
    const int32_t buffer = static_cast<int32_t>(f.buffer);
    EXPECT_EQ(Draw(), (std::vector<double>{-1, -1, -1}));
    EXPECT_FALSE(g_surfaces.live[2]);
    EXPECT_EQ(Buffer_GetFromIndex(buffer), nullptr);
    EXPECT_EQ(f.surface, -1);
}

TEST_F(VideoBuiltinsTest, DrawWithoutAPlayerReleasesWhatAnEarlierVideoLeft)
{
    EXPECT_EQ(Draw(), (std::vector<double>{-1, -1, -1}));
    Call("video_open", {S("a.mp4")});
    Draw();
    const int32_t buffer = static_cast<int32_t>(Video_FrameState().buffer);
    ASSERT_NE(Buffer_GetFromIndex(buffer), nullptr);
    Video_Free();
    Video_FrameState() = VideoFrameState{1, static_cast<double>(buffer), 640, 360};
    EXPECT_EQ(Draw(), (std::vector<double>{-1, -1, -1}));
    EXPECT_FALSE(g_surfaces.live[1]);
    EXPECT_EQ(Buffer_GetFromIndex(buffer), nullptr);
}

TEST_F(VideoBuiltinsTest, StateChangesOnlyFromTheExpectedState)
{
    Call("video_open", {S("a.mp4")});
    VideoPlayer* p = Video_Player();
    struct Case {
        int32_t from;
        const char* builtin;
        int32_t to;
    };
    const Case cases[] = {
        {VIDEO_STATE_PLAYING, "video_pause", VIDEO_STATE_PAUSED},
        {VIDEO_STATE_PAUSED, "video_pause", VIDEO_STATE_PAUSED},
        {VIDEO_STATE_PAUSED, "video_resume", VIDEO_STATE_PLAYING},
        {VIDEO_STATE_PLAYING, "video_resume", VIDEO_STATE_PLAYING},
        {VIDEO_STATE_PLAYING, "video_close", VIDEO_STATE_CLOSE_REQUESTED},
        {VIDEO_STATE_PAUSED, "video_close", VIDEO_STATE_CLOSE_REQUESTED},
        {VIDEO_STATE_FINISHED, "video_close", VIDEO_STATE_FINISHED},
    };
    for (const Case& c : cases) {
        p->state = c.from;
        Call(c.builtin);
        EXPECT_EQ(p->state.load(), c.to) << c.builtin << " from " << c.from;
    }
    p->state = VIDEO_STATE_PAUSED;
    EXPECT_EQ(Call("video_get_status")->real, 3.0);
    Call("video_enable_loop", {R(1)});
    Call("video_seek_to", {R(300)});
    Call("video_set_volume", {R(0.5)});
    EXPECT_EQ(Call("video_is_looping")->real, 1.0);
    EXPECT_EQ(g_video.seek, 300.0);
    EXPECT_EQ(Call("video_get_volume")->real, 0.5);
    EXPECT_EQ(Call("video_get_duration")->real, 5000.0);
    EXPECT_EQ(Call("video_get_position")->real, 1250.0);
    EXPECT_EQ(Call("video_get_format")->real, 0.0);
    // Without a player every getter answers 0 and the setters do nothing.
    Video_Free();
    for (const char* getter : {"video_get_status", "video_get_duration", "video_get_position", "video_get_volume",
                               "video_is_looping"})
        EXPECT_EQ(Call(getter)->real, 0.0) << getter;
    Call("video_pause");
    Call("video_close");
}

TEST_F(VideoBuiltinsTest, OpenPrefersTheBundleCopy)
{
    sandboxtest::WriteFile(game / "both.mp4", "b");
    sandboxtest::WriteFile(save / "both.mp4", "s");
    sandboxtest::WriteFile(save / "saved.mp4", "s");
    Call("video_open", {S("both.mp4")});
    Call("video_open", {S("saved.mp4")});
    TakeConsole();
    Call("video_open", {S("http://example.org/v.mp4")});
    EXPECT_EQ(g_video.opened, (std::vector<std::string>{(game / "both.mp4").string(), (save / "saved.mp4").string(),
                                                        "http://example.org/v.mp4"}));
    EXPECT_NE(TakeConsole().find("Unable to find file in bundle or save area, passing to video open as-is "
                                 "(http://example.org/v.mp4)\n"),
              std::string::npos);
    // Without a backend playback is unavailable: opening makes no player.
    Video_Free();
    Video_SetBackend(nullptr);
    Call("video_open", {S("both.mp4")});
    EXPECT_EQ(Video_Player(), nullptr);
}
