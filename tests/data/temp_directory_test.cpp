// The runner's temporary folder: made private and fresh below $TMPDIR, open
// to the file operations while it lives, gone with its grants afterwards.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "data/files/file_builtins.h"
#include "data/files/file_grants.h"
#include "data/files/file_roots.h"
#include "data/files/file_sandbox.h"
#include "data/files/temp_directory.h"
#include "runtime/builtin_variables.h"
#include "runtime/console.h"
#include "runtime/memory_manager.h"
#include "support/runtime_fixture.h"

namespace fs = std::filesystem;

namespace {

using brennik::test::Value;

std::string s_console;
void CaptureConsole(const char* text) { s_console += text; }

// root/tmp stands for the system's temporary folder, root/game is the
// current directory and the bundle, root/save the save area.
class TempDirectoryTest : public brennik::test::RuntimeTest {
protected:
    void SetUp() override
    {
        RuntimeTest::SetUp();
        char pattern[] = "/tmp/brennik-tempdir-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = fs::canonical(pattern);
        tmp = root / "tmp";
        game = root / "game";
        fs::create_directories(tmp);
        fs::create_directories(game);
        previousDirectory = fs::current_path();
        fs::current_path(game);
        const char* value = std::getenv("TMPDIR");
        if (value) previousTmpdir = value;
        setenv("TMPDIR", tmp.c_str(), 1);

        FileRoots_Reset();
        FileRoots_OverrideSaveDirectory((root / "save").c_str());
        FileRoots_OverrideBundleDirectory(game.c_str());
        FileGrant_Clear(&g_BundleGrants);
        FileGrant_Clear(&g_SaveAreaGrants);
        g_pDebugConsole->SetEnabled(true);
        DebugOverlay_SetOutputHook(CaptureConsole);
        Runner_GetSaveDirectory();  // its first use is announced on the console
        s_console.clear();
    }

    void TearDown() override
    {
        Runner_DeleteTempDirectory();
        DebugOverlay_SetOutputHook(nullptr);
        g_pDebugConsole->SetEnabled(false);
        FileGrant_Clear(&g_BundleGrants);
        FileGrant_Clear(&g_SaveAreaGrants);
        FileRoots_Reset();
        if (previousTmpdir) setenv("TMPDIR", previousTmpdir->c_str(), 1);
        else unsetenv("TMPDIR");
        fs::current_path(previousDirectory);
        fs::remove_all(root);
        RuntimeTest::TearDown();
    }

    // The temp_directory variable as a script reads it.
    static Value TempDirectoryVariable()
    {
        Variable_BuiltIn_Init();
        File_RegisterVariables();
        Value out;
        EXPECT_TRUE(Variable_BuiltIn_Get(nullptr, Variable_BuiltIn_Find("temp_directory"), ARRAY_INDEX_NONE,
                                         out.get()));
        BuiltinVariables_Free();
        return out;
    }

    static std::string Text(const Value& value)
    {
        const char* text = RValue_TextOrEmpty(value.get());
        return text ? text : "";
    }

    fs::path root, tmp, game, previousDirectory;
    std::optional<std::string> previousTmpdir;
};

TEST_F(TempDirectoryTest, StartUpMakesAPrivateGrantedFolderThatShutdownRemoves)
{
    EXPECT_EQ(TempDirectoryVariable().kind(), VALUE_UNDEFINED);
    const auto started = static_cast<long long>(std::time(nullptr));
    Runner_CreateTempDirectory();
    const std::string folder = Runner_GetTempDirectory();
    const std::string prefix = tmp.string() + "/Brennik.";
    ASSERT_EQ(folder.compare(0, prefix.size(), prefix), 0) << folder;
    ASSERT_EQ(folder.back(), '/');
    const std::string number = folder.substr(prefix.size(), folder.size() - prefix.size() - 1);
    EXPECT_EQ(number.find_first_not_of("0123456789"), std::string::npos) << number;
    EXPECT_GE(std::stoll(number), started);
    struct stat info;
    ASSERT_EQ(stat(folder.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    EXPECT_EQ(info.st_uid, getuid());
    EXPECT_EQ(Text(TempDirectoryVariable()), folder);
    EXPECT_EQ(s_console, "");

    // Both grant lists open it, though it lies outside both roots.
    const std::string file = folder + "scratch/a.bin";
    std::string mapped;
    ASSERT_TRUE(File_MapToSaveArea(file.c_str(), &mapped));
    EXPECT_EQ(mapped, file);
    ASSERT_TRUE(File_WriteToSaveArea(file.c_str(), "temp", 4));
    int32_t length = 0;
    char* block = File_LoadFromBundle(file.c_str(), &length);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(std::string(block, static_cast<size_t>(length)), "temp");
    MemoryManager_Free(block);

    Runner_DeleteTempDirectory();
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_EQ(Runner_GetTempDirectory(), "");
    EXPECT_EQ(TempDirectoryVariable().kind(), VALUE_UNDEFINED);
    // The grants went with the folder: a folder of that name made later by
    // anybody is no longer open to the game.
    fs::create_directories(folder);
    EXPECT_FALSE(File_MapToSaveArea(file.c_str(), &mapped));
    EXPECT_FALSE(File_MapToBundle(file.c_str(), &mapped) && !mapped.empty());
    Runner_DeleteTempDirectory();  // nothing kept: nothing happens
    EXPECT_TRUE(fs::exists(folder));
}

TEST_F(TempDirectoryTest, ANewCycleReplacesAFolderTheLastOneKept)
{
    FileRoots_SetGameName("../My Game");
    Runner_CreateTempDirectory();
    const std::string first = Runner_GetTempDirectory();
    // The game's name is one safe folder name directly below the base.
    EXPECT_EQ(fs::path(first).parent_path().parent_path(), tmp);
    EXPECT_EQ(fs::path(first).parent_path().filename().string().rfind(".._My Game.", 0), 0u) << first;

    std::ofstream(first + "left.txt") << "from the last cycle";

    Runner_CreateTempDirectory();
    const std::string second = Runner_GetTempDirectory();
    EXPECT_FALSE(fs::exists(first + "left.txt"));
    EXPECT_TRUE(fs::is_directory(second));
    EXPECT_TRUE(fs::is_empty(second));
    EXPECT_EQ(std::distance(fs::directory_iterator(tmp), fs::directory_iterator()), 1);
}

TEST_F(TempDirectoryTest, TakenNamesArePassedByAndNeverFollowed)
{
    const fs::path victim = root / "victim";
    fs::create_directories(tmp / "G.7");
    std::ofstream(tmp / "G.7" / "theirs.txt") << "theirs";
    fs::create_directories(victim);
    fs::create_directory_symlink(victim, tmp / "G.8");
    std::ofstream(tmp / "G.9") << "file";

    std::string path;
    ASSERT_TRUE(TempDirectory_Make(tmp.string(), "G", 7, &path));
    EXPECT_EQ(path, (tmp / "G.10").string());
    ASSERT_TRUE(TempDirectory_Make(tmp.string(), "G", 7, &path));
    EXPECT_EQ(path, (tmp / "G.11").string()) << "a second runner in the same second takes the next number";
    EXPECT_TRUE(fs::is_empty(victim));
    EXPECT_TRUE(fs::is_symlink(tmp / "G.8"));
    EXPECT_EQ(fs::directory_iterator(tmp / "G.7")->path().filename(), "theirs.txt");
    EXPECT_EQ(s_console, "");
}

TEST_F(TempDirectoryTest, ALongRunOfTakenNumbersGivesARandomSuffix)
{
    for (int n = 0; n < 1000; ++n) fs::create_directory(tmp / ("G." + std::to_string(n)));
    std::string path;
    ASSERT_TRUE(TempDirectory_Make(tmp.string(), "G", 0, &path));
    const std::string prefix = (tmp / "G.1000.").string();
    ASSERT_EQ(path.compare(0, prefix.size(), prefix), 0) << path;
    EXPECT_EQ(path.size(), prefix.size() + 6);
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
}

TEST_F(TempDirectoryTest, FailuresAreReportedAndTheRunnerGoesOnWithout)
{
    std::string path = "stale";
    EXPECT_FALSE(TempDirectory_Make((root / "missing").string(), "G", 3, &path));
    EXPECT_EQ(path, "");
    EXPECT_EQ(s_console, "Unable to create temporary directory " + (root / "missing/G.3").string() + " (2)\n");

    s_console.clear();
    EXPECT_FALSE(TempDirectory_Make("/" + std::string(5000, 'a'), "G", 3, &path));
    EXPECT_EQ(s_console, "Unable to create temporary directory - buffer too short for GetTempPath() path\n");

    s_console.clear();
    setenv("TMPDIR", (root / "missing").c_str(), 1);
    Runner_CreateTempDirectory();
    EXPECT_EQ(s_console.rfind("Unable to create temporary directory " + (root / "missing/Brennik.").string(), 0), 0u)
        << s_console;
    EXPECT_EQ(Runner_GetTempDirectory(), "");
    EXPECT_EQ(TempDirectoryVariable().kind(), VALUE_UNDEFINED);
}

}  // namespace
