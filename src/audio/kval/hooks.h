#pragma once
// Host hooks of the audio library: memory, files, logging, locks and threads
// reach the library only through these five tables. The library also keeps
// here its one report function, the source layer's pending error, its clock
// (injectable, so tests move time by hand), the mix clock and the
// default-device-change signal.
#include <atomic>
#include <cstddef>
#include <cstdint>

extern "C" {
struct KVAL_AllocatorHooks {
    void* (*alloc)(size_t size);
    void* (*aligned_alloc)(size_t alignment, size_t size);
    void (*free)(void* block);
};

typedef int (*KVAL_OnOpened)(void* file, void* request);
typedef int (*KVAL_OnFailed)(void* request);

struct KVAL_FileHooks {
    int (*open)(const char* path, void* request, KVAL_OnOpened on_opened, KVAL_OnFailed on_failed);
    int (*close)(void* file);
    size_t (*read)(void* buffer, size_t element_size, size_t count, void* file);
    int (*seek)(void* file, int32_t offset, int origin);
    int32_t (*tell)(void* file);
};

struct KVAL_LogHook {
    void (*log)(int level, const char* text);
};

struct KVAL_MutexHooks {
    void* (*create)();
    void (*destroy)(void* handle);
    void (*lock)(void* handle);
    void (*unlock)(void* handle);
};

typedef int (*KVAL_ThreadFunction)(void* argument);

struct KVAL_ThreadHooks {
    void (*create)(void** out_handle, KVAL_ThreadFunction function, void* argument);
    void (*join)(void* handle);
    void (*sleep)(int milliseconds);
    uint8_t (*should_stop)(void* handle);
};
}

// Installers: none installs the library's defaults; an incomplete table
// returns 3, stores the reason as the last error text and keeps the tables
// installed before.
int KVAL_SetAllocatorHooks(const KVAL_AllocatorHooks* hooks);
int KVAL_SetFileHooks(const KVAL_FileHooks* hooks);
int KVAL_SetLogHook(const KVAL_LogHook* hook);
int KVAL_SetMutexHooks(const KVAL_MutexHooks* hooks);
int KVAL_SetThreadHooks(const KVAL_ThreadHooks* hooks);
// The platform file functions as a table, for the host to install. Paths are
// UTF-8 and Linux opens them as they are, so no wide-character conversion.
KVAL_FileHooks KVAL_DefaultFileHooks();

// The installed tables (read without a lock once the library runs).
const KVAL_AllocatorHooks& KVAL_Allocator();
const KVAL_FileHooks& KVAL_Files();
const KVAL_MutexHooks& KVAL_Mutexes();
const KVAL_ThreadHooks& KVAL_Threads();

void* KVAL_Alloc(size_t size);
void KVAL_Free(void* block);

// Levels: 1 notice, 2 error, 3 warning, 4 information, 5 trace. The text is
// cut to 1023 characters.
void KVAL_Log(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The source layer's pending error (OpenAL codes).
enum : int32_t {
    KVAL_NO_ERROR = 0,
    KVAL_INVALID_NAME = 0xA001,
    KVAL_INVALID_ENUM = 0xA002,
    KVAL_INVALID_VALUE = 0xA003,
    KVAL_INVALID_OPERATION = 0xA004,
    KVAL_OUT_OF_MEMORY = 0xA005,
};
int32_t kvalGetError();
const char* kvalGetErrorString(int32_t code);
// Records code in the pending error (and in the current context's field).
void KVAL_RecordError(int32_t code);
// Reads and clears the pending error; logs the fixed report when it is set.
int32_t KVAL_CheckError(const char* step, const char* file, const char* function, int line);
#define KVAL_CHECK(step, function) KVAL_CheckError(step, __FILE__, function, __LINE__)

// A lock through the mutex hooks (recursive by contract).
class AudioMutex {
public:
    AudioMutex();
    ~AudioMutex();
    AudioMutex(AudioMutex&& other) noexcept;
    AudioMutex& operator=(AudioMutex&& other) noexcept;
    AudioMutex(const AudioMutex&) = delete;
    AudioMutex& operator=(const AudioMutex&) = delete;
    void lock();
    void unlock();

private:
    void* m_handle = nullptr;
};

// A thread through the thread hooks.
class AudioThread {
public:
    AudioThread() = default;
    ~AudioThread() { Join(); }
    AudioThread(const AudioThread&) = delete;
    AudioThread& operator=(const AudioThread&) = delete;
    // Starts function(argument); a thread started before is joined.
    void Start(KVAL_ThreadFunction function, void* argument);
    void Join();
    bool ShouldStop() const;
    bool Running() const { return m_handle.load() != nullptr; }
    static void Sleep(int milliseconds);

private:
    // Read by the started thread itself (its stop flag) while the starter stores it.
    std::atomic<void*> m_handle{nullptr};
};

// File operations of the library (through the library state's file object).
struct AudioFile;
void KVAL_FileOpen(const char* path, void* context, void (*on_opened)(AudioFile* file, void* context),
                   void (*on_failed)(void* context));
int KVAL_FileClose(AudioFile* file);
size_t KVAL_FileRead(void* buffer, size_t element_size, size_t count, AudioFile* file);
int KVAL_FileSeek(AudioFile* file, int32_t offset, int origin);
int32_t KVAL_FileTell(AudioFile* file);

// The library's monotonic clock in nanoseconds. Tests install their own and
// move it by hand; none restores the steady clock.
void KVAL_SetClock(int64_t (*now)());
int64_t KVAL_Now();

// Mix clock: the end time of the last mixed block, and the frame-paced wait
// that returns how many frames past `frames` have elapsed since then.
void KVAL_MixClockSet(uint32_t frames, uint32_t rate);
int64_t KVAL_MixClockWait(uint32_t frames, uint32_t rate);
void KVAL_MixClockReset();

// Default-device-change signal. The watcher raises it; the tick consumes it
// and learns whether a change was pending.
void KVAL_SignalDeviceChange();
bool KVAL_ConsumeDeviceChange();
bool KVAL_DeviceChangedSinceStart();
void KVAL_ResetDeviceChangeSignal();
