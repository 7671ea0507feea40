// Which of a run of log lines are written: the first of each text within a time window, then, when the
// window closes, one line per repeated text with its true count and one line saying how many lines found
// no room. It decides and counts; the caller writes. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class RepeatLimiter {
public:
    // The window, on the program's clock (platform/clock.h).
    static constexpr uint64_t kWindowMs = 10000;
    // Different texts a window holds for lines that other programs cause.
    static constexpr size_t kPeerRoom = 256;
    // Room for every text: only repeats of a text are counted, never a text for the room others took.
    static constexpr size_t kEveryText = SIZE_MAX;

    // A line for the caller to write: its level (the caller's, e.g. a log4cpp priority, where a lower
    // value is more severe) and its text.
    struct Line {
        int level;
        std::string text;
        bool operator==(const Line&) const = default;
    };

    explicit RepeatLimiter(size_t room, uint64_t windowMs = kWindowMs);

    // One occurrence of text at level, now. A window that ended before now is closed first and its lines
    // go to ended (to be written before this one). True when the caller writes the text now: the text is
    // the first of its kind in the window and the window has room for it.
    bool Take(const std::string& text, int level, std::vector<Line>& ended);
    // Closes the window when it has ended by now (the program's tick), adding its lines to ended.
    void CloseEnded(std::vector<Line>& ended);
    // Closes the window at once (shutdown), adding its lines to ended.
    void Close(std::vector<Line>& ended);
    // Forgets the window without any line (the program's state back to its start).
    void Reset();

    // Texts the open window holds; never more than its room.
    size_t TextCount() const { return texts_.size(); }
    // Every occurrence taken since the start or the last reset.
    uint64_t TakenCount() const { return taken_; }

private:
    struct Seen {
        int level;
        uint64_t order;    // when it first came in the window, for the order of the closing lines
        uint64_t repeats;  // occurrences after the first
    };

    // The window's texts and counts go; the next line opens a new window.
    void Clear();

    const size_t room_;
    const uint64_t windowMs_;
    bool open_ = false;
    uint64_t startMs_ = 0;
    std::unordered_map<std::string, Seen> texts_;
    uint64_t leftOut_ = 0;
    int leftOutLevel_ = 0;  // the most severe level among them
    uint64_t taken_ = 0;
};

// What the limiter decides for one line, written through log (a log4cpp::Category, or anything with
// log(int level, const std::string& text)): the lines of a window that ended, then the line itself when
// it is to be written.
template <class Log>
void WriteLimited(Log& log, RepeatLimiter& limiter, int level, const std::string& text)
{
    std::vector<RepeatLimiter::Line> ended;
    const bool write = limiter.Take(text, level, ended);
    for (const RepeatLimiter::Line& line : ended) log.log(line.level, line.text);
    if (write) log.log(level, text);
}

// The lines of the limiter's window, when it has ended by now or (atOnce) in any case, written through log.
template <class Log>
void WriteClosedWindow(Log& log, RepeatLimiter& limiter, bool atOnce)
{
    std::vector<RepeatLimiter::Line> ended;
    if (atOnce) limiter.Close(ended);
    else limiter.CloseEnded(ended);
    for (const RepeatLimiter::Line& line : ended) log.log(line.level, line.text);
}
