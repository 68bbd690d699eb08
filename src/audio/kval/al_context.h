#pragma once
// The OpenAL-style source and buffer layer: the context with its listener,
// source registry and buffer list; the sample buffer and source records; and
// the queue buffer of decoded samples that streams fill.
#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "audio/kval/hooks.h"

struct ALCdevice_struct;
struct AudioBus;
class BufferQueue;

// Format codes (OpenAL 1.1 and its multichannel, float and double extensions).
enum : int32_t {
    KVAL_FORMAT_MONO8 = 0x1100,
    KVAL_FORMAT_MONO16 = 0x1101,
    KVAL_FORMAT_STEREO8 = 0x1102,
    KVAL_FORMAT_STEREO16 = 0x1103,
    KVAL_FORMAT_QUAD8 = 0x1204,
    KVAL_FORMAT_QUAD16 = 0x1205,
    KVAL_FORMAT_QUAD32 = 0x1206,
    KVAL_FORMAT_51CHN8 = 0x120A,
    KVAL_FORMAT_51CHN16 = 0x120B,
    KVAL_FORMAT_51CHN32 = 0x120C,
    KVAL_FORMAT_61CHN8 = 0x120D,
    KVAL_FORMAT_61CHN16 = 0x120E,
    KVAL_FORMAT_61CHN32 = 0x120F,
    KVAL_FORMAT_71CHN8 = 0x1210,
    KVAL_FORMAT_71CHN16 = 0x1211,
    KVAL_FORMAT_71CHN32 = 0x1212,
    KVAL_FORMAT_MONO_FLOAT32 = 0x10010,
    KVAL_FORMAT_STEREO_FLOAT32 = 0x10011,
    KVAL_FORMAT_MONO_DOUBLE = 0x10012,
    KVAL_FORMAT_STEREO_DOUBLE = 0x10013,
};
int Format_Channels(int32_t format);
int Format_BytesPerSample(int32_t format);

// Source states, types and properties.
enum : int32_t {
    KVAL_INITIAL = 0x1011,
    KVAL_PLAYING = 0x1012,
    KVAL_PAUSED = 0x1013,
    KVAL_STOPPED = 0x1014,
    KVAL_WAITING = 0x101A,
    KVAL_STOPPING = 0x101B,
    KVAL_STATIC = 0x1028,
    KVAL_STREAMING = 0x1029,
    KVAL_UNDETERMINED = 0x1030,

    KVAL_SOURCE_RELATIVE = 0x202,
    KVAL_CONE_INNER_ANGLE = 0x1001,
    KVAL_CONE_OUTER_ANGLE = 0x1002,
    KVAL_PITCH = 0x1003,
    KVAL_POSITION = 0x1004,
    KVAL_DIRECTION = 0x1005,
    KVAL_VELOCITY = 0x1006,
    KVAL_LOOPING = 0x1007,
    KVAL_BUFFER = 0x1009,
    KVAL_GAIN = 0x100A,
    KVAL_MIN_GAIN = 0x100D,
    KVAL_MAX_GAIN = 0x100E,
    KVAL_ORIENTATION = 0x100F,
    KVAL_SOURCE_STATE = 0x1010,
    KVAL_BUFFERS_QUEUED = 0x1015,
    KVAL_BUFFERS_PROCESSED = 0x1016,
    KVAL_LOOP_START = 0x1018,
    KVAL_LOOP_END = 0x1019,
    KVAL_RESUME_STATE = 0x101C,
    KVAL_REFERENCE_DISTANCE = 0x1020,
    KVAL_ROLLOFF_FACTOR = 0x1021,
    KVAL_CONE_OUTER_GAIN = 0x1022,
    KVAL_MAX_DISTANCE = 0x1023,
    KVAL_SEC_OFFSET = 0x1024,
    KVAL_SAMPLE_OFFSET = 0x1025,
    KVAL_BYTE_OFFSET = 0x1026,
    KVAL_SOURCE_TYPE = 0x1027,
    KVAL_SOURCE_BUS = 0x102A,
    KVAL_SOURCE_BUFFER_QUEUE = 0x102B,
    KVAL_SOURCE_LEADER = 0x102C,
    KVAL_SOURCE_NOTIFICATIONS = 0x102D,
    KVAL_DOPPLER_FACTOR = 0xC000,
    KVAL_DISTANCE_MODEL = 0xD000,
    KVAL_INVERSE_DISTANCE = 0xD001,
    KVAL_INVERSE_DISTANCE_CLAMPED = 0xD002,
    KVAL_LINEAR_DISTANCE = 0xD003,
    KVAL_LINEAR_DISTANCE_CLAMPED = 0xD004,
    KVAL_EXPONENT_DISTANCE = 0xD005,
    KVAL_EXPONENT_DISTANCE_CLAMPED = 0xD006,
    KVAL_INVERSE_DISTANCE_FADE = 0xD007,
    KVAL_EXPONENT_DISTANCE_FADE = 0xD008,
    KVAL_SOURCE_DIRECT = 0xE000,
};

struct SeekMark {
    uint64_t blockFrame;
    uint64_t streamFrame;
};

// A block of decoded samples that a stream fills for a source.
struct QueueBuffer {
    uint8_t* data = nullptr;
    uint64_t capacity = 0;
    uint64_t fill = 0;
    std::vector<SeekMark> marks;
    int32_t bufferName = -1;
    int32_t rate = 0;
    int32_t format = -1;

    QueueBuffer() = default;
    QueueBuffer(uint8_t* memory, uint64_t bytes, int32_t name) : data(memory), capacity(bytes), bufferName(name) {}
    void Reset()
    {
        fill = 0;
        marks.clear();
    }
    uint64_t FreeBytes() const { return capacity - fill; }
    uint8_t* WritePosition() { return data + fill; }
    void Advance(uint64_t bytes) { fill += bytes; }
    void AddMark(uint64_t blockFrame, uint64_t streamFrame) { marks.push_back({blockFrame, streamFrame}); }
    // Sets the rate and the format code of (channels, bytes); an unknown
    // combination sets -1 and logs.
    void SetFormat(int32_t sampleRate, int channels, int bytesPerSample);
};

struct ALbuffer {
    ALbuffer* queueNext = nullptr;
    ALbuffer* queuePrev = nullptr;
    const uint8_t* data = nullptr;
    int32_t size = 0;
    int32_t format = 0;
    int32_t frequency = 0;
    uint32_t loopStart = 0;
    uint32_t loopEnd = 0;
    uint32_t frameCount = 0;
    bool ownsData = false;
    int32_t name = 0;
    std::string label;
    const std::vector<SeekMark>* marks = nullptr;
};

// Speaker gains of one block: one per output position, then the pitch factor.
struct SourceGains {
    float gains[9] = {};
    float pitchFactor = 0.0f;
};

struct ALsource {
    ALbuffer* queueHead = nullptr;
    ALbuffer* queueTail = nullptr;
    BufferQueue* bufferQueue = nullptr;
    int32_t buffersQueued = 0;
    int32_t buffersProcessed = 0;
    uint8_t notifications = 0;
    uint32_t listenerMask = 1;
    int32_t name = 0;
    int32_t state = KVAL_INITIAL;
    int32_t resumeState = 0;
    uint8_t restart = 0;
    uint8_t direct = 0;
    SourceGains lastGains;
    int64_t startTime = 0;
    int32_t firstBlockFrames = 0;
    float pitch = 1.0f;
    float gain = 1.0f;
    float targetGain = 1.0f;
    float coneOuterGain = 0.0f;
    float minGain = 0.0f;
    float maxGain = 1.0f;
    float coneInnerAngle = 360.0f;
    float coneOuterAngle = 360.0f;
    float referenceDistance = 1.0f;
    float maxDistance = 3.4028235e38f;
    float rolloffFactor = 1.0f;
    float position[3] = {0, 0, 0};
    float velocity[3] = {0, 0, 0};
    float direction[3] = {0, 0, 0};
    uint8_t relative = 0;
    uint8_t looping = 0;
    int32_t distanceModel = KVAL_INVERSE_DISTANCE_CLAMPED;
    uint32_t offset = 0;
    uint32_t offsetFraction = 0;
    float dopplerFactor = 1.0f;
    ALbuffer* currentBuffer = nullptr;
    int32_t sourceType = KVAL_UNDETERMINED;
    float pitchFactor = 0.0f;
    AudioBus* bus = nullptr;
    ALsource* leader = nullptr;
    std::vector<ALsource*> followers;
};

struct SourceRegistry {
    AudioMutex lock;
    std::vector<ALsource*> all;
    std::vector<ALsource*> freeRecords;
    int32_t nextSourceName = 1;
    std::vector<ALsource*> playing;
    std::vector<int32_t> stoppedNames;
    std::unordered_map<int32_t, std::deque<int32_t>> processedBuffers;
};

struct AudioContext {
    uint64_t reserved = 0;
    uint32_t error = 0;
    uint32_t distanceModel = 0;
    float listenerPosition[3] = {0, 0, 0};
    float listenerVelocity[3] = {0, 0, 0};
    float listenerUp[3] = {0, 1, 0};
    float listenerFacing[3] = {0, 0, -1};
    float listenerGain = 1.0f;
    float reservedFactor = 1.0f;
    float dopplerFactor = 1.0f;
    float dopplerVelocity = 1.0f;
    float speedOfSound = 343.3f;
    uint32_t startListenerMask = 1;
    SourceRegistry registry;
    std::vector<ALbuffer*> buffers;
    int32_t nextBufferName = 1;
    ALCdevice_struct* device = nullptr;
};

// Context entry points.
AudioContext* kvalcCreateContext(ALCdevice_struct* device, const int* attributes);
void kvalcDestroyContext(AudioContext* context);
bool kvalcMakeContextCurrent(AudioContext* context);
AudioContext* kvalcGetCurrentContext();
ALCdevice_struct* kvalcGetContextsDevice(AudioContext* context);
void kvalcSetContextsDevice(AudioContext* context, ALCdevice_struct* device);
void Context_SetStartListenerMask(uint32_t mask);
void kvalListener3f(int32_t parameter, float x, float y, float z);
void kvalListenerf(int32_t parameter, float value);
void kvalListenerfv(int32_t parameter, const float* values);
// Stops a source from inside the library; the caller holds the registry lock.
void Context_StopSource(AudioContext* context, ALsource* source);
// A sample buffer from a RIFF/WAVE image in memory; its name, or 0.
int32_t Buffer_CreateFromWaveImage(const uint8_t* image, size_t size);

// Sample buffers.
void kvalGenBuffers(int count, int32_t* names);
void kvalDeleteBuffers(int count, const int32_t* names);
bool kvalIsBuffer(int32_t name);
void kvalBufferData(int32_t name, int32_t format, const void* data, int32_t size, int32_t frequency);
void kvalBufferLabel(int32_t name, const char* text);
void kvalBufferSetOwned(int32_t name);
ALbuffer* Buffer_Find(AudioContext* context, int32_t name);
int32_t Buffer_SetData(ALbuffer* buffer, const void* data, int32_t size, int32_t frequency, int32_t format);
int32_t Buffer_LoadFromQueueBuffer(AudioContext* context, const QueueBuffer& block);
void Buffer_SetLoopStartSeconds(ALbuffer* buffer, double seconds);
void Buffer_SetLoopEndSeconds(ALbuffer* buffer, double seconds);

// Sources.
void kvalGenSources(int count, int32_t* names);
void kvalDeleteSources(int count, const int32_t* names);
void kvalSourcef(int32_t name, int32_t code, float value);
void kvalSource3f(int32_t name, int32_t code, float x, float y, float z);
void kvalSourcei(int32_t name, int32_t code, int32_t value);
void kvalSourced(int32_t name, int32_t code, double value);
void kvalSourcePtr(int32_t name, int32_t code, void* pointer);
void kvalSourceListenerMask(int32_t name, uint32_t mask);
void kvalGetSourcef(int32_t name, int32_t code, float* out);
void kvalGetSourcei(int32_t name, int32_t code, int32_t* out);
void kvalSourcePlay(int32_t name);
void kvalSourcePlayv(int count, const int32_t* names);
void kvalSourcePause(int32_t name);
void kvalSourcePausev(int count, const int32_t* names);
void kvalSourceStop(int32_t name, uint8_t* stopped);
void kvalSourceStopv(int count, const int32_t* names, uint8_t* stopped);
void kvalSourceForceStop(int32_t name);
void kvalSourceForceStopv(int count, const int32_t* names);
void kvalSourceFlush(int32_t name);
void kvalSourceQueueBuffers(int32_t name, int count, const int32_t* buffers);
void kvalDistanceModel(int32_t model);
// Takes the oldest finished buffer name of a source with notifications; false when none.
bool kvalSourceTakeProcessedBuffer(int32_t name, int32_t* buffer);

// Inside the library (registry lock held by the caller).
ALsource* Source_Find(AudioContext* context, int32_t name);
void Source_BufferNewData(AudioContext* context, ALsource* source);
void Source_UnqueueProcessed(AudioContext* context, ALsource* source);
void Source_RemoveFromPlaying(AudioContext* context, ALsource* source);
void Source_AddToPlaying(AudioContext* context, ALsource* source);
void Source_ReleaseBufferQueue(ALsource* source);
float Source_OffsetSeconds(const ALsource* source);
