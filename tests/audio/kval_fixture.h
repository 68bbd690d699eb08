#pragma once
// A library with a manually clocked null device (its thread not started) and
// the current context, mixer and tracker; blocks are rendered on demand.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "audio/kval/al_context.h"
#include "audio/kval/device.h"

// The library's clock, moved only by the test.
struct ManualClock {
    static int64_t now;
    static int64_t Read() { return now; }
};

// Log lines the library wrote, by level.
struct LogCapture {
    static std::vector<std::pair<int, std::string>> lines;
    static void Hook(int level, const char* text) { lines.emplace_back(level, text); }
    static int Count(const std::string& text);
};

class KvalTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Renders n frames of the 16-bit stereo null device.
    std::vector<int16_t> Render(uint32_t frames);
    // A mono 16-bit buffer holding the samples.
    int32_t MonoBuffer(const std::vector<int16_t>& samples, int32_t rate = 48000);
    int32_t NewSource(int32_t buffer, bool direct = true);

    ALCdevice_struct* m_device = nullptr;
    AudioContext* m_context = nullptr;
    std::vector<std::vector<int16_t>> m_data;
};

// A RIFF/WAVE image of 16-bit or 8-bit PCM, with fields that tests may spoil.
struct WavSpec {
    uint16_t tag = 1;
    uint16_t channels = 1;
    uint32_t rate = 48000;
    uint16_t bits = 16;
    int byteRateError = 0;
    bool extraChunk = false;
};
std::vector<uint8_t> MakeWav(const WavSpec& spec, const std::vector<uint8_t>& samples);
// Ogg Vorbis of a sine, encoded here.
std::vector<uint8_t> EncodeVorbis(int channels, int rate, int frames);
std::string TempPath(const std::string& name);
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);
