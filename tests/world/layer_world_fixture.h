// The world of the layer tests: the built-in variables registered, the run
// state initialised and a data file with one plain object and room 0 first,
// rooms added by each test.
#pragma once

#include "runner/global_variables.h"
#include "runner/startup.h"
#include "runtime/builtin_variables.h"
#include "runtime/error.h"
#include "runtime/instance_variables.h"
#include "world_fixture.h"

namespace brennik::test {

class LayerWorldTest : public WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        Runner_InstallGlobalVariables();
        Variable_BuiltIn_SetModuleRoutine(BUILTIN_VARIABLES_INSTANCE, &Variable_BuiltIn_RegisterInstance);
        Variable_BuiltIn_Init();
        Run_InitState();
        m_writer.AddObject({.name = "A", .depth = 0});
        m_writer.header.roomOrder = {0};
        m_writer.header.lastInstanceId = 100010;
    }
    void TearDown() override
    {
        Error_SetErrorOnWarning(false);
        Variable_BuiltIn_SetModuleRoutine(BUILTIN_VARIABLES_GLOBAL, nullptr);
        Variable_BuiltIn_SetModuleRoutine(BUILTIN_VARIABLES_INSTANCE, nullptr);
        WorldTest::TearDown();
    }
};

}  // namespace brennik::test
