// Paths, attributes, listings and whole-file access of the machine stand-in.
#include "platform/files.h"
#include "platform/machine.h"

#include "tests/support/TempMachineRoot.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testsupport::MachineRootTest;

// Builds a small tree under the machine root in which drives are one-letter folders ("c", "d").
// The folder names are mixed case, so the case-insensitive lookups below can be checked against
// the exact spelling on disk.
class PathTest : public MachineRootTest {
protected:
    void SetUp() override
    {
        MachineRootTest::SetUp();
        // Later tests expect this exact spelling back, whatever case the Windows path uses.
        MakeFile("c/ProgramData/Quorvath/VELK/orvane.ini", "[Main]\n");
        MakeFolder("c/ProgramData/Quorvath/VELK/log");
        MakeFile("d/Data/x.txt", "x");
    }
};

TEST_F(PathTest, ResolvesWindowsPathsAsWindowsDoes)
{
    const std::string ini = "c/ProgramData/Quorvath/VELK/orvane.ini";
    MakeFile("f", "a file where drive F:'s folder would be");
    struct Case {
        const char* path;
        // The error is checked only when expected is empty, so success rows carry 0.
        std::string expected;  // relative to the root; empty: not found
        DWORD error;
    };
    // The rows cover several path forms. Mixed, doubled and "." separators are accepted. ".." is
    // followed, and ".." above a drive root stays at the root. Rootless and drive-relative paths
    // resolve against C:. A missing last name fails with FILE_NOT_FOUND. A missing folder, a file
    // used as a folder, or an unknown drive fails with PATH_NOT_FOUND. A wildcard or a colon
    // inside a name fails with INVALID_NAME.
    const Case cases[] = {
        {"C:\\ProgramData\\Quorvath\\VELK\\orvane.ini", ini, 0},
        {"c:\\programdata\\QUORVATH\\velk\\ORVANE.INI", ini, 0},
        {"C:/ProgramData//Quorvath\\\\VELK/./orvane.ini", ini, 0},
        {"C:\\ProgramData\\Quorvath\\VELK\\log\\..\\orvane.ini", ini, 0},
        {"C:\\..\\..\\ProgramData\\Quorvath\\VELK\\orvane.ini", ini, 0},
        {"\\ProgramData\\Quorvath\\VELK\\orvane.ini", ini, 0},
        {"ProgramData\\Quorvath\\VELK\\orvane.ini", ini, 0},
        {"C:ProgramData\\Quorvath\\VELK\\orvane.ini", ini, 0},
        {"C:\\ProgramData\\Quorvath\\VELK\\log\\", "c/ProgramData/Quorvath/VELK/log", 0},
        {"D:\\data\\X.TXT", "d/Data/x.txt", 0},
        {"C:\\", "c", 0},
        {"C:\\ProgramData\\Quorvath\\VELK\\missing.ini", "", ERROR_FILE_NOT_FOUND},
        {"C:\\ProgramData\\Missing\\VELK\\orvane.ini", "", ERROR_PATH_NOT_FOUND},
        {"C:\\ProgramData\\Quorvath\\VELK\\orvane.ini\\x", "", ERROR_PATH_NOT_FOUND},
        {"E:\\anything", "", ERROR_PATH_NOT_FOUND},
        {"E:\\", "", ERROR_PATH_NOT_FOUND},
        {"F:\\", "", ERROR_PATH_NOT_FOUND},  // the root holds a file "f": no drive F:
        {"F:\\x.txt", "", ERROR_PATH_NOT_FOUND},
        {"", "", ERROR_PATH_NOT_FOUND},
        {"C:\\ProgramData\\a*b", "", ERROR_INVALID_NAME},
        {"C:\\Program:Data", "", ERROR_INVALID_NAME},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        DWORD error = 0;
        // The result is the host path on success; on failure it is empty and the Windows error
        // code is written through the pointer.
        const std::optional<fs::path> resolved = platform::ResolveExisting(c.path, &error);
        if (c.expected.empty()) {
            EXPECT_FALSE(resolved.has_value());
            EXPECT_EQ(error, c.error);
        } else {
            ASSERT_TRUE(resolved.has_value());
            // Host joins a relative path onto the test's machine root.
            EXPECT_EQ(*resolved, Host(c.expected));
        }
    }
}

// Two names that differ only in case: an exact match is taken first. Otherwise the first in byte
// order wins, and "File.txt" sorts before "file.txt" because 'F' (0x46) is below 'f' (0x66).
TEST_F(PathTest, ExactNameWinsThenFirstInNameOrder)
{
    MakeFile("c/Mixed/File.txt", "upper");
    MakeFile("c/Mixed/file.txt", "lower");
    EXPECT_EQ(platform::ResolveExisting("C:\\Mixed\\file.txt"), Host("c/Mixed/file.txt"));
    EXPECT_EQ(platform::ResolveExisting("C:\\Mixed\\File.txt"), Host("c/Mixed/File.txt"));
    EXPECT_EQ(platform::ResolveExisting("C:\\Mixed\\FILE.TXT"), Host("c/Mixed/File.txt"));
}

// An absolute host path under the root is accepted as is. A wrong-case host path still comes back
// with the spelling found on disk.
TEST_F(PathTest, HostPathsAreUsedDirectly)
{
    const std::string host = Host("c/ProgramData/Quorvath/VELK/orvane.ini").string();
    EXPECT_EQ(platform::ResolveExisting(host), fs::path(host));
    std::string upper = Host("c/PROGRAMDATA/quorvath/VELK/ORVANE.ini").string();
    EXPECT_EQ(platform::ResolveExisting(upper), fs::path(host));
}

// The existing part of the path keeps its spelling on disk. The names that do not exist yet
// (NewDir, new.log) are appended exactly as written.
TEST_F(PathTest, ResolveForWriteKeepsExistingSpellingAndAppendsTheRest)
{
    EXPECT_EQ(platform::ResolveForWrite("C:\\PROGRAMDATA\\quorvath\\velk\\NewDir\\new.log"),
              Host("c/ProgramData/Quorvath/VELK/NewDir/new.log"));
    EXPECT_EQ(platform::ResolveForWrite("c:\\programdata\\quorvath\\velk\\ORVANE.INI"),
              Host("c/ProgramData/Quorvath/VELK/orvane.ini"));
    EXPECT_EQ(platform::ResolveForWrite("F:\\x\\y"), Host("f/x/y"));
}

// The drive folder becomes an upper-case drive letter, and ".." is folded away. The result is
// empty for the root itself, for a file directly in the root (not a drive), for a path outside the
// root, and for one that climbs out through "..".
TEST_F(PathTest, ToWindowsPathMapsBackIntoDrives)
{
    EXPECT_EQ(platform::ToWindowsPath(Host("c/ProgramData/Quorvath/VELK/orvane.ini")),
              "C:\\ProgramData\\Quorvath\\VELK\\orvane.ini");
    EXPECT_EQ(platform::ToWindowsPath(Host("c")), "C:\\");
    EXPECT_EQ(platform::ToWindowsPath(Host("d/Data/../Data/x.txt")), "D:\\Data\\x.txt");
    EXPECT_EQ(platform::ToWindowsPath(root_), "");
    EXPECT_EQ(platform::ToWindowsPath(Host("registry.txt")), "");
    EXPECT_EQ(platform::ToWindowsPath("/etc/passwd"), "");
    EXPECT_EQ(platform::ToWindowsPath(Host("c/../../elsewhere")), "");
}

// The root comes from VELK_MACHINE_ROOT first, then XDG_DATA_HOME/velk-machine, then
// HOME/.local/share/velk-machine. It is read again on each call, so changing a variable changes
// the next result.
TEST(MachineRootDefault, FollowsTheEnvironmentAtEveryCall)
{
    // An unset variable is saved as nullopt, so restore can unset it again instead of setting it
    // to an empty string.
    auto save = [](const char* name) -> std::optional<std::string> {
        const char* value = getenv(name);
        if (value == nullptr) return std::nullopt;
        return std::string(value);
    };
    auto restore = [](const char* name, const std::optional<std::string>& value) {
        if (value) setenv(name, value->c_str(), 1);
        else unsetenv(name);
    };
    const auto root = save("VELK_MACHINE_ROOT");
    const auto xdg = save("XDG_DATA_HOME");
    const auto home = save("HOME");

    setenv("VELK_MACHINE_ROOT", "/srv/machine-a", 1);
    EXPECT_EQ(platform::MachineRoot(), fs::path("/srv/machine-a"));
    setenv("VELK_MACHINE_ROOT", "/srv/machine-b/", 1);
    EXPECT_EQ(platform::MachineRoot().lexically_normal(), fs::path("/srv/machine-b/"));
    unsetenv("VELK_MACHINE_ROOT");
    setenv("XDG_DATA_HOME", "/srv/xdg", 1);
    EXPECT_EQ(platform::MachineRoot(), fs::path("/srv/xdg/velk-machine"));
    unsetenv("XDG_DATA_HOME");
    // With both earlier variables unset, only HOME is left to decide.
    setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(platform::MachineRoot(), fs::path("/home/someone/.local/share/velk-machine"));

    // Restored so later tests in this process see the environment they started with.
    restore("VELK_MACHINE_ROOT", root);
    restore("XDG_DATA_HOME", xdg);
    restore("HOME", home);
}

TEST_F(PathTest, AttributesAndTheirErrors)
{
    MakeFile("c/ro.txt", "r");
    // Removing the write bits is what makes GetFileAttributesA report READONLY for this file.
    ASSERT_EQ(chmod(Host("c/ro.txt").c_str(), 0444), 0);
    struct Case {
        const char* path;
        DWORD attributes;
        DWORD error;
    };
    const Case cases[] = {
        {"C:\\ProgramData\\Quorvath\\VELK", FILE_ATTRIBUTE_DIRECTORY, 0},
        {"C:\\PROGRAMDATA\\Quorvath\\VELK\\orvane.ini", FILE_ATTRIBUTE_NORMAL, 0},
        {"C:\\RO.TXT", FILE_ATTRIBUTE_READONLY, 0},
        {"C:\\ProgramData\\Quorvath\\VELK\\nothing.mdl", INVALID_FILE_ATTRIBUTES, ERROR_FILE_NOT_FOUND},
        {"C:\\ProgramData\\Nothing\\model.mdl", INVALID_FILE_ATTRIBUTES, ERROR_PATH_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Cleared before each call, so the error compared below comes from this call and not from
        // an earlier row.
        SetLastError(0);
        EXPECT_EQ(GetFileAttributesA(c.path), c.attributes);
        if (c.attributes == INVALID_FILE_ATTRIBUTES) {
            EXPECT_EQ(GetLastError(), c.error);
        }
    }
    SetLastError(0);
    // A null path is refused with INVALID_PARAMETER instead of being treated as an empty path.
    EXPECT_EQ(GetFileAttributesA(nullptr), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// Mixed-case names let the tests check both case-insensitive matching and the listing order.
class ListingTest : public MachineRootTest {
protected:
    void SetUp() override
    {
        MachineRootTest::SetUp();
        MakeFile("c/List/beta.xml", "12345");
        MakeFile("c/List/Alpha.XML", "");
        MakeFile("c/List/alpha2.xml", "");
        MakeFile("c/List/gamma.txt", "");
        MakeFile("c/List/noext", "");
        MakeFolder("c/List/Sub");
    }

    // Every name of a listing in order, or the error of FindFirstFileA as "error N".
    static std::vector<std::string> List(const char* pattern)
    {
        WIN32_FIND_DATAA data;
        HANDLE find = FindFirstFileA(pattern, &data);
        // A failure becomes the single string "error N". That lets success and failure rows share
        // one vector type in the table.
        if (find == INVALID_HANDLE_VALUE) return {"error " + std::to_string(GetLastError())};
        std::vector<std::string> names;
        do {
            names.emplace_back(data.cFileName);
        } while (FindNextFileA(find, &data));
        // The loop ends on FindNextFileA's failure; this checks that the failure meant the end of
        // the listing and not some other error.
        EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
        EXPECT_TRUE(FindClose(find));
        return names;
    }
};

TEST_F(ListingTest, PatternsAndOrder)
{
    using V = std::vector<std::string>;
    // "." and ".." come first, then names in case-insensitive order. "Alpha.XML" precedes
    // "alpha2.xml" because '.' (0x2E) is below '2' (0x32), and "Sub" follows "noext".
    const V all = {".", "..", "Alpha.XML", "alpha2.xml", "beta.xml", "gamma.txt", "noext", "Sub"};
    struct Case {
        const char* pattern;
        V expected;
    };
    // The rows cover several pattern rules. "*.*" and "noext.*" match a name with no dot. A plain
    // name matches regardless of case. A folder's own name lists the folder, not its contents. A
    // drive root lacks "." and "..". A pattern ending in a backslash fails the same way as a
    // missing file. A wildcard in a folder part is refused.
    const Case cases[] = {
        {"C:\\List\\*", all},
        {"c:\\list\\*.*", all},
        {"C:/List//*", all},
        {"C:\\List\\*.xml", {"Alpha.XML", "alpha2.xml", "beta.xml"}},
        {"C:\\List\\?eta.*", {"beta.xml"}},
        {"C:\\List\\alpha?.xml", {"alpha2.xml"}},
        {"C:\\List\\A*", {"Alpha.XML", "alpha2.xml"}},
        {"C:\\List\\GAMMA.TXT", {"gamma.txt"}},
        {"C:\\List\\noext.*", {"noext"}},
        {"C:\\List\\Sub", {"Sub"}},
        {"C:\\List\\Sub\\*", {".", ".."}},
        {"C:\\*", {"List"}},  // a drive's root has no "." and ".."
        {"C:\\List\\*.dll", {"error 2"}},
        {"C:\\List\\missing.txt", {"error 2"}},
        {"C:\\List\\", {"error 2"}},
        {"C:\\Missing\\*", {"error 3"}},
        {"C:\\List\\beta.xml\\*", {"error 3"}},
        {"C:\\Li*\\*", {"error 123"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(List(c.pattern), c.expected);
    }
}

TEST_F(ListingTest, EntriesCarrySizesAndAttributes)
{
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA("C:\\List\\*", &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    bool sawBeta = false;
    bool sawSub = false;
    do {
        const std::string name = data.cFileName;
        if (name == "." || name == ".." || name == "Sub") {
            // Directories, including "." and "..", need only the DIRECTORY bit; files must report
            // exactly NORMAL.
            EXPECT_EQ(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_DIRECTORY) << name;
            sawSub = sawSub || name == "Sub";
        } else {
            EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_NORMAL) << name;
        }
        if (name == "beta.xml") {
            sawBeta = true;
            // beta.xml holds "12345", so its size is 5, and the high word is 0.
            EXPECT_EQ(data.nFileSizeLow, 5u);
            EXPECT_EQ(data.nFileSizeHigh, 0u);
            EXPECT_NE(data.ftLastWriteTime.dwHighDateTime, 0u);
        }
    } while (FindNextFileA(find, &data));
    EXPECT_TRUE(sawBeta);
    EXPECT_TRUE(sawSub);
    // Once the end is reached, further calls keep failing with NO_MORE_FILES.
    EXPECT_FALSE(FindNextFileA(find, &data));  // stays at the end
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    EXPECT_TRUE(FindClose(find));
}

TEST_F(ListingTest, BadHandlesAndArgumentsAreRefused)
{
    WIN32_FIND_DATAA data;
    EXPECT_EQ(FindFirstFileA(nullptr, &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // A null output buffer is refused, as a null pattern is.
    EXPECT_EQ(FindFirstFileA("C:\\List\\*", nullptr), INVALID_HANDLE_VALUE);
    EXPECT_FALSE(FindNextFileA(INVALID_HANDLE_VALUE, &data));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(FindClose(nullptr));

    HANDLE find = FindFirstFileA("C:\\List\\*", &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(FindClose(find));
    // After the first close the handle is no longer valid, for FindClose and FindNextFileA alike.
    EXPECT_FALSE(FindClose(find));  // closed twice
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(FindNextFileA(find, &data));
}

// Host files whose names hold a backslash, a colon or a star cannot be named in Windows, so the
// listing leaves them out.
TEST_F(ListingTest, NamesWindowsCannotHoldAreNotListed)
{
    MakeFile("c/Odd/good.txt", "");
    MakeFile("c/Odd/back\\slash.txt", "");
    MakeFile("c/Odd/co:lon.txt", "");
    MakeFile("c/Odd/st*r.txt", "");
    EXPECT_EQ(List("C:\\Odd\\*.txt"), std::vector<std::string>{"good.txt"});
}

TEST_F(PathTest, CreateDirectoryResults)
{
    MakeFile("c/plain.txt", "");
    struct Case {
        const char* path;
        BOOL result;
        DWORD error;
    };
    // Existing entries give ALREADY_EXISTS whether they are folders, files, a drive root or a
    // different-case spelling. Missing parents give PATH_NOT_FOUND, since no intermediate folders
    // are created.
    const Case cases[] = {
        {"C:\\ProgramData\\Quorvath\\VELK\\new", TRUE, 0},
        {"C:\\ProgramData\\Quorvath\\VELK\\new", FALSE, ERROR_ALREADY_EXISTS},
        {"C:\\PROGRAMDATA\\quorvath\\velk\\LOG", FALSE, ERROR_ALREADY_EXISTS},
        {"C:\\plain.txt", FALSE, ERROR_ALREADY_EXISTS},
        {"C:\\", FALSE, ERROR_ALREADY_EXISTS},
        {"C:\\No\\Such\\new", FALSE, ERROR_PATH_NOT_FOUND},
        {"C:\\plain.txt\\new", FALSE, ERROR_PATH_NOT_FOUND},
        {"E:\\new", FALSE, ERROR_PATH_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        SetLastError(0);
        EXPECT_EQ(CreateDirectoryA(c.path, nullptr), c.result);
        if (!c.result) {
            EXPECT_EQ(GetLastError(), c.error);
        }
    }
    EXPECT_TRUE(fs::is_directory(Host("c/ProgramData/Quorvath/VELK/new")));
    // The LOG row must not make a second folder beside "log".
    EXPECT_FALSE(fs::exists(Host("c/ProgramData/Quorvath/VELK/LOG")));
}

TEST_F(PathTest, DeleteFileResults)
{
    MakeFile("c/gone.txt", "");
    MakeFile("c/kept.txt", "");
    // A read-only file is what makes DeleteFileA refuse with ACCESS_DENIED and leave the file in
    // place.
    ASSERT_EQ(chmod(Host("c/kept.txt").c_str(), 0444), 0);
    EXPECT_TRUE(DeleteFileA("C:\\GONE.txt"));
    EXPECT_FALSE(fs::exists(Host("c/gone.txt")));
    EXPECT_FALSE(DeleteFileA("C:\\gone.txt"));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(DeleteFileA("C:\\Nowhere\\gone.txt"));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    // A folder is refused with ACCESS_DENIED, not FILE_NOT_FOUND.
    EXPECT_FALSE(DeleteFileA("C:\\ProgramData"));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(DeleteFileA("C:\\kept.txt"));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(fs::exists(Host("c/kept.txt")));
}

TEST_F(PathTest, WholeFilesAndTextMode)
{
    const std::string path = "C:\\ProgramData\\Quorvath\\VELK\\log\\dump.txt";
    // In text mode each bare "\n" becomes "\r\n", while an existing "\r\n" stays as it is. "b\r\n"
    // is not doubled into "b\r\r\n".
    ASSERT_TRUE(platform::WriteWholeFile(path, "a\nb\r\nc\n\n", true));
    EXPECT_EQ(ReadHost("c/ProgramData/Quorvath/VELK/log/dump.txt"), "a\r\nb\r\nc\r\n\r\n");
    std::string back;
    ASSERT_TRUE(platform::ReadWholeFile("c:\\programdata\\quorvath\\velk\\LOG\\DUMP.TXT", back));
    EXPECT_EQ(back, "a\r\nb\r\nc\r\n\r\n");

    // Binary mode keeps the bytes; another spelling of the name replaces the same file.
    const std::string binary("x\ny\0z", 5);
    // A different spelling of an existing name writes into that same file. The folder count of 1
    // below shows no second file was created.
    ASSERT_TRUE(platform::WriteWholeFile("C:\\PROGRAMDATA\\Quorvath\\VELK\\LOG\\Dump.TXT", binary, false));
    EXPECT_EQ(ReadHost("c/ProgramData/Quorvath/VELK/log/dump.txt"), binary);
    EXPECT_EQ(std::distance(fs::directory_iterator(Host("c/ProgramData/Quorvath/VELK/log")), fs::directory_iterator()),
              1);

    EXPECT_FALSE(platform::WriteWholeFile("C:\\No\\Folder\\x.txt", "x", true));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    // Writing onto a folder fails with ACCESS_DENIED.
    EXPECT_FALSE(platform::WriteWholeFile("C:\\ProgramData", "x", true));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);

    back = "unchanged";
    EXPECT_FALSE(platform::ReadWholeFile("C:\\ProgramData\\none.txt", back));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(platform::ReadWholeFile("C:\\None\\none.txt", back));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    // A failed read leaves the output string as it was.
    EXPECT_FALSE(platform::ReadWholeFile("C:\\ProgramData", back));
    EXPECT_EQ(back, "unchanged");
}

// A whole file comes back byte for byte whatever its size: empty, under and over one read block.
TEST_F(PathTest, ReadWholeFileGivesEveryByte)
{
    // 4095 and 4097 fall on either side of one 4096-byte block, and 300000 needs many blocks. Size
    // 0 must replace "stale" with an empty string.
    for (const size_t size : {size_t{0}, size_t{1}, size_t{4095}, size_t{4097}, size_t{300000}}) {
        std::string contents(size, '\0');
        // Each byte depends on both its position and the size, so data left from a shorter earlier
        // file, or bytes shifted by one, would not compare equal. For example, with size 1, byte 0
        // is 1.
        for (size_t i = 0; i < size; ++i) contents[i] = static_cast<char>((i * 131 + size) % 256);
        ASSERT_TRUE(platform::WriteWholeFile("C:\\ProgramData\\whole.bin", contents, false));
        std::string back = "stale";
        ASSERT_TRUE(platform::ReadWholeFile("C:\\ProgramData\\whole.bin", back)) << size;
        EXPECT_EQ(back, contents) << size;
    }
}

TEST(PathMatchSpec, ShellPatterns)
{
    struct Case {
        const char* file;
        const char* spec;
        BOOL expected;
    };
    // Matching ignores case and must cover the whole name, so "gate.xmlx" fails "*.xml". "*.*"
    // matches a name with no dot. A ';' list may have a space after each ';'. '?' needs exactly
    // one character. An empty spec matches nothing, while "*" matches an empty name. The long row
    // has many stars against a name with no final 'c', so it must still come back FALSE.
    const Case cases[] = {
        {"gate.xml", "*.xml", TRUE},     {"GATE.XML", "*.xml", TRUE},       {"gate.xmlx", "*.xml", FALSE},
        {"gate.sdx", "*.xml", FALSE},    {"noext", "*.*", TRUE},            {"a.b.xml", "*.xml", TRUE},
        {"gate.sdx", "*.xml;*.sdx", TRUE}, {"gate.sdx", "*.xml; *.sdx", TRUE}, {"ab", "a?", TRUE},
        {"a", "a?", FALSE},              {"", "*", TRUE},                   {"x", "", FALSE},
        {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaab", "*a*a*a*a*a*a*a*a*a*c", FALSE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PathMatchSpecA(c.file, c.spec), c.expected) << c.file << " / " << c.spec;
    }
    // A null name or a null spec gives FALSE.
    EXPECT_FALSE(PathMatchSpecA(nullptr, "*"));
    EXPECT_FALSE(PathMatchSpecA("x", nullptr));
}

TEST_F(PathTest, ModuleFileNameOutsideTheRootIsTheHostPath)
{
    char expected[4096] = {};
    // readlink does not terminate the string, so the buffer starts zeroed and one byte is kept
    // free.
    ASSERT_GT(readlink("/proc/self/exe", expected, sizeof expected - 1), 0);
    char buffer[4096];
    const DWORD length = GetModuleFileNameA(nullptr, buffer, sizeof buffer);
    EXPECT_EQ(std::string(buffer), expected);
    EXPECT_EQ(length, std::strlen(expected));

    char small[5];
    // When the buffer is too small, the result is the buffer size, the error is
    // INSUFFICIENT_BUFFER, and the buffer holds the first 4 characters plus a terminating null.
    EXPECT_EQ(GetModuleFileNameA(nullptr, small, sizeof small), sizeof small);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(std::string(small), std::string(expected, 4));
}

}  // namespace
