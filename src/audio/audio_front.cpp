#include "audio/audio_front.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>
#include <limits>
#include <unordered_set>
#include <mutex>
#include <string>

#include "audio/audio_hooks.h"
#include "audio/kval/hooks.h"
#include "data/data_file/data_file_layout.h"
#include "data/files/file_sandbox.h"
#include "runtime/memory_manager.h"
#include "runtime/console.h"
#include "runtime/error.h"
#include "runtime/runner_hooks.h"

namespace {

enum State { kNotStarted = 0, kRunning = 1, kShutDown = 2 };

bool s_disabled = false;
int s_state = kNotStarted;
bool s_throwOnError = true;
AudioEndSink s_endSink = nullptr;
AudioGroupLoadedSink s_groupSink = nullptr;
// Streamed sounds whose file was found once.
std::unordered_set<int32_t> s_streamedSounds;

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

// Group file blocks the library handed back (unloaded groups, freed sounds).
void FreeReleasedGroupData()
{
    const uint8_t* block = nullptr;
    while (KVAL_GroupGetNextDataToFree(&block) == 0)
        MemoryManager_Free(const_cast<uint8_t*>(block));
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
void Audio_SetGroupLoadedSink(AudioGroupLoadedSink sink) { s_groupSink = sink; }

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
    // The hooks in the library's order: allocator, files (the library's own),
    // log, mutexes, threads.
    Audio_CheckResult(AudioHooks_InstallAllocator());
    KVAL_LogHook log{LogHook};
    Audio_CheckResult(KVAL_SetLogHook(&log));
    Audio_CheckResult(AudioHooks_InstallMutexes());
    Audio_CheckResult(AudioHooks_InstallThreads());
    Audio_CheckResult(KVAL_Init());
    s_state = kRunning;
}

void Audio_Quit()
{
    if (s_state == kShutDown || s_disabled) return;
    if (!Guard("Audio_Quit")) return;
    Audio_CheckResult(KVAL_Quit());
    s_state = kShutDown;
    FreeReleasedGroupData();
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
    if (!Guard("Audio_TickGroups")) return;
    int32_t group = -1;
    while (KVAL_GroupGetNextLoaded(&group) == 0)
        if (s_groupSink) s_groupSink(group);
    FreeReleasedGroupData();
}

void Audio_SubTick()
{
    if (!Guard("Audio_SubTick")) return;
    Audio_CheckResult(KVAL_SubTick());
}

void Audio_FreeSounds()
{
    if (s_state != kRunning) KVAL_FreeAssets();
    FreeReleasedGroupData();
    // The next game's sounds take these ids again; their files are looked
    // for anew.
    s_streamedSounds.clear();
}

bool Audio_RegisterSound(const AudioAssetDesc& desc)
{
    if (s_disabled) return false;
    int32_t index = -1;
    Audio_CheckResult(KVAL_AudioCreate(&desc, &index));
    // A sound made in the slot of a freed one has not been found yet.
    s_streamedSounds.erase(index);
    return true;
}

bool Audio_SetSoundData(int32_t index, const uint8_t* data, uint32_t size)
{
    if (s_disabled) return false;
    Audio_CheckResult(KVAL_AudioSetData(index, data, size));
    return true;
}

bool Audio_RegisterGroup(const char* name, const char* fileName)
{
    if (s_disabled) return false;
    int32_t id = -1;
    Audio_CheckResult(KVAL_GroupCreate(name, fileName, &id));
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
    // A sound streamed from its own file: the file is looked for on its first
    // play only; a missing one fails every play.
    const char* path = nullptr;
    Audio_CheckResult(KVAL_AudioGetFilePath(params.soundId, &path));
    if (path && *path && !s_streamedSounds.contains(params.soundId)) {
        if (!File_ExistsUtf8(path)) {
            Audio_ReportError("Failed to find streamed sound with path '%s'\n", path);
            return -1;
        }
        s_streamedSounds.insert(params.soundId);
    }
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

// ---- audio groups ---------------------------------------------------------

namespace {

uint32_t ReadU32(const uint8_t* at)
{
    return uint32_t{at[0]} | uint32_t{at[1]} << 8 | uint32_t{at[2]} << 16 | uint32_t{at[3]} << 24;
}

}  // namespace

bool Audio_HandOverGroupFile(int32_t group, const char* fileName, uint8_t* block, uint32_t length)
{
    uint32_t tag = length >= 16 ? ReadU32(block + 8) : 0;
    uint32_t size = length >= 16 ? ReadU32(block + 12) : 0;
    bool valid = size != 0 && tag == DataLayout::Tag("AUDO") && uint64_t{16} + size <= length && size >= 4;
    std::vector<std::pair<const uint8_t*, uint32_t>> entries;
    if (valid) {
        const uint64_t chunkEnd = uint64_t{16} + size;
        uint32_t count = ReadU32(block + 16);
        valid = uint64_t{20} + uint64_t{count} * 4 <= chunkEnd;
        for (uint32_t i = 0; valid && i < count; ++i) {
            uint32_t offset = ReadU32(block + 20 + uint64_t{i} * 4);
            if (offset == 0) {
                entries.emplace_back(nullptr, 0);
                continue;
            }
            valid = offset >= 20 && uint64_t{offset} + 4 <= chunkEnd;
            if (!valid) break;
            uint32_t bytes = ReadU32(block + offset);
            valid = uint64_t{offset} + 4 + bytes <= chunkEnd;
            entries.emplace_back(block + offset + 4, bytes);
        }
    }
    if (!valid) {
        g_pMainConsole->Output("Format error loading %s, id=%08x, size=%08x\n", fileName, tag, size);
        MemoryManager_Free(block);
        return false;
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        if (!entries[i].first) continue;
        // An entry no sound of the group names is left unused.
        KVAL_GroupSetAssetData(group, static_cast<int32_t>(i), entries[i].first, entries[i].second);
    }
    // A refused load never completes: its block is not the library's then.
    if (Audio_CheckResult(KVAL_GroupLoad(group, block)) != 0) {
        MemoryManager_Free(block);
        return false;
    }
    return true;
}

bool Audio_GroupLoad(int32_t group)
{
    if (!Guard("Audio_GroupLoad")) return false;
    int32_t count = 0;
    if (Audio_CheckResult(KVAL_GroupGetCount(&count)) != 0 || group <= 0 || group >= count) return false;
    int32_t state = 0;
    if (Audio_CheckResult(KVAL_GroupGetState(group, &state)) != 0) return false;
    if (state != kGroupUnloaded) {
        static const char* const kStates[] = {"", "currently loading", "already loaded", "currently unloading"};
        const char* name = "";
        KVAL_GroupGetName(group, &name);
        g_pDebugConsole->Output("audio_group_load() -> Group '%s' is %s\n", name,
                                state >= 1 && state <= 3 ? kStates[state] : "in an unknown state");
        return false;
    }
    const char* fileName = "";
    KVAL_GroupGetFileName(group, &fileName);
    std::string file = fileName;
    int32_t length = 0;
    char* block = File_LoadFromBundle(file.c_str(), &length);
    if (!block) {
        g_pMainConsole->Output("Failed to load %s\n", file.c_str());
        return false;
    }
    return Audio_HandOverGroupFile(group, file.c_str(), reinterpret_cast<uint8_t*>(block), static_cast<uint32_t>(length));
}

bool Audio_GroupUnload(int32_t group)
{
    if (!Guard("Audio_GroupUnload")) return false;
    return Audio_CheckResult(KVAL_GroupUnload(group)) == 0;
}

bool Audio_GroupIsLoaded(int32_t group)
{
    if (!Guard("Audio_GroupIsLoaded")) return false;
    int32_t state = kGroupUnloaded;
    if (Audio_CheckResult(KVAL_GroupGetState(group, &state)) != 0) return false;
    return state == kGroupLoaded;
}

double Audio_GroupGetLoadProgress(int32_t group)
{
    GUARDED_QUERY("Audio_GroupGetLoadProgress", double, 0.0, KVAL_GroupGetLoadProgress(group, &out));
}

std::string Audio_GroupGetName(int32_t group)
{
    if (!Guard("Audio_GroupGetName")) return "<undefined>";
    const char* name = nullptr;
    Audio_CheckResult(KVAL_GroupGetName(group, &name));
    return name && *name ? name : "<undefined>";
}

std::vector<int32_t> Audio_GroupGetAssetIds(int32_t group)
{
    std::vector<int32_t> ids;
    if (!Guard("Audio_GroupGetAssetIds")) return ids;
    int32_t count = 0;
    if (Audio_CheckResult(KVAL_GroupGetNumAssets(group, &count)) != 0 || count <= 0) return ids;
    ids.resize(static_cast<size_t>(count));
    if (Audio_CheckResult(KVAL_GroupGetAssetIds(group, ids.data())) != 0) ids.clear();
    return ids;
}

void Audio_GroupSetGain(int32_t group, float gain, int32_t milliseconds)
{
    GUARDED_ACTION("Audio_GroupSetGain", KVAL_GroupSetGain(group, gain, milliseconds));
}
float Audio_GroupGetGain(int32_t group) { GUARDED_QUERY("Audio_GroupGetGain", float, 0.0f, KVAL_GroupGetGain(group, &out)); }
void Audio_GroupStopAll(int32_t group) { GUARDED_ACTION("Audio_GroupStopAll", KVAL_GroupStopAll(group)); }

int32_t Audio_SoundGetGroupId(int32_t id)
{
    uint32_t group = 0;
    if (!Guard("Audio_SoundGetGroupId")) return -1;
    if (Audio_CheckResult(KVAL_AudioGetGroupId(id, &group)) != 0) return -1;
    return static_cast<int32_t>(group);
}

bool Audio_EngineIsAvailable()
{
    GUARDED_QUERY("Audio_EngineIsAvailable", bool, false, KVAL_EngineIsAvailable(&out));
}

bool Audio_SystemAvailable() { return !s_disabled && Audio_EngineIsAvailable(); }

void Audio_LoopSetState(int32_t id, bool loops) { GUARDED_ACTION("Audio_LoopSetState", KVAL_LoopSetState(id, loops)); }
bool Audio_LoopGetState(int32_t id) { GUARDED_QUERY("Audio_LoopGetState", bool, false, KVAL_LoopGetState(id, &out)); }
void Audio_LoopSetStart(int32_t id, double seconds)
{
    GUARDED_ACTION("Audio_LoopSetStart", KVAL_LoopSetStart(id, seconds));
}
double Audio_LoopGetStart(int32_t id) { GUARDED_QUERY("Audio_LoopGetStart", double, 0.0, KVAL_LoopGetStart(id, &out)); }
void Audio_LoopSetEnd(int32_t id, double seconds) { GUARDED_ACTION("Audio_LoopSetEnd", KVAL_LoopSetEnd(id, seconds)); }
double Audio_LoopGetEnd(int32_t id) { GUARDED_QUERY("Audio_LoopGetEnd", double, 0.0, KVAL_LoopGetEnd(id, &out)); }
void Audio_SoundSetListenerMask(int32_t id, uint32_t mask)
{
    GUARDED_ACTION("Audio_SoundSetListenerMask", KVAL_AudioSetListenerMask(id, mask));
}
uint32_t Audio_SoundGetListenerMask(int32_t id)
{
    GUARDED_QUERY("Audio_SoundGetListenerMask", uint32_t, 0u, KVAL_AudioGetListenerMask(id, &out));
}
int32_t Audio_SoundGetType(int32_t id)
{
    uint32_t type = 0;
    if (!Guard("Audio_SoundGetType")) return -1;
    if (Audio_CheckResult(KVAL_AudioGetType(id, &type)) != 0) return -1;
    return static_cast<int32_t>(type);
}
double Audio_LinToDb(double linear)
{
    GUARDED_QUERY("Audio_LinToDb", double, -std::numeric_limits<double>::infinity(), KVAL_LinToDb(linear, &out));
}
double Audio_DbToLin(double decibels) { GUARDED_QUERY("Audio_DbToLin", double, 0.0, KVAL_DbToLin(decibels, &out)); }
void Audio_EngineSetDebugMode(bool on) { GUARDED_ACTION("Audio_EngineSetDebugMode", KVAL_EngineSetDebugMode(on)); }

namespace {
AudioDebugFlagsSink s_debugFlagsSink = nullptr;
}
void Audio_SetDebugFlagsSink(AudioDebugFlagsSink sink) { s_debugFlagsSink = sink; }
void Audio_SetDebugViewFlags(uint32_t flags)
{
    if (s_debugFlagsSink) s_debugFlagsSink(flags);
}
