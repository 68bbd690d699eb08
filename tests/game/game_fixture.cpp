#include "game/game_fixture.h"

#include <algorithm>

#include "game_server.h"
#include "net/async/async_events.h"
#include "net/sockets/network_process.h"
#include "platform/system/clock.h"
#include "runner/instance_variable_sources.h"
#include "runner/step_phases.h"
#include "runtime/builtin_variables.h"
#include "runtime/code_object.h"
#include "runtime/instance.h"
#include "runtime/script_api.h"
#include "runtime/script_table.h"
#include "assets/sprite.h"
#include "world/instance_events.h"
#include "world/instance_lists.h"
#include "world/layers/layers.h"
#include "world/object_def.h"
#include "world/object_event_lists.h"
#include "world/pending_changes.h"
#include "world/world_loaders.h"

namespace brennik::test {

namespace {
StackTraceFrame* s_frame = nullptr;
NameSlot* const kNoSlots[] = {nullptr};
int64_t s_clock = 0;
// One frame at 60 frames per second.
constexpr int64_t kFrameMicroseconds = 1000000 / 60;
}  // namespace

int64_t GameTest::ClockMicroseconds() { return s_clock; }

void GameTest::Step(int frames, fake_server::GameServer* server)
{
    for (int frame = 0; frame < frames; ++frame) {
        s_clock += kFrameMicroseconds;
        if (server != nullptr) server->Pump();
        Network_Process();
        Run_StepEvents(EVENT_STEP_BEGIN);
        Run_EndStage();
        Run_AlarmEvents();
        Run_EndStage();
        Run_StepEvents(EVENT_STEP_NORMAL);
        Run_EndStage();
        Run_StepEvents(EVENT_STEP_END);
        Run_EndStage();
        Run_ProcessAsyncQueue();
        Run_EndStage();
    }
}

void GameTest::SetUp()
{
    RunnerTest::SetUp();
    s_clock = 1000000;
    Timing_SetClockSource(&GameTest::ClockMicroseconds);
    // The game's code reads and writes the instances' built-in variables.
    Runner_InstallInstanceVariables();
    Variable_BuiltIn_Init();
}

void GameTest::TearDown()
{
    Runner_RemoveInstanceVariables();
    Timing_SetClockSource(nullptr);
    Async_FreeAll();
    if (m_running != nullptr) {
        Room_SetCurrent(nullptr);
        delete m_running;
        m_running = nullptr;
    }
    World_FreeLoaded();
    Sprite_FreeAll();
    Script_Free();
    Code_FreeAll();
    Code_RegisterCompiled(nullptr);
    Code_ForgetCompiled();
    Instance_SetLastId(100000);
    Run_SetStepCounter(0);
    PendingChanges_Clear();
    RunnerTest::TearDown();
}

bool GameTest::Build(const CompiledCodeDescriptor* code)
{
    m_code = code != nullptr ? code : bsl::RegisterGame();
    m_writer = datafile::DataFileWriter();
    m_report = game::BuildReport();
    return game::GameData_Build(*m_code, &m_writer, &m_report);
}

LoadResult GameTest::LoadBuilt()
{
    Code_RegisterCompiled(m_code);
    if (!Code_FetchCompiled()) return LoadResult{LoadOutcome::Fatal, "no compiled code"};
    LoadResult result = Load(m_writer);
    if (result.outcome == LoadOutcome::Ok) Object_BuildEventLists();
    return result;
}

CRoom* GameTest::EnterRoom(int32_t index)
{
    m_running = EnterRoomCopy(index);
    return m_running;
}

std::vector<CInstance*> GameTest::InstancesOf(int32_t object) const
{
    std::vector<CInstance*> found;
    if (m_running == nullptr) return found;
    for (CInstance* i = m_running->m_pFirstActive; i != nullptr; i = i->m_pNext)
        if (i->m_objectIndex == object) found.push_back(i);
    return found;
}

void TestTable::Add(const std::string& name, CompiledScriptFunction function)
{
    m_rowsByName.push_back(Row{name, function ? CompiledFunction(function) : CompiledFunction()});
}

void TestTable::AddEvent(const std::string& name, CompiledEventFunction function)
{
    m_rowsByName.push_back(Row{name, function ? CompiledFunction(function) : CompiledFunction()});
}

const CompiledCodeDescriptor* TestTable::Descriptor()
{
    std::sort(m_rowsByName.begin(), m_rowsByName.end(), [](const Row& a, const Row& b) { return a.name < b.name; });
    m_rows.clear();
    for (const Row& row : m_rowsByName) m_rows.push_back(CompiledScriptRow{row.name.c_str(), row.function, nullptr});
    m_descriptor = CompiledCodeDescriptor{nullptr,  0,        0,           0, static_cast<int32_t>(m_rows.size()),
                                          kNoSlots, kNoSlots, m_rows.data(), &s_frame};
    return &m_descriptor;
}

std::vector<std::string> GameRowNames()
{
    const CompiledCodeDescriptor* code = bsl::RegisterGame();
    std::vector<std::string> names;
    for (int32_t row = 0; row < code->compiledScriptCount; ++row) names.emplace_back(code->scripts[row].name);
    return names;
}

}  // namespace brennik::test
