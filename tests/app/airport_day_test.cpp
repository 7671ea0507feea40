// orvane over the sample machine at pier B of XVLK, start to finish in one process: a stand chosen in the
// text menus, the docking guidance from activation to its verdict, the user's jetways docked and undocked
// by the aircraft's state and from the menus, and menu answers that arrive after the list changed. Also the
// stand that the sample machine's guide builds (its stand B31, read from the guide), added to the machine.
#include "tests/app/GuideExamples.h"
#include "tests/app/ProgramHarness.h"

#include "guidance/JetwayTextMenu.h"
#include "guidance/StandFacilitiesTextMenu.h"
#include "guidance/StandTextMenu.h"
#include "guidance/TriggerObjectTextMenu.h"
#include "guidance/VarDrivenAnimationSubMenu.h"
#include "guidance/VDGSHandler.h"
#include "jetway/JetwayControl.h"
#include "objects/SimObjectList.h"
#include "objects/Jetway.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

using namespace programtest;

namespace {

constexpr const char* kExitsFile = "c/ProgramData/Quorvath/VELK/AircraftExits.ini";
// A single jetway is paired with the aircraft's door 2 when it has one, and door 1L otherwise; the
// one-jetway stand B21 reaches only the front door, so there the A320 offers that door alone.
constexpr const char* kA320FrontDoorOnly = "\n[Quorvath Sample Fleet:Quorvath_A320]\nexit.0=0.4, 42.5, -6.2, 1.0, 0\n";

// Pier B's other stand centre lines (the displays' longitudes).
constexpr double kB21Longitude = 11.50340;
constexpr double kB23Longitude = 11.50600;
// South of pier B, where the aircraft starts its roll north to the stands.
constexpr double kApproachLatitude = 48.0990;

constexpr const char* kB744 = "Quorvath B744";
constexpr double kB744NoseWheel = 84.0 * 0.3048;
// At a stand whose single jetway meets the nose door, the guidance leads door 1L (and a little ahead of
// its sill) onto the centre line instead.
constexpr double kA320Door1LAhead = 42.5 * 0.3048 + 0.55;
constexpr double kA320Door1LLeft = 6.2 * 0.3048;
constexpr double kMetresPerDegreeLongitude = kMetresPerDegreeLatitude * 0.667833;  // cos 48.1


class AirportDay : public ::testing::Test {
protected:
    // The text menus live as long as the process: each test starts with fresh ones.
    AirportDay()
    {
        program::StandMenu() = StandTextMenu();
        program::TriggerMenu() = TriggerObjectTextMenu();
        program::StandOpsMenu() = StandFacilitiesTextMenu();
        program::JetwayMenu() = JetwayTextMenu();
        program::AnimationMenu() = VarDrivenAnimationSubMenu();
    }

    // The program started with the scenery loaded and the aircraft of the folder standing still on the
    // ground, nose north, at the latitude and longitude given.
    void StartWith(const std::string& aircraftFolder, double latitude, double longitude, bool stateDocking = false)
    {
        program_.AddFile(kSettingsFile, QuietSettings(stateDocking));
        program_.Sim().SetGroundElevation(kXvlkAltitudeFeet);
        program_.Start();
        program_.ConnectJetwayParts();
        program_.AnswerJetwayJobs();
        simulator::Simulator& sim = program_.Sim();
        sim.SetNumber(0, "SIM ON GROUND", "Bool", 1);
        sim.SetNumber(0, "NUMBER OF ENGINES", "Number", 2);
        sim.SetNumber(0, "BRAKE PARKING INDICATOR", "Number", 0);
        sim.SetNumber(0, "LIGHT BEACON", "Number", 1);
        program_.PlaceUser(latitude, longitude, UserAltitude(aircraftFolder), 0.0);
        program_.Run(3000);
        program_.LoadUserAircraft(aircraftFolder);
        program_.Run(3000);
    }

    // The reference point's altitude with the wheels on the ground (aircraft.cfg, feet).
    static double UserAltitude(const std::string& folder)
    {
        return kXvlkAltitudeFeet + (folder == kB744 ? 17.6 : 10.2);
    }

    void AppendToMachineFile(const std::string& relative, const std::string& text)
    {
        std::ofstream(program_.Root() / relative, std::ios::binary | std::ios::app) << text;
    }

    std::vector<std::string> MenuLines() { return program_.MenuLines(); }
    // The open menu's title and prompt; empty when no menu is open.
    std::string MenuTitle()
    {
        const auto menu = program_.Sim().OpenMenu();
        return menu ? menu->title : std::string();
    }
    std::string MenuPrompt()
    {
        const auto menu = program_.Sim().OpenMenu();
        return menu ? menu->prompt : std::string();
    }

    // Answers the open menu with its first line that holds the text; false when none does.
    bool Choose(const std::string& text) { return program_.ChooseMenuLine(text); }

    // The secondary text-menu key: the reserved key's event is in no notification group, and the stand-in
    // simulator hands client events to group members only.
    void PressMenuKey()
    {
        ASSERT_TRUE(program_.Sim().PressKey("Ctrl+Shift+V"));
        program_.Run(500);
    }

    // Main menu, "Select Stand...", the category, the number.
    void SelectStandInMenu(const std::string& number)
    {
        PressMenuKey();
        ASSERT_TRUE(Choose("Select Stand...")) << Dump();
        ASSERT_TRUE(Choose("GATE_B")) << Dump();
        ASSERT_TRUE(Choose(number)) << Dump();
    }

    std::string Dump()
    {
        std::string text;
        if (const auto menu = program_.Sim().OpenMenu()) {
            text = menu->title + " / " + menu->prompt + ":";
            for (const std::string& line : menu->lines) text += "\n  " + line;
        } else {
            text = "no menu open";
        }
        return text;
    }

    size_t Count(const std::string& title)
    {
        const std::vector<std::string> titles = program_.CreatedTitles();
        return static_cast<size_t>(std::count(titles.begin(), titles.end(), title));
    }

    bool Printed(const std::string& part)
    {
        for (const simulator::TextInfo& text : program_.Sim().Texts())
            if (text.text.find(part) != std::string::npos) return true;
        return false;
    }

    // The active guidance; null when none is active.
    VDGS* Guidance()
    {
        VDGSHandler* handler = program::Parts().vdgsHandler.get();
        VDGSDisplayObject* display = handler ? handler->GetActiveVDGS() : nullptr;
        return display ? display->GetCurrentVDGS() : nullptr;
    }

    int32_t State()
    {
        VDGS* guidance = Guidance();
        return guidance ? guidance->GetState() : -1;
    }

    // The title of pier B's display on a stand's centre line, as the simulator holds it.
    std::string DisplayTitle(double longitude)
    {
        for (const simulator::ObjectInfo& info : program_.Sim().Objects()) {
            if (info.createdBy != "Orvane VELK" || info.title.find("VDGS") == std::string::npos) continue;
            const auto lat = program_.Sim().Number(info.id, "PLANE LATITUDE", "degrees");
            const auto lon = program_.Sim().Number(info.id, "PLANE LONGITUDE", "degrees");
            if (lat && lon && std::fabs(*lat - kDisplayLatitude) < 1e-6 && std::fabs(*lon - longitude) < 1e-6)
                return info.title;
        }
        return "";
    }

    // The user's jetways that the program holds as docked.
    size_t DockedJetways()
    {
        size_t docked = 0;
        SimObjectList& active = *program::Parts().activeObjects;
        for (int32_t i = 0; i < active.Count(); ++i) {
            SimObject* object = active.At(i);
            if (!object->HasObjectFeature(FeatureJetway) || !object->IsInSimulation()) continue;
            SimObjectModel* model = object->GetCurrentModel();
            if (model && model->GetJetway()->IsDocked()) ++docked;
        }
        return docked;
    }

    // The guidance's states, each change once, noted as the aircraft rolls and stands.
    void NoteState()
    {
        const int32_t state = State();
        if (states_.empty() || states_.back() != state) states_.push_back(state);
    }

    // Rolls north along the line of longitude at 3 m/s from one latitude to the other, then 0.2 s more.
    void RollNorth(double fromLatitude, double toLatitude, double longitude)
    {
        double latitude = fromLatitude;
        program_.Sim().SetNumber(0, "GROUND VELOCITY", "Knots", 6.0);
        while (latitude < toLatitude) {
            latitude = std::min(toLatitude, latitude + 0.15 / kMetresPerDegreeLatitude);
            program_.Sim().SetUserPosition(latitude, longitude, UserAltitude(kA320), 0, 0, 0);
            program_.Run(50);
            NoteState();
        }
        for (int frame = 0; frame < 4; ++frame) {
            program_.Run(50);
            NoteState();
        }
    }

    // Stands still with the parking brake set until the guidance has switched off (30 s at most).
    void ParkUntilGuidanceEnds()
    {
        program_.Sim().SetNumber(0, "GROUND VELOCITY", "Knots", 0.0);
        program_.Sim().SetNumber(0, "BRAKE PARKING INDICATOR", "Number", 1);
        for (int frame = 0; frame < 600 && Guidance(); ++frame) {
            program_.Run(50);
            NoteState();
        }
    }

    std::string Jobs()
    {
        std::string text = "jobs:";
        for (const auto& job : program_.AnsweredJobs())
            text += " " + std::to_string(job.first) + (job.second ? " docked" : " undocked");
        return text;
    }

    ProgramHarness program_;
    std::vector<int32_t> states_;
};

TEST_F(AirportDay, TheStandChosenInTheMenuSwitchesItsDisplayAndJetwaysOn)
{
    StartWith(kA320, kApproachLatitude, kB22Longitude);
    ASSERT_EQ(DisplayTitle(kB22Longitude), "Quorvath_VELK_VDGS_Static");

    PressMenuKey();
    const auto main = program_.Sim().OpenMenu();
    ASSERT_TRUE(main.has_value());
    EXPECT_EQ(main->title, "Orvane 1.7.1");
    EXPECT_EQ(main->lines.front(), "Select Stand...");
    EXPECT_EQ(main->blockBytes, 1024u);  // the whole menu text, whatever its lines use
    ASSERT_TRUE(Choose("Select Stand..."));
    ASSERT_EQ(MenuTitle(), "VELK Stand Selection") << Dump();
    ASSERT_TRUE(Choose("XVLK:GATE_B")) << Dump();
    EXPECT_EQ(MenuLines(), (std::vector<std::string>{"11", "21", "22", "23", "BACK TO STAND CATEGORY SELECTION..."}));
    // GATE_B's first stand (11) has no designator; 21 to 23 are "Pier B" and are named so.
    EXPECT_EQ(MenuPrompt(), "Select Stand Number at Pier B: [Page 1 of 1]:");
    ASSERT_TRUE(Choose("22")) << Dump();

    EXPECT_TRUE(Printed("[VELK] You have selected following Stand: Pier B 22.\nA-VDGS is activated..."));
    EXPECT_EQ(DisplayTitle(kB22Longitude), "Quorvath_VELK_VDGS_Honeywell_M");
    EXPECT_EQ(Count("Quorvath_VELK_JetwayH"), 2u);
    EXPECT_EQ(Count("Quorvath_VELK_JetwayH_Static"), 2u);  // B23's two stay static
    EXPECT_NE(Guidance(), nullptr);
    // The stand operations page follows for the selected stand.
    ASSERT_TRUE(program_.Sim().OpenMenu().has_value());
    EXPECT_EQ(MenuTitle(), "VELK Stand Operations");
    EXPECT_EQ(MenuPrompt(), "Select Option for Stand 'Pier B 22': [Page 1 of 1]:");

    // Another stand: the first one's display and jetways go back to their static models.
    ASSERT_TRUE(Choose("Select other Stand...")) << Dump();
    ASSERT_TRUE(Choose("XVLK:GATE_B")) << Dump();
    ASSERT_TRUE(Choose("23")) << Dump();
    EXPECT_EQ(DisplayTitle(kB22Longitude), "Quorvath_VELK_VDGS_Static");
    EXPECT_EQ(DisplayTitle(kB23Longitude), "Quorvath_VELK_VDGS_Std_M");
    EXPECT_EQ(Count("Quorvath_VELK_JetwayH"), 2u);
    EXPECT_EQ(Count("Quorvath_VELK_JetwayT"), 1u);
}

// Another client sends the menu events as fast as it likes: a show of a menu that is on its way to the
// simulator is not sent again, so the menu opens once, and a later burst closes it and opens it once more.
TEST_F(AirportDay, MenuEventsOfAnotherClientShowEachMenuOnceWhileItsShowIsOnItsWay)
{
    StartWith(kA320, kApproachLatitude, kB22Longitude);
    HANDLE other = nullptr;
    ASSERT_EQ(SimConnect_Open(&other, "Other client", nullptr, 0, nullptr, 0), S_OK);
    constexpr DWORD kShow = 7;
    SimConnect_MapClientEventToSimEvent(other, kShow, "VELK.ShowMainMenu");
    const auto burst = [&] {
        program_.Sim().ClearTimeline();
        for (int i = 0; i < 50; ++i)
            SimConnect_TransmitClientEvent(other, SIMCONNECT_OBJECT_ID_USER, kShow, 0xFFFFFFFFu,
                                           SIMCONNECT_GROUP_PRIORITY_HIGHEST, SIMCONNECT_EVENT_FLAG_GROUPID_IS_PRIORITY);
        program_.Run(500);
        size_t shows = 0;
        for (const std::string& line : program_.Sim().Timeline())
            if (line.find("menu 'Orvane 1.7.1' from 'Orvane VELK'") != std::string::npos) ++shows;
        return shows;
    };
    EXPECT_EQ(burst(), 1u);
    ASSERT_TRUE(program_.Sim().OpenMenu().has_value());
    EXPECT_EQ(MenuTitle(), "Orvane 1.7.1");
    EXPECT_EQ(burst(), 1u) << "closed by the first, shown again by the second, not by the others";
    SimConnect_Close(other);
}

TEST_F(AirportDay, TheJetwayMenuDocksAndUndocksOneJetwayAtTheChosenDoor)
{
    StartWith(kA320, kDisplayLatitude - (42.0 + kA320NoseWheel) / kMetresPerDegreeLatitude, kB22Longitude);
    program_.Sim().SetNumber(0, "BRAKE PARKING INDICATOR", "Number", 1);
    SelectStandInMenu("22");
    ASSERT_EQ(MenuTitle(), "VELK Stand Operations") << Dump();

    // The jetway's line opens the jetway page; its door line sends the one job.
    ASSERT_TRUE(Choose("Dock B22 Jetway Front")) << Dump();
    ASSERT_EQ(MenuLines(), (std::vector<std::string>{"Dock to Door 1L", "Dock to Door 2L",
                                                     "BACK TO STAND OPTIONS MENU..."}))
        << Dump();
    ASSERT_TRUE(Choose("Dock to Door 1L")) << Dump();
    program_.Run(1000);
    ASSERT_EQ(program_.AnsweredJobs().size(), 1u) << Jobs();
    EXPECT_TRUE(program_.AnsweredJobs()[0].second);
    EXPECT_EQ(DockedJetways(), 1u);
    // Back on the stand operations page, which now offers the undocking.
    ASSERT_EQ(MenuTitle(), "VELK Stand Operations") << Dump();
    ASSERT_TRUE(Choose("Undock B22 Jetway Front")) << Dump();
    program_.Run(1000);
    ASSERT_EQ(program_.AnsweredJobs().size(), 2u) << Jobs();
    EXPECT_EQ(program_.AnsweredJobs()[1].first, program_.AnsweredJobs()[0].first);
    EXPECT_FALSE(program_.AnsweredJobs()[1].second);
    EXPECT_EQ(DockedJetways(), 0u);
}

// Another stand chosen while the first one's display guides: the first display's guidance is reset with
// it, so that choosing the first stand again starts its guidance from standby, not from where it stood.
TEST_F(AirportDay, ChoosingAStandAgainStartsItsGuidanceAfresh)
{
    StartWith(kA320, kApproachLatitude, kB22Longitude);
    SelectStandInMenu("22");
    program_.Run(5000);
    ASSERT_EQ(State(), 3) << "approach";

    ASSERT_TRUE(Choose("Select other Stand...")) << Dump();
    ASSERT_TRUE(Choose("XVLK:GATE_B")) << Dump();
    ASSERT_TRUE(Choose("23")) << Dump();

    ASSERT_TRUE(Choose("Select other Stand...")) << Dump();
    ASSERT_TRUE(Choose("XVLK:GATE_B")) << Dump();
    ASSERT_TRUE(Choose("22")) << Dump();
    program_.Run(1000);
    EXPECT_EQ(State(), 1) << "activated afresh";
}

// "Reload All!" reads the settings file again, and the jobs after it follow the new file: whether the
// jetway turns with its tunnel held level, and whether its sound plays.
TEST_F(AirportDay, ReloadAllChangesTheJetwaySettingsOfTheNextJob)
{
    StartWith(kA320, kDisplayLatitude - (42.0 + kA320NoseWheel) / kMetresPerDegreeLatitude, kB22Longitude);
    program_.Sim().SetNumber(0, "BRAKE PARKING INDICATOR", "Number", 1);
    const JetwayControl& control = *program::Parts().jetwayControl;
    // The file does not say ForceHorizontalJetwayForRotation, and it switches the sound off.
    EXPECT_FALSE(control.GetSettings().forceHorizontalForRotation);
    EXPECT_FALSE(control.GetSettings().jetwaySoundEnabled);
    SelectStandInMenu("22");
    ASSERT_TRUE(Choose("Dock B22 Jetway Front")) << Dump();
    ASSERT_TRUE(Choose("Dock to Door 1L")) << Dump();
    program_.Run(1000);
    ASSERT_EQ(program_.AnsweredJobs().size(), 1u) << Jobs();
    EXPECT_FALSE(program_.LastJob().LevelFirst);

    std::ofstream(program_.Root() / kSettingsFile, std::ios::binary | std::ios::trunc)
        << "[General]\nSecondaryTextMenuHotkey=Ctrl+Shift+V\n[JetwaySystem]\nJetwaySoundEnable=true\n"
           "ForceHorizontalJetwayForRotation=true\n";
    ASSERT_TRUE(program_.Sim().ChooseAddonMenuItem("VELK 1.7.1", "Reload All!"));
    program_.Run(3000);
    EXPECT_TRUE(control.GetSettings().forceHorizontalForRotation);
    EXPECT_TRUE(control.GetSettings().jetwaySoundEnabled);

    PressMenuKey();
    ASSERT_TRUE(Choose("Options...")) << Dump();
    ASSERT_TRUE(Choose("Dock B22 Jetway Front")) << Dump();
    ASSERT_TRUE(Choose("Dock to Door 1L")) << Dump();
    program_.Run(1000);
    ASSERT_EQ(program_.AnsweredJobs().size(), 2u) << Jobs();
    EXPECT_TRUE(program_.LastJob().LevelFirst);
}

// A page built from the objects near the aircraft is answered after the aircraft moved away and the
// bubble was rebuilt: the line names objects that are gone.
TEST_F(AirportDay, AJetwayPageAnsweredAfterTheBubbleChangedShowsTheMainMenuAgain)
{
    StartWith(kA320, kDisplayLatitude - (42.0 + kA320NoseWheel) / kMetresPerDegreeLatitude, kB22Longitude);
    SelectStandInMenu("22");
    ASSERT_TRUE(Choose("Dock B22 Jetway Front")) << Dump();
    ASSERT_EQ(MenuLines().front(), "Dock to Door 1L") << Dump();

    program_.PlaceUser(kXvlkLatitude + 2.0, kXvlkLongitude, kXvlkAltitudeFeet + 3000.0);
    program_.Run(8000);
    ASSERT_TRUE(program_.CreatedTitles().empty());
    ASSERT_EQ(MenuLines().front(), "Dock to Door 1L") << Dump();
    ASSERT_TRUE(Choose("Dock to Door 1L")) << Dump();
    program_.Run(1000);
    EXPECT_TRUE(program_.AnsweredJobs().empty()) << Jobs();
    EXPECT_TRUE(program_.CreatedTitles().empty());
    const auto menu = program_.Sim().OpenMenu();
    ASSERT_TRUE(menu.has_value());
    EXPECT_EQ(menu->title, "Orvane 1.7.1") << Dump();
}

// A rebuild can leave the page's entry in place but put another jetway there: the door line was meant for
// the jetway the page was built for, so it moves nothing.
TEST_F(AirportDay, AJetwayPageAnsweredAfterAnotherJetwayTookItsEntryMovesNothing)
{
    StartWith(kA320, kDisplayLatitude - (42.0 + kA320NoseWheel) / kMetresPerDegreeLatitude, kB22Longitude);
    SelectStandInMenu("22");
    ASSERT_TRUE(Choose("Dock B22 Jetway Rear")) << Dump();
    ASSERT_EQ(MenuLines().front(), "Dock to Door 1L") << Dump();

    // The entry the page came from now names the front jetway, which reaches door 1L.
    SimObjectList& active = *program::Parts().activeObjects;
    const int32_t entry = program::StandOpsMenu().GetSelectedItem().entryIndex;
    ASSERT_GE(entry, 0);
    ASSERT_LT(static_cast<size_t>(entry), active.GetNearbyCandidates().size());
    int32_t front = -1;
    for (int32_t i = 0; i < active.Count(); ++i)
        if (active.At(i)->GetName() == "XVLK_PierB:B22 Jetway Front") front = i;
    ASSERT_GE(front, 0);
    active.GetNearbyCandidates()[static_cast<size_t>(entry)].indices = {front};

    ASSERT_TRUE(Choose("Dock to Door 1L")) << Dump();
    program_.Run(1000);
    EXPECT_TRUE(program_.AnsweredJobs().empty()) << Jobs();
    EXPECT_EQ(DockedJetways(), 0u);
}

TEST_F(AirportDay, AStandPageAnsweredAfterTheBubbleChangedDoesNoHarm)
{
    StartWith(kA320, kApproachLatitude, kB22Longitude);
    PressMenuKey();
    ASSERT_TRUE(Choose("Select Stand...")) << Dump();
    ASSERT_TRUE(Choose("XVLK:GATE_B")) << Dump();

    program_.PlaceUser(kXvlkLatitude + 2.0, kXvlkLongitude, kXvlkAltitudeFeet + 3000.0);
    program_.Run(8000);
    ASSERT_TRUE(program_.CreatedTitles().empty());
    ASSERT_TRUE(Choose("22")) << Dump();
    program_.Run(1000);
    EXPECT_TRUE(program_.CreatedTitles().empty());
    EXPECT_FALSE(program::StandMenu().IsStandSelected());
    EXPECT_EQ(Guidance(), nullptr);
    // The category page again, for no airport.
    ASSERT_TRUE(program_.Sim().OpenMenu().has_value());
    EXPECT_EQ(MenuLines(), std::vector<std::string>{"No Stands available!"}) << Dump();
}

// "Reload All!" rebuilds the bubble while the controllable-animation page is open: the page names an
// object of the old bubble, so the main menu is shown again for the new one.
TEST_F(AirportDay, AReloadWithTheAnimationPageOpenShowsTheMainMenuAgain)
{
    StartWith(kA320, kApproachLatitude, kB22Longitude);
    PressMenuKey();
    ASSERT_TRUE(Choose("Control Remote Stairs")) << Dump();
    ASSERT_EQ(MenuPrompt(), "Control Remote Stairs:") << Dump();
    ASSERT_TRUE(program_.Sim().ChooseAddonMenuItem("VELK 1.7.1", "Reload All!"));
    program_.Run(8000);
    const auto menu = program_.Sim().OpenMenu();
    ASSERT_TRUE(menu.has_value());
    EXPECT_EQ(menu->title, "Orvane 1.7.1") << Dump();
}

struct GuidanceCase {
    const char* name;
    double overshootMetres;  // where the aircraft comes to rest, past the stop
    int32_t verdict;
};

class AirportGuidance : public AirportDay, public ::testing::WithParamInterface<GuidanceCase> {};

TEST_P(AirportGuidance, TheDisplayLeadsTheAircraftToTheStopAndGivesItsVerdict)
{
    const GuidanceCase& c = GetParam();
    StartWith(kA320, kApproachLatitude, kB22Longitude);
    SelectStandInMenu("22");
    ASSERT_NE(Guidance(), nullptr);

    // Rolls north along the centre line to where it comes to rest: the stop (the display's first reading,
    // taken standing, says how far it is) and the overshoot.
    RollNorth(kApproachLatitude,
              kApproachLatitude + (Guidance()->GetDistanceToStop() + c.overshootMetres) / kMetresPerDegreeLatitude,
              kB22Longitude);
    ASSERT_EQ(State(), 5) << ::testing::PrintToString(states_) << " " << Guidance()->GetDistanceToStop();
    ParkUntilGuidanceEnds();
    // Activated, approach, guidance, stop, stop check, the verdict, ending, off.
    EXPECT_EQ(states_, (std::vector<int32_t>{1, 3, 4, 5, 6, c.verdict, 10, -1})) << ::testing::PrintToString(states_);
    EXPECT_EQ(DisplayTitle(kB22Longitude), "Quorvath_VELK_VDGS_Static");
}

INSTANTIATE_TEST_SUITE_P(Sample, AirportGuidance,
                         ::testing::Values(GuidanceCase{"OnTheStop", 0.0, 7}, GuidanceCase{"TooFar", 2.5, 8}),
                         [](const auto& info) { return std::string(info.param.name); });

struct DockingCase {
    const char* name;
    const char* aircraft;
    double longitude, stopMetres;
    double aimAheadMetres;  // the guided point ahead of the reference point
    double aimLeftMetres;   // and left of it: the aircraft stands that far right of the centre line
    bool frontDoorOnly;     // the aircraft's exits replaced by its front left door alone
    size_t jetways;
    std::vector<std::string> doors;  // the doors the jetways serve
};

class AirportDocking : public AirportDay, public ::testing::WithParamInterface<DockingCase> {};

TEST_P(AirportDocking, TheAircraftsStateDocksAndUndocksTheStandsJetways)
{
    const DockingCase& c = GetParam();
    const double latitude = kDisplayLatitude - (c.stopMetres + c.aimAheadMetres) / kMetresPerDegreeLatitude;
    if (c.frontDoorOnly) AppendToMachineFile(kExitsFile, kA320FrontDoorOnly);
    StartWith(c.aircraft, latitude, c.longitude + c.aimLeftMetres / kMetresPerDegreeLongitude, true);
    // Parked: brake set, engines off; the beacon still on keeps the jetways where they are.
    program_.Sim().SetNumber(0, "BRAKE PARKING INDICATOR", "Number", 1);
    program_.Run(8000);
    EXPECT_TRUE(program_.AnsweredJobs().empty());

    program_.Sim().SetNumber(0, "LIGHT BEACON", "Number", 0);
    program_.Run(8000);
    ASSERT_EQ(program_.AnsweredJobs().size(), c.jetways) << Jobs();
    for (const auto& job : program_.AnsweredJobs()) EXPECT_TRUE(job.second);
    EXPECT_EQ(DockedJetways(), c.jetways);

    // The beacon comes on with an engine running: no undocking yet; it follows once the engine stops.
    program_.Sim().SetNumber(0, "GENERAL ENG RPM:1", "Number", 1500);
    program_.Sim().SetNumber(0, "LIGHT BEACON", "Number", 1);
    program_.Run(8000);
    EXPECT_EQ(program_.AnsweredJobs().size(), c.jetways) << Jobs();
    EXPECT_EQ(DockedJetways(), c.jetways);
    program_.Sim().SetNumber(0, "GENERAL ENG RPM:1", "Number", 0);
    program_.Run(8000);
    ASSERT_EQ(program_.AnsweredJobs().size(), 2 * c.jetways) << Jobs();
    for (size_t i = c.jetways; i < 2 * c.jetways; ++i) EXPECT_FALSE(program_.AnsweredJobs()[i].second);
    EXPECT_EQ(DockedJetways(), 0u);
    // The log names each job's door, the way in and the way back.
    for (const std::string& door : c.doors) {
        SCOPED_TRACE(door);
        EXPECT_EQ(program_.Log().Count("] docking to door " + door + " of the user aircraft"), 1);
        EXPECT_EQ(program_.Log().Count("] undocking from door " + door + " of the user aircraft"), 1);
    }
    EXPECT_EQ(program_.Log().Count("INFO VELK.FSLOOP : [JETWAY JOB] Jetway "), static_cast<int>(2 * c.jetways));
    EXPECT_EQ(program_.Log().Count("No jetway of stand"), 0) << "the stand's jetways serve the doors";
}

// The stand operations page holds the automatic docking back while it is open. A bubble reset takes the
// page away; were it still counted as open, the parked aircraft would never get its jetways.
TEST_F(AirportDay, AfterABubbleResetTheClosedStandPageNoLongerHoldsTheDockingBack)
{
    StartWith(kA320, kDisplayLatitude - (42.0 + kA320NoseWheel) / kMetresPerDegreeLatitude, kB22Longitude, true);
    SelectStandInMenu("22");
    ASSERT_EQ(MenuTitle(), "VELK Stand Operations") << Dump();

    FSProcess::RequestPositionInit(1);
    program_.Run(8000);
    EXPECT_FALSE(program::StandOpsMenu().IsDisplayed());
    program_.Sim().SetNumber(0, "BRAKE PARKING INDICATOR", "Number", 1);
    program_.Sim().SetNumber(0, "LIGHT BEACON", "Number", 0);
    program_.Run(8000);
    EXPECT_EQ(program_.AnsweredJobs().size(), 2u) << Jobs();
    EXPECT_EQ(DockedJetways(), 2u);
}

// A stand whose jetways serve none of the aircraft's doors (here B22's two jetways renumbered 5 and 6)
// docks nothing; the log says why in one INFO line per load, however often the aircraft's state asks again.
TEST_F(AirportDay, ADockingThatNoJetwayCanServeSaysWhyOncePerLoad)
{
    const std::filesystem::path pier = program_.Root() / "c/ProgramData/Quorvath/VELK/xml/XVLK/XVLK_PierB.xml";
    std::string text;
    {
        std::ifstream in(pier, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const size_t b22 = text.find("AfcadParkingNumber=\"22\"");
    ASSERT_NE(b22, std::string::npos);
    for (const char* index : {"1", "2"}) {
        const std::string from = std::string("MultiIndex=\"") + index + "\"";
        const size_t at = text.find(from, b22);
        ASSERT_NE(at, std::string::npos);
        text.replace(at, from.size(), std::string("MultiIndex=\"") + (index[0] == '1' ? "5" : "6") + "\"");
    }
    std::ofstream(pier, std::ios::binary | std::ios::trunc) << text;

    StartWith(kA320, kDisplayLatitude - (42.0 + kA320NoseWheel) / kMetresPerDegreeLatitude, kB22Longitude, true);
    program_.Sim().SetNumber(0, "BRAKE PARKING INDICATOR", "Number", 1);
    program_.Sim().SetNumber(0, "LIGHT BEACON", "Number", 0);
    program_.Run(20000);
    EXPECT_TRUE(program_.AnsweredJobs().empty()) << Jobs();
    const std::string line = "INFO VELK.FSLOOP : [JETWAY CONTROL SYSTEM] No jetway of stand XVLK GATE_B 22 can serve a "
                             "door of the user aircraft (doors 1L, 2L; jetway MultiIndex 5, 6): nothing docks.";
    EXPECT_EQ(program_.Log().Count(line), 1);

    // Once per load: "Reload All!" and parked again, it is said again.
    ASSERT_TRUE(program_.Sim().ChooseAddonMenuItem("VELK 1.7.1", "Reload All!"));
    program_.Run(8000);
    program_.Sim().SetNumber(0, "BRAKE PARKING INDICATOR", "Number", 0);
    program_.Run(8000);
    program_.Sim().SetNumber(0, "BRAKE PARKING INDICATOR", "Number", 1);
    program_.Run(20000);
    EXPECT_TRUE(program_.AnsweredJobs().empty()) << Jobs();
    EXPECT_EQ(program_.Log().Count(line), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Sample, AirportDocking,
    ::testing::Values(DockingCase{"OneJetwayB21", kA320, kB21Longitude, 16.7, kA320Door1LAhead, kA320Door1LLeft, true, 1,
                                  {"1L"}},
                      DockingCase{"TwoJetwaysB22", kA320, kB22Longitude, 42.0, kA320NoseWheel, 0.0, false, 2,
                                  {"1L", "2L"}},
                      DockingCase{"ThreeJetwaysB23", kB744, kB23Longitude, 34.0, kB744NoseWheel, 0.0, false, 3,
                                  {"1L", "2L", "1L Upper"}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- The guide's stand ---------------------------------------------------------------------------------

// The guide's excerpt of a two-jetway stand is pier B's own text, and its stand B31 places its jetway where
// the tests below expect it.
TEST(Guide, ItsExamplesAreThoseTheTestsRead)
{
    const std::vector<std::string> blocks = guide::ExampleBlocks();
    ASSERT_GE(blocks.size(), 2u);
    std::ifstream in(kSampleMachine / "c/ProgramData/Quorvath/VELK/xml/XVLK/XVLK_PierB.xml", std::ios::binary);
    const std::string pier((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const std::string& block : blocks) {
        if (block.rfind("<VELK>", 0) == 0) continue;
        EXPECT_NE(pier.find(block), std::string::npos) << block;
    }
    EXPECT_NE(guide::StandB31().find(guide::kB31JetwayPlacement), std::string::npos) << guide::StandB31();
}

// The guide's stand B31 added to the machine as a newcomer adds it, in a file of its own beside pier B's.
class GuideStand : public AirportDay {
protected:
    void AddStand(const std::string& text)
    {
        ASSERT_FALSE(text.empty());
        program_.AddFile(guide::kB31File, text);
    }

    // The A320 parked on the guide's stop of B31 (its nose wheel 42.0 m back from the display), the
    // aircraft's state docking on: parking brake set, beacon and engines off.
    void ParkOnTheStop()
    {
        StartWith(kA320, kDisplayLatitude - (guide::kB31StopMetres + kA320NoseWheel) / kMetresPerDegreeLatitude,
                  guide::kB31Longitude, true);
        program_.Sim().SetNumber(0, "BRAKE PARKING INDICATOR", "Number", 1);
        program_.Sim().SetNumber(0, "LIGHT BEACON", "Number", 0);
    }

    // The beacon on and the brake off for a while, then parked as before.
    void UnparkAndParkAgain()
    {
        program_.Sim().SetNumber(0, "BRAKE PARKING INDICATOR", "Number", 0);
        program_.Sim().SetNumber(0, "LIGHT BEACON", "Number", 1);
        program_.Run(8000);
        program_.Sim().SetNumber(0, "BRAKE PARKING INDICATOR", "Number", 1);
        program_.Sim().SetNumber(0, "LIGHT BEACON", "Number", 0);
    }

    // B31's lone jetway south-west of the parked A320, behind its wing.
    static constexpr const char* kB31JetwayBehindTheWing =
        R"(<Placement Lat="48.09975" Lon="11.50720" Alt="0#AGL" Hdg="290"/>)";
    // The line of a jetway beside door 1L that cannot reach door 2L, with the limit it met.
    static constexpr const char* kB31CannotReach2L =
        "INFO VELK.FSLOOP : [JETWAY CONTROL SYSTEM] Jetway 'B31 Jetway' of stand XVLK GATE_B 31 cannot reach door 2L "
        "of the user aircraft from where it stands (Aircraft Door too far away for the Jetway): it does not dock "
        "there. A stand's only jetway serves door 2L;";
};

// As the guide writes it, the stand's only jetway docks to the aircraft's door 2L by itself: no menu opens.
TEST_F(GuideStand, ItsJetwayDocksTheParkedAircraftByItself)
{
    AddStand(guide::StandB31());
    ParkOnTheStop();
    program_.Run(8000);
    ASSERT_EQ(program_.AnsweredJobs().size(), 1u) << Jobs();
    EXPECT_TRUE(program_.AnsweredJobs()[0].second);
    EXPECT_EQ(DockedJetways(), 1u);
    EXPECT_EQ(program_.Log().Count("[JETWAY JOB] Jetway 'B31 Jetway' ["), 1);
    EXPECT_EQ(program_.Log().Count("] docking to door 2L of the user aircraft"), 1);
    EXPECT_EQ(program_.Log().Count("cannot reach"), 0);
    EXPECT_EQ(program::StandMenu().GetSelectedStand().GetParkingNumber(), 31);
    EXPECT_FALSE(program_.Sim().OpenMenu().has_value()) << Dump();
}

// A newcomer's first try: the lone jetway beside door 1L, which it does not serve. Nothing docks; VELK.log
// says why in one line that names the limits the jetway met, however often the parked aircraft's state asks
// again; the stand operations page keeps its own text.
TEST_F(GuideStand, AJetwayThatCannotReachItsDoorSaysSoOnce)
{
    AddStand(guide::Replaced(guide::StandB31(), guide::kB31JetwayPlacement, guide::kB31JetwayAtDoor1L));
    ParkOnTheStop();
    program_.Run(20000);
    EXPECT_TRUE(program_.AnsweredJobs().empty()) << Jobs();
    EXPECT_EQ(program_.Log().Count(kB31CannotReach2L), 1) << Dump();
    EXPECT_EQ(program_.Log().Count("cannot reach"), 1);
    EXPECT_EQ(program_.Log().Count("No jetway of stand"), 0);

    PressMenuKey();
    ASSERT_TRUE(Choose("Stand 'Pier B 31' Options...")) << Dump();
    const std::vector<std::string> lines = MenuLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Unable to perform automatic docking!"), lines.end()) << Dump();
}

// The user edits the file, chooses "Reload All!" and parks again: the docking that still moves nothing says
// why again (once per load, not once per program run).
TEST_F(GuideStand, AJetwayThatCannotReachItsDoorSaysSoAgainAfterReloadAll)
{
    AddStand(guide::Replaced(guide::StandB31(), guide::kB31JetwayPlacement, guide::kB31JetwayAtDoor1L));
    ParkOnTheStop();
    program_.Run(20000);
    ASSERT_EQ(program_.Log().Count(kB31CannotReach2L), 1) << Dump();

    ASSERT_TRUE(program_.Sim().ChooseAddonMenuItem("VELK 1.7.1", "Reload All!"));
    program_.Run(8000);
    UnparkAndParkAgain();
    program_.Run(20000);
    EXPECT_TRUE(program_.AnsweredJobs().empty()) << Jobs();
    EXPECT_EQ(program_.Log().Count(kB31CannotReach2L), 2) << Dump();
    EXPECT_EQ(program_.Log().Count("cannot reach"), 2);
}

// A lone jetway behind the wing, where the stand search does not look: the parked aircraft finds no stand,
// and one line per parking says where the search looked. Standing still with the brake released and set
// again is the same parking; parked elsewhere, or after "Reload All!", it is said again.
TEST_F(GuideStand, AParkingThatFindsNoStandSaysWhereTheSearchLookedOncePerParking)
{
    AddStand(guide::Replaced(guide::StandB31(), guide::kB31JetwayPlacement, kB31JetwayBehindTheWing));
    ParkOnTheStop();
    program_.Run(20000);
    const std::string line =
        "INFO VELK.FSLOOP : [JETWAY CONTROL SYSTEM] No stand found for the parked user aircraft: the stand search "
        "found no jetway of any stand within 60 m of the aircraft, on its left between 0.5 and 120 degrees off its "
        "nose (a relative bearing between 240 and 359.5 degrees; within 11 degrees of the nose the jetway must also "
        "face the aircraft). Nothing docks.";
    EXPECT_EQ(program_.Log().Count(line), 1) << Dump();
    EXPECT_FALSE(program::StandMenu().IsStandSelected());
    EXPECT_TRUE(program_.AnsweredJobs().empty()) << Jobs();

    UnparkAndParkAgain();
    program_.Run(20000);
    EXPECT_EQ(program_.Log().Count(line), 1) << "the aircraft has not moved";

    program_.Sim().SetNumber(0, "BRAKE PARKING INDICATOR", "Number", 0);
    program_.PlaceUser(kDisplayLatitude - (guide::kB31StopMetres + 10.0 + kA320NoseWheel) / kMetresPerDegreeLatitude,
                       guide::kB31Longitude, UserAltitude(kA320));
    program_.Run(3000);
    program_.Sim().SetNumber(0, "BRAKE PARKING INDICATOR", "Number", 1);
    program_.Run(20000);
    EXPECT_EQ(program_.Log().Count(line), 2) << "parked 10 m back";

    ASSERT_TRUE(program_.Sim().ChooseAddonMenuItem("VELK 1.7.1", "Reload All!"));
    program_.Run(20000);
    EXPECT_EQ(program_.Log().Count(line), 3) << "after Reload All!";
    EXPECT_EQ(program_.Log().Count("cannot reach"), 0);
}

// The same lone jetway behind the wing: the aircraft that moves away from its stop (rolling, or slewed) and
// comes back to the very same stop parks anew, so the line that the search found no stand is said again,
// although the aircraft stands within 2 m of where it was said.
TEST_F(GuideStand, AParkingAfterMovingAwayAndBackToTheSameStopSaysAgainThatNoStandWasFound)
{
    AddStand(guide::Replaced(guide::StandB31(), guide::kB31JetwayPlacement, kB31JetwayBehindTheWing));
    ParkOnTheStop();
    program_.Run(20000);
    const std::string line = "INFO VELK.FSLOOP : [JETWAY CONTROL SYSTEM] No stand found for the parked user aircraft";
    ASSERT_EQ(program_.Log().Count(line), 1) << Dump();

    const double stop = kDisplayLatitude - (guide::kB31StopMetres + kA320NoseWheel) / kMetresPerDegreeLatitude;
    const double away = stop - 30.0 / kMetresPerDegreeLatitude;
    const struct {
        const char* name;
        const char* variable;  // set while the aircraft is away, then 0
        const char* unit;
        double away;
    } rows[] = {
        {"rolls away and back", "GROUND VELOCITY", "Knots", 6.0},
        {"is slewed away and back", "IS SLEW ACTIVE", "Number", 1.0},
    };
    int said = 1;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        program_.Sim().SetNumber(0, "BRAKE PARKING INDICATOR", "Number", 0);
        program_.Sim().SetNumber(0, row.variable, row.unit, row.away);
        program_.PlaceUser(away, guide::kB31Longitude, UserAltitude(kA320));
        program_.Run(8000);
        program_.PlaceUser(stop, guide::kB31Longitude, UserAltitude(kA320));
        program_.Run(8000);
        program_.Sim().SetNumber(0, row.variable, row.unit, 0.0);
        program_.Sim().SetNumber(0, "BRAKE PARKING INDICATOR", "Number", 1);
        program_.Run(20000);
        EXPECT_EQ(program_.Log().Count(line), ++said) << Dump();
    }
    EXPECT_FALSE(program::StandMenu().IsStandSelected());
    EXPECT_TRUE(program_.AnsweredJobs().empty()) << Jobs();
}

// A designator with a ":" ("Pier:B;31") gives the stand a key that names no stand: the search finds the
// jetway, but no stand is chosen. The line that the search found no jetway would not be true there; the
// reader's WARN about the ':' says it.
TEST_F(GuideStand, AStandFoundButNotChosenIsNotCalledNoStandFound)
{
    AddStand(guide::Replaced(guide::StandB31(), "CustomDesignator=\"Pier B;31\"", "CustomDesignator=\"Pier:B;31\""));
    ParkOnTheStop();
    program_.Run(20000);
    EXPECT_FALSE(program::StandMenu().IsStandSelected());
    EXPECT_EQ(program_.Log().Count("No stand found"), 0);
    EXPECT_EQ(program_.Log().Count("<Stand> CustomDesignator 'Pier:B;31' holds a ':'! The stand cannot be chosen by "
                                   "parking at it."),
              1);
}

// Pier B's B22 (two jetways, MultiIndex 1 and 2) and an A320 with its front door alone, parked 35 m right of
// the centre line: its one door counts as door 2 and goes to the rear jetway, which cannot reach it; the
// stand's first jetway is tried for it instead and cannot reach it either. Each says so, once per load.
TEST_F(AirportDay, TheStandsAlternativeJetwaySaysItCannotReachTheDoorToo)
{
    program_.AddFile(kExitsFile, kA320FrontDoorOnly);
    StartWith(kA320, kDisplayLatitude - (42.0 + kA320NoseWheel) / kMetresPerDegreeLatitude,
              kB22Longitude + 35.0 / kMetresPerDegreeLongitude, true);
    program_.Sim().SetNumber(0, "BRAKE PARKING INDICATOR", "Number", 1);
    program_.Sim().SetNumber(0, "LIGHT BEACON", "Number", 0);
    program_.Run(20000);
    EXPECT_EQ(program::StandMenu().GetSelectedStand().GetParkingNumber(), 22);
    EXPECT_TRUE(program_.AnsweredJobs().empty()) << Jobs();
    const auto cannotReach = [](const std::string& jetway) {
        return "INFO VELK.FSLOOP : [JETWAY CONTROL SYSTEM] Jetway '" + jetway +
               "' of stand XVLK GATE_B 22 cannot reach door 1L of the user aircraft from where it stands (";
    };
    EXPECT_EQ(program_.Log().Count(cannotReach("B22 Jetway Rear")), 1) << Dump();
    EXPECT_EQ(program_.Log().Count(cannotReach("B22 Jetway Front")), 1) << Dump();
    EXPECT_EQ(program_.Log().Count("cannot reach"), 2);
}

// "Auto-Dock Jetways" while the stand's jetway still moves: nothing docks, and the line says why.
TEST_F(GuideStand, AutoDockingAtAMovingJetwaySaysItIsMoving)
{
    AddStand(guide::StandB31());
    StartWith(kA320, kDisplayLatitude - (guide::kB31StopMetres + kA320NoseWheel) / kMetresPerDegreeLatitude,
              guide::kB31Longitude);
    program_.Sim().SetNumber(0, "BRAKE PARKING INDICATOR", "Number", 1);
    SelectStandInMenu("31");
    ASSERT_EQ(MenuTitle(), "VELK Stand Operations") << Dump();
    SimObject* object = program::Parts().activeObjects->FindByName("XVLK_B31:B31 Jetway");
    ASSERT_NE(object, nullptr);
    ::Jetway* jetway = object->GetCurrentModel() ? object->GetCurrentModel()->GetJetway() : nullptr;
    ASSERT_NE(jetway, nullptr);
    jetway->SetMoving(true);
    ASSERT_TRUE(Choose("Auto-Dock Jetways")) << Dump();
    program_.Run(1000);
    jetway->SetMoving(false);
    EXPECT_TRUE(program_.AnsweredJobs().empty()) << Jobs();
    EXPECT_EQ(program_.Log().Count("INFO VELK.FSLOOP : [JETWAY CONTROL SYSTEM] Jetway 'B31 Jetway' of stand XVLK "
                                   "GATE_B 31 does not dock at door 2L of the user aircraft: it is moving."),
              1)
        << Dump();
}

struct RefusedJetwayCase {
    const char* name;
    const char* reason;  // the end of the line that says why the jetway did not dock
};

// The guide's lone jetway, where it reaches door 2L, but unable to move: its model's jetway.cfg is gone, gives
// a type no jetway has, or its model is not in SimObjects; or the aircraft's door 2L is no place on the earth
// (aircraft.cfg), which the solver cannot use. The docking says that reason (not that the jetway "cannot
// reach" the door), once per load.
class GuideStandRefused : public GuideStand, public ::testing::WithParamInterface<RefusedJetwayCase> {
protected:
    void Break(const std::string& name)
    {
        const std::filesystem::path cfg = program_.Root() / kJetwayHCfg;
        std::string stand = guide::StandB31();
        if (name == "NoJetwayCfg") {
            ASSERT_TRUE(std::filesystem::remove(cfg));
        } else if (name == "TypeX") {
            std::ifstream in(cfg, std::ios::binary);
            std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            in.close();
            text = guide::Replaced(text, "type = H", "type = X");
            ASSERT_FALSE(text.empty());
            std::ofstream(cfg, std::ios::binary | std::ios::trunc) << text;
        } else if (name == "DoorOffTheGlobe") {
            // Door 2L 425 million feet behind the aircraft's reference point: no place on the earth.
            const std::filesystem::path aircraft = program_.Root() / kA320Cfg;
            std::ifstream in(aircraft, std::ios::binary);
            std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            in.close();
            text = guide::Replaced(text, "exit.2=0.4, -43.0, -5.4", "exit.2=0.4, -42.5e7, -5.4");
            ASSERT_FALSE(text.empty());
            std::ofstream(aircraft, std::ios::binary | std::ios::trunc) << text;
        } else {
            stand = guide::Replaced(stand, "SimTitle=\"Quorvath_VELK_JetwayH\"", "SimTitle=\"Quorvath_VELK_JetwayLost\"");
        }
        AddStand(stand);
    }

    static constexpr const char* kJetwayHCfg = "c/Quorvath/VELK Objects/SimObjects/VELK_JetwayH/model/jetway.cfg";
    static constexpr const char* kA320Cfg = "c/Prepar3D v4/SimObjects/Airplanes/Quorvath A320/aircraft.cfg";
};

TEST_P(GuideStandRefused, TheDockingSaysWhyTheJetwayDidNotMoveOncePerLoad)
{
    const RefusedJetwayCase& c = GetParam();
    Break(c.name);
    ParkOnTheStop();
    program_.Run(20000);
    const std::string line = std::string("INFO VELK.FSLOOP : [JETWAY CONTROL SYSTEM] Jetway 'B31 Jetway' of stand XVLK "
                                         "GATE_B 31 does not dock at door 2L of the user aircraft: ") +
                             c.reason + ".";
    EXPECT_TRUE(program_.AnsweredJobs().empty()) << Jobs();
    EXPECT_EQ(program_.Log().Count(line), 1) << Dump();
    EXPECT_EQ(program_.Log().Count("cannot reach"), 0);

    ASSERT_TRUE(program_.Sim().ChooseAddonMenuItem("VELK 1.7.1", "Reload All!"));
    program_.Run(8000);
    UnparkAndParkAgain();
    program_.Run(20000);
    EXPECT_EQ(program_.Log().Count(line), 2) << Dump();
    EXPECT_EQ(program_.Log().Count("cannot reach"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Guide, GuideStandRefused,
    ::testing::Values(RefusedJetwayCase{"NoJetwayCfg", "its model 'Quorvath_VELK_JetwayH' has no 'jetway.cfg'"},
                      RefusedJetwayCase{"TypeX", "its 'jetway.cfg' gives no jetway type the motion knows (A, N, T or H)"},
                      RefusedJetwayCase{"MissingModel", "its model is not in SimObjects"},
                      RefusedJetwayCase{"DoorOffTheGlobe", "the solver found no usable position of the jetway or of the door"}),
    [](const auto& info) { return std::string(info.param.name); });

struct GuideStopCase {
    const char* name;
    const char* jetwayModel;  // the lone jetway's model in place of the guide's type H
    double aimAheadMetres;    // the point the display leads onto the stop, ahead of the reference point
    double aimLeftMetres;     // and left of it: the aircraft rolls that far right of the centre line
};

class GuideStop : public GuideStand, public ::testing::WithParamInterface<GuideStopCase> {};

// The guide's stop reference for each type of a lone jetway: the aircraft that rolls in until the point the
// guide names stands the stop's distance back from the display gets STOP and "stop OK".
TEST_P(GuideStop, TheDisplayStopsThePointTheGuideNames)
{
    const GuideStopCase& c = GetParam();
    std::string stand = guide::StandB31();
    for (size_t at = stand.find("Quorvath_VELK_JetwayH"); at != std::string::npos;
         at = stand.find("Quorvath_VELK_JetwayH", at + 1))
        stand.replace(at, std::strlen("Quorvath_VELK_JetwayH"), c.jetwayModel);
    AddStand(stand);
    const double longitude = guide::kB31Longitude + c.aimLeftMetres / kMetresPerDegreeLongitude;
    StartWith(kA320, kApproachLatitude, longitude);
    SelectStandInMenu("31");
    ASSERT_NE(Guidance(), nullptr);

    RollNorth(kApproachLatitude,
              kDisplayLatitude - (guide::kB31StopMetres + c.aimAheadMetres) / kMetresPerDegreeLatitude, longitude);
    ParkUntilGuidanceEnds();
    // Activated, approach, guidance, stop, stop check, stop OK, ending, off.
    EXPECT_EQ(states_, (std::vector<int32_t>{1, 3, 4, 5, 6, 7, 10, -1})) << ::testing::PrintToString(states_);
}

INSTANTIATE_TEST_SUITE_P(
    Types, GuideStop,
    ::testing::Values(GuideStopCase{"A", "Quorvath_VELK_JetwayA", kA320NoseWheel, 0.0},
                      GuideStopCase{"H", "Quorvath_VELK_JetwayH", kA320NoseWheel, 0.0},
                      GuideStopCase{"N", "Quorvath_VELK_JetwayN", kA320Door1LAhead, kA320Door1LLeft},
                      GuideStopCase{"T", "Quorvath_VELK_JetwayT", kA320Door1LAhead, kA320Door1LLeft}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
