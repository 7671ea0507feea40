// AI traffic over the sample machine with the real jetway module in process: an AI 737-800 taxis onto
// pier B stand B22 and shuts down, its two jetways dock one job at a time (also with a CRJ-700 at B21 and
// with a slow module); at clearance they undock and pushing back frees the stand; an aircraft that vanishes
// while its jetway moves has the job aborted (while undocking, the undocking ends); a reset of the module
// that another client asks for ends every job and leaves the jetways at rest; the detection toggle
// from the add-on menu waits for the running jobs; the jetways of the user's A320 at B22, docked or while
// they dock, stay the user's when the 737 parks there too, and the beacon undocks them before the 737 takes
// the stand; a stand the user chose while taxiing in is the 737's at once. Also the 737-800 at the sample
// machine's guide's stand B31 (read from the guide), added to the machine. And an API client beside the
// module: its undocking of a jetway at the parked 737, stopped by "Reload All!", and its registration that an
// object of the program's takes before the module has read the job's start.
#include "tests/app/ApiClientSupport.h"
#include "tests/app/GuideExamples.h"
#include "tests/app/ProgramHarness.h"

#include "app/HandlerSupport.h"
#include "guidance/StandTextMenu.h"
#include "guidance/VDGSHandler.h"
#include "jetway/AIMonitor.h"
#include "jetway/AIObject.h"
#include "jetway/JetwayHandler.h"
#include "link/ApiCodec.h"
#include "link/SimConnectIds.h"
#include "module/Brannet.h"
#include "objects/Jetway.h"
#include "objects/SimObjectList.h"
#include "tests/support/Found.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>

using namespace programtest;

namespace {

constexpr const char* kB738 = "Quorvath AI B737-800 Nordlink";
constexpr double kMetresPerDegree = 6378137.0 * 3.141592653589793 / 180.0;
constexpr double kFt = 0.3048;
// Stand B22: its display's centre line and the 737's stop, 40.5 m south of the display (nose wheel).
constexpr double kB22DisplayLatitude = 48.10045;
constexpr double kB738StopM = 40.5;
constexpr double kB738NoseXFt = 36.5;
constexpr double kB738NoseZFt = -9.1;
constexpr const char* kCrj7 = "Quorvath AI CRJ-700 Velkair Regional";
// Stand B21: the display leads the CRJ-700's door 1L (33 ft ahead of its datum, 4.3 ft left) to 16.7 m.
constexpr double kB21DisplayLatitude = 48.10045;
constexpr double kB21Longitude = 11.50340;
constexpr double kCrj7StopM = 16.7;
constexpr double kCrj7DoorXFt = 33.0;
constexpr double kCrj7DoorYFt = -4.3;
constexpr double kCrj7NoseZFt = -6.8;

// The sample settings with AI detection on; the check of the user aircraft's state docks unless told not to.
std::string SettingsWithAi(bool debug, bool stateDocking = true)
{
    std::ifstream in(kSampleMachine / "c/ProgramData/Quorvath/VELK/orvane.ini");
    std::stringstream text;
    text << in.rdbuf();
    std::string ini = text.str();
    const auto set = [&](const std::string& from, const std::string& to) {
        const size_t at = ini.find(from);
        if (at != std::string::npos) ini.replace(at, from.size(), to);
    };
    set("DetectionEnable=false", "DetectionEnable=true");
    if (debug) set("DebugMode=false", "DebugMode=true");
    if (!stateDocking) set("AircraftStateTriggeredAutoDockingEnable=true", "AircraftStateTriggeredAutoDockingEnable=false");
    return ini;
}

// The module's job events in timeline order: "S<id>" for a job the program started, "R<id>" for the
// module's acknowledgement, "A<id>" for an abort the program sent.
std::vector<std::string> JobEvents(const std::vector<std::string>& timeline)
{
    std::vector<std::string> events;
    const std::pair<const char*, char> kinds[] = {{"event 'VELK.JetwayAction.Start' data ", 'S'},
                                                  {"event 'VELK.JetwayAction.DataReceived' data ", 'R'},
                                                  {"event 'VELK.JetwayAction.Abort' data ", 'A'}};
    for (const std::string& line : timeline)
        for (const auto& [text, kind] : kinds) {
            const size_t at = line.find(text);
            if (at == std::string::npos) continue;
            unsigned long data = std::stoul(line.substr(at + std::strlen(text)));
            if (kind == 'S') data /= 10;  // id * 10 + In channel
            events.push_back(kind + std::to_string(data));
        }
    return events;
}

// Never a second job before the module acknowledged the first.
void ExpectOneJobAtATime(const std::vector<std::string>& events)
{
    int inFlight = 0;
    for (const std::string& e : events) {
        if (e[0] == 'S') ++inFlight;
        if (e[0] == 'R') --inFlight;
        EXPECT_LE(inFlight, 1) << ::testing::PrintToString(events);
    }
}

class AiDay : public ::testing::Test {
protected:
    void SetUp() override
    {
        program.AddFile("c/ProgramData/Quorvath/VELK/orvane.ini", SettingsWithAi(true, stateDocking_));
        program.Sim().SetGroundElevation(kXvlkAltitudeFeet);
        program.Sim().SetTimelineListener([this](const std::string& line) { timeline.push_back(line); });
        program.Start();
        program.StartJetwayModule([] { DLLStart(); }, [] { DLLStop(); });
        // The user at the apron, on the ground.
        program.PlaceUser(kXvlkLatitude, kXvlkLongitude, kXvlkAltitudeFeet);
        program.RunWithModule(10000);
    }

    // The CRJ-700 at B21: the display leads door 1L, 16.7 m south of it, abeam the jetway.
    static simulator::AiAircraft CrjAtB21(const std::string& state)
    {
        simulator::AiAircraft ai;
        ai.title = kCrj7;
        ai.atcId = "VK210";
        ai.atcModel = "CRJ7";
        ai.state = state;
        ai.airport = "XVLK";
        ai.parking = "GATE_B 21, GATE_SMALL";
        const double metresPerDegreeLon = kMetresPerDegree * std::cos(kB21DisplayLatitude * 3.141592653589793 / 180.0);
        ai.latitude = kB21DisplayLatitude - (kCrj7StopM + kCrj7DoorXFt * kFt) / kMetresPerDegree;
        ai.longitude = kB21Longitude - kCrj7DoorYFt * kFt / metresPerDegreeLon;
        ai.altitudeFeet = kXvlkAltitudeFeet - kCrj7NoseZFt;
        return ai;
    }

    // With VELK_PRINT_TIMELINE set, the simulator's timeline is printed.
    void TearDown() override
    {
        if (std::getenv("VELK_PRINT_TIMELINE"))
            for (const std::string& line : timeline) std::printf("%s\n", line.c_str());
    }

    // The 737 at the stop of B22, heading north.
    simulator::AiAircraft AtB22(const std::string& state) const
    {
        simulator::AiAircraft ai;
        ai.title = kB738;
        ai.atcId = "NL451";
        ai.atcModel = "B738";
        ai.state = state;
        ai.airport = "XVLK";
        ai.parking = "GATE_B 22, GATE_MEDIUM";
        ai.latitude = kB22DisplayLatitude - (kB738StopM + kB738NoseXFt * kFt) / kMetresPerDegree;
        ai.longitude = kB22Longitude;
        ai.altitudeFeet = kXvlkAltitudeFeet - kB738NoseZFt;
        ai.headingDegrees = 0;
        return ai;
    }

    // The 737 taxies in, stands for a while, then shuts down; the module has time for both jobs.
    simulator::ObjectId Arrive(uint64_t afterShutdownMs = 60000)
    {
        const simulator::ObjectId ai = program.Sim().AddAiAircraft(AtB22("taxi in"));
        program.RunWithModule(9000);
        EXPECT_TRUE(JobEvents(timeline).empty());
        program.Sim().UpdateAiAircraft(ai, AtB22("shutdown"));
        program.RunWithModule(afterShutdownMs);
        return ai;
    }

    // The add-on menu item that holds the sub-item with this text, empty when there is none.
    std::string MenuItem(const std::string& text)
    {
        for (const std::string& line : program.Sim().AddonMenu()) {
            const size_t at = line.find(" > ");
            if (at != std::string::npos && line.substr(at + 3) == text) return line.substr(0, at);
        }
        return "";
    }

    // Objects of this title the program has in the simulation.
    long CreatedCount(const std::string& title) const
    {
        const std::vector<std::string> titles = program.CreatedTitles();
        return std::count(titles.begin(), titles.end(), title);
    }

    // The user aircraft on the ground, its engines and beacon off, the parking brake as told: with it set,
    // the check of the aircraft's state docks the jetways of its stand.
    void ParkedWithEnginesOff(bool brakeSet)
    {
        simulator::Simulator& sim = program.Sim();
        sim.SetNumber(0, "SIM ON GROUND", "Bool", 1);
        sim.SetNumber(0, "NUMBER OF ENGINES", "Number", 2);
        sim.SetNumber(0, "GENERAL ENG RPM:1", "Number", 0);
        sim.SetNumber(0, "GENERAL ENG RPM:2", "Number", 0);
        sim.SetNumber(0, "LIGHT BEACON", "Number", 0);
        sim.SetNumber(0, "BRAKE PARKING INDICATOR", "Number", brakeSet ? 1 : 0);
    }

    // The user's A320 parked at B22, its stand chosen from the menu; its jetways not yet moved.
    void UserParkedAtB22()
    {
        program.PlaceUser(kAtB22Latitude, kB22Longitude, kA320AltitudeFeet);
        UserChoosesB22();
        program.RunWithModule(3000);
    }
    // The user's A320 loaded where it stands, B22 chosen from the menu as its stand.
    void UserChoosesB22()
    {
        program.LoadUserAircraft(kA320);
        StandTextMenu& stands = program::StandMenu();
        stands.OnSelect("XVLK:GATE_B");
        stands.SetSelectedStandNumber(22);
        FSProcess::ActivateStandVdgs(true);
        stands.BackupSelection();
    }

    SimObject& Jetway(const std::string& name)
    {
        return testsupport::Found(program::Parts().activeObjects->FindByName("XVLK_PierB:" + name), name);
    }
    // B22's jetways docked at the 737's doors, the front at 1L and the rear at 2L, at rest, the stand its.
    void ExpectB22ServesTheAiAircraft(simulator::ObjectId ai)
    {
        const AIObject* aircraft = program::Parts().aiMonitor->FindAIObject(static_cast<int32_t>(ai));
        ASSERT_NE(aircraft, nullptr);
        for (const auto& [name, door] : {std::pair{"B22 Jetway Front", "1L"}, std::pair{"B22 Jetway Rear", "2L"}}) {
            SCOPED_TRACE(name);
            SimObject& jetway = Jetway(name);
            ASSERT_NE(Current(jetway), nullptr);
            EXPECT_TRUE(Current(jetway)->IsDocked());
            EXPECT_FALSE(Current(jetway)->IsMoving());
            EXPECT_TRUE(jetway.GetStandData().IsOccupiedByAI());
            EXPECT_EQ(jetway.GetStandData().GetOccupantId(), ai);
            EXPECT_EQ(aircraft->GetExit(door).GetJetwayId(), static_cast<int32_t>(jetway.GetObjectId()));
        }
    }
    static ::Jetway* Current(SimObject& object)
    {
        SimObjectModel* model = object.GetCurrentModel();
        return model ? model->GetJetway() : nullptr;
    }
    // Texts shown to the user that hold the words.
    long Shown(const std::string& words) const
    {
        return std::count_if(timeline.begin(), timeline.end(), [&](const std::string& line) {
            return line.find("text (") != std::string::npos && line.find(words) != std::string::npos;
        });
    }

    bool stateDocking_ = true;  // set before SetUp: the check of the user aircraft's state docks
    std::vector<std::string> timeline;  // filled by the simulator until it goes: declared first
    ProgramHarness program;
};

constexpr const char* kResetAll = "VELK.JetwayAction.ResetAll";
constexpr const char* kReloadAll = "VELK.ReloadAll";

// An AI day with another client connected, which can send the module's events as any client can.
class AiDayOtherClient : public AiDay {
protected:
    void SetUp() override
    {
        AiDay::SetUp();
        ASSERT_EQ(SimConnect_Open(&other_, "Other client", nullptr, 0, nullptr, 0), S_OK);
    }
    void TearDown() override
    {
        if (other_) SimConnect_Close(other_);
        AiDay::TearDown();
    }

    // Another client sends one of the module's events, as any client can.
    void SendAsOtherClient(const char* eventName, DWORD data)
    {
        const DWORD event = nextEvent_++;
        SimConnect_MapClientEventToSimEvent(other_, event, eventName);
        SimConnect_TransmitClientEvent(other_, SIMCONNECT_OBJECT_ID_USER, event, data, SIMCONNECT_GROUP_PRIORITY_HIGHEST,
                                       SIMCONNECT_EVENT_FLAG_GROUPID_IS_PRIORITY);
    }

    // No job of any kind left: none registered, waiting, moving for AI, tracked or awaiting the module's
    // acknowledgement, and none at the module.
    void ExpectNoJobLeft()
    {
        const JetwayHandler& handler = *program::Parts().jetwayHandler;
        EXPECT_TRUE(handler.IsEmpty());
        EXPECT_EQ(handler.GetPendingDoorCount(), 0u);
        EXPECT_EQ(handler.GetMovingCount(), 0u);
        const AIMonitor& monitor = *program::Parts().aiMonitor;
        EXPECT_EQ(monitor.GetTrackedJobCount(), 0u);
        EXPECT_EQ(monitor.GetPrimaryJobCount(), 0u);
        EXPECT_FALSE(monitor.HasPendingJetways());
        EXPECT_EQ(brannet::JetwayCount(), 0u);
        EXPECT_EQ(brannet::PendingCount(), 0u);
    }

    HANDLE other_ = nullptr;
    DWORD nextEvent_ = 7;
};

// Taxiing in, the aircraft gets nothing; once it shuts down, the front jetway's job goes out, the rear one's
// only after the module took the first; both end docked and the stand is the aircraft's.
TEST_F(AiDay, ArrivingAircraftGetsItsJetwaysDockedOneJobAtATime)
{
    const simulator::ObjectId ai = Arrive();
    const uint32_t front = Jetway("B22 Jetway Front").GetObjectId();
    const uint32_t rear = Jetway("B22 Jetway Rear").GetObjectId();
    const std::vector<std::string> events = JobEvents(timeline);
    EXPECT_EQ(events, (std::vector<std::string>{"S" + std::to_string(front), "R" + std::to_string(front),
                                                "S" + std::to_string(rear), "R" + std::to_string(rear)}));
    ExpectOneJobAtATime(events);
    for (const char* name : {"B22 Jetway Front", "B22 Jetway Rear"}) {
        SCOPED_TRACE(name);
        SimObject& jetway = Jetway(name);
        // The operable model serves the aircraft.
        EXPECT_EQ(jetway.GetCurrentModelIndex(), 1);
        ASSERT_NE(Current(jetway), nullptr);
        EXPECT_TRUE(Current(jetway)->IsDocked());
        EXPECT_FALSE(Current(jetway)->IsMoving());
        EXPECT_TRUE(jetway.GetStandData().IsOccupiedByAI());
        EXPECT_EQ(jetway.GetStandData().GetOccupantId(), ai);
    }
    EXPECT_EQ(program.Log().Count("[JETWAY CONTROL SYSTEM:AI] >>>>>>>> JETWAY"), 0);
    EXPECT_EQ(program.Log().Count("No jetway of stand"), 0) << "its jetways serve its doors";
    EXPECT_EQ(program::Parts().jetwayHandler->GetMovingCount(), 0u);
}

// The static model of B23's upper jetway is missing from the machine: its creation is refused, and the AI
// scans wait for no creation that never comes, so the 737 still gets B22's jetways.
class AiDayWithAModelMissing : public AiDay {
protected:
    void SetUp() override
    {
        program.Sim().RefuseTitle("Quorvath_VELK_JetwayT_Static");
        AiDay::SetUp();
    }
};

TEST_F(AiDayWithAModelMissing, TheOtherStandsAreServedAllTheSame)
{
    ASSERT_EQ(program.Log().Count("Not able to create SimObject 'B23"), 1) << "the refusal the day is about";
    const simulator::ObjectId ai = Arrive();
    ExpectB22ServesTheAiAircraft(ai);
    // "Reload All!" places everything anew, the refusal comes again: the still parked 737 is served again.
    ASSERT_TRUE(program.Sim().ChooseAddonMenuItem(MenuItem("Reload All!"), "Reload All!"));
    program.RunWithModule(120000);
    ASSERT_EQ(program.Log().Count("Not able to create SimObject 'B23"), 2);
    ExpectB22ServesTheAiAircraft(ai);
}

// The user has chosen B23 while the 737 docks at B22, or the user's A320 stands at B22 with both jetways
// docked at its doors by its state while a CRJ-700 shuts down at B21: the user's stand, its guidance, its
// jetways and the messages the user sees are none of the AI's business, and the AI aircraft's jetway docks
// at it as on any day.
struct OtherStandCase {
    const char* name;
    bool userDockedAtB22;  // else the user chose B23, its guidance waiting for the aircraft
};

class AiDayAtAnotherStand : public AiDay, public ::testing::WithParamInterface<OtherStandCase> {};

TEST_P(AiDayAtAnotherStand, AnAircraftDockingThereLeavesTheUsersStandAlone)
{
    const bool docked = GetParam().userDockedAtB22;
    StandTextMenu& stands = program::StandMenu();
    VDGSHandler& guidance = *program::Parts().vdgsHandler;
    if (docked) {
        ParkedWithEnginesOff(true);
        UserParkedAtB22();
        program.RunWithModule(60000);
    } else {
        // An aircraft of known type, so that its guidance waits for it instead of ending in an error.
        program.LoadUserAircraft(kA320);
        stands.OnSelect("XVLK:GATE_B");
        stands.SetSelectedStandNumber(23);
        FSProcess::ActivateStandVdgs(true);
        stands.BackupSelection();
        program.RunWithModule(1000);
        ASSERT_NE(guidance.GetActiveVDGS(), nullptr);
    }
    ASSERT_TRUE(stands.IsStandSelected());
    const UserAircraft& user = *program::User();
    const int32_t front = docked ? static_cast<int32_t>(Jetway("B22 Jetway Front").GetObjectId()) : -1;
    const int32_t rear = docked ? static_cast<int32_t>(Jetway("B22 Jetway Rear").GetObjectId()) : -1;
    ASSERT_EQ(user.GetExit("1L").GetJetwayId(), front);
    ASSERT_EQ(user.GetExit("2L").GetJetwayId(), rear);
    const size_t linesBefore = timeline.size();

    if (docked) {
        program.Sim().AddAiAircraft(CrjAtB21("shutdown"));
        program.RunWithModule(60000);
    } else {
        Arrive();
    }
    const char* served = docked ? "B21 Jetway" : "B22 Jetway Front";
    ASSERT_NE(Current(Jetway(served)), nullptr);
    EXPECT_TRUE(Current(Jetway(served))->IsDocked()) << served;
    EXPECT_TRUE(stands.IsStandSelected());
    EXPECT_EQ(stands.GetSelectedStand().GetParkingNumber(), docked ? 22 : 23);
    if (!docked) {
        EXPECT_NE(guidance.GetActiveVDGS(), nullptr);
    }
    EXPECT_EQ(user.GetExit("1L").GetJetwayId(), front);
    EXPECT_EQ(user.GetExit("2L").GetJetwayId(), rear);
    // No text or menu shown to the user since.
    for (size_t i = linesBefore; i < timeline.size(); ++i)
        EXPECT_TRUE(timeline[i].find("text (") == std::string::npos && timeline[i].find("menu") == std::string::npos)
            << timeline[i];
}

INSTANTIATE_TEST_SUITE_P(User, AiDayAtAnotherStand,
                         ::testing::Values(OtherStandCase{"ChoseB23", false}, OtherStandCase{"DockedAtB22", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A CRJ-700 given four left doors (AircraftExits.ini) at B21: no jetway serves an aircraft of four doors, so
// its docking starts nothing; the log says why once per load, however many scans see it parked.
class AiDayFourDoors : public AiDay {
protected:
    void SetUp() override
    {
        program.AddFile("c/ProgramData/Quorvath/VELK/AircraftExits.ini",
                        "[Quorvath Sample Fleet:Quorvath_AI_CRJ7]\n"
                        "exit.0=0.4, 33.0, -4.3, 1.5, 0\nexit.1=0.4, 10.0, -4.3, 1.5, 0\n"
                        "exit.2=0.4, -10.0, -4.3, 1.5, 0\nexit.3=0.4, -30.0, -4.3, 1.5, 0\n");
        AiDay::SetUp();
    }
};

TEST_F(AiDayFourDoors, ADockingNoJetwayCanServeSaysWhyOncePerLoad)
{
    program.Sim().AddAiAircraft(CrjAtB21("shutdown"));
    program.RunWithModule(30000);
    EXPECT_TRUE(JobEvents(timeline).empty());
    const std::string line = "INFO VELK.FSLOOP : [JETWAY CONTROL SYSTEM:AI] No jetway of stand XVLK GATE_B 21 can "
                             "serve a door of 'CRJ7 VK210' (doors 1L, 2L, 3L, 4L; jetway MultiIndex 1): nothing docks.";
    EXPECT_EQ(program.Log().Count(line), 1);

    // Once per load: after "Reload All!" the aircraft is seen anew and the line comes again.
    ASSERT_TRUE(program.Sim().ChooseAddonMenuItem(MenuItem("Reload All!"), "Reload All!"));
    program.RunWithModule(30000);
    EXPECT_TRUE(JobEvents(timeline).empty());
    EXPECT_EQ(program.Log().Count(line), 2);
}

struct GuideStandCase {
    const char* name;
    const char* jetwayPlacement;  // where the stand's lone jetway stands
    const char* door;             // the door it docks to
    int reachLines;               // lines that it cannot reach a door
    bool chosenByUser;            // the user chose the stand first: its jetway stands as its operable model
};

// The line of B31's jetway that cannot reach a door of the 737, up to the limits it names.
std::string B31CannotReach(const std::string& door)
{
    return "INFO VELK.FSLOOP : [JETWAY CONTROL SYSTEM:AI] Jetway 'B31 Jetway' of stand XVLK GATE_B 31 cannot reach "
           "door " + door + " of 'B738 NL451' from where it stands (";
}

// The guide's stand B31 in a file of its own beside pier B's; the 737-800 assigned to it shuts down on its
// stop. As the guide writes it, the lone jetway docks to door 2L. Placed beside door 1L, it cannot reach
// 2L: one INFO line says so, and the jetway docks to door 1L instead, whether it stood as its static model
// or, on the user's chosen stand, as its operable one.
class AiDayGuideStand : public AiDay, public ::testing::WithParamInterface<GuideStandCase> {
protected:
    void SetUp() override
    {
        const std::string stand =
            guide::Replaced(guide::StandB31(), guide::kB31JetwayPlacement, GetParam().jetwayPlacement);
        ASSERT_FALSE(stand.empty());
        program.AddFile(guide::kB31File, stand);
        AiDay::SetUp();
    }
};

TEST_P(AiDayGuideStand, TheParkedAircraftGetsTheLoneJetwayWhereItReaches)
{
    const GuideStandCase& c = GetParam();
    if (c.chosenByUser) {
        StandTextMenu& stands = program::StandMenu();
        stands.OnSelect("XVLK:GATE_B");
        stands.SetSelectedStandNumber(31);
        FSProcess::ActivateStandVdgs(true);
        stands.BackupSelection();
        program.RunWithModule(1000);
        SimObject* jetway = program::Parts().activeObjects->FindByName("XVLK_B31:B31 Jetway");
        ASSERT_TRUE(jetway && jetway->GetCurrentModelIndex() == 1);
    }
    simulator::AiAircraft b738 = AtB22("shutdown");
    b738.parking = "GATE_B 31, GATE_MEDIUM";
    b738.latitude = kB22DisplayLatitude - (guide::kB31StopMetres + kB738NoseXFt * kFt) / kMetresPerDegree;
    b738.longitude = guide::kB31Longitude;
    const simulator::ObjectId ai = program.Sim().AddAiAircraft(b738);
    program.RunWithModule(60000);

    SimObject* jetway = program::Parts().activeObjects->FindByName("XVLK_B31:B31 Jetway");
    ASSERT_NE(jetway, nullptr);
    ASSERT_NE(Current(*jetway), nullptr);
    EXPECT_TRUE(Current(*jetway)->IsDocked());
    EXPECT_EQ(program.Log().Count("INFO VELK.FSLOOP : [JETWAY JOB] Jetway 'B31 Jetway' [" +
                                  std::to_string(jetway->GetObjectId()) + "] docking to door " + c.door + " of AI [" +
                                  std::to_string(ai) + "]"),
              1);
    EXPECT_EQ(program.Log().Count("[JETWAY JOB]"), 1);
    EXPECT_EQ(program.Log().Count(B31CannotReach("2L")), c.reachLines);
    EXPECT_EQ(program.Log().Count("cannot reach"), c.reachLines);
}

INSTANTIATE_TEST_SUITE_P(Guide, AiDayGuideStand,
                         ::testing::Values(GuideStandCase{"AsWritten", guide::kB31JetwayPlacement, "2L", 0, false},
                                           GuideStandCase{"BesideDoor1L", guide::kB31JetwayAtDoor1L, "1L", 1, false},
                                           GuideStandCase{"BesideDoor1LChosenByUser", guide::kB31JetwayAtDoor1L,
                                                          "1L", 1, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The 737 on B31's stop whose lone jetway stands 30 m north of its place beside door 1L. It reaches neither
// door: door 2L, then door 1L, which a lone jetway takes when it cannot reach 2L, each get their line; after
// "Reload All!" the aircraft is seen anew and both lines come again.
class AiDayGuideStandOutOfReach : public AiDay {
protected:
    void SetUp() override
    {
        const std::string stand = guide::Replaced(guide::StandB31(), guide::kB31JetwayPlacement,
                                                  R"(<Placement Lat="48.10057" Lon="11.50720" Alt="0#AGL" Hdg="330"/>)");
        ASSERT_FALSE(stand.empty());
        program.AddFile(guide::kB31File, stand);
        AiDay::SetUp();
    }

    simulator::AiAircraft OnTheStop() const
    {
        simulator::AiAircraft b738 = AtB22("shutdown");
        b738.parking = "GATE_B 31, GATE_MEDIUM";
        b738.latitude = kB22DisplayLatitude - (guide::kB31StopMetres + kB738NoseXFt * kFt) / kMetresPerDegree;
        b738.longitude = guide::kB31Longitude;
        return b738;
    }
};

TEST_F(AiDayGuideStandOutOfReach, EachDoorTheJetwayCannotReachHasItsLineOncePerLoad)
{
    program.Sim().AddAiAircraft(OnTheStop());
    program.RunWithModule(60000);
    EXPECT_TRUE(JobEvents(timeline).empty());
    EXPECT_EQ(program.Log().Count(B31CannotReach("2L")), 1);
    EXPECT_EQ(program.Log().Count(B31CannotReach("1L")), 1);
    EXPECT_EQ(program.Log().Count("cannot reach"), 2);

    ASSERT_TRUE(program.Sim().ChooseAddonMenuItem(MenuItem("Reload All!"), "Reload All!"));
    program.RunWithModule(60000);
    EXPECT_TRUE(JobEvents(timeline).empty());
    EXPECT_EQ(program.Log().Count(B31CannotReach("2L")), 2);
    EXPECT_EQ(program.Log().Count(B31CannotReach("1L")), 2);
}

constexpr const char* kNoUsablePosition = "the solver found no usable position of the jetway or of the door";

struct AiRefusedCase {
    const char* name;
    const char* reason;  // the end of the line that says why the jetway did not dock
    bool chosenByUser = false;  // the user chose B31 first: its jetway stands there as its operable model
    bool docksDoor1L = false;   // the jetway can move, and takes door 1L instead
};

// B31's lone jetway where the guide places it, but unable to move: its model's jetway.cfg is gone, or gives a
// type no jetway has. Or it can move, but the aircraft's door 2L (its custom exits) is no place on the earth,
// which the solver cannot use; the jetway then takes door 1L, whether it stood as its static model or, on the
// user's chosen stand, as its operable one. The AI aircraft's docking says that reason (of the operable model,
// for which the static one stands), not that the jetway cannot reach the door; once per load.
class AiDayGuideStandRefused : public AiDay, public ::testing::WithParamInterface<AiRefusedCase> {
protected:
    void SetUp() override
    {
        program.AddFile(guide::kB31File, guide::StandB31());
        const std::filesystem::path cfg =
            program.Root() / "c/Quorvath/VELK Objects/SimObjects/VELK_JetwayH/model/jetway.cfg";
        if (std::string(GetParam().name) == "NoJetwayCfg") {
            ASSERT_TRUE(std::filesystem::remove(cfg));
        } else if (GetParam().docksDoor1L) {
            // Door 2L 425 million feet behind the aircraft's reference point: no place on the earth.
            const std::filesystem::path exits = program.Root() / "c/ProgramData/Quorvath/VELK/AircraftExits.ini";
            std::ifstream in(exits, std::ios::binary);
            std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            in.close();
            text = guide::Replaced(text, "exit.2=0.4, -40.5, -5.8", "exit.2=0.4, -42.5e7, -5.8");
            ASSERT_FALSE(text.empty());
            std::ofstream(exits, std::ios::binary | std::ios::trunc) << text;
        } else {
            std::ifstream in(cfg, std::ios::binary);
            std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            in.close();
            text = guide::Replaced(text, "type = H", "type = X");
            ASSERT_FALSE(text.empty());
            std::ofstream(cfg, std::ios::binary | std::ios::trunc) << text;
        }
        AiDay::SetUp();
    }
};

TEST_P(AiDayGuideStandRefused, TheDockingSaysWhyTheJetwayDidNotMoveOncePerLoad)
{
    if (GetParam().chosenByUser) {
        StandTextMenu& stands = program::StandMenu();
        stands.OnSelect("XVLK:GATE_B");
        stands.SetSelectedStandNumber(31);
        FSProcess::ActivateStandVdgs(true);
        stands.BackupSelection();
        program.RunWithModule(1000);
        SimObject* jetway = program::Parts().activeObjects->FindByName("XVLK_B31:B31 Jetway");
        ASSERT_TRUE(jetway && jetway->GetCurrentModelIndex() == 1);
    }
    simulator::AiAircraft b738 = AtB22("shutdown");
    b738.parking = "GATE_B 31, GATE_MEDIUM";
    b738.latitude = kB22DisplayLatitude - (guide::kB31StopMetres + kB738NoseXFt * kFt) / kMetresPerDegree;
    b738.longitude = guide::kB31Longitude;
    program.Sim().AddAiAircraft(b738);
    program.RunWithModule(30000);
    const std::string line = std::string("INFO VELK.FSLOOP : [JETWAY CONTROL SYSTEM:AI] Jetway 'B31 Jetway' of stand "
                                         "XVLK GATE_B 31 does not dock at door 2L of 'B738 NL451': ") +
                             GetParam().reason + ".";
    EXPECT_EQ(JobEvents(timeline).empty(), !GetParam().docksDoor1L);
    EXPECT_EQ(program.Log().Count("[JETWAY JOB] Jetway 'B31 Jetway' ["), GetParam().docksDoor1L ? 1 : 0);
    EXPECT_EQ(program.Log().Count(line), 1);
    EXPECT_EQ(program.Log().Count("cannot reach"), 0);

    ASSERT_TRUE(program.Sim().ChooseAddonMenuItem(MenuItem("Reload All!"), "Reload All!"));
    program.RunWithModule(30000);
    EXPECT_EQ(program.Log().Count(line), 2);
    EXPECT_EQ(program.Log().Count("cannot reach"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Guide, AiDayGuideStandRefused,
    ::testing::Values(AiRefusedCase{"NoJetwayCfg", "its model 'Quorvath_VELK_JetwayH' has no 'jetway.cfg'"},
                      AiRefusedCase{"TypeX", "its 'jetway.cfg' gives no jetway type the motion knows (A, N, T or H)"},
                      AiRefusedCase{"DoorOffTheGlobe", kNoUsablePosition, false, true},
                      AiRefusedCase{"DoorOffTheGlobeOnTheUsersStand", kNoUsablePosition, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

// At clearance both jetways undock, again one job at a time; when the aircraft pushes back it leaves the
// scan, the stand is free and the jetways stand as their static models again.
TEST_F(AiDay, DepartingAircraftHasItsJetwaysUndockedAndFreesTheStand)
{
    const simulator::ObjectId ai = Arrive();
    const size_t arrivalEvents = JobEvents(timeline).size();
    const uint32_t front = Jetway("B22 Jetway Front").GetObjectId();
    const uint32_t rear = Jetway("B22 Jetway Rear").GetObjectId();
    program.Sim().UpdateAiAircraft(ai, AtB22("clearance"));
    program.RunWithModule(60000);
    std::vector<std::string> events = JobEvents(timeline);
    events.erase(events.begin(), events.begin() + static_cast<long>(arrivalEvents));
    ASSERT_EQ(events.size(), 4u) << ::testing::PrintToString(events);
    ExpectOneJobAtATime(events);
    for (const uint32_t id : {front, rear}) EXPECT_EQ(std::count(events.begin(), events.end(), "S" + std::to_string(id)), 1);
    for (const char* name : {"B22 Jetway Front", "B22 Jetway Rear"}) {
        SCOPED_TRACE(name);
        SimObject& jetway = Jetway(name);
        if (Current(jetway)) {
            EXPECT_FALSE(Current(jetway)->IsDocked());
            EXPECT_FALSE(Current(jetway)->IsMoving());
        }
    }

    program.Sim().UpdateAiAircraft(ai, AtB22("push back 1"));
    program.RunWithModule(10000);
    for (const char* name : {"B22 Jetway Front", "B22 Jetway Rear"}) {
        SCOPED_TRACE(name);
        SimObject& jetway = Jetway(name);
        EXPECT_FALSE(jetway.GetStandData().IsOccupiedByAI());
        EXPECT_EQ(jetway.GetStandData().GetOccupantId(), 0u);
        EXPECT_EQ(jetway.GetCurrentModelIndex(), 0);
        EXPECT_TRUE(jetway.IsInSimulation());
    }
    EXPECT_EQ(program::Parts().aiMonitor->FindAIObject(static_cast<int32_t>(ai)), nullptr);
    // No job for an aircraft that has gone.
    EXPECT_EQ(JobEvents(timeline).size(), arrivalEvents + 4);
    // The log says what each job did: jetway, the way, door and aircraft, in the order they went out.
    const auto line = [&](const char* name, uint32_t id, const char* way) {
        return "INFO VELK.FSLOOP : [JETWAY JOB] Jetway '" + std::string(name) + "' [" + std::to_string(id) + "] " + way + " of AI [" +
               std::to_string(ai) + "]";
    };
    EXPECT_TRUE(program.Log().InOrder({line("B22 Jetway Front", front, "docking to door 1L"),
                                       line("B22 Jetway Rear", rear, "docking to door 2L"),
                                       line("B22 Jetway Rear", rear, "undocking from door 2L"),
                                       line("B22 Jetway Front", front, "undocking from door 1L")}))
        << ::testing::PrintToString(program.Log().Lines());
    EXPECT_EQ(program.Log().Count("[JETWAY JOB]"), 4);
    EXPECT_EQ(CreatedCount("Quorvath_VELK_JetwayH"), 0);
}

// Two aircraft shut down at neighbouring stands in the same scan: their three jobs still go one at a time.
TEST_F(AiDay, TwoAircraftArrivingTogetherShareTheModuleOneJobAtATime)
{
    const simulator::ObjectId b738 = program.Sim().AddAiAircraft(AtB22("taxi in"));
    const simulator::ObjectId crj = program.Sim().AddAiAircraft(CrjAtB21("taxi in"));
    program.RunWithModule(9000);
    program.Sim().UpdateAiAircraft(b738, AtB22("shutdown"));
    program.Sim().UpdateAiAircraft(crj, CrjAtB21("shutdown"));
    program.RunWithModule(90000);

    const std::vector<std::string> events = JobEvents(timeline);
    EXPECT_EQ(events.size(), 6u) << ::testing::PrintToString(events);
    ExpectOneJobAtATime(events);
    const std::pair<const char*, simulator::ObjectId> served[] = {
        {"B22 Jetway Front", b738}, {"B22 Jetway Rear", b738}, {"B21 Jetway", crj}};
    for (const auto& [name, ai] : served) {
        SCOPED_TRACE(name);
        SimObject& jetway = Jetway(name);
        ASSERT_NE(Current(jetway), nullptr);
        EXPECT_TRUE(Current(jetway)->IsDocked());
        EXPECT_EQ(jetway.GetStandData().GetOccupantId(), ai);
    }
    EXPECT_EQ(program::Parts().jetwayHandler->GetMovingCount(), 0u);
}

// The aircraft disappears while the front jetway moves towards it: that job is aborted at the module, the
// rear one never starts, and both jetways end as static models on a free stand.
TEST_F(AiDay, VanishedAircraftAbortsTheRunningJobAndTheJetwayGoesStatic)
{
    const simulator::ObjectId ai = Arrive(8000);
    const uint32_t front = Jetway("B22 Jetway Front").GetObjectId();
    ASSERT_EQ(JobEvents(timeline), (std::vector<std::string>{"S" + std::to_string(front), "R" + std::to_string(front)}));
    ASSERT_TRUE(Current(Jetway("B22 Jetway Front")) && Current(Jetway("B22 Jetway Front"))->IsMoving());
    ASSERT_TRUE(program.Sim().RemoveObject(ai));
    program.RunWithModule(60000);

    const std::vector<std::string> events = JobEvents(timeline);
    EXPECT_EQ(std::count(events.begin(), events.end(), "A" + std::to_string(front)), 1)
        << ::testing::PrintToString(events);
    EXPECT_EQ(std::count_if(events.begin(), events.end(), [](const std::string& e) { return e[0] == 'S'; }), 1)
        << ::testing::PrintToString(events);
    for (const char* name : {"B22 Jetway Front", "B22 Jetway Rear"}) {
        SCOPED_TRACE(name);
        SimObject& jetway = Jetway(name);
        EXPECT_EQ(jetway.GetCurrentModelIndex(), 0);
        EXPECT_TRUE(jetway.IsInSimulation());
        EXPECT_FALSE(jetway.GetStandData().IsOccupiedByAI());
    }
    EXPECT_EQ(CreatedCount("Quorvath_VELK_JetwayH"), 0);
    EXPECT_EQ(program::Parts().jetwayHandler->GetMovingCount(), 0u);
    EXPECT_EQ(program::Parts().aiMonitor->GetTrackedJobCount(), 0);
}

// A module slow to take its jobs (held through three scans) still gets one job at a time: scans and new
// arrivals meanwhile send nothing until it acknowledges.
TEST_F(AiDay, SlowModuleGetsNoSecondJobBeforeItAcknowledges)
{
    const simulator::ObjectId b738 = program.Sim().AddAiAircraft(AtB22("taxi in"));
    const simulator::ObjectId crj = program.Sim().AddAiAircraft(CrjAtB21("taxi in"));
    program.RunWithModule(9000);
    program.HoldJetwayModule(true);
    program.Sim().UpdateAiAircraft(crj, CrjAtB21("shutdown"));
    program.RunWithModule(8000);
    program.Sim().UpdateAiAircraft(b738, AtB22("shutdown"));
    program.RunWithModule(12000);
    std::vector<std::string> events = JobEvents(timeline);
    ASSERT_EQ(events.size(), 1u) << ::testing::PrintToString(events);
    EXPECT_EQ(events[0], "S" + std::to_string(Jetway("B21 Jetway").GetObjectId()));

    program.HoldJetwayModule(false);
    program.RunWithModule(90000);
    events = JobEvents(timeline);
    EXPECT_EQ(events.size(), 6u) << ::testing::PrintToString(events);
    ExpectOneJobAtATime(events);
    for (const char* name : {"B21 Jetway", "B22 Jetway Front", "B22 Jetway Rear"}) {
        SCOPED_TRACE(name);
        ASSERT_NE(Current(Jetway(name)), nullptr);
        EXPECT_TRUE(Current(Jetway(name))->IsDocked());
    }
}

// The aircraft disappears while its first jetway undocks: the undocking goes on to the end (no abort), the
// other jetway still undocks, and the stand ends free with both jetways static.
TEST_F(AiDay, AircraftVanishingWhileUndockingLeavesNoJetwayDocked)
{
    const simulator::ObjectId ai = Arrive();
    const size_t arrivalEvents = JobEvents(timeline).size();
    program.Sim().UpdateAiAircraft(ai, AtB22("clearance"));
    program.RunWithModule(3000);
    ASSERT_EQ(JobEvents(timeline).size(), arrivalEvents + 2) << ::testing::PrintToString(JobEvents(timeline));
    ASSERT_TRUE(program.Sim().RemoveObject(ai));
    program.RunWithModule(60000);

    const std::vector<std::string> events = JobEvents(timeline);
    EXPECT_EQ(std::count_if(events.begin(), events.end(), [](const std::string& e) { return e[0] == 'A'; }), 0)
        << ::testing::PrintToString(events);
    ExpectOneJobAtATime(events);
    for (const char* name : {"B22 Jetway Front", "B22 Jetway Rear"}) {
        SCOPED_TRACE(name);
        SimObject& jetway = Jetway(name);
        EXPECT_EQ(jetway.GetCurrentModelIndex(), 0);
        EXPECT_TRUE(jetway.IsInSimulation());
        EXPECT_FALSE(jetway.GetStandData().IsOccupiedByAI());
        for (int index = 0; index < 2; ++index)
            if (SimObjectModel* model = jetway.GetModel(index); model && model->GetJetway()) {
                EXPECT_FALSE(model->GetJetway()->IsDocked()) << "model " << index;
            }
    }
    EXPECT_EQ(CreatedCount("Quorvath_VELK_JetwayH"), 0);
    EXPECT_EQ(program::Parts().jetwayHandler->GetMovingCount(), 0u);
    EXPECT_EQ(program::Parts().aiMonitor->GetTrackedJobCount(), 0);
}

// The user's A320 stands at B22 with both jetways docked at its doors when an AI 737 is parked on the same
// stand, its doors within the jetways' reach or some metres further back, out of the front jetway's reach,
// and later leaves. The jetways stay docked at the user as the models that moved there (none goes back to
// its static model or its rest under the user's doors), no job starts for the AI aircraft, and the user
// undocks both from the menu. The log names the aircraft that is put off once; a second one parked there
// after the first has left is named too.
struct UserStandCase {
    const char* name;
    double behindUserM;   // how far the 737 stands behind the user's stop
    bool secondAircraft;  // another 737 parks there once the first has left
};

class AiDayOnTheUsersDockedStand : public AiDay, public ::testing::WithParamInterface<UserStandCase> {};

TEST_P(AiDayOnTheUsersDockedStand, TheJetwaysStayTheUsers)
{
    UserParkedAtB22();
    ASSERT_TRUE(FSProcess::DockUserJetways(0));
    program.RunWithModule(60000);
    const uint32_t front = Jetway("B22 Jetway Front").GetObjectId();
    const uint32_t rear = Jetway("B22 Jetway Rear").GetObjectId();
    UserAircraft* user = program::User();
    ASSERT_NE(user, nullptr);
    ASSERT_EQ(user->GetExit("1L").GetJetwayId(), static_cast<int32_t>(front));
    ASSERT_EQ(user->GetExit("2L").GetJetwayId(), static_cast<int32_t>(rear));
    const size_t userJobs = JobEvents(timeline).size();
    ASSERT_EQ(userJobs, 4u);

    simulator::AiAircraft b738 = AtB22("shutdown");
    b738.latitude -= GetParam().behindUserM / kMetresPerDegree;
    const simulator::ObjectId ai = program.Sim().AddAiAircraft(b738);
    program.RunWithModule(30000);

    const auto expectTheUsers = [&] {
        EXPECT_EQ(JobEvents(timeline).size(), userJobs) << ::testing::PrintToString(JobEvents(timeline));
        for (const auto& [name, id] : {std::pair{"B22 Jetway Front", front}, std::pair{"B22 Jetway Rear", rear}}) {
            SCOPED_TRACE(name);
            SimObject& jetway = Jetway(name);
            EXPECT_EQ(jetway.GetObjectId(), id);
            EXPECT_EQ(jetway.GetCurrentModelIndex(), 1);
            EXPECT_TRUE(jetway.IsInSimulation());
            ASSERT_NE(Current(jetway), nullptr);
            EXPECT_TRUE(Current(jetway)->IsDocked());
        }
        EXPECT_EQ(user->GetExit("1L").GetJetwayId(), static_cast<int32_t>(front));
        EXPECT_EQ(user->GetExit("2L").GetJetwayId(), static_cast<int32_t>(rear));
    };
    {
        SCOPED_TRACE("the AI aircraft parked");
        expectTheUsers();
    }
    const auto putOff = [&](const simulator::AiAircraft& aircraft, simulator::ObjectId id) {
        return program.Log().Count("INFO VELK.FSLOOP : [JETWAY CONTROL SYSTEM:AI] 'B738 " + aircraft.atcId + "' [" +
                                   std::to_string(id) + "] is parked on stand XVLK GATE_B 22");
    };
    EXPECT_EQ(putOff(b738, ai), 1);
    // It leaves: it was served by none of them, so none of them leaves the user.
    ASSERT_TRUE(program.Sim().RemoveObject(ai));
    program.RunWithModule(10000);
    ASSERT_EQ(program::Parts().aiMonitor->FindAIObject(static_cast<int32_t>(ai)), nullptr);
    {
        SCOPED_TRACE("the AI aircraft gone");
        expectTheUsers();
    }
    if (GetParam().secondAircraft) {
        simulator::AiAircraft second = b738;
        second.atcId = "NL452";
        const simulator::ObjectId other = program.Sim().AddAiAircraft(second);
        program.RunWithModule(30000);
        {
            SCOPED_TRACE("a second AI aircraft parked");
            expectTheUsers();
        }
        EXPECT_EQ(putOff(second, other), 1);
        ASSERT_TRUE(program.Sim().RemoveObject(other));
        program.RunWithModule(10000);
    }

    // The AI aircraft took the user's chosen stand from the user; the user undocks each jetway from the
    // jetway menu.
    for (const auto& [name, door] : {std::pair{"B22 Jetway Front", "1L"}, std::pair{"B22 Jetway Rear", "2L"}}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(FSProcess::OperateJetwayForUser(Jetway(name), door, false, nullptr));
        program.RunWithModule(60000);
        ASSERT_NE(Current(Jetway(name)), nullptr);
        EXPECT_FALSE(Current(Jetway(name))->IsDocked());
        EXPECT_EQ(user->GetExit(door).GetJetwayId(), -1);
    }
    EXPECT_EQ(JobEvents(timeline).size(), userJobs + 4) << ::testing::PrintToString(JobEvents(timeline));
}

INSTANTIATE_TEST_SUITE_P(Behind, AiDayOnTheUsersDockedStand,
                         ::testing::Values(UserStandCase{"WithinReach", 0.0, false},
                                           UserStandCase{"FrontOutOfReach", 30.0, false},
                                           UserStandCase{"ASecondAircraftAfterTheFirst", 0.0, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// An AI 737 parks on B22, the stand the user chose. Where the user's A320 stands on it with both jetways
// docked at its doors by its state, the stand stays the user's while they serve it: still selected, not
// taken by AI, no message, and the AI aircraft gets neither jetway (no door, no job); the beacon comes on
// (engines off) and both undock as on any day. Only then is the stand the AI aircraft's: taken, the
// selection dropped with its message, and both jetways dock at the 737. Where the user chose the stand while
// taxiing in, the AI aircraft takes it at once: the same marking and message, its jetways docked.
struct ChosenStandCase {
    const char* name;
    bool userDocked;  // the A320 stands at B22, brake set: the check of its state docks both jetways
};

class AiDayOnTheUsersChosenStand : public AiDay, public ::testing::WithParamInterface<ChosenStandCase> {};

TEST_P(AiDayOnTheUsersChosenStand, TheStandIsTheAiAircraftsOnceTheUsersJetwaysHaveUndocked)
{
    const ChosenStandCase& c = GetParam();
    simulator::Simulator& sim = program.Sim();
    ParkedWithEnginesOff(c.userDocked);
    if (c.userDocked) {
        UserParkedAtB22();
    } else {
        // On the apron, brake off: nothing docks for the user.
        UserChoosesB22();
    }
    program.RunWithModule(60000);
    const uint32_t front = Jetway("B22 Jetway Front").GetObjectId();
    const uint32_t rear = Jetway("B22 Jetway Rear").GetObjectId();
    UserAircraft* user = program::User();
    ASSERT_NE(user, nullptr);
    StandTextMenu& stands = program::StandMenu();
    JetwayHandler& handler = *program::Parts().jetwayHandler;
    ASSERT_TRUE(stands.IsStandSelected());
    ASSERT_EQ(user->GetExit("1L").GetJetwayId(), c.userDocked ? static_cast<int32_t>(front) : -1);
    ASSERT_EQ(user->GetExit("2L").GetJetwayId(), c.userDocked ? static_cast<int32_t>(rear) : -1);
    const size_t userJobs = JobEvents(timeline).size();
    ASSERT_EQ(userJobs, c.userDocked ? 4u : 0u);
    const std::string putOff = "INFO VELK.FSLOOP : [JETWAY CONTROL SYSTEM:AI] 'B738 NL451' [";

    const simulator::ObjectId ai = sim.AddAiAircraft(AtB22("shutdown"));
    program.RunWithModule(30000);
    const AIObject* aircraft = program::Parts().aiMonitor->FindAIObject(static_cast<int32_t>(ai));
    ASSERT_NE(aircraft, nullptr) << "the AI aircraft is scanned";
    if (c.userDocked) {
        SCOPED_TRACE("the AI aircraft parked on the user's docked stand");
        EXPECT_EQ(JobEvents(timeline).size(), userJobs) << ::testing::PrintToString(JobEvents(timeline));
        EXPECT_TRUE(stands.IsStandSelected());
        EXPECT_EQ(stands.GetSelectedStand().GetParkingNumber(), 22);
        EXPECT_EQ(Shown("has just been occupied by AI"), 0);
        for (const char* name : {"B22 Jetway Front", "B22 Jetway Rear"}) {
            SCOPED_TRACE(name);
            EXPECT_FALSE(Jetway(name).GetStandData().IsOccupiedByAI());
            ASSERT_NE(Current(Jetway(name)), nullptr);
            EXPECT_TRUE(Current(Jetway(name))->IsDocked());
        }
        EXPECT_TRUE(aircraft->GetDoorJetwayIDs().empty());
        EXPECT_EQ(program.Log().Count(putOff), 1) << "once, however many scans see it";

        // The beacon: both undock for the user, and the AI aircraft gets neither while they serve the user
        // (a door of the user's named, an undocking running or waiting).
        sim.SetNumber(0, "LIGHT BEACON", "Number", 1);
        bool undocked = false;
        for (int step = 0; step < 240 && !undocked; ++step) {
            program.RunWithModule(500);
            const bool served = user->GetExit("1L").GetJetwayId() != -1 || user->GetExit("2L").GetJetwayId() != -1 ||
                                handler.GetPendingDoorCount() != 0 ||
                                (handler.IsRegistered(front) && !handler.IsMovingId(front)) ||
                                (handler.IsRegistered(rear) && !handler.IsMovingId(rear));
            const bool aiServed = !aircraft->GetDoorJetwayIDs().empty() ||
                                  program::Parts().aiMonitor->GetJobCountOf(static_cast<int32_t>(ai)) != 0 ||
                                  handler.IsMovingId(front) || handler.IsMovingId(rear);
            ASSERT_FALSE(served && aiServed) << "at " << step * 500 << " ms after the beacon";
            // The stand stays the user's while they serve it.
            if (served) {
                ASSERT_TRUE(stands.IsStandSelected()) << "at " << step * 500 << " ms after the beacon";
                ASSERT_FALSE(Jetway("B22 Jetway Front").GetStandData().IsOccupiedByAI()) << "at " << step * 500 << " ms";
            }
            undocked = !served;
        }
        ASSERT_TRUE(undocked) << ::testing::PrintToString(JobEvents(timeline));
        EXPECT_EQ(program.Log().Count("] undocking from door 1L of the user aircraft"), 1);
        EXPECT_EQ(program.Log().Count("] undocking from door 2L of the user aircraft"), 1);
    }

    // The stand is the AI aircraft's now: a later scan gives it both jetways.
    for (int step = 0; step < 240 && !(Current(Jetway("B22 Jetway Rear"))->IsDocked() &&
                                       Current(Jetway("B22 Jetway Front"))->IsDocked() && handler.IsEmpty());
         ++step)
        program.RunWithModule(500);
    for (const char* name : {"B22 Jetway Front", "B22 Jetway Rear"}) {
        SCOPED_TRACE(name);
        SimObject& jetway = Jetway(name);
        EXPECT_TRUE(jetway.GetStandData().IsOccupiedByAI());
        EXPECT_EQ(jetway.GetStandData().GetOccupantId(), ai);
        ASSERT_NE(Current(jetway), nullptr);
        EXPECT_TRUE(Current(jetway)->IsDocked());
    }
    EXPECT_EQ(program.Log().Count("] docking to door 1L of AI ["), 1);
    EXPECT_EQ(program.Log().Count("] docking to door 2L of AI ["), 1);
    EXPECT_EQ(user->GetExit("1L").GetJetwayId(), -1);
    EXPECT_EQ(user->GetExit("2L").GetJetwayId(), -1);
    EXPECT_FALSE(stands.IsStandSelected());
    EXPECT_EQ(Shown("[VELK] Your selected Stand has just been occupied by AI. Select another one..."), 1);
    EXPECT_EQ(program.Log().Count(putOff), c.userDocked ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(User, AiDayOnTheUsersChosenStand,
                         ::testing::Values(ChosenStandCase{"DockedByItsState", true},
                                           ChosenStandCase{"TaxiingIn", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The A320 at B22, brake set, its jetways docked at its doors by its state or by "Auto-Dock" (the check of
// its state switched off), and the AI 737 parked there, put off while they serve the A320; the pilot then
// chooses "Reload All!" or deselects B22, and in some rows a reset of the module that orvane did not ask for
// (another client's) comes a minute later. From the left on, B22 is the 737's: neither
// the check of the A320's state nor the main menu (opened 10 s later, and right after the reset) chooses it
// again, as the stand page refuses a stand occupied by AI, and the user's jetways dock no more. At every half
// second no jetway serves both aircraft and no door of the user names a jetway that is not docked at it.
// B22 is no longer the user's selected stand when the 737 takes it: the user is not told that the stand has
// been taken (AiDayOnTheUsersChosenStand tells it once, where it is). At the end nothing waits, and both
// jetways are docked at the 737.
enum class DockedBy { ItsState, AutoDock };
enum class LeftBy { ReloadAll, Deselection };

struct LeftStandCase {
    const char* name;
    DockedBy dockedBy;
    LeftBy left;
    bool unaskedReset;  // another client's reset of the module a minute after the left
};

class AiDayOnTheUsersLeftStand : public AiDayOtherClient, public ::testing::WithParamInterface<LeftStandCase> {
protected:
    void SetUp() override
    {
        stateDocking_ = GetParam().dockedBy == DockedBy::ItsState;
        AiDayOtherClient::SetUp();
    }
};

TEST_P(AiDayOnTheUsersLeftStand, TheStandIsTheAiAircraftsAndTheUsersJetwaysDockNoMore)
{
    const LeftStandCase& c = GetParam();
    simulator::Simulator& sim = program.Sim();
    ParkedWithEnginesOff(true);
    UserParkedAtB22();
    if (c.dockedBy == DockedBy::AutoDock) {
        ASSERT_TRUE(FSProcess::DockUserJetways(0));
    }
    program.RunWithModule(60000);
    UserAircraft* user = program::User();
    ASSERT_NE(user, nullptr);
    ASSERT_EQ(user->GetExit("1L").GetJetwayId(), static_cast<int32_t>(Jetway("B22 Jetway Front").GetObjectId()));
    ASSERT_EQ(user->GetExit("2L").GetJetwayId(), static_cast<int32_t>(Jetway("B22 Jetway Rear").GetObjectId()));
    const auto userDockings = [&] {
        return program.Log().Count("] docking to door 1L of the user aircraft") +
               program.Log().Count("] docking to door 2L of the user aircraft");
    };
    ASSERT_EQ(userDockings(), 2);
    const simulator::ObjectId ai = sim.AddAiAircraft(AtB22("shutdown"));
    program.RunWithModule(30000);
    StandTextMenu& stands = program::StandMenu();
    ASSERT_TRUE(stands.IsStandSelected()) << "put off, the stand stays the user's";
    ASSERT_EQ(program.Log().Count("INFO VELK.FSLOOP : [JETWAY CONTROL SYSTEM:AI] 'B738 NL451' ["), 1);

    if (c.left == LeftBy::ReloadAll) ASSERT_TRUE(sim.ChooseAddonMenuItem(MenuItem("Reload All!"), "Reload All!"));
    else FSProcess::DeselectStand(true);
    AIMonitor& monitor = *program::Parts().aiMonitor;
    constexpr int kResetStep = 120;
    for (int step = 0; step < 360; ++step) {
        if (c.unaskedReset && step == kResetStep) SendAsOtherClient(kResetAll, 0);
        program.RunWithModule(500);
        // The pilot opens the main menu every 10 s (and right after the reset), parked with the brake set.
        if (step % 20 == 0) FSProcess::BuildTriggerObjectMenu(-1);
        const std::string at = "at " + std::to_string(step * 500 + 500) + " ms after the left";
        ASSERT_EQ(userDockings(), 2) << "the user's jetways docked again " << at;
        const AIObject* aircraft = monitor.FindAIObject(static_cast<int32_t>(ai));
        const std::vector<uint32_t> aiDoors = aircraft ? aircraft->GetDoorJetwayIDs() : std::vector<uint32_t>{};
        const std::vector<uint32_t> aiJobs = monitor.GetJobsOf(static_cast<int32_t>(ai));
        for (const char* door : {"1L", "2L"}) {
            const int32_t id = user->GetExit(door).GetJetwayId();
            if (id <= 0) continue;
            SimObject* object = program::FindJetwayObject(static_cast<uint32_t>(id));
            const ::Jetway* jetway = object ? Current(*object) : nullptr;
            ASSERT_TRUE(jetway && jetway->IsDocked() && !jetway->IsMoving())
                << "door " << door << " names jetway " << id << ", not docked at it, " << at;
            const auto named = [&](const std::vector<uint32_t>& ids) {
                return std::find(ids.begin(), ids.end(), static_cast<uint32_t>(id)) != ids.end();
            };
            ASSERT_FALSE(named(aiDoors) || named(aiJobs)) << "jetway " << id << " serves both aircraft " << at;
        }
    }

    ExpectNoJobLeft();
    ExpectB22ServesTheAiAircraft(ai);
    for (const char* door : {"1L", "2L"}) EXPECT_EQ(user->GetExit(door).GetJetwayId(), -1) << door;
    EXPECT_FALSE(stands.IsStandSelected());
    EXPECT_EQ(Shown("has just been occupied by AI"), 0);

    // The 737 leaves: B22 is free, and the A320, still parked there, has it again, chosen by the main menu,
    // and, where the check of its state docks, its jetways docked at its doors.
    sim.UpdateAiAircraft(ai, AtB22("clearance"));
    program.RunWithModule(60000);
    sim.UpdateAiAircraft(ai, AtB22("push back 1"));
    program.RunWithModule(10000);
    ASSERT_TRUE(sim.RemoveObject(ai));
    program.RunWithModule(10000);
    FSProcess::BuildTriggerObjectMenu(-1);
    program.RunWithModule(60000);
    EXPECT_TRUE(stands.IsStandSelected());
    EXPECT_EQ(stands.GetSelectedStand().GetParkingNumber(), 22);
    if (c.dockedBy == DockedBy::ItsState) {
        EXPECT_EQ(userDockings(), 4);
        EXPECT_EQ(user->GetExit("1L").GetJetwayId(), static_cast<int32_t>(Jetway("B22 Jetway Front").GetObjectId()));
        EXPECT_EQ(user->GetExit("2L").GetJetwayId(), static_cast<int32_t>(Jetway("B22 Jetway Rear").GetObjectId()));
    }
}

INSTANTIATE_TEST_SUITE_P(
    User, AiDayOnTheUsersLeftStand,
    ::testing::Values(
        LeftStandCase{"ReloadAll", DockedBy::ItsState, LeftBy::ReloadAll, false},
        LeftStandCase{"ReloadAllThenAnUnaskedReset", DockedBy::ItsState, LeftBy::ReloadAll, true},
        LeftStandCase{"Deselection", DockedBy::ItsState, LeftBy::Deselection, false},
        LeftStandCase{"DeselectionThenAnUnaskedReset", DockedBy::ItsState, LeftBy::Deselection, true},
        LeftStandCase{"AutoDockedThenReloadAll", DockedBy::AutoDock, LeftBy::ReloadAll, false},
        LeftStandCase{"AutoDockedThenDeselectionThenAnUnaskedReset", DockedBy::AutoDock, LeftBy::Deselection, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The pilot switches the AI detection off in the settings file and chooses "Reload All!" while the 737 is
// parked on B22, put off by the A320's docked jetways: orvane follows no AI aircraft any more, so no scan
// will decide for B22 and nothing waits for one; the check of the A320's state chooses B22 again and docks
// its jetways at its doors.
TEST_F(AiDay, AReloadThatSwitchesTheDetectionOffLeavesNoStandWaitingForAScan)
{
    ParkedWithEnginesOff(true);
    UserParkedAtB22();
    program.RunWithModule(60000);
    program.Sim().AddAiAircraft(AtB22("shutdown"));
    program.RunWithModule(30000);
    ASSERT_TRUE(program::StandMenu().IsStandSelected()) << "put off, the stand stays the user's";
    std::string ini = SettingsWithAi(true);
    const size_t at = ini.find("DetectionEnable=true");
    ASSERT_NE(at, std::string::npos);
    program.AddFile("c/ProgramData/Quorvath/VELK/orvane.ini", ini.replace(at, 20, "DetectionEnable=false"));
    ASSERT_TRUE(program.Sim().ChooseAddonMenuItem(MenuItem("Reload All!"), "Reload All!"));
    program.RunWithModule(90000);
    EXPECT_TRUE(program::StandMenu().IsStandSelected());
    const UserAircraft& user = *program::User();
    EXPECT_EQ(user.GetExit("1L").GetJetwayId(), static_cast<int32_t>(Jetway("B22 Jetway Front").GetObjectId()));
    EXPECT_EQ(user.GetExit("2L").GetJetwayId(), static_cast<int32_t>(Jetway("B22 Jetway Rear").GetObjectId()));
    ASSERT_NE(Current(Jetway("B22 Jetway Front")), nullptr);
    EXPECT_TRUE(Current(Jetway("B22 Jetway Front"))->IsDocked());
}

// What the solve of the door left in the record: its targets and the door's values.
void ExpectSameSolve(const JetwayData& now, const JetwayData& before)
{
    EXPECT_EQ(now.TargetRootRotation, before.TargetRootRotation);
    EXPECT_EQ(now.TargetExtension, before.TargetExtension);
    EXPECT_EQ(now.TargetDip, before.TargetDip);
    EXPECT_EQ(now.TargetHead, before.TargetHead);
    EXPECT_EQ(now.DoorAngle, before.DoorAngle);
    EXPECT_EQ(now.DoorHalfHeight, before.DoorHalfHeight);
}

// The user's A320 at B22 has "Auto-Dock" started when an AI 737 parks on the same stand and is scanned:
// the front jetway's job runs and the rear's waits in the queue, at rest and undocked until its turn, or
// both jobs run, neither jetway docked yet. A jetway with a job of the user's serves the user: the
// AI aircraft takes neither (no job, no door, no record of its solve in the jetway), the user's jobs run
// out with both jetways docked at the user's doors, and the AI aircraft's leaving changes nothing.
struct UserJobsCase {
    const char* name;
    bool rearUnderWay;  // the rear's job runs beside the front's; else the front's runs and the rear's waits
};

class AiDayWhileTheUsersJetwaysDock : public AiDay, public ::testing::WithParamInterface<UserJobsCase> {};

TEST_P(AiDayWhileTheUsersJetwaysDock, NeitherJetwayIsTakenByTheAiAircraft)
{
    const UserJobsCase& c = GetParam();
    UserParkedAtB22();
    const uint32_t front = Jetway("B22 Jetway Front").GetObjectId();
    const uint32_t rear = Jetway("B22 Jetway Rear").GetObjectId();
    JetwayHandler& handler = *program::Parts().jetwayHandler;
    if (!c.rearUnderWay) {
        // The module takes no job while the AI aircraft comes: the front's stays under way.
        program.HoldJetwayModule(true);
        ASSERT_TRUE(FSProcess::DockUserJetways(0));
        program.PumpWithModule();
        ASSERT_TRUE(handler.IsRegistered(front));
        ASSERT_FALSE(handler.IsRegistered(rear));
        ASSERT_EQ(handler.GetPendingDoors(), (std::vector<uint32_t>{front, rear}));
        ASSERT_TRUE(Current(Jetway("B22 Jetway Front"))->IsMoving());
        ASSERT_FALSE(Current(Jetway("B22 Jetway Rear"))->IsMoving());
        ASSERT_FALSE(Current(Jetway("B22 Jetway Rear"))->IsDocked());
    } else {
        // The rear's job starts at the front's intermediate report; both move for some 20 s then.
        ASSERT_TRUE(FSProcess::DockUserJetways(0));
        for (int i = 0; i < 600 && !Current(Jetway("B22 Jetway Rear"))->IsMoving(); ++i) program.RunWithModule(100);
        for (const char* name : {"B22 Jetway Front", "B22 Jetway Rear"}) {
            SCOPED_TRACE(name);
            ASSERT_TRUE(Current(Jetway(name))->IsMoving());
            ASSERT_FALSE(Current(Jetway(name))->IsDocked());
        }
    }
    const JetwayData frontBefore = Current(Jetway("B22 Jetway Front"))->GetRecord();
    const JetwayData rearBefore = Current(Jetway("B22 Jetway Rear"))->GetRecord();

    const simulator::ObjectId ai = program.Sim().AddAiAircraft(AtB22("shutdown"));
    program.RunWithModule(4500);
    const AIObject* aircraft = program::Parts().aiMonitor->FindAIObject(static_cast<int32_t>(ai));
    ASSERT_NE(aircraft, nullptr) << "the AI aircraft is scanned";
    ASSERT_TRUE(handler.IsRegistered(front)) << "the user's jobs are still under way";
    EXPECT_EQ(handler.IsRegistered(rear), c.rearUnderWay);
    EXPECT_EQ(Current(Jetway("B22 Jetway Rear"))->IsMoving(), c.rearUnderWay);
    for (const auto& [name, id] : {std::pair{"B22 Jetway Front", front}, std::pair{"B22 Jetway Rear", rear}}) {
        SCOPED_TRACE(name);
        for (const auto& [door, exit] : aircraft->GetExits())
            EXPECT_NE(exit.GetJetwayId(), static_cast<int32_t>(id)) << door;
        const std::vector<uint32_t> doors = aircraft->GetDoorJetwayIDs();
        EXPECT_EQ(std::count(doors.begin(), doors.end(), id), 0);
        EXPECT_EQ(Jetway(name).GetCurrentModelIndex(), 1);
        ExpectSameSolve(Current(Jetway(name))->GetRecord(), id == front ? frontBefore : rearBefore);
    }
    EXPECT_EQ(program::Parts().aiMonitor->GetJobCountOf(static_cast<int32_t>(ai)), 0u);

    program.HoldJetwayModule(false);
    program.RunWithModule(90000);
    UserAircraft* user = program::User();
    ASSERT_NE(user, nullptr);
    const auto expectTheUsers = [&] {
        const std::vector<std::string> events = JobEvents(timeline);
        EXPECT_EQ(events, (std::vector<std::string>{"S" + std::to_string(front), "R" + std::to_string(front),
                                                    "S" + std::to_string(rear), "R" + std::to_string(rear)}));
        EXPECT_TRUE(handler.IsEmpty());
        EXPECT_EQ(handler.GetPendingDoorCount(), 0u);
        for (const auto& [name, id] : {std::pair{"B22 Jetway Front", front}, std::pair{"B22 Jetway Rear", rear}}) {
            SCOPED_TRACE(name);
            SimObject& jetway = Jetway(name);
            EXPECT_EQ(jetway.GetObjectId(), id);
            EXPECT_EQ(jetway.GetCurrentModelIndex(), 1);
            ASSERT_NE(Current(jetway), nullptr);
            EXPECT_TRUE(Current(jetway)->IsDocked());
            EXPECT_FALSE(Current(jetway)->IsMoving());
            // Docked where the user's solve sent it.
            ExpectSameSolve(Current(jetway)->GetRecord(), id == front ? frontBefore : rearBefore);
        }
        EXPECT_EQ(user->GetExit("1L").GetJetwayId(), static_cast<int32_t>(front));
        EXPECT_EQ(user->GetExit("2L").GetJetwayId(), static_cast<int32_t>(rear));
        EXPECT_EQ(program.Log().Count(" of AI ["), 0);
        const auto line = [&](const char* name, uint32_t id, const char* door) {
            return "INFO VELK.FSLOOP : [JETWAY JOB] Jetway '" + std::string(name) + "' [" + std::to_string(id) +
                   "] docking to door " + door + " of the user aircraft";
        };
        EXPECT_EQ(program.Log().Count(line("B22 Jetway Front", front, "1L")), 1);
        EXPECT_EQ(program.Log().Count(line("B22 Jetway Rear", rear, "2L")), 1);
    };
    {
        SCOPED_TRACE("the user's jobs ended");
        expectTheUsers();
    }
    ASSERT_TRUE(program.Sim().RemoveObject(ai));
    program.RunWithModule(30000);
    ASSERT_EQ(program::Parts().aiMonitor->FindAIObject(static_cast<int32_t>(ai)), nullptr);
    {
        SCOPED_TRACE("the AI aircraft gone");
        expectTheUsers();
    }
}

INSTANTIATE_TEST_SUITE_P(Jobs, AiDayWhileTheUsersJetwaysDock,
                         ::testing::Values(UserJobsCase{"FrontRunningRearWaiting", false},
                                           UserJobsCase{"BothRunning", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Clearance comes while the front jetway still docks: the docking ends, both jetways undock again, one job
// at a time and none aborted, and pushing back leaves the stand free with both jetways static.
TEST_F(AiDay, AircraftLeavingWhileItsJetwayDocksHasBothUndocked)
{
    const simulator::ObjectId ai = Arrive(8000);
    const uint32_t front = Jetway("B22 Jetway Front").GetObjectId();
    const uint32_t rear = Jetway("B22 Jetway Rear").GetObjectId();
    ASSERT_EQ(JobEvents(timeline), (std::vector<std::string>{"S" + std::to_string(front), "R" + std::to_string(front)}));
    ASSERT_TRUE(Current(Jetway("B22 Jetway Front")) && Current(Jetway("B22 Jetway Front"))->IsMoving());
    program.Sim().UpdateAiAircraft(ai, AtB22("clearance"));
    program.RunWithModule(120000);

    const std::vector<std::string> events = JobEvents(timeline);
    ExpectOneJobAtATime(events);
    EXPECT_EQ(std::count_if(events.begin(), events.end(), [](const std::string& e) { return e[0] == 'A'; }), 0)
        << ::testing::PrintToString(events);
    // Each jetway: its docking, then its undocking.
    for (const uint32_t id : {front, rear}) EXPECT_EQ(std::count(events.begin(), events.end(), "S" + std::to_string(id)), 2)
        << ::testing::PrintToString(events);
    for (const char* name : {"B22 Jetway Front", "B22 Jetway Rear"}) {
        SCOPED_TRACE(name);
        ASSERT_NE(Current(Jetway(name)), nullptr);
        EXPECT_FALSE(Current(Jetway(name))->IsDocked());
        EXPECT_FALSE(Current(Jetway(name))->IsMoving());
    }

    program.Sim().UpdateAiAircraft(ai, AtB22("push back 1"));
    program.RunWithModule(10000);
    for (const char* name : {"B22 Jetway Front", "B22 Jetway Rear"}) {
        SCOPED_TRACE(name);
        SimObject& jetway = Jetway(name);
        EXPECT_EQ(jetway.GetCurrentModelIndex(), 0);
        EXPECT_FALSE(jetway.GetStandData().IsOccupiedByAI());
    }
    EXPECT_EQ(CreatedCount("Quorvath_VELK_JetwayH"), 0);
    EXPECT_EQ(program::Parts().aiMonitor->GetTrackedJobCount(), 0);
}

// "Reload All!" while the front jetway docks: the jetways are created anew, and the aircraft, still parked,
// has both docked again, one job at a time, with nothing left queued or moving.
TEST_F(AiDay, ReloadAllWhileAJetwayDocksDocksBothAgain)
{
    const simulator::ObjectId ai = Arrive(8000);
    ASSERT_TRUE(Current(Jetway("B22 Jetway Front")) && Current(Jetway("B22 Jetway Front"))->IsMoving());
    ASSERT_TRUE(program.Sim().ChooseAddonMenuItem(MenuItem("Reload All!"), "Reload All!"));
    program.RunWithModule(120000);

    ExpectOneJobAtATime(JobEvents(timeline));
    for (const char* name : {"B22 Jetway Front", "B22 Jetway Rear"}) {
        SCOPED_TRACE(name);
        SimObject& jetway = Jetway(name);
        EXPECT_EQ(jetway.GetCurrentModelIndex(), 1);
        EXPECT_TRUE(jetway.IsInSimulation());
        ASSERT_NE(Current(jetway), nullptr);
        EXPECT_TRUE(Current(jetway)->IsDocked());
        EXPECT_FALSE(Current(jetway)->IsMoving());
        EXPECT_EQ(jetway.GetStandData().GetOccupantId(), ai);
    }
    EXPECT_EQ(program::Parts().jetwayHandler->GetMovingCount(), 0u);
    EXPECT_EQ(program::Parts().aiMonitor->GetTrackedJobCount(), 0);
    EXPECT_EQ(CreatedCount("Quorvath_VELK_JetwayH"), 2) << "each jetway once, as its operable model";
}

// The jetway module resets without the program asking: another client sends "VELK.JetwayAction.ResetAll"
// while an AI aircraft's front jetway docks, or while the module has not yet read that docking's start
// (it refuses the start then, its reset still running), or while the rear jetway undocks at the push-back.
// Or another client sends the module's answer "VELK.ReloadAll" itself at those times, the module still
// moving: the program stops at the module what it ended.
// Every job ends at once: nothing stays registered, waiting, moving or tracked, and both B22 jetways stand
// at rest (undocked, their parked pose in the simulator) on a free stand. The aircraft still parked is seen
// anew by a later scan and has both jetways docked at its doors; the one leaving gets nothing.
enum class ResetAt { Docking, StartUnread, Undocking };

struct ModuleResetCase {
    const char* name;
    ResetAt at;
    const char* event;
};

class AiDayModuleReset : public AiDayOtherClient, public ::testing::WithParamInterface<ModuleResetCase> {
protected:
    // The animation the simulator holds for the jetway's object.
    JetwayAnimation SimAnimation(const SimObject& jetway)
    {
        static constexpr const char* kMotion[] = {"VELOCITY WORLD Z",    "VELOCITY BODY Z",     "VELOCITY WORLD X",
                                                  "VELOCITY BODY X",     "VELOCITY WORLD Y",    "VELOCITY BODY Y",
                                                  "ACCELERATION BODY X", "ACCELERATION BODY Y", "ACCELERATION BODY Z"};
        JetwayAnimation values{};
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = program.Sim().Number(jetway.GetObjectId(), kMotion[i], "Number").value_or(-1.0);
        return values;
    }
    // A jetway the module parked itself shows the parked pose in its moving parts (channels 1-7), its state
    // word and wheels' turn (the first and last) as the motion left them.
    static void ExpectAnimation(const JetwayAnimation& seen, const JetwayAnimation& expected, bool parkedByTheModule = false)
    {
        const size_t first = parkedByTheModule ? 1 : 0;
        const size_t end = seen.size() - first;
        for (size_t i = first; i < end; ++i) EXPECT_NEAR(seen[i], expected[i], 1e-9) << "channel " << i;
    }

    // The jetway stands at rest, undocked, in its parked pose, on a free stand.
    void ExpectAtRestOnAFreeStand(const char* name, bool parkedByTheModule = false)
    {
        SCOPED_TRACE(name);
        SimObject& jetway = Jetway(name);
        ASSERT_NE(Current(jetway), nullptr);
        EXPECT_FALSE(Current(jetway)->IsDocked());
        EXPECT_FALSE(Current(jetway)->IsMoving());
        JetwayCore parked(*Current(jetway));
        ExpectAnimation(SimAnimation(jetway), parked.ComputeParkedPose(), parkedByTheModule);
        EXPECT_FALSE(jetway.GetStandData().IsOccupiedByAI());
        EXPECT_EQ(jetway.GetStandData().GetOccupantId(), 0u);
    }

    // The jobs the jetway started for the aircraft that way ("docking to door 1L", "undocking from door 2L").
    long JobLines(const char* name, const char* way, simulator::ObjectId ai)
    {
        return program.Log().Count("INFO VELK.FSLOOP : [JETWAY JOB] Jetway '" + std::string(name) + "' [" +
                                   std::to_string(Jetway(name).GetObjectId()) + "] " + way + " of AI [" +
                                   std::to_string(ai) + "]");
    }
    long Starts() const
    {
        const std::vector<std::string> events = JobEvents(timeline);
        return std::count_if(events.begin(), events.end(), [](const std::string& e) { return e[0] == 'S'; });
    }
    bool InTimeline(const std::string& text) const
    {
        return std::any_of(timeline.begin(), timeline.end(),
                           [&](const std::string& line) { return line.find(text) != std::string::npos; });
    }

    // The aircraft parked at B22 with the job the row names under way.
    simulator::ObjectId ReachTheReset(ResetAt at)
    {
        if (at == ResetAt::StartUnread) {
            // The module reads nothing from the shut-down on: the front jetway's start waits in its queue.
            program.HoldJetwayModule(true);
            const simulator::ObjectId ai = Arrive(5000);
            EXPECT_EQ(JobEvents(timeline),
                      (std::vector<std::string>{"S" + std::to_string(Jetway("B22 Jetway Front").GetObjectId())}));
            EXPECT_EQ(brannet::PendingCount(), 0u);
            return ai;
        }
        const simulator::ObjectId ai = Arrive(at == ResetAt::Undocking ? 60000 : 8000);
        const char* moving = at == ResetAt::Undocking ? "B22 Jetway Rear" : "B22 Jetway Front";
        if (at == ResetAt::Undocking) {
            program.Sim().UpdateAiAircraft(ai, AtB22("clearance"));
            program.RunWithModule(3000);
            EXPECT_EQ(JobLines(moving, "undocking from door 2L", ai), 1);
        }
        EXPECT_TRUE(Current(Jetway(moving)) && Current(Jetway(moving))->IsMoving()) << moving;
        EXPECT_EQ(brannet::JetwayCount(), 1u) << "the module moves " << moving;
        return ai;
    }
};

TEST_P(AiDayModuleReset, EndsEveryJobAndOnlyTheParkedAircraftIsServedAgain)
{
    const ModuleResetCase& c = GetParam();
    const simulator::ObjectId ai = ReachTheReset(c.at);
    ASSERT_FALSE(HasFailure());
    const uint32_t front = Jetway("B22 Jetway Front").GetObjectId();
    const JetwayData frontSolve = Current(Jetway("B22 Jetway Front"))->GetRecord();
    const long startsBefore = Starts();

    SendAsOtherClient(c.event, 0);
    // Sent only its answer, the module still moved: it parks what the program stops there.
    const bool parkedByTheModule = c.event == kReloadAll && c.at != ResetAt::StartUnread;
    program.HoldJetwayModule(false);
    program.RunWithModule(500);
    {
        SCOPED_TRACE("right after the reset");
        if (c.at == ResetAt::StartUnread) {
            EXPECT_TRUE(InTimeline("event 'VELK.JetwayAction.ImmediateStop' data " + std::to_string(front) +
                                   " from 'brannet'"))
                << "the module refused the start";
        }
        ExpectNoJobLeft();
        EXPECT_EQ(program::Parts().aiMonitor->FindAIObject(static_cast<int32_t>(ai)), nullptr)
            << "the aircraft is forgotten until the next scan";
        for (const char* name : {"B22 Jetway Front", "B22 Jetway Rear"}) ExpectAtRestOnAFreeStand(name, parkedByTheModule);
        EXPECT_EQ(Starts(), startsBefore) << ::testing::PrintToString(JobEvents(timeline));
    }

    if (c.at == ResetAt::Undocking) {
        // Pushing back, then gone: nothing docks or moves for it any more.
        program.Sim().UpdateAiAircraft(ai, AtB22("push back 1"));
        program.RunWithModule(10000);
        ASSERT_TRUE(program.Sim().RemoveObject(ai));
        program.RunWithModule(30000);
        EXPECT_EQ(Starts(), startsBefore) << ::testing::PrintToString(JobEvents(timeline));
        EXPECT_EQ(program::Parts().aiMonitor->FindAIObject(static_cast<int32_t>(ai)), nullptr);
        ExpectNoJobLeft();
        for (const char* name : {"B22 Jetway Front", "B22 Jetway Rear"}) ExpectAtRestOnAFreeStand(name, parkedByTheModule);
        return;
    }
    // Still parked: the next scans dock both jetways again, one job at a time, at the aircraft's doors.
    program.RunWithModule(120000);
    ExpectNoJobLeft();
    ExpectOneJobAtATime(JobEvents(timeline));
    EXPECT_EQ(JobLines("B22 Jetway Front", "docking to door 1L", ai), 2);
    EXPECT_EQ(JobLines("B22 Jetway Rear", "docking to door 2L", ai), 1);
    ExpectB22ServesTheAiAircraft(ai);
    if (::testing::Test::HasFatalFailure()) return;
    // The simulator shows each where its record says it docked.
    for (const char* name : {"B22 Jetway Front", "B22 Jetway Rear"})
        ExpectAnimation(SimAnimation(Jetway(name)), Current(Jetway(name))->BuildAnimation());
    // The front docked where the job the reset ended was taking it.
    ExpectSameSolve(Current(Jetway("B22 Jetway Front"))->GetRecord(), frontSolve);
}

INSTANTIATE_TEST_SUITE_P(OtherClient, AiDayModuleReset,
                         ::testing::Values(ModuleResetCase{"WhileDocking", ResetAt::Docking, kResetAll},
                                           ModuleResetCase{"BeforeTheModuleReadsTheStart", ResetAt::StartUnread, kResetAll},
                                           ModuleResetCase{"WhileUndocking", ResetAt::Undocking, kResetAll},
                                           ModuleResetCase{"ItsAnswerWhileDocking", ResetAt::Docking, kReloadAll},
                                           ModuleResetCase{"ItsAnswerBeforeTheModuleReadsTheStart", ResetAt::StartUnread,
                                                           kReloadAll},
                                           ModuleResetCase{"ItsAnswerWhileUndocking", ResetAt::Undocking, kReloadAll}),
                         [](const auto& info) { return std::string(info.param.name); });

// Chosen while the jobs run, the toggle waits; the last job's report carries it out.
TEST_F(AiDay, DetectionToggleWaitsForTheRunningJobs)
{
    Arrive(8000);
    ASSERT_EQ(JobEvents(timeline).size(), 2u);
    // The add-on menu offers the item from the start while detection is on.
    ASSERT_FALSE(MenuItem("Disable AI Traffic Detection").empty());
    ASSERT_TRUE(program.Sim().ChooseAddonMenuItem(MenuItem("Disable AI Traffic Detection"), "Disable AI Traffic Detection"));
    program.PumpWithModule();
    const auto shown = [&](const std::string& text) {
        for (const std::string& line : timeline)
            if (line.find(text) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(shown("[VELK] Waiting for all Jetway Operations to stop..."));
    EXPECT_TRUE(program::Parts().aiMonitor->IsAIDetectionEnabled());
    EXPECT_TRUE(MenuItem("Disable AI Traffic Detection").empty());

    program.RunWithModule(60000);
    EXPECT_TRUE(program::Parts().jetwayHandler->IsEmpty());
    EXPECT_FALSE(program::Parts().aiMonitor->IsAIDetectionEnabled());
    EXPECT_FALSE(MenuItem("Enable AI Traffic Detection").empty());
    // Both jobs ran to their end first.
    EXPECT_EQ(JobEvents(timeline).size(), 4u) << ::testing::PrintToString(JobEvents(timeline));
    const auto lineOf = [&](const std::string& text) {
        long last = -1;
        for (size_t i = 0; i < timeline.size(); ++i)
            if (timeline[i].find(text) != std::string::npos) last = static_cast<long>(i);
        return last;
    };
    EXPECT_GT(lineOf("[VELK] AI Traffic Detection is now disabled!"), lineOf("event 'VELK.JetwayAction.Done'"));
    // Undetected, the aircraft is gone for the program: its jetways rest as static models, the stand is free.
    for (const char* name : {"B22 Jetway Front", "B22 Jetway Rear"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Jetway(name).GetCurrentModelIndex(), 0);
        EXPECT_FALSE(Jetway(name).GetStandData().IsOccupiedByAI());
    }

    // Without jobs running, enabling takes effect at once, and the aircraft still at the stand is served.
    ASSERT_TRUE(program.Sim().ChooseAddonMenuItem(MenuItem("Enable AI Traffic Detection"), "Enable AI Traffic Detection"));
    program.PumpWithModule();
    EXPECT_TRUE(program::Parts().aiMonitor->IsAIDetectionEnabled());
    EXPECT_TRUE(shown("[VELK] AI Traffic Detection is now enabled again!"));
    EXPECT_FALSE(MenuItem("Disable AI Traffic Detection").empty());
    program.RunWithModule(60000);
    EXPECT_EQ(JobEvents(timeline).size(), 8u) << ::testing::PrintToString(JobEvents(timeline));
    for (const char* name : {"B22 Jetway Front", "B22 Jetway Rear"}) {
        SCOPED_TRACE(name);
        ASSERT_NE(Current(Jetway(name)), nullptr);
        EXPECT_TRUE(Current(Jetway(name))->IsDocked());
        EXPECT_TRUE(Jetway(name).GetStandData().IsOccupiedByAI());
    }
}

// ---- A client beside the module ----

// An API client beside the program and the module, served after the module ran.
class AiDayClient : public AiDay {
protected:
    void TearDown() override
    {
        client_.reset();
        if (clientHandle_) SimConnect_Close(clientHandle_);
        AiDay::TearDown();
    }
    void ConnectClient()
    {
        OpenApiClient(clientHandle_, client_);
        if (HasFatalFailure()) return;
        Serve();
        ASSERT_TRUE(client_->Registered());
    }
    // Runs the program with the module, then hands the client what waits on its connection; its answers.
    std::vector<api_client::Answer> Serve(uint64_t ms = 200)
    {
        program.RunWithModule(ms);
        return ServeApiClient(program, clientHandle_, *client_, createdId_, 0);
    }
    std::vector<api_client::Answer> Trigger(uint32_t id, const std::string& door, bool own)
    {
        api_wire::JetwayTriggerRequest request;
        request.jetwayId = id;
        request.door = door;
        request.own = own;
        EXPECT_TRUE(client_->JetwayTrigger(request));
        return Serve(500);
    }
    // The client places a jetway model of its own beside B22's front jetway; the simulator's id of it.
    DWORD CreateClientJetway() { return CreateClientJetwayObject(clientHandle_, createdId_, [this] { Serve(); }); }
    // Registers the id as the client's jetway where B22's front one stands; its status.
    uint32_t Register(uint32_t id)
    {
        EXPECT_TRUE(client_->JetwayInform(ClientJetwayRegistration(id)));
        for (const api_client::Answer& a : Serve(50))
            if (a.kind == api_client::Answer::Kind::InformStatus) return a.status.status;
        return 0xFFFFFFFFu;
    }
    // Whether the timeline holds a write into the object by that client.
    bool WrittenBy(DWORD object, const std::string& client) const
    {
        const std::string at = "object " + std::to_string(object) + " '";
        const std::string by = "' set by '" + client + "'";
        return std::any_of(timeline.begin(), timeline.end(), [&](const std::string& line) {
            return line.find(at) != std::string::npos && line.find(by) != std::string::npos;
        });
    }

    HANDLE clientHandle_ = nullptr;
    std::unique_ptr<api_client::ApiClient> client_;
    DWORD createdId_ = 0;
};

// A client undocks B22's front jetway, docked at the AI 737 parked there, with the user aircraft's form of the
// trigger (a docked jetway undocks whatever the door), and the pilot chooses "Reload All!" while it moves:
// the client hears that the jetway is gone, with the jetway's id and the status in the event's data word, as
// every end of a motion on a stand that an AI aircraft occupies is answered.
TEST_F(AiDayClient, AClientsUndockingAtAnAiAircraftStoppedByReloadAllIsAnsweredInTheDataWord)
{
    Arrive();
    SimObject& jetway = Jetway("B22 Jetway Front");
    const uint32_t front = jetway.GetObjectId();
    ASSERT_NE(Current(jetway), nullptr);
    ASSERT_TRUE(Current(jetway)->IsDocked());
    ASSERT_TRUE(jetway.GetStandData().IsOccupiedByAI());
    ConnectClient();
    std::vector<api_client::Answer> answers = Trigger(front, "1L", false);
    ASSERT_EQ(answers.size(), 1u);
    ASSERT_EQ(answers[0].status.status, api_wire::kTriggerAiUndocking);
    ASSERT_TRUE(Current(jetway)->IsMoving());

    ASSERT_TRUE(program.Sim().ChooseAddonMenuItem(MenuItem("Reload All!"), "Reload All!"));
    answers = Serve(500);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].status.jetwayId, front);
    EXPECT_EQ(answers[0].status.status, api_wire::kTriggerGone);
    EXPECT_EQ(answers[0].eventData, front * 10 + api_wire::kTriggerGone);
}

// A client registers the ids the simulator gives out next and docks the first of them, a jetway without an
// object yet, at door 1L of the user's A320 at B22 while the module is busy: the job's start waits unread.
// B22 is deselected, and the program's new objects (the static models of its jetways and of its guidance
// display) take those ids: the registration ends, and its job with it (answered as gone). Nothing of the
// client's jetway is written into the program's object that has the id now: neither its parked pose by the
// program, nor, when the module reads the start after, its motion by the module, which starts nothing.
TEST_F(AiDayClient, ARegistrationTakenBeforeTheModuleReadsItsStartWritesNothingIntoTheProgramsObject)
{
    UserParkedAtB22();
    ConnectClient();
    const DWORD own = CreateClientJetway();
    ASSERT_NE(own, 0u);
    for (uint32_t id = own + 1; id <= own + 20; ++id) ASSERT_EQ(Register(id), api_wire::kInformRegistered);
    program.HoldJetwayModule(true);
    std::vector<api_client::Answer> answers = Trigger(own + 1, "1L", true);
    ASSERT_EQ(answers.size(), 1u);
    ASSERT_EQ(answers[0].status.status, api_wire::kTriggerAiDocking);

    FSProcess::DeselectStand(false);
    answers = Serve(3000);
    ASSERT_EQ(program::Parts().jetwayHandler->FindJetway(own + 1), nullptr) << "the id is the program's now";
    const auto ended = std::count_if(answers.begin(), answers.end(), [&](const api_client::Answer& a) {
        return a.kind == api_client::Answer::Kind::TriggerStatus && a.status.jetwayId == own + 1 &&
               a.status.status == api_wire::kTriggerGone;
    });
    EXPECT_EQ(ended, 1);
    // The object that took the id is B22's guidance display (its static model): the program writes none of
    // the client's jetway's pose into it (the channels the display's own record leaves alone stay unset).
    const std::optional<simulator::ObjectInfo> taken = program.Sim().Object(own + 1);
    ASSERT_TRUE(taken.has_value());
    EXPECT_EQ(taken->title, "Quorvath_VELK_VDGS_Static");
    for (const char* channel : {"VELOCITY BODY Z", "ACCELERATION BODY X", "ACCELERATION BODY Y", "ACCELERATION BODY Z"})
        EXPECT_FALSE(program.Sim().Number(own + 1, channel, "Number").has_value()) << channel;

    program.HoldJetwayModule(false);
    Serve(1000);
    EXPECT_EQ(brannet::JetwayCount(), 0u) << "nothing moves at the module";
    EXPECT_FALSE(WrittenBy(own + 1, "brannet"));
}

}  // namespace

// Another client sends "VELK.JetwayAction.ImmediateStop" for the AI aircraft's front jetway that the module
// has taken and moves: the module refuses only starts it has not read, so the event ends nothing. The
// jetway docks, and so does the rear one after it.
TEST_F(AiDayModuleReset, AStopForAJobTheModuleHasTakenEndsNothing)
{
    const simulator::ObjectId ai = ReachTheReset(ResetAt::Docking);
    ASSERT_FALSE(HasFailure());
    const uint32_t front = Jetway("B22 Jetway Front").GetObjectId();
    SendAsOtherClient("VELK.JetwayAction.ImmediateStop", front);
    program.RunWithModule(500);
    EXPECT_TRUE(program::Parts().jetwayHandler->IsRegistered(front));
    EXPECT_TRUE(Current(Jetway("B22 Jetway Front"))->IsMoving());

    program.RunWithModule(120000);
    ExpectNoJobLeft();
    EXPECT_EQ(JobLines("B22 Jetway Front", "docking to door 1L", ai), 1);
    EXPECT_EQ(JobLines("B22 Jetway Rear", "docking to door 2L", ai), 1);
    for (const char* name : {"B22 Jetway Front", "B22 Jetway Rear"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(Current(Jetway(name))->IsDocked());
        EXPECT_FALSE(Current(Jetway(name))->IsMoving());
    }
}

// The detection toggle, chosen while the AI aircraft's jetway docks, waits for the running jobs; another
// client's reset of the module, or "Reload All!", ends them, and the toggle takes effect then, not at some
// later report.
TEST_F(AiDayModuleReset, AToggleWaitingForTheJobsTakesEffectWhenAResetEndsThem)
{
    for (const bool reloadAll : {false, true}) {
        SCOPED_TRACE(reloadAll ? "Reload All!" : "another client's reset");
        if (!reloadAll) {
            ReachTheReset(ResetAt::Docking);
        } else {
            // Detection back on, and the aircraft's jetways docking again.
            ASSERT_TRUE(program.Sim().ChooseAddonMenuItem(MenuItem("Enable AI Traffic Detection"), "Enable AI Traffic Detection"));
            program.RunWithModule(8000);
            ASSERT_FALSE(program::Parts().jetwayHandler->IsEmpty()) << "a job runs";
        }
        ASSERT_FALSE(HasFailure());
        ASSERT_TRUE(program.Sim().ChooseAddonMenuItem(MenuItem("Disable AI Traffic Detection"), "Disable AI Traffic Detection"));
        program.PumpWithModule();
        ASSERT_TRUE(program::Parts().aiMonitor->IsAIDetectionEnabled()) << "the toggle waits for the running job";

        if (reloadAll) ASSERT_TRUE(program.Sim().ChooseAddonMenuItem(MenuItem("Reload All!"), "Reload All!"));
        else SendAsOtherClient("VELK.JetwayAction.ResetAll", 0);
        program.RunWithModule(500);
        EXPECT_TRUE(program::Parts().jetwayHandler->IsEmpty());
        EXPECT_FALSE(program::Parts().aiMonitor->IsAIDetectionEnabled());
        EXPECT_FALSE(MenuItem("Enable AI Traffic Detection").empty());
    }
}
