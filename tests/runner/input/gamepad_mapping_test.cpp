// The mapping database: parsing lines, writing them back, the look-up by
// GUID and the standard inputs read through a mapping.
#include <gtest/gtest.h>

#include <string>

#include "runner/input/gamepad_mapping.h"
#include "runner/runner_test_support.h"

namespace {

constexpr const char* kGuid = "030000005e0400008e02000010010000";

class GamepadMappingTest : public brennik::test::RunnerTest {
protected:
    void TearDown() override
    {
        GamepadMapping_FreeAll();
        RunnerTest::TearDown();
    }
    static CGamepadMapping* Parse(const std::string& items)
    {
        return GamepadMapping_ParseLine((std::string(kGuid) + ",Pad," + items).c_str());
    }
    static void GuidBytes(const char* text, uint8_t* out)
    {
        for (int i = 0; i < 16; ++i) out[i] = static_cast<uint8_t>(std::stoi(std::string(text + i * 2, 2), nullptr, 16));
    }
};

TEST_F(GamepadMappingTest, ValuesFillTheirSlotsWithTypeIndexAndFlags)
{
    CGamepadMapping* m = Parse("leftx:-a0,+leftx:a1,righty:a12~,dpup:h0.4,START:b7,lefttrigger:q3,platform:Linux,");
    ASSERT_NE(m, nullptr);
    struct Case {
        int32_t slot, type, index, mask, flags;
    } cases[] = {
        {16, MAPPING_AXIS, 0, -1, MAPPING_NEGATIVE_HALF},
        {17, MAPPING_AXIS, 1, -1, 0},
        {25, MAPPING_AXIS, 12, -1, MAPPING_INVERTED},
        {12, MAPPING_HAT, 0, 4, 0},
        {9, MAPPING_BUTTON, 7, -1, 0},          // keys match without regard to case
        {6, MAPPING_UNMAPPED, -1, -1, 0},        // a bad value leaves its slot unmapped
        {0, MAPPING_UNMAPPED, -1, -1, 0},
    };
    for (const Case& c : cases) {
        const MappingEntry& e = m->entries[c.slot];
        EXPECT_EQ(e.type, c.type) << c.slot;
        EXPECT_EQ(e.index, c.index) << c.slot;
        EXPECT_EQ(e.hatMask, c.mask) << c.slot;
        EXPECT_EQ(e.flags, c.flags) << c.slot;
    }
    EXPECT_EQ(m->platform, GAMEPAD_PLATFORM_LINUX);
    EXPECT_EQ(m->ToString(), std::string(kGuid) +
                                 ",Pad,platform:linux,start:b7,dpup:h0.4,leftx:-a0,+leftx:a1,righty:a12~,");
    delete m;
}

TEST_F(GamepadMappingTest, LinesNeedTwoCommasAndItemsStopAtTheFirstWithoutAKey)
{
    CGamepadMapping* bare = GamepadMapping_ParseLine("0300,Name,");
    ASSERT_NE(bare, nullptr);
    for (const MappingEntry& e : bare->entries) EXPECT_EQ(e.type, MAPPING_UNMAPPED);
    EXPECT_EQ(bare->platform, GAMEPAD_PLATFORM_WINDOWS);
    delete bare;
    EXPECT_EQ(GamepadMapping_ParseLine("0300,Name"), nullptr);
    EXPECT_EQ(GamepadMapping_ParseLine(""), nullptr);
    CGamepadMapping* cut = GamepadMapping_ParseLine("0300,Name,a:b0,junk,b:b1");
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->entries[0].type, MAPPING_BUTTON);
    EXPECT_EQ(cut->entries[1].type, MAPPING_UNMAPPED);
    delete cut;

    brennik::test::ConsoleCapture console;
    const char text[] = "# comment\r\n\r\n0300,A,a:b0,platform:Linux\nbroken line\n0301,B,b:b1\n";
    EXPECT_EQ(GamepadMapping_AddText(text, sizeof text - 1), 2);
    EXPECT_TRUE(console.Contains("Unable to parse mapping string - broken line\n"));
}

TEST_F(GamepadMappingTest, TheNewestMappingForAGuidWins)
{
    GamepadMapping_Add(Parse("a:b0,platform:Linux"));
    GamepadMapping_Add(Parse("a:b5,platform:Windows"));  // another platform: never found here
    GamepadMapping_Add(Parse("a:b3,platform:Linux"));
    uint8_t guid[16];
    GuidBytes(kGuid, guid);
    const CGamepadMapping* found = GamepadMapping_FindByGuid(guid);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->entries[0].index, 3);
    EXPECT_EQ(GamepadMapping_First(), found);
    EXPECT_EQ(GamepadMapping_GuidText(guid), kGuid);

    // A device whose GUID carries a name check in bytes 2 and 3 still finds
    // the line written with zeros there.
    guid[2] = 0xab;
    guid[3] = 0xcd;
    EXPECT_EQ(GamepadMapping_FindByGuid(guid), found);
    guid[0] = 0x05;
    EXPECT_EQ(GamepadMapping_FindByGuid(guid), nullptr);
}

TEST_F(GamepadMappingTest, StandardInputsReadThroughTheEntries)
{
    CGamepadMapping* m = Parse("leftx:-a0,+leftx:a1,-lefty:h0.4,lefttrigger:a2,righttrigger:a3~,a:b1,rightx:a4");
    ASSERT_NE(m, nullptr);
    auto read = [&](int32_t slot, std::initializer_list<float> axes, std::initializer_list<float> buttons,
                    int32_t hat) {
        return getMappedPadValueForMappingInput(m, slot, axes.begin(), static_cast<int32_t>(axes.size()),
                                                buttons.begin(), static_cast<int32_t>(buttons.size()), &hat, 1);
    };
    // leftx: the negative half of axis 0 (slot 16 with flag 2) adds nothing
    // for positive values; slot 17 reads axis 1 as a 0..1 half.
    EXPECT_FLOAT_EQ(read(kMappingLeftX, {0.8f, -1, 0, 0, 0}, {0, 0}, 0), 0.0f);
    EXPECT_FLOAT_EQ(read(kMappingLeftX, {-1.0f, -1, 0, 0, 0}, {0, 0}, 0), -1.0f);
    EXPECT_FLOAT_EQ(read(kMappingLeftX, {0.0f, 1.0f, 0, 0, 0}, {0, 0}, 0), 1.0f) << "clamped to 1";
    // A hat on a negative half reads -1 while held, 0 otherwise.
    EXPECT_FLOAT_EQ(read(kMappingLeftY, {0, 0, 0, 0, 0}, {0, 0}, 4), -1.0f);
    EXPECT_FLOAT_EQ(read(kMappingLeftY, {0, 0, 0, 0, 0}, {0, 0}, 0), 0.0f);
    // A trigger on a full axis: rest (-1) reads 0, mid travel 0.5; inverted
    // the other way round.
    EXPECT_FLOAT_EQ(read(6, {0, 0, -1.0f, 0, 0}, {0, 0}, 0), 0.0f);
    EXPECT_FLOAT_EQ(read(6, {0, 0, 0.0f, 0, 0}, {0, 0}, 0), 0.5f);
    EXPECT_FLOAT_EQ(read(7, {0, 0, 0, -1.0f, 0}, {0, 0}, 0), 1.0f);
    EXPECT_FLOAT_EQ(read(0, {0, 0, 0, 0, 0}, {0, 1}, 0), 1.0f);
    EXPECT_FLOAT_EQ(read(0, {0, 0, 0, 0, 0}, {1}, 0), 0.0f) << "an index past the button count reads nothing";
    EXPECT_FLOAT_EQ(read(kMappingRightX, {0, 0, 0, 0, -0.5f}, {0, 0}, 0), -0.5f);
    EXPECT_FLOAT_EQ(read(40, {0, 0, 0, 0, 0}, {0, 0}, 0), 0.0f);

    uint8_t axesUsed[6], buttonsUsed[3];
    GamepadMapping_MarkAxesUsed(m, axesUsed, 6);
    GamepadMapping_MarkButtonsUsed(m, buttonsUsed, 3);
    EXPECT_EQ(std::string(axesUsed, axesUsed + 6), std::string("\1\1\1\1\1\0", 6));
    EXPECT_EQ(std::string(buttonsUsed, buttonsUsed + 3), std::string("\0\1\0", 3));
    delete m;
}

}  // namespace
