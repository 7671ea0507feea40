// The log's repeat limiter: within a window the first of each text is written and its repeats counted;
// the window's close gives each repeated text its own true count and says how many lines found no room.
#include "foundation/RepeatLimiter.h"

#include "platform/clock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Line = RepeatLimiter::Line;

constexpr int kError = 300;  // log4cpp's priorities: a lower value is more severe
constexpr int kWarn = 400;
constexpr int kDebug = 700;

// A log that keeps what is written to it, in order.
struct Recorder {
    std::vector<Line> lines;
    void log(int level, const std::string& text) { lines.push_back({level, text}); }
};

class RepeatLimiterTest : public ::testing::Test {
protected:
    // The text written through the limiter; the lines that reach the log, in their order: those of a
    // window that ended, then the text.
    std::vector<Line> Take(RepeatLimiter& limiter, const std::string& text, int level = kError)
    {
        Recorder log;
        WriteLimited(log, limiter, level, text);
        return log.lines;
    }
    std::vector<Line> Tick(RepeatLimiter& limiter)
    {
        Recorder log;
        WriteClosedWindow(log, limiter, false);
        return log.lines;
    }
    void Advance(uint64_t ms) { clock_.clock().Advance(ms); }

    platform::ScopedManualClock clock_;
};

// One text 1,000 times within a window: its first line, then, when the window closes, one line with its
// true count. A text that came once, before and after it, carries no count.
TEST_F(RepeatLimiterTest, ARepeatedTextIsWrittenOnceAndThenWithItsTrueCount)
{
    RepeatLimiter limiter(RepeatLimiter::kPeerRoom);
    std::vector<Line> written = Take(limiter, "once before", kWarn);
    for (int i = 0; i < 1000; ++i) {
        for (const Line& line : Take(limiter, "SimConnect EXCEPTION! ID=23")) written.push_back(line);
        Advance(5);  // 5 s in all: one window
    }
    for (const Line& line : Take(limiter, "once after", kDebug)) written.push_back(line);
    const std::vector<Line> first = {
        {kWarn, "once before"}, {kError, "SimConnect EXCEPTION! ID=23"}, {kDebug, "once after"}};
    EXPECT_EQ(written, first);

    EXPECT_TRUE(Tick(limiter).empty()) << "the window has not ended";
    Advance(RepeatLimiter::kWindowMs);
    const std::vector<Line> closed = {{kError, "SimConnect EXCEPTION! ID=23 ... repeated 999 more times"}};
    EXPECT_EQ(Tick(limiter), closed);
    EXPECT_TRUE(Tick(limiter).empty()) << "a window closes once";
    EXPECT_EQ(limiter.TakenCount(), 1002u);
}

// Texts beyond the window's room are counted, and the close says how many were left out, at the most
// severe level among them; the next window has its room again.
TEST_F(RepeatLimiterTest, TextsBeyondTheRoomAreCountedInOneLine)
{
    RepeatLimiter limiter(RepeatLimiter::kPeerRoom);
    size_t written = 0;
    for (int i = 0; i < 1000; ++i)
        written += Take(limiter, "[API::TRIGGER] Could not find the requested Jetway with ID [" + std::to_string(i) + "]!",
                        i == 600 ? kError : kWarn)
                       .size();
    EXPECT_EQ(written, RepeatLimiter::kPeerRoom);
    EXPECT_EQ(limiter.TextCount(), RepeatLimiter::kPeerRoom);
    // A text that has its place stays counted on its own; one that found none is one more left out.
    Take(limiter, "[API::TRIGGER] Could not find the requested Jetway with ID [0]!", kWarn);
    Take(limiter, "[API::TRIGGER] Could not find the requested Jetway with ID [999]!", kWarn);

    Advance(RepeatLimiter::kWindowMs);
    // The first line of the next window comes after the lines of the one that ended.
    const std::vector<Line> lines = Take(limiter, "[API::STANDINFORM] No stand 'XVLK:GATE_Q' #77: nothing selected", kWarn);
    const std::vector<Line> expected = {
        {kWarn, "[API::TRIGGER] Could not find the requested Jetway with ID [0]! ... repeated 1 more time"},
        {kError, "[LOG] 745 lines left out: more than 256 different lines within 10 s"},
        {kWarn, "[API::STANDINFORM] No stand 'XVLK:GATE_Q' #77: nothing selected"},
    };
    EXPECT_EQ(lines, expected);
}

// Room for every text (the program's own failures): no text is ever left out for others, only its own
// repeats are counted.
TEST_F(RepeatLimiterTest, WithRoomForEveryTextOnlyRepeatsAreCounted)
{
    RepeatLimiter limiter(RepeatLimiter::kEveryText);
    size_t written = 0;
    for (int i = 0; i < 1000; ++i)
        written += Take(limiter, "SimConnect EXCEPTION! Not able to create SimObject 'Jetway " + std::to_string(i) + "'").size();
    EXPECT_EQ(written, 1000u);
    EXPECT_TRUE(Take(limiter, "SimConnect EXCEPTION! Not able to create SimObject 'Jetway 7'").empty());
    std::vector<Line> closed;
    limiter.Close(closed);
    const std::vector<Line> expected = {
        {kError, "SimConnect EXCEPTION! Not able to create SimObject 'Jetway 7' ... repeated 1 more time"}};
    EXPECT_EQ(closed, expected);
    EXPECT_EQ(limiter.TextCount(), 0u);
}

// A window ends kWindowMs after its first line: the first call at or after that closes it, not one before.
// A clock behind the window's start (another clock installed) ends it too.
TEST_F(RepeatLimiterTest, AWindowEndsAtItsTimeOrWhenTheClockIsAnother)
{
    RepeatLimiter limiter(RepeatLimiter::kPeerRoom);
    Advance(500);
    Take(limiter, "a");
    Take(limiter, "a");
    Advance(RepeatLimiter::kWindowMs - 1);
    EXPECT_TRUE(Take(limiter, "a").empty()) << "1 ms before the end";
    Advance(1);
    const std::vector<Line> atTheEnd = {{kError, "a ... repeated 2 more times"}};
    EXPECT_EQ(Tick(limiter), atTheEnd);
    EXPECT_EQ(limiter.TextCount(), 0u);

    Take(limiter, "b");
    Take(limiter, "b");
    {
        platform::ScopedManualClock another;  // starts at 0, before the window's start
        const std::vector<Line> expected = {{kError, "b ... repeated 1 more time"}};
        EXPECT_EQ(Tick(limiter), expected);
    }
    platform::SetClock(&clock_.clock());
}

// 100,000 different texts over many windows: the limiter never holds more than its room, every line is
// either written or counted, and what was left out is said once per window.
TEST_F(RepeatLimiterTest, MemoryStaysBoundedAcrossManyWindows)
{
    RepeatLimiter limiter(RepeatLimiter::kPeerRoom);
    size_t written = 0, summaries = 0;
    uint64_t leftOut = 0;
    size_t most = 0;
    const auto count = [&](const std::vector<Line>& lines) {
        for (const Line& line : lines) {
            const size_t at = line.text.find(" lines left out: ");
            if (at == std::string::npos) {
                ++written;
                continue;
            }
            ++summaries;
            leftOut += std::stoull(line.text.substr(6, at - 6));
        }
    };
    for (int i = 0; i < 100000; ++i) {
        count(Take(limiter, "[API::INFORM] No model folder for jetway title 'Title " + std::to_string(i) + "'!"));
        most = std::max(most, limiter.TextCount());
        if (i % 100 == 99) Advance(100);  // 1,000 texts a second
    }
    std::vector<Line> last;
    limiter.Close(last);
    count(last);
    EXPECT_LE(most, RepeatLimiter::kPeerRoom);
    EXPECT_EQ(limiter.TextCount(), 0u);
    EXPECT_EQ(summaries, 10u) << "one per window of 10 s";
    EXPECT_EQ(written, 10 * RepeatLimiter::kPeerRoom);
    EXPECT_EQ(written + leftOut, 100000u);
}

}  // namespace
