// The menu handlers: which in-simulator text menu is shown, with which content, under which result event,
// and what the user's answer to each does.
#include "app/FSProcess.h"

#include "app/HandlerSupport.h"
#include "app/Program.h"
#include "app/Settings.h"
#include "foundation/GeoMath.h"
#include "guidance/JetwayTextMenu.h"
#include "guidance/StandFacilitiesTextMenu.h"
#include "guidance/StandTextMenu.h"
#include "guidance/TriggerObjectTextMenu.h"
#include "guidance/VDGSHandler.h"
#include "guidance/VarDrivenAnimationSubMenu.h"
#include "jetway/JetwayControl.h"
#include "jetway/JetwayHandler.h"
#include "objects/AnimationDataContainer.h"
#include "objects/Jetway.h"
#include "objects/SimObjectList.h"
#include "platform/clock.h"

#include <log4cpp/Category.hh>

#include <cstdio>
#include <optional>

using namespace velk_ids;
using program::Flags;
using program::LoopLog;
using program::Parts;
using program::Sim;
using program::User;

namespace {

// Pause taken before a menu is built and shown, and again between a toggle and the main menu's
// reshow, so that the simulator has handled the previous step first.
constexpr DWORD kMenuPauseMs = 24;
// Pause after any answer, before the menu is marked as no longer displayed.
constexpr DWORD kAnswerPauseMs = 25;
// The one triggerable animation slot this file reads: the radius-filter check and the menu's
// animation toggle both use it.
constexpr int32_t kTriggerSlot = AnimationDataContainer::kFirstTriggerableSlot;

// The active object list, which can be null; every caller checks it before use.
SimObjectList* Active()
{
    return Parts().activeObjects.get();
}

// Stamps the send time first, so that ShowPending can hold back repeat requests for this menu
// until that show has gone through.
void Show(FSTextMenu& menu, DWORD resultEvent)
{
    menu.MarkShowSent(GetTickCount());
    // The whole block, as the simulator takes a menu: the empty entries after the last line end it.
    Sim().ShowTextMenu(resultEvent, menu.GetBuffer(), menu.GetBufferSize());
}

// A show of this menu is on its way to the simulator: asking for it again (any client can send the menu
// events, as fast as it likes) neither waits nor sends it again.
bool ShowPending(const FSTextMenu& menu)
{
    return menu.IsShowPending(GetTickCount());
}

// Asks the simulator to send the show event back, carrying the last main menu request as its data,
// so the show handler rebuilds for that same request. The low priority form is used where the
// answer path continues after it.
void Reshow(DWORD event, bool lowPriority)
{
    const auto data = static_cast<DWORD>(Flags().lastMainMenuRequest);
    if (lowPriority) Sim().TransmitEventWithDataLowPriority(event, data);
    else Sim().TransmitEventWithData(event, data);
}

// A request that indexes the custom command list titles the menu with that command's third string.
// -1, an index past the end, or no list gives the version title instead.
std::string MainMenuTitle(int32_t request)
{
    const CustomCommandList* commands = Parts().customCommands.get();
    if (request >= 0 && commands && static_cast<size_t>(request) < commands->size())
        return "VELK: " + (*commands)[static_cast<size_t>(request)].third;
    return "Orvane " + MakeVersionString();
}

// Clears the buffer, prompt and title before each build. BuildTriggerObjectMenu calls it again
// when it falls back to another request, so the title matches the list actually built.
void ResetMainMenuText(int32_t request)
{
    TriggerObjectTextMenu& menu = program::TriggerMenu();
    menu.ClearBuffer();
    menu.SetPrompt("Choose action");
    menu.SetTitle(MainMenuTitle(request));
}

// The object a candidate record names first; null for a record that is out of range or empty.
SimObject* FirstObjectOf(int32_t record, size_t* count = nullptr)
{
    // count is written only once the record is in range, so a caller's 0 survives a null list, a
    // negative record or a record out of range. For example, record 2 with indices {7, 9} sets
    // count to 2 and returns At(7).
    SimObjectList* active = Active();
    if (!active || record < 0) return nullptr;
    std::vector<CandidateRecord>& candidates = active->GetNearbyCandidates();
    if (static_cast<size_t>(record) >= candidates.size()) return nullptr;
    const std::vector<int32_t>& indices = candidates[static_cast<size_t>(record)].indices;
    if (count) *count = indices.size();
    if (indices.empty()) return nullptr;
    return active->At(indices.front());
}

// Every object a candidate record names (its group), checked against the active list.
std::vector<SimObject*> ObjectsOf(int32_t record)
{
    // An index that At no longer resolves is skipped, so the result can be shorter than the
    // record's index list, or empty.
    std::vector<SimObject*> objects;
    SimObjectList* active = Active();
    if (!active || record < 0) return objects;
    std::vector<CandidateRecord>& candidates = active->GetNearbyCandidates();
    if (static_cast<size_t>(record) >= candidates.size()) return objects;
    for (int32_t index : candidates[static_cast<size_t>(record)].indices)
        if (SimObject* object = active->At(index)) objects.push_back(object);
    return objects;
}

// The flagged custom commands: those with a key stroke and a menu title.
bool IsFlaggedCommand(size_t n)
{
    const CustomCommandList* commands = Parts().customCommands.get();
    // A missing list or an index past its end counts as not flagged.
    if (!commands || n >= commands->size()) return false;
    const StringTriple& command = (*commands)[n];
    return !command.second.empty() && !command.third.empty();
}

std::string NoneText()
{
    // The range is truncated to whole metres before formatting. For example, 5000 m gives
    // 5000/1852 ≈ 2.7NM and, by integer division, 5km.
    const int32_t radius = static_cast<int32_t>(program::TriggerRange());
    char text[128];
    std::snprintf(text, sizeof(text), "No triggerable objects found within %.1fNM / %dkm...", radius / 1852.0,
                  radius / 1000);
    return text;
}

bool IgnoresRadius(const SimObject& object)
{
    // An object with no current model never bypasses the radius. Otherwise either the visibility
    // flag or the trigger slot's animation flag is enough.
    const SimObjectModel* model = object.GetCurrentModel();
    if (!model) return false;
    if (model->GetTriggVisibility()->GetIgnoreRadiusFilter()) return true;
    const TriggAnimationData* animation = model->GetAnimations()->GetTriggerableAnimation(kTriggerSlot);
    return animation && animation->GetIgnoreRadiusFilter();
}

void AddObjectItems(TriggerObjectTextMenu& menu, const SimObject& object, int32_t record)
{
    // Adds one item per feature, each tagged with the same record, so one object can add up to six
    // lines. Single visibility is never offered for jetways or VDGS. Animation and control lines
    // need the object in the simulation, and group visibility does not.
    const bool present = object.IsInSimulation();
    if (object.HasObjectFeature(FeatureTriggVisibilityTextMenu) && !object.HasObjectFeature(FeatureJetway) &&
        !object.HasObjectFeature(FeatureVDGS))
        menu.AddObjectItem("", &object, record, TriggerMenuVisibility);
    if (object.HasObjectFeature(FeatureTriggAnimationTextMenu) && present)
        menu.AddObjectItem("", &object, record, TriggerMenuAnimation);
    if (object.HasObjectFeature(FeatureControllableAnimation) && present)
        menu.AddObjectItem("", &object, record, TriggerMenuControl);
    if (object.HasObjectFeature(FeatureGroupTriggVisibilityTextMenu))
        menu.AddObjectItem("", &object, record, TriggerMenuGroupVisibility);
    if (object.HasObjectFeature(FeatureGroupTriggAnimationTextMenu) && present)
        menu.AddObjectItem("", &object, record, TriggerMenuGroupAnimation);
    if (object.HasObjectFeature(FeatureGroupControllableAnimation) && present)
        menu.AddObjectItem("", &object, record, TriggerMenuGroupControl);
}

// ---- answers -------------------------------------------------------------------------------------------

void ToggleVisibility(SimObject& object, int32_t kind)
{
    // With several models, the next model in cycle order is marked visible, then the previous
    // index is restored and that model is marked hidden. The current index therefore ends where it
    // started. For example, 3 models at index 2 mark model 0 visible and model 2 hidden. The group
    // visibility kind always takes the single-model branch.
    if (object.HasMultipleModels() && kind == TriggerMenuVisibility) {
        const int16_t previous = object.GetCurrentModelIndex();
        const auto next = static_cast<int16_t>((previous + 1) % object.GetModelCount());
        object.SetCurrentModelIndex(next);
        object.GetCurrentModel()->GetTriggVisibility()->SetSecondFlag(true);
        object.GetCurrentModel()->GetTriggVisibility()->SetVisible(true);
        object.SetCurrentModelIndex(previous);
        object.GetCurrentModel()->GetTriggVisibility()->SetSecondFlag(false);
        object.GetCurrentModel()->GetTriggVisibility()->SetVisible(false);
    } else if (SimObjectModel* model = object.GetCurrentModel()) {
        TriggVisibilityData& trigger = *model->GetTriggVisibility();
        // The toggled state decides visibility. Before hiding, the current title is kept as the
        // created title.
        trigger.ToggleState();
        if (trigger.GetState()) {
            trigger.SetSecondFlag(false);
            trigger.SetVisible(true);
        } else {
            object.SetCreatedSimTitle(object.GetCurrentSimTitle());
            trigger.SetSecondFlag(true);
            trigger.SetVisible(false);
        }
    }
    // Both branches re-inject the object so that the changed visibility data is applied.
    FSProcess::InjectSimObject(&object, "TriggVis MenuItem");
}

// false when the object is not in the simulation (nothing happened).
bool ToggleAnimation(SimObject& object)
{
    SimObjectModel* model = object.GetCurrentModel();
    // A zero object id or a missing model returns false. Otherwise the result is true, even when
    // the trigger slot holds no animation.
    if (object.GetObjectId() == 0 || !model) return false;
    TriggAnimationData* animation = model->GetAnimations()->GetTriggerableAnimation(kTriggerSlot);
    if (animation) animation->ToggleState();
    const DWORD id = object.GetObjectId();
    const std::atomic<bool>* paused = program::PausedFlag();
    // The callback writes each value the animation produces to the object's body Z velocity. If
    // the animation reports that it did not run, a freeze toggle is sent instead.
    const bool ran =
        model->GetAnimations()->RunTriggeredAnimation(paused, [id](double bits) { Sim().SetVelocityBodyZ(id, bits); });
    if (!ran) Sim().TransmitEventToObjectLowPriority(id, EventFreezeToggle);
    return true;
}

void OnMainMenuAnswer()
{
    TriggerObjectTextMenu& menu = program::TriggerMenu();
    const int32_t line = menu.GetSelectedId();
    // Paging redraws the main menu. Exit and none only rewind it to the first page.
    if (line == TextMenuNextLine || line == TextMenuPrevLine) {
        if (line == TextMenuNextLine) menu.NextPage();
        else menu.PrevPage();
        Reshow(EventShowMainMenu, true);
    } else if (line == TextMenuExitLine || line == TextMenuNoneLine) {
        menu.ResetPage();
    } else if (line == TextMenuFixedLine) {
        if (menu.GetSelectedItem().kind == TriggerMenuStand) Reshow(EventShowStandsMenu, true);
        menu.ResetPage();
    } else if (menu.WasItemAdded()) {
        const TriggerMenuItem item = menu.GetSelectedItem();
        // The action runs for every object of the chosen record. Jetway and control items send one
        // show request per object.
        const std::vector<SimObject*> objects = ObjectsOf(item.entryIndex);
        // The list may have changed since the page was built: an item that names nothing now shows the
        // main menu again.
        if (objects.empty()) Reshow(EventShowMainMenu, false);
        bool toggled = false;
        for (SimObject* object : objects) {
            switch (item.kind) {
            case TriggerMenuJetway: Sim().TransmitEventWithDataLowPriority(EventShowJetwayMenu, 0); break;
            case TriggerMenuControl:
            case TriggerMenuGroupControl: Sim().TransmitEventWithDataLowPriority(EventShowSubMenu, 0); break;
            case TriggerMenuVisibility:
            case TriggerMenuGroupVisibility:
                ToggleVisibility(*object, item.kind);
                toggled = true;
                break;
            case TriggerMenuAnimation:
            // ToggleAnimation sits left of || so that it runs for every object, even after an
            // earlier one has succeeded.
            case TriggerMenuGroupAnimation: toggled = ToggleAnimation(*object) || toggled; break;
            default: break;
            }
        }
        // The menu is redrawn only when something was toggled, so that the new states show.
        if (toggled) {
            Sleep(kMenuPauseMs);
            Reshow(EventShowMainMenu, true);
        }
    }
    // Every answer ends here, after the pause, with the menu marked as closed.
    Sleep(kAnswerPauseMs);
    if (menu.IsDisplayed()) menu.SetDisplayed(false);
}

void OnStandPageAnswer(int32_t result)
{
    // HandleAnswer maps the raw result to one action. Activating a stand turns on its guidance,
    // keeps the selection and redraws the stands menu at normal priority.
    StandTextMenu& menu = program::StandMenu();
    switch (menu.HandleAnswer(result)) {
    case StandMenuAction::None: break;
    case StandMenuAction::ShowStandsMenu: Reshow(EventShowStandsMenu, true); break;
    case StandMenuAction::ShowMainMenu: Reshow(EventShowMainMenu, false); break;
    case StandMenuAction::ActivateStand:
        FSProcess::ActivateStandVdgs(true);
        menu.BackupSelection();
        Reshow(EventShowStandsMenu, false);
        break;
    }
    // A result that did not answer the page, such as paging handled inside it, leaves it marked as
    // displayed.
    if (!menu.IsAnswered()) return;
    Sleep(kAnswerPauseMs);
    menu.SetDisplayed(false);
}

void OnAnimationPageAnswer(int32_t result)
{
    VarDrivenAnimationSubMenu& page = program::AnimationMenu();
    // None returns without clearing any displayed flag. Exit moves nothing but still clears both
    // flags below.
    const SubMenuAction action = page.HandleAnswer(result);
    if (action == SubMenuAction::None) return;
    if (action != SubMenuAction::Exit) {
        const std::vector<SimObject*> objects = ObjectsOf(program::TriggerMenu().GetSelectedItem().entryIndex);
        // The list may have been rebuilt since the page was built: an entry that no longer names the
        // page's object moves nothing and shows the main menu again.
        const bool stale = objects.empty() || objects.front()->GetObjectId() == 0 ||
                           objects.front()->GetObjectId() != page.GetBuiltObjectId();
        if (!stale) {
            for (SimObject* object : objects) {
                SimObjectModel* model = object->GetCurrentModel();
                ControllableAnimationData* animation =
                    model ? model->GetAnimations()->GetControllableAnimation(0) : nullptr;
                if (!animation) continue;
                if (const std::optional<double> position = VarDrivenAnimationSubMenu::ApplyAction(action, *animation))
                    Sim().SetVelocityBodyZ(object->GetObjectId(), *position);
            }
        }
        // A stale entry or the back action shows the main menu. Any other action shows the submenu
        // again at once.
        if (stale || action == SubMenuAction::BackToMainMenu) Reshow(EventShowMainMenu, false);
        else Sim().TransmitEventWithData(EventShowSubMenu, 0);
    }
    // An answered page has left the screen.
    page.SetDisplayed(false);
    // The submenu was opened from the main menu, so that menu's flag is cleared too.
    program::TriggerMenu().SetDisplayed(false);
}

// The jetway a door line of the jetway page operates: the first object of the item chosen where the page
// was opened, and only while it is still the jetway the page was built for.
SimObject* JetwayOfPage(const JetwayTextMenu& page)
{
    // The cast treats the stand operations page as a TriggerObjectTextMenu, so both origins are
    // read through the same selected item.
    TriggerObjectTextMenu& chooser =
        page.IsFromStandOps() ? static_cast<TriggerObjectTextMenu&>(program::StandOpsMenu()) : program::TriggerMenu();
    SimObject* object = FirstObjectOf(chooser.GetSelectedItem().entryIndex);
    if (!object || object->GetObjectId() == 0 || object->GetObjectId() != page.GetBuiltJetwayId()) return nullptr;
    return object;
}

// A page's line can be chosen after the jetways changed under it (a client's trigger, the aircraft's state,
// "Auto-Dock"): a jetway in motion gets no second job, a docking to a door that another jetway serves (docked
// there, moving to it, or docked there while its undocking waits) is refused, and an undocking named with a
// door that another docked jetway serves leaves that door to it. A line refused drops no waiting job.
bool OperateForUser(SimObject& jetway, const std::string& door)
{
    // Returns false when refused. The other-door check runs only while the jetway is not docked,
    // that is, for a docking. A docked jetway's undocking goes straight to OperateJetwayForUser,
    // whose result is returned and ignored by both callers.
    const Jetway* now = program::CurrentJetway(jetway);
    if (now && now->IsMoving()) return false;
    if (now && !now->IsDocked()) {
        const uint32_t id = jetway.GetObjectId();
        // A zero id from DoorServedByAnother means no other jetway serves the door.
        if (const uint32_t other = FSProcess::DoorServedByAnother(door, id); other != 0) {
            LoopLog().warn("[JETWAY CONTROL SYSTEM] Door '%s' of the user aircraft is served by jetway [%u]: "
                           "jetway [%u] not docked",
                           door.c_str(), static_cast<unsigned>(other), static_cast<unsigned>(id));
            return false;
        }
    }
    return FSProcess::OperateJetwayForUser(jetway, door, false);
}

void OnJetwayPageAnswer(int32_t result)
{
    // The origin is read before the switch. Each action returns the user to the page it came from,
    // through the event that belongs to that origin.
    JetwayTextMenu& page = program::JetwayMenu();
    const JetwayMenuAnswer answer = page.HandleAnswer(result);
    const bool fromStandOps = page.IsFromStandOps();
    switch (answer.action) {
    case JetwayMenuAction::None: break;
    case JetwayMenuAction::ShowAgain:
        Sim().TransmitEventWithDataLowPriority(fromStandOps ? EventShowJetwayMenuStandOps : EventShowJetwayMenu, 0);
        break;
    case JetwayMenuAction::Back:
        if (fromStandOps) Reshow(EventShowStandsMenu, true);
        else Reshow(EventShowMainMenu, false);
        break;
    case JetwayMenuAction::OperateDoor:
        // A page whose jetway has gone (the list was rebuilt since) shows the main menu, and only it: the
        // stand operations page it came from is gone as well.
        if (SimObject* jetway = JetwayOfPage(page)) {
            OperateForUser(*jetway, answer.door);
            if (fromStandOps) Reshow(EventShowStandsMenu, true);
        } else {
            Reshow(EventShowMainMenu, false);
        }
        break;
    }
    if (!page.IsAnswered()) return;
    Sleep(kAnswerPauseMs);
    page.SetDisplayed(false);
}

void OnStandOpsPageAnswer(int32_t result)
{
    program::Components& parts = Parts();
    StandFacilitiesTextMenu& menu = program::StandOpsMenu();
    // Without the active list or the VDGS handler, the answer is dropped and the displayed flag
    // stays as it is.
    if (!Active() || !parts.vdgsHandler) return;
    const StandOpsAnswer answer = menu.HandleAnswer(result, *Active(), *parts.vdgsHandler);
    // The stands menu is redrawn after an action unless that action ends the page or hands over to
    // another menu: none, deselect and the jetway page.
    bool reshow = true;
    switch (answer.action) {
    case StandOpsAction::None: reshow = false; break;
    case StandOpsAction::ShowAgain: break;
    case StandOpsAction::DeselectStand:
        FSProcess::DeselectStand(true);
        reshow = false;
        break;
    case StandOpsAction::SelectOtherStand:
        // The selection is kept and category mode is set, so the stands menu redrawn below opens
        // on its category page.
        program::StandMenu().BackupSelection();
        program::StandMenu().SetMode(StandTextMenu::kModeCategory);
        break;
    case StandOpsAction::AutoDock: FSProcess::DockUserJetways(0); break;
    case StandOpsAction::AutoUndock: FSProcess::UndockUserJetways(0); break;
    case StandOpsAction::OpenJetwayMenu:
        Sim().TransmitEventWithDataLowPriority(EventShowJetwayMenuStandOps, 0);
        reshow = false;
        break;
    case StandOpsAction::OperateJetway:
        if (answer.object) OperateForUser(*answer.object, answer.door);
        break;
    case StandOpsAction::ActivateGuidance:
        if (answer.object) {
            // Makes the selected stand current, switches the object to model 1 and re-injects it.
            // Deactivation mirrors this, with standby and model 0, and then clears the active
            // guidance.
            parts.vdgsHandler->SetCurrentStand(program::StandMenu().GetSelectedStand());
            answer.object->SelectModel(1);
            FSProcess::InjectSimObject(answer.object, "VDGS Manual Activation");
        }
        break;
    case StandOpsAction::DeactivateGuidance:
        if (answer.object) {
            if (SimObjectModel* model = answer.object->GetCurrentModel()) model->GetVDGS()->SetStateStandby();
            answer.object->SelectModel(0);
            FSProcess::InjectSimObject(answer.object, "VDGS Manual De-Activation");
            parts.vdgsHandler->ClearActiveVDGS();
        }
        break;
    }
    if (reshow) Reshow(EventShowStandsMenu, true);
    if (!menu.IsAnswered()) return;
    Sleep(kAnswerPauseMs);
    menu.SetDisplayed(false);
}

}  // namespace

namespace FSProcess {

// Acts as a toggle. When neither the main menu nor stand operations is displayed, it builds and
// shows the main menu. When either one is displayed, it closes the displayed one(s) instead. The
// text is reset in both cases.
void ShowMainTextMenu()
{
    if (ShowPending(program::TriggerMenu())) return;
    Sleep(kMenuPauseMs);
    const int32_t request = Flags().lastMainMenuRequest;
    ResetMainMenuText(request);
    TriggerObjectTextMenu& menu = program::TriggerMenu();
    StandFacilitiesTextMenu& standOps = program::StandOpsMenu();
    if (!menu.IsDisplayed() && !standOps.IsDisplayed()) {
        // Nothing is shown while the stands menu is up, or when the build returns false: no list
        // or user, or stand operations shown in its place.
        if (!program::StandMenu().IsDisplayed() && BuildTriggerObjectMenu(request)) Show(menu, EventMainMenuResult);
        return;
    }
    if (menu.IsDisplayed()) {
        Sim().CloseTextMenu(EventMainMenuResult);
        menu.SetDisplayed(false);
    }
    if (standOps.IsDisplayed()) {
        Sim().CloseTextMenu(EventStandOpsPageResult);
        standOps.SetDisplayed(false);
    }
}

bool BuildTriggerObjectMenu(int32_t request)
{
    TriggerObjectTextMenu& menu = program::TriggerMenu();
    SimObjectList* active = Active();
    UserAircraft* user = User();
    // The added count and items are cleared before the null check, so a failed build leaves an
    // empty list.
    menu.ResetAddedCount();
    menu.ClearItems();
    if (!active || !user) return false;
    active->SortByDistance();

    int32_t head = 0;
    StandTextMenu& stands = program::StandMenu();
    // "NONE" is FindNearestAirport's no-airport result. With an airport, the stand command becomes
    // the single fixed head line. Setting the parking brake then auto-selects the user's stand
    // once, if none is selected yet.
    if (FindNearestAirport() != "NONE") {
        if (user->IsParkingBrakeSet() && !stands.IsStandSelected()) SelectUserAircraftStand(*user, true);
        menu.AddCommandItem(TriggerMenuStand, &stands);
        head = 1;
    }
    const std::vector<CandidateRecord>& candidates = active->GetNearbyCandidates();
    for (size_t record = 0; record < candidates.size(); ++record) {
        if (candidates[record].indices.empty()) continue;
        const SimObject* object = active->At(candidates[record].indices.front());
        // Only records whose first object belongs to the requested command, as the second value of
        // its stand membership, are listed.
        if (!object || object->GetStandMembership().second != request) continue;
        const double distance = GeoMath::HaversineDistance(user->GetLatitude(), user->GetLongitude(),
                                                           object->GetLatitude(), object->GetLongitude());
        // The negated test also drops a NaN distance, unless the object ignores the radius. The
        // range is compared as truncated whole metres.
        if (!(distance <= static_cast<int32_t>(program::TriggerRange())) && !IgnoresRadius(*object)) continue;
        AddObjectItems(menu, *object, static_cast<int32_t>(record));
    }
    const std::string noneText = NoneText();

    if (menu.GetItemCount() == 0) {
        program::State& flags = Flags();
        std::vector<int32_t> tries;
        // With nothing to list, fallbacks are tried in order: -1 unless it was the request, then
        // each other flagged command. For example, request 2 with commands 0 and 3 flagged tries
        // -1, 0, 3. The flag is set before FindNearestAirport because that function filters by it,
        // and it is restored when no airport is found.
        if (request != -1) tries.push_back(-1);
        const CustomCommandList* commands = Parts().customCommands.get();
        for (size_t n = 0; commands && n < commands->size(); ++n)
            if (static_cast<int32_t>(n) != request && IsFlaggedCommand(n)) tries.push_back(static_cast<int32_t>(n));
        for (int32_t other : tries) {
            flags.lastMainMenuRequest = other;
            if (FindNearestAirport() != "NONE") {
                ResetMainMenuText(other);
                return BuildTriggerObjectMenu(other);
            }
            flags.lastMainMenuRequest = request;
        }
        // When no fallback finds an airport, a page with only the none text is still shown.
        menu.BuildPage(noneText, 0, 0);
        return true;
    }
    // When the stand command is the only line and a stand is already selected, stand operations
    // open directly. False keeps the caller from also showing this menu.
    if (menu.GetItemCount() == 1 && menu.GetItems().front().kind == TriggerMenuStand && stands.IsStandSelected()) {
        ShowStandOperationsMenu();
        return false;
    }
    // head is the number of fixed lines at the top: 1 with the stand command, else 0.
    menu.BuildPage(noneText, head, 0);
    return true;
}

std::string FindNearestAirport()
{
    SimObjectList* active = Active();
    UserAircraft* user = User();
    if (!active || !user) return "NONE";
    program::NearestByKey airports;
    for (const CandidateRecord& candidate : active->GetNearbyCandidates()) {
        if (candidate.indices.empty()) continue;
        const SimObject* object = active->At(candidate.indices.front());
        // Filters by Flags().lastMainMenuRequest rather than by a parameter, which is why the
        // fallback loop sets that flag first.
        if (!object || object->GetStandMembership().second != Flags().lastMainMenuRequest) continue;
        const double distance = GeoMath::HaversineDistance(user->GetLatitude(), user->GetLongitude(),
                                                           object->GetLatitude(), object->GetLongitude());
        if (!(distance < program::kStandSearchMetres)) continue;
        const std::string code = object->GetStandData().GetAirportIcao();
        // Only jetways and VDGS in the simulation count. An object with both features is recorded
        // twice under the same code.
        if (object->HasObjectFeature(FeatureJetway) && object->IsInSimulation()) airports.Record(code, distance);
        if (object->HasObjectFeature(FeatureVDGS) && object->IsInSimulation()) airports.Record(code, distance);
    }
    // The nearest recorded code within the search distance, or "NONE" when nothing was recorded.
    return airports.Nearest(program::kStandSearchMetres).value_or("NONE");
}

void ShowStandOperationsMenu()
{
    if (ShowPending(program::StandOpsMenu())) return;
    Sleep(kMenuPauseMs);
    program::Components& parts = Parts();
    // A missing handler or active list returns without showing, after the pause.
    if (!parts.jetwayHandler || !parts.vdgsHandler || !Active()) return;
    // Jetway and guidance information is looked up by the selected stand's airport, gate name and
    // parking number.
    const StandData stand = program::StandMenu().GetSelectedStand();
    const StandJetwayInfo jetways = parts.jetwayHandler->GetStandJetwayInfo(
        stand.GetAirportIcao(), stand.GetGateName(), static_cast<uint32_t>(stand.GetParkingNumber()));
    const auto vdgs =
        parts.vdgsHandler->FindStandVDGS(stand.GetAirportIcao(), stand.GetGateName(), stand.GetParkingNumber());
    StandFacilitiesTextMenu& menu = program::StandOpsMenu();
    menu.Build(stand, *Active(), Flags().lastMainMenuRequest, jetways, vdgs, *parts.vdgsHandler, *parts.jetwayHandler);
    Show(menu, EventStandOpsPageResult);
}

void ShowStandsMenu()
{
    if (ShowPending(program::StandMenu())) return;
    Sleep(kMenuPauseMs);
    program::Components& parts = Parts();
    if (!parts.jetwayHandler || !parts.vdgsHandler) return;
    StandTextMenu& menu = program::StandMenu();
    menu.Build(FindNearestAirport(), *parts.jetwayHandler, *parts.vdgsHandler);
    Show(menu, EventStandPageResult);
}

void ShowJetwayMenu(bool fromStandOperations)
{
    if (ShowPending(program::JetwayMenu())) return;
    Sleep(kMenuPauseMs);
    JetwayTextMenu& page = program::JetwayMenu();
    TriggerObjectTextMenu& chooser =
        fromStandOperations ? static_cast<TriggerObjectTextMenu&>(program::StandOpsMenu()) : program::TriggerMenu();
    // The origin is stored on the page, so that the answer handler and JetwayOfPage read the same
    // chooser.
    page.SetFromStandOps(fromStandOperations);
    size_t count = 0;
    SimObject* object = FirstObjectOf(chooser.GetSelectedItem().entryIndex, &count);
    // More than one object in the record lets the page know that it acts for a group. With no
    // object, the page is shown with whatever it already holds.
    if (object) page.Build(object, count > 1, User());
    Show(page, EventJetwayPageResult);
}

void ShowSubMenu()
{
    if (ShowPending(program::AnimationMenu())) return;
    Sleep(kMenuPauseMs);
    VarDrivenAnimationSubMenu& page = program::AnimationMenu();
    size_t count = 0;
    SimObject* object = FirstObjectOf(program::TriggerMenu().GetSelectedItem().entryIndex, &count);
    if (object) page.Build(object, count > 1);
    Show(page, EventAnimationPageResult);
}

void OnMenuResult(DWORD event, DWORD data)
{
    // The data is reinterpreted as signed, so 0xFFFFFFFF becomes -1.
    const auto result = static_cast<int32_t>(data);
    switch (event) {
    case EventMainMenuResult: {
        TriggerObjectTextMenu& menu = program::TriggerMenu();
        // Only the main menu passes through its own OnMenuResult and waits for IsAnswered. The
        // other pages take the raw result directly.
        menu.OnMenuResult(result);
        if (menu.IsAnswered()) OnMainMenuAnswer();
        break;
    }
    case EventAnimationPageResult: OnAnimationPageAnswer(result); break;
    case EventJetwayPageResult: OnJetwayPageAnswer(result); break;
    case EventStandPageResult: OnStandPageAnswer(result); break;
    case EventStandOpsPageResult: OnStandOpsPageAnswer(result); break;
    default: break;
    }
}

}  // namespace FSProcess
