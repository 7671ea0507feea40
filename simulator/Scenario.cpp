/*
 * Reads a scenario XML document into a timeline of steps and plays that timeline against a
 * Simulator. Each child of the Scenario element goes to a reader that collects its problems in an
 * Attrs: a clean element adds a timed action, path point, hold or end time, a faulty one is
 * skipped with a warning, and a fault that no simulator knows refuses the whole scenario. Step
 * runs the actions whose time has come, then the deferred client steps whose objects have ids,
 * then moves the user aircraft along the path. Scenario clients are SimConnect connections opened
 * in this process; PumpClients dispatches their messages to Receive, which records assigned object
 * ids, exceptions and events. Load first, then call Step and PumpClients each frame, and
 * CloseClients (the destructor also calls it) at the end.
 */
#include "simulator/Scenario.h"

#include "jetway/core/JetwayCodec.h"
#include "jetway/core/JetwayCore.h"
#include "platform/simconnect/SimConnect.h"
#include "simulator/ModuleHost.h"
#include "simulator/Variables.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <vector>

namespace simulator {

namespace {

// Upper bound for every element's time, for the scenario's duration and for any wait timeout, in
// seconds.
constexpr double kMaxSeconds = 1e7;  // about four months of simulated time
// Every client event is added to this one notification group, and OpenClient gives the group the
// highest priority.
constexpr DWORD kClientGroup = 1;
// JetwayJob's area runs 1..4; it names the client data area "…In.<area>" and is added to the start
// event's data.
constexpr size_t kJetwayAreas = 4;
constexpr double kMaxTextSeconds = 3600;   // an hour
constexpr double kMaxPhaseSeconds = 3600;  // of one phase of a jetway's motion

// No escaping: a quote inside the text stays as it is. Every note and message uses this to mark
// names and titles.
std::string Quote(const std::string& s) { return "'" + s + "'"; }

// %.10g keeps notes short: 0.5 prints as "0.5" and 1e12 as "1e+12"; problem texts also use it for
// their ranges.
std::string Number(double v)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.10g", v);
    return buffer;
}

// Six decimals for latitude and longitude, one for altitude and heading; used for the notes of the
// user aircraft and of its path points.
std::string Position(double lat, double lon, double alt, double heading)
{
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "%.6f, %.6f, %.1f ft, heading %.1f", lat, lon, alt, heading);
    return buffer;
}

std::string Trim(std::string_view text)
{
    // Each character is cast to unsigned char before isspace, since a negative char value would be
    // undefined there.
    size_t b = 0, e = text.size();
    while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
    return std::string(text.substr(b, e - b));
}

// A whole finite number, or nothing.
std::optional<double> ParseNumber(const std::string& text)
{
    // Trimming first lets " 12 " through; the end-pointer check then rejects trailing text such as
    // "12m" or "1,5".
    const std::string t = Trim(text);
    if (t.empty()) return std::nullopt;
    // strtod sets errno only on failure, so it is cleared first; ERANGE catches "1e400", and
    // isfinite rejects "inf" and "nan", which strtod accepts.
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(t.c_str(), &end);
    if (end != t.c_str() + t.size() || errno == ERANGE || !std::isfinite(v)) return std::nullopt;
    return v;
}

// The attributes of one element; every problem is collected, and an element with any is skipped.
// The names asked for are remembered: an attribute that no reader asks for is unknown.
class Attrs {
public:
    // Only the element pointer is kept, so the element must outlive this Attrs; every lookup goes
    // through Get, which records the name.
    explicit Attrs(const tinyxml2::XMLElement* e) : e_(e) {}

    bool Has(const char* name) const { return Get(name) != nullptr; }

    // Missing gives the fallback, but present and empty gives "", not the fallback.
    std::string Str(const char* name, const std::string& fallback = "") const
    {
        const char* v = Get(name);
        return v ? v : fallback;
    }

    // Missing and empty are the same problem here; either way the result is "".
    std::string Required(const char* name)
    {
        const char* v = Get(name);
        if (!v || !*v) Problem(std::string("needs the attribute '") + name + "'");
        return v ? v : "";
    }

    // Missing: the fallback. Present: a finite number within [lo, hi].
    double Num(const char* name, double fallback, double lo = -1e12, double hi = 1e12)
    {
        // Example: Num("heading", 0, -360, 360) with "400" records "attribute 'heading' is not a
        // number within -360..360: '400'" and returns 0.
        const char* v = Get(name);
        if (!v) return fallback;
        auto n = ParseNumber(v);
        if (!n || *n < lo || *n > hi) {
            Problem(std::string("attribute '") + name + "' is not a number within " + Number(lo) + ".." +
                    Number(hi) + ": '" + v + "'");
            return fallback;
        }
        return *n;
    }

    // Trimmed and upper-cased, so " yes " is true and "False" is false; anything else, such as
    // "on", is a problem and gives the fallback.
    bool Flag(const char* name, bool fallback)
    {
        const char* v = Get(name);
        if (!v) return fallback;
        const std::string t = Upper(Trim(v));
        if (t == "TRUE" || t == "1" || t == "YES") return true;
        if (t == "FALSE" || t == "0" || t == "NO") return false;
        Problem(std::string("attribute '") + name + "' is not true or false: '" + v + "'");
        return fallback;
    }

    // Comma-separated numbers, between minCount and maxCount of them; missing: empty.
    std::vector<double> List(const char* name, size_t minCount, size_t maxCount)
    {
        // Every comma splits, and each piece must parse on its own: "1, 2" gives {1, 2}, while
        // "1,,2" and "1,2," fail on the empty piece.
        const char* v = Get(name);
        if (!v) return {};
        std::vector<double> out;
        std::string text = v;
        size_t start = 0;
        for (;;) {
            const size_t comma = text.find(',', start);
            auto n = ParseNumber(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
            if (!n) {
                Problem(std::string("attribute '") + name + "' is not a list of numbers: '" + v + "'");
                return {};
            }
            out.push_back(*n);
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
        // Example: placement="1,2,3" with 4..4 records "needs 4 numbers"; a bad list returns
        // empty, so the caller's size test leaves its fields untouched.
        if (out.size() < minCount || out.size() > maxCount) {
            Problem(std::string("attribute '") + name + "' needs " + std::to_string(minCount) +
                    (minCount == maxCount ? "" : ".." + std::to_string(maxCount)) + " numbers: '" + v + "'");
            return {};
        }
        return out;
    }

    // Missing: nothing. Present: as Num and Flag read it.
    std::optional<double> OptionalNum(const char* name, double lo = -1e12, double hi = 1e12)
    {
        // Has records the name as asked; the fallback 0 passed to Num matters only on a bad value,
        // and that value is flagged as a problem anyway.
        if (!Has(name)) return std::nullopt;
        return Num(name, 0, lo, hi);
    }

    std::optional<bool> OptionalFlag(const char* name)
    {
        // A value that is no flag gives true together with a problem; the callers check Clean
        // before they use the result.
        if (!Has(name)) return std::nullopt;
        return Flag(name, true);
    }

    std::optional<std::string> OptionalStr(const char* name) const
    {
        if (!Has(name)) return std::nullopt;
        return Str(name);
    }

    // ReadElement calls this for every element before its reader runs, so "time" is an asked
    // attribute of every kind; missing means 0.
    double Time() { return Num("time", 0, 0, kMaxSeconds); }

    // Problems only skip the element with a warning, while Refuse stops the whole scenario; Clean
    // looks at problems alone.
    void Problem(const std::string& text) { problems_.push_back(text); }
    // No problem so far.
    bool Clean() const { return problems_.empty(); }
    const std::vector<std::string>& Problems() const { return problems_; }

    // A fault that makes the whole scenario unplayable (the first one counts).
    void Refuse(const std::string& text)
    {
        if (refusal_.empty()) refusal_ = text;
    }
    // The refusal, else the first attribute in the element that no reader asked for; empty when none.
    std::string Refusal() const
    {
        if (!refusal_.empty()) return refusal_;
        for (const tinyxml2::XMLAttribute* a = e_->FirstAttribute(); a; a = a->Next())
            if (!asked_.count(a->Name())) return std::string("unknown attribute '") + a->Name() + "'";
        return {};
    }

private:
    // asked_ is mutable so that the const readers Has, Str and OptionalStr still record what they
    // look up.
    const char* Get(const char* name) const
    {
        asked_.insert(name);
        return e_->Attribute(name);
    }

    const tinyxml2::XMLElement* e_;
    std::vector<std::string> problems_;
    std::string refusal_;
    mutable std::set<std::string> asked_;
};

// The AI TRAFFIC STATE texts a simulator gives its AI aircraft.
const char* const kAiTrafficStates[] = {
    "init",          "sleep",     "flt plan",  "startup",  "preflight support", "clearance", "push back 1",
    "push back 2",   "pre taxi out", "taxi out", "takeoff 1", "takeoff 2",       "T&G depart", "enroute",
    "pattern",       "landing",   "rollout",   "go around", "taxi in",          "shutdown",  "postflight support",
    "<unknown>",
};

// Refuses a state text that no simulator has (exact, case-sensitive).
void CheckAiState(Attrs& attrs, const std::optional<std::string>& state)
{
    // An absent state passes; ReadAI always passes one, since it reads state with the aircraft's
    // default.
    if (!state) return;
    if (std::find_if(std::begin(kAiTrafficStates), std::end(kAiTrafficStates),
                     [&](const char* known) { return *state == known; }) == std::end(kAiTrafficStates))
        attrs.Refuse("'" + *state + "' is no AI traffic state (see simhost --help)");
}

// The user aircraft's variables a State may set: those the simulator serves its clients from the user
// aircraft (without regard to case).
const char* const kUserAircraftVariables[] = {
    "PLANE LATITUDE", "PLANE LONGITUDE", "PLANE ALTITUDE", "PLANE PITCH DEGREES", "PLANE BANK DEGREES",
    "PLANE HEADING DEGREES TRUE", "VELOCITY WORLD X", "VELOCITY WORLD Y", "VELOCITY WORLD Z", "VELOCITY BODY Z",
    "GROUND VELOCITY", "AIRSPEED TRUE", "SIM ON GROUND", "SIM DISABLED", "IS SLEW ACTIVE",
    "BRAKE PARKING INDICATOR", "BRAKE INDICATOR", "LIGHT BEACON", "NUMBER OF ENGINES", "GENERAL ENG RPM:1",
    "GENERAL ENG RPM:2", "GENERAL ENG RPM:3", "GENERAL ENG RPM:4", "COM STATUS:1", "COM ACTIVE FREQUENCY:1",
    "COM ACTIVE FREQUENCY:2", "COM TRANSMIT:1", "COM TRANSMIT:2",
};

// Refuses a variable the simulator does not serve: set, it would change nothing that a client reads.
void CheckUserVariable(Attrs& attrs, const std::string& name)
{
    // An empty name is left to Required's problem. Upper-casing lets "plane latitude" match "PLANE
    // LATITUDE".
    if (name.empty()) return;
    const std::string wanted = Upper(name);
    if (std::find_if(std::begin(kUserAircraftVariables), std::end(kUserAircraftVariables),
                     [&](const char* known) { return wanted == known; }) == std::end(kUserAircraftVariables))
        attrs.Refuse("'" + name + "' is no user-aircraft variable simhost serves (see simhost --help)");
}

// The keys a Key may name besides a single character (without regard to case, spaces left out).
const char* const kNamedKeys[] = {
    "tab",    "enter", "return", "esc",      "escape", "space", "backspace", "delete", "del",   "insert",
    "ins",    "home",  "end",    "pageup",   "pagedown", "pgup", "pgdn",    "up",     "down",  "left",
    "right",  "pause", "scrolllock", "numlock", "capslock", "printscreen",
};
// Modifiers are matched in lower case, like the named keys.
const char* const kKeyModifiers[] = {"shift", "ctrl", "control", "alt"};

// Whether a key text names one key: any of Shift, Ctrl and Alt joined by '+', then a single printable
// character, a function key F1..F24 or a named key ("Shift+Ctrl+2", "s", "F5", "Page Up").
bool IsOneKey(const std::string& text)
{
    // Spaces and tabs are dropped and the text lower-cased: "Page Up" becomes "pageup" and "Shift
    // + A" becomes "shift+a".
    std::string key;
    for (char c : text)
        if (c != ' ' && c != '\t') key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    auto known = [](const auto& table, const std::string& word) {
        return std::find_if(std::begin(table), std::end(table), [&](const char* k) { return word == k; }) !=
               std::end(table);
    };
    // The last part may itself be '+' ("Shift++").
    size_t start = 0;
    // The loop stops at a '+' that is the last character, so "shift++" gives the modifier "shift"
    // and the key "+"; in "ctrl+shift+f5" both modifiers are checked and "f5" is the key.
    for (size_t plus = key.find('+'); plus != std::string::npos && plus + 1 < key.size(); plus = key.find('+', start)) {
        if (!known(kKeyModifiers, key.substr(start, plus - start))) return false;
        start = plus + 1;
    }
    const std::string last = key.substr(start);
    // Any printable single character counts, '+' included; a text of only spaces leaves an empty
    // key, which then fails the named-key lookup.
    if (last.size() == 1) return std::isprint(static_cast<unsigned char>(last[0])) != 0;
    // F keys: 'f' and one or two digits, so "f05" gives 5 and passes, "f25" fails the range, and
    // "fx" falls through to the named keys.
    if (last.size() >= 2 && last.size() <= 3 && last[0] == 'f' &&
        std::all_of(last.begin() + 1, last.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
        const int number = std::atoi(last.c_str() + 1);
        return number >= 1 && number <= 24;
    }
    return known(kNamedKeys, last);
}

struct PathPoint {
    // t in scenario seconds; alt in feet and speed in knots, as FollowPath sets them on the user
    // aircraft.
    double t, lat, lon, alt, heading, speed;
};

// A text or menu a client shows: the text type, the block as SimConnect_Text takes it, and how the timeline
// names it.
struct TextSpec {
    // Print and scroll texts use white, and ReadMenuText sets the menu type.
    SIMCONNECT_TEXT_TYPE type = SIMCONNECT_TEXT_TYPE_PRINT_WHITE;
    // Holds embedded NULs, so its size, not strlen, is what ShowText sends.
    std::string block;
    // The name used in the note of the answer, such as "menu 'Gate'" or "print text 'Hi'".
    std::string what;
};

// A SimConnect client of the scenario, in this process.
struct ScenarioClient {
    std::string name;
    // Null until SimConnect_Open succeeds and again after CloseClients; Client and RunDeferred
    // treat a null handle as no client.
    HANDLE handle = nullptr;
    // Filled as ids are assigned; RunDeferred runs the steps that read it only once each key they
    // name is here.
    std::map<std::string, ObjectId> objects;     // by key
    std::map<std::string, std::string> titles;   // by key
    // An entry is removed when its id arrives or its creation fails, so a key still listed here
    // means the creation is pending.
    std::map<DWORD, std::string> requests;       // creation request id -> key
    std::map<DWORD, std::string> packets;        // packet id -> what it asked for
    // Lets an exception for a creation packet end the wait for that object.
    std::map<DWORD, DWORD> creationPackets;      // packet id -> creation request id
    std::map<DWORD, std::string> events;         // client event id -> name
    std::map<std::string, DWORD> eventIds;       // upper-case name -> client event id
    std::map<DWORD, std::string> texts;          // text event id -> what was shown
    std::map<std::string, DWORD> areas;          // upper-case area name -> client area id
    // One definition per byte size, each a single block at offset 0.
    std::map<DWORD, DWORD> definitions;          // size -> client data definition id
    // All ids start at 1; ShowText also draws from nextEvent, so text event ids and mapped event
    // ids never collide.
    DWORD nextRequest = 1, nextEvent = 1, nextArea = 1, nextDefinition = 1;
    bool quit = false;

    // The last packet sent, remembered with what it asked for so that an exception can name it.
    void Remember(const std::string& what)
    {
        // The id of a packet can only be asked for straight after it is sent, so this must follow
        // each send before the next one.
        DWORD packet = 0;
        if (SimConnect_GetLastSentPacketID(handle, &packet) == S_OK) packets[packet] = what;
    }

    DWORD Event(const std::string& eventName)
    {
        // Keyed by upper-case name: "velk.x" and "VELK.X" share one id, and the simulator sees the
        // spelling of the first call.
        const std::string key = Upper(eventName);
        auto it = eventIds.find(key);
        if (it != eventIds.end()) return it->second;
        const DWORD id = nextEvent++;
        SimConnect_MapClientEventToSimEvent(handle, id, eventName.c_str());
        SimConnect_AddClientEventToNotificationGroup(handle, kClientGroup, id);
        events[id] = eventName;
        eventIds[key] = id;
        return id;
    }

    DWORD Area(const std::string& areaName)
    {
        // Same per-name reuse as Event, for client data area names.
        const std::string key = Upper(areaName);
        auto it = areas.find(key);
        if (it != areas.end()) return it->second;
        const DWORD id = nextArea++;
        SimConnect_MapClientDataNameToID(handle, areaName.c_str(), id);
        areas[key] = id;
        return id;
    }

    DWORD Definition(DWORD size)
    {
        // Keyed by size, so every job of the same record size reuses one definition.
        auto it = definitions.find(size);
        if (it != definitions.end()) return it->second;
        const DWORD id = nextDefinition++;
        SimConnect_AddToClientDataDefinition(handle, id, 0, size);
        definitions[size] = id;
        return id;
    }

    // Removes its object of the key.
    void RemoveObject(const std::string& key)
    {
        // The request id is taken from nextRequest but not entered in requests, so its answer is
        // never mistaken for a creation.
        SimConnect_AIRemoveObject(handle, objects[key], nextRequest++);
        Remember("removal of " + Quote(key));
    }

    // Sends the event at the highest priority, to its object of the key or (key empty) the user aircraft.
    void SendEvent(const std::string& eventName, const std::string& objectKey, double data)
    {
        // The data is cast to DWORD; ReadClientEvent limits it to 0..4294967295 beforehand.
        const DWORD target = objectKey.empty() ? SIMCONNECT_OBJECT_ID_USER : objects[objectKey];
        SimConnect_TransmitClientEvent(handle, target, Event(eventName), static_cast<DWORD>(data),
                                       SIMCONNECT_GROUP_PRIORITY_HIGHEST, SIMCONNECT_EVENT_FLAG_GROUPID_IS_PRIORITY);
        Remember("event " + Quote(eventName));
    }

    void ShowText(const TextSpec& text, double seconds)
    {
        // A fresh id for each showing, so Receive can tell this text's result (displayed, queued,
        // or a chosen menu line) from every other text's.
        const DWORD eventId = nextEvent++;
        texts[eventId] = text.what;
        // The answer comes as a private event of this client, which it maps like any other.
        SimConnect_MapClientEventToSimEvent(handle, eventId, "");
        // The length counts the embedded NULs: the print text "Hi" sends "Hi\0", 3 bytes.
        SimConnect_Text(handle, text.type, static_cast<float>(seconds), eventId, static_cast<DWORD>(text.block.size()),
                        const_cast<char*>(text.block.data()));
        Remember(text.what);
    }
};

struct ObjectSpec {
    // key defaults to title when the element gives none.
    std::string key, title;
    SIMCONNECT_DATA_INITPOSITION position{};
};

struct PartSpec {
    // 1-based; SendJob writes into Parts[slot - 1].
    int slot = 1;
    // link is the text form that LinkedSimObject parses; ReadParts checks it at read time.
    std::string object, title, link;
    double x = 0, y = 0, z = 0;
};

struct JobSpec {
    std::string jetway;
    // 1..kJetwayAreas; it picks both the data area and the low digit of the start event's data.
    DWORD area = 1;
    JetwayData record;
    std::vector<PartSpec> parts;
    double targetRotation = 0, targetDip = 0, targetHead = 0, targetExtension = 0, extensionVia = 0;
};

const char* TextResultName(DWORD result)
{
    switch (result) {
    case SIMCONNECT_TEXT_RESULT_DISPLAYED: return "displayed";
    case SIMCONNECT_TEXT_RESULT_QUEUED: return "queued";
    case SIMCONNECT_TEXT_RESULT_REMOVED: return "removed";
    case SIMCONNECT_TEXT_RESULT_REPLACED: return "replaced";
    case SIMCONNECT_TEXT_RESULT_TIMEOUT: return "timed out";
    default: return nullptr;
    }
}

// One element of the scenario being read: the XML, its attributes (where every problem collects) and its time.
struct Element {
    const tinyxml2::XMLElement* xml;
    // The same Attrs that ReadElement reads after the reader returns, for its refusal and its
    // problems.
    Attrs& attrs;
    double seconds;
    // The time rounded to whole ms: 1.2345 s gives 1234.5, which llround makes 1235.
    uint64_t at;  // ms of simulated time
};

// What an AIState element changes: only the attributes it gives.
struct AiChange {
    std::optional<double> latitude, longitude, altitudeFeet, headingDegrees;
    std::optional<bool> onGround;
    std::optional<std::string> state, airport, parking;

    // Only the fields the element gave are changed, so AIState can move an aircraft without
    // restating its state or parking.
    void ApplyTo(AiAircraft& aircraft) const
    {
        if (latitude) aircraft.latitude = *latitude;
        if (longitude) aircraft.longitude = *longitude;
        if (altitudeFeet) aircraft.altitudeFeet = *altitudeFeet;
        if (headingDegrees) aircraft.headingDegrees = *headingDegrees;
        if (onGround) aircraft.onGround = *onGround;
        if (state) aircraft.state = *state;
        if (airport) aircraft.airport = *airport;
        if (parking) aircraft.parking = *parking;
    }
};

// The actions of a Sim element.
struct SimAction {
    const char* name;
    // Captureless lambdas convert to this plain function pointer.
    void (*run)(Simulator&);
};

// Looked up by exact, case-sensitive name.
const SimAction kSimActions[] = {
    {"start", [](Simulator& sim) { sim.StartSim(); }},
    {"stop", [](Simulator& sim) { sim.StopSim(); }},
    {"pause", [](Simulator& sim) { sim.SetPaused(true); }},
    {"unpause", [](Simulator& sim) { sim.SetPaused(false); }},
    {"sound-on", [](Simulator& sim) { sim.SetSound(true); }},
    {"sound-off", [](Simulator& sim) { sim.SetSound(false); }},
    {"position-changed", [](Simulator& sim) { sim.ChangePosition(); }},
    {"quit", [](Simulator& sim) { sim.Quit(); }},
};

// Answers the open menu with line number `line` (1..10) or, when `contains` is given, the first line that
// contains it (case counts). Without such a line, the note names the element (`where`: file and line), what
// was sought and which lines the menu showed.
void AnswerMenu(Simulator& sim, int line, const std::string& contains, const std::string& where)
{
    // The note goes to the simulator's log; the scenario goes on.
    auto menu = sim.OpenMenu();
    if (!menu) return sim.Note("scenario: " + where + ": no menu open to choose from");
    for (size_t i = 0; i < menu->lines.size(); ++i) {
        // line is 1-based and ChooseMenuLine takes a 0-based index: with lines "Gate 1", "Gate 2",
        // contains="Gate 2" or line=2 both choose index 1.
        const bool match = contains.empty() ? static_cast<int>(i) + 1 == line
                                            : menu->lines[i].find(contains) != std::string::npos;
        if (match) {
            sim.ChooseMenuLine(static_cast<int>(i));
            return;
        }
    }
    std::string shown;
    for (size_t i = 0; i < menu->lines.size(); ++i)
        shown += (i ? ", " : "") + std::to_string(i + 1) + " " + Quote(menu->lines[i]);
    const std::string sought = contains.empty() ? "no line " + std::to_string(line)
                                                : "no line that contains " + Quote(contains) + " (case counts)";
    sim.Note("scenario: " + where + ": menu " + Quote(menu->title) + " has " + sought + "; its lines: " +
             (shown.empty() ? "none" : shown));
}

// Removes the simulator's own objects (AI traffic) of the title.
void RemoveAiByTitle(Simulator& sim, const std::string& title)
{
    // Matches the exact title, case counts; every match is removed, but never an object a client
    // created or the user aircraft.
    for (const auto& object : sim.Objects())
        if (object.title == title && object.createdBy.empty() && object.id != sim.UserAircraftId())
            sim.RemoveObject(object.id);
}

// A menu: NUL-separated entries (title, prompt, items) ending with an empty one.
TextSpec ReadMenuText(Attrs& attrs)
{
    // Layout: title\0prompt\0item1\0…itemN\0\0.
    TextSpec text;
    text.type = SIMCONNECT_TEXT_TYPE_MENU;
    const std::string title = attrs.Required("title"), prompt = attrs.Str("prompt"), items = attrs.Required("items");
    // An empty prompt would end the entries early.
    text.block = title + '\0' + (prompt.empty() ? " " : prompt) + '\0';
    size_t start = 0, count = 0;
    for (;;) {
        const size_t bar = items.find('|', start);
        const std::string item = Trim(items.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (!item.empty()) {
            text.block += item + '\0';
            ++count;
        }
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    // Blank pieces are not counted, so items="|" is the same as none.
    if (count == 0 || count > 10) attrs.Problem("needs 1..10 items separated by '|'");
    text.block += '\0';
    text.what = "menu " + Quote(title);
    return text;
}

// type: print or scroll.
TextSpec ReadPrintedText(Attrs& attrs, const std::string& type)
{
    TextSpec text;
    // Any type other than "print" becomes scroll; ReadText passes only "print" or "scroll".
    text.type = type == "print" ? SIMCONNECT_TEXT_TYPE_PRINT_WHITE : SIMCONNECT_TEXT_TYPE_SCROLL_WHITE;
    const std::string line = attrs.Required("text");
    text.block = line + '\0';
    text.what = type + " text " + Quote(line);
    return text;
}

// The jetway's own attributes of a JetwayJob into its record.
void ReadJetwayRecord(Attrs& attrs, JetwayData& record)
{
    // Trimmed and upper-cased, so " n " is accepted; the digits 1..4 stand for the same four types
    // as the letters.
    const std::string type = Upper(Trim(attrs.Str("type", "A")));
    static const std::pair<const char*, uint32_t> types[] = {
        {"A", kJetwayTypeA}, {"N", kJetwayTypeN}, {"T", kJetwayTypeT}, {"H", kJetwayTypeH},
        {"1", kJetwayTypeA}, {"2", kJetwayTypeN}, {"3", kJetwayTypeT}, {"4", kJetwayTypeH}};
    auto known = std::find_if(std::begin(types), std::end(types), [&](const auto& entry) { return type == entry.first; });
    if (known == std::end(types)) attrs.Problem("type must be A, N, T or H: '" + type + "'");
    else record.JetwayType = known->second;
    // Zero period or keyframes is let through on purpose: the module must refuse such a job.
    record.PeriodMs = static_cast<uint32_t>(attrs.Num("periodMs", record.PeriodMs, 0, 600000));
    record.KeyframeCount = static_cast<uint32_t>(attrs.Num("keyframes", record.KeyframeCount, 0, 100000));
    record.RootRotationTime = attrs.Num("rootRotationTime", record.RootRotationTime, 0, kMaxPhaseSeconds);
    record.BridgeExtensionTime = attrs.Num("bridgeExtensionTime", record.BridgeExtensionTime, 0, kMaxPhaseSeconds);
    record.DipTime = attrs.Num("dipTime", record.DipTime, 0, kMaxPhaseSeconds);
    record.HeadRotationTime = attrs.Num("headRotationTime", record.HeadRotationTime, 0, kMaxPhaseSeconds);
    record.HoodTime = attrs.Num("hoodTime", record.HoodTime, 0, kMaxPhaseSeconds);
    // A bad list records a problem and leaves the record's range as it was.
    auto range = [&](const char* name, JetwayRange& out) {
        auto bounds = attrs.List(name, 2, 2);
        if (bounds.size() == 2) out = {bounds[0], bounds[1]};
    };
    range("rootSweep", record.RootSweepRange);
    range("bridgeDip", record.BridgeDipRange);
    range("headSweep", record.HeadSweepRange);
    range("bridgeLength", record.BridgeLengthRange);
    range("legLength", record.LegLengthRange);
    // These fall back to 0 rather than to the record's current value.
    record.RootFloorHeight = attrs.Num("rootFloorHeight", 0);
    record.RootBridgeOffset = attrs.Num("rootBridgeOffset", 0);
    record.LegOffset = attrs.Num("legOffset", 0);
    record.StairLength = attrs.Num("stairLength", 0);
    record.StairOffset = attrs.Num("stairOffset", 0);
    record.WheelRadius = attrs.Num("wheelRadius", 0);
    // Four numbers in this order: latitude, longitude, altitude, heading.
    if (auto placement = attrs.List("placement", 4, 4); placement.size() == 4) {
        record.JetwayLatitude = placement[0];
        record.JetwayLongitude = placement[1];
        record.JetwayAltitude = placement[2];
        record.JetwayHeading = placement[3];
    }
    // 1 to 4 numbers, so at most four PlacementPoints are written; a missing attribute sets the
    // count to 0.
    auto parked = attrs.List("parked", 1, 4);
    record.PlacementPointCount = static_cast<int32_t>(parked.size());
    for (size_t i = 0; i < parked.size(); ++i) record.PlacementPoints[i] = parked[i];
    // Both flags default to false when the attribute is absent.
    record.RetractFirst = attrs.Flag("retractFirst", false);
    record.LevelFirst = attrs.Flag("levelFirst", false);
}

// Refuses the scenario for a fault of one element: (the element, its kind, what is wrong).
using Refuser = std::function<void(const tinyxml2::XMLElement*, const std::string&, const std::string&)>;

// The Part elements of a JetwayJob; their problems go to the job's attributes.
std::vector<PartSpec> ReadParts(const tinyxml2::XMLElement* job, Attrs& attrs, const Refuser& refuse)
{
    // slots tracks the slot numbers already taken, to catch a second part on the same slot.
    std::vector<PartSpec> parts;
    std::set<int> slots;
    for (const auto* xml = job->FirstChildElement(); xml; xml = xml->NextSiblingElement()) {
        // A non-Part child refuses the scenario; the loop goes on, but only the first refusal is
        // kept.
        if (std::string(xml->Name()) != "Part") {
            refuse(xml, xml->Name(), "unknown element in JetwayJob");
            continue;
        }
        Attrs partAttrs(xml);
        PartSpec part;
        part.slot = static_cast<int>(partAttrs.Num("slot", 0, 1, JetwayData::kPartCount));
        part.object = partAttrs.Required("object");
        part.title = partAttrs.Str("title");
        part.link = partAttrs.Str("link", "STATIC");
        // A throwaway object used only to check the link text; SendJob sets the link on the
        // record's own part.
        LinkedSimObject probe;
        if (!probe.SetLinkTypeFromText(part.link)) partAttrs.Problem("unknown link '" + part.link + "'");
        if (auto offset = partAttrs.List("offset", 3, 3); offset.size() == 3) {
            part.x = offset[0];
            part.y = offset[1];
            part.z = offset[2];
        }
        if (!slots.insert(part.slot).second) partAttrs.Problem("slot " + std::to_string(part.slot) + " used twice");
        // An unknown attribute of a Part refuses the scenario. Its problems join the job's,
        // prefixed with its line, so one faulty part skips the whole job.
        if (const std::string refusal = partAttrs.Refusal(); !refusal.empty()) refuse(xml, "Part", refusal);
        for (const std::string& problem : partAttrs.Problems())
            attrs.Problem("Part (line " + std::to_string(xml->GetLineNum()) + "): " + problem);
        parts.push_back(part);
    }
    return parts;
}

// The weather variables of a Weather element: attribute, variable, unit, range.
struct WeatherAttribute {
    const char* attribute;
    const char* variable;
    const char* unit;
    double lo, hi;
};

// The order here is the order in which the weather note lists the values.
const WeatherAttribute kWeatherAttributes[] = {
    {"windDirection", "AMBIENT WIND DIRECTION", "Degrees", 0, 360},
    {"windSpeed", "AMBIENT WIND VELOCITY", "Knots", 0, 400},
    {"visibility", "AMBIENT VISIBILITY", "Meters", 0, 1e6},
    {"precipitation", "AMBIENT PRECIP STATE", "Mask", 0, 255},
    {"temperature", "AMBIENT TEMPERATURE", "Celsius", -100, 100},
    {"pressure", "SEA LEVEL PRESSURE", "Hectopascal", 800, 1200},
};

// The precipitation keywords; other values are masks given as numbers.
std::optional<double> PrecipitationMask(const std::string& text)
{
    // Only for the precipitation attribute: "rain" gives 4; any other text must be a number in
    // 0..255.
    const std::string t = Upper(Trim(text));
    if (t == "NONE") return 2;
    if (t == "RAIN") return 4;
    if (t == "SNOW") return 8;
    return std::nullopt;
}

// A local date and time; zoneOffset is the simulator's TIME ZONE OFFSET: zulu minus local, in minutes.
struct LocalDateTime {
    // The values a first DateTime element leaves out.
    int year = 2026, month = 7, day = 15, hour = 12, minute = 0, zoneOffset = 0;
    int timeOfDay = -1;  // the simulator's TIME OF DAY (0 dawn, 1 day, 2 dusk, 3 night); -1: from the hour
};

bool IsLeapYear(int y)
{
    // Example: 1900 is not a leap year (divisible by 100), 2000 is (divisible by 400).
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int DaysInMonth(int y, int m)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // m must be 1..12; ReadDateTime range-checks the month before calling this.
    return m == 2 && IsLeapYear(y) ? 29 : days[m - 1];
}

int DayOfYear(const LocalDateTime& t)
{
    int day = t.day;
    // Example: day 15 of month 3 in a year that is not a leap year gives 31 + 28 + 15 = 74.
    for (int m = 1; m < t.month; ++m) day += DaysInMonth(t.year, m);
    return day;
}

// 0 = Sunday.
int Weekday(const LocalDateTime& t)
{
    // Days since Sunday, 31 December of year 0 in the proleptic Gregorian calendar.
    const long y = t.year - 1;
    // Whole days before the year plus the day of the year: for year 1, y = 0, so its first day
    // gives days = 1, a Monday.
    const long days = y * 365 + y / 4 - y / 100 + y / 400 + DayOfYear(t);
    return static_cast<int>(days % 7);
}

// Dawn 05:00, day 07:00, dusk 18:00, night 20:00.
int TimeOfDay(const LocalDateTime& t)
{
    if (t.timeOfDay >= 0) return t.timeOfDay;
    // By hour: 5 and 6 dawn, 7 to 17 day, 18 and 19 dusk, 20 to 4 night; hour 19 gives 2.
    if (t.hour < 5 || t.hour >= 20) return 3;
    if (t.hour < 7) return 0;
    return t.hour < 18 ? 1 : 2;
}

// Sets the date and time variables of the user aircraft. weekdayFromOne: the platform counts the days of
// the week 1 (Sunday) to 7; otherwise 0 to 6.
void SetDateTime(Simulator& sim, const LocalDateTime& t, bool weekdayFromOne)
{
    const int local = t.hour * 60 + t.minute;
    // The double modulo wraps negative sums: local 00:30 (30) with offset -60 gives -30, then
    // 1410, which is zulu 23:30.
    const int zulu = ((local + t.zoneOffset) % 1440 + 1440) % 1440;
    const int weekday = Weekday(t) + (weekdayFromOne ? 1 : 0);
    // Each value is set on the user aircraft, so clients read it like any other user-aircraft
    // variable.
    sim.SetNumber(0, "LOCAL YEAR", "Number", t.year);
    sim.SetNumber(0, "LOCAL MONTH OF YEAR", "Number", t.month);
    sim.SetNumber(0, "LOCAL DAY OF MONTH", "Number", t.day);
    sim.SetNumber(0, "LOCAL DAY OF YEAR", "Number", DayOfYear(t));
    sim.SetNumber(0, "LOCAL DAY OF WEEK", "Number", weekday);
    sim.SetNumber(0, "TIME ZONE OFFSET", "Minutes", t.zoneOffset);
    sim.SetNumber(0, "ZULU TIME", "Minutes", zulu);
    sim.SetNumber(0, "TIME OF DAY", "Enum", TimeOfDay(t));
    // TimeOfDay returns 0..3, since timeOfDay is only ever set from the four names or to -1, so
    // the index stays in range.
    static const char* const kTimesOfDay[] = {"dawn", "day", "dusk", "night"};
    char text[160];
    std::snprintf(text, sizeof text,
                  "local date and time %04d-%02d-%02d %02d:%02d (day %d of the year, weekday %d, zulu %02d:%02d, "
                  "offset %d min, %s)",
                  t.year, t.month, t.day, t.hour, t.minute, DayOfYear(t), weekday, zulu / 60, zulu % 60,
                  t.zoneOffset, kTimesOfDay[TimeOfDay(t)]);
    sim.Note(text);
}

}  // namespace

// Everything a loaded scenario holds: the steps read, with a cursor into each sorted list, and the
// clients and AI aircraft that playing creates.
struct Scenario::State {
    Sink warn;
    ScenarioSettings settings;
    // Prefixes every warning and refusal; LoadText leaves it as "scenario".
    std::string file = "scenario";

    struct Action {
        uint64_t at;
        std::function<void(Simulator&)> run;
    };
    // Sorted by at once reading ends; nextAction is the first one not yet run.
    std::vector<Action> actions;
    size_t nextAction = 0;

    // Steps of a client that wait for the ids of the objects they name.
    struct Deferred {
        std::string client;
        // Every key must have an object id before the step runs.
        std::vector<std::string> keys;
        std::string what;
        std::function<void(Simulator&, ScenarioClient&)> run;
    };
    std::vector<Deferred> deferred;

    // Sorted by t; nextPointNoted counts the points already noted.
    std::vector<PathPoint> path;
    size_t nextPointNoted = 0;

    std::vector<ClientHold> holds;
    // Sorted by atMs; TakeHold hands them out in that order.
    size_t nextHold = 0;

    std::map<std::string, ScenarioClient> clients;  // by name
    // The last state given to each AI aircraft, so that an AIState change builds on it.
    std::map<std::string, AiAircraft> ai;           // by key
    std::map<std::string, ObjectId> aiIds;          // by key
    LocalDateTime dateTime;  // of the DateTime element read last: what the next one leaves out
    // The first fault that makes the scenario unplayable, with its file and line; empty: none.
    std::string refusal;

    void Warn(const std::string& text) const
    {
        // Without a sink, warnings go to stderr.
        if (warn) warn(text);
        else std::fprintf(stderr, "simhost: %s\n", text.c_str());
    }

    void Refuse(const tinyxml2::XMLElement* xml, const std::string& kind, const std::string& text)
    {
        // The first refusal wins, written as "file:line: kind: text".
        if (refusal.empty()) refusal = file + ":" + std::to_string(xml->GetLineNum()) + ": " + kind + ": " + text;
    }
    Refuser RefuseFn()
    {
        return [this](const tinyxml2::XMLElement* xml, const std::string& kind, const std::string& text) {
            Refuse(xml, kind, text);
        };
    }

    ScenarioClient* Client(Simulator& sim, const std::string& name, const std::string& what)
    {
        auto it = clients.find(name);
        // A client that failed to connect (null handle) or that received quit counts as absent.
        if (it != clients.end() && it->second.handle && !it->second.quit) return &it->second;
        sim.Note("scenario: " + what + " skipped: no client " + Quote(name));
        return nullptr;
    }

    // Ties in time keep the document's order, because Read sorts with stable_sort.
    void Add(uint64_t at, std::function<void(Simulator&)> run) { actions.push_back({at, std::move(run)}); }

    void Defer(std::string client, std::vector<std::string> keys, std::string what,
               std::function<void(Simulator&, ScenarioClient&)> run)
    {
        deferred.push_back({std::move(client), std::move(keys), std::move(what), std::move(run)});
    }

    bool Read(const tinyxml2::XMLDocument& doc, const std::string& folder, std::string* error);
    void ReadElement(const tinyxml2::XMLElement* xml);
    // One reader per element kind.
    void ReadAircraft(const Element& element);
    void ReadPoint(const Element& element);
    void ReadState(const Element& element);
    void ReadSim(const Element& element);
    void ReadFlight(const Element& element);
    void ReadAI(const Element& element);
    void ReadAIState(const Element& element);
    void ReadAIRemove(const Element& element);
    void ReadMenu(const Element& element);
    void ReadKey(const Element& element);
    void ReadAddonMenu(const Element& element);
    void ReadNamedVariable(const Element& element);
    void ReadRefuse(const Element& element);
    void ReadEnd(const Element& element);
    void ReadWaitClient(const Element& element);
    void ReadClient(const Element& element);
    void ReadObject(const Element& element);
    void ReadRemoveObject(const Element& element);
    void ReadClientEvent(const Element& element);
    void ReadText(const Element& element);
    void ReadJob(const Element& element);
    void ReadWeather(const Element& element);
    void ReadDateTime(const Element& element);
    // An object of a client, in an ApiClient or on its own; nothing (and the problems reported) when it has any.
    // With the element's own attributes given, their problems are left to the caller.
    std::optional<ObjectSpec> ReadObjectSpec(const tinyxml2::XMLElement* xml, Attrs* given = nullptr);

    void OpenClient(Simulator& sim, const std::string& name, const std::vector<std::string>& listen);
    void CreateObject(Simulator& sim, ScenarioClient& c, const ObjectSpec& o);
    void SendJob(Simulator& sim, ScenarioClient& c, const JobSpec& job);
    void RunDeferred(Simulator& sim);
    void FollowPath(Simulator& sim, double t);
    void Receive(Simulator& sim, ScenarioClient& c, const SIMCONNECT_RECV* m, DWORD size);
};

// ---- Reading ----

bool Scenario::State::Read(const tinyxml2::XMLDocument& doc, const std::string& folder, std::string* error)
{
    // Only the first Scenario element is read; other top-level elements are ignored.
    const tinyxml2::XMLElement* root = doc.FirstChildElement("Scenario");
    if (!root) {
        if (error) *error = file + " has no Scenario element";
        return false;
    }
    Attrs a(root);
    // Relative paths are taken from the scenario's folder: "mods/x.dll" with folder "C:/s" gives
    // "C:/s/mods/x.dll"; with no folder the path stays as written.
    auto resolve = [&](const std::string& p) {
        if (p.empty()) return p;
        const std::filesystem::path path(p);
        return path.is_absolute() || folder.empty() ? p : (std::filesystem::path(folder) / path).string();
    };
    settings.platform = a.Str("platform", settings.platform);
    settings.machineRoot = resolve(a.Str("machineRoot"));
    settings.module = resolve(a.Str("module"));
    // frameRate falls back to 30, not to the settings' value; duration 0 means the scenario never
    // ends by time.
    settings.frameRate = a.Num("frameRate", 30, 1, 1000);
    settings.endSeconds = a.Num("duration", 0, 0, kMaxSeconds);
    settings.waitClient = a.Str("waitClient");
    settings.waitTimeoutSeconds = a.Num("waitTimeout", settings.waitTimeoutSeconds, 0, kMaxSeconds);
    settings.creationDelayFrames = static_cast<int>(a.Num("creationDelay", 0, 0, 10000));
    // Set only when given, so the settings' own ground elevation stays otherwise.
    if (a.Has("groundElevation")) settings.groundElevationFeet = a.Num("groundElevation", 0, -2000, 30000);
    // An unknown attribute refuses; other problems of the Scenario element only warn and keep the
    // defaults.
    if (const std::string r = a.Refusal(); !r.empty()) Refuse(root, "Scenario", r);
    for (const std::string& p : a.Problems())
        Warn(file + ":" + std::to_string(root->GetLineNum()) + ": Scenario: " + p + " (default used)");

    // A scenario that names what no simulator knows would play another day than the one written: refused
    // whole, at its first such fault.
    for (const auto* e = root->FirstChildElement(); e && refusal.empty(); e = e->NextSiblingElement()) ReadElement(e);
    if (!refusal.empty()) {
        if (error) *error = refusal;
        return false;
    }
    // Stable sorts: two elements at time 5 run in the order they are written.
    std::stable_sort(actions.begin(), actions.end(), [](const Action& x, const Action& y) { return x.at < y.at; });
    std::stable_sort(path.begin(), path.end(), [](const PathPoint& x, const PathPoint& y) { return x.t < y.t; });
    std::stable_sort(holds.begin(), holds.end(),
                     [](const ClientHold& x, const ClientHold& y) { return x.atMs < y.atMs; });
    return true;
}

void Scenario::State::ReadElement(const tinyxml2::XMLElement* xml)
{
    using ElementReader = void (State::*)(const Element&);
    // One reader per element name; names are matched case-sensitively.
    static const std::map<std::string, ElementReader> readers = {
        {"Aircraft", &State::ReadAircraft},
        {"Point", &State::ReadPoint},
        {"State", &State::ReadState},
        {"Sim", &State::ReadSim},
        {"Flight", &State::ReadFlight},
        {"AI", &State::ReadAI},
        {"AIState", &State::ReadAIState},
        {"AIRemove", &State::ReadAIRemove},
        {"Menu", &State::ReadMenu},
        {"Key", &State::ReadKey},
        {"AddonMenu", &State::ReadAddonMenu},
        {"NamedVariable", &State::ReadNamedVariable},
        {"Refuse", &State::ReadRefuse},
        {"End", &State::ReadEnd},
        {"WaitClient", &State::ReadWaitClient},
        {"ApiClient", &State::ReadClient},
        {"Object", &State::ReadObject},
        {"RemoveObject", &State::ReadRemoveObject},
        {"ClientEvent", &State::ReadClientEvent},
        {"Text", &State::ReadText},
        {"JetwayJob", &State::ReadJob},
        {"Weather", &State::ReadWeather},
        {"DateTime", &State::ReadDateTime},
    };
    const std::string kind = xml->Name();
    Attrs attrs(xml);
    // Read before the reader runs, so every element kind accepts "time", and a bad time is a
    // problem of that element.
    const double seconds = attrs.Time();
    const Element element{xml, attrs, seconds, static_cast<uint64_t>(std::llround(seconds * 1000.0))};
    // Each reader adds its step only when every attribute was read; the problems are reported here.
    auto reader = readers.find(kind);
    // An element with no reader refuses the scenario.
    if (reader == readers.end()) return Refuse(xml, kind, "unknown element");
    (this->*reader->second)(element);
    // Checked after the reader, once every attribute it accepts has been asked for.
    if (const std::string r = attrs.Refusal(); !r.empty()) return Refuse(xml, kind, r);
    // Only ApiClient and JetwayJob read children, so a child anywhere else refuses.
    if (kind != "ApiClient" && kind != "JetwayJob")
        if (const auto* child = xml->FirstChildElement()) return Refuse(child, child->Name(), "unknown element in " + kind);
    // Once the scenario is refused, no more warnings are given.
    if (!refusal.empty()) return;
    for (const std::string& problem : attrs.Problems())
        Warn(file + ":" + std::to_string(xml->GetLineNum()) + ": " + kind + ": " + problem + " (element skipped)");
}

void Scenario::State::ReadAircraft(const Element& element)
{
    Attrs& attrs = element.attrs;
    const std::string title = attrs.Str("title"), airFile = attrs.Str("file");
    const double latitude = attrs.Num("latitude", 0, -90, 90), longitude = attrs.Num("longitude", 0, -180, 180),
                 altitudeFeet = attrs.Num("altitude", 0), headingDegrees = attrs.Num("heading", 0, -360, 360);
    // A bad value skips the whole element, so no half-set aircraft is ever placed.
    if (!attrs.Clean()) return;
    // Captured by value, because the action outlives this reader.
    Add(element.at, [=](Simulator& sim) {
        sim.SetUserPosition(latitude, longitude, altitudeFeet, 0, 0, headingDegrees);
        if (!title.empty()) sim.SetText(0, "TITLE", title);
        sim.Note("user aircraft " + Quote(title) + " at " + Position(latitude, longitude, altitudeFeet, headingDegrees));
        // The aircraft file is loaded after the position and title are set.
        if (!airFile.empty()) sim.LoadAircraft(airFile);
    });
}

void Scenario::State::ReadPoint(const Element& element)
{
    Attrs& attrs = element.attrs;
    const PathPoint point{element.seconds,
                          attrs.Num("latitude", 0, -90, 90),
                          attrs.Num("longitude", 0, -180, 180),
                          attrs.Num("altitude", 0),
                          attrs.Num("heading", 0, -360, 360),
                          attrs.Num("speed", 0, 0, 10000)};
    // Points are not actions: FollowPath interpolates between them on every Step.
    if (attrs.Clean()) path.push_back(point);
}

void Scenario::State::ReadState(const Element& element)
{
    Attrs& attrs = element.attrs;
    const std::string name = attrs.Required("name"), unit = attrs.Str("unit", "Number");
    const double value = attrs.Num("value", 0);
    // An unknown variable refuses the scenario; name is still "" when Required failed, and
    // CheckUserVariable ignores that.
    CheckUserVariable(attrs, name);
    if (!attrs.Clean()) return;
    Add(element.at, [=](Simulator& sim) {
        sim.SetNumber(0, name, unit, value);
        sim.Note("user aircraft: " + name + " = " + Number(value) + " (" + unit + ")");
    });
}

void Scenario::State::ReadSim(const Element& element)
{
    Attrs& attrs = element.attrs;
    const std::string action = attrs.Required("action");
    auto known = std::find_if(std::begin(kSimActions), std::end(kSimActions),
                              [&](const SimAction& entry) { return action == entry.name; });
    // An empty action is already Required's problem, so only a present, unknown name adds one
    // here.
    if (!action.empty() && known == std::end(kSimActions)) attrs.Problem("unknown action '" + action + "'");
    if (attrs.Clean()) Add(element.at, known->run);
}

void Scenario::State::ReadFlight(const Element& element)
{
    const std::string flightFile = element.attrs.Required("file");
    if (element.attrs.Clean()) Add(element.at, [=](Simulator& sim) { sim.LoadFlight(flightFile); });
}

void Scenario::State::ReadAI(const Element& element)
{
    Attrs& attrs = element.attrs;
    AiAircraft aircraft;
    aircraft.title = attrs.Required("title");
    // key defaults to the title; a second AI element with the same key replaces the first in ai
    // and aiIds.
    const std::string key = attrs.Str("key", aircraft.title);
    aircraft.atcId = attrs.Str("atcId");
    aircraft.atcModel = attrs.Str("atcModel");
    // Without a state attribute, the AiAircraft's own default state is kept.
    aircraft.state = attrs.Str("state", aircraft.state);
    aircraft.airport = attrs.Str("airport");
    aircraft.parking = attrs.Str("parking");
    aircraft.latitude = attrs.Num("latitude", 0, -90, 90);
    aircraft.longitude = attrs.Num("longitude", 0, -180, 180);
    aircraft.altitudeFeet = attrs.Num("altitude", 0);
    aircraft.headingDegrees = attrs.Num("heading", 0, -360, 360);
    aircraft.onGround = attrs.Flag("onGround", true);
    CheckAiState(attrs, aircraft.state);
    if (!attrs.Clean()) return;
    // ai and aiIds are filled at play time, so an AIState timed before this AI notes "no AI
    // aircraft".
    Add(element.at, [=, this](Simulator& sim) {
        ai[key] = aircraft;
        aiIds[key] = sim.AddAiAircraft(aircraft);
    });
}

void Scenario::State::ReadAIState(const Element& element)
{
    Attrs& attrs = element.attrs;
    const std::string key = attrs.Required("ai");
    AiChange change;
    change.latitude = attrs.OptionalNum("latitude", -90, 90);
    change.longitude = attrs.OptionalNum("longitude", -180, 180);
    change.altitudeFeet = attrs.OptionalNum("altitude");
    change.headingDegrees = attrs.OptionalNum("heading", -360, 360);
    change.onGround = attrs.OptionalFlag("onGround");
    change.state = attrs.OptionalStr("state");
    change.airport = attrs.OptionalStr("airport");
    change.parking = attrs.OptionalStr("parking");
    CheckAiState(attrs, change.state);
    if (!attrs.Clean()) return;
    Add(element.at, [=, this](Simulator& sim) {
        auto aircraft = ai.find(key);
        if (aircraft == ai.end()) return sim.Note("scenario: AIState skipped: no AI aircraft " + Quote(key));
        change.ApplyTo(aircraft->second);
        // ai and aiIds are always filled together by AI, so the id is here whenever the aircraft
        // is.
        if (!sim.UpdateAiAircraft(aiIds[key], aircraft->second))
            sim.Note("scenario: AIState skipped: AI aircraft " + Quote(key) + " is gone");
    });
}

void Scenario::State::ReadAIRemove(const Element& element)
{
    Attrs& attrs = element.attrs;
    const std::string key = attrs.Str("ai"), title = attrs.Str("title");
    if (key.empty() && title.empty()) attrs.Problem("needs the attribute 'ai' or 'title'");
    if (!attrs.Clean()) return;
    Add(element.at, [=, this](Simulator& sim) {
        // Without a key the removal is by title; when both are given, the key wins.
        if (key.empty()) return RemoveAiByTitle(sim, title);
        auto id = aiIds.find(key);
        if (id == aiIds.end() || !sim.RemoveObject(id->second))
            sim.Note("scenario: AIRemove skipped: no AI aircraft " + Quote(key));
    });
}

void Scenario::State::ReadMenu(const Element& element)
{
    Attrs& attrs = element.attrs;
    // line falls back to 0 when absent, which matches no line; with contains given, line is not
    // used.
    const int line = static_cast<int>(attrs.Num("line", 0, 1, 10));
    const std::string contains = attrs.Str("contains");
    // A 'line' that is there but wrong has said so already: one slip, one message.
    if (!attrs.Has("line") && contains.empty()) attrs.Problem("needs the attribute 'line' or 'contains'");
    // Captured now, so the note made at play time can point at this element.
    const std::string where = file + ":" + std::to_string(element.xml->GetLineNum()) + ": Menu";
    if (attrs.Clean()) Add(element.at, [=](Simulator& sim) { AnswerMenu(sim, line, contains, where); });
}

void Scenario::State::ReadKey(const Element& element)
{
    const std::string key = element.attrs.Required("key");
    // Not one key refuses the scenario rather than skipping the element.
    if (!key.empty() && !IsOneKey(key))
        element.attrs.Refuse("'" + key + "' is not one key (a character, F1..F24 or a named key, after any of "
                                          "Shift+, Ctrl+ and Alt+)");
    if (element.attrs.Clean()) Add(element.at, [=](Simulator& sim) { sim.PressKey(key); });
}

void Scenario::State::ReadAddonMenu(const Element& element)
{
    Attrs& attrs = element.attrs;
    const std::string item = attrs.Required("item"), sub = attrs.Str("sub");
    if (!attrs.Clean()) return;
    Add(element.at, [=](Simulator& sim) {
        // The scenario goes on when the menu item is missing; only a note is made.
        if (!sim.ChooseAddonMenuItem(item, sub))
            sim.Note("scenario: add-on menu " + Quote(item) + (sub.empty() ? "" : " > " + Quote(sub)) + " not found");
    });
}

void Scenario::State::ReadNamedVariable(const Element& element)
{
    Attrs& attrs = element.attrs;
    const std::string name = attrs.Required("name");
    const double value = attrs.Num("value", 0);
    if (!attrs.Clean()) return;
    Add(element.at, [=](Simulator& sim) {
        // The value goes to ModuleHost, not to the user aircraft's variables.
        ModuleHost::SetNamedVariable(name, value);
        sim.Note("named variable " + name + " = " + Number(value));
    });
}

void Scenario::State::ReadRefuse(const Element& element)
{
    const std::string title = element.attrs.Required("title");
    if (!element.attrs.Clean()) return;
    Add(element.at, [=](Simulator& sim) {
        // Only creations made after this step's time fail.
        sim.RefuseTitle(title);
        sim.Note("creations of " + Quote(title) + " will fail");
    });
}

void Scenario::State::ReadEnd(const Element& element)
{
    // End's value is its own time; it overrides the Scenario's duration, and the last End read
    // wins.
    if (!element.attrs.Has("time")) element.attrs.Problem("needs the attribute 'time'");
    if (element.attrs.Clean()) settings.endSeconds = element.seconds;
}

void Scenario::State::ReadWaitClient(const Element& element)
{
    Attrs& attrs = element.attrs;
    ClientHold hold;
    hold.atMs = element.at;
    const std::string name = attrs.Required("name");
    // A trimmed name: " gate " waits for "gate", and "   " is the blank-name problem.
    hold.name = Trim(name);
    // A blank name would be in every client's name.
    if (!name.empty() && hold.name.empty()) attrs.Problem("attribute 'name' is blank");
    // Without a timeout attribute, the hold's own default is kept.
    hold.timeoutSeconds = attrs.Num("timeout", hold.timeoutSeconds, 0, kMaxSeconds);
    if (attrs.Clean()) holds.push_back(hold);
}

void Scenario::State::ReadObject(const Element& element)
{
    const std::string client = element.attrs.Required("client");
    // The element's Attrs is passed in, so ReadElement reports its refusal and problems; client
    // was asked first, so it is a known attribute.
    auto object = ReadObjectSpec(element.xml, &element.attrs);
    if (!element.attrs.Clean() || !object) return;
    Add(element.at, [=, this](Simulator& sim) {
        if (ScenarioClient* c = Client(sim, client, "Object " + Quote(object->key))) CreateObject(sim, *c, *object);
    });
}

void Scenario::State::ReadRemoveObject(const Element& element)
{
    Attrs& attrs = element.attrs;
    const std::string client = attrs.Required("client"), key = attrs.Required("object");
    if (!attrs.Clean()) return;
    // At its time it only queues a deferred step; the removal itself waits until the key has an
    // object id.
    Add(element.at, [=, this](Simulator&) {
        Defer(client, {key}, "RemoveObject " + Quote(key),
              [key](Simulator&, ScenarioClient& c) { c.RemoveObject(key); });
    });
}

void Scenario::State::ReadClientEvent(const Element& element)
{
    Attrs& attrs = element.attrs;
    const std::string client = attrs.Required("client"), name = attrs.Required("name"), object = attrs.Str("object");
    const double data = attrs.Num("data", 0, 0, 4294967295.0);
    if (!attrs.Clean()) return;
    Add(element.at, [=, this](Simulator&) {
        std::vector<std::string> keys;
        // Without an object the event goes to the user aircraft, and the step waits for no key.
        if (!object.empty()) keys.push_back(object);
        Defer(client, keys, "ClientEvent " + Quote(name),
              [=](Simulator&, ScenarioClient& c) { c.SendEvent(name, object, data); });
    });
}

void Scenario::State::ReadWeather(const Element& element)
{
    Attrs& attrs = element.attrs;
    std::vector<std::pair<const WeatherAttribute*, double>> values;
    for (const WeatherAttribute& w : kWeatherAttributes) {
        // Only the attributes given are set; the rest of the weather is left as it is.
        if (!attrs.Has(w.attribute)) continue;
        const auto keyword = w.unit == std::string("Mask") ? PrecipitationMask(attrs.Str(w.attribute)) : std::nullopt;
        // precipitation="snow" gives 8 and precipitation="12" gives 12; the other attributes are
        // plain numbers in their ranges.
        values.emplace_back(&w, keyword ? *keyword : attrs.Num(w.attribute, 0, w.lo, w.hi));
    }
    if (values.empty()) attrs.Problem("needs at least one of windDirection, windSpeed, visibility, precipitation, "
                                      "temperature, pressure");
    if (!attrs.Clean()) return;
    Add(element.at, [=](Simulator& sim) {
        std::string text = "weather:";
        const char* separator = " ";
        for (const auto& [w, value] : values) {
            sim.SetWeather(w->variable, w->unit, value);
            text += separator + std::string(w->variable) + " = " + Number(value) + " (" + w->unit + ")";
            separator = ", ";
        }
        sim.Note(text);
    });
}

void Scenario::State::ReadDateTime(const Element& element)
{
    Attrs& attrs = element.attrs;
    // Starts from the previous DateTime, so a later element may change only the hour.
    LocalDateTime t = dateTime;
    t.year = static_cast<int>(attrs.Num("year", t.year, 1, 9999));
    t.month = static_cast<int>(attrs.Num("month", t.month, 1, 12));
    t.day = static_cast<int>(attrs.Num("day", t.day, 1, 31));
    t.hour = static_cast<int>(attrs.Num("hour", t.hour, 0, 23));
    t.minute = static_cast<int>(attrs.Num("minute", t.minute, 0, 59));
    t.zoneOffset = static_cast<int>(attrs.Num("zoneOffset", t.zoneOffset, -1440, 1440));
    const std::string timeOfDay = Upper(Trim(attrs.Str("timeOfDay")));
    static const char* const kNames[] = {"DAWN", "DAY", "DUSK", "NIGHT"};
    auto named = std::find(std::begin(kNames), std::end(kNames), timeOfDay);
    // timeOfDay is not inherited: when absent it is -1, and TimeOfDay derives it from the hour.
    t.timeOfDay = named == std::end(kNames) ? -1 : static_cast<int>(named - std::begin(kNames));
    if (!timeOfDay.empty() && named == std::end(kNames)) attrs.Problem("timeOfDay must be dawn, day, dusk or night");
    // Checked only after the ranges passed: hour="7.5" gives "hour is not whole", which the int
    // cast would otherwise have hidden.
    if (attrs.Clean())
        for (const char* whole : {"year", "month", "day", "hour", "minute", "zoneOffset"})
            if (auto v = attrs.OptionalNum(whole); v && *v != std::floor(*v))
                attrs.Problem(std::string(whole) + " is not whole");
    // day 31 in month 4 fails, and so does day 29 of month 2 in a year that is not a leap year.
    if (attrs.Clean() && t.day > DaysInMonth(t.year, t.month)) attrs.Problem("no such day in that month");
    if (!attrs.Clean()) return;
    // Updated at read time, so the next DateTime in the document inherits from this one whatever
    // their times.
    dateTime = t;
    Add(element.at, [=, this](Simulator& sim) {
        const std::string& p = settings.platform;
        // Three platform names count the days of the week from 1; every other platform counts from
        // 0.
        SetDateTime(sim, t, p == "P3Dv3" || p == "P3Dv4" || p == "P3Dv5");
    });
}

std::optional<ObjectSpec> Scenario::State::ReadObjectSpec(const tinyxml2::XMLElement* xml, Attrs* given)
{
    // local is used only when no Attrs was given, that is, for an Object inside an ApiClient.
    Attrs local(xml);
    Attrs& attrs = given ? *given : local;
    ObjectSpec object;
    object.title = attrs.Required("title");
    object.key = attrs.Str("key", object.title);
    object.position.Latitude = attrs.Num("latitude", 0, -90, 90);
    object.position.Longitude = attrs.Num("longitude", 0, -180, 180);
    object.position.Altitude = attrs.Num("altitude", 0);
    object.position.Pitch = attrs.Num("pitch", 0, -360, 360);
    object.position.Bank = attrs.Num("bank", 0, -360, 360);
    object.position.Heading = attrs.Num("heading", 0, -360, 360);
    object.position.OnGround = attrs.Flag("onGround", true) ? 1 : 0;
    object.position.Airspeed = 0;
    attrs.Time();  // allowed on a top-level Object
    // Asked so that an Object inside an ApiClient may carry client without it counting as unknown.
    attrs.Str("client");
    // With given Attrs, the caller reports everything.
    if (given) return attrs.Clean() ? std::optional<ObjectSpec>(object) : std::nullopt;
    // A nested Object: an unknown attribute refuses the scenario, while its problems only skip
    // this object with a warning.
    if (const std::string r = attrs.Refusal(); !r.empty()) {
        Refuse(xml, "Object", r);
        return std::nullopt;
    }
    if (attrs.Clean()) return object;
    for (const std::string& problem : attrs.Problems())
        Warn(file + ":" + std::to_string(xml->GetLineNum()) + ": Object: " + problem + " (element skipped)");
    return std::nullopt;
}

void Scenario::State::ReadClient(const Element& element)
{
    const std::string name = element.attrs.Required("name");
    if (!element.attrs.Clean()) return;
    std::vector<std::string> listen;
    std::vector<ObjectSpec> objects;
    for (const auto* child = element.xml->FirstChildElement(); child; child = child->NextSiblingElement()) {
        const std::string kind = child->Name();
        const std::string where = file + ":" + std::to_string(child->GetLineNum()) + ": ";
        if (kind == "Object") {
            // A faulty Object inside the client is dropped; the client and its other objects still
            // open.
            if (auto object = ReadObjectSpec(child)) objects.push_back(*object);
        } else if (kind == "Listen") {
            Attrs listenAttrs(child);
            const std::string eventName = listenAttrs.Str("event");
            // Listen's refusal is checked after its event was asked for, so event is a known
            // attribute.
            if (const std::string r = listenAttrs.Refusal(); !r.empty()) Refuse(child, kind, r);
            else if (!eventName.empty()) listen.push_back(eventName);
            else Warn(where + "Listen: needs the attribute 'event' (element skipped)");
        } else {
            Refuse(child, kind, "unknown element in ApiClient");
        }
    }
    // The client's objects are created straight after it opens, at the same time.
    Add(element.at, [=, this](Simulator& sim) {
        OpenClient(sim, name, listen);
        auto client = clients.find(name);
        // The open failed, so no objects are created.
        if (client == clients.end() || !client->second.handle) return;
        for (const ObjectSpec& object : objects) CreateObject(sim, client->second, object);
    });
}

void Scenario::State::ReadText(const Element& element)
{
    Attrs& attrs = element.attrs;
    const std::string client = attrs.Required("client");
    const std::string type = attrs.Str("type", "print");
    // Shown for 0..3600 s; SimConnect_Text takes the value as float.
    const double seconds = attrs.Num("seconds", 0, 0, kMaxTextSeconds);
    TextSpec text;
    if (type == "menu") text = ReadMenuText(attrs);
    else if (type == "print" || type == "scroll") text = ReadPrintedText(attrs, type);
    else attrs.Problem("type must be print, scroll or menu: '" + type + "'");
    if (!attrs.Clean()) return;
    Add(element.at, [=, this](Simulator& sim) {
        ScenarioClient* c = Client(sim, client, "Text");
        if (c) c->ShowText(text, seconds);
    });
}

void Scenario::State::ReadJob(const Element& element)
{
    Attrs& attrs = element.attrs;
    const std::string client = attrs.Required("client");
    JobSpec job;
    job.jetway = attrs.Required("jetway");
    // 1..kJetwayAreas, default 1.
    job.area = static_cast<DWORD>(attrs.Num("area", 1, 1, kJetwayAreas));
    ReadJetwayRecord(attrs, job.record);
    job.targetRotation = attrs.Num("targetRotation", 0);
    job.targetDip = attrs.Num("targetDip", 0);
    job.targetHead = attrs.Num("targetHead", 0);
    job.targetExtension = attrs.Num("targetExtension", 0);
    job.extensionVia = attrs.Num("extensionVia", 0);
    // A refusal from a Part goes straight to the scenario; problems of parts land in attrs, so one
    // bad part skips the job.
    job.parts = ReadParts(element.xml, attrs, RefuseFn());
    if (!attrs.Clean()) return;

    // The job waits for ids of its jetway and of each part's object.
    std::vector<std::string> keys{job.jetway};
    for (const PartSpec& part : job.parts) keys.push_back(part.object);
    // At its time only a deferred step is queued; SendJob runs once every key has an id.
    Add(element.at, [=, this](Simulator&) {
        Defer(client, keys, "JetwayJob for " + Quote(job.jetway),
              [=, this](Simulator& sim, ScenarioClient& c) { SendJob(sim, c, job); });
    });
}

// ---- Playing ----

void Scenario::State::OpenClient(Simulator& sim, const std::string& name, const std::vector<std::string>& listen)
{
    // A client that received quit keeps its handle, so its name still counts as open here.
    if (clients.count(name) && clients[name].handle) return sim.Note("scenario: client " + Quote(name) + " is already open");
    ScenarioClient& c = clients[name];
    c.name = name;
    // On failure the entry stays with a null handle: steps for it are skipped, and a later
    // ApiClient of the name tries again.
    if (SimConnect_Open(&c.handle, name.c_str(), nullptr, 0, nullptr, 0) != S_OK || !c.handle) {
        c.handle = nullptr;
        Warn("scenario client " + Quote(name) + " could not connect");
        return;
    }
    SimConnect_SetNotificationGroupPriority(c.handle, kClientGroup, SIMCONNECT_GROUP_PRIORITY_HIGHEST);
    // It hears how the jetway jobs it sends go, and whatever else the scenario names.
    for (const char* e : {"VELK.JetwayAction.Start", "VELK.JetwayAction.DataReceived",
                          "VELK.JetwayAction.Intermediate", "VELK.JetwayAction.Done"})
        c.Event(e);
    // Listened events map after the jetway events; a name already mapped keeps its first id.
    for (const std::string& e : listen) c.Event(e);
}

void Scenario::State::CreateObject(Simulator&, ScenarioClient& c, const ObjectSpec& o)
{
    // The request id is entered before the send, so the key counts as pending at once.
    const DWORD request = c.nextRequest++;
    c.requests[request] = o.key;
    c.titles[o.key] = o.title;
    // The old id is dropped, so deferred steps wait for the new object instead of using the one it
    // replaces.
    c.objects.erase(o.key);
    SimConnect_AICreateSimulatedObject(c.handle, o.title.c_str(), o.position, request);
    c.Remember("creation of " + Quote(o.title) + " as " + Quote(o.key));
    DWORD packet = 0;
    // Lets an exception for this packet end the wait on this key.
    if (SimConnect_GetLastSentPacketID(c.handle, &packet) == S_OK) c.creationPackets[packet] = request;
}

void Scenario::State::SendJob(Simulator& sim, ScenarioClient& c, const JobSpec& spec)
{
    JetwayData r = spec.record;
    // RunDeferred runs this only after every key has an id, so these lookups find them.
    r.JetwayObjectId = c.objects[spec.jetway];
    for (const PartSpec& p : spec.parts) {
        // slot is 1..kPartCount, as ReadParts checks, so the index is 0..kPartCount-1.
        LinkedSimObject& part = r.Parts[static_cast<size_t>(p.slot - 1)];
        // Without its own title, a part takes the title its object was created with.
        part.SetSimTitle(p.title.empty() ? c.titles[p.object] : p.title);
        part.SetLinkTypeFromText(p.link);
        part.SetOffset(p.x, p.y, p.z);
        part.SetObjectId(c.objects[p.object]);
    }
    // The parked pose and the legs as the program's solver leaves them in a job.
    JetwayCore core;
    core.SetJetwayData(r);
    core.ComputeParkedPose();
    JetwayData& job = *core.GetJetwayData();
    // The pose ComputeParkedPose left in the record: the starting point of the leg lengths below.
    const JetwayPose now = job.CurrentPose;
    job.TargetRootRotation = spec.targetRotation;
    job.TargetDip = spec.targetDip;
    job.TargetHead = spec.targetHead;
    job.TargetExtension = spec.targetExtension;
    job.ExtensionVia = spec.extensionVia;
    job.TargetLegLength = core.LegLength(spec.targetExtension, spec.targetDip);
    // With retractFirst the leg for the level and dip phases starts from extensionVia, else from
    // the current extension.
    const double start = job.RetractFirst ? spec.extensionVia : now.extension;
    job.LegLengthVia = core.LegLength(spec.extensionVia, now.dip);
    job.LegLengthLevel = core.LegLength(start, 0.0);
    job.LegLengthAfterDip = core.LegLength(start, spec.targetDip);
    job.Moving = true;
    // Encoded after the targets and leg lengths are set, so the bytes carry them.
    const JetwayBytes bytes = EncodeJetwayData(job);

    const std::string area = "VELK.JetwayData.In." + std::to_string(spec.area);
    sim.Note(Quote(c.name) + " sends a jetway job for object " + std::to_string(job.JetwayObjectId) + " through " +
             Quote(area));
    // One definition of the record size at offset 0, written to the area this job names.
    SimConnect_SetClientData(c.handle, c.Area(area), c.Definition(jetway_wire::kRecordSize), 0, 0,
                             static_cast<DWORD>(bytes.size()), const_cast<uint8_t*>(bytes.data()));
    c.Remember("write of " + Quote(area));
    // Object id times ten plus area: object 42 through area 2 sends 422.
    SimConnect_TransmitClientEvent(c.handle, SIMCONNECT_OBJECT_ID_USER, c.Event("VELK.JetwayAction.Start"),
                                   job.JetwayObjectId * 10 + spec.area, SIMCONNECT_GROUP_PRIORITY_HIGHEST,
                                   SIMCONNECT_EVENT_FLAG_GROUPID_IS_PRIORITY);
    c.Remember("event 'VELK.JetwayAction.Start'");
}

void Scenario::State::RunDeferred(Simulator& sim)
{
    // i advances only for a step kept waiting; erasing a step leaves i on the one that follows.
    for (size_t i = 0; i < deferred.size();) {
        Deferred& d = deferred[i];
        auto it = clients.find(d.client);
        ScenarioClient* c = it != clients.end() && it->second.handle && !it->second.quit ? &it->second : nullptr;
        std::string missing;
        bool waiting = false;
        // Without a client, no keys are checked, and the step is noted and dropped below.
        for (const std::string& key : c ? d.keys : std::vector<std::string>{}) {
            if (c->objects.count(key)) continue;
            // A key not yet in objects is fine only while a creation for it is outstanding.
            const bool pending = std::any_of(c->requests.begin(), c->requests.end(),
                                             [&](const auto& r) { return r.second == key; });
            // A failed creation, or an object never asked for, will not come.
            if (!pending) {
                missing = key;
                break;
            }
            waiting = true;
        }
        if (!c) {
            sim.Note("scenario: " + d.what + " skipped: no client " + Quote(d.client));
        } else if (!missing.empty()) {
            sim.Note("scenario: " + d.what + " skipped: no object " + Quote(missing));
        } else if (waiting) {
            ++i;  // the creation is not answered yet
            continue;
        } else {
            // Moved out and erased before it runs, because run may Defer and push_back, which
            // would invalidate d.
            Deferred ready = std::move(d);
            deferred.erase(deferred.begin() + static_cast<long>(i));
            ready.run(sim, *c);
            continue;
        }
        // Skipped steps are dropped, never retried.
        deferred.erase(deferred.begin() + static_cast<long>(i));
    }
}

void Scenario::State::FollowPath(Simulator& sim, double t)
{
    // Before the first point the path does not touch the aircraft, so Aircraft and State steps
    // decide its position.
    if (path.empty() || t < path.front().t) return;
    size_t i = 0;
    while (i + 1 < path.size() && path[i + 1].t <= t) ++i;
    const PathPoint& a = path[i];
    // After the last point b is a, so the aircraft holds that point.
    const PathPoint& b = i + 1 < path.size() ? path[i + 1] : a;
    // Example: a.t = 10, b.t = 20 and t = 12.5 give f = 0.25; two points at the same time give 0.
    const double f = b.t > a.t ? std::clamp((t - a.t) / (b.t - a.t), 0.0, 1.0) : 0.0;
    auto mix = [&](double x, double y) { return x + (y - x) * f; };
    // The shorter way round between two headings.
    double turn = std::fmod(b.heading - a.heading, 360.0);
    if (turn > 180) turn -= 360;
    if (turn < -180) turn += 360;
    // Adding 360 before fmod turns a small negative heading such as -5 into 355.
    double heading = std::fmod(a.heading + turn * f + 360.0, 360.0);
    sim.SetUserPosition(mix(a.lat, b.lat), mix(a.lon, b.lon), mix(a.alt, b.alt), 0, 0, heading);
    sim.SetNumber(0, "GROUND VELOCITY", "Knots", mix(a.speed, b.speed));
    // Each point is noted once, when the time first reaches it; the notes count points from 1.
    while (nextPointNoted < path.size() && path[nextPointNoted].t <= t) {
        const PathPoint& p = path[nextPointNoted++];
        sim.Note("user aircraft at path point " + std::to_string(nextPointNoted) + ": " +
                 Position(p.lat, p.lon, p.alt, p.heading) + ", " + Number(p.speed) + " kt");
    }
}

void Scenario::State::Receive(Simulator& sim, ScenarioClient& c, const SIMCONNECT_RECV* m, DWORD size)
{
    const std::string who = Quote(c.name);
    switch (m->dwID) {
    case SIMCONNECT_RECV_ID_ASSIGNED_OBJECT_ID: {
        // Each message kind is size-checked before the cast, since only the header size was
        // checked before the call.
        if (size < sizeof(SIMCONNECT_RECV_ASSIGNED_OBJECT_ID)) return;
        const auto* a = static_cast<const SIMCONNECT_RECV_ASSIGNED_OBJECT_ID*>(m);
        auto it = c.requests.find(a->dwRequestID);
        if (it == c.requests.end()) return;
        // The key now has an id and is dropped from requests, so it no longer counts as pending.
        c.objects[it->second] = a->dwObjectID;
        sim.Note(who + " got object " + std::to_string(a->dwObjectID) + " for " + Quote(it->second));
        c.requests.erase(it);
        return;
    }
    case SIMCONNECT_RECV_ID_EXCEPTION: {
        if (size < sizeof(SIMCONNECT_RECV_EXCEPTION)) return;
        const auto* x = static_cast<const SIMCONNECT_RECV_EXCEPTION*>(m);
        auto what = c.packets.find(x->dwSendID);
        const std::string text = what == c.packets.end() ? "packet " + std::to_string(x->dwSendID) : what->second;
        sim.Note(who + " got exception " + std::to_string(x->dwException) + " for " + text);
        // A failed creation: the steps waiting for that object give up.
        if (auto p = c.creationPackets.find(x->dwSendID); p != c.creationPackets.end()) c.requests.erase(p->second);
        return;
    }
    case SIMCONNECT_RECV_ID_EVENT: {
        if (size < sizeof(SIMCONNECT_RECV_EVENT)) return;
        const auto* e = static_cast<const SIMCONNECT_RECV_EVENT*>(m);
        // Text results come as events on the text's own id, so they are checked before the mapped
        // events.
        if (auto t = c.texts.find(e->uEventID); t != c.texts.end()) {
            const char* result = TextResultName(e->dwData);
            sim.Note(who + " got " + t->second + ": " +
                     (result ? std::string(result) : "line " + std::to_string(e->dwData + 1) + " chosen"));
            return;
        }
        auto name = c.events.find(e->uEventID);
        sim.Note(who + " received event " +
                 (name == c.events.end() ? std::to_string(e->uEventID) : Quote(name->second)) + " data " +
                 std::to_string(e->dwData));
        return;
    }
    case SIMCONNECT_RECV_ID_QUIT:
        sim.Note(who + " received quit");
        // After quit, Client and RunDeferred treat this client as absent.
        c.quit = true;
        return;
    default: return;
    }
}

// ---- Scenario ----

Scenario::Scenario(Sink warn) : state_(std::make_unique<State>())
{
    // Warnings go to this sink; without one, Warn prints to stderr.
    state_->warn = std::move(warn);
}

Scenario::~Scenario()
{
    // Closes every client that is still open.
    CloseClients();
}

bool Scenario::LoadFile(const std::string& path, std::string* error)
{
    tinyxml2::XMLDocument doc;
    if (doc.LoadFile(path.c_str()) != tinyxml2::XML_SUCCESS) {
        if (error) {
            // The line number is added only when the parser reports one.
            const std::string line = doc.ErrorLineNum() > 0 ? ":" + std::to_string(doc.ErrorLineNum()) : "";
            *error = path + line + ": cannot read scenario: " + doc.ErrorStr();
        }
        return false;
    }
    // Set before Read, so every message carries the path; relative paths in the file resolve
    // against its folder.
    state_->file = path;
    return state_->Read(doc, std::filesystem::path(path).parent_path().string(), error);
}

bool Scenario::LoadText(const std::string& xml, const std::string& folder, std::string* error)
{
    tinyxml2::XMLDocument doc;
    // No file is set here, so messages say "scenario".
    if (doc.Parse(xml.c_str(), xml.size()) != tinyxml2::XML_SUCCESS) {
        if (error) *error = std::string("cannot read scenario: ") + doc.ErrorStr();
        return false;
    }
    return state_->Read(doc, folder, error);
}

ScenarioSettings& Scenario::Settings()
{
    return state_->settings;
}

const ScenarioSettings& Scenario::Settings() const
{
    return state_->settings;
}

void Scenario::Step(Simulator& sim)
{
    State& s = *state_;
    // Simulated time in ms, compared with the actions' at.
    const uint64_t now = sim.NowMs();
    // Every action due by now runs this frame, in sorted order.
    while (s.nextAction < s.actions.size() && s.actions[s.nextAction].at <= now) {
        // Moved out first: a step may add deferred steps but never new actions.
        auto run = s.actions[s.nextAction++].run;
        run(sim);
    }
    // After the actions, so a step they just queued can run this same frame when its ids are
    // already known.
    s.RunDeferred(sim);
    // The path works in seconds.
    s.FollowPath(sim, static_cast<double>(now) / 1000.0);
}

void Scenario::PumpClients(Simulator& sim)
{
    for (auto& [name, c] : state_->clients) {
        // Clients that never connected or were closed have no handle; a client that quit still
        // dispatches.
        if (!c.handle) continue;
        struct Context {
            State* state;
            Simulator* sim;
            ScenarioClient* client;
        } context{state_.get(), &sim, &c};
        SimConnect_CallDispatch(
            c.handle,
            [](SIMCONNECT_RECV* m, DWORD size, void* p) {
                auto* ctx = static_cast<Context*>(p);
                if (m && size >= sizeof(SIMCONNECT_RECV)) ctx->state->Receive(*ctx->sim, *ctx->client, m, size);
            },
            &context);
    }
    // Run after the ids of this pump have arrived, so a waiting step goes out without waiting for
    // the next Step.
    state_->RunDeferred(sim);
}

std::optional<ClientHold> Scenario::TakeHold(uint64_t nowMs)
{
    State& s = *state_;
    // At most one hold per call; the caller asks again for the next one.
    if (s.nextHold >= s.holds.size() || s.holds[s.nextHold].atMs > nowMs) return std::nullopt;
    return s.holds[s.nextHold++];
}

bool Scenario::Ended(uint64_t nowMs) const
{
    const double end = state_->settings.endSeconds;
    // An end time of 0 means the scenario never ends by time.
    return end > 0 && static_cast<double>(nowMs) >= end * 1000.0;
}

void Scenario::CloseClients()
{
    for (auto& [name, c] : state_->clients) {
        // Handles are cleared, so a second call, such as the destructor's, closes nothing twice.
        if (c.handle) SimConnect_Close(c.handle);
        c.handle = nullptr;
    }
}

}  // namespace simulator
