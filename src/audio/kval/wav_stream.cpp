#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/kval/compressed_stream.h"
#include "audio/kval/library_state.h"

namespace {
uint32_t U32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

bool RateSupported(uint32_t rate)
{
    static const uint32_t kRates[] = {5512, 11025, 22050, 32000, 44100, 48000};
    return std::find(std::begin(kRates), std::end(kRates), rate) != std::end(kRates);
}

void SetError(WavReader* reader, const char* text)
{
    reader->error = text;
    reader->file = nullptr;
}
}  // namespace

void WavReader_ReadHeader(WavReader* reader, AudioFile* file)
{
    reader->file = file;
    uint8_t header[12];
    if (KVAL_FileRead(header, 1, 12, file) < 12) return SetError(reader, "Failed to read RIFF header\n");
    reader->riffId = U32(header);
    reader->riffSize = U32(header + 4);
    reader->waveId = U32(header + 8);
    if (memcmp(header, "RIFF", 4) != 0) return SetError(reader, "File is not of RIFF format\n");
    if (reader->riffSize < 4) return SetError(reader, "RIFF chunk size is invalid\n");
    if (memcmp(header + 8, "WAVE", 4) != 0) return SetError(reader, "File is not of WAV format\n");
    bool haveFormat = false, haveData = false;
    while (!haveFormat || !haveData) {
        uint8_t id[4], sizeBytes[4];
        if (KVAL_FileRead(id, 1, 4, file) < 4 || KVAL_FileRead(sizeBytes, 1, 4, file) < 4) break;
        uint32_t size = U32(sizeBytes);
        if (memcmp(id, "fmt", 3) == 0) {
            uint8_t fmt[16];
            if (KVAL_FileRead(fmt, 1, 16, file) < 16) return SetError(reader, "Failed to read 'fmt' subchunk\n");
            reader->formatTag = U16(fmt);
            reader->channels = U16(fmt + 2);
            reader->sampleRate = U32(fmt + 4);
            reader->byteRate = U32(fmt + 8);
            reader->blockAlign = U16(fmt + 12);
            reader->bitsPerSample = U16(fmt + 14);
            if (reader->formatTag != 1) {
                return SetError(reader, "Invalid 'fmt' subchunk: Format is not uncompressed PCM\n");
            }
            if (reader->channels != 1 && reader->channels != 2) {
                return SetError(reader, "Invalid 'fmt' subchunk: Number of channels is not supported\n");
            }
            if (!RateSupported(reader->sampleRate)) {
                return SetError(reader, "Invalid 'fmt' subchunk: Sample rate is not supported\n");
            }
            if (reader->bitsPerSample != 8 && reader->bitsPerSample != 16) {
                return SetError(reader, "Invalid 'fmt' subchunk: Bit depth is not supported\n");
            }
            const uint32_t bytes = reader->bitsPerSample / 8u;
            if (reader->byteRate != reader->sampleRate * reader->channels * bytes) {
                return SetError(reader, "Invalid 'fmt' subchunk: Byte rate is invalid\n");
            }
            if (reader->blockAlign != reader->channels * bytes) {
                return SetError(reader, "Invalid 'fmt' subchunk: Block align is invalid\n");
            }
            if (size > 16 && KVAL_FileSeek(file, static_cast<int32_t>(std::min<uint32_t>(size - 16, INT32_MAX)), 1) != 0) {
                break;
            }
            haveFormat = true;
        } else if (memcmp(id, "data", 4) == 0) {
            reader->dataSize = size;
            reader->dataStart = static_cast<uint32_t>(KVAL_FileTell(file));
            haveData = true;
        } else if (KVAL_FileSeek(file, static_cast<int32_t>(std::min<uint32_t>(size, INT32_MAX)), 1) != 0) {
            break;
        }
    }
    if (!haveFormat) return SetError(reader, "Failed to find 'fmt' subchunk\n");
    if (!haveData) return SetError(reader, "Failed to find 'data' subchunk\n");
}

WavFileStream::~WavFileStream() { Release(); }

void WavFileStream::Release()
{
    if (m_reader.file) KVAL_FileClose(m_reader.file);
    m_reader = WavReader();
    data = nullptr;
}

void WavFileStream::Open()
{
    state = kStreamOpening;
    KVAL_FileOpen(m_path.c_str(), this, OnOpened, OnOpenFailed);
}

void WavFileStream::OnOpened(AudioFile* file, void* context)
{
    auto* stream = static_cast<WavFileStream*>(context);
    WavReader_ReadHeader(&stream->m_reader, file);
    if (!stream->m_reader.error.empty()) {
        std::string text = stream->m_reader.error;
        KVAL_FileClose(file);
        stream->Fail(text.c_str());
        return;
    }
    const WavReader& r = stream->m_reader;
    stream->data = file;
    stream->state = kStreamOpen;
    stream->position = 0;
    stream->info.sampleRate = static_cast<int32_t>(r.sampleRate);
    stream->info.channels = r.channels;
    stream->info.duration = static_cast<double>(r.dataSize) / (static_cast<double>(r.blockAlign) * r.sampleRate);
    stream->encodedLength = stream->totalFrames = stream->loopEnd = r.dataSize / r.blockAlign;
}

void WavFileStream::OnOpenFailed(void* context)
{
    static_cast<WavFileStream*>(context)->Fail("Failed to open file stream\n");
}

void WavFileStream::Close()
{
    Release();
    state = kStreamClosed;
}

void WavFileStream::Fail(const char* text)
{
    std::string copy = text;
    Release();
    state = kStreamFailed;
    errorText = copy;
}

void WavFileStream::PositionFromFile()
{
    uint32_t at = static_cast<uint32_t>(KVAL_FileTell(m_reader.file));
    position = (at - m_reader.dataStart) / m_reader.blockAlign;
}

void WavFileStream::Decode(QueueBuffer* buffer)
{
    const uint64_t frameBytes = m_reader.blockAlign;
    buffer->SetFormat(info.sampleRate, info.channels, m_reader.bitsPerSample / 8);
    buffer->AddMark(buffer->fill / frameBytes, static_cast<uint64_t>(position));
    for (;;) {
        uint64_t n = buffer->FreeBytes();
        n -= n % frameBytes;
        if (n == 0) return;
        // Reading never passes the loop end, also when it starts before the
        // loop start: the samples behind the loop are not heard until it ends.
        if (looping && position < loopEnd) {
            n = frameBytes * std::min<uint64_t>(n / frameBytes, static_cast<uint64_t>(loopEnd - position));
        }
        size_t r = KVAL_FileRead(buffer->WritePosition(), 1, n, m_reader.file);
        if (r == 0) {
            state = kStreamEnded;
            return;
        }
        int64_t before = position;
        buffer->Advance(r);
        PositionFromFile();
        if (looping && before < loopEnd && position >= loopEnd) {
            int64_t target = static_cast<int64_t>(m_reader.dataStart) + static_cast<int64_t>(frameBytes) * loopStart;
            if (target > INT32_MAX || KVAL_FileSeek(m_reader.file, static_cast<int32_t>(target), 0) != 0) {
                Fail("Invalid argument value.\n");
                return;
            }
            PositionFromFile();
            buffer->AddMark(buffer->fill / frameBytes, static_cast<uint64_t>(position));
        }
    }
}

void WavFileStream::Seek(double seconds)
{
    double frames = std::trunc(seconds * info.sampleRate);
    if (frames == static_cast<double>(position)) return;
    double target = static_cast<double>(m_reader.dataStart) + frames * m_reader.blockAlign;
    // A target outside the data would leave the reader outside the samples.
    if (!(frames >= 0) || frames > static_cast<double>(totalFrames) || target > INT32_MAX ||
        KVAL_FileSeek(m_reader.file, static_cast<int32_t>(target), 0) != 0) {
        Fail("Invalid argument value.\n");
        return;
    }
    PositionFromFile();
    RecheckEnded();
}

bool WavFile_GetInfo(const char* path, StreamInfo* info)
{
    struct Request {
        StreamInfo* info;
        bool ok;
    } request{info, false};
    KVAL_FileOpen(
        path, &request,
        [](AudioFile* file, void* context) {
            auto* r = static_cast<Request*>(context);
            WavReader reader;
            WavReader_ReadHeader(&reader, file);
            if (!reader.error.empty()) {
                KVAL_FileClose(file);
                KVAL_Log(2, "Error: Failed to open file stream: %s\n", reader.error.c_str());
                return;
            }
            r->info->duration = static_cast<double>(reader.dataSize) / (static_cast<double>(reader.blockAlign) *
                                                                        reader.sampleRate);
            r->info->sampleRate = static_cast<int32_t>(reader.sampleRate);
            r->info->channels = reader.channels;
            KVAL_FileClose(file);
            r->ok = true;
        },
        [](void*) { KVAL_Log(2, "Error: Failed to open file stream\n"); });
    return request.ok;
}
