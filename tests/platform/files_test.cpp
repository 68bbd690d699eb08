#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/files/regular_files.h"

namespace fs = std::filesystem;

namespace {

// Regular files open as fopen opens them; a folder, a FIFO (with or without
// a reader) and a device are refused at once.
TEST(PlatformFiles, OnlyRegularFilesOpenAndNothingWaits)
{
    std::string pattern = ::testing::TempDir() + "/brennik_files_XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path root = pattern;
    const std::string file = (root / "file.bin").string();
    const std::string fifo = (root / "fifo").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

    FILE* written = PlatformFile_OpenRegular(file.c_str(), "wb");
    ASSERT_NE(written, nullptr);
    std::fputs("abc", written);
    std::fclose(written);
    bool notRegular = true;
    FILE* read = PlatformFile_OpenRegular(file.c_str(), "rb", &notRegular);
    ASSERT_NE(read, nullptr);
    EXPECT_FALSE(notRegular);
    char text[4] = {};
    EXPECT_EQ(std::fread(text, 1, 3, read), 3u) << "the stream reads as a blocking one";
    EXPECT_STREQ(text, "abc");
    std::fclose(read);

    struct Case {
        std::string path;
        const char* mode;
        PlatformFileKind kind;
    };
    const Case cases[] = {
        {fifo, "rb", PlatformFileKind::Other},          {fifo, "wb", PlatformFileKind::Other},
        {fifo, "ab", PlatformFileKind::Other},          {root.string(), "rb", PlatformFileKind::Directory},
        {"/dev/null", "rb", PlatformFileKind::Other},   {"/dev/null", "wb", PlatformFileKind::Other},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " " + c.mode);
        EXPECT_EQ(PlatformFile_Kind(c.path.c_str()), c.kind);
        notRegular = false;
        EXPECT_EQ(PlatformFile_OpenRegular(c.path.c_str(), c.mode, &notRegular), nullptr);
        if (c.kind == PlatformFileKind::Other) {
            EXPECT_TRUE(notRegular);
        }
    }
    // With a reader waiting on the FIFO a write open would succeed at once;
    // it is still refused.
    int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(PlatformFile_OpenRegular(fifo.c_str(), "wb", &notRegular), nullptr);
    EXPECT_TRUE(notRegular);
    close(reader);

    EXPECT_EQ(PlatformFile_Kind((root / "none").c_str()), PlatformFileKind::Missing);
    EXPECT_EQ(PlatformFile_Kind(file.c_str()), PlatformFileKind::Regular);
    fs::remove_all(root);
}

}  // namespace
