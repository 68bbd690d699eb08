#include "datafile_writer.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>

#include "data/data_file/data_file_layout.h"

namespace brennik::datafile {

namespace {

namespace L = DataLayout;
namespace H = DataLayout::Header;

struct Fixup {
    enum Kind { String, Local } kind;
    uint32_t position;  // in the chunk's payload
    std::string text;   // String: the text
    std::string chunk;  // Local: the chunk whose payload the offset is in
    uint32_t local;     // Local: the offset in that payload
};

struct Chunk {
    std::string tag;
    std::vector<uint8_t> bytes;
    std::vector<Fixup> fixups;

    uint32_t Size() const { return static_cast<uint32_t>(bytes.size()); }
    void U32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void U64(uint64_t v)
    {
        U32(static_cast<uint32_t>(v));
        U32(static_cast<uint32_t>(v >> 32));
    }
    void F32(float v)
    {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        U32(bits);
    }
    void Zeros(size_t n) { bytes.insert(bytes.end(), n, 0); }
    void PutU32(uint32_t at, uint32_t v)
    {
        if (bytes.size() < at + 4) bytes.resize(at + 4, 0);
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
    }
    void PutU64(uint32_t at, uint64_t v)
    {
        PutU32(at, static_cast<uint32_t>(v));
        PutU32(at + 4, static_cast<uint32_t>(v >> 32));
    }
    void PutF32(uint32_t at, float v)
    {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        PutU32(at, bits);
    }
    // A string offset: 0 for "" when allowEmpty is false.
    void StringAt(uint32_t at, const std::string& text, bool zeroWhenEmpty = false)
    {
        PutU32(at, 0);
        if (zeroWhenEmpty && text.empty()) return;
        fixups.push_back(Fixup{Fixup::String, at, text, "", 0});
    }
    void String(const std::string& text, bool zeroWhenEmpty = false)
    {
        uint32_t at = Size();
        U32(0);
        StringAt(at, text, zeroWhenEmpty);
    }
    void LocalAt(uint32_t at, const std::string& chunk, uint32_t local)
    {
        PutU32(at, 0);
        fixups.push_back(Fixup{Fixup::Local, at, "", chunk, local});
    }
};

}  // namespace

int32_t DataFileWriter::AddScript(const ScriptEntry& entry)
{
    m_scripts.push_back(entry);
    m_code.emplace_back();
    return static_cast<int32_t>(m_scripts.size()) - 1;
}

std::vector<std::string> DataFileWriter::CompiledRowNames() const
{
    std::vector<std::string> names;
    for (const ScriptEntry& s : m_scripts) names.push_back(s.rowName);
    return names;
}

void DataFileWriter::AddFunctionUse(int32_t row, const std::string& function, bool asValue)
{
    auto& code = m_code.at(static_cast<size_t>(row));
    auto word = static_cast<uint32_t>(code.size());
    // call (0xD9) with an int32 operand, or the function-reference push.
    code.push_back(asValue ? 0xFF02FFF5u : 0xD9020000u);
    code.push_back(0);
    m_functionUses.push_back(Use{function, row, word, asValue, 0});
}

void DataFileWriter::AddVariableUse(int32_t row, const std::string& variable, uint32_t kindBits)
{
    auto& code = m_code.at(static_cast<size_t>(row));
    auto word = static_cast<uint32_t>(code.size());
    code.push_back(0xC005FFFFu);  // push of a variable of self
    code.push_back(0);
    m_variableUses.push_back(Use{variable, row, word, false, kindBits & 0xF8000000u});
    AddVariableName(variable);
}

void DataFileWriter::AddVariableName(const std::string& variable)
{
    if (std::find(m_variableNames.begin(), m_variableNames.end(), variable) == m_variableNames.end())
        m_variableNames.push_back(variable);
}

void DataFileWriter::AddCodeWords(int32_t row, const std::vector<uint32_t>& words)
{
    auto& code = m_code.at(static_cast<size_t>(row));
    code.insert(code.end(), words.begin(), words.end());
}

void DataFileWriter::SetVariableCounts(uint32_t globals, uint32_t instances)
{
    m_variableGlobals = globals;
    m_variableInstances = instances;
}

int32_t DataFileWriter::AddTexture(int32_t width, int32_t height, const std::vector<uint8_t>& image, uint32_t flags,
                                   int32_t mipLevels, int32_t pageNumber)
{
    m_textures.push_back(Texture{width, height, image, flags, mipLevels, pageNumber});
    return static_cast<int32_t>(m_textures.size()) - 1;
}

int32_t DataFileWriter::AddTexturePageEntry(const TexturePageEntryFields& entry)
{
    m_texturePages.push_back(entry);
    return static_cast<int32_t>(m_texturePages.size()) - 1;
}

int32_t DataFileWriter::AddTexturePageEntry(int16_t textureNumber)
{
    TexturePageEntryFields entry;
    entry.texture = textureNumber;
    return AddTexturePageEntry(entry);
}

uint32_t DataFileWriter::TexturePageEntryLocal(int32_t count, int32_t index)
{
    return 4 + 4 * static_cast<uint32_t>(count) + DataLayout::TexturePage::kSize * static_cast<uint32_t>(index);
}

void DataFileWriter::AddEmbeddedImage(const std::string& name, int32_t entryIndex)
{
    m_embeddedImages.emplace_back(name, entryIndex);
}

void DataFileWriter::SetOptions(uint64_t flags, uint32_t windowColour,
                                const std::vector<std::pair<std::string, std::string>>& constants)
{
    m_hasOptions = true;
    m_optionFlags = flags;
    m_windowColour = windowColour;
    m_constants = constants;
}

void DataFileWriter::AddRawChunk(const std::string& tag, const std::vector<uint8_t>& payload)
{
    m_raw.emplace_back(tag, payload);
}

void DataFileWriter::AddEmptyAssetChunks()
{
    const std::vector<uint8_t> empty = {0, 0, 0, 0};
    for (const char* tag : {"SOND", "AGRP", "SPRT", "BGND", "PATH", "SHDR", "FONT", "TMLN", "OBJT", "ROOM", "TGIN",
                            "AUDO", "ACRV", "SEQN", "FEDS", "PSEM", "PSYS", "EXTN"})
        AddRawChunk(tag, empty);
    // No languages: a word not read, then 0 languages and 0 entries.
    AddRawChunk("LANG", std::vector<uint8_t>(12, 0));
    // Asset tags of version 1 with no tag names and no tagged assets.
    AddRawChunk("TAGS", {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    // The embedded images start with their version (1), then the count.
    AddRawChunk("EMBI", {1, 0, 0, 0, 0, 0, 0, 0});
}

int32_t DataFileWriter::AddObject(const ObjectEntry& entry)
{
    m_objects.emplace_back(true, entry);
    return static_cast<int32_t>(m_objects.size()) - 1;
}

int32_t DataFileWriter::AddSound(const SoundEntry& entry)
{
    m_sounds.emplace_back(true, entry);
    return static_cast<int32_t>(m_sounds.size()) - 1;
}

int32_t DataFileWriter::AddSprite(const SpriteEntry& entry)
{
    m_sprites.emplace_back(true, entry);
    return static_cast<int32_t>(m_sprites.size()) - 1;
}

void DataFileWriter::AddSpriteGap() { m_sprites.emplace_back(false, SpriteEntry{}); }

int32_t DataFileWriter::AddFont(const FontEntryFields& entry)
{
    m_fonts.emplace_back(true, entry);
    return static_cast<int32_t>(m_fonts.size()) - 1;
}

void DataFileWriter::AddFontGap() { m_fonts.emplace_back(false, FontEntryFields{}); }

namespace {

// The SDF text shaders: the glyph pages hold distances (0.5 on the edge) in
// alpha; each shader turns them back into coverage around its thresholds.
constexpr const char* kSdfVertex = R"(#version 330 core
uniform mat4 bk_Matrices[5];
in vec3 POSITION;
in vec4 COLOR;
in vec2 TEXCOORD0;
out vec4 v_colour;
out vec2 v_uv;
void main()
{
    gl_Position = bk_Matrices[4] * vec4(POSITION, 1.0);
    v_colour = COLOR;
    v_uv = TEXCOORD0;
}
)";

constexpr const char* kSdfPlain = R"(#version 330 core
uniform sampler2D bk_BaseTexture;
uniform vec2 bk_SDF_Dist_UV;
in vec4 v_colour;
in vec2 v_uv;
out vec4 o_colour;
void main()
{
    float d = texture(bk_BaseTexture, v_uv).a;
    // The field's change across one screen pixel: texture coordinates per
    // pixel times the field's change per unit of texture coordinate.
    float w = max(length(fwidth(v_uv) * bk_SDF_Dist_UV), 0.0001);
    o_colour = vec4(v_colour.rgb, v_colour.a * smoothstep(0.5 - w, 0.5 + w, d));
}
)";

constexpr const char* kSdfEffect = R"(#version 330 core
uniform sampler2D bk_BaseTexture;
uniform vec2 bk_SDF_Dist_UV;
uniform float bk_SDF_DrawGlow;
uniform vec2 bk_SDF_Glow_MinMax;
uniform vec4 bk_SDF_Glow_Col;
uniform float bk_SDF_DrawOutline;
uniform float bk_SDF_Outline_Thresh;
uniform vec4 bk_SDF_Outline_Col;
uniform float bk_SDF_Core_Thresh;
uniform vec4 bk_SDF_Core_Col;
in vec4 v_colour;
in vec2 v_uv;
out vec4 o_colour;
void main()
{
    float d = texture(bk_BaseTexture, v_uv).a;
    // The field's change across one screen pixel: texture coordinates per
    // pixel times the field's change per unit of texture coordinate.
    float w = max(length(fwidth(v_uv) * bk_SDF_Dist_UV), 0.0001);
    vec4 c = vec4(0.0);
    if (bk_SDF_DrawGlow > 0.5) {
        float g = smoothstep(bk_SDF_Glow_MinMax.x, bk_SDF_Glow_MinMax.y, d);
        c = vec4(bk_SDF_Glow_Col.rgb, bk_SDF_Glow_Col.a * g);
    }
    if (bk_SDF_DrawOutline > 0.5) {
        float o = smoothstep(bk_SDF_Outline_Thresh - w, bk_SDF_Outline_Thresh + w, d);
        c = mix(c, bk_SDF_Outline_Col, o);
    }
    float core = smoothstep(bk_SDF_Core_Thresh - w, bk_SDF_Core_Thresh + w, d);
    c = mix(c, bk_SDF_Core_Col * v_colour, core);
    o_colour = c;
}
)";

constexpr const char* kSdfBlur = R"(#version 330 core
uniform sampler2D bk_BaseTexture;
uniform vec2 bk_SDF_Blur_MinMax;
uniform vec4 bk_SDF_Blur_Col;
in vec4 v_colour;
in vec2 v_uv;
out vec4 o_colour;
void main()
{
    float d = texture(bk_BaseTexture, v_uv).a;
    float a = smoothstep(bk_SDF_Blur_MinMax.x, bk_SDF_Blur_MinMax.y, d);
    o_colour = vec4(bk_SDF_Blur_Col.rgb, bk_SDF_Blur_Col.a * v_colour.a * a);
}
)";

constexpr SdfShaderSource kSdfShaders[kSdfShaderCount] = {{"__kv_sdf_shader", kSdfVertex, kSdfPlain},
                                                          {"__kv_sdf_effect_shader", kSdfVertex, kSdfEffect},
                                                          {"__kv_sdf_blur_shader", kSdfVertex, kSdfBlur}};

}  // namespace

const SdfShaderSource* DataFileWriter_SdfShaders() { return kSdfShaders; }

void DataFileWriter::AddSdfShaders()
{
    for (const SdfShaderSource& source : kSdfShaders) {
        ShaderEntryFields shader;
        shader.name = source.name;
        shader.vertexGlsl = source.vertexGlsl;
        shader.fragmentGlsl = source.fragmentGlsl;
        shader.attributes = {"POSITION", "COLOR", "TEXCOORD0"};
        AddShader(shader);
    }
}

int32_t DataFileWriter::AddShader(const ShaderEntryFields& entry)
{
    m_shaders.emplace_back(true, entry);
    return static_cast<int32_t>(m_shaders.size()) - 1;
}

void DataFileWriter::AddShaderGap() { m_shaders.emplace_back(false, ShaderEntryFields{}); }

void DataFileWriter::AddSoundGap() { m_sounds.emplace_back(false, SoundEntry{}); }

int32_t DataFileWriter::AddAudioData(const std::vector<uint8_t>& encoded)
{
    m_audioData.emplace_back(true, encoded);
    return static_cast<int32_t>(m_audioData.size()) - 1;
}

void DataFileWriter::AddAudioDataGap() { m_audioData.emplace_back(false, std::vector<uint8_t>{}); }

int32_t DataFileWriter::AddAudioGroup(const std::string& name, const std::string& fileName)
{
    m_audioGroups.emplace_back(name, fileName);
    return static_cast<int32_t>(m_audioGroups.size()) - 1;
}

void DataFileWriter::AddObjectGap() { m_objects.emplace_back(false, ObjectEntry{}); }

std::vector<uint8_t> EncodeTileStream(const std::vector<uint32_t>& cells)
{
    std::vector<uint8_t> out;
    auto word = [&](uint32_t w) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(w >> (8 * i)));
    };
    size_t i = 0;
    while (i < cells.size()) {
        size_t run = 1;
        while (i + run < cells.size() && run < 128 && cells[i + run] == cells[i]) ++run;
        if (run >= 2) {
            out.push_back(static_cast<uint8_t>(0x80 | (run - 1)));
            word(cells[i]);
            i += run;
            continue;
        }
        size_t n = 0;
        while (i + n < cells.size() && n < 127 && (i + n + 1 >= cells.size() || cells[i + n + 1] != cells[i + n])) ++n;
        if (n == 0) n = 1;
        out.push_back(static_cast<uint8_t>(n));
        for (size_t k = 0; k < n; ++k) word(cells[i + k]);
        i += n;
    }
    return out;
}

int32_t DataFileWriter::AddRoom(const RoomEntry& entry)
{
    m_rooms.push_back(entry);
    m_roomGaps.push_back(false);
    return static_cast<int32_t>(m_rooms.size()) - 1;
}

void DataFileWriter::AddRoomGap()
{
    m_rooms.push_back(RoomEntry{});
    m_roomGaps.push_back(true);
}

int32_t DataFileWriter::AddTileSet(const TileSetEntry& entry)
{
    m_tileSets.emplace_back(true, entry);
    return static_cast<int32_t>(m_tileSets.size()) - 1;
}
void DataFileWriter::AddTileSetGap() { m_tileSets.emplace_back(false, TileSetEntry{}); }

int32_t DataFileWriter::AddPath(const PathEntry& entry)
{
    m_paths.emplace_back(true, entry);
    return static_cast<int32_t>(m_paths.size()) - 1;
}
void DataFileWriter::AddPathGap() { m_paths.emplace_back(false, PathEntry{}); }

int32_t DataFileWriter::AddTimeLine(const TimeLineEntry& entry)
{
    m_timeLines.emplace_back(true, entry);
    return static_cast<int32_t>(m_timeLines.size()) - 1;
}
void DataFileWriter::AddTimeLineGap() { m_timeLines.emplace_back(false, TimeLineEntry{}); }

void DataFileWriter::Omit(const std::string& tag) { m_omit.push_back(tag); }

void DataFileWriter::Damage(const std::string& tag,
                            std::function<void(std::vector<uint8_t>&, const ChunkPlace&)> damage)
{
    m_damage.emplace_back(tag, std::move(damage));
}

std::vector<uint8_t> DataFileWriter::Build() const
{
    const bool newLayout = header.version >= H::kNewLayoutsVersion;
    std::vector<Chunk> chunks;

    // --- GEN8 ---
    {
        Chunk c{"GEN8", {}, {}};
        auto n = static_cast<uint32_t>(header.roomOrder.size());
        uint32_t countAt = H::RoomCountAt(header.version);
        uint32_t size = countAt + 4 + 4 * n;
        if (header.version >= H::kWindowFieldsVersion) size = std::max<uint32_t>(size, H::kCaption);
        if (header.version >= H::kCaptionVersion) size = std::max<uint32_t>(size, H::kCaption + 4);
        if (header.version >= H::kGamepadOptionsVersion) size = std::max<uint32_t>(size, H::kGamepadOptions + 8);
        if (header.version >= H::kGameSpeedVersion) size = H::GameSpeedAt(n) + 4;
        c.Zeros(size);
        c.bytes[H::kQuiet] = header.quiet;
        c.bytes[H::kVersion] = header.version;
        c.StringAt(H::kConfigName, header.configName, true);
        c.PutU32(H::kLastInstanceId, header.lastInstanceId);
        c.PutU32(H::kSecondIdCounter, header.secondIdCounter);
        c.PutU32(H::kGameId, header.gameId);
        c.StringAt(H::kGameName, header.gameName);
        if (header.version >= H::kWindowFieldsVersion) {
            c.PutU32(H::kWindowWidth, static_cast<uint32_t>(header.windowWidth));
            c.PutU32(H::kWindowHeight, static_cast<uint32_t>(header.windowHeight));
            c.PutU32(H::kInfoFlags, header.infoFlags);
            c.PutU64(H::kOptionFlags, header.optionFlags);
        }
        if (header.version >= H::kCaptionVersion) c.StringAt(H::kCaption, header.caption, true);
        if (header.version >= H::kGamepadOptionsVersion)
            c.PutU64(H::kGamepadOptions, static_cast<uint64_t>(header.gamepadOptions));
        c.PutU32(countAt, n);
        for (uint32_t i = 0; i < n; ++i) c.PutU32(countAt + 4 + 4 * i, static_cast<uint32_t>(header.roomOrder[i]));
        if (header.version >= H::kGameSpeedVersion) c.PutF32(H::GameSpeedAt(n), header.gameSpeed);
        chunks.push_back(std::move(c));
    }

    // --- OPTN ---
    if (m_hasOptions) {
        Chunk c{"OPTN", {}, {}};
        namespace O = DataLayout::Options;
        c.Zeros(O::kConstants + O::kConstantSize * m_constants.size());
        c.PutU32(O::kMarker, 0xFFFFFFFFu);
        c.PutU32(O::kLayoutVersion, O::kReadableLayoutVersion);
        c.PutU64(O::kFlags, m_optionFlags);
        c.PutU32(O::kWindowColour, m_windowColour);
        c.PutU32(O::kConstantCount, static_cast<uint32_t>(m_constants.size()));
        for (size_t k = 0; k < m_constants.size(); ++k) {
            const auto at = static_cast<uint32_t>(O::kConstants + O::kConstantSize * k);
            c.StringAt(at, m_constants[k].first);
            c.StringAt(at + O::kConstantValue, m_constants[k].second);
        }
        chunks.push_back(std::move(c));
    }

    // --- SCPT and GLOB from the one list ---
    {
        Chunk c{"SCPT", {}, {}};
        std::vector<int32_t> scripts;
        for (size_t i = 0; i < m_scripts.size(); ++i)
            if (!m_scripts[i].scriptName.empty()) scripts.push_back(static_cast<int32_t>(i));
        auto count = static_cast<uint32_t>(scripts.size());
        c.U32(count);
        c.Zeros(4 * count);
        for (uint32_t k = 0; k < count; ++k) {
            const ScriptEntry& s = m_scripts[static_cast<size_t>(scripts[k])];
            c.LocalAt(4 + 4 * k, "SCPT", c.Size());
            c.String(s.scriptName);
            c.U32(static_cast<uint32_t>(scripts[k]) | (s.constructor ? 0x80000000u : 0));
        }
        chunks.push_back(std::move(c));
        Chunk g{"GLOB", {}, {}};
        std::vector<uint32_t> init;
        if (m_hasGlobalInitOrder) {
            for (int32_t row : m_globalInitOrder) init.push_back(static_cast<uint32_t>(row));
        } else {
            for (size_t i = 0; i < m_scripts.size(); ++i)
                if (m_scripts[i].globalInit) init.push_back(static_cast<uint32_t>(i));
        }
        g.U32(static_cast<uint32_t>(init.size()));
        for (uint32_t index : init) g.U32(index);
        chunks.push_back(std::move(g));
    }

    // --- CODE: bytecode with the use chains written in ---
    std::vector<std::vector<uint32_t>> code = m_code;
    std::vector<uint32_t> codeStart(code.size(), 0);  // local offset of each row's first word
    {
        Chunk c{"CODE", {}, {}};
        auto n = static_cast<uint32_t>(code.size());
        c.U32(n);
        c.Zeros(4 * n);
        if (newLayout) {
            uint32_t entries = c.Size();
            uint32_t blob = entries + L::Code::kNewSize * n;
            for (uint32_t i = 0; i < n; ++i) {
                codeStart[i] = blob;
                blob += 4 * static_cast<uint32_t>(code[i].size());
            }
        } else {
            uint32_t at = c.Size();
            for (uint32_t i = 0; i < n; ++i) {
                codeStart[i] = at + L::Code::kOldCode;
                at += L::Code::kOldCode + 4 * static_cast<uint32_t>(code[i].size());
            }
        }
        // Chains: each use's word holds the distance to the next use of the name.
        auto chainOffset = [&](const Use& u, bool function) {
            uint32_t instruction = codeStart[static_cast<size_t>(u.row)] + 4 * u.wordIndex;
            return (function && newLayout) ? instruction + 4 : instruction;
        };
        auto writeChains = [&](const std::vector<Use>& uses, bool function) {
            std::map<std::string, std::vector<const Use*>> byName;
            for (const Use& u : uses) byName[u.name].push_back(&u);
            for (auto& [name, list] : byName) {
                for (size_t k = 0; k < list.size(); ++k) {
                    uint32_t distance = k + 1 < list.size() ? chainOffset(*list[k + 1], function) -
                                                                  chainOffset(*list[k], function)
                                                            : 0;
                    uint32_t value = function ? distance
                                              : (list[k]->kindBits | (distance & (newLayout ? 0x0FFFFFFFu : 0x1FFFFFFFu)));
                    code[static_cast<size_t>(list[k]->row)][list[k]->wordIndex + 1] = value;
                }
            }
        };
        writeChains(m_functionUses, true);
        writeChains(m_variableUses, false);
        if (newLayout) {
            for (uint32_t i = 0; i < n; ++i) {
                uint32_t entry = c.Size();
                c.LocalAt(4 + 4 * i, "CODE", entry);
                c.String(m_scripts[i].rowName);
                c.U32(4 * static_cast<uint32_t>(code[i].size()));
                c.U32(0);
                c.U32(codeStart[i] - (entry + L::Code::kPosition));
                c.U32(0);
            }
            for (uint32_t i = 0; i < n; ++i)
                for (uint32_t w : code[i]) c.U32(w);
        } else {
            for (uint32_t i = 0; i < n; ++i) {
                c.LocalAt(4 + 4 * i, "CODE", c.Size());
                c.String(m_scripts[i].rowName);
                c.U32(4 * static_cast<uint32_t>(code[i].size()));
                for (uint32_t w : code[i]) c.U32(w);
            }
        }
        chunks.push_back(std::move(c));

        // --- VARI ---
        Chunk v{"VARI", {}, {}};
        std::map<std::string, std::vector<const Use*>> varUses;
        for (const Use& u : m_variableUses) varUses[u.name].push_back(&u);
        if (newLayout) {
            v.U32(m_variableGlobals);
            v.U32(m_variableInstances);
            v.U32(0);
        }
        for (const std::string& name : m_variableNames) {
            const auto& list = varUses[name];
            v.String(name);
            if (newLayout) {
                v.U32(0xFFFFFFFFu);  // scope: self
                v.U32(0);            // id: not used for binding
            }
            v.U32(static_cast<uint32_t>(list.size()));
            if (list.empty()) v.U32(0);
            else {
                v.U32(0);
                v.LocalAt(v.Size() - 4, "CODE", chainOffset(*list.front(), false));
            }
        }
        chunks.push_back(std::move(v));

        // --- FUNC ---
        Chunk f{"FUNC", {}, {}};
        std::map<std::string, std::vector<const Use*>> funcUses;
        std::vector<std::string> order;
        for (const Use& u : m_functionUses) {
            if (!funcUses.count(u.name)) order.push_back(u.name);
            funcUses[u.name].push_back(&u);
        }
        if (newLayout) f.U32(static_cast<uint32_t>(order.size()));
        for (const std::string& name : order) {
            const auto& list = funcUses[name];
            f.String(name);
            f.U32(static_cast<uint32_t>(list.size()));
            f.U32(0);
            f.LocalAt(f.Size() - 4, "CODE", chainOffset(*list.front(), true));
        }
        chunks.push_back(std::move(f));
    }

    // --- raw chunks ---
    for (const auto& [tag, payload] : m_raw) {
        if ((tag == "OBJT" && !m_objects.empty()) || (tag == "ROOM" && !m_rooms.empty()) ||
            (tag == "EMBI" && !m_embeddedImages.empty()))
            continue;
        if (tag == "SPRT" && !m_sprites.empty()) continue;
        if (tag == "FONT" && !m_fonts.empty()) continue;
        if ((tag == "BGND" && !m_tileSets.empty()) || (tag == "PATH" && !m_paths.empty()) ||
            (tag == "TMLN" && !m_timeLines.empty()))
            continue;
        if (tag == "SHDR" && !m_shaders.empty()) continue;
        if ((tag == "SOND" && !m_sounds.empty()) || (tag == "AUDO" && !m_audioData.empty()) ||
            (tag == "AGRP" && !m_audioGroups.empty()))
            continue;
        chunks.push_back(Chunk{tag, payload, {}});
    }

    // --- SPRT ---
    if (!m_sprites.empty()) {
        namespace P = DataLayout::Sprite;
        Chunk c{"SPRT", {}, {}};
        const auto pages = static_cast<int32_t>(m_texturePages.size());
        auto n = static_cast<uint32_t>(m_sprites.size());
        c.U32(n);
        c.Zeros(4 * n);
        auto frameList = [&](const std::vector<int32_t>& frames) {
            for (int32_t frame : frames) {
                c.U32(0);
                if (frame >= 0) c.LocalAt(c.Size() - 4, "TPAG", TexturePageEntryLocal(pages, frame));
            }
        };
        for (uint32_t i = 0; i < n; ++i) {
            if (!m_sprites[i].first) continue;
            const SpriteEntry& s = m_sprites[i].second;
            const uint32_t e = c.Size();
            c.LocalAt(L::List::EntryAt(i), "SPRT", e);
            c.Zeros(P::kFrameCountOrMarker);
            c.StringAt(e + P::kName, s.name);
            const int32_t header[] = {s.width, s.height, s.boxLeft, s.boxRight, s.boxBottom, s.boxTop,
                                      s.transparent, s.smooth, s.preload, s.boxMode, s.collisionKind,
                                      s.originX, s.originY};
            for (size_t k = 0; k < std::size(header); ++k)
                c.PutU32(e + P::kWidth + 4 * static_cast<uint32_t>(k), static_cast<uint32_t>(header[k]));
            uint32_t sequenceAt = 0, nineSliceAt = 0;
            if (s.legacy) {
                const auto count = static_cast<uint32_t>(s.frames.size());
                if (s.legacyZeroCount) c.U32(0);
                c.U32(count);
            } else {
                c.U32(static_cast<uint32_t>(P::kExtendedMarker));
                c.U32(static_cast<uint32_t>(s.version));
                c.U32(static_cast<uint32_t>(s.type));
                c.F32(s.speed);
                c.U32(static_cast<uint32_t>(s.speedType));
                if (s.version >= 2) {
                    sequenceAt = c.Size();
                    c.U32(0);
                }
                if (s.version >= 3) {
                    nineSliceAt = c.Size();
                    c.U32(0);
                }
                if (s.type == 0) c.U32(static_cast<uint32_t>(s.frames.size()));
            }
            if (s.legacy || s.type == 0) {
                frameList(s.frames);
                c.U32(static_cast<uint32_t>(s.masks.size()));
                for (const auto& mask : s.masks) c.bytes.insert(c.bytes.end(), mask.begin(), mask.end());
                while (c.Size() % 4) c.bytes.push_back(0);
            } else if (s.type == 1 || s.type == 3) {
                c.U32(static_cast<uint32_t>(s.vectorVersion));
                if (s.vectorVersion >= (s.type == 1 ? 8 : 1)) {
                    c.U32(static_cast<uint32_t>(s.frames.size()));
                    frameList(s.frames);
                }
            } else if (s.type == 2) {
                c.U32(static_cast<uint32_t>(s.frames.size()));
                frameList(s.frames);
                // Version, a spare word, empty descriptions and no page records.
                c.U32(static_cast<uint32_t>(s.skeletonVersion));
                c.U32(0);
                c.U32(0);
                c.U32(0);
                c.U32(0);
            }
            if (s.hasSequence && sequenceAt != 0) {
                c.LocalAt(sequenceAt, "SPRT", c.Size());
                c.U32(1);  // the block's first word
                c.U32(0);
            }
            if (s.hasNineSlice && nineSliceAt != 0) {
                c.LocalAt(nineSliceAt, "SPRT", c.Size());
                for (int32_t word : s.nineSlice) c.U32(static_cast<uint32_t>(word));
            }
        }
        chunks.push_back(std::move(c));
    }

    // --- FONT ---
    if (!m_fonts.empty()) {
        namespace F = DataLayout::Font;
        Chunk c{"FONT", {}, {}};
        const auto pages = static_cast<int32_t>(m_texturePages.size());
        const bool current = header.version >= F::kCurrentFormat;
        auto n = static_cast<uint32_t>(m_fonts.size());
        c.U32(n);
        c.Zeros(4 * n);
        for (uint32_t i = 0; i < n; ++i) {
            if (!m_fonts[i].first) continue;
            const FontEntryFields& f = m_fonts[i].second;
            const uint32_t e = c.Size();
            c.LocalAt(L::List::EntryAt(i), "FONT", e);
            const uint32_t countAt = current ? F::kGlyphCount : F::kOldGlyphCount;
            const auto glyphCount = static_cast<uint32_t>(f.glyphs.size());
            c.Zeros(countAt + 4 + 4 * glyphCount);
            c.StringAt(e + F::kName, f.name);
            c.StringAt(e + F::kTypeface, f.typeface, true);
            if (current) c.PutF32(e + F::kSize, f.size);
            else c.PutU32(e + F::kSize, static_cast<uint32_t>(static_cast<int32_t>(f.size)));
            c.PutU32(e + F::kBold, f.bold ? 1 : 0);
            c.PutU32(e + F::kItalic, f.italic ? 1 : 0);
            c.PutU32(e + F::kRange, static_cast<uint32_t>(f.first) | static_cast<uint32_t>(f.charset) << 16 |
                                        static_cast<uint32_t>(f.antialias) << 24);
            c.PutU32(e + F::kLast, f.last);
            if (f.pageEntry >= 0) c.LocalAt(e + F::kPageEntry, "TPAG", TexturePageEntryLocal(pages, f.pageEntry));
            c.PutF32(e + F::kXScale, f.xScale);
            c.PutF32(e + F::kYScale, f.yScale);
            if (current) {
                c.PutU32(e + F::kAscenderOffset, static_cast<uint32_t>(f.ascenderOffset));
                c.PutU32(e + F::kAscender, static_cast<uint32_t>(f.ascender));
                c.PutU32(e + F::kSdfSpread, static_cast<uint32_t>(f.sdfSpread));
                c.PutU32(e + F::kLineHeight, static_cast<uint32_t>(f.lineHeight));
            }
            c.PutU32(e + countAt, glyphCount);
            for (uint32_t g = 0; g < glyphCount; ++g) {
                const FontGlyphFields& glyph = f.glyphs[g];
                c.LocalAt(e + countAt + 4 + 4 * g, "FONT", c.Size());
                const int16_t fields[] = {static_cast<int16_t>(glyph.character), glyph.x, glyph.y, glyph.w, glyph.h,
                                          glyph.shift, glyph.offset, glyph.yOffset,
                                          static_cast<int16_t>(glyph.kerning.size())};
                for (int16_t v : fields) {
                    c.bytes.push_back(static_cast<uint8_t>(v));
                    c.bytes.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8));
                }
                for (const auto& [previous, amount] : glyph.kerning)
                    for (int16_t v : {previous, amount}) {
                        c.bytes.push_back(static_cast<uint8_t>(v));
                        c.bytes.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8));
                    }
            }
            while (c.Size() % 4) c.bytes.push_back(0);
        }
        chunks.push_back(std::move(c));
    }

    // --- SHDR ---
    if (!m_shaders.empty()) {
        namespace S = DataLayout::Shader;
        Chunk c{"SHDR", {}, {}};
        auto n = static_cast<uint32_t>(m_shaders.size());
        c.U32(n);
        c.Zeros(4 * n);
        // A compiled stage: the header with empty tables and 16 bytes of
        // bytecode right after it (offsets from the blob's start).
        auto blob = [&c]() {
            const uint32_t at = c.Size();
            c.Zeros(S::kBlobHeaderSize);
            c.PutU32(at + 24, 16);
            c.PutU32(at + 48, S::kBlobHeaderSize);
            for (char ch : std::string("DXBC")) c.bytes.push_back(static_cast<uint8_t>(ch));
            c.Zeros(12);
            return at;
        };
        for (uint32_t i = 0; i < n; ++i) {
            if (!m_shaders[i].first) continue;
            const ShaderEntryFields& shader = m_shaders[i].second;
            const auto attributes = static_cast<uint32_t>(shader.attributes.size());
            const uint32_t e = c.Size();
            c.LocalAt(L::List::EntryAt(i), "SHDR", e);
            c.Zeros(S::kAttributes + 4 * attributes);
            c.StringAt(e + S::kName, shader.name);
            c.PutU32(e + S::kType, shader.type | (shader.extension ? S::kExtensionBit : 0));
            c.StringAt(e + S::kVertexGlsl, shader.vertexGlsl, true);
            c.StringAt(e + S::kFragmentGlsl, shader.fragmentGlsl, true);
            c.PutU32(e + S::kAttributeCount, attributes);
            for (uint32_t a = 0; a < attributes; ++a) c.StringAt(e + S::kAttributes + 4 * a, shader.attributes[a]);
            const uint32_t after = e + S::kAttributes + 4 * attributes;
            if (shader.extension) {
                c.U32(static_cast<uint32_t>(shader.extensionVersion));
                c.Zeros(8 * S::kPairCount);
            }
            auto stage = [&](uint32_t field, ShaderEntryFields::Stage kind, const std::string& text) {
                if (kind == ShaderEntryFields::STAGE_BLOB) c.LocalAt(e + field, "SHDR", blob());
                else if (kind == ShaderEntryFields::STAGE_TEXT) c.StringAt(e + field, text);
            };
            stage(S::kVertexStage, shader.vertex, shader.vertexText);
            stage(S::kPixelStage, shader.pixel, shader.pixelText);
            if (shader.extension && shader.extensionVersion >= 1) {
                for (uint32_t p = 0; p < S::kPairCount; ++p) {
                    const auto size = static_cast<uint32_t>(std::max(shader.pairSizes[p], 0));
                    const uint32_t at = c.Size();
                    c.Zeros(size);
                    if (size > 0) c.LocalAt(after + 4 + 8 * p, "SHDR", at);
                    c.PutU32(after + 8 + 8 * p, size);
                }
            }
        }
        chunks.push_back(std::move(c));
    }

    // --- SOND, AGRP, AUDO ---
    if (!m_sounds.empty()) {
        namespace S = DataLayout::Sound;
        Chunk c{"SOND", {}, {}};
        auto n = static_cast<uint32_t>(m_sounds.size());
        c.U32(n);
        c.Zeros(4 * n);
        for (uint32_t i = 0; i < n; ++i) {
            if (!m_sounds[i].first) continue;
            const SoundEntry& sound = m_sounds[i].second;
            const uint32_t e = c.Size();
            c.LocalAt(L::List::EntryAt(i), "SOND", e);
            c.Zeros(S::kSize);
            c.StringAt(e + S::kName, sound.name, true);
            c.PutU32(e + S::kKind, sound.kind);
            if (sound.kind == S::kStreamedKind) c.StringAt(e + S::kFileName, sound.fileName, true);
            c.PutF32(e + S::kVolume, sound.volume);
            c.PutU32(e + S::kGroup, static_cast<uint32_t>(sound.group));
            c.PutU32(e + S::kAudioIndex, static_cast<uint32_t>(sound.audioIndex));
            c.PutF32(e + S::kDuration, sound.duration);
        }
        chunks.push_back(std::move(c));
    }
    if (!m_audioGroups.empty()) {
        namespace G = DataLayout::AudioGroup;
        Chunk c{"AGRP", {}, {}};
        auto n = static_cast<uint32_t>(m_audioGroups.size());
        c.U32(n);
        c.Zeros(4 * n);
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t e = c.Size();
            c.LocalAt(L::List::EntryAt(i), "AGRP", e);
            c.Zeros(G::kSize);
            c.StringAt(e + G::kName, m_audioGroups[i].first);
            c.StringAt(e + G::kFileName, m_audioGroups[i].second);
        }
        chunks.push_back(std::move(c));
    }
    if (!m_audioData.empty()) {
        Chunk c{"AUDO", {}, {}};
        auto n = static_cast<uint32_t>(m_audioData.size());
        c.U32(n);
        c.Zeros(4 * n);
        for (uint32_t i = 0; i < n; ++i) {
            if (!m_audioData[i].first) continue;
            const std::vector<uint8_t>& encoded = m_audioData[i].second;
            // Entries start on a four-byte boundary, as the loaders read words.
            while (c.Size() % 4) c.bytes.push_back(0);
            c.LocalAt(L::List::EntryAt(i), "AUDO", c.Size());
            c.U32(static_cast<uint32_t>(encoded.size()));
            c.bytes.insert(c.bytes.end(), encoded.begin(), encoded.end());
        }
        chunks.push_back(std::move(c));
    }

    // --- OBJT ---
    if (!m_objects.empty()) {
        Chunk c{"OBJT", {}, {}};
        auto n = static_cast<uint32_t>(m_objects.size());
        c.U32(n);
        c.Zeros(4 * n);
        for (uint32_t i = 0; i < n; ++i) {
            if (!m_objects[i].first) continue;
            const ObjectEntry& o = m_objects[i].second;
            namespace O = DataLayout::Object;
            const uint32_t e = c.Size();
            c.LocalAt(L::List::EntryAt(i), "OBJT", e);
            const bool physics = header.version >= O::kPhysicsVersion;
            const bool friction = header.version >= O::kFrictionVersion;
            const uint32_t points = !physics ? O::kEventsBeforePhysics : friction ? O::kPointsWithFriction : O::kPoints;
            c.Zeros(points);
            c.StringAt(e + O::kName, o.name, true);
            c.PutU32(e + O::kSprite, static_cast<uint32_t>(o.sprite));
            c.PutU32(e + O::kVisible, o.visible);
            c.PutU32(e + O::kManaged, o.managed);
            c.PutU32(e + O::kSolid, o.solid);
            c.PutU32(e + O::kDepth, static_cast<uint32_t>(o.depth));
            c.PutU32(e + O::kPersistent, o.persistent);
            c.PutU32(e + O::kParent, static_cast<uint32_t>(o.parent));
            c.PutU32(e + O::kMask, static_cast<uint32_t>(o.mask));
            if (physics) {
                c.PutU32(e + O::kUsesPhysics, o.usesPhysics);
                c.PutU32(e + O::kSensor, 0);
                c.PutU32(e + O::kShape, 1);
                c.PutF32(e + O::kDensity, 0.5f);
                c.PutF32(e + O::kRestitution, 0.1f);
                c.PutU32(e + O::kGroup, 0);
                c.PutF32(e + O::kLinearDamping, 0.1f);
                c.PutF32(e + O::kAngularDamping, 0.1f);
                c.PutU32(e + O::kPointCount, static_cast<uint32_t>(o.shapePoints.size()));
                if (friction) {
                    c.PutF32(e + O::kFriction, o.friction);
                    c.PutU32(e + O::kAwake, 1);
                    c.PutU32(e + O::kKinematic, 0);
                }
                for (auto& [x, y] : o.shapePoints) {
                    c.F32(x);
                    c.F32(y);
                }
            }
            // Event types 0 .. the highest used, each a list of entries.
            int32_t types = 0;
            for (const ObjectEvent& e : o.events) types = std::max(types, e.type + 1);
            uint32_t typeList = c.Size();
            c.U32(static_cast<uint32_t>(types));
            c.Zeros(4 * static_cast<size_t>(types));
            for (int32_t t = 0; t < types; ++t) {
                std::vector<const ObjectEvent*> ofType;
                for (const ObjectEvent& e : o.events)
                    if (e.type == t) ofType.push_back(&e);
                uint32_t list = c.Size();
                c.LocalAt(typeList + L::List::EntryAt(static_cast<uint32_t>(t)), "OBJT", list);
                c.U32(static_cast<uint32_t>(ofType.size()));
                c.Zeros(4 * ofType.size());
                for (size_t k = 0; k < ofType.size(); ++k) {
                    uint32_t entry = c.Size();
                    c.LocalAt(list + L::List::EntryAt(static_cast<uint32_t>(k)), "OBJT", entry);
                    // The entry: its number, a list of one action, the action.
                    const uint32_t actions = entry + L::Event::kActions;
                    const uint32_t action = actions + L::List::EntryAt(1);
                    c.Zeros(action + L::Action::kSize - entry);
                    c.PutU32(entry + L::Event::kNumber, static_cast<uint32_t>(ofType[k]->number));
                    c.PutU32(actions + L::List::kCount, 1);
                    c.LocalAt(actions + L::List::EntryAt(0), "OBJT", action);
                    c.PutU32(action + L::Action::kCodeIndex, static_cast<uint32_t>(ofType[k]->codeRow));
                }
            }
        }
        chunks.push_back(std::move(c));
    }

    // --- BGND ---
    if (!m_tileSets.empty()) {
        namespace B = DataLayout::Background;
        Chunk c{"BGND", {}, {}};
        const auto pages = static_cast<int32_t>(m_texturePages.size());
        auto n = static_cast<uint32_t>(m_tileSets.size());
        c.U32(n);
        c.Zeros(4 * n);
        for (uint32_t i = 0; i < n; ++i) {
            if (!m_tileSets[i].first) continue;
            const TileSetEntry& t = m_tileSets[i].second;
            const uint32_t e = c.Size();
            c.LocalAt(L::List::EntryAt(i), "BGND", e);
            c.Zeros(B::kFrames);
            c.StringAt(e + B::kName, t.name);
            c.PutU32(e + B::kTransparent, t.transparent);
            c.PutU32(e + B::kSmooth, t.smooth);
            c.PutU32(e + B::kPreload, t.preload);
            if (t.pageEntry >= 0) c.LocalAt(e + B::kTexturePage, "TPAG", TexturePageEntryLocal(pages, t.pageEntry));
            c.PutU32(e + B::kTilesetVersion, static_cast<uint32_t>(t.tilesetVersion));
            if (t.tilesetVersion < B::kTileFieldsVersion) {
                c.bytes.resize(e + B::kTilesetVersion + 4);
                continue;
            }
            const int32_t fields[] = {t.tileWidth, t.tileHeight, t.hSeparator, t.vSeparator, t.borderX,
                                      t.borderY,   t.columns,    t.frameCount, t.tileCount};
            for (size_t k = 0; k < std::size(fields); ++k)
                c.PutU32(e + B::kTileWidth + 4 * static_cast<uint32_t>(k), static_cast<uint32_t>(fields[k]));
            c.PutU32(e + B::kSpriteIndex, static_cast<uint32_t>(t.sprite));
            c.PutU32(e + B::kFrameLength, static_cast<uint32_t>(t.frameLength));
            c.PutU32(e + B::kFrameLength + 4, static_cast<uint32_t>(static_cast<uint64_t>(t.frameLength) >> 32));
            const int64_t words = std::max<int64_t>(0, int64_t{t.tileCount} * t.frameCount);
            for (int64_t k = 0; k < words; ++k)
                c.U32(static_cast<size_t>(k) < t.frames.size() ? t.frames[static_cast<size_t>(k)] : 0);
        }
        chunks.push_back(std::move(c));
    }

    // --- PATH ---
    if (!m_paths.empty()) {
        namespace P = DataLayout::Path;
        Chunk c{"PATH", {}, {}};
        auto n = static_cast<uint32_t>(m_paths.size());
        c.U32(n);
        c.Zeros(4 * n);
        for (uint32_t i = 0; i < n; ++i) {
            if (!m_paths[i].first) continue;
            const PathEntry& p = m_paths[i].second;
            const uint32_t e = c.Size();
            c.LocalAt(L::List::EntryAt(i), "PATH", e);
            c.Zeros(P::kPoints);
            c.StringAt(e + P::kName, p.name);
            c.PutU32(e + P::kKind, static_cast<uint32_t>(p.kind));
            c.PutU32(e + P::kClosed, p.closed);
            c.PutU32(e + P::kPrecision, static_cast<uint32_t>(p.precision));
            c.PutU32(e + P::kPointCount, static_cast<uint32_t>(p.points.size()));
            for (const auto& point : p.points)
                for (float f : point) c.F32(f);
        }
        chunks.push_back(std::move(c));
    }

    // --- TMLN ---
    if (!m_timeLines.empty()) {
        namespace T = DataLayout::TimeLine;
        Chunk c{"TMLN", {}, {}};
        auto n = static_cast<uint32_t>(m_timeLines.size());
        c.U32(n);
        c.Zeros(4 * n);
        for (uint32_t i = 0; i < n; ++i) {
            if (!m_timeLines[i].first) continue;
            const TimeLineEntry& t = m_timeLines[i].second;
            const uint32_t e = c.Size();
            c.LocalAt(L::List::EntryAt(i), "TMLN", e);
            const auto moments = static_cast<uint32_t>(t.moments.size());
            c.Zeros(T::kMoments + T::kMomentSize * moments);
            c.StringAt(e + T::kName, t.name);
            c.PutU32(e + T::kMomentCount, moments);
            for (uint32_t k = 0; k < moments; ++k) {
                const uint32_t at = e + T::kMoments + T::kMomentSize * k;
                c.PutU32(at, static_cast<uint32_t>(t.moments[k].first));
                // The event record, as an object event's: a number, a list
                // of one action, the action with the code index.
                const uint32_t entry = c.Size();
                c.LocalAt(at + T::kMomentEvent, "TMLN", entry);
                const uint32_t actions = entry + L::Event::kActions;
                const uint32_t action = actions + L::List::EntryAt(1);
                c.Zeros(action + L::Action::kSize - entry);
                c.PutU32(actions + L::List::kCount, 1);
                c.LocalAt(actions + L::List::EntryAt(0), "TMLN", action);
                c.PutU32(action + L::Action::kCodeIndex, static_cast<uint32_t>(t.moments[k].second));
            }
        }
        chunks.push_back(std::move(c));
    }

    // --- ROOM ---
    if (!m_rooms.empty()) {
        Chunk c{"ROOM", {}, {}};
        auto n = static_cast<uint32_t>(m_rooms.size());
        c.U32(n);
        c.Zeros(4 * n);
        // An offset list (count, then offsets) of records written by `put`.
        auto list = [&](uint32_t field, size_t count, const std::function<void(size_t)>& put) {
            uint32_t at = c.Size();
            c.LocalAt(field, "ROOM", at);
            c.U32(static_cast<uint32_t>(count));
            c.Zeros(4 * count);
            for (size_t k = 0; k < count; ++k) {
                c.LocalAt(at + 4 + 4 * static_cast<uint32_t>(k), "ROOM", c.Size());
                put(k);
            }
        };
        for (uint32_t i = 0; i < n; ++i) {
            if (m_roomGaps[i]) continue;
            const RoomEntry& r = m_rooms[i];
            uint32_t e = c.Size();
            c.LocalAt(4 + 4 * i, "ROOM", e);
            namespace R = DataLayout::Room;
            c.Zeros(R::kSize);
            c.StringAt(e + R::kName, r.name);
            c.StringAt(e + R::kCaption, r.caption, true);
            c.PutU32(e + R::kWidth, static_cast<uint32_t>(r.width));
            c.PutU32(e + R::kHeight, static_cast<uint32_t>(r.height));
            c.PutU32(e + R::kSpeed, static_cast<uint32_t>(r.speed));
            c.PutU32(e + R::kPersistent, r.persistent);
            c.PutU32(e + R::kCreationCode, static_cast<uint32_t>(r.creationCode));
            c.PutU32(e + R::kFlags,
                     r.flags | static_cast<uint32_t>(static_cast<uint16_t>(r.entryVersion)) << R::kEntryVersionShift);
            c.PutU32(e + R::kPhysicsWorld, r.physicsWorld);
            c.PutF32(e + R::kGravityX, r.gravityX);
            c.PutF32(e + R::kGravityY, r.gravityY);
            c.PutF32(e + R::kPixToMeters, r.pixToMeters);
            list(e + R::kBackgrounds, 0, [](size_t) {});
            list(e + R::kViews, r.views.size(), [&](size_t k) {
                namespace V = DataLayout::RoomView;
                const RoomViewEntry& v = r.views[k];
                uint32_t at = c.Size();
                c.Zeros(V::kSize);
                c.PutU32(at + V::kVisible, v.enabled);
                c.PutU32(at + V::kX, static_cast<uint32_t>(v.x));
                c.PutU32(at + V::kY, static_cast<uint32_t>(v.y));
                c.PutU32(at + V::kWidth, static_cast<uint32_t>(v.w));
                c.PutU32(at + V::kHeight, static_cast<uint32_t>(v.h));
                c.PutU32(at + V::kPortX, static_cast<uint32_t>(v.portX));
                c.PutU32(at + V::kPortY, static_cast<uint32_t>(v.portY));
                c.PutU32(at + V::kPortWidth, static_cast<uint32_t>(v.portW));
                c.PutU32(at + V::kPortHeight, static_cast<uint32_t>(v.portH));
                c.PutU32(at + V::kHBorder, static_cast<uint32_t>(v.hborder));
                c.PutU32(at + V::kVBorder, static_cast<uint32_t>(v.vborder));
                c.PutU32(at + V::kHSpeed, static_cast<uint32_t>(v.hspeed));
                c.PutU32(at + V::kVSpeed, static_cast<uint32_t>(v.vspeed));
                c.PutU32(at + V::kObject, static_cast<uint32_t>(v.object));
            });
            list(e + R::kInstances, r.instances.size(), [&](size_t k) {
                namespace P = DataLayout::PlacedInstance;
                const PlacedInstanceEntry& p = r.instances[k];
                uint32_t at = c.Size();
                c.Zeros(P::kSize);
                c.PutU32(at + P::kX, static_cast<uint32_t>(p.x));
                c.PutU32(at + P::kY, static_cast<uint32_t>(p.y));
                c.PutU32(at + P::kObject, static_cast<uint32_t>(p.object));
                c.PutU32(at + P::kId, static_cast<uint32_t>(p.id));
                c.PutU32(at + P::kCreationCode, static_cast<uint32_t>(p.creationCode));
                c.PutF32(at + P::kXScale, p.xscale);
                c.PutF32(at + P::kYScale, p.yscale);
                c.PutF32(at + P::kImageSpeed, p.imageSpeed);
                c.PutU32(at + P::kImageIndex, static_cast<uint32_t>(p.imageIndex));
                c.PutU32(at + P::kColour, p.colour);
                c.PutF32(at + P::kAngle, p.angle);
                c.PutU32(at + P::kPreCreationCode, static_cast<uint32_t>(p.preCreationCode));
            });
            list(e + R::kTiles, 0, [](size_t) {});
            if (r.entryVersion >= R::kCreationOrderEntryVersion) {
                uint32_t at = c.Size();
                c.LocalAt(e + R::kCreationOrder, "ROOM", at);
                c.U32(static_cast<uint32_t>(r.creationOrder.size()));
                for (int32_t id : r.creationOrder) c.U32(static_cast<uint32_t>(id));
            }
            if (!r.layers.empty()) {
                namespace LY = DataLayout::Layer;
                list(e + R::kLayers, r.layers.size(), [&](size_t k) {
                    const LayerEntry& l = r.layers[k];
                    uint32_t at = c.Size();
                    c.Zeros(LY::kProperties + LY::kPropertySize * l.properties.size());
                    c.StringAt(at + LY::kName, l.name);
                    c.PutU32(at + LY::kId, static_cast<uint32_t>(l.id));
                    c.PutU32(at + LY::kType, static_cast<uint32_t>(l.type));
                    c.PutU32(at + LY::kDepth, static_cast<uint32_t>(l.depth));
                    c.PutF32(at + LY::kX, l.x);
                    c.PutF32(at + LY::kY, l.y);
                    c.PutF32(at + LY::kHSpeed, l.hspeed);
                    c.PutF32(at + LY::kVSpeed, l.vspeed);
                    c.PutU32(at + LY::kVisible, l.visible);
                    c.PutU32(at + LY::kEffectEnabled, l.effectEnabled);
                    if (!l.effectType.empty()) c.StringAt(at + LY::kEffectType, l.effectType);
                    c.PutU32(at + LY::kPropertyCount, static_cast<uint32_t>(l.properties.size()));
                    for (size_t p = 0; p < l.properties.size(); ++p) {
                        const uint32_t pa = at + LY::kProperties + LY::kPropertySize * static_cast<uint32_t>(p);
                        c.PutU32(pa, static_cast<uint32_t>(l.properties[p].type));
                        c.StringAt(pa + 4, l.properties[p].name);
                        if (!l.properties[p].noValue) c.StringAt(pa + 8, l.properties[p].value);
                    }
                    const uint32_t block = c.Size();
                    switch (l.type) {
                    case LY::kTypeBackground: {
                        std::vector<uint32_t> words = l.background;
                        words.resize(10, 0);
                        for (uint32_t w : words) c.U32(w);
                        break;
                    }
                    case LY::kTypeInstances:
                        c.U32(static_cast<uint32_t>(l.instances.size()));
                        for (int32_t id : l.instances) c.U32(static_cast<uint32_t>(id));
                        break;
                    case LY::kTypeAssets: {
                        c.Zeros(20);
                        const std::vector<LayerAssetRecord>* kinds[5] = {&l.tiles, &l.sprites, &l.sequences, &l.particles,
                                                                        &l.texts};
                        for (uint32_t kind = 0; kind < 5; ++kind) {
                            const auto& records = *kinds[kind];
                            if (records.empty()) continue;
                            list(block + 4 * kind, records.size(), [&](size_t n) {
                                const LayerAssetRecord& rec = records[n];
                                const uint32_t ra = c.Size();
                                if (kind != 0) c.U32(0);
                                for (uint32_t w : rec.words) c.U32(w);
                                if (kind != 0) c.StringAt(ra, rec.name);
                                if (kind == 4 && !rec.text.empty()) {
                                    if (c.Size() < ra + 44) c.Zeros(ra + 44 - c.Size());
                                    c.StringAt(ra + 40, rec.text);
                                }
                            });
                        }
                        break;
                    }
                    case LY::kTypeTilemap:
                        c.U32(static_cast<uint32_t>(l.tileset));
                        c.U32(static_cast<uint32_t>(l.tilemapWidth));
                        c.U32(static_cast<uint32_t>(l.tilemapHeight));
                        c.bytes.insert(c.bytes.end(), l.tileStream.begin(), l.tileStream.end());
                        while (c.Size() % 4) c.bytes.push_back(0);
                        break;
                    default: break;
                    }
                });
            }
            if (!r.sequences.empty()) {
                uint32_t at = c.Size();
                c.LocalAt(e + R::kSequences, "ROOM", at);
                c.U32(static_cast<uint32_t>(r.sequences.size()));
                for (int32_t id : r.sequences) c.U32(static_cast<uint32_t>(id));
            }
        }
        chunks.push_back(std::move(c));
    }

    // --- TPAG, TXTR ---
    if (!m_texturePages.empty() || !m_textures.empty()) {
        Chunk p{"TPAG", {}, {}};
        auto n = static_cast<uint32_t>(m_texturePages.size());
        p.U32(n);
        p.Zeros(4 * n);
        for (uint32_t i = 0; i < n; ++i) {
            p.LocalAt(4 + 4 * i, "TPAG", p.Size());
            const TexturePageEntryFields& f = m_texturePages[i];
            const int16_t fields[] = {f.sourceX,     f.sourceY,       f.sourceWidth,    f.sourceHeight,
                                      f.targetX,     f.targetY,       f.targetWidth,    f.targetHeight,
                                      f.boundingWidth, f.boundingHeight, f.texture};
            static_assert(sizeof fields == L::TexturePage::kSize);
            for (int16_t field : fields) {
                p.bytes.push_back(static_cast<uint8_t>(static_cast<uint16_t>(field) & 0xFF));
                p.bytes.push_back(static_cast<uint8_t>(static_cast<uint16_t>(field) >> 8));
            }
        }
        while (p.Size() % 4) p.bytes.push_back(0);
        chunks.push_back(std::move(p));

        Chunk t{"TXTR", {}, {}};
        auto count = static_cast<uint32_t>(m_textures.size());
        t.U32(count);
        t.Zeros(4 * count);
        uint32_t entries = t.Size();
        namespace T = DataLayout::Texture;
        t.Zeros(T::kSize * count);
        for (uint32_t i = 0; i < count; ++i) {
            const Texture& tex = m_textures[i];
            uint32_t e = entries + T::kSize * i;
            t.LocalAt(L::List::EntryAt(i), "TXTR", e);
            t.PutU32(e + T::kFlags, tex.flags);
            t.PutU32(e + T::kMipLevels, static_cast<uint32_t>(tex.mipLevels));
            t.PutU32(e + T::kPageNumber, static_cast<uint32_t>(tex.pageNumber));
            t.PutU32(e + T::kImageSize, static_cast<uint32_t>(tex.image.size()));
            t.PutU32(e + T::kWidth, static_cast<uint32_t>(tex.width));
            t.PutU32(e + T::kHeight, static_cast<uint32_t>(tex.height));
            if (!tex.image.empty()) {
                t.LocalAt(e + T::kImage, "TXTR", t.Size());
                t.bytes.insert(t.bytes.end(), tex.image.begin(), tex.image.end());
                while (t.Size() % 4) t.bytes.push_back(0);
            }
        }
        chunks.push_back(std::move(t));
    }

    // --- EMBI ---
    if (!m_embeddedImages.empty()) {
        namespace E = DataLayout::EmbeddedImage;
        Chunk c{"EMBI", {}, {}};
        c.U32(m_embeddedVersion);
        c.U32(static_cast<uint32_t>(m_embeddedImages.size()));
        const auto pages = static_cast<int32_t>(m_texturePages.size());
        for (const auto& [name, entry] : m_embeddedImages) {
            const uint32_t at = c.Size();
            c.Zeros(E::kSize);
            c.StringAt(at + E::kName, name);
            if (entry >= 0) c.LocalAt(at + E::kEntry, "TPAG", TexturePageEntryLocal(pages, entry));
        }
        chunks.push_back(std::move(c));
    }

    // --- STRG: every text named above ---
    std::map<std::string, uint32_t> stringLocal;
    {
        std::vector<std::string> texts;
        for (const Chunk& c : chunks)
            for (const Fixup& f : c.fixups)
                if (f.kind == Fixup::String && !stringLocal.count(f.text)) {
                    stringLocal[f.text] = 0;
                    texts.push_back(f.text);
                }
        Chunk s{"STRG", {}, {}};
        auto n = static_cast<uint32_t>(texts.size());
        s.U32(n);
        s.Zeros(4 * n);
        for (uint32_t i = 0; i < n; ++i) {
            s.LocalAt(4 + 4 * i, "STRG", s.Size());
            s.U32(static_cast<uint32_t>(texts[i].size()));
            stringLocal[texts[i]] = s.Size();
            s.bytes.insert(s.bytes.end(), texts[i].begin(), texts[i].end());
            s.bytes.push_back(0);
            while (s.Size() % 4) s.bytes.push_back(0);
        }
        // STRG goes before the texture chunks, as in the usual file order.
        auto at = std::find_if(chunks.begin(), chunks.end(), [](const Chunk& c) { return c.tag == "TPAG"; });
        chunks.insert(at, std::move(s));
    }

    // --- lay out, patch ---
    chunks.erase(std::remove_if(chunks.begin(), chunks.end(),
                                [&](const Chunk& c) {
                                    return std::find(m_omit.begin(), m_omit.end(), c.tag) != m_omit.end();
                                }),
                 chunks.end());
    // Places by chunk; a tag written twice is found by its first chunk, and a
    // chunk's offsets into its own payload stay its own.
    m_places.clear();
    std::vector<ChunkPlace> places;
    uint32_t position = 8;
    for (const Chunk& c : chunks) {
        places.push_back(ChunkPlace{position, position + 8, c.Size()});
        m_places.emplace(c.tag, places.back());
        position += 8 + c.Size();
    }
    std::vector<uint8_t> file(position, 0);
    std::memcpy(file.data(), "FORM", 4);
    auto put = [&](uint32_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) file[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    put(4, static_cast<uint32_t>(static_cast<int64_t>(position) - 8 + m_formDelta));
    uint32_t strg = m_places.count("STRG") ? m_places["STRG"].payload : 0;
    for (size_t i = 0; i < chunks.size(); ++i) {
        const Chunk& c = chunks[i];
        const ChunkPlace& place = places[i];
        std::memcpy(file.data() + place.header, c.tag.data(), 4);
        put(place.header + 4, c.Size());
        if (!c.bytes.empty()) std::memcpy(file.data() + place.payload, c.bytes.data(), c.bytes.size());
        for (const Fixup& f : c.fixups) {
            uint32_t value = 0;
            if (f.kind == Fixup::String) value = strg ? strg + stringLocal[f.text] : 0;
            else if (f.chunk == c.tag) value = place.payload + f.local;
            else if (m_places.count(f.chunk)) value = m_places[f.chunk].payload + f.local;
            put(place.payload + f.position, value);
        }
    }
    for (const auto& [tag, damage] : m_damage)
        if (m_places.count(tag)) damage(file, m_places[tag]);
    return file;
}

bool DataFileWriter::WriteFile(const std::string& path, std::string* error) const
{
    std::vector<uint8_t> bytes = Build();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        if (error) *error = "cannot open " + path;
        return false;
    }
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        if (error) *error = "cannot write " + path;
        return false;
    }
    return true;
}

std::vector<uint8_t> AudioGroupFile(const std::vector<std::vector<uint8_t>>& sounds)
{
    std::vector<uint8_t> out;
    auto u32 = [&out](uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto put = [&out](uint32_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    u32(L::Form::kTag);
    u32(0);
    u32(L::Tag("AUDO"));
    u32(0);
    const auto count = static_cast<uint32_t>(sounds.size());
    const uint32_t list = static_cast<uint32_t>(out.size());
    u32(count);
    out.resize(out.size() + 4 * count, 0);
    for (uint32_t i = 0; i < count; ++i) {
        if (sounds[i].empty()) continue;
        while (out.size() % 4) out.push_back(0);
        put(list + L::List::EntryAt(i), static_cast<uint32_t>(out.size()));
        u32(static_cast<uint32_t>(sounds[i].size()));
        out.insert(out.end(), sounds[i].begin(), sounds[i].end());
    }
    while (out.size() % 4) out.push_back(0);
    put(L::Form::kLengthAt, static_cast<uint32_t>(out.size()) - L::Form::kFirstChunk);
    put(L::Form::kFirstChunk + 4, static_cast<uint32_t>(out.size()) - L::Form::kFirstChunk - L::Form::kChunkHeaderSize);
    return out;
}

DataFileWriter DataFile_DefaultGame()
{
    DataFileWriter w;
    w.header.gameName = "Brennik";
    w.header.caption = "Brennik";
    w.header.windowWidth = 1024;
    w.header.windowHeight = 768;
    w.header.roomOrder = {0};
    w.header.gameSpeed = 60.0f;
    // Bit 29 on: copy-on-write arrays, as the game expects.
    w.SetOptions(uint64_t{1} << 29, 0x000000, {{"@@VersionMajor", "1"}});
    int32_t init = w.AddScript({"bsl_GlobalScript_init", "init", false, true});
    w.AddScript({"bsl_Script_send_udp", "send_udp", false, false});
    w.AddScript({"bsl_Object_obj_controller_Create_0", "", false, false});
    w.AddFunctionUse(init, "ds_map_create");
    w.AddFunctionUse(init, "abs");
    w.AddFunctionUse(init, "ds_map_create");
    w.AddVariableUse(init, "current_time");
    w.AddVariableUse(init, "network_controller");
    w.AddVariableUse(init, "current_time");
    w.SetVariableCounts(2, 2);
    w.AddTexture(4, 4, std::vector<uint8_t>(64, 0xFF));
    w.AddTexturePageEntry(0);
    w.AddEmptyAssetChunks();
    // The room the order starts in: an empty one.
    RoomEntry room;
    room.name = "rm_main";
    w.AddRoom(room);
    return w;
}

}  // namespace brennik::datafile
