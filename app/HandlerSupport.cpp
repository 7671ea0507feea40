/*
 * Implements the helpers that the dispatch handlers share. Each lookup goes through Parts() and
 * returns null, false or a default when the component it needs does not exist. StopAtRest and the
 * abort, door and AI-job helpers together leave a stopped jetway idle in the simulator and in the
 * program's books. Log lines are routed through the peer or own repeat limiters in Flags(). The
 * docking explanations are written once per load, deduplicated by keys kept in
 * Flags().unservedDockings.
 */
#include "app/HandlerSupport.h"

#include "app/Program.h"
#include "app/Settings.h"
#include "jetway/AIMonitor.h"
#include "jetway/AIObject.h"
#include "jetway/IKSolver.h"
#include "jetway/JetwayHandler.h"
#include "link/SimConnectImpl.h"
#include "link/SimStatus.h"
#include "objects/Jetway.h"
#include "objects/SimObjectList.h"
#include "scenery/SimBubble.h"
#include "scenery/SimObjectsFolderManager.h"

#include <log4cpp/Category.hh>

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace program {

namespace {
// Returned by TriggerRange only while no sim bubble exists.
constexpr double kDefaultTriggerRange = 12000.0;
// The data value sent with EventInjectionFinished.
constexpr DWORD kCreationFinished = 1;
// The hint that ends the pairing lines: which door a stand's jetway serves.
constexpr const char* kPairingHint =
    "A stand's only jetway serves door 2L; of several, each serves the door of its MultiIndex's number "
    "(MultiIndex 3: 1L Upper).";

// A stand as the docking lines name it: "XVLK GATE_B 22".
std::string StandName(const StandData& stand)
{
    return stand.GetAirportIcao() + " " + stand.GetGateName() + " " + std::to_string(stand.GetParkingNumber());
}
}  // namespace

bool IsDebugMode()
{
    // Without settings, debug mode counts as off.
    return Parts().settings && Parts().settings->IsDebugMode();
}

bool IsSimPaused()
{
    return Parts().simStatus && Parts().simStatus->IsPaused();
}

const std::atomic<bool>* PausedFlag()
{
    return Parts().simStatus ? Parts().simStatus->GetPausedFlag() : nullptr;
}

double TriggerRange()
{
    const SimBubble* bubble = Parts().simBubble.get();
    return bubble ? static_cast<double>(bubble->GetTriggerRange()) : kDefaultTriggerRange;
}

UserAircraft* User()
{
    return Parts().activeObjects ? &Parts().activeObjects->GetUserAircraft() : nullptr;
}

SimObject* FindActiveObject(uint32_t id)
{
    // Id 0 is never looked up, so a cleared id matches nothing.
    return id != 0 && Parts().activeObjects ? Parts().activeObjects->FindByObjectId(id) : nullptr;
}

SimObject* FindJetwayObject(uint32_t id)
{
    if (id == 0) return nullptr;
    // The active list is searched first: an id known to both the active list and the jetway
    // handler yields the active object.
    if (SimObject* object = FindActiveObject(id)) return object;
    return Parts().jetwayHandler ? Parts().jetwayHandler->FindJetway(id) : nullptr;
}

Jetway* CurrentJetway(SimObject& object)
{
    SimObjectModel* model = object.GetCurrentModel();
    return model ? model->GetJetway() : nullptr;
}

Jetway* SoundJetway(SimObject& object)
{
    // With several models, model 0 plays the sound whichever model is current.
    SimObjectModel* model = object.HasMultipleModels() ? object.GetModel(0) : object.GetCurrentModel();
    return model ? model->GetJetway() : nullptr;
}

void WriteRestPose(SimObject& object, Jetway& jetway)
{
    // The object's placement is given to the jetway before the parked pose is computed, so the
    // pose follows where the object now stands.
    jetway.SetDataValues4(object.GetLatitude(), object.GetLongitude(), object.GetAltitude(), object.GetHeading());
    const JetwayMotionRecord pose = jetway.ComputeParkedPose();
    Sim().SetJetwayMotion(object.GetObjectId(), &pose);
}

void StopAtRest(SimObject& object, Jetway& jetway)
{
    // The pose is written before the flags are cleared.
    WriteRestPose(object, jetway);
    jetway.SetMoving(false);
    jetway.SetDocked(false);
    jetway.SetAbortRequested(false);
}

void AbortIfMoving(const Jetway& jetway, uint32_t id)
{
    if (!jetway.IsMoving()) return;
    const uint32_t recordId = jetway.GetRecord().JetwayObjectId;
    // The module is addressed by the record's jetway object id when set; id is used only when that
    // field is 0.
    Sim().TransmitEventWithData(velk_ids::EventJetwayAbort, recordId != 0 ? recordId : id);
}

bool ReleaseOccupantDoor(const SimObject& jetway, uint32_t id)
{
    AIMonitor* monitor = Parts().aiMonitor.get();
    const int32_t occupant = jetway.GetStandData().GetOccupantId();
    // Occupant 0 means no aircraft, and no monitor lookup is made; a stale occupant id that the
    // monitor no longer finds also returns false.
    AIObject* ai = monitor && occupant != 0 ? monitor->FindAIObject(occupant) : nullptr;
    if (ai) ai->ReleaseDoorOfJetway(static_cast<int32_t>(id));
    return ai != nullptr;
}

void DropFromAiJobs(uint32_t id)
{
    if (AIMonitor* monitor = Parts().aiMonitor.get()) {
        // The jetway is removed from all three AI lists, so no later AI job can start it again.
        monitor->RemoveJetwayFromAllJobs(id);
        monitor->RemoveTrackedJob(id);
        monitor->RemovePendingJetway(id);
    }
}

void PeerLine(log4cpp::Priority::Value priority, const std::string& line)
{
    WriteLimited(LoopLog(), Flags().peerLines, priority, line);
}

void PeerLog(log4cpp::Priority::Value priority, const char* format, ...)
{
    // Formatting is skipped entirely when the priority would not be written.
    if (!LoopLog().isPriorityEnabled(priority)) return;
    va_list args;
    va_start(args, format);
    char buffer[1024];
    // vsnprintf returns the length the full text would have, so a 1500-byte line yields 1500 and
    // is cut to 1023 bytes below; a negative result (a format error) writes nothing.
    const int length = std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    if (length < 0) return;
    PeerLine(priority, std::string(buffer, std::min(static_cast<size_t>(length), sizeof(buffer) - 1)));
}

void SimulatorError(const std::string& line)
{
    PeerLine(log4cpp::Priority::ERROR, line);
}

void OwnLine(log4cpp::Priority::Value priority, const std::string& line)
{
    WriteLimited(LoopLog(), Flags().ownLines, priority, line);
}

void CloseLogWindows(bool atOnce)
{
    // Own lines are flushed before peer lines.
    WriteClosedWindow(LoopLog(), Flags().ownLines, atOnce);
    WriteClosedWindow(LoopLog(), Flags().peerLines, atOnce);
}

void SendCreationFinished()
{
    Sim().TransmitEventWithData(velk_ids::EventInjectionFinished, kCreationFinished);
}

void SayNoJetwayServes(const std::string& tag, const std::string& aircraft, const std::vector<std::string>& doors,
                       const StandData& stand, const std::vector<int32_t>& multiIndices)
{
    std::string doorList, indexList;
    // Joined with ", ": doors {"1L", "2L"} give "1L, 2L".
    for (const std::string& door : doors) doorList += (doorList.empty() ? "" : ", ") + door;
    for (int32_t index : multiIndices) indexList += (indexList.empty() ? "" : ", ") + std::to_string(index);
    const std::string standName = StandName(stand);
    // The key holds the joined doors, so the same aircraft at the same stand with a different door
    // list is reported again.
    if (!Flags().unservedDockings.insert(aircraft + "|" + doorList + "|" + standName).second) return;
    LoopLog().info("%s No jetway of stand %s can serve a door of %s (doors %s; jetway MultiIndex %s): nothing "
                   "docks. %s",
                   tag.c_str(), standName.c_str(), aircraft.c_str(), doorList.c_str(), indexList.c_str(), kPairingHint);
}

namespace {

// The solver's reasons for the bits, "; " between them.
std::string LimitsMet(uint32_t mask)
{
    std::string text;
    IKSolver::FailureText(mask, text);
    std::string limits;
    // Splits the solver's text at " // ", trims leading spaces and drops empty pieces: "A //  B"
    // gives "A; B". Skipping 4 past the last piece's end exceeds the size and ends the loop.
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find(" // ", at);
        if (end == std::string::npos) end = text.size();
        size_t from = at;
        while (from < end && text[from] == ' ') ++from;
        if (from < end) limits += (limits.empty() ? "" : "; ") + text.substr(from, end - from);
        at = end + 4;
    }
    return limits;
}

// The solver's bits of inputs it could not use, in words; empty without them.
std::string UnusableInputs(uint32_t mask)
{
    // NoJetway is tested first, so a mask with both bits gives the jetway text.
    if (mask & IKFailure::NoJetway) return "the solver found no usable values in its 'jetway.cfg'";
    if (mask & IKFailure::NoPlacement) return "the solver found no usable position of the jetway or of the door";
    return "";
}

}  // namespace

std::string JetwayRefusal(const SimObjectModel* model)
{
    const Jetway* jetway = model ? model->GetJetway() : nullptr;
    if (!jetway) return "it has no jetway model";
    const std::string& title = model->SimTitle();
    // The checks run in order: missing model, then missing config (no folder, or a folder without
    // the file), then unknown type, then motion. The first that applies is the reason.
    if (title == SimObjectsFolderManager::kMissingObjectTitle) return "its model is not in SimObjects";
    if (!jetway->HasConfig()) {
        const SimObjectsFolderManager* folders = Parts().folderManager.get();
        if (folders && folders->LookupTitlePath(title).empty()) return "its model '" + title + "' has no model folder";
        return "its model '" + title + "' has no 'jetway.cfg'";
    }
    const uint32_t type = jetway->GetRecord().JetwayType;
    // Any type outside kJetwayTypeA..kJetwayTypeH is refused.
    if (type < kJetwayTypeA || type > kJetwayTypeH)
        return "its 'jetway.cfg' gives no jetway type the motion knows (A, N, T or H)";
    if (jetway->IsMoving()) return "it is moving";
    return "";
}

void SayDockingRefused(const std::string& tag, const std::string& aircraft, const SimObject& object,
                       const SimObjectModel* model, const std::string& door, uint32_t mask)
{
    const std::string standName = StandName(object.GetStandData());
    const std::string jetway = object.GetNameSuffix();
    // With a reach bit set, JetwayRefusal and UnusableInputs are not consulted.
    const bool outOfReach = (mask & IKFailure::Reach) != 0;
    std::string reason;
    if (!outOfReach) {
        reason = JetwayRefusal(model);
        if (reason.empty()) reason = UnusableInputs(mask);
        // Neither a refusal nor unusable inputs: nothing is written, and no key is taken, so a
        // later refusal of the same jetway can still be said.
        if (reason.empty()) return;
    }
    // "reach|" keeps these keys apart from those of the line above.
    if (!Flags().unservedDockings.insert("reach|" + aircraft + "|" + standName + "|" + jetway + "|" + door).second)
        return;
    if (outOfReach)
        LoopLog().info("%s Jetway '%s' of stand %s cannot reach door %s of %s from where it stands (%s): it does not "
                       "dock there. %s",
                       tag.c_str(), jetway.c_str(), standName.c_str(), door.c_str(), aircraft.c_str(),
                       LimitsMet(mask & IKFailure::Reach).c_str(), kPairingHint);
    else
        LoopLog().info("%s Jetway '%s' of stand %s does not dock at door %s of %s: %s.", tag.c_str(), jetway.c_str(),
                       standName.c_str(), door.c_str(), aircraft.c_str(), reason.c_str());
}

void SayAiDockingPutOff(const std::string& tag, const std::string& aircraft, const StandData& stand)
{
    const std::string standName = StandName(stand);
    // "user|" keeps these keys apart from those of the lines above.
    if (!Flags().unservedDockings.insert("user|" + aircraft + "|" + standName).second) return;
    LoopLog().info("%s %s is parked on stand %s, whose jetways serve the user aircraft: it gets none of them "
                   "until they have undocked from the user aircraft, and the stand stays the user's.",
                   tag.c_str(), aircraft.c_str(), standName.c_str());
}

void ForgetDockingLines()
{
    Flags().unservedDockings.clear();
}

std::string StandKey(const StandData& stand)
{
    // Unlike StandName, the custom designator and number are included, so stands that differ only
    // by those get separate keys.
    return stand.GetAirportIcao() + ":" + stand.GetGateName() + ":" + std::to_string(stand.GetParkingNumber()) + ":" +
           stand.GetCustomDesignator() + ":" + stand.GetCustomNumber();
}

void NearestByKey::Record(const std::string& key, double distance)
{
    // Repeated records halve toward the newest distance rather than averaging all of them: 100,
    // then 50 gives 75, then 25 gives 50.
    const auto [entry, added] = values_.emplace(key, distance);
    if (!added) entry->second = (entry->second + distance) * 0.5;
}

std::optional<std::string> NearestByKey::Nearest(double limit) const
{
    const std::string* nearest = nullptr;
    // The limit is the starting best, so a value equal to the limit is never chosen. The
    // comparison is strict, so on a tie the earlier key in map order stays. With no value below
    // the limit the result is empty.
    double best = limit;
    for (const auto& [key, value] : values_)
        if (value < best) {
            nearest = &key;
            best = value;
        }
    return nearest ? std::optional<std::string>(*nearest) : std::nullopt;
}

}  // namespace program
