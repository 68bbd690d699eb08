#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "data/ini/ini_builtins.h"
#include "data/ini/ini_current.h"
#include "data/ini/ini_file.h"
#include "sandbox_test_support.h"

using namespace sandboxtest;

namespace {

std::optional<std::string> Lookup(const IniFile& ini, const char* section, const char* key)
{
    const char* value = ini.FindKey(section, key);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

// --- Reading text ---

struct ParseCase {
    const char* what;
    std::string text;
    const char* section;
    const char* key;
    std::optional<std::string> expected;
};

TEST(IniParseTest, ReadsTheTextByItsLenientRules)
{
    const ParseCase cases[] = {
        {"first of repeated keys", "[a]\nk=1\nk=2\n", "a", "k", "1"},
        {"repeated header keeps the first", "[a]\nk=1\n[b]\nx=1\n[a]\nk=9\nj=2\n", "a", "k", "1"},
        {"keys under a repeated header are dropped", "[a]\nk=1\n[b]\nx=1\n[a]\nj=2\n", "a", "j", std::nullopt},
        {"quoted value keeps ; and #", "[a]\nk=\"x;y#z\" ;comment\n", "a", "k", "x;y#z"},
        {"unquoted value ends at a comment", "[a]\nk=x ;comment\n", "a", "k", "x"},
        {"trailing blanks cut", "[a]\nk=two words \t\n", "a", "k", "two words"},
        {"single quotes", "[a]\nk='say \"hi\"' rest\n", "a", "k", "say \"hi\""},
        {"unclosed quote ends at the line", "[a]\nk=\"abc\nj=2\n", "a", "k", "abc"},
        {"line after an unclosed quote", "[a]\nk=\"abc\nj=2\n", "a", "j", "2"},
        {"= ending its line drops the key", "[a]\nk=\nj=2\n", "a", "k", std::nullopt},
        {"= followed by a comment drops the key", "[a]\nk= ;none\nj=2\n", "a", "k", std::nullopt},
        {"the key after a dropped one", "[a]\nk=\nj=2\n", "a", "j", "2"},
        {"= at the very end gives the empty text", "[a]\nk=", "a", "k", ""},
        {"a line without = joins the next key", "[a]\njunk\nk=1\n", "a", "junk\nk", "1"},
        {"... so that key is not k", "[a]\njunk\nk=1\n", "a", "k", std::nullopt},
        {"LF comment lines", "[a]\n# note\nk=1\n", "a", "k", "1"},
        {"CR LF comment lines", "[a]\r\n; note\r\nk=1\r\n", "a", "k", "1"},
        {"byte-order mark", "\xEF\xBB\xBF[a]\nk=1\n", "a", "k", "1"},
        {"section names are case-sensitive", "[A]\nk=1\n[a]\nk=2\n", "A", "k", "1"},
        {"... the other one", "[A]\nk=1\n[a]\nk=2\n", "a", "k", "2"},
        {"keys in front of the first section are lost", "k=0\n[a]\nj=1\n", "a", "k", std::nullopt},
        {"blanks and comments cut from the key", "[a]\nk \t;=1\n", "a", "k", "1"},
        {"an empty section name", "[]\nk=1\n", "", "k", "1"},
        {"a header without ] ends the sections", "[a]\nk=1\n[b\nj=2\n", "a", "j", std::nullopt},
        // A lone CR is no line break for the missing-value rule.
        {"CR-only line ends", "[a]\rk=\rj=2\r", "a", "k", "j=2"},
    };
    for (const ParseCase& c : cases) {
        IniFile ini;
        ini.OpenFromText(c.text.c_str());
        EXPECT_EQ(Lookup(ini, c.section, c.key), c.expected) << c.what;
    }
}

TEST(IniParseTest, CorruptTextOpensWithoutFailing)
{
    const std::string texts[] = {
        std::string("\0\xFF[\x01]\0=\0", 8), "[", "]", "=", "[[[[", "[a]=====", "[a]\n\"=\"", "\xEF\xBB",
        std::string(100000, '['), std::string(100000, '='),
    };
    for (const std::string& text : texts) {
        IniFile ini;
        ini.OpenFromText(text.c_str());
        ini.ToText();
    }
    IniFile ini;
    ini.OpenFromText(nullptr);
    EXPECT_EQ(ini.SectionCount(), 0);
}

TEST(IniParseTest, TextKeepsCreationOrderInItsFixedForm)
{
    IniFile ini;
    ini.OpenFromText("[b]\ny=2\nx=1\n[a]\nk=v\n");
    ini.SetValue("b", "w", "3");
    ini.SetValue("c", "z", "4");
    ini.SetValue("b", "y", "5");
    EXPECT_EQ(ini.ToText(),
              "[b]\r\ny=\"5\"\r\nx=\"1\"\r\nw=\"3\"\r\n[a]\r\nk=\"v\"\r\n[c]\r\nz=\"4\"\r\n");
    EXPECT_EQ(ini.ToText(false),
              "[a]\r\nk=\"v\"\r\n[b]\r\nw=\"3\"\r\nx=\"1\"\r\ny=\"5\"\r\n[c]\r\nz=\"4\"\r\n");

    EXPECT_TRUE(ini.DeleteKey("b", "x"));
    EXPECT_FALSE(ini.DeleteKey("b", "x"));
    EXPECT_TRUE(ini.DeleteSection("a"));
    EXPECT_FALSE(ini.DeleteSection("a"));
    EXPECT_FALSE(ini.SetValue(nullptr, "k", "v"));
    EXPECT_FALSE(ini.SetValue("s", nullptr, "v"));
    EXPECT_EQ(ini.ToText(), "[b]\r\ny=\"5\"\r\nw=\"3\"\r\n[c]\r\nz=\"4\"\r\n");

    IniFile empty;
    empty.OpenFromText("");
    EXPECT_EQ(empty.ToText(), "");
}

// --- The built-ins on files ---

class IniTest : public SandboxTest {
protected:
    void SetUp() override
    {
        SandboxTest::SetUp();
        Ini_Reset();
        Ini_RegisterBuiltins();
    }
    void TearDown() override
    {
        Ini_Reset();
        SandboxTest::TearDown();
    }
};

TEST_F(IniTest, AWriteProducesTheExactFileThroughATemporaryFile)
{
    Call("ini_open", {S("settings.ini")});
    Call("ini_write_string", {S("a"), S("k"), R(1)});
    EXPECT_FALSE(fs::exists(save / "settings.ini")) << "nothing is written before the close";
    Value text = Call("ini_close");
    const std::string expected = "[a]\r\nk=\"1\"\r\n";
    EXPECT_EQ(Text(text), expected);
    EXPECT_EQ(ReadFile(save / "settings.ini"), expected);
    // Only the file itself is left behind: the temporary file was renamed.
    int entries = 0;
    for (const auto& entry : fs::directory_iterator(save)) {
        ++entries;
        EXPECT_EQ(entry.path().filename(), "settings.ini");
    }
    EXPECT_EQ(entries, 1);
}

TEST_F(IniTest, TheFirstOfRepeatedKeysIsReadAndWrittenOnce)
{
    WriteFile(save / "dup.ini", "[a]\nk=1\nk=2\n");
    Call("ini_open", {S("dup.ini")});
    EXPECT_EQ(Text(Call("ini_read_string", {S("a"), S("k"), S("none")})), "1");
    Call("ini_write_string", {S("a"), S("j"), S("x")});
    Call("ini_close");
    EXPECT_EQ(ReadFile(save / "dup.ini"), "[a]\r\nk=\"1\"\r\nj=\"x\"\r\n");
}

TEST_F(IniTest, NumbersAndDefaults)
{
    Call("ini_open_from_string", {S("[n]\nlead=  3.5abc\nword=abc\n")});
    Call("ini_write_real", {S("n"), S("half"), R(0.5)});
    Call("ini_write_real", {S("n"), S("one"), R(1)});
    EXPECT_EQ(Text(Call("ini_read_string", {S("n"), S("half"), S("")})), "0.500000");
    EXPECT_EQ(Text(Call("ini_read_string", {S("n"), S("one"), S("")})), "1.000000");
    EXPECT_EQ(Text(Call("ini_read_string", {S("n"), S("missing"), R(5)})), "5");
    EXPECT_EQ(Text(Call("ini_read_string", {S("n"), S("missing"), R(2.5)})), "2.50");
    EXPECT_EQ(Real(Call("ini_read_real", {S("n"), S("lead"), R(7)})), 3.5);
    EXPECT_EQ(Real(Call("ini_read_real", {S("n"), S("word"), R(7)})), 0.0);
    EXPECT_EQ(Real(Call("ini_read_real", {S("n"), S("missing"), R(7)})), 7.0);
    EXPECT_EQ(Real(Call("ini_key_exists", {S("n"), S("half")})), 1.0);
    EXPECT_EQ(Real(Call("ini_key_exists", {S("n"), S("nope")})), 0.0);
    EXPECT_EQ(Real(Call("ini_section_exists", {S("n")})), 1.0);
    EXPECT_EQ(Real(Call("ini_section_exists", {S("N")})), 0.0);

    // The direct entry points behave as the built-ins.
    EXPECT_TRUE(Ini_WriteReal("n", "direct", 2.25));
    EXPECT_EQ(Ini_ReadReal("n", "direct", 0), 2.25);
    EXPECT_EQ(Ini_ReadReal("n", "absent", -4), -4);

    Call("ini_key_delete", {S("n"), S("half")});
    EXPECT_EQ(Real(Call("ini_key_exists", {S("n"), S("half")})), 0.0);
    Call("ini_section_delete", {S("n")});
    EXPECT_EQ(Real(Call("ini_section_exists", {S("n")})), 0.0);
    EXPECT_EQ(Text(Call("ini_close")), "");
}

TEST_F(IniTest, AValueHoldingADoubleQuoteReadsBackCutAtIt)
{
    Call("ini_open", {S("quote.ini")});
    Call("ini_write_string", {S("a"), S("k"), S("say \"hi\" now")});
    EXPECT_EQ(Text(Call("ini_read_string", {S("a"), S("k"), S("")})), "say \"hi\" now");
    Call("ini_close");
    Call("ini_open", {S("quote.ini")});
    EXPECT_EQ(Text(Call("ini_read_string", {S("a"), S("k"), S("")})), "say ");
    Call("ini_close");
}

TEST_F(IniTest, ReadingNeverRewritesAndWritesGoToTheSaveArea)
{
    WriteFile(game / "shipped.ini", "[a]\nk=1 ; as shipped\n");
    Call("ini_open", {S("shipped.ini")});
    EXPECT_EQ(Text(Call("ini_read_string", {S("a"), S("k"), S("")})), "1");
    Call("ini_close");
    EXPECT_FALSE(fs::exists(save / "shipped.ini"));

    Call("ini_open", {S("shipped.ini")});
    Call("ini_write_string", {S("a"), S("k"), S("2")});
    Call("ini_close");
    EXPECT_EQ(ReadFile(game / "shipped.ini"), "[a]\nk=1 ; as shipped\n");
    EXPECT_EQ(ReadFile(save / "shipped.ini"), "[a]\r\nk=\"2\"\r\n");

    // The save-area copy now wins over the bundle's.
    Call("ini_open", {S("shipped.ini")});
    EXPECT_EQ(Text(Call("ini_read_string", {S("a"), S("k"), S("")})), "2");
    Call("ini_close");
}

TEST_F(IniTest, OpeningClosingAndFlushing)
{
    // A file that exists nowhere opens empty and is created by a write.
    Call("ini_open", {S("new/deep.ini")});
    EXPECT_EQ(Text(Call("ini_read_string", {S("a"), S("k"), S("dflt")})), "dflt");
    Call("ini_write_string", {S("a"), S("k"), S("v")});

    // An empty name leaves the current INI open and unchanged.
    Call("ini_open", {S("")});
    EXPECT_EQ(Text(Call("ini_read_string", {S("a"), S("k"), S("")})), "v");

    // The flush command writes at once and stores no key.
    Call("ini_write_string", {S("SYSTEM_COMMAND"), S("INI_FILE_FLUSH"), S("NOW")});
    EXPECT_EQ(ReadFile(save / "new/deep.ini"), "[a]\r\nk=\"v\"\r\n");
    EXPECT_EQ(Real(Call("ini_section_exists", {S("SYSTEM_COMMAND")})), 0.0);

    // Opening another INI writes the dirty current one first.
    Call("ini_write_string", {S("a"), S("j"), S("w")});
    Call("ini_open_from_string", {S("[x]\ny=1\n")});
    EXPECT_EQ(ReadFile(save / "new/deep.ini"), "[a]\r\nk=\"v\"\r\nj=\"w\"\r\n");
    EXPECT_EQ(Text(Call("ini_close")), "[x]\r\ny=\"1\"\r\n");

    // Nothing open: the empty text and no error.
    std::string raised;
    Value closed;
    raised = RaisedMessage([&] { closed = Call("ini_close"); });
    EXPECT_EQ(raised, "");
    EXPECT_EQ(closed.kind(), VALUE_STRING);
    EXPECT_EQ(Text(closed), "");
}

TEST_F(IniTest, ANameOutsideTheSandboxIsNeverWritten)
{
    fs::path outside = root / "outside.ini";
    Call("ini_open", {S(outside.string())});
    Call("ini_write_string", {S("a"), S("k"), S("v")});
    Call("ini_close");
    EXPECT_FALSE(fs::exists(outside));
    Call("ini_open", {S("../escape.ini")});
    Call("ini_write_string", {S("a"), S("k"), S("v")});
    Call("ini_close");
    EXPECT_FALSE(fs::exists(root / "escape.ini"));
}

TEST_F(IniTest, UsingNoINIRaises)
{
    const struct {
        const char* name;
        std::vector<Value> args;
        const char* message;
    } cases[] = {
        {"ini_read_string", {S("a"), S("k"), S("d")}, "Trying to read from undefined INI file"},
        {"ini_read_real", {S("a"), S("k"), R(1)}, "Trying to read from undefined INI file"},
        {"ini_key_exists", {S("a"), S("k")}, "Trying to read from undefined INI file"},
        {"ini_section_exists", {S("a")}, "Trying to read from undefined INI file"},
        {"ini_write_string", {S("a"), S("k"), S("v")}, "Trying to write to undefined INI file"},
        {"ini_write_real", {S("a"), S("k"), R(1)}, "Trying to write to undefined INI file"},
        {"ini_key_delete", {S("a"), S("k")}, "Trying to change undefined INI file"},
        {"ini_section_delete", {S("a")}, "Trying to change undefined INI file"},
    };
    for (const auto& c : cases) EXPECT_EQ(Raised(c.name, c.args), c.message) << c.name;
    EXPECT_EQ(RaisedMessage([] { Ini_ReadReal("a", "k", 1); }), "Trying to read from undefined INI file");
    EXPECT_EQ(RaisedMessage([] { Ini_WriteReal("a", "k", 1); }), "Trying to write to undefined INI file");

    // With errors suppressed the default comes back.
    ErrorSuppressGuard quiet;
    EXPECT_EQ(Real(Call("ini_read_real", {S("a"), S("k"), R(9)})), 9.0);
    EXPECT_EQ(Text(Call("ini_read_string", {S("a"), S("k"), S("d")})), "d");
}

}  // namespace
