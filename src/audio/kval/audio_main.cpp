#include "audio/kval/audio_main.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <cfloat>
#include <cmath>
#include <string>
#include <unordered_map>
#include <vector>

#include "audio/kval/al_context.h"
#include "audio/kval/compressed_stream.h"
#include "audio/kval/decoder.h"
#include "audio/kval/device.h"
#include "audio/kval/emitter.h"
#include "audio/kval/gain_ramp.h"
#include "audio/kval/hooks.h"
#include "audio/kval/library_state.h"
#include "audio/kval/listener.h"
#include "audio/kval/mixer.h"
#include "audio/kval/playback_end_tracker.h"

namespace {

constexpr const char* kFile = "KVAL/src/Audio_Main";
constexpr float kLowestPriority = -3.4028235e38f;

struct AudioGroupRecord {
    std::string name;
    std::string fileName;
    int32_t state = kGroupUnloaded;
    double progress = 0.0;
    GainRamp gain{1.0f};
    // The group file's block while the group is loading or loaded.
    const uint8_t* data = nullptr;
    // Set once the group's sounds are prepared; the tick then finishes the load.
    bool ready = false;
};

struct Core {
    std::vector<AudioNoise*> voices;
    std::vector<AudioAsset*> sounds;
    std::vector<std::string> names;
    std::unordered_map<std::string, int32_t> nameMap;
    // Group ids count from 0 in creation order; group 0 is the data file's own.
    std::vector<std::unique_ptr<AudioGroupRecord>> groups;
    // For the host: groups whose load finished, and file blocks of unloaded
    // groups for it to free.
    std::deque<int32_t> loadedGroups;
    std::deque<const uint8_t*> dataToFree;
    AudioListener* listener = nullptr;
    AudioContext* context = nullptr;
    ALCdevice_struct* device = nullptr;
    bool ownsDevice = false;
    int64_t firstTick = -1;
    bool debugMode = false;
};
Core g_core;
// Ids are never reused, across restarts of the library too.
uint32_t g_nextInstanceId = KVAL_FIRST_INSTANCE_ID;

#define CHECK(step, function) Audio_CheckALError(step, kFile, function, __LINE__)
int32_t Audio_CheckALError(const char* step, const char* file, const char* function, int line)
{
    return KVAL_CheckError(step, file, function, line);
}

int UnknownAsset() { return Audio_SetError(5, "Index did not map to an existing audio asset\n"); }
int UnknownInstance() { return Audio_SetError(6, "Index did not map to an existing sound instance\n"); }
int NullArgument() { return Audio_SetError(3, "A given parameter was nullptr\n"); }

int32_t SourceOf(const AudioNoise* voice) { return Audio_SourceName(voice->sourceIndex); }

int32_t SourceState(const AudioNoise* voice)
{
    int32_t state = 0;
    kvalGetSourcei(SourceOf(voice), KVAL_SOURCE_STATE, &state);
    return state;
}

AudioGroupRecord* FindGroup(int32_t id)
{
    if (id < 0 || static_cast<size_t>(id) >= g_core.groups.size()) return nullptr;
    return g_core.groups[static_cast<size_t>(id)].get();
}

bool GroupLoaded(int32_t group)
{
    if (group == 0) return true;
    AudioGroupRecord* record = FindGroup(group);
    return record && record->state == kGroupLoaded;
}

const char* const kGroupStateNames[] = {"Unloaded", "Loading...", "Loaded", "Unloading..."};

void SetGroupState(int32_t id, AudioGroupRecord* group, int32_t state)
{
    group->state = state;
    KVAL_Log(5, "Audio group %d -> %s\n", id, kGroupStateNames[state & 3]);
    if (state == kGroupLoaded) g_core.loadedGroups.push_back(id);
}

void Prepare(AudioAsset* asset)
{
    if (!asset->data || asset->streamedFromFile) return;
    if (asset->decompressOnLoad) {
        KVAL_Log(4, "Decoding %s...\n", asset->name.c_str());
        QueueBuffer* block = DecodeWholeMemoryStream(asset->data, asset->dataSize);
        int32_t name = 0;
        if (block) {
            name = Buffer_LoadFromQueueBuffer(kvalcGetCurrentContext(), *block);
            FreeDecodedBuffer(block);
        }
        CHECK("Buffering data", "DecodeMemoryStream");
        asset->bufferName = name;
        return;
    }
    if (asset->compressed) return;
    int32_t name = Buffer_CreateFromWaveImage(asset->data, asset->dataSize);
    if (CHECK("Creating buffer from image", "Prepare") != 0 || name <= 0) {
        KVAL_Log(2, "Error: Failed to create AL buffer from file image\n");
        asset->bufferName = -1;
        return;
    }
    asset->bufferName = name;
}

void FreeALBuffer(AudioAsset* asset)
{
    if (asset->bufferName > 0 && kvalIsBuffer(asset->bufferName)) {
        kvalDeleteBuffers(1, &asset->bufferName);
        CHECK("Deleting buffer", "FreeALBuffer");
    }
    asset->bufferName = -1;
}

void ConfigureSource(AudioNoise* voice, const AudioPlayParams& params, const AudioAsset& asset, AudioEmitter* emitter)
{
    const char* fn = "ConfigureSource";
    int32_t source = SourceOf(voice);
    if (voice->streamed) {
        kvalSourcei(source, KVAL_SOURCE_TYPE, KVAL_STREAMING);
        CHECK("Setting source type", fn);
        kvalSourcei(source, KVAL_LOOPING, 0);
        CHECK("Setting source loop state", fn);
        kvalSourcei(source, KVAL_BUFFER, 0);
        CHECK("Setting source buffer", fn);
        kvalSourcei(source, KVAL_SOURCE_NOTIFICATIONS, 0);
        CHECK("Setting buffer notifications", fn);
    } else {
        kvalSourcei(source, KVAL_SOURCE_TYPE, KVAL_STATIC);
        CHECK("Setting source type", fn);
        kvalSourcei(source, KVAL_BUFFER, asset.bufferName > 0 ? asset.bufferName : 0);
        CHECK("Setting source buffer", fn);
        float offset = voice->offset == -1.0f ? asset.defaultStart : voice->offset;
        kvalSourcef(source, KVAL_SEC_OFFSET, offset < 0 ? 0.0f : offset);
        CHECK("Setting source offset", fn);
        kvalSourcei(source, KVAL_LOOPING, params.loop ? 1 : 0);
        CHECK("Setting source loop state", fn);
        kvalSourced(source, KVAL_LOOP_START, voice->loopStart);
        CHECK("Setting source loop start", fn);
        kvalSourced(source, KVAL_LOOP_END, voice->loopEnd);
        CHECK("Setting source loop end", fn);
        kvalSourcei(source, KVAL_SOURCE_NOTIFICATIONS, 0);
        CHECK("Setting buffer notifications", fn);
    }
    kvalSourcef(source, KVAL_GAIN, Noise_GetGain(voice));
    CHECK("Setting source gain", fn);
    kvalSourcef(source, KVAL_PITCH, Noise_GetPitch(voice));
    CHECK("Setting source pitch", fn);
    kvalSourcePtr(source, KVAL_SOURCE_BUS, emitter ? emitter->bus : nullptr);
    CHECK("Setting source bus", fn);
    Context_SetStartListenerMask(voice->listenerMask);
    if (params.mode == 0) {
        kvalSourcef(source, KVAL_MAX_DISTANCE, 100000.0f);
        CHECK("Setting source max distance", fn);
        kvalSourcei(source, KVAL_SOURCE_RELATIVE, 1);
        CHECK("Setting source relativity", fn);
        kvalSource3f(source, KVAL_POSITION, 0, 0, 0);
        CHECK("Setting source position", fn);
        kvalSource3f(source, KVAL_VELOCITY, 0, 0, 0);
        CHECK("Setting source velocity", fn);
    } else if (params.mode == 1) {
        kvalSourcef(source, KVAL_MAX_DISTANCE, params.maxDistance);
        CHECK("Setting source max distance", fn);
        kvalSourcei(source, KVAL_SOURCE_RELATIVE, 0);
        CHECK("Setting source relativity", fn);
        kvalSource3f(source, KVAL_POSITION, params.position[0], params.position[1], params.position[2]);
        CHECK("Setting source position", fn);
        kvalSource3f(source, KVAL_VELOCITY, 0, 0, 0);
        CHECK("Setting source velocity", fn);
        kvalSourcef(source, KVAL_REFERENCE_DISTANCE, params.referenceDistance);
        CHECK("Setting source reference distance", fn);
        kvalSourcef(source, KVAL_ROLLOFF_FACTOR, params.falloffFactor);
        CHECK("Setting source rolloff factor", fn);
        kvalSourcei(source, KVAL_DISTANCE_MODEL, KVAL_INVERSE_DISTANCE);
        CHECK("Setting source distance model", fn);
    }
}

bool StartSoundNoise(AudioAsset* asset, AudioNoise* voice)
{
    int32_t source = SourceOf(voice);
    bool streamed = asset->streamedFromFile || asset->compressed;
    if (streamed) {
        AudioState_AddDecodingTask(DecodingTask_Create(*voice, *asset));
    } else {
        if (asset->bufferName <= 0) return false;
        kvalSourcei(source, KVAL_BUFFER, asset->bufferName);
        CHECK("Setting source buffer name", "Audio_StartSoundNoise");
    }
    kvalSourcePlay(source);
    CHECK("Playing source", "Audio_StartSoundNoise");
    voice->streamed = streamed ? 1 : 0;
    voice->active = 1;
    return true;
}

void ApplyGain(AudioNoise* voice)
{
    if (!voice->active || voice->stopping || voice->sourceIndex < 0) return;
    kvalSourcef(SourceOf(voice), KVAL_GAIN, Noise_GetGain(voice));
    CHECK("Setting source gain", "setGainForNoiseImmediate");
}

void ApplyPitch(AudioNoise* voice)
{
    if (!voice->active || voice->stopping || voice->sourceIndex < 0) return;
    kvalSourcef(SourceOf(voice), KVAL_PITCH, Noise_GetPitch(voice));
    CHECK("Setting source pitch", "KVAL_AudioSetPitch");
}

void DestroyVoices()
{
    for (AudioNoise* voice : g_core.voices) {
        GainRamp_Unlink(&voice->gain);
        delete voice;
    }
    g_core.voices.clear();
}

void HandleFailedDecodingTasks()
{
    DecoderPool* pool = AudioState_Exists() ? AudioState_GetDecoderPool() : nullptr;
    if (!pool) return;
    for (DecodingTask* task : DecoderPool_CollectFinished(pool)) {
        if (task->state == DecodingTask::kFailed) {
            KVAL_Log(2, "Error: %s", task->ErrorText());
            if (AudioNoise* voice = Audio_FindNoiseById(task->voiceId)) {
                if (PlaybackEndTracker* tracker = KVAL_GetTracker()) tracker->MarkStopped(voice->sourceIndex);
                kvalSourceForceStop(SourceOf(voice));
                CHECK("Stopping source", "HandleFailedDecodingTask");
                Audio_ReleaseNoise(voice);
            }
        }
        delete task;
    }
}

}  // namespace

// ---- voices ---------------------------------------------------------------

int Audio_VoiceCount() { return static_cast<int>(g_core.voices.size()); }
AudioNoise* Audio_Voice(int index)
{
    return index >= 0 && index < Audio_VoiceCount() ? g_core.voices[static_cast<size_t>(index)] : nullptr;
}

AudioAsset* Audio_GetAsset(int32_t index)
{
    if (index < 0 || index / 100000 != 0) return nullptr;
    return static_cast<size_t>(index) < g_core.sounds.size() ? g_core.sounds[static_cast<size_t>(index)] : nullptr;
}

int32_t Audio_SoundTableSize() { return static_cast<int32_t>(g_core.sounds.size()); }

AudioNoise* Audio_FindNoiseById(uint32_t id)
{
    for (AudioNoise* voice : g_core.voices)
        if (voice->active && !voice->stopping && voice->id == id) return voice;
    return nullptr;
}

AudioNoise* Audio_FindNoiseForAsset(int32_t index)
{
    for (AudioNoise* voice : g_core.voices)
        if (!voice->stopping && static_cast<int32_t>(voice->soundId) == index) return voice;
    return nullptr;
}

void Audio_ReleaseNoise(AudioNoise* voice)
{
    voice->active = 0;
    voice->stopping = 0;
    if (voice->emitter) {
        Emitter_RemoveVoice(voice->emitter, voice);
        voice->emitter = nullptr;
    }
}

float Noise_GetGain(const AudioNoise* voice)
{
    float gain = voice->gain.Get();
    if (const AudioAsset* asset = Audio_GetAsset(static_cast<int32_t>(voice->soundId))) {
        gain *= asset->gain.Get();
        if (const AudioGroupRecord* group = FindGroup(asset->groupId)) gain *= group->gain.Get();
    }
    if (voice->emitter) gain *= voice->emitter->gain.Get();
    return gain;
}

float Noise_GetPitch(const AudioNoise* voice)
{
    float pitch = voice->pitch;
    if (const AudioAsset* asset = Audio_GetAsset(static_cast<int32_t>(voice->soundId))) pitch *= asset->pitch;
    if (voice->emitter) pitch *= voice->emitter->pitch;
    float upper = voice->streamed ? 4.0f : 256.0f;
    float clipped = std::clamp(pitch, 0.00390625f, upper);
    if (clipped != pitch) {
        KVAL_Log(3, "Warning: Source pitch was clipped to %f\n", static_cast<double>(clipped));
        if (voice->streamed && clipped == 4.0f)
            KVAL_Log(4, "Note: Compressed sounds have a lower pitch limit than uncompressed sounds\n");
    }
    return clipped;
}

bool Audio_NoiseIsPlaying(const AudioNoise* voice)
{
    if (!voice || !voice->active) return false;
    int32_t state = SourceState(voice);
    CHECK("Getting source state", "Audio_NoiseIsPlaying");
    return state == KVAL_PLAYING || state == KVAL_PAUSED || state == KVAL_WAITING;
}

bool Audio_NoiseIsPaused(const AudioNoise* voice)
{
    if (!voice || !voice->active) return false;
    int32_t state = SourceState(voice);
    CHECK("Getting source state", "Audio_NoiseIsPaused");
    if (state == KVAL_PAUSED) return true;
    if (state != KVAL_WAITING) return false;
    int32_t pending = 0;
    kvalGetSourcei(SourceOf(voice), KVAL_RESUME_STATE, &pending);
    CHECK("Getting source pending state", "Audio_NoiseIsPaused");
    return pending == KVAL_PAUSED;
}

void Audio_StopSoundNoise(AudioNoise* voice, bool immediate)
{
    if (!voice || !voice->active) return;
    if (!immediate && voice->stopping) return;
    if (!voice->stopping) {
        if (PlaybackEndTracker* tracker = KVAL_GetTracker()) tracker->MarkStopped(voice->sourceIndex);
        if (voice->streamed) {
            DecoderMessage stop;
            stop.kind = DecoderMessage::kStop;
            AudioState_PostDecoderMessage(voice->id, stop);
        }
    }
    if (immediate) {
        kvalSourceForceStop(SourceOf(voice));
        CHECK("Stopping source", "Audio_StopSoundNoise");
        Audio_ReleaseNoise(voice);
        return;
    }
    uint8_t stopped = 0;
    kvalSourceStop(SourceOf(voice), &stopped);
    CHECK("Fading source", "Audio_StopSoundNoise");
    if (stopped) {
        Audio_ReleaseNoise(voice);
    } else {
        voice->stopping = 1;
        voice->priority = kLowestPriority;
    }
}

AudioNoise* Audio_GetSoundSourceToPlay(int32_t index, float priority)
{
    const AudioAsset* asset = Audio_GetAsset(index);
    if (!asset) return nullptr;
    bool streamed = asset->streamedFromFile || asset->compressed;
    size_t count = g_core.voices.size();
    for (AudioNoise* voice : g_core.voices)
        if (!voice->active && !voice->stopping) return voice;
    if (static_cast<int>(count) < AudioState_GetVoiceCount()) {
        auto* voice = new AudioNoise();
        Noise_Init(voice);
        voice->sourceIndex = static_cast<int32_t>(count);
        g_core.voices.push_back(voice);
        return voice;
    }
    AudioNoise* chosen = nullptr;
    float threshold = priority;
    for (AudioNoise* voice : g_core.voices) {
        if (threshold > voice->priority && (!voice->streamed || streamed)) {
            chosen = voice;
            threshold = voice->priority;
        }
    }
    if (chosen) Audio_StopSoundNoise(chosen, true);
    return chosen;
}

// ---- start-up, tick, shutdown ---------------------------------------------

int KVAL_Init()
{
    if (!kvalcGetCurrentContext()) {
        g_core.device = kvalcOpenDevice(nullptr);
        g_core.context = kvalcCreateContext(g_core.device, nullptr);
        kvalcMakeContextCurrent(g_core.context);
        g_core.ownsDevice = true;
    }
    if (!AudioState_Exists()) {
        AudioState_GetOrCreate();
        AudioState_SetVoiceCount(KVAL_DEFAULT_VOICES);
    }
    if (!KVAL_GetMixer()) KVAL_CreateMixer();
    if (!g_core.listener) g_core.listener = new AudioListener();
    Audio_CreateSources(AudioState_GetVoiceCount());
    kvalDistanceModel(KVAL_INVERSE_DISTANCE);
    CHECK("Setting distance model", "KVAL_Init");
    g_core.listener->SetPosition(0, 0, 0);
    g_core.listener->SetOrientation(0, 0, 1, 0, 1, 0);
    for (AudioAsset* asset : g_core.sounds)
        if (asset && asset->groupId == 0) Prepare(asset);
    if (!KVAL_GetTracker()) KVAL_CreateTracker();
    return 0;
}

namespace {
void TickGroups();
}

int KVAL_Tick()
{
    KVAL_HandleDeviceChange();
    if (PlaybackEndTracker* tracker = KVAL_GetTracker()) tracker->Drain();
    for (AudioNoise* voice : g_core.voices) {
        if (!voice->active) continue;
        if (SourceState(voice) == KVAL_STOPPED) Audio_ReleaseNoise(voice);
    }
    int64_t now = KVAL_Now();
    if (g_core.firstTick < 0) g_core.firstTick = now;
    KVAL_SetTickTime(now);
    if (g_core.listener) g_core.listener->Update();
    HandleFailedDecodingTasks();
    GainRamp_UpdateAll();
    TickGroups();
    for (AudioNoise* voice : g_core.voices) {
        if (!voice->active || voice->stopping) continue;
        kvalSourcef(SourceOf(voice), KVAL_GAIN, Noise_GetGain(voice));
        CHECK("Setting source gain", "KVAL_Tick");
    }
    return 0;
}

// Streams take their commands on the decoding workers' own step; nothing is
// applied on the main thread.
// The decoding workers apply queued stream messages on their own step; the
// sub-tick only wakes them, so that nothing runs on the main thread.
int KVAL_SubTick()
{
    DecoderPool_Wake(AudioState_GetDecoderPool());
    return 0;
}

int KVAL_Quit()
{
    KVAL_AudioStopAll(true);
    if (g_core.ownsDevice && g_core.device) g_core.device->StopOutput();
    Audio_DeleteSources();
    AudioState_Destroy();
    if (g_core.ownsDevice) {
        kvalcMakeContextCurrent(nullptr);
        kvalcDestroyContext(g_core.context);
        kvalcCloseDevice(g_core.device);
    }
    g_core.context = nullptr;
    g_core.device = nullptr;
    g_core.ownsDevice = false;
    delete g_core.listener;
    g_core.listener = nullptr;
    KVAL_FreeAssets();
    DestroyVoices();
    KVAL_DestroyMixer();
    KVAL_DestroyTracker();
    g_core.firstTick = -1;
    return 0;
}

int KVAL_FreeAssets()
{
    // The file blocks of groups still loaded go back to the host with the
    // rest of the game's data.
    for (auto& group : g_core.groups) {
        if (group->data) g_core.dataToFree.push_back(group->data);
        GainRamp_Unlink(&group->gain);
    }
    g_core.groups.clear();
    g_core.loadedGroups.clear();
    for (AudioAsset* asset : g_core.sounds) {
        if (!asset) continue;
        if (kvalcGetCurrentContext()) FreeALBuffer(asset);
        GainRamp_Unlink(&asset->gain);
        delete asset;
    }
    g_core.sounds.clear();
    g_core.names.clear();
    g_core.nameMap.clear();
    return 0;
}

int KVAL_EngineSetNumVoices(int count)
{
    count = std::max(count, 0);
    if (count == AudioState_GetVoiceCount()) return 0;
    KVAL_Log(4, "Setting audio channel count to %d\n", count);
    KVAL_AudioStopAll(true);
    AudioState_SetVoiceCount(count);
    Audio_DeleteSources();
    DestroyVoices();
    if (PlaybackEndTracker* tracker = KVAL_GetTracker()) tracker->Flush();
    Audio_CreateSources(count);
    return 0;
}

// ---- assets ---------------------------------------------------------------

int KVAL_AudioCreate(const AudioAssetDesc* desc, int32_t* index)
{
    if (!desc || !index) return NullArgument();
    auto* asset = new AudioAsset();
    asset->name = desc->name ? desc->name : "";
    if (desc->path) asset->path = desc->path;
    asset->gain.Set(desc->gain, 0);
    asset->indexInGroup = desc->indexInGroup;
    asset->bufferName = 0;
    asset->duration = desc->duration;
    asset->groupId = desc->groupId;
    int32_t kind = desc->kind;
    if (kind < 100) {
        asset->streamedFromFile = asset->compressed = kind > 0;
    } else if (kind == 100) {
        asset->streamedFromFile = asset->compressed = true;
    } else if (kind == 102) {
        asset->compressed = true;
    } else if (kind == 103) {
        asset->decompressOnLoad = true;
    } else if (kind == 104) {
        asset->hidden = true;
    }
    auto slot = std::find(g_core.sounds.begin(), g_core.sounds.end(), nullptr);
    int32_t at;
    if (slot != g_core.sounds.end()) {
        at = static_cast<int32_t>(slot - g_core.sounds.begin());
        if (!g_core.names[static_cast<size_t>(at)].empty()) {
            GainRamp_Unlink(&asset->gain);
            delete asset;
            return Audio_SetError(1, "Audio index already contains asset data\n");
        }
        *slot = asset;
        g_core.names[static_cast<size_t>(at)] = asset->name;
    } else {
        at = static_cast<int32_t>(g_core.sounds.size());
        g_core.sounds.push_back(asset);
        g_core.names.push_back(asset->name);
    }
    g_core.nameMap.emplace(asset->name, at);
    *index = at;
    return 0;
}

int KVAL_AudioSetData(int32_t index, const uint8_t* data, uint32_t size)
{
    AudioAsset* asset = Audio_GetAsset(index);
    if (!asset) return UnknownAsset();
    FreeALBuffer(asset);
    asset->data = data;
    asset->dataSize = size;
    if (kvalcGetCurrentContext() && GroupLoaded(asset->groupId)) Prepare(asset);
    return 0;
}

int KVAL_Find(const char* name, int32_t* index)
{
    if (!name || !index) return NullArgument();
    auto it = g_core.nameMap.find(name);
    if (it == g_core.nameMap.end()) return Audio_SetError(7, "Name did not map to an existing audio asset\n");
    *index = it->second;
    return 0;
}

namespace {
// The asset an id names: an asset index, or the asset of a sound instance.
int AssetOf(int32_t id, AudioAsset** asset)
{
    if (id >= KVAL_INSTANCE_BASE) {
        AudioNoise* voice = Audio_FindNoiseById(static_cast<uint32_t>(id));
        if (!voice) return UnknownInstance();
        *asset = Audio_GetAsset(static_cast<int32_t>(voice->soundId));
        if (!*asset) return Audio_SetError(1, "Sound instance did not map to a valid audio asset\n");
        return 0;
    }
    *asset = Audio_GetAsset(id);
    return *asset ? 0 : UnknownAsset();
}
}  // namespace

int KVAL_AudioGetName(int32_t id, const char** name)
{
    if (!name) return NullArgument();
    AudioAsset* asset = nullptr;
    if (int code = AssetOf(id, &asset)) return code;
    *name = asset->name.empty() ? nullptr : asset->name.c_str();
    return 0;
}

int KVAL_AudioGetFilePath(int32_t id, const char** path)
{
    if (!path) return NullArgument();
    *path = nullptr;
    AudioAsset* asset = Audio_GetAsset(id);
    if (asset && asset->streamedFromFile && !asset->path.empty()) *path = asset->path.c_str();
    return 0;
}

int KVAL_AudioGetDuration(int32_t id, float* duration)
{
    if (!duration) return NullArgument();
    AudioAsset* asset = nullptr;
    if (int code = AssetOf(id, &asset)) return code;
    *duration = asset->duration;
    return 0;
}

int KVAL_AudioGetGroupId(int32_t id, uint32_t* group)
{
    if (!group) return NullArgument();
    AudioAsset* asset = nullptr;
    if (int code = AssetOf(id, &asset)) return code;
    *group = static_cast<uint32_t>(asset->groupId);
    return 0;
}

int KVAL_AudioGetCount(int32_t* count)
{
    if (!count) return NullArgument();
    *count = static_cast<int32_t>(
        std::count_if(g_core.sounds.begin(), g_core.sounds.end(), [](AudioAsset* a) { return a && !a->hidden; }));
    return 0;
}

int KVAL_AudioList(int32_t* out)
{
    if (!out) return NullArgument();
    for (size_t i = 0; i < g_core.sounds.size(); ++i)
        if (g_core.sounds[i] && !g_core.sounds[i]->hidden) *out++ = static_cast<int32_t>(i);
    return 0;
}

// ---- instances ------------------------------------------------------------

int KVAL_AudioPlay(const AudioPlayParams* params, int32_t* id)
{
    if (!params || !id) return NullArgument();
    *id = -1;
    AudioAsset* asset = Audio_GetAsset(params->soundId);
    if (!asset) return 0;
    if (!GroupLoaded(asset->groupId)) {
        KVAL_Log(2, "Error: Audio group for %s (%d) is not loaded\n", asset->name.c_str(), asset->groupId);
        return 0;
    }
    if (params->mode == 2) {
        // No emitter table yet: every emitter index is unknown.
        KVAL_Log(2, "Error: No emitter found for index %d\n", params->emitterIndex);
        return 0;
    }
    float priority = static_cast<float>(params->priority);
    AudioNoise* voice = Audio_GetSoundSourceToPlay(params->soundId, priority);
    if (!voice) return 0;
    voice->streamed = (asset->streamedFromFile || asset->compressed) ? 1 : 0;
    voice->stopping = 0;
    voice->id = g_nextInstanceId++;
    voice->soundId = static_cast<uint32_t>(params->soundId);
    voice->priority = priority;
    voice->loop = params->loop ? 1 : 0;
    voice->gain.Set(static_cast<float>(params->gain), 0);
    voice->offset = static_cast<float>(params->offset);
    voice->pitch = static_cast<float>(params->pitch);
    voice->listenerMask = params->listenerMask;
    voice->emitter = nullptr;
    voice->loopStart = asset->loopStart;
    voice->loopEnd = asset->loopEnd;
    ConfigureSource(voice, *params, *asset, nullptr);
    if (!StartSoundNoise(asset, voice)) return 0;
    if (PlaybackEndTracker* tracker = KVAL_GetTracker()) tracker->Add(voice->sourceIndex, voice->id, voice->soundId);
    *id = static_cast<int32_t>(voice->id);
    return 0;
}

int KVAL_AudioStop(int32_t id)
{
    if (id >= KVAL_INSTANCE_BASE) {
        Audio_StopSoundNoise(Audio_FindNoiseById(static_cast<uint32_t>(id)), false);
        return 0;
    }
    for (AudioNoise* voice : g_core.voices)
        if (voice->active && static_cast<int32_t>(voice->soundId) == id) Audio_StopSoundNoise(voice, false);
    return 0;
}

int KVAL_AudioStopAll(bool immediate)
{
    for (AudioNoise* voice : g_core.voices) Audio_StopSoundNoise(voice, immediate);
    return 0;
}

namespace {
template <typename Action>
int ForVoices(int32_t id, Action action)
{
    if (id >= KVAL_INSTANCE_BASE) {
        AudioNoise* voice = Audio_FindNoiseById(static_cast<uint32_t>(id));
        if (!voice) return UnknownInstance();
        action(voice);
        return 0;
    }
    if (id < 0) return UnknownInstance();
    for (AudioNoise* voice : g_core.voices)
        if (voice->active && !voice->stopping && static_cast<int32_t>(voice->soundId) == id) action(voice);
    return 0;
}

void PauseNoise(AudioNoise* voice)
{
    kvalSourcePause(SourceOf(voice));
    CHECK("Pausing source", "Audio_PauseSoundNoise");
}

void ResumeNoise(AudioNoise* voice)
{
    Context_SetStartListenerMask(voice->listenerMask);
    kvalSourcePlay(SourceOf(voice));
    CHECK("Getting source state", "Audio_ResumeSoundNoise");
}
}  // namespace

int KVAL_AudioPause(int32_t id) { return ForVoices(id, PauseNoise); }
int KVAL_AudioResume(int32_t id) { return ForVoices(id, ResumeNoise); }

int KVAL_AudioPauseAll()
{
    for (AudioNoise* voice : g_core.voices)
        if (voice->active && !voice->stopping) PauseNoise(voice);
    return 0;
}

int KVAL_AudioResumeAll()
{
    for (AudioNoise* voice : g_core.voices)
        if (voice->active && !voice->stopping) ResumeNoise(voice);
    return 0;
}

int KVAL_AudioIsPlaying(int32_t id, bool* playing)
{
    if (!playing) return NullArgument();
    *playing = false;
    if (id >= KVAL_INSTANCE_BASE) {
        *playing = Audio_NoiseIsPlaying(Audio_FindNoiseById(static_cast<uint32_t>(id)));
        return 0;
    }
    for (AudioNoise* voice : g_core.voices)
        if (!voice->stopping && static_cast<int32_t>(voice->soundId) == id && Audio_NoiseIsPlaying(voice))
            *playing = true;
    return 0;
}

int KVAL_AudioIsPaused(int32_t id, bool* paused)
{
    if (!paused) return NullArgument();
    *paused = false;
    if (id >= KVAL_INSTANCE_BASE) {
        AudioNoise* voice = Audio_FindNoiseById(static_cast<uint32_t>(id));
        if (!voice) return UnknownInstance();
        *paused = Audio_NoiseIsPaused(voice);
        return 0;
    }
    for (AudioNoise* voice : g_core.voices)
        if (!voice->stopping && static_cast<int32_t>(voice->soundId) == id && Audio_NoiseIsPaused(voice))
            *paused = true;
    return 0;
}

int KVAL_AudioExists(int32_t id, bool* exists)
{
    if (!exists) return NullArgument();
    if (id >= KVAL_INSTANCE_BASE)
        *exists = Audio_NoiseIsPlaying(Audio_FindNoiseById(static_cast<uint32_t>(id)));
    else
        *exists = Audio_GetAsset(id) != nullptr;
    return 0;
}

int KVAL_AudioSetGain(int32_t id, float gain, int32_t milliseconds)
{
    gain = std::max(gain, 0.0f);
    if (id < KVAL_INSTANCE_BASE) {
        AudioAsset* asset = Audio_GetAsset(id);
        if (!asset) return UnknownAsset();
        asset->gain.Set(gain, static_cast<float>(milliseconds));
        if (milliseconds == 0)
            for (AudioNoise* voice : g_core.voices)
                if (static_cast<int32_t>(voice->soundId) == id) ApplyGain(voice);
        return 0;
    }
    AudioNoise* voice = Audio_FindNoiseById(static_cast<uint32_t>(id));
    if (!voice) return UnknownInstance();
    voice->gain.Set(gain, static_cast<float>(milliseconds));
    if (milliseconds == 0) ApplyGain(voice);
    return 0;
}

namespace {

// A property read from an asset (id below the instance base) or a playing
// voice, with the errors every such getter gives.
template <class FromAsset, class FromVoice>
int ReadAssetOrVoice(int32_t id, float* out, FromAsset fromAsset, FromVoice fromVoice)
{
    if (!out) return NullArgument();
    if (id < KVAL_INSTANCE_BASE) {
        AudioAsset* asset = Audio_GetAsset(id);
        if (!asset) return UnknownAsset();
        *out = fromAsset(*asset);
        return 0;
    }
    AudioNoise* voice = Audio_FindNoiseById(static_cast<uint32_t>(id));
    if (!voice) return UnknownInstance();
    *out = fromVoice(*voice);
    return 0;
}

}  // namespace

int KVAL_AudioGetGain(int32_t id, float* gain)
{
    return ReadAssetOrVoice(id, gain, [](AudioAsset& a) { return a.gain.Get(); },
                            [](AudioNoise& v) { return v.gain.Get(); });
}

int KVAL_AudioSetPitch(int32_t id, float pitch)
{
    pitch = std::max(pitch, FLT_MIN);
    if (id < KVAL_INSTANCE_BASE) {
        AudioAsset* asset = Audio_GetAsset(id);
        if (!asset) return UnknownAsset();
        asset->pitch = pitch;
        for (AudioNoise* voice : g_core.voices)
            if (static_cast<int32_t>(voice->soundId) == id) ApplyPitch(voice);
        return 0;
    }
    AudioNoise* voice = Audio_FindNoiseById(static_cast<uint32_t>(id));
    if (!voice) return UnknownInstance();
    voice->pitch = pitch;
    ApplyPitch(voice);
    return 0;
}

int KVAL_AudioGetPitch(int32_t id, float* pitch)
{
    return ReadAssetOrVoice(id, pitch, [](AudioAsset& a) { return a.pitch; }, [](AudioNoise& v) { return v.pitch; });
}

int KVAL_AudioGetPlaybackPosition(int32_t id, float* seconds)
{
    if (!seconds) return NullArgument();
    if (id >= 0 && id < KVAL_INSTANCE_BASE) {
        AudioAsset* asset = Audio_GetAsset(id);
        if (!asset) return UnknownAsset();
        *seconds = asset->defaultStart;
        return 0;
    }
    AudioNoise* voice = id < 0 ? nullptr : Audio_FindNoiseById(static_cast<uint32_t>(id));
    if (!voice) return UnknownInstance();
    AudioAsset* asset = Audio_GetAsset(static_cast<int32_t>(voice->soundId));
    if (!asset) return Audio_SetError(1, "Sound instance did not map to a valid audio asset\n");
    int32_t state = SourceState(voice);
    CHECK("Getting source state", "KVAL_AudioGetPlaybackPosition");
    if (state == KVAL_WAITING) {
        *seconds = voice->offset == -1.0f ? asset->defaultStart : voice->offset;
        return 0;
    }
    kvalGetSourcef(SourceOf(voice), KVAL_SEC_OFFSET, seconds);
    CHECK("Getting source offset", "KVAL_AudioGetPlaybackPosition");
    return 0;
}

int KVAL_AudioSetPlaybackPosition(int32_t id, float seconds)
{
    seconds = std::max(seconds, 0.0f);
    if (id < KVAL_INSTANCE_BASE) {
        AudioAsset* asset = Audio_GetAsset(id);
        if (!asset) return UnknownAsset();
        if (!(seconds < asset->duration))
            return Audio_SetError(7, "Audio playback position cannot be greater than its duration\n");
        asset->defaultStart = seconds;
        return 0;
    }
    AudioNoise* voice = Audio_FindNoiseById(static_cast<uint32_t>(id));
    if (!voice) return UnknownInstance();
    AudioAsset* asset = Audio_GetAsset(static_cast<int32_t>(voice->soundId));
    if (!asset) return Audio_SetError(1, "Sound instance did not map to a valid audio asset\n");
    voice->offset = seconds;
    if (voice->streamed) {
        kvalSourceFlush(SourceOf(voice));
        CHECK("Invalidating source buffers", "KVAL_AudioSetPlaybackPosition");
        DecoderMessage seek;
        seek.kind = DecoderMessage::kSeek;
        seek.value.seconds = seconds;
        AudioState_PostDecoderMessage(voice->id, seek);
    } else {
        kvalSourcef(SourceOf(voice), KVAL_SEC_OFFSET, seconds);
        CHECK("Setting source offset", "KVAL_AudioSetPlaybackPosition");
    }
    return 0;
}

int KVAL_AudioGetIdFromVoice(int32_t id, int32_t* asset)
{
    if (!asset) return NullArgument();
    AudioNoise* voice = id < KVAL_INSTANCE_BASE ? nullptr : Audio_FindNoiseById(static_cast<uint32_t>(id));
    if (!voice) return UnknownInstance();
    *asset = static_cast<int32_t>(voice->soundId);
    return 0;
}

int KVAL_AudioSetListenerMask(int32_t id, uint32_t mask)
{
    AudioNoise* voice = id < KVAL_INSTANCE_BASE ? nullptr : Audio_FindNoiseById(static_cast<uint32_t>(id));
    if (!voice) return UnknownInstance();
    voice->listenerMask = mask;
    kvalSourceListenerMask(SourceOf(voice), mask);
    CHECK("Setting source listener mask", "KVAL_AudioSetListenerMask");
    return 0;
}

int KVAL_AudioGetListenerMask(int32_t id, uint32_t* mask)
{
    if (!mask) return NullArgument();
    if (id < KVAL_INSTANCE_BASE) return 0;
    AudioNoise* voice = Audio_FindNoiseById(static_cast<uint32_t>(id));
    if (!voice) return UnknownInstance();
    *mask = voice->listenerMask;
    return 0;
}

int KVAL_AudioGetType(int32_t id, uint32_t* type)
{
    if (!type) return NullArgument();
    AudioAsset* asset = Audio_GetAsset(id);
    if (!asset) return UnknownAsset();
    *type = asset->streamedFromFile ? 1 : 0;
    return 0;
}

int KVAL_LoopGetState(int32_t id, bool* loops)
{
    if (!loops) return NullArgument();
    AudioNoise* voice = id < KVAL_INSTANCE_BASE ? nullptr : Audio_FindNoiseById(static_cast<uint32_t>(id));
    if (!voice) return UnknownInstance();
    *loops = voice->loop != 0;
    return 0;
}

int KVAL_LoopSetState(int32_t id, bool loops)
{
    AudioNoise* voice = id < KVAL_INSTANCE_BASE ? nullptr : Audio_FindNoiseById(static_cast<uint32_t>(id));
    if (!voice) return UnknownInstance();
    voice->loop = loops ? 1 : 0;
    if (!voice->streamed) {
        kvalSourcei(SourceOf(voice), KVAL_LOOPING, loops ? 1 : 0);
        CHECK("Setting source loop state", "KVAL_LoopSetState");
    }
    return 0;
}

namespace {
void SetAssetLoopStart(AudioAsset* asset, double t)
{
    if (t < 0) {
        asset->loopStart = 0;
        KVAL_Log(3, "Warning: Loop start was clipped to %f as it cannot be negative (%f)\n", 0.0, t);
        return;
    }
    double limit = asset->duration < 0 ? 0.0 : (asset->loopEnd > 0 ? asset->loopEnd : asset->duration);
    if (t > limit) {
        asset->loopStart = limit;
        KVAL_Log(3, "Warning: Loop start (%f) was clipped to %f as it cannot be greater than the loop end (%f)\n", t,
                 limit, limit);
        return;
    }
    asset->loopStart = t;
}

void SetAssetLoopEnd(AudioAsset* asset, double t)
{
    double lower = t <= 0 ? 0.0 : asset->loopStart;
    double upper = asset->duration > 0 ? asset->duration : 0.0;
    if (asset->duration < 0) KVAL_Log(3, "Warning: Asset duration is not currently known - using %f\n", 0.0);
    if (t < lower) {
        asset->loopEnd = lower;
        KVAL_Log(3, "Warning: Loop end (%f) was clipped to %f as it cannot be less than the loop start (%f)\n", t,
                 lower, lower);
    } else if (t > upper) {
        asset->loopEnd = upper;
        KVAL_Log(3, "Warning: Loop end (%f) was clipped to %f as it cannot be greater than the duration\n", t, upper);
    } else {
        asset->loopEnd = t;
    }
}

void ApplyLoopPoints(AudioNoise* voice)
{
    if (!voice->active || voice->streamed) return;
    kvalSourced(SourceOf(voice), KVAL_LOOP_START, voice->loopStart);
    CHECK("Setting source loop start", "KVAL_LoopSet");
    kvalSourced(SourceOf(voice), KVAL_LOOP_END, voice->loopEnd);
    CHECK("Setting source loop end", "KVAL_LoopSet");
}

// Loop start (end = false) or end of an asset and its voices, or of one instance.
int SetLoopPoint(int32_t id, double t, bool end)
{
    if (id < KVAL_INSTANCE_BASE) {
        AudioAsset* asset = Audio_GetAsset(id);
        if (!asset) return UnknownAsset();
        if (asset->duration <= 0) return Audio_SetError(1, "Audio asset did not have a valid duration\n");
        end ? SetAssetLoopEnd(asset, t) : SetAssetLoopStart(asset, t);
        for (AudioNoise* voice : g_core.voices) {
            if (static_cast<int32_t>(voice->soundId) != id) continue;
            (end ? voice->loopEnd : voice->loopStart) = end ? asset->loopEnd : asset->loopStart;
            ApplyLoopPoints(voice);
        }
        return 0;
    }
    AudioNoise* voice = Audio_FindNoiseById(static_cast<uint32_t>(id));
    if (!voice) return UnknownInstance();
    if (!Audio_GetAsset(static_cast<int32_t>(voice->soundId)))
        return Audio_SetError(1, "Sound instance did not map to a valid audio asset\n");
    (end ? voice->loopEnd : voice->loopStart) = t;
    ApplyLoopPoints(voice);
    return 0;
}

int GetLoopPoint(int32_t id, double* t, bool end)
{
    if (!t) return NullArgument();
    if (id < KVAL_INSTANCE_BASE) {
        AudioAsset* asset = Audio_GetAsset(id);
        if (!asset) return UnknownAsset();
        *t = end ? asset->loopEnd : asset->loopStart;
        return 0;
    }
    AudioNoise* voice = Audio_FindNoiseById(static_cast<uint32_t>(id));
    if (!voice) return UnknownInstance();
    *t = voice->sourceIndex < 0 ? 0.0 : (end ? voice->loopEnd : voice->loopStart);
    return 0;
}
}  // namespace

int KVAL_LoopSetStart(int32_t id, double seconds) { return SetLoopPoint(id, seconds, false); }
int KVAL_LoopSetEnd(int32_t id, double seconds) { return SetLoopPoint(id, seconds, true); }
int KVAL_LoopGetStart(int32_t id, double* seconds) { return GetLoopPoint(id, seconds, false); }
int KVAL_LoopGetEnd(int32_t id, double* seconds) { return GetLoopPoint(id, seconds, true); }

int KVAL_LinToDb(double linear, double* decibels)
{
    if (!decibels) return NullArgument();
    *decibels = 20.0 * std::log10(linear);
    return 0;
}

int KVAL_DbToLin(double decibels, double* linear)
{
    if (!linear) return NullArgument();
    *linear = std::pow(10.0, decibels / 20.0);
    return 0;
}

int KVAL_EngineSetDebugMode(bool on)
{
    g_core.debugMode = on;
    return 0;
}

int KVAL_PopEndOfPlaybackEvent(AudioEndOfPlayback* record)
{
    if (!record) return NullArgument();
    PlaybackEndTracker* tracker = KVAL_GetTracker();
    PlaybackEndRecord taken;
    if (!tracker || !tracker->TakeOutput(&taken)) return 8;
    *record = {taken.voiceId, static_cast<int32_t>(taken.soundId), static_cast<uint8_t>(taken.stopped ? 1 : 0)};
    return 0;
}

// ---- groups ---------------------------------------------------------------

namespace {
int UnknownGroup() { return Audio_SetError(5, "Index did not map to an existing audio group\n"); }

template <typename Each>
void ForGroupAssets(int32_t id, Each each)
{
    for (size_t i = 0; i < g_core.sounds.size(); ++i)
        if (g_core.sounds[i] && g_core.sounds[i]->groupId == id) each(static_cast<int32_t>(i), g_core.sounds[i]);
}

// The tick's group step: a load whose sounds are ready finishes, and an
// unloading group lets its data go once no voice plays one of its sounds.
void TickGroups()
{
    for (size_t i = 0; i < g_core.groups.size(); ++i) {
        AudioGroupRecord* group = g_core.groups[i].get();
        auto id = static_cast<int32_t>(i);
        if (group->state == kGroupLoading && group->ready) {
            group->progress = 100.0;
            SetGroupState(id, group, kGroupLoaded);
        } else if (group->state == kGroupUnloading && Audio_GroupHasNoPlayingNoise(id)) {
            // The sounds forget the file's data with it; a new load hands it
            // over again.
            ForGroupAssets(id, [](int32_t, AudioAsset* asset) {
                FreeALBuffer(asset);
                asset->data = nullptr;
                asset->dataSize = 0;
            });
            if (group->data) g_core.dataToFree.push_back(group->data);
            group->data = nullptr;
            group->progress = 0.0;
            SetGroupState(id, group, kGroupUnloaded);
        }
    }
}
}  // namespace

void Audio_PrepareGroupAssets(int32_t id)
{
    if (!FindGroup(id)) return;
    ForGroupAssets(id, [](int32_t, AudioAsset* asset) { Prepare(asset); });
}

bool Audio_GroupHasNoPlayingNoise(int32_t id)
{
    for (AudioNoise* voice : g_core.voices) {
        if (!voice->active) continue;
        const AudioAsset* asset = Audio_GetAsset(static_cast<int32_t>(voice->soundId));
        if (asset && asset->groupId == id) return false;
    }
    return true;
}

int KVAL_GroupCreate(const char* name, const char* fileName, int32_t* id)
{
    if (!name || !fileName || !id) return NullArgument();
    auto group = std::make_unique<AudioGroupRecord>();
    group->name = name;
    group->fileName = fileName;
    *id = static_cast<int32_t>(g_core.groups.size());
    // The data file's own group comes with it.
    if (*id == 0) {
        group->state = kGroupLoaded;
        group->progress = 100.0;
    }
    g_core.groups.push_back(std::move(group));
    return 0;
}

int KVAL_GroupGetCount(int32_t* count)
{
    if (!count) return NullArgument();
    *count = static_cast<int32_t>(g_core.groups.size());
    return 0;
}

int KVAL_GroupGetNumAssets(int32_t id, int32_t* count)
{
    if (!count) return NullArgument();
    if (!FindGroup(id)) return UnknownGroup();
    *count = 0;
    ForGroupAssets(id, [count](int32_t, AudioAsset*) { ++*count; });
    return 0;
}

int KVAL_GroupGetAssetIds(int32_t id, int32_t* out)
{
    if (!out) return NullArgument();
    if (!FindGroup(id)) return UnknownGroup();
    ForGroupAssets(id, [&out](int32_t index, AudioAsset*) { *out++ = index; });
    return 0;
}

int KVAL_GroupGetName(int32_t id, const char** name)
{
    if (!name) return NullArgument();
    AudioGroupRecord* group = FindGroup(id);
    *name = group ? group->name.c_str() : "";
    return 0;
}

int KVAL_GroupGetFileName(int32_t id, const char** name)
{
    if (!name) return NullArgument();
    AudioGroupRecord* group = FindGroup(id);
    *name = group ? group->fileName.c_str() : "";
    return 0;
}

int KVAL_GroupGetState(int32_t id, int32_t* state)
{
    if (!state) return NullArgument();
    AudioGroupRecord* group = FindGroup(id);
    if (!group) return UnknownGroup();
    *state = group->state;
    return 0;
}

int KVAL_GroupGetLoadProgress(int32_t id, double* progress)
{
    if (!progress) return NullArgument();
    AudioGroupRecord* group = FindGroup(id);
    if (id == 0 || (group && group->state == kGroupLoaded))
        *progress = 100.0;
    else if (group && group->state == kGroupLoading)
        *progress = group->progress;
    else
        *progress = 0.0;
    return 0;
}

int KVAL_GroupGetGain(int32_t id, float* gain)
{
    if (!gain) return NullArgument();
    AudioGroupRecord* group = FindGroup(id);
    if (!group) return UnknownGroup();
    *gain = group->gain.Get();
    return 0;
}

int KVAL_GroupSetGain(int32_t id, float gain, int32_t milliseconds)
{
    AudioGroupRecord* group = FindGroup(id);
    if (!group) return UnknownGroup();
    group->gain.Set(std::max(gain, 0.0f), static_cast<float>(std::max(milliseconds, 0)));
    return 0;
}

int KVAL_GroupLoad(int32_t id, const uint8_t* data)
{
    AudioGroupRecord* group = FindGroup(id);
    bool hasSounds = false;
    ForGroupAssets(id, [&hasSounds](int32_t, AudioAsset*) { hasSounds = true; });
    if (!group || !hasSounds || group->state != kGroupUnloaded)
        return Audio_SetError(4, "Failed to load audio group\n");
    SetGroupState(id, group, kGroupLoading);
    group->data = data;
    group->progress = 0.0;
    group->ready = false;
    // The sounds are prepared here, on the caller's thread; the load still
    // finishes at the next tick, as a load on a worker would.
    Audio_PrepareGroupAssets(id);
    group->ready = true;
    return 0;
}

int KVAL_GroupUnload(int32_t id)
{
    AudioGroupRecord* group = FindGroup(id);
    if (id == 0 || !group || group->state != kGroupLoaded) return Audio_SetError(4, "Failed to unload audio group\n");
    SetGroupState(id, group, kGroupUnloading);
    return KVAL_GroupStopAll(id);
}

int KVAL_GroupStopAll(int32_t id)
{
    for (AudioNoise* voice : g_core.voices) {
        if (!voice->active) continue;
        const AudioAsset* asset = Audio_GetAsset(static_cast<int32_t>(voice->soundId));
        if (asset && asset->groupId == id) Audio_StopSoundNoise(voice, false);
    }
    return 0;
}

int KVAL_GroupSetAssetData(int32_t id, int32_t indexInGroup, const uint8_t* data, uint32_t size)
{
    for (size_t i = 0; i < g_core.sounds.size(); ++i) {
        AudioAsset* asset = g_core.sounds[i];
        if (asset && asset->groupId == id && asset->indexInGroup == indexInGroup)
            return KVAL_AudioSetData(static_cast<int32_t>(i), data, size);
    }
    return Audio_SetError(5, "An audio asset from the given audio group with the given index could not be found\n");
}

int KVAL_GroupGetNextLoaded(int32_t* id)
{
    if (!id) return NullArgument();
    if (g_core.loadedGroups.empty()) return 8;
    *id = g_core.loadedGroups.front();
    g_core.loadedGroups.pop_front();
    return 0;
}

int KVAL_EngineIsAvailable(bool* available)
{
    if (!available) return NullArgument();
    *available = true;
    return 0;
}

int KVAL_GroupGetNextDataToFree(const uint8_t** data)
{
    if (!data) return NullArgument();
    if (g_core.dataToFree.empty()) return 8;
    *data = g_core.dataToFree.front();
    g_core.dataToFree.pop_front();
    return 0;
}
