/*
 * Reads scenery placement data, both the SDX containers that custom configurations name and plain
 * XML files, into PlacedName entries, then uses them to label the items of a map scene.
 * ReadPlacedNames gathers every SDX placement first and then the XML files in path order;
 * ParseInto takes SimObjects that sit directly under the VELK root, in its Groups and in its
 * Stands, and tags those under a Stand with that stand's label. NamePlacedItems gives each
 * non-aircraft item the name of the first entry it stands on, and failing that the name of a
 * jetway placement where it was created. A file that cannot be read is recorded in the optional
 * skipped list and reading goes on.
 */
#include "simulator/PlacedNames.h"

#include "archive/SdxContainer.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>

namespace simulator {
namespace {

// Metres per degree of latitude, and per degree of longitude at the equator; Near scales the east
// part by cos(latitude).
constexpr double kMetresPerDegree = 111320.0;
// An item within this distance of a placement counts as standing on it.
constexpr double kSamePlaceM = 1.0;
// 16 << 20 is 16,777,216 bytes, the "16 MB" limit reported for XML files.
constexpr size_t kMaxFileBytes = 16 << 20;

std::string Lower(std::string s)
{
    // The cast to unsigned char keeps bytes above 127 out of tolower's undefined range; only ASCII
    // letters change.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string Attribute(const tinyxml2::XMLElement* e, const char* name)
{
    // A missing attribute becomes an empty string, so callers can concatenate without null checks.
    const char* v = e->Attribute(name);
    return v ? v : "";
}

// "Pier B;22" gives "B22", "A;3" "A3": the last word of the designator and the number. Without a
// designator: the gate name and the parking number ("GATE_A 1").
std::string StandLabel(const tinyxml2::XMLElement* stand)
{
    const std::string designator = Attribute(stand, "CustomDesignator");
    const size_t semicolon = designator.find(';');
    if (semicolon != std::string::npos) {
        std::string head = designator.substr(0, semicolon), number = designator.substr(semicolon + 1);
        while (!head.empty() && head.back() == ' ') head.pop_back();
        const size_t space = head.find_last_of(' ');
        const std::string word = space == std::string::npos ? head : head.substr(space + 1);
        number.erase(0, number.find_first_not_of(" \t"));
        // When either side is empty ("B;", ";22"), the gate name and parking number are used
        // instead.
        if (!word.empty() && !number.empty()) return word + number;
    }
    return Attribute(stand, "AfcadGateName") + " " + Attribute(stand, "AfcadParkingNumber");
}

void ReadSimObjects(const tinyxml2::XMLElement* parent, const std::string& stand, std::vector<PlacedName>& out)
{
    // Produces one entry per Placement of each SimObject, and every one of these entries shares
    // the name, stand, titles and jetway flag gathered from all the object's Model children.
    for (const auto* object = parent->FirstChildElement("SimObject"); object;
         object = object->NextSiblingElement("SimObject")) {
        PlacedName entry;
        entry.name = Attribute(object, "Name");
        entry.stand = stand;
        for (const auto* model = object->FirstChildElement("Model"); model; model = model->NextSiblingElement("Model")) {
            for (const char* attribute : {"SimTitle", "StaticSimTitle"})
                if (const char* title = model->Attribute(attribute)) entry.titles.emplace_back(title);
            if (model->FirstChildElement("Jetway")) entry.jetway = true;
        }
        for (const auto* placement = object->FirstChildElement("Placement"); placement;
             placement = placement->NextSiblingElement("Placement")) {
            const char* lat = placement->Attribute("Lat");
            const char* lon = placement->Attribute("Lon");
            // A placement missing either coordinate adds nothing; text that is not a number reads
            // as 0.
            if (!lat || !lon) continue;
            entry.latitudeDeg = std::strtod(lat, nullptr);
            entry.longitudeDeg = std::strtod(lon, nullptr);
            out.push_back(entry);
        }
    }
}

// Appends the placements of one placement file's text; false when the text does not parse.
bool ParseInto(const std::string& xmlText, std::vector<PlacedName>& names)
{
    tinyxml2::XMLDocument doc;
    // The explicit size lets tinyxml2 parse exactly the text's bytes.
    if (doc.Parse(xmlText.c_str(), xmlText.size()) != tinyxml2::XML_SUCCESS) return false;
    const tinyxml2::XMLElement* root = doc.FirstChildElement("VELK");
    // Text without a VELK root parses but holds nothing, so it is not reported as skipped.
    if (!root) return true;
    ReadSimObjects(root, "", names);
    for (const auto* group = root->FirstChildElement("Group"); group; group = group->NextSiblingElement("Group"))
        ReadSimObjects(group, "", names);
    for (const auto* stand = root->FirstChildElement("Stand"); stand; stand = stand->NextSiblingElement("Stand"))
        ReadSimObjects(stand, StandLabel(stand), names);
    return true;
}

const char* FaultText(sdx::Fault fault)
{
    switch (fault) {
    case sdx::Fault::EntryCount: return "cannot be opened or holds not exactly one entry";
    case sdx::Fault::Size: return "its entry is empty or too large";
    case sdx::Fault::Memory: return "no memory for its text";
    case sdx::Fault::Unzip: return "wrong password or damaged data";
    case sdx::Fault::None: break;
    }
    // Reached only for a value outside the cases above, because the callers ask only when the
    // fault is not None.
    return "read";
}

void Skip(std::vector<std::string>* skipped, const std::filesystem::path& path, const std::string& why)
{
    // With a null list, problems are dropped silently.
    if (skipped) skipped->push_back("'" + path.string() + "': " + why);
}

bool BeginsWith(const std::string& text, const std::string& prefix)
{
    // An empty prefix never matches, so a placement with an empty title cannot claim every item.
    return !prefix.empty() && text.compare(0, prefix.size(), prefix) == 0;
}

bool Near(double latitudeDeg, double longitudeDeg, const PlacedName& placed)
{
    // At 60° latitude this gives about 55,660 m per degree east, half the equatorial figure.
    const double metresPerDegreeEast = kMetresPerDegree * std::cos(latitudeDeg * std::numbers::pi / 180);
    const double northM = (latitudeDeg - placed.latitudeDeg) * kMetresPerDegree;
    const double eastM = (longitudeDeg - placed.longitudeDeg) * metresPerDegreeEast;
    return std::hypot(northM, eastM) <= kSamePlaceM;
}

// The files of one folder (not its sub-folders, as orvane reads them) whose extension is ext (any case),
// in path order.
std::vector<std::filesystem::path> FilesIn(const std::filesystem::path& folder, const std::string& ext)
{
    std::vector<std::filesystem::path> files;
    std::error_code error;
    // Any error quietly ends the listing, so a missing folder yields no files.
    for (auto it = std::filesystem::directory_iterator(folder, error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error))
        if (it->is_regular_file(error) && Lower(it->path().extension().string()) == ext) files.push_back(it->path());
    // Sorting fixes the read order, which decides which entry NamePlacedItems finds first.
    std::sort(files.begin(), files.end());
    return files;
}

// The placements of every custom configuration's SDX containers.
void ReadSdxPlacedNames(const std::filesystem::path& dataFolder, std::vector<PlacedName>& out,
                        std::vector<std::string>* skipped)
{
    // Each configuration under cfg names, in CustomConfiguration's Name, a folder under sdx whose
    // containers hold the placements.
    for (const auto& configuration : FilesIn(dataFolder / "cfg", ".sdx")) {
        const sdx::Text text = sdx::ReadText(configuration.string());
        if (text.fault != sdx::Fault::None) {
            Skip(skipped, configuration, FaultText(text.fault));
            continue;
        }
        tinyxml2::XMLDocument doc;
        if (doc.Parse(text.text.c_str()) != tinyxml2::XML_SUCCESS) {
            Skip(skipped, configuration, "does not parse");
            continue;
        }
        const tinyxml2::XMLElement* root = doc.FirstChildElement("VELK");
        const tinyxml2::XMLElement* custom = root ? root->FirstChildElement("CustomConfiguration") : nullptr;
        const char* name = custom ? custom->Attribute("Name") : nullptr;
        if (!name) continue;  // a configuration without placement files
        // A name refused by sdx::IsPlainFolderName is reported, and its folder is never joined to
        // the path or read.
        if (!sdx::IsPlainFolderName(name)) {
            Skip(skipped, configuration, "its Name is no plain folder name");
            continue;
        }
        for (const auto& container : FilesIn(dataFolder / "sdx" / name, ".sdx")) {
            const sdx::Text placements = sdx::ReadText(container.string());
            if (placements.fault != sdx::Fault::None) Skip(skipped, container, FaultText(placements.fault));
            else if (!ParseInto(placements.text, out)) Skip(skipped, container, "does not parse");
        }
    }
}

// What follows the longest of the titles that begins title, as words: "_Head" gives "head".
std::string PartWords(const std::string& title, const std::vector<std::string>& titles)
{
    const std::string lower = Lower(title);
    size_t longest = 0;
    for (const std::string& t : titles)
        if (BeginsWith(lower, Lower(t))) longest = std::max(longest, t.size());
    std::string words;
    if (longest > 0) {
        for (char c : lower.substr(longest)) {
            const bool separator = c == '_' || c == '-' || c == ' ' || c == '.';
            if (!separator) words += c;
            else if (!words.empty() && words.back() != ' ') words += ' ';
        }
        while (!words.empty() && words.back() == ' ') words.pop_back();
    }
    // If no title begins it, or nothing follows the title, the result is "part".
    return words.empty() ? "part" : words;
}

}  // namespace

std::vector<PlacedName> ParsePlacedNames(const std::string& xmlText)
{
    std::vector<PlacedName> names;
    // A parse failure appends nothing, so bad text gives an empty list.
    ParseInto(xmlText, names);
    return names;
}

std::vector<PlacedName> ReadPlacedNames(const std::string& root, std::vector<std::string>* skipped)
{
    std::vector<PlacedName> names;
    // An empty root reads nothing at all, not even the SDX folders.
    if (root.empty()) return names;
    const std::filesystem::path dataFolder = std::filesystem::path(root) / "c/ProgramData/Quorvath/VELK";
    // SDX placements go in first, so on a tie they are found ahead of any XML placement.
    ReadSdxPlacedNames(dataFolder, names, skipped);
    std::error_code error;
    std::vector<std::filesystem::path> files;
    for (auto it = std::filesystem::recursive_directory_iterator(dataFolder / "xml", error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (!it->is_regular_file(error) || Lower(it->path().extension().string()) != ".xml") continue;
        if (it->file_size(error) > kMaxFileBytes) Skip(skipped, it->path(), "larger than 16 MB");
        else files.push_back(it->path());
    }
    // Sorting gives the files a fixed order, and entries are appended in that order.
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        // A file that cannot be opened leaves the stream failed and is reported the same as one
        // that does not parse.
        if (!in || !ParseInto(text.str(), names)) Skip(skipped, file, "does not parse");
    }
    return names;
}

void NamePlacedItems(MapScene& scene, const std::vector<PlacedName>& names)
{
    // Aircraft are never labelled, and an item that matches nothing keeps its label unchanged.
    for (MapItem& item : scene.items) {
        if (item.kind == MapKind::UserAircraft || item.kind == MapKind::AiAircraft) continue;
        const std::string title = Lower(item.title);
        const auto onPlacement = [&](const PlacedName& placed) {
            // Jetway parts are left out here; they are matched below by the place they were
            // created at, not where they stand now.
            return item.kind != MapKind::JetwayPart && Near(item.latitudeDeg, item.longitudeDeg, placed) &&
                   std::any_of(placed.titles.begin(), placed.titles.end(),
                               [&](const std::string& t) { return BeginsWith(title, Lower(t)); });
        };
        const auto onJetway = [&](const PlacedName& placed) {
            // Only placements whose Model has a Jetway child qualify, and only items that carry a
            // creation place.
            return placed.jetway && item.createdAt && Near(item.createdAt->latitudeDeg, item.createdAt->longitudeDeg, placed);
        };
        if (const auto placed = std::find_if(names.begin(), names.end(), onPlacement); placed != names.end()) {
            // A display or gate number box at a stand takes the stand's label, as in "B22
            // display"; anything else takes the placement's Name.
            if (item.kind == MapKind::Vdgs && !placed->stand.empty()) item.label = placed->stand + " display";
            else if (item.kind == MapKind::GateNumber && !placed->stand.empty()) item.label = placed->stand + " gate number";
            else item.label = placed->name;
        } else if (const auto jetway = std::find_if(names.begin(), names.end(), onJetway); jetway != names.end()) {
            // A gate number box made by a jetway takes its stand, or the jetway's name when it has
            // none. Other parts take the jetway's name plus PartWords, as in "B22 Jetway Front
            // head".
            if (item.kind == MapKind::GateNumber)
                item.label = (jetway->stand.empty() ? jetway->name : jetway->stand) + " gate number";
            else item.label = jetway->name + " " + PartWords(item.title, jetway->titles);
        }
    }
}

}  // namespace simulator
