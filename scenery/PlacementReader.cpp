#include "scenery/PlacementReader.h"

#include "scenery/RandomSeed.h"

#include "foundation/AltitudeText.h"
#include "foundation/GeoMath.h"
#include "foundation/StringUtils.h"
#include "objects/EnviroDataProbe.h"
#include "objects/SimObject.h"
#include "objects/SimObjectList.h"
#include "objects/VDGS.h"
#include "platform/files.h"
#include "platform/process.h"
#include "scenery/QuadTree.h"
#include "scenery/SceneryLibrary.h"
#include "sound/SoundBuffer.h"

#include <log4cpp/Category.hh>
#include <tinyxml2.h>

#include <algorithm>
#include <memory>
#include <bitset>
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>
#include <set>
#include <span>
#include <new>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

using tinyxml2::XMLDocument;
using tinyxml2::XMLElement;

namespace {

log4cpp::Category& Log() { return log4cpp::Category::getInstance("VELK.XML"); }

void LogOutOfMemory(const std::string& path)
{
    Log().error("'%s': out of memory while reading! The rest of the file is skipped.", path.c_str());
}

// Names are compared here rather than by tinyxml2's own lookups, which call strncmp for every child or
// attribute they pass: most names differ in their first letter, and a file has hundreds of thousands of
// lookups. The first match wins, as with tinyxml2.
bool NameIs(const char* actual, const char* wanted)
{
    return actual[0] == wanted[0] && std::strcmp(actual, wanted) == 0;
}

const char* Attr(const XMLElement* element, const char* name)
{
    if (element == nullptr) return nullptr;
    for (const tinyxml2::XMLAttribute* a = element->FirstAttribute(); a != nullptr; a = a->Next()) {
        if (NameIs(a->Name(), name)) return a->Value();
    }
    return nullptr;
}

const XMLElement* SiblingFrom(const XMLElement* element, const char* name)
{
    for (; element != nullptr; element = element->NextSiblingElement()) {
        if (NameIs(element->Name(), name)) return element;
    }
    return nullptr;
}

// The first child element of that name; null for a null parent.
const XMLElement* FirstChild(const tinyxml2::XMLNode* parent, const char* name)
{
    return parent == nullptr ? nullptr : SiblingFrom(parent->FirstChildElement(), name);
}

const XMLElement* NextSibling(const XMLElement* element, const char* name)
{
    return SiblingFrom(element->NextSiblingElement(), name);
}

std::string AttrText(const XMLElement* element, const char* name)
{
    const char* value = Attr(element, name);
    return value ? std::string(value) : std::string();
}

// The whole file in one read; false when it cannot be opened or read whole (a folder included).
bool ReadFileText(const std::string& path, std::string& text)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD sizeHigh = 0;
    const DWORD size = GetFileSize(file, &sizeHigh);
    bool complete = false;
    if (size != INVALID_FILE_SIZE && sizeHigh == 0) {
        text.resize(size);
        DWORD read = 0;
        complete = size == 0 || (ReadFile(file, text.data(), size, &read, nullptr) && read == size);
    }
    CloseHandle(file);
    return complete;
}

// Keywords are exact: only "Yes" is true.
bool IsYes(const char* text) { return text != nullptr && std::strcmp(text, "Yes") == 0; }

std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    SplitString(text, separator, parts);
    return parts;
}

// Every separated piece an int by std::stoi's rules (ParseLeadingInt); values holds them only when all are.
bool ToInts(std::string_view text, char separator, std::vector<int32_t>& values)
{
    std::vector<int32_t> numbers;
    bool valid = true;
    ForEachPiece(text, std::string_view(&separator, 1), [&](std::string_view token) {
        int32_t number = 0;
        valid = valid && ParseLeadingInt(token, number);
        numbers.push_back(number);
    });
    if (valid) values = std::move(numbers);
    return valid;
}

bool ToDouble(const char* text, double& value) { return text != nullptr && ParseLeadingDouble(text, value); }

// The whole text a base-10 integer: optional sign, digits only, in the int range.
bool ToIntStrict(const std::string& text, int32_t& value)
{
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    if (i == text.size()) return false;
    int64_t result = 0;
    for (; i < text.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
        result = result * 10 + (text[i] - '0');
        if (result > INT_MAX) return false;  // INT_MIN has no absolute value
    }
    if (negative) result = -result;
    if (result < INT_MIN || result > INT_MAX) return false;
    value = static_cast<int32_t>(result);
    return true;
}

bool HasDigit(const std::string& text)
{
    for (char c : text) {
        if (std::isdigit(static_cast<unsigned char>(c))) return true;
    }
    return false;
}

// abs that cannot overflow: INT_MIN gives INT_MAX.
int32_t SafeAbs(int32_t value) { return value == INT_MIN ? INT_MAX : (value < 0 ? -value : value); }

bool IsTokenOf(std::string_view list, std::string_view token)
{
    bool found = false;
    ForEachPiece(list, ";", [&](std::string_view part) { found = found || part == token; });
    return found;
}

template <typename F>
void ForEachChild(const XMLElement* parent, const char* name, F f)
{
    if (parent == nullptr) return;
    for (const XMLElement* child = FirstChild(parent, name); child; child = NextSibling(child, name)) {
        f(child);
    }
}

constexpr double kMaxLatitudeDeg = 90.0;
constexpr double kMaxLongitudeDeg = 180.0;
constexpr double kMillisecondsPerSecond = 1000.0;

bool IsLatLonOutOfRange(double latitudeDeg, double longitudeDeg)
{
    return std::fabs(latitudeDeg) > kMaxLatitudeDeg || std::fabs(longitudeDeg) > kMaxLongitudeDeg;
}

struct Placement {
    double latitudeDeg = 0.0;
    double longitudeDeg = 0.0;
    double altitudeFt = 0.0;
    bool agl = false;
    bool zero = false;
    double headingDeg = 0.0;
};

// Where a slip of one file came again after its first place: how many times, and the lines of the first
// and the last repeat.
struct Repeats {
    int32_t more = 0;  // places after the first, not told yet
    int firstLine = 0;
    int lastLine = 0;

    void Note(int line)
    {
        if (more++ == 0) firstLine = line;
        lastLine = line;
    }
};

// The one line that tells of a slip's repeats when the file's read ends: "'path' line N: <what> again!" for
// a single repeat, "'path' lines N to M: <what> K more times!" for more; none without repeats.
void LogRepeats(log4cpp::Priority::Value level, const std::string& path, const Repeats& repeats,
                const std::string& what)
{
    if (repeats.more == 0) return;
    std::string line = "'" + path + "' ";
    if (repeats.more == 1) {
        line += "line " + std::to_string(repeats.firstLine) + ": " + what + " again!";
    } else {
        line += "lines " + std::to_string(repeats.firstLine) + " to " + std::to_string(repeats.lastLine) + ": " + what +
                " " + std::to_string(repeats.more) + " more times!";
    }
    Log().log(level, line);
}

}  // namespace

// The slips of one file that its elements can each repeat (text after a number, an unusable placement, a
// SimObject left without one, a ':' in a stand's key): each is told at its first place with the file and
// the line, and its later places are counted and told in one line when the file's read ends (TellRepeats).
// Slips of one kind differ by their subject ("Lon missing", "CustomDesignator"); a file makes few of them,
// so they are looked up one by one, the slip noted last first.
class PlacementSlips {
public:
    enum Kind : uint8_t { kTextAfterNumber, kUnusablePlacement, kNoPlacement, kStandKeyColon };

    // True at the slip's first place in the file: the caller tells of it there. Later places are counted.
    bool First(Kind kind, std::string_view subject, int line)
    {
        if (last_ < seen_.size() && seen_[last_].kind == kind && seen_[last_].subject == subject) {
            seen_[last_].repeats.Note(line);
            return false;
        }
        for (size_t i = 0; i < seen_.size(); ++i) {
            if (seen_[i].kind == kind && seen_[i].subject == subject) {
                last_ = i;
                seen_[i].repeats.Note(line);
                return false;
            }
        }
        last_ = seen_.size();
        seen_.push_back(Seen{kind, std::string(subject)});
        return true;
    }

    // One line for each slip that came again, in the order of their first places; then the file's slips are
    // forgotten.
    void TellRepeats(const std::string& path)
    {
        for (const Seen& seen : seen_) {
            switch (seen.kind) {
            case kTextAfterNumber:
                LogRepeats(log4cpp::Priority::WARN, path, seen.repeats,
                           seen.subject + " with text after its number is read as the number");
                break;
            case kUnusablePlacement:
                LogRepeats(log4cpp::Priority::ERROR, path, seen.repeats,
                           "Placement Data with " + seen.subject + " is skipped");
                break;
            case kNoPlacement:
                LogRepeats(log4cpp::Priority::ERROR, path, seen.repeats,
                           "SimObject with Placement Data [0] missing is ignored");
                break;
            case kStandKeyColon:
                LogRepeats(log4cpp::Priority::WARN, path, seen.repeats,
                           "<Stand> with a ':' in " + seen.subject + ", which parking cannot choose, is read");
                break;
            }
        }
        seen_.clear();
        last_ = SIZE_MAX;
    }

private:
    struct Seen {
        Kind kind;
        std::string subject;
        Repeats repeats{};
    };
    std::vector<Seen> seen_;  // in the order of their first places
    size_t last_ = SIZE_MAX;  // the slip noted last
};

namespace {

// Whose numbers are read, for the warning about text after a number.
struct NumberSource {
    const std::string& path;
    const std::string& object;  // the SimObject's name suffix
    PlacementSlips& slips;      // the file's
};

// A text from the file as a log line shows it: cut short (the log file escapes it).
std::string Shown(std::string_view text)
{
    constexpr size_t kShownChars = 64;
    return std::string(text.substr(0, kShownChars));
}

// Where a line about one element points: "'path' line N", the element's line.
std::string At(const std::string& path, int line) { return "'" + path + "' line " + std::to_string(line); }

std::string At(const std::string& path, const tinyxml2::XMLNode* element) { return At(path, element->GetLineNum()); }

// A number read from the start of an attribute's text counts as read; text after it (rest: "OO30" of
// "48.1OO30", "a40" of "2a40") is a slip the value does not show, so a WARN names the file, the line, the
// object and the attribute, at the first place of such text in that attribute in the file. Blanks after a
// number are no slip.
void WarnTextAfterNumber(const XMLElement* element, const char* name, std::string_view rest, double value,
                         const NumberSource* source)
{
    if (source == nullptr || Trimmed(rest).empty()) return;
    if (!source->slips.First(PlacementSlips::kTextAfterNumber, name, element->GetLineNum())) return;
    Log().warn("'%s' line %d: SimObject '%s': %s='%s' has text after its number! Read as %.10g.",
               source->path.c_str(), element->GetLineNum(), source->object.c_str(), name,
               Shown(Attr(element, name)).c_str(), value);
}

// The number is read once: the text after it comes from the same reading.
bool ToDouble(const XMLElement* element, const char* name, const char* text, double& value,
              const NumberSource* source)
{
    std::string_view rest;
    if (text == nullptr || !ParseLeadingDouble(text, value, &rest)) return false;
    WarnTextAfterNumber(element, name, rest, value, source);
    return true;
}

bool ToDouble(const XMLElement* element, const char* name, double& value, const NumberSource* source)
{
    return ToDouble(element, name, Attr(element, name), value, source);
}

// Why a Placement is unusable: the attribute at fault, its text (null when it is missing) and whether its
// number lies off the globe rather than being no number.
struct PlacementFault {
    const char* attribute = nullptr;
    const char* text = nullptr;
    bool outOfRange = false;
};

// Lat, Lon, Hdg and Alt, found in one walk over the attributes (the first of each name counts); false for
// a missing or unusable value, which fault (when given) names. With a source, text after a number is
// reported.
bool ReadPlacement(const XMLElement* element, Placement& out, const NumberSource* source = nullptr,
                   PlacementFault* fault = nullptr)
{
    const char* latitudeText = nullptr;
    const char* longitudeText = nullptr;
    const char* headingText = nullptr;
    const char* altitudeText = nullptr;
    for (const tinyxml2::XMLAttribute* a = element->FirstAttribute(); a != nullptr; a = a->Next()) {
        const char* const name = a->Name();
        const char** wanted = nullptr;
        if (NameIs(name, "Lat")) wanted = &latitudeText;
        else if (NameIs(name, "Lon")) wanted = &longitudeText;
        else if (NameIs(name, "Hdg")) wanted = &headingText;
        else if (NameIs(name, "Alt")) wanted = &altitudeText;
        if (wanted != nullptr && *wanted == nullptr) *wanted = a->Value();
    }
    const auto unusable = [fault](const char* attribute, const char* text, bool outOfRange = false) {
        if (fault != nullptr) *fault = PlacementFault{attribute, text, outOfRange};
        return false;
    };
    double latitudeDeg = 0.0;
    double longitudeDeg = 0.0;
    double headingDeg = 0.0;
    if (!ToDouble(element, "Lat", latitudeText, latitudeDeg, source)) return unusable("Lat", latitudeText);
    if (!ToDouble(element, "Lon", longitudeText, longitudeDeg, source)) return unusable("Lon", longitudeText);
    if (!ToDouble(element, "Hdg", headingText, headingDeg, source)) return unusable("Hdg", headingText);
    if (std::fabs(latitudeDeg) > kMaxLatitudeDeg) return unusable("Lat", latitudeText, true);
    if (std::fabs(longitudeDeg) > kMaxLongitudeDeg) return unusable("Lon", longitudeText, true);
    if (altitudeText == nullptr) return unusable("Alt", nullptr);
    const std::optional<AltitudeText> altitude = ParseAltitudeText(altitudeText);
    if (!altitude) return unusable("Alt", altitudeText);
    WarnTextAfterNumber(element, "Alt", altitude->afterNumber, altitude->altitude, source);
    out = {latitudeDeg, longitudeDeg, altitude->altitude, altitude->isAgl, altitude->isZero, headingDeg};
    return true;
}

void SetFeatures(SimObject& object, SimObjectModel& model, std::initializer_list<int32_t> features)
{
    for (int32_t feature : features) {
        object.SetFeature(feature);
        model.GetFeatures()->Set(feature);
    }
}

// The name of the entry of the index-th usable placement out of count: Name, or Name #k when there
// are several. Entries and the links to them are both named here.
std::string EntryName(const std::string& name, size_t index, size_t count)
{
    if (count < 2) return name;
    char number[24] = {' ', '#'};
    const char* const end = std::to_chars(number + 2, number + sizeof number, index + 1).ptr;
    std::string entry;
    entry.reserve(name.size() + static_cast<size_t>(end - number));
    entry.append(name).append(number, static_cast<size_t>(end - number));
    return entry;
}

// Whether a TargetSim element lists the running simulator among its ";"-separated IDs.
bool NamesPlatform(const XMLElement* targetSim, const std::string& platformId)
{
    const char* ids = Attr(targetSim, "ID");
    return IsTokenOf(ids != nullptr ? ids : "", platformId);
}

// The ERROR of a file that did not load, with the parser's reason and line when it parsed, else why it
// never got to the parser.
void LogLoadFailure(const std::string& path, const XMLDocument& document, const char* unread)
{
    if (!document.Error()) {
        Log().error("Failed to load file '%s' (%s)", path.c_str(), unread);
        return;
    }
    // The parser's text reads "Error=NAME ErrorID=N (0xN) Line number=N: detail"; the detail is what helps.
    const std::string text = document.ErrorStr() != nullptr ? document.ErrorStr() : "";
    const size_t lineAt = text.find("Line number=");
    const size_t detailAt = lineAt == std::string::npos ? std::string::npos : text.find(": ", lineAt);
    const std::string detail = detailAt == std::string::npos ? "" : ": " + Shown(text.substr(detailAt + 2));
    Log().error("Failed to load file '%s' (line %d: %s%s)", path.c_str(), document.ErrorLineNum(),
                document.ErrorName(), detail.c_str());
}

// The elements a placement file may hold, by parent: the feature elements stand in a Model and directly
// in a Group. An element that holds no elements here has an empty set. The children of Debug are not read.
// Each name is told by its first letter and at most a few whole compares.
enum class Element : uint8_t {
    Other,  // a name the reader does not know
    Velk, Debug, TargetSim, SimObject, Group, Stand, ProtectionZone, Placement, Model, Probe,
    DensityAltitudeDisplay, Jetway, Vdgs, DebugTape, Stop, Condition, Sound,
    GroundPolygonShift, VariableDrivenRotation, ConditionalVisibility, ControllableAnimation,
    TriggerableAnimation, TriggerableVisibility, RandomizedVisibility,
};
static_assert(static_cast<unsigned>(Element::RandomizedVisibility) < 64, "an element set has 64 bits");

// A name and what it stands for, in the tables below.
template <class Kind>
struct KnownName {
    const char* name;
    Kind kind;
};

// Whether two names are the same; compared here, since most names are a few letters long and a file has
// millions of elements and attributes.
bool SameName(const char* a, const char* b)
{
    for (; *a == *b; ++a, ++b) {
        if (*a == '\0') return true;
    }
    return false;
}

// Candidates share the name's first letter, so the compare starts after it. Each letter's candidates are
// a table of their own, made once.
template <class Kind, size_t N>
Kind KindAfterFirst(const char* name, const KnownName<Kind> (&candidates)[N])
{
    for (const KnownName<Kind>& candidate : candidates) {
        if (SameName(name + 1, candidate.name + 1)) return candidate.kind;
    }
    return Kind::Other;
}

// A set of elements or of attributes, one bit each.
using NameSet = uint64_t;

template <class Kind>
constexpr NameSet Set(std::initializer_list<Kind> kinds)
{
    NameSet set = 0;
    for (Kind kind : kinds) set |= NameSet{1} << static_cast<unsigned>(kind);
    return set;
}

// No set holds Other.
template <class Kind>
constexpr bool Holds(NameSet set, Kind kind)
{
    return (set & (NameSet{1} << static_cast<unsigned>(kind))) != 0;
}

Element ElementOf(const char* name)
{
    using E = Element;
    switch (name[0]) {
    case 'C': {
        static constexpr KnownName<E> kC[] = {{"Condition", E::Condition},
                                              {"ConditionalVisibility", E::ConditionalVisibility},
                                              {"ControllableAnimation", E::ControllableAnimation}};
        return KindAfterFirst(name, kC);
    }
    case 'D': {
        static constexpr KnownName<E> kD[] = {
            {"Debug", E::Debug}, {"DebugTape", E::DebugTape}, {"DensityAltitudeDisplay", E::DensityAltitudeDisplay}};
        return KindAfterFirst(name, kD);
    }
    case 'E': {
        static constexpr KnownName<E> kE[] = {{"EnvironmentalDataProbe", E::Probe}};
        return KindAfterFirst(name, kE);
    }
    case 'G': {
        static constexpr KnownName<E> kG[] = {{"Group", E::Group}, {"GroundPolygonShift", E::GroundPolygonShift}};
        return KindAfterFirst(name, kG);
    }
    case 'J': {
        static constexpr KnownName<E> kJ[] = {{"Jetway", E::Jetway}};
        return KindAfterFirst(name, kJ);
    }
    case 'M': {
        static constexpr KnownName<E> kM[] = {{"Model", E::Model}};
        return KindAfterFirst(name, kM);
    }
    case 'P': {
        static constexpr KnownName<E> kP[] = {{"Placement", E::Placement}};
        return KindAfterFirst(name, kP);
    }
    case 'R': {
        static constexpr KnownName<E> kR[] = {{"RandomizedVisibility", E::RandomizedVisibility}};
        return KindAfterFirst(name, kR);
    }
    case 'S': {
        static constexpr KnownName<E> kS[] = {{"SimObject", E::SimObject},
                                              {"Stand", E::Stand},
                                              {"SimBubbleUpdateProtectionZone", E::ProtectionZone},
                                              {"Stop", E::Stop},
                                              {"Sound", E::Sound}};
        return KindAfterFirst(name, kS);
    }
    case 'T': {
        static constexpr KnownName<E> kT[] = {{"TargetSim", E::TargetSim},
                                              {"TriggerableAnimation", E::TriggerableAnimation},
                                              {"TriggerableVisibility", E::TriggerableVisibility}};
        return KindAfterFirst(name, kT);
    }
    case 'V': {
        static constexpr KnownName<E> kV[] = {
            {"VELK", E::Velk}, {"VDGS", E::Vdgs}, {"VariableDrivenRotation", E::VariableDrivenRotation}};
        return KindAfterFirst(name, kV);
    }
    default: return E::Other;
    }
}

constexpr NameSet kFeatureElements =
    Set({Element::GroundPolygonShift, Element::VariableDrivenRotation, Element::ConditionalVisibility,
         Element::ControllableAnimation, Element::TriggerableAnimation, Element::TriggerableVisibility,
         Element::RandomizedVisibility});

NameSet ChildrenOf(Element parent)
{
    using E = Element;
    switch (parent) {
    case E::Velk: return Set({E::Debug, E::TargetSim, E::SimObject, E::Group, E::Stand, E::ProtectionZone});
    case E::SimObject: return Set({E::TargetSim, E::Placement, E::Model});
    case E::Model:
        return Set({E::TargetSim, E::Probe, E::DensityAltitudeDisplay, E::Jetway, E::Vdgs}) | kFeatureElements;
    case E::Group: return Set({E::SimObject}) | kFeatureElements;
    case E::Stand: return Set({E::SimObject});
    case E::Vdgs: return Set({E::DebugTape, E::Stop});
    case E::ConditionalVisibility: return Set({E::Condition});
    case E::TriggerableAnimation: return Set({E::Sound});
    default: return 0;
    }
}

// The attributes the elements above may carry. Each name is told as the element names are: by its first
// letter and at most a few whole compares.
enum class Attribute : uint8_t {
    Other,  // a name the reader does not know
    Action, Activation, AfcadGateName, AfcadIcao, AfcadParkingNumber, AircraftTypes, Alt, Animated, Axis,
    Azimuth, CaptureDistance, ClientList, CustomDesignator, Distance, DistanceUnit, Duration, Elevation, EndKF,
    FileName, FlipNormal, Hdg, Id, IgnoreRadiusFilter, InitialState, Input, KeyframeData, Lat, LateralOffset,
    LogicExpression, Lon, Loop, LowVisibilityThreshold, MaxDistance, MinDistance, Mode, MultiIndex, Name, Offset,
    PickProbabilityInPercent, SceneryPath, ShiftAltitude, SimTitle, StartKF, StaticSimTitle, SyncStateWith,
    ThresholdAltitudeAGL, TimeParam, Timer, UseEyePoint, Value, Variable, VisibleOnLoad,
};
static_assert(static_cast<unsigned>(Attribute::VisibleOnLoad) < 64, "an attribute set has 64 bits");

// The placement's four come first among their letter: every object has them.
Attribute AttributeOf(const char* name)
{
    using A = Attribute;
    switch (name[0]) {
    case 'A': {
        static constexpr KnownName<A> kA[] = {
            {"Alt", A::Alt},           {"Action", A::Action},
            {"Activation", A::Activation}, {"AfcadGateName", A::AfcadGateName},
            {"AfcadICAO", A::AfcadIcao},   {"AfcadParkingNumber", A::AfcadParkingNumber},
            {"AircraftTypes", A::AircraftTypes}, {"Animated", A::Animated},
            {"Axis", A::Axis},         {"Azimuth", A::Azimuth}};
        return KindAfterFirst(name, kA);
    }
    case 'C': {
        static constexpr KnownName<A> kC[] = {{"CaptureDistance", A::CaptureDistance},
                                               {"ClientList", A::ClientList},
                                               {"CustomDesignator", A::CustomDesignator}};
        return KindAfterFirst(name, kC);
    }
    case 'D': {
        static constexpr KnownName<A> kD[] = {
            {"Distance", A::Distance}, {"DistanceUnit", A::DistanceUnit}, {"Duration", A::Duration}};
        return KindAfterFirst(name, kD);
    }
    case 'E': {
        static constexpr KnownName<A> kE[] = {{"Elevation", A::Elevation}, {"EndKF", A::EndKF}};
        return KindAfterFirst(name, kE);
    }
    case 'F': {
        static constexpr KnownName<A> kF[] = {{"FileName", A::FileName}, {"FlipNormal", A::FlipNormal}};
        return KindAfterFirst(name, kF);
    }
    case 'H': {
        static constexpr KnownName<A> kH[] = {{"Hdg", A::Hdg}};
        return KindAfterFirst(name, kH);
    }
    case 'I': {
        static constexpr KnownName<A> kI[] = {{"ID", A::Id},
                                               {"IgnoreRadiusFilter", A::IgnoreRadiusFilter},
                                               {"InitialState", A::InitialState},
                                               {"Input", A::Input}};
        return KindAfterFirst(name, kI);
    }
    case 'K': {
        static constexpr KnownName<A> kK[] = {{"KeyframeData", A::KeyframeData}};
        return KindAfterFirst(name, kK);
    }
    case 'L': {
        static constexpr KnownName<A> kL[] = {
            {"Lat", A::Lat},   {"Lon", A::Lon},   {"LateralOffset", A::LateralOffset},
            {"LogicExpression", A::LogicExpression}, {"Loop", A::Loop},
            {"LowVisibilityThreshold", A::LowVisibilityThreshold}};
        return KindAfterFirst(name, kL);
    }
    case 'M': {
        static constexpr KnownName<A> kM[] = {{"MaxDistance", A::MaxDistance},
                                               {"MinDistance", A::MinDistance},
                                               {"Mode", A::Mode},
                                               {"MultiIndex", A::MultiIndex}};
        return KindAfterFirst(name, kM);
    }
    case 'N': {
        static constexpr KnownName<A> kN[] = {{"Name", A::Name}};
        return KindAfterFirst(name, kN);
    }
    case 'O': {
        static constexpr KnownName<A> kO[] = {{"Offset", A::Offset}};
        return KindAfterFirst(name, kO);
    }
    case 'P': {
        static constexpr KnownName<A> kP[] = {{"PickProbabilityInPercent", A::PickProbabilityInPercent}};
        return KindAfterFirst(name, kP);
    }
    case 'S': {
        static constexpr KnownName<A> kS[] = {
            {"SimTitle", A::SimTitle},       {"StaticSimTitle", A::StaticSimTitle},
            {"SceneryPath", A::SceneryPath}, {"ShiftAltitude", A::ShiftAltitude},
            {"StartKF", A::StartKF},         {"SyncStateWith", A::SyncStateWith}};
        return KindAfterFirst(name, kS);
    }
    case 'T': {
        static constexpr KnownName<A> kT[] = {
            {"ThresholdAltitudeAGL", A::ThresholdAltitudeAGL}, {"TimeParam", A::TimeParam}, {"Timer", A::Timer}};
        return KindAfterFirst(name, kT);
    }
    case 'U': {
        static constexpr KnownName<A> kU[] = {{"UseEyePoint", A::UseEyePoint}};
        return KindAfterFirst(name, kU);
    }
    case 'V': {
        static constexpr KnownName<A> kV[] = {
            {"Value", A::Value}, {"Variable", A::Variable}, {"VisibleOnLoad", A::VisibleOnLoad}};
        return KindAfterFirst(name, kV);
    }
    default: return A::Other;
    }
}

// A condition's own attributes; a ConditionalVisibility without Condition children is read as one.
constexpr NameSet kConditionAttributes =
    Set({Attribute::Variable, Attribute::Id, Attribute::Value, Attribute::UseEyePoint, Attribute::FlipNormal,
         Attribute::Elevation, Attribute::Azimuth, Attribute::Offset});

// The attributes the reader reads on an element; a TargetSim names a title only in a Model.
NameSet AttributesOf(Element element, Element parent)
{
    using A = Attribute;
    using E = Element;
    switch (element) {
    case E::Velk: return Set({A::SceneryPath});
    case E::TargetSim: return parent == E::Model ? Set({A::Id, A::SimTitle}) : Set({A::Id});
    case E::SimObject:
    case E::Group: return Set({A::Name});
    case E::Stand: return Set({A::AfcadIcao, A::AfcadGateName, A::AfcadParkingNumber, A::CustomDesignator});
    case E::ProtectionZone: return Set({A::Lat, A::Lon});
    case E::Placement: return Set({A::Lat, A::Lon, A::Alt, A::Hdg});
    case E::Model: return Set({A::SimTitle, A::Timer, A::StaticSimTitle});
    case E::Probe: return Set({A::LowVisibilityThreshold, A::ClientList});
    case E::Jetway: return Set({A::InitialState, A::MultiIndex});
    case E::Vdgs: return Set({A::DistanceUnit, A::CaptureDistance, A::LateralOffset});
    case E::Stop: return Set({A::Distance, A::AircraftTypes});
    case E::Condition: return kConditionAttributes;
    case E::Sound: return Set({A::FileName, A::Loop, A::MinDistance, A::MaxDistance});
    case E::GroundPolygonShift: return Set({A::ThresholdAltitudeAGL, A::ShiftAltitude});
    case E::VariableDrivenRotation: return Set({A::Variable, A::Axis, A::Animated, A::Mode});
    case E::ConditionalVisibility: return Set({A::LogicExpression}) | kConditionAttributes;
    case E::ControllableAnimation: return Set({A::Input, A::Action, A::KeyframeData});
    case E::TriggerableAnimation:
        return Set({A::Input, A::Action, A::IgnoreRadiusFilter, A::StartKF, A::EndKF, A::Duration, A::SyncStateWith});
    case E::TriggerableVisibility:
        return Set({A::Input, A::Action, A::VisibleOnLoad, A::IgnoreRadiusFilter, A::Activation, A::TimeParam});
    case E::RandomizedVisibility: return Set({A::PickProbabilityInPercent});
    default: return 0;
    }
}

// Whether an attribute belongs to XML itself or to another vocabulary: a namespace declaration ("xmlns",
// "xmlns:xsi") or a name with a prefix ("xsi:noNamespaceSchemaLocation"), which XML editors add.
bool IsForeignAttribute(const char* name)
{
    return std::strchr(name, ':') != nullptr || std::strcmp(name, "xmlns") == 0;
}

}  // namespace

// The names a file uses where the reader does not know them (a misspelt name, a feature put where it is
// not read): an attribute of an element, or an element in its parent. Each pair is named once per file,
// with the file and the line of its first place; its repeats are counted and told in one line when the
// file's read ends (TellRepeats), so a slip copied onto every element of a large file costs two lines.
// The names are views into the document, which outlives the read.
class PlacementReader::UnknownNames {
public:
    explicit UnknownNames(const std::string& path) : path_(path) {}

    // The element's attributes and what it holds, all the way down; the content of Debug is not read.
    void Check(const XMLElement* element, Element kind, Element parent)
    {
        if (kind == Element::Debug) return;
        CheckAttributes(element, kind, parent);
        CheckChildren(element, kind);
    }

    void CheckAttributes(const XMLElement* element, Element kind, Element parent)
    {
        const NameSet known = AttributesOf(kind, parent);
        for (const tinyxml2::XMLAttribute* a = element->FirstAttribute(); a != nullptr; a = a->Next()) {
            const char* const name = a->Name();
            if (!Holds(known, AttributeOf(name)) && !IsForeignAttribute(name)) {
                Note(Pair::kAttribute, element->Name(), name, element->GetLineNum());
            }
        }
    }

    // An element of the kind passed over (one checked already) is not checked again.
    void CheckChildren(const XMLElement* element, Element kind, Element passedOver = Element::Other)
    {
        const NameSet known = ChildrenOf(kind);
        for (const XMLElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
            const char* const name = child->Name();
            const Element childKind = ElementOf(name);
            if (!Holds(known, childKind)) {
                Note(Pair::kElement, element->Name(), name, child->GetLineNum());
            } else if (childKind != passedOver) {
                Check(child, childKind, kind);
            }
        }
    }

    // One line for each pair that came again, in the order of their first places; then they are told.
    void TellRepeats()
    {
        for (Seen& seen : seen_) {
            if (seen.repeats.more == 0) continue;
            const char* const what = seen.pair.kind == Pair::kAttribute ? "attribute" : "element";
            const char* const where = seen.pair.kind == Pair::kAttribute ? "of" : "in";
            LogRepeats(log4cpp::Priority::WARN, path_, seen.repeats,
                        std::string("unknown ") + what + " '" + Shown(seen.pair.name) + "' " + where + " '" +
                            Shown(seen.pair.holder) + "' is ignored");
            seen.repeats = Repeats{};
        }
    }

private:
    struct Pair {
        enum Kind : uint8_t { kAttribute, kElement } kind;
        std::string_view holder;  // the element that carries the attribute, or the parent
        std::string_view name;
        bool operator==(const Pair&) const = default;
    };
    struct PairHash {
        size_t operator()(const Pair& pair) const
        {
            const size_t h = std::hash<std::string_view>()(pair.holder) * 31 + std::hash<std::string_view>()(pair.name);
            return h * 2 + pair.kind;
        }
    };
    struct Seen {
        Pair pair;
        Repeats repeats{};
    };

    void Note(Pair::Kind kind, const char* holder, const char* name, int line)
    {
        const Pair pair{kind, holder, name};
        // A slip copied onto every element comes again and again: the pair noted last is looked at first.
        if (last_ < seen_.size() && seen_[last_].pair == pair) {
            seen_[last_].repeats.Note(line);
            return;
        }
        const auto [at, first] = index_.try_emplace(pair, seen_.size());
        last_ = at->second;
        if (first) {
            seen_.push_back(Seen{pair});
            if (kind == Pair::kAttribute) {
                Log().warn("'%s' line %d: unknown attribute '%s' of '%s' is ignored!", path_.c_str(), line,
                           Shown(name).c_str(), holder);
            } else {
                Log().warn("'%s' line %d: unknown element '%s' in '%s' is ignored!", path_.c_str(), line,
                           Shown(name).c_str(), holder);
            }
            return;
        }
        seen_[at->second].repeats.Note(line);
    }

    const std::string& path_;
    std::vector<Seen> seen_;  // in the order of their first places
    size_t last_ = SIZE_MAX;  // the pair noted last
    std::unordered_map<Pair, size_t, PairHash> index_;
};

int16_t CountChildElements(const XMLElement* parent, const char* name)
{
    int32_t count = 0;
    ForEachChild(parent, name, [&count](const XMLElement*) {
        if (count < INT16_MAX) ++count;
    });
    return static_cast<int16_t>(count);
}

namespace {

// The codes of an aircraft type token into codes (emptied first); true when it named a group of types.
// Reading a file, one vector serves every token.
bool VdgsAircraftCodes(std::string_view rawToken, std::vector<int32_t>& codes)
{
    const std::string_view trimmed = Trimmed(rawToken);
    // Every name below is short; a longer token names nothing.
    char upper[16] = {};  // zeroed: only the token's bytes are read, which GCC cannot see
    const bool fits = trimmed.size() <= sizeof upper;
    if (fits) {
        for (size_t i = 0; i < trimmed.size(); ++i) {
            // The program runs in the "C" locale, where upper-casing touches a to z only.
            const char c = trimmed[i];
            upper[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        }
    }
    const std::string_view token = fits ? std::string_view(upper, trimmed.size()) : std::string_view("?");

    // Views, so that each comparison looks at the lengths before any byte (and no name is measured again).
    static constexpr std::pair<std::string_view, int32_t> kTypes[] = {
        {"B717", 2},  {"B737", 4},  {"B747", 5},  {"B757", 6},  {"B767", 7},  {"B777", 8},  {"B787", 9},
        {"A318", 12}, {"A319", 13}, {"A320", 14}, {"A321", 15}, {"A330", 16}, {"A340", 17}, {"A350", 18},
        {"A380", 19}, {"DC10", 20}, {"MD11", 21}, {"T154", 22}, {"T204", 23}, {"RJ1H", 24}, {"RJ85", 25},
        {"CRJ2", 27}, {"CRJ7", 28}, {"CRJ9", 29}, {"CRJX", 30}, {"E145", 31}, {"E170", 32}, {"E190", 33},
        {"F100", 34}, {"MD80", 35}, {"MD81", 36}, {"MD82", 37}, {"MD83", 38}, {"MD87", 39}, {"CONC", 40},
        {"E175", 41}, {"E195", 42}, {"DH8D", 43}, {"AT72", 44}, {"BCS1", 45}, {"BCS3", 46}, {"SU95", 47},
    };
    codes.clear();
    for (const auto& [name, code] : kTypes) {
        if (token.size() == name.size() && token[0] == name[0] && token == name) {
            codes.push_back(code);
            return false;
        }
    }
    auto range = [&codes](int32_t from, int32_t to) {
        for (int32_t code = from; code <= to; ++code) codes.push_back(code);
    };
    if (token == "AIRBUS_SMALL") {
        range(12, 15);
    } else if (token == "AIRBUS_LARGE") {
        range(16, 19);
    } else if (token == "BOEING_SMALL") {
        range(4, 4);
    } else if (token == "BOEING_LARGE") {
        range(5, 9);
    } else if (token == "ALL_LARGE") {
        range(16, 19);
        range(5, 9);
        range(20, 23);
        range(40, 40);
    } else if (token == "ALL_SMALL") {
        range(12, 15);
        range(2, 2);
        range(4, 4);
    } else if (token == "ALL_REGIONAL") {
        range(2, 2);
        range(24, 25);
        range(27, 39);
        range(41, 47);
    } else if (token == "ALL_ACFT") {
        range(1, 47);
    } else {
        codes.push_back(0);
        return false;
    }
    return true;
}

}  // namespace

VdgsAircraftTypes ParseVdgsAircraftType(std::string_view token)
{
    VdgsAircraftTypes result;
    result.group = VdgsAircraftCodes(token, result.codes);
    return result;
}

void SimObjectNameIndex::Gather(const char* childName, NamedElements& index) const
{
    ForEachChild(parent_, childName, [&index](const XMLElement* child) {
        if (const char* value = Attr(child, "Name")) index.emplace_back(value, child);
    });
    std::stable_sort(index.begin(), index.end(),
                     [](const NamedElement& a, const NamedElement& b) { return a.first < b.first; });
}

std::span<const SimObjectNameIndex::NamedElement> SimObjectNameIndex::Named(const NamedElements& index,
                                                                            std::string_view name)
{
    const auto [first, last] = std::equal_range(
        index.begin(), index.end(), NamedElement(name, nullptr),
        [](const NamedElement& a, const NamedElement& b) { return a.first < b.first; });
    return {first, last};
}

std::span<const SimObjectNameIndex::NamedElement> SimObjectNameIndex::Find(std::string_view name)
{
    if (!built_) {
        Gather("SimObject", byName_);
        built_ = true;
    }
    return Named(byName_, name);
}

const XMLElement* SimObjectNameIndex::FindGroup(std::string_view name)
{
    if (!groupsBuilt_) {
        Gather("Group", groupsByName_);
        groupsBuilt_ = true;
    }
    const std::span<const NamedElement> named = Named(groupsByName_, name);
    return named.empty() ? nullptr : named.front().second;
}

PlacementReader::PlacementReader(PlacementReaderState& state)
    : state_(state), slips_(std::make_unique<PlacementSlips>())
{
}

PlacementReader::~PlacementReader() = default;

uint32_t PlacementReader::NextSeed()
{
    if (seedSource_) return seedSource_();
    if (!file_.processId) file_.processId = static_cast<uint32_t>(GetCurrentProcessId());
    return FreshSeed(*file_.processId);
}

std::string PlacementReader::BaseName(const std::string& path)
{
    const size_t slash = path.find_last_of('\\');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find('.');
    if (dot != std::string::npos) name.resize(dot);
    return name;
}

// ----- document -----

int32_t PlacementReader::ReadPlacementFile(int32_t runningCount, const std::string& path, bool isSdx,
                                           SimObjectList& objects, EnviroDataProbeList& probes,
                                           ProtectionZoneList* zones, uint8_t configurationFlag,
                                           int32_t configurationNumber)
{
    state_.noSceneryPath = true;
    int result = -1;
    try {
        if (!document_) document_ = std::make_unique<XMLDocument>(true, tinyxml2::PRESERVE_WHITESPACE);
        XMLDocument& document = *document_;
        document.ClearError();  // the kept document may still hold the last file's error
        if (isSdx) {
            const size_t slash = path.find_last_of('\\');
            const std::string fileName = slash == std::string::npos ? path : path.substr(slash + 1);
            if (sdxOpener_) result = sdxOpener_(fileName, path, document);
        } else {
            if (ReadFileText(path, fileText_)) result = document.Parse(fileText_.data(), fileText_.size());
        }
    } catch (const std::bad_alloc&) {
        LogOutOfMemory(path);
        return runningCount;
    }
    if (result != 0) {
        const char* unread = isSdx ? "the SDX container could not be unpacked" : "the file cannot be read";
        LogLoadFailure(path, *document_, unread);
        return runningCount;
    }
    return ReadPlacementDocument(runningCount, path, *document_, objects, probes, zones, configurationFlag,
                                 configurationNumber);
}

void PlacementReader::ReleaseFileMemory()
{
    document_.reset();
    std::string().swap(fileText_);
}

int32_t PlacementReader::ReadPlacementText(int32_t runningCount, const std::string& path, const std::string& text,
                                           SimObjectList& objects, EnviroDataProbeList& probes,
                                           ProtectionZoneList* zones, uint8_t configurationFlag,
                                           int32_t configurationNumber)
{
    state_.noSceneryPath = true;
    XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    tinyxml2::XMLError parsed = tinyxml2::XML_ERROR_PARSING;
    try {
        parsed = document.Parse(text.data(), text.size());
    } catch (const std::bad_alloc&) {
        LogOutOfMemory(path);
        return runningCount;
    }
    if (parsed != tinyxml2::XML_SUCCESS) {
        LogLoadFailure(path, document, "the text cannot be read");
        return runningCount;
    }
    return ReadPlacementDocument(runningCount, path, document, objects, probes, zones, configurationFlag,
                                 configurationNumber);
}

int32_t PlacementReader::ReadPlacementDocument(int32_t runningCount, const std::string& path,
                                               const XMLDocument& document, SimObjectList& objects,
                                               EnviroDataProbeList& probes, ProtectionZoneList* zones,
                                               uint8_t configurationFlag, int32_t configurationNumber)
{
    file_ = FileProgress{};
    file_.path = path;
    int32_t count = runningCount;
    UnknownNames unknownNames(file_.path);
    try {
        count = ReadDocumentContent(runningCount, path, document, objects, probes, zones, configurationFlag,
                                    configurationNumber, unknownNames);
    } catch (const std::bad_alloc&) {
        // What the file added stays, complete entry by entry; the numbers it took stay taken.
        LogOutOfMemory(path);
        count = runningCount + file_.taken;
    }
    unknownNames.TellRepeats();
    slips_->TellRepeats(file_.path);
    file_ = FileProgress{};
    return count;
}

int32_t PlacementReader::ReadDocumentContent(int32_t runningCount, const std::string& path,
                                             const XMLDocument& document, SimObjectList& objects,
                                             EnviroDataProbeList& probes, ProtectionZoneList* zones,
                                             uint8_t configurationFlag, int32_t configurationNumber,
                                             UnknownNames& unknownNames)
{
    state_.noSceneryPath = true;
    state_.targetSimPresent = false;
    state_.differentSimulator = false;

    const XMLElement* root = FirstChild(&document, "VELK");
    if (root == nullptr) {
        Log().warn("'%s' is not a valid VELK placement xml file! Ignoring entire file...", path.c_str());
        return runningCount;
    }
    if (const char* sceneryPath = Attr(root, "SceneryPath")) {
        state_.sceneryPath = sceneryPath;
        state_.noSceneryPath = false;
    }
    if (FirstChild(root, "Debug") != nullptr) state_.debugFile = true;
    // The root's own names and its TargetSim's come first: a misspelt one may be why the file is skipped.
    unknownNames.CheckAttributes(root, Element::Velk, Element::Other);
    ForEachChild(root, "TargetSim", [&](const XMLElement* targetSim) {
        unknownNames.Check(targetSim, Element::TargetSim, Element::Velk);
    });
    if (const XMLElement* targetSim = FirstChild(root, "TargetSim")) {
        state_.targetSimPresent = true;
        const std::string ids = AttrText(targetSim, "ID");
        state_.differentSimulator = !IsTokenOf(ids, state_.platformId);
        if (state_.differentSimulator) {
            unknownNames.TellRepeats();
            Log().info("'%s' TargetSim [%s] is different from current running sim [%s]! Ignoring entire file...",
                       path.c_str(), ids.c_str(), state_.platformId.c_str());
            return runningCount;
        }
    }
    if (!state_.noSceneryPath && state_.library != nullptr && !state_.library->IsSceneryActive(state_.sceneryPath)) {
        unknownNames.TellRepeats();
        Log().info("Scenery '%s' is not active in the scenery library. VELK ignores '%s'", state_.sceneryPath.c_str(),
                   path.c_str());
        return runningCount;
    }

    unknownNames.CheckChildren(root, Element::Velk, Element::TargetSim);

    // Room for one entry per SimObject element; several placements grow the list further.
    int32_t elements = objects.Count() + CountChildElements(root, "SimObject");
    for (const char* holder : {"Group", "Stand"}) {
        ForEachChild(root, holder,
                     [&elements](const XMLElement* parent) { elements += CountChildElements(parent, "SimObject"); });
    }
    objects.Reserve(elements);

    const std::string baseName = BaseName(path);
    int32_t count = runningCount;
    count += ReadSimObjects(baseName, root, count, objects, probes, configurationFlag, configurationNumber);

    // Group and stand data go to the entries the object list actually received, so that probes and
    // dropped objects never shift them onto another element's entries.
    int32_t index = 0;
    ForEachChild(root, "Group", [&](const XMLElement* group) {
        if (file_.stopped) return;
        int32_t appended = 0;
        count += ReadSimObjects(baseName, group, count, objects, probes, configurationFlag, configurationNumber,
                                &appended);
        ReadGroup(group, index++, appended, objects);
    });
    index = 0;
    ForEachChild(root, "Stand", [&](const XMLElement* stand) {
        if (file_.stopped) return;
        int32_t appended = 0;
        count += ReadSimObjects(baseName, stand, count, objects, probes, configurationFlag, configurationNumber,
                                &appended);
        ReadStand(stand, index++, appended, objects);
    });
    if (zones != nullptr && !file_.stopped) ReadProtectionZone(root, *zones);
    return count;
}

// ----- SimObject elements -----

// Where one ReadSimObjects call puts what it reads, and the request numbers it has taken so far.
struct PlacementReader::SimObjectBatch {
    const std::string& baseName;
    const XMLElement* parent;  // the element holding the SimObject elements: the root, a Group or a Stand
    const std::string& platformId;
    SimObjectList& objects;
    EnviroDataProbeList& probes;
    uint8_t configurationFlag;
    int32_t configurationNumber;
    uint32_t nextRequest;
    int32_t taken = 0;  // request numbers taken: entries, probes and debug objects
    int32_t added = 0;  // entries added to the object list
    SimObjectNameIndex siblings{parent};
    std::string suffix{};  // the name suffix of the element being read, kept so that its room is reused
    std::vector<Placement> placements{};  // the usable placements of the element being read, likewise
};

// One SimObject element while its models are read: the object they go into and what they found.
struct PlacementReader::SimObjectReading {
    SimObjectBatch& batch;
    const char* name;  // the element's Name attribute
    int32_t simIndex;
    int32_t line;  // the element's
    std::string& suffix;  // the object's name suffix, for messages: the batch's room for it
    std::vector<Placement>& placements;  // the batch's room for them
    SimObject object{};
    bool isProbe = false;
    bool noTargetTitle = false;
};

namespace {

// Whether a SimObject's own TargetSim names another simulator, and the IDs it lists.
struct ObjectTargetSim {
    bool otherSimulator = false;
    std::string ids;
};

// The first TargetSim, Placement and Model children of a SimObject element and the models its Model
// children make (one each, two for one with a static part), found in one walk over its children.
struct SimObjectChildren {
    const XMLElement* targetSim = nullptr;
    const XMLElement* firstPlacement = nullptr;
    const XMLElement* firstModel = nullptr;
    int32_t models = 0;
};

SimObjectChildren FindSimObjectChildren(const XMLElement* simObject)
{
    SimObjectChildren children;
    for (const XMLElement* child = simObject->FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement()) {
        const char* const name = child->Name();
        if (NameIs(name, "Placement")) {
            if (children.firstPlacement == nullptr) children.firstPlacement = child;
        } else if (NameIs(name, "Model")) {
            if (children.firstModel == nullptr) children.firstModel = child;
            children.models += Attr(child, "StaticSimTitle") != nullptr ? 2 : 1;
        } else if (NameIs(name, "TargetSim")) {
            if (children.targetSim == nullptr) children.targetSim = child;
        }
    }
    return children;
}

// targetSim: the element's first TargetSim child, or null.
ObjectTargetSim ReadObjectTargetSim(const XMLElement* targetSim, const PlacementReaderState& state,
                                    const std::string& suffix, const std::string& path)
{
    ObjectTargetSim result;
    if (targetSim != nullptr) {
        result.ids = AttrText(targetSim, "ID");
        result.otherSimulator = !NamesPlatform(targetSim, state.platformId);
        if (!result.otherSimulator && state.debugMode) {
            Log().debug("%s: SimObject '%s': TargetSim specific SimObject found.", At(path, targetSim).c_str(),
                        suffix.c_str());
        }
    }
    return result;
}

// What makes placements alike in their fault: "Lon missing", "Lat not a number", "Lat off the globe".
std::string FaultSubject(const PlacementFault& fault)
{
    const char* const why = fault.text == nullptr ? " missing" : fault.outOfRange ? " off the globe" : " not a number";
    return std::string(fault.attribute) + why;
}

// Which attribute made a Placement unusable, with the file and the line: the line above it names neither.
void LogPlacementFault(const XMLElement* element, int32_t placementIndex, const PlacementFault& fault,
                       const NumberSource& source)
{
    const char* const why = fault.text == nullptr ? "is missing" : fault.outOfRange ? "is off the globe" : "is not a number";
    const std::string shown = fault.text == nullptr ? std::string() : "='" + Shown(fault.text) + "'";
    Log().error("'%s' line %d: SimObject '%s': Placement Data [%d]: %s%s %s!", source.path.c_str(),
                element->GetLineNum(), source.object.c_str(), placementIndex, fault.attribute, shown.c_str(), why);
}

// The usable Placement children, from the first of them, into placements (emptied first); each unusable
// one is skipped, and logged at the first place of its fault in the file.
void ReadPlacements(const XMLElement* firstPlacement, const std::string& suffix, const std::string& path,
                    std::vector<Placement>& placements, PlacementSlips& slips)
{
    placements.clear();
    const NumberSource source{path, suffix, slips};
    int32_t placementIndex = 0;
    for (const XMLElement* placementElement = firstPlacement; placementElement != nullptr;
         placementElement = NextSibling(placementElement, "Placement")) {
        Placement placement;
        PlacementFault fault;
        if (ReadPlacement(placementElement, placement, &source, &fault)) {
            placements.push_back(placement);
        } else if (slips.First(PlacementSlips::kUnusablePlacement, FaultSubject(fault),
                               placementElement->GetLineNum())) {
            Log().error("SimObject '%s': Placement Data [%d] has a missing or invalid Lat, Lon, Alt or Hdg! "
                        "Placement skipped.",
                        suffix.c_str(), placementIndex);
            LogPlacementFault(placementElement, placementIndex, fault, source);
        }
        ++placementIndex;
    }
}

// The attributes of a Model element the reader looks at, found in one walk over them (the first of each
// name counts); null for one that is not there. They point into the document.
struct ModelAttributes {
    const char* simTitle = nullptr;
    const char* staticSimTitle = nullptr;
    const char* timer = nullptr;
};

ModelAttributes ReadModelAttributes(const XMLElement* modelElement)
{
    ModelAttributes attributes;
    for (const tinyxml2::XMLAttribute* a = modelElement->FirstAttribute(); a != nullptr; a = a->Next()) {
        const char* const name = a->Name();
        const char** wanted = nullptr;
        if (NameIs(name, "SimTitle")) wanted = &attributes.simTitle;
        else if (NameIs(name, "StaticSimTitle")) wanted = &attributes.staticSimTitle;
        else if (NameIs(name, "Timer")) wanted = &attributes.timer;
        if (wanted != nullptr && *wanted == nullptr) *wanted = a->Value();
    }
    return attributes;
}

// The model's SimTitle (simTitle, its attribute), replaced by the SimTitle of a TargetSim naming this
// simulator, from firstTargetSim (the model's first TargetSim child, or null) on; it points into the
// document. A matching TargetSim without a SimTitle sets noTargetTitle.
const char* ReadModelTitle(const XMLElement* modelElement, const char* simTitle, const XMLElement* firstTargetSim,
                           const PlacementReaderState& state, const std::string& suffix, const std::string& path,
                           bool& noTargetTitle)
{
    const char* title = nullptr;
    if (simTitle != nullptr) {
        title = simTitle;
    } else {
        title = "XML_PARSE_ERROR_SIMTITLE_NODE_MISNAMED";
        Log().error("%s: SimObject '%s': A model node has a misnamed 'SimTitle' attribute!",
                    At(path, modelElement).c_str(), suffix.c_str());
    }
    for (const XMLElement* targetSim = firstTargetSim; targetSim != nullptr;
         targetSim = NextSibling(targetSim, "TargetSim")) {
        if (!NamesPlatform(targetSim, state.platformId)) continue;
        if (const char* targetTitle = Attr(targetSim, "SimTitle")) {
            title = targetTitle;
            if (state.debugMode) {
                Log().debug("%s: SimObject '%s': TargetSim specific Model '%s' found.", At(path, targetSim).c_str(),
                            suffix.c_str(), title);
            }
        } else {
            Log().error("%s: SimObject '%s': Model '%s' has no TargetSim specific SimTitle Attribute defined!",
                        At(path, targetSim).c_str(), suffix.c_str(), title);
            noTargetTitle = true;
        }
    }
    return title;
}

// ----- links to other SimObjects -----

// Whether ReadSimObject drops the whole element after reading its models: a probe, a TargetSim naming
// another simulator, or a Model whose TargetSim for this simulator has no SimTitle.
bool IsDroppedWhole(const XMLElement* simObject, const std::string& platformId)
{
    if (const XMLElement* targetSim = FirstChild(simObject, "TargetSim")) {
        if (!NamesPlatform(targetSim, platformId)) return true;
    }
    bool dropped = false;
    ForEachChild(simObject, "Model", [&](const XMLElement* model) {
        if (FirstChild(model, "EnvironmentalDataProbe") != nullptr) dropped = true;
        ForEachChild(model, "TargetSim", [&](const XMLElement* targetSim) {
            if (NamesPlatform(targetSim, platformId) && Attr(targetSim, "SimTitle") == nullptr) dropped = true;
        });
    });
    return dropped;
}

// The entries ReadSimObject adds for a SimObject element, worked out from the element alone by the same
// rules, so that a link read before its target (or to a target in a later Group) names exactly the
// entries the target gets: a skipped placement takes no number, and the numbers after it close up.
struct PlannedEntries {
    std::vector<std::string> names;          // without the file base name; empty when none is added
    std::vector<int32_t> skippedPlacements;  // indices of the Placement children that get no entry
};

PlannedEntries PlanEntries(const XMLElement* simObject, const std::string& platformId)
{
    PlannedEntries plan;
    size_t usable = 0;
    int32_t index = 0;
    ForEachChild(simObject, "Placement", [&](const XMLElement* element) {
        Placement placement;
        if (ReadPlacement(element, placement)) {
            ++usable;
        } else {
            plan.skippedPlacements.push_back(index);
        }
        ++index;
    });
    const char* name = Attr(simObject, "Name");
    if (name == nullptr || usable == 0 || IsDroppedWhole(simObject, platformId)) return plan;
    for (size_t i = 0; i < usable; ++i) plan.names.push_back(EntryName(name, i, usable));
    return plan;
}

// The entry names one ClientList or SyncStateWith links to, each once, in link order. A link that
// reaches no entry is logged, naming it, and left out; it never falls to a neighbouring entry.
class LinkList {
public:
    // owner and list start the messages: "Environmental Data Probe 'P'" and "ClientList"; at names the
    // element that holds the list ("'path' line N").
    LinkList(std::string at, std::string owner, const char* list, const std::string& platformId)
        : at_(std::move(at)), owner_(std::move(owner)), list_(list), platformId_(platformId)
    {
    }

    // False, logged, for an empty token or one listed before: the caller skips it.
    bool TakeToken(const std::string& token)
    {
        if (token.empty()) {
            Log().warn("%s: %s: %s has an empty name! Skipped.", at_.c_str(), owner_.c_str(), list_);
            return false;
        }
        if (!tokens_.insert(token).second) {
            Log().warn("%s: %s: %s lists '%s' more than once! Skipped.", at_.c_str(), owner_.c_str(), list_,
                       token.c_str());
            return false;
        }
        return true;
    }

    // The entries of the sibling SimObject elements named token (one per simulator, say); false when
    // no sibling has that name.
    bool AddSimObjects(SimObjectNameIndex& siblings, const std::string& token)
    {
        const std::span<const SimObjectNameIndex::NamedElement> named = siblings.Find(token);
        if (named.empty()) return false;
        bool added = false;
        for (const auto& [simObjectName, simObject] : named) {
            const PlannedEntries plan = PlanEntries(simObject, platformId_);
            if (plan.names.empty()) continue;
            added = true;
            AddPlanned(token.c_str(), plan);
        }
        if (!added) NotAdded(token.c_str());
        return true;
    }

    // The entries of one SimObject element (a member of a listed Group).
    void AddSimObject(const XMLElement* simObject)
    {
        const char* name = Attr(simObject, "Name");
        if (name == nullptr) return;  // logged when the element itself is read
        const PlannedEntries plan = PlanEntries(simObject, platformId_);
        if (plan.names.empty()) {
            NotAdded(name);
        } else {
            AddPlanned(name, plan);
        }
    }

    std::vector<std::string> TakeNames() { return std::move(names_); }

private:
    void NotAdded(const char* name) const
    {
        Log().warn("%s: %s: %s SimObject '%s' is not added! Not linked.", at_.c_str(), owner_.c_str(), list_, name);
    }

    void AddPlanned(const char* name, const PlannedEntries& plan)
    {
        for (int32_t index : plan.skippedPlacements) {
            Log().warn("%s: %s: %s SimObject '%s' Placement [%d] was skipped! Not linked.", at_.c_str(),
                       owner_.c_str(), list_, name, index);
        }
        for (const std::string& entry : plan.names) {
            if (linked_.insert(entry).second) {
                names_.push_back(entry);
            } else {
                Log().warn("%s: %s: %s entry '%s' is linked already! Not linked again.", at_.c_str(), owner_.c_str(),
                           list_, entry.c_str());
            }
        }
    }

    std::string at_;
    std::string owner_;
    const char* list_;
    const std::string& platformId_;
    std::set<std::string> tokens_;
    std::set<std::string> linked_;
    std::vector<std::string> names_;
};

// The static part of a VDGS or jetway: shown from the start and switchable from the text menu.
void AddShownStaticModel(SimObject& object, const char* staticTitle, int32_t feature)
{
    SimObjectModel& body = object.AddModel(staticTitle);
    SetFeatures(object, body, {feature, FeatureTriggVisibilityTextMenu});
    body.GetTriggVisibility()->SetVisibleOnLoad(true);
    body.GetTriggVisibility()->SetState(true);
    body.GetTriggVisibility()->SetVisible(true);
}

// ----- environmental data probe -----

void ReadProbeThreshold(const XMLElement* probeElement, EnviroDataProbe& probe, const std::string& suffix,
                        const std::string& path)
{
    const char* thresholdText = Attr(probeElement, "LowVisibilityThreshold");
    if (thresholdText == nullptr) return;
    int32_t thresholdM = 0;
    if (ParseLeadingInt(thresholdText, thresholdM)) {
        probe.SetLowVisibilityThreshold(thresholdM);
    } else {
        Log().error("%s: Environmental Data Probe '%s': LowVisibilityThreshold '%s' is not a number!",
                    At(path, probeElement).c_str(), suffix.c_str(), thresholdText);
    }
}

void ReadProbeClients(const XMLElement* probeElement, SimObjectNameIndex& siblings, EnviroDataProbe& probe,
                      const std::string& suffix, const std::string& platformId, const std::string& path)
{
    const char* clientList = Attr(probeElement, "ClientList");
    if (clientList == nullptr) return;
    const std::string at = At(path, probeElement);
    LinkList links(at, "Environmental Data Probe '" + suffix + "'", "ClientList", platformId);
    for (const std::string& token : Split(clientList, ';')) {
        if (!links.TakeToken(token)) continue;
        if (token == "ALL_JETWAYS") {
            probe.SetAllJetways(true);
        } else if (const XMLElement* group = siblings.FindGroup(token)) {
            ForEachChild(group, "SimObject", [&links](const XMLElement* member) { links.AddSimObject(member); });
        } else if (!links.AddSimObjects(siblings, token)) {
            Log().warn("%s: Environmental Data Probe '%s': Listed Client SimObject '%s' does not exist in the XML!",
                       at.c_str(), suffix.c_str(), token.c_str());
        }
    }
    for (std::string& name : links.TakeNames()) probe.AddClientName(std::move(name));
}

// ----- docking guidance -----

// The title without its distance unit. A unit is "_FT" or "_M" standing at the end of the title or
// before another "_" part; a title word that merely starts with M ("_Main") is no unit. The warning about a
// unit names the place of the Model element in the file at path.
std::string VdgsTitleWithoutUnit(const char* title, const std::string& suffix, const tinyxml2::XMLNode* model,
                                 const std::string& path)
{
    std::string displayTitle = title;
    for (const char* unitText : {"_FT", "_M"}) {
        size_t at = 0;
        const size_t length = std::strlen(unitText);
        while ((at = displayTitle.find(unitText, at)) != std::string::npos) {
            const size_t after = at + length;
            if (after == displayTitle.size() || displayTitle[after] == '_') break;
            at = after;
        }
        if (at != std::string::npos) {
            Log().warn("%s: VDGS SimObject '%s': Model '%s' contains unit! SimTitle needs to be without units! "
                       "Removing unit...",
                       At(path, model).c_str(), suffix.c_str(), title);
            displayTitle.resize(at);
            break;
        }
    }
    return displayTitle;
}

// CaptureDistance and LateralOffset; returns the lateral offset set (0 when missing).
double ReadVdgsGeometry(const XMLElement* vdgsElement, VDGS& vdgs, const std::string& suffix, const std::string& path,
                        PlacementSlips& slips)
{
    const NumberSource source{path, suffix, slips};
    double captureDistanceM = 0.0;
    if (ToDouble(vdgsElement, "CaptureDistance", captureDistanceM, &source)) {
        vdgs.SetApproachRange(captureDistanceM);
    } else {
        Log().error("%s: VDGS SimObject '%s': CaptureDistance missing or not a number!", At(path, vdgsElement).c_str(),
                    suffix.c_str());
    }
    double lateralOffsetM = 0.0;
    if (!ToDouble(vdgsElement, "LateralOffset", lateralOffsetM, &source)) {
        lateralOffsetM = 0.0;
        Log().error("%s: VDGS SimObject '%s': LateralOffset missing or not a number! Using 0.",
                    At(path, vdgsElement).c_str(), suffix.c_str());
    }
    vdgs.SetLateralOffsetBias(lateralOffsetM);
    return lateralOffsetM;
}

void SetVdgsDisplayType(VDGS& vdgs, const std::string& displayTitle)
{
    vdgs.SetDisplayType(0);
    if (displayTitle.find("APIS") != std::string::npos) {
        vdgs.SetDisplayType(1);
    } else if (displayTitle.find("TrafficLight") != std::string::npos) {
        vdgs.SetDisplayType(2);
    } else if (displayTitle.find("Honeywell") != std::string::npos) {
        vdgs.SetDisplayType(3);
    }
}

// The aircraft types of one Stop. A single type keeps the first stop that named it; a group of types
// adds its stop to every type of the group.
// The type codes a single type has taken a stop for already; codes run from 1 to 47.
using DefinedVdgsTypes = std::bitset<64>;

void AddVdgsStopTypes(const XMLElement* stop, double distanceM, VDGS& vdgs, DefinedVdgsTypes& definedTypes,
                      std::vector<int32_t>& codes, const std::string& suffix, const std::string& path)
{
    const char* types = Attr(stop, "AircraftTypes");
    // Types are separated by ';', ',' or ':' alike.
    ForEachPiece(types != nullptr ? types : "", ";,:", [&](std::string_view token) {
        const bool group = VdgsAircraftCodes(token, codes);
        const int tokenLength = static_cast<int>(token.size());
        for (int32_t code : codes) {
            if (code <= 0 || static_cast<size_t>(code) >= definedTypes.size()) {
                Log().warn("%s: [VDGS] SimObject '%s', Stop@%f: AcftType='%.*s' is not supported by VELK!",
                           At(path, stop).c_str(), suffix.c_str(), distanceM, tokenLength, token.data());
            } else if (group) {
                vdgs.AddStop(code, true, distanceM);
            } else if (definedTypes.test(static_cast<size_t>(code))) {
                Log().warn("%s: [VDGS] SimObject '%s', Stop@%f: AcftType='%.*s' was already defined before! Not "
                           "using the stop for this type.",
                           At(path, stop).c_str(), suffix.c_str(), distanceM, tokenLength, token.data());
            } else {
                definedTypes.set(static_cast<size_t>(code));
                vdgs.AddStop(code, false, distanceM);
            }
        }
    });
}

// The Stop children; returns the distance of every stop read, in document order.
std::vector<double> ReadVdgsStops(const XMLElement* vdgsElement, VDGS& vdgs, const std::string& suffix,
                                  const std::string& path, PlacementSlips& slips)
{
    const NumberSource source{path, suffix, slips};
    DefinedVdgsTypes definedTypes;
    std::vector<int32_t> codes;
    std::vector<double> stopDistancesM;
    ForEachChild(vdgsElement, "Stop", [&](const XMLElement* stop) {
        const char* distanceText = Attr(stop, "Distance");
        if (distanceText == nullptr) return;
        double distanceM = 0.0;
        if (!ToDouble(stop, "Distance", distanceM, &source)) {
            Log().error("%s: [VDGS] SimObject '%s': Stop Distance '%s' is not a number! Stop skipped.",
                        At(path, stop).c_str(), suffix.c_str(), distanceText);
            return;
        }
        stopDistancesM.push_back(distanceM);
        AddVdgsStopTypes(stop, distanceM, vdgs, definedTypes, codes, suffix, path);
    });
    return stopDistancesM;
}

// ----- jetway -----

void ReadJetwayMultiIndex(const XMLElement* jetwayElement, SimObject& object,
                          std::span<SimObjectModel* const> targets, const std::string& suffix, const std::string& path)
{
    const char* multiText = Attr(jetwayElement, "MultiIndex");
    if (multiText == nullptr) return;
    int32_t multiIndex = 0;
    if (!ParseLeadingInt(multiText, multiIndex)) {
        Log().error("%s: Jetway SimObject '%s': MultiIndex '%s' is not a number!", At(path, jetwayElement).c_str(),
                    suffix.c_str(), multiText);
        return;
    }
    multiIndex = SafeAbs(multiIndex);
    object.SetMultiIndex(multiIndex);
    for (SimObjectModel* target : targets) target->SetJetwayMultiIndex(multiIndex);
}

// The door points of InitialState; an "R" among the first four values, or a missing InitialState,
// draws the value from its range. Empty when a value is not a number.
std::optional<std::vector<double>> ReadJetwayDoorPoints(const XMLElement* jetwayElement,
                                                        const std::function<uint32_t()>& seed,
                                                        const std::string& suffix, const std::string& path)
{
    static constexpr int32_t kRanges[4][2] = {{0, 15}, {40, 75}, {0, 100}, {0, 20}};
    // Seeded at the first draw: most jetways give every value, and a fresh seed costs a clock read.
    std::optional<SeededMt19937> random;
    auto draw = [&random, &seed](size_t position) {
        if (!random) random.emplace(seed());
        std::uniform_int_distribution<int32_t> pick(kRanges[position][0], kRanges[position][1]);
        return static_cast<double>(pick(*random));
    };
    std::vector<double> values;
    values.reserve(4);  // the four door points a jetway gives, in one allocation
    const char* initialState = Attr(jetwayElement, "InitialState");
    if (initialState == nullptr) {
        for (size_t position = 0; position < 4; ++position) values.push_back(draw(position));
        return values;
    }
    size_t position = 0;
    bool valid = true;
    ForEachPiece(initialState, ";", [&](std::string_view token) {
        if (!valid) return;
        if (token == "R") {
            if (position < 4) values.push_back(draw(position));
        } else {
            double value = 0.0;
            valid = ParseLeadingDouble(token, value);
            values.push_back(value);
        }
        ++position;
    });
    if (!valid) {
        Log().error("%s: Jetway SimObject '%s': InitialState '%s' is not valid! Door points not set.",
                    At(path, jetwayElement).c_str(), suffix.c_str(), initialState);
        return std::nullopt;
    }
    return values;
}

// ----- plain model -----

// "PeriodMs;Steps": steps counts per cycle, one cycle every steps periods.
void ReadModelTimer(const char* timerText, SimObjectModel& model, const std::string& suffix,
                    const char* title, const std::string& at)
{
    std::vector<int32_t> values;  // PeriodMs, Steps
    const bool numbers = ToInts(timerText, ';', values) && values.size() == 2;
    const int32_t periodMs = numbers ? values[0] : 0;
    const int32_t steps = numbers ? values[1] : 0;
    if (numbers && periodMs >= 0 && steps >= 0) {
        model.GetTimer()->Define(steps, static_cast<double>(steps) * periodMs / kMillisecondsPerSecond, at + ": ");
    } else {
        Log().error("%s: SimObject '%s': Model '%s' has an invalid Timer '%s'! Must be 'PeriodMs;Steps'.", at.c_str(),
                    suffix.c_str(), title, timerText);
    }
}

}  // namespace

int32_t PlacementReader::ReadSimObjects(const std::string& baseName, const XMLElement* parent, int32_t runningCount,
                                        SimObjectList& objects, EnviroDataProbeList& probes,
                                        uint8_t configurationFlag, int32_t configurationNumber, int32_t* appended)
{
    const uint32_t firstRequest = static_cast<uint32_t>(objects.GetRequestIdBase()) + static_cast<uint32_t>(runningCount);
    SimObjectBatch batch{baseName,          parent,       state_.platformId, objects, probes, configurationFlag,
                         configurationNumber, firstRequest};
    int32_t simIndex = -1;
    try {
        ForEachChild(parent, "SimObject", [&](const XMLElement* element) {
            if (!file_.stopped) ReadSimObject(batch, element, ++simIndex);
        });
    } catch (const std::bad_alloc&) {
        // The file's reader returns the numbers taken so far, so that no later file takes them again.
        file_.taken += batch.taken;
        throw;
    }
    file_.taken += batch.taken;
    if (appended != nullptr) *appended = batch.added;
    return batch.taken;
}

void PlacementReader::ReadSimObject(SimObjectBatch& batch, const XMLElement* element, int32_t simIndex)
{
    const char* name = Attr(element, "Name");
    if (name == nullptr) {
        Log().error("%s: A SimObject [%d] has no 'Name' attribute! SimObject ignored.", At(file_.path, element).c_str(),
                    simIndex);
        return;
    }
    SimObjectReading reading{batch, name, simIndex, element->GetLineNum(), batch.suffix, batch.placements};
    SimObject& object = reading.object;
    if (batch.configurationFlag != 0) object.SetStandMembership(true, batch.configurationNumber);
    std::string fullName;
    fullName.reserve(batch.baseName.size() + 1 + std::strlen(name));
    fullName.append(batch.baseName).append(1, ':').append(name);
    // What follows the first ":" of the full name.
    const size_t colon = fullName.find(':');
    reading.suffix.assign(fullName, colon + 1, std::string::npos);
    object.SetName(std::move(fullName));

    const SimObjectChildren children = FindSimObjectChildren(element);
    const ObjectTargetSim targetSim = ReadObjectTargetSim(children.targetSim, state_, reading.suffix, file_.path);
    ReadPlacements(children.firstPlacement, reading.suffix, file_.path, reading.placements, *slips_);
    if (reading.placements.empty()) {
        if (!slips_->First(PlacementSlips::kNoPlacement, {}, reading.line)) return;
        Log().error("%s: SimObject '%s': Placement Data [0] missing! SimObject ignored.",
                    At(file_.path, reading.line).c_str(), reading.suffix.c_str());
        return;
    }
    object.ReserveModels(children.models);
    for (const XMLElement* modelElement = children.firstModel; modelElement != nullptr;
         modelElement = NextSibling(modelElement, "Model")) {
        ReadModel(reading, modelElement);
    }

    // PlanEntries makes the same drops from the element alone, for the links to this object.
    if (reading.isProbe) return;
    if (targetSim.otherSimulator) {
        Log().info("%s: SimObject '%s' ignored due to different target sim [%s]!", At(file_.path, reading.line).c_str(),
                   reading.suffix.c_str(), targetSim.ids.c_str());
        return;
    }
    if (reading.noTargetTitle) {
        Log().info("%s: SimObject '%s' ignored due to no target sim specific simtitle found!",
                   At(file_.path, reading.line).c_str(), reading.suffix.c_str());
        return;
    }
    AddEntries(reading);
}

bool PlacementReader::TakeEntry()
{
    if (file_.stopped) return false;
    if (file_.entries >= entryLimit_) {
        Log().error("'%s' adds more than %d entries! The rest of the file is skipped.", file_.path.c_str(),
                    entryLimit_);
        file_.stopped = true;
        return false;
    }
    ++file_.entries;
    return true;
}

// One entry per placement, named "Name #k" when there are several; the entries share the models.
void PlacementReader::AddEntries(SimObjectReading& reading)
{
    SimObjectBatch& batch = reading.batch;
    const size_t count = reading.placements.size();
    // With several entries each gets a name of its own; the copies start without one.
    std::string name;
    if (count >= 2) {
        name = reading.object.TakeName();
        reading.object.ShareModels();
    }
    for (size_t i = 0; i < count; ++i) {
        if (!TakeEntry()) return;
        const Placement& placement = reading.placements[i];
        std::string entryName = count >= 2 ? EntryName(name, i, count) : std::string();
        // Every entry but the last gets a copy; the last takes the object read itself.
        SimObject& entry =
            i + 1 < count ? batch.objects.Add(reading.object) : batch.objects.Add(std::move(reading.object));
        entry.SetPlacement(placement.latitudeDeg, placement.longitudeDeg, placement.altitudeFt, placement.agl,
                           placement.zero, 0.0, 0.0, placement.headingDeg);
        entry.SetSecondPlacement(entry.GetPlacement());
        if (count >= 2) entry.SetName(std::move(entryName));
        entry.SetRequestId(batch.nextRequest++);
        ++batch.added;
        ++batch.taken;
    }
}

namespace {

// The first child of each kind marker of a Model element, found in one walk over its children.
struct KindMarkers {
    const XMLElement* probe = nullptr;
    const XMLElement* densityAltitudeDisplay = nullptr;
    const XMLElement* vdgs = nullptr;
    const XMLElement* jetway = nullptr;
    const XMLElement* targetSim = nullptr;  // the first TargetSim child
};

KindMarkers FindKindMarkers(const XMLElement* modelElement)
{
    KindMarkers markers;
    for (const XMLElement* child = modelElement->FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement()) {
        const char* const name = child->Name();
        const XMLElement** first = nullptr;
        if (NameIs(name, "EnvironmentalDataProbe")) first = &markers.probe;
        else if (NameIs(name, "DensityAltitudeDisplay")) first = &markers.densityAltitudeDisplay;
        else if (NameIs(name, "VDGS")) first = &markers.vdgs;
        else if (NameIs(name, "Jetway")) first = &markers.jetway;
        else if (NameIs(name, "TargetSim")) first = &markers.targetSim;
        if (first != nullptr && *first == nullptr) *first = child;
    }
    return markers;
}

}  // namespace

// One Model element: its titles, then the reader of the kind its first feature child names.
void PlacementReader::ReadModel(SimObjectReading& reading, const XMLElement* modelElement)
{
    const ModelAttributes attributes = ReadModelAttributes(modelElement);
    const KindMarkers markers = FindKindMarkers(modelElement);
    const char* const title =
        ReadModelTitle(modelElement, attributes.simTitle, markers.targetSim, state_, reading.suffix, file_.path,
                       reading.noTargetTitle);
    const char* staticTitle = attributes.staticSimTitle;
    if (const XMLElement* probeElement = markers.probe) {
        ReadProbeModel(reading, probeElement, title);
    } else if (markers.densityAltitudeDisplay != nullptr) {
        SetFeatures(reading.object, reading.object.AddModel(title), {FeatureDensityAltitudeDisplay});
    } else if (const XMLElement* vdgsElement = markers.vdgs) {
        ReadVdgsModel(reading, vdgsElement, title, staticTitle);
    } else if (const XMLElement* jetwayElement = markers.jetway) {
        ReadJetwayModel(reading, jetwayElement, title, staticTitle);
    } else {
        ReadPlainModel(reading, modelElement, title, attributes.timer);
    }
}

// A probe goes to the probe list, at the first placement; the object it came from adds no entries.
void PlacementReader::ReadProbeModel(SimObjectReading& reading, const XMLElement* probeElement,
                                     const char* title)
{
    reading.isProbe = true;
    const Placement& first = reading.placements.front();
    if (first.agl) {
        Log().error("%s: Environmental Data Probe SimObject '%s' must have absolute value for altitude, not AGL! EDP "
                    "not added!",
                    At(file_.path, reading.line).c_str(), reading.suffix.c_str());
        return;
    }
    SimObjectBatch& batch = reading.batch;
    EnviroDataProbe probe;
    if (batch.configurationFlag != 0) probe.SetStandMembership(true, batch.configurationNumber);
    probe.SetName(reading.object.GetName());
    probe.SetPlacement(first.latitudeDeg, first.longitudeDeg, first.altitudeFt, first.agl, first.zero, 0.0, 0.0,
                       first.headingDeg);
    SimObjectModel& model = probe.AddModel(title);
    model.SetKeepSimEnabled(true);
    SetFeatures(probe, model, {FeatureEnvironmentalDataProbe});
    reading.object.SetFeature(FeatureEnvironmentalDataProbe);
    ReadProbeThreshold(probeElement, probe, reading.suffix, file_.path);
    ReadProbeClients(probeElement, batch.siblings, probe, reading.suffix, batch.platformId, file_.path);
    probe.SetRequestId(batch.nextRequest++);
    ++batch.taken;
    batch.probes.Add(probe);
}

// A VDGS is a static model (StaticSimTitle) and a display model named by the SimTitle and the unit.
void PlacementReader::ReadVdgsModel(SimObjectReading& reading, const XMLElement* vdgsElement,
                                    const char* title, const char* staticTitle)
{
    const tinyxml2::XMLNode* const model = vdgsElement->Parent();  // the lines name the Model's place
    if (staticTitle == nullptr) {
        Log().error("%s: VDGS SimObject '%s': Model '%s' has no StaticSimTitle Attribute defined!",
                    At(file_.path, model).c_str(), reading.suffix.c_str(), title);
        return;
    }
    SimObject& object = reading.object;
    AddShownStaticModel(object, staticTitle, FeatureVDGS);
    const char* const unitText = Attr(vdgsElement, "DistanceUnit");
    const char* const unit = unitText != nullptr && std::strcmp(unitText, "FT") == 0 ? "_FT" : "_M";
    const std::string displayTitle = VdgsTitleWithoutUnit(title, reading.suffix, model, file_.path);
    SimObjectModel& display = object.AddModel(displayTitle + unit);
    SetFeatures(object, display, {FeatureVDGS, FeatureTriggVisibilityTextMenu});
    VDGS& vdgs = *display.GetVDGS();
    const double lateralOffsetM = ReadVdgsGeometry(vdgsElement, vdgs, reading.suffix, file_.path, *slips_);
    SetVdgsDisplayType(vdgs, displayTitle);
    const std::vector<double> stopDistancesM = ReadVdgsStops(vdgsElement, vdgs, reading.suffix, file_.path, *slips_);
    if (FirstChild(vdgsElement, "DebugTape") != nullptr && reading.placements.size() == 1) {
        AddVdgsDebugObjects(reading, lateralOffsetM, stopDistancesM);
    }
}

// A tape along the guidance line and a marker at each stop, as objects of their own.
void PlacementReader::AddVdgsDebugObjects(SimObjectReading& reading, double lateralOffsetM,
                                          const std::vector<double>& stopDistancesM)
{
    SimObjectBatch& batch = reading.batch;
    const Placement& first = reading.placements.front();
    double tapeLatitudeDeg = first.latitudeDeg;
    double tapeLongitudeDeg = first.longitudeDeg;
    if (lateralOffsetM != 0.0) {
        GeoMath::OffsetLatLonAbeam(first.latitudeDeg, first.longitudeDeg, first.headingDeg, lateralOffsetM,
                                   tapeLatitudeDeg, tapeLongitudeDeg);
    }
    AddVdgsDebugObject(batch, reading.line, batch.baseName + ":Tape_" + reading.name, "Quorvath_VELK_VDGS_Tape",
                       tapeLatitudeDeg, tapeLongitudeDeg, first.headingDeg);
    for (double distanceM : stopDistancesM) {
        // Where the guidance reads a distance to stop of 0.
        const LLAData stopPoint =
            VDGS::StopPoint(first.latitudeDeg, first.longitudeDeg, first.headingDeg, distanceM, lateralOffsetM);
        AddVdgsDebugObject(batch, reading.line, batch.baseName + ":Stop_" + reading.name,
                           "Quorvath_VELK_VDGS_NW_Marker", stopPoint.GetLatitude(), stopPoint.GetLongitude(),
                           first.headingDeg);
    }
}

// Each debug object is an entry like any other and takes the next request number: the simulator's answer
// to its creation must find it and no other object, however many entries the world holds.
void PlacementReader::AddVdgsDebugObject(SimObjectBatch& batch, int32_t line, const std::string& name,
                                         const char* modelTitle, double latitudeDeg, double longitudeDeg,
                                         double headingDeg)
{
    // A display at a pole, or an offset or distance beyond reason, puts the point nowhere on the globe.
    if (!std::isfinite(latitudeDeg) || !std::isfinite(longitudeDeg) || IsLatLonOutOfRange(latitudeDeg, longitudeDeg)) {
        Log().error("%s: VDGS debug object '%s' would stand off the globe; not placed", At(file_.path, line).c_str(),
                    name.c_str());
        return;
    }
    if (!TakeEntry()) return;
    SimObject debugObject;
    if (batch.configurationFlag != 0) debugObject.SetStandMembership(true, batch.configurationNumber);
    debugObject.SetName(name);
    debugObject.AddModel(modelTitle);
    debugObject.SetPlacement(latitudeDeg, longitudeDeg, 0.0, true, true, 0.0, 0.0, headingDeg);
    debugObject.SetSecondPlacement(debugObject.GetPlacement());
    debugObject.SetRequestId(batch.nextRequest++);
    batch.objects.Add(std::move(debugObject));
    ++batch.added;
    ++batch.taken;
}

// A jetway is its moving model (SimTitle), and with a StaticSimTitle a static model before it; both
// take the MultiIndex and the door points.
void PlacementReader::ReadJetwayModel(SimObjectReading& reading, const XMLElement* jetwayElement,
                                      const char* title, const char* staticTitle)
{
    SimObject& object = reading.object;
    const int32_t staticIndex = object.GetModelCount();
    object.SetFeature(FeatureJetway);
    const bool pair = staticTitle != nullptr;
    if (pair) {
        AddShownStaticModel(object, staticTitle, FeatureJetway);
    } else if (state_.debugMode) {
        Log().info("%s: Jetway SimObject '%s': Model '%s' has no StaticSimTitle Attribute defined!",
                   At(file_.path, jetwayElement->Parent()).c_str(), reading.suffix.c_str(), title);
    }
    SimObjectModel& moving = object.AddModel(title);
    if (pair) {
        SetFeatures(object, moving, {FeatureJetway, FeatureTriggVisibilityTextMenu});
    } else {
        SetFeatures(object, moving, {FeatureJetway});
    }
    SimObjectModel* const models[2] = {object.GetModel(object.GetModelCount() - 1),
                                       pair ? object.GetModel(staticIndex) : nullptr};
    const std::span<SimObjectModel* const> targets(models, pair ? 2 : 1);

    if (!file_.sharedPath) file_.sharedPath = std::make_shared<const std::string>(file_.path);
    for (SimObjectModel* target : targets) target->SetJetwaySource(file_.sharedPath, reading.line);
    ReadJetwayMultiIndex(jetwayElement, object, targets, reading.suffix, file_.path);
    if (std::optional<std::vector<double>> doorPoints =
            ReadJetwayDoorPoints(jetwayElement, [this] { return NextSeed(); }, reading.suffix, file_.path)) {
        // The last model takes the values themselves, any other a copy.
        if (pair) targets[1]->SetJetwayDoorPoints(*doorPoints);
        targets[0]->SetJetwayDoorPoints(std::move(*doorPoints));
    }
}

// Any other model: its Timer and its feature elements.
void PlacementReader::ReadPlainModel(SimObjectReading& reading, const XMLElement* modelElement,
                                     const char* title, const char* timerText)
{
    const int32_t modelIndex = reading.object.GetModelCount();
    SimObjectModel& model = reading.object.AddModel(title);
    if (timerText != nullptr) {
        ReadModelTimer(timerText, model, reading.suffix, title, At(file_.path, modelElement));
    }
    ReadModelSubElements(&reading.batch.siblings, modelElement, reading.object, modelIndex, false);
}

void PlacementReader::ReadGroup(const XMLElement* group, int32_t groupIndex, int32_t entryCount,
                                SimObjectList& objects)
{
    std::string name;
    if (const char* nameAttr = Attr(group, "Name")) {
        name = nameAttr;
    } else {
        const SimObject* last = objects.At(objects.Count() - 1);
        name = "GROUP>" + (last != nullptr ? last->GetName() : std::to_string(groupIndex));
        Log().error("%s: Group 'Name' attribute undefined! Using '%s' for now...", At(file_.path, group).c_str(),
                    name.c_str());
    }
    const int32_t count = objects.Count();
    const int32_t first = entryCount > count ? 0 : count - entryCount;
    const SimObject* read = nullptr;  // the entry read last
    for (int32_t i = count - 1; i >= first; --i) {
        SimObject* entry = objects.At(i);
        entry->SetGroupIndex(groupIndex);
        entry->SetGroupName(name);
        // The placements of one element stand side by side and share their models: the group's features
        // go into the shared models once, and the other placements take the object flags that gave.
        if (read != nullptr && entry->SharesModelsWith(*read)) {
            *entry->GetFeatures() = *read->GetFeatures();
            continue;
        }
        for (int32_t m = 0; m < entry->GetModelCount(); ++m) ReadModelSubElements(nullptr, group, *entry, m, true);
        read = entry;
    }
}

void PlacementReader::ReadStand(const XMLElement* stand, int32_t /*standIndex*/, int32_t entryCount,
                                SimObjectList& objects)
{
    const int32_t count = objects.Count();
    const int32_t first = entryCount > count ? 0 : count - entryCount;
    if (first >= count) return;

    const char* icao = Attr(stand, "AfcadICAO");
    const char* gateText = Attr(stand, "AfcadGateName");
    const char* parkingText = Attr(stand, "AfcadParkingNumber");
    // The stand's place, made only for a line that is written: most stands write none.
    const auto at = [this, stand] { return At(file_.path, stand); };
    if (icao == nullptr || gateText == nullptr || parkingText == nullptr) {
        Log().error("%s: <Stand> AFCAD ICAO, GateName and Parking Number must be provided!", at().c_str());
        return;
    }
    std::string gateName = gateText;
    for (char& c : gateName) {
        c = c == ' ' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    bool valid = true;
    if (ParseStandCategory(gateName) == 0) {
        Log().error("%s: <Stand> AfcadGateName Attribute '%s' is not valid!", at().c_str(), gateText);
        valid = false;
    }
    int32_t parking = 0;
    if (!HasDigit(parkingText) || !ToIntStrict(parkingText, parking)) {
        Log().error("%s: <Stand> AfcadParkingNumber Attribute '%s' is not a number!", at().c_str(), parkingText);
        valid = false;
    }
    parking = SafeAbs(parking);

    std::string designator = "NONE";
    std::string number = "0";
    bool custom = false;
    if (const char* customText = Attr(stand, "CustomDesignator")) {
        const std::vector<std::string> parts = Split(customText, ';');
        if (parts.size() == 2) {
            designator = parts[0];
            number = parts[1];
            const size_t digitsAt = number.find_first_not_of(" \t");
            number.erase(0, digitsAt == std::string::npos ? number.size() : digitsAt);
            custom = true;
        } else if (parts.size() == 1 && !HasDigit(parts[0])) {
            designator = parts[0];
            number = parkingText;
            custom = true;
        } else {
            Log().warn("%s: <Stand> CustomDesignator Attribute invalid format '%s'. Must be 'CustomDesignator;Number'!",
                       at().c_str(), customText);
        }
    }
    if (!valid) {
        Log().error("%s: <Stand> '%s, %s, %s' contains invalid data! Stand is not added.", at().c_str(), icao, gateText,
                    parkingText);
        return;
    }
    WarnStandKeyColons(stand, icao, custom ? Attr(stand, "CustomDesignator") : nullptr);
    for (int32_t i = count - 1; i >= first; --i) {
        objects.At(i)->SetStandData(icao, gateName, parking, designator, number, custom);
    }
    NoteStandSite(stand, icao, gateName + " " + std::to_string(parking), *objects.At(first));
}

// The key by which parking finds a stand joins its ICAO, gate name, parking number, custom designator and
// custom number with ':', and parking reads a key of five parts only: with a ':' in one of them, parking at
// the stand chooses no stand. The gate name is one of the category words, which hold none, and the parking
// number is a number.
void PlacementReader::WarnStandKeyColons(const XMLElement* stand, const char* icao, const char* customText)
{
    std::string attributes;  // "AfcadICAO", "CustomDesignator" or both
    std::string values;
    const auto check = [&](const char* attribute, const char* text) {
        if (text == nullptr || std::strchr(text, ':') == nullptr) return;
        attributes += attributes.empty() ? attribute : std::string(" and ") + attribute;
        values += values.empty() ? "" : " and ";
        values.append(attribute).append(" '").append(Shown(text)).append("'");
    };
    check("AfcadICAO", icao);
    check("CustomDesignator", customText);
    if (attributes.empty() || !slips_->First(PlacementSlips::kStandKeyColon, attributes, stand->GetLineNum())) return;
    const bool both = attributes.find(' ') != std::string::npos;
    Log().warn("%s: <Stand> %s %s a ':'! The stand cannot be chosen by parking at it.", At(file_.path, stand).c_str(),
               values.c_str(), both ? "hold" : "holds");
}

void PlacementReader::NoteStandSite(const XMLElement* stand, const char* icao, std::string name,
                                    const SimObject& firstEntry)
{
    if (standFiles_.empty() || standFiles_.back() != file_.path) standFiles_.push_back(file_.path);
    standSites_.push_back(StandSite{icao, std::move(name), firstEntry.GetLatitude(), firstEntry.GetLongitude(),
                                    static_cast<int32_t>(standFiles_.size() - 1), stand->GetLineNum()});
}

void PlacementReader::ForgetStands()
{
    standSites_.clear();
    standFiles_.clear();
}

void PlacementReader::ReadProtectionZone(const XMLElement* root, ProtectionZoneList& zones)
{
    const XMLElement* zone = FirstChild(root, "SimBubbleUpdateProtectionZone");
    if (zone == nullptr) return;
    double latitudeDeg = 0.0;
    double longitudeDeg = 0.0;
    if (!ToDouble(Attr(zone, "Lat"), latitudeDeg) || !ToDouble(Attr(zone, "Lon"), longitudeDeg) ||
        IsLatLonOutOfRange(latitudeDeg, longitudeDeg)) {
        Log().error("%s: SimBubbleUpdateProtectionZone needs a valid Lat and Lon! Zone not added.",
                    At(file_.path, zone).c_str());
        return;
    }
    zones.Add(SimBubbleProtectionZone(latitudeDeg, longitudeDeg));
}

// ----- feature elements -----

void PlacementReader::ReadModelSubElements(SimObjectNameIndex* siblings, const XMLElement* holder, SimObject& object,
                                           int32_t modelIndex, bool group)
{
    // Read into the models as shared: every placement of the object belongs to the holder alike.
    SimObjectModel* model = object.GetSharedModel(modelIndex);
    if (model == nullptr || holder == nullptr) return;
    const std::string& path = file_.path;
    auto set = [&](int32_t feature) {
        if (feature <= 0) return;
        model->GetFeatures()->Set(feature);
        object.SetFeature(feature);
    };

    // The first of each feature element, found in one walk over the holder's children; they are read in
    // a fixed order whatever their order in the file.
    const XMLElement* groundShift = nullptr;
    const XMLElement* firstRotation = nullptr;
    const XMLElement* conditionalVisibility = nullptr;
    const XMLElement* controllableAnimation = nullptr;
    const XMLElement* triggerableAnimation = nullptr;
    const XMLElement* triggerableVisibility = nullptr;
    const XMLElement* randomizedVisibility = nullptr;
    for (const XMLElement* child = holder->FirstChildElement(); child != nullptr; child = child->NextSiblingElement()) {
        const char* const name = child->Name();
        const XMLElement** first = nullptr;
        if (NameIs(name, "GroundPolygonShift")) first = &groundShift;
        else if (NameIs(name, "VariableDrivenRotation")) first = &firstRotation;
        else if (NameIs(name, "ConditionalVisibility")) first = &conditionalVisibility;
        else if (NameIs(name, "ControllableAnimation")) first = &controllableAnimation;
        else if (NameIs(name, "TriggerableAnimation")) first = &triggerableAnimation;
        else if (NameIs(name, "TriggerableVisibility")) first = &triggerableVisibility;
        else if (NameIs(name, "RandomizedVisibility")) first = &randomizedVisibility;
        if (first != nullptr && *first == nullptr) *first = child;
    }

    if (const XMLElement* element = groundShift) {
        set(ReadGroundPolygonShift(element, *model->GetGroundPolygonShift(), path));
    }
    for (const XMLElement* element = firstRotation; element != nullptr;
         element = NextSibling(element, "VariableDrivenRotation")) {
        set(ReadVariableDrivenRotation(element, *model->GetRotation(), path));
    }
    if (const XMLElement* element = conditionalVisibility) {
        ConditionalVisibilityData& data = *model->GetConditionalVisibility();
        if (FirstChild(element, "Condition") == nullptr) {
            set(ReadConditions(element, data, path));
        } else {
            ForEachChild(element, "Condition",
                         [&](const XMLElement* condition) { set(ReadConditions(condition, data, path)); });
            if (const char* expression = Attr(element, "LogicExpression")) {
                data.SetLogicExpression(expression);
            } else {
                Log().error("%s: ConditionalVisibility with Condition elements has no LogicExpression!",
                            At(file_.path, element).c_str());
            }
        }
    }
    if (const XMLElement* element = controllableAnimation) {
        set(ReadControllableAnimation(element, *model->GetControllableAnimation(0), group, path));
    }
    if (const XMLElement* element = triggerableAnimation) {
        set(ReadTriggerableAnimation(element, siblings, state_.platformId, *model->GetTriggerableAnimation(3), group,
                                     path));
    }
    if (const XMLElement* element = triggerableVisibility) {
        model->GetTriggVisibility()->SetVisibleOnLoad(false);
        set(ReadTriggerableVisibility(element, *model->GetTriggVisibility(), group, path));
    }
    if (const XMLElement* element = randomizedVisibility) {
        set(ReadRandomizedVisibility(element, *model->GetRandomizedVisibility(), path));
    }
}

int32_t PlacementReader::ReadGroundPolygonShift(const XMLElement* element, GroundPolygonShiftData& data,
                                                const std::string& path)
{
    const char* threshold = Attr(element, "ThresholdAltitudeAGL");
    const char* shift = Attr(element, "ShiftAltitude");
    if (threshold == nullptr || shift == nullptr) {
        Log().error("%s: ThresholdAltitudeAGL and/or ShiftAltitude not specified in GroundPolygonShift element!",
                    At(path, element).c_str());
        return 0;
    }
    double t = 0.0;
    double s = 0.0;
    if (!ToDouble(threshold, t) || !ToDouble(shift, s) || !data.SetValues(t, s)) {
        Log().error("%s: GroundPolygonShift values '%s' and '%s' are not numbers!", At(path, element).c_str(),
                    threshold, shift);
        return 0;
    }
    return FeatureGroundPolygonShift;
}

int32_t PlacementReader::ReadVariableDrivenRotation(const XMLElement* element, VariableDrivenRotationData& data,
                                                    const std::string& path)
{
    const std::string variable = AttrText(element, "Variable");
    if (variable == "WindDirection") {
        VDR_WindDirData& wind = *data.GetWindDirection();
        if (const char* axis = Attr(element, "Axis")) {
            for (const std::string& token : Split(axis, ';')) wind.AddAxis(token);
        }
        wind.SetAnimated(IsYes(Attr(element, "Animated")));
        return FeatureRotationByWindDirection;
    }
    if (variable == "UserAircraftPosition") {
        const std::string mode = AttrText(element, "Mode");
        if (mode == "TURN") {
            data.GetUserAircraftPosition()->SetMode(VDR_UserAircraftPositionData::kTurn);
        } else if (mode == "POINT") {
            data.GetUserAircraftPosition()->SetMode(VDR_UserAircraftPositionData::kPoint);
        }
        return FeatureRotationByUserAircraftPosition;
    }
    Log().error("%s: Invalid Conditional Rotation Driver Variable: '%s'!", At(path, element).c_str(), variable.c_str());
    return 0;
}

int32_t PlacementReader::ReadConditions(const XMLElement* element, ConditionalVisibilityData& data,
                                        const std::string& path)
{
    // The condition's own lines about its value start with the element's place.
    const std::string place = At(path, element) + ": ";
    const std::string variable = AttrText(element, "Variable");
    const ConditionType type =
        data.AddCondition(AttrText(element, "ID"), variable, AttrText(element, "Value"), place);
    if (type == ConditionType::SeparationPlane) {
        // Only the exact "Yes" is true.
        data.GetSeparationPlane().SetFromAttributes(IsYes(Attr(element, "UseEyePoint")) ? "Yes" : nullptr,
                                                    IsYes(Attr(element, "FlipNormal")) ? "Yes" : nullptr,
                                                    Attr(element, "Elevation"), Attr(element, "Azimuth"),
                                                    Attr(element, "Offset"), place);
    }
    return ConditionFeature(type);
}

int32_t PlacementReader::ReadControllableAnimation(const XMLElement* element, ControllableAnimationData& data,
                                                   bool group, const std::string& path)
{
    const std::string input = AttrText(element, "Input");
    if (input != "TextMenu") {
        Log().error("%s: Invalid Controlled Animation Input Type: '%s'!", At(path, element).c_str(), input.c_str());
        return 0;
    }
    const std::string keyframes = AttrText(element, "KeyframeData");
    std::vector<int32_t> values;
    if (!ToInts(keyframes, ';', values) || values.size() != 4 || values[1] == INT_MAX) {
        Log().error("%s: Invalid KeyframeData '%s' in ControllableAnimation element! Must be "
                    "'Start;End;Initial;Duration'.",
                    At(path, element).c_str(), keyframes.c_str());
        return 0;
    }
    data.SetInputNames(Split(AttrText(element, "Action"), ','));
    data.SetKeyframes(values[0], values[1] + 1, values[2], static_cast<double>(values[3]), At(path, element) + ": ");
    return group ? FeatureGroupControllableAnimation : FeatureControllableAnimation;
}

int32_t PlacementReader::ReadTriggerableAnimation(const XMLElement* element, SimObjectNameIndex* siblings,
                                                  const std::string& platformId, TriggAnimationData& data,
                                                  bool group, const std::string& path)
{
    const std::string input = AttrText(element, "Input");
    if (input != "TextMenu") {
        Log().error("%s: Invalid Triggerable Animation Input Type: '%s'!", At(path, element).c_str(), input.c_str());
        return 0;
    }
    const std::vector<std::string> names = Split(AttrText(element, "Action"), ',');
    data.SetInputNames(names);
    const int32_t feature = names.front() == "Proximity" ? FeatureTriggAnimationProximity
                            : group                      ? FeatureGroupTriggAnimationTextMenu
                                                         : FeatureTriggAnimationTextMenu;
    if (const char* ignore = Attr(element, "IgnoreRadiusFilter")) data.SetIgnoreRadiusFilter(IsYes(ignore));

    if (const char* startText = Attr(element, "StartKF")) {
        const char* endText = Attr(element, "EndKF");
        const char* durationText = Attr(element, "Duration");
        int32_t start = 0;
        int32_t end = 0;
        double duration = 0.0;
        if (endText == nullptr || durationText == nullptr || !ParseLeadingInt(startText, start) ||
            !ParseLeadingInt(endText, end) || !ToDouble(durationText, duration)) {
            Log().error("%s: TriggerableAnimation: StartKF needs numeric EndKF and Duration! Keyframes not set.",
                        At(path, element).c_str());
        } else if (start >= 0 && end >= 0 && duration >= 0.0) {
            data.SetKeyframes(start, end, start, duration, At(path, element) + ": ");
        }
    }

    if (const char* sync = Attr(element, "SyncStateWith")) {
        if (siblings == nullptr) {
            Log().warn("%s: TriggerableAnimation: SyncStateWith '%s' is not supported in a Group element!",
                       At(path, element).c_str(), sync);
        } else {
            const std::string at = At(path, element);
            LinkList links(at, "TriggerableAnimation", "SyncStateWith", platformId);
            for (const std::string& name : Split(sync, ';')) {
                if (links.TakeToken(name) && !links.AddSimObjects(*siblings, name)) {
                    Log().warn("%s: TriggerableAnimation: SyncStateWith SimObject '%s' does not exist in the XML! "
                               "Skipped.",
                               at.c_str(), name.c_str());
                }
            }
            for (const std::string& entry : links.TakeNames()) data.AddSyncName(entry);
        }
    }

    ForEachChild(element, "Sound", [&data, &path](const XMLElement* soundElement) {
        const char* fileName = Attr(soundElement, "FileName");
        int32_t minDistance = 0;
        int32_t maxDistance = 0;
        if (fileName == nullptr || !ParseLeadingInt(AttrText(soundElement, "MinDistance"), minDistance) ||
            !ParseLeadingInt(AttrText(soundElement, "MaxDistance"), maxDistance)) {
            Log().error("%s: TriggerableAnimation: Sound needs FileName, MinDistance and MaxDistance! Sound skipped.",
                        At(path, soundElement).c_str());
            return;
        }
        SoundBuffer sound;
        sound.SetParameters(fileName, IsYes(Attr(soundElement, "Loop")), minDistance, maxDistance);
        if (!data.AddSound(sound)) {
            Log().warn("%s: TriggerableAnimation: Sound '%s' skipped, an animation keeps at most three sounds!",
                       At(path, soundElement).c_str(), fileName);
        }
    });
    return feature;
}

int32_t PlacementReader::ReadTriggerableVisibility(const XMLElement* element, TriggVisibilityData& data, bool group,
                                                   const std::string& path)
{
    data.SetActionGiven(false);
    const std::string input = AttrText(element, "Input");
    const bool visibleOnLoad = IsYes(Attr(element, "VisibleOnLoad"));
    if (input == "TextMenu") {
        const std::vector<std::string> names = Split(AttrText(element, "Action"), ',');
        data.SetInputNames(names);
        if (names.front() == "Proximity") {
            data.SetState(visibleOnLoad);
            data.SetVisibleOnLoad(visibleOnLoad);
            return FeatureTriggVisibilityProximity;
        }
        if (const char* ignore = Attr(element, "IgnoreRadiusFilter")) data.SetIgnoreRadiusFilter(IsYes(ignore));
        data.SetVisibleOnLoad(visibleOnLoad);
        data.SetState(visibleOnLoad);
        data.SetVisible(visibleOnLoad);
        return group ? FeatureGroupTriggVisibilityTextMenu : FeatureTriggVisibilityTextMenu;
    }
    if (input == "RadioTX") {
        const std::string activation = AttrText(element, "Activation");
        const std::vector<std::string> parts = Split(activation, ';');
        int32_t clicks = 0;
        if (parts.size() != 2 || !ParseLeadingInt(parts[0], clicks)) {
            Log().error("%s: Invalid RadioTX Activation '%s'! Must be 'Clicks;Frequency'.", At(path, element).c_str(),
                        activation.c_str());
            return 0;
        }
        std::vector<int32_t> parameters{clicks};
        if (const char* timeParam = Attr(element, "TimeParam")) {
            std::vector<int32_t> times;
            if (!ToInts(timeParam, ';', times)) {
                Log().error("%s: Invalid RadioTX TimeParam '%s'! Must be 'Seconds;Minutes'.", At(path, element).c_str(),
                            timeParam);
                return 0;
            }
            parameters.insert(parameters.end(), times.begin(), times.end());
        }
        std::vector<std::string> names{parts[1]};
        if (const char* action = Attr(element, "Action")) {
            for (std::string& text : Split(action, ',')) names.push_back(std::move(text));
            data.SetActionGiven(true);
        }
        data.SetInputNames(std::move(names));
        data.SetParameters(std::move(parameters));
        data.SetVisibleOnLoad(visibleOnLoad);
        data.SetState(visibleOnLoad);
        data.SetVisible(visibleOnLoad);
        return group ? FeatureGroupTriggVisibilityRadio : FeatureTriggVisibilityRadio;
    }
    Log().error("%s: Invalid Triggerable Visibility Input Type: '%s'!", At(path, element).c_str(), input.c_str());
    return 0;
}

int32_t PlacementReader::ReadRandomizedVisibility(const XMLElement* element, RandomizedVisibilityData& data,
                                                  const std::string& path)
{
    const char* text = Attr(element, "PickProbabilityInPercent");
    if (text == nullptr) {
        Log().error("%s: PickProbabilityInPercent not specified in RandomizedVisibility element!",
                    At(path, element).c_str());
        return 0;
    }
    int32_t percent = 0;
    if (!ParseLeadingInt(text, percent) || !data.SetPickProbabilityInPercent(percent)) {
        Log().error("%s: PickProbabilityInPercent '%s' is not a valid percentage!", At(path, element).c_str(), text);
        return 0;
    }
    return FeatureRandomizedVisibility;
}
