// The writer and the loaders share one layout header; these tests read the
// writer's output back through that header alone, field by field, so a
// field the writer puts in one place and the layout names in another fails
// here before any loader gets to misread it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "data/data_file/data_file_layout.h"
#include "datafile_writer.h"
#include "runner/data_file_view.h"

namespace {

namespace L = DataLayout;
using brennik::datafile::DataFileWriter;
using brennik::datafile::ObjectEntry;
using brennik::datafile::PlacedInstanceEntry;
using brennik::datafile::RoomEntry;
using brennik::datafile::RoomViewEntry;

struct Built {
    std::vector<uint8_t> bytes;
    DataFileView view;
    DataFileWriter writer;

    explicit Built(DataFileWriter w) : bytes(w.Build()), view(bytes.data(), static_cast<uint32_t>(bytes.size())), writer(std::move(w)) {}

    uint32_t Payload(const char* tag) const
    {
        const auto& places = writer.Places();
        auto it = places.find(tag);
        EXPECT_NE(it, places.end()) << tag;
        return it == places.end() ? 0 : it->second.payload;
    }
    std::string Text(uint64_t at) const
    {
        const char* text = view.String(view.U32(at, "string"), "string");
        return text ? text : "<none>";
    }
    // The entry `index` of the offset list at `list`.
    uint32_t Entry(uint32_t list, uint32_t index) const { return view.U32(list + L::List::EntryAt(index), "entry"); }
};

TEST(DataFileLayoutTest, TheContainerAndEachChunkHeaderStandWhereTheLayoutSays)
{
    Built b(brennik::datafile::DataFile_DefaultGame());
    EXPECT_EQ(b.view.U32(0, "form"), L::Form::kTag);
    EXPECT_EQ(b.view.U32(L::Form::kLengthAt, "form") + L::Form::kFirstChunk, b.bytes.size());
    for (const auto& [tag, place] : b.writer.Places()) {
        SCOPED_TRACE(tag);
        EXPECT_EQ(place.payload, place.header + L::Form::kChunkHeaderSize);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.bytes.data() + place.header), 4), tag);
        EXPECT_EQ(b.view.U32(place.header + 4, "length"), place.length);
    }
}

TEST(DataFileLayoutTest, EveryHeaderFieldReadsBackAtItsOffsetForEachFormatVersion)
{
    // Versions where a field appears or the room order moves.
    for (uint8_t version : {7, 8, 10, 11, 12, 13, 14, 15}) {
        SCOPED_TRACE(static_cast<int>(version));
        DataFileWriter w;
        w.header.version = version;
        w.header.quiet = 3;
        w.header.configName = "Config";
        w.header.gameName = "Layout";
        w.header.caption = "Caption";
        w.header.lastInstanceId = 100123;
        w.header.secondIdCounter = 10000456;
        w.header.gameId = 0xA1B2C3D4u;
        w.header.windowWidth = 1280;
        w.header.windowHeight = 720;
        w.header.infoFlags = 0x2001;
        w.header.optionFlags = (uint64_t{1} << 57) | 0x5;
        w.header.gamepadOptions = 0x0123456789ABCDEFll;
        w.header.roomOrder = {4, 2, 9};
        w.header.gameSpeed = 45.5f;
        Built b(std::move(w));
        const uint32_t h = b.Payload("GEN8");
        namespace H = L::Header;
        EXPECT_EQ(b.view.U8(h + H::kQuiet, "h"), 3);
        EXPECT_EQ(b.view.U8(h + H::kVersion, "h"), version);
        EXPECT_EQ(b.Text(h + H::kConfigName), "Config");
        EXPECT_EQ(b.view.U32(h + H::kLastInstanceId, "h"), 100123u);
        EXPECT_EQ(b.view.U32(h + H::kSecondIdCounter, "h"), 10000456u);
        EXPECT_EQ(b.view.U32(h + H::kGameId, "h"), 0xA1B2C3D4u);
        EXPECT_EQ(b.Text(h + H::kGameName), "Layout");
        if (version >= H::kWindowFieldsVersion) {
            EXPECT_EQ(b.view.I32(h + H::kWindowWidth, "h"), 1280);
            EXPECT_EQ(b.view.I32(h + H::kWindowHeight, "h"), 720);
            EXPECT_EQ(b.view.U32(h + H::kInfoFlags, "h"), 0x2001u);
            EXPECT_EQ(b.view.U64(h + H::kOptionFlags, "h"), (uint64_t{1} << 57) | 0x5);
        }
        if (version >= H::kCaptionVersion) {
            EXPECT_EQ(b.Text(h + H::kCaption), "Caption");
        }
        if (version >= H::kGamepadOptionsVersion) {
            EXPECT_EQ(b.view.U64(h + H::kGamepadOptions, "h"), 0x0123456789ABCDEFull);
        }
        const uint32_t count = h + H::RoomCountAt(version);
        ASSERT_EQ(b.view.U32(count, "h"), 3u);
        EXPECT_EQ(b.view.I32(count + 4, "h"), 4);
        EXPECT_EQ(b.view.I32(count + 8, "h"), 2);
        EXPECT_EQ(b.view.I32(count + 12, "h"), 9);
        if (version >= H::kGameSpeedVersion) {
            EXPECT_FLOAT_EQ(b.view.F32(h + H::GameSpeedAt(3), "h"), 45.5f);
            EXPECT_EQ(b.writer.Places().at("GEN8").length, H::GameSpeedAt(3) + 4);
        }
    }
}

TEST(DataFileLayoutTest, OptionsTexturesAndCodeEntriesReadBackThroughTheLayout)
{
    for (uint8_t version : {14, 15}) {
        SCOPED_TRACE(static_cast<int>(version));
        DataFileWriter w;
        w.header.version = version;
        w.SetOptions(0x0000000500000011ull, 0x123456, {{"@@A", "1"}, {"@@B", "two"}});
        w.AddTexture(8, 4, std::vector<uint8_t>(16, 0x7F), 1);
        w.AddTexturePageEntry(0);
        w.AddTexturePageEntry(0x1234);
        const int32_t row = w.AddScript({"bsl_Script_layout", "layout", false, true});
        w.AddCodeWords(row, {0x11111111u, 0x22222222u});
        Built b(std::move(w));

        namespace O = L::Options;
        const uint32_t o = b.Payload("OPTN");
        EXPECT_LT(b.view.I32(o + O::kMarker, "o"), 0);
        EXPECT_EQ(b.view.U32(o + O::kLayoutVersion, "o"), O::kReadableLayoutVersion);
        EXPECT_EQ(b.view.U64(o + O::kFlags, "o"), 0x0000000500000011ull);
        EXPECT_EQ(b.view.U32(o + O::kWindowColour, "o"), 0x123456u);
        ASSERT_EQ(b.view.U32(o + O::kConstantCount, "o"), 2u);
        EXPECT_EQ(b.Text(o + O::kConstants + O::kConstantSize), "@@B");
        EXPECT_EQ(b.Text(o + O::kConstants + O::kConstantSize + O::kConstantValue), "two");

        namespace T = L::Texture;
        const uint32_t t = b.Entry(b.Payload("TXTR"), 0);
        EXPECT_EQ(b.view.U32(t + T::kFlags, "t"), 1u);
        EXPECT_EQ(b.view.U32(t + T::kImageSize, "t"), 16u);
        EXPECT_EQ(b.view.U32(t + T::kWidth, "t"), 8u);
        EXPECT_EQ(b.view.U32(t + T::kHeight, "t"), 4u);
        EXPECT_EQ(b.view.U8(b.view.U32(t + T::kImage, "t") + 15, "t"), 0x7F);
        const uint32_t second = b.Entry(b.Payload("TPAG"), 1);
        EXPECT_EQ(b.view.U16(second + L::TexturePage::kTextureNumber, "p"), 0x1234);
        EXPECT_EQ(b.Entry(b.Payload("TPAG"), 1) - b.Entry(b.Payload("TPAG"), 0), L::TexturePage::kSize);

        namespace C = L::Code;
        const uint32_t c = b.Entry(b.Payload("CODE"), 0);
        EXPECT_EQ(b.Text(c + C::kName), "bsl_Script_layout");
        EXPECT_EQ(b.view.U32(c + C::kLength, "c"), 8u);
        const uint64_t code = version >= L::Header::kNewLayoutsVersion
                                  ? c + C::kPosition + static_cast<uint64_t>(b.view.I32(c + C::kPosition, "c"))
                                  : c + C::kOldCode;
        EXPECT_EQ(b.view.U32(code, "c"), 0x11111111u);
        EXPECT_EQ(b.view.U32(code + 4, "c"), 0x22222222u);
    }
}

TEST(DataFileLayoutTest, ObjectAndRoomRecordsReadBackThroughTheLayout)
{
    for (uint8_t version : {5, 6, 9, 15}) {
        SCOPED_TRACE(static_cast<int>(version));
        DataFileWriter w;
        w.header.version = version;
        ObjectEntry object;
        object.name = "obj_layout";
        object.sprite = 7;
        object.solid = true;
        object.depth = -40;
        object.persistent = true;
        object.parent = 3;
        object.mask = 5;
        object.usesPhysics = true;
        object.friction = 0.75f;
        object.shapePoints = {{1.5f, 2.5f}};
        object.events = {{3, 2, 11}};
        w.AddObject(object);

        RoomEntry room;
        room.name = "rm_layout";
        room.caption = "Room";
        room.width = 320;
        room.height = 200;
        room.speed = 50;
        room.persistent = true;
        room.creationCode = 6;
        room.flags = 0x5;
        room.entryVersion = 4;
        room.gravityY = 9.5f;
        room.pixToMeters = 0.25f;
        RoomViewEntry view;
        view.enabled = true;
        view.x = 11;
        view.portH = 222;
        view.object = 8;
        room.views = {view};
        PlacedInstanceEntry placed;
        placed.x = 12;
        placed.y = 34;
        placed.object = 2;
        placed.id = 100007;
        placed.creationCode = 9;
        placed.xscale = 2.0f;
        placed.colour = 0xFF00FF00u;
        placed.angle = 90.0f;
        placed.preCreationCode = 10;
        room.instances = {placed};
        room.creationOrder = {100007};
        w.AddRoom(room);
        Built b(std::move(w));

        namespace O = L::Object;
        const uint32_t e = b.Entry(b.Payload("OBJT"), 0);
        EXPECT_EQ(b.Text(e + O::kName), "obj_layout");
        EXPECT_EQ(b.view.I32(e + O::kSprite, "o"), 7);
        EXPECT_EQ(b.view.U32(e + O::kVisible, "o"), 1u);
        EXPECT_EQ(b.view.U32(e + O::kManaged, "o"), 0u);
        EXPECT_EQ(b.view.U32(e + O::kSolid, "o"), 1u);
        EXPECT_EQ(b.view.I32(e + O::kDepth, "o"), -40);
        EXPECT_EQ(b.view.U32(e + O::kPersistent, "o"), 1u);
        EXPECT_EQ(b.view.I32(e + O::kParent, "o"), 3);
        EXPECT_EQ(b.view.I32(e + O::kMask, "o"), 5);
        uint32_t events = e + O::kEventsBeforePhysics;
        if (version >= O::kPhysicsVersion) {
            EXPECT_EQ(b.view.U32(e + O::kUsesPhysics, "o"), 1u);
            EXPECT_FLOAT_EQ(b.view.F32(e + O::kDensity, "o"), 0.5f);
            ASSERT_EQ(b.view.U32(e + O::kPointCount, "o"), 1u);
            uint32_t points = e + O::kPoints;
            if (version >= O::kFrictionVersion) {
                EXPECT_FLOAT_EQ(b.view.F32(e + O::kFriction, "o"), 0.75f);
                EXPECT_EQ(b.view.U32(e + O::kAwake, "o"), 1u);
                points = e + O::kPointsWithFriction;
            }
            EXPECT_FLOAT_EQ(b.view.F32(points, "o"), 1.5f);
            EXPECT_FLOAT_EQ(b.view.F32(points + 4, "o"), 2.5f);
            events = points + O::kPointSize;
        }
        ASSERT_EQ(b.view.U32(events, "o"), 4u) << "event types 0 .. 3";
        const uint32_t ofType3 = b.Entry(events, 3);
        ASSERT_EQ(b.view.U32(ofType3, "o"), 1u);
        const uint32_t entry = b.Entry(ofType3, 0);
        EXPECT_EQ(b.view.I32(entry + L::Event::kNumber, "o"), 2);
        ASSERT_EQ(b.view.U32(entry + L::Event::kActions, "o"), 1u);
        const uint32_t action = b.Entry(entry + L::Event::kActions, 0);
        EXPECT_EQ(b.view.I32(action + L::Action::kCodeIndex, "o"), 11);

        namespace R = L::Room;
        const uint32_t r = b.Entry(b.Payload("ROOM"), 0);
        EXPECT_EQ(b.Text(r + R::kName), "rm_layout");
        EXPECT_EQ(b.Text(r + R::kCaption), "Room");
        EXPECT_EQ(b.view.I32(r + R::kWidth, "r"), 320);
        EXPECT_EQ(b.view.I32(r + R::kHeight, "r"), 200);
        EXPECT_EQ(b.view.I32(r + R::kSpeed, "r"), 50);
        EXPECT_EQ(b.view.U32(r + R::kPersistent, "r"), 1u);
        EXPECT_EQ(b.view.I32(r + R::kCreationCode, "r"), 6);
        const uint32_t flags = b.view.U32(r + R::kFlags, "r");
        EXPECT_EQ(flags & 0xFFFF, R::kFlagViewsEnabled | R::kFlagKeepDisplayBuffer);
        EXPECT_EQ(flags >> R::kEntryVersionShift, 4u);
        EXPECT_FLOAT_EQ(b.view.F32(r + R::kGravityY, "r"), 9.5f);
        EXPECT_FLOAT_EQ(b.view.F32(r + R::kPixToMeters, "r"), 0.25f);
        EXPECT_EQ(b.view.U32(b.view.U32(r + R::kBackgrounds, "r"), "r"), 0u);
        EXPECT_EQ(b.view.U32(b.view.U32(r + R::kTiles, "r"), "r"), 0u);

        namespace V = L::RoomView;
        const uint32_t v = b.Entry(b.view.U32(r + R::kViews, "r"), 0);
        EXPECT_EQ(b.view.U32(v + V::kVisible, "v"), 1u);
        EXPECT_EQ(b.view.I32(v + V::kX, "v"), 11);
        EXPECT_EQ(b.view.I32(v + V::kWidth, "v"), 640);
        EXPECT_EQ(b.view.I32(v + V::kPortHeight, "v"), 222);
        EXPECT_EQ(b.view.I32(v + V::kHBorder, "v"), 32);
        EXPECT_EQ(b.view.I32(v + V::kVSpeed, "v"), -1);
        EXPECT_EQ(b.view.I32(v + V::kObject, "v"), 8);

        namespace P = L::PlacedInstance;
        const uint32_t p = b.Entry(b.view.U32(r + R::kInstances, "r"), 0);
        EXPECT_EQ(b.view.I32(p + P::kX, "p"), 12);
        EXPECT_EQ(b.view.I32(p + P::kY, "p"), 34);
        EXPECT_EQ(b.view.I32(p + P::kObject, "p"), 2);
        EXPECT_EQ(b.view.I32(p + P::kId, "p"), 100007);
        EXPECT_EQ(b.view.I32(p + P::kCreationCode, "p"), 9);
        EXPECT_FLOAT_EQ(b.view.F32(p + P::kXScale, "p"), 2.0f);
        EXPECT_FLOAT_EQ(b.view.F32(p + P::kYScale, "p"), 1.0f);
        EXPECT_EQ(b.view.U32(p + P::kColour, "p"), 0xFF00FF00u);
        EXPECT_FLOAT_EQ(b.view.F32(p + P::kAngle, "p"), 90.0f);
        EXPECT_EQ(b.view.I32(p + P::kPreCreationCode, "p"), 10);

        const uint32_t order = b.view.U32(r + R::kCreationOrder, "r");
        ASSERT_EQ(b.view.U32(order, "r"), 1u);
        EXPECT_EQ(b.view.I32(order + 4, "r"), 100007);
    }
}

}  // namespace

namespace {

// Sounds with a gap, a streamed sound's file name, the data file's own sound
// data and two audio groups read back field by field; the group file's
// container is what a group load checks.
TEST(DataFileLayoutTest, SoundsAudioDataAndGroupsReadBackAtTheirOffsets)
{
    namespace S = L::Sound;
    DataFileWriter w = brennik::datafile::DataFile_DefaultGame();
    w.AddSound({.name = "snd_hit", .kind = 101, .fileName = "", .volume = 0.5f, .group = 0, .audioIndex = 1, .duration = 1.25f});
    w.AddSoundGap();
    w.AddSound({.name = "mus_town", .kind = S::kStreamedKind, .fileName = "town.ogg", .volume = 1.0f, .group = 1, .audioIndex = -1, .duration = 60.0f});
    w.AddAudioDataGap();
    w.AddAudioData({1, 2, 3});
    w.AddAudioGroup("audiogroup_default", "audiogroup0.dat");
    w.AddAudioGroup("music", "audiogroup1.dat");
    Built b(std::move(w));

    const uint32_t sond = b.Payload("SOND");
    ASSERT_EQ(b.view.U32(sond, "count"), 3u);
    EXPECT_EQ(b.Entry(sond, 1), 0u);
    const uint32_t hit = b.Entry(sond, 0);
    EXPECT_EQ(b.Text(hit + S::kName), "snd_hit");
    EXPECT_EQ(b.view.U32(hit + S::kKind, "kind"), 101u);
    EXPECT_EQ(b.view.U32(hit + S::kFileName, "file"), 0u);  // not streamed: none
    EXPECT_FLOAT_EQ(b.view.F32(hit + S::kVolume, "volume"), 0.5f);
    EXPECT_EQ(b.view.I32(hit + S::kAudioIndex, "index"), 1);
    EXPECT_FLOAT_EQ(b.view.F32(hit + S::kDuration, "duration"), 1.25f);
    const uint32_t town = b.Entry(sond, 2);
    EXPECT_EQ(b.Text(town + S::kFileName), "town.ogg");
    EXPECT_EQ(b.view.I32(town + S::kGroup, "group"), 1);

    const uint32_t audo = b.Payload("AUDO");
    ASSERT_EQ(b.view.U32(audo, "count"), 2u);
    EXPECT_EQ(b.Entry(audo, 0), 0u);
    const uint32_t data = b.Entry(audo, 1);
    EXPECT_EQ(data % 4, 0u);
    ASSERT_EQ(b.view.U32(data + L::AudioData::kLength, "length"), 3u);
    EXPECT_EQ(b.bytes[data + L::AudioData::kBytes + 2], 3);

    const uint32_t agrp = b.Payload("AGRP");
    ASSERT_EQ(b.view.U32(agrp, "count"), 2u);
    EXPECT_EQ(b.Text(b.Entry(agrp, 1) + L::AudioGroup::kName), "music");
    EXPECT_EQ(b.Text(b.Entry(agrp, 1) + L::AudioGroup::kFileName), "audiogroup1.dat");

    std::vector<uint8_t> group = brennik::datafile::AudioGroupFile({{9, 9}, {}, {7}});
    DataFileView file(group.data(), static_cast<uint32_t>(group.size()));
    EXPECT_EQ(file.U32(0, "form"), L::Form::kTag);
    EXPECT_EQ(file.U32(L::Form::kLengthAt, "form") + L::Form::kFirstChunk, group.size());
    EXPECT_EQ(file.U32(L::Form::kFirstChunk, "tag"), L::Tag("AUDO"));
    const uint32_t list = L::Form::kFirstChunk + L::Form::kChunkHeaderSize;
    ASSERT_EQ(file.U32(list, "count"), 3u);
    EXPECT_EQ(file.U32(list + L::List::EntryAt(1), "entry"), 0u);
    const uint32_t last = file.U32(list + L::List::EntryAt(2), "entry");
    EXPECT_EQ(file.U32(last, "length"), 1u);
    EXPECT_EQ(group[last + L::AudioData::kBytes], 7);
}

}  // namespace
