// The executable's start-up as a person runs it: the real binary on data
// files the writer makes, in a temporary folder.
#include <gtest/gtest.h>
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
    Run run = Brennik({"-headless", "-game", (root / "none.win").string()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.out.find("FAILED to load File"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Unable to find game!!: "), std::string::npos) << run.out;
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
