// Model kinds of the placement reader: probes, density-altitude displays, docking guidance, jetways and
// plain models with timers.
#include "placement_test_support.h"

#include "objects/VDGS.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using namespace placement_testing;

namespace {

// A placement whose altitude has no #AGL suffix, facing east. The probe tests pass it because,
// read with the default placement of SimObjectXml, a probe is refused for an AGL altitude, as
// ProbeWithAglAltitudeRefused expects.
const char* kAbsolute = "<Placement Lat=\"47.5\" Lon=\"8.5\" Alt=\"1400\" Hdg=\"90\"/>";

// One probe whose client list names an entry, the ALL_JETWAYS token, a group, a name that exists
// nowhere and an object with two placements. The reader turns these into the probe's flags and a
// list of entry names.
TEST(PlacementModels, ProbeGoesToProbeListWithClients)
{
    ReaderRig rig;
    LogCapture log;
    // Read takes the count of entries already read (10 here) and returns that count plus every
    // entry this file adds, the probe included.
    const int32_t count = rig.Read(
        "<VELK>" +
            SimObjectXml("Probe",
                         "<Model SimTitle=\"ProbeTitle\"><EnvironmentalDataProbe LowVisibilityThreshold=\"800\" "
                         "ClientList=\"Sock;ALL_JETWAYS;Gates;Ghost;Twin\"/></Model>",
                         kAbsolute) +
            SimObjectXml("Sock", "<Model SimTitle=\"S\"/>") +
            "<SimObject Name=\"Twin\"><Placement Lat=\"1\" Lon=\"1\" Alt=\"0\" Hdg=\"0\"/>"
            "<Placement Lat=\"2\" Lon=\"2\" Alt=\"0\" Hdg=\"0\"/><Model SimTitle=\"T\"/></SimObject>"
            "<Group Name=\"Gates\">" +
            SimObjectXml("G1", "<Model SimTitle=\"X\"/>") + SimObjectXml("G2", "<Model SimTitle=\"X\"/>") +
            "</Group></VELK>",
        10);
    ASSERT_EQ(rig.probes.Count(), 1);
    const EnviroDataProbe* probe = rig.probes.At(0);
    EXPECT_EQ(probe->GetName(), "Test:Probe");
    // The first entry read after 10 earlier ones gets 115: the request number is 105 plus the
    // running count. VdgsDebugObjects relies on the same offset.
    EXPECT_EQ(probe->GetRequestId(), 115u);
    EXPECT_EQ(probe->GetLowVisibilityThreshold(), 800);
    EXPECT_TRUE(probe->IsAllJetways());
    // How each client is resolved: "Sock" stays as it is, the group "Gates" becomes its members G1
    // and G2, "Twin" becomes one name per placement with its " #n" suffix, ALL_JETWAYS only sets
    // the flag, and "Ghost" is dropped with a WARN.
    EXPECT_EQ(probe->GetClientList(), (std::vector<std::string>{"Sock", "G1", "G2", "Twin #1", "Twin #2"}));
    ASSERT_EQ(probe->GetModelCount(), 1);
    EXPECT_EQ(probe->GetModel(0)->GetSimTitle(), "ProbeTitle");
    // A probe's model is the only kind this test sees with the simulation kept enabled (1); the
    // check on Sock below expects 0.
    EXPECT_EQ(probe->GetModel(0)->GetKeepSimEnabled(), 1);
    EXPECT_TRUE(probe->GetModel(0)->HasFeature(FeatureEnvironmentalDataProbe));
    EXPECT_TRUE(probe->HasObjectFeature(FeatureEnvironmentalDataProbe));
    EXPECT_DOUBLE_EQ(probe->GetAltitude(), 1400.0);
    EXPECT_TRUE(log.Has("WARN 'C:\\xml\\Test.file.xml' line 1: Environmental Data Probe 'Probe': Listed Client SimObject 'Ghost' does not exist in the XML!"));

    // The probe never enters the object list; the entries after it continue the request numbers.
    EXPECT_EQ(rig.objects.FindByName("Test:Probe"), nullptr);
    EXPECT_EQ(rig.Get("Test:Sock").GetRequestId(), 116u);
    EXPECT_EQ(rig.objects.Count(), 5);
    // 10 earlier entries, plus the probe, plus the five object-list entries: Sock, Twin #1, Twin
    // #2, G1 and G2.
    EXPECT_EQ(count, 10 + 1 + 5);
    // Other kinds never keep the simulation enabled.
    ASSERT_NE(rig.Get("Test:Sock").GetModel(0), nullptr);
    EXPECT_EQ(rig.Get("Test:Sock").GetModel(0)->GetKeepSimEnabled(), 0);
}

// Without kAbsolute the object gets SimObjectXml's default placement, which the reader treats as
// AGL. The probe is then refused outright and does not fall back into the object list.
TEST(PlacementModels, ProbeWithAglAltitudeRefused)
{
    ReaderRig rig;
    LogCapture log;
    // ReadBody returns 0 here, so a refused probe adds nothing to the returned count either.
    EXPECT_EQ(rig.ReadBody(SimObjectXml("P", "<Model SimTitle=\"X\"><EnvironmentalDataProbe/></Model>")), 0);
    EXPECT_EQ(rig.probes.Count(), 0);
    EXPECT_EQ(rig.objects.Count(), 0);
    EXPECT_TRUE(log.Has("ERROR 'C:\\xml\\Test.file.xml' line 1: Environmental Data Probe SimObject 'P' must have absolute value for altitude, not AGL! EDP "
                        "not added!"));
}

// With neither attribute set, the threshold falls back to 5000 and the client list stays empty.
TEST(PlacementModels, ProbeDefaultThreshold)
{
    ReaderRig rig;
    rig.ReadBody(SimObjectXml("P", "<Model SimTitle=\"X\"><EnvironmentalDataProbe/></Model>", kAbsolute));
    ASSERT_EQ(rig.probes.Count(), 1);
    EXPECT_EQ(rig.probes.At(0)->GetLowVisibilityThreshold(), 5000);
    EXPECT_TRUE(rig.probes.At(0)->GetClientList().empty());
}

// As with the probe, this feature shows both on the model and on the object that holds it.
TEST(PlacementModels, DensityAltitudeDisplay)
{
    ReaderRig rig;
    rig.ReadBody(SimObjectXml("D", "<Model SimTitle=\"DA\"><DensityAltitudeDisplay/></Model>"));
    ASSERT_EQ(rig.objects.Count(), 1);
    EXPECT_TRUE(rig.objects.At(0)->HasObjectFeature(FeatureDensityAltitudeDisplay));
    EXPECT_TRUE(rig.objects.At(0)->GetModel(0)->HasFeature(FeatureDensityAltitudeDisplay));
}

// A VDGS model with a StaticSimTitle becomes two models. The static body comes first and is
// visible on load; the display comes second and starts hidden. This test also covers the unit in
// the title, the capture and lateral values, and three stops whose aircraft lists mix the
// separators ',', ':' and ';'.
TEST(PlacementModels, VdgsPairStopsAndUnits)
{
    ReaderRig rig;
    LogCapture log;
    rig.ReadBody(SimObjectXml(
        "V",
        "<Model SimTitle=\"Dock_APIS_FT\" StaticSimTitle=\"DockBody\">"
        "<VDGS DistanceUnit=\"FT\" CaptureDistance=\"60.5\" LateralOffset=\"1.5\">"
        "<Stop Distance=\"10\" AircraftTypes=\"B737,B747:B737\"/>"
        "<Stop AircraftTypes=\"A320\"/>"
        "<Stop Distance=\"20\" AircraftTypes=\"AIRBUS_SMALL;XYZ1\"/>"
        "</VDGS></Model>"));
    ASSERT_EQ(rig.objects.Count(), 1);
    const SimObject* object = rig.objects.At(0);
    ASSERT_EQ(object->GetModelCount(), 2);
    // Index 0 always holds the model named by StaticSimTitle, and index 1 the one named by
    // SimTitle.
    const SimObjectModel* body = object->GetModel(0);
    const SimObjectModel* display = object->GetModel(1);
    EXPECT_EQ(body->GetSimTitle(), "DockBody");
    EXPECT_EQ(display->GetSimTitle(), "Dock_APIS_FT");
    for (const SimObjectModel* model : {body, display}) {
        EXPECT_TRUE(model->HasFeature(FeatureVDGS));
        EXPECT_TRUE(model->HasFeature(FeatureTriggVisibilityTextMenu));
    }
    EXPECT_TRUE(object->HasObjectFeature(FeatureVDGS));
    EXPECT_TRUE(object->HasObjectFeature(FeatureTriggVisibilityTextMenu));
    // Visible on load, current state and visibility all agree for each model: true for the body,
    // false for the display.
    EXPECT_TRUE(body->GetTriggVisibility()->IsVisibleOnLoad());
    EXPECT_TRUE(body->GetTriggVisibility()->GetState());
    EXPECT_TRUE(body->GetTriggVisibility()->IsVisible());
    EXPECT_FALSE(display->GetTriggVisibility()->IsVisibleOnLoad());
    EXPECT_FALSE(display->GetTriggVisibility()->GetState());
    EXPECT_FALSE(display->GetTriggVisibility()->IsVisible());

    // CaptureDistance is read as the approach range and LateralOffset as the bias. The "APIS" in
    // the title gives display type 1.
    const VDGS* vdgs = display->GetVDGS();
    EXPECT_DOUBLE_EQ(vdgs->GetApproachRange(), 60.5);
    EXPECT_DOUBLE_EQ(vdgs->GetLateralOffsetBias(), 1.5);
    EXPECT_EQ(vdgs->GetDisplayType(), 1);
    const auto& stops = vdgs->GetStopTable();
    // The first stop's list gives B737 (code 4) and B747 (code 5) the distance 10. Its repeated
    // B737 only logs a WARN.
    EXPECT_DOUBLE_EQ(stops.at(4), 10.0);
    EXPECT_DOUBLE_EQ(stops.at(5), 10.0);
    // The group AIRBUS_SMALL fills codes 12 through 15 with the third stop's distance. Its unknown
    // partner XYZ1 gets a WARN and no entry.
    for (int32_t code = 12; code <= 15; ++code) EXPECT_DOUBLE_EQ(stops.at(code), 20.0);
    EXPECT_TRUE(log.Has("WARN 'C:\\xml\\Test.file.xml' line 1: VDGS SimObject 'V': Model 'Dock_APIS_FT' contains unit! SimTitle needs to be without "
                        "units! Removing unit..."));
    EXPECT_TRUE(log.Has("WARN 'C:\\xml\\Test.file.xml' line 1: [VDGS] SimObject 'V', Stop@10.000000: AcftType='B737' was already defined before! Not "
                        "using the stop for this type."));
    EXPECT_TRUE(log.Has("WARN 'C:\\xml\\Test.file.xml' line 1: [VDGS] SimObject 'V', Stop@20.000000: AcftType='XYZ1' is not supported by VELK!"));
    // Within one stop a repeated type is warned about once, not once per later mention.
    EXPECT_EQ(log.Count("WARN 'C:\\xml\\Test.file.xml' line 1: [VDGS] SimObject 'V', Stop@10.000000: AcftType='B737' was already defined before! Not "
                        "using the stop for this type."),
              1u);
}

// How the display title and type come from SimTitle and DistanceUnit. A known unit is stripped
// from the title and the DistanceUnit is appended as "_M" or "_FT".
TEST(PlacementModels, VdgsDisplayTitleAndType)
{
    struct Case {
        const char* title;
        const char* unit;
        const char* expected;
        int32_t type;
    };
    // Expected results: TrafficLight gives type 2 and Honeywell type 3. With the unit "XX" the
    // title still ends in "_M". A unit found mid-title cuts the title there, so "Dock_FT_APIS"
    // ends as "Dock_M" and loses its APIS type, falling back to 0.
    const Case cases[] = {
        {"Dock_TrafficLight", "M", "Dock_TrafficLight_M", 2},
        {"Dock_Honeywell_M", "XX", "Dock_Honeywell_M", 3},
        {"Dock_Main", "FT", "Dock_Main_FT", 0},  // "_Main" is no unit
        {"Dock_FT_APIS", "M", "Dock_M", 0},
    };
    // Each case gets a fresh rig, so no model or log carries over between titles.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        ReaderRig rig;
        rig.ReadBody(SimObjectXml("V", std::string("<Model SimTitle=\"") + c.title +
                                           "\" StaticSimTitle=\"B\"><VDGS DistanceUnit=\"" + c.unit +
                                           "\" CaptureDistance=\"50\" LateralOffset=\"0\"/></Model>"));
        ASSERT_EQ(rig.objects.Count(), 1);
        EXPECT_EQ(rig.objects.At(0)->GetModel(1)->GetSimTitle(), c.expected);
        EXPECT_EQ(rig.objects.At(0)->GetModel(1)->GetVDGS()->GetDisplayType(), c.type);
    }
}

// Without a StaticSimTitle the VDGS model is dropped with an ERROR. The next model, "Other", then
// takes index 0, and the object keeps no VDGS feature.
TEST(PlacementModels, VdgsWithoutStaticTitleAddsNothing)
{
    ReaderRig rig;
    LogCapture log;
    rig.ReadBody(SimObjectXml("V", "<Model SimTitle=\"Dock\"><VDGS DistanceUnit=\"M\"/></Model><Model SimTitle=\"Other\"/>"));
    ASSERT_EQ(rig.objects.Count(), 1);
    ASSERT_EQ(rig.objects.At(0)->GetModelCount(), 1);
    EXPECT_EQ(rig.objects.At(0)->GetModel(0)->GetSimTitle(), "Other");
    EXPECT_FALSE(rig.objects.At(0)->HasObjectFeature(FeatureVDGS));
    EXPECT_TRUE(log.Has("ERROR 'C:\\xml\\Test.file.xml' line 1: VDGS SimObject 'V': Model 'Dock' has no StaticSimTitle Attribute defined!"));
}

// DebugTape and stops make the reader add a tape entry and marker entries ahead of the display
// itself. The start count is 20, so the entries get requests 125 through 129 in list order.
TEST(PlacementModels, VdgsDebugObjects)
{
    ReaderRig rig;
    const int32_t count = rig.Read(
        "<VELK>" + SimObjectXml("First", "<Model SimTitle=\"X\"/>") +
            SimObjectXml("V",
                         "<Model SimTitle=\"Dock\" StaticSimTitle=\"B\"><VDGS DistanceUnit=\"M\" CaptureDistance=\"50\" "
                         "LateralOffset=\"2\"><DebugTape/><Stop Distance=\"15\" AircraftTypes=\"B737\"/>"
                         "<Stop AircraftTypes=\"B747\"/><Stop Distance=\"0\" AircraftTypes=\"A320\"/></VDGS></Model>") +
            "</VELK>",
        20);
    // First, tape, two markers, the VDGS itself.
    ASSERT_EQ(rig.objects.Count(), 5);
    EXPECT_EQ(count, 20 + 5);
    // The tape is named after the display ("Tape_V") and comes right after First: 105 + 20 + 1.
    const SimObject* tape = rig.Find("Test:Tape_V");
    ASSERT_NE(tape, nullptr);
    EXPECT_EQ(tape->GetModel(0)->GetSimTitle(), "Quorvath_VELK_VDGS_Tape");
    EXPECT_EQ(tape->GetRequestId(), 105u + 20u + 1u);
    EXPECT_TRUE(tape->IsAltitudeAgl());
    EXPECT_TRUE(tape->IsAltitudeZero());
    EXPECT_DOUBLE_EQ(tape->GetHeading(), 90.0);
    EXPECT_NE(tape->GetLatitude(), 47.5);  // moved sideways by the lateral offset of a display facing east
    // The markers sit between the tape and the display, at indexes 2 and 3, and all share the name
    // "Stop_V".
    const SimObject* marker = rig.objects.At(2);
    EXPECT_EQ(marker->GetName(), "Test:Stop_V");
    EXPECT_EQ(marker->GetModel(0)->GetSimTitle(), "Quorvath_VELK_VDGS_NW_Marker");
    EXPECT_EQ(marker->GetRequestId(), 105u + 20u + 2u);
    EXPECT_EQ(rig.objects.At(3)->GetName(), "Test:Stop_V");
    EXPECT_EQ(rig.objects.At(3)->GetRequestId(), 105u + 20u + 3u) << "each marker is answered on its own";
    // The reference position comes from VDGS::StopPoint, given the display's latitude 47.5,
    // longitude 8.5, heading 90, the first stop's distance 15 and the lateral offset 2. The marker
    // must match it to 1e-12.
    const LLAData expected = VDGS::StopPoint(47.5, 8.5, 90.0, 15.0, 2.0);
    EXPECT_NEAR(marker->GetLatitude(), expected.GetLatitude(), 1e-12);
    EXPECT_NEAR(marker->GetLongitude(), expected.GetLongitude(), 1e-12);
    // Every entry takes the next number in list order, the display after its debug objects.
    EXPECT_EQ(rig.Get("Test:V").GetRequestId(), 105u + 20u + 4u);

    // Not with two placements.
    ReaderRig two;
    // The same VDGS with two placements yields just the two placement entries, with no tape and no
    // markers.
    two.ReadBody("<SimObject Name=\"V\"><Placement Lat=\"1\" Lon=\"1\" Alt=\"0\" Hdg=\"0\"/>"
                 "<Placement Lat=\"2\" Lon=\"2\" Alt=\"0\" Hdg=\"0\"/><Model SimTitle=\"Dock\" StaticSimTitle=\"B\">"
                 "<VDGS DistanceUnit=\"M\" CaptureDistance=\"50\" LateralOffset=\"0\"><DebugTape/>"
                 "<Stop Distance=\"15\" AircraftTypes=\"B737\"/></VDGS></Model></SimObject>");
    EXPECT_EQ(two.objects.Count(), 2);
}

// The simulator's answer to a creation finds its object by request number: the tape and markers of a
// display share none with each other or with any entry of a later file, whatever the world's size.
TEST(PlacementModels, VdgsDebugObjectsTakeRequestNumbersNoOtherEntryTakes)
{
    // Read alone, this display adds four entries: the tape, one marker per stop (15 and 20) and
    // the display.
    const std::string display = SimObjectXml(
        "V", "<Model SimTitle=\"Dock\" StaticSimTitle=\"B\"><VDGS DistanceUnit=\"M\" CaptureDistance=\"50\" "
             "LateralOffset=\"0\"><DebugTape/><Stop Distance=\"15\" AircraftTypes=\"B737\"/>"
             "<Stop Distance=\"20\" AircraftTypes=\"A320\"/></VDGS></Model>");
    std::string plain;
    for (int i = 0; i < 8; ++i) plain += SimObjectXml("P" + std::to_string(i), "<Model SimTitle=\"Cone\"/>");
    // The later file starts where a world of about 128,000 or 256,000 entries has its entries.
    for (const int32_t later : {4, 127999, 128000, 255999, 256000, 1000000}) {
        SCOPED_TRACE(later);
        ReaderRig rig;
        ASSERT_EQ(rig.Read("<VELK>" + display + "</VELK>", 0, "C:\\xml\\First.xml"), 4);
        rig.Read("<VELK>" + plain + "</VELK>", later, "C:\\xml\\Later.xml");
        ASSERT_EQ(rig.objects.Count(), 12);
        std::set<uint32_t> requests;
        // set::insert returns false in .second when the request number is already present, which
        // flags any two entries sharing one.
        for (int32_t i = 0; i < rig.objects.Count(); ++i)
            EXPECT_TRUE(requests.insert(rig.objects.At(i)->GetRequestId()).second)
                << rig.objects.At(i)->GetName() << " shares request " << rig.objects.At(i)->GetRequestId();
    }
}

// The tape and markers of a display whose offset or stop distance reaches off the globe are refused
// with an ERROR; the display itself stays.
TEST(PlacementModels, VdgsDebugObjectsOffTheGlobeAreNotPlaced)
{
    // Each case pushes one debug object off the globe: a lateral offset of 1e300 at the pole moves
    // the tape, and a stop distance of 1e300 moves the marker.
    struct Case {
        const char* what;
        const char* placement;
        const char* lateralOffset;
        const char* distance;
        const char* refused;  // the debug object refused
    };
    const Case cases[] = {
        {"a huge lateral offset at the pole", "<Placement Lat=\"90\" Lon=\"8.5\" Alt=\"0\" Hdg=\"0\"/>", "1e300", "15", "Test:Tape_V"},
        {"a huge stop distance", "<Placement Lat=\"47.5\" Lon=\"8.5\" Alt=\"0\" Hdg=\"90\"/>", "0", "1e300", "Test:Stop_V"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReaderRig rig;
        LogCapture log;
        rig.ReadBody(SimObjectXml("V",
                                  std::string("<Model SimTitle=\"Dock\" StaticSimTitle=\"B\"><VDGS DistanceUnit=\"M\" "
                                              "CaptureDistance=\"50\" LateralOffset=\"") +
                                      c.lateralOffset + "\"><DebugTape/><Stop Distance=\"" + c.distance +
                                      "\" AircraftTypes=\"B737\"/></VDGS></Model>",
                                  c.placement));
        // Every entry that was placed, whatever its kind, must have a finite latitude within ±90
        // and a finite longitude within ±180.
        for (int32_t i = 0; i < rig.objects.Count(); ++i) {
            const SimObject* object = rig.objects.At(i);
            EXPECT_TRUE(std::isfinite(object->GetLatitude()) && std::fabs(object->GetLatitude()) <= 90.0)
                << object->GetName();
            EXPECT_TRUE(std::isfinite(object->GetLongitude()) && std::fabs(object->GetLongitude()) <= 180.0)
                << object->GetName();
        }
        EXPECT_NE(rig.Find("Test:V"), nullptr);
        EXPECT_TRUE(log.Has(std::string("ERROR 'C:\\xml\\Test.file.xml' line 1: VDGS debug object '") + c.refused +
                            "' would stand off the globe; not placed"));
    }
}

// A jetway with a StaticSimTitle splits like a VDGS: the static body first and visible on load,
// the moving model second and hidden. The negative MultiIndex is tested together with an
// InitialState of only three values.
TEST(PlacementModels, JetwayPairMultiIndexAndDoorPoints)
{
    ReaderRig rig;
    rig.ReadBody(SimObjectXml("J", "<Model SimTitle=\"JwMove\" StaticSimTitle=\"JwStatic\">"
                                   "<Jetway MultiIndex=\"-3\" InitialState=\"R;50;R\"/></Model>"));
    ASSERT_EQ(rig.objects.Count(), 1);
    const SimObject* object = rig.objects.At(0);
    ASSERT_EQ(object->GetModelCount(), 2);
    const SimObjectModel* body = object->GetModel(0);
    const SimObjectModel* moving = object->GetModel(1);
    EXPECT_EQ(body->GetSimTitle(), "JwStatic");
    EXPECT_EQ(moving->GetSimTitle(), "JwMove");
    EXPECT_TRUE(object->HasObjectFeature(FeatureJetway));
    EXPECT_TRUE(object->HasObjectFeature(FeatureTriggVisibilityTextMenu));
    EXPECT_TRUE(body->HasFeature(FeatureJetway) && body->HasFeature(FeatureTriggVisibilityTextMenu));
    EXPECT_TRUE(moving->HasFeature(FeatureJetway) && moving->HasFeature(FeatureTriggVisibilityTextMenu));
    EXPECT_TRUE(body->GetTriggVisibility()->IsVisibleOnLoad());
    EXPECT_FALSE(moving->GetTriggVisibility()->IsVisibleOnLoad());
    // MultiIndex "-3" is kept as 3, on the object and on both models' jetway data.
    EXPECT_EQ(object->GetMultiIndex(), 3);
    EXPECT_EQ(body->GetJetway()->GetMultiIndex(), 3);
    EXPECT_EQ(moving->GetJetway()->GetMultiIndex(), 3);
    // Three values are not a count SetDoorPoints takes: it records the count 0 on both models alike.
    EXPECT_EQ(body->GetJetway()->GetRecord().PlacementPointCount, moving->GetJetway()->GetRecord().PlacementPointCount);
}

// Each InitialState field is a number or "R" for a random draw. The test checks how many placement
// points each form records and where its values land.
TEST(PlacementModels, JetwayInitialStateValues)
{
    struct Case {
        const char* state;  // nullptr: attribute absent
        int32_t count;
    };
    // Four R's and an absent attribute both give four points. Five values still give four, "5;R"
    // gives two and "7" gives one.
    const Case cases[] = {{"R;R;R;R", 4}, {nullptr, 4}, {"5;R", 2}, {"R;R;R;R;R", 4}, {"7", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state ? c.state : "(none)");
        ReaderRig rig;
        const std::string attribute = c.state ? std::string(" InitialState=\"") + c.state + "\"" : "";
        rig.ReadBody(SimObjectXml("J", "<Model SimTitle=\"Jw\"><Jetway" + attribute + "/></Model>"));
        ASSERT_EQ(rig.objects.Count(), 1);
        ASSERT_EQ(rig.objects.At(0)->GetModelCount(), 1);
        const JetwayData& record = rig.objects.At(0)->GetModel(0)->GetJetway()->GetRecord();
        EXPECT_EQ(record.PlacementPointCount, c.count);
        if (c.count == 4) {
            // Ranges for the four random draws, slot by slot: 0–15, 40–75, 0–100 and 0–20. Every
            // draw is a whole number.
            const double low[] = {0, 40, 0, 0};
            const double high[] = {15, 75, 100, 20};
            for (int i = 0; i < 4; ++i) {
                EXPECT_GE(record.PlacementPoints[i], low[i]);
                EXPECT_LE(record.PlacementPoints[i], high[i]);
                EXPECT_EQ(record.PlacementPoints[i], std::floor(record.PlacementPoints[i]));
            }
        }
        // "5;R" stores 5 in slot 1 and draws slot 3 within 40–75.
        if (c.count == 2) {
            EXPECT_DOUBLE_EQ(record.PlacementPoints[1], 5.0);
            EXPECT_GE(record.PlacementPoints[3], 40.0);
            EXPECT_LE(record.PlacementPoints[3], 75.0);
        }
        if (c.count == 1) {
            EXPECT_DOUBLE_EQ(record.PlacementPoints[3], 7.0);
        }
    }
}

// The seed source is replaced by a lambda that returns a fixed seed, so two fresh reads must draw
// the same four points.
TEST(PlacementModels, JetwayDrawsFollowTheSeed)
{
    auto read = [](uint32_t seed) {
        ReaderRig rig;
        rig.reader.SetSeedSource([seed] { return seed; });
        rig.ReadBody(SimObjectXml("J", "<Model SimTitle=\"Jw\"><Jetway/></Model>"));
        return rig.objects.At(0)->GetModel(0)->GetJetway()->GetRecord().PlacementPoints;
    };
    EXPECT_EQ(read(7), read(7));
}

// Unlike a VDGS, a jetway without a StaticSimTitle keeps its single model and its jetway feature.
// It gets no visibility text menu, and the notice is logged as INFO with debugMode on.
TEST(PlacementModels, JetwayWithoutStaticTitle)
{
    ReaderRig rig;
    rig.state.debugMode = true;
    LogCapture log;
    rig.ReadBody(SimObjectXml("J", "<Model SimTitle=\"Jw\"><Jetway InitialState=\"1;2;3;4\"/></Model>"));
    const SimObject* object = rig.objects.At(0);
    ASSERT_EQ(object->GetModelCount(), 1);
    EXPECT_TRUE(object->GetModel(0)->HasFeature(FeatureJetway));
    EXPECT_FALSE(object->GetModel(0)->HasFeature(FeatureTriggVisibilityTextMenu));
    EXPECT_FALSE(object->HasObjectFeature(FeatureTriggVisibilityTextMenu));
    EXPECT_EQ(object->GetModel(0)->GetJetway()->GetRecord().PlacementPoints, (std::array<double, 4>{1, 2, 3, 4}));
    EXPECT_TRUE(log.Has("INFO 'C:\\xml\\Test.file.xml' line 1: Jetway SimObject 'J': Model 'Jw' has no StaticSimTitle Attribute defined!"));
}

// A Timer is "period;steps". The period is given in milliseconds, so 100 becomes 0.1. It must be
// exactly two fields, both positive and within int range: 0, negatives, 2147483648 and empty
// fields all leave the timer undefined.
TEST(PlacementModels, TimerForms)
{
    struct Case {
        const char* timer;
        bool defined;
    };
    // Each number by std::stoi's rules: leading white space and a sign may stand before the digits, and
    // what follows them is ignored.
    const Case cases[] = {{"100;4", true},    {"100", false},    {"100;4;1", false}, {"-5;4", false},
                          {"100;0", false},   {"abc;4", false},  {"0;4", false},     {" 100;\t4", true},
                          {"+100;+4", true},  {"100ms;4 steps", true}, {"+-100;4", false}, {"+;4", false},
                          {";4", false},      {"100;", false},   {"2147483648;4", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timer);
        ReaderRig rig;
        rig.ReadBody(SimObjectXml("T", std::string("<Model SimTitle=\"X\" Timer=\"") + c.timer + "\"/>"));
        ASSERT_EQ(rig.objects.Count(), 1);
        // An undefined timer still gives a TimerData object, and IsDefined reports which case
        // applies.
        const TimerData* timer = rig.objects.At(0)->GetModel(0)->GetTimer();
        EXPECT_EQ(timer->IsDefined(), c.defined);
        if (c.defined) {
            EXPECT_DOUBLE_EQ(timer->GetSteps(), 4.0);
            EXPECT_NEAR(timer->GetPeriod(), 0.1, 1e-12);
        }
    }
}

// Tokens are trimmed and accepted in lower case. A group token sets group and lists every code it
// covers, and an unknown token yields the single code 0.
TEST(PlacementModels, AircraftTypeTokens)
{
    EXPECT_EQ(ParseVdgsAircraftType(" b737 ").codes, std::vector<int32_t>{4});
    EXPECT_FALSE(ParseVdgsAircraftType("B737").group);
    EXPECT_EQ(ParseVdgsAircraftType("BOEING_LARGE").codes, (std::vector<int32_t>{5, 6, 7, 8, 9}));
    EXPECT_TRUE(ParseVdgsAircraftType("BOEING_LARGE").group);
    // ALL_ACFT covers 47 codes.
    EXPECT_EQ(ParseVdgsAircraftType("ALL_ACFT").codes.size(), 47u);
    EXPECT_EQ(ParseVdgsAircraftType("ALL_SMALL").codes, (std::vector<int32_t>{12, 13, 14, 15, 2, 4}));
    EXPECT_EQ(ParseVdgsAircraftType("nope").codes, std::vector<int32_t>{0});
}

}  // namespace
