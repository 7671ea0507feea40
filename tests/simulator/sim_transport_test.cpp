// The client API itself, and the same conversation in one process and over the machine's socket.
#include "SimTestSupport.h"

#include "platform/simconnect/Transport.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

using namespace simtest;

namespace {

// With only an empty temporary machine root, nothing serves the client, so Open must fail and must
// also clear the handle it was given.
TEST(ClientTest, OpenFailsWhenNoSimulatorServes)
{
    TempMachineRoot root;
    // The handle starts non-null so the check below proves that a failed Open writes null into it.
    HANDLE h = reinterpret_cast<HANDLE>(1);
    EXPECT_TRUE(FAILED(SimConnect_Open(&h, "Orvane VELK", nullptr, 0, nullptr, 0)));
    EXPECT_EQ(h, nullptr);
}

TEST(ClientTest, WrongArgumentsFailAtOnceAndSendNothing)
{
    simulator::Simulator sim;
    sim.ServeInProcess();
    HANDLE h = OpenClient("A");
    // The packet count is taken before the bad calls, and an equal count afterwards shows that
    // none of them reached the simulator.
    const DWORD before = LastPacket(h);
    const std::string longName(300, 'x');
    double value = 0;
    // Each call has exactly one bad argument: a 300-character name, a null name, an out-of-range
    // data type or period, a null data pointer, a zero or oversized client-data size, a zero unit
    // size, null text, an unknown input-group state, or an empty state name.
    const HRESULT results[] = {
        SimConnect_MapClientEventToSimEvent(h, 1, longName.c_str()),
        SimConnect_SubscribeToSystemEvent(h, 1, nullptr),
        SimConnect_AddToDataDefinition(h, 1, nullptr, "Feet"),
        SimConnect_AddToDataDefinition(h, 1, "PLANE ALTITUDE", "Feet", static_cast<SIMCONNECT_DATATYPE>(99)),
        SimConnect_SetDataOnSimObject(h, 1, 0, 0, 0, 8, nullptr),
        SimConnect_CreateClientData(h, 1, 0, 0),
        SimConnect_CreateClientData(h, 1, SIMCONNECT_CLIENTDATA_MAX_SIZE + 1, 0),
        SimConnect_SetClientData(h, 1, 1, 0, 0, SIMCONNECT_CLIENTDATA_MAX_SIZE + 1, &value),
        SimConnect_AddToClientDataDefinition(h, 1, 0, 0),
        SimConnect_RequestDataOnSimObject(h, 1, 1, 0, static_cast<SIMCONNECT_PERIOD>(9)),
        SimConnect_Text(h, SIMCONNECT_TEXT_TYPE_PRINT_WHITE, 1, 0, 16, nullptr),
        SimConnect_SetInputGroupState(h, 0, 7),
        SimConnect_RequestSystemState(h, 1, ""),
    };
    // Streaming the index makes a failure name which entry of the array returned something other
    // than E_INVALIDARG.
    for (size_t i = 0; i < std::size(results); ++i) EXPECT_EQ(results[i], E_INVALIDARG) << i;
    EXPECT_EQ(LastPacket(h), before);
    EXPECT_TRUE(Drain(h).empty());

    // Closed and unknown handles.
    EXPECT_EQ(SimConnect_Close(h), S_OK);
    // After the first Close the handle is no longer known, so closing it again and using it again
    // are argument errors rather than transport failures.
    EXPECT_EQ(SimConnect_Close(h), E_INVALIDARG);
    EXPECT_EQ(SimConnect_MapClientEventToSimEvent(h, 1, "X"), E_INVALIDARG);
    // 12345 was never handed out by Open, so dispatch rejects it as an unknown handle.
    EXPECT_EQ(SimConnect_CallDispatch(reinterpret_cast<HANDLE>(12345), Collect, nullptr), E_INVALIDARG);
}

// GetNextDispatch returns the queued messages one per call, in order: first the OPEN reply, then
// the event subscribed to.
TEST(ClientTest, GetNextDispatchHandsOutOneMessageAtATime)
{
    simulator::Simulator sim;
    sim.ServeInProcess();
    HANDLE h = nullptr;
    ASSERT_EQ(SimConnect_Open(&h, "A", nullptr, 0, nullptr, 0), S_OK);
    ASSERT_EQ(SimConnect_SubscribeToSystemEvent(h, 3, "Sound"), S_OK);
    // Changing the sound state fires the "Sound" system event, which reaches the client under its
    // own id 3.
    sim.SetSound(false);
    SIMCONNECT_RECV* data = nullptr;
    DWORD size = 0;
    ASSERT_EQ(SimConnect_GetNextDispatch(h, &data, &size), S_OK);
    EXPECT_EQ(data->dwID, static_cast<DWORD>(SIMCONNECT_RECV_ID_OPEN));
    EXPECT_EQ(size, sizeof(SIMCONNECT_RECV_OPEN));
    EXPECT_STREQ(static_cast<SIMCONNECT_RECV_OPEN*>(data)->szApplicationName, "Prepar3D");
    ASSERT_EQ(SimConnect_GetNextDispatch(h, &data, &size), S_OK);
    EXPECT_EQ(static_cast<SIMCONNECT_RECV_EVENT*>(data)->uEventID, 3u);
    // With both messages taken, E_FAIL here means the queue is empty, not that the connection
    // broke.
    EXPECT_EQ(SimConnect_GetNextDispatch(h, &data, &size), E_FAIL);
    SimConnect_Close(h);
}

// The simulator is held in a unique_ptr so that reset can destroy it while the client handle is
// still open.
TEST(ClientTest, ASimulatorThatGoesAwaySaysQuitOnceAndCallsFailAfterwards)
{
    TempMachineRoot root;
    auto sim = std::make_unique<simulator::Simulator>();
    std::string error;
    ASSERT_TRUE(sim->Listen(&error)) << error;
    HANDLE h = OpenClient("Orvane VELK");
    EXPECT_EQ(sim->Clients(), std::vector<std::string>{"Orvane VELK"});
    // Destroying the simulator ends the connection; the client then finds exactly one QUIT
    // message.
    sim.reset();
    auto messages = Drain(h);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(Kind(messages[0]), static_cast<DWORD>(SIMCONNECT_RECV_ID_QUIT));
    // After QUIT the handle is still known but dead, so calls return E_FAIL, not E_INVALIDARG.
    EXPECT_EQ(SimConnect_MapClientEventToSimEvent(h, 1, "X"), E_FAIL);
    std::vector<Message> none;
    EXPECT_EQ(SimConnect_CallDispatch(h, Collect, &none), E_FAIL);
    EXPECT_TRUE(none.empty());
    SimConnect_Close(h);
}

// The simulator lists its clients by name, and Close removes only the one that closed.
TEST(ClientTest, ClosedClientIsForgottenBySimulator)
{
    TempMachineRoot root;
    simulator::Simulator sim;
    ASSERT_TRUE(sim.Listen());
    HANDLE a = OpenClient("A");
    HANDLE b = OpenClient("B");
    EXPECT_EQ(sim.Clients().size(), 2u);
    SimConnect_Close(a);
    EXPECT_EQ(sim.Clients(), std::vector<std::string>{"B"});
    SimConnect_Close(b);
}

// One conversation between a program and a module; returns what each of them received.
std::pair<std::vector<std::string>, std::vector<std::string>> Converse()
{
    // Both clients name the same events and client-data area but choose different ids, so each
    // message below shows the ids and group of the client that receives it.
    HANDLE program = OpenClient("Orvane VELK");
    HANDLE module = OpenClient("brannet");
    // The module's registrations.
    SimConnect_MapClientEventToSimEvent(module, 242424, "VELK.JetwayAction.Start");
    SimConnect_MapClientEventToSimEvent(module, 242425, "VELK.JetwayAction.DataReceived");
    SimConnect_AddClientEventToNotificationGroup(module, 242424, 242424, TRUE);
    SimConnect_AddClientEventToNotificationGroup(module, 242424, 242425, FALSE);
    SimConnect_SetNotificationGroupPriority(module, 242424, 10000000);
    SimConnect_MapClientDataNameToID(module, "VELK.JetwayData.In.1", 242432);
    SimConnect_CreateClientData(module, 242432, 5600, 0);
    SimConnect_AddToClientDataDefinition(module, 1, SIMCONNECT_CLIENTDATAOFFSET_AUTO, 5600);
    // The program's registrations.
    SimConnect_MapClientEventToSimEvent(program, 36, "VELK.JetwayAction.Start");
    SimConnect_MapClientEventToSimEvent(program, 63, "VELK.JetwayAction.DataReceived");
    SimConnect_AddClientEventToNotificationGroup(program, 4, 36, FALSE);
    SimConnect_AddClientEventToNotificationGroup(program, 4, 63, TRUE);
    SimConnect_SetNotificationGroupPriority(program, 4, 10000000);
    SimConnect_MapClientDataNameToID(program, "VELK.JetwayData.In.1", 24);
    SimConnect_AddToClientDataDefinition(program, 21, SIMCONNECT_CLIENTDATAOFFSET_AUTO, 5600);

    // A job goes out, the module reads it and answers.
    std::vector<uint8_t> record(5600, 0);
    // Two non-zero bytes deep inside the record make the comparison at the module's end check the
    // contents, not only the size.
    record[4672] = 0xD2;
    record[4673] = 0x04;
    SimConnect_SetClientData(program, 24, 21, 0, 0, 5600, record.data());
    // The program sends Start with data 12341; it arrives at the program as "event g4 e36" and at
    // the module as "event g242424 e242424", each in its own ids.
    SimConnect_TransmitClientEvent(program, 0, 36, 12341, 1, SIMCONNECT_EVENT_FLAG_GROUPID_IS_PRIORITY);
    std::vector<std::string> moduleSaw, programSaw;
    for (const Message& m : Drain(module)) {
        // Descriptions are cut to 60 characters so that a client-data message, which carries the
        // whole record, stays short enough to compare.
        moduleSaw.push_back(Describe(m).substr(0, 60));
        // The module answers Start by asking once for the client data the program has just
        // written.
        if (Kind(m) == SIMCONNECT_RECV_ID_EVENT && As<SIMCONNECT_RECV_EVENT>(m).uEventID == 242424)
            SimConnect_RequestClientData(module, 242432, 242424, 1, SIMCONNECT_CLIENT_DATA_PERIOD_ONCE);
    }
    // A second drain is needed because the client-data message exists only after the request made
    // in the loop above.
    for (const Message& m : Drain(module)) {
        moduleSaw.push_back(Describe(m).substr(0, 60));
        if (Kind(m) == SIMCONNECT_RECV_ID_CLIENT_DATA) {
            EXPECT_EQ(Record(m), record);
            // The module's acknowledgement carries 1234 and reaches the program as "event g4 e63
            // d1234".
            SimConnect_TransmitClientEvent(module, 0, 242425, 1234, 1, SIMCONNECT_EVENT_FLAG_GROUPID_IS_PRIORITY);
        }
    }
    // An error on the way.
    SimConnect_RequestClientData(program, 99, 89, 21);
    for (const Message& m : Drain(program)) programSaw.push_back(Describe(m));
    for (const Message& m : Drain(module)) moduleSaw.push_back(Describe(m));
    SimConnect_Close(program);
    SimConnect_Close(module);
    return {programSaw, moduleSaw};
}

// The same conversation runs once in process and once over the socket, each with its own simulator
// that is destroyed before the next starts; only the socket run needs a machine root.
TEST(TransportTest, InProcessAndSocketConversationsAreAlike)
{
    std::pair<std::vector<std::string>, std::vector<std::string>> inProcess, overSocket;
    {
        simulator::Simulator sim;
        sim.ServeInProcess();
        inProcess = Converse();
    }
    {
        TempMachineRoot root;
        simulator::Simulator sim;
        std::string error;
        ASSERT_TRUE(sim.Listen(&error)) << error;
        overSocket = Converse();
    }
    const std::vector<std::string> expectedProgram = {"event g4 e36 d12341", "event g4 e63 d1234",
                                                      "exception 3 send 11 index 1"};
    EXPECT_EQ(inProcess.first, expectedProgram);
    // Only the module's first and third messages are checked word for word; the second, the
    // truncated client-data description, is covered by the whole comparison at the end.
    ASSERT_EQ(inProcess.second.size(), 3u);
    EXPECT_EQ(inProcess.second[0], "event g242424 e242424 d12341");
    EXPECT_EQ(inProcess.second[2], "event g242424 e242425 d1234");
    EXPECT_EQ(inProcess, overSocket);
}

// SimConnect_Open says only E_FAIL; the transport keeps what the socket said, which the program tells its
// user: no socket file, nothing listening on the file, a refusal (injected: a test runs as root), or a
// connection made (which forgets the failure before it).
TEST(TransportTest, AFailedConnectionKeepsTheCauseTheSocketGave)
{
    namespace sc = platform::simconnect;
    // With no simulator there is no socket file, so the connection fails with ENOENT.
    TempMachineRoot root;
    HANDLE h = nullptr;
    EXPECT_EQ(SimConnect_Open(&h, "Orvane VELK", nullptr, 0, nullptr, 0), E_FAIL);
    EXPECT_EQ(sc::LastConnectError(), ENOENT);

    // A socket file that nobody listens on, as a simulator that died leaves it.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = sc::SocketPath().string();
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    EXPECT_EQ(SimConnect_Open(&h, "Orvane VELK", nullptr, 0, nullptr, 0), E_FAIL);
    EXPECT_EQ(sc::LastConnectError(), ECONNREFUSED);
    ::close(fd);
    // The stale socket file is removed so that the simulator below starts with none at its path.
    std::filesystem::remove(path);

    simulator::Simulator sim;
    std::string error;
    ASSERT_TRUE(sim.Listen(&error)) << error;
    // The injected error makes Open fail although a simulator now listens.
    sc::InjectConnectError(EACCES);
    EXPECT_EQ(SimConnect_Open(&h, "Orvane VELK", nullptr, 0, nullptr, 0), E_FAIL);
    EXPECT_EQ(sc::LastConnectError(), EACCES);
    sc::InjectConnectError(0);
    h = OpenClient("Orvane VELK");
    // A successful connection resets the recorded error to 0.
    EXPECT_EQ(sc::LastConnectError(), 0);
    SimConnect_Close(h);
}

// A machine root that VELK_MACHINE_ROOT names and that does not exist gets no socket: the simulator does
// not make it (a mistyped name must not become an empty machine) and says which root is missing.
TEST(TransportTest, NoSocketInANamedMachineRootThatDoesNotExist)
{
    TempMachineRoot scratch;
    const std::filesystem::path root = scratch.Root() / "mistyped";
    ::setenv("VELK_MACHINE_ROOT", root.c_str(), 1);
    simulator::Simulator sim;
    std::string error;
    // The named root does not exist, so Listen fails with an error that names both the socket path
    // and the missing root.
    EXPECT_FALSE(sim.Listen(&error));
    EXPECT_EQ(error, "cannot listen at " + (root / "simconnect.sock").string() + ": the machine root " +
                         root.string() + " does not exist");
    // Listen must not have created the mistyped root.
    EXPECT_FALSE(std::filesystem::exists(root));
    ::setenv("VELK_MACHINE_ROOT", scratch.Path().c_str(), 1);  // the scratch root puts its own value back
}

TEST(TransportTest, SecondSimulatorCannotTakeALiveSocket)
{
    TempMachineRoot root;
    simulator::Simulator first, second;
    ASSERT_TRUE(first.Listen());
    std::string error;
    // While the first simulator listens, the second finds the socket live and refuses to take it.
    EXPECT_FALSE(second.Listen(&error));
    EXPECT_NE(error.find("already listens"), std::string::npos);
}

}  // namespace

namespace {

// A raw connection to the simulator's socket, speaking the frames of the protocol.
class RawSocketClient {
public:
    // Connecting happens in the constructor; a failure is only recorded in connected_, and the
    // descriptor is closed by the destructor either way.
    RawSocketClient()
    {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = platform::simconnect::SocketPath().string();
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    }
    ~RawSocketClient() { ::close(fd_); }

    bool Connected() const { return connected_; }
    bool Send(const platform::simconnect::Bytes& request) { return platform::simconnect::WriteFrame(fd_, request); }
    // True when a frame can be read now, without waiting.
    bool Readable() const
    {
        // A zero timeout makes poll return at once, and a result of 1 means the one descriptor has
        // data.
        pollfd p{fd_, POLLIN, 0};
        return ::poll(&p, 1, 0) == 1;
    }
    // The kind of the next frame ("reply" or the message's SIMCONNECT_RECV_ID), read whole.
    std::string Next()
    {
        platform::simconnect::Bytes frame;
        // A failed read or an empty frame is reported as "none" instead of being indexed.
        if (!platform::simconnect::ReadFrame(fd_, frame) || frame.empty()) return "none";
        if (frame[0] == static_cast<uint8_t>(platform::simconnect::FrameKind::Reply)) return "reply";
        // Frames under 13 bytes are reported as short, so frame[9] is always within bounds.
        if (frame.size() < 13) return "short message";
        return "message " + std::to_string(frame[9]);
    }

private:
    int fd_ = -1;
    bool connected_ = false;
};

// Builds a request frame: the request kind, the packet number, and, only when text is given,
// subscription id 1 followed by the text.
platform::simconnect::Bytes Request(platform::simconnect::RequestKind kind, DWORD packet,
                                    const std::string& text = std::string())
{
    platform::simconnect::Writer w;
    w.U32(static_cast<uint32_t>(kind));
    w.U32(packet);
    if (!text.empty()) {
        w.U32(1);  // subscription id
        w.Text(text);
    }
    return w.Take();
}

}  // namespace

TEST(TransportTest, TheSimulatorSendsMessagesOverTheSocketWithoutBeingAsked)
{
    TempMachineRoot root;
    simulator::Simulator sim;
    std::string error;
    ASSERT_TRUE(sim.Listen(&error)) << error;
    RawSocketClient client;
    ASSERT_TRUE(client.Connected());

    // The Open request is built by hand: kind, packet number 1, and the client name.
    platform::simconnect::Writer open;
    open.U32(static_cast<uint32_t>(platform::simconnect::RequestKind::Open));
    open.U32(1);
    open.Text("raw");
    ASSERT_TRUE(client.Send(open.Take()));
    // The messages a request causes come before its reply.
    EXPECT_EQ(client.Next(), "message " + std::to_string(SIMCONNECT_RECV_ID_OPEN));
    EXPECT_EQ(client.Next(), "reply");
    ASSERT_TRUE(client.Send(Request(platform::simconnect::RequestKind::SubscribeSystemEvent, 2, "Frame")));
    EXPECT_EQ(client.Next(), "reply");
    // Nothing beyond the reply was queued, so the socket has nothing to read.
    EXPECT_FALSE(client.Readable());

    // A frame is in the socket once the simulator has run it: no request asks for it.
    sim.RunFrames(1);
    ASSERT_TRUE(client.Readable());
    EXPECT_EQ(client.Next(), "message " + std::to_string(SIMCONNECT_RECV_ID_EVENT_FRAME));
    EXPECT_FALSE(client.Readable());
}

TEST(TransportTest, ASocketClientCountsAsHandledOnceItFoundNothingLeftAndStaysSoWhileIdle)
{
    TempMachineRoot root;
    simulator::Simulator sim;
    std::string error;
    ASSERT_TRUE(sim.Listen(&error)) << error;
    HANDLE h = OpenClient("Orvane VELK");
    ASSERT_EQ(SimConnect_SubscribeToSystemEvent(h, 1, "Frame"), S_OK);
    using Wait = simulator::Simulator::SocketWait;
    // A zero duration makes each wait check the current state once instead of blocking.
    constexpr std::chrono::milliseconds kNow{0};
    Drain(h);
    // The first drain takes the queued messages; only the second, which finds nothing, makes the
    // client count as handled.
    Drain(h);
    ASSERT_TRUE(sim.WaitForSocketClients(kNow, Wait::Handled));
    // Idle dispatches change nothing: the client stays handled until a message comes.
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(Drain(h).empty());
    EXPECT_TRUE(sim.WaitForSocketClients(kNow, Wait::Handled));
    sim.RunFrames(2);
    // New frames are waiting, so the client has not fetched them yet.
    EXPECT_FALSE(sim.WaitForSocketClients(kNow, Wait::Fetched));
    EXPECT_EQ(Drain(h).size(), 2u);
    EXPECT_TRUE(sim.WaitForSocketClients(kNow, Wait::Fetched));
    // Fetching the messages is not enough to count as handled; that needs another dispatch that
    // finds nothing left, which the next lines perform.
    EXPECT_FALSE(sim.WaitForSocketClients(kNow, Wait::Handled));
    EXPECT_TRUE(Drain(h).empty());
    EXPECT_TRUE(sim.WaitForSocketClients(kNow, Wait::Handled));
    SimConnect_Close(h);
}
