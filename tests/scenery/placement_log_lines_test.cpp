// What the placement reader's log lines say about a file: each line about one element or attribute names
// the file and the line, and a slip repeated all over a file is named once with a count.
#include "tests/scenery/placement_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace placement_testing;

namespace {

const std::string kFile = "'C:\\xml\\Test.file.xml' ";

std::vector<std::string> Warnings(const LogCapture& log)
{
    std::vector<std::string> warnings;
    for (const std::string& line : log.Lines())
        if (line.rfind("WARN ", 0) == 0) warnings.push_back(line.substr(5));
    return warnings;
}

// A SimObject with one placement on its own line, whose extra attributes are given.
std::string Object(const std::string& name, const std::string& placementAttributes = "")
{
    return "<SimObject Name=\"" + name + "\"><Placement Lat=\"1\" Lon=\"2\" Alt=\"0\" Hdg=\"0\"" + placementAttributes +
           "/><Model SimTitle=\"X\"/></SimObject>\n";
}

// An unknown attribute or element is named at its first place in the file; every later place of the same
// pair (attribute of an element, element in a parent) is counted, and one line at the end of the file's
// read says how many more and where they lie. Another pair, or the same name elsewhere, is its own.
TEST(PlacementUnknownNames, ARepeatedSlipIsNamedOnceWithItsRepeatsCounted)
{
    struct Case {
        const char* what;
        std::string body;  // from line 2
        std::vector<std::string> warnings;
    };
    const std::vector<Case> cases = {
        {"once: one line", Object("A", " Pitch=\"0\""), {kFile + "line 2: unknown attribute 'Pitch' of 'Placement' is ignored!"}},
        {"twice: the second is told at the end",
         Object("A", " Pitch=\"0\"") + Object("B") + Object("C", " Pitch=\"1\""),
         {kFile + "line 2: unknown attribute 'Pitch' of 'Placement' is ignored!",
          kFile + "line 4: unknown attribute 'Pitch' of 'Placement' is ignored again!"}},
        {"three times: both repeats are counted, with their first and last line",
         Object("A", " Pitch=\"0\"") + Object("B", " Pitch=\"0\"") + Object("C") + Object("D", " Pitch=\"1\""),
         {kFile + "line 2: unknown attribute 'Pitch' of 'Placement' is ignored!",
          kFile + "lines 3 to 5: unknown attribute 'Pitch' of 'Placement' is ignored 2 more times!"}},
        {"on every placement: a count and the lines of the repeats",
         Object("A", " Pitch=\"0\"") + Object("B", " Pitch=\"0\"") + Object("C", " Pitch=\"0\"") +
             Object("D", " Pitch=\"0\""),
         {kFile + "line 2: unknown attribute 'Pitch' of 'Placement' is ignored!",
          kFile + "lines 3 to 5: unknown attribute 'Pitch' of 'Placement' is ignored 3 more times!"}},
        {"two names and the same name on another element are pairs of their own",
         Object("A", " Pitch=\"0\" Bank=\"0\"") + Object("B", " Pitch=\"0\" Bank=\"0\"") +
             "<SimObject Name=\"C\" Pitch=\"0\"><Placement Lat=\"1\" Lon=\"2\" Alt=\"0\" Hdg=\"0\"/>"
             "<Model SimTitle=\"X\"/></SimObject>\n",
         {kFile + "line 2: unknown attribute 'Pitch' of 'Placement' is ignored!",
          kFile + "line 2: unknown attribute 'Bank' of 'Placement' is ignored!",
          kFile + "line 4: unknown attribute 'Pitch' of 'SimObject' is ignored!",
          kFile + "line 3: unknown attribute 'Pitch' of 'Placement' is ignored again!",
          kFile + "line 3: unknown attribute 'Bank' of 'Placement' is ignored again!"}},
        {"an element: by its parent",
         "<SimObject Name=\"A\"><Placment/><Placement Lat=\"1\" Lon=\"2\" Alt=\"0\" Hdg=\"0\"/>\n"
         "<Model SimTitle=\"X\"><Placment/></Model><Placment/></SimObject>\n<Placment/>\n<Placment/>\n",
         {kFile + "line 2: unknown element 'Placment' in 'SimObject' is ignored!",
          kFile + "line 3: unknown element 'Placment' in 'Model' is ignored!",
          kFile + "line 4: unknown element 'Placment' in 'VELK' is ignored!",
          kFile + "line 3: unknown element 'Placment' in 'SimObject' is ignored again!",
          kFile + "line 5: unknown element 'Placment' in 'VELK' is ignored again!"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReaderRig rig;
        LogCapture log;
        rig.Read("<VELK>\n" + c.body + "</VELK>");
        EXPECT_EQ(Warnings(log), c.warnings);
        // The count comes last: at the end of the file's read.
        if (c.warnings.size() > 1) {
            EXPECT_EQ(log.Lines().back(), "WARN " + c.warnings.back());
        }
        EXPECT_GE(rig.objects.Count(), 1);
    }
}

// The count is per file: the next file that makes the same slip is told of it again, at its own first
// place, and a file read after a count starts from none.
TEST(PlacementUnknownNames, EachFileIsToldOfItsOwnSlips)
{
    ReaderRig rig;
    LogCapture log;
    const std::string text = "<VELK>\n" + Object("A", " Pitch=\"0\"") + Object("B", " Pitch=\"0\"") + "</VELK>";
    rig.Read(text, 0, "C:\\xml\\One.xml");
    rig.Read(text, 0, "C:\\xml\\Two.xml");
    rig.Read("<VELK>\n\n" + Object("C", " Pitch=\"0\"") + "</VELK>", 0, "C:\\xml\\Two.xml");
    EXPECT_EQ(Warnings(log), (std::vector<std::string>{
                                 "'C:\\xml\\One.xml' line 2: unknown attribute 'Pitch' of 'Placement' is ignored!",
                                 "'C:\\xml\\One.xml' line 3: unknown attribute 'Pitch' of 'Placement' is ignored again!",
                                 "'C:\\xml\\Two.xml' line 2: unknown attribute 'Pitch' of 'Placement' is ignored!",
                                 "'C:\\xml\\Two.xml' line 3: unknown attribute 'Pitch' of 'Placement' is ignored again!",
                                 "'C:\\xml\\Two.xml' line 3: unknown attribute 'Pitch' of 'Placement' is ignored!",
                             }));
}

// What XML editors add to a root (namespace declarations, a schema location) and any attribute of another
// namespace is no slip; a name that only looks like one is.
TEST(PlacementUnknownNames, NamespaceAttributesAreNotUnknown)
{
    ReaderRig rig;
    LogCapture log;
    rig.Read("<VELK xmlns=\"urn:velk\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
             "xsi:noNamespaceSchemaLocation=\"velk.xsd\">\n"
             "<SimObject Name=\"A\" xsi:type=\"Cone\"><Placement Lat=\"1\" Lon=\"2\" Alt=\"0\" Hdg=\"0\" ext:pitch=\"0\"/>"
             "<Model SimTitle=\"X\"/></SimObject>\n"
             "<SimObject Name=\"B\" xmlnsx=\"1\"><Placement Lat=\"1\" Lon=\"2\" Alt=\"0\" Hdg=\"0\"/>"
             "<Model SimTitle=\"X\"/></SimObject></VELK>");
    EXPECT_EQ(Warnings(log),
              (std::vector<std::string>{kFile + "line 3: unknown attribute 'xmlnsx' of 'SimObject' is ignored!"}));
    EXPECT_EQ(rig.objects.Count(), 2);
}

// A misspelt attribute of the root's TargetSim leaves the file without the simulator it names, so the
// file is skipped: the slip is named first, and its repeats are counted before the file is given up.
TEST(PlacementUnknownNames, ATargetSimSlipIsNamedBeforeTheFileIsSkipped)
{
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> lines;
    };
    const std::string skipped = "INFO 'C:\\xml\\Test.file.xml' TargetSim [] is different from current running sim "
                                "[P3Dv5]! Ignoring entire file...";
    const std::vector<Case> cases = {
        {"one TargetSim", "<VELK>\n<TargetSim IDs=\"P3Dv5\"/>\n" + Object("A") + "</VELK>",
         {"WARN " + kFile + "line 2: unknown attribute 'IDs' of 'TargetSim' is ignored!", skipped}},
        {"two, and a slip of the root's own",
         "<VELK Scenerypath=\"A\">\n<TargetSim IDs=\"P3Dv5\"/>\n<TargetSim IDs=\"FSX\"/>\n" + Object("A", " Pitch=\"0\"") +
             "</VELK>",
         {"WARN " + kFile + "line 1: unknown attribute 'Scenerypath' of 'VELK' is ignored!",
          "WARN " + kFile + "line 2: unknown attribute 'IDs' of 'TargetSim' is ignored!",
          "WARN " + kFile + "line 3: unknown attribute 'IDs' of 'TargetSim' is ignored again!", skipped}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReaderRig rig;
        LogCapture log;
        rig.Read(c.text);
        EXPECT_EQ(log.Lines(), c.lines);
        EXPECT_EQ(rig.objects.Count(), 0);
    }
}

// An unusable placement is told at the first place of its fault (the attribute and whether it is missing,
// no number or off the globe) with the file and the line, and so is a SimObject left without placements;
// their later places in the file are counted in one line each at the end of the file's read. A misspelt
// Lon copied onto every object of a large file costs a few lines, not three per object.
TEST(PlacementSlips, AnUnusablePlacementRepeatedOverAFileIsToldOnceWithACount)
{
    struct Case {
        const char* what;
        std::string body;  // from line 2
        std::vector<std::string> lines;
    };
    // A SimObject on its own line with one placement of those attributes.
    const auto object = [](const std::string& name, const std::string& placement) {
        return "<SimObject Name=\"" + name + "\"><Placement " + placement + "/><Model SimTitle=\"X\"/></SimObject>\n";
    };
    const std::string longFor = "Lat=\"1\" Long=\"2\" Alt=\"0\" Hdg=\"0\"";
    const std::string good = "Lat=\"1\" Lon=\"2\" Alt=\"0\" Hdg=\"0\"";
    const auto skipped = [](const std::string& name, int line, const std::string& fault) {
        return std::vector<std::string>{
            "ERROR SimObject '" + name + "': Placement Data [0] has a missing or invalid Lat, Lon, Alt or Hdg! "
            "Placement skipped.",
            "ERROR " + kFile + "line " + std::to_string(line) + ": SimObject '" + name + "': Placement Data [0]: " +
                fault + "!"};
    };
    const auto ignored = [](const std::string& name, int line) {
        return "ERROR " + kFile + "line " + std::to_string(line) + ": SimObject '" + name +
               "': Placement Data [0] missing! SimObject ignored.";
    };
    const auto join = [](const std::vector<std::vector<std::string>>& parts) {
        std::vector<std::string> lines;
        for (const auto& part : parts) lines.insert(lines.end(), part.begin(), part.end());
        return lines;
    };
    std::string twoHundred;
    for (int i = 0; i < 200; ++i) twoHundred += object("O" + std::to_string(i), longFor);

    const std::vector<Case> cases = {
        {"once: where and why", object("A", longFor) + object("B", good),
         join({{"WARN " + kFile + "line 2: unknown attribute 'Long' of 'Placement' is ignored!"},
               skipped("A", 2, "Lon is missing"),
               {ignored("A", 2)}})},
        {"twice: the second object is told at the end", object("A", longFor) + object("B", good) + object("C", longFor),
         join({{"WARN " + kFile + "line 2: unknown attribute 'Long' of 'Placement' is ignored!"},
               skipped("A", 2, "Lon is missing"),
               {ignored("A", 2),
                "WARN " + kFile + "line 4: unknown attribute 'Long' of 'Placement' is ignored again!",
                "ERROR " + kFile + "line 4: Placement Data with Lon missing is skipped again!",
                "ERROR " + kFile + "line 4: SimObject with Placement Data [0] missing is ignored again!"}})},
        {"on 200 objects: seven lines", twoHundred,
         join({{"WARN " + kFile + "line 2: unknown attribute 'Long' of 'Placement' is ignored!"},
               skipped("O0", 2, "Lon is missing"),
               {ignored("O0", 2),
                "WARN " + kFile + "lines 3 to 201: unknown attribute 'Long' of 'Placement' is ignored 199 more times!",
                "ERROR " + kFile + "lines 3 to 201: Placement Data with Lon missing is skipped 199 more times!",
                "ERROR " + kFile + "lines 3 to 201: SimObject with Placement Data [0] missing is ignored 199 more times!"}})},
        {"another attribute or another fault is a slip of its own",
         object("A", "Lat=\"1\" Alt=\"0\" Hdg=\"0\"") + object("B", "Lat=\"x\" Lon=\"2\" Alt=\"0\" Hdg=\"0\"") +
             object("C", "Lat=\"95\" Lon=\"2\" Alt=\"0\" Hdg=\"0\"") + object("D", "Lat=\"1\" Alt=\"0\" Hdg=\"0\"") +
             object("E", "Lat=\"y\" Lon=\"2\" Alt=\"0\" Hdg=\"0\"") + object("F", "Lat=\"z\" Lon=\"2\" Alt=\"0\" Hdg=\"0\""),
         join({skipped("A", 2, "Lon is missing"), {ignored("A", 2)}, skipped("B", 3, "Lat='x' is not a number"),
               skipped("C", 4, "Lat='95' is off the globe"),
               {"ERROR " + kFile + "line 5: Placement Data with Lon missing is skipped again!",
                "ERROR " + kFile + "lines 3 to 7: SimObject with Placement Data [0] missing is ignored 5 more times!",
                "ERROR " + kFile + "lines 6 to 7: Placement Data with Lat not a number is skipped 2 more times!"}})},
        {"a SimObject without any Placement and one whose placements are all unusable: one slip",
         "<SimObject Name=\"A\"><Model SimTitle=\"X\"/></SimObject>\n" + object("B", "Lat=\"1\"") +
             "<SimObject Name=\"C\"><Model SimTitle=\"X\"/></SimObject>\n",
         join({{ignored("A", 2)}, skipped("B", 3, "Lon is missing"),
               {"ERROR " + kFile + "lines 3 to 4: SimObject with Placement Data [0] missing is ignored 2 more times!"}})},
        {"an object keeps its usable placements; only the placement is counted",
         "<SimObject Name=\"A\"><Placement Lat=\"1\"/><Placement " + good + "/><Model SimTitle=\"X\"/></SimObject>\n" +
             "<SimObject Name=\"B\"><Placement " + good + "/>\n<Placement Lat=\"1\"/><Model SimTitle=\"X\"/></SimObject>\n",
         join({skipped("A", 2, "Lon is missing"),
               {"ERROR " + kFile + "line 4: Placement Data with Lon missing is skipped again!"}})},
        {"text after a number: the placement is read, the slip told once per attribute",
         object("A", "Lat=\"1x\" Lon=\"2\" Alt=\"0\" Hdg=\"0\"") + object("B", "Lat=\"1y\" Lon=\"2\" Alt=\"0\" Hdg=\"0\"") +
             object("C", "Lat=\"1\" Lon=\"2\" Alt=\"0\" Hdg=\"9z\"") +
             object("D", "Lat=\"1z\" Lon=\"2\" Alt=\"0\" Hdg=\"0\""),
         {"WARN " + kFile + "line 2: SimObject 'A': Lat='1x' has text after its number! Read as 1.",
          "WARN " + kFile + "line 4: SimObject 'C': Hdg='9z' has text after its number! Read as 9.",
          "WARN " + kFile + "lines 3 to 5: Lat with text after its number is read as the number 2 more times!"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReaderRig rig;
        LogCapture log;
        rig.Read("<VELK>\n" + c.body + "</VELK>");
        EXPECT_EQ(log.Lines(), c.lines);
    }
}

// The next file that makes the same slip is told of it again at its own first place.
TEST(PlacementSlips, EachFileIsToldOfItsOwnUnusablePlacements)
{
    ReaderRig rig;
    LogCapture log;
    const std::string text = "<VELK>\n<SimObject Name=\"A\"><Placement Lat=\"x\"/><Model SimTitle=\"X\"/></SimObject>\n"
                             "<SimObject Name=\"B\"><Placement Lat=\"y\"/><Model SimTitle=\"X\"/></SimObject>\n</VELK>";
    rig.Read(text, 0, "C:\\xml\\One.xml");
    rig.Read(text, 0, "C:\\xml\\Two.xml");
    for (const char* file : {"One", "Two"}) {
        const std::string at = std::string("'C:\\xml\\") + file + ".xml' line ";
        EXPECT_EQ(log.Count("ERROR " + at + "2: SimObject 'A': Placement Data [0]: Lat='x' is not a number!"), 1u) << file;
        EXPECT_EQ(log.Count("ERROR " + at + "3: Placement Data with Lat not a number is skipped again!"), 1u) << file;
    }
    EXPECT_EQ(log.Count("ERROR SimObject 'A': Placement Data [0] has a missing or invalid Lat, Lon, Alt or Hdg! "
                        "Placement skipped."), 2u);
    EXPECT_EQ(log.Count("ERROR SimObject 'B': Placement Data [0] has a missing or invalid Lat, Lon, Alt or Hdg! "
                        "Placement skipped."), 0u);
}

// Parking finds a stand by a key that joins its ICAO, gate name, parking number and custom designator with
// ':' and reads a key of five parts only. A ':' in the ICAO or the custom designator is named with the file
// and the line, once per file with a count; the stand is read as written all the same.
TEST(PlacementSlips, AColonInAStandsKeyIsNamedOncePerFile)
{
    struct Case {
        const char* what;
        std::vector<std::string> stands;  // the attributes of one stand per line, from line 2
        std::vector<std::string> warnings;
        const char* designator;  // of the first stand's jetway
    };
    const std::string b31 = "AfcadGateName=\"GATE_B\" AfcadParkingNumber=\"31\" ";
    const std::string xvlk = "AfcadICAO=\"XVLK\" " + b31;
    const std::string cannot = " The stand cannot be chosen by parking at it.";
    const std::vector<Case> cases = {
        {"in the custom designator", {xvlk + "CustomDesignator=\"Pier:B;31\""},
         {kFile + "line 2: <Stand> CustomDesignator 'Pier:B;31' holds a ':'!" + cannot}, "Pier:B"},
        {"in its number", {xvlk + "CustomDesignator=\"Pier B;3:1\""},
         {kFile + "line 2: <Stand> CustomDesignator 'Pier B;3:1' holds a ':'!" + cannot}, "Pier B"},
        {"a designator without a number", {xvlk + "CustomDesignator=\"Pier:B\""},
         {kFile + "line 2: <Stand> CustomDesignator 'Pier:B' holds a ':'!" + cannot}, "Pier:B"},
        {"in the ICAO", {"AfcadICAO=\"XV:LK\" " + b31}, {kFile + "line 2: <Stand> AfcadICAO 'XV:LK' holds a ':'!" + cannot},
         "NONE"},
        {"in both: one line names both", {"AfcadICAO=\"XV:LK\" " + b31 + "CustomDesignator=\"Pier:B;31\""},
         {kFile + "line 2: <Stand> AfcadICAO 'XV:LK' and CustomDesignator 'Pier:B;31' hold a ':'!" + cannot}, "Pier:B"},
        {"none", {xvlk + "CustomDesignator=\"Pier B;31\""}, {}, "Pier B"},
        {"a designator of no valid form is not used, nor its ':'", {xvlk + "CustomDesignator=\"Pier:B;3;1\""},
         {kFile + "line 2: <Stand> CustomDesignator Attribute invalid format 'Pier:B;3;1'. Must be "
                  "'CustomDesignator;Number'!"},
         "NONE"},
        {"on several stands: the first of each, then a count",
         {xvlk + "CustomDesignator=\"Pier:B;31\"", xvlk + "CustomDesignator=\"Pier B;32\"",
          xvlk + "CustomDesignator=\"Pier:B;33\"", "AfcadICAO=\"XV:LK\" " + b31,
          xvlk + "CustomDesignator=\"Pier:B;34\"", xvlk + "CustomDesignator=\"Pier:B;35\""},
         {kFile + "line 2: <Stand> CustomDesignator 'Pier:B;31' holds a ':'!" + cannot,
          kFile + "line 5: <Stand> AfcadICAO 'XV:LK' holds a ':'!" + cannot,
          kFile + "lines 4 to 7: <Stand> with a ':' in CustomDesignator, which parking cannot choose, is read 3 more "
                  "times!"},
         "Pier:B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = "<VELK>\n";
        for (size_t i = 0; i < c.stands.size(); ++i) {
            text += "<Stand " + c.stands[i] + "><SimObject Name=\"J" + std::to_string(i) +
                    "\"><Placement Lat=\"1\" Lon=\"2\" Alt=\"0\" Hdg=\"0\"/><Model SimTitle=\"X\"/></SimObject></Stand>\n";
        }
        ReaderRig rig;
        LogCapture log;
        rig.Read(text + "</VELK>");
        EXPECT_EQ(Warnings(log), c.warnings);
        EXPECT_TRUE(log.Lines().size() == c.warnings.size()) << "no other line";
        const SimObject& jetway = rig.Get("Test:J0");
        EXPECT_TRUE(jetway.GetStandData().IsSet());
        EXPECT_EQ(jetway.GetStandData().GetCustomDesignator(), c.designator);
        EXPECT_EQ(rig.reader.GetStandSites().size(), c.stands.size());
    }
}

// Every line the reader writes about one element or attribute names the file and the element's line, on
// that line or the next; the text of each line stays as it was. One small file per line.
TEST(PlacementLogLines, EachLineAboutAnElementNamesTheFileAndTheLine)
{
    struct Case {
        const char* text;  // a piece of the line
        std::string body;  // from line 2
        int line;          // the line it must name
    };
    const std::string p = "<Placement Lat=\"1\" Lon=\"2\" Alt=\"0\" Hdg=\"0\"/>";
    const std::string agl = "<Placement Lat=\"1\" Lon=\"2\" Alt=\"0#AGL\" Hdg=\"0\"/>";
    // A SimObject on line 2 whose model holds the given text from line 3.
    const auto model = [&p](const std::string& inner, const std::string& modelAttributes = " SimTitle=\"X\"") {
        return "<SimObject Name=\"A\">" + p + "<Model" + modelAttributes + ">\n" + inner + "</Model></SimObject>";
    };
    const auto feature = [&model](const std::string& element) { return model(element); };
    const std::string vdgs = " SimTitle=\"Dock\" StaticSimTitle=\"S\"";
    const std::string stand = "<SimObject Name=\"J\">" + p + "<Model SimTitle=\"X\"/></SimObject></Stand>";
    const std::string probe = "<SimObject Name=\"P\">" + p + "<Model SimTitle=\"Probe\">\n<EnvironmentalDataProbe ";
    // A condition on line 4, inside a ConditionalVisibility on line 3.
    const auto condition = [&feature](const std::string& attributes) {
        return feature("<ConditionalVisibility LogicExpression=\"A\">\n<Condition ID=\"A\" " + attributes +
                       "/></ConditionalVisibility>");
    };
    const auto value = [&condition](const std::string& variable, const std::string& text) {
        return condition("Variable=\"" + variable + "\" Value=\"" + text + "\"");
    };
    const std::string plane = "Variable=\"SeparationPlane\" ";
    const std::vector<Case> cases = {
        // SimObject
        {"TargetSim specific SimObject found.", "<SimObject Name=\"A\">\n<TargetSim ID=\"P3Dv5\"/>" + p +
                                                    "<Model SimTitle=\"X\"/></SimObject>", 3},
        {"A model node has a misnamed 'SimTitle' attribute!", model("", " Title=\"X\""), 2},
        {"TargetSim specific Model 'Y' found.", model("<TargetSim ID=\"P3Dv5\" SimTitle=\"Y\"/>"), 3},
        {"has no TargetSim specific SimTitle Attribute defined!", model("<TargetSim ID=\"P3Dv5\"/>"), 3},
        {"has no 'Name' attribute! SimObject ignored.", "<SimObject>" + p + "<Model SimTitle=\"X\"/></SimObject>", 2},
        {"Placement Data [0] has a missing or invalid",
         "<SimObject Name=\"A\">\n<Placement Lat=\"1\"/>" + p + "<Model SimTitle=\"X\"/></SimObject>", 3},
        {"Placement Data [0] missing! SimObject ignored.", "<SimObject Name=\"A\"><Model SimTitle=\"X\"/></SimObject>", 2},
        {"has text after its number!", "<SimObject Name=\"A\">\n<Placement Lat=\"1x\" Lon=\"2\" Alt=\"0\" Hdg=\"0\"/>"
                                       "<Model SimTitle=\"X\"/></SimObject>", 3},
        {"ignored due to different target sim [FSX]!",
         "<SimObject Name=\"A\"><TargetSim ID=\"FSX\"/>" + p + "<Model SimTitle=\"X\"/></SimObject>", 2},
        {"ignored due to no target sim specific simtitle found!", model("<TargetSim ID=\"P3Dv5\"/>"), 2},
        {"Model 'X' has an invalid Timer 'abc'!", model("", " SimTitle=\"X\" Timer=\"abc\""), 2},
        // probe
        {"must have absolute value for altitude, not AGL!",
         "<SimObject Name=\"P\">" + agl + "<Model SimTitle=\"Probe\"><EnvironmentalDataProbe/></Model></SimObject>", 2},
        {"LowVisibilityThreshold 'many' is not a number!", probe + "LowVisibilityThreshold=\"many\"/></Model></SimObject>", 3},
        {"Listed Client SimObject 'Ghost' does not exist in the XML!",
         probe + "ClientList=\"Ghost\"/></Model></SimObject>", 3},
        {"ClientList has an empty name!", probe + "ClientList=\"ALL_JETWAYS;;\"/></Model></SimObject>", 3},
        {"ClientList lists 'ALL_JETWAYS' more than once!",
         probe + "ClientList=\"ALL_JETWAYS;ALL_JETWAYS\"/></Model></SimObject>", 3},
        {"ClientList SimObject 'B' is not added!",
         probe + "ClientList=\"B\"/></Model></SimObject><SimObject Name=\"B\"><TargetSim ID=\"FSX\"/>" + p +
             "<Model SimTitle=\"X\"/></SimObject>", 3},
        {"ClientList SimObject 'B' Placement [0] was skipped!",
         probe + "ClientList=\"B\"/></Model></SimObject><SimObject Name=\"B\"><Placement Lat=\"x\"/>" + p +
             "<Model SimTitle=\"X\"/></SimObject>", 3},
        {"ClientList entry 'B' is linked already!",
         probe + "ClientList=\"G;B\"/></Model></SimObject>" + Object("B") + "<Group Name=\"G\">" + Object("B") + "</Group>", 3},
        // docking guidance
        {"contains unit! SimTitle needs to be without units!",
         model("<VDGS CaptureDistance=\"50\" LateralOffset=\"0\"/>", " SimTitle=\"Dock_M\" StaticSimTitle=\"S\""), 2},
        {"CaptureDistance missing or not a number!", model("<VDGS LateralOffset=\"0\"/>", vdgs), 3},
        {"LateralOffset missing or not a number! Using 0.", model("<VDGS CaptureDistance=\"50\"/>", vdgs), 3},
        {"AcftType='XYZ1' is not supported by VELK!",
         model("<VDGS CaptureDistance=\"50\" LateralOffset=\"0\">\n<Stop Distance=\"5\" AircraftTypes=\"XYZ1\"/></VDGS>", vdgs), 4},
        {"AcftType='B737' was already defined before!",
         model("<VDGS CaptureDistance=\"50\" LateralOffset=\"0\"><Stop Distance=\"5\" AircraftTypes=\"B737\"/>\n"
               "<Stop Distance=\"6\" AircraftTypes=\"B737\"/></VDGS>", vdgs), 4},
        {"Stop Distance 'far' is not a number!",
         model("<VDGS CaptureDistance=\"50\" LateralOffset=\"0\">\n<Stop Distance=\"far\" AircraftTypes=\"B737\"/></VDGS>",
               vdgs), 4},
        {"Model 'Dock' has no StaticSimTitle Attribute defined!", model("<VDGS/>", " SimTitle=\"Dock\""), 2},
        {"would stand off the globe; not placed",
         "<SimObject Name=\"V\"><Placement Lat=\"47.5\" Lon=\"8.5\" Alt=\"0\" Hdg=\"90\"/><Model" + vdgs +
             "><VDGS CaptureDistance=\"50\" LateralOffset=\"0\"><DebugTape/><Stop Distance=\"1e300\" "
             "AircraftTypes=\"B737\"/></VDGS></Model></SimObject>", 2},
        // jetway
        {"MultiIndex 'first' is not a number!", model("<Jetway MultiIndex=\"first\"/>"), 3},
        {"InitialState '1;x' is not valid!", model("<Jetway InitialState=\"1;x\"/>"), 3},
        {"Model 'X' has no StaticSimTitle Attribute defined!", model("<Jetway/>"), 2},
        // group, stand, zone
        {"Group 'Name' attribute undefined!", Object("A") + "<Group>" + Object("B") + "</Group>", 3},
        {"<Stand> AFCAD ICAO, GateName and Parking Number must be provided!",
         "<Stand AfcadICAO=\"XVLK\" AfcadGateName=\"GATE_B\">" + stand, 2},
        {"<Stand> AfcadGateName Attribute 'GATE B2' is not valid!",
         "<Stand AfcadICAO=\"XVLK\" AfcadGateName=\"GATE B2\" AfcadParkingNumber=\"31\">" + stand, 2},
        {"<Stand> AfcadParkingNumber Attribute 'A1' is not a number!",
         "<Stand AfcadICAO=\"XVLK\" AfcadGateName=\"GATE_B\" AfcadParkingNumber=\"A1\">" + stand, 2},
        {"<Stand> 'XVLK, GATE_B, A1' contains invalid data! Stand is not added.",
         "<Stand AfcadICAO=\"XVLK\" AfcadGateName=\"GATE_B\" AfcadParkingNumber=\"A1\">" + stand, 2},
        {"<Stand> CustomDesignator 'Pier:B;31' holds a ':'! The stand cannot be chosen by parking at it.",
         "<Stand AfcadICAO=\"XVLK\" AfcadGateName=\"GATE_B\" AfcadParkingNumber=\"31\" "
         "CustomDesignator=\"Pier:B;31\">" + stand, 2},
        {"<Stand> CustomDesignator Attribute invalid format 'B31'.",
         "<Stand AfcadICAO=\"XVLK\" AfcadGateName=\"GATE_B\" AfcadParkingNumber=\"31\" CustomDesignator=\"B31\">" +
             stand, 2},
        {"SimBubbleUpdateProtectionZone needs a valid Lat and Lon!", "<SimBubbleUpdateProtectionZone Lat=\"1\"/>", 2},
        // feature elements
        {"ConditionalVisibility with Condition elements has no LogicExpression!",
         feature("<ConditionalVisibility><Condition Variable=\"MonthOfYear\" ID=\"m\" Value=\"JAN\"/>"
                 "</ConditionalVisibility>"), 3},
        // a condition's value: the lines come from the condition, with the place of its element
        {"Variable 'DayOfYear': Invalid Value String!", value("DayOfYear", "1-10;x"), 4},
        {"Variable 'DayOfMonth': Invalid Value String!", value("DayOfMonth", ";"), 4},
        {"Variable 'Year': Invalid Value String!", value("Year", "2020-2019"), 4},
        {"Variable 'Time': Invalid Value String!", value("Time", "25:00"), 4},
        {"'LT' on the start time of '0600LT-0800' is not read", value("Time", "0600LT-0800"), 4},
        {"Variable 'TimeOfDay': Invalid Value String! Unknown name in 'NOON'.", value("TimeOfDay", "NOON"), 4},
        {"Variable 'MetPrecipitation': Invalid Value String!", value("MetPrecipitation", "RAIN-SNOW"), 4},
        {"Variable 'MonthOfYear': Unknown name 'XYZ' in 'XYZ-MAR' is read as 0.", value("MonthOfYear", "XYZ-MAR"), 4},
        {"Variable 'DayOfWeek': Invalid Value String! Range 'FRI-MON' runs backwards.",
         value("DayOfWeek", "FRI-MON"), 4},
        {"Invalid value '5'! WindDirection Range must be of format 'N-N'.", value("WindDirection", "5"), 4},
        {"Invalid value '1-2-3'! Multiple WindDirection Ranges not supported!", value("WindDirection", "1-2-3"), 4},
        {"Invalid value '0-400'! WindDirection must lie between 0 and 360 degrees.",
         value("WindDirection", "0-400"), 4},
        {"Invalid value '7'! WindSpeed Range must be of format 'N-N'.", value("WindSpeed", "7"), 4},
        {"Invalid value '1-2-3'! Multiple WindSpeed Ranges not supported!", value("WindSpeed", "1-2-3"), 4},
        {"Invalid value '9-3'! WindSpeed Range must run from a speed not below 0 to a higher one.",
         value("WindSpeed", "9-3"), 4},
        {"Invalid value '5'! AirTemperature Range must be of format 'N-N'.", value("AirTemperature", "5"), 4},
        {"Invalid value '1-2-3'! Multiple AirTemperature Ranges not supported!", value("AirTemperature", "1-2-3"), 4},
        {"Invalid value '5-M5'! AirTemperature Range runs backwards.", value("AirTemperature", "5-M5"), 4},
        {"Invalid value '5'! MetVisibility Range must be of format 'N-N'.", value("MetVisibility", "5"), 4},
        {"Invalid value '1-2-3'! Multiple MetVisibility Ranges not supported!", value("MetVisibility", "1-2-3"), 4},
        {"Invalid value '9-3'! MetVisibility Range runs backwards.", value("MetVisibility", "9-3"), 4},
        {"Invalid Condition Variable: 'Rain'!", value("Rain", "1"), 4},
        {"Condition ID 'A B' holds a blank, an operator or a parenthesis",
         feature("<ConditionalVisibility LogicExpression=\"A\">\n<Condition ID=\"A B\" Variable=\"Year\" "
                 "Value=\"2020\"/></ConditionalVisibility>"), 4},
        {"Invalid value '1;2'! SeparationPlane Offset needs 3 parameters!",
         condition(plane + "Elevation=\"0\" Azimuth=\"0\" Offset=\"1;2\""), 4},
        {"Invalid value '1;x;3'! SeparationPlane Offset needs 3 numbers!",
         condition(plane + "Elevation=\"0\" Azimuth=\"0\" Offset=\"1;x;3\""), 4},
        {"Invalid value 'up'! SeparationPlane Elevation must be a number of degrees!",
         condition(plane + "Elevation=\"up\" Azimuth=\"0\" Offset=\"1;2;3\""), 4},
        {"Invalid value 'left'! SeparationPlane Azimuth must be a number of degrees!",
         condition(plane + "Elevation=\"0\" Azimuth=\"left\" Offset=\"1;2;3\""), 4},
        {"SeparationPlane without Elevation and/or Azimuth: the missing angle is 0!",
         condition(plane + "Elevation=\"0\" Offset=\"1;2;3\""), 4},
        {"SeparationPlane without Offset: the plane passes through the object's origin!",
         condition(plane + "Elevation=\"0\" Azimuth=\"0\""), 4},
        {"Invalid value '7'! WindSpeed Range must be of format 'N-N'.",
         feature("<ConditionalVisibility Variable=\"WindSpeed\" ID=\"A\" Value=\"7\"/>"), 3},
        // the timer and the keyframes of a model
        {"Timer with 5 steps in 0", model("", " SimTitle=\"X\" Timer=\"0;5\""), 2},
        {"Animation keyframes 0 to 0 over 5",
         feature("<ControllableAnimation Input=\"TextMenu\" KeyframeData=\"0;-1;0;5\"/>"), 3},
        {"Animation keyframes 2 to 0 over 5",
         feature("<TriggerableAnimation Input=\"TextMenu\" Action=\"Open\" StartKF=\"2\" EndKF=\"0\" "
                 "Duration=\"5\"/>"), 3},
        {"ThresholdAltitudeAGL and/or ShiftAltitude not specified", feature("<GroundPolygonShift ShiftAltitude=\"1\"/>"), 3},
        {"GroundPolygonShift values 'a' and '1' are not numbers!",
         feature("<GroundPolygonShift ThresholdAltitudeAGL=\"a\" ShiftAltitude=\"1\"/>"), 3},
        {"Invalid Conditional Rotation Driver Variable: 'Heading'!", feature("<VariableDrivenRotation Variable=\"Heading\"/>"), 3},
        {"Invalid Controlled Animation Input Type: 'Radio'!", feature("<ControllableAnimation Input=\"Radio\"/>"), 3},
        {"Invalid KeyframeData '1;2' in ControllableAnimation element!",
         feature("<ControllableAnimation Input=\"TextMenu\" KeyframeData=\"1;2\"/>"), 3},
        {"Invalid Triggerable Animation Input Type: 'Radio'!", feature("<TriggerableAnimation Input=\"Radio\"/>"), 3},
        {"StartKF needs numeric EndKF and Duration!",
         feature("<TriggerableAnimation Input=\"TextMenu\" Action=\"Open\" StartKF=\"0\"/>"), 3},
        {"SyncStateWith SimObject 'Ghost' does not exist in the XML!",
         feature("<TriggerableAnimation Input=\"TextMenu\" Action=\"Open\" SyncStateWith=\"Ghost\"/>"), 3},
        {"SyncStateWith 'B' is not supported in a Group element!",
         "<Group Name=\"G\">" + Object("B") + "<TriggerableAnimation Input=\"TextMenu\" Action=\"Open\" "
                                              "SyncStateWith=\"B\"/></Group>", 3},
        {"Sound needs FileName, MinDistance and MaxDistance!",
         feature("<TriggerableAnimation Input=\"TextMenu\" Action=\"Open\">\n<Sound FileName=\"a.wav\"/>"
                 "</TriggerableAnimation>"), 4},
        {"Sound 'd.wav' skipped, an animation keeps at most three sounds!",
         feature("<TriggerableAnimation Input=\"TextMenu\" Action=\"Open\">"
                 "<Sound FileName=\"a.wav\" MinDistance=\"1\" MaxDistance=\"9\"/>"
                 "<Sound FileName=\"b.wav\" MinDistance=\"1\" MaxDistance=\"9\"/>"
                 "<Sound FileName=\"c.wav\" MinDistance=\"1\" MaxDistance=\"9\"/>\n"
                 "<Sound FileName=\"d.wav\" MinDistance=\"1\" MaxDistance=\"9\"/></TriggerableAnimation>"), 4},
        {"Invalid RadioTX Activation '3'!", feature("<TriggerableVisibility Input=\"RadioTX\" Activation=\"3\"/>"), 3},
        {"Invalid RadioTX TimeParam 'x;5'!",
         feature("<TriggerableVisibility Input=\"RadioTX\" Activation=\"3;122.8\" TimeParam=\"x;5\"/>"), 3},
        {"Invalid Triggerable Visibility Input Type: 'Menu'!", feature("<TriggerableVisibility Input=\"Menu\"/>"), 3},
        {"PickProbabilityInPercent not specified in RandomizedVisibility element!", feature("<RandomizedVisibility/>"), 3},
        {"PickProbabilityInPercent 'often' is not a valid percentage!",
         feature("<RandomizedVisibility PickProbabilityInPercent=\"often\"/>"), 3},
        // the names the reader does not know
        {"unknown attribute 'Pitch' of 'Placement'", Object("A", " Pitch=\"0\""), 2},
        {"unknown element 'Placment' in 'SimObject'", "<SimObject Name=\"A\">\n<Placment/>" + p + "</SimObject>", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ReaderRig rig;
        rig.state.debugMode = true;
        LogCapture log;
        rig.Read("<VELK>\n" + c.body + "\n</VELK>");
        const std::vector<std::string> lines = log.Lines();
        size_t at = 0;
        while (at < lines.size() && lines[at].find(c.text) == std::string::npos) ++at;
        ASSERT_LT(at, lines.size()) << "no line says it";
        const std::string place = kFile + "line " + std::to_string(c.line) + ": ";
        const bool named = lines[at].find(place) != std::string::npos ||
                           (at + 1 < lines.size() && lines[at + 1].find(place) != std::string::npos);
        EXPECT_TRUE(named) << lines[at];
    }
}

}  // namespace
