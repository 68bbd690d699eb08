// Digests of strings and files as hex text (MD5 and SHA-1), base64 of
// strings, and the cloud-save built-ins with the handler that turns a cloud
// reply into an asynchronous event. Registered with the miscellaneous
// built-ins (kavo_functions.h).
#pragma once

#include <cstdint>
#include <string>

#include "runtime/builtin_signature.h"

// The 16-bit unit form of a UTF-8 text that the "_unicode" digests hash:
// every code point gives a unit of its low 16 bits, and one above U+FFFF a
// second unit of its high bits right after; little-endian bytes, no
// terminator.
std::string Text_ToUnitBytes(const char* text);

// Digest of a file by name, the save-area copy before the bundle's, as hex;
// "" when found nowhere (or the save-area copy cannot be opened).
enum class FileDigestKind { MD5, SHA1 };
std::string File_DigestHex(const char* name, FileDigestKind kind);

// What a cloud request hands back when it finishes: the first `offset`
// bytes of the download are the description, the rest the reply.
struct CloudRequestResult {
    int32_t id;
    int32_t status;
    const char* bytes;
    int32_t size;
    int32_t offset;
};
constexpr int32_t ASYNC_EVENT_CLOUD = 67;
// Posts the kind-67 event of a finished cloud request.
void Cloud_OnRequestDone(const CloudRequestResult& result);

void F_Md5StringUtf8(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Md5StringUnicode(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Md5File(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Sha1StringUtf8(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Sha1StringUnicode(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Sha1File(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Base64Encode(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Base64Decode(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_CloudFileSave(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_CloudStringSave(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_CloudSynchronise(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
