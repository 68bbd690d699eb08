#pragma once
// The library's core API: the sound table, the voices and the plays on them,
// the per-frame tick, start-up and shutdown. Every function returns a result
// code (0 success, 1 failed, 2 part missing, 3 null argument, 4 not allowed
// now, 5 unknown index, 6 unknown sound instance, 7 out of range, 8 nothing
// more to take); the text of a failure is in Audio_GetLastError().
#include <cstdint>

#include "audio/kval/core.h"

// Index spaces: data-file sounds below 100000, sound instances from 400000.
constexpr int32_t KVAL_INSTANCE_BASE = 400000;
constexpr uint32_t KVAL_FIRST_INSTANCE_ID = 400001;
constexpr int KVAL_DEFAULT_VOICES = 128;

// What the host hands over for each sound of its data file.
struct AudioAssetDesc {
    const char* name = nullptr;
    const char* path = nullptr;
    int32_t kind = 0;
    float gain = 1.0f;
    int32_t groupId = 0;
    int32_t indexInGroup = 0;
    float duration = -1.0f;
};

// What a play call asks for: mode 0 plain, 1 at a point, 2 on an emitter.
struct AudioPlayParams {
    uint32_t mode = 0;
    int32_t soundId = -1;
    int32_t emitterIndex = -1;
    double priority = 0.0;
    bool loop = false;
    double gain = 1.0;
    double offset = -1.0;
    double pitch = 1.0;
    uint32_t listenerMask = 1;
    float position[3] = {0, 0, 0};
    float referenceDistance = 0.0f;
    float maxDistance = 1.0f;
    float falloffFactor = 1.0f;
};

struct AudioEndOfPlayback {
    uint32_t instanceId;
    int32_t assetIndex;
    uint8_t wasStopped;
};

int KVAL_Init();
int KVAL_Tick();
int KVAL_SubTick();
int KVAL_Quit();
// Frees every sound and group (also a step of the shutdown).
int KVAL_FreeAssets();
int KVAL_EngineSetNumVoices(int count);
// The engine reports itself available whenever it runs.
int KVAL_EngineIsAvailable(bool* available);

int KVAL_AudioCreate(const AudioAssetDesc* desc, int32_t* index);
// Hands a sound its encoded data (a block of the host's that outlives the
// sound) and makes it playable.
int KVAL_AudioSetData(int32_t index, const uint8_t* data, uint32_t size);
int KVAL_Find(const char* name, int32_t* index);
int KVAL_AudioGetName(int32_t id, const char** name);
int KVAL_AudioGetDuration(int32_t id, float* duration);
// The file a streamed sound plays from; null for a sound held in memory.
int KVAL_AudioGetFilePath(int32_t id, const char** path);
int KVAL_AudioGetGroupId(int32_t id, uint32_t* group);
int KVAL_AudioGetCount(int32_t* count);
int KVAL_AudioList(int32_t* out);

int KVAL_AudioPlay(const AudioPlayParams* params, int32_t* id);
int KVAL_AudioStop(int32_t id);
int KVAL_AudioStopAll(bool immediate);
int KVAL_AudioPause(int32_t id);
int KVAL_AudioResume(int32_t id);
int KVAL_AudioPauseAll();
int KVAL_AudioResumeAll();
int KVAL_AudioIsPlaying(int32_t id, bool* playing);
int KVAL_AudioIsPaused(int32_t id, bool* paused);
int KVAL_AudioExists(int32_t id, bool* exists);
int KVAL_AudioSetGain(int32_t id, float gain, int32_t milliseconds);
int KVAL_AudioGetGain(int32_t id, float* gain);
int KVAL_AudioSetPitch(int32_t id, float pitch);
int KVAL_AudioGetPitch(int32_t id, float* pitch);
int KVAL_AudioGetPlaybackPosition(int32_t id, float* seconds);
int KVAL_AudioSetPlaybackPosition(int32_t id, float seconds);
int KVAL_AudioGetIdFromVoice(int32_t id, int32_t* asset);
int KVAL_PopEndOfPlaybackEvent(AudioEndOfPlayback* record);
int KVAL_AudioSetListenerMask(int32_t id, uint32_t mask);
int KVAL_AudioGetListenerMask(int32_t id, uint32_t* mask);
// 1 for a sound streamed from its own file, else 0.
int KVAL_AudioGetType(int32_t id, uint32_t* type);
int KVAL_LoopGetState(int32_t id, bool* loops);
int KVAL_LoopSetState(int32_t id, bool loops);
int KVAL_LoopSetStart(int32_t id, double seconds);
int KVAL_LoopSetEnd(int32_t id, double seconds);
int KVAL_LoopGetStart(int32_t id, double* seconds);
int KVAL_LoopGetEnd(int32_t id, double* seconds);
int KVAL_LinToDb(double linear, double* decibels);
int KVAL_DbToLin(double decibels, double* linear);
int KVAL_EngineSetDebugMode(bool on);

// Audio groups: ids in creation order; group 0 is the data file's own and is
// always loaded. A group file's block handed to KVAL_GroupLoad comes back
// through KVAL_GroupGetNextDataToFree once the group is unloaded (or the
// sounds are freed), for the host to free.
enum AudioGroupState : int32_t { kGroupUnloaded = 0, kGroupLoading = 1, kGroupLoaded = 2, kGroupUnloading = 3 };
int KVAL_GroupCreate(const char* name, const char* fileName, int32_t* id);
int KVAL_GroupGetCount(int32_t* count);
int KVAL_GroupGetNumAssets(int32_t id, int32_t* count);
int KVAL_GroupGetAssetIds(int32_t id, int32_t* out);
int KVAL_GroupGetName(int32_t id, const char** name);
int KVAL_GroupGetFileName(int32_t id, const char** name);
int KVAL_GroupGetState(int32_t id, int32_t* state);
int KVAL_GroupGetLoadProgress(int32_t id, double* progress);
int KVAL_GroupGetGain(int32_t id, float* gain);
int KVAL_GroupSetGain(int32_t id, float gain, int32_t milliseconds);
int KVAL_GroupLoad(int32_t id, const uint8_t* data);
int KVAL_GroupUnload(int32_t id);
int KVAL_GroupStopAll(int32_t id);
int KVAL_GroupSetAssetData(int32_t id, int32_t indexInGroup, const uint8_t* data, uint32_t size);
int KVAL_GroupGetNextLoaded(int32_t* id);
int KVAL_GroupGetNextDataToFree(const uint8_t** data);

// Inside the library.
AudioAsset* Audio_GetAsset(int32_t index);
// Slots of the sound table, freed ones included.
int32_t Audio_SoundTableSize();
AudioNoise* Audio_FindNoiseById(uint32_t id);
AudioNoise* Audio_FindNoiseForAsset(int32_t index);
AudioNoise* Audio_GetSoundSourceToPlay(int32_t index, float priority);
void Audio_ReleaseNoise(AudioNoise* voice);
void Audio_StopSoundNoise(AudioNoise* voice, bool immediate);
bool Audio_NoiseIsPlaying(const AudioNoise* voice);
bool Audio_NoiseIsPaused(const AudioNoise* voice);
int Audio_VoiceCount();
AudioNoise* Audio_Voice(int index);
void Audio_PrepareGroupAssets(int32_t id);
bool Audio_GroupHasNoPlayingNoise(int32_t id);
// Effective values of a voice.
float Noise_GetGain(const AudioNoise* voice);
float Noise_GetPitch(const AudioNoise* voice);
