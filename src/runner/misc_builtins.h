// The misc module's built-ins, one table in their fixed registration order:
// events and alarms, the external calls, window handles, debug output, the
// variable and struct rows, the collector, the clipboard, dates, the game
// speed and the extension queries.
#pragma once

void Function_Misc_Init();
