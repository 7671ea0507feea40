// orvane and simhost as separate processes in a fresh machine root: the command line, the single
// instance, a run without simulator, a whole run beside the simulator, and the watchdog; what the tools
// say about a user's own files (a refused scenario, slips in a placement file, the guide's stand with its
// jetway out of reach, before and after "Reload All!"); the example API client asked to dock a docked
// jetway, to undock one still docking and to dock one still undocking; the user's jetways and doors: a
// client of the test's own that gives a docked jetway a door the solver cannot use, and the beacon switched
// on while the jetways dock; what ends a jetway's job: a client cutting B22's docking (a trigger of a jetway
// with no object, a reset of the module, a forged report), a trigger while orvane's reset waits for the
// module's answer, a registration whose id orvane's new object takes, resets during an AI aircraft's jobs.
//
// Nothing here waits for a time: each step waits for a process to end, for a line of the simulator's
// timeline to arrive on its standard output, or for an event of the simulator that a client of the test's
// own hears in lock-step with it (a job's start, the simulator's 6Hz ticks).
#include "examples/api_client/ApiClient.h"
#include "tests/app/GuideExamples.h"
#include "platform/simconnect/SimConnect.h"
#include "tests/support/TempMachineRoot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <tuple>
#include <utility>
#include <unistd.h>
#include <fcntl.h>
#include <mutex>
#include <random>
#include <regex>
#include <thread>
#include <vector>

namespace api_wire {
// Found by the comparisons and messages of the tests below.
bool operator==(const MassEntry& a, const MassEntry& b)
{
    return a.category == b.category && a.number == b.number && a.jetways == b.jetways;
}
void PrintTo(const MassEntry& e, std::ostream* os) { *os << "{" << e.category << ", " << e.number << ", " << e.jetways << "}"; }
}  // namespace api_wire

namespace {

namespace fs = std::filesystem;

const std::string kOrvane = VELK_ORVANE;
const std::string kSimhost = VELK_SIMHOST;
const std::string kFixtures = VELK_E2E_FIXTURES;
const std::string kApiClient = VELK_API_CLIENT;
const std::string kBrannet = VELK_BRANNET;
const std::string kSampleMachine = VELK_SAMPLE_MACHINE;

// The root goes to the child processes only; this process keeps its own VELK_MACHINE_ROOT.
class MachineRoot : public testsupport::TempMachineRoot {
public:
    // Short: the simulator's socket lives in it.
    MachineRoot() : TempMachineRoot(Options{.label = "e2e", .shortPath = true, .exportRoot = false, .driveC = false})
    {
        fs::create_directories(DataFolder());
    }

    fs::path DataFolder() const { return Root() / "c/ProgramData/Quorvath/VELK"; }
    std::string Log() const
    {
        std::ifstream in(DataFolder() / "log/VELK.log", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

// A child process with the machine root set, its standard output and error in pipes when asked.
class Process {
public:
    // outFile: standard output goes to that file instead (a pipe nobody reads would stop the child).
    // An empty machineRoot leaves VELK_MACHINE_ROOT unset in the child; environment: more variables for it.
    // user: the child runs as that user and group (it ends with 126 when it cannot become them).
    Process(const std::vector<std::string>& argv, const std::string& machineRoot, bool pipeOut, bool pipeErr,
            const std::string& outFile = "",
            const std::vector<std::pair<std::string, std::string>>& environment = {},
            std::optional<uid_t> user = std::nullopt)
    {
        int out[2] = {-1, -1}, err[2] = {-1, -1};
        if (pipeOut && pipe(out) != 0) return;
        if (pipeErr && pipe(err) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            if (machineRoot.empty()) unsetenv("VELK_MACHINE_ROOT");
            else setenv("VELK_MACHINE_ROOT", machineRoot.c_str(), 1);
            for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
            if (pipeOut) dup2(out[1], 1);
            if (!outFile.empty()) {
                const int fd = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                if (fd >= 0) dup2(fd, 1);
            }
            if (pipeErr) dup2(err[1], 2);
            for (int fd : {out[0], out[1], err[0], err[1]})
                if (fd >= 0) close(fd);
            if (user && (setgroups(0, nullptr) != 0 || setgid(*user) != 0 || setuid(*user) != 0)) _exit(126);
            std::vector<char*> args;
            for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            execv(args[0], args.data());
            _exit(127);
        }
        if (pipeOut) {
            close(out[1]);
            out_ = out[0];
        }
        if (pipeErr) {
            close(err[1]);
            err_ = err[0];
        }
    }
    ~Process()
    {
        if (pid_ > 0 && !waited_) {
            kill(pid_, SIGKILL);
            Wait();
        }
        if (out_ >= 0) close(out_);
        if (err_ >= 0) close(err_);
    }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    bool Started() const { return pid_ > 0; }
    void Signal(int sig) { kill(pid_, sig); }

    // The exit code; -1 when the process did not end normally.
    int Wait()
    {
        if (waited_) return status_;
        int status = 0;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        waited_ = true;
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return status_;
    }

    // Reads standard output until text has arrived (true) or the output ends (false).
    bool ReadUntil(const std::string& text)
    {
        while (output_.find(text, searched_) == std::string::npos) {
            if (!ReadMore(out_, output_)) return false;
        }
        searched_ = output_.find(text, searched_) + text.size();
        return true;
    }
    // Everything on standard output up to its end.
    const std::string& ReadAll()
    {
        while (ReadMore(out_, output_)) {
        }
        return output_;
    }
    std::string ReadAllErrors()
    {
        std::string text;
        while (ReadMore(err_, text)) {
        }
        return text;
    }

private:
    static bool ReadMore(int fd, std::string& into)
    {
        if (fd < 0) return false;
        char buffer[4096];
        ssize_t n;
        while ((n = read(fd, buffer, sizeof(buffer))) < 0 && errno == EINTR) {
        }
        if (n <= 0) return false;
        into.append(buffer, static_cast<size_t>(n));
        return true;
    }

    pid_t pid_ = -1;
    int out_ = -1, err_ = -1;
    bool waited_ = false;
    int status_ = -1;
    std::string output_;
    size_t searched_ = 0;
};

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The milliseconds of the log's clock from the first to the last time stamp of lines [from, to) of VELK.log,
// across midnight too; 0 when fewer than two lines are stamped.
int64_t StampSpanMs(const std::vector<std::string>& lines, size_t from, size_t to)
{
    const std::regex stamp(R"(^\[(\d\d):(\d\d):(\d\d)\.(\d\d\d)\] )");
    std::optional<int64_t> first;
    int64_t last = 0, dayMs = 0;
    for (size_t i = from; i < to && i < lines.size(); ++i) {
        std::smatch m;
        if (!std::regex_search(lines[i], m, stamp)) continue;
        int64_t ms = ((std::stoll(m[1]) * 60 + std::stoll(m[2])) * 60 + std::stoll(m[3])) * 1000 + std::stoll(m[4]);
        if (first && ms + dayMs < last) dayMs += 86400000;  // past midnight
        last = ms + dayMs;
        if (!first) first = last;
    }
    return first ? last - *first : 0;
}

// Each text on a later line than the one before.
::testing::AssertionResult InOrder(const std::string& text, const std::vector<std::string>& expected)
{
    const auto lines = Lines(text);
    size_t at = 0;
    for (const std::string& e : expected) {
        while (at < lines.size() && lines[at].find(e) == std::string::npos) ++at;
        if (at == lines.size()) return ::testing::AssertionFailure() << "missing in order: " << e << "\n" << text;
        ++at;
    }
    return ::testing::AssertionSuccess();
}

std::string LastLine(const std::string& text)
{
    const auto lines = Lines(text);
    return lines.empty() ? "" : lines.back();
}

// A simulator serving the machine root, ready once its socket listens.
std::unique_ptr<Process> StartSimhost(const MachineRoot& root, const std::vector<std::string>& options)
{
    std::vector<std::string> argv = {kSimhost};
    argv.insert(argv.end(), options.begin(), options.end());
    auto sim = std::make_unique<Process>(argv, root.Path(), true, false);
    EXPECT_TRUE(sim->Started());
    EXPECT_TRUE(sim->ReadUntil("listening at"));
    return sim;
}

// A refused command line ends the program with status 1, the day not begun.
TEST(OrvaneCommandLine, WrongArgumentsEndTheProgramBeforeAnythingIsBuilt)
{
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> lines;
        std::string console;  // why, on standard error
    };
    const std::string noPlatform = "orvane: no simulator platform given: start it as 'orvane PLATFORM' with one of "
                                   "FSX, FSX-SE, FSX:SE, P3Dv2, P3Dv3, P3Dv4 or P3Dv5.";
    const Case cases[] = {
        {{}, {"DEBUG  : CommandLineArgs [1]: NONE!", "FATAL  : No Target Simulator Platform supplied! Shuting down..."},
         noPlatform},
        {{"P3Dv4", "extra"},
         {"DEBUG  : CommandLineArgs [3]: " + kOrvane + "; P3Dv4; extra; ",
          "FATAL  : No Target Simulator Platform supplied! Shuting down..."},
         "orvane: one simulator platform expected, 2 arguments given: start it as 'orvane PLATFORM' with one of "
         "FSX, FSX-SE, FSX:SE, P3Dv2, P3Dv3, P3Dv4 or P3Dv5."},
        {{"fsx"}, {"FATAL  : Supplied Target Simulator Platform [fsx] is not supported! Shuting down..."},
         "orvane: the simulator platform 'fsx' is not supported: use one of FSX, FSX-SE, FSX:SE, P3Dv2, P3Dv3, "
         "P3Dv4 or P3Dv5."},
        {{"P3Dv6"}, {"FATAL  : Supplied Target Simulator Platform [P3Dv6] is not supported! Shuting down..."},
         "orvane: the simulator platform 'P3Dv6' is not supported: use one of FSX, FSX-SE, FSX:SE, P3Dv2, P3Dv3, "
         "P3Dv4 or P3Dv5."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.empty() ? "no argument" : c.args[0]);
        MachineRoot root;
        std::vector<std::string> argv = {kOrvane};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        Process orvane(argv, root.Path(), false, true);
        const std::string errors = orvane.ReadAllErrors();
        EXPECT_EQ(orvane.Wait(), 1);
        EXPECT_EQ(errors, c.console + " The log is C:\\ProgramData\\Quorvath\\VELK\\log\\VELK.log (" +
                              (root.DataFolder() / "log/VELK.log").string() + ").\n");
        const std::string log = root.Log();
        std::vector<std::string> expected = {"INFO  : VELK Version '1.7.1'"};
        expected.insert(expected.end(), c.lines.begin(), c.lines.end());
        EXPECT_TRUE(InOrder(log, expected));
        EXPECT_NE(LastLine(log).find("INFO  : Terminate VELK."), std::string::npos) << log;
        // Nothing constructed, nothing read.
        EXPECT_EQ(log.find("VELK.SETTINGS"), std::string::npos) << log;
        EXPECT_EQ(log.find("Initializing"), std::string::npos) << log;
        EXPECT_EQ(log.find("Targetting Platform"), std::string::npos) << log;
    }
}

// A simulator listens, but in another machine root than orvane's: orvane says where it looked, the socket
// and the machine root, and whether that root came from VELK_MACHINE_ROOT or is the default one, and ends
// with status 1: a script sees that the day never began.
TEST(OrvaneRun, WithoutSimulatorTheConnectionFails)
{
    MachineRoot simulatorRoot;
    auto sim = StartSimhost(simulatorRoot, {"--quiet"});
    struct Case {
        const char* name;
        bool rootFromEnvironment;  // else VELK_MACHINE_ROOT is unset and XDG_DATA_HOME leads to the root
    };
    for (const Case& c : {Case{"VELK_MACHINE_ROOT names another root", true},
                          Case{"no VELK_MACHINE_ROOT: the default root", false}}) {
        SCOPED_TRACE(c.name);
        MachineRoot given;
        const fs::path root = c.rootFromEnvironment ? given.Root() : given.Root() / "velk-machine";
        const fs::path data = root / "c/ProgramData/Quorvath/VELK";
        fs::create_directories(data);
        Process orvane({kOrvane, "P3Dv4"}, c.rootFromEnvironment ? given.Path() : "", false, true, "",
                       {{"XDG_DATA_HOME", given.Path()}});
        const std::string errors = orvane.ReadAllErrors();
        EXPECT_EQ(orvane.Wait(), 1);
        // One line says why on the console, where it looked, and where to read more.
        const std::string source = c.rootFromEnvironment ? "from VELK_MACHINE_ROOT"
                                                         : "the default: VELK_MACHINE_ROOT is not set";
        EXPECT_EQ(errors, "orvane: no simulator to connect to: no socket file at " +
                              (root / "simconnect.sock").string() + " (machine root " + root.string() + ", " +
                              source +
                              "): start the simulator first, on the same machine root. The log is "
                              "C:\\ProgramData\\Quorvath\\VELK\\log\\VELK.log (" +
                              (data / "log/VELK.log").string() + ").\n");
        std::ifstream in(data / "log/VELK.log", std::ios::binary);
        const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_TRUE(InOrder(log, {"INFO  : Targetting Platform [P3Dv4]", "DEBUG  : ### All Initialization Done! ###",
                                  "DEBUG VELK.FSPROCESS : Trying to connect to FS...",
                                  "FATAL VELK.FSPROCESS : Not able to connect to FS! Shuting down..."}));
        EXPECT_NE(LastLine(log).find("INFO  : Terminate VELK."), std::string::npos) << log;
        EXPECT_EQ(log.find("Entering FS Dispatch Loop."), std::string::npos);
    }
    sim->Signal(SIGTERM);
    sim->Wait();
}

// A machine root named by VELK_MACHINE_ROOT that does not exist (a mistyped one) is not made: orvane names
// it and ends with status 1, leaving nothing behind. A missing default root is made, as before: orvane
// runs its start-up there and ends for want of a simulator, with status 1 as well.
TEST(OrvaneRun, ANamedMachineRootThatDoesNotExistIsNotMade)
{
    MachineRoot scratch;
    const fs::path mistyped = scratch.Root() / "machnie";
    Process named({kOrvane, "P3Dv4"}, mistyped.string(), false, true);
    const std::string errors = named.ReadAllErrors();
    EXPECT_EQ(named.Wait(), 1);
    EXPECT_EQ(errors, "orvane: the machine root " + mistyped.string() +
                          " does not exist (from VELK_MACHINE_ROOT): name an existing folder, or unset "
                          "VELK_MACHINE_ROOT for the default root.\n");
    EXPECT_FALSE(fs::exists(mistyped));

    const fs::path defaultRoot = scratch.Root() / "velk-machine";
    Process unnamed({kOrvane, "P3Dv4"}, "", false, true, "", {{"XDG_DATA_HOME", scratch.Path()}});
    const std::string said = unnamed.ReadAllErrors();
    EXPECT_EQ(unnamed.Wait(), 1);
    EXPECT_TRUE(fs::is_directory(defaultRoot)) << said;
    EXPECT_NE(said.find("orvane: no simulator to connect to: no socket file at " +
                        (defaultRoot / "simconnect.sock").string()),
              std::string::npos)
        << said;
}

// orvane started by another user than simhost's may not open simhost's socket (it has no write permission
// on it): orvane says that permission was refused, not that nothing listens. Run for real where the test may
// become another user (as root); the other errors are injected in the program's own test.
TEST(OrvaneRun, AnotherUsersSimulatorIsNamedAsAPermissionRefused)
{
    if (geteuid() != 0) GTEST_SKIP() << "only root can start orvane as another user";
    const uid_t nobody = 65534;
    const mode_t umaskBefore = umask(022);  // the socket: written by its owner only
    MachineRoot root;
    fs::permissions(root.Root(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec);
    auto sim = StartSimhost(root, {"--quiet"});
    umask(umaskBefore);
    Process orvane({kOrvane, "P3Dv4"}, root.Path(), false, true, "", {}, nobody);
    const std::string errors = orvane.ReadAllErrors();
    const int status = orvane.Wait();
    sim->Signal(SIGTERM);
    sim->Wait();
    // 126: the child could not become the user; 127: that user may not run the build's orvane (a checkout
    // in a folder only root may enter).
    if (status == 126) GTEST_SKIP() << "cannot become user " << nobody;
    if (status == 127) GTEST_SKIP() << "user " << nobody << " may not run " << kOrvane;
    EXPECT_EQ(status, 1);
    EXPECT_NE(errors.find("orvane: the simulator's socket may not be opened: permission refused at " +
                          (root.Root() / "simconnect.sock").string() + " (machine root " + root.Path() +
                          ", from VELK_MACHINE_ROOT): start orvane as the user who started the simulator, or give "
                          "this user write permission on the socket."),
              std::string::npos)
        << errors;
}

// The log folder's place is taken by a plain file, so the log cannot be opened: orvane says so once on
// standard error and runs its start-up to the end all the same.
TEST(OrvaneRun, ALogThatCannotBeOpenedIsReportedOnceOnStandardError)
{
    MachineRoot root;
    std::ofstream(root.DataFolder() / "log") << "not a folder";
    Process orvane({kOrvane, "P3Dv4"}, root.Path(), false, true);
    const std::string errors = orvane.ReadAllErrors();
    EXPECT_EQ(orvane.Wait(), 1);
    const std::string line = "orvane: cannot open the log file ";
    const size_t first = errors.find(line);
    ASSERT_NE(first, std::string::npos) << errors;
    EXPECT_EQ(errors.find(line, first + 1), std::string::npos) << errors;
    EXPECT_NE(errors.find("running without a log"), std::string::npos) << errors;
}

// The log file is on a full disk (it leads to /dev/full): every write fails; orvane says so once on
// standard error and runs its start-up to the end all the same.
TEST(OrvaneRun, ALogThatCannotBeWrittenIsReportedOnceOnStandardError)
{
    MachineRoot root;
    fs::create_directories(root.DataFolder() / "log");
    fs::create_symlink("/dev/full", root.DataFolder() / "log/VELK.log");
    Process orvane({kOrvane, "P3Dv4"}, root.Path(), false, true);
    const std::string errors = orvane.ReadAllErrors();
    EXPECT_EQ(orvane.Wait(), 1);
    const std::string line = "orvane: cannot write the log file ";
    const size_t first = errors.find(line);
    ASSERT_NE(first, std::string::npos) << errors;
    EXPECT_EQ(errors.find(line, first + 1), std::string::npos) << errors;
    EXPECT_NE(errors.find("No space left on device"), std::string::npos) << errors;
}

TEST(OrvaneRun, BesideTheSimulatorFromConnectionToQuit)
{
    MachineRoot root;
    auto sim = StartSimhost(root, {"--scenario", kFixtures + "/short_run.xml", "--wait-client", "orvane"});
    Process orvane({kOrvane, "P3Dv4"}, root.Path(), false, true);
    const std::string timeline = sim->ReadAll();
    EXPECT_EQ(sim->Wait(), 0);
    EXPECT_EQ(orvane.ReadAllErrors(), "");  // it connected: nothing to say on the console
    EXPECT_EQ(orvane.Wait(), 0);

    EXPECT_TRUE(InOrder(timeline, {
                                      "client 'Orvane VELK' connected",
                                      "key 's' reserved for 'Orvane VELK'",
                                      "client data 'VELK.APIData.Out' created by 'Orvane VELK' (928 bytes)",
                                      "client data 'VELK.APIData.In' created by 'Orvane VELK' (928 bytes)",
                                      "client data 'VELK.APIData.MassResponse' created by 'Orvane VELK' (6156 bytes)",
                                      "client data 'VELK.APIData.MassResponse.VDGS' created by 'Orvane VELK'",
                                      "client data 'VELK.APIData.Lite' created by 'Orvane VELK' (36 bytes)",
                                      "add-on menu item 'VELK 1.7.1' added by 'Orvane VELK'",
                                      "simulation started",
                                      "add-on menu 'VELK 1.7.1' > 'Test DLL Connection!' chosen",
                                      "event 'VELK.JetwayAction.ConnectionCheck' data 0 from 'Orvane VELK'",
                                      "quit sent to every client",
                                      "add-on menu item 'VELK 1.7.1' removed by 'Orvane VELK'",
                                      "client 'Orvane VELK' disconnected",
                                  }));
    EXPECT_EQ(timeline.find("exception"), std::string::npos) << timeline;

    const std::string log = root.Log();
    EXPECT_TRUE(InOrder(log, {
                                 // simhost's main window is seen from orvane's process.
                                 "INFO VELK.SOUNDENGINE : SoundEngine initialized.",
                                 "DEBUG VELK.FSPROCESS : Trying to connect to FS...",
                                 "DEBUG VELK.FSPROCESS : Connected to FS!",
                                 "WARN VELK.FSLOOP : No SimObjects inside Lists! VELK runs in 'External Jetway "
                                 "Triggering Mode' only...",
                                 "DEBUG VELK.FSPROCESS : Entering FS Dispatch Loop.",
                                 "INFO VELK.FSLOOP : ### VELK connected to Simulator ###",
                                 "INFO VELK.FSLOOP : Successfull Registration of Reserved Key 's' -> 's'",
                                 "INFO VELK.FSLOOP : Top-Menu created.",
                                 "DEBUG VELK.FSLOOP : Initialize Data Requests!",
                                 "INFO VELK.FSLOOP : VELK disconnected from Simulator!",
                                 "DEBUG VELK.FSPROCESS : Cleaning up Memory...",
                                 "DEBUG VELK.FSPROCESS : Removing Top-Menu structure...",
                                 "DEBUG VELK.FSPROCESS : Closing Connection to FS.",
                                 "INFO  : Terminate VELK.",
                             }));
    EXPECT_NE(LastLine(log).find("INFO  : Terminate VELK."), std::string::npos) << log;
    // External mode: no frame, 1sec or 6Hz events were asked for; no simulator error came back.
    for (const char* absent : {"frame work", "1sec event", "6Hz event", "EXCEPTION", "Sim Process running"})
        EXPECT_EQ(log.find(absent), std::string::npos) << absent << "\n" << log;
}

// The text of a timeline line without its time stamp ("[    0.000] ").
std::string Unstamped(const std::string& line)
{
    const size_t end = line.find("] ");
    return line.rfind('[', 0) == 0 && end != std::string::npos ? line.substr(end + 2) : line;
}

// What orvane registers in external jetway triggering mode (no placement file), call by call, from the
// connection up to the dispatch loop: the ids, names, groups and definitions the module and API clients
// rely on, in the order the run phase makes them.
std::vector<std::string> ExternalModeRegistrations()
{
    const std::string me = "'Orvane VELK' ";
    std::vector<std::string> lines;
    auto add = [&](const std::string& text) { lines.push_back(me + text); };
    auto mapEvent = [&](int id, const std::string& name) {
        add("maps event " + std::to_string(id) + " to '" + name + "'");
    };
    auto group = [&](int event, int group, bool maskable) {
        add("adds event " + std::to_string(event) + " to group " + std::to_string(group) +
            (maskable ? " (maskable)" : " (not maskable)"));
    };
    auto field = [&](int definition, const std::string& name, const std::string& type) {
        add("defines data " + std::to_string(definition) + ": '" + name + "' (" + type + ")");
    };
    auto areaName = [&](const std::string& name, int area) {
        add("maps client data '" + name + "' to area " + std::to_string(area));
    };
    auto clientDef = [&](int definition, int bytes) {
        add("defines client data " + std::to_string(definition) + " (" + std::to_string(bytes) + " bytes)");
    };
    auto created = [&](const std::string& name, int bytes) {
        lines.push_back("client data '" + name + "' created by 'Orvane VELK' (" + std::to_string(bytes) + " bytes)");
    };

    lines.push_back("client 'Orvane VELK' connected over the socket");
    // Private events of the injection end and the sim-bubble update.
    add("maps private event 57");
    add("maps private event 59");
    group(57, 9, true);
    group(59, 9, true);
    add("sets group 9 priority highest maskable");
    add("requests system state 'Sim' (request 65)");
    const std::pair<int, const char*> systemEvents[] = {{0, "SimStart"},       {1, "Pause"},         {3, "Sound"},
                                                        {2, "SimStop"},        {4, "PositionChanged"},
                                                        {9, "AircraftLoaded"}, {58, "FlightLoaded"}, {5, "4sec"}};
    for (const auto& [id, name] : systemEvents)
        add("subscribes event " + std::to_string(id) + " to system event '" + name + "'");
    mapEvent(14, "PAUSE_SET");
    // External mode: neither timer events, date and time nor voice capture. The primary hotkey is on.
    add("maps private event 31");
    add("asks for a reserved key for event 31: 's', 'a', 'd'");
    lines.push_back("key 's' reserved for 'Orvane VELK'");
    mapEvent(10, "FREEZE_LATITUDE_LONGITUDE_TOGGLE");
    group(10, 0, false);
    add("sets group 0 priority highest");
    mapEvent(11, "FREEZE_LATITUDE_LONGITUDE_SET");
    mapEvent(12, "FREEZE_ALTITUDE_SET");
    mapEvent(13, "FREEZE_ATTITUDE_SET");
    for (int i = 1; i <= 4; ++i) areaName("VELK.JetwayData.In." + std::to_string(i), 23 + i);
    for (int i = 1; i <= 8; ++i) areaName("VELK.JetwayData.Out." + std::to_string(i), 27 + i);
    clientDef(21, 5600);
    struct Event {
        int id;
        const char* name;
        bool maskable;
    };
    const Event jetwayActions[] = {{36, "VELK.JetwayAction.Start", false},
                                   {63, "VELK.JetwayAction.DataReceived", true},
                                   {37, "VELK.JetwayAction.Done", false},
                                   {38, "VELK.JetwayAction.Intermediate", false},
                                   {39, "VELK.JetwayAction.Abort", false},
                                   {40, "VELK.JetwayAction.ResetAll", false},
                                   {41, "VELK.JetwayAction.ConnectionCheck", false},
                                   {66, "VELK.JetwayAction.ImmediateStop", false}};
    for (const Event& e : jetwayActions) mapEvent(e.id, e.name);
    for (const Event& e : jetwayActions) group(e.id, 4, e.maskable);
    add("sets group 4 priority highest maskable");
    for (const char* name : {"VELOCITY WORLD Z", "VELOCITY BODY Z", "VELOCITY WORLD X", "VELOCITY BODY X",
                             "VELOCITY WORLD Y", "VELOCITY BODY Y", "ACCELERATION BODY X", "ACCELERATION BODY Y",
                             "ACCELERATION BODY Z"})
        field(17, name, "Number, FLOAT64");
    field(18, "VELOCITY WORLD Z", "Number, FLOAT64");
    areaName("VELK.APIData.Out", 37);
    areaName("VELK.APIData.In", 38);
    created("VELK.APIData.Out", 928);
    created("VELK.APIData.In", 928);
    clientDef(22, 928);
    const std::tuple<const char*, int, int, int> apiAreas[] = {{"VELK.APIData.MassResponse", 39, 6156, 24},
                                                              {"VELK.APIData.MassResponse.VDGS", 40, 4108, 25},
                                                              {"VELK.APIData.Lite", 41, 36, 30}};
    for (const auto& [name, area, bytes, definition] : apiAreas) {
        areaName(name, area);
        created(name, bytes);
        clientDef(definition, bytes);
    }
    mapEvent(45, "VELK.ReloadAll");
    group(45, 6, false);
    const Event apiEvents[] = {{46, "VELK.JetwayQuery", true},          {47, "VELK.JetwayResponse", false},
                               {48, "VELK.JetwayTrigger", true},        {49, "VELK.JetwayTriggerStatus", false},
                               {50, "VELK.JetwayInform", true},         {51, "VELK.JetwayInformStatus", false},
                               {52, "VELK.StandInform", true},          {53, "VELK.StandInformStatus", false},
                               {54, "VELK.JetwayMassQuery", true},      {55, "VELK.JetwayMassResponse", false},
                               {64, "VELK.StandInform.Lite", true},     {65, "VELK.StandInformStatus.Lite", false}};
    for (const Event& e : apiEvents) mapEvent(e.id, e.name);
    for (const Event& e : apiEvents) group(e.id, 6, e.maskable);
    add("sets group 6 priority highest maskable");
    areaName("VELK.AcftLVars.Out", 36);
    clientDef(23, 24);
    mapEvent(61, "VELK.JetwayAction.AcftLVarsQuery");
    mapEvent(62, "VELK.JetwayAction.AcftLVarsResponse");
    group(62, 7, true);
    add("sets group 7 priority highest maskable");
    mapEvent(43, "VELK.Watchdog");
    // External mode: no menu events, hotkeys or object-data definitions. The aircraft data always.
    field(19, "VELOCITY BODY Y", "Number, FLOAT64");
    field(2, "SIM DISABLED", "Number, FLOAT64");
    const std::pair<const char*, const char*> placement[] = {
        {"Plane Latitude", "degrees"},         {"Plane Longitude", "degrees"},   {"PLANE ALTITUDE", "Feet"},
        {"PLANE PITCH DEGREES", "Radians"},    {"PLANE BANK DEGREES", "Radians"},
        {"PLANE HEADING DEGREES TRUE", "Radians"}};
    for (const auto& [name, unit] : placement) field(0, name, std::string(unit) + ", FLOAT64");
    for (const char* name : {"VELOCITY WORLD X", "VELOCITY WORLD Y", "VELOCITY WORLD Z", "VELOCITY BODY Z"})
        field(0, name, "meter per second, FLOAT64");
    field(0, "GROUND VELOCITY", "Knots, FLOAT64");
    for (const char* name : {"BRAKE PARKING INDICATOR", "LIGHT BEACON", "NUMBER OF ENGINES", "GENERAL ENG RPM:1",
                             "GENERAL ENG RPM:2", "GENERAL ENG RPM:3", "GENERAL ENG RPM:4", "BRAKE INDICATOR",
                             "IS SLEW ACTIVE"})
        field(1, name, "Number, FLOAT64");
    field(1, "SIM ON GROUND", "Bool, FLOAT64");
    for (const auto& [name, unit] : placement) field(28, name, std::string(unit) + ", FLOAT64");
    const std::pair<const char*, const char*> aiScan[] = {
        {"Plane Latitude", "degrees, FLOAT64"},   {"Plane Longitude", "degrees, FLOAT64"},
        {"PLANE ALTITUDE", "Feet, FLOAT64"},      {"PLANE HEADING DEGREES TRUE", "Radians, FLOAT64"},
        {"SIM ON GROUND", "Bool, FLOAT64"},       {"IS USER SIM", "Bool, FLOAT64"},
        {"AI TRAFFIC CURRENT AIRPORT", "STRING32"}, {"AI TRAFFIC ASSIGNED PARKING", "STRING128"},
        {"ATC ID", "STRINGV"},                    {"ATC MODEL", "STRINGV"},
        {"TITLE", "STRINGV"},                     {"AI TRAFFIC STATE", "STRING32"}};
    for (const auto& [name, type] : aiScan) field(26, name, type);
    return lines;
}

TEST(OrvaneRun, RegistrationsInExternalModeInTheirOrderWithNothingOfTheObjectMode)
{
    MachineRoot root;
    auto sim = StartSimhost(root, {"--scenario", kFixtures + "/short_run.xml", "--wait-client", "orvane",
                                   "--registrations"});
    Process orvane({kOrvane, "P3Dv4"}, root.Path(), false, false);
    const std::string timeline = sim->ReadAll();
    EXPECT_EQ(sim->Wait(), 0);
    EXPECT_EQ(orvane.Wait(), 0);
    EXPECT_NE(root.Log().find("VELK runs in 'External Jetway Triggering Mode' only..."), std::string::npos);

    // The run phase, exactly: from the connection to the first answer handled in the dispatch loop (the
    // reserved key's, which builds the add-on menu).
    std::vector<std::string> runPhase;
    bool connected = false;
    for (const std::string& line : Lines(timeline)) {
        const std::string text = Unstamped(line);
        if (text.find("Orvane VELK") == std::string::npos) continue;
        if (text.rfind("client 'Orvane VELK' connected", 0) == 0) connected = true;
        if (!connected) continue;
        if (text == "'Orvane VELK' maps private event 30") break;
        runPhase.push_back(text);
    }
    const std::vector<std::string> expected = ExternalModeRegistrations();
    EXPECT_EQ(runPhase, expected) << timeline;

    // The same order in the whole timeline, then the dispatch loop's registrations and the run's end.
    std::vector<std::string> inOrder = expected;
    for (const char* later : {
             "'Orvane VELK' maps private event 30",
             "add-on menu item 'VELK 1.7.1' added by 'Orvane VELK'",
             "'Orvane VELK' adds event 30 to group 8 (not maskable)",
             "'Orvane VELK' maps private event 42",
             "'Orvane VELK' adds add-on menu sub-item 'Test DLL Connection!' under 'VELK 1.7.1' (event 42)",
             "'Orvane VELK' adds event 42 to group 8 (not maskable)",
             "'Orvane VELK' sets group 8 priority highest",
             "simulation started",
             "'Orvane VELK' requests system state 'AircraftLoaded' (request 82)",
             "'Orvane VELK' requests data 0 on the user aircraft every visual frame (request 66), interval 1",
             "'Orvane VELK' requests data 1 on the user aircraft every second (request 91)",
             "quit sent to every client",
             "client 'Orvane VELK' disconnected",
         })
        inOrder.push_back(later);
    EXPECT_TRUE(InOrder(timeline, inOrder));

    // What external mode leaves out: timer and frame events, the date and time definition and its
    // request, voice capture, the menu events, the hotkeys, the object-data definitions.
    std::vector<std::string> absent = {"system event '1sec'", "system event '6Hz'", "system event 'Frame'",
                                       "subscribes event 6 ",  "subscribes event 7 ", "subscribes event 8 ",
                                       "defines data 5:",      "(request 73)",        "maps input",
                                       "sets input group",     "to group 1 ",         "exception"};
    for (int event : {15, 16, 17, 18, 19, 28, 29}) absent.push_back("maps event " + std::to_string(event) + " ");
    for (int definition : {16, 27, 29, 20, 14, 11, 12, 13, 4, 9})
        absent.push_back("defines data " + std::to_string(definition) + ":");
    for (const std::string& text : absent) EXPECT_EQ(timeline.find(text), std::string::npos) << text << "\n" << timeline;
}

// The second instance ends with status 0: another one serves the simulator, which is no fault.
TEST(OrvaneRun, SecondInstanceWarnsAndLeavesTheFirstAlone)
{
    MachineRoot root;
    auto sim = StartSimhost(root, {"--platform", "P3Dv4"});
    Process first({kOrvane, "P3Dv4"}, root.Path(), false, false);
    ASSERT_TRUE(sim->ReadUntil("client data 'VELK.APIData.Lite' created"));
    const std::string before = root.Log();
    ASSERT_NE(before.find("Connected to FS!"), std::string::npos);

    Process second({kOrvane, "fsx"}, root.Path(), false, true);
    const std::string errors = second.ReadAllErrors();
    EXPECT_EQ(second.Wait(), 0);
    EXPECT_NE(errors.find("VELK Warning: Another VELK process is still running in the background.\nPlease kill the "
                          "process in Task-Manager and restart the sim!"),
              std::string::npos)
        << errors;
    const std::string after = root.Log();
    EXPECT_EQ(after.compare(0, before.size(), before), 0) << after;
    EXPECT_EQ(after.find("fsx"), std::string::npos) << after;

    sim->Signal(SIGTERM);
    sim->ReadAll();
    EXPECT_EQ(sim->Wait(), 128 + SIGTERM);
    EXPECT_EQ(first.Wait(), 0);
    EXPECT_TRUE(InOrder(root.Log(), {"VELK disconnected from Simulator!", "Terminate VELK."}));
}

// The watchdog watches the simulator's process, not the connection: orvane for FSX is connected to one
// simulator while another one, named as FSX names itself, is killed.
TEST(OrvaneRun, WatchdogEndsTheProgramWhenTheSimulatorProcessIsGone)
{
    MachineRoot root, otherRoot;
    auto served = StartSimhost(root, {"--platform", "P3Dv4"});
    auto watched = StartSimhost(otherRoot, {"--platform", "FSX"});
    Process orvane({kOrvane, "FSX"}, root.Path(), false, false);
    ASSERT_TRUE(served->ReadUntil("client data 'VELK.APIData.Lite' created"));

    watched->Signal(SIGKILL);
    watched->Wait();
    EXPECT_EQ(orvane.Wait(), 0);
    const std::string log = root.Log();
    EXPECT_TRUE(InOrder(log, {"DEBUG VELK.FSPROCESS : Entering FS Dispatch Loop.",
                              "FATAL VELK.WATCHDOG : Sim Process running test failed!",
                              "DEBUG VELK.FSPROCESS : Cleaning up Memory...",
                              "DEBUG VELK.FSPROCESS : Removing Top-Menu structure...",
                              "DEBUG VELK.FSPROCESS : Closing Connection to FS.", "INFO  : Terminate VELK."}));
    EXPECT_EQ(log.find("VELK disconnected from Simulator!"), std::string::npos) << log;

    served->Signal(SIGTERM);
    served->ReadAll();
    EXPECT_EQ(served->Wait(), 128 + SIGTERM);
}

// A scenario that names what simhost does not know is refused before anything starts: one error on
// standard error names the file and the line, and the exit status is 2.
TEST(SimhostScenario, AnUnknownNameRefusesTheRunWithFileAndLine)
{
    struct Case {
        const char* body;
        int line;
        const char* what;
    };
    const Case cases[] = {
        {"<Sim action=\"start\"/>\n  <Pushback time=\"3\"/>", 3, "Pushback: unknown element"},
        {"\n\n  <State name=\"LIGHT BEACON\" valeu=\"1\"/>", 4, "State: unknown attribute 'valeu'"},
        {"<AI key=\"a\" title=\"B738\"/>\n  <AIState time=\"5\" ai=\"a\" state=\"pushback\"/>", 3,
         "AIState: 'pushback' is no AI traffic state"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MachineRoot root;
        const std::string file = (root.Root() / "day.xml").string();
        std::ofstream(file) << "<Scenario duration=\"10\">\n  " << c.body << "\n</Scenario>\n";
        Process sim({kSimhost, "--scenario", file}, root.Path(), true, true);
        const std::string errors = sim.ReadAllErrors();
        EXPECT_EQ(sim.Wait(), 2);
        EXPECT_EQ(errors, "simhost: " + file + ":" + std::to_string(c.line) + ": " + c.what +
                              (std::string(c.what).find("state") != std::string::npos
                                   ? " (see simhost --help)"
                                   : "") +
                              " (the run does not start)\n");
        EXPECT_EQ(sim.ReadAll().find("listening at"), std::string::npos);
    }
}

// orvane reads its placement files before it connects, so a run without simulator shows what it makes of
// a user's file: the slips are logged with the file and the line, and a file that does not parse with
// the parser's reason and line.
TEST(OrvaneRun, SlipsInAPlacementFileAreLoggedWithFileAndLine)
{
    MachineRoot root;
    fs::create_directories(root.DataFolder() / "xml");
    std::ofstream(root.DataFolder() / "xml/Mine.xml") << "<VELK>\n"
                                                          "  <SimObject Name=\"Lamp\">\n"
                                                          "    <Placement Lat=\"48.1OO30\" Lon=\"11.5\"\n"
                                                          "               Alt=\"0#AGL\" Hdg=\"2a40\"/>\n"
                                                          "    <Model SimTitle=\"Lamp\"/>\n"
                                                          "    <Modell SimTitle=\"Lamp\"/>\n"
                                                          "  </SimObject>\n"
                                                          "</VELK>\n";
    std::ofstream(root.DataFolder() / "xml/Broken.xml") << "<VELK>\n  <SimObject Name=\"A\">\n</VELK>\n";
    Process orvane({kOrvane, "P3Dv4"}, root.Path(), false, false);
    EXPECT_EQ(orvane.Wait(), 1);
    const std::string log = root.Log();
    // The log file writes a backslash as two.
    const std::string mine = "'C:\\\\ProgramData\\\\Quorvath\\\\VELK\\\\xml\\\\Mine.xml'";
    for (const std::string& line :
         {"WARN VELK.XML : " + mine + " line 3: SimObject 'Lamp': Lat='48.1OO30' has text after its number! Read as 48.1.",
          "WARN VELK.XML : " + mine + " line 3: SimObject 'Lamp': Hdg='2a40' has text after its number! Read as 2.",
          "WARN VELK.XML : " + mine + " line 6: unknown element 'Modell' in 'SimObject' is ignored!",
          std::string("ERROR VELK.XML : Failed to load file "
                      "'C:\\\\ProgramData\\\\Quorvath\\\\VELK\\\\xml\\\\Broken.xml' (line 2: "
                      "XML_ERROR_MISMATCHED_ELEMENT")})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
}

// The example API client beside orvane and the simulator, the user aircraft on its stop at B22: a dock of
// the jetway it has just docked, and an undock of the one it has just undocked, say so, leave the jetway
// where it is and end with status 0.
TEST(ApiClientRun, DockOfADockedJetwayAndUndockOfAnUndockedOneMoveNothing)
{
    MachineRoot root;
    fs::copy(kSampleMachine, root.Root(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    auto sim = StartSimhost(root, {"--scenario", kFixtures + "/parked_at_b22.xml", "--module", kBrannet});
    Process orvane({kOrvane, "P3Dv4"}, root.Path(), false, false);
    ASSERT_TRUE(sim->ReadUntil("waiting for a client named like 'API client'"));
    const std::string jetway = "XVLK:GATE_B:22#1";
    Process client({kApiClient, "--timeout", "60", "select", "XVLK", "GATE_B", "22", "dock", jetway, "1L", "dock",
                    jetway, "1L", "undock", jetway, "undock", jetway},
                   root.Path(), true, false);
    // The simulator's timeline is read while the client runs, so that its pipe never fills and holds it.
    std::thread timeline([&sim] { sim->ReadAll(); });
    const std::string output = client.ReadAll();
    EXPECT_EQ(client.Wait(), 0) << output;
    timeline.join();
    EXPECT_EQ(sim->Wait(), 0);
    EXPECT_EQ(orvane.Wait(), 0);

    EXPECT_TRUE(InOrder(output, {"docked (3)", "is docked already at 1L: not moved", "undocked (5)",
                                 "is undocked already: not moved"}));
    // One trigger each way: the repeated commands sent none.
    size_t triggers = 0;
    for (size_t at = output.find("> JetwayTrigger"); at != std::string::npos; at = output.find("> JetwayTrigger", at + 1))
        ++triggers;
    EXPECT_EQ(triggers, 2u) << output;
}

// B22's jetways docking by themselves when the client comes: its first answer shows the rear jetway docking.
// The undock that follows asks the stand again, and again each second while the jetway docks, and undocks it
// once it is docked, instead of taking the first answer's "docking" as the jetway's state.
TEST(ApiClientRun, UndockOfAJetwayStillDockingWaitsUntilItIsDocked)
{
    MachineRoot root;
    fs::copy(kSampleMachine, root.Root(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    auto sim = StartSimhost(root, {"--scenario", kFixtures + "/docking_at_b22.xml", "--module", kBrannet});
    Process orvane({kOrvane, "P3Dv4"}, root.Path(), false, false);
    ASSERT_TRUE(sim->ReadUntil("waiting for a client named like 'API client'"));
    Process client({kApiClient, "--timeout", "60", "jetways", "XVLK", "GATE_B", "22", "undock", "XVLK:GATE_B:22#2"},
                   root.Path(), true, false);
    std::thread timeline([&sim] { sim->ReadAll(); });
    const std::string output = client.ReadAll();
    EXPECT_EQ(client.Wait(), 0) << output;
    timeline.join();
    EXPECT_EQ(sim->Wait(), 0);
    EXPECT_EQ(orvane.Wait(), 0);

    EXPECT_TRUE(InOrder(output, {"'B22 Jetway Rear' type H, docking", "> JetwayQuery XVLK GATE_B 22",
                                 "is docking: asking again each second until it settles",
                                 "'B22 Jetway Rear' type H, docked at 2L", "> JetwayTrigger operate jetway",
                                 "undocked (5)"}));
}

// B22's jetways undocking by themselves (the beacon came on, then went off with the brake released) when the
// client comes: its first answer shows the rear jetway undocking. The dock that follows asks the stand again
// each second while the jetway undocks, and docks it once it is undocked; a trigger sent while it undocks
// would find it moving and get no answer.
TEST(ApiClientRun, DockOfAJetwayStillUndockingWaitsUntilItIsUndocked)
{
    MachineRoot root;
    fs::copy(kSampleMachine, root.Root(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    auto sim = StartSimhost(root, {"--scenario", kFixtures + "/undocking_at_b22.xml", "--module", kBrannet});
    Process orvane({kOrvane, "P3Dv4"}, root.Path(), false, false);
    ASSERT_TRUE(sim->ReadUntil("waiting for a client named like 'API client'"));
    Process client({kApiClient, "--timeout", "60", "jetways", "XVLK", "GATE_B", "22", "dock", "XVLK:GATE_B:22#2", "2L"},
                   root.Path(), true, false);
    std::thread timeline([&sim] { sim->ReadAll(); });
    const std::string output = client.ReadAll();
    EXPECT_EQ(client.Wait(), 0) << output;
    timeline.join();
    EXPECT_EQ(sim->Wait(), 0);
    EXPECT_EQ(orvane.Wait(), 0);

    EXPECT_TRUE(InOrder(output, {"'B22 Jetway Rear' type H, undocking", "> JetwayQuery XVLK GATE_B 22",
                                 "is undocking: asking again each second until it settles",
                                 "'B22 Jetway Rear' type H, undocked", "> JetwayTrigger operate jetway",
                                 "docked (3)"}));
}

// As a newcomer meets it: the guide's stand B31 added to the machine with its lone jetway beside door 1L,
// the user aircraft parked on its stop. The jetway cannot reach door 2L, and VELK.log says so; after
// "Reload All!" and parking again it says so again.
TEST(OrvaneRun, TheGuidesStandOutOfReachSaysSoBeforeAndAfterReloadAll)
{
    MachineRoot root;
    fs::copy(kSampleMachine, root.Root(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    const std::string stand = guide::Replaced(guide::StandB31(), guide::kB31JetwayPlacement, guide::kB31JetwayAtDoor1L);
    ASSERT_FALSE(stand.empty());
    std::ofstream(root.Root() / guide::kB31File, std::ios::binary) << stand;
    auto sim = StartSimhost(root, {"--scenario", kFixtures + "/parked_at_b31_reload_all.xml", "--module", kBrannet});
    Process orvane({kOrvane, "P3Dv4"}, root.Path(), false, false);
    const std::string timeline = sim->ReadAll();
    EXPECT_EQ(sim->Wait(), 0);
    EXPECT_EQ(orvane.Wait(), 0);
    EXPECT_NE(timeline.find("add-on menu 'VELK 1.7.1' > 'Reload All!' chosen"), std::string::npos) << timeline;
    EXPECT_EQ(timeline.find("'VELK.JetwayAction.Start'"), std::string::npos) << "nothing docks";

    const std::string log = root.Log();
    const std::string line = "INFO VELK.FSLOOP : [JETWAY CONTROL SYSTEM] Jetway 'B31 Jetway' of stand XVLK GATE_B 31 "
                             "cannot reach door 2L of the user aircraft from where it stands (";
    EXPECT_TRUE(InOrder(log, {line, ">>> >>> >>> >>> RELOADING ALL <<< <<< <<< <<<", line})) << log;
    size_t lines = 0;
    for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++lines;
    EXPECT_EQ(lines, 2u) << log;
}

// simhost started without a module, as its command line allows: nothing answers orvane's reset of the
// jetways, so orvane places nothing, and VELK.log says so once, 10 s after the reset, with what to check.
// In real time: the 10 s are orvane's own clock's.
TEST(OrvaneRun, WithoutTheModuleTheLogSaysWhyNothingIsPlaced)
{
    MachineRoot root;
    fs::copy(kSampleMachine, root.Root(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    auto sim = StartSimhost(root, {"--scenario", kFixtures + "/parked_at_b22.xml", "--realtime", "--duration", "16"});
    Process orvane({kOrvane, "P3Dv4"}, root.Path(), false, false);
    const std::string timeline = sim->ReadAll();
    EXPECT_EQ(sim->Wait(), 0);
    EXPECT_EQ(orvane.Wait(), 0);

    EXPECT_NE(timeline.find("event 'VELK.JetwayAction.ResetAll' data 0 from 'Orvane VELK'"), std::string::npos)
        << timeline;
    EXPECT_EQ(timeline.find("created for 'Orvane VELK'"), std::string::npos) << timeline;
    const std::string log = root.Log();
    const std::string silent =
        "WARN VELK.FSLOOP : [SIMBUBBLE] The jetway module has not answered the reset of its jetways "
        "(\"VELK.JetwayAction.ResetAll\") within 10 s: no object is placed until it answers (\"VELK.ReloadAll\"). "
        "Is the module loaded by the simulator? Waiting for its answer...";
    const size_t first = log.find(silent);
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find(silent, first + 1), std::string::npos) << log;
    EXPECT_EQ(log.find("VELK.ReloadAll came after the WARN"), std::string::npos) << log;
}

// ---- Hostile clients beside a well-behaved one ----

// The test process's own connections go to the machine root's simulator while this lives.
class ConnectTo {
public:
    explicit ConnectTo(const std::string& root)
    {
        const char* old = std::getenv("VELK_MACHINE_ROOT");
        if (old) old_ = old;
        had_ = old != nullptr;
        setenv("VELK_MACHINE_ROOT", root.c_str(), 1);
    }
    ~ConnectTo()
    {
        if (had_) setenv("VELK_MACHINE_ROOT", old_.c_str(), 1);
        else unsetenv("VELK_MACHINE_ROOT");
    }

private:
    std::string old_;
    bool had_ = false;
};

using Clock = std::chrono::steady_clock;

// How long a wait for what must come (an answer, a registration, a line of the timeline) goes on in real
// time: a guard against a wait that never ends, not a pace, generous enough for a sanitizer build on two
// busy cores. How fast the answers come is measured by bench_api_flood.
constexpr int64_t kGuardMs = 60000;

int64_t MsSince(Clock::time_point t)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// An API client on its own connection: requests and their answers, handed over by dispatching.
class ApiConnection {
public:
    explicit ApiConnection(const std::string& name)
    {
        if (SimConnect_Open(&handle_, name.c_str(), nullptr, 0, nullptr, 0) != S_OK) return;
        client_ = std::make_unique<api_client::ApiClient>(handle_);
    }
    ~ApiConnection()
    {
        client_.reset();
        if (handle_) SimConnect_Close(handle_);
    }
    bool Register()
    {
        if (!client_ || !client_->Register()) return false;
        const Clock::time_point start = Clock::now();
        while (!client_->Registered() && MsSince(start) < kGuardMs) Dispatch();
        return client_->Registered() && client_->MissingAreas().empty();
    }
    api_client::ApiClient& Client() { return *client_; }
    HANDLE Handle() const { return handle_; }
    // Every message the connection delivers is handed to the observer too, after the API client has seen it.
    void Observe(std::function<void(const SIMCONNECT_RECV&, DWORD)> observer) { observer_ = std::move(observer); }

    void Dispatch()
    {
        SimConnect_CallDispatch(
            handle_,
            [](SIMCONNECT_RECV* message, DWORD size, void* context) {
                auto* self = static_cast<ApiConnection*>(context);
                if (message->dwID == SIMCONNECT_RECV_ID_SYSTEM_STATE &&
                    reinterpret_cast<const SIMCONNECT_RECV_SYSTEM_STATE*>(message)->dwRequestID == kSyncRequest)
                    self->synced_ = true;
                self->client_->HandleMessage(message, size);
                if (self->observer_) self->observer_(*message, size);
            },
            this);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Returns once the simulator has handled every call this connection made before (they are handled in
    // order): the calls are sent without waiting for them.
    bool Sync()
    {
        synced_ = false;
        if (SimConnect_RequestSystemState(handle_, kSyncRequest, "Sim") != S_OK) return false;
        const Clock::time_point start = Clock::now();
        while (!synced_ && MsSince(start) < 60000) Dispatch();
        return synced_;
    }
    // The first answer of the kind (and for which mine holds) that arrives within limitMs; none when none
    // does.
    std::optional<api_client::Answer> Await(api_client::Answer::Kind kind, int64_t limitMs,
                                            bool (*mine)(const api_client::Answer&) = nullptr)
    {
        const Clock::time_point start = Clock::now();
        api_client::Answer answer;
        while (MsSince(start) < limitMs) {
            Dispatch();
            while (client_->TakeAnswer(answer))
                if (answer.kind == kind && (!mine || mine(answer))) return answer;
        }
        return std::nullopt;
    }
    void Forget()
    {
        Dispatch();
        api_client::Answer answer;
        while (client_->TakeAnswer(answer)) {
        }
        std::string error;
        while (client_->TakeError(error)) {
        }
    }

private:
    static constexpr DWORD kSyncRequest = 4711;
    HANDLE handle_ = nullptr;
    std::unique_ptr<api_client::ApiClient> client_;
    bool synced_ = false;
    std::function<void(const SIMCONNECT_RECV&, DWORD)> observer_;
};

// The statuses of the trigger answers for the jetway, up to the one that ends its job (or none within
// limitMs).
std::vector<uint32_t> TriggerStatusesUntilItsEnd(ApiConnection& api, uint32_t jetway, int64_t limitMs)
{
    std::vector<uint32_t> seen;
    const Clock::time_point start = Clock::now();
    while (MsSince(start) < limitMs) {
        const auto answer = api.Await(api_client::Answer::Kind::TriggerStatus, limitMs - MsSince(start));
        if (!answer) break;
        if (answer->status.jetwayId != jetway) continue;
        seen.push_back(answer->status.status);
        if (answer->status.status != api_wire::kTriggerAiDocking && answer->status.status != api_wire::kTriggerAiUndocking)
            break;
    }
    return seen;
}

// Random records into the API areas, each with a request event, as fast as the connection takes them.
// Every tenth request is a removal (JetwayInform mode 3) that names one of the placed jetways, whose ids
// any query hands out.
void SendRandomRecords(ApiConnection& hostile, std::mt19937& random, int count, const std::vector<uint32_t>& placedIds)
{
    static const char* const kRequests[] = {"VELK.JetwayQuery",  "VELK.JetwayTrigger",   "VELK.JetwayInform",
                                            "VELK.StandInform",  "VELK.JetwayMassQuery", "VELK.StandInform.Lite"};
    std::vector<uint8_t> record(api_wire::kRecordSize);
    for (int i = 0; i < count; ++i) {
        if (i % 10 == 5 && !placedIds.empty()) {
            api_wire::JetwayInformRequest removal;
            removal.mode = api_wire::kInformRemove;
            removal.jetwayId = placedIds[static_cast<size_t>(i / 10) % placedIds.size()];
            hostile.Client().JetwayInform(removal);
            continue;
        }
        for (uint8_t& byte : record) byte = static_cast<uint8_t>(random());
        const char* event = kRequests[random() % std::size(kRequests)];
        if (std::string(event) == "VELK.StandInform.Lite") hostile.Client().WriteLiteArea(record.data(), api_wire::kLiteSize);
        else hostile.Client().WriteRequestArea(record.data(), record.size());
        hostile.Client().SendRequestEvent(event);
        if (i % 200 == 0) hostile.Forget();
    }
}

// orvane's own client events with random data: menus, reloads, job reports of the module.
void SendEventStorm(HANDLE hostile, std::mt19937& random, int count)
{
    static const char* const kEvents[] = {
        "VELK.ShowMainMenu",          "VELK.ShowSubMenu",
        "VELK.ShowJetwayMenu",        "VELK.ShowJetwayMenuStandOps",
        "VELK.ShowStandsMenu",        "VELK.ReloadAll",
        "VELK.JetwayAction.Done",     "VELK.JetwayAction.Intermediate",
        "VELK.JetwayAction.DataReceived", "VELK.JetwayAction.ImmediateStop",
        "VELK.JetwayAction.AcftLVarsResponse"};
    constexpr DWORD kFirst = 500;
    for (DWORD i = 0; i < std::size(kEvents); ++i) SimConnect_MapClientEventToSimEvent(hostile, kFirst + i, kEvents[i]);
    for (int i = 0; i < count; ++i)
        SimConnect_TransmitClientEvent(hostile, SIMCONNECT_OBJECT_ID_USER,
                                       kFirst + static_cast<DWORD>(random() % std::size(kEvents)),
                                       static_cast<DWORD>(random()), SIMCONNECT_GROUP_PRIORITY_HIGHEST,
                                       SIMCONNECT_EVENT_FLAG_GROUPID_IS_PRIORITY);
}

// orvane over the sample airport, the aircraft parked at B22. One client writes 20,000 random records into
// the API areas (one in ten a removal of one of B22's jetways) and then sends 5,000 of orvane's own events
// with random data; a well-behaved client beside it asks for XVLK's stands all the while. Each of its
// requests is answered, its own answers with XVLK's whole list, and exactly once the flood is over; the
// menus and the stands are quiet 2 s after orvane has handled the flood; orvane's log grows by no more lines
// than the limiter's room in the windows the flood spans, each one line with its time stamp and nothing but
// printable bytes. (How fast the answers come under the flood is bench_api_flood's.)
TEST(OrvaneHostileClients, AFloodOfRecordsAndEventsLeavesTheLogShortAndTheOtherClientServed)
{
    MachineRoot root;
    fs::copy(kSampleMachine, root.Root(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    const fs::path timelineFile = root.Root() / "timeline.txt";
    Process sim({kSimhost, "--scenario", kFixtures + "/parked_at_b22_until_stopped.xml", "--module", kBrannet, "--realtime"}, root.Path(), false, false,
                timelineFile.string());
    const auto timeline = [&] { return ReadFile(timelineFile); };
    const auto waitFor = [&](const std::string& text, int64_t limitMs) {
        const Clock::time_point start = Clock::now();
        while (timeline().find(text) == std::string::npos && MsSince(start) < limitMs)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return timeline().find(text) != std::string::npos;
    };
    ASSERT_TRUE(waitFor("listening at", kGuardMs)) << timeline();
    Process orvane({kOrvane, "P3Dv4"}, root.Path(), false, false);
    ASSERT_TRUE(waitFor("simulation started", 60000)) << timeline();

    ConnectTo connect(root.Path());
    ApiConnection good("Well-behaved API client");
    ASSERT_TRUE(good.Register());
    // orvane has placed the airport around the aircraft: the first list of XVLK's stands that is not empty
    // names all seven stands with jetways, and B22 has its two jetways.
    api_wire::JetwayQueryRequest query;
    query.stand = {"XVLK", "GATE_B", 22};
    query.latitude = 48.099968;
    query.longitude = 11.5046;
    query.altitudeFeet = 1660.2;
    std::vector<api_wire::MassEntry> xvlk;
    uint32_t b22Jetways = 0;
    std::vector<uint32_t> b22Ids;
    const Clock::time_point asking = Clock::now();
    while ((xvlk.empty() || b22Jetways != 2) && MsSince(asking) < kGuardMs) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        good.Forget();
        if (xvlk.empty()) {
            ASSERT_TRUE(good.Client().MassQuery({"XVLK"}));
            const auto stands = good.Await(api_client::Answer::Kind::MassResponse, kGuardMs);
            ASSERT_TRUE(stands.has_value());
            xvlk = stands->stands.entries;
        }
        ASSERT_TRUE(good.Client().JetwayQuery(query));
        const auto jetways = good.Await(api_client::Answer::Kind::JetwayResponse, kGuardMs);
        ASSERT_TRUE(jetways.has_value());
        b22Jetways = jetways->jetways.count;
        b22Ids.clear();
        for (uint32_t i = 0; i < jetways->jetways.count && i < jetways->jetways.ids.size(); ++i)
            b22Ids.push_back(jetways->jetways.ids[i]);
    }
    ASSERT_EQ(xvlk.size(), 7u) << "the first list that is not empty is the whole airport";
    ASSERT_EQ(b22Jetways, 2u);
    const size_t logLinesBefore = Lines(root.Log()).size();

    ApiConnection hostile("Hostile client");
    ASSERT_TRUE(hostile.Register());
    std::atomic<int> phase{0};  // 1 records, 2 events, 3 done
    std::atomic<size_t> logLinesAfterRecords{0};
    std::thread flood([&] {
        std::mt19937 random(26);
        phase = 1;
        SendRandomRecords(hostile, random, 20000, b22Ids);
        hostile.Sync();
        logLinesAfterRecords = Lines(root.Log()).size();
        phase = 2;
        SendEventStorm(hostile.Handle(), random, 5000);
        hostile.Sync();
        phase = 3;
    });

    // Answered throughout: its own answer (XVLK's, which no random record asks for), unless a random record
    // overwrote its request before orvane read it; then the answer read that record.
    const auto ownAnswer = [](const api_client::Answer& a) { return a.stands.icao == "XVLK"; };
    int asked = 0, own = 0;
    while (phase != 3) {
        good.Forget();
        ASSERT_TRUE(good.Client().MassQuery({"XVLK"}));
        const auto answer = good.Await(api_client::Answer::Kind::MassResponse, kGuardMs,
                                       phase == 2 ? +ownAnswer : nullptr);
        ASSERT_TRUE(answer.has_value()) << "no answer in phase " << phase << " after " << asked << " requests";
        ++asked;
        if (ownAnswer(*answer)) {
            EXPECT_EQ(answer->stands.entries, xvlk);
            ++own;
        }
    }
    flood.join();
    EXPECT_GT(own, 0) << asked << " requests";

    // orvane has handled the whole flood once it answers a request sent after it (the simulator hands it
    // the calls in their order). Settled within 2 s: from then on no menu opens or closes and no object is
    // made or removed.
    good.Forget();
    ASSERT_TRUE(good.Client().MassQuery({"XVLK"}));
    ASSERT_TRUE(good.Await(api_client::Answer::Kind::MassResponse, kGuardMs, +ownAnswer).has_value());
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));
    const size_t settledAt = timeline().size();
    for (int i = 0; i < 5; ++i) {
        good.Forget();
        ASSERT_TRUE(good.Client().MassQuery({"XVLK"}));
        const auto answer = good.Await(api_client::Answer::Kind::MassResponse, kGuardMs);
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer->stands.icao, "XVLK");
        EXPECT_EQ(answer->stands.entries, xvlk);
    }
    good.Forget();
    ASSERT_TRUE(good.Client().JetwayQuery(query));
    const auto jetways = good.Await(api_client::Answer::Kind::JetwayResponse, kGuardMs);
    ASSERT_TRUE(jetways.has_value());
    EXPECT_EQ(jetways->jetways.count, 2u) << "B22's two jetways";
    const std::string after = timeline().substr(settledAt);
    for (const char* busy : {"] menu '", "created for 'Orvane VELK'", "removed by 'Orvane VELK'"})
        EXPECT_EQ(after.find(busy), std::string::npos) << busy << "\n" << after.substr(0, 4000);

    sim.Signal(SIGTERM);
    sim.Wait();
    EXPECT_EQ(orvane.Wait(), 0);

    const std::string log = root.Log();
    const std::vector<std::string> lines = Lines(log);
    // However many records come, the peers' limiter holds the lines to its room a window (256 texts in 10 s
    // of the log's clock, a count line for each text that repeated, one line for the texts left out) and a
    // few of orvane's own. The flood lasts as long as the machine takes: the lines allowed grow with the
    // windows it spans, not with the records.
    const auto allowance = [&lines](size_t from, size_t to) {
        const auto windows = static_cast<size_t>(StampSpanMs(lines, from, to) / 10000 + 2);
        return windows * (2 * 256 + 1);
    };
    EXPECT_LE(logLinesAfterRecords - logLinesBefore, allowance(logLinesBefore, logLinesAfterRecords))
        << "lines for 20,000 random records, over " << StampSpanMs(lines, logLinesBefore, logLinesAfterRecords)
        << " ms";
    EXPECT_LE(lines.size() - logLinesBefore, allowance(logLinesBefore, lines.size()))
        << "lines for the whole flood, over " << StampSpanMs(lines, logLinesBefore, lines.size()) << " ms";
    const std::regex stamped(R"(\[\d\d:\d\d:\d\d\.\d\d\d\] (DEBUG|INFO|WARN|ERROR|FATAL) \S* ?: .*)");
    size_t unstamped = 0, rawBytes = 0;
    for (const std::string& line : lines) {
        if (!std::regex_match(line, stamped)) ++unstamped;
        for (const char c : line) rawBytes += (c < 0x20 || c > 0x7E) ? 1 : 0;
    }
    EXPECT_EQ(unstamped, 0u);
    EXPECT_EQ(rawBytes, 0u);
    EXPECT_NE(log.find("... repeated"), std::string::npos) << "the limiter counted the repeats";
    // 2,000 removals of B22's jetways: each id named once a window (10 s of the log's clock), the rest
    // counted. The flood lasts as long as the machine takes: k namings of an id lie in k windows, so they
    // span at least (k - 2) windows.
    const std::regex removal(R"(\[(\d\d):(\d\d):(\d\d)\.(\d\d\d)\] .*Jetway \[(\d+)\] is no jetway a client registered: nothing removed$)");
    struct Namings {
        size_t count = 0;
        int64_t firstMs = 0, lastMs = 0;
    };
    std::map<std::string, Namings> removals;
    int64_t dayMs = 0, previousMs = 0;
    for (const std::string& line : lines) {
        std::smatch m;
        if (!std::regex_match(line, m, removal)) continue;
        int64_t ms = ((std::stoll(m[1]) * 60 + std::stoll(m[2])) * 60 + std::stoll(m[3])) * 1000 + std::stoll(m[4]);
        if (ms + dayMs < previousMs) dayMs += 86400000;  // past midnight
        ms += dayMs;
        previousMs = ms;
        Namings& n = removals[m[5]];
        if (n.count++ == 0) n.firstMs = ms;
        n.lastMs = ms;
    }
    EXPECT_GE(removals.size(), 1u);
    EXPECT_LE(removals.size(), b22Ids.size()) << "only B22's ids are removed";
    for (const auto& [id, n] : removals)
        EXPECT_LE(n.count, 2 + static_cast<size_t>((n.lastMs - n.firstMs) / 10000)) << "jetway " << id;
    EXPECT_NE(LastLine(log).find("INFO  : Terminate VELK."), std::string::npos);
}

// A client of XVLK's stands from orvane's start, as docs/api.md ("When orvane is ready") has it: connected
// before orvane (its subscriptions refused), it connects again until orvane's areas are there, then asks for
// the stand list again and again while orvane places the airport beside simhost in real time. The first
// list that is not empty names all seven stands with jetways, and its guidance stands are all of them.
TEST(OrvaneApi, TheFirstStandListThatIsNotEmptyIsTheWholeAirport)
{
    MachineRoot root;
    fs::copy(kSampleMachine, root.Root(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    const fs::path timelineFile = root.Root() / "timeline.txt";
    Process sim({kSimhost, "--scenario", kFixtures + "/parked_at_b22_until_stopped.xml", "--module", kBrannet,
                 "--realtime"},
                root.Path(), false, false, timelineFile.string());
    const Clock::time_point started = Clock::now();
    while (ReadFile(timelineFile).find("listening at") == std::string::npos && MsSince(started) < kGuardMs)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ConnectTo connect(root.Path());
    {
        ApiConnection early("Stand list client");
        EXPECT_FALSE(early.Register()) << "the areas are there before orvane";
    }
    Process orvane({kOrvane, "P3Dv4"}, root.Path(), false, false);
    std::optional<ApiConnection> api;
    for (const Clock::time_point connecting = Clock::now(); MsSince(connecting) < kGuardMs;) {
        api.emplace("Stand list client");
        if (api->Register()) break;
        api.reset();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(api.has_value()) << "orvane's areas never came";

    const auto ask = [&api] {
        api->Forget();
        EXPECT_TRUE(api->Client().MassQuery({"XVLK"}));
        return api->Await(api_client::Answer::Kind::MassResponse, kGuardMs);
    };
    std::optional<api_client::Answer> first;
    int empty = 0;
    for (const Clock::time_point asking = Clock::now(); !first && MsSince(asking) < kGuardMs;) {
        const auto answer = ask();
        ASSERT_TRUE(answer.has_value());
        if (answer->stands.entries.empty() && answer->guidanceStands.entries.empty()) ++empty;
        else first = answer;
    }
    ASSERT_TRUE(first.has_value()) << "no stand listed";
    EXPECT_GT(empty, 0) << "asked only after the airport was placed";
    EXPECT_EQ(first->stands.entries.size(), 7u) << api_client::Describe(*first);
    const auto later = ask();
    ASSERT_TRUE(later.has_value());
    EXPECT_EQ(first->stands.entries, later->stands.entries) << api_client::Describe(*later);
    EXPECT_EQ(first->guidanceStands.entries, later->guidanceStands.entries) << api_client::Describe(*later);

    api.reset();
    sim.Signal(SIGTERM);
    sim.Wait();
    EXPECT_EQ(orvane.Wait(), 0);
}

// ---- The user's jetways and the aircraft's doors ----

// simhost's timeline written to a file beside the machine root while orvane runs; the file is read as it grows.
struct TimelineFile {
    explicit TimelineFile(const MachineRoot& root) : path(root.Root() / "timeline.txt") {}
    std::string Text() const { return ReadFile(path); }
    fs::path path;
};

// A client of this test's own (the example client sends no door data): B22 selected, its front jetway docked
// at 1L through the API, then asked to move with a door that is good numbers on the other side of the
// world (-48.1, -11.5), which the solver cannot reach. The docked jetway undocks as its first answer says,
// moved by the module from where it docked (the module takes the job and does not hand it back at once),
// and its slot shows it undocked with no door.
TEST(OrvaneUserJetways, ADockedJetwayGivenAFarDoorUndocks)
{
    MachineRoot root;
    fs::copy(kSampleMachine, root.Root(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    TimelineFile timeline(root);
    Process sim({kSimhost, "--scenario", kFixtures + "/parked_at_b22.xml", "--module", kBrannet}, root.Path(), false,
                true, timeline.path.string());
    const auto waitFor = [&](const std::string& text) {
        const Clock::time_point start = Clock::now();
        while (timeline.Text().find(text) == std::string::npos && MsSince(start) < 60000)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return timeline.Text().find(text) != std::string::npos;
    };
    ASSERT_TRUE(waitFor("listening at")) << timeline.Text();
    Process orvane({kOrvane, "P3Dv4"}, root.Path(), false, false);
    ASSERT_TRUE(waitFor("waiting for a client named like 'API client'")) << timeline.Text();

    ConnectTo connect(root.Path());
    ApiConnection api("Far door API client");
    ASSERT_TRUE(api.Register());
    ASSERT_TRUE(api.Client().StandInform({api_wire::kStandSelect, {"XVLK", "GATE_B", 22}}));
    const auto selected = api.Await(api_client::Answer::Kind::StandStatus, 60000);
    ASSERT_TRUE(selected.has_value());
    ASSERT_EQ(selected->status.status, api_wire::kStandSelected);

    api_wire::JetwayQueryRequest query;
    query.stand = {"XVLK", "GATE_B", 22};
    query.latitude = 48.099968;
    query.longitude = 11.5046;
    query.altitudeFeet = 1660.2;
    const auto ask = [&]() -> std::optional<api_wire::JetwayResponse> {
        api.Forget();
        if (!api.Client().JetwayQuery(query)) return std::nullopt;
        const auto answer = api.Await(api_client::Answer::Kind::JetwayResponse, kGuardMs);
        if (!answer) return std::nullopt;
        return answer->jetways;
    };
    // The selection makes the stand's jetways anew: asked until the front slot shows an undocked jetway.
    uint32_t front = 0;
    for (const Clock::time_point asking = Clock::now(); front == 0 && MsSince(asking) < 60000;) {
        const auto b22 = ask();
        if (b22 && b22->count == 2 && b22->states[0] == api_wire::kSlotUndocked) front = b22->ids[0];
    }
    ASSERT_NE(front, 0u);

    const auto trigger = [&](const std::vector<double>& door) {
        api_wire::JetwayTriggerRequest request;
        request.jetwayId = front;
        request.door = "1L";
        request.overrideDoor = !door.empty();
        for (size_t i = 0; i < door.size() && i < request.doorData.size(); ++i) request.doorData[i] = door[i];
        api.Forget();
        EXPECT_TRUE(api.Client().JetwayTrigger(request));
    };
    // The statuses of the front jetway's trigger up to the one that ends the job (or none within 60 s).
    const auto statuses = [&]() { return TriggerStatusesUntilItsEnd(api, front, 60000); };
    trigger({});
    ASSERT_EQ(statuses(), (std::vector<uint32_t>{api_wire::kTriggerAiDocking, api_wire::kTriggerDocked}));
    auto b22 = ask();
    ASSERT_TRUE(b22.has_value());
    EXPECT_EQ(b22->states[0], api_wire::kSlotDocked);
    EXPECT_EQ(api_wire::DoorName(b22->doors[0]), "1L");

    trigger({-48.1, -11.5, 1660.2, 2.0, 0.0, 0.0, 0.0, 0.0});
    EXPECT_EQ(statuses(), (std::vector<uint32_t>{api_wire::kTriggerAiUndocking, api_wire::kTriggerUndocked}));
    b22 = ask();
    ASSERT_TRUE(b22.has_value());
    EXPECT_EQ(b22->states[0], api_wire::kSlotUndocked);
    EXPECT_EQ(api_wire::DoorName(b22->doors[0]), "");

    sim.Signal(SIGTERM);
    const std::string errors = sim.ReadAllErrors();
    sim.Wait();
    EXPECT_EQ(orvane.Wait(), 0);
    EXPECT_EQ(errors.find("refused"), std::string::npos) << errors;
    // The undocking took the module its time: its Done came well after its Start.
    const std::string text = timeline.Text();
    const std::regex job(R"(\[ *([0-9.]+)\] event 'VELK\.JetwayAction\.(Start|Done)' data )" + std::to_string(front) +
                         R"(\d from)");
    std::vector<double> times;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), job); it != std::sregex_iterator(); ++it)
        times.push_back(std::stod((*it)[1]));
    ASSERT_EQ(times.size(), 4u) << "two jobs, each started and done";
    EXPECT_GT(times[3] - times[2], 10.0) << "the undocking's Start at " << times[2] << " s, its Done at " << times[3];
    const std::string log = root.Log();
    EXPECT_NE(log.find("[JETWAY JOB] Jetway 'B22 Jetway Front' [" + std::to_string(front) +
                       "] undocking from door 1L of the user aircraft"),
              std::string::npos)
        << log;
}

// The pilot switches the beacon on while B22's jetways dock by themselves (both moving), and either off again
// and on to leave once they are docked, or leaves it on. Each jetway's docking runs to its end, a later check
// of the aircraft's state undocks it, and the aircraft leaves with no jetway at its doors: per jetway, one
// docking and then one undocking, each started and done (timeline), and named in that order in VELK.log.
TEST(OrvaneUserJetways, TheBeaconOnWhileTheJetwaysDockUndocksThemOnceDocked)
{
    for (const char* scenario : {"beacon_on_off_on_at_b22.xml", "beacon_on_while_docking_at_b22.xml"}) {
        SCOPED_TRACE(scenario);
        MachineRoot root;
        fs::copy(kSampleMachine, root.Root(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        auto sim = StartSimhost(root, {"--scenario", kFixtures + "/" + scenario, "--module", kBrannet});
        Process orvane({kOrvane, "P3Dv4"}, root.Path(), false, false);
        const std::string timeline = sim->ReadAll();
        EXPECT_EQ(sim->Wait(), 0);
        EXPECT_EQ(orvane.Wait(), 0);

        // Each jetway's job events in order ('S' start, 'D' done) and the time of its last one.
        std::map<uint32_t, std::string> jobs;
        double last = 0.0;
        const std::regex job(R"(\[ *([0-9.]+)\] event 'VELK\.JetwayAction\.(Start|Done)' data (\d+) from)");
        for (auto it = std::sregex_iterator(timeline.begin(), timeline.end(), job); it != std::sregex_iterator(); ++it) {
            jobs[static_cast<uint32_t>(std::stoul((*it)[3]) / 10)] += (*it)[2] == "Start" ? 'S' : 'D';
            last = std::stod((*it)[1]);
        }
        EXPECT_EQ(jobs.size(), 2u) << "B22's two jetways";
        for (const auto& [id, events] : jobs) EXPECT_EQ(events, "SDSD") << "jetway " << id;
        const std::regex brake(R"(\[ *([0-9.]+)\] user aircraft: BRAKE PARKING INDICATOR = 0)");
        std::smatch released;
        EXPECT_TRUE(std::regex_search(timeline, released, brake));
        if (!released.empty()) {
            EXPECT_LT(last, std::stod(released[1])) << "the last job ends before the aircraft leaves";
        }

        const std::string log = root.Log();
        for (const auto& [id, events] : jobs) {
            std::vector<std::string> lines;
            const std::string named = "' [" + std::to_string(id) + "] ";
            for (const std::string& line : Lines(log))
                if (const size_t at = line.find("[JETWAY JOB] Jetway '"); at != std::string::npos &&
                                                                         line.find(named) != std::string::npos)
                    lines.push_back(line.substr(at));
            EXPECT_EQ(lines.size(), 2u) << ::testing::PrintToString(lines);
            if (lines.size() != 2) continue;
            EXPECT_NE(lines[0].find("] docking to door "), std::string::npos) << lines[0];
            EXPECT_NE(lines[1].find("] undocking from door "), std::string::npos) << lines[1];
        }
    }
}

// ---- Every job ends, once ----

// A day of simhost (fast, in lock-step with its clients) and orvane over a copy of the sample machine: the
// timeline goes to a file read as it grows, and the test's own connections go to this machine root.
class JobDay {
public:
    explicit JobDay(const std::string& scenario, bool withModule = true) : timeline_(root_)
    {
        fs::copy(kSampleMachine, root_.Root(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        std::vector<std::string> argv = {kSimhost, "--scenario", kFixtures + "/" + scenario};
        if (withModule) argv.insert(argv.end(), {"--module", kBrannet});
        sim_ = std::make_unique<Process>(argv, root_.Path(), false, false, timeline_.path.string());
    }

    // orvane, once simhost listens.
    bool StartOrvane()
    {
        if (!WaitFor("listening at", kGuardMs)) return false;
        orvane_ = std::make_unique<Process>(std::vector<std::string>{kOrvane, "P3Dv4"}, root_.Path(), false, false);
        return orvane_->Started();
    }
    // Whether the text has come in the timeline within limitMs of real time; meanwhile (a client's dispatch,
    // so that the simulator need not wait for it) runs between the looks.
    bool WaitFor(const std::string& text, int64_t limitMs = 120000, const std::function<void()>& meanwhile = {}) const
    {
        const Clock::time_point start = Clock::now();
        while (timeline_.Text().find(text) == std::string::npos && MsSince(start) < limitMs) {
            const Clock::time_point looked = Clock::now();
            do {
                if (meanwhile) meanwhile();
                else std::this_thread::sleep_for(std::chrono::milliseconds(20));
            } while (MsSince(looked) < 20);
        }
        return timeline_.Text().find(text) != std::string::npos;
    }
    // Waits for the end of the day: simhost's exit status, then orvane's.
    std::pair<int, int> End()
    {
        const int sim = sim_->Wait();
        return {sim, orvane_ ? orvane_->Wait() : -1};
    }
    std::string Timeline() const { return timeline_.Text(); }
    std::string Log() const { return root_.Log(); }

private:
    MachineRoot root_;
    ConnectTo connect_{root_.Path()};
    TimelineFile timeline_;
    std::unique_ptr<Process> sim_;
    std::unique_ptr<Process> orvane_;
};

// The test's own client, in lock-step with the simulator: an API client that also hears the jobs orvane
// starts at the module and orvane's resets of it, counts the simulator's 6Hz ticks when asked, and sends the
// module's events itself, as any client can.
class LockStepClient {
public:
    explicit LockStepClient(const std::string& name) : api_(name)
    {
        api_.Observe([this](const SIMCONNECT_RECV& message, DWORD size) { Note(message, size); });
    }
    bool Register() { return api_.Register() && RegisterEvents(); }
    // The module's events alone: orvane need not be there.
    bool RegisterEvents()
    {
        const HANDLE h = api_.Handle();
        if (!h) return false;
        for (const auto& [id, name] : kEvents)
            if (FAILED(SimConnect_MapClientEventToSimEvent(h, id, name))) return false;
        for (const DWORD heard : {kStart, kResetAll, kDone})
            if (FAILED(SimConnect_AddClientEventToNotificationGroup(h, kGroup, heard, FALSE))) return false;
        return SUCCEEDED(SimConnect_SetNotificationGroupPriority(h, kGroup, SIMCONNECT_GROUP_PRIORITY_HIGHEST)) &&
               api_.Sync();
    }
    ApiConnection& Api() { return api_; }

    // The data of the first event of that name ("VELK.JetwayAction.Start", "VELK.JetwayAction.ResetAll" or
    // "VELK.JetwayAction.Done") heard and not yet taken for which which holds; those before it are passed over.
    std::optional<DWORD> Await(const std::string& name, const std::function<bool(DWORD)>& which, int64_t limitMs)
    {
        const Clock::time_point start = Clock::now();
        while (MsSince(start) < limitMs) {
            while (!heard_.empty()) {
                const auto [event, data] = heard_.front();
                heard_.pop_front();
                if (event == name && which(data)) return data;
            }
            api_.Dispatch();
        }
        return std::nullopt;
    }
    // Returns after count of the simulator's 6Hz ticks (six a simulated second).
    bool AwaitTicks(int count)
    {
        ticks_ = 0;
        if (FAILED(SimConnect_SubscribeToSystemEvent(api_.Handle(), kTick, "6Hz"))) return false;
        const Clock::time_point start = Clock::now();
        while (ticks_ < count && MsSince(start) < 60000) api_.Dispatch();
        SimConnect_UnsubscribeFromSystemEvent(api_.Handle(), kTick);
        return ticks_ >= count;
    }
    // Creates an object of the title in the simulator; its id once the simulator has given it.
    std::optional<DWORD> CreateObject(const std::string& title, const SIMCONNECT_DATA_INITPOSITION& position)
    {
        created_.reset();
        if (FAILED(SimConnect_AICreateSimulatedObject(api_.Handle(), title.c_str(), position, kCreateRequest)))
            return std::nullopt;
        const Clock::time_point start = Clock::now();
        while (!created_ && MsSince(start) < kGuardMs) api_.Dispatch();
        return created_;
    }
    // One of the events of kEvents, to the user object at the highest priority.
    bool Send(const std::string& name, DWORD data)
    {
        for (const auto& [id, event] : kEvents)
            if (name == event)
                return SUCCEEDED(SimConnect_TransmitClientEvent(api_.Handle(), SIMCONNECT_OBJECT_ID_USER, id, data,
                                                                SIMCONNECT_GROUP_PRIORITY_HIGHEST,
                                                                SIMCONNECT_EVENT_FLAG_GROUPID_IS_PRIORITY));
        return false;
    }
    // The statuses of the trigger answers for the jetway, up to the one that ends its job (or none within
    // limitMs).
    std::vector<uint32_t> TriggerStatuses(uint32_t jetway, int64_t limitMs = 60000)
    {
        return TriggerStatusesUntilItsEnd(api_, jetway, limitMs);
    }

private:
    static constexpr DWORD kGroup = 0x5150;
    static constexpr DWORD kTick = 0x5190;
    static constexpr DWORD kCreateRequest = 0x5180;
    static constexpr DWORD kStart = 0x5101, kResetAll = 0x5102, kDone = 0x5103, kReloadAll = 0x5104;
    static constexpr std::pair<DWORD, const char*> kEvents[] = {{kStart, "VELK.JetwayAction.Start"},
                                                                {kResetAll, "VELK.JetwayAction.ResetAll"},
                                                                {kDone, "VELK.JetwayAction.Done"},
                                                                {kReloadAll, "VELK.ReloadAll"}};

    void Note(const SIMCONNECT_RECV& message, DWORD size)
    {
        if (message.dwID == SIMCONNECT_RECV_ID_ASSIGNED_OBJECT_ID && size >= sizeof(SIMCONNECT_RECV_ASSIGNED_OBJECT_ID)) {
            const auto& assigned = static_cast<const SIMCONNECT_RECV_ASSIGNED_OBJECT_ID&>(message);
            if (assigned.dwRequestID == kCreateRequest) created_ = assigned.dwObjectID;
            return;
        }
        if (message.dwID != SIMCONNECT_RECV_ID_EVENT || size < sizeof(SIMCONNECT_RECV_EVENT)) return;
        const auto& event = static_cast<const SIMCONNECT_RECV_EVENT&>(message);
        if (event.uEventID == kTick) ++ticks_;
        for (const auto& [id, name] : kEvents)
            if (event.uEventID == id) heard_.emplace_back(name, event.dwData);
    }

    ApiConnection api_;
    std::deque<std::pair<std::string, DWORD>> heard_;
    int ticks_ = 0;
    std::optional<DWORD> created_;
};

// A client's own jetway where B23's first jetway stands (B23 is none of the user's), registered under the id;
// the status of the answer.
uint32_t RegisterAtB23(ApiConnection& api, uint32_t id)
{
    api_wire::JetwayInformRequest registration;
    registration.mode = api_wire::kInformRegister;
    registration.jetwayId = id;
    registration.latitude = 48.10030;
    registration.longitude = 11.50585;
    registration.altitudeFeet = 1650.0;
    registration.heading = 335.0;
    registration.stand = {"XVLK", "GATE_B", 23};
    registration.multiIndex = 1;
    registration.simTitle = "Quorvath_VELK_JetwayH";
    registration.doorTargets = {5, 55, 50, 10};
    api.Forget();
    if (!api.Client().JetwayInform(registration)) return 0xFFFFFFFFu;
    const auto registered = api.Await(api_client::Answer::Kind::InformStatus, kGuardMs);
    return registered && registered->status.jetwayId == id ? registered->status.status : 0xFFFFFFFFu;
}

// The docking of a client's jetway registered at B23 (RegisterAtB23) to a door the client gives itself: where
// door 1L of an A320 on B23's stop would be.
api_wire::JetwayTriggerRequest DockAtB23(uint32_t id)
{
    api_wire::JetwayTriggerRequest trigger;
    trigger.jetwayId = id;
    trigger.own = true;
    trigger.door = "B23 1L";
    trigger.overrideDoor = true;
    trigger.doorData = {48.10008456, 11.50597458, 1661.2, 1.85, 0.0, 0.0, 4.0, 4.0};
    return trigger;
}

api_wire::JetwayQueryRequest B22Query()
{
    api_wire::JetwayQueryRequest query;
    query.stand = {"XVLK", "GATE_B", 22};
    query.latitude = 48.099968;
    query.longitude = 11.5046;
    query.altitudeFeet = 1660.2;
    return query;
}

// The jetways of a stand of XVLK's pier B as a fresh JetwayQuery answers them.
std::optional<api_wire::JetwayResponse> AskPierB(ApiConnection& api, uint32_t stand)
{
    api_wire::JetwayQueryRequest query = B22Query();
    query.stand.number = stand;
    api.Forget();
    if (!api.Client().JetwayQuery(query)) return std::nullopt;
    const auto answer = api.Await(api_client::Answer::Kind::JetwayResponse, kGuardMs);
    if (!answer) return std::nullopt;
    return answer->jetways;
}

std::optional<api_wire::JetwayResponse> AskB22(ApiConnection& api) { return AskPierB(api, 22); }

// The slot of the stand's answer whose jetway's name holds the word ("Front", "Rear"); -1 when none.
int SlotNamed(const api_wire::JetwayResponse& answer, const std::string& word)
{
    for (uint32_t i = 0; i < answer.count && i < api_wire::kSlots; ++i)
        if (answer.names[i].find(word) != std::string::npos) return static_cast<int>(i);
    return -1;
}

// A client event of the timeline: when, which, its data and its sender.
struct TimelineEvent {
    double seconds = 0.0;
    std::string name;
    uint32_t data = 0;
    std::string from;
};

std::vector<TimelineEvent> ClientEvents(const std::string& timeline)
{
    std::vector<TimelineEvent> events;
    const std::regex line(R"(\[ *([0-9.]+)\] event '([^']+)' data (\d+) from '([^']+)')");
    for (auto it = std::sregex_iterator(timeline.begin(), timeline.end(), line); it != std::sregex_iterator(); ++it)
        events.push_back({std::stod((*it)[1]), (*it)[2], static_cast<uint32_t>(std::stoul((*it)[3])), (*it)[4]});
    return events;
}

// The jetway's job starts ('S', orvane's) and ends ('D', the module's) in the timeline from `after` on, in order.
std::string JobEvents(const std::vector<TimelineEvent>& events, uint32_t jetway, double after = 0.0)
{
    std::string jobs;
    for (const TimelineEvent& e : events) {
        if (e.seconds < after || e.data / 10 != jetway) continue;
        if (e.name == "VELK.JetwayAction.Start" && e.from == "Orvane VELK") jobs += 'S';
        if (e.name == "VELK.JetwayAction.Done" && e.from == "brannet") jobs += 'D';
    }
    return jobs;
}

// orvane's "[JETWAY JOB]" lines of one jetway, from their tag on.
std::vector<std::string> JobLines(const std::string& log, uint32_t jetway)
{
    std::vector<std::string> lines;
    const std::string named = "' [" + std::to_string(jetway) + "] ";
    for (const std::string& line : Lines(log))
        if (const size_t at = line.find("[JETWAY JOB] Jetway '"); at != std::string::npos && line.find(named) != std::string::npos)
            lines.push_back(line.substr(at));
    return lines;
}

// The log's lines that hold the text, from the text on, each as often as it was said: a line that the log's
// repeat limiter held back counts in the line that says how often it came again ("... repeated 2 more times").
std::vector<std::string> Said(const std::string& log, const std::string& text)
{
    std::vector<std::string> said;
    const std::regex repeated(R"((.*) \.\.\. repeated (\d+) more times?)");
    for (const std::string& line : Lines(log)) {
        const size_t at = line.find(text);
        if (at == std::string::npos) continue;
        const std::string rest = line.substr(at);
        std::smatch summary;
        if (!std::regex_match(rest, summary, repeated)) {
            said.push_back(rest);
            continue;
        }
        for (int i = std::stoi(summary[2]); i > 0; --i) said.push_back(summary[1]);
    }
    return said;
}

const std::string kUnaskedReset =
    "[DLL:RESET_ALL] The jetway module was reset without the program asking (by the module or another client): ";

// What ends the front jetway's job 2 s into its docking at B22 (the rear one still docking too).
struct DockingCut {
    const char* name;
    enum class Act { TriggerOfAMissingObject, HostileReset, SpoofedDone } act;
    int jobsEnded;          // the count of the module's unasked reset line; 0: no reset
    const char* afterCut;   // each B22 jetway's job starts ('S') and the module's ends ('D') from the cut on
};

void PrintTo(const DockingCut& row, std::ostream* os) { *os << row.name; }

class OrvaneJobEndsAtB22 : public ::testing::TestWithParam<DockingCut> {};

// The parked A320's jetways at B22 dock by themselves at the first check of the aircraft's state, the rear one
// first. 2 s into the front one's docking a client cuts it: (a) it triggers a jetway of its own, registered
// under an id the simulator has given to no object (the module's writes to it fail, and the module resets
// itself); (b) it sends the module's reset itself; (c) it sends a module's report of the front jetway's job,
// whose record no job wrote. Whatever ended the jobs, the next checks of the aircraft's state dock the stand:
// at 190 s a client finds both jetways docked at their doors, and the beacon, on at 200 s, undocks both.
TEST_P(OrvaneJobEndsAtB22, ACutInTheDockingLeavesTheStandDockedAndTheBeaconUndocksIt)
{
    const DockingCut& row = GetParam();
    JobDay day("docking_at_b22_beacon_at_200.xml");
    ASSERT_TRUE(day.StartOrvane());
    ASSERT_TRUE(day.WaitFor("waiting for a client named like 'API client'")) << day.Timeline();

    uint32_t front = 0, rear = 0;
    constexpr uint32_t kMissing = 900;
    {
        LockStepClient client("Job ends API client");
        ASSERT_TRUE(client.Register());
        if (row.act == DockingCut::Act::TriggerOfAMissingObject) {
            ASSERT_EQ(RegisterAtB23(client.Api(), kMissing), api_wire::kInformRegistered);
        }
        // The rear jetway's job starts first; by then the stand is chosen and its jetways are those that move.
        const auto rearStart = client.Await("VELK.JetwayAction.Start", [](DWORD) { return true; }, 60000);
        ASSERT_TRUE(rearStart.has_value()) << day.Timeline();
        const auto b22 = AskB22(client.Api());
        ASSERT_TRUE(b22.has_value());
        const int frontSlot = SlotNamed(*b22, "Front"), rearSlot = SlotNamed(*b22, "Rear");
        ASSERT_GE(frontSlot, 0);
        ASSERT_GE(rearSlot, 0);
        front = b22->ids[frontSlot];
        rear = b22->ids[rearSlot];
        ASSERT_EQ(*rearStart / 10, rear);
        ASSERT_TRUE(client.Await("VELK.JetwayAction.Start", [&](DWORD data) { return data / 10 == front; }, 60000));
        ASSERT_TRUE(client.AwaitTicks(12));

        switch (row.act) {
        case DockingCut::Act::TriggerOfAMissingObject: {
            client.Api().Forget();
            ASSERT_TRUE(client.Api().Client().JetwayTrigger(DockAtB23(kMissing)));
            // Started, then ended by the module's own reset: aborted.
            EXPECT_EQ(client.TriggerStatuses(kMissing),
                      (std::vector<uint32_t>{api_wire::kTriggerAiDocking, api_wire::kTriggerAborted}));
            break;
        }
        case DockingCut::Act::HostileReset: ASSERT_TRUE(client.Send("VELK.JetwayAction.ResetAll", 0)); break;
        case DockingCut::Act::SpoofedDone: ASSERT_TRUE(client.Send("VELK.JetwayAction.Done", front * 10 + 1)); break;
        }
        ASSERT_TRUE(client.Api().Sync());
    }

    ASSERT_TRUE(day.WaitFor("waiting for a client named like 'Stand check client'")) << day.Timeline();
    {
        ApiConnection check("Stand check client");
        ASSERT_TRUE(check.Register());
        const auto b22 = AskB22(check);
        ASSERT_TRUE(b22.has_value());
        const int frontSlot = SlotNamed(*b22, "Front"), rearSlot = SlotNamed(*b22, "Rear");
        ASSERT_GE(frontSlot, 0);
        ASSERT_GE(rearSlot, 0);
        EXPECT_EQ(b22->ids[frontSlot], front);
        EXPECT_EQ(b22->ids[rearSlot], rear);
        EXPECT_EQ(b22->states[frontSlot], api_wire::kSlotDocked);
        EXPECT_EQ(api_wire::DoorName(b22->doors[frontSlot]), "1L");
        EXPECT_EQ(b22->states[rearSlot], api_wire::kSlotDocked);
        EXPECT_EQ(api_wire::DoorName(b22->doors[rearSlot]), "2L");
    }
    const auto [simExit, orvaneExit] = day.End();
    EXPECT_EQ(simExit, 0);
    EXPECT_EQ(orvaneExit, 0);

    const std::string timeline = day.Timeline();
    const std::string log = day.Log();
    const std::vector<TimelineEvent> events = ClientEvents(timeline);
    // The cut came while the front jetway docked: after its job's start, before any end of it.
    const auto cut = std::find_if(events.begin(), events.end(), [&](const TimelineEvent& e) {
        return e.from == "Job ends API client" &&
               (e.name == "VELK.JetwayTrigger" || e.name == "VELK.JetwayAction.ResetAll" ||
                e.name == "VELK.JetwayAction.Done");
    });
    ASSERT_NE(cut, events.end()) << timeline;
    const auto frontStart = std::find_if(events.begin(), events.end(), [&](const TimelineEvent& e) {
        return e.name == "VELK.JetwayAction.Start" && e.data / 10 == front;
    });
    ASSERT_NE(frontStart, events.end());
    EXPECT_NEAR(cut->seconds - frontStart->seconds, 2.0, 0.5);
    const auto frontDone = std::find_if(frontStart, events.end(), [&](const TimelineEvent& e) {
        return e.name == "VELK.JetwayAction.Done" && e.from == "brannet" && e.data / 10 == front;
    });
    if (frontDone != events.end()) {
        EXPECT_GT(frontDone->seconds, cut->seconds) << "the front jetway docked before the cut";
    }

    // A reset of the module that orvane did not ask for ended the jobs: one line for each of the module's
    // answers after the cut, the first with the jobs it ended. (A write of the module refused after its own
    // reset makes it reset once more; that one finds no job left.)
    const size_t resets = static_cast<size_t>(std::count_if(events.begin(), events.end(), [&](const TimelineEvent& e) {
        return e.name == "VELK.ReloadAll" && e.from == "brannet" && e.seconds >= cut->seconds;
    }));
    const std::vector<std::string> resetLines = Said(log, kUnaskedReset);
    EXPECT_EQ(resetLines.size(), resets) << ::testing::PrintToString(resetLines);
    EXPECT_EQ(resets > 0, row.jobsEnded > 0);
    for (size_t i = 0; i < resetLines.size(); ++i)
        EXPECT_EQ(resetLines[i], kUnaskedReset + std::to_string(i == 0 ? row.jobsEnded : 0) +
                                     " jobs ended, the jetways at rest");
    if (row.act == DockingCut::Act::TriggerOfAMissingObject) {
        EXPECT_NE(timeline.find("event 'VELK.JetwayAction.ResetAll' data 3 from 'brannet'"), std::string::npos)
            << "the module reset itself";
    }

    // A job the cut ended is started again by a later check of the aircraft's state, and runs to its end; the
    // beacon undocks both: each jetway's last job, started after 200 s, ends; orvane's lines name a docking to
    // the jetway's door and then the undocking from it.
    for (const auto& [id, door] : {std::pair{front, "1L"}, std::pair{rear, "2L"}}) {
        SCOPED_TRACE(door);
        EXPECT_EQ(JobEvents(events, id, cut->seconds), row.afterCut);
        EXPECT_EQ(JobEvents(events, id, 200.0), "SD");
        const std::vector<std::string> lines = JobLines(log, id);
        ASSERT_GE(lines.size(), 2u) << log;
        EXPECT_NE(lines[lines.size() - 2].find(std::string("] docking to door ") + door), std::string::npos)
            << ::testing::PrintToString(lines);
        EXPECT_NE(lines.back().find(std::string("] undocking from door ") + door), std::string::npos)
            << ::testing::PrintToString(lines);
    }
}

INSTANTIATE_TEST_SUITE_P(
    B22Docking, OrvaneJobEndsAtB22,
    ::testing::Values(DockingCut{"TriggerOfAJetwayWithNoObject", DockingCut::Act::TriggerOfAMissingObject, 3, "SDSD"},
                      DockingCut{"ResetSentByAClient", DockingCut::Act::HostileReset, 2, "SDSD"},
                      // The module's docking runs on; the front jetway's job ended in orvane, docked.
                      DockingCut{"ReportSpoofedByAClient", DockingCut::Act::SpoofedDone, 0, "DSD"}),
    [](const ::testing::TestParamInfo<DockingCut>& info) { return std::string(info.param.name); });

// The id of the jetway named so in orvane's first "[JETWAY JOB]" line of it; 0 when none names it.
uint32_t JobJetwayId(const std::string& log, const std::string& name)
{
    const std::string named = "[JETWAY JOB] Jetway '" + name + "' [";
    const size_t at = log.find(named);
    return at == std::string::npos ? 0 : static_cast<uint32_t>(std::strtoul(log.c_str() + at + named.size(), nullptr, 10));
}

// The parked A320's jetways at B22 dock by its state; an AI 737 given the same stand shuts down there at 84 s.
// While the jetways serve the A320 the stand stays the user's (no message that AI took it) and the 737 gets
// neither; at 200 s the beacon undocks both, by 295 s. Only after both undockings have ended does a jetway's
// job start for the 737, the stand then taken by AI with its message.
TEST(OrvaneJobEnds, AnAiAircraftParkedOnTheUsersDockedStandLeavesTheBeaconToUndockIt)
{
    JobDay day("ai_on_docked_b22_beacon_at_200.xml");
    ASSERT_TRUE(day.StartOrvane());
    const auto [simExit, orvaneExit] = day.End();
    EXPECT_EQ(simExit, 0);
    EXPECT_EQ(orvaneExit, 0);

    const std::string timeline = day.Timeline();
    const std::string log = day.Log();
    const std::vector<TimelineEvent> events = ClientEvents(timeline);
    const uint32_t front = JobJetwayId(log, "B22 Jetway Front"), rear = JobJetwayId(log, "B22 Jetway Rear");
    ASSERT_NE(front, 0u) << log;
    ASSERT_NE(rear, 0u) << log;
    // Each jetway: docked for the user before the 737 came, undocked by the beacon (from 200 s, ended by
    // 295 s); a job of the 737's only after both undockings ended.
    std::map<uint32_t, std::vector<double>> starts, ends;
    for (const TimelineEvent& e : events) {
        if (e.data / 10 != front && e.data / 10 != rear) continue;
        if (e.name == "VELK.JetwayAction.Start" && e.from == "Orvane VELK") starts[e.data / 10].push_back(e.seconds);
        if (e.name == "VELK.JetwayAction.Done" && e.from == "brannet") ends[e.data / 10].push_back(e.seconds);
    }
    double undocked = 0.0;
    for (const auto& [id, door] : {std::pair{front, "1L"}, std::pair{rear, "2L"}}) {
        SCOPED_TRACE(door);
        const std::vector<std::string> lines = JobLines(log, id);
        ASSERT_GE(lines.size(), 2u) << ::testing::PrintToString(lines);
        EXPECT_NE(lines[0].find(std::string("] docking to door ") + door + " of the user aircraft"), std::string::npos)
            << ::testing::PrintToString(lines);
        EXPECT_NE(lines[1].find(std::string("] undocking from door ") + door + " of the user aircraft"),
                  std::string::npos)
            << ::testing::PrintToString(lines);
        for (size_t i = 2; i < lines.size(); ++i)
            EXPECT_NE(lines[i].find(" of AI ["), std::string::npos) << ::testing::PrintToString(lines);
        ASSERT_GE(starts[id].size(), 2u) << JobEvents(events, id);
        ASSERT_GE(ends[id].size(), 2u) << JobEvents(events, id);
        EXPECT_LT(ends[id][0], 84.0) << "docked before the 737 came";
        EXPECT_GE(starts[id][1], 200.0) << "nothing moved it between";
        EXPECT_LT(ends[id][1], 295.0) << "undocked by 295 s";
        undocked = std::max(undocked, ends[id][1]);
    }
    for (const uint32_t id : {front, rear})
        for (size_t i = 2; i < starts[id].size(); ++i) EXPECT_GT(starts[id][i], undocked) << "job " << i << " of " << id;
    const std::regex taken(R"(\[ *([0-9.]+)\] text \([^)]*\) from 'Orvane VELK': .*has just been occupied by AI)");
    std::vector<double> takenAt;
    for (auto it = std::sregex_iterator(timeline.begin(), timeline.end(), taken); it != std::sregex_iterator(); ++it)
        takenAt.push_back(std::stod((*it)[1]));
    ASSERT_EQ(takenAt.size(), 1u) << "the stand taken once";
    EXPECT_GT(takenAt[0], undocked);
    EXPECT_EQ(Said(log, "[JETWAY CONTROL SYSTEM:AI] 'B738 NLK220' [").size(), 1u) << "put off, said once";
    EXPECT_EQ(starts[front].size() + starts[rear].size(), 6u) << "the 737 gets both once they have left the A320";
}

// The simulator lacks B22's jetway model that moves: the selection of B22 by the parked A320's state cannot
// create its jetways anew. A JetwayQuery of B22 at 190 s and at 295 s names both jetways, each under the id
// of the object that stands there, the same both times; VELK.log names each refusal.
TEST(OrvaneJobEnds, AStandWhoseModelThatMovesIsRefusedIsAnsweredWithItsJetways)
{
    JobDay day("docking_at_b22_moving_model_refused.xml");
    ASSERT_TRUE(day.StartOrvane());
    std::vector<api_wire::JetwayResponse> answers;
    for (const char* client : {"Stand check client", "Late check client"}) {
        SCOPED_TRACE(client);
        ASSERT_TRUE(day.WaitFor(std::string("waiting for a client named like '") + client + "'")) << day.Timeline();
        ApiConnection check(client);
        ASSERT_TRUE(check.Register());
        const auto b22 = AskB22(check);
        ASSERT_TRUE(b22.has_value());
        ASSERT_EQ(b22->count, 2u) << day.Log();
        ASSERT_GE(SlotNamed(*b22, "Front"), 0);
        ASSERT_GE(SlotNamed(*b22, "Rear"), 0);
        for (uint32_t i = 0; i < 2; ++i) {
            EXPECT_NE(b22->ids[i], 0u);
            EXPECT_EQ(b22->states[i], api_wire::kSlotUndocked);
        }
        answers.push_back(*b22);
    }
    const auto [simExit, orvaneExit] = day.End();
    EXPECT_EQ(simExit, 0);
    EXPECT_EQ(orvaneExit, 0);
    EXPECT_EQ(answers[1].ids, answers[0].ids);
    const std::string log = day.Log();
    for (const char* jetway : {"Front", "Rear"})
        EXPECT_NE(log.find(std::string("SimConnect EXCEPTION! Not able to create SimObject 'B22 Jetway ") + jetway +
                           "::Quorvath_VELK_JetwayH'"),
                  std::string::npos)
            << log;
    // Each id names the jetway's static model that the simulator created for orvane and had not removed by
    // the late query.
    const std::string timeline = day.Timeline();
    const size_t lateQuery = timeline.find("event 'VELK.JetwayQuery' data 0 from 'Late check client'");
    ASSERT_NE(lateQuery, std::string::npos);
    for (uint32_t i = 0; i < 2; ++i) {
        const std::string object = "object " + std::to_string(answers[0].ids[i]) + " 'Quorvath_VELK_JetwayH_Static'";
        EXPECT_LT(timeline.find(object + " created for 'Orvane VELK'"), lateQuery) << object;
        EXPECT_GT(timeline.find(object + " removed"), lateQuery) << object;
    }
}

// The same A320 and 737 at B22, the 737 put off; at 120 s the pilot chooses "Reload All!", at 190 s another
// client resets the module. From the reload on, B22 is the 737's: its jetways dock at the 737 (again after
// the reset), the A320's dock there no more though it stays parked with its brake set, and the user is not
// told that a selected stand was taken (none was). The 737 is named put off once.
TEST(OrvaneJobEnds, ReloadAllWhileAnAiAircraftWaitsOnTheUsersDockedStandGivesItTheStand)
{
    JobDay day("ai_on_docked_b22_reload_all_at_120.xml");
    ASSERT_TRUE(day.StartOrvane());
    const auto [simExit, orvaneExit] = day.End();
    EXPECT_EQ(simExit, 0);
    EXPECT_EQ(orvaneExit, 0);

    const std::string log = day.Log();
    std::vector<std::string> jobs = Said(log, "[JETWAY JOB] Jetway 'B22 Jetway ");
    const auto count = [&](const std::string& text) {
        return std::count_if(jobs.begin(), jobs.end(), [&](const std::string& line) { return line.find(text) != std::string::npos; });
    };
    EXPECT_EQ(count(" of the user aircraft"), 2) << ::testing::PrintToString(jobs);
    EXPECT_EQ(count(" docking to door 1L of AI ["), 2) << ::testing::PrintToString(jobs);
    EXPECT_EQ(count(" docking to door 2L of AI ["), 2) << ::testing::PrintToString(jobs);
    ASSERT_EQ(jobs.size(), 6u) << ::testing::PrintToString(jobs);
    for (size_t i = 0; i < 2; ++i) EXPECT_NE(jobs[i].find(" of the user aircraft"), std::string::npos) << jobs[i];
    EXPECT_EQ(Said(log, "[DLL:RESET_ALL] The jetway module was reset without the program asking").size(), 1u);
    EXPECT_EQ(Said(log, "[JETWAY CONTROL SYSTEM:AI] 'B738 NLK220' [").size(), 1u) << "put off, said once";
    EXPECT_EQ(day.Timeline().find("has just been occupied by AI"), std::string::npos);
}

// B22's jetways once orvane has placed them, asked again until both are listed (within limitMs).
std::optional<api_wire::JetwayResponse> AwaitB22(ApiConnection& api, int64_t limitMs = 60000)
{
    const Clock::time_point start = Clock::now();
    while (MsSince(start) < limitMs) {
        const auto b22 = AskB22(api);
        if (b22 && b22->count == 2) return b22;
    }
    return std::nullopt;
}

// Whose id a client's trigger names while orvane's reset of the module waits for its answer.
struct RebuildTrigger {
    const char* name;
    bool standSelected;  // through the API: the jetway is the model that moves; else its static model
};

void PrintTo(const RebuildTrigger& row, std::ostream* os) { *os << row.name; }

class OrvaneJobEndsInARebuild : public ::testing::TestWithParam<RebuildTrigger> {};

// "Reload All!" rebuilds every object: orvane resets the module's jetways and builds nothing before the module
// has answered. A client's trigger of B22's front jetway meanwhile starts nothing (the rebuild would end it, the
// answer lost): it is answered at once, 7 (jetway gone), and VELK.log says why. The module is played by the
// test's client, which answers orvane's first reset and leaves the one of "Reload All!" unanswered until its
// trigger has its answer; then it answers, and orvane rebuilds.
TEST_P(OrvaneJobEndsInARebuild, ATriggerWhileTheModulesAnswerIsAwaitedIsAnsweredJetwayGone)
{
    const RebuildTrigger& row = GetParam();
    JobDay day("parked_at_b22_reload_all.xml", false);
    ASSERT_TRUE(day.WaitFor("listening at", kGuardMs));
    LockStepClient module("Module stand-in");
    ASSERT_TRUE(module.RegisterEvents());
    ASSERT_TRUE(day.StartOrvane());
    ASSERT_TRUE(module.Await("VELK.JetwayAction.ResetAll", [](DWORD) { return true; }, 60000)) << day.Timeline();
    ASSERT_TRUE(module.Send("VELK.ReloadAll", 0));
    ASSERT_TRUE(module.Api().Register());

    // At 20 s the clock holds: the objects around the aircraft are built, their ids settled.
    ASSERT_TRUE(day.WaitFor("waiting for a client named like 'Rebuild check client'", 120000,
                            [&] { module.Api().Dispatch(); }))
        << day.Timeline();
    const auto b22 = AwaitB22(module.Api());
    ASSERT_TRUE(b22.has_value()) << day.Timeline();
    const int frontSlot = SlotNamed(*b22, "Front");
    ASSERT_GE(frontSlot, 0);
    uint32_t front = b22->ids[frontSlot];
    if (row.standSelected) {
        module.Api().Forget();
        ASSERT_TRUE(module.Api().Client().StandInform({api_wire::kStandSelect, {"XVLK", "GATE_B", 22}}));
        const auto selected = module.Api().Await(api_client::Answer::Kind::StandStatus, kGuardMs);
        ASSERT_TRUE(selected.has_value());
        ASSERT_EQ(selected->status.status, api_wire::kStandSelected);
        const uint32_t staticId = front;
        for (const Clock::time_point asking = Clock::now(); front == staticId && MsSince(asking) < 60000;)
            if (const auto now = AskB22(module.Api()); now && now->count == 2) front = now->ids[frontSlot];
        ASSERT_NE(front, staticId) << "the stand's selection makes its jetways anew";
    }
    {
        ApiConnection check("Rebuild check client");
        ASSERT_TRUE(day.WaitFor("a client named like 'Rebuild check client' is there", 60000, [&] {
            check.Dispatch();
            module.Api().Dispatch();
        }));
    }
    // "Reload All!": orvane's reset of the module, left unanswered.
    ASSERT_TRUE(module.Await("VELK.JetwayAction.ResetAll", [](DWORD) { return true; }, 60000)) << day.Timeline();
    api_wire::JetwayTriggerRequest trigger;
    trigger.jetwayId = front;
    trigger.door = "1L";
    module.Api().Forget();
    ASSERT_TRUE(module.Api().Client().JetwayTrigger(trigger));
    EXPECT_EQ(module.TriggerStatuses(front, kGuardMs), std::vector<uint32_t>{api_wire::kTriggerGone}) << day.Log();
    ASSERT_TRUE(module.Send("VELK.ReloadAll", 0));
    ASSERT_TRUE(module.Api().Sync());
    ASSERT_TRUE(day.WaitFor("quit sent to every client", 120000, [&] { module.Api().Dispatch(); }));
    const auto [simExit, orvaneExit] = day.End();
    EXPECT_EQ(simExit, 0);
    EXPECT_EQ(orvaneExit, 0);

    const std::string timeline = day.Timeline();
    const std::string log = day.Log();
    EXPECT_EQ(Said(log, "[API::TRIGGER] Jetway [" + std::to_string(front) + "] is being rebuilt").size(), 1u) << log;
    EXPECT_NE(log.find("WARN VELK.FSLOOP : [API::TRIGGER] Jetway [" + std::to_string(front) +
                       "] is being rebuilt with every object: nothing started"),
              std::string::npos)
        << log;
    EXPECT_EQ(timeline.find("'VELK.JetwayAction.Start'"), std::string::npos) << "nothing started";
    // Answered, orvane rebuilt the objects: B22's jetways again among them.
    const size_t answered = timeline.rfind("event 'VELK.ReloadAll' data 0 from 'Module stand-in'");
    ASSERT_NE(answered, std::string::npos);
    EXPECT_NE(timeline.find("'Quorvath_VELK_JetwayH_Static' created for 'Orvane VELK'", answered), std::string::npos)
        << timeline.substr(answered, 4000);
}

INSTANTIATE_TEST_SUITE_P(ReloadAll, OrvaneJobEndsInARebuild,
                         ::testing::Values(RebuildTrigger{"StaticModelOfAStandNotSelected", false},
                                           RebuildTrigger{"JetwayOfTheStandSelectedByTheClient", true}),
                         [](const ::testing::TestParamInfo<RebuildTrigger>& info) { return std::string(info.param.name); });

// What a day showed in which a client registered ids ahead that orvane's objects then took.
struct TakenRegistrationDay {
    uint32_t first = 0, second = 0;  // the ids registered
    std::vector<uint32_t> statuses;  // the answers to the docking of the first
    std::string timeline, log;
    int simExit = -1, orvaneExit = -1;
};

// B22 parked with the brake off. A client registers the two ids the simulator gives out next as jetways of its
// own at B23 (it has an object made to learn where the ids are), triggers the docking of the first, and at once
// selects B22 (StandInform.Lite, whose area is not the trigger's): orvane starts the client's job and then makes
// B22's display and jetways anew, whose objects take the registered ids.
void PlayTakenRegistrations(TakenRegistrationDay& day)
{
    JobDay run("parked_at_b22_for_a_client.xml");
    ASSERT_TRUE(run.StartOrvane());
    ASSERT_TRUE(run.WaitFor("waiting for a client named like 'API client'")) << run.Timeline();
    LockStepClient client("Registered ahead API client");
    ASSERT_TRUE(client.Register());
    const auto probe = client.CreateObject("Quorvath_VELK_JetwayH", {48.0990, 11.5100, 1650.0, 0, 0, 0, 1, 0});
    ASSERT_TRUE(probe.has_value());
    day.first = *probe + 1;
    day.second = *probe + 2;
    for (const uint32_t id : {day.first, day.second})
        ASSERT_EQ(RegisterAtB23(client.Api(), id), api_wire::kInformRegistered);

    client.Api().Forget();
    ASSERT_TRUE(client.Api().Client().JetwayTrigger(DockAtB23(day.first)));
    ASSERT_TRUE(client.Api().Client().StandInformLite({api_wire::kStandSelect, {"XVLK", "GATE_B", 22}, 0}));
    day.statuses = client.TriggerStatuses(day.first);
    ASSERT_TRUE(run.WaitFor("quit sent to every client", 120000, [&] { client.Api().Dispatch(); }));
    std::tie(day.simExit, day.orvaneExit) = run.End();
    day.timeline = run.Timeline();
    day.log = run.Log();
}

// Where the timeline says that the object with the id was made for orvane; npos when it does not.
size_t MadeForOrvane(const std::string& timeline, uint32_t id)
{
    const std::regex made(R"(\] object )" + std::to_string(id) + R"( '[^']*' created for 'Orvane VELK')");
    std::smatch found;
    return std::regex_search(timeline, found, made) ? static_cast<size_t>(found.position(0)) : std::string::npos;
}

// The registrations end where orvane's objects take their ids, and so does the client's job: it is answered
// "jetway gone" after its start, and VELK.log names each id.
TEST(OrvaneJobEnds, AJobOfARegisteredIdThatAnObjectOfOrvaneTakesIsAnswered)
{
    TakenRegistrationDay day;
    PlayTakenRegistrations(day);
    if (HasFatalFailure()) return;
    EXPECT_EQ(day.simExit, 0);
    EXPECT_EQ(day.orvaneExit, 0);
    EXPECT_EQ(day.statuses, (std::vector<uint32_t>{api_wire::kTriggerAiDocking, api_wire::kTriggerGone}));
    EXPECT_NE(day.log.find("[JETWAY JOB] Jetway 'EXT::XVLK::GATE_B::23::MX1' [" + std::to_string(day.first) +
                           "] docking to the door of an API client's aircraft"),
              std::string::npos)
        << day.log;
    for (const uint32_t id : {day.first, day.second}) {
        SCOPED_TRACE(id);
        EXPECT_NE(MadeForOrvane(day.timeline, id), std::string::npos);
        EXPECT_EQ(Said(day.log, "[API::INFORM] Jetway [" + std::to_string(id) + "] that a client registered"),
                  std::vector<std::string>{"[API::INFORM] Jetway [" + std::to_string(id) +
                                           "] that a client registered is now the id of an object of the program's: "
                                           "the registration is dropped"});
    }
}

// Ending the job stops it at the module too (orvane aborts it, and the module, which has not read the job
// yet, does not start it): nothing of the module reaches the object that now has the id (here B22's guidance
// display, made a moment after the job's start), and no reset of the module follows.
TEST(OrvaneJobEnds, AJobOfARegisteredIdThatAnObjectOfOrvaneTakesIsStoppedAtTheModule)
{
    TakenRegistrationDay day;
    PlayTakenRegistrations(day);
    if (HasFatalFailure()) return;
    const size_t made = MadeForOrvane(day.timeline, day.first);
    ASSERT_NE(made, std::string::npos);
    const std::regex written(R"(\] object )" + std::to_string(day.first) + R"( '[^']*' set by 'brannet')");
    EXPECT_FALSE(std::regex_search(day.timeline.substr(made), written)) << day.timeline.substr(made, 4000);
    EXPECT_EQ(day.timeline.find("event 'VELK.JetwayAction.ResetAll' data 3 from 'brannet'"), std::string::npos);
}

// Whether B21 is taken by AI on each page of pier B's stand numbers that orvane showed, in order, repeats
// folded: 'F' free, 'A' taken by AI.
std::string B21OnTheStandPages(const std::string& timeline)
{
    std::string seen;
    for (const std::string& line : Lines(timeline)) {
        if (line.find("from 'Orvane VELK': Select Stand Number at Pier B:") == std::string::npos) continue;
        const size_t at = line.find(". 21");
        if (at == std::string::npos) continue;
        const char taken = line.compare(at + 4, 26, " [Already occupied by AI] ") == 0 ? 'A' : 'F';
        if (seen.empty() || seen.back() != taken) seen += taken;
    }
    return seen;
}

// An AI CRJ-700 at B21: a client sends the module's reset 2 s into the docking of its jetway, and again 2 s
// into the undocking after its clearance. Each reset ends the job (the jetway at rest, undocked) and frees the
// stand, as the open page of stand numbers shows each time; after the first the next scan docks the jetway
// again, after the second (the aircraft leaving) nothing moves it again: B21 stays free, its jetway at rest.
TEST(OrvaneJobEnds, AResetOfTheModuleDuringAnAiAircraftsJobsFreesItsStand)
{
    JobDay day("ai_at_b21.xml");
    ASSERT_TRUE(day.StartOrvane());
    ASSERT_TRUE(day.WaitFor("waiting for a client named like 'API client'")) << day.Timeline();
    LockStepClient client("AI reset API client");
    ASSERT_TRUE(client.Register());
    const auto any = [](DWORD) { return true; };

    const auto docking = client.Await("VELK.JetwayAction.Start", any, 60000);
    ASSERT_TRUE(docking.has_value()) << day.Timeline();
    const uint32_t jetway = *docking / 10;
    const auto b21 = AskPierB(client.Api(), 21);
    ASSERT_TRUE(b21.has_value());
    ASSERT_EQ(b21->count, 1u);
    ASSERT_EQ(b21->ids[0], jetway) << "B21's jetway docks the CRJ";
    const auto ofB21 = [&](DWORD data) { return data / 10 == jetway; };
    ASSERT_TRUE(client.AwaitTicks(12));
    ASSERT_TRUE(client.Send("VELK.JetwayAction.ResetAll", 0));

    // Docked again at a later scan.
    ASSERT_TRUE(client.Await("VELK.JetwayAction.Start", ofB21, 60000)) << day.Timeline();
    ASSERT_TRUE(client.Await("VELK.JetwayAction.Done", ofB21, 60000)) << day.Timeline();
    auto slot = AskPierB(client.Api(), 21);
    ASSERT_TRUE(slot.has_value());
    EXPECT_EQ(slot->ids[0], jetway);
    EXPECT_EQ(slot->states[0], api_wire::kSlotDocked);

    // The clearance: the jetway pulls back, and the module is reset on its way.
    ASSERT_TRUE(client.Await("VELK.JetwayAction.Start", ofB21, 60000)) << day.Timeline();
    ASSERT_TRUE(client.AwaitTicks(12));
    ASSERT_TRUE(client.Send("VELK.JetwayAction.ResetAll", 0));
    ASSERT_TRUE(client.AwaitTicks(6));
    slot = AskPierB(client.Api(), 21);
    ASSERT_TRUE(slot.has_value());
    EXPECT_EQ(slot->states[0], api_wire::kSlotUndocked) << "at rest";
    ASSERT_TRUE(day.WaitFor("quit sent to every client", 120000, [&] { client.Api().Dispatch(); }));
    const auto [simExit, orvaneExit] = day.End();
    EXPECT_EQ(simExit, 0);
    EXPECT_EQ(orvaneExit, 0);

    const std::string timeline = day.Timeline();
    const std::string log = day.Log();
    const std::vector<TimelineEvent> events = ClientEvents(timeline);
    // Docking cut, docking, undocking cut: nothing after it.
    EXPECT_EQ(JobEvents(events, jetway), "SSDS");
    const std::vector<std::string> lines = JobLines(log, jetway);
    ASSERT_EQ(lines.size(), 3u) << ::testing::PrintToString(lines);
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_NE(lines[i].find(i < 2 ? "] docking to door 1L of AI [" : "] undocking from door 1L of AI ["),
                  std::string::npos)
            << lines[i];
    EXPECT_EQ(Said(log, kUnaskedReset),
              std::vector<std::string>(2, kUnaskedReset + "1 jobs ended, the jetways at rest"));
    // Free, taken when the CRJ is docked, free at the reset, taken again, free at the second reset: to the end.
    EXPECT_EQ(B21OnTheStandPages(timeline), "FAFAF");
}

}  // namespace
