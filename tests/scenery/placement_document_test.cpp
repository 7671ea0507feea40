// The document level of the placement reader: which files are read, names, placements, request
// numbers, groups, stands and protection zones.
#include "placement_test_support.h"

#include "scenery/RandomSeed.h"
#include "scenery/SceneryLibrary.h"
#include "tests/support/TempMachineRoot.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <tinyxml2.h>

using namespace placement_testing;

namespace {

// Each read of this text adds one entry named after the file and "A". With the rig's file
// Test.file.xml that entry is "Test:A", and the counts below rely on it.
const std::string kPlain = SimObjectXml("A", "<Model SimTitle=\"Cone\"/>");

TEST(PlacementDocument, BaseNameCutsFolderAndEveryExtension)
{
    // The folder part runs up to the last backslash, and the name is cut at its first dot, so
    // "file.tar.xml" keeps only "file", not "file.tar".
    EXPECT_EQ(PlacementReader::BaseName("C:\\a\\b\\file.tar.xml"), "file");
    // A name with neither a backslash nor a dot comes back whole.
    EXPECT_EQ(PlacementReader::BaseName("plain"), "plain");
    // The folder is cut before the dot is looked for. The dot in "a.b" lies in the folder, so "x"
    // comes back and not "C:\a".
    EXPECT_EQ(PlacementReader::BaseName("C:\\a.b\\x"), "x");
}

TEST(PlacementDocument, MixSeedMatchesHandComputedValue)
{
    // Reference computed step by step with 32-bit wrap-around.
    auto reference = [](uint32_t a, uint32_t b, uint32_t c) {
        // The three words are mixed in nine rounds of subtract, subtract, then xor with a shifted
        // word. Unsigned 32-bit arithmetic makes each subtraction wrap, so 0 - 1 gives 0xFFFFFFFF
        // rather than a negative value. Only c is returned, so MixSeed must yield the third word
        // after the last round.
        a -= b; a -= c; a ^= (c >> 13);
        b -= c; b -= a; b ^= (a << 8);
        c -= a; c -= b; c ^= (b >> 13);
        a -= b; a -= c; a ^= (c >> 12);
        b -= c; b -= a; b ^= (a << 16);
        c -= a; c -= b; c ^= (b >> 5);
        a -= b; a -= c; a ^= (c >> 3);
        b -= c; b -= a; b ^= (a << 10);
        c -= a; c -= b; c ^= (b >> 15);
        return c;
    };
    // The triples cover all-zero words, small distinct words, and the extremes where the top bit
    // is set and the subtractions wrap most.
    for (auto [a, b, c] : {std::tuple<uint32_t, uint32_t, uint32_t>{0, 0, 0}, {1, 2, 3}, {0xFFFFFFFFu, 7, 0x80000000u}}) {
        EXPECT_EQ(MixSeed(a, b, c), reference(a, b, c));
    }
    // A change of one in the third word alone must give another seed, so inputs that differ only
    // there do not collapse to one seed.
    EXPECT_NE(MixSeed(1, 2, 3), MixSeed(1, 2, 4));
}

TEST(PlacementDocument, SeededDrawsAreTheMersenneTwistersOwn)
{
    // Past the draws worked out from the seeding's words, on into those of a full generator; and the same
    // ranged draws the jetway door values make.
    for (const uint32_t seed : {0u, 1u, 5489u, 0x80000000u, 0xFFFFFFFFu, MixSeed(1, 2, 3)}) {
        SCOPED_TRACE(seed);
        // A fresh library generator with the same seed is the yardstick. The seeds include 0, the
        // library's default 5489, a lone top bit, all ones and a mixed value.
        std::mt19937 reference(seed);
        SeededMt19937 seeded(seed);
        // 1500 draws run past the 624-word state twice, at draw 624 and at draw 1248, so the
        // regeneration step is checked as well as the words set by seeding. ASSERT stops at the
        // first mismatch instead of reporting up to 1500 failures.
        for (int draw = 0; draw < 1500; ++draw) ASSERT_EQ(seeded(), reference()) << "draw " << draw;
        // A second pair of generators starts fresh, so the ranged draws are not shifted by the
        // 1500 raw draws above.
        std::mt19937 referenceRanged(seed);
        SeededMt19937 seededRanged(seed);
        // Both sides use the same library distribution, so any difference can only come from the
        // engine's output. The pairs are drawn one after another, so each later pair also checks
        // that the two engines stay in step.
        for (const auto& [low, high] : {std::pair{0, 15}, {40, 75}, {0, 100}, {0, 20}}) {
            EXPECT_EQ(std::uniform_int_distribution<int32_t>(low, high)(seededRanged),
                      std::uniform_int_distribution<int32_t>(low, high)(referenceRanged));
        }
    }
}

TEST(PlacementDocument, NamesPlacementsAndRequestNumbers)
{
    ReaderRig rig;
    // The second argument is the count so far. The reader returns it raised by one for each entry
    // it adds.
    const int32_t count = rig.Read(
        "<VELK>"
        "<SimObject Name=\"Multi\">"
        "<Placement Lat=\"1\" Lon=\"2\" Alt=\"10\" Hdg=\"30\"/>"
        "<Placement Lat=\"3\" Lon=\"4\" Alt=\"20#AGL\" Hdg=\"40\"/>"
        "<Placement Lat=\"5\" Lon=\"6\" Alt=\"0#AGL\" Hdg=\"50\"/>"
        "<Model SimTitle=\"Cone\"/></SimObject>" +
            kPlain + "</VELK>",
        7);
    // The three placements of "Multi" make three entries and kPlain one more, so 7 becomes 11.
    EXPECT_EQ(count, 7 + 4);
    ASSERT_EQ(rig.objects.Count(), 4);
    // An object with several placements gets "#1", "#2" and so on after its name, in placement
    // order. One with a single placement keeps its bare name. Both carry the file's base name
    // "Test" as prefix.
    const char* names[] = {"Test:Multi #1", "Test:Multi #2", "Test:Multi #3", "Test:A"};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rig.objects.At(i)->GetName(), names[i]);
        // Request numbers follow the count: 105, plus the count passed in, plus the entry's
        // position. The first entry gets 112 and the fourth 115.
        EXPECT_EQ(rig.objects.At(i)->GetRequestId(), 105u + 7u + static_cast<uint32_t>(i));
    }
    const SimObject* second = rig.objects.At(1);
    EXPECT_DOUBLE_EQ(second->GetLatitude(), 3.0);
    EXPECT_DOUBLE_EQ(second->GetLongitude(), 4.0);
    // "20#AGL" keeps only the number as the altitude; the suffix goes to the AGL flag.
    EXPECT_DOUBLE_EQ(second->GetAltitude(), 20.0);
    EXPECT_DOUBLE_EQ(second->GetHeading(), 40.0);
    EXPECT_TRUE(second->IsAltitudeAgl());
    // The zero flag stays off for a nonzero AGL height.
    EXPECT_FALSE(second->IsAltitudeZero());
    // The second placement of entry #2 carries that entry's own latitude 3, not that of the first
    // placement.
    EXPECT_DOUBLE_EQ(second->GetSecondPlacement().GetLatitude(), 3.0);
    // The suffix is the name after the file prefix "Test:".
    EXPECT_EQ(rig.objects.At(3)->GetNameSuffix(), "A");
}

TEST(PlacementDocument, AltitudeForms)
{
    struct Case {
        const char* alt;
        double altitude;
        bool agl;
        bool zero;
    };
    // The cases show the rules. Only the exact text "#AGL" sets the AGL flag, so "15#agl" does
    // not. A plain "0" leaves the zero flag off, while "0#AGL" and "0#MSL" set it, and 0.000001
    // with AGL counts as zero too.
    const Case cases[] = {
        {"0#AGL", 0.0, true, true},
        {"12.5", 12.5, false, false},
        {"0.000001#AGL", 0.000001, true, true},
        {"0", 0.0, false, false},
        {"0#MSL", 0.0, false, true},
        {"15#agl", 15.0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alt);
        // A fresh rig for each case keeps the entries of one case apart from the next.
        ReaderRig rig;
        // The third argument of SimObjectXml supplies the case's placement, so each case yields
        // exactly one entry.
        rig.ReadBody(SimObjectXml("A", "<Model SimTitle=\"Cone\"/>",
                                  std::string("<Placement Lat=\"1\" Lon=\"2\" Alt=\"") + c.alt + "\" Hdg=\"0\"/>"));
        ASSERT_EQ(rig.objects.Count(), 1);
        EXPECT_DOUBLE_EQ(rig.objects.At(0)->GetAltitude(), c.altitude);
        EXPECT_EQ(rig.objects.At(0)->IsAltitudeAgl(), c.agl);
        EXPECT_EQ(rig.objects.At(0)->IsAltitudeZero(), c.zero);
    }
}

// A slip a scenery author makes is read as it always was and said with the file, the line, the object
// and the attribute: a number followed by other text (its leading number counts), and an element the
// reader does not know (it is passed over with what it holds).
TEST(PlacementDocument, SlipsAreLoggedWithFileAndLine)
{
    const std::string file = "'C:\\xml\\Test.file.xml' line ";
    struct Case {
        const char* what;
        std::string body;  // the second line of the document on
        std::vector<std::string> warnings;
        double latitude, headingDeg, altitudeFt;  // of entry Test:A
    };
    const std::string model = "<Model SimTitle=\"Cone\"/>";
    const std::vector<Case> cases = {
        {"a letter O for a zero in Lat",
         "<SimObject Name=\"A\">\n<Placement Lat=\"48.1OO30\" Lon=\"8.5\" Alt=\"0#AGL\" Hdg=\"90\"/>" + model + "</SimObject>",
         {file + "3: SimObject 'A': Lat='48.1OO30' has text after its number! Read as 48.1."}, 48.1, 90, 0},
        {"a letter in Hdg and a unit in Alt",
         "<SimObject Name=\"A\"><Placement Lat=\"1\" Lon=\"2\"\nAlt=\"12.5ft#AGL\" Hdg=\"2a40\"/>" + model + "</SimObject>",
         {file + "2: SimObject 'A': Hdg='2a40' has text after its number! Read as 2.",
          file + "2: SimObject 'A': Alt='12.5ft#AGL' has text after its number! Read as 12.5."},
         1, 2, 12.5},
        {"the slip's text is cut to 64 bytes, not escaped (the log file escapes it once)",
         "<SimObject Name=\"A\"><Placement Lat=\"48.1\\x0A" + std::string(70, 'z') +
             "\" Lon=\"8.5\" Alt=\"0\" Hdg=\"90\"/>" + model + "</SimObject>",
         {file + "2: SimObject 'A': Lat='" + ("48.1\\x0A" + std::string(70, 'z')).substr(0, 64) +
          "' has text after its number! Read as 48.1."},
         48.1, 90, 0},
        {"blanks after a number are no slip",
         "<SimObject Name=\"A\"><Placement Lat=\" 1 \" Lon=\"2\" Alt=\"3 #AGL\" Hdg=\"4\t\"/>" + model + "</SimObject>",
         {}, 1, 4, 3},
        {"a stop distance with its unit",
         SimObjectXml("A", model, "<Placement Lat=\"1\" Lon=\"2\" Alt=\"0\" Hdg=\"0\"/>") +
             "\n<SimObject Name=\"V\"><Placement Lat=\"1\" Lon=\"2\" Alt=\"0\" Hdg=\"0\"/><Model SimTitle=\"D\" "
             "StaticSimTitle=\"S\"><VDGS CaptureDistance=\"60\" LateralOffset=\"0\">\n<Stop Distance=\"42m\" "
             "AircraftTypes=\"A320\"/></VDGS></Model></SimObject>",
         {file + "4: SimObject 'V': Distance='42m' has text after its number! Read as 42."}, 1, 0, 0},
        {"unknown elements where a SimObject, a Model and the root hold them; Debug's content is not read",
         "<SimObject Name=\"A\">\n<Placment Lat=\"5\"/><Placement Lat=\"1\" Lon=\"2\" Alt=\"0\" Hdg=\"0\"/>\n"
         "<Model SimTitle=\"Cone\"><Jetways/></Model></SimObject>\n<ConditionalVisibility/><Debug><Anything/></Debug>",
         {file + "3: unknown element 'Placment' in 'SimObject' is ignored!",
          file + "4: unknown element 'Jetways' in 'Model' is ignored!",
          file + "5: unknown element 'ConditionalVisibility' in 'VELK' is ignored!"},
         1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReaderRig rig;
        LogCapture log;
        rig.Read("<VELK>\n" + c.body + "</VELK>");
        std::vector<std::string> warnings;
        // Only WARN lines are compared, with the five characters of "WARN " cut off. A case with
        // no slip expects none, so any stray warning fails it.
        for (const std::string& line : log.Lines())
            if (line.rfind("WARN ", 0) == 0) warnings.push_back(line.substr(5));
        EXPECT_EQ(warnings, c.warnings);
        // Every case places "Test:A", so its read values can be checked against the leading number
        // taken from each slip.
        const SimObject* a = rig.Find("Test:A");
        ASSERT_NE(a, nullptr);
        // For "48.1OO30" this is 48.1, because reading stops at the first letter O.
        EXPECT_DOUBLE_EQ(a->GetLatitude(), c.latitude);
        EXPECT_DOUBLE_EQ(a->GetHeading(), c.headingDeg);
        EXPECT_DOUBLE_EQ(a->GetAltitude(), c.altitudeFt);
    }
}

// Which element may hold which: every child a parent may hold passes without a word, and the same names
// under a parent that does not hold them are each named as unknown.
TEST(PlacementDocument, UnknownElementsAreJudgedByTheirParent)
{
    // Where each parent stands in a document: the text before and after its child.
    const std::map<std::string, std::pair<std::string, std::string>> contexts = {
        {"VELK", {"", ""}},
        {"SimObject", {"<SimObject Name=\"A\">", "</SimObject>"}},
        {"Group", {"<Group>", "</Group>"}},
        {"Stand", {"<Stand>", "</Stand>"}},
        {"Model", {"<SimObject Name=\"A\"><Model SimTitle=\"Cone\">", "</Model></SimObject>"}},
        {"VDGS", {"<SimObject Name=\"A\"><Model SimTitle=\"Cone\"><VDGS>", "</VDGS></Model></SimObject>"}},
        {"ConditionalVisibility",
         {"<SimObject Name=\"A\"><Model SimTitle=\"Cone\"><ConditionalVisibility>",
          "</ConditionalVisibility></Model></SimObject>"}},
        {"TriggerableAnimation",
         {"<SimObject Name=\"A\"><Model SimTitle=\"Cone\"><TriggerableAnimation>",
          "</TriggerableAnimation></Model></SimObject>"}},
        {"Placement", {"<SimObject Name=\"A\"><Placement>", "</Placement></SimObject>"}},
        {"Jetway", {"<SimObject Name=\"A\"><Model SimTitle=\"Cone\"><Jetway>", "</Jetway></Model></SimObject>"}},
    };
    // These feature elements are known children of both Model and Group; the loop below adds them
    // to the known list.
    const std::vector<std::string> features = {"GroundPolygonShift",   "VariableDrivenRotation",
                                               "ConditionalVisibility", "ControllableAnimation",
                                               "TriggerableAnimation",  "TriggerableVisibility",
                                               "RandomizedVisibility"};
    std::vector<std::pair<std::string, std::string>> known = {
        {"VELK", "Debug"},     {"VELK", "TargetSim"},  {"VELK", "SimObject"},
        {"VELK", "Group"},     {"VELK", "Stand"},      {"VELK", "SimBubbleUpdateProtectionZone"},
        {"SimObject", "TargetSim"}, {"SimObject", "Placement"}, {"SimObject", "Model"},
        {"Group", "SimObject"}, {"Stand", "SimObject"},
        {"Model", "TargetSim"}, {"Model", "EnvironmentalDataProbe"}, {"Model", "DensityAltitudeDisplay"},
        {"Model", "Jetway"},   {"Model", "VDGS"},
        {"VDGS", "DebugTape"}, {"VDGS", "Stop"},
        {"ConditionalVisibility", "Condition"}, {"TriggerableAnimation", "Sound"},
    };
    // Each feature is added once under Model and once under Group.
    for (const std::string& feature : features) {
        known.push_back({"Model", feature});
        known.push_back({"Group", feature});
    }
    // Name matching is exact. "model" and "Groundpolygonshift" differ only in case from known
    // names and are still reported. A known name under the wrong parent, such as Placement at the
    // root, is reported too.
    const std::vector<std::pair<std::string, std::string>> unknown = {
        {"VELK", "Model"},          {"VELK", "Placement"},     {"VELK", "GroundPolygonShift"},
        {"SimObject", "SimObject"}, {"SimObject", "Jetway"},   {"SimObject", "RandomizedVisibility"},
        {"Group", "Model"},         {"Group", "Stand"},        {"Group", "Jetway"},
        {"Stand", "GroundPolygonShift"}, {"Stand", "Group"},   {"Model", "Placement"},
        {"Model", "Stop"},          {"Model", "Sound"},        {"Model", "Condition"},
        {"VDGS", "Condition"},      {"ConditionalVisibility", "Sound"}, {"TriggerableAnimation", "Condition"},
        {"Placement", "Model"},     {"Jetway", "Stop"},        {"Model", "model"},
        {"Group", "Groundpolygonshift"},
    };
    // Only "unknown element" lines count. Other complaints a child may bring, such as a Placement
    // with no values, do not disturb the check.
    const auto unknownLines = [&](const std::string& parent, const std::string& child) {
        // at throws for a parent missing from contexts, so every pair listed must name one of
        // them.
        const auto& [before, after] = contexts.at(parent);
        ReaderRig rig;
        LogCapture log;
        rig.Read("<VELK>" + before + "\n<" + child + "/>" + after + "</VELK>");
        std::vector<std::string> lines;
        for (const std::string& line : log.Lines())
            if (line.find("unknown element") != std::string::npos) lines.push_back(line);
        return lines;
    };
    for (const auto& [parent, child] : known) {
        SCOPED_TRACE(child + " in " + parent);
        // A known child must bring no unknown-element line at all.
        EXPECT_EQ(unknownLines(parent, child), std::vector<std::string>{});
    }
    for (const auto& [parent, child] : unknown) {
        SCOPED_TRACE(child + " in " + parent);
        // An unknown child must bring exactly one line, naming both the child and its parent.
        EXPECT_EQ(unknownLines(parent, child),
                  std::vector<std::string>{"WARN 'C:\\xml\\Test.file.xml' line 2: unknown element '" + child + "' in '" +
                                           parent + "' is ignored!"});
    }
}

// A misspelt attribute of a scenery author's stand is named with the file, the line, the element and the
// attribute, and its value is not read: a placement without Lon is skipped (two ERROR lines say which
// value it lacks and where), a stand without CustomDesignator has none, a jetway without MultiIndex has 0.
TEST(PlacementDocument, MisspeltAttributesAreNamedWithFileAndLine)
{
    const std::string at = "'C:\\xml\\Test.file.xml' line ";
    struct Case {
        const char* what;
        std::string stand, placement, jetway;  // lines 2, 4 and 6 of the document
        std::vector<std::string> warnings, errors;
        const char* designator;  // of entry Test:B32 Jetway, with its MultiIndex; null: no entry
        int32_t multiIndex;
    };
    // The stand and placement texts are shared by every case; only the attribute under test is
    // misspelt.
    const std::string stand = "<Stand AfcadICAO=\"XVLK\" AfcadGateName=\"GATE_B\" AfcadParkingNumber=\"32\" ";
    const std::string placement = "<Placement Lat=\"48.1003\" ";
    // In the first case the misspelt Lon makes the only placement unusable, so the object has none
    // left and is dropped. The first ERROR line carries no file or line. In the other cases the
    // object stays, and only the misspelt value falls back: "NONE" for the designator, 0 for
    // MultiIndex.
    const std::vector<Case> cases = {
        {"Long for Lon", stand + "CustomDesignator=\"Pier B;32\">", placement + "Long=\"11.5072\" Alt=\"0#AGL\" Hdg=\"330\"/>",
         "<Jetway MultiIndex=\"1\"/>",
         {at + "4: unknown attribute 'Long' of 'Placement' is ignored!"},
         {"SimObject 'B32 Jetway': Placement Data [0] has a missing or invalid Lat, Lon, Alt or Hdg! Placement skipped.",
          at + "4: SimObject 'B32 Jetway': Placement Data [0]: Lon is missing!",
          at + "3: SimObject 'B32 Jetway': Placement Data [0] missing! SimObject ignored."},
         nullptr, 0},
        {"CustomDesignater for CustomDesignator", stand + "CustomDesignater=\"Pier B;32\">",
         placement + "Lon=\"11.5072\" Alt=\"0#AGL\" Hdg=\"330\"/>", "<Jetway MultiIndex=\"1\"/>",
         {at + "2: unknown attribute 'CustomDesignater' of 'Stand' is ignored!"}, {}, "NONE", 1},
        {"MultiIndx for MultiIndex", stand + "CustomDesignator=\"Pier B;32\">",
         placement + "Lon=\"11.5072\" Alt=\"0#AGL\" Hdg=\"330\"/>", "<Jetway MultiIndx=\"1\"/>",
         {at + "6: unknown attribute 'MultiIndx' of 'Jetway' is ignored!"}, {}, "Pier B", 0},
        {"every name right", stand + "CustomDesignator=\"Pier B;32\">",
         placement + "Lon=\"11.5072\" Alt=\"0#AGL\" Hdg=\"330\"/>", "<Jetway MultiIndex=\"1\"/>", {}, {}, "Pier B", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReaderRig rig;
        LogCapture log;
        rig.Read("<VELK>\n" + c.stand + "\n<SimObject Name=\"B32 Jetway\">\n" + c.placement +
                 "\n<Model SimTitle=\"Quorvath_VELK_JetwayH\" StaticSimTitle=\"Quorvath_VELK_JetwayH_Static\">\n" +
                 c.jetway + "\n</Model></SimObject></Stand></VELK>");
        std::vector<std::string> warnings;
        std::vector<std::string> errors;
        // WARN and ERROR lines are split and compared in order with their prefixes cut off: five
        // characters for "WARN ", six for "ERROR ".
        for (const std::string& line : log.Lines()) {
            if (line.rfind("WARN ", 0) == 0) warnings.push_back(line.substr(5));
            if (line.rfind("ERROR ", 0) == 0) errors.push_back(line.substr(6));
        }
        EXPECT_EQ(warnings, c.warnings);
        EXPECT_EQ(errors, c.errors);
        const SimObject* jetway = rig.Find("Test:B32 Jetway");
        // A null designator marks a case in which no entry may exist.
        if (c.designator == nullptr) {
            EXPECT_EQ(jetway, nullptr);
            continue;
        }
        ASSERT_NE(jetway, nullptr);
        // "Pier B;32" gives the designator "Pier B", the text before the semicolon.
        EXPECT_EQ(jetway->GetStandData().GetCustomDesignator(), c.designator);
        EXPECT_EQ(jetway->GetMultiIndex(), c.multiIndex);
    }
}

// The ERROR line of an unusable placement is followed by one naming the file, the line and the value at
// fault: the first of Lat, Lon and Hdg that is no number, then a latitude or longitude off the globe, then Alt.
TEST(PlacementDocument, AnUnusablePlacementNamesItsValue)
{
    struct Case {
        const char* placement;
        const char* fault;
    };
    // The cases show the order of checks. First, Lat, Lon and Hdg must be present and be numbers.
    // Then Lat and Lon must lie on the globe. Alt is checked last. With Lat="95" and Hdg="x" the
    // heading is named, not the latitude. An empty value, "#AGL" and a value that starts with
    // letters, like "N48", are no number, unlike a number followed by text.
    const Case cases[] = {
        {"Lon=\"2\" Alt=\"0\" Hdg=\"0\"", "Lat is missing"},
        {"Lat=\"N48\" Lon=\"2\" Alt=\"0\" Hdg=\"0\"", "Lat='N48' is not a number"},
        {"Lat=\"1\" Lon=\"\" Alt=\"0\" Hdg=\"0\"", "Lon='' is not a number"},
        {"Lat=\"1\" Lon=\"2\" Alt=\"0\"", "Hdg is missing"},
        {"Lat=\"95\" Lon=\"2\" Alt=\"0\" Hdg=\"x\"", "Hdg='x' is not a number"},
        {"Lat=\"95\" Lon=\"2\" Alt=\"0\" Hdg=\"0\"", "Lat='95' is off the globe"},
        {"Lat=\"1\" Lon=\"-180.5\" Alt=\"0\" Hdg=\"0\"", "Lon='-180.5' is off the globe"},
        {"Lat=\"1\" Lon=\"2\" Hdg=\"0\"", "Alt is missing"},
        {"Lat=\"1\" Lon=\"2\" Alt=\"#AGL\" Hdg=\"0\"", "Alt='#AGL' is not a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.placement);
        ReaderRig rig;
        LogCapture log;
        rig.Read(std::string("<VELK><SimObject Name=\"A\">\n<Placement Lat=\"3\" Lon=\"4\" Alt=\"0\" Hdg=\"0\"/>\n") +
                 "<Placement " + c.placement + "/><Model SimTitle=\"Cone\"/></SimObject></VELK>");
        // The log must hold exactly these two lines: the ERROR line without a place, then the one
        // with file, line and the value at fault.
        EXPECT_EQ(log.Lines(),
                  (std::vector<std::string>{
                      "ERROR SimObject 'A': Placement Data [1] has a missing or invalid Lat, Lon, Alt or Hdg! "
                      "Placement skipped.",
                      std::string("ERROR 'C:\\xml\\Test.file.xml' line 3: SimObject 'A': Placement Data [1]: ") +
                          c.fault + "!"}));
        EXPECT_EQ(rig.objects.Count(), 1);  // the first placement stays
    }
}

// Which element may carry which attribute: every attribute an element may carry passes without a word,
// and the same names on an element that does not carry them are each named as unknown.
TEST(PlacementDocument, UnknownAttributesAreJudgedByTheirElement)
{
    // Where each element stands in a document: the text before and after it.
    const std::string simObject = "<SimObject Name=\"A\">";
    const std::string model = simObject + "<Model SimTitle=\"Cone\">";
    // A key with a slash names a parent and an element, so TargetSim under SimObject or Model is
    // tried apart from the root's. A key without one is placed wherever its pair of texts puts it,
    // at the root when both are empty.
    const std::map<std::string, std::pair<std::string, std::string>> contexts = {
        {"TargetSim", {"", ""}},
        {"SimObject", {"", ""}},
        {"Group", {"", ""}},
        {"Stand", {"", ""}},
        {"SimBubbleUpdateProtectionZone", {"", ""}},
        {"SimObject/TargetSim", {simObject, "</SimObject>"}},
        {"Placement", {simObject, "</SimObject>"}},
        {"Model", {simObject, "</SimObject>"}},
        {"Model/TargetSim", {model, "</Model></SimObject>"}},
        {"EnvironmentalDataProbe", {model, "</Model></SimObject>"}},
        {"DensityAltitudeDisplay", {model, "</Model></SimObject>"}},
        {"Jetway", {model, "</Model></SimObject>"}},
        {"VDGS", {model, "</Model></SimObject>"}},
        {"DebugTape", {model + "<VDGS>", "</VDGS></Model></SimObject>"}},
        {"Stop", {model + "<VDGS>", "</VDGS></Model></SimObject>"}},
        {"GroundPolygonShift", {model, "</Model></SimObject>"}},
        {"VariableDrivenRotation", {model, "</Model></SimObject>"}},
        {"ConditionalVisibility", {model, "</Model></SimObject>"}},
        {"Condition", {model + "<ConditionalVisibility>", "</ConditionalVisibility></Model></SimObject>"}},
        {"ControllableAnimation", {"<Group>", "</Group>"}},
        {"TriggerableAnimation", {model, "</Model></SimObject>"}},
        {"Sound", {model + "<TriggerableAnimation>", "</TriggerableAnimation></Model></SimObject>"}},
        {"TriggerableVisibility", {model, "</Model></SimObject>"}},
        {"RandomizedVisibility", {"<Group>", "</Group>"}},
    };
    // These condition attributes are known both on Condition and on ConditionalVisibility.
    const std::vector<std::string> condition = {"Variable",   "ID",      "Value",  "UseEyePoint",
                                                "FlipNormal", "Elevation", "Azimuth", "Offset"};
    std::vector<std::pair<std::string, std::string>> known = {
        {"TargetSim", "ID"},
        {"SimObject", "Name"}, {"Group", "Name"},
        {"Stand", "AfcadICAO"}, {"Stand", "AfcadGateName"}, {"Stand", "AfcadParkingNumber"},
        {"Stand", "CustomDesignator"},
        {"SimBubbleUpdateProtectionZone", "Lat"}, {"SimBubbleUpdateProtectionZone", "Lon"},
        {"SimObject/TargetSim", "ID"},
        {"Placement", "Lat"}, {"Placement", "Lon"}, {"Placement", "Alt"}, {"Placement", "Hdg"},
        {"Model", "SimTitle"}, {"Model", "Timer"}, {"Model", "StaticSimTitle"},
        {"Model/TargetSim", "ID"}, {"Model/TargetSim", "SimTitle"},
        {"EnvironmentalDataProbe", "LowVisibilityThreshold"}, {"EnvironmentalDataProbe", "ClientList"},
        {"Jetway", "InitialState"}, {"Jetway", "MultiIndex"},
        {"VDGS", "DistanceUnit"}, {"VDGS", "CaptureDistance"}, {"VDGS", "LateralOffset"},
        {"Stop", "Distance"}, {"Stop", "AircraftTypes"},
        {"GroundPolygonShift", "ThresholdAltitudeAGL"}, {"GroundPolygonShift", "ShiftAltitude"},
        {"VariableDrivenRotation", "Variable"}, {"VariableDrivenRotation", "Axis"},
        {"VariableDrivenRotation", "Animated"}, {"VariableDrivenRotation", "Mode"},
        {"ConditionalVisibility", "LogicExpression"},
        {"ControllableAnimation", "Input"}, {"ControllableAnimation", "Action"},
        {"ControllableAnimation", "KeyframeData"},
        {"TriggerableAnimation", "Input"}, {"TriggerableAnimation", "Action"},
        {"TriggerableAnimation", "IgnoreRadiusFilter"}, {"TriggerableAnimation", "StartKF"},
        {"TriggerableAnimation", "EndKF"}, {"TriggerableAnimation", "Duration"},
        {"TriggerableAnimation", "SyncStateWith"},
        {"Sound", "FileName"}, {"Sound", "Loop"}, {"Sound", "MinDistance"}, {"Sound", "MaxDistance"},
        {"TriggerableVisibility", "Input"}, {"TriggerableVisibility", "Action"},
        {"TriggerableVisibility", "VisibleOnLoad"}, {"TriggerableVisibility", "IgnoreRadiusFilter"},
        {"TriggerableVisibility", "Activation"}, {"TriggerableVisibility", "TimeParam"},
        {"RandomizedVisibility", "PickProbabilityInPercent"},
    };
    for (const std::string& name : condition) {
        known.push_back({"Condition", name});
        known.push_back({"ConditionalVisibility", name});
    }
    // As with elements, matching is exact. "lat", "Simtitle", "Multiindex" and "AfcadIcao" differ
    // only in case and are still named. An attribute known on one element is named on another,
    // such as Distance, which belongs to Stop, on VDGS.
    const std::vector<std::pair<std::string, std::string>> unknown = {
        {"TargetSim", "SimTitle"}, {"SimObject/TargetSim", "SimTitle"}, {"SimObject", "Lat"},
        {"Group", "AfcadICAO"},    {"Stand", "Name"},        {"Stand", "CustomDesignater"},
        {"Stand", "AfcadIcao"},    {"SimBubbleUpdateProtectionZone", "Alt"}, {"Placement", "Long"},
        {"Placement", "lat"},      {"Placement", "Name"},    {"Model", "Name"},
        {"Model", "Simtitle"},     {"EnvironmentalDataProbe", "Timer"}, {"DensityAltitudeDisplay", "ID"},
        {"Jetway", "MultiIndx"},   {"Jetway", "Multiindex"}, {"VDGS", "Distance"},
        {"DebugTape", "Distance"}, {"Stop", "DistanceUnit"}, {"GroundPolygonShift", "Offset"},
        {"VariableDrivenRotation", "Value"}, {"ConditionalVisibility", "Input"}, {"Condition", "LogicExpression"},
        {"ControllableAnimation", "StartKF"}, {"TriggerableAnimation", "VisibleOnLoad"}, {"Sound", "Duration"},
        {"TriggerableVisibility", "KeyframeData"}, {"RandomizedVisibility", "Value"}, {"Model", "X"},
    };
    const auto unknownLines = [&](const std::string& where, const std::string& attribute) {
        const auto& [before, after] = contexts.at(where);
        // For "Model/TargetSim" this gives "TargetSim". For a key without a slash, find returns
        // npos, npos + 1 wraps to 0, and the whole key is kept.
        const std::string element = where.substr(where.find('/') + 1);
        ReaderRig rig;
        LogCapture log;
        // The root's TargetSim names this simulator, or the file is not read.
        const std::string id = where == "TargetSim" && attribute != "ID" ? " ID=\"P3Dv5\"" : "";
        rig.Read("<VELK>" + before + "\n<" + element + id + " " + attribute + "=\"P3Dv5\"/>" + after + "</VELK>");
        std::vector<std::string> lines;
        for (const std::string& line : log.Lines())
            if (line.find("unknown") != std::string::npos) lines.push_back(line);
        return lines;
    };
    for (const auto& [where, attribute] : known) {
        SCOPED_TRACE(attribute + " of " + where);
        EXPECT_EQ(unknownLines(where, attribute), std::vector<std::string>{});
    }
    for (const auto& [where, attribute] : unknown) {
        SCOPED_TRACE(attribute + " of " + where);
        const std::string element = where.substr(where.find('/') + 1);
        EXPECT_EQ(unknownLines(where, attribute),
                  std::vector<std::string>{"WARN 'C:\\xml\\Test.file.xml' line 2: unknown attribute '" + attribute +
                                           "' of '" + element + "' is ignored!"});
    }
    // The root's own, and none in what Debug holds.
    ReaderRig rig;
    LogCapture log;
    rig.Read("<VELK SceneryPath=\"A\" Scenerypath=\"B\"><Debug Anything=\"1\"><Any Thing=\"2\"/></Debug></VELK>");
    EXPECT_EQ(log.Lines(), std::vector<std::string>{
                               "WARN 'C:\\xml\\Test.file.xml' line 1: unknown attribute 'Scenerypath' of 'VELK' is ignored!"});
}

TEST(PlacementDocument, RootTargetSimSelectsTheFile)
{
    // The ID may list several simulators separated by semicolons. The file is read when one of
    // them is the running one.
    const std::string text = "<VELK><TargetSim ID=\"P3Dv4;P3Dv5\"/>" + kPlain + "</VELK>";
    {
        ReaderRig rig("P3Dv5");
        // P3Dv5 is in the list, so the single entry is read.
        EXPECT_EQ(rig.Read(text), 1);
        EXPECT_EQ(rig.objects.Count(), 1);
        EXPECT_TRUE(rig.state.targetSimPresent);
        EXPECT_FALSE(rig.state.differentSimulator);
    }
    {
        ReaderRig rig("FSX");
        LogCapture log;
        // For a simulator not in the list the whole file is skipped. The count comes back
        // unchanged, no entry is added and the state records the mismatch.
        EXPECT_EQ(rig.Read(text, 3), 3);
        EXPECT_EQ(rig.objects.Count(), 0);
        EXPECT_TRUE(rig.state.differentSimulator);
        EXPECT_TRUE(log.Has("INFO 'C:\\xml\\Test.file.xml' TargetSim [P3Dv4;P3Dv5] is different from current running "
                            "sim [FSX]! Ignoring entire file..."));
    }
    {
        // Exact text: "p3dv5" names no simulator.
        ReaderRig rig("P3Dv5");
        // Getting 0 back from a start of 0 shows that the file added no entry.
        EXPECT_EQ(rig.Read("<VELK><TargetSim ID=\"p3dv5\"/>" + kPlain + "</VELK>"), 0);
    }
}

TEST(PlacementDocument, SimObjectTargetSimDropsOnlyThatObject)
{
    ReaderRig rig("FSX");
    // With debug mode on, the match of "Mine" logs its DEBUG line.
    rig.state.debugMode = true;
    LogCapture log;
    const int32_t count = rig.ReadBody(
        "<SimObject Name=\"Other\"><TargetSim ID=\"P3Dv4\"/><Placement Lat=\"1\" Lon=\"2\" Alt=\"0\" Hdg=\"0\"/>"
        "<Model SimTitle=\"X\"/></SimObject>"
        "<SimObject Name=\"Mine\"><TargetSim ID=\"P3Dv4;FSX\"/><Placement Lat=\"1\" Lon=\"2\" Alt=\"0\" Hdg=\"0\"/>"
        "<Model SimTitle=\"X\"/></SimObject>");
    // Only "Mine" lists FSX, so one entry results. "Other" is dropped alone while the rest of the
    // file is still read.
    EXPECT_EQ(count, 1);
    ASSERT_EQ(rig.objects.Count(), 1);
    EXPECT_EQ(rig.objects.At(0)->GetName(), "Test:Mine");
    EXPECT_TRUE(log.Has("INFO 'C:\\xml\\Test.file.xml' line 1: SimObject 'Other' ignored due to different target sim [P3Dv4]!"));
    EXPECT_TRUE(log.Has("DEBUG 'C:\\xml\\Test.file.xml' line 1: SimObject 'Mine': TargetSim specific SimObject found."));
}

TEST(PlacementDocument, ModelTargetSimReplacesTitleOrDropsObject)
{
    ReaderRig rig("P3Dv5");
    rig.state.debugMode = true;
    LogCapture log;
    rig.ReadBody(SimObjectXml("Good", "<Model SimTitle=\"Generic\"><TargetSim ID=\"FSX\" SimTitle=\"ForFsx\"/>"
                                      "<TargetSim ID=\"P3Dv4;P3Dv5\" SimTitle=\"ForP3D\"/></Model>") +
                 SimObjectXml("Bad", "<Model SimTitle=\"Generic\"><TargetSim ID=\"P3Dv5\"/></Model>"));
    // "Bad" is dropped and "Good" kept.
    ASSERT_EQ(rig.objects.Count(), 1);
    // Of the Model's TargetSim children, the one whose ID list holds P3Dv5 supplies the title in
    // place of "Generic"; the FSX one is passed over.
    EXPECT_EQ(rig.objects.At(0)->GetModel(0)->GetSimTitle(), "ForP3D");
    EXPECT_TRUE(log.Has("DEBUG 'C:\\xml\\Test.file.xml' line 1: SimObject 'Good': TargetSim specific Model 'ForP3D' found."));
    // A matching TargetSim without a SimTitle is an error, not a fallback to the Model's own
    // title, and the object is ignored.
    EXPECT_TRUE(log.Has("ERROR 'C:\\xml\\Test.file.xml' line 1: SimObject 'Bad': Model 'Generic' has no TargetSim specific SimTitle Attribute defined!"));
    EXPECT_TRUE(log.Has("INFO 'C:\\xml\\Test.file.xml' line 1: SimObject 'Bad' ignored due to no target sim specific simtitle found!"));
}

TEST(PlacementDocument, DebugModeOffLogsNoDebugLines)
{
    ReaderRig rig("FSX");
    LogCapture log;
    // A matching TargetSim like this logs a DEBUG line in debug mode, as above, but none while
    // debug mode is off.
    rig.ReadBody("<SimObject Name=\"Mine\"><TargetSim ID=\"FSX\"/><Placement Lat=\"1\" Lon=\"2\" Alt=\"0\" Hdg=\"0\"/>"
                 "<Model SimTitle=\"X\"/></SimObject>");
    EXPECT_EQ(rig.objects.Count(), 1);
    EXPECT_FALSE(log.HasPrefix("DEBUG"));
}

TEST(PlacementDocument, MisnamedSimTitleKeepsObjectWithMarkerTitle)
{
    ReaderRig rig;
    LogCapture log;
    // The attribute name differs from SimTitle only in the case of one letter.
    rig.ReadBody(SimObjectXml("A", "<Model Simtitle=\"Cone\"/>"));
    ASSERT_EQ(rig.objects.Count(), 1);
    // The entry is kept with this marker as its title, beside the ERROR line.
    EXPECT_EQ(rig.objects.At(0)->GetModel(0)->GetSimTitle(), "XML_PARSE_ERROR_SIMTITLE_NODE_MISNAMED");
    EXPECT_TRUE(log.Has("ERROR 'C:\\xml\\Test.file.xml' line 1: SimObject 'A': A model node has a misnamed 'SimTitle' attribute!"));
}

TEST(PlacementDocument, DebugAndSceneryPathFlags)
{
    ReaderRig rig;
    // Debug's content is not read; its presence alone sets debugFile.
    rig.Read("<VELK SceneryPath=\"Addon Scenery\\Gates\"><Debug>anything</Debug>" + kPlain + "</VELK>");
    EXPECT_TRUE(rig.state.debugFile);
    EXPECT_FALSE(rig.state.noSceneryPath);
    EXPECT_EQ(rig.state.sceneryPath, "Addon Scenery\\Gates");
    // A second file, without Debug or SceneryPath, is read into the same state.
    rig.Read("<VELK>" + kPlain + "</VELK>");
    EXPECT_TRUE(rig.state.debugFile);  // never cleared by the reader
    // Without SceneryPath the state says so; unlike debugFile, this flag is set afresh for each
    // file.
    EXPECT_TRUE(rig.state.noSceneryPath);
}

TEST(PlacementDocument, ConfigurationMembership)
{
    ReaderRig rig;
    // The arguments after the text are the count so far, the file path and the stand membership
    // pair given to each entry.
    rig.Read("<VELK>" + kPlain + "</VELK>", 0, "C:\\cfg\\a.sdx", 1, 2);
    rig.Read("<VELK>" + kPlain + "</VELK>", 1, "C:\\xml\\b.xml", 0, -1);
    ASSERT_EQ(rig.objects.Count(), 2);
    // Each entry keeps the pair of the read that made it.
    EXPECT_EQ(rig.objects.At(0)->GetStandMembership(), (std::pair<uint8_t, int32_t>{1, 2}));
    EXPECT_EQ(rig.objects.At(1)->GetStandMembership(), (std::pair<uint8_t, int32_t>{0, -1}));
    // The path "C:\cfg\a.sdx" gives the base name "a", so the prefix is "a:".
    EXPECT_EQ(rig.objects.At(0)->GetName(), "a:A");
}

TEST(PlacementDocument, RootIsNotVelk)
{
    ReaderRig rig;
    LogCapture log;
    // The root name is matched exactly, so "velk" is refused and the start count 4 comes back.
    EXPECT_EQ(rig.Read("<velk>" + kPlain + "</velk>", 4), 4);
    EXPECT_EQ(rig.objects.Count(), 0);
    EXPECT_TRUE(log.Has("WARN 'C:\\xml\\Test.file.xml' is not a valid VELK placement xml file! Ignoring entire file..."));
}

TEST(PlacementDocument, GroupsSetIndexNameAndFeatures)
{
    ReaderRig rig;
    LogCapture log;
    rig.Read("<VELK>" + kPlain +
             "<Group Name=\"G0\"><RandomizedVisibility PickProbabilityInPercent=\"40\"/>" +
             SimObjectXml("M1", "<Model SimTitle=\"One\"/><Model SimTitle=\"Two\"/>") +
             SimObjectXml("M2", "<Model SimTitle=\"Three\"/>") +
             "</Group><Group>" + SimObjectXml("N1", "<Model SimTitle=\"Four\"/>") + "</Group></VELK>");
    // The entries are kPlain outside any group, M1 and M2 in group G0, and N1 in an unnamed second
    // group: four in all.
    ASSERT_EQ(rig.objects.Count(), 4);
    // An entry outside any group has index -1. Groups are numbered 0, 1 and so on in document
    // order.
    EXPECT_EQ(rig.objects.At(0)->GetGroupIndex(), -1);
    for (int i : {1, 2}) {
        SimObject* member = rig.objects.At(i);
        EXPECT_EQ(member->GetGroupIndex(), 0);
        EXPECT_EQ(member->GetGroupName(), "G0");
        // The group's RandomizedVisibility, with its 40 percent, reaches every model of every
        // member, both of M1's models included.
        EXPECT_TRUE(member->HasObjectFeature(FeatureRandomizedVisibility));
        for (int m = 0; m < member->GetModelCount(); ++m) {
            EXPECT_EQ(member->GetModel(m)->GetRandomizedVisibility()->GetPickProbabilityInPercent(), 40);
            EXPECT_TRUE(member->GetModel(m)->HasFeature(FeatureRandomizedVisibility));
        }
    }
    // The root entry read before the group gets no group feature.
    EXPECT_FALSE(rig.objects.At(0)->HasObjectFeature(FeatureRandomizedVisibility));
    EXPECT_EQ(rig.objects.At(3)->GetGroupIndex(), 1);
    // An unnamed group takes "GROUP>" followed by the name of its first entry, and an ERROR line
    // says so.
    EXPECT_EQ(rig.objects.At(3)->GetGroupName(), "GROUP>Test:N1");
    EXPECT_TRUE(log.Has("ERROR 'C:\\xml\\Test.file.xml' line 1: Group 'Name' attribute undefined! Using 'GROUP>Test:N1' for now..."));
}

TEST(PlacementDocument, GroupDataNeverReachesEntriesOutsideTheGroup)
{
    // The group's probe and its object without placements add no list entry: the group's data must not
    // spill over to the root object before it.
    ReaderRig rig;
    rig.Read("<VELK>" + kPlain +
             "<Group Name=\"G\">" +
             SimObjectXml("P", "<Model SimTitle=\"Probe\"><EnvironmentalDataProbe/></Model>",
                          "<Placement Lat=\"1\" Lon=\"2\" Alt=\"100\" Hdg=\"0\"/>") +
             "<SimObject Name=\"Empty\"><Model SimTitle=\"X\"/></SimObject>" + SimObjectXml("M", "<Model SimTitle=\"Y\"/>") +
             "</Group></VELK>");
    // Only the root "A" and the group's "M" become entries. P goes to the probe list, and "Empty",
    // having no placement, goes nowhere.
    ASSERT_EQ(rig.objects.Count(), 2);
    EXPECT_EQ(rig.probes.Count(), 1);
    // The root entry keeps -1, although the group's first children added no entry after it.
    EXPECT_EQ(rig.objects.At(0)->GetGroupIndex(), -1);
    // The group's data lands on M, the first entry made inside the group.
    EXPECT_EQ(rig.objects.At(1)->GetGroupName(), "G");
}

TEST(PlacementDocument, StandAttributes)
{
    // Each case holds the attribute text, whether the member gets stand data, and the values
    // expected then. A null logLine means no line is checked.
    struct Case {
        const char* attributes;
        bool hasData;
        const char* gate;
        int32_t parking;
        const char* designator;
        const char* number;
        bool custom;
        const char* logLine;
    };
    // The cases show the rules. The gate name is put in upper case with underscores, "gate a"
    // giving "GATE_A". "A;  12" splits at the semicolon, with the blanks dropped. "GATE" is taken
    // without a number part; its number is then "-7", the parking number's text, while the parking
    // number itself is stored as 7. "A5" lacks the semicolon and leaves no designator. A missing
    // or unknown gate name, or a parking number that is no number or is as large as 99999999999,
    // leaves the stand without data.
    const Case cases[] = {
        {"AfcadICAO=\"LSZH\" AfcadGateName=\"gate a\" AfcadParkingNumber=\"12\" CustomDesignator=\"A;  12\"", true,
         "GATE_A", 12, "A", "12", true, nullptr},
        {"AfcadICAO=\"LSZH\" AfcadGateName=\"GATE_A\" AfcadParkingNumber=\"-7\" CustomDesignator=\"GATE\"", true, "GATE_A",
         7, "GATE", "-7", true, nullptr},
        {"AfcadICAO=\"LSZH\" AfcadGateName=\"GATE_A\" AfcadParkingNumber=\"12\" CustomDesignator=\"A5\"", true, "GATE_A",
         12, "NONE", "0", false,
         "WARN 'C:\\xml\\Test.file.xml' line 1: <Stand> CustomDesignator Attribute invalid format 'A5'. Must be 'CustomDesignator;Number'!"},
        {"AfcadICAO=\"LSZH\" AfcadGateName=\"GATE_A\" AfcadParkingNumber=\"12\"", true, "GATE_A", 12, "NONE", "0", false,
         nullptr},
        {"AfcadICAO=\"LSZH\" AfcadParkingNumber=\"12\"", false, "", 0, "", "", false,
         "ERROR 'C:\\xml\\Test.file.xml' line 1: <Stand> AFCAD ICAO, GateName and Parking Number must be provided!"},
        {"AfcadICAO=\"LSZH\" AfcadGateName=\"NOWHERE\" AfcadParkingNumber=\"12\"", false, "", 0, "", "", false,
         "ERROR 'C:\\xml\\Test.file.xml' line 1: <Stand> AfcadGateName Attribute 'NOWHERE' is not valid!"},
        {"AfcadICAO=\"LSZH\" AfcadGateName=\"GATE_A\" AfcadParkingNumber=\"12b\"", false, "", 0, "", "", false,
         "ERROR 'C:\\xml\\Test.file.xml' line 1: <Stand> AfcadParkingNumber Attribute '12b' is not a number!"},
        {"AfcadICAO=\"LSZH\" AfcadGateName=\"GATE_A\" AfcadParkingNumber=\"99999999999\"", false, "", 0, "", "", false,
         "ERROR 'C:\\xml\\Test.file.xml' line 1: <Stand> 'LSZH, GATE_A, 99999999999' contains invalid data! Stand is not added."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        ReaderRig rig;
        LogCapture log;
        // The stand holds one object after kPlain, so two entries are expected in every case, bad
        // stand data included.
        rig.Read("<VELK>" + kPlain + "<Stand " + c.attributes + ">" + SimObjectXml("S", "<Model SimTitle=\"X\"/>") +
                 "</Stand></VELK>");
        ASSERT_EQ(rig.objects.Count(), 2);
        // The root entry before the stand keeps the default "NONE".
        EXPECT_EQ(rig.objects.At(0)->GetStandData().GetAirportIcao(), "NONE");  // root object untouched
        const StandData& stand = rig.objects.At(1)->GetStandData();
        if (c.hasData) {
            EXPECT_EQ(stand.GetAirportIcao(), "LSZH");
            EXPECT_EQ(stand.GetGateName(), c.gate);
            EXPECT_EQ(stand.GetParkingNumber(), c.parking);
            EXPECT_EQ(stand.GetCustomDesignator(), c.designator);
            EXPECT_EQ(stand.GetCustomNumber(), c.number);
            EXPECT_EQ(stand.HasCustomDesignator(), c.custom);
        } else {
            // Failed stand data leaves the member with the default ICAO "NONE".
            EXPECT_EQ(stand.GetAirportIcao(), "NONE");
        }
        if (c.logLine != nullptr) {
            EXPECT_TRUE(log.Has(c.logLine));
        }
    }
}

TEST(PlacementDocument, ProtectionZoneFirstOnlyAndOptionalList)
{
    ReaderRig rig;
    const std::string text = "<VELK><SimBubbleUpdateProtectionZone Lat=\"47.1\" Lon=\"8.2\"/>"
                             "<SimBubbleUpdateProtectionZone Lat=\"10\" Lon=\"10\"/></VELK>";
    // Only the first zone is kept; the second is passed over.
    rig.Read(text);
    ASSERT_EQ(rig.zones.Count(), 1);
    EXPECT_DOUBLE_EQ(rig.zones.At(0)->GetLatitude(), 47.1);
    // With a null zone list, the same text adds no zone and no entry, and the count stays 0.
    EXPECT_EQ(rig.reader.ReadPlacementText(0, "x", text, rig.objects, rig.probes, nullptr, 0, -1), 0);
    EXPECT_EQ(rig.zones.Count(), 1);
}

// Files on a temporary machine root.
class PlacementFileTest : public testsupport::MachineRootTest {
protected:
    // Paths written under "c/" are read back as "C:\...", as the next test shows.
    PlacementFileTest() : MachineRootTest({.label = "placement", .driveC = false}) {}

    // Paths are relative to the temporary root.
    void Write(const std::string& relative, const std::string& contents) const { MakeFile(relative, contents); }
};

TEST_F(PlacementFileTest, LoadsFromTheMachineRoot)
{
    // An XML declaration before the root is accepted.
    Write("c/ProgramData/VELK/xml/Gates.xml", "<?xml version=\"1.0\"?><VELK>" + kPlain + "</VELK>");
    ReaderRig rig;
    // A start of 5 plus one entry gives 6. The name's prefix "Gates" comes from the file name.
    EXPECT_EQ(rig.reader.ReadPlacementFile(5, "C:\\ProgramData\\VELK\\xml\\Gates.xml", false, rig.objects, rig.probes,
                                           &rig.zones, 0, -1),
              6);
    ASSERT_EQ(rig.objects.Count(), 1);
    EXPECT_EQ(rig.objects.At(0)->GetName(), "Gates:A");
}

// One reader reads file after file into the same room: a shorter file after a longer one is read alone,
// and a file that cannot be read adds nothing of the file before it.
TEST_F(PlacementFileTest, TheFilesOfOneReaderStayApart)
{
    // The '%' marks where each name goes.
    const std::string object = "<SimObject Name=\"%\"><Placement Lat=\"47\" Lon=\"8\" Alt=\"0\" Hdg=\"0\"/>"
                               "<Model SimTitle=\"T\"/></SimObject>";
    auto named = [&object](const std::string& name) {
        std::string text = object;
        text.replace(text.find('%'), 1, name);
        return text;
    };
    Write("c/x/Long.xml", "<VELK>" + named("A") + named("B") + named("C") + "</VELK>");
    Write("c/x/Short.xml", "<VELK>" + named("D") + "</VELK>");
    ReaderRig rig;
    LogCapture log;
    int32_t count = 0;
    // Each call gets the count returned by the one before. The missing file passes 3 on unchanged,
    // and the short file raises it to 4.
    for (const char* path : {"C:\\x\\Long.xml", "C:\\x\\Missing.xml", "C:\\x\\Short.xml"})
        count = rig.reader.ReadPlacementFile(count, path, false, rig.objects, rig.probes, &rig.zones, 0, -1);
    EXPECT_EQ(count, 4);
    std::vector<std::string> names;
    for (int32_t i = 0; i < rig.objects.Count(); ++i) names.push_back(rig.objects.At(i)->GetName());
    // Short's single entry follows Long's three. Nothing of Long is read again with it, and the
    // missing file adds nothing.
    EXPECT_EQ(names, (std::vector<std::string>{"Long:A", "Long:B", "Long:C", "Short:D"}));
    EXPECT_TRUE(log.Has("ERROR Failed to load file 'C:\\x\\Missing.xml' (the file cannot be read)"));
}

TEST_F(PlacementFileTest, LoadFailures)
{
    Write("c/x/broken.xml", "<VELK><SimObject Name=\"A\">");
    Write("c/x/empty.xml", "");
    // Writing a file inside "folder.xml" makes it a folder, which cannot be read as a file.
    Write("c/x/folder.xml/inside.xml", "<VELK/>");
    ReaderRig rig;
    LogCapture log;
    // The line says why: the parser's reason and line, or that the file never reached the parser.
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\x\\missing.xml", "(the file cannot be read)"},
        {"C:\\x\\broken.xml", "(line 1: XML_ERROR_MISMATCHED_ELEMENT: XMLElement name=SimObject)"},
        {"C:\\x\\empty.xml", "(line 0: XML_ERROR_EMPTY_DOCUMENT)"},
        {"C:\\x\\folder.xml", "(the file cannot be read)"},
    };
    for (const auto& [path, why] : cases) {
        // Every failure returns the start count 9 unchanged.
        EXPECT_EQ(rig.reader.ReadPlacementFile(9, path, false, rig.objects, rig.probes, &rig.zones, 0, -1), 9);
        EXPECT_TRUE(log.Has(std::string("ERROR Failed to load file '") + path + "' " + why)) << path;
    }
    // SDX without an opener, and an opener that fails.
    EXPECT_EQ(rig.reader.ReadPlacementFile(9, "C:\\x\\a.sdx", true, rig.objects, rig.probes, &rig.zones, 1, 0), 9);
    // A nonzero return from the opener counts as a failure.
    rig.reader.SetSdxOpener([](const std::string&, const std::string&, tinyxml2::XMLDocument&) { return 3; });
    EXPECT_EQ(rig.reader.ReadPlacementFile(9, "C:\\x\\a.sdx", true, rig.objects, rig.probes, &rig.zones, 1, 0), 9);
    // Across all these failures the rig holds no entry.
    EXPECT_EQ(rig.objects.Count(), 0);
}

TEST_F(PlacementFileTest, SdxOpenerGetsFileNameAndPath)
{
    ReaderRig rig;
    std::string seenName;
    std::string seenPath;
    // The opener receives the file name, the path and the document to fill. Returning 0 marks
    // success.
    rig.reader.SetSdxOpener([&](const std::string& name, const std::string& path, tinyxml2::XMLDocument& document) {
        seenName = name;
        seenPath = path;
        const std::string text = "<VELK>" + kPlain + "</VELK>";
        return document.Parse(text.c_str()) == tinyxml2::XML_SUCCESS ? 0 : 1;
    });
    // A start of 0 plus one entry gives 1.
    EXPECT_EQ(rig.reader.ReadPlacementFile(0, "C:\\cfg\\Menu\\pack.sdx", true, rig.objects, rig.probes, &rig.zones, 1, 3), 1);
    // The name is the file part with its extension kept, unlike the base name used for entry
    // names.
    EXPECT_EQ(seenName, "pack.sdx");
    EXPECT_EQ(seenPath, "C:\\cfg\\Menu\\pack.sdx");
    ASSERT_EQ(rig.objects.Count(), 1);
    // The membership passed to ReadPlacementFile reaches the entry.
    EXPECT_EQ(rig.objects.At(0)->GetStandMembership(), (std::pair<uint8_t, int32_t>{1, 3}));
}

TEST_F(PlacementFileTest, InactiveSceneryAreaSkipsFile)
{
    // The scenery.cfg lists one active and one inactive area. The library loaded for "FSX" below
    // is expected to know both of them.
    Write("c/ProgramData/Microsoft/FSX/scenery.cfg",
          "[General]\nTitle=x\n[Area.001]\nLocal=Addon Scenery\\On\nActive=TRUE\n"
          "[Area.002]\nLocal=Addon Scenery\\Off\nActive=FALSE\n");
    SceneryLibrary library;
    library.Load("FSX");
    ReaderRig rig("FSX");
    // The reader checks a file's SceneryPath against this library.
    rig.state.library = &library;
    LogCapture log;
    // The inactive area's file adds nothing: a start of 0 returns 0, and an INFO line says why.
    EXPECT_EQ(rig.Read("<VELK SceneryPath=\"Addon Scenery\\Off\">" + kPlain + "</VELK>"), 0);
    EXPECT_TRUE(log.Has("INFO Scenery 'Addon Scenery\\Off' is not active in the scenery library. VELK ignores "
                        "'C:\\xml\\Test.file.xml'"));
    // A file of the active area is read and adds its one entry.
    EXPECT_EQ(rig.Read("<VELK SceneryPath=\"Addon Scenery\\On\">" + kPlain + "</VELK>"), 1);
    EXPECT_EQ(rig.Read("<VELK>" + kPlain + "</VELK>", 1), 2);  // no SceneryPath: always read
    // One entry comes from the active area's file and one from the file without SceneryPath; none
    // comes from the inactive one.
    EXPECT_EQ(rig.objects.Count(), 2);
}

}  // namespace
