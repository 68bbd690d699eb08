#include "world/subsystems.h"

#include "world/layers/layers.h"
#include "world/timeline.h"

SubsystemTable World_Subsystems()
{
    return {
        {.name = "timelines", .free = &TimeLine_FreeAll},
        {.name = "layers", .free = &Layer_FreePools},
    };
}
