#include "audio/audio_front.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>

#include "audio/kval/hooks.h"
#include "runtime/console.h"
#include "runtime/error.h"
#include "runtime/runner_hooks.h"

namespace {

enum State { kNotStarted = 0, kRunning = 1, kShutDown = 2 };

bool s_disabled = false;
int s_state = kNotStarted;
bool s_throwOnError = true;
AudioEndSink s_endSink = nullptr;

// Lines the library logged off the main thread: the warning routine reads the
// current script and may raise, so only the main thread may call it.
std::mutex s_deferredLock;
std::deque<std::string> s_deferred;

void LogHook(int level, const char* text)
{
    if (level != 2 && level != 3) {
        g_pErrorConsole->Output("%s", text);
        return;
    }
    if (!Runner_IsMainThread()) {
        std::lock_guard lock(s_deferredLock);
        s_deferred.emplace_back(text);
        return;
    }
    Error_Warn("%s", text);
}

void FlushDeferredLog()
{
    std::deque<std::string> lines;
    {
        std::lock_guard lock(s_deferredLock);
        lines.swap(s_deferred);
    }
    for (const std::string& line : lines) Error_Warn("%s", line.c_str());
}

// The guard every entry runs first: false when the entry must return its
// neutral result.
bool Guard(const char* entry)
{
    if (s_disabled) return false;
    if (s_state != kRunning) {
        Error_Warn("Warning: Prevented call into an uninitialised kval from %s\n", entry);
        return false;
    }
    return true;
}

}  // namespace

void Audio_SetDisabled(bool disabled) { s_disabled = disabled; }
bool Audio_IsDisabled() { return s_disabled; }
void Audio_SetThrowOnError(bool on) { s_throwOnError = on; }
bool Audio_ThrowOnError() { return s_throwOnError; }
bool Audio_IsRunning() { return s_state == kRunning; }
void Audio_SetEndOfPlaybackSink(AudioEndSink sink) { s_endSink = sink; }

void Audio_ReportError(const char* format, ...)
{
    char text[1024] = {};
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (s_throwOnError)
        Error_Raise("%s", text);
    else
        Error_Warn("Error: %s", text);
}

int Audio_CheckResult(int code)
{
    switch (code) {
    case 0:
    case 8:
        break;
    case 1:
    case 2:
    case 3:
    case 6:
        Error_Warn("Error: %s", Audio_GetLastError());
        break;
    case 4:
    case 5:
    case 7:
        Audio_ReportError("%s", Audio_GetLastError());
        break;
    default:
        Audio_ReportError("Unknown kval error - please report this as a bug!\n");
        break;
    }
    return code;
}

void Audio_Init()
{
    if (s_disabled) return;
    KVAL_LogHook log{LogHook};
    Audio_CheckResult(KVAL_SetLogHook(&log));
    Audio_CheckResult(KVAL_Init());
    s_state = kRunning;
}

void Audio_Quit()
{
    if (s_state == kShutDown || s_disabled) return;
    if (!Guard("Audio_Quit")) return;
    Audio_CheckResult(KVAL_Quit());
    s_state = kShutDown;
    FlushDeferredLog();
}

void Audio_Tick()
{
    if (s_disabled) return;
    FlushDeferredLog();
    if (!Guard("Audio_Tick")) return;
    Audio_CheckResult(KVAL_Tick());
    FlushDeferredLog();
    if (!Guard("Audio_GenerateEndOfPlaybackEvents")) return;
    AudioEndOfPlayback record;
    while (Audio_CheckResult(KVAL_PopEndOfPlaybackEvent(&record)) == 0)
        if (s_endSink) s_endSink(record);
}

void Audio_SubTick()
{
    if (!Guard("Audio_SubTick")) return;
    Audio_CheckResult(KVAL_SubTick());
}

void Audio_FreeSounds()
{
    if (s_state != kRunning) KVAL_FreeAssets();
}

bool Audio_RegisterSound(const AudioAssetDesc& desc)
{
    if (s_disabled) return false;
    int32_t index = -1;
    Audio_CheckResult(KVAL_AudioCreate(&desc, &index));
    return true;
}

bool Audio_SetSoundData(int32_t index, const uint8_t* data, uint32_t size)
{
    if (s_disabled) return false;
    Audio_CheckResult(KVAL_AudioSetData(index, data, size));
    return true;
}

bool Audio_RegisterGroup(int32_t id, const char* name)
{
    if (s_disabled) return false;
    if (id > 0) Audio_CheckResult(KVAL_GroupCreate(id, name));
    return true;
}

std::vector<int32_t> Audio_AllSounds()
{
    std::vector<int32_t> all;
    for (int32_t i = 0; i < Audio_SoundTableSize(); ++i)
        if (Audio_GetAsset(i)) all.push_back(i);
    return all;
}

const char* Audio_AssetName(int32_t index)
{
    const AudioAsset* asset = Audio_GetAsset(index);
    return asset && !asset->hidden && !asset->name.empty() ? asset->name.c_str() : nullptr;
}

bool Audio_SoundGroupAndIndex(int32_t sound, int32_t* group, int32_t* index)
{
    const AudioAsset* asset = Audio_GetAsset(sound);
    if (!asset) return false;
    *group = asset->groupId;
    *index = asset->indexInGroup;
    return true;
}

int32_t Audio_Find(const char* name)
{
    if (s_disabled) return -1;
    int32_t index = -1;
    if (KVAL_Find(name, &index) != 0) return -1;
    return index;
}

std::vector<int32_t> Audio_SoundList()
{
    std::vector<int32_t> list;
    if (!Guard("Audio_SoundList")) return list;
    int32_t count = 0;
    if (Audio_CheckResult(KVAL_AudioGetCount(&count)) != 0) return list;
    list.resize(static_cast<size_t>(count));
    Audio_CheckResult(KVAL_AudioList(list.data()));
    return list;
}

int32_t Audio_SoundPlay(const AudioPlayParams& params)
{
    if (!Guard("Audio_SoundPlay")) return -1;
    int32_t id = -1;
    Audio_CheckResult(KVAL_AudioPlay(&params, &id));
    return id;
}

#define GUARDED_ACTION(entry, call) \
    if (!Guard(entry)) return;      \
    Audio_CheckResult(call)

void Audio_SoundStop(int32_t id) { GUARDED_ACTION("Audio_SoundStop", KVAL_AudioStop(id)); }
void Audio_SoundStopAll(bool immediate) { GUARDED_ACTION("Audio_SoundStopAll", KVAL_AudioStopAll(immediate)); }
void Audio_SoundPause(int32_t id) { GUARDED_ACTION("Audio_SoundPause", KVAL_AudioPause(id)); }
void Audio_SoundResume(int32_t id) { GUARDED_ACTION("Audio_SoundResume", KVAL_AudioResume(id)); }
void Audio_SoundPauseAll() { GUARDED_ACTION("Audio_SoundPauseAll", KVAL_AudioPauseAll()); }
void Audio_SoundResumeAll() { GUARDED_ACTION("Audio_SoundResumeAll", KVAL_AudioResumeAll()); }
void Audio_SoundSetGain(int32_t id, float gain, int32_t milliseconds)
{
    GUARDED_ACTION("Audio_SoundSetGain", KVAL_AudioSetGain(id, gain, milliseconds));
}
void Audio_SoundSetPitch(int32_t id, float pitch) { GUARDED_ACTION("Audio_SoundSetPitch", KVAL_AudioSetPitch(id, pitch)); }
void Audio_SoundSetPlaybackPosition(int32_t id, float seconds)
{
    GUARDED_ACTION("Audio_SoundSetPlaybackPosition", KVAL_AudioSetPlaybackPosition(id, seconds));
}
void Audio_EngineSetNumVoices(int32_t count)
{
    GUARDED_ACTION("Audio_EngineSetNumVoices", KVAL_EngineSetNumVoices(count));
}

#define GUARDED_QUERY(entry, type, neutral, call) \
    type out = neutral;                           \
    if (!Guard(entry)) return neutral;            \
    Audio_CheckResult(call);                      \
    return out

bool Audio_SoundIsPlaying(int32_t id) { GUARDED_QUERY("Audio_SoundIsPlaying", bool, false, KVAL_AudioIsPlaying(id, &out)); }
bool Audio_SoundIsPaused(int32_t id) { GUARDED_QUERY("Audio_SoundIsPaused", bool, false, KVAL_AudioIsPaused(id, &out)); }
bool Audio_SoundExists(int32_t id) { GUARDED_QUERY("Audio_SoundExists", bool, false, KVAL_AudioExists(id, &out)); }
float Audio_SoundGetGain(int32_t id) { GUARDED_QUERY("Audio_SoundGetGain", float, 0.0f, KVAL_AudioGetGain(id, &out)); }
float Audio_SoundGetPitch(int32_t id) { GUARDED_QUERY("Audio_SoundGetPitch", float, 1.0f, KVAL_AudioGetPitch(id, &out)); }
float Audio_SoundGetPlaybackPosition(int32_t id)
{
    GUARDED_QUERY("Audio_SoundGetPlaybackPosition", float, 0.0f, KVAL_AudioGetPlaybackPosition(id, &out));
}
float Audio_SoundGetDuration(int32_t id)
{
    GUARDED_QUERY("Audio_SoundGetDuration", float, -1.0f, KVAL_AudioGetDuration(id, &out));
}
int32_t Audio_SoundGetIdFromVoice(int32_t id)
{
    GUARDED_QUERY("Audio_SoundGetIdFromVoice", int32_t, -1, KVAL_AudioGetIdFromVoice(id, &out));
}
const char* Audio_SoundGetName(int32_t id)
{
    const char* out = nullptr;
    if (!Guard("Audio_SoundGetName")) return "<undefined>";
    Audio_CheckResult(KVAL_AudioGetName(id, &out));
    return out ? out : "<undefined>";
}
