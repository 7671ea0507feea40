// What the dispatch's handlers share: the lookups of the program's objects and jetways, the settings and
// states they test, and the choice of the nearest stand or airport. Main thread only.
#pragma once

#include <log4cpp/Priority.hh>

#include <atomic>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

class Jetway;
class SimObject;
class SimObjectModel;
class StandData;
class UserAircraft;

namespace program {

// Metres within which a stand or an airport counts as near the aircraft.
constexpr double kStandSearchMetres = 5000.0;

bool IsDebugMode();
bool IsSimPaused();
// The simulation's paused flag, for timers and animations; null without the simulation status.
const std::atomic<bool>* PausedFlag();
// Metres: proximity, radio click and the trigger-object menu.
double TriggerRange();

// The user aircraft as its last answer placed it; null without the active list.
UserAircraft* User();
// The active-list object with that simulator id; null for id 0 or none.
SimObject* FindActiveObject(uint32_t id);
// The jetway object of an id: the active list's, else one the jetway handler knows; null for id 0.
SimObject* FindJetwayObject(uint32_t id);
// The jetway of the object's current model; null without one.
Jetway* CurrentJetway(SimObject& object);
// The jetway whose sound plays: model 0's of an object with several models, else the current model's.
Jetway* SoundJetway(SimObject& object);
// Writes the jetway's rest pose, computed at the object's placement, to the object in the simulator.
void WriteRestPose(SimObject& object, Jetway& jetway);
// A jetway whose job was stopped stands at rest: undocked, whichever way it was going, and still.
void StopAtRest(SimObject& object, Jetway& jetway);
// A moving jetway is stopped at the module (under the id its record names, else id).
void AbortIfMoving(const Jetway& jetway, uint32_t id);
// The AI aircraft's door that the jetway is assigned to is given back, when the aircraft at the jetway's
// stand is still monitored; true when it was.
bool ReleaseOccupantDoor(const SimObject& jetway, uint32_t id);
// The jetway leaves every AI job list, the tracked jobs and the jobs sent and not yet acknowledged.
void DropFromAiJobs(uint32_t id);

// A line that a peer can cause at will: a message of the simulator, an API request or an event of
// another client, written on "VELK.FSLOOP" through the peer limiter (Flags().peerLines). Within a window
// of RepeatLimiter::kWindowMs the first of identical lines is written as it is and its repeats are
// counted; when the window closes, "<line> ... repeated N more times" gives their count. A window holds
// RepeatLimiter::kPeerRoom different lines; those beyond are counted and one line says how many were left
// out. A peer that sends nothing but faulty or random messages so writes at most that many lines and
// their counts per window.
void PeerLine(log4cpp::Priority::Value priority, const std::string& line);
// The same with a printf format; a line longer than the 1024-byte format buffer is cut.
void PeerLog(log4cpp::Priority::Value priority, const char* format, ...) __attribute__((format(printf, 2, 3)));
// An ERROR line caused by a message of the simulator.
void SimulatorError(const std::string& line);
// A failure of the program's own objects, files or settings, on "VELK.FSLOOP" through the limiter of its
// own lines (Flags().ownLines): always written the first time in a window, whatever peers sent; only
// its repeats within the window are counted.
void OwnLine(log4cpp::Priority::Value priority, const std::string& line);
// Closes the limiters' windows and writes what they counted: those that have ended by now (the
// once-a-second tick, the dispatch loop), or all at once (shutdown, before "Cleaning up Memory...").
void CloseLogWindows(bool atOnce);

// The private event that ends an injection pass (all creations answered, the probes included).
void SendCreationFinished();

// The lines below tell a user who placed a stand why a docking that started by itself (the user aircraft
// parked, an AI aircraft shut down) or from "Auto-Dock Jetways" moved nothing. Each is written once per
// load: its key is kept in Flags().unservedDockings, which "Reload All!" empties (ForgetDockingLines).

// A docking that pairs none of an aircraft's doors with a jetway of its stand starts nothing: one INFO line
// (tag, then the text) says why, once per aircraft (with its doors) and stand.
void SayNoJetwayServes(const std::string& tag, const std::string& aircraft, const std::vector<std::string>& doors,
                       const StandData& stand, const std::vector<int32_t>& multiIndices);
// A jetway paired with a door that did not take it: one INFO line (tag, then the text) names the jetway, its
// stand and the door, once per aircraft, stand, jetway and door, and why. model: the model whose jetway was
// to move; mask: the solver's IKFailure bits, 0 when it was not asked. With reach bits in the mask the jetway
// "cannot reach" the door and the line names the limits it met; otherwise the line gives the reason that
// kept it from trying (JetwayRefusal, then the inputs the solver could not use); with neither, nothing is
// written (the line of the fault said it already).
void SayDockingRefused(const std::string& tag, const std::string& aircraft, const SimObject& object,
                       const SimObjectModel* model, const std::string& door, uint32_t mask);
// An AI aircraft parked on the stand where the user aircraft is served by the stand's jetways gets none of
// them for now: one INFO line (tag, then the text) says so, once per aircraft and stand.
void SayAiDockingPutOff(const std::string& tag, const std::string& aircraft, const StandData& stand);
// What keeps the model's jetway from being asked for any door, in words ("its model is not in SimObjects",
// "its model '...' has no 'jetway.cfg'", ...); empty when nothing does.
std::string JetwayRefusal(const SimObjectModel* model);
// Empties the keys of the lines above: the next load says them again.
void ForgetDockingLines();

// ICAO, gate name, parking number, custom designator and custom number of a stand, joined by ":".
std::string StandKey(const StandData& stand);

// Distances recorded under keys (stands, airports): a new key keeps its distance, a known key takes the
// mean of its value and the new distance.
class NearestByKey {
public:
    void Record(const std::string& key, double distance);
    // The key with the smallest value below limit, the first in key order on equal values.
    std::optional<std::string> Nearest(double limit) const;

private:
    std::map<std::string, double> values_;
};

}  // namespace program
