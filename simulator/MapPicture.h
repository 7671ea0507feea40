// A picture of the simulator's world from above, as SVG: the objects it holds (jetways and their parts,
// guidance displays, gate number boxes, everything else) and the aircraft as outlines with their doors,
// each at its place and heading, with a scale bar and a north arrow, so that one sees at a glance whether
// a jetway reached its door.
//
// Taking a picture (CaptureMap) reads the world once; drawing (DrawMap) is a pure function of what was
// read, so the same run gives the same file.
#pragma once

#include "simulator/Simulator.h"

#include <optional>
#include <string>
#include <vector>

namespace simulator {

enum class MapKind {
    UserAircraft,
    AiAircraft,
    Jetway,      // the jetway itself (its rotunda end)
    JetwayPart,  // a part placed along it: bridge, head, ...
    Vdgs,        // a guidance display
    GateNumber,  // a gate number box
    Object,      // anything else
};

// Where a door sits on an aircraft: metres forward of and right of its reference point.
struct MapDoor {
    std::string name;
    double forwardM = 0;
    double rightM = 0;
};

struct MapItem {
    ObjectId id = 0;
    std::string title;
    MapKind kind = MapKind::Object;
    double latitudeDeg = 0;
    double longitudeDeg = 0;
    double headingDeg = 0;  // true, clockwise from north
    // The name its scenery author gave it ("B22 Jetway Front", "B22 display"); empty: the title is shown.
    std::string label;
    // What the object shows (a guidance display's reading, a gate number); empty: nothing known.
    std::string text;
    // The doors of an aircraft; empty when the simulator does not know them (only the outline is drawn).
    std::vector<MapDoor> doors;
    // Where its client created it (a jetway's parts are created on the jetway's place, then moved).
    std::optional<CreationPlace> createdAt;
};

// The world at one moment. Items without a usable place are left out when captured and counted here.
struct MapScene {
    double seconds = 0;
    std::vector<MapItem> items;
    int unplaced = 0;
    // The placement files whose names the labels could not take ("'path': reason"), for simhost to say.
    std::vector<std::string> namesSkipped;
};

// How an object's title names its kind (without regard to case): "jetway" with "head", "bridge", "tunnel",
// "cab", "hood", "stair" or "wheel" is a jetway part, other "jetway" titles a jetway; "vdgs", "guidance",
// "docking" or "apis" a guidance display; "gate number", "gatenumber" or "gate_number" a gate number box.
MapKind MapKindOfTitle(const std::string& title);

// The world as the simulator holds it now: every object with its title, place and heading, in id order.
MapScene CaptureMap(const Simulator& sim);

// The SVG document: one panel per scene, side by side (two to a row), each in its own local projection
// around what it draws. A panel draws the user aircraft (or, when it has no place, the first item) and
// everything within kMapRadiusM of it, says how many items it left out, and beside the map shows the
// ground around the user aircraft at a fixed, larger scale. Each label takes the nearest free place
// around its object on six rings of places, clear of every shape (aircraft outlines, door marks, markers,
// joins, the scale bar and the north arrow) and every other label, within its view, with a leader from
// its object's edge when it is not beside it (on the main map, one without a free place goes to the key
// beside the map under a number); the close view labels its jetways and guidance displays the same way,
// one without a free place where it meets the fewest. Placing the labels takes time in proportion to
// the items drawn: each place is tested against what lies in its own cells of the view.
constexpr double kMapRadiusM = 3000.0;
std::string DrawMap(const std::vector<MapScene>& scenes);

// Where a picture put its labels and what they keep clear of, panel by panel, in the panel's own pixels
// (x right, y down, from its top left corner): for checks of the picture.
struct MapPoint {
    double x = 0, y = 0;
};
struct MapBox {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool Overlaps(const MapBox& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};
enum class MapShapeRole {
    Item,      // an aircraft's outline, an object's marker, the tick along its heading
    Door,      // the mark of a door (a box around it)
    DoorName,  // a door's name in the close view
    Join,      // the line from a jetway to one of its parts
    Scale,     // the scale bar or the north arrow (no item's)
};
struct MapShape {
    ObjectId id = 0;  // the item it belongs to (a join: the part's)
    MapKind kind = MapKind::Object;
    MapShapeRole role = MapShapeRole::Item;
    bool closeView = false;
    bool closed = true;  // an outline; false: a line through its points
    std::vector<MapPoint> points;
};
struct MapLabel {
    ObjectId id = 0;
    std::string text;   // its first line (a key number: the number)
    std::string shows;  // its second line, what the object shows; empty: none
    bool closeView = false;
    bool keyNumber = false;  // no free room: a number stands here, the label in the key
    bool leader = false;     // moved off its object: a line leads back to it
    MapPoint object;         // the place of its object
    MapBox box;
    MapPoint leaderFrom, leaderTo;  // the leader, from the object's edge to the box (when there is one)
};
struct MapLayout {
    std::vector<MapShape> shapes;
    std::vector<MapLabel> labels;
};
// The layout DrawMap(scenes) draws, one per panel.
std::vector<MapLayout> LayOutMap(const std::vector<MapScene>& scenes);

// Refuses a path the picture cannot be written to (missing folder, a folder, no permission), with the
// reason in *error; leaves no file behind that was not there.
bool CheckMapPath(const std::string& path, std::string* error);
// Writes DrawMap(scenes) to path; false with the reason in *error.
bool WriteMap(const std::string& path, const std::vector<MapScene>& scenes, std::string* error);

// Text made safe for XML character data and attribute values: markup characters escaped, control
// characters and bytes that are not UTF-8 replaced by '?'.
std::string XmlEscape(const std::string& text);

}  // namespace simulator
