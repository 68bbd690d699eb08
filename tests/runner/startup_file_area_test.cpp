// What each start-up cycle sets up and takes down around the file area: the
// temporary folder, the job manager behind background file reads, and the
// buffers a game leaves behind.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <unistd.h>

#include "data/buffers/buffer_table.h"
#include "data/files/file_grants.h"
#include "data/files/file_roots.h"
#include "data/files/file_sandbox.h"
#include "data/files/temp_directory.h"
#include "runner/job_manager.h"
#include "runner/runner_test_support.h"
#include "runner/startup.h"
#include "runtime/memory_manager.h"
#include "runtime/runner_hooks.h"

namespace fs = std::filesystem;

namespace {

struct LoadResult {
    std::mutex mutex;
    std::condition_variable done;
    bool called = false;
    bool onJobWorker = false;
    std::optional<std::string> bytes;
};

// Whether the calling code runs as a job of the process's job manager.
bool RunningAsWorkerJob()
{
    JobManager* jobs = JobManager_Get();
    for (int32_t i = 0; i < jobs->WorkerCount(); ++i)
        if (jobs->Worker(i)->RunningJobId() >= 0) return true;
    return false;
}

void OnLoaded(char* block, int32_t length, void* user)
{
    auto* result = static_cast<LoadResult*>(user);
    const bool onWorker = RunningAsWorkerJob();
    std::lock_guard<std::mutex> lock(result->mutex);
    result->onJobWorker = onWorker;
    if (block) result->bytes = std::string(block, static_cast<size_t>(length));
    MemoryManager_Free(block);
    result->called = true;
    result->done.notify_all();
}

class StartupFileAreaTest : public brennik::test::RunnerTest {
protected:
    void SetUp() override
    {
        RunnerTest::SetUp();
        char pattern[] = "/tmp/brennik-startup-files-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = fs::canonical(pattern);
        fs::create_directories(root / "tmp");
        fs::create_directories(root / "game");
        const char* value = std::getenv("TMPDIR");
        if (value) previousTmpdir = value;
        setenv("TMPDIR", (root / "tmp").c_str(), 1);
        FileRoots_Reset();
        FileRoots_OverrideBundleDirectory((root / "game").c_str());
        FileRoots_OverrideSaveDirectory((root / "save").c_str());
    }
    void TearDown() override
    {
        File_SetJobSubmitter(nullptr);
        // No worker thread outlives the test: an idle one keeps reading the
        // clock, which later tests replace with their own.
        JobManager_Get()->StopAll();
        Runner_DeleteTempDirectory();
        Buffer_FreeTable();
        FileGrant_Clear(&g_BundleGrants);
        FileGrant_Clear(&g_SaveAreaGrants);
        FileRoots_Reset();
        if (previousTmpdir) setenv("TMPDIR", previousTmpdir->c_str(), 1);
        else unsetenv("TMPDIR");
        fs::remove_all(root);
        RunnerTest::TearDown();
    }

    // Loads the bundle file in the background and waits for its callback.
    static void LoadAndWait(const char* name, LoadResult* result)
    {
        ASSERT_TRUE(File_LoadFromBundleAsync(name, OnLoaded, result));
        std::unique_lock<std::mutex> lock(result->mutex);
        result->done.wait(lock, [&] { return result->called; });
    }

    fs::path root;
    std::optional<std::string> previousTmpdir;
};

TEST_F(StartupFileAreaTest, TheJobManagersSubmitterRunsBackgroundReadsOnItsWorkers)
{
    std::ofstream(root / "game" / "async.txt") << "later";
    File_SetJobSubmitter(&JobManager_SubmitWorkerJob);
    LoadResult found;
    LoadAndWait("async.txt", &found);
    EXPECT_TRUE(found.onJobWorker);
    EXPECT_EQ(found.bytes, std::optional<std::string>("later"));

    LoadResult missing;
    LoadAndWait("none.txt", &missing);
    EXPECT_TRUE(missing.onJobWorker);
    EXPECT_FALSE(missing.bytes.has_value());
    EXPECT_FALSE(JobManager_SubmitWorkerJob(nullptr, nullptr)) << "a job without function is refused";
}

// One start-up cycle and its shutdown, as the restart loop runs them before
// an "-exit" relaunch: nothing of the file area carries over to the next
// game.
TEST_F(StartupFileAreaTest, ACycleMakesTheTemporaryFolderAndItsShutdownLeavesNothing)
{
    ASSERT_TRUE(Runner_InitSubsystems());
    const std::string folder = Runner_GetTempDirectory();
    ASSERT_EQ(folder.rfind((root / "tmp/Brennik.").string(), 0), 0u) << folder;
    EXPECT_TRUE(fs::is_directory(folder));
    std::ofstream(folder + "scratch.bin") << "scratch";

    std::ofstream(root / "game" / "async.txt") << "later";
    LoadResult found;
    LoadAndWait("async.txt", &found);
    EXPECT_TRUE(found.onJobWorker) << "start-up hands background reads to the job manager";

    const int32_t kept = Buffer_Create(16, buffer_grow, 1);
    ASSERT_GE(kept, 0);
    ASSERT_EQ(Buffer_Count(nullptr, nullptr), 1);

    Runner_FreeSubsystems();
    EXPECT_EQ(Buffer_Count(nullptr, nullptr), 0);
    EXPECT_EQ(Buffer_GetFromIndex(kept), nullptr);
    EXPECT_EQ(Runner_GetTempDirectory(), "");
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_TRUE(fs::is_empty(root / "tmp"));
    EXPECT_FALSE(FileGrant_Allows(&g_SaveAreaGrants, (folder + "scratch.bin").c_str()));
}

}  // namespace
