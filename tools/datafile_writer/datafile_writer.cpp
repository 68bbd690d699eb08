#include "datafile_writer.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>

namespace brennik::datafile {

namespace {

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
    void Zeros(size_t n) { bytes.insert(bytes.end(), n, 0); }
    void PutU32(uint32_t at, uint32_t v)
    {
        if (bytes.size() < at + 4) bytes.resize(at + 4, 0);
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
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

uint32_t RoomCountPosition(uint8_t version)
{
    if (version < 8) return 44;
    if (version <= 9) return 100;
    if (version == 10) return 104;
    if (version == 11) return 112;
    if (version == 12) return 120;
    if (version == 13) return 124;
    return 128;
}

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

int32_t DataFileWriter::AddTexture(int32_t width, int32_t height, const std::vector<uint8_t>& image, uint32_t flags)
{
    m_textures.push_back(Texture{width, height, image, flags});
    return static_cast<int32_t>(m_textures.size()) - 1;
}

void DataFileWriter::AddTexturePageEntry(int16_t textureNumber) { m_texturePages.push_back(textureNumber); }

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
                            "AUDO", "EMBI", "LANG", "ACRV", "SEQN", "TAGS", "FEDS", "PSEM", "PSYS", "EXTN"})
        AddRawChunk(tag, empty);
}

int32_t DataFileWriter::AddObject(const ObjectEntry& entry)
{
    m_objects.emplace_back(true, entry);
    return static_cast<int32_t>(m_objects.size()) - 1;
}

void DataFileWriter::AddObjectGap() { m_objects.emplace_back(false, ObjectEntry{}); }

int32_t DataFileWriter::AddRoom(const RoomEntry& entry)
{
    m_rooms.push_back(entry);
    return static_cast<int32_t>(m_rooms.size()) - 1;
}

void DataFileWriter::Omit(const std::string& tag) { m_omit.push_back(tag); }

void DataFileWriter::Damage(const std::string& tag,
                            std::function<void(std::vector<uint8_t>&, const ChunkPlace&)> damage)
{
    m_damage.emplace_back(tag, std::move(damage));
}

std::vector<uint8_t> DataFileWriter::Build() const
{
    const bool newLayout = header.version >= 15;
    std::vector<Chunk> chunks;

    // --- GEN8 ---
    {
        Chunk c{"GEN8", {}, {}};
        auto n = static_cast<uint32_t>(header.roomOrder.size());
        uint32_t countAt = RoomCountPosition(header.version);
        uint32_t size = countAt + 4 + 4 * n;
        if (header.version >= 8) size = std::max<uint32_t>(size, 100);
        if (header.version >= 10) size = std::max<uint32_t>(size, 104);
        if (header.version >= 12) size = std::max<uint32_t>(size, 120);
        if (header.version >= 14) size = 176 + 4 * n;
        c.Zeros(size);
        c.bytes[0] = header.quiet;
        c.bytes[1] = header.version;
        c.StringAt(8, header.configName, true);
        c.PutU32(12, header.lastInstanceId);
        c.PutU32(16, header.secondIdCounter);
        c.PutU32(20, header.gameId);
        c.StringAt(40, header.gameName);
        if (header.version >= 8) {
            c.PutU32(60, static_cast<uint32_t>(header.windowWidth));
            c.PutU32(64, static_cast<uint32_t>(header.windowHeight));
            c.PutU32(68, header.infoFlags);
            c.PutU32(92, static_cast<uint32_t>(header.optionWord));
            c.PutU32(96, static_cast<uint32_t>(header.optionWord >> 32));
        }
        if (header.version >= 10) c.StringAt(100, header.caption, true);
        if (header.version >= 12) {
            c.PutU32(112, static_cast<uint32_t>(header.gamepadOptions));
            c.PutU32(116, static_cast<uint32_t>(static_cast<uint64_t>(header.gamepadOptions) >> 32));
        }
        c.PutU32(countAt, n);
        for (uint32_t i = 0; i < n; ++i) c.PutU32(countAt + 4 + 4 * i, static_cast<uint32_t>(header.roomOrder[i]));
        if (header.version >= 14) {
            uint32_t bits;
            std::memcpy(&bits, &header.gameSpeed, 4);
            c.PutU32(172 + 4 * n, bits);
        }
        chunks.push_back(std::move(c));
    }

    // --- OPTN ---
    if (m_hasOptions) {
        Chunk c{"OPTN", {}, {}};
        c.Zeros(64 + 8 * m_constants.size());
        c.PutU32(0, 0xFFFFFFFFu);
        c.PutU32(4, 2);
        c.PutU32(8, static_cast<uint32_t>(m_optionFlags));
        c.PutU32(12, static_cast<uint32_t>(m_optionFlags >> 32));
        c.PutU32(20, m_windowColour);
        c.PutU32(60, static_cast<uint32_t>(m_constants.size()));
        for (size_t k = 0; k < m_constants.size(); ++k) {
            c.StringAt(static_cast<uint32_t>(64 + 8 * k), m_constants[k].first);
            c.StringAt(static_cast<uint32_t>(68 + 8 * k), m_constants[k].second);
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
        for (size_t i = 0; i < m_scripts.size(); ++i)
            if (m_scripts[i].globalInit) init.push_back(static_cast<uint32_t>(i));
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
            uint32_t blob = entries + 20 * n;
            for (uint32_t i = 0; i < n; ++i) {
                codeStart[i] = blob;
                blob += 4 * static_cast<uint32_t>(code[i].size());
            }
        } else {
            uint32_t at = c.Size();
            for (uint32_t i = 0; i < n; ++i) {
                codeStart[i] = at + 8;
                at += 8 + 4 * static_cast<uint32_t>(code[i].size());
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
                c.U32(codeStart[i] - (entry + 12));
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
        if ((tag == "OBJT" && !m_objects.empty()) || (tag == "ROOM" && !m_rooms.empty())) continue;
        chunks.push_back(Chunk{tag, payload, {}});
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
            c.LocalAt(4 + 4 * i, "OBJT", c.Size());
            c.String(o.name, true);
            c.U32(static_cast<uint32_t>(o.sprite));
            c.U32(o.visible);
            c.U32(o.managed);
            c.U32(o.solid);
            c.U32(static_cast<uint32_t>(o.depth));
            c.U32(o.persistent);
            c.U32(static_cast<uint32_t>(o.parent));
            c.U32(static_cast<uint32_t>(o.mask));
            if (header.version >= 6) {
                auto f32 = [&](float v) {
                    uint32_t bits;
                    std::memcpy(&bits, &v, 4);
                    c.U32(bits);
                };
                c.U32(o.usesPhysics);
                c.U32(0);  // sensor
                c.U32(1);  // shape
                f32(0.5f);  // density
                f32(0.1f);  // restitution
                c.U32(0);   // group
                f32(0.1f);  // linear damping
                f32(0.1f);  // angular damping
                c.U32(static_cast<uint32_t>(o.shapePoints.size()));
                if (header.version >= 9) {
                    f32(o.friction);
                    c.U32(1);  // awake
                    c.U32(0);  // kinematic
                }
                for (auto& [x, y] : o.shapePoints) {
                    f32(x);
                    f32(y);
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
                c.LocalAt(typeList + 4 + 4 * static_cast<uint32_t>(t), "OBJT", list);
                c.U32(static_cast<uint32_t>(ofType.size()));
                c.Zeros(4 * ofType.size());
                for (size_t k = 0; k < ofType.size(); ++k) {
                    uint32_t entry = c.Size();
                    c.LocalAt(list + 4 + 4 * static_cast<uint32_t>(k), "OBJT", entry);
                    c.U32(static_cast<uint32_t>(ofType[k]->number));
                    c.U32(1);  // one action
                    c.LocalAt(c.Size(), "OBJT", entry + 12);
                    // The action record: its code index at +32.
                    c.Zeros(32);
                    c.U32(static_cast<uint32_t>(ofType[k]->codeRow));
                }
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
        auto f32At = [&](uint32_t at, float v) {
            uint32_t bits;
            std::memcpy(&bits, &v, 4);
            c.PutU32(at, bits);
        };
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
            const RoomEntry& r = m_rooms[i];
            uint32_t e = c.Size();
            c.LocalAt(4 + 4 * i, "ROOM", e);
            c.Zeros(100);
            c.StringAt(e, r.name);
            c.StringAt(e + 4, r.caption, true);
            c.PutU32(e + 8, static_cast<uint32_t>(r.width));
            c.PutU32(e + 12, static_cast<uint32_t>(r.height));
            c.PutU32(e + 16, static_cast<uint32_t>(r.speed));
            c.PutU32(e + 20, r.persistent);
            c.PutU32(e + 32, static_cast<uint32_t>(r.creationCode));
            c.PutU32(e + 36, r.flags | static_cast<uint32_t>(static_cast<uint16_t>(r.entryVersion)) << 16);
            c.PutU32(e + 60, r.physicsWorld);
            f32At(e + 80, r.gravityX);
            f32At(e + 84, r.gravityY);
            f32At(e + 88, r.pixToMeters);
            list(e + 40, 0, [](size_t) {});
            list(e + 44, r.views.size(), [&](size_t k) {
                const RoomViewEntry& v = r.views[k];
                for (int32_t word : {static_cast<int32_t>(v.enabled), v.x, v.y, v.w, v.h, v.portX, v.portY, v.portW,
                                     v.portH, v.hborder, v.vborder, v.hspeed, v.vspeed, v.object})
                    c.U32(static_cast<uint32_t>(word));
            });
            list(e + 48, r.instances.size(), [&](size_t k) {
                const PlacedInstanceEntry& p = r.instances[k];
                uint32_t at = c.Size();
                c.Zeros(48);
                c.PutU32(at, static_cast<uint32_t>(p.x));
                c.PutU32(at + 4, static_cast<uint32_t>(p.y));
                c.PutU32(at + 8, static_cast<uint32_t>(p.object));
                c.PutU32(at + 12, static_cast<uint32_t>(p.id));
                c.PutU32(at + 16, static_cast<uint32_t>(p.creationCode));
                f32At(at + 20, p.xscale);
                f32At(at + 24, p.yscale);
                f32At(at + 28, p.imageSpeed);
                c.PutU32(at + 32, static_cast<uint32_t>(p.imageIndex));
                c.PutU32(at + 36, p.colour);
                f32At(at + 40, p.angle);
                c.PutU32(at + 44, static_cast<uint32_t>(p.preCreationCode));
            });
            list(e + 52, 0, [](size_t) {});
            if (r.entryVersion >= 4) {
                uint32_t at = c.Size();
                c.LocalAt(e + 56, "ROOM", at);
                c.U32(static_cast<uint32_t>(r.creationOrder.size()));
                for (int32_t id : r.creationOrder) c.U32(static_cast<uint32_t>(id));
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
            p.Zeros(20);
            auto number = static_cast<uint16_t>(m_texturePages[i]);
            p.bytes.push_back(static_cast<uint8_t>(number & 0xFF));
            p.bytes.push_back(static_cast<uint8_t>(number >> 8));
            p.Zeros(2);
        }
        chunks.push_back(std::move(p));

        Chunk t{"TXTR", {}, {}};
        auto count = static_cast<uint32_t>(m_textures.size());
        t.U32(count);
        t.Zeros(4 * count);
        uint32_t entries = t.Size();
        t.Zeros(28 * count);
        for (uint32_t i = 0; i < count; ++i) {
            const Texture& tex = m_textures[i];
            uint32_t e = entries + 28 * i;
            t.LocalAt(4 + 4 * i, "TXTR", e);
            t.PutU32(e, tex.flags);
            t.PutU32(e + 8, static_cast<uint32_t>(tex.image.size()));
            t.PutU32(e + 12, static_cast<uint32_t>(tex.width));
            t.PutU32(e + 16, static_cast<uint32_t>(tex.height));
            if (!tex.image.empty()) {
                t.LocalAt(e + 24, "TXTR", t.Size());
                t.bytes.insert(t.bytes.end(), tex.image.begin(), tex.image.end());
                while (t.Size() % 4) t.bytes.push_back(0);
            }
        }
        chunks.push_back(std::move(t));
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
