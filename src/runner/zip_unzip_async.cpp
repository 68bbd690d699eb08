#include "runner/zip_unzip_async.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "data/buffers/buffer.h"
#include "data/buffers/buffer_table.h"
#include "data/containers/ds_map_index.h"
#include "data/files/file_sandbox.h"
#include "data/zip/zip_builtins.h"
#include "data/zip/zip_extract.h"
#include "net/async/async_events.h"
#include "net/async/async_save_load.h"
#include "runner/job_manager.h"
#include "runtime/builtin_args.h"
#include "runtime/console.h"
#include "runtime/error.h"
#include "runtime/function_registry.h"
#include "runtime/rvalue.h"

namespace {

struct ZipFileRow {
    std::string path;
    int32_t buffer = -1;
};

// One zip_unzip_async call, from the call to the event that reports it.
struct ZipUnzipRequest {
    int32_t requestId = -1;
    std::string archivePath;
    std::string destination;
    int32_t archiveBuffer = -1;
    std::atomic<int32_t> pendingSaves{0};
    int32_t status = 0;
    std::vector<ZipFileRow> files;

    ~ZipUnzipRequest()
    {
        for (const ZipFileRow& row : files)
            if (row.buffer != -1) Buffer_Delete(row.buffer);
    }
};

// The live requests by serial. The jobs and completions carry the serial,
// never the request, so that one that runs after the game dropped its
// request finds nothing. Extractions in progress are counted so that the
// end of a game can wait for them: they read the archive buffer.
std::mutex s_lock;
std::condition_variable s_extractionsDone;
std::unordered_map<uintptr_t, ZipUnzipRequest*> s_live;
uintptr_t s_nextSerial = 1;
int32_t s_extracting = 0;

bool SubmitToWorker(void (*job)(void*), void* data) { return JobManager_SubmitWorkerJob(job, data); }
bool SubmitToMainThread(void (*job)(void*), void* data)
{
    return JobManager_Get()->SubmitJob(job, data, -1, nullptr, 0, true) >= 0;
}
ZipJobSubmitter s_workerSubmitter = SubmitToWorker;
ZipJobSubmitter s_mainSubmitter = SubmitToMainThread;

void* SerialData(uintptr_t serial) { return reinterpret_cast<void*>(serial); }
uintptr_t SerialOf(void* data) { return reinterpret_cast<uintptr_t>(data); }

ZipUnzipRequest* Find(uintptr_t serial)
{
    std::lock_guard<std::mutex> lock(s_lock);
    auto found = s_live.find(serial);
    return found != s_live.end() ? found->second : nullptr;
}

void Destroy(uintptr_t serial)
{
    ZipUnzipRequest* request = nullptr;
    {
        std::lock_guard<std::mutex> lock(s_lock);
        auto found = s_live.find(serial);
        if (found == s_live.end()) return;
        request = found->second;
        s_live.erase(found);
    }
    delete request;
}

// The one event of the request, after which it is gone.
void Report(uintptr_t serial, ZipUnzipRequest* request, int32_t status)
{
    int32_t map = DsMap_CreateWithValues(2, "id", static_cast<double>(request->requestId), nullptr, "status",
                                         static_cast<double>(status), nullptr);
    ExtIfc_CreateAsyncEvent(map, ASYNC_EVENT_SAVE_LOAD);
    Destroy(serial);
}

void DropArchiveBuffer(ZipUnzipRequest* request)
{
    if (request->archiveBuffer < 0 || Buffer_GetFromIndex(request->archiveBuffer) == nullptr) return;
    AsyncSaveLoad_ReleaseBuffer(request->archiveBuffer);
    Buffer_Delete(request->archiveBuffer);
    request->archiveBuffer = -1;
}

void Fail(uintptr_t serial, ZipUnzipRequest* request)
{
    DropArchiveBuffer(request);
    Report(serial, request, -1);
}

// One save finished (or could not start); the last one reports.
void CompleteOneSave(uintptr_t serial, ZipUnzipRequest* request, bool failed)
{
    if (failed) request->status = -1;
    if (request->pendingSaves.fetch_sub(1) == 1) Report(serial, request, request->status);
}

int32_t OnFileSaved(HTTP_REQ_CONTEXT* base, void* userData, int32_t*)
{
    auto* context = static_cast<ASYNC_SAVE_LOAD_REQ_CONTEXT*>(base);
    const uintptr_t serial = SerialOf(userData);
    ZipUnzipRequest* request = Find(serial);
    if (request == nullptr) return 0;
    bool failed = false;
    if (context->m_saveLoadStatus > 0) {
        for (AsyncSaveLoadEntry* entry = context->m_entries; entry != nullptr; entry = entry->next) {
            if (Buffer_GetFromIndex(entry->buffer) != nullptr) {
                AsyncSaveLoad_ReleaseBuffer(entry->buffer);
            } else {
                g_pErrorConsole->Output("File %s written, but buffer %d no longer exists\n", entry->name,
                                        entry->buffer);
                failed = true;
            }
        }
    } else {
        AsyncSaveLoadEntry* first = context->m_entries;
        g_pErrorConsole->Output("Couldn't write file: %s\n", first != nullptr ? first->name : "");
        if (first != nullptr && Buffer_GetFromIndex(first->buffer) != nullptr)
            AsyncSaveLoad_ReleaseBuffer(first->buffer);
        else if (first != nullptr)
            g_pErrorConsole->Output("Couldn't write file: %s - buffer %d no longer exists\n", first->name,
                                    first->buffer);
        failed = true;
    }
    CompleteOneSave(serial, request, failed);
    return 0;  // the request reports once, after its last save
}

// Main thread: every extracted file is saved asynchronously.
void SaveFilesJob(void* data)
{
    const uintptr_t serial = SerialOf(data);
    ZipUnzipRequest* request = Find(serial);
    if (request == nullptr) return;
    const auto count = static_cast<int32_t>(request->files.size());
    // An archive that held no file to write is done: it still reports.
    if (count == 0) {
        Report(serial, request, request->status);
        return;
    }
    request->pendingSaves.store(count);
    // The rows are read by index: the last completion may destroy the request.
    for (int32_t i = 0; i < count; ++i) {
        const ZipFileRow& row = request->files[static_cast<size_t>(i)];
        // A file whose buffer could not be made counts as a failed save
        // rather than raising a script error outside any script.
        if (row.buffer < 0 || Buffer_GetFromIndex(row.buffer) == nullptr) {
            const bool last = request->pendingSaves.load() == 1;
            CompleteOneSave(serial, request, true);
            if (last) return;
            continue;
        }
        AsyncSave_Queue(row.buffer, row.path.c_str(), 0, -1, OnFileSaved, data, nullptr, false, nullptr);
    }
}

void CollectEntry(const char* joinedPath, const char* entryName, std::vector<uint8_t>* bytes, void* user)
{
    auto* request = static_cast<ZipUnzipRequest*>(user);
    ZipFileRow row;
    row.path = joinedPath;
    const auto size = bytes != nullptr ? static_cast<int32_t>(bytes->size()) : -1;
    if (size >= 0) row.buffer = Buffer_Create(size, buffer_grow, 1);
    IBuffer* buffer = row.buffer >= 0 ? Buffer_GetFromIndex(row.buffer) : nullptr;
    if (buffer == nullptr) {
        g_pErrorConsole->Output("Couldn't allocate buffer for file %s in zip %s\n", entryName,
                                request->archivePath.c_str());
        row.buffer = -1;
    } else {
        if (size > 0) std::memcpy(buffer->Data(), bytes->data(), static_cast<size_t>(size));
        buffer->RaiseUsedSize(size);
        buffer->AddRef();
    }
    request->files.push_back(std::move(row));
}

// Worker: reads every entry out of the archive buffer into a buffer of its own.
void ExtractJob(void* data)
{
    const uintptr_t serial = SerialOf(data);
    ZipUnzipRequest* request = Find(serial);
    if (request != nullptr) {
        IBuffer* archive = Buffer_GetFromIndex(request->archiveBuffer);
        int32_t entries = -1;
        if (archive != nullptr) {
            request->files.clear();
            entries = Zip_ForEachEntryInMemory(archive->Data(), static_cast<size_t>(archive->UsedSize()),
                                               request->archivePath.c_str(), request->destination.c_str(),
                                               CollectEntry, request);
        }
        if (entries < 0) {
            Fail(serial, request);
        } else {
            DropArchiveBuffer(request);
            if (!s_mainSubmitter(SaveFilesJob, data)) {
                g_pErrorConsole->Output("Unable to start job to write files from zip %s\n",
                                        request->archivePath.c_str());
                Report(serial, request, -1);
            }
        }
    }
    std::lock_guard<std::mutex> lock(s_lock);
    --s_extracting;
    s_extractionsDone.notify_all();
}

// Completion of the archive's load (in the asynchronous step).
int32_t OnArchiveLoaded(HTTP_REQ_CONTEXT* base, void* userData, int32_t*)
{
    auto* context = static_cast<ASYNC_SAVE_LOAD_REQ_CONTEXT*>(base);
    const uintptr_t serial = SerialOf(userData);
    ZipUnzipRequest* request = Find(serial);
    if (request == nullptr) return 0;
    request->requestId = context->m_id;
    AsyncSaveLoadEntry* entry = context->m_entries;
    bool failed = entry == nullptr;
    if (context->m_saveLoadStatus > 0 && entry != nullptr) {
        if (Buffer_GetFromIndex(entry->buffer) != nullptr) {
            request->archiveBuffer = entry->buffer;
            request->pendingSaves.store(0);
            {
                std::lock_guard<std::mutex> lock(s_lock);
                ++s_extracting;
            }
            if (!s_workerSubmitter(ExtractJob, userData)) {
                std::lock_guard<std::mutex> lock(s_lock);
                --s_extracting;
                failed = true;
            }
        } else {
            g_pErrorConsole->Output("Couldn't load zip file: %s, as buffer %d no longer exists\n", entry->name,
                                    entry->buffer);
            failed = true;
        }
    } else if (entry != nullptr) {
        g_pErrorConsole->Output("Couldn't load zip file: %s\n", entry->name);
        if (Buffer_GetFromIndex(entry->buffer) == nullptr)
            g_pErrorConsole->Output("Couldn't load zip file: %s, as buffer %d no longer exists\n", entry->name,
                                    entry->buffer);
        failed = true;
    }
    if (failed) Fail(serial, request);
    return 0;  // the request reports with its own event
}

}  // namespace

int32_t Zip_UnzipAsync(const char* archive, const char* destination)
{
    if (AsyncGroup_IsOpen()) {
        Error_Raise(
            "zip_unzip_async() not supported within buffer_async_group_begin()/buffer_async_group_end() block");
        return -1;
    }
    char archivePath[FILE_PATH_BUFFER];
    char destinationPath[FILE_PATH_BUFFER];
    Zip_ResolveArchivePath(archive != nullptr ? archive : "", archivePath, sizeof archivePath);
    File_SaveAreaPath(destinationPath, sizeof destinationPath, destination != nullptr ? destination : "");

    auto* request = new ZipUnzipRequest;
    request->archivePath = archivePath;
    request->destination = destinationPath;
    request->archiveBuffer = Buffer_Create(0, buffer_grow, 1);
    uintptr_t serial = 0;
    {
        std::lock_guard<std::mutex> lock(s_lock);
        serial = s_nextSerial++;
        s_live[serial] = request;
    }
    // The resolved path is absolute, so the load reads it as it is.
    return AsyncLoad_Queue(request->archiveBuffer, archivePath, 0, -1, OnArchiveLoaded, SerialData(serial), nullptr,
                           false, nullptr);
}

void ZipAsync_SetJobSubmitters(ZipJobSubmitter worker, ZipJobSubmitter mainThread)
{
    s_workerSubmitter = worker != nullptr ? worker : SubmitToWorker;
    s_mainSubmitter = mainThread != nullptr ? mainThread : SubmitToMainThread;
}

void ZipAsync_FreeAll()
{
    std::unordered_map<uintptr_t, ZipUnzipRequest*> live;
    {
        std::unique_lock<std::mutex> lock(s_lock);
        s_extractionsDone.wait(lock, [] { return s_extracting == 0; });
        live.swap(s_live);
    }
    for (auto& [serial, request] : live) {
        if (request->archiveBuffer >= 0) Buffer_Delete(request->archiveBuffer);
        delete request;
    }
}

int32_t ZipAsync_LiveCount()
{
    std::lock_guard<std::mutex> lock(s_lock);
    return static_cast<int32_t>(s_live.size());
}

BUILTIN(F_ZipUnzipAsync)
{
    RValue_SetReal(result, Zip_UnzipAsync(KVGS(args, 0), KVGS(args, 1)));
}

void Function_ZipAsync_Init() { Function_Add("zip_unzip_async", F_ZipUnzipAsync, 2, true); }
