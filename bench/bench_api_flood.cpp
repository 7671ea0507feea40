// The API's answers under a flood, as a client's author measures them: orvane on the sample machine beside
// `simhost --realtime` with brannet, the A320 parked at XVLK's B22. A well-behaved client asks for XVLK's
// stands again and again, one request at a time: first alone, then while a second client writes 20,000
// random records into the API areas, each with a request event (one in ten a removal naming one of B22's
// jetways), and then sends 5,000 of orvane's own client events with random data (the flood of the e2e test
// OrvaneHostileClients.AFloodOfRecordsAndEventsLeavesTheLogShortAndTheOtherClientServed, which checks that
// every request is answered; how fast is this benchmark's). The figures: the real time from a request to
// its answer, alone and under the flood.
#include "bench/ChildProcess.h"
#include "bench/GoalReport.h"

#include "examples/api_client/ApiClient.h"
#include "link/ApiCodec.h"
#include "platform/simconnect/SimConnect.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using bench::Start;
using bench::Stop;
using bench::TempRoot;
using bench::WaitFor;

const char* const kOrvane = VELK_ORVANE;
const char* const kSimhost = VELK_SIMHOST;
const char* const kBrannet = VELK_BRANNET;
const std::filesystem::path kSampleMachine = VELK_SAMPLE_MACHINE;
constexpr double kSlowestGoalMs = 1000.0;
constexpr int kAloneRequests = 200;
constexpr int kRecords = 20000;
constexpr int kEvents = 5000;
constexpr double kGuardSeconds = 60.0;  // a wait for what must come, not a pace

// The A320 parked at B22, engines off, brake set; the day runs until simhost is stopped and waits for orvane.
constexpr const char* kScenario =
    "<Scenario platform=\"P3Dv4\" frameRate=\"30\" duration=\"0\" waitClient=\"orvane\" waitTimeout=\"60\" "
    "groundElevation=\"1650\">\n"
    "  <Aircraft time=\"0.5\" title=\"Quorvath A320-214 Velkair\" "
    "file=\"C:\\Prepar3D v4\\SimObjects\\Airplanes\\Quorvath A320\\Quorvath_A320.air\" latitude=\"48.099968\" "
    "longitude=\"11.5046\" altitude=\"1660.2\" heading=\"0\"/>\n"
    "  <State time=\"0.5\" name=\"SIM ON GROUND\" unit=\"Bool\" value=\"1\"/>\n"
    "  <State time=\"0.5\" name=\"NUMBER OF ENGINES\" value=\"2\"/>\n"
    "  <State time=\"0.5\" name=\"BRAKE PARKING INDICATOR\" value=\"1\"/>\n"
    "  <State time=\"0.5\" name=\"LIGHT BEACON\" value=\"0\"/>\n"
    "  <Sim time=\"1\" action=\"start\"/>\n"
    "</Scenario>\n";

// An API client on a connection of its own.
class Connection {
public:
    explicit Connection(const char* name)
    {
        if (SimConnect_Open(&handle_, name, nullptr, 0, nullptr, 0) == S_OK)
            client_ = std::make_unique<api_client::ApiClient>(handle_);
    }
    ~Connection()
    {
        client_.reset();
        if (handle_) SimConnect_Close(handle_);
    }
    bool Register()
    {
        if (!client_ || !client_->Register()) return false;
        const double start = bench::WallSeconds();
        while (!client_->Registered() && bench::WallSeconds() - start < kGuardSeconds) Dispatch();
        return client_->Registered() && client_->MissingAreas().empty();
    }
    api_client::ApiClient& Client() { return *client_; }
    HANDLE Handle() const { return handle_; }
    void Dispatch()
    {
        SimConnect_CallDispatch(
            handle_,
            [](SIMCONNECT_RECV* message, DWORD size, void* context) {
                auto* self = static_cast<Connection*>(context);
                if (message->dwID == SIMCONNECT_RECV_ID_SYSTEM_STATE &&
                    reinterpret_cast<const SIMCONNECT_RECV_SYSTEM_STATE*>(message)->dwRequestID == kSyncRequest)
                    self->synced_ = true;
                self->client_->HandleMessage(message, size);
            },
            this);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Returns once the simulator has handled every call this connection made before (in their order).
    void Sync()
    {
        synced_ = false;
        if (SimConnect_RequestSystemState(handle_, kSyncRequest, "Sim") != S_OK) return;
        const double start = bench::WallSeconds();
        while (!synced_ && bench::WallSeconds() - start < kGuardSeconds) Dispatch();
    }
    // Drops what came before.
    void Forget()
    {
        Dispatch();
        api_client::Answer answer;
        while (client_->TakeAnswer(answer)) {
        }
        std::string error;
        while (client_->TakeError(error)) {
        }
    }
    // The first answer of the kind (for which mine holds, when given) within the guard.
    std::optional<api_client::Answer> Await(api_client::Answer::Kind kind, bool (*mine)(const api_client::Answer&))
    {
        const double start = bench::WallSeconds();
        api_client::Answer answer;
        while (bench::WallSeconds() - start < kGuardSeconds) {
            Dispatch();
            while (client_->TakeAnswer(answer))
                if (answer.kind == kind && (!mine || mine(answer))) return answer;
        }
        return std::nullopt;
    }

private:
    static constexpr DWORD kSyncRequest = 4711;
    HANDLE handle_ = nullptr;
    std::unique_ptr<api_client::ApiClient> client_;
    bool synced_ = false;
};

bool Xvlk(const api_client::Answer& answer) { return answer.stands.icao == "XVLK"; }

// One mass query of XVLK and the real milliseconds to its answer; in phase 2 only its own answer counts
// (in phase 1 a random record may have taken its request's place). -1 without an answer.
double TimedMassQuery(Connection& good, bool ownOnly, bool* xvlkListed = nullptr)
{
    good.Forget();
    const double sent = bench::WallSeconds();
    if (!good.Client().MassQuery({"XVLK"})) return -1.0;
    const auto answer = good.Await(api_client::Answer::Kind::MassResponse, ownOnly ? &Xvlk : nullptr);
    if (!answer) return -1.0;
    if (xvlkListed) *xvlkListed = Xvlk(*answer) && !answer->stands.entries.empty();
    return 1000.0 * (bench::WallSeconds() - sent);
}

// B22's jetway ids, once orvane has placed them.
std::vector<uint32_t> B22Ids(Connection& good)
{
    api_wire::JetwayQueryRequest query;
    query.stand = {"XVLK", "GATE_B", 22};
    query.latitude = 48.099968;
    query.longitude = 11.5046;
    query.altitudeFeet = 1660.2;
    good.Forget();
    if (!good.Client().JetwayQuery(query)) return {};
    const auto answer = good.Await(api_client::Answer::Kind::JetwayResponse, nullptr);
    std::vector<uint32_t> ids;
    for (uint32_t i = 0; answer && i < answer->jetways.count && i < api_wire::kSlots; ++i)
        ids.push_back(answer->jetways.ids[i]);
    return ids;
}

void SendRandomRecords(Connection& hostile, std::mt19937& random, const std::vector<uint32_t>& b22)
{
    static const char* const kRequests[] = {"VELK.JetwayQuery",  "VELK.JetwayTrigger",   "VELK.JetwayInform",
                                            "VELK.StandInform",  "VELK.JetwayMassQuery", "VELK.StandInform.Lite"};
    std::vector<uint8_t> record(api_wire::kRecordSize);
    for (int i = 0; i < kRecords; ++i) {
        if (i % 10 == 5 && !b22.empty()) {
            api_wire::JetwayInformRequest removal;
            removal.mode = api_wire::kInformRemove;
            removal.jetwayId = b22[static_cast<size_t>(i / 10) % b22.size()];
            hostile.Client().JetwayInform(removal);
            continue;
        }
        for (uint8_t& byte : record) byte = static_cast<uint8_t>(random());
        const char* event = kRequests[random() % std::size(kRequests)];
        if (std::string(event) == "VELK.StandInform.Lite") hostile.Client().WriteLiteArea(record.data(), api_wire::kLiteSize);
        else hostile.Client().WriteRequestArea(record.data(), record.size());
        hostile.Client().SendRequestEvent(event);
        if (i % 200 == 0) hostile.Forget();
    }
}

void SendEventStorm(HANDLE hostile, std::mt19937& random)
{
    static const char* const kNames[] = {"VELK.ShowMainMenu", "VELK.ShowSubMenu", "VELK.ShowJetwayMenu",
                                         "VELK.ShowJetwayMenuStandOps", "VELK.ShowStandsMenu", "VELK.ReloadAll",
                                         "VELK.JetwayAction.Done", "VELK.JetwayAction.Intermediate",
                                         "VELK.JetwayAction.DataReceived", "VELK.JetwayAction.ImmediateStop",
                                         "VELK.JetwayAction.AcftLVarsResponse"};
    constexpr DWORD kFirst = 500;
    for (DWORD i = 0; i < std::size(kNames); ++i) SimConnect_MapClientEventToSimEvent(hostile, kFirst + i, kNames[i]);
    for (int i = 0; i < kEvents; ++i)
        SimConnect_TransmitClientEvent(hostile, SIMCONNECT_OBJECT_ID_USER,
                                       kFirst + static_cast<DWORD>(random() % std::size(kNames)),
                                       static_cast<DWORD>(random()), SIMCONNECT_GROUP_PRIORITY_HIGHEST,
                                       SIMCONNECT_EVENT_FLAG_GROUPID_IS_PRIORITY);
}

double Percentile(std::vector<double> values, double share)
{
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const size_t at = std::min(values.size() - 1, static_cast<size_t>(share * static_cast<double>(values.size())));
    return values[at];
}

struct Figures {
    std::vector<double> alone;
    std::vector<double> flood;
    int ownDuringFlood = 0;
};

bool Measure(const TempRoot& root, Figures& figures)
{
    const std::filesystem::path scenario = root.Root() / "parked_at_b22.xml";
    std::ofstream(scenario) << kScenario;
    const std::filesystem::path simOutput = root.Root() / "simhost-output.txt";
    const pid_t sim = Start({kSimhost, "--realtime", "--scenario", scenario.string(), "--module", kBrannet,
                             "--machine-root", root.Root().string()},
                            simOutput);
    if (sim < 0 || !WaitFor(simOutput, "listening at", sim, kGuardSeconds)) {
        std::fprintf(stderr, "bench_api_flood: simhost did not start listening\n");
        Stop(sim, SIGTERM);
        return false;
    }
    const pid_t orvane = Start({kOrvane, "P3Dv4"}, root.Root() / "orvane-output.txt");
    bool ok = orvane > 0 && WaitFor(simOutput, "simulation started", sim, kGuardSeconds);
    std::optional<Connection> good;
    if (ok) {
        good.emplace("Well-behaved API client");
        ok = good->Register();
    }
    // Asked until orvane has placed the airport.
    bool listed = false;
    const double asking = bench::WallSeconds();
    while (ok && !listed && bench::WallSeconds() - asking < kGuardSeconds) ok = TimedMassQuery(*good, true, &listed) >= 0;
    ok = ok && listed;
    const std::vector<uint32_t> b22 = ok ? B22Ids(*good) : std::vector<uint32_t>{};
    for (int i = 0; ok && i < kAloneRequests; ++i) {
        const double ms = TimedMassQuery(*good, true);
        ok = ms >= 0;
        figures.alone.push_back(ms);
    }
    if (ok) {
        Connection hostile("Hostile client");
        ok = hostile.Register();
        std::atomic<int> phase{ok ? 0 : 3};
        std::thread flood([&hostile, &phase, &b22] {
            if (phase == 3) return;
            std::mt19937 random(26);
            phase = 1;
            SendRandomRecords(hostile, random, b22);
            hostile.Sync();
            phase = 2;
            SendEventStorm(hostile.Handle(), random);
            hostile.Sync();
            phase = 3;
        });
        while (ok && phase != 3) {
            const bool ownOnly = phase == 2;
            bool own = false;
            const double ms = TimedMassQuery(*good, ownOnly, &own);
            ok = ms >= 0;
            figures.flood.push_back(ms);
            figures.ownDuringFlood += own ? 1 : 0;
        }
        flood.join();
        if (!ok) std::fprintf(stderr, "bench_api_flood: a request was not answered within %.0f s\n", kGuardSeconds);
    } else {
        std::fprintf(stderr, "bench_api_flood: orvane did not answer with XVLK's stands\n");
    }
    good.reset();
    Stop(sim, SIGINT);
    Stop(orvane, SIGTERM);
    return ok;
}

}  // namespace

int main()
{
    Figures figures;
    {
        TempRoot root("api-flood", kSampleMachine);
        if (!Measure(root, figures)) return 1;
    }
    bench::GoalTable table("The API under a flood: a client's JetwayMassQuery of XVLK, one at a time, from "
                           "request to answer (real time; orvane beside simhost --realtime)");
    table.AtMost("slowest answer under the flood", Percentile(figures.flood, 1.0), kSlowestGoalMs, "ms", 0);
    table.Info("  95th percentile under the flood", Percentile(figures.flood, 0.95), "ms", 0);
    table.Info("  median under the flood", bench::Median(figures.flood), "ms", 1);
    table.Info("  requests under the flood", static_cast<double>(figures.flood.size()), "", 0);
    table.Info("  of them answered with XVLK's list", static_cast<double>(figures.ownDuringFlood), "", 0);
    table.Info("alone: median", bench::Median(figures.alone), "ms", 1);
    table.Info("alone: slowest", Percentile(figures.alone, 1.0), "ms", 0);
    table.Print();
    std::printf("bench_api_flood: %d of 1 goals met\n", 1 - table.NotMet());
    return 0;
}
