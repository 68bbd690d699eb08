// The audio core's asynchronous events as the game sees them: event number
// and every key of the map.
#include "runner/audio_events.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/audio_front.h"
#include "data/containers/ds_map.h"
#include "data/containers/ds_tables.h"
#include "net/async/async_events.h"
#include "support/runtime_fixture.h"

namespace {

struct FiredAudioEvent {
    int32_t eventNumber;
    std::string text;  // the map's keys and values, in a fixed key order
};

std::string MapText(CDS_Map* map, const char* key)
{
    RValue k;
    RValue_InitString(&k, key);
    const DsMapEntry* entry = map->Find(&k);
    RValue_Release(&k);
    if (entry == nullptr) return "<none>";
    if (RValue_Kind(&entry->value) == VALUE_STRING) return RValue_TextOrEmpty(&entry->value);
    return std::to_string(static_cast<int64_t>(RValue_ToReal(&entry->value)));
}

void Record(int32_t eventNumber, int32_t map, void* user)
{
    CDS_Map* m = DsMap_GetFromIndex(map);
    ASSERT_NE(m, nullptr);
    std::string text;
    for (const char* key : {"sound_id", "asset_id", "was_stopped", "type", "group_id", "event_type", "status"}) {
        const std::string value = MapText(m, key);
        if (value != "<none>") text += std::string(key) + "=" + value + " ";
    }
    static_cast<std::vector<FiredAudioEvent>*>(user)->push_back({eventNumber, text});
}

class AudioEventsTest : public brennik::test::RuntimeTest {
protected:
    void SetUp() override
    {
        RuntimeTest::SetUp();
        Async_FreeAll();
    }
    void TearDown() override
    {
        Async_FreeAll();
        Audio_SetDisabled(false);
        RuntimeTest::TearDown();
    }
    static std::vector<FiredAudioEvent> Step()
    {
        std::vector<FiredAudioEvent> events;
        Async_ProcessQueue(&Record, &events);
        return events;
    }
};

TEST_F(AudioEventsTest, EachReachesTheGameWithItsNumberAndKeys)
{
    AudioEvents_PostEndOfPlayback({400001, 3, 1});
    AudioEvents_PostGroupLoaded(2);
    Audio_SetDisabled(true);  // "-noaudio"
    AudioEvents_PostSystemStatus();

    const std::vector<FiredAudioEvent> events = Step();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].eventNumber, 80);
    EXPECT_EQ(events[0].text, "sound_id=400001 asset_id=3 was_stopped=1 ");
    EXPECT_EQ(events[1].eventNumber, 72);
    EXPECT_EQ(events[1].text, "type=audiogroup_load group_id=2 ");
    EXPECT_EQ(events[2].eventNumber, 75);
    EXPECT_EQ(events[2].text, "event_type=audio_system_status status=unavailable ");
    EXPECT_TRUE(Step().empty());
}

}  // namespace
