#include "audio/kval/library_state.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "audio/kval/buffer_queue.h"
#include "audio/kval/decoder.h"

namespace {

struct DebugSignal {
    AudioBuffer buffers[2];
    AudioMutex lock;
    int32_t reader = -1;
    int32_t writer = 0;
};

// Sync groups are not built yet: their table stays empty (the seam is the
// state's destruction, which will stop and free them first).
struct AudioLibraryState {
    int voiceCount = 128;
    BufferQueuePool* queues = nullptr;
    DecoderPool* decoders = nullptr;
    DebugSignal debug;
    std::atomic<bool> debugMode{false};
};

std::atomic<AudioLibraryState*> g_state{nullptr};

struct FileOpenRequest {
    std::string path;
    void* context;
    void (*on_opened)(AudioFile*, void*);
    void (*on_failed)(void*);
};

int OnHostOpened(void* host, void* request)
{
    auto* r = static_cast<FileOpenRequest*>(request);
    AudioState_GetOrCreate();
    auto* file = new AudioFile{r->path, host};
    r->on_opened(file, r->context);
    delete r;
    return 0;
}

int OnHostFailed(void* request)
{
    auto* r = static_cast<FileOpenRequest*>(request);
    r->on_failed(r->context);
    delete r;
    return 0;
}

}  // namespace

void AudioState_GetOrCreate()
{
    if (g_state.load()) return;
    auto* state = new AudioLibraryState();
    state->queues = new BufferQueuePool();
    state->decoders = DecoderPool_Create();
    g_state.store(state);
}

bool AudioState_Exists() { return g_state.load() != nullptr; }

void AudioState_Destroy()
{
    AudioLibraryState* state = g_state.exchange(nullptr);
    if (!state) return;
    DecoderPool_Destroy(state->decoders);
    delete state->queues;
    delete state;
}

int AudioState_GetVoiceCount()
{
    AudioLibraryState* state = g_state.load();
    return state ? state->voiceCount : 0;
}

void AudioState_SetVoiceCount(int count)
{
    AudioLibraryState* state = g_state.load();
    if (!state) return;
    DecoderPool_StopWorkers(state->decoders);
    int queues = count >= 64 ? count / 2 : count <= 32 ? count : 32;
    state->queues->Resize(queues);
    DecoderPool_StartWorkers(state->decoders);
    state->voiceCount = count;
}

BufferQueue* AudioState_TakeBufferQueue()
{
    AudioLibraryState* state = g_state.load();
    return state ? state->queues->Take() : nullptr;
}

BufferQueuePool* AudioState_GetBufferQueuePool()
{
    AudioLibraryState* state = g_state.load();
    return state ? state->queues : nullptr;
}

DecoderPool* AudioState_GetDecoderPool()
{
    AudioLibraryState* state = g_state.load();
    return state ? state->decoders : nullptr;
}

void AudioState_AddDecodingTask(DecodingTask* task)
{
    if (AudioLibraryState* state = g_state.load()) DecoderPool_Add(state->decoders, task);
}

void AudioState_PostDecoderMessage(uint32_t voiceId, const DecoderMessage& message)
{
    if (AudioLibraryState* state = g_state.load()) DecoderPool_Post(state->decoders, voiceId, message);
}

void AudioState_SetDebugMode(bool on)
{
    if (AudioLibraryState* state = g_state.load()) state->debugMode.store(on);
}

bool AudioState_GetDebugMode()
{
    AudioLibraryState* state = g_state.load();
    return state ? state->debugMode.load() : false;
}

const AudioBuffer& AudioState_AcquireDebugSignal()
{
    static AudioBuffer empty;
    AudioLibraryState* state = g_state.load();
    if (!state) return empty;
    std::lock_guard lock(state->debug.lock);
    state->debug.reader = state->debug.writer ^ 1;
    return state->debug.buffers[state->debug.reader];
}

void AudioState_ReleaseDebugSignal()
{
    AudioLibraryState* state = g_state.load();
    if (!state) return;
    std::lock_guard lock(state->debug.lock);
    state->debug.reader = -1;
}

void AudioState_WriteDebugSignal(const AudioBuffer& block)
{
    AudioLibraryState* state = g_state.load();
    if (!state) return;
    int32_t writer;
    {
        std::lock_guard lock(state->debug.lock);
        writer = state->debug.writer;
    }
    AudioBuffer& target = state->debug.buffers[writer];
    target.Resize(block.Channels(), block.Frames());
    memcpy(target.Data(), block.Data(), sizeof(float) * static_cast<size_t>(block.Channels()) * block.Frames());
    std::lock_guard lock(state->debug.lock);
    if (state->debug.reader == -1) state->debug.writer ^= 1;
}

void AudioFileSystem_Open(const char* path, void* context, void (*on_opened)(AudioFile*, void*),
                          void (*on_failed)(void*))
{
    auto* request = new FileOpenRequest{path, context, on_opened, on_failed};
    KVAL_Files().open(path, request, OnHostOpened, OnHostFailed);
}

int AudioFileSystem_Close(AudioFile* file)
{
    int result = KVAL_Files().close(file->host);
    delete file;
    return result;
}

size_t AudioFileSystem_Read(void* buffer, size_t element_size, size_t count, AudioFile* file)
{
    return KVAL_Files().read(buffer, element_size, count, file->host);
}

int AudioFileSystem_Seek(AudioFile* file, int32_t offset, int origin)
{
    return KVAL_Files().seek(file->host, offset, origin);
}

int32_t AudioFileSystem_Tell(AudioFile* file) { return KVAL_Files().tell(file->host); }

int AudioFileSystem_FindPath(const char*) { return -1; }
