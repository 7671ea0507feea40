// The sim-bubble cycle over the sample machine with an extra field of plain objects far from the airport:
// creation paced in batches of ten, the probes after the last batch, the end-of-creation event, the
// position initialisation and the protection zone.
#include "tests/app/ProgramHarness.h"

#include "link/SimConnectIds.h"
#include "objects/InjectionQueue.h"
#include "objects/SimObjectList.h"
#include "scenery/SimBubble.h"
#include "scenery/SimObjectsFolderManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>

using namespace programtest;

namespace {

// A field of plain objects at 10 N 10 E, 30 m apart, and optionally weather probes among them.
constexpr double kFieldLatitude = 10.0;
constexpr double kFieldLongitude = 10.0;

std::string Field(int objects, int probes)
{
    std::ostringstream xml;
    xml << "<VELK>\n";
    for (int i = 0; i < objects; ++i)
        xml << "<SimObject Name=\"Cone " << i << "\"><Placement Lat=\"" << kFieldLatitude + i * 0.0003
            << "\" Lon=\"" << kFieldLongitude << "\" Alt=\"100\" Hdg=\"0\"/><Model SimTitle=\"Quorvath_VELK_Beacon\"/>"
            << "</SimObject>\n";
    for (int i = 0; i < probes; ++i)
        xml << "<SimObject Name=\"Field Probe " << i << "\"><Placement Lat=\"" << kFieldLatitude << "\" Lon=\""
            << kFieldLongitude + i * 0.0003 << "\" Alt=\"100\" Hdg=\"0\"/><Model SimTitle=\"Quorvath_VELK_EnviroProbe\">"
            << "<EnvironmentalDataProbe ClientList=\"ALL_JETWAYS\"/></Model></SimObject>\n";
    xml << "</VELK>\n";
    return xml.str();
}

// Runs frame by frame and records each object count the simulator held.
std::vector<size_t> CountsWhileCreating(ProgramHarness& program, int frames)
{
    std::vector<size_t> counts;
    for (int i = 0; i < frames; ++i) {
        program.Run(50);
        const size_t now = program.CreatedTitles().size();
        if (counts.empty() || counts.back() != now) counts.push_back(now);
    }
    return counts;
}

struct BatchCase {
    const char* name;
    int objects;
    bool probe;
    std::vector<size_t> counts;  // the simulator's object counts as creation goes on
};

class BubbleBatches : public ::testing::TestWithParam<BatchCase> {};

TEST_P(BubbleBatches, CreationGoesInBatchesOfTenThenTheProbes)
{
    const BatchCase& c = GetParam();
    ProgramHarness program;
    program.AddFile("c/ProgramData/Quorvath/VELK/xml/FIELD/Field.xml", Field(c.objects, c.probe));
    program.Sim().SetCreationDelayFrames(3);
    program.Start();
    program.PlaceUser(kFieldLatitude, kFieldLongitude, 100.0);
    EXPECT_EQ(CountsWhileCreating(program, 120), c.counts);
}

INSTANTIATE_TEST_SUITE_P(
    Field, BubbleBatches,
    ::testing::Values(BatchCase{"TwentyFive", 25, true, {0, 10, 20, 25, 26}},
                      BatchCase{"Seven", 7, true, {0, 7, 8}},
                      BatchCase{"SevenWithoutProbe", 7, false, {0, 7}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Bubble, NothingToCreateEndsTheCreationAtOnce)
{
    ProgramHarness program;
    program.Start();
    // Far from every placed object.
    program.PlaceUser(-30.0, -60.0, 100.0);
    program.Run(3000);
    EXPECT_TRUE(program.CreatedTitles().empty());
    EXPECT_TRUE(program::Parts().injectionQueue->IsCancelled());
    EXPECT_GE(program.ModuleResets(), 1);
}

TEST(Bubble, TheAircraftFarAwayLeavesNothingBehind)
{
    ProgramHarness program;
    program.AddFile("c/ProgramData/Quorvath/VELK/xml/FIELD/Field.xml", Field(12, false));
    program.Start();
    program.PlaceUser(kFieldLatitude, kFieldLongitude, 100.0);
    program.Run(4000);
    ASSERT_EQ(program.CreatedTitles().size(), 12u);
    // Half a degree north, about 55 km: far beyond the 18 km that start a new cycle.
    program.PlaceUser(kFieldLatitude + 0.5, kFieldLongitude, 100.0);
    program.Run(4000);
    EXPECT_TRUE(program.CreatedTitles().empty());
}

// The sample airport lies in a protection zone, which holds the bubble while the aircraft moves within it
// below the ceiling. Crossing the ceiling is another matter: down through it inside the zone, the bubble
// is rebuilt all the same.
TEST(Bubble, CrossingTheCeilingInsideAProtectionZoneRebuilds)
{
    ProgramHarness program;
    program.Start();
    program.PlaceUser(kXvlkLatitude, kXvlkLongitude, kXvlkAltitudeFeet);
    program.Run(4000);
    ASSERT_FALSE(program.CreatedTitles().empty());
    int resets = program.ModuleResets();
    program.PlaceUser(kXvlkLatitude, kXvlkLongitude, 20000.0);
    program.Run(4000);
    EXPECT_GT(program.ModuleResets(), resets) << "up through the ceiling";
    resets = program.ModuleResets();
    program.PlaceUser(kXvlkLatitude, kXvlkLongitude, 17000.0);
    program.Run(4000);
    EXPECT_GT(program.ModuleResets(), resets) << "down through the ceiling, inside the zone";
}

// The rebuild stops each probe's own weather request: every request stopped is one the program started,
// on the object it was started on, and no probe's request runs on after its object is gone.
TEST(Bubble, TheRebuildStopsEachProbesOwnWeatherRequest)
{
    ProgramHarness program;
    program.AddFile("c/ProgramData/Quorvath/VELK/xml/FIELD/Field.xml", Field(3, 3));
    program.Sim().SetTimelineRegistrations(true);
    program.Start();
    program.PlaceUser(kFieldLatitude, kFieldLongitude, 100.0);
    program.Run(4000);
    ASSERT_EQ(program.CreatedTitles().size(), 6u);

    // "requests data 9 on object ... every second ... (request N)", "stops request N of data 9 on object ..."
    const std::regex started(R"(requests data 9 on (object .*?) every second.*\(request (\d+)\))");
    const std::regex stopped(R"(stops request (\d+) of data 9 on (object .*)$)");
    using Requests = std::set<std::pair<std::string, std::string>>;  // object, request
    const auto collect = [&](const std::regex& pattern, int object, int request) {
        Requests found;
        for (const std::string& line : program.Sim().Timeline()) {
            std::smatch m;
            if (std::regex_search(line, m, pattern)) found.insert({m[object].str(), m[request].str()});
        }
        return found;
    };
    const Requests starts = collect(started, 1, 2);
    ASSERT_EQ(starts.size(), 3u);
    program.Sim().ClearTimeline();
    // Far enough for a new bubble: the old objects are removed.
    program.PlaceUser(kFieldLatitude + 0.5, kFieldLongitude, 100.0);
    program.Run(4000);
    EXPECT_EQ(collect(stopped, 2, 1), starts);
    EXPECT_FALSE(program.Log().Has("EXCEPTION"));
}

// The module's answer to the reset each rebuild sends. A module that has not answered within 10 s of the
// program's clock is named once per reset, and the program goes on waiting; a late answer is told as what
// came, and the objects are placed then; a prompt one is not told at all.
constexpr const char* kModuleSilent =
    "WARN VELK.FSLOOP : [SIMBUBBLE] The jetway module has not answered the reset of its jetways "
    "(\"VELK.JetwayAction.ResetAll\") within 10 s: no object is placed until it answers (\"VELK.ReloadAll\"). "
    "Is the module loaded by the simulator? Waiting for its answer...";
constexpr const char* kModuleAnswered = "INFO VELK.FSLOOP : [SIMBUBBLE] VELK.ReloadAll came after the WARN, ";

// Runs frame by frame until the module's stand-in has had one more reset request; false when none came
// within ms.
bool RunUntilNextReset(ProgramHarness& program, uint64_t ms)
{
    const int before = program.ModuleResets();
    for (uint64_t done = 0; done < ms && program.ModuleResets() == before; done += 50) program.Run(50);
    return program.ModuleResets() > before;
}

TEST(Bubble, AModuleThatDoesNotAnswerTheResetIsNamedOnceAfterTenSecondsOfEachReset)
{
    ProgramHarness program;
    program.HoldModuleResets(true);
    program.Start();
    program.PlaceUser(kXvlkLatitude, kXvlkLongitude, kXvlkAltitudeFeet);
    ASSERT_TRUE(RunUntilNextReset(program, 5000));
    program.Run(5000);
    // A reset sent again within the 10 s (here by "Reload All!") does not put the line off.
    ASSERT_TRUE(program.Sim().ChooseAddonMenuItem("VELK 1.7.1", "Reload All!"));
    program.Run(4900);
    ASSERT_EQ(program.ModuleResets(), 2);
    EXPECT_EQ(program.Log().Count(kModuleSilent), 0) << "before 10 s";
    program.Run(1100);
    EXPECT_EQ(program.Log().Count(kModuleSilent), 1) << "after 10 s";
    program.Run(60000);
    EXPECT_EQ(program.Log().Count(kModuleSilent), 1) << "not repeated";
    EXPECT_TRUE(program.CreatedTitles().empty());

    // "Reload All!" after the line sends the reset again, and the wait starts again.
    ASSERT_TRUE(program.Sim().ChooseAddonMenuItem("VELK 1.7.1", "Reload All!"));
    ASSERT_TRUE(RunUntilNextReset(program, 5000));
    program.Run(9900);
    EXPECT_EQ(program.Log().Count(kModuleSilent), 1) << "before 10 s after the reload";
    program.Run(1100);
    EXPECT_EQ(program.Log().Count(kModuleSilent), 2) << "after 10 s after the reload";
    EXPECT_EQ(program.Log().Count(kModuleAnswered), 0);
    EXPECT_TRUE(program.CreatedTitles().empty());

    // The module answers at last (each reset it was sent): one line, and the objects are placed.
    program.HoldModuleResets(false);
    program.Run(4000);
    EXPECT_EQ(program.Log().Count(kModuleAnswered), 1);
    // The answer to the reload's reset, 11 s after it was sent.
    EXPECT_TRUE(program.Log().Has(std::string(kModuleAnswered) +
                                  "11.0 s after the reset: placing the objects starts."));
    EXPECT_FALSE(program.CreatedTitles().empty());
    EXPECT_EQ(program.Log().Count(kModuleSilent), 2);
}

// Any client can send "VELK.ReloadAll", and nothing says who sent it: after the WARN, another client's
// event while the module stays silent goes on with the rebuild, and the line says what came, not that the
// module answered.
TEST(Bubble, AReloadAllOfAnotherClientAfterTheWarnIsToldAsWhatCame)
{
    ProgramHarness program;
    program.HoldModuleResets(true);
    program.Start();
    program.PlaceUser(kXvlkLatitude, kXvlkLongitude, kXvlkAltitudeFeet);
    ASSERT_TRUE(RunUntilNextReset(program, 5000));
    program.Run(11000);
    ASSERT_EQ(program.Log().Count(kModuleSilent), 1);

    HANDLE other = nullptr;
    ASSERT_EQ(SimConnect_Open(&other, "Other client", nullptr, 0, nullptr, 0), S_OK);
    constexpr DWORD kReloadAll = 7;
    SimConnect_MapClientEventToSimEvent(other, kReloadAll, "VELK.ReloadAll");
    SimConnect_TransmitClientEvent(other, SIMCONNECT_OBJECT_ID_USER, kReloadAll, 0, SIMCONNECT_GROUP_PRIORITY_HIGHEST,
                                   SIMCONNECT_EVENT_FLAG_GROUPID_IS_PRIORITY);
    program.Run(4000);
    EXPECT_EQ(program.Log().Count(kModuleAnswered), 1);
    EXPECT_FALSE(program.Log().Has("module answered")) << "nothing shows that the module sent it";
    EXPECT_FALSE(program.CreatedTitles().empty());
    SimConnect_Close(other);
}

// A day played faster than real time can end before the wait does: the end names the silence once, and
// not when the WARN has already done so, the module has answered, or the reset is too recent to tell.
constexpr const char* kModuleSilentAtEnd =
    "WARN VELK.FSLOOP : [SIMBUBBLE] The jetway module had not answered the reset of its jetways "
    "(\"VELK.JetwayAction.ResetAll\") when the simulator ended, ";

TEST(Bubble, AResetStillUnansweredWhenTheSimulatorEndsIsNamedOnce)
{
    struct Case {
        const char* name;
        bool moduleAnswers;
        uint64_t runMs;  // after the first reset
        int atEnd;       // lines at the end
    };
    const Case cases[] = {
        {"ends before the wait", false, 4000, 1},
        {"ends while an answer may still come", false, 900, 0},
        {"ends after the WARN", false, 12000, 0},
        {"module answered", true, 4000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramHarness program;
        program.HoldModuleResets(!c.moduleAnswers);
        program.Start();
        program.PlaceUser(kXvlkLatitude, kXvlkLongitude, kXvlkAltitudeFeet);
        ASSERT_TRUE(RunUntilNextReset(program, 5000));
        program.Run(c.runMs);
        program.Sim().Quit();
        program.Pump();
        EXPECT_EQ(program.Log().Count(kModuleSilentAtEnd), c.atEnd);
        if (c.atEnd == 1) {
            EXPECT_TRUE(program.Log().Has(std::string(kModuleSilentAtEnd) + "4.0 s after it: no object was placed "
                                          "after that reset. Is the module loaded by the simulator?"));
        }
        EXPECT_EQ(program.Log().Count(kModuleSilent), c.runMs >= 10000 && !c.moduleAnswers ? 1 : 0);
    }
}

TEST(Bubble, AModuleThatAnswersTheResetPromptlyIsNotNamed)
{
    ProgramHarness program;
    program.Start();
    program.PlaceUser(kXvlkLatitude, kXvlkLongitude, kXvlkAltitudeFeet);
    program.Run(4000);
    ASSERT_FALSE(program.CreatedTitles().empty());
    ASSERT_TRUE(program.Sim().ChooseAddonMenuItem("VELK 1.7.1", "Reload All!"));
    ASSERT_TRUE(RunUntilNextReset(program, 5000));
    program.Run(30000);
    EXPECT_FALSE(program.CreatedTitles().empty());
    EXPECT_EQ(program.Log().Count("The jetway module"), 0);
}

}  // namespace

namespace {

// A newcomer's stand beside pier B, with the slips the guide's reader makes: the airport code typed
// "XVKL", two misspelt attributes, a moving model that is not in SimObjects, and a model without a
// "jetway.cfg" taken for a jetway.
constexpr const char* kNewcomersFile = "c/ProgramData/Quorvath/VELK/xml/XVLK/XVLK_Mine.xml";
constexpr const char* kNewcomersPath = "C:\\ProgramData\\Quorvath\\VELK\\xml\\XVLK\\XVLK_Mine.xml";
constexpr const char* kNewcomersStand =
    "<VELK>\n"
    "  <Stand AfcadICAO=\"XVKL\" AfcadGateName=\"GATE_B\" AfcadParkingNumber=\"24\" CustomDesignater=\"Pier B;24\">\n"
    "    <SimObject Name=\"B24 Jetway\">\n"
    "      <Placement Lat=\"48.10030\" Lon=\"11.50725\" Alt=\"0#AGL\" Hdg=\"330\"/>\n"
    "      <Model SimTitle=\"Quorvath_VELK_JetwayQ\" StaticSimTitle=\"Quorvath_VELK_JetwayH_Static\">\n"
    "        <Jetway MultiIndx=\"1\"/>\n"
    "      </Model>\n"
    "    </SimObject>\n"
    "    <SimObject Name=\"B24 Jetway Rear\">\n"
    "      <Placement Lat=\"48.09995\" Lon=\"11.50700\" Alt=\"0#AGL\" Hdg=\"260\"/>\n"
    "      <Model SimTitle=\"Quorvath_VELK_GateNumberBox\"><Jetway MultiIndex=\"2\"/></Model>\n"
    "    </SimObject>\n"
    "  </Stand>\n"
    "</VELK>\n";

}  // namespace

// Every slip is named with the file and the line once per load: at start-up (the reader, the stands'
// check, the model check) and at the bubble's first pass over the jetways, not at later passes; "Reload
// All!" names each once more. No line names the stand-in model that replaced the missing one.
TEST(Bubble, ANewcomersSlipsAreNamedOncePerLoad)
{
    ProgramHarness program;
    program.AddFile(kNewcomersFile, kNewcomersStand);
    coretest::LogCapture log;
    program.Start();
    program.PlaceUser(kXvlkLatitude, kXvlkLongitude, kXvlkAltitudeFeet);
    program.Run(4000);
    // Rebuilds: up through the ceiling and down again.
    const int resets = program.ModuleResets();
    program.PlaceUser(kXvlkLatitude, kXvlkLongitude, 20000.0);
    program.Run(4000);
    program.PlaceUser(kXvlkLatitude, kXvlkLongitude, kXvlkAltitudeFeet);
    program.Run(4000);
    ASSERT_GE(program.ModuleResets(), resets + 2);

    const std::string path = std::string("'") + kNewcomersPath + "'";
    const std::string file = path + " line ";
    const std::vector<std::string> named = {
        file + "2: unknown attribute 'CustomDesignater' of 'Stand' is ignored!",
        file + "6: unknown attribute 'MultiIndx' of 'Jetway' is ignored!",
        file + "2: Stand 'GATE_B 24' of AfcadICAO 'XVKL' has only stands of other airports within 5 km ('XVLK')! "
               "Is its AfcadICAO mistyped?",
        "SimObject with SimTitle 'Quorvath_VELK_JetwayQ': 'UNDEFINED.MDL' does NOT exist! ",
        "Jetway SimObject 'B24 Jetway' (" + path + " line 3) cannot be moved: its Model 'Quorvath_VELK_JetwayQ' is not in SimObjects!",
        "'jetway.cfg' not found for Model 'Quorvath_VELK_GateNumberBox' of SimObject 'XVLK_Mine:B24 Jetway Rear'!",
        "Jetway SimObject 'B24 Jetway Rear' (" + path + " line 9) cannot be moved: its Model 'Quorvath_VELK_GateNumberBox' has no 'jetway.cfg'!",
    };
    for (const std::string& text : named) EXPECT_EQ(log.Count(text), 1) << text;
    EXPECT_TRUE(log.InOrder(named));
    EXPECT_EQ(log.Count(SimObjectsFolderManager::kMissingObjectTitle), 0);

    ASSERT_TRUE(program.Sim().ChooseAddonMenuItem("VELK 1.7.1", "Reload All!"));
    program.Run(4000);
    for (const std::string& text : named) EXPECT_EQ(log.Count(text), 2) << text;
    EXPECT_EQ(log.Count(SimObjectsFolderManager::kMissingObjectTitle), 0);
}

// A jetway.cfg whose type the motion does not know, in the sample's type H model folder: each of its
// jetways (B22's two, B23's two lower ones) is named once per load, at the first pass, beside the file's
// error; later passes say nothing, and "Reload All!" names them once more.
TEST(Bubble, AJetwayOfAnUnknownTypeIsNamedOncePerLoad)
{
    ProgramHarness program;
    const std::string cfg = "c/Quorvath/VELK Objects/SimObjects/VELK_JetwayH/model/jetway.cfg";
    std::string text;
    {
        std::ifstream in(kSampleMachine / cfg);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const size_t type = text.find("type = H");
    ASSERT_NE(type, std::string::npos);
    text.replace(type, 8, "type = X");
    program.AddFile(cfg, text);
    coretest::LogCapture log;
    program.Start();
    program.PlaceUser(kXvlkLatitude, kXvlkLongitude, kXvlkAltitudeFeet);
    program.Run(4000);
    const int resets = program.ModuleResets();
    program.PlaceUser(kXvlkLatitude, kXvlkLongitude, 20000.0);
    program.Run(4000);
    program.PlaceUser(kXvlkLatitude, kXvlkLongitude, kXvlkAltitudeFeet);
    program.Run(4000);
    ASSERT_GE(program.ModuleResets(), resets + 2);

    const std::string path = "'C:\\ProgramData\\Quorvath\\VELK\\xml\\XVLK\\XVLK_PierB.xml' line ";
    const std::string error = "VELK_JetwayH\\model\\jetway.cfg': [general] type = 'X' is no jetway type (A, N, T or H)!";
    const std::vector<std::string> jetways = {"B22 Jetway Front", "B22 Jetway Rear", "B23 Jetway 1", "B23 Jetway 2"};
    const auto named = [&](const std::string& jetway) {
        return "Jetway SimObject '" + jetway + "' (" + path;
    };
    const std::string reason = ") cannot be moved: the type its 'jetway.cfg' gives is none of A, N, T and H!";
    EXPECT_EQ(log.Count(error), 4);
    EXPECT_EQ(log.Count(reason), 4);
    for (const std::string& jetway : jetways) EXPECT_EQ(log.Count(named(jetway)), 1) << jetway;

    ASSERT_TRUE(program.Sim().ChooseAddonMenuItem("VELK 1.7.1", "Reload All!"));
    program.Run(4000);
    EXPECT_EQ(log.Count(error), 8);
    for (const std::string& jetway : jetways) EXPECT_EQ(log.Count(named(jetway)), 2) << jetway;
}

// A jetway of the newcomer's stand asked to move while the program runs: the line every refusal writes is
// followed by one that names the jetway with its file and line and why it cannot move, the missing model
// of the one and the missing "jetway.cfg" of the other, after "Reload All!" as before it.
TEST(Bubble, ARefusedJetwayOfANewcomersStandIsNamedWithItsReason)
{
    ProgramHarness program;
    program.AddFile(kNewcomersFile, kNewcomersStand);
    program.Start();
    program.ConnectJetwayParts();
    program.PlaceUser(kXvlkLatitude, kXvlkLongitude, kXvlkAltitudeFeet);
    program.Run(4000);

    const std::string path = std::string("'") + kNewcomersPath + "'";
    const std::string refused = "WARN VELK.FSLOOP : [JETWAY CONTROL SYSTEM] No 'jetway.cfg' found. Unable to move Jetway...";
    const std::string front = "WARN VELK.FSLOOP : [JETWAY CONTROL SYSTEM] Jetway SimObject 'B24 Jetway' (" + path +
                              " line 3) cannot be moved: its Model 'Quorvath_VELK_JetwayQ' is not in SimObjects!";
    const std::string rear = "WARN VELK.FSLOOP : [JETWAY CONTROL SYSTEM] Jetway SimObject 'B24 Jetway Rear' (" + path +
                             " line 9) cannot be moved: its Model 'Quorvath_VELK_GateNumberBox' has no 'jetway.cfg'!";
    for (int load = 1; load <= 2; ++load) {
        SCOPED_TRACE(load == 1 ? "first load" : "after Reload All");
        for (const char* name : {"XVLK_Mine:B24 Jetway", "XVLK_Mine:B24 Jetway Rear"}) {
            SimObject* jetway = program::Parts().activeObjects->FindByName(name);
            ASSERT_NE(jetway, nullptr) << name;
            EXPECT_FALSE(FSProcess::OperateJetwayForUser(*jetway, "1L", false)) << name;
        }
        // Lines written whole (the limiter's counts of the repeats in a window are lines of their own).
        const auto written = [&program](const std::string& line) {
            const std::vector<std::string> lines = program.Log().Lines();
            return std::count(lines.begin(), lines.end(), line);
        };
        EXPECT_EQ(written(refused), load);
        EXPECT_EQ(written(front), load);
        EXPECT_EQ(written(rear), load);
        // The next window of the log's limiter, and a new load.
        program.Run(11000);
        if (load == 1) {
            ASSERT_TRUE(program.Sim().ChooseAddonMenuItem("VELK 1.7.1", "Reload All!"));
            program.Run(4000);
        }
    }
}
