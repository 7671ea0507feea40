// Stands whose airport code no stand around them shares: the sites the reader notes, the search among
// them, and the registry's WARN over two placement files of neighbouring airfields (fixtures/stands).
#include "registry_fixture.h"

#include "foundation/GeoMath.h"
#include "scenery/StandAirports.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <random>
#include <sstream>

using namespace registry_testing;

namespace {

std::string ReadFixture(const std::string& name)
{
    std::ifstream in(std::string(VELK_TEST_SOURCE_DIR) + "/fixtures/stands/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

Strings Warnings(const placement_testing::LogCapture& log)
{
    Strings warnings;
    for (const std::string& line : log.Lines())
        if (line.rfind("WARN ", 0) == 0) warnings.push_back(line.substr(5));
    return warnings;
}

// A stand typed "XVKL" among pier B's "XVLK" stands, and a lone "XVLN" stand between XVLK and the XVLM
// airfield 7.8 km west, each get one WARN; the stands of both airfields and a stand far from any other get
// none. A reload reports them again, once.
TEST_F(RegistryTest, AStandOfAnotherAirportCodeThanEveryStandAroundItIsNamed)
{
    MakeFile(kData + "xml/XVLK/XVLK_PierB.xml", ReadFixture("XVLK_PierB.xml"));
    MakeFile(kData + "xml/XVLM.xml", ReadFixture("XVLM.xml"));
    const Strings expected = {
        "'" + DataPath("xml/XVLK/XVLK_PierB.xml") +
            "' line 20: Stand 'GATE_B 33' of AfcadICAO 'XVKL' has only stands of other airports within 5 km ('XVLK')! "
            "Is its AfcadICAO mistyped?",
        "'" + DataPath("xml/XVLM.xml") +
            "' line 16: Stand 'GATE_A 3' of AfcadICAO 'XVLN' has only stands of other airports within 5 km ('XVLK', "
            "'XVLM')! Is its AfcadICAO mistyped?",
    };
    for (int load = 0; load < 2; ++load) {
        SCOPED_TRACE(load);
        registry->Clear();
        objects.Reset();
        LoadAll();
        ASSERT_EQ(objects.Count(), 8);
        log.Clear();
        registry->WarnStrayStandAirports();
        EXPECT_EQ(Warnings(log), expected);
    }
}

// Seven stands of seven codes in one spot: each line names five of the other six and says there are more,
// and keeps its question at the end.
TEST_F(RegistryTest, AWarningNamesFiveCodesAndSaysWhenThereAreMore)
{
    std::string xml = "<VELK>\n";
    for (const char* code : {"XAAA", "XBBB", "XCCC", "XDDD", "XEEE", "XFFF", "XGGG"}) {
        xml += std::string("<Stand AfcadICAO=\"") + code +
               "\" AfcadGateName=\"GATE_A\" AfcadParkingNumber=\"1\"><SimObject Name=\"Box\">"
               "<Placement Lat=\"48.1\" Lon=\"11.4\" Alt=\"0#AGL\" Hdg=\"0\"/>"
               "<Model SimTitle=\"Quorvath_VELK_GateNumberBox\"/></SimObject></Stand>\n";
    }
    MakeFile(kData + "xml/Crowd.xml", xml + "</VELK>");
    LoadAll();
    ASSERT_EQ(objects.Count(), 7);
    log.Clear();
    registry->WarnStrayStandAirports();
    const Strings warnings = Warnings(log);
    ASSERT_EQ(warnings.size(), 7u);
    EXPECT_EQ(warnings.front(), "'" + DataPath("xml/Crowd.xml") +
                                    "' line 2: Stand 'GATE_A 1' of AfcadICAO 'XAAA' has only stands of other airports "
                                    "within 5 km ('XBBB', 'XCCC', 'XDDD', 'XEEE', 'XFFF' and more)! Is its AfcadICAO "
                                    "mistyped?");
    for (const std::string& line : warnings) {
        EXPECT_NE(line.find(" and more)! Is its AfcadICAO mistyped?"), std::string::npos) << line;
        // The file, the stand, its code and five others.
        EXPECT_EQ(std::count(line.begin(), line.end(), '\''), 2 + 2 + 2 + 5 * 2) << line;
    }
}

TEST(StandAirports, TheSearchFindsEveryNeighbourWithinTheRadius)
{
    // One degree of latitude is 111.3 km; at 48 degrees one of longitude is 74.5 km.
    struct Case {
        const char* what;
        std::vector<StandSite> sites;
        std::vector<std::pair<size_t, std::vector<std::string>>> strays;
    };
    const auto site = [](const char* icao, double latitudeDeg, double longitudeDeg) {
        return StandSite{icao, "", latitudeDeg, longitudeDeg, 0, 0};
    };
    const std::vector<Case> cases = {
        {"two stands of two codes 1 km apart each name the other",
         {site("XAAA", 48.0, 11.0), site("XBBB", 48.009, 11.0)},
         {{0, {"XBBB"}}, {1, {"XAAA"}}}},
        {"6 km apart they are no neighbours", {site("XAAA", 48.0, 11.0), site("XBBB", 48.054, 11.0)}, {}},
        {"a shared code 3.5 km north outweighs another code 1 km south",
         {site("XAAA", 48.0, 11.0), site("XAAA", 48.0315, 11.0), site("XBBB", 47.991, 11.0)},
         {{2, {"XAAA"}}}},
        {"a stand 6 km east at about the same latitude does not end the search",
         {site("XAAA", 48.0, 11.0), site("XBBB", 48.00001, 11.0806), site("XCCC", 48.009, 11.0)},
         {{0, {"XCCC"}}, {2, {"XAAA"}}}},
        {"each code once, in order", {site("XZZZ", 48.0, 11.0), site("XBBB", 48.001, 11.0), site("XAAA", 48.002, 11.0),
                                      site("XBBB", 48.003, 11.0)},
         {{0, {"XAAA", "XBBB"}}, {2, {"XBBB", "XZZZ"}}}},
        {"none at all", {}, {}},
        // The radius (5 km): 4.9 km to the north and at 60 degrees to the east is near, 5.1 km beyond it.
        {"4.9 km north is near, 5.1 km farther north is not",
         {site("XAAA", 48.0, 11.0), site("XBBB", 48.04402, 11.0), site("XCCC", 48.08984, 11.0)},
         {{0, {"XBBB"}}, {1, {"XAAA"}}}},
        {"4.9 km east at 60 degrees is near, 5.1 km farther east is not",
         {site("XAAA", 60.0, 11.0), site("XBBB", 60.0, 11.08804), site("XCCC", 60.0, 11.17967)},
         {{0, {"XBBB"}}, {1, {"XAAA"}}}},
        {"a shared code 4.9 km away keeps a stand off the list, 5.1 km away does not",
         {site("XAAA", 48.0, 11.0), site("XAAA", 48.04402, 11.0), site("XBBB", 47.991, 11.0),
          site("XCCC", 50.0, 11.0), site("XCCC", 50.04582, 11.0), site("XDDD", 49.991, 11.0)},
         {{2, {"XAAA"}}, {3, {"XDDD"}}, {5, {"XCCC"}}}},
        // 180 degrees east is 180 degrees west: the stands either side of it are neighbours.
        {"a code shared across 180 degrees",
         {site("XAAA", 10.0, 179.99), site("XAAA", 10.0, -179.99), site("XBBB", 10.01, -179.99)},
         {{2, {"XAAA"}}}},
        {"a stray across 180 degrees names the codes on the other side",
         {site("XCCC", -30.0, 179.999), site("XDDD", -30.0, -179.995), site("XEEE", 0.0, 180.0),
          site("XFFF", 0.0, -180.0)},
         {{0, {"XDDD"}}, {1, {"XCCC"}}, {2, {"XFFF"}}, {3, {"XEEE"}}}},
        // Near a pole every longitude is near: 0.01 degrees from the pole, 0 and 180 are 2.2 km apart.
        {"a code shared across the north pole",
         {site("XAAA", 89.99, 0.0), site("XAAA", 89.99, 180.0), site("XBBB", 89.995, 90.0)},
         {{2, {"XAAA"}}}},
        {"strays around the south pole, one of them on it",
         {site("XCCC", -89.98, 10.0), site("XDDD", -89.98, -170.0), site("XEEE", -90.0, 45.0)},
         {{0, {"XDDD", "XEEE"}}, {1, {"XCCC", "XEEE"}}, {2, {"XCCC", "XDDD"}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::pair<size_t, std::vector<std::string>>> strays;
        for (const StrayStand& stray : FindStrayStands(c.sites)) strays.emplace_back(stray.site, stray.codes);
        EXPECT_EQ(strays, c.strays);
    }
}

// Five other codes are all named; a sixth makes the list end there with more to come.
TEST(StandAirports, FiveOtherCodesAreNamedAndASixthIsSaidToBeMore)
{
    const std::vector<std::string> codes = {"XAAA", "XBBB", "XCCC", "XDDD", "XEEE", "XFFF", "XGGG"};
    for (const size_t count : {size_t{6}, size_t{7}}) {
        SCOPED_TRACE(count);
        std::vector<StandSite> sites;
        for (size_t i = 0; i < count; ++i) sites.push_back(StandSite{codes[i], "", 48.0, 11.0 + 0.001 * i, 0, 0});
        const std::vector<StrayStand> strays = FindStrayStands(sites);
        ASSERT_EQ(strays.size(), count);
        for (const StrayStand& stray : strays) {
            std::vector<std::string> others;
            for (size_t i = 0; i < count; ++i)
                if (i != stray.site) others.push_back(codes[i]);
            EXPECT_EQ(stray.moreCodes, count == 7);
            ASSERT_EQ(stray.codes.size(), 5u);
            EXPECT_TRUE(std::is_sorted(stray.codes.begin(), stray.codes.end()));
            EXPECT_TRUE(std::includes(others.begin(), others.end(), stray.codes.begin(), stray.codes.end()));
        }
    }
}

// Stands strewn at random around places where a seam or a cell edge could lose a neighbour (a European
// airport, 180 degrees at the equator, both poles), some of them with codes that few share: the search
// finds what comparing every pair finds.
TEST(StandAirports, TheSearchFindsWhatComparingEveryPairFinds)
{
    struct Place {
        double latitudeDeg, longitudeDeg, spreadDeg;
    };
    const std::vector<Place> places = {{48.0, 11.0, 0.15}, {0.0, 180.0, 0.15}, {89.9, 0.0, 0.1}, {-89.9, 0.0, 0.1}};
    const std::vector<std::string> codes = {"XAAA", "XAAA", "XAAA", "XAAA", "XBBB", "XBBB", "XCCC",
                                            "XDDD", "XEEE", "XFFF", "XGGG", "XHHH", "XIII"};
    std::mt19937 generator(36);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::vector<StandSite> sites;
    for (const Place& place : places) {
        for (int i = 0; i < 300; ++i) {
            const double latitudeDeg = std::clamp(place.latitudeDeg + place.spreadDeg * unit(generator), -90.0, 90.0);
            // At a pole every longitude is near, and the spread in longitude widens towards it.
            const double spreadDeg = std::fabs(latitudeDeg) > 89.0 ? 180.0 : place.spreadDeg * 1.5;
            double longitudeDeg = place.longitudeDeg + spreadDeg * unit(generator);
            if (longitudeDeg > 180.0) longitudeDeg -= 360.0;
            const std::string& code = codes[static_cast<size_t>(generator() % codes.size())];
            sites.push_back(StandSite{code, "", latitudeDeg, longitudeDeg, 0, 0});
        }
    }

    size_t withMore = 0;
    const std::vector<StrayStand> strays = FindStrayStands(sites);
    auto stray = strays.begin();
    for (size_t i = 0; i < sites.size(); ++i) {
        std::vector<std::string> others;
        bool shared = false;
        for (size_t j = 0; j < sites.size(); ++j) {
            if (j == i || GeoMath::HaversineDistance(sites[i].latitudeDeg, sites[i].longitudeDeg, sites[j].latitudeDeg,
                                                     sites[j].longitudeDeg) > kStandNeighbourRadiusM) {
                continue;
            }
            shared = shared || sites[j].icao == sites[i].icao;
            others.push_back(sites[j].icao);
        }
        std::sort(others.begin(), others.end());
        others.erase(std::unique(others.begin(), others.end()), others.end());
        SCOPED_TRACE(i);
        if (shared || others.empty()) {
            EXPECT_TRUE(stray == strays.end() || stray->site != i);
            continue;
        }
        ASSERT_TRUE(stray != strays.end() && stray->site == i);
        if (others.size() <= kStrayCodesNamed) {
            EXPECT_EQ(stray->codes, others);
            EXPECT_FALSE(stray->moreCodes);
        } else {
            ++withMore;
            EXPECT_EQ(stray->codes.size(), kStrayCodesNamed);
            EXPECT_TRUE(std::includes(others.begin(), others.end(), stray->codes.begin(), stray->codes.end()));
            EXPECT_TRUE(stray->moreCodes);
        }
        ++stray;
    }
    EXPECT_TRUE(stray == strays.end());
    // The layout has strays of both kinds.
    EXPECT_GT(strays.size(), withMore);
    EXPECT_GT(withMore, 0u);
}

}  // namespace
