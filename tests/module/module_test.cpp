// brannet in-process against the stand-in simulator: an API client plays the main program's side of the
// job exchange while the manual clock drives the jetway ticks.
#include "tests/jetway/core/JetwayTestSupport.h"

#include "module/Brannet.h"
#include "platform/simconnect/ModuleDispatch.h"

#include <cmath>
#include <limits>
#include <string>
#include <map>
#include <utility>
#include <vector>

using namespace jetwaytest;

namespace {

// The API client's own ids.
enum : DWORD {
    // The client's own event ids, mapped to the module's event names in SetUp. Job writes 37, 38
    // and 21 into the record as the sender's ids, and the module swaps in its own brannet::ids, so
    // a test that hands an event straight to the module (DeliverNow) uses brannet::ids and not
    // these.
    kStart = 36,
    kDone = 37,
    kIntermediate = 38,
    kAbort = 39,
    kDataReceived = 40,
    kResetAll = 41,
    kConnectionCheck = 42,
    kReloadAll = 43,
    kLVarsQuery = 44,
    kLVarsResponse = 45,
    kImmediateStop = 46,
    // One notification group holds every event above, so the client receives all of them at the
    // highest priority.
    kGroup = 5,
    // In area N (1..4) is kInArea + N - 1, as WriteBytes computes it: channel 3 is id 26.
    kInArea = 24,     // .. 27
    // Out area N (1..8) is named VELK.JetwayData.Out.N; OutArea reads it through the simulator by
    // name, not by this id.
    kOutArea = 28,    // .. 35
    kLVarsArea = 50,
    // One definition covers the whole 5600-byte record at offset 0, so each write to an In area
    // replaces the full record.
    kRecordDefinition = 21,
};

// Runs the module in process against the simulator. The test's API client plays the main program:
// it writes records to the In areas and sends events. The manual clock decides when ticks fall
// due, and Pump hands the module what waits on its connection.
class ModuleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Resets the Out-channel counter shared by all cores, so the first job of every test
        // reports through Out area 1, as the tests expect.
        JetwayCore::ResetOutChannel();
        sim.ServeInProcess();
        {
            // The capture records each connection opened while it lives. DLLStart must open
            // exactly one, and that handle is the one Pump dispatches.
            platform::simconnect::OpenCapture capture;
            EXPECT_EQ(DLLStart(), 0);
            ASSERT_EQ(capture.Handles().size(), 1u);
            module = capture.Handles()[0];
        }
        // The API client is opened after the module has started, so the module has already created
        // the areas that the name mappings below refer to.
        api = OpenClient("orvane");
        const std::pair<DWORD, const char*> events[] = {
            {kStart, "VELK.JetwayAction.Start"},
            {kDone, "VELK.JetwayAction.Done"},
            {kIntermediate, "VELK.JetwayAction.Intermediate"},
            {kAbort, "VELK.JetwayAction.Abort"},
            {kDataReceived, "VELK.JetwayAction.DataReceived"},
            {kResetAll, "VELK.JetwayAction.ResetAll"},
            {kConnectionCheck, "VELK.JetwayAction.ConnectionCheck"},
            {kReloadAll, "VELK.ReloadAll"},
            {kLVarsQuery, "VELK.JetwayAction.AcftLVarsQuery"},
            {kLVarsResponse, "VELK.JetwayAction.AcftLVarsResponse"},
            {kImmediateStop, "VELK.JetwayAction.ImmediateStop"},
        };
        // Each event must be both mapped and added to the group; an event that is only mapped is
        // never delivered to this client.
        for (const auto& [id, name] : events) {
            SimConnect_MapClientEventToSimEvent(api, id, name);
            SimConnect_AddClientEventToNotificationGroup(api, kGroup, id);
        }
        SimConnect_SetNotificationGroupPriority(api, kGroup, SIMCONNECT_GROUP_PRIORITY_HIGHEST);
        // The area names count from 1 while the ids count from 0: In.1 is kInArea + 0.
        for (DWORD i = 0; i < 4; ++i)
            SimConnect_MapClientDataNameToID(api, ("VELK.JetwayData.In." + std::to_string(i + 1)).c_str(), kInArea + i);
        for (DWORD i = 0; i < 8; ++i)
            SimConnect_MapClientDataNameToID(api, ("VELK.JetwayData.Out." + std::to_string(i + 1)).c_str(), kOutArea + i);
        SimConnect_AddToClientDataDefinition(api, kRecordDefinition, 0, 5600);
        // partA is the object that Job names as jetwayA's bridge part; jetwayB gets no part.
        jetwayA = CreateObject(api, "Jetway One", 1);
        jetwayB = CreateObject(api, "Jetway Two", 2);
        partA = CreateObject(api, "Jetway One Bridge", 3);
        // Clears the queues on both sides and then the simulator's timeline, so events and texts
        // from setup do not count toward any test's expectations.
        Drain(api);
        Pump();
        sim.ClearTimeline();
    }

    void TearDown() override
    {
        // Stops the module before its client closes. Panels is reset because the gauge-table test
        // points it at a table on its own stack.
        DLLStop();
        Panels = nullptr;
        SimConnect_Close(api);
    }

    // Delivers what waits for the module, also what it sent itself on the way.
    void Pump()
    {
        // Several rounds are needed because a message can make the module send itself an event
        // (such as the Done it takes back), and that event only arrives on a later round.
        for (int i = 0; i < 4; ++i) platform::simconnect::DispatchToRegisteredCallback(module);
    }

    void Send(DWORD event, DWORD data)
    {
        // Object 0 and the priority flag make the group argument a priority, so the module
        // receives the event at the highest priority.
        SimConnect_TransmitClientEvent(api, 0, event, data, SIMCONNECT_GROUP_PRIORITY_HIGHEST,
                                       SIMCONNECT_EVENT_FLAG_GROUPID_IS_PRIORITY);
    }

    // A docking job for a type "A" jetway with one bridge part.
    JetwayData Job(DWORD jetwayId)
    {
        // A scratch core only builds a valid moving record: configured, parked pose computed,
        // targets set. Only the record is returned.
        JetwayCore core;
        JetwayData r = ConfiguredRecord(kJetwayTypeA);
        r.JetwayObjectId = jetwayId;
        // The sender's own ids; the module puts its own in.
        r.AnimationDefinitionId = 17;
        r.PositionDefinitionId = 28;
        r.DoneEventId = 37;
        r.IntermediateEventId = 38;
        r.ReportDefinitionId = 21;
        // Only jetwayA gets a bridge part, so only partA's position can be written by a tick.
        if (jetwayId == jetwayA) {
            r.Parts[0].SetSimTitle("Jetway One Bridge");
            r.Parts[0].SetLinkTypeFromText("BRIDGE_MOVING");
            r.Parts[0].SetOffset(5, 0, 1);
            r.Parts[0].SetObjectId(partA);
        }
        core.SetJetwayData(r);
        core.ComputeParkedPose();
        SetTargets(core, 0.3, 0.05, -0.2, 22.0, 12.0);
        // A record with Moving set is what the module treats as a job to run.
        core.GetJetwayData()->Moving = true;
        return core.GetRecord();
    }

    // A module event handed to the module at once, ahead of what waits on its connection (the record a
    // start asks for among it).
    void DeliverNow(DWORD moduleEvent, DWORD data)
    {
        // The event is built by hand and passed to the dispatch proc directly, so it is handled
        // before anything queued on the connection, such as the In area answer that a start asks
        // for.
        SIMCONNECT_RECV_EVENT event{};
        event.dwSize = sizeof(event);
        event.dwID = SIMCONNECT_RECV_ID_EVENT;
        event.uEventID = moduleEvent;
        event.dwData = data;
        brannet::ModuleDispatchProc(&event, sizeof(event), nullptr);
    }

    void WriteJob(const JetwayData& job, DWORD channel)
    {
        JetwayBytes bytes = EncodeJetwayData(job);
        WriteBytes(bytes, channel);
    }
    void WriteBytes(JetwayBytes& bytes, DWORD channel)
    {
        // Writes all 5600 bytes into In area channel (1..4). The ASSERT aborts only this helper,
        // not the calling test.
        ASSERT_EQ(SimConnect_SetClientData(api, kInArea + channel - 1, kRecordDefinition, 0, 0, 5600, bytes.data()), S_OK);
    }

    // Writes the job, announces it and lets the module take it.
    void StartJob(const JetwayData& job, DWORD channel)
    {
        WriteJob(job, channel);
        // The start's data packs jetway and channel as id * 10 + channel. For example, id 7 with
        // channel 3 sends 73, which splits back as 73 / 10 = 7 and 73 % 10 = 3; this is why
        // channels 0 and 5 fall outside the four areas.
        Send(kStart, job.JetwayObjectId * 10 + channel);
        Pump();
    }

    // One tick of every moving jetway (the first call also runs the ticks due at once).
    void Tick()
    {
        // The first tick advances 0 ms, so the ticks due at once run; each later tick advances 40
        // ms. Over the 3000 ticks of RunUntilDone that is 120 s.
        clock.clock().Advance(ticked ? 40 : 0);
        ticked = true;
        Pump();
    }

    // Drains everything waiting for the client, so calling this and ignoring the result clears old
    // events before a step.
    std::vector<SIMCONNECT_RECV_EVENT> ApiEvents() { return Events(Drain(api)); }

    static std::vector<SIMCONNECT_RECV_EVENT> Only(const std::vector<SIMCONNECT_RECV_EVENT>& all, DWORD id)
    {
        std::vector<SIMCONNECT_RECV_EVENT> out;
        for (const auto& e : all)
            if (e.uEventID == id) out.push_back(e);
        return out;
    }

    // Ticks until the API client sees Done for the jetway; every event seen on the way.
    std::vector<SIMCONNECT_RECV_EVENT> RunUntilDone(DWORD jetwayId, int maxTicks = 3000)
    {
        std::vector<SIMCONNECT_RECV_EVENT> seen;
        // Done's data is jetway * 10 + Out channel, so dwData / 10 picks out the jetway. The loop
        // returns at the first match and keeps the events seen before it.
        for (int i = 0; i < maxTicks; ++i) {
            Tick();
            for (const auto& e : ApiEvents()) {
                seen.push_back(e);
                if (e.uEventID == kDone && e.dwData / 10 == jetwayId) return seen;
            }
        }
        ADD_FAILURE() << "no Done for " << jetwayId;
        return seen;
    }

    JetwayData OutArea(int channel)
    {
        JetwayData r;
        auto bytes = sim.ClientData("VELK.JetwayData.Out." + std::to_string(channel));
        // On a missing or undecodable area the test fails but goes on with a default record.
        if (!bytes || !DecodeJetwayData(bytes->data(), bytes->size(), r)) ADD_FAILURE() << "Out area " << channel;
        return r;
    }

    std::vector<std::string> PrintedTexts()
    {
        std::vector<std::string> out;
        for (const auto& t : sim.Texts()) out.push_back(t.text);
        return out;
    }

    double Var(DWORD id, const char* name, const char* unit = "Number")
    {
        // A variable never written reads as -999999.0, so comparing two unwritten values still
        // counts as equal.
        return sim.Number(id, name, unit).value_or(-999999.0);
    }

    platform::ScopedManualClock clock;
    simulator::Simulator sim;
    HANDLE module = nullptr;
    HANDLE api = nullptr;
    DWORD jetwayA = 0, jetwayB = 0, partA = 0;
    // Makes the first Tick run with no advance.
    bool ticked = false;
};

TEST_F(ModuleTest, LoadingCreatesTheThirteenAreas)
{
    std::vector<std::pair<std::string, size_t>> areas;
    for (int i = 1; i <= 4; ++i) areas.emplace_back("VELK.JetwayData.In." + std::to_string(i), 5600u);
    for (int i = 1; i <= 8; ++i) areas.emplace_back("VELK.JetwayData.Out." + std::to_string(i), 5600u);
    // 24 bytes holds three doubles, the values the aircraft-variable test reads back.
    areas.emplace_back("VELK.AcftLVars.Out", 24u);
    for (const auto& [name, size] : areas) {
        const auto area = sim.ClientData(name);
        ASSERT_TRUE(area) << name;
        EXPECT_EQ(area->size(), size) << name;
    }
    // The same version text appears at the end of the connection-check message.
    EXPECT_EQ(brannet::BuildModuleVersionText(), "1.7.1");
}

TEST_F(ModuleTest, AJobIsReadMovedReportedAndErased)
{
    const JetwayData job = Job(jetwayA);
    WriteJob(job, 3);
    Send(kStart, jetwayA * 10 + 3);
    Pump();

    auto events = ApiEvents();
    // DataReceived carries the plain jetway id, without a channel.
    auto received = Only(events, kDataReceived);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].dwData, jetwayA);
    EXPECT_EQ(brannet::JetwayCount(), 1u);
    EXPECT_EQ(brannet::PendingCount(), 0u);
    const JetwayCore* jetway = brannet::FindJetway(jetwayA);
    ASSERT_NE(jetway, nullptr);
    EXPECT_EQ(jetway->GetRecord().DoneEventId, brannet::ids::kEventDone);
    EXPECT_EQ(jetway->GetRecord().PositionDefinitionId, brannet::ids::kPartPositionDefinition);
    EXPECT_EQ(jetway->GetRecord().ReportDefinitionId, brannet::ids::kClientDefinitionRecord);
    EXPECT_TRUE(jetway->IsMoving());

    // The jetway object's animation and the part's position change tick by tick.
    Tick();
    // Taken after the first tick, so the later comparison sees a change made while moving, not the
    // first placement.
    const double latitude0 = Var(partA, "PLANE LATITUDE", "degrees");
    std::vector<double> hood;
    for (int i = 0; i < 5; ++i) {
        Tick();
        hood.push_back(Var(jetwayA, "ACCELERATION BODY X"));
    }
    // Five ticks must not all leave this variable of the jetway object at the same value.
    EXPECT_NE(hood.front(), hood.back());
    auto rest = RunUntilDone(jetwayA);
    EXPECT_NE(Var(partA, "PLANE LATITUDE", "degrees"), latitude0);
    EXPECT_EQ(Only(rest, kIntermediate).size(), 1u);
    auto done = Only(rest, kDone);
    ASSERT_EQ(done.size(), 1u);
    // The job came through In area 3, but Done names Out channel 1: Done's channel is the Out area
    // the result was written to.
    EXPECT_EQ(done[0].dwData, jetwayA * 10 + 1);

    const JetwayData out = OutArea(1);
    EXPECT_TRUE(out.Docked);
    EXPECT_FALSE(out.Moving);
    EXPECT_EQ(out.OutChannel, 1u);
    EXPECT_EQ(out.JetwayObjectId, jetwayA);
    // The jetway object's VELOCITY WORLD X holds the same value as the record's ExtensionChannel.
    EXPECT_EQ(Var(jetwayA, "VELOCITY WORLD X"), out.ExtensionChannel);

    // The module took its own Done: the entry is gone.
    EXPECT_EQ(brannet::JetwayCount(), 0u);
}

TEST_F(ModuleTest, StartOutsideTheFourAreasLeavesNothingPending)
{
    // Channels 5 and 0 lie outside 1..4. Neither start leaves a pending entry, and neither asks
    // for a record.
    Send(kStart, jetwayA * 10 + 5);
    Send(kStart, jetwayA * 10 + 0);
    Pump();
    EXPECT_EQ(brannet::PendingCount(), 0u);
    EXPECT_TRUE(Only(ApiEvents(), kDataReceived).empty());
}

TEST_F(ModuleTest, AbortStopsTheNamedJetwayAtItsNextTick)
{
    StartJob(Job(jetwayA), 1);
    for (int i = 0; i < 10; ++i) Tick();
    ApiEvents();

    // Abort matches only on the plain jetway id.
    Send(kAbort, jetwayA * 10 + 1);  // carries the plain id: this matches nothing
    Pump();
    Tick();
    EXPECT_TRUE(Only(ApiEvents(), kDone).empty());

    Send(kAbort, jetwayA);
    Pump();
    Tick();
    auto done = Only(ApiEvents(), kDone);
    ASSERT_EQ(done.size(), 1u);
    // Even a stopped job reports Done with its Out channel, and the Out record shows it not
    // docked.
    EXPECT_EQ(done[0].dwData, jetwayA * 10 + 1);
    EXPECT_FALSE(OutArea(1).Docked);
    EXPECT_EQ(brannet::JetwayCount(), 0u);
}

TEST_F(ModuleTest, ResetAllStopsEveryJetwayAndReportsTheCount)
{
    StartJob(Job(jetwayA), 1);
    StartJob(Job(jetwayB), 2);
    Tick();
    Tick();
    ASSERT_EQ(brannet::JetwayCount(), 2u);
    ApiEvents();

    Send(kResetAll, 3);
    Pump();
    auto reload = Only(ApiEvents(), kReloadAll);
    ASSERT_EQ(reload.size(), 1u);
    // ReloadAll's data is the number of jetways the reset stopped. The single printed text carries
    // the same count.
    EXPECT_EQ(reload[0].dwData, 2u);
    EXPECT_EQ(brannet::JetwayCount(), 0u);
    EXPECT_FALSE(brannet::IsResetRunning());
    const auto texts = PrintedTexts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], "[VELK] All active Jetways stopped due to Main Module (exe) Reset/Disconnection! (N=2)");

    // No tick runs after the reset.
    const double extension = Var(jetwayA, "VELOCITY WORLD X");
    // No tick runs after the reset, so the jetway's variable stays as it was.
    for (int i = 0; i < 20; ++i) Tick();
    EXPECT_EQ(Var(jetwayA, "VELOCITY WORLD X"), extension);
    EXPECT_TRUE(Only(ApiEvents(), kDone).empty());
}

TEST_F(ModuleTest, ResetAllWithoutJetwaysSendsZeroAndPrintsNothing)
{
    // With nothing to stop, ReloadAll still answers with a count of 0, and no text is printed.
    Send(kResetAll, 3);
    Pump();
    auto reload = Only(ApiEvents(), kReloadAll);
    ASSERT_EQ(reload.size(), 1u);
    EXPECT_EQ(reload[0].dwData, 0u);
    EXPECT_TRUE(PrintedTexts().empty());
}

TEST_F(ModuleTest, AJobArrivingDuringAResetIsStoppedAtOnce)
{
    WriteJob(Job(jetwayA), 1);
    Send(kStart, jetwayA * 10 + 1);
    // Both events are queued before the In area's answer. The reset therefore sees the job
    // pending, and when the record arrives it is acknowledged and stopped at once.
    Send(kResetAll, 0);  // arrives before the area's contents
    Pump();

    auto events = ApiEvents();
    auto stop = Only(events, kImmediateStop);
    ASSERT_EQ(stop.size(), 1u);
    // ImmediateStop carries the plain jetway id.
    EXPECT_EQ(stop[0].dwData, jetwayA);
    EXPECT_EQ(Only(events, kDataReceived).size(), 1u);
    EXPECT_EQ(brannet::JetwayCount(), 0u);
    EXPECT_FALSE(brannet::IsResetRunning());  // the last pending job arrived
    for (int i = 0; i < 5; ++i) Tick();
    EXPECT_FALSE(sim.Number(jetwayA, "VELOCITY WORLD X", "Number").has_value());
}

// Two starts of one jetway announced before either record came (a simulator busy while the sender started a
// job, then another): a reset that comes meanwhile waits for both records, and each is stopped at once.
// Nothing moves the jetway.
TEST_F(ModuleTest, TwoStartsOfOneJetwayDuringAResetAreBothStopped)
{
    // Each start has its own area and record, so both are pending when the reset arrives, and the
    // reset runs until both have come.
    WriteJob(Job(jetwayA), 1);
    WriteJob(Job(jetwayA), 2);
    Send(kStart, jetwayA * 10 + 1);
    Send(kStart, jetwayA * 10 + 2);
    Send(kResetAll, 0);  // arrives before the areas' contents
    Pump();

    const auto events = ApiEvents();
    const auto stop = Only(events, kImmediateStop);
    EXPECT_EQ(stop.size(), 2u);
    for (const auto& e : stop) EXPECT_EQ(e.dwData, jetwayA);
    EXPECT_EQ(Only(events, kDataReceived).size(), 2u);
    EXPECT_EQ(brannet::JetwayCount(), 0u);
    EXPECT_EQ(brannet::PendingCount(), 0u);
    EXPECT_FALSE(brannet::IsResetRunning());
    for (int i = 0; i < 5; ++i) Tick();
    EXPECT_FALSE(sim.Number(jetwayA, "VELOCITY WORLD X", "Number").has_value()) << "nothing written";
}

TEST_F(ModuleTest, AWriteToAVanishedJetwayStartsAReset)
{
    StartJob(Job(jetwayA), 1);
    Tick();
    // The next write to the jetway object fails in the simulator, and the exception reaches the
    // module on the following Pump.
    ASSERT_TRUE(sim.RemoveObject(jetwayA));
    Tick();  // the write fails: unrecognised object, argument 2
    Pump();
    auto reload = Only(ApiEvents(), kReloadAll);
    ASSERT_EQ(reload.size(), 1u);
    // The reset started by the failed write reports a count of 1, as ResetAll would.
    EXPECT_EQ(reload[0].dwData, 1u);
    EXPECT_EQ(brannet::JetwayCount(), 0u);
    const auto texts = PrintedTexts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find("(N=1)"), std::string::npos);
}

// Only a write refused for an object the simulator no longer knows (an unrecognised id at the object's
// argument) means the program's jetways are out of date; any other exception stops no jetway.
TEST_F(ModuleTest, OnlyAnUnknownObjectOfAWriteStartsAReset)
{
    // Index 2 is the argument of the write that names the object. The resetting row comes last so
    // that each earlier row runs while the jetway is still active.
    const struct {
        const char* name;
        DWORD exception;
        DWORD index;
        bool reset;
    } rows[] = {
        {"unrecognised id at argument 1", SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID, 1, false},
        {"unrecognised id at argument 3", SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID, 3, false},
        {"unrecognised id without an argument", SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID, 0, false},
        {"another exception at argument 2", SIMCONNECT_EXCEPTION_DATA_ERROR, 2, false},
        {"unrecognised id at the object's argument", SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID, 2, true},  // last
    };
    StartJob(Job(jetwayA), 1);
    ApiEvents();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The exception is built by hand and sent to the dispatch proc directly, so exactly these
        // fields are what the module judges.
        SIMCONNECT_RECV_EXCEPTION ex{};
        ex.dwSize = sizeof ex;
        ex.dwVersion = 1;
        ex.dwID = SIMCONNECT_RECV_ID_EXCEPTION;
        ex.dwException = row.exception;
        ex.dwSendID = 1;
        ex.dwIndex = row.index;
        brannet::ModuleDispatchProc(reinterpret_cast<SIMCONNECT_RECV*>(&ex), sizeof ex, nullptr);
        Pump();
        EXPECT_EQ(Only(ApiEvents(), kReloadAll).size(), row.reset ? 1u : 0u);
        // The jetway count stays at 1 until the last row, which proves no earlier row stopped it.
        EXPECT_EQ(brannet::JetwayCount(), row.reset ? 0u : 1u);
    }
}

TEST_F(ModuleTest, ConnectionCheckPrintsTheJetwayCountAndVersion)
{
    StartJob(Job(jetwayA), 1);
    Send(kConnectionCheck, 0);
    Pump();
    const auto texts = PrintedTexts();
    ASSERT_EQ(texts.size(), 1u);
    // The check prints the active jetway count and the version text, in white for 4 seconds.
    EXPECT_EQ(texts[0], "[VELK] JETWAY CONTROL SYSTEM is up and running (N=1)! Module Version 1.7.1");
    ASSERT_FALSE(sim.Texts().empty());
    EXPECT_EQ(sim.Texts()[0].type, static_cast<DWORD>(SIMCONNECT_TEXT_TYPE_PRINT_WHITE));
    EXPECT_NEAR(sim.Texts()[0].seconds, 4.0, 1e-6);
}

// A gauge table over a few named variables.
std::map<std::string, double> g_variables;
std::vector<std::string> g_names;
// Gives the index of the name in g_names, or -1 when the name is absent.
int LookupVariable(const char* name)
{
    for (size_t i = 0; i < g_names.size(); ++i)
        if (g_names[i] == name) return static_cast<int32_t>(i);
    return -1;
}
// at throws for an id outside g_names; ReadAircraftLVar only gets an id when the lookup found the
// name.
double ReadVariable(int id) { return g_variables.at(g_names.at(static_cast<size_t>(id))); }

TEST_F(ModuleTest, AircraftVariablesComeThroughTheGaugeTable)
{
    g_names = {"FSLA320_ParkBrake", "FSLA320_Beacon_B_Visibility_Emitter"};
    g_variables = {{"FSLA320_ParkBrake", 1.0}, {"FSLA320_Beacon_B_Visibility_Emitter", 0.5}};
    PANELS table{};
    // The test puts the two functions into the table slots the module calls to look up and read a
    // named variable.
    table.slots[kLookupNamedVariableSlot] = reinterpret_cast<GaugeFunction>(&LookupVariable);
    table.slots[kReadNamedVariableSlot] = reinterpret_cast<GaugeFunction>(&ReadVariable);

    // While Panels is null, every read gives kUnreadableVariable.
    EXPECT_EQ(brannet::ReadAircraftLVar("FSLA320_ParkBrake"), brannet::kUnreadableVariable);  // no table yet
    Panels = &table;
    EXPECT_EQ(brannet::ReadAircraftLVar("FSLA320_ParkBrake"), 1.0);
    // An unknown name, an empty name and null all give the same kUnreadableVariable as a missing
    // table.
    EXPECT_EQ(brannet::ReadAircraftLVar("FSDT_GSX_DEBOARDING_STATE"), brannet::kUnreadableVariable);
    EXPECT_EQ(brannet::ReadAircraftLVar(""), brannet::kUnreadableVariable);
    EXPECT_EQ(brannet::ReadAircraftLVar(nullptr), brannet::kUnreadableVariable);

    Send(kLVarsQuery, 0);
    Pump();
    auto response = Only(ApiEvents(), kLVarsResponse);
    ASSERT_EQ(response.size(), 1u);
    // The response's data is 0, and the values are written to VELK.AcftLVars.Out in a fixed order.
    EXPECT_EQ(response[0].dwData, 0u);
    const auto block = sim.ClientData("VELK.AcftLVars.Out");
    ASSERT_TRUE(block.has_value());
    std::vector<uint8_t> bytes = *block;
    double values[3];
    // The first 24 bytes of the block are read as three doubles.
    std::memcpy(values, bytes.data(), sizeof values);
    EXPECT_EQ(values[0], 1.0);
    EXPECT_EQ(values[1], 0.5);
    EXPECT_EQ(values[2], -0.123);

    PANELS empty{};
    // A table whose slots are null counts as having no functions.
    Panels = &empty;  // a table without the two functions
    EXPECT_EQ(brannet::ReadAircraftLVar("FSLA320_ParkBrake"), brannet::kUnreadableVariable);
}

// ---- hostile records ----

struct HostileCase {
    const char* what;
    // Changes one valid job so the module must refuse it.
    void (*spoil)(JetwayData&);
};

// Each case spoils a record that Job made valid, mostly one field at a time: non-finite values,
// values out of their enumerations, and finite values just past the job_limits bounds.
const HostileCase kHostile[] = {
    {"type 0", [](JetwayData& r) { r.JetwayType = 0; }},
    {"type 9", [](JetwayData& r) { r.JetwayType = 9; }},
    {"period 0", [](JetwayData& r) { r.PeriodMs = 0; }},
    {"keyframes 0", [](JetwayData& r) { r.KeyframeCount = 0; }},
    {"NaN target", [](JetwayData& r) { r.TargetExtension = std::nan(""); }},
    {"infinite time", [](JetwayData& r) { r.RootRotationTime = INFINITY; }},
    {"NaN part offset", [](JetwayData& r) { r.Parts[0].SetOffset(std::nan(""), 0, 0); }},
    // Finite values beyond any real jetway.
    {"period past its limit", [](JetwayData& r) { r.PeriodMs = job_limits::kMaxPeriodMs + 1; }},
    {"keyframes past their limit", [](JetwayData& r) { r.KeyframeCount = job_limits::kMaxKeyframes + 1; }},
    {"length past its limit",
     [](JetwayData& r) { r.TargetExtension = std::nextafter(job_limits::kMaxLengthMetres, INFINITY); }},
    {"huge part offset", [](JetwayData& r) { r.Parts[0].SetOffset(1e308, 0, 0); }},
    {"huge negative range", [](JetwayData& r) { r.BridgeLengthRange.first = -1e308; }},
    {"sweep angle past its limit", [](JetwayData& r) { r.RootSweepRange.second = 720.001; }},
    {"huge joint angle", [](JetwayData& r) { r.TargetHead = 1e308; }},
    {"sweep time past its limit", [](JetwayData& r) { r.RootRotationTime = 3600.001; }},
    {"negative tiny duration", [](JetwayData& r) { r.DipDurationMs = -std::numeric_limits<double>::denorm_min(); }},
    {"huge channel", [](JetwayData& r) { r.ExtensionChannel = -1e308; }},
    {"huge increment", [](JetwayData& r) { r.Increments.partExtension = 1e308; }},
    {"huge placement point", [](JetwayData& r) { r.PlacementPoints[3] = 1e308; }},
    {"latitude past the pole", [](JetwayData& r) { r.JetwayLatitude = std::nextafter(90.0, INFINITY); }},
    {"longitude past the antimeridian", [](JetwayData& r) { r.JetwayLongitude = -180.000001; }},
    {"altitude above the band", [](JetwayData& r) { r.JetwayAltitude = job_limits::kMaxAltitudeFeet + 1; }},
    {"altitude below the band", [](JetwayData& r) { r.JetwayAltitude = -1e308; }},
    {"huge heading", [](JetwayData& r) { r.JetwayHeading = 1e308; }},
    {"huge part placement", [](JetwayData& r) { r.Parts[0].GetPlacement().SetLatitude(1e308); }},
    // The job that overflowed the motion: huge values all through the record.
    {"everything huge", [](JetwayData& r) {
         // Huge values in many fields at once, so the refusal does not depend on a single check.
         r.Parts[0].SetOffset(1e308, 1e308, 1e308);
         r.JetwayLatitude = 1e308;
         r.JetwayLongitude = 1e308;
         r.JetwayAltitude = 1e308;
         r.JetwayHeading = 1e308;
         r.TargetExtension = 1e308;
         r.TargetRootRotation = 1e308;
         r.BridgeLengthRange = {-1e308, 1e308};
         r.RootRotationTime = 1e308;
     }},
};

TEST_F(ModuleTest, HostileRecordsAreAnsweredAtOnceAndNothingMoves)
{
    // Mirrors the module's Out counter, which SetUp reset and which each refused job still
    // advances: 0 → 1, then after the eighth case 8 → 1.
    int channel = 0;
    for (const HostileCase& c : kHostile) {
        SCOPED_TRACE(c.what);
        JetwayData job = Job(jetwayA);
        c.spoil(job);
        // The record is read and refused in the same Pump, so its DataReceived and its Done are
        // both waiting by the next ApiEvents.
        StartJob(job, 1);
        channel = channel % 8 + 1;
        auto events = ApiEvents();
        EXPECT_EQ(Only(events, kDataReceived).size(), 1u);
        auto done = Only(events, kDone);
        ASSERT_EQ(done.size(), 1u);
        EXPECT_EQ(done[0].dwData, jetwayA * 10 + static_cast<DWORD>(channel));
        const JetwayData out = OutArea(channel);
        EXPECT_FALSE(out.Moving);
        EXPECT_FALSE(out.Docked);
        // A refused job's Out record is neither moving nor docked, and its phase is 0.
        EXPECT_EQ(out.Phase, 0u);
        EXPECT_EQ(brannet::JetwayCount(), 0u);
        EXPECT_EQ(brannet::PendingCount(), 0u);
        // Even after a tick, the refused job has written nothing to the jetway object.
        Tick();
        EXPECT_FALSE(sim.Number(jetwayA, "VELOCITY WORLD X", "Number").has_value()) << "the jetway was written";
        EXPECT_FALSE(sim.Number(partA, "PLANE LATITUDE", "degrees").has_value() &&
                     sim.Number(partA, "PLANE LATITUDE", "degrees") != 47.0);
    }
}

TEST_F(ModuleTest, ARefusedJobIsToldOnStandardError)
{
    JetwayData job = Job(jetwayA);
    job.JetwayAltitude = 1e308;
    testing::internal::CaptureStderr();
    StartJob(job, 1);
    const std::string told = testing::internal::GetCapturedStderr();
    // The refusal names the jetway and the failed check, here the altitude, on one line.
    EXPECT_EQ(told, "brannet: job for jetway " + std::to_string(jetwayA) + " refused: value out of range (altitude)\n");
    // The sender still hears Done for the refused job.
    EXPECT_EQ(Only(ApiEvents(), kDone).size(), 1u);
}

// A job with values at the edges of their ranges is taken and moved; what the motion cannot place on
// the globe it does not write, and the module says so once.
TEST_F(ModuleTest, AJobAtTheLimitsMovesAndWritesOnlyWhatLiesOnTheGlobe)
{
    JetwayData job = Job(jetwayA);
    job.JetwayLatitude = job_limits::kMaxLatitude;  // at the pole every longitude step is infinite
    job.JetwayLongitude = -job_limits::kMaxLongitude;
    job.JetwayAltitude = job_limits::kMaxAltitudeFeet;
    job.JetwayHeading = -job_limits::kMaxAngleDegrees;
    job.KeyframeCount = job_limits::kMaxKeyframes;
    // Gives every motion the same tiny time.
    job.RootRotationTime = job.BridgeExtensionTime = job.DipTime = job.HeadRotationTime = 0.001;
    job.Parts[0].SetOffset(job_limits::kMaxLengthMetres, -job_limits::kMaxLengthMetres, job_limits::kMaxLengthMetres);
    // Each value is at its bound and not past it, so the job passes the check and the module takes
    // it.
    ASSERT_EQ(CheckJob(job), JobCheck::Ok);
    // Read before the job, so the later check shows the part was never moved.
    const auto latitude = sim.Number(partA, "PLANE LATITUDE", "degrees");

    testing::internal::CaptureStderr();
    StartJob(job, 1);
    EXPECT_EQ(brannet::JetwayCount(), 1u);
    // Allows far more ticks than RunUntilDone's default.
    auto events = RunUntilDone(jetwayA, 20000);
    const std::string told = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Only(events, kDone).size(), 1u);
    EXPECT_TRUE(OutArea(1).Docked);
    // The jetway object's own variables stay finite even at these limits.
    for (const char* name : {"VELOCITY WORLD Z", "VELOCITY WORLD X", "VELOCITY BODY X", "ACCELERATION BODY Y"})
        EXPECT_TRUE(std::isfinite(Var(jetwayA, name))) << name;
    EXPECT_EQ(sim.Number(partA, "PLANE LATITUDE", "degrees"), latitude);
    // The message appears once for the whole motion, not once per tick.
    EXPECT_EQ(told, "brannet: jetway " + std::to_string(jetwayA) +
                        ": part position not finite, off the globe or overturned, not written\n");
}

TEST_F(ModuleTest, AShortPayloadIsIgnored)
{
    // The start goes to the module directly, leaving jetwayA pending without any record asked for
    // through the client.
    DeliverNow(brannet::ids::kEventStart, jetwayA * 10 + 1);
    ASSERT_TRUE(brannet::IsPending(jetwayA));
    ApiEvents();

    // A client-data message for the In request that holds less than a record.
    std::vector<uint8_t> message(SIMCONNECT_DATA_OFFSET + 100, 0);
    // Only the header is filled in, and the payload is 100 zero bytes, less than a 5600-byte
    // record.
    SIMCONNECT_RECV_CLIENT_DATA header{};
    header.dwSize = static_cast<DWORD>(message.size());
    header.dwID = SIMCONNECT_RECV_ID_CLIENT_DATA;
    header.dwRequestID = brannet::ids::kRequestInArea;
    std::memcpy(message.data(), &header, SIMCONNECT_DATA_OFFSET);
    brannet::ModuleDispatchProc(reinterpret_cast<SIMCONNECT_RECV*>(message.data()),
                                static_cast<DWORD>(message.size()), nullptr);
    // The same message with a size of 4, shorter than the header, must be ignored as well.
    brannet::ModuleDispatchProc(reinterpret_cast<SIMCONNECT_RECV*>(message.data()), 4, nullptr);
    EXPECT_EQ(brannet::JetwayCount(), 0u);
    // The start has its answer, if not a job: it waits no more, and the sender hears that nothing started.
    EXPECT_FALSE(brannet::IsPending(jetwayA));
    Pump();
    const auto events = ApiEvents();
    ASSERT_EQ(Only(events, kImmediateStop).size(), 1u);
    EXPECT_EQ(Only(events, kImmediateStop)[0].dwData, jetwayA);
    // The ignored answer still ends the start: it is acknowledged, then stopped.
    EXPECT_EQ(Only(events, kDataReceived).front().dwData, jetwayA);
    EXPECT_EQ(brannet::PendingCount(), 0u);
}

// An abort that comes after a job's start and before its record: the module does not start the job, says so
// ("ImmediateStop"), and takes the jetway's next job as usual.
TEST_F(ModuleTest, AnAbortBeforeTheJobsRecordLeavesTheJobUnstarted)
{
    WriteJob(Job(jetwayA), 1);
    DeliverNow(brannet::ids::kEventStart, jetwayA * 10 + 1);
    // The abort arrives while the start is pending, before Pump delivers the In area's answer.
    DeliverNow(brannet::ids::kEventAbort, jetwayA);
    // Clears only what the module sent before the record arrived.
    ApiEvents();
    Pump();
    const auto events = ApiEvents();
    ASSERT_EQ(Only(events, kImmediateStop).size(), 1u);
    EXPECT_EQ(Only(events, kImmediateStop)[0].dwData, jetwayA);
    EXPECT_EQ(brannet::FindJetway(jetwayA), nullptr) << "not started";
    EXPECT_EQ(brannet::PendingCount(), 0u);
    for (int i = 0; i < 5; ++i) Tick();
    EXPECT_FALSE(sim.Number(jetwayA, "VELOCITY WORLD X", "Number").has_value()) << "nothing written";

    // The abort left nothing pending, so a later start of the same jetway is taken normally.
    StartJob(Job(jetwayA), 2);
    EXPECT_NE(brannet::FindJetway(jetwayA), nullptr) << "the next job is taken";
}

// A start whose area holds another jetway's record waits no more once the area's answer came: a reset that
// follows ends, and the next job is taken, not stopped.
TEST_F(ModuleTest, AStartAnsweredWithAnotherJetwaysRecordLeavesNoResetRunning)
{
    // Area 1 holds jetwayB's record, while the start names jetwayA.
    WriteJob(Job(jetwayB), 1);
    Send(kStart, jetwayA * 10 + 1);
    Pump();
    EXPECT_FALSE(brannet::IsPending(jetwayA));
    EXPECT_EQ(brannet::PendingCount(), 0u);
    // With nothing pending, the reset ends at once.
    Send(kResetAll, 0);
    Pump();
    EXPECT_FALSE(brannet::IsResetRunning());
    ApiEvents();
    StartJob(Job(jetwayA), 2);
    EXPECT_TRUE(Only(ApiEvents(), kImmediateStop).empty()) << "the next job is taken";
    EXPECT_NE(brannet::FindJetway(jetwayA), nullptr);
}

TEST_F(ModuleTest, UnterminatedPartTitlesEndAtTheirLastByte)
{
    JetwayBytes bytes = EncodeJetwayData(Job(jetwayA));
    // Fills the two 256-byte fields at bytes 49 and 305 (49 + 256), which the checks below read as
    // the part's titles, with no terminating zero.
    std::memset(&bytes[49], 'T', 256);
    std::memset(&bytes[305], 'C', 256);
    WriteBytes(bytes, 2);
    Send(kStart, jetwayA * 10 + 2);
    Pump();
    const JetwayCore* jetway = brannet::FindJetway(jetwayA);
    ASSERT_NE(jetway, nullptr);
    // The decoded titles keep 255 of the 256 bytes, so the last byte acts as the terminator.
    EXPECT_EQ(jetway->GetRecord().Parts[0].GetSimTitle(), std::string(255, 'T'));
    EXPECT_EQ(jetway->GetRecord().Parts[0].GetCreationTitle(), std::string(255, 'C'));
}

TEST_F(ModuleTest, ANewJobForAMovingJetwayReplacesTheOldMotion)
{
    StartJob(Job(jetwayA), 1);
    for (int i = 0; i < 8; ++i) Tick();
    ApiEvents();

    JetwayData second = Job(jetwayA);
    second.TargetExtension = 14;
    StartJob(second, 2);
    // The second job replaces the first rather than adding a second core.
    EXPECT_EQ(brannet::JetwayCount(), 1u);
    auto events = RunUntilDone(jetwayA);
    EXPECT_EQ(Only(events, kDone).size(), 1u);
    EXPECT_NEAR(OutArea(1).ExtensionChannel, 20.0, 1e-6);  // 14 m of 10..30 m
    for (int i = 0; i < 50; ++i) Tick();
    // Once the old motion is gone, no second Done follows.
    EXPECT_TRUE(Only(ApiEvents(), kDone).empty());
}

TEST_F(ModuleTest, AStaleDoneLeavesAMovingJetwayAlone)
{
    StartJob(Job(jetwayA), 1);
    Tick();
    // Channel 7 is not the Out channel of the running job, so this Done is not taken as its end.
    Send(kDone, jetwayA * 10 + 7);  // a report of an earlier job, seen late
    Pump();
    EXPECT_EQ(brannet::JetwayCount(), 1u);
    ApiEvents();
    auto events = RunUntilDone(jetwayA);
    // The job ends normally with its own Out channel.
    EXPECT_EQ(Only(events, kDone).back().dwData, jetwayA * 10 + 1);
    EXPECT_EQ(brannet::JetwayCount(), 0u);
}

TEST_F(ModuleTest, StopEndsEveryMotionAndStartBeginsClean)
{
    StartJob(Job(jetwayA), 1);
    StartJob(Job(jetwayB), 2);
    Pump();
    // jetwayB is pending and a reset is running when the module stops.
    DeliverNow(brannet::ids::kEventStart, jetwayB * 10 + 3);  // announced, its record not yet delivered
    DeliverNow(brannet::ids::kEventResetAll, 0);
    ASSERT_TRUE(brannet::IsResetRunning());
    ASSERT_TRUE(brannet::IsPending(jetwayB));

    StartJob(Job(jetwayA), 4);
    Tick();
    // Stopping ends every motion and clears the jetway entries.
    DLLStop();
    EXPECT_EQ(brannet::JetwayCount(), 0u);
    const double extension = Var(jetwayA, "VELOCITY WORLD X");
    // The clock advances without a Pump, and the stopped module writes nothing.
    for (int i = 0; i < 20; ++i) clock.clock().Advance(40);
    EXPECT_EQ(Var(jetwayA, "VELOCITY WORLD X"), extension);

    {
        // A restart opens a new connection, and Pump must dispatch on that new handle.
        platform::simconnect::OpenCapture capture;
        DLLStart();
        module = capture.Handles().at(0);
    }
    // The restarted module keeps no pending start and no running reset from before the stop.
    EXPECT_EQ(brannet::PendingCount(), 0u);
    EXPECT_FALSE(brannet::IsResetRunning());
}

}  // namespace
