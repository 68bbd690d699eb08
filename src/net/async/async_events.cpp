#include "net/async/async_events.h"

#include <cstring>

#include "data/buffers/buffer_table.h"
#include "data/containers/ds_map_index.h"
#include "data/containers/ds_tables.h"
#include "net/async/http_requests.h"
#include "platform/system/mutex.h"

namespace {

Mutex* HttpMutex()
{
    static Mutex* mutex = Mutex_Create(new Mutex{}, "HttpMutex");
    return mutex;
}

// The request list and the counter, under "HttpMutex". The list is linked
// both ways and keeps its tail, so that a post and the removal of a fired
// context cost the same however long the list has grown (a peer that sends
// thousands of small packets in one frame posts as many events).
HTTP_REQ_CONTEXT* s_head = nullptr;
HTTP_REQ_CONTEXT* s_tail = nullptr;
int32_t s_requestCounter = 0;
void (*s_callbackRunner)() = nullptr;
std::atomic<int32_t> s_currentMap{-1};

void LinkLocked(HTTP_REQ_CONTEXT* context, bool append)
{
    if (append) {
        context->m_pPrev = s_tail;
        context->m_pNext = nullptr;
        if (s_tail != nullptr) s_tail->m_pNext = context;
        else s_head = context;
        s_tail = context;
        return;
    }
    context->m_pPrev = nullptr;
    context->m_pNext = s_head;
    if (s_head != nullptr) s_head->m_pPrev = context;
    else s_tail = context;
    s_head = context;
}

bool UnlinkLocked(HTTP_REQ_CONTEXT* context)
{
    if (context != s_head && context->m_pPrev == nullptr) return false;  // not in the list
    if (context->m_pPrev != nullptr) context->m_pPrev->m_pNext = context->m_pNext;
    else s_head = context->m_pNext;
    if (context->m_pNext != nullptr) context->m_pNext->m_pPrev = context->m_pPrev;
    else s_tail = context->m_pPrev;
    context->m_pNext = nullptr;
    context->m_pPrev = nullptr;
    return true;
}

// Makes the map `async_load` while the event runs, and puts -1 back however
// the event ends.
class CurrentMapScope {
public:
    explicit CurrentMapScope(int32_t map) { s_currentMap.store(map); }
    ~CurrentMapScope() { s_currentMap.store(-1); }
    CurrentMapScope(const CurrentMapScope&) = delete;
    CurrentMapScope& operator=(const CurrentMapScope&) = delete;
};

void Fire(AsyncEventPerformer perform, void* user, int32_t eventNumber, int32_t map)
{
    CurrentMapScope current(map);
    if (perform) perform(eventNumber, map, user);
}

void FireProgress(HTTP_REQ_CONTEXT* context, AsyncEventPerformer perform, void* user)
{
    int32_t map = DsMap_CreateWithValues(5, "id", static_cast<double>(context->m_id), nullptr, "status", 1.0, nullptr,
                                         "url", 0.0, context->m_pURL ? context->m_pURL : "", "contentLength",
                                         static_cast<double>(context->m_contentLength.load()), nullptr,
                                         "sizeDownloaded", static_cast<double>(context->m_received.load()), nullptr);
    struct MapDestroyer {
        int32_t map;
        ~MapDestroyer() { DestroyDsMap(map, false); }
    } destroyer{map};
    Fire(perform, user, ASYNC_EVENT_HTTP, map);
}

// Fires a completed context and disposes of it: the map, the cleanup and
// the context go even when the event ends in an exception.
void FireCompleted(HTTP_REQ_CONTEXT* context, AsyncEventPerformer perform, void* user)
{
    UnlinkLocked(context);
    int32_t map = -1;
    int32_t eventNumber = context->m_eventRoutine ? context->m_eventRoutine(context, context->m_pUserData, &map) : 0;
    struct Disposer {
        HTTP_REQ_CONTEXT* context;
        const int32_t* map;
        ~Disposer()
        {
            if (*map >= 0) DestroyDsMap(*map, false);
            if (context->m_cleanupRoutine) context->m_cleanupRoutine(context);
            delete context;
        }
    } disposer{context, &map};
    if (eventNumber >= 60) Fire(perform, user, eventNumber, map);
}

}  // namespace

// --- The context ---

HTTP_REQ_CONTEXT::HTTP_REQ_CONTEXT(const char* url, int32_t capacity, AsyncEventRoutine eventRoutine,
                                   AsyncCleanupRoutine cleanupRoutine, void* userData, bool append)
{
    HttpMutexGuard httpLock;
    DsMutexGuard dsLock;
    if (capacity > 0) {
        m_pData = new uint8_t[static_cast<size_t>(capacity)];
        std::memset(m_pData, 0xFF, static_cast<size_t>(capacity));
    }
    m_capacity = capacity;
    m_eventRoutine = eventRoutine;
    m_cleanupRoutine = cleanupRoutine;
    m_pUserData = userData;
    if (url != nullptr) {
        size_t length = std::strlen(url);
        m_pURL = new char[length + 1];
        std::memcpy(m_pURL, url, length + 1);
    }
    m_id = s_requestCounter++;
    m_headerMap = DsMap_Create(0);
    LinkLocked(this, append);
}

HTTP_REQ_CONTEXT::~HTTP_REQ_CONTEXT()
{
    HttpMutexGuard httpLock;
    delete[] m_pData;
    m_pData = nullptr;
    delete[] m_pURL;
    m_pURL = nullptr;
    if (m_headerMap != -1) {
        DsMutexGuard dsLock;
        DsMap_Destroy(m_headerMap);
        m_headerMap = -1;
    }
}

// --- "HttpMutex" and the list ---

void HttpMutex_Lock() { Mutex_Lock(HttpMutex()); }
void HttpMutex_Unlock() { Mutex_Unlock(HttpMutex()); }

HTTP_REQ_CONTEXT* Async_GetRequestList() { return s_head; }

int32_t Async_PeekRequestId()
{
    HttpMutexGuard lock;
    return s_requestCounter;
}

// --- Posting ---

int32_t Async_EventResult(HTTP_REQ_CONTEXT*, void* record, int32_t* outMap)
{
    auto* event = static_cast<AsyncEventRecord*>(record);
    *outMap = event->map;
    return event->event;
}

void Async_EventCleanup(HTTP_REQ_CONTEXT* context)
{
    auto* event = static_cast<AsyncEventRecord*>(context->m_pUserData);
    if (event == nullptr) return;
    if (event->buffer >= 0) Buffer_Delete(event->buffer);
    delete event;
    context->m_pUserData = nullptr;
}

namespace {
HTTP_REQ_CONTEXT* PostCompleted(int32_t map, int32_t buffer, int32_t eventNumber)
{
    auto* record = new AsyncEventRecord{map, eventNumber, buffer};
    // The whole post is one step under the lock, so that the step never sees
    // the context before it is complete.
    HttpMutexGuard lock;
    auto* context = new HTTP_REQ_CONTEXT(nullptr, 0, Async_EventResult, Async_EventCleanup, record, true);
    context->m_state.store(ASYNC_STATE_COMPLETE);
    return context;
}
}  // namespace

HTTP_REQ_CONTEXT* ExtIfc_CreateAsyncEvent(int32_t map, int32_t eventNumber)
{
    return PostCompleted(map, -1, eventNumber);
}

void ExtIfc_PostAsyncEvent(int32_t map, int32_t buffer, int32_t eventNumber)
{
    PostCompleted(map, buffer, eventNumber);
}

// --- The step ---

void Async_SetQueuedCallbackRunner(void (*runner)()) { s_callbackRunner = runner; }

int32_t Async_GetCurrentMap() { return s_currentMap.load(); }

void Async_ProcessQueue(AsyncEventPerformer perform, void* user)
{
    HttpThreads_Reap();
    HttpMutexGuard lock;
    if (s_callbackRunner) s_callbackRunner();

    // The walk ends with the context that was last when the step began:
    // contexts that events post meanwhile are appended behind it (or pushed in
    // front of the walk) and so wait for the next step, and no context is
    // looked at twice, so a receiving download raises one progress event per
    // step and a handler that keeps posting cannot hold the step.
    HTTP_REQ_CONTEXT* last = s_tail;
    if (last == nullptr) return;

    HTTP_REQ_CONTEXT* context = s_head;
    while (context != nullptr) {
        HTTP_REQ_CONTEXT* next = context->m_pNext;
        bool final = context == last;
        if (context->m_active) {
            if (context->m_workerRoutine) context->m_workerRoutine(context);
            int32_t state = context->m_state.load();
            if (state == ASYNC_STATE_RECEIVING && context->m_eventRoutine)
                FireProgress(context, perform, user);
            else if (state == ASYNC_STATE_COMPLETE)
                FireCompleted(context, perform, user);
        }
        if (final) break;
        context = next;
    }
}

void Async_FreeAll()
{
    HttpMutexGuard lock;
    while (s_head != nullptr) {
        HTTP_REQ_CONTEXT* context = s_head;
        s_head = context->m_pNext;
        if (s_head != nullptr) s_head->m_pPrev = nullptr;
        context->m_pNext = nullptr;
        context->m_pPrev = nullptr;
        if (context->m_cleanupRoutine == Async_EventCleanup) {
            auto* record = static_cast<AsyncEventRecord*>(context->m_pUserData);
            if (record != nullptr && record->map >= 0) DestroyDsMap(record->map, true);
            Async_EventCleanup(context);
        }
        delete context;
    }
    s_tail = nullptr;
}
