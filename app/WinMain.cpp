// orvane's start-up: single-instance test, log, command line, components, main initialisation.
#include "app/FSProcess.h"
#include "app/LogFile.h"
#include "app/Program.h"
#include "app/Settings.h"
#include "foundation/ExecutablePathHelper.h"
#include "aircraft/AircraftConfigData.h"
#include "aircraft/AircraftParameters.h"
#include "foundation/GeoMath.h"
#include "guidance/GateNumberBox.h"
#include "guidance/StandTextMenu.h"
#include "guidance/TriggerObjectTextMenu.h"
#include "guidance/VDGSHandler.h"
#include "jetway/AIMonitor.h"
#include "jetway/IKSolver.h"
#include "jetway/JetwayHandler.h"
#include "jetway/LinkedSimObjectHandler.h"
#include "objects/EnviroDataProbe.h"
#include "objects/InjectionQueue.h"
#include "objects/SimObjectList.h"
#include "scenery/QuadTree.h"
#include "scenery/SceneryFileRegistry.h"
#include "scenery/SimBubble.h"
#include "scenery/SimObjectsFolderManager.h"
#include "link/SeasonalObjectHandler.h"
#include "link/SimStatus.h"
#include "platform/files.h"
#include "platform/machine.h"
#include "platform/process.h"
#include "platform/simconnect/Transport.h"
#include "sound/SoundBuffer.h"
#include "sound/SoundEngine.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <log4cpp/Category.hh>
#include <log4cpp/Priority.hh>

#include <new>

using program::Flags;
using program::Parts;
using program::RootLog;

namespace {

// Accepted platform names, compared by StringEquals, so exactly and with case; kPlatformList is
// their text for the messages and has to list the same names.
constexpr const char* kPlatforms[] = {"FSX", "FSX-SE", "FSX:SE", "P3Dv2", "P3Dv3", "P3Dv4", "P3Dv5"};
constexpr const char* kPlatformList = "FSX, FSX-SE, FSX:SE, P3Dv2, P3Dv3, P3Dv4 or P3Dv5";
// One key serves to preload the sound, as its name and as its wave key.
constexpr const char* kRadioClick = "RADIO_CLICK_LOOP";
// Passed to both object lists in ConstructComponents.
constexpr int16_t kRequestIdBase = 105;
// The exit status when the program never began its day: a refused command line, a named machine root that
// does not exist, no connection to the simulator. A day that ran ends with 0 however it ended, and so does
// a second instance, which leaves the one that serves alone: a script can tell the three apart.
constexpr int kNotBegun = 1;

void SetUpLog()
{
    // The log folder is kept in Flags so SayWhyItEnded can name the log later.
    Flags().logFolder = ExecutablePathHelper::GetProgramDataFolder() + "\\log";
    // Fails when the folder exists already; a missing log is no reason to stop.
    CreateDirectoryA(Flags().logFolder.c_str(), nullptr);

    const std::string file = platform::ResolveForWrite(Flags().logFolder + "\\VELK.log").string();
    // O_TRUNC starts every run with an empty log; O_CLOEXEC keeps the descriptor out of any child
    // process.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        // The program runs on without a log; this is the one place that can tell.
        std::fprintf(stderr, "orvane: cannot open the log file %s (%s); running without a log\n", file.c_str(),
                     std::strerror(errno));
        // The priority is still set, so logging calls behave the same with and without a file.
        RootLog().setPriority(log4cpp::Priority::DEBUG);
        return;
    }
    // Plain new: the appender and layout are handed over by pointer to log4cpp through setLayout
    // and addAppender.
    auto* appender = new program::LogFileAppender("default", fd, file);
    auto* layout = new program::LogLineLayout();
    appender->setLayout(layout);

    // Creates the named categories now; they get no appender of their own, and with log4cpp's
    // default additivity their lines reach the root's appender.
    for (const char* name : {"VELK.XML", "VELK.ACFTEXITS", "VELK.ACFTPARAMS", "VELK.SETTINGS", "VELK.FOLDERMANAGER",
                             "VELK.SOUNDENGINE", "VELK.IKSOLVER"})
        log4cpp::Category::getInstance(name);
    RootLog().setPriority(log4cpp::Priority::DEBUG);
    RootLog().addAppender(appender);
}

// Run from a console, the program ends without a word on it when it never connects; one line on standard
// error says why and where the log tells more. It runs with the log set up (its folder is known).
void SayWhyItEnded(const std::string& why)
{
    // The log path is printed as named and as resolved for writing, so the actual place on disk
    // shows too.
    const std::string log = Flags().logFolder + "\\VELK.log";
    std::fprintf(stderr, "orvane: %s. The log is %s (%s).\n", why.c_str(), log.c_str(),
                 platform::ResolveForWrite(log).string().c_str());
}

// Where the machine root came from.
std::string RootSource()
{
    return platform::MachineRootFromEnvironment() ? "from VELK_MACHINE_ROOT"
                                                   : "the default: VELK_MACHINE_ROOT is not set";
}

// Why the connection failed, as the socket said it: where it looked (the socket in the machine root, and
// where that root came from, so that a simulator listening in another root shows) and what to do.
std::string WhyNotConnected()
{
    const std::string socket = platform::simconnect::SocketPath().string();
    const std::string where =
        socket + " (machine root " + platform::MachineRoot().string() + ", " + RootSource() + ")";
    const std::string startFirst = ": start the simulator first, on the same machine root";
    // The error the socket reported decides the text; 0 means no error was recorded although no
    // connection was taken.
    switch (const int error = platform::simconnect::LastConnectError()) {
    case 0:
        return "the simulator at " + where + " did not take the connection";
    case ENOENT:
        return "no simulator to connect to: no socket file at " + where + startFirst;
    case ECONNREFUSED:
        return "no simulator to connect to: nothing listens at " + where + startFirst;
    case EACCES:
    case EPERM:
        return "the simulator's socket may not be opened: permission refused at " + where +
               ": start orvane as the user who started the simulator, or give this user write permission on "
               "the socket";
    default:
        return "cannot connect to the simulator at " + where + ": " + std::strerror(error);
    }
}

// Ends the start-up early: the termination line and the log's shutdown.
int Terminate()
{
    RootLog().info("Terminate VELK.");
    log4cpp::Category::shutdown();
    // Returns kNotBegun so WinMain can pass it straight on as the exit status.
    return kNotBegun;
}

bool CheckCommandLine(int argc, char** argv)
{
    // Exactly one argument after the program name is wanted. The message gives argc - 1 arguments:
    // four words on the command line give argc 4 and "3 arguments given".
    if (argc != 2) {
        const std::string how = ": start it as 'orvane PLATFORM' with one of " + std::string(kPlatformList);
        SayWhyItEnded(argc < 2 ? "no simulator platform given" + how
                               : "one simulator platform expected, " + std::to_string(argc - 1) + " arguments given" + how);
        // With argc 0 or 1 there is nothing to list, so NONE is logged instead.
        if (argc > 1) {
            std::string joined;
            for (const std::string& arg : MakeArgumentList(argv, argv + argc)) joined += arg + "; ";
            RootLog().debug("CommandLineArgs [%d]: %s", argc, joined.c_str());
        } else {
            RootLog().debug("CommandLineArgs [%d]: NONE!", argc);
        }
        RootLog().fatal("No Target Simulator Platform supplied! Shuting down...");
        return false;
    }
    // A null argv[1] becomes an empty string, which matches no listed name and is refused.
    const std::string platform = argv[1] ? argv[1] : "";
    bool supported = false;
    // The match is exact: a name that differs from a listed one only in letter case is refused.
    for (const char* known : kPlatforms) supported = supported || StringEquals(platform, known);
    if (!supported) {
        SayWhyItEnded("the simulator platform '" + platform + "' is not supported: use one of " +
                      std::string(kPlatformList));
        RootLog().fatal("Supplied Target Simulator Platform [%s] is not supported! Shuting down...", platform.c_str());
        return false;
    }
    Flags().targetPlatform = platform;
    RootLog().info("Targetting Platform [%s]", platform.c_str());
    return true;
}

void InitializeInternalSounds()
{
    RootLog().debug("Initializing Internal Sounds...");
    SoundEngine* engine = Parts().soundEngine.get();
    // Without a sound engine the click is not set up at all.
    if (!engine) return;
    engine->PreloadSound(kRadioClick);
    SoundBuffer& click = program::RadioClick();
    click.SetParameters(kRadioClick, true, 0, 0);
    click.SetWaveKey(kRadioClick);
    click.InitAmbient(engine, true);
}

}  // namespace

namespace FSProcess {

// Every part is made with nothrow new, so a failed allocation leaves that part null instead of
// throwing; the debug lines are written only for parts that exist, and later users check them. The
// order matters: settings, sim status and geo math come before the sound engine, which reads the
// settings and takes the other two by reference, and the sound engine before the folder manager
// and sim bubble, which are given its pointer.
void ConstructComponents()
{
    program::Components& parts = Parts();
    log4cpp::Category& loop = program::LoopLog();
    parts.settings.reset(new (std::nothrow) Settings(log4cpp::Category::getInstance("VELK.SETTINGS")));
    parts.sceneryFileRegistry.reset(new (std::nothrow) SceneryFileRegistry(log4cpp::Category::getInstance("VELK.XML")));
    // The text menus are program-wide objects: they exist already.
    program::StandMenu();
    program::TriggerMenu();
    RootLog().debug("Initializing Text Menus...");
    parts.seasonal.reset(new (std::nothrow) SeasonalObjectHandler());
    if (parts.seasonal) RootLog().debug("Initializing Seasonal Object Handler...");
    parts.readProbes.reset(new (std::nothrow) EnviroDataProbeList());
    parts.activeProbes.reset(new (std::nothrow) EnviroDataProbeList());
    parts.activeObjects.reset(new (std::nothrow) SimObjectList());
    parts.allObjects.reset(new (std::nothrow) SimObjectList());
    parts.protectionZones.reset(new (std::nothrow) ProtectionZoneList());
    if (parts.activeObjects && parts.allObjects) RootLog().debug("Initializing SimObject Lists...");
    parts.quadTree.reset(new (std::nothrow) QuadTree(QuadTree::WorldBox()));
    if (parts.quadTree) RootLog().debug("Initializing QuadTree...");
    parts.geoMath.reset(new (std::nothrow) GeoMath());
    parts.aircraftConfig.reset(new (std::nothrow)
                                   AircraftConfigData(&log4cpp::Category::getInstance("VELK.ACFTEXITS")));
    parts.aircraftParameters.reset(new (std::nothrow)
                                       AircraftParameters(&log4cpp::Category::getInstance("VELK.ACFTPARAMS")));
    parts.simStatus.reset(new (std::nothrow) SimStatus());
    if (parts.simStatus && parts.geoMath) {
        // Without settings the sound engine is made disabled and without debug mode.
        const bool disable = !parts.settings || parts.settings->IsSoundEngineDisabled();
        const bool debug = parts.settings && parts.settings->IsDebugMode();
        parts.soundEngine.reset(new (std::nothrow)
                                    SoundEngine(log4cpp::Category::getInstance("VELK.SOUNDENGINE"),
                                                *parts.simStatus, *parts.geoMath, disable, debug));
    }
    if (parts.soundEngine) RootLog().debug("Initializing Sound Engine...");
    parts.folderManager.reset(new (std::nothrow) SimObjectsFolderManager(
        log4cpp::Category::getInstance("VELK.FOLDERMANAGER"), parts.soundEngine.get()));
    parts.customCommands.reset(new (std::nothrow) CustomCommandList());
    parts.simBubble.reset(new (std::nothrow) SimBubble(loop, parts.soundEngine.get(), parts.folderManager.get()));
    if (parts.simBubble) RootLog().debug("Initializing Sim Bubble...");
    parts.aiMonitor.reset(new (std::nothrow) AIMonitor(&loop));
    if (parts.aiMonitor) RootLog().debug("Initializing AI Monitor...");
    parts.ikSolver.reset(new (std::nothrow) IKSolver(&log4cpp::Category::getInstance("VELK.IKSOLVER")));
    if (parts.ikSolver) RootLog().debug("Initializing IK Solver...");
    parts.jetwayHandler.reset(new (std::nothrow) JetwayHandler());
    if (parts.jetwayHandler) RootLog().debug("Initializing Jetway Handler...");
    parts.vdgsHandler.reset(new (std::nothrow) VDGSHandler());
    if (parts.vdgsHandler) RootLog().debug("Initializing VDGS Handler...");
    parts.gateNumberBox.reset(new (std::nothrow) GateNumberBox());
    if (parts.gateNumberBox) RootLog().debug("Initializing GateNumberBox Handler...");
    parts.injectionQueue.reset(new (std::nothrow) InjectionQueue());
    if (parts.injectionQueue) RootLog().debug("Initializing Injection Handler...");
    parts.linkedObjectHandler.reset(new (std::nothrow) LinkedSimObjectHandler(&loop));
    if (parts.linkedObjectHandler) RootLog().debug("Initializing LinkedSimObject Handler...");

    // Request ids of the placed objects start here in both lists.
    if (parts.allObjects) parts.allObjects->SetRequestIdBase(kRequestIdBase);
    if (parts.activeObjects) parts.activeObjects->SetRequestIdBase(kRequestIdBase);
}

void BuildInternalMaps()
{
    program::Components& parts = Parts();
    RootLog().debug("Build internal SimObject map!");
    if (parts.folderManager) {
        parts.folderManager->BuildSimObjectsMap();
        // The models are checked against the full object list, which ReloadAll has filled before
        // this is called in WinMain.
        if (parts.allObjects) parts.folderManager->CheckModels(*parts.allObjects);
    }
    // Fast jetways are set only when both the solver and the settings exist; otherwise the solver
    // keeps its own default.
    if (parts.ikSolver && parts.settings) parts.ikSolver->SetFastJetways(parts.settings->IsFastJetwaysEnabled());
}

}  // namespace FSProcess

std::string MakeVersionString()
{
    // The version numbers are joined with dots, giving "1.7.1".
    return std::to_string(1) + "." + std::to_string(7) + "." + std::to_string(1);
}

std::vector<std::string> MakeArgumentList(char** first, char** last)
{
    std::vector<std::string> list;
    // Covers [first, last); a null argument becomes an empty string instead of being read.
    for (char** arg = first; arg != last; ++arg) list.emplace_back(*arg ? *arg : "");
    return list;
}

bool StringEquals(const std::string& a, const std::string& b)
{
    // Exact and case-sensitive; the size test only returns early for strings of different length.
    return a.size() == b.size() && a.compare(b) == 0;
}

int WinMain(int argc, char** argv)
{
    // A second instance shows the warning and ends with 0 before a log is set up, leaving the
    // running instance's log as it is.
    if (program::InstanceMutexError() == ERROR_ALREADY_EXISTS) {
        MessageBoxA(nullptr,
                    "Another VELK process is still running in the background.\nPlease kill the process in "
                    "Task-Manager and restart the sim!",
                    "VELK Warning", MB_OK | MB_ICONWARNING);
        return 0;
    }

    // A named machine root is used as it is: a mistyped one must not become a new, empty machine.
    if (platform::MachineRootFromEnvironment()) {
        // PrepareMachineRoot returns an empty string on success and the reason otherwise; the root
        // from the environment is checked only when one is named.
        if (const std::string why = platform::PrepareMachineRoot(); !why.empty()) {
            std::fprintf(stderr, "orvane: %s (%s): name an existing folder, or unset VELK_MACHINE_ROOT for the "
                                 "default root.\n",
                         why.c_str(), RootSource().c_str());
            return kNotBegun;
        }
    }

    SetUpLog();
    RootLog().info("VELK Version '%s'", MakeVersionString().c_str());
    // The command line is checked after the log is set up, so a refused one is also written to the
    // log.
    if (!CheckCommandLine(argc, argv)) return Terminate();

    FSProcess::ConstructComponents();

    RootLog().debug("Start Main Initialization!");
    // The order below matters: ReloadAll comes before BuildInternalMaps, whose model check reads
    // the loaded object list.
    FSProcess::ReloadAll(false);
    FSProcess::BuildInternalMaps();
    InitializeInternalSounds();
    FSProcess::StartProcessWatchdog();

    RootLog().debug("### All Initialization Done! ###");
    FSProcess::Run();
    // Flags().connected is read after Run returns; only a run that never connected gets the line
    // on standard error and the status kNotBegun.
    const bool began = Flags().connected;
    if (!began) SayWhyItEnded(WhyNotConnected());
    FSProcess::LogTermination();
    return began ? 0 : kNotBegun;
}
