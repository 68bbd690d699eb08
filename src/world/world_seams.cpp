#include "world/world_seams.h"

WorldSeams& World_Seams()
{
    static WorldSeams seams;
    return seams;
}
