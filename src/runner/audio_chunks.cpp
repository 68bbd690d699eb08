#include "runner/audio_chunks.h"

#include <cstring>

#include "audio/audio_front.h"
#include "data/data_file/data_file_layout.h"
#include "data/files/file_sandbox.h"

namespace {

namespace List = DataLayout::List;

uint64_t ChunkEnd(const ChunkSpan& c) { return static_cast<uint64_t>(c.payload) + c.length; }

// The offsets of the chunk's entries, each checked to start a record of
// `recordSize` bytes inside the chunk; 0 stays 0 (no entry).
std::vector<uint32_t> EntryOffsets(const ChunkSpan& c, uint64_t recordSize, const char* field)
{
    uint32_t count = c.view.Count(c.payload, List::kEntrySize, ChunkEnd(c), field);
    std::vector<uint32_t> offsets;
    offsets.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t offset = c.view.U32(c.payload + List::EntryAt(i), field);
        if (offset != 0 && (offset < c.payload || offset + recordSize > ChunkEnd(c))) c.view.Fail(field);
        offsets.push_back(offset);
    }
    return offsets;
}

}  // namespace

bool Audio_LoadSoundChunk(const ChunkSpan& c)
{
    namespace Sound = DataLayout::Sound;
    // With audio off the sounds are not read, and the load goes on.
    if (Audio_IsDisabled()) return true;
    for (uint32_t offset : EntryOffsets(c, Sound::kSize, "sound entry")) {
        AudioAssetDesc desc;
        if (offset == 0) {
            // An empty entry keeps its index, so later sounds keep theirs.
            desc.name = "unused";
            desc.kind = 104;
            desc.groupId = -1;
            Audio_RegisterSound(desc);
            continue;
        }
        desc.name = c.view.String(c.view.U32(offset + Sound::kName, "sound name"), "sound name");
        desc.kind = c.view.I32(offset + Sound::kKind, "sound kind");
        // A streamed sound plays from its own file in the game's bundle.
        char path[1024] = {};
        if (static_cast<uint32_t>(desc.kind) == Sound::kStreamedKind) {
            const char* file = c.view.String(c.view.U32(offset + Sound::kFileName, "sound file"), "sound file");
            if (file) File_BundlePath(path, sizeof path, file);
            desc.path = path;
        }
        desc.gain = c.view.F32(offset + Sound::kVolume, "sound volume");
        desc.groupId = c.view.I32(offset + Sound::kGroup, "sound group");
        desc.indexInGroup = c.view.I32(offset + Sound::kAudioIndex, "sound audio index");
        desc.duration = c.view.F32(offset + Sound::kDuration, "sound duration");
        Audio_RegisterSound(desc);
    }
    return true;
}

bool Audio_LoadAudoChunk(const ChunkSpan& c)
{
    namespace AudioData = DataLayout::AudioData;
    if (Audio_IsDisabled()) return true;
    std::vector<uint32_t> offsets = EntryOffsets(c, AudioData::kBytes, "audio entry");
    std::vector<const uint8_t*> data(offsets.size(), nullptr);
    std::vector<uint32_t> sizes(offsets.size(), 0);
    for (size_t i = 0; i < offsets.size(); ++i) {
        if (offsets[i] == 0) continue;
        uint32_t length = c.view.U32(offsets[i] + AudioData::kLength, "audio length");
        if (offsets[i] + uint64_t{AudioData::kBytes} + length > ChunkEnd(c)) c.view.Fail("audio length");
        data[i] = c.data + offsets[i] + AudioData::kBytes;
        sizes[i] = length;
    }
    // Each sound of the file's own group takes the entry its audio index names.
    for (int32_t sound : Audio_AllSounds()) {
        int32_t group = -1, index = -1;
        if (!Audio_SoundGroupAndIndex(sound, &group, &index) || group != 0) continue;
        if (index < 0 || static_cast<size_t>(index) >= data.size() || !data[static_cast<size_t>(index)]) continue;
        Audio_SetSoundData(sound, data[static_cast<size_t>(index)], sizes[static_cast<size_t>(index)]);
    }
    return true;
}

bool Audio_LoadGroupChunk(const ChunkSpan& c)
{
    namespace AudioGroup = DataLayout::AudioGroup;
    if (Audio_IsDisabled()) return true;
    std::vector<uint32_t> offsets = EntryOffsets(c, AudioGroup::kSize, "audio group entry");
    for (uint32_t offset : offsets) {
        // An empty entry keeps its id, so later groups keep theirs.
        if (offset == 0) {
            Audio_RegisterGroup("unused", "unused.dat");
            continue;
        }
        const char* name = c.view.String(c.view.U32(offset + AudioGroup::kName, "group name"), "group name");
        const char* file =
            c.view.String(c.view.U32(offset + AudioGroup::kFileName, "group file name"), "group file name");
        Audio_RegisterGroup(name ? name : "", file ? file : "");
    }
    return true;
}
