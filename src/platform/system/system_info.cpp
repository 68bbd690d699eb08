#include "platform/system/system_info.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>
#include <sys/utsname.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

double Platform_GetOSVersion()
{
    utsname name{};
    if (uname(&name) != 0) return -1.0;
    int major = 0;
    int minor = 0;
    if (std::sscanf(name.release, "%d.%d", &major, &minor) < 1) return -1.0;
    return static_cast<double>(major) * 65536.0 + minor;
}

std::string Platform_GetMachineGuid(const char* path)
{
    std::ifstream file(path);
    std::string line;
    if (!file || !std::getline(file, line) || line.empty()) return "NOT SUPPORTED";
    return line;
}

namespace {

// The locale name in effect for messages, "" for none.
std::string LocaleName(EnvironmentLookup lookup)
{
    if (lookup == nullptr) lookup = [](const char* name) -> const char* { return std::getenv(name); };
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = lookup(variable);
        if (value != nullptr && value[0] != '\0') return value;
    }
    return "";
}

// Splits "ll_RR.codeset@modifier" into its language and region; the neutral
// locales read as English with no region.
void SplitLocale(const std::string& locale, std::string* language, std::string* region)
{
    if (locale.empty() || locale == "C" || locale == "POSIX" || locale.rfind("C.", 0) == 0) {
        *language = "en";
        region->clear();
        return;
    }
    const size_t end = locale.find_first_of(".@");
    const std::string base = locale.substr(0, end);
    const size_t underscore = base.find('_');
    *language = base.substr(0, underscore);
    *region = underscore == std::string::npos ? std::string() : base.substr(underscore + 1);
    // At most nine characters each, as a locale query answers them.
    if (language->size() > 9) language->resize(9);
    if (region->size() > 9) region->resize(9);
}

}  // namespace

std::string Platform_GetLanguage(EnvironmentLookup lookup)
{
    std::string language;
    std::string region;
    SplitLocale(LocaleName(lookup), &language, &region);
    return language;
}

std::string Platform_GetRegion(EnvironmentLookup lookup)
{
    std::string language;
    std::string region;
    SplitLocale(LocaleName(lookup), &language, &region);
    return region;
}

bool Network_IsConnected()
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    bool connected = false;
    for (ifaddrs* entry = list; entry != nullptr && !connected; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr) continue;
        const int family = entry->ifa_addr->sa_family;
        if (family != AF_INET && family != AF_INET6) continue;
        const unsigned flags = entry->ifa_flags;
        connected = (flags & IFF_UP) != 0 && (flags & IFF_LOOPBACK) == 0;
    }
    freeifaddrs(list);
    return connected;
}

int64_t Platform_GetPrivateBytes(const char* path)
{
    std::ifstream in(path);
    if (!in) return -1;
    std::string line;
    int64_t kilobytes = 0;
    bool found = false;
    while (std::getline(in, line)) {
        long long value = 0;
        if (std::sscanf(line.c_str(), "Private_Clean: %lld kB", &value) == 1 ||
            std::sscanf(line.c_str(), "Private_Dirty: %lld kB", &value) == 1) {
            kilobytes += value;
            found = true;
        }
    }
    return found ? kilobytes * 1024 : -1;
}
