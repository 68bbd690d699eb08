#include "runner/runner_test_support.h"

#include <cstring>

#include "runner/chunk_loaders.h"
#include "runner/command_line.h"
#include "runner/startup.h"
#include "runner/step_phases.h"
#include "runtime/builtin_variables.h"
#include "runtime/console.h"
#include "runtime/error.h"
#include "runtime/function_registry.h"
#include "runtime/runner_hooks.h"
#include "runtime/script_table.h"
#include "runtime/variable_names.h"
#include "world/instance_events.h"
#include "world/instance_lists.h"
#include "world/layers/layers.h"
#include "world/object_def.h"

namespace brennik::test {

namespace {
std::string s_text;
void Capture(const char* text) { s_text += text; }
}  // namespace

ConsoleCapture::ConsoleCapture()
{
    s_text.clear();
    g_pDebugConsole->SetEnabled(true);
    DebugOverlay_SetOutputHook(&Capture);
}

ConsoleCapture::~ConsoleCapture()
{
    DebugOverlay_SetOutputHook(nullptr);
    g_pDebugConsole->SetEnabled(false);
}

const std::string& ConsoleCapture::Text() const { return s_text; }
void ConsoleCapture::Clear() { s_text.clear(); }

int ConsoleCapture::Count(const std::string& piece) const
{
    int n = 0;
    for (size_t at = s_text.find(piece); at != std::string::npos; at = s_text.find(piece, at + piece.size())) ++n;
    return n;
}

void RunnerTest::SetUp()
{
    RuntimeTest::SetUp();
    Function_Clear();
    Variable_BuiltIn_Init();
    Runner_RegisterModules();
    Runtime_SetStarted(false);
    Error_ResetState();
    // No collector thread and no dialogs in a test process.
    Runner_SetHeadless(true);
    Game_Header() = GameHeader();
    Runner_Options() = RunnerOptions();
}

void RunnerTest::TearDown()
{
    // A test ends the game's data as the end of a game does.
    Script_Free();
    Game_Loaded() = LoadedGame();
    Function_Clear();
    Runtime_SetStarted(true);
    Runner_SetHeadless(false);
    Error_ResetState();
    RuntimeTest::TearDown();
}

LoadResult RunnerTest::FirstPass(const std::vector<uint8_t>& file)
{
    m_file = file;
    m_file.push_back(0);  // the loader's block ends in a 0 byte
    return DataFile_RunFirstPass(m_file.data(), static_cast<uint32_t>(file.size()));
}

LoadResult RunnerTest::SecondPass()
{
    return DataFile_RunSecondPass(m_file.data(), static_cast<uint32_t>(m_file.size() - 1));
}

LoadResult RunnerTest::Load(const datafile::DataFileWriter& writer)
{
    LoadResult first = FirstPass(writer.Build());
    if (first.outcome != LoadOutcome::Ok) return first;
    return SecondPass();
}

datafile::DataFileWriter SmallGame()
{
    datafile::DataFileWriter w;
    w.header.gameName = "Small";
    w.header.roomOrder = {0, 1};
    w.header.gameSpeed = 30.0f;
    w.SetOptions(uint64_t{1} << 29);
    int32_t init = w.AddScript({"bsl_GlobalScript_init", "init", false, true});
    w.AddFunctionUse(init, "abs");
    w.AddVariableUse(init, "hp");
    // The rooms the order names.
    w.AddRoom({.name = "rm_first"});
    w.AddRoom({.name = "rm_second"});
    return w;
}

CRoom* EnterRoomCopy(int32_t index)
{
    auto* room = new CRoom();
    Room_SetCurrent(room);
    room->CopyFrom(Room_Get(index), false, true);
    Layer_CreateRoomRuntime(room);
    std::vector<CInstance*> created;
    for (CInstance* i = room->m_pFirstActive; i != nullptr; i = i->m_pNext) created.push_back(i);
    for (CInstance* instance : created) {
        Instance_PerformEvent(instance, instance, EVENT_PRECREATE, 0);
        Instance_PerformEvent(instance, instance, EVENT_CREATE, 0);
    }
    Run_EndStage();
    return room;
}

uint32_t ReadU32(const std::vector<uint8_t>& file, uint32_t offset)
{
    uint32_t v;
    std::memcpy(&v, file.data() + offset, 4);
    return v;
}

void WriteU32(std::vector<uint8_t>& file, uint32_t offset, uint32_t value)
{
    std::memcpy(file.data() + offset, &value, 4);
}

}  // namespace brennik::test
