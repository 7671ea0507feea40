// Feature elements of a Model or Group: which data they fill and which feature numbers they set.
#include "placement_test_support.h"

#include <gtest/gtest.h>

#include <tinyxml2.h>

using namespace placement_testing;

namespace {

// Reads one Model with the given feature elements; the object is the only entry.
struct ModelRig {
    ReaderRig rig;
    SimObject* object = nullptr;
    SimObjectModel* model = nullptr;

    // Appends `extra` after the test object so that other objects, such as sync targets, exist in
    // the same read; the reader prefixes each object name with "Test:".
    explicit ModelRig(const std::string& features, const std::string& extra = "")
    {
        rig.ReadBody(SimObjectXml("O", "<Model SimTitle=\"M\">" + features + "</Model>") + extra);
        object = &rig.Get("Test:O");
        model = &testsupport::Found(object->GetModel(0), "model 0 of Test:O");
    }
    // True only when the model and its owning object both carry the feature number.
    bool Feature(int32_t number) const { return model->HasFeature(number) && object->HasObjectFeature(number); }
    // Counts only the model's flags, across numbers 0 to kCount - 1; tests use a result of 0 to
    // show that a rejected element set nothing.
    int32_t FeatureCount() const
    {
        int32_t count = 0;
        for (int32_t n = 0; n < SimObjectFeatureFlags::kCount; ++n) count += model->HasFeature(n) ? 1 : 0;
        return count;
    }
};

TEST(PlacementFeatures, GroundPolygonShift)
{
    {
        // The first GroundPolygonShift element wins: its 300.5 and -20 are kept, and the second
        // element's values of 1 are not read over them.
        ModelRig m("<GroundPolygonShift ThresholdAltitudeAGL=\"300.5\" ShiftAltitude=\"-20\"/>"
                   "<GroundPolygonShift ThresholdAltitudeAGL=\"1\" ShiftAltitude=\"1\"/>");
        ASSERT_NE(m.model, nullptr);
        EXPECT_TRUE(m.Feature(FeatureGroundPolygonShift));
        EXPECT_DOUBLE_EQ(m.model->GetGroundPolygonShift()->GetThresholdAltitudeAGL(), 300.5);
        EXPECT_DOUBLE_EQ(m.model->GetGroundPolygonShift()->GetShiftAltitude(), -20.0);
    }
    {
        LogCapture log;
        // Missing ShiftAltitude logs an error and leaves the feature unset, so a partial element
        // never counts as present.
        ModelRig m("<GroundPolygonShift ThresholdAltitudeAGL=\"300\"/>");
        EXPECT_FALSE(m.Feature(FeatureGroundPolygonShift));
        EXPECT_TRUE(log.Has("ERROR 'C:\\xml\\Test.file.xml' line 1: ThresholdAltitudeAGL and/or ShiftAltitude not specified in GroundPolygonShift element!"));
    }
}

TEST(PlacementFeatures, VariableDrivenRotation)
{
    LogCapture log;
    // "Heading" is rejected with an error, but the two valid drivers that follow it are still
    // read.
    ModelRig m("<VariableDrivenRotation Variable=\"Heading\"/>"
               "<VariableDrivenRotation Variable=\"WindDirection\" Axis=\"HEADING;PITCH\" Animated=\"Yes\"/>"
               "<VariableDrivenRotation Variable=\"UserAircraftPosition\" Mode=\"POINT\"/>");
    EXPECT_TRUE(log.Has("ERROR 'C:\\xml\\Test.file.xml' line 1: Invalid Conditional Rotation Driver Variable: 'Heading'!"));
    EXPECT_TRUE(m.Feature(FeatureRotationByWindDirection));
    EXPECT_TRUE(m.Feature(FeatureRotationByUserAircraftPosition));
    const VDR_WindDirData* wind = m.model->GetRotation()->GetWindDirection();
    // "HEADING;PITCH" gives one option per axis, in the order written.
    ASSERT_EQ(wind->GetOptionCount(), 2u);
    EXPECT_EQ(wind->GetOption(0), 3);
    EXPECT_EQ(wind->GetOption(1), 1);
    EXPECT_TRUE(wind->IsAnimated());
    EXPECT_TRUE(m.model->GetRotation()->GetUserAircraftPosition()->IsPointMode());

    // "yes" is not "Yes"; an unknown mode leaves it unchanged.
    ModelRig n("<VariableDrivenRotation Variable=\"WindDirection\" Axis=\"BANK\" Animated=\"yes\"/>"
               "<VariableDrivenRotation Variable=\"UserAircraftPosition\" Mode=\"point\"/>");
    EXPECT_FALSE(n.model->GetRotation()->GetWindDirection()->IsAnimated());
    EXPECT_FALSE(n.model->GetRotation()->GetUserAircraftPosition()->IsPointMode());
    EXPECT_TRUE(n.Feature(FeatureRotationByUserAircraftPosition));
}

TEST(PlacementFeatures, SingleConditionOnTheElementItself)
{
    // A condition written on ConditionalVisibility itself is read as the only condition. Its
    // LogicExpression is dropped, and the expected expression is empty.
    ModelRig m("<ConditionalVisibility Variable=\"WindSpeed\" ID=\"W\" Value=\"5-MAX\" LogicExpression=\"ignored\"/>");
    EXPECT_TRUE(m.Feature(FeatureConditionWindSpeed));
    ConditionalVisibilityData* data = m.model->GetConditionalVisibility();
    EXPECT_EQ(data->GetWindSpeed().GetMin(), 5);
    // "MAX" as the upper bound gives the int32 maximum, so "5-MAX" means 5 and above.
    EXPECT_EQ(data->GetWindSpeed().GetMax(), 2147483647);
    EXPECT_EQ(data->GetLogicExpression(), "");
    // The condition table maps each ID to the type of its condition, so the logic expression can
    // refer to conditions by ID.
    EXPECT_EQ(data->GetConditionTable().at("W"), ConditionType::WindSpeed);
}

TEST(PlacementFeatures, ConditionListSetsEachFeature)
{
    // The XML parser decodes `&amp;&amp;`, so the stored expression holds a literal "&&".
    ModelRig m("<ConditionalVisibility LogicExpression=\"A &amp;&amp; (B || C)\">"
               "<Condition Variable=\"AirTemperature\" ID=\"A\" Value=\"M10-M2\"/>"
               "<Condition Variable=\"Time\" ID=\"B\" Value=\"2200-0600LT\"/>"
               "<Condition Variable=\"MonthOfYear\" ID=\"C\" Value=\"JAN;MAR-MAY\"/>"
               "<Condition Variable=\"DayOfYear\" ID=\"D\" Value=\"1-10;x;200\"/>"
               "</ConditionalVisibility>");
    ConditionalVisibilityData* data = m.model->GetConditionalVisibility();
    EXPECT_EQ(data->GetLogicExpression(), "A && (B || C)");
    EXPECT_TRUE(m.Feature(FeatureConditionAirTemperature));
    EXPECT_TRUE(m.Feature(FeatureConditionTime));
    EXPECT_TRUE(m.Feature(FeatureConditionMonthOfYear));
    EXPECT_TRUE(m.Feature(FeatureConditionDayOfYear));
    // An "M" prefix marks a negative number: "M10-M2" becomes -10 to -2.
    EXPECT_EQ(data->GetAirTemperature().GetMin(), -10);
    EXPECT_EQ(data->GetAirTemperature().GetMax(), -2);
    ASSERT_EQ(data->GetTime().GetRangeCount(), 1u);
    // "2200-0600LT" becomes minutes since midnight: 22*60 = 1320 to 6*60 = 360. The range wraps
    // past midnight, so min > max is kept, and the "LT" suffix marks local time.
    EXPECT_EQ(data->GetTime().GetRange(0).GetMin(), 22 * 60);
    EXPECT_EQ(data->GetTime().GetRange(0).GetMax(), 6 * 60);
    EXPECT_TRUE(data->GetTime().IsLocalTime());
    // "JAN;MAR-MAY" expands to JAN plus MAR, APR and MAY, which is 4 options.
    EXPECT_EQ(data->GetMonthOfYear().GetOptionCount(), 4u);
    EXPECT_EQ(data->GetDayOfYear().GetRangeCount(), 2u);  // the bad item is dropped, the others kept
}

TEST(PlacementFeatures, RejectedValueStillSetsFeatureUnknownVariableDoesNot)
{
    LogCapture log;
    // WindSpeed has a bad value and Rain is an unknown variable; the two failures differ in
    // whether the feature is set.
    ModelRig m("<ConditionalVisibility LogicExpression=\"A\">"
               "<Condition Variable=\"WindSpeed\" ID=\"A\" Value=\"7\"/>"
               "<Condition Variable=\"Rain\" ID=\"B\" Value=\"1\"/></ConditionalVisibility>");
    // A value that fails to parse still sets the WindSpeed feature, but no range is stored.
    EXPECT_TRUE(m.Feature(FeatureConditionWindSpeed));
    EXPECT_FALSE(m.model->GetConditionalVisibility()->GetWindSpeed().HasRange());
    EXPECT_TRUE(
        log.Has("ERROR 'C:\\xml\\Test.file.xml' line 1: Invalid value '7'! WindSpeed Range must be of format 'N-N'."));
    EXPECT_TRUE(log.Has("ERROR 'C:\\xml\\Test.file.xml' line 1: Invalid Condition Variable: 'Rain'!"));
    // The unknown "Rain" variable sets nothing, so the WindSpeed feature is the only one counted.
    EXPECT_EQ(m.FeatureCount(), 1);
}

TEST(PlacementFeatures, SeparationPlaneExactYes)
{
    // Boolean attributes match "Yes" exactly: "Yes" gives true and "YES" gives false.
    ModelRig m("<ConditionalVisibility LogicExpression=\"P &amp;&amp; Q\">"
               "<Condition Variable=\"SeparationPlane\" ID=\"P\" UseEyePoint=\"Yes\" FlipNormal=\"YES\" Elevation=\"10\" "
               "Azimuth=\"45\" Offset=\"1;2;3\"/></ConditionalVisibility>");
    EXPECT_TRUE(m.Feature(FeatureConditionSeparationPlane));
    const CV_SeparationPlaneData& plane = m.model->GetConditionalVisibility()->GetSeparationPlane();
    EXPECT_TRUE(plane.GetUseEyePoint());
    EXPECT_FALSE(plane.GetFlipNormal());
    EXPECT_DOUBLE_EQ(plane.GetElevation(), 10.0);
    EXPECT_DOUBLE_EQ(plane.GetAzimuth(), 45.0);
    // Offset "1;2;3" is read in order, so its third value, 3, becomes the point's Z.
    EXPECT_DOUBLE_EQ(plane.GetPointZ(), 3.0);

    LogCapture log;
    // Offset needs exactly three values separated by semicolons; two values log an error.
    ModelRig bad("<ConditionalVisibility Variable=\"SeparationPlane\" ID=\"P\" Elevation=\"0\" Azimuth=\"0\" Offset=\"1;2\"/>");
    EXPECT_TRUE(log.Has(
        "ERROR 'C:\\xml\\Test.file.xml' line 1: Invalid value '1;2'! SeparationPlane Offset needs 3 parameters!"));
}

TEST(PlacementFeatures, ControllableAnimation)
{
    // Action is split on commas into input names, and KeyframeData holds four semicolon-separated
    // numbers.
    ModelRig m("<ControllableAnimation Input=\"TextMenu\" Action=\"Open,Close\" KeyframeData=\"0;100;0;5\"/>");
    EXPECT_TRUE(m.Feature(FeatureControllableAnimation));
    ControllableAnimationData* animation = m.model->GetControllableAnimation(0);
    EXPECT_EQ(animation->InputNames(), (std::vector<std::string>{"Open", "Close"}));
    EXPECT_DOUBLE_EQ(animation->GetStartKeyframe(), 0.0);
    // The end keyframe is one above the given value: 100 becomes 101. TriggerableAnimation below
    // keeps its EndKF unchanged.
    EXPECT_DOUBLE_EQ(animation->GetEndKeyframe(), 101.0);
    EXPECT_DOUBLE_EQ(animation->GetInitialKeyframe(), 0.0);

    LogCapture log;
    // An unknown Input type sets no feature at all and logs the type by name.
    ModelRig wrongInput("<ControllableAnimation Input=\"Radio\" Action=\"A\" KeyframeData=\"0;100;0;5\"/>");
    EXPECT_EQ(wrongInput.FeatureCount(), 0);
    EXPECT_TRUE(log.Has("ERROR 'C:\\xml\\Test.file.xml' line 1: Invalid Controlled Animation Input Type: 'Radio'!"));
    // Each of these rejects the whole element: three values instead of four, a non-number, the
    // int32 maximum as the end value, and a value beyond int32 range.
    for (const char* keyframes : {"0;100;0", "0;x;0;5", "0;2147483647;0;5", "0;99999999999;0;5"}) {
        SCOPED_TRACE(keyframes);
        ModelRig bad(std::string("<ControllableAnimation Input=\"TextMenu\" Action=\"A\" KeyframeData=\"") + keyframes +
                     "\"/>");
        ASSERT_NE(bad.model, nullptr);
        EXPECT_EQ(bad.FeatureCount(), 0);
    }
}

TEST(PlacementFeatures, TriggerableAnimation)
{
    // "Door" has two placements and "Lamp" has one, so SyncStateWith can be checked against
    // objects with one or many placements.
    const std::string extra = "<SimObject Name=\"Door\"><Placement Lat=\"1\" Lon=\"1\" Alt=\"0\" Hdg=\"0\"/>"
                              "<Placement Lat=\"2\" Lon=\"2\" Alt=\"0\" Hdg=\"0\"/><Model SimTitle=\"D\"/></SimObject>" +
                              SimObjectXml("Lamp", "<Model SimTitle=\"L\"/>");
    // Action "Proximity,50" selects the proximity feature even though Input is TextMenu. The four
    // Sound elements are read into three sounds.
    ModelRig m("<TriggerableAnimation Input=\"TextMenu\" Action=\"Proximity,50\" IgnoreRadiusFilter=\"Yes\" StartKF=\"10\" "
               "EndKF=\"90\" Duration=\"2.5\" SyncStateWith=\"Door;Lamp;Nobody\">"
               "<Sound FileName=\"a.wav\" Loop=\"Yes\" MinDistance=\"1\" MaxDistance=\"50\"/>"
               "<Sound FileName=\"b.wav\" Loop=\"No\" MinDistance=\"1\" MaxDistance=\"50\"/>"
               "<Sound FileName=\"c.wav\" MinDistance=\"1\" MaxDistance=\"50\"/>"
               "<Sound FileName=\"d.wav\" MinDistance=\"1\" MaxDistance=\"50\"/>"
               "</TriggerableAnimation>",
               extra);
    EXPECT_TRUE(m.Feature(FeatureTriggAnimationProximity));
    // The test reads slot 3 of the model's triggerable animations.
    TriggAnimationData* animation = m.model->GetTriggerableAnimation(3);
    EXPECT_EQ(animation->InputNames(), (std::vector<std::string>{"Proximity", "50"}));
    EXPECT_TRUE(animation->GetIgnoreRadiusFilter());
    EXPECT_DOUBLE_EQ(animation->GetStartKeyframe(), 10.0);
    EXPECT_DOUBLE_EQ(animation->GetEndKeyframe(), 90.0);
    // With no initial keyframe given, the initial keyframe equals StartKF, here 10.
    EXPECT_DOUBLE_EQ(animation->GetInitialKeyframe(), 10.0);
    // A sync name with several placements expands to "Name #1", "Name #2" and so on. The unknown
    // "Nobody" is dropped, which leaves 3 names.
    ASSERT_EQ(animation->GetSyncNameCount(), 3u);
    EXPECT_EQ(animation->GetSyncName(0), "Door #1");
    EXPECT_EQ(animation->GetSyncName(1), "Door #2");
    EXPECT_EQ(animation->GetSyncName(2), "Lamp");
    EXPECT_EQ(animation->GetSoundCount(), 3u);

    // StartKF of -1 leaves slot 3 undefined, while the TextMenu feature is still set.
    ModelRig menu("<TriggerableAnimation Input=\"TextMenu\" Action=\"Open\" StartKF=\"-1\" EndKF=\"5\" Duration=\"1\"/>");
    EXPECT_TRUE(menu.Feature(FeatureTriggAnimationTextMenu));
    EXPECT_FALSE(menu.model->GetTriggerableAnimation(3)->IsDefined());

    LogCapture log;
    // An unknown Input logs its type and sets no feature.
    ModelRig wrong("<TriggerableAnimation Input=\"Radio\" Action=\"Open\"/>");
    EXPECT_EQ(wrong.FeatureCount(), 0);
    EXPECT_TRUE(log.Has("ERROR 'C:\\xml\\Test.file.xml' line 1: Invalid Triggerable Animation Input Type: 'Radio'!"));
}

TEST(PlacementFeatures, TriggerableVisibilityTextMenuAndProximity)
{
    ModelRig menu("<TriggerableVisibility Input=\"TextMenu\" Action=\"Show,Hide\" VisibleOnLoad=\"Yes\" "
                  "IgnoreRadiusFilter=\"Yes\"/>");
    EXPECT_TRUE(menu.Feature(FeatureTriggVisibilityTextMenu));
    TriggVisibilityData* data = menu.model->GetTriggVisibility();
    // With a TextMenu action, VisibleOnLoad="Yes" sets the load flag, the state and the current
    // visibility.
    EXPECT_TRUE(data->IsVisibleOnLoad());
    EXPECT_TRUE(data->GetState());
    EXPECT_TRUE(data->IsVisible());
    EXPECT_TRUE(data->GetIgnoreRadiusFilter());

    // With a proximity action, VisibleOnLoad sets the load flag and the state, but the model is
    // not visible until the proximity check runs.
    ModelRig proximity("<TriggerableVisibility Input=\"TextMenu\" Action=\"Proximity,30\" VisibleOnLoad=\"Yes\"/>");
    EXPECT_TRUE(proximity.Feature(FeatureTriggVisibilityProximity));
    EXPECT_TRUE(proximity.model->GetTriggVisibility()->IsVisibleOnLoad());
    EXPECT_TRUE(proximity.model->GetTriggVisibility()->GetState());
    EXPECT_FALSE(proximity.model->GetTriggVisibility()->IsVisible());

    ModelRig hidden("<TriggerableVisibility Input=\"TextMenu\" Action=\"Show\" VisibleOnLoad=\"yes\"/>");
    // Lowercase "yes" does not count, so the model is not visible on load.
    EXPECT_FALSE(hidden.model->GetTriggVisibility()->IsVisibleOnLoad());
}

TEST(PlacementFeatures, TriggerableVisibilityRadio)
{
    // Activation "3;122.8" splits into the integer 3, which goes to Parameters, and the string
    // "122.8", which goes first in InputNames. TimeParam "10;5" is appended after it, giving {3,
    // 10, 5}. Lowercase action words are accepted.
    ModelRig radio("<TriggerableVisibility Input=\"RadioTX\" Activation=\"3;122.8\" Action=\"show,appear,hide\" "
                   "TimeParam=\"10;5\" VisibleOnLoad=\"Yes\"/>");
    EXPECT_TRUE(radio.Feature(FeatureTriggVisibilityRadio));
    TriggVisibilityData* data = radio.model->GetTriggVisibility();
    EXPECT_EQ(data->InputNames(), (std::vector<std::string>{"122.8", "show", "appear", "hide"}));
    EXPECT_EQ(data->Parameters(), (std::vector<int32_t>{3, 10, 5}));
    EXPECT_TRUE(data->IsActionGiven());
    EXPECT_TRUE(data->IsVisibleOnLoad());
    // A visible-on-load model also raises the object's HasVisibleOnLoadModel flag.
    EXPECT_TRUE(radio.object->HasVisibleOnLoadModel());

    // Without Action, only the activation string goes into InputNames and IsActionGiven stays
    // false.
    ModelRig noAction("<TriggerableVisibility Input=\"RadioTX\" Activation=\"3;122.8\" TimeParam=\"10;5\"/>");
    EXPECT_EQ(noAction.model->GetTriggVisibility()->InputNames(), std::vector<std::string>{"122.8"});
    EXPECT_FALSE(noAction.model->GetTriggVisibility()->IsActionGiven());

    // A missing frequency, a non-numeric count or a non-numeric TimeParam each reject the element:
    // no feature, default input names and no parameters.
    for (const char* bad : {"Activation=\"3\" TimeParam=\"10;5\"", "Activation=\"x;122.8\" TimeParam=\"10;5\"",
                            "Activation=\"3;122.8\" TimeParam=\"ten;5\""}) {
        SCOPED_TRACE(bad);
        ModelRig rejected(std::string("<TriggerableVisibility Input=\"RadioTX\" ") + bad + "/>");
        EXPECT_EQ(rejected.FeatureCount(), 0);
        EXPECT_EQ(rejected.model->GetTriggVisibility()->InputNames(), TriggVisibilityData().InputNames());
        EXPECT_TRUE(rejected.model->GetTriggVisibility()->Parameters().empty());
    }

    LogCapture log;
    // Only TextMenu and RadioTX are accepted here; "Menu" logs an error and sets nothing.
    ModelRig other("<TriggerableVisibility Input=\"Menu\"/>");
    EXPECT_EQ(other.FeatureCount(), 0);
    EXPECT_TRUE(log.Has("ERROR 'C:\\xml\\Test.file.xml' line 1: Invalid Triggerable Visibility Input Type: 'Menu'!"));
}

TEST(PlacementFeatures, RandomizedVisibility)
{
    ModelRig m("<RandomizedVisibility PickProbabilityInPercent=\"25\"/>");
    EXPECT_TRUE(m.Feature(FeatureRandomizedVisibility));
    EXPECT_EQ(m.model->GetRandomizedVisibility()->GetPickProbabilityInPercent(), 25);

    LogCapture log;
    // A missing PickProbabilityInPercent logs an error and sets no feature.
    ModelRig missing("<RandomizedVisibility/>");
    EXPECT_EQ(missing.FeatureCount(), 0);
    EXPECT_TRUE(log.Has("ERROR 'C:\\xml\\Test.file.xml' line 1: PickProbabilityInPercent not specified in RandomizedVisibility element!"));
    ModelRig bad("<RandomizedVisibility PickProbabilityInPercent=\"lots\"/>");
    EXPECT_EQ(bad.FeatureCount(), 0);
    // A non-numeric probability sets no feature and leaves the default of 100.
    EXPECT_EQ(bad.model->GetRandomizedVisibility()->GetPickProbabilityInPercent(), 100);
}

TEST(PlacementFeatures, GroupFeatureNumbers)
{
    ReaderRig rig;
    // Feature elements inside a Group apply to every object in that group, and two groups check
    // that each keeps its own features.
    rig.Read("<VELK><Group Name=\"G\">"
             "<ControllableAnimation Input=\"TextMenu\" Action=\"Open\" KeyframeData=\"0;10;0;1\"/>"
             "<TriggerableAnimation Input=\"TextMenu\" Action=\"Go\"/>"
             "<TriggerableVisibility Input=\"RadioTX\" Activation=\"2;121.5\" TimeParam=\"5;1\"/>" +
             SimObjectXml("M", "<Model SimTitle=\"X\"/>") + "</Group>"
             "<Group Name=\"H\"><TriggerableVisibility Input=\"TextMenu\" Action=\"Show\"/>" +
             SimObjectXml("N", "<Model SimTitle=\"Y\"/>") + "</Group></VELK>");
    const SimObject* m = rig.Find("Test:M");
    ASSERT_NE(m, nullptr);
    // Group elements set the Group feature numbers on both the object and its model, not the plain
    // model feature numbers.
    for (int32_t feature : {FeatureGroupControllableAnimation, FeatureGroupTriggAnimationTextMenu,
                            FeatureGroupTriggVisibilityRadio}) {
        EXPECT_TRUE(m->HasObjectFeature(feature)) << feature;
        EXPECT_TRUE(m->GetModel(0)->HasFeature(feature)) << feature;
    }
    // The plain ControllableAnimation number stays clear, so group and model features can be told
    // apart.
    EXPECT_FALSE(m->HasObjectFeature(FeatureControllableAnimation));
    EXPECT_TRUE(rig.Get("Test:N").HasObjectFeature(FeatureGroupTriggVisibilityTextMenu));
}

TEST(PlacementFeatures, GroupTriggerDoesNotHideStaticJetwayBody)
{
    // Only a TriggerableVisibility element clears visible on load; other group features leave the
    // static body of a jetway pair shown.
    ReaderRig rig;
    // The group carries only RandomizedVisibility. The jetway's static body must stay visible on
    // load, since no TriggerableVisibility is present.
    rig.Read("<VELK><Group Name=\"G\"><RandomizedVisibility PickProbabilityInPercent=\"50\"/>" +
             SimObjectXml("J", "<Model SimTitle=\"Move\" StaticSimTitle=\"Body\"><Jetway InitialState=\"1\"/></Model>") +
             "</Group></VELK>");
    const SimObject* jetway = rig.Find("Test:J");
    ASSERT_TRUE(jetway && jetway->GetModel(0));
    EXPECT_TRUE(jetway->GetModel(0)->GetTriggVisibility()->IsVisibleOnLoad());
}

TEST(PlacementFeatures, ReadersCalledDirectly)
{
    // Calls the reader directly on a parsed element, without going through a ReaderRig.
    tinyxml2::XMLDocument document;
    ASSERT_EQ(document.Parse("<R><GroundPolygonShift ThresholdAltitudeAGL=\"1e999\" ShiftAltitude=\"1\"/></R>"),
              tinyxml2::XML_SUCCESS);
    GroundPolygonShiftData data;
    LogCapture log;
    // "1e999" is beyond double range, so the reader returns 0. The error quotes both attribute
    // strings and names the file path passed in as the third argument.
    EXPECT_EQ(PlacementReader::ReadGroundPolygonShift(document.RootElement()->FirstChildElement(), data, "C:\\xml\\G.xml"),
              0);
    EXPECT_TRUE(log.Has("ERROR 'C:\\xml\\G.xml' line 1: GroundPolygonShift values '1e999' and '1' are not numbers!"));
}

}  // namespace
