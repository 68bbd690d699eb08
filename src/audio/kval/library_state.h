#pragma once
// The services every sound shares, made on first use: the voice count, the
// buffer-queue pool, the decoding workers, the file object through which all
// library file access runs, and the debug signal.
#include <cstddef>
#include <cstdint>
#include <string>

#include "audio/kval/hooks.h"
#include "audio/kval/mixer.h"

class BufferQueue;
class BufferQueuePool;
class DecoderPool;
struct DecoderMessage;
struct DecodingTask;

struct AudioFile {
    std::string path;
    void* host;
};

void AudioState_GetOrCreate();
bool AudioState_Exists();
void AudioState_Destroy();
int AudioState_GetVoiceCount();
void AudioState_SetVoiceCount(int count);
BufferQueue* AudioState_TakeBufferQueue();
BufferQueuePool* AudioState_GetBufferQueuePool();
DecoderPool* AudioState_GetDecoderPool();
void AudioState_AddDecodingTask(DecodingTask* task);
void AudioState_PostDecoderMessage(uint32_t voiceId, const DecoderMessage& message);
void AudioState_SetDebugMode(bool on);
bool AudioState_GetDebugMode();
const AudioBuffer& AudioState_AcquireDebugSignal();
void AudioState_ReleaseDebugSignal();
void AudioState_WriteDebugSignal(const AudioBuffer& block);

void AudioFileSystem_Open(const char* path, void* context, void (*on_opened)(AudioFile*, void*),
                          void (*on_failed)(void*));
int AudioFileSystem_Close(AudioFile* file);
size_t AudioFileSystem_Read(void* buffer, size_t element_size, size_t count, AudioFile* file);
int AudioFileSystem_Seek(AudioFile* file, int32_t offset, int origin);
int32_t AudioFileSystem_Tell(AudioFile* file);
// Streamed files are not shared: no path is ever found.
int AudioFileSystem_FindPath(const char* path);
