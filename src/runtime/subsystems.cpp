#include "runtime/subsystems.h"

#include <clocale>

#include "runtime/builtin_variables.h"
#include "runtime/crc32.h"
#include "runtime/error.h"
#include "runtime/function_registry.h"
#include "runtime/gc.h"
#include "runtime/memory_manager.h"
#include "runtime/runner_hooks.h"
#include "runtime/script_table.h"
#include "runtime/variable_global.h"

namespace {

void InitProcess()
{
    CRC32_InitTable();
    // The platform: the memory manager's pools and lock.
    MemoryManager_EnablePools();
    std::setlocale(LC_CTYPE, "C.UTF-8");
    std::setlocale(LC_NUMERIC, "C");
    std::setlocale(LC_TIME, "");
}

void FreeCollector()
{
    GC_Shutdown();
    GC_CollectNow();
    GC_CollectNow();
    GC_Reset();
}

void InitErrors()
{
    // Runtime errors become exceptions once the game's runtime is up (the
    // data file's second pass); until then they are fatal reports.
    Runtime_SetStarted(false);
    Error_ResetState();
}

}  // namespace

SubsystemTable Runtime_Subsystems()
{
    return {
        {.name = "process", .init = &InitProcess},
        {.name = "collector", .reset = &GC_CollectNow, .free = &FreeCollector},
        {.name = "errors", .init = &InitErrors},
        {.name = "global variables", .free = &Variable_Global_Free},
        // The rows of the built-in variables are filled by the folders above
        // (their inits), after this one made the table empty.
        {.name = "built-in variables", .init = &Variable_BuiltIn_Init, .free = &BuiltinVariables_Free},
        {.name = "scripts", .free = &Script_Free},
        {.name = "built-in functions", .free = &Function_Clear},
    };
}
