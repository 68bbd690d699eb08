#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "data/containers/ds_grid.h"
#include "data/containers/ds_tables.h"
#include "data/files/command_line_parameters.h"
#include "data/files/file_builtins.h"
#include "data/files/file_handles.h"
#include "data/files/file_support.h"
#include "data/ini/ini_current.h"
#include "sandbox_test_support.h"

using namespace sandboxtest;

namespace {

class FileBuiltinsTest : public SandboxTest {
protected:
    void SetUp() override
    {
        SandboxTest::SetUp();
        Function_File_Init();
    }
    void TearDown() override
    {
        FileHandles_Reset();
        Ini_Reset();
        Ds_FreeAll();
        Parameter_SetList({});
        Call("file_find_close");
        SandboxTest::TearDown();
    }

    static bool Bool(const Value& v) { return v.kind() == VALUE_BOOL && v->real != 0; }

    // Every name the search gives, in the order given.
    static std::vector<std::string> FindAll(const char* mask, double attributes)
    {
        std::vector<std::string> names;
        std::string name = Text(Call("file_find_first", {S(mask), R(attributes)}));
        while (!name.empty()) {
            names.push_back(name);
            name = Text(Call("file_find_next"));
        }
        return names;
    }
    static std::set<std::string> FindSet(const char* mask, double attributes)
    {
        std::vector<std::string> names = FindAll(mask, attributes);
        std::set<std::string> set(names.begin(), names.end());
        EXPECT_EQ(set.size(), names.size()) << "a name listed twice for " << mask;
        return set;
    }
};

TEST_F(FileBuiltinsTest, TheFileModuleRegistersItsFamilies)
{
    const char* names[] = {
        "file_exists", "file_delete", "file_rename", "file_copy", "directory_exists", "directory_create",
        "directory_destroy", "file_find_first", "file_find_next", "file_find_close", "file_attributes",
        "filename_name", "filename_path", "filename_dir", "filename_drive", "filename_ext", "filename_change_ext",
        "environment_get_variable", "parameter_count", "parameter_string", "load_csv", "file_text_open_read",
        "file_text_open_write", "file_text_open_append", "file_text_open_from_string", "file_text_close",
        "file_text_read_string", "file_text_read_real", "file_text_readln", "file_text_eof", "file_text_eoln",
        "file_text_write_string", "file_text_write_real", "file_text_writeln", "file_bin_open", "file_bin_rewrite",
        "file_bin_close", "file_bin_position", "file_bin_size", "file_bin_seek", "file_bin_read_byte",
        "file_bin_write_byte", "ini_open", "ini_open_from_string", "ini_close", "ini_read_string", "ini_read_real",
        "ini_write_string", "ini_write_real", "ini_key_exists", "ini_section_exists", "ini_key_delete",
        "ini_section_delete", "json_encode", "json_decode", "json_stringify", "json_parse",
    };
    int32_t previous = -1;
    for (const char* name : names) {
        int32_t index = -1;
        ASSERT_TRUE(Function_Find(name, &index)) << name;
        EXPECT_GT(index, previous) << name << " keeps its place in the order";
        previous = index;
    }
    int32_t arguments = -2;
    int32_t index = -1;
    Function_Find("file_bin_open", &index);
    Function_GetDetails(index, nullptr, nullptr, &arguments);
    EXPECT_EQ(arguments, 2);
}

TEST_F(FileBuiltinsTest, ExistenceDeletionAndRenaming)
{
    WriteFile(game / "shipped.txt", "bundle");
    WriteFile(save / "mine.txt", "save");
    WriteFile(save / "other.txt", "other");
    WriteFile(root / "victim.txt", "outside");
    fs::create_directories(save / "folder");

    EXPECT_EQ(Real(Call("file_exists", {S("shipped.txt")})), 1.0);
    EXPECT_EQ(Real(Call("file_exists", {S("mine.txt")})), 1.0);
    EXPECT_EQ(Real(Call("file_exists", {S("folder")})), 0.0);
    EXPECT_EQ(Real(Call("file_exists", {S("nothing")})), 0.0);
    EXPECT_EQ(Real(Call("file_exists", {S((root / "victim.txt").string())})), 0.0);
    EXPECT_EQ(Real(Call("file_exists", {S("../victim.txt")})), 0.0);

    // Renames never replace a file, never touch the bundle, never leave the save area.
    EXPECT_FALSE(Bool(Call("file_rename", {S("mine.txt"), S("other.txt")})));
    EXPECT_EQ(ReadFile(save / "other.txt"), "other");
    EXPECT_FALSE(Bool(Call("file_rename", {S("shipped.txt"), S("moved.txt")})));
    EXPECT_FALSE(Bool(Call("file_rename", {S("mine.txt"), S("../escaped.txt")})));
    EXPECT_FALSE(fs::exists(root / "escaped.txt"));
    EXPECT_TRUE(Bool(Call("file_rename", {S("mine.txt"), S("renamed.txt")})));
    EXPECT_EQ(ReadFile(save / "renamed.txt"), "save");
    EXPECT_FALSE(fs::exists(save / "mine.txt"));

    // Deleting: the save area only.
    Value deleted = Call("file_delete", {S("shipped.txt")});
    EXPECT_EQ(deleted.kind(), VALUE_BOOL);
    EXPECT_FALSE(Bool(deleted));
    EXPECT_TRUE(fs::exists(game / "shipped.txt"));
    EXPECT_FALSE(Bool(Call("file_delete", {S("../victim.txt")})));
    EXPECT_FALSE(Bool(Call("file_delete", {S((root / "victim.txt").string())})));
    EXPECT_TRUE(fs::exists(root / "victim.txt"));
    EXPECT_TRUE(Bool(Call("file_delete", {S("renamed.txt")})));
    EXPECT_FALSE(fs::exists(save / "renamed.txt"));
}

TEST_F(FileBuiltinsTest, RenameUTF8RefusesAnExistingTarget)
{
    fs::create_directories(save);
    WriteFile(save / "a", "a");
    WriteFile(save / "b", "b");
    fs::create_directories(save / "dir");
    EXPECT_NE(File_RenameUTF8((save / "a").c_str(), (save / "b").c_str()), 0);
    EXPECT_NE(File_RenameUTF8((save / "a").c_str(), (save / "dir").c_str()), 0);
    EXPECT_NE(File_RenameUTF8((save / "none").c_str(), (save / "c").c_str()), 0);
    EXPECT_EQ(File_RenameUTF8((save / "a").c_str(), (save / "c").c_str()), 0);
    EXPECT_EQ(ReadFile(save / "b"), "b");
    EXPECT_EQ(ReadFile(save / "c"), "a");
}

TEST_F(FileBuiltinsTest, CopiesLandInTheSaveArea)
{
    WriteFile(game / "shipped.dat", std::string("bundle\0bytes", 12));
    EXPECT_EQ(Real(Call("file_copy", {S("shipped.dat"), S("copies/one.dat")})), 0.0);
    EXPECT_EQ(ReadFile(save / "copies/one.dat"), std::string("bundle\0bytes", 12));
    EXPECT_EQ(ReadFile(game / "shipped.dat"), std::string("bundle\0bytes", 12));
    // Onto an existing file: replaced.
    EXPECT_EQ(Real(Call("file_copy", {S("shipped.dat"), S("copies/one.dat")})), 0.0);

    EXPECT_EQ(Real(Call("file_copy", {S("missing.dat"), S("x.dat")})), -1.0);
    EXPECT_EQ(TakeConsole(), "Unable to open source file \n");
    EXPECT_EQ(Real(Call("file_copy", {S("shipped.dat"), S("../x.dat")})), -1.0);
    EXPECT_NE(TakeConsole().find("Unable to open destination file \n"), std::string::npos);
    EXPECT_FALSE(fs::exists(root / "x.dat"));
}

TEST_F(FileBuiltinsTest, FoldersAreMadeAndRemovedInTheSaveAreaOnly)
{
    fs::create_directories(game / "levels");
    fs::create_directories(root / "precious");
    EXPECT_EQ(Real(Call("directory_exists", {S("levels")})), 1.0);
    EXPECT_EQ(Real(Call("directory_exists", {S("nowhere")})), 0.0);
    EXPECT_TRUE(Bool(Call("directory_create", {S("a/b/c")})));
    EXPECT_TRUE(fs::is_directory(save / "a/b/c"));
    EXPECT_EQ(Real(Call("directory_exists", {S("a/b")})), 1.0);
    EXPECT_FALSE(Bool(Call("directory_create", {S("../evil")})));
    EXPECT_FALSE(fs::exists(root / "evil"));

    // A tree with a file, a link out and a folder that cannot be written.
    WriteFile(save / "a/b/file.txt", "x");
    fs::create_directory_symlink(root / "precious", save / "a/link");
    fs::permissions(save / "a/b/c", fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(Call("directory_destroy", {S("a")}).kind(), VALUE_UNDEFINED);
    EXPECT_FALSE(fs::exists(save / "a"));
    EXPECT_TRUE(fs::is_directory(root / "precious"));

    Call("directory_destroy", {S("../precious")});
    Call("directory_destroy", {S("levels")});
    EXPECT_TRUE(fs::is_directory(root / "precious"));
    EXPECT_TRUE(fs::is_directory(game / "levels"));
}

TEST_F(FileBuiltinsTest, SearchesListEachNameOnceByItsAttributes)
{
    WriteFile(save / "x.txt", "");
    WriteFile(save / "Y.TXT", "");
    WriteFile(save / "data.bin", "");
    WriteFile(save / ".hidden", "");
    WriteFile(save / "ro.txt", "");
    fs::permissions(save / "ro.txt", fs::perms::owner_read);
    fs::create_directories(save / "sub");
    WriteFile(save / "sub/deep.txt", "");
    WriteFile(game / "x.txt", "");
    WriteFile(game / "z.txt", "");

    using Names = std::set<std::string>;
    EXPECT_EQ(FindSet("*.txt", 0), (Names{"x.txt", "Y.TXT", "ro.txt", "z.txt"}));
    EXPECT_EQ(FindSet("*", 0), (Names{"x.txt", "Y.TXT", "data.bin", ".hidden", "ro.txt", "z.txt"}));
    Names all = FindSet("*.*", 0);
    EXPECT_FALSE(all.count("sub"));
    EXPECT_TRUE(all.count("data.bin"));
    EXPECT_TRUE(FindSet("*", 16).count("sub"));
    EXPECT_TRUE(FindSet("*", 16).count("x.txt"));
    EXPECT_EQ(FindSet("*", 1), (Names{"ro.txt"}));
    EXPECT_EQ(FindSet("*", 2), (Names{".hidden"}));
    EXPECT_EQ(FindSet("sub/*.txt", 0), (Names{"deep.txt"}));
    EXPECT_EQ(FindSet("?.txt", 0), (Names{"x.txt", "Y.TXT", "z.txt"}));
    for (const std::string& name : FindAll("*", 16)) EXPECT_TRUE(name != "." && name != "..");
    EXPECT_TRUE(FindAll("*.none", 0).empty());
    EXPECT_TRUE(FindAll("../*", 0).empty());

    // Past the end the search stays at the empty text; after a close too.
    Call("file_find_first", {S("z.txt"), R(0)});
    EXPECT_EQ(Text(Call("file_find_next")), "");
    EXPECT_EQ(Text(Call("file_find_next")), "");
    Call("file_find_first", {S("*.txt"), R(0)});
    Call("file_find_close");
    EXPECT_EQ(Text(Call("file_find_next")), "");

    EXPECT_EQ(Real(Call("file_attributes", {S("ro.txt"), R(1 | 16)})), 1.0);
    EXPECT_EQ(Real(Call("file_attributes", {S("sub"), R(16)})), 16.0);
    EXPECT_EQ(Real(Call("file_attributes", {S("x.txt"), R(1)})), 0.0);
    EXPECT_EQ(Real(Call("file_attributes", {S("z.txt"), R(0x37)})), 0.0);
    EXPECT_EQ(Real(Call("file_attributes", {S("missing"), R(0x37)})), 0.0);
}

TEST_F(FileBuiltinsTest, FileNamesComeApart)
{
    const struct {
        const char* function;
        const char* name;
        const char* expected;
    } cases[] = {
        {"filename_name", "C:\\x\\y.txt", "y.txt"},
        {"filename_name", "a/b/c", "c"},
        {"filename_name", "plain", "plain"},
        {"filename_ext", "old.dir/readme", ".dir/readme"},
        {"filename_ext", "readme", ""},
        {"filename_ext", "a.tar.gz", ".gz"},
        {"filename_drive", "C:\\x\\y.txt", "C:"},
        {"filename_drive", "/x/y", ""},
        {"filename_path", "C:\\x\\y.txt", "C:\\x\\"},
        {"filename_path", "a/b.txt", "a/"},
        {"filename_path", "", ""},
        {"filename_path", "unknown.txt", ""},
        {"filename_dir", "C:\\x\\y.txt", "C:\\x"},
        {"filename_dir", "a//b.txt", "a"},
        {"filename_dir", "unknown.txt", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Text(Call(c.function, {S(c.name)})), c.expected) << c.function << " " << c.name;

    const struct {
        const char* name;
        const char* ext;
        const char* expected;
    } changes[] = {
        {"a.txt", ".png", "a.png"}, {"a", "png", "a.png"}, {"a", ".png", "a.png"},
        {"a.txt", "dat", "adat"},   {"a", "", "a"},        {"dir.v2/file", ".x", "dir.x"},
    };
    for (const auto& c : changes)
        EXPECT_EQ(Text(Call("filename_change_ext", {S(c.name), S(c.ext)})), c.expected) << c.name << " " << c.ext;

    // A bare name that exists is found and its folder given.
    WriteFile(save / "found.txt", "");
    EXPECT_EQ(Text(Call("filename_path", {S("found.txt")})), save.string() + "/");
    EXPECT_EQ(Text(Call("filename_dir", {S("found.txt")})), save.string());
}

TEST_F(FileBuiltinsTest, EnvironmentAndCommandLine)
{
    setenv("BRENNIK_FILE_TEST", "value", 1);
    unsetenv("BRENNIK_FILE_TEST_UNSET");
    EXPECT_EQ(Text(Call("environment_get_variable", {S("BRENNIK_FILE_TEST")})), "value");
    EXPECT_EQ(Text(Call("environment_get_variable", {S("BRENNIK_FILE_TEST_UNSET")})), "");
    unsetenv("BRENNIK_FILE_TEST");

    Parameter_SetList({"game", "-debug"});
    EXPECT_EQ(Real(Call("parameter_count")), 2.0);
    EXPECT_EQ(Text(Call("parameter_string", {R(1)})), "-debug");
    for (double n : {2.0, -1.0}) {
        Value missing = Call("parameter_string", {R(n)});
        EXPECT_EQ(missing.kind(), VALUE_STRING);
        EXPECT_EQ(RValue_TextOrNull(missing.get()), nullptr);
    }
}

TEST_F(FileBuiltinsTest, LoadCsvGivesAGridReference)
{
    WriteFile(save / "t.csv", "a,b\nc\n");
    Value grid = Call("load_csv", {S("t.csv")});
    ASSERT_EQ(grid.kind(), VALUE_REF);
    EXPECT_EQ(Ref_TypeCode(grid.get()), REFTYPE_DS_GRID);
    CDS_Grid* loaded = DsGrid_Find(Ref_Index(grid.get()));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->m_width, 2);
    EXPECT_EQ(loaded->m_height, 2);

    Value missing = Call("load_csv", {S("none.csv")});
    EXPECT_EQ(Ref_Index(missing.get()), -1);
    EXPECT_EQ(Raised("load_csv", {R(3)}), "load_csv - parameter should be a filename");
    ErrorSuppressGuard quiet;
    Value refused = Call("load_csv", {R(3)});
    EXPECT_EQ(Ref_TypeCode(refused.get()), REFTYPE_DS_GRID);
    EXPECT_EQ(Ref_Index(refused.get()), -1);
}

}  // namespace
