#include <gtest/gtest.h>

#include <string>

#include "data/sandbox_test_support.h"
#include "extension/extension_loader.h"

using namespace sandboxtest;

namespace {

class ExtensionLoaderTest : public SandboxTest {};

TEST_F(ExtensionLoaderTest, OnlyLibrariesOfTheBundleAreTried)
{
    WriteFile(game / "broken.so", "not a library");
    const char* files = "missing.so, broken.so;;/usr/lib/x86_64-linux-gnu/libc.so.6";
    EXPECT_FALSE(Extension_LoadAndCall(files, "puts", "x"));
    EXPECT_EQ(TakeConsole(), std::string("Failed to initialized extension, tried files: ") + files + ".\n");
}

}  // namespace
