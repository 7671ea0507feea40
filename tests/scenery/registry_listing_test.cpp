// The registry's file search: which files of the "cfg", "sdx" and "xml" folders are listed, how they are
// named and in which order, and what a missing folder logs.
#include "registry_fixture.h"

#include "foundation/ExecutablePathHelper.h"
#include "platform/heap.h"

#include <gtest/gtest.h>

using namespace registry_testing;

namespace {

TEST_F(RegistryTest, ProgramDataFolderIsTheOneTheFixtureFills)
{
    // The fixture places the program data folder here, and the full paths in the log lines
    // expected below are built from it.
    EXPECT_EQ(ExecutablePathHelper::GetProgramDataFolder(), "C:\\ProgramData\\Quorvath\\VELK");
}

// Only files whose extension is "xml" in any case are listed, each by its path below the xml
// folder joined with backslashes; subfolders are searched at any depth, and a folder named off,
// dbg, bkk or out is skipped wherever it sits, as "Area/off" shows.
TEST_F(RegistryTest, XmlTreeIsListedBelowTheXmlFolderInNameOrderSkippingSpecialFolders)
{
    MakeFile(kData + "xml/b.xml", "");
    MakeFile(kData + "xml/A.XML", "");
    MakeFile(kData + "xml/notes.txt", "");
    MakeFile(kData + "xml/c.xml.bak", "");
    MakeFile(kData + "xml/Area/one.xml", "");
    MakeFile(kData + "xml/Area/Deep/two.xml", "");
    for (const char* skipped : {"off", "dbg", "bkk", "out"}) MakeFile(kData + "xml/" + skipped + "/hidden.xml", "");
    MakeFile(kData + "xml/Area/off/hidden.xml", "");
    MakeFolder(kData + "xml/folder.xml");  // a folder is searched, never listed as a file
    MakeFile(kData + "xml/folder.xml/inner.xml", "");

    registry->FindXmlFiles();

    // The order is by the whole relative path, so "Area\\Deep\\two.xml" comes before
    // "Area\\one.xml" because "D" sorts before "o".
    EXPECT_EQ(registry->GetXmlFiles(),
              (Strings{"A.XML", "Area\\Deep\\two.xml", "Area\\one.xml", "b.xml", "folder.xml\\inner.xml"}));
    EXPECT_TRUE(log.Has("DEBUG Finding XML Files..."));
    EXPECT_TRUE(log.Has("INFO xml File Found: 'Area\\Deep\\two.xml'."));
    // Index 1 is the second listed name; an index past the end gives an empty string.
    EXPECT_EQ(registry->GetXmlFile(1), "Area\\Deep\\two.xml");
    EXPECT_EQ(registry->GetXmlFile(99), "");
}

// Unlike the xml search, the cfg search stays in its top folder, so "sub/Nested.sdx" and the
// folder "dir.sdx" are left out.
TEST_F(RegistryTest, ConfigurationsAreListedFromTheCfgFolderOnly)
{
    MakeSdx("cfg/Second.sdx", Configuration("Name=\"B\""));
    MakeSdx("cfg/first.SDX", Configuration("Name=\"A\""));
    MakeSdx("cfg/sub/Nested.sdx", Configuration("Name=\"C\""));
    MakeFile(kData + "cfg/readme.txt", "");
    MakeFolder(kData + "cfg/dir.sdx");

    registry->FindSdxCfgFiles();

    // "first.SDX" precedes "Second.sdx", so the order ignores case; by byte value "S" (83) would
    // sort before "f" (102).
    EXPECT_EQ(registry->GetSdxCfgFiles(), (Strings{"first.SDX", "Second.sdx"}));
    EXPECT_TRUE(log.Has("DEBUG Finding SDX CFG Files..."));
    EXPECT_TRUE(log.Has("INFO sdx File Found: 'first.SDX'."));
}

TEST_F(RegistryTest, MissingFolderIsLoggedAndLeavesTheListAsItWas)
{
    std::vector<std::string> list{"kept"};
    // The folder is taken relative to the program data folder and searched with the pattern "*.*",
    // as the log line shows; nothing is appended to or removed from the list when it is missing.
    registry->FindFiles("\\nowhere\\", "xml", list);
    EXPECT_EQ(list, Strings{"kept"});
    EXPECT_TRUE(log.Has("INFO Non-existing directory at '\\nowhere\\'. "
                        "[C:\\ProgramData\\Quorvath\\VELK\\nowhere\\*.*]"));
}

TEST_F(RegistryTest, FindingAgainAppendsAndClearEmptiesBothLists)
{
    MakeFile(kData + "xml/a.xml", "");
    MakeSdx("cfg/c.sdx", Configuration("Name=\"C\""));
    registry->FindXmlFiles();
    // Each search appends to what earlier searches found, so a second search without Clear lists
    // "a.xml" twice.
    registry->FindXmlFiles();
    registry->FindSdxCfgFiles();
    EXPECT_EQ(registry->GetXmlFiles(), (Strings{"a.xml", "a.xml"}));

    // Clear also resets the platform id of the scenery library to an empty string.
    registry->Clear();
    EXPECT_TRUE(registry->GetXmlFiles().empty());
    EXPECT_TRUE(registry->GetSdxCfgFiles().empty());
    EXPECT_EQ(registry->GetSceneryLibrary().GetPlatformId(), "");
}

TEST_F(RegistryTest, PlatformAndDebugModeReachTheReaderState)
{
    // The platform set on the registry is passed on to its scenery library; turning on debug mode
    // alone does not turn on the debug file.
    registry->SetSimPlatform("P3Dv4");
    registry->SetDebugMode(true);
    EXPECT_EQ(registry->GetSimPlatform(), "P3Dv4");
    EXPECT_EQ(registry->GetSceneryLibrary().GetPlatformId(), "P3Dv4");
    EXPECT_TRUE(registry->IsDebugMode());
    EXPECT_FALSE(registry->IsDebugFile());
}

// ---- Whole loads ------------------------------------------------------------------------------------

TEST_F(RegistryTest, NoFilesAtAllKeepsTheCountAndLogsBothEmptyLists)
{
    registry->FindSdxCfgFiles();
    // With no files both builders return the running count they were given, here 41, unchanged;
    // the XML warning differs from the one in the test below, where the SDX load had already added
    // objects.
    EXPECT_EQ(registry->BuildListsFromSdx(41, configurations, objects, probes, &zones), 41);
    registry->FindXmlFiles();
    EXPECT_EQ(registry->BuildListsFromXml(41, objects, probes, &zones), 41);
    EXPECT_TRUE(log.Has("INFO No SDX Files found! Lists are empty."));
    EXPECT_TRUE(log.Has("WARN No XML Files found! Lists are still empty."));
}

TEST_F(RegistryTest, XmlFilesAreReadInListOrderAfterEveryConfiguration)
{
    MakeFile(kData + "xml/b.xml", Placement("FromB"));
    MakeFile(kData + "xml/Area/a.xml", Placement("FromA"));
    MakeFile(kData + "xml/broken.xml", "<VELK><SimObject");
    // Read into the document the broken file left behind.
    MakeFile(kData + "xml/c.xml", Placement("FromC"));
    MakeSdx("cfg/Custom.sdx", Configuration("Name=\"Main\" KeyStroke=\"K\" MenuTitle=\"Main\""));
    MakeSdx("sdx/Main/Terminal.sdx", Placement("FromSdx"));

    // Configurations and their containers are read first, then the xml files in list order
    // ("Area\\a.xml", "b.xml", "broken.xml", "c.xml"); each object is named "file stem:object
    // name".
    LoadAll();

    EXPECT_EQ(ObjectNames(), (Strings{"Terminal:FromSdx", "a:FromA", "b:FromB", "c:FromC"}));
    // The broken file adds nothing and does not stop the read: four objects, one from each good
    // file.
    EXPECT_EQ(count, 4);
    EXPECT_TRUE(log.HasPrefix("ERROR Failed to load file 'C:\\ProgramData\\Quorvath\\VELK\\xml\\broken.xml' (line 1: "));
    EXPECT_TRUE(log.Has("DEBUG Building List from File 'C:\\ProgramData\\Quorvath\\VELK\\xml\\Area\\a.xml'"));
    EXPECT_TRUE(log.Has("DEBUG XML Data successfully read and List created."));
}

TEST_F(RegistryTest, NoXmlFilesAfterSdxObjectsSaysNothingWasAdded)
{
    MakeSdx("cfg/Custom.sdx", Configuration("Name=\"Main\""));
    MakeSdx("sdx/Main/Terminal.sdx", Placement("Gate"));
    LoadAll();
    EXPECT_EQ(objects.Count(), 1);
    EXPECT_TRUE(log.Has("WARN No XML Files found! Nothing added to Lists."));
}

// ---- The heap reserved for the read -----------------------------------------------------------------

// A placement file of exactly this many bytes: one object, the rest a comment.
std::string PlacementOfSize(const std::string& objectName, size_t bytes)
{
    // The padding is the requested size less the head and tail, so bytes must be at least their
    // combined length.
    const std::string head = "<VELK>" + placement_testing::SimObjectXml(objectName, "<Model SimTitle=\"Cone\"/>") + "<!--";
    const std::string tail = "--></VELK>";
    return head + std::string(bytes - head.size() - tail.size(), ' ') + tail;
}

// The allocations ReserveHeap makes, recorded instead of made.
struct HeapRequests {
    std::vector<size_t> blocks;
    platform::HeapCalls Calls()
    {
        platform::HeapCalls calls;
        calls.mallopt = [](int, int) { return 1; };
        // Each allocation is recorded by its size and answered with a fixed non-null pointer, so
        // no memory is taken; release and madvise do nothing and mallopt reports success.
        calls.allocate = [this](size_t bytes) -> void* {
            blocks.push_back(bytes);
            return reinterpret_cast<void*>(uintptr_t{0x7f0000000000});
        };
        calls.release = [](void*) {};
        calls.madvise = [](void*, size_t, int) { return 0; };
        return calls;
    }
};

TEST_F(RegistryTest, HeapIsReservedFromTheSizesOfTheXmlFilesBeforeTheyAreRead)
{
    MakeFile(kData + "xml/a.xml", PlacementOfSize("A", 200000));
    MakeFile(kData + "xml/Area/b.xml", PlacementOfSize("B", 300000));
    MakeFile(kData + "xml/c.xml", PlacementOfSize("C", 100000));
    MakeFile(kData + "xml/off/skipped.xml", PlacementOfSize("Skipped", 900000));
    HeapRequests requests;
    platform::ScopedHeapCalls calls(requests.Calls());

    registry->FindXmlFiles();
    // Only listed files count: 200000 + 300000 + 100000 = 600000 bytes, with 300000 the largest;
    // the 900000-byte file under "off" is not included.
    EXPECT_EQ(registry->GetXmlBytes(), 600000u);
    EXPECT_EQ(registry->GetLargestXmlBytes(), 300000u);
    registry->BuildListsFromXml(0, objects, probes, &zones);

    // 3.75 bytes for each byte of all files and 6 for each byte of the largest.
    const size_t reserved = 600000 * 15 / 4 + 300000 * 6;
    // 600000 * 15 / 4 = 2250000 plus 300000 * 6 = 1800000 gives 4050000 bytes, requested as a
    // single block before the files are read.
    EXPECT_EQ(SceneryFileRegistry::HeapBytesForXml(600000, 300000), reserved);
    EXPECT_EQ(requests.blocks, std::vector<size_t>{reserved});
    EXPECT_EQ(platform::ReservedHeapBytes(), reserved);
    EXPECT_EQ(ObjectNames(), (Strings{"a:A", "b:B", "c:C"}));

    // A reload finds the same files: the heap holds their reservation already.
    registry->Clear();
    // Clear resets both byte counters; finding the same files again gives the same figure, and no
    // second block is requested.
    EXPECT_EQ(registry->GetXmlBytes(), 0u);
    EXPECT_EQ(registry->GetLargestXmlBytes(), 0u);
    registry->FindXmlFiles();
    registry->BuildListsFromXml(0, objects, probes, &zones);
    EXPECT_EQ(requests.blocks.size(), 1u);
}

TEST_F(RegistryTest, HeapReservationForFilesBeyondAnyHeapIsCapped)
{
    // 2^40 bytes, whether as the total or as the largest file, is capped at the platform maximum.
    EXPECT_EQ(SceneryFileRegistry::HeapBytesForXml(uint64_t{1} << 40, 0), platform::kHeapReserveMaxBytes);
    EXPECT_EQ(SceneryFileRegistry::HeapBytesForXml(0, uint64_t{1} << 40), platform::kHeapReserveMaxBytes);
}

TEST_F(RegistryTest, SmallXmlFilesReserveNoHeap)
{
    // A single small placement file reserves no heap, yet it is still read.
    MakeFile(kData + "xml/a.xml", Placement("A"));
    HeapRequests requests;
    platform::ScopedHeapCalls calls(requests.Calls());
    registry->FindXmlFiles();
    registry->BuildListsFromXml(0, objects, probes, &zones);
    EXPECT_TRUE(requests.blocks.empty());
    EXPECT_EQ(objects.Count(), 1);
}

}  // namespace
