/*
 * Tests the placement records and the altitude-text parser. PlacementData is checked for a zeroed
 * default state, for Set storing the AGL and zero flags as passed while leaving the altitude
 * offset alone, and for copies that carry flags and offset yet stay independent. IsZeroAltitude
 * must answer true only for magnitudes under 0.00001 and false for huge, infinite, NaN and
 * 32-bit-wrapping values. ParseAltitudeText runs against a table of texts with expected value,
 * flags and trailing text, plus texts it must reject.
 */
#include "foundation/AltitudeText.h"
#include "foundation/Records.h"
#include "tests/support/CaseNames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <type_traits>

namespace {

// Uses non-fatal EXPECT_EQ, so each value must come back exactly as set, and all six fields are
// reported even when an earlier one differs.
void ExpectPlacement(const PlacementData& p, double lat, double lon, double alt, double pitch, double bank,
                     double hdg) {
    EXPECT_EQ(p.GetLatitude(), lat);
    EXPECT_EQ(p.GetLongitude(), lon);
    EXPECT_EQ(p.GetAltitude(), alt);
    EXPECT_EQ(p.GetPitch(), pitch);
    EXPECT_EQ(p.GetBank(), bank);
    EXPECT_EQ(p.GetHeading(), hdg);
}

TEST(Records, DefaultPlacementIsAllZeroAndFlagsClear) {
    const PlacementData p;
    ExpectPlacement(p, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0);
    EXPECT_FALSE(p.IsAltitudeAgl());
    EXPECT_FALSE(p.IsAltitudeZero());
    EXPECT_EQ(p.GetAltitudeOffset(), 0.0);
}

TEST(Records, PlacementSetReturnsZeroFlagAndKeepsOffset) {
    PlacementData p;
    p.SetAltitudeOffset(12.0);
    // Set's return value matches the zero flag passed in, in this call and the next, and neither
    // call touches the offset set above.
    EXPECT_TRUE(p.Set(47.5, 8.5, 0.0, true, true, 1.0, 2.0, 270.0));
    ExpectPlacement(p, 47.5, 8.5, 0.0, 1.0, 2.0, 270.0);
    EXPECT_TRUE(p.IsAltitudeAgl());
    EXPECT_TRUE(p.IsAltitudeZero());
    EXPECT_EQ(p.GetAltitudeOffset(), 12.0);

    EXPECT_FALSE(p.Set(1.0, 2.0, 300.0, false, false, 0.0, 0.0, 90.0));
    EXPECT_FALSE(p.IsAltitudeAgl());
    EXPECT_FALSE(p.IsAltitudeZero());
    EXPECT_EQ(p.GetAltitudeOffset(), 12.0);
}

TEST(Records, CopyingPlacementCopiesFlagsAndOffset) {
    PlacementData original;
    // Altitude 30 with the zero flag passed as true still reads back as zero, so the flag is kept
    // as given rather than recomputed from the altitude.
    original.Set(10.0, 20.0, 30.0, true, true, 4.0, 5.0, 6.0);
    original.SetAltitudeOffset(7.5);

    const PlacementData copy(original);
    PlacementData assigned;
    assigned = original;
    // The cast gives both pointers the same type, so the braced list can deduce one element type:
    // &copy is const PlacementData*, while &assigned is plain PlacementData*.
    for (const PlacementData* p : {&copy, static_cast<const PlacementData*>(&assigned)}) {
        ExpectPlacement(*p, 10.0, 20.0, 30.0, 4.0, 5.0, 6.0);
        EXPECT_TRUE(p->IsAltitudeAgl());
        EXPECT_TRUE(p->IsAltitudeZero());
        EXPECT_EQ(p->GetAltitudeOffset(), 7.5);
    }
    // The copy is independent of its source.
    original.SetAltitudeIsAgl(false);
    EXPECT_TRUE(copy.IsAltitudeAgl());
}

TEST(Records, SettersAndCopiesOfTheSmallRecords) {
    LLAData lla;
    lla.SetLatitude(1.0);
    lla.SetLongitude(2.0);
    lla.SetAltitude(3.0);
    LLAData llaCopy = lla;
    EXPECT_EQ(llaCopy.GetLatitude(), 1.0);
    EXPECT_EQ(llaCopy.GetLongitude(), 2.0);
    EXPECT_EQ(llaCopy.GetAltitude(), 3.0);
    lla.Set(-4.0, -5.0, -6.0);
    EXPECT_EQ(lla.GetLatitude(), -4.0);
    EXPECT_EQ(lla.GetLongitude(), -5.0);
    EXPECT_EQ(lla.GetAltitude(), -6.0);

    PBHData pbh;
    pbh.Set(1.0, 2.0, 3.0);
    pbh.SetHeading(359.0);
    const PBHData pbhCopy(pbh);
    EXPECT_EQ(pbhCopy.GetPitch(), 1.0);
    EXPECT_EQ(pbhCopy.GetBank(), 2.0);
    EXPECT_EQ(pbhCopy.GetHeading(), 359.0);

    XYZData xyz;
    // A default-constructed XYZData reads 0.0 here without any setter.
    EXPECT_EQ(xyz.x, 0.0);
    xyz.y = 5.0;
    const XYZData xyzCopy = xyz;
    EXPECT_EQ(xyzCopy.y, 5.0);

    // Fails the build, not just the test, if PlacementData's copy constructor or copy assignment
    // is deleted.
    static_assert(std::is_copy_constructible_v<PlacementData> && std::is_copy_assignable_v<PlacementData>);
}

TEST(Records, ZeroAltitudeTestHandlesEveryDouble) {
    EXPECT_TRUE(PlacementData::IsZeroAltitude(0.0));
    EXPECT_TRUE(PlacementData::IsZeroAltitude(-0.0));
    // The boundary sits between 0.000009, which is zero, and 0.00001, which is not, on both signs.
    EXPECT_TRUE(PlacementData::IsZeroAltitude(0.000009));
    EXPECT_TRUE(PlacementData::IsZeroAltitude(-0.000009));
    EXPECT_FALSE(PlacementData::IsZeroAltitude(0.00001));
    EXPECT_FALSE(PlacementData::IsZeroAltitude(-0.00002));
    // Far beyond what a 32-bit integer holds once multiplied by 100000.
    EXPECT_FALSE(PlacementData::IsZeroAltitude(50000.0));
    EXPECT_FALSE(PlacementData::IsZeroAltitude(1e300));
    EXPECT_FALSE(PlacementData::IsZeroAltitude(-1e300));
    // Infinity and NaN must both be answered false; NaN fails any ordered comparison.
    EXPECT_FALSE(PlacementData::IsZeroAltitude(std::numeric_limits<double>::infinity()));
    EXPECT_FALSE(PlacementData::IsZeroAltitude(std::numeric_limits<double>::quiet_NaN()));
}

// Altitudes whose hundred-thousandths of a foot are a whole multiple of 2^32 (give or take a fraction):
// kept in 32 bits that count wraps to exactly 0, so only a test done in double precision sees them.
TEST(Records, ZeroAltitudeTestIsNotFooledByA32BitWrap) {
    // Each value times 100000 lands on or just past a multiple of 2^32. For example, 42949.67296
    // gives 4294967296 exactly, and 85899.345925 gives 8589934592.5, which is twice 2^32 plus a
    // half.
    for (double feet : {42949.67296, 42949.672965, -42949.672965, 85899.345925, 128849.018885}) {
        EXPECT_FALSE(PlacementData::IsZeroAltitude(feet)) << feet;
    }
}

// One row of the parser table; rows leave afterNumber out when nothing stands between the number
// and the unit.
struct AltitudeCase {
    const char* name;
    const char* text;
    double altitude;
    bool isAgl;
    bool isZero;
    const char* afterNumber = "";  // what follows the number before any '#'
};

class AltitudeTextCases : public testing::TestWithParam<AltitudeCase> {};

TEST_P(AltitudeTextCases, ReadsValueAndUnit) {
    const AltitudeCase& c = GetParam();
    // An empty optional means the text was rejected, which the ASSERT turns into a stop before the
    // field checks dereference it.
    const std::optional<AltitudeText> parsed = ParseAltitudeText(c.text);
    ASSERT_TRUE(parsed.has_value()) << c.text;
    // EXPECT_DOUBLE_EQ allows a few ULPs of difference, so the parse need not match the literal
    // bit for bit.
    EXPECT_DOUBLE_EQ(parsed->altitude, c.altitude) << c.text;
    EXPECT_EQ(parsed->isAgl, c.isAgl) << c.text;
    EXPECT_EQ(parsed->isZero, c.isZero) << c.text;
    EXPECT_EQ(parsed->afterNumber, c.afterNumber) << c.text;
}

// The zero flag follows the '#': "0" leaves it clear, while "0#" and "0#MSL" set it. AGL needs the
// exact upper-case unit, and text after a second '#' does not stop it. The zero flag uses the same
// threshold as IsZeroAltitude, so "0.000001#AGL" counts as zero and "0.00002#AGL" does not.
INSTANTIATE_TEST_SUITE_P(Cases, AltitudeTextCases,
                         testing::Values(AltitudeCase{"TinyAglIsZero", "0.000001#AGL", 0.000001, true, true},
                                         AltitudeCase{"SmallAglIsNotZero", "0.00002#AGL", 0.00002, true, false},
                                         AltitudeCase{"ZeroAgl", "0#AGL", 0.0, true, true},
                                         AltitudeCase{"NumberWithoutUnit", "12.5", 12.5, false, false},
                                         // Without a unit the zero flag stays clear, even for 0.
                                         AltitudeCase{"ZeroWithoutUnit", "0", 0.0, false, false},
                                         AltitudeCase{"LowerCaseUnitIsNotAgl", "12.5#agl", 12.5, false, false},
                                         AltitudeCase{"ZeroMsl", "0#MSL", 0.0, false, true},
                                         AltitudeCase{"NegativeAgl", "-3#AGL", -3.0, true, false},
                                         AltitudeCase{"TextAfterTheUnit", "5#AGL#x", 5.0, true, false},
                                         // What stands between the number and the unit, for the warning.
                                         AltitudeCase{"UnitWordBeforeTheHash", "12.5ft#AGL", 12.5, true, false, "ft"},
                                         AltitudeCase{"BlankBeforeTheHash", "3 #AGL", 3.0, true, false, " "},
                                         AltitudeCase{"TextWithoutAHash", "7m", 7.0, false, false, "m"},
                                         AltitudeCase{"ZeroWithEmptyUnit", "0#", 0.0, false, true},
                                         // Large altitudes must not overflow the zero test.
                                         AltitudeCase{"LargeAgl", "30000#AGL", 30000.0, true, false},
                                         AltitudeCase{"HugeAgl", "1e30#AGL", 1e30, true, false},
                                         // 2^32 hundred-thousandths of a foot: 0 once wrapped to 32 bits.
                                         AltitudeCase{"WrapsTo32BitZeroMsl", "42949.67296#MSL", 42949.67296, false,
                                                      false}),
                         testsupport::CaseName());

TEST(AltitudeTextTest, RejectsTextWithoutANumber) {
    // Rejected texts include the empty string, text with no leading number, "nan" and "inf", and
    // "1e999", which exceeds the range of double.
    for (const char* text : {"", "#AGL", "abc", "abc#AGL", "nan#AGL", "inf", "1e999#AGL"}) {
        EXPECT_FALSE(ParseAltitudeText(text).has_value()) << text;
    }
}

}  // namespace
