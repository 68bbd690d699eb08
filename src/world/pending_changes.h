// The frame loop's bookkeeping that instances write into: the step counter,
// the instances whose object, activation or depth changed during the current
// stage, the instances waiting for a layer, and the two flags that say the
// instance lists changed. The frame loop empties them after each stage.
#pragma once

#include <cstdint>
#include <unordered_set>
#include <vector>

class CInstance;

struct PendingChangeLists {
    // Instances whose object changed, in the order they changed.
    std::vector<CInstance*> objectChanged;
    // Instances whose activation changed.
    std::unordered_set<CInstance*> activationChanged;
    std::vector<CInstance*> waitingForLayer;
    // Instances whose depth changed, each once, for the layers to re-sort.
    std::vector<CInstance*> depthChanged;
    // The active-list and draw-list changed flags.
    bool activeListChanged = false;
    bool drawListChanged = false;
};

PendingChangeLists& PendingChanges_Get();
// The instances whose activation changed, in id order (the set keeps none).
std::vector<CInstance*> PendingChanges_ActivationsById();
// Empties every collection and clears the flags.
void PendingChanges_Clear();

// Takes an instance out of every pending collection (an instance being freed).
void Run_RemovePendingInstance(CInstance* instance);

// The event stamp counter: every event phase takes its value as its stamp
// and raises it; an instance records it when made.
int64_t Run_GetStepCounter();
void Run_SetStepCounter(int64_t step);
