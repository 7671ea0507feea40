// AI traffic: the scan of the aircraft around the user, the docking decisions and the AI jetway jobs.
// Main thread only, inside the dispatch call; the AI monitor takes its own lock.
#include "app/FSProcess.h"

#include "aircraft/AircraftParameters.h"
#include "app/HandlerSupport.h"
#include "app/Program.h"
#include "app/Settings.h"
#include "foundation/StringUtils.h"
#include "foundation/Units.h"
#include "guidance/StandTextMenu.h"
#include "guidance/VDGSHandler.h"
#include "jetway/AIMonitor.h"
#include "jetway/AIObject.h"
#include "jetway/IKSolver.h"
#include "jetway/JetwayControl.h"
#include "jetway/JetwayHandler.h"
#include "jetway/LinkedSimObjectHandler.h"
#include "jetway/core/JetwayCore.h"
#include "objects/Jetway.h"
#include "objects/SimObjectList.h"
#include "scenery/SimObjectsFolderManager.h"

#include <log4cpp/Category.hh>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace velk_ids;
using program::CurrentJetway;
using program::FindActiveObject;
using program::FindJetwayObject;
using program::Flags;
using program::IsDebugMode;
using program::LoopLog;
using program::Parts;
using program::Sim;
using program::SoundJetway;
using program::StandKey;

namespace {

// Definition 26: six doubles, the airport (32 characters), the parking (128), then ATC ID, ATC MODEL and
// TITLE of variable length and the traffic state (32).
constexpr size_t kNumberCount = 6;
// These fields are fixed width and need not be NUL-terminated. FixedText stops at the first NUL or
// at the width.
constexpr size_t kAirportChars = 32;
constexpr size_t kParkingChars = 128;
constexpr size_t kStateChars = 32;
// 6 × 8 + 32 + 128 = 208 bytes of fixed part, after which the variable-length strings begin.
constexpr size_t kFixedPartBytes = kNumberCount * sizeof(double) + kAirportChars + kParkingChars;

// UndockAiJetway forces the undock only when the retry counter equals this exactly.
// HandleMonitoredAircraft raises the counter once per end-of-scan pass while a leaving aircraft
// still has jetways.
constexpr int32_t kForcedUndockRetries = 4;
constexpr double kToggleMessageSeconds = 3.0;

// Job states of the end-of-scan pass.
constexpr int32_t kStateSleep = 1;
// These are compared with GetJobStatus in HandleMonitoredAircraft, next to AIObject's own two
// states set in ScanAircraft.
constexpr int32_t kStateClearance = 5;
constexpr int32_t kStateShutdown = 19;

// The reason texts handed to InjectSimObject when a jetway's model is swapped and the object is
// created anew.
constexpr const char* kUndockableReason = "Active Jetway Insertion/Removal due to AI Object undockable";
constexpr const char* kStaticSwapReason = "Active Jetway Removal due to AI Object undocked/removal";
constexpr const char* kDynamicSwapReason = "Active Jetway Insertion/Removal due to AI Object docking/undocking";

// One decoded scan answer. The numbers are in degrees, feet and radians, and onGround and isUser
// are compared against thresholds.
struct ScanRecord {
    double latitude = 0;
    double longitude = 0;
    double altitudeFeet = 0;
    double headingRad = 0;
    double onGround = 0;
    double isUser = 0;
    std::string airport;
    std::string parking;
    std::string atcId;
    std::string atcModel;
    std::string title;
    std::string state;
};

// Null when the object has no model at that index, or the model has no jetway.
Jetway* ModelJetway(SimObject& object, int32_t index)
{
    SimObjectModel* model = object.GetModel(index);
    return model ? model->GetJetway() : nullptr;
}

// ---- The scan's record ---------------------------------------------------------------------------------

std::string FixedText(const uint8_t* field, size_t size)
{
    // strnlen bounds the read to size, so a field filled to its full width without a NUL is taken
    // whole.
    const char* text = reinterpret_cast<const char*>(field);
    return std::string(text, strnlen(text, size));
}

// The next string of the record at `at`, read with the simulator's string reader; at moves past it.
bool NextString(const SIMCONNECT_RECV_SIMOBJECT_DATA_BYTYPE& message, DWORD size, size_t& at, size_t limit,
                std::string& out)
{
    auto* recv = const_cast<SIMCONNECT_RECV*>(static_cast<const SIMCONNECT_RECV*>(&message));
    // at is a byte offset from the start of the message, not from its data.
    auto* start = const_cast<char*>(reinterpret_cast<const char*>(&message)) + at;
    char* text = nullptr;
    DWORD length = 0;
    // Fails when at is already past the message end, when the reader fails, or when it reports
    // zero length.
    if (at >= size || FAILED(SimConnect_RetrieveString(recv, size, start, &text, &length)) || length == 0)
        return false;
    // The copy stops at the first NUL, the reported length or limit, whichever comes first. at
    // advances by the full reported length, so the next string starts right after this one.
    out.assign(text, strnlen(text, std::min<size_t>(length, limit)));
    at += length;
    return true;
}

// The numbers and texts of one answer; false (logged) when the record is cut short or unreadable.
bool ReadScanRecord(const SIMCONNECT_RECV_SIMOBJECT_DATA_BYTYPE& message, DWORD size, ScanRecord& r)
{
    // Logs through the peer limiter with the object id and the reason, and gives false so each
    // check can return it directly.
    const auto fail = [&](const char* what) {
        program::PeerLog(log4cpp::Priority::ERROR, "[AI DETECTION] Scan answer of object [%u] unreadable (%s), skipped",
                         static_cast<unsigned>(message.dwObjectID), what);
        return false;
    };
    // The six numbers and both fixed texts must fit completely before anything is read.
    if (size < SIMCONNECT_DATA_OFFSET + kFixedPartBytes) return fail("record too short");
    const auto* data = reinterpret_cast<const uint8_t*>(&message) + SIMCONNECT_DATA_OFFSET;
    double numbers[kNumberCount];
    // memcpy copies the bytes without requiring the data offset to be aligned for double.
    std::memcpy(numbers, data, sizeof(numbers));
    r.latitude = numbers[0];
    r.longitude = numbers[1];
    r.altitudeFeet = numbers[2];
    r.headingRad = numbers[3];
    r.onGround = numbers[4];
    r.isUser = numbers[5];
    // Checked after all six are copied: one non-finite value rejects the whole record.
    for (double value : numbers)
        if (!std::isfinite(value)) return fail("not a number");
    r.airport = FixedText(data + sizeof(numbers), kAirportChars);
    r.parking = FixedText(data + sizeof(numbers) + kAirportChars, kParkingChars);

    size_t at = SIMCONNECT_DATA_OFFSET + kFixedPartBytes;
    // The state is capped at kStateChars, the other three only by the message size. All four
    // strings must be present, in this order.
    if (!NextString(message, size, at, size, r.atcId) || !NextString(message, size, at, size, r.atcModel) ||
        !NextString(message, size, at, size, r.title) || !NextString(message, size, at, kStateChars, r.state))
        return fail("strings out of bounds");
    return true;
}

// Five states are accepted outright. "init" is accepted only when the user flag is below 1, and
// "<unknown>" only when the on-ground value is above 0.5. Every other state string is refused.
bool IsAccepted(const ScanRecord& r)
{
    const std::string& s = r.state;
    if (s == "sleep" || s == "shutdown" || s == "flt plan" || s == "preflight support" || s == "clearance") return true;
    if (s == "init") return r.isUser < 1.0;
    if (s == "<unknown>") return r.onGround > 0.5;
    return false;
}

// Steps 2 to 8 of one answer: the aircraft into the monitor's latest pass, or nothing.
void ScanAircraft(const SIMCONNECT_RECV_SIMOBJECT_DATA_BYTYPE& message, DWORD size, AIMonitor& monitor)
{
    ScanRecord r;
    // An unreadable or refused record leaves the monitor untouched.
    if (!ReadScanRecord(message, size, r) || !IsAccepted(r)) return;

    // A title with no known folder, or no folder manager at all, stops here and is logged only in
    // debug mode.
    const std::string folder = Parts().folderManager ? Parts().folderManager->FindAircraftTitle(r.title) : "";
    if (folder.empty()) {
        if (IsDebugMode())
            LoopLog().warn("[AI DETECTION] AI not found in aircraftMap for '%s'. Model: %s", r.title.c_str(),
                           r.atcModel.c_str());
        return;
    }
    // The record keeps its heading in degrees, as its door positions read it.
    const VDGSHandler* vdgs = Parts().vdgsHandler.get();
    // The simulator object id becomes the monitor key. The name joins the ATC model and ATC id
    // with a space.
    AIObject ai(static_cast<int32_t>(message.dwObjectID), r.atcModel + " " + r.atcId, r.state, r.latitude, r.longitude,
                r.altitudeFeet, r.headingRad * units::kDegreesPerRadian, folder, Parts().aircraftParameters.get(),
                vdgs ? &vdgs->GetAircraftTypeTable() : nullptr);
    ai.SetParkingFromSimText(r.airport, r.parking);
    // The two conditional acceptances get their own job statuses, which HandleMonitoredAircraft
    // treats like sleep and shutdown.
    if (r.state == "init") ai.SetJobStatus(AIObject::kStateInitNotUser);
    else if (r.state == "<unknown>") ai.SetJobStatus(AIObject::kStateUnknownOnGround);

    if (!ai.HasExits()) {
        if (IsDebugMode())
            LoopLog().warn("[AI DETECTION] No exits found for '%s'. Model: %s", r.title.c_str(), ai.GetTitle().c_str());
        return;
    }
    // With detection off the record is still read and built, but nothing is added.
    if (!monitor.IsAIDetectionEnabled()) return;
    monitor.AddPendingAIObject(ai);
    // Before the first full pass completes, each aircraft is promoted at once. Afterwards,
    // promotion waits for EndOfScan's PromoteNewAIObjects.
    if (!monitor.IsFirstPassDone()) monitor.PromoteAIObject(ai.GetObjectID());
}

// ---- End of scan ---------------------------------------------------------------------------------------

// Counts a hard reset down; true while one runs.
bool HardResetRunning(AIMonitor& monitor)
{
    // A counter of 3 makes the next three calls return true while it counts 2, 1, 0. The fourth
    // call returns false.
    const int32_t counter = monitor.GetHardResetCounter();
    if (counter == 0) return false;
    if (IsDebugMode())
        LoopLog().debug("[AI DETECTION] !!! !!! !!! !!! !!! !!! !!! Hard Reset...waiting: %d", static_cast<int>(counter));
    monitor.SetHardResetCounter(counter - 1);
    return true;
}

void FreeStand(SimObject& jetway)
{
    // Clears AI occupancy and the occupant, then reopens the stands menu so it is built again with
    // the freed stand.
    StandData& stand = jetway.GetStandData();
    stand.SetOccupiedByAI(false);
    stand.SetOccupantId(0);
    FSProcess::ReopenStandsMenu();
}

void SwapToStatic(SimObject& jetway, int32_t aiId, bool& skipStaticSwitch)
{
    LoopLog().info("[JETWAY CONTROL SYSTEM:AI] AI [%d] pushed back or REMOVED! Trying to swap to static model...JW [%d]",
                   static_cast<int>(aiId), static_cast<int>(jetway.GetObjectId()));
    // Model 0 is the static model. Reinjecting creates the object anew with it, and
    // skipStaticSwitch then keeps DecideStaticJetway from deciding for the rest of this scan.
    jetway.SelectModel(0);
    FSProcess::InjectSimObject(&jetway, kStaticSwapReason);
    skipStaticSwitch = true;
}

// One jetway of an aircraft that has gone: its job ends or it goes back to rest, and its stand is free.
void ReleaseVanishedJetway(AIMonitor& monitor, AIObject& ai, SimObject& object, bool& skipStaticSwitch)
{
    const int32_t aiId = ai.GetObjectID();
    const uint32_t jetwayId = object.GetObjectId();
    if (Jetway* sound = SoundJetway(object)) sound->StopSound();
    Jetway* jetway = CurrentJetway(object);
    if (jetway && jetway->IsMoving()) {
        // While StatusFlagB is set, a moving jetway's job is left running.
        if (ai.GetStatusFlagB()) return;
        if (IsDebugMode())
            LoopLog().debug("[AI DETECTION] *** *** *** *** *** *** *** Hard Reset! AI [%d], JW [%d]!",
                            static_cast<int>(aiId), static_cast<int>(jetwayId));
        // The door is released and the aircraft's jobs processed before the abort. The abort goes
        // to the record's jetway id when it has one, otherwise to the object id.
        ai.ReleaseDoorOfJetway(static_cast<int32_t>(jetwayId));
        monitor.ProcessJobsOf(aiId);
        const uint32_t recordId = jetway->GetRecord().JetwayObjectId;
        Sim().TransmitEventWithData(EventJetwayAbort, recordId != 0 ? recordId : jetwayId);
        return;
    }
    if (jetway && jetway->IsDocked()) {
        // Without a configuration nothing is reset, and the stand stays taken.
        if (!jetway->HasConfig()) {
            program::OwnLine(log4cpp::Priority::WARN, "[JETWAY CONTROL SYSTEM:AI] 'jetway.cfg' not found/valid!");
            return;
        }
        ai.ReleaseDoorOfJetway(static_cast<int32_t>(jetwayId));
        // A docked jetway is written back to its rest pose and its linked parts follow. The moving
        // model's jetway is marked undocked, the stand is freed, and a multi-model jetway swaps
        // back to static.
        program::WriteRestPose(object, *jetway);
        if (Parts().linkedObjectHandler) Parts().linkedObjectHandler->MoveParts(&object);
        if (Jetway* marked = ModelJetway(object, object.MovingJetwayModel())) marked->SetDocked(false);
        FreeStand(object);
        if (object.HasMultipleModels()) SwapToStatic(object, aiId, skipStaticSwitch);
        return;
    }
    // Neither moving nor docked: jobs are processed and the stand freed. Only a jetway showing
    // model 1 swaps back.
    LoopLog().info("[JETWAY CONTROL SYSTEM:AI] Jetway not moving yet, still undocked!!");
    monitor.ProcessJobsOf(aiId);
    FreeStand(object);
    if (object.HasMultipleModels() && object.GetCurrentModelIndex() == 1) SwapToStatic(object, aiId, skipStaticSwitch);
}

void RemoveVanishedAircraft(AIMonitor& monitor, int32_t aiId, bool& skipStaticSwitch)
{
    if (IsDebugMode())
        LoopLog().debug("[AI DETECTION] --- --- --- --- --- --- --- Removed AI object ID: [%d]", static_cast<int>(aiId));
    AIObject* ai = monitor.FindAIObject(aiId);
    if (!ai) return;
    // A local vector, so the loop is unaffected by the doors released inside it.
    const std::vector<uint32_t> doorJetways = ai->GetDoorJetwayIDs();
    for (uint32_t jetwayId : doorJetways)
        if (SimObject* object = FindJetwayObject(jetwayId)) ReleaseVanishedJetway(monitor, *ai, *object, skipStaticSwitch);
    ai->SetStatusFlagA(false);

    JetwayHandler* handler = Parts().jetwayHandler.get();
    // When the stand's jetway count differs from the door count, every stand jetway that no door
    // used is freed as well.
    if (handler && ai->HasParkingInfo()) {
        const std::vector<SimObject*> candidates =
            handler->GetStandJetways(ai->GetParkingAirport(), ai->GetParkingGateName(),
                                     static_cast<uint32_t>(ai->GetParkingNumber()), true);
        if (candidates.size() != doorJetways.size()) {
            for (SimObject* candidate : candidates) {
                if (!candidate) continue;
                bool served = false;
                for (uint32_t id : doorJetways) served = served || id == candidate->GetObjectId();
                if (!served) FreeStand(*candidate);
            }
        }
    }
    // Removed last, after every use of ai above.
    monitor.RemoveAIObject(aiId);
}

// The jetways of the stand nearest the aircraft (without parking assignment): the stand whose jetways are
// nearest on average, below 5000 m.
std::vector<SimObject*> NearestStandJetways(const AIObject& ai)
{
    JetwayHandler* handler = Parts().jetwayHandler.get();
    SimObjectList* active = Parts().activeObjects.get();
    // Without the handler or the active object list there are no candidates, and
    // DockArrivingAircraft then finds no doors.
    if (!handler || !active) return {};
    const PlacementData placement = ai.GetPlacement();
    const std::vector<SimObject*> near =
        handler->FindJetwaysNear(*active, placement.GetLatitude(), placement.GetLongitude(),
                                 placement.GetHeading() * units::kRadiansPerDegree, false);
    // Groups the nearby jetways by stand key, feeding each jetway's sort value to the per-stand
    // record.
    program::NearestByKey stands;
    for (SimObject* jetway : near)
        if (jetway) stands.Record(StandKey(jetway->GetStandData()), jetway->GetSortValue1());
    const std::optional<std::string> best = stands.Nearest(program::kStandSearchMetres);
    if (!best) return {};
    std::vector<std::string> parts;
    SplitString(*best, ':', parts);
    // Only parts 0 to 2 are used: airport, gate name and number. Any other part count gives no
    // jetways.
    if (parts.size() != 5) return {};
    int32_t number = 0;
    const std::string& text = parts[2];
    // from_chars must consume the whole text, so "12a" or an empty number gives nothing.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number, 10);
    if (error != std::errc() || end != text.data() + text.size()) return {};
    return handler->GetStandJetways(parts[0], parts[1], static_cast<uint32_t>(number), true);
}

// Steps 9.5 to 9.8 for an arriving aircraft.
void DockArrivingAircraft(AIMonitor& monitor, AIObject& ai, bool skipStaticSwitch)
{
    JetwayHandler* handler = Parts().jetwayHandler.get();
    if (!handler) return;
    const int32_t aiId = ai.GetObjectID();
    const std::vector<SimObject*> candidates =
        ai.HasParkingInfo() ? handler->GetStandJetways(ai.GetParkingAirport(), ai.GetParkingGateName(),
                                                       static_cast<uint32_t>(ai.GetParkingNumber()), true)
                            : NearestStandJetways(ai);
    uint32_t masterId = 0;
    // A false result ends the attempt. masterId stays 0 when there is no master.
    if (!ai.BuildDoorNames(candidates, masterId)) return;
    const ExitList exits = ai.RebuildSortedExits();
    // No door got a jetway although exits exist, so every door name is logged with the candidates'
    // indices.
    if (!ai.HasDoorAssignments() && !exits.empty() && candidates.front()) {
        std::vector<std::string> doors;
        std::vector<int32_t> indices;
        for (const auto& [door, exit] : exits) doors.push_back(door);
        for (const SimObject* jetway : candidates)
            if (jetway) indices.push_back(jetway->GetMultiIndex());
        program::SayNoJetwayServes("[JETWAY CONTROL SYSTEM:AI]", "'" + ai.GetTitle() + "'", doors,
                                   candidates.front()->GetStandData(), indices);
    }
    // The master fallback and the crossing test apply only to a one-door aircraft.
    const bool oneDoor = exits.size() == 1;

    bool occupied = false;
    for (const auto& [door, exit] : exits) {
        SimObject* jetway = ai.GetDoorJetwayObject(door);
        if (!jetway) continue;
        const StandData& stand = jetway->GetStandData();
        // Another AI's occupancy disables this aircraft and stops the whole pass, including the
        // model swap below.
        if (stand.IsOccupiedByAI() && stand.GetOccupantId() != static_cast<uint32_t>(aiId)) {
            ai.SetStatusFlagC(false);
            ai.SetStatusFlagA(false);
            if (IsDebugMode())
                LoopLog().debug("[AI DETECTION] (AI: %s) [%d] disabled, because it sits on already occupied stand '%s %d'!",
                                ai.GetTitle().c_str(), static_cast<int>(aiId), stand.GetGateName().c_str(),
                                static_cast<int>(stand.GetParkingNumber()));
            occupied = true;
            break;
        }
        const bool ok = FSProcess::DecideAiDocking(jetway, ai, door, skipStaticSwitch, false);
        SimObject* master = masterId != 0 ? FindActiveObject(masterId) : nullptr;
        // The crossing test runs only with a single door and a master id, even when the decision
        // succeeded.
        const bool crossing = oneDoor && masterId != 0 && handler->JetwayPathsCross(master, jetway);
        if (ok && !crossing) continue;

        // A failed or crossing door drops its job and jetway id. A one-door aircraft with a master
        // then tries the master on the same door. A multi-door aircraft without a master retries
        // this jetway on 1L with 2L cleared. Otherwise the door stays unserved.
        monitor.RemoveJobEntry(aiId, jetway->GetObjectId());
        ai.AssignJetwayToDoor(door, -1);
        if (crossing) ai.SetDoorJetway(door, nullptr);
        if (oneDoor && masterId != 0) {
            if (IsDebugMode())
                LoopLog().debug(crossing ? "[AI DETECTION] Crossing jetways! Trying master jetway [%d]..."
                                         : "[AI DETECTION] No IK solution! Trying master jetway [%d]...",
                                static_cast<int>(masterId));
            // A master id that is not among the active objects ends the loop.
            if (!master) break;
            ai.SetDoorJetway(door, master);
            if (!FSProcess::DecideAiDocking(master, ai, door, skipStaticSwitch, false)) ai.SetDoorJetway(door, nullptr);
        } else if (!oneDoor && masterId == 0) {
            ai.SetDoorJetway("1L", jetway);
            ai.SetDoorJetway("2L", nullptr);
            if (!FSProcess::DecideAiDocking(jetway, ai, "1L", skipStaticSwitch, false)) ai.SetDoorJetway("1L", nullptr);
        } else {
            ai.SetDoorJetway(door, nullptr);
        }
    }

    // Multi-model jetways whose current model has no configuration are switched to model 1 and
    // reinjected. With recreation pending, DecideAiDocking decides nothing for them until they are
    // back.
    if (!occupied && ai.HasDoorAssignments()) {
        for (uint32_t jetwayId : ai.GetDoorJetwayIDs()) {
            SimObject* object = FindJetwayObject(jetwayId);
            if (!object || !object->HasMultipleModels()) continue;
            const Jetway* jetway = CurrentJetway(*object);
            if (jetway && jetway->HasConfig()) continue;
            if (IsDebugMode())
                LoopLog().info("[AI DETECTION] '%s': Swapping to dynamic model...(AI: %s) [%d]",
                               object->GetNameSuffix().c_str(), ai.GetTitle().c_str(), static_cast<int>(aiId));
            object->SetRecreatePending(true);
            object->SelectModel(1);
            FSProcess::InjectSimObject(object, kDynamicSwapReason);
        }
    }
    // Runs whatever the outcome above, including after an occupied stand.
    if (JetwayControl* control = Parts().jetwayControl.get()) control->DetectAiAtJetway(aiId);
}

// Some jetway of the aircraft's doors has its job running.
bool DoorJetwayMoving(const AIObject& ai)
{
    const JetwayHandler* handler = Parts().jetwayHandler.get();
    if (!handler) return false;
    // A jetway registered with the handler counts as having its job running.
    for (uint32_t id : ai.GetDoorJetwayIDs())
        if (handler->IsRegistered(id)) return true;
    return false;
}

void HandleMonitoredAircraft(AIMonitor& monitor, AIObject& ai, bool skipStaticSwitch)
{
    switch (ai.GetJobStatus()) {
    case kStateClearance:
    case AIObject::kStateUnknownOnGround:
        // With flag B or D set, the aircraft is left alone for this pass.
        if (ai.GetStatusFlagB() || ai.GetStatusFlagD()) return;
        if (ai.GetStatusFlagA()) {
            // Leaving while a jetway still docks: its job ends first, then the jetways undock together.
            if (DoorJetwayMoving(ai)) return;
            // Each pass while the aircraft leaves with jetways raises the counter. When it reaches
            // kForcedUndockRetries, UndockAiJetway forces the undock.
            ai.IncrementRetryCounter();
            if (ai.HasDoorAssignments()) FSProcess::UndockAiJetway(ai);
        } else {
            // Leaving without flag A: flag B is set so later passes skip it, and the counter and
            // flag C are reset.
            ai.SetStatusFlagB(true);
            ai.ResetRetryCounter();
            ai.SetStatusFlagC(false);
        }
        return;
    case kStateSleep:
    case kStateShutdown:
    case AIObject::kStateInitNotUser:
        // Only an aircraft without flag A and still carrying flag C is docked.
        if (!ai.GetStatusFlagA() && ai.GetStatusFlagC()) DockArrivingAircraft(monitor, ai, skipStaticSwitch);
        return;
    default: return;
    }
}

void EndOfScan(AIMonitor& monitor, bool& skipStaticSwitch)
{
    // A running reset skips the whole pass, removals included. The counter is checked again after
    // removals and promotions.
    if (HardResetRunning(monitor)) return;
    // Set before the vanished aircraft are handled, so later ScanAircraft calls leave promotion to
    // PromoteNewAIObjects.
    monitor.SetFirstPassDone(true);
    for (int32_t aiId : monitor.GetVanishedIDs()) RemoveVanishedAircraft(monitor, aiId, skipStaticSwitch);

    monitor.UpdateMonitoredPlacements();
    monitor.PromoteNewAIObjects();
    monitor.ClearPending();
    if (HardResetRunning(monitor)) return;

    // This pass decides anew for every parked aircraft: one still put off waits again.
    Flags().aiWaitingStands.clear();
    for (int32_t aiId : monitor.GetMonitoredIDs())
        if (AIObject* ai = monitor.FindAIObject(aiId)) HandleMonitoredAircraft(monitor, *ai, skipStaticSwitch);

    // Taken before serialising. The first job goes out only when nothing was tracked before and
    // something is tracked after, so a running chain is not started a second time.
    const bool busy = monitor.GetTrackedJobCount() != 0;
    monitor.SerializeJobs();
    if (IsDebugMode())
        LoopLog().info("[DEBUG:AI] Jobs after serializing P/C:{%d/%d}", static_cast<int>(monitor.GetTrackedJobCount()),
                       static_cast<int>(monitor.GetPrimaryJobCount()));
    if (busy || monitor.GetTrackedJobCount() == 0) return;
    if (IsDebugMode()) LoopLog().info("[DEBUG:AI] Init trigger jobs to DLL!");
    FSProcess::SendAiJetwayJob();
}

// ---- Docking decision ----------------------------------------------------------------------------------

// A job of the user aircraft (or of a client) runs for the jetway or waits in the queue for its turn: a
// waiting one leaves the jetway at rest and undocked until then, yet the jetway is not free.
bool HasUserJob(uint32_t id)
{
    const JetwayHandler* handler = Parts().jetwayHandler.get();
    if (!handler) return false;
    const std::vector<uint32_t>& pending = handler->GetPendingDoors();
    // A jetway counts as the user's while its job runs or while it is queued among the pending
    // doors.
    return handler->IsRegistered(id) || std::find(pending.begin(), pending.end(), id) != pending.end();
}

// The solver's answer for the door; a solution, with the door's values, goes into a jetway at rest and
// undocked with no job of the user's, the one that can take the job. The solve works on a copy: a door the
// solver cannot use, or a jetway that moves, serves another door or waits for the user's job, leaves the
// record as the last job left it (a docked jetway undocks along the path it docked on, a waiting one moves
// to the user's door). apiRequest: an API client asked for the docking.
bool SolveForDoor(SimObject& object, Jetway& jetway, AIObject& ai, const std::string& door, uint32_t& mask,
                  bool apiRequest = false)
{
    // The door's world position, shifted by the jetway's mouth offset.
    LLAData position = ai.ComputeExitPositions(door, jetway.GetMouthOffset());
    const ExitData exit = ai.GetExit(door);
    JetwayCore work(jetway);
    work.SetDoorLateralOffset(exit.y);
    work.SetDockingValues(exit.GetDoorAngle(), exit.GetDoorHeight(), exit.GetVerticalOffset(), exit.GetDoorValue4(),
                          exit.GetDoorValue5());
    // Reset so a missing solver reports no failure bits.
    mask = 0;
    const IKSolver* solver = Parts().ikSolver.get();
    // With no solver the answer is unsolved.
    const bool solved = solver && solver->Solve(&object.GetPlacement(), &work, ai.GetPlacement().GetHeading(), position,
                                                false, mask,
                                                apiRequest ? IKSolver::Asker::ApiClient : IKSolver::Asker::Program);
    if (solved && !jetway.IsMoving() && !jetway.IsDocked() && !HasUserJob(object.GetObjectId()))
        jetway.SetJetwayData(work.GetRecord());
    return solved;
}

// The door keeps no jetway; an aircraft without any served door is no longer docked or dockable.
void ReleaseDoor(AIObject& ai, const std::string& door)
{
    ai.AssignJetwayToDoor(door, -1);
    ai.SetDoorJetway(door, nullptr);
    // Flags A and C are cleared only once no door at all keeps a jetway.
    if (!ai.HasDoorWithJetway()) {
        ai.SetStatusFlagA(false);
        ai.SetStatusFlagC(false);
    }
}

std::string FailureText(uint32_t mask)
{
    std::string text;
    IKSolver::FailureText(mask, text);
    return text;
}

// An automatic docking's jetway that does not take the door: why (model: the model whose jetway was to
// move; mask: the solver's bits, 0 when it was not asked).
void SayRefused(const SimObject& jetway, const SimObjectModel* model, const AIObject& ai, const std::string& door,
                uint32_t mask)
{
    program::SayDockingRefused("[JETWAY CONTROL SYSTEM:AI]", "'" + ai.GetTitle() + "'", jetway, model, door, mask);
}

// The static model (current) stands for the operable model 1: solve with model 1's jetway.
bool DecideStaticJetway(SimObject& object, AIObject& ai, const std::string& door, bool skipStaticSwitch)
{
    // Once a static swap has happened in this scan, no further static jetway is decided.
    if (skipStaticSwitch) return false;
    // Model 1 is the operable model, so its jetway and configuration are used even while model 0
    // is shown.
    Jetway* operable = ModelJetway(object, 1);
    if (!operable || !operable->HasConfig()) {
        SayRefused(object, std::as_const(object).GetModel(1), ai, door, 0);
        return false;
    }
    uint32_t mask = 0;
    if (!SolveForDoor(object, *operable, ai, door, mask)) {
        ReleaseDoor(ai, door);
        LoopLog().warn("[AI DETECTION] Static Jetway '%s' cannot be docked to (AI: %s) [IKErrCode=%d]",
                       object.GetNameSuffix().c_str(), ai.GetTitle().c_str(), static_cast<int>(mask));
        if (IsDebugMode()) {
            std::string text = FailureText(mask);
            // A trailing " // " separator is cut for this line only, so "A // B // " prints as "A
            // // B".
            if (text.size() >= 4 && text.compare(text.size() - 4, 4, " // ") == 0) text.resize(text.size() - 4);
            LoopLog().warn("[AI DETECTION] >>> IKErrCode as text: '%s'", text.c_str());
        }
        SayRefused(object, std::as_const(object).GetModel(1), ai, door, mask);
        return false;
    }
    if (IsDebugMode())
        LoopLog().info("[AI DETECTION] Static Jetway '%s': IK Solution found. (AI: %s)", object.GetNameSuffix().c_str(),
                       ai.GetTitle().c_str());
    // Only flag C is set, not A, and no job is added. The next pass sees C without A and decides
    // again after the swap to model 1.
    ai.AssignJetwayToDoor(door, static_cast<int32_t>(object.GetObjectId()));
    ai.SetStatusFlagC(true);
    return true;
}

}  // namespace

namespace FSProcess {

bool ToggleAiTrafficDetection()
{
    const JetwayHandler* handler = Parts().jetwayHandler.get();
    // While the handler has any entries the request stays pending and true is returned. Otherwise
    // the state flips only when a toggle was requested.
    if (handler && !handler->IsEmpty()) return true;
    AIMonitor* monitor = Parts().aiMonitor.get();
    if (!monitor || !monitor->IsToggleRequested()) return false;
    monitor->SetToggleRequested(false);
    const bool enable = !monitor->IsAIDetectionEnabled();
    monitor->SetAIDetectionEnabled(enable);
    const char* message = enable ? "[VELK] AI Traffic Detection is now enabled again!"
                                 : "[VELK] AI Traffic Detection is now disabled!";
    // The menu item names the opposite action to the new state.
    Sim().AddTopMenuItem(enable ? "Disable AI Traffic Detection" : "Enable AI Traffic Detection", EventMenuAiDetection);
    Sim().PrintMessageFor(message, kToggleMessageSeconds);
    return false;
}

bool DecideAiDocking(SimObject* jetway, AIObject& ai, const std::string& door, bool skipStaticSwitch, bool apiRequest)
{
    if (!jetway) return false;
    // An API client asks as often as it likes, with a door of its choice: its lines go through the peer
    // limiter.
    const auto say = [apiRequest](log4cpp::Priority::Value priority, const std::string& line) {
        if (apiRequest) program::PeerLine(priority, line);
        else LoopLog().log(priority, line);
    };
    // Checked first, so a door the aircraft lacks claims no stand.
    if (FindExit(ai.GetExits(), door) == nullptr) {
        say(log4cpp::Priority::ERROR, "[AI DETECTION] (AI: " + ai.GetTitle() + ") has no door '" + door + "', not docking");
        return false;
    }
    AIMonitor* monitor = Parts().aiMonitor.get();
    StandData& stand = jetway->GetStandData();
    // The user aircraft is served at this stand: the stand stays the user's, selected and not taken by AI, so
    // that the aircraft's state can still undock its jetways (and a reset of the module leaves them where
    // they are). The AI aircraft gets none of them for now; a later scan decides again.
    if (UserServedAtStand(stand)) {
        program::SayAiDockingPutOff("[JETWAY CONTROL SYSTEM:AI]",
                                    "'" + ai.GetTitle() + "' [" + std::to_string(ai.GetObjectID()) + "]", stand);
        // The stand key goes into the waiting set, which EndOfScan clears before every decision
        // pass.
        Flags().aiWaitingStands.insert(StandKey(stand));
        return false;
    }
    // The stand is claimed for this AI before solving and stays claimed whatever the outcome
    // below.
    stand.SetOccupiedByAI(true);
    stand.SetOccupantId(static_cast<uint32_t>(ai.GetObjectID()));
    ReopenStandsMenu();
    OnStandOccupiedByAi(stand);

    Jetway* current = CurrentJetway(*jetway);
    const uint32_t jetwayId = jetway->GetObjectId();
    if (current && current->HasConfig()) {
        uint32_t mask = 0;
        const bool solved = SolveForDoor(*jetway, *current, ai, door, mask, apiRequest);
        // The jetway is about to be created anew: no decision before it is back.
        if (jetway->IsRecreatePending()) return false;
        // A jetway that moves, is docked or has the user's job waiting serves another door: it stays as it
        // is, and docks no aircraft here, though it could reach.
        const bool busy = current->IsMoving() || current->IsDocked() || HasUserJob(jetwayId);
        if (!solved) {
            // Read here so the refusal names the model the solve used.
            const int32_t solvedModel = jetway->GetCurrentModelIndex();
            ReleaseDoor(ai, door);
            say(log4cpp::Priority::WARN, "[AI DETECTION] Jetway '" + jetway->GetNameSuffix() + "' cannot be docked to (AI: " +
                                             ai.GetTitle() + ") [IKErrCode=" + std::to_string(static_cast<int>(mask)) + "]");
            if (IsDebugMode()) say(log4cpp::Priority::WARN, "[AI DETECTION] => IKErrCode as text: " + FailureText(mask));
            if (!apiRequest) SayRefused(*jetway, std::as_const(*jetway).GetModel(solvedModel), ai, door, mask);
            // One that serves another door keeps the model it moves with.
            if (busy) return false;
            // An idle jetway that cannot reach goes back to the static model. It is reinjected
            // only for the program's own requests.
            jetway->SelectModel(0);
            if (!apiRequest) InjectSimObject(jetway, kUndockableReason);
            return false;
        }
        if (busy) return false;
        // On success the door gets the jetway, flag A is set, flag D records an API request, and
        // the job is queued under the aircraft.
        ai.AssignJetwayToDoor(door, static_cast<int32_t>(jetwayId));
        ai.SetStatusFlagA(true);
        ai.SetStatusFlagD(apiRequest);
        if (JetwayHandler* handler = Parts().jetwayHandler.get()) handler->NoteJobDoor(jetwayId, door);
        if (monitor) monitor->AddJob(ai.GetObjectID(), jetwayId);
        if (IsDebugMode())
            LoopLog().info("[AI DETECTION] Jetway '%s' [%d] assigned to (AI: %s) [%d]", jetway->GetNameSuffix().c_str(),
                           static_cast<int>(jetwayId), ai.GetTitle().c_str(), static_cast<int>(ai.GetObjectID()));
        return true;
    }
    // API requests never fall back to a static model.
    if (apiRequest) {
        program::OwnLine(log4cpp::Priority::WARN,
                         "[JETWAY CONTROL SYSTEM:AI] No 'jetway.cfg' for externally created jetway found/valid! Not docking to AI...");
        return false;
    }
    // Without alternative models, or while the current jetway moves, there is nothing to fall back
    // on.
    if (!jetway->HasMultipleModels() || (current && current->IsMoving())) {
        program::OwnLine(log4cpp::Priority::WARN, "[JETWAY CONTROL SYSTEM:AI] No 'jetway.cfg' found/valid! Not docking to AI...");
        SayRefused(*jetway, std::as_const(*jetway).GetCurrentModel(), ai, door, 0);
        return false;
    }
    return DecideStaticJetway(*jetway, ai, door, skipStaticSwitch);
}

void SendAiJetwayJob()
{
    AIMonitor* monitor = Parts().aiMonitor.get();
    JetwayHandler* handler = Parts().jetwayHandler.get();
    if (!monitor || !handler) return;
    // Nothing is sent when neither job count has an entry. A first tracked job of 0 also means
    // nothing to send.
    if (monitor->GetTrackedJobCount() == 0 && monitor->GetPrimaryJobCount() == 0) return;
    const uint32_t id = monitor->GetFirstTrackedJob();
    if (id == 0) return;
    SimObject* object = FindJetwayObject(id);
    Jetway* jetway = object ? CurrentJetway(*object) : nullptr;
    if (!jetway) {
        LoopLog().error("[AI DETECTION] Invalid Jetway ObjID: %d!", static_cast<int>(id));
        monitor->RemoveTrackedJob(id);
        // Repeats until no job entry still holds the jetway.
        while (monitor->RemoveJetwayFromAllJobs(id)) {
        }
        return;
    }
    // Only one AI job is out at a time: a jetway still waiting for the module's acknowledgement
    // holds back the rest.
    if (monitor->HasPendingJetways()) return;
    if (handler->IsRegistered(id)) {
        LoopLog().debug("[JETWAY CONTROL SYSTEM:AI] >>>>>>>> JETWAY [%d] ALREADY MOVING! <<<<<<<<<<<<", static_cast<int>(id));
        return;
    }
    JetwayControl* control = Parts().jetwayControl.get();
    if (!control) return;
    control->SetupAiJetwayPayload(id);
    const JetwayData record = jetway->GetRecord();
    // A failed write leaves the job tracked, unregistered and not pending.
    if (!Sim().SendJetwayData(record)) {
        LoopLog().error("[JETWAY CONTROL SYSTEM:AI] Jetway [%d] job could not be written (In channel %d)",
                        static_cast<int>(id), static_cast<int>(record.InChannel));
        return;
    }
    // The event data packs the id and the channel: id 42 with channel 3 gives 423.
    Sim().TransmitEventWithData(EventJetwayStart, id * 10 + record.InChannel);
    handler->RegisterJetway(*jetway);
    const uint32_t aiId = object->GetStandData().GetOccupantId();
    LoopLog().info("%s", JobStartLine(*object, jetway->IsDocked(), handler->JobDoor(id),
                                      aiId != 0 ? "AI [" + std::to_string(aiId) + "]" : std::string("an AI aircraft"))
                             .c_str());
    // The moving mark and the pending entry follow a successful send. OnJetwayDataReceived removes
    // the pending entry.
    handler->AddMoving(id);
    monitor->AddPendingJetway(id);
    if (IsDebugMode())
        LoopLog().debug("[JETWAY CONTROL SYSTEM:AI] Sent Jetway [%d] Client Data to the DLL...[CHID:%d]",
                        static_cast<int>(id), static_cast<int>(record.InChannel));
}

void UndockAiJetway(AIObject& ai)
{
    AIMonitor* monitor = Parts().aiMonitor.get();
    const ExitList exits = ai.RebuildSortedExitsForUndock();
    // The retry count decides for every door at once: the reset after the first forced door must not
    // leave the others stuck.
    const bool forced = ai.GetRetryCounter() == kForcedUndockRetries;
    for (const auto& [door, exit] : exits) {
        SimObject* object = ai.GetDoorJetwayObject(door);
        if (!object) continue;
        Jetway* jetway = CurrentJetway(*object);
        if (!jetway || !jetway->HasConfig()) {
            program::OwnLine(log4cpp::Priority::WARN,
                             "[JETWAY CONTROL SYSTEM:AI] No 'jetway.cfg' not found/valid! Not undocking from AI...");
            continue;
        }
        // Unforced, only a docked jetway at rest undocks. Forced, the flags are set to docked and
        // at rest so the job runs as an undock.
        if ((jetway->IsMoving() || !jetway->IsDocked()) && !forced) continue;
        if (forced) {
            jetway->SetDocked(true);
            jetway->SetMoving(false);
        }
        ai.AssignJetwayToDoor(door, -1);
        ai.SetDoorJetway(door, nullptr);
        if (!ai.HasDoorWithJetway()) ai.SetStatusFlagA(false);
        // Flag B then keeps HandleMonitoredAircraft from acting on the aircraft again.
        ai.SetStatusFlagB(true);
        ai.ResetRetryCounter();
        ai.SetStatusFlagC(false);
        if (JetwayHandler* handler = Parts().jetwayHandler.get()) handler->NoteJobDoor(object->GetObjectId(), door);
        if (monitor) monitor->AddJob(ai.GetObjectID(), object->GetObjectId());
    }
    if (JetwayControl* control = Parts().jetwayControl.get()) control->DetectAiAtJetway(ai.GetObjectID());
}

void OnAiJetwayIntermediate(uint32_t jetwayId, SimObject& jetway)
{
    AIMonitor* monitor = Parts().aiMonitor.get();
    if (!monitor || jetwayId == 0) return;
    const bool primary = monitor->IsPrimaryJob(jetwayId);
    const auto occupant = static_cast<int32_t>(jetway.GetStandData().GetOccupantId());
    // Without an occupant the jetway leaves every job. Otherwise only the occupant's entry is
    // removed.
    if (occupant == 0) {
        monitor->RemoveJetwayFromAllJobs(jetwayId);
    } else {
        bool emptied = false;
        monitor->RemoveJobEntryEx(occupant, jetwayId, emptied);
    }
    // Only a primary job hands over to its partner.
    if (!primary) return;
    if (occupant != 0)
        if (JetwayControl* control = Parts().jetwayControl.get()) control->DetectAiAtJetway(occupant);
    const uint32_t partner = monitor->GetPrimaryPartner(jetwayId);
    const bool pending = monitor->HasPendingJetways();
    // The partner is inserted with 1 while some jetway is pending and 0 otherwise. It is sent at
    // once only in the latter case.
    monitor->InsertTrackedJob(partner, pending ? 1 : 0);
    monitor->EraseFromJobMaps(partner);
    if (!pending) SendAiJetwayJob();
}

void OnJetwayDataReceived(DWORD data)
{
    // The module has read the job: from now on only its report ends it.
    if (JetwayHandler* handler = Parts().jetwayHandler.get()) handler->AcknowledgeStart(data);
    AIMonitor* monitor = Parts().aiMonitor.get();
    if (!monitor) return;
    // Checked after the handler's acknowledgement, so even an id of 0 reaches it.
    if (data == 0) {
        program::PeerLog(log4cpp::Priority::WARN, "[JETWAY CONTROL SYSTEM:AI] Job acknowledgement without a jetway id ignored");
        return;
    }
    // The job counts as AI when it was pending, or when the handler marks it moving.
    const bool wasPending = monitor->RemovePendingJetway(data);
    const JetwayHandler* handler = Parts().jetwayHandler.get();
    // The module acknowledges user and API jobs too: with no AI job waiting for it, nothing of the AI jobs
    // is touched, but the next queued AI job still goes out.
    if (!wasPending && !(handler && handler->IsMovingId(data))) {
        program::PeerLog(log4cpp::Priority::DEBUG,
                         "[JETWAY CONTROL SYSTEM:AI] Jetway [%u] acknowledged with no AI job waiting",
                         static_cast<unsigned>(data));
        SendAiJetwayJob();
        return;
    }
    const bool notTracked = monitor->RemoveTrackedJob(data);
    SimObject* object = FindJetwayObject(data);
    // The object is gone, so its jetway leaves every job and the module is told to abort it.
    if (!object) {
        LoopLog().debug("[JETWAY CONTROL SYSTEM:AI] >>>>>>>>>>>>>>>>>>> NO JETWAY FOUND!! Aborting at DLL. <<<<<<<");
        monitor->RemoveJetwayFromAllJobs(data);
        Sim().TransmitEventWithData(EventJetwayAbort, data);
        SendAiJetwayJob();
        return;
    }
    const StandData& stand = object->GetStandData();
    // On an AI-occupied stand only the occupant's entry goes. When RemoveTrackedJob reported the
    // job untracked, the module's job is aborted too.
    if (stand.IsOccupiedByAI()) {
        if (stand.GetOccupantId() != 0) monitor->RemoveJobEntry(static_cast<int32_t>(stand.GetOccupantId()), data);
        if (notTracked) {
            LoopLog().debug("[JETWAY CONTROL SYSTEM:AI] AI vanished while Jetway [%d] Job processed at DLL! Aborting at DLL.",
                            static_cast<int>(data));
            Sim().TransmitEventWithData(EventJetwayAbort, data);
        }
    } else if (monitor->HasJobs()) {
        monitor->RemoveJetwayFromAllJobs(data);
    }
    // Every path that reaches the job maps ends by offering the next queued job.
    SendAiJetwayJob();
}

void OnAiScanAnswer(const SIMCONNECT_RECV_SIMOBJECT_DATA_BYTYPE& message, DWORD size)
{
    AIMonitor* monitor = Parts().aiMonitor.get();
    if (!monitor) return;
    // The header must fit before dwoutof and dwentrynumber are read.
    if (size < SIMCONNECT_DATA_OFFSET) {
        program::PeerLog(log4cpp::Priority::ERROR, "[AI DETECTION] Scan answer of %u bytes too short, dropped",
                         static_cast<unsigned>(size));
        return;
    }
    // Fresh for each answer. It only matters when this answer closes the scan.
    bool skipStaticSwitch = false;
    if (message.dwoutof == 0) {
        if (IsDebugMode()) LoopLog().debug("[AI DETECTION] No AI data returned...");
    } else {
        ScanAircraft(message, size, *monitor);
    }
    // The answer whose entry number equals the count closes the pass.
    if (message.dwentrynumber == message.dwoutof) EndOfScan(*monitor, skipStaticSwitch);
}

}  // namespace FSProcess
