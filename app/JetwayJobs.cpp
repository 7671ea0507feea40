// Jetway jobs for the user aircraft: the stand the aircraft stands at, docking and undocking by the
// aircraft's state or a menu choice, and the module's reports of jobs that moved or finished. Also the
// four-second checks, the aircraft variables and the loaded aircraft's configuration.
#include "app/FSProcess.h"

#include "app/HandlerSupport.h"
#include "app/Program.h"
#include "app/Settings.h"
#include "aircraft/AircraftConfigData.h"
#include "aircraft/AircraftParameters.h"
#include "foundation/GeoMath.h"
#include "foundation/StringUtils.h"
#include "guidance/StandFacilitiesTextMenu.h"
#include "guidance/StandTextMenu.h"
#include "guidance/VDGSHandler.h"
#include "jetway/AIMonitor.h"
#include "jetway/JetwayControl.h"
#include "jetway/JetwayHandler.h"
#include "jetway/LinkedSimObjectHandler.h"
#include "jetway/core/JetwayCodec.h"
#include "link/ApiCodec.h"
#include "objects/Jetway.h"
#include "objects/SimObjectList.h"

#include <log4cpp/Category.hh>

#include <algorithm>
#include <cstring>
#include <optional>
#include <set>
#include <utility>
#include <vector>

using namespace velk_ids;
using program::CurrentJetway;
using program::DropFromAiJobs;
using program::FindActiveObject;
using program::FindJetwayObject;
using program::Flags;
using program::IsDebugMode;
using program::LoopLog;
using program::Parts;
using program::Sim;
using program::SoundJetway;
using program::User;

namespace {

constexpr double kAiScanCeilingFeet = 18000.0;
constexpr double kRollingKnots = 0.1;
constexpr double kDockedStandRadius = 24.0;
// How the docking lines name the user aircraft, and their tag.
constexpr const char* kUserTag = "[JETWAY CONTROL SYSTEM]";
constexpr const char* kUserAircraft = "the user aircraft";
// A parked aircraft found this close to where it last stood parked stands in the same parking (metres).
constexpr double kSameParkingMetres = 2.0;

void ShowStandsMenuAgain()
{
    Sim().TransmitEventWithDataLowPriority(EventShowStandsMenu, static_cast<DWORD>(Flags().lastMainMenuRequest));
}

// The client that started the jetway's job hears how it ended: the status in the answer area, then the
// answer event (the id and status in its data when an AI aircraft occupies the jetway's stand).
void AnswerJobClient(uint32_t id, uint32_t status, const SimObject* object)
{
    api_wire::Area answer{};
    api_wire::EncodeTriggerStatus(api_wire::StatusAnswer{id, status, api_wire::kVersion}, answer);
    Sim().SendApiDataOut(answer);
    const bool aiOccupant = object && object->GetStandData().IsOccupiedByAI();
    Sim().TransmitEventWithData(EventJetwayTriggerStatus, aiOccupant ? id * 10 + status : 0);
}

// The module's record of a finished job goes into the jetway, unless it names another jetway (or none: an
// area never written): then the jetway keeps its own record, still, at the other end of its path.
void TakeReport(Jetway& jetway, JetwayData& received, bool mismatch)
{
    received.OutChannel = 0;
    if (!mismatch) {
        jetway.SetJetwayData(received);
        return;
    }
    jetway.SetMoving(false);
    jetway.SetDocked(!jetway.IsDocked());
    jetway.SetAbortRequested(false);
}

// A job taken out of the queue before it started, or ended where the jetway stood, gives the user
// aircraft's door back as it was: a docking frees the door it took, an undocking serves its door again
// (when no other jetway took it meanwhile). The first job of the queue runs already: its door is the one it
// moves to or from.
void GiveWaitingDoorBack(const JetwayHandler& handler, uint32_t id)
{
    UserAircraft* user = User();
    if (!user || handler.IsRegistered(id)) return;
    SimObject* object = FindJetwayObject(id);
    const Jetway* jetway = object ? CurrentJetway(*object) : nullptr;
    if (!jetway) return;
    const std::string door = handler.JobDoor(id);
    if (!jetway->IsDocked()) user->ReleaseJetway(static_cast<int32_t>(id));
    else if (!door.empty() && user->GetExit(door).GetJetwayId() == -1 &&
             user->GetExitNameOfJetway(static_cast<int32_t>(id)).empty())
        user->AssignJetwayToExit(door, static_cast<int32_t>(id));
}

// The automatic docking or undocking ends with the last job of its queue, however that job ended.
void EndAutoDockWithTheQueue(const JetwayHandler& handler)
{
    StandFacilitiesTextMenu& standOps = program::StandOpsMenu();
    if (!handler.HasQueued() && standOps.GetAutoDockState() == StandFacilitiesTextMenu::kAutoDockRunning)
        standOps.SetAutoDockState(StandFacilitiesTextMenu::kAutoDockIdle);
}

// A finished job of a jetway that an API client registered: the answer goes back to the client.
void ReportApiJob(uint32_t id, JetwayData& received, bool aborted, bool mismatch)
{
    uint32_t status = 0;
    SimObject* object = FindJetwayObject(id);
    if (!object) {
        status = aborted ? api_wire::kTriggerAborted : api_wire::kTriggerGone;
    } else if (Jetway* jetway = CurrentJetway(*object); jetway && aborted) {
        program::StopAtRest(*object, *jetway);
        status = api_wire::kTriggerAborted;
    } else if (jetway) {
        TakeReport(*jetway, received, mismatch);
        if (Jetway* sound = SoundJetway(*object)) sound->StopSound();
        status = jetway->IsDocked() ? api_wire::kTriggerDocked : api_wire::kTriggerUndocked;
    }
    // A job that ended undocked (an undocking, or a docking stopped on its way) serves no door of the user
    // aircraft, nor does a jetway that is gone; one that ended docked (a report of before, an undocking the
    // module refused) serves its door again.
    const Jetway* ended = object ? CurrentJetway(*object) : nullptr;
    if (UserAircraft* user = User(); user && (!ended || !ended->IsDocked()))
        user->ReleaseJetway(static_cast<int32_t>(id));
    else if (const JetwayHandler* handler = Parts().jetwayHandler.get())
        GiveWaitingDoorBack(*handler, id);
    // Also when a client's job took the place of the automatic docking's waiting one.
    if (const JetwayHandler* handler = Parts().jetwayHandler.get()) EndAutoDockWithTheQueue(*handler);
    AnswerJobClient(id, status, object);
}

// An AI job's jetway whose aircraft left: the stand is free again and the jetway goes back to its static
// model.
void ReleaseAiStand(SimObject& object, const char* logLine, const char* reason)
{
    StandData& stand = object.GetStandData();
    stand.SetOccupiedByAI(false);
    stand.SetOccupantId(0);
    FSProcess::ReopenStandsMenu();
    if (!object.HasMultipleModels()) return;
    LoopLog().info("%s", logLine);
    object.SelectModel(0);
    FSProcess::InjectSimObject(&object, reason);
}

// A finished job of one of the program's own jetways.
void ReportInternalJob(SimObject* object, JetwayData& received, bool aborted, bool mismatch, bool aiJob)
{
    if (aborted) {
        received.AbortRequested = false;
        received.Moving = false;
    }
    if (!object) return;
    Jetway* jetway = CurrentJetway(*object);
    if (!jetway) return;
    const JetwayData present = jetway->GetRecord();
    TakeReport(*jetway, received, mismatch);
    if (mismatch && Parts().linkedObjectHandler) Parts().linkedObjectHandler->OnPartCreated(object, present);
    if (Jetway* sound = SoundJetway(*object)) sound->StopSound();

    const JetwayHandler* handler = Parts().jetwayHandler.get();
    if (handler && !aiJob) EndAutoDockWithTheQueue(*handler);
    if (!aiJob) {
        // A job that ended undocked (an undocking, or a docking stopped on its way) serves no door; one that
        // ended docked (a report of before, an undocking the module refused) serves its door again.
        if (handler) GiveWaitingDoorBack(*handler, object->GetObjectId());
        return;
    }
    if (!jetway->IsDocked()) {
        if (jetway->IsMoving()) LoopLog().warn("[JETWAY CONTROL SYSTEM:AI] Danger! Mismatch in Object IDs due to client data invalidation!!!");
        ReleaseAiStand(*object,
                       "[JETWAY CONTROL SYSTEM:AI] Jetway undocked but AI pushed back or vanished during movement! "
                       "Trying to swap to static mode",
                       "Active undocked Jetway Removal due to AI Object removed");
        return;
    }
    AIMonitor* monitor = Parts().aiMonitor.get();
    const uint32_t occupant = object->GetStandData().GetOccupantId();
    if (monitor && (occupant == 0 || !monitor->FindAIObject(static_cast<int32_t>(occupant)))) {
        if (jetway->IsMoving())
            LoopLog().warn("[JETWAY CONTROL SYSTEM:AI] Danger! Jetway is moving?! Mismatch in Object IDs due to client data "
                           "invalidation!!!");
        ReleaseAiStand(*object,
                       "[JETWAY CONTROL SYSTEM:AI] Jetway docked but AI pushed back or vanished during movement! "
                       "Trying to swap to static model.",
                       "Active docked Jetway Removal due to AI Object removal");
    }
}

// The parked user aircraft for which the stand search found no stand: one INFO line per parking says where
// the search looked. A parking ends when the aircraft moves (or leaves the ground).
void SayNoStandFound(const UserAircraft& user)
{
    std::optional<std::pair<double, double>>& said = Flags().standlessParking;
    if (said && GeoMath::FlatEarthDistance(said->first, said->second, user.GetLatitude(), user.GetLongitude()) <=
                    kSameParkingMetres)
        return;
    // A jetway was found whose stand could not be chosen (its names hold a ":"): the line would not be true.
    program::Components& parts = Parts();
    if (!parts.jetwayHandler || !parts.activeObjects) return;
    for (const SimObject* jetway : parts.jetwayHandler->FindJetwaysNear(
             *parts.activeObjects, user.GetLatitude(), user.GetLongitude(), user.GetHeadingRadians(), false))
        if (jetway && jetway->GetStandMembership().second == Flags().lastMainMenuRequest) return;
    said.emplace(user.GetLatitude(), user.GetLongitude());
    LoopLog().info("%s No stand found for the parked user aircraft: the stand search found no jetway of any stand "
                   "within %.0f m of the aircraft, on its left between %.1f and %.0f degrees off its nose (a "
                   "relative bearing between %.0f and %.1f degrees; within %.0f degrees of the nose the jetway must "
                   "also face the aircraft). Nothing docks.",
                   kUserTag, JetwayHandler::kNearRadius, 360.0 - JetwayHandler::kSectorToDeg,
                   360.0 - JetwayHandler::kSectorFromDeg, JetwayHandler::kSectorFromDeg, JetwayHandler::kSectorToDeg,
                   360.0 - JetwayHandler::kFacingFromDeg);
}

// Whether the jetway is one of the user's stand: a placed jetway of the selected stand, or one that a client
// registered under it.
bool IsUserStandJetway(const JetwayHandler& handler, uint32_t id)
{
    const StandTextMenu& menu = program::StandMenu();
    if (!menu.IsStandSelected() || id == 0) return false;
    const StandData stand = menu.GetSelectedStand();
    const auto number = static_cast<uint32_t>(stand.GetParkingNumber());
    for (const SimObject* object : handler.GetStandJetways(stand.GetAirportIcao(), stand.GetGateName(), number, true))
        if (object && object->GetObjectId() == id) return true;
    const auto registered = handler.GetExternalStandIndex().find(stand.GetStandKey());
    if (registered == handler.GetExternalStandIndex().end()) return false;
    const auto ids = registered->second.find(number);
    return ids != registered->second.end() && std::find(ids->second.begin(), ids->second.end(), id) != ids->second.end();
}

// Whether an AI aircraft has taken the stand: one of its jetways is marked so.
bool TakenByAi(const JetwayHandler& handler, const StandData& stand)
{
    for (const SimObject* jetway : handler.GetStandJetways(stand.GetAirportIcao(), stand.GetGateName(),
                                                           static_cast<uint32_t>(stand.GetParkingNumber()), false))
        if (jetway && jetway->GetStandData().IsOccupiedByAI()) return true;
    return false;
}

// Whether a job of the user's stand runs or waits in the queue (the menu's, a client's, the state check's
// own): the check of the aircraft's state acts on where those jobs leave the jetways, not half-way. Jobs
// elsewhere (another stand's, an AI aircraft's) do not hold it.
bool UserStandJobsUnderWay()
{
    const JetwayHandler* handler = Parts().jetwayHandler.get();
    if (!handler) return false;
    for (uint32_t id : handler->GetPendingDoors())
        if (IsUserStandJetway(*handler, id)) return true;
    for (const auto& [id, jetway] : handler->GetJobs())
        if (IsUserStandJetway(*handler, id)) return true;
    return false;
}

// After a job's end the queue goes on: the first waiting job starts when none of the queue runs.
void StartNextWaitingJob()
{
    const JetwayHandler* handler = Parts().jetwayHandler.get();
    const uint32_t next = handler ? handler->FrontPendingDoor() : 0;
    if (next != 0 && !handler->IsRegistered(next)) FSProcess::TriggerJetway(jetway_control::kSourceMenu);
}

// The AI aircraft are forgotten by a reset of the module: the jetways that served them or moved for them
// stand at rest, serve no door of the user aircraft, and their stands are free, so that a later scan docks a
// parked aircraft again. Until that scan the user aircraft's stand is not chosen there.
void RestAiJetways(JetwayHandler& handler)
{
    if (AIMonitor* monitor = Parts().aiMonitor.get()) {
        monitor->Reset();
        monitor->ClearPending();
        monitor->ClearTrackedJobs();
    }
    std::vector<SimObject*> jetways;
    for (const auto& [key, numbers] : handler.GetStandList())
        for (const auto& [number, list] : numbers) jetways.insert(jetways.end(), list.begin(), list.end());
    for (uint32_t id : handler.ListExternalJetwayIds()) jetways.push_back(handler.FindJetway(id));
    bool freed = false;
    for (SimObject* object : jetways) {
        if (!object || !object->GetStandData().IsOccupiedByAI()) continue;
        if (Jetway* jetway = CurrentJetway(*object)) program::StopAtRest(*object, *jetway);
        if (UserAircraft* user = User()) user->ReleaseJetway(static_cast<int32_t>(object->GetObjectId()));
        Flags().aiWaitingStands.insert(program::StandKey(object->GetStandData()));
        object->GetStandData().SetOccupiedByAI(false);
        object->GetStandData().SetOccupantId(0);
        freed = true;
    }
    if (freed) FSProcess::ReopenStandsMenu();
}

}  // namespace

namespace FSProcess {

bool TriggerJetway(int32_t origin)
{
    JetwayControl* control = Parts().jetwayControl.get();
    return control && control->TriggerJetway(origin);
}

bool OperateJetwayForUser(SimObject& jetway, const std::string& door, bool queueOnly, uint32_t* failureMask)
{
    if (failureMask) *failureMask = 0;
    JetwayControl* control = Parts().jetwayControl.get();
    return control && control->OperateJetwayForUser(jetway, door, jetway_control::kSourceMenu, false, nullptr,
                                                    queueOnly, failureMask, DropWaitingJobs);
}

void On4SecEvent()
{
    program::Components& parts = Parts();
    UserAircraft* user = User();
    if (!user) return;
    const Settings* settings = parts.settings.get();
    if (user->GetAltitude() < kAiScanCeilingFeet && settings && settings->IsAiDetectionEnabled()) {
        if (parts.activeObjects->AllRequestedCreated()) {
            if (AIMonitor* monitor = parts.aiMonitor.get())
                LoopLog().debug("[AI DETECTION] N monitored AIObjects = %d, Primary/Chained Jobs:{%d/%d}, Tracked Jobs: {%d}",
                                static_cast<int>(monitor->GetMonitoredCount()),
                                static_cast<int>(monitor->GetTrackedJobCount()),
                                static_cast<int>(monitor->GetPrimaryJobCount()),
                                parts.jetwayHandler ? static_cast<int>(parts.jetwayHandler->GetMovingCount()) : 0);
            Sim().RequestAiAircraftScan();
        } else if (IsDebugMode()) {
            LoopLog().debug("[AI DETECTION] Not all jetways are injected yet...waiting...");
        }
    } else if (!settings || !settings->IsAiDetectionEnabled()) {
        // No scan will decide for the stands AI aircraft wait for: they wait no more.
        Flags().aiWaitingStands.clear();
    }
    if (settings && settings->IsAircraftStateTriggeredAutoDockingEnabled() &&
        !program::StandMenu().GetSelectedStand().IsSelectedByApi() && user->IsOnGround())
        OnUserAircraftStateChange();
    if (!user->IsOnGround()) Flags().standlessParking.reset();
    CheckUserLeftStand();
}

void OnUserAircraftStateChange()
{
    UserAircraft* user = User();
    if (!user) return;
    if (user->IsSlewActive() || user->GetGroundVelocity() > kRollingKnots) {
        Flags().standlessParking.reset();
        return;
    }
    if (program::StandOpsMenu().IsDisplayed() || UserStandJobsUnderWay()) return;
    const bool selected = program::StandMenu().IsStandSelected();
    if (!user->HasAssignedExit()) {
        if (!user->IsParkingBrakeSet() || user->IsBeaconOn() || user->AreEnginesRunning()) return;
        if (FindNearestAirport() == "NONE") return;
        if (selected || SelectUserAircraftStand(*user, false)) DockUserJetways(0);
        else SayNoStandFound(*user);
        return;
    }
    if (user->IsBeaconOn() && !user->AreEnginesRunning() && selected) UndockUserJetways(0);
}

bool SelectUserAircraftStand(UserAircraft& user, bool showMessage)
{
    program::Components& parts = Parts();
    if (!parts.jetwayHandler || !parts.activeObjects) return false;
    const std::vector<SimObject*> near = parts.jetwayHandler->FindJetwaysNear(
        *parts.activeObjects, user.GetLatitude(), user.GetLongitude(), user.GetHeadingRadians(), false);
    program::NearestByKey stands;
    for (SimObject* jetway : near)
        if (jetway && jetway->GetStandMembership().second == Flags().lastMainMenuRequest)
            stands.Record(program::StandKey(jetway->GetStandData()), jetway->GetSortValue1());
    const std::optional<std::string> best = stands.Nearest(program::kStandSearchMetres);
    if (!best) return false;
    // The stand page refuses a stand an AI aircraft has taken, and so does this choice: the aircraft stands
    // at a stand that is not its own. So is one an AI aircraft parked on waits for (Flags().aiWaitingStands).
    if (Flags().aiWaitingStands.count(*best)) return false;
    const auto chosen = std::find_if(near.begin(), near.end(), [&best](const SimObject* jetway) {
        return jetway && program::StandKey(jetway->GetStandData()) == *best;
    });
    if (chosen != near.end() && TakenByAi(*parts.jetwayHandler, (*chosen)->GetStandData())) return false;
    std::vector<std::string> parts5;
    SplitString(*best, ':', parts5);
    if (parts5.size() != 5) return false;

    StandTextMenu& menu = program::StandMenu();
    menu.OnSelect(parts5[0] + ":" + parts5[1]);
    if (parts.vdgsHandler) menu.CollectStands(parts5[0], *parts.jetwayHandler, *parts.vdgsHandler);
    if (!parts5[3].empty() && !menu.GetDesignatorMap().empty()) {
        menu.OnSelect(parts5[3]);
        menu.ParseStandNumber(parts5[4]);
    } else {
        menu.OnSelect(parts5[0] + ":" + parts5[1]);
        menu.ParseStandNumber(parts5[2]);
    }
    ActivateStandVdgs(showMessage);
    menu.BackupSelection();
    return true;
}

bool DockUserJetways(int32_t origin)
{
    program::Components& parts = Parts();
    UserAircraft* user = User();
    JetwayHandler* handler = parts.jetwayHandler.get();
    if (!user || !handler) return false;
    program::StandOpsMenu().SetAutoDockState(2);
    DropWaitingJobs();
    const StandData stand = program::StandMenu().GetSelectedStand();
    uint32_t alternative = 0;
    const std::map<uint32_t, std::string> pairs = handler->MatchDoorsToStandJetways(stand, *user, &alternative);
    if (pairs.empty() && stand.IsSet() && user->HasExits()) {
        const StandJetwayInfo info =
            handler->GetStandJetwayInfo(stand.GetAirportIcao(), stand.GetGateName(),
                                        static_cast<uint32_t>(stand.GetParkingNumber()));
        std::vector<std::string> doors;
        for (const auto& [name, exit] : user->GetExits()) doors.push_back(name);
        std::vector<int32_t> indices(info.multiIndices, info.multiIndices + info.Entries());
        if (info.count > 0) program::SayNoJetwayServes(kUserTag, kUserAircraft, doors, stand, indices);
    }
    // A jetway that does not take its door says why, the stand's alternative too.
    const auto operate = [&](SimObject& object, const std::string& door) {
        uint32_t mask = 0;
        if (OperateJetwayForUser(object, door, true, &mask)) return true;
        program::SayDockingRefused(kUserTag, kUserAircraft, object, std::as_const(object).GetCurrentModel(), door, mask);
        return false;
    };
    const bool single = pairs.size() == 1;
    for (const auto& [id, door] : pairs) {
        SimObject* object = FindActiveObject(id);
        if (!object || object->IsRecreatePending()) break;
        const Jetway* jetway = CurrentJetway(*object);
        if (!jetway || jetway->IsMoving()) {
            program::SayDockingRefused(kUserTag, kUserAircraft, *object, std::as_const(*object).GetCurrentModel(),
                                       door, 0);
            break;
        }
        // Docked already: operated, it would undock.
        if (jetway->IsDocked()) continue;
        // The door is served by another jetway, docked there or on its way to it: the other jetways of the
        // stand still dock at their doors.
        if (const uint32_t other = DoorServedByAnother(door, id); other != 0) {
            LoopLog().info("%s Door '%s' of the user aircraft is served by jetway [%u]: jetway [%u] not docked", kUserTag,
                           door.c_str(), static_cast<unsigned>(other), static_cast<unsigned>(id));
            continue;
        }
        const bool solved = operate(*object, door);
        const bool useAlternative =
            single && alternative != 0 && handler->StandJetwaysCross(stand, *parts.activeObjects);
        if (solved && !useAlternative) {
            user->SelectExit(door, static_cast<int32_t>(id));
            continue;
        }
        handler->RemovePending(id);
        handler->UnregisterJetway(id);
        user->SelectExit(door, -1);
        if (single && alternative != 0) {
            SimObject* other = FindActiveObject(alternative);
            if (!other) break;
            if (operate(*other, door)) user->SelectExit(door, static_cast<int32_t>(alternative));
        }
    }
    const bool started = TriggerJetway(origin);
    if (started) user->StoreStandPosition(kDockedStandRadius);
    return started;
}

bool UndockUserJetways(int32_t origin)
{
    UserAircraft* user = User();
    JetwayHandler* handler = Parts().jetwayHandler.get();
    if (!user || !handler) return false;
    program::StandOpsMenu().SetAutoDockState(2);
    DropWaitingJobs();
    const ExitMap before = user->GetExits();
    const std::vector<uint32_t> ids = handler->ListDoorJetways(program::StandMenu().GetSelectedStand(), *user);
    std::vector<std::string> released;
    for (uint32_t id : ids) {
        // A jetway that moves has its job already, and one not docked has nothing to undock (operated, it
        // would dock): either keeps its door as it is.
        SimObject* object = FindActiveObject(id);
        const Jetway* jetway = object ? CurrentJetway(*object) : nullptr;
        if (!jetway || object->IsRecreatePending() || jetway->IsMoving() || !jetway->IsDocked()) continue;
        for (const auto& [door, exit] : before) {
            if (exit.GetJetwayId() != static_cast<int32_t>(id)) continue;
            handler->NoteJobDoor(id, door);
            released.push_back(door);
        }
        handler->AddPendingDoor(id);
    }
    // Only the doors of the undockings started here are freed; an undocking that starts nothing frees none,
    // leaves nothing queued and no automatic docking running.
    if (!released.empty() && TriggerJetway(origin)) {
        for (const std::string& door : released) user->AssignJetwayToExit(door, -1);
        return true;
    }
    handler->ClearPendingDoors();
    program::StandOpsMenu().SetAutoDockState(StandFacilitiesTextMenu::kAutoDockIdle);
    return false;
}

void DropWaitingJobs()
{
    JetwayHandler* handler = Parts().jetwayHandler.get();
    if (!handler) return;
    const std::vector<uint32_t> pending = handler->GetPendingDoors();
    handler->ClearPendingDoors();
    for (uint32_t id : pending) GiveWaitingDoorBack(*handler, id);
}

uint32_t DoorServedByAnother(const std::string& door, uint32_t jetwayId)
{
    const UserAircraft* user = User();
    if (!user) return 0;
    // The jetway the door names, docked there or on its way (a docking names its door when it starts).
    const int32_t named = user->GetExit(door).GetJetwayId();
    if (named > 0 && named != static_cast<int32_t>(jetwayId)) {
        SimObject* object = FindJetwayObject(static_cast<uint32_t>(named));
        const Jetway* jetway = object ? CurrentJetway(*object) : nullptr;
        if (jetway && (jetway->IsDocked() || jetway->IsMoving())) return static_cast<uint32_t>(named);
    }
    // A docked jetway whose undocking waits in the queue has let its door go already, but stands at it.
    const JetwayHandler* handler = Parts().jetwayHandler.get();
    if (!handler) return 0;
    for (uint32_t id : handler->GetPendingDoors()) {
        if (id == jetwayId || handler->IsRegistered(id) || handler->JobDoor(id) != door) continue;
        SimObject* object = FindJetwayObject(id);
        const Jetway* jetway = object ? CurrentJetway(*object) : nullptr;
        if (jetway && jetway->IsDocked() && !jetway->IsMoving()) return id;
    }
    return 0;
}

bool UserServedAtStand(const StandData& stand)
{
    const StandTextMenu& menu = program::StandMenu();
    if (!menu.IsStandSelected() || !menu.IsSelectedStand(stand)) return false;
    if (UserStandJobsUnderWay()) return true;
    const UserAircraft* user = User();
    const JetwayHandler* handler = Parts().jetwayHandler.get();
    if (!user || !handler) return false;
    for (const auto& [door, exit] : user->GetExits()) {
        const int32_t id = exit.GetJetwayId();
        if (id <= 0 || !IsUserStandJetway(*handler, static_cast<uint32_t>(id))) continue;
        SimObject* object = FindJetwayObject(static_cast<uint32_t>(id));
        const Jetway* jetway = object ? CurrentJetway(*object) : nullptr;
        if (jetway && (jetway->IsDocked() || jetway->IsMoving())) return true;
    }
    return false;
}

bool EndJetwayJob(uint32_t id, SimObject* object, uint32_t clientStatus, JobEndPose pose)
{
    JetwayHandler* handler = Parts().jetwayHandler.get();
    if (!handler || id == 0) return false;
    const bool client = handler->IsActive(id);
    // A job that only waits never comes here: its callers drop the waiting jobs first (giving their doors
    // back), or end the jobs of clients, which start at once.
    const bool started = handler->IsRegistered(id) || handler->IsMovingId(id);
    if (!handler->ForgetJob(id)) return false;
    DropFromAiJobs(id);
    Jetway* jetway = object ? CurrentJetway(*object) : nullptr;
    if (jetway) {
        if (Jetway* sound = SoundJetway(*object)) sound->StopSound();
        jetway->StopSound();
    }
    if (jetway && pose == JobEndPose::AtRest) {
        // A job that ran stops where the module left it: the jetway is put at rest, undocked, and serves no
        // door. One that only waited has not moved.
        if (started) {
            program::StopAtRest(*object, *jetway);
            if (UserAircraft* user = User()) user->ReleaseJetway(static_cast<int32_t>(id));
        }
    }
    if (client) AnswerJobClient(id, clientStatus, object);
    EndAutoDockWithTheQueue(*handler);
    // A toggle of the AI detection that waits for the jobs takes effect once the last one has ended, however
    // it ended.
    ToggleAiTrafficDetection();
    return true;
}

void EndJobsStoppedByModule()
{
    JetwayHandler* handler = Parts().jetwayHandler.get();
    if (!handler) return;
    std::set<uint32_t> ids(handler->GetActive().begin(), handler->GetActive().end());
    for (const auto& [id, jetway] : handler->GetJobs()) ids.insert(id);
    // The waiting jobs are dropped first (the module would not start them), so that the end of the last job
    // under way finds the queue empty and ends the automatic docking with it.
    DropWaitingJobs();
    size_t ended = 0;
    for (uint32_t id : ids) {
        SimObject* object = FindJetwayObject(id);
        // Another client's reset can come while the module still moves: it stops what it still has.
        if (const Jetway* jetway = object ? CurrentJetway(*object) : nullptr) program::AbortIfMoving(*jetway, id);
        ended += EndJetwayJob(id, object, api_wire::kTriggerAborted, JobEndPose::AtRest) ? 1 : 0;
    }
    RestAiJetways(*handler);
    program::PeerLog(log4cpp::Priority::INFO,
                     "[DLL:RESET_ALL] The jetway module was reset without the program asking (by the module or another "
                     "client): %u jobs ended, the jetways at rest", static_cast<unsigned>(ended));
    if (program::StandOpsMenu().IsDisplayed()) ShowStandsMenuAgain();
}

void OnJobStartIgnored(DWORD data)
{
    program::PeerLog(log4cpp::Priority::INFO, "[DLL:RESET_ALL FROM EXE] DLL has ignored start signal of JW [%d]",
                     static_cast<int>(data));
    const auto id = static_cast<uint32_t>(data);
    // Only a start the module has not acknowledged can have been refused: any client can send this event.
    const JetwayHandler* handler = Parts().jetwayHandler.get();
    if (!handler || !handler->IsStartUnacknowledged(id)) return;
    // The module is resetting: it would not start the jobs that wait either. They are dropped first, so that
    // the job's end finds the queue empty and ends the automatic docking with it.
    DropWaitingJobs();
    EndJetwayJob(id, FindJetwayObject(id), api_wire::kTriggerAborted, JobEndPose::AtRest);
}

void OnJetwayDone(DWORD data)
{
    const uint32_t id = data / 10;
    const uint32_t area = data % 10;
    JetwayHandler* handler = Parts().jetwayHandler.get();
    if (id == 0) {
        program::PeerLog(log4cpp::Priority::ERROR, "[DLL:CLIENTDATA] Report of jetway 0 dropped (data %u)",
                         static_cast<unsigned>(data));
        return;
    }
    // Any client can send this event: only a job that waits for its end is finished by it, once.
    if (handler && !handler->IsRegistered(id) && handler->TakeEndedJob(id)) {
        program::PeerLog(log4cpp::Priority::DEBUG, "[DLL:CLIENTDATA] Report of jetway %u whose job has ended, dropped",
                         static_cast<unsigned>(id));
        return;
    }
    if (!handler || !handler->IsRegistered(id) || handler->IsAwaitingReport(id)) {
        program::PeerLog(log4cpp::Priority::ERROR, "[DLL:CLIENTDATA] Report of jetway %u with no job waiting, dropped",
                         static_cast<unsigned>(id));
        return;
    }
    handler->PushAwaitingReport(id);
    if (!Sim().RequestJetwayDataOut(area)) {
        handler->RemoveAwaitingReport(id);
        program::PeerLog(log4cpp::Priority::FATAL, "[DLL:CLIENTDATA] Invalid Client Data Area Channel '%d' received!",
                         static_cast<int>(area));
    }
}

void OnJetwayIntermediate(DWORD data)
{
    if (data == 0) return;
    SimObject* object = FindJetwayObject(data);
    JetwayHandler* handler = Parts().jetwayHandler.get();
    // Any client can send this event: a jetway without a job running has no phase to report.
    if (!object || !handler || !handler->IsRegistered(data)) return;
    if (handler->IsMovingId(data)) {
        OnAiJetwayIntermediate(data, *object);
        return;
    }
    bool pendingEmpty = true;
    const bool wasPending = handler->RemovePendingEx(data, &pendingEmpty);
    if (wasPending && !pendingEmpty)
        TriggerJetway(handler->IsActive(data) ? jetway_control::kSourceApiActive : jetway_control::kSourceMenu);
}

void OnJetwayReport(const uint8_t* record, size_t size)
{
    program::Components& parts = Parts();
    JetwayHandler* handler = parts.jetwayHandler.get();
    if (!handler) return;
    // Each record answers the first report awaited; one whose job has ended since (marked 0) is dropped.
    const bool awaited = handler->HasAwaitingReport();
    const uint32_t id = handler->FrontAwaitingReport();
    if (awaited) handler->RemoveAwaitingReport(id);
    JetwayData received;
    if (!DecodeJetwayData(record, size, received)) {
        program::PeerLog(log4cpp::Priority::ERROR, "[DLL:CLIENTDATA] Jetway report of %u bytes could not be read, dropped",
                         static_cast<unsigned>(size));
        return;
    }
    // A report that no job waits for is dropped: nothing is looked up under id 0.
    if (!awaited) {
        program::PeerLog(log4cpp::Priority::ERROR, "[DLL:CLIENTDATA] Jetway report of jetway %u with no job waiting, dropped",
                         static_cast<unsigned>(received.JetwayObjectId));
        return;
    }
    if (id == 0) {
        program::PeerLog(log4cpp::Priority::DEBUG, "[DLL:CLIENTDATA] Jetway report of jetway %u whose job has ended, dropped",
                         static_cast<unsigned>(received.JetwayObjectId));
        return;
    }
    // A record of another jetway (or of an area never written) says nothing of this one: the job ends, the
    // jetway at the other end of its path, but its record stays its own.
    const bool mismatch = received.JetwayObjectId != id;
    const bool aborted = !mismatch && received.AbortRequested;
    const bool client = handler->IsActive(id);
    const bool aiJob = handler->IsMovingId(id);
    // A second report of the job (the module's own, after another client's) ends nothing.
    handler->ForgetJob(id);
    SimObject* object = FindActiveObject(id);
    if (client) ReportApiJob(id, received, aborted, mismatch);
    else ReportInternalJob(object, received, aborted, mismatch, aiJob);

    if (aborted && object) SetStandJetwaysActive(false, object);
    StartNextWaitingJob();
    ToggleAiTrafficDetection();
    if (program::StandOpsMenu().IsDisplayed() && !aiJob) ShowStandsMenuAgain();
}

void OnAircraftVariables(const uint8_t* record, size_t size)
{
    UserAircraft* user = User();
    if (!user) return;
    if (!user->UsesLVars()) {
        user->SetBeaconOverride(false, false);
        user->SetParkingBrakeOverride(false, false);
        return;
    }
    double values[3] = {};
    if (!record || size < sizeof(values)) return;
    std::memcpy(values, record, sizeof(values));
    if (user->GetLVarProfile() != 2) return;
    user->SetBeaconOverride(true, values[1] > 0.5);
    user->SetParkingBrakeOverride(true, values[0] > 0.5);
}

void OnAircraftLoaded(const std::string& path)
{
    program::Components& parts = Parts();
    AircraftConfigData* config = parts.aircraftConfig.get();
    UserAircraft* user = User();
    if (!config || !user) return;
    const size_t slash = path.find_last_of('\\');
    config->SetAircraftPath(slash == std::string::npos ? std::string() : path.substr(0, slash + 1));
    config->ReadAircraftData();
    config->SetDoorParameters(parts.aircraftParameters ? parts.aircraftParameters->GetDoorMap() : nullptr);
    config->SetICAOType(parts.vdgsHandler ? parts.vdgsHandler->FindAircraftType(config->GetModelString()) : "");
    // A jetway docked at a door keeps it in the doors read anew: serving no door, neither the beacon nor the
    // stand page would undock it.
    const ExitMap before = user->GetExits();
    user->LoadAircraftConfig(*config);
    for (const auto& [door, exit] : before) {
        const int32_t id = exit.GetJetwayId();
        SimObject* object = id > 0 ? FindJetwayObject(static_cast<uint32_t>(id)) : nullptr;
        const Jetway* jetway = object ? CurrentJetway(*object) : nullptr;
        if (jetway && jetway->IsDocked()) user->AssignJetwayToExit(door, id);
    }
    if (parts.jetwayControl) parts.jetwayControl->SetAircraftConfig(config);
}

}  // namespace FSProcess
