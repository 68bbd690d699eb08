// The runner's rows of the engine's lifecycle table (the window's among
// them) and the table itself; every other folder lists its own rows in its
// subsystems.h.
#pragma once

#include "runtime/lifecycle.h"

SubsystemTable Window_Subsystems();
SubsystemTable Runner_Subsystems();

// The whole table, bottom-up: runtime, data, net, the window, graphics,
// assets, sequences, physics, world, runner. The window comes before graphics because the device
// draws into it and must go first at the end.
const SubsystemTable& Engine_Subsystems();
