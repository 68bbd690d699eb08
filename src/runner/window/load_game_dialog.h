// The dialog that asks for a game file when the runner was started without
// one and none is found.
#pragma once

// The chosen file's path as a new memory-manager text (the caller frees it),
// or null when the dialog was cancelled or cannot be shown: with no display
// (headless) or no dialog program ("zenity") there is nothing to ask with.
char* LoadGame_ShowDialog();
