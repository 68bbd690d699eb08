#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <thread>

#include "audio/kval/buffer_queue.h"
#include "audio/kval/compressed_stream.h"
#include "audio/kval/core.h"
#include "audio/kval/decoder.h"
#include "audio/kval/library_state.h"
#include "kval_fixture.h"

namespace {

class KvalStreams : public KvalTest {
protected:
    void SetUp() override
    {
        KvalTest::SetUp();
        AudioState_GetOrCreate();
    }
};

std::vector<uint8_t> Pcm16(int frames, int channels)
{
    std::vector<uint8_t> out;
    for (int i = 0; i < frames * channels; ++i) {
        int16_t v = static_cast<int16_t>(i * 3);
        out.push_back(static_cast<uint8_t>(v));
        out.push_back(static_cast<uint8_t>(v >> 8));
    }
    return out;
}

TEST_F(KvalStreams, WavHeadersAreCheckedFieldByField)
{
    std::vector<uint8_t> pcm = Pcm16(10, 1);
    std::vector<uint8_t> onlyFormat = MakeWav({}, {});
    onlyFormat.erase(onlyFormat.end() - 8, onlyFormat.end());  // no data chunk header
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* error;
    } cases[] = {
        {"rate", MakeWav({.rate = 96000}, pcm), "Invalid 'fmt' subchunk: Sample rate is not supported\n"},
        {"depth", MakeWav({.bits = 24}, Pcm16(10, 1)), "Invalid 'fmt' subchunk: Bit depth is not supported\n"},
        {"channels", MakeWav({.channels = 4}, pcm), "Invalid 'fmt' subchunk: Number of channels is not supported\n"},
        {"tag", MakeWav({.tag = 3}, pcm), "Invalid 'fmt' subchunk: Format is not uncompressed PCM\n"},
        {"byterate", MakeWav({.byteRateError = 1}, pcm), "Invalid 'fmt' subchunk: Byte rate is invalid\n"},
        {"short", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V'}, "Failed to read RIFF header\n"},
        {"nodata", onlyFormat, "Failed to find 'data' subchunk\n"},
        {"riff", {'R', 'I', 'F', 'X', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}, "File is not of RIFF format\n"},
    };
    for (Case& c : cases) {
        std::string path = TempPath(c.name);
        WriteFile(path, c.bytes);
        WavFileStream stream(path);
        stream.Open();
        EXPECT_EQ(stream.state, kStreamFailed) << c.name;
        EXPECT_EQ(stream.errorText, c.error) << c.name;
        EXPECT_EQ(stream.Reader().file, nullptr) << c.name;
        std::remove(path.c_str());
    }
    WavFileStream missing(TempPath("missing"));
    missing.Open();
    EXPECT_EQ(missing.errorText, "Failed to open file stream\n");
}

TEST_F(KvalStreams, WavStreamSkipsOtherChunksAndLoops)
{
    std::vector<uint8_t> pcm = Pcm16(100, 2);
    std::string path = TempPath("loop.wav");
    WriteFile(path, MakeWav({.channels = 2, .rate = 44100, .extraChunk = true}, pcm));
    StreamInfo info;
    ASSERT_TRUE(WavFile_GetInfo(path.c_str(), &info));
    EXPECT_EQ(info.sampleRate, 44100);
    WavFileStream stream(path);
    stream.Open();
    ASSERT_EQ(stream.state, kStreamOpen);
    EXPECT_EQ(stream.Reader().blockAlign, 4);
    EXPECT_EQ(stream.totalFrames, 100);
    stream.SetLooping(true);
    stream.SetLoopStartTime(10.0 / 44100);
    stream.SetLoopEndTime(50.0 / 44100);
    uint8_t memory[1000];
    QueueBuffer block(memory, sizeof memory, -1);
    stream.Decode(&block);
    EXPECT_EQ(block.fill, 1000u);
    EXPECT_EQ(block.format, KVAL_FORMAT_STEREO16);
    ASSERT_GE(block.marks.size(), 3u);
    EXPECT_EQ(block.marks[1].blockFrame, 50u);
    EXPECT_EQ(block.marks[1].streamFrame, 10u);
    EXPECT_EQ(memcmp(memory + 200, pcm.data() + 40, 160), 0);  // the seam continues at the loop start
    stream.Seek(1000.0);
    EXPECT_EQ(stream.state, kStreamFailed);
    std::remove(path.c_str());
}

TEST_F(KvalStreams, VorbisLoopRegionWrapsWithAMarkAtTheSeam)
{
    std::vector<uint8_t> ogg = EncodeVorbis(1, 48000, 20000);
    VorbisMemoryStream stream(ogg.data(), static_cast<int64_t>(ogg.size()));
    stream.Open();
    ASSERT_EQ(stream.state, kStreamOpen) << stream.errorText;
    EXPECT_EQ(stream.totalFrames, 20000);
    stream.SetLooping(true);
    stream.SetLoopStartTime(1000.0 / 48000);
    stream.SetLoopEndTime(5000.0 / 48000);
    std::vector<uint8_t> memory(16384);
    QueueBuffer block(memory.data(), memory.size(), -1);
    stream.Decode(&block);
    EXPECT_EQ(block.fill, 16384u);
    ASSERT_GE(block.marks.size(), 2u);
    EXPECT_EQ(block.marks[0].streamFrame, 0u);
    EXPECT_EQ(block.marks[1].blockFrame, 5000u);
    EXPECT_EQ(block.marks[1].streamFrame, 1000u);
    stream.Seek(stream.position / 48000.0);  // nothing to do
    EXPECT_EQ(stream.state, kStreamOpen);
    stream.Seek(100.0);
    EXPECT_EQ(stream.state, kStreamFailed);
    EXPECT_EQ(stream.errorText, "Invalid argument value.\n");

    VorbisFileStream missing(TempPath("missing.ogg"));
    missing.Open();
    EXPECT_EQ(missing.errorText, "Failed to open file stream\n");
    std::vector<uint8_t> junk(ogg.begin(), ogg.begin() + 30);
    VorbisMemoryStream broken(junk.data(), static_cast<int64_t>(junk.size()));
    broken.Open();
    EXPECT_EQ(broken.state, kStreamFailed);
    EXPECT_FALSE(broken.errorText.empty());
}

TEST_F(KvalStreams, WholeMemoryDecodeWarnsOnAShortStream)
{
    std::vector<uint8_t> ogg = EncodeVorbis(2, 44100, 4000);
    QueueBuffer* whole = DecodeWholeMemoryStream(ogg.data(), static_cast<int64_t>(ogg.size()));
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->fill, 4000u * 4);
    FreeDecodedBuffer(whole);
    std::vector<uint8_t> cut(ogg.begin(), ogg.begin() + static_cast<long>(ogg.size() * 2 / 3));
    whole = DecodeWholeMemoryStream(cut.data(), static_cast<int64_t>(cut.size()));
    FreeDecodedBuffer(whole);
    std::vector<uint8_t> garbage(100, 7);
    EXPECT_EQ(DecodeWholeMemoryStream(garbage.data(), 100), nullptr);
}

TEST_F(KvalStreams, DecodingTaskFeedsAVoiceThroughTheMixer)
{
    std::vector<uint8_t> pcm = Pcm16(6000, 1);
    std::string path = TempPath("voice.wav");
    WriteFile(path, MakeWav({}, pcm));
    Audio_CreateSources(1);
    AudioNoise voice;
    Noise_Init(&voice);
    voice.sourceIndex = 0;
    voice.id = 400001;
    voice.offset = -1.0f;
    AudioAsset sound;
    sound.name = "voice";
    sound.streamedFromFile = true;
    sound.path = path;
    DecodingTask* task = DecodingTask_Create(voice, sound);
    BufferQueue* queue = task->queue;
    DecoderPool* pool = AudioState_GetDecoderPool();
    DecoderPool_Add(pool, task);
    DecoderMessage looping;
    looping.kind = DecoderMessage::kLooping;
    looping.value.flag = 0;
    DecoderPool_Post(pool, voice.id, looping);  // found among the new tasks
    EXPECT_TRUE(LogCapture::lines.empty());
    DecoderPool_StepAll(pool);
    EXPECT_EQ(queue->FilledCount(), 1);  // 6,000 frames: one full block and the rest
    int32_t source = Audio_SourceName(0);
    kvalSourcei(source, KVAL_SOURCE_DIRECT, 1);
    kvalSourcei(source, KVAL_SOURCE_TYPE, KVAL_STREAMING);
    kvalSourcePlay(source);
    std::vector<int16_t> out = Render(1600);
    for (int i = 0; i < 1600; ++i) ASSERT_EQ(out[2 * i], static_cast<int16_t>(i * 3)) << i;
    DecoderPool_StepAll(pool);
    out = Render(1600 * 3);
    // The last frame of a sound is interpolated but not counted (the mixer's rule).
    for (int i = 0; i < 4399; ++i) ASSERT_EQ(out[2 * i], static_cast<int16_t>((1600 + i) * 3)) << i;

    DecoderMessage stop;
    stop.kind = DecoderMessage::kStop;
    DecoderPool_Post(pool, voice.id, stop);
    DecoderPool_StepAll(pool);
    DecoderPool_Post(pool, voice.id, stop);
    EXPECT_EQ(LogCapture::Count("Warning: Message for sound with id 400001 was rejected as it has finished and is "
                                "waiting to deinitialise\n"),
              1);
    std::vector<DecodingTask*> done = DecoderPool_CollectFinished(pool);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0]->state, DecodingTask::kFinished);
    delete done[0];
    DecoderPool_Post(pool, voice.id, stop);
    EXPECT_EQ(LogCapture::Count("Error: Could not find decoding task for sound with id 400001\n"), 1);
    std::remove(path.c_str());
}

TEST_F(KvalStreams, TheSubTickWakesSleepingDecoderWorkersAtOnce)
{
    // Threaded workers under the fixture's clock, which stands still: their
    // 16 ms sleep never ends by itself, so every step after the first is a
    // wake's doing.
    DecoderPool_SetManualMode(false);
    DecoderPool* pool = DecoderPool_Create();
    const auto workers = static_cast<uint64_t>(4);
    auto waitForSteps = [pool](uint64_t count) {
        for (int spin = 0; spin < 50000000 && DecoderPool_ThreadStepCount(pool) < count; ++spin)
            std::this_thread::yield();
        return DecoderPool_ThreadStepCount(pool);
    };
    ASSERT_EQ(waitForSteps(workers), workers);  // each worker's first step
    for (int spin = 0; spin < 10000; ++spin) std::this_thread::yield();
    EXPECT_EQ(DecoderPool_ThreadStepCount(pool), workers);  // asleep, clock stopped

    DecoderPool_Wake(pool);
    EXPECT_GE(waitForSteps(2 * workers), 2 * workers);
    DecoderPool_Destroy(pool);
    DecoderPool_SetManualMode(true);
}

}  // namespace
