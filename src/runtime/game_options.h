// The game options of the data file that the object model consults. The data
// file's loader sets them from its options; without a data file they keep
// their start values.
#pragma once

// Legacy collision mode (game option flag 27): bounding boxes rounded to whole
// pixels with right and bottom inclusive, and a 1-pixel margin in the
// collision tests. Off at start.
bool GameOption_LegacyCollision();
void GameOption_SetLegacyCollision(bool on);
