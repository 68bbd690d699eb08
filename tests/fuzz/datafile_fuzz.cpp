// libFuzzer target for the data-file reader: every input goes through both
// passes of the loader (container, header, strings, variable and function
// binding, the bytecode walk, textures, sprites, fonts, options and the
// skipped chunks).
// A load error or a refusal is the expected answer to a bad file; any crash
// or sanitizer finding is a fault.
//
// The first input byte's low bit chooses whether the container length is
// made to fit the input, so the fuzzer also gets past the size check.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "audio/audio_front.h"
#include "assets/background_table.h"
#include "assets/fonts/font_table.h"
#include "assets/sprite.h"
#include "assets/texture_pages.h"
#include "graphics/shaders/shader_assets.h"
#include "runner/data_file.h"
#include "runner/language_manager.h"
#include "runner/tag_manager.h"
#include "runner/startup.h"
#include "runtime/builtin_variables.h"
#include "runtime/error.h"
#include "runtime/function_registry.h"
#include "runtime/memory_manager.h"
#include "runtime/runner_hooks.h"
#include "runtime/script_table.h"
#include "world/path_asset.h"
#include "world/timeline.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    MemoryManager_EnablePools();
    Runner_SetHeadless(true);
    Variable_BuiltIn_Init();
    Runner_RegisterModules();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20)) return 0;
    std::vector<uint8_t> file(data, data + size);
    file.push_back(0);
    if (size >= 8 && (data[0] & 1)) {
        std::memcpy(file.data(), "FORM", 4);
        auto length = static_cast<uint32_t>(size - 8);
        std::memcpy(file.data() + 4, &length, 4);
    }
    Function_Clear();
    Runtime_SetStarted(false);
    Error_ResetState();
    // The size report would print for every input.
    Error_SetSuppressed(true);
    try {
        LoadResult first = DataFile_RunFirstPass(file.data(), static_cast<uint32_t>(size));
        if (first.outcome != LoadOutcome::Fatal) DataFile_RunSecondPass(file.data(), static_cast<uint32_t>(size));
    } catch (const KVBSLException&) {
        // A loader of another subsystem raised a script error: also an answer.
    }
    Error_SetSuppressed(false);
    // What the end of a game frees before the next load.
    Script_Free();
    Game_Loaded() = LoadedGame();
    Background_Clear();
    PathAsset_FreeAll();
    TimeLine_FreeAll();
    // Sprites and fonts point into the file about to go.
    Sprite_FreeAll();
    Font_FreeAll();
    GR_Texture_FreeAll();
    Shader_FreeAssets();
    // The sounds point into this input's bytes.
    Audio_FreeSounds();
    Language_Free();
    Tags_Free();
    return 0;
}
