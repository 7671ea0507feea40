/*
 * Wraps the SimConnect calls the program makes on one connection handle. Open sets handle_ and
 * Close clears it. Every other method uses handle_, so Open must run first. The registration
 * methods (MapJetwayDataAreas, CreateApiDataAreas, MapApiEvents, DefineObjectData,
 * DefineAircraftData and the like) bind names to IDs and lay out data definitions. The transmit,
 * set, request and send methods then use those IDs, so registration has to happen before them.
 * Client-data areas carry the jetway jobs and the API records, and their sizes are pinned to
 * api_wire's codec by static_asserts.
 */
#include "link/SimConnectImpl.h"

#include "foundation/Records.h"
#include "foundation/Units.h"
#include "jetway/core/JetwayCodec.h"

#include <algorithm>
#include <cstring>

using namespace velk_ids;

namespace {

// Upper bound on the byte count ShowTextMenu hands to SimConnect. A larger size argument is cut to
// 1024.
constexpr DWORD kMenuTextSize = 1024;

// Index i is mapped to ID AreaJetwayIn1 + i in MapJetwayDataAreas, so the order of these names
// fixes which ID each area gets.
constexpr const char* kJetwayInAreas[kJetwayInAreaCount] = {"VELK.JetwayData.In.1", "VELK.JetwayData.In.2",
                                                             "VELK.JetwayData.In.3", "VELK.JetwayData.In.4"};
// Index i becomes AreaJetwayOut1 + i. RequestJetwayDataOut numbers these areas from 1, so channel
// 1 is the first name here and channel 8 the last.
constexpr const char* kJetwayOutAreas[kJetwayOutAreaCount] = {
    "VELK.JetwayData.Out.1", "VELK.JetwayData.Out.2", "VELK.JetwayData.Out.3", "VELK.JetwayData.Out.4",
    "VELK.JetwayData.Out.5", "VELK.JetwayData.Out.6", "VELK.JetwayData.Out.7", "VELK.JetwayData.Out.8"};

}  // namespace

// ---- connection and events ----

HRESULT SimConnectImpl::Open()
{
    // No window handle, user message or event handle is given, so messages only reach the program
    // when it fetches them. The HRESULT is returned unchanged, and handle_ is filled in by
    // SimConnect on success.
    return SimConnect_Open(&handle_, "Orvane VELK", nullptr, 0, nullptr, 0);
}

// Close can be called more than once: the null check and the reset of handle_ make later calls do
// nothing.
void SimConnectImpl::Close()
{
    if (!handle_) return;
    SimConnect_Close(handle_);
    handle_ = nullptr;
}

// id stays 0 if the call fails. SimConnect exceptions carry the send ID of the packet they refer
// to, so this is how a caller matches an exception to the call just made.
DWORD SimConnectImpl::GetLastSentPacketId() const
{
    DWORD id = 0;
    SimConnect_GetLastSentPacketID(handle_, &id);
    return id;
}

// Every Transmit* wrapper goes through here. The GROUPID_IS_PRIORITY flag makes SimConnect read
// the last argument as a priority rather than as a notification group ID.
HRESULT SimConnectImpl::Transmit(DWORD object, DWORD event, DWORD data, DWORD priority)
{
    return SimConnect_TransmitClientEvent(handle_, object, event, data, priority,
                                          SIMCONNECT_EVENT_FLAG_GROUPID_IS_PRIORITY);
}

// Sends to the user aircraft at the highest priority, with 0 as the event's data.
HRESULT SimConnectImpl::TransmitEvent(DWORD event)
{
    return Transmit(SIMCONNECT_OBJECT_ID_USER, event, 0, SIMCONNECT_GROUP_PRIORITY_HIGHEST);
}

HRESULT SimConnectImpl::TransmitEventWithData(DWORD event, DWORD data)
{
    return Transmit(SIMCONNECT_OBJECT_ID_USER, event, data, SIMCONNECT_GROUP_PRIORITY_HIGHEST);
}

HRESULT SimConnectImpl::TransmitEventToObject(DWORD object, DWORD event)
{
    return Transmit(object, event, 0, SIMCONNECT_GROUP_PRIORITY_HIGHEST);
}

// The low-priority variants differ from the ones above only in passing kLowPriority in place of
// the highest priority.
HRESULT SimConnectImpl::TransmitEventLowPriority(DWORD event)
{
    return Transmit(SIMCONNECT_OBJECT_ID_USER, event, 0, kLowPriority);
}

HRESULT SimConnectImpl::TransmitEventWithDataLowPriority(DWORD event, DWORD data)
{
    return Transmit(SIMCONNECT_OBJECT_ID_USER, event, data, kLowPriority);
}

HRESULT SimConnectImpl::TransmitEventToObjectLowPriority(DWORD object, DWORD event)
{
    return Transmit(object, event, 0, kLowPriority);
}

// Sends the three freeze "set" events with data 1, which turns the freeze on. Their IDs are bound
// in MapFreezeSetEvents, which must have run before this is called.
void SimConnectImpl::FreezeObject(DWORD object)
{
    Transmit(object, EventFreezeAttitudeSet, 1, SIMCONNECT_GROUP_PRIORITY_HIGHEST);
    Transmit(object, EventFreezeLatLonSet, 1, SIMCONNECT_GROUP_PRIORITY_HIGHEST);
    Transmit(object, EventFreezeAltitudeSet, 1, SIMCONNECT_GROUP_PRIORITY_HIGHEST);
}

// ---- object data ----

void SimConnectImpl::SetData(DWORD definition, DWORD object, DWORD bytes, const void* data)
{
    // Object 0 would be the user aircraft: never write object values onto it.
    if (object == 0 || !data) return;
    // The SimConnect signature takes a non-const pointer, hence the cast. bytes must equal the
    // size of the definition's layout.
    SimConnect_SetDataOnSimObject(handle_, definition, object, SIMCONNECT_DATA_SET_FLAG_DEFAULT, 0, bytes,
                                  const_cast<void*>(data));
}

// Each setter writes one 8-byte value into a single-value definition from DefineObjectData. A null
// pointer reaches SetData and is dropped there without a write.
void SimConnectImpl::SetObjectAltitude(DWORD object, const double* feet) { SetData(DefAltitude, object, 8, feet); }
void SimConnectImpl::SetObjectHeading(DWORD object, const double* radians) { SetData(DefHeading, object, 8, radians); }
void SimConnectImpl::SetObjectPitch(DWORD object, const double* radians) { SetData(DefPitch, object, 8, radians); }
void SimConnectImpl::SetObjectBank(DWORD object, const double* radians) { SetData(DefBank, object, 8, radians); }

// value is taken by copy and its address passed, which stays valid for the synchronous call.
void SimConnectImpl::SetVelocityBodyZ(DWORD object, double value) { SetData(DefVelocityBodyZ, object, 8, &value); }

void SimConnectImpl::SetJetwayMotion(DWORD object, const JetwayMotionRecord* record)
{
    // A null record becomes a null data pointer, which SetData skips. The 72 bytes are the nine
    // 8-byte values DefineJetwayMotionData adds to DefJetwayMotion, in that order.
    SetData(DefJetwayMotion, object, sizeof(JetwayMotionRecord), record ? record->data() : nullptr);
}

void SimConnectImpl::SetVelocityWorldZ(DWORD object, const double* value) { SetData(DefVelocityWorldZ, object, 8, value); }
void SimConnectImpl::SetVelocityBodyY(DWORD object, const double* value) { SetData(DefVelocityBodyY, object, 8, value); }

void SimConnectImpl::SetVdgsDisplay(DWORD object, const VdgsDisplayRecord* record)
{
    // 40 bytes: the five values DefineObjectData adds to DefVdgsDisplay, each 8 bytes.
    SetData(DefVdgsDisplay, object, sizeof(VdgsDisplayRecord), record ? record->data() : nullptr);
}

void SimConnectImpl::SetVelocityWorldX(DWORD object, const double* value) { SetData(DefVelocityWorldX, object, 8, value); }

void SimConnectImpl::SetObjectPlacement(DWORD object, const ObjectPlacementRecord* record)
{
    // 48 bytes: the six position and attitude values DefineAircraftData adds to
    // DefObjectPlacement.
    SetData(DefObjectPlacement, object, sizeof(ObjectPlacementRecord), record ? record->data() : nullptr);
}

void SimConnectImpl::SetGateNumberDigits(DWORD object, const GateNumberRecord* record)
{
    // 32 bytes: the four values DefineObjectData adds to DefGateNumber. The record's contents land
    // in the simulation variables listed there.
    SetData(DefGateNumber, object, sizeof(GateNumberRecord), record ? record->data() : nullptr);
}

void SimConnectImpl::SetSimDisabled(DWORD object)
{
    // Calls SimConnect directly rather than through SetData, so neither the object check nor the
    // null check applies. It writes 1.0 into the one-value SIM DISABLED definition.
    double disabled = 1.0;
    SimConnect_SetDataOnSimObject(handle_, DefSimDisabled, object, SIMCONNECT_DATA_SET_FLAG_DEFAULT, 0,
                                  sizeof(disabled), &disabled);
}

// Pins the record sizes to the byte counts the definitions lay out: 9, 5, 6 and 4 values of 8
// bytes. If a record changes size, the build fails here instead of sending a wrong byte count.
static_assert(sizeof(JetwayMotionRecord) == 72 && sizeof(VdgsDisplayRecord) == 40 &&
              sizeof(ObjectPlacementRecord) == 48 && sizeof(GateNumberRecord) == 32);

// ---- requests ----

void SimConnectImpl::RequestSimDisabled(DWORD object)
{
    // PERIOD_ONCE gives a single answer, tagged with the RequestSimDisabled ID.
    SimConnect_RequestDataOnSimObject(handle_, velk_ids::RequestSimDisabled, DefSimDisabled, object,
                                      SIMCONNECT_PERIOD_ONCE);
}

void SimConnectImpl::RequestObjectAltitude(DWORD object)
{
    SimConnect_RequestDataOnSimObject(handle_, velk_ids::RequestObjectAltitude, DefAltitude, object,
                                      SIMCONNECT_PERIOD_ONCE);
}

void SimConnectImpl::RequestComRadios()
{
    SimConnect_RequestDataOnSimObject(handle_, velk_ids::RequestComRadios, DefComRadios, SIMCONNECT_OBJECT_ID_USER,
                                      SIMCONNECT_PERIOD_ONCE);
}

void SimConnectImpl::StartDateTimeRequest()
{
    // Checked every second, but FLAG_CHANGED sends data only when a value differs from the last
    // send.
    SimConnect_RequestDataOnSimObject(handle_, RequestDateTime, DefDateTime, SIMCONNECT_OBJECT_ID_USER,
                                      SIMCONNECT_PERIOD_SECOND, SIMCONNECT_DATA_REQUEST_FLAG_CHANGED);
}

void SimConnectImpl::StopDateTimeRequest()
{
    // A periodic request ends by repeating it with the same request ID and definition and
    // PERIOD_NEVER, so this must match StartDateTimeRequest.
    SimConnect_RequestDataOnSimObject(handle_, RequestDateTime, DefDateTime, SIMCONNECT_OBJECT_ID_USER,
                                      SIMCONNECT_PERIOD_NEVER);
}

void SimConnectImpl::StartProbeRequest(DWORD object, DWORD requestId)
{
    // Request IDs outside the probe range are ignored without a call, so they cannot collide with
    // other requests.
    if (requestId < RequestProbeFirst || requestId > RequestProbeLast) return;
    SimConnect_RequestDataOnSimObject(handle_, requestId, DefProbeWeather, object, SIMCONNECT_PERIOD_SECOND,
                                      SIMCONNECT_DATA_REQUEST_FLAG_CHANGED);
}

void SimConnectImpl::StopProbeRequest(DWORD object, DWORD probeIndex)
{
    // The probe with index i was started with request i + 1.
    if (probeIndex >= RequestProbeLast) return;
    // The guard keeps probeIndex + 1 at or below RequestProbeLast. For example, index 2 stops
    // request 3.
    SimConnect_RequestDataOnSimObject(handle_, probeIndex + 1, DefProbeWeather, object, SIMCONNECT_PERIOD_NEVER);
}

void SimConnectImpl::RequestSimState()
{
    // The answer arrives as a system-state message tagged RequestSimState.
    SimConnect_RequestSystemState(handle_, velk_ids::RequestSimState, "Sim");
}

void SimConnectImpl::RequestAircraftLoaded()
{
    SimConnect_RequestSystemState(handle_, velk_ids::RequestAircraftLoaded, "AircraftLoaded");
}

void SimConnectImpl::StartUserAircraftRequests()
{
    // A one-off AircraftLoaded query comes first. Then come the user aircraft's position and
    // motion each visual frame, with interval 1, meaning one frame is skipped between sends, and
    // its state each second.
    RequestAircraftLoaded();
    SimConnect_RequestDataOnSimObject(handle_, RequestUserAircraft, DefUserAircraft, SIMCONNECT_OBJECT_ID_USER,
                                      SIMCONNECT_PERIOD_VISUAL_FRAME, SIMCONNECT_DATA_REQUEST_FLAG_DEFAULT, 0, 1);
    SimConnect_RequestDataOnSimObject(handle_, RequestUserAircraftState, DefUserAircraftState,
                                      SIMCONNECT_OBJECT_ID_USER, SIMCONNECT_PERIOD_SECOND);
}

void SimConnectImpl::RequestAiAircraftScan()
{
    // SimConnect answers with one data message per aircraft within kAiScanRadiusMeters, all tagged
    // RequestAiScan.
    SimConnect_RequestDataOnSimObjectType(handle_, RequestAiScan, DefAiAircraft, kAiScanRadiusMeters,
                                          SIMCONNECT_SIMOBJECT_TYPE_AIRCRAFT);
}

// ---- object creation ----

SIMCONNECT_DATA_INITPOSITION SimConnectImpl::MakeInitPosition(const PlacementData& placement)
{
    // Value-initialised so that any field not set below is zero.
    SIMCONNECT_DATA_INITPOSITION position{};
    position.Latitude = placement.GetLatitude();
    position.Longitude = placement.GetLongitude();
    position.Altitude = placement.GetAltitude();
    position.Pitch = placement.GetPitch();
    position.Bank = placement.GetBank();
    position.Heading = placement.GetHeading();
    // A placement whose altitude is above ground level creates the object with OnGround set.
    // Otherwise the altitude is taken as absolute.
    position.OnGround = placement.IsAltitudeAgl() ? 1 : 0;
    position.Airspeed = 0;
    return position;
}

SIMCONNECT_DATA_INITPOSITION SimConnectImpl::MakeInitPositionRaised(const PlacementData& placement,
                                                                    double heightMeters)
{
    SIMCONNECT_DATA_INITPOSITION position = MakeInitPosition(placement);
    // The height is given in metres and added in feet. For example, 3 m raises the altitude by
    // about 9.84 ft.
    position.Altitude += heightMeters * units::kFeetPerMetre;
    return position;
}

HRESULT SimConnectImpl::CreateObject(const std::string& title, DWORD requestId, const PlacementData& placement)
{
    // Creation is asynchronous: the new object's ID arrives later in an assigned-object-ID message
    // carrying requestId. The HRESULT only says whether the request was sent.
    return SimConnect_AICreateSimulatedObject(handle_, title.c_str(), MakeInitPosition(placement), requestId);
}

HRESULT SimConnectImpl::CreateObjectRaised(const std::string& title, DWORD requestId, const PlacementData& placement,
                                           double heightMeters)
{
    return SimConnect_AICreateSimulatedObject(handle_, title.c_str(), MakeInitPositionRaised(placement, heightMeters),
                                              requestId);
}

void SimConnectImpl::RemoveObject(DWORD object, DWORD requestId)
{
    // requestId tags the removal, so a failure reported for it can be traced to this object.
    SimConnect_AIRemoveObject(handle_, object, requestId);
}

// ---- jetway exchange ----

bool WriteJetwayJob(HANDLE simConnect, const JetwayData& record, HRESULT* result)
{
    // The record names its own target area. Only the four In areas are accepted: for example,
    // AreaJetwayIn1 + 4 returns false with nothing written.
    const DWORD area = record.ClientDataAreaId;
    if (area < AreaJetwayIn1 || area >= AreaJetwayIn1 + kJetwayInAreaCount) return false;
    JetwayBytes bytes = EncodeJetwayData(record);
    // The encoded buffer must fill the whole ClientDefJetwayRecord definition, which is
    // kJetwayRecordSize bytes.
    static_assert(sizeof(bytes) == kJetwayRecordSize);
    const HRESULT written = SimConnect_SetClientData(simConnect, area, ClientDefJetwayRecord,
                                                     SIMCONNECT_CLIENT_DATA_SET_FLAG_DEFAULT, 0, kJetwayRecordSize,
                                                     bytes.data());
    // true means the write was issued. Whether it succeeded is only visible through *result, when
    // the caller passes one.
    if (result) *result = written;
    return true;
}

bool WriteApiAnswer(HANDLE simConnect, const uint8_t* record, size_t size)
{
    // Only a full Out record is written, and the SimConnect result is not reported back.
    if (record == nullptr || size != kApiRecordSize) return false;
    SimConnect_SetClientData(simConnect, AreaApiOut, ClientDefApiRecord, SIMCONNECT_CLIENT_DATA_SET_FLAG_DEFAULT, 0,
                             kApiRecordSize, const_cast<uint8_t*>(record));
    return true;
}

bool SimConnectImpl::SendJetwayData(const JetwayData& record)
{
    // The caller learns only whether the area ID was in range, not whether the write succeeded.
    return WriteJetwayJob(handle_, record);
}

bool SimConnectImpl::RequestJetwayDataOut(DWORD channel)
{
    // Channels count from 1: channel 1 reads AreaJetwayOut1, channel 8 the last Out area. 0 and 9
    // are refused. All channels share one request ID.
    if (channel < 1 || channel > kJetwayOutAreaCount) return false;
    SimConnect_RequestClientData(handle_, AreaJetwayOut1 - 1 + channel, velk_ids::RequestJetwayDataOut,
                                 ClientDefJetwayRecord, SIMCONNECT_CLIENT_DATA_PERIOD_ONCE);
    return true;
}

void SimConnectImpl::RequestAcftLVars()
{
    // A one-off read of the area and definition bound in MapAcftLVarsArea.
    SimConnect_RequestClientData(handle_, AreaAcftLVars, velk_ids::RequestAcftLVars, ClientDefAcftLVars,
                                 SIMCONNECT_CLIENT_DATA_PERIOD_ONCE);
}

// ---- API client data ----

namespace {
// A one-off read. The requests below all read the same In area but with different request IDs, and
// the ID on the arriving data is what tells which request it answers.
void RequestApiArea(HANDLE handle, DWORD area, DWORD request, DWORD definition)
{
    SimConnect_RequestClientData(handle, area, request, definition, SIMCONNECT_CLIENT_DATA_PERIOD_ONCE);
}
}  // namespace

void SimConnectImpl::RequestJetwayQuery()
{
    RequestApiArea(handle_, AreaApiIn, velk_ids::RequestJetwayQuery, ClientDefApiRecord);
}
void SimConnectImpl::RequestJetwayTrigger()
{
    RequestApiArea(handle_, AreaApiIn, velk_ids::RequestJetwayTrigger, ClientDefApiRecord);
}
void SimConnectImpl::RequestJetwayInform()
{
    RequestApiArea(handle_, AreaApiIn, velk_ids::RequestJetwayInform, ClientDefApiRecord);
}
void SimConnectImpl::RequestStandInform()
{
    RequestApiArea(handle_, AreaApiIn, velk_ids::RequestStandInform, ClientDefApiRecord);
}
void SimConnectImpl::RequestJetwayMassQuery()
{
    RequestApiArea(handle_, AreaApiIn, velk_ids::RequestJetwayMassQuery, ClientDefApiRecord);
}
void SimConnectImpl::RequestStandInformLite()
{
    // The Lite request has its own area and definition, unlike the others, which share the In
    // area.
    RequestApiArea(handle_, AreaApiLite, velk_ids::RequestStandInformLite, ClientDefApiLite);
}

void SimConnectImpl::SendApiDataOut(const api_wire::Area& record)
{
    // The size check inside WriteApiAnswer always passes here, because api_wire::Area is
    // kRecordSize bytes and the static_assert below equals that to kApiRecordSize.
    WriteApiAnswer(handle_, record.data(), record.size());
}
void SimConnectImpl::SendMassResponse(const api_wire::MassArea& record)
{
    // Writes the whole mass area in one set. The array's size equals kApiMassResponseSize by the
    // static_assert below.
    SimConnect_SetClientData(handle_, AreaApiMassResponse, ClientDefApiMassResponse,
                             SIMCONNECT_CLIENT_DATA_SET_FLAG_DEFAULT, 0, kApiMassResponseSize,
                             const_cast<uint8_t*>(record.data()));
}
void SimConnectImpl::SendMassResponseVdgs(const api_wire::MassVdgsArea& record)
{
    SimConnect_SetClientData(handle_, AreaApiMassResponseVdgs, ClientDefApiMassResponseVdgs,
                             SIMCONNECT_CLIENT_DATA_SET_FLAG_DEFAULT, 0, kApiMassResponseVdgsSize,
                             const_cast<uint8_t*>(record.data()));
}
void SimConnectImpl::SendApiLite(const api_wire::LiteArea& record)
{
    // The whole 36-byte Lite area is rewritten, answer included, over the request.
    SimConnect_SetClientData(handle_, AreaApiLite, ClientDefApiLite, SIMCONNECT_CLIENT_DATA_SET_FLAG_DEFAULT, 0,
                             kApiLiteSize, const_cast<uint8_t*>(record.data()));
}

// Ties the codec's record sizes to the sizes the areas are created and defined with. A mismatch
// stops the build.
static_assert(api_wire::kRecordSize == kApiRecordSize && api_wire::kMassSize == kApiMassResponseSize &&
              api_wire::kMassVdgsSize == kApiMassResponseVdgsSize && api_wire::kLiteSize == kApiLiteSize);

// ---- texts and menus ----

void SimConnectImpl::PrintMessage(const std::string& text)
{
    // Shows the text for the default kMessageSeconds.
    PrintMessageFor(text, kMessageSeconds);
}

void SimConnectImpl::PrintMessageFor(const std::string& text, double seconds)
{
    // The whole buffer goes out: clear it so that nothing of an older, longer text follows the new one.
    std::memset(messageBuffer_, 0, sizeof(messageBuffer_));
    // At most the buffer size minus 1 bytes are copied, so the last byte stays NUL. A text as long
    // as the buffer loses its final character.
    const size_t length = std::min(text.size(), sizeof(messageBuffer_) - 1);
    std::memcpy(messageBuffer_, text.data(), length);
    // Printed in white for the given seconds. No result event is needed, hence 0.
    SimConnect_Text(handle_, SIMCONNECT_TEXT_TYPE_PRINT_WHITE, static_cast<float>(seconds), 0,
                    sizeof(messageBuffer_), messageBuffer_);
}

void SimConnectImpl::ShowTextMenu(DWORD resultEvent, const void* menuText, DWORD size)
{
    // A null or empty menu is ignored. The answer to a shown menu comes back under resultEvent,
    // which MapMenuEvents maps.
    if (!menuText || size == 0) return;
    SimConnect_Text(handle_, SIMCONNECT_TEXT_TYPE_MENU, 0.0f, resultEvent, std::min(size, kMenuTextSize),
                    const_cast<void*>(menuText));
}

void SimConnectImpl::CloseTextMenu(DWORD resultEvent)
{
    // Sending the menu type again for the same result event, with the empty text, takes the shown
    // menu down.
    SimConnect_Text(handle_, SIMCONNECT_TEXT_TYPE_MENU, 0.0f, resultEvent, sizeof(kEmptyText),
                    const_cast<char*>(menuClosingText_));
}

void SimConnectImpl::AddTopMenu(const std::string& title)
{
    // Mapping to an empty name makes the event private to this client. It must be mapped before
    // the menu item can use it.
    SimConnect_MapClientEventToSimEvent(handle_, EventTopMenu, "");
    SimConnect_MenuAddItem(handle_, title.c_str(), EventTopMenu, 0);
    // FALSE makes the event non-maskable. The group's priority is set separately in
    // SetTopMenuGroupPriority.
    SimConnect_AddClientEventToNotificationGroup(handle_, GroupTopMenu, EventTopMenu, FALSE);
}

void SimConnectImpl::RemoveTopMenu()
{
    SimConnect_MenuDeleteItem(handle_, EventTopMenu);
}

void SimConnectImpl::AddTopMenuItem(const std::string& text, DWORD event)
{
    // Each sub-item gets its own event, mapped and grouped here, so a selection is reported under
    // that event.
    SimConnect_MapClientEventToSimEvent(handle_, event, "");
    SimConnect_MenuAddSubItem(handle_, EventTopMenu, text.c_str(), event, 0);
    SimConnect_AddClientEventToNotificationGroup(handle_, GroupTopMenu, event, FALSE);
}

void SimConnectImpl::AddTopMenuItemMapped(const std::string& text, DWORD event)
{
    // Only adds the item: the event must already be mapped, and grouped if its selection is to be
    // received.
    SimConnect_MenuAddSubItem(handle_, EventTopMenu, text.c_str(), event, 0);
}

void SimConnectImpl::RemoveTopMenuItem(DWORD event)
{
    SimConnect_MenuDeleteSubItem(handle_, EventTopMenu, event);
}

void SimConnectImpl::SetTopMenuGroupPriority()
{
    // Events of a notification group are not delivered until the group has a priority, so this
    // must follow the menu setup.
    SimConnect_SetNotificationGroupPriority(handle_, GroupTopMenu, SIMCONNECT_GROUP_PRIORITY_HIGHEST);
}

// ---- hotkeys ----

void SimConnectImpl::RequestReservedKey()
{
    SimConnect_MapClientEventToSimEvent(handle_, EventReservedKey, "");
    // The simulator takes the first of the three choices still free and reports which key it
    // chose.
    SimConnect_RequestReservedKey(handle_, EventReservedKey, "s", "a", "d");
}

void SimConnectImpl::AddReservedKeyToMenuGroup()
{
    // Like every client event, the reserved key reaches the program only through a notification group.
    SimConnect_AddClientEventToNotificationGroup(handle_, GroupMenu, EventReservedKey, FALSE);
}

HRESULT SimConnectImpl::MapMenuHotkey(const std::string& key, DWORD data)
{
    // The data value travels with EventShowMainMenu, so several hotkeys can share one event and
    // still be told apart. The HRESULT lets the caller detect a key text SimConnect rejects.
    return SimConnect_MapInputEventToClientEvent(handle_, InputGroupHotkeys, key.c_str(), EventShowMainMenu, data,
                                                 SIMCONNECT_UNUSED, 0, FALSE);
}

void SimConnectImpl::EnableHotkeyInput()
{
    // Mapped hotkeys fire only once their input group is on. This has the same effect as
    // EnableMenuHotkey.
    SimConnect_SetInputGroupState(handle_, InputGroupHotkeys, SIMCONNECT_STATE_ON);
}

void SimConnectImpl::EnableMenuHotkey()
{
    SimConnect_SetInputGroupState(handle_, InputGroupHotkeys, SIMCONNECT_STATE_ON);
}

void SimConnectImpl::AddMainMenuEventToGroup()
{
    // TRUE makes the event maskable, and the maskable highest priority lets this client receive it
    // ahead of lower-priority groups.
    SimConnect_AddClientEventToNotificationGroup(handle_, GroupMenu, EventShowMainMenu, TRUE);
    SimConnect_SetNotificationGroupPriority(handle_, GroupMenu, SIMCONNECT_GROUP_PRIORITY_HIGHEST_MASKABLE);
}

// ---- registrations ----

void SimConnectImpl::MapPrivateEvents()
{
    // Both events are private (mapped to an empty name). They are received through GroupPrivate,
    // whose priority is set last.
    SimConnect_MapClientEventToSimEvent(handle_, EventInjectionFinished, "");
    SimConnect_MapClientEventToSimEvent(handle_, EventSimBubbleUpdate, "");
    SimConnect_AddClientEventToNotificationGroup(handle_, GroupPrivate, EventInjectionFinished, TRUE);
    SimConnect_AddClientEventToNotificationGroup(handle_, GroupPrivate, EventSimBubbleUpdate, TRUE);
    SimConnect_SetNotificationGroupPriority(handle_, GroupPrivate, SIMCONNECT_GROUP_PRIORITY_HIGHEST_MASKABLE);
}

void SimConnectImpl::SubscribeSystemEvents()
{
    SimConnect_SubscribeToSystemEvent(handle_, EventSimStart, "SimStart");
    SimConnect_SubscribeToSystemEvent(handle_, EventPause, "Pause");
    SimConnect_SubscribeToSystemEvent(handle_, EventSound, "Sound");
    SimConnect_SubscribeToSystemEvent(handle_, EventSimStop, "SimStop");
    SimConnect_SubscribeToSystemEvent(handle_, EventPositionChanged, "PositionChanged");
    SimConnect_SubscribeToSystemEvent(handle_, EventAircraftLoaded, "AircraftLoaded");
    SimConnect_SubscribeToSystemEvent(handle_, EventFlightLoaded, "FlightLoaded");
    SimConnect_SubscribeToSystemEvent(handle_, Event4Sec, "4sec");
    // PAUSE_SET is only mapped, not subscribed: it is sent to set the pause state.
    SimConnect_MapClientEventToSimEvent(handle_, EventPauseSet, "PAUSE_SET");
}

void SimConnectImpl::SubscribeTimerEvents()
{
    // Frame fires every visual frame, 6Hz six times a second and 1sec once a second. Each comes
    // tagged with its own event ID.
    SimConnect_SubscribeToSystemEvent(handle_, Event1Sec, "1sec");
    SimConnect_SubscribeToSystemEvent(handle_, Event6Hz, "6Hz");
    SimConnect_SubscribeToSystemEvent(handle_, EventFrame, "Frame");
}

void SimConnectImpl::AddNumber(DWORD definition, const char* name, const char* unit, SIMCONNECT_DATATYPE type)
{
    // Epsilon 0 and no datum ID. The order of AddNumber calls on a definition fixes the order of
    // its values in every record sent or received with it.
    SimConnect_AddToDataDefinition(handle_, definition, name, unit, type, 0.0f, SIMCONNECT_UNUSED);
}

void SimConnectImpl::DefineDateTimeData()
{
    // Four values of the default type, then four 32-bit integers. A receiving struct must follow
    // this exact order and these types.
    AddNumber(DefDateTime, "LOCAL MONTH OF YEAR", "Number");
    AddNumber(DefDateTime, "LOCAL DAY OF YEAR", "Number");
    AddNumber(DefDateTime, "LOCAL DAY OF WEEK", "Number");
    AddNumber(DefDateTime, "LOCAL DAY OF MONTH", "Number");
    AddNumber(DefDateTime, "TIME ZONE OFFSET", "Minutes", SIMCONNECT_DATATYPE_INT32);
    AddNumber(DefDateTime, "ZULU TIME", "Minutes", SIMCONNECT_DATATYPE_INT32);
    AddNumber(DefDateTime, "TIME OF DAY", "Enum", SIMCONNECT_DATATYPE_INT32);
    AddNumber(DefDateTime, "LOCAL YEAR", "Number", SIMCONNECT_DATATYPE_INT32);
}

void SimConnectImpl::MapVoiceCaptureEvents()
{
    // Both events go into one group, so the program is notified when voice capture starts and
    // stops.
    SimConnect_MapClientEventToSimEvent(handle_, EventVoiceCaptureStart, "MP_VOICE_CAPTURE_START");
    SimConnect_MapClientEventToSimEvent(handle_, EventVoiceCaptureStop, "MP_VOICE_CAPTURE_STOP");
    SimConnect_AddClientEventToNotificationGroup(handle_, GroupVoiceCapture, EventVoiceCaptureStart, FALSE);
    SimConnect_AddClientEventToNotificationGroup(handle_, GroupVoiceCapture, EventVoiceCaptureStop, FALSE);
    SimConnect_SetNotificationGroupPriority(handle_, GroupVoiceCapture, SIMCONNECT_GROUP_PRIORITY_HIGHEST);
}

void SimConnectImpl::MapFreezeToggleEvent()
{
    // Grouped so that toggles made in the simulator reach the program. FreezeObject sends the
    // separate set events instead.
    SimConnect_MapClientEventToSimEvent(handle_, EventFreezeToggle, "FREEZE_LATITUDE_LONGITUDE_TOGGLE");
    SimConnect_AddClientEventToNotificationGroup(handle_, GroupFreezeToggle, EventFreezeToggle, FALSE);
    SimConnect_SetNotificationGroupPriority(handle_, GroupFreezeToggle, SIMCONNECT_GROUP_PRIORITY_HIGHEST);
}

void SimConnectImpl::MapFreezeSetEvents()
{
    // Mapped but not grouped: these are only transmitted, by FreezeObject.
    SimConnect_MapClientEventToSimEvent(handle_, EventFreezeLatLonSet, "FREEZE_LATITUDE_LONGITUDE_SET");
    SimConnect_MapClientEventToSimEvent(handle_, EventFreezeAltitudeSet, "FREEZE_ALTITUDE_SET");
    SimConnect_MapClientEventToSimEvent(handle_, EventFreezeAttitudeSet, "FREEZE_ATTITUDE_SET");
}

void SimConnectImpl::MapJetwayDataAreas()
{
    // One definition, ClientDefJetwayRecord, serves all twelve jetway areas: a single block of
    // kJetwayRecordSize bytes at offset 0.
    for (DWORD i = 0; i < kJetwayInAreaCount; ++i)
        SimConnect_MapClientDataNameToID(handle_, kJetwayInAreas[i], AreaJetwayIn1 + i);
    for (DWORD i = 0; i < kJetwayOutAreaCount; ++i)
        SimConnect_MapClientDataNameToID(handle_, kJetwayOutAreas[i], AreaJetwayOut1 + i);
    SimConnect_AddToClientDataDefinition(handle_, ClientDefJetwayRecord, SIMCONNECT_CLIENTDATAOFFSET_AUTO,
                                         kJetwayRecordSize);
}

void SimConnectImpl::MapJetwayActionEvents()
{
    struct Entry {
        DWORD id;
        const char* name;
        BOOL maskable;
    };
    // Only DataReceived is added as maskable. Every event is mapped before any is grouped, and the
    // group's priority is set once at the end.
    static constexpr Entry kEvents[] = {
        {EventJetwayStart, "VELK.JetwayAction.Start", FALSE},
        {EventJetwayDataReceived, "VELK.JetwayAction.DataReceived", TRUE},
        {EventJetwayDone, "VELK.JetwayAction.Done", FALSE},
        {EventJetwayIntermediate, "VELK.JetwayAction.Intermediate", FALSE},
        {EventJetwayAbort, "VELK.JetwayAction.Abort", FALSE},
        {EventJetwayResetAll, "VELK.JetwayAction.ResetAll", FALSE},
        {EventJetwayConnectionCheck, "VELK.JetwayAction.ConnectionCheck", FALSE},
        {EventJetwayImmediateStop, "VELK.JetwayAction.ImmediateStop", FALSE},
    };
    for (const Entry& e : kEvents) SimConnect_MapClientEventToSimEvent(handle_, e.id, e.name);
    for (const Entry& e : kEvents)
        SimConnect_AddClientEventToNotificationGroup(handle_, GroupJetwayAction, e.id, e.maskable);
    SimConnect_SetNotificationGroupPriority(handle_, GroupJetwayAction, SIMCONNECT_GROUP_PRIORITY_HIGHEST_MASKABLE);
}

void SimConnectImpl::DefineJetwayMotionData()
{
    static constexpr const char* kMotion[] = {"VELOCITY WORLD Z",    "VELOCITY BODY Z",     "VELOCITY WORLD X",
                                              "VELOCITY BODY X",     "VELOCITY WORLD Y",    "VELOCITY BODY Y",
                                              "ACCELERATION BODY X", "ACCELERATION BODY Y", "ACCELERATION BODY Z"};
    // Nine values make the 72-byte JetwayMotionRecord. VELOCITY WORLD Z also gets its own
    // one-value definition for SetVelocityWorldZ.
    for (const char* name : kMotion) AddNumber(DefJetwayMotion, name, "Number");
    AddNumber(DefVelocityWorldZ, "VELOCITY WORLD Z", "Number");
}

// The areas are made as large as the codec's records.
static_assert(kApiRecordSize == api_wire::kAreaIn.size && kApiRecordSize == api_wire::kAreaOut.size);
// With the asserts beside it, this makes each created area exactly as large as api_wire's
// description of it.
static_assert(kApiMassResponseSize == api_wire::kAreaMass.size && kApiMassResponseVdgsSize == api_wire::kAreaMassVdgs.size);
static_assert(kApiLiteSize == api_wire::kAreaLite.size);

void SimConnectImpl::CreateApiDataAreas()
{
    // The lambdas capture this to reach handle_.
    const auto create = [this](DWORD area, DWORD size) {
        // Creating the area makes this program its owner. It is created with the same size as its
        // definition, so each read or write covers the whole area.
        SimConnect_CreateClientData(handle_, area, size, SIMCONNECT_CREATE_CLIENT_DATA_FLAG_DEFAULT);
    };
    const auto define = [this](DWORD definition, DWORD size) {
        SimConnect_AddToClientDataDefinition(handle_, definition, SIMCONNECT_CLIENTDATAOFFSET_AUTO, size);
    };
    SimConnect_MapClientDataNameToID(handle_, api_wire::kAreaOut.name, AreaApiOut);
    SimConnect_MapClientDataNameToID(handle_, api_wire::kAreaIn.name, AreaApiIn);
    create(AreaApiOut, kApiRecordSize);
    create(AreaApiIn, kApiRecordSize);
    // One definition serves both In and Out, since both are kRecordSize bytes.
    define(ClientDefApiRecord, kApiRecordSize);
    SimConnect_MapClientDataNameToID(handle_, api_wire::kAreaMass.name, AreaApiMassResponse);
    create(AreaApiMassResponse, kApiMassResponseSize);
    define(ClientDefApiMassResponse, kApiMassResponseSize);
    SimConnect_MapClientDataNameToID(handle_, api_wire::kAreaMassVdgs.name, AreaApiMassResponseVdgs);
    create(AreaApiMassResponseVdgs, kApiMassResponseVdgsSize);
    define(ClientDefApiMassResponseVdgs, kApiMassResponseVdgsSize);
    SimConnect_MapClientDataNameToID(handle_, api_wire::kAreaLite.name, AreaApiLite);
    create(AreaApiLite, kApiLiteSize);
    define(ClientDefApiLite, kApiLiteSize);
}

void SimConnectImpl::MapApiEvents()
{
    struct Entry {
        DWORD id;
        const char* name;
        BOOL maskable;
    };
    // Names come from api_wire's exchange tables, so this program and its clients use the same
    // event names. Request events are maskable and answer events are not.
    static constexpr Entry kEvents[] = {
        {EventJetwayQuery, api_wire::kJetwayQueryEvents.request, TRUE},
        {EventJetwayResponse, api_wire::kJetwayQueryEvents.answer, FALSE},
        {EventJetwayTrigger, api_wire::kJetwayTriggerEvents.request, TRUE},
        {EventJetwayTriggerStatus, api_wire::kJetwayTriggerEvents.answer, FALSE},
        {EventJetwayInform, api_wire::kJetwayInformEvents.request, TRUE},
        {EventJetwayInformStatus, api_wire::kJetwayInformEvents.answer, FALSE},
        {EventStandInform, api_wire::kStandInformEvents.request, TRUE},
        {EventStandInformStatus, api_wire::kStandInformEvents.answer, FALSE},
        {EventJetwayMassQuery, api_wire::kMassQueryEvents.request, TRUE},
        {EventJetwayMassResponse, api_wire::kMassQueryEvents.answer, FALSE},
        {EventStandInformLite, api_wire::kStandInformLiteEvents.request, TRUE},
        {EventStandInformStatusLite, api_wire::kStandInformLiteEvents.answer, FALSE},
    };
    // VELK.ReloadAll joins the same group but is set up apart from the table, as a non-maskable
    // event.
    SimConnect_MapClientEventToSimEvent(handle_, EventReloadAll, "VELK.ReloadAll");
    SimConnect_AddClientEventToNotificationGroup(handle_, GroupApi, EventReloadAll, FALSE);
    for (const Entry& e : kEvents) SimConnect_MapClientEventToSimEvent(handle_, e.id, e.name);
    for (const Entry& e : kEvents) SimConnect_AddClientEventToNotificationGroup(handle_, GroupApi, e.id, e.maskable);
    SimConnect_SetNotificationGroupPriority(handle_, GroupApi, SIMCONNECT_GROUP_PRIORITY_HIGHEST_MASKABLE);
}

void SimConnectImpl::MapAcftLVarsArea()
{
    // The area is mapped and given a definition of kAcftLVarsSize bytes for RequestAcftLVars.
    SimConnect_MapClientDataNameToID(handle_, "VELK.AcftLVars.Out", AreaAcftLVars);
    SimConnect_AddToClientDataDefinition(handle_, ClientDefAcftLVars, SIMCONNECT_CLIENTDATAOFFSET_AUTO,
                                         kAcftLVarsSize);
}

void SimConnectImpl::MapAcftLVarsEvents()
{
    // Only the response event is grouped. The query event is mapped so that it can be transmitted.
    SimConnect_MapClientEventToSimEvent(handle_, EventAcftLVarsQuery, "VELK.JetwayAction.AcftLVarsQuery");
    SimConnect_MapClientEventToSimEvent(handle_, EventAcftLVarsResponse, "VELK.JetwayAction.AcftLVarsResponse");
    SimConnect_AddClientEventToNotificationGroup(handle_, GroupAcftLVars, EventAcftLVarsResponse, TRUE);
    SimConnect_SetNotificationGroupPriority(handle_, GroupAcftLVars, SIMCONNECT_GROUP_PRIORITY_HIGHEST_MASKABLE);
}

void SimConnectImpl::MapWatchdogEvent()
{
    // Mapped without a group, so the program can send it but does not receive it.
    SimConnect_MapClientEventToSimEvent(handle_, EventWatchdog, "VELK.Watchdog");
}

void SimConnectImpl::MapMenuEvents()
{
    SimConnect_MapClientEventToSimEvent(handle_, EventShowMainMenu, "VELK.ShowMainMenu");
    SimConnect_MapClientEventToSimEvent(handle_, EventShowSubMenu, "VELK.ShowSubMenu");
    SimConnect_MapClientEventToSimEvent(handle_, EventShowJetwayMenu, "VELK.ShowJetwayMenu");
    SimConnect_MapClientEventToSimEvent(handle_, EventShowJetwayMenuStandOps, "VELK.ShowJetwayMenuStandOps");
    SimConnect_MapClientEventToSimEvent(handle_, EventShowStandsMenu, "VELK.ShowStandsMenu");
    // The loop relies on the IDs from EventShowSubMenu to EventShowStandsMenu being consecutive.
    // EventShowMainMenu is not in it, because AddMainMenuEventToGroup adds that one.
    for (DWORD e = EventShowSubMenu; e <= EventShowStandsMenu; ++e)
        SimConnect_AddClientEventToNotificationGroup(handle_, GroupMenu, e, TRUE);
    // The text menus' answers come back under these events: the simulator delivers only mapped ones.
    for (DWORD e = EventMainMenuResult; e <= EventStandOpsPageResult; ++e)
        SimConnect_MapClientEventToSimEvent(handle_, e, "");
}

void SimConnectImpl::DefineObjectData()
{
    AddNumber(DefVelocityBodyZ, "VELOCITY BODY Z", "Number");
    AddNumber(DefVelocityWorldX, "VELOCITY WORLD X", "Number");
    // Four values, 32 bytes, make up GateNumberRecord in this order.
    for (const char* name : {"ACCELERATION BODY X", "ACCELERATION BODY Y", "ACCELERATION BODY Z", "VELOCITY BODY X"})
        AddNumber(DefGateNumber, name, "Number");
    // Five values, 40 bytes, make up VdgsDisplayRecord in this order.
    for (const char* name : {"VELOCITY WORLD X", "VELOCITY WORLD Y", "VELOCITY WORLD Z", "VELOCITY BODY X",
                             "VELOCITY BODY Y"})
        AddNumber(DefVdgsDisplay, name, "Number");
    // Units match the setters: altitude in feet, and heading, pitch and bank in radians.
    AddNumber(DefAltitude, "PLANE ALTITUDE", "Feet");
    AddNumber(DefHeading, "PLANE HEADING DEGREES TRUE", "Radians");
    AddNumber(DefPitch, "PLANE PITCH DEGREES", "Radians");
    AddNumber(DefBank, "PLANE BANK DEGREES", "Radians");

    // COM STATUS is a 64-bit integer and is followed by four values of the default type. A
    // receiver must read them in this layout.
    AddNumber(DefComRadios, "COM STATUS:1", "Enum", SIMCONNECT_DATATYPE_INT64);
    AddNumber(DefComRadios, "COM ACTIVE FREQUENCY:1", "MHz");
    AddNumber(DefComRadios, "COM TRANSMIT:1", "Bool");
    AddNumber(DefComRadios, "COM ACTIVE FREQUENCY:2", "MHz");
    AddNumber(DefComRadios, "COM TRANSMIT:2", "Bool");

    // Six 32-bit integers, so each probe answer is 24 bytes, sent once a second when a value
    // changes.
    AddNumber(DefProbeWeather, "AMBIENT WIND DIRECTION", "Degrees", SIMCONNECT_DATATYPE_INT32);
    AddNumber(DefProbeWeather, "AMBIENT WIND VELOCITY", "Knots", SIMCONNECT_DATATYPE_INT32);
    AddNumber(DefProbeWeather, "AMBIENT VISIBILITY", "Meters", SIMCONNECT_DATATYPE_INT32);
    AddNumber(DefProbeWeather, "AMBIENT PRECIP STATE", "Mask", SIMCONNECT_DATATYPE_INT32);
    AddNumber(DefProbeWeather, "AMBIENT TEMPERATURE", "Celsius", SIMCONNECT_DATATYPE_INT32);
    AddNumber(DefProbeWeather, "SEA LEVEL PRESSURE", "Hectopascal", SIMCONNECT_DATATYPE_INT32);
}

void SimConnectImpl::DefineAircraftData()
{
    AddNumber(DefVelocityBodyY, "VELOCITY BODY Y", "Number");
    AddNumber(DefSimDisabled, "SIM DISABLED", "Number");

    // Six position and attitude values, four velocities in metres per second, then ground speed in
    // knots: eleven values in each per-frame answer.
    AddNumber(DefUserAircraft, "Plane Latitude", "degrees");
    AddNumber(DefUserAircraft, "Plane Longitude", "degrees");
    AddNumber(DefUserAircraft, "PLANE ALTITUDE", "Feet");
    AddNumber(DefUserAircraft, "PLANE PITCH DEGREES", "Radians");
    AddNumber(DefUserAircraft, "PLANE BANK DEGREES", "Radians");
    AddNumber(DefUserAircraft, "PLANE HEADING DEGREES TRUE", "Radians");
    for (const char* name : {"VELOCITY WORLD X", "VELOCITY WORLD Y", "VELOCITY WORLD Z", "VELOCITY BODY Z"})
        AddNumber(DefUserAircraft, name, "meter per second");
    AddNumber(DefUserAircraft, "GROUND VELOCITY", "Knots");

    // Nine numbers followed by SIM ON GROUND, in this order in each per-second state answer.
    for (const char* name : {"BRAKE PARKING INDICATOR", "LIGHT BEACON", "NUMBER OF ENGINES", "GENERAL ENG RPM:1",
                             "GENERAL ENG RPM:2", "GENERAL ENG RPM:3", "GENERAL ENG RPM:4", "BRAKE INDICATOR",
                             "IS SLEW ACTIVE"})
        AddNumber(DefUserAircraftState, name, "Number");
    AddNumber(DefUserAircraftState, "SIM ON GROUND", "Bool");

    // Six values, 48 bytes, matching ObjectPlacementRecord for SetObjectPlacement.
    AddNumber(DefObjectPlacement, "Plane Latitude", "degrees");
    AddNumber(DefObjectPlacement, "Plane Longitude", "degrees");
    AddNumber(DefObjectPlacement, "PLANE ALTITUDE", "Feet");
    AddNumber(DefObjectPlacement, "PLANE PITCH DEGREES", "Radians");
    AddNumber(DefObjectPlacement, "PLANE BANK DEGREES", "Radians");
    AddNumber(DefObjectPlacement, "PLANE HEADING DEGREES TRUE", "Radians");

    AddNumber(DefAiAircraft, "Plane Latitude", "degrees");
    AddNumber(DefAiAircraft, "Plane Longitude", "degrees");
    AddNumber(DefAiAircraft, "PLANE ALTITUDE", "Feet");
    AddNumber(DefAiAircraft, "PLANE HEADING DEGREES TRUE", "Radians");
    AddNumber(DefAiAircraft, "SIM ON GROUND", "Bool");
    AddNumber(DefAiAircraft, "IS USER SIM", "Bool");
    // String values take no unit. The fixed 32- and 128-byte strings keep fixed offsets, but the
    // three STRINGV fields vary in length. So the offset of AI TRAFFIC STATE, after them, differs
    // between answers and has to be found by walking the strings.
    AddNumber(DefAiAircraft, "AI TRAFFIC CURRENT AIRPORT", nullptr, SIMCONNECT_DATATYPE_STRING32);
    AddNumber(DefAiAircraft, "AI TRAFFIC ASSIGNED PARKING", nullptr, SIMCONNECT_DATATYPE_STRING128);
    AddNumber(DefAiAircraft, "ATC ID", nullptr, SIMCONNECT_DATATYPE_STRINGV);
    AddNumber(DefAiAircraft, "ATC MODEL", nullptr, SIMCONNECT_DATATYPE_STRINGV);
    AddNumber(DefAiAircraft, "TITLE", nullptr, SIMCONNECT_DATATYPE_STRINGV);
    AddNumber(DefAiAircraft, "AI TRAFFIC STATE", nullptr, SIMCONNECT_DATATYPE_STRING32);
}
