#include "platform/system/message_box.h"

#include <SDL.h>

#include "platform/system/headless.h"

bool Platform_ShowMessageBox(const char* title, const char* text)
{
    if (Platform_HeadlessSelected()) return false;
    return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, title != nullptr ? title : "",
                                    text != nullptr ? text : "", nullptr) == 0;
}
