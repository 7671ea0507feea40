#include "jetway/JetwayControl.h"

#include "aircraft/AircraftConfigData.h"
#include "aircraft/UserAircraft.h"
#include "foundation/RepeatLimiter.h"
#include "jetway/AIMonitor.h"
#include "jetway/core/JetwayCore.h"
#include "jetway/IKSolver.h"
#include "jetway/JetwayHandler.h"
#include "link/ApiCodec.h"
#include "link/SimConnectImpl.h"
#include "objects/Jetway.h"
#include "objects/SimObject.h"
#include "objects/SimObjectList.h"
#include "objects/SimObjectModel.h"
#include "platform/simconnect/SimConnect.h"

#include <log4cpp/Category.hh>

#include <array>
#include <cmath>
#include <cstring>

using namespace jetway_control;
using namespace velk_ids;

namespace {

constexpr double kLongitudinalOffset = 0.55;  // metres in front of the door sill

Jetway* CurrentJetway(SimObject& object)
{
    SimObjectModel* model = object.GetCurrentModel();
    return model ? model->GetJetway() : nullptr;
}

bool IsApi(int32_t source) { return source == kSourceApiActive || source == kSourceApiRegistry; }

// Why the jetway control refuses the object's jetway (current may be null): what was found wanting when
// its moving model was read, else that its static model is shown, else what is wrong with what was read.
std::string RefusalReason(const SimObject& object, const Jetway* current)
{
    const int32_t moving = object.MovingJetwayModel();
    const SimObjectModel* movingModel = object.GetModel(moving);
    const Jetway* movingJetway = movingModel != nullptr ? movingModel->GetJetway() : nullptr;
    if (movingJetway != nullptr && !movingJetway->GetNoConfigReason().empty())
        return movingJetway->GetNoConfigReason();
    const SimObjectModel* shown = object.GetCurrentModel();
    if (shown == nullptr || movingModel == nullptr) return "it has no Model";
    if (object.GetCurrentModelIndex() != moving) {
        return "its static Model '" + shown->SimTitle() + "' is shown: its Model '" + movingModel->SimTitle() +
               "', which moves, is shown while its stand is selected";
    }
    if (current != nullptr && current->HasConfig()) return "the type its 'jetway.cfg' gives is none of A, N, T and H";
    return "no 'jetway.cfg' was read for its Model '" + shown->SimTitle() + "'";
}

// The root has to turn towards lower angles than where it was saved: such a jetway goes second.
bool TurnsBack(const JetwayData& r) { return r.TargetRootRotation - r.SavedPose.rootRotation < 0.0; }

}  // namespace

bool SimConnectJetwayControlLink::SendJetwayData(const JetwayData& record)
{
    HRESULT result = E_FAIL;
    return WriteJetwayJob(simConnect_, record, &result) && SUCCEEDED(result);
}

void SimConnectJetwayControlLink::TransmitEventWithData(uint32_t event, uint32_t data)
{
    SimConnect_TransmitClientEvent(simConnect_, SIMCONNECT_OBJECT_ID_USER, event, data,
                                   SIMCONNECT_GROUP_PRIORITY_HIGHEST, SIMCONNECT_EVENT_FLAG_GROUPID_IS_PRIORITY);
}

void SimConnectJetwayControlLink::SendApiDataOut(const uint8_t* record, size_t size)
{
    WriteApiAnswer(simConnect_, record, size);
}

JetwayControl::JetwayControl(JetwayControlLink& link, JetwayHandler& handler, IKSolver& solver,
                             SimObjectList& active, UserAircraft& aircraft, const AircraftConfigData* config,
                             AIMonitor* ai, log4cpp::Category* log)
    : link_(link), handler_(handler), solver_(solver), active_(active), aircraft_(aircraft), config_(config),
      ai_(ai), log_(log)
{
}

uint32_t JetwayControl::NextInChannel()
{
    inChannel_ = inChannel_ % kJetwayInAreaCount + 1;
    return inChannel_;
}

SimObject* JetwayControl::FindJetwayObject(uint32_t id, bool* external)
{
    if (external) *external = false;
    if (id == 0) return nullptr;
    if (SimObject* object = active_.FindByObjectId(id)) return object;
    SimObject* object = handler_.FindJetway(id);
    if (object && external) *external = true;
    return object;
}

void JetwayControl::SendApiStatus(uint32_t objectId, uint32_t status, uint32_t eventData)
{
    api_wire::Area record{};
    api_wire::EncodeTriggerStatus(api_wire::StatusAnswer{objectId, status, api_wire::kVersion}, record);
    link_.SendApiDataOut(record.data(), record.size());
    link_.TransmitEventWithData(EventJetwayTriggerStatus, eventData);
}

void JetwayControl::Say(RepeatLimiter* limiter, int priority, const std::string& line)
{
    if (!log_) return;
    if (limiter) WriteLimited(*log_, *limiter, priority, line);
    else log_->log(priority, line);
}

std::string JetwayControl::DoorProblem(uint32_t objectId, bool useGivenDoor, const double* doorOverride,
                                       const std::string& doorName) const
{
    const std::string jetway = "[JETWAY CONTROL SYSTEM] Jetway [" + std::to_string(objectId) + "]: ";
    if (useGivenDoor) {
        if (doorOverride == nullptr) return jetway + "no door given!";
        for (size_t i = 0; i < kDoorOverrideCount; ++i) {
            if (!std::isfinite(doorOverride[i])) return jetway + "the given door is not a number!";
        }
        return std::string();
    }
    // Without exits there is no door at all: the solver is not asked and a docked jetway still undocks.
    if (aircraft_.HasExits() && !aircraft_.HasExit(doorName)) {
        return jetway + "the aircraft has no door '" + doorName + "'!";
    }
    return std::string();
}

std::string JobStartLine(const SimObject& jetway, bool undocking, const std::string& door, const std::string& aircraft)
{
    return "[JETWAY JOB] Jetway '" + jetway.GetNameSuffix() + "' [" + std::to_string(jetway.GetObjectId()) + "] " +
           (undocking ? "undocking from " : "docking to ") + (door.empty() ? std::string("the door") : "door " + door) +
           " of " + aircraft;
}

bool JetwayControl::OperateJetwayForUser(SimObject& object, const std::string& doorName, int32_t source,
                                         bool useGivenDoor, const double* doorOverride, bool checkOnly,
                                         uint32_t* failureMask, const std::function<void()>& dropWaitingJobs)
{
    if (failureMask) *failureMask = 0;
    Jetway* jetway = CurrentJetway(object);
    JetwayData* r = jetway ? jetway->GetJetwayData() : nullptr;
    // A type the motion does not know is as unusable as a jetway without configuration.
    if (!jetway || !jetway->HasConfig() || r->JetwayType < kJetwayTypeA || r->JetwayType > kJetwayTypeH) {
        Say(ownLines_, log4cpp::Priority::WARN, "[JETWAY CONTROL SYSTEM] No 'jetway.cfg' found. Unable to move Jetway...");
        Say(ownLines_, log4cpp::Priority::WARN,
            "[JETWAY CONTROL SYSTEM] " + JetwayWhere(object) + " cannot be moved: " + RefusalReason(object, jetway) + "!");
        // A client that asked waits for an answer: it gets "no solution" rather than silence.
        if (IsApi(source)) SendApiStatus(object.GetObjectId(), kStatusNoSolution, 0);
        return false;
    }
    const uint32_t objectId = object.GetObjectId();
    // The model that moves is shown already while its new object is being created: a job started now
    // would run against the id that goes with the old object.
    if (object.IsRecreatePending()) {
        Say(IsApi(source) ? peerLines_ : ownLines_, log4cpp::Priority::WARN,
            "[JETWAY CONTROL SYSTEM] " + JetwayWhere(object) + " [" + std::to_string(objectId) +
                "] cannot be moved yet: it is being created anew under a new id!");
        if (IsApi(source)) SendApiStatus(objectId, kStatusNoSolution, 0);
        return false;
    }
    const bool docked = jetway->IsDocked();
    r->LevelFirst = settings_.forceHorizontalForRotation;
    const bool rotate = r->JetwayType != kJetwayTypeN && r->JetwayType != kJetwayTypeT;
    const double mouth = r->MouthOffset;

    // A door that cannot be placed is refused whether the jetway is docked or not: a docked jetway must
    // not be released for a request that names no real door.
    const std::string problem = DoorProblem(objectId, useGivenDoor, doorOverride, doorName);
    if (!problem.empty()) {
        Say(IsApi(source) ? peerLines_ : nullptr, log4cpp::Priority::ERROR, problem);
        if (IsApi(source)) SendApiStatus(objectId, kStatusNoSolution, 0);
        return false;
    }

    // The door's values and the solve go to a copy of the jetway: only a solution is taken over, so a
    // door the solver cannot use leaves the record as the last job left it, and a docked jetway undocks
    // along the path it docked on.
    JetwayCore work(*jetway);
    bool haveDoor = false;
    LLAData door;
    if (useGivenDoor) {
        const double* o = doorOverride;
        door = aircraft_.OffsetPosition(LLAData(o[0], o[1], o[2]), o[5], o[3], o[4], mouth, kLongitudinalOffset,
                                        rotate);
        work.SetDoorLateralOffset(0.0);
        work.SetDockingValues(o[5], o[3], o[4], o[6], o[7]);
        haveDoor = true;
    } else if (aircraft_.HasExits()) {
        const DoorParameters* parameters = config_ ? config_->GetDoorParameters(doorName) : nullptr;
        if (parameters == nullptr && !docked) {
            const std::string type = config_ ? config_->GetAtcModel() : std::string();
            Say(IsApi(source) ? peerLines_ : nullptr, log4cpp::Priority::WARN,
                "[JETWAY CONTROL SYSTEM] No Door Parameters '" + doorName + "' found for Aircraft Type '" + type + "'!");
        }
        door = aircraft_.GetDockingDoorPosition(doorName, parameters, mouth, kLongitudinalOffset, rotate);
        const ExitData exit = aircraft_.GetExit(doorName);
        work.SetDoorLateralOffset(exit.y);
        work.SetDockingValues(exit.GetDoorAngle(), exit.GetDoorHeight(), exit.GetVerticalOffset(),
                              exit.GetDoorValue4(), exit.GetDoorValue5());
        haveDoor = true;
    }

    uint32_t mask = 0;
    bool solved = false;
    if (haveDoor)
        solved = solver_.Solve(&object.GetPlacement(), &work, aircraft_.GetHeading(), door, !checkOnly, mask,
                               IsApi(source) ? IKSolver::Asker::ApiClient : IKSolver::Asker::Program);
    if (solved) jetway->SetJetwayData(work.GetRecord());
    if (failureMask) *failureMask = mask;

    if (checkOnly) {
        if (IsApi(source)) SendApiStatus(objectId, solved ? kStatusSolvable : kStatusNoSolution, 0);
        else if (solved) {
            handler_.NoteJobDoor(objectId, useGivenDoor ? std::string() : doorName);
            handler_.AddPendingDoor(objectId);
        }
        return solved;
    }
    if (!solved && !docked) {
        if (IsApi(source)) SendApiStatus(objectId, kStatusNoSolution, 0);
        return false;
    }
    // The job is decided: the jobs that waited give way to it, their doors given back before this one's
    // door is set.
    if (dropWaitingJobs) dropWaitingJobs();
    // A docked jetway undocks whether or not the door is still in reach, and frees the door it serves: the
    // door named may be another jetway's (a page opened before the jetways moved names the door it offered).
    // The job's door is the one it serves, so that a job given back, or ended docked, serves that one again.
    std::string jobDoor = useGivenDoor ? std::string() : doorName;
    if (docked) {
        if (const std::string served = aircraft_.GetExitNameOfJetway(static_cast<int32_t>(objectId)); !served.empty())
            jobDoor = served;
        aircraft_.ReleaseJetway(static_cast<int32_t>(objectId));
    } else {
        aircraft_.AssignJetwayToExit(doorName, static_cast<int32_t>(objectId));
        aircraft_.StoreStandPosition(UserAircraft::kDockingStandRadius);
    }
    handler_.NoteJobDoor(objectId, jobDoor);
    handler_.AddPendingDoor(objectId);
    TriggerJetway(source);
    return solved;
}

JetwayData JetwayControl::PrepareJob(Jetway& jetway, uint32_t objectId, bool aiTimes)
{
    JetwayData w = jetway.GetRecord();
    if (solver_.IsFastJetways()) {
        w.RootRotationTime = aiTimes ? 1.0 : 2.0;
        w.BridgeExtensionTime = aiTimes ? 1.0 : 2.0;
        w.DipTime = 0.5;
        w.HeadRotationTime = 0.5;
        w.HoodTime = 0.2;
    }
    w.JetwayObjectId = objectId;
    w.AnimationDefinitionId = DefJetwayMotion;
    w.PositionDefinitionId = DefObjectPlacement;
    w.DoneEventId = EventJetwayDone;
    w.IntermediateEventId = EventJetwayIntermediate;
    w.ReportDefinitionId = ClientDefJetwayRecord;
    w.Moving = true;
    w.InChannel = NextInChannel();
    w.ClientDataAreaId = AreaJetwayIn1 + w.InChannel - 1;
    jetway.SetJetwayData(w);
    return w;
}

bool JetwayControl::TriggerJetway(int32_t source)
{
    uint32_t id = handler_.FrontPendingDoor();
    if (id == 0) return false;
    bool external = false;
    SimObject* object = FindJetwayObject(id, &external);
    Jetway* jetway = object ? CurrentJetway(*object) : nullptr;
    if (jetway && handler_.GetPendingDoorCount() > 1 && TurnsBack(jetway->GetRecord())) {
        handler_.SwapFirstPendingDoors();
        id = handler_.FrontPendingDoor();
        object = FindJetwayObject(id, &external);
        jetway = object ? CurrentJetway(*object) : nullptr;
    }
    if (!jetway) {
        if (log_) log_->error("[JCS:TRIGGER] Invalid Jetway ObjID: [%d]!", static_cast<int32_t>(id));
        handler_.ClearPendingDoors();
        return false;
    }

    const JetwayData w = PrepareJob(*jetway, id, false);
    link_.SendJetwayData(w);

    if (settings_.jetwaySoundEnabled) {
        SimObjectModel* model = object->HasMultipleModels() ? object->GetModel(0) : object->GetCurrentModel();
        if (model && model->GetJetway()->IsSoundEnabled()) model->GetJetway()->PlaySound();
    }
    link_.TransmitEventWithData(EventJetwayStart, w.JetwayObjectId * 10 + w.InChannel);
    handler_.RegisterJetway(*jetway);
    if (log_)
        log_->info("%s", JobStartLine(*object, jetway->IsDocked(), handler_.JobDoor(id),
                                      external ? "an API client's aircraft" : "the user aircraft")
                             .c_str());

    if (IsApi(source)) {
        handler_.AddActive(id);
        SendApiStatus(id, jetway->IsDocked() ? kStatusUndocking : kStatusDocking, 0);
    }
    return true;
}

void JetwayControl::SetupAiJetwayPayload(uint32_t jetwayId)
{
    if (jetwayId == 0) return;
    SimObject* object = FindJetwayObject(jetwayId);
    Jetway* jetway = object ? CurrentJetway(*object) : nullptr;
    if (!jetway) {
        if (log_) log_->error("[AI:SETUPJETWAYPAYLOAD] Invalid Jetway ObjID: %d!", static_cast<int32_t>(jetwayId));
        return;
    }
    PrepareJob(*jetway, jetwayId, true);
}

void JetwayControl::DetectAiAtJetway(int32_t aiId)
{
    if (ai_ == nullptr) return;
    uint32_t id = ai_->GetFirstJobOf(aiId);
    if (id == 0) return;
    bool external = false;
    SimObject* object = FindJetwayObject(id, &external);
    Jetway* jetway = object ? CurrentJetway(*object) : nullptr;
    if (jetway && ai_->GetJobCountOf(aiId) > 1 && TurnsBack(jetway->GetRecord())) {
        ai_->SwapFirstJobsOf(aiId);
        id = ai_->GetFirstJobOf(aiId);
        object = FindJetwayObject(id, &external);
        jetway = object ? CurrentJetway(*object) : nullptr;
    }
    if (!jetway) {
        if (log_) log_->error("[AI DETECTION] Invalid Jetway ObjID: %d!", static_cast<int32_t>(id));
        ai_->ProcessJobsOf(aiId);
        return;
    }
    if (!external) return;
    const uint32_t status = jetway->IsDocked() ? kStatusUndocking : kStatusDocking;
    handler_.AddActive(id);
    SendApiStatus(id, status, id * 10 + status);
}
