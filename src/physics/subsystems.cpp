#include "physics/subsystems.h"

#include "physics/physics_seams.h"

SubsystemTable Physics_Subsystems()
{
    return {
        {.name = "physics bodies", .install = &Physics_InstallRuntimeSeams},
    };
}
