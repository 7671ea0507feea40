// Data definitions and requests, objects, client data, texts and menus.
#include "SimTestSupport.h"

#include <array>
#include <cmath>
#include <cstring>
#include <limits>

using namespace simtest;

namespace {

// Each test gets its own simulator and two connected clients named A and B. These names come back
// as the owner of created objects, as the client of printed texts and as the writer named on
// timeline lines.
class DataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The in-process server is started before either client is opened. Both clients are closed
        // in TearDown while sim still exists, because members are destroyed only after TearDown
        // returns.
        sim.ServeInProcess();
        a = OpenClient("A");
        b = OpenClient("B");
    }
    void TearDown() override
    {
        // A test that closes a client itself sets that handle to nullptr before TearDown runs, as
        // the removal test does with a.
        SimConnect_Close(a);
        SimConnect_Close(b);
    }

    simulator::Simulator sim;
    HANDLE a = nullptr;
    HANDLE b = nullptr;
};

// Keeps only the object-data answers, in the order they arrived, so a test can count them by
// request id and skip the other message kinds in the same batch.
std::vector<SIMCONNECT_RECV_SIMOBJECT_DATA> DataOf(const std::vector<Message>& messages)
{
    return OfKind<SIMCONNECT_RECV_SIMOBJECT_DATA>(messages, SIMCONNECT_RECV_ID_SIMOBJECT_DATA);
}

TEST_F(DataTest, UserAircraftRecordInTheDefinitionsUnitsAndTypes)
{
    // The last argument, 90 degrees, is the heading that the third field reads back in radians as
    // π/2. Latitude 47.5 and altitude 1400 come back unchanged in their own units.
    sim.SetUserPosition(47.5, 8.5, 1400, 2, 0, 90);
    ASSERT_EQ(SimConnect_AddToDataDefinition(a, 0, "Plane Latitude", "degrees"), S_OK);
    ASSERT_EQ(SimConnect_AddToDataDefinition(a, 0, "PLANE ALTITUDE", "Feet"), S_OK);
    ASSERT_EQ(SimConnect_AddToDataDefinition(a, 0, "PLANE HEADING DEGREES TRUE", "Radians"), S_OK);
    // The same variable may appear twice in one definition. Here altitude is read again in metres
    // as a 4-byte integer, so the record is 8 + 8 + 8 + 4 = 28 bytes, with no padding.
    ASSERT_EQ(SimConnect_AddToDataDefinition(a, 0, "PLANE ALTITUDE", "Meters", SIMCONNECT_DATATYPE_INT32), S_OK);
    // Period ONCE needs no virtual time to pass: the next Drain already holds exactly one answer.
    ASSERT_EQ(SimConnect_RequestDataOnSimObject(a, 72, 0, SIMCONNECT_OBJECT_ID_USER, SIMCONNECT_PERIOD_ONCE), S_OK);
    auto messages = Drain(a);
    auto data = DataOf(messages);
    ASSERT_EQ(data.size(), 1u);
    EXPECT_EQ(data[0].dwRequestID, 72u);
    EXPECT_EQ(data[0].dwObjectID, sim.UserAircraftId());
    EXPECT_EQ(data[0].dwDefineCount, 4u);
    // The record is taken from the first message, which relies on the data answer being the only
    // message in this batch.
    auto record = Record(messages[0]);
    ASSERT_EQ(record.size(), 28u);
    EXPECT_DOUBLE_EQ(DoubleAt(record, 0), 47.5);
    EXPECT_DOUBLE_EQ(DoubleAt(record, 8), 1400);
    EXPECT_NEAR(DoubleAt(record, 16), M_PI / 2, 1e-12);
    int32_t metres = 0;
    std::memcpy(&metres, record.data() + 24, 4);
    // Worked: 1400 ft × 0.3048 = 426.72 m, and the INT32 field holds 426, so the conversion to an
    // integer drops the fraction instead of rounding to 427.
    EXPECT_EQ(metres, 426);  // 1400 ft
}

TEST_F(DataTest, PeriodsRunOnTheVirtualClock)
{
    ASSERT_EQ(SimConnect_AddToDataDefinition(a, 2, "SIM DISABLED", "Number"), S_OK);
    // At 10 frames a second, every 100 ms of virtual time is one frame, and the counts below rely
    // on that.
    sim.SetFrameRate(10);
    // Every visual frame with interval 1: every second frame.
    ASSERT_EQ(SimConnect_RequestDataOnSimObject(a, 66, 2, 0, SIMCONNECT_PERIOD_VISUAL_FRAME, 0, 0, 1), S_OK);
    // Every second, only when changed.
    ASSERT_EQ(SimConnect_RequestDataOnSimObject(a, 73, 2, 0, SIMCONNECT_PERIOD_SECOND,
                                                SIMCONNECT_DATA_REQUEST_FLAG_CHANGED),
              S_OK);
    // Every frame, three times at most.
    ASSERT_EQ(SimConnect_RequestDataOnSimObject(a, 74, 2, 0, SIMCONNECT_PERIOD_VISUAL_FRAME, 0, 0, 0, 3), S_OK);
    EXPECT_TRUE(Drain(a).empty());  // periodic requests answer from the first period on

    sim.Advance(3000);  // 30 frames, 3 seconds
    auto data = DataOf(Drain(a));
    // The lambda captures data by reference, so once data is reassigned below it counts the newer
    // batch.
    auto count = [&](DWORD request) {
        return std::count_if(data.begin(), data.end(), [&](const auto& d) { return d.dwRequestID == request; });
    };
    // Thirty frames, with one skipped between answers, give 15 answers for request 66. Request 74
    // stops at its limit of 3 even though it is due every frame.
    EXPECT_EQ(count(66), 15);
    EXPECT_EQ(count(73), 1);  // the value never changed after the first answer
    EXPECT_EQ(count(74), 3);

    // Changing the watched value makes request 73 answer once more within the next second, and
    // only once.
    sim.SetNumber(0, "SIM DISABLED", "Number", 1);
    sim.Advance(1000);
    data = DataOf(Drain(a));
    EXPECT_EQ(count(73), 1);

    // Requesting an existing request id again with PERIOD_NEVER stops it. Request 74 needs no
    // stop, since it has already used its three answers.
    ASSERT_EQ(SimConnect_RequestDataOnSimObject(a, 66, 2, 0, SIMCONNECT_PERIOD_NEVER), S_OK);
    ASSERT_EQ(SimConnect_RequestDataOnSimObject(a, 73, 2, 0, SIMCONNECT_PERIOD_NEVER), S_OK);
    sim.Advance(2000);
    EXPECT_TRUE(Drain(a).empty());
}

TEST_F(DataTest, ValuesSetOnAnObjectReadBack)
{
    // The fields in order are latitude, longitude, altitude, pitch, bank, heading, on-ground and
    // airspeed. The heading of 270 degrees reads back below as 1.5π radians.
    SIMCONNECT_DATA_INITPOSITION pos{47.1, 8.2, 1300, 0, 0, 270, 1, 0};
    ASSERT_EQ(SimConnect_AICreateSimulatedObject(a, "Jetway A", pos, 105), S_OK);
    // With no creation delay set, the assigned id arrives in the first drain, tagged with the
    // caller's request id 105.
    auto assigned = OfKind<SIMCONNECT_RECV_ASSIGNED_OBJECT_ID>(Drain(a), SIMCONNECT_RECV_ID_ASSIGNED_OBJECT_ID);
    ASSERT_EQ(assigned.size(), 1u);
    EXPECT_EQ(assigned[0].dwRequestID, 105u);
    const DWORD id = assigned[0].dwObjectID;
    const auto object = sim.Object(id);
    ASSERT_TRUE(object);
    EXPECT_EQ(object->title, "Jetway A");
    EXPECT_EQ(object->createdBy, "A");

    const char* fields[] = {"VELOCITY WORLD Z", "VELOCITY BODY Z", "VELOCITY WORLD X", "VELOCITY BODY X",
                            "VELOCITY WORLD Y", "VELOCITY BODY Y", "ACCELERATION BODY X", "ACCELERATION BODY Y",
                            "ACCELERATION BODY Z"};
    for (const char* f : fields) ASSERT_EQ(SimConnect_AddToDataDefinition(a, 17, f, "Number"), S_OK);
    double motion[9];
    // The values are 0.5, 1.5, … 8.5, so VELOCITY BODY X, the fourth field, holds 3.5. The check
    // reads it in lower case, so variable names match whatever their case.
    for (int i = 0; i < 9; ++i) motion[i] = 0.5 + i;
    ASSERT_EQ(SimConnect_SetDataOnSimObject(a, 17, id, 0, 0, sizeof(motion), motion), S_OK);
    EXPECT_EQ(sim.Number(id, "velocity body x", "Number"), 3.5);

    // Another client reads them through its own definition.
    for (const char* f : fields) ASSERT_EQ(SimConnect_AddToDataDefinition(b, 1, f, "Number"), S_OK);
    // Client B's definition 1 names the same fields in the same order, so its record must equal
    // A's written bytes exactly: 9 × 8 = 72 bytes.
    ASSERT_EQ(SimConnect_RequestDataOnSimObject(b, 9, 1, id, SIMCONNECT_PERIOD_ONCE), S_OK);
    auto messages = Drain(b);
    ASSERT_EQ(messages.size(), 1u);
    auto record = Record(messages[0]);
    ASSERT_EQ(record.size(), sizeof(motion));
    EXPECT_EQ(std::memcmp(record.data(), motion, sizeof(motion)), 0);

    // The creation position reads back in any angle or length unit.
    const auto heading = sim.Number(id, "PLANE HEADING DEGREES TRUE", "Radians");
    const auto altitude = sim.Number(id, "PLANE ALTITUDE", "Feet");
    ASSERT_TRUE(heading && altitude);
    EXPECT_NEAR(*heading, 1.5 * M_PI, 1e-12);
    // No ground elevation is set, so an object created on the ground keeps its requested 1300 ft,
    // as the ground elevation test also shows.
    EXPECT_DOUBLE_EQ(*altitude, 1300);
}

TEST_F(DataTest, BadDataRequestsAreExceptionsWithTheirArgument)
{
    ASSERT_EQ(SimConnect_AddToDataDefinition(a, 14, "PLANE ALTITUDE", "Feet"), S_OK);
    double value = 1;
    // Each case is a call whose error is reported later. The call itself still returns S_OK, and
    // the fault arrives as an exception message carrying the packet's send id and the position of
    // the bad argument.
    struct Case {
        const char* label;
        std::function<HRESULT()> call;
        // The index counts the call's arguments after the handle, starting from 1. For
        // RequestDataOnSimObject the definition id is 2 and the object id 3; for
        // SetDataOnSimObject the object id is 2 and the unit size 5; for AIRemoveObject the object
        // id is 1. Definition 14 holds one 8-byte FLOAT64, so a 4-byte write mismatches at
        // argument 5.
        DWORD exception, index;
    } cases[] = {
        {"unknown definition", [&] { return SimConnect_RequestDataOnSimObject(a, 1, 99, 0, SIMCONNECT_PERIOD_ONCE); },
         SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID, 2},
        {"unknown object", [&] { return SimConnect_RequestDataOnSimObject(a, 70, 14, 4242, SIMCONNECT_PERIOD_ONCE); },
         SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID, 3},
        {"set unknown object", [&] { return SimConnect_SetDataOnSimObject(a, 14, 4242, 0, 0, 8, &value); },
         SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID, 2},
        {"set wrong size", [&] { return SimConnect_SetDataOnSimObject(a, 14, 0, 0, 0, 4, &value); },
         SIMCONNECT_EXCEPTION_SIZE_MISMATCH, 5},
        {"remove unknown object", [&] { return SimConnect_AIRemoveObject(a, 4242, 7); },
         SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID, 1},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(c.call(), S_OK) << c.label;
        // LastPacket must be read right after the call and before Drain, so that it names the send
        // id of the call under test.
        const DWORD packet = LastPacket(a);
        auto ex = Exceptions(Drain(a));
        ASSERT_EQ(ex.size(), 1u) << c.label;
        EXPECT_EQ(ex[0].dwException, c.exception) << c.label;
        EXPECT_EQ(ex[0].dwSendID, packet) << c.label;
        EXPECT_EQ(ex[0].dwIndex, c.index) << c.label;
    }
}

TEST_F(DataTest, RefusedCreationAnswersWithTheSendIdAndDelayedOnesWaitForFrames)
{
    // The refusal comes at once, whatever the creation delay. The delay is set only afterwards and
    // holds back the later creation.
    sim.RefuseTitle("No Such Model");
    SIMCONNECT_DATA_INITPOSITION pos{};
    // Every field of pos is zero, so only the title decides whether the creation is refused.
    ASSERT_EQ(SimConnect_AICreateSimulatedObject(a, "No Such Model", pos, 106), S_OK);
    const DWORD refused = LastPacket(a);
    sim.SetCreationDelayFrames(2);
    ASSERT_EQ(SimConnect_AICreateSimulatedObject(a, "Good Model", pos, 107), S_OK);

    auto messages = Drain(a);
    auto ex = Exceptions(messages);
    ASSERT_EQ(ex.size(), 1u);
    // A refusal reports CREATE_OBJECT_FAILED with the send id of the refused request and assigns
    // no id at all.
    EXPECT_EQ(ex[0].dwException, static_cast<DWORD>(SIMCONNECT_EXCEPTION_CREATE_OBJECT_FAILED));
    EXPECT_EQ(ex[0].dwSendID, refused);
    EXPECT_TRUE(OfKind<SIMCONNECT_RECV_ASSIGNED_OBJECT_ID>(messages, SIMCONNECT_RECV_ID_ASSIGNED_OBJECT_ID).empty());

    // With a delay of two frames, the assigned id arrives only after the second frame, not after
    // the first.
    sim.RunFrames(1);
    EXPECT_TRUE(Drain(a).empty());
    sim.RunFrames(1);
    auto assigned = OfKind<SIMCONNECT_RECV_ASSIGNED_OBJECT_ID>(Drain(a), SIMCONNECT_RECV_ID_ASSIGNED_OBJECT_ID);
    ASSERT_EQ(assigned.size(), 1u);
    EXPECT_EQ(assigned[0].dwRequestID, 107u);

    // Removal, and the objects of a client that leaves go with it.
    ASSERT_EQ(SimConnect_AICreateSimulatedObject(a, "Second", pos, 108), S_OK);
    // The delay set earlier still applies, so the second object also needs two frames.
    sim.RunFrames(2);
    auto second = OfKind<SIMCONNECT_RECV_ASSIGNED_OBJECT_ID>(Drain(a), SIMCONNECT_RECV_ID_ASSIGNED_OBJECT_ID);
    ASSERT_EQ(second.size(), 1u);
    ASSERT_EQ(SimConnect_AIRemoveObject(a, assigned[0].dwObjectID, 109), S_OK);
    // AIRemoveObject takes effect without any frame being run, and the other object stays in
    // place.
    EXPECT_FALSE(sim.Object(assigned[0].dwObjectID));
    EXPECT_TRUE(sim.Object(second[0].dwObjectID));
    // Closing a client removes the objects it created. a is cleared so that TearDown is not given
    // this closed handle again.
    SimConnect_Close(a);
    a = nullptr;
    EXPECT_FALSE(sim.Object(second[0].dwObjectID));
}

TEST_F(DataTest, AircraftByTypeWithinTheRadiusWithVariableLengthTexts)
{
    // Worked: 0.01 degree of latitude is about 1.11 km, so the near aircraft at 47.01 lies inside
    // the 5000 m radius, and the one at 48.0, about 111 km away, lies outside.
    sim.SetUserPosition(47.0, 8.0, 1400);
    simulator::AiAircraft near;
    near.title = "Airbus A320 Lufthansa";
    near.atcId = "DAIPA";
    near.atcModel = "A320";
    near.state = "sleep";
    near.airport = "EDDF";
    near.parking = "GATE A 12, Heavy";
    near.latitude = 47.01;  // about 1.1 km north
    near.longitude = 8.0;
    const auto nearId = sim.AddAiAircraft(near);
    simulator::AiAircraft far = near;
    far.latitude = 48.0;
    sim.AddAiAircraft(far);
    SIMCONNECT_DATA_INITPOSITION pos{47.0, 8.0, 1400, 0, 0, 0, 1, 0};
    // A simulated object is not of the aircraft type, so the type request below skips it even
    // though it stands at the user's position.
    ASSERT_EQ(SimConnect_AICreateSimulatedObject(a, "Jetway", pos, 105), S_OK);  // not an aircraft

    const struct {
        const char* name;
        const char* unit;
        SIMCONNECT_DATATYPE type;
    } fields[] = {{"Plane Latitude", "degrees", SIMCONNECT_DATATYPE_FLOAT64},
                  {"IS USER SIM", "Bool", SIMCONNECT_DATATYPE_FLOAT64},
                  {"AI TRAFFIC CURRENT AIRPORT", nullptr, SIMCONNECT_DATATYPE_STRING32},
                  {"AI TRAFFIC ASSIGNED PARKING", nullptr, SIMCONNECT_DATATYPE_STRING128},
                  {"ATC ID", nullptr, SIMCONNECT_DATATYPE_STRINGV},
                  {"ATC MODEL", nullptr, SIMCONNECT_DATATYPE_STRINGV},
                  {"TITLE", nullptr, SIMCONNECT_DATATYPE_STRINGV},
                  {"AI TRAFFIC STATE", nullptr, SIMCONNECT_DATATYPE_STRING32}};
    // The record layout is latitude at 0..7, IS USER SIM at 8..15, the 32-byte airport text at 16
    // and the 128-byte parking text at 48. From 176 on, the variable texts are packed one after
    // another.
    for (const auto& f : fields) ASSERT_EQ(SimConnect_AddToDataDefinition(a, 26, f.name, f.unit, f.type), S_OK);
    // This Drain discards the assigned-id message from the creation, so the next batch holds only
    // the two data answers.
    Drain(a);
    ASSERT_EQ(SimConnect_RequestDataOnSimObjectType(a, 90, 26, 5000, SIMCONNECT_SIMOBJECT_TYPE_AIRCRAFT), S_OK);
    auto messages = Drain(a);
    ASSERT_EQ(messages.size(), 2u);  // the user aircraft and the near AI aircraft
    // The user aircraft comes first, so the AI aircraft is entry 2 of 2; entry numbers count from
    // 1.
    auto ai = As<SIMCONNECT_RECV_SIMOBJECT_DATA_BYTYPE>(messages[1]);
    EXPECT_EQ(ai.dwObjectID, nearId);
    EXPECT_EQ(ai.dwentrynumber, 2u);
    EXPECT_EQ(ai.dwoutof, 2u);

    // Read the texts in place, as the scan does.
    Message& m = messages[1];
    auto* recv = reinterpret_cast<SIMCONNECT_RECV*>(m.data());
    char* base = reinterpret_cast<char*>(m.data()) + SIMCONNECT_DATA_OFFSET;
    EXPECT_STREQ(base + 16, "EDDF");
    EXPECT_STREQ(base + 48, "GATE A 12, Heavy");
    // The loop steps from text to text by the size each call returns. The three STRINGV texts are
    // packed by their length, and the fourth call reads the fixed STRING32 state that follows
    // them.
    char* at = base + 176;
    std::vector<std::string> texts;
    for (int i = 0; i < 4; ++i) {
        char* text = nullptr;
        DWORD size = 0;
        ASSERT_EQ(SimConnect_RetrieveString(recv, static_cast<DWORD>(m.size()), at, &text, &size), S_OK);
        texts.emplace_back(text);
        at += size;
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"DAIPA", "A320", "Airbus A320 Lufthansa", "sleep"}));
    // Past the end of the message there is nothing to read.
    char* text = nullptr;
    DWORD size = 0;
    char* end = reinterpret_cast<char*>(m.data()) + m.size();
    // A start pointer at the end of the message has nothing left to read, so the call returns
    // E_FAIL.
    EXPECT_EQ(SimConnect_RetrieveString(recv, static_cast<DWORD>(m.size()), end, &text, &size), E_FAIL);
    // A text that the message's end cuts off is refused.
    char* title = base + 176 + 6 + 5;
    // cut ends the message 10 bytes into the title, before its terminator, so the text is refused.
    // Twelve bytes more cover all 21 characters and the terminator, so the call succeeds with size
    // 22.
    const auto cut = static_cast<DWORD>(title + 10 - reinterpret_cast<char*>(m.data()));
    EXPECT_EQ(SimConnect_RetrieveString(recv, cut, title, &text, &size), E_FAIL);
    EXPECT_EQ(SimConnect_RetrieveString(recv, cut + 12, title, &text, &size), S_OK);
    EXPECT_EQ(size, 22u);

    // Nothing in range: one answer with no entries.
    ASSERT_EQ(SimConnect_RequestDataOnSimObjectType(a, 91, 26, 0, SIMCONNECT_SIMOBJECT_TYPE_HELICOPTER), S_OK);
    auto none = OfKind<SIMCONNECT_RECV_SIMOBJECT_DATA_BYTYPE>(Drain(a), SIMCONNECT_RECV_ID_SIMOBJECT_DATA_BYTYPE);
    ASSERT_EQ(none.size(), 1u);
    EXPECT_EQ(none[0].dwentrynumber, 0u);
    EXPECT_EQ(none[0].dwoutof, 0u);
}

TEST_F(DataTest, ClientDataWrittenByOneClientIsReadByAnother)
{
    // The module's side creates the area.
    ASSERT_EQ(SimConnect_MapClientDataNameToID(b, "VELK.JetwayData.In.3", 242434), S_OK);
    // B creates the 5600-byte area under its own id 242434. A maps the same name to 26 below, and
    // both ids reach the one area.
    ASSERT_EQ(SimConnect_CreateClientData(b, 242434, 5600, SIMCONNECT_CREATE_CLIENT_DATA_FLAG_DEFAULT), S_OK);
    ASSERT_EQ(SimConnect_AddToClientDataDefinition(b, 1, SIMCONNECT_CLIENTDATAOFFSET_AUTO, 5600), S_OK);
    // The program maps the same name under its own id.
    ASSERT_EQ(SimConnect_MapClientDataNameToID(a, "VELK.JetwayData.In.3", 26), S_OK);
    ASSERT_EQ(SimConnect_AddToClientDataDefinition(a, 21, SIMCONNECT_CLIENTDATAOFFSET_AUTO, 5600), S_OK);
    std::vector<uint8_t> job(5600);
    for (size_t i = 0; i < job.size(); ++i) job[i] = static_cast<uint8_t>(i * 7);
    // Byte i holds i × 7 cut to 8 bits; for example, byte 40 holds 280 − 256 = 24. A shifted or
    // truncated copy would therefore not match.
    ASSERT_EQ(SimConnect_SetClientData(a, 26, 21, 0, 0, 5600, job.data()), S_OK);
    // The area is looked up in lower case, so client data names match whatever their case.
    EXPECT_EQ(sim.ClientData("velk.jetwaydata.in.3"), job);

    // The arguments are the area id, the request id and the definition id. With no period given,
    // it answers once, and the answer is in B's next Drain.
    ASSERT_EQ(SimConnect_RequestClientData(b, 242434, 242424, 1), S_OK);
    auto messages = Drain(b);
    ASSERT_EQ(messages.size(), 1u);
    auto d = As<SIMCONNECT_RECV_CLIENT_DATA>(messages[0]);
    EXPECT_EQ(Kind(messages[0]), static_cast<DWORD>(SIMCONNECT_RECV_ID_CLIENT_DATA));
    EXPECT_EQ(d.dwRequestID, 242424u);
    EXPECT_EQ(d.dwDefineID, 1u);
    EXPECT_EQ(Record(messages[0]), job);
    EXPECT_TRUE(Exceptions(Drain(a)).empty());
}

TEST_F(DataTest, ClientDataErrorsAndUpdatesOnEveryWrite)
{
    ASSERT_EQ(SimConnect_MapClientDataNameToID(a, "VELK.AcftLVars.Out", 36), S_OK);
    ASSERT_EQ(SimConnect_AddToClientDataDefinition(a, 23, SIMCONNECT_CLIENTDATAOFFSET_AUTO, 24), S_OK);
    // Not created yet.
    ASSERT_EQ(SimConnect_RequestClientData(a, 36, 102, 23), S_OK);
    auto ex = Exceptions(Drain(a));
    ASSERT_EQ(ex.size(), 1u);
    EXPECT_EQ(ex[0].dwIndex, 1u);

    ASSERT_EQ(SimConnect_MapClientDataNameToID(b, "VELK.AcftLVars.Out", 242436), S_OK);
    ASSERT_EQ(SimConnect_CreateClientData(b, 242436, 24, 0), S_OK);
    // Creating the same name a second time, even under another client's id, raises
    // ALREADY_CREATED.
    ASSERT_EQ(SimConnect_CreateClientData(a, 36, 24, 0), S_OK);  // already there
    ex = Exceptions(Drain(a));
    ASSERT_EQ(ex.size(), 1u);
    EXPECT_EQ(ex[0].dwException, static_cast<DWORD>(SIMCONNECT_EXCEPTION_ALREADY_CREATED));

    // B's definition 2 is one FLOAT64 followed by 16 raw bytes, 24 in all, which matches A's
    // 24-byte definition 23.
    ASSERT_EQ(SimConnect_AddToClientDataDefinition(b, 2, SIMCONNECT_CLIENTDATAOFFSET_AUTO, SIMCONNECT_CLIENTDATATYPE_FLOAT64), S_OK);
    ASSERT_EQ(SimConnect_AddToClientDataDefinition(b, 2, SIMCONNECT_CLIENTDATAOFFSET_AUTO, 16), S_OK);
    // With ON_SET, A gets one answer per accepted write. The earlier failed request left nothing
    // standing, since A receives exactly two answers below.
    ASSERT_EQ(SimConnect_RequestClientData(a, 36, 102, 23, SIMCONNECT_CLIENT_DATA_PERIOD_ON_SET), S_OK);
    double values[3] = {1.0, 0.0, -0.123};
    ASSERT_EQ(SimConnect_SetClientData(b, 242436, 2, 0, 0, 24, values), S_OK);
    // A 16-byte write against a 24-byte definition is refused with SIZE_MISMATCH and sends A
    // nothing.
    ASSERT_EQ(SimConnect_SetClientData(b, 242436, 2, 0, 0, 16, values), S_OK);  // wrong size
    ex = Exceptions(Drain(b));
    ASSERT_EQ(ex.size(), 1u);
    EXPECT_EQ(ex[0].dwException, static_cast<DWORD>(SIMCONNECT_EXCEPTION_SIZE_MISMATCH));
    values[1] = 1.0;
    ASSERT_EQ(SimConnect_SetClientData(b, 242436, 2, 0, 0, 24, values), S_OK);
    // The two answers come from the first and third writes: 0.0 at offset 8, then 1.0. The refused
    // write between them produced no answer.
    auto data = Drain(a);
    ASSERT_EQ(data.size(), 2u);
    EXPECT_DOUBLE_EQ(DoubleAt(Record(data[0]), 8), 0.0);
    EXPECT_DOUBLE_EQ(DoubleAt(Record(data[1]), 8), 1.0);
    EXPECT_DOUBLE_EQ(DoubleAt(Record(data[1]), 16), -0.123);
}

TEST_F(DataTest, MenusReportDisplayedChosenReplacedRemovedAndTimeout)
{
    // The block is the title, the prompt and then the item lines, ended by an empty entry, which
    // the trailing NULs supply.
    const char menu[] = "VELK\0Choose:\0Dock\0Undock\0EXIT...\0\0\0\0";
    // The results come as the private events each client mapped for its menus.
    for (DWORD event : {21u, 22u, 24u}) ASSERT_EQ(SimConnect_MapClientEventToSimEvent(a, event, ""), S_OK);
    ASSERT_EQ(SimConnect_MapClientEventToSimEvent(b, 5, ""), S_OK);
    ASSERT_EQ(SimConnect_Text(a, SIMCONNECT_TEXT_TYPE_MENU, 0, 21, sizeof(menu), const_cast<char*>(menu)), S_OK);
    auto open = sim.OpenMenu();
    ASSERT_TRUE(open);
    EXPECT_EQ(open->title, "VELK");
    EXPECT_EQ(open->prompt, "Choose:");
    EXPECT_EQ(open->lines, (std::vector<std::string>{"Dock", "Undock", "EXIT..."}));
    EXPECT_FALSE(sim.ChooseMenuLine(3));
    EXPECT_TRUE(sim.ChooseMenuLine(1));
    EXPECT_FALSE(sim.OpenMenu());
    // Two events arrive: DISPLAYED when the menu opened, then the choice, whose data is the chosen
    // line's index 1.
    auto events = Events(Drain(a));
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].dwData, static_cast<DWORD>(SIMCONNECT_TEXT_RESULT_DISPLAYED));
    EXPECT_EQ(events[1].uEventID, 21u);
    EXPECT_EQ(events[1].dwData, 1u);

    // Replaced by another client's menu, which is then removed with an empty text.
    ASSERT_EQ(SimConnect_Text(a, SIMCONNECT_TEXT_TYPE_MENU, 0, 24, sizeof(menu), const_cast<char*>(menu)), S_OK);
    // B's menu replaces A's open one, so A sees DISPLAYED then REPLACED. B's four zero bytes then
    // take B's own menu down, so B sees DISPLAYED then REMOVED.
    ASSERT_EQ(SimConnect_Text(b, SIMCONNECT_TEXT_TYPE_MENU, 0, 5, sizeof(menu), const_cast<char*>(menu)), S_OK);
    const char empty[4] = {};
    ASSERT_EQ(SimConnect_Text(b, SIMCONNECT_TEXT_TYPE_MENU, 0, 5, 4, const_cast<char*>(empty)), S_OK);
    events = Events(Drain(a));
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].dwData, static_cast<DWORD>(SIMCONNECT_TEXT_RESULT_REPLACED));
    events = Events(Drain(b));
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].dwData, static_cast<DWORD>(SIMCONNECT_TEXT_RESULT_REMOVED));

    // A menu with a timeout.
    ASSERT_EQ(SimConnect_Text(a, SIMCONNECT_TEXT_TYPE_MENU, 2.0f, 22, sizeof(menu), const_cast<char*>(menu)), S_OK);
    sim.Advance(1999);
    EXPECT_TRUE(sim.OpenMenu());
    sim.Advance(1);
    EXPECT_FALSE(sim.OpenMenu());
    events = Events(Drain(a));
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].dwData, static_cast<DWORD>(SIMCONNECT_TEXT_RESULT_TIMEOUT));
}

// The simulator reads a menu's items up to its first empty entry: a block whose entries run to its end
// without one is refused, and the menu shown before stays open.
TEST_F(DataTest, MenuBlockWithoutAnEmptyEntryIsRefused)
{
    // Worked: the block is 4+1 + 7+1 + 4+1 + 6+1 + 1 = 26 bytes, and blockBytes reports all of
    // them.
    const char menu[] = "VELK\0Choose:\0Dock\0Undock\0";  // the implicit NUL is the empty entry
    ASSERT_EQ(SimConnect_MapClientEventToSimEvent(a, 21, ""), S_OK);
    ASSERT_EQ(SimConnect_Text(a, SIMCONNECT_TEXT_TYPE_MENU, 0, 21, sizeof(menu), const_cast<char*>(menu)), S_OK);
    ASSERT_TRUE(sim.OpenMenu());
    EXPECT_EQ(sim.OpenMenu()->blockBytes, sizeof(menu));
    Drain(a);

    const char other[] = "Other\0Prompt\0Line";
    // Passing sizeof(other) − 1 drops the literal's own terminator. "Line" then runs unterminated
    // to the block's end, and no empty entry follows.
    ASSERT_EQ(SimConnect_Text(a, SIMCONNECT_TEXT_TYPE_MENU, 0, 21, sizeof(other) - 1, const_cast<char*>(other)),
              S_OK);
    ASSERT_TRUE(sim.OpenMenu());
    EXPECT_EQ(sim.OpenMenu()->title, "VELK");
    // Only one message arrives, the exception; the refused block produces no menu result events.
    const auto messages = Drain(a);
    ASSERT_EQ(messages.size(), 1u);
    ASSERT_EQ(Kind(messages[0]), static_cast<DWORD>(SIMCONNECT_RECV_ID_EXCEPTION));
    EXPECT_EQ(As<SIMCONNECT_RECV_EXCEPTION>(messages[0]).dwException,
              static_cast<DWORD>(SIMCONNECT_EXCEPTION_INVALID_DATA_SIZE));
}

// Like the real simulator, a result event that the client never mapped is not delivered: the menu works,
// its client hears nothing.
TEST_F(DataTest, MenuResultsNeedTheirEventMapped)
{
    const char menu[] = "VELK\0Choose:\0Dock\0Undock\0\0";
    char text[64] = "Jetway docked";
    // Event 23 is mapped by B only, while A uses the same number in its own Text calls.
    ASSERT_EQ(SimConnect_MapClientEventToSimEvent(b, 23, "VELK.SomeNamedEvent"), S_OK);  // b's, not a's
    ASSERT_EQ(SimConnect_Text(a, SIMCONNECT_TEXT_TYPE_MENU, 1.0f, 23, sizeof(menu), const_cast<char*>(menu)), S_OK);
    ASSERT_TRUE(sim.OpenMenu());
    // The choice is accepted, yet no result goes to either client.
    EXPECT_TRUE(sim.ChooseMenuLine(0));
    ASSERT_EQ(SimConnect_Text(a, SIMCONNECT_TEXT_TYPE_MENU, 1.0f, 23, sizeof(menu), const_cast<char*>(menu)), S_OK);
    sim.Advance(1000);
    EXPECT_FALSE(sim.OpenMenu());  // timed out
    // A print whose event is unmapped also reports nothing when its second runs out.
    ASSERT_EQ(SimConnect_Text(a, SIMCONNECT_TEXT_TYPE_PRINT_WHITE, 1.0f, 23, sizeof(text), text), S_OK);
    sim.Advance(1000);
    // Neither client hears anything. A never mapped 23, and B's event of the same number does not
    // carry A's results.
    EXPECT_TRUE(Drain(a).empty());
    EXPECT_TRUE(Events(Drain(b)).empty());
}

TEST_F(DataTest, PrintedTextsShowForTheirTimeWithoutResultForEventZero)
{
    char buffer[256] = "[VELK] JETWAY CONTROL SYSTEM is up and running (N=0)! Module Version 1.7.1";
    // The text is shown for 4.0 seconds, and with event 0 no result is sent for it.
    ASSERT_EQ(SimConnect_Text(a, SIMCONNECT_TEXT_TYPE_PRINT_WHITE, 4.0f, 0, sizeof(buffer), buffer), S_OK);
    auto texts = sim.Texts();
    ASSERT_EQ(texts.size(), 1u);
    // The text shown is the buffer up to its terminator, not all 256 bytes.
    EXPECT_EQ(texts[0].text, buffer);
    EXPECT_EQ(texts[0].client, "A");
    // After 4000 ms of virtual time the text is gone, and no result message was sent.
    sim.Advance(4000);
    EXPECT_TRUE(sim.Texts().empty());
    EXPECT_TRUE(Drain(a).empty());
}

}  // namespace

// With a ground elevation known, an object created on the ground stands on it; one created in the air
// keeps its altitude. Without one, both stand where they asked to.
TEST_F(DataTest, ObjectsCreatedOnTheGroundStandOnTheGroundElevation)
{
    SIMCONNECT_DATA_INITPOSITION onGround{47.1, 8.2, 28, 0, 0, 0, 1, 0};
    SIMCONNECT_DATA_INITPOSITION inTheAir{47.1, 8.2, 3000, 0, 0, 0, 0, 0};
    // The created object's altitude; NaN (equal to nothing) when the creation failed.
    auto createdAltitude = [&](const SIMCONNECT_DATA_INITPOSITION& pos) {
        EXPECT_EQ(SimConnect_AICreateSimulatedObject(a, "Cone", pos, 105), S_OK);
        auto assigned = OfKind<SIMCONNECT_RECV_ASSIGNED_OBJECT_ID>(Drain(a), SIMCONNECT_RECV_ID_ASSIGNED_OBJECT_ID);
        const DWORD id = assigned.empty() ? DWORD{0} : assigned[0].dwObjectID;
        return sim.Number(id, "PLANE ALTITUDE", "Feet").value_or(std::numeric_limits<double>::quiet_NaN());
    };
    // No ground elevation is set yet, so the on-ground object keeps its requested 28 ft.
    EXPECT_DOUBLE_EQ(createdAltitude(onGround), 28);
    sim.SetGroundElevation(1650);
    // With the ground known at 1650 ft, the on-ground flag of 1 lifts the object from 28 ft to
    // 1650 ft. The airborne position, with flag 0, keeps 3000 ft.
    EXPECT_DOUBLE_EQ(createdAltitude(onGround), 1650);
    EXPECT_DOUBLE_EQ(createdAltitude(inTheAir), 3000);
    // NaN makes the ground elevation unknown again, so the requested 28 ft stands.
    sim.SetGroundElevation(std::numeric_limits<double>::quiet_NaN());
    EXPECT_DOUBLE_EQ(createdAltitude(onGround), 28);
}

namespace {

// A record of a number and a variable-length text, as a write of the definition below sends it.
std::vector<uint8_t> NumberAndText(double number, const std::string& text, bool terminated)
{
    // Worked: 1500 and "HB-ABC" give 8 + 6 = 14 bytes, then 15 with the terminator. Bytes 0..7
    // hold the double in native byte order.
    std::vector<uint8_t> record(8 + text.size());
    std::memcpy(record.data(), &number, 8);
    std::copy(text.begin(), text.end(), record.begin() + 8);
    if (terminated) record.push_back(0);
    return record;
}

}  // namespace

TEST_F(DataTest, AWriteSetsTheWholeRecordOrNothingOfItAndItsLineShowsTheValues)
{
    ASSERT_EQ(SimConnect_AddToDataDefinition(a, 3, "Plane Altitude", "feet"), S_OK);
    ASSERT_EQ(SimConnect_AddToDataDefinition(a, 3, "ATC ID", nullptr, SIMCONNECT_DATATYPE_STRINGV), S_OK);
    const DWORD user = sim.UserAircraftId();
    // The timeline is cleared after the definitions, so the write is the only line checked below.
    sim.ClearTimeline();

    auto good = NumberAndText(1500, "HB-ABC", true);
    ASSERT_EQ(SimConnect_SetDataOnSimObject(a, 3, user, 0, 0, static_cast<DWORD>(good.size()), good.data()), S_OK);
    EXPECT_EQ(sim.Number(user, "PLANE ALTITUDE", "feet"), 1500);
    EXPECT_EQ(sim.Text(user, "atc id"), "HB-ABC");
    ASSERT_EQ(sim.Timeline().size(), 1u);
    // The line names the object id and title, the writing client and each field with its value,
    // with texts in quotes.
    EXPECT_NE(sim.Timeline()[0].find("object 1 'User Aircraft' set by 'A': Plane Altitude = 1500, ATC ID = 'HB-ABC'"),
              std::string::npos)
        << sim.Timeline()[0];

    // The text is not terminated: the number before it is not taken either.
    auto bad = NumberAndText(2500, "HB-XYZ", false);
    // The 14-byte unterminated record raises DATA_ERROR, and neither field changes: the altitude
    // stays 1500 even though its 8 bytes were complete.
    ASSERT_EQ(SimConnect_SetDataOnSimObject(a, 3, user, 0, 0, static_cast<DWORD>(bad.size()), bad.data()), S_OK);
    const auto exceptions = Exceptions(Drain(a));
    ASSERT_EQ(exceptions.size(), 1u);
    EXPECT_EQ(exceptions[0].dwException, static_cast<DWORD>(SIMCONNECT_EXCEPTION_DATA_ERROR));
    EXPECT_EQ(sim.Number(user, "PLANE ALTITUDE", "feet"), 1500);
    EXPECT_EQ(sim.Text(user, "ATC ID"), "HB-ABC");
}

// A docking guidance display reads five numbers, its display word third; the timeline names the state the
// word shows (bits 16..19) in words beside it, and keeps the numbers as they were. Records of another layout
// get no words.
TEST_F(DataTest, AGuidanceDisplaysStateIsNamedBesideItsDisplayWord)
{
    // In this order the display word is the third field, VELOCITY WORLD Z.
    const char* const display[] = {"VELOCITY WORLD X", "VELOCITY WORLD Y", "VELOCITY WORLD Z", "VELOCITY BODY X",
                                   "VELOCITY BODY Y"};
    for (const char* name : display) ASSERT_EQ(SimConnect_AddToDataDefinition(a, 20, name, "Number"), S_OK);
    // The same variables in another order, as a jetway's motion record begins.
    for (const char* name : {"VELOCITY WORLD Z", "VELOCITY WORLD X", "VELOCITY WORLD Y", "VELOCITY BODY X",
                             "VELOCITY BODY Y"})
        ASSERT_EQ(SimConnect_AddToDataDefinition(a, 21, name, "Number"), S_OK);
    ASSERT_EQ(SimConnect_AICreateSimulatedObject(a, "Quorvath_VELK_VDGS_M", {47.1, 8.2, 28, 0, 0, 0, 1, 0}, 105), S_OK);
    const auto assigned = OfKind<SIMCONNECT_RECV_ASSIGNED_OBJECT_ID>(Drain(a), SIMCONNECT_RECV_ID_ASSIGNED_OBJECT_ID);
    ASSERT_EQ(assigned.size(), 1u);
    const DWORD displayId = assigned[0].dwObjectID;
    // Clears the timeline before each write, so back() is that write's own line. The failure
    // message calls it again, which repeats the same write.
    auto line = [&](DWORD define, double word) {
        double record[] = {4.5, -0.25, word, 3, 12};
        sim.ClearTimeline();
        EXPECT_EQ(SimConnect_SetDataOnSimObject(a, define, displayId, 0, 0, sizeof(record), record), S_OK);
        return sim.Timeline().empty() ? std::string() : sim.Timeline().back();
    };

    const double on = 0x3F;  // bits 0..5: the display is on
    struct Row {
        double word;
        const char* text;  // of the word and its words
    };
    // Worked: on + (4 << 16) + (14 << 8) + (3 << 6) + (1 << 14) = 63 + 262144 + 3584 + 192 + 16384
    // = 282367, which is state 4. The bits below 16 do not change the state, and 10 << 16 still
    // names ending without the on bits.
    const Row rows[] = {
        {0, "0 (shows standby)"},
        {on + (1 << 16), "65599 (shows activated)"},
        // The type counter, the blink bit and the speed warning above the state do not change it.
        {on + (2 << 16) + (9 << 20) + (1 << 28) + (1 << 29), "814874687 (shows type unknown)"},
        {on + (3 << 16) + (14 << 8), "200255 (shows approach)"},
        {on + (4 << 16) + (14 << 8) + (3 << 6) + (1 << 14), "282367 (shows closing guidance)"},
        {on + (5 << 16), "327743 (shows STOP)"},
        {on + (6 << 16), "393279 (shows stop check)"},
        {on + (7 << 16), "458815 (shows stop OK)"},
        {on + (8 << 16), "524351 (shows stop too far)"},
        {on + (9 << 16), "589887 (shows error)"},
        {10 << 16, "655360 (shows ending)"},
        {11 << 16, "720896 (shows state 11, unknown)"},  // the first past the table
        {12 << 16, "786432 (shows state 12, unknown)"},
        {-1, "-1 (not a display word)"},
        {65536.5, "65536.5 (not a display word)"},
    };
    for (const Row& row : rows) {
        // SCOPED_TRACE names the row in any failure inside the loop.
        SCOPED_TRACE(row.text);
        EXPECT_NE(line(20, row.word).find("'Quorvath_VELK_VDGS_M' set by 'A': VELOCITY WORLD X = 4.5, VELOCITY WORLD Y = "
                                          "-0.25, VELOCITY WORLD Z = " +
                                          std::string(row.text) + ", VELOCITY BODY X = 3, VELOCITY BODY Y = 12"),
                  std::string::npos)
            << line(20, row.word);
    }
    // Definition 21 puts WORLD Z first, so the same word lands in VELOCITY WORLD Y and appears
    // bare as 63 + 262144 = 262207.
    const std::string other = line(21, on + (4 << 16));
    EXPECT_NE(other.find("set by 'A': VELOCITY WORLD Z = 4.5, VELOCITY WORLD X = -0.25, VELOCITY WORLD Y = 262207, "
                         "VELOCITY BODY X = 3, VELOCITY BODY Y = 12"),
              std::string::npos)
        << other;
    // Neither "shows" nor any parenthesis appears, so records in another field order get no words
    // added.
    EXPECT_EQ(other.find("shows"), std::string::npos) << other;
    EXPECT_EQ(other.find("("), std::string::npos) << other;
}

// A gate number box reads the codes of its three cells and the count of blank cells on the left; the
// timeline names the text it shows beside the numbers, which stay as they were. Records of another layout
// get no words.
TEST_F(DataTest, AGateNumberBoxsTextIsNamedBesideItsCodes)
{
    const char* const box[] = {"ACCELERATION BODY X", "ACCELERATION BODY Y", "ACCELERATION BODY Z",
                               "VELOCITY BODY X"};
    for (const char* name : box) ASSERT_EQ(SimConnect_AddToDataDefinition(a, 22, name, "Number"), S_OK);
    for (const char* name : {"ACCELERATION BODY Y", "ACCELERATION BODY X", "ACCELERATION BODY Z", "VELOCITY BODY X"})
        ASSERT_EQ(SimConnect_AddToDataDefinition(a, 23, name, "Number"), S_OK);
    ASSERT_EQ(SimConnect_AICreateSimulatedObject(a, "Quorvath_Gate_Number", {47.1, 8.2, 28, 0, 0, 0, 1, 0}, 106), S_OK);
    const auto assigned = OfKind<SIMCONNECT_RECV_ASSIGNED_OBJECT_ID>(Drain(a), SIMCONNECT_RECV_ID_ASSIGNED_OBJECT_ID);
    ASSERT_EQ(assigned.size(), 1u);
    const DWORD boxId = assigned[0].dwObjectID;
    // Uses the same clear-then-write pattern as the guidance test; the std::array makes the record
    // 32 bytes, four doubles.
    auto line = [&](DWORD define, std::array<double, 4> record) {
        sim.ClearTimeline();
        EXPECT_EQ(SimConnect_SetDataOnSimObject(a, define, boxId, 0, 0, sizeof(record), record.data()), S_OK);
        return sim.Timeline().empty() ? std::string() : sim.Timeline().back();
    };

    struct Row {
        std::array<double, 4> record;  // three codes, then the blanks
        const char* text;              // of the record and its words
    };
    // Worked: codes 66, 49 and 50 are the ASCII characters B, 1 and 2, so with no blanks the box
    // shows 'B12'. With one blank the first cell is left out and 'B1' remains. The blank count
    // must be a whole number from 0 to 3, so 4, 0.5 and -1 give no gate number.
    const Row rows[] = {
        {{66, 49, 50, 0}, "66, ACCELERATION BODY Y = 49, ACCELERATION BODY Z = 50, VELOCITY BODY X = 0 (shows 'B12')"},
        {{0, 66, 49, 1}, "0, ACCELERATION BODY Y = 66, ACCELERATION BODY Z = 49, VELOCITY BODY X = 1 (shows 'B1')"},
        // The blank cells on the left show nothing, whatever codes they hold.
        {{65, 66, 55, 2}, "65, ACCELERATION BODY Y = 66, ACCELERATION BODY Z = 55, VELOCITY BODY X = 2 (shows '7')"},
        {{0, 0, 0, 0}, "0, ACCELERATION BODY Y = 0, ACCELERATION BODY Z = 0, VELOCITY BODY X = 0 (shows nothing)"},
        {{0, 0, 0, 3}, "0, ACCELERATION BODY Y = 0, ACCELERATION BODY Z = 0, VELOCITY BODY X = 3 (shows nothing)"},
        // A code of no printable character (a byte above 127 arrives negative) or no whole number.
        {{-61, 66, 10, 0}, "-61, ACCELERATION BODY Y = 66, ACCELERATION BODY Z = 10, VELOCITY BODY X = 0 (shows '?B?')"},
        {{66.5, 49, 0, 0}, "66.5, ACCELERATION BODY Y = 49, ACCELERATION BODY Z = 0, VELOCITY BODY X = 0 (shows '?1')"},
        {{66, 49, 50, 4}, "66, ACCELERATION BODY Y = 49, ACCELERATION BODY Z = 50, VELOCITY BODY X = 4 (not a gate number)"},
        {{66, 49, 50, 0.5}, "66, ACCELERATION BODY Y = 49, ACCELERATION BODY Z = 50, VELOCITY BODY X = 0.5 (not a gate number)"},
        {{66, 49, 50, -1}, "66, ACCELERATION BODY Y = 49, ACCELERATION BODY Z = 50, VELOCITY BODY X = -1 (not a gate number)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const std::string text = line(22, row.record);
        EXPECT_NE(text.find("'Quorvath_Gate_Number' set by 'A': ACCELERATION BODY X = " + std::string(row.text)),
                  std::string::npos)
            << text;
        // The words follow the record once; a second " (" straight after the closing parenthesis
        // would mean they were added twice.
        EXPECT_EQ(text.find(") ("), std::string::npos) << "words once: " << text;
    }
    // Definition 23 swaps the first two fields, so the record has another layout and its line
    // carries no words.
    const std::string other = line(23, {49, 66, 50, 0});
    EXPECT_NE(other.find("set by 'A': ACCELERATION BODY Y = 49, ACCELERATION BODY X = 66, ACCELERATION BODY Z = 50, "
                         "VELOCITY BODY X = 0"),
              std::string::npos)
        << other;
    EXPECT_EQ(other.find("("), std::string::npos) << other;
}

TEST_F(DataTest, ATimelineNotKeptGoesOnlyToTheListener)
{
    std::vector<std::string> heard;
    // The listener gets every noted line whether or not the timeline keeps it, and it writes into
    // heard, a local of this test.
    sim.SetTimelineListener([&heard](const std::string& line) { heard.push_back(line); });
    sim.Note("kept");
    // Once keeping is off, Timeline() is empty, even of the line noted while keeping was on.
    sim.SetTimelineKept(false);
    EXPECT_TRUE(sim.Timeline().empty());
    sim.Note("heard only");
    EXPECT_TRUE(sim.Timeline().empty());
    ASSERT_EQ(heard.size(), 2u);
    // Each line carries the virtual time in seconds, right-aligned with three decimals; no time
    // has passed, so it shows 0.000.
    EXPECT_EQ(heard[1], "[    0.000] heard only");

    sim.SetTimelineKept(true);
    // With keeping on again, lines are stored from here on, and each Note stays one entry even
    // when it holds a line break.
    sim.Note("first\nline");  // a line may hold line breaks of its own
    sim.Note("second");
    EXPECT_EQ(sim.Timeline(), (std::vector<std::string>{"[    0.000] first\nline", "[    0.000] second"}));
    // The fixture's clean-up still writes lines: the listener must not outlive what it writes into.
    sim.SetTimelineListener(nullptr);
}
