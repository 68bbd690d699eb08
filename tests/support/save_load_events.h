// A recorder of save/load asynchronous events for the tests of the
// asynchronous saves, loads and unzips: each fired event's number and the
// "id", "status" and "error" of its map (-99 for a key it lacks).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "data/containers/ds_map.h"
#include "data/containers/ds_tables.h"
#include "net/async/async_events.h"

namespace brennik::test {

struct SaveLoadEvent {
    int32_t eventNumber;
    double id;
    double status;
    double error;
};

inline double EventMapReal(CDS_Map* map, const char* key)
{
    RValue k;
    RValue_InitString(&k, key);
    const DsMapEntry* entry = map->Find(&k);
    RValue_Release(&k);
    return entry != nullptr ? RValue_ToReal(&entry->value) : -99.0;
}

inline void RecordSaveLoadEvent(int32_t eventNumber, int32_t map, void* user)
{
    CDS_Map* m = DsMap_GetFromIndex(map);
    ASSERT_NE(m, nullptr);
    static_cast<std::vector<SaveLoadEvent>*>(user)->push_back(
        {eventNumber, EventMapReal(m, "id"), EventMapReal(m, "status"), EventMapReal(m, "error")});
}

// One asynchronous step; the events it fired.
inline std::vector<SaveLoadEvent> StepSaveLoadEvents()
{
    std::vector<SaveLoadEvent> events;
    Async_ProcessQueue(&RecordSaveLoadEvent, &events);
    return events;
}

}  // namespace brennik::test
