// A small game world for the object, room, step and async tests: a data file
// built by the writer whose object events are compiled functions of the
// test, loaded by both passes, and a running room made from a stored one.
// Event functions write what ran into a trace.
#pragma once

#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "datafile_writer.h"
#include "runner/runner_test_support.h"
#include "runtime/compiled_code.h"

class CInstance;
class CRoom;
class KVObjectBase;
struct StackTraceFrame;

namespace brennik::test {

class WorldTest : public RunnerTest {
protected:
    void TearDown() override;

    // A code entry for an event function; its row for ObjectEvent::codeRow.
    int32_t AddEvent(const std::string& name, CompiledEventFunction function);
    // Registers the compiled rows and loads the writer's file; false (with
    // the fatal text in m_loadError) when the load failed.
    bool LoadWorld();
    // Enters a stored room: a running copy with its placed instances, then
    // Pre Create and Create on each in list order.
    CRoom* EnterRoom(int32_t index);
    // One step's event stages in the frame's order, each followed by the
    // end-of-stage clean-up.
    void RunStep();
    // Gives each instance a 16 x 16 box mask from its position (one sprite,
    // freed after the test).
    static void GiveBoxMasks(std::initializer_list<CInstance*> instances);

    datafile::DataFileWriter m_writer;
    std::string m_loadError;
    CRoom* m_running = nullptr;

private:
    std::map<std::string, CompiledEventFunction> m_functions;
    std::vector<std::string> m_names;
    std::vector<CompiledScriptRow> m_rows;
    CompiledCodeDescriptor m_descriptor{};
};

// The trace the test event functions write to.
std::vector<std::string>& Trace();
// "name#id" of an instance (the object's name and the instance id).
std::string Tag(const CInstance* instance);
// The self an event function receives, as the instance it is.
CInstance* Self(KVObjectBase* self);

}  // namespace brennik::test
