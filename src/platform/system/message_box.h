// The platform's message box: a modal box with the title, the text and an OK
// button, on top of other windows. It never blocks in the headless form:
// nothing is shown and the call answers false at once, as it does when no
// display can be opened.
#pragma once

// True when the box was shown (and the user has closed it).
bool Platform_ShowMessageBox(const char* title, const char* text);
