// Shared harness of the tests of file-backed built-ins: a fresh folder tree
// under /tmp per test (root/save is the save area, root/game the bundle and
// the current directory, as when a game runs from its folder), a fresh
// built-in table, calls of built-ins by name, and everything the consoles
// print.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "data/files/file_grants.h"
#include "data/files/file_roots.h"
#include "data/files/file_sandbox.h"
#include "runtime/console.h"
#include "runtime/function_registry.h"
#include "support/runtime_fixture.h"

namespace sandboxtest {

namespace fs = std::filesystem;
using brennik::test::RaisedMessage;
using brennik::test::Value;

inline std::string& ConsoleText()
{
    static std::string text;
    return text;
}
inline void CaptureConsole(const char* text) { ConsoleText() += text; }

inline void WriteFile(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

using brennik::test::ReadFile;

class SandboxTest : public brennik::test::RuntimeTest {
protected:
    void SetUp() override
    {
        RuntimeTest::SetUp();
        char pattern[] = "/tmp/brennik-files-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = fs::canonical(pattern);
        save = root / "save";
        game = root / "game";
        fs::create_directories(game);
        previousDirectory = fs::current_path();
        fs::current_path(game);

        FileRoots_Reset();
        FileRoots_OverrideSaveDirectory(save.c_str());
        FileRoots_OverrideBundleDirectory(game.c_str());
        Runner_SetWorkingDirectory((game / "data.win").c_str());
        File_SetSandboxOff(false);
        FileGrant_Clear(&g_BundleGrants);
        FileGrant_Clear(&g_SaveAreaGrants);
        g_pDebugConsole->SetEnabled(true);
        DebugOverlay_SetOutputHook(CaptureConsole);
        Runner_GetSaveDirectory();  // its first use is announced on the console
        ConsoleText().clear();
        Function_Clear();
    }

    void TearDown() override
    {
        Function_Clear();
        DebugOverlay_SetOutputHook(nullptr);
        g_pDebugConsole->SetEnabled(false);
        FileGrant_Clear(&g_BundleGrants);
        FileGrant_Clear(&g_SaveAreaGrants);
        FileRoots_Reset();
        fs::current_path(previousDirectory);
        fs::permissions(root, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(root);
        RuntimeTest::TearDown();
    }

public:
    // Calls the registered built-in of that name with the arguments.
    static Value Call(const char* name, std::vector<Value> args = {}) { return CallByName(name, std::move(args)); }

    // The message the call raises ("" when none).
    static std::string Raised(const char* name, std::vector<Value> args = {})
    {
        return RaisedByName(name, std::move(args));
    }

protected:
    std::string TakeConsole()
    {
        std::string text = ConsoleText();
        ConsoleText().clear();
        return text;
    }

    fs::path root, save, game, previousDirectory;
};

inline Value S(const char* text) { return Value::String(text); }
inline Value S(const std::string& text) { return Value::String(text.c_str()); }
inline Value R(double d) { return Value::Real(d); }
inline double Real(const Value& v) { return RValue_ToReal(v.get()); }
inline std::string Text(const Value& v)
{
    const char* text = RValue_TextOrEmpty(v.get());
    return text != nullptr ? text : "";
}

}  // namespace sandboxtest
