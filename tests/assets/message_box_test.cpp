// The message box: the runtime hands the text to the installed presenter
// (tests record it), and the platform's box never blocks when headless.
#include <gtest/gtest.h>

#include <string>

#include "platform/system/headless.h"
#include "platform/system/message_box.h"
#include "runtime/runner_hooks.h"

namespace {

std::string s_shown;

TEST(MessageBoxTest, ThePresenterGetsTheTextAndHeadlessShowsNothing)
{
    MessageBox_SetPresenter([](const char* text) { s_shown += text; });
    ShowMessageBox("Attempting to create a texture");
    MessageBox_SetPresenter(nullptr);
    EXPECT_EQ(s_shown, "Attempting to create a texture");

    Platform_SelectHeadless(true);
    EXPECT_FALSE(Platform_ShowMessageBox("Made with Brennik", "text")) << "answers at once, shows nothing";
    Platform_SelectHeadless(false);
}

}  // namespace
