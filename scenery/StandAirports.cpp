#include "scenery/StandAirports.h"

#include "foundation/GeoMath.h"
#include "foundation/Units.h"

#include <algorithm>
#include <cmath>
#include <numeric>

std::vector<StrayStand> FindStrayStands(std::span<const StandSite> sites, double radiusM)
{
    // The sites by latitude: no great-circle distance is shorter than the latitudes' difference along a
    // meridian, so the stands within the radius lie inside a band of this many degrees.
    std::vector<uint32_t> order(sites.size());
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(),
              [&sites](uint32_t a, uint32_t b) { return sites[a].latitudeDeg < sites[b].latitudeDeg; });
    const double radiusRad = radiusM / (GeoMath::SphereRadiusKm * 1000.0);
    const double bandDeg = radiusRad * units::kDegreesPerRadian;

    std::vector<StrayStand> strays;
    std::vector<std::string> codes;
    for (size_t k = 0; k < order.size(); ++k) {
        const StandSite& stand = sites[order[k]];
        // Nor is any shorter than the longitudes' difference allows at the band's latitude farthest from
        // the equator (the haversine's own terms): stands of one latitude row but another airport are
        // passed over without a distance.
        const double farthestRad = std::min(std::fabs(stand.latitudeDeg) + bandDeg, 90.0) * units::kRadiansPerDegree;
        const double sinHalf = std::sin(radiusRad / 2.0) / std::cos(farthestRad);
        const double lonBandDeg = sinHalf >= 1.0 ? 180.0 : 2.0 * std::asin(sinHalf) * units::kDegreesPerRadian;
        bool shared = false;
        codes.clear();
        // Returns false once the band is left or a neighbour shares the code: the search ends there.
        const auto visit = [&](const StandSite& other) {
            if (std::fabs(other.latitudeDeg - stand.latitudeDeg) > bandDeg) return false;
            const double lonDeg = std::fabs(other.longitudeDeg - stand.longitudeDeg);
            if (std::min(lonDeg, 360.0 - lonDeg) > lonBandDeg ||
                GeoMath::HaversineDistance(stand.latitudeDeg, stand.longitudeDeg, other.latitudeDeg,
                                           other.longitudeDeg) > radiusM) {
                return true;
            }
            if (other.icao == stand.icao) {
                shared = true;
                return false;
            }
            codes.push_back(other.icao);
            return true;
        };
        // Neighbours of one airport lie next to each other by latitude, so a shared code is found soon.
        for (size_t j = k; j-- > 0 && visit(sites[order[j]]);) {
        }
        for (size_t j = k + 1; !shared && j < order.size() && visit(sites[order[j]]); ++j) {
        }
        if (shared || codes.empty()) continue;
        std::sort(codes.begin(), codes.end());
        codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
        strays.push_back(StrayStand{order[k], codes});
    }
    std::sort(strays.begin(), strays.end(), [](const StrayStand& a, const StrayStand& b) { return a.site < b.site; });
    return strays;
}
