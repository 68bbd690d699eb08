#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "data/ini/ini_file.h"
#include "data/startup/extension_loader.h"
#include "data/startup/load_game_dialog.h"
#include "data/startup/pre_graphics_options.h"
#include "data/startup/text_lines.h"
#include "runtime/memory_manager.h"
#include "sandbox_test_support.h"

using namespace sandboxtest;

namespace {

std::vector<std::string> s_loads;

bool RecordingLoader(const char* files, const char* function, const char* argument)
{
    s_loads.push_back(std::string(files) + " " + function + " [" + argument + "]");
    return true;
}

PreGraphicsOptions Read(const char* text, PreGraphicsOptions options = {})
{
    IniFile ini;
    ini.OpenFromText(text);
    Options_ReadPreGraphics(&ini, &options, RecordingLoader);
    return options;
}

TEST(PreGraphicsOptionsTest, TheWindowsSectionSetsTheStartUpSettings)
{
    PreGraphicsOptions options = Read("[Windows]\nVertexBufferMethod=2\nAlternateSyncMethod=1\nSleepMargin=4\n");
    EXPECT_FALSE(options.firstVertexBufferMode);
    EXPECT_TRUE(options.multiVertexBufferMode);
    EXPECT_TRUE(options.manualVSync);
    EXPECT_EQ(options.sleepMargin, 4);

    options = Read("[Windows]\nVertexBufferMethod=0\nAlternateSyncMethod=0\nSleepMargin=-3\n");
    EXPECT_TRUE(options.firstVertexBufferMode);
    EXPECT_FALSE(options.multiVertexBufferMode);
    EXPECT_FALSE(options.manualVSync);
    EXPECT_EQ(options.sleepMargin, 0);

    PreGraphicsOptions both;
    both.firstVertexBufferMode = both.multiVertexBufferMode = true;
    options = Read("[Windows]\nVertexBufferMethod=1\n", both);
    EXPECT_FALSE(options.firstVertexBufferMode);
    EXPECT_FALSE(options.multiVertexBufferMode);
    options = Read("[Windows]\nVertexBufferMethod=7\nSleepMargin=\"\"\n", both);
    EXPECT_TRUE(options.firstVertexBufferMode && options.multiVertexBufferMode);
    EXPECT_EQ(options.sleepMargin, 0) << "an empty value reads as 0";

    // Missing keys and the wrong section change nothing.
    options = Read("[windows]\nSleepMargin=99\n");
    EXPECT_EQ(options.sleepMargin, 10);
}

TEST(PreGraphicsOptionsTest, TheCommandLineWins)
{
    PreGraphicsOptions chosen;
    chosen.commandLineVertexBufferMethod = chosen.commandLineManualVSync = chosen.commandLineSleepMargin = true;
    chosen.sleepMargin = 2;
    PreGraphicsOptions options =
        Read("[Windows]\nVertexBufferMethod=2\nAlternateSyncMethod=1\nSleepMargin=4\n", chosen);
    EXPECT_FALSE(options.multiVertexBufferMode);
    EXPECT_FALSE(options.manualVSync);
    EXPECT_EQ(options.sleepMargin, 2);

    PreGraphicsOptions untouched;
    Options_ReadPreGraphics(nullptr, &untouched, RecordingLoader);
    EXPECT_EQ(untouched.sleepMargin, 10);
}

TEST(PreGraphicsOptionsTest, LibrarySectionsAreLoadedInNameOrder)
{
    s_loads.clear();
    Read("[zeta]\nPreGraphicsInitFile=z.so\n[alpha]\nPreGraphicsInitFile=a.so,b.so\nPreGraphicsInitArg=go\n"
         "[mid]\nPreGraphicsInitArg=unused\n");
    EXPECT_EQ(s_loads, (std::vector<std::string>{"a.so,b.so PreGraphicsInitialisation [go]",
                                                 "z.so PreGraphicsInitialisation []"}));
}

class ExtensionLoaderTest : public SandboxTest {};

TEST_F(ExtensionLoaderTest, OnlyLibrariesOfTheBundleAreTried)
{
    WriteFile(game / "broken.so", "not a library");
    const char* files = "missing.so, broken.so;;/usr/lib/x86_64-linux-gnu/libc.so.6";
    EXPECT_FALSE(Extension_LoadAndCall(files, "puts", "x"));
    EXPECT_EQ(TakeConsole(), std::string("Failed to initialized extension, tried files: ") + files + ".\n");
}

TEST(LoadGameDialogTest, WithoutADisplayTheDialogIsCancelled)
{
    std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    std::string wayland = std::getenv("WAYLAND_DISPLAY") ? std::getenv("WAYLAND_DISPLAY") : "";
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    EXPECT_EQ(LoadGame_ShowDialog(), nullptr);
    if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
    if (!wayland.empty()) setenv("WAYLAND_DISPLAY", wayland.c_str(), 1);
}

TEST(TextLinesTest, FreeingReleasesTheChainAndClearsTheList)
{
    TextLineList list{};
    list.text = String_Duplicate("one\ntwo");
    TextLineNode** tail = &list.first;
    for (int i = 0; i < 2; ++i) {
        auto* node = static_cast<TextLineNode*>(MemoryManager_Alloc(sizeof(TextLineNode), __FILE__, __LINE__, true));
        node->start = list.text + 4 * i;
        node->length = 3;
        *tail = node;
        tail = &node->next;
        ++list.count;
    }
    TextLines_Free(&list);
    EXPECT_EQ(list.first, nullptr);
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(list.text, nullptr);
    TextLines_Free(&list);
    TextLines_Free(nullptr);
}

}  // namespace
