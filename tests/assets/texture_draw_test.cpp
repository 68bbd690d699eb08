// Textured quads as the draw batch records them: where the corners land,
// which UVs and colours they carry, what is drawn while a page is not
// resident, and how texture handles from scripts are resolved. No GL here:
// the pages' device textures hold CPU pixels only.
#include "assets/texture_draw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "assets/images/bitmap32.h"
#include "assets/texture_pages.h"
#include "graphics/draw_state.h"
#include "graphics/graphics_seams.h"
#include "graphics/textures/d3d_texture.h"
#include "graphics/vertex_builder.h"
#include "graphics/view_culling.h"
#include "runtime/rvalue.h"
#include "support/vertex_request_recorder.h"

namespace {

using Recorder = brennik::test::RequestRecorder;

class TextureDrawTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GR_Texture_FreeAll();
        DrawState_Reset();
        VertexBuilder_ResetState();
        VertexBuilder_SetRecorder(&recorder);
    }
    void TearDown() override
    {
        VertexBuilder_SetRecorder(nullptr);
        VertexBuilder_ResetState();
        for (TexturePageEntry* e : entries) TexturePageEntry_Forget(e);
        GR_Texture_FreeAll();
        DrawState_Reset();
    }

    // A resident run-time page of the size, from pixels.
    static int32_t Page(int32_t width, int32_t height)
    {
        std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0x80);
        return GR_Texture_Create(width, height, pixels.data(), static_cast<uint32_t>(pixels.size()), 6, 0);
    }

    // A registered entry on a page.
    TexturePageEntry* Entry(const TexturePageEntry& fields)
    {
        storage.push_back(std::make_unique<TexturePageEntry>(fields));
        TexturePageEntry* e = storage.back().get();
        TexturePageEntry_Register(e);
        entries.push_back(e);
        return e;
    }

    // The requests written since the last call.
    std::vector<VertexRequest> Drawn()
    {
        VertexBuilder_ReturnVerts(0);  // completes the last request
        std::vector<VertexRequest> out;
        out.swap(recorder.requests);
        return out;
    }

    static VertexTexColourPos Vertex(const VertexRequest& r, int32_t i)
    {
        VertexTexColourPos v;
        std::memcpy(&v, r.vertices.data() + static_cast<size_t>(i) * sizeof v, sizeof v);
        return v;
    }

    Recorder recorder;
    std::vector<std::unique_ptr<TexturePageEntry>> storage;
    std::vector<TexturePageEntry*> entries;
};

// A 30 x 40 image cropped by 3 on the left and 5 at the top, inside a 40 x 50 image.
constexpr TexturePageEntry kCropped{10, 20, 30, 40, 3, 5, 30, 40, 40, 50, 0};

TEST_F(TextureDrawTest, AnEntryIsPlacedAtItsCropOffsetWithItsSourceUVs)
{
    const int32_t page = Page(64, 64);
    TexturePageEntry fields = kCropped;
    fields.texture = static_cast<int16_t>(page);
    TexturePageEntry* entry = Entry(fields);
    Draw_SetCurrentDepth(20000.0f);

    ASSERT_TRUE(GR_TPE_DrawGeneral(entry, 0, 0, 100, 100, 1, 1, 0, 0xFFFFFF, 1));
    auto drawn = Drawn();
    ASSERT_EQ(drawn.size(), 1u);
    const VertexRequest& r = drawn[0];
    EXPECT_EQ(r.type, PR_TRIANGLELIST);
    EXPECT_EQ(r.count, 6);
    EXPECT_EQ(r.texture, GR_Texture_GetD3D(page));
    const float expected[6][4] = {{103, 105, 10, 20}, {133, 105, 40, 20}, {133, 145, 40, 60},
                                  {133, 145, 40, 60}, {103, 145, 10, 60}, {103, 105, 10, 20}};
    for (int32_t i = 0; i < 6; ++i) {
        const VertexTexColourPos v = Vertex(r, i);
        EXPECT_FLOAT_EQ(v.x, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(v.y, expected[i][1]) << i;
        EXPECT_FLOAT_EQ(v.u, expected[i][2] / 64.0f) << i;
        EXPECT_FLOAT_EQ(v.v, expected[i][3] / 64.0f) << i;
        EXPECT_FLOAT_EQ(v.z, 16000.0f) << "the clamped draw depth";
        EXPECT_EQ(v.colour, 0xFFFFFFFFu);
    }

    // The origin is measured in the uncropped image, scaled with it.
    ASSERT_TRUE(GR_TPE_DrawGeneral(entry, 20, 25, 100, 100, 2, 2, 0, 0xFFFFFF, 1));
    const VertexTexColourPos tl = Vertex(Drawn()[0], 0);
    EXPECT_FLOAT_EQ(tl.x, 100 + (3 - 20) * 2.0f);
    EXPECT_FLOAT_EQ(tl.y, 100 + (5 - 25) * 2.0f);
}

TEST_F(TextureDrawTest, FourColourAlphaAndAngleThresholdsDifferByFunction)
{
    const int32_t page = Page(16, 16);
    TexturePageEntry fields{0, 0, 16, 16, 0, 0, 16, 16, 16, 16, static_cast<int16_t>(page)};
    TexturePageEntry* entry = Entry(fields);

    ASSERT_TRUE(GR_Texture_DrawGeneralColours(page, 0, 0, 16, 16, 0, 0, 1, 1, 0, 0x112233, 0x112233, 0x112233,
                                              0x112233, 0.5f));
    EXPECT_EQ(Vertex(Drawn()[0], 0).colour >> 24, 127u) << "truncated";
    ASSERT_TRUE(GR_TPE_DrawGeneralColours(entry, 0, 0, 16, 16, 0, 0, 1, 1, 0, 0x112233, 0x112233, 0x112233,
                                          0x112233, 0.5f));
    const VertexRequest rounded = Drawn()[0];
    EXPECT_EQ(Vertex(rounded, 0).colour, 0x80112233u) << "rounded; the colour's low 24 bits kept";

    // 0.0005 radians: rotated by the four-colour function only.
    ASSERT_TRUE(GR_Texture_DrawGeneralColours(page, 0, 0, 16, 16, 0, 0, 1, 1, 0.0005f, -1, -1, -1, -1, 1));
    EXPECT_NE(Vertex(Drawn()[0], 1).y, 0.0f) << "the top-right corner moved off the axis";
    ASSERT_TRUE(GR_Texture_DrawGeneral(page, 0, 0, 0, 0, 1, 1, 0.0005f, 0xFFFFFF, 1));
    EXPECT_EQ(Vertex(Drawn()[0], 1).y, 0.0f);
    // Above both thresholds the quad turns counter-clockwise on screen (y down).
    ASSERT_TRUE(GR_Texture_DrawGeneral(page, 0, 0, 0, 0, 1, 1, static_cast<float>(M_PI / 2), 0xFFFFFF, 1));
    const VertexTexColourPos turned = Vertex(Drawn()[0], 1);
    EXPECT_NEAR(turned.x, 0.0f, 1e-4);
    EXPECT_NEAR(turned.y, -16.0f, 1e-4);

    // Corner ids: bit 0 in red, bit 1 in blue, corners numbered clockwise from the top-left.
    GR_Draw_SetCornerIdFlag(true);
    ASSERT_TRUE(GR_Texture_DrawGeneralColours(page, 0, 0, 16, 16, 0, 0, 1, 1, 0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF,
                                              0xFFFFFF, 1));
    const VertexRequest ids = Drawn()[0];
    const uint32_t expected[6] = {0xFFFEFFFE, 0xFFFEFFFF, 0xFFFFFFFE, 0xFFFFFFFE, 0xFFFFFFFF, 0xFFFEFFFE};
    for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(Vertex(ids, i).colour, expected[i]) << i;
}

TEST_F(TextureDrawTest, PartsOfACroppedEntryAreCutToWhatItHolds)
{
    const int32_t page = Page(64, 64);
    TexturePageEntry fields = kCropped;
    fields.texture = static_cast<int16_t>(page);
    TexturePageEntry* entry = Entry(fields);

    // Wholly inside the cropped-away left border: nothing, yet true.
    EXPECT_TRUE(GR_TPE_DrawPart(entry, 0, 0, 3, 10, 50, 50, 1, 1, 0, 0xFFFFFF, 1));
    EXPECT_TRUE(Drawn().empty());

    // A part from (0, 0) of 10 x 10: starts at the crop offset, 7 x 5 of it drawn.
    ASSERT_TRUE(GR_TPE_DrawPart(entry, 0, 0, 10, 10, 50, 50, 1, 1, 0, 0xFFFFFF, 1));
    const VertexRequest r = Drawn()[0];
    EXPECT_FLOAT_EQ(Vertex(r, 0).x, 53);
    EXPECT_FLOAT_EQ(Vertex(r, 0).y, 55);
    EXPECT_FLOAT_EQ(Vertex(r, 2).x, 60);
    EXPECT_FLOAT_EQ(Vertex(r, 2).y, 60);
    EXPECT_FLOAT_EQ(Vertex(r, 0).u, 10 / 64.0f);
    EXPECT_FLOAT_EQ(Vertex(r, 2).u, 17 / 64.0f);
    EXPECT_FLOAT_EQ(Vertex(r, 2).v, 25 / 64.0f);

    // Past the right and bottom edges: cut to the target rectangle.
    ASSERT_TRUE(GR_TPE_DrawPart(entry, 30, 40, 20, 20, 0, 0, 1, 1, 0, 0xFFFFFF, 1));
    const VertexRequest edge = Drawn()[0];
    EXPECT_FLOAT_EQ(Vertex(edge, 2).x, 3);   // 33 - 30
    EXPECT_FLOAT_EQ(Vertex(edge, 2).y, 5);   // 45 - 40
    EXPECT_FLOAT_EQ(Vertex(edge, 2).u, 40 / 64.0f);
}

TEST_F(TextureDrawTest, TiledPagesAndEntries)
{
    const int32_t page = Page(10, 10);
    // A scaled width below one pixel draws nothing.
    EXPECT_FALSE(GR_Texture_DrawTiled(page, 0, 0, 0, 0, 0.09f, 1, true, true, 0, 0, 100, 100, 0xFFFFFF, 1));
    EXPECT_TRUE(Drawn().empty());

    // 25 x 20 region from (0, 0), tiles of 10 from x = 3: columns -7, 3, 13, 23; rows -7, 3, 13.
    ASSERT_TRUE(GR_Texture_DrawTiled(page, 0, 0, 3, 3, 1, 1, true, true, 0, 0, 25, 20, 0xFFFFFF, 1));
    const auto fans = Drawn();
    ASSERT_EQ(fans.size(), 12u);
    for (const VertexRequest& f : fans) EXPECT_EQ(f.type, PR_TRIANGLEFAN);
    EXPECT_FLOAT_EQ(Vertex(fans[0], 0).x, -7);
    EXPECT_FLOAT_EQ(Vertex(fans[0], 0).y, -7);
    EXPECT_FLOAT_EQ(Vertex(fans[11], 2).x, 33);

    // An entry over a 200 x 200 view in 1 x 1 tiles: 202 x 202 quads in
    // chunks of whole quads, none above the batch's largest request.
    TexturePageEntry fields{0, 0, 1, 1, 0, 0, 1, 1, 1, 1, static_cast<int16_t>(page)};
    TexturePageEntry* entry = Entry(fields);
    GR_SetCullRect(0, 0, 200, 200, 0);
    const CullRect view = GR_GetCullRect();
    ASSERT_TRUE(GR_TPE_DrawTiled(entry, 0, 0, 0, 0, 1, 1, true, true, 0, 0, 0, 0, 0xFFFFFF, 1));
    const auto chunks = Drawn();
    const auto columns = static_cast<int64_t>((view.right - view.left + 1 - 1) / 1 + 2);
    const auto rows = static_cast<int64_t>((view.bottom - view.top + 1 - 1) / 1 + 2);
    int64_t vertices = 0;
    ASSERT_GT(chunks.size(), 1u);
    for (const VertexRequest& c : chunks) {
        EXPECT_LE(c.count, VertexBuilder_GetMaxVerts());
        EXPECT_EQ(c.count % 6, 0);
        EXPECT_EQ(c.type, PR_TRIANGLELIST);
        vertices += c.count;
    }
    EXPECT_EQ(vertices, columns * rows * 6);

    // A zero scale draws nothing and answers true; no tiling draws the entry once.
    EXPECT_TRUE(GR_TPE_DrawTiled(entry, 0, 0, 0, 0, 0, 1, true, true, 0, 0, 0, 0, 0xFFFFFF, 1));
    EXPECT_TRUE(Drawn().empty());
    EXPECT_TRUE(GR_TPE_DrawTiled(entry, 0, 0, 5, 6, 1, 1, false, false, 0, 0, 0, 0, 0xFFFFFF, 1));
    EXPECT_EQ(Drawn().size(), 1u);
}

TEST_F(TextureDrawTest, APageNotResidentDrawsTheFallbackOnlyThroughEntries)
{
    const int32_t missing = GR_Texture_CreateFromImage(nullptr, 0, false);
    TextureRecord* record = GR_Texture_GetRecord(missing);
    record->txtrNumber = 0;  // a page of the data file
    record->width = record->deviceWidth = 32;
    record->height = record->deviceHeight = 32;
    record->inverseWidth = record->inverseHeight = 1.0f / 32;
    TexturePageEntry* onMissing = Entry({8, 8, 8, 8, 0, 0, 8, 8, 8, 8, static_cast<int16_t>(missing)});

    // Without a fallback: nothing.
    EXPECT_FALSE(GR_TPE_DrawGeneral(onMissing, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1));
    EXPECT_FALSE(GR_Texture_DrawGeneral(missing, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1));
    EXPECT_TRUE(Drawn().empty());

    const int32_t fallbackPage = Page(4, 4);
    TexturePageEntry* fallback = Entry({0, 0, 4, 4, 0, 0, 4, 4, 4, 4, static_cast<int16_t>(fallbackPage)});
    EmbeddedImage_Add("pt_shape_disk", nullptr);
    EmbeddedImage_Add("__fallbacktexture", fallback);
    GR_Texture_FindFallback();
    ASSERT_EQ(GR_Texture_GetFallbackEntry(), fallback);

    ASSERT_TRUE(GR_TPE_DrawGeneral(onMissing, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1));
    const auto drawn = Drawn();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].texture, GR_Texture_GetD3D(fallbackPage));
    EXPECT_FLOAT_EQ(Vertex(drawn[0], 0).u, 8 / 32.0f) << "the entry's UVs on its own page";
    EXPECT_FLOAT_EQ(Vertex(drawn[0], 2).u, 16 / 32.0f);
    EXPECT_TRUE(record->borrowed);
    EXPECT_EQ(GR_Texture_GetD3D(missing), nullptr) << "a borrowed texture is not the page's own";
    EXPECT_FALSE(GR_Texture_DrawGeneral(missing, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1));
    EXPECT_TRUE(Drawn().empty());

    // Freeing the borrower keeps the lender's texture alive; freeing the
    // lender leaves no borrower pointing at it.
    GR_Texture_Free(missing);
    EXPECT_NE(GR_Texture_GetD3D(fallbackPage), nullptr);
    EXPECT_NE(GR_Texture_GetRecord(missing), nullptr) << "a data-file page stays valid";
    GR_Texture_Free(fallbackPage);
    EXPECT_FALSE(record->borrowed);
    EXPECT_EQ(record->texture, nullptr);
}

TEST_F(TextureDrawTest, RunTimeIndexesAreReusedAndEmptyPagesDrawAsEightByEight)
{
    const int32_t a = Page(2, 2);
    const int32_t b = Page(2, 2);
    GR_Texture_Free(a);
    EXPECT_EQ(GR_Texture_GetRecord(a), nullptr);
    EXPECT_EQ(Page(2, 2), a) << "the first freed run-time index";
    EXPECT_EQ(Page(2, 2), b + 1);

    TextureRecord* record = GR_Texture_GetRecord(b);
    record->width = 0;
    ASSERT_TRUE(GR_Texture_DrawGeneral(b, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1));
    const VertexTexColourPos corner = Vertex(Drawn()[0], 2);
    EXPECT_FLOAT_EQ(corner.x, 8);
    EXPECT_FLOAT_EQ(corner.u, 1.0f);
    EXPECT_EQ(record->width, 8);
    EXPECT_FLOAT_EQ(record->inverseWidth, 0.125f);
}

TEST_F(TextureDrawTest, OnlyIndexesAndKnownEntriesNameTextures)
{
    const int32_t page = Page(8, 4);
    TexturePageEntry* entry = Entry({0, 0, 4, 4, 0, 0, 4, 4, 4, 4, static_cast<int16_t>(page)});
    int32_t index = -1;
    const TexturePageEntry* found = nullptr;

    EXPECT_TRUE(GR_Texture_ResolveHandle(page, &index, &found));
    EXPECT_EQ(index, page);
    EXPECT_EQ(found, nullptr);
    EXPECT_TRUE(GR_Texture_ResolveHandle(TexturePageEntry_Handle(entry), &index, &found));
    EXPECT_EQ(found, entry);
    EXPECT_EQ(index, page);

    // Made-up numbers and an entry that is gone: none, and nothing is read
    // (the freed block would be seen by the address sanitizer).
    auto gone = std::make_unique<TexturePageEntry>(TexturePageEntry{0, 0, 1, 1, 0, 0, 1, 1, 1, 1, 0});
    const intptr_t goneHandle = TexturePageEntry_Handle(gone.get());
    gone.reset();
    for (intptr_t bogus : {intptr_t{-1}, intptr_t{0x12345678}, intptr_t{0x7FFFFFFFFFFF}, goneHandle,
                           TexturePageEntry_Handle(entry) + 1}) {
        EXPECT_FALSE(GR_Texture_ResolveHandle(bogus, &index, &found)) << bogus;
        EXPECT_EQ(found, nullptr);
        EXPECT_EQ(GR_Texture_GetUVWidth(bogus), 1.0f);
    }

    // Script values: pointers and numbers alike; other kinds are none.
    RValue value{};
    value.kind = VALUE_PTR;
    value.ptr = entry;
    EXPECT_TRUE(GR_Texture_ResolveValue(&value, &index, &found));
    EXPECT_EQ(found, entry);
    value.kind = VALUE_REAL;
    value.real = page;
    EXPECT_TRUE(GR_Texture_ResolveValue(&value, &index, &found));
    EXPECT_EQ(index, page);
    value.real = 1e300;
    EXPECT_FALSE(GR_Texture_ResolveValue(&value, &index, &found));
    value.kind = VALUE_UNDEFINED;
    EXPECT_FALSE(GR_Texture_ResolveValue(&value, &index, &found));

    // UV shares: the page's size over its device size.
    GR_Texture_GetRecord(page)->width = 6;
    EXPECT_FLOAT_EQ(GR_Texture_GetUVWidth(page), 6.0f / 8.0f);
    EXPECT_FLOAT_EQ(GR_Texture_GetUVHeight(TexturePageEntry_Handle(entry)), 1.0f);

    TexturePageEntry_Forget(entry);
    EXPECT_FALSE(GR_Texture_ResolveHandle(TexturePageEntry_Handle(entry), &index, &found));
}

// What the graphics built-ins see through the seam: -1 and undefined name no
// texture, a page or a known entry its device texture, anything else is
// unknown (the built-in then takes its own error path).
TEST_F(TextureDrawTest, TheGraphicsResolverKnowsNoneIndexesAndEntriesOnly)
{
    TexturePages_InstallSeams();
    const int32_t page = Page(8, 4);
    TexturePageEntry* entry = Entry({0, 0, 4, 4, 0, 0, 4, 4, 4, 4, static_cast<int16_t>(page)});
    struct Case {
        uint32_t kind;
        double real;
        const void* ptr;
        bool known;
        D3DTexture* texture;
    };
    const Case cases[] = {
        {VALUE_UNDEFINED, 0, nullptr, true, nullptr},
        {VALUE_REAL, -1, nullptr, true, nullptr},
        {VALUE_REAL, static_cast<double>(page), nullptr, true, GR_Texture_GetD3D(page)},
        {VALUE_PTR, 0, entry, true, GR_Texture_GetD3D(page)},
        {VALUE_REAL, 123456789, nullptr, false, nullptr},
        {VALUE_PTR, 0, reinterpret_cast<const char*>(entry) + 1, false, nullptr},
    };
    for (const Case& c : cases) {
        RValue value{};
        value.kind = c.kind;
        if (c.kind == VALUE_REAL) value.real = c.real;
        if (c.kind == VALUE_PTR) value.ptr = const_cast<void*>(c.ptr);
        D3DTexture* texture = reinterpret_cast<D3DTexture*>(0x1);
        EXPECT_EQ(Graphics_ResolveTextureValue(value, &texture), c.known) << c.kind << " " << c.real;
        EXPECT_EQ(texture, c.texture) << c.kind << " " << c.real;
    }
    EXPECT_NE(GR_Texture_GetD3D(page), nullptr);
    Graphics_Seams() = GraphicsSeams{};
}

TEST_F(TextureDrawTest, RequestLoadAnswersForResidentPagesOrWithFallbackAllowed)
{
    const int32_t resident = Page(2, 2);
    const int32_t later = GR_Texture_CreateFromImage(nullptr, 0, false);
    struct Case {
        int32_t index;
        bool allowFallback;
        bool expected;
    } cases[] = {{resident, false, true}, {later, false, false}, {later, true, true},
                 {-1, true, false},       {99, true, false}};
    for (const Case& c : cases)
        EXPECT_EQ(GR_Texture_RequestLoad(c.index, c.allowFallback, false, false, true), c.expected)
            << c.index << " " << c.allowFallback;
    GR_Texture_Free(later);
    EXPECT_FALSE(GR_Texture_RequestLoad(later, true, false, false, true)) << "an invalid record";
}

}  // namespace

namespace {

TEST(TextureFromBitmap, APageHoldsACopyOfTheBitmapsPixelsAndNoBitmapMakesNone)
{
    GR_Texture_FreeAll();
    EXPECT_EQ(GR_Texture_CreateFromBitmap(nullptr), -1);
    CBitmap32 bitmap(3, 2, 0x00332211u);
    const int32_t page = GR_Texture_CreateFromBitmap(&bitmap);
    ASSERT_GE(page, 0);
    D3DTexture* t = GR_Texture_GetD3D(page);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->width, 3);
    EXPECT_EQ(t->height, 2);
    EXPECT_EQ(t->format, 6);
    ASSERT_NE(t->pixels, nullptr);
    EXPECT_NE(static_cast<void*>(t->pixels), static_cast<void*>(bitmap.GetPixels()));
    EXPECT_EQ(std::memcmp(t->pixels, bitmap.GetPixels(), 3 * 2 * 4), 0);
    GR_Texture_FreeAll();
}

}  // namespace
