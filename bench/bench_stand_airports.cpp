// The stands' airport-code check alone, as start-up and every reload run it over the stands read, in the
// layouts that made a search by latitude band grow with the square of the stands. Single-threaded.
#include "scenery/StandAirports.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// A four-letter code of its own for each number below 26^3.
std::string Code(int number)
{
    std::string code = "X";
    for (int i = 0; i < 3; ++i, number /= 26) code += static_cast<char>('A' + number % 26);
    return code;
}

// Stands on a square of rows 50 m apart around one point: 4,000 stands cover 3.2 km by 3.2 km, so every
// stand is within 5 km of every other.
std::vector<StandSite> OneArea(int count, double latitudeDeg, double longitudeDeg, double spacingM,
                               bool ownCodes, const std::string& code)
{
    constexpr double kDegPerM = 1.0 / 111320.0;
    int side = 1;
    while (side * side < count) ++side;
    std::vector<StandSite> sites;
    sites.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const double northM = spacingM * (i / side);
        const double eastM = spacingM * (i % side);
        sites.push_back(StandSite{ownCodes ? Code(i) : code, "GATE_A " + std::to_string(i),
                                  latitudeDeg + northM * kDegPerM, longitudeDeg + eastM * kDegPerM / 0.67, 0, i});
    }
    return sites;
}

// The check over and over. Each round's result is let go only after the next is made, as memory that the
// program's heap holds: otherwise the allocator gives a result's memory (about 1 MB for 4,000 strays) back
// at its end and each round pays as many page faults again to touch it, which the program pays at most once.
void Measure(benchmark::State& state, const std::vector<StandSite>& sites)
{
    std::vector<StrayStand> strays;
    for (auto _ : state) {
        std::vector<StrayStand> next = FindStrayStands(sites);
        strays.swap(next);
    }
    state.counters["strays"] = static_cast<double>(strays.size());
}

// 4,000 stands in one area, each of its own code (thousands of single-stand airports) or all of one code
// (one large airport): run side by side.
void BM_FindStrayStands_OwnCodes(benchmark::State& state)
{
    const std::vector<StandSite> sites = OneArea(static_cast<int>(state.range(0)), 48.0, 11.0, 50.0, true, "");
    Measure(state, sites);
}
BENCHMARK(BM_FindStrayStands_OwnCodes)->Arg(4000)->Unit(benchmark::kMillisecond);

void BM_FindStrayStands_OneCode(benchmark::State& state)
{
    const std::vector<StandSite> sites = OneArea(static_cast<int>(state.range(0)), 48.0, 11.0, 50.0, false, "XVLK");
    Measure(state, sites);
}
BENCHMARK(BM_FindStrayStands_OneCode)->Arg(4000)->Unit(benchmark::kMillisecond);

// 20,000 stands, every hundredth of them with a code of its own: 40 airports of 500 stands about 110 km
// apart (as the synthetic world lies them), or one airport of all of them, 4.2 km across.
void MistypeEveryHundredth(std::vector<StandSite>& sites)
{
    for (size_t i = 50; i < sites.size(); i += 100) sites[i].icao = Code(static_cast<int>(i)).replace(0, 1, "Y");
}

void BM_FindStrayStands_Airports1PercentMistyped(benchmark::State& state)
{
    std::vector<StandSite> sites;
    for (int a = 0; a < static_cast<int>(state.range(0)) / 500; ++a) {
        const std::vector<StandSite> airport = OneArea(500, 40.0 + (a / 8), 5.0 + 1.4 * (a % 8), 80.0, false, Code(a));
        sites.insert(sites.end(), airport.begin(), airport.end());
    }
    MistypeEveryHundredth(sites);
    Measure(state, sites);
}
BENCHMARK(BM_FindStrayStands_Airports1PercentMistyped)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_FindStrayStands_OneAirport1PercentMistyped(benchmark::State& state)
{
    std::vector<StandSite> sites = OneArea(static_cast<int>(state.range(0)), 48.0, 11.0, 30.0, false, "XVLK");
    MistypeEveryHundredth(sites);
    Measure(state, sites);
}
BENCHMARK(BM_FindStrayStands_OneAirport1PercentMistyped)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
