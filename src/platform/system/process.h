// The running process and the programs it starts: its id, its executable,
// its scheduling priority, whether a desktop is there to show things on, and
// running a helper program to read what it prints.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The id of this process (a child made by fork has its own).
long Platform_ProcessId();
// The full path of the running executable; "" when the system does not say.
std::string Platform_ExecutablePath();

// How much sooner than other programs this process is scheduled.
enum class PlatformPriority { Normal, AboveNormal, High };
// 0, or the system's error number when the priority may not be raised.
int Platform_SetProcessPriority(PlatformPriority priority);

// Whether a display server (X11 or Wayland) is named in the environment.
bool Platform_HasDisplay();

// Runs the program (found on the search path; an argument list, never a
// shell) with the arguments, and reads its standard output up to the end;
// what arrives once `limit` bytes are held is read and dropped. False when the
// program cannot be started or does not end with status 0; the output is
// then what was read.
bool Platform_RunAndRead(const std::vector<std::string>& arguments, size_t limit, std::string* output);
