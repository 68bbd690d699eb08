#include "sequence/subsystems.h"

#include "sequence/sequence_seams.h"

SubsystemTable Sequence_Subsystems()
{
    return {
        {.name = "skeletal sprites", .install = &Sequence_InstallRuntimeSeams},
    };
}
