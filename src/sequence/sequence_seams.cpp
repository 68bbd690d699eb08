#include "sequence/sequence_seams.h"

#include "runtime/runner_hooks.h"
#include "sequence/skeleton_instance.h"

void Sequence_InstallRuntimeSeams()
{
    Runtime_SequenceHooks().newSkeleton = [](const CSkeletonData* data) -> SkeletonPose* {
        return new CSkeletonInstance(data);
    };
}
