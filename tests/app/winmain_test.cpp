// orvane's whole start-up and run in this process, against no simulator at all, on the manual clock.
// Its own executable: the program shuts the log down at its end, which no other test may see.
#include "app/FSProcess.h"
#include "app/Program.h"
#include "platform/clock.h"
#include "platform/simconnect/Transport.h"
#include "tests/support/TempMachineRoot.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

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
    EXPECT_EQ(WinMain(2, argv), 0);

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
TEST(WinMainRun, AFailedConnectionSaysTheCauseTheSocketGave)
{
    struct Case {
        int error;
        std::string why;  // what the line says before " at <socket> (machine root ...)"
        std::string then;  // and after it
    };
    const std::string startFirst = ": start the simulator first, on the same machine root";
    const Case cases[] = {
        {ENOENT, "no simulator to connect to: no socket file", startFirst},
        {ECONNREFUSED, "no simulator to connect to: nothing listens", startFirst},
        {EACCES, "the simulator's socket may not be opened: permission refused",
         ": start orvane as the user who started the simulator, or give this user write permission on the socket"},
        {ENOTDIR, "cannot connect to the simulator", std::string(": ") + std::strerror(ENOTDIR)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        testsupport::TempMachineRoot root;
        root.MakeFolder("c/ProgramData/Quorvath/VELK");
        program::Flags().Reset();
        platform::ScopedManualClock clock;
        platform::simconnect::InjectConnectError(c.error);

        char program[] = "orvane";
        char platformName[] = "P3Dv4";
        char* argv[] = {program, platformName, nullptr};
        testing::internal::CaptureStderr();
        EXPECT_EQ(WinMain(2, argv), 0);
        const std::string errors = testing::internal::GetCapturedStderr();
        platform::simconnect::InjectConnectError(0);

        EXPECT_EQ(errors, "orvane: " + c.why + " at " + root.Path() + "/simconnect.sock (machine root " +
                              root.Path() + ", from VELK_MACHINE_ROOT)" + c.then +
                              ". The log is C:\\ProgramData\\Quorvath\\VELK\\log\\VELK.log (" +
                              root.Path() + "/c/ProgramData/Quorvath/VELK/log/VELK.log).\n");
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
