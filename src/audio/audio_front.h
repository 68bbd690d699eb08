// The engine's one gateway to the audio library: every entry is guarded
// against audio being off or not running, library failures become warnings
// or script errors, and the library's log lines reach the engine's warning
// routine on the main thread.
#pragma once

#include <cstdint>
#include <string>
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
// Where the tick reports an audio group whose load finished.
using AudioGroupLoadedSink = void (*)(int32_t group);
void Audio_SetGroupLoadedSink(AudioGroupLoadedSink sink);
// The availability the start-up status event reports: false with audio off.
bool Audio_SystemAvailable();

int Audio_CheckResult(int code);
void Audio_ReportError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Data-file sounds, registered in chunk order; false with audio off.
// Forgets the sounds of a data file that was not started (a failed load,
// the next game of the restart loop).
void Audio_FreeSounds();
bool Audio_RegisterSound(const AudioAssetDesc& desc);
bool Audio_SetSoundData(int32_t index, const uint8_t* data, uint32_t size);
bool Audio_RegisterGroup(const char* name, const char* fileName);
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

// Audio groups. A load reads the group's file from the bundle and hands it to
// the library; the tick reports its completion and frees the files of
// unloaded groups.
bool Audio_GroupLoad(int32_t group);
// Hands a group file (a memory-manager block the call takes over) to the
// library: each entry of its "AUDO" chunk to the sound it belongs to, then
// the block itself. A file that is not an "AUDO" file, or whose count,
// offsets or lengths leave its chunk, is refused ("Format error loading
// ...") and freed. False when the load did not start.
bool Audio_HandOverGroupFile(int32_t group, const char* fileName, uint8_t* block, uint32_t length);
bool Audio_GroupUnload(int32_t group);
bool Audio_GroupIsLoaded(int32_t group);
double Audio_GroupGetLoadProgress(int32_t group);
std::string Audio_GroupGetName(int32_t group);
std::vector<int32_t> Audio_GroupGetAssetIds(int32_t group);
void Audio_GroupSetGain(int32_t group, float gain, int32_t milliseconds);
float Audio_GroupGetGain(int32_t group);
void Audio_GroupStopAll(int32_t group);
int32_t Audio_SoundGetGroupId(int32_t id);
bool Audio_EngineIsAvailable();

// Loops, listener masks and the rest of a sound's settings.
void Audio_LoopSetState(int32_t id, bool loops);
bool Audio_LoopGetState(int32_t id);
void Audio_LoopSetStart(int32_t id, double seconds);
double Audio_LoopGetStart(int32_t id);
void Audio_LoopSetEnd(int32_t id, double seconds);
double Audio_LoopGetEnd(int32_t id);
void Audio_SoundSetListenerMask(int32_t id, uint32_t mask);
uint32_t Audio_SoundGetListenerMask(int32_t id);
int32_t Audio_SoundGetType(int32_t id);
double Audio_LinToDb(double linear);
double Audio_DbToLin(double decibels);
void Audio_EngineSetDebugMode(bool on);
// Where `audio_debug` writes the engine's debug-view flag word (the runner's).
using AudioDebugFlagsSink = void (*)(uint32_t flags);
void Audio_SetDebugFlagsSink(AudioDebugFlagsSink sink);
void Audio_SetDebugViewFlags(uint32_t flags);
