#include <gtest/gtest.h>

#include <random>
#include <string>

#include "data/containers/ds_grid.h"
#include "data/containers/ds_tables.h"
#include "data/csv/csv_loader.h"
#include "sandbox_test_support.h"

using namespace sandboxtest;

namespace {

class CsvTest : public SandboxTest {
protected:
    void SetUp() override
    {
        SandboxTest::SetUp();
        Ds_FreeAll();
    }
    void TearDown() override
    {
        Ds_FreeAll();
        SandboxTest::TearDown();
    }

    // The grid loaded from the bytes, row by row: cells "|"-separated, rows
    // ended by ";", a string in quotes, anything else by its number; or "-1".
    std::string Load(const std::string& bytes)
    {
        WriteFile(save / "table.csv", bytes);
        int32_t index = Csv_LoadToGrid("table.csv");
        if (index < 0) return std::to_string(index);
        CDS_Grid* grid = DsGrid_Find(index);
        std::string text;
        for (int32_t y = 0; y < grid->m_height; ++y) {
            for (int32_t x = 0; x < grid->m_width; ++x) {
                const RValue* cell = grid->Cell(x, y);
                if (x > 0) text += "|";
                if (RValue_Kind(cell) == VALUE_STRING) text += "\"" + std::string(RValue_TextOrEmpty(cell)) + "\"";
                else text += std::to_string(static_cast<int>(RValue_ToReal(cell)));
            }
            text += ";";
        }
        DsGrid_Destroy(index);
        return text;
    }
};

TEST_F(CsvTest, FieldsBecomeStringCellsRowByRow)
{
    const struct {
        const char* what;
        std::string bytes;
        std::string grid;
    } cases[] = {
        {"LF line ends", "a,b\nc", "\"a\"|\"b\";\"c\"|0;"},
        {"CR LF line ends", "a,b\r\nc\r\n", "\"a\"|\"b\";\"c\"|0;"},
        {"CR line ends", "a,b\rc\r", "\"a\"|\"b\";\"c\"|0;"},
        {"a byte-order mark", "\xEF\xBB\xBF" "a,b", "\"a\"|\"b\";"},
        {"quoted comma, line break and quote", "\"x,\ny \"\"q\"\"\",z\n", "\"x,\ny \"q\"\"|\"z\";"},
        {"a row of one quoted field", "\"only\"\nb", "\"only\";\"b\";"},
        {"blank lines make no rows", "a\n\n\r\n\nb\n\n", "\"a\";\"b\";"},
        {"later fields beyond the width are dropped", "a,b,c\n1,2,3,4,5", "\"a\"|\"b\"|\"c\";\"1\"|\"2\"|\"3\";"},
        {"an empty field", "a,,b", "\"a\"|\"\"|\"b\";"},
        {"numbers stay text", "1.5,-2", "\"1.5\"|\"-2\";"},
        {"text after a closing quote joins the field", "\"ab\"cd,e", "\"abcd\"|\"e\";"},
        {"unbalanced quotes run to the end", "a,\"b\nc,d", "\"a\"|\"b\nc,d\";"},
        {"a NUL ends the text", std::string("a,b\nc\0d,e\n", 11), "\"a\"|\"b\";\"c\"|0;"},
        {"an empty file", "", "-1"},
        {"only line breaks", "\n\r\n\r", "-1"},
    };
    for (const auto& c : cases) EXPECT_EQ(Load(c.bytes), c.grid) << c.what;
}

TEST_F(CsvTest, TheFileComesFromTheSaveAreaElseTheBundle)
{
    WriteFile(game / "shipped.csv", "bundle");
    int32_t index = Csv_LoadToGrid("shipped.csv");
    ASSERT_GE(index, 0);
    EXPECT_STREQ(RValue_TextOrEmpty(DsGrid_Find(index)->Cell(0, 0)), "bundle");
    WriteFile(save / "shipped.csv", "save");
    index = Csv_LoadToGrid("shipped.csv");
    EXPECT_STREQ(RValue_TextOrEmpty(DsGrid_Find(index)->Cell(0, 0)), "save");
    EXPECT_EQ(Csv_LoadToGrid("missing.csv"), -1);
    WriteFile(root / "outside.csv", "x");
    EXPECT_EQ(Csv_LoadToGrid((root / "outside.csv").c_str()), -1);
}

TEST_F(CsvTest, ArbitraryBytesNeverBreakTheLoader)
{
    std::mt19937 random(12345);
    const char alphabet[] = {',', '"', '\r', '\n', 'a', '\0', '\xEF', '\xBB', '\xBF', ' '};
    for (int round = 0; round < 300; ++round) {
        std::string bytes(random() % 64, ' ');
        for (char& c : bytes) c = alphabet[random() % sizeof alphabet];
        std::string grid = Load(bytes);
        if (grid != "-1") {
            EXPECT_NE(grid.find(';'), std::string::npos) << round;
        }
    }
}

TEST(CsvSplitTest, RowsAreCountedAndCutAlike)
{
    std::string text = "a\r\n\r\nb\n\"c\nd\"\r";
    EXPECT_EQ(Csv_CountRows(text.data(), static_cast<int32_t>(text.size())), 3);
    std::vector<int32_t> starts;
    ASSERT_TRUE(Csv_SplitRows(text.data(), static_cast<int32_t>(text.size()), 3, &starts));
    ASSERT_EQ(starts.size(), 3u);
    EXPECT_STREQ(text.data() + starts[0], "a");
    EXPECT_STREQ(text.data() + starts[1], "b");
    EXPECT_STREQ(text.data() + starts[2], "\"c\nd\"");
    EXPECT_FALSE(Csv_SplitRows(nullptr, 4, 1, &starts));
    EXPECT_FALSE(Csv_SplitRows(text.data(), 0, 1, &starts));
    EXPECT_FALSE(Csv_SplitRows(text.data(), 4, 0, &starts));
}

}  // namespace
