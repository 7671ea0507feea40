// What a scenery author named the objects orvane places, read from the placement files under the machine
// root (the plain XML files and the SDX containers of the custom configurations), so that the picture
// labels an object as its author knows it: a jetway by its name, a guidance display and a gate number box
// with their stand, and the parts orvane creates for a jetway at run time by their jetway.
#pragma once

#include "simulator/MapPicture.h"

#include <string>
#include <vector>

namespace simulator {

struct PlacedName {
    double latitudeDeg = 0;
    double longitudeDeg = 0;
    std::vector<std::string> titles;  // SimTitle and StaticSimTitle of its models
    std::string name;                 // the SimObject's Name
    std::string stand;                // "B22": its stand's designator letter and number; empty outside a stand
    bool jetway = false;              // one of its models is a jetway (has a Jetway element)
};

// The placements of one placement file's text, one entry per Placement; nothing for a text that does not
// parse.
std::vector<PlacedName> ParsePlacedNames(const std::string& xmlText);

// Those of the machine root's program data folder <root>/c/ProgramData/Quorvath/VELK, in the order orvane
// reads them: the SDX containers of each custom configuration (cfg/*.sdx names the configuration, whose
// containers are sdx/<Name>/*.sdx), then every xml/**/*.xml file, each in path order. A container that
// cannot be read or parsed gives nothing, and when skipped is given, a line there: "'path': reason".
std::vector<PlacedName> ReadPlacedNames(const std::string& root, std::vector<std::string>* skipped = nullptr);

// Gives each item its author's label, the first placement that fits:
//  - an item that stands on a placement (within 1 m, a title beginning with one of its model titles,
//    without regard to case; jetway parts excepted): a jetway and any other object by its name, a guidance
//    display as "B22 display", a gate number box as "B22 gate number";
//  - else an item that was created on a jetway's placement (within 1 m), one of the parts orvane creates
//    for it there and moves along it: a gate number box as its stand's ("B22 gate number"; without a stand
//    "<jetway name> gate number"), any other part as the jetway's name and the rest of the part's title
//    after the jetway's model title ("B22 Jetway Front head" for "..._JetwayH_Head"; "part" when its title
//    does not begin with one).
// Items without one keep their title.
void NamePlacedItems(MapScene& scene, const std::vector<PlacedName>& names);

}  // namespace simulator
