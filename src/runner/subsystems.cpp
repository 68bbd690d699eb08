#include "runner/language_manager.h"
#include "runner/tag_manager.h"
#include "runner/subsystems.h"

#include "assets/fonts/font.h"
#include "assets/images/image_jobs.h"
#include "assets/surface_draw_builtins.h"
#include "assets/vector_sprite_cache.h"
#include "assets/texture_pages.h"
#include "graphics/graphics_seams.h"
#include "data/files/file_sandbox.h"
#include "platform/system/headless.h"
#include "platform/system/message_box.h"
#include "runtime/console.h"
#include "runtime/runner_hooks.h"
#include "data/subsystems.h"
#include "net/subsystems.h"
#include "runner/asset_lookup.h"
#include "assets/subsystems.h"
#include "runner/chunk_loaders.h"
#include "runner/data_file.h"
#include "runner/deferred_delete.h"
#include "runner/game_flow.h"
#include "runner/game_flow_builtins.h"
#include "runner/highscore_table.h"
#include "runner/input/keyboard_direct.h"
#include "runner/game_speed.h"
#include "runner/input/gamepad.h"
#include "runner/input/gestures.h"
#include "audio/subsystems.h"
#include "graphics/subsystems.h"
#include "runner/input/input_builtins.h"
#include "runner/input/input_phases.h"
#include "runner/input/input_state.h"
#include "runner/global_variables.h"
#include "runner/instance_variable_sources.h"
#include "runner/job_manager.h"
#include "runner/window/main_window.h"
#include "runner/window/view_mapping.h"
#include "runner/pause_event.h"
#include "runner/room_draw.h"
#include "runner/room_state.h"
#include "runner/run_main.h"
#include "runner/runner_state.h"
#include "runner/startup.h"
#include "runner/step_phases.h"
#include "runner/timing.h"
#include "runner/zip_unzip_async.h"
#include "runner/window/window_procedure.h"
#include "runtime/gc.h"
#include "runtime/runner_hooks.h"
#include "runtime/subsystems.h"
#include "physics/subsystems.h"
#include "sequence/subsystems.h"
#include "world/subsystems.h"

namespace {

void Append(SubsystemTable* table, const SubsystemTable& rows) { table->insert(table->end(), rows.begin(), rows.end()); }

void ResetDataFile()
{
    Runner_SetGameFilePath("");
    Game_Header() = GameHeader();
}

void InitTiming()
{
    Timing_Init();
    Runner_State().startMicroseconds = Timing_GetMicroseconds();
}

void InstallInput()
{
    Input_SetEventPerformer(&Run_PerformInputEvent);
    Input_SetEnterLeavePerformer(&Run_MouseEnterLeave);
    Gamepad_SetConnectionHandler(&Gamepad_PostConnectionEvent);
    Score_Clear();
}

void FreeInput()
{
    Score_Save();
    IO_Free();
    Keyboard_ReleaseSynthetic();
}

void InstallGameState() { GC_SetGameSpeedSource(&GameSpeed_GetFPS); }

void InitGameState()
{
    Run_InitState();
}

void ResetGameState()
{
    Run_InitState();
    // The end asked for by the game just run (-100) must not end the next
    // one before its first room.
    Run_SetRoomState(ROOM_STATE_NONE);
    // The next game's game-end code list runs once in its own run.
    Run_ResetGameEnd();
    // What the frames had no time left to delete goes now.
    Run_DeleteAllDeferred();
}

// Background file reads and image decodes run on the job manager's workers.
bool SubmitImageJob(void (*job)(void*), void* record, int32_t token)
{
    return JobManager_Get()->SubmitJob(job, record, token, nullptr, 0, false) >= 0;
}

void FreeLanguagesAndTags()
{
    Language_Free();
    Tags_Free();
}

void InstallJobManager()
{
    File_SetJobSubmitter(&JobManager_SubmitWorkerJob);
    Image_SetJobSubmitter(&SubmitImageJob);
}

// The message box is the platform's, titled with the window caption, while
// a display exists; headless the text is printed on the error console (a
// headless run has nobody else to tell why it stopped).
void PresentMessageBox(const char* text)
{
    if (!Platform_HeadlessSelected() && Window_Main() != nullptr && Platform_ShowMessageBox(Window_GetCaption(), text))
        return;
    g_pErrorConsole->Output("%s\n", text);
}

void InstallMessageBox() { MessageBox_SetPresenter(&PresentMessageBox); }

void InstallPauseEvent() { Window_SetPauseHandler(&PauseEvent_Raise); }

// draw_texture_flush's release of every texture not kept; the debugger hears
// of it unless the data file asks for quiet.
void FlushAllTextures()
{
    GR_Texture_ReleaseAllD3D(false);
    if (Game_Header().quiet == 0) Debug_QueueConsoleText("Flushed all textures");
}

void InstallTextureFlush() { Graphics_Seams().flushAllTextures = &FlushAllTextures; }

// The glyph caches stamp their cells with the engine's frame (compared as
// 32 bits, as the caches store it).
uint32_t FontFrame() { return static_cast<uint32_t>(Run_GetFrameCounter()); }
void InstallFontFrameCounter() { Font_SetFrameCounter(&FontFrame); }

int64_t VectorCacheFrame() { return Run_GetFrameCounter(); }
void InstallVectorCacheFrameCounter() { VectorSpriteCache_SetFrameCounter(&VectorCacheFrame); }

// Screen saving reads the window through these.
void ClientSize(int32_t* width, int32_t* height)
{
    *width = Window_GetClientWidth();
    *height = Window_GetClientHeight();
}
void InstallScreenSave()
{
    ScreenSave_Hooks().appSurfaceRect = &Window_GetAppSurfaceRect;
    ScreenSave_Hooks().clientSize = &ClientSize;
}

}  // namespace

SubsystemTable Window_Subsystems() { return {MainWindow_Subsystem()}; }

SubsystemTable Runner_Subsystems()
{
    return {
        // The rooms are freed after everything above them, the data file's
        // contents included.
        Rooms_Subsystem(),
        // Whatever was loaded from the data file goes after the rows above
        // it are freed.
        {.name = "data file", .reset = &ResetDataFile, .free = &LoadGame_Release},
        {.name = "timing", .init = &InitTiming},
        // Language texts and chunk tags point into the data file.
        {.name = "languages and tags", .free = &FreeLanguagesAndTags},
        {.name = "input", .install = &InstallInput, .free = &FreeInput},
        // Pending gesture events own ds_maps: they go before the containers.
        {.name = "gestures", .reset = &Gesture_ResetSettings, .free = &Gesture_FreeAll},
        {.name = "game state", .install = &InstallGameState, .init = &InitGameState, .reset = &ResetGameState},
        {.name = "instance variables", .install = &Runner_InstallInstanceVariables},
        // Every global row registers in its fixed order, the rows that other
        // modules keep the accessors of included.
        {.name = "built-in global variables", .install = &Runner_InstallGlobalVariables},
        {.name = "job manager", .install = &InstallJobManager},
        // Unzips still running end with the game (after their extractions).
        {.name = "zip unzips", .free = &ZipAsync_FreeAll},
        {.name = "message box", .install = &InstallMessageBox},
        {.name = "pause event", .install = &InstallPauseEvent, .reset = &PauseEvent_Reset},
        {.name = "texture flush", .install = &InstallTextureFlush},
        {.name = "font frame counter", .install = &InstallFontFrameCounter},
        {.name = "vector sprite cache frame counter", .install = &InstallVectorCacheFrameCounter},
        {.name = "screen saving", .install = &InstallScreenSave},
        {.name = "built-in modules", .install = &Runner_RegisterModules},
        {.name = "asset look-up", .install = &AssetLookup_Install},
        {.name = "room drawing", .install = &RoomDraw_Install, .reset = &RoomDraw_ResetFrameState},
        {.name = "option switches", .reset = &Option_ResetSwitches},
        {.name = "window messages", .init = &Window_ProcessMessages},
    };
}

const SubsystemTable& Engine_Subsystems()
{
    static const SubsystemTable table = [] {
        SubsystemTable t;
        Append(&t, Runtime_Subsystems());
        Append(&t, Data_Subsystems());
        Append(&t, Net_Subsystems());
        Append(&t, Audio_Subsystems());
        Append(&t, Window_Subsystems());
        Append(&t, Graphics_Subsystems());
        Append(&t, Assets_Subsystems());
        Append(&t, Sequence_Subsystems());
        Append(&t, Physics_Subsystems());
        Append(&t, World_Subsystems());
        Append(&t, Runner_Subsystems());
        return t;
    }();
    return table;
}
