#include "simulator/MapPicture.h"

#include "simulator/AircraftDoors.h"
#include "simulator/PlacedNames.h"

#include "foundation/Units.h"
#include "platform/machine.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <fstream>
#include <optional>
#include <unordered_map>

namespace simulator {

namespace {

// The equatorial radius of the earth, for the local projection.
constexpr double kEarthRadiusM = 6378137.0;

// Panel layout, in pixels: a header line, the map, and beside it a column with the close view around the
// user aircraft and the legend.
constexpr double kMapW = 800, kHeaderH = 48, kMapH = 800, kSideW = 320, kGap = 16;
constexpr double kPanelW = kMapW + kSideW, kPanelH = kHeaderH + kMapH;
constexpr double kMarginPx = 40;  // inside the map area, around the drawn things
// The smallest stretch of ground a panel shows, and the room kept around the drawn places (half an
// airliner), in metres.
constexpr double kMinExtentM = 80, kPadM = 25;
// The close view: a square of kCloseM metres around the user aircraft, kClosePx pixels wide.
constexpr double kCloseM = 120, kClosePx = 296;
// A door counts as reached by a jetway when a jetway or one of its parts stands this close to it.
constexpr double kServedM = 3.0;
// A part is drawn joined to the jetway whose title begins its own, when within this distance.
constexpr double kJoinPartM = 80;
// A label's lines: line height and the width of a character (of what an object shows, in monospace, a
// little wider); its box reaches kLabelAscentPx above its first baseline, kLabelDescentPx below its last
// and kLabelHaloPx beyond its ends, its white halo included.
constexpr double kLabelLineH = 14, kLabelCharW = 7, kShowsCharW = 7.5;
constexpr double kLabelAscentPx = 11, kLabelDescentPx = 4, kLabelHaloPx = 1;
// Where a label is tried: on six rings around its object, the first kLabelGapPx beyond the object's
// shape, the others kLabelRingsPx beyond the first: close together near the object, where most labels
// find room, wider apart farther out; on each ring in the directions below. Beyond them a label on the
// main map goes to the key beside the map.
constexpr double kLabelGapPx = 4;
constexpr double kLabelRingsPx[] = {0, 10, 20, 35, 60, 100};
// The side of the cells by which a view notes what its labels keep clear of, and of the squares it marks
// where it holds something.
constexpr double kCellPx = 16, kMarkPx = 2;
// The sides of the polygon a round marker is noted as (within a hundredth of its radius).
constexpr int kRoundSides = 24;
// How many rings further out than its first free place a label looks for one clear of the leaders.
constexpr int kTidyRings = 2;
// The directions, in degrees clockwise from the right (y grows downwards), in the order they are tried:
// right, left, above, below, the four diagonals, those between, then those between these.
constexpr double kLabelDirections[] = {0,      180,    -90,    90,     -45,    45,     -135,   135,
                                       -22.5,  22.5,   -157.5, 157.5,  -67.5,  67.5,   -112.5, 112.5,
                                       11.25,  191.25, -78.75, 101.25, -33.75, 56.25,  -123.75, 146.25,
                                       -11.25, 33.75,  -146.25, 168.75, -56.25, 78.75, -101.25, 123.75};
// A door's name in the close view: its font's character width and its box around the baseline.
constexpr double kDoorNameCharW = 6, kDoorNameAscentPx = 9, kDoorNameDescentPx = 3;
// The height of the legend beside the map (its ten lines), where the key starts below it.
constexpr double kLegendH = 10 * 18 + 16;
constexpr size_t kMaxLabelBytes = 48;

// A generic airliner seen from above, nose up: (metres right, metres forward) of its right half, nose to
// tail; the left half mirrors it.
constexpr double kAircraftHalf[][2] = {{0, 19},    {1.3, 18},    {2, 16},    {2, 3},   {17, -4},   {17, -6.5},
                                       {2, -3.5},  {2, -13},     {6.5, -17.5}, {6.5, -19}, {1, -18.5}, {0, -19.5}};
constexpr double kAircraftLengthM = 38.5;
constexpr double kMinAircraftPx = 16;

std::string Num(double v)
{
    if (!std::isfinite(v)) v = 0;
    if (std::fabs(v) < 0.005) v = 0;  // no "-0.00"
    char buffer[48];
    std::snprintf(buffer, sizeof(buffer), "%.2f", v);
    return buffer;
}

std::string Fixed(const char* format, double v)
{
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), format, std::isfinite(v) ? v : 0.0);
    return buffer;
}

std::string Lower(const std::string& text)
{
    std::string out = text;
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool Contains(const std::string& lower, const char* word)
{
    return lower.find(word) != std::string::npos;
}

const char* KindClass(MapKind kind)
{
    switch (kind) {
    case MapKind::UserAircraft: return "user-aircraft";
    case MapKind::AiAircraft: return "ai-aircraft";
    case MapKind::Jetway: return "jetway";
    case MapKind::JetwayPart: return "jetway-part";
    case MapKind::Vdgs: return "vdgs";
    case MapKind::GateNumber: return "gate-number";
    case MapKind::Object: break;
    }
    return "object";
}

// A label cut to a readable length at a character boundary.
std::string ShortLabel(const std::string& title)
{
    if (title.size() <= kMaxLabelBytes) return title;
    size_t cut = kMaxLabelBytes;
    while (cut > 0 && (static_cast<unsigned char>(title[cut]) & 0xC0) == 0x80) --cut;
    return title.substr(0, cut) + "...";
}

// Length in characters (UTF-8 lead bytes), for the width of a label.
size_t Characters(const std::string& text)
{
    size_t n = 0;
    for (char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// A text of characters charW pixels wide cut, at a character boundary and marked "...", to fit widthPx.
std::string FitText(const std::string& text, double charW, double widthPx)
{
    const double fits = std::floor(widthPx / charW);
    if (static_cast<double>(Characters(text)) <= fits) return text;
    const size_t keep = fits > 3 ? static_cast<size_t>(fits) - 3 : 0;
    size_t cut = 0;
    for (size_t kept = 0; cut < text.size(); ++cut) {
        if ((static_cast<unsigned char>(text[cut]) & 0xC0) != 0x80 && kept++ == keep) break;
    }
    return text.substr(0, cut) + (fits >= 3 ? "..." : "");
}

// A place in local metres: east and north of the projection's centre.
struct Local {
    double eastM = 0, northM = 0;
};

class Projection {
public:
    Projection(double latitudeDeg, double longitudeDeg) : lat0_(latitudeDeg), lon0_(longitudeDeg)
    {
        cosLat_ = std::max(1e-6, std::cos(latitudeDeg * units::kRadiansPerDegree));
    }

    Local Project(double latitudeDeg, double longitudeDeg) const
    {
        double dLon = std::fmod(longitudeDeg - lon0_, 360.0);
        if (dLon > 180) dLon -= 360;
        if (dLon < -180) dLon += 360;
        return {dLon * units::kRadiansPerDegree * kEarthRadiusM * cosLat_,
                (latitudeDeg - lat0_) * units::kRadiansPerDegree * kEarthRadiusM};
    }

    Local Project(const MapItem& item) const { return Project(item.latitudeDeg, item.longitudeDeg); }

    // Back from local metres (for the centre of the drawn things).
    std::pair<double, double> Unproject(const Local& p) const
    {
        return {lat0_ + p.northM / kEarthRadiusM * units::kDegreesPerRadian,
                lon0_ + p.eastM / (kEarthRadiusM * cosLat_) * units::kDegreesPerRadian};
    }

private:
    double lat0_, lon0_, cosLat_;
};

bool Placed(const MapItem& item)
{
    return std::isfinite(item.latitudeDeg) && std::isfinite(item.longitudeDeg) && std::fabs(item.latitudeDeg) <= 90;
}

// The largest of 1, 2, 5 times a power of ten metres not above limitM.
double NiceLength(double limitM)
{
    if (!(limitM > 0)) return 1;
    const double power = std::pow(10.0, std::floor(std::log10(limitM)));
    for (double step : {5.0, 2.0, 1.0})
        if (step * power <= limitM) return step * power;
    return power;
}

// Whether the segment a-b has a point in the box (clipped against its four sides).
bool SegmentMeetsBox(const MapPoint& a, const MapPoint& b, const MapBox& box)
{
    double t0 = 0, t1 = 1;
    const double dx = b.x - a.x, dy = b.y - a.y;
    // Each side: p * t <= q keeps the segment within it.
    const double sides[4][2] = {{-dx, a.x - box.x0}, {dx, box.x1 - a.x}, {-dy, a.y - box.y0}, {dy, box.y1 - a.y}};
    for (const auto& [p, q] : sides) {
        if (p == 0) {
            if (q < 0) return false;
            continue;
        }
        const double t = q / p;
        if (p < 0) t0 = std::max(t0, t);
        else t1 = std::min(t1, t);
        if (t0 > t1) return false;
    }
    return true;
}

// Whether a point lies inside a closed outline (even-odd rule).
bool PointInOutline(const MapPoint& p, const std::vector<MapPoint>& outline)
{
    bool inside = false;
    for (size_t i = 0, j = outline.size() - 1; i < outline.size(); j = i++) {
        const MapPoint& a = outline[i];
        const MapPoint& b = outline[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y)) inside = !inside;
    }
    return inside;
}

// Whether a shape meets a box: one of its edges has a point in the box, or its outline holds the box.
bool ShapeMeetsBox(const MapShape& shape, const MapBox& box)
{
    const std::vector<MapPoint>& points = shape.points;
    if (points.empty()) return false;
    // (A corner within the box settles it at once.)
    for (const MapPoint& p : points)
        if (p.x >= box.x0 && p.x <= box.x1 && p.y >= box.y0 && p.y <= box.y1) return true;
    if (points.size() == 1) return false;
    const size_t edges = shape.closed ? points.size() : points.size() - 1;
    for (size_t i = 0; i < edges; ++i)
        if (SegmentMeetsBox(points[i], points[(i + 1) % points.size()], box)) return true;
    return shape.closed && PointInOutline({box.x0, box.y0}, points);
}

MapBox BoundsOf(const std::vector<MapPoint>& points)
{
    MapBox box{points[0].x, points[0].y, points[0].x, points[0].y};
    for (const MapPoint& p : points) {
        box.x0 = std::min(box.x0, p.x);
        box.y0 = std::min(box.y0, p.y);
        box.x1 = std::max(box.x1, p.x);
        box.y1 = std::max(box.y1, p.y);
    }
    return box;
}

// What a view's labels keep clear of (shapes, labels, leaders), each noted by its index in the square
// cells of the view that its bounds touch, so that a place is tested only against what lies in its own
// cells. Nothing beyond the view is noted: no label is placed there.
class Cells {
public:
    void Reset(const MapBox& bounds)
    {
        bounds_ = bounds;
        columns_ = std::max(1, static_cast<int>(std::ceil((bounds.x1 - bounds.x0) / kCellPx)));
        rows_ = std::max(1, static_cast<int>(std::ceil((bounds.y1 - bounds.y0) / kCellPx)));
        cells_.assign(static_cast<size_t>(columns_) * static_cast<size_t>(rows_), {});
        seen_.clear();
        stamp_ = 0;
    }

    void Add(size_t index, const MapBox& box)
    {
        if (seen_.size() <= index) seen_.resize(index + 1, 0);
        int c0 = 0, c1 = 0, r0 = 0, r1 = 0;
        if (!Range(box, c0, c1, r0, r1)) return;
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c) cells_[Cell(c, r)].push_back(index);
    }

    // Calls visit(index) once for each thing noted in a cell the box touches, until visit returns false.
    template <class F>
    void Visit(const MapBox& box, F&& visit)
    {
        int c0 = 0, c1 = 0, r0 = 0, r1 = 0;
        if (!Range(box, c0, c1, r0, r1)) return;
        ++stamp_;
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c)
                for (const size_t index : cells_[Cell(c, r)]) {
                    if (seen_[index] == stamp_) continue;
                    seen_[index] = stamp_;
                    if (!visit(index)) return;
                }
    }

private:
    size_t Cell(int c, int r) const { return static_cast<size_t>(r) * static_cast<size_t>(columns_) + static_cast<size_t>(c); }

    // The cells a box touches; false when it lies beyond the view (or has no place).
    bool Range(const MapBox& box, int& c0, int& c1, int& r0, int& r1) const
    {
        if (!(box.x1 >= bounds_.x0 && box.x0 <= bounds_.x1 && box.y1 >= bounds_.y0 && box.y0 <= bounds_.y1))
            return false;
        auto cell = [](double offsetPx, int count) {
            return std::clamp(static_cast<int>(std::floor(std::max(0.0, offsetPx) / kCellPx)), 0, count - 1);
        };
        c0 = cell(box.x0 - bounds_.x0, columns_);
        c1 = cell(std::min(box.x1, bounds_.x1) - bounds_.x0, columns_);
        r0 = cell(box.y0 - bounds_.y0, rows_);
        r1 = cell(std::min(box.y1, bounds_.y1) - bounds_.y0, rows_);
        return true;
    }

    MapBox bounds_;
    int columns_ = 1, rows_ = 1;
    std::vector<std::vector<size_t>> cells_;
    std::vector<uint32_t> seen_;  // by index: the stamp of the last visit that met it
    uint32_t stamp_ = 0;
};

// Where a view holds something its labels keep clear of, by squares of kMarkPx: a square is marked when
// a point on a shape's edge or the inside of a label lies in it. A place that holds a marked square whole
// meets something for sure: in a crowded view most places are refused by this alone, without the exact
// tests.
class Marks {
public:
    void Reset(const MapBox& bounds)
    {
        bounds_ = bounds;
        columns_ = std::max(1, static_cast<int>(std::ceil((bounds.x1 - bounds.x0) / kMarkPx)));
        rows_ = std::max(1, static_cast<int>(std::ceil((bounds.y1 - bounds.y0) / kMarkPx)));
        words_ = (static_cast<size_t>(columns_) + 63) / 64;
        bits_.assign(static_cast<size_t>(rows_) * words_, 0);
    }

    // Marks the squares of points along a shape's edges, no farther apart than a square's side.
    void MarkShape(const std::vector<MapPoint>& points, bool closed)
    {
        if (points.empty()) return;
        const size_t edges = points.size() == 1 ? 1 : closed ? points.size() : points.size() - 1;
        for (size_t i = 0; i < edges; ++i) {
            const MapPoint& a = points[i];
            const MapPoint& b = points[(i + 1) % points.size()];
            const double steps = std::min(1e4, std::ceil(std::hypot(b.x - a.x, b.y - a.y) / kMarkPx));
            for (double k = 0; k <= steps; ++k) {
                const double t = steps > 0 ? k / steps : 0;
                Mark(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t);
            }
        }
    }

    // Marks the squares whose inside meets the inside of the box.
    void MarkInside(const MapBox& box)
    {
        const int c0 = Clamp(std::floor((box.x0 - bounds_.x0) / kMarkPx), columns_);
        const int c1 = Clamp(std::ceil((box.x1 - bounds_.x0) / kMarkPx) - 1, columns_);
        const int r0 = Clamp(std::floor((box.y0 - bounds_.y0) / kMarkPx), rows_);
        const int r1 = Clamp(std::ceil((box.y1 - bounds_.y0) / kMarkPx) - 1, rows_);
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c) Set(c, r);
    }

    // Whether a square that lies whole within the box is marked.
    bool HoldsMark(const MapBox& box) const
    {
        // (A hair inside, so that rounding never counts a square the box only touches.)
        const double c0 = std::ceil((box.x0 - bounds_.x0) / kMarkPx + 1e-9);
        const double c1 = std::floor((box.x1 - bounds_.x0) / kMarkPx - 1e-9) - 1;
        const double r0 = std::ceil((box.y0 - bounds_.y0) / kMarkPx + 1e-9);
        const double r1 = std::floor((box.y1 - bounds_.y0) / kMarkPx - 1e-9) - 1;
        if (!(c0 <= c1 && r0 <= r1 && c0 >= 0 && r0 >= 0 && c1 < columns_ && r1 < rows_)) return false;
        const size_t first = static_cast<size_t>(c0), last = static_cast<size_t>(c1);
        for (size_t r = static_cast<size_t>(r0); r <= static_cast<size_t>(r1); ++r) {
            const uint64_t* row = &bits_[r * words_];
            for (size_t w = first / 64; w <= last / 64; ++w) {
                uint64_t mask = ~uint64_t{0};
                if (w == first / 64) mask &= ~uint64_t{0} << (first % 64);
                if (w == last / 64 && last % 64 != 63) mask &= (uint64_t{1} << (last % 64 + 1)) - 1;
                if (row[w] & mask) return true;
            }
        }
        return false;
    }

private:
    static int Clamp(double cell, int count)
    {
        return cell >= 0 ? static_cast<int>(std::min(cell, count - 1.0)) : 0;  // (no number: the first)
    }

    void Mark(double x, double y)
    {
        if (!(x >= bounds_.x0 && x <= bounds_.x1 && y >= bounds_.y0 && y <= bounds_.y1)) return;
        Set(Clamp(std::floor((x - bounds_.x0) / kMarkPx), columns_), Clamp(std::floor((y - bounds_.y0) / kMarkPx), rows_));
    }

    void Set(int c, int r)
    {
        bits_[static_cast<size_t>(r) * words_ + static_cast<size_t>(c) / 64] |= uint64_t{1} << (c % 64);
    }

    MapBox bounds_;
    int columns_ = 1, rows_ = 1;
    size_t words_ = 1;
    std::vector<uint64_t> bits_;
};

// Drawn items by their places in local metres, in square cells of a given side: what stands within that
// side of a place is found in the nine cells around it.
class NearbyItems {
public:
    explicit NearbyItems(double cellM) : cellM_(cellM) {}

    void Add(size_t slot, const Local& p)
    {
        if (Usable(p)) cells_[Key(Cell(p.eastM), Cell(p.northM))].push_back(slot);
    }

    // Calls visit(slot) for every item noted within the cell side of p (and some farther ones); none for a
    // place that is no number.
    template <class F>
    void Near(const Local& p, F&& visit) const
    {
        if (!Usable(p)) return;
        const int64_t e = Cell(p.eastM), n = Cell(p.northM);
        for (int64_t de = -1; de <= 1; ++de)
            for (int64_t dn = -1; dn <= 1; ++dn) {
                const auto found = cells_.find(Key(e + de, n + dn));
                if (found != cells_.end())
                    for (const size_t slot : found->second) visit(slot);
            }
    }

private:
    // (Far beyond any drawn place, a cell number could not be held.)
    bool Usable(const Local& p) const
    {
        return std::fabs(p.eastM / cellM_) < 1e15 && std::fabs(p.northM / cellM_) < 1e15;
    }
    int64_t Cell(double m) const { return static_cast<int64_t>(std::floor(m / cellM_)); }
    static uint64_t Key(int64_t e, int64_t n)
    {
        return (static_cast<uint64_t>(e) << 32) ^ (static_cast<uint64_t>(n) & 0xFFFFFFFFu);
    }

    double cellM_;
    std::unordered_map<uint64_t, std::vector<size_t>> cells_;
};

// Where the segment from a to b first meets the segment from c to d, as a fraction of the way from a to b;
// nullopt when they do not meet (or run parallel).
std::optional<double> Crossing(const MapPoint& a, const MapPoint& b, const MapPoint& c, const MapPoint& d)
{
    const double rx = b.x - a.x, ry = b.y - a.y, sx = d.x - c.x, sy = d.y - c.y;
    const double denominator = rx * sy - ry * sx;
    if (std::fabs(denominator) < 1e-12) return std::nullopt;
    const double qx = c.x - a.x, qy = c.y - a.y;
    const double t = (qx * sy - qy * sx) / denominator, u = (qx * ry - qy * rx) / denominator;
    if (t < 0 || t > 1 || u < 0 || u > 1) return std::nullopt;
    return t;
}

// How local metres land on the picture: pixels per metre, the place at the view's centre and that centre
// in pixels.
struct View {
    double pxPerM = 1, midE = 0, midN = 0, cx = 0, cy = 0;
    double X(const Local& p) const { return cx + (p.eastM - midE) * pxPerM; }
    double Y(const Local& p) const { return cy - (p.northM - midN) * pxPerM; }
};

class Panel {
public:
    Panel(std::string& out, const MapScene& scene, int index, double originX, double originY, MapLayout* layout)
        : out_(out), scene_(scene), prefix_("p" + std::to_string(index) + "-"), ox_(originX), oy_(originY),
          layout_(layout)
    {
    }

    void Draw()
    {
        Select();
        Fit();
        out_ += "<g class=\"panel\" id=\"" + prefix_ + "panel\" transform=\"translate(" + Num(ox_) + " " + Num(oy_) +
                ")\">\n";
        out_ += "<defs>" + Clip("map", 0, kHeaderH, kMapW, kMapH) +
                Clip("close", kMapW + 12, kHeaderH + 28, kClosePx, kClosePx) + "</defs>\n";
        out_ += "<rect class=\"frame\" x=\"0\" y=\"0\" width=\"" + Num(kPanelW) + "\" height=\"" + Num(kPanelH) + "\"/>\n";
        out_ += "<rect class=\"ground\" x=\"0\" y=\"" + Num(kHeaderH) + "\" width=\"" + Num(kMapW) + "\" height=\"" +
                Num(kMapH) + "\"/>\n";
        Header();
        out_ += "<g class=\"map\" clip-path=\"url(#" + prefix_ + "clip-map)\">\n";
        DrawItems(main_, false);
        if (drawn_.empty())
            out_ += "<text class=\"note\" x=\"" + Num(kMapW / 2) + "\" y=\"" + Num(kHeaderH + kMapH / 2) +
                    "\" text-anchor=\"middle\">nothing to draw</text>\n";
        out_ += "</g>\n";
        NorthArrow();
        ScaleBar(main_, ScaleBarPlace(false));
        CloseView();
        Legend(kMapW + 12, kHeaderH + 28 + kClosePx + 40);
        Key(kMapW + 12, kHeaderH + 28 + kClosePx + 40 + kLegendH);
        out_ += "</g>\n";
    }

private:
    std::string Clip(const char* name, double x, double y, double w, double h) const
    {
        return "<clipPath id=\"" + prefix_ + "clip-" + name + "\"><rect x=\"" + Num(x) + "\" y=\"" + Num(y) +
               "\" width=\"" + Num(w) + "\" height=\"" + Num(h) + "\"/></clipPath>";
    }

    // Which items this panel draws: those within kMapRadiusM of the user aircraft, or of the first placed
    // item when the user aircraft has no place.
    void Select()
    {
        const MapItem* anchor = nullptr;
        for (const MapItem& item : scene_.items)
            if (Placed(item) && item.kind == MapKind::UserAircraft) {
                anchor = &item;
                break;
            }
        for (const MapItem& item : scene_.items)
            if (!anchor && Placed(item)) anchor = &item;
        unplaced_ = scene_.unplaced;
        for (const MapItem& item : scene_.items) unplaced_ += !Placed(item);
        if (!anchor) return;
        const Projection around(anchor->latitudeDeg, anchor->longitudeDeg);
        for (size_t i = 0; i < scene_.items.size(); ++i) {
            const MapItem& item = scene_.items[i];
            if (!Placed(item)) continue;
            const Local p = around.Project(item);
            if (std::hypot(p.eastM, p.northM) <= kMapRadiusM) drawn_.push_back(i);
            else ++far_;
        }
        // The centre of the drawn things, for the projection of the picture.
        double e0 = 0, e1 = 0, n0 = 0, n1 = 0;
        bool first = true;
        for (size_t i : drawn_) {
            const Local p = around.Project(scene_.items[i]);
            e0 = first ? p.eastM : std::min(e0, p.eastM);
            e1 = first ? p.eastM : std::max(e1, p.eastM);
            n0 = first ? p.northM : std::min(n0, p.northM);
            n1 = first ? p.northM : std::max(n1, p.northM);
            first = false;
        }
        const auto [lat, lon] = around.Unproject({(e0 + e1) / 2, (n0 + n1) / 2});
        centreLat_ = lat;
        centreLon_ = lon;
        projection_ = Projection(lat, lon);
        for (size_t i : drawn_) places_.push_back(projection_.Project(scene_.items[i]));
        for (size_t slot = 0; slot < drawn_.size(); ++slot)
            if (scene_.items[drawn_[slot]].kind == MapKind::UserAircraft && !user_) user_ = slot;
        JoinParts();
    }

    // Each jetway part to the nearest jetway whose title begins its own (of two as near, the first drawn).
    // Notes the jetways and their parts by their places for the doors they serve.
    void JoinParts()
    {
        NearbyItems jetways(kJoinPartM);
        std::vector<std::string> titles(drawn_.size());  // of the jetways, without regard to case
        for (size_t b = 0; b < drawn_.size(); ++b) {
            const MapItem& item = scene_.items[drawn_[b]];
            if (item.kind == MapKind::Jetway || item.kind == MapKind::JetwayPart) jetwayPlaces_.Add(b, places_[b]);
            if (item.kind != MapKind::Jetway || item.title.empty()) continue;
            titles[b] = Lower(item.title);
            jetways.Add(b, places_[b]);
        }
        for (size_t a = 0; a < drawn_.size(); ++a) {
            const MapItem& part = scene_.items[drawn_[a]];
            if (part.kind != MapKind::JetwayPart) continue;
            const std::string partTitle = Lower(part.title);
            double best = kJoinPartM;
            std::optional<size_t> found;
            jetways.Near(places_[a], [&](size_t b) {
                if (partTitle.rfind(titles[b], 0) != 0) return;
                const double d = std::hypot(places_[a].eastM - places_[b].eastM, places_[a].northM - places_[b].northM);
                if (d <= best && (!found || d < best || (d == best && b < *found))) {
                    best = d;
                    found = b;
                }
            });
            if (found) joins_.emplace_back(a, *found);
        }
    }

    void Fit()
    {
        double e0 = 0, e1 = 0, n0 = 0, n1 = 0;
        for (size_t k = 0; k < places_.size(); ++k) {
            e0 = k ? std::min(e0, places_[k].eastM) : places_[k].eastM;
            e1 = k ? std::max(e1, places_[k].eastM) : places_[k].eastM;
            n0 = k ? std::min(n0, places_[k].northM) : places_[k].northM;
            n1 = k ? std::max(n1, places_[k].northM) : places_[k].northM;
        }
        const double extentM = std::max({e1 - e0, n1 - n0, kMinExtentM}) + 2 * kPadM;
        main_ = {(kMapW - 2 * kMarginPx) / extentM, (e0 + e1) / 2, (n0 + n1) / 2, kMapW / 2, kHeaderH + kMapH / 2};
        if (user_)
            close_ = {kClosePx / kCloseM, places_[*user_].eastM, places_[*user_].northM, kMapW + 12 + kClosePx / 2,
                      kHeaderH + 28 + kClosePx / 2};
    }

    // The aircraft, then the joins and the objects on top of them; then the aircraft's doors, over the
    // jetway heads that stand at them, and the labels' leaders and the labels over everything, so that no
    // shape and no leader hides a door, its mark or a name. Every shape is noted as it is drawn; the labels
    // are placed once all are known, each clear of them. The close view draws what lies within its square
    // and labels its jetways and guidance displays (each item keeps its title as a tooltip).
    void DrawItems(const View& view, bool close)
    {
        auto within = [&](size_t slot) {
            return !close || (std::fabs(places_[slot].eastM - view.midE) <= kCloseM / 2 + kPadM &&
                              std::fabs(places_[slot].northM - view.midN) <= kCloseM / 2 + kPadM);
        };
        auto isAircraft = [&](size_t slot) {
            const MapKind kind = scene_.items[drawn_[slot]].kind;
            return kind == MapKind::UserAircraft || kind == MapKind::AiAircraft;
        };
        closeView_ = close;
        const MapBox bounds = close ? MapBox{kMapW + 12, kHeaderH + 28, kMapW + 12 + kClosePx, kHeaderH + 28 + kClosePx}
                                    : MapBox{0, kHeaderH, kMapW, kHeaderH + kMapH};
        shapes_.clear();
        shapeBounds_.clear();
        labels_.clear();
        leaders_.clear();
        for (Cells* cells : {&shapeCells_, &labelCells_, &leaderCells_}) cells->Reset(bounds);
        marks_.Reset(bounds);
        // No label hides the scale bar or the north arrow.
        AddShape({}, MapShapeRole::Scale, Corners(ScaleBarBox(view, close)), true);
        if (!close) AddShape({}, MapShapeRole::Scale, Corners(kNorthArrowBox), true);
        leaderLayer_.clear();
        labelLayer_.clear();
        std::vector<Drawn> reaches;  // of the items drawn
        for (bool aircraft : {true, false}) {
            if (!aircraft)
                for (const auto& [part, jetway] : joins_)
                    if (within(part) || within(jetway)) Join(view, part, jetway);
            for (size_t slot = 0; slot < drawn_.size(); ++slot)
                if (isAircraft(slot) == aircraft && within(slot)) {
                    const size_t first = shapes_.size();
                    const double reachPx = Item(view, scene_.items[drawn_[slot]], slot, close);
                    // Its outline: the first closed shape it drew.
                    std::optional<size_t> outline;
                    for (size_t i = first; i < shapes_.size() && !outline; ++i)
                        if (shapes_[i].closed) outline = i;
                    reaches.push_back({slot, reachPx, outline});
                }
        }
        for (size_t slot = 0; slot < drawn_.size(); ++slot)
            if (isAircraft(slot) && within(slot)) Doors(view, scene_.items[drawn_[slot]], slot, close, bounds);
        for (const Drawn& drawn : reaches) {
            const MapItem& item = scene_.items[drawn_[drawn.slot]];
            const double x = view.X(places_[drawn.slot]), y = view.Y(places_[drawn.slot]);
            const bool shown = x >= bounds.x0 && x <= bounds.x1 && y >= bounds.y0 && y <= bounds.y1;
            if (!close || (shown && (item.kind == MapKind::Jetway || item.kind == MapKind::Vdgs)))
                Label(item, {x, y, drawn.reachPx, drawn.outline}, bounds);
        }
        if (!leaderLayer_.empty()) out_ += "<g class=\"leaders\">\n" + leaderLayer_ + "</g>\n";
        if (!labelLayer_.empty()) out_ += "<g class=\"labels\">\n" + labelLayer_ + "</g>\n";
        if (layout_)
            for (MapShape& shape : shapes_) layout_->shapes.push_back(std::move(shape));
    }

    // An item drawn: its slot, how far its shapes reach from its place in pixels, and its outline in shapes_.
    struct Drawn {
        size_t slot = 0;
        double reachPx = 0;
        std::optional<size_t> outline;
    };

    // What a label stands for: its object's place in pixels, the reach of its shapes and its outline.
    struct Anchor {
        double x = 0, y = 0, reachPx = 0;
        std::optional<size_t> outline;
    };

    // Where an item's own shapes are drawn: rotated by its heading about its place.
    struct Frame {
        double x = 0, y = 0, headingDeg = 0;
        ObjectId id = 0;
        MapKind kind = MapKind::Object;
    };

    // Notes a shape drawn in the item's frame (pixels), in the picture's pixels, for the labels to keep
    // clear of.
    void AddShape(const Frame& frame, MapShapeRole role, std::vector<MapPoint> points, bool closed)
    {
        const double h = frame.headingDeg * std::numbers::pi / 180, c = std::cos(h), s = std::sin(h);
        for (MapPoint& p : points) p = {frame.x + p.x * c - p.y * s, frame.y + p.x * s + p.y * c};
        shapeBounds_.push_back(BoundsOf(points));
        shapeCells_.Add(shapes_.size(), shapeBounds_.back());
        marks_.MarkShape(points, closed);
        shapes_.push_back({frame.id, frame.kind, role, closeView_, closed, std::move(points)});
    }

    static std::vector<MapPoint> Corners(const MapBox& b)
    {
        return {{b.x0, b.y0}, {b.x1, b.y0}, {b.x1, b.y1}, {b.x0, b.y1}};
    }
    // A square of half side r around (x, y) in the item's frame.
    static std::vector<MapPoint> Square(double x, double y, double r) { return Corners({x - r, y - r, x + r, y + r}); }
    // A circle of radius r around the item's place, as a polygon of kRoundSides corners on it.
    static std::vector<MapPoint> Round(double r)
    {
        std::vector<MapPoint> points;
        for (int i = 0; i < kRoundSides; ++i) {
            const double a = 2 * std::numbers::pi * i / kRoundSides;
            points.push_back({r * std::cos(a), r * std::sin(a)});
        }
        return points;
    }

    void Header()
    {
        std::string line = "World at " + Fixed("%.3f", scene_.seconds) + " s";
        if (!drawn_.empty())
            line += " - centre " + Fixed("%.6f", std::fabs(centreLat_)) + (centreLat_ < 0 ? " S " : " N ") +
                    Fixed("%.6f", std::fabs(centreLon_)) + (centreLon_ < 0 ? " W" : " E");
        line += " - 1 px = " + Fixed("%.3f", 1 / main_.pxPerM) + " m";
        std::string counts = std::to_string(drawn_.size()) + " drawn";
        if (far_) counts += "; " + std::to_string(far_) + " farther than " + Fixed("%.0f", kMapRadiusM) + " m left out";
        if (unplaced_) counts += "; " + std::to_string(unplaced_) + " without a place left out";
        out_ += "<text class=\"title\" x=\"10\" y=\"20\">" + XmlEscape(line) + "</text>\n";
        out_ += "<text class=\"note\" id=\"" + prefix_ + "counts\" x=\"10\" y=\"38\">" + XmlEscape(counts) + "</text>\n";
    }

    void Join(const View& view, size_t part, size_t jetway)
    {
        AddShape({0, 0, 0, scene_.items[drawn_[part]].id, MapKind::JetwayPart}, MapShapeRole::Join,
                 {{view.X(places_[jetway]), view.Y(places_[jetway])}, {view.X(places_[part]), view.Y(places_[part])}},
                 false);
        out_ += "<line class=\"join\" x1=\"" + Num(view.X(places_[jetway])) + "\" y1=\"" + Num(view.Y(places_[jetway])) +
                "\" x2=\"" + Num(view.X(places_[part])) + "\" y2=\"" + Num(view.Y(places_[part])) + "\"/>\n";
    }

    // A marker of sizeM metres, at least minPx pixels, with a tick along the heading; returns its reach
    // beside the tick in pixels.
    double Marker(const View& view, const Frame& frame, const char* shape, double sizeM, double minPx)
    {
        const double half = std::max(sizeM * view.pxPerM, minPx) / 2;
        if (std::strcmp(shape, "circle") == 0) {
            out_ += "<circle class=\"shape\" cx=\"0\" cy=\"0\" r=\"" + Num(half) + "\"/>";
            AddShape(frame, MapShapeRole::Item, Round(half), true);
        } else {
            const double w = std::strcmp(shape, "wide") == 0 ? half * 2 : half;
            out_ += "<rect class=\"shape\" x=\"" + Num(-w) + "\" y=\"" + Num(-half) + "\" width=\"" + Num(2 * w) +
                    "\" height=\"" + Num(2 * half) + "\"/>";
            AddShape(frame, MapShapeRole::Item, {{-w, -half}, {w, -half}, {w, half}, {-w, half}}, true);
        }
        out_ += "<line class=\"heading\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"" + Num(-(half + 8)) + "\"/>";
        AddShape(frame, MapShapeRole::Item, {{0, 0}, {0, -(half + 8)}}, false);
        return std::strcmp(shape, "wide") == 0 ? 2 * half : half;
    }

    // Which doors of an aircraft a jetway reaches: a jetway or one of its parts within kServedM of the
    // door.
    std::vector<bool> ServedDoors(const MapItem& item, size_t slot) const
    {
        std::vector<bool> served(item.doors.size(), false);
        const double h = (std::isfinite(item.headingDeg) ? item.headingDeg : 0) * std::numbers::pi / 180;
        for (size_t d = 0; d < item.doors.size(); ++d) {
            const MapDoor& door = item.doors[d];
            const double eastM = places_[slot].eastM + std::sin(h) * door.forwardM + std::cos(h) * door.rightM;
            const double northM = places_[slot].northM + std::cos(h) * door.forwardM - std::sin(h) * door.rightM;
            jetwayPlaces_.Near({eastM, northM}, [&](size_t k) {
                served[d] = served[d] || std::hypot(places_[k].eastM - eastM, places_[k].northM - northM) <= kServedM;
            });
        }
        return served;
    }

    // An aircraft drawn at scale pixels per metre: at least kMinAircraftPx long.
    static double AircraftScale(const View& view) { return std::max(view.pxPerM, kMinAircraftPx / kAircraftLengthM); }

    static double Heading(const MapItem& item)
    {
        return std::isfinite(item.headingDeg) ? std::fmod(item.headingDeg, 360.0) : 0;
    }

    void Outline(const Frame& frame, double scale)
    {
        std::string points;
        std::vector<MapPoint> outline;
        auto add = [&](double rightM, double forwardM) {
            if (!points.empty()) points += ' ';
            points += Num(rightM * scale) + "," + Num(-forwardM * scale);
            outline.push_back({rightM * scale, -forwardM * scale});
        };
        for (const auto& p : kAircraftHalf) add(p[0], p[1]);
        for (size_t i = std::size(kAircraftHalf); i-- > 0;)
            if (kAircraftHalf[i][0] != 0) add(-kAircraftHalf[i][0], kAircraftHalf[i][1]);
        out_ += "<polygon class=\"shape\" points=\"" + points + "\"/>";
        AddShape(frame, MapShapeRole::Item, std::move(outline), true);
    }

    // The doors of an aircraft, those a jetway reaches marked, in a group of their own at the aircraft's
    // place and heading (on the main map its id names the aircraft); the close view also names each
    // door it shows, upright beside it, outboard, moved along into the view where it would run past its
    // side.
    void Doors(const View& view, const MapItem& item, size_t slot, bool close, const MapBox& bounds)
    {
        if (item.doors.empty()) return;
        const double scale = AircraftScale(view), headingDeg = Heading(item);
        const std::vector<bool> served = ServedDoors(item, slot);
        const Frame frame{view.X(places_[slot]), view.Y(places_[slot]), headingDeg, item.id, item.kind};
        out_ += "<g class=\"doors\"";
        if (!close) out_ += " id=\"" + prefix_ + "doors-" + std::to_string(item.id) + "\"";
        out_ += " transform=\"translate(" + Num(view.X(places_[slot])) + " " + Num(view.Y(places_[slot])) + ") rotate(" +
                Num(headingDeg) + ")\">";
        for (size_t d = 0; d < item.doors.size(); ++d) {
            const MapDoor& door = item.doors[d];
            if (!std::isfinite(door.forwardM) || !std::isfinite(door.rightM)) continue;
            const double cx = door.rightM * scale, cy = -door.forwardM * scale, r = std::max(1.0 * scale, 3.0);
            out_ += std::string("<circle class=\"") + (served[d] ? "door served" : "door") + "\" cx=\"" + Num(cx) +
                    "\" cy=\"" + Num(cy) + "\" r=\"" + Num(r) + "\"><title>" + XmlEscape(door.name) +
                    "</title></circle>";
            AddShape(frame, MapShapeRole::Door, Square(cx, cy, r), true);
            if (!close) continue;
            const double outX = cx + (door.rightM < 0 ? -8 : 8);
            // The name stands upright at the turned place of (outX, cy), on the outboard side of it.
            const double h = headingDeg * std::numbers::pi / 180;
            const double ax = frame.x + outX * std::cos(h) - cy * std::sin(h);
            const double baseline = frame.y + outX * std::sin(h) + cy * std::cos(h) + 4;
            // A door the view does not show keeps its name to itself.
            const double doorX = frame.x + cx * std::cos(h) - cy * std::sin(h);
            const double doorY = frame.y + cx * std::sin(h) + cy * std::cos(h);
            if (doorX < bounds.x0 || doorX > bounds.x1 || doorY < bounds.y0 || doorY > bounds.y1) continue;
            const std::string name = FitText(door.name, kDoorNameCharW, bounds.x1 - bounds.x0);
            const double w = kDoorNameCharW * static_cast<double>(Characters(name));
            const double x0 = door.rightM < 0 ? ax - w : ax;
            // Upright, the text's own x runs along the picture's: a shift of it moves the name sideways.
            const double shift = std::clamp(x0, bounds.x0, bounds.x1 - w) - x0;
            AddShape({0, 0, 0, item.id, item.kind}, MapShapeRole::DoorName,
                     Corners({x0 + shift, baseline - kDoorNameAscentPx, x0 + shift + w, baseline + kDoorNameDescentPx}),
                     true);
            out_ += "<text class=\"door-name\" x=\"" + Num(outX + shift) + "\" y=\"" + Num(cy + 4) +
                    "\" transform=\"rotate(" + Num(-headingDeg) + " " + Num(outX) + " " + Num(cy) + ")\"" +
                    (door.rightM < 0 ? " text-anchor=\"end\">" : ">") + XmlEscape(name) + "</text>";
        }
        out_ += "</g>\n";
    }

    // Draws an item; returns how far its shape reaches from its place, in pixels.
    double Item(const View& view, const MapItem& item, size_t slot, bool close)
    {
        const double x = view.X(places_[slot]), y = view.Y(places_[slot]);
        const double heading = Heading(item);
        const char* kind = KindClass(item.kind);
        // Only the main map's items carry ids: they are the picture's list of what it holds.
        out_ += close ? "<g class=\"close-item " + std::string(kind) + "\""
                      : "<g class=\"item " + std::string(kind) + "\" id=\"" + prefix_ + "item-" + std::to_string(item.id) +
                            "\"";
        out_ += " transform=\"translate(" + Num(x) + " " + Num(y) + ")\">";
        out_ += "<title>" + XmlEscape(item.title) + "</title>";
        out_ += "<g transform=\"rotate(" + Num(heading) + ")\">";
        const Frame frame{x, y, heading, item.id, item.kind};
        double reachPx = 6;
        switch (item.kind) {
        case MapKind::UserAircraft:
        case MapKind::AiAircraft:
            Outline(frame, AircraftScale(view));
            reachPx = kAircraftLengthM / 2 * AircraftScale(view);
            break;
        case MapKind::Jetway: reachPx = Marker(view, frame, "circle", 4, 10); break;
        case MapKind::JetwayPart: reachPx = Marker(view, frame, "square", 3, 8); break;
        case MapKind::Vdgs: reachPx = Marker(view, frame, "wide", 1.5, 6); break;
        case MapKind::GateNumber: reachPx = Marker(view, frame, "square", 1, 7); break;
        case MapKind::Object: reachPx = Marker(view, frame, "circle", 2, 6); break;
        }
        out_ += "</g></g>\n";
        return reachPx;
    }

    // A leader from the edge of an object's shape to the nearest point of its label's box: it starts where
    // the line from the object's place to that point last leaves the object's outline.
    std::pair<MapPoint, MapPoint> Leader(const Anchor& at, const MapBox& box) const
    {
        const MapPoint object{at.x, at.y}, to{std::clamp(at.x, box.x0, box.x1), std::clamp(at.y, box.y0, box.y1)};
        double last = 0;
        if (at.outline) {
            const std::vector<MapPoint>& p = shapes_[*at.outline].points;
            for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++)
                if (const std::optional<double> t = Crossing(object, to, p[j], p[i])) last = std::max(last, *t);
        }
        return {{at.x + (to.x - at.x) * last, at.y + (to.y - at.y) * last}, to};
    }

    // Where a box of w by h pixels goes around its object, whose shape reaches reachPx from its place: ring
    // by ring outwards, on each ring in the order of kLabelDirections, the first place within bounds that
    // meets no shape and no label, and of those the first that also lies on no other label's leader and
    // whose own leader crosses no label and no leader, where there is one within kTidyRings of the first;
    // without any,
    // the first of those that meet the fewest when `fewest` asks for it (else a place of no use). Each
    // place is tested against what lies in its own cells.
    struct Place {
        MapBox box;
        int ring = 0;
        bool free = false;
    };
    Place PlaceBox(const Anchor& at, double w, double h, const MapBox& bounds, bool fewest)
    {
        std::optional<Place> best, free;
        size_t least = 0;  // what best meets
        // (Counting stops once the place is known to be of no use: it meets something and no count is
        // wanted, or as many as the best one.)
        auto enough = [&](size_t met) { return met != 0 && (!fewest || (best && met >= least)); };
        // The directions as (cos, sin), worked out once.
        static const auto directions = [] {
            std::array<std::pair<double, double>, std::size(kLabelDirections)> turned{};
            for (size_t i = 0; i < turned.size(); ++i)
                turned[i] = {std::cos(kLabelDirections[i] * std::numbers::pi / 180),
                             std::sin(kLabelDirections[i] * std::numbers::pi / 180)};
            return turned;
        }();
        for (int ring = 0; ring < static_cast<int>(std::size(kLabelRingsPx)); ++ring) {
            if (free && ring > free->ring + kTidyRings) return *free;
            const double r = at.reachPx + kLabelGapPx + kLabelRingsPx[ring];
            for (const auto& [c, s] : directions) {
                // The box's side or corner nearest the object at the point on the ring.
                const double px = at.x + r * c, py = at.y + r * s;
                const double x0 = c > 0.3 ? px : c < -0.3 ? px - w : px - w / 2;
                const double y0 = s > 0.3 ? py : s < -0.3 ? py - h : py - h / 2;
                const MapBox box{x0, y0, x0 + w, y0 + h};
                if (box.x0 < bounds.x0 || box.y0 < bounds.y0 || box.x1 > bounds.x1 || box.y1 > bounds.y1) continue;
                if (enough(1) && marks_.HoldsMark(box)) continue;
                size_t met = 0;
                shapeCells_.Visit(box, [&](size_t i) {
                    met += shapeBounds_[i].Overlaps(box) && ShapeMeetsBox(shapes_[i], box);
                    return !enough(met);
                });
                if (!enough(met))
                    labelCells_.Visit(box, [&](size_t i) {
                        met += labels_[i].Overlaps(box);
                        return !enough(met);
                    });
                if (met == 0) {
                    const std::pair<MapPoint, MapPoint> leader = Leader(at, box);
                    bool clear = true;
                    leaderCells_.Visit(box, [&](size_t i) {
                        clear = !SegmentMeetsBox(leaders_[i].first, leaders_[i].second, box);
                        return clear;
                    });
                    const MapBox span = BoundsOf({leader.first, leader.second});
                    if (clear && ring > 0)
                        labelCells_.Visit(span, [&](size_t i) {
                            clear = !SegmentMeetsBox(leader.first, leader.second, labels_[i]);
                            return clear;
                        });
                    if (clear && ring > 0)
                        leaderCells_.Visit(span, [&](size_t i) {
                            clear = !Crossing(leader.first, leader.second, leaders_[i].first, leaders_[i].second);
                            return clear;
                        });
                    if (clear) return {box, ring, true};
                    if (!free) free = Place{box, ring, true};
                }
                if (fewest && (!best || met < least)) {
                    best = Place{box, ring, false};
                    least = met;
                }
            }
        }
        if (free) return *free;
        if (best) return *best;
        return Beside(at, w, h, bounds);
    }

    // The box on the right of its object on the first ring, moved into the view where it runs past its
    // side: which brings it no farther from the object.
    static Place Beside(const Anchor& at, double w, double h, const MapBox& bounds)
    {
        const double x0 = std::clamp(at.x + at.reachPx + kLabelGapPx, bounds.x0, bounds.x1 - w);
        const double y0 = std::clamp(at.y - h / 2, bounds.y0, bounds.y1 - h);
        return {{x0, y0, x0 + w, y0 + h}, 0, false};
    }

    // The title, and below it what the object shows, at the place PlaceBox finds for them, in the layer of
    // labels (its group at the item's place; on the main map its id names the item), with a thin line back
    // to the object when it stands off it. On the main map, a label without a free place goes to the key
    // and a number stands for it (on a free place, else on the right of its object); in the close view it
    // takes the place that meets the fewest. Each line is cut to the width of the view.
    void Label(const MapItem& item, const Anchor& at, const MapBox& bounds)
    {
        const std::string& shown = item.label.empty() ? item.title : item.label;
        const double roomPx = bounds.x1 - bounds.x0 - 2 * kLabelHaloPx;
        const std::string label = FitText(ShortLabel(shown.empty() ? "(untitled)" : shown), kLabelCharW, roomPx);
        const std::string text = FitText(ShortLabel(item.text), kShowsCharW, roomPx);
        const double width = std::max(kLabelCharW * static_cast<double>(Characters(label)),
                                      kShowsCharW * static_cast<double>(Characters(text))) +
                             2 * kLabelHaloPx;
        const double height = kLabelAscentPx + kLabelDescentPx + (text.empty() ? 0 : kLabelLineH);
        const Place place = PlaceBox(at, width, height, bounds, closeView_);
        if (!place.free && !closeView_) {
            const std::string number = std::to_string(keys_.size() + 1);
            keys_.push_back(number + "  " + label + (text.empty() ? "" : " (" + text + ")"));
            const double numberWidth = kLabelCharW * static_cast<double>(number.size()) + 2 * kLabelHaloPx;
            // The number takes a free place on the rings, else it stands on the right of its object.
            Place spot = PlaceBox(at, numberWidth, kLabelAscentPx + kLabelDescentPx, bounds, false);
            if (!spot.free) spot = Beside(at, numberWidth, kLabelAscentPx + kLabelDescentPx, bounds);
            Put(item, "key-number", number, "", at, spot);
            return;
        }
        Put(item, "label", label, text, at, place);
    }

    // Draws a label (class "label", with what the object shows below it) or a key number at its place.
    void Put(const MapItem& item, const char* klass, const std::string& line, const std::string& text, const Anchor& at,
             const Place& place)
    {
        const MapBox& box = place.box;
        labelCells_.Add(labels_.size(), box);
        marks_.MarkInside(box);
        labels_.push_back(box);
        std::optional<std::pair<MapPoint, MapPoint>> leader;
        if (place.ring > 0) {
            leader = Leader(at, box);
            const auto& [from, to] = *leader;
            leaderLayer_ += "<line class=\"leader\" x1=\"" + Num(from.x) + "\" y1=\"" + Num(from.y) + "\" x2=\"" +
                            Num(to.x) + "\" y2=\"" + Num(to.y) + "\"/>\n";
            leaderCells_.Add(leaders_.size(), BoundsOf({from, to}));
            leaders_.push_back(*leader);
        }
        if (layout_) {
            MapLabel& noted = layout_->labels.emplace_back();
            noted.id = item.id;
            noted.text = line;
            noted.shows = text;
            noted.closeView = closeView_;
            noted.keyNumber = std::strcmp(klass, "key-number") == 0;
            noted.leader = leader.has_value();
            noted.object = {at.x, at.y};
            noted.box = box;
            if (leader) std::tie(noted.leaderFrom, noted.leaderTo) = *leader;
        }
        const double x = at.x, y = at.y;
        labelLayer_ += "<g class=\"label-of\"";
        if (!closeView_) labelLayer_ += " id=\"" + prefix_ + "label-" + std::to_string(item.id) + "\"";
        labelLayer_ += " transform=\"translate(" + Num(x) + " " + Num(y) + ")\">";
        const double dx = box.x0 + kLabelHaloPx - x, dy = box.y0 + kLabelAscentPx - y;
        labelLayer_ += "<text class=\"" + std::string(klass) + "\" x=\"" + Num(dx) + "\" y=\"" + Num(dy) + "\">" +
                       XmlEscape(line) + "</text>";
        if (!text.empty())
            labelLayer_ += "<text class=\"shows\" x=\"" + Num(dx) + "\" y=\"" + Num(dy + kLabelLineH) + "\">" +
                           XmlEscape(text) + "</text>";
        labelLayer_ += "</g>\n";
    }

    // The labels that had no room on the map, by their numbers, below the legend; what does not fit is
    // counted.
    void Key(double x, double y)
    {
        if (keys_.empty()) return;
        out_ += "<g class=\"key\"><text class=\"note\" x=\"" + Num(x) + "\" y=\"" + Num(y) +
                "\">Labels without room on the map:</text>";
        const double lines = std::floor((kPanelH - 8 - y) / kLabelLineH) - 1;  // below the heading
        const size_t room = lines > 1 ? static_cast<size_t>(lines) : 1;
        const size_t shown = keys_.size() <= room ? keys_.size() : room - 1;
        for (size_t i = 0; i < shown; ++i)
            out_ += "<text class=\"key-entry\" x=\"" + Num(x) + "\" y=\"" + Num(y + (i + 1) * kLabelLineH) + "\">" +
                    XmlEscape(keys_[i]) + "</text>";
        if (shown < keys_.size())
            out_ += "<text class=\"note\" x=\"" + Num(x) + "\" y=\"" + Num(y + (shown + 1) * kLabelLineH) + "\">and " +
                    std::to_string(keys_.size() - shown) + " more</text>";
        out_ += "</g>\n";
    }

    static constexpr MapPoint kNorthArrow{kMapW - 30, kHeaderH + 20};
    static constexpr MapBox kNorthArrowBox{kNorthArrow.x - 10, kNorthArrow.y - 2, kNorthArrow.x + 10,
                                           kNorthArrow.y + 44};

    void NorthArrow()
    {
        const double x = kNorthArrow.x, y = kNorthArrow.y;
        out_ += "<g class=\"north\" transform=\"translate(" + Num(x) + " " + Num(y) + ")\">"
                "<polygon points=\"0,0 8,24 0,18 -8,24\"/>"
                "<text x=\"0\" y=\"40\" text-anchor=\"middle\">N</text></g>\n";
    }

    // Where the scale bar of a view starts (its left end, on its line), and the room it takes.
    static MapPoint ScaleBarPlace(bool close)
    {
        return close ? MapPoint{kMapW + 12 + 10, kHeaderH + 28 + kClosePx - 10} : MapPoint{20, kHeaderH + kMapH - 20};
    }
    static double ScaleBarLengthM(const View& view) { return NiceLength(kClosePx / 2 / view.pxPerM); }
    static MapBox ScaleBarBox(const View& view, bool close)
    {
        const MapPoint p = ScaleBarPlace(close);
        return {p.x - 2, p.y - 22, p.x + ScaleBarLengthM(view) * view.pxPerM + 2, p.y + 2};
    }

    void ScaleBar(const View& view, const MapPoint& at)
    {
        const double x = at.x, y = at.y;
        const double lengthM = ScaleBarLengthM(view);
        const double w = lengthM * view.pxPerM;
        const std::string text = lengthM >= 1000 ? Fixed("%g km", lengthM / 1000) : Fixed("%g m", lengthM);
        out_ += "<g class=\"scale\" transform=\"translate(" + Num(x) + " " + Num(y) + ")\">";
        out_ += "<path d=\"M0,-6 V0 H" + Num(w) + " V-6\"/>";
        out_ += "<text x=\"" + Num(w / 2) + "\" y=\"-8\" text-anchor=\"middle\">" + XmlEscape(text) + "</text></g>\n";
    }

    // The square around the user aircraft at a fixed scale, north up like the map.
    void CloseView()
    {
        const double x = kMapW + 12, y = kHeaderH + 28;
        out_ += "<text class=\"note\" x=\"" + Num(x) + "\" y=\"" + Num(y - 8) + "\">Around the user aircraft (" +
                Fixed("%.0f", kCloseM) + " m square)</text>\n";
        out_ += "<rect class=\"ground close\" x=\"" + Num(x) + "\" y=\"" + Num(y) + "\" width=\"" + Num(kClosePx) +
                "\" height=\"" + Num(kClosePx) + "\"/>\n";
        if (!user_) {
            out_ += "<text class=\"note\" x=\"" + Num(x + kClosePx / 2) + "\" y=\"" + Num(y + kClosePx / 2) +
                    "\" text-anchor=\"middle\">no user aircraft</text>\n";
            return;
        }
        out_ += "<g class=\"close-view\" clip-path=\"url(#" + prefix_ + "clip-close)\">\n";
        DrawItems(close_, true);
        out_ += "</g>\n";
        ScaleBar(close_, ScaleBarPlace(true));
    }

    void Legend(double x, double y)
    {
        static const std::pair<MapKind, const char*> entries[] = {
            {MapKind::UserAircraft, "user aircraft"}, {MapKind::AiAircraft, "AI aircraft"},
            {MapKind::Jetway, "jetway (dashes: to its parts)"}, {MapKind::JetwayPart, "jetway part"},
            {MapKind::Vdgs, "guidance display"},      {MapKind::GateNumber, "gate number box"},
            {MapKind::Object, "other object"}};
        out_ += "<g class=\"legend\">";
        for (const auto& [kind, name] : entries) {
            out_ += "<g class=\"" + std::string(KindClass(kind)) + "\"><rect class=\"shape\" x=\"" + Num(x) + "\" y=\"" +
                    Num(y - 9) + "\" width=\"10\" height=\"10\"/></g>";
            out_ += "<text x=\"" + Num(x + 16) + "\" y=\"" + Num(y) + "\">" + name + "</text>";
            y += 18;
        }
        out_ += "<circle class=\"door\" cx=\"" + Num(x + 5) + "\" cy=\"" + Num(y - 4) + "\" r=\"4\"/>";
        out_ += "<text x=\"" + Num(x + 16) + "\" y=\"" + Num(y) + "\">door (where the simulator knows it)</text>";
        y += 18;
        out_ += "<circle class=\"door served\" cx=\"" + Num(x + 5) + "\" cy=\"" + Num(y - 4) + "\" r=\"4\"/>";
        out_ += "<text x=\"" + Num(x + 16) + "\" y=\"" + Num(y) + "\">door a jetway reaches (within " +
                Fixed("%.0f", kServedM) + " m)</text>";
        y += 18;
        out_ += "<text x=\"" + Num(x) + "\" y=\"" + Num(y) + "\">Ticks and noses point along the heading.</text></g>\n";
    }

    std::string& out_;
    const MapScene& scene_;
    std::string prefix_;
    double ox_, oy_;
    std::vector<size_t> drawn_;  // indices into scene_.items
    std::vector<Local> places_;  // of drawn_, in the picture's projection
    std::vector<std::pair<size_t, size_t>> joins_;  // (part, jetway) slots of drawn_
    NearbyItems jetwayPlaces_{kServedM};  // the slots of the jetways and their parts
    std::optional<size_t> user_;  // slot of the user aircraft
    MapLayout* layout_;  // where the shapes and labels go when asked for, else null
    bool closeView_ = false;  // the view being drawn is the close view
    std::vector<MapShape> shapes_;  // of the view being drawn, the labels' obstacles
    std::vector<MapBox> shapeBounds_;  // of shapes_
    std::vector<MapBox> labels_;  // of the view being drawn
    std::vector<std::pair<MapPoint, MapPoint>> leaders_;  // of the view being drawn
    Cells shapeCells_, labelCells_, leaderCells_;  // where shapes_, labels_ and leaders_ lie
    Marks marks_;  // where shapes_ and labels_ lie, by small squares
    std::string leaderLayer_, labelLayer_;  // the view's leaders and labels, drawn after every shape
    std::vector<std::string> keys_;  // "n  label" of the labels drawn as numbers
    int far_ = 0, unplaced_ = 0;
    double centreLat_ = 0, centreLon_ = 0;
    Projection projection_{0, 0};
    View main_, close_;
};

const char* const kStyle =
    "<style>\n"
    "text{font-family:sans-serif;font-size:12px;fill:#111;}\n"
    ".frame{fill:#fff;stroke:#888;stroke-width:1;}\n"
    ".ground{fill:#eef1ec;}\n"
    ".title{font-size:14px;font-weight:bold;}\n"
    ".note{fill:#444;}\n"
    ".label,.shows{paint-order:stroke;stroke:#fff;stroke-width:3px;stroke-linejoin:round;}\n"
    ".shows{font-family:monospace;fill:#7b1fa2;}\n"
    ".shape{stroke:#222;stroke-width:1;}\n"
    ".heading{stroke:#222;stroke-width:1.5;}\n"
    ".user-aircraft .shape{fill:#4a90d9;fill-opacity:0.8;}\n"
    ".ai-aircraft .shape{fill:#b0b0b0;fill-opacity:0.8;}\n"
    ".jetway .shape{fill:#2e7d32;}\n"
    ".jetway-part .shape{fill:#81c784;}\n"
    ".vdgs .shape{fill:#7b1fa2;}\n"
    ".gate-number .shape{fill:#8d6e63;}\n"
    ".object .shape{fill:#555;}\n"
    ".door{fill:#ff9800;stroke:#222;stroke-width:0.5;}\n"
    ".door.served{fill:#2e7d32;stroke:#000;stroke-width:1.5;}\n"
    ".door-name{font-size:10px;paint-order:stroke;stroke:#fff;stroke-width:3px;}\n"
    ".join{stroke:#2e7d32;stroke-width:2;stroke-dasharray:5 3;}\n"
    ".leader{stroke:#888;stroke-width:0.7;}\n"
    ".legend text{font-size:11px;}\n"
    ".key-number{font-size:10px;font-weight:bold;fill:#c62828;paint-order:stroke;stroke:#fff;stroke-width:3px;}\n"
    ".key-entry{font-size:11px;}\n"
    ".north polygon{fill:#222;}\n"
    ".north text{font-weight:bold;}\n"
    ".scale path{fill:none;stroke:#222;stroke-width:2;}\n"
    "</style>\n";

}  // namespace

MapKind MapKindOfTitle(const std::string& title)
{
    const std::string t = Lower(title);
    if (Contains(t, "jetway")) {
        for (const char* part : {"head", "bridge", "tunnel", "cab", "hood", "stair", "wheel"})
            if (Contains(t, part)) return MapKind::JetwayPart;
        return MapKind::Jetway;
    }
    for (const char* word : {"vdgs", "guidance", "docking", "apis"})
        if (Contains(t, word)) return MapKind::Vdgs;
    for (const char* word : {"gate number", "gatenumber", "gate_number"})
        if (Contains(t, word)) return MapKind::GateNumber;
    return MapKind::Object;
}

MapScene CaptureMap(const Simulator& sim)
{
    MapScene scene;
    scene.seconds = static_cast<double>(sim.NowMs()) / 1000.0;
    const ObjectId user = sim.UserAircraftId();
    // The doors come from the aircraft.cfg files under the machine root; aircraft without one get none.
    // The root is the platform's, as every program takes it (a relative one from the current directory):
    // the readers below take a relative path for a Windows one.
    const std::string root = platform::MachineRoot().string();
    const std::string airFile = sim.AircraftFile();
    for (const ObjectInfo& info : sim.Objects()) {
        MapItem item;
        item.id = info.id;
        item.title = info.title;
        item.createdAt = info.createdAt;
        if (info.id == user) {
            item.kind = MapKind::UserAircraft;
            if (auto title = sim.Text(info.id, "TITLE"); title && !title->empty()) item.title = *title;
        } else if (info.type == SIMCONNECT_SIMOBJECT_TYPE_AIRCRAFT) {
            item.kind = MapKind::AiAircraft;
        } else {
            item.kind = MapKindOfTitle(info.title);
        }
        const auto latitude = sim.Number(info.id, "PLANE LATITUDE", "degrees");
        const auto longitude = sim.Number(info.id, "PLANE LONGITUDE", "degrees");
        if (!latitude || !longitude) {
            ++scene.unplaced;
            continue;
        }
        item.latitudeDeg = *latitude;
        item.longitudeDeg = *longitude;
        item.headingDeg = sim.Number(info.id, "PLANE HEADING DEGREES TRUE", "degrees").value_or(0);
        // A guidance display holds its reading as numbers, the distance to the stop first (negative while idle).
        if (item.kind == MapKind::Vdgs) {
            const auto distanceM = sim.Number(info.id, "VELOCITY WORLD X", "Number");
            if (distanceM && std::isfinite(*distanceM) && *distanceM >= 0)
                item.text = "distance " + Fixed("%.1f", *distanceM) + " m";
        }
        if (item.kind == MapKind::UserAircraft) item.doors = DoorsOfAirFile(root, airFile);
        else if (item.kind == MapKind::AiAircraft) item.doors = DoorsOfTitle(root, airFile, info.title);
        scene.items.push_back(std::move(item));
    }
    // The objects orvane placed carry the names their placement files give them.
    NamePlacedItems(scene, ReadPlacedNames(root, &scene.namesSkipped));
    return scene;
}

namespace {

std::string Draw(const std::vector<MapScene>& scenes, std::vector<MapLayout>* layouts)
{
    const size_t count = std::max<size_t>(1, scenes.size());
    const size_t columns = std::min<size_t>(2, count);
    const size_t rows = (count + columns - 1) / columns;
    const double width = static_cast<double>(columns) * (kPanelW + kGap) + kGap;
    const double height = static_cast<double>(rows) * (kPanelH + kGap) + kGap;
    std::string out;
    out.reserve(4096 + scenes.size() * 16384);
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" + Num(width) + "\" height=\"" +
           Num(height) + "\" viewBox=\"0 0 " + Num(width) + " " + Num(height) + "\">\n";
    out += "<title>The simulator's world from above</title>\n";
    out += kStyle;
    out += "<rect x=\"0\" y=\"0\" width=\"" + Num(width) + "\" height=\"" + Num(height) + "\" fill=\"#f7f7f7\"/>\n";
    const MapScene empty;
    for (size_t i = 0; i < count; ++i) {
        const double x = kGap + static_cast<double>(i % columns) * (kPanelW + kGap);
        const double y = kGap + static_cast<double>(i / columns) * (kPanelH + kGap);
        MapLayout* layout = layouts ? &layouts->emplace_back() : nullptr;
        Panel(out, scenes.empty() ? empty : scenes[i], static_cast<int>(i), x, y, layout).Draw();
    }
    out += "</svg>\n";
    return out;
}

}  // namespace

std::string DrawMap(const std::vector<MapScene>& scenes)
{
    return Draw(scenes, nullptr);
}

std::vector<MapLayout> LayOutMap(const std::vector<MapScene>& scenes)
{
    std::vector<MapLayout> layouts;
    Draw(scenes, &layouts);
    return layouts;
}

bool CheckMapPath(const std::string& path, std::string* error)
{
    auto fail = [&](const std::string& why) {
        if (error) *error = "cannot write the map '" + path + "': " + why;
        return false;
    };
    if (path.empty()) return fail("no file named");
    std::error_code ec;
    const bool existed = std::filesystem::exists(path, ec);
    if (existed && std::filesystem::is_directory(path, ec)) return fail("it is a folder");
    errno = 0;
    {
        std::ofstream probe(path, std::ios::app | std::ios::binary);
        if (!probe) return fail(errno ? std::strerror(errno) : "it cannot be opened");
    }
    if (!existed) std::filesystem::remove(path, ec);
    return true;
}

bool WriteMap(const std::string& path, const std::vector<MapScene>& scenes, std::string* error)
{
    const std::string svg = DrawMap(scenes);
    errno = 0;
    std::ofstream file(path, std::ios::trunc | std::ios::binary);
    if (file) file.write(svg.data(), static_cast<std::streamsize>(svg.size()));
    if (file) file.close();
    if (!file) {
        if (error) *error = "cannot write the map '" + path + "': " + (errno ? std::strerror(errno) : "write failed");
        return false;
    }
    return true;
}

std::string XmlEscape(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            default: out += (c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F ? '?' : static_cast<char>(c);
            }
            ++i;
            continue;
        }
        // A UTF-8 sequence is kept whole when it is well formed (no overlong forms, no surrogates, at most
        // U+10FFFF); any other byte becomes '?'.
        size_t length = 0;
        uint32_t code = 0, least = 0;
        if ((c & 0xE0) == 0xC0) length = 2, code = c & 0x1F, least = 0x80;
        else if ((c & 0xF0) == 0xE0) length = 3, code = c & 0x0F, least = 0x800;
        else if ((c & 0xF8) == 0xF0) length = 4, code = c & 0x07, least = 0x10000;
        bool ok = length != 0 && i + length <= n;
        for (size_t k = 1; ok && k < length; ++k) {
            ok = (s[i + k] & 0xC0) == 0x80;
            code = (code << 6) | (s[i + k] & 0x3F);
        }
        ok = ok && code >= least && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF) && code != 0xFFFE &&
             code != 0xFFFF;
        if (ok) {
            out.append(text, i, length);
            i += length;
        } else {
            out += '?';
            ++i;
        }
    }
    return out;
}

}  // namespace simulator
