// An SDX container: a zip archive with exactly one entry, the XML text of a custom configuration or of a
// placement file, enciphered with the traditional PKWARE method. Its password depends on the container's
// file name only, so a container can move to another folder but cannot be renamed:
//
//   password = "VELK-SDX/" + stem, where stem is the file name without its folder (everything after the
//   last "\" or "/") and without its last extension (from the last "." on, when that "." is not the
//   first character), with the ASCII letters A-Z turned into a-z and every other byte kept as it is.
//
//   "C:\ProgramData\Quorvath\VELK\sdx\Main\EDDM_Terminal2.sdx" -> "VELK-SDX/eddm_terminal2"
//   "Pack.v2.SDX" -> "VELK-SDX/pack.v2"
//
// orvane reads its configurations and placements through it, and the stand-in simulator reads the same
// containers for the names on its picture. No logging here: the caller says what went wrong.
#pragma once

#include <cstdint>
#include <string>

namespace sdx {

// Largest entry text a container may carry; a larger stated size is refused before allocation.
constexpr long kMaxTextSize = 64L * 1024 * 1024;

// The password of a container, from its file name as described above.
std::string Password(const std::string& path);

// A configuration's Name becomes one folder below "\sdx\": it must not climb out, name a drive or hold a
// character that no file name may hold.
bool IsPlainFolderName(const std::string& name);

enum class Fault {
    None,
    EntryCount,  // not exactly one entry (a file that cannot be opened has none)
    Size,        // the entry cannot be described, is empty or larger than kMaxTextSize
    Memory,      // no memory for the text
    Unzip,       // wrong password, damaged data or a size that does not match (unzipCode tells which)
};

struct Text {
    Fault fault = Fault::None;
    uint32_t unzipCode = 0;  // the reader's result when fault is Unzip
    std::string text;        // the whole entry when fault is None, else empty
};

// The text of the container's one entry; nothing half-read is handed out.
Text ReadText(const std::string& path);

}  // namespace sdx
