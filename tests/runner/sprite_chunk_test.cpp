// The sprites of a data file: the legacy and extended entry layouts, frames
// and masks pointing into the loaded file, nine-slice blocks, skeleton
// entries, and a corrupt chunk ending the load with its field named.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/sprite.h"
#include "assets/texture_pages.h"
#include "runner/runner_test_support.h"

namespace {

using brennik::datafile::ChunkPlace;
using brennik::datafile::DataFileWriter;
using brennik::datafile::SpriteEntry;
using brennik::test::ConsoleCapture;
using brennik::test::ReadU32;
using brennik::test::RunnerTest;
using brennik::test::SmallGame;
using brennik::test::WriteU32;

class SpriteChunkTest : public RunnerTest {
protected:
    void TearDown() override
    {
        Sprite_FreeAll();
        RunnerTest::TearDown();
    }

    // A game with four page entries, numbered 0..3 by their texture field.
    static DataFileWriter Game()
    {
        DataFileWriter w = SmallGame();
        for (int16_t i = 0; i < 4; ++i) w.AddTexturePageEntry(i);
        return w;
    }

    static SpriteEntry Bitmap(const std::string& name, std::vector<int32_t> frames)
    {
        SpriteEntry s;
        s.name = name;
        s.width = s.height = 16;
        s.boxRight = s.boxBottom = 15;
        s.frames = std::move(frames);
        return s;
    }

    // The texture field of a frame, which names the entry here.
    static int32_t FrameTag(const CSprite* sprite, size_t frame)
    {
        return sprite->m_frames[frame] ? sprite->m_frames[frame]->texture : -1;
    }
};

TEST_F(SpriteChunkTest, LayoutsFindTheirFramesAndTypeBlocks)
{
    DataFileWriter w = Game();
    SpriteEntry legacy = Bitmap("spr_legacy", {2, 1});
    legacy.legacy = true;
    SpriteEntry legacyZero = Bitmap("spr_legacy_zero", {3});
    legacyZero.legacy = legacyZero.legacyZeroCount = true;
    w.AddSprite(legacy);
    w.AddSprite(legacyZero);
    for (int32_t version = 1; version <= 3; ++version) {
        SpriteEntry s = Bitmap("spr_v" + std::to_string(version), {version, -1, 0});
        s.version = version;
        s.speed = 12.5f;
        s.speedType = 1;
        w.AddSprite(s);
    }
    w.AddSpriteGap();
    ASSERT_EQ(Load(w).outcome, LoadOutcome::Ok);

    ASSERT_EQ(Sprite_Count(), 6);
    EXPECT_EQ(Sprite_GameDataCount(), 6) << "an empty slot still counts";
    EXPECT_EQ(Sprite_Lookup(5), nullptr);
    EXPECT_STREQ(Sprite_GetName(5), "<undefined>");

    const CSprite* a = Sprite_Lookup(0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->m_frameCount, 2);
    EXPECT_EQ(FrameTag(a, 0), 2);
    EXPECT_EQ(FrameTag(a, 1), 1);
    EXPECT_EQ(a->m_playbackSpeed, 30.0f) << "a legacy entry keeps the new sprite's speed";
    EXPECT_TRUE(a->m_fromGameData);

    const CSprite* b = Sprite_Lookup(1);
    ASSERT_EQ(b->m_frameCount, 1) << "a count of 0 at 56 takes the next word";
    EXPECT_EQ(FrameTag(b, 0), 3);

    for (int32_t version = 1; version <= 3; ++version) {
        SCOPED_TRACE(version);
        const CSprite* s = Sprite_Lookup(1 + version);
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(s->m_frameCount, 3);
        EXPECT_EQ(FrameTag(s, 0), version);
        EXPECT_EQ(s->m_frames[1], nullptr) << "offset 0 is a missing frame";
        EXPECT_EQ(FrameTag(s, 2), 0);
        EXPECT_EQ(s->m_playbackSpeed, 12.5f);
        EXPECT_EQ(s->m_playbackSpeedType, 1);
        EXPECT_EQ(Sprite_Find(("spr_v" + std::to_string(version)).c_str()), 1 + version);
        EXPECT_STREQ(s->m_name, Sprite_GetName(1 + version));
    }
}

TEST_F(SpriteChunkTest, MasksRadiusAndNineSlice)
{
    DataFileWriter w = Game();
    // 4 frames, one mask: a 16x16 box, solid only in its left column.
    SpriteEntry shared = Bitmap("spr_shared", {0, 1, 2, 3});
    std::vector<uint8_t> leftColumn(2 * 16, 0);
    for (int row = 0; row < 16; ++row) leftColumn[static_cast<size_t>(row) * 2] = 0x80;
    shared.masks = {leftColumn};
    w.AddSprite(shared);
    // 4 frames, 4 masks: mask n solid only at column n of row 0.
    SpriteEntry perFrame = Bitmap("spr_per_frame", {0, 1, 2, 3});
    for (int n = 0; n < 4; ++n) {
        std::vector<uint8_t> mask(2 * 16, 0);
        mask[0] = static_cast<uint8_t>(0x80 >> n);
        perFrame.masks.push_back(mask);
    }
    w.AddSprite(perFrame);
    SpriteEntry round = Bitmap("spr_round", {0});
    round.width = round.height = 32;
    round.originX = round.originY = 16;
    w.AddSprite(round);
    SpriteEntry sliced = Bitmap("spr_sliced", {0});
    sliced.hasNineSlice = true;
    const int32_t words[10] = {1, 2, 3, 4, 0, 0, 1, 2, 3, 4};
    std::copy(std::begin(words), std::end(words), sliced.nineSlice);
    w.AddSprite(sliced);
    ASSERT_EQ(Load(w).outcome, LoadOutcome::Ok);

    const CSprite* s = Sprite_Lookup(0);
    EXPECT_FALSE(s->m_oneMaskPerFrame);
    for (int32_t frame = 0; frame < 4; ++frame) {
        EXPECT_TRUE(s->MaskSolidAt(frame, 0, 7)) << frame;
        EXPECT_FALSE(s->MaskSolidAt(frame, 1, 7)) << frame;
    }
    const CSprite* p = Sprite_Lookup(1);
    EXPECT_TRUE(p->m_oneMaskPerFrame);
    for (int32_t frame = 0; frame < 4; ++frame)
        for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(p->MaskSolidAt(frame, x, 0), x == frame) << frame << "," << x;

    EXPECT_EQ(Sprite_Lookup(2)->m_maxRadius, 23);

    const CNineSliceData* nine = Sprite_Lookup(3)->NineSlice();
    ASSERT_NE(nine, nullptr);
    EXPECT_FALSE(nine->enabled) << "attached but disabled";
    EXPECT_EQ(nine->left, 1);
    EXPECT_EQ(nine->bottom, 4);
    EXPECT_EQ(nine->tileModes[4], 4);
}

TEST_F(SpriteChunkTest, MaskReadsStayInsideTheFileMaskWhenTheBoxGrows)
{
    DataFileWriter w = Game();
    SpriteEntry s = Bitmap("spr_small", {0});
    s.boxLeft = s.boxTop = 4;
    s.boxRight = s.boxBottom = 7;
    s.masks = {{0xF0, 0xF0, 0xF0, 0xF0}};
    w.AddSprite(s);
    ASSERT_EQ(Load(w).outcome, LoadOutcome::Ok);
    CSprite* sprite = Sprite_Lookup(0);
    EXPECT_TRUE(sprite->MaskSolidAt(0, 4, 4));
    EXPECT_TRUE(sprite->MaskSolidAt(0, 7, 7));
    // A full-image box now: pixels beyond the stored mask read clear.
    sprite->m_bboxLeft = sprite->m_bboxTop = 0;
    sprite->m_bboxRight = sprite->m_bboxBottom = 15;
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x)
            EXPECT_EQ(sprite->MaskSolidAt(0, x, y), x >= 4 && x <= 7 && y >= 4 && y <= 7) << x << "," << y;
}

TEST_F(SpriteChunkTest, ASkeletonEntryReportsAndStays)
{
    DataFileWriter w = Game();
    SpriteEntry s = Bitmap("spr_skel", {0, 1});
    s.type = 2;
    w.AddSprite(s);
    ConsoleCapture console;
    ASSERT_EQ(Load(w).outcome, LoadOutcome::Ok);
    const std::string bar(77, '!');
    EXPECT_TRUE(console.Contains(bar + "\n" + bar + "\nSpine Error Detected: spr_skel - ")) << console.Text();
    EXPECT_EQ(console.Count(bar + "\n"), 4);
    const CSprite* sprite = Sprite_Lookup(0);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->m_type, SPRITE_TYPE_SKELETAL);
    EXPECT_EQ(sprite->m_frameCount, SPRITE_SKELETON_FRAME_COUNT);
    EXPECT_EQ(sprite->m_frames.size(), 2u);
}

TEST_F(SpriteChunkTest, CorruptEntriesEndTheLoadNamingTheField)
{
    // Offsets in the first entry (version 3, 2 frames, 1 mask at 96).
    struct Case {
        uint32_t at;
        uint32_t value;
        const char* expected;
    };
    const Case cases[] = {
        {84, 0x40000000u, "Error on load\nBad sprite frame list in chunk SPRT\n"},
        {84, 0xFFFFFFFFu, "Error on load\nBad sprite frame count in chunk SPRT\n"},
        {88, 0x7FFFFFF0u, "Error on load\nBad sprite frame in chunk SPRT\n"},
        {96, 0x00100000u, "Error on load\nBad sprite mask data in chunk SPRT\n"},
        {16, 0x80000000u, "Error on load\nBad sprite mask size in chunk SPRT\n"},
        {80, 0x7FFFFFF0u, "Error on load\nBad sprite nine-slice in chunk SPRT\n"},
        {0, 0xFFFFFFF0u, "Error on load\nBad sprite name in chunk SPRT\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        DataFileWriter w = Game();
        SpriteEntry s = Bitmap("spr_bad", {0, 1});
        s.masks = {std::vector<uint8_t>(32, 0xFF)};
        s.hasNineSlice = true;
        w.AddSprite(s);
        w.Damage("SPRT", [&](std::vector<uint8_t>& f, const ChunkPlace& p) {
            WriteU32(f, ReadU32(f, p.payload + 4) + c.at, c.value);
        });
        ConsoleCapture console;
        LoadResult result = Load(w);
        EXPECT_EQ(result.outcome, LoadOutcome::Fatal);
        EXPECT_EQ(result.fatalText, c.expected);
    }
    // A count running past the chunk.
    DataFileWriter w = Game();
    w.AddSprite(Bitmap("spr", {0}));
    w.Damage("SPRT", [](std::vector<uint8_t>& f, const ChunkPlace& p) { WriteU32(f, p.payload, 0x10000000u); });
    EXPECT_EQ(Load(w).fatalText, "Error on load\nBad sprite count in chunk SPRT\n");
}

}  // namespace
