/*
 * Tests VarDrivenAnimationSubMenu's page, which must always have eight lines. The tests cover the
 * title and four input names, the padding when the object or its names are missing, the simulator
 * id kept from the last Build, the mapping of each answer line to a SubMenuAction, and
 * ApplyAction's effect on a ControllableAnimationData position. MakeControllable builds the object
 * most tests start from.
 */
#include "guidance/VarDrivenAnimationSubMenu.h"

#include "MenuTestSupport.h"
#include "objects/ControllableAnimationData.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using menutest::PageLines;
using Lines = std::vector<std::string>;

// Returns an object whose name holds a colon and whose group is "Hangar", with one model whose
// controllable animation 0 has four input names.
SimObject MakeControllable()
{
    SimObject object;
    object.SetName("EDDF:Hangar Door");
    object.SetGroupName("Hangar");
    SimObjectModel& model = object.AddModel("Hangar door");
    model.GetFeatures()->Set(26);
    model.GetControllableAnimation(0)->SetInputNames({"Open fully", "Close fully", "Open a bit", "Close a bit"});
    // Selects model 0 so that GetCurrentModel finds the model just added.
    object.SetCurrentModelIndex(0);
    return object;
}

TEST(AnimationSubMenu, SixLinesWithoutPageCounter)
{
    SimObject object = MakeControllable();
    VarDrivenAnimationSubMenu menu;
    // Set to 3 first so the test can check that Build resets it to -1.
    menu.SetSelectedIndex(3);
    menu.Build(&object, false);
    // The names appear third, fourth, first, second, and the title keeps only the name after its
    // colon.
    EXPECT_EQ(PageLines(menu), (Lines{"VOID", "Control Hangar Door:", "Open a bit", "Close a bit", "Open fully",
                                      "Close fully", "BACK TO MAIN MENU...", "EXIT..."}));
    EXPECT_EQ(menu.GetSelectedIndex(), -1);
    EXPECT_EQ(menu.GetPageCount(), 1);

    // With true, the title uses the group name instead.
    menu.Build(&object, true);
    EXPECT_EQ(PageLines(menu)[1], "Control Hangar:");
}

TEST(AnimationSubMenu, MissingObjectOrNamesKeepSixLines)
{
    VarDrivenAnimationSubMenu menu;
    menu.Build(nullptr, false);
    // With no object, the title has no name and four " " lines fill the name slots, so the page
    // still has eight lines.
    EXPECT_EQ(PageLines(menu), (Lines{"VOID", "Control :", " ", " ", " ", " ", "BACK TO MAIN MENU...", "EXIT..."}));

    SimObject object = MakeControllable();
    object.GetCurrentModel()->GetControllableAnimation(0)->SetInputNames({"Open", "Close"});
    // Two names fill the last two slots, and the padding goes before them.
    menu.Build(&object, false);
    EXPECT_EQ(PageLines(menu), (Lines{"VOID", "Control Hangar Door:", " ", " ", "Open", "Close",
                                      "BACK TO MAIN MENU...", "EXIT..."}));
    // Line 4 ("BACK TO MAIN MENU...") is still where the answer expects it.
    EXPECT_EQ(menu.HandleAnswer(4), SubMenuAction::BackToMainMenu);

    // With index -1 there is no current model, yet the page still has eight lines.
    object.SetCurrentModelIndex(-1);
    menu.Build(&object, false);
    EXPECT_EQ(PageLines(menu).size(), 8u);
}

// The page keeps the simulator id of the object it was built for last, which its answer checks the main
// menu's entry against: built for one object and then for another, it acts on the other.
TEST(AnimationSubMenu, EachBuildNamesItsOwnObject)
{
    SimObject door = MakeControllable();
    door.SetObjectId(11);
    SimObject gate = MakeControllable();
    gate.SetName("EDDF:Gate");
    gate.SetObjectId(22);
    SimObject notCreated = MakeControllable();  // not in the simulation: id 0
    VarDrivenAnimationSubMenu menu;
    // Before any Build the id is 0.
    EXPECT_EQ(menu.GetBuiltObjectId(), 0u);
    const struct {
        const SimObject* object;
        uint32_t id;
    } builds[] = {{&door, 11}, {&gate, 22}, {&door, 11}, {&notCreated, 0}, {&gate, 22}, {nullptr, 0}};
    // A null object, like an object with id 0, leaves the stored id at 0.
    for (const auto& build : builds) {
        menu.Build(build.object, false);
        EXPECT_EQ(menu.GetBuiltObjectId(), build.id) << (build.object ? build.object->GetName() : "no object");
    }
}

TEST(AnimationSubMenu, AnswerByLine)
{
    SimObject object = MakeControllable();
    VarDrivenAnimationSubMenu menu;
    menu.Build(&object, false);
    const SubMenuAction expected[] = {SubMenuAction::StepForward,    SubMenuAction::StepBackward,
                                      SubMenuAction::JumpToEnd,      SubMenuAction::JumpToStart,
                                      SubMenuAction::BackToMainMenu, SubMenuAction::Exit};
    // Answers 0 to 5 map to the six actions in this order.
    for (int32_t line = 0; line < 6; ++line) EXPECT_EQ(menu.HandleAnswer(line), expected[line]) << line;
    // Any other answer, including a negative one or one past the lines, gives None.
    for (int32_t result : {6, 9, -1, 65536}) EXPECT_EQ(menu.HandleAnswer(result), SubMenuAction::None) << result;
    // Answering does not take the page off the screen.
    EXPECT_TRUE(menu.IsDisplayed());
}

// ApplyAction moves the animation and returns the position to write; it returns an empty optional
// for actions that do not move it.
TEST(AnimationSubMenu, ApplyActionMovesTheAnimation)
{
    ControllableAnimationData animation;
    animation.SetKeyframes(0, 100, 0, 4.0);  // 25 keyframes a second at 25 steps a second: 1 per step
    // From exactly 0 the written position is one more than the animation's.
    EXPECT_EQ(VarDrivenAnimationSubMenu::ApplyAction(SubMenuAction::StepForward, animation), 2.0);
    EXPECT_EQ(animation.GetPosition(), 1.0);
    // After the first step the animation is at 1, and a second step also yields 2.
    EXPECT_EQ(VarDrivenAnimationSubMenu::ApplyAction(SubMenuAction::StepForward, animation), 2.0);
    EXPECT_EQ(VarDrivenAnimationSubMenu::ApplyAction(SubMenuAction::StepBackward, animation), 1.0);
    // The end is 100, the second argument given to SetKeyframes.
    EXPECT_EQ(VarDrivenAnimationSubMenu::ApplyAction(SubMenuAction::JumpToEnd, animation), 100.0);
    EXPECT_EQ(VarDrivenAnimationSubMenu::ApplyAction(SubMenuAction::JumpToStart, animation), 0.0);
    for (SubMenuAction action : {SubMenuAction::BackToMainMenu, SubMenuAction::Exit, SubMenuAction::None})
        EXPECT_FALSE(VarDrivenAnimationSubMenu::ApplyAction(action, animation).has_value());
    EXPECT_EQ(animation.GetPosition(), 0.0);  // "EXIT..." changes nothing
}

}  // namespace
