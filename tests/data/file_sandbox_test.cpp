#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "data/files/file_directories.h"
#include "data/files/file_grants.h"
#include "data/files/file_roots.h"
#include "data/files/file_sandbox.h"
#include "runtime/console.h"
#include "runtime/memory_manager.h"
#include "support/runtime_fixture.h"

namespace fs = std::filesystem;

namespace {

std::string s_console;
void CaptureConsole(const char* text) { s_console += text; }

void WriteFile(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

using brennik::test::ReadFile;

// A fresh folder tree per test: root/save is the save area, root/game the
// bundle and the current directory (as when a game runs from its folder),
// root/outside a folder no script may reach.
class FileSandboxTest : public brennik::test::RuntimeTest {
protected:
    void SetUp() override
    {
        RuntimeTest::SetUp();
        char pattern[] = "/tmp/brennik-sandbox-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = fs::canonical(pattern);
        save = root / "save";
        game = root / "game";
        outside = root / "outside";
        fs::create_directories(game);
        fs::create_directories(outside);
        previousDirectory = fs::current_path();
        fs::current_path(game);

        FileRoots_Reset();
        FileRoots_OverrideSaveDirectory(save.c_str());
        FileRoots_OverrideBundleDirectory(game.c_str());
        Runner_SetWorkingDirectory((game / "data.win").c_str());
        File_SetSandboxOff(false);
        File_SetJobSubmitter(nullptr);
        FileGrant_Clear(&g_BundleGrants);
        FileGrant_Clear(&g_SaveAreaGrants);
        g_pDebugConsole->SetEnabled(true);
        DebugOverlay_SetOutputHook(CaptureConsole);
        Runner_GetSaveDirectory();  // its first use is announced on the console
        s_console.clear();
    }

    void TearDown() override
    {
        DebugOverlay_SetOutputHook(nullptr);
        g_pDebugConsole->SetEnabled(false);
        FileGrant_Clear(&g_BundleGrants);
        FileGrant_Clear(&g_SaveAreaGrants);
        File_SetSandboxOff(false);
        File_SetJobSubmitter(nullptr);
        FileRoots_Reset();
        fs::current_path(previousDirectory);
        fs::remove_all(root);
        RuntimeTest::TearDown();
    }

    // The result and the mapped text of File_SaveAreaPath.
    std::pair<int, std::string> SavePath(const char* name, size_t capacity = FILE_PATH_BUFFER)
    {
        std::vector<char> out(capacity + 1, 'x');
        int result = File_SaveAreaPath(out.data(), capacity, name);
        return {result, std::string(out.data())};
    }

    std::pair<int, std::string> BundlePath(const char* name)
    {
        char out[FILE_PATH_BUFFER];
        std::strcpy(out, "stale");
        int result = File_BundlePath(out, sizeof out, name);
        return {result, std::string(out)};
    }

    static std::string Refusal(const fs::path& candidate)
    {
        return "Error! not allowing file operation with filename '" + candidate.string() + "'.\n";
    }

    fs::path root, save, game, outside, previousDirectory;
};

TEST_F(FileSandboxTest, NamesMapIntoTheSaveArea)
{
    const struct {
        std::string name;
        fs::path expected;
    } cases[] = {
        {"save.dat", save / "save.dat"},
        {"temp/configs.ini", save / "temp/configs.ini"},
        {"temp\\configs.ini", save / "temp/configs.ini"},
        {"a/./b/../c.txt", save / "a/c.txt"},
        {"a//b\\\\c.txt", save / "a/b/c.txt"},
        // Inside the game's folder: redirected to the same place in the save area.
        {(game / "levels/one.txt").string(), save / "levels/one.txt"},
        {(save / "slot1.sav").string(), save / "slot1.sav"},
    };
    for (const auto& c : cases) {
        auto [result, path] = SavePath(c.name.c_str());
        EXPECT_EQ(result, 0) << c.name;
        EXPECT_EQ(path, c.expected.string()) << c.name;
    }
    EXPECT_EQ(s_console.find("Error!"), std::string::npos) << s_console;
}

TEST_F(FileSandboxTest, NamesLeavingTheSaveAreaAreRefused)
{
    const struct {
        std::string name;
        fs::path candidate;
    } cases[] = {
        {"../x.txt", root / "x.txt"},
        {"..\\x.txt", root / "x.txt"},
        {"sub/../../x.txt", root / "x.txt"},
        {(outside / "x.txt").string(), outside / "x.txt"},
        {"/etc/passwd", "/etc/passwd"},
    };
    for (const auto& c : cases) {
        s_console.clear();
        auto [result, path] = SavePath(c.name.c_str());
        EXPECT_EQ(result, -1) << c.name;
        EXPECT_EQ(path, "") << c.name;
        EXPECT_EQ(s_console, Refusal(c.candidate)) << c.name;
        EXPECT_FALSE(File_WriteToSaveArea(c.name.c_str(), "x", 1)) << c.name;
    }
    EXPECT_FALSE(fs::exists(root / "x.txt"));

    // The empty and the missing name are refused without a word.
    s_console.clear();
    EXPECT_EQ(SavePath("").first, -1);
    EXPECT_EQ(File_SaveAreaPath(nullptr, 0, nullptr), -1);
    EXPECT_EQ(s_console, "");
}

TEST_F(FileSandboxTest, GrantsOpenFoldersAndFilesOutsideTheSaveArea)
{
    FileGrant_Add(&g_SaveAreaGrants, (outside / "cache").c_str(), FILE_GRANT_FOLDER);
    FileGrant_Add(&g_SaveAreaGrants, (root / "Chosen.TXT").c_str(), FILE_GRANT_FILE);

    EXPECT_EQ(SavePath((outside / "cache/a/b.bin").c_str()), std::make_pair(0, (outside / "cache/a/b.bin").string()));
    EXPECT_EQ(SavePath("../outside/cache/c.bin"), std::make_pair(0, (outside / "cache/c.bin").string()));
    // A file grant ignores case; a folder grant neither does nor reaches a
    // sibling whose name merely starts the same.
    EXPECT_EQ(SavePath((root / "chosen.txt").c_str()).first, 0);
    EXPECT_EQ(SavePath((outside / "Cache/b.bin").c_str()).first, -1);
    EXPECT_EQ(SavePath((outside / "cache2/b.bin").c_str()).first, -1);

    EXPECT_TRUE(FileGrant_Allows(&g_SaveAreaGrants, (outside / "cache").c_str()));
    EXPECT_TRUE(FileGrant_CoversByPrefix(&g_SaveAreaGrants, (outside / "cache/x").c_str()));
    EXPECT_FALSE(FileGrant_CoversByPrefix(&g_SaveAreaGrants, (root / "chosen.txt").c_str()));
    EXPECT_TRUE(FileGrant_Allows(&g_SaveAreaGrants, (root / "CHOSEN.txt").c_str()));
    EXPECT_FALSE(FileGrant_Allows(&g_BundleGrants, (outside / "cache/x").c_str()));

    EXPECT_TRUE(File_WriteToSaveArea((outside / "cache/deep/w.bin").c_str(), "ok", 2));
    EXPECT_EQ(ReadFile(outside / "cache/deep/w.bin"), "ok");
}

TEST_F(FileSandboxTest, WithTheSandboxOffAbsoluteNamesAreUsedAsGiven)
{
    File_SetSandboxOff(true);
    EXPECT_EQ(SavePath("save.dat"), std::make_pair(0, (save / "save.dat").string()));
    EXPECT_EQ(SavePath((outside / "x.txt").c_str()), std::make_pair(0, (outside / "x.txt").string()));
    EXPECT_EQ(SavePath("../x.txt"), std::make_pair(0, (root / "x.txt").string()));
    EXPECT_EQ(BundlePath((outside / "y.txt").c_str()), std::make_pair(0, (outside / "y.txt").string()));

    // A live wallpaper never runs without its sandbox.
    LiveWallpaper_SetActive(true);
    EXPECT_EQ(SavePath((outside / "x.txt").c_str()).first, -1);
    LiveWallpaper_SetActive(false);
}

TEST_F(FileSandboxTest, SymbolicLinksLeadingOutOfTheSaveAreaAreRefused)
{
    fs::create_directories(save / "inner");
    WriteFile(outside / "secret.txt", "secret");
    fs::create_directory_symlink(outside, save / "escape");
    fs::create_symlink(outside / "secret.txt", save / "secret.txt");
    fs::create_directory_symlink(save / "inner", save / "alias");

    for (const char* name : {"escape/secret.txt", "escape/new.txt", "secret.txt"}) {
        s_console.clear();
        EXPECT_EQ(SavePath(name).first, -1) << name;
        EXPECT_EQ(s_console, Refusal(save / name)) << name;
    }
    EXPECT_EQ(File_LoadFromSaveArea("secret.txt", nullptr), nullptr);
    EXPECT_FALSE(File_WriteToSaveArea("escape/new.txt", "x", 1));
    EXPECT_FALSE(fs::exists(outside / "new.txt"));
    EXPECT_EQ(ReadFile(outside / "secret.txt"), "secret");

    // A link that stays inside is an ordinary folder.
    EXPECT_TRUE(File_WriteToSaveArea("alias/kept.txt", "in", 2));
    EXPECT_EQ(ReadFile(save / "inner/kept.txt"), "in");
}

TEST_F(FileSandboxTest, BundleNamesMapIntoTheBundle)
{
    WriteFile(game / "levels/one.txt", "one");
    EXPECT_EQ(BundlePath("levels/one.txt"), std::make_pair(0, (game / "levels/one.txt").string()));
    EXPECT_EQ(BundlePath("levels\\one.txt"), std::make_pair(0, (game / "levels/one.txt").string()));
    EXPECT_EQ(BundlePath((game / "levels/one.txt").c_str()).second, (game / "levels/one.txt").string());
    EXPECT_TRUE(File_ExistsInBundle("levels/one.txt"));
    EXPECT_FALSE(File_ExistsInBundle("levels"));

    // Outside every root: an empty path and no message, unless granted.
    WriteFile(outside / "mod.txt", "mod");
    EXPECT_EQ(BundlePath((outside / "mod.txt").c_str()), std::make_pair(0, std::string()));
    EXPECT_EQ(BundlePath("../outside/mod.txt"), std::make_pair(0, std::string()));
    EXPECT_FALSE(File_ExistsInBundle("../outside/mod.txt"));
    EXPECT_EQ(s_console, "");
    FileGrant_Add(&g_BundleGrants, outside.c_str(), FILE_GRANT_FOLDER);
    EXPECT_EQ(BundlePath("../outside/mod.txt"), std::make_pair(0, (outside / "mod.txt").string()));

    EXPECT_EQ(BundlePath(nullptr), std::make_pair(-1, std::string()));
}

// The current directory often holds the granted folders (the home folder,
// or "/" holding /tmp): a granted absolute name is used as given instead of
// being redirected into a root, until its grant is revoked.
TEST_F(FileSandboxTest, GrantsWinOverTheCurrentDirectoryUntilRevoked)
{
    fs::current_path(root);
    WriteFile(outside / "mod.txt", "mod");
    FileGrant_Add(&g_BundleGrants, outside.c_str(), FILE_GRANT_FOLDER);
    FileGrant_Add(&g_SaveAreaGrants, outside.c_str(), FILE_GRANT_FOLDER);
    FileGrant_Add(&g_SaveAreaGrants, (root / "kept").c_str(), FILE_GRANT_FOLDER);
    const std::string mod = (outside / "mod.txt").string();
    EXPECT_EQ(BundlePath(mod.c_str()), std::make_pair(0, mod));
    EXPECT_EQ(SavePath(mod.c_str()), std::make_pair(0, mod));
    // A relative name still belongs to the bundle.
    EXPECT_EQ(BundlePath("outside/mod.txt"), std::make_pair(0, (game / "outside/mod.txt").string()));

    FileGrant_Revoke(&g_BundleGrants, (outside.string() + "/").c_str());
    FileGrant_Revoke(&g_SaveAreaGrants, outside.c_str());
    EXPECT_FALSE(FileGrant_Allows(&g_BundleGrants, mod.c_str()));
    EXPECT_FALSE(FileGrant_Allows(&g_SaveAreaGrants, mod.c_str()));
    EXPECT_EQ(BundlePath(mod.c_str()), std::make_pair(0, (game / "outside/mod.txt").string()));
    EXPECT_EQ(SavePath(mod.c_str()), std::make_pair(0, (save / "outside/mod.txt").string()));
    EXPECT_TRUE(FileGrant_Allows(&g_SaveAreaGrants, (root / "kept/x").c_str())) << "other grants stay";
}

TEST_F(FileSandboxTest, BundleLookupsFallBackToIgnoringCase)
{
    WriteFile(game / "Data/Level1.TXT", "level one");
    for (const char* name : {"data/level1.txt", "DATA\\LEVEL1.txt", "Data/Level1.TXT"}) {
        EXPECT_EQ(BundlePath(name).second, (game / "Data/Level1.TXT").string()) << name;
        int32_t length = 0;
        char* block = File_LoadFromBundle(name, &length);
        ASSERT_NE(block, nullptr) << name;
        EXPECT_EQ(std::string(block, static_cast<size_t>(length)), "level one");
        MemoryManager_Free(block);
    }
    // A name that matches nothing keeps its own spelling.
    EXPECT_EQ(BundlePath("data/level2.txt").second, (game / "data/level2.txt").string());
    EXPECT_FALSE(File_ExistsInBundle("data/level2.txt"));
}

TEST_F(FileSandboxTest, BundleLinksLeadingOutAreRefused)
{
    WriteFile(outside / "secret.txt", "secret");
    fs::create_symlink(outside / "secret.txt", game / "secret.txt");
    EXPECT_EQ(BundlePath("secret.txt"), std::make_pair(0, std::string()));
    EXPECT_FALSE(File_ExistsInBundle("secret.txt"));
    EXPECT_EQ(File_LoadFromBundle("secret.txt", nullptr), nullptr);
}

TEST_F(FileSandboxTest, PathsThatDoNotFitTheCallersBufferAreRefused)
{
    std::string expected = (save / "a-rather-long-name.txt").string();
    EXPECT_EQ(SavePath("a-rather-long-name.txt", expected.size() + 1), std::make_pair(0, expected));
    s_console.clear();
    EXPECT_EQ(SavePath("a-rather-long-name.txt", expected.size()), std::make_pair(-1, std::string()));
    EXPECT_NE(s_console.find("Error! not allowing file operation"), std::string::npos);
}

TEST_F(FileSandboxTest, WholeFilesAreWrittenAndReadBack)
{
    const std::string bytes("ab\0cd", 5);
    EXPECT_TRUE(File_WriteToSaveArea("deep/er/file.bin", bytes.data(), bytes.size()));
    EXPECT_EQ(ReadFile(save / "deep/er/file.bin"), bytes);
    EXPECT_TRUE(File_ExistsInSaveArea("deep/er/file.bin"));

    int32_t length = -1;
    char* block = File_LoadFromSaveArea("deep/er/file.bin", &length);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(length, 5);
    EXPECT_EQ(std::string(block, 5), bytes);
    EXPECT_EQ(block[5], '\0');
    MemoryManager_Free(block);

    // A shorter write replaces the whole file and leaves nothing beside it.
    EXPECT_TRUE(File_WriteToSaveArea("deep/er/file.bin", "z", 1));
    EXPECT_EQ(ReadFile(save / "deep/er/file.bin"), "z");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(save / "deep/er")) names.push_back(entry.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"file.bin"});
}

TEST_F(FileSandboxTest, LoadWholeEdgeCases)
{
    WriteFile(save / "empty.bin", "");
    int32_t length = 99;
    char* block = File_LoadWhole((save / "empty.bin").c_str(), &length);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(block[0], '\0');
    MemoryManager_Free(block);

    length = 77;
    EXPECT_EQ(File_LoadWhole((save / "missing.bin").c_str(), &length), nullptr);
    EXPECT_EQ(length, 77);

    // A folder is never a file.
    EXPECT_FALSE(File_ExistsUtf8(save.c_str()));
    EXPECT_FALSE(File_ExistsUtf8(game.c_str()));
    EXPECT_EQ(File_LoadWhole(game.c_str(), &length), nullptr);
    EXPECT_EQ(length, 77);
}

TEST_F(FileSandboxTest, AFailedWriteLeavesNoTemporaryFile)
{
    fs::create_directories(save / "taken.bin");
    EXPECT_FALSE(File_WriteToSaveArea("taken.bin", "x", 1));
    EXPECT_TRUE(fs::is_directory(save / "taken.bin"));
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(save)) ++entries;
    EXPECT_EQ(entries, 1u);
}

TEST_F(FileSandboxTest, DeleteRemovesOnlyFilesInTheSaveArea)
{
    WriteFile(save / "old.sav", "x");
    WriteFile(outside / "keep.txt", "x");
    EXPECT_TRUE(File_DeleteInSaveArea("old.sav"));
    EXPECT_FALSE(fs::exists(save / "old.sav"));
    EXPECT_FALSE(File_DeleteInSaveArea("old.sav"));
    EXPECT_FALSE(File_DeleteInSaveArea("../outside/keep.txt"));
    EXPECT_TRUE(fs::exists(outside / "keep.txt"));
    fs::create_directories(save / "folder");
    EXPECT_FALSE(File_DeleteInSaveArea("folder"));
}

TEST_F(FileSandboxTest, CreatingTheFoldersOfAPath)
{
    Path_CreateDirectoryForFile((save / "a\\b/c.txt").c_str());
    EXPECT_TRUE(Directory_ExistsUtf8((save / "a/b").c_str()));
    EXPECT_FALSE(fs::exists(save / "a/b/c.txt"));
    WriteFile(save / "file", "x");
    s_console.clear();
    EXPECT_FALSE(Directory_CreateTree((save / "file/sub").c_str()));
    EXPECT_NE(s_console.find("Error creating directory " + (save / "file/sub").string()), std::string::npos);
}

struct AsyncResult {
    std::mutex mutex;
    std::condition_variable done;
    std::optional<std::string> bytes;
    bool called = false;
};

void OnLoaded(char* block, int32_t length, void* user)
{
    auto* result = static_cast<AsyncResult*>(user);
    std::lock_guard<std::mutex> lock(result->mutex);
    if (block) result->bytes = std::string(block, static_cast<size_t>(length));
    MemoryManager_Free(block);
    result->called = true;
    result->done.notify_all();
}

bool RunAtOnce(void (*job)(void*), void* data)
{
    job(data);
    return true;
}

TEST_F(FileSandboxTest, AsynchronousBundleReadsHandTheFileToTheCallback)
{
    WriteFile(game / "async.txt", "later");
    EXPECT_FALSE(File_LoadFromBundleAsync(nullptr, OnLoaded, nullptr));
    EXPECT_FALSE(File_LoadFromBundleAsync("async.txt", nullptr, nullptr));

    File_SetJobSubmitter(RunAtOnce);
    AsyncResult missing;
    EXPECT_TRUE(File_LoadFromBundleAsync("none.txt", OnLoaded, &missing));
    EXPECT_TRUE(missing.called);
    EXPECT_FALSE(missing.bytes.has_value());

    // Without a job manager the read runs on a thread of its own.
    File_SetJobSubmitter(nullptr);
    AsyncResult found;
    ASSERT_TRUE(File_LoadFromBundleAsync("async.txt", OnLoaded, &found));
    std::unique_lock<std::mutex> lock(found.mutex);
    found.done.wait(lock, [&] { return found.called; });
    EXPECT_EQ(found.bytes, std::optional<std::string>("later"));
}

// The save area on Linux: $XDG_DATA_HOME/<game>, else ~/.local/share/<game>.
class SaveDirectoryTest : public brennik::test::RuntimeTest {
protected:
    void SetUp() override
    {
        RuntimeTest::SetUp();
        for (const char* name : {"XDG_DATA_HOME", "HOME"}) {
            const char* value = std::getenv(name);
            saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
        FileRoots_Reset();
    }
    void TearDown() override
    {
        for (const auto& [name, value] : saved) {
            if (value) setenv(name.c_str(), value->c_str(), 1);
            else unsetenv(name.c_str());
        }
        FileRoots_Reset();
        RuntimeTest::TearDown();
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

TEST_F(SaveDirectoryTest, FollowsTheXdgDataHome)
{
    FileRoots_SetGameName("My Game");
    setenv("XDG_DATA_HOME", "/tmp/brennik-xdg", 1);
    EXPECT_EQ(Runner_GetSaveDirectory(), "/tmp/brennik-xdg/My Game/");

    FileRoots_SetGameName("My Game");  // forgets the computed folder
    setenv("XDG_DATA_HOME", "relative/data", 1);
    setenv("HOME", "/tmp/brennik-home", 1);
    EXPECT_EQ(Runner_GetSaveDirectory(), "/tmp/brennik-home/.local/share/My Game/");

    unsetenv("XDG_DATA_HOME");
    FileRoots_OverrideSaveDirectory("/tmp/brennik-override\\saves");
    EXPECT_EQ(Runner_GetSaveDirectory(), "/tmp/brennik-override/saves/");
}

// The game's name comes from the data file: whatever it holds, the save area
// is one folder directly below the data home, and ordinary names stay as
// they are.
TEST_F(SaveDirectoryTest, TheGameNameBecomesOneFolderBelowTheDataHome)
{
    setenv("XDG_DATA_HOME", "/tmp/brennik-xdg", 1);
    const struct {
        const char* name;
        const char* folder;
    } cases[] = {
        {"My Game", "My Game"},
        {"Ünïcode ゲーム", "Ünïcode ゲーム"},
        {".hidden", ".hidden"},
        {"v1.2..3", "v1.2..3"},
        {"", "Brennik"},
        {".", "Brennik"},
        {"..", "Brennik"},
        {"...", "Brennik"},
        {"../escape", ".._escape"},
        {"..\\escape", ".._escape"},
        {"/etc", "_etc"},
        {"nested/deeper\\game", "nested_deeper_game"},
        {"/", "_"},
    };
    for (const auto& c : cases) {
        FileRoots_SetGameName(c.name);
        EXPECT_EQ(Runner_GetSaveDirectory(), std::string("/tmp/brennik-xdg/") + c.folder + "/") << c.name;
        EXPECT_EQ(FileRoots_GameFolderName(), c.folder) << c.name;
    }
}

TEST_F(SaveDirectoryTest, TheBundleIsTheFolderOfTheDataFile)
{
    FileRoots_SetDataFilePath("/opt/game/assets/data.win");
    EXPECT_EQ(Runner_GetBundleDirectory(), "/opt/game/assets/");
    Runner_SetWorkingDirectory("/opt/game/assets/data.win");
    Runner_SetWorkingDirectory("/elsewhere/data.win");  // the first value stays
    EXPECT_EQ(Runner_GetWorkingDirectory(), "/opt/game/assets");
}

}  // namespace
