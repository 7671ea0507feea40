// The dispatch handler: every message of the simulator, every event the program sends itself and every
// API request arrives here on the main thread, one at a time.
#include "app/FSProcess.h"

#include "app/HandlerSupport.h"
#include "app/Program.h"
#include "app/Settings.h"
#include "guidance/StandTextMenu.h"
#include "guidance/VDGSHandler.h"
#include "jetway/AIMonitor.h"
#include "jetway/JetwayHandler.h"
#include "objects/InjectionQueue.h"
#include "objects/Jetway.h"
#include "objects/SimObjectList.h"
#include "scenery/SimBubble.h"
#include "scenery/SimObjectsFolderManager.h"
#include "link/SeasonalObjectHandler.h"
#include "link/SimStatus.h"
#include "platform/clock.h"
#include "sound/SoundBuffer.h"

#include <log4cpp/Category.hh>

#include <cstring>
#include <string>

using namespace velk_ids;
using program::Flags;
using program::IsDebugMode;
using program::LoopLog;
using program::Parts;
using program::Sim;
using program::User;

namespace {

// Sent as the data of EventShowMainMenu when the reserved key fires; MainMenuRequestOf casts it to
// int32_t, so it arrives as -1 and asks for the main menu.
constexpr DWORD kAllMenus = 0xFFFFFFFFu;
// The per-frame work runs on every third frame: the counter reaches 1 and 2 and returns, then
// reaches 3, resets to 0 and does the work.
constexpr int kFrameWorkEvery = 3;

// A copy of the message's record, or false when the message is too short to hold it.
template <typename T>
bool ReadRecord(const SIMCONNECT_RECV* data, DWORD size, T& record)
{
    // Only the fixed record of type T is checked and copied; the data behind it stays in the
    // message and is read from the original pointer. The copy avoids reading the message through a
    // pointer of another type.
    if (size < sizeof(T)) return false;
    std::memcpy(&record, data, sizeof(T));
    return true;
}

// The guidance record of the active display; null when none is active.
VDGS* ActiveGuidance()
{
    // Both the handler and its active display may be absent, so each step can end in null and
    // callers must check the result.
    const VDGSHandler* handler = Parts().vdgsHandler.get();
    VDGSDisplayObject* display = handler ? handler->GetActiveVDGS() : nullptr;
    return display ? display->GetCurrentVDGS() : nullptr;
}

void OnPositionChanged()
{
    program::State& flags = Flags();
    // A position change is only noted once the position has been initialised, so the first
    // initialisation is not taken for a change made in the UI.
    if (!flags.externalMode && flags.positionInitialised) flags.uiPositionChange = true;
}

void OnSimStart()
{
    program::State& flags = Flags();
    // simStartSeen is also set by the running answer to the sim state query, which has already
    // made the data requests, so they are made only once.
    if (!flags.simStartSeen) {
        LoopLog().debug("Initialize Data Requests!");
        FSProcess::InitDataRequests();
    }
    if (!flags.positionInitialised) {
        // While paused the first initialisation waits; a later SimStart with the position still
        // uninitialised tries again.
        if (!program::IsSimPaused()) {
            LoopLog().debug("Initialize Position after SimStart Event!");
            FSProcess::RequestPositionInit(0);
        }
    } else if (flags.uiPositionChange) {
        LoopLog().debug("Initialize Position after Position change due to UI!");
        FSProcess::RequestPositionInit(1);
    }
    // Set after both checks so that this first pass still makes the data requests.
    flags.simStartSeen = true;
}

// -1 for the main menu, n for custom text-menu command n; anything else asks for the main menu.
int32_t MainMenuRequestOf(DWORD data)
{
    // The 0xFFFFFFFF of kAllMenus becomes -1 here. A command index is accepted only if it is below
    // the list's size, so with no custom command list every index falls back to -1.
    const auto request = static_cast<int32_t>(data);
    const CustomCommandList* commands = Parts().customCommands.get();
    if (request == -1) return -1;
    if (request >= 0 && commands && static_cast<size_t>(request) < commands->size()) return request;
    return -1;
}

void OnInjectionFinished()
{
    // The queue is marked cancelled once injection has ended.
    if (Parts().injectionQueue) Parts().injectionQueue->SetCancelled(true);
    SeasonalObjectHandler* seasonal = Parts().seasonal.get();
    // IsChanged guards the date-time request, so it goes out once until something clears the flag.
    // External mode never asks for it.
    if (seasonal && !seasonal->IsChanged() && !Flags().externalMode) {
        seasonal->SetChanged(true);
        Sim().StartDateTimeRequest();
    }
}

// Asks for the area of an API request, unless a read of it is on its way: then one more read follows it.
void ReadApiRequest(DWORD request)
{
    // operator[] creates an empty entry for a request seen for the first time.
    program::State::ApiRead& read = Flags().apiReads[request];
    const DWORD now = GetTickCount();
    // Unsigned subtraction keeps the age right across the wrap of the tick count: askedMs
    // 4294967000 and now 200 give 496 ms. A read older than kApiReadLostMs counts as lost and is
    // asked for again.
    if (read.asked && now - read.askedMs < program::State::kApiReadLostMs) {
        read.again = true;
        return;
    }
    // The fields are asked, again and askedMs, in that order, so a new read clears any pending
    // repeat.
    read = {true, false, now};
    switch (request) {
    case RequestJetwayQuery: Sim().RequestJetwayQuery(); break;
    case RequestJetwayTrigger: Sim().RequestJetwayTrigger(); break;
    case RequestJetwayInform: Sim().RequestJetwayInform(); break;
    case RequestStandInform: Sim().RequestStandInform(); break;
    case RequestJetwayMassQuery: Sim().RequestJetwayMassQuery(); break;
    case RequestStandInformLite: Sim().RequestStandInformLite(); break;
    // An unknown request sends nothing, so its entry must not stay marked as waiting.
    default: read.asked = false; break;
    }
}

// The read of an API request has arrived (handled before this): the one asked for meanwhile goes out.
void ApiRequestRead(DWORD request)
{
    // find, not operator[], so request ids that ReadApiRequest never asked for, such as the jetway
    // report, add no entry.
    auto entry = Flags().apiReads.find(request);
    if (entry == Flags().apiReads.end()) return;
    const bool again = entry->second.again;
    // The entry is cleared before the repeat is asked for, so ReadApiRequest sees no read in
    // flight and sends one at once.
    entry->second = {};
    if (again) ReadApiRequest(request);
}

// The module has stopped its jetways: the jobs' sounds end, whoever asked for the reset (the module resets
// on its own after a faulty id, and any client can ask it to). Only the answer to orvane's own reset
// goes on with the pending bubble cycle, once, and the rebuild has ended the jobs already; the same event
// unasked, or again, rebuilds nothing but ends every job the module no longer runs.
void OnModuleReset()
{
    // Sounds stop for every job, whether or not orvane asked for the reset.
    if (JetwayHandler* handler = Parts().jetwayHandler.get())
        for (const auto& job : handler->GetJobs())
            if (job.second) job.second->StopSound();
    if (!Flags().moduleResetAsked) {
        FSProcess::EndJobsStoppedByModule();
        return;
    }
    // Cleared before the answer is handled, so a second reset event takes the unasked path above.
    Flags().moduleResetAsked = false;
    const SimBubble* bubble = Parts().simBubble.get();
    const UserAircraft* user = User();
    // Without a pending bubble update, or without a user aircraft, the asked-for reset ends here.
    if (bubble && user && bubble->IsUpdatePending())
        FSProcess::OnModuleAnswered(user->GetLatitude(), user->GetLongitude(), user->GetAltitude());
}

void OnEvent(const SIMCONNECT_RECV_EVENT& event)
{
    program::State& flags = Flags();
    const DWORD data = event.dwData;
    switch (event.uEventID) {
    case EventSimStart: OnSimStart(); break;
    case EventPause:
        // Non-zero data means paused.
        if (Parts().simStatus) Parts().simStatus->SetPaused(data != 0);
        break;
    case EventSound:
        // Zero data means sound off.
        if (Parts().simStatus) Parts().simStatus->SetSoundOff(data == 0);
        break;
    case EventPositionChanged: OnPositionChanged(); break;
    case Event4Sec: FSProcess::On4SecEvent(); break;
    case Event1Sec:
        program::CloseLogWindows(false);
        FSProcess::WatchModuleReset();
        // The guidance counters run only while a display is active: the slow one here once a
        // second, the fast one at 6 Hz.
        if (VDGS* guidance = ActiveGuidance()) guidance->AdvanceSlowCounter();
        FSProcess::UpdateRadioClickTriggers(false, nullptr, 0);
        FSProcess::UpdateProximityTriggers();
        // The aircraft's LVars are queried only on the ground; the answer event leads to
        // RequestAcftLVars.
        if (const UserAircraft* user = User(); user && user->UsesLVars() && user->IsOnGround())
            Sim().TransmitEvent(EventAcftLVarsQuery);
        break;
    case Event6Hz:
        if (VDGS* guidance = ActiveGuidance()) guidance->AdvanceFastCounter();
        FSProcess::UpdateVdgsGuidance();
        FSProcess::UpdateGroundPolygonShift();
        break;
    case EventShowMainMenu:
        // Stored before the menu is shown, so ShowMainTextMenu can read which menu was asked for.
        flags.lastMainMenuRequest = MainMenuRequestOf(data);
        FSProcess::ShowMainTextMenu();
        break;
    case EventShowSubMenu: FSProcess::ShowSubMenu(); break;
    case EventShowJetwayMenu: FSProcess::ShowJetwayMenu(false); break;
    case EventShowJetwayMenuStandOps: FSProcess::ShowJetwayMenu(true); break;
    case EventShowStandsMenu: {
        const int32_t mode = program::StandMenu().GetMode();
        // Category and number modes list stands, the selected mode opens that stand's operations;
        // any other mode shows nothing.
        if (mode == StandTextMenu::kModeCategory || mode == StandTextMenu::kModeNumber) FSProcess::ShowStandsMenu();
        else if (mode == StandTextMenu::kModeSelected) FSProcess::ShowStandOperationsMenu();
        break;
    }
    case EventMainMenuResult:
    case EventAnimationPageResult:
    case EventJetwayPageResult:
    case EventStandPageResult:
    case EventStandOpsPageResult: FSProcess::OnMenuResult(event.uEventID, data); break;
    case EventVoiceCaptureStart:
        // Repeated start events ask for the COM radios only once until a stop event clears the
        // flag.
        if (!flags.voiceCaptureActive) {
            flags.voiceCaptureActive = true;
            Sim().RequestComRadios();
        }
        break;
    case EventVoiceCaptureStop:
        flags.voiceCaptureActive = false;
        program::RadioClick().Stop();
        break;
    // The reserved key reopens the main menu through a self-sent event.
    case EventReservedKey: Sim().TransmitEventWithData(EventShowMainMenu, kAllMenus); break;
    case EventMenuReloadAll:
        LoopLog().info(">>> >>> >>> >>> RELOADING ALL <<< <<< <<< <<<");
        FSProcess::ReloadAll(true);
        // After a reload the models are checked against the full object list, but only if both
        // parts exist.
        if (Parts().folderManager && Parts().allObjects) Parts().folderManager->CheckModels(*Parts().allObjects);
        break;
    case EventMenuDumpMaps:
        LoopLog().info("Dumping Maps...%s", flags.logFolder.c_str());
        if (Parts().folderManager) Parts().folderManager->DumpMaps(flags.logFolder);
        break;
    case EventMenuAiDetection:
        // The request flag is set first, then the menu item is removed; the toggle adds its own
        // line back.
        if (Parts().aiMonitor) Parts().aiMonitor->SetToggleRequested(true);
        Sim().RemoveTopMenuItem(EventMenuAiDetection);
        if (FSProcess::ToggleAiTrafficDetection())
            Sim().PrintMessageFor("[VELK] Waiting for all Jetway Operations to stop...", 3.0);
        break;
    case EventJetwayDone: FSProcess::OnJetwayDone(data); break;
    case EventJetwayIntermediate: FSProcess::OnJetwayIntermediate(data); break;
    case EventJetwayDataReceived: FSProcess::OnJetwayDataReceived(data); break;
    case EventReloadAll: OnModuleReset(); break;
    case EventMenuTestDll: Sim().TransmitEvent(EventJetwayConnectionCheck); break;
    // Each API event only starts a read of its data area; the request itself is handled when the
    // client data arrives in OnClientData.
    case EventJetwayQuery: ReadApiRequest(RequestJetwayQuery); break;
    case EventJetwayTrigger: ReadApiRequest(RequestJetwayTrigger); break;
    case EventJetwayInform: ReadApiRequest(RequestJetwayInform); break;
    case EventStandInform: ReadApiRequest(RequestStandInform); break;
    case EventJetwayMassQuery: ReadApiRequest(RequestJetwayMassQuery); break;
    case EventStandInformLite: ReadApiRequest(RequestStandInformLite); break;
    case EventInjectionFinished: OnInjectionFinished(); break;
    case EventSimBubbleUpdate:
        // A private event: only the program's own sends reach it, so its line is the program's own.
        if (IsDebugMode()) LoopLog().debug("[SIMBUBBLE] Handling Update (%d)", static_cast<int>(data));
        if (const UserAircraft* user = User())
            FSProcess::OnSimBubbleUpdate(static_cast<int32_t>(data), user->GetLatitude(), user->GetLongitude(),
                                         user->GetAltitude());
        break;
    case EventAcftLVarsResponse: Sim().RequestAcftLVars(); break;
    case EventJetwayImmediateStop: FSProcess::OnJobStartIgnored(data); break;
    default: break;
    }
}

void OnFrame()
{
    program::State& flags = Flags();
    // Pre-increment: with kFrameWorkEvery 3 the work runs when the counter reaches 3.
    if (++flags.frameCounter < kFrameWorkEvery) return;
    flags.frameCounter = 0;
    if (UserAircraft* user = User()) {
        user->UpdateEyePointPosition();
        user->UpdateNoseWheelPosition();
    }
    FSProcess::AnimateObjectsPerFrame();
    FSProcess::UpdateSeparationPlanes();
    FSProcess::UpdateVariableDrivenRotations();
}

// A reachability probe has its answer: the object is there, and that probe is no longer in flight. The
// probes of one object are answered in the order they went out, so its oldest entry goes.
void OnProbeAnswered(DWORD object)
{
    // Keys are send ids and values are object ids; the loop removes the first entry in map order
    // that holds this object, and does nothing if none does.
    auto& probes = Flags().reachabilityProbes;
    for (auto probe = probes.begin(); probe != probes.end(); ++probe) {
        if (probe->second != object) continue;
        probes.erase(probe);
        return;
    }
}

void OnObjectData(const SIMCONNECT_RECV* data, DWORD size)
{
    SIMCONNECT_RECV_SIMOBJECT_DATA message{};
    // A message too short for the header is dropped.
    if (!ReadRecord(data, size, message)) return;
    const auto* record = reinterpret_cast<const uint8_t*>(data) + SIMCONNECT_DATA_OFFSET;
    const size_t recordSize = size - SIMCONNECT_DATA_OFFSET;
    const DWORD request = message.dwRequestID;
    // The probe ids form a range that a case label cannot cover, so they are checked before the
    // switch.
    if (request >= RequestProbeFirst && request <= RequestProbeLast) {
        FSProcess::OnProbeWeather(message.dwObjectID, record, recordSize);
        return;
    }
    switch (request) {
    case RequestUserAircraft: FSProcess::OnUserAircraftData(record, recordSize); break;
    case RequestComRadios: FSProcess::UpdateRadioClickTriggers(true, record, recordSize); break;
    case RequestDateTime: FSProcess::OnDateTime(record, recordSize); break;
    case RequestObjectAltitude: FSProcess::OnGroundAltitude(message.dwObjectID, record, recordSize); break;
    case RequestUserAircraftState: FSProcess::OnUserAircraftState(record, recordSize); break;
    // An answer to this request means the object exists, so its probe is cleared instead of
    // waiting for an unrecognized-id exception.
    case RequestSimDisabled: OnProbeAnswered(message.dwObjectID); break;
    default: break;
    }
}

void OnClientData(const SIMCONNECT_RECV* data, DWORD size)
{
    SIMCONNECT_RECV_CLIENT_DATA message{};
    if (!ReadRecord(data, size, message)) return;
    // An unknown define id is reported, but the message is still dispatched by its request id
    // below.
    switch (message.dwDefineID) {
    case ClientDefApiRecord:
    case ClientDefApiLite:
    case ClientDefJetwayRecord:
    case ClientDefAcftLVars: break;
    default:
        program::SimulatorError("[API] Unknown API Data received! DefineID = " +
                                std::to_string(static_cast<int>(message.dwDefineID)));
        break;
    }
    const auto* record = reinterpret_cast<const uint8_t*>(data) + SIMCONNECT_DATA_OFFSET;
    const size_t recordSize = size - SIMCONNECT_DATA_OFFSET;
    switch (message.dwRequestID) {
    case velk_ids::RequestJetwayDataOut: FSProcess::OnJetwayReport(record, recordSize); break;
    case velk_ids::RequestJetwayQuery: FSProcess::OnApiJetwayQuery(record, recordSize); break;
    case velk_ids::RequestJetwayTrigger: FSProcess::OnApiJetwayTrigger(record, recordSize); break;
    case velk_ids::RequestJetwayInform: FSProcess::OnApiJetwayInform(record, recordSize); break;
    case velk_ids::RequestStandInform: FSProcess::OnApiStandInform(record, recordSize); break;
    case velk_ids::RequestJetwayMassQuery: FSProcess::OnApiMassQuery(record, recordSize); break;
    case velk_ids::RequestStandInformLite: FSProcess::OnApiStandInformLite(record, recordSize); break;
    case velk_ids::RequestAcftLVars: FSProcess::OnAircraftVariables(record, recordSize); break;
    default: break;
    }
    // Runs for every request id, so a read asked for while this one was in flight now goes out.
    ApiRequestRead(message.dwRequestID);
}

void OnSystemState(const SIMCONNECT_RECV* data, DWORD size)
{
    SIMCONNECT_RECV_SYSTEM_STATE state{};
    if (!ReadRecord(data, size, state)) return;
    program::State& flags = Flags();
    switch (state.dwRequestID) {
    case velk_ids::RequestSimState: {
        // The menu hotkey is enabled on every answer, even when the sim is not running yet.
        if (!flags.externalMode && flags.hotkeySet) Sim().EnableMenuHotkey();
        const bool running = state.dwInteger != 0;
        LoopLog().debug("SimState query...Running=%d", running ? 1 : 0);
        if (!running) break;
        // Marks the start as seen, so a later SimStart event does not repeat the data requests
        // made here.
        flags.simStartSeen = true;
        if (!flags.positionInitialised) {
            FSProcess::InitDataRequests();
            LoopLog().debug("Initialize Position after SimState query!");
            FSProcess::RequestPositionInit(0);
        }
        break;
    }
    case velk_ids::RequestAircraftLoaded:
        // strnlen bounds the fixed-size field in case it has no terminator.
        FSProcess::OnAircraftLoaded(std::string(state.szString, strnlen(state.szString, sizeof(state.szString))));
        break;
    default: break;
    }
}

void OnException(const SIMCONNECT_RECV* data, DWORD size)
{
    SIMCONNECT_RECV_EXCEPTION exception{};
    if (!ReadRecord(data, size, exception)) return;
    program::State& flags = Flags();
    switch (exception.dwException) {
    case SIMCONNECT_EXCEPTION_CREATE_OBJECT_FAILED: FSProcess::OnCreateObjectFailed(exception.dwSendID); break;
    case SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID: {
        // Only an exception with index 3 is looked up among the probes; any other index, or a send
        // id with no probe, is reported as an error.
        const auto probe = exception.dwIndex == 3 ? flags.reachabilityProbes.find(exception.dwSendID)
                                                  : flags.reachabilityProbes.end();
        if (probe == flags.reachabilityProbes.end()) {
            program::SimulatorError("SimConnect EXCEPTION! UNRECOGNIZED ID (3)");
            break;
        }
        // The value is copied before erase, which invalidates the iterator.
        const uint32_t jetway = probe->second;
        flags.reachabilityProbes.erase(probe);
        FSProcess::DropUnreachableJetway(jetway);
        break;
    }
    default:
        program::SimulatorError("SimConnect EXCEPTION! ID=" + std::to_string(static_cast<int>(exception.dwException)));
        break;
    }
}

void OnReservedKey(const SIMCONNECT_RECV* data, DWORD size)
{
    SIMCONNECT_RECV_RESERVED_KEY key{};
    if (!ReadRecord(data, size, key)) return;
    // Both fields are fixed-size arrays, so their lengths are bounded by strnlen.
    const std::string choice(key.szChoiceReserved, strnlen(key.szChoiceReserved, sizeof(key.szChoiceReserved)));
    const std::string reserved(key.szReservedKey, strnlen(key.szReservedKey, sizeof(key.szReservedKey)));
    LoopLog().info("Successfull Registration of Reserved Key '%s' -> '%s'", choice.c_str(), reserved.c_str());

    program::State& flags = Flags();
    // Truncated so a terminator always fits: with a 16-byte buffer and a 20-character key, 15
    // characters are copied and byte 15 is set to '\0'.
    const size_t length = std::min(reserved.size(), sizeof(flags.reservedKey) - 1);
    std::memcpy(flags.reservedKey, reserved.data(), length);
    flags.reservedKey[length] = '\0';
    // CreateTopMenu puts reservedKey into its item text, so the key is copied first; the menu is
    // created only once.
    if (!flags.topMenuCreated) {
        FSProcess::CreateTopMenu();
        flags.topMenuCreated = true;
    }
}

}  // namespace

namespace FSProcess {

void Dispatch(SIMCONNECT_RECV* data, DWORD size, void*)
{
    // The header is checked before dwID is read; each handler then checks its own record size.
    if (!data || size < sizeof(SIMCONNECT_RECV)) return;
    switch (data->dwID) {
    case SIMCONNECT_RECV_ID_EXCEPTION: OnException(data, size); break;
    case SIMCONNECT_RECV_ID_OPEN: LoopLog().info("### VELK connected to Simulator ###"); break;
    case SIMCONNECT_RECV_ID_QUIT:
        // Runs before quit is set, while the loop still holds the connection.
        FSProcess::NameUnansweredResetAtEnd();
        LoopLog().info("VELK disconnected from Simulator!");
        // The Run loop reads quit and leaves after this dispatch.
        Flags().quit.store(1);
        break;
    case SIMCONNECT_RECV_ID_EVENT: {
        SIMCONNECT_RECV_EVENT event{};
        if (ReadRecord(data, size, event)) OnEvent(event);
        break;
    }
    case SIMCONNECT_RECV_ID_EVENT_FILENAME: {
        SIMCONNECT_RECV_EVENT event{};
        if (!ReadRecord(data, size, event)) break;
        // A newly loaded aircraft starts a query of its name, which is answered in OnSystemState;
        // a loaded flight counts as a position change.
        if (event.uEventID == EventAircraftLoaded) Sim().RequestAircraftLoaded();
        else if (event.uEventID == EventFlightLoaded) OnPositionChanged();
        break;
    }
    case SIMCONNECT_RECV_ID_EVENT_FRAME: {
        SIMCONNECT_RECV_EVENT event{};
        if (ReadRecord(data, size, event) && event.uEventID == EventFrame) OnFrame();
        break;
    }
    case SIMCONNECT_RECV_ID_SIMOBJECT_DATA: OnObjectData(data, size); break;
    case SIMCONNECT_RECV_ID_SIMOBJECT_DATA_BYTYPE: {
        SIMCONNECT_RECV_SIMOBJECT_DATA_BYTYPE message{};
        if (ReadRecord(data, size, message) && message.dwRequestID == RequestAiScan)
            FSProcess::OnAiScanAnswer(*reinterpret_cast<const SIMCONNECT_RECV_SIMOBJECT_DATA_BYTYPE*>(data), size);
        break;
    }
    case SIMCONNECT_RECV_ID_ASSIGNED_OBJECT_ID: {
        SIMCONNECT_RECV_ASSIGNED_OBJECT_ID assigned{};
        if (ReadRecord(data, size, assigned)) FSProcess::OnAssignedObjectId(assigned.dwRequestID, assigned.dwObjectID);
        break;
    }
    case SIMCONNECT_RECV_ID_RESERVED_KEY: OnReservedKey(data, size); break;
    case SIMCONNECT_RECV_ID_SYSTEM_STATE: OnSystemState(data, size); break;
    case SIMCONNECT_RECV_ID_CLIENT_DATA: OnClientData(data, size); break;
    default: break;
    }
}

}  // namespace FSProcess
