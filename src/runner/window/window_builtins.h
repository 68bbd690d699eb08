// The window built-ins (size, position, full screen, border, caption,
// colour, cursor, size limits, the mouse in the window and in the views)
// and the clipboard and handle built-ins. Argument reading and results
// only; the window module holds the state.
#pragma once

// The window rows of the graphics module, in their registration order.
void Function_Window_Init();
// clipboard_*, window_handle and window_device, rows of the misc module.
void Function_Clipboard_Init();
