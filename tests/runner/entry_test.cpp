// The executable's start-up as a person runs it: the real binary on data
// files the writer makes, in a temporary folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "datafile_writer.h"
#include "runner/entry.h"
#include "runner/runner_test_support.h"

namespace fs = std::filesystem;

namespace {

using brennik::datafile::DataFile_DefaultGame;
using brennik::datafile::DataFileWriter;
using brennik::test::ConsoleCapture;

using brennik::test::ReadFile;

class EntryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = ::testing::TempDir() + "/brennik_entry_XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        ASSERT_NE(mkdtemp(buffer.data()), nullptr);
        root = fs::canonical(buffer.data());
    }
    void TearDown() override { fs::remove_all(root); }

    struct Run {
        int exitCode;
        std::string out;
    };
    // Runs the executable in the temporary folder with its output captured.
    // addressSpace: a limit on the child's address space in bytes (0: none).
    Run Brennik(const std::vector<std::string>& args, rlim_t addressSpace = 0)
    {
        return Program(BRENNIK_EXECUTABLE, args, addressSpace);
    }
    Run Program(const char* program, const std::vector<std::string>& args, rlim_t addressSpace = 0)
    {
        fs::path outFile = root / "stdout.txt";
        pid_t pid = fork();
        if (pid == 0) {
            if (addressSpace != 0) {
                const rlimit limit{addressSpace, addressSpace};
                if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(127);
            }
            if (chdir(root.c_str()) != 0) _exit(127);
            FILE* out = std::freopen(outFile.c_str(), "w", stdout);
            if (out == nullptr) _exit(127);
            dup2(fileno(stdout), 2);
            setenv("XDG_DATA_HOME", (root / "xdg").c_str(), 1);
            std::vector<char*> argv;
            argv.push_back(const_cast<char*>(program));
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(program, argv.data());
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return Run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(outFile)};
    }
    std::string Write(const DataFileWriter& writer, const std::string& name)
    {
        std::string path = (root / name).string();
        EXPECT_TRUE(writer.WriteFile(path));
        return path;
    }

    fs::path root;
};

TEST_F(EntryTest, AHeadlessRunLogsEveryStepAndEndsWithZero)
{
    std::string game = Write(DataFile_DefaultGame(), "data.win");
    std::string debug = (root / "debug.txt").string();
    Run run = Brennik({"-headless", "-game", game, "-debugoutput", debug});
    EXPECT_EQ(run.exitCode, 0) << run.out;
    EXPECT_NE(run.out.find("*     Brennik v2024.1400.4.998    *"), std::string::npos);
    EXPECT_NE(run.out.find("Entering main loop.\n"), std::string::npos);
    std::string log = ReadFile(debug);
    size_t at = 0;
    for (const char* step : {"Create Error Form\n", "RunnerLoadGame: ", "Get Resolution\n", "Get Header Information\n",
                             "InitBSLFunctions\n", "Create Window\n", "Init Graphics\n", "GR_D3D_Init()\n",
                             "IO Init\n", "Process Messages\n", "VM Init\n", "Do The Work\n", "LoadGameData()\n",
                             "Process Chunk: GEN8", "Process Chunk: FUNC", "Process Chunk: STRG"}) {
        size_t found = log.find(step, at);
        EXPECT_NE(found, std::string::npos) << "missing or out of order: " << step << "\n" << log;
        if (found != std::string::npos) at = found;
    }
    EXPECT_EQ(log.find("unknown Chunk"), std::string::npos);
}

TEST_F(EntryTest, AHeadlessRunWithoutADataFileEndsWithOneAndNoDialog)
{
    Run run = Brennik({"-headless"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out.find("Unable to find game"), std::string::npos) << run.out;
}

TEST_F(EntryTest, AMissingDataFileIsReported)
{
    std::string debug = (root / "debug.txt").string();
    Run run = Brennik({"-headless", "-game", (root / "none.win").string(), "-debugoutput", debug});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.out.find("FAILED to load File"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Unable to find game!!: "), std::string::npos) << run.out;
    // The bundle does not hold it: the note carries no line end of its own.
    std::string log = ReadFile(debug);
    EXPECT_NE(log.find("not in bundleRunnerLoadGame() - "), std::string::npos) << log;
}

TEST_F(EntryTest, BrokenFilesStopTheStart)
{
    struct Case {
        const char* name;
        std::function<void(DataFileWriter&)> change;
        std::vector<std::string> expected;
        bool starts;  // a wrong container size is reported, yet the start goes on with no chunk read
    };
    const Case cases[] = {
        {"short", [](DataFileWriter& w) { w.SetFormLengthDelta(-1); },
         {"Error attempting to load wad file with unexpected size "}, true},
        {"unknown", [](DataFileWriter& w) { w.AddRawChunk("QQQQ", {9, 9, 9, 9}); },
         {"unknown Chunk QQQQ:", "Failed to load the game\n"}, false},
        {"function", [](DataFileWriter& w) { w.AddFunctionUse(0, "nope_not_a_builtin"); },
         {"Error on load\nUnable to find function nope_not_a_builtin\n"}, false},
        {"offset", [](DataFileWriter& w) {
             w.Damage("GLOB", [](std::vector<uint8_t>& f, const brennik::datafile::ChunkPlace& p) {
                 f[p.payload + 3] = 0x7F;
             });
         },
         {"Error on load\nBad code index count in chunk GLOB\n"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DataFileWriter writer = DataFile_DefaultGame();
        c.change(writer);
        Run run = Brennik({"-headless", "-game", Write(writer, std::string(c.name) + ".win"), "-debugoutput",
                           (root / "debug.txt").string()});
        EXPECT_EQ(run.exitCode, 1);
        for (const std::string& text : c.expected) EXPECT_NE(run.out.find(text), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find("Entering main loop.") != std::string::npos, c.starts);
    }
}

// A quote inside one argument is part of that argument: it can neither
// open a log file of its own choosing nor swallow the option after it.
TEST_F(EntryTest, QuotesInsideAnArgumentStartNoOptions)
{
    Run run = Brennik({"-game", "a.win\" -output \"chosen.txt", "-headless"});
    EXPECT_EQ(run.exitCode, 1) << run.out;
    EXPECT_FALSE(fs::exists(root / "chosen.txt")) << run.out;
    EXPECT_NE(run.out.find("a.win\" -output \"chosen.txt"), std::string::npos) << "the whole argument names the game\n"
                                                                             << run.out;

    std::string game = Write(DataFile_DefaultGame(), "x\".win");
    run = Brennik({"-game", game, "-headless", "-exit", game, "-debugoutput", (root / "d.txt").string()});
    EXPECT_EQ(run.exitCode, 0) << "a data file whose name holds a quote loads, and -headless still counts\n" << run.out;
    // The relaunch joins the name into a command line of its own and gets it back whole.
    std::string log = ReadFile(root / "d.txt");
    size_t first = log.find("RunnerLoadGame: " + game + "\n");
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_NE(log.find("RunnerLoadGame: " + game + "\n", first + 1), std::string::npos) << log;
}

// A FIFO given as a file is refused with a message instead of holding the
// start in its open. The test keeps both ends of the FIFO open itself, so
// that an engine that opened it anyway would not wait but be caught.
TEST_F(EntryTest, FileArgumentsThatAreNotRegularFilesAreRefused)
{
    std::string game = Write(DataFile_DefaultGame(), "data.win");
    const std::string fifo = (root / "fifo").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    int ends = open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(ends, 0);
    struct Case {
        std::vector<std::string> args;
        std::string message;
        int exitCode;
    };
    const Case cases[] = {
        {{"-headless", "-game", game, "-record", fifo}, "Unable to open input record file " + fifo + ": not a regular file\n", 0},
        {{"-headless", "-game", game, "-playback", fifo}, "Unable to open input playback file " + fifo + ": not a regular file\n", 0},
        {{"-headless", "-game", fifo}, "Unable to find game!!: " + fifo, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[3 % c.args.size()]);
        Run run = Brennik(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.out;
        EXPECT_NE(run.out.find(c.message), std::string::npos) << run.out;
    }
    char byte;
    EXPECT_EQ(read(ends, &byte, 1), -1) << "nothing was written into the FIFO";
    close(ends);
}

// Mutated files whose room order names a room far past the last, or whose
// room gravity no integer holds: the process ends by itself (no signal)
// inside a 1 GiB address space, with the load error where the room is
// missing and a normal end where only the gravity is out of range.
TEST_F(EntryTest, ARoomOrderOrGravityOutOfRangeEndsWithinBoundedMemory)
{
    struct Case {
        const char* name;
        int32_t firstRoom;
        float gravity;
        int exitCode;
    };
    const Case cases[] = {
        {"room_7FFFFFFF", 0x7FFFFFFF, 10.0f, 1},
        {"room_7FFFFFFE", 0x7FFFFFFE, 10.0f, 1},
        {"room_10000000", 0x10000000, 10.0f, 1},
        {"gravity_4e31", 0, 4e31f, 0},
        {"both", 0x7FFFFFFF, 4e31f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DataFileWriter writer = DataFile_DefaultGame();
        writer.header.roomOrder = {c.firstRoom};
        brennik::datafile::RoomEntry room{.name = "rm_physics", .physicsWorld = true, .gravityY = c.gravity};
        writer.AddRoom(room);
        Run run = Brennik({"-headless", "-game", Write(writer, std::string(c.name) + ".win")}, rlim_t{1} << 30);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.out;
        EXPECT_EQ(run.out.find("Bad room order in chunk GEN8") != std::string::npos, c.exitCode == 1) << run.out;
    }
}

TEST_F(EntryTest, ExitRunsTheNamedDataFileInASecondCycle)
{
    Write(DataFile_DefaultGame(), "a.win");
    DataFileWriter second = DataFile_DefaultGame();
    second.header.gameName = "Second";
    Write(second, "b.win");
    Run run = Brennik({"-headless", "-game", "a.win", "-exit", "b.win", "-debugoutput", (root / "d.txt").string()});
    EXPECT_EQ(run.exitCode, 0) << run.out;
    std::string log = ReadFile(root / "d.txt");
    size_t first = log.find("RunnerLoadGame: " + (root / "a.win").string() + "\n");
    size_t then = log.find("RunnerLoadGame: " + (root / "b.win").string() + "\n");
    EXPECT_NE(first, std::string::npos) << log;
    EXPECT_NE(then, std::string::npos) << log;
    EXPECT_LT(first, then);
    int banners = 0;
    for (size_t at = run.out.find("Brennik v"); at != std::string::npos; at = run.out.find("Brennik v", at + 1)) ++banners;
    EXPECT_EQ(banners, 2);
}

// The flow game's rooms: game_end(3) in the Create of the room the game
// starts in, directly or after that room's Create asked for another room.
TEST_F(EntryTest, GameEndDuringTheFirstRoomEndsTheProcessWithItsCode)
{
    struct Case {
        const char* scenario;
        std::vector<std::string> creates;  // in the order they must run
    };
    const Case cases[] = {
        {"end", {"[flow] obj_ender Create\n"}},
        {"goto", {"[flow] obj_mover Create\n", "[flow] obj_ender Create\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        const std::string game = (root / (std::string(c.scenario) + ".win")).string();
        ASSERT_EQ(Program(BRENNIK_FLOW_GAME, {"--write", game, c.scenario}).exitCode, 0);
        Run run = Program(BRENNIK_FLOW_GAME, {"-headless", "-game", game});
        EXPECT_EQ(run.exitCode, 3) << run.out;
        size_t at = 0;
        for (const std::string& line : c.creates) {
            const size_t found = run.out.find(line, at);
            ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << run.out;
            at = found + line.size();
        }
        const size_t end = run.out.find("###game_end###3\n", at);
        ASSERT_NE(end, std::string::npos) << run.out;
        EXPECT_EQ(run.out.find("###game_end###", end + 1), std::string::npos) << "printed once";
        // The room asked for in the first room's Create is entered during
        // the start, before the main loop.
        EXPECT_LT(end, run.out.find("Entering main loop.\n")) << run.out;
        EXPECT_EQ(run.out.find("Game ended before loading first room"), std::string::npos);
    }
}

// A virtual X display for a windowed run, from Xvfb when it is installed.
class VirtualDisplay {
public:
    VirtualDisplay()
    {
        int fds[2];
        if (pipe(fds) != 0) return;
        m_pid = fork();
        if (m_pid == 0) {
            close(fds[0]);
            int null = open("/dev/null", O_RDWR);
            dup2(null, 1);
            dup2(null, 2);
            std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", "640x480x24",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        // Xvfb writes the number of the display it took once it is ready.
        std::string number;
        pollfd entry{fds[0], POLLIN, 0};
        char c = 0;
        while (poll(&entry, 1, 30000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (!number.empty()) m_name = ":" + number;
    }
    ~VirtualDisplay()
    {
        if (m_pid <= 0) return;
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;
    // "" when there is none.
    const std::string& Name() const { return m_name; }

private:
    pid_t m_pid = -1;
    std::string m_name;
};

// SIGTERM and SIGINT end a running game as closing its window does: the
// close runs its game-end path, the process ends with 0 and the game's
// temporary folder is gone. The idle game runs frames until it is stopped.
TEST_F(EntryTest, AStopSignalEndsTheGameAsClosingTheWindowDoes)
{
    VirtualDisplay display;
    if (display.Name().empty()) GTEST_SKIP() << "no virtual display (Xvfb) for a windowed run";
    const std::string game = (root / "idle.win").string();
    ASSERT_EQ(Program(BRENNIK_FLOW_GAME, {"--write", game, "idle"}).exitCode, 0);
    const fs::path temp = root / "tmp";
    fs::create_directory(temp);
    for (int number : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(number);
        const fs::path outFile = root / "stdout.txt";
        pid_t pid = fork();
        if (pid == 0) {
            if (chdir(root.c_str()) != 0) _exit(127);
            if (std::freopen(outFile.c_str(), "w", stdout) == nullptr) _exit(127);
            dup2(fileno(stdout), 2);
            setenv("XDG_DATA_HOME", (root / "xdg").c_str(), 1);
            setenv("TMPDIR", temp.c_str(), 1);
            setenv("DISPLAY", display.Name().c_str(), 1);
            unsetenv("SDL_VIDEODRIVER");
            execl(BRENNIK_FLOW_GAME, BRENNIK_FLOW_GAME, "-game", game.c_str(), "-noaudio", static_cast<char*>(nullptr));
            _exit(127);
        }
        ASSERT_GT(pid, 0);
        // Ready once the main loop runs and the temporary folder exists; the
        // bound is generous, for a loaded machine.
        auto ready = [&] {
            return ReadFile(outFile).find("Entering main loop.\n") != std::string::npos && !fs::is_empty(temp);
        };
        auto exitedWithin = [&](int hundredths, int* status) {
            for (int i = 0; i < hundredths; ++i) {
                if (waitpid(pid, status, WNOHANG) == pid) return true;
                usleep(10000);
            }
            return false;
        };
        int status = 0;
        bool exited = false;
        for (int i = 0; i < 6000 && !ready() && !exited; ++i) {
            exited = waitpid(pid, &status, WNOHANG) == pid;
            if (!exited) usleep(10000);
        }
        if (!exited && !ready()) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            FAIL() << "the game never reached its main loop\n" << ReadFile(outFile);
        }
        ASSERT_FALSE(exited) << "the idle game ended by itself\n" << ReadFile(outFile);
        kill(pid, number);
        exited = exitedWithin(6000, &status);
        if (!exited) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
        const std::string out = ReadFile(outFile);
        ASSERT_TRUE(exited) << "the game did not end\n" << out;
        ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal instead of by the game\n" << out;
        EXPECT_EQ(WEXITSTATUS(status), 0) << out;
        EXPECT_NE(out.find("###game_end###254\n"), std::string::npos) << "the window's close path ran\n" << out;
        EXPECT_TRUE(fs::is_empty(temp)) << "the temporary folder was left behind";
    }
}

// A second cycle of the restart loop is a new run of the game: its
// game-end code list runs again.
TEST_F(EntryTest, EachCycleRunsItsGameEndCodeOnce)
{
    const std::string game = (root / "end.win").string();
    ASSERT_EQ(Program(BRENNIK_FLOW_GAME, {"--write", game, "end"}).exitCode, 0);
    Run run = Program(BRENNIK_FLOW_GAME, {"-headless", "-game", game, "-exit", game});
    EXPECT_EQ(run.exitCode, 3) << run.out;
    std::vector<size_t> notes, ends;
    for (size_t at = run.out.find("[flow] game-end code\n"); at != std::string::npos;
         at = run.out.find("[flow] game-end code\n", at + 1))
        notes.push_back(at);
    for (size_t at = run.out.find("###game_end###3\n"); at != std::string::npos;
         at = run.out.find("###game_end###3\n", at + 1))
        ends.push_back(at);
    ASSERT_EQ(notes.size(), 2u) << run.out;
    ASSERT_EQ(ends.size(), 2u) << run.out;
    // The list runs before the line, once in each cycle.
    EXPECT_LT(notes[0], ends[0]);
    EXPECT_LT(ends[0], notes[1]);
    EXPECT_LT(notes[1], ends[1]);
}

// A relaunch by "-exit" starts its game from the state the first game of a
// process starts from: the first game sets every option bit, the second has
// no option chunk, so it must see every switch as a fresh process sees it.
TEST_F(EntryTest, ASecondCycleStartsFromTheSameSwitchesAsAFreshProcess)
{
    const std::string options = (root / "options.win").string();
    const std::string plain = (root / "plain.win").string();
    ASSERT_EQ(Program(BRENNIK_FLOW_GAME, {"--write", options, "options"}).exitCode, 0);
    ASSERT_EQ(Program(BRENNIK_FLOW_GAME, {"--write", plain, "plain"}).exitCode, 0);
    auto reports = [](const std::string& out) {
        std::vector<std::string> lines;
        for (size_t at = out.find("[flow] switches "); at != std::string::npos; at = out.find("[flow] switches ", at + 1))
            lines.push_back(out.substr(at, out.find('\n', at) - at));
        return lines;
    };
    const std::vector<std::string> fresh = reports(Program(BRENNIK_FLOW_GAME, {"-headless", "-game", plain}).out);
    ASSERT_EQ(fresh.size(), 1u);
    const std::vector<std::string> set = reports(Program(BRENNIK_FLOW_GAME, {"-headless", "-game", options}).out);
    ASSERT_EQ(set.size(), 1u);
    ASSERT_NE(set[0], fresh[0]) << "the option bits change what the game sees";

    Run run = Program(BRENNIK_FLOW_GAME, {"-headless", "-game", options, "-exit", plain});
    EXPECT_EQ(run.exitCode, 3) << run.out;
    const std::vector<std::string> cycles = reports(run.out);
    ASSERT_EQ(cycles.size(), 2u) << run.out;
    EXPECT_EQ(cycles[0], set[0]);
    EXPECT_EQ(cycles[1], fresh[0]);
}

TEST_F(EntryTest, FlattenedFilesMoveToThePathTheirNameSpells)
{
    auto touch = [&](const std::string& name) { std::ofstream(root / name) << name; };
    touch("x@y@z.bin");
    touch("plain.txt");
    touch(".hidden@a.txt");
    touch("ro@a.txt");
    chmod((root / "ro@a.txt").c_str(), 0444);
    touch("@top.txt");
    touch("up@..@..@escape.txt");
    fs::path outside = root.string() + "_outside";
    fs::create_directory(outside);
    fs::create_directory_symlink(outside, root / "link");
    touch("link@inner.txt");
    fs::create_directory(root / "sub");
    touch("sub@exists.txt");
    {
        ConsoleCapture console;
        Runner_UnpackFlattenedFiles(root.string());
        EXPECT_EQ(console.Count("Not unpacking"), 3) << console.Text();
        EXPECT_NE(console.Text().find("up@..@..@escape.txt"), std::string::npos);
    }
    EXPECT_EQ(ReadFile(root / "x" / "y" / "z.bin"), "x@y@z.bin");
    EXPECT_FALSE(fs::exists(root / "x@y@z.bin"));
    EXPECT_TRUE(fs::exists(root / "plain.txt"));
    EXPECT_TRUE(fs::exists(root / ".hidden@a.txt"));
    EXPECT_TRUE(fs::exists(root / "ro@a.txt"));
    EXPECT_TRUE(fs::exists(root / "@top.txt")) << "an absolute path stays";
    EXPECT_TRUE(fs::exists(root / "up@..@..@escape.txt"));
    EXPECT_TRUE(fs::exists(root / "link@inner.txt")) << "a folder linked elsewhere would carry it out";
    EXPECT_FALSE(fs::exists(outside / "inner.txt"));
    fs::remove_all(outside);
    EXPECT_TRUE(fs::exists(root / "sub" / "exists.txt")) << "existing folders are fine";
}

}  // namespace
