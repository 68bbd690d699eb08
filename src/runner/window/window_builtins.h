// The window built-ins (size, position, full screen, border, caption,
// colour, cursor, size limits, the mouse in the window and in the views)
// and the clipboard and handle built-ins. Argument reading and results
// only; the window module holds the state.
#pragma once

// The window rows of the graphics module, in their registration order.
void Function_Window_Init();

#include "runtime/builtin_signature.h"

// clipboard_*, window_handle and window_device: rows of the misc module.
void F_ClipboardHasText(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ClipboardGetText(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ClipboardSetText(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_WindowHandle(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_WindowDevice(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
