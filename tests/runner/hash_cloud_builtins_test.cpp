#include "runner/hash_cloud_builtins.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "../data/sandbox_test_support.h"
#include "data/buffers/buffer_codecs.h"
#include "data/containers/ds_map.h"
#include "data/containers/ds_tables.h"
#include "data/maths/sha1.h"
#include "net/async/async_events.h"
#include "runner/kavo_functions.h"

namespace {

using sandboxtest::R;
using sandboxtest::S;
using sandboxtest::Text;

class HashCloudTest : public sandboxtest::SandboxTest {
protected:
    void SetUp() override
    {
        SandboxTest::SetUp();
        KavoFunctions_Register();
    }
    void TearDown() override
    {
        Async_FreeAll();
        SandboxTest::TearDown();
    }
};

// Each fired event's number and its map as text of every key.
struct Fired {
    int32_t event;
    std::map<std::string, std::string> values;
};

void Record(int32_t eventNumber, int32_t map, void* user)
{
    auto* log = static_cast<std::vector<Fired>*>(user);
    Fired fired{eventNumber, {}};
    if (CDS_Map* m = DsMap_GetFromIndex(map)) {
        for (const char* key : {"id", "status", "errorString", "resultString", "description"}) {
            RValue k;
            RValue_InitString(&k, key);
            const DsMapEntry* entry = m->Find(&k);
            RValue_Release(&k);
            if (entry == nullptr) continue;
            fired.values[key] = RValue_Kind(&entry->value) == VALUE_STRING
                                    ? std::string("'") + RValue_TextOrEmpty(&entry->value) + "'"
                                    : std::to_string(static_cast<int>(RValue_ToReal(&entry->value)));
        }
    }
    log->push_back(fired);
}

std::vector<Fired> Step()
{
    std::vector<Fired> log;
    Async_ProcessQueue(&Record, &log);
    return log;
}

}  // namespace

TEST_F(HashCloudTest, StringDigestsHashTheTextOrItsUnits)
{
    struct Case {
        const char* builtin;
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {"md5_string_utf8", "", "d41d8cd98f00b204e9800998ecf8427e"},
        {"sha1_string_utf8", "", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"sha1_string_utf8", "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        // One letter: the letter and a zero byte.
        {"md5_string_unicode", "a", Digest_MD5Hex("a\0", 2)},
        {"sha1_string_unicode", "a", Digest_SHA1Hex("a\0", 2)},
        // U+00E9 is one unit; U+1F600 its low 16 bits, then its high bits.
        {"md5_string_unicode", "\xC3\xA9", Digest_MD5Hex("\xE9\0", 2)},
        {"md5_string_unicode", "\xF0\x9F\x98\x80", Digest_MD5Hex("\x00\xF6\x01\x00", 4)},
    };
    for (const Case& c : cases) EXPECT_EQ(Text(Call(c.builtin, {S(c.text)})), c.expected) << c.builtin << " " << c.text;
    EXPECT_EQ(Text_ToUnitBytes("x\xF0\x9F\x98\x80"), std::string("x\0\x00\xF6\x01\x00", 6));
}

TEST_F(HashCloudTest, FileDigestsPreferTheSaveAreaAndHashLargeFilesWhole)
{
    sandboxtest::WriteFile(game / "both.txt", "bundle copy");
    sandboxtest::WriteFile(save / "both.txt", "save copy");
    sandboxtest::WriteFile(game / "only_bundle.txt", "bundle copy");
    std::string large(5000, '\0');
    for (size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>(i * 7);
    sandboxtest::WriteFile(save / "large.bin", large);

    EXPECT_EQ(Text(Call("md5_file", {S("both.txt")})), Digest_MD5Hex("save copy", 9));
    EXPECT_EQ(Text(Call("sha1_file", {S("both.txt")})), Digest_SHA1Hex("save copy", 9));
    EXPECT_EQ(Text(Call("md5_file", {S("only_bundle.txt")})), Digest_MD5Hex("bundle copy", 11));
    EXPECT_EQ(Text(Call("sha1_file", {S("large.bin")})), Digest_SHA1Hex(large.data(), large.size()));
    EXPECT_EQ(Text(Call("md5_file", {S("large.bin")})), Digest_MD5Hex(large.data(), large.size()));
    EXPECT_EQ(Text(Call("md5_file", {S("nowhere.txt")})), "");
    EXPECT_EQ(Text(Call("sha1_file", {S("../outside.txt")})), "");
}

TEST_F(HashCloudTest, Base64RoundTripsAndDecodingEndsAtAZeroByte)
{
    for (const char* text : {"", "a", "ab", "abc", "hello, world \xC3\xA9"})
        EXPECT_EQ(Text(Call("base64_decode", {Call("base64_encode", {S(text)})})), text) << text;
    EXPECT_EQ(Text(Call("base64_encode", {S("abcd")})), "YWJjZA==");
    // "ab\0cd" encoded: only the bytes before the zero come back.
    EXPECT_EQ(Text(Call("base64_decode", {S(Base64_Encode("ab\0cd", 5))})), "ab");
    // Decoding stops at a foreign character.
    EXPECT_EQ(Text(Call("base64_decode", {S("YWJj*ZA==")})), "abc");
}

TEST_F(HashCloudTest, CloudRequestsAnswerTheNextIdAndDoNothing)
{
    const int32_t next = Async_PeekRequestId();
    EXPECT_EQ(Call("cloud_string_save", {S("data"), S("desc")})->real, next);
    EXPECT_EQ(Call("cloud_string_save", {S("data"), S("desc")})->real, next);
    EXPECT_EQ(Call("cloud_synchronise")->real, next);
    sandboxtest::WriteFile(game / "slot.sav", "saved");
    EXPECT_EQ(Call("cloud_file_save", {S("slot.sav"), S("desc")})->real, next);
    EXPECT_TRUE(Step().empty());

    TakeConsole();
    EXPECT_EQ(Call("cloud_file_save", {S("missing.sav"), S("desc")})->real, 0.0);
    EXPECT_NE(TakeConsole().find("ERROR!!! :: Failed to open file: missing.sav\n"), std::string::npos);

    EXPECT_EQ(Raised("cloud_string_save", {S("only one")}), "Illegal argument count");
    EXPECT_EQ(Raised("cloud_file_save", {S("a"), S("b"), S("c")}), "Illegal argument count");
    EXPECT_EQ(Raised("cloud_string_save", {R(1), R(2)}), "Illegal argument type");
    EXPECT_EQ(Raised("cloud_string_save", {R(1), S("desc")}), "");
}

TEST_F(HashCloudTest, ARequestDonePostsACloudEventOfItsOutcome)
{
    const char bytes[] = "my descthe reply";
    Cloud_OnRequestDone({7, 0, bytes, 16, 7});
    Cloud_OnRequestDone({8, -1, bytes, 16, 7});
    // Nothing after the description: no reply text.
    Cloud_OnRequestDone({9, 0, bytes, 7, 7});
    const std::vector<Fired> fired = Step();
    ASSERT_EQ(fired.size(), 3u);
    for (const Fired& f : fired) EXPECT_EQ(f.event, ASYNC_EVENT_CLOUD);
    const std::map<std::string, std::string> done = {
        {"id", "7"}, {"status", "0"}, {"resultString", "'the reply'"}, {"errorString", "0"}, {"description", "'my desc'"}};
    const std::map<std::string, std::string> failed = {
        {"id", "8"}, {"status", "-1"}, {"resultString", "0"}, {"errorString", "'the reply'"}, {"description", "0"}};
    const std::map<std::string, std::string> empty = {
        {"id", "9"}, {"status", "0"}, {"resultString", "0"}, {"errorString", "0"}, {"description", "'my desc'"}};
    EXPECT_EQ(fired[0].values, done);
    EXPECT_EQ(fired[1].values, failed);
    EXPECT_EQ(fired[2].values, empty);
    EXPECT_NE(TakeConsole().find("CloudFuncAsync. nDownloadBufferSize: 16. nDownloadOffset: 7. Buffer: my descthe reply.\n"),
              std::string::npos);
}
