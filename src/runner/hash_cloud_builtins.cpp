#include "runner/hash_cloud_builtins.h"

#include <cstdio>
#include <cstring>

#include "data/buffers/buffer_codecs.h"
#include "data/containers/ds_map_index.h"
#include "data/containers/utf8_text.h"
#include "data/files/file_sandbox.h"
#include "data/maths/sha1.h"
#include "net/async/async_events.h"
#include "runtime/builtin_args.h"
#include "runtime/console.h"
#include "runtime/error.h"
#include "runtime/memory_manager.h"
#include "runtime/rvalue.h"

namespace {

constexpr size_t kFileChunk = 2048;
constexpr size_t kSaveAreaPathLimit = 2048;

// One digest of either kind fed piece by piece.
class AnyDigest {
public:
    explicit AnyDigest(FileDigestKind kind) : m_kind(kind) { Sha1_Begin(&m_sha1); }
    void Add(const void* bytes, size_t count)
    {
        if (m_kind == FileDigestKind::MD5) m_md5.Add(bytes, count);
        else Sha1_Add(&m_sha1, bytes, count);
    }
    std::string FinishHex()
    {
        if (m_kind == FileDigestKind::MD5) return m_md5.FinishHex();
        Sha1_Finish(&m_sha1);
        return Sha1_Hex(m_sha1);
    }

private:
    FileDigestKind m_kind;
    Md5Digest m_md5;
    Sha1Context m_sha1;
};

std::string DigestOf(const std::string& bytes, FileDigestKind kind)
{
    AnyDigest digest(kind);
    digest.Add(bytes.data(), bytes.size());
    return digest.FinishHex();
}

void SetText(RValue* result, const std::string& text) { RValue_SetString(result, text.c_str()); }

bool IsString(const RValue& v) { return RValue_Kind(&v) == VALUE_STRING; }

// The cloud service of this platform accepts every request and does
// nothing with it: no request is made and no completion follows.
void CloudService_Submit(const char* /*data*/, const char* /*description*/) {}

// The id the cloud request would have: the next value of the asynchronous
// request counter, which the idle service does not advance.
double CloudRequestId()
{
    HttpMutexGuard lock;
    return Async_PeekRequestId();
}

// "Illegal argument count" and "Illegal argument type" of the two save forms.
bool CheckCloudSaveArguments(int argc, RValue* args)
{
    if (argc != 2) {
        Error_Raise("Illegal argument count");
        return false;
    }
    if (!IsString(args[0]) && !IsString(args[1])) {
        Error_Raise("Illegal argument type");
        return false;
    }
    return true;
}

const char* TextOrEmpty(const RValue& v) { return IsString(v) ? RValue_TextOrEmpty(&v) : ""; }

}  // namespace

std::string Text_ToUnitBytes(const char* text)
{
    std::string bytes;
    if (text == nullptr) return bytes;
    const char* cursor = text;
    while (*cursor != '\0') {
        const uint32_t code = UTF8_GetChar(&cursor);
        bytes += static_cast<char>(code & 0xFF);
        bytes += static_cast<char>((code >> 8) & 0xFF);
        if (code > 0xFFFF) {
            bytes += static_cast<char>((code >> 16) & 0xFF);
            bytes += static_cast<char>((code >> 24) & 0xFF);
        }
    }
    return bytes;
}

std::string File_DigestHex(const char* name, FileDigestKind kind)
{
    if (name == nullptr) return std::string();
    const bool inBundle = File_ExistsInBundle(name);
    const bool inSaveArea = File_ExistsInSaveArea(name);
    if (!inBundle && !inSaveArea) return std::string();
    AnyDigest digest(kind);
    if (inSaveArea) {
        char path[kSaveAreaPathLimit];
        if (File_SaveAreaPath(path, sizeof path, name) != 0) return std::string();
        FILE* file = File_OpenUtf8(path, "rb");
        if (file == nullptr) return std::string();
        std::fseek(file, 0, SEEK_END);
        long remaining = std::ftell(file);
        std::fseek(file, 0, SEEK_SET);
        unsigned char chunk[kFileChunk];
        while (remaining > 0) {
            const size_t want = remaining < static_cast<long>(kFileChunk) ? static_cast<size_t>(remaining) : kFileChunk;
            const size_t got = std::fread(chunk, 1, want, file);
            if (got == 0) break;
            digest.Add(chunk, got);
            remaining -= static_cast<long>(got);
        }
        std::fclose(file);
    } else {
        int32_t length = 0;
        char* block = File_LoadFromBundle(name, &length);
        if (block != nullptr) {
            digest.Add(block, static_cast<size_t>(length));
            MemoryManager_Free(block);
        }
    }
    return digest.FinishHex();
}

void Cloud_OnRequestDone(const CloudRequestResult& r)
{
    const int32_t size = r.bytes != nullptr && r.size > 0 ? r.size : 0;
    const int32_t offset = r.offset < 0 ? 0 : (r.offset > size ? size : r.offset);
    const std::string all = r.bytes != nullptr ? std::string(r.bytes, static_cast<size_t>(size)) : std::string();
    g_pMainConsole->Output("CloudFuncAsync. nDownloadBufferSize: %d. nDownloadOffset: %d. Buffer: %s.\n", r.size,
                           r.offset, all.c_str());
    const std::string description = all.substr(0, static_cast<size_t>(offset));
    const bool hasReply = size - offset >= 1;
    const std::string reply = hasReply ? all.substr(static_cast<size_t>(offset)) : std::string();
    const char* replyText = hasReply ? reply.c_str() : nullptr;
    const int32_t map = DsMap_CreateWithValues(
        5, "id", static_cast<double>(r.id), static_cast<const char*>(nullptr), "errorString", 0.0,
        r.status < 0 ? replyText : nullptr, "resultString", 0.0, r.status == 0 ? replyText : nullptr, "status",
        static_cast<double>(r.status), static_cast<const char*>(nullptr), "description", 0.0,
        r.status < 0 ? nullptr : description.c_str());
    ExtIfc_CreateAsyncEvent(map, ASYNC_EVENT_CLOUD);
}

BUILTIN(F_Md5StringUtf8) { SetText(result, DigestOf(KVGS(args, 0), FileDigestKind::MD5)); }
BUILTIN(F_Sha1StringUtf8) { SetText(result, DigestOf(KVGS(args, 0), FileDigestKind::SHA1)); }
BUILTIN(F_Md5StringUnicode) { SetText(result, DigestOf(Text_ToUnitBytes(KVGS(args, 0)), FileDigestKind::MD5)); }
BUILTIN(F_Sha1StringUnicode) { SetText(result, DigestOf(Text_ToUnitBytes(KVGS(args, 0)), FileDigestKind::SHA1)); }
BUILTIN(F_Md5File) { SetText(result, File_DigestHex(KVGS(args, 0), FileDigestKind::MD5)); }
BUILTIN(F_Sha1File) { SetText(result, File_DigestHex(KVGS(args, 0), FileDigestKind::SHA1)); }

BUILTIN(F_Base64Encode)
{
    const char* text = KVGS(args, 0);
    SetText(result, Base64_Encode(text, text != nullptr ? std::strlen(text) : 0));
}

// The decoded bytes read as text: they end at the first zero byte.
BUILTIN(F_Base64Decode)
{
    const char* text = KVGS(args, 0);
    const std::string bytes = Base64_Decode(text, text != nullptr ? std::strlen(text) : 0);
    RValue_SetString(result, bytes.c_str());
}

BUILTIN(F_CloudFileSave)
{
    RValue_SetReal(result, 0);
    if (!CheckCloudSaveArguments(argc, args)) return;
    const char* name = TextOrEmpty(args[0]);
    char path[FILE_PATH_BUFFER];
    if (File_ExistsInSaveArea(name)) {
        File_SaveAreaPath(path, sizeof path, name);
    } else if (File_ExistsInBundle(name)) {
        File_BundlePath(path, sizeof path, name);
    } else {
        g_pErrorConsole->Output("ERROR!!! :: Failed to open file: %s\n", name);
        return;
    }
    char* block = File_LoadWhole(path, nullptr);
    if (block == nullptr) {
        g_pErrorConsole->Output("ERROR!!! :: Failed to open file: %s\n", path);
        return;
    }
    RValue_SetReal(result, CloudRequestId());
    CloudService_Submit(block, TextOrEmpty(args[1]));
    MemoryManager_Free(block);
}

BUILTIN(F_CloudStringSave)
{
    RValue_SetReal(result, 0);
    if (!CheckCloudSaveArguments(argc, args)) return;
    RValue_SetReal(result, CloudRequestId());
    CloudService_Submit(TextOrEmpty(args[0]), TextOrEmpty(args[1]));
}

BUILTIN(F_CloudSynchronise)
{
    RValue_SetReal(result, CloudRequestId());
    CloudService_Submit(nullptr, nullptr);
}
