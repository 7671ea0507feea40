// orvane's API from the outside: a client program beside the simulator (the example client library) asks
// the running program about the stands and jetways of the sample airport XVLK, drives the jetways of pier
// B, registers a jetway it placed itself and selects stands. Also requests that careless or hostile
// clients write, and the capacity of the mass answers.
#include "tests/app/ApiClientSupport.h"
#include "tests/app/ProgramHarness.h"

#include "app/HandlerSupport.h"
#include "examples/api_client/ApiClient.h"
#include "guidance/JetwayTextMenu.h"
#include "guidance/StandFacilitiesTextMenu.h"
#include "guidance/StandTextMenu.h"
#include "guidance/TriggerObjectTextMenu.h"
#include "guidance/VDGSHandler.h"
#include "guidance/VarDrivenAnimationSubMenu.h"
#include "jetway/AIMonitor.h"
#include "jetway/AIObject.h"
#include "jetway/JetwayHandler.h"
#include "jetway/LinkedSimObjectHandler.h"
#include "link/ApiCodec.h"
#include "objects/Jetway.h"
#include "objects/SimObject.h"
#include "objects/SimObjectModel.h"
#include "objects/StandData.h"
#include "platform/dsound.h"
#include "platform/window.h"
#include "scenery/SimObjectsFolderManager.h"
#include "sound/SoundBuffer.h"
#include "sound/SoundEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace api_wire {
// Found by the comparisons and messages of the tests below.
bool operator==(const MassEntry& a, const MassEntry& b)
{
    return a.category == b.category && a.number == b.number && a.jetways == b.jetways;
}
void PrintTo(const MassEntry& e, std::ostream* os) { *os << "{" << e.category << ", " << e.number << ", " << e.jetways << "}"; }
}  // namespace api_wire

using namespace programtest;
using api_client::Answer;
using Kind = api_client::Answer::Kind;
using program::CurrentJetway;

namespace {

constexpr uint32_t kTypeH = 4;
constexpr uint32_t kRequestIdMultiIndex1 = 98;
constexpr uint32_t kRequestIdOtherMultiIndex = 104;
constexpr uint32_t kUnknownId = 987654;

using Bytes = std::vector<uint8_t>;

void PutU32(Bytes& b, size_t offset, uint32_t v) { std::memcpy(b.data() + offset, &v, sizeof v); }
void PutI32(Bytes& b, size_t offset, int32_t v) { std::memcpy(b.data() + offset, &v, sizeof v); }
void PutF64(Bytes& b, size_t offset, double v) { std::memcpy(b.data() + offset, &v, sizeof v); }
void PutText(Bytes& b, api_wire::Field f, const std::string& text)
{
    std::memset(b.data() + f.offset, 0, f.size);
    std::memcpy(b.data() + f.offset, text.data(), std::min(text.size(), f.size));
}


// The stands of XVLK with jetways, as the placement files give them (the apron, Terminal 2's B11 and
// pier B), in key and number order.
std::vector<api_wire::MassEntry> XvlkJetwayStands()
{
    const int32_t gateA = ParseStandCategory("GATE_A");
    const int32_t gateB = ParseStandCategory("GATE_B");
    return {{gateA, 1, 1}, {gateA, 2, 2}, {gateA, 3, 3}, {gateB, 11, 1}, {gateB, 21, 1}, {gateB, 22, 2}, {gateB, 23, 3}};
}

std::string Describe(const std::vector<Answer>& answers)
{
    std::string text = std::to_string(answers.size()) + " answers";
    for (const Answer& a : answers) text += "\n" + api_client::Describe(a) + " [data " + std::to_string(a.eventData) + "]";
    return text;
}

// The solver's lines of a text: those written, and the repeats the peer limiter counted instead (the count
// comes on the line of whichever category closes the window).
std::pair<int, int> SolverLines(const std::vector<std::string>& lines, const std::string& line)
{
    const std::string count = line.substr(line.find(" : ")) + " ... repeated ";
    int written = 0, counted = 0;
    for (const std::string& l : lines) {
        if (l == line) ++written;
        else if (const size_t at = l.find(count); at != std::string::npos) counted += std::stoi(l.substr(at + count.size()));
    }
    return {written, counted};
}

// orvane over the sample machine with the A320 at a place of pier B, and the client connected beside it.
// An undocking that goes back along the path its docking took: a valid job with the docking's targets and door.
void ExpectUndockingAlongItsDocking(const JetwayData& undocking, const JetwayData& docking)
{
    EXPECT_EQ(CheckJob(undocking), JobCheck::Ok) << FirstOutOfRange(undocking);
    EXPECT_EQ(undocking.TargetRootRotation, docking.TargetRootRotation);
    EXPECT_EQ(undocking.TargetExtension, docking.TargetExtension);
    EXPECT_EQ(undocking.TargetDip, docking.TargetDip);
    EXPECT_EQ(undocking.TargetHead, docking.TargetHead);
    EXPECT_EQ(undocking.DoorAngle, docking.DoorAngle);
    EXPECT_EQ(undocking.DoorHalfHeight, docking.DoorHalfHeight);
}

class ApiDay : public ::testing::Test {
protected:
    ApiDay()
    {
        program::StandMenu() = StandTextMenu();
        program::TriggerMenu() = TriggerObjectTextMenu();
        program::StandOpsMenu() = StandFacilitiesTextMenu();
        program::JetwayMenu() = JetwayTextMenu();
        program::AnimationMenu() = VarDrivenAnimationSubMenu();
    }
    ~ApiDay() override
    {
        client_.reset();
        if (clientHandle_) SimConnect_Close(clientHandle_);
    }

    void StartAt(double latitude, double longitude, bool aiDetection = false)
    {
        program_.AddFile(kSettingsFile, QuietSettings(false, aiDetection));
        program_.Sim().SetGroundElevation(kXvlkAltitudeFeet);
        program_.Start();
        program_.ConnectJetwayParts();
        program_.AnswerJetwayJobs();
        simulator::Simulator& sim = program_.Sim();
        sim.SetNumber(0, "SIM ON GROUND", "Bool", 1);
        sim.SetNumber(0, "NUMBER OF ENGINES", "Number", 2);
        sim.SetNumber(0, "BRAKE PARKING INDICATOR", "Number", 1);
        sim.SetNumber(0, "LIGHT BEACON", "Number", 0);
        program_.PlaceUser(latitude, longitude, kA320AltitudeFeet, 0.0);
        program_.Run(3000);
        program_.LoadUserAircraft(kA320);
        program_.Run(3000);
        ConnectClient();
    }
    void StartAtB22(bool aiDetection = false) { StartAt(kAtB22Latitude, kB22Longitude, aiDetection); }

    // The client's connection, opened once orvane has made its areas.
    void ConnectClient()
    {
        OpenApiClient(clientHandle_, client_);
        if (HasFatalFailure()) return;
        Serve();
        ASSERT_TRUE(client_->Registered());
        EXPECT_TRUE(client_->MissingAreas().empty());
        program_.Log().Clear();
    }

    // Lets the program run, then hands the client everything waiting on its connection; its answers.
    std::vector<Answer> Serve(uint64_t ms = 200)
    {
        return ServeApiClient(program_, clientHandle_, *client_, createdId_, ms);
    }

    // The single answer of a request, of the kind expected.
    std::optional<Answer> One(const std::vector<Answer>& answers, Kind kind)
    {
        EXPECT_EQ(answers.size(), 1u) << Describe(answers);
        if (answers.size() != 1 || answers[0].kind != kind) {
            ADD_FAILURE() << "expected one " << api_client::KindName(kind) << ": " << Describe(answers);
            return std::nullopt;
        }
        return answers[0];
    }

    // The status of the single answer of that kind (the Lite record's for a Lite answer); kNoAnswer when
    // there is not exactly one (One says what came instead).
    static constexpr uint32_t kNoAnswer = 0xFFFFFFFFu;
    uint32_t StatusOf(const std::vector<Answer>& answers, Kind kind)
    {
        const std::optional<Answer> answer = One(answers, kind);
        if (!answer) return kNoAnswer;
        return kind == Kind::LiteStatus ? answer->lite.status : answer->status.status;
    }

    std::vector<Answer> MassQuery(const std::string& icao)
    {
        EXPECT_TRUE(client_->MassQuery({icao}));
        return Serve();
    }
    std::vector<Answer> Query(const std::string& icao, const std::string& gate, uint32_t number)
    {
        api_wire::JetwayQueryRequest request;
        request.stand = {icao, gate, number};
        request.latitude = kAtB22Latitude;
        request.longitude = kB22Longitude;
        request.altitudeFeet = kA320AltitudeFeet;
        EXPECT_TRUE(client_->JetwayQuery(request));
        return Serve();
    }
    std::vector<Answer> Trigger(uint32_t id, const std::string& door, uint32_t mode, bool own = false)
    {
        api_wire::JetwayTriggerRequest request;
        request.mode = mode;
        request.jetwayId = id;
        request.door = door;
        request.own = own;
        EXPECT_TRUE(client_->JetwayTrigger(request));
        return Serve(1000);
    }
    // An AI A320 the AI monitor follows, standing where it is put.
    static void AddAiA320(int32_t id, double latitude, double longitude)
    {
        const std::string folder = program::Parts().folderManager->FindAircraftTitle("Quorvath A320-214 Velkair");
        ASSERT_FALSE(folder.empty());
        const VDGSHandler* vdgs = program::Parts().vdgsHandler.get();
        AIMonitor& monitor = *program::Parts().aiMonitor;
        monitor.AddPendingAIObject(AIObject(id, "AI A320", "sleep", latitude, longitude, kA320AltitudeFeet, 0.0, folder,
                                            program::Parts().aircraftParameters.get(),
                                            vdgs ? &vdgs->GetAircraftTypeTable() : nullptr));
        monitor.PromoteAIObject(id);
    }
    // A trigger's AI form: the jetway to the door of that AI aircraft.
    static api_wire::JetwayTriggerRequest AiTrigger(uint32_t jetway, int32_t aiId, const std::string& door)
    {
        api_wire::JetwayTriggerRequest request;
        request.aiForm = true;
        request.jetwayId = jetway;
        request.aiAircraftId = static_cast<uint32_t>(aiId);
        request.door = door;
        return request;
    }
    std::vector<Answer> Inform(uint32_t mode, uint32_t id)
    {
        api_wire::JetwayInformRequest request;
        request.mode = mode;
        request.jetwayId = id;
        return Inform(request);
    }
    std::vector<Answer> Inform(const api_wire::JetwayInformRequest& request)
    {
        EXPECT_TRUE(client_->JetwayInform(request));
        return Serve();
    }
    std::vector<Answer> StandInform(uint32_t mode, const api_wire::StandRef& stand)
    {
        EXPECT_TRUE(client_->StandInform({mode, stand}));
        return Serve();
    }
    std::vector<Answer> StandInformLite(uint32_t mode, const api_wire::StandRef& stand)
    {
        EXPECT_TRUE(client_->StandInformLite({mode, stand, 0}));
        return Serve();
    }
    std::vector<Answer> Raw(const std::string& event, const Bytes* record, bool lite)
    {
        if (record) {
            EXPECT_TRUE(lite ? client_->WriteLiteArea(record->data(), record->size())
                             : client_->WriteRequestArea(record->data(), record->size()));
        }
        EXPECT_TRUE(client_->SendRequestEvent(event));
        return Serve(500);
    }

    // A valid mass query of XVLK gets its full answer.
    void ExpectXvlkMassAnswer()
    {
        const auto answer = One(MassQuery("XVLK"), Kind::MassResponse);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->stands.icao, "XVLK");
        EXPECT_EQ(answer->stands.entries, XvlkJetwayStands());
        EXPECT_EQ(answer->guidanceStands.icao, "XVLK");
        EXPECT_FALSE(answer->guidanceStands.entries.empty());
    }

    // The object id of the jetway the program created at a place: its static model while its stand is not
    // selected, else the one that moves.
    DWORD PlacedJetwayAt(double latitude, double longitude, bool moving = true)
    {
        for (const simulator::ObjectInfo& info : program_.Sim().Objects()) {
            if (info.createdBy != "Orvane VELK" || info.title.find("Jetway") == std::string::npos) continue;
            if ((info.title.find("_Static") == std::string::npos) != moving) continue;
            const auto lat = program_.Sim().Number(info.id, "PLANE LATITUDE", "degrees");
            const auto lon = program_.Sim().Number(info.id, "PLANE LONGITUDE", "degrees");
            if (lat && lon && std::fabs(*lat - latitude) < 1e-6 && std::fabs(*lon - longitude) < 1e-6) return info.id;
        }
        return 0;
    }

    // The client places a jetway model of its own; the simulator's id of it.
    DWORD CreateClientJetway(const std::string& title, double latitude, double longitude, double heading)
    {
        return CreateClientJetwayObject(clientHandle_, createdId_, [this] { Serve(); }, title.c_str(), latitude,
                                        longitude, heading);
    }

    // A registration of the client's jetway as stand "gate a" 12 of KJFK.
    api_wire::JetwayInformRequest Registration(uint32_t id, int32_t multiIndex = 1) const
    {
        return ClientJetwayRegistration(id, multiIndex);
    }

    // The client selects B22: its jetways are switched to the models that move.
    void SelectB22()
    {
        const auto answer = One(StandInform(api_wire::kStandSelect, {"XVLK", "GATE_B", 22}), Kind::StandStatus);
        ASSERT_TRUE(answer);
        ASSERT_EQ(answer->status.status, api_wire::kStandSelected);
        Serve(1000);
        program_.Log().Clear();
    }

    JetwayHandler& Jetways() { return *program::Parts().jetwayHandler; }
    // The jetway of a registered client jetway; null when the id is not registered.
    Jetway* RegisteredJetway(uint32_t id)
    {
        SimObject* object = Jetways().FindJetway(id);
        return object ? CurrentJetway(*object) : nullptr;
    }

    // Stand jetways the test makes itself (declared before the program: they outlive its stand list).
    std::deque<SimObject> ownedJetways_;
    ProgramHarness program_;
    HANDLE clientHandle_ = nullptr;
    std::unique_ptr<api_client::ApiClient> client_;
    DWORD createdId_ = 0;
};

// ---- JetwayMassQuery ----

TEST_F(ApiDay, TheMassQueryListsTheAirportsJetwayAndGuidanceStands)
{
    StartAtB22();
    ASSERT_EQ(ParseStandCategory("GATE_B"), ParseStandCategory("GATE_A") + 1);
    ASSERT_EQ(ParseStandCategory("GATE_B"), 5);

    const auto answer = One(MassQuery("XVLK"), Kind::MassResponse);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->eventData, 0u);
    EXPECT_EQ(answer->stands.icao, "XVLK");
    EXPECT_EQ(answer->stands.entries, XvlkJetwayStands()) << api_client::Describe(*answer);
    // Guidance stands carry no jetway count; pier B's three displays are among them.
    EXPECT_EQ(answer->guidanceStands.icao, "XVLK");
    for (int32_t number : {21, 22, 23}) {
        const bool listed = std::any_of(answer->guidanceStands.entries.begin(), answer->guidanceStands.entries.end(),
                                        [&](const api_wire::MassEntry& e) {
                                            return e.category == 5 && e.number == number && e.jetways == 0;
                                        });
        EXPECT_TRUE(listed) << "B" << number << ": " << api_client::Describe(*answer);
    }
    EXPECT_FALSE(program_.Log().Has("[API::MASSQUERY]"));
}

TEST_F(ApiDay, AnIcaoOfFiveLettersIsCutToFourWithAWarning)
{
    StartAtB22();
    const auto answer = One(MassQuery("XVLKX"), Kind::MassResponse);
    ASSERT_TRUE(answer);
    EXPECT_TRUE(program_.Log().Has(
        "WARN VELK.FSLOOP : [API::MASSQUERY] ICAO Code 'XVLKX' has 5 letters! Only considering first 4..."))
        << ::testing::PrintToString(program_.Log().Lines());
    EXPECT_EQ(answer->stands.icao, "XVLK");
    EXPECT_EQ(answer->stands.entries, XvlkJetwayStands());
    EXPECT_EQ(answer->guidanceStands.icao, "XVLK");
    EXPECT_FALSE(answer->guidanceStands.entries.empty());
}

// A request whose area read never comes back (lost on its way) holds its kind of request up only for a
// while: once State::kApiReadLostMs have passed, the next request reads the area again and is answered.
TEST_F(ApiDay, ARequestWhoseReadWasLostIsReadAgainAfterAWhile)
{
    StartAtB22();
    ASSERT_TRUE(client_->MassQuery({"XVLK"}));
    // orvane takes the request event; the read it asks for is lost.
    bool lost = false;
    for (int round = 0; round < 3; ++round)
        for (coretest::Message& message : coretest::Drain(program::Sim().GetHandle())) {
            if (coretest::Kind(message) == SIMCONNECT_RECV_ID_CLIENT_DATA &&
                coretest::As<SIMCONNECT_RECV_CLIENT_DATA>(message).dwRequestID == velk_ids::RequestJetwayMassQuery) {
                lost = true;
                continue;
            }
            FSProcess::Dispatch(reinterpret_cast<SIMCONNECT_RECV*>(message.data()), static_cast<DWORD>(message.size()),
                                nullptr);
        }
    ASSERT_TRUE(lost);
    EXPECT_TRUE(Serve().empty());

    program_.Run(program::State::kApiReadLostMs);
    ExpectXvlkMassAnswer();
}

TEST_F(ApiDay, AnUnknownAirportGetsEmptyLists)
{
    StartAtB22();
    for (const char* icao : {"KJFK", "XVL", ""}) {
        SCOPED_TRACE(icao);
        const auto answer = One(MassQuery(icao), Kind::MassResponse);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->stands.icao, icao);
        EXPECT_TRUE(answer->stands.entries.empty()) << api_client::Describe(*answer);
        EXPECT_TRUE(answer->guidanceStands.entries.empty()) << api_client::Describe(*answer);
    }
}

// A client that asks for XVLK's stands again and again, frame after frame, while orvane places the airport
// (from its start, or anew after "Reload All!"), batch after batch with each creation answered a few frames
// later: every answer lists no stand at all or every one, never a part; the first list that is not empty
// is the whole airport, both of its lists. Models the simulator refuses (among them the last object of a
// batch, that of the last batch, and jetways) hold nothing up: the list comes, without a stand whose only
// jetway was refused.
struct MassQueryWhilePlaced {
    enum class From { OrvanesStart, ReloadAll };
    const char* name;
    From from;
    std::vector<std::string> refusedTitles;
    std::vector<api_wire::MassEntry> (*stands)();
};

// XVLK's stands with jetways when the type T jetways (B21's only one, B23's upper one) are refused.
std::vector<api_wire::MassEntry> XvlkStandsWithoutTypeT()
{
    std::vector<api_wire::MassEntry> stands = XvlkJetwayStands();
    std::erase_if(stands, [](const api_wire::MassEntry& e) { return e.number == 21; });
    for (api_wire::MassEntry& e : stands)
        if (e.number == 23) e.jetways = 2;
    return stands;
}

void PrintTo(const MassQueryWhilePlaced& c, std::ostream* os) { *os << c.name; }

class ApiMassQueryWhilePlaced : public ApiDay, public ::testing::WithParamInterface<MassQueryWhilePlaced> {
protected:
    // The stands with jetways orvane has placed at XVLK so far.
    uint32_t PlacedStands()
    {
        std::vector<StandListEntry> entries(api_wire::kMaxMassEntries);
        uint32_t count = 0;
        Jetways().ListAirportStands("XVLK", entries.data(), static_cast<uint32_t>(entries.size()), &count);
        return count;
    }
};

TEST_P(ApiMassQueryWhilePlaced, ListsNoStandUntilTheWholeAirportIsPlaced)
{
    using From = MassQueryWhilePlaced::From;
    const MassQueryWhilePlaced& c = GetParam();
    const std::vector<api_wire::MassEntry> stands = c.stands();
    const auto whole = static_cast<uint32_t>(stands.size());
    for (const std::string& title : c.refusedTitles) program_.Sim().RefuseTitle(title);
    if (c.from == From::OrvanesStart) {
        program_.AddFile(kSettingsFile, QuietSettings(false));
        program_.Sim().SetGroundElevation(kXvlkAltitudeFeet);
        program_.Start();
        program_.ConnectJetwayParts();
        program_.AnswerJetwayJobs();
        ConnectClient();
        if (HasFatalFailure()) return;
    } else {
        StartAtB22();
    }
    // Each creation answered three frames after it was asked: the airport takes frames to place.
    program_.Sim().SetCreationDelayFrames(3);
    if (c.from == From::OrvanesStart) program_.PlaceUser(kAtB22Latitude, kB22Longitude, kA320AltitudeFeet);
    else FSProcess::ReloadAll(true);

    std::optional<Answer> first;
    int partlyPlaced = 0;  // answers written while the airport was placed in part
    for (int frame = 0; frame < 2000 && !first; ++frame) {
        const uint32_t before = PlacedStands();
        ASSERT_TRUE(client_->MassQuery({"XVLK"}));
        const std::vector<Answer> answers = Serve(1);  // one frame
        const uint32_t after = PlacedStands();
        for (const Answer& answer : answers) {
            if (answer.kind != Kind::MassResponse) continue;
            if (before > 0 && after < whole) ++partlyPlaced;
            if (answer.stands.entries.empty()) {
                EXPECT_TRUE(answer.guidanceStands.entries.empty())
                    << "frame " << frame << ": " << api_client::Describe(answer);
                continue;
            }
            ASSERT_EQ(answer.stands.entries, stands)
                << "frame " << frame << ", " << before << " to " << after << " of " << whole
                << " stands placed: " << api_client::Describe(answer);
            first = answer;
        }
    }
    ASSERT_TRUE(first) << "no answer listed XVLK's stands";
    EXPECT_GT(partlyPlaced, 0) << "no answer came while the airport was placed in part";

    // The guidance stands of the first list are all of them.
    Serve(2000);
    const auto later = One(MassQuery("XVLK"), Kind::MassResponse);
    ASSERT_TRUE(later);
    EXPECT_FALSE(later->guidanceStands.entries.empty());
    EXPECT_EQ(first->guidanceStands.entries, later->guidanceStands.entries);
    EXPECT_EQ(later->stands.entries, stands);
    for (const std::string& title : c.refusedTitles)
        EXPECT_TRUE(program_.Log().Has("::" + title + "'")) << title << " refused";
}

INSTANTIATE_TEST_SUITE_P(
    Sample, ApiMassQueryWhilePlaced,
    ::testing::Values(MassQueryWhilePlaced{"FromOrvanesStart", MassQueryWhilePlaced::From::OrvanesStart, {},
                                           XvlkJetwayStands},
                      MassQueryWhilePlaced{"AfterReloadAll", MassQueryWhilePlaced::From::ReloadAll, {}, XvlkJetwayStands},
                      MassQueryWhilePlaced{"FromOrvanesStartWithModelsRefused",
                                           MassQueryWhilePlaced::From::OrvanesStart,
                                           {"Quorvath_VELK_Barrier", "Quorvath_VELK_JetwayT_Static",
                                            "Quorvath_VELK_BaggageCart"},
                                           XvlkStandsWithoutTypeT}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- JetwayQuery ----

TEST_F(ApiDay, TheStandQueryDescribesTheStandsJetwaysBeforeAndAfterDocking)
{
    StartAtB22();
    // No stand selected: the static models stand there.
    DWORD front = PlacedJetwayAt(kB22FrontLatitude, kB22FrontLongitude, false);
    DWORD rear = PlacedJetwayAt(kB22RearLatitude, kB22RearLongitude, false);
    ASSERT_NE(front, 0u);
    ASSERT_NE(rear, 0u);

    auto answer = One(Query("XVLK", "GATE_B", 22), Kind::JetwayResponse);
    ASSERT_TRUE(answer);
    const api_wire::JetwayResponse& r = answer->jetways;
    EXPECT_EQ(answer->eventData, 0u);
    EXPECT_EQ(r.count, 2u);
    EXPECT_EQ(r.ids, (std::array<uint32_t, 4>{front, rear, 0, 0}));
    EXPECT_EQ(r.names[0], "B22 Jetway Front");
    EXPECT_EQ(r.names[1], "B22 Jetway Rear");
    EXPECT_EQ(r.names[2], "");
    EXPECT_EQ(r.types, (std::array<uint32_t, 4>{kTypeH, kTypeH, 0, 0}));
    EXPECT_EQ(r.states, (std::array<uint32_t, 4>{api_wire::kSlotUndocked, api_wire::kSlotUndocked,
                                                 api_wire::kSlotEmpty, api_wire::kSlotEmpty}));
    EXPECT_EQ(r.doors, (std::array<uint32_t, 4>{5, 5, 5, 5}));
    EXPECT_EQ(r.version, api_wire::kVersion);
    // The request's stand and position come back as they were written.
    api_wire::Area written{};
    api_wire::JetwayQueryRequest request;
    request.stand = {"XVLK", "GATE_B", 22};
    request.latitude = kAtB22Latitude;
    request.longitude = kB22Longitude;
    request.altitudeFeet = kA320AltitudeFeet;
    api_wire::EncodeJetwayQuery(request, written);
    EXPECT_TRUE(std::equal(r.echo.begin(), r.echo.end(), written.begin() + 8));
    EXPECT_EQ(api_client::QueriedStand(r).number, 22u);

    // Each jetway docked through the API to its door, once the stand is selected.
    SelectB22();
    front = PlacedJetwayAt(kB22FrontLatitude, kB22FrontLongitude);
    rear = PlacedJetwayAt(kB22RearLatitude, kB22RearLongitude);
    ASSERT_EQ(Trigger(front, "1L", 0).size(), 2u);
    ASSERT_EQ(Trigger(rear, "2L", 0).size(), 2u);
    answer = One(Query("XVLK", "GATE_B", 22), Kind::JetwayResponse);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->jetways.count, 2u);
    EXPECT_EQ(answer->jetways.ids, (std::array<uint32_t, 4>{front, rear, 0, 0}));
    EXPECT_EQ(answer->jetways.states, (std::array<uint32_t, 4>{api_wire::kSlotDocked, api_wire::kSlotDocked,
                                                               api_wire::kSlotEmpty, api_wire::kSlotEmpty}));
    EXPECT_EQ(answer->jetways.doors, (std::array<uint32_t, 4>{0, 1, 5, 5}));
}

// A stand's jetways are created anew when the stand is selected or deselected (their model switches), also
// right after "Reload All!" has placed them: a JetwayQuery that comes meanwhile answers no jetway, every slot
// empty, as for a stand not yet placed, never an id that names nothing a moment later; asked again a second
// later, it answers the new ids, and a trigger of each is answered. Also when the query comes after the new
// objects' ids, while their parts are still on their way (creations answered 1 s late), and when one jetway
// alone is created anew (the other, still moving for the user when the stand was left, kept its object).
struct QueryWhileCreatedAnew {
    enum class By {
        ClientsSelection,
        ClientsDeselection,
        PilotsSelectionAfterReloadAll,
        ClientsSelectionWhilePartsAreOnTheirWay,
        ClientsSelectionOfOneJetwayAlone
    };
    const char* name;
    By by;
};

void PrintTo(const QueryWhileCreatedAnew& c, std::ostream* os) { *os << c.name; }

class ApiQueryWhileCreatedAnew : public ApiDay, public ::testing::WithParamInterface<QueryWhileCreatedAnew> {
protected:
    bool AskB22()
    {
        api_wire::JetwayQueryRequest request;
        request.stand = {"XVLK", "GATE_B", 22};
        request.latitude = kAtB22Latitude;
        request.longitude = kB22Longitude;
        request.altitudeFeet = kA320AltitudeFeet;
        return client_->JetwayQuery(request);
    }
};

TEST_P(ApiQueryWhileCreatedAnew, AnswersNoIdThatNamesNothing)
{
    using By = QueryWhileCreatedAnew::By;
    const QueryWhileCreatedAnew& c = GetParam();
    StartAtB22();
    if (c.by == By::ClientsDeselection) SelectB22();
    if (c.by == By::PilotsSelectionAfterReloadAll) {
        FSProcess::ReloadAll(true);
        Serve(5000);
    }
    if (c.by == By::ClientsSelectionOfOneJetwayAlone) {
        // The first of the user's jetways docks (its job held at the module) when the stand is left: it keeps
        // the model that moves, the other one shows its static model again.
        SelectB22();
        program_.HoldJetwayJobs(true);
        ASSERT_TRUE(FSProcess::DockUserJetways(jetway_control::kSourceMenu));
        program_.Run(200);
        ASSERT_EQ(program_.HeldJobs().size(), 1u);
        StandInformLite(api_wire::kStandDeselect, {});
        Serve(1000);
    }
    // The stand's jetways switch their model with the query waiting to be read.
    switch (c.by) {
    case By::ClientsSelection:
    case By::ClientsSelectionOfOneJetwayAlone:
        ASSERT_TRUE(client_->StandInformLite({api_wire::kStandSelect, {"XVLK", "GATE_B", 22}, 0}));
        ASSERT_TRUE(AskB22());
        break;
    case By::ClientsSelectionWhilePartsAreOnTheirWay:
        // Read after the jetways' new objects have come, before their parts have.
        program_.Sim().SetCreationDelayFrames(20);
        ASSERT_TRUE(client_->StandInformLite({api_wire::kStandSelect, {"XVLK", "GATE_B", 22}, 0}));
        Serve(1500);
        ASSERT_TRUE(AskB22());
        break;
    case By::ClientsDeselection:
        ASSERT_TRUE(client_->StandInformLite({api_wire::kStandDeselect, {}, 0}));
        ASSERT_TRUE(AskB22());
        break;
    case By::PilotsSelectionAfterReloadAll:
        ASSERT_TRUE(AskB22());
        ASSERT_TRUE(FSProcess::SelectUserAircraftStand(*program::User(), false));
        break;
    }
    std::vector<Answer> answers = Serve(1000);
    const auto query = std::find_if(answers.begin(), answers.end(), [](const Answer& a) { return a.kind == Kind::JetwayResponse; });
    ASSERT_NE(query, answers.end()) << Describe(answers);
    for (uint32_t i = 0; i < query->jetways.count && i < api_wire::kSlots; ++i)
        EXPECT_NE(program::FindJetwayObject(query->jetways.ids[i]), nullptr)
            << "slot " << i << " answered id " << query->jetways.ids[i] << ", which names no jetway now";
    EXPECT_EQ(query->jetways.count, 0u) << "answered while the stand's jetways were created anew";
    EXPECT_EQ(query->jetways.states, (std::array<uint32_t, 4>{api_wire::kSlotEmpty, api_wire::kSlotEmpty,
                                                              api_wire::kSlotEmpty, api_wire::kSlotEmpty}));
    program_.Sim().SetCreationDelayFrames(0);
    program_.HoldJetwayJobs(false);
    Serve(2000);

    const auto again = One(Query("XVLK", "GATE_B", 22), Kind::JetwayResponse);
    ASSERT_TRUE(again);
    ASSERT_EQ(again->jetways.count, 2u);
    for (uint32_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const uint32_t id = again->jetways.ids[i];
        ASSERT_NE(program::FindJetwayObject(id), nullptr);
        answers = Trigger(id, "1L", 1);
        ASSERT_FALSE(answers.empty()) << "the trigger of " << id << " is answered";
        EXPECT_EQ(answers.back().status.jetwayId, id);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sample, ApiQueryWhileCreatedAnew,
    ::testing::Values(QueryWhileCreatedAnew{"ClientsSelection", QueryWhileCreatedAnew::By::ClientsSelection},
                      QueryWhileCreatedAnew{"ClientsDeselection", QueryWhileCreatedAnew::By::ClientsDeselection},
                      QueryWhileCreatedAnew{"PilotsSelectionAfterReloadAll",
                                            QueryWhileCreatedAnew::By::PilotsSelectionAfterReloadAll},
                      QueryWhileCreatedAnew{"ClientsSelectionWhilePartsAreOnTheirWay",
                                            QueryWhileCreatedAnew::By::ClientsSelectionWhilePartsAreOnTheirWay},
                      QueryWhileCreatedAnew{"ClientsSelectionOfOneJetwayAlone",
                                            QueryWhileCreatedAnew::By::ClientsSelectionOfOneJetwayAlone}),
    [](const auto& info) { return std::string(info.param.name); });

// The simulator refuses a model orvane creates for a stand's jetways (the model missing from the
// simulator): B22's model that moves (both its jetways) or B23's type T that moves (one of three) when the
// stand is selected, the two parts of B23's type T, or B22's static model when the stand is deselected. A
// JetwayQuery of the stand names all its jetways, asked at once and later, the same each time: each answered
// id names the jetway's object in the simulator, with the model orvane holds for it (a jetway whose new
// model was refused keeps its old object and model), or is 0 for a jetway left with no object; a trigger of
// each id is answered, 0 (no solution) for a static model.
struct QueryAfterARefusal {
    const char* name;
    std::vector<std::string> refused;
    uint32_t stand;
    bool atDeselection;  // the stand is selected first; the refusal comes when it is deselected
    uint32_t jetways;
    uint32_t withoutObject;  // answered with id 0
};

void PrintTo(const QueryAfterARefusal& c, std::ostream* os) { *os << c.name; }

class ApiQueryAfterARefusal : public ApiDay, public ::testing::WithParamInterface<QueryAfterARefusal> {};

TEST_P(ApiQueryAfterARefusal, NamesTheStandsJetways)
{
    const QueryAfterARefusal& c = GetParam();
    const api_wire::StandRef stand{"XVLK", "GATE_B", c.stand};
    StartAtB22();
    if (c.atDeselection) {
        One(StandInform(api_wire::kStandSelect, stand), Kind::StandStatus);
        Serve(1000);
    }
    for (const std::string& title : c.refused) program_.Sim().RefuseTitle(title);
    program_.Log().Clear();
    One(StandInform(c.atDeselection ? api_wire::kStandDeselect : api_wire::kStandSelect, stand), Kind::StandStatus);

    std::optional<api_wire::JetwayResponse> first;
    uint64_t asked = 200;
    for (const uint64_t at : {1000u, 10000u, 60000u}) {
        SCOPED_TRACE(std::to_string(at) + " ms after the stand's " + (c.atDeselection ? "deselection" : "selection"));
        Serve(at - asked);
        asked = at;
        const auto answer = One(Query("XVLK", "GATE_B", c.stand), Kind::JetwayResponse);
        ASSERT_TRUE(answer);
        const api_wire::JetwayResponse& r = answer->jetways;
        ASSERT_EQ(r.count, c.jetways) << api_client::Describe(*answer)
                                      << ::testing::PrintToString(program_.Log().Lines());
        uint32_t withoutObject = 0;
        for (uint32_t i = 0; i < c.jetways; ++i) {
            SCOPED_TRACE("slot " + std::to_string(i) + ", id " + std::to_string(r.ids[i]));
            EXPECT_NE(r.states[i], api_wire::kSlotEmpty);
            if (r.ids[i] == 0) {
                ++withoutObject;
                continue;
            }
            const SimObject* object = program::FindJetwayObject(r.ids[i]);
            const std::optional<simulator::ObjectInfo> shown = program_.Sim().Object(r.ids[i]);
            ASSERT_NE(object, nullptr);
            ASSERT_TRUE(shown.has_value()) << "no object in the simulator";
            EXPECT_EQ(shown->title, object->GetCurrentSimTitle());
        }
        EXPECT_EQ(withoutObject, c.withoutObject);
        for (uint32_t i = c.jetways; i < api_wire::kSlots; ++i) EXPECT_EQ(r.states[i], api_wire::kSlotEmpty);
        if (first) EXPECT_EQ(r.ids, first->ids);
        else first = r;
        asked += 200;
    }
    for (uint32_t i = 0; i < c.jetways; ++i) {
        if (first->ids[i] == 0) continue;
        SCOPED_TRACE(first->ids[i]);
        const std::vector<Answer> answers = Trigger(first->ids[i], "1L", 1);
        ASSERT_FALSE(answers.empty()) << "the trigger is answered";
        EXPECT_EQ(answers.back().status.jetwayId, first->ids[i]);
        // A static model moves to no door (B22's front one would reach 1L of the A320 on its stop).
        const std::optional<simulator::ObjectInfo> shown = program_.Sim().Object(first->ids[i]);
        if (shown && shown->title.ends_with("_Static")) {
            EXPECT_EQ(answers.back().status.status, api_wire::kTriggerNoSolution);
        }
    }
    EXPECT_FALSE(program_.Log().Has("being created anew")) << ::testing::PrintToString(program_.Log().Lines());
}

INSTANTIATE_TEST_SUITE_P(
    Sample, ApiQueryAfterARefusal,
    ::testing::Values(QueryAfterARefusal{"B22sMovingModel", {"Quorvath_VELK_JetwayH"}, 22, false, 2, 0},
                      QueryAfterARefusal{"B23sTypeTMovingModel", {"Quorvath_VELK_JetwayT"}, 23, false, 3, 0},
                      QueryAfterARefusal{"B23sTypeTParts",
                                         {"Quorvath_VELK_JetwayT_Bridge", "Quorvath_VELK_GateNumberBox"},
                                         23, false, 3, 0},
                      QueryAfterARefusal{"B22sStaticModelAtDeselection", {"Quorvath_VELK_JetwayH_Static"}, 22,
                                         true, 2, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ApiDay, AQueryOfAnUnknownStandAnswersNoJetways)
{
    StartAtB22();
    for (const auto& [gate, number] : std::vector<std::pair<std::string, uint32_t>>{{"GATE_B", 24}, {"GATE_Z", 22}}) {
        SCOPED_TRACE(gate + " " + std::to_string(number));
        api_wire::JetwayQueryRequest request;
        request.stand = {"XVLK", gate, number};
        // Far from every jetway: the search near the position finds none either.
        request.latitude = kXvlkLatitude + 1.0;
        request.longitude = kXvlkLongitude;
        ASSERT_TRUE(client_->JetwayQuery(request));
        const auto answer = One(Serve(), Kind::JetwayResponse);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->jetways.count, 0u);
        EXPECT_EQ(answer->jetways.ids, (std::array<uint32_t, 4>{}));
        EXPECT_EQ(answer->jetways.states, (std::array<uint32_t, 4>{api_wire::kSlotEmpty, api_wire::kSlotEmpty,
                                                                   api_wire::kSlotEmpty, api_wire::kSlotEmpty}));
        EXPECT_EQ(answer->jetways.doors, (std::array<uint32_t, 4>{5, 5, 5, 5}));
        EXPECT_EQ(api_client::QueriedStand(answer->jetways).name, gate);
    }
}

// ---- JetwayTrigger, user form ----

TEST_F(ApiDay, TriggersTestDockAndUndockTheStandsJetway)
{
    StartAtB22();
    SelectB22();
    const DWORD front = PlacedJetwayAt(kB22FrontLatitude, kB22FrontLongitude);
    ASSERT_NE(front, 0u);

    // Test only: a door in reach is solvable, nothing moves.
    auto answers = Trigger(front, "1L", api_wire::kTriggerTestOnly);
    auto answer = One(answers, Kind::TriggerStatus);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status.jetwayId, front);
    EXPECT_EQ(answer->status.status, api_wire::kTriggerSolvable);
    EXPECT_EQ(answer->status.version, api_wire::kVersion);
    EXPECT_EQ(answer->eventData, 0u);
    EXPECT_TRUE(program_.AnsweredJobs().empty());

    // Operate: the job starts (2) and the module's report docks it (3).
    answers = Trigger(front, "1L", 0);
    ASSERT_EQ(answers.size(), 2u) << Describe(answers);
    EXPECT_EQ(answers[0].kind, Kind::TriggerStatus);
    EXPECT_EQ(answers[0].status.jetwayId, front);
    EXPECT_EQ(answers[0].status.status, api_wire::kTriggerAiDocking);
    EXPECT_EQ(answers[1].kind, Kind::TriggerStatus);
    EXPECT_EQ(answers[1].status.jetwayId, front);
    EXPECT_EQ(answers[1].status.status, api_wire::kTriggerDocked);
    EXPECT_EQ(answers[1].eventData, 0u);
    ASSERT_EQ(program_.AnsweredJobs().size(), 1u);
    EXPECT_EQ(program_.AnsweredJobs()[0], std::make_pair(static_cast<uint32_t>(front), true));
    EXPECT_FALSE(Jetways().IsActive(front));

    // Operate on the docked jetway: it undocks (4, then 5).
    answers = Trigger(front, "1L", 0);
    ASSERT_EQ(answers.size(), 2u) << Describe(answers);
    EXPECT_EQ(answers[0].status.status, api_wire::kTriggerAiUndocking);
    EXPECT_EQ(answers[1].status.status, api_wire::kTriggerUndocked);
    EXPECT_EQ(answers[1].status.jetwayId, front);
    ASSERT_EQ(program_.AnsweredJobs().size(), 2u);
    EXPECT_FALSE(program_.AnsweredJobs()[1].second);
}

// Two triggers for one jetway in a row: the second finds the first one's job running and starts nothing,
// for a stand jetway and for one the client placed.
TEST_F(ApiDay, ASecondTriggerWhileTheJetwaysJobRunsStartsNothing)
{
    StartAtB22();
    SelectB22();
    const DWORD front = PlacedJetwayAt(kB22FrontLatitude, kB22FrontLongitude);
    ASSERT_NE(front, 0u);
    const DWORD placed = CreateClientJetway(kJetwayTitle, kB22FrontLatitude, kB22FrontLongitude, 340.0);
    ASSERT_EQ(StatusOf(Inform(Registration(placed)), Kind::InformStatus), api_wire::kInformRegistered);

    for (const auto& [id, own] : {std::pair<DWORD, bool>{front, false}, std::pair<DWORD, bool>{placed, true}}) {
        SCOPED_TRACE(own ? "placed by the client" : "stand jetway");
        const size_t before = program_.AnsweredJobs().size();
        api_wire::JetwayTriggerRequest request;
        request.jetwayId = id;
        request.door = "1L";
        request.own = own;
        ASSERT_TRUE(client_->JetwayTrigger(request));
        ASSERT_TRUE(client_->JetwayTrigger(request));
        const auto answers = Serve(1000);
        ASSERT_EQ(program_.AnsweredJobs().size(), before + 1) << Describe(answers);
        EXPECT_EQ(program_.AnsweredJobs().back(), std::make_pair(static_cast<uint32_t>(id), true));
        // Undocked again for the next row.
        Trigger(id, "1L", 0, own);
        ASSERT_EQ(program_.AnsweredJobs().size(), before + 2);
    }
}

// A trigger of a stand jetway that moves for the program's own job (here the menu's docking, its job under
// way at the module) starts nothing and gets no answer: the program's jobs run to their end as before.
TEST_F(ApiDay, ATriggerOfAJetwayMovingForTheProgramStartsNothing)
{
    StartAtB22();
    SelectB22();
    const DWORD front = PlacedJetwayAt(kB22FrontLatitude, kB22FrontLongitude);
    const DWORD rear = PlacedJetwayAt(kB22RearLatitude, kB22RearLongitude);
    ASSERT_NE(front, 0u);
    ASSERT_NE(rear, 0u);

    program_.HoldJetwayJobs(true);
    ASSERT_TRUE(FSProcess::DockUserJetways(jetway_control::kSourceMenu));
    program_.Run(200);
    ASSERT_EQ(program_.HeldJobs().size(), 1u);
    const uint32_t first = program_.HeldJobs()[0] / 10;
    const uint32_t second = first == front ? rear : front;

    EXPECT_TRUE(Trigger(first, "1L", 0).empty());
    EXPECT_EQ(program_.HeldJobs().size(), 1u) << "no second job on the moving jetway";

    program_.HoldJetwayJobs(false);
    Serve(1000);
    EXPECT_EQ(program_.AnsweredJobs(), (std::vector<std::pair<uint32_t, bool>>{{first, true}, {second, true}}));
}

TEST_F(ApiDay, TriggersOfUnknownJetwaysAreLoggedAndNotAnswered)
{
    StartAtB22();
    SelectB22();
    EXPECT_TRUE(Trigger(kUnknownId, "1L", 0).empty());
    EXPECT_TRUE(program_.Log().Has("ERROR VELK.FSLOOP : [API::TRIGGER] Could not find the requested Jetway with ID [987654]!"))
        << ::testing::PrintToString(program_.Log().Lines());

    // A stand jetway is no jetway the client registered.
    const DWORD front = PlacedJetwayAt(kB22FrontLatitude, kB22FrontLongitude);
    for (uint32_t id : {kUnknownId, static_cast<uint32_t>(front)}) {
        program_.Log().Clear();
        program::Flags().peerLines.Reset();  // each on its own: the same line again would be a repeat
        EXPECT_TRUE(Trigger(id, "1L", 0, true).empty());
        EXPECT_TRUE(program_.Log().Has("ERROR VELK.FSLOOP : [API::TRIGGER] Internal Jetway Instance not found! -> 'NULL'"))
            << id;
    }
    EXPECT_TRUE(program_.AnsweredJobs().empty());
}

TEST_F(ApiDay, ADoorOverrideThatIsNoNumberIsRefused)
{
    StartAtB22();
    SelectB22();
    const DWORD front = PlacedJetwayAt(kB22FrontLatitude, kB22FrontLongitude);
    for (uint32_t mode : {api_wire::kTriggerTestOnly, 0u}) {
        SCOPED_TRACE(mode);
        api_wire::JetwayTriggerRequest request;
        request.mode = mode;
        request.jetwayId = front;
        request.door = "1L";
        request.overrideDoor = true;
        request.doorData = {kAtB22Latitude, kB22Longitude, kA320AltitudeFeet, 1.0, 2.0,
                            std::numeric_limits<double>::quiet_NaN(), 0.0, 0.0};
        ASSERT_TRUE(client_->JetwayTrigger(request));
        const auto answer = One(Serve(1000), Kind::TriggerStatus);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status.jetwayId, front);
        EXPECT_EQ(answer->status.status, api_wire::kTriggerNoSolution);
    }
    EXPECT_TRUE(program_.AnsweredJobs().empty());
}

// An operate trigger of the docked front jetway with a door the solver cannot use (good numbers, the other
// side of the world): it undocks as its first answer says, along the path it docked on (a job the module
// takes, not one it hands back at once), and the door it served is free, in the aircraft's exits and in
// the stand's answer.
TEST_F(ApiDay, ADockedJetwayGivenAFarDoorUndocksAsItsAnswerSays)
{
    StartAtB22();
    SelectB22();
    const DWORD front = PlacedJetwayAt(kB22FrontLatitude, kB22FrontLongitude);
    ASSERT_NE(front, 0u);
    ASSERT_EQ(Trigger(front, "1L", 0).size(), 2u);
    const JetwayData docking = program_.LastJob();
    UserAircraft* user = program::User();
    ASSERT_NE(user, nullptr);
    ASSERT_EQ(user->GetExit("1L").GetJetwayId(), static_cast<int32_t>(front));

    api_wire::JetwayTriggerRequest request;
    request.jetwayId = front;
    request.door = "1L";
    request.overrideDoor = true;
    request.doorData = {-48.1, -11.5, kA320AltitudeFeet, 2.0, 0.0, 0.0, 0.0, 0.0};
    ASSERT_TRUE(client_->JetwayTrigger(request));
    const auto answers = Serve(1000);
    ASSERT_EQ(answers.size(), 2u) << Describe(answers);
    EXPECT_EQ(answers[0].status.status, api_wire::kTriggerAiUndocking);
    EXPECT_EQ(answers[1].status.jetwayId, front);
    EXPECT_EQ(answers[1].status.status, api_wire::kTriggerUndocked);

    ASSERT_EQ(program_.AnsweredJobs().size(), 2u);
    EXPECT_EQ(program_.AnsweredJobs()[1], std::make_pair(static_cast<uint32_t>(front), false));
    const JetwayData& undocking = program_.LastJob();
    EXPECT_TRUE(undocking.Docked);
    ExpectUndockingAlongItsDocking(undocking, docking);

    EXPECT_EQ(user->GetExit("1L").GetJetwayId(), -1);
    SimObject* object = program::FindActiveObject(front);
    ASSERT_NE(object, nullptr);
    ASSERT_NE(CurrentJetway(*object), nullptr);
    EXPECT_FALSE(CurrentJetway(*object)->IsDocked());
    EXPECT_TRUE(Jetways().IsEmpty()) << "no job left";
    const auto query = One(Query("XVLK", "GATE_B", 22), Kind::JetwayResponse);
    ASSERT_TRUE(query);
    EXPECT_EQ(query->jetways.states, (std::array<uint32_t, 4>{api_wire::kSlotUndocked, api_wire::kSlotUndocked,
                                                              api_wire::kSlotEmpty, api_wire::kSlotEmpty}));
    EXPECT_EQ(query->jetways.doors, (std::array<uint32_t, 4>{5, 5, 5, 5}));
}

// A client that asks again and again for a door off the globe: each request is answered, and the solver's
// refusal goes through the peers' limiter, one line and its count per window.
TEST_F(ApiDay, RepeatedTriggersWithADoorOffTheGlobeWriteFewSolverLines)
{
    StartAtB22();
    SelectB22();
    const DWORD front = PlacedJetwayAt(kB22FrontLatitude, kB22FrontLongitude);
    ASSERT_NE(front, 0u);
    constexpr int kRequests = 200;
    int answered = 0;
    for (int i = 0; i < kRequests; ++i) {
        api_wire::JetwayTriggerRequest request;
        request.jetwayId = front;
        request.door = "1L";
        request.overrideDoor = true;
        request.doorData = {200.0, kB22Longitude, kA320AltitudeFeet, 1.0, 2.0, 0.0, 0.0, 0.0};
        ASSERT_TRUE(client_->JetwayTrigger(request));
        const std::vector<Answer> answers = Serve(100);
        answered += answers.size() == 1 && answers[0].kind == Kind::TriggerStatus &&
                    answers[0].status.status == api_wire::kTriggerNoSolution;
    }
    program_.Run(RepeatLimiter::kWindowMs + 1000);
    EXPECT_EQ(answered, kRequests);
    EXPECT_TRUE(program_.AnsweredJobs().empty());

    const auto [written, counted] = SolverLines(
        program_.Log().Lines(),
        "DEBUG VELK.IKSOLVER :  [JETWAY::IK SOLVER] Invalid Aircraft Door Position or Heading! Not able to solve IK problem.");
    // 20 s of requests: three windows at most.
    EXPECT_GE(written, 1);
    EXPECT_LE(written, 3) << ::testing::PrintToString(program_.Log().Lines());
    EXPECT_EQ(written + counted, kRequests);
}

// ---- JetwayTrigger, AI form ----

// A client asks 200 times for an AI docking whose solve fails (the aircraft off the globe), before and after
// Reload All: each request is answered, and the solver's refusal goes through the peers' limiter. The
// program's own AI decisions, in the same window, still write theirs each time.
TEST_F(ApiDay, RepeatedAiTriggersThatTheSolverRefusesWriteFewSolverLines)
{
    StartAtB22();
    AIMonitor* monitor = program::Parts().aiMonitor.get();
    ASSERT_NE(monitor, nullptr);
    const DWORD registered = CreateClientJetway(kJetwayTitle, kB22FrontLatitude, kB22FrontLongitude, 340.0);
    ASSERT_EQ(StatusOf(Inform(Registration(registered)), Kind::InformStatus), api_wire::kInformRegistered);
    constexpr int32_t kAiId = 4713;
    const auto addAircraftOffTheGlobe = [&] {
        AddAiA320(kAiId, 200.0, kB22Longitude);
        ASSERT_NE(monitor->FindAIObject(kAiId), nullptr);
        ASSERT_TRUE(monitor->FindAIObject(kAiId)->HasExits());
    };
    const std::string line =
        "DEBUG VELK.IKSOLVER :  [JETWAY::IK SOLVER] Invalid Aircraft Door Position or Heading! Not able to solve IK problem.";

    for (const bool reloaded : {false, true}) {
        SCOPED_TRACE(reloaded ? "after Reload All" : "after the start");
        if (reloaded) {
            FSProcess::ReloadAll(true);
            Serve(3000);
            ASSERT_NE(Jetways().FindJetway(registered), nullptr);
        }
        if (!monitor->FindAIObject(kAiId)) addAircraftOffTheGlobe();
        program_.Log().Clear();
        constexpr int kRequests = 200;
        int answered = 0;
        for (int i = 0; i < kRequests; ++i) {
            ASSERT_TRUE(client_->JetwayTrigger(AiTrigger(registered, kAiId, "1L")));
            const std::vector<Answer> answers = Serve(100);
            answered += answers.size() == 1 && answers[0].eventData == registered * 10 + api_wire::kTriggerNoSolution;
        }
        EXPECT_EQ(answered, kRequests);
        EXPECT_GE(SolverLines(program_.Log().Lines(), line).first, 1);

        // The program's own decision for the same aircraft, as its AI scan makes it: its line each time.
        SimObject* placed = program::FindActiveObject(PlacedJetwayAt(kB22FrontLatitude, kB22FrontLongitude, false));
        ASSERT_NE(placed, nullptr);
        for (int i = 0; i < 3; ++i) {
            const int before = SolverLines(program_.Log().Lines(), line).first;
            EXPECT_FALSE(FSProcess::DecideAiDocking(placed, *monitor->FindAIObject(kAiId), "1L", false, false));
            EXPECT_EQ(SolverLines(program_.Log().Lines(), line).first, before + 1) << i;
        }

        program_.Run(RepeatLimiter::kWindowMs + 1000);
        const auto [written, counted] = SolverLines(program_.Log().Lines(), line);
        // 20 s of requests: three windows at most.
        EXPECT_LE(written - 3, 3) << ::testing::PrintToString(program_.Log().Lines());
        EXPECT_EQ(written - 3 + counted, kRequests);
        EXPECT_TRUE(program_.AnsweredJobs().empty());
    }
}

// A client's jetway docked at the user aircraft is asked in the AI form to dock at an AI aircraft: far out
// of its reach, or a metre behind the user's where it could reach the door, twice. The jetway serves the
// user, so each request is refused, the aircraft keeps no door at the jetway (a second request undocks
// nothing), and the jetway's record stays as its docking left it, so that an undocking with no usable door
// later hands the module the path it docked on.
TEST_F(ApiDay, AnAiTriggerForAJetwayDockedAtTheUserIsRefusedAndLeavesItsRecordAsItWas)
{
    struct Case {
        const char* name;
        int32_t aiId;
        double latitude;
        double longitude;
        int requests;
    };
    const Case cases[] = {
        {"out of reach", 4714, -48.1, -11.5, 1},
        {"within reach", 4715, kAtB22Latitude - 1.0 / kMetresPerDegreeLatitude, kB22Longitude, 2},
    };
    StartAtB22();
    AIMonitor* monitor = program::Parts().aiMonitor.get();
    ASSERT_NE(monitor, nullptr);
    const DWORD registered = CreateClientJetway(kJetwayTitle, kB22FrontLatitude, kB22FrontLongitude, 340.0);
    ASSERT_EQ(StatusOf(Inform(Registration(registered)), Kind::InformStatus), api_wire::kInformRegistered);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Trigger(registered, "1L", 0, true).size(), 2u);
        ASSERT_EQ(program_.AnsweredJobs().back(), std::make_pair(static_cast<uint32_t>(registered), true));
        const JetwayData docking = program_.LastJob();
        const size_t jobs = program_.AnsweredJobs().size();

        AddAiA320(c.aiId, c.latitude, c.longitude);
        const api_wire::JetwayTriggerRequest request = AiTrigger(registered, c.aiId, "1L");
        for (int i = 0; i < c.requests; ++i) {
            SCOPED_TRACE(i);
            ASSERT_TRUE(client_->JetwayTrigger(request));
            const std::vector<Answer> answers = Serve(1000);
            EXPECT_EQ(answers.size(), 1u) << Describe(answers);
            if (!answers.empty()) {
                EXPECT_EQ(answers[0].eventData, registered * 10 + api_wire::kTriggerNoSolution) << Describe(answers);
            }
            const AIObject* ai = monitor->FindAIObject(c.aiId);
            ASSERT_NE(ai, nullptr);
            EXPECT_FALSE(ai->HasDoorAssignments());
            EXPECT_EQ(monitor->GetJobCountOf(c.aiId), 0u);
            ASSERT_NE(RegisteredJetway(registered), nullptr);
            EXPECT_TRUE(RegisteredJetway(registered)->IsDocked());
        }
        EXPECT_EQ(program_.AnsweredJobs().size(), jobs) << "no job for the AI aircraft";

        // Undocked with door data the solver cannot use either: the jetway goes back along its record.
        api_wire::JetwayTriggerRequest undock;
        undock.jetwayId = registered;
        undock.door = "1L";
        undock.own = true;
        undock.overrideDoor = true;
        undock.doorData = {-48.1, -11.5, kA320AltitudeFeet, 2.0, 0.0, 0.0, 0.0, 0.0};
        ASSERT_TRUE(client_->JetwayTrigger(undock));
        const std::vector<Answer> answers = Serve(1000);
        ASSERT_EQ(answers.size(), 2u) << Describe(answers);
        ASSERT_EQ(program_.AnsweredJobs().back(), std::make_pair(static_cast<uint32_t>(registered), false));
        const JetwayData& undocking = program_.LastJob();
        ExpectUndockingAlongItsDocking(undocking, docking);
    }
}

// The user's A320 stands at B22, its stand, with both placed jetways docked at its doors; a client's jetway
// registered under B22 as its rear one stands at rest. An AI aircraft a metre behind the user is parked on
// the stand: the AI-form trigger of the client's jetway is refused (0), no job starts, and the stand stays
// the user's (selected, not taken by AI), so that the user can still undock. Once the user has undocked,
// the same request is taken: the client's jetway's docking at the AI aircraft starts and the stand is taken
// by AI.
TEST_F(ApiDay, AnAiTriggerOnTheStandWhoseJetwaysServeTheUserIsRefusedAndLeavesTheStandTheUsers)
{
    constexpr int32_t kAiId = 4716;
    StartAtB22();
    ASSERT_TRUE(FSProcess::SelectUserAircraftStand(*program::User(), false));
    Serve(1000);
    ASSERT_TRUE(FSProcess::DockUserJetways(0));
    Serve(3000);
    const UserAircraft& user = *program::User();
    ASSERT_NE(user.GetExit("1L").GetJetwayId(), -1);
    ASSERT_NE(user.GetExit("2L").GetJetwayId(), -1);
    StandTextMenu& stands = program::StandMenu();
    ASSERT_TRUE(stands.IsStandSelected());

    const DWORD registered = CreateClientJetway(kJetwayTitle, kB22RearLatitude, kB22RearLongitude, 240.0);
    api_wire::JetwayInformRequest registration = Registration(registered, 2);
    registration.latitude = kB22RearLatitude;
    registration.longitude = kB22RearLongitude;
    registration.heading = 240.0;
    registration.stand = {"XVLK", "GATE_B", 22};
    ASSERT_EQ(StatusOf(Inform(registration), Kind::InformStatus), api_wire::kInformRegistered);
    ASSERT_FALSE(RegisteredJetway(registered)->IsDocked());

    AIMonitor* monitor = program::Parts().aiMonitor.get();
    ASSERT_NE(monitor, nullptr);
    AddAiA320(kAiId, kAtB22Latitude - 1.0 / kMetresPerDegreeLatitude, kB22Longitude);
    const api_wire::JetwayTriggerRequest request = AiTrigger(registered, kAiId, "2L");
    const size_t jobs = program_.AnsweredJobs().size();
    {
        SCOPED_TRACE("the user served at B22");
        ASSERT_TRUE(client_->JetwayTrigger(request));
        const std::vector<Answer> answers = Serve(1000);
        ASSERT_EQ(answers.size(), 1u) << Describe(answers);
        EXPECT_EQ(answers[0].eventData, registered * 10 + api_wire::kTriggerNoSolution) << Describe(answers);
        EXPECT_EQ(program_.AnsweredJobs().size(), jobs) << "no job for the AI aircraft";
        EXPECT_FALSE(monitor->FindAIObject(kAiId)->HasDoorAssignments());
        EXPECT_TRUE(stands.IsStandSelected());
        EXPECT_FALSE(Jetways().FindJetway(registered)->GetStandData().IsOccupiedByAI());
        EXPECT_EQ(program_.Log().Count("INFO VELK.FSLOOP : [JETWAY CONTROL SYSTEM:AI] 'AI A320' [4716] is parked on "
                                       "stand XVLK GATE_B 22, whose jetways serve the user aircraft"),
                  1);
    }

    ASSERT_TRUE(FSProcess::UndockUserJetways(0));
    Serve(3000);
    ASSERT_EQ(user.GetExit("1L").GetJetwayId(), -1);
    ASSERT_EQ(user.GetExit("2L").GetJetwayId(), -1);
    {
        SCOPED_TRACE("the user's jetways undocked");
        ASSERT_TRUE(client_->JetwayTrigger(request));
        const std::vector<Answer> answers = Serve(3000);
        ASSERT_FALSE(answers.empty());
        EXPECT_EQ(answers.back().eventData, registered * 10 + api_wire::kTriggerAiDocking) << Describe(answers);
        EXPECT_TRUE(Jetways().FindJetway(registered)->GetStandData().IsOccupiedByAI());
        EXPECT_FALSE(stands.IsStandSelected());
    }
}

// The user's stand is B22, its jetways at rest, and door 1L of the user aircraft is served by a client's own
// jetway registered under another stand. An AI aircraft parked on B22 is not put off: the AI-form trigger of
// the client's jetway registered under B22 as its rear one is taken, B22 is the aircraft's (the user's
// selection dropped), and door 1L keeps the other stand's jetway.
TEST_F(ApiDay, AnAiTriggerOnTheUsersStandWhoseJetwaysServeNoDoorIsTaken)
{
    constexpr int32_t kAiId = 4718;
    StartAtB22();
    ASSERT_TRUE(FSProcess::SelectUserAircraftStand(*program::User(), false));
    Serve(1000);
    const DWORD registered = CreateClientJetway(kJetwayTitle, kB22FrontLatitude, kB22FrontLongitude, 340.0);
    ASSERT_EQ(StatusOf(Inform(Registration(registered)), Kind::InformStatus), api_wire::kInformRegistered);
    std::vector<Answer> answers = Trigger(registered, "1L", 0, true);
    ASSERT_EQ(answers.size(), 2u) << Describe(answers);
    ASSERT_EQ(answers[1].status.status, api_wire::kTriggerDocked);
    const UserAircraft& user = *program::User();
    ASSERT_EQ(user.GetExit("1L").GetJetwayId(), static_cast<int32_t>(registered));
    const DWORD rear = CreateClientJetway(kJetwayTitle, kB22RearLatitude, kB22RearLongitude, 240.0);
    api_wire::JetwayInformRequest registration = Registration(rear, 2);
    registration.latitude = kB22RearLatitude;
    registration.longitude = kB22RearLongitude;
    registration.heading = 240.0;
    registration.stand = {"XVLK", "GATE_B", 22};
    ASSERT_EQ(StatusOf(Inform(registration), Kind::InformStatus), api_wire::kInformRegistered);

    AIMonitor* monitor = program::Parts().aiMonitor.get();
    ASSERT_NE(monitor, nullptr);
    AddAiA320(kAiId, kAtB22Latitude - 1.0 / kMetresPerDegreeLatitude, kB22Longitude);
    ASSERT_TRUE(client_->JetwayTrigger(AiTrigger(rear, kAiId, "2L")));
    answers = Serve(3000);
    ASSERT_FALSE(answers.empty());
    EXPECT_EQ(answers.back().eventData, rear * 10 + api_wire::kTriggerAiDocking) << Describe(answers);
    EXPECT_TRUE(Jetways().FindJetway(rear)->GetStandData().IsOccupiedByAI());
    EXPECT_FALSE(program::StandMenu().IsStandSelected());
    EXPECT_FALSE(program_.Log().Has("whose jetways serve the user aircraft"));
    EXPECT_EQ(user.GetExit("1L").GetJetwayId(), static_cast<int32_t>(registered));
}

// A client's own jetway is sent to an AI aircraft (its AI form: the aircraft occupies the jetway's stand);
// another client resets the module. The program forgets the aircraft and puts the jetways that served it at
// rest on a free stand, the client's own too: the client's next docking of its jetway at the user aircraft
// is answered as a docking at a stand no AI aircraft occupies (event data 0).
TEST_F(ApiDay, AnUnaskedResetFreesTheStandOfAClientsJetwaySentToAnAiAircraft)
{
    StartAtB22();
    AIMonitor* monitor = program::Parts().aiMonitor.get();
    ASSERT_NE(monitor, nullptr);
    const DWORD registered = CreateClientJetway(kJetwayTitle, kB22FrontLatitude, kB22FrontLongitude, 340.0);
    ASSERT_EQ(StatusOf(Inform(Registration(registered)), Kind::InformStatus), api_wire::kInformRegistered);
    const int32_t aiId = 4716;
    AddAiA320(aiId, kAtB22Latitude - 1.0 / kMetresPerDegreeLatitude, kB22Longitude);
    ASSERT_TRUE(client_->JetwayTrigger(AiTrigger(registered, aiId, "1L")));
    std::vector<Answer> answers = Serve(1000);
    ASSERT_EQ(answers.size(), 1u) << Describe(answers);
    EXPECT_EQ(answers[0].eventData, registered * 10 + api_wire::kTriggerAiDocking);
    ASSERT_NE(Jetways().FindJetway(registered), nullptr);
    ASSERT_TRUE(Jetways().FindJetway(registered)->GetStandData().IsOccupiedByAI());

    HANDLE other = nullptr;
    ASSERT_EQ(SimConnect_Open(&other, "Another client", nullptr, 0, nullptr, 0), S_OK);
    ASSERT_EQ(SimConnect_MapClientEventToSimEvent(other, 1, "VELK.JetwayAction.ResetAll"), S_OK);
    ASSERT_EQ(SimConnect_TransmitClientEvent(other, SIMCONNECT_OBJECT_ID_USER, 1, 0, SIMCONNECT_GROUP_PRIORITY_HIGHEST,
                                             SIMCONNECT_EVENT_FLAG_GROUPID_IS_PRIORITY),
              S_OK);
    Serve(1000);
    SimConnect_Close(other);
    EXPECT_EQ(monitor->FindAIObject(aiId), nullptr) << "the aircraft is forgotten";

    answers = Trigger(registered, "1L", 0, true);
    ASSERT_EQ(answers.size(), 2u) << Describe(answers);
    EXPECT_EQ(answers[0].status.status, api_wire::kTriggerAiDocking);
    EXPECT_EQ(answers[1].status.status, api_wire::kTriggerDocked);
    EXPECT_EQ(answers[1].eventData, 0u) << "no AI aircraft occupies the stand";
}

// A client docks its own jetway at door 1L of the user aircraft (no stand chosen), then names it in an
// AI-form trigger for an AI aircraft: refused (it is docked at the user), yet the aircraft has taken the
// jetway's stand. Another client resets the module: the jetway stands at rest, and door 1L names it no more.
// The client's next AI-form trigger sends it to the AI aircraft's door: no door of the user names it.
TEST_F(ApiDay, AnUnaskedResetFreesTheUsersDoorOfAClientsJetwayItPutsAtRest)
{
    StartAtB22();
    AIMonitor* monitor = program::Parts().aiMonitor.get();
    ASSERT_NE(monitor, nullptr);
    const DWORD registered = CreateClientJetway(kJetwayTitle, kB22FrontLatitude, kB22FrontLongitude, 340.0);
    ASSERT_EQ(StatusOf(Inform(Registration(registered)), Kind::InformStatus), api_wire::kInformRegistered);
    std::vector<Answer> answers = Trigger(registered, "1L", 0, true);
    ASSERT_EQ(answers.size(), 2u) << Describe(answers);
    ASSERT_EQ(answers[1].status.status, api_wire::kTriggerDocked);
    const UserAircraft& user = *program::User();
    ASSERT_EQ(user.GetExit("1L").GetJetwayId(), static_cast<int32_t>(registered));

    constexpr int32_t kAiId = 4717;
    const auto addAircraft = [] { AddAiA320(kAiId, kAtB22Latitude - 1.0 / kMetresPerDegreeLatitude, kB22Longitude); };
    addAircraft();
    const api_wire::JetwayTriggerRequest request = AiTrigger(registered, kAiId, "1L");
    ASSERT_TRUE(client_->JetwayTrigger(request));
    answers = Serve(1000);
    ASSERT_EQ(answers.size(), 1u) << Describe(answers);
    EXPECT_EQ(answers[0].eventData, registered * 10 + api_wire::kTriggerNoSolution);
    ASSERT_TRUE(Jetways().FindJetway(registered)->GetStandData().IsOccupiedByAI());
    ASSERT_EQ(user.GetExit("1L").GetJetwayId(), static_cast<int32_t>(registered));

    HANDLE other = nullptr;
    ASSERT_EQ(SimConnect_Open(&other, "Another client", nullptr, 0, nullptr, 0), S_OK);
    ASSERT_EQ(SimConnect_MapClientEventToSimEvent(other, 1, "VELK.JetwayAction.ResetAll"), S_OK);
    ASSERT_EQ(SimConnect_TransmitClientEvent(other, SIMCONNECT_OBJECT_ID_USER, 1, 0, SIMCONNECT_GROUP_PRIORITY_HIGHEST,
                                             SIMCONNECT_EVENT_FLAG_GROUPID_IS_PRIORITY),
              S_OK);
    Serve(1000);
    SimConnect_Close(other);
    ASSERT_FALSE(RegisteredJetway(registered)->IsDocked()) << "the reset put it at rest";
    EXPECT_EQ(user.GetExit("1L").GetJetwayId(), -1);

    addAircraft();
    ASSERT_TRUE(client_->JetwayTrigger(request));
    answers = Serve(3000);
    ASSERT_FALSE(answers.empty());
    EXPECT_EQ(answers.back().eventData, registered * 10 + api_wire::kTriggerAiDocking) << Describe(answers);
    ASSERT_NE(monitor->FindAIObject(kAiId), nullptr);
    EXPECT_EQ(monitor->FindAIObject(kAiId)->GetExit("1L").GetJetwayId(), static_cast<int32_t>(registered));
    EXPECT_EQ(user.GetExit("1L").GetJetwayId(), -1);
}

TEST_F(ApiDay, AnAiTriggerForAnUnknownAircraftAnswersGone)
{
    StartAtB22();
    const DWORD front = PlacedJetwayAt(kB22FrontLatitude, kB22FrontLongitude);
    api_wire::JetwayTriggerRequest request;
    request.aiForm = true;
    request.jetwayId = front;
    request.aiAircraftId = 4711;
    request.door = "1L";
    ASSERT_TRUE(client_->JetwayTrigger(request));
    const auto answer = One(Serve(1000), Kind::TriggerStatus);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->eventData, front * 10 + api_wire::kTriggerGone);
    EXPECT_TRUE(program_.Log().Has("WARN VELK.FSLOOP : [API::AI_TRIGGER] Not able to find AI object [4711]!"));
    EXPECT_TRUE(program_.AnsweredJobs().empty());
}

TEST_F(ApiDay, AnAiTriggerForAMonitoredAircraftAndAnUnregisteredJetwayHasNoSolution)
{
    StartAtB22();
    AIMonitor* monitor = program::Parts().aiMonitor.get();
    if (!monitor) GTEST_SKIP() << "no AI monitor in this start-up";
    monitor->AddPendingAIObject(AIObject(4712, "AI A320", "sleep", kAtB22Latitude, kB22Longitude + 0.002,
                                         kA320AltitudeFeet, 0.0, "", nullptr, nullptr));
    monitor->PromoteAIObject(4712);
    ASSERT_NE(monitor->FindAIObject(4712), nullptr);

    api_wire::JetwayTriggerRequest request;
    request.aiForm = true;
    request.jetwayId = kUnknownId;
    request.aiAircraftId = 4712;
    request.door = "1L";
    ASSERT_TRUE(client_->JetwayTrigger(request));
    const auto answer = One(Serve(1000), Kind::TriggerStatus);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->eventData, kUnknownId * 10 + api_wire::kTriggerNoSolution);
    EXPECT_TRUE(program_.Log().Has("WARN VELK.FSLOOP : [API::AI_TRIGGER] Not able to find JW object [987654]!"));
}

// ---- JetwayInform ----

TEST_F(ApiDay, AJetwayTheClientPlacedIsRegisteredDockedAndRemoved)
{
    StartAtB22();
    const DWORD id = CreateClientJetway(kJetwayTitle, kB22FrontLatitude, kB22FrontLongitude, 340.0);
    ASSERT_NE(id, 0u);

    auto answer = One(Inform(Registration(id)), Kind::InformStatus);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status.jetwayId, id);
    EXPECT_EQ(answer->status.status, api_wire::kInformRegistered);
    EXPECT_EQ(answer->status.version, api_wire::kVersion);
    EXPECT_EQ(answer->eventData, id * 10 + api_wire::kInformRegistered);
    SimObject* registered = Jetways().FindJetway(id);
    ASSERT_NE(registered, nullptr);
    EXPECT_EQ(registered->GetName(), ":EXT::KJFK::GATE_A::12::MX1");
    EXPECT_EQ(registered->GetRequestId(), kRequestIdMultiIndex1);
    EXPECT_EQ(registered->GetStandData().GetStandKey(), "KJFK:GATE_A");
    EXPECT_EQ(registered->GetStandData().GetParkingNumber(), 12);
    ASSERT_NE(CurrentJetway(*registered), nullptr);
    EXPECT_TRUE(CurrentJetway(*registered)->HasConfig());
    // The registration named no part objects (ids 0): the jetway's parts stay the program's to make.
    const Jetway& jetway = *CurrentJetway(*registered);
    for (int slot : {1, 2}) {
        SCOPED_TRACE(slot);
        ASSERT_TRUE(jetway.HasPart(slot));
        EXPECT_FALSE(LinkedSimObjectHandler::IsExternallySupplied(jetway.GetRecord().Parts[slot - 1]));
    }

    // The client's own jetway docks to the aircraft's front door and undocks again.
    auto answers = Trigger(id, "1L", 0, true);
    ASSERT_EQ(answers.size(), 2u) << Describe(answers) << ::testing::PrintToString(program_.Log().Lines());
    EXPECT_EQ(answers[0].status.status, api_wire::kTriggerAiDocking);
    EXPECT_EQ(answers[1].status.jetwayId, id);
    EXPECT_EQ(answers[1].status.status, api_wire::kTriggerDocked);
    ASSERT_NE(RegisteredJetway(id), nullptr);
    EXPECT_TRUE(RegisteredJetway(id)->IsDocked());
    answers = Trigger(id, "1L", 0, true);
    ASSERT_EQ(answers.size(), 2u) << Describe(answers);
    EXPECT_EQ(answers[1].status.status, api_wire::kTriggerUndocked);

    answer = One(Inform(api_wire::kInformRemove, id), Kind::InformStatus);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status.status, api_wire::kInformRemoved);
    EXPECT_EQ(answer->eventData, id * 10 + api_wire::kInformRemoved);
    EXPECT_EQ(Jetways().FindJetway(id), nullptr);
    // Gone for the triggers too.
    program_.Log().Clear();
    EXPECT_TRUE(Trigger(id, "1L", 0, true).empty());
    EXPECT_TRUE(program_.Log().Has("[API::TRIGGER] Internal Jetway Instance not found! -> 'NULL'"));
}

// A removal withdraws a jetway that a client registered, and nothing else. While B22's jetways dock for the
// user aircraft (the first one's job under way at the module, the second waiting for it), a removal of the
// docking jetway's id, of a registered id or of an unknown one is answered with its status (also after the
// client tried to register the docking jetway's id as its own: refused); then the first jetway's report is
// taken, the second one's job follows, and a client's later docking at the stand is answered.
struct RemovalWhileDocking {
    enum class Names { TheDockingJetway, ARegisteredJetway, NoJetway, TheDockingJetwayRegisteredByTheClient };
    const char* name;
    Names names;
};

void PrintTo(const RemovalWhileDocking& c, std::ostream* os) { *os << c.name; }

class ApiRemovalWhileDocking : public ApiDay, public ::testing::WithParamInterface<RemovalWhileDocking> {};

TEST_P(ApiRemovalWhileDocking, EndsNoJobOfTheProgramsJetways)
{
    using Names = RemovalWhileDocking::Names;
    const Names names = GetParam().names;
    StartAtB22();
    SelectB22();
    const DWORD front = PlacedJetwayAt(kB22FrontLatitude, kB22FrontLongitude);
    const DWORD rear = PlacedJetwayAt(kB22RearLatitude, kB22RearLongitude);
    ASSERT_NE(front, 0u);
    ASSERT_NE(rear, 0u);
    const DWORD registered = CreateClientJetway(kJetwayTitle, kB22FrontLatitude, kB22FrontLongitude, 340.0);
    ASSERT_EQ(StatusOf(Inform(Registration(registered)), Kind::InformStatus), api_wire::kInformRegistered);

    program_.HoldJetwayJobs(true);
    ASSERT_TRUE(FSProcess::DockUserJetways(jetway_control::kSourceMenu));
    program_.Run(200);
    ASSERT_EQ(program_.HeldJobs().size(), 1u);
    const uint32_t first = program_.HeldJobs()[0] / 10;
    ASSERT_TRUE(first == front || first == rear) << first;
    const uint32_t second = first == front ? rear : front;

    const uint32_t id = names == Names::TheDockingJetway || names == Names::TheDockingJetwayRegisteredByTheClient
                            ? first
                        : names == Names::ARegisteredJetway ? static_cast<uint32_t>(registered)
                                                            : kUnknownId;
    // The program's own jetway is no client's to register: refused, so its removal touches nothing either.
    if (names == Names::TheDockingJetwayRegisteredByTheClient) {
        program_.Log().Clear();
        EXPECT_EQ(StatusOf(Inform(Registration(first)), Kind::InformStatus), api_wire::kInformRefused);
        EXPECT_TRUE(program_.Log().Has("ERROR VELK.FSLOOP : [API::INFORM] Jetway [" + std::to_string(first) +
                                       "] is one of the program's own: not registered"))
            << ::testing::PrintToString(program_.Log().Lines());
        EXPECT_EQ(Jetways().FindJetway(first), nullptr);
    }
    program_.Log().Clear();
    const auto answer = One(Inform(api_wire::kInformRemove, id), Kind::InformStatus);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status.jetwayId, id);
    EXPECT_EQ(answer->status.status, api_wire::kInformRemoved);
    EXPECT_EQ(answer->eventData, id * 10 + api_wire::kInformRemoved);
    EXPECT_EQ(program_.Log().Has("WARN VELK.FSLOOP : [API::INFORM] Jetway [" + std::to_string(id) +
                                 "] is no jetway a client registered: nothing removed"),
              names != Names::ARegisteredJetway)
        << ::testing::PrintToString(program_.Log().Lines());
    EXPECT_EQ(Jetways().FindJetway(registered) == nullptr, names == Names::ARegisteredJetway);

    // The module ends the first job.
    program_.HoldJetwayJobs(false);
    Serve(1000);
    EXPECT_EQ(program_.AnsweredJobs(),
              (std::vector<std::pair<uint32_t, bool>>{{first, true}, {second, true}}));
    EXPECT_FALSE(program_.Log().Has("with no job waiting, dropped")) << ::testing::PrintToString(program_.Log().Lines());
    for (uint32_t jetwayId : {first, second}) {
        SCOPED_TRACE(jetwayId);
        SimObject* object = program::FindActiveObject(jetwayId);
        ASSERT_NE(object, nullptr);
        const Jetway* jetway = CurrentJetway(*object);
        ASSERT_NE(jetway, nullptr);
        EXPECT_TRUE(jetway->IsDocked());
        EXPECT_FALSE(jetway->IsMoving());
    }
    EXPECT_TRUE(Jetways().IsEmpty()) << "no job left";
    const auto query = One(Query("XVLK", "GATE_B", 22), Kind::JetwayResponse);
    ASSERT_TRUE(query);
    EXPECT_EQ(query->jetways.states, (std::array<uint32_t, 4>{api_wire::kSlotDocked, api_wire::kSlotDocked,
                                                              api_wire::kSlotEmpty, api_wire::kSlotEmpty}));

    // A client undocks the front jetway and docks it again: each answered.
    auto answers = Trigger(front, "1L", 0);
    ASSERT_EQ(answers.size(), 2u) << Describe(answers);
    EXPECT_EQ(answers[1].status.status, api_wire::kTriggerUndocked);
    answers = Trigger(front, "1L", 0);
    ASSERT_EQ(answers.size(), 2u) << Describe(answers);
    EXPECT_EQ(answers[0].status.status, api_wire::kTriggerAiDocking);
    EXPECT_EQ(answers[1].status.jetwayId, front);
    EXPECT_EQ(answers[1].status.status, api_wire::kTriggerDocked);
}

INSTANTIATE_TEST_SUITE_P(
    Sample, ApiRemovalWhileDocking,
    ::testing::Values(RemovalWhileDocking{"TheDockingJetway", RemovalWhileDocking::Names::TheDockingJetway},
                      RemovalWhileDocking{"ARegisteredJetway", RemovalWhileDocking::Names::ARegisteredJetway},
                      RemovalWhileDocking{"NoJetway", RemovalWhileDocking::Names::NoJetway},
                      RemovalWhileDocking{"TheDockingJetwayRegisteredByTheClient",
                                          RemovalWhileDocking::Names::TheDockingJetwayRegisteredByTheClient}),
    [](const auto& info) { return std::string(info.param.name); });

// A client's job ends once, however it ends, and the client hears of it: its docking at door 1L, of its own
// jetway or of B22's front one, is under way at the module when another client resets the module, the module
// refuses to start it (its reset runs), another client sends the jetway's report with an area never written,
// or the client removes its own jetway or resets its registrations; or another client's reset comes after the
// module's report of the docking and before orvane has read its record, which then ends nothing. One answer ends the job; nothing of it stays queued, the jetway is
// still and its state agrees with door 1L, and the client's next trigger of the jetway is answered.
// With the toggle: the pilot chose "Disable AI Traffic Detection" while the job ran; it waits for the job,
// and takes effect when the job ends, whatever ends it.
struct JobEnd {
    enum class By { AnotherClientsReset, StartIgnored, SpoofedReport, Removal, RegistrationsReset, ResetBeforeTheRecord };
    const char* name;
    By by;
    bool own;
    uint32_t status;
    bool dockedAfter;
    bool toggle = false;
};

void PrintTo(const JobEnd& c, std::ostream* os) { *os << c.name; }

class ApiJobEnd : public ApiDay, public ::testing::WithParamInterface<JobEnd> {
protected:
    // Another client's event, as any client can send it.
    void OtherClientSends(const char* event, DWORD data)
    {
        HANDLE other = nullptr;
        ASSERT_EQ(SimConnect_Open(&other, "Another client", nullptr, 0, nullptr, 0), S_OK);
        ASSERT_EQ(SimConnect_MapClientEventToSimEvent(other, 1, event), S_OK);
        ASSERT_EQ(SimConnect_TransmitClientEvent(other, SIMCONNECT_OBJECT_ID_USER, 1, data,
                                                 SIMCONNECT_GROUP_PRIORITY_HIGHEST,
                                                 SIMCONNECT_EVENT_FLAG_GROUPID_IS_PRIORITY),
                  S_OK);
        program_.Run(200);
        SimConnect_Close(other);
    }
    // Whether the add-on menu offers the item.
    bool Offered(const std::string& text)
    {
        for (const std::string& line : program_.Sim().AddonMenu())
            if (line.size() > text.size() + 3 && line.substr(line.size() - text.size() - 3) == " > " + text) return true;
        return false;
    }
    void ChooseDisableAiDetection()
    {
        const std::string text = "Disable AI Traffic Detection";
        for (const std::string& line : program_.Sim().AddonMenu()) {
            const size_t at = line.find(" > ");
            if (at != std::string::npos && line.substr(at + 3) == text) {
                ASSERT_TRUE(program_.Sim().ChooseAddonMenuItem(line.substr(0, at), text));
            }
        }
        program_.Run(200);
    }
};

TEST_P(ApiJobEnd, AnswersTheClientOnceAndLeavesNothingWaiting)
{
    using By = JobEnd::By;
    const JobEnd& c = GetParam();
    StartAtB22(c.toggle);
    SelectB22();
    DWORD id = PlacedJetwayAt(kB22FrontLatitude, kB22FrontLongitude);
    if (c.own) {
        id = CreateClientJetway(kJetwayTitle, kB22FrontLatitude, kB22FrontLongitude, 340.0);
        ASSERT_EQ(StatusOf(Inform(Registration(id)), Kind::InformStatus), api_wire::kInformRegistered);
    }
    ASSERT_NE(id, 0u);
    program_.HoldJetwayJobs(true);
    ASSERT_EQ(StatusOf(Trigger(id, "1L", 0, c.own), Kind::TriggerStatus), api_wire::kTriggerAiDocking);
    ASSERT_EQ(program_.HeldJobs().size(), 1u);
    if (c.toggle) {
        ASSERT_TRUE(Offered("Disable AI Traffic Detection"));
        ChooseDisableAiDetection();
        ASSERT_TRUE(program::Parts().aiMonitor->IsAIDetectionEnabled()) << "the toggle waits for the running job";
        ASSERT_FALSE(Offered("Disable AI Traffic Detection"));
    }

    std::vector<Answer> answers;
    switch (c.by) {
    case By::AnotherClientsReset: OtherClientSends("VELK.JetwayAction.ResetAll", 0); break;
    case By::StartIgnored:
        program_.LoseHeldJobs();
        OtherClientSends("VELK.JetwayAction.ImmediateStop", id);
        break;
    case By::SpoofedReport: OtherClientSends("VELK.JetwayAction.Done", id * 10 + 8); break;
    case By::ResetBeforeTheRecord:
        program_.AnswerHeldJobsUnread();
        OtherClientSends("VELK.ReloadAll", 0);
        break;
    case By::Removal:
    case By::RegistrationsReset:
        EXPECT_TRUE(client_->JetwayInform([&] {
            api_wire::JetwayInformRequest inform;
            inform.mode = c.by == By::Removal ? api_wire::kInformRemove : api_wire::kInformReset;
            inform.jetwayId = id;
            return inform;
        }()));
        break;
    }
    answers = Serve(1000);
    const auto ends = std::count_if(answers.begin(), answers.end(), [](const Answer& a) { return a.kind == Kind::TriggerStatus; });
    ASSERT_EQ(ends, 1) << Describe(answers);
    const auto end = std::find_if(answers.begin(), answers.end(), [](const Answer& a) { return a.kind == Kind::TriggerStatus; });
    EXPECT_EQ(end->status.jetwayId, id);
    EXPECT_EQ(end->status.status, c.status);
    if (c.toggle) {
        EXPECT_FALSE(program::Parts().aiMonitor->IsAIDetectionEnabled()) << "the toggle took effect with the job's end";
        EXPECT_TRUE(Offered("Enable AI Traffic Detection"));
    }

    // The module's own answer to the job, when it still comes, ends nothing and is not an error.
    program_.HoldJetwayJobs(false);
    answers = Serve(1000);
    EXPECT_TRUE(std::none_of(answers.begin(), answers.end(), [](const Answer& a) { return a.kind == Kind::TriggerStatus; }))
        << Describe(answers);
    EXPECT_FALSE(program_.Log().Has("with no job waiting")) << ::testing::PrintToString(program_.Log().Lines());
    EXPECT_TRUE(Jetways().IsEmpty());
    EXPECT_EQ(Jetways().GetPendingDoorCount(), 0u);
    EXPECT_TRUE(Jetways().GetActive().empty());
    if (c.by == By::Removal || c.by == By::RegistrationsReset) return;

    SimObject* object = program::FindJetwayObject(id);
    ASSERT_NE(object, nullptr);
    const Jetway& jetway = *CurrentJetway(*object);
    EXPECT_FALSE(jetway.IsMoving());
    EXPECT_EQ(jetway.IsDocked(), c.dockedAfter);
    EXPECT_EQ(program::User()->GetExit("1L").GetJetwayId(), c.dockedAfter ? static_cast<int32_t>(id) : -1);
    answers = Trigger(id, "1L", 0, c.own);
    ASSERT_EQ(answers.size(), 2u) << Describe(answers);
    EXPECT_EQ(answers[1].status.status, c.dockedAfter ? api_wire::kTriggerUndocked : api_wire::kTriggerDocked);
}

INSTANTIATE_TEST_SUITE_P(
    Sample, ApiJobEnd,
    ::testing::Values(
        JobEnd{"PlacedJetwayAnotherClientsReset", JobEnd::By::AnotherClientsReset, false, api_wire::kTriggerAborted, false},
        JobEnd{"OwnJetwayAnotherClientsReset", JobEnd::By::AnotherClientsReset, true, api_wire::kTriggerAborted, false},
        JobEnd{"PlacedJetwayStartIgnored", JobEnd::By::StartIgnored, false, api_wire::kTriggerAborted, false},
        JobEnd{"OwnJetwayStartIgnored", JobEnd::By::StartIgnored, true, api_wire::kTriggerAborted, false},
        JobEnd{"PlacedJetwaySpoofedReport", JobEnd::By::SpoofedReport, false, api_wire::kTriggerDocked, true},
        JobEnd{"OwnJetwaySpoofedReport", JobEnd::By::SpoofedReport, true, api_wire::kTriggerDocked, true},
        JobEnd{"OwnJetwayRemoved", JobEnd::By::Removal, true, api_wire::kTriggerGone, false},
        JobEnd{"OwnJetwaysRegistrationsReset", JobEnd::By::RegistrationsReset, true, api_wire::kTriggerGone, false},
        JobEnd{"PlacedJetwayResetBeforeTheRecord", JobEnd::By::ResetBeforeTheRecord, false, api_wire::kTriggerAborted, false},
        JobEnd{"OwnJetwayResetBeforeTheRecord", JobEnd::By::ResetBeforeTheRecord, true, api_wire::kTriggerAborted, false},
        JobEnd{"ToggleWaitingOwnJetwayAnotherClientsReset", JobEnd::By::AnotherClientsReset, true, api_wire::kTriggerAborted,
               false, true},
        JobEnd{"ToggleWaitingPlacedJetwayStartIgnored", JobEnd::By::StartIgnored, false, api_wire::kTriggerAborted, false,
               true},
        JobEnd{"ToggleWaitingPlacedJetwaySpoofedReport", JobEnd::By::SpoofedReport, false, api_wire::kTriggerDocked, true,
               true},
        JobEnd{"ToggleWaitingOwnJetwayRemoved", JobEnd::By::Removal, true, api_wire::kTriggerGone, false, true},
        JobEnd{"ToggleWaitingOwnJetwaysRegistrationsReset", JobEnd::By::RegistrationsReset, true, api_wire::kTriggerGone,
               false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The pilot has the stand operations page open while a client's docking of B22's front jetway ends: the
// module has reported it, and another client resets the module before orvane has read the record. The reset
// ends the job and shows the page again once; the record that follows belongs to no job: it shows nothing (a
// page shown again replaces the one the pilot may be choosing from) and is named in one DEBUG line.
TEST_F(ApiJobEnd, TheRecordOfAJobAResetEndedEndsNothingAndSaysSoOnce)
{
    StartAtB22();
    SelectB22();
    const DWORD id = PlacedJetwayAt(kB22FrontLatitude, kB22FrontLongitude);
    ASSERT_NE(id, 0u);
    FSProcess::ShowStandOperationsMenu();
    program_.Run(500);
    ASSERT_TRUE(program_.Sim().OpenMenu().has_value());
    program_.HoldJetwayJobs(true);
    ASSERT_EQ(StatusOf(Trigger(id, "1L", 0), Kind::TriggerStatus), api_wire::kTriggerAiDocking);
    ASSERT_EQ(program_.HeldJobs().size(), 1u);
    program_.AnswerHeldJobsUnread();
    program_.Sim().ClearTimeline();
    program_.Log().Clear();
    OtherClientSends("VELK.ReloadAll", 0);
    Serve(1000);
    const std::vector<std::string> timeline = program_.Sim().Timeline();
    const auto shown = std::count_if(timeline.begin(), timeline.end(), [](const std::string& line) {
        return line.find("menu '") != std::string::npos && line.find(" from 'Orvane VELK'") != std::string::npos;
    });
    EXPECT_EQ(shown, 1) << ::testing::PrintToString(timeline);
    EXPECT_EQ(program_.Log().Count("DEBUG VELK.FSLOOP : [DLL:CLIENTDATA] Jetway report of jetway " + std::to_string(id) +
                                   " whose job has ended, dropped"),
              1)
        << ::testing::PrintToString(program_.Log().Lines());
}

// B22 is deselected while its jetways dock for the user aircraft (the first one's job under way at the
// module), the module's report comes, and B22 is selected again: the jetway that was moving when its stand
// was left, still showing the model that moves, keeps its object; the stand's jetways are all in the
// simulation and a client's later docking is answered. By the client (either form) or by the menu, whose
// deselection takes the same path.
struct ReselectionWhileDocking {
    enum class Via { StandInform, StandInformLite, TheMenu };
    const char* name;
    Via via;
};

void PrintTo(const ReselectionWhileDocking& c, std::ostream* os) { *os << c.name; }

class ApiReselectionWhileDocking : public ApiDay, public ::testing::WithParamInterface<ReselectionWhileDocking> {};

TEST_P(ApiReselectionWhileDocking, KeepsTheMovingJetwaysObject)
{
    using Via = ReselectionWhileDocking::Via;
    const Via via = GetParam().via;
    const api_wire::StandRef b22{"XVLK", "GATE_B", 22};
    StartAtB22();
    SelectB22();
    const auto jetwayTitles = [this] {
        std::vector<std::string> titles = program_.CreatedTitles();
        std::erase_if(titles, [](const std::string& t) { return t.find("VELK_Jetway") == std::string::npos; });
        return titles;
    };
    const std::vector<std::string> before = jetwayTitles();

    program_.HoldJetwayJobs(true);
    ASSERT_TRUE(FSProcess::DockUserJetways(jetway_control::kSourceMenu));
    program_.Run(200);
    ASSERT_EQ(program_.HeldJobs().size(), 1u);

    if (via == Via::StandInformLite) StandInformLite(api_wire::kStandDeselect, {});
    else if (via == Via::TheMenu) FSProcess::DeselectStand(true);
    else StandInform(api_wire::kStandDeselect, {});
    Serve(500);
    ASSERT_FALSE(program::StandMenu().IsStandSelected());
    program_.HoldJetwayJobs(false);
    Serve(1000);
    if (via == Via::StandInformLite) StandInformLite(api_wire::kStandSelect, b22);
    else StandInform(api_wire::kStandSelect, b22);
    Serve(1000);
    ASSERT_TRUE(program::StandMenu().IsStandSelected());

    const DWORD front = PlacedJetwayAt(kB22FrontLatitude, kB22FrontLongitude);
    const DWORD rear = PlacedJetwayAt(kB22RearLatitude, kB22RearLongitude);
    EXPECT_NE(front, 0u) << ::testing::PrintToString(program_.CreatedTitles());
    EXPECT_NE(rear, 0u);
    EXPECT_EQ(jetwayTitles(), before);
    for (DWORD id : {front, rear}) {
        const SimObject* object = id != 0 ? program::FindActiveObject(id) : nullptr;
        ASSERT_NE(object, nullptr) << id;
        EXPECT_FALSE(object->IsRecreatePending()) << id;
    }

    // The client moves the front jetway twice, each job answered.
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const auto answers = Trigger(front, "1L", 0);
        ASSERT_EQ(answers.size(), 2u) << Describe(answers) << ::testing::PrintToString(program_.Log().Lines());
        EXPECT_EQ(answers[1].status.jetwayId, front);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sample, ApiReselectionWhileDocking,
    ::testing::Values(
        ReselectionWhileDocking{"StandInform", ReselectionWhileDocking::Via::StandInform},
        ReselectionWhileDocking{"StandInformLite", ReselectionWhileDocking::Via::StandInformLite},
        ReselectionWhileDocking{"TheMenu", ReselectionWhileDocking::Via::TheMenu}),
    [](const auto& info) { return std::string(info.param.name); });

// B22 is deselected while its jetways dock for the user aircraft: the first job is under way at the module,
// the second waits for it. The deselection switches the waiting jetway to its static model, created anew
// under another id: its job is dropped with a line that says so, and the first job's end starts nothing
// against the old id. Docked from the menu or by the aircraft's state; deselected by the menu or a client.
struct DeselectionWhileDocking {
    enum class DockedBy { TheMenu, TheAircraftState };
    enum class DeselectedBy { TheMenu, AClient };
    const char* name;
    DockedBy dockedBy;
    DeselectedBy deselectedBy;
};

void PrintTo(const DeselectionWhileDocking& c, std::ostream* os) { *os << c.name; }

class ApiDeselectionWhileDocking : public ApiDay, public ::testing::WithParamInterface<DeselectionWhileDocking> {};

TEST_P(ApiDeselectionWhileDocking, DropsTheWaitingJobOfTheRecreatedJetway)
{
    using DockedBy = DeselectionWhileDocking::DockedBy;
    const DeselectionWhileDocking c = GetParam();
    StartAtB22();
    SelectB22();
    const DWORD front = PlacedJetwayAt(kB22FrontLatitude, kB22FrontLongitude);
    const DWORD rear = PlacedJetwayAt(kB22RearLatitude, kB22RearLongitude);
    ASSERT_NE(front, 0u);
    ASSERT_NE(rear, 0u);

    program_.HoldJetwayJobs(true);
    if (c.dockedBy == DockedBy::TheMenu) ASSERT_TRUE(FSProcess::DockUserJetways(jetway_control::kSourceMenu));
    else FSProcess::OnUserAircraftStateChange();
    program_.Run(200);
    ASSERT_EQ(program_.HeldJobs().size(), 1u);
    const uint32_t first = program_.HeldJobs()[0] / 10;
    ASSERT_TRUE(first == front || first == rear) << first;
    const uint32_t second = first == front ? rear : front;
    ASSERT_EQ(Jetways().GetPendingDoors(), (std::vector<uint32_t>{first, second}));

    program_.Log().Clear();
    if (c.deselectedBy == DeselectionWhileDocking::DeselectedBy::TheMenu) FSProcess::DeselectStand(true);
    else StandInform(api_wire::kStandDeselect, {});
    Serve(500);
    ASSERT_FALSE(program::StandMenu().IsStandSelected());
    EXPECT_TRUE(program_.Log().Has("INFO VELK.FSLOOP : [JETWAY CONTROL SYSTEM] The waiting job of jetway '") &&
                program_.Log().Has("[" + std::to_string(second) +
                                   "] is dropped: the jetway changes its model and is created anew."))
        << ::testing::PrintToString(program_.Log().Lines());
    EXPECT_EQ(Jetways().GetPendingDoors(), (std::vector<uint32_t>{first}));

    // The module ends the first job: nothing else starts, nothing is looked up under the old id.
    program_.HoldJetwayJobs(false);
    Serve(1000);
    EXPECT_EQ(program_.AnsweredJobs().size(), 1u);
    EXPECT_FALSE(program_.Log().Has("ERROR")) << ::testing::PrintToString(program_.Log().Lines());
    EXPECT_TRUE(Jetways().GetPendingDoors().empty());
    EXPECT_FALSE(Jetways().HasQueued());
    EXPECT_EQ(program::FindActiveObject(second), nullptr) << "the waiting jetway was created anew";
    const double secondLatitude = second == front ? kB22FrontLatitude : kB22RearLatitude;
    const double secondLongitude = second == front ? kB22FrontLongitude : kB22RearLongitude;
    EXPECT_NE(PlacedJetwayAt(secondLatitude, secondLongitude, false), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Sample, ApiDeselectionWhileDocking,
    ::testing::Values(
        DeselectionWhileDocking{"MenuDockingMenuDeselection", DeselectionWhileDocking::DockedBy::TheMenu,
                                DeselectionWhileDocking::DeselectedBy::TheMenu},
        DeselectionWhileDocking{"MenuDockingClientDeselection", DeselectionWhileDocking::DockedBy::TheMenu,
                                DeselectionWhileDocking::DeselectedBy::AClient},
        DeselectionWhileDocking{"StateDockingMenuDeselection", DeselectionWhileDocking::DockedBy::TheAircraftState,
                                DeselectionWhileDocking::DeselectedBy::TheMenu},
        DeselectionWhileDocking{"StateDockingClientDeselection", DeselectionWhileDocking::DockedBy::TheAircraftState,
                                DeselectionWhileDocking::DeselectedBy::AClient}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ApiDay, ASecondRegistrationOfTheSameIdIsRefusedAndChangesNothing)
{
    StartAtB22();
    const DWORD id = CreateClientJetway(kJetwayTitle, kB22FrontLatitude, kB22FrontLongitude, 340.0);
    ASSERT_EQ(StatusOf(Inform(Registration(id)), Kind::InformStatus), api_wire::kInformRegistered);

    api_wire::JetwayInformRequest again = Registration(id, 3);
    again.stand = {"EDDM", "gate b", 7};
    const auto answer = One(Inform(again), Kind::InformStatus);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status.status, api_wire::kInformRefused);
    EXPECT_EQ(answer->eventData, id * 10 + api_wire::kInformRefused);
    EXPECT_TRUE(program_.Log().Has(
        "ERROR VELK.FSLOOP : [API::INFORM] Jetway [" + std::to_string(id) + "] is registered already!"));
    SimObject* registered = Jetways().FindJetway(id);
    ASSERT_NE(registered, nullptr);
    EXPECT_EQ(registered->GetName(), ":EXT::KJFK::GATE_A::12::MX1");
    EXPECT_EQ(registered->GetRequestId(), kRequestIdMultiIndex1);
    EXPECT_EQ(Jetways().GetExternalJetwayCount(), 1u);
    EXPECT_EQ(Jetways().GetExternalStandIndex().count("EDDM:GATE_B"), 0u);
}

struct RefusedRegistration {
    const char* name;
    std::function<void(api_wire::JetwayInformRequest&)> change;
    uint32_t status;
    const char* logged;  // "%d" stands for the id
};

void PrintTo(const RefusedRegistration& c, std::ostream* os) { *os << c.name; }

class ApiRefusedRegistration : public ApiDay, public ::testing::WithParamInterface<RefusedRegistration> {};

TEST_P(ApiRefusedRegistration, IsAnsweredLoggedAndRegistersNothing)
{
    const RefusedRegistration& c = GetParam();
    StartAtB22();
    const DWORD id = CreateClientJetway(kJetwayTitle, kB22FrontLatitude, kB22FrontLongitude, 340.0);
    api_wire::JetwayInformRequest request = Registration(id);
    c.change(request);
    const auto answer = One(Inform(request), Kind::InformStatus);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status.jetwayId, request.jetwayId);
    EXPECT_EQ(answer->status.status, c.status);
    EXPECT_EQ(answer->eventData, request.jetwayId * 10 + c.status);
    std::string logged = c.logged;
    if (const size_t at = logged.find("%d"); at != std::string::npos) logged.replace(at, 2, std::to_string(id));
    EXPECT_TRUE(program_.Log().Has(logged)) << ::testing::PrintToString(program_.Log().Lines());
    EXPECT_EQ(Jetways().GetExternalJetwayCount(), 0u);
    EXPECT_EQ(Jetways().FindJetway(id), nullptr);
    EXPECT_TRUE(Jetways().GetExternalStandIndex().empty());
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr const char* kNoPosition = "ERROR VELK.FSLOOP : [API::INFORM] Jetway [%d] has no valid position!";

INSTANTIATE_TEST_SUITE_P(
    Sample, ApiRefusedRegistration,
    ::testing::Values(
        RefusedRegistration{"IdZero", [](auto& r) { r.jetwayId = 0; }, api_wire::kInformRefused,
                            "ERROR VELK.FSLOOP : [API::INFORM] A jetway without an object id cannot be registered!"},
        RefusedRegistration{"UnknownTitle", [](auto& r) { r.simTitle = "Some_Other_Jetway"; }, api_wire::kInformNoConfig,
                            "ERROR VELK.FSLOOP : [API::INFORM] No model folder for jetway title 'Some_Other_Jetway'!"},
        RefusedRegistration{"EmptyTitle", [](auto& r) { r.simTitle.clear(); }, api_wire::kInformNoConfig,
                            "ERROR VELK.FSLOOP : [API::INFORM] No model folder for jetway title ''!"},
        RefusedRegistration{"LatitudeNaN", [](auto& r) { r.latitude = kNaN; }, api_wire::kInformRefused, kNoPosition},
        RefusedRegistration{"LongitudeInfinite", [](auto& r) { r.longitude = -kInf; }, api_wire::kInformRefused,
                            kNoPosition},
        RefusedRegistration{"AltitudeInfinite", [](auto& r) { r.altitudeFeet = kInf; }, api_wire::kInformRefused,
                            kNoPosition},
        RefusedRegistration{"HeadingNaN", [](auto& r) { r.heading = kNaN; }, api_wire::kInformRefused, kNoPosition},
        RefusedRegistration{"LatitudeBeyondThePole", [](auto& r) { r.latitude = 90.5; }, api_wire::kInformRefused,
                            kNoPosition},
        RefusedRegistration{"LongitudeBeyondTheDateLine", [](auto& r) { r.longitude = -180.5; },
                            api_wire::kInformRefused, kNoPosition}),
    [](const auto& info) { return std::string(info.param.name); });

struct OddMultiIndex {
    const char* name;
    int32_t multiIndex;
    uint32_t requestId;
    bool logged;
};

void PrintTo(const OddMultiIndex& c, std::ostream* os) { *os << c.name; }

class ApiOddMultiIndex : public ApiDay, public ::testing::WithParamInterface<OddMultiIndex> {};

TEST_P(ApiOddMultiIndex, IsRegisteredWithTheRequestIdOfItsIndex)
{
    const OddMultiIndex& c = GetParam();
    StartAtB22();
    const DWORD id = CreateClientJetway(kJetwayTitle, kB22FrontLatitude, kB22FrontLongitude, 340.0);
    const auto answer = One(Inform(Registration(id, c.multiIndex)), Kind::InformStatus);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status.status, api_wire::kInformRegistered);
    const std::string line = "ERROR VELK.FSLOOP : [API::INFORM] VELK only supports up to 4 jetways per stand! Supplied MultiIndex=[" +
                             std::to_string(c.multiIndex) + "]";
    EXPECT_EQ(program_.Log().Has(line), c.logged) << ::testing::PrintToString(program_.Log().Lines());
    SimObject* registered = Jetways().FindJetway(id);
    ASSERT_NE(registered, nullptr);
    EXPECT_EQ(registered->GetRequestId(), c.requestId);
    EXPECT_EQ(registered->GetName(), ":EXT::KJFK::GATE_A::12::MX" + std::to_string(c.multiIndex));
}

INSTANTIATE_TEST_SUITE_P(Sample, ApiOddMultiIndex,
                         ::testing::Values(OddMultiIndex{"Zero", 0, 97, false}, OddMultiIndex{"Four", 4, 101, false},
                                           OddMultiIndex{"Five", 5, kRequestIdOtherMultiIndex, true},
                                           OddMultiIndex{"Seven", 7, kRequestIdOtherMultiIndex, true},
                                           OddMultiIndex{"Negative", -1, kRequestIdOtherMultiIndex, true},
                                           OddMultiIndex{"Huge", std::numeric_limits<int32_t>::max(),
                                                         kRequestIdOtherMultiIndex, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ApiDay, TheOtherInformModesAnswerWithTheirStatus)
{
    StartAtB22();
    const DWORD id = CreateClientJetway(kJetwayTitle, kB22FrontLatitude, kB22FrontLongitude, 340.0);

    // A client of another protocol version is still answered.
    api_wire::JetwayInformRequest oldClient = Registration(id);
    oldClient.version = 1;
    auto answer = One(Inform(oldClient), Kind::InformStatus);
    ASSERT_TRUE(answer);
    EXPECT_TRUE(program_.Log().Has("FATAL VELK.FSLOOP : [API::INFORM] API Version mismatch! External App uses V1, VELK uses V2"));
    EXPECT_EQ(answer->status.status, api_wire::kInformRegistered);
    EXPECT_EQ(answer->status.version, api_wire::kVersion);
    ASSERT_NE(Jetways().FindJetway(id), nullptr);

    // A second jetway of the client, at rest like the first.
    const DWORD rear = CreateClientJetway(kJetwayTitle, kB22RearLatitude, kB22RearLongitude, 340.0);
    api_wire::JetwayInformRequest rearRegistration = Registration(rear, 2);
    rearRegistration.latitude = kB22RearLatitude;
    rearRegistration.longitude = kB22RearLongitude;
    ASSERT_EQ(StatusOf(Inform(rearRegistration), Kind::InformStatus), api_wire::kInformRegistered);

    struct ModeCase {
        uint32_t mode;
        uint32_t status;
        bool registered;  // the client's jetways are still registered afterwards
    };
    for (const ModeCase& c : {ModeCase{0, api_wire::kInformProbed, true}, ModeCase{1, api_wire::kInformWasReset, false},
                              ModeCase{9, api_wire::kInformRefused, true}}) {
        SCOPED_TRACE(c.mode);
        if (!Jetways().FindJetway(id)) {
            ASSERT_EQ(StatusOf(Inform(Registration(id)), Kind::InformStatus), api_wire::kInformRegistered);
            ASSERT_EQ(StatusOf(Inform(rearRegistration), Kind::InformStatus), api_wire::kInformRegistered);
        }
        program_.Log().Clear();
        answer = One(Inform(c.mode, id), Kind::InformStatus);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status.status, c.status);
        EXPECT_EQ(answer->status.jetwayId, id);
        EXPECT_EQ(answer->eventData, id * 10 + c.status);
        EXPECT_EQ(program_.Log().Has("ERROR VELK.FSLOOP : [API::INFORM] Invalid API Inform Mode received [9]!"), c.mode == 9);
        EXPECT_FALSE(program_.Log().Has("API Version mismatch"));
        // The probe finds both objects in place and an unknown mode changes nothing; the reset ends every
        // registration, at rest as well as moving.
        EXPECT_EQ(Jetways().FindJetway(id) != nullptr, c.registered);
        EXPECT_EQ(Jetways().FindJetway(rear) != nullptr, c.registered);
        EXPECT_EQ(Jetways().GetExternalJetwayCount(), c.registered ? 2u : 0u);
        EXPECT_TRUE(c.registered || Jetways().GetExternalStandIndex().empty());
        // The probe's answers have come: however often a client probes, no probe is kept past its answer.
        EXPECT_TRUE(program::Flags().reachabilityProbes.empty());
    }

    // Removing an id that is not registered is no error.
    answer = One(Inform(api_wire::kInformRemove, kUnknownId), Kind::InformStatus);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status.status, api_wire::kInformRemoved);
    EXPECT_NE(Jetways().FindJetway(id), nullptr);
}

// The reachability check asks the simulator for each registered jetway's object; one the client has
// deleted is dropped with its parts, whether or not it was moving.
struct ReachabilityCheck {
    const char* name;
    std::function<void(ApiDay&, DWORD)> run;
};

void PrintTo(const ReachabilityCheck& c, std::ostream* os) { *os << c.name; }

class ApiReachabilityCheck : public ApiDay, public ::testing::WithParamInterface<ReachabilityCheck> {
public:
    void RunInform(DWORD id) { ASSERT_TRUE(One(Inform(api_wire::kInformProbe, id), Kind::InformStatus)); }
    void RunReloadAll()
    {
        FSProcess::ReloadAll(true);
        Serve(3000);
    }
};

TEST_P(ApiReachabilityCheck, DropsAJetwayAtRestWhoseObjectTheClientDeleted)
{
    StartAtB22();
    const DWORD gone = CreateClientJetway(kJetwayTitle, kB22FrontLatitude, kB22FrontLongitude, 340.0);
    const DWORD kept = CreateClientJetway(kJetwayTitle, kB22RearLatitude, kB22RearLongitude, 340.0);
    ASSERT_EQ(StatusOf(Inform(Registration(gone, 1)), Kind::InformStatus), api_wire::kInformRegistered);
    api_wire::JetwayInformRequest keptRegistration = Registration(kept, 2);
    keptRegistration.latitude = kB22RearLatitude;
    keptRegistration.longitude = kB22RearLongitude;
    ASSERT_EQ(StatusOf(Inform(keptRegistration), Kind::InformStatus), api_wire::kInformRegistered);
    ASSERT_NE(RegisteredJetway(gone), nullptr);
    ASSERT_FALSE(RegisteredJetway(gone)->IsMoving());

    ASSERT_EQ(SimConnect_AIRemoveObject(clientHandle_, gone, 7002), S_OK);
    Serve();
    GetParam().run(*this, gone);

    EXPECT_EQ(Jetways().FindJetway(gone), nullptr);
    EXPECT_NE(Jetways().FindJetway(kept), nullptr);
    EXPECT_EQ(Jetways().GetExternalJetwayCount(), 1u);
    // The kept jetway's object answered its probe, and the exception ended the other: no probe waits.
    EXPECT_TRUE(program::Flags().reachabilityProbes.empty());
    EXPECT_FALSE(program_.Log().Has("UNRECOGNIZED ID")) << ::testing::PrintToString(program_.Log().Lines());
}

INSTANTIATE_TEST_SUITE_P(
    Sample, ApiReachabilityCheck,
    ::testing::Values(ReachabilityCheck{"InformProbe", [](ApiDay& t, DWORD id) {
                                            static_cast<ApiReachabilityCheck&>(t).RunInform(id);
                                        }},
                      ReachabilityCheck{"ReloadAll", [](ApiDay& t, DWORD) {
                                            static_cast<ApiReachabilityCheck&>(t).RunReloadAll();
                                        }}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Shutdown ----

// orvane shuts down while a jetway a client registered plays its sound and the radio click is loaded and
// playing: each sound stops and gives its device objects back before the sound engine goes (and with it
// the simulation status that the sounds read; the sanitizer build reports any sound left to run on).
class ApiShutdown : public ApiDay {
protected:
    static constexpr const char* kClick = "RADIO_CLICK_LOOP";
    platform::ScopedWindow window_{"FS98MAIN"};  // the simulator's main window, which the engine binds to
    platform::ScopedRecordingDevice device_;
};

TEST_F(ApiShutdown, RegisteredJetwaySoundAndRadioClickAreReleasedBeforeTheSoundEngine)
{
    StartAtB22();
    SoundEngine* engine = program::Parts().soundEngine.get();
    ASSERT_NE(engine, nullptr);
    ASSERT_NE(engine->GetDevice(), nullptr);
    // The click as start-up loads it, then played.
    ASSERT_TRUE(engine->PreloadSound(kClick));
    SoundBuffer& click = program::RadioClick();
    click.SetParameters(kClick, true, 0, 0);
    click.SetWaveKey(kClick);
    click.InitAmbient(engine, true);
    click.Play();
    ASSERT_TRUE(click.IsPlaying());
    // The client's jetway, playing a sound of its own.
    const DWORD id = CreateClientJetway(kJetwayTitle, kB22FrontLatitude, kB22FrontLongitude, 340.0);
    ASSERT_EQ(StatusOf(Inform(Registration(id)), Kind::InformStatus), api_wire::kInformRegistered);
    ASSERT_NE(RegisteredJetway(id), nullptr);
    Jetway& jetway = *RegisteredJetway(id);
    jetway.GetSound().SetParameters(kClick, true, 0, 0);
    jetway.GetSound().SetWaveKey(kClick);
    jetway.GetSound().InitPositional(engine, 0.0, 0.0, 0.0);
    jetway.SetSoundEnabled(true);
    jetway.PlaySound();
    ASSERT_TRUE(jetway.GetSound().IsPlaying());
    program_.Run(1000);
    ASSERT_EQ(device_.BufferCount(), 2u);

    program::Parts().ReleaseAtShutdown();
    EXPECT_FALSE(click.IsCreated());
    EXPECT_FALSE(click.IsPlaying());
    EXPECT_EQ(device_.DevicesReleased(), 1);
    for (size_t i = 0; i < device_.BufferCount(); ++i) {
        SCOPED_TRACE(i);
        const platform::RecordedBuffer buffer = device_.Buffer(i);
        EXPECT_TRUE(buffer.released);
        EXPECT_FALSE(buffer.releasedAfterDevice);
        EXPECT_FALSE(buffer.playing);
    }
}

// ---- StandInform ----

TEST_F(ApiDay, StandInformSelectsAndDeselectsAStandForTheClient)
{
    StartAtB22();
    auto answer = One(StandInform(api_wire::kStandSelect, {"XVLK", "GATE_B", 22}), Kind::StandStatus);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status.status, api_wire::kStandSelected);
    EXPECT_EQ(answer->status.version, api_wire::kVersion);
    StandData selected = program::StandMenu().GetSelectedStand();
    EXPECT_TRUE(program::StandMenu().IsStandSelected());
    EXPECT_EQ(selected.GetStandKey(), "XVLK:GATE_B");
    EXPECT_EQ(selected.GetParkingNumber(), 22);
    EXPECT_TRUE(selected.IsSelectedByApi());

    // Another mode leaves the selection alone.
    answer = One(StandInform(7, {"XVLK", "GATE_B", 23}), Kind::StandStatus);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status.status, api_wire::kStandOther);
    selected = program::StandMenu().GetSelectedStand();
    EXPECT_EQ(selected.GetParkingNumber(), 22);
    EXPECT_TRUE(selected.IsSelectedByApi());

    answer = One(StandInform(api_wire::kStandDeselect, {}), Kind::StandStatus);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status.status, api_wire::kStandDeselected);
    EXPECT_FALSE(program::StandMenu().IsStandSelected());
    EXPECT_FALSE(program::StandMenu().GetSelectedStand().IsSelectedByApi());
}

// Only a stand that exists is selected: one whose key has that number among the placed jetways' stands,
// the stands of the jetways clients registered or the guidance displays' stands. Any other is answered 0 in
// both forms and changes nothing.
TEST_F(ApiDay, StandInformSelectsOnlyAStandThatExists)
{
    // A remote stand east of pier B with docking guidance and no jetway.
    program_.AddFile("c/ProgramData/Quorvath/VELK/xml/XVLK/XVLK_RemoteStand.xml",
                     R"(<?xml version="1.0" encoding="UTF-8"?>
<VELK>
  <Stand AfcadICAO="XVLK" AfcadGateName="GATE_C" AfcadParkingNumber="31">
    <SimObject Name="C31 VDGS">
      <Placement Lat="48.10045" Lon="11.50800" Alt="6#AGL" Hdg="0"/>
      <Model SimTitle="Quorvath_VELK_VDGS_Std" StaticSimTitle="Quorvath_VELK_VDGS_Static">
        <VDGS DistanceUnit="M" CaptureDistance="60" LateralOffset="0">
          <Stop Distance="42.0" AircraftTypes="A320"/>
        </VDGS>
      </Model>
    </SimObject>
  </Stand>
</VELK>
)");
    StartAtB22();
    // The client's jetway, registered at stand "gate a" 12 of KJFK.
    const DWORD registered = CreateClientJetway(kJetwayTitle, kB22FrontLatitude, kB22FrontLongitude, 340.0);
    ASSERT_EQ(StatusOf(Inform(Registration(registered)), Kind::InformStatus), api_wire::kInformRegistered);
    ASSERT_EQ(StatusOf(StandInform(api_wire::kStandSelect, {"XVLK", "GATE_B", 22}), Kind::StandStatus),
              api_wire::kStandSelected);
    struct Unknown {
        const char* what;
        api_wire::StandRef stand;
    };
    for (const Unknown& c : {Unknown{"unknown name", {"XVLK", "NO_SUCH_GATE", 999}},
                             Unknown{"known name, unknown number", {"XVLK", "GATE_B", 999}},
                             Unknown{"unknown airport", {"ZZZZ", "GATE_B", 23}}}) {
        for (const bool lite : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (lite ? ", lite form" : ""));
            program_.Log().Clear();
            if (lite) {
                const auto answer = One(StandInformLite(api_wire::kStandSelect, c.stand), Kind::LiteStatus);
                ASSERT_TRUE(answer);
                EXPECT_EQ(answer->lite.status, api_wire::kStandOther);
            } else {
                const auto answer = One(StandInform(api_wire::kStandSelect, c.stand), Kind::StandStatus);
                ASSERT_TRUE(answer);
                EXPECT_EQ(answer->status.status, api_wire::kStandOther);
            }
            const StandData selected = program::StandMenu().GetSelectedStand();
            EXPECT_EQ(selected.GetStandKey(), "XVLK:GATE_B");
            EXPECT_EQ(selected.GetParkingNumber(), 22);
            EXPECT_TRUE(selected.IsSelectedByApi());
            // Said once: the lite form's same line is a repeat, which the limiter counts instead of writing.
            if (!lite) {
                EXPECT_TRUE(program_.Log().Has("WARN VELK.FSLOOP : [API::STANDINFORM] No stand '" + c.stand.icao + ":" +
                                               c.stand.name + "' #" + std::to_string(c.stand.number) + ": nothing selected"))
                    << ::testing::PrintToString(program_.Log().Lines());
            }
        }
    }
    // A stand that exists is selected in both forms, whoever knows it.
    struct Known {
        const char* what;
        api_wire::StandRef stand;
    };
    for (const Known& c : {Known{"placed jetways", {"XVLK", "GATE_B", 23}},
                           Known{"a guidance display only", {"XVLK", "GATE_C", 31}},
                           Known{"a jetway the client registered", {"KJFK", "GATE_A", 12}}}) {
        for (const bool lite : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (lite ? ", lite form" : ""));
            ASSERT_EQ(StatusOf(StandInform(api_wire::kStandDeselect, {}), Kind::StandStatus), api_wire::kStandDeselected);
            ASSERT_FALSE(program::StandMenu().IsStandSelected());
            EXPECT_EQ(lite ? StatusOf(StandInformLite(api_wire::kStandSelect, c.stand), Kind::LiteStatus)
                           : StatusOf(StandInform(api_wire::kStandSelect, c.stand), Kind::StandStatus),
                      api_wire::kStandSelected);
            const StandData selected = program::StandMenu().GetSelectedStand();
            EXPECT_TRUE(program::StandMenu().IsStandSelected());
            EXPECT_EQ(selected.GetStandKey(), c.stand.icao + ":" + c.stand.name);
            EXPECT_EQ(selected.GetParkingNumber(), static_cast<int32_t>(c.stand.number));
        }
    }
}

TEST_F(ApiDay, TheLiteFormSelectsWithoutTheClientsMark)
{
    StartAtB22();
    auto answer = One(StandInformLite(api_wire::kStandSelect, {"XVLK", "GATE_B", 22}), Kind::LiteStatus);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->lite.status, api_wire::kStandSelected);
    EXPECT_EQ(answer->lite.mode, api_wire::kStandSelect);
    EXPECT_EQ(answer->lite.stand.icao, "XVLK");
    EXPECT_EQ(answer->lite.stand.name, "GATE_B");
    EXPECT_EQ(answer->lite.stand.number, 22u);
    EXPECT_EQ(answer->eventData, 0u);
    StandData selected = program::StandMenu().GetSelectedStand();
    EXPECT_EQ(selected.GetStandKey(), "XVLK:GATE_B");
    EXPECT_EQ(selected.GetParkingNumber(), 22);
    EXPECT_FALSE(selected.IsSelectedByApi());

    answer = One(StandInformLite(7, {"XVLK", "GATE_B", 23}), Kind::LiteStatus);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->lite.status, api_wire::kStandOther);
    EXPECT_EQ(answer->lite.stand.number, 23u);
    EXPECT_EQ(program::StandMenu().GetSelectedStand().GetParkingNumber(), 22);

    answer = One(StandInformLite(api_wire::kStandDeselect, {"XVLK", "GATE_B", 22}), Kind::LiteStatus);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->lite.status, api_wire::kStandDeselected);
    EXPECT_FALSE(program::StandMenu().IsStandSelected());
}

// ---- Hostile and careless records ----

struct HostileRecord {
    const char* name;
    const char* event;
    bool lite;
    bool written;  // false: the event alone, the area as it was made (zero)
    uint8_t fill;  // every byte of the record before the numbers are set
    std::function<void(Bytes&)> set;
    std::optional<Kind> answer;  // nothing when no answer is expected
    std::function<void(const Answer&)> check;
    std::vector<std::string> logged;
};

void PrintTo(const HostileRecord& c, std::ostream* os) { *os << c.name; }

class ApiHostileRecord : public ApiDay, public ::testing::WithParamInterface<HostileRecord> {};

TEST_P(ApiHostileRecord, IsHandledWithinItsFieldsAndTheNextRequestIsAnswered)
{
    const HostileRecord& c = GetParam();
    StartAtB22();
    Bytes record(c.lite ? api_wire::kLiteSize : api_wire::kRecordSize, c.fill);
    if (c.set) c.set(record);
    const std::vector<Answer> answers = Raw(c.event, c.written ? &record : nullptr, c.lite);
    if (c.answer) {
        const auto answer = One(answers, *c.answer);
        if (answer && c.check) c.check(*answer);
    } else {
        EXPECT_TRUE(answers.empty()) << Describe(answers);
    }
    for (const std::string& line : c.logged)
        EXPECT_TRUE(program_.Log().Has(line)) << line << "\n" << ::testing::PrintToString(program_.Log().Lines());
    EXPECT_TRUE(program_.AnsweredJobs().empty());
    EXPECT_EQ(Jetways().GetExternalJetwayCount(), 0u);
    ExpectXvlkMassAnswer();
}

constexpr uint32_t kAs = 0x41414141u;  // four 'A's read as a number
const std::string kAsText = std::to_string(static_cast<int>(kAs));

void Mode(Bytes& b, api_wire::Field f, uint32_t v) { PutU32(b, f.offset, v); }

// A registration whose texts fill their fields and run on into the next.
void FilledRegistration(Bytes& b)
{
    using namespace api_wire::in;
    Mode(b, kInformMode, api_wire::kInformRegister);
    PutU32(b, kInformJetway.offset, 5555);
    PutF64(b, kInformLatitude.offset, kB22FrontLatitude);
    PutF64(b, kInformLongitude.offset, kB22FrontLongitude);
    PutF64(b, kInformAltitude.offset, kXvlkAltitudeFeet);
    PutF64(b, kInformHeading.offset, 340.0);
    PutI32(b, kInformMultiIndex.offset, 1);
    PutU32(b, kInformVersion.offset, api_wire::kVersion);
}

const std::string kUnterminatedTitle(api_wire::in::kInformTitle.size, 'A');

INSTANTIATE_TEST_SUITE_P(
    In, ApiHostileRecord,
    ::testing::Values(
        // JetwayMassQuery
        HostileRecord{"MassQueryUnterminated", "VELK.JetwayMassQuery", false, true, 'A', nullptr, Kind::MassResponse,
                      [](const Answer& a) {
                          EXPECT_EQ(a.stands.icao, "AAAA");
                          EXPECT_TRUE(a.stands.entries.empty());
                          EXPECT_TRUE(a.guidanceStands.entries.empty());
                      },
                      {"WARN VELK.FSLOOP : [API::MASSQUERY] ICAO Code 'AAAAAAAA' has 8 letters! Only considering first 4..."}},
        HostileRecord{"MassQueryNothingWritten", "VELK.JetwayMassQuery", false, false, 0, nullptr, Kind::MassResponse,
                      [](const Answer& a) {
                          EXPECT_EQ(a.stands.icao, "");
                          EXPECT_TRUE(a.stands.entries.empty());
                          EXPECT_TRUE(a.guidanceStands.entries.empty());
                      },
                      {}},
        // JetwayQuery
        HostileRecord{"QueryUnterminated", "VELK.JetwayQuery", false, true, 'A', nullptr, Kind::JetwayResponse,
                      [](const Answer& a) {
                          EXPECT_EQ(a.jetways.count, 0u);
                          for (uint8_t byte : a.jetways.echo) ASSERT_EQ(byte, 'A');
                          EXPECT_EQ(api_client::QueriedStand(a.jetways).icao, "AAAAA");
                      },
                      {}},
        HostileRecord{"QueryAtNoNumberPosition", "VELK.JetwayQuery", false, true, 0,
                      [](Bytes& b) {
                          PutF64(b, api_wire::in::kQueryLatitude.offset, kNaN);
                          PutF64(b, api_wire::in::kQueryLongitude.offset, kInf);
                          PutF64(b, api_wire::in::kQueryAltitude.offset, kNaN);
                      },
                      Kind::JetwayResponse, [](const Answer& a) { EXPECT_EQ(a.jetways.count, 0u); }, {}},
        HostileRecord{"QueryNothingWritten", "VELK.JetwayQuery", false, false, 0, nullptr, Kind::JetwayResponse,
                      [](const Answer& a) { EXPECT_EQ(a.jetways.count, 0u); }, {}},
        // JetwayTrigger
        HostileRecord{"TriggerUnterminatedOwn", "VELK.JetwayTrigger", false, true, 'A', nullptr, std::nullopt, nullptr,
                      {"ERROR VELK.FSLOOP : [API::TRIGGER] Internal Jetway Instance not found! -> 'NULL'"}},
        HostileRecord{"TriggerUnterminatedActive", "VELK.JetwayTrigger", false, true, 'A',
                      [](Bytes& b) { Mode(b, api_wire::in::kTriggerOwn, 0); }, std::nullopt, nullptr,
                      {"ERROR VELK.FSLOOP : [API::TRIGGER] Could not find the requested Jetway with ID [" + kAsText + "]!"}},
        HostileRecord{"TriggerUnterminatedAi", "VELK.JetwayTrigger", false, true, 'A',
                      [](Bytes& b) { Mode(b, api_wire::in::kTriggerForm, api_wire::kTriggerAiForm); },
                      Kind::TriggerStatus,
                      [](const Answer& a) { EXPECT_EQ(a.eventData, kAs * 10u + api_wire::kTriggerGone); },
                      {"WARN VELK.FSLOOP : [API::AI_TRIGGER] Not able to find AI object [" + kAsText + "]!"}},
        HostileRecord{"TriggerIdZero", "VELK.JetwayTrigger", false, true, 0,
                      [](Bytes& b) { PutText(b, api_wire::in::kTriggerDoor, "1L"); }, std::nullopt, nullptr,
                      {"ERROR VELK.FSLOOP : [API::TRIGGER] Could not find the requested Jetway with ID [0]!"}},
        HostileRecord{"TriggerOwnIdZero", "VELK.JetwayTrigger", false, true, 0,
                      [](Bytes& b) { Mode(b, api_wire::in::kTriggerOwn, 1); }, std::nullopt, nullptr,
                      {"ERROR VELK.FSLOOP : [API::TRIGGER] Internal Jetway Instance not found! -> 'NULL'"}},
        HostileRecord{"TriggerNothingWritten", "VELK.JetwayTrigger", false, false, 0, nullptr, std::nullopt, nullptr,
                      {"ERROR VELK.FSLOOP : [API::TRIGGER] Could not find the requested Jetway with ID [0]!"}},
        // JetwayInform
        HostileRecord{"InformUnterminated", "VELK.JetwayInform", false, true, 'A', nullptr, Kind::InformStatus,
                      [](const Answer& a) {
                          EXPECT_EQ(a.status.jetwayId, kAs);
                          EXPECT_EQ(a.status.status, api_wire::kInformRefused);
                      },
                      {"FATAL VELK.FSLOOP : [API::INFORM] API Version mismatch! External App uses V" + kAsText + ", VELK uses V2",
                       "ERROR VELK.FSLOOP : [API::INFORM] Invalid API Inform Mode received [" + kAsText + "]!"}},
        HostileRecord{"InformRegistrationWithUnterminatedTexts", "VELK.JetwayInform", false, true, 'A',
                      FilledRegistration, Kind::InformStatus,
                      [](const Answer& a) {
                          EXPECT_EQ(a.status.jetwayId, 5555u);
                          EXPECT_EQ(a.status.status, api_wire::kInformNoConfig);
                      },
                      {"ERROR VELK.FSLOOP : [API::INFORM] No model folder for jetway title '" + kUnterminatedTitle + "'!"}},
        HostileRecord{"InformRegistrationIdZero", "VELK.JetwayInform", false, true, 'A',
                      [](Bytes& b) {
                          FilledRegistration(b);
                          PutU32(b, api_wire::in::kInformJetway.offset, 0);
                      },
                      Kind::InformStatus,
                      [](const Answer& a) { EXPECT_EQ(a.status.status, api_wire::kInformRefused); },
                      {"ERROR VELK.FSLOOP : [API::INFORM] A jetway without an object id cannot be registered!"}},
        HostileRecord{"InformRegistrationAtNoNumber", "VELK.JetwayInform", false, true, 'A',
                      [](Bytes& b) {
                          FilledRegistration(b);
                          PutF64(b, api_wire::in::kInformLatitude.offset, kNaN);
                          PutText(b, api_wire::in::kInformTitle, kJetwayTitle);
                      },
                      Kind::InformStatus,
                      [](const Answer& a) { EXPECT_EQ(a.status.status, api_wire::kInformRefused); },
                      {"ERROR VELK.FSLOOP : [API::INFORM] Jetway [5555] has no valid position!"}},
        HostileRecord{"InformNothingWritten", "VELK.JetwayInform", false, false, 0, nullptr, Kind::InformStatus,
                      [](const Answer& a) {
                          EXPECT_EQ(a.status.jetwayId, 0u);
                          EXPECT_EQ(a.status.status, api_wire::kInformProbed);
                          EXPECT_EQ(a.eventData, 0u);
                      },
                      {"FATAL VELK.FSLOOP : [API::INFORM] API Version mismatch! External App uses V0, VELK uses V2"}},
        // StandInform
        HostileRecord{"StandInformUnterminated", "VELK.StandInform", false, true, 'A', nullptr, Kind::StandStatus,
                      [](const Answer& a) {
                          EXPECT_EQ(a.status.status, api_wire::kStandOther);
                          EXPECT_FALSE(program::StandMenu().IsStandSelected());
                      },
                      {}},
        // No such stand: nothing is selected; the key is read within its fields.
        HostileRecord{"StandInformSelectUnterminated", "VELK.StandInform", false, true, 'A',
                      [](Bytes& b) { Mode(b, api_wire::in::kStandMode, api_wire::kStandSelect); }, Kind::StandStatus,
                      [](const Answer& a) {
                          EXPECT_EQ(a.status.status, api_wire::kStandOther);
                          EXPECT_FALSE(program::StandMenu().IsStandSelected());
                      },
                      {"WARN VELK.FSLOOP : [API::STANDINFORM] No stand 'AAAAA:" + std::string(19, 'A') + "' #" +
                       std::to_string(kAs) + ": nothing selected"}},
        HostileRecord{"StandInformNothingWritten", "VELK.StandInform", false, false, 0, nullptr, Kind::StandStatus,
                      [](const Answer& a) {
                          EXPECT_EQ(a.status.status, api_wire::kStandOther);
                          EXPECT_FALSE(program::StandMenu().IsStandSelected());
                      },
                      {"WARN VELK.FSLOOP : [API::STANDINFORM] No stand ':' #0: nothing selected"}}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Lite, ApiHostileRecord,
    ::testing::Values(
        HostileRecord{"Unterminated", "VELK.StandInform.Lite", true, true, 'A', nullptr, Kind::LiteStatus,
                      [](const Answer& a) {
                          EXPECT_EQ(a.lite.status, api_wire::kStandOther);
                          EXPECT_EQ(a.lite.mode, kAs);
                          // The echo is cut to its fields.
                          EXPECT_EQ(a.lite.stand.icao, "AAAA");
                          EXPECT_EQ(a.lite.stand.name, std::string(18, 'A'));
                          EXPECT_EQ(a.lite.stand.number, kAs);
                          EXPECT_FALSE(program::StandMenu().IsStandSelected());
                      },
                      {}},
        HostileRecord{"SelectUnterminated", "VELK.StandInform.Lite", true, true, 'A',
                      [](Bytes& b) { Mode(b, api_wire::lite::kMode, api_wire::kStandSelect); }, Kind::LiteStatus,
                      [](const Answer& a) {
                          EXPECT_EQ(a.lite.status, api_wire::kStandOther);
                          EXPECT_FALSE(program::StandMenu().IsStandSelected());
                      },
                      {"WARN VELK.FSLOOP : [API::STANDINFORM] No stand 'AAAAA:" + std::string(19, 'A') + "' #" +
                       std::to_string(kAs) + ": nothing selected"}},
        HostileRecord{"NothingWritten", "VELK.StandInform.Lite", true, false, 0, nullptr, Kind::LiteStatus,
                      [](const Answer& a) {
                          EXPECT_EQ(a.lite.status, api_wire::kStandOther);
                          EXPECT_EQ(a.lite.stand.icao, "");
                          EXPECT_FALSE(program::StandMenu().IsStandSelected());
                      },
                      {"WARN VELK.FSLOOP : [API::STANDINFORM] No stand ':' #0: nothing selected"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A client writing random records as fast as it can: each request is handled, and its lines go through
// the repeat limiter, so the log grows by a few hundred lines, not by one or more per request.
TEST_F(ApiDay, RandomRecordsLeaveFewLogLinesAndTheNextRequestIsAnswered)
{
    StartAtB22();
    using Handler = void (*)(const uint8_t*, size_t);
    const Handler handlers[] = {FSProcess::OnApiJetwayQuery, FSProcess::OnApiJetwayTrigger,
                                FSProcess::OnApiJetwayInform, FSProcess::OnApiStandInform,
                                FSProcess::OnApiMassQuery,    FSProcess::OnApiStandInformLite};
    std::mt19937 random(26);
    Bytes record(api_wire::kRecordSize);
    constexpr int kRecords = 20000;
    for (int i = 0; i < kRecords; ++i) {
        for (uint8_t& byte : record) byte = static_cast<uint8_t>(random());
        const size_t kind = i % std::size(handlers);
        handlers[kind](record.data(), handlers[kind] == FSProcess::OnApiStandInformLite ? api_wire::kLiteSize
                                                                                          : record.size());
        if (i % 1000 == 999) Serve(0);  // the answers the client is sent
    }
    // The window ends: the once-a-second tick after it writes what it counted.
    program_.Run(RepeatLimiter::kWindowMs + 1000);
    const std::vector<std::string> lines = program_.Log().Lines();
    EXPECT_LT(lines.size(), 1000u);
    EXPECT_GT(lines.size(), 0u);
    size_t counts = 0, leftOut = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].find(" lines left out: more than 256 different lines within 10 s") != std::string::npos) ++leftOut;
        const size_t at = lines[i].find(" ... repeated ");
        if (at == std::string::npos) continue;
        ++counts;
        // A count follows its own text, written before it.
        const auto begin = lines.begin(), end = lines.begin() + static_cast<std::ptrdiff_t>(i);
        EXPECT_NE(std::find(begin, end, lines[i].substr(0, at)), end) << lines[i];
    }
    EXPECT_GT(counts, 0u) << "the counts are told";
    EXPECT_EQ(leftOut, 1u) << "what found no room is said once";
    EXPECT_EQ(Jetways().GetExternalJetwayCount(), 0u);
    ExpectXvlkMassAnswer();
}

// A client floods the log with 1,000 different lines. Within the same window the program's own failures
// are written: a jetway without its jetway.cfg, and the simulator's refusal of the program's objects. After the window a refused
// StandInform and a new refused registration are written too, and one line says how many of the flood
// were left out.
TEST_F(ApiDay, AFloodOfPeerLinesSilencesNeitherTheProgramsFailuresNorTheNextWindow)
{
    StartAtB22();
    api_wire::Area record{};
    for (uint32_t id = 1; id <= 1000; ++id) {
        api_wire::JetwayTriggerRequest request;
        request.jetwayId = 5000000 + id;  // no jetway: "Could not find the requested Jetway"
        request.door = "1L";
        api_wire::EncodeJetwayTrigger(request, record);
        FSProcess::OnApiJetwayTrigger(record.data(), record.size());
    }
    EXPECT_EQ(program_.Log().Lines().size(), RepeatLimiter::kPeerRoom);
    // The static model of a stand's jetway has no jetway.cfg: the program's own line is written, its
    // repeat counted against its own text alone (the client's request line finds no room).
    const DWORD front = PlacedJetwayAt(kB22FrontLatitude, kB22FrontLongitude, false);
    Trigger(front, "1L", 0);
    Trigger(front, "1L", 0);
    const std::string noConfig = "WARN VELK.FSLOOP : [JETWAY CONTROL SYSTEM] No 'jetway.cfg' found. Unable to move Jetway...";
    // The line after it names the jetway, where its file placed it, and why.
    const std::string why = "WARN VELK.FSLOOP : [JETWAY CONTROL SYSTEM] Jetway SimObject 'B22 Jetway Front' "
                            "('C:\\ProgramData\\Quorvath\\VELK\\xml\\XVLK\\XVLK_PierB.xml' line 34) cannot be "
                            "moved: its static Model 'Quorvath_VELK_JetwayH_Static' is shown: its Model "
                            "'Quorvath_VELK_JetwayH', which moves, is shown while its stand is selected!";
    EXPECT_EQ(program_.Log().Lines().size(), RepeatLimiter::kPeerRoom + 2);
    const std::vector<std::string> lines = program_.Log().Lines();
    EXPECT_EQ(std::vector<std::string>(lines.end() - 2, lines.end()), (std::vector<std::string>{noConfig, why}));

    // The stand's jetways switch to the models that move, which the simulator refuses.
    program_.Sim().RefuseTitle(kJetwayTitle);
    One(StandInform(api_wire::kStandSelect, {"XVLK", "GATE_B", 22}), Kind::StandStatus);
    Serve(1000);
    const auto refusals = [&] {
        size_t n = 0;
        for (const std::string& line : program_.Log().Lines())
            n += line.rfind("ERROR VELK.FSLOOP : SimConnect EXCEPTION! Not able to create SimObject '", 0) == 0 &&
                 line.find("::" + std::string(kJetwayTitle) + "'") != std::string::npos;
        return n;
    };
    EXPECT_EQ(refusals(), 2u) << ::testing::PrintToString(program_.Log().Lines());

    // The next window.
    program_.Run(RepeatLimiter::kWindowMs + 1000);
    // The flood's two lines per request and the two requests for the front jetway.
    const std::string leftOut = "ERROR VELK.FSLOOP : [LOG] " + std::to_string(2000 + 2 - RepeatLimiter::kPeerRoom) +
                                " lines left out: more than 256 different lines within 10 s";
    EXPECT_TRUE(program_.Log().Has(leftOut)) << program_.Log().Lines().back();
    EXPECT_TRUE(program_.Log().Has(noConfig + " ... repeated 1 more time"));
    EXPECT_TRUE(program_.Log().Has(why + " ... repeated 1 more time"));
    One(StandInform(api_wire::kStandSelect, {"XVLK", "GATE_Q", 77}), Kind::StandStatus);
    EXPECT_TRUE(program_.Log().Has("WARN VELK.FSLOOP : [API::STANDINFORM] No stand 'XVLK:GATE_Q' #77: nothing selected"))
        << ::testing::PrintToString(program_.Log().Lines());
    const DWORD id = CreateClientJetway("Quorvath_VELK_JetwayH_Static", kB22FrontLatitude, kB22FrontLongitude, 340.0);
    api_wire::JetwayInformRequest registration = Registration(id);
    registration.simTitle = "Some_Other_Jetway";
    One(Inform(registration), Kind::InformStatus);
    EXPECT_TRUE(program_.Log().Has("ERROR VELK.FSLOOP : [API::INFORM] No model folder for jetway title 'Some_Other_Jetway'!"));
    size_t told = 0;
    for (const std::string& line : program_.Log().Lines()) told += line.find(" lines left out: ") != std::string::npos;
    EXPECT_EQ(told, 1u);
}

// ---- Capacity ----

TEST_F(ApiDay, TheMassAnswerStopsAtTheAreasCapacityAndSaysSo)
{
    StartAtB22();
    // 600 stands with one jetway each at an airport of their own.
    for (uint32_t number = 1; number <= 600; ++number) {
        SimObject& object = ownedJetways_.emplace_back();
        object.SetFeature(FeatureJetway);
        object.SetObjectId(900000 + number);
        object.SetName("XCAP:Jetway " + std::to_string(number));
        object.SetStandData("XCAP", "GATE_C", static_cast<int32_t>(number), "NONE", "0", false);
        Jetways().AddStandJetway(&object);
    }
    const auto answer = One(MassQuery("XCAP"), Kind::MassResponse);
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->stands.entries.size(), api_wire::kMaxMassEntries);
    const int32_t gateC = ParseStandCategory("GATE_C");
    for (size_t i = 0; i < answer->stands.entries.size(); ++i)
        ASSERT_EQ(answer->stands.entries[i], (api_wire::MassEntry{gateC, static_cast<int32_t>(i + 1), 1})) << i;
    EXPECT_TRUE(program_.Log().Has(
        "WARN VELK.FSLOOP : [API::MASSQUERY] 600 stands with jetways at 'XCAP': only the first 512 are answered!"))
        << ::testing::PrintToString(program_.Log().Lines());

    // Exactly as many as fit: no warning.
    program_.Log().Clear();
    for (size_t i = 512; i < ownedJetways_.size(); ++i) ownedJetways_[i].SetStandData("XCAQ", "GATE_C", 1, "NONE", "0", false);
    // Rebuilt from scratch: the stand list keys stand jetways by the stand they had when entered.
    Jetways().ResetAllJetways();
    for (size_t i = 0; i < 512; ++i) Jetways().AddStandJetway(&ownedJetways_[i]);
    const auto full = One(MassQuery("XCAP"), Kind::MassResponse);
    ASSERT_TRUE(full);
    EXPECT_EQ(full->stands.entries.size(), api_wire::kMaxMassEntries);
    EXPECT_FALSE(program_.Log().Has("[API::MASSQUERY]"));
}

}  // namespace

