// libFuzzer target for audio-group files: every input is handed to the audio
// front end as the file of a group with three sounds, as a load from the
// bundle would; the sounds and groups are freed after it, as at a game's end,
// so everything the input made is gone before the next. The library itself
// starts once (starting it opens the output), before the first input.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "audio/audio_front.h"
#include "audio/kval/audio_main.h"
#include "runtime/memory_manager.h"

namespace {

void RunOne(const uint8_t* data, size_t size)
{
    Audio_RegisterGroup("audiogroup_default", "");
    Audio_RegisterGroup("fuzzed", "audiogroup1.dat");
    const char* const names[] = {"a", "b", "c"};
    for (int32_t i = 0; i < 3; ++i) {
        AudioAssetDesc desc;
        desc.name = names[i];
        desc.kind = i == 2 ? 103 : 101;
        desc.groupId = 1;
        desc.indexInGroup = i;
        desc.duration = 1.0f;
        Audio_RegisterSound(desc);
    }
    auto* block = static_cast<uint8_t*>(MemoryManager_Alloc(size + 1, __FILE__, __LINE__, true));
    if (size) std::memcpy(block, data, size);
    if (Audio_HandOverGroupFile(1, "audiogroup1.dat", block, static_cast<uint32_t>(size))) Audio_Tick();
    // The game's end: the sounds and groups go, and the group's file with them.
    KVAL_FreeAssets();
    Audio_FreeSounds();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Audio_SetThrowOnError(false);
    Audio_Init();
    // One round first, so that the tables have grown before inputs are
    // checked for leaks.
    RunOne(nullptr, 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1u << 20) return 0;
    RunOne(data, size);
    return 0;
}
