/*
 * Exercises JetwayHandler through its public calls. The areas covered are job, active-id,
 * moving-id, door and awaited-report bookkeeping; the stand list built from simulated objects and
 * from external jetways; the search for jetways near a position and the stand query that fills
 * StandJetwayInfo and StandJetwayStatus; pairing aircraft doors with a stand's jetways; the path
 * crossing test; and the resets. Helpers build jetway SimObjects from a JetwaySpec and place them
 * by bearing and distance from one reference point. Scene holds a SimObjectList and a handler, and
 * its Build adds every object before entering any at a stand. Each test builds its own handler, so
 * no state passes between tests.
 */
#include "jetway/JetwayHandler.h"

#include "aircraft/UserAircraft.h"
#include "foundation/GeoMath.h"
#include "foundation/Units.h"
#include "objects/Jetway.h"
#include "objects/SimObjectList.h"
#include "tests/support/Found.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

// The cases name only the fields they change; the others keep their defaults on purpose.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

// Reference point used by the default placement and by AtBearing; the searches and queries below
// are all made from here.
constexpr double kLat = 47.0;
constexpr double kLon = 8.0;

// Recipe for one jetway object. The defaults put it at LSZH stand GATE_A 1, MultiIndex 0, at the
// reference point with heading 0 and one model.
struct JetwaySpec {
    // Object id; 0 gives an object that the stand list, the registries and the external list all
    // refuse.
    uint32_t id = 0;
    // When empty, MakeJetway names the object LSZH:JW<id>, so id 4 gives LSZH:JW4.
    std::string name;
    std::string icao = "LSZH";
    std::string gate = "GATE_A";
    int32_t number = 1;
    // The value that the stand info sorts by and door pairing reads; the tests use 1 to 5, with 0
    // meaning unset.
    int32_t multiIndex = 0;
    double latitude = kLat;
    double longitude = kLon;
    double headingDeg = 0;
    // Number of models added; 0 leaves the object with no model, so RecordOf must not be called on
    // it.
    int models = 1;
};

// Builds an in-simulation jetway object at the spec's stand, place and heading, with models named
// jw model 0, jw model 1, and so on.
SimObject MakeJetway(const JetwaySpec& spec)
{
    SimObject o;
    // The derived name always uses the LSZH prefix, whatever spec.icao holds.
    o.SetName(spec.name.empty() ? "LSZH:JW" + std::to_string(spec.id) : spec.name);
    o.SetObjectId(spec.id);
    // Only the airport, gate and number vary; the other stand fields stay empty or false.
    o.SetStandData(spec.icao, spec.gate, spec.number, "", "", false);
    o.SetMultiIndex(spec.multiIndex);
    o.SetPlacement(spec.latitude, spec.longitude, 0, false, false, 0, 0, spec.headingDeg);
    o.SetFeature(3);
    // The nearby search passes over objects out of the simulation, so every built jetway starts in
    // it.
    o.SetInSimulation(true);
    for (int i = 0; i < spec.models; ++i) o.AddModel("jw model " + std::to_string(i));
    return o;
}

// Returns the JetwayData a test edits to set a jetway's state, taking model 1 when the object has
// several models and the current model otherwise. The model goes through testsupport::Found with a
// message naming the object.
JetwayData& RecordOf(SimObject& o)
{
    SimObjectModel* m = o.HasMultipleModels() ? o.GetModel(1) : o.GetCurrentModel();
    return *testsupport::Found(m, "jetway model of " + o.GetName()).GetJetway()->GetJetwayData();
}

// Builds the active list first (adding moves objects), then enters the jetways at their stands.
struct Scene {
    // Owns the objects; the handler's stand entries and the search results are pointers into this
    // list.
    SimObjectList active;
    JetwayHandler handler;

    // Entering a stand takes a pointer, so every Add has to finish first; an entry made earlier
    // would otherwise refer to an object that a later Add moved.
    void Build(const std::vector<JetwaySpec>& specs, bool enterStands = true)
    {
        for (const JetwaySpec& s : specs) active.Add(MakeJetway(s));
        for (int32_t i = 0; i < active.Count(); ++i) {
            // Lists object i as a nearby candidate by its index with -1.0 beside it, the same form
            // the search tests push by hand.
            active.GetNearbyCandidates().push_back({{i}, -1.0});
            // Passing false leaves the stand list empty while the objects stay searchable
            // candidates.
            if (enterStands) handler.AddStandJetway(active.At(i));
        }
    }
    // Looks the object up by the id the test gave it rather than by list position.
    SimObject& Object(uint32_t id) { return testsupport::Found(active.FindByObjectId(id), "object " + std::to_string(id)); }
};

// StandData for an LSZH stand, by default GATE_A 1, the stand that Build enters jetways at unless
// a spec says otherwise.
StandData Stand(const std::string& gate = "GATE_A", int32_t number = 1)
{
    StandData s;
    s.Set("LSZH", gate, number, "", "", false);
    return s;
}

// Exits by door number and deck with their first offset.
struct ExitSpec {
    // Door number; with upper set, the tests name the door "<n>L Upper", otherwise "<n>L".
    int32_t n;
    bool upper;
    // Offset of the exit's first point. ListDoorJetways puts the smaller x first, so an exit at 5
    // comes before one at 10.
    double x;
};

// Adds the exits in the given order, main deck through AddExit and upper deck through
// AddUpperExit, each keyed by its door number.
UserAircraft Aircraft(const std::vector<ExitSpec>& exits)
{
    UserAircraft a;
    for (const ExitSpec& e : exits) {
        ExitData d;
        d.x = e.x;
        if (e.upper) a.AddUpperExit(d, e.n);
        else a.AddExit(d, e.n);
    }
    return a;
}

// ---- Jobs, active set, AI list --------------------------------------------------------------------

TEST(JetwayHandlerJobs, RegisterUnregisterAndQueuedDoor)
{
    JetwayHandler h;
    Jetway j;
    // RegisterJetway keys the job by the record's JetwayObjectId, so the id is set before
    // registering.
    j.GetJetwayData()->JetwayObjectId = 42;
    EXPECT_TRUE(h.IsEmpty());
    h.RegisterJetway(j);
    EXPECT_TRUE(h.IsRegistered(42));
    EXPECT_FALSE(h.IsEmpty());

    // Door 42 goes in twice. Each call appends to both the pending list and the queued doors,
    // giving 42, 7, 42 in each before the unregister.
    h.AddPendingDoor(42);
    h.AddPendingDoor(7);
    h.AddPendingDoor(42);
    // Unregistering the only job empties the registry, so IsEmpty turns true again.
    h.UnregisterJetway(42);
    EXPECT_FALSE(h.IsRegistered(42));
    EXPECT_TRUE(h.IsEmpty());
    // Only the first occurrence leaves the queued doors; the pending doors are not touched.
    EXPECT_EQ(h.GetQueuedDoors(), (std::vector<uint32_t>{7, 42}));
    EXPECT_EQ(h.GetPendingDoors(), (std::vector<uint32_t>{42, 7, 42}));
}

// Id 0 is refused by every add: registration, the active set, the moving list, the pending doors
// and the external jetways; FindJetway(0) then finds nothing.
TEST(JetwayHandlerJobs, IdZeroNeverEntersAnyRegistry)
{
    JetwayHandler h;
    Jetway j;  // record id 0
    h.RegisterJetway(j);
    EXPECT_TRUE(h.IsEmpty());
    EXPECT_FALSE(h.IsRegistered(0));
    EXPECT_FALSE(h.AddActive(0));
    EXPECT_FALSE(h.IsActive(0));
    h.AddMoving(0);
    EXPECT_EQ(h.GetMovingCount(), 0u);
    h.AddPendingDoor(0);
    EXPECT_EQ(h.GetPendingDoorCount(), 0u);
    EXPECT_FALSE(h.HasQueued());
    // AddExternalJetway reports the refusal with false, the same answer it gives for a duplicate
    // id.
    EXPECT_FALSE(h.AddExternalJetway(MakeJetway({.id = 0})));
    EXPECT_EQ(h.GetExternalJetwayCount(), 0u);
    EXPECT_TRUE(h.GetExternalStandIndex().empty());
    EXPECT_EQ(h.FindJetway(0), nullptr);
}

TEST(JetwayHandlerJobs, ActiveSetAndMovingList)
{
    JetwayHandler h;
    // AddActive answers whether the id was new, so the repeat gives false.
    EXPECT_TRUE(h.AddActive(5));
    EXPECT_FALSE(h.AddActive(5));
    EXPECT_TRUE(h.IsActive(5));
    // EraseActive returns the number removed: 1, then 0 once gone, and 0 for an id never added.
    EXPECT_EQ(h.EraseActive(5), 1u);
    EXPECT_EQ(h.EraseActive(5), 0u);
    EXPECT_EQ(h.EraseActive(999), 0u);

    h.AddMoving(3);
    // A repeated AddMoving does not make a second entry: the calls with 3, 3 and 4 leave a count
    // of 2.
    h.AddMoving(3);
    h.AddMoving(4);
    EXPECT_EQ(h.GetMovingCount(), 2u);
    EXPECT_TRUE(h.IsMovingId(3));
    // RemoveMoving answers whether it found the id.
    EXPECT_TRUE(h.RemoveMoving(3));
    EXPECT_FALSE(h.RemoveMoving(3));
    EXPECT_FALSE(h.IsMovingId(3));
    EXPECT_EQ(h.GetMovingCount(), 1u);
}

// ---- Reports awaited --------------------------------------------------------------------------------

TEST(JetwayHandlerReports, RecordsAreMatchedFirstInFirstOut)
{
    JetwayHandler h;
    // An empty queue answers 0, the same value a pushed 0 gives at the front, so
    // GetAwaitingReportCount is what tells the two apart.
    EXPECT_EQ(h.FrontAwaitingReport(), 0u);
    // Each push is its own entry, so 11 stands in the queue twice.
    for (uint32_t id : {11u, 22u, 11u, 33u}) h.PushAwaitingReport(id);

    std::vector<uint32_t> matched;
    while (h.GetAwaitingReportCount() > 0) {
        const uint32_t id = h.FrontAwaitingReport();
        // Removing the front id takes only the front entry. The second 11 further back stays, so
        // the loop meets 11 again in third place.
        h.RemoveAwaitingReport(id);
        matched.push_back(id);
    }
    EXPECT_EQ(matched, (std::vector<uint32_t>{11, 22, 11, 33}));
    EXPECT_EQ(h.FrontAwaitingReport(), 0u);
    h.RemoveAwaitingReport(11);  // nothing to remove: no effect
    EXPECT_EQ(h.GetAwaitingReportCount(), 0u);
}

TEST(JetwayHandlerReports, ARefusedRequestTakesBackOnlyItsOwnEntry)
{
    JetwayHandler h;
    h.PushAwaitingReport(5);
    h.PushAwaitingReport(7);
    h.PushAwaitingReport(5);  // a second report of 5 whose result could not be requested
    // Withdraw takes back the entry pushed last for 5, not the first one, leaving the queue as 5
    // then 7.
    h.WithdrawAwaitingReport(5);
    // The report requested first for 5 still answers the first record.
    EXPECT_EQ(h.FrontAwaitingReport(), 5u);
    h.RemoveAwaitingReport(5);
    EXPECT_EQ(h.FrontAwaitingReport(), 7u);
    h.RemoveAwaitingReport(7);
    EXPECT_EQ(h.GetAwaitingReportCount(), 0u);
    h.WithdrawAwaitingReport(5);  // empty: no effect
}

TEST(JetwayHandlerReports, ReportsOfUnknownJetwaysKeepTheQueueInStep)
{
    JetwayHandler h;
    // A Done for a jetway never sent (and one with id 0) still stands for one requested record.
    h.PushAwaitingReport(0);
    h.PushAwaitingReport(77);
    EXPECT_EQ(h.GetAwaitingReportCount(), 2u);
    // The pushed 0 is at the front, so first is 0 here.
    const uint32_t first = h.FrontAwaitingReport();
    h.RemoveAwaitingReport(first);
    // Cleanup calls for an id never registered, active or moving must do nothing and report
    // nothing removed.
    h.UnregisterJetway(first);
    EXPECT_FALSE(h.RemoveMoving(first));
    EXPECT_EQ(h.EraseActive(first), 0u);
    // 77 is still waiting, so the reports that follow stay matched to their records.
    EXPECT_EQ(h.FrontAwaitingReport(), 77u);
}

// ---- Pending doors ------------------------------------------------------------------------------------

TEST(JetwayHandlerDoors, PendingDoorsKeepTheirOrder)
{
    JetwayHandler h;
    // An empty pending list answers 0 at its front.
    EXPECT_EQ(h.FrontPendingDoor(), 0u);
    h.AddPendingDoor(10);
    h.AddPendingDoor(20);
    h.AddPendingDoor(30);
    EXPECT_EQ(h.FrontPendingDoor(), 10u);
    EXPECT_EQ(h.GetPendingDoorCount(), 3u);

    // The swap exchanges the first two entries of both lists: 10, 20, 30 becomes 20, 10, 30 in
    // each.
    h.SwapFirstPendingDoors();
    EXPECT_EQ(h.GetPendingDoors(), (std::vector<uint32_t>{20, 10, 30}));
    EXPECT_EQ(h.GetQueuedDoors(), (std::vector<uint32_t>{20, 10, 30}));

    bool empty = true;
    // Returns whether the id was removed and writes through the pointer whether the pending list
    // is now empty; 10 and 30 remain here.
    EXPECT_TRUE(h.RemovePendingEx(20, &empty));
    EXPECT_FALSE(empty);
    EXPECT_EQ(h.FrontPendingDoor(), 10u);
    EXPECT_TRUE(h.HasQueued());  // the queued doors wait for the results
    // The plain form removes 10 without reporting on emptiness.
    h.RemovePending(10);
    EXPECT_TRUE(h.RemovePendingEx(30, &empty));
    EXPECT_TRUE(empty);
    EXPECT_EQ(h.GetPendingDoorCount(), 0u);
    // Taking doors off the pending list leaves all three queued doors in place; ClearPendingDoors
    // then empties the queue as well.
    EXPECT_EQ(h.GetQueuedDoorCount(), 3u);

    h.ClearPendingDoors();
    EXPECT_FALSE(h.HasQueued());
}

TEST(JetwayHandlerDoors, RemovingAnIdThatIsNotPendingReportsEmpty)
{
    JetwayHandler h;
    h.AddPendingDoor(1);
    h.AddPendingDoor(2);
    bool empty = false;
    // A miss returns false, leaves both pending doors in place and still writes true to the flag.
    EXPECT_FALSE(h.RemovePendingEx(99, &empty));
    EXPECT_TRUE(empty);
    EXPECT_EQ(h.GetPendingDoorCount(), 2u);
    // A null flag pointer is accepted on a miss.
    EXPECT_FALSE(h.RemovePendingEx(99, nullptr));
}

TEST(JetwayHandlerDoors, SwapNeedsTwoQueuedAndTwoPending)
{
    JetwayHandler h;
    h.AddPendingDoor(1);
    h.AddPendingDoor(2);
    h.UnregisterJetway(1);  // one queued door left, two pending
    // With one queued door and two pending ones, the swap changes neither list.
    h.SwapFirstPendingDoors();
    EXPECT_EQ(h.GetPendingDoors(), (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(h.GetQueuedDoors(), (std::vector<uint32_t>{2}));
}

TEST(JetwayHandlerDoors, DoorNumbers)
{
    // Leading digits give the number, so 12L gives 12. L without digits gives 0, an empty name
    // gives -1, and 1L Upper gives 11.
    const struct {
        const char* name;
        int32_t number;
    } cases[] = {{"", -1}, {"1L", 1}, {"2R", 2}, {"1L Upper", 11}, {"12L", 12}, {"L", 0}};
    for (const auto& c : cases) EXPECT_EQ(JetwayHandler::DoorNumber(c.name), c.number) << c.name;
}

// ---- Stand list ---------------------------------------------------------------------------------------

TEST(JetwayHandlerStands, StandInfoCountsEveryJetwayAndDescribesFour)
{
    Scene s;
    // Five jetways stand at GATE_A 1 with MultiIndex 3, 1, 5, 2 and 4, and a sixth stands at
    // GATE_B.
    s.Build({{.id = 5, .multiIndex = 3},
             {.id = 6, .multiIndex = 1},
             {.id = 7, .multiIndex = 5},
             {.id = 8, .multiIndex = 2},
             {.id = 9, .multiIndex = 4},
             {.id = 10, .gate = "GATE_B", .multiIndex = 1}});
    const StandJetwayInfo info = s.handler.GetStandJetwayInfo("LSZH", "gate a", 1);  // readers normalise
    EXPECT_EQ(info.count, 5u);  // every jetway of the stand counts; four are described
    EXPECT_EQ(info.Entries(), 4u);
    // The four described are those with the lowest MultiIndex, in ascending order: ids 6, 8, 5 and
    // 9 for indices 1 to 4. Id 7, at index 5, is only counted.
    EXPECT_EQ(std::vector<uint32_t>(info.objectIds, info.objectIds + 4), (std::vector<uint32_t>{6, 8, 5, 9}));
    EXPECT_EQ(std::vector<int32_t>(info.multiIndices, info.multiIndices + 4), (std::vector<int32_t>{1, 2, 3, 4}));
    // This call leaves names empty and distances at zero; QueryStandJetways is the one that fills
    // them.
    EXPECT_EQ(info.names[0][0], '\0');
    EXPECT_EQ(info.distances[0], 0.0);

    // The full list is returned, with no limit of four.
    EXPECT_EQ(s.handler.GetStandJetways("LSZH", "GATE_A", 1, true).size(), 5u);
    // Another number, another airport, or a number with no jetways all yield nothing.
    EXPECT_EQ(s.handler.GetStandJetwayInfo("LSZH", "GATE_A", 2).count, 0u);
    EXPECT_EQ(s.handler.GetStandJetwayInfo("EGLL", "GATE_A", 1).count, 0u);
    EXPECT_TRUE(s.handler.GetStandJetways("LSZH", "GATE_A", 9, true).empty());
}

TEST(JetwayHandlerStands, SameNameAtAStandReplacesTheEntry)
{
    Scene s;
    // LSZH:JW_A and OTHER:JW_A differ only before the colon, yet the later one replaces the
    // earlier one at its place in the list, so the two count as the same name.
    s.Build({{.id = 1, .name = "LSZH:JW_A"}, {.id = 2, .name = "LSZH:JW_B"}, {.id = 3, .name = "OTHER:JW_A"}});
    const auto list = s.handler.GetStandJetways("LSZH", "GATE_A", 1, true);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->GetObjectId(), 3u);  // took the place of 1
    EXPECT_EQ(list[1]->GetObjectId(), 2u);
}

TEST(JetwayHandlerStands, GateNoneNeverEntersButLowerCaseDoes)
{
    Scene s;
    // Upper-case NONE is kept out of the stand list, while lower-case none is entered under its
    // own key LSZH:none, so the exclusion is case-sensitive.
    s.Build({{.id = 1, .gate = "NONE"}, {.id = 2, .gate = "none"}});
    EXPECT_EQ(s.handler.GetStandList().count("LSZH:NONE"), 0u);
    EXPECT_EQ(s.handler.GetStandList().count("LSZH:none"), 1u);

    s.handler.AddExternalJetway(MakeJetway({.id = 50, .gate = "NONE"}));
    s.handler.AddExternalJetway(MakeJetway({.id = 51, .gate = "none"}));
    EXPECT_EQ(s.handler.GetExternalStandIndex().count("LSZH:NONE"), 0u);
    EXPECT_EQ(s.handler.GetExternalStandIndex().count("LSZH:none"), 1u);
    EXPECT_EQ(s.handler.GetExternalJetwayCount(), 2u);  // stored whatever its stand
}

TEST(JetwayHandlerStands, NullAndUncreatedObjectsAreNotEntered)
{
    JetwayHandler h;
    // A null pointer and an object with id 0 are both ignored.
    h.AddStandJetway(nullptr);
    SimObject uncreated = MakeJetway({.id = 0});
    h.AddStandJetway(&uncreated);
    EXPECT_TRUE(h.GetStandList().empty());
}

TEST(JetwayHandlerStands, AirportListingInKeyAndNumberOrderWithinCapacity)
{
    Scene s;
    // LSZH gets PARKING 7, PARKING 3 twice and GATE_A 12. Stands at LSZHX and EDDF must not match
    // LSZH, not even LSZHX, which starts with LSZH.
    s.Build({{.id = 1, .gate = "PARKING", .number = 7},
             {.id = 2, .gate = "PARKING", .number = 3},
             {.id = 3, .gate = "PARKING", .number = 3, .multiIndex = 2},
             {.id = 4, .gate = "GATE_A", .number = 12},
             {.id = 5, .icao = "LSZHX", .gate = "PARKING", .number = 1},
             {.id = 6, .icao = "EDDF", .gate = "PARKING", .number = 1}});
    StandListEntry entries[8];
    // Starts at 99 so the test sees that the call overwrites it.
    uint32_t count = 99;
    s.handler.ListAirportStands("LSZH", entries, 8, &count);
    // Three entries result, because the two jetways of PARKING 3 make one entry with a jetway
    // count of 2.
    ASSERT_EQ(count, 3u);
    const uint32_t gateA = static_cast<uint32_t>(ParseStandCategory("GATE_A"));
    const uint32_t parking = static_cast<uint32_t>(ParseStandCategory("PARKING"));
    EXPECT_NE(gateA, 0u);
    // GATE_A comes before PARKING in key order, and within PARKING number 3 comes before 7.
    EXPECT_EQ(entries[0].category, gateA);
    EXPECT_EQ(entries[0].number, 12u);
    EXPECT_EQ(entries[1].category, parking);
    EXPECT_EQ(entries[1].number, 3u);
    EXPECT_EQ(entries[1].jetwayCount, 2u);
    EXPECT_EQ(entries[2].number, 7u);

    StandListEntry two[2];
    // A capacity of 2 cuts the listing to two entries.
    s.handler.ListAirportStands("LSZH", two, 2, &count);
    EXPECT_EQ(count, 2u);
    // A null entry buffer gives a count of 0.
    s.handler.ListAirportStands("LSZH", nullptr, 8, &count);
    EXPECT_EQ(count, 0u);
    s.handler.ListAirportStands("LSZH", entries, 8, nullptr);  // nowhere to count: nothing written
}

TEST(JetwayHandlerStands, AirportListingNeverExceedsFiveHundredTwelveEntries)
{
    JetwayHandler h;
    std::vector<SimObject> objects;
    objects.reserve(600);
    // 600 stands numbered 1 to 600 at LSZH GATE_A. The vector was reserved for all of them, so the
    // pointers handed to AddStandJetway stay valid.
    for (int32_t n = 1; n <= 600; ++n) objects.push_back(MakeJetway({.id = static_cast<uint32_t>(n), .number = n}));
    for (SimObject& o : objects) h.AddStandJetway(&o);
    std::vector<StandListEntry> entries(600);
    uint32_t count = 0;
    // Buffer and capacity both allow 600, so only kMaxStandEntries limits the count.
    h.ListAirportStands("LSZH", entries.data(), 600, &count);
    EXPECT_EQ(count, JetwayHandler::kMaxStandEntries);
}

TEST(JetwayHandlerStands, ExternalJetways)
{
    JetwayHandler h;
    EXPECT_TRUE(h.AddExternalJetway(MakeJetway({.id = 30, .name = "X:first"})));
    // A second add with id 30 is refused, and the first object stays in place.
    EXPECT_FALSE(h.AddExternalJetway(MakeJetway({.id = 30, .name = "X:second"})));
    EXPECT_TRUE(h.AddExternalJetway(MakeJetway({.id = 20})));
    ASSERT_NE(h.FindJetway(30), nullptr);
    EXPECT_EQ(h.FindJetway(30)->GetName(), "X:first");  // the existing entry is kept
    // Ids come back in ascending order, 20 before 30, although 30 was added first.
    EXPECT_EQ(h.ListExternalJetwayIds(), (std::vector<uint32_t>{20, 30}));
    // The stand index is keyed by airport:gate and then by number, and keeps insertion order: 30
    // then 20.
    EXPECT_EQ(h.GetExternalStandIndex().at("LSZH:GATE_A").at(1), (std::vector<uint32_t>{30, 20}));

    // Returns the number removed; a second removal and id 0 both give 0.
    EXPECT_EQ(h.RemoveExternalJetway(30), 1u);
    EXPECT_EQ(h.RemoveExternalJetway(30), 0u);
    EXPECT_EQ(h.RemoveExternalJetway(0), 0u);
    EXPECT_EQ(h.FindJetway(30), nullptr);
    EXPECT_EQ(h.GetExternalStandIndex().at("LSZH:GATE_A").at(1), (std::vector<uint32_t>{20}));
    h.RemoveExternalJetway(20);
    // Removing a stand's last jetway drops its emptied entries, so the index ends up empty.
    EXPECT_TRUE(h.GetExternalStandIndex().empty());
}

TEST(JetwayHandlerStands, RemovingAnExternalJetwayEndsItsJob)
{
    JetwayHandler h;
    h.AddExternalJetway(MakeJetway({.id = 40}));
    ASSERT_NE(h.FindJetway(40), nullptr);
    // The job is built from the external object's own Jetway, with its record id set to match
    // before registering.
    Jetway& jetway = *h.FindJetway(40)->GetCurrentModel()->GetJetway();
    jetway.GetJetwayData()->JetwayObjectId = 40;
    h.RegisterJetway(jetway);
    ASSERT_TRUE(h.IsRegistered(40));
    // Removing the external jetway also unregisters its job.
    EXPECT_EQ(h.RemoveExternalJetway(40), 1u);
    EXPECT_FALSE(h.IsRegistered(40));
    h.ResetAllJetways();  // must not reach the removed jetway
}

// ---- Candidates near a position -----------------------------------------------------------------------

SimObject AtBearing(uint32_t id, double bearingDeg, double distance, double headingDeg = 0, int32_t multi = 0)
{
    // Places a jetway the given number of metres from the reference point on the given bearing,
    // using GeoMath::OffsetLatLon.
    double lat = 0, lon = 0;
    GeoMath::OffsetLatLon(kLat, kLon, bearingDeg, distance, lat, lon);
    return MakeJetway({.id = id, .multiIndex = multi, .latitude = lat, .longitude = lon, .headingDeg = headingDeg});
}

TEST(JetwayHandlerNear, CandidateFilters)
{
    // Distances of 59.9 m are kept and 60.1 m are not. Bearings are kept from just past 240
    // degrees up to 359.5 degrees, so 60 and 180 fall outside. At bearing 355 the jetway's own
    // heading decides: 45 and -4.5 are kept, 95 and 180 are not.
    const struct {
        const char* what;
        double bearingDeg;
        double distance;
        double jetwayHeadingDeg;
        bool kept;
    } cases[] = {
        {"ahead-left", 300, 40, 0, true},
        {"just inside 60 m", 300, 59.9, 0, true},
        {"beyond 60 m", 300, 60.1, 0, false},
        {"just past 240 degrees", 240.2, 30, 0, true},
        {"just before 240 degrees", 239.8, 30, 0, false},
        {"right side", 60, 30, 0, false},
        {"behind", 180, 30, 0, false},
        {"beyond 359.5 degrees", 359.7, 30, 0, false},
        {"nearly ahead, facing", 355, 30, 45, true},
        {"nearly ahead, just inside -5 degrees", 355, 30, -4.5, true},
        {"nearly ahead, turned away", 355, 30, 180, false},
        {"nearly ahead, beyond +90 degrees", 355, 30, 95, false},
    };
    // A fresh scene per case holds the one jetway as candidate 0.
    for (const auto& c : cases) {
        Scene s;
        s.active.Add(AtBearing(1, c.bearingDeg, c.distance, c.jetwayHeadingDeg));
        s.active.GetNearbyCandidates().push_back({{0}, -1.0});
        // The search runs from the reference point; false selects distance order.
        const auto found = s.handler.FindJetwaysNear(s.active, kLat, kLon, 0.0, false);
        EXPECT_EQ(found.size(), c.kept ? 1u : 0u) << c.what;
    }
}

TEST(JetwayHandlerNear, SkipsMovingHiddenAndNonJetwayObjectsAndBadIndices)
{
    Scene s;
    s.active.Add(AtBearing(1, 300, 30));
    s.active.Add(AtBearing(2, 300, 30));
    s.active.Add(AtBearing(3, 300, 30));
    s.active.Add(AtBearing(4, 300, 30));
    // Object 0 is moving and object 1 is out of the simulation. Object 2 is eligible. Object 3, id
    // 4, is eligible but never listed as a candidate, and object 4 has no jetway model.
    RecordOf(*s.active.At(0)).Moving = true;
    s.active.At(1)->SetInSimulation(false);
    SimObject plain;
    plain.SetObjectId(9);
    plain.AddModel("not a jetway");
    s.active.Add(plain);
    // Indices 99 and -5 lie outside the list and {} names no index, so all three must be passed
    // over.
    s.active.GetNearbyCandidates() = {{{0}, -1}, {{1}, -1}, {{2}, -1}, {{4}, -1}, {{99}, -1}, {{}, -1}, {{-5}, -1}};
    const auto found = s.handler.FindJetwaysNear(s.active, kLat, kLon, 0.0, false);
    ASSERT_EQ(found.size(), 1u);
    // Only id 3 survives every filter.
    EXPECT_EQ(found[0]->GetObjectId(), 3u);
}

TEST(JetwayHandlerNear, SortsByDistanceOrMultiIndexAndStoresBoth)
{
    Scene s;
    // Ids 1, 2 and 3 stand at 50, 20 and 35 m with MultiIndex 1, 3 and 2. Distance order is
    // therefore 2, 3, 1, and index order is 1, 3, 2.
    s.active.Add(AtBearing(1, 300, 50, 0, 1));
    s.active.Add(AtBearing(2, 280, 20, 0, 3));
    s.active.Add(AtBearing(3, 320, 35, 0, 2));
    for (int32_t i = 0; i < 3; ++i) s.active.GetNearbyCandidates().push_back({{i}, -1.0});

    auto byDistance = s.handler.FindJetwaysNear(s.active, kLat, kLon, 0.0, false);
    ASSERT_EQ(byDistance.size(), 3u);
    EXPECT_EQ(byDistance[0]->GetObjectId(), 2u);
    EXPECT_EQ(byDistance[1]->GetObjectId(), 3u);
    EXPECT_EQ(byDistance[2]->GetObjectId(), 1u);
    // Each found object keeps its distance in metres as sort value 1 and its bearing in radians as
    // sort value 2.
    EXPECT_NEAR(byDistance[0]->GetSortValue1(), 20.0, 0.2);
    EXPECT_NEAR(byDistance[0]->GetSortValue2(), GeoMath::DegToRad(280), 0.01);

    auto byIndex = s.handler.FindJetwaysNear(s.active, kLat, kLon, 0.0, true);
    ASSERT_EQ(byIndex.size(), 3u);
    EXPECT_EQ(byIndex[0]->GetObjectId(), 1u);
    EXPECT_EQ(byIndex[1]->GetObjectId(), 3u);
    EXPECT_EQ(byIndex[2]->GetObjectId(), 2u);

    // The stand lookup sorts by what the search stored.
    for (int32_t i = 0; i < 3; ++i) {
        SimObject* o = s.active.At(i);
        // Moves all three to stand GATE_A 4, so that false makes the stand list use the stored
        // values.
        o->GetStandData().Set("LSZH", "GATE_A", 4, "", "", false);
        s.handler.AddStandJetway(o);
    }
    // The index-ordered search also stored distances, so the stand list comes out nearest first:
    // 2, 3, then 1.
    const auto stand = s.handler.GetStandJetways("LSZH", "GATE_A", 4, false);
    ASSERT_EQ(stand.size(), 3u);
    EXPECT_EQ(stand[0]->GetObjectId(), 2u);
    EXPECT_EQ(stand[2]->GetObjectId(), 1u);
}

// ---- Stand query --------------------------------------------------------------------------------------

TEST(JetwayHandlerQuery, KnownStandInListOrderWithStates)
{
    Scene s;
    // The part after the prefix is 80 characters, more than a name slot holds.
    const std::string longName = "LSZH:" + std::string(80, 'N');
    s.active.Add(AtBearing(1, 300, 30, 0, 2));
    s.active.Add(AtBearing(2, 90, 40, 0, 1));  // behind or right does not matter at a known stand
    s.active.At(1)->SetName(longName);
    // Object 0 is docked, of type T, with root floor height 3.5; object 1 is moving and undocked.
    RecordOf(*s.active.At(0)).Docked = true;
    RecordOf(*s.active.At(0)).JetwayType = kJetwayTypeT;
    RecordOf(*s.active.At(0)).RootFloorHeight = 3.5;
    RecordOf(*s.active.At(1)).Moving = true;
    for (int32_t i = 0; i < 2; ++i) s.handler.AddStandJetway(s.active.At(i));

    StandJetwayInfo info;
    StandJetwayStatus status;
    // Stale values in both outputs show that the query overwrites the count and clears the
    // reserved fields.
    info.count = 77;
    status.reserved[3] = 9;
    // Lower-case gate_a still finds GATE_A.
    s.handler.QueryStandJetways("LSZH", "gate_a", 1, kLat, kLon, 0.0, s.active, info, status);
    ASSERT_EQ(info.count, 2u);
    EXPECT_EQ(info.objectIds[0], 1u);  // list order, not MultiIndex order
    EXPECT_EQ(info.objectIds[1], 2u);
    EXPECT_EQ(info.multiIndices[0], 2);
    // Distance and bearing are measured from the query position even at a known stand, and the
    // distance is also stored as the object's sort value 1.
    EXPECT_NEAR(info.distances[1], 40.0, 0.2);
    EXPECT_NEAR(info.bearings[1], GeoMath::DegToRad(90), 0.01);
    EXPECT_NEAR(s.active.At(1)->GetSortValue1(), 40.0, 0.2);
    // Names are reported without the airport prefix, so LSZH:JW1 becomes JW1.
    EXPECT_STREQ(info.names[0], "JW1");
    // The 80-character name is cut to 63 characters.
    EXPECT_EQ(std::strlen(info.names[1]), 63u);
    EXPECT_EQ(status.types[0], static_cast<uint32_t>(kJetwayTypeT));
    EXPECT_EQ(status.rootFloorHeights[0], 3.5);
    EXPECT_EQ(status.states[0], StandJetwayStatus::kStateDocked);
    EXPECT_EQ(status.states[1], StandJetwayStatus::kStateMovingUndocked);
    // Slots past the stand's two jetways report the empty state.
    EXPECT_EQ(status.states[2], StandJetwayStatus::kStateEmpty);
    EXPECT_EQ(status.states[3], StandJetwayStatus::kStateEmpty);
    EXPECT_EQ(status.reserved[3], 0);
}

TEST(JetwayHandlerQuery, StandWithMoreThanFourJetwaysCountsThemAll)
{
    Scene s;
    s.Build({{.id = 1}, {.id = 2}, {.id = 3}, {.id = 4}, {.id = 5}, {.id = 6}});
    RecordOf(s.Object(6)).Docked = true;  // beyond the entries: described nowhere
    StandJetwayInfo info;
    StandJetwayStatus status;
    s.handler.QueryStandJetways("LSZH", "GATE_A", 1, kLat, kLon, 0.0, s.active, info, status);
    // The count covers all six, but only ids 1 to 4 fill slots, in list order.
    EXPECT_EQ(info.count, 6u);
    EXPECT_EQ(std::vector<uint32_t>(info.objectIds, info.objectIds + 4), (std::vector<uint32_t>{1, 2, 3, 4}));
    // All four slots read undocked, because docked jetway 6 has no slot.
    for (int32_t state : status.states) EXPECT_EQ(state, StandJetwayStatus::kStateUndocked);
}

// A jetway's state from its record; a slot whose object has no model, so no record to read, answers at
// rest and undocked, of no type.
TEST(JetwayHandlerQuery, StateCodes)
{
    // The expected codes are plain numbers, so a change to the StandJetwayStatus state constants
    // must be repeated here. Moving with Docked set reads as undocking; moving without it reads as
    // docking.
    const struct {
        const char* what;
        int models;
        bool moving, docked;
        int32_t state;
    } cases[] = {{"docked", 1, false, true, 3},       {"undocked", 1, false, false, 5},
                 {"undocking", 1, true, true, 4},     {"docking", 1, true, false, 2},
                 {"no model", 0, false, false, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Scene s;
        // Zero models gives an object with no record, so the record fields are set only when a
        // model exists.
        s.Build({{.id = 1, .models = c.models}});
        if (c.models > 0) {
            RecordOf(s.Object(1)).JetwayType = kJetwayTypeT;
            RecordOf(s.Object(1)).Moving = c.moving;
            RecordOf(s.Object(1)).Docked = c.docked;
        }
        StandJetwayInfo info;
        StandJetwayStatus status;
        s.handler.QueryStandJetways("LSZH", "GATE_A", 1, kLat, kLon, 0.0, s.active, info, status);
        ASSERT_EQ(info.count, 1u);
        EXPECT_EQ(status.states[0], c.state);
        // Type reads 0 where there is no record.
        EXPECT_EQ(status.types[0], c.models > 0 ? static_cast<uint32_t>(kJetwayTypeT) : 0u);
        EXPECT_EQ(status.states[1], StandJetwayStatus::kStateEmpty);
    }
}

TEST(JetwayHandlerQuery, UnknownStandFallsBackToNearestJetways)
{
    Scene s;
    for (uint32_t i = 1; i <= 5; ++i) s.active.Add(AtBearing(i, 300, 10.0 * i));
    for (int32_t i = 0; i < 5; ++i) s.active.GetNearbyCandidates().push_back({{i}, -1.0});
    StandJetwayInfo info;
    StandJetwayStatus status;
    // GATE_Z 3 has no entry, because nothing was entered at any stand, so the query falls back to
    // the nearby search from the given position.
    s.handler.QueryStandJetways("LSZH", "GATE_Z", 3, kLat, kLon, 0.0, s.active, info, status);
    // All five found jetways are counted, and the four nearest, at 10 to 40 m, are described.
    EXPECT_EQ(info.count, 5u);
    EXPECT_EQ(info.Entries(), 4u);
    EXPECT_EQ(std::vector<uint32_t>(info.objectIds, info.objectIds + 4), (std::vector<uint32_t>{1, 2, 3, 4}));
    EXPECT_NEAR(info.distances[0], 10.0, 0.1);
    // The fourth slot holds id 4 under its name without prefix.
    EXPECT_STREQ(info.names[3], "JW4");
}

// Jetways found near the position of a stand the handler does not know are described like a stand's:
// each chosen slot with its jetway's type and state, every slot past them empty; no slot answers 0.
TEST(JetwayHandlerQuery, UnknownStandDescribesEverySlot)
{
    constexpr int32_t kEmpty = StandJetwayStatus::kStateEmpty;
    const struct {
        const char* what;
        uint32_t nearby;  // at rest (the search passes over moving ones), the first docked
        std::array<int32_t, 4> states;
    } cases[] = {
        {"none near", 0, {kEmpty, kEmpty, kEmpty, kEmpty}},
        {"two near", 2, {StandJetwayStatus::kStateDocked, StandJetwayStatus::kStateUndocked, kEmpty, kEmpty}},
        {"five near", 5,
         {StandJetwayStatus::kStateDocked, StandJetwayStatus::kStateUndocked, StandJetwayStatus::kStateUndocked,
          StandJetwayStatus::kStateUndocked}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Scene s;
        // Jetways 1 to nearby sit on bearing 300 at 10 m steps, each of type T and each a search
        // candidate.
        for (uint32_t i = 1; i <= c.nearby; ++i) {
            s.active.Add(AtBearing(i, 300, 10.0 * i));
            RecordOf(*s.active.At(static_cast<int32_t>(i - 1))).JetwayType = kJetwayTypeT;
            s.active.GetNearbyCandidates().push_back({{static_cast<int32_t>(i - 1)}, -1.0});
        }
        if (c.nearby > 0) {
            // Only the nearest one is docked, and its floor height is read back below.
            RecordOf(*s.active.At(0)).Docked = true;
            RecordOf(*s.active.At(0)).RootFloorHeight = 4.25;
        }
        StandJetwayStatus status;
        StandJetwayInfo info;
        s.handler.QueryStandJetways("LSZH", "GATE_Z", 3, kLat, kLon, 0.0, s.active, info, status);
        // With five found, the four slots are all taken and the fifth is only counted.
        EXPECT_EQ(std::vector<int32_t>(status.states, status.states + 4),
                  std::vector<int32_t>(c.states.begin(), c.states.end()));
        for (uint32_t i = 0; i < info.Entries(); ++i) EXPECT_EQ(status.types[i], static_cast<uint32_t>(kJetwayTypeT));
        if (c.nearby > 0) {
            EXPECT_EQ(status.rootFloorHeights[0], 4.25);
        }
    }
}

// ---- Pairing doors with the stand's jetways ------------------------------------------------------------

TEST(JetwayHandlerMatch, DoorsToStandJetways)
{
    // A lone jetway takes door 2 if the aircraft has one and 1L otherwise, and nothing when there
    // are no exits. At a larger stand, MultiIndex 3 takes the upper-deck door, a lone exit counts
    // as door 2, an exit added later replaces an earlier one on the same jetway, and jetways past
    // the fourth are ignored. first reads 0 for a lone jetway and 101 in the larger cases.
    const struct {
        const char* what;
        std::vector<int32_t> multiIndices;  // jetway ids are 101, 102, ... in this order
        std::vector<ExitSpec> exits;
        // Maps each paired jetway id to its door name; an empty map means no pairing.
        std::map<uint32_t, std::string> pairs;
        uint32_t first;
    } cases[] = {
        {"one jetway takes door 2", {0}, {{1, false, 10}, {2, false, 5}}, {{101, "2L"}}, 0},
        {"one jetway without door 2 takes 1L", {0}, {{1, false, 10}, {3, false, 2}}, {{101, "1L"}}, 0},
        {"1L even when the aircraft has no such door", {0}, {{3, false, 2}}, {{101, "1L"}}, 0},
        {"one jetway, no exits", {0}, {}, {}, 0},
        {"upper deck door goes to MultiIndex 3", {1, 3}, {{1, false, 10}, {1, true, 9}},
         {{101, "1L"}, {102, "1L Upper"}}, 101},
        {"a single exit counts as door 2", {1, 2}, {{1, false, 10}}, {{102, "1L"}}, 101},
        {"a single exit and no MultiIndex 2", {1, 3}, {{1, false, 10}}, {}, 101},
        {"the later exit of the same jetway wins", {1, 3}, {{1, true, 9}, {3, false, 5}}, {{102, "3L"}}, 101},
        {"first of equal MultiIndex", {2, 2}, {{1, false, 10}, {2, false, 5}}, {{101, "2L"}}, 101},
        {"no exits at a stand of two", {1, 2}, {}, {}, 101},
        {"only the first four jetways", {1, 2, 3, 4, 5},
         {{1, false, 50}, {2, false, 40}, {3, false, 30}, {4, false, 20}, {5, false, 10}},
         {{101, "1L"}, {102, "2L"}, {103, "3L"}, {104, "4L"}}, 101},
    };
    for (const auto& c : cases) {
        Scene s;
        std::vector<JetwaySpec> specs;
        // Ids 101, 102 and so on follow the order of multiIndices, all at GATE_A 1.
        for (std::size_t i = 0; i < c.multiIndices.size(); ++i)
            specs.push_back({.id = static_cast<uint32_t>(101 + i), .multiIndex = c.multiIndices[i]});
        s.Build(specs);
        const UserAircraft aircraft = Aircraft(c.exits);
        // Starts at 999 so that each case proves the call writes it.
        uint32_t first = 999;
        EXPECT_EQ(s.handler.MatchDoorsToStandJetways(Stand(), aircraft, &first), c.pairs) << c.what;
        EXPECT_EQ(first, c.first) << c.what;
    }
}

TEST(JetwayHandlerMatch, UnsetOrUnknownStandPairsNothing)
{
    Scene s;
    s.Build({{.id = 1, .multiIndex = 1}, {.id = 2, .multiIndex = 2}});
    const UserAircraft aircraft = Aircraft({{1, false, 10}, {2, false, 5}});
    uint32_t first = 999;
    // An unset stand pairs nothing and still writes 0 to first.
    EXPECT_TRUE(s.handler.MatchDoorsToStandJetways(StandData(), aircraft, &first).empty());
    EXPECT_EQ(first, 0u);
    // Number 0 and the unknown gate GATE_Q both pair nothing.
    EXPECT_TRUE(s.handler.MatchDoorsToStandJetways(Stand("GATE_A", 0), aircraft, &first).empty());
    EXPECT_TRUE(s.handler.MatchDoorsToStandJetways(Stand("GATE_Q", 1), aircraft, &first).empty());
    // A null first pointer is accepted, and the two doors pair with the two jetways.
    EXPECT_EQ(s.handler.MatchDoorsToStandJetways(Stand(), aircraft, nullptr).size(), 2u);
}

TEST(JetwayHandlerMatch, DoorJetwaysRearmostFirst)
{
    UserAircraft aircraft = Aircraft({{1, false, 10}, {2, false, 5}, {3, false, 1}, {1, true, 9}});
    // Ties a jetway id to a door by its name.
    aircraft.AssignJetwayToExit("1L", 11);
    aircraft.AssignJetwayToExit("2L", 22);
    aircraft.AssignJetwayToExit("1L Upper", 0);  // identifies no jetway
    JetwayHandler h;
    // The handler has no stand entries here, so the list comes from the aircraft's assignments. It
    // is ordered by ascending x, 2L at 5 before 1L at 10, and 1L Upper is left out.
    EXPECT_EQ(h.ListDoorJetways(Stand(), aircraft), (std::vector<uint32_t>{22, 11}));
    // An unset stand, or an aircraft with no exits, lists nothing.
    EXPECT_TRUE(h.ListDoorJetways(StandData(), aircraft).empty());
    EXPECT_TRUE(h.ListDoorJetways(Stand(), UserAircraft()).empty());
}

// ---- Crossing test ------------------------------------------------------------------------------------

// Two jetways at one base, a along north-south, b across it.
struct CrossScene {
    Scene s;
    // Jetway 1 stands at the reference point with heading 0. Jetway 2 is offset bEastMetres east
    // with heading bHeadingDeg, and both are at GATE_A 1.
    CrossScene(double bHeadingDeg, double bEastMetres)
    {
        double lat = 0, lon = 0;
        GeoMath::OffsetLatLon(kLat, kLon, 90, bEastMetres, lat, lon);
        s.Build({{.id = 1, .multiIndex = 1, .headingDeg = 0},
                 {.id = 2, .multiIndex = 2, .latitude = lat, .longitude = lon, .headingDeg = bHeadingDeg}});
        JetwayData& a = RecordOf(s.Object(1));
        // a gets a parked extension through SavedPose and b a job extension through
        // TargetExtension: both 15, with root offset 5 and hood width 3.
        a.SavedPose.extension = 15;
        a.RootBridgeOffset = 5;
        a.HoodWidth = 3;
        JetwayData& b = RecordOf(s.Object(2));
        b.TargetExtension = 15;
        b.RootBridgeOffset = 5;
        b.HoodWidth = 3;
    }
};

TEST(JetwayHandlerCross, PathsCrossing)
{
    const struct {
        const char* what;
        // At the same base, heading 270 makes the paths meet and heading 90 does not; b 10 m east
        // and parallel never meets a.
        double bHeadingDeg;
        double bEastMetres;
        bool cross;
    } cases[] = {
        {"across, turned so that they meet", 270, 0, true},
        {"across, the other way round", 90, 0, false},
        {"parallel", 0, 10, false},
        // Lines that meet far outside both paths are no crossing.
        {"far apart", 270, 200, false},
    };
    for (const auto& c : cases) {
        CrossScene scene(c.bHeadingDeg, c.bEastMetres);
        EXPECT_EQ(scene.s.handler.JetwayPathsCross(&scene.s.Object(1), &scene.s.Object(2)), c.cross) << c.what;
        // StandJetwaysCross over GATE_A 1 must agree with the pairwise test for these two jetways.
        EXPECT_EQ(scene.s.handler.StandJetwaysCross(Stand(), scene.s.active), c.cross) << c.what;
    }
}

// The primary jetway of a one-door aircraft can be the jetway at its door: its parked path and the path
// of its job, turned a quarter round, would meet as two jetways' paths do.
TEST(JetwayHandlerCross, AJetwayNeverCrossesItself)
{
    CrossScene scene(270, 0);
    JetwayData& a = RecordOf(scene.s.Object(1));
    a.TargetExtension = 15;
    // A job turned pi/2 lays a's job path across its own parked path.
    a.TargetRootRotation = units::kPi / 2;
    EXPECT_FALSE(scene.s.handler.JetwayPathsCross(&scene.s.Object(1), &scene.s.Object(1)));
}

TEST(JetwayHandlerCross, MissingJetwaysNeverCross)
{
    CrossScene scene(270, 0);
    EXPECT_FALSE(scene.s.handler.JetwayPathsCross(nullptr, &scene.s.Object(2)));
    EXPECT_FALSE(scene.s.handler.JetwayPathsCross(&scene.s.Object(1), nullptr));
    // An unset stand gives false, and so does a list that lacks the stand's jetways.
    EXPECT_FALSE(scene.s.handler.StandJetwaysCross(StandData(), scene.s.active));
    SimObjectList empty;  // the stand's jetways are not in this list
    EXPECT_FALSE(scene.s.handler.StandJetwaysCross(Stand(), empty));

    Scene single;
    single.Build({{.id = 1}});
    // A stand with a single jetway has no pair to test, so it gives false.
    EXPECT_FALSE(single.handler.StandJetwaysCross(Stand(), single.active));
}

// ---- Reset --------------------------------------------------------------------------------------------

TEST(JetwayHandlerReset, ResetAllJetwaysKeepsOnlyTheExternalJetways)
{
    Scene s;
    s.Build({{.id = 1}});
    Jetway job;
    job.GetJetwayData()->JetwayObjectId = 1;
    job.SetMoving(true);
    job.SetPhase(3);  // a job under way whose motion was never started: stopping it must be harmless
    // Fills every registry for id 1 and adds external jetway 60, so each registry can be checked
    // after the reset.
    s.handler.RegisterJetway(job);
    s.handler.AddActive(1);
    s.handler.AddPendingDoor(1);
    s.handler.AddMoving(1);
    s.handler.PushAwaitingReport(1);
    s.handler.AddExternalJetway(MakeJetway({.id = 60}));

    // Jobs, the active set, the stand list, both door lists, the moving list and the awaited
    // reports are emptied, and the job's timer is stopped. External jetways and their stand index
    // stay.
    s.handler.ResetAllJetways();
    EXPECT_TRUE(s.handler.IsEmpty());
    EXPECT_FALSE(s.handler.IsActive(1));
    EXPECT_TRUE(s.handler.GetStandList().empty());
    EXPECT_EQ(s.handler.GetPendingDoorCount(), 0u);
    EXPECT_FALSE(s.handler.HasQueued());
    EXPECT_EQ(s.handler.GetMovingCount(), 0u);
    EXPECT_EQ(s.handler.GetAwaitingReportCount(), 0u);
    EXPECT_FALSE(job.HasLiveTimer());
    EXPECT_NE(s.handler.FindJetway(60), nullptr);
    EXPECT_EQ(s.handler.GetExternalStandIndex().size(), 1u);

    // Re-enters id 1 to show that Reset also clears the stand list while external jetway 60 stays.
    s.handler.AddStandJetway(&s.Object(1));
    s.handler.Reset();
    EXPECT_TRUE(s.handler.GetStandList().empty());
    EXPECT_NE(s.handler.FindJetway(60), nullptr);
}

}  // namespace
