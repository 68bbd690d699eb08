#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "assets/background_table.h"
#include "runner/option_file.h"

namespace {

class BackgroundTableTest : public ::testing::Test {
protected:
    void SetUp() override { Background_Clear(); }
    void TearDown() override { Background_Clear(); }
};

TEST_F(BackgroundTableTest, LookupsStayInsideTheTable)
{
    auto* a = new CBackground();
    Background_Add("bg_sky", a);
    Background_Add("bg_sea", new CBackground());
    EXPECT_EQ(Background_Lookup(0), a);
    EXPECT_EQ(Background_Lookup(Background_Count()), nullptr);
    EXPECT_EQ(Background_Lookup(-1), nullptr);
    EXPECT_FALSE(Background_Exists(2));
    EXPECT_EQ(Background_Find("bg_sea"), 1);
    EXPECT_EQ(Background_Find("BG_SEA"), -1) << "names match exactly";
}

TEST_F(BackgroundTableTest, ARemovedEntryIsGoneForEveryLookup)
{
    Background_Add("tiles", new CBackground());
    Background_Add("tiles", new CBackground());
    Background_Add("walls", new CBackground());
    EXPECT_EQ(Background_Find("tiles"), 0);
    EXPECT_TRUE(Background_Remove(0));
    EXPECT_FALSE(Background_Remove(0)) << "already empty";
    EXPECT_FALSE(Background_Exists(0));
    EXPECT_EQ(Background_Find("tiles"), 1) << "the removed entry's name no longer matches";
    std::vector<int32_t> indexes;
    Background_ListIndexes(&indexes);
    EXPECT_EQ(indexes, (std::vector<int32_t>{1, 2}));
}

TEST_F(BackgroundTableTest, PreparingTexturesLeavesRecordsWithoutAnImageAloneAndShutdownEmptiesTheTable)
{
    auto* a = new CBackground();
    Background_Add("a", a);
    Background_Add("b", new CBackground());
    Background_Remove(1);
    Tileset_InitTextures();
    EXPECT_EQ(a->m_texture, -1);
    EXPECT_EQ(a->GetTexturePage(), nullptr) << "no image, no page entry of its own";
    EXPECT_EQ(Background_GetName(1), std::string("<undefined>"));
    EXPECT_EQ(Background_GetName(-1), std::string("<undefined>"));
    Background_FreeAll();
    EXPECT_EQ(Background_Count(), 0);
}

TEST(CameraDefaults, ANewCameraHasIdentityMatricesAndNoScripts)
{
    CameraRecord camera;
    std::memset(static_cast<void*>(&camera), 0x5A, sizeof camera);
    Camera_InitDefaults(&camera);
    EXPECT_EQ(camera.proxy, nullptr);
    for (const float* m : {camera.projMat, camera.viewMat, camera.viewProjMat, camera.invProjMat, camera.invViewMat,
                           camera.invViewProjMat})
        for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(m[i], i % 5 == 0 ? 1.0f : 0.0f);
    for (float v : {camera.viewX, camera.viewY, camera.viewWidth, camera.viewHeight, camera.speedX, camera.speedY,
                    camera.borderX, camera.borderY, camera.angle})
        EXPECT_FLOAT_EQ(v, 0.0f);
    EXPECT_EQ(camera.target, -1);
    EXPECT_EQ(camera.id, -1);
    for (const RValue* script : {&camera.beginScript, &camera.endScript, &camera.updateScript}) {
        EXPECT_EQ(RValue_Kind(script), VALUE_REAL);
        EXPECT_DOUBLE_EQ(script->real, -1.0);
    }
    EXPECT_TRUE(camera.is2D);
    EXPECT_FALSE(camera.dirty);
    EXPECT_FALSE(camera.roomInstance);
    EXPECT_FALSE(camera.keep);
}

TEST(OptionFileValues, BooleansReadTheWordsThenTheLeadingNumber)
{
    const std::pair<const char*, bool> cases[] = {{"True", true}, {"False", false}, {"2", true},  {"0", false},
                                                  {"yes", false}, {"-1x", true},    {"true", false}, {"", false}};
    for (auto [text, value] : cases) EXPECT_EQ(OptionFile_ReadBool(text), value) << text;
}

}  // namespace
