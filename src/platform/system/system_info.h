// Facts about the machine and the user's settings: the kernel version, the
// machine's identifier, the locale's language and region, and whether a
// network other than loopback is up.
#pragma once

#include <cstdint>
#include <string>

// The running kernel's major × 65536 + minor; -1 when the system does not
// say.
double Platform_GetOSVersion();

// The machine's identifier: the text of the machine-id file (its first line),
// "NOT SUPPORTED" when it cannot be read. Tests name another file.
std::string Platform_GetMachineGuid(const char* path = "/etc/machine-id");

// The locale's language and region from the first of LC_ALL, LC_MESSAGES and
// LANG that is set and not empty: "de_AT.UTF-8" gives "de" and "AT"; "C",
// "POSIX" or nothing give "en" and "". The environment is read through
// `lookup` (getenv when null), so tests need not change the process's.
using EnvironmentLookup = const char* (*)(const char* name);
std::string Platform_GetLanguage(EnvironmentLookup lookup = nullptr);
std::string Platform_GetRegion(EnvironmentLookup lookup = nullptr);

// Whether an interface other than loopback is up and has an address.
bool Network_IsConnected();

// The process's private memory in bytes (the private clean and dirty pages
// of the rollup in `path`), or -1 when it cannot be read.
int64_t Platform_GetPrivateBytes(const char* path = "/proc/self/smaps_rollup");
