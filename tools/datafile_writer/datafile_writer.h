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

    // A texture page ("TXTR" entry) with its image bytes (none: loaded later).
    int32_t AddTexture(int32_t width, int32_t height, const std::vector<uint8_t>& image, uint32_t flags = 0);
    // A texture-page entry ("TPAG") naming a texture number.
    void AddTexturePageEntry(int16_t textureNumber);

    // The option chunk (newer layout, version 2).
    void SetOptions(uint64_t flags, uint32_t windowColour = 0xFFFFFF,
                    const std::vector<std::pair<std::string, std::string>>& constants = {});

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
    };
    std::vector<Texture> m_textures;
    std::vector<int16_t> m_texturePages;
    bool m_hasOptions = false;
    uint64_t m_optionFlags = 0;
    uint32_t m_windowColour = 0xFFFFFF;
    std::vector<std::pair<std::string, std::string>> m_constants;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> m_raw;
    std::vector<std::string> m_omit;
    std::vector<std::pair<std::string, std::function<void(std::vector<uint8_t>&, const ChunkPlace&)>>> m_damage;
    int32_t m_formDelta = 0;
    mutable std::map<std::string, ChunkPlace> m_places;
};

// The default game: a header, options, a few scripts with global
// initialisation code that calls built-ins and names variables, textures and
// the empty asset chunks. The client's run command and the tests start on it.
DataFileWriter DataFile_DefaultGame();

}  // namespace brennik::datafile
