// zip_unzip over archives made here with libzip, hostile ones included:
// entries that climb out with either separator, absolute names, links, and
// a stated size far above the limit.
#include "data/zip/zip_extract.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <cstring>
#include <string>
#include <vector>

#include "data/files/file_builtins.h"
#include "sandbox_test_support.h"
#include "zip_archive_maker.h"

namespace {

using sandboxtest::R;
using sandboxtest::Real;
using sandboxtest::S;

using ziptest::Entry;
using ziptest::MakeArchive;

// Rewrites the uncompressed size the central directory states for an entry.
void StateSize(const std::filesystem::path& path, const std::string& name, uint32_t size)
{
    std::string bytes = brennik::test::ReadFile(path);
    const std::string header = std::string("PK\x01\x02", 4);
    for (size_t at = bytes.find(header); at != std::string::npos; at = bytes.find(header, at + 4)) {
        if (bytes.compare(at + 46, name.size(), name) != 0) continue;
        std::memcpy(&bytes[at + 24], &size, 4);
        sandboxtest::WriteFile(path, bytes);
        return;
    }
    FAIL() << "no entry " << name;
}

class ZipTest : public sandboxtest::SandboxTest {
protected:
    void SetUp() override
    {
        SandboxTest::SetUp();
        Function_File_Init();
    }
};

}  // namespace

TEST_F(ZipTest, EntryPathsMustStayInsideTheDestination)
{
    struct Case {
        const char* destination;
        const char* joined;
        bool safe;
    };
    const Case cases[] = {
        {"/s/out", "/s/out/a.txt", true},
        {"/s/out", "/s/out/sub/dir/a.txt", true},
        {"/s/out", "/S/OUT/a.txt", true},  // the prefix ignores letter case
        {"/s/out", "/s/out\\a.txt", true},
        {"/s/out", "/s/out/..a/b..", true},
        {"/s/out", "/s/out/../evil", false},
        {"/s/out", "/s/out/a/../../evil", false},
        {"/s/out", "/s/out/..\\x", false},  // the mixed form climbs too
        {"/s/out", "/s/out/a\\..\\..\\x", false},
        {"/s/out", "/s/out/a/..", false},
        {"/s/out", "/s/out\\..", false},
        {"/s/out", "/s/out//etc/passwd", false},  // an absolute entry name
        {"/s/out", "/s/out/", false},
        {"/s/out", "/s/out", false},
        {"/s/out", "/s/outer/a", false},
        {"/s/out", "/t/out/a", false},
    };
    for (const Case& c : cases) EXPECT_EQ(Zip_IsEntryPathSafe(c.destination, c.joined), c.safe) << c.joined;
}

TEST_F(ZipTest, UnzipExtractsTheSafeEntriesAndCountsThemAll)
{
    MakeArchive(save / "pack.zip", {{"a.txt", "alpha"},
                                    {"../evil", "gotcha"},
                                    {"sub/b.txt", "beta"},
                                    {"..\\x", "mixed"},
                                    {"/abs.txt", "absolute"},
                                    {"link", "/etc/passwd", false, true},
                                    {"empty_dir/", "", true},
                                    {"empty.txt", ""}});
    EXPECT_EQ(Real(Call("zip_unzip", {S("pack.zip"), S("out")})), 8.0);
    EXPECT_EQ(brennik::test::ReadFile(save / "out" / "a.txt"), "alpha");
    EXPECT_EQ(brennik::test::ReadFile(save / "out" / "sub" / "b.txt"), "beta");
    const std::string console = TakeConsole();
    for (const char* name : {"../evil", "..\\x", "/abs.txt", "link"})
        EXPECT_NE(console.find("UNZIP: Suspicious zip entry file will be ignored: " + (save / "out").string() + "/" +
                               name + "\n"),
                  std::string::npos)
            << name;
    EXPECT_FALSE(std::filesystem::exists(save / "evil"));
    EXPECT_FALSE(std::filesystem::exists(save / "x"));
    EXPECT_FALSE(std::filesystem::exists(save / "out" / "link"));
    // Folder entries and empty files produce nothing.
    EXPECT_FALSE(std::filesystem::exists(save / "out" / "empty_dir"));
    EXPECT_FALSE(std::filesystem::exists(save / "out" / "empty.txt"));
    // Only the save area and the destination folder hold anything new.
    size_t files = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root))
        if (e.is_regular_file()) ++files;
    EXPECT_EQ(files, 3u) << "the archive and the two extracted files";
}

TEST_F(ZipTest, AnEntryAboveTheLimitIsSkippedAndTheRestExtracted)
{
    MakeArchive(save / "big.zip", {{"first.txt", "1"}, {"huge.bin", "tiny but claims more"}, {"last.txt", "3"}});
    StateSize(save / "big.zip", "huge.bin", 0xFFFFFFF0u);
    EXPECT_EQ(Real(Call("zip_unzip", {S("big.zip"), S("out")})), 3.0);
    EXPECT_NE(TakeConsole().find("UNZIP: Failed to write compressed file entry :o\n"), std::string::npos);
    EXPECT_EQ(brennik::test::ReadFile(save / "out" / "first.txt"), "1");
    EXPECT_EQ(brennik::test::ReadFile(save / "out" / "last.txt"), "3");
    EXPECT_FALSE(std::filesystem::exists(save / "out" / "huge.bin"));
}

TEST_F(ZipTest, ArchivesComeFromTheSaveAreaThenTheBundle)
{
    MakeArchive(game / "shipped.zip", {{"from_bundle.txt", "b"}});
    EXPECT_EQ(Real(Call("zip_unzip", {S("shipped.zip"), S("dest")})), 1.0);
    EXPECT_EQ(brennik::test::ReadFile(save / "dest" / "from_bundle.txt"), "b");
    MakeArchive(save / "shipped.zip", {{"from_save.txt", "s"}, {"second.txt", "2"}});
    EXPECT_EQ(Real(Call("zip_unzip", {S("shipped.zip"), S("dest")})), 2.0);
    EXPECT_TRUE(std::filesystem::exists(save / "dest" / "from_save.txt"));

    TakeConsole();
    EXPECT_EQ(Real(Call("zip_unzip", {S("missing.zip"), S("dest")})), 0.0);
    EXPECT_NE(TakeConsole().find("Unable to open " + (save / "missing.zip").string() + " for decompression\n"),
              std::string::npos);
    // Not an archive at all.
    sandboxtest::WriteFile(save / "junk.zip", "PK but not really a zip archive");
    EXPECT_EQ(Real(Call("zip_unzip", {S("junk.zip"), S("dest")})), 0.0);
    // In memory, a damaged archive answers -1.
    EXPECT_EQ(Zip_UnzipFromMemory("PK\x03\x04junk", 8, "mem.zip", (save / "m").c_str()), -1);
}
