#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "runner/window/load_game_dialog.h"

namespace {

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

}  // namespace
