// Opening an address with the user's preferred application (the browser for
// web addresses, the file's application for file: addresses).
#pragma once

// Starts the desktop's opener ("xdg-open", found on the search path) with
// the address as its single argument (an argument list, never a shell) and
// waits for the opener itself to return, which it does once it has handed
// the address on. False when the opener cannot be started.
bool Platform_OpenAddress(const char* address);
