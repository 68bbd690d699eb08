// frame-rate-check: runs a small idle game in a hidden window for a number
// of seconds through the engine's frame loop, with the real clock and the
// real frame wait, and reports the frame rate it held and the processor time
// it took.
//
//   brennik-frame-rate-check [SECONDS] [-sleepmargin MS] [-gamespeed FPS]
//                            [-normalprocesspriority]
//
// A hand-run measurement, not a test: the numbers depend on the machine.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "datafile_writer.h"
#include "runner/command_line.h"
#include "runner/entry.h"
#include "runner/room_state.h"
#include "runner/run_main.h"
#include "runner/runner_state.h"
#include "runner/startup.h"
#include "runner/timing.h"
#include "runner/window/main_window.h"
#include "runtime/runner_hooks.h"

namespace fs = std::filesystem;

namespace {

// The default game with one room holding one instance of an object that
// has no events: what the engine does for an idle game each frame.
brennik::datafile::DataFileWriter IdleGame(float gameSpeed)
{
    using namespace brennik::datafile;
    DataFileWriter w = DataFile_DefaultGame();
    w.header.gameName = "FrameRateCheck";
    w.header.windowWidth = 320;
    w.header.windowHeight = 240;
    w.header.gameSpeed = gameSpeed;
    w.header.roomOrder = {0};
    ObjectEntry object;
    object.name = "obj_idle";
    const int32_t index = w.AddObject(object);
    RoomEntry room;
    room.name = "rm_idle";
    room.instances.push_back(PlacedInstanceEntry{.x = 16, .y = 16, .object = index, .id = 100001});
    w.AddRoom(room);
    w.header.lastInstanceId = 100001;
    return w;
}

double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// How late the system wakes a sleeper here and now: the frame wait leaves
// only the sleep margin to absorb it, so a loaded machine shows up in the
// frame rate. 100 plain sleeps of 10 ms; the lateness in microseconds.
std::vector<int64_t> SleepLateness()
{
    std::vector<int64_t> late;
    for (int i = 0; i < 100; ++i) {
        const int64_t before = Timing_GetMicroseconds();
        Timing_Sleep(10000, false);
        late.push_back(Timing_GetMicroseconds() - before - 10000);
    }
    std::sort(late.begin(), late.end());
    return late;
}

int Usage(const char* self)
{
    std::fprintf(stderr, "usage: %s [SECONDS] [-sleepmargin MS] [-gamespeed FPS] [-normalprocesspriority]\n", self);
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    double seconds = 10.0;
    std::string extra;
    float gameSpeed = 60.0f;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-sleepmargin") == 0 && i + 1 < argc) {
            extra += std::string(" -sleepmargin ") + argv[++i];
        } else if (std::strcmp(argv[i], "-normalprocesspriority") == 0) {
            extra += " -normalprocesspriority";
        } else if (std::strcmp(argv[i], "-gamespeed") == 0 && i + 1 < argc) {
            gameSpeed = std::strtof(argv[++i], nullptr);
        } else {
            char* end = nullptr;
            seconds = std::strtod(argv[i], &end);
            if (end == argv[i] || *end != '\0' || seconds <= 0) return Usage(argv[0]);
        }
    }
    if (gameSpeed <= 0) return Usage(argv[0]);

    std::string pattern = (fs::temp_directory_path() / "brennik_fps_XXXXXX").string();
    std::vector<char> folder(pattern.begin(), pattern.end());
    folder.push_back('\0');
    if (mkdtemp(folder.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path root = folder.data();
    const fs::path game = root / "idle.win";
    std::string error;
    if (!IdleGame(gameSpeed).WriteFile(game.string(), &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }

    // One cycle of the entry routine, with the frame loop bounded in time.
    // "-headless" keeps the window hidden (SDL's offscreen driver) and makes
    // the entry skip its own loop; this one runs the frames instead.
    RunnerState& state = Runner_State();
    Runner_MarkMainThread();
    state.commandLine = "-headless -debugoutput " + (root / "debug.txt").string() + " -game " + game.string() + extra;
    Runner_ParseCommandLine(state.commandLine.c_str());
    if (!Runner_InitSubsystems()) return 1;
    Timing_SetSchedulerResolution(static_cast<int32_t>(Timing_GetCapabilities().minimumPeriod));
    if (state.highPriority) Runner_RaisePriority();
    Runner_StartGame();
    if (Runner_StartFailed() || !state.running) {
        std::fprintf(stderr, "the game did not start\n");
        return 1;
    }

    const int64_t limit = static_cast<int64_t>(seconds * 1e6);
    const int64_t start = Timing_GetMicroseconds();
    const double cpuStart = CpuSeconds();
    int64_t frames = 0;
    std::vector<int32_t> fpsSamples;
    std::vector<int64_t> intervals;
    std::vector<int64_t> work;
    int64_t lastSecond = start / 1000000;
    int64_t waited = 0;
    int64_t now = start;
    while (state.running && now - start < limit) {
        Run_Frame();
        Window_ProcessMessages();
        ++frames;
        waited += Run_GetLastFrameWait();
        intervals.push_back(Run_GetDeltaTime());
        work.push_back(Run_GetFrameWorkTime());
        now = Timing_GetMicroseconds();
        // fps turns over each whole second of the clock; the first second is
        // partial, so its count is left out.
        if (now / 1000000 != lastSecond) {
            if (lastSecond != start / 1000000) fpsSamples.push_back(Run_GetFPS());
            lastSecond = now / 1000000;
        }
    }
    const double wall = static_cast<double>(now - start) / 1e6;
    const double cpu = CpuSeconds() - cpuStart;
    const int32_t margin = Timing_GetSleepMargin();
    const int32_t period = Timing_GetSchedulerResolution();

    const std::vector<int64_t> lateness = SleepLateness();
    Run_EndGame();
    Runner_FreeSubsystems();
    std::error_code ignored;
    fs::remove_all(root, ignored);

    std::sort(intervals.begin(), intervals.end());
    std::sort(work.begin(), work.end());
    auto percentile = [](const std::vector<int64_t>& sorted, double p) {
        if (sorted.empty()) return 0LL;
        return static_cast<long long>(sorted[static_cast<size_t>(p * static_cast<double>(sorted.size() - 1))]);
    };
    std::printf("\nframe-rate check: %.1f s, game speed %.0f, sleep margin %d ms, scheduler period %d ms\n", wall,
                static_cast<double>(gameSpeed), margin, period);
    std::printf("frames %lld, mean rate %.2f fps\n", static_cast<long long>(frames),
                static_cast<double>(frames) / wall);
    if (!fpsSamples.empty()) {
        auto [low, high] = std::minmax_element(fpsSamples.begin(), fpsSamples.end());
        std::printf("fps per whole second: min %d, max %d over %zu seconds\n", *low, *high, fpsSamples.size());
    }
    std::printf("frame interval (delta_time): median %lld us, p1 %lld us, p99 %lld us, max %lld us\n",
                percentile(intervals, 0.5), percentile(intervals, 0.01), percentile(intervals, 0.99),
                percentile(intervals, 1.0));
    std::printf("frame work (start to present): median %lld us, p99 %lld us, max %lld us\n", percentile(work, 0.5),
                percentile(work, 0.99), percentile(work, 1.0));
    std::printf("system sleep lateness (reference, 100 sleeps of 10 ms): median %lld us, p90 %lld us, max %lld us\n",
                percentile(lateness, 0.5), percentile(lateness, 0.9), percentile(lateness, 1.0));
    std::printf("time in the frame wait: %.1f %% of the run\n", 100.0 * static_cast<double>(waited) / 1e6 / wall);
    std::printf("processor time: %.3f s user+system = %.1f %% of one core\n", cpu, 100.0 * cpu / wall);
    return 0;
}
