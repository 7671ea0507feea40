// A test's API client beside the program in this process: what it is handed after the program ran.
#pragma once

#include "examples/api_client/ApiClient.h"
#include "tests/app/ProgramHarness.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace programtest {

// Lets the program run for the given time, then hands the client everything waiting on its connection;
// its answers. The id the simulator gave the client's last created object goes to createdId; an error the
// client met fails the test.
inline std::vector<api_client::Answer> ServeApiClient(ProgramHarness& program, HANDLE handle,
                                                      api_client::ApiClient& client, DWORD& createdId, uint64_t ms)
{
    program.Run(ms);
    for (const coretest::Message& message : coretest::Drain(handle)) {
        const auto* recv = reinterpret_cast<const SIMCONNECT_RECV*>(message.data());
        if (recv->dwID == SIMCONNECT_RECV_ID_ASSIGNED_OBJECT_ID)
            createdId = coretest::As<SIMCONNECT_RECV_ASSIGNED_OBJECT_ID>(message).dwObjectID;
        client.HandleMessage(recv, static_cast<DWORD>(message.size()));
    }
    std::vector<api_client::Answer> answers;
    api_client::Answer answer;
    while (client.TakeAnswer(answer)) answers.push_back(answer);
    std::string error;
    while (client.TakeError(error)) ADD_FAILURE() << error;
    return answers;
}

// Opens the test's client connection and subscribes the client to the program's areas and events; its
// subscriptions are answered once the client is served.
inline void OpenApiClient(HANDLE& handle, std::unique_ptr<api_client::ApiClient>& client)
{
    ASSERT_EQ(SimConnect_Open(&handle, "Test API client", nullptr, 0, nullptr, 0), S_OK);
    client = std::make_unique<api_client::ApiClient>(handle);
    ASSERT_TRUE(client->Register());
}

// The client places a jetway model of its own, by default where B22's front jetway stands; serve() runs the
// program and hands the client its messages (the id the simulator gives goes to createdId). That id.
template <typename Serve>
DWORD CreateClientJetwayObject(HANDLE handle, DWORD& createdId, Serve serve, const char* title = kJetwayTitle,
                               double latitude = kB22FrontLatitude, double longitude = kB22FrontLongitude,
                               double heading = 340.0)
{
    createdId = 0;
    SIMCONNECT_DATA_INITPOSITION at{latitude, longitude, kXvlkAltitudeFeet, 0.0, 0.0, heading, 1, 0};
    EXPECT_EQ(SimConnect_AICreateSimulatedObject(handle, title, at, 7001), S_OK);
    serve();
    EXPECT_NE(createdId, 0u);
    return createdId;
}

// A client's registration of its jetway model (the simulator's object id), placed where B22's front jetway
// stands, as stand "gate a" 12 of KJFK: a stand of no placement file.
inline api_wire::JetwayInformRequest ClientJetwayRegistration(uint32_t id, int32_t multiIndex = 1)
{
    api_wire::JetwayInformRequest request;
    request.mode = api_wire::kInformRegister;
    request.jetwayId = id;
    request.latitude = kB22FrontLatitude;
    request.longitude = kB22FrontLongitude;
    request.altitudeFeet = kXvlkAltitudeFeet;
    request.heading = 340.0;
    request.stand = {"KJFK", "gate a", 12};
    request.multiIndex = multiIndex;
    request.simTitle = kJetwayTitle;
    return request;
}

}  // namespace programtest
