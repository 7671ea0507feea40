// The run phase against the in-process simulator: connection, registrations in their order, the loop
// until the simulator quits, the shutdown; the failed connection; the watchdog's stop and its process test.
#include "app/FSProcess.h"
#include "app/HandlerSupport.h"
#include "app/Program.h"
#include "app/Settings.h"
#include "foundation/GeoMath.h"
#include "link/SeasonalObjectHandler.h"
#include "link/SimStatus.h"
#include "platform/clock.h"
#include "platform/process.h"
#include "platform/timers.h"
#include "simulator/Simulator.h"
#include "tests/app/CoreTestSupport.h"
#include "tests/support/ProgramParts.h"

#include <gtest/gtest.h>

#include <cctype>

using namespace coretest;
using program::Flags;
using program::Parts;

namespace {

class RunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Flags().Reset();
        Flags().targetPlatform = "P3Dv4";
    }
    void TearDown() override
    {
        // TearDown deletes the quit timer only if QuitAfter armed one; passing
        // INVALID_HANDLE_VALUE makes the delete wait for a callback that is still running, so Quit
        // can never reach the simulator member after it is destroyed.
        if (quitTimer_) DeleteTimerQueueTimer(nullptr, quitTimer_, INVALID_HANDLE_VALUE);
        program::Sim().Close();
        testsupport::ClearProgramParts();
    }

    void MakeComponents()
    {
        // Builds the program's components, including the geo math, that Run uses; the tests later
        // check which of them the shutdown has cleared.
        testsupport::MakeProgramParts({.customCommands = 0, .geoMath = true});
    }

    // The simulator quits after the loop has slept this long (on the manual clock).
    void QuitAfter(DWORD ms)
    {
        // The period of 0 makes the timer fire once. The lambda captures nothing, so it converts
        // to the plain callback pointer, and the simulator arrives through the parameter. A failed
        // ASSERT here returns from QuitAfter only, not from the test.
        ASSERT_TRUE(CreateTimerQueueTimer(
            &quitTimer_, nullptr, [](void* s, BOOLEAN) { static_cast<simulator::Simulator*>(s)->Quit(); }, &sim, ms,
            0, WT_EXECUTEDEFAULT));
    }

    // Keeps the simulator's timeline lines that contain text, with everything up to and including
    // the first "] " cut off. An empty text matches every line, so TimelineWith("") gives the
    // whole timeline.
    std::vector<std::string> TimelineWith(const std::string& text)
    {
        std::vector<std::string> out;
        for (const std::string& line : sim.Timeline())
            if (line.find(text) != std::string::npos) out.push_back(line.substr(line.find("] ") + 2));
        return out;
    }

    // Gives the test its own machine root, where WriteSettings puts the INI file that
    // MakeComponents reads.
    TempMachineRoot root;
    LogCapture log;
    // The manual clock drives the timers, so QuitAfter's delay and the watchdog's checks move only
    // as this clock moves.
    platform::ScopedManualClock clock;
    simulator::Simulator sim;
    // Stays null until QuitAfter; a test that deletes the timer itself must reset it to null so
    // TearDown does not delete it a second time.
    HANDLE quitTimer_ = nullptr;
};

TEST_F(RunTest, ExternalModeRunsUntilTheSimulatorQuits)
{
    MakeComponents();
    // The simulator must serve before Run, or the connection fails as in
    // FailedConnectionStopsAtOnce.
    sim.ServeInProcess();
    QuitAfter(50);
    FSProcess::Run();

    EXPECT_EQ(Flags().quit.load(), 1);
    // After Reset objectCount is still 0, so Run falls back to external mode, as the warning in
    // the log shows.
    EXPECT_TRUE(Flags().externalMode);
    EXPECT_TRUE(log.InOrder({
        "DEBUG VELK.FSPROCESS : Trying to connect to FS...",
        "DEBUG VELK.FSPROCESS : Connected to FS!",
        "WARN VELK.FSLOOP : No SimObjects inside Lists! VELK runs in 'External Jetway Triggering Mode' only...",
        "DEBUG VELK.FSPROCESS : Entering FS Dispatch Loop.",
        "INFO VELK.FSLOOP : ### VELK connected to Simulator ###",
        "DEBUG VELK.FSLOOP : SimState query...Running=0",
        "INFO VELK.FSLOOP : Successfull Registration of Reserved Key 's' -> 's'",
        "INFO VELK.FSLOOP : Creating Top-Menu structure...",
        "INFO VELK.FSLOOP : Top-Menu created.",
        "INFO VELK.FSLOOP : VELK disconnected from Simulator!",
        "DEBUG VELK.FSPROCESS : Cleaning up Memory...",
        "DEBUG VELK.FSPROCESS : Removing Top-Menu structure...",
        "DEBUG VELK.FSPROCESS : Closing Connection to FS.",
    }));
    EXPECT_FALSE(log.Has("EXCEPTION"));
    // With no objects no text-menu hotkey is set, although the reserved key 's' is still
    // registered.
    EXPECT_FALSE(log.Has("Hotkey set"));

    // What the simulator saw, in order.
    const std::vector<std::string> expected = {
        "client 'Orvane VELK' connected",
        "key 's' reserved for 'Orvane VELK'",
        "client data 'VELK.APIData.Out' created by 'Orvane VELK' (928 bytes)",
        "client data 'VELK.APIData.In' created by 'Orvane VELK' (928 bytes)",
        "client data 'VELK.APIData.MassResponse' created by 'Orvane VELK' (6156 bytes)",
        "client data 'VELK.APIData.MassResponse.VDGS' created by 'Orvane VELK' (4108 bytes)",
        "client data 'VELK.APIData.Lite' created by 'Orvane VELK' (36 bytes)",
        "add-on menu item 'VELK 1.7.1' added by 'Orvane VELK'",
        "quit sent to every client",
        "add-on menu item 'VELK 1.7.1' removed by 'Orvane VELK'",
        "client 'Orvane VELK' disconnected",
    };
    EXPECT_EQ(TimelineWith(""), expected);

    // The components are gone, except the settings, which live as long as the process.
    EXPECT_EQ(Parts().seasonal, nullptr);
    EXPECT_EQ(Parts().simStatus, nullptr);
    EXPECT_EQ(Parts().geoMath, nullptr);
    EXPECT_EQ(Parts().customCommands, nullptr);
    EXPECT_NE(Parts().settings, nullptr);
    EXPECT_EQ(program::Sim().GetHandle(), nullptr);
}

// What the log's limiters count is written by the dispatch loop once their window has ended (external
// mode has no once-a-second tick), and at the latest before the shutdown's lines, so the log still ends
// with "Cleaning up Memory..." and the lines after it ("Terminate VELK." follows when WinMain ends).
TEST_F(RunTest, TheLogsCountsAreWrittenByTheLoopOrBeforeTheShutdown)
{
    const std::string counted = "WARN VELK.FSLOOP : [API::STANDINFORM] No stand 'XVLK:GATE_Q' #77: nothing selected";
    const struct {
        const char* name;
        DWORD quitAfter;
        std::vector<std::string> order;
    } rows[] = {
        {"quit within the window", 50,
         {"INFO VELK.FSLOOP : VELK disconnected from Simulator!", counted + " ... repeated 2 more times",
          "DEBUG VELK.FSPROCESS : Cleaning up Memory..."}},
        {"quit after it", 12000,
         {counted + " ... repeated 2 more times", "INFO VELK.FSLOOP : VELK disconnected from Simulator!",
          "DEBUG VELK.FSPROCESS : Cleaning up Memory..."}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row starts again from default flags, an empty log and fresh components, because the
        // previous row's Run cleared them.
        Flags().Reset();
        log.Clear();
        MakeComponents();
        sim.ServeInProcess();
        // Three identical warnings: the first is written at once and the limiter holds back the
        // other two, which later show as "repeated 2 more times".
        for (int i = 0; i < 3; ++i)
            program::PeerLog(log4cpp::Priority::WARN, "[API::STANDINFORM] No stand 'XVLK:GATE_Q' #77: nothing selected");
        // A quit after 50 ms falls inside the limiter's window, so the held-back count is written
        // just before the shutdown. A quit after 12000 ms lets the dispatch loop write it while
        // still connected.
        QuitAfter(row.quitAfter);
        FSProcess::Run();
        // The timer is deleted after every row, waiting for its callback, and then nulled so that
        // TearDown finds nothing left to delete.
        DeleteTimerQueueTimer(nullptr, quitTimer_, INVALID_HANDLE_VALUE);
        quitTimer_ = nullptr;
        EXPECT_TRUE(log.InOrder(row.order));
        const std::vector<std::string> lines = log.Lines();
        ASSERT_GE(lines.size(), 3u);
        // Whichever row runs, the count must come before the three shutdown lines and never after
        // them.
        EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()),
                  (std::vector<std::string>{"DEBUG VELK.FSPROCESS : Cleaning up Memory...",
                                            "DEBUG VELK.FSPROCESS : Removing Top-Menu structure...",
                                            "DEBUG VELK.FSPROCESS : Closing Connection to FS."}))
            << ::testing::PrintToString(lines);
        // Clears the components so that the next row's MakeComponents builds them again.
        testsupport::ClearProgramParts();
    }
}

// With objects the menus, hotkeys and definitions are registered; with the primary hotkey disabled the
// add-on menu is built by the run phase, once, and no key is reserved.
TEST_F(RunTest, WithObjectsAndThePrimaryHotkeyDisabled)
{
    root.WriteSettings("[General]\nPrimaryHotkeyDisable=true\nSecondaryTextMenuHotkey=shift+ctrl+v\n");
    MakeComponents();
    // The first command has a title and a hotkey and is logged as the customized hotkey. The
    // second command's empty title and false flag keep its key out of the log.
    Parts().customCommands->push_back(StringTriple{"Terminal 1", "shift+ctrl+k", "T1 stands", true});
    Parts().customCommands->push_back(StringTriple{"No title", "shift+ctrl+j", "", false});
    // A nonzero object count stops external mode, so the hotkeys and the definitions are
    // registered.
    Flags().objectCount = 3;
    sim.ServeInProcess();
    QuitAfter(50);
    FSProcess::Run();

    EXPECT_FALSE(Flags().externalMode);
    EXPECT_FALSE(log.Has("External Jetway Triggering Mode"));
    EXPECT_TRUE(log.InOrder({
        "INFO VELK.FSLOOP : Creating Top-Menu structure...",
        "INFO VELK.FSLOOP : Top-Menu created.",
        "DEBUG VELK.FSPROCESS : Customized Text-Menu Hotkey set -> 'shift+ctrl+k'",
        "DEBUG VELK.FSPROCESS : Secondary Text-Menu Hotkey set -> 'shift+ctrl+v'",
        "DEBUG VELK.FSPROCESS : Entering FS Dispatch Loop.",
    }));
    // The run phase builds the menu itself because the primary hotkey is disabled, and the count
    // of 1 shows it does so only once.
    EXPECT_EQ(log.Count("Creating Top-Menu structure..."), 1);
    EXPECT_FALSE(log.Has("shift+ctrl+j"));
    EXPECT_FALSE(log.Has("EXCEPTION"));
    // No "reserved" entry on the timeline means the primary key was never reserved.
    EXPECT_TRUE(TimelineWith("reserved").empty());
}

TEST_F(RunTest, SecondaryHotkeyNotDefined)
{
    MakeComponents();
    // The default settings have no SecondaryTextMenuHotkey, so the only path left is the "not
    // defined" one.
    Flags().objectCount = 1;
    sim.ServeInProcess();
    QuitAfter(10);
    FSProcess::Run();
    EXPECT_TRUE(log.Has("DEBUG VELK.FSPROCESS : Secondary Text-Menu Hotkey not defined in INI file..."));
    EXPECT_FALSE(log.Has("EXCEPTION"));
}

TEST_F(RunTest, FailedConnectionStopsAtOnce)
{
    // No ServeInProcess here, so the connection attempt fails.
    MakeComponents();
    FSProcess::Run();
    EXPECT_TRUE(log.InOrder({"DEBUG VELK.FSPROCESS : Trying to connect to FS...",
                             "FATAL VELK.FSPROCESS : Not able to connect to FS! Shuting down..."}));
    EXPECT_FALSE(log.Has("Connected to FS!"));
    EXPECT_FALSE(log.Has("Cleaning up Memory..."));
    // The seasonal handler still exists because the failed run never reached the cleanup.
    EXPECT_NE(Parts().seasonal, nullptr);
}

// Once stopped, the watchdog never checks again: nothing it does can reach a log that is shut down.
TEST_F(RunTest, StoppedWatchdogNeverRuns)
{
    Flags().targetPlatform = "P3Dv4";
    FSProcess::StartProcessWatchdog();
    EXPECT_NE(Flags().watchdogQueue, nullptr);
    EXPECT_TRUE(log.Has("DEBUG VELK.FSPROCESS : Setting up Process Watchdog..."));
    FSProcess::StopProcessWatchdog();
    EXPECT_EQ(Flags().watchdogQueue, nullptr);
    // A second stop must not fail, because watchdogQueue is already null.
    FSProcess::StopProcessWatchdog();  // again: nothing left to stop
    // Moves the manual clock 20000 ms forward, so a watchdog timer that was still armed would have
    // had time to fire, set quit or log a failure.
    clock.clock().Advance(20000);
    EXPECT_EQ(Flags().quit.load(), 0);
    EXPECT_FALSE(log.Has("Sim Process running test failed!"));
}

TEST_F(RunTest, WatchdogLooksForTheSimulatorOfThePlatform)
{
    const std::pair<const char*, const char*> rows[] = {
        {"FSX", "fsx.exe"},          {"FSX-SE", "fsx.exe"},       {"FSX:SE", "fsx.exe"},
        {"P3Dv2", "Prepar3D.exe"},   {"P3Dv3", "Prepar3D.exe"},   {"P3Dv4", "Prepar3D.exe"},
        {"P3Dv5", "Prepar3D.exe"},
    };
    // Every FSX variant maps to fsx.exe and every P3D version to Prepar3D.exe.
    for (const auto& [platform, name] : rows) EXPECT_EQ(FSProcess::SimProcessName(platform), name) << platform;

    // This test program's own name, found in any case.
    std::string own;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32 entry;
    // Scans every running process for the entry whose ID is this process's ID and keeps its
    // executable name.
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry))
        if (entry.th32ProcessID == GetCurrentProcessId()) own = entry.szExeFile;
    CloseHandle(snapshot);
    ASSERT_FALSE(own.empty());
    std::string upper = own;
    // The cast to unsigned char keeps toupper defined for bytes above 127.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_TRUE(FSProcess::IsProcessRunning(own));
    // The upper-case name must match too, so IsProcessRunning compares names without regard to
    // case.
    EXPECT_TRUE(FSProcess::IsProcessRunning(upper));
    EXPECT_FALSE(FSProcess::IsProcessRunning("velk-no-such-simulator.exe"));
    // An empty name matches no process.
    EXPECT_FALSE(FSProcess::IsProcessRunning(""));
}

}  // namespace
