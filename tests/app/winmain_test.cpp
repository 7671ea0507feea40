// orvane's whole start-up and run in this process, against no simulator or the in-process one, on the manual
// clock.
// Its own executable: the program shuts the log down at its end, which no other test may see.
#include "app/FSProcess.h"
#include "app/Program.h"
#include "platform/clock.h"
#include "platform/simconnect/Transport.h"
#include "platform/timers.h"
#include "simulator/Simulator.h"
#include "tests/support/TempMachineRoot.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The watchdog starts before the connection is tried; when the connection fails the program ends, and
// the watchdog must end with it: left running, its next check would find no simulator process and touch
// the flags and the log of a program that has finished.
TEST(WinMainRun, AFailedConnectionStopsTheWatchdog)
{
    testsupport::TempMachineRoot root;
    root.MakeFolder("c/ProgramData/Quorvath/VELK");
    program::Flags().Reset();
    platform::ScopedManualClock clock;

    char program[] = "orvane";
    char platformName[] = "P3Dv4";
    char* argv[] = {program, platformName, nullptr};
    EXPECT_EQ(WinMain(2, argv), 1);

    std::ifstream in(root.Host("c/ProgramData/Quorvath/VELK/log/VELK.log"), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string log = text.str();
    const size_t watchdog = log.find("Setting up Process Watchdog...");
    const size_t failed = log.find("Not able to connect to FS! Shuting down...");
    ASSERT_NE(watchdog, std::string::npos) << log;
    ASSERT_NE(failed, std::string::npos) << log;
    EXPECT_LT(watchdog, failed);

    EXPECT_EQ(program::Flags().watchdogQueue, nullptr);
    EXPECT_EQ(program::Flags().watchdogTimer, nullptr);
    program::Flags().quit.store(0);
    clock.clock().Advance(20000);  // four watchdog periods
    EXPECT_EQ(program::Flags().quit.load(), 0) << "the watchdog checked after the program had ended";
}

// Why the connection failed, on the console, as the socket said it (the causes injected: a test runs as
// root, where no permission is refused): the line names the cause, where orvane looked and what to do.
// A machine root so deep that its socket's path does not fit a socket address is not injected: the
// address is built for real, and the error is its own.
TEST(WinMainRun, AFailedConnectionSaysTheCauseTheSocketGave)
{
    struct Case {
        int error;         // injected; 0: none, the connection is tried for real
        std::string why;   // what the line says before " at <socket> (machine root ...)"
        std::string then;  // and after it
        std::string below;  // the machine root is this folder below the temporary one; empty: that one
    };
    const std::string startFirst = ": start the simulator first, on the same machine root";
    const std::string permission =
        ": start orvane as the user who started the simulator, or give this user write permission on the socket";
    const Case cases[] = {
        {ENOENT, "no simulator to connect to: no socket file", startFirst, ""},
        {ECONNREFUSED, "no simulator to connect to: nothing listens", startFirst, ""},
        {EACCES, "the simulator's socket may not be opened: permission refused", permission, ""},
        {EPERM, "the simulator's socket may not be opened: permission refused", permission, ""},
        {ENOTDIR, "cannot connect to the simulator", std::string(": ") + std::strerror(ENOTDIR), ""},
        {0, "cannot connect to the simulator", std::string(": ") + std::strerror(ENAMETOOLONG),
         std::string(120, 'd')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why + (c.below.empty() ? "" : " (a deep machine root)"));
        testsupport::TempMachineRoot temporary;
        const std::filesystem::path root = c.below.empty() ? temporary.Root() : temporary.Root() / c.below;
        std::filesystem::create_directories(root / "c/ProgramData/Quorvath/VELK");
        setenv("VELK_MACHINE_ROOT", root.c_str(), 1);  // the temporary root puts its own value back
        program::Flags().Reset();
        platform::ScopedManualClock clock;
        platform::simconnect::InjectConnectError(c.error);

        char program[] = "orvane";
        char platformName[] = "P3Dv4";
        char* argv[] = {program, platformName, nullptr};
        testing::internal::CaptureStderr();
        EXPECT_EQ(WinMain(2, argv), 1);
        const std::string errors = testing::internal::GetCapturedStderr();
        platform::simconnect::InjectConnectError(0);

        EXPECT_EQ(errors, "orvane: " + c.why + " at " + root.string() + "/simconnect.sock (machine root " +
                              root.string() + ", from VELK_MACHINE_ROOT)" + c.then +
                              ". The log is C:\\ProgramData\\Quorvath\\VELK\\log\\VELK.log (" + root.string() +
                              "/c/ProgramData/Quorvath/VELK/log/VELK.log).\n");
    }
}

// The exit status tells a script whether the day began: 1 for every way it did not (no simulator, a
// socket left from one that ended, a folder where the socket belongs, a socket that may not be opened, a
// refused command line), with the cause on standard error; 0 after a day that ran, whatever ended it
// (here the process watchdog, which finds no simulator process, or the simulator's quit after 1 s where
// one runs on this machine), with nothing on standard error.
TEST(WinMainRun, TheExitStatusSaysWhetherTheDayBegan)
{
    struct Case {
        const char* name;
        std::vector<std::string> args;          // after the program's name
        std::function<void(const std::filesystem::path&)> prepare;  // the machine root before the start
        int injected;                           // connection error, 0: none
        bool simulator;                         // a simulator in this process that quits after 1 s
        int status;
        std::string said;                       // the start of standard error; empty: nothing said
    };
    const auto staleSocket = [](const std::filesystem::path& root) {
        // A socket that was bound and is no longer listened on, as a simulator that ended leaves it.
        const std::string path = (root / "simconnect.sock").string();
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        ASSERT_LT(path.size(), sizeof(address.sun_path));
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0) << std::strerror(errno);
        ::close(fd);
    };
    const auto socketFolder = [](const std::filesystem::path& root) {
        std::filesystem::create_directories(root / "simconnect.sock");
    };
    const Case cases[] = {
        {"no simulator", {"P3Dv4"}, nullptr, 0, false, 1, "orvane: no simulator to connect to: no socket file at "},
        {"a stale socket", {"P3Dv4"}, staleSocket, 0, false, 1,
         "orvane: no simulator to connect to: nothing listens at "},
        {"the socket's path is a folder", {"P3Dv4"}, socketFolder, 0, false, 1,
         "orvane: no simulator to connect to: nothing listens at "},
        {"the socket refuses this user", {"P3Dv4"}, nullptr, EACCES, false, 1,
         "orvane: the simulator's socket may not be opened: permission refused at "},
        {"no platform given", {}, nullptr, 0, false, 1, "orvane: no simulator platform given"},
        {"a platform and more", {"P3Dv4", "extra"}, nullptr, 0, false, 1,
         "orvane: one simulator platform expected, 2 arguments given"},
        {"a platform not supported", {"fsx"}, nullptr, 0, false, 1,
         "orvane: the simulator platform 'fsx' is not supported"},
        {"a day that ran", {"P3Dv4"}, nullptr, 0, true, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempMachineRoot root({.shortPath = true});
        root.MakeFolder("c/ProgramData/Quorvath/VELK");
        if (c.prepare) c.prepare(root.Root());
        program::Flags().Reset();
        platform::ScopedManualClock clock;
        platform::simconnect::InjectConnectError(c.injected);
        simulator::Simulator sim;
        HANDLE quit = nullptr;
        if (c.simulator) {
            sim.ServeInProcess();
            const auto sendQuit = [](PVOID simulator, BOOLEAN) { static_cast<simulator::Simulator*>(simulator)->Quit(); };
            ASSERT_TRUE(CreateTimerQueueTimer(&quit, nullptr, sendQuit, &sim, 1000, 0, WT_EXECUTEONLYONCE));
        }

        std::vector<std::string> args = {"orvane"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        testing::internal::CaptureStderr();
        EXPECT_EQ(WinMain(static_cast<int>(args.size()), argv.data()), c.status);
        const std::string errors = testing::internal::GetCapturedStderr();
        platform::simconnect::InjectConnectError(0);
        if (quit) DeleteTimerQueueTimer(nullptr, quit, INVALID_HANDLE_VALUE);
        sim.StopServing();

        if (c.said.empty()) EXPECT_EQ(errors, "");
        else EXPECT_EQ(errors.rfind(c.said, 0), 0u) << errors;
        if (c.simulator) {  // the day began
            const std::string log = root.ReadHost("c/ProgramData/Quorvath/VELK/log/VELK.log");
            EXPECT_NE(log.find("Entering FS Dispatch Loop."), std::string::npos) << log;
        }
    }
}

// A machine root that VELK_MACHINE_ROOT names and that does not exist is not made: orvane names it and
// ends at once, with no log (it would live in that root) and no lock folder left behind.
TEST(WinMainRun, ANamedMachineRootThatDoesNotExistEndsTheProgram)
{
    testsupport::TempMachineRoot scratch;
    const std::filesystem::path root = scratch.Root() / "mistyped";
    setenv("VELK_MACHINE_ROOT", root.c_str(), 1);
    program::Flags().Reset();

    char program[] = "orvane";
    char platformName[] = "P3Dv4";
    char* argv[] = {program, platformName, nullptr};
    testing::internal::CaptureStderr();
    EXPECT_EQ(WinMain(2, argv), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "orvane: the machine root " + root.string() +
                  " does not exist (from VELK_MACHINE_ROOT): name an existing folder, or unset VELK_MACHINE_ROOT "
                  "for the default root.\n");
    EXPECT_FALSE(std::filesystem::exists(root));
    setenv("VELK_MACHINE_ROOT", scratch.Path().c_str(), 1);  // the scratch root puts its own value back
}

}  // namespace
