// Stands whose airport code no stand around them shares: the sites the reader notes, the search among
// them, and the registry's WARN over two placement files of neighbouring airfields (fixtures/stands).
#include "registry_fixture.h"

#include "scenery/StandAirports.h"

#include <gtest/gtest.h>

#include <fstream>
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

}  // namespace
