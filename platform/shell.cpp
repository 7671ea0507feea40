/*
 * Emulates two shell folder lookups and extension removal on top of the machine's path layer.
 * SHGetFolderPathA maps a folder id to a fixed Windows path, building the roaming folder from a
 * checked $USER. With the create flag, it makes the folder through ResolveForWrite unless
 * PrepareMachineRoot reports a problem. SHGetSpecialFolderPathA wraps it as a BOOL.
 */
#include "platform/shell.h"

#include "platform/machine.h"
#include "platform/winpath.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

namespace {

std::string UserName()
{
    const char* user = std::getenv("USER");
    // Names over 64 bytes fall back to "user", which keeps the roaming path at most 9 + 64 + 16 =
    // 89 characters plus its NUL.
    if (user == nullptr || *user == '\0' || std::strlen(user) > 64) return "user";
    const std::string name = user;
    if (name == "." || name == "..") return "user";
    for (char c : name) {
        if (platform::winpath::IsBadNameChar(c)) return "user";
    }
    return name;
}

}  // namespace

HRESULT SHGetFolderPathA(HWND /*owner*/, int folder, HANDLE /*token*/, DWORD /*flags*/, char* path)
{
    if (path == nullptr) return E_INVALIDARG;
    std::string result;
    // Flag bits are masked off before matching, so CSIDL_APPDATA | CSIDL_FLAG_CREATE (0x801a)
    // still selects the roaming folder.
    switch (folder & ~CSIDL_FLAG_MASK) {
    case CSIDL_COMMON_APPDATA:
        result = "C:\\ProgramData";
        break;
    case CSIDL_APPDATA:
        result = "C:\\Users\\" + UserName() + "\\AppData\\Roaming";
        break;
    default:
        path[0] = '\0';
        return E_INVALIDARG;
    }
    if ((folder & CSIDL_FLAG_CREATE) != 0) {
        std::error_code ec;
        // A non-empty string from PrepareMachineRoot means the root is unusable, so the folder is
        // not created and the call ends in E_FAIL with an empty path.
        if (platform::PrepareMachineRoot().empty())
            std::filesystem::create_directories(platform::ResolveForWrite(result), ec);
        else
            ec = std::make_error_code(std::errc::no_such_file_or_directory);
        if (ec) {
            path[0] = '\0';
            return E_FAIL;
        }
    }
    std::memcpy(path, result.c_str(), result.size() + 1);
    return S_OK;
}

BOOL SHGetSpecialFolderPathA(HWND owner, char* path, int folder, BOOL create)
{
    const int flags = create ? CSIDL_FLAG_CREATE : 0;
    return SUCCEEDED(SHGetFolderPathA(owner, folder | flags, nullptr, SHGFP_TYPE_CURRENT, path)) ? TRUE : FALSE;
}

void PathRemoveExtensionA(char* path)
{
    if (path == nullptr) return;
    char* dot = nullptr;
    for (char* p = path; *p != '\0'; ++p) {
        // A separator or drive colon resets the candidate, so only a dot in the last component
        // counts: "a.b\\c" is left whole, while "dir\\f.tar.gz" becomes "dir\\f.tar".
        if (*p == '\\' || *p == '/' || *p == ':') dot = nullptr;
        else if (*p == '.') dot = p;
    }
    if (dot != nullptr) *dot = '\0';
}
