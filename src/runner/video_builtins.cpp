#include "runner/video_builtins.h"

#include "assets/video/video_player.h"
#include "data/buffers/buffer.h"
#include "data/buffers/buffer_table.h"
#include "data/files/file_sandbox.h"
#include "runtime/array.h"
#include "runtime/builtin_args.h"
#include "runtime/console.h"
#include "runtime/function_registry.h"
#include "runtime/rvalue.h"

namespace {

bool SurfaceExists(double id)
{
    const VideoSurfaceInterface* s = Video_Surfaces();
    return id >= 0 && s != nullptr && s->exists(static_cast<int32_t>(id));
}

void FreeSurface(double id)
{
    if (SurfaceExists(id)) Video_Surfaces()->freeForced(static_cast<int32_t>(id));
}

int32_t CreateSurface(int32_t width, int32_t height)
{
    const VideoSurfaceInterface* s = Video_Surfaces();
    return s != nullptr ? s->create(width, height) : -1;
}

void DeleteBuffer(double index)
{
    if (index >= 0) Buffer_Delete(static_cast<int32_t>(index));
}

// [status, frame surface, second surface]; the second is always none here.
void SetDrawResult(RValue* result, double status, double surface)
{
    RValue_SetNewArray(result);
    RValue_SetRefValue(Array_PrepareWrite(result, 2), REFTYPE_SURFACE, -1);
    RValue_SetRefValue(Array_PrepareWrite(result, 1), REFTYPE_SURFACE, static_cast<int32_t>(surface));
    RValue_SetReal(Array_PrepareWrite(result, 0), status);
}

// Changes the player's state from `from` to `to`, only if it is `from`.
void SwapState(int32_t from, int32_t to)
{
    if (VideoPlayer* p = Video_Player()) p->state.compare_exchange_strong(from, to);
}

}  // namespace

// The bundle copy comes first here, unlike most file built-ins.
BUILTIN(F_VideoOpen)
{
    const char* name = KVGS(args, 0);
    char path[FILE_PATH_BUFFER];
    if (File_ExistsInBundle(name)) {
        File_BundlePath(path, sizeof path, name);
    } else if (File_ExistsInSaveArea(name)) {
        File_SaveAreaPath(path, sizeof path, name);
    } else {
        g_pMainConsole->Output("Unable to find file in bundle or save area, passing to video open as-is (%s)\n",
                               name != nullptr ? name : "");
        Video_Open(name);
        RValue_SetReal(result, 0);
        return;
    }
    Video_Open(path);
    RValue_SetReal(result, 0);
}

BUILTIN(F_VideoClose)
{
    VideoPlayer* p = Video_Player();
    if (p != nullptr) {
        int32_t state = p->state.load();
        while (state != VIDEO_STATE_FINISHED && !p->state.compare_exchange_weak(state, VIDEO_STATE_CLOSE_REQUESTED)) {
        }
    }
    RValue_SetReal(result, 0);
}

BUILTIN(F_VideoPause)
{
    SwapState(VIDEO_STATE_PLAYING, VIDEO_STATE_PAUSED);
    RValue_SetReal(result, 0);
}

BUILTIN(F_VideoResume)
{
    SwapState(VIDEO_STATE_PAUSED, VIDEO_STATE_PLAYING);
    RValue_SetReal(result, 0);
}

BUILTIN(F_VideoDraw)
{
    VideoFrameState& f = Video_FrameState();
    VideoPlayer* player = Video_Player();
    const int32_t status = Video_GetStatus();
    const double available = player != nullptr && player->state.load() != VIDEO_STATE_FINISHED ? 0 : -1;
    // Paused: the last frame stays.
    if (status == 3) {
        SetDrawResult(result, available, SurfaceExists(f.surface) ? f.surface : -1);
        return;
    }
    if (available < 0) {
        FreeSurface(f.surface);
        DeleteBuffer(f.buffer);
        f = VideoFrameState{-1, -1, -1, -1};
        SetDrawResult(result, -1, -1);
        return;
    }
    if (!SurfaceExists(f.surface)) {
        f.width = f.height = 1;
        f.surface = CreateSurface(1, 1);
        DeleteBuffer(f.buffer);
        f.buffer = Buffer_Create(4, buffer_fixed, 1);
    }
    const int32_t width = player->FrameWidth();
    const int32_t height = player->FrameHeight();
    if (width != 0 && height != 0 && (width != f.width || height != f.height)) {
        f.width = width;
        f.height = height;
        FreeSurface(f.surface);
        DeleteBuffer(f.buffer);
        f.surface = CreateSurface(width, height);
        f.buffer = Buffer_Create(width * height * 4, buffer_fixed, 1);
    }
    IBuffer* buffer = f.buffer >= 0 ? Buffer_GetFromIndex(static_cast<int32_t>(f.buffer)) : nullptr;
    const int32_t read = buffer != nullptr ? player->ReadSample(buffer->Data(), static_cast<int32_t>(f.width),
                                                                static_cast<int32_t>(f.height))
                                           : VIDEO_READ_NOTHING;
    if (read == VIDEO_READ_NOTHING) {
        SetDrawResult(result, -1, -1);
        return;
    }
    if (read == VIDEO_READ_NEW_FRAME && f.surface >= 0) buffer->SetSurface(static_cast<int32_t>(f.surface), 0);
    SetDrawResult(result, 0, f.surface);
}

namespace {

BUILTIN(F_VideoEnableLoop)
{
    if (VideoPlayer* p = Video_Player()) p->SetLoop(KVGR(args, 0) > 0.5);
    RValue_SetReal(result, 0);
}
BUILTIN(F_VideoSeekTo)
{
    if (VideoPlayer* p = Video_Player()) p->SeekTo(KVGR(args, 0));
    RValue_SetReal(result, 0);
}
BUILTIN(F_VideoSetVolume)
{
    if (VideoPlayer* p = Video_Player()) p->SetVolume(KVGR(args, 0));
    RValue_SetReal(result, 0);
}
BUILTIN(F_VideoGetDuration) { RValue_SetReal(result, Video_Player() ? Video_Player()->DurationMs() : 0); }
BUILTIN(F_VideoGetPosition) { RValue_SetReal(result, Video_Player() ? Video_Player()->PositionMs() : 0); }
BUILTIN(F_VideoGetStatus) { RValue_SetReal(result, Video_GetStatus()); }
// Frames are always delivered as RGBA.
BUILTIN(F_VideoGetFormat) { RValue_SetReal(result, 0); }
BUILTIN(F_VideoGetVolume) { RValue_SetReal(result, Video_Player() ? Video_Player()->Volume() : 0); }
BUILTIN(F_VideoIsLooping) { RValue_SetReal(result, Video_Player() && Video_Player()->IsLooping() ? 1 : 0); }

}  // namespace

void Video_RegisterBuiltins()
{
    Function_Add("video_open", F_VideoOpen, 1, true);
    Function_Add("video_close", F_VideoClose, 0, true);
    Function_Add("video_draw", F_VideoDraw, 0, true);
    Function_Add("video_set_volume", F_VideoSetVolume, 1, true);
    Function_Add("video_pause", F_VideoPause, 0, true);
    Function_Add("video_resume", F_VideoResume, 0, true);
    Function_Add("video_enable_loop", F_VideoEnableLoop, 1, true);
    Function_Add("video_seek_to", F_VideoSeekTo, 1, true);
    Function_Add("video_get_duration", F_VideoGetDuration, 0, true);
    Function_Add("video_get_position", F_VideoGetPosition, 0, true);
    Function_Add("video_get_status", F_VideoGetStatus, 0, true);
    Function_Add("video_get_format", F_VideoGetFormat, 0, true);
    Function_Add("video_is_looping", F_VideoIsLooping, 0, true);
    Function_Add("video_get_volume", F_VideoGetVolume, 0, true);
}
