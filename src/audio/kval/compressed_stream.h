#pragma once
// Streams that a decoding task pulls samples from piece by piece: the base
// with position, loop region, format and state; Ogg Vorbis from memory or a
// file; RIFF/WAVE PCM from a file.
#include <cstdint>
#include <string>

#include "audio/kval/al_context.h"

struct AudioFile;

struct StreamInfo {
    double duration = -1.0;
    int32_t sampleRate = 0;
    int32_t channels = 0;
};

enum StreamState : int32_t { kStreamClosed = 0, kStreamOpening = 1, kStreamOpen = 2, kStreamEnded = 3, kStreamFailed = 4 };

class CompressedAudioStream {
public:
    virtual ~CompressedAudioStream() = default;
    virtual void Open() = 0;
    virtual void Close() = 0;
    virtual void Fail(const char* text) = 0;
    virtual void Decode(QueueBuffer* buffer) = 0;
    virtual void Seek(double seconds) = 0;

    void SetLooping(bool on);
    void SetLoopStartTime(double seconds);
    void SetLoopEndTime(double seconds);
    void RecheckEnded();
    bool InLoopRegion() const { return loopStart <= position && position < loopEnd; }
    bool IsOpen() const { return state == kStreamOpen || state == kStreamEnded; }

    const void* data = nullptr;
    int64_t encodedLength = 0;
    int64_t totalFrames = 0;
    int64_t readPosition = 0;
    int64_t position = 0;
    int64_t loopStart = 0;
    int64_t loopEnd = 0;
    bool looping = false;
    StreamInfo info;
    int32_t state = kStreamClosed;
    std::string errorText;
};

const char* VorbisErrorText(int code);

struct OggVorbis_File;

class VorbisStream : public CompressedAudioStream {
public:
    VorbisStream();
    // A stream deleted while open closes itself: a task destroyed with its
    // workers must not leak the decoder or the file.
    ~VorbisStream() override;
    void Close() override;
    void Fail(const char* text) override;
    void Decode(QueueBuffer* buffer) override;
    void Seek(double seconds) override;

protected:
    // Reads the decoder's info into the stream; false (after Fail) on a bad stream.
    bool ReadInfo();
    OggVorbis_File* m_file;
    bool m_memory = false;
};

class VorbisMemoryStream final : public VorbisStream {
public:
    VorbisMemoryStream(const uint8_t* bytes, int64_t size);
    void Open() override;
};

class VorbisFileStream final : public VorbisStream {
public:
    explicit VorbisFileStream(std::string path) : m_path(std::move(path)) {}
    void Open() override;

private:
    static void OnOpened(AudioFile* file, void* context);
    static void OnOpenFailed(void* context);
    std::string m_path;
};

struct WavReader {
    uint32_t riffId = 0, riffSize = 0, waveId = 0;
    uint16_t formatTag = 0, channels = 0;
    uint32_t sampleRate = 0, byteRate = 0;
    uint16_t blockAlign = 0, bitsPerSample = 0;
    uint32_t dataSize = 0, dataStart = 0;
    AudioFile* file = nullptr;
    std::string error;
};
// Fills the reader; on the first failed check sets its error text and gives
// up the file (the caller closes it).
void WavReader_ReadHeader(WavReader* reader, AudioFile* file);

class WavFileStream final : public CompressedAudioStream {
public:
    explicit WavFileStream(std::string path) : m_path(std::move(path)) {}
    ~WavFileStream() override;
    void Open() override;
    void Close() override;
    void Fail(const char* text) override;
    void Decode(QueueBuffer* buffer) override;
    void Seek(double seconds) override;
    const WavReader& Reader() const { return m_reader; }

private:
    static void OnOpened(AudioFile* file, void* context);
    static void OnOpenFailed(void* context);
    void Release();
    void PositionFromFile();
    std::string m_path;
    WavReader m_reader;
};

bool VorbisMemory_GetInfo(const uint8_t* data, int64_t size, StreamInfo* info);
bool VorbisFile_GetInfo(const char* path, StreamInfo* info);
bool WavFile_GetInfo(const char* path, StreamInfo* info);
// The whole sound decoded into a new block (owned by the caller, memory from
// the allocator hook), or none.
QueueBuffer* DecodeWholeMemoryStream(const uint8_t* data, int64_t size);
void FreeDecodedBuffer(QueueBuffer* buffer);
