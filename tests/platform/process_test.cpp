#include "platform/system/process.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/system/shared_library.h"

namespace {

TEST(PlatformProcessTest, IdAndExecutableAreThisProcesses)
{
    EXPECT_EQ(Platform_ProcessId(), static_cast<long>(getpid()));
    std::string self = Platform_ExecutablePath();
    ASSERT_FALSE(self.empty());
    EXPECT_TRUE(std::filesystem::path(self).is_absolute());
    EXPECT_TRUE(std::filesystem::equivalent(self, "/proc/self/exe"));
}

TEST(PlatformProcessTest, RunAndReadGivesTheOutputAndTellsFailures)
{
    std::string out;
    EXPECT_TRUE(Platform_RunAndRead({"printf", "%s\\n", "chosen file.txt"}, 2048, &out));
    EXPECT_EQ(out, "chosen file.txt\n");

    // A program that ends with another status: what it printed is kept.
    out.clear();
    EXPECT_FALSE(Platform_RunAndRead({"sh", "-c", "printf partial; exit 1"}, 2048, &out));
    EXPECT_EQ(out, "partial");

    out.clear();
    EXPECT_FALSE(Platform_RunAndRead({"no-such-program-for-brennik"}, 2048, &out));
    EXPECT_EQ(out, "");
    EXPECT_FALSE(Platform_RunAndRead({}, 2048, &out));

    // Past the limit the output is read to its end (the program does not
    // block on a full pipe) but no longer kept.
    out.clear();
    EXPECT_TRUE(Platform_RunAndRead({"head", "-c", "200000", "/dev/zero"}, 1000, &out));
    EXPECT_GE(out.size(), 1000u);
    EXPECT_LT(out.size(), 2000u);
}

TEST(PlatformProcessTest, ADisplayIsNamedByX11OrWayland)
{
    struct Case {
        const char* x11;
        const char* wayland;
        bool expected;
    };
    const Case cases[] = {
        {nullptr, nullptr, false}, {"", "", false}, {":0", nullptr, true}, {nullptr, "wayland-0", true}, {"", "w", true},
    };
    std::optional<std::string> savedX11, savedWayland;
    if (const char* v = std::getenv("DISPLAY")) savedX11 = v;
    if (const char* v = std::getenv("WAYLAND_DISPLAY")) savedWayland = v;
    auto set = [](const char* name, const char* value) {
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    };
    for (const Case& c : cases) {
        set("DISPLAY", c.x11);
        set("WAYLAND_DISPLAY", c.wayland);
        EXPECT_EQ(Platform_HasDisplay(), c.expected) << (c.x11 ? c.x11 : "-") << " " << (c.wayland ? c.wayland : "-");
    }
    set("DISPLAY", savedX11 ? savedX11->c_str() : nullptr);
    set("WAYLAND_DISPLAY", savedWayland ? savedWayland->c_str() : nullptr);
}

TEST(PlatformLibraryTest, OpensALibraryFindsItsExportsAndRefusesWhatIsNotOne)
{
    PlatformLibrary* library = PlatformLibrary_Open("libc.so.6");
    ASSERT_NE(library, nullptr);
    auto* length = reinterpret_cast<size_t (*)(const char*)>(PlatformLibrary_Find(library, "strlen"));
    ASSERT_NE(length, nullptr);
    EXPECT_EQ(length("four"), 4u);
    EXPECT_EQ(PlatformLibrary_Find(library, "no_such_export_in_libc"), nullptr);
    EXPECT_EQ(PlatformLibrary_Find(library, nullptr), nullptr);
    PlatformLibrary_Close(library);

    EXPECT_EQ(PlatformLibrary_Open("/no/such/library.so"), nullptr);
    EXPECT_EQ(PlatformLibrary_Open(""), nullptr);
    EXPECT_EQ(PlatformLibrary_Open(nullptr), nullptr);
    EXPECT_EQ(PlatformLibrary_Find(nullptr, "strlen"), nullptr);
    PlatformLibrary_Close(nullptr);
}

}  // namespace
