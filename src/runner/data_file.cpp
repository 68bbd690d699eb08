#include "runner/data_file.h"

#include "assets/fonts/font_table.h"
#include "assets/fonts/text_draw.h"

#include <cstdio>
#include <cstring>

#include "assets/background_table.h"
#include "assets/fonts/font_table.h"
#include "assets/fonts/text_draw.h"
#include "assets/sprite.h"
#include "assets/texture_pages.h"
#include "data/files/file_roots.h"
#include "data/files/file_sandbox.h"
#include "data/ini/ini_file.h"
#include "runner/chunk_loaders.h"
#include "runner/command_line.h"
#include "runner/game_speed.h"
#include "runner/name_binding.h"
#include "runner/option_file.h"
#include "runner/pre_graphics_options.h"
#include "runner/room_state.h"
#include "runner/runner_state.h"
#include "runner/timing.h"
#include "runtime/compiled_code.h"
#include "runtime/console.h"
#include "runtime/error.h"
#include "runtime/function_registry.h"
#include "runtime/gc.h"
#include "runtime/memory_manager.h"
#include "runtime/printable_text.h"
#include "runtime/runner_hooks.h"
#include "runner/compiled_link_check.h"
#include "runtime/script_table.h"
#include "world/world_seams.h"

namespace {

// What the world library reads of the game header and the command line,
// installed wherever the data file can be loaded.
uint8_t WorldDataVersion() { return Game_Header().version; }
const std::vector<int32_t>& WorldRoomOrder() { return Game_Header().roomOrder; }
bool WorldExternalCallsAllowed()
{
    return !Runner_Options().steam && (Game_Header().infoFlags & HEADER_FLAG_NO_EXTERNAL_CALLS) == 0;
}

struct InstallWorldSeams {
    InstallWorldSeams()
    {
        WorldSeams& seams = World_Seams();
        seams.dataVersion = &WorldDataVersion;
        seams.roomOrder = &WorldRoomOrder;
        seams.externalCallsAllowed = &WorldExternalCallsAllowed;
        World_InstallRuntimeSeams();
    }
} s_installWorldSeams;

}  // namespace

namespace {

namespace Header = DataLayout::Header;
namespace Form = DataLayout::Form;

// The fixed-size reads of one chunk's payload: a field outside the payload
// is a load error of that chunk.
struct PayloadReader {
    const DataFileView& view;
    uint32_t payload;
    uint32_t length;

    void Need(uint32_t offset, uint32_t size, const char* field) const
    {
        if (static_cast<uint64_t>(offset) + size > length) view.Fail(field);
    }
    // The file position of `size` bytes at `offset` in the payload.
    uint64_t At(uint32_t offset, uint32_t size, const char* field) const
    {
        Need(offset, size, field);
        return static_cast<uint64_t>(payload) + offset;
    }
    uint32_t U32(uint32_t offset, const char* field) const { return view.U32(At(offset, 4, field), field); }
    uint8_t U8(uint32_t offset, const char* field) const { return view.U8(At(offset, 1, field), field); }
    uint64_t U64(uint32_t offset, const char* field) const { return view.U64(At(offset, 8, field), field); }
    float F32(uint32_t offset, const char* field) const { return view.F32(At(offset, 4, field), field); }
    const char* String(uint32_t offset, const char* field) const { return view.String(U32(offset, field), field); }
};

// The container's length field names the rest of the block exactly.
bool FormLengthMatches(const DataFileView& view)
{
    return view.Size() >= Form::kFirstChunk &&
           static_cast<uint64_t>(view.U32(Form::kLengthAt, "FORM")) + Form::kFirstChunk == view.Size();
}

bool IsContainer(const DataFileView& view)
{
    return view.Size() >= Form::kFirstChunk && view.U32(0, "FORM") == Form::kTag && FormLengthMatches(view);
}

std::string TagText(uint32_t tag)
{
    char text[4];
    std::memcpy(text, &tag, 4);
    return Text_Printable(std::string_view(text, 4));
}

// Walks a container's chunks {tag, u32 length, payload} from byte 8 to the
// end of the view; a chunk reaching past the end is a load error. While
// `visit(tag, payload, length)` reads a chunk the view is named after its tag.
template <typename Visit>
void WalkChunks(DataFileView& view, Visit&& visit)
{
    for (uint32_t at = Form::kFirstChunk; static_cast<uint64_t>(at) + Form::kChunkHeaderSize <= view.Size();) {
        view.SetChunk("FORM");
        const uint32_t tag = view.U32(at, "chunk");
        const uint32_t length = view.U32(at + 4, "chunk length");
        const uint32_t payload = at + Form::kChunkHeaderSize;
        view.Require(payload, length, "chunk length");
        at = payload + length;
        const std::string text = TagText(tag);
        view.SetChunk(text.c_str());
        visit(tag, payload, length);
    }
}

void ReadRoomOrder(const PayloadReader& r, GameHeader* header)
{
    const uint32_t countAt = Header::RoomCountAt(header->version);
    const uint32_t listAt = countAt + 4;
    uint32_t count = r.U32(countAt, "room count");
    r.Need(listAt, 0, "room count");
    if (count > (r.length - listAt) / 4) r.view.Fail("room count");
    header->roomOrder.clear();
    header->roomOrder.reserve(count);
    for (uint32_t i = 0; i < count; ++i) header->roomOrder.push_back(static_cast<int32_t>(r.U32(listAt + i * 4, "room order")));
}

// The window fields of a version-8 header, with the full-screen bit cleared
// for "-inawindow".
void ReadWindowFields(const PayloadReader& r, GameHeader* header)
{
    if (header->version < Header::kWindowFieldsVersion) return;
    header->windowWidth = static_cast<int32_t>(r.U32(Header::kWindowWidth, "window width"));
    header->windowHeight = static_cast<int32_t>(r.U32(Header::kWindowHeight, "window height"));
    header->infoFlags = r.U32(Header::kInfoFlags, "info flags");
    if (Runner_Options().inAWindow) header->infoFlags &= ~HEADER_FLAG_FULLSCREEN;
}

void FirstPassHeader(const PayloadReader& r)
{
    GameHeader& h = Game_Header();
    h.quiet = r.U8(Header::kQuiet, "header");
    h.version = r.U8(Header::kVersion, "header");
    const char* config = r.String(Header::kConfigName, "configuration name");
    h.configName = config ? config : "Default";
    const char* name = r.String(Header::kGameName, "game name");
    h.gameName = name ? name : "";
    h.gameId = r.U32(Header::kGameId, "game id");
    if (h.version >= Header::kCaptionVersion) {
        const char* caption = r.String(Header::kCaption, "caption");
        if (caption) h.caption = caption;
    }
    h.gamepadOptions = h.version >= Header::kGamepadOptionsVersion
                           ? static_cast<int64_t>(r.U64(Header::kGamepadOptions, "gamepad options"))
                           : -1;
    ReadWindowFields(r, &h);
    h.newLayouts = h.version >= Header::kNewLayoutsVersion;
    FileRoots_SetGameName(h.gameName.c_str());
    g_pDebugConsole->Output("InitBSLFunctions\n");
    InitBSLFunctions();
}

[[noreturn]] void EndLoad(const std::string& text)
{
    // The runtime has not started a game: the report is fatal and shown
    // (dialog unless headless), never thrown.
    Error_HandleRuntime(text.c_str(), true, true);
    Runner_Terminate(1);
}

std::string LoadErrorText(const DataFileLoadError& e)
{
    return "Error on load\nBad " + e.field + " in chunk " + e.chunk + "\n";
}

std::string BindingErrorText(const NameBindingFailure& f)
{
    // The name is the file's bytes: shown escaped.
    const std::string name = Text_Printable(f.name ? f.name : "<null>");
    char text[1024];
    std::snprintf(text, sizeof text, f.format, name.c_str());
    return text;
}

void ReadOptionFile(const std::string& dataFile)
{
    size_t slash = dataFile.find_last_of('/');
    if (slash == std::string::npos) slash = dataFile.find_last_of('\\');
    // A name without a folder part has no option file.
    if (slash == std::string::npos) return;
    std::string path = dataFile.substr(0, slash) + "/options.ini";
    Game_Loaded().optionFilePath = path;
    g_pDebugConsole->Output("Checking if INIFile exists at %s\n", path.c_str());
    if (!File_ExistsInBundle(path.c_str())) return;
    g_pDebugConsole->Output("INIFile %s Exists, loading....\n", path.c_str());
    Runner_ApplyIniOptions(path.c_str());
}

void ReleaseDebugInfo()
{
    DebugInfoTables& d = Game_DebugInfo();
    if (d.data) MemoryManager_Free(d.data);
    d = DebugInfoTables();
}

void ReadDebugInfo(const std::string& dataFile)
{
    size_t slash = dataFile.find_last_of("/\\");
    size_t dot = dataFile.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return;
    std::string path = dataFile.substr(0, dot) + ".kvdebug";
    if (!File_ExistsInBundle(path.c_str())) return;
    int32_t length = 0;
    char* block = File_LoadFromBundle(path.c_str(), &length);
    if (block == nullptr) return;
    DebugInfoTables& d = Game_DebugInfo();
    DataFileView view(reinterpret_cast<uint8_t*>(block), static_cast<uint32_t>(length));
    if (length < 0 || !IsContainer(view)) {
        MemoryManager_Free(block);
        return;
    }
    d.data = reinterpret_cast<uint8_t*>(block);
    d.size = static_cast<uint32_t>(length);
    try {
        WalkChunks(view, [&](uint32_t tag, uint32_t payload, uint32_t size) {
            g_pDebugConsole->Output("Process Chunk: %s   %d\n", view.Chunk(), static_cast<int>(size));
            if (tag == DataLayout::Tag("DBGI")) {
                uint32_t g = view.Count(payload, 4, payload + size, "debug entry count");
                for (uint32_t i = 0; i < g; ++i) d.entryOfCode.push_back(view.U32(payload + 4 + i * 4, "debug entry"));
                uint32_t second = payload + 4 + g * 4;
                uint32_t h = view.Count(second, 4, payload + size, "debug offset count");
                for (uint32_t i = 0; i < h; ++i) d.entryOffsets.push_back(view.U32(second + 4 + i * 4, "debug offset"));
            } else if (tag == DataLayout::Tag("SCPT")) {
                d.scriptRecords = payload + 4;
            } else if (tag == DataLayout::Tag("INST")) {
                d.instanceCount = view.U32(payload, "instance count");
                d.instanceRecords = payload + 4;
            }
        });
    } catch (const DataFileLoadError&) {
        // A damaged debug-information file is ignored, like one of the wrong
        // size; the game's own data and compiled code stay.
        ReleaseDebugInfo();
    }
}

}  // namespace

GameHeader& Game_Header()
{
    static GameHeader header;
    return header;
}

LoadedGame& Game_Loaded()
{
    static LoadedGame loaded;
    return loaded;
}

DebugInfoTables& Game_DebugInfo()
{
    static DebugInfoTables tables;
    return tables;
}

uint32_t DebugInfo_FindCode(int32_t codeIndex)
{
    const DebugInfoTables& d = Game_DebugInfo();
    if (codeIndex < 0 || static_cast<size_t>(codeIndex) >= d.entryOfCode.size()) return 0;
    uint32_t entry = d.entryOfCode[static_cast<size_t>(codeIndex)];
    if (entry >= d.entryOffsets.size()) return 0;
    return d.entryOffsets[entry];
}

// --- Finding and reading the file ---

void RunnerLoadGame()
{
    std::string gameFile = Runner_GetGameFilePath();
    g_pDebugConsole->Output("RunnerLoadGame: %s\n", gameFile.empty() ? "(null)" : gameFile.c_str());
    Code_FetchCompiled();

    std::string chosen;
    if (!gameFile.empty()) {
        FileRoots_SetDataFilePath(gameFile.c_str());
        Runner_SetWorkingDirectory(gameFile.c_str());
        if (File_ExistsInBundle(gameFile.c_str())) {
            File_MapToBundle(gameFile.c_str(), &chosen);
        } else {
            File_MapToSaveArea(gameFile.c_str(), &chosen);
            g_pDebugConsole->Output("not in bundle");
        }
    } else {
        // Nobody can be asked for a file without a window; a desktop run
        // without one ends the same way, having nothing to show.
        Runner_Terminate(1);
    }
    if (chosen.empty()) chosen = gameFile;
    g_pDebugConsole->Output("RunnerLoadGame() - %s\n", chosen.c_str());
    Runner_SetGameFilePath(chosen);
    FileRoots_SetDataFilePath(chosen.c_str());
    LoadedGame& loaded = Game_Loaded();
    loaded.workingDirectory = Runner_GetWorkingDirectory();
    g_pDebugConsole->Output("KVG Game launching. Game file: %s\n", chosen.c_str());

    ReadOptionFile(chosen);
    ReadDebugInfo(chosen);

    int64_t started = Timing_GetMicroseconds();
    int32_t length = 0;
    char* block = File_LoadWhole(chosen.c_str(), &length);
    if (block != nullptr) {
        g_pDebugConsole->Output("Loaded File %s(%d)\n", chosen.c_str(), static_cast<int>(length));
    } else {
        g_pMainConsole->Output("FAILED to load File %s\n", chosen.c_str());
    }
    g_pMainConsole->Output("Reading File %s took %d ms\n", chosen.c_str(),
                           static_cast<int>((Timing_GetMicroseconds() - started) / 1000));
    if (block == nullptr) {
        char text[1200];
        std::snprintf(text, sizeof text, "Unable to find game!!: %s", gameFile.c_str());
        ShowMessageBox(text);
        Runner_Terminate(1);
    }
    loaded.data = reinterpret_cast<uint8_t*>(block);
    loaded.size = static_cast<uint32_t>(length);
}

// --- First pass ---

LoadResult DataFile_RunFirstPass(uint8_t* data, uint32_t size)
{
    LoadedGame& loaded = Game_Loaded();
    DataFileView view(data, size);
    loaded.stringCount = 0;
    loaded.stringTable = 0;
    loaded.carriesCode = false;
    if (!IsContainer(view)) {
        uint32_t formLength = size >= Form::kFirstChunk ? view.U32(Form::kLengthAt, "FORM") : 0;
        Error_Raise("Error attempting to load wad file with unexpected size %d szFORM %d\n", static_cast<int>(size),
                    static_cast<int>(formLength));
        return LoadResult{LoadOutcome::Refused, ""};
    }
    try {
        WalkChunks(view, [&](uint32_t tag, uint32_t payload, uint32_t length) {
            if (length == 0) return;
            if (tag == DataLayout::Tag("STRG")) {
                g_pDebugConsole->Output("ID_STRG\n");
                loaded.stringCount = view.Count(payload, 4, static_cast<uint64_t>(payload) + length, "string count");
                loaded.stringTable = payload + 4;
            } else if (tag == DataLayout::Tag("GEN7") || tag == DataLayout::Tag("GEN8") || tag == DataLayout::Tag("GENL")) {
                g_pDebugConsole->Output("Get Header Information\n");
                FirstPassHeader(PayloadReader{view, payload, length});
            } else if (tag == DataLayout::Tag("CODE")) {
                g_pDebugConsole->Output("Code_Load()\n");
                loaded.carriesCode = true;
            } else if (tag == DataLayout::Tag("VARI")) {
                g_pDebugConsole->Output("VARI_Load()\n");
                VARI_Load(ChunkSpan{data, view, payload, length, Game_Header().newLayouts});
            } else if (tag == DataLayout::Tag("EXTN")) {
                Extension_LoadChunk(view, payload, length);
            }
        });
    } catch (const DataFileLoadError& e) {
        return LoadResult{LoadOutcome::Fatal, LoadErrorText(e)};
    } catch (const NameBindingFailure& f) {
        return LoadResult{LoadOutcome::Fatal, BindingErrorText(f)};
    }
    return LoadResult{};
}

void LoadGame_FirstPass(uint8_t* data, uint32_t size)
{
    LoadResult result = DataFile_RunFirstPass(data, size);
    if (result.outcome == LoadOutcome::Fatal) EndLoad(result.fatalText);
}

// --- Second pass ---

bool LoadGame_ReadHeader(const DataFileView& view, uint32_t payload, uint32_t length)
{
    PayloadReader r{view, payload, length};
    GameHeader& h = Game_Header();
    h.position = payload;
    h.version = r.U8(Header::kVersion, "header");
    h.gameId = r.U32(Header::kGameId, "game id");
    std::memcpy(h.gameIdTail, view.Data() + r.At(Header::kGameIdTail, Header::kGameIdTailSize, "game id"),
                Header::kGameIdTailSize);
    h.lastInstanceId = r.U32(Header::kLastInstanceId, "last instance id");
    h.secondIdCounter = r.U32(Header::kSecondIdCounter, "id counter");
    ReadWindowFields(r, &h);
    if (h.version >= Header::kWindowFieldsVersion) {
        h.unusedWord = r.U32(Header::kUnusedWord, "header");
        std::memcpy(h.unusedBlock, view.Data() + r.At(Header::kUnusedBlock, Header::kUnusedBlockSize, "header"),
                    Header::kUnusedBlockSize);
        h.optionFlags = r.U64(Header::kOptionFlags, "header");
    }
    ReadRoomOrder(r, &h);
    h.read = true;
    if (h.version >= Header::kGameSpeedVersion) {
        auto n = static_cast<uint32_t>(h.roomOrder.size());
        // The check entries before the speed are not compared: nothing uses
        // the outcome.
        h.gameSpeed = r.F32(Header::GameSpeedAt(n), "game speed");
        GameSpeed_SetFPS(h.gameSpeed);
    }
    return true;
}

LoadResult DataFile_RunSecondPass(uint8_t* data, uint32_t size)
{
    g_pDebugConsole->Output("initialise everything! %p, %u\n", static_cast<void*>(data), size);
    LoadedGame& loaded = Game_Loaded();
    Background_Clear();
    // No sprite of an earlier load may point into a file about to go.
    Sprite_FreeAll();
    // FreeType starts and no font of an earlier load stays (they point into it).
    Font_InitFreeType();
    Script_Init();
    Script_SetDataHasCode(loaded.carriesCode);
    ChunkLoaders_Reset();

    // The compiled code's own variable names come first, while no global
    // struct exists yet (a restart keeps both).
    if (GC_GlobalObject() == nullptr && Code_HasCompiled()) Code_ResolvePreRegistered();
    loaded.loadingMarker = 4;
    if (GC_GlobalObject() == nullptr) GC_InitGlobalObject(GC_IsEnabled() && !Runner_IsHeadless());
    Runtime_SetStarted(true);

    bool result = true;
    DataFileView view(data, size);
    if (FormLengthMatches(view)) {
        try {
            WalkChunks(view, [&](uint32_t tag, uint32_t payload, uint32_t length) {
                g_pDebugConsole->Output("Process Chunk: %s   %u  (%4.2fMB)\n", view.Chunk(), length,
                                        length / 1048576.0);
                if (length == 0) return;
                ChunkSpan chunk{data, view, payload, length, Game_Header().newLayouts};
                if (!ChunkLoaders_Dispatch(tag, chunk)) result = false;
            });
            // The game starts in the first room of the order and steps
            // through the rest: an index naming no room is a corrupt file,
            // not a room to make up (nor an array to size by it).
            for (int32_t room : Game_Header().roomOrder) {
                if (Room_Exists(room)) continue;
                view.SetChunk("GEN8");
                view.Fail("room order");
            }
            CompiledLink_CheckCodeIndexes(view);
        } catch (const DataFileLoadError& e) {
            loaded.loadingMarker = 0;
            return LoadResult{LoadOutcome::Fatal, LoadErrorText(e)};
        } catch (const NameBindingFailure& f) {
            loaded.loadingMarker = 0;
            return LoadResult{LoadOutcome::Fatal, BindingErrorText(f)};
        }
    }
    GR_Texture_FindFallback();
    Font_InitSDFShaders();
    if (Code_HasCompiled()) Code_ResolveAfterLoad();
    loaded.loadingMarker = 0;
    return LoadResult{result ? LoadOutcome::Ok : LoadOutcome::Refused, ""};
}

bool LoadGame_ProcessChunks(uint8_t* data, uint32_t size)
{
    LoadResult result = DataFile_RunSecondPass(data, size);
    if (result.outcome == LoadOutcome::Fatal) EndLoad(result.fatalText);
    return result.outcome == LoadOutcome::Ok;
}

bool LoadGameData()
{
    g_pDebugConsole->Output("LoadGameData()\n");
    LoadedGame& loaded = Game_Loaded();
    return LoadGame_ProcessChunks(loaded.data, loaded.size);
}

void LoadGame_Release()
{
    LoadedGame& loaded = Game_Loaded();
    if (loaded.data) MemoryManager_Free(loaded.data);
    loaded = LoadedGame();
    ReleaseDebugInfo();
    Code_ForgetCompiled();
    Texture_ClearTable();
}

// --- Option file ---

void Runner_ApplyIniOptions(const char* optionFilePath)
{
    if (optionFilePath == nullptr) return;
    // The file sits beside the data file, outside the game's sandbox: read it
    // directly and parse it as every other INI is parsed.
    char* text = File_LoadWhole(optionFilePath, nullptr);
    if (text == nullptr) return;
    IniFile ini;
    ini.OpenFromText(text);
    MemoryManager_Free(text);

    RunnerOptions& o = Runner_Options();
    // The platform section. ("PreGraphicsInitFile" names an extension
    // library; there are no native extensions on this platform.)
    PreGraphicsOptions graphics;
    graphics.commandLineVertexBufferMethod = o.vertexBufferOptionGiven;
    graphics.commandLineManualVSync = o.manualVSyncGiven;
    graphics.commandLineSleepMargin = o.sleepMarginGiven;
    graphics.firstVertexBufferMode = o.firstVertexBufferFlag;
    graphics.multiVertexBufferMode = o.secondVertexBufferFlag;
    graphics.manualVSync = o.manualVSync;
    graphics.sleepMargin = Timing_GetSleepMargin();
    Options_ReadPreGraphics(&ini, &graphics, nullptr);
    Options_PlatformHook(&ini);
    o.firstVertexBufferFlag = graphics.firstVertexBufferMode;
    o.secondVertexBufferFlag = graphics.multiVertexBufferMode;
    o.manualVSync = graphics.manualVSync;
    if (graphics.sleepMargin != Timing_GetSleepMargin()) Timing_SetSleepMargin(graphics.sleepMargin);

    // The DEFAULT keys.
    auto readBool = [&ini](const char* key, bool* out) {
        if (const char* value = ini.FindKey("DEFAULT", key)) *out = OptionFile_ReadBool(value);
    };
    readBool("OrientLandscape", &o.orientLandscape);
    readBool("OrientLandscapeFlipped", &o.orientLandscapeFlipped);
    readBool("OrientPortrait", &o.orientPortrait);
    readBool("OrientPortraitFlipped", &o.orientPortraitFlipped);
    if (ini.FindKey("DEFAULT", "Debug") != nullptr) {
        readBool("Debug", &o.debugMode);
        if (o.debugMode) o.debugFlags = RUNNER_DEBUG_FLAG_WORD;
    }
    readBool("Trace", &o.trace);
}
