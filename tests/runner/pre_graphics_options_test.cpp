#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/ini/ini_file.h"
#include "runner/pre_graphics_options.h"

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

}  // namespace
