// Stand selection and the docking guidance driver: the stand's guidance display switched on and off, its
// jetways put into or out of the simulation, the stand forgotten when the user aircraft leaves it, the
// six-times-a-second guidance, and gate numbers.
#include "app/FSProcess.h"

#include "app/HandlerSupport.h"
#include "app/Program.h"
#include "aircraft/AircraftConfigData.h"
#include "guidance/GateNumberBox.h"
#include "guidance/StandFacilitiesTextMenu.h"
#include "guidance/StandTextMenu.h"
#include "guidance/VDGSHandler.h"
#include "jetway/JetwayHandler.h"
#include "jetway/LinkedSimObjectHandler.h"
#include "objects/Jetway.h"
#include "objects/SimObjectList.h"

#include <log4cpp/Category.hh>

#include <map>
#include <memory>

using namespace velk_ids;
using program::Flags;
using program::LoopLog;
using program::Parts;
using program::Sim;
using program::SoundJetway;
using program::User;

namespace {

// Seconds a stand selection message stays on screen; the notice that AI took the selected stand
// uses it too.
constexpr double kSelectionMessageSeconds = 6.0;
constexpr double kDeselectionMessageSeconds = 2.0;
// Jetway record types for which IsNoseDoorStand answers true; any other type value makes the stand
// count as not a nose-door stand.
constexpr int32_t kJetwayTypeN = 2;
constexpr int32_t kJetwayTypeT = 3;

// A guidance display of the active list as the VDGS handler sees it. The object lives in the active list;
// the displays are dropped together with the handler's stand map whenever the list is rebuilt.
class SimObjectVdgsDisplay : public VDGSDisplayObject {
public:
    // Only a reference is kept, so every getter reads the object's current position, stand data
    // and model at the moment it is asked.
    explicit SimObjectVdgsDisplay(SimObject& object) : object_(object) {}
    const StandData& GetStandData() const override { return object_.GetStandData(); }
    uint32_t GetObjectId() const override { return object_.GetObjectId(); }
    double GetLatitude() const override { return object_.GetLatitude(); }
    double GetLongitude() const override { return object_.GetLongitude(); }
    double GetHeading() const override { return object_.GetHeading(); }
    // The VDGS belongs to the object's current model, so after SwitchModel the display hands out
    // the new model's VDGS; null when no model is current.
    VDGS* GetCurrentVDGS() override
    {
        SimObjectModel* model = object_.GetCurrentModel();
        return model ? model->GetVDGS() : nullptr;
    }
    SimObject& Object() { return object_; }

private:
    SimObject& object_;
};

// Function-local static map from object address to its display; RegisterVdgsDisplay fills it and
// ResetVdgsDisplays empties it. Each display sits behind a unique_ptr, so its address stays fixed
// while the map changes, which the pointer comparison in ActiveVdgsObject relies on.
std::map<const SimObject*, std::unique_ptr<SimObjectVdgsDisplay>>& Displays()
{
    static std::map<const SimObject*, std::unique_ptr<SimObjectVdgsDisplay>> displays;
    return displays;
}

// The active guidance display's object; null when none is active.
SimObject* ActiveVdgsObject()
{
    VDGSHandler* handler = Parts().vdgsHandler.get();
    if (!handler || !handler->GetActiveVDGS()) return nullptr;
    // The handler only gives back a display pointer, so the map is searched for it to reach the
    // wrapped object; a display the map no longer holds yields null.
    for (auto& entry : Displays())
        if (entry.second.get() == handler->GetActiveVDGS()) return &entry.second->Object();
    return nullptr;
}

// SelectModel changes only the local object; injecting it again carries the change into the
// simulator. In this file model 0 is the switched-off display and model 1 the activated one.
void SwitchModel(SimObject& object, int32_t model, const char* reason)
{
    object.SelectModel(model);
    FSProcess::InjectSimObject(&object, reason);
}

// Switches the active display off and forgets it.
void SwitchActiveVdgsOff(const char* reason)
{
    SimObject* object = ActiveVdgsObject();
    if (!object) return;
    // Standby before the model switch, so a display chosen again later starts its guidance afresh;
    // skipped when the object has no current model.
    if (SimObjectModel* model = object->GetCurrentModel()) model->GetVDGS()->SetStateStandby();
    SwitchModel(*object, 0, reason);
    // Cleared last: ActiveVdgsObject above needs the handler's active display to find the object
    // at all.
    Parts().vdgsHandler->ClearActiveVDGS();
}

// Empty when there is no jetway handler or the stand is not set, so callers simply loop over
// nothing.
std::vector<SimObject*> StandJetways(const StandData& stand)
{
    const JetwayHandler* handler = Parts().jetwayHandler.get();
    if (!handler || !stand.IsSet()) return {};
    return handler->GetStandJetways(stand.GetAirportIcao(), stand.GetGateName(),
                                    static_cast<uint32_t>(stand.GetParkingNumber()), false);
}

// A stand whose single jetway docks at the nose door: the guidance aims at door "1L".
bool IsNoseDoorStand(const StandData& stand)
{
    const std::vector<SimObject*> jetways = StandJetways(stand);
    // Only a stand with exactly one jetway qualifies. The jetway is found again in the active list
    // by its id so that the record of its current model is read.
    if (jetways.size() != 1 || !jetways.front() || !Parts().activeObjects) return false;
    SimObject* object = Parts().activeObjects->FindByObjectId(jetways.front()->GetObjectId());
    if (!object || !object->GetCurrentModel()) return false;
    const int32_t type = static_cast<int32_t>(object->GetCurrentModel()->GetJetway()->GetRecord().JetwayType);
    return type == kJetwayTypeN || type == kJetwayTypeT;
}

bool StandOpsMenuDisplayed()
{
    return program::StandOpsMenu().IsDisplayed();
}

// Does nothing when the menu is not shown; otherwise closes the simulator's text menu and clears
// the displayed flag, so StandOpsMenuDisplayed agrees afterwards.
void StandOpsMenuClose()
{
    if (!StandOpsMenuDisplayed()) return;
    Sim().CloseTextMenu(EventStandOpsPageResult);
    program::StandOpsMenu().SetDisplayed(false);
}

}  // namespace

namespace FSProcess {

// A display is made once per object and then reused, so the handler is given the same pointer
// however often the object registers. A null object or a missing handler leaves everything
// unchanged.
void RegisterVdgsDisplay(SimObject* object)
{
    VDGSHandler* handler = Parts().vdgsHandler.get();
    if (!object || !handler) return;
    std::unique_ptr<SimObjectVdgsDisplay>& display = Displays()[object];
    if (!display) display = std::make_unique<SimObjectVdgsDisplay>(*object);
    handler->RegisterVDGS(display.get());
}

void ForgetActiveVdgs(const SimObject* object)
{
    // Clears the handler's active display only when it wraps this object; any other object leaves
    // the active display alone.
    if (object && ActiveVdgsObject() == object) Parts().vdgsHandler->ClearActiveVDGS();
}

void ResetVdgsDisplays()
{
    // Handler first, then the map: the handler must not keep pointers to the displays that
    // clearing the map destroys.
    if (Parts().vdgsHandler) Parts().vdgsHandler->Reset();
    Displays().clear();
}

// Returns true, showing only the message, when the stand chosen is the same as before. Otherwise
// the old display goes to standby and model 0, the previous stand's jetways are put out of the
// simulation, the handler takes the new stand, its display (if any) gets model 1, the new stand's
// jetways are put in, and false is returned.
bool ActivateStandVdgs(bool showMessage)
{
    StandTextMenu& menu = program::StandMenu();
    menu.SetMode(StandTextMenu::kModeSelected);
    menu.ResetPage();
    const StandData selected = menu.GetSelectedStand();
    std::string message = selected.Describe();
    if (menu.IsSameAsPrevious()) {
        if (showMessage) Sim().PrintMessageFor(message, kSelectionMessageSeconds);
        return true;
    }
    if (SimObject* active = ActiveVdgsObject()) {
        // The old display's guidance ends with its switched-on model: chosen again, it starts from standby.
        if (SimObjectModel* model = active->GetCurrentModel()) model->GetVDGS()->SetStateStandby();
        SwitchModel(*active, 0, "VDGS De-Activation due to new Stand selection");
    }
    ResetStandJetways(false, menu.GetPreviousStand());

    if (VDGSHandler* handler = Parts().vdgsHandler.get()) {
        handler->SetCurrentStand(selected);
        // After SetCurrentStand the active display, if there is one, is the new stand's; a stand
        // without a display leaves the message without the activation line.
        if (SimObject* display = ActiveVdgsObject()) {
            display->SelectModel(1);
            message += "\nA-VDGS is activated...";
            InjectSimObject(display, "VDGS Activation");
        }
    }
    // The new stand's jetways are handled after the previous stand's, so a jetway shared by both
    // stands ends up active.
    ResetStandJetways(true, selected);
    if (showMessage) Sim().PrintMessageFor(message, kSelectionMessageSeconds);
    return false;
}

void DeselectStand(bool showMessage)
{
    UserAircraft* user = User();
    // With the stored position gone, CheckUserLeftStand cannot trigger a second deselection.
    if (user) user->ResetStoredPosition();
    SwitchActiveVdgsOff("VDGS De-Activation due to Deselection of Stand");
    StandTextMenu& menu = program::StandMenu();
    ResetStandJetways(false, menu.GetSelectedStand());
    // The jetways put back at rest let their doors go; one still moving keeps its door until its job ends,
    // and one that stays docked (it kept the model that moves) keeps it too.
    if (user) {
        for (const auto& [door, exit] : user->GetExits()) {
            const int32_t id = exit.GetJetwayId();
            // An exit with an id of 0 or less has no jetway; -1 is written for each door that is
            // released.
            SimObject* object = id > 0 ? program::FindJetwayObject(static_cast<uint32_t>(id)) : nullptr;
            const Jetway* jetway = object ? program::CurrentJetway(*object) : nullptr;
            if (!jetway || (!jetway->IsMoving() && !jetway->IsDocked())) user->AssignJetwayToExit(door, -1);
        }
    }
    // Reset comes after ResetStandJetways and the exit loop, which still need the selected stand.
    menu.Reset();
    menu.SetMode(StandTextMenu::kModeCategory);
    if (showMessage) Sim().PrintMessageFor("[VELK] Stand deselected!", kDeselectionMessageSeconds);
}

void OnStandOccupiedByAi(const StandData& stand)
{
    StandTextMenu& menu = program::StandMenu();
    // Acts only when the stand AI took is the selected one. Unlike DeselectStand it touches
    // neither the jetways nor the user's exits, and it reopens the stands menu so another stand
    // can be picked.
    if (!menu.IsStandSelected() || !menu.IsSelectedStand(stand)) return;
    SwitchActiveVdgsOff("VDGS De-Activation due to Deselection of Stand");
    menu.Reset();
    menu.SetMode(StandTextMenu::kModeCategory);
    ReopenStandsMenu();
    Sim().PrintMessageFor("[VELK] Your selected Stand has just been occupied by AI. Select another one...",
                          kSelectionMessageSeconds);
}

// A moving jetway has its sound stopped and an abort event sent, then is skipped, so it is neither
// activated nor deactivated. A docked jetway with a single model is written back to its rest pose,
// its linked parts moved and its docked flag cleared before SetStandJetwaysActive.
void ResetStandJetways(bool activate, const StandData& stand)
{
    SimObjectList* active = Parts().activeObjects.get();
    if (!active) return;
    // The ids first: switching a jetway's model may re-create it under a new id.
    std::vector<uint32_t> ids;
    for (SimObject* jetway : StandJetways(stand))
        if (jetway && jetway->GetObjectId() != 0) ids.push_back(jetway->GetObjectId());
    for (uint32_t id : ids) {
        SimObject* object = active->FindByObjectId(id);
        if (!object || !object->GetCurrentModel()) continue;
        Jetway& jetway = *object->GetCurrentModel()->GetJetway();
        if (jetway.IsMoving()) {
            if (Jetway* sound = SoundJetway(*object)) sound->StopSound();
            Sim().TransmitEventWithData(EventJetwayAbort, id);
            continue;
        }
        if (!object->HasMultipleModels() && jetway.IsDocked()) {
            program::WriteRestPose(*object, jetway);
            if (Parts().linkedObjectHandler) Parts().linkedObjectHandler->MoveParts(object);
            object->GetModel(0)->GetJetway()->SetDocked(false);
        }
        SetStandJetwaysActive(activate, object);
    }
}

void CheckUserLeftStand()
{
    UserAircraft* user = User();
    // Fires only when the aircraft has a stored position and has left it; DeselectStand clears
    // that position, so it fires once per departure.
    if (!user || !user->HasStoredPosition() || !user->HasLeftStoredPosition()) return;
    if (!program::StandMenu().IsStandSelected()) return;
    DeselectStand(false);
    StandOpsMenuClose();
}

void UpdateVdgsGuidance()
{
    VDGSHandler* handler = Parts().vdgsHandler.get();
    UserAircraft* user = User();
    if (!handler || !user || !handler->GetActiveVDGS()) return;
    SimObject* display = ActiveVdgsObject();
    // An empty type is passed when there is no aircraft configuration.
    const std::string type = Parts().aircraftConfig ? Parts().aircraftConfig->GetICAOType() : std::string();
    const VDGSGuidanceOutcome outcome =
        handler->StepGuidance(*user, type, IsNoseDoorStand(program::StandMenu().GetSelectedStand()));
    // When guidance ends the display goes to model 0 and is forgotten; an open stand operations
    // menu is shown again so it follows the change.
    if (outcome.ended) {
        if (display) SwitchModel(*display, 0, "VDGS De-Activation");
        handler->ClearActiveVDGS();
        if (StandOpsMenuDisplayed()) ShowStandOperationsMenu();
        return;
    }
    // The record is sent only when the step asks for it and names a display; the display's object
    // id tells the simulator which object it is for.
    if (outcome.writeRecord && outcome.display) {
        const VdgsDisplayRecord record = outcome.record.ToArray();
        Sim().SetVdgsDisplay(outcome.display->GetObjectId(), &record);
    }
}

}  // namespace FSProcess
