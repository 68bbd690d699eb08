#pragma once
// The few services of the library's core that the layers below it read: the
// last-error text, the source-name table of the voices, the tick time and
// the default listener mask, and the voice and sound records (fields only;
// the core proper builds the operations on them).
#include <cstdint>
#include <string>

#include "audio/kval/gain_ramp.h"

struct AudioEmitter;

// Formats the text into the last-error buffer (codes 0 and 8 leave it) and
// returns the code.
int Audio_SetError(int code, const char* format, ...) __attribute__((format(printf, 2, 3)));
const char* Audio_GetLastError();

// The source names of the voice slots; the table does not exist until created.
void Audio_CreateSources(int count);
void Audio_DeleteSources();
bool Audio_SourceNamesExist();
int Audio_SourceCount();
// The source name at a voice's source index, or 0 when there is none.
int32_t Audio_SourceName(int index);

// Set by the tick; sources take it as their start time.
void KVAL_SetTickTime(int64_t nanoseconds);
int64_t KVAL_TickTime();
uint32_t KVAL_DefaultListenerMask();
void KVAL_SetDefaultListenerMask(uint32_t mask);

// One playing instance of a sound on a voice.
struct AudioNoise {
    uint8_t active = 0;
    uint8_t stopping = 0;
    uint8_t streamed = 0;
    int32_t sourceIndex = -1;
    uint32_t id = 0;
    uint32_t soundId = 0;
    float priority = 1.0f;
    uint8_t loop = 0;
    GainRamp gain{1.0f};
    float offset = 0.0f;
    float pitch = 1.0f;
    uint32_t listenerMask = 1;
    AudioEmitter* emitter = nullptr;
    double loopStart = 0.0;
    double loopEnd = 0.0;
};
// The initial values, the listener mask from the library default.
void Noise_Init(AudioNoise* noise);

// The record of one sound.
struct AudioAsset {
    std::string name;
    GainRamp gain{1.0f};
    float pitch = 1.0f;
    double loopStart = 0.0;
    double loopEnd = 0.0;
    int32_t bufferName = -1;
    bool streamedFromFile = false;
    bool compressed = false;
    bool queue = false;
    const uint8_t* data = nullptr;
    uint32_t dataSize = 0;
    std::string path;
    float duration = 0.0f;
    float defaultStart = 0.0f;
    int32_t groupId = 0;
    int32_t indexInGroup = 0;
    bool decompressOnLoad = false;
    bool hidden = false;
};
