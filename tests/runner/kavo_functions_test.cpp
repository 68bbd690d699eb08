#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../data/sandbox_test_support.h"
#include "data/containers/builtins/function_ds.h"
#include "data/containers/ds_map.h"
#include "data/containers/ds_map_index.h"
#include "data/containers/ds_tables.h"
#include "data/files/cache_directory.h"
#include "data/files/file_directories.h"
#include "data/files/file_support.h"
#include "graphics/display_device.h"
#include "runtime/array.h"
#include "runner/display_gui.h"
#include "runner/kavo_functions.h"
#include "runner/pause_event.h"
#include "runner/platform_support.h"
#include "runner/shared_runner_block.h"

namespace {

namespace fs = std::filesystem;
using brennik::test::Value;

// A file tree per test (see the sandbox harness), the family's rows, and a
// stand-in "xdg-open" first on the search path that writes its arguments
// into a file.
class KavoFunctionsTest : public sandboxtest::SandboxTest {
protected:
    void SetUp() override
    {
        SandboxTest::SetUp();
        KavoFunctions_Register();
        DisplayGui_Reset();
        PauseEvent_Reset();
        const char* path = std::getenv("PATH");
        m_path = path != nullptr ? path : "";
        fs::create_directories(root / "bin");
        sandboxtest::WriteFile(root / "bin" / "xdg-open",
                               "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\" >> \"" +
                                   (root / "opened").string() + "\"; done\n");
        fs::permissions(root / "bin" / "xdg-open", fs::perms::owner_all);
        setenv("PATH", ((root / "bin").string() + ":" + m_path).c_str(), 1);
    }

    void TearDown() override
    {
        setenv("PATH", m_path.c_str(), 1);
        DisplayGui_Reset();
        PauseEvent_Reset();
        Runner_ForgetCacheDirectory();
        unsetenv("XDG_CACHE_HOME");
        SandboxTest::TearDown();
    }

    std::string Opened() { return brennik::test::ReadFile(root / "opened"); }

    std::string m_path;
};

TEST_F(KavoFunctionsTest, GuiSizeFollowsTheSurfaceTheWindowAndTheScales)
{
    ApplicationSurfaceSettings& surface = AppSurface_Settings();
    surface.surfaceId = 1;
    surface.width = 1280;
    surface.height = 720;
    EXPECT_EQ(Call("display_get_gui_width")->real, 1280.0);
    EXPECT_EQ(Call("display_get_gui_height")->real, 720.0);

    const int32_t windowWidth = SharedRunnerBlock_Get().clientWidth;
    Call("display_set_gui_maximise", {Value::Real(2), Value::Real(2)});
    EXPECT_EQ(Call("display_get_gui_width")->real, windowWidth / 2);

    Call("display_set_gui_maximise", {Value::Real(-1), Value::Real(-1)});
    EXPECT_EQ(Gui_Settings().xScale, 1.0f);
    EXPECT_EQ(Gui_Settings().yScale, 1.0f);

    Call("display_set_gui_size", {Value::Real(400), Value::Real(300)});
    EXPECT_EQ(Call("display_get_gui_width")->real, 400.0);
    EXPECT_FALSE(Gui_Settings().maximise);

    // Without an application surface the window's size is used.
    surface.surfaceId = APPLICATION_SURFACE_NONE;
    Call("display_set_gui_size", {Value::Real(-1), Value::Real(-1)});
    EXPECT_EQ(Call("display_get_gui_width")->real, windowWidth);
}

TEST_F(KavoFunctionsTest, UrlOpenRefusesScriptsAndOpensSavedFilesThroughTheOpener)
{
    struct Case {
        const char* url;
        const char* message;
    };
    const Case refused[] = {
        {"javascript:/alert(1)", "Requested URI protocol is not supported."},
        {"JavaScript:alert(1)", "Requested URI protocol is not supported."},
        {"FILE:/etc/passwd", "Requested URI protocol is not supported."},
        {"nowhere.txt",
         "Protocol missing from URL. Should start with http, https, mailto etc or reference a saved or included "
         "file."},
    };
    for (const Case& c : refused) EXPECT_EQ(Raised("url_open", {Value::String(c.url)}), c.message) << c.url;
    EXPECT_EQ(Raised("url_open", {Value::Real(3)}), "Illegal argument type");
    EXPECT_EQ(Opened(), "");

    sandboxtest::WriteFile(save / "notes.txt", "hello");
    EXPECT_EQ(Call("url_open", {Value::String("notes.txt")})->real, 0.0);
    EXPECT_EQ(Opened(), "[file:/" + (save / "notes.txt").string() + "]");

    fs::remove(root / "opened");
    EXPECT_EQ(Call("url_open", {Value::String("https://example.org/a b;$(x)")})->real, 0.0);
    EXPECT_EQ(Opened(), "[https://example.org/a b;$(x)]");

    // No opener at all: the failure is logged and answered.
    setenv("PATH", (root / "empty").c_str(), 1);
    EXPECT_EQ(OpenURL("https://example.org"), 1.0);
    EXPECT_NE(TakeConsole().find("OpenURL: ShellExecute failed\n"), std::string::npos);
}

TEST_F(KavoFunctionsTest, AddressesAndPathsAreCutAsThePlatformExpects)
{
    EXPECT_EQ(OpenURL_CleanAddress("C:\\a\\\\b"), "C:/a/b");
    EXPECT_EQ(OpenURL_CleanAddress("file:///x"), "file://x");
    EXPECT_EQ(OpenURL_CleanAddress("//x//y"), "/x/y");
    EXPECT_EQ(Path_GetExtension("a.b.png"), ".png");
    EXPECT_EQ(Path_GetExtension("dir.d/name"), "");
    EXPECT_EQ(Path_GetFileName("dir/sub\\file.txt"), "file.txt");
    EXPECT_EQ(Path_GetFileName("plain"), "plain");
    EXPECT_EQ(Path_GetDrive("C:/x"), "C:");
    EXPECT_EQ(Path_GetDrive("/x"), "");

    fs::create_directories(root / "a");
    EXPECT_TRUE(Directory_CreateTree((root / "a/b/c").c_str()));
    EXPECT_TRUE(fs::is_directory(root / "a/b"));
    EXPECT_TRUE(fs::is_directory(root / "a/b/c"));
}

TEST_F(KavoFunctionsTest, CacheFolderIsPrivateMadeOnceAndNeverALink)
{
    setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
    const std::string path = Runner_CreateCacheDirectory();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.back(), '/');
    EXPECT_EQ(path.rfind((root / "cache").string(), 0), 0u);
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // The second call answers without the disk: the folder may be gone.
    fs::remove(path);
    EXPECT_EQ(Runner_CreateCacheDirectory(), path);

    // A link put in the folder's place is refused, not followed.
    Runner_ForgetCacheDirectory();
    fs::create_directories(root / "elsewhere");
    fs::create_directory_symlink(root / "elsewhere", path.substr(0, path.size() - 1));
    EXPECT_EQ(Runner_CreateCacheDirectory(), "");
    EXPECT_NE(TakeConsole().find("Unable to create cache directory"), std::string::npos);
}

TEST_F(KavoFunctionsTest, DeviceAndSystemFacts)
{
    EXPECT_EQ(Call("device_mouse_raw_x", {Value::Real(10)})->real, 0.0);
    EXPECT_EQ(Call("device_mouse_x_to_gui", {Value::Real(10)}).kind(), VALUE_UNDEFINED);
    EXPECT_EQ(Raised("os_is_network_connected", {Value::Real(4)}),
              "os_is_network_connected called with unsupported attempt_connection parameter (4)\n");
    EXPECT_EQ(Call("os_is_network_connected", {Value::Real(2)}).kind(), VALUE_BOOL);
    EXPECT_EQ(Call("url_get_domain", {Value::String("x")})->str->text, std::string("localhost"));
    EXPECT_EQ(Call("code_is_compiled")->real, 1.0);

    EXPECT_EQ(Call("os_is_paused")->real, 0.0);
    PauseEvent_Raise();
    PauseEvent_Update();
    EXPECT_EQ(Call("os_is_paused")->real, 1.0);
    PauseEvent_Update();
    EXPECT_EQ(Call("os_is_paused")->real, 0.0);

    Call("bsl_release_mode", {Value::Bool(true)});
    EXPECT_FALSE(Function_ArgumentChecksEnabled());
    Call("bsl_release_mode", {Value::Bool(false)});
    EXPECT_TRUE(Function_ArgumentChecksEnabled());
}

}  // namespace

namespace {

// The surface's rectangle in the window: the whole window, or inside the
// letterbox bars when the aspect ratio is kept.
TEST_F(KavoFunctionsTest, ApplicationPositionIsTheSurfaceRectangle)
{
    Display_Device().backBufferWidth = 1380;
    Display_Device().backBufferHeight = 720;
    AppSurface_Settings().width = 1280;
    AppSurface_Settings().height = 720;
    auto corners = [&] {
        Value array = Call("application_get_position");
        std::vector<double> out;
        for (int32_t i = 0; i < 4; ++i) out.push_back(Array_GetElementOrNull(array.get(), i)->real);
        return out;
    };
    EXPECT_EQ(corners(), (std::vector<double>{0, 0, 1380, 720}));
    Display_Device().keepAspect = true;
    EXPECT_EQ(corners(), (std::vector<double>{50, 0, 1330, 720}));
    Display_Device() = DisplayDevice{};
    AppSurface_Settings() = ApplicationSurfaceSettings{};
}

}  // namespace

namespace {

TEST(AdapterInfoMap, DescribesTheAdapterWithZeroIdsAndNoSeparateContext)
{
    const int32_t map = Platform_GetAdapterInfoMap();
    CDS_Map* table = DsMap_GetFromIndex(map);
    ASSERT_NE(table, nullptr);
    auto find = [&](const char* key) {
        Value k = Value::String(key);
        DsMapEntry* entry = table->Find(k.get());
        return entry != nullptr ? &entry->value : nullptr;
    };
    for (const char* key : {"video_adapter_vendorid", "video_adapter_deviceid", "video_adapter_subsysid",
                            "video_adapter_revision", "video_adapter_dedicatedvideomemory",
                            "video_adapter_dedicatedsystemmemory", "video_adapter_sharedsystemmemory"}) {
        const RValue* value = find(key);
        ASSERT_NE(value, nullptr) << key;
        EXPECT_EQ(value->real, 0.0) << key;
    }
    ASSERT_NE(find("video_adapter_description"), nullptr);
    EXPECT_EQ(RValue_Kind(find("video_adapter_description")), static_cast<uint32_t>(VALUE_STRING));
    for (const char* key : {"video_d3d11_device", "video_d3d11_context", "video_d3d11_swapchain"}) {
        const RValue* value = find(key);
        ASSERT_NE(value, nullptr) << key;
        EXPECT_EQ(RValue_Kind(value), static_cast<uint32_t>(VALUE_PTR)) << key;
    }
    EXPECT_EQ(find("video_d3d11_context")->ptr, nullptr);
    DestroyDsMap(map, true);
}

}  // namespace
