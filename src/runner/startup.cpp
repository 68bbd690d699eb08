#include "runner/startup.h"

#include <cstdlib>
#include <ctime>

#include "assets/background_table.h"
#include "assets/fonts/font_builtins.h"
#include "runner/resource_builtins.h"
#include "assets/sprite.h"
#include "assets/surface_draw_builtins.h"
#include "assets/texture_pages.h"
#include "audio/audio_front.h"
#include "audio/sound_builtins.h"
#include "data/buffers/buffer_builtins.h"
#include "data/containers/ds_map_index.h"
#include "data/containers/ds_tables.h"
#include "data/containers/builtins/function_ds.h"
#include "data/files/file_builtins.h"
#include "data/files/file_roots.h"
#include "data/maths/function_math.h"
#include "data/methods/method_values.h"
#include "graphics/function_gpu.h"
#include "graphics/graphics_device.h"
#include "graphics/render_state_manager.h"
#include "graphics/vertex/vertex_buffer_builtins.h"
#include "graphics/shaders/shader_builtins.h"
#include "graphics/vertex/vertex_format_builtins.h"
#include "net/async/async_events.h"
#include "net/async/async_save_load.h"
#include "net/sockets/network_builtins.h"
#include "net/sockets/network_process.h"
#include "runner/asset_lookup.h"
#include "runner/audio_events.h"
#include "runner/function_graphics.h"
#include "runner/subsystems.h"
#include "runner/window/window_builtins.h"
#include "runner/command_line.h"
#include "runner/data_file.h"
#include "runner/game_flow_builtins.h"
#include "runner/game_speed.h"
#include "runner/input/gamepad.h"
#include "runner/input/input_builtins.h"
#include "runner/input/gamepad_builtins.h"
#include "runner/input/gesture_builtins.h"
#include "runner/input/interaction_builtins.h"
#include "runner/input/input_phases.h"
#include "runner/input/input_state.h"
#include "runner/input/keyboard_direct.h"
#include "runner/instance_variable_sources.h"
#include "runner/job_manager.h"
#include "runner/kavo_functions.h"
#include "runner/misc_builtins.h"
#include "runner/pause_event.h"
#include "runner/room_state.h"
#include "runner/run_main.h"
#include "runner/runner_state.h"
#include "runner/step_phases.h"
#include "runner/timing.h"
#include "runner/window/main_window.h"
#include "runner/window/window_procedure.h"
#include "runner/zip_unzip_async.h"
#include "runtime/builtin_variables.h"
#include "runtime/console.h"
#include "runtime/crc32.h"
#include "runtime/error.h"
#include "runtime/function_registry.h"
#include "runtime/memory_manager.h"
#include "runtime/object_runtime_builtins.h"
#include "runtime/runner_hooks.h"
#include "runtime/script_call_builtins.h"
#include "runtime/script_table.h"
#include "runtime/variable_global.h"
#include "world/camera_builtins.h"
#include "world/instance_builtins.h"
#include "world/layers/layer_builtins.h"
#include "world/timeline.h"

namespace {

bool s_startFailed = false;

void FreeSubsystems();

// Runner_FreeSubsystems (the runtime's entry, which its fatal paths call
// too) runs this.
void QuitAudio()
{
    if (Audio_IsRunning()) Audio_Quit();
}

struct InstallFreeRoutine {
    InstallFreeRoutine()
    {
        Runner_SetFreeSubsystemsRoutine(&FreeSubsystems);
        Runner_SetQuitRoutine(&QuitAudio);
    }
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
    Function_AddModuleRoutine(BUILTIN_MODULE_FILE, &Function_ZipAsync_Init);
    Function_AddModuleRoutine(BUILTIN_MODULE_MISC, &Function_Misc_Init);
    Function_AddModuleRoutine(BUILTIN_MODULE_DS, &Function_DS_Init);
    Function_AddModuleRoutine(BUILTIN_MODULE_BUFFERS, &Buffer_InitLocks);
    Function_AddModuleRoutine(BUILTIN_MODULE_BUFFERS, &Function_BufferAsync_Init);
    Function_AddModuleRoutine(BUILTIN_MODULE_BUFFERS, &Function_VertexBuffer_Init);
    Function_AddModuleRoutine(BUILTIN_MODULE_SHADERS, &Function_Shader_Init);
    Function_AddModuleRoutine(BUILTIN_MODULE_SHADERS, &Function_VertexFormat_Init);
    Function_AddModuleRoutine(BUILTIN_MODULE_NETWORKING, &Function_Networking_Init);
    Function_AddModuleRoutine(BUILTIN_MODULE_SOUND, &Function_Sound_Init);
    Function_AddModuleRoutine(BUILTIN_MODULE_KAVO, &KavoFunctions_Register);
    Function_AddModuleRoutine(BUILTIN_MODULE_KAVO, &ObjectRuntime_RegisterOperators);
    Function_AddModuleRoutine(BUILTIN_MODULE_KAVO, &ScriptCalls_RegisterBuiltins);
    // The layer built-ins close the group; they read a target room's kept
    // state through the runner's room array.
    Layer_SetKeptRoomLookup(&Run_GetRoom);
    Function_AddModuleRoutine(BUILTIN_MODULE_KAVO, &Function_Layer_Init);
    Function_AddModuleRoutine(BUILTIN_MODULE_INTERACTION, &Function_Interaction_Init);
    Function_AddModuleRoutine(BUILTIN_MODULE_INTERACTION, &Function_Gesture_Init);
    Function_AddModuleRoutine(BUILTIN_MODULE_GAMEPAD, &Function_Gamepad_Init);
    Function_AddModuleRoutine(BUILTIN_MODULE_GRAPHICS, &Function_Graphics_Init);
    Function_AddModuleRoutine(BUILTIN_MODULE_GPU, &Function_GPU_Init);
    // The game family's one table: instance, collision, motion, path,
    // room and game rows.
    Function_AddModuleRoutine(BUILTIN_MODULE_GAME, &Function_Game_Init);
    Function_AddModuleRoutine(BUILTIN_MODULE_GRAPHICS, &Function_Camera_Init);
    Function_AddModuleRoutine(BUILTIN_MODULE_RESOURCE, &Function_Resource_Init);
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
        Lifecycle_Start(Engine_Subsystems());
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
        AudioEvents_PostSystemStatus();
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
    Sprite_InitTextures();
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
    Audio_SetDisabled(!Runner_Options().audio);
    Audio_SetEndOfPlaybackSink(&AudioEvents_PostEndOfPlayback);
    Audio_SetGroupLoadedSink(&AudioEvents_PostGroupLoaded);
    Audio_SetDebugFlagsSink([](uint32_t flags) { Runner_Options().debugFlags = flags; });
    Audio_Init();
    // Gamepads are read only when the game asked for them; data files too
    // old to say ask for everything.
    XInput_SetGamepadSupport((Game_Header().gamepadOptions & 0x4) != 0);
    XInput_Load();
    g_pMainConsole->Output("Game_Prepare()\n");
    Game_Prepare();
    g_pMainConsole->Output("Script_Prepare() \n");
    if (!Script_Prepare()) return fail("Failed to compile the scripts.");
    g_pMainConsole->Output("TimeLine_Prepare() \n");
    if (!TimeLine_Prepare()) return fail("Failed to compile the timelines.");
    g_pMainConsole->Output("Object_Prepare() \n");
    g_pMainConsole->Output("Room_Prepare() \n");
    RenderStateManager::PushStates();
    g_pMainConsole->Output("Finished PrepareGame() \n");
    return true;
}

namespace {

void FreeSubsystems()
{
    try {
        Lifecycle_Free(Engine_Subsystems());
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
