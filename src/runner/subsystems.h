// The runner's rows of the engine's lifecycle table and the table itself.
//
// The rows of the graphics, asset and world subsystems are defined beside
// their state (graphics_device, texture_pages, background_table,
// step_phases, room_state, main_window), so they travel with those files;
// the lists that gather them here move to each folder's own header once the
// folder exists.
#pragma once

#include "runtime/lifecycle.h"

SubsystemTable Window_Subsystems();
SubsystemTable Graphics_Subsystems();
SubsystemTable Assets_Subsystems();
SubsystemTable World_Subsystems();
SubsystemTable Runner_Subsystems();

// The whole table, bottom-up: runtime, data, net, the window, graphics,
// assets, world, runner. The window comes before graphics because the device
// draws into it and must go first at the end.
const SubsystemTable& Engine_Subsystems();
