#include "platform/files/platform_files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteText(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Sets or clears environment variables for one test and puts them back.
class EnvironmentGuard {
public:
    void Set(const char* name, const char* value)
    {
        if (!m_saved.count(name)) {
            const char* old = std::getenv(name);
            m_saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~EnvironmentGuard()
    {
        for (auto& [name, value] : m_saved) {
            if (value) setenv(name.c_str(), value->c_str(), 1);
            else unsetenv(name.c_str());
        }
    }

private:
    std::map<std::string, std::optional<std::string>> m_saved;
};

// Fixture: a fresh private folder, removed whatever the test left in it.
class PlatformFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string made = (fs::temp_directory_path() / "platform_files.XXXXXX").string();
        ASSERT_EQ(PlatformFiles_MakeUniqueFolder(&made), 0);
        m_root = made;
    }
    void TearDown() override
    {
        std::error_code error;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(m_root, error))
            if (!entry.is_symlink()) fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, error);
        fs::remove_all(m_root, error);
    }
    std::string At(const std::string& name) const { return (m_root / name).string(); }
    fs::path m_root;
};

TEST_F(PlatformFilesTest, QueryTellsKindsSizeAndWritabilityAndFollowsLinksOnlyWhenAsked)
{
    WriteText(m_root / "file", "12345");
    fs::create_directory(m_root / "folder");
    fs::create_symlink(m_root / "file", m_root / "link");
    fs::permissions(m_root / "folder", fs::perms::owner_read | fs::perms::owner_exec);

    PlatformEntryInfo info;
    ASSERT_EQ(PlatformFiles_Query(At("file").c_str(), true, &info), 0);
    EXPECT_EQ(info.kind, PlatformEntryKind::File);
    EXPECT_EQ(info.size, 5);
    EXPECT_TRUE(info.ownerCanWrite);
    ASSERT_EQ(PlatformFiles_Query(At("folder").c_str(), true, &info), 0);
    EXPECT_EQ(info.kind, PlatformEntryKind::Folder);
    EXPECT_FALSE(info.ownerCanWrite);
    EXPECT_TRUE(info.ownerCanEnter);
    ASSERT_EQ(PlatformFiles_Query(At("link").c_str(), false, &info), 0);
    EXPECT_EQ(info.kind, PlatformEntryKind::Link);
    ASSERT_EQ(PlatformFiles_Query(At("link").c_str(), true, &info), 0);
    EXPECT_EQ(info.kind, PlatformEntryKind::File);

    EXPECT_TRUE(PlatformFiles_IsNotFound(PlatformFiles_Query(At("missing").c_str(), false, &info)));
    EXPECT_TRUE(PlatformFiles_IsNotAFolder(PlatformFiles_Query(At("file/below").c_str(), false, &info)));
    EXPECT_TRUE(PlatformFiles_IsNotFound(PlatformFiles_Query("", false, &info)));

    FILE* open = std::fopen(At("file").c_str(), "rb");
    ASSERT_NE(open, nullptr);
    info = PlatformEntryInfo();
    EXPECT_EQ(PlatformFiles_QueryOpen(open, &info), 0);
    EXPECT_EQ(info.kind, PlatformEntryKind::File);
    EXPECT_EQ(info.size, 5);
    std::fclose(open);
}

TEST_F(PlatformFilesTest, ListingLeavesOutTheDotEntriesAndAMissingFolderListsNothing)
{
    WriteText(m_root / "a", "");
    WriteText(m_root / ".hidden", "");
    fs::create_directory(m_root / "sub");
    std::vector<std::string> names;
    ASSERT_EQ(PlatformFiles_ListFolder(At("").c_str(), &names), 0);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".hidden", "a", "sub"}));

    names.clear();
    EXPECT_TRUE(PlatformFiles_IsNotFound(PlatformFiles_ListFolder(At("missing").c_str(), &names)));
    EXPECT_TRUE(names.empty());
}

TEST(PlatformFilesNameTest, WildcardsMatchWithCaseIgnored)
{
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    };
    const Case cases[] = {
        {"*.TXT", "notes.txt", true}, {"a?c", "ABC", true},   {"*", ".hidden", true},
        {"*.txt", "notes.bin", false}, {"a?c", "ac", false}, {"save*", "my_save", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlatformFiles_MatchName(c.pattern, c.name), c.matches) << c.pattern << " / " << c.name;
}

TEST_F(PlatformFilesTest, MakingAFolderNeverReusesWhatIsThere)
{
    ASSERT_EQ(PlatformFiles_MakeFolder(At("private").c_str(), true), 0);
    EXPECT_EQ(fs::status(m_root / "private").permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_TRUE(PlatformFiles_IsAlreadyThere(PlatformFiles_MakeFolder(At("private").c_str(), true)));

    // A link someone put in the way is not followed: its target stays a file.
    WriteText(m_root / "target", "x");
    fs::create_symlink(m_root / "target", m_root / "trap");
    EXPECT_TRUE(PlatformFiles_IsAlreadyThere(PlatformFiles_MakeFolder(At("trap").c_str(), false)));
    EXPECT_TRUE(fs::is_regular_file(m_root / "target"));
    EXPECT_TRUE(PlatformFiles_IsNotFound(PlatformFiles_MakeFolder(At("no/parent").c_str(), false)));

    std::string first = At("unique.XXXXXX");
    std::string second = first;
    ASSERT_EQ(PlatformFiles_MakeUniqueFolder(&first), 0);
    ASSERT_EQ(PlatformFiles_MakeUniqueFolder(&second), 0);
    EXPECT_NE(first, second);
    EXPECT_EQ(first.find("XXXXXX"), std::string::npos);
    EXPECT_TRUE(fs::is_directory(first));
    EXPECT_EQ(fs::status(first).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST_F(PlatformFilesTest, RemovingATreeOpensLockedFoldersAndNeverFollowsLinks)
{
    fs::path outside = m_root / "outside";
    fs::create_directory(outside);
    WriteText(outside / "keep", "kept");
    fs::path tree = m_root / "tree";
    fs::create_directories(tree / "locked" / "deeper");
    WriteText(tree / "locked" / "deeper" / "file", "x");
    fs::create_symlink(outside, tree / "link_to_folder");
    fs::create_symlink(outside / "keep", tree / "locked" / "link_to_file");
    fs::permissions(tree / "locked", fs::perms::owner_read | fs::perms::owner_exec);

    EXPECT_EQ(PlatformFiles_RemoveTree(tree.c_str()), 0);
    EXPECT_FALSE(fs::exists(fs::symlink_status(tree)));
    EXPECT_EQ(ReadAll(outside / "keep"), "kept");
    EXPECT_EQ(PlatformFiles_RemoveTree(tree.c_str()), 0);  // already gone
    EXPECT_NE(PlatformFiles_RemoveTree(""), 0);
}

TEST_F(PlatformFilesTest, RenamingNeverReplacesATarget)
{
    WriteText(m_root / "a", "A");
    WriteText(m_root / "b", "B");
    fs::create_directory(m_root / "d1");
    fs::create_directory(m_root / "d2");
    EXPECT_TRUE(PlatformFiles_IsAlreadyThere(PlatformFiles_RenameNoReplace(At("a").c_str(), At("b").c_str())));
    EXPECT_NE(PlatformFiles_RenameNoReplace(At("a").c_str(), At("d1").c_str()), 0);
    EXPECT_NE(PlatformFiles_RenameNoReplace(At("d1").c_str(), At("d2").c_str()), 0);
    EXPECT_EQ(ReadAll(m_root / "a"), "A");
    EXPECT_EQ(ReadAll(m_root / "b"), "B");
    EXPECT_TRUE(fs::is_directory(m_root / "d1"));

    EXPECT_EQ(PlatformFiles_RenameNoReplace(At("a").c_str(), At("c").c_str()), 0);
    EXPECT_FALSE(fs::exists(m_root / "a"));
    EXPECT_EQ(ReadAll(m_root / "c"), "A");
    EXPECT_TRUE(PlatformFiles_IsNotFound(PlatformFiles_RenameNoReplace(At("a").c_str(), At("e").c_str())));

    EXPECT_EQ(PlatformFiles_RenameReplacing(At("c").c_str(), At("b").c_str()), 0);
    EXPECT_EQ(ReadAll(m_root / "b"), "A");
}

TEST_F(PlatformFilesTest, WritingANewFileRefusesAnExistingNameAndLeavesNothingOnFailure)
{
    const std::string bytes("one\0two", 7);
    ASSERT_EQ(PlatformFiles_WriteNew(At("new").c_str(), bytes.data(), bytes.size()), 0);
    EXPECT_EQ(ReadAll(m_root / "new"), bytes);
    EXPECT_TRUE(PlatformFiles_IsAlreadyThere(PlatformFiles_WriteNew(At("new").c_str(), "other", 5)));
    EXPECT_EQ(ReadAll(m_root / "new"), bytes);
    EXPECT_EQ(PlatformFiles_WriteNew(At("empty").c_str(), nullptr, 0), 0);
    EXPECT_EQ(fs::file_size(m_root / "empty"), 0u);

    // A link put in the way is never written through.
    fs::create_symlink(m_root / "elsewhere", m_root / "trap");
    EXPECT_TRUE(PlatformFiles_IsAlreadyThere(PlatformFiles_WriteNew(At("trap").c_str(), "x", 1)));
    EXPECT_FALSE(fs::exists(m_root / "elsewhere"));
    EXPECT_TRUE(PlatformFiles_IsNotFound(PlatformFiles_WriteNew(At("no/such").c_str(), "x", 1)));
}

TEST_F(PlatformFilesTest, RealPathFollowsLinksAndCurrentFolderIsTheProcesses)
{
    fs::create_directory(m_root / "real");
    fs::create_directory_symlink(m_root / "real", m_root / "alias");
    std::string expected = fs::canonical(m_root / "real").string();
    EXPECT_EQ(PlatformFiles_RealPath(At("alias").c_str()), expected);
    EXPECT_EQ(PlatformFiles_RealPath(At("alias/../real").c_str()), expected);
    EXPECT_EQ(PlatformFiles_RealPath(At("missing").c_str()), "");
    EXPECT_EQ(PlatformFiles_RealPath(""), "");
    EXPECT_EQ(PlatformFiles_CurrentFolder(), fs::current_path().string());
    EXPECT_GT(PlatformFiles_MaxPathLength(), 255u);
}

TEST(PlatformFoldersTest, DataHomeAndTemporaryFolderFollowTheEnvironment)
{
    struct Case {
        const char* xdg;
        const char* home;
        const char* expected;  // null: the current folder + "/.local/share"
    };
    const Case cases[] = {
        {"/data/home", "/home/u", "/data/home"},
        {"relative/data", "/home/u", "/home/u/.local/share"},
        {nullptr, "/home/u/", "/home/u/.local/share"},
        {"", "/", "/.local/share"},
        {nullptr, "", nullptr},
        {nullptr, nullptr, nullptr},
    };
    EnvironmentGuard environment;
    for (const Case& c : cases) {
        environment.Set("XDG_DATA_HOME", c.xdg);
        environment.Set("HOME", c.home);
        std::string expected = c.expected ? c.expected : fs::current_path().string() + "/.local/share";
        EXPECT_EQ(PlatformFiles_UserDataFolder(), expected)
            << (c.xdg ? c.xdg : "(unset)") << " / " << (c.home ? c.home : "(unset)");
    }

    const std::pair<const char*, const char*> temps[] = {
        {"/var/tmp/", "/var/tmp/"}, {"relative", "/tmp"}, {"", "/tmp"}, {nullptr, "/tmp"}};
    for (const auto& [tmpdir, expected] : temps) {
        environment.Set("TMPDIR", tmpdir);
        EXPECT_EQ(PlatformFiles_TempFolder(), expected) << (tmpdir ? tmpdir : "(unset)");
    }
}

}  // namespace
