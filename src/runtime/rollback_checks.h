// What the object model needs to know of rollback multiplayer: whether it
// manages instances right now, and the read-only regions it has open. The
// rollback layer drives this; until it exists nothing is managed.
#pragma once

#include <cstdint>

struct RollbackManagedChecks {
    // On while rollback multiplayer manages instances.
    bool active = false;
    // Open read-only regions and the reason given by the last one opened.
    int32_t readOnlyRegions = 0;
    const char* reason = "No error";
};

RollbackManagedChecks& Rollback_ManagedChecks();
// Puts the checks back to their start values.
void Rollback_ResetManagedChecks();

