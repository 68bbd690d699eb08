// libFuzzer target for the audio library's readers of untrusted sound data:
// every input is taken as a RIFF/WAVE image in memory, as a WAV file (read
// through file hooks that serve the input, so no file is written) and as an
// Ogg Vorbis memory stream (opened, decoded a few blocks with a loop region,
// sought, and decoded whole). A refused sound is the expected answer to bad
// data; any crash, leak or sanitizer finding is a fault.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "audio/kval/al_context.h"
#include "audio/kval/compressed_stream.h"
#include "audio/kval/decoder.h"
#include "audio/kval/device.h"
#include "audio/kval/hooks.h"
#include "audio/kval/library_state.h"

namespace {

// The one "file" the hooks serve: the current input.
struct MemoryFile {
    const uint8_t* data;
    size_t size;
    size_t at;
};
const uint8_t* g_input = nullptr;
size_t g_inputSize = 0;

int MemOpen(const char*, void* request, KVAL_OnOpened on_opened, KVAL_OnFailed)
{
    return on_opened(new MemoryFile{g_input, g_inputSize, 0}, request);
}
int MemClose(void* file)
{
    delete static_cast<MemoryFile*>(file);
    return 0;
}
size_t MemRead(void* buffer, size_t element_size, size_t count, void* handle)
{
    auto* file = static_cast<MemoryFile*>(handle);
    if (element_size == 0) return 0;
    size_t whole = (file->size - file->at) / element_size;
    if (count > whole) count = whole;
    if (count) memcpy(buffer, file->data + file->at, count * element_size);
    file->at += count * element_size;
    return count;
}
int MemSeek(void* handle, int32_t offset, int origin)
{
    auto* file = static_cast<MemoryFile*>(handle);
    int64_t base = origin == 0 ? 0 : origin == 1 ? static_cast<int64_t>(file->at) : static_cast<int64_t>(file->size);
    int64_t to = base + offset;
    if (to < 0 || to > static_cast<int64_t>(file->size)) return -1;
    file->at = static_cast<size_t>(to);
    return 0;
}
int32_t MemTell(void* handle) { return static_cast<int32_t>(static_cast<MemoryFile*>(handle)->at); }

void Quiet(int, const char*) {}

void Setup()
{
    DecoderPool_SetManualMode(true);
    KVAL_LogHook log{Quiet};
    KVAL_SetLogHook(&log);
    KVAL_FileHooks files{MemOpen, MemClose, MemRead, MemSeek, MemTell};
    KVAL_SetFileHooks(&files);
    AudioState_GetOrCreate();
    // Wave images become sample buffers of the current context.
    static ALCdevice_struct* device = kvalcOpenLoopbackDevice();
    static AudioContext* context = kvalcCreateContext(device, nullptr);
    kvalcMakeContextCurrent(context);
}

// A few blocks, with a loop region inside the stream and a seek between.
void DecodeSome(CompressedAudioStream& stream)
{
    stream.Open();
    if (stream.state != kStreamOpen) return;
    std::vector<uint8_t> memory(4096);
    stream.SetLooping(true);
    stream.SetLoopStartTime(0.001);
    stream.SetLoopEndTime(0.01);
    for (int i = 0; i < 4 && stream.state == kStreamOpen; ++i) {
        QueueBuffer block(memory.data(), memory.size(), -1);
        stream.Decode(&block);
        if (i == 1) stream.Seek(0.002);
    }
    stream.Close();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = (Setup(), true);
    (void)ready;
    g_input = data;
    g_inputSize = size;

    if (int32_t buffer = Buffer_CreateFromWaveImage(data, size)) kvalDeleteBuffers(1, &buffer);

    StreamInfo info;
    WavFile_GetInfo("input.wav", &info);
    WavFileStream wav("input.wav");
    DecodeSome(wav);

    VorbisMemory_GetInfo(data, static_cast<int64_t>(size), &info);
    VorbisMemoryStream vorbis(data, static_cast<int64_t>(size));
    DecodeSome(vorbis);
    FreeDecodedBuffer(DecodeWholeMemoryStream(data, static_cast<int64_t>(size)));
    kvalGetError();
    return 0;
}
