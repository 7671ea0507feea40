// Object data answers (user aircraft, probe weather, date and time, ground altitude under an object) and
// the simulator's answers to creation requests.
#include "app/FSProcess.h"

#include "app/HandlerSupport.h"
#include "app/Program.h"
#include "app/Settings.h"
#include "foundation/BitField64.h"
#include "foundation/GeoMath.h"
#include "guidance/GateNumberBox.h"
#include "guidance/VDGSHandler.h"
#include "jetway/JetwayHandler.h"
#include "jetway/LinkedSimObjectHandler.h"
#include "jetway/core/LinkedSimObject.h"
#include "link/SeasonalObjectHandler.h"
#include "link/SimStatus.h"
#include "objects/EnviroDataProbe.h"
#include "objects/InjectionQueue.h"
#include "objects/SimObjectList.h"
#include "scenery/SimBubble.h"
#include "sound/SoundEngine.h"

#include <log4cpp/Category.hh>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>

using namespace velk_ids;
using program::Flags;
using program::IsDebugMode;
using program::LoopLog;
using program::Parts;
using program::SendCreationFinished;
using program::Sim;
using program::User;

namespace {

// Six int32 weather values in this order: wind direction, wind velocity, visibility,
// precipitation, temperature, sea level pressure.
constexpr size_t kProbeWeatherValues = 6;
// Four doubles followed by four int32 values: 32 + 16 = 48 bytes.
constexpr size_t kDateTimeBytes = 4 * sizeof(double) + 4 * sizeof(int32_t);
// The density-altitude display shows five digits, six bits each.
constexpr unsigned kDisplayDigits = 5;
constexpr unsigned kDigitBits = 6;
// Bound applied before the cast to int64, so an out-of-range density altitude stays representable.
constexpr double kLargestShownAltitude = 1e15;

// Up to `count` doubles of the record, copied out (records need not be aligned); the number copied.
template <size_t N>
size_t ReadDoubles(const uint8_t* record, size_t size, std::array<double, N>& out)
{
    if (!record) return 0;
    // Only whole doubles are copied, and never more than N. A 20-byte record gives 2. Callers
    // treat a count below N as a short record and stop.
    const size_t count = std::min(N, size / sizeof(double));
    std::memcpy(out.data(), record, count * sizeof(double));
    return count;
}

// The day of week arrives one higher on the newer platforms.
bool DayOfWeekAsIs()
{
    // The result is passed to SetDayOfWeek to say whether the raw value is used unchanged.
    const std::string& platform = Flags().targetPlatform;
    return platform != "P3Dv3" && platform != "P3Dv4" && platform != "P3Dv5";
}

// The object with that simulator id in the active list, else among the active probes.
SimObject* FindByObjectId(DWORD objectId)
{
    program::Components& parts = Parts();
    // Objects are searched first and probes second. The probe list takes a signed id.
    SimObject* object = parts.activeObjects ? parts.activeObjects->FindByObjectId(objectId) : nullptr;
    if (!object && parts.activeProbes) object = parts.activeProbes->FindByObjectId(static_cast<int32_t>(objectId));
    return object;
}

SimObject* FindByRequestId(int32_t requestId)
{
    program::Components& parts = Parts();
    SimObject* object = parts.activeObjects ? parts.activeObjects->FindByRequestId(requestId) : nullptr;
    if (!object && parts.activeProbes) object = parts.activeProbes->FindByRequestId(requestId);
    return object;
}

EnviroDataProbe* LinkedProbe(const SimObject& object)
{
    // A negative linked index means no probe.
    const int32_t index = object.GetLinkedIndex();
    if (index < 0 || !Parts().activeProbes) return nullptr;
    return Parts().activeProbes->At(index);
}

bool IsLastRequest(uint32_t requestId)
{
    const InjectionQueue* queue = Parts().injectionQueue.get();
    // Without a queue, no request counts as the last one.
    return queue && queue->IsLastRequest(static_cast<int32_t>(requestId));
}

// The creation pass goes on after its last object: the next batch, else the probes, else it ends.
void ContinueCreationPass()
{
    InjectionQueue* queue = Parts().injectionQueue.get();
    if (queue && queue->HasBatches()) {
        FSProcess::RefreshSimBubble();
        return;
    }
    FSProcess::StartProbePass();
}

// ---- Probe weather ------------------------------------------------------------------------------------

struct WindTurn {
    // Signed size of the turn in degrees; positive gives its direction.
    int64_t change = 0;
    bool positive = false;
};

// The turn from the stored direction to the new one; a probe without a direction yet (-1) turns by all of it.
WindTurn TurnOf(int32_t stored, int32_t now)
{
    // For example, stored 350 and now 10 give change -340; past 180 in size, positive becomes
    // true. Stored 10 and now 350 give +340 with positive false. Stored -1 and now 90 give change
    // 90, positive true.
    const int64_t difference = static_cast<int64_t>(now) - stored;
    WindTurn turn;
    turn.change = stored == -1 ? now : difference;
    turn.positive = difference > 0;
    if (std::llabs(turn.change) > 180) turn.positive = turn.change < 0;
    return turn;
}

double AngleOnAxis(const SimObject& object, RotationAxis axis)
{
    switch (axis) {
    case RotationAxis::Pitch: return object.GetPitch();
    case RotationAxis::Bank: return object.GetBank();
    case RotationAxis::Heading: return object.GetHeading();
    // A RotationAxis::None or unknown axis reads as 0.
    default: return 0.0;
    }
}

void FeedWindDriver(SimObject& object, const EnviroDataProbe& probe, const WindTurn& turn)
{
    SimObjectModel* model = object.GetCurrentModel();
    if (!model) return;
    // The driver takes the probe's wind and the turn, then starts from the object's current angle
    // on its own axis, if it has one.
    VDR_WindDirData& driver = *model->GetRotation()->GetWindDirection();
    driver.FeedFromProbe(probe.GetWindDirection(), probe.GetWindVelocity(), turn.positive,
                         static_cast<double>(turn.change));
    const RotationAxis axis = driver.GetAxis();
    if (axis != RotationAxis::None) driver.SetCurrentAngle(AngleOnAxis(object, axis));
}

void ApplyToProbeJetways(EnviroDataProbe& probe)
{
    // Only jetways linked to this same probe take its time of day.
    SimObjectList* active = Parts().activeObjects.get();
    if (!active) return;
    for (int32_t index : active->GetJetwayIndices()) {
        SimObject* object = active->At(index);
        if (object && object->GetLinkedIndex() == probe.GetLinkedIndex() && object->HasObjectFeature(FeatureJetway))
            FSProcess::ApplyTimeOfDayToJetway(object, &probe);
    }
}

void UpdateProbeClients(EnviroDataProbe& probe, const WindTurn& turn)
{
    InjectionQueue* queue = Parts().injectionQueue.get();
    // A copy: a client's re-creation must not disturb the walk.
    const std::vector<SimObject*> clients = probe.GetClients();
    for (SimObject* object : clients) {
        if (!object) continue;
        // A client whose re-injection returns a request id marks that id as the pass's last
        // request and starts the pass. OnProbeWeather then leaves the finish signal to the
        // creation pass.
        const int32_t request = FSProcess::InjectSimObject(object, "Enviro Data update.");
        if (request != 0 && queue) {
            queue->SetLastRequestId(request);
            queue->SetPassStarted(true);
        }
        if (object->HasObjectFeature(FeatureDensityAltitudeDisplay)) FSProcess::WriteDensityAltitude(object, probe);
        if (object->HasObjectFeature(FeatureRotationByWindDirection)) FeedWindDriver(*object, probe, turn);
    }
}

// ---- Date and time ------------------------------------------------------------------------------------

using DateTimeValues = std::array<int32_t, 8>;

DateTimeValues StoredDateTime(const SeasonalObjectHandler& seasonal)
{
    // Snapshot in a fixed order, compared before and after storing a new record to detect any
    // change.
    return {seasonal.GetMonthOfYear(),    seasonal.GetDayOfYear(), seasonal.GetTimeOfDay(),
            seasonal.GetTimeZoneOffset(), seasonal.GetZuluTime(), seasonal.GetLocalYear(),
            seasonal.GetDayOfMonth(),     seasonal.GetDayOfWeek()};
}

void StoreDateTime(SeasonalObjectHandler& seasonal, const uint8_t* record)
{
    // Bytes are copied out, so the record need not be aligned. The doubles are month, day of year,
    // day of week and day of month. The int32 values are zone offset, zulu time, time of day and
    // year.
    double day[4];
    int32_t time[4];
    std::memcpy(day, record, sizeof(day));
    std::memcpy(time, record + sizeof(day), sizeof(time));
    seasonal.SetMonthOfYear(day[0]);
    seasonal.SetDayOfYear(day[1]);
    seasonal.SetDayOfWeek(day[2], DayOfWeekAsIs());
    seasonal.SetDayOfMonth(day[3]);
    seasonal.SetTimeZoneOffset(time[0]);
    seasonal.SetZuluTime(time[1]);
    seasonal.SetTimeOfDay(time[2]);
    seasonal.SetLocalYear(time[3]);
}

// False when the first answer only initialised the values.
bool InitialiseOrRefresh(SeasonalObjectHandler& seasonal)
{
    // Returns false only on the first answer while the queue is absent or not cancelled. Otherwise
    // the caller goes on to compare values. In the cancelled case, the date-time request is
    // stopped first.
    if (seasonal.IsInitialised()) {
        LoopLog().info("[SEASONALOBJECTHANDLER] Refreshing Season/Time Data...");
        return true;
    }
    const InjectionQueue* queue = Parts().injectionQueue.get();
    LoopLog().info("[SEASONALOBJECTHANDLER] Variables initialized!");
    seasonal.SetInitialised();
    if (!queue || !queue->IsCancelled()) return false;
    seasonal.SetChanged(false);
    Sim().StopDateTimeRequest();
    return true;
}

void ReinjectForDateTime()
{
    program::Components& parts = Parts();
    if (!parts.activeObjects) return;
    SimObjectList& active = *parts.activeObjects;
    // Objects other than jetways and VDGS are re-injected, each id becoming the queue's last
    // request. Jetways take the time of day only from a probe that serves all jetways. VDGS are
    // left alone.
    for (int32_t i = 0; i < active.Count(); ++i) {
        SimObject* object = active.At(i);
        const bool jetway = object->HasObjectFeature(FeatureJetway);
        if (!jetway && !object->HasObjectFeature(FeatureVDGS)) {
            const int32_t request = FSProcess::InjectSimObject(object, "MOY,DOY/DOM/DOW,TOD,TIME update.");
            if (request != 0 && parts.injectionQueue) parts.injectionQueue->SetLastRequestId(request);
        } else if (jetway) {
            EnviroDataProbe* probe = LinkedProbe(*object);
            if (probe && probe->IsAllJetways()) FSProcess::ApplyTimeOfDayToJetway(object, probe);
        }
    }
}

// ---- Ground altitude ----------------------------------------------------------------------------------

void MoveSoundsTo(SimObject& object)
{
    XYZData at;
    // The object's position is converted once and used for both the animation sounds and the
    // jetway's sound.
    GeoMath::LLAToSimXYZ(object.GetLatitude(), object.GetLongitude(), object.GetAltitude(), at);
    if (object.HasObjectFeature(FeatureTriggAnimationTextMenu) || object.HasObjectFeature(FeatureTriggAnimationProximity) ||
        object.HasObjectFeature(FeatureControllableAnimation)) {
        for (int32_t i = 0; i < object.GetModelCount(); ++i) {
            // Read first: only a model with sounds is changed.
            if (!std::as_const(object).GetModel(i)->HasAnimationSounds()) continue;
            object.GetModel(i)->GetTriggerableAnimation(3)->SetSoundPositions(at.x, at.y, at.z);
        }
    }
    if (!object.HasObjectFeature(FeatureJetway)) return;
    Jetway* jetway = LinkedSimObjectHandler::JetwayOf(&object);
    // Only a jetway with sound enabled moves its sound.
    if (jetway && jetway->IsSoundEnabled()) jetway->UpdateSoundPosition(at.x, at.y, at.z);
}

// ---- Assigned object id -------------------------------------------------------------------------------

// An answer for a creation that is no longer waiting: the new simulated object goes again.
void RemoveUnwanted(SimObject* object, uint32_t request, DWORD newId)
{
    const bool debug = IsDebugMode();
    // Without a matching object, only the simulator's new object is removed. With one, the title
    // is kept and quiet re-creation is set before both the new simulated object and the program's
    // object are removed.
    if (!object) {
        if (debug) LoopLog().debug("RAW Removal of 'old' SimObject! ReqID=%d", static_cast<int>(request));
        Sim().RemoveObject(newId, request);
        return;
    }
    if (debug) LoopLog().debug("Referenced Removal of 'old' SimObject! ReqID=%d", static_cast<int>(request));
    object->SetQuietRecreation(true);
    object->SetCreatedSimTitle(object->GetCurrentSimTitle());
    Sim().RemoveObject(newId, request);
    FSProcess::RemoveSimObject(object, false);
}

// The id belongs to one of the jetway's parts when one is waiting for its object.
bool PlaceWaitingPart(SimObject& object, DWORD newId)
{
    // The id goes to the first injected slot in order, and only to that one. Returns false for
    // non-jetways, leaving the caller to adopt the object.
    if (!object.HasObjectFeature(FeatureJetway)) return false;
    const Jetway* jetway = LinkedSimObjectHandler::JetwayOf(&object);
    if (!jetway) return false;
    for (uint32_t slot = LinkedSimObjectHandler::kFirstSlot; slot <= LinkedSimObjectHandler::kLastSlot; ++slot) {
        if (!jetway->IsPartInjected(static_cast<int>(slot))) continue;
        FSProcess::PlaceCreatedObject(slot, &object, newId);
        return true;
    }
    return false;
}

void WriteRestPose(SimObject& object)
{
    const DWORD id = object.GetObjectId();
    // Only model 1's parked pose is sent to the simulator; model 0 computes its own. The gate
    // number is written only while model 0 is the current one.
    if (object.HasMultipleModels()) {
        Jetway& dynamic = *object.GetModel(1)->GetJetway();
        dynamic.SetDataValues4(object.GetLatitude(), object.GetLongitude(), object.GetAltitude(), object.GetHeading());
        const JetwayMotionRecord pose = dynamic.ComputeParkedPose();
        object.GetModel(0)->GetJetway()->ComputeParkedPose();
        Sim().SetJetwayMotion(id, &pose);
        if (object.GetCurrentModelIndex() == 0) FSProcess::WriteGateNumber(&object, nullptr);
        return;
    }
    SimObjectModel* model = object.GetCurrentModel();
    if (!model) return;
    // Single-model objects go through the shared rest pose writer with the model's jetway.
    program::WriteRestPose(object, *model->GetJetway());
}

// A jetway whose new object replaces the old one once no part is left to create.
void FinishJetwayRecreation(SimObject& object, DWORD oldId, DWORD newId)
{
    // The old id is put back for a moment so that RemoveSimObject acts on the old object, then the
    // new id is set. Swapping this order would remove the new one.
    const double altitude = object.GetAltitude();
    Sim().SetObjectAltitude(newId, &altitude);
    object.SetObjectId(oldId);
    Sim().RemoveObject(oldId, object.GetRequestId());
    FSProcess::RemoveSimObject(&object, true);
    object.SetRecreatePending(false);
    object.SetInSimulation(true);
    object.SetObjectId(newId);
}

// A refused part of a jetway created anew frees its slot only: once no other part is on its way, the new
// object takes the old one's place, as the first part's id would have made it.
void SettleRefusedPart(SimObject& object, uint32_t slot)
{
    const Jetway* jetway = LinkedSimObjectHandler::JetwayOf(&object);
    if (!jetway || !object.IsRecreatePending()) return;
    // Waits while any slot is still injected. Slots are 1-based, so Parts[slot - 1] holds the
    // refused part whose creation tag serves as the old id.
    for (uint32_t s = LinkedSimObjectHandler::kFirstSlot; s <= LinkedSimObjectHandler::kLastSlot; ++s)
        if (jetway->IsPartInjected(static_cast<int>(s))) return;
    FinishJetwayRecreation(object, jetway->GetRecord().Parts[slot - 1].GetCreationTag(), object.GetObjectId());
}

// A refused creation ends the re-creation it was for. A jetway whose old object still stands keeps it,
// with the model that object shows (its created title), so that nothing takes it for the refused model.
void EndRefusedRecreation(SimObject& object)
{
    if (!object.IsRecreatePending()) return;
    object.SetRecreatePending(false);
    if (!object.IsInSimulation()) return;
    // The first model whose title matches the created title is selected and made current. Without
    // a match, the current model stays.
    for (int32_t i = 0; i < object.GetModelCount(); ++i) {
        const SimObjectModel* model = std::as_const(object).GetModel(i);
        if (!model || model->GetSimTitle() != object.GetCreatedSimTitle()) continue;
        object.SelectModel(i);
        object.SetCurrentModelIndex(static_cast<int16_t>(i));
        return;
    }
}

void SettleJetway(SimObject& object, DWORD oldId)
{
    program::Components& parts = Parts();
    const DWORD newId = object.GetObjectId();
    // The rest pose is written first. Objects not placed above ground create their missing parts.
    // If none are created, a pending re-creation finishes here; otherwise the waiting parts
    // decide, and a refused part is settled by SettleRefusedPart.
    WriteRestPose(object);
    const bool agl = object.IsAltitudeAgl();
    if (!agl) {
        const uint32_t created = parts.linkedObjectHandler ? parts.linkedObjectHandler->InjectMissingParts(
                                                                 &object, oldId, parts.injectionQueue.get())
                                                           : 0;
        if (created == 0 && object.IsRecreatePending()) FinishJetwayRecreation(object, oldId, newId);
    }
    // An object placed above ground is registered, and its simulation disabled, only at zero
    // altitude. The others wait for the ground altitude answer.
    if (!agl || object.IsAltitudeZero()) {
        if (parts.jetwayHandler) parts.jetwayHandler->AddStandJetway(&object);
        Sim().SetSimDisabled(newId);
    }
    if (parts.activeObjects) {
        parts.activeObjects->IncrementCreatedCount();
        parts.activeObjects->ForgetRefusedJetway(&object);
    }
}

void SettleVdgs(SimObject& object)
{
    SimObjectModel* model = object.GetCurrentModel();
    const DWORD id = object.GetObjectId();
    if (model) {
        // Set to standby, then its display record is written before the simulation is turned off.
        VDGS& vdgs = *model->GetVDGS();
        vdgs.SetStateStandby();
        const VdgsDisplayRecord record = vdgs.GetDisplayRecord().ToArray();
        Sim().SetVdgsDisplay(id, &record);
    }
    Sim().SetSimDisabled(id);
    FSProcess::RegisterVdgsDisplay(&object);
    // Guidance is registered and activation is requested for any object with the VDGS feature,
    // even one without a model.
    if (Parts().vdgsHandler) Parts().vdgsHandler->RequestActivation();
}

// A probe starts its weather request; any other model is switched to a still object.
void StartSimulation(SimObject& object, const SimObjectModel* model)
{
    const DWORD id = object.GetObjectId();
    // A missing model, or one that does not keep the simulation enabled, freezes the object and
    // disables its simulation.
    if (!model || !model->GetKeepSimEnabled()) {
        Sim().SetSimDisabled(id);
        Sim().FreezeObject(id);
        return;
    }
    // A probe's request id is its linked index plus one, so index 0 requests id 1. The pending
    // count raised here is lowered in OnProbeWeather when the weather arrives.
    const int64_t request = static_cast<int64_t>(object.GetLinkedIndex()) + 1;
    if (request > EnviroDataProbe::kMaxWeatherRequests) {
        LoopLog().error("Environmental Data Probe Handling: Too many EDPs! (>64)");
        return;
    }
    if (!EnviroDataProbe::IsWeatherRequestId(request)) return;
    object.SetRequestId(static_cast<uint32_t>(request));
    if (Parts().injectionQueue) Parts().injectionQueue->IncrementPending();
    Sim().StartProbeRequest(id, static_cast<DWORD>(request));
}

void StartTimer(SimObject& object)
{
    // Read first: only a model with a timer needs to be the object's own.
    const SimObjectModel* shared = std::as_const(object).GetCurrentModel();
    if (!shared || !shared->HasTimer()) return;
    TimerData& timer = *object.GetCurrentModel()->GetTimer();
    // The timer reads the shared paused flag, so it can stop while the simulator is paused.
    if (Parts().simStatus) timer.SetPauseFlagPtr(Parts().simStatus->GetPausedFlag());
    timer.Bind(Sim().GetHandle(), DefVelocityBodyZ, object.GetObjectId());
    timer.Toggle();
}

void AdoptObject(SimObject& object, DWORD newId)
{
    // The previous id is read before the new one is set. SettleJetway needs it to replace the old
    // object.
    const DWORD oldId = object.GetObjectId();
    object.SetAssigned(true);
    object.SetObjectId(newId);
    object.SetInSimulation(true);
    object.SetCreateRequested(false);
    if (!object.IsQuietRecreation())
        LoopLog().info(" + SimObject '%s' [%s]. ID: %d", object.GetName().c_str(), object.GetCurrentSimTitle().c_str(),
                       static_cast<int>(newId));
    if (object.IsAltitudeAgl()) Sim().RequestObjectAltitude(newId);
    if (newId != 0) {
        // Zero is written first. A synchronised object with a model then overwrites it with its
        // animation state.
        const double still = 0.0;
        Sim().SetVelocityBodyY(newId, &still);
        const SimObjectModel* model = std::as_const(object).GetCurrentModel();
        if (object.IsSynchronised() && model) {
            const double state = model->GetAnimationState()->ToDouble();
            Sim().SetVelocityBodyY(newId, &state);
        }
    }
    if (object.HasObjectFeature(FeatureJetway)) SettleJetway(object, oldId);
    if (object.HasObjectFeature(FeatureVDGS)) SettleVdgs(object);
    StartSimulation(object, std::as_const(object).GetCurrentModel());
    StartTimer(object);
    // An object placed above ground at a non-zero height waits for its ground altitude and
    // re-creation before the pass may go on.
    const bool placed = !object.IsAltitudeAgl() || object.IsAltitudeZero();
    if (placed && IsLastRequest(object.GetRequestId())) ContinueCreationPass();
}

}  // namespace

namespace FSProcess {

void OnUserAircraftData(const uint8_t* record, size_t size)
{
    // The record must hold all values. A user aircraft that rejects them stops the update, while a
    // missing user aircraft does not.
    std::array<double, UserAircraft::kSimDataCount> v{};
    if (ReadDoubles(record, size, v) < v.size()) return;
    UserAircraft* user = User();
    if (user && !user->SetFromSimData(v.data(), v.size())) return;
    SoundEngine* engine = Parts().soundEngine.get();
    // Latitude, longitude, altitude, pitch, bank, heading, world velocities x, y, z, ...
    if (engine && !engine->IsDisabled()) engine->UpdateListener(v[0], v[1], v[2], v[5], v[6], v[7], v[8]);

    const program::State& flags = Flags();
    SimBubble* bubble = Parts().simBubble.get();
    // No bubble check runs while the position is being changed from the UI, or before the position
    // is initialised.
    if (!bubble || flags.uiPositionChange || !flags.positionInitialised) return;
    const int32_t mode = bubble->CheckForUpdate(v[0], v[1], v[2]);
    if (mode != SimBubble::kNoUpdate) Sim().TransmitEventWithData(EventSimBubbleUpdate, static_cast<DWORD>(mode));
}

void OnUserAircraftState(const uint8_t* record, size_t size)
{
    std::array<double, UserAircraft::kStateDataCount> v{};
    if (ReadDoubles(record, size, v) < v.size()) return;
    if (UserAircraft* user = User()) user->SetStateFromSimData(v.data(), v.size());
}

void OnProbeWeather(DWORD objectId, const uint8_t* record, size_t size)
{
    if (!record || size < kProbeWeatherValues * sizeof(int32_t)) return;
    EnviroDataProbe* probe = Parts().activeProbes ? Parts().activeProbes->FindByObjectId(static_cast<int32_t>(objectId))
                                                  : nullptr;
    if (!probe) {
        // Once per answer of the simulator: a line through the peer limiter.
        program::PeerLine(log4cpp::Priority::ERROR, "Environmental Data Probe Handling: EDP not found in list!");
        return;
    }
    int32_t v[kProbeWeatherValues];
    std::memcpy(v, record, sizeof(v));
    // The turn is computed before the new direction is stored, so it measures from the previous
    // value.
    const WindTurn turn = TurnOf(probe->GetWindDirection(), v[0]);
    probe->SetWindDirection(v[0]);
    probe->SetWindVelocity(v[1]);
    probe->SetVisibility(v[2]);
    probe->SetPrecipitation(v[3]);
    probe->SetTemperature(v[4]);
    probe->SetSeaLevelPressure(v[5]);

    if (probe->IsAllJetways()) ApplyToProbeJetways(*probe);
    UpdateProbeClients(*probe, turn);

    InjectionQueue* queue = Parts().injectionQueue.get();
    if (!queue) return;
    queue->DecrementPending();
    // Creation-finished is sent only when no client re-injection started a pass and no probe
    // answer is still awaited.
    if (!queue->IsPassStarted() && queue->GetPending() == 0) SendCreationFinished();
}

void OnDateTime(const uint8_t* record, size_t size)
{
    SeasonalObjectHandler* seasonal = Parts().seasonal.get();
    if (!seasonal) return;
    // Answers are ignored unless a change was requested.
    if (!seasonal->IsChanged()) {
        LoopLog().info("[SEASONALOBJECTHANDLER] Skipping update...");
        return;
    }
    if (!record || size < kDateTimeBytes) return;
    const DateTimeValues before = StoredDateTime(*seasonal);
    StoreDateTime(*seasonal, record);
    if (!InitialiseOrRefresh(*seasonal)) return;
    // Objects are re-injected only when some stored value actually changed.
    if (StoredDateTime(*seasonal) == before) return;
    ReinjectForDateTime();
    const InjectionQueue* queue = Parts().injectionQueue.get();
    // Another date-time request starts only when the queue holds no requests and no change is
    // already being followed.
    if ((!queue || !queue->HasRequests()) && !seasonal->IsChanged()) {
        seasonal->SetChanged(true);
        Sim().StartDateTimeRequest();
    }
}

void OnGroundAltitude(DWORD objectId, const uint8_t* record, size_t size)
{
    if (!record || size < sizeof(double)) return;
    SimObject* object = FindByObjectId(objectId);
    if (!object) return;
    double ground = 0.0;
    std::memcpy(&ground, record, sizeof(ground));
    // No ground to stand on: the object stays where it is.
    if (!std::isfinite(ground)) return;

    const double height = object->GetAltitude();
    if (ground - height == 0.0)
        LoopLog().debug("Legacy Offset altitude bug code section...not active anymore! pAlt=%f ; pSO->getAlt=%f ; Name=%s",
                        ground, height, object->GetName().c_str());
    // The altitude written is the object's height plus the ground. For example, height 3 over
    // ground 120 gives 123.
    object->ApplyGroundElevation(ground, height, true);
    const double altitude = height + ground;
    Sim().SetObjectAltitude(object->GetObjectId(), &altitude);
    MoveSoundsTo(*object);

    // The object is then removed and injected again with its new altitude, with quiet re-creation
    // cleared so that the creation is logged.
    object->SetCreatedSimTitle(object->GetCurrentSimTitle());
    Sim().RemoveObject(object->GetObjectId(), object->GetRequestId());
    RemoveSimObject(object, true);
    object->SetQuietRecreation(false);
    InjectSimObject(object, "AGL Object, Workaround recreation");
}

void WriteDensityAltitude(SimObject* object, const EnviroDataProbe& probe)
{
    if (!object) return;
    // For example, altitude 1000, pressure 1013 and temperature 15 give a pressure altitude of
    // 1000, an ISA of 13.02 and 1000 + 118.8 × 1.98 ≈ 1235.2. Ceil gives 1236, shown as 1230.
    const double pressureAltitude = object->GetAltitude() + (1013.0 - probe.GetSeaLevelPressure()) * 30.0;
    const double isaTemperature = 15.0 - pressureAltitude * 0.00198;
    const double densityAltitude = pressureAltitude + 118.8 * (probe.GetTemperature() - isaTemperature);
    if (std::isnan(densityAltitude)) return;
    const double bounded = std::clamp(std::ceil(densityAltitude), -kLargestShownAltitude, kLargestShownAltitude);
    // Integer division truncates toward zero, so -1236 shows as -1230.
    int64_t shown = static_cast<int64_t>(bounded) / 10 * 10;

    BitField64 word;
    // The word starts with all 30 digit bits set. Groups past the last digit keep that all-ones
    // value.
    word.SetRaw((1u << 30) - 1, 0);
    unsigned k = 0;
    // The lowest digit goes in the lowest group. For 1230, the groups hold 0, 3, 2, 1, and the
    // fifth stays all ones.
    do {
        const int64_t digit = shown % 10;
        shown = (shown - digit) / 10;
        // A negative digit is too wide for its group: the group shows blank.
        word.SetBits(k * kDigitBits, k * kDigitBits + kDigitBits - 1, static_cast<uint64_t>(digit));
        ++k;
    } while (shown != 0 && k < kDisplayDigits);
    const double value = word.ToDouble();
    Sim().SetVelocityWorldX(object->GetObjectId(), &value);
}

void OnAssignedObjectId(DWORD requestId, DWORD objectId)
{
    // The simulator gives each id to one object: from now on it is the program's.
    DropTakenRegistration(objectId);
    InjectionQueue* queue = Parts().injectionQueue.get();
    // The id is masked to its request part. When ReadTag fails, the answer belongs to a request
    // sent before a rebuild.
    uint32_t request = requestId & InjectionQueue::kRequestIdMask;
    if (queue && !queue->ReadTag(requestId, request)) {
        // Sent before a rebuild: its request id may now name another object's creation.
        if (IsDebugMode()) LoopLog().debug("RAW Removal of 'old' SimObject! ReqID=%d", static_cast<int>(request));
        Sim().RemoveObject(objectId, request);
        return;
    }
    SimObject* object = FindByRequestId(static_cast<int32_t>(request));
    // With no queue, every answer counts as awaited. A creation no longer awaited is removed
    // again.
    const bool waiting = !queue || queue->UnmapObject(static_cast<int32_t>(request));
    if (!waiting) {
        RemoveUnwanted(object, request, objectId);
        return;
    }
    // A jetway part's id is placed in its slot, and the jetway itself is not adopted for it.
    if (!object || PlaceWaitingPart(*object, objectId)) return;
    AdoptObject(*object, objectId);
}

void OnCreateObjectFailed(DWORD sendId)
{
    InjectionQueue* queue = Parts().injectionQueue.get();
    // The send id maps to a request, 0 when nothing matches. Without an object, only the
    // simulator's errors are logged.
    const int32_t request = queue ? queue->TakeRequest(static_cast<int32_t>(sendId)) : 0;
    SimObject* object = request != 0 ? FindByRequestId(request) : nullptr;
    if (!object) {
        // No creation of the program's waits for it: the simulator's message alone, as peers' lines are.
        if (request != 0) program::SimulatorError("CreationMap mismatch! Unable to find SimObject.");
        program::SimulatorError("SimConnect EXCEPTION! Not able to create SimObject ''");
        return;
    }
    const std::string text = object->GetNameSuffix() + "::" + object->GetCurrentSimTitle();
    // A refused part of a jetway frees that part's slot only; the jetway itself stands.
    LinkedSimObjectHandler* parts = Parts().linkedObjectHandler.get();
    // A non-zero slot means the refusal was for a jetway part. Otherwise the object's creation
    // flags are reset and its re-creation ends.
    const uint32_t slot = parts ? parts->OnPartCreationFailed(object, sendId) : 0;
    if (slot != 0) {
        SettleRefusedPart(*object, slot);
    } else {
        object->SetAssigned(false);
        object->SetCreatePending(false);
        object->SetCreateRequested(false);
        EndRefusedRecreation(*object);
        // A jetway the refusal leaves with no object waits for no creation: the AI scans need not wait for it.
        if (object->HasObjectFeature(FeatureJetway) && !object->IsInSimulation() && Parts().activeObjects)
            Parts().activeObjects->CountRefusedJetway(object);
    }
    // A refused last request still moves the creation pass on, so the pass does not stall.
    if (queue->IsLastRequest(request)) ContinueCreationPass();
    // The program's own object: what peers sent never silences it.
    program::OwnLine(log4cpp::Priority::ERROR, "SimConnect EXCEPTION! Not able to create SimObject '" + text + "'");
}

void WriteGateNumber(SimObject* object, LinkedSimObject* part)
{
    const GateNumberBox* box = Parts().gateNumberBox.get();
    if (!object || !box) return;
    const Jetway* jetway = LinkedSimObjectHandler::JetwayOf(object);
    // Nothing is written while part 1 is still injected.
    if (!jetway || jetway->IsPartInjected(1)) return;
    const StandData& stand = object->GetStandData();
    const std::string designator = stand.GetCustomDesignator();
    const size_t n = designator.size();
    // The designator must end in a space and one capital letter. For example, "Gate B" with custom
    // number "12" gives "B12".
    if (!stand.HasCustomDesignator() || n < 2 || designator[n - 2] != ' ') return;
    const char letter = designator[n - 1];
    if (letter < 'A' || letter > 'Z') return;
    const GateNumberRecord digits = box->DigitsFromString(letter + stand.GetCustomNumber());
    // The digits go to the given part's object, or to the jetway's own object when no part is
    // given.
    Sim().SetGateNumberDigits(part ? part->GetObjectId() : object->GetObjectId(), &digits);
}

}  // namespace FSProcess
