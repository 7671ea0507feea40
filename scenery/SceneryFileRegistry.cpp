/*
 * Collects the custom configuration containers and the placement files found below the program
 * data folder, then feeds each file to the placement reader, which fills the object, probe and
 * zone lists. FindSdxCfgFiles and FindXmlFiles must run before the matching BuildLists call, since
 * the builds only walk the lists they made; FindXmlFiles also tallies the byte sizes that size the
 * heap reservation. SDX containers reach tinyxml2 through OpenSdxFile, both for configurations
 * read here and for placement containers the reader opens through the callback set in the
 * constructor. Clear empties the lists, the size tallies and the reader's stand records before a
 * reload.
 */
#include "scenery/SceneryFileRegistry.h"

#include "archive/SdxContainer.h"
#include "foundation/ExecutablePathHelper.h"
#include "objects/EnviroDataProbe.h"
#include "objects/SimObjectList.h"
#include "platform/files.h"
#include "platform/heap.h"

#include <log4cpp/Category.hh>
#include <tinyxml2.h>

#include <algorithm>

// Points the shared reader state at this registry's library. The lambda keeps this, which stays
// valid since the registry cannot be copied, and reorders the reader's (fileName, path, document)
// into OpenSdxFile's (path, document, displayName) so messages name the container by its file
// name.
SceneryFileRegistry::SceneryFileRegistry(log4cpp::Category& log) : log_(log)
{
    state_.library = &library_;
    reader_.SetSdxOpener([this](const std::string& fileName, const std::string& path, tinyxml2::XMLDocument& document) {
        return OpenSdxFile(path, document, fileName);
    });
}

SceneryFileRegistry::SceneryFileRegistry() : SceneryFileRegistry(log4cpp::Category::getInstance("VELK.XML")) {}

std::string SceneryFileRegistry::SdxPassword(const std::string& path)
{
    return sdx::Password(path);
}

// Resets the size tallies too, so a later heap reservation counts only files found after it; the
// platform id and debug mode in state_ are kept.
void SceneryFileRegistry::Clear()
{
    library_.Clear();
    sdxCfgFiles_.clear();
    xmlFiles_.clear();
    xmlBytes_ = 0;
    largestXmlBytes_ = 0;
    reader_.ForgetStands();
}

void SceneryFileRegistry::SetSimPlatform(std::string platform)
{
    // Copied into the state before platform is moved into the library; swapping the two lines
    // would store a moved-from string.
    state_.platformId = platform;
    library_.Load(std::move(platform));
}

void SceneryFileRegistry::FindSdxCfgFiles()
{
    log_.debug("Finding SDX CFG Files...");
    FindFiles(cfgFolder_, "sdx", sdxCfgFiles_);
}

void SceneryFileRegistry::FindXmlFiles()
{
    log_.debug("Finding XML Files...");
    FindFiles(xmlFolder_, "xml", xmlFiles_);
}

void SceneryFileRegistry::FindFiles(const std::string& folder, const std::string& pattern,
                                    std::vector<std::string>& list)
{
    // The search takes every entry, folders included, so that sub-folders can be walked; the file
    // pattern is matched per entry further down.
    const std::string search = ExecutablePathHelper::GetProgramDataFolder() + folder + "*.*";
    const std::string spec = "*." + pattern;
    WIN32_FIND_DATAA data{};
    HANDLE find = FindFirstFileA(search.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        // Win32 codes 2 (file not found) and 3 (path not found) are expected states and logged at
        // INFO; on any failure the list is left as it was.
        if (code == 2) {
            log_.info("Empty directory at '%s'. [%s]", folder.c_str(), search.c_str());
        } else if (code == 3) {
            log_.info("Non-existing directory at '%s'. [%s]", folder.c_str(), search.c_str());
        } else {
            log_.warn("'%s' not found. Code(%d) [%s]", folder.c_str(), static_cast<int>(code), search.c_str());
        }
        return;
    }
    // Only the XML search recurses; SDX and configuration folders are read one level deep.
    const bool recursive = pattern == "xml";
    do {
        const std::string name = data.cFileName;
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            // A folder is never a placement file, whatever its name.
            if (recursive && name != "." && name != ".." && name != "dbg" && name != "bkk" && name != "off" &&
                name != "out") {
                // The sub-folder path carries on into the entries, and the same list receives
                // them.
                FindFiles(folder + name + "\\", pattern, list);
            }
            continue;
        }
        if (!PathMatchSpecA(name.c_str(), spec.c_str())) continue;
        // Recursive entries keep their path below "\xml\" (five characters): in folder "\xml\a\b\"
        // the file p.xml becomes "a\b\p.xml", while at the top folder it is just "p.xml". Other
        // searches give bare names.
        const std::string entry = recursive && folder.size() > 5 ? folder.substr(5) + name : name;
        list.push_back(entry);
        // Sizes are tallied only for the registry's own XML list, nested folders included; the
        // container lists built in BuildListsFromSdx add nothing.
        if (&list == &xmlFiles_) {
            const uint64_t bytes = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
            xmlBytes_ += bytes;
            largestXmlBytes_ = std::max(largestXmlBytes_, bytes);
        }
        log_.info("%s File Found: '%s'.", pattern.c_str(), entry.c_str());
    } while (FindNextFileA(find, &data));
    FindClose(find);
}

int32_t SceneryFileRegistry::BuildListsFromXml(int32_t count, SimObjectList& objects, EnviroDataProbeList& probes,
                                               ProtectionZoneList* zones)
{
    if (xmlFiles_.empty()) {
        if (objects.Count() == 0 && probes.Count() == 0) {
            log_.warn("No XML Files found! Lists are still empty.");
        } else {
            log_.warn("No XML Files found! Nothing added to Lists.");
        }
        return count;
    }
    // Sized from the tallies of FindXmlFiles, so it reflects the files listed now.
    const platform::HeapReservation reserved = platform::ReserveHeap(HeapBytesForXml(xmlBytes_, largestXmlBytes_));
    if (reserved.grown) {
        log_.debug("Heap reserved for the XML files: %zu MB (mapped in: %s).", reserved.bytes >> 20,
                   reserved.populated ? "yes" : "no");
    }
    const std::string base = ExecutablePathHelper::GetProgramDataFolder() + xmlFolder_;
    for (const std::string& entry : xmlFiles_) {
        const std::string path = base + entry;
        log_.debug("Building List from File '%s'", path.c_str());
        // The count is threaded from file to file; XML files belong to no configuration (index -1,
        // not complete).
        count = ReadPlacementFile(count, path, false, objects, probes, zones, false, -1);
    }
    // Called once after the whole list rather than after each file.
    reader_.ReleaseFileMemory();
    log_.debug("XML Data successfully read and List created.");
    return count;
}

// Worked example: 100 MB of files with a largest of 10 MB gives 100 × 3.75 + 10 × 6 = 435 MB,
// computed in double and then capped.
size_t SceneryFileRegistry::HeapBytesForXml(uint64_t totalBytes, uint64_t largestFileBytes)
{
    const double bytes = static_cast<double>(totalBytes) * kHeapBytesPerXmlByte +
                         static_cast<double>(largestFileBytes) * kParserBytesPerXmlByte;
    // ReserveHeap caps it at its largest reservation; this keeps the conversion in range.
    const double largest = static_cast<double>(platform::kHeapReserveMaxBytes);
    return static_cast<size_t>(bytes < largest ? bytes : largest);
}

// Skipped configurations get no record, so positions stay dense: with files A, B, C and B
// unreadable, A's objects carry 0 and C's carry 1, the indices of their records.
int32_t SceneryFileRegistry::BuildListsFromSdx(int32_t count, StringTripleList& configurations,
                                               SimObjectList& objects, EnviroDataProbeList& probes,
                                               ProtectionZoneList* zones)
{
    if (sdxCfgFiles_.empty()) {
        log_.info("No SDX Files found! Lists are empty.");
        return count;
    }
    const std::string base = ExecutablePathHelper::GetProgramDataFolder();
    for (const std::string& file : sdxCfgFiles_) {
        StringTriple record;
        const int32_t result = ReadSdxCustomConfig(file, record);
        if (result != 0) {
            log_.error("Config File Error [%d]: '%s'", static_cast<int>(result), file.c_str());
            continue;
        }
        // The objects name the configuration by the position its command takes in the list, so the
        // menu finds them even when a configuration before it could not be read.
        const auto position = static_cast<int32_t>(configurations.size());
        const std::string folder = sdxFolder_ + record.first + "\\";
        std::vector<std::string> containers;
        // A record without a Name (no CustomConfiguration element) finds no containers but is
        // still pushed below; container names come back bare, hence base + folder + name.
        if (!record.first.empty()) FindFiles(folder, "sdx", containers);
        for (const std::string& name : containers) {
            count = ReadPlacementFile(count, base + folder + name, true, objects, probes, zones, record.complete,
                                      position);
        }
        // The object list is re-sorted by group index after each configuration, even one that
        // added no objects.
        objects.SortByGroupIndex();
        // Pushed only after the reads, so position equals this record's index.
        configurations.push_back(record);
    }
    reader_.ReleaseFileMemory();
    return count;
}

int32_t SceneryFileRegistry::ReadSdxCustomConfig(const std::string& fileName, StringTriple& record)
{
    const std::string path = ExecutablePathHelper::GetProgramDataFolder() + cfgFolder_ + fileName;
    log_.debug("Decompiling SDX Custom Config File '%s'", fileName.c_str());
    tinyxml2::XMLDocument document;
    const int32_t result = OpenSdxFile(path, document, fileName);
    if (result != 0) {
        log_.error("Error in decompiling SDX Custom Config!");
        return result;
    }
    const tinyxml2::XMLElement* root = document.FirstChildElement("VELK");
    // A missing VELK root is handled like a missing element.
    const tinyxml2::XMLElement* configuration = root ? root->FirstChildElement("CustomConfiguration") : nullptr;
    if (configuration == nullptr) {
        // Still a command of the list (later configurations keep their positions), but one without a
        // folder: no placement files are read for it.
        log_.warn("SDX Custom Config '%s' has no CustomConfiguration element!", fileName.c_str());
        return 0;
    }
    const char* name = configuration->Attribute("Name");
    if (name == nullptr) {
        log_.error("SDX Custom Config '%s' has no CustomConfiguration Name!", fileName.c_str());
        return kNoConfiguration;
    }
    // The Name becomes a folder below "\sdx\" in BuildListsFromSdx, so it is checked before it is
    // stored.
    if (!sdx::IsPlainFolderName(name)) {
        log_.error("SDX Custom Config '%s': Name '%s' is not a valid folder name!", fileName.c_str(), name);
        return kUnsafeName;
    }
    log_.debug("SDX Custom Configuration valid");
    record.first = name;
    const char* keyStroke = configuration->Attribute("KeyStroke");
    const char* menuTitle = configuration->Attribute("MenuTitle");
    // With either attribute missing the record keeps its Name only and complete is not set here.
    if (keyStroke != nullptr && menuTitle != nullptr) {
        record.second = keyStroke;
        record.third = menuTitle;
        record.complete = true;
        log_.debug("SDX Custom Configuration Data extracted");
    }
    return 0;
}

int32_t SceneryFileRegistry::OpenSdxFile(const std::string& path, tinyxml2::XMLDocument& document,
                                         const std::string& displayName)
{
    const char* shown = displayName.c_str();
    const sdx::Text entry = sdx::ReadText(path);
    // Each container fault returns 1 before any parsing; otherwise the result is tinyxml2's Parse
    // code, where 0 is success.
    switch (entry.fault) {
    case sdx::Fault::EntryCount: log_.error("Error in SDX Decompilation of '%s' (nItems)!", shown); return 1;
    case sdx::Fault::Size: log_.error("Error in SDX Decompilation of '%s' (size)!", shown); return 1;
    case sdx::Fault::Memory: log_.error("Error in SDX Decompilation of '%s' (nullBuffer)!", shown); return 1;
    case sdx::Fault::Unzip:
        // Wrong password, damaged data or a size that does not match: nothing half-read is parsed.
        log_.error("Error in SDX Decompilation of '%s' (unzip 0x%X)!", shown, entry.unzipCode);
        return 1;
    case sdx::Fault::None: break;
    }
    const int32_t result = document.Parse(entry.text.c_str());
    if (result == 0) {
        log_.debug("SDX Decompilation of '%s' successful.", shown);
    } else {
        log_.error("Error in SDX Decompilation of '%s' (%d)!", shown, static_cast<int>(result));
    }
    return result;
}

// Passes the flag on as a byte, 1 for a complete configuration and 0 otherwise.
int32_t SceneryFileRegistry::ReadPlacementFile(int32_t count, const std::string& path, bool isSdx,
                                               SimObjectList& objects, EnviroDataProbeList& probes,
                                               ProtectionZoneList* zones, bool configurationComplete,
                                               int32_t configurationIndex)
{
    return reader_.ReadPlacementFile(count, path, isSdx, objects, probes, zones,
                                     static_cast<uint8_t>(configurationComplete ? 1 : 0), configurationIndex);
}

void SceneryFileRegistry::WarnStrayStandAirports()
{
    // stray.site indexes the reader's stand sites and site.file its stand files, both kept since
    // the last Clear.
    const std::vector<StandSite>& sites = reader_.GetStandSites();
    for (const StrayStand& stray : FindStrayStands(sites)) {
        const StandSite& site = sites[stray.site];
        std::string codes;
        // Builds a quoted, comma-separated list: codes AAAA and BBBB give "'AAAA', 'BBBB'", with "
        // and more" added when moreCodes is set.
        for (const std::string& code : stray.codes) codes += (codes.empty() ? "'" : ", '") + code + "'";
        if (stray.moreCodes) codes += " and more";
        log_.warn("'%s' line %d: Stand '%s' of AfcadICAO '%s' has only stands of other airports within %.0f km (%s)! "
                  "Is its AfcadICAO mistyped?",
                  reader_.GetStandFiles()[static_cast<size_t>(site.file)].c_str(), site.line, site.name.c_str(),
                  site.icao.c_str(), kStandNeighbourRadiusM / 1000.0, codes.c_str());
    }
}
