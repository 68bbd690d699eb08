#include "world/subsystems.h"

#include "world/collision_tree.h"
#include "world/path_asset.h"
#include "world/layers/layers.h"
#include "world/motion_grid.h"
#include "world/timeline.h"

SubsystemTable World_Subsystems()
{
    return {
        {.name = "timelines", .free = &TimeLine_FreeAll},
        {.name = "motion grids", .free = &MpGrid_FreeAll},
        {.name = "paths", .free = &PathAsset_FreeAll},
        {.name = "collision trees", .free = &CollisionTree_FreeAll},
        {.name = "layers", .free = &Layer_FreePools},
    };
}
