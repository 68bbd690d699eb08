#include "assets/video/video_player.h"

namespace {

VideoBackendOpen s_backend = nullptr;
std::unique_ptr<VideoPlayer> s_player;
VideoSurfaceInterface s_surfaces{};
bool s_hasSurfaces = false;
VideoFrameState s_frame;

}  // namespace

void Video_SetBackend(VideoBackendOpen open) { s_backend = open; }

void Video_Open(const char* path)
{
    if (s_backend == nullptr || path == nullptr) return;
    s_player = s_backend(path);
}

VideoPlayer* Video_Player() { return s_player.get(); }

int32_t Video_GetStatus()
{
    if (!s_player) return 0;
    switch (s_player->state.load()) {
        case VIDEO_STATE_OPENING: return 1;
        case VIDEO_STATE_PLAYING: return 2;
        case VIDEO_STATE_PAUSED: return 3;
        default: return 0;
    }
}

void Video_Free()
{
    s_player.reset();
    s_frame = VideoFrameState();
}

void Video_SetSurfaceInterface(const VideoSurfaceInterface* surfaces)
{
    s_hasSurfaces = surfaces != nullptr;
    s_surfaces = surfaces != nullptr ? *surfaces : VideoSurfaceInterface{};
}

const VideoSurfaceInterface* Video_Surfaces() { return s_hasSurfaces ? &s_surfaces : nullptr; }

VideoFrameState& Video_FrameState() { return s_frame; }
