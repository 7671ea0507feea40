// Single-instance mutex, process snapshot, warning box, shell folders, handles and the last error.
#include "platform/machine.h"
#include "platform/process.h"
#include "platform/shell.h"
#include "platform/window.h"

#include "tests/support/TempMachineRoot.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testsupport::MachineRootTest;

// Name shared by the mutex tests. While a handle to it is open, an flock is held on a file under
// the .locks folder of the machine root, and the tests check that lock.
const char* const kMutexName = "VELK::{24fae70d-d8b5-41a8-9bd1-73a6ccd45ce7}";

// Fixture that finds the lock file the mutex layer creates and probes it the way a second process
// would.
class MutexTest : public MachineRootTest {
protected:
    // The one lock file the mutexes of the test have made.
    fs::path LockFile() const
    {
        // Collects every entry in .locks and expects exactly one. When there are none it returns
        // an empty path, so the open() in LockIsFree fails and its EXPECT reports that.
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(root_ / ".locks")) files.push_back(entry.path());
        EXPECT_EQ(files.size(), 1u);
        return files.empty() ? fs::path() : files[0];
    }

    // Whether another open file description (as another process has) can take the lock now.
    bool LockIsFree() const
    {
        // A fresh open() makes a new open file description. flock locks belong to the description,
        // so this probe contends with the mutex's lock even inside this process, as another
        // process would.
        const int fd = ::open(LockFile().c_str(), O_RDWR | O_CLOEXEC);
        EXPECT_GE(fd, 0);
        // LOCK_NB makes the probe fail at once instead of waiting. On success the probe briefly
        // holds the lock, and closing the descriptor just below gives it back.
        const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        ::close(fd);
        return free;
    }
};

// Win32 rule: a second create of an existing name still returns a new, non-null handle. Only the
// last error, ERROR_ALREADY_EXISTS, tells the caller it was not first.
TEST_F(MutexTest, SecondHolderInThisProcessGetsAlreadyExists)
{
    // Clears any code left by an earlier call, so the ERROR_SUCCESS check below depends only on
    // this create.
    SetLastError(0);
    HANDLE first = CreateMutexA(nullptr, FALSE, kMutexName);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    // The first handle already holds the flock on the lock file.
    EXPECT_FALSE(LockIsFree());

    HANDLE second = CreateMutexA(nullptr, FALSE, kMutexName);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);

    // The mutex lives while any handle is open.
    EXPECT_TRUE(CloseHandle(first));
    // With the second handle still open, the lock file stays locked.
    EXPECT_FALSE(LockIsFree());
    EXPECT_TRUE(CloseHandle(second));
    // Once the last handle is closed the flock is gone, so the create below counts as a new mutex
    // and reports ERROR_SUCCESS.
    EXPECT_TRUE(LockIsFree());

    HANDLE again = CreateMutexA(nullptr, FALSE, kMutexName);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_TRUE(CloseHandle(again));
}

TEST_F(MutexTest, HolderInAnotherProcessGivesAlreadyExists)
{
    CloseHandle(CreateMutexA(nullptr, FALSE, kMutexName));  // makes the lock file
    // Opens a separate description and takes the lock on it. This stands in for a holder in
    // another process that this process has no handle to.
    const int other = ::open(LockFile().c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);

    SetLastError(0);
    HANDLE mutex = CreateMutexA(nullptr, FALSE, kMutexName);
    ASSERT_NE(mutex, nullptr);
    // The handle is still returned. The foreign lock shows only through the last error.
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_TRUE(CloseHandle(mutex));
    ::close(other);

    // Once the other description is closed, the name is free again.
    mutex = CreateMutexA(nullptr, FALSE, kMutexName);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_TRUE(CloseHandle(mutex));
}

// Each name must get a mutex of its own, and ERROR_SUCCESS on every create shows that none
// collided with an earlier one. The names differ only in case or in separator-like characters, one
// is 1000 characters long, and one is null.
TEST_F(MutexTest, NamesAreKeptApartAndCaseSensitive)
{
    HANDLE a = CreateMutexA(nullptr, FALSE, "Name/With\\Odd:Chars");
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    HANDLE b = CreateMutexA(nullptr, FALSE, "name/with\\odd:chars");
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    HANDLE c = CreateMutexA(nullptr, FALSE, "Name_With_Odd_Chars");
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    // A 1000-byte name cannot be used as a lock file name as it stands, because the loop below
    // requires every file name to fit in 255 bytes.
    HANDLE d = CreateMutexA(nullptr, FALSE, std::string(1000, 'x').c_str());
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    HANDLE unnamed = CreateMutexA(nullptr, FALSE, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    for (HANDLE h : {a, b, c, d, unnamed}) EXPECT_TRUE(CloseHandle(h));
    // Every lock file must sit directly in .locks. A slash or backslash in a mutex name must never
    // create a subfolder.
    for (const auto& entry : fs::directory_iterator(root_ / ".locks")) {
        EXPECT_LE(entry.path().filename().string().size(), 255u);
        EXPECT_EQ(entry.path().parent_path(), root_ / ".locks");
    }
}

// A machine root that cannot hold a lock folder (here a path below a plain file, which even the
// superuser cannot create): the mutex still tells a second process that the first holds it.
TEST_F(MutexTest, HolderInAnotherProcessIsSeenOnARootThatCannotHoldLocks)
{
    // A plain file with a path below it, so that root can never be created.
    MakeFile("not-a-folder", "x");
    const std::string unusable = (root_ / "not-a-folder" / "machine").string();
    // Saved so the variable can be set back at the end of the test.
    const std::string previous = std::getenv("VELK_MACHINE_ROOT") ? std::getenv("VELK_MACHINE_ROOT") : "";
    ::setenv("VELK_MACHINE_ROOT", unusable.c_str(), 1);
    // The lock for an unusable root is kept outside the scratch root. Adding the pid keeps
    // concurrent test processes from sharing the name.
    const std::string name = std::string(kMutexName) + "-unusable-root-" + std::to_string(::getpid());

    // The other process takes the mutex first and holds it until the pipe closes.
    int ready[2], release[2];
    // The ready pipe carries the child's one-byte status. On the release pipe, the child's read
    // blocks until the parent closes the write end.
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child closes the ends it does not use. Otherwise its own copy of release[1] would keep
    // the read below from ever seeing end of file.
    if (child == 0) {
        ::close(ready[0]);
        ::close(release[1]);
        HANDLE held = CreateMutexA(nullptr, FALSE, name.c_str());
        // The child reports 'y' only if it got the mutex as its first holder.
        const char status = held != nullptr && GetLastError() == ERROR_SUCCESS ? 'y' : 'n';
        (void)!::write(ready[1], &status, 1);
        char byte;
        (void)!::read(release[0], &byte, 1);
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    char status = 0;
    // Blocks until the child holds the mutex, so the create below runs while the lock is taken in
    // another process.
    ASSERT_EQ(::read(ready[0], &status, 1), 1);
    EXPECT_EQ(status, 'y');

    HANDLE mutex = CreateMutexA(nullptr, FALSE, name.c_str());
    EXPECT_NE(mutex, nullptr);
    // The foreign holder is seen even though no lock folder could be made under the named root.
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    if (mutex != nullptr) CloseHandle(mutex);

    ::close(release[1]);  // the other process ends and its lock goes with it
    // Waiting for the child ensures its lock is released before the next create. Without the wait,
    // the ERROR_SUCCESS check could race the child's exit.
    int exitStatus = 0;
    ::waitpid(child, &exitStatus, 0);
    ::close(ready[0]);
    mutex = CreateMutexA(nullptr, FALSE, name.c_str());
    EXPECT_NE(mutex, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    if (mutex != nullptr) CloseHandle(mutex);
    ::setenv("VELK_MACHINE_ROOT", previous.c_str(), 1);
}

// An environment variable set or unset for the life of the guard.
class ScopedVariable {
public:
    // Records the old value, if any, then sets the variable, or unsets it when value is nullopt.
    ScopedVariable(const char* name, const std::optional<std::string>& value) : name_(name)
    {
        if (const char* old = std::getenv(name)) previous_ = old;
        if (value) ::setenv(name, value->c_str(), 1);
        else ::unsetenv(name);
    }
    // Restores the recorded value, or unsets the variable if it had none.
    ~ScopedVariable()
    {
        if (previous_) ::setenv(name_, previous_->c_str(), 1);
        else ::unsetenv(name_);
    }
    // Copying is deleted so that exactly one guard restores a given variable.
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the guard. The string literals used here
    // do.
    const char* name_;
    std::optional<std::string> previous_;
};

// Everything in the layer that makes folders in the machine root: none of them makes a root that
// VELK_MACHINE_ROOT names and that does not exist (a mistyped name must not become an empty machine),
// and each still works as it can; each makes the default root when it is missing.
TEST(MachineRootMaking, ANamedRootThatIsMissingIsNeverMadeTheDefaultRootIs)
{
    // A scratch folder of its own, where both the mistyped named root and the default root are
    // laid out.
    testsupport::TempMachineRoot scratch(testsupport::TempMachineRoot::Options{
        .label = "roots", .shortPath = false, .exportRoot = false, .driveC = false});
    // The pid keeps this name apart from the other tests and from concurrent runs.
    const std::string mutexName = std::string(kMutexName) + "-root-making-" + std::to_string(::getpid());
    // One operation that may create folders in the machine root, paired with the checks of its own
    // result.
    struct Maker {
        const char* name;
        std::function<void(bool named)> make;  // checks what it returns, named: on a named missing root
    };
    const Maker makers[] = {
        {"the machine root's own preparation",
         [](bool named) {
             // An empty string means the root is ready. Otherwise the string gives the reason, and
             // for a missing named root that reason names the path.
             const std::string why = platform::PrepareMachineRoot();
             EXPECT_EQ(why, named ? "the machine root " + platform::MachineRoot().string() + " does not exist" : "");
         }},
        {"the single-instance mutex",
         [&](bool) {
             // The mutex must still work on a missing named root.
             HANDLE mutex = CreateMutexA(nullptr, FALSE, mutexName.c_str());
             EXPECT_NE(mutex, nullptr);  // its lock is kept elsewhere
             EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
             if (mutex != nullptr) CloseHandle(mutex);
         }},
        {"a window for the whole machine",
         [](bool) {
             // The window is found by class and title in both cases, so the layer keeps working
             // with the named root missing.
             platform::ScopedWindow window("FS98MAIN", "Root Test", platform::WindowScope::Machine);
             EXPECT_EQ(FindWindowA("FS98MAIN", "Root Test"), window.get());
         }},
        {"a shell folder asked for with CSIDL_FLAG_CREATE",
         [](bool named) {
             // The buffer is prefilled so the check can show it is overwritten in both outcomes:
             // empty on E_FAIL, the path on S_OK.
             char path[MAX_PATH] = "garbage";
             EXPECT_EQ(SHGetFolderPathA(nullptr, CSIDL_COMMON_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, path),
                       named ? E_FAIL : S_OK);
             EXPECT_STREQ(path, named ? "" : "C:\\ProgramData");
         }},
    };
    // Each maker runs twice. First on a named root that does not exist, which must still not exist
    // afterwards. Then with the variable unset, where the default root velk-machine under
    // XDG_DATA_HOME must be created.
    for (const Maker& maker : makers) {
        SCOPED_TRACE(maker.name);
        {
            const fs::path root = scratch.Root() / "mistyped";
            // The guard is scoped to this block, so the variable is back to its earlier value
            // before the unset case starts.
            ScopedVariable named("VELK_MACHINE_ROOT", root.string());
            maker.make(true);
            EXPECT_FALSE(fs::exists(root));
        }
        {
            ScopedVariable unset("VELK_MACHINE_ROOT", std::nullopt);
            // With VELK_MACHINE_ROOT unset, the default root lands at XDG_DATA_HOME/velk-machine,
            // as the check below expects.
            ScopedVariable data("XDG_DATA_HOME", scratch.Path());
            const fs::path root = scratch.Root() / "velk-machine";
            maker.make(false);
            EXPECT_TRUE(fs::is_directory(root));
            // The root is removed so the next maker has to create it again.
            fs::remove_all(root);
        }
    }
    // A named root that is a plain file is no machine either.
    scratch.MakeFile("a-file", "x");
    // A named root that exists but is a plain file is refused with its own reason.
    ScopedVariable file("VELK_MACHINE_ROOT", scratch.Host("a-file").string());
    EXPECT_EQ(platform::PrepareMachineRoot(),
              "the machine root " + scratch.Host("a-file").string() + " is not a folder");
}

TEST(ProcessSnapshot, ListsThisProcessByName)
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    ASSERT_NE(snapshot, INVALID_HANDLE_VALUE);

    std::string comm;
    {
        // /proc/self/comm holds the kernel's command name, which is cut to 15 characters.
        std::ifstream in("/proc/self/comm");
        std::getline(in, comm);
    }
    char exe[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
    const std::string exeName = fs::path(exe).filename().string();  // longer than 15 characters

    PROCESSENTRY32 entry;
    bool found = false;
    int count = 0;
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
        ++count;
        if (entry.th32ProcessID == GetCurrentProcessId()) {
            found = true;
            // When the executable's file name is longer than 15 characters, the snapshot must show
            // the full name rather than the cut comm. Otherwise the two are the same.
            EXPECT_EQ(std::string(entry.szExeFile), exeName.size() > 15 ? exeName : comm);
            // The parent id must match getppid() for this process.
            EXPECT_EQ(entry.th32ParentProcessID, static_cast<DWORD>(getppid()));
            EXPECT_GE(entry.cntThreads, 1u);
        }
    }
    // The walk ends when Process32Next fails and sets ERROR_NO_MORE_FILES.
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    EXPECT_TRUE(found);
    EXPECT_GE(count, 1);

    // Walking again from the first entry.
    ASSERT_TRUE(Process32First(snapshot, &entry));
    // After the close the snapshot handle is dead, so a fresh walk from the start is refused with
    // ERROR_INVALID_HANDLE.
    EXPECT_TRUE(CloseHandle(snapshot));
    EXPECT_FALSE(Process32First(snapshot, &entry));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(ProcessSnapshot, ANameCutByTheKernelIsCompletedFromTheCommandLine)
{
    // The test program's own name is longer than the kernel's 15 characters.
    std::string comm;
    {
        std::ifstream in("/proc/self/comm");
        std::getline(in, comm);
    }
    // When comm is shorter than 15 characters, the kernel did not cut the name, so there is
    // nothing to complete.
    if (comm.size() < 15) GTEST_SKIP() << "program name fits the kernel's command name";
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32 entry;
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
        if (entry.th32ProcessID != GetCurrentProcessId()) continue;
        // The completed name must be longer than comm and start with it, so it extends what the
        // kernel cut rather than replacing it.
        EXPECT_GT(std::strlen(entry.szExeFile), comm.size());
        EXPECT_EQ(std::string(entry.szExeFile).substr(0, comm.size()), comm);
    }
    CloseHandle(snapshot);
}

TEST(ProcessSnapshot, BadArguments)
{
    // Flags of 0 ask for no processes. The result is a valid handle with nothing in it.
    HANDLE snapshot = CreateToolhelp32Snapshot(0, 0);  // no processes asked for
    ASSERT_NE(snapshot, INVALID_HANDLE_VALUE);
    PROCESSENTRY32 entry;
    EXPECT_FALSE(Process32First(snapshot, &entry));
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    // A null entry pointer is refused.
    EXPECT_FALSE(Process32First(snapshot, nullptr));
    // A dwSize smaller than the structure is refused with ERROR_INVALID_PARAMETER.
    entry.dwSize = 4;
    EXPECT_FALSE(Process32First(snapshot, &entry));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    CloseHandle(snapshot);
}

// Each box becomes one line on stderr, "caption: text", and returns IDOK. A null caption becomes
// "Error" and a null text becomes empty.
TEST(MessageBox, WritesCaptionAndTextToStandardError)
{
    testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBoxA(nullptr, "Another process.\nRestart!", "VELK Warning", MB_OK | MB_ICONWARNING), IDOK);
    EXPECT_EQ(MessageBoxA(nullptr, nullptr, nullptr, MB_OK), IDOK);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "VELK Warning: Another process.\nRestart!\nError: \n");
}

// A new thread starts with ERROR_SUCCESS, and what it sets never reaches the thread that started
// it.
TEST(Handles, LastErrorIsPerThreadAndBadHandlesAreRefused)
{
    SetLastError(ERROR_ALREADY_EXISTS);
    DWORD seenInThread = 1;
    std::thread([&seenInThread] {
        seenInThread = GetLastError();
        SetLastError(ERROR_FILE_NOT_FOUND);
    }).join();
    EXPECT_EQ(seenInThread, ERROR_SUCCESS);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);

    int notAnObject = 0;
    // Three kinds of bad handle are each refused with ERROR_INVALID_HANDLE: null,
    // INVALID_HANDLE_VALUE, and a pointer to an int that was never a handle.
    for (HANDLE bad : {static_cast<HANDLE>(nullptr), INVALID_HANDLE_VALUE, static_cast<HANDLE>(&notAnObject)}) {
        SetLastError(0);
        EXPECT_FALSE(CloseHandle(bad));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    }
}

// Runs under a machine root, so the Host paths map C: folders onto the root's c/ tree.
class ShellTest : public MachineRootTest {};

TEST_F(ShellTest, SpecialFolders)
{
    // USER is saved so it can be restored at the end. The folder paths below are built from it.
    const char* user = getenv("USER");
    const std::string saved = user != nullptr ? user : "";
    setenv("USER", "pilot", 1);

    struct Case {
        int folder;
        HRESULT result;
        const char* path;
    };
    // 0x0005 is not one of the supported folders. It yields E_INVALIDARG and an empty buffer.
    const Case cases[] = {
        {CSIDL_COMMON_APPDATA, S_OK, "C:\\ProgramData"},
        {CSIDL_APPDATA, S_OK, "C:\\Users\\pilot\\AppData\\Roaming"},
        {CSIDL_APPDATA | 0x4000, S_OK, "C:\\Users\\pilot\\AppData\\Roaming"},  // other flag bits are ignored
        {0x0005, E_INVALIDARG, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        // The buffer is prefilled so the check can show it is always written, and emptied on
        // failure.
        char path[MAX_PATH] = "garbage";
        EXPECT_EQ(SHGetFolderPathA(nullptr, c.folder, nullptr, SHGFP_TYPE_CURRENT, path), c.result);
        EXPECT_STREQ(path, c.path);
    }
    // Without CSIDL_FLAG_CREATE the lookups only compute paths, so nothing under c/Users exists on
    // the host.
    EXPECT_FALSE(fs::exists(Host("c/Users")));
    char path[MAX_PATH];
    // With CSIDL_FLAG_CREATE the folder is created on the host, below the root's c/ tree.
    EXPECT_EQ(SHGetFolderPathA(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, path), S_OK);
    EXPECT_TRUE(fs::is_directory(Host("c/Users/pilot/AppData/Roaming")));
    // A null output buffer is refused with E_INVALIDARG.
    EXPECT_EQ(SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, 0, nullptr), E_INVALIDARG);

    // The BOOL form follows the same mapping: TRUE where SHGetFolderPathA gives S_OK, FALSE for
    // the unsupported folder.
    EXPECT_TRUE(SHGetSpecialFolderPathA(nullptr, path, CSIDL_COMMON_APPDATA, FALSE));
    EXPECT_STREQ(path, "C:\\ProgramData");
    EXPECT_FALSE(SHGetSpecialFolderPathA(nullptr, path, 0x0005, FALSE));

    // A user name that cannot be a folder name.
    setenv("USER", "a\\b", 1);
    // A name with a backslash cannot be a folder name, so the path falls back to "user". An unset
    // USER falls back the same way.
    EXPECT_EQ(SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, 0, path), S_OK);
    EXPECT_STREQ(path, "C:\\Users\\user\\AppData\\Roaming");
    unsetenv("USER");
    EXPECT_EQ(SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, 0, path), S_OK);
    EXPECT_STREQ(path, "C:\\Users\\user\\AppData\\Roaming");

    // USER is restored only if it was set before. Otherwise it stays unset from the step above.
    if (user != nullptr) setenv("USER", saved.c_str(), 1);
}

// Only the text from the last dot of the last path component is cut. A dot in a folder name is
// left alone, and a name without a dot is unchanged.
TEST(PathRemoveExtension, CutsTheLastExtensionOfTheLastComponent)
{
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"model.mdl", "model"},
        {"C:\\a.b\\model.v2.mdl", "C:\\a.b\\model.v2"},
        {"C:\\a.b\\model", "C:\\a.b\\model"},
        {"noext", "noext"},
        {"", ""},
    };
    for (const Case& c : cases) {
        char buffer[64];
        // A 64-byte buffer holds every input in the table.
        std::strcpy(buffer, c.in);
        PathRemoveExtensionA(buffer);
        EXPECT_STREQ(buffer, c.out) << c.in;
    }
    // A null path must be accepted without a crash.
    PathRemoveExtensionA(nullptr);
}

}  // namespace
