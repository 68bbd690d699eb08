// The engine's single video player as the video built-ins see it: a state
// word shared with the decoder, the frame size, the playback settings and the
// read of the next frame into a block of RGBA pixels.
//
// The decoding itself is a backend's: a factory that opens a file into a
// player. None is installed on this platform yet, so playback is
// unavailable and opening a video does nothing (there is never a player);
// tests install a fake backend.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

// Player states the built-ins look at.
constexpr int32_t VIDEO_STATE_OPENING = 1;
constexpr int32_t VIDEO_STATE_PLAYING = 2;
constexpr int32_t VIDEO_STATE_PAUSED = 5;
constexpr int32_t VIDEO_STATE_CLOSE_REQUESTED = 8;
constexpr int32_t VIDEO_STATE_FINISHED = 9;

// Results of VideoPlayer::ReadSample.
constexpr int32_t VIDEO_READ_NOTHING = 0;
constexpr int32_t VIDEO_READ_NEW_FRAME = 1;
constexpr int32_t VIDEO_READ_NOT_DUE = 2;

class VideoPlayer {
public:
    virtual ~VideoPlayer() = default;
    // Changed by the built-ins only by compare-and-exchange from the state
    // they expect; the decoder changes it too.
    std::atomic<int32_t> state{VIDEO_STATE_OPENING};

    virtual int32_t FrameWidth() const = 0;
    virtual int32_t FrameHeight() const = 0;
    // Copies the next frame (width × height RGBA) into pixels when one is
    // due: VIDEO_READ_*.
    virtual int32_t ReadSample(uint8_t* pixels, int32_t width, int32_t height) = 0;
    virtual void SetLoop(bool loop) = 0;
    virtual bool IsLooping() const = 0;
    virtual void SeekTo(double milliseconds) = 0;
    virtual void SetVolume(double volume) = 0;
    virtual double Volume() const = 0;
    virtual double DurationMs() const = 0;
    virtual double PositionMs() const = 0;
};

// Opens a file into a new player; null when it cannot be played.
using VideoBackendOpen = std::unique_ptr<VideoPlayer> (*)(const char* path);
// Installs the backend; null makes playback unavailable.
void Video_SetBackend(VideoBackendOpen open);

// Opens the file into the one player (replacing any earlier one); does
// nothing while playback is unavailable.
void Video_Open(const char* path);
// The player, or null.
VideoPlayer* Video_Player();
// 1 opening, 2 playing, 3 paused, else 0 (also without a player).
int32_t Video_GetStatus();
// Frees the player and forgets the frame state (the end of a game).
void Video_Free();

// What video_draw needs of the surfaces: whether one exists, a new RGBA8
// surface of a size made without a depth buffer (its id, or -1), and a
// forced free even while in use. Installed by the surface owner; until then
// no frame surface can be made.
struct VideoSurfaceInterface {
    bool (*exists)(int32_t surface);
    int32_t (*create)(int32_t width, int32_t height);
    void (*freeForced)(int32_t surface);
};
// Installs the interface (copied); null removes it.
void Video_SetSurfaceInterface(const VideoSurfaceInterface* surfaces);
const VideoSurfaceInterface* Video_Surfaces();

// The frame surface and buffer video_draw keeps between calls: -4 at
// start, -1 after a release; below 0 means none.
struct VideoFrameState {
    double surface = -4;
    double buffer = -4;
    double width = -4;
    double height = -4;
};
VideoFrameState& Video_FrameState();
