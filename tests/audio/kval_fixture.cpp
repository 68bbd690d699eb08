#include "kval_fixture.h"

#include <unistd.h>
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "audio/kval/core.h"
#include "audio/kval/hooks.h"
#include "audio/kval/library_state.h"
#include "audio/kval/mixer.h"
#include "audio/kval/mixing.h"
#include "audio/kval/playback_end_tracker.h"
#include "audio/kval/decoder.h"

int64_t ManualClock::now = 0;
std::vector<std::pair<int, std::string>> LogCapture::lines;

int LogCapture::Count(const std::string& text)
{
    int count = 0;
    for (auto& [level, line] : lines) count += line == text;
    return count;
}

void KvalTest::SetUp()
{
    ManualClock::now = 1000000000;
    KVAL_SetClock(ManualClock::Read);
    LogCapture::lines.clear();
    KVAL_LogHook hook{LogCapture::Hook};
    KVAL_SetLogHook(&hook);
    KVAL_ResetDeviceChangeSignal();
    KVAL_MixClockReset();
    Device_ResetLastMixTime();
    DecoderPool_SetManualMode(true);
    m_device = kvalcOpenLoopbackDevice();
    m_context = kvalcCreateContext(m_device, nullptr);
    kvalcMakeContextCurrent(m_context);
    KVAL_CreateMixer();
    KVAL_CreateTracker();
    KVAL_SetTickTime(ManualClock::now);
    kvalGetError();
}

void KvalTest::TearDown()
{
    AudioState_Destroy();
    Audio_DeleteSources();
    KVAL_DestroyTracker();
    KVAL_DestroyMixer();
    kvalcDestroyContext(m_context);
    kvalcCloseDevice(m_device);
    KVAL_SetClock(nullptr);
    KVAL_SetLogHook(nullptr);
    DecoderPool_SetManualMode(false);
}

std::vector<int16_t> KvalTest::Render(uint32_t frames)
{
    std::vector<int16_t> out(static_cast<size_t>(frames) * m_device->channels);
    kvalcRenderSamples(m_device, out.data(), frames);
    return out;
}

int32_t KvalTest::MonoBuffer(const std::vector<int16_t>& samples, int32_t rate)
{
    m_data.push_back(samples);
    int32_t name = 0;
    kvalGenBuffers(1, &name);
    kvalBufferData(name, KVAL_FORMAT_MONO16, m_data.back().data(), static_cast<int32_t>(samples.size() * 2), rate);
    return name;
}

int32_t KvalTest::NewSource(int32_t buffer, bool direct)
{
    int32_t name = 0;
    kvalGenSources(1, &name);
    kvalSourcei(name, KVAL_BUFFER, buffer);
    kvalSourcei(name, KVAL_SOURCE_TYPE, KVAL_STATIC);
    if (direct) kvalSourcei(name, KVAL_SOURCE_DIRECT, 1);
    return name;
}

std::vector<uint8_t> MakeWav(const WavSpec& spec, const std::vector<uint8_t>& samples)
{
    std::vector<uint8_t> out;
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto u16 = [&](uint16_t v) {
        out.push_back(static_cast<uint8_t>(v));
        out.push_back(static_cast<uint8_t>(v >> 8));
    };
    auto tag = [&](const char* t) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(t[i]));
    };
    tag("RIFF");
    u32(0);
    tag("WAVE");
    tag("fmt ");
    u32(16);
    u16(spec.tag);
    u16(spec.channels);
    u32(spec.rate);
    uint32_t bytes = spec.bits / 8u;
    u32(spec.rate * spec.channels * bytes + spec.byteRateError);
    u16(static_cast<uint16_t>(spec.channels * bytes));
    u16(spec.bits);
    if (spec.extraChunk) {
        tag("LIST");
        u32(6);
        for (int i = 0; i < 6; ++i) out.push_back('x');
    }
    tag("data");
    u32(static_cast<uint32_t>(samples.size()));
    out.insert(out.end(), samples.begin(), samples.end());
    uint32_t riff = static_cast<uint32_t>(out.size() - 8);
    memcpy(out.data() + 4, &riff, 4);
    return out;
}

std::vector<uint8_t> EncodeVorbis(int channels, int rate, int frames)
{
    vorbis_info vi;
    vorbis_info_init(&vi);
    vorbis_encode_init_vbr(&vi, channels, rate, 0.4f);
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 1);
    std::vector<uint8_t> out;
    auto put = [&](const ogg_page& page) {
        out.insert(out.end(), page.header, page.header + page.header_len);
        out.insert(out.end(), page.body, page.body + page.body_len);
    };
    ogg_packet header, comments, codebooks;
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &codebooks);
    ogg_page page;
    while (ogg_stream_flush(&os, &page)) put(page);
    const int chunk = 1024;
    for (int done = 0; done <= frames;) {
        int count = std::min(chunk, frames - done);
        if (count <= 0) {
            vorbis_analysis_wrote(&vd, 0);
            done = frames + 1;
        } else {
            float** buffer = vorbis_analysis_buffer(&vd, count);
            for (int i = 0; i < count; ++i) {
                for (int c = 0; c < channels; ++c) {
                    buffer[c][i] = 0.5f * std::sin(static_cast<float>(done + i) * 0.05f * (c + 1));
                }
            }
            vorbis_analysis_wrote(&vd, count);
            done += count;
        }
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&vd, &packet)) {
                ogg_stream_packetin(&os, &packet);
                while (ogg_stream_pageout(&os, &page)) put(page);
            }
        }
    }
    while (ogg_stream_flush(&os, &page)) put(page);
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

std::string TempPath(const std::string& name)
{
    const char* dir = std::getenv("TMPDIR");
    // The process id keeps two runs of the same test (two builds tested at
    // once) from sharing a file.
    return std::string(dir ? dir : "/tmp") + "/kval_test_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + name;
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);
}
