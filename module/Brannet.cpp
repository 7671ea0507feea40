/*
 * Connects SimConnect events and client-data areas to a set of JetwayCore animations, keyed by
 * jetway object id. A Start event names a jetway and one of four In areas. The module marks that
 * start as pending and asks for the area's record once. When the record arrives, OnJobRecord
 * decodes and checks it, then refuses it, turns it away during a reset, or hands it to that
 * jetway's JetwayCore to move. Done removes jetways that have stopped, Abort flags a moving jetway
 * or marks a pending start, and ResetAll stops every jetway. DLLStart must run first: it clears
 * the module state and registers every definition, event and area that the rest uses.
 */
#include "module/Brannet.h"

#include "jetway/core/JetwayCodec.h"

#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <set>
#include <string>

extern "C" {
#if defined(_WIN32)
// Nothing here assigns it apart from this null start; while it stays null, ReadAircraftLVar
// returns kUnreadableVariable.
__declspec(dllexport) PANELS* Panels = nullptr;
#else
__attribute__((visibility("default"))) PANELS* Panels = nullptr;
#endif
}

namespace brannet {
namespace {

// The In areas are numbered 1 to 4, and a Start event's area digit must fall in that range.
constexpr DWORD kInAreaCount = 4;
constexpr DWORD kOutAreaCount = 8;
// Taken from the wire codec, so every area, the record definition and DecodeJetwayData agree on
// one size.
constexpr DWORD kRecordSize = static_cast<DWORD>(jetway_wire::kRecordSize);
// Room for the three doubles that an AcftLVarsQuery writes.
constexpr DWORD kLVarsSize = 24;

// Module-wide state; touched on the simulator's thread only (the ticks touch their own JetwayCore).
HANDLE g_simConnect = nullptr;
// OnJobRecord creates entries through operator[], and a Done event or StopAllJetways removes them.
std::map<uint32_t, JetwayCore> g_jetways;
// The jetways whose start was announced and whose record has not arrived; one entry per start.
std::multiset<uint32_t> g_pending;
// The same starts by In area, oldest first: an area's record answers its oldest start.
std::map<DWORD, std::deque<uint32_t>> g_startsByArea;
// Jetways whose start was aborted before its record came: the record is answered as not started.
std::set<uint32_t> g_abortedStarts;
// While this is set, new records are answered with ImmediateStop instead of moving, and Done
// events erase nothing. EndPendingStart clears it once no start is pending.
bool g_resetRunning = false;

// The data carries a jetway id, or the count of stopped jetways for ReloadAll.
void Transmit(DWORD eventId, DWORD data)
{
    SimConnect_TransmitClientEvent(g_simConnect, SIMCONNECT_OBJECT_ID_USER, eventId, data,
                                   SIMCONNECT_GROUP_PRIORITY_HIGHEST, SIMCONNECT_EVENT_FLAG_GROUPID_IS_PRIORITY);
}

void PrintWhite(const char* text, float seconds)
{
    // The length passed includes the terminating NUL.
    SimConnect_Text(g_simConnect, SIMCONNECT_TEXT_TYPE_PRINT_WHITE, seconds, 0,
                    static_cast<DWORD>(std::strlen(text) + 1), const_cast<char*>(text));
}

// Stops every jetway's motion, waiting for a tick that is running, and empties the map.
void StopAllJetways()
{
    // Each motion is stopped before clear() destroys its JetwayCore, so no running tick outlives
    // its object.
    for (auto& [id, jetway] : g_jetways) jetway.StopMotion();
    g_jetways.clear();
}

void Register(HANDLE h)
{
    // The order sets the definition's layout: latitude, longitude and altitude, then pitch, bank
    // and true heading in radians, all as FLOAT64.
    const char* const position[][2] = {
        {"Plane Latitude", "degrees"},      {"Plane Longitude", "degrees"},     {"PLANE ALTITUDE", "Feet"},
        {"PLANE PITCH DEGREES", "Radians"}, {"PLANE BANK DEGREES", "Radians"}, {"PLANE HEADING DEGREES TRUE", "Radians"}};
    for (const auto& v : position)
        SimConnect_AddToDataDefinition(h, ids::kPartPositionDefinition, v[0], v[1], SIMCONNECT_DATATYPE_FLOAT64, 0,
                                       SIMCONNECT_UNUSED);
    // Nine FLOAT64 fields in this order make up the animation definition that each job is given.
    for (const char* v : {"VELOCITY WORLD Z", "VELOCITY BODY Z", "VELOCITY WORLD X", "VELOCITY BODY X",
                          "VELOCITY WORLD Y", "VELOCITY BODY Y", "ACCELERATION BODY X", "ACCELERATION BODY Y",
                          "ACCELERATION BODY Z"})
        SimConnect_AddToDataDefinition(h, ids::kAnimationDefinition, v, "Number", SIMCONNECT_DATATYPE_FLOAT64, 0,
                                       SIMCONNECT_UNUSED);

    SimConnect_MapClientEventToSimEvent(h, ids::kEventReloadAll, "VELK.ReloadAll");
    SimConnect_AddClientEventToNotificationGroup(h, ids::kGroupReload, ids::kEventReloadAll, FALSE);

    struct Event {
        DWORD id;
        const char* name;
        bool grouped;
        bool maskable;
    };
    // Grouped events join kGroupJetway, with maskable ones added as maskable. AcftLVarsResponse is
    // only mapped so that Transmit can send it; it stays out of the group.
    const Event events[] = {
        {ids::kEventStart, "VELK.JetwayAction.Start", true, true},
        {ids::kEventDataReceived, "VELK.JetwayAction.DataReceived", true, false},
        {ids::kEventDone, "VELK.JetwayAction.Done", true, false},
        {ids::kEventIntermediate, "VELK.JetwayAction.Intermediate", true, false},
        {ids::kEventAbort, "VELK.JetwayAction.Abort", true, false},
        {ids::kEventResetAll, "VELK.JetwayAction.ResetAll", true, true},
        {ids::kEventConnectionCheck, "VELK.JetwayAction.ConnectionCheck", true, true},
        {ids::kEventAcftLVarsQuery, "VELK.JetwayAction.AcftLVarsQuery", true, true},
        {ids::kEventAcftLVarsResponse, "VELK.JetwayAction.AcftLVarsResponse", false, false},
        {ids::kEventImmediateStop, "VELK.JetwayAction.ImmediateStop", true, false},
    };
    for (const Event& e : events) SimConnect_MapClientEventToSimEvent(h, e.id, e.name);
    for (const Event& e : events)
        if (e.grouped) SimConnect_AddClientEventToNotificationGroup(h, ids::kGroupJetway, e.id, e.maskable ? TRUE : FALSE);
    SimConnect_SetNotificationGroupPriority(h, ids::kGroupJetway, SIMCONNECT_GROUP_PRIORITY_HIGHEST_MASKABLE);

    // The area names are 1-based: In.1 to In.4 map to kAreaInFirst+0 to +3, the same numbering as
    // a Start event's area digit.
    for (DWORD i = 0; i < kInAreaCount; ++i) {
        const std::string name = "VELK.JetwayData.In." + std::to_string(i + 1);
        SimConnect_MapClientDataNameToID(h, name.c_str(), ids::kAreaInFirst + i);
    }
    for (DWORD i = 0; i < kOutAreaCount; ++i) {
        const std::string name = "VELK.JetwayData.Out." + std::to_string(i + 1);
        SimConnect_MapClientDataNameToID(h, name.c_str(), ids::kAreaOutFirst + i);
    }
    for (DWORD i = 0; i < kInAreaCount; ++i)
        SimConnect_CreateClientData(h, ids::kAreaInFirst + i, kRecordSize, SIMCONNECT_CREATE_CLIENT_DATA_FLAG_DEFAULT);
    for (DWORD i = 0; i < kOutAreaCount; ++i)
        SimConnect_CreateClientData(h, ids::kAreaOutFirst + i, kRecordSize, SIMCONNECT_CREATE_CLIENT_DATA_FLAG_DEFAULT);
    // One field spans the whole record. It is used both to read the In areas and, as
    // ReportDefinitionId, to send reports.
    SimConnect_AddToClientDataDefinition(h, ids::kClientDefinitionRecord, SIMCONNECT_CLIENTDATAOFFSET_AUTO, kRecordSize,
                                         0, SIMCONNECT_UNUSED);

    SimConnect_MapClientDataNameToID(h, "VELK.AcftLVars.Out", ids::kAreaAcftLVars);
    SimConnect_CreateClientData(h, ids::kAreaAcftLVars, kLVarsSize, SIMCONNECT_CREATE_CLIENT_DATA_FLAG_DEFAULT);
    SimConnect_AddToClientDataDefinition(h, ids::kClientDefinitionLVars, SIMCONNECT_CLIENTDATAOFFSET_AUTO, kLVarsSize,
                                         0, SIMCONNECT_UNUSED);
}

// The module's complaints go to the simulator's standard error.
void TellRefusedWrite(uint32_t jetwayId, const char* what)
{
    std::fprintf(stderr, "brannet: jetway %u: %s, not written\n", static_cast<unsigned>(jetwayId), what);
}

// A job that must not move is answered at once: the record goes back unmoved with a Done report.
void Refuse(const JetwayData& job, JobCheck check)
{
    // Only an OutOfRange result asks FirstOutOfRange for a detail, which is printed in
    // parentheses.
    const char* range = check == JobCheck::OutOfRange ? FirstOutOfRange(job) : nullptr;
    std::fprintf(stderr, "brannet: job for jetway %u refused: %s%s%s%s\n", static_cast<unsigned>(job.JetwayObjectId),
                 JobCheckText(check), range ? " (" : "", range ? range : "", range ? ")" : "");
    // A temporary JetwayCore sends the reply and is then discarded; it never enters g_jetways and
    // never starts motion.
    JetwayCore refused;
    refused.SetJetwayData(job);
    refused.SetHandle(g_simConnect);
    JetwayData& r = *refused.GetJetwayData();
    r.Moving = false;
    r.AbortRequested = false;
    r.Phase = 0;
    r.ElapsedMs = 0;
    r.StateWord.ClearBit(0);
    // Bit 2 is set exactly when Docked is true; bit 0 is cleared along with Moving.
    if (r.Docked) r.StateWord.SetBit(2);
    else r.StateWord.ClearBit(2);
    refused.SendReport();
}

// The area's oldest start has its record: it waits no more, whatever the record holds (a record of another
// jetway, or none that can be read), and a reset that waited for it can end. The start's jetway id, 0 when
// the area had no start waiting.
uint32_t EndPendingStart(DWORD channel)
{
    // operator[] creates an empty queue for a channel not seen before. For example, starts 7 then
    // 9 on area 2 queue as [7, 9]: the first record ends 7 and leaves 9 waiting.
    std::deque<uint32_t>& starts = g_startsByArea[channel];
    uint32_t started = 0;
    if (!starts.empty()) {
        started = starts.front();
        // Erasing by iterator removes one occurrence, so two starts for the same jetway leave one
        // still pending.
        const auto it = g_pending.find(started);
        if (it != g_pending.end()) g_pending.erase(it);
        starts.pop_front();
    }
    // A reset ends only when its last pending start has been answered.
    if (g_resetRunning && g_pending.empty()) g_resetRunning = false;
    return started;
}

void OnJobRecord(DWORD channel, const SIMCONNECT_RECV* data, DWORD size)
{
    // A start aborted before its record came is not started: its sender has ended the job already.
    const std::deque<uint32_t>& starts = g_startsByArea[channel];
    // erase() returns nonzero only when the oldest start was marked aborted, and it removes the
    // mark at the same time. The record's contents are then ignored.
    if (!starts.empty() && g_abortedStarts.erase(starts.front()) != 0) {
        const uint32_t aborted = EndPendingStart(channel);
        Transmit(ids::kEventImmediateStop, aborted);
        Transmit(ids::kEventDataReceived, aborted);
        return;
    }
    JetwayData job;
    const auto* bytes = reinterpret_cast<const uint8_t*>(data) + SIMCONNECT_DATA_OFFSET;
    // Anything shorter than a whole record is not a job: its start is not taken, and the sender hears so.
    if (size < SIMCONNECT_DATA_OFFSET + kRecordSize || !DecodeJetwayData(bytes, size - SIMCONNECT_DATA_OFFSET, job)) {
        // When no start was waiting (started is 0), the short record goes unanswered.
        if (const uint32_t started = EndPendingStart(channel); started != 0) {
            Transmit(ids::kEventImmediateStop, started);
            Transmit(ids::kEventDataReceived, started);
        }
        return;
    }
    // The definition and event ids are overwritten with this module's registered ids, whatever the
    // record carried.
    job.AnimationDefinitionId = ids::kAnimationDefinition;
    job.PositionDefinitionId = ids::kPartPositionDefinition;
    job.DoneEventId = ids::kEventDone;
    job.IntermediateEventId = ids::kEventIntermediate;
    job.ReportDefinitionId = ids::kClientDefinitionRecord;
    const uint32_t id = job.JetwayObjectId;

    if (g_resetRunning) {
        Transmit(ids::kEventImmediateStop, id);
    } else if (const JobCheck check = CheckJob(job); check != JobCheck::Ok) {
        Refuse(job, check);
    } else {
        // This creates the jetway's entry the first time its id is seen.
        JetwayCore& jetway = g_jetways[id];
        // A jetway still moving from an earlier job stops first; its running tick is waited for.
        jetway.StopMotion();
        jetway.SetJetwayData(job);
        jetway.SetConfig(false);
        jetway.SetHandle(g_simConnect);
        jetway.StartMotion();
    }

    // Every decoded record is acknowledged with its own jetway id, which may differ from the start
    // it ends. The area's oldest start is ended after that.
    Transmit(ids::kEventDataReceived, id);
    EndPendingStart(channel);
}

void ResetAll(DWORD data)
{
    // The flag is set before stopping, so Done events that arrive meanwhile remove nothing. It
    // stays set while starts are pending, so their records are answered with ImmediateStop.
    g_resetRunning = true;
    const size_t stopped = g_jetways.size();
    StopAllJetways();
    Transmit(ids::kEventReloadAll, static_cast<DWORD>(stopped));
    // The exception handler sends 3. Only that value prints the notice, and only when at least one
    // jetway was stopped.
    if (data == 3 && stopped != 0) {
        char text[256];
        std::snprintf(text, sizeof text,
                      "[VELK] All active Jetways stopped due to Main Module (exe) Reset/Disconnection! (N=%d)",
                      static_cast<int>(stopped));
        PrintWhite(text, 6.0f);
    }
    // With no start pending, the reset ends at once; otherwise EndPendingStart ends it.
    if (g_pending.empty()) g_resetRunning = false;
}

void OnEvent(const SIMCONNECT_RECV_EVENT& e)
{
    switch (e.uEventID) {
    case ids::kEventStart: {
        // The data packs id*10 + area: 1234 gives jetway 123 and In area 4. An area digit of 0 or
        // 5–9 is ignored and nothing is made pending.
        const uint32_t id = e.dwData / 10;
        const uint32_t channel = e.dwData % 10;
        if (channel < 1 || channel > kInAreaCount) return;
        g_pending.insert(id);
        g_startsByArea[channel].push_back(id);
        // channel - 1 turns the area number into a 0-based area and request id, which
        // ModuleDispatchProc maps back to 1–4.
        SimConnect_RequestClientData(g_simConnect, ids::kAreaInFirst + channel - 1, ids::kRequestInArea + channel - 1,
                                     ids::kClientDefinitionRecord, SIMCONNECT_CLIENT_DATA_PERIOD_ONCE, 0, 0, 0, 0);
        return;
    }
    case ids::kEventDone: {
        // Done uses the same id*10 packing as Start.
        auto it = g_jetways.find(e.dwData / 10);
        // A Done from an earlier job must not remove a jetway that a newer job moves.
        if (it == g_jetways.end() || g_resetRunning || it->second.IsMoving()) return;
        it->second.StopMotion();
        g_jetways.erase(it);
        return;
    }
    case ids::kEventAbort: {
        // Abort carries the bare jetway id. A jetway in the map is flagged, a start that is only
        // pending is marked for OnJobRecord, and any other id is ignored.
        auto it = g_jetways.find(e.dwData);
        if (it != g_jetways.end()) it->second.SetAbortRequested(true);
        else if (g_pending.count(e.dwData) != 0) g_abortedStarts.insert(e.dwData);
        return;
    }
    case ids::kEventConnectionCheck: {
        char text[256];
        std::snprintf(text, sizeof text, "[VELK] JETWAY CONTROL SYSTEM is up and running (N=%d)! Module Version %s",
                      static_cast<int>(g_jetways.size()), BuildModuleVersionText().c_str());
        PrintWhite(text, 4.0f);
        return;
    }
    case ids::kEventResetAll: ResetAll(e.dwData); return;
    case ids::kEventAcftLVarsQuery: {
        // The three values fill the 24-byte area in this order; an unreadable one is sent as
        // kUnreadableVariable.
        double values[3] = {ReadAircraftLVar("FSLA320_ParkBrake"),
                            ReadAircraftLVar("FSLA320_Beacon_B_Visibility_Emitter"),
                            ReadAircraftLVar("FSDT_GSX_DEBOARDING_STATE")};
        SimConnect_SetClientData(g_simConnect, ids::kAreaAcftLVars, ids::kClientDefinitionLVars, 0, 0, kLVarsSize, values);
        // The response is sent after the area is written, so it follows filled data.
        Transmit(ids::kEventAcftLVarsResponse, 0);
        return;
    }
    default: return;
    }
}

}  // namespace

void ModuleDispatchProc(SIMCONNECT_RECV* data, DWORD size, void*)
{
    // Each case checks the size again before casting to its larger message type.
    if (data == nullptr || size < sizeof(SIMCONNECT_RECV)) return;
    switch (data->dwID) {
    case SIMCONNECT_RECV_ID_EXCEPTION: {
        if (size < sizeof(SIMCONNECT_RECV_EXCEPTION)) return;
        const auto* ex = reinterpret_cast<const SIMCONNECT_RECV_EXCEPTION*>(data);
        // A write to an object that is gone: the program's jetways are out of date, start over.
        if (ex->dwException == SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID && ex->dwIndex == 2 && !g_resetRunning) {
            g_resetRunning = true;
            Transmit(ids::kEventResetAll, 3);
        }
        return;
    }
    case SIMCONNECT_RECV_ID_CLIENT_DATA: {
        if (size < SIMCONNECT_DATA_OFFSET) return;
        const auto* cd = reinterpret_cast<const SIMCONNECT_RECV_CLIENT_DATA*>(data);
        // Only replies to the four In-area requests are handled; the request id maps back to
        // channel 1–4.
        if (cd->dwRequestID >= ids::kRequestInArea && cd->dwRequestID < ids::kRequestInArea + kInAreaCount)
            OnJobRecord(cd->dwRequestID - ids::kRequestInArea + 1, data, size);
        return;
    }
    case SIMCONNECT_RECV_ID_EVENT:
        if (size < sizeof(SIMCONNECT_RECV_EVENT)) return;
        OnEvent(*reinterpret_cast<const SIMCONNECT_RECV_EVENT*>(data));
        return;
    default: return;
    }
}

double ReadAircraftLVar(const char* name)
{
    // A null or empty name, or a missing panel table, returns kUnreadableVariable without any
    // lookup.
    if (name == nullptr || name[0] == '\0' || Panels == nullptr) return kUnreadableVariable;
    auto lookup = reinterpret_cast<LookupNamedVariableFunction>(Panels->slots[kLookupNamedVariableSlot]);
    auto read = reinterpret_cast<ReadNamedVariableFunction>(Panels->slots[kReadNamedVariableSlot]);
    if (lookup == nullptr || read == nullptr) return kUnreadableVariable;
    const int32_t id = lookup(name);
    // A lookup result of -1 is returned as kUnreadableVariable rather than read.
    if (id == -1) return kUnreadableVariable;
    return read(id);
}

std::string BuildModuleVersionText()
{
    // This yields the text "1.7.1", which the ConnectionCheck message shows.
    return std::to_string(1) + "." + std::to_string(7) + "." + std::to_string(1);
}

HANDLE Connection() { return g_simConnect; }
size_t JetwayCount() { return g_jetways.size(); }
size_t PendingCount() { return g_pending.size(); }
bool IsPending(uint32_t jetwayId) { return g_pending.count(jetwayId) != 0; }
bool IsResetRunning() { return g_resetRunning; }

// The pointer stays valid only until the map entry is erased, for example by a Done event or a
// reset.
const JetwayCore* FindJetway(uint32_t jetwayId)
{
    auto it = g_jetways.find(jetwayId);
    return it == g_jetways.end() ? nullptr : &it->second;
}

}  // namespace brannet

using namespace brannet;

int DLLStart(void)
{
    HANDLE h = nullptr;
    // A failed open returns 0, the same as success, and leaves the module state untouched.
    if (FAILED(SimConnect_Open(&h, "brannet", nullptr, 0, nullptr, 0)) || h == nullptr) return 0;
    g_simConnect = h;
    JetwayCore::SetWriteRefusedHandler(&TellRefusedWrite);
    // Jetways and bookkeeping left from an earlier run are cleared before anything is registered.
    StopAllJetways();
    // A new run starts with nothing announced and no reset pending.
    g_pending.clear();
    g_startsByArea.clear();
    g_abortedStarts.clear();
    g_resetRunning = false;
    Register(h);
    SimConnect_CallDispatch(h, ModuleDispatchProc, nullptr);
    return 0;
}

void DLLStop(void)
{
    // Without a connection from DLLStart, there is nothing to stop or close.
    if (g_simConnect == nullptr) return;
    // Jetways are stopped before the handler is unset and the connection is closed.
    StopAllJetways();
    JetwayCore::SetWriteRefusedHandler(nullptr);
    SimConnect_Close(g_simConnect);
}
