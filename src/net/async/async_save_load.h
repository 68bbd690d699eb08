// Asynchronous buffer saves and loads: scripts save buffer contents to files
// and load files into buffers without waiting, singly or as a named group,
// and learn the outcome from the save/load asynchronous event (72). The work
// itself runs on the main thread in the asynchronous step after the request
// (one context per request, walked like every other asynchronous request);
// the interface stays asynchronous all the same.
//
// The queueing entry points also serve engine callers (the zip built-ins),
// which pass their own completion routine and a user pointer per entry.
//
// Everything here runs on the main thread; the pending lists and the open
// group need no lock. The contexts are touched by the step under "HttpMutex".
#pragma once

#include <cstdint>

#include "net/async/async_events.h"
#include "runtime/builtin_signature.h"

// One file of a request.
struct AsyncSaveLoadEntry {
    AsyncSaveLoadEntry* next = nullptr;
    int32_t buffer = -1;
    char* name = nullptr;      // owned copy
    uint8_t* bytes = nullptr;  // owned copy of the saved range (saves only)
    int32_t size = 0;
    int32_t offset = 0;
    void* user = nullptr;
    bool skip = false;  // loads pass over it
};

class ASYNC_SAVE_LOAD_REQ_CONTEXT : public HTTP_REQ_CONTEXT {
public:
    // A context at the front of the request list, in progress, that takes
    // over the entries and copies the group name ("default" for none).
    ASYNC_SAVE_LOAD_REQ_CONTEXT(bool isSave, AsyncSaveLoadEntry* entries, const char* groupName, bool groupFlag,
                                AsyncEventRoutine eventRoutine, void* sandbox);
    // Frees every entry (name and bytes) and the group name.
    ~ASYNC_SAVE_LOAD_REQ_CONTEXT() override;

    AsyncSaveLoadEntry* m_entries = nullptr;
    char* m_groupName = nullptr;
    bool m_isSave = false;
    int32_t m_saveLoadStatus = 1;  // 0 once any file fails
    int32_t m_error = 0;
    bool m_groupFlag = false;
    bool m_emptyName = false;  // names are used as given
    void* m_sandbox = nullptr;
};

// Copies the range of the buffer's used part and queues or starts a save;
// the request id, -1 while the entry waits in an open group, -1 on error.
// A null event routine means AsyncSaveLoad_MakeEvent.
int32_t AsyncSave_Queue(int32_t buffer, const char* name, int32_t offset, int32_t size, AsyncEventRoutine eventRoutine,
                        void* user, void* sandbox, bool grouped, const char* groupName);
// Queues or starts a load into the buffer (whose reference count rises until
// the request's event); results as for saves.
int32_t AsyncLoad_Queue(int32_t buffer, const char* name, int32_t offset, int32_t size, AsyncEventRoutine eventRoutine,
                        void* user, void* sandbox, bool grouped, const char* groupName);
// Makes the request context for the entries and answers its id; -1 (the
// entries dropped, the load buffers' counts lowered) when a group load mixes
// bundle files with save-area files.
int32_t AsyncSaveLoad_Start(bool isSave, AsyncSaveLoadEntry* entries, const char* groupName, bool groupFlag,
                            AsyncEventRoutine eventRoutine, void* sandbox, bool clearLists);
// The worker: performs every save or load of the context, then completes it.
void AsyncSaveLoad_Work(HTTP_REQ_CONTEXT* context);
// The default event routine: lowers the load buffers' counts and builds the
// map {"id", "status", "error"}; answers 72.
int32_t AsyncSaveLoad_MakeEvent(HTTP_REQ_CONTEXT* context, void* userData, int32_t* outMap);
// Lowers a buffer's pending-user count, with the console lines for an index
// outside the table, an empty slot and a count falling below zero.
void AsyncSaveLoad_ReleaseBuffer(int32_t buffer);
// True while a buffer group is open.
bool AsyncGroup_IsOpen();
// Closes any open group, empties the pending lists and resets the options
// (the end of a game).
void AsyncSaveLoad_Reset();

void F_BufferSaveAsync(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BufferLoadAsync(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BufferAsyncGroupBegin(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BufferAsyncGroupOption(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BufferAsyncGroupEnd(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);

// Registers the five rows; they follow the buffer built-ins' own table.
void Function_BufferAsync_Init();
