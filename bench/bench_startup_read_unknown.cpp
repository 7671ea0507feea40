// Start-up read of a world whose every placement carries an attribute the reader does not know
// (Pitch="0", as a tool that writes placements with their pitch makes it), beside the same world without
// it: the placement files into the lists, the stands' airport-code check, the quadtree, the SimObjects map
// and the model check, as bench_startup_read measures them. The slip must cost the read little and the
// log at most two lines per file (the first place, and the count of the others).
//
// Each measurement runs in a forked child, the two worlds taking turns, seven rounds, all on one
// processor; figures are CPU time, medians; the ratio is taken round by round. Both reads must put into
// the lists exactly what the generator wrote and find every model; the plain world's read logs nothing.
#include "bench/GoalReport.h"
#include "bench/StartupRead.h"
#include "bench/SyntheticWorld.h"


#include <log4cpp/AppenderSkeleton.hh>
#include <log4cpp/Category.hh>

#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kDefaultRounds = 7;
constexpr double kRatioGoal = 1.15;
constexpr double kLinesPerFileGoal = 2.0;
constexpr int32_t kObjects = 100000;
constexpr int32_t kObjectsPerFile = 2000;
const char* const kUnknownAttribute = " Pitch=\"0\"";

// Every WARN and ERROR line of the read: those about Pitch counted per file (the file a line names
// first, in quotes), the others counted apart.
class LineCount : public log4cpp::AppenderSkeleton {
public:
    LineCount() : log4cpp::AppenderSkeleton("bench-lines")
    {
        log4cpp::Category& root = log4cpp::Category::getRoot();
        root.removeAllAppenders();
        root.setPriority(log4cpp::Priority::WARN);
        root.addAppender(this);  // the category owns it from here on
    }
    static void Reset()
    {
        pitchByFile_.clear();
        others_ = 0;
    }
    static int32_t MostPitchLinesInAFile()
    {
        int32_t most = 0;
        for (const auto& [file, lines] : pitchByFile_) most = std::max(most, lines);
        return most;
    }
    static int32_t PitchLines()
    {
        int32_t lines = 0;
        for (const auto& [file, count] : pitchByFile_) lines += count;
        return lines;
    }
    static int32_t Others() { return others_; }

    void close() override {}
    bool requiresLayout() const override { return false; }
    void setLayout(log4cpp::Layout*) override {}

protected:
    void _append(const log4cpp::LoggingEvent& event) override
    {
        const std::string& text = event.message;
        if (text.find("Pitch") == std::string::npos) {
            if (++others_ <= 5) std::fprintf(stderr, "  logged: %s: %s\n", event.categoryName.c_str(), text.c_str());
            return;
        }
        const size_t open = text.find('\'');
        const size_t close = open == std::string::npos ? open : text.find('\'', open + 1);
        ++pitchByFile_[close == std::string::npos ? std::string() : text.substr(open + 1, close - open - 1)];
    }

private:
    static inline std::map<std::string, int32_t> pitchByFile_;
    static inline int32_t others_ = 0;
};

struct Reading {
    double seconds = 0.0;  // CPU time of the whole
    double files = 0.0;    // the placement files into the lists and the airport-code check
    int32_t objects = 0;
    int32_t probes = 0;
    int32_t zones = 0;
    int32_t missingModels = 0;
    int32_t pitchLines = 0;
    int32_t mostPitchLinesInAFile = 0;
    int32_t otherLines = 0;
};

// As the program's start-up does it: the reload's reading and quadtree, then the SimObjects map and the
// model check.
bool ProgramRead(Reading& out)
{
    LineCount::Reset();
    const bench::StartupRead read = bench::ReadAsStartUp();
    out.seconds = read.Seconds();
    out.files = read.files;
    out.objects = read.objects;
    out.probes = read.probes;
    out.zones = read.zones;
    out.missingModels = read.missingModels;
    out.pitchLines = LineCount::PitchLines();
    out.mostPitchLinesInAFile = LineCount::MostPitchLinesInAFile();
    out.otherLines = LineCount::Others();
    return true;
}

// The attribute written into every Placement element of the world's files; the number of them.
int64_t AddToEveryPlacement(const bench::SyntheticWorld& world, const std::string& attribute)
{
    int64_t placements = 0;
    for (const std::filesystem::path& path : world.placementFiles) {
        std::ifstream in(path, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string out;
        out.reserve(text.size() + text.size() / 8);
        size_t from = 0;
        for (size_t at = text.find("<Placement ", from); at != std::string::npos; at = text.find("<Placement ", from)) {
            const size_t end = text.find("/>", at);
            if (end == std::string::npos) break;
            out.append(text, from, end - from).append(attribute);
            from = end;
            ++placements;
        }
        out.append(text, from, std::string::npos);
        std::ofstream write(path, std::ios::binary | std::ios::trunc);
        write.write(out.data(), static_cast<std::streamsize>(out.size()));
        if (!write) throw std::runtime_error("cannot write " + path.string());
    }
    return placements;
}

struct World {
    const char* label;
    std::unique_ptr<bench::TempWorldRoot> root;
    bench::SyntheticWorld world;
    std::vector<double> read, files;
    Reading last;
};

bool Matches(const World& w, const Reading& read)
{
    const bench::SyntheticWorld& world = w.world;
    if (read.objects == world.objects && read.probes == world.probes && read.zones == world.zones &&
        read.missingModels == 0 && read.otherLines == 0)
        return true;
    std::fprintf(stderr,
                 "bench_startup_read_unknown: the read of the %s world does not match it: %d/%d objects, %d/%d "
                 "probes, %d/%d zones, %d models missing, %d other lines\n",
                 w.label, read.objects, world.objects, read.probes, world.probes, read.zones, world.zones,
                 read.missingModels, read.otherLines);
    return false;
}

}  // namespace

// Arguments: "--rounds N".
int main(int argc, char** argv)
{
    const double benchStart = bench::WallSeconds();
    int rounds = kDefaultRounds;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) rounds = std::max(1, std::atoi(argv[++i]));
    }
    if (!bench::PinToCurrentCpu()) std::printf("(could not keep the rounds on one processor)\n");
    new LineCount();

    World worlds[2] = {{"plain", nullptr, {}, {}, {}, {}}, {"Pitch", nullptr, {}, {}, {}, {}}};
    for (World& w : worlds) {
        w.root = std::make_unique<bench::TempWorldRoot>();
        bench::SyntheticWorldOptions options;
        options.objectCount = kObjects;
        options.fileCount = kObjects / kObjectsPerFile;
        w.world = bench::WriteSyntheticWorld(w.root->Root(), options);
    }
    const int64_t placements = AddToEveryPlacement(worlds[1].world, kUnknownAttribute);
    std::printf("Synthetic world: %d placed objects, %d probes in %zu files; the second has%s on each of its %lld "
                "placements\n",
                worlds[0].world.objects, worlds[0].world.probes, worlds[0].world.placementFiles.size(),
                kUnknownAttribute, static_cast<long long>(placements));

    std::vector<double> ratio, filesRatio;
    for (int round = 0; round < rounds; ++round) {
        std::printf("  round %d:", round + 1);
        for (World& w : worlds) {
            setenv("VELK_MACHINE_ROOT", w.world.root.c_str(), 1);
            Reading read;
            long growthKb = 0;
            if (!bench::RunInChild<Reading>(ProgramRead, read, growthKb)) {
                std::fprintf(stderr, "bench_startup_read_unknown: the read of the %s world failed\n", w.label);
                return 1;
            }
            if (!Matches(w, read)) return 1;
            w.read.push_back(read.seconds);
            w.files.push_back(read.files);
            w.last = read;
            std::printf("  %s %.0f ms", w.label, read.seconds * 1e3);
        }
        ratio.push_back(worlds[1].read.back() / worlds[0].read.back());
        filesRatio.push_back(worlds[1].files.back() / worlds[0].files.back());
        std::printf("\n");
    }

    bench::GoalTable table("Start-up read of 100k objects with" + std::string(kUnknownAttribute) +
                           " on every placement, beside the same world without it (CPU time, medians of " +
                           std::to_string(rounds) + " rounds; ratios round by round)");
    table.Info("plain world: program read", bench::Median(worlds[0].read) * 1e3, "ms", 1);
    table.Info("Pitch world: program read", bench::Median(worlds[1].read) * 1e3, "ms", 1);
    table.Info("plain world: placement files into the lists", bench::Median(worlds[0].files) * 1e3, "ms", 1);
    table.Info("Pitch world: placement files into the lists", bench::Median(worlds[1].files) * 1e3, "ms", 1);
    table.Info("placement files, Pitch / plain", bench::Median(filesRatio), "x");
    table.AtMost("program read, Pitch / plain", bench::Median(ratio), kRatioGoal, "x");
    table.Info("lines about Pitch, all files", worlds[1].last.pitchLines, "", 0);
    table.AtMost("lines about Pitch in one file, most", worlds[1].last.mostPitchLinesInAFile, kLinesPerFileGoal, "", 0);
    table.Print();
    const int goals = table.Goals();
    std::printf("bench_startup_read_unknown: %d of %d goals met; ran %.1f s\n", goals - table.NotMet(), goals,
                bench::WallSeconds() - benchStart);
    return 0;
}
