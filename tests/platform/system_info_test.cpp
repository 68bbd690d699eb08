#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "platform/system/system_info.h"

namespace {

// The environment a case sees; unset names are absent.
std::map<std::string, std::string> s_environment;
const char* Lookup(const char* name)
{
    auto found = s_environment.find(name);
    return found != s_environment.end() ? found->second.c_str() : nullptr;
}

TEST(SystemInfo, LanguageAndRegionComeFromTheFirstLocaleVariableSet)
{
    struct Case {
        std::map<std::string, std::string> environment;
        const char* language;
        const char* region;
    };
    const Case cases[] = {
        {{{"LANG", "de_AT.UTF-8"}}, "de", "AT"},
        {{{"LC_ALL", "fr_CA@euro"}, {"LANG", "de_AT.UTF-8"}}, "fr", "CA"},
        {{{"LC_ALL", ""}, {"LC_MESSAGES", "pt_BR"}, {"LANG", "de_AT"}}, "pt", "BR"},
        {{{"LANG", "ja"}}, "ja", ""},
        {{{"LANG", "C"}}, "en", ""},
        {{{"LANG", "POSIX"}}, "en", ""},
        {{{"LANG", "C.UTF-8"}}, "en", ""},
        {{}, "en", ""},
    };
    for (const Case& c : cases) {
        s_environment = c.environment;
        EXPECT_EQ(Platform_GetLanguage(&Lookup), c.language) << c.language << "/" << c.region;
        EXPECT_EQ(Platform_GetRegion(&Lookup), c.region) << c.language << "/" << c.region;
    }
}

TEST(SystemInfo, MachineIdIsTheFilesFirstLineElseNotSupported)
{
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "brennik_machine_id_test";
    {
        std::ofstream file(path);
        file << "0123456789abcdef\n";
    }
    EXPECT_EQ(Platform_GetMachineGuid(path.c_str()), "0123456789abcdef");
    std::filesystem::remove(path);
    EXPECT_EQ(Platform_GetMachineGuid(path.c_str()), "NOT SUPPORTED");
}

TEST(SystemInfo, OsVersionIsMajorTimes65536PlusMinor)
{
    const double version = Platform_GetOSVersion();
    ASSERT_GT(version, 65536.0);
    EXPECT_EQ(std::fmod(version, 1.0), 0.0);
}

}  // namespace
