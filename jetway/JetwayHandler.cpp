/*
 * Keeps the jetway bookkeeping of the main program: running jobs keyed by object id, stored copies
 * of announced jetways with their own stand index, a stand list of placed jetway objects keyed by
 * "ICAO:GATE" and parking number, and FIFO door and report queues. A stand query reads the stand
 * list, or falls back to a geometric search of the active object list. That search saves each
 * candidate's distance and bearing as its sort values, and later distance sorts reuse them. Door
 * matching and the path-crossing test build on the stand info, whose slots are ordered by
 * MultiIndex. ForgetJob and the resets are where a job's entries leave every container at once.
 */
#include "jetway/JetwayHandler.h"

#include "aircraft/ExitData.h"
#include "aircraft/UserAircraft.h"
#include "foundation/Units.h"
#include "objects/Jetway.h"
#include "objects/SimObjectList.h"

#include <algorithm>
#include <limits>
#include <cctype>
#include <cmath>
#include <cstring>

namespace {

// The number of jetways a stand answer reports (its entries stop at four).
uint32_t CountOf(std::size_t jetways)
{
    // Clamps rather than truncates: a size beyond the uint32_t range reports that maximum instead
    // of wrapping.
    return static_cast<uint32_t>(std::min<std::size_t>(jetways, std::numeric_limits<uint32_t>::max()));
}

constexpr double kTwoPi = 2.0 * units::kPi;
// Ahead-left of the aircraft: relative bearings strictly between 240 and 359.5 degrees.
constexpr double kBearingLow = 4.1887902047863905;
constexpr double kBearingHigh = 6.274458660919614;
// Beyond 349 degrees a jetway must also face the aircraft.
constexpr double kFacingBearing = 6.09119908946021;
constexpr double kFacingBelow = 0.08726646259971647;  // 5 degrees
constexpr double kFacingAbove = units::kPi / 2.0;      // 90 degrees

// Maps any angle into [0, 2π): fmod keeps the dividend's sign, so a negative remainder is lifted
// by one turn, e.g. -1.0 gives 2π - 1, about 5.283.
double Wrap(double x)
{
    double r = std::fmod(x, kTwoPi);
    if (r < 0.0) r += kTwoPi;
    return r;
}

// The jetway an object's geometry comes from: model 1 when the object has several models (model 0 is
// the static one), else the current model.
const Jetway* JetwayOf(const SimObject& object)
{
    const SimObjectModel* model = object.HasMultipleModels() ? object.GetModel(1) : object.GetCurrentModel();
    return model ? model->GetJetway() : nullptr;
}

// A chosen slot: the jetway's type, its record's double at 5056 and its state. A jetway without a record
// to read is answered at rest and undocked.
void DescribeSlot(const SimObject& object, uint32_t slot, StandJetwayStatus& status)
{
    // Set first so that a slot whose object has no jetway still answers undocked rather than 0;
    // its type and floor height keep the zeros the caller reset them to.
    status.states[slot] = StandJetwayStatus::kStateUndocked;
    const Jetway* jetway = JetwayOf(object);
    if (!jetway) return;
    const JetwayData& record = jetway->GetRecord();
    status.types[slot] = record.JetwayType;
    status.rootFloorHeights[slot] = record.RootFloorHeight;
    // Moving while docked is the undocking state and moving while undocked the docking state,
    // matching the constants' own notes.
    if (record.Moving)
        status.states[slot] = record.Docked ? StandJetwayStatus::kStateMovingDocked : StandJetwayStatus::kStateMovingUndocked;
    else
        status.states[slot] = record.Docked ? StandJetwayStatus::kStateDocked : StandJetwayStatus::kStateUndocked;
}

// Every slot past the chosen jetways answers empty.
void MarkEmptySlots(uint32_t chosen, StandJetwayStatus& status)
{
    // Starts at the number of filled entries, e.g. one chosen jetway leaves slots 1 to 3 empty;
    // starting at 0 blanks all four.
    for (uint32_t i = chosen; i < StandJetwayInfo::kSlots; ++i) status.states[i] = StandJetwayStatus::kStateEmpty;
}

void CopyName(char (&field)[StandJetwayInfo::kNameSize], const std::string& name)
{
    // Leaves room for the terminator: a 70-character name keeps its first 63 characters, and an
    // empty name gives just the terminator.
    const std::size_t n = std::min(name.size(), sizeof field - 1);
    std::memcpy(field, name.data(), n);
    field[n] = '\0';
}

void SortByMultiIndex(std::vector<SimObject*>& list)
{
    // Stable, so jetways with equal MultiIndex keep their stand-list order.
    std::stable_sort(list.begin(), list.end(),
                     [](const SimObject* a, const SimObject* b) { return a->GetMultiIndex() < b->GetMultiIndex(); });
}

void SortByDistance(std::vector<SimObject*>& list)
{
    // Sort value 1 is the distance saved by the last QueryStandJetways or FindJetwaysNear; an
    // object not measured since sorts by the value it still holds.
    std::stable_sort(list.begin(), list.end(),
                     [](const SimObject* a, const SimObject* b) { return a->GetSortValue1() < b->GetSortValue1(); });
}

uint32_t StandNumber(const StandData& stand)
{
    const int32_t n = stand.GetParkingNumber();
    // A negative parking number gives its magnitude, e.g. -7 gives 7; negating in unsigned
    // arithmetic keeps INT32_MIN defined, giving 2147483648.
    return n < 0 ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n);
}

template <typename T>
bool EraseFirst(std::vector<T>& list, const T& value)
{
    // Only the first match goes, so later duplicates stay; the result tells whether anything was
    // erased.
    const auto it = std::find(list.begin(), list.end(), value);
    if (it == list.end()) return false;
    list.erase(it);
    return true;
}

}  // namespace

// ---- Jobs -----------------------------------------------------------------------------------------

void JetwayHandler::RegisterJetway(Jetway& jetway)
{
    const uint32_t id = jetway.GetRecord().JetwayObjectId;
    // Id 0 names no object and is never a key of the job map.
    if (id == 0) return;
    jobs_[id] = &jetway;
    // A new job clears any end mark left by the previous one, so TakeEndedJob no longer reports
    // it, and the start waits for acknowledgement again.
    endedJobs_.erase(id);
    unacknowledged_.insert(id);
}

void JetwayHandler::UnregisterJetway(uint32_t id)
{
    jobs_.erase(id);
    // Only the first queued occurrence goes; pending doors, moving ids and awaited reports are
    // left to ForgetJob.
    EraseFirst(queued_, id);
}

bool JetwayHandler::IsRegistered(uint32_t id) const { return id != 0 && jobs_.count(id) != 0; }

bool JetwayHandler::AddActive(uint32_t id)
{
    if (id == 0) return false;
    // insert's second is false for a duplicate, so re-adding an active id returns false.
    return active_.insert(id).second;
}

// A set holds an id once, so the result is 0 or 1.
uint32_t JetwayHandler::EraseActive(uint32_t id) { return static_cast<uint32_t>(active_.erase(id)); }

bool JetwayHandler::IsActive(uint32_t id) const { return id != 0 && active_.count(id) != 0; }

// ---- External jetways -----------------------------------------------------------------------------

bool JetwayHandler::AddExternalJetway(const SimObject& object)
{
    const uint32_t id = object.GetObjectId();
    if (id == 0) return false;
    // emplace leaves an existing copy untouched, yet the stand index below is still updated from
    // the object now given.
    const bool added = external_.emplace(id, object).second;

    const StandData& stand = object.GetStandData();
    if (stand.GetGateName() != "NONE") {
        std::vector<uint32_t>& ids = externalStands_[stand.GetStandKey()][StandNumber(stand)];
        // A repeated announcement must not count the jetway twice at its stand.
        if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
    }
    return added;
}

uint32_t JetwayHandler::RemoveExternalJetway(uint32_t id)
{
    if (id == 0) return 0;
    // The whole index is scanned even when the store never held the id, pruning number lists and
    // stand keys that end up empty so no key lists zero jetways.
    for (auto key = externalStands_.begin(); key != externalStands_.end();) {
        for (auto number = key->second.begin(); number != key->second.end();) {
            std::erase(number->second, id);
            number = number->second.empty() ? key->second.erase(number) : std::next(number);
        }
        key = key->second.empty() ? externalStands_.erase(key) : std::next(key);
    }
    const auto it = external_.find(id);
    // Returns 0 for an unknown id, after the index was cleaned anyway.
    if (it == external_.end()) return 0;
    // A job of this jetway must not outlive the object that owns it: drop it from the job map and end
    // its motion and sound before the object goes.
    SimObject& object = it->second;
    // Every model is checked, since a job may have been registered with the jetway of any of them.
    for (int32_t m = 0; m < object.GetModelCount(); ++m) {
        const Jetway* jetway = object.GetModel(m)->GetJetway();
        // Matches by pointer, so a job whose jetway belongs to this model leaves the map whatever
        // id it was registered under.
        std::erase_if(jobs_, [jetway](const auto& job) { return job.second == jetway; });
    }
    object.StopActivity();
    // Erasing the entry destroys the stored copy; a pointer obtained from FindJetway for it must
    // not be used afterwards.
    external_.erase(it);
    return 1;
}

SimObject* JetwayHandler::FindJetway(uint32_t id)
{
    if (id == 0) return nullptr;
    const auto it = external_.find(id);
    // A std::map node keeps its address, so the pointer stays valid until this id is removed.
    return it == external_.end() ? nullptr : &it->second;
}

std::vector<uint32_t> JetwayHandler::ListExternalJetwayIds() const
{
    std::vector<uint32_t> ids;
    ids.reserve(external_.size());
    // Ids come out ascending, in map order.
    for (const auto& entry : external_) ids.push_back(entry.first);
    return ids;
}

// ---- Stand list -----------------------------------------------------------------------------------

std::string JetwayHandler::LookupKey(const std::string& icao, const std::string& gate)
{
    std::string key = icao + ":";
    // Example: "EGLL" and "a 12" give "EGLL:A_12"; the ICAO part is used as given.
    for (char c : gate) {
        if (c == ' ') c = '_';
        key += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return key;
}

const std::vector<SimObject*>* JetwayHandler::FindStand(const std::string& icao, const std::string& gate,
                                                        uint32_t number) const
{
    const auto key = stands_.find(LookupKey(icao, gate));
    if (key == stands_.end()) return nullptr;
    const auto entry = key->second.find(number);
    // The pointer refers into stands_ and is valid only until the stand list is changed or
    // cleared.
    return entry == key->second.end() ? nullptr : &entry->second;
}

void JetwayHandler::AddStandJetway(SimObject* object)
{
    // A null object, one without an id, or one at gate "NONE" is not entered.
    if (!object || object->GetObjectId() == 0) return;
    const StandData& stand = object->GetStandData();
    if (stand.GetGateName() == "NONE") return;

    std::vector<SimObject*>& list = stands_[stand.GetStandKey()][StandNumber(stand)];
    const std::string name = object->GetNameSuffix();
    // Searched from the back, so with duplicates the latest entry of that name is replaced in
    // place and the order is kept; a new name is appended.
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        if ((*it)->GetNameSuffix() == name) {
            *it = object;
            return;
        }
    }
    list.push_back(object);
}

StandJetwayInfo JetwayHandler::GetStandJetwayInfo(const std::string& icao, const std::string& gate,
                                                  uint32_t number) const
{
    StandJetwayInfo info;
    const std::vector<SimObject*>* found = FindStand(icao, gate, number);
    if (!found) return info;
    // Sorted as a copy, so the stored order, which QueryStandJetways reports, is not changed.
    std::vector<SimObject*> list = *found;
    SortByMultiIndex(list);
    // count keeps the full number even beyond four; only Entries() slots are filled.
    info.count = CountOf(list.size());
    for (uint32_t i = 0; i < info.Entries(); ++i) {
        info.objectIds[i] = list[i]->GetObjectId();
        info.multiIndices[i] = list[i]->GetMultiIndex();
    }
    return info;
}

std::vector<SimObject*> JetwayHandler::GetStandJetways(const std::string& icao, const std::string& gate,
                                                       uint32_t number, bool byMultiIndex) const
{
    const std::vector<SimObject*>* found = FindStand(icao, gate, number);
    if (!found) return {};
    // The stored list is copied before sorting and keeps its order.
    std::vector<SimObject*> list = *found;
    if (byMultiIndex) SortByMultiIndex(list);
    else SortByDistance(list);
    return list;
}

void JetwayHandler::ListAirportStands(const std::string& icao, StandListEntry* entries, uint32_t capacity,
                                      uint32_t* count) const
{
    // count is zeroed first so a caller passing null entries still reads 0.
    if (count) *count = 0;
    if (!entries || !count) return;
    const uint32_t limit = std::min(capacity, kMaxStandEntries);
    const std::string prefix = icao + ":";
    uint32_t written = 0;
    // Keys are ordered strings, so all keys of one airport lie together from lower_bound of
    // "ICAO:"; the loop ends at the first key without that prefix.
    for (auto key = stands_.lower_bound(prefix); key != stands_.end() && key->first.starts_with(prefix); ++key) {
        const uint32_t category = static_cast<uint32_t>(ParseStandCategory(key->first.substr(prefix.size())));
        for (const auto& [number, jetways] : key->second) {
            // Checked before each write, so the listing stops once limit entries are out, e.g. a
            // capacity of 1000 still yields at most 512.
            if (written >= limit) {
                *count = written;
                return;
            }
            // jetwayCount is the full list size, not capped at the four slots.
            entries[written++] = StandListEntry{category, number, static_cast<uint32_t>(jetways.size())};
        }
    }
    *count = written;
}

void JetwayHandler::QueryStandJetways(const std::string& icao, const std::string& gate, uint32_t number,
                                      double latitude, double longitude, double headingDeg, SimObjectList& active,
                                      StandJetwayInfo& info, StandJetwayStatus& status) const
{
    // Degrees to radians for the bearing and facing calculations, e.g. 90 gives π/2.
    const double headingRad = headingDeg * units::kPi / 180.0;
    // Both records are reset first, so every early return answers count 0 with zeroed fields.
    info = StandJetwayInfo{};
    status = StandJetwayStatus{};

    const std::vector<SimObject*>* found = FindStand(icao, gate, number);
    // A jetway whose object the simulator is creating (anew, its model switched) has an id that names nothing
    // a moment later, or none: the stand is answered as one not yet placed, to be asked again. A jetway with
    // no object and none on its way (refused, or removed) is answered with id 0.
    if (found && std::any_of(found->begin(), found->end(), [](const SimObject* object) {
            return object->IsCreatePending() || object->IsRecreatePending();
        })) {
        MarkEmptySlots(0, status);
        return;
    }
    if (found) {
        info.count = CountOf(found->size());
        // Slots follow the stored list order, not distance; each object is measured by
        // great-circle distance, and its distance and bearing are saved as sort values for a later
        // GetStandJetways by distance.
        for (uint32_t i = 0; i < info.Entries(); ++i) {
            SimObject& object = *(*found)[i];
            const double d =
                geoMath_.HaversineDistance(latitude, longitude, object.GetLatitude(), object.GetLongitude());
            const double b =
                geoMath_.RelativeBearing(latitude, longitude, headingRad, object.GetLatitude(), object.GetLongitude());
            object.SetSortValue1(d);
            object.SetSortValue2(b);
            info.objectIds[i] = object.GetObjectId();
            info.multiIndices[i] = object.GetMultiIndex();
            info.distances[i] = d;
            info.bearings[i] = b;
            CopyName(info.names[i], object.GetNameSuffix());
            DescribeSlot(object, i, status);
        }
        MarkEmptySlots(info.Entries(), status);
        return;
    }

    // Unknown stand: the geometric search, sorted nearest first, has already set each object's
    // sort values, which are read back below.
    const std::vector<SimObject*> nearby = FindJetwaysNear(active, latitude, longitude, headingRad, false);
    info.count = CountOf(nearby.size());
    for (uint32_t i = 0; i < info.Entries(); ++i) {
        const SimObject& object = *nearby[i];
        info.objectIds[i] = object.GetObjectId();
        info.multiIndices[i] = object.GetMultiIndex();
        info.distances[i] = object.GetSortValue1();
        info.bearings[i] = object.GetSortValue2();
        CopyName(info.names[i], object.GetNameSuffix());
        DescribeSlot(object, i, status);
    }
    MarkEmptySlots(info.Entries(), status);
}

std::vector<SimObject*> JetwayHandler::FindJetwaysNear(SimObjectList& active, double latitude, double longitude,
                                                       double headingRad, bool byMultiIndex) const
{
    std::vector<SimObject*> found;
    for (const CandidateRecord& record : active.GetNearbyCandidates()) {
        // A record without indices names no object; only the first index of each record is looked
        // at.
        if (record.indices.empty()) continue;
        SimObject* object = active.At(record.indices.front());
        if (!object || !object->HasObjectFeature(3) || !object->IsInSimulation()) continue;

        // A flat-earth distance here, whereas a known stand is measured with the haversine
        // formula.
        const double d = geoMath_.FlatEarthDistance(latitude, longitude, object->GetLatitude(), object->GetLongitude());
        // Written as a negated test so that a NaN distance is skipped too.
        if (!(d <= kNearRadius)) continue;
        const double b =
            geoMath_.RelativeBearing(latitude, longitude, headingRad, object->GetLatitude(), object->GetLongitude());
        // Both bounds are strict and NaN fails as well, e.g. a bearing of exactly 240 degrees is
        // excluded.
        if (!(b > kBearingLow && b < kBearingHigh)) continue;

        const Jetway* jetway = JetwayOf(*object);
        if (!jetway || jetway->IsMoving()) continue;

        if (b > kFacingBearing) {
            // h is the direction the jetway faces: the object's heading less the root rotation it
            // was last parked at.
            double h = Wrap(object->GetHeadingRad() - jetway->GetSavedPose().rootRotation);
            const double lo = Wrap(headingRad - kFacingBelow);
            double hi = Wrap(headingRad + kFacingAbove);
            // When the window crosses 0 the wrapped upper bound falls below the lower; lifting hi,
            // and h when below lo, by one turn makes it continuous. Example: heading 300 degrees
            // gives lo 295 and hi 30, lifted to 390; an h of 10 becomes 370 and passes.
            if (hi < lo) {
                hi += kTwoPi;
                if (h < lo) h += kTwoPi;
            }
            if (!(lo < h && h < hi)) continue;
        }

        // Only objects that pass every test get new sort values; the others keep their old ones.
        object->SetSortValue1(d);
        object->SetSortValue2(b);
        // Groups may name the same object twice; it is one candidate.
        if (std::find(found.begin(), found.end(), object) == found.end()) found.push_back(object);
    }
    if (byMultiIndex) SortByMultiIndex(found);
    else SortByDistance(found);
    return found;
}

// ---- Doors ----------------------------------------------------------------------------------------

int32_t JetwayHandler::DoorNumber(const std::string& doorName) { return ExitData::GetDoorNumber(doorName); }

std::map<uint32_t, std::string> JetwayHandler::MatchDoorsToStandJetways(const StandData& stand,
                                                                        const UserAircraft& aircraft,
                                                                        uint32_t* firstJetway) const
{
    std::map<uint32_t, std::string> result;
    // Zeroed first so that every early return leaves it 0.
    if (firstJetway) *firstJetway = 0;
    if (!stand.IsSet()) return result;

    const StandJetwayInfo info = GetStandJetwayInfo(stand.GetAirportIcao(), stand.GetGateName(), StandNumber(stand));
    // Filled before the exit check, so the stand's first jetway by MultiIndex is reported even for
    // an aircraft without exits.
    if (info.count > 1 && firstJetway) *firstJetway = info.objectIds[0];
    if (info.count == 0 || !aircraft.HasExits()) return result;

    const ExitList exits = SortExitsForDocking(aircraft.GetExits());
    // With one jetway, the first exit in docking order whose door number is 2 takes it; if none
    // has, the name "1L" is assigned whether or not the aircraft lists that exit.
    if (info.count == 1) {
        for (const auto& [name, exit] : exits) {
            if (DoorNumber(name) == 2) {
                result[info.objectIds[0]] = name;
                return result;
            }
        }
        result[info.objectIds[0]] = "1L";
        return result;
    }

    for (const auto& [name, exit] : exits) {
        // An aircraft with a single exit is treated as having door 2 whatever its name.
        const int32_t n = exits.size() == 1 ? 2 : DoorNumber(name);
        for (uint32_t i = 0; i < info.Entries(); ++i) {
            // Each exit takes the first of up to four slots whose MultiIndex equals its door
            // number; upper-deck door 1 (11) also takes MultiIndex 3. An unmatched exit gets no
            // jetway, and a later exit on the same jetway overwrites the earlier name.
            if (info.multiIndices[i] == n || (n == 11 && info.multiIndices[i] == 3)) {
                result[info.objectIds[i]] = name;
                break;
            }
        }
    }
    return result;
}

std::vector<uint32_t> JetwayHandler::ListDoorJetways(const StandData& stand, const UserAircraft& aircraft) const
{
    std::vector<uint32_t> ids;
    if (!stand.IsSet() || !aircraft.HasExits()) return ids;
    for (const auto& [name, exit] : SortExitsForUndocking(aircraft.GetExits())) {
        // -1 is "no jetway"; 0 and other negative values identify no object either.
        if (exit.GetJetwayId() > 0) ids.push_back(static_cast<uint32_t>(exit.GetJetwayId()));
    }
    return ids;
}

bool JetwayHandler::StandJetwaysCross(const StandData& stand, SimObjectList& active) const
{
    if (!stand.IsSet()) return false;
    const StandJetwayInfo info = GetStandJetwayInfo(stand.GetAirportIcao(), stand.GetGateName(), StandNumber(stand));
    // The pair is the stand's first two jetways by MultiIndex; a zero id leaves no pair to test.
    if (info.count < 2 || info.objectIds[0] == 0 || info.objectIds[1] == 0) return false;
    // A null result from FindByObjectId makes JetwayPathsCross answer false.
    return JetwayPathsCross(active.FindByObjectId(info.objectIds[0]), active.FindByObjectId(info.objectIds[1]));
}

bool JetwayHandler::JetwayPathsCross(const SimObject* a, const SimObject* b) const
{
    // A jetway does not cross itself: an aircraft's primary jetway can be the one at its door.
    if (!a || !b || a == b) return false;
    const Jetway* jetwayA = JetwayOf(*a);
    const Jetway* jetwayB = JetwayOf(*b);
    if (!jetwayA || !jetwayB) return false;
    const JetwayData& recordA = jetwayA->GetRecord();
    const JetwayData& recordB = jetwayB->GetRecord();

    // a stays where it was last parked; b is taken where its job will bring it.
    const double headingA =
        GeoMath::RadToDeg(std::fmod(std::fmod(a->GetHeadingRad() + units::kPi, kTwoPi) - recordA.SavedPose.rootRotation,
                                    kTwoPi));
    // Each heading is the object's heading turned half a turn, less a root rotation, reduced by
    // fmod and given in degrees.
    const double headingB =
        GeoMath::RadToDeg(std::fmod(std::fmod(b->GetHeadingRad() + units::kPi, kTwoPi) - recordB.TargetRootRotation,
                                    kTwoPi));
    // A jetway's reach is its extension plus the offset from its root to the bridge.
    const double reachA = recordA.SavedPose.extension + recordA.RootBridgeOffset;
    const double reachB = recordB.TargetExtension + recordB.RootBridgeOffset;
    // Half the hood width widened by 20%, e.g. a 3 m hood gives 1.8 m.
    const double halfA = recordA.HoodWidth * 0.5 * 1.2;
    const double halfB = recordB.HoodWidth * 0.5 * 1.2;

    struct Point {
        double lat = 0;
        double lon = 0;
    };
    // Each path is a segment of length 2 × reach: from the object stepped back by reach along the
    // heading, shifted abeam by side, then 2 × reach forward. a and b are shifted with opposite
    // signs.
    const auto segment = [](const SimObject& object, double heading, double reach, double side, Point& p1, Point& p2) {
        Point q;
        GeoMath::OffsetLatLon(object.GetLatitude(), object.GetLongitude(), heading, -reach, q.lat, q.lon);
        GeoMath::OffsetLatLonAbeam(q.lat, q.lon, heading, side, p1.lat, p1.lon);
        GeoMath::OffsetLatLon(p1.lat, p1.lon, heading, 2.0 * reach, p2.lat, p2.lon);
    };
    Point a1, a2, b1, b2;
    segment(*a, headingA, reachA, halfA, a1, a2);
    segment(*b, headingB, reachB, -halfB, b1, b2);

    const Point dA{a2.lat - a1.lat, a2.lon - a1.lon};
    const Point dB{b2.lat - b1.lat, b2.lon - b1.lon};
    // The 2-D cross product of the two directions in lat/lon terms; zero means the lines are
    // parallel, and a non-finite value also ends the test.
    const double den = dB.lat * dA.lon - dB.lon * dA.lat;
    if (den == 0.0 || !std::isfinite(den)) return false;
    // ua and ub are the fractions along segment a and segment b at which the lines meet.
    const double ua = ((a1.lat - b1.lat) * dB.lon - (a1.lon - b1.lon) * dB.lat) / den;
    const double ub = ((a1.lat - b1.lat) * dA.lon - (a1.lon - b1.lon) * dA.lat) / den;
    // The crossing point must lie on both segments: below 0 it lies behind their start.
    if (!(ua >= 0.0 && ua < 1.0 && ub >= 0.0 && ub < 1.0)) return false;
    // den is nonzero here, so atan2 is non-negative exactly when den is positive: only a crossing
    // with b turned one way from a counts.
    return std::atan2(den, dA.lat * dB.lat + dA.lon * dB.lon) >= 0.0;
}

// ---- Door queues ----------------------------------------------------------------------------------

std::string JetwayHandler::JobDoor(uint32_t id) const
{
    auto it = jobDoors_.find(id);
    // An id without a noted door gives an empty string; the note is not consumed by reading it.
    return it == jobDoors_.end() ? std::string() : it->second;
}

void JetwayHandler::AddPendingDoor(uint32_t id)
{
    if (id == 0) return;
    // The same id may be appended more than once; both lists grow together.
    pending_.push_back(id);
    queued_.push_back(id);
}

bool JetwayHandler::RemovePendingEx(uint32_t id, bool* pendingEmpty)
{
    const bool found = EraseFirst(pending_, id);
    // Example: removing the last pending id, or one not present, sets true; removing one of two
    // sets false.
    if (pendingEmpty) *pendingEmpty = !(found && !pending_.empty());
    return found;
}

void JetwayHandler::SwapFirstPendingDoors()
{
    // Only when both lists hold at least two ids, so the pair is swapped in both together.
    if (pending_.size() > 1 && queued_.size() > 1) {
        std::swap(pending_[0], pending_[1]);
        std::swap(queued_[0], queued_[1]);
    }
}

void JetwayHandler::ClearPendingDoors()
{
    pending_.clear();
    queued_.clear();
}

void JetwayHandler::AddMoving(uint32_t id)
{
    // Duplicates are refused, so moving_ holds each id once.
    if (id == 0 || IsMovingId(id)) return;
    moving_.push_back(id);
}

bool JetwayHandler::RemoveMoving(uint32_t id) { return EraseFirst(moving_, id); }

bool JetwayHandler::IsMovingId(uint32_t id) const
{
    return id != 0 && std::find(moving_.begin(), moving_.end(), id) != moving_.end();
}

void JetwayHandler::RemoveAwaitingReport(uint32_t id) { EraseFirst(awaiting_, id); }

bool JetwayHandler::IsAwaitingReport(uint32_t id) const
{
    // Unlike IsMovingId there is no id-0 guard, so 0 finds the entries ForgetJob marked ended.
    return std::find(awaiting_.begin(), awaiting_.end(), id) != awaiting_.end();
}

void JetwayHandler::WithdrawAwaitingReport(uint32_t id)
{
    // Searched from the back for the newest entry; next(it).base() is the forward iterator of that
    // same element. Example: [5, 7, 5] withdrawing 5 leaves [5, 7].
    const auto it = std::find(awaiting_.rbegin(), awaiting_.rend(), id);
    if (it != awaiting_.rend()) awaiting_.erase(std::next(it).base());
}

// ---- The end of a job -----------------------------------------------------------------------------

bool JetwayHandler::ForgetJob(uint32_t id)
{
    if (id == 0) return false;
    // Only a registered job counts as running and earns an end mark below.
    const bool running = jobs_.erase(id) != 0;
    unacknowledged_.erase(id);
    // std::erase removes every occurrence, unlike the first-occurrence removals elsewhere.
    const auto erased = std::erase(pending_, id) + std::erase(queued_, id) + std::erase(moving_, id);
    const bool client = active_.erase(id) != 0;
    const auto awaited = std::find(awaiting_.begin(), awaiting_.end(), id);
    // Only the first awaited entry is zeroed, in place, so later records still pair with their
    // requests; any later entry for the id is left as it is.
    if (awaited != awaiting_.end()) *awaited = 0;
    if (running) endedJobs_.insert(id);
    // True when any container held the id, a zeroed awaited report included.
    return running || client || erased != 0 || awaited != awaiting_.end();
}

// Consumes the mark: a second call for the same end returns false.
bool JetwayHandler::TakeEndedJob(uint32_t id) { return endedJobs_.erase(id) != 0; }

// ---- Reset ----------------------------------------------------------------------------------------

void JetwayHandler::ResetAllJetways()
{
    for (auto& [id, jetway] : jobs_) {
        // Null pointers in the job map are skipped; every other job has its sound stopped, and
        // only a moving jetway at a nonzero phase is stopped in motion.
        if (!jetway) continue;
        jetway->StopSound();
        // Waits for a running tick: the jetway's object may go right after this.
        if (jetway->IsMoving() && jetway->GetPhase() != 0) jetway->StopMotion();
    }
    // External jetways, their stand index and the noted job doors survive this reset.
    jobs_.clear();
    active_.clear();
    stands_.clear();
    pending_.clear();
    queued_.clear();
    moving_.clear();
    awaiting_.clear();
    endedJobs_.clear();
    unacknowledged_.clear();
}

void JetwayHandler::Reset()
{
    // Job doors are cleared only here; stands_ is emptied again inside ResetAllJetways, which also
    // stops every job.
    stands_.clear();
    jobDoors_.clear();
    ResetAllJetways();
}
