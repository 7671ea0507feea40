/*
 * Maps Windows-style paths onto a host folder that stands for the machine, and host paths back.
 * MachineRoot works the folder out from the environment afresh at every call and keeps no state.
 * Parse reduces a path on the text alone to a drive letter or host mark and a list of components.
 * Resolve then walks those components down the disk, matching each name exactly first and then
 * without regard to case. ResolveExisting and ResolveForWrite build on this pair, and
 * ToWindowsPath undoes the mapping by taking a path relative to the root.
 */
#include "platform/machine.h"

#include "platform/winpath.h"
#include "platform/wintext.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <system_error>

namespace fs = std::filesystem;

namespace platform {

namespace {

fs::path HomeFolder()
{
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
    if (const passwd* user = getpwuid(getuid()); user != nullptr && user->pw_dir != nullptr) return user->pw_dir;
    return "/tmp";
}

// Falls back to the path as given when it cannot be made absolute. lexically_normal then drops "."
// and resolves "a/.." on the text, without touching the disk.
fs::path Absolute(const fs::path& path)
{
    std::error_code ec;
    fs::path absolute = fs::absolute(path, ec);
    return (ec ? path : absolute).lexically_normal();
}

bool IsDirectory(const fs::path& path)
{
    std::error_code ec;
    return fs::is_directory(path, ec);
}

}  // namespace

bool MachineRootFromEnvironment()
{
    const char* root = std::getenv("VELK_MACHINE_ROOT");
    return root != nullptr && *root != '\0';
}

fs::path MachineRoot()
{
    // A relative VELK_MACHINE_ROOT is taken from the current directory at this call, so changing
    // directory changes the root.
    if (MachineRootFromEnvironment()) return Absolute(std::getenv("VELK_MACHINE_ROOT"));
    fs::path data;
    // A relative XDG_DATA_HOME is ignored and the home folder used instead.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/') {
        data = xdg;
    } else {
        data = HomeFolder() / ".local" / "share";
    }
    return Absolute(data / "velk-machine");
}

std::string PrepareMachineRoot()
{
    const fs::path root = MachineRoot();
    const std::string name = "the machine root " + root.string();
    std::error_code ec;
    if (fs::is_directory(root, ec)) return {};
    if (fs::exists(root, ec)) return name + " is not a folder";
    if (MachineRootFromEnvironment()) return name + " does not exist";
    // Its error code is kept for the message, but success is judged by looking again, since
    // another process may have made the folder in between.
    fs::create_directories(root, ec);
    std::error_code again;
    if (fs::is_directory(root, again)) return {};
    return name + " cannot be made: " + (ec ? ec.message() : std::string("it is not a folder"));
}

namespace winpath {

bool IsBadNameChar(char c)
{
    const auto u = static_cast<unsigned char>(c);
    // The byte is compared unsigned, so bytes 128 and above (UTF-8 sequences) pass and only
    // control characters below 32 are refused.
    if (u < 32) return true;
    switch (c) {
    case '<': case '>': case ':': case '"': case '/': case '\\': case '|': case '?': case '*':
        return true;
    default:
        return false;
    }
}

ParsedPath Parse(const std::string& windowsPath, bool wildcardsInLast)
{
    ParsedPath result;
    result.empty = windowsPath.empty();
    std::string_view rest = windowsPath;
    if (!rest.empty() && rest[0] == '/') {
        result.host = true;
    } else if (rest.size() >= 2 && rest[1] == ':') {
        const char letter = text::AsciiLower(rest[0]);
        // A colon as second character after anything but a letter, as in "1:x", leaves the result
        // invalid.
        if (letter < 'a' || letter > 'z') return result;
        result.drive = letter;
        rest.remove_prefix(2);
    }

    std::vector<std::string_view> raw;
    size_t start = 0;
    // Runs once past the end so that the last part is taken. Empty parts are skipped, so
    // "C:\a\\b\" yields a and b.
    while (start <= rest.size()) {
        size_t end = rest.find_first_of("\\/", start);
        if (end == std::string_view::npos) end = rest.size();
        if (end > start) raw.push_back(rest.substr(start, end - start));
        start = end + 1;
    }

    for (size_t i = 0; i < raw.size(); ++i) {
        const std::string_view part = raw[i];
        const bool pattern = wildcardsInLast && i + 1 == raw.size();
        // Example: "C:\a\.\b\..\c" gives the components a and c.
        if (!pattern && part == ".") continue;
        if (!pattern && part == "..") {
            // ".." stops at the drive root, as it does on Windows.
            if (!result.components.empty()) result.components.pop_back();
            continue;
        }
        for (char c : part) {
            // In the last component of a pattern, * and ? are allowed, and "." and ".." are kept
            // as written.
            if (pattern && (c == '*' || c == '?')) continue;
            // A refused character returns at once with valid still false.
            if (IsBadNameChar(c)) return result;
        }
        result.components.emplace_back(part);
    }
    result.valid = true;
    return result;
}

namespace {

// FindEntry, and the status of the entry it found (links followed), so that the walk down a path learns
// whether it is a folder without looking at it again.
std::optional<std::string> FindEntryWithStatus(const fs::path& folder, const std::string& name, fs::file_status& status)
{
    std::error_code ec;
    // The exact name is tried first. The status follows links, so a broken link counts as missing.
    status = fs::status(folder / name, ec);
    if (fs::exists(status)) return name;

    std::vector<std::string> matches;
    fs::directory_iterator it(folder, ec);
    if (ec) return std::nullopt;
    for (const fs::directory_entry& entry : it) {
        std::string candidate = entry.path().filename().string();
        if (text::IEquals(candidate, name)) matches.push_back(std::move(candidate));
    }
    // Sorted so that, among names differing only in case, the same one wins every time; the first
    // of them that exists is taken.
    std::sort(matches.begin(), matches.end());
    for (const std::string& candidate : matches) {
        status = fs::status(folder / candidate, ec);
        if (fs::exists(status)) return candidate;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> FindEntry(const fs::path& folder, const std::string& name)
{
    fs::file_status status;
    return FindEntryWithStatus(folder, name, status);
}

std::optional<fs::path> Resolve(const ParsedPath& path, size_t count, DWORD* error)
{
    auto fail = [error](DWORD code) -> std::optional<fs::path> {
        if (error != nullptr) *error = code;
        return std::nullopt;
    };
    if (!path.valid) return fail(ERROR_INVALID_NAME);
    if (path.empty) return fail(ERROR_PATH_NOT_FOUND);

    fs::path current;
    if (path.host) {
        current = "/";
    } else {
        const fs::path root = MachineRoot();
        fs::file_status status;
        const std::optional<std::string> drive = FindEntryWithStatus(root, std::string(1, path.drive), status);
        if (!drive || !fs::is_directory(status)) return fail(ERROR_PATH_NOT_FOUND);
        current = root / *drive;
    }

    // count lets a caller resolve only the leading components, a parent folder for example; 0
    // gives the drive folder itself.
    count = std::min(count, path.components.size());
    for (size_t i = 0; i < count; ++i) {
        const bool last = i + 1 == count;
        fs::file_status status;
        std::optional<std::string> actual = FindEntryWithStatus(current, path.components[i], status);
        // Only a missing last component is FILE_NOT_FOUND. For "C:\a\b\c", a missing a or b gives
        // PATH_NOT_FOUND.
        if (!actual) return fail(last ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
        current /= *actual;
        // The last component may be a file or a folder; every one before it must be a folder.
        if (!last && !fs::is_directory(status)) return fail(ERROR_PATH_NOT_FOUND);
    }
    return current;
}

}  // namespace winpath

std::optional<fs::path> ResolveExisting(const std::string& windowsPath, DWORD* error)
{
    const winpath::ParsedPath parsed = winpath::Parse(windowsPath);
    return winpath::Resolve(parsed, parsed.components.size(), error);
}

fs::path ResolveForWrite(const std::string& windowsPath)
{
    const winpath::ParsedPath parsed = winpath::Parse(windowsPath);
    if (!parsed.valid || parsed.empty) return {};

    fs::path current;
    if (parsed.host) {
        current = "/";
    } else {
        const fs::path root = MachineRoot();
        const std::string letter(1, parsed.drive);
        // A missing drive folder is named by the lower-case letter, so the path can still be
        // built.
        current = root / winpath::FindEntry(root, letter).value_or(letter);
    }
    // Once one component is missing, the rest are appended as written without further lookups,
    // since nothing below it can exist.
    bool existing = true;
    for (const std::string& component : parsed.components) {
        if (existing && IsDirectory(current)) {
            if (std::optional<std::string> actual = winpath::FindEntry(current, component)) {
                current /= *actual;
                continue;
            }
        }
        existing = false;
        current /= component;
    }
    return current;
}

std::string ToWindowsPath(const fs::path& hostPath)
{
    auto relativeTo = [](const fs::path& path, const fs::path& root) -> fs::path {
        fs::path relative = path.lexically_relative(root);
        // lexically_relative gives an empty path, or one starting with "..", when path lies
        // outside root.
        if (relative.empty() || *relative.begin() == "..") return {};
        return relative;
    };
    const fs::path root = MachineRoot();
    fs::path relative = relativeTo(Absolute(hostPath), root);
    if (relative.empty()) {
        // The root or the path may be reached through a link (a temporary folder, for example).
        std::error_code ec1;
        std::error_code ec2;
        const fs::path canonicalPath = fs::weakly_canonical(hostPath, ec1);
        const fs::path canonicalRoot = fs::weakly_canonical(root, ec2);
        if (!ec1 && !ec2) relative = relativeTo(canonicalPath, canonicalRoot);
    }
    // The root itself, or a path that normalises to it, has no drive and gives an empty result.
    if (relative.empty() || relative == ".") return {};

    auto it = relative.begin();
    const std::string drive = it->string();
    if (drive.size() != 1 || text::AsciiLower(drive[0]) < 'a' || text::AsciiLower(drive[0]) > 'z') return {};
    std::string result;
    // Example: root/c/Users/x.txt gives "C:\Users\x.txt", and root/c alone gives "C:\". A folder
    // named c or C both give C.
    result += static_cast<char>(drive[0] - (drive[0] >= 'a' ? 'a' - 'A' : 0));
    result += ":\\";
    bool first = true;
    for (++it; it != relative.end(); ++it) {
        const std::string part = it->string();
        // A trailing separator leaves an empty last element, which is skipped.
        if (part.empty() || part == ".") continue;
        if (!first) result += '\\';
        result += part;
        first = false;
    }
    return result;
}

}  // namespace platform
