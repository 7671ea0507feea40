// simhost's --map picture: the whole SVG document (the map, its labels and key, and the close view around
// the user aircraft) of a world of 800 and of 3,200 objects within 400 m of the user aircraft, side by side.
#include "foundation/Units.h"
#include "simulator/MapPicture.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

using simulator::MapItem;
using simulator::MapKind;
using simulator::MapScene;

constexpr double kEarthRadiusM = 6378137.0;
constexpr double kLat = 48.1, kLon = 11.5;
// The stands fill a disc of this radius around the user aircraft's stand, which stands at its centre; what
// a stand holds lies within 35 m of its aircraft, so everything lies within 400 m of the user aircraft.
constexpr double kWorldRadiusM = 365;

MapItem Item(simulator::ObjectId id, std::string title, MapKind kind, double eastM, double northM, double headingDeg)
{
    MapItem item;
    item.id = id;
    item.title = std::move(title);
    item.kind = kind;
    item.latitudeDeg = kLat + northM / kEarthRadiusM * units::kDegreesPerRadian;
    item.longitudeDeg =
        kLon + eastM / (kEarthRadiusM * std::cos(kLat * units::kRadiansPerDegree)) * units::kDegreesPerRadian;
    item.headingDeg = headingDeg;
    return item;
}

// Piers of stands on a square grid that fills the disc, eight objects a stand: an aircraft with its doors
// (the user aircraft at the centre, AI aircraft elsewhere), two jetways, a bridge and a head, a guidance
// display showing a distance, a gate number box and a cart.
MapScene Pier(int objects)
{
    const int stands = objects / 8;
    // (A little closer than the disc's area would give each, so that the disc holds them all.)
    const double spacingM = 0.95 * std::sqrt(std::numbers::pi * kWorldRadiusM * kWorldRadiusM / stands);
    const int half = static_cast<int>(std::ceil(kWorldRadiusM / spacingM)) + 1;
    std::vector<std::pair<double, double>> places{{0, 0}};
    for (int r = 1; r <= half && static_cast<int>(places.size()) < stands; ++r)
        for (int e = -r; e <= r; ++e)
            for (int n = -r; n <= r; ++n)
                if (std::max(std::abs(e), std::abs(n)) == r && static_cast<int>(places.size()) < stands &&
                    std::hypot(e * spacingM, n * spacingM) <= kWorldRadiusM)
                    places.emplace_back(e * spacingM, n * spacingM);
    MapScene scene;
    simulator::ObjectId id = 1;
    for (size_t s = 0; s < places.size(); ++s) {
        const auto [e, n] = places[s];
        const std::string stand = "B" + std::to_string(s + 1);
        MapItem aircraft = Item(id++, s == 0 ? "Quorvath A320-214 Velkair" : "Quorvath AI CRJ-700 Velkair Regional",
                                s == 0 ? MapKind::UserAircraft : MapKind::AiAircraft, e, n, 0);
        aircraft.doors = {{"1L", 12.95, -1.89}, {"1R", 12.95, 1.89}, {"2L", -13.1, -1.65}, {"2R", -13.1, 1.65}};
        scene.items.push_back(aircraft);
        scene.items.push_back(Item(id++, stand + " Jetway Front", MapKind::Jetway, e - 12, n + 14, 200));
        scene.items.push_back(Item(id++, stand + " Jetway Rear", MapKind::Jetway, e - 14, n - 10, 160));
        scene.items.push_back(Item(id++, stand + " Jetway Front bridge", MapKind::JetwayPart, e - 8, n + 13, 200));
        scene.items.push_back(Item(id++, stand + " Jetway Front head", MapKind::JetwayPart, e - 3, n + 13, 90));
        MapItem display = Item(id++, stand + " display", MapKind::Vdgs, e, n + 30, 180);
        display.text = "distance 12.5 m";
        scene.items.push_back(display);
        scene.items.push_back(Item(id++, stand + " gate number", MapKind::GateNumber, e - 12, n + 15, 200));
        scene.items.push_back(Item(id++, "Baggage Cart", MapKind::Object, e + 10, n - 18, 45));
    }
    return scene;
}

void BM_MapPicture(benchmark::State& state)
{
    const std::vector<MapScene> scenes{Pier(static_cast<int>(state.range(0)))};
    size_t bytes = 0;
    for (auto _ : state) {
        const std::string svg = simulator::DrawMap(scenes);
        bytes = svg.size();
        benchmark::DoNotOptimize(svg.data());
    }
    state.counters["objects"] = static_cast<double>(scenes[0].items.size());
    state.counters["svg_kB"] = static_cast<double>(bytes) / 1024;
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(scenes[0].items.size()));
}
BENCHMARK(BM_MapPicture)->Arg(800)->Arg(1600)->Arg(3200)->Unit(benchmark::kMillisecond);

}  // namespace
