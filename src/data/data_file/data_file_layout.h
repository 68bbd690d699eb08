// The game data file's layout, written once: the container, the chunk tags,
// and the fields and record sizes of every chunk the engine reads. The
// loaders in runner/ and the writer in tools/ both take their offsets from
// here, so the two cannot drift apart.
//
// All numbers are little-endian. Offsets inside a record count from the
// record's first byte; offsets stored in the file (string offsets, entry
// offsets) count from the file's first byte, and a stored 0 means none.
// Header-only and free of any other engine header, so every layer and the
// tools may include it.
#pragma once

#include <cstdint>

namespace DataLayout {

// A chunk tag as the file stores it: four letters read as a little-endian
// u32, so the bytes in the file spell the tag in reading order.
constexpr uint32_t Tag(const char (&text)[5])
{
    return static_cast<uint32_t>(static_cast<uint8_t>(text[0])) |
           static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(text[3])) << 24;
}

// The container: "FORM", a u32 length of everything after it (the file size
// must be that + 8), then chunks {tag, u32 payload length, payload}.
namespace Form {
constexpr uint32_t kTag = Tag("FORM");
constexpr uint32_t kLengthAt = 4;
constexpr uint32_t kFirstChunk = 8;
constexpr uint32_t kChunkHeaderSize = 8;  // tag, payload length
}  // namespace Form

// The header chunk ("GEN8"). Its format version decides which later fields
// exist.
namespace Header {
constexpr uint32_t kQuiet = 0;  // u8
constexpr uint32_t kVersion = 1;  // u8
constexpr uint32_t kConfigName = 8;  // string offset; 0: "Default"
constexpr uint32_t kLastInstanceId = 12;
constexpr uint32_t kSecondIdCounter = 16;
constexpr uint32_t kGameId = 20;
constexpr uint32_t kGameIdTail = 24;  // 16 bytes kept beside the game id
constexpr uint32_t kGameIdTailSize = 16;
constexpr uint32_t kGameName = 40;  // string offset
// Version 8 and later.
constexpr uint32_t kWindowWidth = 60;
constexpr uint32_t kWindowHeight = 64;
constexpr uint32_t kInfoFlags = 68;
// A word and a 16-byte block the loader keeps with the header; nothing in
// the engine reads them.
constexpr uint32_t kUnusedWord = 72;
constexpr uint32_t kUnusedBlock = 76;
constexpr uint32_t kUnusedBlockSize = 16;
constexpr uint32_t kOptionFlags = 92;  // u64; bit 57 asks for collision pairs
constexpr uint32_t kCaption = 100;  // string offset, version 10 and later
constexpr uint32_t kGamepadOptions = 112;  // u64, version 12 and later; -1 before
// The game speed (f32) of version 14 and later follows the room order and
// the check material: at kGameSpeedBase + 4 * room count.
constexpr uint32_t kGameSpeedBase = 172;

constexpr uint8_t kWindowFieldsVersion = 8;
constexpr uint8_t kCaptionVersion = 10;
constexpr uint8_t kGamepadOptionsVersion = 12;
constexpr uint8_t kGameSpeedVersion = 14;
// The newer "FUNC", "VARI" and "CODE" layouts.
constexpr uint8_t kNewLayoutsVersion = 15;

// Where the room order's count lies by format version; the room indexes
// (u32 each) follow it.
constexpr uint32_t RoomCountAt(uint8_t version)
{
    if (version < 8) return 44;
    if (version <= 9) return 100;
    if (version == 10) return 104;
    if (version == 11) return 112;
    if (version == 12) return 120;
    if (version == 13) return 124;
    return 128;
}
constexpr uint32_t GameSpeedAt(uint32_t roomCount) { return kGameSpeedBase + 4 * roomCount; }
}  // namespace Header

// The option chunk ("OPTN"), newer layout: a negative marker word, then the
// layout version.
namespace Options {
constexpr uint32_t kMarker = 0;  // i32; not negative: the older layout
constexpr uint32_t kLayoutVersion = 4;
constexpr uint32_t kReadableLayoutVersion = 2;
constexpr uint32_t kFlags = 8;  // u64
constexpr uint32_t kWindowColour = 20;
constexpr uint32_t kConstantCount = 60;
constexpr uint32_t kConstants = 64;  // kConstantCount records
constexpr uint32_t kConstantSize = 8;  // {name, value} string offsets
constexpr uint32_t kConstantValue = 4;
constexpr uint32_t kMinimumSize = 64;
}  // namespace Options

// An offset list (the payload of most asset chunks, and lists inside
// records): u32 count, then count u32 offsets.
namespace List {
constexpr uint32_t kCount = 0;
constexpr uint32_t kEntries = 4;
constexpr uint32_t kEntrySize = 4;
constexpr uint32_t EntryAt(uint32_t index) { return kEntries + kEntrySize * index; }
}  // namespace List

// A sound entry of "SOND" (one per sound asset, in index order).
namespace Sound {
constexpr uint32_t kName = 0;      // string offset
constexpr uint32_t kKind = 4;      // kStreamedKind: plays from its own file
constexpr uint32_t kFileName = 12;  // string offset, read for a streamed sound only
constexpr uint32_t kVolume = 20;   // f32
constexpr uint32_t kGroup = 28;    // i32 audio-group id; 0: the data file itself
constexpr uint32_t kAudioIndex = 32;  // i32 index among its group's "AUDO" entries
constexpr uint32_t kDuration = 36;  // f32 seconds
constexpr uint32_t kSize = 40;
constexpr uint32_t kStreamedKind = 100;
}  // namespace Sound

// An entry of "AUDO" (the data file's, or an audio-group file's first chunk):
// the byte length, then the encoded sound (WAV or Ogg Vorbis).
namespace AudioData {
constexpr uint32_t kLength = 0;
constexpr uint32_t kBytes = 4;
}  // namespace AudioData

// An audio-group entry of "AGRP" (group id = entry position).
namespace AudioGroup {
constexpr uint32_t kName = 0;      // string offset
constexpr uint32_t kFileName = 4;  // string offset: the group's file beside the data file
constexpr uint32_t kSize = 8;
}  // namespace AudioGroup

// A shader entry of "SHDR". Offsets count from the file start, 0 absent.
// Of the six further offsets, the first two name NUL-terminated GLSL 330
// sources (vertex, fragment) when this engine's writer made the entry.
namespace Shader {
constexpr uint32_t kName = 0;            // string offset
constexpr uint32_t kType = 4;            // bits 0..30 type; bit 31: extension block after the attributes
constexpr uint32_t kFurther = 8;         // 6 x u32
constexpr uint32_t kVertexGlsl = 8;      // string offset
constexpr uint32_t kFragmentGlsl = 12;   // string offset
constexpr uint32_t kVertexStage = 32;    // blob, or the compiler's error text when the pixel field is 0
constexpr uint32_t kPixelStage = 36;     // blob, or the error text when the vertex field is 0
constexpr uint32_t kAttributeCount = 40;  // i32
constexpr uint32_t kAttributes = 44;      // count x string offset
constexpr uint32_t kExtensionBit = 0x80000000u;
constexpr uint32_t kPairCount = 4;       // after the version: (u32 offset, i32 size) pairs
constexpr uint32_t kBlobHeaderSize = 52;  // a compiled stage blob's header
}  // namespace Shader

// An object entry of "OBJT".
namespace Object {
constexpr uint32_t kName = 0;
constexpr uint32_t kSprite = 4;
constexpr uint32_t kVisible = 8;
constexpr uint32_t kManaged = 12;
constexpr uint32_t kSolid = 16;
constexpr uint32_t kDepth = 20;
constexpr uint32_t kPersistent = 24;
constexpr uint32_t kParent = 28;
constexpr uint32_t kMask = 32;
// Before version 6 the event table follows here.
constexpr uint32_t kEventsBeforePhysics = 36;
// Physics fields, version 6 and later.
constexpr uint8_t kPhysicsVersion = 6;
constexpr uint32_t kUsesPhysics = 36;
constexpr uint32_t kSensor = 40;
constexpr uint32_t kShape = 44;
constexpr uint32_t kDensity = 48;  // f32
constexpr uint32_t kRestitution = 52;  // f32
constexpr uint32_t kGroup = 56;
constexpr uint32_t kLinearDamping = 60;  // f32
constexpr uint32_t kAngularDamping = 64;  // f32
constexpr uint32_t kPointCount = 68;
constexpr uint32_t kPoints = 72;  // before version 9
// Version 9 and later put three more fields before the points.
constexpr uint8_t kFrictionVersion = 9;
constexpr uint32_t kFriction = 72;  // f32
constexpr uint32_t kAwake = 76;
constexpr uint32_t kKinematic = 80;
constexpr uint32_t kPointsWithFriction = 84;
constexpr uint32_t kPointSize = 8;  // {f32 x, f32 y}
// After the points: an offset list by event type, each an offset list of
// event entries.
}  // namespace Object

// An event entry of an object: its number, then an offset list of actions.
namespace Event {
constexpr uint32_t kNumber = 0;
constexpr uint32_t kActions = 4;  // offset list inline
}  // namespace Event

// An action record; the engine reads only its code index.
namespace Action {
constexpr uint32_t kCodeIndex = 32;  // i32; negative: no code
constexpr uint32_t kSize = 36;
}  // namespace Action

// A room entry of "ROOM".
namespace Room {
constexpr uint32_t kName = 0;
constexpr uint32_t kCaption = 4;
constexpr uint32_t kWidth = 8;
constexpr uint32_t kHeight = 12;
constexpr uint32_t kSpeed = 16;
constexpr uint32_t kPersistent = 20;
constexpr uint32_t kCreationCode = 32;
// Low 16 bits: kFlag*; high 16 bits: the entry version.
constexpr uint32_t kFlags = 36;
constexpr uint32_t kFlagViewsEnabled = 0x1;
constexpr uint32_t kFlagClearViewports = 0x2;
constexpr uint32_t kFlagKeepDisplayBuffer = 0x4;
constexpr uint32_t kEntryVersionShift = 16;
// Offsets of offset lists.
constexpr uint32_t kBackgrounds = 40;
constexpr uint32_t kViews = 44;
constexpr uint32_t kInstances = 48;
constexpr uint32_t kTiles = 52;
constexpr uint32_t kCreationOrder = 56;  // entry version 4 and later: u32 count, count ids
constexpr int16_t kCreationOrderEntryVersion = 4;
// Physics world, version 6 and later.
constexpr uint32_t kPhysicsWorld = 60;
constexpr uint32_t kGravityX = 80;  // f32
constexpr uint32_t kGravityY = 84;  // f32
constexpr uint32_t kPixToMeters = 88;  // f32
// Offsets of the layer list (entry version 2 and later) and of the sequence
// list (3 and later).
constexpr uint32_t kLayers = 92;
constexpr uint32_t kSequences = 96;
constexpr int16_t kLayersEntryVersion = 2;
constexpr int16_t kSequencesEntryVersion = 3;
constexpr uint32_t kSize = 100;
}  // namespace Room

// A layer record of a room's layer list: fixed words, P effect-property
// entries of 12 bytes {type, name offset, value offset}, then the block of
// the layer's type.
namespace Layer {
constexpr uint32_t kName = 0;
constexpr uint32_t kId = 4;
constexpr uint32_t kType = 8;
constexpr uint32_t kDepth = 12;
constexpr uint32_t kX = 16;
constexpr uint32_t kY = 20;
constexpr uint32_t kHSpeed = 24;
constexpr uint32_t kVSpeed = 28;
constexpr uint32_t kVisible = 32;
constexpr uint32_t kEffectEnabled = 36;
constexpr uint32_t kEffectType = 40;
constexpr uint32_t kPropertyCount = 44;
constexpr uint32_t kProperties = 48;
constexpr uint32_t kPropertySize = 12;
constexpr int32_t kTypeBackground = 1;
constexpr int32_t kTypeInstances = 2;
constexpr int32_t kTypeAssets = 3;
constexpr int32_t kTypeTilemap = 4;
constexpr int32_t kTypeEffect = 6;
constexpr uint32_t kBackgroundSize = 40;
constexpr uint32_t kTileSize = 48;
constexpr uint32_t kSpriteSize = 44;
constexpr uint32_t kSequenceSize = 44;
constexpr uint32_t kParticleSize = 36;
constexpr uint32_t kTextSize = 80;
}  // namespace Layer

// A room view record: 14 i32 words.
namespace RoomView {
constexpr uint32_t kVisible = 0;
constexpr uint32_t kX = 4;
constexpr uint32_t kY = 8;
constexpr uint32_t kWidth = 12;
constexpr uint32_t kHeight = 16;
constexpr uint32_t kPortX = 20;
constexpr uint32_t kPortY = 24;
constexpr uint32_t kPortWidth = 28;
constexpr uint32_t kPortHeight = 32;
constexpr uint32_t kHBorder = 36;
constexpr uint32_t kVBorder = 40;
constexpr uint32_t kHSpeed = 44;
constexpr uint32_t kVSpeed = 48;
constexpr uint32_t kObject = 52;
constexpr uint32_t kSize = 56;
}  // namespace RoomView

// A placed-instance record of a room.
namespace PlacedInstance {
constexpr uint32_t kX = 0;
constexpr uint32_t kY = 4;
constexpr uint32_t kObject = 8;
constexpr uint32_t kId = 12;
constexpr uint32_t kCreationCode = 16;  // i32 code index; negative: none
constexpr uint32_t kXScale = 20;  // f32
constexpr uint32_t kYScale = 24;  // f32
constexpr uint32_t kImageSpeed = 28;  // f32
constexpr uint32_t kImageIndex = 32;
constexpr uint32_t kColour = 36;
constexpr uint32_t kAngle = 40;  // f32
constexpr uint32_t kPreCreationCode = 44;  // i32 code index; negative: none
constexpr uint32_t kSize = 48;
}  // namespace PlacedInstance

// A background (tileset) entry of "BGND".
namespace Background {
constexpr uint32_t kName = 0;
constexpr uint32_t kTransparent = 4;
constexpr uint32_t kSmooth = 8;
constexpr uint32_t kPreload = 12;
constexpr uint32_t kTexturePage = 16;  // offset of a "TPAG" entry; 0 none
constexpr uint32_t kTilesetVersion = 20;  // the tile fields follow from this version on
constexpr int32_t kTileFieldsVersion = 2;
constexpr uint32_t kTileWidth = 24;  // nine i32: width, height, h/v separator, border x/y, columns, frames, tiles
constexpr uint32_t kSpriteIndex = 60;
constexpr uint32_t kFrameLength = 64;  // i64 microseconds
constexpr uint32_t kFrames = 72;  // tile count x frame count u32
constexpr uint32_t kSize = 72;
}  // namespace Background

// A path entry of "PATH": name, kind, closed, precision, then the points.
namespace Path {
constexpr uint32_t kName = 0;
constexpr uint32_t kKind = 4;
constexpr uint32_t kClosed = 8;
constexpr uint32_t kPrecision = 12;
constexpr uint32_t kPointCount = 16;
constexpr uint32_t kPoints = 20;  // kPointCount records of {x, y, speed} f32
constexpr uint32_t kPointSize = 12;
}  // namespace Path

// A timeline entry of "TMLN": name, moment count, then {step, event record
// offset} per moment. The event record is an object event's.
namespace TimeLine {
constexpr uint32_t kName = 0;
constexpr uint32_t kMomentCount = 4;
constexpr uint32_t kMoments = 8;
constexpr uint32_t kMomentSize = 8;
constexpr uint32_t kMomentEvent = 4;
}  // namespace TimeLine

// A texture-page entry of "TPAG": eleven i16 fields, used in place. The
// chunk is a u32 count and that many entry offsets.
namespace TexturePage {
constexpr uint32_t kSourceX = 0;  // the image's pixels on the page
constexpr uint32_t kSourceY = 2;
constexpr uint32_t kSourceWidth = 4;
constexpr uint32_t kSourceHeight = 6;
constexpr uint32_t kTargetX = 8;  // the drawn rectangle inside the full image
constexpr uint32_t kTargetY = 10;
constexpr uint32_t kTargetWidth = 12;
constexpr uint32_t kTargetHeight = 14;
constexpr uint32_t kBoundingWidth = 16;  // the full, uncropped image
constexpr uint32_t kBoundingHeight = 18;
constexpr uint32_t kTextureNumber = 20;  // in the file the "TXTR" number; once loaded the texture index
constexpr uint32_t kSize = 22;
constexpr uint32_t kAlignment = 2;  // entries are read in place as 16-bit fields
}  // namespace TexturePage

// A sprite entry of "SPRT" (the chunk is a u32 count and that many entry
// offsets; 0 leaves the slot empty). A common header, then either the legacy
// layout (the word at kFrameCountOrMarker is the frame count; 0: the count
// follows in the next word) or, with kExtendedMarker there, the extended
// fields and a type block.
namespace Sprite {
constexpr uint32_t kName = 0;  // string offset
constexpr uint32_t kWidth = 4;
constexpr uint32_t kHeight = 8;
constexpr uint32_t kBoxLeft = 12;
constexpr uint32_t kBoxRight = 16;
constexpr uint32_t kBoxBottom = 20;
constexpr uint32_t kBoxTop = 24;
constexpr uint32_t kTransparent = 28;
constexpr uint32_t kSmooth = 32;
constexpr uint32_t kPreload = 36;
constexpr uint32_t kBoxMode = 40;
constexpr uint32_t kCollisionKind = 44;
constexpr uint32_t kOriginX = 48;
constexpr uint32_t kOriginY = 52;
constexpr uint32_t kFrameCountOrMarker = 56;
constexpr int32_t kExtendedMarker = -1;
constexpr uint32_t kLayoutVersion = 60;  // extended layout
constexpr uint32_t kType = 64;
constexpr uint32_t kSpeed = 68;  // f32
constexpr uint32_t kSpeedType = 72;
constexpr uint32_t kSequence = 76;  // version 2 and later
constexpr uint32_t kNineSlice = 80;  // version 3 and later
// Where the type block starts in the extended layout.
constexpr uint32_t TypeBlockAt(int32_t version) { return version <= 1 ? 76 : version == 2 ? 80 : 84; }
// The legacy frame list: after the count at 56, or after the one at 60.
constexpr uint32_t kLegacyFrames = 60;
constexpr uint32_t kNineSliceWords = 10;  // left, top, right, bottom, enabled, five tile modes
// Bytes of one stored mask over an inclusive box.
constexpr uint64_t MaskSize(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    const int64_t rows = static_cast<int64_t>(bottom) - top + 1;
    const int64_t columns = static_cast<int64_t>(right) - left + 1;
    return rows <= 0 || columns <= 0 ? 0 : static_cast<uint64_t>(rows) * static_cast<uint64_t>((columns + 7) >> 3);
}
}  // namespace Sprite

// The embedded images ("EMBI"): u32 version, u32 count, then count pairs
// {name string offset, texture-page entry offset}.
namespace EmbeddedImage {
constexpr uint32_t kVersion = 0;
constexpr uint32_t kCount = 4;
constexpr uint32_t kFirst = 8;
constexpr uint32_t kName = 0;
constexpr uint32_t kEntry = 4;
constexpr uint32_t kSize = 8;
constexpr uint32_t kSupportedVersion = 1;
}  // namespace EmbeddedImage

// A texture entry of "TXTR".
namespace Texture {
constexpr uint32_t kFlags = 0;
constexpr uint32_t kMipLevels = 4;
constexpr uint32_t kImageSize = 8;
constexpr uint32_t kWidth = 12;
constexpr uint32_t kHeight = 16;
constexpr uint32_t kPageNumber = 20;  // inside the page's texture group
constexpr uint32_t kImage = 24;  // offset of the image bytes; 0: loaded later
constexpr uint32_t kSize = 28;
}  // namespace Texture

// A code entry of "CODE". Both layouts start with the name and the length in
// bytes; the older one has the code right after them.
namespace Code {
constexpr uint32_t kName = 0;
constexpr uint32_t kLength = 4;
constexpr uint32_t kOldCode = 8;
// Newer layout: the code lies elsewhere in the chunk, at the entry's
// position field + the signed offset stored there.
constexpr uint32_t kPosition = 12;
constexpr uint32_t kShared = 16;  // non-zero: the bytes belong to another entry
constexpr uint32_t kNewSize = 20;
}  // namespace Code

// A function record of "FUNC" (the newer layout puts a u32 count first).
namespace Function {
constexpr uint32_t kNewFirstRecord = 4;
constexpr uint32_t kName = 0;
constexpr uint32_t kUses = 4;
constexpr uint32_t kFirstUse = 8;
constexpr uint32_t kSize = 12;
}  // namespace Function

// "VARI". The newer layout starts with the global and instance counts and
// a third word, and its records carry a scope and an id before the uses.
namespace Variable {
constexpr uint32_t kGlobalCount = 0;
constexpr uint32_t kInstanceCount = 4;
constexpr uint32_t kNewFirstRecord = 12;
constexpr uint32_t kName = 0;
constexpr uint32_t kOldUses = 4;
constexpr uint32_t kOldFirstUse = 8;
constexpr uint32_t kOldSize = 12;
constexpr uint32_t kNewScope = 4;
constexpr uint32_t kNewId = 8;
constexpr uint32_t kNewUses = 12;
constexpr uint32_t kNewFirstUse = 16;
constexpr uint32_t kNewSize = 20;
// A shorter chunk holds no names.
constexpr uint32_t kMinimumSize = 32;
}  // namespace Variable

// A font entry of "FONT" (the chunk is a u32 count and that many entry
// offsets; 0 leaves the slot empty). Format version 17 and later of the
// header; older entries hold the size as an i32 and their glyph count at 40.
namespace Font {
constexpr uint8_t kCurrentFormat = 17;
constexpr uint32_t kName = 0;      // string offset
constexpr uint32_t kTypeface = 4;  // string offset; 0 none
constexpr uint32_t kSize = 8;      // f32 (negative: its absolute value); before 17 an i32
constexpr uint32_t kBold = 12;
constexpr uint32_t kItalic = 16;
constexpr uint32_t kRange = 20;  // bits 0-15 first character, 16-23 character set, 24-31 antialiasing + 1
constexpr uint32_t kLast = 24;
constexpr uint32_t kPageEntry = 28;  // offset of a texture-page entry; 0 none
constexpr uint32_t kXScale = 32;     // f32
constexpr uint32_t kYScale = 36;     // f32
constexpr uint32_t kAscenderOffset = 40;
constexpr uint32_t kAscender = 44;
constexpr uint32_t kSdfSpread = 48;   // above 0: drawn from distance fields
constexpr uint32_t kLineHeight = 52;  // 0: the greatest glyph height
constexpr uint32_t kGlyphCount = 56;  // then the glyph offsets
constexpr uint32_t kOldGlyphCount = 40;
// A glyph record: nine u16/i16 fields (character, x, y, w, h, shift, offset,
// y offset, kerning count), then that many {i16 previous, i16 amount}.
constexpr uint32_t kGlyphSize = 18;
constexpr uint32_t kKerningCount = 16;
constexpr uint32_t kPairSize = 4;
constexpr uint32_t kGlyphAlignment = 2;  // read in place as 16-bit fields
}  // namespace Font

}  // namespace DataLayout
