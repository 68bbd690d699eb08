#include "runner/startup.h"

#include <clocale>
#include <cstdlib>
#include <ctime>

#include "data/buffers/buffer_builtins.h"
#include "data/buffers/buffer_table.h"
#include "data/containers/builtins/function_ds.h"
#include "data/containers/ds_tables.h"
#include "data/files/file_builtins.h"
#include "data/files/file_handles.h"
#include "data/files/file_roots.h"
#include "data/files/file_sandbox.h"
#include "data/files/temp_directory.h"
#include "data/maths/function_math.h"
#include "data/methods/method_values.h"
#include "net/async/async_events.h"
#include "net/sockets/network_builtins.h"
#include "net/sockets/network_process.h"
#include "runner/asset_lookup.h"
#include "runner/background_table.h"
#include "runner/command_line.h"
#include "runner/data_file.h"
#include "runner/event_builtins.h"
#include "runner/game_flow_builtins.h"
#include "runner/game_speed.h"
#include "runner/gamepad.h"
#include "runner/graphics_device.h"
#include "runner/input_builtins.h"
#include "runner/input_phases.h"
#include "runner/input_state.h"
#include "runner/instance_builtins.h"
#include "runner/instance_variable_sources.h"
#include "runner/job_manager.h"
#include "runner/main_window.h"
#include "runner/pause_event.h"
#include "runner/run_main.h"
#include "runner/runner_state.h"
#include "runner/step_phases.h"
#include "runner/texture_pages.h"
#include "runner/window_procedure.h"
#include "runner/timing.h"
#include "runtime/builtin_variables.h"
#include "runtime/console.h"
#include "runtime/crc32.h"
#include "runtime/error.h"
#include "runtime/function_registry.h"
#include "runtime/gc.h"
#include "runtime/gc_builtins.h"
#include "runtime/memory_manager.h"
#include "runtime/object_runtime_builtins.h"
#include "runtime/runner_hooks.h"
#include "runtime/script_call_builtins.h"
#include "runtime/script_table.h"
#include "runtime/variable_global.h"

namespace {

bool s_startFailed = false;

void FreeSubsystems();

// Runner_FreeSubsystems (the runtime's entry, which its fatal paths call
// too) runs this.
struct InstallFreeRoutine {
    InstallFreeRoutine() { Runner_SetFreeSubsystemsRoutine(&FreeSubsystems); }
} s_installFreeRoutine;

void DebugStep(const char* text) { g_pDebugConsole->Output("%s", text); }

}  // namespace

RunVariables& Run_Variables()
{
    static RunVariables variables;
    return variables;
}

void Run_InitState()
{
    Run_Variables() = RunVariables();
    RunnerState& state = Runner_State();
    state.running = false;
    state.quitReceived = false;
}

void Runner_RegisterModules()
{
    Function_AddModuleRoutine(BUILTIN_MODULE_MATH, &Function_Math_Init);
    // The file module registers the JSON rows at their place among its own.
    Function_AddModuleRoutine(BUILTIN_MODULE_FILE, &Function_File_Init);
    // The collector's rows (gc_* and weak_ref_create) register together.
    Function_AddModuleRoutine(BUILTIN_MODULE_MISC, &GC_RegisterBuiltins);
    Function_AddModuleRoutine(BUILTIN_MODULE_DS, &Function_DS_Init);
    Function_AddModuleRoutine(BUILTIN_MODULE_BUFFERS, &Buffer_InitLocks);
    Function_AddModuleRoutine(BUILTIN_MODULE_NETWORKING, &Function_Networking_Init);
    Function_AddModuleRoutine(BUILTIN_MODULE_KAVO, &ObjectRuntime_RegisterOperators);
    Function_AddModuleRoutine(BUILTIN_MODULE_KAVO, &ScriptCalls_RegisterBuiltins);
    Function_AddModuleRoutine(BUILTIN_MODULE_GAME, &Function_Instance_Init);
    Function_AddModuleRoutine(BUILTIN_MODULE_GAME, &Function_Event_Init);
    Function_AddModuleRoutine(BUILTIN_MODULE_INTERACTION, &Function_Input_Init);
    Function_AddModuleRoutine(BUILTIN_MODULE_GAME, &Function_Game_Init);
}

void Runner_AssertMainThread(const char* message)
{
    if (!Runner_IsMainThread())
        g_pErrorConsole->Output("THREAD SAFETY ERROR, this code can only be executed on the main thread:\n%s\n",
                                message ? message : "");
}

bool Runner_InitSubsystems()
{
    try {
        Timing_Init();
        Runner_State().startMicroseconds = Timing_GetMicroseconds();
        CRC32_InitTable();
        // The platform: the memory manager's pools and lock.
        MemoryManager_EnablePools();
        std::setlocale(LC_CTYPE, "C.UTF-8");
        std::setlocale(LC_NUMERIC, "C");
        std::setlocale(LC_TIME, "");
        Runner_CreateTempDirectory();
        Run_InitState();
        // Runtime errors become exceptions once the game's runtime is up
        // (the second pass); until then they are fatal reports.
        Runtime_SetStarted(false);
        Error_ResetState();
        GC_SetGameSpeedSource(&GameSpeed_GetFPS);
        Runner_InstallInstanceVariables();
        Variable_BuiltIn_Init();
        IO_RegisterVariables();
        Run_RegisterVariables();
        File_RegisterVariables();
        // Background file reads run on the job manager's workers.
        File_SetJobSubmitter(&JobManager_SubmitWorkerJob);
        Input_SetEventPerformer(&Run_PerformInputEvent);
        Input_SetEnterLeavePerformer(&Run_MouseEnterLeave);
        Gamepad_SetConnectionHandler(&Gamepad_PostConnectionEvent);
        Window_SetPauseHandler(&PauseEvent_Raise);
        Runner_RegisterModules();
        AssetLookup_Install();
        Window_ProcessMessages();
    } catch (const KVBSLException& exception) {
        Runner_UnhandledException(exception);
    }
    return true;
}

void Runner_StartGame()
{
    s_startFailed = true;
    RunnerState& state = Runner_State();
    try {
        Runner_MarkMainThread();
        DebugStep("Create Error Form\n");
        MemoryManager_EnablePools();
        MemoryManager_InitLock();
        RunnerLoadGame();
        state.startTime = static_cast<int64_t>(std::time(nullptr));

        DebugStep("Get Resolution\n");
        LoadedGame& loaded = Game_Loaded();
        LoadGame_FirstPass(loaded.data, loaded.size);

        const GameHeader& header = Game_Header();
        DebugStep("Create Window\n");
        Window_Create(header.windowWidth, header.windowHeight);

        DebugStep("Init Graphics\n");
        if (!InitGraphics()) return;

        DebugStep("IO Init\n");
        IO_Init();
        DebugStep("Process Messages\n");
        Window_ProcessMessages();
        // No splash image is drawn: a headless run skips it, and the desktop
        // run has no splash in its bundle.
        DebugStep("Splash!\n");
        DebugStep("Start Frame\n");
        GR_D3D_StartFrame();
        DebugStep("Part Create Textures\n");
        DebugStep("Debug Init Remote Interface\n");
        DebugStep("VM Init\n");
        if (Runner_Options().wallpaper) DebugStep("Wallpaper Network\n");
        DebugStep("Create Load Form\n");
        DebugStep("Do The Work\n");
        std::srand(static_cast<unsigned>(state.startTime));
        CRC32_InitTable();

        if (!LoadGameData()) {
            g_pErrorConsole->Output("Failed to load the game\n");
            return;
        }
        g_pMainConsole->Output("Variable_Global_Init()\n");
        Variable_Global_Init();
        g_pMainConsole->Output("PrepareGame()\n");
        if (!PrepareGame()) return;
        g_pMainConsole->Output("Run_Start\n");
        Run_Start();
        s_startFailed = Error_Occurred();
    } catch (const KVBSLException& exception) {
        Runner_UnhandledException(exception);
    }
}

bool Runner_StartFailed() { return s_startFailed; }

bool InitGraphics()
{
    const GameHeader& header = Game_Header();
    DebugStep("GR_D3D_Init()\n");
    if (!GR_D3D_Init(Window_Main(), header.windowWidth, header.windowHeight, header.infoFlags)) return false;
    DebugStep("Tileset_InitTextures()\n");
    Tileset_InitTextures();
    DebugStep("Sprite_InitTextures()\n");
    return true;
}

void Game_Prepare()
{
    GameSpeed_SetFPS(Game_Header().gameSpeed);
    RunVariables& v = Run_Variables();
    v.lives = -1;
    v.score = 0;
    v.transitionKind = 0;
    v.cursorSprite = -1;
    v.drawnFrames = 0;
}

bool PrepareGame()
{
    auto fail = [](const char* text) {
        ShowMessageBox(text);
        return false;
    };
    g_pMainConsole->Output("Audio_Init()\n");
    // Gamepads are read only when the game asked for them; data files too
    // old to say ask for everything.
    XInput_SetGamepadSupport((Game_Header().gamepadOptions & 0x4) != 0);
    XInput_Load();
    g_pMainConsole->Output("Game_Prepare()\n");
    Game_Prepare();
    g_pMainConsole->Output("Script_Prepare() \n");
    if (!Script_Prepare()) return fail("Failed to compile the scripts.");
    g_pMainConsole->Output("TimeLine_Prepare() \n");
    g_pMainConsole->Output("Object_Prepare() \n");
    g_pMainConsole->Output("Room_Prepare() \n");
    g_pMainConsole->Output("Finished PrepareGame() \n");
    return true;
}

namespace {

void FreeSubsystems()
{
    try {
        IO_Free();
        Keyboard_ReleaseSynthetic();
        SocketTable_FreeAll();
        // Files a game left open are flushed and closed before its data goes;
        // requests still pending are dropped without their events.
        FileHandles_Shutdown();
        Async_FreeAll();
        // Rooms a run left behind (a headless run never ends its game).
        Run_SetRoomArrayLength(0);
        Run_FreeCarriedInstances();
        Function_Clear();
        Background_FreeAll();
        GR_Texture_FreeAll();
        Script_Free();
        BuiltinVariables_Free();
        Variable_Global_Free();
        TimeLine_FreeAll();
        LoadGame_Release();
        GR_D3D_Free();
        Window_Destroy();
        Buffer_DeleteAll();
        Ds_FreeAll();
        Runner_DeleteTempDirectory();
        GC_Shutdown();
        GC_CollectNow();
        GC_CollectNow();
        GC_Reset();
        Method_ClearUnboundCache();
    } catch (const KVBSLException& exception) {
        Runner_UnhandledException(exception);
    }
}

}  // namespace

void Runner_PrepareRelaunch()
{
    RunnerOptions& o = Runner_Options();
    if (o.exitFile.empty()) return;
    Error_SetSuppressed(false);
    RunnerState& state = Runner_State();
    const char* relaunch[] = {"-game", o.exitFile.c_str()};
    state.commandLine = Runner_JoinArguments(2, relaunch);
    FileRoots_OverrideSaveDirectory(nullptr);
    state.restart = true;
    o.exitFile.clear();
    FileRoots_SetGameName("");
}
