#include "runner/chunk_loaders.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "assets/background_table.h"
#include "assets/texture_pages.h"
#include "graphics/draw_state.h"
#include "runner/display_gui.h"
#include "graphics/shaders/shader_assets.h"
#include "data/data_file/data_file_layout.h"
#include "runner/compiled_link_check.h"
#include "audio/audio_front.h"
#include "runner/audio_chunks.h"
#include "data/files/file_roots.h"
#include "data/json/json_value.h"
#include "runner/command_line.h"
#include "runner/data_file.h"
#include "runner/font_chunk.h"
#include "runner/language_manager.h"
#include "runner/tag_manager.h"
#include "runner/run_main.h"
#include "runner/sprite_chunk.h"
#include "runner/timing.h"
#include "runner/window/main_window.h"
#include "runtime/console.h"
#include "runtime/error.h"
#include "runtime/game_options.h"
#include "runtime/runtime_settings.h"
#include "runtime/script_calls.h"
#include "runtime/script_table.h"
#include "world/instance_operations.h"
#include "world/instance_lists.h"
#include "world/object_event_lists.h"
#include "world/path_asset.h"
#include "world/timeline.h"
#include "world/world_loaders.h"

namespace {

namespace Options = DataLayout::Options;
namespace List = DataLayout::List;

uint64_t s_optionFlags = 0;
uint32_t s_windowColour = 0xFFFFFF;
std::vector<std::pair<std::string, std::string>> s_optionConstants;
GameVersion s_gameVersion;
int64_t s_drawColour = -1;

// A list of u32 code indexes ("GLOB", "BKEN").
std::vector<int32_t> ReadCodeList(const ChunkSpan& c, const char* field)
{
    uint32_t count = c.view.Count(c.payload, 4, c.payload + static_cast<uint64_t>(c.length), field);
    std::vector<int32_t> list;
    list.reserve(count);
    for (uint32_t i = 0; i < count; ++i) list.push_back(c.view.I32(c.payload + List::EntryAt(i), field));
    return list;
}

bool Skip(const ChunkSpan&) { return true; }

// Every switch of the engine that the option word sets, wherever the switch
// lives. The reset runs the same routine on the word of a game without an
// option chunk, so a switch added here is put back with the rest.
void ApplySwitches(uint64_t flags)
{
    // The cursor over the window (bit 4) and Alt+Enter switching (bit 9).
    Window_SetCursorVisible(((flags >> 4) & 1) != 0);
    Window_SetFullscreenSwitchAllowed(((flags >> 9) & 1) != 0);
    Run_FrameSettings().runOnlyWhileFocused = ((flags >> 15) & 1) != 0;
    Runtime_ApplyOptionFlags(flags);
    JSON_ApplyOptionFlags(flags);
    Error_SetAbortOnAllErrors((flags >> 21) & 1);
    File_SetSandboxOff((flags >> 28) & 1);
    GameOption_SetLegacyCollision(((flags >> 27) & 1) != 0);
    // A bound method's other is the caller's self unless bit 32 asks otherwise.
    Method_SetBoundOtherIsCallerSelf(((flags >> 32) & 1) == 0);
    Instance_SetAllowDeprecated(((flags >> 34) & 1) != 0);
    // Audio failures are printed instead of raised when bit 33 is set.
    Audio_SetThrowOnError(((flags >> 33) & 1) == 0);
}

// What a game without an option chunk runs with: the cursor shown,
// Alt+Enter allowed, arrays copied on write, deprecated functions allowed.
constexpr uint64_t kDefaultSwitches =
    (uint64_t{1} << 4) | (uint64_t{1} << 9) | (uint64_t{1} << 29) | (uint64_t{1} << 34);

// The shaders: each filled slot becomes an asset and is compiled; a shader
// that cannot be built keeps its reason and only fails when used.
bool LoadShaders(const ChunkSpan& c)
{
    namespace S = DataLayout::Shader;
    const DataFileView& v = c.view;
    const uint32_t count = v.Count(c.payload, 4, c.payload + static_cast<uint64_t>(c.length), "count");
    std::vector<ShaderAsset*> assets(count, nullptr);
    try {
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t entry = v.U32(c.payload + List::EntryAt(i), "entry");
            if (entry == 0) continue;
            v.Require(entry, S::kAttributes, "entry");
            auto* asset = new ShaderAsset;
            assets[i] = asset;
            asset->index = static_cast<int32_t>(i);
            const char* name = v.String(v.U32(entry + S::kName, "name"), "name");
            asset->name = name ? name : "";
            const uint32_t type = v.U32(entry + S::kType, "type");
            asset->type = static_cast<int32_t>(type & ~S::kExtensionBit);
            for (uint32_t f = 0; f < 6; ++f) {
                asset->further[f] = v.U32(entry + S::kFurther + 4 * f, "further offset");
                if (asset->further[f] != 0) v.Require(asset->further[f], 1, "further offset");
            }
            const char* vertexGlsl = v.String(asset->further[0], "vertex source");
            const char* fragmentGlsl = v.String(asset->further[1], "fragment source");
            if (vertexGlsl != nullptr && fragmentGlsl != nullptr) {
                asset->hasGlsl = true;
                asset->vertexGlsl = vertexGlsl;
                asset->fragmentGlsl = fragmentGlsl;
            }
            asset->vertexField = v.U32(entry + S::kVertexStage, "vertex stage");
            asset->pixelField = v.U32(entry + S::kPixelStage, "pixel stage");
            if (asset->vertexField != 0 && asset->pixelField != 0) {
                v.Require(asset->vertexField, S::kBlobHeaderSize, "vertex stage");
                v.Require(asset->pixelField, S::kBlobHeaderSize, "pixel stage");
            } else if (asset->vertexField != 0) {
                asset->vertexText = v.String(asset->vertexField, "vertex stage");
            } else if (asset->pixelField != 0) {
                asset->pixelText = v.String(asset->pixelField, "pixel stage");
            }
            const int32_t attributes = v.I32(entry + S::kAttributeCount, "attribute count");
            if (attributes < 0) v.Fail("attribute count");
            v.Require(entry + S::kAttributes, 4ull * static_cast<uint32_t>(attributes), "attribute count");
            for (int32_t a = 0; a < attributes; ++a) {
                const char* attribute =
                    v.String(v.U32(entry + S::kAttributes + 4ull * static_cast<uint32_t>(a), "attribute"), "attribute");
                asset->attributes.emplace_back(attribute ? attribute : "");
            }
            const uint64_t after = entry + S::kAttributes + 4ull * static_cast<uint32_t>(attributes);
            if ((type & S::kExtensionBit) != 0 && v.I32(after, "extension version") >= 1) {
                for (uint32_t p = 0; p < S::kPairCount; ++p) {
                    const uint32_t offset = v.U32(after + 4 + 8 * p, "extension pair");
                    const int32_t size = v.I32(after + 8 + 8 * p, "extension pair");
                    if (offset != 0 && (size < 0 || !v.Contains(offset, static_cast<uint32_t>(size))))
                        v.Fail("extension pair");
                    asset->pairs[p][0] = offset;
                    asset->pairs[p][1] = static_cast<uint32_t>(size);
                }
            }
        }
    } catch (...) {
        for (ShaderAsset* asset : assets) delete asset;
        throw;
    }
    Shader_ReplaceAssets(std::move(assets));
    return true;
}

bool LoadHeader(const ChunkSpan& c)
{
    if (!LoadGame_ReadHeader(c.view, c.payload, c.length)) return false;
    // New instances continue from the file's last id.
    Instance_SetLastId(static_cast<int32_t>(Game_Header().lastInstanceId));
    // Bit 57 of the header's 64-bit option word asks for the collision pairs
    // even when no object needs them.
    Object_SetCollisionPairsRequested(((Game_Header().optionFlags >> 57) & 1) != 0);
    return true;
}

bool s_scriptsLoaded = false;

bool LoadScripts(const ChunkSpan& c)
{
    // One script table per file: a second one would replace the first
    // table's records while they are still owned by it.
    if (s_scriptsLoaded) c.view.Fail("repeated chunk");
    s_scriptsLoaded = true;
    return Script_Load(c.data + c.payload, c.length, c.data, c.view.Size());
}

bool LoadGlobalInit(const ChunkSpan& c)
{
    Game_Loaded().globalInitCode = ReadCodeList(c, "code index count");
    Script_SetGlobalInitCode(Game_Loaded().globalInitCode);
    return true;
}

bool LoadGameEnd(const ChunkSpan& c)
{
    Game_Loaded().gameEndCode = ReadCodeList(c, "code index count");
    return true;
}

bool LoadFeatures(const ChunkSpan& c)
{
    uint32_t count = c.view.Count(c.payload, 4, c.payload + static_cast<uint64_t>(c.length), "feature count");
    std::vector<std::string>& names = Game_Loaded().featureNames;
    names.clear();
    for (uint32_t i = 0; i < count; ++i) {
        const char* name = c.view.String(c.view.U32(c.payload + List::EntryAt(i), "feature name"), "feature name");
        names.emplace_back(name ? name : "");
    }
    return true;
}

// The texture-page entry at a file offset, checked to lie whole in the file
// and where its 16-bit fields can be read in place.
TexturePageEntry* EntryAt(const ChunkSpan& c, uint32_t offset, const char* field)
{
    c.view.Require(offset, DataLayout::TexturePage::kSize, field);
    uint8_t* at = c.data + offset;
    if (reinterpret_cast<uintptr_t>(at) % DataLayout::TexturePage::kAlignment != 0) c.view.Fail(field);
    return reinterpret_cast<TexturePageEntry*>(at);
}

bool LoadTexturePages(const ChunkSpan& c)
{
    // Checked now, so a bad table fails here rather than at the rewrite.
    uint32_t count = c.view.Count(c.payload, 4, c.payload + static_cast<uint64_t>(c.length), "texture page count");
    Game_Loaded().texturePageTable = c.payload;
    // Script handles may name these entries from now on.
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t entry = c.view.U32(c.payload + List::EntryAt(i), "texture page entry");
        TexturePageEntry_Register(EntryAt(c, entry, "texture page entry"), true);
    }
    // The texture table may have come first; the rewrite then happens here.
    if (!Texture_Table().empty()) TPAG_Rewrite(c.view, c.data, c.payload, c.length);
    return true;
}

bool LoadTextures(const ChunkSpan& c)
{
    TXTR_Load(c);
    uint32_t tpag = Game_Loaded().texturePageTable;
    if (tpag != 0) {
        uint32_t length = c.view.U32(tpag - 4, "texture page count");
        TPAG_Rewrite(c.view, c.data, tpag, length);
    }
    return true;
}

// The embedded images: another version keeps no table.
bool EMBI_Load(const ChunkSpan& c)
{
    namespace E = DataLayout::EmbeddedImage;
    const uint64_t end = c.payload + static_cast<uint64_t>(c.length);
    if (c.length < E::kFirst) c.view.Fail("embedded image count");
    if (c.view.U32(c.payload + E::kVersion, "embedded image version") != E::kSupportedVersion) return false;
    uint32_t count = c.view.U32(c.payload + E::kCount, "embedded image count");
    if (static_cast<uint64_t>(count) * E::kSize > end - c.payload - E::kFirst) c.view.Fail("embedded image count");
    std::vector<std::pair<const char*, const TexturePageEntry*>> images;
    images.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t at = c.payload + E::kFirst + static_cast<uint64_t>(i) * E::kSize;
        const char* name = c.view.String(c.view.U32(at + E::kName, "embedded image name"), "embedded image name");
        uint32_t entry = c.view.U32(at + E::kEntry, "embedded image entry");
        images.emplace_back(name, entry != 0 ? EntryAt(c, entry, "embedded image entry") : nullptr);
    }
    // Checked whole before any is kept.
    EmbeddedImages_Clear();
    for (const auto& [name, entry] : images) EmbeddedImage_Add(name, entry);
    return true;
}

bool WalkCode(const ChunkSpan& c)
{
    CompiledLink_CheckCodeNames(c);
    CODE_Walk(c);
    return true;
}

bool LoadNineSlice(const ChunkSpan&)
{
    g_pErrorConsole->Output("Nine-slice resource type not handled yet\n");
    return true;
}

struct LoaderRow {
    uint32_t tag;
    bool (*load)(const ChunkSpan& chunk);
};

const LoaderRow kLoaders[] = {
    {DataLayout::Tag("GEN8"), &LoadHeader},
    {DataLayout::Tag("OPTN"), &Option_Load},
    {DataLayout::Tag("LANG"), &Language_LoadChunk},
    {DataLayout::Tag("EXTN"), &Skip},
    {DataLayout::Tag("STRG"), &Skip},
    {DataLayout::Tag("VARI"), &Skip},
    {DataLayout::Tag("DAFL"), &Skip},
    {DataLayout::Tag("HELP"), &Skip},
    {DataLayout::Tag("RASP"), &Skip},
    {DataLayout::Tag("PSPS"), &Skip},
    {DataLayout::Tag("STAT"), &Skip},
    {DataLayout::Tag("SOND"), &Audio_LoadSoundChunk},
    {DataLayout::Tag("AGRP"), &Audio_LoadGroupChunk},
    {DataLayout::Tag("SPRT"), &SPRT_Load},
    {DataLayout::Tag("BGND"), &BGND_Load},
    {DataLayout::Tag("PATH"), &PathAsset_Load},
    {DataLayout::Tag("SCPT"), &LoadScripts},
    {DataLayout::Tag("GLOB"), &LoadGlobalInit},
    {DataLayout::Tag("SHDR"), &LoadShaders},  // shaders
    {DataLayout::Tag("FONT"), &FONT_Load},
    {DataLayout::Tag("TMLN"), &TimeLine_Load},
    {DataLayout::Tag("OBJT"), &Object_Load},
    {DataLayout::Tag("FEDS"), &Skip},  // filters and effects
    {DataLayout::Tag("ACRV"), &Skip},  // animation curves
    {DataLayout::Tag("SEQN"), &Skip},  // sequences
    {DataLayout::Tag("TAGS"), &Tags_LoadChunk},
    {DataLayout::Tag("ROOM"), &Room_Load},
    {DataLayout::Tag("TPAG"), &LoadTexturePages},
    {DataLayout::Tag("TXTR"), &LoadTextures},
    {DataLayout::Tag("AUDO"), &Audio_LoadAudoChunk},
    {DataLayout::Tag("CODE"), &WalkCode},
    {DataLayout::Tag("FUNC"), &FUNC_Load},
    {DataLayout::Tag("EMBI"), &EMBI_Load},
    {DataLayout::Tag("PSEM"), &Skip},  // particle emitters
    {DataLayout::Tag("PSYS"), &Skip},  // particle systems
    {DataLayout::Tag("TGIN"), &Skip},  // texture groups
    {DataLayout::Tag("UILR"), &Skip},  // UI layers
    {DataLayout::Tag("BKEN"), &LoadGameEnd},
    {DataLayout::Tag("FEAT"), &LoadFeatures},
    {DataLayout::Tag("NINE"), &LoadNineSlice},
};

}  // namespace

void ChunkLoaders_Reset()
{
    LoadedGame& loaded = Game_Loaded();
    loaded.globalInitCode.clear();
    loaded.gameEndCode.clear();
    loaded.featureNames.clear();
    loaded.texturePageTable = 0;
    Texture_ClearTable();
    // Entries and embedded images of an earlier file name nothing now.
    TexturePageEntry_ForgetDataFile();
    EmbeddedImages_Clear();
    Option_ResetSwitches();
    Audio_FreeSounds();
    s_scriptsLoaded = false;
    World_FreeLoaded();
    // A new file starts with the GUI size and maximise settings of none.
    Gui_Settings() = GuiSettings();
    Language_Free();
    Tags_Free();
}

bool ChunkLoaders_Dispatch(uint32_t tag, const ChunkSpan& chunk)
{
    for (const LoaderRow& row : kLoaders)
        if (row.tag == tag) return row.load(chunk);
    // The pass named the view's chunk after the tag, unprintable bytes shown as "?".
    g_pErrorConsole->Output("unknown Chunk %s:%d\n", chunk.view.Chunk(), static_cast<int>(tag));
    return false;
}

void Extension_LoadChunk(const DataFileView& view, uint32_t payload, uint32_t length)
{
    view.Count(payload, 4, static_cast<uint64_t>(payload) + length, "extension count");
}

bool Option_Load(const ChunkSpan& c)
{
    const DataFileView& v = c.view;
    auto marker = static_cast<int32_t>(v.U32(c.payload + Options::kMarker, "option layout"));
    // An older layout is not read; every option keeps its value.
    if (marker >= 0) return true;
    if (c.length < Options::kMinimumSize) v.Fail("option layout");
    if (v.U32(c.payload + Options::kLayoutVersion, "option layout") != Options::kReadableLayoutVersion) return false;
    uint64_t flags = v.U64(c.payload + Options::kFlags, "option flags");
    s_optionFlags = flags;
    s_windowColour = v.U32(c.payload + Options::kWindowColour, "window colour") & 0xFFFFFF;
    Window_SetColour(s_windowColour);
    if (Runner_Options().inAWindow) s_optionFlags &= ~uint64_t{1};
    ApplySwitches(flags);
    uint32_t count = v.Count(c.payload + Options::kConstantCount, Options::kConstantSize,
                             c.payload + static_cast<uint64_t>(c.length), "constant count");
    for (uint32_t k = 0; k < count; ++k) {
        uint32_t at = c.payload + Options::kConstants + k * Options::kConstantSize;
        const char* name = v.String(v.U32(at, "constant name"), "constant name");
        const char* value = v.String(v.U32(at + Options::kConstantValue, "constant value"), "constant value");
        if (name == nullptr || value == nullptr) continue;
        if (std::strcmp(name, "@@SleepMargin") == 0) {
            Timing_SetSleepMargin(Runner_ParseLeadingInt(value));
        } else if (std::strcmp(name, "@@DrawColour") == 0) {
            // "0x" hexadecimal, a leading 0 octal, else decimal.
            const auto colour = static_cast<uint32_t>(std::strtoll(value, nullptr, 0)) & 0xFFFFFF;
            s_drawColour = colour;
            DrawState_SetResetColour(colour);
            GR_Draw_SetColour(Colour_CombineAlpha(colour, GR_Draw_GetAlphaByte()));
        }
    }
    // The second pass: the game version, and every other constant kept.
    for (uint32_t k = 0; k < count; ++k) {
        uint32_t at = c.payload + Options::kConstants + k * Options::kConstantSize;
        const char* name = v.String(v.U32(at, "constant name"), "constant name");
        const char* value = v.String(v.U32(at + Options::kConstantValue, "constant value"), "constant value");
        if (name == nullptr || value == nullptr) continue;
        if (std::strcmp(name, "@@SleepMargin") == 0 || std::strcmp(name, "@@DrawColour") == 0) continue;
        if (std::strcmp(name, "@@VersionMajor") == 0) s_gameVersion.major = Runner_ParseLeadingInt(value);
        else if (std::strcmp(name, "@@VersionMinor") == 0) s_gameVersion.minor = Runner_ParseLeadingInt(value);
        else if (std::strcmp(name, "@@VersionBuild") == 0) s_gameVersion.build = Runner_ParseLeadingInt(value);
        else if (std::strcmp(name, "@@VersionRevision") == 0) s_gameVersion.revision = Runner_ParseLeadingInt(value);
        else s_optionConstants.emplace_back(name, value);
    }
    return true;
}

const std::vector<std::pair<std::string, std::string>>& Option_Constants() { return s_optionConstants; }
GameVersion Option_GameVersion() { return s_gameVersion; }
int64_t Option_DrawColour() { return s_drawColour; }

void Option_ResetSwitches()
{
    s_optionFlags = 0;
    s_windowColour = 0xFFFFFF;
    s_optionConstants.clear();
    s_drawColour = -1;
    DrawState_SetResetColour(-1);
    s_gameVersion = {};
    ApplySwitches(kDefaultSwitches);
}

uint64_t Option_Flags() { return s_optionFlags; }
uint32_t Option_WindowColour() { return s_windowColour; }
