// The picture of the world from above: what is taken from the simulator, where it lands on the picture,
// that the file is well-formed XML whatever the titles hold, and simhost's --map and --map-at.
#include "SimTestSupport.h"

#include "archive/SdxContainer.h"
#include "foundation/Units.h"
#include "simulator/AircraftDoors.h"
#include "simulator/MapPicture.h"
#include "simulator/PlacedNames.h"
#include "tests/scenery/zip_fixture_writer.h"

#include <tinyxml2.h>

#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <numbers>
#include <regex>
#include <set>
#include <sstream>

using namespace simtest;
using simulator::MapItem;
using simulator::MapKind;
using simulator::MapScene;

namespace {

constexpr double kEarthRadiusM = 6378137.0;
constexpr double kLat = 48.1, kLon = 11.5;

// The place eastM and northM metres from (latitude, longitude).
std::pair<double, double> Offset(double latitude, double longitude, double eastM, double northM)
{
    return {latitude + northM / kEarthRadiusM * units::kDegreesPerRadian,
            longitude + eastM / (kEarthRadiusM * std::cos(latitude * units::kRadiansPerDegree)) * units::kDegreesPerRadian};
}

MapItem Item(simulator::ObjectId id, const std::string& title, MapKind kind, double eastM, double northM,
             double headingDeg = 0)
{
    MapItem item;
    item.id = id;
    item.title = title;
    item.kind = kind;
    std::tie(item.latitudeDeg, item.longitudeDeg) = Offset(kLat, kLon, eastM, northM);
    item.headingDeg = headingDeg;
    return item;
}

// One drawn item as the picture holds it.
struct Drawn {
    std::string kind, label, title, shows;
    double x = 0, y = 0;
    int doors = 0;
    int servedDoors = 0;  // of them, marked as reached by a jetway
};

struct Picture {
    bool parsed = false;
    std::string error;
    std::map<std::string, Drawn> items;  // by element id
    std::vector<std::string> ids;        // every id attribute
    int panels = 0, joins = 0;            // joins on the main map
    std::multiset<std::string> close;     // kinds of the items in the close views
    std::vector<std::string> counts;     // the counts line of each panel
    std::string text;                    // every text node, joined
};

void Walk(const tinyxml2::XMLElement* e, Picture& p)
{
    for (; e; e = e->NextSiblingElement()) {
        const std::string name = e->Name();
        const char* id = e->Attribute("id");
        const char* cls = e->Attribute("class");
        const std::string klass = cls ? cls : "";
        if (id) p.ids.push_back(id);
        if (name == "g" && klass == "panel") ++p.panels;
        if (name == "g" && klass == "close-view") {  // drawn again at a larger scale: not the map's list
            for (auto* c = e->FirstChildElement(); c; c = c->NextSiblingElement())
                if (c->Attribute("class") && std::string(c->Attribute("class")).rfind("close-item ", 0) == 0)
                    p.close.insert(std::string(c->Attribute("class")).substr(11));
            continue;
        }
        if (name == "line" && klass == "join") ++p.joins;
        if (name == "text" && id && std::string(id).find("counts") != std::string::npos)
            p.counts.push_back(e->GetText() ? e->GetText() : "");
        if (e->GetText()) p.text += std::string(e->GetText()) + "\n";
        // An item's doors and its label are drawn over every shape, each in a group whose id names the item.
        if (name == "g" && (klass == "doors" || klass == "label-of") && id) {
            const std::string layerId = id;
            const size_t dash = layerId.rfind('-');
            Drawn& d = p.items[layerId.substr(0, layerId.find('-')) + "-item-" + layerId.substr(dash + 1)];
            for (auto* c = e->FirstChildElement(); c; c = c->NextSiblingElement()) {
                const std::string cc = c->Attribute("class") ? c->Attribute("class") : "";
                const char* text = c->GetText() ? c->GetText() : "";
                d.doors += cc == "door" || cc == "door served";
                d.servedDoors += cc == "door served";
                if (cc == "label") d.label = text;
                if (cc == "shows") d.shows = text;
            }
        }
        if (name == "g" && klass.rfind("item ", 0) == 0 && id) {
            Drawn& d = p.items[id];
            d.kind = klass.substr(5);
            const char* transform = e->Attribute("transform");
            EXPECT_TRUE(transform && std::sscanf(transform, "translate(%lf %lf)", &d.x, &d.y) == 2) << id;
            for (auto* c = e->FirstChildElement(); c; c = c->NextSiblingElement()) {
                const std::string cname = c->Name();
                const char* ccls = c->Attribute("class");
                const char* text = c->GetText() ? c->GetText() : "";
                if (cname == "title") d.title = text;
                if (cname == "text" && ccls && std::string(ccls) == "label") d.label = text;
                if (cname == "text" && ccls && std::string(ccls) == "shows") d.shows = text;
                if (cname == "g")
                    for (auto* s = c->FirstChildElement(); s; s = s->NextSiblingElement()) {
                        const std::string sc = s->Attribute("class") ? s->Attribute("class") : "";
                        d.doors += sc == "door" || sc == "door served";
                        d.servedDoors += sc == "door served";
                    }
            }
        }
        Walk(e->FirstChildElement(), p);
    }
}

Picture Parse(const std::string& svg)
{
    Picture p;
    tinyxml2::XMLDocument doc;
    p.parsed = doc.Parse(svg.c_str(), svg.size()) == tinyxml2::XML_SUCCESS;
    if (!p.parsed) {
        p.error = doc.ErrorStr() ? doc.ErrorStr() : "?";
        return p;
    }
    const tinyxml2::XMLElement* root = doc.RootElement();
    EXPECT_STREQ(root->Name(), "svg");
    EXPECT_STREQ(root->Attribute("xmlns"), "http://www.w3.org/2000/svg");
    Walk(root, p);
    return p;
}

std::string Slurp(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(MapPicture, TitlesNameTheKindOfObject)
{
    const std::pair<const char*, MapKind> cases[] = {
        {"Quorvath_VELK_JetwayA", MapKind::Jetway},        {"Quorvath_VELK_JetwayA_Static", MapKind::Jetway},
        {"Quorvath_VELK_JetwayA_Head", MapKind::JetwayPart}, {"Demo Jetway Bridge", MapKind::JetwayPart},
        {"Quorvath_VELK_VDGS_Std_M", MapKind::Vdgs},        {"Docking Guidance B3", MapKind::Vdgs},
        {"Quorvath_VELK_GateNumberBox", MapKind::GateNumber}, {"Gate Number A1", MapKind::GateNumber},
        {"Quorvath_VELK_GPU", MapKind::Object},             {"", MapKind::Object},
    };
    for (const auto& [title, kind] : cases) {
        SCOPED_TRACE(title);
        EXPECT_EQ(simulator::MapKindOfTitle(title), kind);
    }
}

// A small world in the simulator: the user aircraft, an AI aircraft, a jetway with its head, a guidance
// display, a gate number box, a truck with markup in its title, a floodlight across the apron and an object
// far away.
TEST(MapPicture, SmallWorldTakenFromTheSimulatorAndDrawn)
{
    simulator::Simulator sim;
    sim.ServeInProcess();
    HANDLE client = OpenClient("Scenery");
    ASSERT_TRUE(client);
    sim.SetUserPosition(kLat, kLon, 1650, 0, 0, 0);
    sim.SetText(0, "TITLE", "Airbus A320");

    simulator::AiAircraft ai;
    ai.title = "Boeing 737-800";
    std::tie(ai.latitude, ai.longitude) = Offset(kLat, kLon, -60, 0);
    ai.headingDegrees = 180;
    const auto aiId = sim.AddAiAircraft(ai);

    const std::string truck = "Fuel <Truck> & \"Co\" 'A'";
    struct Creation {
        std::string title;
        double eastM, northM, headingDeg;
    };
    const Creation creations[] = {
        {"Quorvath_VELK_JetwayA", -20, 40, 180},    {"Quorvath_VELK_JetwayA_Head", -8, 22, 135},
        {"Quorvath_VELK_VDGS_Std_M", 0, 60, 180},   {"Quorvath_VELK_GateNumberBox", -22, 44, 180},
        {truck, 50, 0, 90},                          {"Far Away Hangar", 9000, 0, 0},
        {"Apron Floodlight", 0, -200, 0},
    };
    std::map<std::string, DWORD> ids;
    DWORD request = 1;
    for (const Creation& c : creations) {
        const auto [lat, lon] = Offset(kLat, kLon, c.eastM, c.northM);
        SIMCONNECT_DATA_INITPOSITION pos{lat, lon, 1650, 0, 0, c.headingDeg, 1, 0};
        ASSERT_EQ(SimConnect_AICreateSimulatedObject(client, c.title.c_str(), pos, request++), S_OK);
        auto assigned = OfKind<SIMCONNECT_RECV_ASSIGNED_OBJECT_ID>(Drain(client), SIMCONNECT_RECV_ID_ASSIGNED_OBJECT_ID);
        ASSERT_EQ(assigned.size(), 1u) << c.title;
        ids[c.title] = assigned[0].dwObjectID;
    }
    // The guidance display's reading: 12.5 m to the stop.
    ASSERT_TRUE(sim.SetNumber(ids["Quorvath_VELK_VDGS_Std_M"], "VELOCITY WORLD X", "Number", 12.5));
    sim.Advance(1500);

    const MapScene scene = simulator::CaptureMap(sim);
    EXPECT_DOUBLE_EQ(scene.seconds, static_cast<double>(sim.NowMs()) / 1000.0);
    ASSERT_EQ(scene.items.size(), 9u);
    std::map<std::string, MapKind> kinds;
    for (const MapItem& item : scene.items) kinds[item.title] = item.kind;
    EXPECT_EQ(kinds["Airbus A320"], MapKind::UserAircraft);
    EXPECT_EQ(kinds["Boeing 737-800"], MapKind::AiAircraft);
    EXPECT_EQ(kinds["Quorvath_VELK_JetwayA"], MapKind::Jetway);
    EXPECT_EQ(kinds["Quorvath_VELK_JetwayA_Head"], MapKind::JetwayPart);
    EXPECT_EQ(kinds["Quorvath_VELK_VDGS_Std_M"], MapKind::Vdgs);
    EXPECT_EQ(kinds["Quorvath_VELK_GateNumberBox"], MapKind::GateNumber);
    EXPECT_EQ(kinds[truck], MapKind::Object);

    const std::string svg = simulator::DrawMap({scene});
    const Picture p = Parse(svg);
    ASSERT_TRUE(p.parsed) << p.error;
    EXPECT_EQ(p.panels, 1);
    // One element per object and aircraft within reach, labelled with its title; the far one left out.
    ASSERT_EQ(p.items.size(), 8u);
    const std::string user = "p0-item-" + std::to_string(sim.UserAircraftId());
    const std::pair<std::string, std::string> expected[] = {
        {user, "user-aircraft"},
        {"p0-item-" + std::to_string(aiId), "ai-aircraft"},
        {"p0-item-" + std::to_string(ids["Quorvath_VELK_JetwayA"]), "jetway"},
        {"p0-item-" + std::to_string(ids["Quorvath_VELK_JetwayA_Head"]), "jetway-part"},
        {"p0-item-" + std::to_string(ids["Quorvath_VELK_VDGS_Std_M"]), "vdgs"},
        {"p0-item-" + std::to_string(ids["Quorvath_VELK_GateNumberBox"]), "gate-number"},
        {"p0-item-" + std::to_string(ids[truck]), "object"},
    };
    for (const auto& [id, kind] : expected) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(p.items.count(id));
        EXPECT_EQ(p.items.at(id).kind, kind);
    }
    EXPECT_EQ(p.items.at(user).label, "Airbus A320");
    const Drawn& drawnTruck = p.items.at("p0-item-" + std::to_string(ids[truck]));
    EXPECT_EQ(drawnTruck.label, truck);  // escaped in the file, the same text once read
    EXPECT_EQ(drawnTruck.title, truck);
    EXPECT_EQ(p.items.at("p0-item-" + std::to_string(ids["Quorvath_VELK_VDGS_Std_M"])).shows, "distance 12.5 m");
    EXPECT_EQ(p.joins, 1);  // the head joined to its jetway
    // The close view around the user aircraft: what lies within 60 m of it, the far side of the apron not.
    EXPECT_EQ(p.close, (std::multiset<std::string>{"user-aircraft", "ai-aircraft", "jetway", "jetway-part", "vdgs",
                                                   "gate-number", "object"}));
    ASSERT_EQ(p.counts.size(), 1u);
    EXPECT_NE(p.counts[0].find("1 farther than 3000 m left out"), std::string::npos) << p.counts[0];

    // East is right, north is up.
    const Drawn& u = p.items.at(user);
    EXPECT_GT(drawnTruck.x, u.x + 10);
    EXPECT_NEAR(drawnTruck.y, u.y, 0.5);
    const Drawn& vdgs = p.items.at("p0-item-" + std::to_string(ids["Quorvath_VELK_VDGS_Std_M"]));
    EXPECT_LT(vdgs.y, u.y - 10);
    EXPECT_NEAR(vdgs.x, u.x, 0.5);

    // The same world gives the same file.
    EXPECT_EQ(simulator::DrawMap({simulator::CaptureMap(sim)}), svg);
    SimConnect_Close(client);
}

// Offsets of 100 m in every direction, and across the date line, land where a map reader expects them.
TEST(MapPicture, DirectionsOnThePicture)
{
    struct Case {
        const char* name;
        double eastM, northM;
        int sx, sy;  // expected sign of the picture's x and y difference (y grows downwards)
    } cases[] = {
        {"north", 0, 100, 0, -1}, {"south", 0, -100, 0, 1}, {"east", 100, 0, 1, 0},
        {"west", -100, 0, -1, 0}, {"north-east", 70, 70, 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MapScene scene;
        scene.items = {Item(1, "User", MapKind::UserAircraft, 0, 0), Item(2, "Thing", MapKind::Object, c.eastM, c.northM)};
        const Picture p = Parse(simulator::DrawMap({scene}));
        ASSERT_TRUE(p.parsed) << p.error;
        ASSERT_EQ(p.items.size(), 2u);
        const double dx = p.items.at("p0-item-2").x - p.items.at("p0-item-1").x;
        const double dy = p.items.at("p0-item-2").y - p.items.at("p0-item-1").y;
        auto sign = [](double v) { return std::fabs(v) < 0.5 ? 0 : v > 0 ? 1 : -1; };
        EXPECT_EQ(sign(dx), c.sx) << dx;
        EXPECT_EQ(sign(dy), c.sy) << dy;
        // One scale for both axes.
        if (c.sx && c.sy) {
            EXPECT_NEAR(std::fabs(dx), std::fabs(dy), 1.0);
        }
    }

    // 0.0014 degrees (about 150 m) across the date line, east and west of the aircraft.
    for (const double east : {1.0, -1.0}) {
        SCOPED_TRACE(east);
        MapScene scene;
        MapItem user = Item(1, "User", MapKind::UserAircraft, 0, 0);
        user.latitudeDeg = 10;
        user.longitudeDeg = east * 179.9993;
        MapItem beyond = Item(2, "Beyond", MapKind::Object, 0, 0);
        beyond.latitudeDeg = 10;
        beyond.longitudeDeg = -east * 179.9993;
        scene.items = {user, beyond};
        const Picture p = Parse(simulator::DrawMap({scene}));
        ASSERT_EQ(p.items.size(), 2u);
        const double dx = p.items.at("p0-item-2").x - p.items.at("p0-item-1").x;
        EXPECT_GT(east * dx, 10);
        EXPECT_LT(east * dx, 800);
    }
}

TEST(MapPicture, TextIsEscapedForXml)
{
    const std::pair<std::string, std::string> cases[] = {
        {"<a & b>", "&lt;a &amp; b&gt;"},
        {"say \"hi\" 'there'", "say &quot;hi&quot; &apos;there&apos;"},
        {"bell\x07 tab\t", "bell? tab\t"},
        {"Z\xc3\xbcrich \xe2\x86\x92 gate", "Z\xc3\xbcrich \xe2\x86\x92 gate"},  // kept whole
        {"bad \xff byte", "bad ? byte"},
        {"cut \xc3", "cut ?"},
        {"overlong \xc0\xaf", "overlong ??"},
        {"surrogate \xed\xa0\x80", "surrogate ???"},
    };
    for (const auto& [in, out] : cases) {
        SCOPED_TRACE(out);
        EXPECT_EQ(simulator::XmlEscape(in), out);
    }

    // Every such title in one picture: still well-formed, and each reads back as its escaped text.
    MapScene scene;
    scene.items.push_back(Item(1, "User </text><evil/>", MapKind::UserAircraft, 0, 0));
    simulator::ObjectId id = 2;
    for (const auto& [in, out] : cases) {
        scene.items.push_back(Item(id, in, MapKind::Object, 10.0 * id, 0));
        ++id;
    }
    scene.items[1].text = "shows <&>";
    const Picture p = Parse(simulator::DrawMap({scene}));
    ASSERT_TRUE(p.parsed) << p.error;
    EXPECT_EQ(p.items.at("p0-item-1").label, "User </text><evil/>");
    EXPECT_EQ(p.items.at("p0-item-2").label, "<a & b>");
    EXPECT_EQ(p.items.at("p0-item-2").shows, "shows <&>");
    EXPECT_EQ(p.items.at("p0-item-4").title, "bell? tab\t");
}

TEST(MapPicture, EmptyWorldGivesAValidPicture)
{
    // Nothing at all, a scene without items, and a fresh simulator whose aircraft has no place yet.
    simulator::Simulator sim;
    const MapScene fresh = simulator::CaptureMap(sim);
    EXPECT_TRUE(fresh.items.empty());
    EXPECT_EQ(fresh.unplaced, 1);
    for (const auto& scenes : {std::vector<MapScene>{}, std::vector<MapScene>{MapScene{}}, std::vector{fresh}}) {
        const Picture p = Parse(simulator::DrawMap(scenes));
        ASSERT_TRUE(p.parsed) << p.error;
        EXPECT_EQ(p.panels, 1);
        EXPECT_TRUE(p.items.empty());
        EXPECT_NE(p.text.find("nothing to draw"), std::string::npos);
    }
    EXPECT_NE(Parse(simulator::DrawMap({fresh})).counts[0].find("1 without a place left out"), std::string::npos);

    // Places that are not numbers are left out as well, and a heading that is not one draws as north.
    MapScene odd;
    odd.items = {Item(1, "User", MapKind::UserAircraft, 0, 0, NAN), Item(2, "Lost", MapKind::Object, 0, 0),
                 Item(3, "Beyond the pole", MapKind::Object, 0, 0)};
    odd.items[1].longitudeDeg = NAN;
    odd.items[2].latitudeDeg = 95;
    const Picture p = Parse(simulator::DrawMap({odd}));
    ASSERT_TRUE(p.parsed) << p.error;
    EXPECT_EQ(p.items.size(), 1u);
    EXPECT_EQ(p.text.find("nan"), std::string::npos);
    EXPECT_NE(p.counts[0].find("2 without a place left out"), std::string::npos) << p.counts[0];
}

TEST(MapPicture, OnePanelPerTimeWithUniqueIds)
{
    std::vector<MapScene> scenes(3);
    for (size_t i = 0; i < scenes.size(); ++i) {
        scenes[i].seconds = 10.0 * static_cast<double>(i);
        scenes[i].items = {Item(1, "User", MapKind::UserAircraft, 0, 0),
                           Item(7, "Jetway", MapKind::Jetway, 30, 10.0 * static_cast<double>(i))};
    }
    const Picture p = Parse(simulator::DrawMap(scenes));
    ASSERT_TRUE(p.parsed) << p.error;
    EXPECT_EQ(p.panels, 3);
    EXPECT_EQ(p.items.size(), 6u);
    EXPECT_EQ(std::set<std::string>(p.ids.begin(), p.ids.end()).size(), p.ids.size());
    EXPECT_NE(p.text.find("World at 20.000 s"), std::string::npos);
}

TEST(MapPicture, DoorsMarkedWhereKnown)
{
    MapScene scene;
    scene.items = {Item(1, "User", MapKind::UserAircraft, 0, 0, 90), Item(2, "AI", MapKind::AiAircraft, 0, 80)};
    scene.items[0].doors = {{"L1", 14, -2}, {"L2", -10, -2}, {"broken", NAN, 0}};
    // A jetway's head at door L1 (heading 90: forward is east, left is north).
    scene.items.push_back(Item(3, "Jetway Head", MapKind::JetwayPart, 14, 2));
    const std::string svg = simulator::DrawMap({scene});
    const Picture p = Parse(svg);
    ASSERT_TRUE(p.parsed) << p.error;
    EXPECT_EQ(p.items.at("p0-item-1").doors, 2);
    EXPECT_EQ(p.items.at("p0-item-1").servedDoors, 1);
    EXPECT_EQ(p.items.at("p0-item-2").doors, 0);
    // The close view names the doors it draws.
    for (const char* name : {"L1", "L2"})
        EXPECT_NE(svg.find(std::string(">") + name + "</text>"), std::string::npos) << name;
    EXPECT_NE(svg.find("class=\"door-name\""), std::string::npos);
}

// Where in document order the shapes and the marks of a picture come, in its main map and in its close
// view: a mark (a door, a door's name, a label, what an object shows, a leader, a key number) drawn before
// a shape may be hidden under it.
struct DrawOrder {
    int lastShape = -1, firstMark = -1, marks = 0, servedDoors = 0;
    int lastLeader = -1, firstText = -1;  // a leader drawn after a label's text may cross it
};

void Order(const tinyxml2::XMLElement* e, const std::string& view, int& index, std::map<std::string, DrawOrder>& order)
{
    static const std::set<std::string> kShapes = {"shape", "heading", "join"};
    static const std::set<std::string> kMarks = {"door",  "door served", "door-name", "label",
                                                 "shows", "leader",      "key-number"};
    for (; e; e = e->NextSiblingElement()) {
        const int at = index++;
        const std::string klass = e->Attribute("class") ? e->Attribute("class") : "";
        const std::string in = std::string(e->Name()) == "g" && (klass == "map" || klass == "close-view") ? klass : view;
        if (!in.empty()) {
            DrawOrder& o = order[in];
            if (kShapes.count(klass)) o.lastShape = at;
            if (kMarks.count(klass)) {
                if (o.firstMark < 0) o.firstMark = at;
                ++o.marks;
            }
            o.servedDoors += klass == "door served";
            if (klass == "leader") o.lastLeader = at;
            if ((klass == "label" || klass == "shows" || klass == "key-number") && o.firstText < 0) o.firstText = at;
        }
        Order(e->FirstChildElement(), in, index, order);
    }
}

// The doors, their marks and names, the labels and the key numbers are drawn over every shape: a jetway's
// head docked at a door hides neither the door's mark nor its name, on the map or in the close view, and
// no object hides a label; nor does the leader of another label cross one.
TEST(MapPicture, DoorsAndLabelsDrawnOverTheShapes)
{
    struct Row {
        const char* name;
        bool crowd;        // eighty cones on the aircraft, most of them numbered in the key
        int servedClose;   // doors marked as reached in the close view (the user aircraft's)
    };
    const Row rows[] = {{"a head docked at each aircraft's front door", false, 1},
                        {"objects crowding the aircraft", true, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MapScene scene;
        scene.items = {Item(1, "User", MapKind::UserAircraft, 0, 0, 90), Item(2, "AI", MapKind::AiAircraft, 0, 150)};
        scene.items[0].doors = {{"L1", 14, -2}, {"L2", -10, -2}};
        scene.items[1].doors = {{"1L", 10, -1.5}};
        if (row.crowd) {
            for (int i = 0; i < 80; ++i)
                scene.items.push_back(Item(static_cast<simulator::ObjectId>(10 + i), "Cone " + std::to_string(i),
                                           MapKind::Object, 0.01 * i, 0));
        } else {
            // Heading 90: forward is east, left is north. The AI aircraft, beyond the close view, heads north:
            // its left is west.
            scene.items.push_back(Item(3, "Jetway", MapKind::Jetway, 14, 20));
            scene.items.push_back(Item(4, "Jetway Head", MapKind::JetwayPart, 14, 2));
            scene.items.push_back(Item(5, "Jetway 2", MapKind::Jetway, -20, 160));
            scene.items.push_back(Item(6, "Jetway 2 Head", MapKind::JetwayPart, -1.5, 160));
        }
        const std::string svg = simulator::DrawMap({scene});
        tinyxml2::XMLDocument doc;
        ASSERT_EQ(doc.Parse(svg.c_str(), svg.size()), tinyxml2::XML_SUCCESS);
        std::map<std::string, DrawOrder> order;
        int index = 0;
        Order(doc.RootElement(), "", index, order);
        for (const char* view : {"map", "close-view"}) {
            SCOPED_TRACE(view);
            const DrawOrder& o = order[view];
            EXPECT_GT(o.marks, 0);
            EXPECT_GE(o.lastShape, 0);
            EXPECT_LT(o.lastShape, o.firstMark);
        }
        if (row.crowd) {
            EXPECT_GE(order["map"].lastLeader, 0);  // labels moved off their places
        }
        EXPECT_LT(order["map"].lastLeader, order["map"].firstText);
        EXPECT_EQ(order["map"].servedDoors, row.crowd ? 0 : 2);
        EXPECT_EQ(order["close-view"].servedDoors, row.servedClose);
        const Picture p = Parse(svg);
        ASSERT_TRUE(p.parsed) << p.error;
        EXPECT_EQ(p.items.at("p0-item-1").doors, 2);
        EXPECT_EQ(p.items.at("p0-item-2").doors, 1);
        EXPECT_EQ(p.items.at("p0-item-1").label, "User");
    }
}

// ---- where the labels go ----

// The world of ./velk demo at the times of its three pictures, as simhost took it for them.
std::vector<MapScene> DemoScenes()
{
    static const std::map<std::string, MapKind> kinds = {
        {"user-aircraft", MapKind::UserAircraft}, {"ai-aircraft", MapKind::AiAircraft}, {"jetway", MapKind::Jetway},
        {"jetway-part", MapKind::JetwayPart},     {"vdgs", MapKind::Vdgs},              {"gate-number", MapKind::GateNumber},
        {"object", MapKind::Object}};
    std::ifstream in(std::string(VELK_TEST_SOURCE_DIR) + "/fixtures/demo_map_scenes.tsv");
    std::vector<MapScene> scenes;
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        for (size_t at = 0; at <= line.size();) {
            const size_t tab = std::min(line.find('\t', at), line.size());
            f.push_back(line.substr(at, tab - at));
            at = tab + 1;
        }
        if (f[0] == "scene") {
            scenes.emplace_back().seconds = std::stod(f.at(1));
        } else if (f[0] == "item" && !scenes.empty() && f.size() == 9) {
            MapItem item;
            item.id = static_cast<simulator::ObjectId>(std::stoul(f[1]));
            item.kind = kinds.at(f[2]);
            item.latitudeDeg = std::stod(f[3]);
            item.longitudeDeg = std::stod(f[4]);
            item.headingDeg = std::stod(f[5]);
            item.title = f[6];
            item.label = f[7];
            item.text = f[8];
            scenes.back().items.push_back(item);
        } else if (f[0] == "door" && !scenes.empty() && !scenes.back().items.empty() && f.size() == 4) {
            scenes.back().items.back().doors.push_back({f[1], std::stod(f[2]), std::stod(f[3])});
        }
    }
    return scenes;
}

// The test's own geometry: whether a shape (an outline, or a line through its points) meets a box.
bool ShapeMeets(const simulator::MapShape& shape, const simulator::MapBox& box)
{
    using simulator::MapPoint;
    auto inBox = [&](const MapPoint& p) { return p.x > box.x0 && p.x < box.x1 && p.y > box.y0 && p.y < box.y1; };
    auto side = [](const MapPoint& o, const MapPoint& p, const MapPoint& q) {
        return (p.x - o.x) * (q.y - o.y) - (p.y - o.y) * (q.x - o.x);
    };
    auto cross = [&](const MapPoint& a, const MapPoint& b, const MapPoint& c, const MapPoint& d) {
        return (side(c, d, a) > 0) != (side(c, d, b) > 0) && (side(a, b, c) > 0) != (side(a, b, d) > 0);
    };
    const std::vector<MapPoint>& p = shape.points;
    const MapPoint corners[] = {{box.x0, box.y0}, {box.x1, box.y0}, {box.x1, box.y1}, {box.x0, box.y1}};
    const size_t edges = shape.closed ? p.size() : p.size() - 1;
    for (size_t i = 0; i < p.size(); ++i) {
        if (inBox(p[i])) return true;
        if (i < edges)
            for (int k = 0; k < 4; ++k)
                if (cross(p[i], p[(i + 1) % p.size()], corners[k], corners[(k + 1) % 4])) return true;
    }
    if (!shape.closed) return false;
    bool inside = false;  // the box's centre within the outline
    const MapPoint c{(box.x0 + box.x1) / 2, (box.y0 + box.y1) / 2};
    for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++)
        if ((p[i].y > c.y) != (p[j].y > c.y) && c.x < p[i].x + (c.y - p[i].y) * (p[j].x - p[i].x) / (p[j].y - p[i].y))
            inside = !inside;
    return inside;
}

// What each label of a panel lies over: a shape of the same view (aircraft outline, door mark, marker, join,
// door name) or another label; empty when every label stands clear.
std::vector<std::string> LabelsOverSomething(const simulator::MapLayout& layout)
{
    static const char* const roles[] = {"shape", "door mark", "door name", "join", "scale bar or north arrow"};
    std::vector<std::string> found;
    for (size_t i = 0; i < layout.labels.size(); ++i) {
        const simulator::MapLabel& label = layout.labels[i];
        const std::string which = "label '" + label.text + "'" + (label.closeView ? " in the close view" : "");
        for (const simulator::MapShape& shape : layout.shapes)
            if (shape.closeView == label.closeView && ShapeMeets(shape, label.box))
                found.push_back(which + " over the " + roles[static_cast<int>(shape.role)] + " of item " +
                                std::to_string(shape.id));
        for (size_t k = 0; k < i; ++k)
            if (layout.labels[k].closeView == label.closeView && layout.labels[k].box.Overlaps(label.box))
                found.push_back(which + " over label '" + layout.labels[k].text + "'");
    }
    return found;
}

// How far a label's box lies from its object's place.
double Distance(const simulator::MapLabel& label)
{
    const double dx = std::max({label.box.x0 - label.object.x, 0.0, label.object.x - label.box.x1});
    const double dy = std::max({label.box.y0 - label.object.y, 0.0, label.object.y - label.box.y1});
    return std::hypot(dx, dy);
}

// How far the shapes of a label's object reach from its place, in the label's view.
double Reach(const simulator::MapLayout& layout, const simulator::MapLabel& label)
{
    double reach = 0;
    for (const simulator::MapShape& shape : layout.shapes)
        if (shape.id == label.id && shape.closeView == label.closeView && shape.role == simulator::MapShapeRole::Item)
            for (const simulator::MapPoint& p : shape.points)
                reach = std::max(reach, std::hypot(p.x - label.object.x, p.y - label.object.y));
    return reach;
}

// A label without a leader stands beside its object: within a few pixels of the reach of its shapes.
constexpr double kBesidePx = 10;

// The labels of ./velk demo's three pictures: none on the maps or in the close views lies over an aircraft,
// a door's mark, any other shape or another label; every label of a map finds room on it, those it moves
// off their objects are led back to them; each close view names the jetways and displays it shows.
TEST(MapLabels, TheDemosPicturesKeepTheirLabelsClear)
{
    const std::vector<MapScene> scenes = DemoScenes();
    ASSERT_EQ(scenes.size(), 3u);
    const std::vector<simulator::MapLayout> layouts = simulator::LayOutMap(scenes);
    ASSERT_EQ(layouts.size(), 3u);
    // What the close views show at each time: the user aircraft at B22 with its jetways and display.
    const std::set<std::string> closeLabels = {"B22 Jetway Front", "B22 Jetway Rear", "B22 display"};
    for (size_t i = 0; i < scenes.size(); ++i) {
        SCOPED_TRACE("at " + std::to_string(scenes[i].seconds) + " s");
        const simulator::MapLayout& layout = layouts[i];
        EXPECT_EQ(LabelsOverSomething(layout), std::vector<std::string>{});
        size_t aircraft = 0, doors = 0, mapLabels = 0;
        for (const simulator::MapShape& shape : layout.shapes) {
            aircraft += shape.role == simulator::MapShapeRole::Item &&
                        (shape.kind == MapKind::UserAircraft || shape.kind == MapKind::AiAircraft);
            doors += shape.role == simulator::MapShapeRole::Door;
        }
        EXPECT_GE(aircraft, 2u);  // the user aircraft on the map and in the close view
        EXPECT_GE(doors, 10u);
        std::set<std::string> close;
        for (const simulator::MapLabel& label : layout.labels) {
            SCOPED_TRACE(label.text);
            EXPECT_FALSE(label.keyNumber);
            mapLabels += !label.closeView;
            if (label.closeView) close.insert(label.text);
            if (!label.leader) {
                EXPECT_LE(Distance(label), Reach(layout, label) + kBesidePx);
            }
        }
        EXPECT_EQ(mapLabels, scenes[i].items.size());  // all within reach of the map
        EXPECT_EQ(close, closeLabels);
    }
}

// The places the demo's picture went wrong, each in a small world of its own: a jetway whose label ran
// across the aircraft beside it (over a door's mark), one behind the aircraft's tail, an AI aircraft
// whose title ran over a jetway, a head docked at a door; and a jetway among what it carries, a crowd at
// the scale bar. No label lies over an aircraft, a door's mark, a jetway, another label, the scale bar or
// the north arrow; one moved off its object is led back to it by a line from the object's edge to the
// label's box, and the picture draws each label where the layout says.
TEST(MapLabels, LabelsStandClearOfAircraftDoorsAndJetways)
{
    struct Row {
        const char* name;
        std::vector<MapItem> others;  // beside the user aircraft at the centre, heading north
    };
    const Row rows[] = {
        {"a jetway beside the nose", {Item(2, "B23 Jetway Upper", MapKind::Jetway, -12, 12, 200)}},
        {"a jetway behind the tail", {Item(2, "B22 Jetway Front", MapKind::Jetway, -14, -22, 160)}},
        {"an AI aircraft beside a jetway",
         {Item(2, "Quorvath AI CRJ-700 Velkair Regional", MapKind::AiAircraft, -45, 10),
          Item(3, "B21 Jetway", MapKind::Jetway, -25, 14, 200)}},
        {"a head docked at the rear door",
         {Item(2, "B22 Jetway Rear", MapKind::Jetway, -25, -20, 160),
          Item(3, "B22 Jetway Rear head", MapKind::JetwayPart, -1.6, -13.1, 90),
          Item(4, "B22 display", MapKind::Vdgs, 0, 40, 180)}},
        {"a jetway crowded by what it carries, at the nose",
         {Item(2, "B23 Jetway Upper", MapKind::Jetway, -9, 14, 200),
          Item(3, "B23 Jetway Upper bridge", MapKind::JetwayPart, -8.5, 14, 200),
          Item(4, "B23 gate number", MapKind::GateNumber, -9, 14.5, 200),
          Item(5, "B23 Jetway Upper head", MapKind::JetwayPart, -3, 13, 90),
          Item(6, "B23 Jetway Upper wheels", MapKind::JetwayPart, -9.5, 13.5, 200),
          Item(7, "Ground Power", MapKind::Object, -8, 13, 0)}},
        {"a crowd at the scale bar, a mast at the north arrow",
         {Item(2, "Mast", MapKind::Object, 300, 300), Item(3, "Cone 1", MapKind::Object, -300, -300),
          Item(4, "Cone 2", MapKind::Object, -299, -300), Item(5, "Cone 3", MapKind::Object, -300, -299),
          Item(6, "Cone 4", MapKind::Object, -301, -300), Item(7, "Cone 5", MapKind::Object, -300, -301),
          Item(8, "Cone 6", MapKind::Object, -299, -299), Item(9, "Cone 7", MapKind::Object, -301, -301)}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MapScene scene;
        scene.items = {Item(1, "Quorvath A320-214 Velkair", MapKind::UserAircraft, 0, 0)};
        scene.items[0].doors = {{"1L", 12.95, -1.89}, {"1R", 12.95, 1.89}, {"2L", -13.1, -1.65}, {"2R", -13.1, 1.65}};
        scene.items.insert(scene.items.end(), row.others.begin(), row.others.end());
        const std::vector<simulator::MapLayout> layouts = simulator::LayOutMap({scene});
        ASSERT_EQ(layouts.size(), 1u);
        const simulator::MapLayout& layout = layouts[0];
        EXPECT_EQ(LabelsOverSomething(layout), std::vector<std::string>{});
        // Every item labelled on the map; the close view labels its jetways and displays.
        std::multiset<std::string> map, close, expectedClose;
        for (const simulator::MapLabel& label : layout.labels) (label.closeView ? close : map).insert(label.text);
        std::multiset<std::string> expectedMap;
        for (const MapItem& item : scene.items) {
            expectedMap.insert(item.title);
            if (item.kind == MapKind::Jetway || item.kind == MapKind::Vdgs) expectedClose.insert(item.title);
        }
        EXPECT_EQ(map, expectedMap);
        EXPECT_EQ(close, expectedClose);

        // The leaders and the labels as drawn.
        const std::string svg = simulator::DrawMap({scene});
        std::vector<std::array<double, 4>> leaders;
        static const std::regex leader(R"re(class="leader" x1="([-\d.]+)" y1="([-\d.]+)" x2="([-\d.]+)" y2="([-\d.]+)")re");
        for (auto it = std::sregex_iterator(svg.begin(), svg.end(), leader); it != std::sregex_iterator(); ++it)
            leaders.push_back({std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4])});
        size_t led = 0;
        for (const simulator::MapLabel& label : layout.labels) {
            SCOPED_TRACE(label.text + (label.closeView ? " (close view)" : ""));
            const simulator::MapBox& b = label.box;
            if (!label.leader) {
                EXPECT_LE(Distance(label), Reach(layout, label) + kBesidePx);
                continue;
            }
            ++led;
            // A leader from near the object to a point on the label's edge.
            const bool found = std::any_of(leaders.begin(), leaders.end(), [&](const std::array<double, 4>& l) {
                const bool onEdge = l[2] >= b.x0 - 0.01 && l[2] <= b.x1 + 0.01 && l[3] >= b.y0 - 0.01 &&
                                    l[3] <= b.y1 + 0.01 &&
                                    (std::fabs(l[2] - b.x0) < 0.01 || std::fabs(l[2] - b.x1) < 0.01 ||
                                     std::fabs(l[3] - b.y0) < 0.01 || std::fabs(l[3] - b.y1) < 0.01);
                return onEdge && std::hypot(l[0] - label.object.x, l[1] - label.object.y) <= Reach(layout, label);
            });
            EXPECT_TRUE(found);
        }
        EXPECT_EQ(leaders.size(), led);
        // Each label's text starts at its box, where the layout says (its group stands at the object's place).
        static const std::regex text(
            R"re(<g class="label-of"[^>]* transform="translate\(([-\d.]+) ([-\d.]+)\)"><text class="label" x="([-\d.]+)" y="([-\d.]+)">([^<]*)<)re");
        size_t drawn = 0;
        for (auto it = std::sregex_iterator(svg.begin(), svg.end(), text); it != std::sregex_iterator();
             ++it, ++drawn) {
            const double x = std::stod((*it)[1]) + std::stod((*it)[3]), y = std::stod((*it)[2]) + std::stod((*it)[4]);
            ASSERT_LT(drawn, layout.labels.size());
            const simulator::MapLabel& label = layout.labels[drawn];
            EXPECT_EQ((*it)[5].str(), label.text);
            EXPECT_NEAR(x, label.box.x0 + 1, 0.01) << label.text;
            EXPECT_LT(label.box.y0, y);
            EXPECT_GT(label.box.y1, y);
        }
        EXPECT_EQ(drawn, layout.labels.size());
        // No label on the scale bar (its text above it) of the map or of the close view.
        static const std::regex scale(R"re(<g class="scale" transform="translate\(([-\d.]+) ([-\d.]+)\)"><path d="M0,-6 V0 H([\d.]+))re");
        std::vector<simulator::MapBox> bars;
        for (auto it = std::sregex_iterator(svg.begin(), svg.end(), scale); it != std::sregex_iterator(); ++it) {
            const double x = std::stod((*it)[1]), y = std::stod((*it)[2]);
            bars.push_back({x, y - 20, x + std::stod((*it)[3]), y});
        }
        ASSERT_EQ(bars.size(), 2u);
        // Nor on the north arrow (its "N" below it).
        static const std::regex north(R"re(<g class="north" transform="translate\(([-\d.]+) ([-\d.]+)\)")re");
        std::smatch arrow;
        ASSERT_TRUE(std::regex_search(svg, arrow, north));
        const double nx = std::stod(arrow[1]), ny = std::stod(arrow[2]);
        for (const simulator::MapLabel& label : layout.labels) {
            EXPECT_FALSE(label.box.Overlaps(bars[label.closeView ? 1 : 0])) << label.text;
            EXPECT_TRUE(label.closeView || !label.box.Overlaps({nx - 8, ny, nx + 8, ny + 42})) << label.text;
        }
    }
}

// The views of a panel as the picture lays them out: the map, and the close view beside it.
constexpr simulator::MapBox kMainView{0, 48, 800, 848}, kCloseView{812, 76, 1108, 372};
// The rings of places a label is tried on: the first 4 px beyond its object's reach, the sixth and last
// 100 px beyond the first.
constexpr double kSixthRingPx = 104;
// The fonts of a label's lines: a character's width, and the box's reach above and below a baseline.
constexpr double kTitleCharW = 7, kShowsCharW = 7.5, kAscentPx = 11, kDescentPx = 4;

// How far a point lies from the edge of a closed outline.
double DistanceToEdge(const simulator::MapPoint& p, const simulator::MapShape& outline)
{
    double nearest = std::numeric_limits<double>::infinity();
    const std::vector<simulator::MapPoint>& q = outline.points;
    for (size_t i = 0, j = q.size() - 1; i < q.size(); j = i++) {
        const double dx = q[i].x - q[j].x, dy = q[i].y - q[j].y, length2 = dx * dx + dy * dy;
        const double t = length2 > 0 ? std::clamp(((p.x - q[j].x) * dx + (p.y - q[j].y) * dy) / length2, 0.0, 1.0) : 0;
        nearest = std::min(nearest, std::hypot(p.x - (q[j].x + t * dx), p.y - (q[j].y + t * dy)));
    }
    return nearest;
}

// How far the outline of a label's object reaches from its place (its heading tick left out).
double OutlineReach(const simulator::MapLayout& layout, const simulator::MapLabel& label)
{
    double reach = 0;
    for (const simulator::MapShape& shape : layout.shapes)
        if (shape.id == label.id && shape.closeView == label.closeView && shape.role == simulator::MapShapeRole::Item &&
            shape.closed)
            for (const simulator::MapPoint& p : shape.points)
                reach = std::max(reach, std::hypot(p.x - label.object.x, p.y - label.object.y));
    return reach;
}

// A label on the first ring stands within this of its object's outline; the second ring lies 10 px
// farther out.
constexpr double kFirstRingPx = 8;

size_t Characters(const std::string& text)
{
    return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

bool Within(const simulator::MapBox& inner, const simulator::MapBox& outer, double slackPx = 0.01)
{
    return inner.x0 >= outer.x0 - slackPx && inner.y0 >= outer.y0 - slackPx && inner.x1 <= outer.x1 + slackPx &&
           inner.y1 <= outer.y1 + slackPx;
}

// The checks every label of a picture passes, whatever the world: it lies within its view and no farther
// from its object than the sixth ring; one beside its object has no leader, one moved off it a leader
// from the edge of its object's outline (within a pixel) to the edge of its box; each line of its text, as
// drawn, fits its box.
void CheckLabels(const std::vector<MapScene>& scenes)
{
    const std::vector<simulator::MapLayout> layouts = simulator::LayOutMap(scenes);
    const std::string svg = simulator::DrawMap(scenes);
    // The labels as drawn, in the order the layout gives them: the group's place, then each line's start.
    static const std::regex drawn(
        R"re(<g class="label-of"[^>]* transform="translate\(([-\d.]+) ([-\d.]+)\)"><text class="(?:label|key-number)" x="([-\d.]+)" y="([-\d.]+)">([^<]*)</text>(?:<text class="shows" x="([-\d.]+)" y="([-\d.]+)">([^<]*)</text>)?</g>)re");
    auto text = std::sregex_iterator(svg.begin(), svg.end(), drawn);
    for (const simulator::MapLayout& layout : layouts)
        for (const simulator::MapLabel& label : layout.labels) {
            SCOPED_TRACE(label.text + (label.closeView ? " (close view)" : ""));
            const simulator::MapBox& b = label.box;
            EXPECT_TRUE(Within(b, label.closeView ? kCloseView : kMainView))
                << b.x0 << " " << b.y0 << " " << b.x1 << " " << b.y1;
            const double reach = Reach(layout, label);
            EXPECT_LE(Distance(label), reach + kSixthRingPx + 0.5);
            if (!label.leader) {
                EXPECT_LE(Distance(label), OutlineReach(layout, label) + kFirstRingPx) << "beside its object";
            } else {
                const simulator::MapPoint& to = label.leaderTo;
                EXPECT_TRUE(Within({to.x, to.y, to.x, to.y}, b));
                EXPECT_TRUE(std::fabs(to.x - b.x0) < 0.01 || std::fabs(to.x - b.x1) < 0.01 ||
                            std::fabs(to.y - b.y0) < 0.01 || std::fabs(to.y - b.y1) < 0.01);
                double edge = std::numeric_limits<double>::infinity();
                for (const simulator::MapShape& shape : layout.shapes)
                    if (shape.id == label.id && shape.closeView == label.closeView &&
                        shape.role == simulator::MapShapeRole::Item && shape.closed)
                        edge = std::min(edge, DistanceToEdge(label.leaderFrom, shape));
                EXPECT_LE(edge, 1.0) << "the leader starts " << edge << " px off the edge of its object";
            }
            ASSERT_NE(text, std::sregex_iterator()) << "drawn";
            const std::smatch m = *text;
            ++text;
            const double x = std::stod(m[1]), y = std::stod(m[2]);
            EXPECT_EQ(m[5].str(), label.text);
            EXPECT_EQ(m[8].str(), label.shows);
            const double titleX = x + std::stod(m[3]), titleY = y + std::stod(m[4]);
            EXPECT_TRUE(Within({titleX, titleY - kAscentPx,
                                titleX + kTitleCharW * static_cast<double>(Characters(m[5].str())), titleY + kDescentPx},
                               b))
                << "the first line runs out of its box";
            if (m[6].matched) {
                const double showsX = x + std::stod(m[6]), showsY = y + std::stod(m[7]);
                EXPECT_TRUE(Within({showsX, showsY - kAscentPx,
                                    showsX + kShowsCharW * static_cast<double>(Characters(m[8].str())),
                                    showsY + kDescentPx},
                                   b))
                    << "the second line runs out of its box";
            }
        }
    EXPECT_EQ(text, std::sregex_iterator()) << "a label drawn that the layout does not hold";
}

// A crowd around the user aircraft: jetways, displays that show a distance, gate number boxes, carts and
// AI aircraft on rings 15 to 33 m out, so that many labels are moved off their objects or go to the key.
MapScene Crowd()
{
    MapScene scene;
    scene.items = {Item(1, "Quorvath A320-214 Velkair", MapKind::UserAircraft, 0, 0)};
    scene.items[0].doors = {{"1L", 12.95, -1.89}, {"1R", 12.95, 1.89}, {"2L", -13.1, -1.65}, {"2R", -13.1, 1.65}};
    const MapKind kinds[] = {MapKind::Jetway, MapKind::Vdgs, MapKind::GateNumber, MapKind::Object, MapKind::JetwayPart};
    for (int i = 0; i < 48; ++i) {
        const double angle = i * 7.5 * std::numbers::pi / 180, radiusM = 15 + (i % 4) * 6;
        const MapKind kind = kinds[i % 5];
        MapItem item = Item(static_cast<simulator::ObjectId>(i + 2), "Thing " + std::to_string(i), kind,
                            radiusM * std::sin(angle), radiusM * std::cos(angle), i * 37.0);
        if (kind == MapKind::Vdgs) item.text = "distance " + std::to_string(i) + ".5 m to the stop";
        scene.items.push_back(item);
    }
    scene.items.push_back(Item(60, "Quorvath AI CRJ-700 Velkair Regional", MapKind::AiAircraft, -45, -20, 90));
    return scene;
}

// Whatever the world, each label stays within its view and the sixth ring, leads back from its object's
// edge when moved off it, and holds its lines: the demo's pictures, the small worlds of the test above and
// a crowd.
TEST(MapLabels, EveryLabelWithinItsViewAndSixRingsLedFromTheEdgeAndHoldingItsText)
{
    {
        SCOPED_TRACE("the demo");
        CheckLabels(DemoScenes());
    }
    {
        SCOPED_TRACE("a crowd");
        const MapScene crowd = Crowd();
        CheckLabels({crowd});
        // The crowd moves labels off their objects, sends some to the key, and a display's distance is
        // wider than its name.
        const simulator::MapLayout layout = simulator::LayOutMap({crowd})[0];
        EXPECT_GE(std::count_if(layout.labels.begin(), layout.labels.end(), [](const auto& l) { return l.leader; }), 5);
        EXPECT_GE(std::count_if(layout.labels.begin(), layout.labels.end(), [](const auto& l) { return l.keyNumber; }), 1);
        EXPECT_TRUE(std::any_of(layout.labels.begin(), layout.labels.end(), [](const simulator::MapLabel& l) {
            return !l.shows.empty() && Characters(l.shows) * kShowsCharW > Characters(l.text) * kTitleCharW + 20;
        }));
    }
    for (const double headingDeg : {0.0, 45.0, 200.0}) {
        SCOPED_TRACE("an aircraft and a display beside it, heading " + std::to_string(headingDeg));
        MapScene scene;
        scene.items = {Item(1, "Quorvath A320-214 Velkair", MapKind::UserAircraft, 0, 0, headingDeg),
                       Item(2, "B22 display", MapKind::Vdgs, 0, 30, 180),
                       Item(3, "B22 Jetway", MapKind::Jetway, -8, 10, 200)};
        scene.items[1].text = "distance 4.5 m";
        for (int i = 0; i < 12; ++i)
            scene.items.push_back(Item(static_cast<simulator::ObjectId>(10 + i), "Cone " + std::to_string(i),
                                       MapKind::Object, -6 + i, 24));
        CheckLabels({scene});
    }
}

// In the close view, a label that finds no free place still stands within the view and the sixth ring:
// a jetway hemmed in by carts, and one whose title is wider than the view (cut to fit, marked).
TEST(MapLabels, ACloseViewLabelWithoutAFreePlaceStaysInTheView)
{
    MapScene hemmed;
    hemmed.items = {Item(1, "User", MapKind::UserAircraft, 0, 0), Item(2, "Hemmed Jetway", MapKind::Jetway, 2, 20, 0)};
    // Carts 4.5 m (11 px) apart over the whole close view: no label's box (15 px high) fits between them.
    for (int e = -13; e <= 13; ++e)
        for (int n = -13; n <= 13; ++n)
            hemmed.items.push_back(Item(static_cast<simulator::ObjectId>(100 + (e + 13) * 27 + (n + 13)), "Cart",
                                        MapKind::Object, e * 4.5, n * 4.5));
    MapScene wide;
    wide.items = {Item(1, "User", MapKind::UserAircraft, 0, 0),
                  Item(2, std::string(40, 'W') + " Jetway at the far end of the pier", MapKind::Jetway, 45, 45, 0)};
    for (const MapScene& scene : {hemmed, wide}) {
        SCOPED_TRACE(scene.items[1].title);
        CheckLabels({scene});
        const simulator::MapLayout layout = simulator::LayOutMap({scene})[0];
        const auto close = std::find_if(layout.labels.begin(), layout.labels.end(), [](const simulator::MapLabel& l) {
            return l.closeView && l.id == 2;
        });
        ASSERT_NE(close, layout.labels.end()) << "the close view names its jetway";
        EXPECT_FALSE(close->keyNumber);
        if (scene.items[1].title.size() > 42) {
            EXPECT_EQ(close->text.substr(close->text.size() - 3), "...");
            EXPECT_LE(close->box.x1 - close->box.x0, kCloseView.x1 - kCloseView.x0);
        } else {
            EXPECT_TRUE(std::any_of(layout.shapes.begin(), layout.shapes.end(), [&](const simulator::MapShape& shape) {
                return shape.closeView && shape.id != 2 && ShapeMeets(shape, close->box);
            })) << "the carts leave it no free place";
        }
    }
}

// The close view names the doors it shows within its own square: an AI aircraft at its left edge has
// its left doors' names moved into the view, not cut off; a door the view does not show has no name.
TEST(MapLabels, CloseViewDoorNamesStayInTheView)
{
    MapScene scene;
    scene.items = {Item(1, "User", MapKind::UserAircraft, 0, 0),
                   Item(2, "Quorvath AI A320 Velkair", MapKind::AiAircraft, -56, 0, 0),
                   Item(3, "Quorvath AI A320 Velkair", MapKind::AiAircraft, 56, -10, 180)};
    for (size_t i = 1; i < 3; ++i)
        scene.items[i].doors = {{"1L", 12.95, -1.89}, {"1R", 12.95, 1.89}, {"2L", -13.1, -1.65}, {"2R", -13.1, 1.65},
                                {"Cargo far left", 0, -9}};
    const simulator::MapLayout layout = simulator::LayOutMap({scene})[0];
    std::map<simulator::ObjectId, int> names;
    for (const simulator::MapShape& shape : layout.shapes) {
        if (!shape.closeView || shape.role != simulator::MapShapeRole::DoorName) continue;
        ++names[shape.id];
        SCOPED_TRACE("a door name of item " + std::to_string(shape.id));
        const simulator::MapBox bounds{shape.points[0].x, shape.points[0].y, shape.points[2].x, shape.points[2].y};
        EXPECT_TRUE(Within(bounds, kCloseView)) << bounds.x0 << " " << bounds.x1;
    }
    // Each AI aircraft shows its four doors; the cargo door 9 m outboard lies beyond the view.
    EXPECT_EQ(names[2], 4);
    EXPECT_EQ(names[3], 4);
}

TEST(MapPicture, PathsThatCannotBeWrittenAreRefused)
{
    TempMachineRoot root;
    const std::filesystem::path folder = root.Root();
    std::string error;
    const std::pair<std::string, const char*> bad[] = {
        {(folder / "no-such-folder" / "map.svg").string(), "No such file or directory"},
        {folder.string(), "it is a folder"},
        {"", "no file named"},
    };
    for (const auto& [path, why] : bad) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(simulator::CheckMapPath(path, &error));
        EXPECT_NE(error.find("cannot write the map '" + path + "'"), std::string::npos) << error;
        EXPECT_NE(error.find(why), std::string::npos) << error;
        EXPECT_FALSE(simulator::WriteMap(path, {}, &error));
    }
    // A good path is accepted and left as it was: absent stays absent, a file stays.
    const auto fresh = folder / "map.svg";
    EXPECT_TRUE(simulator::CheckMapPath(fresh.string(), &error)) << error;
    EXPECT_FALSE(std::filesystem::exists(fresh));
    std::ofstream(fresh) << "old";
    EXPECT_TRUE(simulator::CheckMapPath(fresh.string(), &error)) << error;
    EXPECT_EQ(Slurp(fresh), "old");
    ASSERT_TRUE(simulator::WriteMap(fresh.string(), {MapScene{}}, &error)) << error;
    EXPECT_TRUE(Parse(Slurp(fresh)).parsed);
}

// ---- simhost --map ----

struct SimhostRun {
    int status = -1;
    std::string out, err;
};

SimhostRun Simhost(const std::filesystem::path& folder, const std::string& args)
{
    const auto out = folder / "out.txt", err = folder / "err.txt";
    const std::string command = std::string(SIMHOST_PATH) + " --machine-root '" + folder.string() + "' " + args +
                                " >'" + out.string() + "' 2>'" + err.string() + "'";
    const int raw = std::system(command.c_str());
    SimhostRun run;
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = Slurp(out);
    run.err = Slurp(err);
    return run;
}

class SimhostMap : public ::testing::Test {
protected:
    testsupport::TempMachineRoot root{{.label = "map", .shortPath = true, .exportRoot = false, .driveC = false}};
    const std::string scenario = std::string(VELK_TEST_SOURCE_DIR) + "/fixtures/smoke_scenario.xml";
};

TEST_F(SimhostMap, PicturesAtTheAskedTimesInOneFile)
{
    const auto map = root.Root() / "world map.svg";
    // 99 s is past the scenario's end (3 s): that picture is taken at the end.
    const SimhostRun run = Simhost(root.Root(), "--scenario '" + scenario + "' --map '" + map.string() + "' --map-at 2.5,0.5,99");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("map written to " + map.string()), std::string::npos) << run.out;
    const Picture p = Parse(Slurp(map));
    ASSERT_TRUE(p.parsed) << p.error;
    EXPECT_EQ(p.panels, 3);
    EXPECT_NE(p.text.find("World at 0.500 s"), std::string::npos) << p.text;
    EXPECT_NE(p.text.find("World at 2.500 s"), std::string::npos) << p.text;
    EXPECT_NE(p.text.find("World at 3.000 s"), std::string::npos) << p.text;
    // The AI aircraft comes at 1 s: not in the first picture, in the others.
    int ai = 0;
    for (const auto& [id, d] : p.items) ai += d.label == "Boeing 737-800";
    EXPECT_EQ(ai, 2);

    // Without --map-at: one picture at the end, the same each run.
    const SimhostRun once = Simhost(root.Root(), "--scenario '" + scenario + "' --quiet --map '" + map.string() + "'");
    ASSERT_EQ(once.status, 0) << once.err;
    const std::string first = Slurp(map);
    EXPECT_EQ(Parse(first).panels, 1);
    ASSERT_EQ(Simhost(root.Root(), "--scenario '" + scenario + "' --quiet --map '" + map.string() + "'").status, 0);
    EXPECT_EQ(Slurp(map), first);
}

// A placement file whose names cannot be read leaves the labels to the titles, and simhost says which once.
TEST_F(SimhostMap, UnreadablePlacementFileIsNamedOnce)
{
    const auto folder = root.Root() / "c/ProgramData/Quorvath/VELK/xml";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "Broken.xml") << "<VELK><Stand>";
    const auto map = root.Root() / "map.svg";
    const SimhostRun run =
        Simhost(root.Root(), "--scenario '" + scenario + "' --quiet --map '" + map.string() + "' --map-at 1,2");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string line = "the picture's labels leave out the names of '" + (folder / "Broken.xml").string() +
                             "': does not parse\n";
    const size_t at = run.err.find(line);
    EXPECT_NE(at, std::string::npos) << run.err;
    EXPECT_EQ(run.err.find(line, at + 1), std::string::npos) << run.err;
}

// A relative --machine-root names the folder it stands for from the current directory, for every file the
// picture reads: the sample machine's SDX containers are read as with an absolute root (a relative path
// handed to the container reader would be taken for a path on drive C:).
TEST_F(SimhostMap, ARelativeMachineRootIsTheFolderItNames)
{
    std::filesystem::copy(VELK_SAMPLE_MACHINE, root.Root(), std::filesystem::copy_options::recursive);
    const auto relative = std::filesystem::relative(root.Root(), std::filesystem::current_path());
    ASSERT_TRUE(relative.is_relative());
    const auto map = root.Root() / "map.svg";
    const auto out = root.Root() / "out.txt", err = root.Root() / "err.txt";
    const std::string command = std::string(SIMHOST_PATH) + " --machine-root '" + relative.string() +
                                "' --duration 0.1 --quiet --map '" + map.string() + "' >'" + out.string() + "' 2>'" +
                                err.string() + "'";
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 0) << Slurp(err);
    EXPECT_EQ(Slurp(err), "");
    EXPECT_EQ(Slurp(out), "listening at " + (root.Root() / "simconnect.sock").string() + "\n");
}

TEST_F(SimhostMap, BadMapOptionsEndSimhostAtOnce)
{
    const struct {
        std::string args, message;
    } cases[] = {
        {"--map '" + (root.Root() / "missing" / "m.svg").string() + "'",
         "simhost: cannot write the map '" + (root.Root() / "missing" / "m.svg").string() + "': No such file or directory"},
        {"--map '" + root.Path() + "'", "it is a folder"},
        {"--map-at 5", "simhost: --map-at needs --map FILE.svg"},
        {"--map '" + root.Path() + "/m.svg' --map-at 1,x", "--map-at needs seconds separated by commas, not '1,x'"},
        {"--map", "--map needs a value"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const SimhostRun run = Simhost(root.Root(), "--scenario '" + scenario + "' " + c.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(run.out.find("listening at"), std::string::npos);  // refused before anything ran
    }
    EXPECT_FALSE(std::filesystem::exists(root.Root() / "m.svg"));
}

}  // namespace

// The doors come from the aircraft.cfg [exits]: feet to metres, named by their comment, bad lines skipped.
TEST(MapDoors, ExitsOfAnAircraftCfg)
{
    const std::string cfg =
        "[fltsim.0]\ntitle=T\n[EXITS]\nnumber_of_exits=4\n"
        "exit.0=0.4, 42.5, -6.2, 1.0, 0    // 1L\n"
        "exit.1=0.4, -43.0, 5.4, 1.6, 0\n"
        "exit.2=0.4, nonsense, 5.4, 1.6, 0 // broken\n"
        "exit.3=0.4, 10\n"
        "[contact_points]\nexit.9=0.4, 1, 1, 1, 0\n";
    const auto doors = simulator::ParseAircraftExits(cfg);
    ASSERT_EQ(doors.size(), 2u);
    EXPECT_EQ(doors[0].name, "1L");
    EXPECT_NEAR(doors[0].forwardM, 42.5 * 0.3048, 1e-9);
    EXPECT_NEAR(doors[0].rightM, -6.2 * 0.3048, 1e-9);
    EXPECT_EQ(doors[1].name, "exit 1");
    EXPECT_TRUE(simulator::ParseAircraftExits("").empty());
    // Unnamed doors on the left get the program's names, counted among the left doors.
    const auto unnamed = simulator::ParseAircraftExits(
        "[exits]\nexit.0=0.4, 43, -6, 2.8, 0\nexit.1=0.4, 43, 6, 2.8, 0\nexit.2=0.4, -40, -5.8, 3, 0\n");
    ASSERT_EQ(unnamed.size(), 3u);
    EXPECT_EQ(unnamed[0].name, "1L");
    EXPECT_EQ(unnamed[1].name, "exit 1");
    EXPECT_EQ(unnamed[2].name, "2L");

    EXPECT_EQ(simulator::MachinePath("/m", "C:\\P3D\\A\\a.air"), "/m/c/P3D/A/a.air");
    EXPECT_EQ(simulator::MachinePath("/m", "relative\\a.air"), "");
    EXPECT_EQ(simulator::MachinePath("", "C:\\a.air"), "");
}

// The user aircraft's doors through its .air path, an AI aircraft's through its title in a folder beside it;
// the sample machine's user and AI aircraft get theirs on the map.
TEST(MapDoors, FoundUnderTheMachineRoot)
{
    const std::filesystem::path root = std::filesystem::path(::testing::TempDir()) / "map-doors-root";
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "c/Sim/Planes/User");
    std::filesystem::create_directories(root / "c/Sim/Planes/Other");
    std::ofstream(root / "c/Sim/Planes/User/aircraft.cfg") << "[fltsim.0]\ntitle=U\n[exits]\nexit.0=0.4, 10, -5, 1, 0 // 1L\n";
    std::ofstream(root / "c/Sim/Planes/Other/aircraft.cfg") << "[fltsim.0]\ntitle=AI One\n[exits]\nexit.0=0.4, 20, -4, 1, 0\nexit.1=0.4, 20, 4, 1, 0\n";
    const std::string air = "C:\\Sim\\Planes\\User\\u.air";
    EXPECT_EQ(simulator::DoorsOfAirFile(root.string(), air).size(), 1u);
    EXPECT_EQ(simulator::DoorsOfTitle(root.string(), air, "AI One").size(), 2u);
    EXPECT_TRUE(simulator::DoorsOfTitle(root.string(), air, "Nobody").empty());
    EXPECT_TRUE(simulator::DoorsOfAirFile(root.string(), "C:\\Nowhere\\x.air").empty());

    // The program's AircraftExits.ini replaces the doors of the aircraft its section names
    // ("ui_createdby:sim" contains it); the first such section counts.
    std::filesystem::create_directories(root / "c/ProgramData/Quorvath/VELK");
    std::ofstream(root / "c/Sim/Planes/Other/aircraft.cfg")
        << "[fltsim.0]\ntitle=AI One\nsim=Other_Model\nui_createdby=Fleet\n[exits]\nexit.0=0.4, 20, -4, 1, 0\n";
    std::ofstream(root / "c/ProgramData/Quorvath/VELK/AircraftExits.ini")
        << "; custom exits\n[Fleet:Someone_Else]\nexit.0=0.4, 1, -1, 1, 0\n"
           "[Fleet:Other]\nexit.0=0.4, 20, -4, 1, 0\nexit.1=0.4, -20, -4, 1, 0\n[Fleet:Other_Model]\nexit.0=1, 2, -3, 4, 0\n";
    const auto custom = simulator::DoorsOfTitle(root.string(), air, "AI One");
    ASSERT_EQ(custom.size(), 2u);
    EXPECT_EQ(custom[1].name, "2L");
    EXPECT_NEAR(custom[1].forwardM, -20 * 0.3048, 1e-9);
    EXPECT_EQ(simulator::DoorsOfAirFile(root.string(), air).size(), 1u);  // not named by any section
    std::filesystem::remove_all(root);
}

// The names a scenery author gave: a stand's designator letter and number, every placement of a SimObject.
TEST(MapNames, PlacementFilesGiveTheAuthorsNames)
{
    const auto names = simulator::ParsePlacedNames(
        "<VELK><SimObject Name=\"Windsock\"><Placement Lat=\"48.1\" Lon=\"11.5\"/><Model SimTitle=\"Sock\"/></SimObject>"
        "<Stand AfcadGateName=\"GATE_B\" AfcadParkingNumber=\"22\" CustomDesignator=\"Pier B;22\">"
        "<SimObject Name=\"B22 Jetway Front\"><Placement Lat=\"48.2\" Lon=\"11.6\"/><Placement Lat=\"48.3\" Lon=\"11.7\"/>"
        "<Model SimTitle=\"Jw\" StaticSimTitle=\"Jw_Static\"/></SimObject></Stand>"
        "<Stand AfcadGateName=\"GATE_A\" AfcadParkingNumber=\"1\"><SimObject Name=\"A1 VDGS\">"
        "<Placement Lat=\"48.4\" Lon=\"11.8\"/><Model SimTitle=\"D\"/></SimObject></Stand></VELK>");
    ASSERT_EQ(names.size(), 4u);
    EXPECT_EQ(names[0].name, "Windsock");
    EXPECT_EQ(names[0].stand, "");
    EXPECT_EQ(names[1].stand, "B22");
    EXPECT_EQ(names[2].name, "B22 Jetway Front");
    EXPECT_DOUBLE_EQ(names[2].latitudeDeg, 48.3);
    EXPECT_EQ(names[2].titles, (std::vector<std::string>{"Jw", "Jw_Static"}));
    EXPECT_EQ(names[3].stand, "GATE_A 1");
    EXPECT_FALSE(names[2].jetway);  // a model without a Jetway element
    EXPECT_TRUE(simulator::ParsePlacedNames("<VELK><SimObject").empty());
}

// Labels name what the author placed: the object on a placement with one of its titles gets its name (a
// display and a gate number box their stand's); an object off the placement or of another title keeps its
// title.
TEST(MapNames, ItemsOnAPlacementAreLabelledByTheirAuthorsName)
{
    struct Row {
        const char* title;
        MapKind kind;
        double offsetM;  // from the placement, east
        const char* label;
    };
    const Row rows[] = {
        {"Quorvath_VELK_JetwayH", MapKind::Jetway, 0.3, "B22 Jetway Front"},
        {"QUORVATH_VELK_JETWAYH_STATIC", MapKind::Jetway, 0, "B22 Jetway Front"},
        {"Quorvath_VELK_VDGS_Honeywell_M", MapKind::Vdgs, 0, "B22 display"},
        {"Quorvath_VELK_GateNumberBox", MapKind::GateNumber, 0, "B22 gate number"},
        {"Quorvath_VELK_JetwayH", MapKind::Jetway, 2.0, ""},
        {"Quorvath_VELK_Windsock", MapKind::Object, 0, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.title);
        MapScene scene;
        scene.items = {Item(1, "User", MapKind::UserAircraft, -40, 0), Item(2, row.title, row.kind, row.offsetM, 0)};
        simulator::PlacedName placed;
        std::tie(placed.latitudeDeg, placed.longitudeDeg) = Offset(kLat, kLon, 0, 0);
        placed.name = row.kind == MapKind::Jetway ? "B22 Jetway Front" : "B22 Thing";
        placed.stand = "B22";
        placed.titles = {"Quorvath_VELK_JetwayH", "Quorvath_VELK_JetwayH_Static", "Quorvath_VELK_VDGS_Honeywell",
                         "Quorvath_VELK_GateNumberBox"};
        simulator::NamePlacedItems(scene, {placed});
        EXPECT_EQ(scene.items[1].label, row.label);
        EXPECT_EQ(scene.items[0].label, "");
        const Picture p = Parse(simulator::DrawMap({scene}));
        ASSERT_TRUE(p.parsed) << p.error;
        EXPECT_EQ(p.items.at("p0-item-2").label, *row.label ? row.label : row.title);
        EXPECT_EQ(p.items.at("p0-item-2").title, row.title);  // the tooltip keeps the title
    }
}

// The parts orvane creates for a jetway at run time (its head, its bridge, the gate number box it carries)
// are created on the jetway's placement and then moved along the jetway: they are named by the jetway
// they were created on, wherever they stand now. What was not created on a jetway's placement keeps its
// title.
TEST(MapNames, JetwayPartsAreLabelledByTheJetwayTheyWereCreatedOn)
{
    struct Row {
        const char* title;
        MapKind kind;
        double createdM;   // east of the jetway's placement, where it was created; negative: not by a client
        double nowM;       // east of the jetway's placement, where it stands now
        const char* stand;
        bool jetway;       // the placement is a jetway's
        const char* label;
    };
    const Row rows[] = {
        {"Quorvath_VELK_JetwayH_Head", MapKind::JetwayPart, 0, 25, "B22", true, "B22 Jetway Front head"},
        {"QUORVATH_VELK_JETWAYH_CAB_LEFT", MapKind::JetwayPart, 0.5, 12, "B22", true, "B22 Jetway Front cab left"},
        {"Quorvath_VELK_GateNumberBox", MapKind::GateNumber, 0, 3, "B22", true, "B22 gate number"},
        {"Quorvath_VELK_GateNumberBox", MapKind::GateNumber, 0, 3, "", true, "B22 Jetway Front gate number"},
        {"Other_Wheel_Jetway", MapKind::JetwayPart, 0, 8, "B22", true, "B22 Jetway Front part"},
        {"Quorvath_VELK_JetwayH_Head", MapKind::JetwayPart, 0, 0, "B22", true, "B22 Jetway Front head"},
        {"Quorvath_VELK_JetwayH_Head", MapKind::JetwayPart, 2.0, 25, "B22", true, ""},
        {"Quorvath_VELK_JetwayH_Head", MapKind::JetwayPart, -1, 25, "B22", true, ""},
        {"Quorvath_VELK_JetwayH_Head", MapKind::JetwayPart, 0, 25, "B22", false, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.title) + " created at " + std::to_string(row.createdM) + " m, stand '" +
                     row.stand + "'" + (row.jetway ? "" : ", not a jetway"));
        MapScene scene;
        scene.items = {Item(1, "User", MapKind::UserAircraft, -40, 0), Item(2, row.title, row.kind, row.nowM, 0)};
        if (row.createdM >= 0) {
            simulator::CreationPlace at;
            std::tie(at.latitudeDeg, at.longitudeDeg) = Offset(kLat, kLon, row.createdM, 0);
            scene.items[1].createdAt = at;
        }
        simulator::PlacedName placed;
        std::tie(placed.latitudeDeg, placed.longitudeDeg) = Offset(kLat, kLon, 0, 0);
        placed.name = "B22 Jetway Front";
        placed.stand = row.stand;
        placed.jetway = row.jetway;
        placed.titles = {"Quorvath_VELK_JetwayH", "Quorvath_VELK_JetwayH_Static"};
        simulator::NamePlacedItems(scene, {placed});
        EXPECT_EQ(scene.items[1].label, row.label);
        const Picture p = Parse(simulator::DrawMap({scene}));
        ASSERT_TRUE(p.parsed) << p.error;
        EXPECT_EQ(p.items.at("p0-item-2").label, *row.label ? row.label : row.title);
    }
}

// The simulator keeps where a client created each object, and the picture takes it: a head created on its
// jetway's placement and moved to the door is still named by the jetway; the jetway itself by its place.
TEST(MapNames, PicturedPartsKeepWhereTheyWereCreated)
{
    simulator::Simulator sim;
    sim.ServeInProcess();
    HANDLE client = OpenClient("Orvane");
    ASSERT_TRUE(client);
    sim.SetUserPosition(kLat, kLon, 1650, 0, 0, 0);
    const auto [lat, lon] = Offset(kLat, kLon, 30, 20);
    std::map<std::string, DWORD> ids;
    DWORD request = 7;
    for (const char* title : {"Quorvath_VELK_JetwayH", "Quorvath_VELK_JetwayH_Head", "Quorvath_VELK_GateNumberBox"}) {
        SIMCONNECT_DATA_INITPOSITION pos{lat, lon, 1650, 0, 0, 340, 1, 0};
        ASSERT_EQ(SimConnect_AICreateSimulatedObject(client, title, pos, request), S_OK);
        auto assigned = OfKind<SIMCONNECT_RECV_ASSIGNED_OBJECT_ID>(Drain(client), SIMCONNECT_RECV_ID_ASSIGNED_OBJECT_ID);
        ASSERT_EQ(assigned.size(), 1u) << title;
        ids[title] = assigned[0].dwObjectID;
    }
    // The head moves to the door, 20 m away.
    const auto [doorLat, doorLon] = Offset(kLat, kLon, 10, 20);
    ASSERT_TRUE(sim.SetNumber(ids["Quorvath_VELK_JetwayH_Head"], "PLANE LATITUDE", "degrees", doorLat));
    ASSERT_TRUE(sim.SetNumber(ids["Quorvath_VELK_JetwayH_Head"], "PLANE LONGITUDE", "degrees", doorLon));

    MapScene scene = simulator::CaptureMap(sim);
    simulator::PlacedName placed;
    placed.latitudeDeg = lat;
    placed.longitudeDeg = lon;
    placed.name = "B22 Jetway Front";
    placed.stand = "B22";
    placed.jetway = true;
    placed.titles = {"Quorvath_VELK_JetwayH", "Quorvath_VELK_JetwayH_Static"};
    simulator::NamePlacedItems(scene, {placed});
    std::map<std::string, std::string> labels;
    for (const MapItem& item : scene.items) {
        labels[item.title] = item.label;
        if (item.kind == MapKind::UserAircraft) {
            EXPECT_FALSE(item.createdAt);  // the simulator's own
        }
    }
    EXPECT_EQ(labels["Quorvath_VELK_JetwayH"], "B22 Jetway Front");
    EXPECT_EQ(labels["Quorvath_VELK_JetwayH_Head"], "B22 Jetway Front head");
    EXPECT_EQ(labels["Quorvath_VELK_GateNumberBox"], "B22 gate number");
    SimConnect_Close(client);
}

// The custom configurations' SDX containers are read as orvane reads them: cfg/*.sdx names the
// configuration, whose containers in sdx/<Name>/ hold the placements; they come before the plain XML
// files. A container that cannot be deciphered, a configuration whose name would leave the sdx folder and
// containers no configuration names give nothing.
TEST(MapNames, SdxContainersGiveTheAuthorsNames)
{
    const std::filesystem::path root = std::filesystem::path(::testing::TempDir()) / "map-names-sdx";
    std::filesystem::remove_all(root);
    const std::filesystem::path data = root / "c/ProgramData/Quorvath/VELK";
    for (const char* folder : {"cfg", "sdx/T2", "sdx/Orphan", "xml/XVLK"}) std::filesystem::create_directories(data / folder);
    const auto container = [&](const std::string& relative, const std::string& text, const std::string& password = "") {
        const std::string key = password.empty() ? sdx::Password(relative) : password;
        std::ofstream(data / relative, std::ios::binary)
            << velk::test::BuildZip({velk::test::ZipFixtureEntry("entry.xml", text, true, key.c_str())}).bytes;
    };
    const auto stand = [](const std::string& designator, const std::string& name) {
        return "<VELK><Stand AfcadGateName=\"GATE_C\" AfcadParkingNumber=\"1\" CustomDesignator=\"" + designator +
               "\"><SimObject Name=\"" + name + "\"><Placement Lat=\"48.1\" Lon=\"11.5\"/>"
               "<Model SimTitle=\"Jw\"><Jetway MultiIndex=\"1\"/></Model></SimObject></Stand></VELK>";
    };
    container("cfg/Terminal2.sdx", "<VELK><CustomConfiguration Name=\"T2\" KeyStroke=\"Shift+Ctrl+2\" MenuTitle=\"T2\"/></VELK>");
    container("sdx/T2/Stands.SDX", stand("Pier C;31", "C31 Jetway"));
    container("sdx/T2/Wrong.sdx", stand("Pier C;32", "C32 Jetway"), "VELK-SDX/another");
    container("cfg/Climb.sdx", "<VELK><CustomConfiguration Name=\"..\"/></VELK>");
    container("Climbed.sdx", stand("Pier D;1", "Climbed Jetway"));
    container("sdx/Orphan/Stands.sdx", stand("Pier E;1", "Orphan Jetway"));
    std::ofstream(data / "xml/XVLK/Plain.xml") << stand("Pier B;22", "B22 Jetway Front");

    std::ofstream(data / "xml/XVLK/Torn.xml") << "<VELK><Stand>";
    std::vector<std::string> skipped;
    const auto names = simulator::ReadPlacedNames(root.string(), &skipped);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0].name, "C31 Jetway");
    EXPECT_EQ(names[0].stand, "C31");
    EXPECT_TRUE(names[0].jetway);
    EXPECT_EQ(names[0].titles, std::vector<std::string>{"Jw"});
    EXPECT_EQ(names[1].name, "B22 Jetway Front");
    // What could not be read, each with its reason; the orphan and the climbed container are not read at all.
    EXPECT_EQ(skipped, (std::vector<std::string>{
                           "'" + (data / "cfg/Climb.sdx").string() + "': its Name is no plain folder name",
                           "'" + (data / "sdx/T2/Wrong.sdx").string() + "': wrong password or damaged data",
                           "'" + (data / "xml/XVLK/Torn.xml").string() + "': does not parse",
                       }));
    std::filesystem::remove_all(root);

    // The sample machine's Terminal 2 (stand B11 of its custom configuration) is read with the rest.
    std::set<std::string> sample;
    for (const auto& placed : simulator::ReadPlacedNames(VELK_SAMPLE_MACHINE)) sample.insert(placed.name);
    for (const char* name : {"B11 Jetway", "B11 VDGS", "B11 Gate Number", "B22 Jetway Front"})
        EXPECT_TRUE(sample.count(name)) << name;
}

// Where labels have no room (eighty objects on one spot), each of the rest gets a number at its place and
// its label in the key beside the map; every object keeps one or the other.
TEST(MapNames, LabelsWithoutRoomGoToANumberedKey)
{
    MapScene scene;
    scene.items.push_back(Item(1, "User", MapKind::UserAircraft, -300, 0));
    for (int i = 0; i < 80; ++i)
        scene.items.push_back(Item(static_cast<simulator::ObjectId>(10 + i), "Cone " + std::to_string(i), MapKind::Object,
                                   0.01 * i, 0));
    const std::string svg = simulator::DrawMap({scene});
    const Picture p = Parse(svg);
    ASSERT_TRUE(p.parsed) << p.error;
    size_t labelled = 0;
    for (const auto& [id, drawn] : p.items) labelled += drawn.kind == "object" && !drawn.label.empty();
    size_t numbers = 0, entries = 0;
    for (size_t at = svg.find("class=\"key-number\""); at != std::string::npos; at = svg.find("class=\"key-number\"", at + 1))
        ++numbers;
    for (size_t at = svg.find("class=\"key-entry\""); at != std::string::npos; at = svg.find("class=\"key-entry\"", at + 1))
        ++entries;
    EXPECT_GT(numbers, 0u);
    EXPECT_EQ(labelled + numbers, 80u);
    // What the key has no room for is counted.
    size_t more = 0;
    if (const size_t at = svg.find(">and "); at != std::string::npos) more = std::stoul(svg.substr(at + 5));
    EXPECT_EQ(entries + more, numbers);
    EXPECT_NE(svg.find(">1  Cone "), std::string::npos);
    EXPECT_NE(svg.find("Labels without room on the map:"), std::string::npos);
}
