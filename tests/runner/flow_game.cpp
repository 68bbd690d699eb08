// A small game for the process tests (and an idle one to run by hand): the engine's
// own entry routine with a few object events compiled in, and the data file
// that goes with them.
//
//   brennik_flow_game --write OUT SCENARIO   writes the data file
//   brennik_flow_game ARGS...                runs the engine (as brennik)
//
// Scenarios (the room order decides the first room):
//   end    the first room's Create calls game_end(3)
//   goto   the first room's Create calls room_goto(rm_end), whose Create
//          calls game_end(3)
//   idle   one room with one instance that does nothing: the game runs
//          until the process is stopped
//   options  the first room's Create prints every switch the option chunk
//            sets, then calls game_end(3); the file sets every option bit
//   plain    the same with no option chunk in the file
//
// Each event writes a line on the main console, so the output shows the
// order in which they ran. The game-end code list holds one entry that does
// the same.
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "data/files/file_roots.h"
#include "data/json/json_value.h"
#include "datafile_writer.h"
#include "runner/chunk_loaders.h"
#include "runner/entry.h"
#include "world/instance_operations.h"
#include "runner/window/main_window.h"
#include "runner/run_main.h"
#include "runtime/console.h"
#include "runtime/error.h"
#include "runtime/game_options.h"
#include "runtime/runtime_settings.h"
#include "runtime/script_api.h"
#include "runtime/script_calls.h"

namespace {

void Ender_Create(KVObjectBase* self, KVObjectBase* other);
void Mover_Create(KVObjectBase* self, KVObjectBase* other);
void Idler_Step(KVObjectBase* self, KVObjectBase* other);
void Reporter_Create(KVObjectBase* self, KVObjectBase* other);
void GameEndNote(KVObjectBase* self, KVObjectBase* other);

bsl::EventFunction s_enderCreate("bsl_Object_obj_ender_Create_0", Ender_Create);
bsl::EventFunction s_moverCreate("bsl_Object_obj_mover_Create_0", Mover_Create);
bsl::EventFunction s_idlerStep("bsl_Object_obj_idler_Step_0", Idler_Step);
bsl::EventFunction s_reporterCreate("bsl_Object_obj_reporter_Create_0", Reporter_Create);
bsl::EventFunction s_gameEndNote("bsl_GameEnd_note", GameEndNote);
bsl::Builtin game_end("game_end");
bsl::Builtin room_goto("room_goto");

constexpr int32_t kRoomStart = 0;
constexpr int32_t kRoomEnd = 1;
constexpr int32_t kRoomIdle = 2;
constexpr int32_t kRoomReport = 3;

void Ender_Create(KVObjectBase* self, KVObjectBase* other)
{
    bsl::Event e("bsl_Object_obj_ender_Create_0", self, other);
    e.Line(1);
    g_pMainConsole->Output("[flow] obj_ender Create\n");
    e.Line(2);
    game_end(e, 3);
}

void Mover_Create(KVObjectBase* self, KVObjectBase* other)
{
    bsl::Event e("bsl_Object_obj_mover_Create_0", self, other);
    e.Line(1);
    g_pMainConsole->Output("[flow] obj_mover Create\n");
    e.Line(2);
    room_goto(e, kRoomEnd);
}

void Idler_Step(KVObjectBase* self, KVObjectBase* other) { bsl::Event e("bsl_Object_obj_idler_Step_0", self, other); }

void Reporter_Create(KVObjectBase* self, KVObjectBase* other)
{
    bsl::Event e("bsl_Object_obj_reporter_Create_0", self, other);
    e.Line(1);
    g_pMainConsole->Output(
        "[flow] switches flags=%llx colour=%x cursor=%d altenter=%d focused=%d copyonwrite=%d strictnumber=%d "
        "strictjson=%d abortall=%d sandboxoff=%d legacycollision=%d boundcaller=%d deprecated=%d\n",
        static_cast<unsigned long long>(Option_Flags()), Option_WindowColour(), Window_CursorVisible(),
        Window_FullscreenSwitchAllowed(), Run_FrameSettings().runOnlyWhileFocused, g_ArrayCopyOnWrite,
        g_StrictNumberText, JSON_StrictEnd(), Error_AbortOnAllErrors(), File_SandboxOff(), GameOption_LegacyCollision(),
        Method_BoundOtherIsCallerSelf(), Instance_AllowDeprecated());
    e.Line(2);
    game_end(e, 3);
}

void GameEndNote(KVObjectBase* self, KVObjectBase* other)
{
    bsl::Event e("bsl_GameEnd_note", self, other);
    e.Line(1);
    g_pMainConsole->Output("[flow] game-end code\n");
}

std::vector<uint8_t> CodeList(std::initializer_list<int32_t> rows)
{
    std::vector<uint8_t> payload;
    auto put = [&](uint32_t v) {
        for (int k = 0; k < 4; ++k) payload.push_back(static_cast<uint8_t>(v >> (8 * k)));
    };
    put(static_cast<uint32_t>(rows.size()));
    for (int32_t row : rows) put(static_cast<uint32_t>(row));
    return payload;
}

// The code list of the data file follows the compiled table row by row.
brennik::datafile::DataFileWriter FlowGame(const CompiledCodeDescriptor* game, const std::string& scenario)
{
    using namespace brennik::datafile;
    DataFileWriter w;
    w.header.gameName = "FlowGame";
    w.header.caption = "FlowGame";
    w.header.windowWidth = 320;
    w.header.windowHeight = 240;
    w.header.gameSpeed = 60.0f;
    if (scenario == "options") w.SetOptions(~uint64_t{0}, 0x123456);
    else if (scenario != "plain") w.SetOptions(uint64_t{1} << 29);
    for (int32_t row = 0; row < game->compiledScriptCount; ++row)
        w.AddScript({game->scripts[row].name, "", false, false});
    auto object = [&](const char* name, int32_t type, int32_t number, const char* row) {
        ObjectEntry entry;
        entry.name = name;
        entry.events.push_back(ObjectEvent{type, number, bsl::RowOf(row)});
        return w.AddObject(entry);
    };
    const int32_t ender = object("obj_ender", 0, 0, "bsl_Object_obj_ender_Create_0");
    const int32_t mover = object("obj_mover", 0, 0, "bsl_Object_obj_mover_Create_0");
    const int32_t idler = object("obj_idler", 3, 0, "bsl_Object_obj_idler_Step_0");
    const int32_t reporter = object("obj_reporter", 0, 0, "bsl_Object_obj_reporter_Create_0");
    auto room = [&](const char* name, int32_t objectIndex, int32_t id) {
        RoomEntry entry;
        entry.name = name;
        entry.instances.push_back(PlacedInstanceEntry{.x = 16, .y = 16, .object = objectIndex, .id = id});
        return w.AddRoom(entry);
    };
    room("rm_start", mover, 100001);
    room("rm_end", ender, 100002);
    room("rm_idle", idler, 100003);
    room("rm_report", reporter, 100004);
    if (scenario == "end") w.header.roomOrder = {kRoomEnd, kRoomStart, kRoomIdle};
    else if (scenario == "goto") w.header.roomOrder = {kRoomStart, kRoomEnd, kRoomIdle};
    else if (scenario == "idle") w.header.roomOrder = {kRoomIdle, kRoomStart, kRoomEnd};
    else w.header.roomOrder = {kRoomReport, kRoomStart, kRoomEnd};
    w.header.lastInstanceId = 100004;
    w.AddRawChunk("BKEN", CodeList({bsl::RowOf("bsl_GameEnd_note")}));
    w.AddEmptyAssetChunks();
    return w;
}

}  // namespace

int main(int argc, char** argv)
{
    const CompiledCodeDescriptor* game = bsl::RegisterGame();
    if (argc >= 2 && std::strcmp(argv[1], "--write") == 0) {
        if (argc != 4) {
            std::fprintf(stderr, "usage: %s --write OUT end|goto|idle|options|plain\n", argv[0]);
            return 2;
        }
        const std::string scenario = argv[3];
        if (scenario != "end" && scenario != "goto" && scenario != "idle" && scenario != "options" &&
            scenario != "plain") {
            std::fprintf(stderr, "unknown scenario %s\n", scenario.c_str());
            return 2;
        }
        std::string error;
        if (!FlowGame(game, scenario).WriteFile(argv[2], &error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        return 0;
    }
    return Runner_Main(argc, argv);
}
