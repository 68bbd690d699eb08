// The network library's rows of the engine's lifecycle table, lowest first.
#pragma once

#include "runtime/lifecycle.h"

SubsystemTable Net_Subsystems();
