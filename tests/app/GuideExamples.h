// The worked examples of the sample machine's guide (examples/machine/README.md, "Making an airport of your
// own"), read from the guide itself, so that a test of them fails when the guide changes them.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace guide {

inline const std::filesystem::path kGuide =
    std::filesystem::path(VELK_TEST_SOURCE_DIR) / ".." / ".." / "examples" / "machine" / "README.md";

// The section's code blocks (lines indented by four blanks or more), in order, each line without the
// first four blanks and ending in "\n".
inline std::vector<std::string> ExampleBlocks()
{
    std::ifstream in(kGuide);
    std::vector<std::string> blocks;
    std::string line;
    bool inSection = false;
    bool inBlock = false;
    while (std::getline(in, line)) {
        if (line.rfind("## ", 0) == 0) inSection = line == "## Making an airport of your own";
        const bool code = inSection && line.rfind("    ", 0) == 0;
        if (code && !inBlock) blocks.emplace_back();
        if (code) blocks.back() += line.substr(4) + "\n";
        inBlock = code;
    }
    return blocks;
}

// The first block that begins with the text; empty when none does.
inline std::string BlockStartingWith(const std::string& start)
{
    for (const std::string& block : ExampleBlocks())
        if (block.rfind(start, 0) == 0) return block;
    return "";
}

// The guide's first whole placement file: the stand B31 with one jetway and a display.
inline std::string StandB31() { return BlockStartingWith("<VELK>"); }

// The file with its first text `from` replaced by `to`; empty when `from` is not in it.
inline std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    if (at == std::string::npos) return "";
    return text.replace(at, from.size(), to);
}

// Where the guide's B31 places its jetway, and the place of a newcomer's first try: north-west of the stop,
// beside door 1L, which a stand's only jetway does not serve.
constexpr const char* kB31JetwayPlacement = R"(<Placement Lat="48.09992" Lon="11.50710" Alt="0#AGL" Hdg="290"/>)";
constexpr const char* kB31JetwayAtDoor1L = R"(<Placement Lat="48.10030" Lon="11.50720" Alt="0#AGL" Hdg="330"/>)";

// The placement file that puts B31 into a machine root's copy of the sample.
constexpr const char* kB31File = "c/ProgramData/Quorvath/VELK/xml/XVLK/XVLK_B31.xml";

// B31's centre line (its display's longitude) and the guide's stop for an A320 or a B737: the nose wheel
// 42.0 m back from the display, which stands on the latitude of pier B's displays.
constexpr double kB31Longitude = 11.50740;
constexpr double kB31StopMetres = 42.0;

}  // namespace guide
