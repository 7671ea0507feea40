/*
 * Encodes and decodes the fixed-layout records exchanged over the link API: request and answer
 * records checked against kRecordSize, the mass answers in two entry widths and the short lite
 * record. Each field is a Field of offset and size from the layout tables, and the static_asserts
 * check those tables at compile time with TypeSize and Laid, so a layout change that misplaces,
 * misaligns or mis-sizes a field fails the build. All numbers are little-endian regardless of host
 * byte order, and texts sit in fixed, zero-padded fields. Decoders return false for a null or too
 * short buffer and otherwise read every field; except for the mass answers, encoders write only
 * their own fields and leave other bytes of the area untouched.
 */
#include "link/ApiCodec.h"

#include <algorithm>
#include <cstring>

namespace api_wire {
namespace {

// The size a wire type names ("u32", "double[4]", "char[64][4]"); 0 for "bytes", which fits any size, and
// for a name it does not know.
constexpr size_t TypeSize(const char* type)
{
    size_t base = 0;
    size_t n = 0;
    while (type[n] != '\0' && type[n] != '[') ++n;
    // Compares a known name with only the part of type before the first '[', so "char" matches
    // "char[64]" but not "chars".
    const auto is = [&](const char* name) {
        size_t i = 0;
        while (name[i] != '\0' && i < n && name[i] == type[i]) ++i;
        return name[i] == '\0' && i == n;
    };
    if (is("u32") || is("i32")) base = 4;
    else if (is("double")) base = 8;
    else if (is("char")) base = 1;
    else return 0;
    // Each bracketed count multiplies the size: "char[64][4]" gives 1 * 64 * 4 = 256, while an
    // empty or zero count such as "char[]" gives 0.
    size_t size = base;
    // The inner loop stops on the closing ']', and the outer ++i then steps past it to a possible
    // next '['.
    for (size_t i = n; type[i] == '['; ++i) {
        size_t count = 0;
        for (++i; type[i] >= '0' && type[i] <= '9'; ++i) count = count * 10 + static_cast<size_t>(type[i] - '0');
        if (type[i] != ']' || count == 0) return 0;
        size *= count;
    }
    return size;
}
// True only for exactly "bytes"; "byte" and "bytes2" fail because both strings must end at the
// same index.
constexpr bool IsBytes(const char* type)
{
    const char* bytes = "bytes";
    size_t i = 0;
    while (bytes[i] != '\0' && type[i] == bytes[i]) ++i;
    return bytes[i] == '\0' && type[i] == '\0';
}

// Fields listed by offset end within their area and are as large as their type says; two of them overlap
// only where a block of bytes holds the other whole. Numbers and doubles sit at their natural alignment.
template <size_t N>
constexpr bool Laid(const FieldSpec (&fields)[N], size_t areaSize)
{
    // Besides the overlap rule, fields must come in non-decreasing offset order, each with a
    // nonzero size and ending inside the area.
    for (size_t i = 0; i < N; ++i) {
        const Field f = fields[i].field;
        if (f.size == 0 || f.End() > areaSize) return false;
        if (i > 0 && fields[i - 1].field.offset > f.offset) return false;
        const size_t typed = TypeSize(fields[i].type);
        // A bytes field has type size 0 and passes at any length; any other type whose size
        // differs from the field's fails, as does an unknown type name.
        if (typed != f.size && !(typed == 0 && IsBytes(fields[i].type))) return false;
        // Doubles need 8-byte alignment, chars and bytes none, every other type 4; for example a
        // u32 at offset 6 fails.
        const size_t align = fields[i].type[0] == 'd' ? 8 : fields[i].type[0] == 'c' || typed == 0 ? 1 : 4;
        if (f.offset % align != 0) return false;
        for (size_t j = 0; j < i; ++j) {
            const Field g = fields[j].field;
            // Two fields that only touch, one ending where the other begins, do not overlap.
            if (g.End() <= f.offset || f.End() <= g.offset) continue;
            const bool gHolds = IsBytes(fields[j].type) && g.offset <= f.offset && f.End() <= g.End();
            const bool fHolds = IsBytes(fields[i].type) && f.offset <= g.offset && g.End() <= f.End();
            if (!gHolds && !fHolds) return false;
        }
    }
    return true;
}

static_assert(TypeSize("u32") == 4 && TypeSize("double[8]") == 64 && TypeSize("char[64][4]") == 256);
static_assert(TypeSize("bytes") == 0 && TypeSize("u16") == 0 && TypeSize("char[]") == 0);

static_assert(Laid(kInFields, kRecordSize));
// The echo spans from the query ICAO to the end of the altitude, so echoing it returns every query
// byte in that range.
static_assert(in::kQueryEcho.offset == in::kQueryIcao.offset && in::kQueryEcho.End() == in::kQueryAltitude.End());
static_assert(in::kMassIcao.End() == in::kQueryIcao.offset, "the mass query's ICAO field is 8 bytes");
static_assert(in::kQueryIcao.End() == in::kQueryStand.offset && in::kQueryStand.End() == in::kQueryNumber.offset);
static_assert(in::kInformIcao.End() == in::kInformStand.offset && in::kInformStand.End() == in::kInformNumber.offset);
static_assert(in::kStandIcao.End() == in::kStandName.offset && in::kStandName.End() == in::kStandNumber.offset);
static_assert(in::kAiDoor.End() == kRecordSize);

static_assert(Laid(kOutFields, kRecordSize));
// The answer's echo has the request echo's offset and size, so the echoed bytes land where the
// request had them.
static_assert(out::kQueryEcho.offset == in::kQueryEcho.offset && out::kQueryEcho.size == in::kQueryEcho.size);
// Per-slot arrays are kSlots wide: ids, types, states and doors take four bytes per slot, sort
// keys and root heights eight, names 64.
static_assert(out::kQueryIds.size == kSlots * 4 && out::kQueryNames.size == kSlots * 64);
static_assert(out::kQuerySort1.size == kSlots * 8 && out::kQuerySort2.size == kSlots * 8);
static_assert(out::kQueryTypes.size == kSlots * 4 && out::kQueryStates.size == kSlots * 4);
static_assert(out::kQueryDoors.size == kSlots * 4 && out::kQueryRootHeights.size == kSlots * 8);
static_assert(in::kInformVersion.offset == out::kVersion.offset, "the version has one place in both directions");

// 512 entries fit each area; its last four bytes stay zero, the end mark of a full list.
static_assert(mass::kEntries + kMaxMassEntries * mass::kEntrySize + 4 == kMassSize);
// The same bound holds for the narrower VDGS entries.
static_assert(mass::kEntries + kMaxMassEntries * mass::kVdgsEntrySize + 4 == kMassVdgsSize);
static_assert(Laid(kMassHeaderFields, mass::kEntries));
static_assert(Laid(kMassEntryFields, mass::kEntrySize) && mass::kJetways.End() == mass::kEntrySize);
// A VDGS entry ends with its number field and so has no jetways field, which is why the entry
// codecs touch jetways only at the full entry size.
static_assert(mass::kNumber.End() == mass::kVdgsEntrySize);

static_assert(Laid(kLiteFields, kLiteSize) && lite::kStatus.End() == kLiteSize);
static_assert(lite::kIcao.End() == lite::kStand.offset && lite::kStand.End() == lite::kNumber.offset);

// ---- little-endian scalars and bounded texts ----

uint32_t ReadU32(const uint8_t* area, size_t offset)
{
    // Bytes are taken low first: 01 02 00 00 reads as 0x0201, that is 513, on any host.
    const uint8_t* p = area + offset;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
int32_t ReadI32(const uint8_t* area, size_t offset) { return static_cast<int32_t>(ReadU32(area, offset)); }
double ReadF64(const uint8_t* area, size_t offset)
{
    // The eight bytes are assembled from the last, most significant one down, then moved into a
    // double by memcpy, which keeps the bit pattern unchanged.
    uint64_t bits = 0;
    for (int i = 7; i >= 0; --i) bits = bits << 8 | area[offset + i];
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}
void WriteU32(uint8_t* area, size_t offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i) area[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}
void WriteI32(uint8_t* area, size_t offset, int32_t value) { WriteU32(area, offset, static_cast<uint32_t>(value)); }
void WriteF64(uint8_t* area, size_t offset, double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 8; ++i) area[offset + i] = static_cast<uint8_t>(bits >> (8 * i));
}
// The text, cut to leave room for its terminator, then zeros to the field's end.
void WriteText(uint8_t* area, Field field, const std::string& text)
{
    // Needs a field size of at least 1. An 8-byte field given 10 characters keeps 7 and one zero;
    // an empty text leaves the field all zeros.
    const size_t n = std::min(text.size(), field.size - 1);
    std::memcpy(area + field.offset, text.data(), n);
    std::memset(area + field.offset + n, 0, field.size - n);
}

uint32_t U32(const uint8_t* area, Field f) { return ReadU32(area, f.offset); }
double F64(const uint8_t* area, Field f) { return ReadF64(area, f.offset); }

StandRef ReadStand(const uint8_t* area, Field icao, Field name, Field number)
{
    return StandRef{ReadText(area, icao), ReadText(area, name), ReadU32(area, number.offset)};
}
void WriteStand(uint8_t* area, const StandRef& stand, Field icao, Field name, Field number)
{
    WriteText(area, icao, stand.icao);
    WriteText(area, name, stand.name);
    WriteU32(area, number.offset, stand.number);
}

template <typename T, size_t N>
void ReadArray(const uint8_t* area, Field f, std::array<T, N>& values)
{
    for (size_t i = 0; i < N; ++i) {
        // Eight-byte elements travel as doubles and all others as 32-bit words, element i at the
        // offset plus i times the width; a u32 array of 4 at offset 100 uses 100, 104, 108 and
        // 112.
        if constexpr (sizeof(T) == 8)
            values[i] = ReadF64(area, f.offset + 8 * i);
        else
            values[i] = static_cast<T>(ReadU32(area, f.offset + 4 * i));
    }
}
template <typename T, size_t N>
void WriteArray(uint8_t* area, Field f, const std::array<T, N>& values)
{
    for (size_t i = 0; i < N; ++i) {
        if constexpr (sizeof(T) == 8)
            WriteF64(area, f.offset + 8 * i, values[i]);
        else
            WriteU32(area, f.offset + 4 * i, static_cast<uint32_t>(values[i]));
    }
}

size_t EncodeEntries(const MassResponse& answer, uint8_t* area, size_t areaSize, size_t entrySize)
{
    // Clearing the whole area first leaves every unused entry zero, so a list shorter than the
    // limit ends with an all-zero entry for DecodeEntries to stop on.
    std::memset(area, 0, areaSize);
    WriteText(area, mass::kIcao, answer.icao);
    // Entries beyond kMaxMassEntries are dropped and counted: with a limit of 512 and 600 entries
    // given, 512 are written and 88 returned.
    const size_t n = std::min(answer.entries.size(), kMaxMassEntries);
    for (size_t i = 0; i < n; ++i) {
        const size_t at = mass::kEntries + i * entrySize;
        WriteI32(area, at + mass::kCategory.offset, answer.entries[i].category);
        WriteI32(area, at + mass::kNumber.offset, answer.entries[i].number);
        if (entrySize == mass::kEntrySize) WriteI32(area, at + mass::kJetways.offset, answer.entries[i].jetways);
    }
    return answer.entries.size() - n;
}

bool DecodeEntries(const uint8_t* data, size_t size, size_t areaSize, size_t entrySize, MassResponse& answer)
{
    if (data == nullptr || size < areaSize) return false;
    answer.icao = ReadText(data, mass::kIcao);
    answer.entries.clear();
    // Entries are read at fixed strides up to the last one that fits whole within areaSize.
    for (size_t at = mass::kEntries; at + entrySize <= areaSize; at += entrySize) {
        MassEntry e;
        e.category = ReadI32(data, at + mass::kCategory.offset);
        e.number = ReadI32(data, at + mass::kNumber.offset);
        if (entrySize == mass::kEntrySize) e.jetways = ReadI32(data, at + mass::kJetways.offset);
        // An entry with category, number and jetways all zero ends the list, so such an entry
        // cannot itself be carried.
        if (e.category == 0 && e.number == 0 && e.jetways == 0) break;
        answer.entries.push_back(e);
    }
    return true;
}

}  // namespace

std::string ReadText(const uint8_t* area, Field field)
{
    // Reads up to the first zero byte within the field; a field filled to its end without a zero
    // yields all field.size bytes.
    const char* begin = reinterpret_cast<const char*>(area + field.offset);
    const void* nul = std::memchr(begin, 0, field.size);
    return std::string(begin, nul ? static_cast<const char*>(nul) - begin : field.size);
}

uint32_t DoorCode(const std::string& exitName)
{
    // Linear search of kDoorCodes by exact word; the kDoorNone entry is never matched, and an
    // unknown name gives kDoorNone.
    for (const ValueSpec& door : kDoorCodes)
        if (door.value != kDoorNone && exitName == door.word) return door.value;
    return kDoorNone;
}

std::string DoorName(uint32_t code)
{
    // kDoorNone and any code WordOf cannot name both give an empty string.
    const char* name = code != kDoorNone ? WordOf(kDoorCodes, code) : nullptr;
    return name ? name : std::string();
}

// ---- requests ----

void EncodeJetwayQuery(const JetwayQueryRequest& r, Area& area)
{
    uint8_t* a = area.data();
    WriteStand(a, r.stand, in::kQueryIcao, in::kQueryStand, in::kQueryNumber);
    WriteF64(a, in::kQueryLatitude.offset, r.latitude);
    WriteF64(a, in::kQueryLongitude.offset, r.longitude);
    WriteF64(a, in::kQueryAltitude.offset, r.altitudeFeet);
}

bool DecodeJetwayQuery(const uint8_t* a, size_t size, JetwayQueryRequest& r)
{
    if (a == nullptr || size < kRecordSize) return false;
    r.stand = ReadStand(a, in::kQueryIcao, in::kQueryStand, in::kQueryNumber);
    r.latitude = F64(a, in::kQueryLatitude);
    r.longitude = F64(a, in::kQueryLongitude);
    r.altitudeFeet = F64(a, in::kQueryAltitude);
    return true;
}

void EncodeJetwayTrigger(const JetwayTriggerRequest& r, Area& area)
{
    uint8_t* a = area.data();
    // Two layouts share the area, told apart by the form word: the AI form carries jetway, AI
    // aircraft and door; the user form carries mode, jetway, ownership, door, override and door
    // data.
    if (r.aiForm) {
        WriteU32(a, in::kTriggerForm.offset, kTriggerAiForm);
        WriteU32(a, in::kAiJetway.offset, r.jetwayId);
        WriteU32(a, in::kAiAircraft.offset, r.aiAircraftId);
        WriteText(a, in::kAiDoor, r.door);
        return;
    }
    WriteU32(a, in::kTriggerForm.offset, kTriggerUserForm);
    WriteU32(a, in::kTriggerMode.offset, r.mode);
    WriteU32(a, in::kTriggerJetway.offset, r.jetwayId);
    WriteU32(a, in::kTriggerOwn.offset, r.own ? 1 : 0);
    WriteText(a, in::kTriggerDoor, r.door);
    WriteU32(a, in::kTriggerOverride.offset, r.overrideDoor ? 1 : 0);
    WriteArray(a, in::kTriggerDoorData, r.doorData);
}

bool DecodeJetwayTrigger(const uint8_t* a, size_t size, JetwayTriggerRequest& r)
{
    if (a == nullptr || size < kRecordSize) return false;
    // Resetting first leaves the other form's fields at their defaults.
    r = JetwayTriggerRequest{};
    r.aiForm = U32(a, in::kTriggerForm) == kTriggerAiForm;
    if (r.aiForm) {
        // The AI form has no mode field, so mode is set to kTriggerAiForm and reads as that value
        // for every AI request.
        r.mode = kTriggerAiForm;
        r.jetwayId = U32(a, in::kAiJetway);
        r.aiAircraftId = U32(a, in::kAiAircraft);
        r.door = ReadText(a, in::kAiDoor);
        return true;
    }
    r.mode = U32(a, in::kTriggerMode);
    r.jetwayId = U32(a, in::kTriggerJetway);
    r.own = U32(a, in::kTriggerOwn) != 0;
    r.door = ReadText(a, in::kTriggerDoor);
    r.overrideDoor = U32(a, in::kTriggerOverride) != 0;
    ReadArray(a, in::kTriggerDoorData, r.doorData);
    return true;
}

void EncodeJetwayInform(const JetwayInformRequest& r, Area& area)
{
    uint8_t* a = area.data();
    WriteU32(a, in::kInformMode.offset, r.mode);
    WriteU32(a, in::kInformJetway.offset, r.jetwayId);
    WriteF64(a, in::kInformLatitude.offset, r.latitude);
    WriteF64(a, in::kInformLongitude.offset, r.longitude);
    WriteF64(a, in::kInformAltitude.offset, r.altitudeFeet);
    WriteF64(a, in::kInformHeading.offset, r.heading);
    WriteStand(a, r.stand, in::kInformIcao, in::kInformStand, in::kInformNumber);
    WriteI32(a, in::kInformMultiIndex.offset, r.multiIndex);
    WriteText(a, in::kInformTitle, r.simTitle);
    WriteArray(a, in::kInformDoorTargets, r.doorTargets);
    WriteU32(a, in::kInformVersion.offset, r.version);
    WriteArray(a, in::kInformParts, r.partIds);
}

bool DecodeJetwayInform(const uint8_t* a, size_t size, JetwayInformRequest& r)
{
    if (a == nullptr || size < kRecordSize) return false;
    r.mode = U32(a, in::kInformMode);
    r.jetwayId = U32(a, in::kInformJetway);
    r.latitude = F64(a, in::kInformLatitude);
    r.longitude = F64(a, in::kInformLongitude);
    r.altitudeFeet = F64(a, in::kInformAltitude);
    r.heading = F64(a, in::kInformHeading);
    r.stand = ReadStand(a, in::kInformIcao, in::kInformStand, in::kInformNumber);
    r.multiIndex = ReadI32(a, in::kInformMultiIndex.offset);
    r.simTitle = ReadText(a, in::kInformTitle);
    ReadArray(a, in::kInformDoorTargets, r.doorTargets);
    r.version = U32(a, in::kInformVersion);
    ReadArray(a, in::kInformParts, r.partIds);
    return true;
}

void EncodeStandInform(const StandInformRequest& r, Area& area)
{
    WriteU32(area.data(), in::kStandMode.offset, r.mode);
    WriteStand(area.data(), r.stand, in::kStandIcao, in::kStandName, in::kStandNumber);
}

bool DecodeStandInform(const uint8_t* a, size_t size, StandInformRequest& r)
{
    if (a == nullptr || size < kRecordSize) return false;
    r.mode = U32(a, in::kStandMode);
    r.stand = ReadStand(a, in::kStandIcao, in::kStandName, in::kStandNumber);
    return true;
}

void EncodeMassQuery(const MassQueryRequest& r, Area& area) { WriteText(area.data(), in::kMassIcao, r.icao); }

bool DecodeMassQuery(const uint8_t* a, size_t size, MassQueryRequest& r)
{
    if (a == nullptr || size < kRecordSize) return false;
    r.icao = ReadText(a, in::kMassIcao);
    return true;
}

// ---- answers ----

void EncodeJetwayResponse(const JetwayResponse& r, Area& area)
{
    uint8_t* a = area.data();
    // The echo bytes are copied raw, without any byte-order conversion.
    std::memcpy(a + out::kQueryEcho.offset, r.echo.data(), r.echo.size());
    WriteU32(a, out::kQueryCount.offset, r.count);
    WriteArray(a, out::kQueryIds, r.ids);
    // The kQueryZero range is cleared here, while the rest of the area keeps whatever bytes the
    // fields below do not cover.
    std::memset(a + out::kQueryZero.offset, 0, out::kQueryZero.size);
    for (size_t i = 0; i < kSlots; ++i)
        WriteText(a, Field{out::kQueryNames.offset + 64 * i, 64}, r.names[i]);
    WriteArray(a, out::kQuerySort1, r.sort1);
    WriteArray(a, out::kQuerySort2, r.sort2);
    // The version written is always kVersion, not a field of r; the decoder reads back whatever
    // version the area holds.
    WriteU32(a, out::kVersion.offset, kVersion);
    WriteArray(a, out::kQueryTypes, r.types);
    WriteArray(a, out::kQueryRootHeights, r.rootHeights);
    WriteArray(a, out::kQueryStates, r.states);
    WriteArray(a, out::kQueryDoors, r.doors);
}

bool DecodeJetwayResponse(const uint8_t* a, size_t size, JetwayResponse& r)
{
    if (a == nullptr || size < kRecordSize) return false;
    std::memcpy(r.echo.data(), a + out::kQueryEcho.offset, r.echo.size());
    r.count = U32(a, out::kQueryCount);
    ReadArray(a, out::kQueryIds, r.ids);
    for (size_t i = 0; i < kSlots; ++i) r.names[i] = ReadText(a, Field{out::kQueryNames.offset + 64 * i, 64});
    ReadArray(a, out::kQuerySort1, r.sort1);
    ReadArray(a, out::kQuerySort2, r.sort2);
    ReadArray(a, out::kQueryTypes, r.types);
    ReadArray(a, out::kQueryRootHeights, r.rootHeights);
    ReadArray(a, out::kQueryStates, r.states);
    ReadArray(a, out::kQueryDoors, r.doors);
    r.version = U32(a, out::kVersion);
    return true;
}

void EncodeTriggerStatus(const StatusAnswer& r, Area& area)
{
    WriteU32(area.data(), out::kTriggerJetway.offset, r.jetwayId);
    WriteU32(area.data(), out::kTriggerStatus.offset, r.status);
    WriteU32(area.data(), out::kVersion.offset, kVersion);
}

bool DecodeTriggerStatus(const uint8_t* a, size_t size, StatusAnswer& r)
{
    if (a == nullptr || size < kRecordSize) return false;
    r = StatusAnswer{U32(a, out::kTriggerJetway), U32(a, out::kTriggerStatus), U32(a, out::kVersion)};
    return true;
}

void EncodeInformStatus(const StatusAnswer& r, Area& area)
{
    WriteU32(area.data(), out::kInformJetway.offset, r.jetwayId);
    WriteU32(area.data(), out::kInformStatus.offset, r.status);
    WriteU32(area.data(), out::kVersion.offset, kVersion);
    // DecodeInformStatus does not read this word back.
    WriteU32(area.data(), out::kInformTwo.offset, 2);
}

bool DecodeInformStatus(const uint8_t* a, size_t size, StatusAnswer& r)
{
    if (a == nullptr || size < kRecordSize) return false;
    r = StatusAnswer{U32(a, out::kInformJetway), U32(a, out::kInformStatus), U32(a, out::kVersion)};
    return true;
}

void EncodeStandStatus(const StatusAnswer& r, Area& area)
{
    WriteU32(area.data(), out::kStandStatus.offset, r.status);
    WriteU32(area.data(), out::kVersion.offset, kVersion);
}

bool DecodeStandStatus(const uint8_t* a, size_t size, StatusAnswer& r)
{
    if (a == nullptr || size < kRecordSize) return false;
    // The stand answer carries no jetway, so jetwayId decodes as 0.
    r = StatusAnswer{0, U32(a, out::kStandStatus), U32(a, out::kVersion)};
    return true;
}

// Both mass encoders return the number of entries left out for lack of room.
size_t EncodeMassResponse(const MassResponse& answer, MassArea& area)
{
    return EncodeEntries(answer, area.data(), area.size(), mass::kEntrySize);
}

size_t EncodeMassResponseVdgs(const MassResponse& answer, MassVdgsArea& area)
{
    return EncodeEntries(answer, area.data(), area.size(), mass::kVdgsEntrySize);
}

bool DecodeMassResponse(const uint8_t* data, size_t size, MassResponse& answer)
{
    return DecodeEntries(data, size, kMassSize, mass::kEntrySize, answer);
}

bool DecodeMassResponseVdgs(const uint8_t* data, size_t size, MassResponse& answer)
{
    return DecodeEntries(data, size, kMassVdgsSize, mass::kVdgsEntrySize, answer);
}

void EncodeLite(const LiteRecord& r, LiteArea& area)
{
    uint8_t* a = area.data();
    WriteU32(a, lite::kMode.offset, r.mode);
    WriteStand(a, r.stand, lite::kIcao, lite::kStand, lite::kNumber);
    WriteU32(a, lite::kStatus.offset, r.status);
}

bool DecodeLite(const uint8_t* a, size_t size, LiteRecord& r)
{
    // The lite record is checked against its own kLiteSize, not kRecordSize.
    if (a == nullptr || size < kLiteSize) return false;
    r.mode = U32(a, lite::kMode);
    r.stand = ReadStand(a, lite::kIcao, lite::kStand, lite::kNumber);
    r.status = U32(a, lite::kStatus);
    return true;
}

}  // namespace api_wire
