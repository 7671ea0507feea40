// The wire forms of the API client-data areas through which programs beside the simulator ask orvane
// about its stands and jetways and drive them:
//
//   "VELK.APIData.In"                 928 bytes   requests (JetwayQuery, Trigger, Inform, StandInform,
//                                                 MassQuery), each in its own fields
//   "VELK.APIData.Out"                928 bytes   answers to JetwayQuery, Trigger, Inform, StandInform
//   "VELK.APIData.MassResponse"      6156 bytes   stands with jetways of an airport
//   "VELK.APIData.MassResponse.VDGS" 4108 bytes   stands with guidance displays of an airport
//   "VELK.APIData.Lite"                36 bytes   StandInform.Lite request and answer
//
// Little-endian integers and IEEE doubles at fixed offsets; texts are 8-bit strings in fixed fields.
// Every offset below is checked at compile time against its neighbours and its area's size
// (ApiCodec.cpp). Both sides use the same codec: orvane decodes requests and encodes answers, a client
// does the reverse. Decoding never reads past a field: a text without its terminator ends at the field's
// end, and a buffer shorter than its area decodes to nothing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace api_wire {

// The protocol version orvane speaks.
constexpr uint32_t kVersion = 2;

constexpr size_t kRecordSize = 928;        // In and Out
constexpr size_t kMassSize = 6156;         // MassResponse
constexpr size_t kMassVdgsSize = 4108;     // MassResponse.VDGS
constexpr size_t kLiteSize = 36;           // Lite
constexpr size_t kMaxMassEntries = 512;    // per mass-response area
constexpr size_t kSlots = 4;               // jetways per stand in a JetwayQuery answer

// One field of an area: where it starts and how many bytes it holds.
struct Field {
    size_t offset;
    size_t size;
    constexpr size_t End() const { return offset + size; }
};

// "VELK.APIData.In", by request.
namespace in {
constexpr Field kMassIcao{0, 8};
constexpr Field kQueryIcao{8, 5};
constexpr Field kQueryStand{13, 19};
constexpr Field kQueryNumber{32, 4};
constexpr Field kQueryLatitude{40, 8};
constexpr Field kQueryLongitude{48, 8};
constexpr Field kQueryAltitude{56, 8};
constexpr Field kQueryEcho{8, 56};  // the query's stand and position, copied into its answer
constexpr Field kTriggerMode{424, 4};
constexpr Field kTriggerJetway{428, 4};
constexpr Field kTriggerOwn{432, 4};
constexpr Field kTriggerDoor{436, 16};
constexpr Field kTriggerOverride{452, 4};
constexpr Field kTriggerDoorData{456, 64};
constexpr Field kInformMode{528, 4};
constexpr Field kInformJetway{532, 4};
constexpr Field kInformLatitude{536, 8};
constexpr Field kInformLongitude{544, 8};
constexpr Field kInformAltitude{552, 8};
constexpr Field kInformHeading{560, 8};
constexpr Field kInformIcao{568, 5};
constexpr Field kInformStand{573, 19};
constexpr Field kInformNumber{592, 4};
constexpr Field kInformMultiIndex{596, 4};
constexpr Field kInformTitle{600, 128};
constexpr Field kInformDoorTargets{728, 16};
constexpr Field kStandMode{752, 4};
constexpr Field kStandIcao{756, 5};
constexpr Field kStandName{761, 19};
constexpr Field kStandNumber{780, 4};
constexpr Field kInformVersion{788, 4};
constexpr Field kInformParts{796, 16};
constexpr Field kTriggerForm{896, 4};
constexpr Field kAiJetway{900, 4};
constexpr Field kAiAircraft{904, 4};
constexpr Field kAiDoor{908, 20};
}  // namespace in

// "VELK.APIData.Out", by answer.
namespace out {
constexpr Field kQueryEcho{8, 56};
constexpr Field kQueryCount{64, 4};
constexpr Field kQueryIds{68, 16};
constexpr Field kQueryZero{84, 16};
constexpr Field kQueryNames{100, 256};
constexpr Field kQuerySort1{360, 32};
constexpr Field kQuerySort2{392, 32};
constexpr Field kTriggerJetway{520, 4};
constexpr Field kTriggerStatus{524, 4};
constexpr Field kInformJetway{744, 4};
constexpr Field kInformStatus{748, 4};
constexpr Field kStandStatus{784, 4};
constexpr Field kVersion{788, 4};
constexpr Field kInformTwo{792, 4};
constexpr Field kQueryTypes{816, 16};
constexpr Field kQueryRootHeights{832, 32};
constexpr Field kQueryStates{864, 16};
constexpr Field kQueryDoors{880, 16};
}  // namespace out

// The mass-response areas: an ICAO header, then entries from offset 8, zero after the last.
namespace mass {
constexpr Field kIcao{0, 5};
constexpr size_t kEntries = 8;
constexpr size_t kEntrySize = 12;      // category, number, jetways (i32 each)
constexpr size_t kVdgsEntrySize = 8;   // category, number
// Within an entry; the guidance area's entries end before kJetways.
constexpr Field kCategory{0, 4};
constexpr Field kNumber{4, 4};
constexpr Field kJetways{8, 4};
}  // namespace mass

// "VELK.APIData.Lite".
namespace lite {
constexpr Field kMode{0, 4};
constexpr Field kIcao{4, 5};
constexpr Field kStand{9, 19};
constexpr Field kNumber{28, 4};
constexpr Field kStatus{32, 4};
}  // namespace lite

// ---- values --------------------------------------------------------------------------------------

constexpr uint32_t kTriggerOperate = 0;
constexpr uint32_t kTriggerTestOnly = 1;  // any other trigger mode operates
constexpr uint32_t kTriggerUserForm = 0;  // In 896: any value but kTriggerAiForm
constexpr uint32_t kTriggerAiForm = 2;

enum InformMode : uint32_t { kInformProbe = 0, kInformReset = 1, kInformRegister = 2, kInformRemove = 3 };
enum StandMode : uint32_t { kStandSelect = 0, kStandDeselect = 1 };

// JetwayTriggerStatus.
enum TriggerStatus : uint32_t {
    kTriggerNoSolution = 0,
    kTriggerSolvable = 1,
    kTriggerAiDocking = 2,
    kTriggerDocked = 3,
    kTriggerAiUndocking = 4,
    kTriggerUndocked = 5,
    kTriggerAborted = 6,
    kTriggerGone = 7,
};
// JetwayInformStatus.
enum InformStatus : uint32_t {
    kInformProbed = 0,
    kInformWasReset = 1,
    kInformRegistered = 2,
    kInformRemoved = 3,
    kInformNoConfig = 4,
    kInformRefused = 5,
};
// StandInformStatus (and the Lite answer).
enum StandStatus : uint32_t { kStandOther = 0, kStandSelected = 1, kStandDeselected = 2 };

// JetwayResponse slot states.
enum SlotState : uint32_t {
    kSlotMovingUndocked = 2,
    kSlotDocked = 3,
    kSlotMovingDocked = 4,
    kSlotUndocked = 5,
    kSlotEmpty = 7,
};
// JetwayResponse door codes: "1L", "2L", "3L", "4L", "1L Upper", anything else.
constexpr uint32_t kDoorNone = 5;
uint32_t DoorCode(const std::string& exitName);
// The exit name of a door code; empty for kDoorNone and unknown codes.
std::string DoorName(uint32_t code);

// ---- the protocol as tables ------------------------------------------------------------------------
// The names, areas, fields and values above once more, as lists that programs can walk: the codec checks
// its layout against them at compile time, the example client takes its names and words from them, and a
// test holds docs/api.md to them.

// Who writes an area: the client (its requests), orvane (its answers), or both (the Lite area).
enum class Writer { Client, Orvane, Both };

struct AreaSpec {
    const char* name;
    size_t size;
    Writer writer;
};
constexpr AreaSpec kAreaIn{"VELK.APIData.In", kRecordSize, Writer::Client};
constexpr AreaSpec kAreaOut{"VELK.APIData.Out", kRecordSize, Writer::Orvane};
constexpr AreaSpec kAreaMass{"VELK.APIData.MassResponse", kMassSize, Writer::Orvane};
constexpr AreaSpec kAreaMassVdgs{"VELK.APIData.MassResponse.VDGS", kMassVdgsSize, Writer::Orvane};
constexpr AreaSpec kAreaLite{"VELK.APIData.Lite", kLiteSize, Writer::Both};
constexpr AreaSpec kAreas[] = {kAreaIn, kAreaOut, kAreaMass, kAreaMassVdgs, kAreaLite};

// A request event, the area orvane reads once on it, the answer event and the areas orvane writes before
// it sends the answer event (alsoWritten: nullptr when one area).
struct Exchange {
    const char* request;
    const char* readArea;
    const char* answer;
    const char* writtenArea;
    const char* alsoWritten;
};
constexpr Exchange kJetwayQueryEvents{"VELK.JetwayQuery", kAreaIn.name, "VELK.JetwayResponse", kAreaOut.name, nullptr};
constexpr Exchange kJetwayTriggerEvents{"VELK.JetwayTrigger", kAreaIn.name, "VELK.JetwayTriggerStatus", kAreaOut.name,
                                        nullptr};
constexpr Exchange kJetwayInformEvents{"VELK.JetwayInform", kAreaIn.name, "VELK.JetwayInformStatus", kAreaOut.name,
                                       nullptr};
constexpr Exchange kStandInformEvents{"VELK.StandInform", kAreaIn.name, "VELK.StandInformStatus", kAreaOut.name,
                                      nullptr};
constexpr Exchange kMassQueryEvents{"VELK.JetwayMassQuery", kAreaIn.name, "VELK.JetwayMassResponse", kAreaMass.name,
                                    kAreaMassVdgs.name};
constexpr Exchange kStandInformLiteEvents{"VELK.StandInform.Lite", kAreaLite.name, "VELK.StandInformStatus.Lite",
                                          kAreaLite.name, nullptr};
constexpr Exchange kExchanges[] = {kJetwayQueryEvents, kJetwayInformEvents, kJetwayTriggerEvents,
                                   kStandInformEvents, kStandInformLiteEvents, kMassQueryEvents};

// A field of an area by its constant's name, with its wire type: u32, i32, double or char, an array of
// them ("u32[4]", "char[64][4]"), or "bytes" (a block copied as it is). `use` names the request or answer
// that carries it.
struct FieldSpec {
    const char* name;
    Field field;
    const char* type;
    const char* use;
};

#define VELK_API_FIELD(area, constant, type, use) FieldSpec{#constant, area::constant, type, use}
// "VELK.APIData.In" by offset; kQueryEcho, the block a JetwayQuery answer copies, spans the query's fields.
constexpr FieldSpec kInFields[] = {
    VELK_API_FIELD(in, kMassIcao, "char[8]", "JetwayMassQuery"),
    VELK_API_FIELD(in, kQueryEcho, "bytes", "JetwayQuery"),
    VELK_API_FIELD(in, kQueryIcao, "char[5]", "JetwayQuery"),
    VELK_API_FIELD(in, kQueryStand, "char[19]", "JetwayQuery"),
    VELK_API_FIELD(in, kQueryNumber, "u32", "JetwayQuery"),
    VELK_API_FIELD(in, kQueryLatitude, "double", "JetwayQuery"),
    VELK_API_FIELD(in, kQueryLongitude, "double", "JetwayQuery"),
    VELK_API_FIELD(in, kQueryAltitude, "double", "JetwayQuery"),
    VELK_API_FIELD(in, kTriggerMode, "u32", "JetwayTrigger"),
    VELK_API_FIELD(in, kTriggerJetway, "u32", "JetwayTrigger"),
    VELK_API_FIELD(in, kTriggerOwn, "u32", "JetwayTrigger"),
    VELK_API_FIELD(in, kTriggerDoor, "char[16]", "JetwayTrigger"),
    VELK_API_FIELD(in, kTriggerOverride, "u32", "JetwayTrigger"),
    VELK_API_FIELD(in, kTriggerDoorData, "double[8]", "JetwayTrigger"),
    VELK_API_FIELD(in, kInformMode, "u32", "JetwayInform"),
    VELK_API_FIELD(in, kInformJetway, "u32", "JetwayInform"),
    VELK_API_FIELD(in, kInformLatitude, "double", "JetwayInform"),
    VELK_API_FIELD(in, kInformLongitude, "double", "JetwayInform"),
    VELK_API_FIELD(in, kInformAltitude, "double", "JetwayInform"),
    VELK_API_FIELD(in, kInformHeading, "double", "JetwayInform"),
    VELK_API_FIELD(in, kInformIcao, "char[5]", "JetwayInform"),
    VELK_API_FIELD(in, kInformStand, "char[19]", "JetwayInform"),
    VELK_API_FIELD(in, kInformNumber, "u32", "JetwayInform"),
    VELK_API_FIELD(in, kInformMultiIndex, "i32", "JetwayInform"),
    VELK_API_FIELD(in, kInformTitle, "char[128]", "JetwayInform"),
    VELK_API_FIELD(in, kInformDoorTargets, "u32[4]", "JetwayInform"),
    VELK_API_FIELD(in, kStandMode, "u32", "StandInform"),
    VELK_API_FIELD(in, kStandIcao, "char[5]", "StandInform"),
    VELK_API_FIELD(in, kStandName, "char[19]", "StandInform"),
    VELK_API_FIELD(in, kStandNumber, "u32", "StandInform"),
    VELK_API_FIELD(in, kInformVersion, "u32", "JetwayInform"),
    VELK_API_FIELD(in, kInformParts, "u32[4]", "JetwayInform"),
    VELK_API_FIELD(in, kTriggerForm, "u32", "JetwayTrigger"),
    VELK_API_FIELD(in, kAiJetway, "u32", "JetwayTrigger (AI form)"),
    VELK_API_FIELD(in, kAiAircraft, "u32", "JetwayTrigger (AI form)"),
    VELK_API_FIELD(in, kAiDoor, "char[20]", "JetwayTrigger (AI form)"),
};
// "VELK.APIData.Out" by offset.
constexpr FieldSpec kOutFields[] = {
    VELK_API_FIELD(out, kQueryEcho, "bytes", "JetwayResponse"),
    VELK_API_FIELD(out, kQueryCount, "u32", "JetwayResponse"),
    VELK_API_FIELD(out, kQueryIds, "u32[4]", "JetwayResponse"),
    VELK_API_FIELD(out, kQueryZero, "bytes", "JetwayResponse"),
    VELK_API_FIELD(out, kQueryNames, "char[64][4]", "JetwayResponse"),
    VELK_API_FIELD(out, kQuerySort1, "double[4]", "JetwayResponse"),
    VELK_API_FIELD(out, kQuerySort2, "double[4]", "JetwayResponse"),
    VELK_API_FIELD(out, kTriggerJetway, "u32", "JetwayTriggerStatus"),
    VELK_API_FIELD(out, kTriggerStatus, "u32", "JetwayTriggerStatus"),
    VELK_API_FIELD(out, kInformJetway, "u32", "JetwayInformStatus"),
    VELK_API_FIELD(out, kInformStatus, "u32", "JetwayInformStatus"),
    VELK_API_FIELD(out, kStandStatus, "u32", "StandInformStatus"),
    VELK_API_FIELD(out, kVersion, "u32", "every answer in this area"),
    VELK_API_FIELD(out, kInformTwo, "u32", "JetwayInformStatus"),
    VELK_API_FIELD(out, kQueryTypes, "u32[4]", "JetwayResponse"),
    VELK_API_FIELD(out, kQueryRootHeights, "double[4]", "JetwayResponse"),
    VELK_API_FIELD(out, kQueryStates, "u32[4]", "JetwayResponse"),
    VELK_API_FIELD(out, kQueryDoors, "u32[4]", "JetwayResponse"),
};
// "VELK.APIData.Lite": the request, and the answer written over it.
constexpr FieldSpec kLiteFields[] = {
    VELK_API_FIELD(lite, kMode, "u32", "StandInform.Lite"),
    VELK_API_FIELD(lite, kIcao, "char[5]", "StandInform.Lite"),
    VELK_API_FIELD(lite, kStand, "char[19]", "StandInform.Lite"),
    VELK_API_FIELD(lite, kNumber, "u32", "StandInform.Lite"),
    VELK_API_FIELD(lite, kStatus, "u32", "StandInformStatus.Lite"),
};
// The mass-response areas' header, and the fields of one entry (from its own start).
constexpr FieldSpec kMassHeaderFields[] = {VELK_API_FIELD(mass, kIcao, "char[5]", "JetwayMassResponse")};
constexpr FieldSpec kMassEntryFields[] = {
    VELK_API_FIELD(mass, kCategory, "i32", "JetwayMassResponse (both areas)"),
    VELK_API_FIELD(mass, kNumber, "i32", "JetwayMassResponse (both areas)"),
    VELK_API_FIELD(mass, kJetways, "i32", "JetwayMassResponse (VELK.APIData.MassResponse)"),
};
#undef VELK_API_FIELD

// Numbers of the protocol that are neither a field nor a value of one.
struct NumberSpec {
    const char* name;
    size_t value;
};
constexpr NumberSpec kNumbers[] = {
    {"kVersion", kVersion},
    {"kSlots", kSlots},
    {"kMaxMassEntries", kMaxMassEntries},
    {"mass::kEntries", mass::kEntries},
    {"mass::kEntrySize", mass::kEntrySize},
    {"mass::kVdgsEntrySize", mass::kVdgsEntrySize},
};

// A value of a field and its word, as the example client prints it.
struct ValueSpec {
    uint32_t value;
    const char* word;
};
constexpr ValueSpec kTriggerModes[] = {{kTriggerOperate, "operate"}, {kTriggerTestOnly, "test only"}};
constexpr ValueSpec kTriggerForms[] = {{kTriggerUserForm, "user aircraft"}, {kTriggerAiForm, "AI aircraft"}};
constexpr ValueSpec kInformModes[] = {
    {kInformProbe, "probe"}, {kInformReset, "reset"}, {kInformRegister, "register"}, {kInformRemove, "remove"}};
constexpr ValueSpec kStandModes[] = {{kStandSelect, "select"}, {kStandDeselect, "deselect"}};
constexpr ValueSpec kTriggerStatuses[] = {
    {kTriggerNoSolution, "no solution"}, {kTriggerSolvable, "solution exists"}, {kTriggerAiDocking, "docking"},
    {kTriggerDocked, "docked"},          {kTriggerAiUndocking, "undocking"},   {kTriggerUndocked, "undocked"},
    {kTriggerAborted, "aborted"},        {kTriggerGone, "jetway gone"}};
constexpr ValueSpec kInformStatuses[] = {
    {kInformProbed, "probed"},       {kInformWasReset, "reset"},
    {kInformRegistered, "registered"}, {kInformRemoved, "removed"},
    {kInformNoConfig, "no jetway configuration"}, {kInformRefused, "refused"}};
constexpr ValueSpec kStandStatuses[] = {
    {kStandOther, "other mode"}, {kStandSelected, "selected"}, {kStandDeselected, "deselected"}};
constexpr ValueSpec kSlotStates[] = {{kSlotMovingUndocked, "docking"},
                                     {kSlotDocked, "docked"},
                                     {kSlotMovingDocked, "undocking"},
                                     {kSlotUndocked, "undocked"},
                                     {kSlotEmpty, "empty"}};
constexpr ValueSpec kDoorCodes[] = {{0, "1L"}, {1, "2L"}, {2, "3L"}, {3, "4L"}, {4, "1L Upper"}, {kDoorNone, "none"}};
constexpr ValueSpec kJetwayTypes[] = {{1, "A"}, {2, "N"}, {3, "T"}, {4, "H"}};

// The word of a value in one of the tables above; nullptr when the table has no such value.
template <size_t N>
constexpr const char* WordOf(const ValueSpec (&table)[N], uint32_t value)
{
    for (const ValueSpec& v : table)
        if (v.value == value) return v.word;
    return nullptr;
}

// ---- records -------------------------------------------------------------------------------------

using Area = std::array<uint8_t, kRecordSize>;
using MassArea = std::array<uint8_t, kMassSize>;
using MassVdgsArea = std::array<uint8_t, kMassVdgsSize>;
using LiteArea = std::array<uint8_t, kLiteSize>;

// The stand triple several records carry. Texts longer than their fields are cut on encoding.
struct StandRef {
    std::string icao;    // up to 4 letters (char[5])
    std::string name;    // the gate name, up to 18 characters (char[19])
    uint32_t number = 0;
};

struct JetwayQueryRequest {
    StandRef stand;
    double latitude = 0.0;  // degrees
    double longitude = 0.0;
    double altitudeFeet = 0.0;
};

struct JetwayTriggerRequest {
    // The AI form (In 896 = 2) uses jetwayId, aiAircraftId and door; the user form the rest.
    bool aiForm = false;
    uint32_t mode = 0;
    uint32_t jetwayId = 0;
    uint32_t aiAircraftId = 0;
    bool own = false;  // a jetway the client registered (JetwayInform mode 2)
    std::string door;  // "1L", "2L", "1L Upper"...: up to 15 characters (19 in the AI form)
    bool overrideDoor = false;
    std::array<double, 8> doorData{};  // reference lat, lon, alt, three offsets, two docking values
};

struct JetwayInformRequest {
    uint32_t mode = 0;
    uint32_t jetwayId = 0;
    double latitude = 0.0;
    double longitude = 0.0;
    double altitudeFeet = 0.0;
    double heading = 0.0;
    StandRef stand;
    int32_t multiIndex = 0;
    std::string simTitle;  // up to 127 characters
    std::array<uint32_t, 4> doorTargets{};
    uint32_t version = kVersion;
    std::array<uint32_t, 4> partIds{};
};

struct StandInformRequest {
    uint32_t mode = 0;
    StandRef stand;
};

struct MassQueryRequest {
    std::string icao;  // as written: up to 8 characters (a text that fills its field has no terminator)
};

struct JetwayResponse {
    std::array<uint8_t, in::kQueryEcho.size> echo{};  // the request's bytes 8 to 63
    uint32_t count = 0;
    std::array<uint32_t, kSlots> ids{};
    std::array<std::string, kSlots> names;  // up to 63 characters each
    std::array<double, kSlots> sort1{};
    std::array<double, kSlots> sort2{};
    std::array<uint32_t, kSlots> types{};  // 1 A, 2 N, 3 T, 4 H
    std::array<double, kSlots> rootHeights{};
    std::array<uint32_t, kSlots> states{};
    std::array<uint32_t, kSlots> doors{};
    uint32_t version = 0;
};

struct StatusAnswer {
    uint32_t jetwayId = 0;  // unused by StandInformStatus
    uint32_t status = 0;
    uint32_t version = 0;
};

struct MassEntry {
    int32_t category = 0;
    int32_t number = 0;
    int32_t jetways = 0;  // unused in the guidance area
};

struct MassResponse {
    std::string icao;
    std::vector<MassEntry> entries;  // at most kMaxMassEntries are written
};

struct LiteRecord {
    uint32_t mode = 0;
    StandRef stand;
    uint32_t status = 0;
};

// ---- requests: clients encode, orvane decodes -----------------------------------------------------
// Encoders write only their own fields into an area the caller keeps (zero it for a fresh request).
// Decoders return false, and leave the result alone, when size is below the area's size.

void EncodeJetwayQuery(const JetwayQueryRequest& request, Area& area);
bool DecodeJetwayQuery(const uint8_t* data, size_t size, JetwayQueryRequest& request);
void EncodeJetwayTrigger(const JetwayTriggerRequest& request, Area& area);
bool DecodeJetwayTrigger(const uint8_t* data, size_t size, JetwayTriggerRequest& request);
void EncodeJetwayInform(const JetwayInformRequest& request, Area& area);
bool DecodeJetwayInform(const uint8_t* data, size_t size, JetwayInformRequest& request);
void EncodeStandInform(const StandInformRequest& request, Area& area);
bool DecodeStandInform(const uint8_t* data, size_t size, StandInformRequest& request);
void EncodeMassQuery(const MassQueryRequest& request, Area& area);
bool DecodeMassQuery(const uint8_t* data, size_t size, MassQueryRequest& request);

// ---- answers: orvane encodes, clients decode ------------------------------------------------------
// Answer encoders into the Out area write their own fields and the version; the other bytes stay.

void EncodeJetwayResponse(const JetwayResponse& answer, Area& area);
bool DecodeJetwayResponse(const uint8_t* data, size_t size, JetwayResponse& answer);
void EncodeTriggerStatus(const StatusAnswer& answer, Area& area);
bool DecodeTriggerStatus(const uint8_t* data, size_t size, StatusAnswer& answer);
// Also writes the constant 2 at Out 792.
void EncodeInformStatus(const StatusAnswer& answer, Area& area);
bool DecodeInformStatus(const uint8_t* data, size_t size, StatusAnswer& answer);
void EncodeStandStatus(const StatusAnswer& answer, Area& area);
bool DecodeStandStatus(const uint8_t* data, size_t size, StatusAnswer& answer);

// The whole area: header, at most kMaxMassEntries entries, zeros to the end. The number of entries left
// out is returned (0 when all fit).
size_t EncodeMassResponse(const MassResponse& answer, MassArea& area);
size_t EncodeMassResponseVdgs(const MassResponse& answer, MassVdgsArea& area);
// Entries up to the first all-zero one.
bool DecodeMassResponse(const uint8_t* data, size_t size, MassResponse& answer);
bool DecodeMassResponseVdgs(const uint8_t* data, size_t size, MassResponse& answer);

// The Lite area holds the request and, rewritten whole, the answer.
void EncodeLite(const LiteRecord& record, LiteArea& area);
bool DecodeLite(const uint8_t* data, size_t size, LiteRecord& record);

// A text field as a string: up to its first NUL, never past the field.
std::string ReadText(const uint8_t* area, Field field);

}  // namespace api_wire
