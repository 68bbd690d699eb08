#include "net/async/async_save_load.h"

#include <cstring>
#include <string>

#include "data/buffers/buffer.h"
#include "data/buffers/buffer_table.h"
#include "data/containers/ds_map_index.h"
#include "data/files/file_grants.h"
#include "data/files/file_sandbox.h"
#include "runtime/builtin_args.h"
#include "runtime/console.h"
#include "runtime/error.h"
#include "runtime/function_registry.h"
#include "runtime/memory_manager.h"
#include "runtime/rvalue.h"

namespace {

char* CopyText(const char* text)
{
    if (text == nullptr) return nullptr;
    size_t length = std::strlen(text);
    char* copy = new char[length + 1];
    std::memcpy(copy, text, length + 1);
    return copy;
}

void FreeEntry(AsyncSaveLoadEntry* entry)
{
    delete[] entry->name;
    delete[] entry->bytes;
    delete entry;
}

void FreeEntries(AsyncSaveLoadEntry* entries)
{
    while (entries != nullptr) {
        AsyncSaveLoadEntry* next = entries->next;
        FreeEntry(entries);
        entries = next;
    }
}

// Drops a list whose loads will never run: their buffers become deletable.
void DropLoads(AsyncSaveLoadEntry* entries)
{
    for (AsyncSaveLoadEntry* entry = entries; entry != nullptr; entry = entry->next)
        AsyncSaveLoad_ReleaseBuffer(entry->buffer);
    FreeEntries(entries);
}

// The open group and the entries it collects (main thread only).
struct GroupState {
    bool open = false;
    std::string name;
    AsyncSaveLoadEntry* saves = nullptr;
    AsyncSaveLoadEntry* loads = nullptr;
};
GroupState s_group;

// The values of buffer_async_group_option. Apart from "temprloc" they change
// nothing on this platform, but scripts may set them all.
struct GroupOptions {
    std::string subtitle;
    std::string slotTitle;
    std::string consoleTexts[4];
    bool showDialog = false;
    int32_t savePadIndex = 0;
    int32_t saveSlotSize = 0;
    int32_t outOfSpaceMessage = 0;
    int32_t accountIndex = -1;
    int32_t createBackup = 0;
    bool noSpaceDialog = false;
    bool retryWhenNoSpace = false;
};
GroupOptions s_options;

void ClearLists()
{
    DropLoads(s_group.loads);
    s_group.loads = nullptr;
    FreeEntries(s_group.saves);
    s_group.saves = nullptr;
}

// A name counts as absolute only from three characters on: a drive letter
// with a colon and a separator, a leading separator, or the "\\?\" prefix.
bool IsRelative(const char* name)
{
    if (std::strlen(name) < 3) return true;
    if (name[1] == ':' && (name[2] == '\\' || name[2] == '/')) return false;
    if (name[0] == '\\' || name[0] == '/') return false;
    return std::strncmp(name, "\\\\?\\", 4) != 0;
}

// Reads the file from the save area when it is there, else from the bundle.
char* LoadFromEitherRoot(const char* name, int32_t* length)
{
    if (File_ExistsInSaveArea(name)) {
        if (char* block = File_LoadFromSaveArea(name, length)) return block;
    }
    return File_LoadFromBundle(name, length);
}

void SaveAll(ASYNC_SAVE_LOAD_REQ_CONTEXT* context)
{
    char groupDirectory[FILE_PATH_BUFFER] = "";
    File_SaveAreaPath(groupDirectory, sizeof groupDirectory, context->m_groupName);
    for (AsyncSaveLoadEntry* entry = context->m_entries; entry != nullptr; entry = entry->next) {
        std::string path = entry->name;
        if (IsRelative(entry->name) && groupDirectory[0] != '\0' && !context->m_emptyName)
            path = std::string(groupDirectory) + "/" + entry->name;
        if (!File_WriteToSaveArea(path.c_str(), entry->bytes, static_cast<size_t>(entry->size)))
            context->m_saveLoadStatus = 0;
    }
}

void LoadAll(ASYNC_SAVE_LOAD_REQ_CONTEXT* context)
{
    const char* group = context->m_groupName;
    for (AsyncSaveLoadEntry* entry = context->m_entries; entry != nullptr; entry = entry->next) {
        if (entry->skip) continue;
        int32_t length = 0;
        char* block = nullptr;
        if (IsRelative(entry->name) && group[0] != '\0' && !context->m_emptyName)
            block = LoadFromEitherRoot((std::string(group) + "/" + entry->name).c_str(), &length);
        if (block == nullptr) block = LoadFromEitherRoot(entry->name, &length);
        if (block == nullptr) {
            context->m_saveLoadStatus = 0;
            continue;
        }
        if (IBuffer* buffer = Buffer_GetFromIndex(entry->buffer)) {
            bool mayGrow = buffer->Type() == buffer_grow || buffer->Size() == 0;
            Buffer_CopyMemory(buffer, block, length, 0, entry->size, entry->offset, mayGrow, false, false);
        }
        MemoryManager_Free(block);
    }
}

// Reads the buffer argument as a buffer reference.
int32_t BufferArgument(RValue* args, int n)
{
    return Arg_GetRefIndex(args, n, REFTYPE_BUFFER, Buffer_Capacity(), nullptr, false, false);
}

bool HasGroupNameBreaker(const char* name)
{
    return std::strpbrk(name, " \t\r\n\\/") != nullptr;
}

}  // namespace

// --- The context ---

ASYNC_SAVE_LOAD_REQ_CONTEXT::ASYNC_SAVE_LOAD_REQ_CONTEXT(bool isSave, AsyncSaveLoadEntry* entries,
                                                         const char* groupName, bool groupFlag,
                                                         AsyncEventRoutine eventRoutine, void* sandbox)
    : HTTP_REQ_CONTEXT(nullptr, 0, eventRoutine != nullptr ? eventRoutine : AsyncSaveLoad_MakeEvent, nullptr, nullptr,
                       false)
{
    m_entries = entries;
    m_groupName = CopyText(groupName != nullptr ? groupName : "default");
    m_isSave = isSave;
    m_groupFlag = groupFlag;
    m_emptyName = m_groupName[0] == '\0';
    m_sandbox = sandbox;
    m_pUserData = entries != nullptr ? entries->user : nullptr;
    m_workerRoutine = AsyncSaveLoad_Work;
}

ASYNC_SAVE_LOAD_REQ_CONTEXT::~ASYNC_SAVE_LOAD_REQ_CONTEXT()
{
    FreeEntries(m_entries);
    delete[] m_groupName;
}

// --- Queueing ---

int32_t AsyncSave_Queue(int32_t buffer, const char* name, int32_t offset, int32_t size, AsyncEventRoutine eventRoutine,
                        void* user, void* sandbox, bool grouped, const char* groupName)
{
    if (grouped && s_group.loads != nullptr) {
        Error_Raise("mixing async save and loads in the same group");
        return -1;
    }
    IBuffer* source = Buffer_GetFromIndex(buffer);
    if (source == nullptr) {
        Error_Raise("Illegal Buffer Index %d", buffer);
        return -1;
    }
    // The range is the used part as it is now: later writes to the buffer do
    // not reach the file.
    const int32_t used = source->UsedSize();
    if (offset < 0) offset = 0;
    if (offset > used) offset = used;
    if (size < 0 || static_cast<int64_t>(offset) + size > used) size = used - offset;

    auto* entry = new AsyncSaveLoadEntry;
    entry->buffer = buffer;
    entry->name = CopyText(name != nullptr ? name : "");
    entry->size = size;
    entry->offset = offset;
    entry->user = user;
    entry->bytes = new uint8_t[static_cast<size_t>(size) + 1];
    if (size > 0) std::memcpy(entry->bytes, source->Data() + offset, static_cast<size_t>(size));

    if (grouped) {
        if (s_group.open) {
            entry->next = s_group.saves;
            s_group.saves = entry;
            return -1;
        }
        ClearLists();
        return AsyncSaveLoad_Start(true, entry, groupName, false, eventRoutine, sandbox, false);
    }
    return AsyncSaveLoad_Start(true, entry, groupName, false, eventRoutine, sandbox, false);
}

int32_t AsyncLoad_Queue(int32_t buffer, const char* name, int32_t offset, int32_t size, AsyncEventRoutine eventRoutine,
                        void* user, void* sandbox, bool grouped, const char* groupName)
{
    if (grouped && s_group.saves != nullptr) {
        Error_Raise("mixing async save and loads in the same group");
        return -1;
    }
    IBuffer* target = Buffer_GetFromIndex(buffer);
    if (target == nullptr) {
        Error_Raise("Illegal Buffer Index %d", buffer);
        return -1;
    }
    // The buffer cannot be deleted until the load has completed.
    target->AddRef();
    auto* entry = new AsyncSaveLoadEntry;
    entry->buffer = buffer;
    entry->name = CopyText(name != nullptr ? name : "");
    entry->size = size;
    entry->offset = offset;
    entry->user = user;

    if (grouped) {
        if (s_group.open) {
            entry->next = s_group.loads;
            s_group.loads = entry;
            return -1;
        }
        return AsyncSaveLoad_Start(false, entry, "default", false, eventRoutine, sandbox, true);
    }
    return AsyncSaveLoad_Start(false, entry, groupName, false, eventRoutine, sandbox, false);
}

int32_t AsyncSaveLoad_Start(bool isSave, AsyncSaveLoadEntry* entries, const char* groupName, bool groupFlag,
                            AsyncEventRoutine eventRoutine, void* sandbox, bool clearLists)
{
    if (clearLists) ClearLists();
    if (!isSave) {
        int32_t count = 0;
        for (AsyncSaveLoadEntry* entry = entries; entry != nullptr; entry = entry->next) ++count;
        if (count > 1) {
            for (AsyncSaveLoadEntry* entry = entries; entry != nullptr; entry = entry->next) {
                g_pMainConsole->Output("LOAD: checking file %s\n", entry->name);
                if (File_ExistsInBundle(entry->name)) {
                    g_pMainConsole->Output("LOAD: numFiles %d, numBundleFiles %d\n", count, 1);
                    // Everything is undone before the raise, which may not return.
                    DropLoads(entries);
                    Error_Raise("Do not mix buffer loads from bundle and savedata in one group.");
                    return -1;
                }
            }
        }
        g_pMainConsole->Output("LOAD: numFiles %d, numBundleFiles %d\n", count, 0);
    }
    auto* context = new ASYNC_SAVE_LOAD_REQ_CONTEXT(isSave, entries, groupName, groupFlag, eventRoutine, sandbox);
    return context->m_id;
}

// --- The step ---

void AsyncSaveLoad_Work(HTTP_REQ_CONTEXT* base)
{
    auto* context = static_cast<ASYNC_SAVE_LOAD_REQ_CONTEXT*>(base);
    if (context->m_state.load() == ASYNC_STATE_COMPLETE) return;
    if (context->m_isSave) SaveAll(context);
    else LoadAll(context);
    context->m_state.store(ASYNC_STATE_COMPLETE);
}

void AsyncSaveLoad_ReleaseBuffer(int32_t index)
{
    if (index < 0 || index >= Buffer_Capacity()) {
        g_pMainConsole->Output("Attempting to dec buffer ref count on buffer with invalid index %d\n", index);
        return;
    }
    IBuffer* buffer = Buffer_GetFromIndex(index);
    if (buffer == nullptr) {
        g_pMainConsole->Output("Attempting to dec buffer ref count on buffer that doesn't exist index: %d\n", index);
        return;
    }
    buffer->ReleaseRef();
    if (buffer->RefCount() < 0) g_pMainConsole->Output("Decrementing buffer ref count to less than zero\n");
}

int32_t AsyncSaveLoad_MakeEvent(HTTP_REQ_CONTEXT* base, void*, int32_t* outMap)
{
    auto* context = static_cast<ASYNC_SAVE_LOAD_REQ_CONTEXT*>(base);
    if (!context->m_isSave) {
        for (AsyncSaveLoadEntry* entry = context->m_entries; entry != nullptr; entry = entry->next)
            AsyncSaveLoad_ReleaseBuffer(entry->buffer);
    }
    *outMap = DsMap_CreateWithValues(3, "id", static_cast<double>(context->m_id), nullptr, "status",
                                     context->m_saveLoadStatus > 0 ? 1.0 : 0.0, nullptr, "error",
                                     static_cast<double>(context->m_error), nullptr);
    return ASYNC_EVENT_SAVE_LOAD;
}

bool AsyncGroup_IsOpen() { return s_group.open; }

void AsyncSaveLoad_Reset()
{
    ClearLists();
    s_group.open = false;
    s_group.name.clear();
    s_options = GroupOptions{};
}

// --- Built-ins ---

BUILTIN(F_BufferSaveAsync)
{
    RValue_SetReal(result, -1);
    int32_t buffer = BufferArgument(args, 0);
    int32_t id = AsyncSave_Queue(buffer, KVGS(args, 1), KVGI32(args, 2), KVGI32(args, 3), nullptr, nullptr, nullptr,
                                 true, "default");
    RValue_SetReal(result, id);
}

BUILTIN(F_BufferLoadAsync)
{
    RValue_SetReal(result, -1);
    int32_t buffer = BufferArgument(args, 0);
    int32_t id = AsyncLoad_Queue(buffer, KVGS(args, 1), KVGI32(args, 2), KVGI32(args, 3), nullptr, nullptr, nullptr,
                                 true, "default");
    RValue_SetReal(result, id);
}

BUILTIN(F_BufferAsyncGroupBegin)
{
    const char* name = KVGS(args, 0);
    if (s_group.open) {
        Error_Raise("only one buffer group at a time");
        return;
    }
    if (HasGroupNameBreaker(name)) {
        Error_Raise("Group name should not contain whitespace or slash characters.");
        return;
    }
    s_group.open = true;
    s_group.name = name;
}

BUILTIN(F_BufferAsyncGroupOption)
{
    const char* option = KVGS(args, 0);
    auto is = [option](const char* name) { return std::strcmp(option, name) == 0; };
    static const char* const kConsoleTexts[4] = {"ps4_titleid", "ps4_fingerprint", "ps5_titleid", "ps5_fingerprint"};
    double answer = 0;
    if (is("subtitle")) {
        s_options.subtitle = KVGS(args, 1);
        answer = 1;
    } else if (is("slottitle")) {
        s_options.slotTitle = KVGS(args, 1);
        answer = 1;
    } else if (is("showdialog")) {
        s_options.showDialog = KVGB(args, 1);
        answer = 1;
    } else if (is("temprloc")) {
        // Later saves may go to this folder.
        FileGrant_Add(&g_SaveAreaGrants, KVGS(args, 1), FILE_GRANT_FOLDER);
    } else if (is("savepadindex")) {
        s_options.savePadIndex = KVGI32(args, 1);
    } else if (is("saveslotsize")) {
        s_options.saveSlotSize = KVGI32(args, 1);
    } else if (is("vita_outofspace_msg")) {
        s_options.outOfSpaceMessage = KVGI32(args, 1);
    } else if (is("accountindex")) {
        s_options.accountIndex = KVGI32(args, 1);
    } else if (is("ps_create_backup")) {
        s_options.createBackup = KVGI32(args, 1);
    } else if (is("ps5_nospace_dialog")) {
        s_options.noSpaceDialog = KVGB(args, 1);
    } else if (is("ps5_retrysavewhennospace")) {
        s_options.retryWhenNoSpace = KVGB(args, 1);
    } else {
        bool known = false;
        for (int i = 0; i < 4; ++i) {
            if (!is(kConsoleTexts[i])) continue;
            const char* text = KVGS(args, 1);
            s_options.consoleTexts[i] = text;  // an empty text drops the old one
            known = true;
            answer = 1;
        }
        if (!known) g_pMainConsole->Output("unknown option %s passed to F_BUFFER_Async_Group_Option\n", option);
    }
    RValue_SetReal(result, answer);
}

BUILTIN(F_BufferAsyncGroupEnd)
{
    RValue_SetReal(result, -1);
    if (!s_group.open) {
        Error_Raise("no matching buffer_group_begin");
        return;
    }
    if (s_group.loads == nullptr && s_group.saves == nullptr) {
        Error_Raise("no content in group to save");  // the group stays open
        return;
    }
    // The group closes before the request starts: a bundle-mix error raised
    // while starting it leaves no group behind.
    const bool isSave = s_group.loads == nullptr;
    AsyncSaveLoadEntry* entries = isSave ? s_group.saves : s_group.loads;
    s_group.saves = nullptr;
    s_group.loads = nullptr;
    std::string name = s_group.name;
    s_group.open = false;
    s_group.name.clear();
    s_options.accountIndex = -1;
    int32_t id = AsyncSaveLoad_Start(isSave, entries, name.c_str(), true, nullptr, nullptr, true);
    RValue_SetReal(result, id);
}

void Function_BufferAsync_Init()
{
    Function_Add("buffer_save_async", F_BufferSaveAsync, 4, true);
    Function_Add("buffer_load_async", F_BufferLoadAsync, 4, true);
    Function_Add("buffer_async_group_begin", F_BufferAsyncGroupBegin, 1, true);
    Function_Add("buffer_async_group_end", F_BufferAsyncGroupEnd, 0, true);
    Function_Add("buffer_async_group_option", F_BufferAsyncGroupOption, 2, true);
}
