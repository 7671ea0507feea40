#include "scenery/StandAirports.h"

#include "foundation/GeoMath.h"
#include "foundation/Units.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numeric>
#include <string_view>
#include <tuple>

namespace {

constexpr double kSphereM = GeoMath::SphereRadiusKm * 1000.0;

using Point = std::array<double, 3>;  // a point of the sphere in space, in metres

// A stand as the search holds it: its cell, its code as a number, its site.
struct Entry {
    uint64_t cell = 0;
    uint32_t code = 0;
    uint32_t site = 0;
};

bool ByCell(const Entry& a, const Entry& b) { return a.cell < b.cell; }

bool ByCellAndCode(const Entry& a, const Entry& b) { return std::tie(a.cell, a.code) < std::tie(b.cell, b.code); }

// A grid of cubes over the sphere's points in space. Space has no seam: stands either side of 180 degrees
// or around a pole lie in neighbouring cells as any others do. A cell's key holds its three indices, 21
// bits each.
class Grid {
public:
    static constexpr int kBits = 21;
    static constexpr uint64_t kMask = (uint64_t{1} << kBits) - 1;
    static constexpr int64_t kBias = int64_t{1} << (kBits - 1);

    // Two stands within the radius are nearer each other in space than along the sphere, so each of their
    // coordinates differs by less than a cell's width: either's cell is the other's or one of its 26
    // neighbours. A millionth more width keeps that so through the rounding of the coordinates; a cell
    // is never so small that an index would not fit its bits.
    explicit Grid(double radiusM) : cellM_(std::max(2.0 * kSphereM / static_cast<double>(kBias), radiusM) * 1.000001)
    {
    }

    uint64_t CellOf(const Point& pointM) const
    {
        uint64_t cell = 0;
        for (const double coordinateM : pointM) {
            const int64_t index = static_cast<int64_t>(std::floor(coordinateM / cellM_)) + kBias;
            cell = cell << kBits | static_cast<uint64_t>(index);
        }
        return cell;
    }

    // The cell and its 26 neighbours, the cell itself first.
    static std::array<uint64_t, 27> Around(uint64_t cell)
    {
        std::array<uint64_t, 27> cells{cell};
        size_t n = 1;
        for (uint64_t dx = 0; dx < 3; ++dx) {
            for (uint64_t dy = 0; dy < 3; ++dy) {
                for (uint64_t dz = 0; dz < 3; ++dz) {
                    if (dx == 1 && dy == 1 && dz == 1) continue;
                    const uint64_t x = (cell >> (2 * kBits)) + dx - 1;
                    const uint64_t y = ((cell >> kBits) & kMask) + dy - 1;
                    const uint64_t z = (cell & kMask) + dz - 1;
                    cells[n++] = x << (2 * kBits) | y << kBits | z;
                }
            }
        }
        return cells;
    }

private:
    double cellM_;
};

Point PointOf(const StandSite& site)
{
    const double latitudeRad = site.latitudeDeg * units::kRadiansPerDegree;
    const double longitudeRad = site.longitudeDeg * units::kRadiansPerDegree;
    return {kSphereM * std::cos(latitudeRad) * std::cos(longitudeRad),
            kSphereM * std::cos(latitudeRad) * std::sin(longitudeRad), kSphereM * std::sin(latitudeRad)};
}

// Whether two stands are within the radius, by the haversine distance as the check has always measured
// it. In space the same pairs are near: the chord of the radius tells every pair at once but those within
// a millionth of it, which the haversine tells.
class Nearness {
public:
    Nearness(std::span<const StandSite> sites, const std::vector<Point>& points, double radiusM)
        : sites_(sites), points_(points), radiusM_(radiusM)
    {
        const double chordM =
            2.0 * kSphereM * std::sin(std::clamp(radiusM / (2.0 * kSphereM), 0.0, units::kPi / 2.0));
        nearSqM_ = chordM * chordM * (1.0 - 1e-6);
        farSqM_ = chordM * chordM * (1.0 + 1e-6);
    }

    bool operator()(uint32_t a, uint32_t b) const
    {
        const Point& p = points_[a];
        const Point& q = points_[b];
        const double squareM =
            (p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) + (p[2] - q[2]) * (p[2] - q[2]);
        if (squareM > farSqM_) return false;
        if (squareM < nearSqM_) return true;
        return GeoMath::HaversineDistance(sites_[a].latitudeDeg, sites_[a].longitudeDeg, sites_[b].latitudeDeg,
                                          sites_[b].longitudeDeg) <= radiusM_;
    }

private:
    std::span<const StandSite> sites_;
    const std::vector<Point>& points_;
    double radiusM_;
    double nearSqM_ = 0.0;
    double farSqM_ = 0.0;
};

// Each site's code as a number, the codes numbered in the order first seen: an open table with at least
// twice as many slots as sites.
std::vector<uint32_t> NumberCodes(std::span<const StandSite> sites, std::vector<std::string_view>& codes)
{
    size_t slots = 16;
    while (slots < 2 * sites.size()) slots *= 2;
    std::vector<uint32_t> table(slots, UINT32_MAX);
    std::vector<uint32_t> codeOf(sites.size());
    for (size_t site = 0; site < sites.size(); ++site) {
        const std::string_view code = sites[site].icao;
        size_t slot = std::hash<std::string_view>{}(code) & (slots - 1);
        while (table[slot] != UINT32_MAX && codes[table[slot]] != code) slot = (slot + 1) & (slots - 1);
        if (table[slot] == UINT32_MAX) {
            table[slot] = static_cast<uint32_t>(codes.size());
            codes.push_back(code);
        }
        codeOf[site] = table[slot];
    }
    return codeOf;
}

// Each code's place in the order of their names: by their first eight bytes taken as a number, and by the
// whole code where those are alike.
std::vector<uint32_t> NameRanks(const std::vector<std::string_view>& codes)
{
    std::vector<std::pair<uint64_t, uint32_t>> keys(codes.size());
    for (uint32_t code = 0; code < codes.size(); ++code) {
        uint64_t key = 0;
        const std::string_view name = codes[code];
        for (size_t i = 0; i < 8; ++i) key = key << 8 | (i < name.size() ? static_cast<unsigned char>(name[i]) : 0u);
        keys[code] = {key, code};
    }
    std::sort(keys.begin(), keys.end(), [&codes](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : codes[a.second] < codes[b.second];
    });
    std::vector<uint32_t> ranks(codes.size());
    for (size_t i = 0; i < keys.size(); ++i) ranks[keys[i].second] = static_cast<uint32_t>(i);
    return ranks;
}

using Range = std::pair<std::vector<Entry>::const_iterator, std::vector<Entry>::const_iterator>;

// The stands by cell and within a cell by code, so that the stands of one code in one cell lie together;
// and the same by code and within a code by cell: a grid per code. A site whose coordinates are not finite
// is left out.
struct StandIndex {
    std::vector<Entry> byCell;
    std::vector<Entry> byCode;
    std::vector<size_t> codeStart;  // where each code's stands begin in byCode, and their end

    StandIndex(std::span<const StandSite> sites, const Grid& grid, const std::vector<uint32_t>& codeOf,
               size_t codeCount, std::vector<Point>& points)
        : codeStart(codeCount + 1, 0)
    {
        byCell.reserve(sites.size());
        for (uint32_t site = 0; site < sites.size(); ++site) {
            if (!std::isfinite(sites[site].latitudeDeg) || !std::isfinite(sites[site].longitudeDeg)) continue;
            points[site] = PointOf(sites[site]);
            byCell.push_back(Entry{grid.CellOf(points[site]), codeOf[site], site});
        }
        std::sort(byCell.begin(), byCell.end(), [](const Entry& a, const Entry& b) {
            return std::tie(a.cell, a.code, a.site) < std::tie(b.cell, b.code, b.site);
        });
        for (const Entry& entry : byCell) ++codeStart[entry.code + 1];
        std::partial_sum(codeStart.begin(), codeStart.end(), codeStart.begin());
        byCode.resize(byCell.size());
        std::vector<size_t> next(codeStart.begin(), codeStart.end() - 1);
        for (const Entry& entry : byCell) byCode[next[entry.code]++] = entry;
    }

    // The stands of one cell.
    Range Cell(uint64_t cell) const
    {
        return std::equal_range(byCell.cbegin(), byCell.cend(), Entry{cell, 0, 0}, ByCell);
    }

    // The stands of one code in one cell.
    Range CodeInCell(uint32_t code, uint64_t cell) const
    {
        return std::equal_range(byCode.cbegin() + static_cast<ptrdiff_t>(codeStart[code]),
                                byCode.cbegin() + static_cast<ptrdiff_t>(codeStart[code + 1]), Entry{cell, 0, 0},
                                ByCell);
    }

    bool CodeIsAlone(uint32_t code) const { return codeStart[code + 1] - codeStart[code] < 2; }
};

// Whether a stand of its own code is near the stand; only the stands of that code are asked, and the
// first near one ends the search.
bool SharesItsCode(const Entry& stand, const std::array<uint64_t, 27>& cells, const StandIndex& index,
                   const Nearness& near)
{
    if (index.CodeIsAlone(stand.code)) return false;
    for (const uint64_t cell : cells) {
        const auto [first, last] = index.CodeInCell(stand.code, cell);
        for (auto other = first; other != last; ++other)
            if (other->site != stand.site && near(stand.site, other->site)) return true;
    }
    return false;
}

// The other codes near the stand, in the order found: each asked of a cell's stands of that code until one
// is near. The search ends at one code more than a warning names.
void FindOtherCodes(const Entry& stand, const std::array<Range, 27>& around, const Nearness& near,
                    std::vector<uint32_t>& found)
{
    found.clear();
    for (const auto& [first, last] : around) {
        for (auto run = first; run != last;) {
            const auto runEnd = run + 1 == last || run[1].code != run->code
                                    ? run + 1
                                    : std::upper_bound(run, last, *run, ByCellAndCode);
            if (run->code != stand.code && std::find(found.begin(), found.end(), run->code) == found.end() &&
                std::any_of(run, runEnd, [&](const Entry& other) { return near(stand.site, other.site); })) {
                found.push_back(run->code);
                if (found.size() > kStrayCodesNamed) return;
            }
            run = runEnd;
        }
    }
}

// The codes a stray names, as numbers.
struct Named {
    std::array<uint32_t, kStrayCodesNamed> codes{};
    uint32_t count = 0;
    bool more = false;
};

}  // namespace

std::vector<StrayStand> FindStrayStands(std::span<const StandSite> sites, double radiusM)
{
    std::vector<std::string_view> codes;
    const std::vector<uint32_t> codeOf = NumberCodes(sites, codes);
    const Grid grid(radiusM);
    std::vector<Point> points(sites.size());
    const StandIndex index(sites, grid, codeOf, codes.size(), points);
    const Nearness near(sites, points, radiusM);

    // The stands a cell at a time, with the stands of the cells around it.
    std::vector<uint32_t> found;
    std::vector<Named> named;
    std::vector<uint32_t> namedOf(sites.size(), UINT32_MAX);  // each stray's place in named
    std::array<Range, 27> around;  // the cell's own stands first
    for (auto cellBegin = index.byCell.cbegin(); cellBegin != index.byCell.cend(); cellBegin = around[0].second) {
        const std::array<uint64_t, 27> cells = Grid::Around(cellBegin->cell);
        for (size_t c = 0; c < cells.size(); ++c) around[c] = index.Cell(cells[c]);
        for (auto stand = around[0].first; stand != around[0].second; ++stand) {
            if (SharesItsCode(*stand, cells, index, near)) continue;
            FindOtherCodes(*stand, around, near, found);
            if (found.empty()) continue;
            Named& stray = named.emplace_back();
            stray.count = static_cast<uint32_t>(std::min(found.size(), kStrayCodesNamed));
            stray.more = found.size() > kStrayCodesNamed;
            std::copy_n(found.begin(), stray.count, stray.codes.begin());
            namedOf[stand->site] = static_cast<uint32_t>(named.size() - 1);
        }
    }

    // In the order of the sites, each stray's codes in the order of their names.
    const std::vector<uint32_t> ranks = NameRanks(codes);
    std::vector<StrayStand> strays;
    strays.reserve(named.size());
    for (size_t site = 0; site < sites.size(); ++site) {
        if (namedOf[site] == UINT32_MAX) continue;
        Named& stray = named[namedOf[site]];
        const auto last = stray.codes.begin() + stray.count;
        std::sort(stray.codes.begin(), last, [&ranks](uint32_t a, uint32_t b) { return ranks[a] < ranks[b]; });
        strays.push_back(StrayStand{site, {}, stray.more});
        strays.back().codes.reserve(stray.count);
        for (auto code = stray.codes.begin(); code != last; ++code) strays.back().codes.emplace_back(codes[*code]);
    }
    return strays;
}
