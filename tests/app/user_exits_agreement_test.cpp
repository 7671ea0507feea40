// The user aircraft's doors and the jetways of its stand agree: at rest, each of the stand's jetways (and of
// the jetways clients registered) that is docked serves its door in the aircraft's exits, and every served
// exit is a docked jetway. Checked after every step of sequences that clients and the pilot play at B22
// (clients withdrawing jetways, registering ids the simulator has not given out yet, the beacon switched
// during a docking, the stand operations page's items chosen twice), and over a seeded mix of such actions.
#include "tests/app/ApiClientSupport.h"
#include "tests/app/ProgramHarness.h"

#include "aircraft/UserAircraft.h"
#include "app/HandlerSupport.h"
#include "examples/api_client/ApiClient.h"
#include "guidance/JetwayTextMenu.h"
#include "guidance/StandFacilitiesTextMenu.h"
#include "guidance/StandTextMenu.h"
#include "guidance/TriggerObjectTextMenu.h"
#include "guidance/VarDrivenAnimationSubMenu.h"
#include "jetway/JetwayHandler.h"
#include "jetway/core/JetwayData.h"
#include "link/ApiCodec.h"
#include "objects/Jetway.h"
#include "objects/SimObject.h"
#include "objects/StandData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

using namespace programtest;
using api_client::Answer;
using program::CurrentJetway;

namespace {

constexpr const char* kVelkMenu = "VELK 1.7.1";
// Long enough for a check of the aircraft's state (every 4 s) to come.
constexpr uint64_t kStateCheckMs = 4500;


// orvane over the sample machine with the A320 parked at B22 (brake set, beacon and engines off), and a
// client connected beside it.
class UserExits : public ::testing::Test {
protected:
    UserExits()
    {
        program::StandMenu() = StandTextMenu();
        program::TriggerMenu() = TriggerObjectTextMenu();
        program::StandOpsMenu() = StandFacilitiesTextMenu();
        program::JetwayMenu() = JetwayTextMenu();
        program::AnimationMenu() = VarDrivenAnimationSubMenu();
    }
    ~UserExits() override
    {
        client_.reset();
        if (clientHandle_) SimConnect_Close(clientHandle_);
    }

    void StartAtB22(bool stateTriggered)
    {
        program_.AddFile(kSettingsFile, QuietSettings(stateTriggered));
        program_.Sim().SetGroundElevation(kXvlkAltitudeFeet);
        program_.Start();
        program_.ConnectJetwayParts();
        program_.AnswerJetwayJobs();
        simulator::Simulator& sim = program_.Sim();
        sim.SetNumber(0, "SIM ON GROUND", "Bool", 1);
        sim.SetNumber(0, "NUMBER OF ENGINES", "Number", 2);
        sim.SetNumber(0, "BRAKE PARKING INDICATOR", "Number", 1);
        sim.SetNumber(0, "LIGHT BEACON", "Number", 0);
        program_.PlaceUser(kAtB22Latitude, kB22Longitude, kA320AltitudeFeet, 0.0);
        program_.Run(3000);
        program_.LoadUserAircraft(kA320);
        program_.Run(3000);
        // The pilot opens the main menu once: it finds the airports near the aircraft.
        ASSERT_TRUE(program_.Sim().PressKey("Ctrl+Shift+V"));
        program_.Run(kStateCheckMs);
        OpenApiClient(clientHandle_, client_);
        if (HasFatalFailure()) return;
        Serve();
        ASSERT_TRUE(client_->Registered());
    }

    // Lets the program run, then hands the client what waits on its connection; its answers.
    std::vector<Answer> Serve(uint64_t ms = 200)
    {
        return ServeApiClient(program_, clientHandle_, *client_, createdId_, ms);
    }

    // ---- What clients do ----
    uint32_t Inform(uint32_t mode, uint32_t id)
    {
        api_wire::JetwayInformRequest request;
        request.mode = mode;
        request.jetwayId = id;
        return Inform(request);
    }
    uint32_t Inform(const api_wire::JetwayInformRequest& request, uint64_t ms = 200)
    {
        EXPECT_TRUE(client_->JetwayInform(request));
        for (const Answer& a : Serve(ms))
            if (a.kind == Answer::Kind::InformStatus) return a.status.status;
        return 0xFFFFFFFFu;
    }
    api_wire::JetwayInformRequest Registration(uint32_t id) const
    {
        return ClientJetwayRegistration(id);
    }
    // An operate trigger; with door data, those instead of the aircraft's door.
    std::vector<Answer> Trigger(uint32_t id, const std::string& door,
                                const std::optional<std::array<double, 8>>& doorData = std::nullopt)
    {
        return Trigger(id, door, false, doorData);
    }
    // With own, a trigger of a jetway the client registered.
    std::vector<Answer> Trigger(uint32_t id, const std::string& door, bool own,
                                const std::optional<std::array<double, 8>>& doorData = std::nullopt,
                                uint32_t mode = 0)
    {
        api_wire::JetwayTriggerRequest request;
        request.mode = mode;
        request.own = own;
        request.jetwayId = id;
        request.door = door;
        request.overrideDoor = doorData.has_value();
        if (doorData) request.doorData = *doorData;
        EXPECT_TRUE(client_->JetwayTrigger(request));
        return Serve(1000);
    }
    // An operate trigger of a jetway the client registered.
    std::vector<Answer> TriggerOwn(uint32_t id, const std::string& door)
    {
        api_wire::JetwayTriggerRequest request;
        request.jetwayId = id;
        request.door = door;
        request.own = true;
        EXPECT_TRUE(client_->JetwayTrigger(request));
        return Serve(1000);
    }
    // The client sends an event of the module's or the program's, as any client can.
    void ClientSends(const char* event, DWORD data)
    {
        const DWORD id = nextClientEvent_++;
        ASSERT_EQ(SimConnect_MapClientEventToSimEvent(clientHandle_, id, event), S_OK);
        ASSERT_EQ(SimConnect_TransmitClientEvent(clientHandle_, SIMCONNECT_OBJECT_ID_USER, id, data,
                                                 SIMCONNECT_GROUP_PRIORITY_HIGHEST,
                                                 SIMCONNECT_EVENT_FLAG_GROUPID_IS_PRIORITY),
                  S_OK);
        program_.Run(200);
    }
    api_client::ApiClient& Client() { return *client_; }
    void ClientSelects(bool select)
    {
        EXPECT_TRUE(client_->StandInform(
            {select ? api_wire::kStandSelect : api_wire::kStandDeselect, {"XVLK", "GATE_B", 22}}));
        Serve(1000);
    }
    // The client places a jetway model of its own where B22's rear jetway stands, reaching door 2L, and
    // registers it; its id, 0 when it was not registered.
    DWORD RegisterClientJetwayAtTheRear()
    {
        const DWORD own = CreateClientJetway();
        api_wire::JetwayInformRequest registration = Registration(own);
        registration.latitude = kB22RearLatitude;
        registration.longitude = kB22RearLongitude;
        registration.heading = 240.0;
        const uint32_t status = Inform(registration);
        EXPECT_EQ(status, api_wire::kInformRegistered);
        return status == api_wire::kInformRegistered ? own : 0;
    }
    // The client places a jetway model of its own; the simulator's id of it.
    DWORD CreateClientJetway() { return CreateClientJetwayObject(clientHandle_, createdId_, [this] { Serve(); }); }

    // ---- What the pilot does ----
    // The stand search of the parked aircraft, as the main menu's build and the state check run it.
    void PilotSelectsB22()
    {
        ASSERT_TRUE(FSProcess::SelectUserAircraftStand(*program::User(), false));
        program_.Run(1000);
    }
    void Beacon(bool on)
    {
        program_.Sim().SetNumber(0, "LIGHT BEACON", "Number", on ? 1 : 0);
        program_.Run(kStateCheckMs);
    }
    // The stand operations page's "Auto-Dock Jetways" and "Auto-Undock Jetways": what their items run.
    bool AutoDock() { return FSProcess::DockUserJetways(jetway_control::kSourceMenu); }
    bool AutoUndock() { return FSProcess::UndockUserJetways(jetway_control::kSourceMenu); }
    // The open text page's lines, and the pilot's choice of the first one that holds the text.
    std::vector<std::string> MenuLines() { return program_.MenuLines(); }
    // The stand operations page opened by the pilot: its lines.
    std::vector<std::string> StandPageLines()
    {
        FSProcess::ShowStandOperationsMenu();
        program_.Run(500);
        return program_.MenuLines();
    }
    bool ChooseLine(const std::string& text) { return program_.ChooseMenuLine(text); }
    void ReloadAll()
    {
        ASSERT_TRUE(program_.Sim().ChooseAddonMenuItem(kVelkMenu, "Reload All!"));
        program_.Run(5000);
    }

    // ---- B22 ----
    DWORD PlacedJetwayAt(double latitude, double longitude)
    {
        for (const simulator::ObjectInfo& info : program_.Sim().Objects()) {
            if (info.createdBy != "Orvane VELK" || info.title.find("Jetway") == std::string::npos) continue;
            const auto lat = program_.Sim().Number(info.id, "PLANE LATITUDE", "degrees");
            const auto lon = program_.Sim().Number(info.id, "PLANE LONGITUDE", "degrees");
            if (lat && lon && std::fabs(*lat - latitude) < 1e-6 && std::fabs(*lon - longitude) < 1e-6) return info.id;
        }
        return 0;
    }
    DWORD Front() { return PlacedJetwayAt(kB22FrontLatitude, kB22FrontLongitude); }
    DWORD Rear() { return PlacedJetwayAt(kB22RearLatitude, kB22RearLongitude); }
    // A placed jetway, or one a client registered.
    const Jetway* JetwayOf(uint32_t id)
    {
        SimObject* object = program::FindJetwayObject(id);
        return object ? CurrentJetway(*object) : nullptr;
    }
    bool Docked(uint32_t id)
    {
        const Jetway* jetway = JetwayOf(id);
        return jetway && jetway->IsDocked();
    }
    size_t ServedExits() const
    {
        size_t served = 0;
        for (const auto& [door, exit] : program::User()->GetExits()) served += exit.GetJetwayId() != -1;
        return served;
    }

    // Lets held jobs go and the program run until no job runs or waits.
    void ComeToRest()
    {
        program_.HoldJetwayJobs(false);
        JetwayHandler& handler = *program::Parts().jetwayHandler;
        for (int i = 0; i < 20 && (!handler.IsEmpty() || handler.GetPendingDoorCount() != 0); ++i) Serve(500);
        Serve(500);
    }

    // The rule, at rest: "" when it holds, else what breaks it.
    std::string RuleBroken()
    {
        JetwayHandler& handler = *program::Parts().jetwayHandler;
        const UserAircraft& user = *program::User();
        std::string broken;
        if (!handler.IsEmpty() || handler.GetPendingDoorCount() != 0 || !program_.HeldJobs().empty())
            broken += " not at rest (jobs " + std::to_string(handler.GetJobCount()) + ", waiting " +
                      std::to_string(handler.GetPendingDoorCount()) + ");";
        // The selected stand's placed jetways and the jetways clients registered.
        std::vector<SimObject*> jetways;
        const StandData stand = program::StandMenu().GetSelectedStand();
        if (program::StandMenu().IsStandSelected())
            jetways = handler.GetStandJetways(stand.GetAirportIcao(), stand.GetGateName(),
                                              static_cast<uint32_t>(stand.GetParkingNumber()), true);
        for (uint32_t id : handler.ListExternalJetwayIds()) jetways.push_back(handler.FindJetway(id));
        for (SimObject* object : jetways) {
            const Jetway* jetway = object ? CurrentJetway(*object) : nullptr;
            if (!jetway) continue;
            const int32_t id = static_cast<int32_t>(object->GetObjectId());
            if (jetway->IsMoving()) broken += " jetway " + std::to_string(id) + " moving;";
            if (jetway->IsDocked() && user.GetExitNameOfJetway(id).empty())
                broken += " jetway " + std::to_string(id) + " docked at no door;";
        }
        for (const auto& [door, exit] : user.GetExits()) {
            if (exit.GetJetwayId() == -1) continue;
            SimObject* object = exit.GetJetwayId() > 0 ? program::FindJetwayObject(exit.GetJetwayId()) : nullptr;
            const Jetway* jetway = object ? CurrentJetway(*object) : nullptr;
            if (!jetway || !jetway->IsDocked() || jetway->IsMoving())
                broken += " door " + door + " served by " + std::to_string(exit.GetJetwayId()) + ", not docked;";
        }
        return broken;
    }
    // A step ends at rest, where the rule holds.
    void ExpectRuleAtRest(const std::string& step)
    {
        ComeToRest();
        const std::string broken = RuleBroken();
        EXPECT_EQ(broken, "") << "after " << step;
    }

    ProgramHarness program_;
    HANDLE clientHandle_ = nullptr;
    std::unique_ptr<api_client::ApiClient> client_;
    DWORD createdId_ = 0;
    DWORD nextClientEvent_ = 5000;
};

// ---- Sequences ----

class UserExitsSequence;
struct Sequence {
    const char* name;
    bool stateTriggered;
    std::function<void(UserExitsSequence&)> play;
};
void PrintTo(const Sequence& s, std::ostream* os) { *os << s.name; }

class UserExitsSequence : public UserExits, public ::testing::WithParamInterface<Sequence> {
public:
    using UserExits::AutoDock;
    using UserExits::AutoUndock;
    using UserExits::Beacon;
    using UserExits::Client;
    using UserExits::ClientSelects;
    using UserExits::ClientSends;
    using UserExits::ComeToRest;
    using UserExits::CreateClientJetway;
    using UserExits::Docked;
    using UserExits::ExpectRuleAtRest;
    using UserExits::Front;
    using UserExits::Inform;
    using UserExits::JetwayOf;
    using UserExits::PilotSelectsB22;
    using UserExits::Rear;
    using UserExits::Registration;
    using UserExits::RegisterClientJetwayAtTheRear;
    using UserExits::Serve;
    using UserExits::ServedExits;
    using UserExits::ChooseLine;
    using UserExits::MenuLines;
    using UserExits::StandPageLines;
    using UserExits::Trigger;
    using UserExits::TriggerOwn;
    ProgramHarness& Program() { return program_; }
};

TEST_P(UserExitsSequence, KeepsTheDoorsAndTheJetwaysInAgreement)
{
    StartAtB22(GetParam().stateTriggered);
    ExpectRuleAtRest("the start");
    GetParam().play(*this);
    ExpectRuleAtRest("the end");
}

// A client withdraws its own jetway while B22's jetways serve the aircraft: they keep their doors, and the
// menu's undock undocks both.
void ClientRemovesItsJetwayThenMenuUndocks(UserExitsSequence& t)
{
    t.PilotSelectsB22();
    const DWORD own = t.CreateClientJetway();
    ASSERT_EQ(t.Inform(t.Registration(own)), api_wire::kInformRegistered);
    ASSERT_TRUE(t.AutoDock());
    t.ExpectRuleAtRest("Auto-Dock");
    ASSERT_TRUE(t.Docked(t.Front()) && t.Docked(t.Rear()));
    ASSERT_EQ(t.ServedExits(), 2u);

    EXPECT_EQ(t.Inform(api_wire::kInformRemove, own), api_wire::kInformRemoved);
    t.ExpectRuleAtRest("the client's remove");
    EXPECT_EQ(t.ServedExits(), 2u);

    EXPECT_TRUE(t.AutoUndock());
    t.ExpectRuleAtRest("Auto-Undock");
    EXPECT_FALSE(t.Docked(t.Front()));
    EXPECT_FALSE(t.Docked(t.Rear()));
    EXPECT_EQ(t.ServedExits(), 0u);
}

// A client registers the ids the simulator gives out next; B22 is deselected and selected again, and its
// jetways are created anew under two of those ids. Their registrations end there (one WARN each), so the
// client's remove of one of them while it docks ends nothing of the program's: both jobs are answered,
// nothing is left waiting, and a good client's trigger is answered.
void PreRegisteredIdsReselectionAndRemoveWhileDocking(UserExitsSequence& t)
{
    ProgramHarness& program = t.Program();
    t.ClientSelects(true);
    const DWORD own = t.CreateClientJetway();
    int registered = 0;
    for (uint32_t id = own + 1; id <= own + 200; ++id)
        registered += t.Inform(t.Registration(id), 50) == api_wire::kInformRegistered;
    ASSERT_EQ(registered, 200);
    program.Log().Clear();
    t.ClientSelects(false);
    t.ClientSelects(true);
    t.ExpectRuleAtRest("the reselection");
    const DWORD front = t.Front();
    const DWORD rear = t.Rear();
    ASSERT_GT(front, own);
    ASSERT_LE(front, own + 200);
    for (DWORD id : {front, rear}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(program::Parts().jetwayHandler->FindJetway(id), nullptr) << "registration dropped";
        EXPECT_EQ(program.Log().Count("WARN VELK.FSLOOP : [API::INFORM] Jetway [" + std::to_string(id) +
                                      "] that a client registered is now the id of an object of the program's: "
                                      "the registration is dropped"),
                  1)
            << ::testing::PrintToString(program.Log().Lines());
    }

    program.HoldJetwayJobs(true);
    ASSERT_TRUE(t.AutoDock());
    program.Run(200);
    ASSERT_EQ(program.HeldJobs().size(), 1u);
    const uint32_t first = program.HeldJobs()[0] / 10;
    EXPECT_EQ(t.Inform(api_wire::kInformRemove, first), api_wire::kInformRemoved);
    t.ExpectRuleAtRest("the remove while docking");
    EXPECT_EQ(program.AnsweredJobs(), (std::vector<std::pair<uint32_t, bool>>{{first, true},
                                                                               {first == front ? rear : front, true}}));
    EXPECT_FALSE(program.Log().Has("with no job waiting, dropped")) << ::testing::PrintToString(program.Log().Lines());
    EXPECT_EQ(t.ServedExits(), 2u);

    // A good client undocks the front jetway and docks it again: each job answered.
    for (const uint32_t status : {api_wire::kTriggerUndocked, api_wire::kTriggerDocked}) {
        const std::vector<Answer> answers = t.Trigger(front, "1L");
        ASSERT_EQ(answers.size(), 2u);
        EXPECT_EQ(answers[1].status.jetwayId, front);
        EXPECT_EQ(answers[1].status.status, status);
        t.ExpectRuleAtRest("the good client's trigger");
    }
}

// The parked aircraft's jetways dock at the first check of its state. The beacon comes on and undocks
// them; it goes off, and the next check docks them again; it comes on while they dock, goes off, and comes
// on to leave: the jetways end undocked, no door served.
void BeaconOnWhileDockingOffThenOnToLeave(UserExitsSequence& t)
{
    ProgramHarness& program = t.Program();
    ASSERT_TRUE(t.Docked(t.Front()) && t.Docked(t.Rear())) << "docked at the first check";
    t.Beacon(true);
    t.ExpectRuleAtRest("beacon on");
    ASSERT_FALSE(t.Docked(t.Front()) || t.Docked(t.Rear()));

    program.HoldJetwayJobs(true);
    t.Beacon(false);
    ASSERT_EQ(program.HeldJobs().size(), 1u) << "the state check docks again";
    t.Beacon(true);
    t.Beacon(false);
    t.ExpectRuleAtRest("beacon on and off while docking");
    t.Beacon(true);
    t.ExpectRuleAtRest("beacon on to leave");
    EXPECT_FALSE(t.Docked(t.Front()));
    EXPECT_FALSE(t.Docked(t.Rear()));
    EXPECT_EQ(t.ServedExits(), 0u);
}

// "Auto-Dock Jetways" twice, then "Auto-Undock Jetways" twice: the second of each starts nothing, and the
// jetways end where the item says.
void AutoDockTwiceAutoUndockTwice(UserExitsSequence& t)
{
    t.PilotSelectsB22();
    for (const bool dock : {true, false}) {
        for (int time = 0; time < 2; ++time) {
            SCOPED_TRACE(std::string(dock ? "Auto-Dock " : "Auto-Undock ") + std::to_string(time + 1));
            const size_t answered = t.Program().AnsweredJobs().size();
            EXPECT_EQ(dock ? t.AutoDock() : t.AutoUndock(), time == 0);
            t.ExpectRuleAtRest(dock ? "Auto-Dock" : "Auto-Undock");
            EXPECT_EQ(t.Program().AnsweredJobs().size(), answered + (time == 0 ? 2u : 0u));
            EXPECT_EQ(t.Docked(t.Front()), dock);
            EXPECT_EQ(t.Docked(t.Rear()), dock);
            EXPECT_EQ(t.ServedExits(), dock ? 2u : 0u);
        }
    }
}

// A client undocks B22's front jetway naming the rear one's door, then asks it to dock there while the rear
// jetway serves that door, also with the data of a door the front jetway reaches: the undocking frees only
// the front jetway's door, the docking is refused and answered so, and the front jetway docks to its own
// door after.
void ClientTriggersWithTheOtherJetwaysDoor(UserExitsSequence& t)
{
    t.PilotSelectsB22();
    ASSERT_TRUE(t.AutoDock());
    t.ExpectRuleAtRest("Auto-Dock");
    const DWORD front = t.Front();
    std::vector<Answer> answers = t.Trigger(front, "2L");
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[1].status.status, api_wire::kTriggerUndocked);
    t.ExpectRuleAtRest("the undocking named with door 2L");
    EXPECT_EQ(t.ServedExits(), 1u);

    answers = t.Trigger(front, "2L");
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].status.jetwayId, front);
    EXPECT_EQ(answers[0].status.status, api_wire::kTriggerNoSolution);
    t.ExpectRuleAtRest("the docking to door 2L");
    EXPECT_FALSE(t.Docked(front));
    EXPECT_TRUE(t.Program().Log().Has("ERROR VELK.FSLOOP : [API::TRIGGER] Door '2L' of the user aircraft is served by jetway [" +
                                      std::to_string(t.Rear()) + "]: jetway [" + std::to_string(front) + "] not docked"));

    // Named with door 2L and given the data of door 1L, which the front jetway reaches: refused all the same,
    // door 2L keeps the rear jetway.
    const UserAircraft& user = *program::User();
    const LLAData at = user.GetDoorPosition("1L", 0.0);
    const ExitData exit = user.GetExit("1L");
    answers = t.Trigger(front, "2L",
                        std::array<double, 8>{at.GetLatitude(), at.GetLongitude(), at.GetAltitude(), exit.GetDoorHeight(),
                                              exit.GetVerticalOffset(), exit.GetDoorAngle(), 0.0, 0.0});
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].status.status, api_wire::kTriggerNoSolution);
    t.ExpectRuleAtRest("the docking to door 2L with door 1L's data");
    EXPECT_FALSE(t.Docked(front));
    EXPECT_EQ(user.GetExit("2L").GetJetwayId(), static_cast<int32_t>(t.Rear()));

    answers = t.Trigger(front, "1L");
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[1].status.status, api_wire::kTriggerDocked);
    EXPECT_EQ(t.ServedExits(), 2u);
}

// The pilot deselects B22 while its jetways dock (the rear one moving, the front one waiting) and selects
// it again: the jetway that docked keeps its door, the one whose job was dropped stands at rest, and the
// page's undock undocks the docked one.
void DeselectedWhileDockingThenSelectedAgain(UserExitsSequence& t)
{
    ProgramHarness& program = t.Program();
    t.PilotSelectsB22();
    program.HoldJetwayJobs(true);
    ASSERT_TRUE(t.AutoDock());
    program.Run(200);
    ASSERT_EQ(program.HeldJobs().size(), 1u);
    const uint32_t moving = program.HeldJobs()[0] / 10;
    FSProcess::DeselectStand(true);
    t.ExpectRuleAtRest("the deselection");
    EXPECT_TRUE(t.Docked(moving));
    EXPECT_EQ(t.ServedExits(), 1u);
    t.PilotSelectsB22();
    t.ExpectRuleAtRest("the selection");
    EXPECT_TRUE(t.Docked(moving));
    EXPECT_TRUE(t.AutoUndock());
    t.ExpectRuleAtRest("Auto-Undock");
    EXPECT_FALSE(t.Docked(t.Front()) || t.Docked(t.Rear()));
    EXPECT_EQ(t.ServedExits(), 0u);
}

// B22's docked jetways go back to their static models when the stand is deselected, and come back at rest
// when it is selected again: undocked, no door served, and the page's docking docks both.
void DockedStandDeselectedAndSelectedAgain(UserExitsSequence& t)
{
    t.PilotSelectsB22();
    ASSERT_TRUE(t.AutoDock());
    t.ExpectRuleAtRest("Auto-Dock");
    FSProcess::DeselectStand(true);
    t.ExpectRuleAtRest("the deselection");
    EXPECT_EQ(t.ServedExits(), 0u);
    t.PilotSelectsB22();
    t.ExpectRuleAtRest("the selection");
    EXPECT_FALSE(t.Docked(t.Front()) || t.Docked(t.Rear()));
    const size_t answered = t.Program().AnsweredJobs().size();
    EXPECT_TRUE(t.AutoDock());
    t.ExpectRuleAtRest("Auto-Dock again");
    EXPECT_EQ(t.Program().AnsweredJobs().size(), answered + 2);
    EXPECT_TRUE(t.Docked(t.Front()) && t.Docked(t.Rear()));
}

// The stand is selected while the simulator is slow to create objects, and a client triggers the front
// jetway with its id of before while its new object is on the way: nothing moves, the client is answered
// "no solution", and the jetway docks under its new id.
void ClientTriggersAJetwayBeingCreatedAnew(UserExitsSequence& t)
{
    ProgramHarness& program = t.Program();
    t.PilotSelectsB22();
    FSProcess::DeselectStand(true);
    t.ExpectRuleAtRest("the deselection");
    const DWORD before = t.Front();
    program.Sim().SetCreationDelayFrames(20);
    ASSERT_TRUE(FSProcess::SelectUserAircraftStand(*program::User(), false));
    std::vector<Answer> answers = t.Trigger(before, "1L");
    program.Sim().SetCreationDelayFrames(0);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].status.jetwayId, before);
    EXPECT_EQ(answers[0].status.status, api_wire::kTriggerNoSolution);
    t.ExpectRuleAtRest("the trigger while the jetway is created anew");
    EXPECT_TRUE(program.Log().Has("[" + std::to_string(before) + "] cannot be moved yet: it is being created anew"))
        << ::testing::PrintToString(program.Log().Lines());
    EXPECT_EQ(t.ServedExits(), 0u);

    // The old objects go once the new ones stand with their parts.
    t.Serve(2000);
    const DWORD front = t.Front();
    ASSERT_NE(front, before);
    answers = t.Trigger(front, "1L");
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[1].status.status, api_wire::kTriggerDocked);
    t.ExpectRuleAtRest("the trigger under the new id");
    EXPECT_EQ(t.ServedExits(), 1u);
}

// A client's operate trigger of the docked front jetway with door data in the other hemisphere, where no
// jetway reaches: the jetway undocks to rest as its first answer says, along the path it docked on (the
// module takes the job as it took the docking), and its door is free.
void ClientUndocksWithAFarDoor(UserExitsSequence& t)
{
    t.PilotSelectsB22();
    ASSERT_TRUE(t.AutoDock());
    t.ExpectRuleAtRest("Auto-Dock");
    const DWORD front = t.Front();
    ASSERT_TRUE(t.Docked(front));
    const JetwayData docked = t.JetwayOf(front)->GetRecord();
    const std::vector<Answer> answers =
        t.Trigger(front, "1L", std::array<double, 8>{-48.1, -11.5, kA320AltitudeFeet, 2.0, 0.0, 0.0, 0.0, 0.0});
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0].status.status, api_wire::kTriggerAiUndocking);
    EXPECT_EQ(answers[1].status.jetwayId, front);
    EXPECT_EQ(answers[1].status.status, api_wire::kTriggerUndocked);
    const JetwayData& undocking = t.Program().LastJob();
    EXPECT_EQ(undocking.JetwayObjectId, front);
    EXPECT_EQ(CheckJob(undocking), JobCheck::Ok);
    EXPECT_EQ(undocking.TargetRootRotation, docked.TargetRootRotation);
    EXPECT_EQ(undocking.TargetExtension, docked.TargetExtension);
    EXPECT_EQ(undocking.TargetHead, docked.TargetHead);
    EXPECT_EQ(undocking.DoorAngle, docked.DoorAngle);
    t.ExpectRuleAtRest("the trigger with the far door");
    EXPECT_FALSE(t.Docked(front));
    EXPECT_EQ(program::User()->GetExit("1L").GetJetwayId(), -1);
    EXPECT_EQ(t.ServedExits(), 1u);
}

// A client's own jetway docks at door 1L beside B22's jetways: "Auto-Dock" docks only the rear one, the
// client's jetway keeps its door across the stand's deselection and selection, and its undocking, named
// with the rear jetway's door, frees its own door and leaves door 2L to the rear jetway.
void ClientsOwnJetwayServesADoorBesideTheStands(UserExitsSequence& t)
{
    t.PilotSelectsB22();
    const DWORD own = t.CreateClientJetway();
    ASSERT_EQ(t.Inform(t.Registration(own)), api_wire::kInformRegistered);
    std::vector<Answer> answers = t.TriggerOwn(own, "1L");
    ASSERT_EQ(answers.size(), 2u);
    ASSERT_EQ(answers[1].status.status, api_wire::kTriggerDocked);
    ASSERT_TRUE(t.AutoDock());
    t.ExpectRuleAtRest("Auto-Dock");
    EXPECT_FALSE(t.Docked(t.Front()));
    ASSERT_TRUE(t.Docked(t.Rear()));
    const UserAircraft& user = *program::User();
    EXPECT_EQ(user.GetExit("1L").GetJetwayId(), static_cast<int32_t>(own));

    FSProcess::DeselectStand(true);
    t.ExpectRuleAtRest("the deselection");
    EXPECT_EQ(user.GetExit("1L").GetJetwayId(), static_cast<int32_t>(own)) << "docked still";
    t.PilotSelectsB22();
    t.ExpectRuleAtRest("the selection");
    ASSERT_TRUE(t.AutoDock());
    t.ExpectRuleAtRest("Auto-Dock again");
    EXPECT_FALSE(t.Docked(t.Front())) << "door 1L is the client's jetway's";
    ASSERT_TRUE(t.Docked(t.Rear()));

    answers = t.TriggerOwn(own, "2L");
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[1].status.status, api_wire::kTriggerUndocked);
    t.ExpectRuleAtRest("the client's undocking named with door 2L");
    EXPECT_EQ(user.GetExit("1L").GetJetwayId(), -1);
    EXPECT_EQ(user.GetExit("2L").GetJetwayId(), static_cast<int32_t>(t.Rear()));
}

// A client's docking of B22's front jetway is stopped on its way (the stand deselected, the module's report
// of the aborted job): the door it took is free again.
void ClientsDockingStoppedOnItsWay(UserExitsSequence& t)
{
    ProgramHarness& program = t.Program();
    t.PilotSelectsB22();
    const DWORD front = t.Front();
    program.HoldJetwayJobs(true);
    ASSERT_EQ(t.Trigger(front, "1L").size(), 1u) << "docking";
    ASSERT_EQ(program.HeldJobs().size(), 1u);
    FSProcess::DeselectStand(true);
    t.Serve(500);
    const Jetway* jetway = t.JetwayOf(front);
    ASSERT_NE(jetway, nullptr);
    JetwayData record = jetway->GetRecord();
    record.Moving = false;
    record.AbortRequested = true;
    record.Docked = false;
    program::Parts().jetwayHandler->PushAwaitingReport(front);
    const JetwayBytes bytes = EncodeJetwayData(record);
    FSProcess::OnJetwayReport(bytes.data(), bytes.size());
    program.HoldJetwayJobs(false);
    EXPECT_FALSE(t.Docked(front));
    EXPECT_EQ(t.ServedExits(), 0u);
}

// The pilot opens the front jetway's page while both doors are free, and a client docks B22's jetways
// before a line is chosen. The page's "Dock to Door 2L", chosen then, docks nothing where the rear jetway
// serves door 2L (the front jetway does not reach it); with the front jetway docked at 1L it undocks the
// front jetway (a door line operates as a client's trigger does) and leaves door 2L to the rear jetway.
void JetwayPageLineChosenAfterAClientDocked(UserExitsSequence& t)
{
    ProgramHarness& program = t.Program();
    t.PilotSelectsB22();
    const DWORD front = t.Front();
    const DWORD rear = t.Rear();
    FSProcess::ShowStandOperationsMenu();
    program.Run(500);
    for (const bool frontDocked : {false, true}) {
        SCOPED_TRACE(frontDocked ? "the front jetway docked" : "the front jetway at rest");
        ASSERT_TRUE(t.ChooseLine("Dock B22 Jetway Front"));
        ASSERT_EQ(t.MenuLines(),
                  (std::vector<std::string>{"Dock to Door 1L", "Dock to Door 2L", "BACK TO STAND OPTIONS MENU..."}));
        if (frontDocked) {
            ASSERT_EQ(t.Trigger(front, "1L").size(), 2u);
        }
        ASSERT_EQ(t.Trigger(rear, "2L").size(), 2u);
        t.ExpectRuleAtRest("the client's dockings");
        const size_t answered = program.AnsweredJobs().size();

        ASSERT_TRUE(t.ChooseLine("Dock to Door 2L"));
        t.ExpectRuleAtRest("the page's line");
        EXPECT_EQ(program.AnsweredJobs().size(), answered + (frontDocked ? 1u : 0u));
        EXPECT_FALSE(t.Docked(front));
        EXPECT_TRUE(t.Docked(rear));
        EXPECT_EQ(program::User()->GetExit("1L").GetJetwayId(), -1);
        EXPECT_EQ(program::User()->GetExit("2L").GetJetwayId(), static_cast<int32_t>(rear));

        // The rear jetway undocks, and the stand operations page is shown again.
        ASSERT_EQ(t.Trigger(rear, "2L").size(), 2u);
        t.ExpectRuleAtRest("the rear jetway's undocking");
        FSProcess::ShowStandOperationsMenu();
        program.Run(500);
    }
}

// The pilot opens a jetway's page at rest and chooses a line once "Auto-Dock" has started: B22's rear
// jetway moving, the front one waiting. The rear jetway's line starts no second job of the jetway in motion;
// the front jetway's "Dock to Door 2L" is refused, as the rear jetway moves to that door (one line says so).
// Neither drops anything: the front jetway's waiting docking keeps door 1L, and both jetways dock.
void JetwayPageLinesChosenWhileTheStandsJetwaysDock(UserExitsSequence& t)
{
    ProgramHarness& program = t.Program();
    t.PilotSelectsB22();
    const DWORD front = t.Front();
    const DWORD rear = t.Rear();
    for (const DWORD page : {rear, front}) {
        SCOPED_TRACE(page == rear ? "the rear jetway's page" : "the front jetway's page");
        FSProcess::ShowStandOperationsMenu();
        program.Run(500);
        ASSERT_TRUE(t.ChooseLine(page == rear ? "Dock B22 Jetway Rear" : "Dock B22 Jetway Front"));
        program.HoldJetwayJobs(true);
        ASSERT_TRUE(t.AutoDock());
        program.Run(200);
        ASSERT_EQ(program.HeldJobs(), std::vector<DWORD>{rear * 10 + program.HeldJobs()[0] % 10}) << "rear first";
        const size_t answered = program.AnsweredJobs().size();
        program.Log().Clear();
        ASSERT_TRUE(t.ChooseLine("Dock to Door 2L"));
        EXPECT_EQ(program.HeldJobs().size(), 1u);
        EXPECT_EQ(program::Parts().jetwayHandler->GetPendingDoorCount(), 2u) << "nothing dropped";
        EXPECT_EQ(program::User()->GetExit("1L").GetJetwayId(), static_cast<int32_t>(front));
        EXPECT_EQ(program.Log().Count("WARN VELK.FSLOOP : [JETWAY CONTROL SYSTEM] Door '2L' of the user aircraft is "
                                      "served by jetway [" + std::to_string(rear) + "]: jetway [" +
                                      std::to_string(front) + "] not docked"),
                  page == front ? 1 : 0);
        t.ExpectRuleAtRest("the page's line");
        EXPECT_EQ(program.AnsweredJobs().size(), answered + 2u);
        EXPECT_TRUE(t.Docked(rear));
        EXPECT_TRUE(t.Docked(front));
        ASSERT_TRUE(t.AutoUndock());
        t.ExpectRuleAtRest("Auto-Undock");
    }
}

// The pilot opens the front jetway's page at rest and chooses "Dock to Door 1L" once "Auto-Dock" has started:
// the rear jetway moving, the front one waiting for it. The line's docking takes the place of the waiting
// one: each jetway starts once, and both dock.
void OpenFrontJetwayPage(UserExitsSequence& t);
void JetwayPageDocksTheWaitingJetwayWhileTheStandDocks(UserExitsSequence& t)
{
    ProgramHarness& program = t.Program();
    OpenFrontJetwayPage(t);
    if (::testing::Test::HasFatalFailure()) return;
    const DWORD front = t.Front();
    const DWORD rear = t.Rear();
    program.HoldJetwayJobs(true);
    ASSERT_TRUE(t.AutoDock());
    program.Run(200);
    ASSERT_EQ(program.HeldJobs(), std::vector<DWORD>{rear * 10 + program.HeldJobs()[0] % 10}) << "rear first";
    const size_t answered = program.AnsweredJobs().size();
    ASSERT_TRUE(t.ChooseLine("Dock to Door 1L"));
    std::vector<uint32_t> started;
    for (const DWORD data : program.HeldJobs()) started.push_back(data / 10);
    EXPECT_EQ(started, (std::vector<uint32_t>{rear, front})) << "each jetway started once";
    const std::vector<uint32_t>& waiting = program::Parts().jetwayHandler->GetPendingDoors();
    EXPECT_EQ(std::count(waiting.begin(), waiting.end(), front), 1) << "the front jetway queued once";
    t.ExpectRuleAtRest("the page's line");
    EXPECT_EQ(program.AnsweredJobs().size(), answered + 2u);
    EXPECT_TRUE(t.Docked(front) && t.Docked(rear));
    EXPECT_EQ(t.ServedExits(), 2u);
}

// The pilot opens the stand operations page and, from it, the front jetway's page (its door lines "Dock to
// Door 1L" and "Dock to Door 2L").
void OpenFrontJetwayPage(UserExitsSequence& t)
{
    t.PilotSelectsB22();
    if (t.MenuLines().empty()) {
        ASSERT_TRUE(t.Program().Sim().PressKey("Ctrl+Shift+V"));
        t.Program().Run(500);
    }
    ASSERT_TRUE(t.ChooseLine("Stand 'Pier B 22' Options..."));
    ASSERT_TRUE(t.ChooseLine("Dock B22 Jetway Front"));
    ASSERT_EQ(t.MenuLines(), (std::vector<std::string>{"Dock to Door 1L", "Dock to Door 2L",
                                                       "BACK TO STAND OPTIONS MENU..."}));
}

// While the front jetway's page is open, a client docks both jetways; the pilot then chooses the page's
// "Dock to Door 2L": the front jetway, docked now, undocks (the page's line operates it) and frees its own
// door, 1L; the rear jetway keeps door 2L.
void PageOperatesAJetwayDockedSinceItOpened(UserExitsSequence& t)
{
    OpenFrontJetwayPage(t);
    if (::testing::Test::HasFatalFailure()) return;
    const DWORD front = t.Front();
    const DWORD rear = t.Rear();
    ASSERT_EQ(t.Trigger(front, "1L").size(), 2u);
    ASSERT_EQ(t.Trigger(rear, "2L").size(), 2u);
    ASSERT_TRUE(t.Docked(front) && t.Docked(rear));
    ASSERT_TRUE(t.ChooseLine("Dock to Door 2L"));
    t.ExpectRuleAtRest("the page's line for door 2L");
    EXPECT_FALSE(t.Docked(front));
    EXPECT_TRUE(t.Docked(rear));
    EXPECT_EQ(program::User()->GetExit("1L").GetJetwayId(), -1);
    EXPECT_EQ(program::User()->GetExit("2L").GetJetwayId(), static_cast<int32_t>(rear));
}

// The page's undocking of both jetways waits with its second job while the first runs; a client then docks
// its own jetway to the waiting jetway's door: refused, as that jetway stands docked there, and both
// undockings end as the page asked.
void ClientDocksToADoorWhoseUndockingWaits(UserExitsSequence& t)
{
    ProgramHarness& program = t.Program();
    t.PilotSelectsB22();
    const DWORD own = t.CreateClientJetway();
    ASSERT_EQ(t.Inform(t.Registration(own)), api_wire::kInformRegistered);
    ASSERT_TRUE(t.AutoDock());
    t.ExpectRuleAtRest("Auto-Dock");
    program.HoldJetwayJobs(true);
    ASSERT_TRUE(t.AutoUndock());
    program.Run(200);
    ASSERT_EQ(program.HeldJobs().size(), 1u);
    const uint32_t waiting = program.HeldJobs()[0] / 10 == t.Front() ? t.Rear() : t.Front();
    const std::string door = waiting == t.Front() ? "1L" : "2L";
    const std::vector<Answer> answers = t.Trigger(own, door, true);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].status.status, api_wire::kTriggerNoSolution);
    t.ExpectRuleAtRest("the client's docking to door " + door);
    EXPECT_FALSE(t.Docked(own));
    EXPECT_FALSE(t.Docked(t.Front()) || t.Docked(t.Rear()));
    EXPECT_EQ(t.ServedExits(), 0u);
}

// "Auto-Dock Jetways" docks one jetway while the other waits; a client's jetway standing where the moving
// one stands is asked to dock at the door that one moves to: refused, and both of B22's jetways dock. With
// waitingStartedFirst, the client first starts the waiting one (its job drops the waiting one): the door is
// still the moving jetway's, and the client's docking is refused all the same.
void ClientDocksToADoorAJetwayDocksAt(UserExitsSequence& t, bool waitingStartedFirst)
{
    ProgramHarness& program = t.Program();
    t.PilotSelectsB22();
    const DWORD own = t.CreateClientJetway();
    program.HoldJetwayJobs(true);
    ASSERT_TRUE(t.AutoDock());
    program.Run(200);
    ASSERT_EQ(program.HeldJobs().size(), 1u);
    const bool frontMoves = program.HeldJobs()[0] / 10 == t.Front();
    const std::string door = frontMoves ? "1L" : "2L";
    std::vector<Answer> answers;
    if (waitingStartedFirst) {
        const DWORD moving = frontMoves ? t.Front() : t.Rear();
        const DWORD waiting = frontMoves ? t.Rear() : t.Front();
        answers = t.Trigger(waiting, frontMoves ? "2L" : "1L");
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0].status.status, api_wire::kTriggerAiDocking);
        ASSERT_EQ(program.HeldJobs().size(), 2u);
        EXPECT_EQ(program::User()->GetExit(door).GetJetwayId(), static_cast<int32_t>(moving));
    }

    api_wire::JetwayInformRequest registration = t.Registration(own);
    registration.latitude = frontMoves ? kB22FrontLatitude : kB22RearLatitude;
    registration.longitude = frontMoves ? kB22FrontLongitude : kB22RearLongitude;
    registration.heading = frontMoves ? 340.0 : 240.0;
    registration.multiIndex = frontMoves ? 1 : 2;
    ASSERT_EQ(t.Inform(registration), api_wire::kInformRegistered);
    answers = t.Trigger(own, door, true);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].status.status, api_wire::kTriggerNoSolution);
    t.ExpectRuleAtRest("the client's docking to door " + door);
    EXPECT_FALSE(t.Docked(own));
    EXPECT_TRUE(t.Docked(t.Front()) && t.Docked(t.Rear()));
    EXPECT_EQ(t.ServedExits(), 2u);
}

// "Reload All!" while a client's jobs run, one of B22's front jetway and one of the client's own jetway:
// the module stops both, and each is answered, the placed jetway's as gone (it is built anew under a new
// id), the client's own as aborted; the client's jetway moves again at its next trigger.
void ReloadAllStopsAClientsJobs(UserExitsSequence& t)
{
    ProgramHarness& program = t.Program();
    t.PilotSelectsB22();
    const DWORD own = t.RegisterClientJetwayAtTheRear();
    ASSERT_NE(own, 0u);
    const DWORD front = t.Front();
    program.HoldJetwayJobs(true);
    std::vector<Answer> answers = t.Trigger(front, "1L");
    ASSERT_EQ(answers.size(), 1u);
    ASSERT_EQ(answers[0].status.status, api_wire::kTriggerAiDocking);
    answers = t.Trigger(own, "2L", true);
    ASSERT_EQ(answers.size(), 1u);
    ASSERT_EQ(answers[0].status.status, api_wire::kTriggerAiDocking);
    ASSERT_EQ(program.HeldJobs().size(), 2u);

    ASSERT_TRUE(program.Sim().ChooseAddonMenuItem("VELK 1.7.1", "Reload All!"));
    answers = t.Serve(5000);
    std::vector<std::pair<uint32_t, uint32_t>> statuses;
    for (const Answer& a : answers) statuses.emplace_back(a.status.jetwayId, a.status.status);
    std::sort(statuses.begin(), statuses.end());
    std::vector<std::pair<uint32_t, uint32_t>> expected{{front, api_wire::kTriggerGone}, {own, api_wire::kTriggerAborted}};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(statuses, expected);
    EXPECT_TRUE(program.HeldJobs().empty());
    t.ExpectRuleAtRest("the reload");
    EXPECT_FALSE(t.Docked(own));

    answers = t.Trigger(own, "2L", true);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[1].status.jetwayId, own);
    EXPECT_EQ(answers[1].status.status, api_wire::kTriggerDocked);

    // The same while the client's jetway undocks: it stands at rest undocked, serves no door, and its next
    // trigger docks it.
    program.HoldJetwayJobs(true);
    answers = t.Trigger(own, "2L", true);
    ASSERT_EQ(answers.size(), 1u);
    ASSERT_EQ(answers[0].status.status, api_wire::kTriggerAiUndocking);
    ASSERT_TRUE(program.Sim().ChooseAddonMenuItem("VELK 1.7.1", "Reload All!"));
    answers = t.Serve(5000);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].status.status, api_wire::kTriggerAborted);
    t.ExpectRuleAtRest("the reload while the client's jetway undocks");
    EXPECT_FALSE(t.Docked(own));
    EXPECT_EQ(program::User()->GetExit("2L").GetJetwayId(), -1);
    program.HoldJetwayJobs(false);
    answers = t.Trigger(own, "2L", true);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[1].status.status, api_wire::kTriggerDocked);
}

// The pilot sets the user aircraft down far away (from the simulator's map) while a client's jobs run, one
// of B22's front jetway and one of the client's own jetway: the bubble is rebuilt, the module stops both,
// and each is answered, the placed jetway's as gone, the client's own as aborted; the client's jetway
// stands at rest undocked and, with the aircraft set down at B22 again, docks at its next trigger.
void SetDownElsewhereStopsAClientsJobs(UserExitsSequence& t)
{
    ProgramHarness& program = t.Program();
    simulator::Simulator& sim = program.Sim();
    // The simulator says the position changed, shows the aircraft at its new place, then starts again.
    const auto setDown = [&](double latitude, double longitude, double altitudeFeet) {
        sim.ChangePosition();
        sim.SetUserPosition(latitude, longitude, altitudeFeet);
        program.Run(1000);
        sim.StartSim();
        return t.Serve(8000);
    };
    t.PilotSelectsB22();
    const DWORD own = t.RegisterClientJetwayAtTheRear();
    ASSERT_NE(own, 0u);
    const DWORD front = t.Front();
    program.HoldJetwayJobs(true);
    ASSERT_EQ(t.Trigger(front, "1L").size(), 1u) << "docking";
    ASSERT_EQ(t.Trigger(own, "2L", true).size(), 1u) << "docking";
    ASSERT_EQ(program.HeldJobs().size(), 2u);

    // Two degrees north, where no object of the sample airport stays.
    std::vector<Answer> answers = setDown(kXvlkLatitude + 2.0, kXvlkLongitude, kXvlkAltitudeFeet);
    ASSERT_TRUE(program.CreatedTitles().empty()) << "the bubble is rebuilt";
    std::vector<std::pair<uint32_t, uint32_t>> statuses;
    for (const Answer& a : answers) statuses.emplace_back(a.status.jetwayId, a.status.status);
    std::sort(statuses.begin(), statuses.end());
    std::vector<std::pair<uint32_t, uint32_t>> expected{{front, api_wire::kTriggerGone}, {own, api_wire::kTriggerAborted}};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(statuses, expected);
    EXPECT_TRUE(program.HeldJobs().empty());
    SimObject* object = program::FindJetwayObject(own);
    ASSERT_NE(object, nullptr) << "the client's registration outlives the rebuild";
    const Jetway* jetway = CurrentJetway(*object);
    ASSERT_NE(jetway, nullptr);
    EXPECT_FALSE(jetway->IsMoving());
    EXPECT_FALSE(jetway->IsDocked());
    EXPECT_EQ(program::User()->GetExit("2L").GetJetwayId(), -1);
    t.ExpectRuleAtRest("the rebuild far away");

    // Back at B22, the pilot opens the main menu, which finds the airport again.
    setDown(kAtB22Latitude, kB22Longitude, kA320AltitudeFeet);
    ASSERT_FALSE(program.CreatedTitles().empty()) << "the bubble is rebuilt at B22";
    ASSERT_TRUE(sim.PressKey("Ctrl+Shift+V"));
    t.Serve(kStateCheckMs);
    t.PilotSelectsB22();
    answers = t.Trigger(own, "2L", true);
    ASSERT_EQ(answers.size(), 2u) << "the trigger after the rebuild is answered";
    EXPECT_EQ(answers[1].status.jetwayId, own);
    EXPECT_EQ(answers[1].status.status, api_wire::kTriggerDocked);
    EXPECT_EQ(program::User()->GetExit("2L").GetJetwayId(), static_cast<int32_t>(own));
}

// A client asks (test only) whether an undocked jetway could dock at a door another jetway serves: B22's
// front jetway at door 1L while the client's own jetway serves it, then the client's own jetway at door
// 1L while the front jetway serves it. A question is never refused: the solver's answer comes, nothing
// moves, and the door keeps its jetway.
void ClientAsksAboutADoorAnotherJetwayServes(UserExitsSequence& t)
{
    ProgramHarness& program = t.Program();
    t.PilotSelectsB22();
    const DWORD own = t.CreateClientJetway();
    ASSERT_EQ(t.Inform(t.Registration(own)), api_wire::kInformRegistered);
    const DWORD front = t.Front();
    const UserAircraft& user = *program::User();
    // Placed or registered by the client.
    const auto docked = [](DWORD id) {
        SimObject* object = program::FindJetwayObject(id);
        const Jetway* jetway = object ? CurrentJetway(*object) : nullptr;
        return jetway && jetway->IsDocked();
    };
    const auto ask = [&](DWORD id, bool ownJetway, DWORD server) {
        const size_t answered = program.AnsweredJobs().size();
        const std::vector<Answer> answers = t.Trigger(id, "1L", ownJetway, std::nullopt, api_wire::kTriggerTestOnly);
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0].status.jetwayId, id);
        EXPECT_EQ(answers[0].status.status, api_wire::kTriggerSolvable);
        EXPECT_FALSE(program.Log().Has("[API::TRIGGER] Door '1L' of the user aircraft is served by jetway"));
        t.ExpectRuleAtRest("the question");
        EXPECT_EQ(program.AnsweredJobs().size(), answered) << "nothing moves";
        EXPECT_FALSE(docked(id));
        EXPECT_TRUE(docked(server));
        EXPECT_EQ(user.GetExit("1L").GetJetwayId(), static_cast<int32_t>(server));
    };

    std::vector<Answer> answers = t.TriggerOwn(own, "1L");
    ASSERT_EQ(answers.size(), 2u);
    ASSERT_EQ(answers[1].status.status, api_wire::kTriggerDocked);
    {
        SCOPED_TRACE("the front jetway asked while the client's jetway serves door 1L");
        ask(front, false, own);
    }

    answers = t.TriggerOwn(own, "1L");
    ASSERT_EQ(answers.size(), 2u);
    ASSERT_EQ(answers[1].status.status, api_wire::kTriggerUndocked);
    ASSERT_TRUE(t.AutoDock());
    t.ExpectRuleAtRest("Auto-Dock");
    ASSERT_TRUE(t.Docked(front));
    {
        SCOPED_TRACE("the client's jetway asked while the front jetway serves door 1L");
        ask(own, true, front);
    }
}

// "Auto-Dock Jetways" docks one jetway while the other waits; a client asks whether the waiting one could
// dock at its door (test only): it is answered, and both jetways dock as the page asked.
void ClientTestsADoorWhileTheJetwaysDock(UserExitsSequence& t)
{
    ProgramHarness& program = t.Program();
    t.PilotSelectsB22();
    const DWORD own = t.CreateClientJetway();
    ASSERT_EQ(t.Inform(t.Registration(own)), api_wire::kInformRegistered);
    program.HoldJetwayJobs(true);
    ASSERT_TRUE(t.AutoDock());
    program.Run(200);
    ASSERT_EQ(program.HeldJobs().size(), 1u);
    const bool frontMoves = program.HeldJobs()[0] / 10 == t.Front();
    const std::string door = frontMoves ? "2L" : "1L";
    // The question of the waiting jetway itself, then of the client's own jetway at the same door.
    const size_t pending = program::Parts().jetwayHandler->GetPendingDoorCount();
    for (const auto& [id, own] : {std::pair{frontMoves ? t.Rear() : t.Front(), false}, std::pair{own, true}}) {
        const std::vector<Answer> answers = t.Trigger(id, door, own, std::nullopt, api_wire::kTriggerTestOnly);
        ASSERT_EQ(answers.size(), 1u) << (own ? "own jetway" : "placed jetway");
        EXPECT_EQ(answers[0].status.status, api_wire::kTriggerSolvable) << (own ? "own jetway" : "placed jetway");
        EXPECT_EQ(program::Parts().jetwayHandler->GetPendingDoorCount(), pending) << (own ? "own jetway" : "placed jetway");
    }
    t.ExpectRuleAtRest("the client's test");
    EXPECT_TRUE(t.Docked(t.Front()) && t.Docked(t.Rear()));
    EXPECT_EQ(t.ServedExits(), 2u);
}

// The parked aircraft's jetways, docked at the first check, are undocked by "Auto-Undock Jetways"; a check
// of the aircraft's state comes while the second undocking still waits for the first: it lets the page's
// undocking run, and the check after it docks both jetways again.
void StateCheckWhileThePagesUndockingWaits(UserExitsSequence& t)
{
    ProgramHarness& program = t.Program();
    ASSERT_TRUE(t.Docked(t.Front()) && t.Docked(t.Rear())) << "docked at the first check";
    const size_t answered = program.AnsweredJobs().size();
    program.HoldJetwayJobs(true);
    ASSERT_TRUE(t.AutoUndock());
    program.Run(kStateCheckMs);
    ASSERT_EQ(program.HeldJobs().size(), 1u);
    t.ComeToRest();
    program.Run(kStateCheckMs);
    t.ExpectRuleAtRest("the check after the undocking");
    // Both undocked, as the page asked, then both docked again.
    std::vector<std::pair<uint32_t, bool>> jobs(program.AnsweredJobs().begin() + static_cast<long>(answered),
                                                program.AnsweredJobs().end());
    ASSERT_EQ(jobs.size(), 4u);
    EXPECT_FALSE(jobs[0].second || jobs[1].second);
    EXPECT_TRUE(jobs[2].second && jobs[3].second);
    EXPECT_TRUE(t.Docked(t.Front()) && t.Docked(t.Rear()));
    EXPECT_EQ(t.ServedExits(), 2u);
}

// The beacon undocks the parked aircraft's jetways; a client docks one jetway of the stand at its door, B22's
// front one or, with own, a jetway of its own that it registered under B22 where the rear one stands, and
// the beacon goes off (the door served, the check docks nothing). The client then undocks that jetway, and
// the module is half-way through the job (its "Intermediate" came: nothing of the stand waits in the queue)
// when a check of the aircraft's state comes: it waits for the job, so no jetway moves to the door the
// client's jetway still stands at, and the checks after it dock both of B22's jetways.
void StateCheckWhileAClientUndocksAtTheStand(UserExitsSequence& t, bool own)
{
    ProgramHarness& program = t.Program();
    ASSERT_TRUE(t.Docked(t.Front()) && t.Docked(t.Rear())) << "docked at the first check";
    t.Beacon(true);
    t.ExpectRuleAtRest("beacon on");
    ASSERT_FALSE(t.Docked(t.Front()) || t.Docked(t.Rear()));
    DWORD jetway = t.Front();
    std::string door = "1L";
    if (own) {
        jetway = t.CreateClientJetway();
        api_wire::JetwayInformRequest registration = t.Registration(jetway);
        registration.latitude = kB22RearLatitude;
        registration.longitude = kB22RearLongitude;
        registration.heading = 240.0;
        registration.multiIndex = 2;
        registration.stand = {"XVLK", "GATE_B", 22};
        ASSERT_EQ(t.Inform(registration), api_wire::kInformRegistered);
        door = "2L";
    }
    ASSERT_EQ(t.Trigger(jetway, door, own).size(), 2u);
    t.Beacon(false);
    t.ExpectRuleAtRest("the client's docking");
    ASSERT_TRUE(t.Docked(jetway));
    ASSERT_EQ(t.ServedExits(), 1u);

    program.HoldJetwayJobs(true);
    ASSERT_EQ(t.Trigger(jetway, door, own).size(), 1u) << "undocking";
    program.ReportHeldJobsHalfWay();
    ASSERT_EQ(program::Parts().jetwayHandler->GetPendingDoorCount(), 0u);
    program.Run(kStateCheckMs);
    EXPECT_EQ(program.HeldJobs().size(), 1u) << "the check waits for the client's undocking";
    t.ComeToRest();
    program.Run(2 * kStateCheckMs);
    t.ExpectRuleAtRest("the next checks");
    if (own) {
        EXPECT_FALSE(t.Docked(jetway));
    }
    EXPECT_TRUE(t.Docked(t.Front()) && t.Docked(t.Rear()));
    EXPECT_EQ(t.ServedExits(), 2u);
}

// How the module, or a client in its name, ends the front job of B22's docking before its report.
enum class ModuleEnd { AnotherClientsReset, StartIgnored, SpoofedReport };

// B22's jetways dock at the state check after the beacon went off again; the first job is under way when
// the module ends it before its report: another client resets the module, the module refuses to start it
// (its reset runs), or another client sends the jetway's report with an area never written. The job ends
// once and nothing waits on it: the next checks dock the stand, and the beacon undocks both jetways.
void DockingEndedByTheModule(UserExitsSequence& t, ModuleEnd how)
{
    ProgramHarness& program = t.Program();
    ASSERT_TRUE(t.Docked(t.Front()) && t.Docked(t.Rear())) << "docked at the first check";
    t.Beacon(true);
    t.ExpectRuleAtRest("beacon on");
    program.HoldJetwayJobs(true);
    t.Beacon(false);
    ASSERT_EQ(program.HeldJobs().size(), 1u) << "the state check docks again";
    const uint32_t first = program.HeldJobs()[0] / 10;
    switch (how) {
    case ModuleEnd::AnotherClientsReset: t.ClientSends("VELK.JetwayAction.ResetAll", 0); break;
    case ModuleEnd::StartIgnored:
        program.LoseHeldJobs();
        t.ClientSends("VELK.JetwayAction.ImmediateStop", first);
        break;
    case ModuleEnd::SpoofedReport: t.ClientSends("VELK.JetwayAction.Done", first * 10 + 8); break;
    }
    EXPECT_FALSE(program::Parts().jetwayHandler->IsRegistered(first)) << "the job ended";
    t.ExpectRuleAtRest("the job's end");
    program.Run(2 * kStateCheckMs);
    t.ExpectRuleAtRest("the next checks");
    EXPECT_TRUE(t.Docked(t.Front()) && t.Docked(t.Rear()));
    EXPECT_EQ(t.ServedExits(), 2u);
    t.Beacon(true);
    t.ExpectRuleAtRest("beacon on to leave");
    EXPECT_FALSE(t.Docked(t.Front()) || t.Docked(t.Rear()));
    EXPECT_EQ(t.ServedExits(), 0u);
}

// A client's own jetway, registered at a stand of its own, docks to a door the aircraft does not have, and
// the module loses the job: it never ends while the jetway stays. The parked aircraft's state check waits
// for no job of another stand: its stand docks. The client's removal of its jetway ends that job, answered
// as gone.
void AClientsJobElsewhereHoldsNoStateCheck(UserExitsSequence& t)
{
    ProgramHarness& program = t.Program();
    t.Beacon(true);
    t.ExpectRuleAtRest("beacon on");
    const DWORD own = t.CreateClientJetway();
    ASSERT_EQ(t.Inform(t.Registration(own)), api_wire::kInformRegistered);
    const UserAircraft& user = *program::User();
    const LLAData at = user.GetDoorPosition("1L", 0.0);
    const ExitData exit = user.GetExit("1L");
    program.HoldJetwayJobs(true);
    std::vector<Answer> answers =
        t.Trigger(own, "9R", true,
                  std::array<double, 8>{at.GetLatitude(), at.GetLongitude(), at.GetAltitude(), exit.GetDoorHeight(),
                                        exit.GetVerticalOffset(), exit.GetDoorAngle(), 0.0, 0.0});
    ASSERT_EQ(answers.size(), 1u);
    ASSERT_EQ(answers[0].status.status, api_wire::kTriggerAiDocking);
    program.LoseHeldJobs();

    t.Beacon(false);
    program.Run(kStateCheckMs);
    EXPECT_TRUE(t.Docked(t.Front()) && t.Docked(t.Rear())) << "the stand docks beside the other stand's job";
    EXPECT_EQ(t.ServedExits(), 2u);

    EXPECT_TRUE(t.Client().JetwayInform([&] {
        api_wire::JetwayInformRequest remove;
        remove.mode = api_wire::kInformRemove;
        remove.jetwayId = own;
        return remove;
    }()));
    answers = t.Serve(1000);
    std::vector<std::pair<Answer::Kind, uint32_t>> got;
    for (const Answer& a : answers) got.emplace_back(a.kind, a.status.status);
    EXPECT_EQ(got, (std::vector<std::pair<Answer::Kind, uint32_t>>{{Answer::Kind::TriggerStatus, api_wire::kTriggerGone},
                                                                    {Answer::Kind::InformStatus, api_wire::kInformRemoved}}));
    t.ExpectRuleAtRest("the client's removal");
    EXPECT_EQ(t.ServedExits(), 2u);
}

// A client registers the ids the simulator gives out next and docks the first of them, a jetway with no
// object yet, at door 1L; the module loses the job. B22 is selected again and its objects take those ids:
// the registration ends, and its job with it, answered as gone, door 1L free for the stand's jetways.
void ARegistrationTakenByTheProgramEndsItsJob(UserExitsSequence& t)
{
    ProgramHarness& program = t.Program();
    t.ClientSelects(true);
    const DWORD own = t.CreateClientJetway();
    for (uint32_t id = own + 1; id <= own + 20; ++id) ASSERT_EQ(t.Inform(t.Registration(id), 50), api_wire::kInformRegistered);
    program.HoldJetwayJobs(true);
    std::vector<Answer> answers = t.Trigger(own + 1, "1L", true);
    ASSERT_EQ(answers.size(), 1u);
    ASSERT_EQ(answers[0].status.status, api_wire::kTriggerAiDocking);
    program.LoseHeldJobs();

    // B22 deselected and selected again, served a frame at a time: each answer is read before the next one
    // is written to the answer area.
    answers.clear();
    for (const uint32_t mode : {api_wire::kStandDeselect, api_wire::kStandSelect}) {
        EXPECT_TRUE(t.Client().StandInform({mode, {"XVLK", "GATE_B", 22}}));
        for (int frame = 0; frame < 40; ++frame)
            for (const Answer& a : t.Serve(50)) answers.push_back(a);
    }
    ASSERT_EQ(program::Parts().jetwayHandler->FindJetway(own + 1), nullptr) << "the id is the program's now";
    const auto ended = std::count_if(answers.begin(), answers.end(), [&](const Answer& a) {
        return a.kind == Answer::Kind::TriggerStatus && a.status.jetwayId == own + 1 &&
               a.status.status == api_wire::kTriggerGone;
    });
    EXPECT_EQ(ended, 1);
    t.ExpectRuleAtRest("the reselection");
    EXPECT_EQ(t.ServedExits(), 0u);
    ASSERT_TRUE(t.AutoDock());
    t.ExpectRuleAtRest("Auto-Dock");
    EXPECT_EQ(t.ServedExits(), 2u);
}

// A client triggers one of B22's jetways after "Reload All!" and before the module has answered the reset
// that rebuilds every object: nothing starts, and the client hears at once that the jetway is gone.
void ATriggerWhileTheObjectsAreRebuilt(UserExitsSequence& t)
{
    ProgramHarness& program = t.Program();
    t.PilotSelectsB22();
    const DWORD front = t.Front();
    const int resets = program.ModuleResets();
    program.HoldModuleResets(true);
    ASSERT_TRUE(program.Sim().ChooseAddonMenuItem("VELK 1.7.1", "Reload All!"));
    t.Serve(3000);
    ASSERT_GT(program.ModuleResets(), resets) << "the rebuild's reset was sent";
    std::vector<Answer> answers = t.Trigger(front, "1L");
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].status.jetwayId, front);
    EXPECT_EQ(answers[0].status.status, api_wire::kTriggerGone);
    EXPECT_TRUE(program.HeldJobs().empty());
    EXPECT_EQ(program::Parts().jetwayHandler->GetJobCount(), 0u);
    program.HoldModuleResets(false);
    EXPECT_TRUE(t.Serve(5000).empty());
    t.ExpectRuleAtRest("the rebuild");
}

// Door data in the other hemisphere, where no jetway reaches.
constexpr std::array<double, 8> kFarDoor{-48.1, -11.5, kA320AltitudeFeet, 2.0, 0.0, 0.0, 0.0, 0.0};

// B22's jetways dock with their jobs held: the rear one moving, the front one waiting. A client's operate
// triggers whose solve fails, of its own undocked jetway and of the waiting front jetway (both with door
// data no jetway reaches), are answered "no solution" and drop nothing: once the jobs go, both of B22's
// jetways dock and serve their doors.
void RefusedTriggersWhileTheStandsJetwaysDock(UserExitsSequence& t, DWORD own)
{
    ProgramHarness& program = t.Program();
    const JetwayHandler& handler = *program::Parts().jetwayHandler;
    ASSERT_EQ(program.HeldJobs().size(), 1u);
    ASSERT_EQ(program.HeldJobs()[0] / 10, t.Rear()) << "rear first";
    ASSERT_EQ(handler.GetPendingDoorCount(), 2u);
    for (const auto& [id, isOwn] : {std::pair{own, true}, std::pair{t.Front(), false}}) {
        SCOPED_TRACE(isOwn ? "the client's own jetway" : "the waiting front jetway");
        const std::vector<Answer> answers = t.Trigger(id, "1L", isOwn, kFarDoor);
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0].status.jetwayId, id);
        EXPECT_EQ(answers[0].status.status, api_wire::kTriggerNoSolution);
        EXPECT_EQ(handler.GetPendingDoorCount(), 2u) << "nothing dropped";
        EXPECT_EQ(program::User()->GetExit("1L").GetJetwayId(), static_cast<int32_t>(t.Front()));
    }
    t.ExpectRuleAtRest("the refused triggers");
    EXPECT_TRUE(t.Docked(t.Front()) && t.Docked(t.Rear()));
    EXPECT_FALSE(t.Docked(own));
    EXPECT_EQ(program::User()->GetExit("1L").GetJetwayId(), static_cast<int32_t>(t.Front()));
    EXPECT_EQ(program::User()->GetExit("2L").GetJetwayId(), static_cast<int32_t>(t.Rear()));
}

// The jetways dock by "Auto-Dock Jetways".
void RefusedTriggersDuringAutoDock(UserExitsSequence& t)
{
    t.PilotSelectsB22();
    const DWORD own = t.CreateClientJetway();
    ASSERT_EQ(t.Inform(t.Registration(own)), api_wire::kInformRegistered);
    t.Program().HoldJetwayJobs(true);
    ASSERT_TRUE(t.AutoDock());
    t.Program().Run(200);
    RefusedTriggersWhileTheStandsJetwaysDock(t, own);
}

// The jetways dock by the check of the aircraft's state: docked at the first check, undocked by the beacon,
// and docked again by the check once it is off.
void RefusedTriggersDuringTheStateChecksDocking(UserExitsSequence& t)
{
    ASSERT_TRUE(t.Docked(t.Front()) && t.Docked(t.Rear())) << "docked at the first check";
    const DWORD own = t.CreateClientJetway();
    ASSERT_EQ(t.Inform(t.Registration(own)), api_wire::kInformRegistered);
    t.Beacon(true);
    t.ExpectRuleAtRest("beacon on");
    ASSERT_FALSE(t.Docked(t.Front()) || t.Docked(t.Rear()));
    t.Program().HoldJetwayJobs(true);
    t.Beacon(false);
    RefusedTriggersWhileTheStandsJetwaysDock(t, own);
}

// The pilot opens the front jetway's page at rest; "Auto-Dock" starts (the rear jetway moving, the front one
// waiting for door 1L) and the aircraft is turned about, so that the front jetway no longer reaches door 1L.
// The page's "Dock to Door 1L" finds no solution and drops nothing: turned back, the aircraft gets both
// jetways.
void JetwayPageLineWithoutSolutionWhileTheStandsJetwaysDock(UserExitsSequence& t)
{
    ProgramHarness& program = t.Program();
    OpenFrontJetwayPage(t);
    if (::testing::Test::HasFatalFailure()) return;
    const DWORD front = t.Front();
    program.HoldJetwayJobs(true);
    ASSERT_TRUE(t.AutoDock());
    program.Run(200);
    ASSERT_EQ(program.HeldJobs().size(), 1u);
    ASSERT_EQ(program::Parts().jetwayHandler->GetPendingDoorCount(), 2u);
    program.PlaceUser(kAtB22Latitude, kB22Longitude, kA320AltitudeFeet, 180.0);
    program.Run(200);
    const size_t answered = program.AnsweredJobs().size();
    ASSERT_TRUE(t.ChooseLine("Dock to Door 1L"));
    EXPECT_EQ(program.HeldJobs().size(), 1u);
    EXPECT_EQ(program::Parts().jetwayHandler->GetPendingDoorCount(), 2u) << "nothing dropped";
    EXPECT_EQ(program::User()->GetExit("1L").GetJetwayId(), static_cast<int32_t>(front));
    program.PlaceUser(kAtB22Latitude, kB22Longitude, kA320AltitudeFeet, 0.0);
    program.Run(200);
    t.ExpectRuleAtRest("the page's line");
    EXPECT_EQ(program.AnsweredJobs().size(), answered + 2u);
    EXPECT_TRUE(t.Docked(front) && t.Docked(t.Rear()));
    EXPECT_EQ(t.ServedExits(), 2u);
}

// The pilot opens the front jetway's page at rest; a client then docks its own jetway at door 1L. The page's
// "Dock to Door 1L", chosen then, is refused (one line says which jetway serves the door): door 1L keeps
// the client's jetway and the front jetway stays undocked.
void JetwayPageDockingToADoorAClientsJetwayServes(UserExitsSequence& t)
{
    ProgramHarness& program = t.Program();
    OpenFrontJetwayPage(t);
    if (::testing::Test::HasFatalFailure()) return;
    const DWORD front = t.Front();
    const DWORD own = t.CreateClientJetway();
    ASSERT_EQ(t.Inform(t.Registration(own)), api_wire::kInformRegistered);
    const std::vector<Answer> answers = t.TriggerOwn(own, "1L");
    ASSERT_EQ(answers.size(), 2u);
    ASSERT_EQ(answers[1].status.status, api_wire::kTriggerDocked);
    t.ExpectRuleAtRest("the client's docking");
    const size_t answered = program.AnsweredJobs().size();
    program.Log().Clear();

    ASSERT_TRUE(t.ChooseLine("Dock to Door 1L"));
    t.ExpectRuleAtRest("the page's line");
    EXPECT_EQ(program.AnsweredJobs().size(), answered);
    EXPECT_EQ(program.Log().Count("[JETWAY CONTROL SYSTEM] Door '1L'"), 1)
        << ::testing::PrintToString(program.Log().Lines());
    EXPECT_EQ(program.Log().Count("WARN VELK.FSLOOP : [JETWAY CONTROL SYSTEM] Door '1L' of the user aircraft is served "
                                  "by jetway [" + std::to_string(own) + "]: jetway [" + std::to_string(front) +
                                  "] not docked"),
              1);
    EXPECT_FALSE(t.Docked(front));
    EXPECT_TRUE(t.Docked(own));
    EXPECT_EQ(program::User()->GetExit("1L").GetJetwayId(), static_cast<int32_t>(own));
    EXPECT_EQ(t.ServedExits(), 1u);
}

// The client's own jetway, standing where B22's rear jetway stands, is on its way to door 2L when the pilot
// chooses "Auto-Dock Jetways": the front jetway docks at door 1L, the rear one stays at rest (one line says
// which jetway serves door 2L), and the client's jetway docks at door 2L.
void AutoDockWhileAClientsJetwayMovesToADoor(UserExitsSequence& t)
{
    ProgramHarness& program = t.Program();
    t.PilotSelectsB22();
    const DWORD own = t.RegisterClientJetwayAtTheRear();
    ASSERT_NE(own, 0u);
    program.HoldJetwayJobs(true);
    const std::vector<Answer> answers = t.TriggerOwn(own, "2L");
    ASSERT_EQ(answers.size(), 1u);
    ASSERT_EQ(answers[0].status.status, api_wire::kTriggerAiDocking);
    ASSERT_EQ(program.HeldJobs().size(), 1u);
    program.Log().Clear();

    t.AutoDock();
    t.ExpectRuleAtRest("Auto-Dock");
    EXPECT_TRUE(t.Docked(t.Front()));
    EXPECT_FALSE(t.Docked(t.Rear()));
    EXPECT_TRUE(t.Docked(own));
    EXPECT_EQ(program::User()->GetExit("1L").GetJetwayId(), static_cast<int32_t>(t.Front()));
    EXPECT_EQ(program::User()->GetExit("2L").GetJetwayId(), static_cast<int32_t>(own));
    EXPECT_EQ(program.Log().Count("INFO VELK.FSLOOP : [JETWAY CONTROL SYSTEM] Door '2L' of the user aircraft is served "
                                  "by jetway [" + std::to_string(own) + "]: jetway [" + std::to_string(t.Rear()) +
                                  "] not docked"),
              1)
        << ::testing::PrintToString(program.Log().Lines());
}

// ---- Attacks on the one end of a job ----

// B22's front jetway docks at door 1L and the client's own jetway, standing where the rear one stands, at
// door 2L; both stand docked when the pilot chooses "Reload All!" (or sets the aircraft down elsewhere and
// back). The placed jetway goes with its object; the client's own jetway stays docked, and so does the
// door it serves; its next trigger undocks it.
void ARebuildKeepsTheDoorOfAClientsDockedJetway(UserExitsSequence& t)
{
    ProgramHarness& program = t.Program();
    t.PilotSelectsB22();
    const DWORD own = t.RegisterClientJetwayAtTheRear();
    ASSERT_NE(own, 0u);
    std::vector<Answer> answers = t.Trigger(t.Front(), "1L");
    ASSERT_EQ(answers.size(), 2u);
    ASSERT_EQ(answers[1].status.status, api_wire::kTriggerDocked);
    answers = t.Trigger(own, "2L", true);
    ASSERT_EQ(answers.size(), 2u);
    ASSERT_EQ(answers[1].status.status, api_wire::kTriggerDocked);
    t.ExpectRuleAtRest("both docked");

    ASSERT_TRUE(program.Sim().ChooseAddonMenuItem("VELK 1.7.1", "Reload All!"));
    EXPECT_TRUE(t.Serve(5000).empty()) << "no job ran";
    t.ExpectRuleAtRest("the reload");
    EXPECT_TRUE(t.Docked(own));
    EXPECT_EQ(program::User()->GetExit("2L").GetJetwayId(), static_cast<int32_t>(own));
    EXPECT_EQ(program::User()->GetExit("1L").GetJetwayId(), -1);

    answers = t.Trigger(own, "2L", true);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[1].status.status, api_wire::kTriggerUndocked);
    EXPECT_EQ(program::User()->GetExit("2L").GetJetwayId(), -1);
}

// B22's jetways, docked by "Auto-Dock", undock by "Auto-Undock", the first job under way at the module.
// Another client sends that jetway's report naming the Out area its docking's record still lies in: the
// record says docked. The job ends where that record says, and the door agrees with it.
void AnotherClientSendsAStaleReportOfTheStandsUndocking(UserExitsSequence& t)
{
    ProgramHarness& program = t.Program();
    t.PilotSelectsB22();
    const size_t before = program.AnsweredJobs().size();
    ASSERT_TRUE(t.AutoDock());
    t.ExpectRuleAtRest("Auto-Dock");
    ASSERT_EQ(t.ServedExits(), 2u);
    program.HoldJetwayJobs(true);
    ASSERT_TRUE(t.AutoUndock());
    program.Run(200);
    ASSERT_EQ(program.HeldJobs().size(), 1u);
    const uint32_t first = program.HeldJobs()[0] / 10;
    // The stand-in writes its records to the Out areas 1 to 8 in turn.
    const std::vector<std::pair<uint32_t, bool>>& answered = program.AnsweredJobs();
    DWORD area = 0;
    for (size_t i = 0; i < answered.size(); ++i)
        if (answered[i].first == first && answered[i].second) area = static_cast<DWORD>(i % 8 + 1);
    ASSERT_NE(area, 0u);
    ASSERT_GE(answered.size(), before + 2u);
    t.ClientSends("VELK.JetwayAction.Done", first * 10 + area);
    EXPECT_FALSE(program::Parts().jetwayHandler->IsRegistered(first)) << "the job ended";
    t.ExpectRuleAtRest("the stale report");
}

// A client undocks B22's front jetway, docked at door 1L, with a trigger that names door 2L (the door a
// client names need not be the one the jetway serves), the rear jetway undocked; another client then sends
// the front jetway's report with the area of its docking, so that the job ends docked: the front jetway
// serves door 1L again, the door it stood at, not the door the trigger named.
void AStaleReportOfAnUndockingNamedWithAnotherDoor(UserExitsSequence& t)
{
    ProgramHarness& program = t.Program();
    t.PilotSelectsB22();
    ASSERT_TRUE(t.AutoDock());
    t.ExpectRuleAtRest("Auto-Dock");
    const DWORD front = t.Front();
    const DWORD rear = t.Rear();
    ASSERT_EQ(t.Trigger(rear, "2L").size(), 2u);
    ASSERT_FALSE(t.Docked(rear));
    program.HoldJetwayJobs(true);
    std::vector<Answer> answers = t.Trigger(front, "2L");
    ASSERT_EQ(answers.size(), 1u);
    ASSERT_EQ(answers[0].status.status, api_wire::kTriggerAiUndocking);
    // The stand-in writes its records to the Out areas 1 to 8 in turn.
    const std::vector<std::pair<uint32_t, bool>>& answered = program.AnsweredJobs();
    DWORD area = 0;
    for (size_t i = 0; i < answered.size(); ++i)
        if (answered[i].first == front && answered[i].second) area = static_cast<DWORD>(i % 8 + 1);
    ASSERT_NE(area, 0u);
    t.ClientSends("VELK.JetwayAction.Done", front * 10 + area);
    program.LoseHeldJobs();
    t.ExpectRuleAtRest("the stale report");
    EXPECT_TRUE(t.Docked(front));
    EXPECT_EQ(program::User()->GetExit("1L").GetJetwayId(), static_cast<int32_t>(front));
    EXPECT_EQ(program::User()->GetExit("2L").GetJetwayId(), -1);
}

// "Reload All!" waits for the module's answer to its reset when another client sends that answer
// ("VELK.ReloadAll") first: the objects are placed, and "Auto-Dock" starts B22's docking. The module's own
// answer, coming then, is a reset orvane did not ask for: the docking under way ends, the one waiting is
// dropped, and the module's report of the first, after, ends nothing. The stand docks and undocks after it.
void AnotherClientAnswersTheRebuildsReset(UserExitsSequence& t)
{
    ProgramHarness& program = t.Program();
    t.PilotSelectsB22();
    ASSERT_TRUE(t.AutoDock());
    t.ExpectRuleAtRest("Auto-Dock");
    program.HoldModuleResets(true);
    ASSERT_TRUE(program.Sim().ChooseAddonMenuItem("VELK 1.7.1", "Reload All!"));
    t.Serve(2000);
    t.ClientSends("VELK.ReloadAll", 0);
    t.Serve(5000);
    ASSERT_FALSE(program.CreatedTitles().empty()) << "the objects are placed";
    t.PilotSelectsB22();
    program.HoldJetwayJobs(true);
    ASSERT_TRUE(t.AutoDock());
    program.Run(200);
    ASSERT_EQ(program.HeldJobs().size(), 1u);
    program.Log().Clear();
    program.HoldModuleResets(false);
    t.ExpectRuleAtRest("the module's answer");
    EXPECT_EQ(t.ServedExits(), 0u);
    EXPECT_FALSE(program.Log().Has("with no job waiting")) << ::testing::PrintToString(program.Log().Lines());
    ASSERT_TRUE(t.AutoDock());
    t.ExpectRuleAtRest("Auto-Dock after");
    EXPECT_EQ(t.ServedExits(), 2u);
    EXPECT_TRUE(t.AutoUndock());
    t.ExpectRuleAtRest("Auto-Undock");
    EXPECT_EQ(t.ServedExits(), 0u);
}

// The state check docks B22's jetways, the first job under way; another client resets the module twice,
// and the pilot chooses "Reload All!" right after: every job ends once, and the next checks dock the
// stand again.
void TwoUnaskedResetsThenReloadAll(UserExitsSequence& t)
{
    ProgramHarness& program = t.Program();
    ASSERT_TRUE(t.Docked(t.Front()) && t.Docked(t.Rear())) << "docked at the first check";
    t.Beacon(true);
    t.ExpectRuleAtRest("beacon on");
    program.HoldJetwayJobs(true);
    t.Beacon(false);
    ASSERT_EQ(program.HeldJobs().size(), 1u);
    t.ClientSends("VELK.JetwayAction.ResetAll", 0);
    t.ClientSends("VELK.JetwayAction.ResetAll", 0);
    ASSERT_TRUE(program.Sim().ChooseAddonMenuItem("VELK 1.7.1", "Reload All!"));
    t.Serve(5000);
    t.ExpectRuleAtRest("the reload");
    ASSERT_TRUE(program.Sim().PressKey("Ctrl+Shift+V"));
    program.Run(3 * kStateCheckMs);
    t.ExpectRuleAtRest("the next checks");
    EXPECT_EQ(t.ServedExits(), 2u);
}

// The client's own jetway, registered where B22's rear one stands, is docked at door 2L and B22's front one
// at door 1L when the client withdraws it (its removal, or a reset of its registrations): the registration
// ends and with it its door, which no jetway the program knows serves now; "Auto-Dock Jetways" then docks
// the rear jetway there.
void ClientWithdrawsItsDockedJetway(UserExitsSequence& t, uint32_t mode)
{
    t.PilotSelectsB22();
    const DWORD own = t.RegisterClientJetwayAtTheRear();
    ASSERT_NE(own, 0u);
    ASSERT_EQ(t.Trigger(own, "2L", true).size(), 2u);
    ASSERT_TRUE(t.AutoDock());
    t.ExpectRuleAtRest("Auto-Dock beside the client's jetway");
    ASSERT_TRUE(t.Docked(t.Front()));
    ASSERT_FALSE(t.Docked(t.Rear()));
    ASSERT_EQ(program::User()->GetExit("2L").GetJetwayId(), static_cast<int32_t>(own));
    EXPECT_EQ(t.Inform(mode, own), mode == api_wire::kInformRemove ? api_wire::kInformRemoved : api_wire::kInformWasReset);
    EXPECT_EQ(program::Parts().jetwayHandler->FindJetway(own), nullptr);
    t.ExpectRuleAtRest("the client's withdrawal");
    EXPECT_EQ(program::User()->GetExit("2L").GetJetwayId(), -1);
    ASSERT_TRUE(t.AutoDock());
    t.ExpectRuleAtRest("Auto-Dock");
    EXPECT_TRUE(t.Docked(t.Front()) && t.Docked(t.Rear()));
    EXPECT_EQ(t.ServedExits(), 2u);
}

// B22's jetways docked by "Auto-Dock Jetways", another client resets the module: no job runs, and the
// jetways that serve the user aircraft stay docked at their doors (only those that served AI aircraft are put
// at rest); "Auto-Undock Jetways" then undocks both.
void AnotherClientsResetLeavesTheDockedStandDocked(UserExitsSequence& t)
{
    t.PilotSelectsB22();
    ASSERT_TRUE(t.AutoDock());
    t.ExpectRuleAtRest("Auto-Dock");
    ASSERT_TRUE(t.Docked(t.Front()) && t.Docked(t.Rear()));
    t.ClientSends("VELK.JetwayAction.ResetAll", 0);
    t.ExpectRuleAtRest("another client's reset");
    EXPECT_TRUE(t.Docked(t.Front()) && t.Docked(t.Rear()));
    EXPECT_EQ(t.ServedExits(), 2u);
    ASSERT_TRUE(t.AutoUndock());
    t.ExpectRuleAtRest("Auto-Undock");
    EXPECT_FALSE(t.Docked(t.Front()) || t.Docked(t.Rear()));
    EXPECT_EQ(t.ServedExits(), 0u);
}

// The client's own jetway docks at door 2L and "Auto-Dock" starts B22's docking beside it, every job under
// way at the module, when another client resets the module: the client hears of its job once (aborted),
// and its removal of the jetway right after is answered alone; "Auto-Dock" then docks the stand.
void AnotherClientsResetStopsAClientsJobBesideTheStands(UserExitsSequence& t)
{
    ProgramHarness& program = t.Program();
    t.PilotSelectsB22();
    const DWORD own = t.RegisterClientJetwayAtTheRear();
    ASSERT_NE(own, 0u);
    program.HoldJetwayJobs(true);
    ASSERT_EQ(t.Trigger(own, "2L", true).size(), 1u) << "docking";
    t.AutoDock();
    program.Run(200);
    ASSERT_GE(program.HeldJobs().size(), 2u);
    t.ClientSends("VELK.JetwayAction.ResetAll", 0);
    std::vector<Answer> answers = t.Serve(1000);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].status.jetwayId, own);
    EXPECT_EQ(answers[0].status.status, api_wire::kTriggerAborted);
    EXPECT_TRUE(t.Client().JetwayInform([&] {
        api_wire::JetwayInformRequest remove;
        remove.mode = api_wire::kInformRemove;
        remove.jetwayId = own;
        return remove;
    }()));
    answers = t.Serve(1000);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].kind, Answer::Kind::InformStatus);
    t.ExpectRuleAtRest("the reset and the removal");
    EXPECT_EQ(t.ServedExits(), 0u);
    ASSERT_TRUE(t.AutoDock());
    t.ExpectRuleAtRest("Auto-Dock");
    EXPECT_EQ(t.ServedExits(), 2u);
}

// "Auto-Dock Jetways" docks B22's rear jetway while the front one waits for it; a client docks the waiting
// front jetway at its door itself. The client's job takes the waiting one's place: the client hears of the
// front jetway (docking, then docked), the rear one's job is not sent a second time, and both jetways dock.
void ClientDocksTheJetwayThatAutoDockKeepsWaiting(UserExitsSequence& t)
{
    ProgramHarness& program = t.Program();
    t.PilotSelectsB22();
    const DWORD front = t.Front();
    const DWORD rear = t.Rear();
    program.HoldJetwayJobs(true);
    ASSERT_TRUE(t.AutoDock());
    program.Run(200);
    ASSERT_EQ(program.HeldJobs().size(), 1u);
    ASSERT_EQ(program.HeldJobs()[0] / 10, rear) << "rear first";
    std::vector<Answer> answers = t.Trigger(front, "1L");
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].status.jetwayId, front);
    EXPECT_EQ(answers[0].status.status, api_wire::kTriggerAiDocking);
    std::vector<DWORD> started;
    for (const DWORD data : program.HeldJobs()) started.push_back(data / 10);
    EXPECT_EQ(started, (std::vector<DWORD>{rear, front}));
    program.HoldJetwayJobs(false);
    answers = t.Serve(1000);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].status.jetwayId, front);
    EXPECT_EQ(answers[0].status.status, api_wire::kTriggerDocked);
    t.ExpectRuleAtRest("the client's docking");
    EXPECT_TRUE(t.Docked(front) && t.Docked(rear));
    EXPECT_EQ(t.ServedExits(), 2u);
    // Auto-Dock has ended with the jobs: the stand operations page offers the undocking.
    const std::vector<std::string> lines = t.StandPageLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "Auto-Undock Jetways") << ::testing::PrintToString(lines);
}

// "Auto-Dock Jetways" docks B22's jetways when the module ends the job under way before its report (another
// client resets the module, or the module refuses to start the job while its reset runs): while the rear
// jetway's job is under way and the front one's waits, and while the front one's is under way after the rear
// one docked. The jobs end, and the stand operations page, opened after, offers its automatic line again: it
// does not say "Unable to perform automatic docking!".
void AutoDockEndedByTheModule(UserExitsSequence& t, ModuleEnd how)
{
    ProgramHarness& program = t.Program();
    t.PilotSelectsB22();
    for (const bool rearDocked : {false, true}) {
        SCOPED_TRACE(rearDocked ? "the front jetway's job under way" : "the rear jetway's job under way");
        program.HoldJetwayJobs(true);
        ASSERT_TRUE(t.AutoDock());
        program.Run(200);
        ASSERT_EQ(program.HeldJobs().size(), 1u);
        if (rearDocked) {
            program.AnswerHeldJobsUnread();
            program.Run(200);
            ASSERT_EQ(program.HeldJobs().size(), 1u);
            ASSERT_EQ(program.HeldJobs()[0] / 10, t.Front());
            ASSERT_TRUE(t.Docked(t.Rear()));
        }
        const uint32_t underWay = program.HeldJobs()[0] / 10;
        if (how == ModuleEnd::StartIgnored) {
            program.LoseHeldJobs();
            t.ClientSends("VELK.JetwayAction.ImmediateStop", underWay);
        } else {
            t.ClientSends("VELK.JetwayAction.ResetAll", 0);
        }
        EXPECT_FALSE(program::Parts().jetwayHandler->IsRegistered(underWay)) << "the job ended";
        t.ExpectRuleAtRest("the job's end");
        const std::vector<std::string> lines = t.StandPageLines();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0], rearDocked ? "Auto-Undock Jetways" : "Auto-Dock Jetways") << ::testing::PrintToString(lines);
        if (rearDocked) {
            ASSERT_TRUE(t.AutoUndock());
            t.ExpectRuleAtRest("Auto-Undock");
        }
    }
}

// "Auto-Dock Jetways" docks B22's rear jetway while the front one waits for it, and the module has read the
// rear one's job. Another client sends "VELK.JetwayAction.ImmediateStop" naming the waiting front jetway, then
// the rear one: the module refuses only starts it has not read, so neither event ends or drops a job, and
// both jetways dock.
void AnotherClientStopsAutoDocksJobs(UserExitsSequence& t)
{
    ProgramHarness& program = t.Program();
    const JetwayHandler& handler = *program::Parts().jetwayHandler;
    t.PilotSelectsB22();
    const DWORD front = t.Front();
    const DWORD rear = t.Rear();
    program.HoldJetwayJobs(true);
    ASSERT_TRUE(t.AutoDock());
    program.Run(200);
    ASSERT_EQ(program.HeldJobs().size(), 1u);
    ASSERT_EQ(program.HeldJobs()[0] / 10, rear) << "rear first";
    program.AcknowledgeHeldJobs();
    for (const DWORD named : {front, rear}) {
        SCOPED_TRACE(named == front ? "the waiting jetway named" : "the moving jetway named");
        t.ClientSends("VELK.JetwayAction.ImmediateStop", named);
        EXPECT_EQ(handler.GetPendingDoorCount(), 2u) << "nothing dropped";
        EXPECT_TRUE(handler.IsRegistered(rear)) << "the job the module has read goes on";
    }
    t.ExpectRuleAtRest("the other client's stops");
    EXPECT_TRUE(t.Docked(front) && t.Docked(rear));
    EXPECT_EQ(t.ServedExits(), 2u);
}

// The pilot opens the stand operations page while "Auto-Dock Jetways" runs its second job: the rear jetway
// docked, the front one's job under way. The page says the automatic docking runs and offers no line that
// operates a jetway; opened once the front jetway has docked, it offers "Auto-Undock Jetways".
void StandPageOpenedDuringAutoDocksSecondJob(UserExitsSequence& t)
{
    ProgramHarness& program = t.Program();
    t.PilotSelectsB22();
    program.HoldJetwayJobs(true);
    ASSERT_TRUE(t.AutoDock());
    program.Run(200);
    program.AnswerHeldJobsUnread();
    program.Run(200);
    ASSERT_EQ(program.HeldJobs().size(), 1u);
    ASSERT_EQ(program.HeldJobs()[0] / 10, t.Front());
    ASSERT_TRUE(t.Docked(t.Rear()));
    std::vector<std::string> lines = t.StandPageLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(lines[0].ends_with(" in progress...")) << ::testing::PrintToString(lines);
    for (const std::string& line : lines)
        EXPECT_FALSE(line == "Auto-Undock Jetways" || line.starts_with("Undock B22") || line.starts_with("Dock B22"))
            << ::testing::PrintToString(lines);
    t.ExpectRuleAtRest("the front jetway's docking");
    EXPECT_TRUE(t.Docked(t.Front()));
    lines = t.StandPageLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "Auto-Undock Jetways") << ::testing::PrintToString(lines);
}

// The pilot docks B22's front jetway from its own page. The stand operations page, opened after, offers the
// jetways' lines and no automatic line while one of them stands docked; once the front jetway has undocked
// from the page too, it offers "Auto-Dock Jetways" again.
void StandPageAfterOneJetwayOperatedFromIt(UserExitsSequence& t)
{
    OpenFrontJetwayPage(t);
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_TRUE(t.ChooseLine("Dock to Door 1L"));
    t.ExpectRuleAtRest("the page's docking");
    ASSERT_TRUE(t.Docked(t.Front()));
    std::vector<std::string> lines = t.StandPageLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Auto-Undock Jetways"), 0) << ::testing::PrintToString(lines);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Auto-Dock Jetways"), 0) << ::testing::PrintToString(lines);
    ASSERT_TRUE(t.ChooseLine("Undock B22 Jetway Front")) << ::testing::PrintToString(lines);
    t.ExpectRuleAtRest("the page's undocking");
    ASSERT_FALSE(t.Docked(t.Front()));
    lines = t.StandPageLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "Auto-Dock Jetways") << ::testing::PrintToString(lines);
}

// The beacon undocks the parked aircraft's jetways; a client docks one of them, the rear or the front, with
// the data of the door it stands at and a door name the aircraft does not have (the name is not checked
// then): it stands docked, naming no door. The beacon goes off: the check docks the stand's other jetway at
// its door and leaves the client's one docked; the client's undocking frees it again.
void ClientDocksAStandJetwayAtADoorOfItsOwn(UserExitsSequence& t)
{
    const UserAircraft& user = *program::User();
    for (const DWORD docked : {t.Rear(), t.Front()}) {
        const bool rear = docked == t.Rear();
        SCOPED_TRACE(rear ? "the rear jetway docked by the client" : "the front jetway docked by the client");
        t.Beacon(true);
        t.ExpectRuleAtRest("beacon on");
        ASSERT_FALSE(t.Docked(t.Front()) || t.Docked(t.Rear()));
        const LLAData at = user.GetDoorPosition(rear ? "2L" : "1L", 0.0);
        const ExitData exit = user.GetExit(rear ? "2L" : "1L");
        const std::array<double, 8> door{at.GetLatitude(), at.GetLongitude(), at.GetAltitude(), exit.GetDoorHeight(),
                                         exit.GetVerticalOffset(), exit.GetDoorAngle(), 0.0, 0.0};
        std::vector<Answer> answers = t.Trigger(docked, "9R", door);
        ASSERT_EQ(answers.size(), 2u);
        ASSERT_EQ(answers[1].status.status, api_wire::kTriggerDocked);
        t.Beacon(false);
        t.ComeToRest();
        EXPECT_TRUE(t.Docked(t.Front()) && t.Docked(t.Rear())) << "the check docks the other jetway";
        EXPECT_EQ(user.GetExit(rear ? "1L" : "2L").GetJetwayId(), static_cast<int32_t>(rear ? t.Front() : t.Rear()));
        answers = t.Trigger(docked, "9R", door);
        ASSERT_EQ(answers.size(), 2u);
        EXPECT_EQ(answers[1].status.status, api_wire::kTriggerUndocked);
        t.ExpectRuleAtRest("the client's undocking");
    }
}

// The user aircraft is loaded anew (the same model, or another livery) while B22's jetways stand docked at
// its doors: they keep their doors, and "Auto-Undock Jetways" undocks both; docked again by the next check,
// and the aircraft loaded anew once more, the beacon undocks both.
void AircraftLoadedAnewAtTheDockedStand(UserExitsSequence& t)
{
    ProgramHarness& program = t.Program();
    for (const bool beacon : {false, true}) {
        SCOPED_TRACE(beacon ? "undocked by the beacon" : "undocked by \"Auto-Undock Jetways\"");
        ASSERT_TRUE(t.Docked(t.Front()) && t.Docked(t.Rear())) << "docked by the check";
        program.LoadUserAircraft(kA320);
        program.Run(kStateCheckMs);
        t.ExpectRuleAtRest("the aircraft loaded anew");
        EXPECT_TRUE(t.Docked(t.Front()) && t.Docked(t.Rear()));
        EXPECT_EQ(t.ServedExits(), 2u);
        if (beacon) t.Beacon(true);
        else EXPECT_TRUE(t.AutoUndock());
        t.ExpectRuleAtRest(beacon ? "beacon on" : "Auto-Undock");
        EXPECT_FALSE(t.Docked(t.Front()) || t.Docked(t.Rear()));
        EXPECT_EQ(t.ServedExits(), 0u);
        if (!beacon) program.Run(kStateCheckMs);
    }
}

// The client's own jetway, standing where B22's rear one stands, serves door 2L when the client ends its
// registrations (JetwayInform mode 1): the jetway is no longer the program's, and neither is the door it
// served: it is free, and "Auto-Dock" docks both of B22's jetways.
void ClientResetsItsRegistrationsWhileItsJetwayServesADoor(UserExitsSequence& t)
{
    t.PilotSelectsB22();
    const DWORD own = t.RegisterClientJetwayAtTheRear();
    ASSERT_NE(own, 0u);
    const std::vector<Answer> answers = t.Trigger(own, "2L", true);
    ASSERT_EQ(answers.size(), 2u);
    ASSERT_EQ(answers[1].status.status, api_wire::kTriggerDocked);
    t.ExpectRuleAtRest("the client's docking");
    EXPECT_EQ(t.Inform(api_wire::kInformReset, 0), api_wire::kInformWasReset);
    t.ExpectRuleAtRest("the client's reset");
    EXPECT_EQ(program::User()->GetExit("2L").GetJetwayId(), -1);
    ASSERT_TRUE(t.AutoDock());
    t.ExpectRuleAtRest("Auto-Dock");
    EXPECT_TRUE(t.Docked(t.Front()) && t.Docked(t.Rear()));
    EXPECT_EQ(t.ServedExits(), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    B22, UserExitsSequence,
    ::testing::Values(
        Sequence{"ClientRemovesItsJetwayThenMenuUndocks", false, ClientRemovesItsJetwayThenMenuUndocks},
        Sequence{"PreRegisteredIdsReselectionAndRemoveWhileDocking", false,
                 PreRegisteredIdsReselectionAndRemoveWhileDocking},
        Sequence{"BeaconOnWhileDockingOffThenOnToLeave", true, BeaconOnWhileDockingOffThenOnToLeave},
        Sequence{"AutoDockTwiceAutoUndockTwice", false, AutoDockTwiceAutoUndockTwice},
        Sequence{"ClientTriggersWithTheOtherJetwaysDoor", false, ClientTriggersWithTheOtherJetwaysDoor},
        Sequence{"DeselectedWhileDockingThenSelectedAgain", false, DeselectedWhileDockingThenSelectedAgain},
        Sequence{"DockedStandDeselectedAndSelectedAgain", false, DockedStandDeselectedAndSelectedAgain},
        Sequence{"ClientTriggersAJetwayBeingCreatedAnew", false, ClientTriggersAJetwayBeingCreatedAnew},
        Sequence{"ClientUndocksWithAFarDoor", false, ClientUndocksWithAFarDoor},
        Sequence{"ClientsOwnJetwayServesADoorBesideTheStands", false, ClientsOwnJetwayServesADoorBesideTheStands},
        Sequence{"ClientsDockingStoppedOnItsWay", false, ClientsDockingStoppedOnItsWay},
        Sequence{"JetwayPageLineChosenAfterAClientDocked", false, JetwayPageLineChosenAfterAClientDocked},
        Sequence{"JetwayPageLinesChosenWhileTheStandsJetwaysDock", false,
                 JetwayPageLinesChosenWhileTheStandsJetwaysDock},
        Sequence{"JetwayPageDocksTheWaitingJetwayWhileTheStandDocks", false,
                 JetwayPageDocksTheWaitingJetwayWhileTheStandDocks},
        Sequence{"PageOperatesAJetwayDockedSinceItOpened", false, PageOperatesAJetwayDockedSinceItOpened},
        Sequence{"ClientDocksToADoorWhoseUndockingWaits", false, ClientDocksToADoorWhoseUndockingWaits},
        Sequence{"ClientDocksToADoorAJetwayDocksAt", false,
                 [](UserExitsSequence& t) { ClientDocksToADoorAJetwayDocksAt(t, false); }},
        Sequence{"ClientDocksToADoorAJetwayDocksAtOnceTheWaitingOneStarted", false,
                 [](UserExitsSequence& t) { ClientDocksToADoorAJetwayDocksAt(t, true); }},
        Sequence{"ReloadAllStopsAClientsJobs", false, ReloadAllStopsAClientsJobs},
        Sequence{"SetDownElsewhereStopsAClientsJobs", false, SetDownElsewhereStopsAClientsJobs},
        Sequence{"ClientAsksAboutADoorAnotherJetwayServes", false, ClientAsksAboutADoorAnotherJetwayServes},
        Sequence{"ClientTestsADoorWhileTheJetwaysDock", false, ClientTestsADoorWhileTheJetwaysDock},
        Sequence{"StateCheckWhileThePagesUndockingWaits", true, StateCheckWhileThePagesUndockingWaits},
        Sequence{"StateCheckWhileAClientUndocksAStandJetway", true,
                 [](UserExitsSequence& t) { StateCheckWhileAClientUndocksAtTheStand(t, false); }},
        Sequence{"StateCheckWhileAClientUndocksItsJetwayOfTheStand", true,
                 [](UserExitsSequence& t) { StateCheckWhileAClientUndocksAtTheStand(t, true); }},
        Sequence{"AnotherClientResetsTheModuleWhileTheStandDocks", true,
                 [](UserExitsSequence& t) { DockingEndedByTheModule(t, ModuleEnd::AnotherClientsReset); }},
        Sequence{"TheModuleIgnoresTheStartOfTheStandsDocking", true,
                 [](UserExitsSequence& t) { DockingEndedByTheModule(t, ModuleEnd::StartIgnored); }},
        Sequence{"AnotherClientSendsTheReportOfTheStandsDocking", true,
                 [](UserExitsSequence& t) { DockingEndedByTheModule(t, ModuleEnd::SpoofedReport); }},
        Sequence{"AClientsJobElsewhereHoldsNoStateCheck", true, AClientsJobElsewhereHoldsNoStateCheck},
        Sequence{"ARegistrationTakenByTheProgramEndsItsJob", false, ARegistrationTakenByTheProgramEndsItsJob},
        Sequence{"ATriggerWhileTheObjectsAreRebuilt", false, ATriggerWhileTheObjectsAreRebuilt},
        Sequence{"RefusedTriggersDuringAutoDock", false, RefusedTriggersDuringAutoDock},
        Sequence{"RefusedTriggersDuringTheStateChecksDocking", true, RefusedTriggersDuringTheStateChecksDocking},
        Sequence{"JetwayPageLineWithoutSolutionWhileTheStandsJetwaysDock", false,
                 JetwayPageLineWithoutSolutionWhileTheStandsJetwaysDock},
        Sequence{"JetwayPageDockingToADoorAClientsJetwayServes", false,
                 JetwayPageDockingToADoorAClientsJetwayServes},
        Sequence{"AutoDockWhileAClientsJetwayMovesToADoor", false, AutoDockWhileAClientsJetwayMovesToADoor},
        Sequence{"ARebuildKeepsTheDoorOfAClientsDockedJetway", false, ARebuildKeepsTheDoorOfAClientsDockedJetway},
        Sequence{"AStaleReportOfAnUndockingNamedWithAnotherDoor", false, AStaleReportOfAnUndockingNamedWithAnotherDoor},
        Sequence{"AnotherClientSendsAStaleReportOfTheStandsUndocking", false,
                 AnotherClientSendsAStaleReportOfTheStandsUndocking},
        Sequence{"AnotherClientAnswersTheRebuildsReset", false, AnotherClientAnswersTheRebuildsReset},
        Sequence{"TwoUnaskedResetsThenReloadAll", true, TwoUnaskedResetsThenReloadAll},
        Sequence{"AnotherClientsResetLeavesTheDockedStandDocked", false, AnotherClientsResetLeavesTheDockedStandDocked},
        Sequence{"ClientRemovesItsDockedJetway", false,
                 [](UserExitsSequence& t) { ClientWithdrawsItsDockedJetway(t, api_wire::kInformRemove); }},
        Sequence{"ClientResetsItsRegistrationsWhileItsJetwayIsDocked", false,
                 [](UserExitsSequence& t) { ClientWithdrawsItsDockedJetway(t, api_wire::kInformReset); }},
        Sequence{"AnotherClientsResetStopsAClientsJobBesideTheStands", false,
                 AnotherClientsResetStopsAClientsJobBesideTheStands},
        Sequence{"ClientDocksTheJetwayThatAutoDockKeepsWaiting", false, ClientDocksTheJetwayThatAutoDockKeepsWaiting},
        Sequence{"AnotherClientResetsTheModuleDuringAutoDock", false,
                 [](UserExitsSequence& t) { AutoDockEndedByTheModule(t, ModuleEnd::AnotherClientsReset); }},
        Sequence{"TheModuleIgnoresTheStartOfAutoDocksJob", false,
                 [](UserExitsSequence& t) { AutoDockEndedByTheModule(t, ModuleEnd::StartIgnored); }},
        Sequence{"ClientResetsItsRegistrationsWhileItsJetwayServesADoor", false,
                 ClientResetsItsRegistrationsWhileItsJetwayServesADoor},
        Sequence{"AnotherClientStopsAutoDocksJobs", false, AnotherClientStopsAutoDocksJobs},
        Sequence{"StandPageOpenedDuringAutoDocksSecondJob", false, StandPageOpenedDuringAutoDocksSecondJob},
        Sequence{"StandPageAfterOneJetwayOperatedFromIt", false, StandPageAfterOneJetwayOperatedFromIt},
        Sequence{"ClientDocksAStandJetwayAtADoorOfItsOwn", true, ClientDocksAStandJetwayAtADoorOfItsOwn},
        Sequence{"AircraftLoadedAnewAtTheDockedStand", true, AircraftLoadedAnewAtTheDockedStand}),
    [](const auto& info) { return std::string(info.param.name); });

// Doors and jetways that disagree (as earlier faults left them): the page's items still do only what
// they say. "Auto-Undock" docks no jetway that a door names while it stands undocked and sends none that
// moves a second job, and "Auto-Dock" docks no jetway to a door that another docked jetway serves and
// undocks none that is docked.
TEST_F(UserExits, TheStandPagesItemsNeverDoTheOppositeOfTheirWord)
{
    StartAtB22(false);
    PilotSelectsB22();
    const DWORD front = Front();
    const DWORD rear = Rear();
    UserAircraft& user = *program::User();
    ASSERT_TRUE(user.AssignJetwayToExit("1L", static_cast<int32_t>(front)));
    const size_t answered = program_.AnsweredJobs().size();
    EXPECT_FALSE(AutoUndock());
    ComeToRest();
    EXPECT_EQ(program_.AnsweredJobs().size(), answered);
    EXPECT_FALSE(Docked(front));
    EXPECT_EQ(user.GetExit("1L").GetJetwayId(), static_cast<int32_t>(front)) << "an undocking that starts nothing frees no door";

    // The rear jetway docked, and by hand named at door 1L too: the front jetway is not docked to 1L.
    user.ResetExitStates();
    ASSERT_TRUE(AutoDock());
    ComeToRest();
    ASSERT_TRUE(Docked(rear));
    ASSERT_EQ(Trigger(front, "1L").size(), 2u);
    ComeToRest();
    ASSERT_FALSE(Docked(front));
    ASSERT_TRUE(user.AssignJetwayToExit("1L", static_cast<int32_t>(rear)));
    EXPECT_FALSE(AutoDock());
    ComeToRest();
    EXPECT_FALSE(Docked(front));
    EXPECT_EQ(user.GetExit("1L").GetJetwayId(), static_cast<int32_t>(rear));

    // Both jetways docked, and no door names either (as a client's remove once left them): "Auto-Dock"
    // undocks neither.
    user.ResetExitStates();
    ASSERT_EQ(Trigger(front, "1L").size(), 2u);
    ComeToRest();
    ASSERT_TRUE(Docked(front) && Docked(rear));
    user.ResetExitStates();
    size_t jobs = program_.AnsweredJobs().size();
    EXPECT_FALSE(AutoDock());
    ComeToRest();
    EXPECT_EQ(program_.AnsweredJobs().size(), jobs);
    EXPECT_TRUE(Docked(front) && Docked(rear));

    // The front jetway undocking while a door names it: "Auto-Undock" undocks the rear one, sends the
    // moving one no second job and leaves its door until its own job ends.
    ASSERT_TRUE(user.AssignJetwayToExit("2L", static_cast<int32_t>(rear)));
    program_.HoldJetwayJobs(true);
    ASSERT_EQ(Trigger(front, "1L").size(), 1u) << "undocking";
    ASSERT_TRUE(user.AssignJetwayToExit("1L", static_cast<int32_t>(front)));
    jobs = program_.AnsweredJobs().size();
    EXPECT_TRUE(AutoUndock());
    EXPECT_EQ(user.GetExit("1L").GetJetwayId(), static_cast<int32_t>(front));
    EXPECT_EQ(user.GetExit("2L").GetJetwayId(), -1);
    ComeToRest();
    EXPECT_EQ(program_.AnsweredJobs().size(), jobs + 2);
    EXPECT_FALSE(Docked(front) || Docked(rear));
    EXPECT_EQ(ServedExits(), 0u);
}

// A docking stopped on its way (the stand deselected while the jetway moves, the module's report of the
// aborted job) serves no door: the door that the moving jetway kept through the deselection is freed.
TEST_F(UserExits, ADockingStoppedOnItsWayServesNoDoor)
{
    StartAtB22(false);
    PilotSelectsB22();
    program_.HoldJetwayJobs(true);
    ASSERT_TRUE(AutoDock());
    program_.Run(200);
    ASSERT_EQ(program_.HeldJobs().size(), 1u);
    const uint32_t moving = program_.HeldJobs()[0] / 10;
    FSProcess::DeselectStand(true);
    Serve(500);
    ASSERT_NE(program::User()->GetExitNameOfJetway(static_cast<int32_t>(moving)), "") << "kept while it moves";

    // The module's report of the stopped job, as it sends it after the abort.
    const Jetway* jetway = JetwayOf(moving);
    ASSERT_NE(jetway, nullptr);
    JetwayData record = jetway->GetRecord();
    record.Moving = false;
    record.AbortRequested = true;
    record.Docked = false;
    program::Parts().jetwayHandler->PushAwaitingReport(moving);
    const JetwayBytes bytes = EncodeJetwayData(record);
    FSProcess::OnJetwayReport(bytes.data(), bytes.size());
    EXPECT_FALSE(Docked(moving));
    EXPECT_EQ(ServedExits(), 0u);
}


// ---- A seeded mix ----

// Clients and the pilot act at random at B22, the aircraft's state checked every 4 s: registrations of
// placed ids, of ids the simulator gives out later and of the client's own jetway, removes, triggers,
// selections, the page's docking and undocking, the beacon, Reload All; now and then an action comes while
// a job runs. After each step, at rest, the rule holds.
class UserExitsMix : public UserExits, public ::testing::WithParamInterface<unsigned> {
protected:
    enum Action { RegisterPlaced, RegisterFuture, RegisterOwn, Remove, TriggerFront, TriggerRear, TriggerWrongDoor,
                  ClientSelect, ClientDeselect, PilotSelect, MenuDeselect, Dock, Undock, BeaconOn, BeaconOff,
                  Reload, kActions };
    static constexpr const char* kNames[kActions] = {
        "register placed", "register future", "register own", "remove", "trigger front", "trigger rear",
        "trigger wrong door", "client select", "client deselect", "pilot select", "menu deselect", "dock",
        "undock", "beacon on", "beacon off", "reload all"};

    DWORD HighestId()
    {
        DWORD highest = 0;
        for (const simulator::ObjectInfo& info : program_.Sim().Objects()) highest = std::max(highest, info.id);
        return highest;
    }

    void Act(Action action, std::mt19937& random)
    {
        switch (action) {
        case RegisterPlaced:
            if (const DWORD id = random() % 2 ? Front() : Rear(); id != 0) Inform(Registration(id), 50);
            break;
        case RegisterFuture:
            for (DWORD id = HighestId() + 1, last = id + random() % 8; id <= last; ++id)
                if (Inform(Registration(id), 50) == api_wire::kInformRegistered) registered_.push_back(id);
            break;
        case RegisterOwn:
            if (own_ == 0) own_ = CreateClientJetway();
            if (Inform(Registration(own_)) == api_wire::kInformRegistered) registered_.push_back(own_);
            break;
        case Remove: {
            std::vector<uint32_t> ids = registered_;
            ids.push_back(Front());
            ids.push_back(Rear());
            Inform(api_wire::kInformRemove, ids[random() % ids.size()]);
            break;
        }
        case TriggerFront: Trigger(Front(), "1L"); break;
        case TriggerRear: Trigger(Rear(), "2L"); break;
        case TriggerWrongDoor: Trigger(random() % 2 ? Front() : Rear(), random() % 2 ? "2L" : "1L"); break;
        case ClientSelect: ClientSelects(true); break;
        case ClientDeselect: ClientSelects(false); break;
        case PilotSelect:
            FSProcess::SelectUserAircraftStand(*program::User(), false);
            Serve(1000);
            break;
        case MenuDeselect:
            FSProcess::DeselectStand(true);
            Serve(1000);
            break;
        case Dock: AutoDock(); Serve(); break;
        case Undock: AutoUndock(); Serve(); break;
        case BeaconOn: Beacon(true); break;
        case BeaconOff: Beacon(false); break;
        case Reload: ReloadAll(); break;
        case kActions: break;
        }
    }

    std::vector<uint32_t> registered_;
    DWORD own_ = 0;
};

TEST_P(UserExitsMix, HoldsTheRuleAfterEveryStep)
{
    const unsigned seed = GetParam();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    StartAtB22(true);
    ExpectRuleAtRest("the start");
    std::string steps;
    for (int step = 0; step < 30 && !HasFailure(); ++step) {
        // Now and then the action comes while the jobs of the one before still run.
        const bool whileMoving = random() % 4 == 0;
        if (whileMoving) program_.HoldJetwayJobs(true);
        const Action first = static_cast<Action>(random() % kActions);
        Act(first, random);
        steps += std::string(" | ") + kNames[first];
        if (whileMoving) {
            const Action second = static_cast<Action>(random() % kActions);
            Act(second, random);
            steps += std::string(" + ") + kNames[second] + " (while moving)";
        }
        ComeToRest();
        const std::string broken = RuleBroken();
        EXPECT_EQ(broken, "") << "seed " << seed << ", steps:" << steps;
    }
}

// Seed 57 once had a client trigger a jetway whose new object was still being created.
INSTANTIATE_TEST_SUITE_P(Seeds, UserExitsMix, ::testing::Values(1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 57u));

}  // namespace
