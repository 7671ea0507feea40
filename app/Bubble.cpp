// The reload of the placement data and the sim-bubble cycle: position initialisation, the reset of the
// jetway module, the removal of the old objects, the filtering and the paced creation of the new ones.
#include "app/FSProcess.h"

#include "aircraft/AircraftParameters.h"
#include "aircraft/UserAircraft.h"
#include "app/HandlerSupport.h"
#include "app/Program.h"
#include "app/Settings.h"
#include "guidance/StandTextMenu.h"
#include "guidance/TriggerObjectTextMenu.h"
#include "guidance/StandFacilitiesTextMenu.h"
#include "guidance/VDGSHandler.h"
#include "guidance/VarDrivenAnimationSubMenu.h"
#include "jetway/AIMonitor.h"
#include "jetway/JetwayHandler.h"
#include "jetway/core/LinkedSimObject.h"
#include "jetway/LinkedSimObjectHandler.h"
#include "link/SeasonalObjectHandler.h"
#include "objects/EnviroDataProbe.h"
#include "objects/InjectionQueue.h"
#include "objects/SimObjectList.h"
#include "platform/clock.h"
#include "scenery/QuadTree.h"
#include "scenery/SceneryFileRegistry.h"
#include "scenery/SimBubble.h"
#include "scenery/SimObjectsFolderManager.h"

#include <log4cpp/Category.hh>

using namespace velk_ids;
using program::Flags;
using program::IsDebugMode;
using program::LoopLog;
using program::Parts;
using program::RootLog;
using program::SendCreationFinished;
using program::Sim;

namespace {

// Milliseconds given to Sleep, which blocks the calling thread. The paced creation pauses this
// long before each later batch, and the rebuild reset pauses once after stopping the jetways.
constexpr DWORD kBatchPauseMs = 25;

// Empties what the placement files filled, before they are read again.
void EmptyForReload()
{
    // Every component is optional and each step checks its pointer, so a partial setup empties
    // only the parts that exist.
    program::Components& parts = Parts();
    if (parts.injectionQueue) parts.injectionQueue->Reset();
    if (parts.sceneryFileRegistry) parts.sceneryFileRegistry->Clear();
    if (parts.customCommands) parts.customCommands->clear();
    // The tree points into the full list: it goes first.
    if (parts.quadTree) parts.quadTree->Clear();
    if (parts.allObjects) parts.allObjects->Reset();
    if (parts.readProbes) parts.readProbes->Clear();
    if (parts.protectionZones) parts.protectionZones->Clear();
    if (parts.aircraftParameters) parts.aircraftParameters->Clear();
    if (parts.simBubble) parts.simBubble->ForgetJetwayConfigs();
    // A new load says again why a docking moved nothing.
    program::ForgetDockingLines();
    Flags().standlessParking.reset();
    FSProcess::ResetVdgsDisplays();
    // Runs before the jetway handler's Reset, since it walks that handler's list of
    // client-registered jetways.
    FSProcess::ProbeExternalObjects();
    FSProcess::AnswerApiJobsStoppedByRebuild();
    if (parts.jetwayHandler) parts.jetwayHandler->Reset();
    program::StandMenu().Reset();
}

void ReadPlacementFiles()
{
    program::Components& parts = Parts();
    SceneryFileRegistry* registry = parts.sceneryFileRegistry.get();
    const bool debug = IsDebugMode();
    // The folder manager and the registry both get the debug mode and the target platform before
    // any file is searched.
    if (parts.folderManager) {
        parts.folderManager->SetDebugMode(debug);
        parts.folderManager->SetSimPlatform(Flags().targetPlatform);
    }
    if (registry) {
        registry->SetDebugMode(debug);
        registry->SetSimPlatform(Flags().targetPlatform);
    }
    // The four lists are filled only when all of them exist. The registry alone still finds the
    // files and warns about stray stand airports.
    const bool lists = registry && parts.allObjects && parts.readProbes && parts.customCommands;

    RootLog().debug("Trying to find Custom Configuration files...");
    if (registry) registry->FindSdxCfgFiles();
    RootLog().debug("Trying to build SimObject List out of Custom Config files...");
    // The SDX pass starts from 0, and the count it returns is the first argument of the XML pass.
    // When a list is missing, both passes are skipped and the count stays 0.
    int32_t count = 0;
    if (lists)
        count = registry->BuildListsFromSdx(0, *parts.customCommands, *parts.allObjects, *parts.readProbes,
                                            parts.protectionZones.get());
    RootLog().debug("Trying to find XML Definition files...");
    if (registry) registry->FindXmlFiles();
    RootLog().debug("Trying to build SimObject List out of XML definition files...");
    if (lists)
        registry->BuildListsFromXml(count, *parts.allObjects, *parts.readProbes, parts.protectionZones.get());
    if (registry) registry->WarnStrayStandAirports();

    RootLog().debug("List generated! Trying now to insert into QuadTree...");
    if (parts.quadTree && parts.allObjects) {
        SimObjectList& all = *parts.allObjects;
        // Each entry carries latitude, longitude, group index and a pointer into the full list.
        // The tree therefore holds references only, and the list must outlive it.
        for (int32_t i = 0; i < all.Count(); ++i) {
            SimObject* object = all.At(i);
            parts.quadTree->Insert({object->GetLatitude(), object->GetLongitude(), object->GetGroupIndex(), object});
        }
        RootLog().debug("QuadTree populated with SimObject references.");
    }
    // Zero when there is no full list.
    Flags().objectCount = parts.allObjects ? static_cast<size_t>(parts.allObjects->Count()) : 0;
}

// Removes every active object and probe that is in the simulation.
void RemoveActiveObjects()
{
    // Objects and probes not in the simulation are skipped. Each removed one keeps its current
    // title as the created title, and is removed from the simulator before RemoveSimObject runs
    // with false.
    program::Components& parts = Parts();
    if (parts.activeObjects) {
        SimObjectList& active = *parts.activeObjects;
        for (int32_t i = 0; i < active.Count(); ++i) {
            SimObject* object = active.At(i);
            if (!object->IsInSimulation()) continue;
            object->SetCreatedSimTitle(object->GetCurrentSimTitle());
            Sim().RemoveObject(object->GetObjectId(), object->GetRequestId());
            FSProcess::RemoveSimObject(object, false);
        }
    }
    if (parts.activeProbes) {
        EnviroDataProbeList& probes = *parts.activeProbes;
        for (int32_t i = 0; i < probes.Count(); ++i) {
            EnviroDataProbe* probe = probes.At(i);
            if (!probe->IsInSimulation()) continue;
            probe->SetCreatedSimTitle(probe->GetCurrentSimTitle());
            // By the probe's index: the connection stops the request that index was started with.
            Sim().StopProbeRequest(probe->GetObjectId(), static_cast<DWORD>(probe->GetLinkedIndex()));
            Sim().RemoveObject(probe->GetObjectId(), probe->GetRequestId());
            FSProcess::RemoveSimObject(probe, false);
        }
    }
}

// The placed jetways go with the bubble, and the doors of the user aircraft they served are free. A jetway
// a client registered stays where it stands: docked, it keeps its door.
void FreeDoorsOfPlacedJetways(UserAircraft& user)
{
    // Example: a door whose jetway id 12 the handler still finds keeps it. A door with id 12 that
    // is not found, or with id 0 or -1, gets -1. Without a handler, every door gets -1.
    JetwayHandler* handler = Parts().jetwayHandler.get();
    for (const auto& [door, exit] : user.GetExits()) {
        const int32_t id = exit.GetJetwayId();
        if (id > 0 && handler && handler->FindJetway(static_cast<uint32_t>(id))) continue;
        user.AssignJetwayToExit(door, -1);
    }
}

// Everything of the previous bubble that the rebuild replaces; the module is asked to stop its jetways.
void ResetForRebuild()
{
    program::Components& parts = Parts();
    // InitDataRequests marks the seasonal handler changed when it starts the date-time request.
    // Clearing the mark here stops that request only once, even when several rebuilds follow.
    if (parts.seasonal && parts.seasonal->IsChanged()) {
        parts.seasonal->SetChanged(false);
        Sim().StopDateTimeRequest();
    }
    if (parts.injectionQueue) parts.injectionQueue->Reset();
    if (parts.aiMonitor) {
        parts.aiMonitor->Reset();
        parts.aiMonitor->ClearPending();
    }
    // The requested and created counts restart from zero for the objects of the new bubble.
    if (parts.activeObjects) {
        parts.activeObjects->ResetRequestedCount();
        parts.activeObjects->ResetCreatedCount();
        FreeDoorsOfPlacedJetways(parts.activeObjects->GetUserAircraft());
    }
    // Pending API jobs are answered before the module's jetways are reset, and the tracked AI jobs
    // are dropped below.
    FSProcess::AnswerApiJobsStoppedByRebuild();
    if (parts.jetwayHandler) parts.jetwayHandler->ResetAllJetways();
    // No job runs any more: a toggle of the AI detection that waited for them takes effect.
    FSProcess::ToggleAiTrafficDetection();
    FSProcess::DeselectStand(false);
    // Blocks the thread for the batch pause before the menus and displays are reset and the module
    // is told to reset all jetways.
    Sleep(kBatchPauseMs);
    if (program::StandOpsMenu().IsDisplayed()) {
        Sim().CloseTextMenu(EventStandOpsPageResult);
        program::StandOpsMenu().SetDisplayed(false);
    }
    FSProcess::ResetVdgsDisplays();
    if (parts.aiMonitor) parts.aiMonitor->ClearTrackedJobs();
    Sim().TransmitEvent(EventJetwayResetAll);
    // The wait counts from the first reset the module has left unanswered and not yet been named for, so
    // that resets sent faster than the wait (another client's bubble-update events) cannot put off its line.
    if (!Flags().moduleResetAsked || Flags().moduleSilenceWarned) {
        // Example: a first reset at 10000 ms sets the time. A second one at 12000 ms, before any
        // WARN, leaves it at 10000, so WatchModuleReset warns at 10000 plus kModuleAnswerMs. After
        // a WARN, the next reset starts a new wait.
        Flags().moduleResetSentMs = platform::CurrentClock().NowMs();
        Flags().moduleSilenceWarned = false;
    }
    Flags().moduleResetAsked = true;
    // Cleared so that a later bubble update may again be settled by a protection zone instead of a
    // rebuild.
    Flags().positionInitialisation = false;
}

}  // namespace

namespace FSProcess {

// With reload false (first load), nothing is emptied and no position initialisation is asked for.
// With true, the old data is emptied first and the dispatch loop then gets a position
// initialisation.
void ReloadAll(bool reload)
{
    program::Components& parts = Parts();
    if (reload) EmptyForReload();
    RootLog().debug("Trying to read Settings from orvanes.ini file...");
    if (parts.settings) parts.settings->Read();
    // Comes after the settings are read, so the jetway control gets the values just read.
    PassSettingsToJetwayControl();
    ReadPlacementFiles();
    RootLog().debug("Trying to generate Aircraft Parameter Map from the INI file...");
    if (parts.aircraftParameters) parts.aircraftParameters->ReadParameters();
    if (!reload) {
        RootLog().debug("SDX/XML/INI Handling done! Start FS Processing...");
        return;
    }
    RootLog().debug("SDX/XML/INI Handling done! Going back to the Dispatch Loop...");
    LoopLog().debug("Initialize Position after Reset.");
    // Mode 1 is sent as the event data of the bubble-update event.
    RequestPositionInit(1);
}

// Warns at most once per wait. moduleSilenceWarned blocks further warnings until OnModuleAnswered
// clears it or ResetForRebuild starts a new wait.
void WatchModuleReset()
{
    program::State& flags = Flags();
    if (!flags.moduleResetAsked || flags.moduleSilenceWarned) return;
    // The limit is printed in whole seconds: kModuleAnswerMs divided by 1000.
    if (platform::CurrentClock().NowMs() - flags.moduleResetSentMs < program::State::kModuleAnswerMs) return;
    flags.moduleSilenceWarned = true;
    LoopLog().warn("[SIMBUBBLE] The jetway module has not answered the reset of its jetways "
                   "(\"VELK.JetwayAction.ResetAll\") within %d s: no object is placed until it answers "
                   "(\"VELK.ReloadAll\"). Is the module loaded by the simulator? Waiting for its answer...",
                   static_cast<int>(program::State::kModuleAnswerMs / 1000));
}

void NameUnansweredResetAtEnd()
{
    const program::State& flags = Flags();
    // A run shorter than the wait (a day played faster than real time) ends before the WARN: the end
    // names the silence instead, so that a missing module is never left unsaid. A reset sent within the
    // last second may simply not have had its answer yet: a module answers within a few frames.
    constexpr uint64_t kAnswerExpectedMs = 1000;
    if (!flags.moduleResetAsked || flags.moduleSilenceWarned) return;
    const uint64_t waited = platform::CurrentClock().NowMs() - flags.moduleResetSentMs;
    if (waited < kAnswerExpectedMs) return;
    // Example: 2500 ms waited prints 2.5 s.
    const double seconds = static_cast<double>(waited) / 1000.0;
    LoopLog().warn("[SIMBUBBLE] The jetway module had not answered the reset of its jetways "
                   "(\"VELK.JetwayAction.ResetAll\") when the simulator ended, %.1f s after it: no object was "
                   "placed after that reset. Is the module loaded by the simulator?",
                   seconds);
}

// Clears the warned state even when no WARN was given, then rebuilds the bubble around the given
// position.
void OnModuleAnswered(double latitude, double longitude, double altitudeFeet)
{
    program::State& flags = Flags();
    if (flags.moduleSilenceWarned) {
        const double seconds = static_cast<double>(platform::CurrentClock().NowMs() - flags.moduleResetSentMs) / 1000.0;
        // Any client can send the event, and nothing says who did: the line tells what came, not from whom.
        LoopLog().info("[SIMBUBBLE] VELK.ReloadAll came after the WARN, %.1f s after the reset: placing the objects "
                       "starts.",
                       seconds);
    }
    flags.moduleSilenceWarned = false;
    UpdateSimBubble(latitude, longitude, altitudeFeet);
}

// For each client-registered jetway that is still found, its sound is stopped and its sim-disabled
// state is requested. The id of that request packet is stored against the object id in
// reachabilityProbes.
void ProbeExternalObjects()
{
    JetwayHandler* handler = Parts().jetwayHandler.get();
    // Every jetway a client registered, at rest or moving: one the client deleted at rest is found too.
    if (!handler || handler->GetExternalJetwayCount() == 0) return;
    for (const uint32_t id : handler->ListExternalJetwayIds()) {
        SimObject* object = handler->FindJetway(id);
        // An id the handler no longer finds is passed over.
        if (!object) continue;
        if (Jetway* jetway = program::CurrentJetway(*object)) jetway->StopSound();
        Sim().RequestSimDisabled(object->GetObjectId());
        Flags().reachabilityProbes[Sim().GetLastSentPacketId()] = object->GetObjectId();
    }
}

void InitDataRequests()
{
    // In external mode no date-time request is started, and the seasonal mark stays as it was.
    if (!Flags().externalMode && Parts().seasonal) {
        Parts().seasonal->SetChanged(true);
        Sim().StartDateTimeRequest();
    }
    Sim().StartUserAircraftRequests();
}

// Does nothing in external mode. positionInitialised is set as soon as the event is sent, not when
// an answer comes.
void RequestPositionInit(int mode)
{
    program::State& flags = Flags();
    if (flags.externalMode) return;
    if (Parts().simBubble) Parts().simBubble->SetUpdatePending(true);
    flags.positionInitialisation = true;
    Sim().TransmitEventWithData(EventSimBubbleUpdate, static_cast<DWORD>(mode));
    flags.positionInitialised = true;
    flags.uiPositionChange = false;
}

// Updates arrive only while one is pending. In the zone branch the pending mark is cleared at
// once. After ResetForRebuild it stays set until UpdateSimBubble ends.
void OnSimBubbleUpdate(int32_t mode, double latitude, double longitude, double altitudeFeet)
{
    SimBubble* bubble = Parts().simBubble.get();
    if (!bubble || !bubble->IsUpdatePending()) return;
    if (mode == SimBubble::kModePositionInitialised) {
        bubble->SetUpdatePending(false);
        return;
    }
    bubble->SetInZone(false);
    const ProtectionZoneList* zones = Parts().protectionZones.get();
    // Skipped during a position initialisation and when the ceiling was crossed. Otherwise a
    // position inside a protection zone moves the bubble centre to the zone's centre, and nothing
    // is rebuilt.
    if (!Flags().positionInitialisation && mode != SimBubble::kModeCeilingCrossed && zones) {
        if (const SimBubbleProtectionZone* zone = zones->FindZone(latitude, longitude, altitudeFeet)) {
            bubble->SetInZone(true);
            bubble->SetCentre(zone->GetLatitude(), zone->GetLongitude());
            bubble->SetUpdatePending(false);
            Flags().positionInitialisation = false;
            return;
        }
    }
    ResetForRebuild();
}

void UpdateSimBubble(double latitude, double longitude, double altitudeFeet)
{
    program::Components& parts = Parts();
    // Without any of these six parts nothing is removed or placed, and the bubble stays pending.
    if (!parts.simBubble || !parts.activeObjects || !parts.activeProbes || !parts.readProbes || !parts.quadTree ||
        !parts.injectionQueue)
        return;
    SimBubble& bubble = *parts.simBubble;
    SimObjectList& active = *parts.activeObjects;

    // Stays set through the normal objects and is cleared by StartProbePass when the probes begin.
    Flags().placingObjects = true;
    RemoveActiveObjects();
    bubble.SetCentre(latitude, longitude);
    bubble.FilterObjects(active, *parts.activeProbes, *parts.readProbes, *parts.quadTree, altitudeFeet);
    bubble.ResolveLinks(*parts.activeProbes, active);

    InjectionQueue& queue = *parts.injectionQueue;
    const int32_t count = active.Count();
    queue.SplitIntoBatches(count);
    // When the first batch creates something, the remaining batches wait for a later
    // RefreshSimBubble call. When it creates nothing, RefreshSimBubble goes on at once. Without
    // batches, all objects are created in one pass.
    if (queue.HasBatches()) {
        if (!FilterNormalObjects(0, queue.GetFrontBatch())) RefreshSimBubble();
    } else if (!FilterNormalObjects(0, count)) {
        StartProbePass();
    }

    // The main menu and the controllable-animation page list objects of the old bubble: the main menu
    // is shown again for the new one.
    if (program::TriggerMenu().IsDisplayed() || program::AnimationMenu().IsDisplayed())
        Sim().TransmitEventWithData(EventShowMainMenu, static_cast<DWORD>(Flags().lastMainMenuRequest));
    bubble.SetUpdatePending(false);
}

// Example: first 20 and count 10 try indices 20 to 29. A null entry ends the loop early. A request
// of 0 means nothing was injected. The queue keeps the last non-zero request id, and the result
// says whether any was made.
bool FilterNormalObjects(int32_t first, int32_t count)
{
    program::Components& parts = Parts();
    if (!parts.activeObjects) return false;
    bool created = false;
    for (int32_t i = first; i < first + count; ++i) {
        SimObject* object = parts.activeObjects->At(i);
        if (!object) break;
        const int32_t request = InjectSimObject(object, "SimBubble Filter, Normal Objects");
        if (request == 0) continue;
        created = true;
        if (parts.injectionQueue) parts.injectionQueue->SetLastRequestId(request);
    }
    return created;
}

bool FilterProbeObjects()
{
    program::Components& parts = Parts();
    if (!parts.activeProbes) return false;
    bool created = false;
    for (int32_t i = 0; i < parts.activeProbes->Count(); ++i) {
        // The queue's last request id is set to 0 for each probe created.
        if (InjectSimObject(parts.activeProbes->At(i), "SimBubble Filter, Probe Objects") == 0) continue;
        created = true;
        if (parts.injectionQueue) parts.injectionQueue->SetLastRequestId(0);
    }
    return created;
}

// When no probe is created, creation is reported finished right away.
void StartProbePass()
{
    Flags().placingObjects = false;
    if (!FilterProbeObjects()) SendCreationFinished();
}

// Batches that create nothing do not end the loop: the next one is popped after the pause. The
// loop returns at the first batch that creates something, or starts the probe pass when no batch
// is left.
void RefreshSimBubble()
{
    InjectionQueue* queue = Parts().injectionQueue.get();
    if (!queue) return;
    for (;;) {
        if (!queue->PopBatch()) {
            StartProbePass();
            return;
        }
        Sleep(kBatchPauseMs);
        // GetTotal() is the first index and the front batch is the count.
        if (FilterNormalObjects(queue->GetTotal(), queue->GetFrontBatch())) return;
    }
}

// Each missing step ends the placement early. Without a linked part or a moving-jetway model
// nothing is moved. With an empty title only the jetway record gets the position.
void PlaceCreatedObject(uint32_t slot, SimObject* jetway, DWORD objectId)
{
    program::Components& parts = Parts();
    if (!jetway || !parts.linkedObjectHandler) return;
    LinkedSimObject* part = parts.linkedObjectHandler->SetPartId(slot, jetway, objectId);
    if (!part) return;
    SimObjectModel* model = jetway->GetModel(jetway->MovingJetwayModel());
    if (!model) return;
    Jetway& record = *model->GetJetway();
    record.SetDataValues4(jetway->GetLatitude(), jetway->GetLongitude(), jetway->GetAltitude(), jetway->GetHeading());
    if (part->GetSimTitle().empty()) return;

    Sim().FreezeObject(objectId);
    Sim().SetSimDisabled(objectId);
    // Example: jetway altitude 100 and altitude offset 3 give the part an altitude of 97.
    part->SetAltitude(jetway->GetAltitude() - jetway->GetPlacement().GetAltitudeOffset(), true);
    if (part->GetObjectId() == 0) return;
    WriteGateNumber(jetway, part);
    parts.linkedObjectHandler->MoveParts(jetway);
    if (!jetway->IsRecreatePending()) return;

    const double altitude = jetway->GetAltitude();
    // A jetway waiting for recreation gets its parent object set to the jetway altitude, and the
    // old object, known by the creation tag, is removed.
    Sim().SetObjectAltitude(part->GetParentObjectId(), &altitude);
    Sim().RemoveObject(part->GetCreationTag(), jetway->GetRequestId());
    // The id is set to the creation tag only for RemoveSimObject. It then becomes the parent
    // object id, and the jetway is marked in the simulation again.
    jetway->SetObjectId(part->GetCreationTag());
    RemoveSimObject(jetway, true);
    jetway->SetRecreatePending(false);
    jetway->SetInSimulation(true);
    jetway->SetObjectId(part->GetParentObjectId());
}

void ReopenStandsMenu()
{
    // The stands menu is sent again with the last main menu request only when it is shown.
    if (program::StandMenu().IsDisplayed())
        Sim().TransmitEventWithData(EventShowStandsMenu, static_cast<DWORD>(Flags().lastMainMenuRequest));
}

}  // namespace FSProcess
