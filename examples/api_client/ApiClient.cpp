/*
 * Speaks the API's protocol to the simulator through SimConnect. Register maps the request and
 * answer events, names the client-data areas, adds one definition per area size and subscribes to
 * the areas' writes. Each request method encodes a record, writes it to its area and then
 * transmits the event that announces it. HandleMessage must be given every dispatched message: it
 * keeps a copy of each area write, and when an answer event arrives it decodes the matching kept
 * copy into an Answer queued for TakeAnswer. Refused calls become texts queued for TakeError,
 * named through the packet ids remembered after each successful call.
 */
#include "examples/api_client/ApiClient.h"

#include <algorithm>
#include <cstring>

namespace api_client {
namespace {

// The client's own ids: any numbers will do, they only have to differ from each other within their kind.
constexpr DWORD kGroup = 0x4150;  // the notification group of the answer events

// Enumerators without a value count on from the one before, so the six request events and the six
// answer events form two blocks in the same order as kRequestEvents and kAnswerEvents; events
// mapped by name take kEventFirstOnDemand plus nextId_.
enum EventId : DWORD {
    kEventJetwayQuery = 0x4101,
    kEventJetwayTrigger,
    kEventJetwayInform,
    kEventStandInform,
    kEventMassQuery,
    kEventStandInformLite,
    kEventJetwayResponse = 0x4121,
    kEventTriggerStatus,
    kEventInformStatus,
    kEventStandStatus,
    kEventMassResponse,
    kEventLiteStatus,
    kEventFirstOnDemand = 0x4200,  // events sent by name that are not the API's
};

// Only kAreaIn has a value; the others follow it one by one.
enum AreaId : DWORD { kAreaIn = 0x4301, kAreaOut, kAreaMass, kAreaMassVdgs, kAreaLite };

// Definitions: one block from offset 0 of the area's size; other sizes get ids from kDefinitionOnDemand.
enum DefinitionId : DWORD {
    // kAreaIn and kAreaOut both use kDefinitionRecord; definitions made later by Definition() take
    // kDefinitionOnDemand plus nextId_, the same counter the on-demand events draw from, so no two
    // get the same offset.
    kDefinitionRecord = 0x4401,
    kDefinitionMass,
    kDefinitionMassVdgs,
    kDefinitionLite,
    kDefinitionOnDemand = 0x4500,
};

// Each subscription carries its own request id, which is how HandleMessage tells which kept copy
// an area write belongs to.
enum RequestId : DWORD {
    kRequestOut = 0x4601,
    kRequestMass,
    kRequestMassVdgs,
    kRequestLite,
    kRequestIn,          // once, only to learn whether the request area exists
    kRequestRegistered,  // the system state asked for at the end of the registration
};

struct EventName {
    DWORD id;
    const char* name;
};
// These events are only mapped: the client transmits them and does not listen to them.
constexpr EventName kRequestEvents[] = {
    {kEventJetwayQuery, api_wire::kJetwayQueryEvents.request},
    {kEventJetwayTrigger, api_wire::kJetwayTriggerEvents.request},
    {kEventJetwayInform, api_wire::kJetwayInformEvents.request},
    {kEventStandInform, api_wire::kStandInformEvents.request},
    {kEventMassQuery, api_wire::kMassQueryEvents.request},
    {kEventStandInformLite, api_wire::kStandInformLiteEvents.request},
};
// These events are mapped and added to kGroup, so they arrive as events whose group is kGroup, the
// only events HandleMessage decodes.
constexpr EventName kAnswerEvents[] = {
    {kEventJetwayResponse, api_wire::kJetwayQueryEvents.answer},
    {kEventTriggerStatus, api_wire::kJetwayTriggerEvents.answer},
    {kEventInformStatus, api_wire::kJetwayInformEvents.answer},
    {kEventStandStatus, api_wire::kStandInformEvents.answer},
    {kEventMassResponse, api_wire::kMassQueryEvents.answer},
    {kEventLiteStatus, api_wire::kStandInformLiteEvents.answer},
};

struct AreaSpec {
    DWORD id;
    const char* name;
    size_t size;
    DWORD definition;
    // ON_SET subscriptions deliver every write to the area; kRequestIn uses PERIOD_ONCE instead
    // (see Register).
    DWORD request;  // the subscription to its writes; kRequestIn asks once
};
// Register walks this table in order; an area listed here with a size already seen reuses the
// first definition made for that size.
constexpr AreaSpec kAreas[] = {
    {kAreaIn, api_wire::kAreaIn.name, api_wire::kAreaIn.size, kDefinitionRecord, kRequestIn},
    {kAreaOut, api_wire::kAreaOut.name, api_wire::kAreaOut.size, kDefinitionRecord, kRequestOut},
    {kAreaMass, api_wire::kAreaMass.name, api_wire::kAreaMass.size, kDefinitionMass, kRequestMass},
    {kAreaMassVdgs, api_wire::kAreaMassVdgs.name, api_wire::kAreaMassVdgs.size, kDefinitionMassVdgs,
     kRequestMassVdgs},
    {kAreaLite, api_wire::kAreaLite.name, api_wire::kAreaLite.size, kDefinitionLite, kRequestLite},
};

// The message's record into the kept copy of its area; bytes the message lacks become zero.
template <size_t N>
void Keep(const SIMCONNECT_RECV_CLIENT_DATA& data, DWORD size, std::array<uint8_t, N>& area)
{
    // Bytes after the message header, clipped to the kept copy: a message carrying 10 record bytes
    // into a 16-byte copy fills 10 and zeroes 6. HandleMessage checks that size is at least
    // SIMCONNECT_DATA_OFFSET first, so the subtraction cannot wrap.
    const size_t have = std::min<size_t>(size - SIMCONNECT_DATA_OFFSET, N);
    std::memcpy(area.data(), reinterpret_cast<const uint8_t*>(&data) + SIMCONNECT_DATA_OFFSET, have);
    // Zeroing the tail keeps a shorter write from leaving bytes of an older one behind.
    std::fill(area.begin() + static_cast<long>(have), area.end(), 0);
}

// The protocol's word of a value; `prefix` and the number when it has none.
template <size_t N>
std::string Named(const std::string& prefix, uint32_t value, const api_wire::ValueSpec (&table)[N])
{
    // A null word means the table has no entry for the value; then the text is the prefix and the
    // number, e.g. "status " and 7 gives "status 7".
    const char* word = api_wire::WordOf(table, value);
    return word ? word : prefix + std::to_string(value);
}

std::string TriggerStatusText(uint32_t status) { return Named("status ", status, api_wire::kTriggerStatuses); }
std::string InformStatusText(uint32_t status) { return Named("status ", status, api_wire::kInformStatuses); }
std::string StandStatusText(uint32_t status) { return Named("status ", status, api_wire::kStandStatuses); }
std::string SlotStateText(uint32_t state) { return Named("state ", state, api_wire::kSlotStates); }
// With the "?" prefix an unknown type 5 reads "?5".
std::string JetwayTypeText(uint32_t type) { return Named("?", type, api_wire::kJetwayTypes); }

std::string CategoryText(int32_t category)
{
    // Indexed by category minus 30, so the nine names cover categories 30 to 38.
    static const char* const kParkings[] = {"NONE",      "N_PARKING", "NE_PARKING", "NW_PARKING", "SE_PARKING",
                                            "S_PARKING", "SW_PARKING", "W_PARKING", "E_PARKING"};
    if (category == 0) return "OTHER";
    if (category == 1) return "PARKING";
    if (category == 2) return "DOCK";
    if (category == 3) return "GATE";
    // The 26 categories 4 to 29 map to letters: 4 gives GATE_A, 5 GATE_B, 29 GATE_Z.
    if (category >= 4 && category <= 29) return std::string("GATE_") + static_cast<char>('A' + category - 4);
    // For example category 31 gives kParkings[1], "N_PARKING".
    if (category >= 30 && category <= 38) return kParkings[category - 30];
    // Anything outside 0 to 38, negatives included, falls through to the number.
    return "category " + std::to_string(category);
}

// Only exactly 1 is singular: 0 gives "0 jetways", 2 gives "2 jetways".
std::string Jetways(int32_t n) { return std::to_string(n) + (n == 1 ? " jetway" : " jetways"); }

std::string StandText(const api_wire::StandRef& stand)
{
    return stand.icao + " " + stand.name + " " + std::to_string(stand.number);
}

}  // namespace

// The response echoes the query's bytes from the request area, starting at kQueryEcho's offset;
// each query field is found in the echo by its request-area offset minus that base.
api_wire::StandRef QueriedStand(const api_wire::JetwayResponse& r)
{
    const size_t base = api_wire::in::kQueryEcho.offset;
    const auto shifted = [&](api_wire::Field f) { return api_wire::Field{f.offset - base, f.size}; };
    api_wire::StandRef stand;
    stand.icao = api_wire::ReadText(r.echo.data(), shifted(api_wire::in::kQueryIcao));
    stand.name = api_wire::ReadText(r.echo.data(), shifted(api_wire::in::kQueryStand));
    const uint8_t* n = r.echo.data() + (api_wire::in::kQueryNumber.offset - base);
    // The stand number is assembled least significant byte first, so bytes 22, 0, 0, 0 give 22
    // whatever the host's byte order or the echo's alignment.
    stand.number = uint32_t(n[0]) | uint32_t(n[1]) << 8 | uint32_t(n[2]) << 16 | uint32_t(n[3]) << 24;
    return stand;
}

const char* KindName(Answer::Kind kind)
{
    switch (kind) {
    case Answer::Kind::JetwayResponse: return "JetwayResponse";
    case Answer::Kind::TriggerStatus: return "JetwayTriggerStatus";
    case Answer::Kind::InformStatus: return "JetwayInformStatus";
    case Answer::Kind::StandStatus: return "StandInformStatus";
    case Answer::Kind::MassResponse: return "JetwayMassResponse";
    case Answer::Kind::LiteStatus: return "StandInformStatus.Lite";
    }
    // Reached only by a value outside the six named kinds.
    return "?";
}

// Exception messages name the failed call only by its packet id; this maps the id of the call just
// sent to a description so HandleMessage can word the error. When the id cannot be read nothing is
// stored and the error falls back to the packet number.
void ApiClient::Remember(const std::string& what)
{
    DWORD packet = 0;
    if (SimConnect_GetLastSentPacketID(handle_, &packet) == S_OK) packets_[packet] = what;
}

// A failed call makes the result false but does not stop the others, so every step is still tried;
// only calls that succeeded are remembered. Registered() turns true once the system-state answer
// requested at the end comes back through HandleMessage.
bool ApiClient::Register()
{
    bool ok = true;
    const auto call = [&](HRESULT hr, const std::string& what) {
        if (FAILED(hr)) ok = false;
        else Remember(what);
    };
    for (const EventName& e : kRequestEvents)
        call(SimConnect_MapClientEventToSimEvent(handle_, e.id, e.name), "mapping of event " + std::string(e.name));
    for (const EventName& e : kAnswerEvents) {
        call(SimConnect_MapClientEventToSimEvent(handle_, e.id, e.name), "mapping of event " + std::string(e.name));
        // FALSE leaves the events unmaskable, so this client's listening does not keep them from
        // other clients.
        call(SimConnect_AddClientEventToNotificationGroup(handle_, kGroup, e.id, FALSE),
             "listening to event " + std::string(e.name));
    }
    call(SimConnect_SetNotificationGroupPriority(handle_, kGroup, SIMCONNECT_GROUP_PRIORITY_HIGHEST),
         "priority of the answer events' group");

    for (const AreaSpec& a : kAreas) {
        const std::string name = a.name;
        call(SimConnect_MapClientDataNameToID(handle_, a.name, a.id), "mapping of area " + name);
        // emplace succeeds only for a size not seen before, so each distinct size gets one
        // definition; Definition() later finds these by size for writes.
        if (definitions_.emplace(a.size, a.definition).second)
            call(SimConnect_AddToClientDataDefinition(handle_, a.definition, 0, static_cast<DWORD>(a.size)),
                 "definition of " + std::to_string(a.size) + " bytes");
        // The request area is asked for once: the answer is not needed, a refusal says it does not exist.
        const auto period = a.id == kAreaIn ? SIMCONNECT_CLIENT_DATA_PERIOD_ONCE : SIMCONNECT_CLIENT_DATA_PERIOD_ON_SET;
        // The subscription uses a.definition even when the definition was added under another
        // area's entry of the same size.
        const HRESULT hr = SimConnect_RequestClientData(handle_, a.id, a.request, a.definition, period);
        call(hr, "subscription to area " + name);
        DWORD packet = 0;
        // Only subscription packets are recorded here, so an exception on one of them can be told
        // apart as a missing area rather than an error.
        if (SUCCEEDED(hr) && SimConnect_GetLastSentPacketID(handle_, &packet) == S_OK) areaPackets_[packet] = name;
    }

    // Answered after everything above was handled: the simulator answers its clients' calls in order.
    call(SimConnect_RequestSystemState(handle_, kRequestRegistered, "Sim"), "the end of the registration");
    return ok;
}

// Errors come out oldest first; false once the queue is empty.
bool ApiClient::TakeError(std::string& text)
{
    if (errors_.empty()) return false;
    text = std::move(errors_.front());
    errors_.pop_front();
    return true;
}

// Writes need a definition exactly as long as the data; sizes already defined reuse their id, any
// other size gets a new one. A refused definition returns 0, which no id here can be, and stores
// nothing, so the same size is tried again with a new id next time.
DWORD ApiClient::Definition(size_t size)
{
    auto it = definitions_.find(size);
    if (it != definitions_.end()) return it->second;
    const DWORD id = kDefinitionOnDemand + nextId_++;
    if (FAILED(SimConnect_AddToClientDataDefinition(handle_, id, 0, static_cast<DWORD>(size)))) return 0;
    Remember("definition of " + std::to_string(size) + " bytes");
    definitions_[size] = id;
    return id;
}

// The write starts at offset 0 of the area and covers `size` bytes, through the definition of
// exactly that size.
bool ApiClient::WriteRecord(DWORD area, const uint8_t* data, size_t size, const std::string& what)
{
    const DWORD definition = Definition(size);
    if (definition == 0) return false;
    if (FAILED(SimConnect_SetClientData(handle_, area, definition, SIMCONNECT_CLIENT_DATA_SET_FLAG_DEFAULT, 0,
                                        static_cast<DWORD>(size), const_cast<uint8_t*>(data))))
        return false;
    Remember(what);
    return true;
}

bool ApiClient::Send(DWORD event, const std::string& name)
{
    // With GROUPID_IS_PRIORITY the group argument is read as a priority; the event carries 0 as
    // its data.
    if (FAILED(SimConnect_TransmitClientEvent(handle_, SIMCONNECT_OBJECT_ID_USER, event, 0,
                                              SIMCONNECT_GROUP_PRIORITY_HIGHEST,
                                              SIMCONNECT_EVENT_FLAG_GROUPID_IS_PRIORITY)))
        return false;
    Remember("event " + name);
    return true;
}

bool ApiClient::JetwayQuery(const api_wire::JetwayQueryRequest& request)
{
    // request_ is shared by all requests to kAreaIn; zeroing it first leaves no bytes of the
    // previous request in fields this encoder does not set.
    request_.fill(0);
    api_wire::EncodeJetwayQuery(request, request_);
    // The event is sent only when the write was accepted, and after it, so the request is in the
    // area before its event announces it.
    return WriteRecord(kAreaIn, request_.data(), request_.size(), "JetwayQuery request") &&
           Send(kEventJetwayQuery, api_wire::kJetwayQueryEvents.request);
}

bool ApiClient::JetwayTrigger(const api_wire::JetwayTriggerRequest& request)
{
    request_.fill(0);
    api_wire::EncodeJetwayTrigger(request, request_);
    return WriteRecord(kAreaIn, request_.data(), request_.size(), "JetwayTrigger request") &&
           Send(kEventJetwayTrigger, api_wire::kJetwayTriggerEvents.request);
}

bool ApiClient::JetwayInform(const api_wire::JetwayInformRequest& request)
{
    request_.fill(0);
    api_wire::EncodeJetwayInform(request, request_);
    return WriteRecord(kAreaIn, request_.data(), request_.size(), "JetwayInform request") &&
           Send(kEventJetwayInform, api_wire::kJetwayInformEvents.request);
}

bool ApiClient::StandInform(const api_wire::StandInformRequest& request)
{
    request_.fill(0);
    api_wire::EncodeStandInform(request, request_);
    return WriteRecord(kAreaIn, request_.data(), request_.size(), "StandInform request") &&
           Send(kEventStandInform, api_wire::kStandInformEvents.request);
}

bool ApiClient::MassQuery(const api_wire::MassQueryRequest& request)
{
    request_.fill(0);
    api_wire::EncodeMassQuery(request, request_);
    return WriteRecord(kAreaIn, request_.data(), request_.size(), "JetwayMassQuery request") &&
           Send(kEventMassQuery, api_wire::kMassQueryEvents.request);
}

bool ApiClient::StandInformLite(const api_wire::LiteRecord& request)
{
    // Value-initialised, so every byte EncodeLite does not set is zero.
    api_wire::LiteArea area{};
    api_wire::EncodeLite(request, area);
    return WriteRecord(kAreaLite, area.data(), area.size(), "StandInform.Lite request") &&
           Send(kEventStandInformLite, api_wire::kStandInformLiteEvents.request);
}

bool ApiClient::WriteRequestArea(const uint8_t* data, size_t size)
{
    // Raw writes go through unencoded; null, empty or longer-than-the-area data is refused before
    // anything is sent.
    if (data == nullptr || size == 0 || size > api_wire::kRecordSize) return false;
    return WriteRecord(kAreaIn, data, size, "raw write of " + std::to_string(size) + " bytes to " + api_wire::kAreaIn.name);
}

bool ApiClient::WriteLiteArea(const uint8_t* data, size_t size)
{
    if (data == nullptr || size == 0 || size > api_wire::kLiteSize) return false;
    return WriteRecord(kAreaLite, data, size, "raw write of " + std::to_string(size) + " bytes to " + api_wire::kAreaLite.name);
}

// The API's own event names, answer events included, reuse the ids Register mapped; any other name
// is mapped once and cached in extraEvents_. A refused mapping caches nothing, so the next call
// with that name maps it again under a new id.
bool ApiClient::SendRequestEvent(const std::string& eventName)
{
    for (const EventName& e : kRequestEvents)
        if (eventName == e.name) return Send(e.id, eventName);
    for (const EventName& e : kAnswerEvents)
        if (eventName == e.name) return Send(e.id, eventName);
    auto it = extraEvents_.find(eventName);
    if (it == extraEvents_.end()) {
        const DWORD id = kEventFirstOnDemand + nextId_++;
        if (FAILED(SimConnect_MapClientEventToSimEvent(handle_, id, eventName.c_str()))) return false;
        Remember("mapping of event " + eventName);
        it = extraEvents_.emplace(eventName, id).first;
    }
    return Send(it->second, eventName);
}

void ApiClient::HandleMessage(const SIMCONNECT_RECV* message, DWORD size)
{
    if (message == nullptr || size < sizeof(SIMCONNECT_RECV)) return;
    switch (message->dwID) {
    case SIMCONNECT_RECV_ID_CLIENT_DATA: {
        // Keep subtracts SIMCONNECT_DATA_OFFSET from size, so a message shorter than that is
        // dropped here.
        if (size < SIMCONNECT_DATA_OFFSET) return;
        const auto& data = *static_cast<const SIMCONNECT_RECV_CLIENT_DATA*>(message);
        switch (data.dwRequestID) {
        case kRequestOut: return Keep(data, size, out_);
        case kRequestMass: return Keep(data, size, mass_);
        case kRequestMassVdgs: return Keep(data, size, massVdgs_);
        case kRequestLite: return Keep(data, size, lite_);
        // kRequestIn's single answer lands here: its content is not used.
        default: return;
        }
    }
    case SIMCONNECT_RECV_ID_SYSTEM_STATE: {
        if (size < sizeof(SIMCONNECT_RECV_SYSTEM_STATE)) return;
        if (static_cast<const SIMCONNECT_RECV_SYSTEM_STATE*>(message)->dwRequestID == kRequestRegistered)
            registered_ = true;
        return;
    }
    case SIMCONNECT_RECV_ID_EXCEPTION: {
        if (size < sizeof(SIMCONNECT_RECV_EXCEPTION)) return;
        const auto& e = *static_cast<const SIMCONNECT_RECV_EXCEPTION*>(message);
        // A refused subscription: the area does not exist (noted once, not as an error).
        auto area = areaPackets_.find(e.dwSendID);
        // Only an unrecognised-id refusal of a subscription counts as a missing area; any other
        // exception on such a packet becomes an error below. Each name is listed once however
        // often it is refused.
        if (area != areaPackets_.end() && e.dwException == SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID) {
            if (std::find(missingAreas_.begin(), missingAreas_.end(), area->second) == missingAreas_.end())
                missingAreas_.push_back(area->second);
            return;
        }
        auto packet = packets_.find(e.dwSendID);
        // For example "the simulator refused mapping of event X (exception 1, argument 2)", with
        // the packet number in place of the description when none was remembered.
        errors_.push_back("the simulator refused " +
                          (packet != packets_.end() ? packet->second : "packet " + std::to_string(e.dwSendID)) +
                          " (exception " + std::to_string(e.dwException) + ", argument " + std::to_string(e.dwIndex) +
                          ")");
        return;
    }
    case SIMCONNECT_RECV_ID_EVENT: {
        if (size < sizeof(SIMCONNECT_RECV_EVENT)) return;
        const auto& event = *static_cast<const SIMCONNECT_RECV_EVENT*>(message);
        // Events outside kGroup, such as system events a caller subscribed to on its own, are left
        // to the caller.
        if (event.uGroupID != kGroup) return;
        Answer answer;
        // The event's own data word; Describe shows it for trigger statuses when it is not zero.
        answer.eventData = event.dwData;
        bool decoded = false;
        switch (event.uEventID) {
        case kEventJetwayResponse:
            answer.kind = Answer::Kind::JetwayResponse;
            // The answer is decoded from the copy of the out area kept last, so it holds whatever
            // write reached this client before the event.
            decoded = api_wire::DecodeJetwayResponse(out_.data(), out_.size(), answer.jetways);
            break;
        case kEventTriggerStatus:
            answer.kind = Answer::Kind::TriggerStatus;
            decoded = api_wire::DecodeTriggerStatus(out_.data(), out_.size(), answer.status);
            break;
        case kEventInformStatus:
            answer.kind = Answer::Kind::InformStatus;
            decoded = api_wire::DecodeInformStatus(out_.data(), out_.size(), answer.status);
            break;
        case kEventStandStatus:
            answer.kind = Answer::Kind::StandStatus;
            decoded = api_wire::DecodeStandStatus(out_.data(), out_.size(), answer.status);
            break;
        case kEventMassResponse:
            answer.kind = Answer::Kind::MassResponse;
            // A mass response needs both areas: if either fails to decode the whole answer is
            // dropped.
            decoded = api_wire::DecodeMassResponse(mass_.data(), mass_.size(), answer.stands) &&
                      api_wire::DecodeMassResponseVdgs(massVdgs_.data(), massVdgs_.size(), answer.guidanceStands);
            break;
        case kEventLiteStatus:
            answer.kind = Answer::Kind::LiteStatus;
            decoded = api_wire::DecodeLite(lite_.data(), lite_.size(), answer.lite);
            break;
        default: return;
        }
        // Answers that do not decode are dropped without an error.
        if (decoded) answers_.push_back(std::move(answer));
        return;
    }
    default: return;
    }
}

// Answers come out in arrival order; false once the queue is empty.
bool ApiClient::TakeAnswer(Answer& answer)
{
    if (answers_.empty()) return false;
    answer = std::move(answers_.front());
    answers_.pop_front();
    return true;
}

// The first line is the kind and a summary; slots and stand entries follow, each on its own line
// indented by two spaces.
std::string Describe(const Answer& a)
{
    std::string text = KindName(a.kind);
    switch (a.kind) {
    case Answer::Kind::JetwayResponse: {
        const api_wire::JetwayResponse& r = a.jetways;
        text += " " + StandText(QueriedStand(r)) + ": " + Jetways(static_cast<int32_t>(r.count));
        // The count shown is the full count, but at most kSlots slots are listed.
        const size_t slots = std::min<size_t>(r.count, api_wire::kSlots);
        for (size_t i = 0; i < slots; ++i) {
            text += "\n  slot " + std::to_string(i + 1) + ": jetway " + std::to_string(r.ids[i]) + " '" + r.names[i] +
                    "' type " + JetwayTypeText(r.types[i]) + ", " + SlotStateText(r.states[i]);
            const std::string door = api_wire::DoorName(r.doors[i]);
            // A slot whose door has no name gets no "at" part.
            if (!door.empty()) text += " at " + door;
        }
        return text;
    }
    case Answer::Kind::TriggerStatus:
        text += ": jetway " + std::to_string(a.status.jetwayId) + " " + TriggerStatusText(a.status.status) + " (" +
                std::to_string(a.status.status) + ")";
        if (a.eventData != 0) text += ", event data " + std::to_string(a.eventData);
        return text;
    case Answer::Kind::InformStatus:
        return text + ": jetway " + std::to_string(a.status.jetwayId) + " " + InformStatusText(a.status.status) +
               " (" + std::to_string(a.status.status) + ")";
    case Answer::Kind::StandStatus:
        return text + ": " + StandStatusText(a.status.status) + " (" + std::to_string(a.status.status) + ")";
    case Answer::Kind::LiteStatus:
        return text + " " + StandText(a.lite.stand) + ": " + StandStatusText(a.lite.status) + " (" +
               std::to_string(a.lite.status) + ")";
    case Answer::Kind::MassResponse: {
        text += " " + a.stands.icao + ": " + std::to_string(a.stands.entries.size()) + " stands with jetways";
        for (const api_wire::MassEntry& e : a.stands.entries)
            text += "\n  " + CategoryText(e.category) + " " + std::to_string(e.number) + ": " + Jetways(e.jetways);
        text += "\nguidance stands " + a.guidanceStands.icao + ": " + std::to_string(a.guidanceStands.entries.size());
        for (const api_wire::MassEntry& e : a.guidanceStands.entries)
            text += "\n  " + CategoryText(e.category) + " " + std::to_string(e.number);
        return text;
    }
    }
    return text;
}

}  // namespace api_client
