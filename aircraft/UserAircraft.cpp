/*
 * Keeps the user aircraft's state from two simulator data blocks: one with position, attitude and
 * speeds, one with the state flags. It derives the world positions of the eye point, the nose
 * wheel and the doors from the last placement and metre offsets, so SetFromSimData must run before
 * any of the position methods. All of those positions go through StepFrom's flat-earth conversion
 * from metres to degrees. LoadAircraftConfig sets the aircraft-variable profile and rebuilds the
 * exits. ApplyAircraftVariables turns that profile into beacon and parking-brake overrides, which
 * SetStateFromSimData applies to the next state block. Each exit holds a jetway id, with -1
 * meaning none, and a stored stand position with a radius lets HasLeftStoredPosition report that
 * the aircraft has moved away.
 */
#include "aircraft/UserAircraft.h"

#include "aircraft/AircraftConfigData.h"
#include "foundation/GeoMath.h"
#include "foundation/Units.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

// The same sphere as GeoMath, so StepFrom's offsets and the haversine distance in
// HasLeftStoredPosition use one radius.
constexpr double kEarthRadiusKm = GeoMath::SphereRadiusKm;
constexpr double kEngineRunningRpm = 500.0;
// A brake indicator strictly above this value counts as a set parking brake, in addition to a
// parking brake indicator of exactly 1.
constexpr double kBrakeIndicatorSet = 2.5;

// Rejects NaN and both infinities. With count 0 it returns true.
bool AllFinite(const double* values, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        if (!std::isfinite(values[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool UserAircraft::SetFromSimData(const double* block, std::size_t count) {
    // The block is read by fixed index. A refused block returns before any member is written, so
    // the previous placement and speeds stay.
    if (block == nullptr || count < kSimDataCount) {
        return false;
    }
    // The three world velocities (indices 6..8) are not kept, so they do not decide anything either.
    if (!AllFinite(block, 6) || !AllFinite(block + 9, 2)) {
        return false;
    }
    // Nothing is assigned until both finiteness checks pass. Pitch, bank and heading arrive in
    // radians and are stored in degrees.
    placement_.Set(block[0], block[1], block[2], false, false, block[3] * units::kDegreesPerRadian,
                   block[4] * units::kDegreesPerRadian, block[5] * units::kDegreesPerRadian);
    bodyVelocityZ_ = block[9];
    groundVelocity_ = block[10];
    return true;
}

// The placement keeps its heading in degrees, so 90 becomes pi/2, about 1.5708.
double UserAircraft::GetHeadingRadians() const { return placement_.GetHeading() * units::kPi / 180.0; }

bool UserAircraft::SetStateFromSimData(const double* block, std::size_t count) {
    // Unlike SetFromSimData, the values are not checked for finiteness. A NaN compares unequal to
    // 1.0, so it reads as false.
    if (block == nullptr || count < kStateDataCount) {
        return false;
    }
    const double parkingBrakeIndicator = block[0];
    const double beacon = block[1];
    const double engineCount = block[2];
    // Engine RPMs occupy indices 3 to 6, so at most four engines can be examined.
    const double* rpm = block + 3;
    const double brakeIndicator = block[7];
    const double slew = block[8];
    const double onGround = block[9];

    // Only an exact 1.0 sets a flag: 0.999 and 2.0 both read as false.
    onGround_ = onGround == 1.0;
    slewActive_ = slew == 1.0;

    parkingBrake_ = parkingBrakeIndicator == 1.0 || brakeIndicator > kBrakeIndicatorSet;
    // The override is applied after the simulator's value, so while it is active it decides the
    // flag whatever the block says.
    if (parkingBrakeOverrideActive_) {
        parkingBrake_ = parkingBrakeOverrideValue_;
    }
    beacon_ = beacon == 1.0;
    if (beaconOverrideActive_) {
        beacon_ = beaconOverrideValue_;
    }

    // Rounded half away from zero, so 0.5 is one engine and 4.5 is five; the range test comes before any
    // conversion to an integer (NaN fails it too).
    enginesRunning_ = false;
    if (engineCount >= 0.5 && engineCount < 4.5) {
        // The range test keeps the rounded count between 1 and 4, which keeps rpm inside its four
        // entries. For example, 2.4 rounds to 2, 4.49 rounds to 4, and 4.5 checks nothing.
        const int engines = static_cast<int>(std::round(engineCount));
        for (int i = 0; i < engines; ++i) {
            // One engine above the threshold is enough. With a count of 2 and RPMs 0 and 620, the
            // flag is set at the second engine.
            if (rpm[i] > kEngineRunningRpm) {
                enginesRunning_ = true;
                break;
            }
        }
    }
    return true;
}

void UserAircraft::SetProfileFromCreatedBy(const std::string& createdBy) {
    // A case-sensitive substring search anywhere in the creator text, so an empty creator never
    // matches.
    const bool outsideFamily = createdBy.find("Flight Sim Labs") != std::string::npos;
    // The profile and usesLVars_ are set together here. Only SetLVarProfile or SetUsesLVars can
    // later change one without the other.
    lvarProfile_ = outsideFamily ? kProfileAircraftVariables : 0;
    usesLVars_ = outsideFamily;
}

// Values above 0.5 read as on. Exactly 0.5 is off.
void UserAircraft::ApplyAircraftVariables(double parkingBrake, double beacon, double /*unused*/) {
    // Without aircraft variables both overrides are cleared, so the simulator's own flags apply
    // from the next state block.
    if (!usesLVars_) {
        SetBeaconOverride(false, false);
        SetParkingBrakeOverride(false, false);
        return;
    }
    // With aircraft variables but another profile, both overrides keep whatever they held before.
    if (lvarProfile_ != kProfileAircraftVariables) {
        return;
    }
    SetBeaconOverride(true, beacon > 0.5);
    SetParkingBrakeOverride(true, parkingBrake > 0.5);
}

void UserAircraft::LoadAircraftConfig(const AircraftConfigData& config) {
    SetProfileFromCreatedBy(config.GetCreatedBy());

    const std::vector<double>& eye = config.GetEyePointRelative();
    // An eye point list of any other length leaves the previous offsets in place.
    if (eye.size() == 3) {
        eyePoint_.SetOffsets(eye[0], eye[1], eye[2]);
    }
    const std::vector<double>& nose = config.GetNoseWheelRelative();
    // Three or more values are accepted and only the first three are used. When there is no nose
    // wheel, the old offsets stay but HasNoseWheel turns false.
    if (config.HasNoseWheel() && nose.size() >= 3) {
        noseWheel_.SetHasNoseWheel(true);
        noseWheel_.SetOffsets(nose[0], nose[1], nose[2]);
    } else {
        noseWheel_.SetHasNoseWheel(false);
    }

    // Main and upper deck doors are numbered from 1 each, in the order of the configuration.
    exits_.clear();
    // For doors main, upper, main the names are 1L, 1L Upper and 2L.
    int32_t mainDeck = 0;
    int32_t upperDeck = 0;
    for (const AircraftParameters::DoorData& door : config.GetExits()) {
        if (door.upperDeck != 0) {
            AddUpperExit(ExitData(door), ++upperDeck);
        } else {
            AddExit(ExitData(door), ++mainDeck);
        }
    }
}

// Divides north metres, converted to km, by the radius to get radians of latitude. East metres are
// divided by the radius times the cosine of the base latitude, so one metre east spans more
// degrees farther from the equator. The altitude argument is used as given and is not added to the
// base altitude.
LLAData UserAircraft::StepFrom(const LLAData& base, double north, double east, double altitude) {
    const double latitude = base.GetLatitude();
    return LLAData(latitude + (north / 1000.0 / kEarthRadiusKm) * units::kDegreesPerRadian,
                   base.GetLongitude() +
                       (east / 1000.0 / (std::cos(latitude * units::kPi / 180.0) * kEarthRadiusKm)) *
                           units::kDegreesPerRadian,
                   altitude);
}

void UserAircraft::UpdateEyePointPosition() {
    const double h = GetHeadingRadians();
    // Pitch is negated before the rotation below. The lateral offset Y is not used for the eye
    // point.
    const double p = -placement_.GetPitch() * units::kPi / 180.0;
    // The longitudinal offset keeps its sign: an eye point behind the reference point stays behind it.
    const double x = eyePoint_.GetOffsetX();
    const double z = eyePoint_.GetOffsetZ();
    // Rotates the longitudinal and vertical offsets by pitch. With p = 10°, x = 20 and z = 0,
    // along is about 19.70 m and up about 3.47 m. With p = 0 they stay x and z.
    const double along = std::cos(p) * x - std::sin(p) * z;
    const double up = std::sin(p) * x + std::cos(p) * z;
    // along is split into north and east by the heading. up is in metres and is converted to feet
    // before it is added to the placement altitude.
    const LLAData position = StepFrom(placement_, std::cos(h) * along, std::sin(h) * along,
                                      placement_.GetAltitude() + up * units::kFeetPerMetre);
    eyePoint_.Set(position.GetLatitude(), position.GetLongitude(), position.GetAltitude());
}

void UserAircraft::UpdateNoseWheelPosition() {
    const double h = GetHeadingRadians();
    // The nose wheel ignores pitch and the lateral offset: only X goes along the heading, and Z is
    // added straight to the altitude.
    const double x = noseWheel_.GetOffsetX();
    const LLAData position = StepFrom(placement_, std::cos(h) * x, std::sin(h) * x,
                                      placement_.GetAltitude() + noseWheel_.GetOffsetZ() * units::kFeetPerMetre);
    noseWheel_.Set(position.GetLatitude(), position.GetLongitude(), position.GetAltitude());
}

// operator[] creates the entry or overwrites one of the same name.
void UserAircraft::AddExit(const ExitData& exit, int32_t n) { exits_[std::to_string(n) + "L"] = exit; }

void UserAircraft::AddUpperExit(const ExitData& exit, int32_t n) {
    exits_[std::to_string(n) + "L Upper"] = exit;
}

const ExitData* UserAircraft::FindExitData(const std::string& name) const { return FindExit(exits_, name); }

ExitData UserAircraft::GetExit(const std::string& name) const {
    const ExitData* exit = FindExitData(name);
    // An unknown name yields a default-constructed ExitData, so callers cannot tell a missing exit
    // from one at the reference point.
    return exit != nullptr ? *exit : ExitData();
}

std::string UserAircraft::GetFirstExitName() const { return exits_.empty() ? std::string() : exits_.begin()->first; }

bool UserAircraft::AssignJetwayToExit(const std::string& name, int32_t jetwayObjectId) {
    // The non-const lookup changes the stored exit in place.
    ExitData* exit = FindExit(exits_, name);
    if (exit == nullptr) {
        return false;
    }
    exit->SetJetwayId(jetwayObjectId);
    return true;
}

bool UserAircraft::HasAssignedExit() const {
    for (const auto& [name, exit] : exits_) {
        // -1 is the no-jetway marker that ResetExitStates and ReleaseJetway write.
        if (exit.GetJetwayId() != -1) {
            return true;
        }
    }
    return false;
}

std::string UserAircraft::GetExitNameOfJetway(int32_t jetwayObjectId) const {
    for (const auto& [name, exit] : exits_) {
        // Called with -1, this returns the first exit that has no jetway.
        if (exit.GetJetwayId() == jetwayObjectId) {
            return name;
        }
    }
    return std::string();
}

void UserAircraft::ResetExitStates() {
    for (auto& [name, exit] : exits_) {
        exit.SetJetwayId(-1);
    }
}

std::size_t UserAircraft::ReleaseJetway(int32_t jetwayObjectId) {
    std::size_t released = 0;
    for (auto& [name, exit] : exits_) {
        // The -1 test stops a release of "no jetway" from counting unassigned exits. Two exits on
        // jetway 7 return 2.
        if (exit.GetJetwayId() == jetwayObjectId && jetwayObjectId != -1) {
            exit.SetJetwayId(-1);
            ++released;
        }
    }
    return released;
}

LLAData UserAircraft::GetDoorPosition(const std::string& name, double extraLongitudinal) const {
    // Unknown doors use default values from GetExit. Only the longitudinal x is used here; unlike
    // GetDockingDoorPosition, y is ignored.
    const ExitData exit = GetExit(name);
    const double h = GetHeadingRadians();
    const double x = exit.x + extraLongitudinal;
    // Starts at z, lowers by half the door height, then adds the vertical offset. With z 3, height
    // 2 and offset 0.2 that is 2.2 m, about 7.2 ft above the placement altitude.
    const double altitudeFt = placement_.GetAltitude() +
                              (exit.z - 0.5 * exit.GetDoorHeight() + exit.GetVerticalOffset()) * units::kFeetPerMetre;
    return StepFrom(placement_, std::cos(h) * x, std::sin(h) * x, altitudeFt);
}

LLAData UserAircraft::GetDockingDoorPosition(const std::string& name, const DoorParameters* doorParameters,
                                             double lateralOffset, double longitudinalOffset, bool rotate) {
    ExitData exit = GetExit(name);
    // The parameters go both into the local copy used below and into the stored exit, so later
    // GetExit calls return them.
    if (doorParameters != nullptr) {
        exit.SetDoorParameters(*doorParameters);
        if (ExitData* stored = FindExit(exits_, name)) {
            stored->SetDoorParameters(*doorParameters);
        }
    }
    double a = lateralOffset;
    double b = longitudinalOffset;
    // rotate turns the lateral/longitudinal pair by the door angle. At 90°, lateral 1 and
    // longitudinal 0 become a = 0 and b = 1.
    if (rotate) {
        const double angle = exit.GetDoorAngle() * units::kPi / 180.0;
        a = std::cos(angle) * lateralOffset - std::sin(angle) * longitudinalOffset;
        b = std::cos(angle) * longitudinalOffset + std::sin(angle) * lateralOffset;
    }
    const double x = exit.x + b;
    // The lateral offset is subtracted from y, while the longitudinal offset is added to x.
    const double y = exit.y - a;
    const double h = GetHeadingRadians();
    // Rotates body x and y into north and east by heading. At heading 0, x points north and y
    // points east.
    const double north = std::cos(h) * x - std::sin(h) * y;
    const double east = std::sin(h) * x + std::cos(h) * y;
    const double altitudeFt = placement_.GetAltitude() +
                              (exit.z - 0.5 * exit.GetDoorHeight() + exit.GetVerticalOffset()) * units::kFeetPerMetre;
    return StepFrom(placement_, north, east, altitudeFt);
}

LLAData UserAircraft::OffsetPosition(const LLAData& base, double angle, double height, double verticalOffset,
                                     double lateralOffset, double longitudinalOffset, bool rotate) const {
    double lateral = lateralOffset;
    double longitudinal = longitudinalOffset;
    if (rotate) {
        // The angle used is pi minus the given angle, and the longitudinal term is negated. At
        // 180°, a is 0: lateral stays as it is and longitudinal flips sign.
        const double a = units::kPi - angle * units::kPi / 180.0;
        lateral = std::cos(a) * lateralOffset - std::sin(a) * longitudinalOffset;
        longitudinal = std::sin(a) * lateralOffset - std::cos(a) * longitudinalOffset;
    }
    const double h = GetHeadingRadians();
    const double north = std::cos(h) * longitudinal - std::sin(h) * lateral;
    const double east = std::cos(h) * lateral + std::sin(h) * longitudinal;
    // The point is lowered by half the height plus the vertical offset, in feet, where door
    // positions add the vertical offset instead.
    return StepFrom(base, north, east, base.GetAltitude() - (0.5 * height + verticalOffset) * units::kFeetPerMetre);
}

void UserAircraft::StoreStandPosition(double radius) {
    const double latitude = placement_.GetLatitude();
    const double longitude = placement_.GetLongitude();
    // The stored position comes from the current placement, and its altitude is always 0.
    if (!std::isfinite(latitude) || !std::isfinite(longitude) || !std::isfinite(radius)) {
        return;
    }
    storedPosition_.Set(latitude, longitude, 0.0);
    standRadius_ = radius;
}

void UserAircraft::ResetStoredPosition() {
    // Zero latitude and longitude are what HasStoredPosition reads as nothing stored.
    storedPosition_.Set(0.0, 0.0, 0.0);
    standRadius_ = 0.0;
}

bool UserAircraft::HasStoredPosition() const {
    return storedPosition_.GetLatitude() != 0.0 && storedPosition_.GetLongitude() != 0.0;
}

bool UserAircraft::HasLeftStoredPosition() const {
    if (!HasStoredPosition()) {
        return false;
    }
    // A distance exactly equal to the radius does not count as left.
    return GeoMath::HaversineDistance(storedPosition_.GetLatitude(), storedPosition_.GetLongitude(),
                                      placement_.GetLatitude(), placement_.GetLongitude()) > standRadius_;
}
