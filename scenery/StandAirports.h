// Where the stands of the placement files stand, and the stands whose airport code no stand around them
// shares: a mistyped AfcadICAO ("XVKL" amid "XVLK") makes its stand an airport of its own, which the
// nearest-airport rule of the stand menus may then pick alone.
//
// The placement reader notes a site for every stand it gives stand data; the registry asks for the
// strays once all files are read. Main thread only.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// One Stand element as read: its airport code, its name for messages, the place of its first entry and
// where it is written.
struct StandSite {
    std::string icao;
    std::string name;  // gate name and parking number, "GATE_B 31"
    double latitudeDeg = 0.0;
    double longitudeDeg = 0.0;
    int32_t file = 0;  // index into the caller's list of files
    int32_t line = 0;
};

// The most codes of other airports a stray stand's warning names.
inline constexpr size_t kStrayCodesNamed = 5;

// A stand that has other stands within the radius and shares its code with none of them; codes holds
// theirs, sorted, each once: all of them, or the first kStrayCodesNamed the search found and moreCodes set.
struct StrayStand {
    size_t site = 0;  // index into the sites
    std::vector<std::string> codes;
    bool moreCodes = false;
};

// The distance within which stands count as one airport's.
inline constexpr double kStandNeighbourRadiusM = 5000.0;

// The stray stands among the sites, in the order of the sites. Its time grows with the stands, however
// they lie: a stand is compared only with the stands of the grid cells around it, for a shared code only
// with those of its own code, and the search for other codes ends at the first beyond those named. A site
// whose coordinates are not finite is nobody's neighbour.
std::vector<StrayStand> FindStrayStands(std::span<const StandSite> sites,
                                        double radiusM = kStandNeighbourRadiusM);
