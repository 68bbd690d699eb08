#include <gtest/gtest.h>

#include <cstring>

#include "assets/texture_pages.h"
#include "runner/name_binding.h"
#include "runner/runner_test_support.h"
#include "runtime/function_registry.h"
#include "runtime/variable_names.h"

namespace {

using brennik::datafile::ChunkPlace;
using brennik::datafile::DataFileWriter;
using brennik::test::ConsoleCapture;
using brennik::test::ReadU32;
using brennik::test::RunnerTest;
using brennik::test::SmallGame;
using brennik::test::WriteU32;

class NameBindingTest : public RunnerTest {
protected:
    // The words of a code entry (row) of the loaded file.
    uint32_t CodeWord(const DataFileWriter& w, int32_t row, uint32_t word)
    {
        uint32_t code = w.Places().at("CODE").payload;
        uint32_t entry = ReadU32(m_file, code + 4 + 4 * static_cast<uint32_t>(row));
        uint32_t start = entry + 12 + ReadU32(m_file, entry + 12);
        return ReadU32(m_file, start + 4 * word);
    }
    // A bare chunk over the fixture's file.
    ChunkSpan Span(uint32_t payload, uint32_t length, bool newLayout)
    {
        return ChunkSpan{m_file.data(), DataFileView(m_file.data(), static_cast<uint32_t>(m_file.size())), payload,
                         length, newLayout};
    }
};

TEST_F(NameBindingTest, FunctionUsesReceiveTheIndexAndValueUsesTheReferenceTag)
{
    DataFileWriter w = SmallGame();
    int32_t row = w.AddScript({"bsl_Script_helper", "helper", false, false});
    w.AddFunctionUse(row, "sqrt");
    w.AddFunctionUse(row, "abs", true);
    w.AddFunctionUse(row, "sqrt");
    ASSERT_EQ(Load(w).outcome, LoadOutcome::Ok);
    int32_t abs = -1;
    int32_t sqrt = -1;
    ASSERT_TRUE(Function_Find("abs", &abs));
    ASSERT_TRUE(Function_Find("sqrt", &sqrt));
    EXPECT_EQ(CodeWord(w, 0, 1), static_cast<uint32_t>(abs)) << "a call gets the bare index";
    EXPECT_EQ(CodeWord(w, row, 1), static_cast<uint32_t>(sqrt));
    EXPECT_EQ(CodeWord(w, row, 3), static_cast<uint32_t>(abs) | 0x05000000u) << "a function value";
    EXPECT_EQ(CodeWord(w, row, 5), static_cast<uint32_t>(sqrt)) << "the chain reached the second use";
}

TEST_F(NameBindingTest, AFunctionWithNoUsesBindsNothingButMustBeKnown)
{
    DataFileWriter w = SmallGame();
    w.AddFunctionUse(0, "sqrt");
    w.Damage("FUNC", [](std::vector<uint8_t>& f, const ChunkPlace& p) {
        WriteU32(f, p.payload + 4 + 12 + 4, 0);  // second record: 0 uses
    });
    ASSERT_EQ(Load(w).outcome, LoadOutcome::Ok);
    EXPECT_EQ(CodeWord(w, 0, 5), 0u) << "the unused word keeps its chain value";
}

TEST_F(NameBindingTest, VariableUsesKeepTheirTopBitsAndFollowTheChain)
{
    // A bound use word keeps its top five bits and takes the id in the low
    // 27; the chain value 0x10 puts the next use 16 bytes further on.
    m_file.assign(96, 0);
    WriteU32(m_file, 8, 0xF0000010u);   // use at 4, its word at 8
    WriteU32(m_file, 24, 0xA8000000u);  // use at 20, the last
    std::memcpy(m_file.data() + 40, "seven", 6);
    uint32_t payload = 56;
    WriteU32(m_file, payload + 4, 2);       // instance count
    WriteU32(m_file, payload + 12, 40);     // name
    WriteU32(m_file, payload + 12 + 12, 2); // uses
    WriteU32(m_file, payload + 12 + 16, 4); // first use
    EXPECT_TRUE(VARI_Load(Span(payload, 32, true)));
    int32_t id = Variable_FindRunTimeSlot("seven");
    ASSERT_EQ(id, 100000) << "the first game name";
    EXPECT_EQ(ReadU32(m_file, 8), 0xF0000000u | 100000u);
    EXPECT_EQ(ReadU32(m_file, 24), 0xA8000000u | 100000u);

    EXPECT_FALSE(VARI_Load(Span(payload, 31, true))) << "a payload under 32 bytes only empties the tables";
    EXPECT_EQ(Variable_FindRunTimeSlot("seven"), -1);
}

TEST_F(NameBindingTest, OldLayoutsBindAndRemapOpcodes)
{
    DataFileWriter w = SmallGame();
    w.header.version = 14;
    int32_t row = w.AddScript({"bsl_Script_old", "old", false, false});
    // Old comparison 0x13 (kind 3), old push 0xC0 with an int32 operand, old popz 0x1E.
    w.AddCodeWords(row, {0x13000000u, 0x42020000u, 0x12345678u, 0x1E000000u});
    ASSERT_EQ(Load(w).outcome, LoadOutcome::Ok) << "old FUNC and VARI records";
    uint32_t code = w.Places().at("CODE").payload;
    uint32_t entry = ReadU32(m_file, code + 4 + 4 * static_cast<uint32_t>(row));
    uint32_t start = entry + 8;
    EXPECT_EQ(ReadU32(m_file, start), 0x15000300u) << "opcode 21 with the comparison kind in byte 1";
    EXPECT_EQ(ReadU32(m_file, start + 4), 0x46020000u) << "old 2 becomes 6, the operand flag kept";
    EXPECT_EQ(ReadU32(m_file, start + 8), 0x12345678u) << "the operand is skipped";
    EXPECT_EQ(ReadU32(m_file, start + 12), 0x1D000000u);
    int32_t abs = -1;
    ASSERT_TRUE(Function_Find("abs", &abs));
    uint32_t initEntry = ReadU32(m_file, code + 4);
    EXPECT_EQ(ReadU32(m_file, initEntry + 8 + 4), static_cast<uint32_t>(abs));
    EXPECT_GE(static_cast<int32_t>(ReadU32(m_file, initEntry + 8 + 12) & 0x07FFFFFF), 0);
}

TEST_F(NameBindingTest, TheRemapTable)
{
    const std::pair<uint8_t, uint8_t> cases[] = {{0x00, 0},  {0x01, 5},  {0x10, 20}, {0x11, 21}, {0x16, 21},
                                                 {0x17, 22}, {0x1E, 29}, {0x1F, 31}, {0xE1, 5}};
    for (auto [old, expected] : cases) EXPECT_EQ(Code_RemapOldOpcode(old), expected) << int(old);
}

TEST_F(NameBindingTest, TexturesGetPagesAndTexturePagesRunTimeIndexes)
{
    ConsoleCapture console;
    GR_Texture_FreeAll();
    GR_Texture_CreateFromImage(nullptr, 0, false);  // an earlier page shifts the run-time indexes
    DataFileWriter w = SmallGame();
    w.AddTexture(8, 4, std::vector<uint8_t>(16, 7), 1, 3, 9);  // an image of no known kind
    w.AddTexture(2, 2, {});  // loaded later: still a page and a slot
    w.AddTexturePageEntry(1);
    w.AddTexturePageEntry(2);  // = N
    ASSERT_EQ(Load(w).outcome, LoadOutcome::Ok);
    ASSERT_EQ(Texture_Table(), (std::vector<int32_t>{1, 2}));
    const TextureRecord* first = GR_Texture_GetRecord(1);
    EXPECT_EQ(first->width, 8);
    EXPECT_EQ(first->deviceHeight, 4);
    EXPECT_FLOAT_EQ(first->inverseHeight, 0.25f);
    EXPECT_EQ(first->mipLevels, 3);
    EXPECT_EQ(first->pageNumber, 9);
    EXPECT_EQ(first->txtrNumber, 0);
    EXPECT_EQ(GR_Texture_GetRecord(2)->texture, nullptr);
    EXPECT_EQ(GR_Texture_GetRecord(2)->txtrNumber, 1);
    uint32_t tpag = w.Places().at("TPAG").payload;
    uint32_t entry0 = ReadU32(m_file, tpag + 4);
    uint32_t entry1 = ReadU32(m_file, tpag + 8);
    EXPECT_EQ(ReadU32(m_file, entry0 + 20) & 0xFFFF, 2u) << "texture 1 is run-time page 2";
    EXPECT_EQ(ReadU32(m_file, entry1 + 20) & 0xFFFF, 2u) << "a bad number keeps its value";
    EXPECT_EQ(console.Count("what!!!!\n"), 1);
    GR_Texture_FreeAll();
}

}  // namespace
