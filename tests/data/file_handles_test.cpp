#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/files/file_handle_builtins.h"
#include "data/files/file_handles.h"
#include "sandbox_test_support.h"

using namespace sandboxtest;

namespace {

class FileHandlesTest : public SandboxTest {
protected:
    void SetUp() override
    {
        SandboxTest::SetUp();
        FileHandles_RegisterBuiltins();
    }
    void TearDown() override
    {
        FileHandles_Reset();
        SandboxTest::TearDown();
    }

    Value OpenRead(const std::string& name) { return Call("file_text_open_read", {S(name)}); }
    Value OpenWrite(const std::string& name) { return Call("file_text_open_write", {S(name)}); }
};

TEST_F(FileHandlesTest, WrittenLineFeedsBecomeCRLFAndReachTheDiskOnClose)
{
    Value file = OpenWrite("notes/out.txt");
    EXPECT_EQ(Real(file), 1.0);
    Call("file_text_write_string", {file, S("a\nb")});
    Call("file_text_write_string", {file, S("|c\r\nd|")});
    Call("file_text_writeln", {file});
    Call("file_text_write_string", {file, S("\n")});
    Call("file_text_write_real", {file, R(12.5)});
    Call("file_text_write_real", {file, R(3)});
    Call("file_text_write_string", {file, Value::String(nullptr)});
    EXPECT_FALSE(fs::exists(save / "notes/out.txt"));
    EXPECT_EQ(Real(Call("file_text_close", {file})), 1.0);
    EXPECT_EQ(ReadFile(save / "notes/out.txt"), "a\r\nb|c\r\nd|\r\n\r\n12.5 3 ");
    // The file was written whole and renamed into place.
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(save / "notes")) ++entries;
    EXPECT_EQ(entries, 1);
}

TEST_F(FileHandlesTest, ReadStringStopsOnTheLineEndAndReadlnTakesIt)
{
    WriteFile(save / "lines.txt", "ab\r\ncd");
    Value file = OpenRead("lines.txt");
    EXPECT_EQ(Text(Call("file_text_read_string", {file})), "ab");
    EXPECT_EQ(Real(Call("file_text_eoln", {file})), 1.0);
    EXPECT_EQ(Text(Call("file_text_read_string", {file})), "");
    EXPECT_EQ(Text(Call("file_text_readln", {file})), "\r\n");
    EXPECT_EQ(Real(Call("file_text_eoln", {file})), 0.0);
    EXPECT_EQ(Real(Call("file_text_eof", {file})), 0.0);
    EXPECT_EQ(Text(Call("file_text_read_string", {file})), "cd");
    EXPECT_EQ(Real(Call("file_text_eof", {file})), 1.0);
    EXPECT_EQ(Real(Call("file_text_eoln", {file})), 1.0);
    EXPECT_EQ(Text(Call("file_text_readln", {file})), "");
    EXPECT_EQ(Real(Call("file_text_close", {file})), 0.0);

    WriteFile(save / "more.txt", "one\ntwo\n");
    file = OpenRead("more.txt");
    EXPECT_EQ(Text(Call("file_text_readln", {file})), "one\n");
    EXPECT_EQ(Text(Call("file_text_readln", {file})), "two\n");
    EXPECT_EQ(Real(Call("file_text_eof", {file})), 1.0);
    Call("file_text_close", {file});
}

TEST_F(FileHandlesTest, NumbersAreReadOneAfterAnother)
{
    WriteFile(game / "numbers.txt", "12 34\n  -1.5e2x\nword");
    Value file = OpenRead("numbers.txt");
    EXPECT_EQ(Real(Call("file_text_read_real", {file})), 12.0);
    EXPECT_EQ(Real(Call("file_text_read_real", {file})), 34.0);
    EXPECT_EQ(Real(Call("file_text_read_real", {file})), -150.0);
    EXPECT_EQ(Text(Call("file_text_read_string", {file})), "x");
    EXPECT_EQ(Real(Call("file_text_read_real", {file})), 0.0);
    EXPECT_EQ(Text(Call("file_text_read_string", {file})), "word");
    Call("file_text_close", {file});
}

TEST_F(FileHandlesTest, AByteOrderMarkIsSkippedByTextFilesOnly)
{
    WriteFile(save / "bom.txt", "\xEF\xBB\xBFhi");
    Value text = OpenRead("bom.txt");
    EXPECT_EQ(Text(Call("file_text_read_string", {text})), "hi");
    Call("file_text_close", {text});
    Value binary = Call("file_bin_open", {S("bom.txt"), R(0)});
    EXPECT_EQ(Real(Call("file_bin_read_byte", {binary})), 0xEF);
    EXPECT_EQ(Real(Call("file_bin_size", {binary})), 5.0);
    Call("file_bin_close", {binary});

    Value fromString = Call("file_text_open_from_string", {S("\xEF\xBB\xBFraw\nnext")});
    EXPECT_EQ(Text(Call("file_text_readln", {fromString})), "\xEF\xBB\xBFraw\n");
    EXPECT_EQ(Text(Call("file_text_read_string", {fromString})), "next");
    EXPECT_EQ(Real(Call("file_text_close", {fromString})), 0.0);
}

TEST_F(FileHandlesTest, TheThirtySecondHandleIsRefused)
{
    WriteFile(save / "f.txt", "x");
    const struct {
        const char* name;
        std::vector<Value> args;
    } opens[] = {
        {"file_text_open_read", {S("f.txt")}},
        {"file_bin_open", {S("f.txt"), R(0)}},
    };
    for (const auto& open : opens) {
        for (int i = 1; i <= 31; ++i) EXPECT_EQ(Real(Call(open.name, open.args)), i) << open.name;
        EXPECT_EQ(Raised(open.name, open.args), "Cannot open another file (maximum exceeded).") << open.name;
        ErrorSuppressGuard quiet;
        EXPECT_EQ(Real(Call(open.name, open.args)), -1.0) << open.name;
    }
    // The two tables are apart: a freed text slot is reused lowest first.
    Call("file_text_close", {R(7)});
    EXPECT_EQ(Real(Call("file_text_open_from_string", {S("s")})), 7.0);
}

TEST_F(FileHandlesTest, AppendingToABundleFileStartsFromItsContents)
{
    WriteFile(game / "log.txt", "first\n");
    Value file = Call("file_text_open_append", {S("log.txt")});
    Call("file_text_write_string", {file, S("second\n")});
    EXPECT_EQ(Real(Call("file_text_close", {file})), 1.0);
    EXPECT_EQ(ReadFile(save / "log.txt"), "first\nsecond\r\n");
    EXPECT_EQ(ReadFile(game / "log.txt"), "first\n");

    file = Call("file_text_open_append", {S("log.txt")});
    Call("file_text_write_string", {file, S("third")});
    Call("file_text_close", {file});
    EXPECT_EQ(ReadFile(save / "log.txt"), "first\nsecond\r\nthird");
}

TEST_F(FileHandlesTest, FailedOpensPrintAndGiveMinusOne)
{
    EXPECT_EQ(Real(OpenRead("missing.txt")), -1.0);
    EXPECT_EQ(TakeConsole(), "ERROR!!! :: Failed to open file: missing.txt\n");
    EXPECT_EQ(Real(Call("file_text_open_from_string", {R(5)})), -1.0);
    EXPECT_EQ(TakeConsole(), "ERROR!!! :: wrong type for filename\n");
    EXPECT_EQ(Real(Call("file_bin_open", {S("missing.bin"), R(0)})), -1.0);
    EXPECT_EQ(TakeConsole(), "Error opening binary file missing.bin\n");

    // A name the sandbox refuses still gives a handle; nothing is saved.
    Value refused = OpenWrite("../outside.txt");
    EXPECT_GE(Real(refused), 1.0);
    Call("file_text_write_string", {refused, S("x")});
    EXPECT_EQ(Real(Call("file_text_close", {refused})), 0.0);
    EXPECT_FALSE(fs::exists(root / "outside.txt"));
}

TEST_F(FileHandlesTest, MisuseRaisesItsText)
{
    WriteFile(save / "r.txt", "x");
    Value reading = OpenRead("r.txt");
    Value writing = OpenWrite("w.txt");
    Value binary = Call("file_bin_open", {S("b.bin"), R(1)});
    const struct {
        const char* name;
        std::vector<Value> args;
        const char* message;
    } cases[] = {
        {"file_text_read_string", {writing}, "File is not opened for reading."},
        {"file_text_readln", {R(9)}, "File is not opened for reading."},
        {"file_text_read_real", {R(0)}, "File is not opened for reading."},
        {"file_text_eof", {writing}, "File is not opened for reading."},
        {"file_text_eoln", {R(40)}, "File is not opened for reading."},
        {"file_text_write_string", {reading, S("x")}, "File not opened for writing."},
        {"file_text_write_real", {R(9), R(1)}, "File not opened for writing."},
        {"file_text_writeln", {reading}, "File not opened for writing."},
        {"file_text_close", {R(0)}, "Trying to close text file that has not been opened."},
        {"file_text_close", {R(32)}, "Trying to close text file that has not been opened."},
        {"file_bin_close", {R(9)}, "Trying to close unopened file."},
        {"file_bin_rewrite", {R(9)}, "Trying to rewrite unopened file."},
        {"file_bin_position", {R(0)}, "File is not opened."},
        {"file_bin_size", {R(9)}, "File is not opened."},
        {"file_bin_seek", {R(9), R(0)}, "File is not opened."},
        {"file_bin_read_byte", {R(9)}, "File is not opened."},
        {"file_bin_write_byte", {R(9), R(1)}, "File is not opened."},
        {"file_bin_read_byte", {binary}, "Error reading byte."},
    };
    for (const auto& c : cases) EXPECT_EQ(Raised(c.name, c.args), c.message) << c.name;
    // A free slot inside the table closes quietly.
    EXPECT_EQ(Raised("file_text_close", {R(20)}), "");
    EXPECT_EQ(Real(Call("file_text_close", {R(20)})), 0.0);
}

TEST_F(FileHandlesTest, BinaryFilesReadWriteSeekAndRewrite)
{
    WriteFile(save / "data.bin", std::string("\x01\x02\x03", 3));
    // Mode 1 starts empty.
    Value file = Call("file_bin_open", {S("data.bin"), R(1)});
    EXPECT_EQ(Real(Call("file_bin_size", {file})), 0.0);
    Call("file_bin_write_byte", {file, R(0x141)});
    Call("file_bin_write_byte", {file, R(0x42)});
    EXPECT_EQ(Real(Call("file_bin_size", {file})), 2.0);
    EXPECT_EQ(Real(Call("file_bin_position", {file})), 2.0);
    // Past the end: the gap fills with zeros once a byte is written there.
    Call("file_bin_seek", {file, R(5)});
    EXPECT_EQ(Real(Call("file_bin_size", {file})), 2.0);
    Call("file_bin_write_byte", {file, R(0xFF)});
    Call("file_bin_seek", {file, R(-4)});
    EXPECT_EQ(Real(Call("file_bin_position", {file})), 0.0);
    EXPECT_EQ(Real(Call("file_bin_close", {file})), 1.0);
    EXPECT_EQ(ReadFile(save / "data.bin"), std::string("\x41\x42\0\0\0\xFF", 6));

    // Mode 2 keeps the contents and writes from the start.
    file = Call("file_bin_open", {S("data.bin"), R(2)});
    EXPECT_EQ(Real(Call("file_bin_read_byte", {file})), 0x41);
    Call("file_bin_write_byte", {file, R(0x7A)});
    Call("file_bin_seek", {file, R(6)});
    EXPECT_EQ(Raised("file_bin_read_byte", {file}), "Error reading byte.");
    EXPECT_EQ(Real(Call("file_bin_close", {file})), 1.0);
    EXPECT_EQ(ReadFile(save / "data.bin"), std::string("\x41\x7A\0\0\0\xFF", 6));

    // Rewrite empties the file and makes the handle write-only.
    file = Call("file_bin_open", {S("data.bin"), R(2)});
    Call("file_bin_rewrite", {file});
    EXPECT_EQ(Real(Call("file_bin_size", {file})), 0.0);
    EXPECT_EQ(Raised("file_bin_read_byte", {file}), "Error reading byte.");
    Call("file_bin_write_byte", {file, R(9)});
    Call("file_bin_close", {file});
    EXPECT_EQ(ReadFile(save / "data.bin"), "\x09");

    // Mode 0 reads and never writes.
    file = Call("file_bin_open", {S("data.bin"), R(0)});
    Call("file_bin_write_byte", {file, R(1)});
    EXPECT_EQ(Real(Call("file_bin_read_byte", {file})), 9.0);
    EXPECT_EQ(Real(Call("file_bin_close", {file})), 0.0);
    EXPECT_EQ(ReadFile(save / "data.bin"), "\x09");
}

TEST_F(FileHandlesTest, ManySmallWritesMakeOneFile)
{
    Value file = Call("file_bin_open", {S("big.bin"), R(1)});
    for (int i = 0; i < 100000; ++i) Call("file_bin_write_byte", {file, R(i)});
    EXPECT_EQ(Real(Call("file_bin_size", {file})), 100000.0);
    Call("file_bin_close", {file});
    std::string bytes = ReadFile(save / "big.bin");
    ASSERT_EQ(bytes.size(), 100000u);
    EXPECT_EQ(static_cast<uint8_t>(bytes[99999]), 99999 & 0xFF);
}

TEST_F(FileHandlesTest, ShutdownSavesBinaryFilesAndDropsTextFiles)
{
    Value text = OpenWrite("text.txt");
    Call("file_text_write_string", {text, S("lost")});
    Value binary = Call("file_bin_open", {S("kept.bin"), R(1)});
    Call("file_bin_write_byte", {binary, R(7)});
    FileHandles_Shutdown();
    EXPECT_FALSE(fs::exists(save / "text.txt"));
    EXPECT_EQ(ReadFile(save / "kept.bin"), "\x07");
    EXPECT_EQ(TextFile_Mode(1), TEXT_FILE_FREE);
    EXPECT_FALSE(BinFile_IsOpen(1));
}

}  // namespace
