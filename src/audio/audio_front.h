// The engine's one gateway to the audio library: every entry is guarded
// against audio being off or not running, library failures become warnings
// or script errors, and the library's log lines reach the engine's warning
// routine on the main thread.
#pragma once

#include <cstdint>
#include <vector>

#include "audio/kval/audio_main.h"

// Set once from the command line ("-noaudio") before start-up.
void Audio_SetDisabled(bool disabled);
bool Audio_IsDisabled();
// Library failures of codes 4, 5 and 7 raise script errors (true) or print.
void Audio_SetThrowOnError(bool on);
bool Audio_ThrowOnError();

void Audio_Init();
void Audio_Quit();
void Audio_Tick();
void Audio_SubTick();
bool Audio_IsRunning();

// Where the end-of-playback records of a tick go (the runner posts them as
// async events). None drops them.
using AudioEndSink = void (*)(const AudioEndOfPlayback& record);
void Audio_SetEndOfPlaybackSink(AudioEndSink sink);

int Audio_CheckResult(int code);
void Audio_ReportError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Data-file sounds, registered in chunk order; false with audio off.
// Forgets the sounds of a data file that was not started (a failed load,
// the next game of the restart loop).
void Audio_FreeSounds();
bool Audio_RegisterSound(const AudioAssetDesc& desc);
bool Audio_SetSoundData(int32_t index, const uint8_t* data, uint32_t size);
bool Audio_RegisterGroup(int32_t id, const char* name);
// Every registered sound index, and a sound's group and index in its group.
std::vector<int32_t> Audio_AllSounds();
// A sound asset's name for the asset look-ups (no guard, no message), or null.
const char* Audio_AssetName(int32_t index);
bool Audio_SoundGroupAndIndex(int32_t sound, int32_t* group, int32_t* index);
// A sound's index by name, or -1 (no message).
int32_t Audio_Find(const char* name);
std::vector<int32_t> Audio_SoundList();

// Guarded entries (neutral results with audio off or not running).
int32_t Audio_SoundPlay(const AudioPlayParams& params);
void Audio_SoundStop(int32_t id);
void Audio_SoundStopAll(bool immediate);
void Audio_SoundPause(int32_t id);
void Audio_SoundResume(int32_t id);
void Audio_SoundPauseAll();
void Audio_SoundResumeAll();
bool Audio_SoundIsPlaying(int32_t id);
bool Audio_SoundIsPaused(int32_t id);
bool Audio_SoundExists(int32_t id);
void Audio_SoundSetGain(int32_t id, float gain, int32_t milliseconds);
float Audio_SoundGetGain(int32_t id);
void Audio_SoundSetPitch(int32_t id, float pitch);
float Audio_SoundGetPitch(int32_t id);
void Audio_SoundSetPlaybackPosition(int32_t id, float seconds);
float Audio_SoundGetPlaybackPosition(int32_t id);
float Audio_SoundGetDuration(int32_t id);
const char* Audio_SoundGetName(int32_t id);
int32_t Audio_SoundGetIdFromVoice(int32_t id);
void Audio_EngineSetNumVoices(int32_t count);
