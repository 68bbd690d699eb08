// libFuzzer target for audio-group files: every input is handed to the audio
// front end as the file of a group with three sounds, as a load from the
// bundle would; a group that loads is unloaded again, so its file goes back
// to the memory manager. A refused file is the expected answer to bad data;
// any crash, leak or sanitizer finding is a fault.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "audio/audio_front.h"
#include "runtime/memory_manager.h"

namespace {

bool SetUpOnce()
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
    Audio_SetThrowOnError(false);
    Audio_Init();
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = SetUpOnce();
    (void)ready;
    if (size > 1u << 20) return 0;
    auto* block = static_cast<uint8_t*>(MemoryManager_Alloc(size + 1, __FILE__, __LINE__, true));
    if (size) std::memcpy(block, data, size);
    if (Audio_HandOverGroupFile(1, "audiogroup1.dat", block, static_cast<uint32_t>(size))) {
        Audio_Tick();
        Audio_GroupUnload(1);
        Audio_Tick();
    }
    return 0;
}
