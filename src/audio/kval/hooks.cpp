#include "audio/kval/hooks.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

#include "audio/kval/al_context.h"
#include "audio/kval/core.h"
#include "audio/kval/library_state.h"

namespace {

void* DefaultAlloc(size_t size) { return calloc(size, 1); }
void* DefaultAlignedAlloc(size_t, size_t size) { return calloc(size, 1); }
void DefaultFree(void* block) { free(block); }

int DefaultOpen(const char* path, void* request, KVAL_OnOpened on_opened, KVAL_OnFailed on_failed)
{
    FILE* file = fopen(path, "rb");
    if (file) return on_opened(file, request);
    return on_failed(request);
}
int DefaultClose(void* file) { return fclose(static_cast<FILE*>(file)); }
size_t DefaultRead(void* buffer, size_t size, size_t count, void* file)
{
    return fread(buffer, size, count, static_cast<FILE*>(file));
}
int DefaultSeek(void* file, int32_t offset, int origin)
{
    static const int kOrigins[3] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (origin < 0 || origin > 2) return -1;
    return fseek(static_cast<FILE*>(file), offset, kOrigins[origin]);
}
int32_t DefaultTell(void* file) { return static_cast<int32_t>(ftell(static_cast<FILE*>(file))); }

void DefaultLog(int, const char* text) { printf("%s", text); }

void* DefaultMutexCreate() { return new std::recursive_mutex(); }
void DefaultMutexDestroy(void* handle) { delete static_cast<std::recursive_mutex*>(handle); }
// std::recursive_mutex::lock raises std::system_error when the platform refuses.
void DefaultMutexLock(void* handle) { static_cast<std::recursive_mutex*>(handle)->lock(); }
void DefaultMutexUnlock(void* handle) { static_cast<std::recursive_mutex*>(handle)->unlock(); }

struct DefaultThread {
    std::thread thread;
    uint32_t id = 0;
    std::atomic<uint8_t> stop{0};
};

void DefaultThreadCreate(void** out_handle, KVAL_ThreadFunction function, void* argument)
{
    auto* record = new DefaultThread();
    *out_handle = record;
    try {
        record->thread = std::thread([function, argument] { function(argument); });
        record->id = 1;
    } catch (const std::system_error&) {
        record->id = 0;
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    }
}

void DefaultThreadJoin(void* handle)
{
    auto* record = static_cast<DefaultThread*>(handle);
    if (!record) return;
    if (record->id != 0 && record->thread.joinable()) {
        record->stop.store(1);
        if (record->thread.get_id() == std::this_thread::get_id()) {
            throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur));
        }
        record->thread.join();
    }
    delete record;
}

void DefaultThreadSleep(int milliseconds)
{
    if (milliseconds <= 0) return;
    std::this_thread::sleep_until(std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds));
}

uint8_t DefaultThreadShouldStop(void* handle) { return static_cast<DefaultThread*>(handle)->stop.load(); }

const KVAL_AllocatorHooks kDefaultAllocator{DefaultAlloc, DefaultAlignedAlloc, DefaultFree};
const KVAL_FileHooks kDefaultFiles{DefaultOpen, DefaultClose, DefaultRead, DefaultSeek, DefaultTell};
const KVAL_LogHook kDefaultLog{DefaultLog};
const KVAL_MutexHooks kDefaultMutexes{DefaultMutexCreate, DefaultMutexDestroy, DefaultMutexLock, DefaultMutexUnlock};
const KVAL_ThreadHooks kDefaultThreads{DefaultThreadCreate, DefaultThreadJoin, DefaultThreadSleep,
                                       DefaultThreadShouldStop};

KVAL_AllocatorHooks g_allocator = kDefaultAllocator;
KVAL_FileHooks g_files = kDefaultFiles;
KVAL_LogHook g_log = kDefaultLog;
KVAL_MutexHooks g_mutexes = kDefaultMutexes;
KVAL_ThreadHooks g_threads = kDefaultThreads;

std::atomic<int32_t> g_pendingError{0};

int64_t SteadyNow()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
std::atomic<int64_t (*)()> g_clock{SteadyNow};

// Mix clock: written by the mixing thread, read by the same thread's catch-up.
std::atomic<int64_t> g_mixClockBase{0};
double g_mixClockCarry = 0.0;

std::atomic<uint32_t> g_deviceCurrent{1};
std::atomic<uint8_t> g_noChangeYet{1};

}  // namespace

int KVAL_SetAllocatorHooks(const KVAL_AllocatorHooks* hooks)
{
    if (!hooks) {
        g_allocator = kDefaultAllocator;
        return 0;
    }
    if (!hooks->alloc || !hooks->aligned_alloc || !hooks->free) {
        return Audio_SetError(3, "Required allocator function was not supplied\n");
    }
    g_allocator = *hooks;
    return 0;
}

int KVAL_SetFileHooks(const KVAL_FileHooks* hooks)
{
    const KVAL_FileHooks* table = hooks ? hooks : &kDefaultFiles;
    if (!table->open || !table->close || !table->read || !table->seek || !table->tell) {
        return Audio_SetError(3, "Required filesystem function was not supplied\n");
    }
    g_files = *table;
    return 0;
}

int KVAL_SetLogHook(const KVAL_LogHook* hook)
{
    if (!hook) {
        g_log = kDefaultLog;
        return 0;
    }
    if (!hook->log) return Audio_SetError(3, "Required logging function was not supplied\n");
    g_log = *hook;
    return 0;
}

int KVAL_SetMutexHooks(const KVAL_MutexHooks* hooks)
{
    if (!hooks) {
        g_mutexes = kDefaultMutexes;
        return 0;
    }
    if (!hooks->create || !hooks->destroy || !hooks->lock || !hooks->unlock) {
        return Audio_SetError(3, "Required mutex function was not supplied\n");
    }
    g_mutexes = *hooks;
    return 0;
}

int KVAL_SetThreadHooks(const KVAL_ThreadHooks* hooks)
{
    if (!hooks) {
        g_threads = kDefaultThreads;
        return 0;
    }
    if (!hooks->create || !hooks->join || !hooks->sleep || !hooks->should_stop) {
        return Audio_SetError(3, "Required thread function was not supplied\n");
    }
    g_threads = *hooks;
    return 0;
}

KVAL_FileHooks KVAL_DefaultFileHooks() { return kDefaultFiles; }

const KVAL_AllocatorHooks& KVAL_Allocator() { return g_allocator; }
const KVAL_FileHooks& KVAL_Files() { return g_files; }
const KVAL_MutexHooks& KVAL_Mutexes() { return g_mutexes; }
const KVAL_ThreadHooks& KVAL_Threads() { return g_threads; }

void* KVAL_Alloc(size_t size) { return g_allocator.alloc(size); }
void KVAL_Free(void* block)
{
    if (block) g_allocator.free(block);
}

void KVAL_Log(int level, const char* format, ...)
{
    char buffer[1024];
    memset(buffer, 0, sizeof buffer);
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (g_log.log) g_log.log(level, buffer);
}

int32_t kvalGetError() { return g_pendingError.exchange(0); }

const char* kvalGetErrorString(int32_t code)
{
    switch (code) {
    case 0: return "No error";
    case KVAL_INVALID_NAME: return "Invalid name";
    case KVAL_INVALID_ENUM: return "Invalid enum";
    case KVAL_INVALID_VALUE: return "Invalid value";
    case KVAL_INVALID_OPERATION: return "Invalid operation";
    case KVAL_OUT_OF_MEMORY: return "Out of memory";
    default: return "Unknown error";
    }
}

void KVAL_RecordError(int32_t code)
{
    if (AudioContext* context = kvalcGetCurrentContext()) context->error = static_cast<uint32_t>(code);
    g_pendingError.store(code);
}

int32_t KVAL_CheckError(const char* step, const char* file, const char* function, int line)
{
    int32_t code = kvalGetError();
    if (code != 0) {
        KVAL_Log(2, "OpenAL Error: %d (%s)\n    After: %s\n    In file: %s\n    In function: %s\n    On line: %d\n",
                 code, kvalGetErrorString(code), step, file, function, line);
    }
    return code;
}

AudioMutex::AudioMutex() : m_handle(g_mutexes.create()) {}
AudioMutex::~AudioMutex() { g_mutexes.destroy(m_handle); }
AudioMutex::AudioMutex(AudioMutex&& other) noexcept : m_handle(other.m_handle) { other.m_handle = nullptr; }
AudioMutex& AudioMutex::operator=(AudioMutex&& other) noexcept
{
    if (this != &other) {
        g_mutexes.destroy(m_handle);
        m_handle = other.m_handle;
        other.m_handle = nullptr;
    }
    return *this;
}
void AudioMutex::lock() { g_mutexes.lock(m_handle); }
void AudioMutex::unlock() { g_mutexes.unlock(m_handle); }

void AudioThread::Start(KVAL_ThreadFunction function, void* argument)
{
    void* fresh = nullptr;
    g_threads.create(&fresh, function, argument);
    void* previous = m_handle.exchange(fresh);
    if (previous) g_threads.join(previous);
}

void AudioThread::Join()
{
    // The thread reads its stop flag through the handle until it has ended,
    // so the handle is cleared only after the join.
    if (void* handle = m_handle.load()) {
        g_threads.join(handle);
        m_handle.store(nullptr);
    }
}

bool AudioThread::ShouldStop() const
{
    void* handle = m_handle.load();
    return handle ? g_threads.should_stop(handle) != 0 : false;
}
void AudioThread::Sleep(int milliseconds) { g_threads.sleep(milliseconds); }

void KVAL_FileOpen(const char* path, void* context, void (*on_opened)(AudioFile*, void*), void (*on_failed)(void*))
{
    if (AudioState_Exists()) {
        AudioFileSystem_Open(path, context, on_opened, on_failed);
        return;
    }
    on_failed(context);
}

int KVAL_FileClose(AudioFile* file)
{
    AudioState_GetOrCreate();
    return AudioFileSystem_Close(file);
}
size_t KVAL_FileRead(void* buffer, size_t element_size, size_t count, AudioFile* file)
{
    AudioState_GetOrCreate();
    return AudioFileSystem_Read(buffer, element_size, count, file);
}
int KVAL_FileSeek(AudioFile* file, int32_t offset, int origin)
{
    AudioState_GetOrCreate();
    return AudioFileSystem_Seek(file, offset, origin);
}
int32_t KVAL_FileTell(AudioFile* file)
{
    AudioState_GetOrCreate();
    return AudioFileSystem_Tell(file);
}

void KVAL_SetClock(int64_t (*now)()) { g_clock.store(now ? now : SteadyNow); }
int64_t KVAL_Now() { return g_clock.load()(); }

void KVAL_MixClockSet(uint32_t frames, uint32_t rate)
{
    if (rate == 0) return;
    g_mixClockBase.store(KVAL_Now() + static_cast<int64_t>(frames) * 1000000000LL / rate);
}

int64_t KVAL_MixClockWait(uint32_t frames, uint32_t rate)
{
    for (;;) {
        double x = static_cast<double>(KVAL_Now() - g_mixClockBase.load()) / 1e9 * rate + g_mixClockCarry;
        double whole = static_cast<double>(static_cast<int64_t>(x));
        if (whole >= frames) {
            g_mixClockCarry = x - whole;
            return static_cast<int64_t>(whole) - frames;
        }
        g_threads.sleep(1);
    }
}

void KVAL_MixClockReset()
{
    g_mixClockBase.store(0);
    g_mixClockCarry = 0.0;
}

void KVAL_SignalDeviceChange()
{
    g_deviceCurrent.exchange(0);
    g_noChangeYet.store(0);
}

bool KVAL_ConsumeDeviceChange() { return g_deviceCurrent.exchange(1) == 0; }
bool KVAL_DeviceChangedSinceStart() { return g_noChangeYet.load() == 0; }
void KVAL_ResetDeviceChangeSignal()
{
    g_deviceCurrent.store(1);
    g_noChangeYet.store(1);
}
