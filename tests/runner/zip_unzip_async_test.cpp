// zip_unzip_async end to end: the archive's load, the extraction job, the
// saves and the one event, with the jobs run by hand in the order the job
// manager would run them, so that every test sees the same interleaving.
#include "runner/zip_unzip_async.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "data/buffers/buffer_builtins.h"
#include "data/buffers/buffer_table.h"
#include "data/containers/ds_map.h"
#include "data/containers/ds_tables.h"
#include "data/sandbox_test_support.h"
#include "data/zip_archive_maker.h"
#include "net/async/async_events.h"
#include "net/async/async_save_load.h"

namespace {

using sandboxtest::R;
using sandboxtest::Real;
using sandboxtest::S;
namespace fs = std::filesystem;
using ziptest::MakeArchive;

struct QueuedJob {
    void (*job)(void*);
    void* data;
};
std::deque<QueuedJob> g_workerJobs;
std::deque<QueuedJob> g_mainJobs;
bool g_refuseWorker = false;

bool QueueWorker(void (*job)(void*), void* data)
{
    if (g_refuseWorker) return false;
    g_workerJobs.push_back({job, data});
    return true;
}
bool QueueMain(void (*job)(void*), void* data)
{
    g_mainJobs.push_back({job, data});
    return true;
}

struct UnzipEvent {
    int32_t eventNumber;
    double id;
    double status;
};

class ZipUnzipAsyncTest : public sandboxtest::SandboxTest {
protected:
    void SetUp() override
    {
        SandboxTest::SetUp();
        Buffer_FreeTable();
        Buffer_InitLocks();
        Function_BufferAsync_Init();
        Function_ZipAsync_Init();
        Async_FreeAll();
        AsyncSaveLoad_Reset();
        g_workerJobs.clear();
        g_mainJobs.clear();
        g_refuseWorker = false;
        ZipAsync_SetJobSubmitters(QueueWorker, QueueMain);
    }
    void TearDown() override
    {
        ZipAsync_FreeAll();
        ZipAsync_SetJobSubmitters(nullptr, nullptr);
        Async_FreeAll();
        AsyncSaveLoad_Reset();
        Buffer_FreeTable();
        SandboxTest::TearDown();
    }

    static void Record(int32_t eventNumber, int32_t map, void* user)
    {
        CDS_Map* m = DsMap_GetFromIndex(map);
        ASSERT_NE(m, nullptr);
        auto real = [m](const char* key) {
            RValue k;
            RValue_InitString(&k, key);
            const DsMapEntry* entry = m->Find(&k);
            RValue_Release(&k);
            return entry != nullptr ? RValue_ToReal(&entry->value) : -99.0;
        };
        static_cast<std::vector<UnzipEvent>*>(user)->push_back({eventNumber, real("id"), real("status")});
    }

    // Frames until nothing is left to do: each runs the asynchronous step,
    // then the queued worker jobs, then the main-thread jobs.
    static std::vector<UnzipEvent> RunToEnd()
    {
        std::vector<UnzipEvent> events;
        for (int frame = 0; frame < 20; ++frame) {
            Async_ProcessQueue(&Record, &events);
            while (!g_workerJobs.empty()) {
                QueuedJob job = g_workerJobs.front();
                g_workerJobs.pop_front();
                job.job(job.data);
            }
            while (!g_mainJobs.empty()) {
                QueuedJob job = g_mainJobs.front();
                g_mainJobs.pop_front();
                job.job(job.data);
            }
        }
        return events;
    }

    static int32_t LiveBuffers()
    {
        int32_t last = -1;
        return Buffer_Count(&last, nullptr);
    }
};

TEST_F(ZipUnzipAsyncTest, ExtractsEverySafeFileAndReportsOnceWithTheReturnedId)
{
    MakeArchive(save / "pack.zip", {{"a.txt", "alpha"},
                                     {"sub/", "", true},
                                     {"sub/b.txt", "beta"},
                                     {"../escape.txt", "no"},
                                     {"empty.txt", ""}});
    const double id = Real(Call("zip_unzip_async", {S("pack.zip"), S("out")}));
    EXPECT_GE(id, 0);
    std::vector<UnzipEvent> events = RunToEnd();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].eventNumber, 72);
    EXPECT_EQ(events[0].id, id);
    EXPECT_EQ(events[0].status, 0);
    EXPECT_EQ(brennik::test::ReadFile(save / "out" / "a.txt"), "alpha");
    EXPECT_EQ(brennik::test::ReadFile(save / "out" / "sub" / "b.txt"), "beta");
    EXPECT_FALSE(fs::exists(save / "escape.txt"));
    EXPECT_FALSE(fs::exists(save / "out" / "empty.txt"));
    EXPECT_NE(TakeConsole().find("UNZIP: Suspicious zip entry file will be ignored:"), std::string::npos);
    // The archive's buffer and the files' buffers are all gone.
    EXPECT_EQ(ZipAsync_LiveCount(), 0);
    EXPECT_EQ(LiveBuffers(), 0);
}

TEST_F(ZipUnzipAsyncTest, FailuresReportStatusMinusOneOnceAndLeaveNothingBehind)
{
    sandboxtest::WriteFile(save / "garbage.zip", "this is not an archive");
    MakeArchive(save / "folders.zip", {{"only/", "", true}});
    MakeArchive(save / "fine.zip", {{"x.txt", "x"}});
    struct Case {
        const char* archive;
        bool refuseWorker;
        double status;
        const char* console;
    };
    const std::vector<Case> cases = {
        {"missing.zip", false, -1, "Couldn't load zip file: "},
        {"garbage.zip", false, -1, "Unable to open "},
        {"fine.zip", true, -1, ""},
        // An archive with nothing to write still reports, as a success.
        {"folders.zip", false, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.archive);
        g_refuseWorker = c.refuseWorker;
        TakeConsole();
        const double id = Real(Call("zip_unzip_async", {S(c.archive), S("dest")}));
        std::vector<UnzipEvent> events = RunToEnd();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].id, id);
        EXPECT_EQ(events[0].status, c.status);
        EXPECT_NE(TakeConsole().find(c.console), std::string::npos);
        EXPECT_EQ(ZipAsync_LiveCount(), 0);
        EXPECT_EQ(LiveBuffers(), 0);
    }
}

TEST_F(ZipUnzipAsyncTest, IsRefusedInsideABufferGroup)
{
    MakeArchive(save / "pack.zip", {{"a.txt", "alpha"}});
    Call("buffer_async_group_begin", {S("g")});
    EXPECT_EQ(Raised("zip_unzip_async", {S("pack.zip"), S("out")}),
              "zip_unzip_async() not supported within buffer_async_group_begin()/buffer_async_group_end() block");
    EXPECT_EQ(ZipAsync_LiveCount(), 0);
    EXPECT_EQ(LiveBuffers(), 0);
}

TEST_F(ZipUnzipAsyncTest, AGameThatEndsMidwayDropsTheUnzipAndItsLateJobsDoNothing)
{
    MakeArchive(save / "pack.zip", {{"a.txt", "alpha"}, {"b.txt", "beta"}});
    Call("zip_unzip_async", {S("pack.zip"), S("out")});
    std::vector<UnzipEvent> events;
    Async_ProcessQueue(&Record, &events);  // the archive is loaded
    ASSERT_EQ(g_workerJobs.size(), 1u);
    QueuedJob extract = g_workerJobs.front();
    g_workerJobs.clear();
    extract.job(extract.data);  // the files are read out
    ASSERT_EQ(g_mainJobs.size(), 1u);

    ZipAsync_FreeAll();
    EXPECT_EQ(ZipAsync_LiveCount(), 0);
    EXPECT_EQ(LiveBuffers(), 0);
    // The save job queued before the end finds its unzip gone.
    g_mainJobs.front().job(g_mainJobs.front().data);
    g_mainJobs.clear();
    EXPECT_TRUE(RunToEnd().empty());
    EXPECT_FALSE(fs::exists(save / "out" / "a.txt"));
}

}  // namespace
