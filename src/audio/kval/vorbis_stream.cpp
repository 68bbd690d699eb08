#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/kval/compressed_stream.h"
#include "audio/kval/library_state.h"

namespace {

size_t MemoryRead(void* destination, size_t size, size_t count, void* source)
{
    auto* stream = static_cast<CompressedAudioStream*>(source);
    int64_t left = std::max<int64_t>(stream->encodedLength - stream->readPosition, 0);
    size_t bytes = std::min<size_t>(size * count, static_cast<size_t>(left));
    memcpy(destination, static_cast<const uint8_t*>(stream->data) + stream->readPosition, bytes);
    stream->readPosition += static_cast<int64_t>(bytes);
    return bytes;
}

int MemorySeek(void* source, ogg_int64_t offset, int whence)
{
    auto* stream = static_cast<CompressedAudioStream*>(source);
    int64_t at;
    switch (whence) {
    case SEEK_SET: at = offset; break;
    case SEEK_CUR: at = stream->readPosition + offset; break;
    case SEEK_END: at = stream->encodedLength + offset; break;
    default: return -1;
    }
    if (at > stream->encodedLength) {
        stream->readPosition = stream->encodedLength;
        return -1;
    }
    if (at < 0) {
        stream->readPosition = 0;
        return -1;
    }
    stream->readPosition = at;
    return 0;
}

int MemoryClose(void*) { return 0; }
long MemoryTell(void* source) { return static_cast<long>(static_cast<CompressedAudioStream*>(source)->readPosition); }

const ov_callbacks kMemoryCallbacks{MemoryRead, MemorySeek, MemoryClose, MemoryTell};

size_t FileRead(void* destination, size_t size, size_t count, void* file)
{
    return KVAL_FileRead(destination, size, count, static_cast<AudioFile*>(file));
}
int FileSeek(void* file, ogg_int64_t offset, int whence)
{
    if (offset > INT32_MAX || offset < INT32_MIN) return -1;
    return KVAL_FileSeek(static_cast<AudioFile*>(file), static_cast<int32_t>(offset), whence);
}
int FileClose(void* file) { return KVAL_FileClose(static_cast<AudioFile*>(file)); }
long FileTell(void* file) { return KVAL_FileTell(static_cast<AudioFile*>(file)); }

const ov_callbacks kFileCallbacks{FileRead, FileSeek, FileClose, FileTell};

// Reads rate, channels and lengths; the text of the first failure, or none.
const char* ReadDecoderInfo(OggVorbis_File* file, StreamInfo* info, int64_t* raw, int64_t* frames)
{
    vorbis_info* vi = ov_info(file, -1);
    if (!vi) return "Failed to retrieve vorbis info\n";
    info->sampleRate = static_cast<int32_t>(vi->rate);
    if (vi->rate <= 0) return "Sample rate was invalid\n";
    info->channels = vi->channels;
    if (vi->channels <= 0) return "Number of channels was invalid\n";
    *raw = ov_raw_total(file, -1);
    if (*raw == OV_EINVAL) return "Failed to read the length of the encoded stream\n";
    if (*raw <= 0) return "Encoded stream contained no data\n";
    *frames = ov_pcm_total(file, -1);
    if (*frames == OV_EINVAL) return "Failed to read the length of the decoded stream\n";
    if (*frames <= 0) return "Decoded stream contained no data\n";
    info->duration = static_cast<double>(*frames) / info->sampleRate;
    return nullptr;
}

}  // namespace

const char* VorbisErrorText(int code)
{
    switch (code) {
    case -1: return "The call returned a 'false' status.\n";
    case -2: return "Reached end of file.\n";
    case -3:
        return "There was an interruption in the data (one of: garbage between pages, loss of sync followed by "
               "recapture, or a corrupt page)\n";
    case -128: return "A read from media returned an error.\n";
    case -129: return "Internal logic fault; indicates a bug or heap/stack corruption.\n";
    case -130: return "The bitstream makes use of a feature not implemented in this library version.\n";
    case -131: return "Invalid argument value.\n";
    case -132: return "Bitstream/page/packet is not Vorbis data.\n";
    case -133: return "Invalid Vorbis bitstream header.\n";
    case -134: return "Vorbis version mismatch.\n";
    case -135: return "Packet data submitted to vorbis_synthesis is not audio data.\n";
    case -136: return "Invalid packet submitted to vorbis_synthesis.\n";
    case -137:
        return "Invalid stream section supplied to libvorbis/libvorbisfile, or the requested link is corrupt.\n";
    case -138: return "Bitstream is not seekable.\n";
    default: return "Unknown error code.\n";
    }
}

VorbisStream::VorbisStream() : m_file(new OggVorbis_File()) {}

VorbisStream::~VorbisStream()
{
    if (IsOpen()) ov_clear(m_file);
    delete m_file;
}

bool VorbisStream::ReadInfo()
{
    int64_t raw = 0, frames = 0;
    if (const char* failure = ReadDecoderInfo(m_file, &info, &raw, &frames)) {
        Fail(failure);
        return false;
    }
    // A memory stream keeps its byte size: the decoder's raw length leaves out
    // the header pages, and the read callbacks would lose the end of the data.
    if (!m_memory) encodedLength = raw;
    totalFrames = frames;
    loopEnd = frames;
    return true;
}

void VorbisStream::Close()
{
    if (IsOpen()) ov_clear(m_file);
    state = kStreamClosed;
}

void VorbisStream::Fail(const char* text)
{
    if (IsOpen()) ov_clear(m_file);
    state = kStreamFailed;
    errorText = text;
}

void VorbisStream::Decode(QueueBuffer* buffer)
{
    buffer->SetFormat(info.sampleRate, info.channels, 2);
    const uint64_t frameBytes = static_cast<uint64_t>(info.channels) * 2;
    buffer->AddMark(buffer->fill / frameBytes, static_cast<uint64_t>(position));
    for (;;) {
        uint64_t n = buffer->FreeBytes();
        if (n < frameBytes) return;
        n -= n % frameBytes;
        // Reading never passes the loop end, also when it starts before the
        // loop start: the samples behind the loop are not heard until it ends.
        if (looping && position < loopEnd) {
            n = std::min<uint64_t>(n / frameBytes, static_cast<uint64_t>(loopEnd - position)) * frameBytes;
        }
        int section = 0;
        long r = ov_read(m_file, reinterpret_cast<char*>(buffer->WritePosition()),
                         static_cast<int>(std::min<uint64_t>(n, 1 << 30)), 0, 2, 1, &section);
        if (r == 0) {
            state = kStreamEnded;
            return;
        }
        if (r < 0) {
            Fail(VorbisErrorText(static_cast<int>(r)));
            return;
        }
        int64_t before = position;
        buffer->Advance(static_cast<uint64_t>(r));
        position = ov_pcm_tell(m_file);
        if (looping && before < loopEnd && position >= loopEnd) {
            int result = ov_pcm_seek(m_file, loopStart);
            if (result != 0) {
                Fail(VorbisErrorText(result));
                return;
            }
            position = ov_pcm_tell(m_file);
            buffer->AddMark(buffer->fill / frameBytes, static_cast<uint64_t>(position));
        }
    }
}

void VorbisStream::Seek(double seconds)
{
    double frames = std::trunc(seconds * info.sampleRate);
    int64_t target = frames > 9.0e18 ? INT64_MAX : frames < -9.0e18 ? INT64_MIN : static_cast<int64_t>(frames);
    if (target == position) return;
    int result = (target < 0 || target > totalFrames) ? OV_EINVAL : ov_pcm_seek(m_file, target);
    if (result != 0) {
        Fail(VorbisErrorText(result));
        return;
    }
    position = ov_pcm_tell(m_file);
    RecheckEnded();
}

VorbisMemoryStream::VorbisMemoryStream(const uint8_t* bytes, int64_t size)
{
    m_memory = true;
    data = bytes;
    encodedLength = size;
}

void VorbisMemoryStream::Open()
{
    state = kStreamOpening;
    readPosition = 0;
    int result = ov_open_callbacks(this, m_file, nullptr, 0, kMemoryCallbacks);
    if (result != 0) {
        Fail(VorbisErrorText(result));
        return;
    }
    state = kStreamOpen;
    position = 0;
    ReadInfo();
}

void VorbisFileStream::Open()
{
    state = kStreamOpening;
    KVAL_FileOpen(m_path.c_str(), this, OnOpened, OnOpenFailed);
}

void VorbisFileStream::OnOpened(AudioFile* file, void* context)
{
    auto* stream = static_cast<VorbisFileStream*>(context);
    int result = ov_open_callbacks(file, stream->m_file, nullptr, 0, kFileCallbacks);
    if (result != 0) {
        KVAL_FileClose(file);
        stream->Fail(VorbisErrorText(result));
        return;
    }
    stream->data = file;
    stream->state = kStreamOpen;
    stream->position = 0;
    stream->ReadInfo();
}

void VorbisFileStream::OnOpenFailed(void* context)
{
    static_cast<VorbisFileStream*>(context)->Fail("Failed to open file stream\n");
}

bool VorbisMemory_GetInfo(const uint8_t* data, int64_t size, StreamInfo* info)
{
    VorbisMemoryStream stream(data, size);
    stream.Open();
    if (stream.state != kStreamOpen) {
        KVAL_Log(2, "%s", stream.errorText.c_str());
        return false;
    }
    *info = stream.info;
    stream.Close();
    return true;
}

namespace {
struct FileInfoRequest {
    StreamInfo* info;
    bool ok;
};
}  // namespace

bool VorbisFile_GetInfo(const char* path, StreamInfo* info)
{
    FileInfoRequest request{info, false};
    KVAL_FileOpen(
        path, &request,
        [](AudioFile* file, void* context) {
            auto* r = static_cast<FileInfoRequest*>(context);
            OggVorbis_File vf;
            int result = ov_open_callbacks(file, &vf, nullptr, 0, kFileCallbacks);
            if (result != 0) {
                KVAL_FileClose(file);
                KVAL_Log(2, "Error: Failed to open file stream: %s\n", VorbisErrorText(result));
                return;
            }
            int64_t raw = 0, frames = 0;
            if (const char* failure = ReadDecoderInfo(&vf, r->info, &raw, &frames)) KVAL_Log(2, "%s", failure);
            else r->ok = true;
            ov_clear(&vf);
        },
        [](void*) { KVAL_Log(2, "Error: Failed to open file stream\n"); });
    return request.ok;
}

QueueBuffer* DecodeWholeMemoryStream(const uint8_t* data, int64_t size)
{
    VorbisMemoryStream stream(data, size);
    stream.Open();
    if (stream.state != kStreamOpen) {
        KVAL_Log(2, "%s", stream.errorText.c_str());
        return nullptr;
    }
    // The header's claim comes from the data: an absurd size ends like a
    // failed decode instead of a failed allocation.
    const int64_t kLimit = int64_t{1} << 31;
    int64_t bytes = stream.totalFrames > kLimit / 2 / stream.info.channels
                        ? -1
                        : static_cast<int64_t>(stream.info.channels) * stream.totalFrames * 2;
    uint8_t* memory = bytes > 0 ? static_cast<uint8_t*>(KVAL_Alloc(static_cast<size_t>(bytes))) : nullptr;
    if (!memory) {
        KVAL_Log(2, "%s", "Failed to allocate memory for the decoded stream\n");
        stream.Close();
        return nullptr;
    }
    auto* buffer = new QueueBuffer(memory, static_cast<uint64_t>(bytes), -1);
    stream.Decode(buffer);
    if (stream.state == kStreamFailed) {
        KVAL_Log(2, "%s", stream.errorText.c_str());
        FreeDecodedBuffer(buffer);
        return nullptr;
    }
    if (buffer->FreeBytes() > 0 || stream.position != stream.totalFrames) {
        KVAL_Log(3, "Warning: Memory stream did not finish where expected\n");
    }
    stream.Close();
    return buffer;
}

void FreeDecodedBuffer(QueueBuffer* buffer)
{
    if (!buffer) return;
    KVAL_Free(buffer->data);
    delete buffer;
}
