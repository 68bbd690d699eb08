// The game's own data file in-process: the game library's compiled-script
// table (or a table a test makes), the file the builder writes from the
// game's lists, both load passes, and rooms entered as the runner enters
// them.
#pragma once

#include <string>
#include <vector>

#include "datafile_writer.h"
#include "game_data.h"
#include "runner/runner_test_support.h"
#include "runtime/compiled_code.h"

class CInstance;
class CRoom;

namespace fake_server {
class GameServer;
}

namespace brennik::test {

class GameTest : public RunnerTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Builds the game's file against `code` (the game library's table when
    // null); false when a list check failed.
    bool Build(const CompiledCodeDescriptor* code = nullptr);
    // Registers the table the file was built against and loads the file;
    // the load's result.
    LoadResult LoadBuilt();
    // Enters a stored room: its placed instances, then Pre Create and Create
    // on each in list order.
    CRoom* EnterRoom(int32_t index);
    // The room's instances of an object, in list order.
    std::vector<CInstance*> InstancesOf(int32_t object) const;
    // Runs frames at 60 per second of the test's clock: the server (when
    // given) is pumped first, then the sockets are read and the step's
    // stages run, ending with the asynchronous events.
    void Step(int frames, fake_server::GameServer* server = nullptr);
    // The test's clock, in microseconds; the engine reads it and the server
    // can (ClockMilliseconds).
    static int64_t ClockMicroseconds();
    static int64_t ClockMilliseconds() { return ClockMicroseconds() / 1000; }

    datafile::DataFileWriter m_writer;
    game::BuildReport m_report;
    const CompiledCodeDescriptor* m_code = nullptr;
    CRoom* m_running = nullptr;
};

// A compiled-script table of named rows a test makes: each row runs the
// given function (none: a row that does nothing) and the table stays alive
// with the object.
class TestTable {
public:
    void Add(const std::string& name, CompiledScriptFunction function = nullptr);
    void AddEvent(const std::string& name, CompiledEventFunction function = nullptr);
    // Sorted by name, as the game's registration sorts.
    const CompiledCodeDescriptor* Descriptor();

private:
    struct Row {
        std::string name;
        CompiledFunction function;
    };
    std::vector<Row> m_rowsByName;
    std::vector<CompiledScriptRow> m_rows;
    CompiledCodeDescriptor m_descriptor{};
};

// Every row the game library registers.
std::vector<std::string> GameRowNames();

}  // namespace brennik::test
