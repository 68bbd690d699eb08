#include "world/subsystems.h"

#include "world/collision_tree.h"
#include "world/path_asset.h"
#include "world/layers/layers.h"
#include "world/motion_grid.h"
#include "world/motion_planning.h"
#include "world/timeline.h"

SubsystemTable World_Subsystems()
{
    return {
        {.name = "timelines", .free = &TimeLine_FreeAll},
        // The data grids reach motion grids through the installed access.
        {.name = "motion grids", .install = &MpGrid_InstallAccess, .reset = &MpPotential_ResetSettings,
         .free = &MpGrid_FreeAll},
        {.name = "paths", .free = &PathAsset_FreeAll},
        {.name = "collision trees", .free = &CollisionTree_FreeAll},
        {.name = "layers", .free = &Layer_FreePools},
    };
}
