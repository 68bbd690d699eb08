// Writes game data files: "FORM" and its chunks, from small fixtures for the
// tests up to the client's own file. Any chunk can be left out, replaced or
// damaged after the build, and the container length can be made wrong, so a
// test can show each failure of the reader.
//
// The scripts are one list: each entry is one code entry of "CODE" (its code
// index is its position), one row of the compiled-script table (same
// position) and, when it is a script asset, one record of "SCPT" pointing at
// that code index. The compiled code and the data file are built from the
// same list and never disagree.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace brennik::datafile {

struct HeaderFields {
    uint8_t quiet = 0;
    uint8_t version = 15;  // 15 and above: the newer FUNC, VARI and CODE layouts
    std::string configName;  // "" writes offset 0 ("Default")
    std::string gameName = "Brennik";
    std::string caption = "Brennik";  // "" writes offset 0
    uint32_t lastInstanceId = 100000;
    uint32_t secondIdCounter = 10000000;
    uint32_t gameId = 0;
    int32_t windowWidth = 640;
    int32_t windowHeight = 480;
    uint32_t infoFlags = 0;
    uint64_t optionFlags = 0;  // version 8 and above; bit 57 asks for collision pairs
    int64_t gamepadOptions = -1;
    std::vector<int32_t> roomOrder;
    float gameSpeed = 60.0f;
};

struct ScriptEntry {
    std::string rowName;     // the compiled function's full name, also the code entry's name
    std::string scriptName;  // the "SCPT" name; "" for code that is no script asset (events)
    bool constructor = false;
    bool globalInit = false;  // listed in "GLOB"
};

// An object entry of "OBJT". Each event names the code entry (script list
// row) its one action runs, or -1 for an event without code.
struct ObjectEvent {
    int32_t type;
    int32_t number;
    int32_t codeRow = -1;
};

struct ObjectEntry {
    std::string name{};  // "" writes offset 0
    int32_t sprite = -1;
    bool visible = true;
    bool managed = false;
    bool solid = false;
    int32_t depth = 0;
    bool persistent = false;
    int32_t parent = -1;
    int32_t mask = -1;
    bool usesPhysics = false;
    float friction = 0.2f;
    std::vector<std::pair<float, float>> shapePoints{};
    std::vector<ObjectEvent> events{};
};

struct RoomViewEntry {
    bool enabled = false;
    int32_t x = 0, y = 0, w = 640, h = 480;
    int32_t portX = 0, portY = 0, portW = 640, portH = 480;
    int32_t hborder = 32, vborder = 32, hspeed = -1, vspeed = -1;
    int32_t object = -1;
};

struct PlacedInstanceEntry {
    int32_t x = 0;
    int32_t y = 0;
    int32_t object = 0;
    int32_t id = 0;
    int32_t creationCode = -1;
    float xscale = 1.0f;
    float yscale = 1.0f;
    float imageSpeed = 1.0f;
    int32_t imageIndex = 0;
    uint32_t colour = 0xFFFFFFFFu;
    float angle = 0.0f;
    int32_t preCreationCode = -1;
};

// A room layer record (room entry version 2 and later).
struct LayerEffectProperty {
    int32_t type = 0;  // 0 number, 1 colour, 2 sampler
    std::string name{};
    std::string value{};
    bool noValue = false;  // value offset 0
};

// An asset element record: for every kind but tiles word 0 is the name's
// offset (written from `name`), followed by `words`; a text record also gets
// its text's offset at word 10.
struct LayerAssetRecord {
    std::string name{};
    std::vector<uint32_t> words{};
    std::string text{};
};

struct LayerEntry {
    std::string name{};
    int32_t id = 0;
    int32_t type = 2;  // 1 background, 2 instances, 3 assets, 4 tilemap, 6 effect
    int32_t depth = 0;
    float x = 0.0f, y = 0.0f, hspeed = 0.0f, vspeed = 0.0f;
    bool visible = true;
    bool effectEnabled = true;
    std::string effectType{};  // empty: offset 0
    std::vector<LayerEffectProperty> properties{};
    // Type blocks.
    std::vector<uint32_t> background{};  // 10 words
    std::vector<int32_t> instances{};
    std::vector<LayerAssetRecord> tiles{}, sprites{}, sequences{}, particles{}, texts{};
    int32_t tileset = 0;
    int32_t tilemapWidth = 0, tilemapHeight = 0;
    std::vector<uint8_t> tileStream{};  // written as it is, after w and h
};

// Packs tile words into the run-length stream the room loader reads: runs
// of equal words as run packets, the rest as literal packets.
std::vector<uint8_t> EncodeTileStream(const std::vector<uint32_t>& cells);

struct RoomEntry {
    std::string name{};
    std::string caption{};
    int32_t width = 640;
    int32_t height = 480;
    int32_t speed = 30;
    bool persistent = false;
    int32_t creationCode = -1;
    uint16_t flags = 0;  // 1 views enabled, 2 clear view ports, 4 keep the display buffer
    int16_t entryVersion = 1;
    std::vector<RoomViewEntry> views{};
    std::vector<PlacedInstanceEntry> instances{};
    std::vector<int32_t> creationOrder{};  // entry version 4 and later
    std::vector<LayerEntry> layers{};  // entry version 2 and later
    std::vector<int32_t> sequences{};  // entry version 3 and later
    bool physicsWorld = false;
    float gravityX = 0.0f;
    float gravityY = 10.0f;
    float pixToMeters = 0.1f;
};

// A tileset ("BGND" entry). Tile fields are written from tileset version 2.
struct TileSetEntry {
    std::string name{};
    bool transparent = false;
    bool smooth = false;
    bool preload = false;
    int32_t pageEntry = -1;  // a texture-page entry index; -1 none
    int32_t tilesetVersion = 2;
    int32_t tileWidth = 16, tileHeight = 16, hSeparator = 0, vSeparator = 0, borderX = 2, borderY = 2;
    int32_t columns = 1, frameCount = 1, tileCount = 1;
    int32_t sprite = -1;
    int64_t frameLength = 66666;
    std::vector<uint32_t> frames{};  // tileCount x frameCount words; missing ones written 0
};

// A path ("PATH" entry): points are {x, y, speed}.
struct PathEntry {
    std::string name{};
    int32_t kind = 0;
    bool closed = false;
    int32_t precision = 4;
    std::vector<std::array<float, 3>> points{};
};

// A timeline ("TMLN" entry): moments as {step, code row (-1: no code)}.
struct TimeLineEntry {
    std::string name{};
    std::vector<std::pair<int32_t, int32_t>> moments{};
};

// The fields of a texture-page entry, in file order.
struct TexturePageEntryFields {
    int16_t sourceX = 0;
    int16_t sourceY = 0;
    int16_t sourceWidth = 0;
    int16_t sourceHeight = 0;
    int16_t targetX = 0;
    int16_t targetY = 0;
    int16_t targetWidth = 0;
    int16_t targetHeight = 0;
    int16_t boundingWidth = 0;
    int16_t boundingHeight = 0;
    int16_t texture = 0;  // the "TXTR" number
};

// A sound asset ("SOND"); its data is an "AUDO" entry of its group.
struct SoundEntry {
    std::string name;
    uint32_t kind = 101;
    std::string fileName;  // written for a streamed sound (kind 100) only
    float volume = 1.0f;
    int32_t group = 0;
    int32_t audioIndex = -1;
    float duration = 0.0f;
};

// A sprite ("SPRT"). Legacy entries carry only the frame list and masks
// (legacyZeroCount writes the count 0 at 56 and the real one after it);
// extended entries of layout version 1 to 3 carry the type, speed, and by
// version a sequence and a nine-slice block.
struct SpriteEntry {
    std::string name;
    int32_t width = 1, height = 1;
    int32_t boxLeft = 0, boxRight = 0, boxBottom = 0, boxTop = 0;
    bool transparent = true, smooth = false, preload = true;
    int32_t boxMode = 0;
    int32_t collisionKind = 1;
    int32_t originX = 0, originY = 0;
    bool legacy = false;
    bool legacyZeroCount = false;
    int32_t version = 3;
    int32_t type = 0;  // 0 bitmap, 1 and 3 vector, 2 skeleton
    float speed = 30.0f;
    int32_t speedType = 0;
    // Texture-page entry indexes, -1 for a missing frame (offset 0). For a
    // skeleton they are its atlas pages; for vectors the texture list.
    std::vector<int32_t> frames{};
    // Each mask as bits over the box, rows from the top, MSB leftmost.
    std::vector<std::vector<uint8_t>> masks{};
    bool hasSequence = false;
    bool hasNineSlice = false;
    int32_t nineSlice[10] = {};  // left, top, right, bottom, enabled, five tile modes
    int32_t vectorVersion = 8;
    int32_t skeletonVersion = 2;
};

// A shader asset ("SHDR"). GLSL sources (both or neither) are what this
// engine runs; each stage field holds a compiled blob (header, no tables,
// dummy bytecode), the compiler's error text, or nothing.
struct ShaderEntryFields {
    enum Stage { STAGE_NONE, STAGE_BLOB, STAGE_TEXT };
    std::string name;
    uint32_t type = 2;
    std::string vertexGlsl, fragmentGlsl;  // "" leaves the offset 0
    Stage vertex = STAGE_BLOB, pixel = STAGE_BLOB;
    std::string vertexText, pixelText;  // for STAGE_TEXT
    std::vector<std::string> attributes;
    bool extension = false;  // sets bit 31 of the type and writes the block
    int32_t extensionVersion = 1;
    int32_t pairSizes[4] = {4, 8, 0, 4};  // each pair names this many bytes of the chunk
};

// A font ("FONT"): header fields and glyph records with their kerning pairs
// {previous character, amount}. The entry layout follows the header's format
// version: 17 and later carry the float size, ascender fields, SDF spread
// and line height; older ones an integer size and the glyph count at 40.
struct FontGlyphFields {
    uint16_t character = 0;
    int16_t x = 0, y = 0, w = 0, h = 0;
    int16_t shift = 0, offset = 0, yOffset = 0;
    std::vector<std::pair<int16_t, int16_t>> kerning{};
};

struct FontEntryFields {
    std::string name;
    std::string typeface;  // "" writes offset 0
    float size = 12.0f;
    bool bold = false, italic = false;
    uint16_t first = 32;
    uint8_t charset = 0;
    uint8_t antialias = 0;  // stored as the level plus one; 0 none
    uint32_t last = 127;
    int32_t pageEntry = -1;  // texture-page entry index; -1 none
    float xScale = 1.0f, yScale = 1.0f;
    int32_t ascenderOffset = 0, ascender = 0;
    int32_t sdfSpread = 0;
    int32_t lineHeight = 0;
    std::vector<FontGlyphFields> glyphs{};
};

// Where the chunk lies in the built file, for a damage callback.
struct ChunkPlace {
    uint32_t header;   // offset of the tag
    uint32_t payload;  // offset of the payload
    uint32_t length;
};

class DataFileWriter {
public:
    HeaderFields header;

    // The one list of code (see above); returns the entry's row / code index.
    int32_t AddScript(const ScriptEntry& entry);
    const std::vector<ScriptEntry>& Scripts() const { return m_scripts; }
    // The compiled-script table's row names, in row order.
    std::vector<std::string> CompiledRowNames() const;
    // Writes "GLOB" in this order of rows instead of the list's order of the
    // entries marked globalInit.
    void SetGlobalInitOrder(const std::vector<int32_t>& rows) { m_globalInitOrder = rows; m_hasGlobalInitOrder = true; }

    // Uses inside a code entry's bytecode, bound by "FUNC" and "VARI".
    // A call of the function (or, asValue, a push of it as a function value).
    void AddFunctionUse(int32_t codeRow, const std::string& function, bool asValue = false);
    // A push of the variable; kindBits go to the top 5 bits of the use word.
    void AddVariableUse(int32_t codeRow, const std::string& variable, uint32_t kindBits = 0xA0000000);
    // A variable named in "VARI" without uses.
    void AddVariableName(const std::string& variable);
    // Raw instruction words appended to a code entry.
    void AddCodeWords(int32_t codeRow, const std::vector<uint32_t>& words);
    // Header counts of the newer "VARI" layout.
    void SetVariableCounts(uint32_t globals, uint32_t instances);

    // A texture page ("TXTR" entry) with its image bytes (none: loaded
    // later), in any format the engine reads ("RAW ", PNG, "fioq"...); its
    // "TXTR" number. Mip levels and the page number inside its group are
    // kept with the page.
    int32_t AddTexture(int32_t width, int32_t height, const std::vector<uint8_t>& image, uint32_t flags = 0,
                       int32_t mipLevels = 0, int32_t pageNumber = 0);
    // A texture-page entry ("TPAG"), 22 bytes: an image's rectangle on the
    // page with its crop offsets and uncropped size; its position in the chunk.
    int32_t AddTexturePageEntry(const TexturePageEntryFields& entry);
    // An entry naming only a texture number (every rectangle 0).
    int32_t AddTexturePageEntry(int16_t textureNumber);
    // The chunk offset of a texture-page entry, for chunks that refer to one.
    static uint32_t TexturePageEntryLocal(int32_t count, int32_t index);
    // An embedded image ("EMBI"): a name and a texture-page entry (-1 none).
    void AddEmbeddedImage(const std::string& name, int32_t entryIndex);
    // The "EMBI" version written (1 unless a test asks for another).
    void SetEmbeddedImageVersion(uint32_t version) { m_embeddedVersion = version; }

    // The option chunk (newer layout, version 2).
    void SetOptions(uint64_t flags, uint32_t windowColour = 0xFFFFFF,
                    const std::vector<std::pair<std::string, std::string>>& constants = {});

    // Object and room entries; once one is added the chunk is written from
    // them (an empty raw chunk of the tag is then left out).
    int32_t AddObject(const ObjectEntry& entry);
    // An index with no entry (offset 0).
    void AddObjectGap();
    int32_t AddRoom(const RoomEntry& entry);
    void AddRoomGap();  // an index with no entry (offset 0)

    // Tilesets, paths and timelines; once one is added its chunk is written
    // from them. Gaps are indexes with no entry.
    int32_t AddTileSet(const TileSetEntry& entry);
    void AddTileSetGap();
    int32_t AddPath(const PathEntry& entry);
    void AddPathGap();
    int32_t AddTimeLine(const TimeLineEntry& entry);
    void AddTimeLineGap();

    // Sounds, the data file's own sound data and the audio groups; once one
    // is added its chunk is written from them (the empty raw chunk is left out).
    int32_t AddSound(const SoundEntry& entry);
    void AddSoundGap();  // an index with no entry (offset 0)
    // An "AUDO" entry of group 0; returns its audio index.
    int32_t AddAudioData(const std::vector<uint8_t>& encoded);
    void AddAudioDataGap();
    int32_t AddAudioGroup(const std::string& name, const std::string& fileName);

    // Sprites; once one is added "SPRT" is written from them.
    int32_t AddSprite(const SpriteEntry& entry);
    void AddSpriteGap();  // an index with no entry (offset 0)
    // Fonts; once one is added "FONT" is written from them.
    int32_t AddFont(const FontEntryFields& entry);
    void AddFontGap();
    // The three shaders SDF text draws with ("__kv_sdf_shader",
    // "__kv_sdf_effect_shader", "__kv_sdf_blur_shader"), GLSL 330.
    void AddSdfShaders();
    // Shader assets; once one is added "SHDR" is written from them.
    int32_t AddShader(const ShaderEntryFields& entry);
    void AddShaderGap();

    // A chunk of any tag with a raw payload, written before "STRG" in the
    // order added. Raw payloads may name strings: Text() gives the offset
    // placeholder to patch in with PatchString.
    void AddRawChunk(const std::string& tag, const std::vector<uint8_t>& payload);
    // Tags of later issues' chunks written empty-but-valid (count 0) so the
    // file looks like a whole game.
    void AddEmptyAssetChunks();

    // Leaves a chunk out.
    void Omit(const std::string& tag);
    // Changes the built file: called with the file and the chunk's place.
    void Damage(const std::string& tag, std::function<void(std::vector<uint8_t>&, const ChunkPlace&)> damage);
    // Added to the container length field (-1: one byte short).
    void SetFormLengthDelta(int32_t delta) { m_formDelta = delta; }

    std::vector<uint8_t> Build() const;
    bool WriteFile(const std::string& path, std::string* error = nullptr) const;

    // Places of the chunks in the last built file.
    const std::map<std::string, ChunkPlace>& Places() const { return m_places; }

private:
    struct Use {
        std::string name;
        int32_t row;
        uint32_t wordIndex;  // index of the instruction word in the row's code
        bool asValue;
        uint32_t kindBits;
    };
    std::vector<ScriptEntry> m_scripts;
    std::vector<int32_t> m_globalInitOrder;
    bool m_hasGlobalInitOrder = false;
    std::vector<std::vector<uint32_t>> m_code;
    std::vector<Use> m_functionUses;
    std::vector<Use> m_variableUses;
    std::vector<std::string> m_variableNames;
    uint32_t m_variableGlobals = 0;
    uint32_t m_variableInstances = 2;
    struct Texture {
        int32_t width;
        int32_t height;
        std::vector<uint8_t> image;
        uint32_t flags;
        int32_t mipLevels;
        int32_t pageNumber;
    };
    std::vector<Texture> m_textures;
    std::vector<TexturePageEntryFields> m_texturePages;
    std::vector<std::pair<std::string, int32_t>> m_embeddedImages;
    uint32_t m_embeddedVersion = 1;
    bool m_hasOptions = false;
    uint64_t m_optionFlags = 0;
    uint32_t m_windowColour = 0xFFFFFF;
    std::vector<std::pair<std::string, std::string>> m_constants;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> m_raw;
    std::vector<std::pair<bool, ObjectEntry>> m_objects;  // false: a gap
    std::vector<RoomEntry> m_rooms;
    std::vector<bool> m_roomGaps;
    std::vector<std::pair<bool, TileSetEntry>> m_tileSets;  // false: a gap
    std::vector<std::pair<bool, PathEntry>> m_paths;
    std::vector<std::pair<bool, TimeLineEntry>> m_timeLines;
    std::vector<std::pair<bool, SpriteEntry>> m_sprites;  // false: a gap
    std::vector<std::pair<bool, ShaderEntryFields>> m_shaders;  // false: a gap
    std::vector<std::pair<bool, FontEntryFields>> m_fonts;      // false: a gap
    std::vector<std::pair<bool, SoundEntry>> m_sounds;             // false: a gap
    std::vector<std::pair<bool, std::vector<uint8_t>>> m_audioData;  // false: a gap
    std::vector<std::pair<std::string, std::string>> m_audioGroups;
    std::vector<std::string> m_omit;
    std::vector<std::pair<std::string, std::function<void(std::vector<uint8_t>&, const ChunkPlace&)>>> m_damage;
    int32_t m_formDelta = 0;
    mutable std::map<std::string, ChunkPlace> m_places;
};

// An audio-group file: a "FORM" whose first chunk is the group's "AUDO"
// (entry offsets from the start of the file; an empty entry is offset 0).
std::vector<uint8_t> AudioGroupFile(const std::vector<std::vector<uint8_t>>& sounds);

// The default game: a header, options, a few scripts with global
// initialisation code that calls built-ins and names variables, textures and
// the empty asset chunks. The client's run command and the tests start on it.
DataFileWriter DataFile_DefaultGame();

// The sources of the three SDF text shaders AddSdfShaders writes (name,
// vertex GLSL, fragment GLSL), in the order written: plain, effects, blur.
struct SdfShaderSource {
    const char* name;
    const char* vertexGlsl;
    const char* fragmentGlsl;
};
const SdfShaderSource* DataFileWriter_SdfShaders();
constexpr int kSdfShaderCount = 3;

}  // namespace brennik::datafile
