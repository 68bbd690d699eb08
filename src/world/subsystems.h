// The world's rows of the engine's lifecycle table, lowest first.
#pragma once

#include "runtime/lifecycle.h"

SubsystemTable World_Subsystems();
