// Asynchronous events: work that finishes outside the game's own flow (an HTTP
// download, a dialog answer, a socket event, a finished sound, a background
// save) reaches the game as a numbered asynchronous event whose ds_map
// (`async_load`) describes what happened.
//
// Every producer builds on HTTP_REQ_CONTEXT: a request in the request list,
// guarded by "HttpMutex", with an id from the shared request counter. A
// context in state 7 is complete: the asynchronous step of the frame asks its
// event routine for the event number and the map, fires the event, destroys
// the map, runs the cleanup routine and deletes the context.
//
// Any thread may post: the posting entry points only take "HttpMutex" (and
// "DsMutex" for the maps, always after "HttpMutex").
#pragma once

#include <atomic>
#include <cstdint>

class HTTP_REQ_CONTEXT;

// Builds the event map of a completed context into *outMap (-1 for none) and
// answers the event number; 60 or more fires that event.
using AsyncEventRoutine = int32_t (*)(HTTP_REQ_CONTEXT* context, void* userData, int32_t* outMap);
// Runs after the event, before the context is deleted.
using AsyncCleanupRoutine = void (*)(HTTP_REQ_CONTEXT* context);
// Called by every step while the context is active.
using AsyncWorkerRoutine = void (*)(HTTP_REQ_CONTEXT* context);

// Context states.
constexpr int32_t ASYNC_STATE_IN_PROGRESS = 1;
constexpr int32_t ASYNC_STATE_RECEIVING = 3;
constexpr int32_t ASYNC_STATE_SENT = 5;
constexpr int32_t ASYNC_STATE_SENT_WITH_BODY = 6;
constexpr int32_t ASYNC_STATE_COMPLETE = 7;

// Event numbers.
constexpr int32_t ASYNC_EVENT_IMAGE_LOADED = 60;
constexpr int32_t ASYNC_EVENT_HTTP = 62;
constexpr int32_t ASYNC_EVENT_DIALOG = 63;
constexpr int32_t ASYNC_EVENT_NETWORKING = 68;
constexpr int32_t ASYNC_EVENT_VIDEO = 70;
constexpr int32_t ASYNC_EVENT_SAVE_LOAD = 72;
constexpr int32_t ASYNC_EVENT_AUDIO_RECORDING = 73;
constexpr int32_t ASYNC_EVENT_AUDIO_PLAYBACK_QUEUE = 74;
constexpr int32_t ASYNC_EVENT_SYSTEM = 75;
constexpr int32_t ASYNC_EVENT_AUDIO_PLAYBACK_ENDED = 80;

class HTTP_REQ_CONTEXT {
public:
    // Under "HttpMutex" and "DsMutex": a data block of the capacity filled
    // with 0xFF (none for 0), state 1, active, linked at the front of the
    // request list (at the end with `append`), a copy of the URL, the next
    // id, status 200 and a new header map.
    HTTP_REQ_CONTEXT(const char* url, int32_t capacity, AsyncEventRoutine eventRoutine,
                     AsyncCleanupRoutine cleanupRoutine, void* userData, bool append);
    // Frees the data block and the URL and destroys the header map. Whoever
    // deletes a context unlinks it first.
    virtual ~HTTP_REQ_CONTEXT();
    HTTP_REQ_CONTEXT(const HTTP_REQ_CONTEXT&) = delete;
    HTTP_REQ_CONTEXT& operator=(const HTTP_REQ_CONTEXT&) = delete;

    HTTP_REQ_CONTEXT* m_pNext = nullptr;
    HTTP_REQ_CONTEXT* m_pPrev = nullptr;
    uint8_t* m_pData = nullptr;
    void* m_pUserData = nullptr;
    char* m_pURL = nullptr;
    AsyncEventRoutine m_eventRoutine = nullptr;
    AsyncCleanupRoutine m_cleanupRoutine = nullptr;
    AsyncWorkerRoutine m_workerRoutine = nullptr;
    bool m_active = true;
    // Written by request threads and read by the step without a common lock.
    std::atomic<int32_t> m_state{ASYNC_STATE_IN_PROGRESS};
    int32_t m_id = 0;
    int32_t m_success = 0;
    int32_t m_status = 200;
    int32_t m_headerMap = -1;
    int32_t m_dialog = 0;
    int32_t m_capacity = 0;
    std::atomic<int32_t> m_received{0};
    std::atomic<int32_t> m_contentLength{-1};
};

// The user data of posted events.
struct AsyncEventRecord {
    int32_t map;
    int32_t event;
    int32_t buffer;  // -1 for none
};

// --- "HttpMutex" and the request list ---

void HttpMutex_Lock();
void HttpMutex_Unlock();
class HttpMutexGuard {
public:
    HttpMutexGuard() { HttpMutex_Lock(); }
    ~HttpMutexGuard() { HttpMutex_Unlock(); }
    HttpMutexGuard(const HttpMutexGuard&) = delete;
    HttpMutexGuard& operator=(const HttpMutexGuard&) = delete;
};

// The head of the request list; read and changed under "HttpMutex".
HTTP_REQ_CONTEXT* Async_GetRequestList();
// The value the next context will take as its id (under "HttpMutex"); the
// producers that make no context hand it out as their id.
int32_t Async_PeekRequestId();

// --- Posting ---

// A completed context (state 7) appended at the end of the list, whose event
// hands over the map as the event's `async_load`.
HTTP_REQ_CONTEXT* ExtIfc_CreateAsyncEvent(int32_t map, int32_t eventNumber);
// The same with a buffer that is deleted right after the event.
void ExtIfc_PostAsyncEvent(int32_t map, int32_t buffer, int32_t eventNumber);
int32_t Async_EventResult(HTTP_REQ_CONTEXT* context, void* record, int32_t* outMap);
void Async_EventCleanup(HTTP_REQ_CONTEXT* context);

// --- The asynchronous step ---

// Performs asynchronous event `eventNumber` on the game's instances while
// `map` is `async_load`.
using AsyncEventPerformer = void (*)(int32_t eventNumber, int32_t map, void* user);

// The asynchronous step of a frame: reaps finished HTTP request threads, then
// under "HttpMutex" runs the queued script callbacks and fires what is due:
// a progress event for every receiving context and the event of every
// completed one. Each context is looked at once per step, in list order;
// contexts posted while the step runs (also by the events it fires) wait
// for the next step.
void Async_ProcessQueue(AsyncEventPerformer perform, void* user);
// What runs the queued script callbacks at the start of the step; null for
// none.
void Async_SetQueuedCallbackRunner(void (*runner)());

// The map behind `async_load`: the current event's, -1 outside an event.
int32_t Async_GetCurrentMap();

// Deletes every context without firing it (end of the game, tests).
void Async_FreeAll();
